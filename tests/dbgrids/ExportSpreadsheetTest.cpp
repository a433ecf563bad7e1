// Exporting the grid's list to a spreadsheet program: the file read back as the program
// would read it, the recorded automation calls of both programs, the choice between them,
// the failures, and the grid put back as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "CopyFixture.h"
#include "backend/support/CallLog.h"
#include "businessobjects/support/FakeHost.h"
#include "dbgrids/uPmDBGridCopy.h"
#include "dbgrids/uPmDBGridExport.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/CommandLine.h"
#include "sys/system/ComObj.h"
#include "sys/system/FileSystem.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// The program's side of the automation: every object is named by the path that reached it;
// method calls and property writes are logged, reads answer from a table or give the next
// object. A file handed to the program is read at once, as the program would.
struct TExpAutomationLog {
  // A call is logged before it can fail, so a refused call stays in the list as its last entry.
  // Reads of properties leave no trace here, which is why the expected lists hold only method
  // calls and writes.
  std::vector<std::string> Calls;
  // The key is the full text with path and arguments, for example
  // "xl.ActiveSheet.Columns(1).ColumnWidth", so two columns can answer differently. These entries
  // win over ByName.
  std::map<std::string, Variant> Answers;  // by the read's or call's text
  // Fallback by the bare member name, whatever object is asked. A column whose width a test does
  // not set reads 8.5, and a queryKey without its own answer finds key 1.
  std::map<std::string, Variant> ByName{
      {"ColumnWidth", Variant(8.5)}, {"queryKey", Variant(1)}, {"Caption", Variant(u"Excel")}};
  std::set<std::string> Failing;           // calls that raise in the program
  std::string FileName;                    // as the program got it, shown as "<file>"
  std::string LocalPath;                   // the file on this machine
  std::string FileBytes;
  bool FileExistedAfter = false;
  std::filesystem::perms FileMode{}, FolderMode{};  // while the program reads the file
};

// Binary mode keeps the byte order mark and the CR LF pairs as written, since the tests compare
// exact bytes. A file that cannot be opened gives an empty string.
std::string ExpReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One late-bound object of the recorded program. A caller first turns a name into an ID with
// GetIDsOfNames and then passes that ID to Invoke on the same object. All objects reached from one
// root write to the same log, which they do not own, so the log has to outlive them.
class TExpAutoObject : public TImplements<TInterfacedObject, IDispatch> {
 public:
  TExpAutoObject(TExpAutomationLog* ALog, std::string APath) : fLog(ALog), fPath(std::move(APath)) {}
  const std::string& Path() const { return fPath; }
  static Variant Make(TExpAutomationLog* ALog, const std::string& APath) {
    IPtr<IDispatch> object(New<TExpAutoObject>(ALog, APath));
    return Variant::FromDispatch(object.get());
  }

  // No name is ever unknown: each lookup appends the name and hands out its index, so a repeated
  // name gets a new ID and the older ones stay valid. IDs mean nothing on another object, because
  // each keeps its own list.
  HRESULT GetIDsOfNames(const String& AName, uint32_t, int32_t* ADispID) override {
    fNames.push_back(StringToUTF8(AName));
    *ADispID = static_cast<int32_t>(fNames.size() - 1);
    return S_OK;
  }
  // The order of the steps matters. The call is put into text, a property write is logged and ends
  // there, a method is logged and may receive the file, then a listed failure is raised, and only
  // then is a result looked up or made. A write therefore cannot be made to fail through Failing.
  HRESULT Invoke(int32_t ADispID, uint32_t, uint16_t AFlags, TDispParams& AParams, Variant* AResult,
                 TExcepInfo* AExcepInfo) override {
    const bool put = AFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    std::vector<Variant> args;
    // Automation passes arguments last first, so counting down restores the written order:
    // Cells(3, 4) arrives as {4, 3} and is read from index 1, then 0. In a property write index 0
    // holds the new value, so the loop stops before it.
    for (uint32_t i = AParams.cArgs; i > (put ? 1u : 0u); --i) args.push_back(AParams.rgvarg[i - 1]);
    const std::string& name = fNames[static_cast<size_t>(ADispID)];
    std::string text = fPath + "." + name;
    // A read with arguments gets parentheses too, as in Columns(1), while a plain read such as
    // ActiveSheet gets none. A method gets them even when empty, as in Refresh(). The flags are
    // compared for equality, so a call that combines the method flag with another counts as a read
    // and is not logged.
    if (!args.empty() || AFlags == DISPATCH_METHOD) {
      text += "(";
      for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + Show(args[i]);
      text += ")";
    }
    if (put) {
      fLog->Calls.push_back(text + " := " + Show(AParams.rgvarg[0]));
      return S_OK;
    }
    if (AFlags == DISPATCH_METHOD) {
      fLog->Calls.push_back(text);
      // Has to follow the push into Calls, because Receive rewrites the last logged entry. The
      // local text keeps the real path, and the lookups in Failing and Answers below use that
      // text.
      Receive(name, args);
    }
    if (fLog->Failing.count(text)) {
      if (AExcepInfo) AExcepInfo->Description = u"refused";
      return DISP_E_EXCEPTION;
    }
    if (AResult) {
      // An exact answer comes first, then one by name, then a new object. Property reads keep
      // their arguments in the new path, so a width can be answered for Columns(1) alone, while
      // method results drop them: loading any URL gives
      // "oo.CreateInstance().loadComponentFromURL()", and expectations need not repeat the
      // arguments.
      auto answer = fLog->Answers.find(text);
      auto byName = fLog->ByName.find(name);
      if (answer != fLog->Answers.end())
        *AResult = answer->second;
      else if (byName != fLog->ByName.end())
        *AResult = byName->second;
      else  // a call's object is named without its arguments
        *AResult = Make(fLog, AFlags == DISPATCH_METHOD ? fPath + "." + name + "()" : text);
    }
    return S_OK;
  }

  // Gives the text that expectations compare: objects by their path, arrays as "[2,1,1,2]",
  // strings in quotes, and other values bare, so the text '1' and the number 1 stay apart. An
  // object argument has to be a TExpAutoObject, as its path is read from it.
  std::string Show(const Variant& AValue) {
    if (AValue.VarType() == varDispatch)
      return dynamic_cast<TExpAutoObject*>(AValue.AsInterface().get())->Path();
    if (AValue.IsArray()) {
      std::string r = "[";
      for (Integer i = AValue.ArrayLowBound(1); i <= AValue.ArrayHighBound(1); ++i)
        r += (i > AValue.ArrayLowBound(1) ? "," : "") + Show(AValue.GetElement({i}));
      return r + "]";
    }
    if (AValue.VarType() == varBoolean) return AValue.AsBoolean() ? "True" : "False";
    std::string s = StringToUTF8(AValue.AsString());
    // The temporary name differs between exports, so it is replaced wherever it occurs. The test
    // for an empty name is needed: an empty string is found at position 0 every time, and the loop
    // would never end.
    if (!fLog->FileName.empty())
      for (size_t at; (at = s.find(fLog->FileName)) != std::string::npos;) s.replace(at, fLog->FileName.size(), "<file>");
    return AValue.VarType() == varUString || AValue.VarType() == varOleStr ? "'" + s + "'" : s;
  }

 private:
  // The program opens the file it is given: a path of the system's form after "TEXT;", or
  // a file URL.
  void Receive(const std::string& AName, const std::vector<Variant>& AArgs) {
    std::string shown, local;
    // Workbooks.Add() shares the member name but has no arguments, so the count is checked before
    // the first argument is read. Only an Add whose text starts with "TEXT;" hands over a file.
    if (AName == "Add" && !AArgs.empty() && StringToUTF8(AArgs[0].AsString()).rfind("TEXT;", 0) == 0) {
      shown = StringToUTF8(AArgs[0].AsString()).substr(5);
      local = ToPosixPath(UTF8ToString(shown));
    }
    if (AName == "loadComponentFromURL") {
      shown = StringToUTF8(AArgs[0].AsString()).substr(7);  // after "file://"
      // Undoes the percent encoding: "%20" becomes the byte 0x20, and the index skips the two
      // digits. Characters beyond ASCII come back byte by byte, so "%C4%8C" gives the two UTF-8
      // bytes of "Č". The encoded form stays in shown, because that is what appears in the logged
      // call.
      for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == '%' && i + 2 < shown.size())
          local += static_cast<char>(std::stoi(shown.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
          local += shown[i];
    }
    if (shown.empty()) return;
    // Contents and permissions are taken during the call, because the export deletes the file and
    // its folder before it returns. A test that looked afterwards would find neither.
    fLog->FileBytes = ExpReadFile(local);
    std::error_code ignored;
    fLog->FileMode = std::filesystem::status(local, ignored).permissions();
    fLog->FolderMode = std::filesystem::status(std::filesystem::path(local).parent_path(), ignored).permissions();
    fLog->FileName = shown;
    fLog->LocalPath = local;
    // The entry was made while FileName did not yet hold this path, so Show left the path in it.
    // Later entries are handled by Show itself.
    std::string& last = fLog->Calls.back();
    for (size_t at; (at = last.find(shown)) != std::string::npos;) last.replace(at, shown.size(), "<file>");
  }

  TExpAutomationLog* fLog;
  std::string fPath;
  // The index is the ID given out by GetIDsOfNames, so entries must not be removed or reordered
  // while the object lives.
  std::vector<std::string> fNames;
};

// Registers the two programs (or one of them, or a failing one) for a test's duration.
class TExpPrograms {
 public:
  // With none the program is not registered at all. With failing it is registered, but creating it
  // raises, which lets a test tell an absent program from one that cannot start.
  enum TKind { none, working, failing };
  // The log is kept by address in the registered factories, so it must live longer than this
  // object.
  TExpPrograms(TExpAutomationLog& ALog, TKind AExcel, TKind AOffice) {
    Register(u"Excel.Application", AExcel, ALog, "xl");
    Register(u"com.sun.star.ServiceManager", AOffice, ALog, "oo");
  }
  // Both names are cleared whether or not this object registered them, and earlier registrations
  // are not restored. Two instances therefore must not overlap: a test that holds its own calls
  // the grid's ExportData directly instead of the fixture's Export, which creates another.
  ~TExpPrograms() {
    RegisterAutomationServer(u"Excel.Application", nullptr);
    RegisterAutomationServer(u"com.sun.star.ServiceManager", nullptr);
  }

 private:
  static void Register(const String& AProgID, TKind AKind, TExpAutomationLog& ALog, const std::string& ARoot) {
    if (AKind == none) return;
    // The factory runs long after this function has returned. Capturing a pointer lets it write to
    // the test's log, where capturing ALog by value would fill a copy that no test reads.
    TExpAutomationLog* log = &ALog;
    RegisterAutomationServer(AProgID, [AKind, log, ARoot]() -> IPtr<IDispatch> {
      if (AKind == failing) throw EOleSysError(u"Server execution failed");
      return IPtr<IDispatch>(New<TExpAutoObject>(log, ARoot));
    });
  }
};

// The command line's switch for a test's duration.
class TExpSwitch {
 public:
  // A null value leaves the switch out altogether, which differs from passing "0" even where both
  // choose the same program.
  explicit TExpSwitch(const char* AValue) {
    std::vector<String> params{u"host"};
    if (AValue) params.push_back(u"-ExportDataToOffice=" + UTF8ToString(AValue));
    // The call returns the parameters that were in force, and the destructor puts them back.
    fSaved = os::SetCommandLineParams(params);
  }
  ~TExpSwitch() { os::SetCommandLineParams(fSaved); }

 private:
  std::vector<String> fSaved;
};

// Data sets that read only the rows of "_AllowedStrings" while they are given it.
class TExpParamsDataSet : public TImplements<TSelItemsDataSet, IPmDataParametersAccess> {
 public:
  TExpParamsDataSet() : TImplements<TSelItemsDataSet, IPmDataParametersAccess>(nullptr) {}
  TPmParameters* GetDataParameters() override { return DataParams(); }
  // Each assignment triggers a complete new read, so ParamsLog shows how many passes the export
  // made and how each was restricted. Without a string list under "_AllowedStrings" the cast gives
  // null and the read is logged as "all".
  void SetDataParameters(TPmParameters* AParams) override {
    SetDataParams(AParams);
    auto* allowed = dynamic_cast<TStrings*>(DataParams()->ParamAsObject(u"_AllowedStrings", nullptr));
    ParamsLog.push_back((allowed ? "allowed " + StringToUTF8(allowed->CommaText()) : std::string("all")) +
                        (AfterScroll ? " (scroll handler on)" : ""));
    Collection()->Clear();
    DoOpenCollection();
    First();
  }
  std::vector<std::string> ParamsLog;

 protected:
  // The base class fills the collection from Rows, so Rows is cut down for the duration of that
  // call and then restored. With rows 1 to 3 and R000000001 and R000000003 allowed, the base sees
  // two rows, and the next unrestricted read finds all three again.
  void DoOpenCollection() override {
    auto* allowed = dynamic_cast<TStrings*>(DataParams()->ParamAsObject(u"_AllowedStrings", nullptr));
    const std::vector<TRow> all = Rows;
    if (allowed) std::erase_if(Rows, [&](const TRow& r) { return allowed->IndexOf(r.ID) < 0; });
    TSelItemsDataSet::DoOpenCollection();
    Rows = all;
  }
};

class ExportSpreadsheetTest : public CopyFixture {
 public:
  // Kód (string), Cena (float "#,##0.00"), Datum (date-time), Pozn (string):
  // 1 A"B 1234.5 null "=1+2", 2 Bara 0 2024-01-31 two lines, 3 Cyril 7 null "".
  void MakeList(TSelItemsDataSet* ASet = nullptr, bool AFiltered = false) {
    items = ASet ? ASet : New<TSelItemsDataSet>();
    items->Describe(u"Kod", dtString, 10);
    items->Describe(u"Cena", dtFloat);
    items->Describe(u"Datum", dtDateTime);
    items->Describe(u"Pozn", dtString, 40);
    items->AddRow(Rid(1), {{u"Kod", Variant(String(u"A\"B"))}, {u"Cena", Variant(1234.5)},
                          {u"Datum", Variant(TDateTime(0.0))}, {u"Pozn", Variant(String(u"=1+2"))}});
    // Day 45322 is 31 January 2024, counted from 30 December 1899. The note holds a line break,
    // which the file cannot carry inside a field, so this row exercises its replacement and the
    // later repair of the cell.
    items->AddRow(Rid(2), {{u"Kod", Variant(String(u"Bara"))}, {u"Cena", Variant(0.0)},
                          {u"Datum", Variant(TDateTime(45322.0))}, {u"Pozn", Variant(String(u"první\r\ndruhý"))}});
    items->AddRow(Rid(3), {{u"Kod", Variant(String(u"Cyril"))}, {u"Cena", Variant(7.0)},
                          {u"Datum", Variant(TDateTime(0.0))}, {u"Pozn", Variant(String())}});
    ShowList(AFiltered, {u"Kod", u"Cena", u"Datum", u"Pozn"}, {u"Kód", u"Cena", u"Datum", u"Pozn"});
    // The format affects two results: the price is written as "1234,50" in the file, without a
    // thousands separator, and the program's column gets the number format '# ##0,00'.
    static_cast<TNumericField*>(items->FieldByName(u"Cena"))->SetDisplayFormat(u"#,##0.00");
  }
  // Exports with the programs and the switch given, the dialogs logged.
  void Export(TExpAutomationLog& AAutomation, TCallLog& ALog, TExpPrograms::TKind AExcel = TExpPrograms::working,
              TExpPrograms::TKind AOffice = TExpPrograms::none, const char* ASwitch = nullptr) {
    // These three objects replace the programs, the command line and the dialogs for this one
    // export and undo it on return. A test that needs them across several exports sets them up
    // itself.
    TExpPrograms programs(AAutomation, AExcel, AOffice);
    TExpSwitch sw(ASwitch);
    TFakeDialogs dialogs(ALog);
    grid->ExportData(false, 0);
    EXPECT_EQ(dialogs.OpenWaitWins, 0);
  }
  std::vector<std::string> Filtered(const TCallLog& ALog, const char* APrefix) {
    std::vector<std::string> r;
    for (const std::string& l : ALog.Lines)
      if (l.rfind(APrefix, 0) == 0) r.push_back(l);
    return r;
  }
};

// Text is quoted with inner quotes doubled, so A"B becomes "A""B", and "=1+2" stays quoted as
// text. Numbers are unquoted, an empty date leaves nothing between its tabs, and a line break
// inside a text becomes one space.
const char* const kExpFileOfRows12 =
    "\xEF\xBB\xBF"
    "Kód\tCena\tDatum\tPozn\r\n"
    "\"A\"\"B\"\t1234,50\t\t\"=1+2\"\r\n"
    "\"Bara\"\t0,00\t\"31. 1. 2024\"\t\"první druhý\"\r\n";

TEST_F(ExportSpreadsheetTest, TheFirstProgramImportsTheFileAndGetsItsCallsInOrder) {
  MakeList();
  // Marked in reverse, yet the file has row 1 before row 2, so rows are exported in list order.
  // The current row 3 is unmarked and must not appear in the file, but must be current again
  // afterwards.
  Mark({2, 1});
  Go(3);
  TExpAutomationLog automation;
  // The two widths lie on either side of the limit. Column 1 with 130 is narrowed to 100, column 4
  // with exactly 100 stays, and the others read 8.5, so only one ColumnWidth write is expected.
  automation.Answers["xl.ActiveSheet.Columns(1).ColumnWidth"] = Variant(130.0);
  automation.Answers["xl.ActiveSheet.Columns(4).ColumnWidth"] = Variant(100.0);
  automation.Answers["xl.Workbooks.Application.Caption"] = Variant(u"Microsoft Excel - Sešit1");
  TCallLog log;
  Export(automation, log, TExpPrograms::working, TExpPrograms::working, nullptr);

  EXPECT_EQ(automation.FileBytes, kExpFileOfRows12);
  ASSERT_FALSE(automation.LocalPath.empty());
  EXPECT_FALSE(std::filesystem::exists(automation.LocalPath)) << "the temporary file goes with the export";
  EXPECT_EQ(std::filesystem::path(automation.LocalPath).extension(), ".xls");
  // Closed to other users: the file only for its owner, in a folder of its own that goes too.
  using std::filesystem::perms;
  EXPECT_EQ(automation.FileMode, perms::owner_read | perms::owner_write);
  EXPECT_EQ(automation.FolderMode, perms::owner_all);
  const std::filesystem::path folder = std::filesystem::path(automation.LocalPath).parent_path();
  EXPECT_EQ(folder.parent_path(), std::filesystem::path(ToPosixPath(ExcludeTrailingPathDelimiter(ZOZSystem::GetTempDir()))));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(automation.LocalPath.find(' '), std::string::npos) << "hexadecimal parts padded with zeros";
  // Text columns 1 and 4 get type 2 in the import and '@' as format, the others type 1. The
  // formats follow Refresh, which brings in the data. Cell (3, 4) is the second exported row below
  // the header: its line break was lost in the file, so the original text is written there again.
  // The program is hidden first and shown last.
  const std::vector<std::string> calls = {
      "xl.Visible := False",
      "xl.Workbooks.Add()",
      "xl.ActiveSheet.QueryTables.Add('TEXT;<file>', xl.ActiveSheet.Cells(1, 1))",
      "xl.ActiveSheet.QueryTables.Add().Name := 'Seznam'",
      "xl.ActiveSheet.QueryTables.Add().SaveData := True",
      "xl.ActiveSheet.QueryTables.Add().AdjustColumnWidth := True",
      "xl.ActiveSheet.QueryTables.Add().TextFilePlatform := 65001",
      "xl.ActiveSheet.QueryTables.Add().TextFileStartRow := 1",
      "xl.ActiveSheet.QueryTables.Add().TextFileTabDelimiter := True",
      "xl.ActiveSheet.QueryTables.Add().TextFileSemicolonDelimiter := False",
      "xl.ActiveSheet.QueryTables.Add().TextFileCommaDelimiter := False",
      "xl.ActiveSheet.QueryTables.Add().TextFileSpaceDelimiter := False",
      "xl.ActiveSheet.QueryTables.Add().TextFileColumnDataTypes := [2,1,1,2]",
      "xl.ActiveSheet.QueryTables.Add().TextFileTrailingMinusNumbers := True",
      "xl.ActiveSheet.QueryTables.Add().Refresh()",
      "xl.ActiveSheet.Columns(1).NumberFormat := '@'",
      "xl.ActiveSheet.Columns(2).NumberFormat := '# ##0,00'",
      "xl.ActiveSheet.Columns(4).NumberFormat := '@'",
      "xl.ActiveSheet.Cells(3, 4).NumberFormat := '@'",
      "xl.ActiveSheet.Cells(3, 4).Value := 'první\r\ndruhý'",
      "xl.ActiveSheet.Cells.EntireColumn.AutoFit()",
      "xl.ActiveSheet.Columns(1).ColumnWidth := 100",
      "xl.Visible := True",
  };
  EXPECT_EQ(automation.Calls, calls);
  std::vector<std::string> waits = Filtered(log, "wait.");
  // Only the export's own windows are compared. The min keeps resize from padding a shorter list
  // with empty strings, which would blur the failure message.
  waits.resize(std::min<size_t>(waits.size(), 5));  // marking again shows its own
  EXPECT_EQ(waits,
            (std::vector<std::string>{"wait.Start  | Načítám data", "wait.Stop", "wait.Start Excel | Hledání aplikace MS-Excel",
                                      "wait.Text Příprava dat pro tabulkový procesor", "wait.Stop"}));
  EXPECT_EQ(Filtered(log, "box."), std::vector<std::string>{});
  // The grid as it was: marks, place, data source.
  EXPECT_EQ(Marks(), "1 2");
  EXPECT_EQ(Current(), "R000000003");
  EXPECT_EQ(grid->DataSource(), source);
  EXPECT_EQ(grid->UpdateLock(), 0);
}

TEST_F(ExportSpreadsheetTest, TheOfficeSuiteLoadsTheFileByURLAndGetsItsCallsInOrder) {
  MakeList();
  // Nothing is marked here, so the export takes just the current row, and no mark may appear
  // afterwards.
  Go(2);
  TExpAutomationLog automation;
  // The two formats take different ways. '@' is known under key 49 and used at once, while '#
  // ##0,00' answers -1, so it has to be added first and the new key 107 is used.
  automation.Answers["oo.CreateInstance().loadComponentFromURL().NumberFormats.queryKey('@', oo.Bridge_GetStruct(), True)"] = Variant(49);
  automation.Answers["oo.CreateInstance().loadComponentFromURL().NumberFormats.queryKey('# ##0,00', oo.Bridge_GetStruct(), True)"] =
      Variant(-1);
  automation.Answers["oo.CreateInstance().loadComponentFromURL().NumberFormats.addNew('# ##0,00', oo.Bridge_GetStruct())"] = Variant(107);
  // Both registered: the switch's 2 passes the first program by.
  TCallLog log;
  Export(automation, log, TExpPrograms::working, TExpPrograms::working, "2");

  EXPECT_EQ(automation.FileBytes, "\xEF\xBB\xBF"
                                  "Kód\tCena\tDatum\tPozn\r\n"
                                  "\"Bara\"\t0,00\t\"31. 1. 2024\"\t\"první druhý\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(automation.LocalPath));
  const std::string locale[] = {"oo.Bridge_GetStruct('com.sun.star.lang.Locale')",
                                "oo.Bridge_GetStruct().Language := ''", "oo.Bridge_GetStruct().Country := ''"};
  std::vector<std::string> calls = {
      "oo.CreateInstance('com.sun.star.frame.Desktop')",
      "oo.Bridge_GetStruct('com.sun.star.beans.PropertyValue')",
      "oo.Bridge_GetStruct().Name := 'FilterName'",
      "oo.Bridge_GetStruct().Value := 'Text - txt - csv (StarCalc)'",
      "oo.Bridge_GetStruct('com.sun.star.beans.PropertyValue')",
      "oo.Bridge_GetStruct().Name := 'FilterOptions'",
      "oo.Bridge_GetStruct().Value := '9,34,76,1,1/2/2/1/3/1/4/2'",
      "oo.Bridge_GetStruct('com.sun.star.beans.PropertyValue')",
      "oo.Bridge_GetStruct().Name := 'Hidden'",
      "oo.Bridge_GetStruct().Value := True",
      "oo.CreateInstance().loadComponentFromURL('file://<file>', '_blank', 0, "
      "[oo.Bridge_GetStruct(),oo.Bridge_GetStruct(),oo.Bridge_GetStruct()])",
      "oo.CreateInstance().loadComponentFromURL().getSheets()",
      "oo.CreateInstance().loadComponentFromURL().getSheets().getByIndex(0)",
      "oo.CreateInstance().loadComponentFromURL().getSheets().getByIndex().getColumns()",
  };
  const std::string columns = "oo.CreateInstance().loadComponentFromURL().getSheets().getByIndex().getColumns()";
  const std::string document = "oo.CreateInstance().loadComponentFromURL()";
  // Appends the calls expected for one column: fetch it, build a new locale structure, ask for the
  // key, make the extra calls if the key is missing, and set the key. Columns count from 0 here,
  // unlike in the other program.
  auto format = [&](int AIndex, const std::string& AFormat, std::vector<std::string> AKeyCalls, const char* AKey) {
    calls.push_back(columns + ".getByIndex(" + std::to_string(AIndex) + ")");
    calls.insert(calls.end(), std::begin(locale), std::end(locale));
    calls.push_back(document + ".NumberFormats.queryKey('" + AFormat + "', oo.Bridge_GetStruct(), True)");
    calls.insert(calls.end(), AKeyCalls.begin(), AKeyCalls.end());
    calls.push_back(columns + ".getByIndex().setPropertyValue('NumberFormat', " + AKey + ")");
  };
  // Index 2, the date column, is left out because it gets no number format. All four columns still
  // get their optimal width below.
  format(0, "@", {}, "49");
  format(1, "# ##0,00", {document + ".NumberFormats.addNew('# ##0,00', oo.Bridge_GetStruct())"}, "107");
  format(3, "@", {}, "49");
  for (int i = 0; i < 4; ++i) {
    calls.push_back(columns + ".getByIndex(" + std::to_string(i) + ")");
    calls.push_back(columns + ".getByIndex().setPropertyValue('OptimalWidth', True)");
  }
  // The document was loaded hidden, so its window is reached through controller and frame and
  // shown as the very last step.
  calls.push_back(document + ".getCurrentController()");
  calls.push_back(document + ".getCurrentController().getFrame()");
  calls.push_back(document + ".getCurrentController().getFrame().getContainerWindow()");
  calls.push_back(document + ".getCurrentController().getFrame().getContainerWindow().setVisible(True)");
  EXPECT_EQ(automation.Calls, calls);
  EXPECT_EQ(Filtered(log, "wait.Start"), (std::vector<std::string>{"wait.Start  | Načítám data",
                                                                    "wait.Start OpenOffice | Hledání aplikace OpenOffice"}));
  EXPECT_EQ(Marks(), "");
  EXPECT_EQ(Current(), "R000000002");
}

// Which program is driven, by the switch and by what is registered; a program that cannot
// start shows its message and the other is tried.
TEST_F(ExportSpreadsheetTest, TheSwitchAndTheRegisteredProgramsChooseTheRoad) {
  MakeList();
  using K = TExpPrograms::TKind;
  const std::string excelFailed = "box.Message Chyba | Nepodařilo se spustit aplikaci MS-Excel.";
  const std::string officeFailed = "box.Message Chyba | Nepodařilo se spustit aplikaci OpenOffice.";
  const std::string none = "box.Message Chyba | Nebyl nalezen žádný tabulkový procesor.";
  // Without a switch, or with 0, the first registered program is taken. A 1 or 2 tries its program
  // even when it is unregistered and so can show a failure message. After a failed first program
  // the suite is tried, and when nothing starts the "none found" message comes last. "2.7" counts
  // as 2 and "x" as 0.
  const struct {
    const char* name;
    const char* sw;
    K excel, office;
    const char* road;  // the first call's root: "xl", "oo" or ""
    std::vector<std::string> boxes;
  } cases[] = {
      {"nothing registered", nullptr, K::none, K::none, "", {none}},
      {"the first when registered", nullptr, K::working, K::working, "xl", {}},
      {"the suite when only it is", "0", K::none, K::working, "oo", {}},
      {"1 tries the first unregistered", "1", K::none, K::working, "oo", {excelFailed}},
      {"the first fails to start", nullptr, K::failing, K::working, "oo", {excelFailed}},
      {"both fail", "1", K::failing, K::failing, "", {excelFailed, officeFailed, none}},
      {"2 with nothing registered", "2", K::none, K::none, "", {officeFailed, none}},
      {"an unreadable value counts as 0", "x", K::working, K::none, "xl", {}},
      {"a fraction is truncated", "2.7", K::working, K::working, "oo", {}},
      {"3 takes only a registered suite", "3", K::working, K::none, "", {none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TExpAutomationLog automation;
    TCallLog log;
    Export(automation, log, c.excel, c.office, c.sw);
    EXPECT_EQ(automation.Calls.empty() ? "" : automation.Calls.front().substr(0, 2), c.road);
    EXPECT_EQ(Filtered(log, "box."), c.boxes);
    // A file is handed over exactly in those cases where a program was driven.
    EXPECT_EQ(automation.LocalPath.empty(), automation.Calls.empty());
  }
}

// The question and a refused copy right stop the export before anything is written; with the
// right the rows reach the file; a failing program call passes to the caller with the grid put
// back and no file left.
TEST_F(ExportSpreadsheetTest, RefusalsAndFailures) {
  MakeList();
  Mark({1, 2, 3});
  Go(2);
  TExpAutomationLog automation;
  TExpPrograms programs(automation, TExpPrograms::working, TExpPrograms::none);
  TExpSwitch noSwitch(nullptr);
  {
    TCallLog log;
    TFakeDialogs dialogs(log);
    // The answer 7 declines the question, so the export ends there and no program is called.
    dialogs.Answers = {7};
    grid->ExportData(true, 2);
    EXPECT_EQ(Filtered(log, "box."),
              std::vector<std::string>{"box.Question Kopírování | Je označeno 3 záznamů. Operace kopírování může "
                                       "trvat i delší dobu.\r\nOpravdu si přejete pokračovat?"});
    EXPECT_TRUE(automation.Calls.empty());
    BehindSession();
    session->Mode = TSecuredSession::Refused;
    grid->ExportData(false, 0);
    EXPECT_EQ(Filtered(log, "box.").back(), "box.Message Neoprávněný přístup | Nemáte oprávnění Obecné->Seznam->"
                                            "Kopírovat seznam do schránky / exportovat seznam");
    EXPECT_TRUE(automation.Calls.empty());
    EXPECT_TRUE(automation.FileBytes.empty());
    session->Mode = TSecuredSession::Granted;
    grid->ExportData(false, 0);
    // The count is still the two earlier boxes: the granted export adds none, and passing false
    // skips the question although three rows are marked.
    EXPECT_EQ(Filtered(log, "box.").size(), 2u);
    EXPECT_FALSE(automation.Calls.empty());
    EXPECT_NE(automation.FileBytes.find("\"Cyril\"\t7,00"), std::string::npos);
    // The right is asked for once per export, for the refused one and for the granted one. The
    // declined export ran before the session was put in place.
    EXPECT_EQ(session->Asked.size(), 2u);
    automation.Calls.clear();
  }
  // Refresh comes after the file has been handed over, so the failure strikes while the temporary
  // file exists and the grid is still changed. Both have to be undone while the exception is on
  // its way.
  automation.Failing.insert("xl.ActiveSheet.QueryTables.Add().Refresh()");
  TCallLog log;
  TFakeDialogs dialogs(log);
  EXPECT_THROW(grid->ExportData(true, 3), EOleException);
  EXPECT_EQ(automation.Calls.back(), "xl.ActiveSheet.QueryTables.Add().Refresh()");
  EXPECT_EQ(automation.FileBytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(std::filesystem::exists(automation.LocalPath));
  EXPECT_EQ(dialogs.OpenWaitWins, 0);
  EXPECT_EQ(Marks(), "1 2 3");
  EXPECT_EQ(Current(), "R000000002");
  EXPECT_EQ(grid->DataSource(), source);
  EXPECT_EQ(grid->UpdateLock(), 0);
}

// Wait windows of which the one around the spreadsheet program fails to close.
class TFailingProgramWaitStop : public TFakeDialogs {
 public:
  using TFakeDialogs::TFakeDialogs;
  // The caption is known only when a window opens, so captions are stacked here and the closing
  // call takes the latest one.
  void StartWaitWin(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) override {
    TFakeDialogs::StartWaitWin(ACaption, AText, AMax, ATimeOut);
    fCaptions.push_back(ACaption);
  }
  // The base closes the window and the caption is popped before anything is thrown. Otherwise the
  // window would still count as open, and the next close would be matched with the wrong caption.
  void StopWaitWin(Integer ATimeOut) override {
    TFakeDialogs::StopWaitWin(ATimeOut);
    const String caption = fCaptions.back();
    fCaptions.pop_back();
    if (caption == u"Excel") throw EConvertError(u"clean-up");
  }

 private:
  std::vector<String> fCaptions;
};

// The export's wait windows close by the clean-up rule: a failing close reaches the caller,
// or is reported while the export's own error passes; every window closes and the list keeps
// its marks and place either way.
TEST_F(ExportSpreadsheetTest, AFailingWaitWindowCloseFollowsTheCleanupRule) {
  MakeList();
  Mark({1, 2, 3});
  Go(2);
  TExpAutomationLog automation;
  TExpPrograms programs(automation, TExpPrograms::working, TExpPrograms::none);
  TExpSwitch noSwitch(nullptr);
  // The successful export has to run first, because the failure inserted for the second pass stays
  // in the shared log.
  for (bool exportFails : {false, true}) {
    SCOPED_TRACE(exportFails);
    if (exportFails) automation.Failing.insert("xl.ActiveSheet.QueryTables.Add().Refresh()");
    TCallLog log;
    TFailingProgramWaitStop dialogs(log);
    DebugOutputCapture debug;
    try {
      grid->ExportData(false, 0);
      ADD_FAILURE() << "no error reached the caller";
    } catch (const EOleException&) {
      EXPECT_TRUE(exportFails);
      // When the export itself fails, its error is the one the caller gets, and the close error
      // appears only as a single debug line. In the other branch the close error reaches the
      // caller and nothing is reported.
      ASSERT_EQ(debug.Lines().size(), 1u);
      EXPECT_NE(debug.Lines()[0].find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines()[0]);
    } catch (const EConvertError& e) {
      EXPECT_FALSE(exportFails);
      EXPECT_EQ(e.Message(), u"clean-up");
      EXPECT_TRUE(debug.Lines().empty());
    }
    EXPECT_EQ(dialogs.OpenWaitWins, 0);
    EXPECT_EQ(Marks(), "1 2 3");
    EXPECT_EQ(Current(), "R000000002");
  }
}

// A data set that reads rows by its parameters gives the marked rows in one restricted
// pass; afterwards it reads all rows again and the marks and place come back by ID.
TEST_F(ExportSpreadsheetTest, ARestrictedReadThroughTheDataParameters) {
  auto* set = New<TExpParamsDataSet>();
  MakeList(set, true);
  Mark({3, 1});
  Go(2);
  struct TScrollCounter {
    Integer Count = 0;
    void Scrolled(TDataSet*) { ++Count; }
  } counter;
  // The handler is attached so that ParamsLog can show whether it was active during a read. Its
  // absence from both entries proves that it was detached for the whole pass, and the check at the
  // end proves that it came back.
  items->AfterScroll = TDataSetNotifyEvent(&counter, &TScrollCounter::Scrolled);
  TExpAutomationLog automation;
  TCallLog log;
  Export(automation, log);
  EXPECT_EQ(automation.FileBytes, "\xEF\xBB\xBF"
                                  "Kód\tCena\tDatum\tPozn\r\n"
                                  "\"A\"\"B\"\t1234,50\t\t\"=1+2\"\r\n"
                                  "\"Cyril\"\t7,00\t\t\"\"\r\n");
  // The walk runs without the AfterScroll handler.
  EXPECT_EQ(set->ParamsLog, (std::vector<std::string>{"allowed R000000001,R000000003", "all"}));
  // The restriction must not stay behind in the parameters, or later reads would still show only
  // the marked rows.
  EXPECT_EQ(set->DataParams()->Count(), 0);
  EXPECT_EQ(items->RecordCount(), 3);
  EXPECT_EQ(Marks(), "1 3");
  EXPECT_EQ(Current(), "R000000002");
  EXPECT_TRUE(items->AfterScroll == TDataSetNotifyEvent(&counter, &TScrollCounter::Scrolled));
  // The counter is a local of this test, while the data set lives on in the fixture, so the
  // handler is detached before the counter goes away.
  items->AfterScroll = TDataSetNotifyEvent();
}

// Over any other data set the marked rows go by bookmark; one that vanished is left out and
// not marked again.
TEST_F(ExportSpreadsheetTest, BookmarksOfAnotherDataSet) {
  ds = New<TTestDataSet>(nullptr);
  ds->AddColumn(u"Name", ftWideString, 20);
  ds->AddColumn(u"Amount", ftFloat);
  ds->AddRow({Variant(String(u"first")), Variant(10.0)});
  ds->AddRow({Variant(String(u"second")), Variant(20.0)});
  const Integer third = ds->AddRow({Variant(String(u"third")), Variant(30.0)});
  ds->Open();
  source = New<TDataSource>(nullptr);
  source->SetDataSet(ds);
  MakeGrid();
  grid->SetMultiSelect(true);
  AddColumn(u"Name")->Title()->SetCaption(u"Jméno");
  AddColumn(u"Amount")->Title()->SetCaption(u"Částka");
  ds->Last();
  grid->SelectedRows()->SetCurrentRowSelected(true);
  ds->First();
  grid->SelectedRows()->SetCurrentRowSelected(true);
  ds->Next();
  // The row is removed after it was marked, so the selection holds a bookmark that leads nowhere.
  // Only "first" is exported, and one mark remains. The cursor stands on "second", which is
  // neither marked nor exported.
  ds->RemoveRow(third);
  TExpAutomationLog automation;
  TCallLog log;
  Export(automation, log);
  EXPECT_EQ(automation.FileBytes, "\xEF\xBB\xBF"
                                  "Jméno\tČástka\r\n"
                                  "\"first\"\t10\r\n");
  EXPECT_EQ(grid->SelectedRows()->Count(), 1);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"second");
}

TEST_F(ExportSpreadsheetTest, WinActivateBringsTheWindowOfTheTitleForward) {
  form->SetCaption(u"Sešit1 - Excel");
  driver->PumpUntilIdle();
  const HWND h = form->Handle();
  EXPECT_FALSE(WinActivate(u"Sešit2 - Excel"));
  SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_MINIMIZE);
  // The result of this call is not checked, only that the window is no longer minimized. The call
  // below, on a restored window, must also report success.
  WinActivate(u"Sešit1 - Excel");
  EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_MINIMIZE) << "a minimized window is restored";
  EXPECT_TRUE(WinActivate(u"Sešit1 - Excel"));
  EXPECT_EQ(GetForegroundWindow(), h);
}

// Covers the helpers apart from an export. In URLs a space becomes %20 and # becomes %23,
// backslashes turn into slashes, a drive letter gets a leading slash, and other characters are
// encoded by their UTF-8 bytes.
TEST(ExportHelpersTest, OfficeURLsAndNumberFormatKeys) {
  const struct {
    const char* file;
    const char* url;
  } urls[] = {
      {"/tmp/a b#1.xls", "file:///tmp/a%20b%231.xls"},
      {"C:\\Temp\\Č.xls", "file:///C:/Temp/%C4%8C.xls"},
  };
  for (const auto& u : urls) EXPECT_EQ(StringToUTF8(FileNameToOfficeURL(UTF8ToString(u.file))), u.url) << u.file;

  TExpAutomationLog automation;
  const Variant manager = TExpAutoObject::Make(&automation, "oo");
  const Variant document = TExpAutoObject::Make(&automation, "doc");
  automation.Answers["doc.NumberFormats.queryKey('0,0', oo.Bridge_GetStruct(), True)"] = Variant(12);
  automation.Answers["doc.NumberFormats.queryKey('bad', oo.Bridge_GetStruct(), True)"] = Variant(-1);
  // For 'bad' the query answers -1 and adding the format is refused. The helper does not pass that
  // error on but returns 4, while a key that is found, such as 12, is returned as it is.
  automation.Failing.insert("doc.NumberFormats.addNew('bad', oo.Bridge_GetStruct())");
  EXPECT_EQ(iGetOONumberFormatId(manager, document, u"0,0").AsInteger(), 12);
  EXPECT_EQ(iGetOONumberFormatId(manager, document, u"bad").AsInteger(), 4);
  const Variant value = iCreateOOValue(manager, u"Hidden", Variant(true));
  EXPECT_EQ(automation.Calls.back(), "oo.Bridge_GetStruct().Value := True");
  // The helper returns the structure that carries name and value, not the boolean put into it.
  EXPECT_EQ(value.VarType(), varDispatch);
}

}  // namespace
