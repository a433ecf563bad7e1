// The tool bar over the native "ToolbarWindow32": the window lays the buttons out (rows,
// drop-down parts, text buttons) and answers the TB_ messages; the tool buttons are graphic
// controls placed on the rectangles it gives and painted by us. A press on a drop-down part
// comes back as TBN_DROPDOWN (CN_NOTIFY) and opens the button's DropdownMenu.
#pragma once

#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/win/NativeToolBar.h"

class TPopupMenu;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsTextButton };
enum TTBDrawingStyle { dsNormal, dsGradient };
enum TEdgeBorder : uint8_t { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = uint8_t;

class TToolButton : public TGraphicControl {
  PM_CLASS(TToolButton, TGraphicControl)
 public:
  explicit TToolButton(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  // Joins the tool bar it is put on (at the end), leaves the one it had.
  void SetParent(TWinControl* value) override;
  TToolBar* ToolBar() const { return fToolBar; }
  // The position on the tool bar (-1 off one).
  Integer Index() const;
  TToolButtonStyle Style() const { return fStyle; }
  void SetStyle(TToolButtonStyle value);
  // A check button's state; within a Grouped run one at most is down.
  bool Down() const { return fDown; }
  void SetDown(bool value);
  bool Pressed() const { return fPressed; }
  bool Grouped() const { return fGrouped; }
  void SetGrouped(bool value);
  bool AllowAllUp() const { return fAllowAllUp; }
  void SetAllowAllUp(bool value) { fAllowAllUp = value; }
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer value);
  bool Wrap() const { return fWrap; }
  void SetWrap(bool value);
  TPopupMenu* DropdownMenu() const { return fDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* value);
  // The native button's state and style bits for its current properties.
  uint8_t NativeState() const;
  uint8_t NativeStyle() const;
  bool Hot() const;
  void Click() override;
  void WndProc(TMessage& msg) override;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Paint() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TToolBar;
  void Changed();
  void SetPressed(bool value);
  TToolBar* fToolBar = nullptr;
  TToolButtonStyle fStyle = tbsButton;
  bool fDown = false, fGrouped = false, fAllowAllUp = false, fWrap = false;
  bool fPressed = false;  // the left button held over it
  bool fHeld = false;     // the left button went down on it and is held
  Integer fImageIndex = -1;
  TPopupMenu* fDropdownMenu = nullptr;
};

// Carries the action's Checked and ImageIndex to the button as well.
class TToolButtonActionLink : public TControlActionLink {
  PM_CLASS(TToolButtonActionLink, TControlActionLink)
 public:
  TToolButtonActionLink() = default;
  bool IsCheckedLinked() override;
  bool IsImageIndexLinked() override;
  void SetChecked(bool value) override;
  void SetImageIndex(Integer value) override;
};

class TToolBar : public TWinControl {
  PM_CLASS(TToolBar, TWinControl)
 public:
  explicit TToolBar(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();
  Integer ButtonCount() const { return static_cast<Integer>(fButtons.size()); }
  // Raises EListError outside the buttons.
  TToolButton* Buttons(Integer index) const;
  TCustomImageList* Images() const { return fImages[0]; }
  void SetImages(TCustomImageList* value) { SetImageList(0, value); }
  TCustomImageList* DisabledImages() const { return fImages[1]; }
  void SetDisabledImages(TCustomImageList* value) { SetImageList(1, value); }
  TCustomImageList* HotImages() const { return fImages[2]; }
  void SetHotImages(TCustomImageList* value) { SetImageList(2, value); }
  bool ShowCaptions() const { return fShowCaptions; }
  void SetShowCaptions(bool value) { SetFlag(fShowCaptions, value); }
  // Text buttons (tbsTextButton) show their caption beside image-only buttons.
  bool AllowTextButtons() const { return fAllowTextButtons; }
  void SetAllowTextButtons(bool value) { SetFlag(fAllowTextButtons, value); }
  // Captions right of the images instead of below.
  bool List() const { return fList; }
  void SetList(bool value) { SetFlag(fList, value); }
  bool Flat() const { return fFlat; }
  void SetFlat(bool value) { SetFlag(fFlat, value); }
  bool Wrapable() const { return fWrapable; }
  void SetWrapable(bool value) { SetFlag(fWrapable, value); }
  TTBDrawingStyle DrawingStyle() const { return fDrawingStyle; }
  void SetDrawingStyle(TTBDrawingStyle value);
  TEdgeBorders EdgeBorders() const { return fEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders value);
  Integer ButtonWidth() const { return fButtonWidth; }
  Integer ButtonHeight() const { return fButtonHeight; }
  void SetButtonSize(Integer width, Integer height);
  // The button the mouse is over (null for none).
  TToolButton* HotButton();

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Resize() override;
  void PaintWindow(HDC dc) override;
  void Notification(TComponent* component, TOperation operation) override;
  void CNNotify(TMessage& msg);
  void WMNCCalcSize(TMessage& msg);
  void WMNCPaint(TMessage& msg);

 private:
  friend class TToolButton;
  void InsertButton(TToolButton* button);
  void RemoveButton(TToolButton* button);
  void SetImageList(size_t which, TCustomImageList* value);
  void SetFlag(bool& flag, bool value);
  // Hands every button to the window again and places the controls on its rectangles.
  void RebuildButtons();
  void UpdateButton(TToolButton* button);
  void RepositionButtons();
  // A press on a drop-down part, passed to the window's own procedure.
  void PressDropDown(TToolButton* button, TPoint client);
  void GroupChanged(TToolButton* down);
  std::vector<TToolButton*> fButtons;
  TRect fEdgeRect;
  TCustomImageList* fImages[3] = {};
  bool fShowCaptions = false, fAllowTextButtons = false, fList = false, fFlat = true, fWrapable = true;
  bool fRepositioning = false;
  TTBDrawingStyle fDrawingStyle = dsNormal;
  TEdgeBorders fEdgeBorders = 1 << ebTop;
  Integer fButtonWidth = 23, fButtonHeight = 22;
};

void InitializeComCtrlsToolBar();
void FinalizeComCtrlsToolBar();
