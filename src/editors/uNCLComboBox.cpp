/*
 * Ties a Windows combo box to one dataset field. DataChange brings the field's value in through
 * SetComboText, which selects an item or sets the text; Change, Click and the key handlers put the
 * link into edit mode, and UpdateData stores GetComboText in the field. A value the user may not
 * see is replaced by a mask, for which the style may be swapped for a time. The edit part is a
 * window of its own, so its procedure is replaced to pass clipboard and undo messages on to the
 * combo box. InitializeNCLComboBox registers handlers, properties and the style hook, and
 * FinalizeNCLComboBox takes them back.
 */
#include "editors/uNCLComboBox.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "controls/iPmValidationCharObject.h"
#include "appservices/uPmLog.h"
#include "editors/uCtlFunc.h"
#include "editors/uNCLComboBoxStyleHook.h"
#include "sys/data/DB.h"
#include "sys/data/DBConsts.h"
#include "sys/os/Clock.h"
#include "sys/system/LocaleText.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/TypedPair.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustComboBox)
PM_CLASS_IMPL(TNCLComboBox)

namespace {
// Stands in for the value of a field that is not accessible, both in the live control (DataChange)
// and in painted copies (WMPaint).
constexpr Char kProtectedText[] = u"*****";


// The first line equal to the text without regard to case; -1 when none.
Integer IndexOfText(TStrings* list, const String& text) {
  // When several lines differ only in case the lowest index wins, so a later duplicate can never
  // be reached from a field value.
  for (Integer i = 0; i < list->Count(); ++i)
    if (AnsiSameText(list->Strings(i), text)) return i;
  return -1;
}

// The control characters a bound key press lets through without editing: all but Backspace,
// Ctrl+V, Ctrl+X.
bool PassiveControlChar(Char key) { return key < 32 && key != 8 && key != 22 && key != 24; }
// The edit parts of the combo boxes, watched so that their clipboard and undo operations
// reach the combo box itself.
struct TEditPart {
  HWND Combo;
  // The procedure the edit part had before, needed both to handle its messages and to put it back
  // on release.
  WNDPROC Previous;
};
// Guards the map below. It is not recursive, so it must not be held while a window procedure runs.
std::mutex gEditPartsLock;
std::unordered_map<HWND, TEditPart>& EditParts() {
  static std::unordered_map<HWND, TEditPart> parts;
  return parts;
}

// The edit part handles the message first, through its former procedure; only then is a cut,
// paste, clear or undo repeated to the combo box, where GuardedEdit takes it up.
LRESULT EditPartProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TEditPart part{};
  {
    // The entry is copied and the lock given up before the former procedure is called, because
    // that procedure can send this window further messages and come back here on the same thread.
    std::lock_guard guard(gEditPartsLock);
    auto it = EditParts().find(wnd);
    if (it == EditParts().end()) return DefWindowProc(wnd, msg, wParam, lParam);
    part = it->second;
    // WM_NCDESTROY is the last message a window receives. Dropping the entry keeps a later window
    // with the same handle value from being taken for a watched one; the copy in part still
    // carries this message through.
    if (msg == WM_NCDESTROY) EditParts().erase(it);
  }
  const LRESULT result = CallWindowProc(part.Previous, wnd, msg, wParam, lParam);
  if (msg == WM_CUT || msg == WM_PASTE || msg == WM_CLEAR || msg == WM_UNDO) SendMessage(part.Combo, msg, 0, 0);
  return result;
}

void WatchEditPart(HWND combo, HWND edit) {
  if (!edit) return;
  std::lock_guard guard(gEditPartsLock);
  // A second watch would store EditPartProc as its own predecessor, and every message would then
  // call itself without end.
  if (EditParts().count(edit)) return;
  // The swap and the new entry share one hold of the lock, so no lookup can find the procedure
  // replaced but the entry absent.
  const auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWL_WNDPROC, reinterpret_cast<NativeInt>(&EditPartProc)));
  EditParts()[edit] = TEditPart{combo, previous};
}

// Puts the former procedure back and forgets the window; a null handle or a window that was never
// watched is ignored.
void ReleaseEditPart(HWND edit) {
  if (!edit) return;
  std::lock_guard guard(gEditPartsLock);
  auto it = EditParts().find(edit);
  if (it == EditParts().end()) return;
  SetWindowLongPtr(edit, GWL_WNDPROC, reinterpret_cast<NativeInt>(it->second.Previous));
  EditParts().erase(it);
}
}  // namespace

TNCLCustComboBox::TNCLCustComboBox(TComponent* owner) : TImplements(owner) {
  // Allows a grid to paint copies of the control, which WMPaint serves.
  fControlStyle |= csReplicatable;
  fValues = New<TStringList>();
  fValues->OnChange = {this, &TNCLCustComboBox::ValuesChange};
  // Goes through this class's SetStyle so that fOrigComboBoxStyle starts out with the same value
  // as the style.
  SetStyle(csDropDown);
}

TNCLCustComboBox::~TNCLCustComboBox() = default;

void TNCLCustComboBox::BeforeDestruction() {
  FreeAndNil(fValues);
  FreeAndNil(fDataLink);
  inherited::BeforeDestruction();
}

// --- The link ---

void TNCLCustComboBox::CreateDataLink() {
  // The link is made when a field name or data source is first set, so a box that never gets
  // either has none. Code that uses fDataLink must therefore test Bound() or the pointer first.
  if (fDataLink) return;
  fDataLink = New<TPmFieldDataLink>();
  fDataLink->SetControl(this);
  fDataLink->OnDataChange = {this, &TNCLCustComboBox::LinkDataChange};
  fDataLink->OnEditingChange = {this, &TNCLCustComboBox::LinkEditingChange};
  fDataLink->OnUpdateData = {this, &TNCLCustComboBox::LinkUpdateData};
}

String TNCLCustComboBox::DataField() const { return fDataLink ? fDataLink->FieldName() : String(); }

void TNCLCustComboBox::SetDataField(const String& value) {
  CreateDataLink();
  fDataLink->SetFieldName(value);
}

TDataSource* TNCLCustComboBox::DataSource() const { return fDataLink ? fDataLink->DataSource() : nullptr; }

void TNCLCustComboBox::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // The old source stops reporting to this control before the new one starts. The registration is
  // what lets Notification clear the link when the source is destroyed.
  if (TDataSource* old = fDataLink->DataSource()) old->RemoveFreeNotification(this);
  fDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
}

TField* TNCLCustComboBox::Field() const { return Bound() ? fDataLink->Field() : nullptr; }

bool TNCLCustComboBox::Bound() const {
  return TComponentHelper::IsDataLinkBound(const_cast<TNCLCustComboBox*>(this), fDataLink);
}

bool TNCLCustComboBox::Accessible() const {
  return TComponentHelper::IsDataLinkFieldAccessible(const_cast<TNCLCustComboBox*>(this), fDataLink);
}

// --- The value ---

String TNCLCustComboBox::GetComboText() {
  // Without Values an editable box gives what is typed. Otherwise the selected index decides,
  // Values running parallel to Items: with Items "Yes", "No" and Values "1", "0", index 1 shows
  // "No" and gives "0". No selection, or an index beyond the end of Values, gives an empty string.
  if (EditableStyle() && !EnableValues()) return Text();
  const Integer i = ItemIndex();
  if (i < 0 || (EnableValues() && i >= fValues->Count())) return String();
  return EnableValues() ? fValues->Strings(i) : Items()->Strings(i);
}

void TNCLCustComboBox::SetComboText(const String& value, bool AProtected) {
  // An unchanged value is left alone, which spares the selection and the ValueChanged event. The
  // protected text skips this test and is always set.
  if (!AProtected && value == GetComboText()) return;
  if (Style() != csDropDown) {
    // Painting is held back while the selection moves, to avoid flicker. The scope exit turns it
    // on again even if an event handler run by SetItemIndex throws.
    const bool redraw = Style() != csSimple && HandleAllocated();
    if (redraw) SendMessage(Handle(), WM_SETREDRAW, 0, 0);
    Integer i = -1;
    {
      TScopeExit atEnd([&] {
        if (redraw) SendMessage(Handle(), WM_SETREDRAW, 1, 0);
        Invalidate();
      });
      if (!AProtected && !value.empty()) i = IndexOfText(EnableValues() ? fValues : Items(), value);
      // Values may be longer than Items: a match at index 3 with only three items has nothing to
      // select and counts as none.
      if (i >= Items()->Count()) i = -1;
      SetItemIndex(i);
    }
    if (i >= 0) return;
  }
  // Without an edit part a text that matches no item cannot be shown, so the box stays with
  // nothing selected.
  if (!EditableStyle()) return;
  // Selecting the matching item gives the edit part the item's letter case; choosing none
  // empties the edit part, so it goes before the text.
  const Integer i = value.empty() ? -1 : IndexOfText(Items(), value);
  if (i >= 0) {
    SetText(value);
    SetItemIndex(i);
    return;
  }
  // SetItemIndex raises ValueChanged itself; the direct call covers the case where no item was
  // selected to begin with.
  if (ItemIndex() != -1) SetItemIndex(-1);
  else ValueChanged();
  SetText(value);
}

void TNCLCustComboBox::DataChange() {
  // An open list is not disturbed while the user is choosing. WndProc calls this again once the
  // list closes without an edit under way.
  if (Style() != csSimple && DroppedDown()) return;
  if (Bound() && fDataLink->Field()) {
    if (Accessible()) {
      // Undoes the style swap made below for a protected value.
      if (Style() != fOrigComboBoxStyle) SetStyle(fOrigComboBoxStyle);
      SetComboText(fDataLink->Field()->Text(), false);
    } else {
      // A pure drop-down list can show nothing but its items, so it becomes csDropDown while the
      // mask is displayed. The flag tells SetStyle to keep the original style on record for the
      // way back.
      if (Style() == csDropDownList) {
        fDataProtectionChangingStyle = true;
        TScopeExit atEnd([&] { fDataProtectionChangingStyle = false; });
        SetStyle(csDropDown);
      }
      SetComboText(kProtectedText, true);
    }
    return;
  }
  if (Style() != fOrigComboBoxStyle) SetStyle(fOrigComboBoxStyle);
  // Without a field the box is emptied at run time; in the designer it shows its own name unless
  // an item is selected.
  if (!(ComponentState() & csDesigning)) {
    SetComboText(String(), false);
    return;
  }
  const Integer i = ItemIndex();
  if (i < 0) SetText(Name());
}

void TNCLCustComboBox::UpdateData() {
  if (Bound() && fDataLink->Field()) fDataLink->Field()->SetText(GetComboText());
}

// The state belongs to the edit part's window, so nothing happens before that exists; CreateWnd
// applies it again for each new window.
void TNCLCustComboBox::SetEditReadOnly(bool value) {
  if (!HandleAllocated()) return;
  if (HWND edit = EditHandle()) SendMessage(edit, EM_SETREADONLY, value, 0);
}

void TNCLCustComboBox::EditingChange() {
  if (Bound() && EditableStyle()) SetEditReadOnly(!fDataLink->Editing());
}

void TNCLCustComboBox::ValuesChange(TObject*) {
  // Other Values can make the same field value match a different item, so the field is read again.
  if (EnableValues() && Bound()) DataChange();
}

void TNCLCustComboBox::ValueChanged() {
  if (OnValueChanged) OnValueChanged(this);
}

// --- Properties ---

bool TNCLCustComboBox::ReadOnly() const {
  return TComponentHelper::GetDataLinkReadOnly(const_cast<TNCLCustComboBox*>(this), fDataLink, FReadOnly);
}

void TNCLCustComboBox::SetReadOnly(bool value) {
  // The requested state is kept apart from the effective one. If false is asked for while the
  // field is not accessible, the box turns read-only, gray, disabled and out of the tab order;
  // when access returns, CorrectAccessible passes the stored false again and all of that is
  // undone.
  fBaseReadOnly = value;
  const bool effective = value || !Accessible();
  FReadOnly = effective;
  SetEditReadOnly(effective);
  SetColor(effective ? cl3DLight : clWindow);
  SetEnabled(!effective);
  SetTabStop(!effective);
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, fDataLink, effective);
}

// Copies the lines into the existing list, so fValues keeps its identity and its OnChange handler.
void TNCLCustComboBox::SetValues(TStrings* value) { fValues->Assign(value); }

void TNCLCustComboBox::SetItems(TStrings* value) {
  inherited::SetItems(value);
  DataChange();
}

void TNCLCustComboBox::SetItemIndex(Integer value) {
  inherited::SetItemIndex(value);
  ValueChanged();
}

void TNCLCustComboBox::SetStyle(TComboBoxStyle value) {
  // Raised before anything changes, so a refused csSimple leaves the present style in place.
  if (value == csSimple && Bound() && fDataLink->DataSourceFixed()) DatabaseError(DBConsts::SNotReplicatable, this);
  inherited::SetStyle(value);
  if (!fDataProtectionChangingStyle) fOrigComboBoxStyle = value;
}

void TNCLCustComboBox::SortItems() {
  // Sorting takes place in a separate list that carries each object along with its text. Values
  // keeps its order, so a box that pairs the two lists by index must reorder Values to match.
  TOwned<TStringList> sorted{New<TStringList>()};
  TStrings* items = Items();
  for (Integer i = 0; i < items->Count(); ++i) sorted->AddObject(items->Strings(i), items->Objects(i));
  sorted->Sort();
  TUpdateBracket updating(items);
  items->Clear();
  for (Integer i = 0; i < sorted->Count(); ++i) items->AddObject(sorted->Strings(i), sorted->Objects(i));
}

bool TNCLCustComboBox::IsTextStored() {
  return TComponentHelper::IsDataCaptionStored(this, fDataLink, Text());
}

void TNCLCustComboBox::CorrectAccessible() { SetReadOnly(fBaseReadOnly); }
bool TNCLCustComboBox::IsDataLinkBound() { return Bound(); }
bool TNCLCustComboBox::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, fDataLink); }
void TNCLCustComboBox::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, fDataLink, Value); }

// --- Notifications ---

void TNCLCustComboBox::Change() {
  // Editing starts before the inherited call so that an OnChange handler already finds the record
  // in edit mode; the link is marked as modified afterwards.
  if (Bound()) fDataLink->Edit();
  inherited::Change();
  if (Bound()) fDataLink->Modified();
  ValueChanged();
}

void TNCLCustComboBox::Click() {
  // The dataset may refuse to edit, which is why Editing() is tested before anything is written.
  if (Bound()) fDataLink->Edit();
  inherited::Click();
  // The chosen value reaches the field without leaving the control.
  if (Bound() && fDataLink->Editing()) {
    fDataLink->Modified();
    fDataLink->UpdateRecord();
  }
}

void TNCLCustComboBox::DropDown() {
  inherited::DropDown();
  if (!HandleAllocated()) return;
  Integer width = fDroppedWidth;
  // A width of -1 means the list is measured. With a widest text of 180, a thumb height of 17 and
  // a scroll bar of 17, 40 items at 30 visible lines give 214. A box 250 wide still gets 250,
  // since the list is never made narrower than the control.
  if (width == -1) {
    TOwned<TControlCanvas> canvas{New<TControlCanvas>()};
    canvas->SetControl(this);
    // The canvas has a font of its own; without this the texts would be measured in the wrong one.
    canvas->Font()->Assign(Font());
    Integer widest = 0;
    TStrings* items = Items();
    for (Integer i = 0; i < items->Count(); ++i) widest = std::max(widest, canvas->TextWidth(items->Strings(i)));
    width = widest + GetSystemMetrics(SM_CYVTHUMB);
    if (DropDownCount() < items->Count()) width += GetSystemMetrics(SM_CXVSCROLL);
  }
  SendMessage(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(width, Width())), 0);
}

// --- Keys ---

void TNCLCustComboBox::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  if (!Bound() || !(key == 8 || (key >= 32 && key <= 255))) return;
  // Up (38) and Down (40) move the selection without typing a character, so KeyPress never sees
  // them. If the dataset refuses to edit, the key is dropped and the selection stays.
  if ((key == 38 || key == 40) && !fDataLink->Edit()) key = 0;
}

void TNCLCustComboBox::KeyPress(Char& key) {
  if (FCorrectCaseByList) {
    if (!AutoComplete()) return;
    // The search sets key to 0 when it has used it up, so the original is kept for the test that
    // follows. A used-up key is then ignored by DataLinkKeyPress.
    const Char typed = key;
    CaseCorrectingKeyPress(key);
    if (typed == 27) return;
  } else {
    inherited::KeyPress(key);
  }
  DataLinkKeyPress(key);
}

void TNCLCustComboBox::DataLinkKeyPress(Char& key) {
  if (!Bound() || key == 0) return;
  // A pair is judged whole at its high half: one refusal, one beep, and neither half typed; a
  // low half alone is judged as any character.
  if (key >= 32 && !CompletesHeldPair(EditHandle(), key)) {
    TField* field = fDataLink->Field();
    IPtr<IPmValidationCharObject> validation;
    // A dataset may add a check of its own to the field's; a character must pass both, and a
    // missing field or interface counts as consent.
    const bool validated = Supports(static_cast<TObject*>(fDataLink->DataSet()), validation);
    auto validChar = [&](Char c) {
      return (!field || field->IsValidChar(c)) && (!validated || validation->IsValidChar(fDataLink->FieldName(), c));
    };
    // U+1F600, for instance, arrives as 0xD83D and then 0xDE00; both are judged when 0xD83D comes
    // in.
    const Char low = HandleAllocated() ? PendingLowHalf(Handle(), key) : Char(0);
    if (!validChar(key) || (low && !validChar(low))) {
      if (low) PendingLowHalf(Handle(), key, true);
      MessageBeep(0);
      key = 0;
      return;
    }
  }
  // Escape drops the pending edit. Passive characters such as Ctrl+C go through without starting
  // one, while any other character is discarded if the dataset refuses to edit.
  if (key == 27) {
    fDataLink->Reset();
    SelectAll();
  } else if (!PassiveControlChar(key) && !fDataLink->Edit()) {
    key = 0;
  }
  if (fDataLink->Editing()) {
    fDataLink->Modified();
    fDataLink->UpdateRecord();
  }
}

void TNCLCustComboBox::CaseCorrectingKeyPress(Char& key) {
  const bool editable = EditableStyle();
  // FFilter is the text the search builds on: the edit part's content, or without one the keys
  // typed so far. With a delay of 500 ms, "a" at 1000 and "b" at 1300 search for "ab", and "c" at
  // 1900 starts afresh.
  if (editable) {
    FFilter = Text();
  } else {
    const UInt64 now = os::GetTickCount64();
    if (now - FLastTime >= AutoCompleteDelay()) FFilter.clear();
    FLastTime = now;
  }
  if (key == 27) return;
  if (key == 9) {
    if (AutoDropDown() && DroppedDown()) SetDroppedDown(false);
    return;
  }
  if (!HandleAllocated()) return;
  if (key == 8) {
    const Integer start = editable ? SelStart() : 0;
    const Integer length = editable ? SelLength() : 0;
    String text = Text();
    if (editable && length > 0) {
      text.erase(static_cast<size_t>(start), static_cast<size_t>(length));
      // Clearing the selection also empties the edit part, so the shortened text and the caret are
      // set after it.
      SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetText(text);
      SetSelStart(start);
      FFilter = text;
    } else if (editable && !text.empty()) {
      // The character before the caret goes whole, a pair with both its halves.
      if (start > 0) {
        // With "a" and a surrogate pair, caret at 3, from becomes 1 and two units are erased,
        // leaving "a".
        const Integer from = std::max(0, PreviousPoint(text, std::min(start, static_cast<Integer>(text.size()))));
        text.erase(static_cast<size_t>(from), static_cast<size_t>(start - from));
        SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetText(text);
        SetSelStart(from);
      }
      FFilter = Text();
    } else if (!FFilter.empty()) {
      // Without an edit part only the search text gets shorter; the selected item stays.
      FFilter.resize(static_cast<size_t>(std::max(0, PreviousPoint(FFilter, static_cast<Integer>(FFilter.size())))));
    }
    // The deletion is complete, so the key must not reach the edit part as well. Change then
    // informs the link and the handlers.
    key = 0;
    Change();
    return;
  }
  if (key < 32) return;
  // A pair searches whole, at its high half with the low one waiting behind it; the low half
  // of a pair the search let through follows it to the edit part unsearched.
  if (IsLowHalf(key)) return;
  String typed(1, key);
  if (IsHighHalf(key)) {
    const Char low = PendingLowHalf(Handle(), key);
    if (!low) return;  // a lone half searches nothing
    typed += low;
  }
  if (AutoDropDown() && !DroppedDown()) SetDroppedDown(true);
  // Builds the text as it would stand after the key: "Berlin" with "lin" selected and "n" typed
  // gives "Bern", while a caret inside the text inserts there. Otherwise, and always without an
  // edit part, the key is appended.
  String candidate = FFilter;
  const Integer selStart = editable ? SelStart() : 0;
  const Integer selLength = editable ? SelLength() : 0;
  if (editable && selLength > 0 && selStart < static_cast<Integer>(FFilter.size())) {
    candidate.replace(static_cast<size_t>(selStart), static_cast<size_t>(selLength), typed);
  } else if (editable && selStart < static_cast<Integer>(FFilter.size())) {
    candidate.insert(static_cast<size_t>(selStart), typed);
  } else {
    candidate += typed;
  }
  // On a match the text is already complete, so the key, and the waiting half of a pair, must not
  // be typed again. Without a match the key stays and is entered as typed.
  if (SelectItem(candidate)) {
    if (typed.size() > 1) PendingLowHalf(Handle(), key, true);
    key = 0;
  }
}

bool TNCLCustComboBox::SelectItem(const String& candidate) {
  if (candidate.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  // Looks from the top for the first item that begins with the candidate, without regard to case.
  const LRESULT found = SendMessage(Handle(), CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(candidate.c_str()));
  if (found == CB_ERR) return false;
  const auto index = static_cast<Integer>(found);
  // Read before CB_SETCURSEL moves the selection, so the test at the end can tell whether the item
  // really changed.
  const Integer before = ItemIndex();
  const String item = Items()->Strings(index);
  if (AutoCloseUp() && AnsiSameText(item, candidate) && DroppedDown()) SetDroppedDown(false);
  SendMessage(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (EditableStyle()) {
    SetText(item);
    // Typing "ber" with "Berlin" in the list shows "Berlin" with "lin" selected, so the next key
    // replaces the completed part.
    SetEditSel(static_cast<Integer>(candidate.size()), -1);
  } else {
    SetItemIndex(index);
    FFilter = candidate;
  }
  // Click carries the choice to the field. Typing further into the same item raises no second
  // event.
  if (index != before) {
    Click();
    Select();
  }
  return true;
}

// --- Messages ---

void TNCLCustComboBox::CreateWnd() {
  inherited::CreateWnd();
  // The edit part exists only after the inherited call, and each new window brings a fresh one, so
  // the watch and the read-only state are set up again here. EditingChange goes last and, for a
  // bound editable box, decides by whether the link is editing.
  WatchEditPart(Handle(), EditHandle());
  if (FReadOnly) SetEditReadOnly(true);
  EditingChange();
}

void TNCLCustComboBox::DestroyWnd() {
  // Must come before the inherited call, while the edit part's handle still exists.
  ReleaseEditPart(EditHandle());
  inherited::DestroyWnd();
}

void TNCLCustComboBox::WndProc(TMessage& msg) {
  if (Bound() && !(ComponentState() & csDesigning)) {
    // Returning here keeps the notification from the inherited handling. The close request is
    // posted, so it arrives after the notification has finished; it then meets the branch below,
    // where DataChange puts the field's value back.
    if (msg.Msg == CN_COMMAND && msg.WParamHi() == CBN_SELCHANGE && !fDataLink->Edit()) {
      // The selection does not take place.
      if (Style() != csSimple) PostMessage(Handle(), CB_SHOWDROPDOWN, 0, 0);
      return;
    }
    if (msg.Msg == CB_SHOWDROPDOWN) {
      if (msg.WParam) {
        fDataLink->Edit();
      } else if (!fDataLink->Editing()) {
        // The list has to be closed first, since DataChange does nothing while it is open.
        inherited::WndProc(msg);
        DataChange();
        return;
      }
    }
  }
  inherited::WndProc(msg);
}

// This and the three methods after it refuse by throwing EAbort, which GuardedEdit takes as a
// silent no.
void TNCLCustComboBox::BeforeCut() {
  if (ReadOnly() || !EditableStyle()) throw EAbort();
}
void TNCLCustComboBox::BeforePaste() {
  if (ReadOnly() || !EditableStyle()) throw EAbort();
}
void TNCLCustComboBox::BeforeUndo() {
  if (ReadOnly() || !EditableStyle()) throw EAbort();
}
void TNCLCustComboBox::BeforeClear() {
  if (ReadOnly() || !EditableStyle()) throw EAbort();
}

void TNCLCustComboBox::GuardedEdit(TMessage& msg) {
  try {
    switch (msg.Msg) {
      case WM_CUT: BeforeCut(); break;
      case WM_PASTE: BeforePaste(); break;
      case WM_UNDO: BeforeUndo(); break;
      default: BeforeClear(); break;
    }
  } catch (const EAbort&) {
    return;
  }
  // Taken before the After hooks run, so a failure in one of them can put this text back.
  const String before = Text();
  try {
    if (!Bound()) {
      AfterUnboundEdit();
    } else if (fDataLink->Edit()) {
      switch (msg.Msg) {
        case WM_CUT: AfterCut(); break;
        case WM_PASTE: AfterPaste(); break;
        case WM_UNDO: AfterUndo(); break;
        default: AfterClear(); break;
      }
    }
  } catch (...) {
    // Rolled back and not propagated, but written to the log.
    TOwned<Exception> e{AcquireCurrentException()};
    CFxLog::Log(SysLog(), llException, Name() + u": " + e->Message());
    SetText(before);
    SelectAll();
    if (CanFocus()) SetFocus();
    AfterEditFailure();
  }
}

void TNCLCustComboBox::CMEnter(TMessage& msg) {
  VCL_INHERITED(msg);
  // EditingChange keeps the edit part locked until the link is editing; on entry it is opened for
  // a record that can be modified, so that typing can begin.
  if (Bound() && fDataLink->CanModify()) SetEditReadOnly(false);
}

void TNCLCustComboBox::CMExit(TMessage& msg) {
  if (Bound() && LinkInEditingState(fDataLink) && !ReadOnly()) {
    // A record that cannot take the value keeps the focus here, the text selected; an abort
    // was answered already.
    TScopeExit refocus([&] {
      if (CanFocus()) SetFocus();
    });
    // Scope exits run in reverse order: the text is selected first, then the focus returns. Any
    // error but EAbort leaves through both and skips the inherited exit; success or EAbort
    // dismisses them.
    TScopeExit select([&] { SelectAll(); });
    try {
      fDataLink->UpdateRecord();
    } catch (const EAbort&) {
    }
    select.Dismiss();
    refocus.Dismiss();
  }
  VCL_INHERITED(msg);
}

void TNCLCustComboBox::WMSetFocus(TMessage& msg) {
  VCL_INHERITED(msg);
  if (TStyleManager::IsCustomStyleActive()) Invalidate();
}

// A copy (a grid replicating the control) shows the record's value; a protected one as "*****".
void TNCLCustComboBox::WMPaint(TMessage& msg) {
  // Ordinary painting stays with the inherited handler; a copy needs both the csPaintCopy state
  // and a device context in WParam.
  if (!(ControlState() & csPaintCopy) || !msg.WParam) {
    VCL_INHERITED(msg);
    return;
  }
  String value = Text();
  if (Bound() && fDataLink->Field()) value = Accessible() ? fDataLink->Field()->Text() : String(kProtectedText);
  Integer index = value.empty() ? -1 : IndexOfText(EnableValues() ? fValues : Items(), value);
  if (index >= Items()->Count()) index = -1;
  // Only csDropDown can show a text that is not in the list; the other styles draw the matching
  // item or nothing.
  if (Style() != csDropDown) value = index >= 0 ? Items()->Strings(index) : String();
  TCanvas canvas;
  canvas.SetHandle(reinterpret_cast<HDC>(msg.WParam));
  PaintFace(&canvas, index, value);
  // The device context belongs to the sender of the message, so the canvas lets go of it before it
  // is destroyed.
  canvas.SetHandle(nullptr);
}

void TNCLCustComboBox::CMGetDataLink(TMessage& msg) {
  // Hands out the link itself; it stays owned by this control and is valid only as long as the
  // control is.
  msg.Result = Bound() ? reinterpret_cast<LRESULT>(fDataLink) : 0;
}

// --- Framework ---

void TNCLCustComboBox::Loaded() {
  inherited::Loaded();
  TComponentHelper::SetDataLinkReadOnly(this, fDataLink, FReadOnly);
  if (ComponentState() & csDesigning) DataChange();
}

void TNCLCustComboBox::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Without this the link would keep pointing to a data source that is being destroyed.
  if (operation == opRemove && fDataLink && component == fDataLink->DataSource()) SetDataSource(nullptr);
}

void TNCLCustComboBox::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, fDataLink, Text())) SetText(newName);
}

bool TNCLCustComboBox::UpdateAction(TBasicAction* action) {
  if (inherited::UpdateAction(action)) return true;
  return Bound() && fDataLink->UpdateAction(action);
}

bool TNCLCustComboBox::ExecuteAction(TBasicAction* action) {
  if (inherited::ExecuteAction(action)) return true;
  return Bound() && fDataLink->ExecuteAction(action);
}

void TNCLCustComboBox::RegisterMessages() {
  // The four edit messages share GuardedEdit, which tells them apart by number and treats anything
  // unlisted as a clear, so another message routed there needs its own case.
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_ENTER, TNCLCustComboBox::CMEnter),
                                          PM_MESSAGE(CM_EXIT, TNCLCustComboBox::CMExit),
                                          PM_MESSAGE(WM_SETFOCUS, TNCLCustComboBox::WMSetFocus),
                                          PM_MESSAGE(WM_PAINT, TNCLCustComboBox::WMPaint),
                                          PM_MESSAGE(WM_CUT, TNCLCustComboBox::GuardedEdit),
                                          PM_MESSAGE(WM_PASTE, TNCLCustComboBox::GuardedEdit),
                                          PM_MESSAGE(WM_CLEAR, TNCLCustComboBox::GuardedEdit),
                                          PM_MESSAGE(WM_UNDO, TNCLCustComboBox::GuardedEdit),
                                          PM_MESSAGE(CM_GETDATALINK, TNCLCustComboBox::CMGetDataLink)});
}

// With 30 visible lines, DropDown adds room for a scroll bar from the 31st item on.
TNCLComboBox::TNCLComboBox(TComponent* owner) : TNCLCustComboBox(owner) { SetDropDownCount(30); }

// --- Unit ---

namespace {
void RegisterComboBoxProperties() {
  using C = TNCLCustComboBox;
  // Static because the Style property below is given its address, which must outlive this call.
  static const TTypeInfo style = MakeEnumTypeInfo(
      u"TComboBoxStyle", {u"csDropDown", u"csSimple", u"csDropDownList", u"csOwnerDrawFixed", u"csOwnerDrawVariable"});
  RegisterPublishedProperties(
      C::StaticClass(),
      {PublishedProperty<C>(u"DataField", &C::DataField, &C::SetDataField),
       PublishedProperty<C>(u"DataSource", &C::DataSource, &C::SetDataSource),
       PublishedProperty<C>(u"ReadOnly", &C::ReadOnly, &C::SetReadOnly),
       PublishedProperty<C>(u"Style", &style, &C::Style, &C::SetStyle),
       PublishedProperty<C>(u"DroppedWidth", &C::DroppedWidth, &C::SetDroppedWidth),
       PublishedProperty<C>(u"CorrectCaseByList", &C::CorrectCaseByList, &C::SetCorrectCaseByList),
       PublishedProperty<C>(u"EnableValues", &C::EnableValues),
       PublishedProperty<C>(u"Values", &C::Values, &C::SetValues),
       PublishedProperty<C>(u"Items", [](const C* c) { return c->Items(); }, &C::SetItems),
       PublishedProperty<C>(u"AutoComplete", &C::AutoComplete, &C::SetAutoComplete),
       PublishedProperty<C>(u"AutoDropDown", &C::AutoDropDown, &C::SetAutoDropDown),
       PublishedProperty<C>(u"AutoCloseUp", &C::AutoCloseUp, &C::SetAutoCloseUp),
       PublishedProperty<C>(u"OnValueChanged", &C::OnValueChanged,
                            [](C* c, const TNotifyEvent& v) { c->OnValueChanged = v; }),
       PublishedProperty<C>(u"OnChange", &C::OnChange, [](C* c, const TNotifyEvent& v) { c->OnChange = v; }),
       PublishedProperty<C>(u"OnSelect", &C::OnSelect, [](C* c, const TNotifyEvent& v) { c->OnSelect = v; }),
       PublishedProperty<C>(u"OnDropDown", &C::OnDropDown, [](C* c, const TNotifyEvent& v) { c->OnDropDown = v; }),
       PublishedProperty<C>(u"OnCloseUp", &C::OnCloseUp, [](C* c, const TNotifyEvent& v) { c->OnCloseUp = v; })});
  RegisterPublishedProperties(TNCLComboBox::StaticClass(), {});
}
}  // namespace

void InitializeNCLComboBox() {
  TNCLCustComboBox::RegisterMessages();
  RegisterComboBoxProperties();
  RegisterClass(TNCLCustComboBox::StaticClass());
  RegisterComponentClass<TNCLComboBox>();
  // The hook is registered for TNCLComboBox itself, and FinalizeNCLComboBox has to name the same
  // pair to remove it.
  TCustomStyleEngine::RegisterStyleHook(TNCLComboBox::StaticClass(), TNCLCustComboBoxStyleHook::StaticClass());
}

void FinalizeNCLComboBox() {
  TCustomStyleEngine::UnRegisterStyleHook(TNCLComboBox::StaticClass(), TNCLCustComboBoxStyleHook::StaticClass());
  for (TClass c : {TNCLCustComboBox::StaticClass(), TNCLComboBox::StaticClass()}) {
    UnregisterPublishedProperties(c);
    UnRegisterClass(c);
  }
  UnregisterComponentFactory(TNCLComboBox::StaticClass());
  UnregisterMessageHandlers(TNCLCustComboBox::StaticClass());
}
