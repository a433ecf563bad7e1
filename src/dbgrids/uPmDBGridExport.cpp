// Exporting the grid's list to a spreadsheet program: the marked rows (or the current one)
// as tab-separated UTF-8 text in a temporary file, which the program found by automation
// imports; the grid is detached while the rows are read and put back on every way out.
#include "dbgrids/uPmDBGridExport.h"

#include <algorithm>
#include <cmath>

#include "appservices/uPellamCmdLine.h"
#include "controls/iNCLDialogs.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmWaitWin.h"
#include "datasets/uDataset.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridDetached.h"
#include "dbgrids/uPmDBGridGuards.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"
#include "runtime/iZOZFiles.h"
#include "runtime/uFileUtils.h"
#include "sys/system/ComObj.h"
#include "sys/system/FileSystem.h"
#include "sys/system/FloatText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/Streams.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

// Writes the chosen rows of a grid to a temporary text file and has Excel or an OpenOffice-type
// suite import it over OLE automation. ExportData picks the sequenced or the plain route, and both
// end in ExportRows, which collects the row identities, detaches the grid, builds the text and
// hands the file to ExportToSpreadsheet. That method chooses the program, and ExportToExcel and
// ExportToOffice set up the import with column types and formats from ExportColumnIsText and
// ExportColumnFormat. TExportText links the two halves: its row numbers have to match the lines of
// the file, because Excel gets multi-line cells rewritten by row and column. The temporary file
// has to exist until the import is done, and the grid is restored last, even after an exception.
const Char* const rsPmDBGridExportWait = u"Načítám data";
const Char* const rsPmDBGridExportPreparing = u"Příprava dat pro tabulkový procesor";
const Char* const rsPmDBGridExportError = u"Chyba";
const Char* const rsPmDBGridExportNoSpreadsheet = u"Nebyl nalezen žádný tabulkový procesor.";
const Char* const rsPmDBGridExportExcelFailed = u"Nepodařilo se spustit aplikaci MS-Excel.";
const Char* const rsPmDBGridExportOfficeFailed = u"Nepodařilo se spustit aplikaci OpenOffice.";

namespace {

// In Excel's own ColumnWidth units. ExportToExcel applies it after AutoFit, while ExportToOffice
// sets no upper limit.
constexpr Integer kExportMaxColumnWidth = 100;
constexpr Integer kExportFallbackFormatKey = 4;

// Text and general, as the spreadsheet's text import counts column types.
constexpr Integer kExportTypeGeneral = 1, kExportTypeText = 2;

// Narrower than what ExportColumnIsText calls text: a field of another non-numeric, non-date type
// is still imported as text, but gets no "@" format from ExportColumnFormat.
bool ExportIsTextField(TField* AField) {
  return AField->DataType() == ftString || AField->DataType() == ftWideString;
}

bool ExportIsDateField(TField* AField) {
  switch (AField->DataType()) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return true;
    default: return false;
  }
}

bool ExportIsDateExpression(TPmColumn* AColumn) {
  // A plain substring test on the upper-cased expression, so "$Date" and "$DATETIME" both count as
  // dates.
  return UpperCase(AColumn->ColExtender()->GetExpression()).find(u"$DATE") != String::npos;
}

bool ExportIsBlank(const String& AText) {
  // An empty mask counts as blank too, because all_of over nothing is true. Control characters and
  // tabs are blank here, while a no-break space is not.
  return std::all_of(AText.begin(), AText.end(), [](Char c) { return c <= u' '; });
}

// Every line break inside a cell becomes one blank, so the cell stays on its row.
String ExportFlattened(const String& ACell) {
  String r;
  r.reserve(ACell.size());
  for (size_t i = 0; i < ACell.size(); ++i) {
    const Char c = ACell[i];
    if (c == u'\r' || c == u'\n') {
      // A CR LF pair is consumed as one break, so "a\r\nb\nc" becomes "a b c" without a double
      // blank.
      if (c == u'\r' && i + 1 < ACell.size() && ACell[i + 1] == u'\n') ++i;
      r += u' ';
    } else {
      r += c;
    }
  }
  return r;
}

// The file must not exist yet, since exclusive creation fails on an existing name; that failure
// reaches ExportRows as an exception. An empty text still leaves a file with the leading mark in
// it.
void ExportWriteFile(const String& AFileName, const String& AText) {
  static const uint8_t bom[] = {0xEF, 0xBB, 0xBF};
  const UTF8String bytes = StringToUTF8(AText);
  // Only a new file: a name someone planted meanwhile is not written through.
  TFileStream file(AFileName, fmCreate | fmExclusive | fmNoFollow, 0600);
  file.WriteBuffer(bom, sizeof bom);
  if (!bytes.empty()) file.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

// The value of the switch, read as a number and truncated; 0 when absent or unreadable.
Integer ExportOfficeChoice() {
  const String text = Trim(GetCommandLineSwitchValue(u"ExportDataToOffice"));
  double value = 0;
  TFormatSettings fs = TFormatSettings::Invariant();
  // The finite check and the 1e9 limit come before the cast, because converting a double outside
  // the range of Integer is undefined. "1.9" gives 1, and "2e9" gives 0 like an absent switch.
  if (text.empty() || !TryStrToFloat(text, value, fs) || !std::isfinite(value) || std::fabs(value) > 1e9) return 0;
  return static_cast<Integer>(std::trunc(value));
}

// Looks up the class ID without starting the program, so a positive answer does not promise that
// it can be created. The two export methods therefore still catch a failing start.
bool ExportServerRegistered(const String& AProgID) {
  TGUID clsid;
  return CLSIDFromProgID(AProgID, clsid) == S_OK;
}

// Shared between WinActivate and its callback: Title goes in, Found comes out and stays 0 when no
// window matches.
struct TExportWindowSearch {
  String Title;
  HWND Found = 0;
};

// Returning true lets the enumeration go on, and false ends it at the first match. The title must
// be equal as a whole, including case. The pointer in AParam is to a local of WinActivate, which
// is fine because EnumWindows returns only after the last callback.
bool ExportFindWindow(HWND AWnd, LPARAM AParam) {
  auto* search = reinterpret_cast<TExportWindowSearch*>(AParam);
  if (GetWindowText(AWnd) != search->Title) return true;
  search->Found = AWnd;
  return false;
}

}  // namespace

// For "#,##0.00;-#,##0.00" the part before the semicolon is "#,##0.00". Its comma selects "# ##0"
// and the two zeros after the dot add ",00", giving "# ##0,00". In "0.0#" only the zero counts,
// not the "#", so the result is "0,0".
String iConvertDisplayFormatToExcelFormat(const String& ADisplayFormat) {
  if (ADisplayFormat.empty()) return u"@";
  const String part = ADisplayFormat.substr(0, ADisplayFormat.find(u';'));
  String result = part.find(u',') != String::npos ? u"# ##0" : u"0";
  const size_t dot = part.find(u'.');
  if (dot != String::npos) {
    const auto zeros = std::count(part.begin() + static_cast<std::ptrdiff_t>(dot) + 1, part.end(), u'0');
    if (zeros > 0) result += u"," + String(static_cast<size_t>(zeros), u'0');
  }
  return result;
}

// --- The office suite's helpers ---

Variant iCreateOOValue(const Variant& AOOApp, const String& AName, const Variant& AValue) {
  Variant value = OleCall(AOOApp, u"Bridge_GetStruct", {Variant(u"com.sun.star.beans.PropertyValue")});
  OleSet(value, u"Name", Variant(AName));
  OleSet(value, u"Value", AValue);
  return value;
}

Variant iGetOONumberFormatId(const Variant& AOOApp, const Variant& AOODoc, const String& ANumberFormat) {
  Variant locale = OleCall(AOOApp, u"Bridge_GetStruct", {Variant(u"com.sun.star.lang.Locale")});
  OleSet(locale, u"Language", Variant(String()));
  OleSet(locale, u"Country", Variant(String()));
  Variant formats = OleGet(AOODoc, u"NumberFormats");
  // queryKey answers -1 when the document has no such format, and only then is one added. A format
  // the suite refuses raises in addNew, and the fallback key keeps the export going.
  Integer key = OleCall(formats, u"queryKey", {Variant(ANumberFormat), locale, Variant(true)}).AsInteger();
  if (key == -1) {
    try {
      key = OleCall(formats, u"addNew", {Variant(ANumberFormat), locale}).AsInteger();
    } catch (const Exception&) {
      key = kExportFallbackFormatKey;
    }
  }
  return Variant(key);
}

bool WinActivate(const String& AWinTitle) {
  TExportWindowSearch search{AWinTitle};
  EnumWindows(&ExportFindWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.Found) return false;
  if (IsIconic(search.Found)) return ShowWindow(search.Found, SW_RESTORE);
  return SetForegroundWindow(search.Found);
}

String FileNameToOfficeURL(const String& AFileName) {
  String path = AFileName;
  std::replace(path.begin(), path.end(), u'\\', u'/');
  while (!path.empty() && path.front() == u'/') path.erase(0, 1);
  // Reserved and non-ASCII characters are escaped as UTF-8 bytes, so "#", "%" or a blank in
  // the name cannot change what is loaded.
  String url = u"file:///";
  // The bytes are taken as unsigned, which keeps b >> 4 within 0 to 15 as an index into the hex
  // digits. A "č" is two bytes in UTF-8 and comes out as "%C4%8D".
  for (unsigned char b : StringToUTF8(path)) {
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '.' || b == '_' || b == '~' || b == '/' || b == ':';
    if (plain) {
      url += static_cast<Char>(b);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      url += u'%';
      url += static_cast<Char>(hex[b >> 4]);
      url += static_cast<Char>(hex[b & 15]);
    }
  }
  return url;
}

// --- Collecting the rows ---

// A cell whose text had line breaks: the text as it was, its column (from 1) and its row
// (the titles are row 1).
struct TPmExportMultiLineCell {
  String Text;
  Integer Col = 0;
  Integer Row = 0;
};

struct TPmDBGrid::TExportText {
  String Text;
  std::vector<TPmExportMultiLineCell> MultiLineCells;
  Integer Row = 2;
};

void TPmDBGrid::ExportData(bool AWithQuestion, Integer ALimit) {
  ProfilerEnter(u"ExportData");
  TScopeExit atEnd([&] { ProfilerExit(u"ExportData"); });
  if (IsDataSetDriven() && CanCopyList()) {
    // Owned here for the whole export: the methods below fill and read the list through a plain
    // pointer, and re-marking at the end needs it once more.
    TOwned<TStringList> ids(New<TStringList>());
    if (IsDataSetSequenced())
      ExportDataSequenced(ids.get(), AWithQuestion, ALimit);
    else
      ExportDataNotSequenced(ids.get(), AWithQuestion, ALimit);
  }
}

void TPmDBGrid::ExportDataSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  ExportRows(AList, true);
}

void TPmDBGrid::ExportDataNotSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit) {
  ProfilerEnter(u"ExportDataNotSequenced");
  TScopeExit atEnd([&] { ProfilerExit(u"ExportDataNotSequenced"); });
  if (ConfirmCopy(AWithQuestion, ALimit)) ExportRows(AList, false);
}

// Adds one line to the text and moves the row number on by one, even when all its cells are empty.
// Both have to happen together, or the positions kept for multi-line cells would point to the
// wrong rows.
void TPmDBGrid::AppendExportRow(TDataSet* ADataSet, TStrings* AFields, TExportText& AText) {
  String line;
  for (Integer i = 0; i < AFields->Count(); ++i) {
    String plain;
    // No separator is added in this loop, so the tab has to come with the text CopyCell returns.
    // The second result, without it, is what is kept for rewriting the cell later.
    const String cell = CopyCell(ADataSet, AFields->Strings(i), &plain);
    if (cell.find_first_of(u"\r\n") != String::npos) {
      AText.MultiLineCells.push_back({plain, i + 1, AText.Row});
      line += ExportFlattened(cell);
    } else {
      line += cell;
    }
  }
  while (!line.empty() && line.back() == u'\t') line.pop_back();
  AText.Text += line + u"\r\n";
  ++AText.Row;
}

void TPmDBGrid::ExportRows(TStrings* AList, bool ASequenced) {
  TDataSet* ds = GetDataSet();
  auto* data = dynamic_cast<TPmDataDataSet*>(ds);
  // Taken before the grid is detached. It tells rows the user marked from a current row that
  // merely stands in for them, so that an unmarked grid is not left with a marked row afterwards.
  const bool wasMarked = SelectedRows()->Count() > 0;
  IPtr<IPmBookmarkList> marks;
  Integer count = 0;
  if (data) {
    FillSortedStringsFromSelectedRows(AList);
    count = AList->Count();
  } else {
    // In the data set's order, as the copy takes them.
    marks = CFxSpecializedCollectionsFactory::NewBookmarkList();
    FillSortedListFromSelectedRows(marks);
    count = marks->GetCount();
  }
  IPtr<IPmDataParametersAccess> parameters;
  // Stays null when the data set does not offer the interface, and the rows are then sought one by
  // one by ID. A sequenced export does not ask for it at all.
  if (data && !ASequenced) Supports(static_cast<TObject*>(data), parameters);
  // Rows of a data data set come back by ID: a restricted read replaces its items.
  const TPmDetachedGrid::TPlace place = ASequenced ? TPmDetachedGrid::TPlace::recNo
                                        : data     ? TPmDetachedGrid::TPlace::id
                                                   : TPmDetachedGrid::TPlace::bookmark;
  TPmDetachedGrid detached(this, place, true);
  TOwned<TStringList> fields(New<TStringList>());
  // Whatever is raised while reading or exporting is kept here, so that the grid is restored first
  // and the exception goes on to the caller afterwards.
  std::exception_ptr failure;
  try {
    TExportText text;
    String title;
    BuildCopyFieldList(ds, fields.get(), title);
    text.Text = title + u"\r\n";
    {
      // The inner block ends this wait window before the spreadsheet methods open their own.
      auto wait = pm_dbgrid::WaitWinForScope(String(), rsPmDBGridExportWait, count);
      if (data && parameters) {
        TOwned<TPmParameters> saved(New<TPmParameters>());
        saved->Assign(parameters->GetDataParameters());
        TOwned<TPmParameters> allowed(New<TPmParameters>());
        allowed->NewFromDataType(dtObject, u"_AllowedStrings")->SetAsObject(AList);
        // Set up before the restricted parameters go in, so the former ones return even when that
        // call raises. It is declared after both trees and so runs before they are destroyed.
        TScopeExit atEnd([&] { parameters->SetDataParameters(saved.get()); });
        parameters->SetDataParameters(allowed.get());
        for (ds->First(); !ds->Eof(); ds->Next()) {
          AppendExportRow(ds, fields.get(), text);
          StepWaitWin();
        }
      } else if (data) {
        for (Integer i = 0; i < AList->Count(); ++i) {
          // An ID that is no longer found adds no line and no row number, but the wait window
          // still advances, since its total counted all IDs.
          if (data->SeekID(AList->Strings(i))) AppendExportRow(ds, fields.get(), text);
          StepWaitWin();
        }
      } else {
        Integer i = 0;
        // A stale bookmark is removed rather than skipped, so i stays put and the next one moves
        // into its place. The list then holds only the bookmarks that were valid, which is what
        // the re-marking below uses.
        while (i < marks->GetCount()) {
          const TBookmark b = marks->GetItem(i);
          if (ds->BookmarkValid(b)) {
            ds->GotoBookmark(b);
            AppendExportRow(ds, fields.get(), text);
            ++i;
          } else {
            marks->Delete(i);
          }
          StepWaitWin();
        }
      }
    }
    // The rows stay the user's while the program imports them: a folder of our own (0700,
    // random name) holds the file (0600); both go with the last reference.
    IPtr<IPmTempFile> file =
        CFxTempFile::NewWithFileNameWithSubdir(ZOZTempFunc::NewTempFileName() + u".xls", false, false);
    ExportWriteFile(file->GetPath(), text.Text);
    ExportToSpreadsheet(fields.get(), file->GetPath(), ds, text);
  } catch (...) {
    failure = std::current_exception();
  }
  fields.reset();
  // Stays empty when nothing was marked. The lambdas capture locals by reference, so Restore has
  // to call them before this method returns.
  std::function<void()> markAgain;
  if (wasMarked && data)
    markAgain = [&] {
      if (AList->Count() > 0) SelectRows(AList);
    };
  else if (wasMarked)
    markAgain = [&] {
      for (Integer i = 0; i < marks->GetCount(); ++i) SelectedRows()->SelectBookmark(marks->GetItem(i));
    };
  detached.Restore(markAgain);
  if (failure) std::rethrow_exception(failure);
}

// --- The spreadsheet program ---

bool TPmDBGrid::ExportColumnIsText(TDataSet* ADataSet, const String& AEntry) {
  // A field of that name decides alone, and a column is looked up only when there is none. A
  // calculated column with the mask "0.00" is not text, while one with neither a mask nor "$DATE"
  // is.
  if (TField* f = AEntry.empty() ? nullptr : ADataSet->FindField(AEntry))
    return !dynamic_cast<TNumericField*>(f) && !ExportIsDateField(f);
  if (TPmColumn* column = AEntry.empty() ? nullptr : PmColumns()->GetColumnByIdentificator(AEntry))
    return !ExportIsDateExpression(column) && ExportIsBlank(column->ColExtender()->GetDisplayMask());
  // Whatever is neither a number nor a date is text, so no cell can turn into a formula.
  return true;
}

// An empty result means that the column's format is left as the import made it, which is how dates
// are treated. A field that is found ends the search, even if its type has no format here.
String TPmDBGrid::ExportColumnFormat(TDataSet* ADataSet, const String& AEntry) {
  if (AEntry.empty()) return String();
  if (TField* f = ADataSet->FindField(AEntry)) {
    if (auto* numeric = dynamic_cast<TNumericField*>(f)) return iConvertDisplayFormatToExcelFormat(numeric->DisplayFormat());
    if (ExportIsTextField(f)) return u"@";
    return String();
  }
  if (TPmColumn* column = PmColumns()->GetColumnByIdentificator(AEntry))
    if (!ExportIsDateExpression(column)) return iConvertDisplayFormatToExcelFormat(column->ColExtender()->GetDisplayMask());
  return String();
}

void TPmDBGrid::ExportToSpreadsheet(TStrings* AFields, const String& AFileName, TDataSet* ADataSet,
                                    const TExportText& AText) {
  const Integer choice = ExportOfficeChoice();
  bool driven = false;
  bool excelTried = false;
  // A choice of 1 tries Excel without asking whether it is registered, and 0 tries it only if it
  // is. With 2 or any other number Excel is left out.
  if (choice == 1 || (choice == 0 && ExportServerRegistered(u"Excel.Application"))) {
    excelTried = true;
    driven = ExportToExcel(AFields, AFileName, ADataSet, AText);
  }
  // Also the way on when Excel could not be started. A choice of 2 tries the suite
  // unconditionally; any other value needs it to be registered.
  if ((!excelTried || !driven) && (choice == 2 || ExportServerRegistered(u"com.sun.star.ServiceManager")))
    driven = ExportToOffice(AFields, AFileName, ADataSet);
  if (!driven)
    ShowMessageDialog(rsPmDBGridExportError, rsPmDBGridExportNoSpreadsheet, ZOZMessageBox::mdError,
                      NCLDialog::GetParentForm(this), false, 0);
}

// Returns false only when Excel cannot be started, so that the caller can try the other program.
// Errors in later automation calls are raised and reach ExportRows.
bool TPmDBGrid::ExportToExcel(TStrings* AFields, const String& AFileName, TDataSet* ADataSet,
                              const TExportText& AText) {
  auto wait = pm_dbgrid::WaitWinForScope(u"Excel", u"Hledání aplikace MS-Excel");
  Variant app;
  try {
    app = CreateOleObject(u"Excel.Application");
  } catch (const Exception&) {
    ShowMessageDialog(rsPmDBGridExportError, rsPmDBGridExportExcelFailed, ZOZMessageBox::mdError,
                      NCLDialog::GetParentForm(this), false, 0);
    return false;
  }
  SetWaitWinText(rsPmDBGridExportPreparing);
  const Integer n = AFields->Count();
  OleSet(app, u"Visible", Variant(false));
  OleCall(OleGet(app, u"Workbooks"), u"Add");
  const Variant sheet = OleGet(app, u"ActiveSheet");
  const Variant table = OleCall(OleGet(sheet, u"QueryTables"), u"Add",
                                {Variant(u"TEXT;" + AFileName), OleGet(sheet, u"Cells", {Variant(1), Variant(1)})});
  OleSet(table, u"Name", Variant(u"Seznam"));
  OleSet(table, u"SaveData", Variant(true));
  OleSet(table, u"AdjustColumnWidth", Variant(true));
  // 65001 is the UTF-8 code page and matches what ExportWriteFile wrote; with another one the
  // accented letters would be misread.
  OleSet(table, u"TextFilePlatform", Variant(65001));
  OleSet(table, u"TextFileStartRow", Variant(1));
  OleSet(table, u"TextFileTabDelimiter", Variant(true));
  OleSet(table, u"TextFileSemicolonDelimiter", Variant(false));
  OleSet(table, u"TextFileCommaDelimiter", Variant(false));
  OleSet(table, u"TextFileSpaceDelimiter", Variant(false));
  Variant types = Variant::CreateArray({TVarArrayBound{0, n}}, varInteger);
  // The array counts from 0 in the order of the fields, whereas the sheet's columns count from 1,
  // hence i + 1 further down.
  for (Integer i = 0; i < n; ++i)
    types.PutElement({i}, Variant(ExportColumnIsText(ADataSet, AFields->Strings(i)) ? kExportTypeText
                                                                                   : kExportTypeGeneral));
  OleSet(table, u"TextFileColumnDataTypes", types);
  OleSet(table, u"TextFileTrailingMinusNumbers", Variant(true));
  OleCall(table, u"Refresh");
  for (Integer i = 0; i < n; ++i) {
    const String format = ExportColumnFormat(ADataSet, AFields->Strings(i));
    if (!format.empty()) OleSet(OleGet(sheet, u"Columns", {Variant(i + 1)}), u"NumberFormat", Variant(format));
  }
  // The file held these cells with blanks for their line breaks, and here they get the original
  // text back. This follows the column formats, because a format set on the whole column
  // afterwards would replace the "@" of the single cell.
  for (const TPmExportMultiLineCell& cell : AText.MultiLineCells) {
    const Variant target = OleGet(sheet, u"Cells", {Variant(cell.Row), Variant(cell.Col)});
    // As text, so a value that begins like a formula stays what it was.
    OleSet(target, u"NumberFormat", Variant(u"@"));
    OleSet(target, u"Value", Variant(cell.Text));
  }
  // Fitted once the values and formats are final, since both affect the width. The loop then cuts
  // a column of 140 down to 100 and leaves one of 60 alone.
  OleCall(OleGet(OleGet(sheet, u"Cells"), u"EntireColumn"), u"AutoFit");
  for (Integer c = 1; c <= n; ++c) {
    const Variant column = OleGet(sheet, u"Columns", {Variant(c)});
    if (OleGet(column, u"ColumnWidth").AsDouble() > kExportMaxColumnWidth)
      OleSet(column, u"ColumnWidth", Variant(kExportMaxColumnWidth));
  }
  OleSet(app, u"Visible", Variant(true));
  WinActivate(OleGet(OleGet(OleGet(app, u"Workbooks"), u"Application"), u"Caption").AsString());
  return true;
}

// Returns false only when the suite cannot be started; later errors are raised. It is not given
// the multi-line cells, so in this program they keep blanks in place of their line breaks.
bool TPmDBGrid::ExportToOffice(TStrings* AFields, const String& AFileName, TDataSet* ADataSet) {
  auto wait = pm_dbgrid::WaitWinForScope(u"OpenOffice", u"Hledání aplikace OpenOffice");
  Variant manager, desktop;
  try {
    manager = CreateOleObject(u"com.sun.star.ServiceManager");
    desktop = OleCall(manager, u"CreateInstance", {Variant(u"com.sun.star.frame.Desktop")});
  } catch (const Exception&) {
    ShowMessageDialog(rsPmDBGridExportError, rsPmDBGridExportOfficeFailed, ZOZMessageBox::mdError,
                      NCLDialog::GetParentForm(this), false, 0);
    return false;
  }
  SetWaitWinText(rsPmDBGridExportPreparing);
  const Integer n = AFields->Count();
  // TAB-separated, double quotes, UTF-8, from line 1; then the type of every column, text
  // for all that are neither numbers nor dates.
  String options = u"9,34,76,1,";
  if (n == 0) options += u"1/1";
  // Adds number/type pairs counted from 1. For a text, a numeric and a text column the whole
  // string is "9,34,76,1,1/2/2/1/3/2".
  for (Integer i = 0; i < n; ++i) {
    if (i > 0) options += u"/";
    options += IntToStr(i + 1) + u"/" +
               IntToStr(ExportColumnIsText(ADataSet, AFields->Strings(i)) ? kExportTypeText : kExportTypeGeneral);
  }
  Variant properties = Variant::CreateArray({TVarArrayBound{0, 3}}, varVariant);
  properties.PutElement({0}, iCreateOOValue(manager, u"FilterName", Variant(u"Text - txt - csv (StarCalc)")));
  properties.PutElement({1}, iCreateOOValue(manager, u"FilterOptions", Variant(options)));
  // The document is loaded unseen and shown at the very end, once formats and widths are set.
  properties.PutElement({2}, iCreateOOValue(manager, u"Hidden", Variant(true)));
  const Variant document =
      OleCall(desktop, u"loadComponentFromURL",
              {Variant(FileNameToOfficeURL(AFileName)), Variant(u"_blank"), Variant(0), properties});
  const Variant sheet = OleCall(OleCall(document, u"getSheets"), u"getByIndex", {Variant(0)});
  const Variant columns = OleCall(sheet, u"getColumns");
  for (Integer i = 0; i < n; ++i) {
    const String format = ExportColumnFormat(ADataSet, AFields->Strings(i));
    if (format.empty()) continue;
    const Variant column = OleCall(columns, u"getByIndex", {Variant(i)});
    const Variant key = iGetOONumberFormatId(manager, document, format);
    OleCall(column, u"setPropertyValue", {Variant(u"NumberFormat"), key});
  }
  // A separate pass after the formats, because they change how wide the shown values are. Columns
  // count from 0 here, unlike in Excel.
  for (Integer i = 0; i < n; ++i)
    OleCall(OleCall(columns, u"getByIndex", {Variant(i)}), u"setPropertyValue",
            {Variant(u"OptimalWidth"), Variant(true)});
  const Variant frame = OleCall(OleCall(document, u"getCurrentController"), u"getFrame");
  OleCall(OleCall(frame, u"getContainerWindow"), u"setVisible", {Variant(true)});
  return true;
}
