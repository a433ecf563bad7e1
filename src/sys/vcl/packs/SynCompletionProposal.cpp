/*
 * Offers completion in a text editor: a popup shows either a list of items to insert or parameter
 * hints, while the editor keeps the focus and passes its keys on through hooked handlers. A
 * shortcut, or a timer started by a trigger character, leads to ActivateCompletion and on to
 * ExecuteEx, which asks OnExecute, filters the items and shows the popup. Typing filters again
 * until Complete inserts the current item or CancelCompletion closes the popup. Proposal and form
 * share fAssignedList and fCurrentIndex; fStartChar and fStartLine keep where the token began.
 */
#include "sys/vcl/packs/SynCompletionProposal.h"

#include <algorithm>

#include "sys/system/LocaleText.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Popups.h"

PM_CLASS_IMPL(TSynBaseCompletionProposalForm)
PM_CLASS_IMPL(TSynCompletionProposal)

namespace {
bool Contains(const String& set, Char c) { return set.find(c) != String::npos; }

// The parameters of a hint item: its quoted parts when it has quotes, else its comma-separated parts.
std::vector<String> HintParts(const String& item) {
  std::vector<String> parts;
  if (item.find(u'"') != String::npos) {
    size_t p = 0;
    while ((p = item.find(u'"', p)) != String::npos) {
      const size_t q = item.find(u'"', p + 1);
      // A quote without a partner ends the scan and the rest is dropped. Text between quoted parts
      // is skipped too, so "a: Integer", "b: String" in quotes gives two parts without the comma.
      if (q == String::npos) break;
      parts.push_back(item.substr(p + 1, q - p - 1));
      p = q + 1;
    }
    return parts;
  }
  size_t start = 0;
  // Runs one step past the end so that the last part is stored without a closing comma; an empty
  // item gives one empty part.
  for (size_t i = 0; i <= item.size(); ++i) {
    if (i < item.size() && item[i] != u',') continue;
    String part = item.substr(start, i - start);
    while (!part.empty() && part.front() == u' ') part.erase(0, 1);
    parts.push_back(part);
    start = i + 1;
  }
  return parts;
}
}  // namespace

// --- The popup ---

TSynBaseCompletionProposalForm::TSynBaseCompletionProposalForm(TSynCompletionProposal* owner)
    : TCustomControl(nullptr), fProposal(owner), fAssignedList(New<TStringList>()) {
  SetVisible(false);
  fColor = clWindow;
  fParentColor = false;
  SetBounds(0, 0, 260, 100);
}

TSynBaseCompletionProposalForm::~TSynBaseCompletionProposalForm() { FreeObj(fAssignedList); }

void TSynBaseCompletionProposalForm::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Replaces the inherited style instead of adding to it, so no child-window bits survive.
  params.Style = kPopupStyle | WS_BORDER;
  params.ExStyle |= kPopupExStyle;
}

void TSynBaseCompletionProposalForm::WndProc(TMessage& msg) {
  // The editor keeps the focus: the popup never takes it, nor activates on a click.
  if (msg.Msg == WM_SETFOCUS) return;
  if (msg.Msg == WM_MOUSEACTIVATE) {
    msg.Result = MA_NOACTIVATE;
    return;
  }
  inherited::WndProc(msg);
}

Integer TSynBaseCompletionProposalForm::ItemHeight() {
  // Also leaves the editor's font on the canvas: Paint and Show call this first and then draw or
  // measure with that font.
  if (fProposal->Editor()) Canvas()->Font()->Assign(fProposal->Editor()->Font());
  return Canvas()->TextHeight(u"Wg") + 2;
}

void TSynBaseCompletionProposalForm::SetCurrentIndex(Integer value) {
  const Integer count = fAssignedList->Count();
  // Only a list clamps. In a hint the index is a parameter number, and one outside the item's
  // parts simply leaves none of them bold.
  if (fDisplayType == ctCode) value = std::clamp(value, 0, std::max(0, count - 1));
  if (value == fCurrentIndex) return;
  fCurrentIndex = value;
  if (fDisplayType == ctCode) {
    if (fCurrentIndex < fTopIndex) fTopIndex = fCurrentIndex;
    // Scrolls just far enough to show the current row: with 8 visible rows and top 0, index 8
    // moves the top to 1.
    if (fCurrentIndex >= fTopIndex + fVisibleRows) fTopIndex = fCurrentIndex - fVisibleRows + 1;
  }
  Invalidate();
}

void TSynBaseCompletionProposalForm::SetCurrentString(const String& value) {
  fCurrentString = value;
  fProposal->Filter();
}

void TSynBaseCompletionProposalForm::Paint() {
  TCanvas* c = Canvas();
  const TRect client = GetClientRect();
  const Integer ih = ItemHeight();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(fDisplayType == ctCode ? clWindow : clInfoBk);
  c->FillRect(client);
  const TFontStyles normal = c->Font()->Style();
  if (fDisplayType != ctCode) {
    // Each item a line of parameters, the current one in bold.
    for (Integer row = 0; row < fAssignedList->Count(); ++row) {
      const std::vector<String> parts = HintParts(fAssignedList->Strings(row));
      Integer x = 3;
      const Integer y = 2 + row * ih;
      c->Brush()->SetStyle(bsClear);
      for (size_t i = 0; i < parts.size(); ++i) {
        // The style is set before TextWidth below, so the wider bold part pushes the following
        // ones along by its true width.
        c->Font()->SetStyle(static_cast<Integer>(i) == fCurrentIndex ? TFontStyles(normal | (1 << fsBold)) : normal);
        c->Font()->SetColor(clInfoText);
        const String text = parts[i] + (i + 1 < parts.size() ? u", " : u"");
        c->TextOut(x, y, text);
        x += c->TextWidth(text);
      }
      c->Font()->SetStyle(normal);
      c->Brush()->SetStyle(bsSolid);
    }
    return;
  }
  for (Integer row = 0; row < fVisibleRows; ++row) {
    const Integer i = fTopIndex + row;
    if (i >= fAssignedList->Count()) break;
    const TRect r = Rect(0, row * ih, client.Right, (row + 1) * ih);
    const bool current = i == fCurrentIndex;
    c->Brush()->SetColor(current ? clHighlight : clWindow);
    c->Font()->SetColor(current ? clHighlightText : clWindowText);
    c->TextRect(r, 2, r.Top + 1, fAssignedList->Strings(i));
  }
}

void TSynBaseCompletionProposalForm::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  // A click past the last item selects the last one, because SetCurrentIndex clamps. With rows 16
  // high and top index 3, y = 35 gives 3 + 2 = 5.
  if (fDisplayType == ctCode && button == mbLeft) SetCurrentIndex(fTopIndex + y / std::max(1, ItemHeight()));
}

void TSynBaseCompletionProposalForm::DblClick() {
  inherited::DblClick();
  if (fDisplayType == ctCode) fProposal->Complete();
}

// --- The proposal ---

TSynCompletionProposal::TSynCompletionProposal(TComponent* owner)
    : TComponent(owner),
      fItemList(New<TStringList>()),
      fInsertList(New<TStringList>()),
      fShortCut(::ShortCut(VK_SPACE, ssCtrl)) {
  // The form and the timer get no owner, so BeforeDestruction has to free them.
  fForm = New<TSynBaseCompletionProposalForm>(this);
  fTimer = New<TTimer>(nullptr);
  fTimer->SetEnabled(false);
  fTimer->SetInterval(1000);
  fTimer->SetOnTimer(TNotifyEvent(this, &TSynCompletionProposal::TimerExecute));
}

TSynCompletionProposal::~TSynCompletionProposal() {
  FreeObj(fItemList);
  FreeObj(fInsertList);
}

// The order matters: fDestroying stops event handlers from opening the popup again, and detaching
// the editor cancels completion, which still needs the timer and the form. Only then are those two
// freed.
void TSynCompletionProposal::BeforeDestruction() {
  fDestroying = true;
  SetEditor(nullptr);
  if (fForm->HandleAllocated() && OpenPopupWindow() == fForm->Handle()) ClosePopup(fForm->Handle());
  FreeAndNil(fTimer);
  FreeAndNil(fForm);
  inherited::BeforeDestruction();
}

void TSynCompletionProposal::SetEditor(TCustomSynEdit* value) {
  if (value == fEditor) return;
  if (fEditor) {
    // Runs while the old editor is still attached, so the popup is closed before its handlers are
    // unhooked. Each handler added below needs its matching removal here, or the old editor would
    // go on calling this proposal.
    CancelCompletion();
    fEditor->RemoveKeyDownHandler(TKeyEvent(this, &TSynCompletionProposal::EditorKeyDown));
    fEditor->RemoveKeyPressHandler(TKeyPressEvent(this, &TSynCompletionProposal::EditorKeyPress));
    fEditor->UnregisterCommandHandler(THookedCommandEvent(this, &TSynCompletionProposal::EditorCommand));
    fEditor->RemoveFreeNotification(this);
  }
  fEditor = value;
  if (fEditor) {
    fEditor->AddKeyDownHandler(TKeyEvent(this, &TSynCompletionProposal::EditorKeyDown));
    fEditor->AddKeyPressHandler(TKeyPressEvent(this, &TSynCompletionProposal::EditorKeyPress));
    fEditor->RegisterCommandHandler(THookedCommandEvent(this, &TSynCompletionProposal::EditorCommand), nullptr);
    fEditor->FreeNotification(this);
  }
}

void TSynCompletionProposal::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The editor is going away, so only the reference is dropped and its handlers are not unhooked.
  if (operation == opRemove && component == fEditor) {
    CancelCompletion();
    fEditor = nullptr;
  }
}

void TSynCompletionProposal::SetOptions(TSynCompletionOptions value) {
  fOptions = value;
  if (!(fOptions & scoUseBuiltInTimer)) fTimer->SetEnabled(false);
}

void TSynCompletionProposal::SetNbLinesInWindow(Integer value) { fForm->fVisibleRows = std::max(1, value); }

// The handle is checked before Handle() is asked for, so that a mere query does not create the
// window. A form still marked visible whose window is no longer the open popup counts as inactive.
bool TSynCompletionProposal::Active() const {
  return fForm && fForm->HandleAllocated() && fForm->Visible() && OpenPopupWindow() == fForm->Handle();
}

String TSynCompletionProposal::CurrentInput(Integer& startChar) {
  const String line = fEditor->LineText();
  // CaretX counts from 1 and may lie beyond the end of the line, hence the limit to its length.
  Integer i = std::min<Integer>(fEditor->CaretX() - 1, static_cast<Integer>(line.size()));
  const Integer end = i;
  // Walks back to a blank, a control character or an end-of-token character. With '.' among those,
  // "x := foo.Ba" and the caret at column 12 stop at i = 9, which gives "Ba" and a startChar of
  // 10.
  while (i > 0 && line[static_cast<size_t>(i - 1)] > u' ' && !Contains(fEndOfTokenChr, line[static_cast<size_t>(i - 1)]))
    --i;
  startChar = i + 1;
  return line.substr(static_cast<size_t>(i), static_cast<size_t>(end - i));
}

TPoint TSynCompletionProposal::CaretScreenPoint() {
  TDisplayCoord d = fEditor->DisplayXY();
  // A list lines up with the start of the token rather than with the caret, so fStartChar must be
  // set before this call.
  if (fForm->fDisplayType == ctCode) d = fEditor->BufferToDisplayPos({fStartChar, fEditor->CaretY()});
  TPoint p = fEditor->RowColumnToPixels(d);
  p.Y += fEditor->LineHeight();
  return fEditor->ClientToScreen(p);
}

void TSynCompletionProposal::ActivateCompletion() {
  if (!fEditor || fDestroying) return;
  fTimer->SetEnabled(false);
  fForm->fDisplayType = fDefaultType;
  String input;
  // Sets fStartChar, which CaretScreenPoint below reads. A hint has no token and starts with empty
  // input.
  if (fDefaultType == ctCode) input = CurrentInput(fStartChar);
  fStartLine = fEditor->CaretY();
  const TPoint p = CaretScreenPoint();
  ExecuteEx(input, p.X, p.Y, fDefaultType);
}

void TSynCompletionProposal::Execute(const String& s, Integer x, Integer y) { ExecuteEx(s, x, y, fDefaultType); }

void TSynCompletionProposal::ExecuteEx(const String& s, Integer x, Integer y, TSynCompletionType kind) {
  if (!fEditor || fDestroying) return;
  String input = s;
  bool canExecute = true;
  fForm->fDisplayType = kind;
  // Called before Filter, so items the handler puts into the item list are already taken into
  // account. Clearing canExecute closes a popup that is still open.
  if (OnExecute) OnExecute(kind, this, input, x, y, canExecute);
  if (!canExecute) {
    CancelCompletion();
    return;
  }
  fForm->fCurrentString = input;
  Filter();
  if (fForm->fAssignedList->Count() == 0) {
    CancelCompletion();
    return;
  }
  Show(x, y);
}

// Rebuilds the shown list from fItemList. With "Add", "Beep", "Begin" and the input "be", case
// ignored, scoLimitToMatchedText leaves "Beep" and "Begin" with row 0 current; without it all
// three stay and row 1 becomes current. Hints always keep every item.
void TSynCompletionProposal::Filter() {
  TStringList* list = fForm->fAssignedList;
  const String& current = fForm->fCurrentString;
  const bool code = fForm->fDisplayType == ctCode;
  const bool limit = code && (fOptions & scoLimitToMatchedText);
  auto matches = [&](const String& item) {
    if (current.empty()) return true;
    if (fOptions & scoCaseSensitive) return item.rfind(current, 0) == 0;
    return AnsiStartsText(current, item);
  };
  list->BeginUpdate();
  list->Clear();
  Integer first = -1;
  for (Integer k = 0; k < fItemList->Count(); ++k) {
    const String item = fItemList->Strings(k);
    const bool m = matches(item);
    if (m && first < 0) first = limit ? list->Count() : k;
    // The object slot holds the item's index in fItemList as a number, not a pointer, so that
    // Complete can find the matching insert text after filtering.
    if (!limit || m) list->AddObject(item, reinterpret_cast<TObject*>(static_cast<intptr_t>(k)));
  }
  list->EndUpdate();
  if (code) {
    fForm->fTopIndex = 0;
    // Without this reset SetCurrentIndex would return early on an unchanged index, and the row
    // could stay out of view now that the top is back at 0.
    fForm->fCurrentIndex = -1;
    fForm->SetCurrentIndex(std::max(0, first));
  }
  fForm->Invalidate();
}

void TSynCompletionProposal::Show(Integer x, Integer y) {
  // Must come before the text is measured, as it puts the editor's font on the canvas.
  const Integer ih = fForm->ItemHeight();
  Integer w = fWidth, h;
  TStringList* list = fForm->fAssignedList;
  if (fForm->fDisplayType == ctCode) {
    // Three items 16 high under a limit of 8 rows give 3 * 16 + 2 = 50.
    h = std::min(fForm->fVisibleRows, list->Count()) * ih + 2;
  } else {
    // As wide as the widest item with its bold parameter.
    TCanvas* c = fForm->Canvas();
    const TFontStyles normal = c->Font()->Style();
    c->Font()->SetStyle(normal | (1 << fsBold));
    w = 0;
    for (Integer i = 0; i < list->Count(); ++i) w = std::max(w, c->TextWidth(list->Strings(i)) + 8);
    c->Font()->SetStyle(normal);
    h = list->Count() * ih + 4;
  }
  fForm->SetBounds(x, y, w, h);
  // A popup that is already open is only moved and resized by SetBounds above.
  if (!Active()) {
    OpenPopup(fForm->Handle(), Bounds(x, y, w, h), fEditor->Handle(), false);
    fForm->SetVisible(true);
  }
  fForm->Invalidate();
}

void TSynCompletionProposal::CancelCompletion() {
  fTimer->SetEnabled(false);
  // The timer stops in any case, but the events fire only for an open popup. It is closed before
  // they run, so a handler that cancels again ends here.
  if (!Active()) return;
  ClosePopup(fForm->Handle());
  fForm->SetVisible(false);
  if (OnCancel) OnCancel(this);
  if (OnClose) OnClose(this);
}

void TSynCompletionProposal::Complete(Char endToken) {
  if (!Active() || !fEditor) return;
  if (fForm->fDisplayType != ctCode) {
    CancelCompletion();
    return;
  }
  TStringList* list = fForm->fAssignedList;
  const Integer i = fForm->fCurrentIndex;
  if (i < 0 || i >= list->Count()) {
    CancelCompletion();
    return;
  }
  // This is the index in fItemList, not the row shown: if filtering leaves "Beep" (1) and "Begin"
  // (2), row 1 yields 2, and the insert list is read at 2.
  const Integer index = static_cast<Integer>(reinterpret_cast<intptr_t>(list->Objects(i)));
  String value = list->Strings(i);
  if ((fOptions & scoUseInsertList) && index < fInsertList->Count()) value = fInsertList->Strings(index);
  const TShiftState shift = KeyboardStateToShiftState();
  if (OnCodeCompletion) OnCodeCompletion(this, value, shift, index, endToken);
  // Closed before the text changes, so Active() is already false for handlers that the edit sets
  // off. OnCancel is not raised on this path.
  ClosePopup(fForm->Handle());
  fForm->SetVisible(false);
  // If the caret has left the token's line, or the editor is read-only, nothing is inserted, yet
  // the closing events below still run.
  if (!fEditor->ReadOnly() && fEditor->CaretY() == fStartLine) {
    const TBufferCoord start{fStartChar, fStartLine};
    // The range runs from the token's start to the end of the word at the caret, so letters to the
    // right of the caret are replaced as well.
    const TBufferCoord end = fEditor->WordEndEx(fEditor->CaretXY());
    fEditor->SetCaretAndSelection(end, start, end);
    fEditor->SetSelText(value);
  }
  if (OnAfterCodeCompletion) OnAfterCodeCompletion(this, value, shift, index, endToken);
  if (OnClose) OnClose(this);
}

void TSynCompletionProposal::EditorKeyDown(TObject*, Word& key, TShiftState shift) {
  // A key other than a modifier ends the wait for the trigger's timer.
  if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) fTimer->SetEnabled(false);
  if (::ShortCut(key, shift) == fShortCut && fShortCut != scNone) {
    // A zero key marks the press as handled; every path that returns without clearing it leaves
    // the key to the editor.
    key = 0;
    ActivateCompletion();
    return;
  }
  if (!Active()) return;
  if (key == VK_ESCAPE) {
    key = 0;
    CancelCompletion();
    return;
  }
  if (fForm->fDisplayType != ctCode) return;
  // One row less than a full page, so a row of the old view stays visible: 8 rows move by 7. The
  // ends need no test, since SetCurrentIndex clamps.
  const Integer page = std::max(1, fForm->fVisibleRows - 1);
  switch (key) {
    case VK_UP: fForm->SetCurrentIndex(fForm->fCurrentIndex - 1); break;
    case VK_DOWN: fForm->SetCurrentIndex(fForm->fCurrentIndex + 1); break;
    case VK_PRIOR: fForm->SetCurrentIndex(fForm->fCurrentIndex - page); break;
    case VK_NEXT: fForm->SetCurrentIndex(fForm->fCurrentIndex + page); break;
    case VK_RETURN:
      if (!(fOptions & scoCompleteWithEnter)) return;
      Complete();
      break;
    case VK_TAB:
      if (!(fOptions & scoCompleteWithTab)) return;
      Complete();
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
      // Closes the list but keeps the key, so the caret still moves.
      CancelCompletion();
      return;
    default: return;
  }
  key = 0;
}

void TSynCompletionProposal::EditorKeyPress(TObject*, Char& key) {
  if (Active() && fForm->fDisplayType == ctCode && Contains(fEndOfTokenChr, key)) {
    // An end-of-token character completes (or closes); it is typed afterwards all the same.
    if (fOptions & scoEndCharCompletion)
      Complete(key);
    else
      CancelCompletion();
  }
  // Checked again after the block above may have closed the list, so a '.' that both ends a token
  // and triggers can complete one item and start the wait for the next list.
  if (!Active() && (fOptions & scoUseBuiltInTimer) && Contains(fTriggerChars, key)) {
    // Started again by every trigger character: it fires once typing pauses.
    fTimer->SetEnabled(false);
    fTimer->SetEnabled(true);
  }
}

void TSynCompletionProposal::EditorCommand(TObject*, bool afterProcessing, bool&, TSynEditorCommand& command, Char&,
                                           void*, void*) {
  // Waits until the command has been carried out, so that the line and the caret already include
  // the change.
  if (!afterProcessing || !Active() || !fEditor) return;
  if (fForm->fDisplayType == ctCode) {
    if (command != ecChar && command != ecDeleteLastChar) return;
    Integer start = 0;
    const String input = CurrentInput(start);
    // The list belongs to one token. In "foo.Be" it starts at column 5; deleting back over the '.'
    // moves the start to 1 and closes the list, while deleting only "Be" leaves it open with empty
    // input, which matches everything.
    if (fEditor->CaretY() != fStartLine || start != fStartChar || fEditor->CaretX() < fStartChar) {
      CancelCompletion();
      return;
    }
    fForm->SetCurrentString(input);
    // Without scoLimitToMatchedText unmatched items stay listed, so a mismatch alone does not
    // close the popup.
    if (fForm->fAssignedList->Count() == 0) CancelCompletion();
    return;
  }
  // A hint follows the caret: its handler says whether it still applies and which argument is current.
  String input;
  Integer x = 0, y = 0;
  bool canExecute = true;
  // The position is not used afterwards: the hint stays where it was opened and is only repainted.
  if (OnExecute) OnExecute(fForm->fDisplayType, this, input, x, y, canExecute);
  if (!canExecute) {
    CancelCompletion();
    return;
  }
  fForm->Invalidate();
}

void TSynCompletionProposal::TimerExecute(TObject*) {
  // Makes the timer fire once per wait. The focus may have moved in the meantime, hence the check
  // below.
  fTimer->SetEnabled(false);
  if (fEditor && fEditor->Focused()) ActivateCompletion();
}

void InitializeSynCompletionProposal() { RegisterClass(TSynCompletionProposal::StaticClass()); }

void FinalizeSynCompletionProposal() { UnRegisterClass(TSynCompletionProposal::StaticClass()); }
