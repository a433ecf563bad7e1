// A plain tab strip over "SysTabControl32": the tabs live in the window (and survive
// RecreateWnd); while there is none, in the control's windowless state, which the next window
// takes. A click or a key asks OnChanging, then tells OnChange. Included from ComCtrls.h.
#pragma once

#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/NativeTabs.h"

class TTabStrip;
class TCustomImageList;

// Paints a "SysTabControl32" window as its styles ask (tabs or buttons, flat, hot tracking,
// any side, images, highlighted and pressed tabs; owner-drawn tabs through WM_DRAWITEM to the
// parent). Other controls over the class paint with it too.
void PaintTabControl(TWinControl* control, HDC dc);

using TTabChangingEvent = TMethodPtr<void(TObject*, bool& allowChange)>;
using TDrawTabEvent = TMethodPtr<void(TTabStrip*, Integer tabIndex, const TRect& rect, bool active)>;

class TTabStrip : public TWinControl {
  PM_CLASS(TTabStrip, TWinControl)
 public:
  explicit TTabStrip(TComponent* owner = nullptr);
  Integer TabCount();
  String Tab(Integer index);
  // Raises EListError when the window refuses.
  void AddTab(const String& caption);
  void DeleteTab(Integer index);
  // -1 for none; a value outside the tabs changes nothing.
  Integer TabIndex();
  void SetTabIndex(Integer value);
  bool MultiLine() const { return fMultiLine; }
  void SetMultiLine(bool value);
  // The parent is asked to draw each tab (WM_DRAWITEM, back here as OnDrawTab).
  bool OwnerDraw() const { return fOwnerDraw; }
  void SetOwnerDraw(bool value);
  // Further TCS_ styles of the window: TCS_BUTTONS, TCS_FLATBUTTONS, TCS_HOTTRACK, TCS_BOTTOM,
  // TCS_VERTICAL, TCS_RIGHT, TCS_SCROLLOPPOSITE, TCS_FIXEDWIDTH, TCS_MULTISELECT.
  Cardinal TabStyles() const { return fTabStyles; }
  void SetTabStyles(Cardinal value);
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* value);
  // A tab's image in Images (-1: none); raises EListError outside the tabs.
  Integer TabImage(Integer index);
  void SetTabImage(Integer index, Integer image);
  void SetTabHighlighted(Integer index, bool value);
  // The canvas of the tab being drawn (OnDrawTab only).
  TCanvas* Canvas() const { return fDrawCanvas; }

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& msg) override;
  void PaintWindow(HDC dc) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The tabs while there is no window.
  TNativeState& Kept();
  bool fMultiLine = false, fOwnerDraw = false;
  Cardinal fTabStyles = 0;
  TCustomImageList* fImages = nullptr;
  TCanvas* fDrawCanvas = nullptr;
};

void InitializeComCtrlsTabs();
void FinalizeComCtrlsTabs();
