#include "runtime/iZOZSystem.h"

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <semaphore>

#include "runtime/uThreadFinalizers.h"
#include "sys/os/Clock.h"
#include "sys/os/OsServices.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/FileSystem.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {

struct TThreadNames {
  String UserName;
  String MachineName;
};
// A plain pointer: a thread-local object with a destructor would outlive an unloaded
// module. The per-thread finalizer frees it.
thread_local TThreadNames* tNames = nullptr;

TThreadNames& Names() {
  if (!tNames) tNames = new TThreadNames;
  return *tNames;
}

std::atomic<UInt64> gAppIdleStamp{0};
std::mutex gCallstackLock;
std::shared_ptr<TGetCallstackFunc> gCallstack;

void FinalizeThreadNames() {
  delete tNames;
  tNames = nullptr;
}

String RawEnv(const char16_t* name) { return os::GetEnvironmentVariable(name); }

struct TThreadStart {
  TThreadFunc Func;
  void* Parameter;
  std::binary_semaphore Started{0};
  Cardinal Id = 0;
};

void* ThreadEntry(void* arg) {
  auto* start = static_cast<TThreadStart*>(arg);
  TThreadFunc func = start->Func;
  void* parameter = start->Parameter;
  start->Id = os::GetCurrentThreadId();
  start->Started.release();  // the starter frees `start` from here on
  try {
    func(parameter);
  } catch (...) {
    try {
      std::unique_ptr<Exception> e(AcquireCurrentException());
      OutputDebugString(u"Thread ended by an exception: " + e->Message());
    } catch (...) {
    }
  }
  CallThreadFinalizeProcs();
  return nullptr;
}

}  // namespace

Cardinal ZOZSystem::GetCurrentProcessId() { return os::GetCurrentProcessId(); }
Cardinal ZOZSystem::GetCurrentThreadId() { return os::GetCurrentThreadId(); }
bool ZOZSystem::IsMainThread() { return os::GetCurrentThreadId() == os::MainThreadId(); }

String ZOZSystem::ThreadIDToHex(UInt64 aThreadID, Integer aSize) {
  if (aSize != 4 && aSize != 8) throw EArgumentOutOfRangeException(u"ASize must be 4 or 8");
  return IntToHex(aThreadID, aSize * 2);
}

String ZOZSystem::GetUserName() {
  TThreadNames& names = Names();
  if (names.UserName.empty()) names.UserName = os::GetUserName().substr(0, 256);
  return names.UserName;
}

String ZOZSystem::GetHostComputerName() { return os::GetComputerName().substr(0, 256); }

String ZOZSystem::GetMachineName() {
  TThreadNames& names = Names();
  if (!names.MachineName.empty()) return names.MachineName;
  String name = GetHostComputerName();
  String net = RawEnv(u"OSTREL_NET");
  if (!net.empty()) {
    name = net;
  } else {
    String session = RawEnv(u"SESSIONNAME");
    String client = RawEnv(u"CLIENTNAME");
    if (!session.empty() && !SameText(session, u"Console") && !client.empty()) name += u"." + client;
  }
  names.MachineName = name;
  return name;
}

String ZOZSystem::GetSessionClientName() {
  String net = RawEnv(u"OSTREL_NET");
  if (!net.empty()) return net;
  bool found = false;
  String session = os::GetEnvironmentVariable(u"SESSIONNAME", &found);
  if (found && !SameText(session, u"Console")) return RawEnv(u"CLIENTNAME");
  return String();
}

String ZOZSystem::GetEnvironmentVariable(const String& aName) {
  return os::ExpandEnvironmentStrings(os::GetEnvironmentVariable(aName));
}

bool ZOZSystem::SetEnvironmentVar(const String& name, const String& value) {
  return os::SetEnvironmentVariable(name, value);
}

String ZOZSystem::GetDLLName(const void* aHInstance) { return os::GetModuleFileName(aHInstance).substr(0, 260); }
String ZOZSystem::GetCurrentDir() { return ::GetCurrentDir(); }
String ZOZSystem::GetTempDir() { return os::GetTempPath().substr(0, 260); }
int ZOZSystem::GetLastError() { return GetLastOSError(); }
String ZOZSystem::SysErrorMessage(int errorCode) { return ::SysErrorMessage(errorCode); }

String ZOZSystem::ExceptionErrorMessage(const Exception* aExceptObject, const void* aExceptAddr) {
  if (!aExceptObject) return String();
  String module = ExtractFileName(os::GetModuleFileName(aExceptAddr ? aExceptAddr : nullptr));
  String msg = aExceptObject->Message();
  if (msg.empty() || msg.back() != u'.') msg += u'.';
  String r = u"Exception " + aExceptObject->ClassName() + u" in module " + module + u" at " +
             IntToHex(static_cast<UInt64>(reinterpret_cast<NativeUInt>(aExceptAddr)), 16) + u".\r\n" + msg;
  return r.substr(0, 4096);
}

Cardinal ZOZSystem::GetTickCount() { return os::GetTickCount(); }
UInt64 ZOZSystem::GetTickCount64() { return os::GetTickCount64(); }

Cardinal ZOZSystem::GetIdleTime() {
  return static_cast<Cardinal>(os::GetTickCount() - os::GetLastInputTick()) / 1000;
}

void ZOZSystem::ResetAppIdleTime() { gAppIdleStamp = os::GetTickCount64(); }

UInt64 ZOZSystem::GetAppIdleTime() {
  UInt64 stamp = gAppIdleStamp.load();
  if (stamp == 0) return 0;
  return (os::GetTickCount64() - stamp) / 1000;
}

bool ZOZSystem::QueryPerformanceCounter(Int64& counter) {
  counter = os::QueryPerformanceCounter();
  return true;
}

bool ZOZSystem::QueryPerformanceFrequency(Int64& frequency) {
  frequency = os::QueryPerformanceFrequency();
  return true;
}

UInt64 ZOZSystem::WorkingSetSize() { return os::WorkingSetSize(); }
UInt64 ZOZSystem::PageFileUsage() { return os::PrivateBytes(); }
String ZOZSystem::WorkingSetSizeHuman() { return WorkingSetSizeHuman(WorkingSetSize()); }

String ZOZSystem::WorkingSetSizeHuman(UInt64 s) {
  if (s < 1024) return Format(u"%d bytes", {static_cast<Int64>(s)});
  if (s < 1048576) return Format(u"%f KB", {static_cast<double>(s) / 1024.0});
  if (s < 1073741824) return Format(u"%f MB", {static_cast<double>(s) / 1048576.0});
  return Format(u"%f GB", {static_cast<double>(s) / 1073741824.0});
}

void ZOZSystem::Sleep(Cardinal milliseconds) { os::Sleep(milliseconds); }
Cardinal ZOZSystem::ProcessorCount() { return os::ProcessorCount(); }

bool ZOZSystem::ODS(const String& text) {
  OutputDebugString(text);
  return true;
}
bool ZOZSystem::ODS(const String& fmt, TOpenArray args) { return ODS(Format(fmt, args)); }
bool ZOZSystem::ODS(Integer value) { return ODS(IntToStr(static_cast<Int64>(value))); }
bool ZOZSystem::ODSD(const String&) { return true; }
bool ZOZSystem::ODSD(const String& fmt, TOpenArray args) {
  (void)Format(fmt, args);
  return true;
}
bool ZOZSystem::ODSD(Integer) { return true; }

String ZOZSystem::Format(const String& fmt, TOpenArray args) { return ::Format(fmt, args, FormatSettings()); }
String ZOZSystem::Format(const String& fmt, TOpenArray args, const TFormatSettings& fs) {
  return ::Format(fmt, args, fs);
}
void ZOZSystem::FmtStr(String& result, const String& fmt, TOpenArray args) { result = Format(fmt, args); }

bool ZOZSystem::TextToFloat(const String& buffer, double& value, const TFormatSettings& fs) {
  String t = Trim(buffer);
  const Char dec = fs.DecimalSeparator;
  if ((t.size() == 1 && t[0] == dec) || (t.size() == 2 && t[0] == u'-' && t[1] == dec)) {
    value = 0;
    return true;
  }
  std::string a;
  size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) a += static_cast<char>(t[i++]);
  bool digits = false;
  while (i < t.size() && IsDigit(t[i])) {
    a += static_cast<char>(t[i++]);
    digits = true;
  }
  if (i < t.size() && t[i] == dec) {
    a += '.';
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      a += static_cast<char>(t[i++]);
      digits = true;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    a += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) a += static_cast<char>(t[i++]);
    if (i >= t.size() || !IsDigit(t[i])) return false;
    while (i < t.size() && IsDigit(t[i])) a += static_cast<char>(t[i++]);
  }
  if (i != t.size()) return false;
  double v = std::strtod(a.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

Integer ZOZSystem::PosEx(const String& subStr, const String& s, Integer offset) { return ::PosEx(subStr, s, offset); }

Integer ZOZSystem::StrIComp(const Char* str1, const Char* str2) {
  for (;; ++str1, ++str2) {
    Char a = UpCase(*str1), b = UpCase(*str2);
    if (a != b || a == 0) return static_cast<Integer>(a) - static_cast<Integer>(b);
  }
}

Integer ZOZSystem::StrLComp(const Char* str1, const Char* str2, Cardinal maxLen) {
  for (Cardinal i = 0; i < maxLen; ++i, ++str1, ++str2) {
    if (*str1 != *str2 || *str1 == 0) return static_cast<Integer>(*str1) - static_cast<Integer>(*str2);
  }
  return 0;
}

Integer ZOZSystem::AnsiIndexText(const String& aText, std::initializer_list<String> aValues) {
  Integer i = 0;
  for (const String& v : aValues) {
    if (AnsiSameText(aText, v)) return i;
    ++i;
  }
  return -1;
}

const Char* ZOZSystem::AnsiLastChar(const String& s) { return s.empty() ? nullptr : s.data() + s.size() - 1; }

String ZOZSystem::AnsiExtractQuotedStr(const Char*& src, Char quote) {
  String r;
  if (!src || *src != quote) return r;
  ++src;
  while (*src) {
    if (*src == quote) {
      ++src;
      if (*src != quote) return r;
    }
    r += *src++;
  }
  return r;
}

void ZOZSystem::NotImplemented() { throw ENotImplemented(u"not implemented"); }

NativeUInt ZOZSystem::BeginThread(void*, size_t stackSize, TThreadFunc func, void* parameter, Cardinal,
                                  Cardinal& threadId) {
  threadId = 0;
  if (!func) return 0;
  TThreadStart start{func, parameter};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize >= 65536) pthread_attr_setstacksize(&attr, stackSize);
  pthread_t th;
  int rc = pthread_create(&th, &attr, ThreadEntry, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return 0;
  start.Started.acquire();
  threadId = start.Id;
  return static_cast<NativeUInt>(th);
}

void ZOZSystem::ExitThread(Integer exitCode) { pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(exitCode))); }
void ZOZSystem::ExitProcess(Integer exitCode) { std::exit(exitCode); }
void ZOZSystem::FreeConsole() {}

void ZOZSystem::SetRetrieveCallstack(TGetCallstackFunc aGetCallstack) {
  std::lock_guard g(gCallstackLock);
  gCallstack = aGetCallstack ? std::make_shared<TGetCallstackFunc>(std::move(aGetCallstack)) : nullptr;
}

String ZOZSystem::GetCallstack(NativeUInt aThreadHandle) {
  std::shared_ptr<TGetCallstackFunc> reader;
  {
    std::lock_guard g(gCallstackLock);
    reader = gCallstack;
  }
  return reader ? (*reader)(aThreadHandle) : String();
}

Cardinal CFxPerformance::GetTickCount() { return os::GetTickCount(); }
UInt64 CFxPerformance::GetTickCount64() { return os::GetTickCount64(); }

bool CFxPerformance::isLess(Cardinal aTick, Cardinal aOf) {
  Cardinal end = os::GetTickCount();
  Cardinal elapsed = end >= aTick ? end - aTick : (0xFFFFFFFFu - aTick) + end;
  return elapsed < aOf;
}

bool CFxPerformance::isLess(UInt64 aTick, UInt64 aOf) { return isLess(aTick, os::GetTickCount64(), aOf); }

bool CFxPerformance::isLess(UInt64 aTick, UInt64 aEndTick, UInt64 aOf) {
  UInt64 elapsed = aEndTick >= aTick ? aEndTick - aTick : (~0ull - aTick) + aEndTick;
  return elapsed < aOf;
}

void CFxPerformance::CheckInterval() { PM_ASSERT(false, u"CheckInterval is not supported"); __builtin_unreachable(); }

void InitializeZOZSystem() {
  gAppIdleStamp = 0;
  AddThreadFinalizeProc(FinalizeThreadNames);
}

void FinalizeZOZSystem() {
  ZOZSystem::SetRetrieveCallstack(nullptr);
  RemoveThreadFinalizeProc(FinalizeThreadNames);
}
