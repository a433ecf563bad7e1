// Timers as components: a utility window of the creating thread receives WM_TIMER, so a
// timer fires only while that thread pumps its queue. Panels, bevels, images, radio groups
// and scroll boxes.
#pragma once

#include "sys/system/Component.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Method.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/win/WinApi.h"

PM_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory, u"")

class TTimer : public TComponent {
  PM_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner = nullptr);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return fInterval; }
  void SetInterval(Cardinal value);
  TNotifyEvent OnTimer() const { return fOnTimer; }
  void SetOnTimer(TNotifyEvent value);
  HWND WindowHandle() const { return fWindowHandle; }

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& msg);

  bool fEnabled = true;
  Cardinal fInterval = 1000;
  TNotifyEvent fOnTimer;
  HWND fWindowHandle = 0;
};

struct TTypeInfo;

// --- Panels ---

enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
using TBevelEdges = uint8_t;  // a set of TBevelEdge
enum TBevelEdge { beLeft, beTop, beRight, beBottom };
constexpr TBevelEdges kAllBevelEdges = 0xF;
using TBorderStyle = TFormBorderStyle;  // bsNone or bsSingle
// The published types of the bevel and border properties (panels, edits).
const TTypeInfo* BevelCutTypeInfo();
const TTypeInfo* BevelKindTypeInfo();
const TTypeInfo* BevelEdgesTypeInfo();
const TTypeInfo* BorderStyleTypeInfo();

class TCustomPanel : public TCustomControl {
  PM_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* owner = nullptr);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value);
  TVerticalAlignment VerticalAlignment() const { return fVerticalAlignment; }
  void SetVerticalAlignment(TVerticalAlignment value);
  TBevelKind BevelKind() const { return fBevelKind; }
  void SetBevelKind(TBevelKind value);
  TBevelEdges BevelEdges() const { return fBevelEdges; }
  void SetBevelEdges(TBevelEdges value);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool Ctl3D() const { return fCtl3D; }
  void SetCtl3D(bool value);
  bool ShowCaption() const { return fShowCaption; }
  void SetShowCaption(bool value);
  bool FullRepaint() const { return fFullRepaint; }
  void SetFullRepaint(bool value) { fFullRepaint = value; }
  bool Locked() const { return fLocked; }
  void SetLocked(bool value) { fLocked = value; }
  bool ParentBackground() const { return fControlStyle & csParentBackground; }
  void SetParentBackground(bool value);

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void CMTextChanged(TMessage& msg);
  // The BevelKind edges sit in the frame, between the border and the client area.
  void WMNCCalcSize(TMessage& msg);
  void WMNCPaint(TMessage& msg);
  Integer BevelEdgeSize() const;

 private:
  friend void InitializeExtCtrls();
  TRect fBevelRect;  // window coordinates, as the last WM_NCCALCSIZE left them
  TAlignment fAlignment = taCenter;
  TVerticalAlignment fVerticalAlignment = taVerticalCenter;
  TBevelKind fBevelKind = bkNone;
  TBevelEdges fBevelEdges = kAllBevelEdges;
  TBorderStyle fBorderStyle = bsNone;
  bool fCtl3D = true;
  bool fShowCaption = true;
  bool fFullRepaint = true;
  bool fLocked = false;
};

class TPanel : public TCustomPanel {
  PM_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* owner = nullptr) : TCustomPanel(owner) {}
};

// The colours of a raised (or spaced) and a lowered bevel: top-left, then bottom-right.
void BevelColors(TBevelCut cut, TColor& topColor, TColor& bottomColor);

// --- Bevels and images ---

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
  PM_CLASS(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* owner = nullptr);
  TBevelShape Shape() const { return fShape; }
  void SetShape(TBevelShape value);
  TBevelStyle Style() const { return fStyle; }
  void SetStyle(TBevelStyle value);

 protected:
  void Paint() override;

 private:
  TBevelShape fShape = bsBox;
  TBevelStyle fStyle = bsLowered;
};

class TImage : public TGraphicControl {
  PM_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* owner = nullptr);
  ~TImage() override;
  TPicture* Picture() const { return fPicture; }
  void SetPicture(TPicture* value) { fPicture->Assign(value); }
  bool Stretch() const { return fStretch; }
  void SetStretch(bool value);
  bool Center() const { return fCenter; }
  void SetCenter(bool value);
  bool Proportional() const { return fProportional; }
  void SetProportional(bool value);
  bool Transparent() const { return fTransparent; }
  void SetTransparent(bool value);
  // Where the picture goes: stretched, shrunk to fit (Proportional), centred or at the corner.
  TRect DestRect();

 protected:
  bool CanAutoSize(Integer& width, Integer& height) override;
  void Paint() override;

 private:
  void PictureChanged(TObject*);
  TPicture* fPicture;
  bool fStretch = false, fCenter = false, fProportional = false, fTransparent = false;
};

// --- Radio groups ---

class TCustomRadioGroup;

// One radio button of a group; the group owns it and hears its clicks.
class TGroupButton : public TRadioButton {
  PM_CLASS(TGroupButton, TRadioButton)
 public:
  explicit TGroupButton(TComponent* owner = nullptr) : TRadioButton(owner) {}
  static void RegisterMessages();
  void Click() override;

 protected:
  void CNCommand(TMessage& msg);
  // Keys go on to the group; Backspace and Space are dropped when the group refuses a change.
  void KeyPress(Char& key) override;

 private:
  bool fInClick = false;
};

class TCustomRadioGroup : public TCustomGroupBox {
  PM_CLASS(TCustomRadioGroup, TCustomGroupBox)
 public:
  explicit TCustomRadioGroup(TComponent* owner = nullptr);
  ~TCustomRadioGroup() override;
  TStrings* Items() const { return fItems; }
  void SetItems(TStrings* value) { fItems->Assign(value); }
  Integer ItemIndex() const { return fItemIndex; }
  // Past the last item gives the last, below -1 gives -1 (none).
  void SetItemIndex(Integer value);
  Integer Columns() const { return fColumns; }
  void SetColumns(Integer value);
  Integer ButtonCount() const { return static_cast<Integer>(fButtons.size()); }
  TRadioButton* Buttons(Integer index) const { return fButtons.at(static_cast<size_t>(index)); }
  TNotifyEvent OnChange;

 protected:
  // Whether a click may change the choice (data-aware groups refuse while read-only).
  virtual bool CanModify() { return true; }
  virtual void Change();
  void Loaded() override;
  void SizeChanged() override;

 private:
  friend class TGroupButton;
  void ItemsChanged(TObject*);
  void ButtonClick(TGroupButton* button);
  void UpdateButtons();
  void ArrangeButtons();
  TStringList* fItems;
  std::vector<TGroupButton*> fButtons;
  Integer fItemIndex = -1;
  Integer fColumns = 1;
  bool fUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  PM_CLASS(TRadioGroup, TCustomRadioGroup)
 public:
  explicit TRadioGroup(TComponent* owner = nullptr) : TCustomRadioGroup(owner) {}
};

// --- Scroll boxes ---

enum TScrollBarKind { sbHorizontal, sbVertical };
class TScrollingWinControl;

// A scroll bar of a scrolling control: Range is the content's extent, Position the offset.
class TControlScrollBar : public TPersistent {
  PM_CLASS(TControlScrollBar, TPersistent)
 public:
  explicit TControlScrollBar(TScrollingWinControl* control = nullptr, TScrollBarKind kind = sbHorizontal)
      : fControl(control), fKind(kind) {}
  TScrollBarKind Kind() const { return fKind; }
  Integer Range() const { return fRange; }
  void SetRange(Integer value);
  Integer Position() const { return fPosition; }
  // Clamped to 0 .. Range - the client extent; the children move by the change.
  void SetPosition(Integer value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool value);
  Integer Increment() const { return fIncrement; }
  void SetIncrement(Integer value) { fIncrement = value; }
  Integer Margin() const { return fMargin; }
  void SetMargin(Integer value) { fMargin = value; }
  // Shown: Visible and the content larger than the client.
  bool IsScrollBarVisible() const;
  Integer ControlSize() const;

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* fControl;
  TScrollBarKind fKind;
  Integer fRange = 0, fPosition = 0, fIncrement = 8, fMargin = 0;
  bool fVisible = true;
};

class TScrollingWinControl : public TWinControl {
  PM_CLASS(TScrollingWinControl, TWinControl)
 public:
  explicit TScrollingWinControl(TComponent* owner = nullptr);
  ~TScrollingWinControl() override;
  TControlScrollBar* HorzScrollBar() const { return fHorzScrollBar; }
  TControlScrollBar* VertScrollBar() const { return fVertScrollBar; }
  bool AutoScroll() const { return fAutoScroll; }
  void SetAutoScroll(bool value);
  // Scrolls so that the control (with the bars' margins) is inside the client area.
  void ScrollInView(TControl* control);
  // With AutoScroll the ranges follow the children's extent.
  void UpdateScrollBars();
  static void RegisterMessages();

 protected:
  friend class TControlScrollBar;
  void ScrollContent(Integer dx, Integer dy);
  // Shows the window's bars that the ranges call for and tells them range, page and position.
  void UpdateWindowBars();
  void CreateWnd() override;
  // WM_HSCROLL/WM_VSCROLL from the window's bars move the content.
  void WMScroll(TMessage& msg);
  void AlignControls(TControl* control, TRect& rect) override;
  void SizeChanged() override;

 private:
  TControlScrollBar* fHorzScrollBar;
  TControlScrollBar* fVertScrollBar;
  bool fAutoScroll = true;
  bool fUpdatingBars = false;
  bool fUpdatingWindowBars = false;
};

class TScrollBox : public TScrollingWinControl {
  PM_CLASS(TScrollBox, TScrollingWinControl)
 public:
  explicit TScrollBox(TComponent* owner = nullptr);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TBorderStyle fBorderStyle = bsSingle;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
// The size the splitter would give its control; Accept false keeps the size it has.
using TSplitterCanResizeEvent = TMethodPtr<void(TObject* sender, Integer& newSize, bool& accept)>;

// A bar between aligned controls: dragging it resizes the control it follows in its Align
// direction, limited by MinSize and by the room the parent leaves. Below MinSize the control
// snaps shut with AutoSnap, else it stops at MinSize. rsLine and rsPattern show an inverted
// line while dragging and resize on release; rsUpdate resizes as the mouse moves.
class TSplitter : public TGraphicControl {
  PM_CLASS(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  Integer MinSize() const { return fMinSize; }
  void SetMinSize(Integer value) { fMinSize = value < 1 ? 1 : value; }
  bool AutoSnap() const { return fAutoSnap; }
  void SetAutoSnap(bool value) { fAutoSnap = value; }
  TResizeStyle ResizeStyle() const { return fResizeStyle; }
  void SetResizeStyle(TResizeStyle value) { fResizeStyle = value; }
  bool Beveled() const { return fBeveled; }
  void SetBeveled(bool value);
  // The control being resized while dragging (null otherwise).
  TControl* ResizeControl() const { return fControl; }
  // Whether the inverted line shows now.
  bool LineVisible() const { return fLineVisible; }
  // Hides the one of TControl: the splitter asks for one size.
  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Paint() override;
  void Notification(TComponent* component, TOperation operation) override;
  // The splitter's question (one size) beside the control's (width and height).
  virtual bool CanResize(Integer& newSize);
  using TControl::CanResize;

 private:
  TControl* FindResizeControl() const;
  bool Vertical() const { return fAlign == alLeft || fAlign == alRight; }
  Integer SizeOf(const TControl* c) const { return Vertical() ? c->Width() : c->Height(); }
  // The new size for the mouse at (x, y), or false when it may not change.
  bool CalcNewSize(Integer x, Integer y, Integer& newSize);
  void DrawLine();
  void UpdateControlSize();
  void StopSizing();
  TControl* fControl = nullptr;
  TPoint fDownPos;
  Integer fMinSize = 30, fMaxSize = 0, fOldSize = 0, fNewSize = 0, fLinePos = 0;
  bool fAutoSnap = true, fBeveled = false, fLineVisible = false;
  TResizeStyle fResizeStyle = rsPattern;
  HDC fLineDC = 0;
  HBRUSH fBrush = 0;
};

void InitializeExtCtrls();
void FinalizeExtCtrls();
