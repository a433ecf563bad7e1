/*
 * Gives the test programs their shared means of capturing debugger output, running and awaiting
 * processes, locating files and polling or running code under set conditions. The path helpers
 * build on one another: an environment variable decides the root when set, otherwise a fallback
 * does, and the per-process folder is made below the build tree found that way. Failures surface
 * in different ways, as gtest assertions, as return values such as -1 or false, or as an exception
 * when the process folder cannot be made.
 */
#include "common/TestSupport.h"

#include "sys/system/Exceptions.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

DebugOutputCapture::DebugOutputCapture() {
  // The sink holds this object's address, so the capture must stay where it was built; nested
  // captures must end in reverse order for each to restore the right sink.
  fPrevious = SetDebugOutputSink([this](const String& s) { fLines.push_back(s); });
}

DebugOutputCapture::~DebugOutputCapture() { SetDebugOutputSink(std::move(fPrevious)); }

void ExpectCleanupRule(const std::function<void(bool AWorkFails)>& AScope) {
  {
    DebugOutputCapture debug;
    try {
      AScope(false);
      ADD_FAILURE() << "the clean-up's error did not reach the caller";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"clean-up");
    }
    EXPECT_TRUE(debug.Lines().empty());
  }
  DebugOutputCapture debug;
  EXPECT_THROW(AScope(true), EAbort);
  // The fatal assertion returns here when the count is wrong, so the index below never reads an
  // empty list.
  ASSERT_EQ(debug.Lines().size(), 1u);
  EXPECT_NE(debug.Lines()[0].find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines()[0]);
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  // A command ending with exit 3 yields 3; one killed by a signal yields -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

int WaitForChildWithin(pid_t pid, std::chrono::milliseconds ALimit) {
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + ALimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends and reaps the child.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // This is the raw wait status, not the exit code: on Linux exit 1 arrives as 256, to be read
  // with WIFEXITED and WEXITSTATUS.
  return status;
}

static std::string EnvPath(const char* var, const std::string& name) {
  const char* dir = std::getenv(var);
  return std::string(dir ? dir : ".") + "/" + name;
}

// The test programs are built in tests/ of the build tree: without PM_BINARY_DIR the tree
// is found from the program itself, whatever the current folder.
std::string BinaryPath(const std::string& name) {
  if (std::getenv("PM_BINARY_DIR")) return EnvPath("PM_BINARY_DIR", name);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return EnvPath("PM_BINARY_DIR", name);
  // readlink adds no terminating null, so the length must come from n.
  std::string dir(self, static_cast<size_t>(n));
  // For example, /b/tests/prog becomes /b/tests, then /b.
  dir.erase(dir.rfind('/'));  // the program's folder
  dir.erase(dir.rfind('/'));  // the build tree
  return dir + "/" + name;
}
namespace {
class TProcessFolder {
 public:
  std::string Path() {
    std::lock_guard<std::mutex> lock(fLock);
    if (fPath.empty()) {
      std::filesystem::create_directories(BinaryPath("test-artifacts"));
      // mkdtemp overwrites the six X's in place, so the name needs a writable string of its own.
      std::string name = BinaryPath("test-artifacts/files-XXXXXX");
      if (!mkdtemp(name.data())) throw std::runtime_error("no folder of the process's own: " + name);
      fPath = name;
      fOwner = getpid();
    }
    return fPath;
  }
  ~TProcessFolder() {
    // A forked child leaves its parent's folder alone.
    if (fPath.empty() || getpid() != fOwner) return;
    // With an error code the removal reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }

 private:
  std::mutex fLock;
  std::string fPath;
  pid_t fOwner = 0;
};
}  // namespace

std::string ProcessFilePath(const std::string& name) {
  static TProcessFolder folder;
  const std::string path = folder.Path() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return path;
}

std::string TestDataPath(const std::string& name) {
  if (std::getenv("PM_TEST_DATA")) return EnvPath("PM_TEST_DATA", name);
  return std::string(PM_TESTS_DATA_DIR) + "/" + name;
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void RunOnThreadWithStack(size_t stackSize, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackSize), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // Passing fn by address works because the join below keeps the caller waiting until the thread
  // is done with it.
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}
