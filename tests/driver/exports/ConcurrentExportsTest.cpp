// The exports called from several host threads at once, in the program (the thread
// sanitizer sees every access): each answer must be one that some serial order of the
// calls gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"
#include "controls/uNCLButton.h"
#include "driver/fPmQuarnelPropertiesDialog.h"
#include "driver/uHbdExports.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmRadioGroup.h"
#include "frames/GuiFixture.h"
#include "persistence/uParams.h"
#include "sys/system/SyncObjs.h"
#include "sys/system/Threads.h"
#include "sys/vcl/win/WinApi.h"

// The font libraries synchronise through atomics the thread sanitizer does not see.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\nrace:libpango\nrace:libglib\n";
}

namespace {

namespace X = HbdExports;

// A settings blob of the given driver kind; the path's length makes each blob's size its own.
std::string SettingsBlob(int driverKind, int pathLength) {
  TOwned<TPmParameters> params(New<TPmParameters>());
  params->GetOrCreateParam(dtString, u"ExportPath")->SetAsString(String(static_cast<size_t>(pathLength), u'p'));
  params->GetOrCreateParam(dtInteger, u"DriverKind")->SetAsInteger(driverKind);
  TBytes bytes = params->SaveToBytes();
  return std::string(bytes.begin(), bytes.end());
}

struct TBlob {
  std::string Bytes;
  int32_t Bank;
};

// Kinds 0, 1, 2, an unknown kind and a blob that does not read (bank answer 0).
std::vector<TBlob> Blobs() {
  std::vector<TBlob> blobs = {{SettingsBlob(0, 1), 9}, {SettingsBlob(1, 2), 13}, {SettingsBlob(2, 3), 2},
                              {SettingsBlob(7, 4), -1}, {"not a settings blob", 0}};
  std::map<size_t, int> sizes;
  for (const TBlob& b : blobs) EXPECT_EQ(sizes[b.Bytes.size()]++, 0) << "sizes must differ";
  return blobs;
}

const unsigned char kDriverId[16] = {0xC0, 0x6A, 0x9D, 0xF9, 0xD1, 0x85, 0xD5, 0x11,
                                     0x83, 0x08, 0x00, 0x20, 0xAF, 0xF9, 0x25, 0x37};
const char kOrder[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PaymentOrder><Amount>1</Amount></PaymentOrder>";

constexpr int32_t kDataRoom = 4096;

// One round of all thirteen exports (the dialog too unless edit is off); every answer that no
// serial order gives is a failure. Blobs that another thread's dialog may have stored between
// two of these calls (stored) count as serial answers too.
void AllThirteen(const std::vector<TBlob>& blobs, size_t mine, std::vector<std::string>& wrong, bool edit = true,
                 const std::vector<TBlob>& stored = {}) {
  auto any = [&](auto pred) {
    return std::any_of(blobs.begin(), blobs.end(), pred) || std::any_of(stored.begin(), stored.end(), pred);
  };
  auto check = [&wrong](bool ok, const char* what) {
    if (!ok) wrong.push_back(what);
  };
  char16_t name[16] = {};
  check(X::GetDriverName(name, sizeof name) == 7 && std::u16string(name) == u"Quarnel", "GetDriverName");
  unsigned char id[16] = {};
  X::GetDriverID(id);
  check(std::memcmp(id, kDriverId, 16) == 0, "GetDriverID");
  check(X::InitDriverProperties(blobs[mine].Bytes.data(), static_cast<int32_t>(blobs[mine].Bytes.size())) == 1,
        "InitDriverProperties");
  const int32_t bank = X::GetBankInfo();
  check(any([&](const TBlob& b) { return b.Bank == bank; }), "GetBankInfo");
  check(X::GetSupportedStructureID() == 1, "GetSupportedStructureID");
  check(X::GetWhoIsWho() == 37004, "GetWhoIsWho");
  if (edit) check(X::EditProperties(0) == 0, "EditProperties");
  const int32_t size = X::GetPropertiesSize();
  check(any([&](const TBlob& b) { return b.Bytes.size() == size_t(size); }), "GetPropertiesSize");
  // A whole blob, never a mix of two (room for the dialog's stored blob too).
  char data[kDataRoom];
  const int32_t got = X::GetPropertiesData(data, sizeof data);
  check(any([&](const TBlob& b) { return b.Bytes == std::string(data, static_cast<size_t>(std::max(got, 0))); }),
        "GetPropertiesData");
  check(X::SendPaymentOrder(kOrder, sizeof kOrder - 1) == 0, "SendPaymentOrder");
  check(X::ReceiveBankStatement() == 0, "ReceiveBankStatement");
  check(X::GetReceivedData(data, sizeof data) == 0, "GetReceivedData");
  check(X::SetExtraProperty(u"Thread", u"value") == 1, "SetExtraProperty");
}

// The calls of one blob made while the thread holds the lock: nobody else's blob comes between.
void OneBlobHeld(const TBlob& blob, std::vector<std::string>& wrong) {
  X::TExportLock held;
  X::InitDriverProperties(blob.Bytes.data(), static_cast<int32_t>(blob.Bytes.size()));
  char data[512];
  const int32_t got = X::GetPropertiesData(data, sizeof data);
  if (X::GetPropertiesSize() != static_cast<int32_t>(blob.Bytes.size()) || got != X::GetPropertiesSize() ||
      std::string(data, static_cast<size_t>(std::max(got, 0))) != blob.Bytes || X::GetBankInfo() != blob.Bank)
    wrong.push_back("a held sequence was interleaved");
}

TEST(ConcurrentExports, EightThreadsCallingEveryExportGetSerialAnswers) {
  const std::vector<TBlob> blobs = Blobs();
  std::vector<std::vector<std::string>> wrong(8);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < 8) std::this_thread::yield();
      for (int round = 0; round < 40; ++round) {
        AllThirteen(blobs, (t + round) % blobs.size(), wrong[t]);
        OneBlobHeld(blobs[(t * 3 + round) % blobs.size()], wrong[t]);
      }
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < wrong.size(); ++t) EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ": " << wrong[t][0];
  X::InitDriverProperties(nullptr, 0);
}

TEST(ConcurrentExports, AnotherThreadWaitsWhileTheLockIsHeld) {
  const std::vector<TBlob> blobs = Blobs();
  std::atomic<int32_t> seen{-100};
  std::thread other;
  {
    X::TExportLock held;
    X::InitDriverProperties(blobs[0].Bytes.data(), static_cast<int32_t>(blobs[0].Bytes.size()));
    TEvent started;
    other = std::thread([&] {
      started.SetEvent();
      seen = X::GetPropertiesSize();
    });
    started.WaitFor(INFINITE);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Still the holder's turn: the other call answers after the last change made here.
    X::InitDriverProperties(blobs[1].Bytes.data(), static_cast<int32_t>(blobs[1].Bytes.size()));
    EXPECT_EQ(seen.load(), -100);
  }
  other.join();
  EXPECT_EQ(seen.load(), static_cast<int32_t>(blobs[1].Bytes.size()));
  X::InitDriverProperties(nullptr, 0);
}

// The settings dialog run by a script, from the loading thread and from host threads that
// did not load the module.
struct HostThreadDialog : FramesGuiFixture {
  // Stored settings that make OK warn first (move chosen, no folder); the script answers the
  // warning, keeps the file where it is, picks the second bank and stores.
  struct TRun {
    int32_t Answer = -1;
    std::string Blob;
    Cardinal DialogThread = 0, BoxThread = 0;
  };
  TRun EditOnce() {
    TRun run;
    driver->ExpectModal(u"PmQuarnelPropertiesDialog", [&run](TGuiDriver& d, TCustomForm* f) {
      auto* dlg = static_cast<TPmQuarnelPropertiesDialog*>(f);
      run.DialogThread = TThread::CurrentThreadId();
      d.ExpectModal(u"TNCLMessageBoxForm", [&run](TGuiDriver&, TCustomForm* box) {
        run.BoxThread = TThread::CurrentThreadId();
        box->SetModalResult(mrOk);
      });
      d.Click(dlg->btnOK);
      d.Choose(dlg->cbStatementFileAfterProcess, u"Ponechat v původní složce");
      dlg->rgDriverKind->SetItemIndex(1);
      d.Click(dlg->btnOK);
    });
    X::TExportLock held;
    const std::string stored = WarningBlob();
    X::InitDriverProperties(stored.data(), static_cast<int32_t>(stored.size()));
    run.Answer = X::EditProperties(0);
    run.Blob.resize(static_cast<size_t>(X::GetPropertiesSize()));
    X::GetPropertiesData(run.Blob.data(), static_cast<int32_t>(run.Blob.size()));
    return run;
  }
  static std::string WarningBlob() {
    TOwned<TPmParameters> params(New<TPmParameters>());
    params->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->SetAsInteger(1);
    TBytes bytes = params->SaveToBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  static int WindowsOf(Cardinal thread) {
    int n = 0;
    EnumThreadWindows(thread, [](HWND, LPARAM p) { return ++*reinterpret_cast<int*>(p), true; }, reinterpret_cast<LPARAM>(&n));
    return n;
  }
  void TearDown() override {
    X::InitDriverProperties(nullptr, 0);
    FramesGuiFixture::TearDown();
  }
};

TEST_F(HostThreadDialog, AThreadThatDidNotLoadTheModuleRunsTheDialogItselfWhileOthersCallExports) {
  const TRun loader = EditOnce();
  ASSERT_EQ(loader.Answer, 1);
  EXPECT_EQ(loader.DialogThread, MainThreadID());
  EXPECT_NE(loader.Blob, WarningBlob());

  // The host's own loop never runs meanwhile: the main thread only waits for the join.
  const std::vector<TBlob> blobs = Blobs();
  // What the hosted dialog stores when it ends; the others may read it between their calls.
  std::vector<TBlob> stored;
  {
    X::TExportLock held;
    X::InitDriverProperties(loader.Blob.data(), static_cast<int32_t>(loader.Blob.size()));
    stored.push_back({loader.Blob, X::GetBankInfo()});
  }
  ASSERT_LT(loader.Blob.size(), size_t(kDataRoom));
  std::vector<std::vector<std::string>> wrong(7);
  TRun hosted;
  Cardinal hostThread = 0;
  int left = -1;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    hostThread = TThread::CurrentThreadId();
    ++ready;
    while (ready.load() < 8) std::this_thread::yield();
    hosted = EditOnce();
    left = WindowsOf(hostThread);
  });
  for (size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < 8) std::this_thread::yield();
      for (int round = 0; round < 10; ++round) {
        AllThirteen(blobs, (t + round) % blobs.size(), wrong[t], false, stored);
        OneBlobHeld(blobs[(t * 3 + round) % blobs.size()], wrong[t]);
      }
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < wrong.size(); ++t) EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ": " << wrong[t][0];
  EXPECT_EQ(hosted.Answer, 1);
  EXPECT_EQ(hosted.DialogThread, hostThread);
  EXPECT_EQ(hosted.BoxThread, hostThread);
  EXPECT_EQ(hosted.Blob, loader.Blob);
  EXPECT_EQ(left, 0) << "the thread's windows all go with its dialog";
}

TEST(ConcurrentExports, AClosedModuleAnswersFailureToEveryExport) {
  X::Close();
  char16_t name[16] = {u'#'};
  unsigned char id[16];
  std::memset(id, 0xAB, sizeof id);
  X::GetDriverID(id);
  char data[16] = {};
  const std::vector<int32_t> answers = {X::GetDriverName(name, sizeof name),
                                        X::GetBankInfo(),
                                        X::GetSupportedStructureID(),
                                        X::GetWhoIsWho(),
                                        X::InitDriverProperties("x", 1),
                                        X::EditProperties(0),
                                        X::GetPropertiesSize(),
                                        X::GetPropertiesData(data, sizeof data),
                                        X::SendPaymentOrder(kOrder, sizeof kOrder - 1),
                                        X::ReceiveBankStatement(),
                                        X::GetReceivedData(data, sizeof data),
                                        X::SetExtraProperty(u"n", u"v")};
  X::Reopen();
  EXPECT_EQ(answers, std::vector<int32_t>(12, 0));
  EXPECT_EQ(name[0], u'#');
  EXPECT_EQ(std::vector<unsigned char>(id, id + 16), std::vector<unsigned char>(16, 0));
  // Nothing was stored while closed.
  EXPECT_EQ(X::GetPropertiesSize(), 0);
  EXPECT_EQ(X::GetWhoIsWho(), 37004);
}

}  // namespace
