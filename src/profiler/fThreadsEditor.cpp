/*
 * Builds a small modal dialog in code, a memo above OK and Storno buttons; reading and checking
 * the entered lines is left to whoever shows it.
 */
#include "profiler/fThreadsEditor.h"

#include "controls/uNCLButton.h"
#include "editors/uPmMemo.h"

PM_CLASS_IMPL(TfrmThreadsEditor)

TfrmThreadsEditor::TfrmThreadsEditor(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frmThreadsEditor");
  SetCaption(u"Threads");
  SetBorderStyle(bsDialog);
  SetPosition(poOwnerFormCenter);
  SetClientSize(234, 231);
  constexpr Integer kButtonsHeight = 33;
  memThreads = New<TPmMemo>(this);
  memThreads->SetName(u"memThreads");
  memThreads->SetParent(this);
  memThreads->SetBounds(0, 0, 234, 231 - kButtonsHeight);
  // All four edges are anchored, so the memo follows the client area while the 33-pixel strip
  // below stays free for the buttons.
  memThreads->SetAnchors(static_cast<TAnchors>(1u << akLeft | 1u << akTop | 1u << akRight | 1u << akBottom));
  memThreads->SetScrollBars(ssVertical);
  memThreads->SetText(String());
  struct TButton {
    TNCLButton*& Button;
    const char16_t *Name, *Caption;
    Integer Left;
    TModalResult Result;
  } buttons[] = {{btnOK, u"btnOK", u"OK", 72, mrOk}, {btnCancel, u"btnCancel", u"Storno", 153, mrCancel}};
  for (TButton& b : buttons) {
    b.Button = New<TNCLButton>(this);
    b.Button->SetName(b.Name);
    b.Button->SetParent(this);
    b.Button->SetCaption(b.Caption);
    // 72 + 75 = 147 leaves 6 pixels before the second button, which ends at 228, 6 short of the
    // right edge.
    b.Button->SetBounds(b.Left, 231 - 29, 75, 25);
    b.Button->SetAnchors(static_cast<TAnchors>(1u << akRight | 1u << akBottom));
    b.Button->SetModalResult(b.Result);
  }
  btnOK->SetDefault(true);
  btnCancel->SetCancel(true);
  OnShow = TNotifyEvent(this, &TfrmThreadsEditor::FormShow);
}

// Runs at each showing, so a reopened dialog starts in the memo and not on the button that closed
// it.
void TfrmThreadsEditor::FormShow(TObject*) { SetActiveControl(memThreads); }
