/*
 * Shows a control's hint text in a popup after a delay and takes it down again. A change of the
 * control under the mouse enters at HintMouseControlChanged, which drops the current hint and
 * starts the show timer; when that fires, the state object lets the action link, the control and
 * the application adjust or refuse the hint, then opens a window and starts the hide timer. The
 * functions share one lazily made state object, used on the main thread.
 */
#include "sys/vcl/ctl/Hints.h"

#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Forms.h"

PM_CLASS_IMPL(THintWindow)

String GetShortHint(const String& hint) {
  // The first bar splits the text: "Save|Save the file" gives "Save" here and "Save the file" in
  // GetLongHint. Without a bar both return the whole text.
  size_t bar = hint.find(u'|');
  return bar == String::npos ? hint : hint.substr(0, bar);
}

String GetLongHint(const String& hint) {
  size_t bar = hint.find(u'|');
  return bar == String::npos ? hint : hint.substr(bar + 1);
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
  SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Assigned, not or-ed, so the inherited style bits are dropped and the window is a top-level
  // popup.
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = 0;
  params.WindowClassStyle |= CS_SAVEBITS | CS_DROPSHADOW;  // the backend's hint kind
}

TRect THintWindow::CalcHintRect(Integer maxWidth, const String& text) {
  TRect r = Rect(0, 0, maxWidth, 0);
  Canvas()->Font()->Assign(Font());
  String s = text;
  // tfCalcRect measures into r instead of drawing. The margins follow: text measured at 100 by 13
  // gives 106 by 17, and Paint starts 2 pixels in.
  Canvas()->TextRect(r, s, TextFormat({tfCalcRect, tfLeft, tfWordBreak, tfNoPrefix}));
  r.Right += 6;
  r.Bottom += 4;
  return r;
}

void THintWindow::ActivateHint(const TRect& rect, const String& text) {
  SetCaption(text);
  SetBoundsRect(rect);
  // SWP_NOACTIVATE leaves the active window and the focus where they are.
  SetWindowPos(Handle(), HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  fVisible = true;
  Invalidate();
}

void THintWindow::ReleaseHint() {
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  fVisible = false;
}

void THintWindow::Paint() {
  TRect r = GetClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  Canvas()->Font()->Assign(Font());
  r.Left += 2, r.Top += 2;
  String s = Caption();
  Canvas()->TextRect(r, s, TextFormat({tfLeft, tfWordBreak, tfNoPrefix}));
}

namespace {

constexpr NativeUInt kShowTimer = 1, kHideTimer = 2;

// One hint at a time, on the main thread; its timer window and hint window live only while
// a hint is pending or shown.
class THintState : public TObject {
 public:
  HWND TimerWindow = 0;
  TControl* Control = nullptr;
  THintWindow* Window = nullptr;
  bool Shown = false;
  String Text;

  void WndProc(TMessage& msg) {
    if (msg.Msg != WM_TIMER) {
      msg.Result = DefWindowProc(TimerWindow, msg.Msg, msg.WParam, msg.LParam);
      return;
    }
    // A Windows timer repeats until killed, and each of these must fire once.
    KillTimer(TimerWindow, msg.WParam);
    if (msg.WParam == kShowTimer) Show();
    else Hide(true);
  }

  void Start(NativeUInt id, Cardinal ms) {
    // The window is made on demand because Hide destroys it along with its timers.
    if (!TimerWindow) TimerWindow = AllocateHWnd(TWndMethod(this, &THintState::WndProc));
    SetTimer(TimerWindow, id, ms, nullptr);
  }

  // keepControl: the mouse stays on the control (the hide timeout), so it does not come again.
  void Hide(bool keepControl) {
    if (TimerWindow) {
      KillTimer(TimerWindow, kShowTimer);
      KillTimer(TimerWindow, kHideTimer);
      DeallocateHWnd(TimerWindow);
      TimerWindow = 0;
    }
    if (Window) {
      FreeObj(Window);
      Window = nullptr;
    }
    Shown = false;
    Text.clear();
    if (!keepControl) Control = nullptr;
  }

  void Show() {
    TControl* c = Control;
    TApplication* app = Application();
    if (!c || !app) return;
    THintInfo info;
    info.HintControl = c;
    TPoint cursor;
    GetCursorPos(&cursor);
    info.CursorPos = c->ScreenToClient(cursor);
    info.HintPos = TPoint{cursor.X, cursor.Y + 20};
    info.HintMaxWidth = 300;
    info.HideTimeout = static_cast<Integer>(app->HintHidePause);
    info.HintStr = GetShortHint(c->Hint());
    bool canShow = true;
    // Each stage can change the text or refuse; after a refusal the later ones are not asked. A
    // nonzero CM_HINTSHOW result means refusal.
    if (c->ActionLink()) canShow = c->ActionLink()->DoShowHint(info.HintStr);
    if (canShow && c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) canShow = false;
    if (canShow && app->OnShowHint) app->OnShowHint(info.HintStr, canShow, info);
    // Tested after the handlers, so they can supply text for a hint like "|Long part", whose short
    // part is empty.
    if (!canShow || info.HintStr.empty()) return;
    Window = new THintWindow(nullptr);
    Window->SetColor(info.HintColor);
    TRect r = Window->CalcHintRect(info.HintMaxWidth, info.HintStr);
    r = Bounds(info.HintPos.X, info.HintPos.Y, r.Width(), r.Height());
    Window->ActivateHint(r, info.HintStr);
    Shown = true;
    Text = info.HintStr;
    // A timeout of zero or less starts no hide timer, so the hint stays until something else hides
    // it.
    if (info.HideTimeout > 0) Start(kHideTimer, static_cast<Cardinal>(info.HideTimeout));
  }
};

THintState* gHint = nullptr;

THintState& Hint() {
  if (!gHint) gHint = new THintState;
  return *gHint;
}

// The control whose hint shows for `c`: the first up the chain with a hint text.
TControl* HintSource(TControl* c) {
  for (TControl* p = c; p; p = p->Parent())
    if (!p->Hint().empty()) return p;
  return nullptr;
}

}  // namespace

void HintMouseControlChanged(TControl* now) {
  TApplication* app = Application();
  if (!app) return;
  THintState& h = Hint();
  TControl* source = now ? HintSource(now) : nullptr;
  // Set before the ShowHint tests, so the long text follows the mouse even when popups are off.
  app->Hint = source ? GetLongHint(source->Hint()) : String();
  // Read before Hide clears it: moving on from a visible hint uses the short pause, by default 50
  // ms instead of 500.
  bool wasShown = h.Shown;
  h.Hide(false);
  if (!source || !now->ShowHint() || !app->ShowHint) return;
  h.Control = source;
  h.Start(kShowTimer, wasShown ? app->HintShortPause : app->HintPause);
}

void HintInputCancel() {
  if (gHint) gHint->Hide(true);
}

void HintControlGone(TControl* control) {
  // Drops the pointer so that a pending show timer cannot reach a destroyed control.
  if (gHint && gHint->Control == control) gHint->Hide(false);
}

void CancelHint() {
  if (gHint) gHint->Hide(false);
}

String ShownHint() { return gHint && gHint->Shown ? gHint->Text : String(); }

THintWindow* ShownHintWindow() { return gHint && gHint->Shown ? gHint->Window : nullptr; }

void InitializeHints() {}

void FinalizeHints() {
  // Must precede the delete: THintState has no destructor to release its windows and timers.
  CancelHint();
  delete gHint;
  gHint = nullptr;
}
