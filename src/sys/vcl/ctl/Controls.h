// Controls: the control tree (parent and child controls beside the ownership tree), lazy
// window handles, the message path and the framework's change notifications.
//
// A control's message path: Perform and the window procedure enter at WindowProc (hooks
// and subclassers replace it) -> WndProc -> Dispatch (the message maps) -> DefaultHandler,
// which for a windowed control with a handle is the native procedure (or DefWindowProc).
#pragma once

#include <vector>

#include "sys/system/Component.h"
#include "sys/system/SizeConstraints.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/Graphics.h"

class TCanvas;
class TBasicAction;
class TControlActionLink;
class TDragImageList;
class TPopupMenu;
class TStyleHook;
#include "sys/vcl/win/WinApi.h"

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crArrow = -2, crIBeam = -4, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crHandPoint = -21;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
// Reading order; only bdLeftToRight keeps the left-to-right layout.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
using TAnchors = uint8_t;  // a set of TAnchorKind
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
constexpr TAnchors kDefaultAnchors = (1 << akLeft) | (1 << akTop);

// ControlStyle flags.
using TControlStyle = uint32_t;
constexpr TControlStyle csAcceptsControls = 1u << 0, csCaptureMouse = 1u << 1, csDesignInteractive = 1u << 2,
                        csClickEvents = 1u << 3, csFramed = 1u << 4, csSetCaption = 1u << 5, csOpaque = 1u << 6,
                        csDoubleClicks = 1u << 7, csFixedWidth = 1u << 8, csFixedHeight = 1u << 9,
                        csNoDesignVisible = 1u << 10, csReplicatable = 1u << 11, csNoStdEvents = 1u << 12,
                        csDisplayDragImage = 1u << 13, csReflector = 1u << 14, csActionClient = 1u << 15,
                        csMenuEvents = 1u << 16, csNeedsBorderPaint = 1u << 17, csParentBackground = 1u << 18,
                        csPannable = 1u << 19, csAlignWithMargins = 1u << 20, csGestures = 1u << 21,
                        csOverrideStylePaint = 1u << 22;
// ControlState flags.
using TControlState = uint32_t;
constexpr TControlState csLButtonDown = 1u << 0, csClicked = 1u << 1, csPalette = 1u << 2,
                        csReadingState = 1u << 3, csAlignmentNeeded = 1u << 4, csFocusing = 1u << 5,
                        csCreating = 1u << 6, csPaintCopy = 1u << 7, csCustomPaint = 1u << 8,
                        csDestroyingHandle = 1u << 9, csDocking = 1u << 10, csDesignerHide = 1u << 11,
                        csPanning = 1u << 12, csRecreating = 1u << 13, csAligning = 1u << 14,
                        csGlassPaint = 1u << 15, csPrintClient = 1u << 16;

// Space around a control that aligns with margins.
class TMargins : public TPersistent {
  PM_CLASS(TMargins, TPersistent)
 public:
  Integer Left() const { return fLeft; }
  void SetLeft(Integer v) { Set(fLeft, v); }
  Integer Top() const { return fTop; }
  void SetTop(Integer v) { Set(fTop, v); }
  Integer Right() const { return fRight; }
  void SetRight(Integer v) { Set(fRight, v); }
  Integer Bottom() const { return fBottom; }
  void SetBottom(Integer v) { Set(fBottom, v); }
  void Assign(TPersistent* source) override;
  TNotifyEvent OnChange;

 private:
  void Set(Integer& field, Integer value);
  Integer fLeft = 3, fTop = 3, fRight = 3, fBottom = 3;

 protected:
  void Reset(Integer value) { fLeft = fTop = fRight = fBottom = value; }
};

// Space inside a windowed control that its aligned children keep free.
class TPadding : public TMargins {
  PM_CLASS(TPadding, TMargins)
 public:
  TPadding() { Reset(0); }
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TCanResizeEvent = TMethodPtr<void(TObject*, Integer&, Integer&, bool&)>;
using TConstrainedResizeEvent = TMethodPtr<void(TObject*, Integer&, Integer&, Integer&, Integer&)>;

class TWinControl;

// Shift state of input events.
// The parts a custom style paints (StyleElements).
using TStyleElements = uint8_t;
constexpr TStyleElements seFont = 1, seClient = 2, seBorder = 4, seAll = 7;

using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent = TMethodPtr<void(TObject*, TMouseButton, TShiftState, Integer, Integer)>;
using TMouseMoveEvent = TMethodPtr<void(TObject*, TShiftState, Integer, Integer)>;
using TKeyEvent = TMethodPtr<void(TObject*, Word&, TShiftState)>;
using TKeyPressEvent = TMethodPtr<void(TObject*, Char&)>;
using TMouseWheelEvent = TMethodPtr<void(TObject*, TShiftState, Integer, TPoint, bool&)>;
using TContextPopupEvent = TMethodPtr<void(TObject*, TPoint, bool&)>;
// The shift state from the key states (GetKeyState) and a mouse message's key flags.
TShiftState KeyboardStateToShiftState();
TShiftState KeysToShiftState(Word keys);
TShiftState KeyDataToShiftState(LPARAM keyData);

// Dragging inside the process (ControlsDrag.cpp). Docking stays a flag.
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// CM_DRAG's WParam; its LParam is a TDragRec*.
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
class TControl;

// What is dragged: the session fills in where it is and over what.
class TDragObject : public TObject {
  PM_CLASS(TDragObject, TObject)
 public:
  TPoint DragPos() const { return fDragPos; }
  TControl* DragTarget() const { return fDragTarget; }
  // In the target's client coordinates.
  TPoint DragTargetPos() const { return fDragTargetPos; }
  bool Dropped() const { return fDropped; }
  bool Cancelling() const { return fCancelling; }
  // The cursor the last move showed.
  TCursor ShownCursor() const { return fShownCursor; }
  // The picture shown under the mouse (taken once, when the drag starts).
  TDragImageList* DragImages() const { return fImages; }
  virtual TDragImageList* GetDragImages() { return nullptr; }
  virtual TCursor GetDragCursor(bool accepted, Integer x, Integer y);

 private:
  friend struct TDragDriver;
  TPoint fDragPos, fDragTargetPos;
  TControl* fDragTarget = nullptr;
  TDragImageList* fImages = nullptr;
  TCursor fShownCursor = crDefault;
  bool fDropped = false, fCancelling = false;
};

// The drag of a control itself: the handlers see the control as the source.
class TDragControlObject : public TDragObject {
  PM_CLASS(TDragControlObject, TDragObject)
 public:
  explicit TDragControlObject(TControl* control = nullptr) : fControl(control) {}
  TControl* Control() const { return fControl; }
  TDragImageList* GetDragImages() override;
  TCursor GetDragCursor(bool accepted, Integer x, Integer y) override;

 private:
  friend struct TDragDriver;
  TControl* fControl;
};

struct TDragRec {
  TPoint Pos;  // screen
  TDragObject* Source = nullptr;
  TControl* Target = nullptr;
};

using TStartDragEvent = TMethodPtr<void(TObject*, TDragObject*&)>;
// (sender, source, x, y, state, accept)
using TDragOverEvent = TMethodPtr<void(TObject*, TObject*, Integer, Integer, TDragState, bool&)>;
using TDragDropEvent = TMethodPtr<void(TObject*, TObject*, Integer, Integer)>;
// (sender, target or null, x, y)
using TEndDragEvent = TMethodPtr<void(TObject*, TObject*, Integer, Integer)>;

// Tells code that runs a handler whether the control outlived it.
class TControlGuard {
 public:
  explicit TControlGuard(TControl* control);
  ~TControlGuard();
  TControlGuard(const TControlGuard&) = delete;
  TControlGuard& operator=(const TControlGuard&) = delete;
  bool Gone() const { return fControl == nullptr; }

 private:
  friend class TControl;
  friend struct TDragDriver;
  TControl* fControl;
  TControlGuard* fNext;
};

class TControl : public TComponent {
  PM_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* owner = nullptr);
  ~TControl() override;
  // Leaves the parent (which is told) before the component teardown.
  void BeforeDestruction() override;
  static void RegisterMessages();

  TWinControl* Parent() const { return fParent; }
  // Raises EInvalidOperation for itself or one of its own children as parent.
  virtual void SetParent(TWinControl* value);
  TComponent* GetParentComponent() override;
  bool HasParent() override { return fParent != nullptr; }

  // --- Bounds, in the parent's client coordinates ---
  Integer Left() const { return fLeft; }
  void SetLeft(Integer v) { SetBounds(v, fTop, fWidth, fHeight); }
  Integer Top() const { return fTop; }
  void SetTop(Integer v) { SetBounds(fLeft, v, fWidth, fHeight); }
  Integer Width() const { return fWidth; }
  void SetWidth(Integer v) { SetBounds(fLeft, fTop, v, fHeight); }
  Integer Height() const { return fHeight; }
  void SetHeight(Integer v) { SetBounds(fLeft, fTop, fWidth, v); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
  TRect BoundsRect() const { return Bounds(fLeft, fTop, fWidth, fHeight); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect GetClientRect();
  Integer ClientWidth() { return GetClientRect().Width(); }
  Integer ClientHeight() { return GetClientRect().Height(); }
  void SetClientSize(Integer width, Integer height);
  // The screen position of the client area's origin.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& pt);
  TPoint ScreenToClient(const TPoint& pt);
  TPoint ClientToParent(const TPoint& pt, TWinControl* parent = nullptr);
  TPoint ParentToClient(const TPoint& pt, TWinControl* parent = nullptr);

  // --- Layout properties (the arithmetic arrives with the layout stage) ---
  TAlign Align() const { return fAlign; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return fAnchors; }
  void SetAnchors(TAnchors value);
  TSizeConstraints* Constraints() const { return fConstraints; }
  void SetConstraints(TSizeConstraints* value) { fConstraints->Assign(value); }
  TMargins* Margins() const { return fMargins; }
  void SetMargins(TMargins* value) { fMargins->Assign(value); }
  bool AlignWithMargins() const { return fControlStyle & csAlignWithMargins; }
  void SetAlignWithMargins(bool value);
  bool AutoSize() const { return fAutoSize; }
  virtual void SetAutoSize(bool value);
  // Scales bounds, constraints, margins and (unless inherited) the font by M/D.
  virtual void ChangeScale(Integer M, Integer D);
  // ChangeScale with the anchors held at left and top.
  void ScaleBy(Integer M, Integer D);
  // The size the control would take for (width, height): constraints, CanResize, auto-size.
  void CheckNewSize(Integer& width, Integer& height);
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;

  // --- Appearance and state; each setter sends its CM_ notification ---
  bool Visible() const { return fVisible; }
  void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  virtual bool Enabled() const { return fEnabled; }
  virtual void SetEnabled(bool value);
  String Text();
  void SetText(const String& value);
  // A number that changes whenever the text may have (0: never written), from the window
  // while there is one, else from the text kept without it: a reader keeps what it derived
  // from the text without copying it to compare.
  UInt64 TextStamp();
  String Caption() { return Text(); }
  void SetCaption(const String& value) { SetText(value); }
  TColor Color() const { return fColor; }
  void SetColor(TColor value);
  bool ParentColor() const { return fParentColor; }
  void SetParentColor(bool value);
  TFont* Font() const { return fFont; }
  void SetFont(TFont* value) { fFont->Assign(value); }
  bool ParentFont() const { return fParentFont; }
  void SetParentFont(bool value);
  TCursor Cursor() const { return fCursor; }
  void SetCursor(TCursor value);
  const String& Hint() const { return fHint; }
  void SetHint(const String& value) { fHint = value; }
  bool ShowHint() const { return fShowHint; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return fParentShowHint; }
  void SetParentShowHint(bool value);
  TControlStyle ControlStyle() const { return fControlStyle; }
  void SetControlStyle(TControlStyle value) { fControlStyle = value; }
  TControlState ControlState() const { return fControlState; }
  void SetControlState(TControlState value) { fControlState = value; }

  // --- Messages ---
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  const TWndMethod& WindowProc() const { return fWindowProc; }
  void SetWindowProc(const TWndMethod& value) { fWindowProc = value; }
  void DefaultHandler(void* message) override;
  virtual void Invalidate();
  virtual void Update() {}
  void Refresh() { Repaint(); }
  virtual void Repaint() { Invalidate(); }
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }

  // --- Events ---
  // --- Actions (ActnList.cpp) ---
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  TControlActionLink* ActionLink() const { return fActionLink; }
  // Updates the linked action (the idle loop calls it for visible controls).
  virtual void InitiateAction();
  // The action's target hooks: true when the action handles this control.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);

  TStyleElements StyleElements() const { return fStyleElements; }
  void SetStyleElements(TStyleElements value);
  TBiDiMode BiDiMode() const { return fBiDiMode; }
  void SetBiDiMode(TBiDiMode value) {
    if (fBiDiMode == value) return;
    fBiDiMode = value;
    Invalidate();
  }

  // The context menu (Menus.cpp): opened by WM_CONTEXTMENU when AutoPopup is set.
  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* value);
  // Opens the popup menu at the screen point ((-1, -1): from the keyboard); false without one.
  bool PopupContextMenu(TPoint screenPt);
  // The key path's step through the control's popup menu.
  bool PopupMenuShortCut(TMessage& msg);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent GetOnClick() const { return OnClick; }
  void SetOnClick(TNotifyEvent e) { OnClick = e; }
  TNotifyEvent GetOnDblClick() const { return OnDblClick; }
  void SetOnDblClick(TNotifyEvent e) { OnDblClick = e; }
  TNotifyEvent GetOnResize() const { return OnResize; }
  void SetOnResize(TNotifyEvent e) { OnResize = e; }

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;

  virtual void WndProc(TMessage& msg);
  virtual void SetZOrder(bool topMost);
  // Mouse capture: a windowed control takes the window capture; a graphic control is
  // captured through its parent's window.
  bool MouseCapture();
  void SetMouseCapture(bool value);
  // The picture dragged from the control (none by default).
  virtual TDragImageList* GetDragImages() { return nullptr; }

  // --- Dragging inside the process ---
  TDragMode DragMode() const { return fDragMode; }
  void SetDragMode(TDragMode value) { fDragMode = value; }
  TDragKind DragKind() const { return fDragKind; }
  void SetDragKind(TDragKind value) { fDragKind = value; }
  TCursor DragCursor() const { return fDragCursor; }
  void SetDragCursor(TCursor value) { fDragCursor = value; }
  // Immediate starts the drag now; otherwise once the mouse has moved threshold pixels (-1:
  // the platform's 5) with the button down, a release before that staying a click.
  void BeginDrag(bool immediate, Integer threshold = -1);
  // Drops on the target under the mouse when it accepts, else cancels.
  void EndDrag(bool drop);
  // A drag from this control is pending or under way.
  bool Dragging() const;
  virtual void DragDrop(TObject* source, Integer x, Integer y);
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

 protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);
  virtual void DblClick();
  // True when the wheel was used; else the parent gets it.
  virtual bool DoMouseWheel(TShiftState shift, Integer delta, TPoint pos);
  void CMMouseWheel(TMessage& msg);
  void WMMouseWheel(TMessage& msg);
  void WMContextMenu(TMessage& msg);
  void DoMouseDown(TMessage& msg, TMouseButton button, TShiftState shift);
  void DoMouseUp(TMessage& msg, TMouseButton button);
  void WMLButtonDown(TMessage& msg);
  void WMLButtonDblClk(TMessage& msg);
  void WMLButtonUp(TMessage& msg);
  void WMRButtonDown(TMessage& msg);
  void WMRButtonUp(TMessage& msg);
  void WMMouseMove(TMessage& msg);
  void CMMouseEnter(TMessage& msg);
  void CMMouseLeave(TMessage& msg);

  virtual void Click();
  virtual void Resize();
  virtual void Loaded() override;
  // Asks the parent to realign (no-op without parent).
  void RequestAlign();
  virtual void VisibleChanging() {}
  // After a change of size, before Resize (a windowed control realigns its children).
  virtual void SizeChanged() {}
  void SetParentComponent(TComponent* value) override;
  bool IsControlParentLoop(TWinControl* candidate) const;
  // CM_CANCELMODE to the form's active control (drop-downs close) before a button goes down.
  void SendCancelMode(TControl* sender);
  // False when the size may not change (OnCanResize may also adjust it).
  virtual bool CanResize(Integer& width, Integer& height);
  // The size the content wants; true when it may be taken.
  virtual bool CanAutoSize(Integer& width, Integer& height) { return true; }
  // Lets OnConstrainedResize move the limits before they apply.
  virtual void ConstrainedResize(Integer& minWidth, Integer& minHeight, Integer& maxWidth, Integer& maxHeight);
  // Resizes to the content when AutoSize is set.
  virtual void AdjustSize();
  virtual void DoAutoSize();
  // Remembers where the control sits against its parent's edges, for the anchors.
  void UpdateAnchorRules();
  // Moves the control by its anchors to the parent's new client size.
  void AnchorToParent(const TSize& parentSize);
  void UpdateBoundsFromWindow(const TRect& rc);

  virtual void DoStartDrag(TDragObject*& dragObject);
  // Accept starts true only when OnDragOver is assigned.
  virtual void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept);
  virtual void DoEndDrag(TObject* target, Integer x, Integer y);
  void CMDrag(TMessage& msg);
  friend struct TDragDriver;
  friend class TControlGuard;
  TControlGuard* fGuards = nullptr;
  TDragMode fDragMode = dmManual;
  TDragKind fDragKind = dkDrag;
  TCursor fDragCursor = crDrag;

  virtual TClass GetActionLinkClass();
  // Copies the action's properties; with checkDefaults only where the control kept its defaults.
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  void Notification(TComponent* component, TOperation operation) override;
  // The click through the action link; false without one.
  bool ClickAction();
  void DoActionChange(TObject* sender);
  void FreeActionLink();
  TControlActionLink* fActionLink = nullptr;
  TPopupMenu* fPopupMenu = nullptr;
  TStyleElements fStyleElements = seAll;
  TBiDiMode fBiDiMode = bdLeftToRight;

  // Message handlers.
  void CMParentColorChanged(TMessage& msg);
  void CMParentFontChanged(TMessage& msg);
  void CMParentShowHintChanged(TMessage& msg);
  void CMVisibleChanged(TMessage& msg);
  void CMEnabledChanged(TMessage& msg);
  void WMWindowPosChanged(TMessage& msg);

  friend class TWinControl;
  TWinControl* fParent = nullptr;
  Integer fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
  TAlign fAlign = alNone;
  TAnchors fAnchors = kDefaultAnchors;
  TSizeConstraints* fConstraints;
  TMargins* fMargins;
  bool fVisible = true;
  bool fWindowed = false;  // a TWinControl: told apart without a cast on every paint
  bool fEnabled = true;
  String fText;
  UInt64 fTextStamp = 0;  // changes with fText (NewTextStamp)
  // SetText's WM_SETTEXT: the default handling compares the text as the control's handlers
  // leave it (a masked edit shapes it) with the text held, and sets nothing when they match.
  enum class TTextSet : uint8_t { None, Asked, Same };
  TTextSet fTextSet = TTextSet::None;
  bool SameTextSet(TMessage& msg);
  TColor fColor = clWindow;
  bool fParentColor = true;
  TFont* fFont;
  bool fParentFont = true;
  TCursor fCursor = crDefault;
  String fHint;
  bool fShowHint = false;
  bool fParentShowHint = true;
  TControlStyle fControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  TControlState fControlState = 0;
  TWndMethod fWindowProc;
  bool fAutoSize = false;
  bool fAnchorMove = false;  // bounds set by the anchors: their rules stay
  TRect fAnchorBounds;       // the bounds and parent client size the anchors keep to
  TSize fAnchorParentSize;

 private:
  void FontChanged(TObject* sender);
  void ConstraintsChanged(TObject* sender);
  void MarginsChanged(TObject* sender);
};

// What CreateWnd passes to the window: the framework's CreateParams.
struct TCreateParams {
  String Caption;
  Cardinal Style = 0;
  Cardinal ExStyle = 0;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  void* Param = nullptr;
  Cardinal WindowClassStyle = 0;
  String WinClassName;
  // The native class whose procedure becomes the default handler ("" for DefWindowProc).
  String NativeClassName;
};

class TWinControl : public TControl {
  PM_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* owner = nullptr);
  ~TWinControl() override;
  // Destroys the handle (WM_DESTROY still reaches the overrides), frees the children it
  // still holds, then leaves the parent.
  void BeforeDestruction() override;
  static void RegisterMessages();
  static void RegisterInputMessages();

  // The window, made on first use: the parent's first. Raises EInvalidOperation off the
  // main thread, and for a child control without a parent window.
  HWND Handle();
  bool HandleAllocated() const { return fHandle != 0; }
  void HandleNeeded() { (void)Handle(); }
  // The window the control uses as parent when it has no parent control.
  HWND ParentWindow() const { return fParentWindow; }
  void SetParentWindow(HWND value) { fParentWindow = value; }

  Integer ControlCount() const { return static_cast<Integer>(fControls.size()); }
  TControl* Controls(Integer index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(TControl* control) const;
  // A child (direct) by name, case-insensitive; null when none.
  TControl* FindChildControl(const String& name) const;
  // Sends the message to every child until one answers non-zero.
  void Broadcast(TMessage& msg);

  void DisableAlign();
  void EnableAlign();
  Integer AlignLevel() const { return fAlignLevel; }
  void Realign();
  // How often the children were aligned (for tests of the align bracket).
  Integer AlignCount() const { return fAlignCount; }
  TPadding* Padding() const { return fPadding; }
  void SetPadding(TPadding* value) { fPadding->Assign(value); }
  Integer BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(Integer value);
  TBevelCut BevelInner() const { return fBevelInner; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return fBevelOuter; }
  void SetBevelOuter(TBevelCut value);
  Integer BevelWidth() const { return fBevelWidth; }
  void SetBevelWidth(Integer value);
  void ChangeScale(Integer M, Integer D) override;
  // Painting through a back buffer (no flicker, no erase of its own on the screen).
  bool DoubleBuffered() const { return fDoubleBuffered; }
  void SetDoubleBuffered(bool value);
  // Paints the control and its children into dc with its origin at (x, y).
  void PaintTo(HDC dc, Integer x, Integer y);
  TRect GetClientRect() override;

  Integer TabOrder() const;
  void SetTabOrder(Integer value);
  bool TabStop() const { return fTabStop; }
  void SetTabStop(bool value);
  std::vector<TWinControl*> TabList() const { return fTabList; }

  // --- Focus and keys ---
  bool CanFocus();
  bool Focused();
  virtual void SetFocus();
  // The windowed descendants in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  // The topmost visible child (graphic controls included) under a client point.
  TControl* ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWinControls = false);
  // The form's shortcut hook (OnShortCut, menus, actions); false for other controls.
  virtual bool IsShortCut(TMessage& msg) { return false; }
  // Forms: the focus moves inside; answers false when a nested change overtook it.
  virtual bool SetFocusedControl(TWinControl* control) { return true; }
  // Forms: a control inside that can no longer take input is no longer the active control
  // (the form's window takes the focus while the form is active).
  virtual void DefocusControl(TWinControl* control) {}
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  void WndProc(TMessage& msg) override;
  // The style hook's turn at a message, before the window procedure; true when it took it.
  virtual bool DoHandleStyleMessage(TMessage& msg);

  void RecreateWnd();
  void DestroyHandle();
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  void SetZOrder(bool topMost) override;
  void SetZOrderPosition(Integer position);
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, Integer order) override;
  void DefaultHandler(void* message) override;
  void Invalidate() override;
  void Update() override;
  TPoint ClientOrigin() override;

 protected:
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void CreateSubClass(TCreateParams& params, const String& nativeClass);
  void Loaded() override;
  // Lays out the children: top, bottom, left, right, client, custom, then the anchored.
  virtual void AlignControls(TControl* control, TRect& rect);
  void AlignControl(TControl* control);
  // The client rect less border width, bevels and padding: where aligned children go.
  virtual void AdjustClientRect(TRect& rect);
  // Places an alCustom child (the rect is what is left after the edge alignments).
  virtual void CustomAlignPosition(TControl* control, Integer& left, Integer& top, Integer& width, Integer& height,
                                   TRect& alignRect) {}
  bool CanAutoSize(Integer& width, Integer& height) override;
  void DoAutoSize() override;
  // WM_PAINT: its own painting (BeginPaint unless the message brings a DC), then the
  // graphic children in z-order, each at its origin and clipped to its bounds.
  void PaintHandler(TMessage& msg);
  virtual void PaintWindow(HDC dc);
  void PaintControls(HDC dc, TControl* first);
  void WMPaint(TMessage& msg);
  void WMEraseBkgnd(TMessage& msg);
  void WMPrintClient(TMessage& msg);
  void WMSize(TMessage& msg);

 public:
  static void RegisterPaintMessages();

 protected:
  void UpdateZOrder();
  void SizeChanged() override { Realign(); }

  void CMRecreateWnd(TMessage& msg);
  void CMColorChanged(TMessage& msg);
  void CMFontChanged(TMessage& msg);
  void CMShowHintChanged(TMessage& msg);
  void RemoveFocus();
  void CMVisibleChanged(TMessage& msg);
  void CMEnabledChanged(TMessage& msg);
  void CMTabStopChanged(TMessage& msg);
  void WMNCDestroy(TMessage& msg);
  void WMWindowPosChangedWin(TMessage& msg);

  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(Char& key);
  virtual void DoEnter();
  virtual void DoExit();
  // True when the key was consumed (the form's KeyPreview first).
  virtual bool DoKeyDown(TMessage& msg);
  virtual bool DoKeyUp(TMessage& msg);
  virtual bool DoKeyPress(TMessage& msg);
  virtual bool WantsKeyPreview() const { return false; }
  // A form sends CM_CANCELMODE to its active control.
  virtual void CancelModeFrom(TControl* sender) {}
  bool IsMenuKey(TMessage& msg);
  // Mouse messages for a graphic child (captured or under the point) go to it.
  bool IsControlMouseMsg(TMessage& msg);
  void CNKeyDown(TMessage& msg);
  void CNKeyUp(TMessage& msg);
  void CNChar(TMessage& msg);
  void WMKeyDown(TMessage& msg);
  void WMKeyUp(TMessage& msg);
  void WMChar(TMessage& msg);
  void CMEnter(TMessage& msg);
  void CMExit(TMessage& msg);
  void CMDialogKey(TMessage& msg);
  void CMDialogChar(TMessage& msg);
  void CMChildKey(TMessage& msg);
  // Native notifications come back to the control that sent them (CN_COMMAND).
  void WMCommand(TMessage& msg);
  // WM_DRAWITEM and WM_MEASUREITEM go back to their sender (CN_ messages).
  void WMItemMessage(TMessage& msg);
  void WMNotify(TMessage& msg);
  // Every child hears of a focus change (buttons track the default one).
  void CMFocusChanged(TMessage& msg);
  friend class TControl;
  friend class TWinControlHelper;  // opens DoKeyPress to the dialogs' helpers
  static LRESULT InitWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void MainWndProc(TMessage& msg);

  HWND fHandle = 0;
  HWND fParentWindow = 0;
  // The style hook (StyleHooks.cpp): offered each message first; dropped with the handle.
  bool OfferStyleHook(TMessage& msg);
  void DropStyleHook();
  TStyleHook* fStyleHook = nullptr;
  uint32_t fStyleHookGen = 0;   // the registry generation fStyleHook was checked at
  bool fStyleHookBypass = false; // CallDefaultProc: the next message skips the hook
  friend class TStyleHook;
  friend TStyleHook* StyleHookOf(TWinControl* control);
  WNDPROC fDefWndProc = nullptr;
  std::vector<TControl*> fControls;  // z-order, bottom first
  std::vector<TWinControl*> fTabList;
  Integer fAlignLevel = 0;
  Integer fAlignCount = 0;
  TPadding* fPadding;
  Integer fBorderWidth = 0;
  TBevelCut fBevelInner = bvNone, fBevelOuter = bvNone;
  Integer fBevelWidth = 1;
  bool fAutoSizing = false;
  bool fDoubleBuffered = false;
  TSize fAlignedClient;  // the client size the children were last aligned to
  void PaddingChanged(TObject*) { Realign(); }
  bool fTabStop = false;
  bool fHadHandle = false;  // the window was destroyed for a re-creation (children follow)
  // While there is no window, the native state (text, items, selection, checks) lives here:
  // what the last window held (fHasSavedState), changed by what code gives the control since;
  // the next window takes it. fText is the text meanwhile. Before the first window it holds
  // what code gave alone, which the control's CreateWnd puts on the window itself.
  TNativeState& WindowlessState() { return fSavedState; }
  bool fHasSavedState = false;
  TNativeState fSavedState;
  // A text was set since the window went (its undo step ended there): an edit's next window
  // takes it as set even when it is the saved text again.
  bool fTextSetWithoutWindow = false;
  // Counts RecreateWnd's calls, with a window or without: what CreateParams gives changes so
  // (a setter of a style recreates the window), so a reader of it without a window keeps what
  // it read while the count stays.
  UInt64 fParamsChanges = 0;
};

// A control without a window, painted by its parent (WM_PAINT with the parent's DC, the
// origin moved to the control and the clip cut to it).
class TGraphicControl : public TControl {
  PM_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* owner = nullptr) : TControl(owner) {}
  ~TGraphicControl() override;
  static void RegisterMessages();
  // The canvas Paint draws on: the paint's DC while painting, else one of its own.
  TCanvas* Canvas();

 protected:
  virtual void Paint() {}
  void WMPaint(TMessage& msg);

 private:
  TCanvas* fCanvas = nullptr;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
  PM_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* owner = nullptr) : TWinControl(owner) {}
  ~TCustomControl() override;
  static void RegisterMessages();
  TCanvas* Canvas();

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

 private:
  TCanvas* fCanvas = nullptr;
};

// The control a window belongs to; null for other windows and stale handles.
TWinControl* FindControl(HWND wnd);
// Whether input may reach the window: it and every parent shown and enabled.
bool WindowTakesInput(HWND wnd);
// The top windowed ancestor (itself included): the form the control sits on.
TWinControl* TopWinControl(TControl* control);
// The control a window or one of its ancestors belongs to.
TWinControl* FindVCLWindow(HWND wnd);

// The application's hooks: its shortcuts (menus and actions of the application), and the
// handler of exceptions leaving a window procedure (they then never end the pump).
using TAppShortCutHook = bool (*)(TMessage& msg);
using TAppExceptionHook = void (*)(TObject* sender);
void SetApplicationHooks(TAppShortCutHook shortCut, TAppExceptionHook exception);
// The drag under way takes the source's mouse messages and Esc (true when it took this one).
bool DragFilter(TControl* control, TMessage& msg);
// A control goes: its guards learn it, and the drag lets go of it.
void DragControlGone(TControl* control);
// The window that shows the drag's picture under the mouse (0 when none is shown).
HWND DragImageWindow();
// Tells the input state that a control goes (capture, mouse-over and form focus fields).
void ControlDestroying(TControl* control);
using TControlGoneHook = void (*)(TControl* control);
void SetControlGoneHook(TControlGoneHook hook);

void InitializeControls();
void FinalizeControls();
