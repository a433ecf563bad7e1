// The thirteen exports as a host sees them: the built module loaded with dlopen in a child
// process, so a crash shows as a failed child rather than a dead test program.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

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

// Loads the module in a child process and runs body there; gives what body answered, or a
// text naming how the child failed.
std::string InChild(const std::function<std::string(const Exports&)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string answer;
    void* lib = dlopen(BinaryPath("Qrnl.hbd").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      answer = std::string("cannot load: ") + dlerror();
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
      answer = body(x);
      dlclose(lib);
    }
    ssize_t unused = write(fds[1], answer.data(), answer.size());
    (void)unused;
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " [child failed, status " + std::to_string(status) + "]";
  return out;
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

TEST(Exports, LoadingAndCallingTakeNoSignalOfTheHost) {
  // The child starts with this program's actions.
  const std::string before = "[" + TakenRealTimeSignals() + "]";
  std::string out = InChild([](const Exports& x) {
    char16_t name[8];
    x.GetDriverName(name, sizeof name);
    x.InitDriverProperties("bad", 3);
    x.GetBankInfo();  // raises inside: the exception is recorded with its own thread's stack
    return "[" + TakenRealTimeSignals() + "]";
  });
  EXPECT_EQ(out, before);
}

TEST(Exports, ConstantAnswers) {
  std::string out = InChild([](const Exports& x) {
    std::string r = std::to_string(x.GetSupportedStructureID());
    r += " " + std::to_string(x.GetWhoIsWho());
    return r + " " + std::to_string(x.EditProperties(0));
  });
  EXPECT_EQ(out, "1 37004 0");
}

TEST(Exports, DriverNameNeedsAnEvenSizeThatHoldsTheWholeName) {
  std::string out = InChild([](const Exports& x) {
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
  });
  EXPECT_EQ(out, "14:7:Quarnel# 13:0:######## 12:0:######## 0:0:######## -2:0:######## -1:0:######## null:0");
}

TEST(Exports, DriverIdInGuidRecordLayout) {
  std::string out = InChild([](const Exports& x) {
    unsigned char g[16];
    std::memset(g, 0xAB, sizeof g);
    x.GetDriverID(g);
    x.GetDriverID(nullptr);
    char hex[40] = {};
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", g[i]);
    return std::string(hex);
  });
  EXPECT_EQ(out, "C06A9DF9D185D5118308" "0020AFF92537");
}

TEST(Exports, BankInfoFollowsTheStoredDriverKind) {
  struct Case {
    std::string name, blob;
    int32_t expected;
  } cases[] = {
      {"kind 0", SettingsBlob(0), 9},
      {"kind 1", SettingsBlob(1), 13},
      {"kind 2", SettingsBlob(2), 2},
      {"kind 7", SettingsBlob(7), -1},
      {"empty blob", "", 9},
      {"one byte", "\x01", 9},
      {"truncated", SettingsBlob(1).substr(0, SettingsBlob(1).size() - 5), 0},
      {"garbage", std::string("\xFF\x13garbage that is no object stream at all", 40), 0},
      {"another class", Blob(TOwned<TPmStringParameter>(New<TPmStringParameter>()).get()), 0},
      {"no DriverKind", Blob(TOwned<TPmParameters>(New<TPmParameters>()).get()), 9},
  };
  for (const Case& c : cases) {
    std::string out = InChild([&](const Exports& x) {
      // After a bad blob the module keeps working: a good one answers again.
      int32_t first = BankInfoFor(x, c.blob);
      first = first == BankInfoFor(x, c.blob) ? first : -100;  // read again on every call
      int32_t after = BankInfoFor(x, SettingsBlob(1));
      return std::to_string(first) + " " + std::to_string(after);
    });
    EXPECT_EQ(out, std::to_string(c.expected) + " 13") << c.name;
  }
}

TEST(Exports, SettingsBlobRoundTrip) {
  std::string blob = SettingsBlob(2);
  std::string out = InChild([&](const Exports& x) {
    // One answer per call, in call order.
    std::string r;
    auto say = [&r](int32_t v) { r += std::to_string(v) + " "; };
    say(x.GetPropertiesSize());
    say(x.InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())));
    say(x.GetPropertiesSize() == static_cast<int32_t>(blob.size()));
    std::string back(blob.size() + 10, '\0');
    say(x.GetPropertiesData(back.data(), static_cast<int32_t>(back.size())) == static_cast<int32_t>(blob.size()) &&
        back.substr(0, blob.size()) == blob);
    char small[4] = {};
    say(x.GetPropertiesData(small, 4));
    say(std::memcmp(small, blob.data(), 4) == 0);
    say(x.GetPropertiesData(back.data(), 0));
    say(x.GetPropertiesData(back.data(), -3));
    say(x.GetPropertiesData(nullptr, 8));
    // A size of 0 or less empties the blob and still answers 1; a null block with a size fails.
    say(x.InitDriverProperties(blob.data(), -1));
    say(x.GetPropertiesSize());
    say(x.InitDriverProperties(blob.data(), static_cast<int32_t>(blob.size())));
    say(x.InitDriverProperties(nullptr, 0));
    say(x.GetPropertiesSize());
    say(x.InitDriverProperties(nullptr, 5));
    say(x.GetPropertiesSize());
    return r;
  });
  EXPECT_EQ(out, "0 1 1 1 4 1 0 0 0 1 0 1 1 0 0 0 ");
}

TEST(Exports, PaymentOrdersAndStatements) {
  std::string out = InChild([](const Exports& x) {
    static const char good[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Order>\n  <Amount>1</Amount>\n</Order>\n";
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
  });
  // The driver answers 0 to every order: the test is that none of these crashed the module.
  EXPECT_EQ(out, "000000 000");
}

TEST(Exports, ExtraPropertiesTakeNullAsEmptyText) {
  std::string out = InChild([](const Exports& x) {
    std::string r;
    for (auto [name, value] : {std::pair<const char16_t*, const char16_t*>{u"Host", u"Test"},
                               {u"Host", u"Again"},
                               {nullptr, u"v"},
                               {u"n", nullptr},
                               {nullptr, nullptr}})
      r += std::to_string(x.SetExtraProperty(name, value));
    return r;
  });
  EXPECT_EQ(out, "11111");
}

}  // namespace
