// The built module, loaded by the host program in a process of its own.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <sstream>
#include <vector>

#include "common/GoldenPng.h"
#include "common/TestSupport.h"
#include "driver/module/ModuleUnits.h"
#include "persistence/uParams.h"
#include "profiler/ProfilerFixture.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Streams.h"
#ifdef PM_TEST_XVFB
#include "sys/vcl_x11/XPeer.h"

// The few calls of the display library that list a server's windows (its header's names clash
// with the platform's).
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
unsigned long XDefaultRootWindow(_XDisplay* display);
int XQueryTree(_XDisplay* display, unsigned long window, unsigned long* root, unsigned long* parent,
               unsigned long** children, unsigned int* count);
int XSync(_XDisplay* display, int discard);
int XFree(void* data);
}
#endif

// Off in a fork's child that ends by exit() (see its test); the test program's own end still
// checks.
bool gNoLeakCheckHere = false;
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return gNoLeakCheckHere; }

namespace {

const char* const kExports[] = {"GetDriverName",        "GetDriverID",      "GetBankInfo",
                                "GetSupportedStructureID", "GetWhoIsWho",   "InitDriverProperties",
                                "EditProperties",       "GetPropertiesSize", "GetPropertiesData",
                                "SendPaymentOrder",     "ReceiveBankStatement", "GetReceivedData",
                                "SetExtraProperty"};

TEST(Module, ExportsTheThirteenFunctionsAndNothingElse) {
  int status = 0;
  std::string out = RunCommand("nm -D --defined-only " + BinaryPath("Qrnl.hbd"), &status);
  ASSERT_EQ(status, 0) << out;
  std::set<std::string> names;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto sp = line.rfind(' ');
    if (sp != std::string::npos) names.insert(line.substr(sp + 1));
  }
  std::set<std::string> expected(std::begin(kExports), std::end(kExports));
  EXPECT_EQ(names, expected);
}

// The host's answer line of one export ("<export>: <answer> -- <meaning>") at or after
// from; "" when there is none.
std::string AnswerOf(const std::string& out, const std::string& name, size_t from = 0) {
  for (size_t at = out.find(name + ": ", from); at != std::string::npos; at = out.find(name + ": ", at + 1))
    if (at == 0 || out[at - 1] == '\n') return out.substr(at, out.find('\n', at) - at);
  return "";
}

// The samples are copied beside the host when it is built.
std::string Sample(const std::string& name) { return BinaryPath("samples/" + name); }

TEST(Module, HostPrintsEveryAnswerWithItsMeaning) {
  int status = 0;
  std::string out = RunCommand(BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* name : kExports) EXPECT_NE(AnswerOf(out, name).find(" -- "), std::string::npos) << name << out;
  EXPECT_EQ(AnswerOf(out, "GetDriverID"), "GetDriverID: {F99D6AC0-85D1-11D5-8308-0020AFF92537} -- the driver's identity");
  EXPECT_EQ(AnswerOf(out, "GetBankInfo"),
            "GetBankInfo: 9 -- row 9 of the bank table, \"ČSOB (CZ)\", chosen by the driver kind of the settings");
  // Headless and undriven: the dialog cannot be shown, the settings stay.
  EXPECT_NE(AnswerOf(out, "EditProperties").find("EditProperties: 0 -- no settings dialog could be shown"),
            std::string::npos);
}

TEST(Module, HostRunsTheDriversJobWithTheSamples) {
  int status = 0;
  std::string out = RunCommand(BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " " +
                                   Sample("settings-ing.bin") + " " + Sample("payment-order.xml") + " 2>&1",
                               &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"GetDriverName: 7 \"Quarnel\" -- ", "InitDriverProperties: 1 -- ", ": 299 (same bytes) -- ",
                           "GetBankInfo: 13 -- row 13 of the bank table, \"ING Bank (CZ)\"", "SendPaymentOrder: 0 (",
                           "ReceiveBankStatement: 0 -- no statement", "GetReceivedData: 0 -- "})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

// A host that calls the exports from its exit handler: registered before the load, the
// handler runs after the module began to finalise and gets every failure result;
// registered after the load, it runs first and gets the answers. Both without a fault
// under the sanitizers.
TEST(Module, ExportsCalledFromTheHostsExitHandler) {
  struct Case {
    const char* when;
    std::string bank, who, id;
  } cases[] = {
      {"before", "GetBankInfo: 0 -- ", "GetWhoIsWho: 0 -- ", "GetDriverID: {00000000-0000-0000-0000-000000000000}"},
      {"after", "GetBankInfo: 13 -- ", "GetWhoIsWho: 37004 -- ", "GetDriverID: {F99D6AC0-"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string out = RunCommand(std::string("ASAN_OPTIONS=detect_leaks=0 HBD_HOST_AT_EXIT=") + c.when + " " +
                                     BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " " +
                                     Sample("settings-ing.bin") + " " + Sample("payment-order.xml") + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << c.when << "\n" << out;
    const size_t late = out.find("-- from an exit handler:\n");
    ASSERT_NE(late, std::string::npos) << c.when << "\n" << out;
    EXPECT_EQ(AnswerOf(out, "GetBankInfo").rfind("GetBankInfo: 13 -- ", 0), 0u) << c.when << "\n" << out;
    for (const std::string& expected : {c.bank, c.who, c.id})
      EXPECT_EQ(AnswerOf(out, expected.substr(0, expected.find(':')), late).rfind(expected, 0), 0u)
          << c.when << ": " << expected << "\n" << out;
    if (std::string(c.when) != "before") continue;
    for (const char* name : kExports) {
      if (std::string(name) == "GetDriverID") continue;
      EXPECT_EQ(AnswerOf(out, name, late).rfind(std::string(name) + ": 0", 0), 0u) << name << "\n" << out;
    }
  }
}

// A copy of a built module in a folder of its own, beside a configuration that sends every
// log line to the debugger output (the host's standard error), with the built "Styles" folder
// unless told otherwise.
class ModuleCopy {
 public:
  explicit ModuleCopy(const std::string& module, bool aWithStyles = true) {
    char tmpl[] = "/tmp/pm-module-XXXXXX";
    fDir = mkdtemp(tmpl);
    RunCommand("cp " + BinaryPath(module) + " " + fDir + "/Qrnl.hbd");
    if (aWithStyles) RunCommand("cp -r " + BinaryPath("Styles") + " " + fDir + "/Styles");
    std::ofstream(fDir + "/PELLAM.CFG") << "[Client]\n[Server]\n[Logs]\nEnabled=1\nLevel=-1\nTarget=debugstring\n";
  }
  ~ModuleCopy() { RunCommand("rm -rf " + fDir); }
  std::string Run(int* status, const std::string& args = "") {
    return RunCommand("PM_DEBUG_OUTPUT=1 " + BinaryPath("hbd-host") + " " + fDir + "/Qrnl.hbd " + args + " 2>&1",
                      status);
  }
  std::string Dir() const { return fDir; }

 private:
  std::string fDir;
};

// Where each text first appears after the one before; npos for a missing one.
std::vector<size_t> InOrder(const std::string& out, const std::vector<std::string>& texts) {
  std::vector<size_t> r;
  size_t from = 0;
  for (const std::string& t : texts) {
    size_t at = out.find(t, from);
    r.push_back(at);
    if (at != std::string::npos) from = at + t.size();
  }
  return r;
}

TEST(Module, LoadingStartsTheProjectAndUnloadingStopsIt) {
  ModuleCopy module("Qrnl.hbd");
  int status = 0;
  std::string out = module.Run(&status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> texts = {"(SA HBD Driver) PROCESS_ATTACH", "(SA HBD Driver) ProcessAttach",
                                    "(SA HBD Driver) RegisterAplicationContextExtensions",
                                    "(SA HBD Driver) InitializeAplicationContextExtensions",
                                    "(SA HBD Driver) PROCESS_DETACH"};
  std::vector<size_t> at = InOrder(out, texts);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NE(at[i], std::string::npos) << texts[i] << " in\n" << out;
  // The style is applied twice: by the GUI extension's preparation and by the project.
  const std::string style = "(Styles) Setting the OSTREL style.";
  size_t first = out.find(style);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(style, first + 1), std::string::npos) << out;
}

// A PELLAM.CFG that is a FIFO, a link to /dev/zero or a file over the bound: the load neither
// stalls nor floods, the file is ignored as a missing one with a line in the debugger output,
// and the exports answer.
TEST(Module, AConfigurationThatIsNoOrdinaryFileIsIgnored) {
  const std::string logs = "[Client]\n[Server]\n[Logs]\nEnabled=1\nLevel=-1\nTarget=debugstring\n";
  std::string oversized = logs;
  while (oversized.size() <= (4u << 20)) oversized += "; a comment line that makes the file long\n";
  const struct {
    const char* what;
    std::string make;  // a shell command run in the module's folder
    const char* why;
  } cases[] = {
      {"a FIFO", "mkfifo PELLAM.CFG", "not a regular file"},
      {"a link to /dev/zero", "ln -s /dev/zero PELLAM.CFG", "not a regular file"},
      {"a file over 4 MiB", "", "larger than 4194304 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleCopy module("Qrnl.hbd");
    const std::string cfg = module.Dir() + "/PELLAM.CFG";
    RunCommand("rm -f " + cfg);
    if (c.make.empty())
      std::ofstream(cfg, std::ios::binary) << oversized;
    else
      RunCommand("cd " + module.Dir() + " && " + c.make);
    int status = 0;
    const std::string out = RunCommand("PM_DEBUG_OUTPUT=1 timeout 300 " + BinaryPath("hbd-host") + " " + module.Dir() +
                                           "/Qrnl.hbd 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("GetDriverName: 7 \"Quarnel\" -- "), std::string::npos) << out;
    EXPECT_NE(out.find("PELLAM.CFG\" is ignored: " + std::string(c.why)), std::string::npos) << out;
    EXPECT_EQ(out.find("(SA HBD Driver) PROCESS_ATTACH"), std::string::npos) << "no logs configured\n" << out;
  }
}

TEST(Module, WithoutItsStylesFolderTheStartFailsAndTheModuleStillAnswers) {
  ModuleCopy module("Qrnl.hbd", false);
  int status = 0;
  std::string out = module.Run(&status);
  EXPECT_EQ(status, 0) << out;
  // The missing file is named as people of this machine know it.
  std::vector<std::string> texts = {"(SA HBD Driver) PROCESS_ATTACH", "Nastala chyba (ECannotLoadVSF)",
                                    "Nemohu nahrát VSF soubor /tmp/", "/Styles/OSTREL_Velt.vsf"};
  std::vector<size_t> at = InOrder(out, texts);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NE(at[i], std::string::npos) << texts[i] << " in\n" << out;
  EXPECT_NE(out.find("GetDriverName: 7 \"Quarnel\" -- "), std::string::npos) << out;
  EXPECT_EQ(out.find("PROCESS_DETACH"), std::string::npos) << out;
}

TEST(Module, AHostThatExitsWithTheModuleLoadedStillStopsThePlatform) {
  ModuleCopy module("Qrnl.hbd");
  int status = 0;
  // What the platform holds is left to the ending process, as the units are not finalised.
  std::string out = RunCommand("ASAN_OPTIONS=detect_leaks=0 HBD_HOST_KEEP_LOADED=1 PM_DEBUG_OUTPUT=1 " + BinaryPath("hbd-host") + " " +
                                   module.Dir() + "/Qrnl.hbd 2>&1",
                               &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("(SA HBD Driver) PROCESS_DETACH"), std::string::npos) << out;
}

// A recording that caught a call on the host's thread (the folder button, opened by Alt+Down
// and closed) still lets the host unload the module: the units finalise at its unload, and the
// settings' parameters, kept in the thread's pool, go with them. So does profiling left
// running (the profiler closed without Stop): records that come after the finalisation make
// no thread key whose destructor would be the unloaded module's code.
TEST(Module, AHostThreadThatRecordedStillUnloadsTheModule) {
  const struct {
    const char* What;
    const char* Steps;
  } cases[] = {
      {"stopped",
       "  focus .edImportPath\n"
       "  expect FolderDialog\n    close FolderDialog\n  end\n"
       "  key Alt+Down\n"
       "  click PmProfilingForm.tbStop\n  wait 10\n"},
      {"left recording",
       "  focus .edImportPath\n"
       "  expect FolderDialog\n    close FolderDialog\n  end\n"
       "  key Alt+Down\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ModuleCopy module("QrnlProbe.hbd");
    std::ofstream(module.Dir() + "/record.script")
        << "expect PmQuarnelPropertiesDialog\n"
           "  key Ctrl+Shift+Alt+F12\n  wait 10\n"
           "  click PmProfilingForm.tbStart\n"
           "  choose .pgcMain \"&Bankovní výpisy\"\n"
        << c.Steps
        << "  close PmProfilingForm\n"
           "  click .btnOK\n"
           "end\n";
    int status = -1;
    const std::string out = RunCommand("cd " + module.Dir() + " && PM_DEBUG_OUTPUT=1 PELLAM_GUI_BACKEND=headless " +
                                           "PELLAM_GUI_SCRIPT=record.script timeout 120 " + BinaryPath("hbd-host") +
                                           " ./Qrnl.hbd --edit none.bin out.bin 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("PELLAM_GUI_SCRIPT:"), std::string::npos) << out;
    EXPECT_EQ(out.find("(ExceptionHook) "), std::string::npos) << out;  // a step of the script failed
    EXPECT_NE(out.find("EditProperties: 1 -- "), std::string::npos) << out;
    EXPECT_NE(out.find("probe after unload: structure manager no"), std::string::npos) << out;
  }
}

// Forks; the child runs AChild, which ends it, by default at once (without the leak checker's
// end, which would count what the tests before left in this process). The child's status, or -1
// when it did not end in time.
int StatusOfAForkedChild(std::chrono::seconds ALimit, const std::function<void()>& AChild = [] { _exit(0); }) {
  const pid_t pid = fork();
  if (pid == 0) {
    AChild();
    _exit(0);
  }
  return WaitForChildWithin(pid, ALimit);
}

// Waits for a host process the test forked: it ends by itself with 0, else the code is explained.
void ExpectTheHostEndsWell(pid_t host, const char* codes) {
  ASSERT_GT(host, 0);
  int status = 0;
  ASSERT_EQ(waitpid(host, &status, 0), host);
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << codes;
}

// A host that forks with the module loaded, and again after unloading it: the profiler's fork
// handlers run with the module and go with it (a handler left behind would be called at an
// address no longer mapped).
TEST(Module, AHostForksWithTheModuleLoadedAndAfterItsUnload) {
  ModuleCopy module("Qrnl.hbd");
  const std::string path = module.Dir() + "/Qrnl.hbd";
  const pid_t host = fork();
  if (host == 0) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) _exit(10);
    if (StatusOfAForkedChild(std::chrono::seconds(60)) != 0) _exit(11);
    dlclose(lib);
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) _exit(12);  // still mapped: nothing shown
    if (StatusOfAForkedChild(std::chrono::seconds(60)) != 0) _exit(13);
    _exit(0);
  }
  ExpectTheHostEndsWell(host, "10 no load, 11 the child with the module hung or failed, 12 not unloaded, "
                                       "13 the child after the unload failed");
}

// In a host process the test forked: the module copy loaded headless, its dialogs driven by the
// script of that name in its folder; the settings dialog held open by another thread, once it
// has pictured itself as inside.png.
void* LoadHeadlessWithScript(const ModuleCopy& AModule, const std::string& AScript) {
  setenv("PELLAM_GUI_BACKEND", "headless", 1);
  setenv("PELLAM_GUI_SCRIPT", (AModule.Dir() + "/" + AScript).c_str(), 1);
  setenv("PM_BINARY_DIR", AModule.Dir().c_str(), 1);
  return dlopen((AModule.Dir() + "/Qrnl.hbd").c_str(), RTLD_NOW | RTLD_LOCAL);
}
bool HoldTheDialogOpen(const ModuleCopy& AModule, int32_t (*AEdit)(int32_t)) {
  const std::string inside = AModule.Dir() + "/test-artifacts/inside.png";
  std::thread([AEdit] { AEdit(0); }).detach();
  for (int i = 0; i < 6000 && access(inside.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return access(inside.c_str(), F_OK) == 0;
}

// A host forks while another of its threads is inside an export (the settings dialog, kept
// open by a script, in EditProperties). The child's exit() ends at once, and an export called in
// the child answers its failure result at once, changing nothing; forked while the module was
// idle, the child's export answers as the parent's. Each child under a limit the host enforces.
TEST(Module, AChildForkedWhileAThreadIsInsideAnExportNeitherHangsNorWaits) {
  ModuleCopy module("Qrnl.hbd");
  std::ofstream(module.Dir() + "/open.script")
      << "expect PmQuarnelPropertiesDialog\n  snapshot inside\n  wait 600000\nend\n";
  const pid_t host = fork();
  if (host == 0) {
    void* lib = LoadHeadlessWithScript(module, "open.script");
    if (!lib) _exit(10);
    auto edit = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(lib, "EditProperties"));
    auto who = reinterpret_cast<int32_t (*)()>(dlsym(lib, "GetWhoIsWho"));
    auto size = reinterpret_cast<int32_t (*)()>(dlsym(lib, "GetPropertiesSize"));
    const std::chrono::seconds limit(60);
    // The children end by exit(), through the module's exit handler; their leak check would
    // miss what the parent's other threads held on their stacks.
    const auto exitWith = [](bool AOk) {
      gNoLeakCheckHere = true;
      std::exit(AOk ? 0 : 1);
    };
    if (StatusOfAForkedChild(limit, [&] { exitWith(who() == 37004); }) != 0) _exit(11);
    if (!HoldTheDialogOpen(module, edit)) _exit(12);
    if (StatusOfAForkedChild(limit, [&] { exitWith(true); }) != 0) _exit(13);
    if (StatusOfAForkedChild(limit, [&] { exitWith(who() == 0 && size() == 0); }) != 0) _exit(14);
    _exit(0);
  }
  ExpectTheHostEndsWell(host, "10 no load, 11 the idle child's export failed or hung, 12 the dialog did "
                                       "not open, 13 the child's exit hung or failed, 14 the child's exports hung "
                                       "or answered");
}

// A host with the module loaded on a display (the module opens its connection at the load)
// forks: children that ask the module for an answer, one that ends by exit(), one that unloads
// the module first. None of them sends or reads anything on the connection it shares with the
// parent: the answers come, the parent's windows stay on the server and its dialog shows.
TEST(Module, AChildOfAHostWithADisplayLeavesTheParentsConnectionAlone) {
#ifndef PM_TEST_XVFB
  GTEST_SKIP() << "built without X11; the Xvfb run is skipped";
#else
  TXvfb xvfb;
  if (!xvfb.Running()) GTEST_SKIP() << "no Xvfb";
  ModuleCopy module("Qrnl.hbd");
  const std::string path = module.Dir() + "/Qrnl.hbd";
  const std::string shown = module.Dir() + "/test-artifacts/again.png";
  std::ofstream(module.Dir() + "/show.script")
      << "expect PmQuarnelPropertiesDialog\n  snapshot again\n  click .btnCancel\nend\n";
  const pid_t host = fork();
  if (host == 0) {
    setenv("DISPLAY", xvfb.Name(), 1);
    setenv("PELLAM_GUI_BACKEND", "x11", 1);
    setenv("PELLAM_GUI_SCRIPT", (module.Dir() + "/show.script").c_str(), 1);
    setenv("PM_BINARY_DIR", module.Dir().c_str(), 1);
    _XDisplay* peer = XOpenDisplay(xvfb.Name());
    if (!peer) _exit(10);
    // The windows on the server, as another program sees them.
    const auto windows = [peer] {
      unsigned long root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(peer, XDefaultRootWindow(peer), &root, &parent, &children, &count);
      std::set<unsigned long> all(children, children + count);
      if (children) XFree(children);
      return all;
    };
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) _exit(11);
    auto edit = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(lib, "EditProperties"));
    auto who = reinterpret_cast<int32_t (*)()>(dlsym(lib, "GetWhoIsWho"));
    const std::set<unsigned long> before = windows();
    if (before.empty()) _exit(12);
    const std::chrono::seconds limit(60);
    for (int i = 0; i < 10; ++i)  // each child after the one before, as a host starts programs
      if (StatusOfAForkedChild(limit, [who] {
            gNoLeakCheckHere = true;
            std::exit(who() == 37004 ? 0 : 1);
          }) != 0)
        _exit(13);
    if (StatusOfAForkedChild(limit, [lib] {
          gNoLeakCheckHere = true;
          dlclose(lib);
          _exit(0);
        }) != 0)
      _exit(14);
    XSync(peer, 0);
    if (windows() != before) _exit(15);
    edit(0);
    if (access(shown.c_str(), F_OK) != 0) _exit(16);
    _exit(0);
  }
  ExpectTheHostEndsWell(host, "10 no peer, 11 no load, 12 no window of the host, 13 the child's export or exit hung or "
                                       "failed, 14 the child's unload hung or failed, 15 the parent's windows "
                                       "changed, 16 the dialog did not show");
#endif
}

// The module a host's exit handler unloads (registered after the load, it runs before the
// module's own).
void* gModuleToUnloadAtExit = nullptr;

// A host's child unloads the module, by dlclose or by the host's exit handler, whatever another
// thread of the host was doing at the fork: the profiler window shown once and closed again, the
// settings dialog held open, an export that fails (its error logged) called again and again. The
// child frees nothing of the parent's and waits for none of its threads: each ends by itself,
// under a limit the host enforces.
TEST(Module, AChildUnloadsTheModuleWhateverAnotherThreadOfTheHostWasDoing) {
  enum TOther { oProfilerShownOnce, oDialogOpen, oFailingExport };
  const struct {
    const char* What;
    TOther Other;
    int Children;
  } cases[] = {
      {"the profiler window shown once on another thread", oProfilerShownOnce, 2},
      {"the settings dialog open on another thread", oDialogOpen, 2},
      {"another thread calling an export that fails", oFailingExport, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ModuleCopy module("Qrnl.hbd");
    std::ofstream(module.Dir() + "/other.script")
        << (c.Other == oProfilerShownOnce
                ? "expect PmQuarnelPropertiesDialog\n  key Ctrl+Shift+Alt+F12\n  wait 10\n"
                  "  close PmProfilingForm\n  click .btnCancel\nend\n"
                : "expect PmQuarnelPropertiesDialog\n  snapshot inside\n  wait 600000\nend\n");
    const pid_t host = fork();
    if (host == 0) {
      // Registered before the load, so it runs after the host's unloading handler and the
      // module's own (after which the module's unload does nothing): a child ends there, without
      // destroying the host's own statics. Under the address sanitizer a free in a child hangs
      // when another thread was inside the sanitizer's allocator at the fork, a lock of the
      // sanitizer's, not the module's.
      if (atexit([] {
            if (gModuleToUnloadAtExit == nullptr) _exit(0);
          }) != 0)
        _exit(11);
      void* lib = LoadHeadlessWithScript(module, "other.script");
      if (!lib) _exit(10);
      gModuleToUnloadAtExit = lib;
      if (atexit([] {
            dlclose(gModuleToUnloadAtExit);
            gModuleToUnloadAtExit = nullptr;
          }) != 0)
        _exit(11);
      auto edit = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(lib, "EditProperties"));
      auto init = reinterpret_cast<int32_t (*)(const void*, int32_t)>(dlsym(lib, "InitDriverProperties"));
      auto bank = reinterpret_cast<int32_t (*)()>(dlsym(lib, "GetBankInfo"));
      std::atomic<int> failures{0};
      switch (c.Other) {
        case oProfilerShownOnce:
          std::thread([edit] { edit(0); }).join();
          break;
        case oDialogOpen:
          if (!HoldTheDialogOpen(module, edit)) _exit(12);
          break;
        case oFailingExport:
          std::thread([&] {
            for (;;) {
              init("garbage!", 8);
              if (bank() == 0) ++failures;
            }
          }).detach();
          while (failures.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          break;
      }
      const std::chrono::seconds limit(30);
      // Their leak check would miss what the parent's other threads held on their stacks.
      const auto unload = [lib] { gNoLeakCheckHere = true; dlclose(lib); _exit(0); };
      const auto exitThroughTheHostsHandler = [] { gNoLeakCheckHere = true; std::exit(0); };
      for (int i = 0; i < c.Children; ++i) {
        if (StatusOfAForkedChild(limit, unload) != 0) _exit(13);
        if (StatusOfAForkedChild(limit, exitThroughTheHostsHandler) != 0) _exit(14);
      }
      _exit(0);
    }
    ExpectTheHostEndsWell(host, "10 no load, 11 no exit handler, 12 the dialog did not open, 13 the child's "
                                "dlclose hung or failed, 14 the child's exit (the host's handler unloading) "
                                "hung or failed");
  }
}

TEST(Module, AnExceptionAfterTheStartIsOneBlockOfTheExceptionLog) {
  ModuleCopy module("Qrnl.hbd");
  std::ofstream(module.Dir() + "/bad.bin") << "garbage!";
  std::string order = Sample("payment-order.xml");
  int status = 0;
  // Settings that cannot be read: the driver raises inside the export, which answers 0.
  std::string out = module.Run(&status, module.Dir() + "/bad.bin " + order);
  std::erase(out, '\r');
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("GetBankInfo: 0 -- failure"), std::string::npos) << out;
  EXPECT_NE(out.find("EditProperties: 0 --"), std::string::npos) << out;
  // One block for each export that read the settings: the bank index and the edit.
  const std::string head = "(ExceptionHook) EReadError exception";
  size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos) << out;
  const size_t second = out.find(head, at + 1);
  EXPECT_NE(second, std::string::npos) << out;
  if (second != std::string::npos) {
    EXPECT_EQ(out.find(head, second + 1), std::string::npos) << out;
  }
  std::vector<size_t> parts = InOrder(out.substr(at), {"(ExceptionHook) -----", "(ExceptionHook) Message:",
                                                       "Invalid property value", "(ExceptionHook) CallStack:",
                                                       "Qrnl.hbd + 0x", "(ExceptionHook) -----\n",
                                                       "(ExceptionHook) \n"});
  for (size_t i = 0; i < parts.size(); ++i) EXPECT_NE(parts[i], std::string::npos) << i << " in\n" << out;
}

TEST(Module, AFailedStartIsLoggedAndTheExportsStillAnswer) {
  ModuleCopy module("QrnlFailing.hbd");
  int status = 0;
  std::string out = module.Run(&status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> texts = {"(SA HBD Driver) PROCESS_ATTACH", "Nastala chyba (EConvertError)",
                                    "start refused"};
  std::vector<size_t> at = InOrder(out, texts);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NE(at[i], std::string::npos) << texts[i] << " in\n" << out;
  // The host's own lines come through a buffer: their place among the log's lines is not fixed.
  EXPECT_NE(out.find("GetDriverName: 7 \"Quarnel\" -- "), std::string::npos) << out;
  EXPECT_NE(out.find("SetExtraProperty: 1 -- "), std::string::npos) << out;
  // Nothing attached, so the unload writes no detach line.
  EXPECT_EQ(out.find("PROCESS_DETACH"), std::string::npos) << out;
}

TEST(Module, HostReportsAMissingModule) {
  int status = 0;
  std::string out = RunCommand(BinaryPath("hbd-host") + " /nonexistent/Qrnl.hbd 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("cannot load /nonexistent/Qrnl.hbd"), std::string::npos) << out;
}

// Asked for help, or given nothing, the host prints its usage on stdout and succeeds; arguments
// it cannot use get the usage on stderr and status 2; nothing loads a module named "--help".
TEST(Module, HostPrintsItsUsage) {
  const struct {
    const char* args;
    int status;
    bool onStdout;
  } cases[] = {{"", 0, true},
               {" --help", 0, true},
               {" -h", 0, true},
               {" Qrnl.hbd settings.bin", 2, false},
               {" Qrnl.hbd --edit a b c", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    const std::string out = RunCommand(BinaryPath("hbd-host") + c.args + " 2>/dev/null", &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.starts_with("usage: hbd-host <module> [<settings> <order.xml>]\n"), c.onStdout) << out;
    const std::string err = RunCommand(BinaryPath("hbd-host") + c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(err.find("usage: hbd-host") != std::string::npos, !c.onStdout) << err;
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The settings an OK with untouched controls stores, written here key by key: the modal
// dialog's member, the members every bank driver's dialog writes, then the driver's own, each
// with its type and default, in the order they stand in the tree. `afterProcess` stands for the
// after-processing choice (1: move, which wants a folder).
std::string DefaultSettingsBlob(Integer afterProcess = 0) {
  struct {
    const char16_t* name;
    TPmDataType type;
    Integer number;  // booleans and integers
    const char16_t* text;
  } const keys[] = {
      {u"RollComboEdits", dtList, 0, nullptr},
      {u"SupportEncoding", dtBoolean, 0, nullptr},
      {u"ImportEncoding", dtInteger, 0, nullptr},
      {u"ExportEncoding", dtInteger, 0, nullptr},
      {u"SupportDefaultImportFileName", dtBoolean, 0, nullptr},
      {u"DefaultImportFileName", dtString, 0, u""},
      {u"SupportExportSignature", dtBoolean, 0, nullptr},
      {u"StatementFileAfterProcess", dtInteger, afterProcess, nullptr},
      {u"StatementFileMoveToDirectory", dtString, 0, u""},
      {u"ExportPath", dtString, 0, u""},
      {u"RunAfterExport", dtString, 0, u""},
      {u"ImportPath", dtString, 0, u""},
      {u"RunBeforeImport", dtString, 0, u""},
      {u"TrimZeros", dtBoolean, 1, nullptr},
      {u"ShortAccountName", dtString, 0, u""},
      {u"OutFileExtension", dtString, 0, u"CFD"},
      {u"OutFileExtensionF", dtString, 0, u"CFA"},
      {u"InFileExtension", dtString, 0, u"STA"},
      {u"DriverKind", dtInteger, 0, nullptr},
  };
  auto* tree = New<TPmParameters>();
  for (const auto& k : keys) {
    TPmParameter* p = tree->NewFromDataType(k.type, k.name);
    if (k.type == dtBoolean) p->SetAsBoolean(k.number != 0);
    if (k.type == dtInteger) p->SetAsInteger(k.number);
    if (k.type == dtString) p->SetAsString(k.text);
  }
  auto* stream = New<TMemoryStream>();
  tree->SaveToStream(stream);
  std::string bytes(static_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->GetSize()));
  FreeObj(stream);
  FreeObj(tree);
  return bytes;
}

// The edit mode headless: a script answers the dialog, or nothing does and the export gives up
// at once; the settings file comes back written or untouched.
TEST(Module, HostEditModeRunsTheSettingsDialogOnTheStoredSettings) {
  char tmpl[] = "/tmp/pm-edit-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/ok.script") << "expect PmQuarnelPropertiesDialog\n"
                                       "  snapshot hbd-host-edit-import\n"
                                       "  click .btnOK\n"
                                       "end\n";
  std::ofstream(dir + "/cancel.script") << "expect PmQuarnelPropertiesDialog\n"
                                           "  choose .pgcMain \"Ob&ecné\"\n"
                                           "  snapshot hbd-host-edit-general\n"
                                           "  click .btnCancel\n"
                                           "end\n";
  std::ofstream(dir + "/wrong.script") << "expect PmQuarnelPropertiesDialog\n"
                                          "  click .btnNone\n"
                                          "end\n";
  const std::string settings = dir + "/settings.bin";
  const std::string edit = "timeout 60 " + BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " --edit ";
  const std::string headless = "PELLAM_GUI_BACKEND=headless ";

  // The pictures checked at the end are this run's, never an earlier run's.
  const char* const pages[] = {"hbd-host-edit-import", "hbd-host-edit-general"};
  for (const std::string page : pages) RunCommand("rm -f " + BinaryPath("test-artifacts/" + page + ".png"));
  // OK on no settings: the dialog's defaults are stored.
  int status = -1;
  std::string out = RunCommand(headless + "PELLAM_GUI_SCRIPT=" + dir + "/ok.script " + edit + settings + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 1 -- ", 0), 0u) << out;
  EXPECT_EQ(AnswerOf(out, "GetBankInfo").rfind("GetBankInfo: 9 -- ", 0), 0u) << out;
  const std::string stored = FileBytes(settings);
  ASSERT_FALSE(stored.empty()) << out;
  EXPECT_EQ(stored, DefaultSettingsBlob());
  EXPECT_NE(AnswerOf(out, "GetPropertiesSize").find(std::to_string(stored.size()) + " -- "), std::string::npos) << out;
  EXPECT_EQ(out.find("PELLAM_GUI_SCRIPT:"), std::string::npos) << out;

  struct {
    const char* what;
    std::string env;
    int status;
    const char* answer;
    std::string says;
  } const cases[] = {
      {"Cancel", "PELLAM_GUI_SCRIPT=" + dir + "/cancel.script ", 0, "EditProperties: 1 -- ", ""},
      {"no script", "", 1, "EditProperties: 0 -- ", ""},
      // Nothing answers the dialog, which closes as cancelled; the start-up leaves no leak.
      {"an unreadable script", "PELLAM_GUI_SCRIPT=" + dir + "/missing.script ", 0, "EditProperties: 1 -- ",
       "PELLAM_GUI_SCRIPT: " + dir + "/missing.script(0): cannot read the file"},
      {"a failing script", "PELLAM_GUI_SCRIPT=" + dir + "/wrong.script ", 1, "EditProperties: 0 -- ",
       "PELLAM_GUI_SCRIPT: " + dir + "/wrong.script(2): no control at '.btnNone'"},
      // Read only when the dialog first needs it, and never waited on: the load returns at once.
      {"a FIFO", "PELLAM_GUI_SCRIPT=" + dir + "/fifo.script ", 0, "EditProperties: 1 -- ",
       "PELLAM_GUI_SCRIPT: " + dir + "/fifo.script(0): not a regular file"},
      {"a 2 MiB file", "PELLAM_GUI_SCRIPT=" + dir + "/big.script ", 0, "EditProperties: 1 -- ",
       "PELLAM_GUI_SCRIPT: " + dir + "/big.script(0): larger than 1 MiB"},
  };
  ASSERT_EQ(mkfifo((dir + "/fifo.script").c_str(), 0600), 0);
  std::ofstream(dir + "/big.script") << std::string(2 << 20, '#');
  for (const auto& c : cases) {
    out = RunCommand(headless + c.env + edit + settings + " " + dir + "/out.bin 2>&1", &status);
    EXPECT_EQ(status, c.status) << c.what << "\n" << out;
    EXPECT_EQ(AnswerOf(out, "EditProperties").rfind(c.answer, 0), 0u) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(FileBytes(dir + "/out.bin"), stored) << c.what;
    EXPECT_EQ(FileBytes(settings), stored) << c.what;
  }
  for (const std::string page : pages)
    CheckGoldenPng(BinaryPath("test-artifacts/" + page + ".png"), TestsSourcePath("driver/golden/" + page + ".png"));
  RunCommand("rm -rf " + dir);
}


// The dialog in a real window: the X11 backend on an Xvfb server of the test's own, run by the
// host as a person would see it. Each page and the warning box, read back from the server, equal
// the headless pictures of the same steps; then the stored settings are the defaults.
TEST(Module, HostEditModeUnderXvfbShowsWhatTheHeadlessRunPaints) {
#ifndef PM_TEST_XVFB
  GTEST_SKIP() << "built without X11; the Xvfb run is skipped";
#else
  char tmpl[] = "/tmp/pm-edit-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // The same steps on both backends; on the server each picture stays a while for the test to
  // read it back. The move choice without a folder makes OK warn; leaving the file where it is
  // then lets OK store the defaults.
  const char* const pictures[] = {"import", "export", "general", "warning"};
  auto script = [&](const std::string& prefix, int ms) {
    const std::string wait = "  wait " + std::to_string(ms) + "\n";
    std::ofstream(dir + "/" + prefix + ".script")
        << "expect PmQuarnelPropertiesDialog\n  snapshot " << prefix << "-import\n" << wait
        << "  choose .pgcMain \"&Platební příkazy\"\n  snapshot " << prefix << "-export\n" << wait
        << "  choose .pgcMain \"Ob&ecné\"\n  snapshot " << prefix << "-general\n" << wait
        << "  expect TNCLMessageBoxForm\n    snapshot " << prefix << "-warning\n  " << wait << "    key Enter\n  end\n"
        << "  click .btnOK\n  choose .cbStatementFileAfterProcess \"Ponechat v původní složce\"\n  click .btnOK\nend\n";
  };
  script("headless", 10);
  script("x11", 6000);
  std::ofstream(dir + "/in.bin", std::ios::binary) << DefaultSettingsBlob(1);
  // The pictures go to the run's own folder: another run beside it takes none of them.
  const std::string host = " PM_BINARY_DIR=" + dir + " timeout 120 " + BinaryPath("hbd-host") + " " +
                           BinaryPath("Qrnl.hbd") + " --edit " + dir + "/in.bin ";
  int status = -1;
  std::string out = RunCommand("PELLAM_GUI_BACKEND=headless PELLAM_GUI_SCRIPT=" + dir + "/headless.script" + host +
                                   dir + "/headless.bin 2>&1",
                               &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(FileBytes(dir + "/headless.bin"), DefaultSettingsBlob()) << out;
  // Headless, the pictures are the goldens: every text whole, in real glyphs.
  for (const char* p : pictures) {
    const std::string picture = dir + "/headless-" + p + ".png";
    RunCommand("mv " + dir + "/test-artifacts/headless-" + p + ".png " + picture);
    CheckGoldenPng(picture, TestsSourcePath(std::string("driver/golden/hbd-host-dialog-") + p + ".png"));
  }

  TXvfb xvfb;
  if (!xvfb.Running()) {
    RunCommand("rm -rf " + dir);
    GTEST_SKIP() << "Xvfb is missing or does not start; the X11 run is skipped";
  }
  TXPeer peer(xvfb.Name());
  ASSERT_TRUE(peer.Open());

  std::thread run([&] {
    out = RunCommand("DISPLAY=" + std::string(xvfb.Name()) + " PELLAM_GUI_BACKEND=x11 PELLAM_GUI_SCRIPT=" + dir +
                         "/x11.script" + host + dir + "/x11.bin 2>&1",
                     &status);
  });
  const std::string titles[] = {"Quarnel - nastavení parametrů", "Quarnel - nastavení parametrů",
                                "Quarnel - nastavení parametrů", "Upozornění"};
  for (size_t i = 0; i < std::size(pictures); ++i) {
    unsigned long window = 0;
    long differ = -2;
    const bool shown = TXPeer::Until([&] {
      window = peer.FindTitled(titles[i]);
      return window && (differ = peer.DifferingPixels(window, dir + "/headless-" + pictures[i] + ".png")) == 0;
    });
    EXPECT_TRUE(shown) << pictures[i] << ": window " << window << ", " << differ << " pixels differ";
  }
  std::string type;
  EXPECT_EQ(peer.Property(peer.FindTitled(titles[0]), "_NET_WM_NAME", &type), titles[0]);
  EXPECT_EQ(type, "UTF8_STRING");
  run.join();
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 1 -- ", 0), 0u) << out;
  EXPECT_EQ(out.find("PELLAM_GUI_SCRIPT:"), std::string::npos) << out;
  EXPECT_EQ(FileBytes(dir + "/x11.bin"), DefaultSettingsBlob());
  RunCommand("rm -rf " + dir);
#endif
}


// The host calls from a thread of its own while the loading thread only waits: the dialog is
// made and run on the calling thread, headless with a script and in a real window; undriven it
// gives up at once, and a display that goes away closes it as cancelled.
TEST(Module, AHostThreadThatDidNotLoadTheModuleOpensTheDialog) {
  char tmpl[] = "/tmp/pm-thread-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/ok.script") << "expect PmQuarnelPropertiesDialog\n  click .btnOK\nend\n";
  std::ofstream(dir + "/cancel.script")
      << "expect PmQuarnelPropertiesDialog\n  snapshot thread-headless\n  click .btnCancel\nend\n";
  // Left open after the picture: only the display's end closes it.
  std::ofstream(dir + "/open.script") << "expect PmQuarnelPropertiesDialog\n  snapshot thread-x11\nend\n";
  std::ofstream(dir + "/in.bin", std::ios::binary) << DefaultSettingsBlob(1);
  // The pictures go to the run's own folder: another run beside it takes none of them.
  const std::string edit = "PM_BINARY_DIR=" + dir + " HBD_HOST_EDIT_THREAD=1 timeout 120 " + BinaryPath("hbd-host") +
                           " " + BinaryPath("Qrnl.hbd") + " --edit " + dir;
  const std::string host = edit + "/in.bin " + dir;
  const std::string headless = "PELLAM_GUI_BACKEND=headless ";
  // OK on no settings stores the same bytes as the loading thread's run.
  int status = -1;
  std::string out =
      RunCommand(headless + "PELLAM_GUI_SCRIPT=" + dir + "/ok.script " + edit + "/none.bin " + dir + "/ok.bin 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("hbd-host: the calls come from a thread that did not load the module"), std::string::npos) << out;
  EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 1 -- ", 0), 0u) << out;
  EXPECT_EQ(FileBytes(dir + "/ok.bin"), DefaultSettingsBlob());

  const std::string picture = dir + "/test-artifacts/thread-headless.png";
  out = RunCommand(headless + "PELLAM_GUI_SCRIPT=" + dir + "/cancel.script " + host + "/cancel.bin 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(FileBytes(dir + "/cancel.bin"), DefaultSettingsBlob(1));

  out = RunCommand(headless + host + "/undriven.bin 2>&1", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 0 -- ", 0), 0u) << out;
  EXPECT_EQ(FileBytes(dir + "/undriven.bin"), DefaultSettingsBlob(1));

#ifdef PM_TEST_XVFB
  TXvfb xvfb;
  if (xvfb.Running()) {
    TXPeer peer(xvfb.Name());
    ASSERT_TRUE(peer.Open());
    std::thread run([&] {
      out = RunCommand("DISPLAY=" + std::string(xvfb.Name()) + " PELLAM_GUI_BACKEND=x11 PELLAM_GUI_SCRIPT=" + dir +
                           "/open.script " + host + "/x11.bin 2>&1",
                       &status);
    });
    unsigned long window = 0;
    long differ = -2;
    EXPECT_TRUE(TXPeer::Until([&] {
      window = peer.FindTitled("Quarnel - nastavení parametrů");
      return window && (differ = peer.DifferingPixels(window, picture)) == 0;
    })) << "window " << window << ", " << differ << " pixels differ";
    peer.Close();
    xvfb.Stop();
    run.join();
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 1 -- ", 0), 0u) << out;
    EXPECT_EQ(FileBytes(dir + "/x11.bin"), DefaultSettingsBlob(1)) << "the settings stay as they were";
  }
#endif
  RunCommand("rm -rf " + dir);
}

// The module's unit list against the libraries the build links into the module
// (module-libraries.txt, "library: the libraries it links"): each has one entry, after the
// entries of the libraries it stands on, and no unit starts twice.
TEST(Module, TheUnitListNamesEveryLinkedLibraryAfterThoseItStandsOn) {
  std::ifstream in(BinaryPath("module-libraries.txt"));
  std::map<std::string, std::vector<std::string>> linked;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream deps(line.substr(colon + 1));
    std::vector<std::string>& d = linked[line.substr(0, colon)];
    for (std::string dep; deps >> dep;) d.push_back(dep);
  }
  ASSERT_GT(linked.size(), 20u) << "no list of the module's libraries in the build tree";
  std::map<std::string, size_t> at;
  std::set<void (*)()> starts;
  for (const TModuleLibrary& l : ModuleLibraries()) {
    EXPECT_TRUE(at.emplace(l.Library, at.size()).second) << l.Library << " has two entries";
    EXPECT_TRUE(linked.count(l.Library)) << l.Library << " is not linked into the module";
    if (l.Units)
      for (const TUnitInfo& u : l.Units())
        if (u.Initialize) {
          EXPECT_TRUE(starts.insert(u.Initialize).second) << u.Name << " starts twice";
        }
  }
  for (const auto& [library, deps] : linked) {
    if (!at.count(library)) {
      ADD_FAILURE() << library << " is linked into the module but has no entry in its unit list";
      continue;
    }
    for (const std::string& dep : deps)
      if (at.count(dep)) {
        EXPECT_LT(at[dep], at[library]) << library << " starts before " << dep;
      }
  }
}

// A library whose start fails stops the start there and is named with the error, which reaches
// the caller: the ones before it stay started, to be stopped as usual, the ones after never
// start (the report used to rethrow while the error unwound, which ended the host).
TEST(Module, ALibraryThatFailsToStartIsNamedAndItsErrorPassesOn) {
  static int started;
  started = 0;
  static const TUnitInfo good[] = {{"Good", [] { ++started; }, [] { --started; }}};
  static const TUnitInfo bad[] = {{"Bad", [] { throw EConvertError(u"unit refused"); }, nullptr}};
  const TModuleLibrary libraries[] = {{"pm_good", [] { return std::span<const TUnitInfo>(good); }},
                                      {"pm_none", nullptr},
                                      {"pm_bad", [] { return std::span<const TUnitInfo>(bad); }},
                                      {"pm_later", [] { return std::span<const TUnitInfo>(good); }}};
  TUnitRunner runner;
  DebugOutputCapture debug;
  EXPECT_THROW(StartModuleLibraries(runner, libraries), EConvertError);
  EXPECT_EQ(debug.Lines(), std::vector<String>{u"Qrnl.hbd: the start of pm_bad failed: unit refused"});
  EXPECT_EQ(started, 1);
  runner.Finalize();
  EXPECT_EQ(started, 0);
}

// The module with the probe: at the end of the start every layer's registrations are there
// (the grids scroll by their message handlers), and after the unload none is left; with a
// configuration that names the logs of every layer, without one, and with a broken one.
TEST(Module, LoadingStartsEveryLayerAndUnloadingStopsThem) {
  std::string every = "[Client]\n[Server]\n[Logs]\nEnabled=1\nLevel=-1\nTarget=debugstring\n";
  for (const char* log : {"SysLog", "StopWatch", "SA HBD Driver", "ExceptionHook", "Styles", "DataSet", "Profiling",
                          "SQL", "Persist", "Threads", "Scripts", "Grids", "Frames"})
    every += std::string("[Log.") + log + "]\nEnabled=1\nLevel=4\nTarget=debugstring\n";
  struct {
    const char* what;
    std::string config;  // none when empty
  } const cases[] = {
      {"the logs of every layer", every},
      {"no configuration", ""},
      {"a broken configuration", "[Logs\nEnabled==1\n\x01\x02\xff[Log.\n=\n[Log.DataSet]\nLevel=x\n"},
  };
  const std::regex start(
      "probe at start: structure manager yes, security operations ([0-9]+), VAT rate captions ([0-9]+), DataSet log yes");
  const std::regex grid("probe at start: grid TopRow ([0-9]+), after WM_VSCROLL ([0-9]+), after a wheel turn ([0-9]+)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleCopy module("QrnlProbe.hbd");
    RunCommand("rm -f " + module.Dir() + "/PELLAM.CFG");
    if (!c.config.empty()) std::ofstream(module.Dir() + "/PELLAM.CFG", std::ios::binary) << c.config;
    int status = 0;
    const std::string out = module.Run(&status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("GetDriverName: 7 \"Quarnel\" -- "), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, start)) << out;
    EXPECT_GT(std::stoi(m[1]), 0) << out;
    EXPECT_GT(std::stoi(m[2]), 0) << out;
    ASSERT_TRUE(std::regex_search(out, m, grid)) << out;
    EXPECT_LT(std::stoi(m[1]), std::stoi(m[2])) << "WM_VSCROLL\n" << out;
    // The wheel moves the current row (the second) and the rows to show it.
    EXPECT_EQ(std::stoi(m[3]), 2) << "the wheel\n" << out;
    EXPECT_NE(out.find("probe after unload: structure manager no, security operations 0, VAT rate captions none, "
                       "DataSet log no"),
              std::string::npos)
        << out;
  }
}

// Profile files of one remote call with 40 rows of data (an order line of 24 characters a
// row), of two persistence actions with a statement among their parameters and of one call of
// the application server.
void WriteProfiles(const std::string& dir) {
  IPtr<proftest::TFakeProfilerHost> host{New<proftest::TFakeProfilerHost>()};
  const std::string tcp = "TObj?Call?3?" + [] {
    std::string hex;
    for (int i = 0; i < 40; ++i) {
      char line[32], pair[3];
      std::snprintf(line, sizeof line, "ORDER %04d %7.2f CZK; ", i + 1, 12.5 * (i + 1));
      for (const char* c = line; *c; ++c) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(*c));
        hex += pair;
      }
    }
    return hex;
  }();
  const std::string pa = "Run?C5SQL=SELECT A, B FROM ORDERS WHERE N > 10 ORDER BY A";
  host->Events = {{'E', 1, "TCP", "TObj", tcp.c_str(), 0}, {'X', 1, "TCP", "TObj", tcp.c_str(), 10}};
  CFxProfilerOutputStatistic::SaveToFile(IPtr<IPmProfilingHandler>(host.get()), S((dir + "/tcp.op").c_str()));
  // Classes the module cannot look up: a packed GUID (no repository without a connection) and
  // a text that is no GUID.
  const std::string guid = U8(ZOZGuid::Pack("{F99D6AC0-85D1-11D5-8308-0020AFF92537}"_guid));
  host->Events = {{'E', 1, "PA", guid.c_str(), pa.c_str(), 0}, {'X', 1, "PA", guid.c_str(), pa.c_str(), 10},
                  {'E', 1, "PA", "Orders", pa.c_str(), 20},    {'X', 1, "PA", "Orders", pa.c_str(), 30}};
  CFxProfilerOutputStatistic::SaveToFile(IPtr<IPmProfilingHandler>(host.get()), S((dir + "/pa.op").c_str()));
  host->Events = {{'E', 1, "SRV", "Orders", "Load", 0}, {'X', 1, "SRV", "Orders", "Load", 10}};
  CFxProfilerOutputStatistic::SaveToFile(IPtr<IPmProfilingHandler>(host.get()), S((dir + "/srv.op").c_str()));
}

// The script that opens the profiler window over the settings dialog, opens the remote call's
// profile (from the host's current folder, where the file dialog starts) and selects its
// method; the dump's 40 rows scroll by a WM_VSCROLL (a page down: top row 5) and by a wheel
// turn, which moves the current row one down and the rows back to show it (top row 1). Then
// it selects both persistence actions, shown without an error, and pictures the statement.
std::string ProfilerScript(const std::string& picture, int ms) {
  const std::string wait = "  wait " + std::to_string(ms) + "\n";
  const std::string frame = "PmProfilingForm.frmAreaClassMethod", grid = frame + ".PmProfilerTCPAreaForm.grdData";
  auto open = [&](const std::string& file) {
    return "  expect FileDialog\n    type .Path \"" + file + "\"\n    key Enter\n  end\n"
           "  click PmProfilingForm.tbLoad\n"
           "  focus " + frame + ".lvMethodStatistics\n  key Down\n" + wait;
  };
  return "expect PmQuarnelPropertiesDialog\n"
         "  key Ctrl+Shift+Alt+F12\n" + wait + open("tcp.op") +
         "  assert " + grid + ".RowCount = 40\n"
         "  assert " + grid + ".TopRow = 0\n"
         "  scroll " + grid + " pagedown\n" + wait +
         "  assert " + grid + ".TopRow = 5\n"
         "  wheel " + grid + " -120\n" + wait +
         "  assert " + grid + ".TopRow = 1\n" + open("pa.op") + "  key Down\n" + wait +
         "  snapshot " + picture + " " + frame + ".PmProfilerPSAAreaForm.pnFrame\n" + wait +
         "  close PmProfilingForm\n"
         "  click .btnCancel\n"
         "end\n";
}

TEST(Module, TheProfilerWindowOpensInTheLoadedModuleAndItsViewersScroll) {
  char tmpl[] = "/tmp/pm-profiler-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  WriteProfiles(dir);
  const std::string host = " timeout 120 " + BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " --edit " + dir +
                           "/none.bin " + dir + "/out.bin 2>&1";
  struct {
    const char* backend;
    int ms;
  } const runs[] = {{"headless", 10}, {"x11", 500}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.backend);
    // The picture goes to the run's own folder: another run beside it takes none of them.
    std::string env = "PM_BINARY_DIR=" + dir + " PELLAM_GUI_BACKEND=" + r.backend;
#ifdef PM_TEST_XVFB
    std::unique_ptr<TXvfb> xvfb;
    if (std::string(r.backend) == "x11") {
      xvfb = std::make_unique<TXvfb>();
      if (!xvfb->Running()) continue;  // no server here: the headless run stands
      env += std::string(" DISPLAY=") + xvfb->Name();
    }
#else
    if (std::string(r.backend) == "x11") continue;
#endif
    const std::string picture = std::string("module-profiler-pa-") + r.backend;
    const std::string png = dir + "/test-artifacts/" + picture + ".png";
    std::ofstream(dir + "/profiler.script") << ProfilerScript(picture, r.ms);
    int status = -1;
    const std::string out =
        RunCommand("cd " + dir + " && " + env + " PELLAM_GUI_SCRIPT=" + dir + "/profiler.script" + host, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 1 -- ", 0), 0u) << out;
    EXPECT_EQ(out.find("PELLAM_GUI_SCRIPT:"), std::string::npos) << out;
    // The statement's key words in the SQL highlighter's colour.
    EXPECT_GT(PixelsOfColour(png, 0x000080), 20) << png;
  }
  RunCommand("rm -rf " + dir);
}


// Every page of the settings dialog and every pane of the profiler over it shown once in the
// module's own style, with every log line and every exception in the debugger output: no
// colour name is missing from the colour files. Pictured on the way: the data viewer's dump of
// the remote call, the splitters (a quiet line on the panels' colour) and the method filter
// box with the focus (its frame in the focus colour, its arrow).
TEST(Module, EveryPaneOfTheProfilerAndTheSettingsPaintsInTheShippedColours) {
  ModuleCopy module("Qrnl.hbd");
  const std::string dir = module.Dir();
  WriteProfiles(dir);
  const std::string frame = "PmProfilingForm.frmAreaClassMethod";
  const char* const splitters[] = {"splThreads", "splCallers", "splChildren", "splMethodDetail"};
  auto open = [&](const std::string& file) {
    return "  expect FileDialog\n    type .Path \"" + file + "\"\n    key Enter\n  end\n"
           "  click PmProfilingForm.tbLoad\n"
           "  focus " + frame + ".lvMethodStatistics\n  key Down\n  wait 10\n";
  };
  std::string script = "expect PmQuarnelPropertiesDialog\n";
  for (const char* page : {"&Platební příkazy", "Ob&ecné", "&Bankovní výpisy"})
    script += std::string("  choose .pgcMain \"") + page + "\"\n  wait 10\n";
  script += "  key Ctrl+Shift+Alt+F12\n  wait 10\n" + open("tcp.op") +
            "  snapshot module-profiler-tcp-dump " + frame + ".PmProfilerTCPAreaForm.grdData\n";
  for (const char* splitter : splitters)
    script += std::string("  snapshot module-profiler-") + splitter + " " + frame + "." + splitter + "\n";
  script += "  focus " + frame + ".edMethodStatisticsFilter\n  wait 10\n"
            "  snapshot module-profiler-filter-focused " + frame + ".edMethodStatisticsFilter\n" +
            open("pa.op") + open("srv.op") +
            "  choose PmProfilingForm.pgcGroupBy \"Group By Area, Method\"\n  wait 10\n"
            "  choose PmProfilingForm.pgcGroupBy \"Group By Area\"\n  wait 10\n"
            "  close PmProfilingForm\n"
            "  click .btnCancel\n"
            "end\n";
  std::ofstream(dir + "/panes.script") << script;
  auto picture = [](const std::string& name) { return BinaryPath("test-artifacts/module-profiler-" + name + ".png"); };
  const std::string dump = picture("tcp-dump"), filter = picture("filter-focused");
  // The pictures checked are this run's.
  for (const std::string name : {"tcp-dump", "filter-focused"}) RunCommand("rm -f " + picture(name));
  for (const char* splitter : splitters) RunCommand("rm -f " + picture(splitter));
  int status = -1;
  const std::string out =
      RunCommand("cd " + dir + " && PM_DEBUG_OUTPUT=1 PELLAM_GUI_BACKEND=headless PELLAM_GUI_SCRIPT=" + dir +
                     "/panes.script timeout 120 " + BinaryPath("hbd-host") + " " + dir + "/Qrnl.hbd --edit " + dir +
                     "/none.bin " + dir + "/out.bin 2>&1",
                 &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(AnswerOf(out, "EditProperties").rfind("EditProperties: 1 -- ", 0), 0u) << out;
  EXPECT_EQ(out.find("PELLAM_GUI_SCRIPT:"), std::string::npos) << out;
  EXPECT_NE(out.find("(Styles)"), std::string::npos) << "the style manager's log in the debugger output\n" << out;
  EXPECT_EQ(out.find("EPmOstrelColorNotDefined"), std::string::npos) << out;
  EXPECT_EQ(out.find("Nebyla nalezena žádná definice barvy"), std::string::npos) << out;
  CheckGoldenPng(dump, TestsSourcePath("driver/golden/profiler-tcp-dump.png"));
  // Each splitter: its line across the middle in the quiet line colour, the rest in the
  // panels' colour.
  for (const char* splitter : splitters) {
    SCOPED_TRACE(splitter);
    int w = 0;
    const std::vector<uint32_t> px = PngPixels(picture(splitter), w);
    ASSERT_GT(w, 0);
    const int h = static_cast<int>(px.size()) / w;
    const bool across = w > h;  // a splitter between rows lies across
    const uint32_t line = 0xABADB3, panel = 0xE1E8EF;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool onLine = across ? y == (h - 1) / 2 : x == (w - 1) / 2;
        ASSERT_EQ(px[static_cast<size_t>(y * w + x)], onLine ? line : panel) << x << "," << y;
      }
  }
  // The focused filter box: framed all round in the focus colour, and an arrow in its button.
  int w = 0;
  PngPixels(filter, w);
  EXPECT_GT(PixelsOfColour(filter, 0x0078D7), 2 * w) << filter;
  EXPECT_GE(PixelsOfColour(filter, 0x464646), 10) << filter;
  CheckGoldenPng(filter, TestsSourcePath("driver/golden/profiler-filter-focused.png"));
}

// The profiler's threads tree in the module's own style, pictured right after Stop and after
// Open with no input in between: "All thread", selected, then the file's thread below it.
TEST(Module, TheProfilerThreadsTreeShowsItsItemsAfterStopAndOpen) {
  char tmpl[] = "/tmp/pm-threads-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  WriteProfiles(dir);
  const std::string tree = "PmProfilingForm.frmAreaClassMethod.tvThreads";
  std::ofstream(dir + "/threads.script")
      << "expect PmQuarnelPropertiesDialog\n  key Ctrl+Shift+Alt+F12\n  wait 10\n"
         "  focus PmProfilingForm.frmAreaClassMethod.lvMethodStatistics\n"
         "  key Ctrl+F1\n  key Ctrl+F2\n  wait 10\n"
         "  snapshot module-threads-stopped " << tree << "\n"
         "  expect FileDialog\n    type .Path \"tcp.op\"\n    key Enter\n  end\n"
         "  click PmProfilingForm.tbLoad\n  wait 10\n"
         "  snapshot module-threads-opened " << tree << "\n"
         "  close PmProfilingForm\n  click .btnCancel\nend\n";
  const std::string stopped = BinaryPath("test-artifacts/module-threads-stopped.png"),
                    opened = BinaryPath("test-artifacts/module-threads-opened.png");
  RunCommand("rm -f " + stopped + " " + opened);
  int status = -1;
  const std::string out = RunCommand("cd " + dir + " && PELLAM_GUI_BACKEND=headless PELLAM_GUI_SCRIPT=" + dir +
                                         "/threads.script timeout 120 " + BinaryPath("hbd-host") + " " +
                                         BinaryPath("Qrnl.hbd") + " --edit " + dir + "/none.bin " + dir + "/out.bin 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("PELLAM_GUI_SCRIPT:"), std::string::npos) << out;
  CheckGoldenPng(stopped, TestsSourcePath("driver/golden/profiler-threads-stopped.png"));
  // After Open the same first row, and a second one below it.
  int w1 = 0, w2 = 0;
  const std::vector<uint32_t> a = PngPixels(stopped, w1), b = PngPixels(opened, w2);
  ASSERT_TRUE(w1 > 0 && w1 == w2 && a.size() == b.size()) << opened;
  const size_t firstRow = static_cast<size_t>(w1) * 20, secondRow = static_cast<size_t>(w1) * 38;
  ASSERT_GT(a.size(), secondRow);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + firstRow, b.begin())) << "\"All thread\" after Open";
  EXPECT_FALSE(std::equal(a.begin() + firstRow, a.begin() + secondRow, b.begin() + firstRow)) << "the file's thread";
  RunCommand("rm -rf " + dir);
}

}  // namespace
