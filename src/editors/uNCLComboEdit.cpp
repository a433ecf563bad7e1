/*
 * Completes typed text inline and tracks whether the user changed it. Change starts AutoComplete
 * when the text has grown; that takes the comma-separated token at the caret, asks FindFirst for a
 * match, swaps it in and selects the added rest, so that the next key overwrites it. CMEnter,
 * KeyDown and KeyUp share fTextBeforeKeyDown, fWasKeyDown and fChangedByUser, from which
 * DoExitEdit decides whether TextEntered is due. FindFirst matches nothing here, so a descendant
 * has to supply the matches.
 */
#include "editors/uNCLComboEdit.h"

#include "editors/uPmEdit.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustComboEdit)
PM_CLASS_IMPL(TPmCustComboEdit)

// --- TNCLCustComboEdit ---

TNCLCustComboEdit::TNCLCustComboEdit(TComponent* owner) : TNCLCustButtonedEdit(owner) {
  FButton->SetVisible(true);
  FButton->SetEnabled(true);
}

void TNCLCustComboEdit::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.Style |= ES_MULTILINE;
}

void TNCLCustComboEdit::CMEnter(TMessage& msg) {
  // The multi-line style keeps the edit's own select-on-enter from acting.
  if (AutoSelect() && !(ControlState() & csLButtonDown)) SelectAll();
  VCL_INHERITED(msg);
}

void TNCLCustComboEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_ENTER, TNCLCustComboEdit::CMEnter)});
}

// --- TPmCustComboEdit ---

namespace {
TComboEditFindContextHook gFindContextHook = nullptr;

// Takes the text before the first comma, and the comma, from the front of AText.
String CutToken(String& AText) {
  const auto comma = AText.find(u',');
  String token = AText.substr(0, comma);
  AText = comma == String::npos ? String() : AText.substr(comma + 1);
  return token;
}
}  // namespace

void SetComboEditFindContextHook(TComboEditFindContextHook AHook) { gFindContextHook = AHook; }

// Cuts tokens off the front and makes pos relative to what is left. For "ab,cde" and position 5,
// "ab" is too short, so pos becomes 5 - 3 = 2 and AStart 4; "cde" then gives ALength 3 and the
// result "cd". A position past the end gives an empty result.
String GetTokenAtPos(const String& AText, Integer APos, Integer& AStart, Integer& ALength) {
  AStart = 1;
  ALength = 0;
  if (APos >= 1 && APos <= static_cast<Integer>(AText.size()) && AText[APos - 1] == u',') return {};
  String rest = AText;
  Integer pos = APos;
  while (!rest.empty()) {
    const String token = CutToken(rest);
    const auto length = static_cast<Integer>(token.size());
    if (length >= pos) {
      ALength = length;
      return token.substr(0, std::max<Integer>(pos, 0));
    }
    pos -= length + 1;
    AStart += length + 1;
  }
  return {};
}

// An override must leave the full text in fTextFirst, and the found ID in fIDFirst where
// fAutoLookUp is on, as AutoComplete reads both after a true result.
bool TPmCustComboEdit::FindFirst(const String&) {
  fTextFirst.clear();
  return false;
}

IPtr<IInterface> TPmCustComboEdit::GetContext() {
  if (gFindContextHook) {
    TComponent* const components[] = {this, DataSource()};
    return gFindContextHook(fOnGetContext, std::span<TComponent* const>(components, 2));
  }
  return fOnGetContext ? fOnGetContext(nullptr) : nullptr;
}

void TPmCustComboEdit::SetEditTextKeepPrevious(const String& AText) {
  // A copy: AText may be the previous text itself (UpdatePreviousText).
  const String text = AText;
  const String current = Text();
  if (current == text) return;
  fPreviousText = current;
  SetText(text);
}

bool TPmCustComboEdit::SetDataTextValue(const String&, bool) { return false; }

bool TPmCustComboEdit::LookUpFoundID(const String&, bool) { return false; }

// An override that sets AComplete to true makes AutoComplete skip FindFirst, so it must have
// filled fTextFirst itself.
String TPmCustComboEdit::GetCompletionText(const String& AText, Integer ACaret, Integer& AStart, Integer& ALength,
                                           bool& AComplete) {
  AComplete = false;
  return GetTokenAtPos(AText, ACaret, AStart, ALength);
}

void TPmCustComboEdit::AutoComplete() {
  if (IsCompletionDelegated()) return DelegatedComplete();
  const Integer caret = SelStart();
  Integer start = 1, length = 0;
  bool complete = false;
  const String part = GetCompletionText(Text(), caret, start, length, complete);
  if (part.empty()) return;
  // SetText below runs Change again, and the cleared flag keeps that from completing a second
  // time. The scope exit also restores it when FindFirst finds nothing.
  fComplete = false;
  TScopeExit restoreComplete([this] { fComplete = true; });
  if (!complete && !FindFirst(part)) return;
  if (fAutoLookUp) LookUpFoundID(fIDFirst, false);
  {
    TValueRollback restoreWhisperer(fDisableWhispererWindowUpdate, true);
    const String text = Text();
    // For "a,be" with the caret at 4 and the match "berlin", length is 2, so 4 - 2 = 2 characters
    // stay and the text becomes "a,berlin". The selection then runs from 3 + 6 - 1 = 8 back to 4,
    // which leaves the caret where the user typed.
    const auto keep = text.size() - std::min<size_t>(text.size(), static_cast<size_t>(std::max<Integer>(length, 0)));
    SetEditTextKeepPrevious(text.substr(0, keep) + fTextFirst);
  }
  if (HandleAllocated())
    SendMessage(Handle(), EM_SETSEL, static_cast<WPARAM>(start + static_cast<Integer>(fTextFirst.size()) - 1),
                static_cast<LPARAM>(caret));
}

void TPmCustComboEdit::Change() {
  inherited::Change();
  if (ComponentState() & csDesigning) return;
  // The length as typed: the completion's own change must not raise the bar for the next key.
  const auto textLength = static_cast<Integer>(Text().size());
  if (!fDoNotFindFirstValid && fComplete) {
    // Deleting never completes inline, and completing needs a growing text.
    if (((fKey != VK_BACK && fKey != VK_DELETE) || IsCompletionDelegated()) && textLength >= fMinLength &&
        (textLength > fLastTextLength || IsCompletionDelegated()))
      AutoComplete();
  }
  fLastTextLength = textLength;
}

void TPmCustComboEdit::KeyDown(Word& key, TShiftState shift) {
  fWasKeyDown = true;
  if (key == VK_RETURN && !IsPopupVisible()) TextEntered();
  inherited::KeyDown(key, shift);
  fKey = key;
}

void TPmCustComboEdit::KeyPress(Char& key) {
  if (key == 9) {
    key = 0;
    return;
  }
  inherited::KeyPress(key);
}

void TPmCustComboEdit::KeyUp(Word& key, TShiftState shift) {
  // fWasKeyDown leaves out a key that was pressed in another control and released here. Enter is
  // left out because KeyDown handles it.
  if (!fChangedByUser && HasInputFocus() && fWasKeyDown && Text() != fTextBeforeKeyDown && key != VK_RETURN &&
      !(shift & (ssAlt | ssCtrl)))
    fChangedByUser = true;
  fWasKeyDown = false;
  inherited::KeyUp(key, shift);
}

void TPmCustComboEdit::DoExitEdit() {
  // The second test catches a key still held down when the focus leaves, before KeyUp could set
  // fChangedByUser.
  if (fChangedByUser || (fWasKeyDown && Text() != fTextBeforeKeyDown)) {
    TextEntered();
    fChangedByUser = false;
  }
}

bool TPmCustComboEdit::IsValidInputChar(Char Key) {
  return inherited::IsValidInputChar(Key) && DataSetAcceptsChar(this, Key);
}

void TPmCustComboEdit::CMEnter(TMessage& msg) {
  // This is the text on entry, not before each key; KeyUp and DoExitEdit compare with it.
  fTextBeforeKeyDown = Text();
  VCL_INHERITED(msg);
}

void TPmCustComboEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_ENTER, TPmCustComboEdit::CMEnter)});
}

// --- Unit ---

void InitializeNCLComboEdit() {
  TNCLCustComboEdit::RegisterMessages();
  TPmCustComboEdit::RegisterMessages();
  RegisterClass(TNCLCustComboEdit::StaticClass());
  RegisterClass(TPmCustComboEdit::StaticClass());
}

void FinalizeNCLComboEdit() {
  for (TClass c : {TPmCustComboEdit::StaticClass(), TNCLCustComboEdit::StaticClass()}) {
    UnregisterMessageHandlers(c);
    UnRegisterClass(c);
  }
}
