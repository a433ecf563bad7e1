/*
 * Builds a row of left-aligned parts showing the current record against the total and the number
 * of marked rows, and sizes the panel to their widths. The number setters store a value, rewrite
 * captions, place the labels again and then resize the panel; a size message repeats the layout
 * and resize steps. When the paging event answers true, a button stands in for the record part,
 * and its click asks two further events for the count and the position. The total has to be set
 * before the position, since a total of zero forces the position to zero.
 */
#include "dbgrids/uPmInfoGridPanel.h"

#include "controls/iNCLDialogs.h"
#include "editors/uPmBevel.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPanel.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TPmInfoGridPanel)

const Char* const rsInfoGridRecord = u"Záznam: ";
const Char* const rsInfoGridNoRecords = u"Žádné záznamy";
const Char* const rsInfoGridOf = u"z ";
const Char* const rsInfoGridMarked = u"Označeno: ";
const Char* const rsInfoGridCountButton = u"Počet záznamů";
const Char* const rsInfoGridCountHint = u"Zobrazí počet záznamů v databázi vyhovujících vybranému filtru.";
const Char* const rsInfoGridFilteredHint =
    u"Způsob filtrování seznamu neumožňuje zobrazit\r\npočet záznamů a aktuální pozici.";

namespace {
// The active style is asked only when the style manager is enabled; with styling off the answer is
// false.
bool SystemStyled() { return TStyleManager::Enabled() && TStyleManager::ActiveStyle()->IsSystemStyle(); }
// The trailing space keeps the number apart from the text after it: 12 becomes "12 ".
String Number(Integer AValue) { return IntToStr(AValue) + u" "; }
}  // namespace

// The panel owns the part and the part owns its bevel, so neither is freed by hand. The bevel is
// added only under the system style, even when ABevel asks for it.
TPmPanel* TPmInfoGridPanel::NewPart(bool ABevel) {
  TPmPanel* part = New<TPmPanel>(this);
  part->SetParent(this);
  part->SetAlign(alLeft);
  part->SetBevelInner(bvNone);
  part->SetBevelOuter(bvNone);
  if (ABevel && SystemStyled()) {
    TPmBevel* bevel = New<TPmBevel>(part);
    bevel->SetParent(part);
    bevel->SetAlign(alClient);
    bevel->SetShape(bsBox);
    bevel->SetStyle(bsRaised);
  }
  part->SetPanelColor(SystemStyled() ? pcTabSheetGray : pcTransparent);
  return part;
}

TPmLabel* TPmInfoGridPanel::NewLabel(TPmPanel* AParent, const String& ACaption, bool ABold) {
  TPmLabel* label = New<TPmLabel>(AParent);
  label->SetParent(AParent);
  label->SetLayout(tlCenter);
  label->SetCaption(ACaption);
  if (ABold) {
    // The style is a bit set, so bold is added to whatever styles the font already has.
    label->Font()->SetStyle(label->Font()->Style() | (1u << fsBold));
    label->Font()->SetHeight(CFxDPIScaling::UnscaleByFontHeight(label->Font()->Height()));
  }
  return label;
}

TPmInfoGridPanel::TPmInfoGridPanel(TComponent* AOwner) : TNCLInfoGridPanel(AOwner) {
  fLeftTextSpace = 5;
  fAutoSize = true;
  // No real count equals -1, so the SetSelectedCount(0) at the end gets past its equality test and
  // hides the marked part.
  fSelectedCount = -1;
  fMultiSelect = false;
  fFiltered = false;
  SetBounds(Left(), Top(), 269, 25);
  fSummaryPanel = NewPart(true);
  fLabelSummaryDesc = NewLabel(fSummaryPanel, String(), false);
  fActual = NewLabel(fSummaryPanel, u"0 ", true);
  fLabelSummaryDividerDesc = NewLabel(fSummaryPanel, rsInfoGridOf, false);
  fAll = NewLabel(fSummaryPanel, u"0 ", true);
  LayoutSummary();
  fSpacePanel = NewPart(false);
  fSpacePanel->SetWidth(5);
  fSelectedPanel = NewPart(true);
  fLabelSelectedDesc = NewLabel(fSelectedPanel, String(u" ") + rsInfoGridMarked, false);
  fSelected = NewLabel(fSelectedPanel, u"0 ", true);
  LayoutSelected();
  fRecordCountButton = New<TPmButton>(this);
  fRecordCountButton->SetName(u"btnRecordCount");
  fRecordCountButton->SetParent(this);
  fRecordCountButton->SetAlign(alLeft);
  fRecordCountButton->OnClick = TNotifyEvent(this, &TPmInfoGridPanel::RecordCountButtonClick);
  fRecordCountButton->SetVisible(false);
  fRecordCountButton->SetHint(rsInfoGridCountHint);
  fRecordCountButton->SetShowHint(true);
  fRecordCountButton->Font()->SetHeight(CFxDPIScaling::UnscaleByFontHeight(fRecordCountButton->Font()->Height()));
  InitRecordCountButtonCaption();
  fAllCount = 0;
  SetSelectedCount(0);
  SetActual(0);
}

// The layout runs again because loading may have changed properties after the constructor placed
// the labels. The count goes back to -1 so that setting 0 is not skipped as unchanged.
void TPmInfoGridPanel::Loaded() {
  TNCLInfoGridPanel::Loaded();
  LayoutSummary();
  fSelectedCount = -1;
  SetSelectedCount(0);
  ResizePanel();
}

// Without a handler the data set counts as not paging.
bool TPmInfoGridPanel::IsPaging() { return OnIsPagingDataSet && OnIsPagingDataSet(); }

void TPmInfoGridPanel::UpdateSummaryTexts(bool ANoRows) {
  // The filtered state is tested first, so it wins over an empty total.
  if (fFiltered) {
    fLabelSummaryDesc->SetCaption(String());
    fLabelSummaryDividerDesc->SetCaption(String());
    fAll->SetCaption(String());
    fActual->SetCaption(u"???");
    SetHint(rsInfoGridFilteredHint);
    SetParentShowHint(false);
    SetShowHint(true);
  } else if (ANoRows) {
    fLabelSummaryDesc->SetCaption(String(u" ") + rsInfoGridNoRecords);
    fLabelSummaryDividerDesc->SetCaption(String());
    fActual->SetCaption(String());
    fAll->SetCaption(String());
  } else {
    fLabelSummaryDesc->SetCaption(String(u" ") + rsInfoGridRecord);
    fLabelSummaryDividerDesc->SetCaption(rsInfoGridOf);
  }
}

void TPmInfoGridPanel::SetAllCount(Integer Value) {
  // A paging data set has no known total: the value passed in is dropped and 0 is stored.
  if (IsPaging()) {
    fAllCount = 0;
    fSummaryPanel->SetVisible(false);
    fRecordCountButton->SetVisible(true);
  } else {
    fAllCount = Value;
    if (Value != 0) {
      UpdateSummaryTexts(false);
      fAll->SetCaption(Number(Value));
    } else {
      UpdateSummaryTexts(true);
      fActualNumber = 0;
    }
  }
  LayoutSummary();
  ResizePanel();
}

void TPmInfoGridPanel::SetActual(Integer Value) {
  if (IsPaging()) {
    fActualNumber = 0;
    return;
  }
  // A total of zero overrides the value: SetActual(5) then stores 0 and shows the no-records text.
  if (fAllCount == 0) {
    fActualNumber = 0;
    UpdateSummaryTexts(true);
  } else {
    if (Value == fActualNumber) return;
    fActualNumber = Value;
    UpdateSummaryTexts(false);
    fActual->SetCaption(Number(Value));
  }
  LayoutSummary();
  ResizePanel();
}

void TPmInfoGridPanel::SetSelectedCount(Integer Value) {
  if (Value == fSelectedCount) return;
  if (Value <= 0) {
    fSpacePanel->SetVisible(false);
    fSelectedPanel->SetVisible(false);
  } else {
    // The parts are placed only when the marked part goes from hidden to shown; later counts just
    // change the number.
    if (!fSelectedPanel->Visible()) {
      // Each part moved to x = 0 lands left of the ones before: count part, gap, marked part.
      fSelectedPanel->SetVisible(true);
      fSelectedPanel->SetLeft(0);
      fSpacePanel->SetVisible(true);
      fSpacePanel->SetLeft(0);
      if (IsPaging()) {
        fRecordCountButton->SetVisible(true);
        fRecordCountButton->SetLeft(0);
      } else {
        fSummaryPanel->SetVisible(true);
        fSummaryPanel->SetLeft(0);
        fRecordCountButton->SetVisible(false);
      }
    }
    if (fSelectedPanel->Visible()) fSelected->SetCaption(Number(Value));
    if (!IsPaging()) UpdateSummaryTexts(fAllCount == 0 && !fFiltered);
  }
  LayoutSelected();
  ResizePanel();
  fSelectedCount = Value;
}

void TPmInfoGridPanel::SetMultiSelect(bool Value) {
  if (Value == fMultiSelect) return;
  fMultiSelect = Value;
  if (!Value) {
    fSelectedPanel->SetVisible(false);
    fSpacePanel->SetVisible(false);
    ResizePanel();
  }
}

// Puts the plain caption back in place of the numbers a click left there.
void TPmInfoGridPanel::InitRecordCountButtonCaption() {
  fRecordCountButton->SetCaption(rsInfoGridCountButton);
  AdaptButtonWidth();
}

// Goes through the button's own click, so a hidden button means no event is asked.
void TPmInfoGridPanel::UpdateRecordCount() {
  if (fRecordCountButton->Visible()) fRecordCountButton->Click();
}

void TPmInfoGridPanel::RecordCountButtonClick(TObject*) {
  // A missing handler counts as 0. The answers go only into the caption, not into the stored total
  // and position. Count 120 at position 7 gives "Záznam: 7 z 120"; a count of 0 gives the
  // no-records text whatever the position.
  Integer count = OnRecordCount ? OnRecordCount() : 0;
  Integer position = OnRecordPosition ? OnRecordPosition() : 0;
  if (count != 0)
    fRecordCountButton->SetCaption(
        Format(String(rsInfoGridRecord) + u"%0:d " + rsInfoGridOf + u"%1:d", {position, count}));
  else
    fRecordCountButton->SetCaption(rsInfoGridNoRecords);
  AdaptButtonWidth();
}

void TPmInfoGridPanel::AdaptButtonWidth() {
  // An auto-sizing label without a parent measures the caption, and the holder frees it on return.
  // A text width of 80 with a scaled pixel of 1 makes the button 80 + 1 + 23 = 104 wide.
  TOwned<TPmLabel> probe(New<TPmLabel>(nullptr));
  probe->Font()->SetName(u"MS Shell Dlg 2");
  probe->SetAutoSize(true);
  probe->SetCaption(fRecordCountButton->Caption());
  Integer width = probe->Width() + CFxDPIScaling::ScaleByFontHeight(1);
  fRecordCountButton->SetWidth(width + 23);
  ResizePanel();
}

void TPmInfoGridPanel::LayoutSummary() {
  // A hidden part keeps its old positions, so code that shows it must do so before the layout
  // call.
  if (!fSummaryPanel || !fSummaryPanel->Visible()) return;
  Integer H = Height() - 2 * BorderWidth();
  auto centre = [H](TPmLabel* l) { return (H - l->Height()) / 2; };
  // Each label starts 2 pixels after the end of the one before, so the order of these steps
  // matters. With a left space of 5 and widths 40, 12, 10 and 20, the labels start at 5, 47, 61
  // and 73, and the part becomes 95 wide.
  fLabelSummaryDesc->SetLeft(fLeftTextSpace);
  fLabelSummaryDesc->SetTop(centre(fLabelSummaryDesc));
  fActual->SetLeft(fLabelSummaryDesc->Left() + fLabelSummaryDesc->Width() + 2);
  fActual->SetTop(centre(fActual));
  fLabelSummaryDividerDesc->SetLeft(fActual->Left() + fActual->Width() + 2);
  fLabelSummaryDividerDesc->SetTop(fLabelSummaryDesc->Top());
  fAll->SetLeft(fLabelSummaryDividerDesc->Left() + fLabelSummaryDividerDesc->Width() + 2);
  fAll->SetTop(centre(fAll));
  fSummaryPanel->SetWidth(fAll->Left() + fAll->Width() + 2);
}

void TPmInfoGridPanel::LayoutSelected() {
  if (!fSelectedPanel || !fSelectedPanel->Visible()) return;
  Integer H = Height() - 2 * BorderWidth();
  fLabelSelectedDesc->SetLeft(fLeftTextSpace);
  fLabelSelectedDesc->SetTop((H - fLabelSelectedDesc->Height()) / 2);
  fSelected->SetLeft(fLabelSelectedDesc->Left() + fLabelSelectedDesc->Width() + 2);
  fSelected->SetTop((H - fSelected->Height()) / 2);
  fSelectedPanel->SetWidth(fSelected->Left() + fSelected->Width() + 2);
}

void TPmInfoGridPanel::ResizePanel() {
  // The button is created last, so testing it also covers the marked part and the gap, which are
  // used below without a test.
  if (!fAutoSize || !fSummaryPanel || !fRecordCountButton) return;
  Integer width = IsPaging() ? fRecordCountButton->Width() : fSummaryPanel->Width();
  // With a record part of 95, a marked part of 80 and a gap of 5, the panel becomes 180 wide.
  if (fSelectedPanel->Visible()) width += fSelectedPanel->Width() + fSpacePanel->Width();
  SetWidth(width);
}

void TPmInfoGridPanel::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SIZE && !fInSize && fSummaryPanel) {
    // The resize below sends its own WM_SIZE.
    fInSize = true;
    // Clears the flag on every way out, including an exception; left set, it would stop later size
    // messages from laying out the parts.
    TScopeExit atEnd([&] { fInSize = false; });
    LayoutSummary();
    LayoutSelected();
    ResizePanel();
  }
  TNCLInfoGridPanel::WndProc(Message);
}
