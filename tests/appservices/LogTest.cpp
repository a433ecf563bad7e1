/*
 * Checks the core of the logging: level tests, line layout, sections, exception filtering,
 * targets, registration and use from several threads. Most tests write through CFxLog or the log's
 * own methods into a TCaptureErrorLog, which keeps the finished lines in a vector, so formatting
 * runs in full but nothing reaches a file. Others use the real memory and debugger targets, or
 * catch the system log's lines with SysLogCapture. The fixture fixes the clock and the thread id,
 * so that whole lines can be compared. Process-wide settings changed by a test have to be put back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "appservices/LogRedirect.h"
#include "appservices/uMonitor.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogFile.h"
#include "common/TestSupport.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Threads.h"

namespace {

// Keeps the lines and the write errors instead of writing them anywhere.
class TCaptureErrorLog : public TPmErrorLog {
  PM_CLASS(TCaptureErrorLog, TPmErrorLog)
 public:
  using TPmErrorLog::TPmErrorLog;
  // One item per WriteLine call, with any line ends still in it, so an item may hold several lines
  // of text.
  std::vector<String> Lines;
  std::vector<String> Errors;
  // Takes the place of the last step only: level test, prefix and text formatting have already run
  // when a line arrives here.
  void WriteLine(const String& line) override { Lines.push_back(line); }
  // Keeps the message, so that a test can tell a failed line from one that the level rejected.
  void HandleWriteError(const Exception& e) override { Errors.push_back(e.Message()); }
};

// Used by the filter test, which expects an exception of this class to be logged under the default
// exclusion lists.
PM_DECLARE_EXCEPTION(EIdSocket, Exception, u"")

Cardinal FixedThreadId() { return 0x1A2B; }

// An injected clock and thread id; logs show "[level] text" unless a test sets the formats.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous source is kept, so TearDown restores what was there and not an assumed default.
    // The fixed time has 45 ms, which shows that milliseconds are padded to 045.
    fPrevNow = SetNowSource([] { return EncodeDateTime(2026, 3, 5, 14, 7, 9, 45); });
    fPrevThreadId = SetLogThreadIdSource(FixedThreadId);
  }
  void TearDown() override {
    SetNowSource(fPrevNow);
    SetLogThreadIdSource(fPrevThreadId);
  }
  // An enabled log at logDebug writing "[level] text" lines without line ends.
  static TOwned<TCaptureErrorLog> ShortLog(const String& name = u"Test") {
    TOwned<TCaptureErrorLog> log(New<TCaptureErrorLog>(name, false));
    // Supplies the enabled state and the logDebug level; the two calls after it only shorten the
    // lines.
    log->InitInternalLog();
    log->SetLineFormat(u"[%1:s]");
    log->SetCanFormatText(false);
    return log;
  }
  TNowSource fPrevNow;
  TLogThreadIdSource fPrevThreadId = nullptr;
};

// The system log with captured memory lines for the length of a test.
class SysLogCapture : public TLogRedirect {
 public:
  // The level belongs to the system log and decides which of the events handed over to it are
  // kept. The base class puts the settings back when the object goes out of scope.
  explicit SysLogCapture(Byte level) : TLogRedirect(SysLog(), ltMemory, u"[%1:s]", true, level) {}
  String Lines() const { return MemoryLines(); }
};

// Summary closes a thread's lines with this terminator, so expected memory texts end with it.
const String Bel(1, MonitorSummaryTerminator);

}  // namespace

PM_CLASS_IMPL(TCaptureErrorLog)
PM_CLASS_IMPL(EIdSocket)

TEST_F(LogTest, FineLevelsMapAndTheLevelAdmits) {
  // Indexed by the value of the fine level. Positions 4 to 6 share logNotice, so those three
  // cannot be told apart by the resulting level.
  const TPmLogLevel expected[] = {logSystem, logCritical, logError, logWarning, logNotice,
                                  logNotice, logNotice,   logInfo,  logDebug};
  for (int f = llSystem; f <= llDebug; ++f) EXPECT_EQ(FineToLogLevel(static_cast<TPmFineLogLevel>(f)), expected[f]);

  auto log = ShortLog();
  // A smaller number is more severe. With the limit at 3, levels 1, 2 and 3 pass, while the enter,
  // text and debug events are dropped.
  log->SetLevel(logWarning);
  for (auto f : {llCritical, llException, llWarning, llEnter, llText, llDebug}) CFxLog::Log(log.get(), f, u"x");
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[1] x", u"[2] x", u"[3] x"}));

  // Level is an unsigned byte: 255 (a configured -1) admits everything.
  log->Lines.clear();
  log->SetLevel(255);
  CFxLog::Log(log.get(), llDebug, u"d");
  EXPECT_EQ(log->Lines, std::vector<String>{u"[6] d"});

  // WriteEvent tests the level only, not Active.
  log->Lines.clear();
  log->SetEnabled(false);
  log->WriteEvent(logDebug, u"still");
  EXPECT_EQ(log->Lines, std::vector<String>{u"[6] still"});
}

TEST_F(LogTest, GoldenLines) {
  // Built without ShortLog because the default line and stamp formats are what is being tested.
  TOwned<TCaptureErrorLog> log(New<TCaptureErrorLog>(u"Proxy", false));
  log->InitInternalLog();
  log->WriteEvent(logInfo, u"hello");
  // With text formatting on, continuation lines are indented by two blanks and a line end is added
  // after the last one.
  log->WriteEvent(logWarning, u"one\r\ntwo\r\nthree");
  log->SetCanFormatText(false);
  // With it off, the break stays as it is and no line end follows.
  log->WriteEvent(logInfo, u"a\r\nb");
  // Argument 0 is the stamp, and argument 4 is a size with its unit.
  log->SetLineFormat(u"%s|%4:s");
  log->SetStampFormat(u"yyyy-mm-dd");
  log->WriteEvent(logInfo, u"ws");
  ASSERT_EQ(log->Lines.size(), 4u);
  EXPECT_EQ(log->Lines[0], u"05.03.2026 14:07:09.045 [5] 00001A2B (Proxy) hello\r\n");
  EXPECT_EQ(log->Lines[1], u"05.03.2026 14:07:09.045 [3] 00001A2B (Proxy) one\r\n  two\r\n  three\r\n");
  EXPECT_EQ(log->Lines[2], u"05.03.2026 14:07:09.045 [5] 00001A2B (Proxy) a\r\nb");
  EXPECT_TRUE(StartsStr(u"2026-03-05|", log->Lines[3])) << U8(log->Lines[3]);
  // The size itself is not predictable, so only its unit and the event text after it are matched.
  EXPECT_TRUE(log->Lines[3].find(u"B ws") != String::npos || log->Lines[3].find(u"bytes ws") != String::npos)
      << U8(log->Lines[3]);
}

TEST_F(LogTest, TextColumn) {
  // These settings are shared by the whole process, so they are saved here and restored after the
  // loop.
  const TPmLogFileSettings saved = LogFileSettings();
  // An indent of 40 pads a prefix of 30 characters with a blank and 9 dots to column 40, then come
  // a blank and the text. The prefix of 45 is already longer, so no dots are left between the two
  // blanks. With -1 there is no padding, just one blank.
  const struct {
    Integer indent;
    const char16_t* prefix;  // line format giving a prefix of the wanted length
    String line;
  } cases[] = {
      {40, u"%3:s", u"p" + String(29, u'x') + u" " + String(9, u'.') + u" t"},
      {40, u"%3:s", u"p" + String(44, u'x') + u"  t"},
      {-1, u"%3:s", u"p" + String(29, u'x') + u" t"},
  };
  for (const auto& c : cases) {
    TPmLogFileSettings s = saved;
    s.TextIndent = c.indent;
    UpdateLogFileState(s);
    // Rebuilds the log name from the expected line: the first blank is at index 30, so the name is
    // "p" and 29 times "x". As the line format shows the name alone, its length is the length of
    // the prefix.
    const String name = u"p" + String(c.line.find(u' ') - 1, u'x');
    TOwned<TCaptureErrorLog> log(New<TCaptureErrorLog>(name, false));
    log->InitInternalLog();
    log->SetLineFormat(c.prefix);
    log->SetCanFormatText(false);
    log->WriteEvent(logInfo, u"t");
    EXPECT_EQ(log->Lines, std::vector<String>{c.line}) << c.indent;
  }
  UpdateLogFileState(saved);
}

TEST_F(LogTest, Sections) {
  auto log = ShortLog();
  // Entering writes an empty line, the name with "()" and the arrow. A name that already ends in
  // "()" gets no second pair.
  CFxLog::Log(log.get(), llEnter, u"Load");
  CFxLog::Log(log.get(), llEnter, u"Load()");
  CFxLog::Log(log.get(), llLeave, u"Load");
  // Without a name the closing arrow stands alone, but the empty line after it is still written.
  CFxLog::Log(log.get(), llLeave, u"");
  // The formatted variants use the text as it is, without "()", and leaving does not repeat it.
  CFxLog::LogFmt(log.get(), llEnter, u"Load %d", {7});
  CFxLog::LogFmt(log.get(), llLeave, u"Load %d", {7});
  // Called directly, the section methods use the given level and add no empty lines around the
  // section.
  log->EnterSection(u"S%d", logDebug);  // written through "%s", so no format error
  log->LeaveSection(u"S", logDebug);
  log->LeaveSection(u"", logDebug);
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[4] ", u"[4] Load()", u"[4] -->",                //
                                             u"[4] ", u"[4] Load()", u"[4] -->",                //
                                             u"[4] <-- (Load)", u"[4] ",                        //
                                             u"[4] <--", u"[4] ",                               //
                                             u"[4] ", u"[4] Load 7", u"[4] -->",                //
                                             u"[4] <--", u"[4] ",                               //
                                             u"[6] S%d", u"[6] -->", u"[6] <-- (S)", u"[6] <--"}));
}

TEST_F(LogTest, InactiveLogsHandSevereEventsToTheSystemLog) {
  // At logError the system log keeps levels 1 and 2, so the three severe events below show up in
  // it and the warning does not.
  SysLogCapture sys(logError);
  auto log = ShortLog();
  log->SetEnabled(false);
  CFxLog::Log(log.get(), llException, u"boom");
  CFxLog::Log(log.get(), llWarning, u"dropped");
  CFxLog::LogFmt(log.get(), llCritical, u"n=%d", {3});
  log->ExceptionEvent(u"ev");
  // These require the log itself to be active.
  CFxLog::Log(log.get(), llSystem, u"f %d", {1});
  // Shows whether the text function was called; an inactive log must not spend time on building a
  // text.
  bool asked = false;
  CFxLog::Log(log.get(), llSystem, [&] {
    asked = true;
    return String(u"fn");
  });
  CFxLog::WithLogProc(log.get(), u"M", [] {});
  EXPECT_FALSE(asked);
  EXPECT_TRUE(log->Lines.empty());
  // The three lines follow each other without a separator because the short format adds no line
  // ends.
  EXPECT_EQ(sys.Lines(), u"[2] boom[1] n=3[2] ev" + Bel);

  // The system log never hands over to itself, and a nil log writes nothing.
  SysLog()->SetEnabled(false);
  CFxLog::Log(SysLog(), llSystem, u"self");
  CFxLog::Log(nullptr, llSystem, u"nil");
  // A nil log is ignored by Log but rejected by LogFmt, so callers of the formatted variant need a
  // real log.
  EXPECT_THROW(CFxLog::LogFmt(nullptr, llSystem, u"x", {}), EAssertionFailed);
  // The same text as before shows that neither the disabled system log nor the nil calls added a
  // line.
  EXPECT_EQ(sys.Lines(), u"[2] boom[1] n=3[2] ev" + Bel);
}

TEST_F(LogTest, SuperiorLogGovernsItsMembers) {
  // Declared before the member and so destroyed after it, which keeps the member's pointer to its
  // superior valid to the end.
  auto group = ShortLog(u"Group");
  auto member = ShortLog(u"Member");
  member->SetLevel(logDebug);
  member->SetSupperiorLog(group.get());
  group->SetEnabled(false);
  group->SetLevel(logWarning);
  EXPECT_FALSE(member->Active());
  EXPECT_EQ(member->Level(), logDebug);  // an inactive group leaves the member its level
  group->SetEnabled(true);
  EXPECT_TRUE(member->Active());
  // While the group is active its level applies: the member's own logDebug gives way to
  // logWarning.
  EXPECT_EQ(member->Level(), logWarning);
  // An active group does not switch on a member that is itself disabled.
  member->SetEnabled(false);
  EXPECT_FALSE(member->Active());
}

TEST_F(LogTest, FormattingFailuresAreMarked) {
  auto log = ShortLog();
  // The argument does not fit "%d", so the format string itself is written with a mark and the
  // event is not lost.
  log->WriteEventFmt(logInfo, u"%d", {String(u"text")});
  // With a null exception a fixed text is written and the context "ctx" is left out.
  log->WriteException(u"ctx", nullptr, logInfo);
  const EConvertError e(u"bad value");
  log->WriteExceptionFmt(u"Load %s", {String(u"X")}, &e, logInfo);
  TMessage m;
  // The message number is shown in hex and in decimal, $111 and 273. LParam appears as "LP--2"
  // because the dash of the label is followed by the minus sign.
  m.Msg = 0x0111;
  m.WParam = 5;
  m.LParam = -2;
  m.Result = 1;
  log->WriteWndMessage(u"wnd", m, logInfo);
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[5] %d (FmtError!)", u"[5] WriteException Internal Error.",
                                             u"[5] Error in Load X (EConvertError):\r\nbad value",
                                             u"[5] wnd M-$111(273) LP--2 WP-5 Res-1"}));

  // A line format that the formatter rejects fails every line; the failure goes to
  // HandleWriteError and nothing is written.
  log->Lines.clear();
  log->SetLineFormat(u"%d");
  log->WriteEvent(logInfo, u"x");
  EXPECT_TRUE(log->Lines.empty());
  EXPECT_EQ(log->Errors.size(), 1u);
}

TEST_F(LogTest, EventAndData) {
  TOwned<TCaptureErrorLog> log(New<TCaptureErrorLog>(u"D", false));
  log->InitInternalLog();
  // Text formatting stays on here, unlike in ShortLog, so the lines carry line ends and string
  // data are indented.
  log->SetLineFormat(u"[%1:s]");
  // The event and its data are two separate writes, and the second has no "[level]" prefix.
  log->WriteEventAndData(logDebug, u"ev", u"a\r\nb");
  const String raw = u"raw";
  // The pointer variant takes a length in bytes and writes the data without an indent.
  log->WriteEventAndData(logDebug, u"p", raw.data(), static_cast<Integer>(raw.size() * sizeof(Char)));
  // With no data only the event line is written.
  log->WriteEventAndData(logDebug, u"none", nullptr, 0);
  log->WriteEventAndDataFmt(logDebug, u"f%d", {2}, u"x");
  log->SetLevel(logInfo);
  // The level test covers both parts, so the data are not written without their event.
  log->WriteEventAndData(logDebug, u"dropped", u"x");
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[6] ev\r\n", u"  a\r\n  b\r\n", u"[6] p\r\n", u"raw\r\n",
                                             u"[6] none\r\n", u"[6] f2\r\n", u"  x\r\n"}));
}

TEST_F(LogTest, NamesAreChecked) {
  // The constructor rejects an empty name and names that contain a dot or a colon.
  for (const char16_t* bad : {u"", u"a.b", u"a:b"})
    EXPECT_THROW(New<TCaptureErrorLog>(String(bad), false), EAssertionFailed) << U8(bad);
}

TEST_F(LogTest, ErrorLogFilterComparesWholeItems) {
  auto log = ShortLog(u"Errors");
  // The table holds bare pointers to exceptions of different classes; the loop below owns them and
  // deletes each one after its check.
  const struct {
    const TObject* e;
    bool logged;
  } cases[] = {
      {new EAbort(), false},
      {new PmHiddenError(u"hidden"), false},
      {new PmError(1511, u"m", esSerious), false},
      {new PmError(1107, u"m", esSerious), false},
      // Substrings of the lists are no items.
      {new PmError(11, u"m", esSerious), true},
      {new PmError(0, u"m", esSerious), true},
      {new PmError(5, u"m", esSerious), true},
      {new PmError(2, u"m", esSerious), true},
      {new EIdSocket(u"m"), true},
      {new EConvertError(u"m"), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log->IsLogged(c.e), c.logged) << U8(c.e->ClassName());
    delete c.e;
  }
  EXPECT_FALSE(log->IsLogged(nullptr));

  // Setting a list replaces the previous one. Blanks around an item and the case of its letters do
  // not matter in the comparison, although the getter returns upper case with the blanks kept.
  log->SetExcludedExceptionClasses(u" econverterror ;EAbort");
  // Semicolons and commas both separate codes, so this gives the items 7, 8 and 9.
  log->SetExcludedPmErrorCodes(u"7;8 ,9");
  EXPECT_EQ(log->ExcludedExceptionClasses(), u" ECONVERTERROR ;EABORT");
  const EConvertError conv(u"m");
  EXPECT_FALSE(log->IsLogged(&conv));
  for (Integer code : {7, 8, 9}) {
    const PmError pe(code, u"m", esSerious);
    EXPECT_FALSE(log->IsLogged(&pe)) << code;
  }
  // Code 1511 was excluded by the default list above and is logged now that the list has been
  // replaced.
  const PmError passes(1511, u"m", esSerious);
  EXPECT_TRUE(log->IsLogged(&passes));
}

TEST_F(LogTest, ErrorLogBlock) {
  auto log = ShortLog(u"Errors");
  const PmError pe(42, u"Broken", esSerious);
  // Writes a block of lines: class, rule, message, rule and an empty line. The code line is added
  // for a PmError but not for the EConvertError below.
  log->LogException(&pe);
  const EConvertError ce(u"conv");
  log->LogException(&ce);
  const EAbort ab;
  // The filter applies here as well: an EAbort leaves no line.
  log->LogException(&ab);
  log->SetLevel(logCritical);  // each line has the level test
  log->LogException(&pe);
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[2] PmError exception", u"[2] -----", u"[2] Message:\r\nBroken",
                                             u"[2] Code: 42", u"[2] -----", u"[2] ",  //
                                             u"[2] EConvertError exception", u"[2] -----",
                                             u"[2] Message:\r\nconv", u"[2] -----", u"[2] "}));
}

TEST_F(LogTest, ThreadProcAndWithLogProc) {
  auto log = ShortLog();
  // The exception ends here: it becomes a critical line, the section is closed after that line,
  // and the caller sees nothing.
  CFxLog::ThreadProc(log.get(), u"Worker", [] { throw std::runtime_error("x"); });
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[4] ", u"[4] Worker()", u"[4] -->", u"[1] Thread Worker has ended!",
                                             u"[4] <-- (Worker)", u"[4] "}));
  log->Lines.clear();
  // In contrast to ThreadProc, the exception goes on to the caller, but the closing lines are
  // written first.
  EXPECT_THROW(CFxLog::WithLogProc(log.get(), u"M", [] { throw EAbort(); }), EAbort);
  EXPECT_EQ(log->Lines, (std::vector<String>{u"[4] ", u"[4] M()", u"[4] -->", u"[4] <-- (M)", u"[4] "}));

  log->Lines.clear();
  log->SetEnabled(false);
  int runs = 0;
  // Logging is optional but the work is not: the procedure runs with a disabled log and with a nil
  // one, which makes three runs.
  CFxLog::ThreadProc(log.get(), u"W", [&] { ++runs; });
  CFxLog::WithLogProc(log.get(), u"M", [&] { ++runs; });
  CFxLog::WithLogProc(nullptr, u"M", [&] { ++runs; });
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(log->Lines.empty());
}

TEST_F(LogTest, MemoryAndDebuggerTargets) {
  // A plain TPmCustomLog, because the capturing class overrides WriteLine and its lines would not
  // reach the targets.
  TOwned<TPmCustomLog> log(New<TPmCustomLog>(u"Targets", false));
  log->InitInternalLog();
  log->SetLineFormat(u"[%1:s]");
  log->SetTargets(LogTarget(ltMemory) | LogTarget(ltDebugString));
  MonitorList()->Remove();
  DebugOutputCapture ods;
  log->TextEvent(u"to both");
  // The memory summary ends with the terminator, while the debugger output below has the bare
  // line.
  EXPECT_EQ(MonitorList()->Summary(TThread::CurrentThreadId()), u"[5] to both\r\n" + Bel);
  EXPECT_EQ(ods.Lines(), std::vector<String>{u"[5] to both\r\n"});
  // Each thread has its own memory list.
  std::thread other([&] {
    log->TextEvent(u"other");
    MonitorList()->Remove();
    // A std::thread does not run these procedures by itself, so the thread calls them before it
    // ends.
    CallThreadFinalizeProcs();
  });
  // The thread must be finished before the check, which then shows that its write and its Remove
  // left this thread's list alone.
  other.join();
  EXPECT_EQ(MonitorList()->Summary(TThread::CurrentThreadId()), u"[5] to both\r\n" + Bel);
  MonitorList()->Remove();
}

TEST_F(LogTest, LogsJoinTheListAndRunTheReader) {
  static int reads;
  reads = 0;
  // The reader only counts calls and sets nothing, so the values checked below are the log's own
  // defaults. It is shared by the process, hence prev.
  TLogConfigurationReader prev = SetLogConfigurationReader([](TPmCustomLog*) { ++reads; });
  auto contains = [](TPmCustomLog* l) {
    bool found = false;
    ForEachLog([&](TPmCustomLog* x) { found = found || x == l; });
    return found;
  };
  // With true as the second argument, the constructor adds the log to the list and calls the
  // reader once.
  TPmCustomLog* log = New<TPmCustomLog>(u"Listed", true);
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(contains(log));
  EXPECT_TRUE(contains(SysLog()));
  EXPECT_EQ(log->Targets(), LogTarget(ltFile));
  EXPECT_EQ(log->MemoryMaxLogCount(), 50);
  EXPECT_FALSE(log->Active());
  EXPECT_EQ(log->Level(), logSystem);
  FreeObj(log);
  // Compares addresses only; the freed log is not touched. An entry left behind would be a
  // dangling pointer for later walks over the list.
  EXPECT_FALSE(contains(log));
  SetLogConfigurationReader(prev);
}

TEST_F(LogTest, SettingsChangeWhileOtherThreadsWrite) {
  TOwned<TPmCustomLog> log(New<TPmCustomLog>(u"Busy", false));
  log->InitInternalLog();
  log->SetTargets(LogTarget(ltMemory));
  // Atomic because the writers read it while this thread sets it.
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t)
    writers.emplace_back([&] {
      while (!stop.load()) log->TextEvent(u"x");
      // Runs on the writer's own thread, the one place from which its memory list can be cleared
      // this way.
      MonitorList()->Remove();
      CallThreadFinalizeProcs();
    });
  // The periods 2, 3, 5 and 7 repeat together after 210 rounds, so 300 rounds go through each
  // combination of settings at least once.
  for (int i = 0; i < 300; ++i) {
    log->SetLineFormat(i % 2 ? u"%s [%s] %s (%s)" : u"%1:s %3:s %4:s");
    log->SetStampFormat(i % 2 ? u"hh:nn" : u"yyyy");
    log->SetLevel(static_cast<Byte>(i % 7));
    log->SetCanFormatText(i % 3 != 0);
    log->SetEnabled(i % 5 != 0);
  }
  // Must come before the joins, as the writers loop until they see it. The joins in turn must
  // finish before the log goes out of scope, because the writers use it by reference.
  stop = true;
  for (auto& w : writers) w.join();
  // No output is compared: the test passes when the settings can change during the writes without
  // a crash or a hang.
  SUCCEED();
}
