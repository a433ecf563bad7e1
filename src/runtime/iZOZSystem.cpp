/*
 * Answers questions about the process, its machine and its user on Linux in the terms of the
 * Windows API, and starts threads and programs. Names and the query helper are kept per thread and
 * freed by a finalizer that InitializeZOZSystem registers; threads from BeginThread run it as they
 * end. Program starts go through the ExecFile overload with process information, or through
 * RunConsoleApp when the output is wanted. GetProcInfo samples /proc twice by way of short query
 * texts that TPmWMIHelper answers. The idle stamp, the callstack reader and the one-shot guard
 * flag are shared by all threads.
 */
#include "runtime/iZOZSystem.h"
#include "sys/system/Threads.h"

#include <pthread.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <semaphore>
#include <exception>
#include <fstream>
#include <sstream>

#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZFiles.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/Clock.h"
#include "sys/os/OsServices.h"
#include "sys/os/Processes.h"
#include "sys/os/Registry.h"
#include "sys/system/Streams.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/FileSystem.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {

// Names cached for one thread. An empty field means "not asked yet", so a lookup that gave nothing
// is tried again on the next call.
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

// Tick count of the last ResetAppIdleTime; 0 stands for "no reset so far".
std::atomic<UInt64> gAppIdleStamp{0};
std::mutex gCallstackLock;
std::shared_ptr<TGetCallstackFunc> gCallstack;

thread_local TPmWMIHelper* tWMIHelper = nullptr;
constinit std::atomic<bool> gOstrelGuardStarted{false};

// Runs on the ending thread, because it sees that thread's own pointers. Both are set to null, so
// a later use on the same thread builds new objects instead of touching freed ones; the helper's
// pointer is cleared before the object goes, so its destructor cannot reach it through
// ThreadInstance.
void FinalizeThreadNames() {
  delete tNames;
  tNames = nullptr;
  if (TPmWMIHelper* h = tWMIHelper) {
    tWMIHelper = nullptr;
    FreeObj(h);
  }
}

String RawEnv(const char16_t* name) { return os::GetEnvironmentVariable(name); }

// Hand-over record on the stack of BeginThread. Id is written before Started is released and read
// after it is acquired, which makes the value visible to the starter without a further lock.
struct TThreadStart {
  TThreadFunc Func;
  void* Parameter;
  std::binary_semaphore Started{0};
  Cardinal Id = 0;
};

void* ThreadEntry(void* arg) {
  auto* start = static_cast<TThreadStart*>(arg);
  // Function and parameter are copied out first, since the record may be gone as soon as the
  // semaphore is released.
  TThreadFunc func = start->Func;
  void* parameter = start->Parameter;
  start->Id = os::GetCurrentThreadId();
  start->Started.release();  // the starter frees `start` from here on
  // An exception that left a thread's start routine would end the whole process, so it stops here
  // and its message goes to the debug output. The inner try covers a failure while that message is
  // being built.
  try {
    func(parameter);
  } catch (...) {
    try {
      std::unique_ptr<Exception> e(AcquireCurrentException());
      OutputDebugString(u"Thread ended by an exception: " + e->Message());
    } catch (...) {
    }
  }
  // Comes after the catch, so the per-thread objects are freed whether the function returned or
  // threw.
  CallThreadFinalizeProcs();
  return nullptr;
}

}  // namespace

Cardinal ZOZSystem::GetCurrentProcessId() { return os::GetCurrentProcessId(); }
Cardinal ZOZSystem::GetCurrentThreadId() { return os::GetCurrentThreadId(); }
bool ZOZSystem::IsMainThread() { return os::GetCurrentThreadId() == os::MainThreadId(); }

String ZOZSystem::ThreadIDToHex(UInt64 aThreadID, Integer aSize) {
  // aSize is the width in bytes, two hex digits for each: 4 pads to 8 digits, 8 to 16.
  if (aSize != 4 && aSize != 8) throw EArgumentOutOfRangeException(u"ASize must be 4 or 8");
  return IntToHex(aThreadID, aSize * 2);
}

String ZOZSystem::GetUserName() {
  TThreadNames& names = Names();
  if (names.UserName.empty()) names.UserName = os::GetUserName().substr(0, 256);
  return names.UserName;
}

String ZOZSystem::GetHostComputerName() { return os::GetComputerName().substr(0, 256); }

// OSTREL_NET replaces the host name outright. Without it, a remote session adds its client: host
// SRV1 with client PC7 gives "SRV1.PC7". The answer is cached, so later changes to these variables
// do not show on this thread.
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
  // Tells an unset variable from an empty one: SESSIONNAME set to empty counts as a remote session
  // here, while GetMachineName takes it as local.
  bool found = false;
  String session = os::GetEnvironmentVariable(u"SESSIONNAME", &found);
  if (found && !SameText(session, u"Console")) return RawEnv(u"CLIENTNAME");
  return String();
}

// References to other variables inside the value are expanded, unlike in RawEnv, which hands back
// the stored text.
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
  // Closes the message with exactly one added full stop where it has none, an empty message
  // included.
  if (msg.empty() || msg.back() != u'.') msg += u'.';
  String r = u"Exception " + aExceptObject->ClassName() + u" in module " + module + u" at " +
             IntToHex(static_cast<UInt64>(reinterpret_cast<NativeUInt>(aExceptAddr)), 16) + u".\r\n" + msg;
  return r.substr(0, 4096);
}

Cardinal ZOZSystem::GetTickCount() { return os::GetTickCount(); }
UInt64 ZOZSystem::GetTickCount64() { return os::GetTickCount64(); }

Cardinal ZOZSystem::GetIdleTime() {
  // The unsigned 32-bit difference stays right across a wrap of the tick counter: input at
  // 0xFFFFFFF0 and now 0x10 gives 0x20, or 32 ms, which is 0 whole seconds.
  return static_cast<Cardinal>(os::GetTickCount() - os::GetLastInputTick()) / 1000;
}

void ZOZSystem::ResetAppIdleTime() { gAppIdleStamp = os::GetTickCount64(); }

UInt64 ZOZSystem::GetAppIdleTime() {
  UInt64 stamp = gAppIdleStamp.load();
  // Before the first reset there is nothing to measure from, so the answer is 0 rather than the
  // time since boot.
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

// Steps are powers of 1024 and each limit belongs to the larger unit: 1023 is shown in bytes, 1024
// as 1 KB, 1536 as 1.5 KB.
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
// Returns true like its sisters, so a trace call can stand inside a condition without changing it.
bool ZOZSystem::ODS(const String& fmt, TOpenArray args) { return ODS(Format(fmt, args)); }
bool ZOZSystem::ODS(Integer value) { return ODS(IntToStr(static_cast<Int64>(value))); }
bool ZOZSystem::ODSD(const String&) { return true; }
// Nothing is written, but the text is still formatted, so a format that does not fit its arguments
// fails here as it would in ODS.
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

// Reads the whole trimmed text as one number and leaves value untouched when it returns false.
// With a comma as separator "1,5e3" becomes "1.5e3" and gives 1500. Grouping separators are
// refused.
bool ZOZSystem::TextToFloat(const String& buffer, double& value, const TFormatSettings& fs) {
  String t = Trim(buffer);
  const Char dec = fs.DecimalSeparator;
  // A lone separator, or a minus and a separator, counts as 0. With a plus sign it falls through
  // and fails for want of digits.
  if ((t.size() == 1 && t[0] == dec) || (t.size() == 2 && t[0] == u'-' && t[1] == dec)) {
    value = 0;
    return true;
  }
  // An ASCII copy with "." as the decimal point, the form strtod reads in the C locale.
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
  // One digit on either side of the separator is enough: "5," and ",5" pass, a bare sign or "e5"
  // does not.
  if (!digits) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    a += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) a += static_cast<char>(t[i++]);
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (i >= t.size() || !IsDigit(t[i])) return false;
    while (i < t.size() && IsDigit(t[i])) a += static_cast<char>(t[i++]);
  }
  // Anything left over, such as a unit or a second separator, makes the text no number.
  if (i != t.size()) return false;
  double v = std::strtod(a.c_str(), nullptr);
  // Catches overflow: "1e400" reads as infinity and is refused.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

Integer ZOZSystem::PosEx(const String& subStr, const String& s, Integer offset) { return ::PosEx(subStr, s, offset); }

// Both pointers must be non-null and the texts zero-terminated. The result is the difference of
// the first unequal upper-cased characters: "ab" against "AC" gives B minus C, -1. A shorter text
// sorts first, as its terminator is 0.
Integer ZOZSystem::StrIComp(const Char* str1, const Char* str2) {
  for (;; ++str1, ++str2) {
    Char a = UpCase(*str1), b = UpCase(*str2);
    if (a != b || a == 0) return static_cast<Integer>(a) - static_cast<Integer>(b);
  }
}

Integer ZOZSystem::StrLComp(const Char* str1, const Char* str2, Cardinal maxLen) {
  for (Cardinal i = 0; i < maxLen; ++i, ++str1, ++str2) {
    // The zero test keeps the loop from running past the end when both texts stop before maxLen.
    if (*str1 != *str2 || *str1 == 0) return static_cast<Integer>(*str1) - static_cast<Integer>(*str2);
  }
  return 0;
}

// Gives the 0-based index of the first match, so of two equal values the earlier wins; -1 when
// none matches.
Integer ZOZSystem::AnsiIndexText(const String& aText, std::initializer_list<String> aValues) {
  Integer i = 0;
  for (const String& v : aValues) {
    if (AnsiSameText(aText, v)) return i;
    ++i;
  }
  return -1;
}

// The pointer leads into s itself and holds only as long as s lives unchanged.
const Char* ZOZSystem::AnsiLastChar(const String& s) { return s.empty() ? nullptr : s.data() + s.size() - 1; }

// Moves src past the quoted part and returns its content, with doubled quotes made single. From
// 'it''s'x with an apostrophe as quote it returns it's and leaves src at x. Where src does not
// start with the quote, it stays put and the result is empty.
String ZOZSystem::AnsiExtractQuotedStr(const Char*& src, Char quote) {
  String r;
  if (!src || *src != quote) return r;
  ++src;
  while (*src) {
    if (*src == quote) {
      ++src;
      // After one quote a second one means a literal quote, which the line below appends; anything
      // else means the first was the closing one.
      if (*src != quote) return r;
    }
    r += *src++;
  }
  // No closing quote: all text up to the terminator is returned and src rests on the terminator.
  return r;
}

void ZOZSystem::NotImplemented() { throw ENotImplemented(u"not implemented"); }

// The thread starts at once; the first argument and the creation flags are ignored. Returns the
// pthread handle, or 0 with threadId 0 when func is null or the thread cannot be made.
NativeUInt ZOZSystem::BeginThread(void*, size_t stackSize, TThreadFunc func, void* parameter, Cardinal,
                                  Cardinal& threadId) {
  threadId = 0;
  if (!func) return 0;
  TThreadStart start{func, parameter};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Smaller requests, 0 among them, get the system's default stack size.
  if (stackSize >= 65536) pthread_attr_setstacksize(&attr, stackSize);
  pthread_t th;
  int rc = pthread_create(&th, &attr, ThreadEntry, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return 0;
  // Must wait before returning: the new thread still reads the record on this stack, and threadId
  // is known only once the thread has stored it.
  start.Started.acquire();
  threadId = start.Id;
  return static_cast<NativeUInt>(th);
}

void ZOZSystem::ExitThread(Integer exitCode) { pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(exitCode))); }
// Runs the exit handlers and destroys static objects before the process ends.
void ZOZSystem::ExitProcess(Integer exitCode) { std::exit(exitCode); }
void ZOZSystem::FreeConsole() {}

void ZOZSystem::SetRetrieveCallstack(TGetCallstackFunc aGetCallstack) {
  std::lock_guard g(gCallstackLock);
  // An empty function is stored as a null pointer, which GetCallstack takes as "no reader".
  gCallstack = aGetCallstack ? std::make_shared<TGetCallstackFunc>(std::move(aGetCallstack)) : nullptr;
}

String ZOZSystem::GetCallstack(NativeUInt aThreadHandle) {
  // The copy keeps the reader alive if another thread replaces it meanwhile, and lets it run
  // without the lock, so it may itself call SetRetrieveCallstack.
  std::shared_ptr<TGetCallstackFunc> reader;
  {
    std::lock_guard g(gCallstackLock);
    reader = gCallstack;
  }
  return reader ? (*reader)(aThreadHandle) : String();
}

Cardinal CFxPerformance::GetTickCount() { return os::GetTickCount(); }
UInt64 CFxPerformance::GetTickCount64() { return os::GetTickCount64(); }
os::TTickSource CFxPerformance::SetTickSource(os::TTickSource source) { return os::SetTickSource(std::move(source)); }

bool CFxPerformance::isLess(Cardinal aTick, Cardinal aOf) {
  Cardinal end = os::GetTickCount();
  // The comparison below is strict: started at 1000 and now 1500, a limit of 500 has been reached
  // and the answer is false.
  Cardinal elapsed = end >= aTick ? end - aTick : (0xFFFFFFFFu - aTick) + end;
  return elapsed < aOf;
}

bool CFxPerformance::isLess(UInt64 aTick, UInt64 aOf) { return isLess(aTick, os::GetTickCount64(), aOf); }

bool CFxPerformance::isLess(UInt64 aTick, UInt64 aEndTick, UInt64 aOf) {
  UInt64 elapsed = aEndTick >= aTick ? aEndTick - aTick : (~0ull - aTick) + aEndTick;
  return elapsed < aOf;
}

void CFxPerformance::CheckInterval() { PM_ASSERT(false, u"CheckInterval is not supported"); __builtin_unreachable(); }

// --- Programs and processes ---

bool ZOZSystem::ExecFile(const String& ACmdLine, bool AHide, bool AWait) {
  TProcessInformation info;
  bool ok = ExecFile(ACmdLine, AHide, AWait, info, false);
  // Gives the process entry back also after a failed start, where the handle is 0 and nothing is
  // released.
  CloseProcessInformation(info);
  return ok;
}

// The process id doubles as process handle and thread id, as there are no separate handles here.
// The hide flag has no effect. The caller must pass the result to CloseProcessInformation.
bool ZOZSystem::ExecFile(const String& ACmdLine, bool, bool AWait, TProcessInformation& AProcessInfo,
                         bool ACloseOnTerminate) {
  // Cleared first, so that after a failure the caller holds zeros and may still close it.
  AProcessInfo = TProcessInformation();
  int error = 0;
  Integer pid = os::SpawnProcess(os::SplitCommandLine(ACmdLine), ACloseOnTerminate, nullptr, &error);
  if (pid == 0) {
    SetLastOSError(error);
    return false;
  }
  AProcessInfo.hProcess = static_cast<NativeUInt>(pid);
  AProcessInfo.dwProcessId = static_cast<Cardinal>(pid);
  AProcessInfo.dwThreadId = static_cast<Cardinal>(pid);
  // Waits without limit and drops the exit code; use RunConsoleApp where the code or a time limit
  // matters.
  if (AWait) os::WaitProcess(pid, os::kWaitInfinite, nullptr);
  return true;
}

void ZOZSystem::CloseProcessInformation(TProcessInformation& AProcessInfo) {
  if (AProcessInfo.hProcess) os::ReleaseProcess(static_cast<Integer>(AProcessInfo.hProcess));
  // Zeroing makes a second call harmless: the handle is then 0 and is not released twice.
  AProcessInfo = TProcessInformation();
}

// Returns the program's exit code. A failed start, a failed write to AOutput and a timeout raise,
// tested in that order, so a write error hides a timeout. Output written before a failure stays in
// the stream.
Integer ZOZSystem::RunConsoleApp(const String& ACommandLine, TStream* AOutput, bool, Cardinal ATimeout) {
  std::exception_ptr failure;  // a failing output stream must not leave the program behind
  auto sink = [&](const Byte* data, size_t size) {
    // After the first write error further output is still taken but dropped, so the program can
    // run to its end instead of blocking on a full pipe.
    if (!AOutput || failure) return;
    try {
      AOutput->WriteBuffer(data, static_cast<Int64>(size));
    } catch (...) {
      failure = std::current_exception();
    }
  };
  bool timedOut = false;
  int error = 0;
  Integer code = os::RunCaptured(os::SplitCommandLine(ACommandLine), sink, ATimeout, &timedOut, &error);
  // A program may itself end with -1, so that code means a failed start only together with an
  // error number.
  if (code == -1 && error != 0) throw PmError(u"Create process \"" + ACommandLine + u"\" failed.");
  if (failure) std::rethrow_exception(failure);
  if (timedOut)
    throw PmError(::Format(u"Process \"%s\" did not end within %u ms and was ended.", {ACommandLine, ATimeout}));
  return code;
}

Integer ZOZSystem::RunConsoleApp(const String& ACommandLine, String& AOutput, bool AShowWindow, Cardinal ATimeout) {
  TOwned<TBytesStream> bytes(New<TBytesStream>());
  Integer code = RunConsoleApp(ACommandLine, bytes.get(), AShowWindow, ATimeout);
  TOwned<TEncoding> enc(ZOZEncoding::NewEncoding(ZOZEncoding::ConsoleCodePage()));
  // Decoded in one piece after the program has ended; chunk by chunk, a multi-byte character split
  // between two reads would be damaged. When the inner call raises, AOutput keeps its old value.
  AOutput = enc->GetString(bytes->Bytes());
  return code;
}

String ZOZSystem::OstrelGuardCommandLine(Cardinal AProcessID, Cardinal ATimeout, Cardinal AExitCode) {
  // By its full path from the package folder: a bare name would run whatever the
  // search path offers first.
  String program = ZOZPellamEnv::ZOZPackagePath() + u"OstrelGuard.exe";
  // Quoted just when the path holds a blank, because SplitCommandLine would otherwise cut the
  // program name in two.
  if (program.find(u' ') != String::npos) program = u"\"" + program + u"\"";
  // The exit code precedes the timeout here, the reverse of the parameter order: process 1234,
  // timeout 5000 and code 1 end in "-KillProcess  1234 -ExitCode 1 -Timeout 5000".
  return program + u" " + u"-KillProcess  " + UIntToStr(AProcessID) + u" " + u"-ExitCode" + u" " +
         UIntToStr(AExitCode) + u" " + u"-Timeout" + u" " + UIntToStr(ATimeout);
}

bool ZOZSystem::TerminateAppByOstrelGuard(Cardinal AProcessID, Cardinal ATimeout, Cardinal AExitCode) {
  // The exchange lets a single caller through, even when several threads arrive together. The flag
  // is not reset, so each later call returns false, also after a start that failed.
  if (gOstrelGuardStarted.exchange(true)) return false;
  TProcessInformation info;
  bool ok = ExecFile(OstrelGuardCommandLine(AProcessID, ATimeout, AExitCode), true, false, info, true);
  CloseProcessInformation(info);
  return ok;
}

bool ZOZSystem::TerminateAppByOstrelGuard(Cardinal ATimeout, Cardinal AExitCode) {
  return TerminateAppByOstrelGuard(GetCurrentProcessId(), ATimeout, AExitCode);
}

// ASilent covers just a library that does not load, which then yields an empty text; a
// registration call that fails raises in either mode.
String ZOZSystem::RegisterAxLib(const String& ALibraryPath, TRegAction ARegAction, bool ASilent) {
  const String entry = ARegAction == raReg ? u"DllRegisterServer" : u"DllUnregisterServer";
  String loadError;
  void* lib = nullptr;
  try {
    lib = os::LoadLibrary(ALibraryPath, &loadError);
  } catch (...) {
    // An exception from loading is treated like a null handle, so both take the same way out
    // below.
    lib = nullptr;
  }
  if (!lib) {
    if (ASilent) return String();
    throw PmError(::Format(u"Nelze načíst \"%s\" - %s", {ShownPath(ALibraryPath), loadError}));
  }
  String failure;
  bool failed = false;
  auto proc = reinterpret_cast<Integer (*)()>(os::GetProcAddress(lib, entry));
  if (!proc) {
    if (!ASilent) {
      // Unloaded here because the throw skips the common release further down.
      os::FreeLibrary(lib);
      throw PmError(::Format(u"%s procedura nenalezena v \"%s\"", {entry, ShownPath(ALibraryPath)}));
    }
  } else {
    try {
      if (proc() != 0) {
        failed = true;
        failure = ::Format(u"Call to %s failed in \"%s\"", {entry, ShownPath(ALibraryPath)});
      }
    } catch (...) {
      failed = true;
      // The exception object is destroyed at the end of this block, while the library is still
      // loaded; its code may belong to that library, so just the message text is kept.
      std::unique_ptr<Exception> e(AcquireCurrentException());
      failure = e->Message();
    }
  }
  String result = ::Format(u"Vyvolání %s bylo úspěšné!", {entry});
  // Unloaded before the failure is raised, so neither outcome leaves the library behind.
  os::FreeLibrary(lib);
  if (failed) throw PmError(::Format(u"Call to %s failed in \"%s\"\r\n\r\n%s", {entry, ShownPath(ALibraryPath), failure}));
  return result;
}

bool ZOZSystem::ForceForegroundWindow(NativeUInt) { return false; }
NativeUInt ZOZSystem::GetAccessToken() { return 0; }

// --- Windows version and accounts ---

namespace {
ZOZSystem::TOSVersionFacts ThisSystemFacts() {
  ZOZSystem::TOSVersionFacts f;
  f.PlatformId = 0;  // neither family: the version rules answer wvUnknown
  utsname u{};
  // A release such as "5.15.0-91-generic" gives 5, 15 and 0; scanning stops at the first hyphen.
  // Numbers that are missing keep their defaults.
  if (::uname(&u) == 0) std::sscanf(u.release, "%u.%u.%u", &f.Major, &f.Minor, &f.Build);
  return f;
}
}  // namespace

ZOZSystem::TWindowsVersion ZOZSystem::GetWindowsVersion() { return GetWindowsVersion(ThisSystemFacts()); }

// Works on the given facts alone, so any system's figures can be passed in. PlatformId 1 is the
// Windows 9x family and 2 the NT family. Version 4.10 with " A " in CSDVersion is trimmed and
// gives wvWin98SE; 6.1 gives wvWin7 for product type 1, otherwise wvWinServer2008R2.
ZOZSystem::TWindowsVersion ZOZSystem::GetWindowsVersion(const TOSVersionFacts& f) {
  const String sp = Trim(f.CSDVersion);
  const bool workstation = f.ProductType == 1;
  if (f.PlatformId == 1) {
    if (f.Major != 4) return wvUnknown;
    if (f.Minor < 10) return (sp == u"B" || sp == u"C") ? wvWin95OSR2 : wvWin95;
    if (f.Minor < 90) return (sp == u"A" || sp == u"B") ? wvWin98SE : wvWin98;
    if (f.Minor == 90) return wvWinME;
    return wvUnknown;
  }
  if (f.PlatformId != 2) return wvUnknown;
  switch (f.Major) {
    case 3:
      return f.Minor == 1 ? wvWinNT31 : f.Minor == 5 ? wvWinNT35 : f.Minor == 51 ? wvWinNT351 : wvUnknown;
    case 4:
      return wvWinNT4;
    case 5:
      if (f.Minor == 0) return wvWin2000;
      if (f.Minor == 1) return wvWinXP;
      if (f.Minor == 2) {
        // Three systems share 5.2, so the order counts: R2 is settled first, then a workstation on
        // a processor other than x86 is XP x64, and the rest is Server 2003.
        if (f.ServerR2) return wvWin2003R2;
        if (!f.ProcessorX86 && workstation) return wvWinXP64;
        return wvWin2003;
      }
      return wvUnknown;
    case 6:
      if (f.Minor == 0) return workstation ? wvWinVista : wvWinServer2008;
      if (f.Minor == 1) return workstation ? wvWin7 : wvWinServer2008R2;
      // From here on just workstations are told apart; servers with these numbers, and with 10.0
      // below, come out as wvUnknown.
      if (f.Minor == 2 && workstation) return wvWin8;
      if (f.Minor == 3 && workstation) return wvWin81;
      return wvUnknown;
    case 10:
      return f.Minor == 0 && workstation ? wvWin10 : wvUnknown;
    default:
      return wvUnknown;
  }
}

String ZOZSystem::GetWindowsVersionStr() { return GetWindowsVersionStr(ThisSystemFacts()); }

String ZOZSystem::GetWindowsVersionStr(const TOSVersionFacts& f) {
  switch (GetWindowsVersion(f)) {
    case wvWin95: return u"Windows 95";
    case wvWin95OSR2: return u"Windows 95 OSR2";
    case wvWin98: return u"Windows 98";
    case wvWin98SE: return u"Windows 98 SE";
    case wvWinME: return u"Windows ME";
    case wvWinNT31:
    case wvWinNT35:
    case wvWinNT351: return ::Format(u"Windows NT 3.%u", {f.Minor});
    case wvWinNT4: return ::Format(u"Windows NT 4.%u", {f.Minor});
    case wvWin2000: return u"Windows 2000";
    case wvWinXP: return u"Windows XP";
    case wvWin2003: return u"Windows Server 2003";
    case wvWinXP64: return u"Windows XP x64";
    case wvWin2003R2: return u"Windows Server 2003 R2";
    case wvWinVista: return u"Windows Vista";
    case wvWinServer2008: return u"Windows Server 2008";
    case wvWin7: return u"Windows 7";
    case wvWinServer2008R2: return u"Windows Server 2008 R2";
    case wvWin8: return u"Windows 8";
    case wvWin81: return u"Windows 8.1";
    case wvWin10: return u"Windows 10";
    case wvUnknown: break;
  }
  return String();
}

bool ZOZSystem::WindowsVersionHigherThanVista() { return WindowsVersionHigherThanVista(GetWindowsVersion()); }

bool ZOZSystem::WindowsVersionHigherThanVista(TWindowsVersion v) {
  // Vista itself is included, while Windows 8, 8.1 and 10 answer false.
  return v == wvWinVista || v == wvWinServer2008 || v == wvWin7 || v == wvWinServer2008R2;
}

// False on this system, as ThisSystemFacts reports platform 0.
bool ZOZSystem::RunningOnNT() { return ThisSystemFacts().PlatformId == 2; }
String ZOZSystem::PlatformName() { return u"Linux"; }

String ZOZSystem::OperationSystemVersionName() {
  utsname u{};
  if (::uname(&u) != 0) return String();
  return UTF8ToString(u.sysname) + u" " + UTF8ToString(u.release);
}

String ZOZSystem::OperationSystemVersion() {
  TOSVersionFacts f = ThisSystemFacts();
  return ::Format(u"%d.%d Build: %d, SP: %d.%d",
                  {f.Major, f.Minor, f.Build, static_cast<Integer>(f.ServicePackMajor),
                   static_cast<Integer>(f.ServicePackMinor)});
}

namespace {
// systemctl with a unit name that cannot pass for an option; true on exit code 0.
bool Systemctl(const char16_t* verb, const String& unit) {
  // A line break is refused as well, and the "--" below ends the options for systemctl itself.
  if (unit.empty() || unit[0] == u'-' || unit.find_first_of(u"\r\n") != String::npos) return false;
  bool timedOut = false;
  int error = 0;
  Integer code = os::RunCaptured({u"systemctl", verb, u"--quiet", u"--", unit}, nullptr, 30000, &timedOut, &error);
  // A run cut off after 30 seconds counts as failure whatever code it brought.
  return code == 0 && !timedOut;
}

struct TAccount {
  String User, FullName;
};
bool ThisAccount(TAccount& a) {
  std::vector<char> buf(16384);
  struct passwd pw, *res = nullptr;
  // The fields of pw point into buf, so the texts must be copied before this function returns. A
  // user id without an entry succeeds with res null, hence the extra test.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) != 0 || !res || !res->pw_name) return false;
  a.User = UTF8ToString(res->pw_name);
  String gecos = res->pw_gecos ? UTF8ToString(res->pw_gecos) : String();
  // The full name is the part before the first comma: "Full Name,Room 4" gives "Full Name".
  // Without a comma the whole text is taken.
  a.FullName = gecos.substr(0, gecos.find(u','));
  return true;
}
// The NIS domain the machine belongs to; "" when none.
String MachineDomain() {
  char buf[256] = {};
  // One byte less than the buffer is offered, so the zero at its end survives a name that fills
  // it.
  if (::getdomainname(buf, sizeof buf - 1) != 0) return String();
  String d = UTF8ToString(buf);
  return d == u"(none)" ? String() : d;
}
}  // namespace

bool ZOZSystem::IsNTServiceRunning(const String& AServiceName) { return Systemctl(u"is-active", AServiceName); }
bool ZOZSystem::StartNTService(const String& AServiceName) { return Systemctl(u"start", AServiceName); }

bool ZOZSystem::GetUserNameEx(Integer NameFormat, Char* lpNameBuffer, Cardinal& nSize) {
  TAccount a;
  String name;
  if (NameFormat == NameSamCompatible && ThisAccount(a)) {
    String domain = MachineDomain();
    name = domain.empty() ? a.User : domain + u"\\" + a.User;
  } else if (NameFormat == NameDisplay && ThisAccount(a)) {
    name = a.FullName.empty() ? a.User : a.FullName;
  } else {
    SetLastOSError(1332);  // no mapping between account names: there is no directory here
    return false;
  }
  if (!lpNameBuffer || nSize < name.size() + 1) {
    nSize = static_cast<Cardinal>(name.size() + 1);
    // 234 means "more data": the caller may allocate nSize characters and ask again, as
    // IsLoggedInDomain does.
    SetLastOSError(234);
    return false;
  }
  std::copy(name.begin(), name.end(), lpNameBuffer);
  lpNameBuffer[name.size()] = 0;
  nSize = static_cast<Cardinal>(name.size());
  return true;
}

bool ZOZSystem::IsLoggedInDomain() {
  // Asks with no buffer first to learn the size. GetUserNameEx has no answer for this name format
  // and sets 1332, so the result here is false.
  Cardinal size = 0;
  if (GetUserNameEx(NameFullyQualifiedDN, nullptr, size)) return true;
  if (GetLastError() != 234) return false;
  std::vector<Char> buf(size + 1);
  return GetUserNameEx(NameFullyQualifiedDN, buf.data(), size);
}

String ZOZSystem::DomainIDFromSid(const String& ASid) {
  // "S-1-(\d+)-(\d+)-(\d+-\d+-\d+)-(\d+)": exactly six numbers after "S-1-".
  if (ASid.compare(0, 4, u"S-1-") != 0) return String();
  std::vector<String> parts;
  size_t i = 4;
  for (;;) {
    size_t j = ASid.find(u'-', i);
    String p = ASid.substr(i, j == String::npos ? String::npos : j - i);
    // An empty part comes from a doubled or trailing hyphen and rejects the whole text.
    if (p.empty()) return String();
    for (Char c : p)
      if (c < u'0' || c > u'9') return String();
    parts.push_back(p);
    if (j == String::npos) break;
    i = j + 1;
  }
  if (parts.size() != 6) return String();
  // From S-1-5-21-111-222-333-1001 the parts are 5, 21, 111, 222, 333 and 1001, and the result is
  // "111-222-333".
  return parts[2] + u"-" + parts[3] + u"-" + parts[4];
}

bool ZOZSystem::GetDomainAndUser(String& AUser, String& ADomain, String& ADomainID) {
  // No security identifiers here: the account comes from the user database and the
  // domain is the machine's NIS domain; the domain id stays empty.
  AUser.clear();
  ADomain.clear();
  ADomainID.clear();
  TAccount a;
  if (!ThisAccount(a)) return false;
  AUser = a.User;
  ADomain = MachineDomain();
  // True needs both names. On a machine without a domain the result is false although AUser is
  // filled.
  return !AUser.empty() && !ADomain.empty();
}

String ZOZSystem::GetUserAppDataPath() {
  try {
    return ExcludeTrailingPathDelimiter(ZOZFile::GetSpecialFolderLocation(CSIDL_APPDATA));
  } catch (const Exception&) {
    return String();
  }
}

String ZOZSystem::GetUserOstrelAppDataPath() { return GetUserAppDataPath() + u"\\OSTREL Software"; }

String ZOZSystem::GetDefaultBrowser() {
  // The normal and the 64-bit view are one and the same here: one pass.
  String progId, command;
  if (os::RegReadString(os::TRegRoot::CurrentUser,
                        u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice",
                        u"Progid", progId) &&
      !progId.empty() &&
      os::RegReadString(os::TRegRoot::ClassesRoot, ::Format(u"%s\\shell\\open\\command", {progId}), String(),
                        command) &&
      !command.empty())
    return command;
  // The failed attempt above may have left text behind, which must not be returned if the general
  // https entry is missing too.
  command.clear();
  os::RegReadString(os::TRegRoot::ClassesRoot, u"https\\shell\\open\\command", String(), command);
  return command;
}

// --- Process figures ---

namespace {

// Found tells a process that is not there from one whose figures are truly 0.
struct TProcFigures {
  bool Found = false;
  Int64 UserTicks = 0, SystemTicks = 0;  // clock ticks
  Int64 Rss = 0, Hwm = 0, Threads = 0;    // bytes, bytes, count
};

TProcFigures ReadProc(Cardinal pid) {
  TProcFigures r;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return r;
  size_t close = line.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string::npos) return r;
  // Skips the parenthesis and the blank after it: from "42 (a b) S 1 ..." the rest starts at the
  // state letter S.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  // Fields from the state on: utime is the 12th, stime the 13th.
  for (int i = 1; i <= 13 && rest >> field; ++i) {
    if (i == 12) r.UserTicks = std::atoll(field.c_str());
    if (i == 13) r.SystemTicks = std::atoll(field.c_str());
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line)) {
    // atoll skips the blanks after the key and stops before the unit. The memory lines are in kB,
    // hence the factor 1024; a line that is missing leaves its figure at 0.
    auto value = [&](const char* key) { return std::atoll(line.c_str() + std::strlen(key)); };
    if (line.rfind("VmRSS:", 0) == 0) r.Rss = value("VmRSS:") * 1024;
    else if (line.rfind("VmHWM:", 0) == 0) r.Hwm = value("VmHWM:") * 1024;
    else if (line.rfind("Threads:", 0) == 0) r.Threads = value("Threads:");
  }
  r.Found = true;
  return r;
}

bool ReadMachineTimes(UInt64& busy, UInt64& total) {
  std::ifstream f("/proc/stat");
  std::string cpu;
  if (!(f >> cpu) || cpu != "cpu") return false;
  // Just the first eight columns are summed, because the guest times that follow are already
  // contained in the user times. With 100 0 50 800 50 0 0 0 the total is 1000 and busy is 150.
  UInt64 v[8] = {};
  for (UInt64& x : v) f >> x;
  total = 0;
  for (UInt64 x : v) total += x;
  busy = total - v[3] - v[4];  // less idle and I/O wait
  return total > 0;
}

String Upper(String s) {
  // Raises a to z alone, so the result does not depend on the locale and the length stays the
  // same.
  for (Char& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return s;
}

// The class after FROM and the number or quoted text after "=" in the WHERE part.
bool ParseQuery(const String& query, String& cls, String& where) {
  // The value is upper-cased together with the keywords, so '_Total' has to be compared as
  // "_TOTAL". "... FROM Win32_X WHERE (idprocess=42)" gives the class WIN32_X and the value 42.
  String q = Upper(query);
  size_t from = q.find(u" FROM ");
  if (from == String::npos) return false;
  size_t b = from + 6;
  while (b < q.size() && q[b] == u' ') ++b;
  size_t e = b;
  while (e < q.size() && q[e] != u' ' && q[e] != u'(') ++e;
  cls = q.substr(b, e - b);
  // Searched from the end of the class name. Without "=" the value stays empty and the query still
  // passes; the caller decides whether it needs one.
  size_t eq = q.find(u'=', e);
  where.clear();
  if (eq != String::npos) {
    for (size_t i = eq + 1; i < q.size(); ++i)
      if (q[i] != u' ' && q[i] != u'\'' && q[i] != u')') where += q[i];
  }
  return !cls.empty();
}

}  // namespace

PM_CLASS_IMPL(TPmWMIHelper)

TPmWMIHelper* TPmWMIHelper::ThreadInstance() {
  // Made on first use and freed by FinalizeThreadNames. It holds the previous processor sample of
  // its thread, so the pointer must not be passed to another one.
  if (!tWMIHelper) tWMIHelper = New<TPmWMIHelper>();
  return tWMIHelper;
}

// Values come back in the order of AProperties. An unknown class or property raises, whereas a
// process or figure that cannot be found leaves zeros.
std::vector<Int64> TPmWMIHelper::WMISelectProperties(const String& AQuery, const std::vector<String>& AProperties) {
  std::vector<Int64> result(AProperties.size(), 0);
  String cls, where;
  if (!ParseQuery(AQuery, cls, where)) throw EOleException(u"Invalid query");
  // Clock ticks per second, with 100 when the system gives no answer; it is a divisor below and
  // must not be 0.
  const Int64 hz = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
  if (cls == u"WIN32_PERFRAWDATA_PERFPROC_PROCESS") {
    Int64 pid = 0;
    if (!TryStrToInt64(where, pid) || pid <= 0 || pid > 0x7FFFFFFF) throw EOleException(u"Invalid query");
    TProcFigures f = ReadProc(static_cast<Cardinal>(pid));
    for (size_t i = 0; i < AProperties.size(); ++i) {
      // At 100 ticks a second, 150 ticks give 150 * 10000000 / 100 = 15000000 units, which is 1.5
      // seconds.
      String p = Upper(AProperties[i]);
      Int64 v;
      // Processor times in 100-nanosecond units, as the raw counters count them.
      if (p == u"PERCENTPROCESSORTIME") v = (f.UserTicks + f.SystemTicks) * 10000000 / hz;
      else if (p == u"PERCENTUSERTIME") v = f.UserTicks * 10000000 / hz;
      else if (p == u"WORKINGSET") v = f.Rss;
      else if (p == u"WORKINGSETPEAK") v = f.Hwm;
      else if (p == u"THREADCOUNT") v = f.Threads;
      else if (p == u"IDPROCESS") v = pid;
      else throw EOleException(u"Not found: " + AProperties[i]);
      if (f.Found) result[i] = v;  // no row leaves the zeros
    }
    return result;
  }
  if (cls == u"WIN32_PERFFORMATTEDDATA_PERFOS_PROCESSOR") {
    UInt64 busy = 0, total = 0;
    bool found = where == u"_TOTAL" && ReadMachineTimes(busy, total);
    Int64 percent = 0;
    if (found) {
      // Busy share since this thread's previous sample (since boot the first time).
      UInt64 db = busy - std::min(busy, fLastBusy), dt = total - std::min(total, fLastTotal);
      // If busy went from 150 to 250 and the total from 1000 to 1400, the share is 100 * 100 / 400
      // = 25. Two samples within the same tick give a difference of 0, which must not divide; a
      // counter that ran backwards is held at 0.
      percent = dt ? static_cast<Int64>(db * 100 / dt) : 0;
      fLastBusy = busy;
      fLastTotal = total;
    }
    for (size_t i = 0; i < AProperties.size(); ++i) {
      if (Upper(AProperties[i]) != u"PERCENTPROCESSORTIME") throw EOleException(u"Not found: " + AProperties[i]);
      if (found) result[i] = percent;
    }
    return result;
  }
  throw EOleException(u"Invalid class: " + cls);
}

// Blocks the caller for at least 750 ms between two samples, so it does not belong on a thread
// that must stay responsive.
ZOZSystem::TProcInfo ZOZSystem::GetProcInfo(Cardinal AProcessID) {
  TPmWMIHelper* wmi = TPmWMIHelper::ThreadInstance();
  const String query = ::Format(
      u"SELECT PercentProcessorTime, PercentUserTime, WorkingSet, WorkingSetPeak, ThreadCount FROM "
      u"Win32_PerfRawData_PerfProc_Process WHERE (idprocess=%d)",
      {AProcessID});
  const std::vector<String> props = {u"PercentProcessorTime", u"PercentUserTime", u"WorkingSet", u"WorkingSetPeak",
                                     u"ThreadCount"};
  std::vector<Int64> first = wmi->WMISelectProperties(query, props);
  Sleep(750);
  std::vector<Int64> second = wmi->WMISelectProperties(query, props);
  // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
  // 4.
  auto roundEven = [](double x) { return static_cast<Int64>(std::nearbyint(x)); };
  TProcInfo r;
  // One core busy for the whole 750 ms adds 7500000 units of 100 ns, and divided by 75000 that is
  // 100. A process that keeps two cores busy thus shows about 200.
  r.CPU = roundEven(static_cast<double>(second[0] - first[0]) / 75000.0);
  r.WorkingSet = roundEven(static_cast<double>(first[2]) / 1024.0);
  r.WorkingSetPeak = roundEven(static_cast<double>(first[3]) / 1024.0);
  r.ThreadCount = first[4];
  // 10000 units of 100 ns make one millisecond.
  r.ProcessorTime = roundEven(static_cast<double>(second[0]) / 10000.0);
  std::vector<Int64> total = wmi->WMISelectProperties(
      u"SELECT PercentProcessorTime FROM Win32_PerfFormattedData_PerfOS_Processor WHERE name = '_Total'",
      {u"PercentProcessorTime"});
  // Scaled to match CPU, where one full core is 100: 50 percent on four processors gives 200. The
  // share spans the time since this thread's previous query, not the 750 ms above.
  r.CPUTotal = total[0] * static_cast<Int64>(ProcessorCount());
  return r;
}

void InitializeZOZSystem() {
  gAppIdleStamp = 0;
  // Without this the cached names and the helper of each ending thread would leak.
  AddThreadFinalizeProc(FinalizeThreadNames);
}

void FinalizeZOZSystem() {
  // Lets go of the reader; a GetCallstack call already running keeps its own copy to the end.
  ZOZSystem::SetRetrieveCallstack(nullptr);
  RemoveThreadFinalizeProc(FinalizeThreadNames);
}

// Returns after AProc has run, so AProc may refer to the caller's local variables. Do not call it
// while holding a lock the main thread may want, or both wait for each other.
void ZOZThreadHelper::CallOnMainThread(const std::function<void()>& AProc) {
  // A host thread that owns its windows runs their calls itself.
  if (IsGuiThread()) {
    AProc();
    return;
  }
  ZOZSystem::ODSD(u"Call function on main thread...");
  TThread::Synchronize(nullptr, AProc);
}
