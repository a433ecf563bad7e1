// The system's popup menu: ordinary menu items, shown through a popup of its own that copies
// them into client items on each popup, breaks long menus into columns, keeps sub-menus on the
// monitor and draws marks and arrows from the "PopupMenuImages" list under a custom style. The
// copy runs in the GUI layer's menu session; the chosen item is clicked through its Command as
// in any popup menu.
#pragma once

#include <functional>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Menus.h"

class TNCLCustPopupMenu;
class TNCLImageList;

PM_DECLARE_EXCEPTION(EActionBarStyleError, Exception, u"")
PM_DECLARE_EXCEPTION(EActionManagerError, Exception, u"")

// The colours a popup is drawn with; one per shown popup.
class TCustomActionBarColorMap : public TObject {
  PM_CLASS(TCustomActionBarColorMap, TObject)
 public:
  TCustomActionBarColorMap() = default;
  TColor Color = clMenu;
  TColor FontColor = clMenuText;
  TColor SelectedColor = clHighlight;
  TColor SelectedFontColor = clHighlightText;
};

// An action-bar style: a name, the class of the item controls, the colour map's class.
class TActionBarStyle : public TObject {
  PM_CLASS(TActionBarStyle, TObject)
 public:
  TActionBarStyle() = default;
  virtual String GetStyleName() const = 0;
  // The class whose drawing shows the item (TPmThemedMenuItem or a descendant, else the
  // session's own drawing); null here.
  virtual TClass GetControlClass(TObject* ActionBar, TMenuItem* AnItem) { return nullptr; }
  virtual TCustomActionBarColorMap* NewColorMap() { return New<TCustomActionBarColorMap>(); }
};

class TPlatformDefaultStyleActionBars : public TActionBarStyle {
  PM_CLASS(TPlatformDefaultStyleActionBars, TActionBarStyle)
 public:
  TPlatformDefaultStyleActionBars() = default;
  String GetStyleName() const override { return u"Platform Default"; }
};

// The registered styles (the default one first while its unit is initialised); not owned.
std::vector<TActionBarStyle*>& ActionBarStyles();
// The platform's default style; null before initialisation.
TActionBarStyle* DefaultActionBarStyle();

// Picks the item drawing per item: ControlClass may be replaced.
using TGetControlClassEvent = TMethodPtr<void(TObject* Sender, TMenuItem* AnItem, TClass& ControlClass)>;

// The action list of a popup: the style, the images, the TMenuActions while shown.
class TActionManager : public TCustomActionList {
  PM_CLASS(TActionManager, TCustomActionList)
 public:
  explicit TActionManager(TComponent* AOwner = nullptr) : TCustomActionList(AOwner) {}
  TActionBarStyle* Style() const { return fStyle; }
  void SetStyle(TActionBarStyle* Value) { fStyle = Value; }
  // The popup shown through the manager (its action bar); null when none.
  TObject* ActionBar = nullptr;

 private:
  TActionBarStyle* fStyle = nullptr;
};

// The action of a menu item that has none: runs the item's OnClick.
class TMenuAction : public TCustomAction {
  PM_CLASS(TMenuAction, TCustomAction)
 public:
  TMenuAction(TComponent* AOwner, TMenuItem* AMenuItem);
  bool Execute() override;
  TMenuItem* MenuItem() const { return FMenuItem; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMenuItem* FMenuItem;
};

// The item drawing of the popup under a custom style: 25 pixels wider than measured, marks
// and arrows from "PopupMenuImages", hint images from the list named in the action's hint.
class TPmThemedMenuItem : public TObject {
  PM_CLASS(TPmThemedMenuItem, TObject)
 public:
  TPmThemedMenuItem() = default;
  TSize Measure(TMenuItem* AItem, TSize ASize);
  // False when there are no system images: the session draws the item then.
  bool Draw(TCanvas* ACanvas, TMenuItem* AItem, const TRect& ARect, bool ASelected, TCustomImageList* AImages);
  // The "PopupMenuImages" list; null without the registry, without style services or under the
  // system style. Kept once found.
  TNCLImageList* SystemImageList();

 private:
  bool DrawHintImage(TCanvas* ACanvas, TMenuItem* AItem, const TRect& ARect, bool ASelected);
  TNCLImageList* FSystemImageList = nullptr;
};

// The default style with the items drawn by TPmThemedMenuItem (the platform's XP-style items
// under the system style before Vista, which never holds here).
class TPmCorrectedPopupStyle : public TPlatformDefaultStyleActionBars {
  PM_CLASS(TPmCorrectedPopupStyle, TPlatformDefaultStyleActionBars)
 public:
  TPmCorrectedPopupStyle() = default;
  TClass GetControlClass(TObject* ActionBar, TMenuItem* AnItem) override;
};

// The shown popup of a TNCLCustPopupMenu: client items copied from the menu's items, each
// with the menu item as Tag; a placeholder child stands for sub-items loaded when the sub-menu
// opens.
class TNCLCustActionPopupMenuEx : public TComponent, public TMenuPresenter {
  PM_CLASS(TNCLCustActionPopupMenuEx, TComponent)
 public:
  explicit TNCLCustActionPopupMenuEx(TComponent* AOwner = nullptr);
  ~TNCLCustActionPopupMenuEx() override;
  TNCLCustPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TNCLCustPopupMenu* Value) { FPopupMenu = Value; }
  // The root of the client items.
  TMenuItem* ActionClient() const { return fClients; }
  TActionManager* ActionManager() const { return fActionManager; }
  void SetActionManager(TActionManager* Value) { fActionManager = Value; }
  TCustomActionBarColorMap* ColorMap() const { return fColorMap; }
  void SetColorMap(TCustomActionBarColorMap* Value) { fColorMap = Value; }
  void LoadMenu(TMenuItem* AClients, TMenuItem* AMenu);
  // Opens the session at the screen point.
  void Popup(Integer X, Integer Y);
  // Runs when the session ends.
  std::function<void()> OnExitMenu;
  TGetControlClassEvent OnGetControlClass;
  bool Designable = false;
  bool Animate = false;

  // TMenuPresenter
  TSize MeasureItem(TMenuItem* item, TSize size) override;
  bool DrawItem(TCanvas* canvas, TMenuItem* item, const TRect& rect, bool selected) override;
  void SubMenuOpening(TMenuItem* item) override;
  UINT ChosenCommand(TMenuItem* item) override;
  void SessionEnded() override;

 protected:
  TPmThemedMenuItem* ThemedItem(TMenuItem* AItem);
  TMenuItem* fClients;

 private:
  TNCLCustPopupMenu* FPopupMenu = nullptr;
  TActionManager* fActionManager = nullptr;
  TCustomActionBarColorMap* fColorMap = nullptr;
  TPmThemedMenuItem* fThemed = nullptr;
};

// Breaks a level into columns at the monitor's height, moves between them with Left and
// Right, and keeps sub-menus beside their item and on the monitor.
class TNCLAutoBreakPopupMenu : public TNCLCustActionPopupMenuEx {
  PM_CLASS(TNCLAutoBreakPopupMenu, TNCLCustActionPopupMenuEx)
 public:
  explicit TNCLAutoBreakPopupMenu(TComponent* AOwner = nullptr) : TNCLCustActionPopupMenuEx(AOwner) {}
  void ArrangeLevel(TPoint at, std::vector<TRect>& rects, TSize& size) override;
  Integer LevelKey(Word vk, const std::vector<TMenuItem*>& items, const std::vector<TRect>& rects,
                   Integer selected) override;
  void PlaceSubMenu(const TRect& parentWindow, const TRect& parentItem, TRect& rect) override;

 private:
  Integer fNextLeft = 0;
  Integer fNextTop = 0;
};

using TNCLFinalizePopup = std::function<void()>;

class TNCLCustPopupMenu : public TPopupMenu {
  PM_CLASS(TNCLCustPopupMenu, TPopupMenu)
 public:
  explicit TNCLCustPopupMenu(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;
  // Nothing while this menu's popup is shown.
  void Popup(Integer X, Integer Y) override;
  bool MenuActive() const { return FPopupMenu != nullptr; }
  TNCLCustActionPopupMenuEx* PopupMenu() const { return FPopupMenu; }
  TActionManager* ActionManager() const { return FActionManager; }
  TActionBarStyle* Style() const { return FActionManager->Style(); }
  void SetStyle(TActionBarStyle* Value);
  // The stored form of the style: the name to write, or false when nothing is written.
  bool StyleNameToStore(String& AName, TNCLCustPopupMenu* AAncestor = nullptr) const;
  // A stored name: a registered style is taken; an unknown one raises EActionBarStyleError,
  // shown through the application's exception handling at design time.
  void ReadStyleName(const String& AName);
  TGetControlClassEvent OnGetControlClass;
  TNotifyEvent OnExitMenu;

 private:
  void ExitMenu();
  TActionManager* FActionManager;
  TNCLCustActionPopupMenuEx* FPopupMenu = nullptr;
  TNCLFinalizePopup FFinalizePopup;
};

class TNCLPopupMenu : public TNCLCustPopupMenu {
  PM_CLASS(TNCLPopupMenu, TNCLCustPopupMenu)
 public:
  explicit TNCLPopupMenu(TComponent* AOwner = nullptr) : TNCLCustPopupMenu(AOwner) {}
};

extern const Char* const rsStyleNotRegistered;       // "A style named %s has not been registered"
extern const Char* const rsActionManagerNotAssigned;  // "%s ActionManager property has not been assigned"

void InitializeNCLPopupMenu();
void FinalizeNCLPopupMenu();
