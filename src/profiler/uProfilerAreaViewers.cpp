/*
 * Detail viewers for a selected row of profiling statistics. Each form builds its controls in the
 * constructor, makes its decoder in DoAfterCreate and fills the controls in DoUpdateData, which
 * uses the decoder unchecked and so must come last. There the decoder first has to match the
 * recorded method text; its getters are read only after that. Two forms then find the SQL class
 * through the area and show the command that the call stands for, the third shows the call's data
 * as a hexadecimal dump.
 */
#include "profiler/uProfilerAreaViewers.h"

#include "backend/uDescriptors.h"
#include "controls/uNCLLabel.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmPanel.h"
#include "grids/uPmStringGrid.h"
#include "profiler/iProfilerAreas.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "scriptingeditor/uPmSynSQLSyn.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmProfilerPSAAreaForm)
PM_CLASS_IMPL(TPmProfilerAppServerAreaForm)
PM_CLASS_IMPL(TPmProfilerTCPAreaForm)

namespace {

TPmPanel* NewPanel(TComponent* AOwner, TWinControl* AParent, const String& AName) {
  auto* panel = New<TPmPanel>(AOwner);
  panel->SetName(AName);
  panel->SetCaption(String());
  panel->SetBevelOuter(bvNone);
  panel->SetParent(AParent);
  panel->SetAlign(alClient);
  return panel;
}

// Returns the editor and hands back its highlighter through ASQL; both are created with AOwner as
// owner.
TPmSynEdit* NewSQLText(TComponent* AOwner, TWinControl* AParent, TPmSynSQLSyn*& ASQL) {
  ASQL = New<TPmSynSQLSyn>(AOwner);
  ASQL->SetName(u"synSQL");
  auto* editor = New<TPmSynEdit>(AOwner);
  editor->SetName(u"synText");
  editor->SetParent(AParent);
  editor->SetAlign(alClient);
  editor->SetReadOnly(true);
  editor->SetScrollBars(ssBoth);
  editor->Font()->SetName(u"Courier New");
  editor->Gutter()->SetShowLineNumbers(true);
  editor->SetHighlighter(ASQL);
  return editor;
}

// The SQL class of the call's class text, through the area that made the viewer (its
// repository look-up); nil when the area has none or the repository lacks the class.
TPmPersistSQLClassDescriptor* OpenSQLClass(const IPtr<IPmProfilerAreaFrame>& AArea,
                                           const IPtr<IPmProfilerMathodCallData>& ACallData) {
  auto* area = dynamic_cast<TPmRepositoryProfilerArea*>(static_cast<IInterface*>(AArea.get()));
  return area ? area->OpenSQLClassOf(ACallData->GetClass()) : nullptr;
}

// The same action code can name two different commands, one in the object actions and one in the
// class actions, so the flag has to come from the same decoded call as the code.
String ActionCommand(TPmPersistSQLClassDescriptor* ADescriptor, bool AObjectAction, Integer ACode) {
  return AObjectAction ? ADescriptor->GetCmdObjectAction(ACode) : ADescriptor->GetCmdClassAction(ACode);
}

// The bytes of a hexadecimal text up to its first pair that is not one (recorded data may
// be cut or foreign).
TBytes HexBytes(const String& AText) {
  TBytes bytes;
  auto digit = [](Char c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  // Stops before an unpaired last digit: "4A6" gives the single byte 4A. Either case of letter is
  // accepted.
  for (size_t i = 0; i + 1 < AText.size(); i += 2) {
    const int hi = digit(AText[i]), lo = digit(AText[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<Byte>(hi << 4 | lo));
  }
  return bytes;
}

String Hex(UInt64 AValue, int ADigits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  String r(static_cast<size_t>(ADigits), u'0');
  // Fills from the right, four bits a digit, so the result is zero-padded and higher digits that
  // don't fit are dropped: 26 with two digits gives "1A", 5 gives "05".
  for (int i = ADigits - 1; i >= 0; --i, AValue >>= 4) r[static_cast<size_t>(i)] = kDigits[AValue & 15];
  return r;
}

}  // namespace

// --- PA ---

TPmProfilerPSAAreaForm::TPmProfilerPSAAreaForm(TComponent* AOwner) : TPmProfilerAreaForm(AOwner) {
  // Named, so that a script finds its controls in the profiler window.
  SetName(u"PmProfilerPSAAreaForm");
  lblDescription->SetVisible(false);
  pnBottom = NewPanel(this, pnFrame, u"pnBottom");
  cbxWordWrap = New<TPmCheckBox>(this);
  cbxWordWrap->SetName(u"cbxWordWrap");
  cbxWordWrap->SetParent(pnBottom);
  // Takes the bottom edge, so that the client-aligned editor made below fills the rest of the
  // panel.
  cbxWordWrap->SetAlign(alBottom);
  cbxWordWrap->SetCaption(u"Zalamování řádků");
  cbxWordWrap->OnClick = TNotifyEvent(this, &TPmProfilerPSAAreaForm::cbxWordWrapClick);
  synText = NewSQLText(this, pnBottom, synSQL);
}

void TPmProfilerPSAAreaForm::DoAfterCreate() { fDecoder = IPtr<TPmPADecoder>(New<TPmPADecoder>()); }

TWinControl* TPmProfilerPSAAreaForm::GetFocusControl() { return synText; }

void TPmProfilerPSAAreaForm::cbxWordWrapClick(TObject*) {
  const bool wrap = cbxWordWrap->Checked();
  synText->SetWordWrap(wrap);
  // Going through ssNone makes the next call a real change even when the bars already have the
  // wanted value. Wrapped text needs no horizontal bar.
  synText->SetScrollBars(ssNone);
  synText->SetScrollBars(wrap ? ssVertical : ssBoth);
}

// Splits the parameters at character 30 and each item at its first "=" only. With that character
// written as |, "ID=5|Name=a=b" gives "ID:" with 5 on the next line, a rule of 80 hyphens, then
// "Name:" with a=b below it. An empty text would still give a lone ":", so the caller checks for
// it first.
String TPmProfilerPSAAreaForm::LayoutParams(const String& AParams) {
  String result;
  size_t start = 0;
  while (true) {
    const size_t end = AParams.find(Char(30), start);
    const String item = AParams.substr(start, end == String::npos ? String::npos : end - start);
    if (start > 0) result += u"\r\n" + String(80, u'-') + u"\r\n";
    // An item without "=" shows whole as its name.
    const size_t eq = item.find(u'=');
    result += (eq == String::npos ? item : item.substr(0, eq)) + u":\r\n" +
              (eq == String::npos ? String() : item.substr(eq + 1));
    if (end == String::npos) break;
    start = end + 1;
  }
  return result;
}

void TPmProfilerPSAAreaForm::DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) {
  const IPtr<IPmProfilerMathodCallData> call = AMS->GetMethodCallData();
  String text;
  if (fDecoder->Match(call->GetMethod())) {
    // Without an SQL class the command stays empty, but the parameters below are still shown.
    if (auto* sql = OpenSQLClass(fProfilerArea, call))
      text = ActionCommand(sql, fDecoder->IsObjectAction(), fDecoder->GetActionCode());
    const String params = fDecoder->GetParams();
    if (!params.empty()) {
      // A command that is nothing but {SQL} gives way to the parameters; without parameters it
      // stays visible.
      if (SameText(Trim(text), u"{SQL}")) text.clear();
      if (!text.empty()) text += u"\r\n";
      text += LayoutParams(params);
    }
  }
  // Set even when nothing matched, which clears the text of the row shown before.
  synText->SetText(text);
}

// --- SRV ---

TPmProfilerAppServerAreaForm::TPmProfilerAppServerAreaForm(TComponent* AOwner) : TPmProfilerAreaForm(AOwner) {
  SetName(u"PmProfilerAppServerAreaForm");
  lblDescription->SetVisible(false);
  synText = NewSQLText(this, pnFrame, synSQL);
}

void TPmProfilerAppServerAreaForm::DoAfterCreate() { fDecoder = IPtr<TPmSRVDecoder>(New<TPmSRVDecoder>()); }

TWinControl* TPmProfilerAppServerAreaForm::GetFocusControl() { return synText; }

void TPmProfilerAppServerAreaForm::DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) {
  const IPtr<IPmProfilerMathodCallData> call = AMS->GetMethodCallData();
  String text;
  if (fDecoder->Match(call->GetMethod())) {
    if (auto* sql = OpenSQLClass(fProfilerArea, call)) {
      const String name = fDecoder->GetMethodName();
      // Names are compared without regard to case. A name outside this chain, or a class that
      // isn't found, leaves the editor empty.
      if (SameText(name, u"Load") || SameText(name, u"Test"))
        text = sql->CmdSelect();
      else if (SameText(name, u"ObjectCount"))
        text = sql->CmdAllIDs();
      else if (SameText(name, u"Insert"))
        text = sql->CmdInsert();
      else if (SameText(name, u"Save"))
        text = sql->CmdUpdate();
      else if (SameText(name, u"Delete"))
        text = sql->CmdDelete();
      else if (SameText(name, u"Action"))
        text = ActionCommand(sql, fDecoder->IsObjectAction(), fDecoder->GetActionCode());
    }
  }
  synText->SetText(text);
}

// --- TCP ---

TPmProfilerTCPAreaForm::TPmProfilerTCPAreaForm(TComponent* AOwner) : TPmProfilerAreaForm(AOwner) {
  SetName(u"PmProfilerTCPAreaForm");
  lblDescription->SetVisible(false);
  pnBottom = NewPanel(this, pnFrame, u"pnBottom");
  grdData = New<TPmStringGrid>(this);
  grdData->SetName(u"grdData");
  grdData->SetParent(pnBottom);
  grdData->SetAlign(alClient);
  // One column for the offset, 24 for bytes and one for the characters. DoUpdateData derives the
  // bytes per row from this count, so changing it changes the dump's width too.
  grdData->SetColCount(26);
  grdData->SetFixedRows(0);
  grdData->SetRowCount(1);
  grdData->SetDefaultColWidth(20);
  grdData->SetDefaultRowHeight(20);
  grdData->Font()->SetName(u"Consolas");
  // goColSizing is a bit position, hence the shift; clearing it keeps users from dragging the
  // column widths.
  grdData->SetOptions(grdData->Options() & ~TGridOptions(1u << goColSizing));
  grdData->SetClickSort(false);
}

void TPmProfilerTCPAreaForm::DoAfterCreate() {
  fDecoder = IPtr<TPmTCPDecoder>(New<TPmTCPDecoder>());
  // The canvas must have the grid's font before the measuring, or the widths would follow another
  // font.
  grdData->Canvas()->SetFont(grdData->Font());
  const Integer w = grdData->Canvas()->TextWidth(u"M");
  // Room for eight digits and the colon, plus a margin: with an M 8 pixels wide, 82 pixels here
  // and 8 * 26 + 8 = 216 for the last column.
  grdData->SetColWidths(0, 9 * w + 10);
  grdData->SetColWidths(grdData->ColCount() - 1, w * grdData->ColCount() + 8);
}

TWinControl* TPmProfilerTCPAreaForm::GetFocusControl() { return grdData; }

// Each row holds an offset, ABytesPerRow byte cells and the characters. "414200" at two bytes a
// row gives "00000000:", "41", "42", "AB" and then "00000002:", "00", an empty cell, ".".
std::vector<std::vector<String>> TPmProfilerTCPAreaForm::DumpRows(const String& AHexText, size_t ABytesPerRow) {
  std::vector<std::vector<String>> rows;
  const TBytes bytes = HexBytes(AHexText);
  // A step of zero would never advance the loop below.
  if (ABytesPerRow == 0) return rows;
  for (size_t start = 0; start < bytes.size(); start += ABytesPerRow) {
    std::vector<String>& row = rows.emplace_back();
    row.reserve(ABytesPerRow + 2);
    row.push_back(Hex(start, 8) + u":");
    String chars;
    for (size_t at = start; at < start + ABytesPerRow; ++at) {
      const bool has = at < bytes.size();
      row.push_back(has ? Hex(bytes[at], 2) : String());
      // Only a zero byte turns into a dot; other bytes, control codes included, become the
      // character of the same number.
      if (has) chars += bytes[at] == 0 ? u'.' : static_cast<Char>(bytes[at]);
    }
    row.push_back(chars);
  }
  return rows;
}

void TPmProfilerTCPAreaForm::DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) {
  const IPtr<IPmProfilerMathodCallData> call = AMS->GetMethodCallData();
  const auto rows = DumpRows(fDecoder->Match(call->GetMethod()) ? fDecoder->GetData() : String(),
                             static_cast<size_t>(grdData->ColCount() - 2));
  // A call without data hides the whole panel, and the grid keeps its old cells unseen until a
  // later call has rows.
  pnBottom->SetVisible(!rows.empty());
  if (rows.empty()) return;
  // Rows come padded to the full column count, so the loops overwrite every cell and nothing of
  // the previous dump remains.
  grdData->SetRowCount(static_cast<Integer>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      grdData->SetCells(static_cast<Integer>(c), static_cast<Integer>(r), rows[r][c]);
}
