/*
 * Answers questions about the process, user, environment, memory, processors and loadable modules
 * from POSIX calls and /proc. Last input, memory figures and processor counts first ask a
 * replaceable source, each kind under its own lock, and turn to the system when none is installed.
 * A source runs with that lock held, so it must not call a query or setter that takes the same
 * lock.
 */
#include "sys/os/OsServices.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "sys/os/Clock.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"

namespace os {
namespace {
std::atomic<Cardinal> gMainThreadId{0};
std::mutex gInputLock;
TLastInputSource& InputSource() {
  static TLastInputSource s;
  return s;
}
std::mutex gEnvLock;  // setenv and getenv of this process go through here

bool ReadStatm(UInt64& resident, UInt64& data) {
  std::ifstream f("/proc/self/statm");
  UInt64 size = 0, shared = 0, text = 0, lib = 0;
  // The fields are positional, so the unused ones must be read to reach data. They count pages:
  // 300 pages of 4096 bytes become 1228800 bytes.
  if (!(f >> size >> resident >> shared >> text >> lib >> data)) return false;
  UInt64 page = static_cast<UInt64>(::sysconf(_SC_PAGESIZE));
  resident *= page;
  data *= page;
  return true;
}
}  // namespace

Cardinal GetCurrentProcessId() { return static_cast<Cardinal>(::getpid()); }
Cardinal GetCurrentThreadId() { return static_cast<Cardinal>(::syscall(SYS_gettid)); }
Cardinal MainThreadId() {
  Cardinal id = gMainThreadId.load();
  // Until an id is set, the process id serves, because on Linux the main thread's id equals it.
  return id ? id : GetCurrentProcessId();
}
void SetMainThreadId(Cardinal id) { gMainThreadId = id; }

String GetUserName() {
  std::vector<char> buf(4096);
  struct passwd pw, *res = nullptr;
  // The name points into buf, so it is converted before buf goes. A user without a passwd entry
  // falls back to USER.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
    return UTF8ToString(res->pw_name);
  return GetEnvironmentVariable(u"USER");
}

String GetComputerName() {
  char buf[256] = {};
  // One byte is held back from the zeroed buffer, so even a truncated name ends in NUL.
  if (::gethostname(buf, sizeof buf - 1) != 0) return String();
  return UTF8ToString(buf);
}

String GetEnvironmentVariable(const String& name, bool* found) {
  std::lock_guard g(gEnvLock);
  const char* v = name.empty() ? nullptr : std::getenv(StringToUTF8(name).c_str());
  // Tells a variable set to an empty value (true) from one that is not set (false); both return
  // "".
  if (found) *found = v != nullptr;
  return v ? UTF8ToString(v) : String();
}

bool SetEnvironmentVariable(const String& name, const String& value) {
  std::string n = StringToUTF8(name);
  if (n.empty() || n.find('=') != std::string::npos) return false;
  std::lock_guard g(gEnvLock);
  return ::setenv(n.c_str(), StringToUTF8(value).c_str(), 1) == 0;
}

// Replaces each %NAME% that is set and keeps unknown references as they stand. With HOME set,
// "a%b%HOME%" first tries "b", keeps "%b", then reuses the second "%" to open HOME, giving "a%b"
// and the value. Inserted values are not scanned again, "%%" stays "%%", and an unpaired "%" is
// copied with the rest.
String ExpandEnvironmentStrings(const String& text) {
  String r;
  size_t i = 0;
  while (i < text.size()) {
    size_t a = text.find(u'%', i);
    if (a == String::npos) break;
    size_t b = text.find(u'%', a + 1);
    if (b == String::npos) break;
    r.append(text, i, a - i);
    bool found = false;
    String v = b > a + 1 ? GetEnvironmentVariable(text.substr(a + 1, b - a - 1), &found) : String();
    if (found) {
      r += v;
      i = b + 1;
    } else {
      r += text.substr(a, b - a);  // keep the text; the closing "%" may open the next reference
      i = b;
    }
  }
  r.append(text, i, String::npos);
  return r;
}

Cardinal GetLastInputTick() {
  {
    std::lock_guard g(gInputLock);
    if (InputSource()) return InputSource()();
  }
  // Without a source the input counts as happening now, so an idle time computed from it is about
  // zero.
  return GetTickCount();
}

TLastInputSource SetLastInputSource(TLastInputSource source) {
  std::lock_guard g(gInputLock);
  TLastInputSource old = std::move(InputSource());
  InputSource() = std::move(source);
  return old;
}

namespace {
std::mutex gMemoryLock;
TMemoryFiguresSource& MemorySource() {
  static TMemoryFiguresSource s;
  return s;
}
TMemoryFigures MemoryFigures() {
  {
    std::lock_guard g(gMemoryLock);
    if (MemorySource()) return MemorySource()();
  }
  TMemoryFigures f;
  // A failed read may already have filled WorkingSet, so both figures are reset together.
  if (!ReadStatm(f.WorkingSet, f.Private)) f = {};
  return f;
}
}  // namespace

UInt64 WorkingSetSize() { return MemoryFigures().WorkingSet; }
UInt64 PrivateBytes() { return MemoryFigures().Private; }

TMemoryFiguresSource SetMemoryFiguresSource(TMemoryFiguresSource source) {
  std::lock_guard g(gMemoryLock);
  TMemoryFiguresSource old = std::move(MemorySource());
  MemorySource() = std::move(source);
  return old;
}

namespace {
std::mutex gProcessorCountLock;
TProcessorCountSource& ProcessorCountSource() {
  static TProcessorCountSource s;
  return s;
}
}  // namespace

Cardinal ProcessorCount() {
  {
    std::lock_guard g(gProcessorCountLock);
    if (ProcessorCountSource()) {
      Cardinal n = ProcessorCountSource()();
      // Neither a source nor the system can make this answer 0, so callers may divide by it.
      return n ? n : 1;
    }
  }
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// Counts the processors the calling thread may run on: one pinned to two cores gets 2. An
// installed source overrides the affinity mask too.
Cardinal UsableProcessorCount() {
  {
    std::lock_guard g(gProcessorCountLock);
    if (ProcessorCountSource()) {
      Cardinal n = ProcessorCountSource()();
      return n ? n : 1;
    }
  }
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<Cardinal>(CPU_COUNT(&set));
  // The lock was released at the end of the block above; ProcessorCount takes the same
  // non-recursive mutex and would deadlock otherwise.
  return ProcessorCount();
}

TProcessorCountSource SetProcessorCountSource(TProcessorCountSource source) {
  std::lock_guard g(gProcessorCountLock);
  TProcessorCountSource old = std::move(ProcessorCountSource());
  ProcessorCountSource() = std::move(source);
  return old;
}

String GetTempPath() {
  const char* t = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  std::string p = (t && *t) ? t : "/tmp";
  return IncludeTrailingPathDelimiter(FromPosixPath(p));
}

String GetModuleFileName(const void* address) {
  Dl_info info{};
  // Null asks for the module holding this code, found through this function's own address, which
  // need not be the executable.
  if (!address) address = reinterpret_cast<const void*>(&GetModuleFileName);
  if (!::dladdr(address, &info) || !info.dli_fname) return String();
  char real[4096];
  // Resolves symbolic links; if that fails, the loader's own name for the module is returned.
  if (::realpath(info.dli_fname, real)) return FromPosixPath(real);
  return FromPosixPath(info.dli_fname);
}

String GetExecutableFileName() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return String();
  // readlink writes no NUL, so the length must come from n.
  return FromPosixPath(std::string_view(buf, static_cast<size_t>(n)));
}

void Sleep(Cardinal milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void* LoadLibrary(const String& fileName, String* errorText, int* errorCode) {
  // A bare name is passed on unchanged so that the loader searches its library folders; a name
  // with either separator is converted as a path.
  std::string path = fileName.find_first_of(u"\\/") == String::npos ? StringToUTF8(fileName) : ToPosixPath(fileName);
  // An empty name must not reach dlopen, which would return the main program's handle. RTLD_NOW
  // makes unresolved functions fail here and not at their first call.
  void* h = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    std::string msg = e ? e : "The specified module could not be found.";
    if (errorText) *errorText = UTF8ToString(msg);
    // The loader reports only text, so its wording picks the code. A missing dependency also says
    // "No such file" and gives 126, even when the named library exists.
    if (errorCode) *errorCode = (path.empty() || msg.find("No such file") != std::string::npos) ? 126 : 193;
  }
  return h;
}

void* GetProcAddress(void* library, const String& name, String* errorText) {
  if (!library) {
    if (errorText) *errorText = u"The specified module could not be found.";
    return nullptr;
  }
  ::dlerror();
  // The pending loader error was cleared just before, so the text read on failure belongs to this
  // lookup. On success errorText is left untouched.
  void* p = ::dlsym(library, StringToUTF8(name).c_str());
  if (!p && errorText) {
    const char* e = ::dlerror();
    *errorText = UTF8ToString(e ? e : "The specified procedure could not be found.");
  }
  return p;
}

bool FreeLibrary(void* library) { return library && ::dlclose(library) == 0; }

}  // namespace os
