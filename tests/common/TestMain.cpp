// The main of every test program: initialises the program's units in their fixed
// order, runs the tests and finalises the units.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestSupport.h"

namespace {

// Every thread the program starts passes here (ahead of the sanitizers' own hook, which it
// calls), so that a test that starts one, directly or through the code under test, is seen.
std::atomic<unsigned> gThreadStarts{0};

// The ThreadSanitizer build compiles only the files of a threaded program listed under
// THREADED_FILES (tests/CMakeLists.txt), which ctest hands over in PM_TSAN_TEST_FILES. A
// test of another file that starts a thread would escape that build: the program fails
// and names it. PM_THREAD_STARTS_REPORT=1 lists every such test instead.
class TThreadStartCheck : public testing::EmptyTestEventListener {
public:
  TThreadStartCheck(std::set<std::string> files, bool report) : fFiles(std::move(files)), fReport(report) {}
  void OnTestStart(const testing::TestInfo&) override { fBefore = gThreadStarts.load(); }
  void OnTestEnd(const testing::TestInfo& t) override {
    if (gThreadStarts.load() == fBefore) return;
    std::string file = t.file();
    file = file.substr(file.find_last_of('/') + 1);
    std::string name = std::string(t.test_suite_name()) + "." + t.name();
    if (fReport)
      std::printf("thread start: %s %s\n", file.c_str(), name.c_str());
    else if (!fFiles.count(file))
      fMissing.push_back(file + " (" + name + ")");
  }
  int Verdict() const {
    for (const auto& m : fMissing)
      std::fprintf(stderr, "%s starts a thread but its file is not under THREADED_FILES in tests/CMakeLists.txt\n",
                   m.c_str());
    return fMissing.empty() ? 0 : 1;
  }

private:
  std::set<std::string> fFiles;
  bool fReport;
  unsigned fBefore = 0;
  std::vector<std::string> fMissing;
};

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  gThreadStarts.fetch_add(1, std::memory_order_relaxed);
  return next(thread, attr, start, arg);
}

int main(int argc, char** argv) {
  // Headless unless asked otherwise, as under ctest: started by hand on a desktop, the
  // dialogs of the tests (and of the programs they start) would wait for a person.
  setenv("PELLAM_GUI_BACKEND", "headless", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // The build lists the cases for ctest after each link: no units to start for that.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  TThreadStartCheck* check = nullptr;
  const char* report = std::getenv("PM_THREAD_STARTS_REPORT");
  const char* listed = std::getenv("PM_TSAN_TEST_FILES");
  if ((report && *report == '1') || listed) {
    std::set<std::string> files;
    std::istringstream in(listed ? listed : "");
    for (std::string f; std::getline(in, f, ',');)
      if (!f.empty()) files.insert(f);
    check = new TThreadStartCheck(std::move(files), report && *report == '1');
    ::testing::UnitTest::GetInstance()->listeners().Append(check);
  }
  // Run from anywhere, the program and the programs it starts find the build tree (their
  // snapshots and the goldens' artifacts land there, not in the current folder).
  if (!std::getenv("PM_BINARY_DIR")) {
    std::string tree = BinaryPath("");
    tree.pop_back();
    setenv("PM_BINARY_DIR", tree.c_str(), 0);
  }
  TUnitRunner units;
  for (auto list : TestUnitLists()) units.Initialize(list);
  int rc = RUN_ALL_TESTS();
  units.Finalize();
  if (check && check->Verdict() && rc == 0) rc = 1;
  return rc;
}
