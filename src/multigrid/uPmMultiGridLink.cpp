// The grid's data link and the unit's text helpers: caption widths, the column widths text
// and the normalisation of typed numbers.
#include <algorithm>

#include "appservices/iAppContextGlobal.h"
#include "controls/iNCLDialogs.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "sys/data/DataSet.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/win/WinApi.h"

// Passes the data link's events on to the grid and supplies text and input helpers. The handlers
// hooked up in the constructor call the grid, which does the actual work; writing back is
// bracketed by the link's own flags. Column widths travel as text in design pixels, so they are
// unscaled on the way out and scaled again on the way in.
PM_CLASS_IMPL(TPmGridLink)

// --- Link ---

TPmGridLink::TPmGridLink(TPmMultiGrid* AGrid) : FGrid(AGrid) {
  OnActiveChanged = TNotifyEvent(this, &TPmGridLink::DoActiveChanged);
  OnDataSetChanged = TNotifyEvent(this, &TPmGridLink::DoDataSetChanged);
  OnDataSetScrolled = TPmDataSetScrollEvent(this, &TPmGridLink::DoDataSetScrolled);
  OnEditingChanged = TNotifyEvent(this, &TPmGridLink::DoEditingChanged);
  OnFocusControl = TPmDataSetFocusControlEvent(this, &TPmGridLink::DoFocusControl);
  OnRecordChanged = TFieldNotifyEvent(this, &TPmGridLink::DoRecordChanged);
  OnUpdateData = TNotifyEvent(this, &TPmGridLink::DoUpdateData);
  SetVisualControl(true);
}

// Undo has two levels: with FModified set, a record change without a particular field is signalled
// and the dataset is not cancelled; otherwise the dataset, if there is one, is cancelled.
void TPmGridLink::Reset() {
  if (FModified)
    RecordChanged(nullptr);
  else if (TDataSet* ds = DataSet())
    ds->Cancel();
}

void TPmGridLink::DoActiveChanged(TObject*) {
  if (FGrid) FGrid->LinkActive();
}

void TPmGridLink::DoDataSetChanged(TObject*) {
  if (FGrid) FGrid->DataChanged();
}

void TPmGridLink::DoDataSetScrolled(Integer Distance) {
  if (FGrid) FGrid->ScrollRows(Distance);
}

void TPmGridLink::DoEditingChanged(TObject*) {
  if (FGrid) FGrid->EditingChanged();
}

void TPmGridLink::DoFocusControl(TField** Field) {
  if (FGrid) FGrid->FocusControl(Field);
}

void TPmGridLink::DoRecordChanged(TField* Field) {
  if (FGrid) FGrid->RecordChanged(Field);
}

// FInUpdateData marks the time the grid is writing. Both flags fall on every way out, an exception
// included.
void TPmGridLink::DoUpdateData(TObject*) {
  FInUpdateData = true;
  TScopeExit atEnd([&] {
    FInUpdateData = false;
    FModified = false;
  });
  if (FModified && FGrid) FGrid->UpdateData();
}

// --- Helpers ---

Integer CaptionTextWidth(TPmMultiGrid* Grid, const String& AText) {
  // The margin is one X but at least 10 pixels: a 50-pixel text with a 7-pixel X gives 60, with a
  // 14-pixel X 64.
  return Grid->MeasureWithFont(
      [&](TCanvas* c) { return c->TextWidth(AText) + std::max(c->TextWidth(u"X"), 10); });
}

namespace {
bool UIScaled() {
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  return context && CFxDPIScaling::ScaleUI(context.get());
}

// Elastic columns get no entry. A column that is not visible gives its SaveWidth; a width of 120
// design pixels for A appends "A=120;".
void AppendWidths(String& AText, const std::vector<TPmMultiGridCustomColumn*>& AColumns) {
  for (TPmMultiGridCustomColumn* c : AColumns) {
    if (c->Elastic()) continue;
    const Integer width = c->Visible() ? c->Width() : c->SaveWidth();
    AText += c->Name() + u"=" + IntToStr(ToDesignPixels(width)) + u";";
  }
}
}  // namespace

Integer ToDesignPixels(Integer AWidth) { return UIScaled() ? CFxDPIScaling::UnscaleByFontHeight(AWidth) : AWidth; }

String GetColumnWidthsText(TPmMultiGrid* Grid) {
  String text;
  std::vector<TPmMultiGridCustomColumn*> columns;
  for (Integer i = 0; i < Grid->ColumnCount(); ++i) columns.push_back(Grid->GetColumn(i));
  AppendWidths(text, columns);
  AppendWidths(text, Grid->HiddenColumns());
  return text;
}

void SetColumnWidthsText(TPmMultiGrid* Grid, const String& AText) {
  String rest = AText;
  const bool scaled = UIScaled();
  while (!rest.empty()) {
    String token = uCoreFunc::GetToken(rest, u";");
    const size_t eq = token.find(u'=');
    // An entry without "=", with an unknown name or without a width of 0 or more is skipped.
    if (eq == String::npos) continue;
    const String name = token.substr(0, eq);
    Integer width = 0;
    if (name.empty() || !TryStrToInt(uCoreFunc::TrimChars(token.substr(eq + 1), u" "), width) || width < 0) continue;
    // The cap holds for the design width, before scaling.
    width = std::min(width, MaxStoredColumnWidth);
    for (Integer i = 0; i < Grid->ColumnCount(); ++i) {
      TPmMultiGridCustomColumn* c = Grid->GetColumn(i);
      if (CFxString::AnsiSame(c->Name(), name)) {
        c->SetWidth(scaled ? CFxDPIScaling::ScaleByFontHeight(width) : width);
        break;
      }
    }
  }
}

String NormalizeNumberText(const String& AText, const TFormatSettings& AFS) {
  size_t first = 0, last = AText.size();
  while (first < last && AText[first] <= u' ') ++first;
  while (last > first && AText[last - 1] <= u' ') --last;
  String result = AText.substr(first, last - first);
  const Char decimal = AFS.DecimalSeparator, thousands = AFS.ThousandSeparator;
  // With equal separators the removal would take the decimal sign too. With "." for thousands and
  // "," for decimals, "1.234,5" gives "1234,5".
  if (thousands != decimal) result = RemoveChar(result, thousands);
  // A point or comma that is neither separator is taken for the decimal sign: with a space and a
  // comma set, "1 234.5" gives "1234,5".
  for (const Char* sep : {u".", u","})
    if (decimal != sep[0] && thousands != sep[0]) result = ReplaceAll(result, sep, String(1, decimal));
  if (result.empty()) return u"0";
  if (result == u"-") return u"-0";
  return result;
}

String NormalizeNumberText(const String& AText) { return NormalizeNumberText(AText, ZOZFormatSettings::New()); }

String ReplaceAll(const String& AText, const String& AOld, const String& ANew) {
  // An empty pattern is found at every position without moving on, so the loop would not end.
  if (AOld.empty()) return AText;
  String result;
  size_t from = 0;
  // The search goes on behind the match in the source text, so a replacement that contains the
  // pattern is not replaced again.
  for (size_t at; (at = AText.find(AOld, from)) != String::npos; from = at + AOld.size()) {
    result.append(AText, from, at - from);
    result += ANew;
  }
  result.append(AText, from, String::npos);
  return result;
}

String RemoveChar(const String& AText, Char AChar) {
  String result = AText;
  result.erase(std::remove(result.begin(), result.end(), AChar), result.end());
  return result;
}

TShiftState GetShiftState() {
  TShiftState state = 0;
  // GetKeyState returns a negative value while the key is down.
  if (GetKeyState(VK_SHIFT) < 0) state |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) state |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) state |= ssAlt;
  return state;
}

void RemovePendingMessage(HWND AWnd, UINT AMsg) {
  // PeekMessage hands out WM_QUIT whatever the filter, so a quit taken here is posted again;
  // otherwise the message loop would not end.
  MSG msg{};
  if (PeekMessage(&msg, AWnd, AMsg, AMsg, PM_REMOVE) && msg.message == WM_QUIT)
    PostQuitMessage(static_cast<Integer>(msg.wParam));
}
