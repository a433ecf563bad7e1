// Dragging inside the process. One drag at a time per thread: the source holds the mouse
// capture, so its mouse messages are taken here before the control's own handling once the
// drag has started; Esc (from whichever control has the focus), a right press, a lost capture
// or WM_CANCELMODE cancel it. Targets hear CM_DRAG (enter, move, leave, drop) and answer
// whether they accept. A source or target freed by a handler is let go of, never touched.
// The drag's picture follows the mouse in a window of its own that hit tests pass through.
#include <cstdlib>

#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/ImgList.h"

PM_CLASS_IMPL(TDragObject)
PM_CLASS_IMPL(TDragControlObject)

TCursor TDragObject::GetDragCursor(bool accepted, Integer, Integer) { return accepted ? crDrag : crNoDrop; }

TDragImageList* TDragControlObject::GetDragImages() { return fControl ? fControl->GetDragImages() : nullptr; }

TCursor TDragControlObject::GetDragCursor(bool accepted, Integer, Integer) {
  return accepted && fControl ? fControl->DragCursor() : crNoDrop;
}

// --- TControlGuard ---

TControlGuard::TControlGuard(TControl* control) : fControl(control), fNext(control->fGuards) {
  control->fGuards = this;
}

TControlGuard::~TControlGuard() {
  if (!fControl) return;
  for (TControlGuard** p = &fControl->fGuards; *p; p = &(*p)->fNext)
    if (*p == this) {
      *p = fNext;
      break;
    }
}

// --- The picture under the mouse ---

namespace {
class TDragImageWindow : public TCustomControl {
 public:
  // A copy of the list's first image: the list belongs to the source, which may go first.
  explicit TDragImageWindow(TDragImageList* images) : TCustomControl(nullptr), fHotspot(images->DragHotspot()) {
    fPicture = New<TBitmap>();
    fPicture->SetSize(images->Width(), images->Height());
    fPicture->Canvas()->Brush()->SetColor(clWindow);
    fPicture->Canvas()->FillRect(Rect(0, 0, images->Width(), images->Height()));
    images->GetBitmap(0, fPicture);
    SetVisible(false);
    SetBounds(0, 0, images->Width(), images->Height());
  }
  ~TDragImageWindow() override { FreeObj(fPicture); }
  void MoveTo(TPoint screen) {
    const TPoint at{SatSub(screen.X, fHotspot.X), SatSub(screen.Y, fHotspot.Y)};
    SetWindowPos(Handle(), HWND_TOPMOST, at.X, at.Y, Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED;
    params.WndParent = 0;
  }
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    SetLayeredWindowAttributes(Handle(), 0, kAlpha, LWA_ALPHA);
  }
  void Paint() override { fPicture->Draw(Canvas(), GetClientRect()); }

 private:
  static constexpr Byte kAlpha = 192;  // the targets show through
  TBitmap* fPicture = nullptr;
  TPoint fHotspot;
};
}  // namespace

// --- The session ---

struct TDragDriver {
  struct TSession {
    TControl* source = nullptr;
    TDragObject* object = nullptr;
    bool ownsObject = false;
    bool started = false;
    TPoint start;
    Integer threshold = 5;
    TControl* target = nullptr;
    TDragImageWindow* picture = nullptr;
    bool accepted = false;
    Integer busy = 0;  // calls of ours on the stack: a freed source only marks the session
  };
  static constexpr Integer kDefaultThreshold = 5;
  static thread_local TSession* gSession;

  static TObject* SourceOf(TDragObject* object) {
    auto* control = dynamic_cast<TDragControlObject*>(object);
    return control ? static_cast<TObject*>(control->fControl) : object;
  }

  // The deepest enabled control under a screen point.
  static TControl* ControlAt(TPoint screen) {
    TControl* c = FindVCLWindow(WindowFromPoint(screen));
    while (auto* w = dynamic_cast<TWinControl*>(c)) {
      TControl* child = w->ControlAtPos(w->ScreenToClient(screen), false, true);
      if (!child || child == c) break;
      c = child;
    }
    return c;
  }

  static bool Send(TSession& s, TControl* target, TDragMessage message, TPoint screen) {
    TDragRec rec{screen, s.object, target};
    return target->Perform(CM_DRAG, message, reinterpret_cast<LPARAM>(&rec)) != 0;
  }

  static void DropPicture(TSession& s) { FreeAndNil(s.picture); }

  static void Close(TSession* s) {
    if (gSession == s) gSession = nullptr;
    DropPicture(*s);
    if (s->ownsObject) FreeObj(s->object);
    delete s;
  }

  static void Start(TSession& s, TPoint screen) {
    TDragObject* object = nullptr;
    s.source->DoStartDrag(object);
    if (!s.source) return;
    if (!object) {
      object = New<TDragControlObject>(s.source);
      s.ownsObject = true;
    }
    s.object = object;
    s.started = true;
    s.source->fControlState &= ~csClicked;  // the release ends the drag, it is no click
    object->fDragPos = s.start;
    object->fImages = object->GetDragImages();
    if (object->fImages && object->fImages->Count() > 0) s.picture = New<TDragImageWindow>(object->fImages);
    Move(s, screen);
  }

  static void Move(TSession& s, TPoint screen) {
    TDragObject* object = s.object;
    TControl* over = ControlAt(screen);
    if (over != s.target) {
      if (TControl* old = s.target) {
        s.accepted = false;
        Send(s, old, dmDragLeave, screen);
      }
      if (!s.source) return;
      s.target = over;
      s.accepted = over && Send(s, over, dmDragEnter, screen);
    } else if (over) {
      s.accepted = Send(s, over, dmDragMove, screen);
    }
    if (!s.source) return;
    object->fDragPos = screen;
    if (s.picture) s.picture->MoveTo(screen);
    object->fDragTarget = s.target;
    object->fDragTargetPos = s.target ? s.target->ScreenToClient(screen) : TPoint{};
    object->fShownCursor = object->GetDragCursor(s.accepted && s.target, object->fDragTargetPos.X,
                                                 object->fDragTargetPos.Y);
  }

  // Drops on an accepting target (or cancels), then OnEndDrag with the target or null.
  static void Finish(TSession& s, bool drop) {
    TDragObject* object = s.object;
    TControl* target = drop && s.accepted ? s.target : nullptr;
    if (!drop) object->fCancelling = true;
    DropPicture(s);
    if (s.target && !target) Send(s, s.target, dmDragLeave, object->fDragPos);
    if (target) {
      object->fDropped = true;
      Send(s, target, dmDragDrop, object->fDragPos);
      target = s.target;  // null when the drop freed it
    }
    TControl* source = s.source;
    if (!source) return;
    const TPoint at = target ? object->fDragTargetPos : TPoint{};
    source->SetMouseCapture(false);
    // The session is over before the handler: it may start the next drag.
    if (gSession == &s) gSession = nullptr;
    source->DoEndDrag(target, at.X, at.Y);
  }

  // The session is busy until the guard ends; the last one out closes a session that is over.
  static auto Busy(TSession* s) {
    ++s->busy;
    return TScopeExit([s] {
      if (--s->busy == 0 && (gSession != s || !s->source)) Close(s);
    });
  }

  // True when the message was the drag's.
  static bool Filter(TControl* control, TMessage& msg) {
    TSession* s = gSession;
    if (!s || s->busy) return false;
    const bool isSource = control == s->source;
    switch (msg.Msg) {
      case WM_MOUSEMOVE: {
        if (!isSource) return false;
        const TPoint p = control->ClientToScreen(
            TPoint{static_cast<int16_t>(msg.LParam & 0xFFFF), static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF)});
        if (!s->started && std::abs(Int64{p.X} - s->start.X) < s->threshold &&
            std::abs(Int64{p.Y} - s->start.Y) < s->threshold)
          return false;
        auto busy = Busy(s);
        if (s->started)
          Move(*s, p);
        else
          Start(*s, p);
        return true;
      }
      case WM_LBUTTONUP: {
        if (!isSource) return false;
        if (!s->started) {  // no drag came of it: the control has its release and click
          Close(s);
          return false;
        }
        auto busy = Busy(s);
        const TPoint p = control->ClientToScreen(
            TPoint{static_cast<int16_t>(msg.LParam & 0xFFFF), static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF)});
        Move(*s, p);
        if (s->source) Finish(*s, true);
        return true;
      }
      case WM_KEYDOWN:
      case CN_KEYDOWN:
        if (msg.WParam != VK_ESCAPE) return false;
        Cancel(s);
        msg.Result = 1;
        return true;
      case WM_RBUTTONDOWN:
        if (!isSource) return false;
        Cancel(s);
        return true;
      case WM_CANCELMODE:
      case WM_CAPTURECHANGED:
        if (isSource) Cancel(s);
        return false;
      default:
        return false;
    }
  }

  static void Cancel(TSession* s) {
    if (!s->started) {
      if (gSession == s) gSession = nullptr;  // before the capture's release reaches Filter
      if (s->source) s->source->SetMouseCapture(false);
      Close(s);
      return;
    }
    auto busy = Busy(s);
    Finish(*s, false);
  }

  static void ControlGone(TControl* control) {
    for (TControlGuard* g = control->fGuards; g; g = g->fNext) g->fControl = nullptr;
    control->fGuards = nullptr;
    TSession* s = gSession;
    if (!s) return;
    if (control == s->target) s->target = nullptr, s->accepted = false;
    if (s->object && s->object->fDragTarget == control) s->object->fDragTarget = nullptr;
    if (control != s->source) return;
    s->source = nullptr;
    DropPicture(*s);
    if (s->object) s->object->fImages = nullptr;
    if (auto* o = dynamic_cast<TDragControlObject*>(s->object)) o->fControl = nullptr;
    if (s->busy == 0) Close(s);
  }
};

thread_local TDragDriver::TSession* TDragDriver::gSession = nullptr;

bool DragFilter(TControl* control, TMessage& msg) {
  return TDragDriver::gSession && TDragDriver::Filter(control, msg);
}

void DragControlGone(TControl* control) { TDragDriver::ControlGone(control); }

HWND DragImageWindow() {
  TDragDriver::TSession* s = TDragDriver::gSession;
  return s && s->picture && s->picture->HandleAllocated() ? s->picture->Handle() : 0;
}

// --- TControl ---

void TControl::BeginDrag(bool immediate, Integer threshold) {
  if (TDragDriver::gSession || fDragKind != dkDrag) return;
  auto* s = new TDragDriver::TSession;
  s->source = this;
  s->threshold = threshold < 0 ? TDragDriver::kDefaultThreshold : threshold;
  GetCursorPos(&s->start);
  SetMouseCapture(true);
  TDragDriver::gSession = s;
  if (!immediate) return;
  auto busy = TDragDriver::Busy(s);
  TDragDriver::Start(*s, s->start);
}

void TControl::EndDrag(bool drop) {
  TDragDriver::TSession* s = TDragDriver::gSession;
  if (!s || s->source != this) return;
  if (!s->started || !drop) {
    TDragDriver::Cancel(s);
    return;
  }
  auto busy = TDragDriver::Busy(s);
  TDragDriver::Finish(*s, true);
}

bool TControl::Dragging() const { return TDragDriver::gSession && TDragDriver::gSession->source == this; }

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
  accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, Integer x, Integer y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, Integer x, Integer y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::CMDrag(TMessage& msg) {
  auto* rec = reinterpret_cast<TDragRec*>(msg.LParam);
  if (!rec) return;
  const TPoint p = ScreenToClient(rec->Pos);
  TObject* source = TDragDriver::SourceOf(rec->Source);
  switch (static_cast<TDragMessage>(msg.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      bool accept = true;
      const TDragState state = msg.WParam == dmDragEnter ? dsDragEnter : msg.WParam == dmDragLeave ? dsDragLeave : dsDragMove;
      DragOver(source, p.X, p.Y, state, accept);
      msg.Result = accept ? 1 : 0;
      break;
    }
    case dmDragDrop:
      DragDrop(source, p.X, p.Y);
      break;
    default:
      break;
  }
}
