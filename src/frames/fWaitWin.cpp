/*
 * Shows wait items in a small window that paints itself even while its caller is busy. The board
 * creates the form with the first item, updates only what differs for later ones, and frees it
 * when the item is hidden or the board is finalized. Form and board point at each other, so the
 * side that ends the link clears the pointers first. One board is installed as the manager's
 * default and taken out again before it is disposed.
 */
#include "frames/fWaitWin.h"

#include "runtime/iZOZSystem.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TPmFormWaitWinBoard)
PM_CLASS_IMPL(TWaitWinForm)

namespace {
constexpr UINT WM_WAITWIN_CLOSE = WM_USER + 1;
constexpr Integer kBarHeight = 24;
IPtr<IPmWaitWinBoard> gBoard;
}  // namespace

// --- The form ---

TWaitWinForm::TWaitWinForm(TComponent* AOwner) : TImplements<TForm, IPmWaitWinProcessMessages>(AOwner) {
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(biSystemMenu);
  SetCaption(u"WaitWinForm");
  SetClientSize(337, 97);
  SetColor(clBtnFace);
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetHeight(-11);
  SetPosition(poDesigned);
  lblText = New<TNCLLabel>(this);
  lblText->SetName(u"lblText");
  lblText->SetParent(this);
  lblText->SetAutoSize(false);
  lblText->SetBounds(56, 13, 273, 56);
  lblText->SetWordWrap(true);
  lblText->SetColor(clBtnFace);
  img = New<TNCLImage>(this);
  img->SetName(u"img");
  img->SetParent(this);
  img->SetBounds(11, 12, 32, 32);
  img->SetAutoSize(true);
  img->SetTransparent(true);
  barProgress = New<TNCLProgressBar>(this);
  barProgress->SetName(u"barProgress");
  barProgress->SetParent(this);
  barProgress->SetBounds(56, 74, 273, 16);
  OnCreate = TNotifyEvent(this, &TWaitWinForm::FormCreate);
  OnDestroy = TNotifyEvent(this, &TWaitWinForm::FormDestroy);
  OnShow = TNotifyEvent(this, &TWaitWinForm::FormShow);
  OnClose = TCloseEvent(this, &TWaitWinForm::FormClose);
}

void TWaitWinForm::FormCreate(TObject*) {
  TRect work = Screen()->WorkAreaRect();
  // Centres the form in the work area, which leaves out the taskbar: a form 340 wide in an area
  // 1920 wide starting at 0 gets Left 790.
  SetLeft(work.Left + (work.Width() - Width()) / 2);
  SetTop(work.Top + (work.Height() - Height()) / 2);
  ZOZSystem::ODS(u"WaitWinForm.FormCreate: %d", {Int64(Handle())});
}

void TWaitWinForm::FormShow(TObject*) { ZOZSystem::ODS(u"WaitWinForm.Show: %d", {Int64(Handle())}); }

// Closing frees the form instead of hiding it; FormDestroy then tells the board.
void TWaitWinForm::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TWaitWinForm::FormDestroy(TObject*) {
  ZOZSystem::ODS(u"WaitWinForm.FormDestroy");
  // Reached with a board only when the form goes by itself, for example when the user closes it.
  // The board must then forget its pointer, or the next item would use a freed form. When the
  // board frees the form, it has cleared fBoard before.
  if (IPtr<IPmWaitWinBoard> board = std::exchange(fBoard, nullptr)) {
    IPtr<IPmFormWaitWinBoard> formBoard;
    if (Supports(board, formBoard)) formBoard->SetForm(nullptr);
  }
}

void TWaitWinForm::WndProc(TMessage& msg) {
  if (msg.Msg == WM_WAITWIN_CLOSE) {
    Close();
    return;
  }
  inherited::WndProc(msg);
}

bool TWaitWinForm::ProcessPaintMessages() {
  // Only the painting: input and the board's own messages stay queued for the caller's loop.
  bool result = false;
  MSG msg;
  for (UINT kind : {UINT(WM_NCPAINT), UINT(WM_PAINT)}) {
    // The handle is tested on each round because a dispatched message may destroy the window.
    while (HandleAllocated() && PeekMessage(&msg, Handle(), kind, kind, PM_REMOVE)) {
      result = true;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return result;
}

// --- The board ---

void TPmFormWaitWinBoard::EnsureForm() {
  if (fForm) return;
  // Created without an owner, so the board has to free it.
  fForm = New<TWaitWinForm>(nullptr);
  fForm->fBoard = this;
  fForm->SetDoubleBuffered(true);
}

void TPmFormWaitWinBoard::ShowItem(TPmWaitWinItem* AItem) {
  inherited::ShowItem(AItem);
  EnsureForm();
  TWaitWinForm* form = fForm;
  const bool captionChanged = form->Caption() != AItem->Caption;
  if (captionChanged) form->SetCaption(AItem->Caption);
  const bool textChanged = form->lblText->Caption() != AItem->Text;
  if (textChanged) {
    form->lblText->SetCaption(AItem->Text);
    form->lblText->Update();
  }
  // A negative maximum means no progress bar. The height changes only when the bar is switched, or
  // each further item would shrink the form again: hiding takes 24 off, so a client height of 97
  // becomes 73, just above the bar's top at 74.
  const bool barVisible = AItem->Max >= 0;
  const bool barToggled = form->barProgress->Visible() != barVisible;
  if (barToggled) {
    form->barProgress->SetVisible(barVisible);
    form->SetHeight(form->Height() + (barVisible ? kBarHeight : -kBarHeight));
  }
  bool progressChanged;
  if (barVisible) {
    form->barProgress->SetMax(AItem->Max);
    form->barProgress->SetPosition(AItem->Position);
    progressChanged = true;
  } else {
    progressChanged = form->barProgress->Position() != AItem->Position || barToggled;
  }
  form->Show();
  if (captionChanged) {
    // A new caption repaints the whole form; otherwise only the changed parts are redrawn.
    form->Refresh();
  } else {
    if (textChanged) form->lblText->Refresh();
    if (progressChanged) form->barProgress->Update();
  }
  // Paints now, without waiting for the caller to return to its message loop.
  if (captionChanged || textChanged || progressChanged) form->ProcessPaintMessages();
}

void TPmFormWaitWinBoard::HideItem() {
  // A form still inside its own Show must not be freed under it, so the call does nothing then.
  if (!fForm || (fForm->FormState() & fsShowing)) return;
  TWaitWinForm* form = std::exchange(fForm, nullptr);
  form->fBoard = nullptr;
  try {
    FreeObj(form);
  } catch (...) {
    // The window is gone either way; the next item makes a new one.
  }
}

void TPmFormWaitWinBoard::DoFinalize() {
  if (TWaitWinForm* form = std::exchange(fForm, nullptr)) {
    // Cut before freeing, so that FormDestroy does not call back into a board being finalized.
    form->fBoard = nullptr;
    FreeObj(form);
  }
  inherited::DoFinalize();
}

// --- Unit ---

IPtr<IPmWaitWinBoard> FormWaitWinBoard() { return gBoard; }

void InitializeWaitWinForm() {
  gBoard = IPtr<IPmWaitWinBoard>(New<TPmFormWaitWinBoard>());
  GetWaitWinManager()->SetDefaultWaitWinBoard(gBoard);
}

void FinalizeWaitWinForm() {
  if (!gBoard) return;
  TPmWaitWinManager* manager = GetWaitWinManager();
  // The manager lets go of the board, both as current and as default, before it is disposed.
  manager->SetBoard(nullptr, false);
  manager->SetDefaultWaitWinBoard(nullptr);
  DisposeWaitWinBoard(gBoard);
}
