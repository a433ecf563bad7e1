// The thirteen exports as a host sees them: the built module loaded with dlopen in a child
// process, so a crash shows as a failed child rather than a dead test program.
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "driver/module/HbdExports.h"
#include "persistence/uParams.h"
#include "sys/system/Object.h"

namespace {

struct Exports {
  TGetDriverName GetDriverName;
  TGetDriverID GetDriverID;
  TGetBankInfo GetBankInfo;
  TGetSupportedStructureID GetSupportedStructureID;
  TGetWhoIsWho GetWhoIsWho;
  TInitDriverProperties InitDriverProperties;
  TEditProperties EditProperties;
  TGetPropertiesSize GetPropertiesSize;
  TGetPropertiesData GetPropertiesData;
  TSendPaymentOrder SendPaymentOrder;
  TReceiveBankStatement ReceiveBankStatement;
  TGetReceivedData GetReceivedData;
  TSetExtraProperty SetExtraProperty;
};

template <class F>
void Bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
}

// The real-time signals that have an action other than the default one.
std::string TakenRealTimeSignals() {
  std::string taken;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) taken += std::to_string(sig) + " ";
  }
  return taken;
}

// What TakenRealTimeSignals gave in the child before it loaded the module.
std::string gExportsSignalsBeforeLoad;

// One case: the calls of its body and the answer they must give.
struct ExportsCase {
  std::string name;
  std::function<std::string(const Exports&)> body;
  std::string expected;
};

// Loads the module once in a child process and runs every case's body there, in order; gives
// each case's answer, or a text naming how the child failed. A load of the sanitizer-built
// module costs a second or two, and one load running the cases in sequence also shows that
// what a case leaves behind does not spoil the next.
std::vector<std::string> ExportsInOneChild(const std::vector<ExportsCase>& cases) {
  int fds[2];
  if (pipe(fds) != 0) return std::vector<std::string>(cases.size(), "pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Each answer as its length, a line end and its bytes, written as soon as it is known.
    auto send = [&](const std::string& answer) {
      std::string record = std::to_string(answer.size()) + "\n" + answer;
      for (size_t at = 0; at < record.size();) {
        ssize_t n = write(fds[1], record.data() + at, record.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    };
    // The child starts with this program's actions.
    gExportsSignalsBeforeLoad = TakenRealTimeSignals();
    void* lib = dlopen(BinaryPath("Qrnl.hbd").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const std::string answer = std::string("cannot load: ") + dlerror();
      for (size_t i = 0; i < cases.size(); ++i) send(answer);
    } else {
      Exports x{};
      Bind(lib, "GetDriverName", x.GetDriverName);
      Bind(lib, "GetDriverID", x.GetDriverID);
      Bind(lib, "GetBankInfo", x.GetBankInfo);
      Bind(lib, "GetSupportedStructureID", x.GetSupportedStructureID);
      Bind(lib, "GetWhoIsWho", x.GetWhoIsWho);
      Bind(lib, "InitDriverProperties", x.InitDriverProperties);
      Bind(lib, "EditProperties", x.EditProperties);
      Bind(lib, "GetPropertiesSize", x.GetPropertiesSize);
      Bind(lib, "GetPropertiesData", x.GetPropertiesData);
      Bind(lib, "SendPaymentOrder", x.SendPaymentOrder);
      Bind(lib, "ReceiveBankStatement", x.ReceiveBankStatement);
      Bind(lib, "GetReceivedData", x.GetReceivedData);
      Bind(lib, "SetExtraProperty", x.SetExtraProperty);
      for (const ExportsCase& c : cases) send(c.body(x));
      dlclose(lib);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<std::string> answers;
  for (size_t at = 0; answers.size() < cases.size();) {
    const size_t eol = out.find('\n', at);
    if (eol == std::string::npos) break;
    const size_t size = std::stoul(out.substr(at, eol - at));
    if (out.size() - (eol + 1) < size) break;
    answers.push_back(out.substr(eol + 1, size));
    at = eol + 1 + size;
  }
  answers.resize(cases.size(), "[no answer]");
  // A child that died, even after the last answer (in the unload), fails every case.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    for (std::string& a : answers) a += " [child failed, status " + std::to_string(status) + "]";
  return answers;
}

std::string Blob(TPmParameter* params) {
  TBytes bytes = params->SaveToBytes();
  return std::string(bytes.begin(), bytes.end());
}

std::string SettingsBlob(int driverKind) {
  TOwned<TPmParameters> params(New<TPmParameters>());
  params->GetOrCreateParam(dtString, u"ExportPath")->SetAsString(u"C:\\Quarnel\\out");
  params->GetOrCreateParam(dtInteger, u"DriverKind")->SetAsInteger(driverKind);
  return Blob(params.get());
}

int32_t BankInfoFor(const Exports& x, const std::string& blob) {
  x.InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size()));
  return x.GetBankInfo();
}

// The cases in the order the child runs them: the round trip first, on the module as loaded.
std::vector<ExportsCase> ExportsCases() {
  std::vector<ExportsCase> cases;
  cases.push_back({"SettingsBlobRoundTrip",
                   [](const Exports& x) {
                     const std::string blob = SettingsBlob(2);
                     // One answer per call, in call order.
                     std::string r;
                     auto say = [&r](int32_t v) { r += std::to_string(v) + " "; };
                     say(x.GetPropertiesSize());
                     say(x.InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())));
                     say(x.GetPropertiesSize() == static_cast<int32_t>(blob.size()));
                     std::string back(blob.size() + 10, '\0');
                     say(x.GetPropertiesData(back.data(), static_cast<int32_t>(back.size())) ==
                             static_cast<int32_t>(blob.size()) &&
                         back.substr(0, blob.size()) == blob);
                     char small[4] = {};
                     say(x.GetPropertiesData(small, 4));
                     say(std::memcmp(small, blob.data(), 4) == 0);
                     say(x.GetPropertiesData(back.data(), 0));
                     say(x.GetPropertiesData(back.data(), -3));
                     say(x.GetPropertiesData(nullptr, 8));
                     // A size of 0 or less empties the blob and still answers 1; a null block with
                     // a size fails.
                     say(x.InitDriverProperties(blob.data(), -1));
                     say(x.GetPropertiesSize());
                     say(x.InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())));
                     say(x.InitDriverProperties(nullptr, 0));
                     say(x.GetPropertiesSize());
                     say(x.InitDriverProperties(nullptr, 5));
                     say(x.GetPropertiesSize());
                     return r;
                   },
                   "0 1 1 1 4 1 0 0 0 1 0 1 1 0 0 0 "});
  cases.push_back({"ConstantAnswers",
                   [](const Exports& x) {
                     std::string r = std::to_string(x.GetSupportedStructureID());
                     r += " " + std::to_string(x.GetWhoIsWho());
                     return r + " " + std::to_string(x.EditProperties(0));
                   },
                   "1 37004 0"});
  cases.push_back({"DriverNameNeedsAnEvenSizeThatHoldsTheWholeName",
                   [](const Exports& x) {
                     std::string r;
                     for (int32_t size : {14, 13, 12, 0, -2, -1}) {
                       char16_t buf[8];
                       for (auto& c : buf) c = u'#';
                       int32_t n = x.GetDriverName(buf, size);
                       r += std::to_string(size) + ":" + std::to_string(n) + ":";
                       for (char16_t c : buf) r += static_cast<char>(c);
                       r += " ";
                     }
                     r += "null:" + std::to_string(x.GetDriverName(nullptr, 14));
                     return r;
                   },
                   "14:7:Quarnel# 13:0:######## 12:0:######## 0:0:######## -2:0:######## -1:0:######## null:0"});
  cases.push_back({"DriverIdInGuidRecordLayout",
                   [](const Exports& x) {
                     unsigned char g[16];
                     std::memset(g, 0xAB, sizeof g);
                     x.GetDriverID(g);
                     x.GetDriverID(nullptr);
                     char hex[40] = {};
                     for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", g[i]);
                     return std::string(hex);
                   },
                   "C06A9DF9D185D5118308" "0020AFF92537"});
  // The bank follows the stored driver kind; after a bad blob the module keeps working and a
  // good one answers again. The blobs are made in the child, where the platform has started.
  struct {
    const char* name;
    std::string (*blob)();
    int32_t expected;
  } const kinds[] = {
      {"Kind0", [] { return SettingsBlob(0); }, 9},
      {"Kind1", [] { return SettingsBlob(1); }, 13},
      {"Kind2", [] { return SettingsBlob(2); }, 2},
      {"Kind7", [] { return SettingsBlob(7); }, -1},
      {"EmptyBlob", [] { return std::string(); }, 9},
      {"OneByte", [] { return std::string("\x01"); }, 9},
      {"Truncated", [] { return SettingsBlob(1).substr(0, SettingsBlob(1).size() - 5); }, 0},
      {"Garbage", [] { return std::string("\xFF\x13garbage that is no object stream at all", 40); }, 0},
      {"AnotherClass", [] { return Blob(TOwned<TPmStringParameter>(New<TPmStringParameter>()).get()); }, 0},
      {"NoDriverKind", [] { return Blob(TOwned<TPmParameters>(New<TPmParameters>()).get()); }, 9},
  };
  for (const auto& k : kinds)
    cases.push_back({std::string("BankInfoFollowsTheStoredDriverKind_") + k.name,
                     [make = k.blob](const Exports& x) {
                       const std::string blob = make();
                       int32_t first = BankInfoFor(x, blob);
                       first = first == BankInfoFor(x, blob) ? first : -100;  // read again on every call
                       int32_t after = BankInfoFor(x, SettingsBlob(1));
                       return std::to_string(first) + " " + std::to_string(after);
                     },
                     std::to_string(k.expected) + " 13"});
  cases.push_back({"PaymentOrdersAndStatements",
                   [](const Exports& x) {
                     static const char good[] =
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Order>\n  <Amount>1</Amount>\n</Order>\n";
                     static const char broken[] = "<Order><Amount>1</Order>";
                     static const char16_t utf16[] = u"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><Order/>";
                     std::string r;
                     auto say = [&r](int32_t v) { r += std::to_string(v); };
                     say(x.SendPaymentOrder(good, sizeof good - 1));
                     say(x.SendPaymentOrder(utf16, sizeof utf16 - 2));
                     say(x.SendPaymentOrder(broken, sizeof broken - 1));
                     say(x.SendPaymentOrder(good, -1));
                     say(x.SendPaymentOrder(nullptr, 10));
                     say(x.SendPaymentOrder("", 0));
                     r += " ";
                     char buf[16] = {};
                     say(x.ReceiveBankStatement());
                     say(x.GetReceivedData(buf, sizeof buf));
                     say(x.GetReceivedData(nullptr, 16));
                     return r;
                   },
                   // The driver answers 0 to every order: the test is that none of these crashed
                   // the module.
                   "000000 000"});
  // An order above 256 MiB is answered at once: its bytes lie in memory nobody may read, so a
  // look at any of them ends the module's process.
  cases.push_back({"OrdersAboveTheBoundAreNotRead",
                   [](const Exports& x) {
                     const size_t size = (256u << 20) + 1;
                     void* order = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                     if (order == MAP_FAILED) return std::string("no mapping");
                     const int32_t answer = x.SendPaymentOrder(order, static_cast<int32_t>(size));
                     munmap(order, size);
                     return std::to_string(answer);
                   },
                   "0"});
  cases.push_back({"ExtraPropertiesTakeNullAsEmptyText",
                   [](const Exports& x) {
                     std::string r;
                     for (auto [name, value] : {std::pair<const char16_t*, const char16_t*>{u"Host", u"Test"},
                                                {u"Host", u"Again"},
                                                {nullptr, u"v"},
                                                {u"n", nullptr},
                                                {nullptr, nullptr}})
                       r += std::to_string(x.SetExtraProperty(name, value));
                     return r;
                   },
                   "11111"});
  // Last, so that no call before it took a signal either.
  cases.push_back({"LoadingAndCallingTakeNoSignalOfTheHost",
                   [](const Exports& x) {
                     char16_t name[8];
                     x.GetDriverName(name, sizeof name);
                     x.InitDriverProperties("bad", 3);
                     x.GetBankInfo();  // raises inside: the exception is recorded with its own thread's stack
                     const std::string now = TakenRealTimeSignals();
                     return now == gExportsSignalsBeforeLoad ? std::string("as before the load")
                                                             : "[" + gExportsSignalsBeforeLoad + "] -> [" + now + "]";
                   },
                   "as before the load"});
  return cases;
}

const std::vector<ExportsCase>& AllExportsCases() {
  static const std::vector<ExportsCase> cases = ExportsCases();
  return cases;
}

class ExportsCall : public testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { Answers() = ExportsInOneChild(AllExportsCases()); }
  static std::vector<std::string>& Answers() {
    static std::vector<std::string> answers;
    return answers;
  }
};

TEST_P(ExportsCall, AnswersAsExpected) {
  const ExportsCase& c = AllExportsCases()[GetParam()];
  ASSERT_EQ(Answers().size(), AllExportsCases().size());
  EXPECT_EQ(Answers()[GetParam()], c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportsCall, testing::Range<size_t>(0, AllExportsCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return AllExportsCases()[info.param].name; });

}  // namespace
