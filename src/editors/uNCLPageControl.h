// The library's page control: flat tabs with a marker under the selected caption, a tab band
// of one colour, page controls nested in pages without seams (the tab band continues through
// the containers around it), and the frame hooks of a page. Main (GUI) thread only.
#pragma once

#include "controls/iControls.h"
#include "controls/uNCLOverlap.h"
#include "controls/uVclPageControl.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLTabSheet;

// Maps a tab to its page by skipping the pages whose tabs are hidden.
class TNCLCustPageControl : public TNVclPageControl {
  PM_CLASS(TNCLCustPageControl, TNVclPageControl)
 public:
  using TNVclPageControl::TNVclPageControl;
  // The page index of a tab index; -1 when there is none.
  Integer PageOfTab(Integer tabIndex) { return PageIndexOfTab(tabIndex); }

 protected:
  Integer PageIndexOfTab(Integer tabIndex) override;
};

class TNCLPageControl
    : public TImplements<TNCLCustPageControl, INCLOverlappedControlInfo, INCLOverlappedControl, INCLPageControl> {
  PM_CLASS(TNCLPageControl,
           TImplements<TNCLCustPageControl, INCLOverlappedControlInfo, INCLOverlappedControl, INCLPageControl>)
 public:
  explicit TNCLPageControl(TComponent* owner = nullptr);
  bool GetInterface(const TGUID& iid, void** obj) override;

  // Makes APage active unless OnChanging refuses; true when it is active afterwards.
  virtual bool PmSetActivePage(TNCLTabSheet* APage);

  Integer ActivePageIndex() const { return TNVclPageControl::ActivePageIndex(); }
  // Notifies a page change only when the index differs.
  void SetActivePageIndex(Integer AValue);
  // Some ancestor is a page control.
  bool IsNested();
  // No page control sits inside the active page.
  bool Uppermost();
  // The active page's tab is hidden: the control is used without tabs.
  bool HiddenActiveTab();
  // Some ancestor is drawn in the modal-dialog look.
  bool OnModalDialogLook();
  // TabSpecialColor when set, else "acl_UnfocusedControlHighlightLight".
  TColor BandColor();
  // The tab rows on the tab side of (0, 0, Width, Height).
  TRect TabBandRect();
  // Gives the sheet its margins for how the control is placed.
  void ApplySheetMargins(TNvclTabSheet* ASheet);

  TColor TabSpecialColor() const { return fTabSpecialColor; }
  void SetTabSpecialColor(TColor AValue) { fTabSpecialColor = AValue; }
  bool ExpandTabsToTop() const { return fExpandTabsToTop; }
  void SetExpandTabsToTop(bool AValue);
  bool ForcedBorderLeft() const { return fForcedBorderLeft; }
  void SetForcedBorderLeft(bool AValue) { fForcedBorderLeft = AValue; }
  bool ForcedBorderRight() const { return fForcedBorderRight; }
  void SetForcedBorderRight(bool AValue) { fForcedBorderRight = AValue; }
  bool ForcedBorderTop() const { return fForcedBorderTop; }
  void SetForcedBorderTop(bool AValue) { fForcedBorderTop = AValue; }
  bool ForcedBorderBottom() const { return fForcedBorderBottom; }
  void SetForcedBorderBottom(bool AValue) { fForcedBorderBottom = AValue; }
  Integer StyledTabUnderlineThickness() const { return fStyledTabUnderlineThickness; }
  void SetStyledTabUnderlineThickness(Integer AValue) { fStyledTabUnderlineThickness = AValue; }
  Integer StyledTabUnderlineToClientOffset() const { return fStyledTabUnderlineToClientOffset; }
  void SetStyledTabUnderlineToClientOffset(Integer AValue) { fStyledTabUnderlineToClientOffset = AValue; }
  Integer StyledTabHighlightTopOffset() const { return fStyledTabHighlightTopOffset; }
  void SetStyledTabHighlightTopOffset(Integer AValue) { fStyledTabHighlightTopOffset = AValue; }
  Integer StyledTabTextTopOffset() const { return fStyledTabTextTopOffset; }
  void SetStyledTabTextTopOffset(Integer AValue) { fStyledTabTextTopOffset = AValue; }
  Integer StyledTabFontSize() const { return fStyledTabFontSize; }
  void SetStyledTabFontSize(Integer AValue) { fStyledTabFontSize = AValue; }
  Integer StyledTabUnderlineOverLapPct() const { return fStyledTabUnderlineOverLapPct; }
  void SetStyledTabUnderlineOverLapPct(Integer AValue) { fStyledTabUnderlineOverLapPct = AValue; }
  Integer StyledTabHeight() const { return fStyledTabHeight; }
  // Both take effect on a window that exists already.
  void SetStyledTabHeight(Integer AValue);
  Integer StyledTabPadding() const { return fStyledTabPadding; }
  void SetStyledTabPadding(Integer AValue);

  // Offers the tab band to the parents on the two sides across the tabs.
  void AnnounceTabBand();
  // Offers the tab band on one side.
  void AnnounceTabBand(TNCLOverlappingDirection ADirection, TColor AColor);

  // INCLOverlappedControlInfo
  TPoint GetScreenPosition() override;
  TRect GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) override;
  HWND GetHandle() override { return Handle(); }
  TRect GetClientRectInWindow() override;
  TColor GetBackgroundColor() override;
  // INCLOverlappedControl, through the executor made on first use.
  bool PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) override;
  void RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) override;
  void RequestOverlaps() override;
  // INCLPageControl
  bool PmSetActivePage(INCLTabSheet* APage) override;
  IPtr<INCLTabSheet> GetActivePage() override;
  void SetActivePage(INCLTabSheet* AValue) override;
  using TNVclPageControl::SetActivePage;
  // IPmWinControl
  TWinControl* GetParent() override { return Parent(); }
  void SetParent(TWinControl* AValue) override { TNCLCustPageControl::SetParent(AValue); }
  TWinControl* GetControl() override { return this; }
  String TabbedParentPath() override;
  bool IsOnVisiblePage() override;

  TNVclTabSheetClass GetTabSheetClass() override;
  void WndProc(TMessage& msg) override;

 protected:
  Integer DetermineTabHeight() override;
  Integer DetermineTabPadding() override;
  void DestroyWnd() override;
  // The two sides across the tab rows.
  void BandDirections(TNCLOverlappingDirection& AFirst, TNCLOverlappingDirection& ASecond);

 private:
  INCLOverlappedControl* OverlappedExecutor();
  void MouseWheel(TMessage& msg);
  TColor fTabSpecialColor = 0;
  bool fExpandTabsToTop = false;
  bool fForcedBorderLeft = false, fForcedBorderRight = false, fForcedBorderTop = false, fForcedBorderBottom = false;
  Integer fStyledTabUnderlineThickness = 3;
  Integer fStyledTabUnderlineToClientOffset = 10;
  Integer fStyledTabHighlightTopOffset = 5;
  Integer fStyledTabTextTopOffset = 12;
  Integer fStyledTabFontSize = 10;
  Integer fStyledTabUnderlineOverLapPct = 20;
  Integer fStyledTabHeight = 45;
  Integer fStyledTabPadding = 30;
  IPtr<INCLOverlappedControl> fOverlappedExecutor;
};

class TNCLTabSheet : public TImplements<TNvclTabSheet, INCLOverlappedControlInfo, INCLOverlappedControl, INCLTabSheet,
                                        IPmFrameControllerTabSheet> {
  PM_CLASS(TNCLTabSheet, TImplements<TNvclTabSheet, INCLOverlappedControlInfo, INCLOverlappedControl, INCLTabSheet,
                                     IPmFrameControllerTabSheet>)
 public:
  using TImplements::TImplements;
  bool GetInterface(const TGUID& iid, void** obj) override;

  // IPmFrameControllerTabSheet: nothing happens while the sheet is being destroyed.
  void DeactivatePage() override;
  void ActivatePage() override;
  bool CanChange() override;
  // INCLTabSheet
  IPtr<INCLPageControl> GetPageControl() override;
  // IPmWinControl
  TWinControl* GetParent() override { return Parent(); }
  void SetParent(TWinControl* AValue) override { TNvclTabSheet::SetParent(AValue); }
  TWinControl* GetControl() override { return this; }
  String TabbedParentPath() override;
  bool IsOnVisiblePage() override;
  // INCLOverlappedControlInfo
  TPoint GetScreenPosition() override;
  TRect GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) override;
  HWND GetHandle() override { return Handle(); }
  TRect GetClientRectInWindow() override;
  TColor GetBackgroundColor() override;
  // INCLOverlappedControl
  bool PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) override;
  void RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) override;
  void RequestOverlaps() override;

  void WndProc(TMessage& msg) override;

 protected:
  virtual void DoDeactivatePage() {}
  virtual void DoActivatePage() {}
  virtual bool DoCanChange() { return true; }
  void DoShow() override;

 private:
  INCLOverlappedControl* OverlappedExecutor();
  IPtr<INCLOverlappedControl> fOverlappedExecutor;
};

// Paints the page control under a custom style: background and band, the tabs with the marker
// under the current one, then the band announced to the parents.
class TNCLPageControlStyleHook : public TTabControlStyleHook {
  PM_CLASS(TNCLPageControlStyleHook, TTabControlStyleHook)
 public:
  bool HandleMessage(TMessage& msg) override;
  // The element a tab is drawn with: current (focused or not), hot, or other.
  static TThemedTab TabElement(TTabPosition APosition, bool ACurrent, bool AFocused, bool AHot);

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintBackground(TCanvas* canvas) override;
  void DrawTab(TCanvas* canvas, Integer index) override;

 private:
  void DrawMarker(TCanvas* canvas, TNCLPageControl* APages, const TRect& R, const String& ACaption);
};

void InitializeNCLPageControl();
void FinalizeNCLPageControl();
