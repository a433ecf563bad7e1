/*
 * Checks that a thread gets a printer object of its own with its own selected index, and that the
 * main thread's object is also the process-wide Printer(). The fixture replaces the system's
 * printer list by three names, so no print system is needed. The last test covers the process-wide
 * style reference, which is set, read and dropped again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/TestSupport.h"
#include "runtime/iZOZStyle.h"
#include "runtime/uThreadFinalizers.h"
#include "runtime/uThreadPrinter.h"

namespace {

std::vector<String> ThreePrinters() { return {u"Sklad", u"Účtárna", u"PDF"}; }

class ThreadPrinters : public ::testing::Test {
 protected:
  void SetUp() override { SetPrinterListSource(&ThreePrinters); }
  void TearDown() override {
    // The main thread's printer lives on after the test, so its selection is cleared before the
    // list goes; the test without a print system expects -1.
    TThreadPrinter::ThreadPrinter()->SetPrinterIndex(-1);
    SetPrinterListSource(nullptr);
  }
};

TEST_F(ThreadPrinters, MainThreadPrinterIsTheProcessPrinter) {
  TThreadPrinter* mine = TThreadPrinter::ThreadPrinter();
  EXPECT_EQ(Printer(), mine);
  EXPECT_EQ(TThreadPrinter::ThreadPrinter(), mine);
  EXPECT_EQ(mine->Printers().size(), 3u);
  mine->SetPrinterIndex(2);
  EXPECT_EQ(mine->PrinterIndex(), 2);
  try {
    // Valid indexes are 0 to 2. A refused one must leave the earlier selection in place.
    mine->SetPrinterIndex(3);
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), u"Printer index out of range");
  }
  EXPECT_EQ(mine->PrinterIndex(), 2);
  EXPECT_EQ(Printer(), mine);  // put back after the failure too
}

TEST_F(ThreadPrinters, ThreadsSelectTheirOwnPrinters) {
  TThreadPrinter* mainPrinter = TThreadPrinter::ThreadPrinter();
  mainPrinter->SetPrinterIndex(0);
  std::atomic<int> ok{0};
  auto worker = [&](Integer index) {
    TThreadPrinter* p = TThreadPrinter::ThreadPrinter();
    bool own = p != mainPrinter;
    // Two threads selecting different printers over and over make it likely that a selection
    // leaking from one to the other shows up.
    for (int i = 0; i < 200; ++i) p->SetPrinterIndex(index);
    if (own && p->PrinterIndex() == index && TThreadPrinter::ThreadPrinter() == p) ++ok;
    CallThreadFinalizeProcs();  // as platform threads do when they end
  };
  std::thread a(worker, 1), b(worker, 2);
  a.join();
  b.join();
  EXPECT_EQ(ok.load(), 2);
  EXPECT_EQ(Printer(), mainPrinter);
  EXPECT_EQ(mainPrinter->PrinterIndex(), 0);
}

TEST_F(ThreadPrinters, LockPrintReleasesOnException) {
  EXPECT_THROW(TThreadPrinter::LockPrint([] { throw EAbort(); }), EAbort);
  // Tried from another thread, since a lock that lets its owner in again would hide a missing
  // release.
  std::thread t([] { TThreadPrinter::LockPrint([] {}); });  // would block if still held
  t.join();
}

TEST(Printers, WithoutPrintSystemTheListIsEmpty) {
  TThreadPrinter* p = TThreadPrinter::ThreadPrinter();
  EXPECT_TRUE(p->Printers().empty());
  EXPECT_EQ(p->PrinterIndex(), -1);
  // -1 means no printer and is accepted even with an empty list, where 0 is already out of range.
  p->SetPrinterIndex(-1);
  EXPECT_THROW(p->SetPrinterIndex(0), EPrinter);
}

class TStyleContext : public TImplements<TInterfacedObject, IPmStyle> {
  PM_CLASS(TStyleContext, TImplements<TInterfacedObject, IPmStyle>)
};
PM_CLASS_IMPL(TStyleContext)

TEST(Style, ProcessWideReferenceIsEmptyUntilSet) {
  EXPECT_FALSE(GetPmStyle());
  IPtr<IPmStyle> style(New<TStyleContext>());
  SetPmStyle(style);
  EXPECT_EQ(GetPmStyle().get(), style.get());
  FinalizeZOZStyle();
  EXPECT_FALSE(GetPmStyle());
}

}  // namespace
