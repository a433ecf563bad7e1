// A plain tab strip over "SysTabControl32": the tabs live in the window (and survive
// RecreateWnd); before the window exists they wait in the object. A click or a key asks
// OnChanging, then tells OnChange. Included from ComCtrls.h.
#pragma once

#include <vector>

#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/NativeTabs.h"

class TTabStrip;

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
  // -1 for none.
  Integer TabIndex();
  void SetTabIndex(Integer value);
  bool MultiLine() const { return fMultiLine; }
  void SetMultiLine(bool value);
  // The parent is asked to draw each tab (WM_DRAWITEM, back here as OnDrawTab).
  bool OwnerDraw() const { return fOwnerDraw; }
  void SetOwnerDraw(bool value);
  // The canvas of the tab being drawn (OnDrawTab only).
  TCanvas* Canvas() const { return fDrawCanvas; }

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& msg) override;
  void PaintWindow(HDC dc) override;

 private:
  std::vector<String> fTabs;  // while there is no window
  Integer fTabIndex = -1;
  bool fMultiLine = false, fOwnerDraw = false;
  TCanvas* fDrawCanvas = nullptr;
};

// Paints a window of the native tab class: the pane, then each tab (or, owner-drawn, asks the
// parent with WM_DRAWITEM).
void PaintTabWindow(TWinControl* control, HDC dc, bool ownerDraw);

void InitializeComCtrlsTabs();
void FinalizeComCtrlsTabs();
