/*
 * Runs the suggestion drop-down of an edit. UpdateWhisperer fetches the roll's items for a text
 * and puts only their identifications into the list box, which calls back through
 * OnGetDataItemEvent for the item behind a string whenever it measures or paints. The strings and
 * fData therefore have to be refilled together. A refill goes in a fixed order: clear, fetch, add,
 * make the window, select, measure, resize. Keys reach the list as messages sent on by the popup,
 * and the choice goes back through GetValue.
 */
#include "editors/uPmRollComboEditPopup.h"

#include <algorithm>

#include "controls/iOstrelStylesACeManager.h"
#include "controls/uPmComponentHelpers.h"
#include "controls/uPmImageListACe.h"
#include "dynsql/iWhispererActuallySearched.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmPopupRollListBox)
PM_CLASS_IMPL(TPmRollComboEditPopup)

namespace {

// A logical font name, which Windows maps to an installed face.
constexpr const char16_t* kPopupFontName = u"MS Shell Dlg 2";

// Gives null without an application context or when the context offers no profilers;
// ProfiledForScope then measures nothing.
IPtr<IPmProfiler> ComponentsProfiler(TComponent* AComponent) {
  IPtr<IPmApplicationContext> app = TComponentHelper::GetAppContext(AComponent);
  IPtr<IPmProfilerACe> profilers;
  if (app && QueryExtension(app.get(), profilers)) return profilers->GetCPNTProfiler();
  return nullptr;
}

// A profiler section left on every way out.
[[nodiscard]] auto ProfiledForScope(IPtr<IPmProfiler> AProfiler, String AClass, String AMethod) {
  // The names are used here before the return statement moves them into the guard, which needs the
  // same pair again for ExitProc. The caller has to keep the guard in a variable, or the section
  // would end at once.
  if (AProfiler) AProfiler->EnterProc(AClass, AMethod, nullptr);
  return TScopeExit([profiler = std::move(AProfiler), cls = std::move(AClass), method = std::move(AMethod)] {
    if (profiler) profiler->ExitProc(cls, method, nullptr);
  });
}

// Turns a style's ordinal into its bit in the set: ordinal 1 gives the mask 2.
TFontStyles StyleBit(TFontStyle s) { return static_cast<TFontStyles>(1u << s); }

}  // namespace

// --- The list ---

TPmPopupRollListBox::TPmPopupRollListBox(TComponent* AOwner) : TImplements(AOwner) {
  SetEnabled(false);
  SetTabStop(false);
  SetHighLightRow(true);
  // Variable owner drawing lets each row have its own height, which rows with a header or a second
  // line need.
  SetStyle(lbOwnerDrawVariable);
  OnDrawItem = {this, &TPmPopupRollListBox::DoDrawItem};
  OnMeasureItem = {this, &TPmPopupRollListBox::DoMeasureItem};
  Font()->SetName(kPopupFontName);
  Font()->SetSize(fNormalFontSize);
  // Created before the load is tried, so the pointer is valid for drawing and for the destructor
  // even when the load fails.
  fFindImg = New<TBitmap>();
  try {
    TBitmapHelper::AssignFromNamedImageList(fFindImg, u"DBNavigatorImages", 6);
  } catch (const Exception&) {
    // Without the image list the loading mark stays blank.
  }
  // Keeps a square part of the picture. A bitmap left empty has no width, and DrawItemOn then
  // skips the mark.
  fFindImg->SetWidth(fFindImg->Height());
}

TPmPopupRollListBox::~TPmPopupRollListBox() { FreeAndNil(fFindImg); }

void TPmPopupRollListBox::CreateParams(TCreateParams& params) {
  // The inherited call fills in the styles first; masks applied before it would be overwritten.
  inherited::CreateParams(params);
  // Disabled for the keyboard, but a live window for the mouse. Flat and without a border: the
  // popup's height is that of its items, and items that fit need no scroll bar.
  params.Style &= ~(WS_TABSTOP | WS_DISABLED | WS_BORDER);
  params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

// Neither answer activates the window, so the edit keeps the focus. A press over an item is also
// eaten and only its release arrives; a press beside the items of a list with a vertical scroll
// bar goes through, so that the bar can be used.
void TPmPopupRollListBox::WMMouseActivate(TMessage& msg) {
  TPoint cursor{};
  // The message carries no position, so the cursor is read in screen coordinates and converted for
  // ItemAtPos.
  GetCursorPos(&cursor);
  const TPoint p = ScreenToClient(cursor);
  const bool scrollBar = (GetWindowLong(Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
  msg.Result = scrollBar && ItemAtPos(p, true) < 0 ? MA_NOACTIVATE : MA_NOACTIVATEANDEAT;
}

void TPmPopupRollListBox::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_MOUSEACTIVATE, TPmPopupRollListBox::WMMouseActivate)});
}

// Looked up on first use. A lookup that finds nothing is not remembered, so the next call asks
// again.
IPtr<IPmProfiler> TPmPopupRollListBox::GetProfiler() {
  if (!fProfiler) fProfiler = ComponentsProfiler(this);
  return fProfiler;
}

// A new filter changes only which words are bold, not the row heights, so a repaint is enough and
// nothing is measured again.
void TPmPopupRollListBox::SetFilterText(const String& Value) {
  if (Value == fFilter) return;
  fFilter = Value;
  Invalidate();
}

// The flag switches the text to italic and shows the mark in the header band, both of them matters
// of painting alone.
void TPmPopupRollListBox::SetIsLoading(bool Value) {
  if (Value == fIsLoading) return;
  fIsLoading = Value;
  Invalidate();
}

// Measures on a one-pixel bitmap with a copy of the list's font. It needs no list window and
// leaves the list's own font and canvas as they are.
Integer TPmPopupRollListBox::MeasureText(Integer ASize) {
  TOwned<TBitmap> bmp(New<TBitmap>());
  bmp->SetSize(1, 1);
  TCanvas* c = bmp->Canvas();
  c->Font()->Assign(Font());
  c->Font()->SetSize(ASize);
  return c->TextHeight(u"W");
}

// A negative height means not measured yet.
Integer TPmPopupRollListBox::NormalTextHeight() {
  if (fNormalHeightFont < 0) fNormalHeightFont = MeasureText(fNormalFontSize);
  return fNormalHeightFont;
}

Integer TPmPopupRollListBox::SmallTextHeight() {
  if (fSmallHeightFont < 0) fSmallHeightFont = MeasureText(fSmallFontSize);
  return fSmallHeightFont;
}

// Must agree with the layout in DrawItemOn. With text heights of 16 and 13, a plain row is 16 + 10
// = 26, a second line makes it 39, and a header adds 13 + 3 to give 55. A row whose item is not
// found keeps the plain height; an index out of range leaves Height untouched.
void TPmPopupRollListBox::DoMeasureItem(TWinControl*, Integer Index, Integer& Height) {
  if (!OnGetDataItemEvent || Index < 0 || Index >= Items()->Count()) return;
  IPtr<IPmWhispererItem> item = OnGetDataItemEvent(Items()->Strings(Index));
  Height = NormalTextHeight() + 10;
  if (!item) return;
  if (item->GetHasSecondaryRow()) Height += SmallTextHeight();
  if (!ZOZString::IsBlank(item->GetHaderCaption()) && !fIsOnlyAutoCompleteDataSource) Height += SmallTextHeight() + 3;
}

// Every row gets its height in the window, but only the first AMaxCalculateItem rows count in the
// sum: eight rows of 26 with a limit of 6 give 156. Without a window there is nowhere to store the
// heights, and the result is 0.
Integer TPmPopupRollListBox::MeasureItems(Integer AMaxCalculateItem) {
  auto section = ProfiledForScope(GetProfiler(), ClassName(), u"MeasureItems");
  if (!HandleAllocated() || !OnMeasureItem) return 0;
  Integer sum = 0;
  for (Integer i = 0; i < Items()->Count(); ++i) {
    // Starts from the default height, which stays when the handler sets none.
    Integer h = ItemHeight();
    OnMeasureItem(this, i, h);
    SendMessage(Handle(), LB_SETITEMHEIGHT, static_cast<WPARAM>(i), h);
    if (i < AMaxCalculateItem) sum += h;
  }
  Invalidate();
  return sum;
}

// Runs of blanks give no empty words, because a part is kept only when its end lies beyond its
// start: two words with three blanks between them give exactly two entries. An empty filter gives
// none.
std::vector<String> TPmPopupRollListBox::FilterWords(const String& AFilter) {
  std::vector<String> words;
  const String text = ZOZString::AnsiUpperCase(ZOZEncoding::RemoveDiacritics(AFilter));
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u' ', start);
    if (end == String::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Finds the next filter word from the current position, draws the text before it plainly and the
// word in bold, then goes on behind it. For the line "Nova Praha" and the word "PRA" the pieces
// are "Nova ", a bold "Pra" and "ha".
void TPmPopupRollListBox::DrawLine(TCanvas* ACanvas, const TRect& R, Integer& X, Integer Y, const String& ALine,
                                   const std::vector<String>& AWords) {
  const TFontStyles base = fIsLoading ? StyleBit(fsItalic) : TFontStyles(0);
  // Compared without diacritics and upper-cased; each letter keeps its place.
  const String folded = ZOZString::AnsiUpperCase(ZOZEncoding::RemoveDiacritics(ALine));
  // Places found in the folded text are used to cut the original. If folding changed the length,
  // they would not match, so the line is then drawn in one plain piece.
  const bool comparable = folded.size() == ALine.size();
  auto piece = [&](const String& text, TFontStyles style) {
    if (text.empty()) return;
    ACanvas->Font()->SetStyle(style);
    ACanvas->TextRect(TRect{X, R.Top, R.Right, R.Bottom}, X, Y, text);
    // Measured while the piece's style is still set, since bold text is usually wider than plain.
    X += ACanvas->TextWidth(text);
  };
  size_t pos = 0;
  while (comparable && pos < ALine.size()) {
    size_t best = String::npos, bestLen = 0;
    for (const String& w : AWords) {
      const size_t at = folded.find(w, pos);
      // The last word found at the earliest place wins.
      if (at != String::npos && (best == String::npos || at <= best)) {
        best = at;
        bestLen = w.size();
      }
    }
    if (best == String::npos) break;
    piece(ALine.substr(pos, best - pos), base);
    piece(ALine.substr(best, bestLen), static_cast<TFontStyles>(base | StyleBit(fsBold)));
    // FilterWords gives no empty words, so each round moves forward and the loop ends.
    pos = best + bestLen;
  }
  piece(ALine.substr(std::min(pos, ALine.size())), base);
  // The style is reset so that the next height measured and the next text drawn on this canvas do
  // not inherit bold or italic.
  ACanvas->Font()->SetStyle(0);
}

void TPmPopupRollListBox::DoDrawItem(TWinControl*, Integer Index, const TRect& Rect, TOwnerDrawStates State) {
  if (TCanvas* canvas = Canvas()) DrawItemOn(canvas, Index, Rect, State);
}

// Draws from top to bottom: the header band if there is one, then the background of the rest, the
// caption and the second line. An entry whose item is not found is left undrawn.
void TPmPopupRollListBox::DrawItemOn(TCanvas* canvas, Integer Index, const TRect& Rect, TOwnerDrawStates State) {
  if (!OnGetDataItemEvent || Index < 0 || Index >= Items()->Count()) return;
  IPtr<IPmWhispererItem> item = OnGetDataItemEvent(Items()->Strings(Index));
  if (!item) return;
  // An error text is no search hit, so none of its words are marked.
  const std::vector<String> words = item->GetIsError() ? std::vector<String>() : FilterWords(fFilter);
  TRect r = Rect;
  canvas->Font()->SetSize(fNormalFontSize);
  if (!ZOZString::IsBlank(item->GetHaderCaption()) && !fIsOnlyAutoCompleteDataSource) {
    // The band uses colours of its own; the former ones are put back below, before the row itself
    // is filled.
    const TColor brush = canvas->Brush()->Color(), font = canvas->Font()->Color();
    TColor back = cl3DLight, fore = clWindowText;
    IPtr<IPmApplicationContext> app = TComponentHelper::GetAppContext(this);
    IPtr<IPmOstrelStyleManagerACe> styles;
    if (app && QueryExtension(app.get(), styles)) {
      back = styles->GetOSTRELColor(u"acl_ActiveRecordWithoutFocusBack");
      fore = styles->GetOSTRELColor(u"acl_ActiveRecordWithoutFocusFont");
    }
    const TRect band{r.Left, r.Top, r.Right, r.Top + SmallTextHeight() + 5};
    canvas->Brush()->SetColor(back);
    canvas->Font()->SetColor(fore);
    canvas->FillRect(band);
    canvas->Font()->SetSize(fSmallFontSize);
    canvas->TextRect(band, r.Left + 20, r.Top + 3, item->GetHaderCaption());
    canvas->Font()->SetSize(fNormalFontSize);
    if (fIsLoading && fFindImg->Width() > 0) {
      const TRect dest{r.Left + 1, r.Top + 1, r.Left + 1 + fFindImg->Width(), r.Top + 1 + fFindImg->Height()};
      canvas->CopyRect(dest, fFindImg->Canvas(), TRect{0, 0, fFindImg->Width(), fFindImg->Height()});
    }
    // The rest of the row starts under the band, so the selection colour does not cover the
    // header.
    r.Top = band.Bottom;
    canvas->Brush()->SetColor(brush);
    canvas->Font()->SetColor(font);
  }
  // The item colours go to the list's own item canvas only.
  if (canvas == Canvas()) SetItemColors(Index, State, true);
  // Comes after SetItemColors, which would otherwise replace the red.
  if (item->GetIsError()) canvas->Font()->SetColor(clRed);
  canvas->FillRect(r);
  Integer y = r.Top + 5;
  Integer x = r.Left + 10;
  DrawLine(canvas, r, x, y, item->GetCaption(), words);
  y += canvas->TextHeight(u"W");
  const String second = item->GetSecondaryRow();
  if (!ZOZString::IsBlank(second)) {
    canvas->Font()->SetSize(fSmallFontSize);
    x = r.Left + 10;
    DrawLine(canvas, r, x, y, second, words);
  }
  canvas->Font()->SetSize(fNormalFontSize);
}

// --- The popup ---

TPmRollComboEditPopup::TPmRollComboEditPopup(TComponent* AOwner) : TImplements(AOwner) {
  // An empty collection stands in until the first fetch.
  fData = IPtr<IPmWhispererItems>(New<TPmWhispererItems>());
  fControl = New<TPmPopupRollListBox>(nullptr);
  fControl->SetProfiler(Profiler());
  fControl->SetAlign(alClient);
  fControl->SetTabOrder(0);
  fControl->SetColor(clWindow);
  fControl->SetParent(this);
  // Press and release both lead to ItemClick: when WMMouseActivate has the press eaten, the
  // release makes the choice.
  fControl->OnMouseDown = {this, &TPmRollComboEditPopup::ItemClick};
  fControl->OnMouseUp = {this, &TPmRollComboEditPopup::ItemClick};
  fControl->OnGetDataItemEvent = {this, &TPmRollComboEditPopup::FindDataItem};
  SetTabStop(false);
  SetEnabled(false);
  // As wide as the edit, but at least 160: an edit of 120 gives 160, one of 300 gives 300.
  SetWidth(std::max<Integer>(Editor() ? Editor()->Width() : 0, 160));
}

void TPmRollComboEditPopup::BeforeDestruction() {
  // The list is a child without owner: freed here, before the window frees its children.
  FreeAndNil(fControl);
  inherited::BeforeDestruction();
}

IPtr<IPmProfiler> TPmRollComboEditPopup::Profiler() {
  if (!fProfiler) fProfiler = ComponentsProfiler(this);
  return fProfiler;
}

IPtr<IPmWhispererItem> TPmRollComboEditPopup::FindDataItem(const String& AItemID) {
  return fData ? fData->FindItem(AItemID) : nullptr;
}

Integer TPmRollComboEditPopup::ItemCount() const { return fControl ? fControl->Items()->Count() : 0; }

// Refuses a nested call with false, because a fetch under way has already cleared the list and is
// about to refill it. True means that at least one item was added.
bool TPmRollComboEditPopup::UpdateWhisperer(const String& AText, const IPtr<IPmBusinessObject>& ADataObject) {
  if (fControl) fControl->SetIsLoading(false);
  if (fUpdatingWhisperer) return false;
  bool result;
  {
    TValueRollback updating(fUpdatingWhisperer, true);
    auto section = ProfiledForScope(Profiler(), ClassName(), u"InternalUpdateWhisperer");
    result = InternalUpdateWhisperer(AText, ADataObject);
  }
  // Marks the words the items were really searched by, which may differ from the typed text.
  // Without items the old filter stays.
  if (result) fControl->SetFilterText(fUseActuallySearched ? fActuallySearched : AText);
  return result;
}

bool TPmRollComboEditPopup::InternalUpdateWhisperer(const String& AText, const IPtr<IPmBusinessObject>& ADataObject) {
  // Read before the clear, which drops the selection.
  const Integer selected = fControl->ItemIndex();
  fControl->Items()->BeginUpdate();
  {
    // The clear has its own update bracket, so the list is not kept locked while the roll fetches.
    TScopeExit atEnd([&] { fControl->Items()->EndUpdate(); });
    fControl->Items()->Clear();
  }
  fUseActuallySearched = false;
  fActuallySearched.clear();
  bool result = false;
  if (IPtr<IPmRoll> roll = Roll()) {
    IPtr<IPmWhispererItems> items = roll->GetWhispererItems(AText, false, ADataObject);
    // A null answer becomes an empty collection, so the loop below needs no null check.
    fData = items ? items : IPtr<IPmWhispererItems>(New<TPmWhispererItems>());
    IPtr<IPmWhispererActuallySearched> searched;
    if (Supports(fData, searched)) {
      fUseActuallySearched = searched->GetUseActuallySearched();
      if (fUseActuallySearched) fActuallySearched = searched->GetActuallySearched();
    }
    // Must be set before MeasureItems, since it decides whether headers take up height.
    fControl->SetIsOnlyAutoCompleteDataSource(roll->HasOnlyAutoCompleteDataSource());
    fControl->Items()->BeginUpdate();
    TScopeExit atEnd([&] { fControl->Items()->EndUpdate(); });
    for (fData->First(); !fData->Eof(); fData->Next())
      if (IPtr<IPmWhispererItem> item = fData->GetItem()) {
        fControl->Items()->Add(item->GetIdentification());
        result = true;
      }
  }
  if (result) {
    // The heights live in the list's window: a first refill makes it.
    if (Parent() || HandleAllocated()) fControl->HandleNeeded();
    // The row number is kept, not the item: row 3 stays row 3 while the new list is long enough,
    // otherwise the first row is selected.
    fControl->SetItemIndex(selected < 0 || selected >= ItemCount() ? 0 : selected);
    // The items, a pixel above and below them, and the popup's one-pixel frame.
    const Integer height = fControl->MeasureItems(DisplayCount) + 4;
    // Six rows of 26 make 156, and with the extra 4 the popup is 160 high.
    if (height != Height()) SetHeight(height);
  }
  return result;
}

void TPmRollComboEditPopup::StartUpdateWhisperer() {
  if (fControl) fControl->SetIsLoading(true);
}

void TPmRollComboEditPopup::StopUpdateWhisperer() {
  if (fControl) fControl->SetIsLoading(false);
}

// Each opening starts at the first row, whatever the last refill had selected; an empty list stays
// without a selection.
void TPmRollComboEditPopup::Show(TPoint AOrigin) {
  fControl->SetItemIndex(-1);
  if (ItemCount() > 0) fControl->SetItemIndex(0);
  // Sliding open is left to the system's look; the popup simply appears.
  inherited::Show(AOrigin);
  // A roll without a width of its own keeps the edit's.
  if (IPtr<IPmRoll> roll = Roll(); roll && roll->GetWhispererMinWidth() > 0) SetWidth(roll->GetWhispererMinWidth());
  if (ItemCount() > DisplayCount) fControl->Invalidate();
}

// Gives an item object in every case, so callers tell "nothing chosen" by the ID and not by null;
// KeyDown does so with IsEmptyOID.
IPtr<IInterface> TPmRollComboEditPopup::GetValue() {
  const Integer index = fControl ? fControl->ItemIndex() : -1;
  if (index >= 0 && index < ItemCount())
    if (IPtr<IPmWhispererItem> item = FindDataItem(fControl->Items()->Strings(index))) return IPtr<IInterface>(item);
  IPtr<IPmWhispererItem> none(New<TPmWhispererItemAutoComplete>(u"0000000000", String(), String()));
  return IPtr<IInterface>(none);
}

// Sends the edit's keys on to the list, apart from those that move the caret in the text.
void TPmRollComboEditPopup::KeyDown(Word& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  // The inherited handler may have used up the key by setting it to 0.
  if (!fControl || AKey == 0) return;
  const bool ctrlOnly = AShift == TShiftState(ssCtrl);
  bool send = true;
  switch (AKey) {
    case VK_END:
    case VK_HOME:
      // Ctrl+Home and Ctrl+End move within the list and are consumed, so the edit does not act on
      // them as well.
      if (ctrlOnly) {
        AShift = 0;
        SendMessage(fControl->Handle(), WM_KEYDOWN, AKey, 0);
        AKey = 0;
        return;
      }
      // Plain Home and End stay with the edit. End also offers the selected caption as the edit's
      // text, except for the item that stands for no choice.
      send = false;
      if (AKey == VK_END && Visible() && fOnSetTextToEditEvent && ItemCount() > 0 && fControl->ItemIndex() >= 0) {
        IPtr<IPmWhispererItem> item;
        if (IPtr<IInterface> value = GetValue(); value && Supports(value, item) && !uCoreFunc::IsEmptyOID(item->GetID()))
          fOnSetTextToEditEvent(this, item->GetCaption());
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      send = false;
      break;
    default:
      break;
  }
  if (!send) return;
  LPARAM flags = 0;
  // Shift and Ctrl travel in the message's second parameter; both together give 12.
  if (AShift & ssShift) flags += 4;
  if (AShift & ssCtrl) flags += 8;
  SendMessage(fControl->Handle(), WM_KEYDOWN, AKey, flags);
}

// A click beside the items clears the selection and leaves the popup open; one on an item closes
// it with that item accepted.
void TPmRollComboEditPopup::ItemClick(TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
  const Integer index = fControl->ItemAtPos(TPoint{X, Y}, true);
  fControl->SetItemIndex(index);
  if (index >= 0) DoCloseUp(true);
}

namespace {
TNCLPopupWindow* NewRollComboEditPopup(TComponent* AOwner) { return New<TPmRollComboEditPopup>(AOwner); }
}  // namespace

// Other edits with suggestions (the grids' in-place editors) find the list through the hook.
void InitializeRollComboEditPopup() {
  TPmPopupRollListBox::RegisterMessages();
  TPmRollComboEditHooks hooks = RollComboEditHooks();
  // Fills the hook only when it is free, so a creator set earlier stays in place.
  if (!hooks.CreateRollPopup) {
    hooks.CreateRollPopup = &NewRollComboEditPopup;
    SetRollComboEditHooks(hooks);
  }
}

void FinalizeRollComboEditPopup() {
  TPmRollComboEditHooks hooks = RollComboEditHooks();
  // Takes back only its own creator and leaves another one alone.
  if (hooks.CreateRollPopup == &NewRollComboEditPopup) {
    hooks.CreateRollPopup = nullptr;
    SetRollComboEditHooks(hooks);
  }
}
