// The tab control over the native "SysTabControl32" class, the page control whose tabs stand
// for child pages, and the page. Every paged dialog of the module (the bank driver's settings
// among them) is built on these through the editors' page control and sheet.
#pragma once

#include <memory>
#include <vector>

#include "sys/system/StringList.h"
#include "sys/vcl/ctl/ComCtrlsTabs.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/ImgList.h"

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };

// The hit-test set of GetHitTestInfoAt.
using THitTests = uint16_t;
constexpr THitTests htAbove = 1 << 0, htBelow = 1 << 1, htNowhere = 1 << 2, htOnItem = 1 << 3,
                    htOnButton = 1 << 4, htOnIcon = 1 << 5, htOnIndent = 1 << 6, htOnLabel = 1 << 7,
                    htOnRight = 1 << 8, htOnStateIcon = 1 << 9, htToLeft = 1 << 10, htToRight = 1 << 11;

class TNVclCustomTabControl;
class TNVclPageControl;
class TNvclTabSheet;

using TNVclDrawTabEvent =
    TMethodPtr<void(TNVclCustomTabControl* control, Integer tabIndex, const TRect& rect, bool active)>;
using TTabGetImageEvent = TMethodPtr<void(TObject* sender, Integer tabIndex, Integer& imageIndex)>;

// A page with a frame controller attached answers this; the page control calls it on page
// changes.
struct IPmFrameControllerTabSheet : IInterface {
  static constexpr TGUID IID = "{55B7F58A-7236-4704-ABF2-BFCF64892019}"_guid;
  virtual void DeactivatePage() = 0;
  virtual void ActivatePage() = 0;
  virtual bool CanChange() = 0;
};

// The live tab list: every item is in the native control (text, image, object); nothing is
// kept here. A refused operation raises EListError.
class TTabStrings : public TStrings {
  PM_CLASS(TTabStrings, TStrings)
 public:
  explicit TTabStrings(TNVclCustomTabControl* control) : FTabControl(control) {}
  void Insert(Integer index, const String& s) override;
  void Delete(Integer index) override;
  void Clear() override;

 protected:
  String Get(Integer index) const override;
  void Put(Integer index, const String& s) override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* obj) override;
  Integer GetCount() const override;
  void SetUpdateState(bool updating) override;

 private:
  HWND Wnd() const;
  // A text item with the tab's image (and the reading order's flag).
  TCITEM TextItem(String& text, Integer index) const;
  TNVclCustomTabControl* FTabControl;
};

class TNVclCustomTabControl : public TWinControl {
  PM_CLASS(TNVclCustomTabControl, TWinControl)
 public:
  explicit TNVclCustomTabControl(TComponent* owner = nullptr);
  ~TNVclCustomTabControl() override;
  void BeforeDestruction() override;

  // -1 outside the client area, else the native hit test.
  Integer IndexOfTabAt(Integer x, Integer y);
  THitTests GetHitTestInfoAt(Integer x, Integer y);
  TRect TabRect(Integer index);
  Integer RowCount();
  // Clicks the scroller of an overflowing row |delta| times (back for a negative delta).
  void ScrollTabs(Integer delta);
  void UpdateTabSize();
  // Under a custom style the window takes DetermineTabPadding around each caption.
  void UpdateTabPadding();
  // Lets the native control lay its tabs out again and realigns the children.
  void TabsChanged();
  void NotifyPageChanged() { PageChanged(); }
  void ChangeAndNotify();
  // The saved copy while there is no window, else the live list.
  TStrings* GetTabList();
  // The client area less the tabs: where the children go.
  TRect DisplayRect();
  // The canvas of the tab being owner-drawn.
  TCanvas* Canvas() const { return FCanvas; }

  TStrings* Tabs() const { return FTabs.get(); }
  void SetTabs(TStrings* value) { FTabs->Assign(value); }
  Integer TabIndex();
  void SetTabIndex(Integer value) { SelectTab(value); }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool value);
  bool RaggedRight() const { return FRaggedRight; }
  void SetRaggedRight(bool value);
  bool ScrollOpposite() const { return FScrollOpposite; }
  void SetScrollOpposite(bool value);
  TTabStyle Style() const { return FStyle; }
  void SetStyle(TTabStyle value);
  TTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition value);
  Integer TabHeight() { return DetermineTabHeight(); }
  void SetTabHeight(Integer value);
  Integer TabWidth() const { return FTabSize.X; }
  void SetTabWidth(Integer value);
  // TabHeight goes into a stored form only without a custom style and when not zero.
  bool IsTabHeightStored() const;
  // Docking stays out of the GUI layer; the flag is kept for the forms that set it.
  bool DockSite() const { return FDockSite; }
  void SetDockSite(bool value) { FDockSite = value; }
  void ChangeScale(Integer M, Integer D) override;
  void WndProc(TMessage& msg) override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  TNVclDrawTabEvent OnDrawTab;
  TTabGetImageEvent OnGetImageIndex;

 protected:
  friend class TTabStrings;
  friend class TNvclTabSheet;
  // The virtual slots, in their order.
  virtual bool IsTabUsable(Integer tabIndex) { return true; }
  virtual void PaintTab(Integer tabIndex, const TRect& rect, bool active);
  virtual Integer TabImageIndex(Integer tabIndex);
  virtual void SyncTabImages() {}
  virtual void SelectTab(Integer value);
  virtual void PageChanged() {}
  virtual bool CanLeavePage() { return true; }
  virtual Integer DetermineTabHeight() { return FTabSize.Y; }
  virtual Integer DetermineTabPadding() { return 30; }

  virtual bool MayChangeTab();
  virtual void ChangeTab();

  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Loaded() override;
  void AdjustClientRect(TRect& rect) override;
  void PaintWindow(HDC dc) override;
  void Notification(TComponent* component, TOperation operation) override;
  // True when a window can be made now (the top of the parent chain has one or is a form).
  bool CanHaveWindow();
  // Keep the selection of the saved copy while it stands in for the window.
  void SavedTabInserted(Integer index);
  void SavedTabDeleted(Integer index);
  bool UseRightToLeftReading() const { return false; }
  bool UseRightToLeftAlignment() const { return false; }

  TOwned<TTabStrings> FTabs;
  TOwned<TStringList> FSaveTabs;
  Integer FSaveTabIndex = -1;

 private:
  void ImagesChanged(TObject* sender);
  void SaveTabs();
  void DrawItem(TMessage& msg);
  void SetStyleBit(Cardinal bit, bool on);

  TCanvas* FCanvas = nullptr;
  bool FHotTrack = false;
  TOwned<TChangeLink> FImageChangeLink;
  TCustomImageList* FImages = nullptr;
  bool FMultiLine = false, FMultiSelect = false, FOwnerDraw = false, FRaggedRight = false;
  bool FScrollOpposite = false;
  TTabStyle FStyle = tsTabs;
  TTabPosition FTabPosition = tpTop;
  struct {
    int16_t X = 0, Y = 0;
  } FTabSize;
  bool FUpdating = false;
  TRect FSavedAdjustRect;
  bool FDockSite = false;
};

using TNVclTabSheetClass = TClass;

class TNVclPageControl : public TNVclCustomTabControl {
  PM_CLASS(TNVclPageControl, TNVclCustomTabControl)
 public:
  explicit TNVclPageControl(TComponent* owner = nullptr);
  void BeforeDestruction() override;

  TNvclTabSheet* GetPage(Integer index) const;
  Integer GetPageCount() const { return static_cast<Integer>(FPages.size()); }
  // The next page after curPage (wrapping; a page outside the list starts at the end going
  // forward, at the start going back); curPage itself when it is the only acceptable one.
  TNvclTabSheet* FindNextPage(TNvclTabSheet* curPage, bool goForward, bool checkTabVisible, bool checkTabEnabled);
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  TNvclTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TNvclTabSheet* page);
  Integer ActivePageIndex() const;
  void SetActivePageIndex(Integer value);
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, Integer order) override;
  // The class of the sheets made for docked windows.
  virtual TNVclTabSheetClass GetTabSheetClass();
  bool CanLeavePage() override;

  // Used by the sheets; a sheet that is not this control's (and a move that would part the tabs
  // from the pages) is ignored.
  void AddPage(TNvclTabSheet* page);
  void DropPage(TNvclTabSheet* page);
  void AddPageTab(TNvclTabSheet* page);
  void DropPageTab(TNvclTabSheet* page, Integer index);
  void MovePageTab(Integer curIndex, Integer newIndex);
  void RefreshPageTab(TNvclTabSheet* page);

  void WndProc(TMessage& msg) override;

 protected:
  bool IsTabUsable(Integer tabIndex) override;
  Integer TabImageIndex(Integer tabIndex) override;
  void SyncTabImages() override;
  void SelectTab(Integer value) override;
  void PageChanged() override;
  void ChangeTab() override;
  virtual void ChangeActivePage(TNvclTabSheet* page);
  virtual Integer PageIndexOfTab(Integer tabIndex);
  virtual void UpdateActivePage();
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TNvclTabSheet;
  bool OwnsPage(const TNvclTabSheet* page) const;
  std::vector<TNvclTabSheet*> FPages;
  TNvclTabSheet* FActivePage = nullptr;
  TNvclTabSheet* FNewDockSheet = nullptr;
  TNvclTabSheet* FUndockingPage = nullptr;
  bool FInSetActivePage = false;
  TNvclTabSheet* fLastInsertedPage = nullptr;
};

class TNvclTabSheet : public TWinControl {
  PM_CLASS(TNvclTabSheet, TWinControl)
 public:
  explicit TNvclTabSheet(TComponent* owner = nullptr);
  void BeforeDestruction() override;

  TNVclPageControl* PageControl() const { return FPageControl; }
  // Leaves the old control, takes the new one as parent and joins it.
  void SetPageControl(TNVclPageControl* value);
  // A page control as parent is joined; another parent leaves it.
  void SetParent(TWinControl* value) override;
  Integer PageIndex() const;
  void SetPageIndex(Integer value);
  // -1 while the tab does not show, else the showing tabs before it.
  Integer TabIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  bool TabShowing() const { return FTabShowing; }
  bool Highlighted() const { return FHighlighted; }
  void SetHighlighted(bool value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  const String& ImageName() const { return FImageName; }
  void SetImageName(const String& value);
  bool DoNotAutoResize() const { return FDoNotAutoResize; }
  void SetDoNotAutoResize(bool value) { FDoNotAutoResize = value; }
  void WndProc(TMessage& msg) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  friend class TNVclPageControl;
  virtual void DoShow();
  virtual void DoHide();
  void CreateParams(TCreateParams& params) override;
  // Brings index and name into step with the page control's image list.
  void CheckImageIndexAndName();
  void UpdateTabShowing();
  void SetTabShowing(bool value);
  void SendHighlight();

 private:
  bool ImageNamesKnown() const;
  void ShowingChanged();
  void EraseBackground(TMessage& msg);

  Integer FImageIndex = 0;
  String FImageName;
  TNVclPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  bool FTabShowing = false;
  bool FHighlighted = false;
  bool FDoNotAutoResize = false;
  bool FShowing = false;  // the last state OnShow/OnHide told
};

void InitializeVclPageControl();
void FinalizeVclPageControl();
