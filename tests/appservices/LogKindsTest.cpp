/*
 * Checks the concrete log kinds: the startup catalogue with its names, classes, groups and
 * defaults, and then the exact text that several kinds write. The fixture tests build a log
 * through Make, which sends lines to the calling thread's memory list, call the kind's own methods
 * and compare what Lines returns. Lines empties the list as it reads, so every comparison covers
 * what was written since the previous one. Ticks, GUI object counts and printer lists come from
 * injected sources, which makes times and differences predictable. Those sources outlive a test
 * and have to be reset.
 */
#include <gtest/gtest.h>

#include <map>

#include "appservices/uMonitor.h"
#include "appservices/uPmLogKinds.h"
#include "common/TestSupport.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uThreadPrinter.h"
#include "sys/os/Clock.h"
#include "sys/os/GuiResources.h"
#include "sys/system/StringList.h"
#include "sys/system/Threads.h"

namespace {

// Gives the object tracking test an instance whose class name is known in advance, as the expected
// lines contain "TTracked".
class TTracked : public TObject {
  PM_CLASS(TTracked, TObject)
};

// Kinds made for a test write "|[level] text" lines to the calling thread's memory list.
class LogKindsTest : public ::testing::Test {
 protected:
  // The list belongs to the thread and not to the fixture, so lines left by an earlier test on
  // this thread would show up in the first call of Lines.
  void SetUp() override { MonitorList()->Remove(); }
  void TearDown() override {
    MonitorList()->Remove();
    // Passing nullptr drops the injected sources. Left in place, they would feed gTick or a test's
    // static counter to whatever runs next.
    os::SetTickSource(nullptr);
    os::SetGuiObjectCountSource(nullptr);
  }
  // Takes the kind as a template argument, so the caller gets the concrete type and can use its
  // special methods. The caller owns the log through TOwned.
  template <class K>
  static TOwned<K> Make(const String& name = u"Kind") {
    TOwned<K> log(New<K>(name, false));
    // Leaves the log enabled at logDebug, which is why tests can expect "[6]" lines without
    // setting a level first.
    log->InitInternalLog();
    log->SetTargets(LogTarget(ltMemory));
    // "%1:s" picks the level, the argument at index 1. The leading bar marks where a line starts,
    // since lines without line ends run together in the summary.
    log->SetLineFormat(u"|[%1:s]");
    // With text formatting off, no line end is added and line breaks inside the text get no
    // indent.
    log->SetCanFormatText(false);
    return log;
  }
  // Returns this thread's lines as one string without the closing terminator, so expected texts
  // need not mention it.
  static String Lines() {
    String s = MonitorList()->Summary(TThread::CurrentThreadId());
    while (!s.empty() && s.back() == MonitorSummaryTerminator) s.pop_back();
    // Clearing after the read makes each call return new lines only. A second call with no writing
    // in between gives an empty string.
    MonitorList()->Remove();
    return s;
  }
};

// The current tick in milliseconds. It sits at namespace scope because the tick source lambda
// captures nothing.
UInt64 gTick = 0;

}  // namespace

PM_CLASS_IMPL(TTracked)

TEST(LogCatalogue, NamesKindsGroupsAndDefaultsInOrderOfCreation) {
  // Rows are compared with the log list by position, so a log created between two of these needs
  // its row at the same place. An empty group means that the log has no superior.
  const struct {
    const char16_t* name;
    const char16_t* kind;
    const char16_t* group;
  } rows[] = {
      {u"SysLog", u"TPmSysLog", u""},
      {u"Proxy", u"TPmClientLog", u""},
      {u"Debugger", u"TPmDebuggerLog", u""},
      {u"GenOID", u"TPmServerLog", u""},
      {u"PersistChannel", u"TPmServerLog", u""},
      {u"ServerSocket", u"TPmServerLog", u""},
      {u"TCP", u"TPmCustomLog", u""},
      {u"PersistActionChannel", u"TPmCustomLog", u""},
      {u"DynSqlPstAct", u"TPmCustomLog", u""},
      {u"SQL", u"TPmGroupLog", u""},
      {u"PersistLoad", u"TPmCustomLog", u"SQL"},
      {u"PersistCount", u"TPmCustomLog", u"SQL"},
      {u"PersistTest", u"TPmCustomLog", u"SQL"},
      {u"PersistInsert", u"TPmCustomLog", u"SQL"},
      {u"PersistUpdate", u"TPmCustomLog", u"SQL"},
      {u"PersistDelete", u"TPmCustomLog", u"SQL"},
      {u"PersistActionRead", u"TPmCustomLog", u"SQL"},
      {u"PersistActionWrite", u"TPmCustomLog", u"SQL"},
      {u"ProfilingSQL", u"TPmProfilingLog", u""},
      {u"NonNativeClients", u"TPmCustomLog", u""},
      {u"PVSCommunications", u"TPmCustomLog", u""},
      {u"AS~TaskGroup", u"TPmGroupLog", u""},
      {u"LogsManager", u"TPmLogsManagerLog", u""},
      {u"RestoreData", u"TPmRestoreDataLog", u""},
      {u"Oracle", u"TPmOracleLog", u""},
      {u"Scripting", u"TPmCustomLog", u""},
      {u"ARCScripting", u"TPmCustomLog", u""},
      {u"UpdateData", u"TPmUpdateDataLog", u""},
      {u"WinMsg", u"TPmWinMsgLog", u""},
      {u"ObjectTracking", u"TPmObjectTrackingLog", u""},
      {u"ModalWindows", u"TPmCustomLog", u""},
      {u"StopWatch", u"TPmStopWatchLog", u""},
      {u"BOOperation", u"TPmCustomLog", u""},
      {u"SCM", u"TPmSCMLog", u""},
      {u"Email", u"TPmCustomLog", u""},
      {u"AccPreset", u"TPmCustomLog", u""},
      {u"DigSec", u"TPmCustomLog", u""},
      {u"FastSearch", u"TPmCustomLog", u""},
      {u"Authentication", u"TPmCustomLog", u""},
      {u"FailedQueries", u"TPmFailedQueriesLog", u""},
      {u"Print", u"TPmPrintLog", u""},
      {u"PhoneDrivers", u"TPmCustomLog", u""},
      {u"Styles", u"TPmCustomLog", u""},
      {u"GridPaintMsg", u"TPmCustomLog", u""},
      {u"SiteOperation", u"TPmCustomLog", u""},
      {u"AfterSave", u"TPmCustomLog", u""},
      {u"PLMValuation", u"TPmCustomLog", u""},
      {u"WindowsInfo~TaskGroup", u"TPmGroupLog", u""},
      {u"WindowsInfo", u"TPmWindowsInfoLog", u"WindowsInfo~TaskGroup"},
      {u"ZOrderInfo", u"TPmWindowsInfoLog", u"WindowsInfo~TaskGroup"},
      {u"AppServer", u"TPmGroupLog", u""},
      {u"OstrelHelp", u"TPmCustomLog", u""},
      {u"HTTP", u"TPmCustomLog", u""},
      {u"HTTPProxy", u"TPmCustomLog", u""},
      {u"OstrelBI~Group", u"TPmGroupLog", u""},
      {u"OstrelBI", u"TPmOstrelBILog", u"OstrelBI~Group"},
      {u"UnusedNumbers", u"TPmGroupLog", u""},
      {u"UnusedNumbers/Cleaner", u"TPmUnusedNumbersLog", u"UnusedNumbers"},
      {u"UnusedNumbers/Cleaner/Threads", u"TPmUnusedNumbersLog", u"UnusedNumbers"},
      {u"UnusedNumbers/Server", u"TPmUnusedNumbersLog", u"UnusedNumbers"},
      {u"UnusedNumbers/Client", u"TPmUnusedNumbersLog", u"UnusedNumbers"},
      {u"NPS~Group", u"TPmGroupLog", u""},
      {u"NPS", u"TPmNPSLog", u"NPS~Group"},
      {u"DataProtection~Group", u"TPmGroupLog", u""},
      {u"DataProtectionReportExport", u"TPmOstrelDataProtectionReportExportErrorLog", u""},
      {u"BlobBusinessObject", u"TPmCustomLog", u""},
      {u"CRPPlan", u"TPmCustomLog", u""},
      {u"Production", u"TPmCustomLog", u""},
      {u"Rolls~Group", u"TPmGroupLog", u""},
      {u"RollOperation", u"TPmBusinessRollLog", u"Rolls~Group"},
      {u"DataSets~Group", u"TPmGroupLog", u""},
      {u"WA~Group", u"TPmGroupLog", u""},
      {u"WA~Monitoring", u"TPmGroupLog", u""},
      {u"WA/RESTApplication/Memory", u"TPmWebAPIMonitoringLog", u"WA~Monitoring"},
      {u"WA/RESTApplication/ProfilingRequest", u"TPmWebAPIMonitoringProfilingLog", u"WA~Monitoring"},
      {u"WA/RESTApplication/Pool", u"TPmWebAPIMonitoringLog", u"WA~Monitoring"},
      {u"WA/RESTApplication/Security", u"TPmWebAPISecurityLog", u"WA~Monitoring"},
      {u"ExceptionHooked", u"TPmCustomLog", u""},
      {u"ObjectSpace", u"TPmCustomLog", u""},
      {u"StoreDoc", u"TPmCustomLog", u""},
      {u"WageCalculator", u"TPmCustomLog", u""},
      {u"EDI", u"TPmCustomLog", u""},
      {u"GDIHandles", u"TPmGDIHandlesLog", u""},
      {u"HeaderAndRowsAmounts", u"TPmCustomLog", u""},
  };
  // Holds the exceptions by exact class name; a kind that is missing here is expected to default
  // to logSystem. Derived kinds do not inherit an entry.
  const std::map<String, TPmLogLevel> levels = {{u"TPmSysLog", logWarning},
                                                {u"TPmRestoreDataLog", logInfo},
                                                {u"TPmUpdateDataLog", logInfo},
                                                {u"TPmFailedQueriesLog", logError}};
  std::vector<TPmCustomLog*> logs;
  // Collects the pointers in list order, which the loop below takes as the order of creation.
  ForEachLog([&](TPmCustomLog* log) { logs.push_back(log); });
  // Stops the test before logs[i] could run past the end. More logs than rows are accepted, and
  // the extra ones at the end are not compared.
  ASSERT_GE(logs.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    TPmCustomLog* log = logs[i];
    SCOPED_TRACE(U8(rows[i].name));
    EXPECT_EQ(log->Name(), rows[i].name);
    EXPECT_EQ(log->ClassName(), rows[i].kind);
    // A log without a superior is turned into an empty string first, so one comparison serves
    // grouped and ungrouped rows.
    EXPECT_EQ(log->SupperiorLog() ? log->SupperiorLog()->Name() : String(), rows[i].group);
    EXPECT_TRUE(log->CanReadConfiguration());
    auto it = levels.find(log->ClassName());
    EXPECT_EQ(log->GetDefaultLevel(), it == levels.end() ? logSystem : it->second);
    // The target depends on the name here and not on the class: "Oracle" defaults to memory, the
    // other rows to file.
    EXPECT_EQ(log->GetDefaultTargets(), LogTarget(log->Name() == u"Oracle" ? ltMemory : ltFile));
  }
  EXPECT_EQ(SQLLog()->Name(), u"SQL");
  EXPECT_EQ(HeaderAndRowsAmountsLog()->Name(), u"HeaderAndRowsAmounts");
  EXPECT_TRUE(FailedQueriesLog()->InheritsFrom(TPmErrorLog::StaticClass()));
}

TEST_F(LogKindsTest, GroupsWriteNoLines) {
  auto group = Make<TPmGroupLog>(u"G");
  // A direct write to a group fails loudly instead of dropping the line.
  EXPECT_THROW(group->WriteLine(u"x"), EAssertionFailed);
}

TEST_F(LogKindsTest, ProfileEvents) {
  auto log = Make<TPmProfilingLog>();
  const TGUID cls = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}"_guid;
  const String guid = ZOZGuid::Pack(cls);
  const String sql100 = String(100, u'q');
  // One row per formatting rule. The time is ten digits wide: 1234 becomes 0000001234, while the
  // eleven digits of 12345678901 lose the first and give 2345678901. The pair "\r\n" in the
  // statement becomes a single blank.
  const struct {
    // Longest statement text to write: 20 cuts the hundred characters to twenty, 0 means no cut.
    Integer length;
    const String text;
    Int64 time;
    // -1 leaves the code out of the line together with its letter.
    Integer code;
    // Selects how the code is shown: "O 7" when true, "C12" without a blank when false.
    bool object;
    String line;
  } cases[] = {
      {20, u"select 1 from x", 1234, 7, true, u"|[6] 0000001234 " + guid + u" O 7 select 1 from x"},
      {20, u"select 1 from x", 1234, -1, true, u"|[6] 0000001234 " + guid + u" select 1 from x"},
      {20, u"a\r\nb", 12345678901, 12, false, u"|[6] 2345678901 " + guid + u" C12 a b"},
      {20, sql100, 0, -1, false, u"|[6] 0000000000 " + guid + u" " + String(20, u'q')},
      {0, sql100, 0, -1, false, u"|[6] 0000000000 " + guid + u" " + sql100},
  };
  for (const auto& c : cases) {
    // The same log serves all rows, so the length must be set again for each.
    log->SetSQLOutputLength(c.length);
    log->WriteProfileEvent(logDebug, c.text, c.time, cls, c.code, c.object);
    EXPECT_EQ(Lines(), c.line);
  }
}

TEST_F(LogKindsTest, ObjectTrackingAndWindowMessages) {
  auto log = Make<TPmObjectTrackingLog>();
  TOwned<TTracked> obj(New<TTracked>());
  TOwned<TTracked> owner(New<TTracked>());
  // The address changes from run to run, so the expected suffix is computed from the object: " @"
  // and sixteen hex digits.
  const String at = u" @" + IntToHex(static_cast<UInt64>(reinterpret_cast<uintptr_t>(obj.get())), 16);
  // Without an owner the line has the class name alone; with one, two names joined by a dot.
  log->WriteCreate(logInfo, obj.get(), nullptr);
  log->WriteDestroy(logInfo, obj.get(), owner.get());
  // A null object writes nothing, so three calls leave two lines.
  log->WriteCreate(logInfo, nullptr, owner.get());
  EXPECT_EQ(Lines(), u"|[5] create TTracked" + at + u"|[5] destroy TTracked.TTracked" + at);

  auto wm = Make<TPmWinMsgLog>();
  // Both bounds are inclusive: with lo 10, message 9 is dropped and 10 is written; with hi 20, 20
  // is written and 21 dropped. A hi of 0 sets no upper bound, as message 5 passes. The source must
  // occur in the text with the same case, and an empty one matches any text.
  const struct {
    Integer lo, hi;
    const char16_t* source;
    Cardinal msg;
    const char16_t* text;
    bool written;
  } cases[] = {
      {0, 0, u"", 5, u"any", true},        {10, 0, u"", 9, u"any", false},     {10, 0, u"", 10, u"any", true},
      {0, 20, u"", 21, u"any", false},     {0, 20, u"", 20, u"any", true},     {0, 0, u"Grid", 5, u"MyGrid1", true},
      {0, 0, u"Grid", 5, u"mygrid1", false},
  };
  for (const auto& c : cases) {
    wm->SetMsgMin(c.lo);
    wm->SetMsgMax(c.hi);
    wm->SetSourceContain(c.source);
    TMessage m;
    m.Msg = c.msg;
    wm->WriteWndMessageFmt(u"%s", {String(c.text)}, m, logInfo);
    // Lines also empties the list, so a written case cannot make the next one look written.
    EXPECT_EQ(!Lines().empty(), c.written) << c.lo << " " << c.hi << " " << c.msg << " " << U8(c.text);
  }
}

TEST_F(LogKindsTest, Stopwatches) {
  os::SetTickSource([] { return gTick; });
  // Start of the first measurement; the two dialog times below are both counted from this tick.
  gTick = 1000;
  auto sw = Make<TPmStopWatchLog>();
  sw->AfterUnitInitialization();
  gTick = 1250;
  sw->BeforeConnectonDialog();
  gTick = 1300;
  // Gives 300 and not 50, because 1300 is compared with the start at 1000 and not with the connect
  // step at 1250.
  sw->BeforeLoginDialog();
  // Begins a separate measurement at 1300, so the site shown at 1342 reports 42.
  sw->AfterShellClick(u"Faktury");
  gTick = 1342;
  sw->AfterShowSite(u"TFrm");
  EXPECT_EQ(Lines(),
            u"|[6] Start - Connect/Login|[6] Start - Connect: 250 (mS)|[6] Start - Login: 300 (mS)"
            u"|[6] ShellClick - SiteUp: Faktury|[6] ShellClick - SiteUp TFrm: 42 (mS)");
  // Only the log's own switch counts.
  sw->SetEnabled(false);
  sw->AfterShellClick(u"x");
  EXPECT_EQ(Lines(), u"");

  // Hours are right-aligned in four places and may pass 24: 3723004 is 1 h, 2 min, 3 s and 4 ms,
  // and 360000000 is exactly 100 h.
  const struct {
    Cardinal ms;
    const char16_t* text;
  } durations[] = {{3723004, u"   1:02:03.004"}, {0, u"   0:00:00.000"}, {59999, u"   0:00:59.999"},
                   {360000000, u" 100:00:00.000"}};
  for (const auto& d : durations) EXPECT_EQ(TPmSCMLog::FormatDuration(d.ms), d.text);

  auto scm = Make<TPmSCMLog>();
  // The caller holds the state of the measurement, and the log fills it in.
  TPmLogWatchRec watch;
  gTick = 5000;
  scm->StartWatch(watch);
  gTick = 6500;
  // An intermediate time does not restart the watch: here 6500 - 5000 gives 1.500 s, and the stop
  // at 8000 still gives 3.000 s.
  scm->MeanTime(watch, u"half");
  gTick = 8000;
  scm->StopWatch(watch);
  EXPECT_EQ(watch.Start, 5000u);
  EXPECT_EQ(watch.LastStop, 8000u);
  EXPECT_EQ(Lines(), u"|[5]  >>    0:00:00.000 || |[5]  ||    0:00:01.500 || half|[5]  ||    0:00:03.000 << ");
}

TEST_F(LogKindsTest, PrinterTexts) {
  // The remark is put in brackets, and an empty one leaves the brackets out too.
  EXPECT_EQ(TPmPrintLog::FormatPrinterIndexIn(3, u""), u"nastavuji printer index 3");
  EXPECT_EQ(TPmPrintLog::FormatPrinterIndexIn(3, u"pred tiskem"), u"nastavuji printer index 3(pred tiskem)");
  EXPECT_EQ(TPmPrintLog::FormatSetPrinterInfo(u"HP", u"drv", u"LPT1", 77, u"r"),
            u"SetPrinter parameters: Device: \"HP\" Driver: \"drv\" Port: \"LPT1\" DeviceMode: \"77\"(r)");

  TOwned<TThreadPrinter> printer(New<TThreadPrinter>());
  // An index outside the list is reported as text, and the device fields are left out.
  EXPECT_EQ(TPmPrintLog::GetPrinterInfo(printer.get()),
            u"PrinterIndex = -1\r\nPrinterIndex je mimo rozsah, Printers.Count = 0\r\n");
  EXPECT_EQ(TPmPrintLog::FormatPrinterIndexOut(printer.get()), u"nastaven printer index -1");
  SetPrinterListSource([] { return std::vector<String>{u"Laser", u"Ink"}; });
  // The qualified name calls the TPrinter version directly, without virtual dispatch. Indexes
  // count from zero, so 1 selects "Ink".
  printer->TPrinter::SetPrinterIndex(1);
  EXPECT_EQ(TPmPrintLog::GetPrinterInfo(printer.get()),
            u"PrinterIndex = 1\r\nDeviceMode = 0\r\nDriver = \r\nDevice = Ink\r\nPort   = \r\n");
  // TearDown does not reset this source, so the test has to do it.
  SetPrinterListSource(nullptr);
  // A null printer produces a text with this prefix, and no exception reaches the caller. The rest
  // of the message is not compared.
  EXPECT_TRUE(StartsStr(u"Vyjímka během GetPrinterInfo: ", TPmPrintLog::GetPrinterInfo(nullptr)));
}

TEST_F(LogKindsTest, DebuggerAndSecurityEvents) {
  auto dbg = Make<TPmDebuggerLog>();
  // The placeholders receive the message name, the id and the text, although the call below passes
  // the id first.
  dbg->SetDebuggerLineFormat(u"%s <%s> %s");
  const String data = u"payload";
  // The length counts bytes, hence the multiplication by the size of a character. The data follow
  // the text directly, and a line end closes them.
  dbg->WriteDebuggerEvent(u"Id1", u"MSG", u"text", data.data(), static_cast<Integer>(data.size() * sizeof(Char)));
  EXPECT_EQ(Lines(), u"|[6] MSG <Id1> text" + data + u"\r\n");
  // Sections are separated by semicolons and compared without regard to case, so "B" finds "b".
  dbg->SetSections(u"A;b");
  EXPECT_TRUE(dbg->IsDebuggerEnabled(u"B"));
  EXPECT_FALSE(dbg->IsDebuggerEnabled(u"c"));

  auto sec = Make<TPmWebAPISecurityLog>();
  TOwned<TStringList> ids(New<TStringList>());
  ids->Add(u"1A");
  ids->Add(u"2B");
  sec->FilterSecurityObjects(logInfo, u"Firma", u"Company", ids.get());
  ids->Clear();
  // An empty list and a null one both yield the warning text in place of the ids.
  sec->FilterSecurityObjects(logInfo, u"F", u"D", ids.get());
  sec->FilterSecurityObjects(logInfo, u"F", u"D", nullptr);
  // logInfo is less severe than logWarning, so the next call adds nothing and three lines remain.
  sec->SetLevel(logWarning);
  sec->FilterSecurityObjects(logInfo, u"F", u"D", nullptr);
  EXPECT_EQ(Lines(),
            u"|[5] Security condition: Field Firma(Company), Allowed IDs: 1A,2B"
            u"|[5] Security condition: Field F(D), Allowed IDs: !!! empty can cause to show no records !!!"
            u"|[5] Security condition: Field F(D), Allowed IDs: !!! empty can cause to show no records !!!");
}

TEST_F(LogKindsTest, GuiObjectDifferences) {
  // Static, so that the lambdas can use them without a capture. Their values survive a repeated
  // run of the test and are therefore set again below.
  static Cardinal count;
  static int asked;
  count = 5;
  asked = 0;
  os::SetGuiObjectCountSource([] {
    ++asked;
    return count;
  });
  auto log = Make<TPmGDIHandlesLog>();
  // The count stays at 7 afterwards, so the next call starts from 7 and reports -3 on reaching 4.
  log->LogDifference([] { count = 7; }, u"");
  log->LogDifference([] { count = 4; }, u"grid");
  // No change in the count, no line.
  log->LogDifference([] {}, u"same");
  // The difference is written even when the procedure throws, and the exception then goes on to
  // the caller.
  EXPECT_THROW(log->LogDifference(
                   [] {
                     count = 6;
                     throw EAbort(u"stop");
                   },
                   u"raised"),
               EAbort);
  EXPECT_EQ(Lines(),
            u"|[3] Number of gdi handles changed from 5 to 7 (+2)"
            u"|[3] grid - number of gdi handles changed from 7 to 4 (-3)"
            u"|[3] raised - number of gdi handles changed from 4 to 6 (+2)");
  // An inactive log only runs the procedure.
  log->SetEnabled(false);
  // Reset here so that the check below proves the inactive log did not ask for the count at all.
  asked = 0;
  bool ran = false;
  log->LogDifference([&] { ran = true; }, u"");
  EXPECT_TRUE(ran);
  EXPECT_EQ(asked, 0);
}
