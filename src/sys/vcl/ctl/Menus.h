// Menus: the item tree, main and popup menus, their shortcuts and the command ids through which
// a chosen item is clicked.
//
// Every item has a process-unique Command. Choosing an item posts WM_COMMAND with it to the
// process's popup-list window, so the click runs after the menu has closed (and after Popup
// returned); a Command whose item is gone is ignored.
#pragma once

#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/ActnList.h"

PM_DECLARE_EXCEPTION(EMenuError, Exception, u"")

class TMenu;
class TMenuItem;
class TCustomImageList;

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
enum TPopupAlignment { paLeft, paRight, paCenter };

class TMenuActionLink : public TActionLink {
  PM_CLASS(TMenuActionLink, TActionLink)
 public:
  TMenuActionLink() = default;
  virtual void AssignClient(TObject* client);
  TMenuItem* Client() const { return fClient; }
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsGroupIndexLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetAutoCheck(bool value) override;
  void SetCaption(const String& value) override;
  void SetChecked(bool value) override;
  void SetEnabled(bool value) override;
  void SetGroupIndex(Integer value) override;
  void SetHelpContext(Integer value) override;
  void SetHint(const String& value) override;
  void SetImageIndex(Integer value) override;
  void SetShortCut(TShortCut value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(TNotifyEvent value) override;

 protected:
  TMenuItem* fClient = nullptr;
};

class TMenuItem : public TComponent {
  PM_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* owner = nullptr);
  ~TMenuItem() override;
  void BeforeDestruction() override;

  // --- The tree ---
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TMenuItem* Items(Integer index) const;
  TMenuItem* Parent() const { return fParent; }
  // Raises EMenuError for an item that has a parent already, or for itself or one of its
  // parents as child; nothing changes then.
  void Add(TMenuItem* item);
  void Insert(Integer index, TMenuItem* item);
  // Frees the item.
  void Delete(Integer index);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* item);
  // Frees all children.
  void Clear();
  Integer IndexOf(TMenuItem* item) const;
  // The child whose caption, "&" aside, is `caption` (case-insensitive); null when none.
  TMenuItem* Find(const String& caption) const;
  Integer MenuIndex() const;
  // Moves the item among its siblings; out of range clamps.
  void SetMenuIndex(Integer value);
  // The menu whose tree holds the item (null when loose).
  TMenu* GetParentMenu() const;

  // --- Properties ---
  const String& Caption() const { return fCaption; }
  void SetCaption(const String& value);
  bool IsLine() const { return fCaption == u"-"; }
  UINT Command() const { return fCommand; }
  bool Checked() const { return fChecked; }
  // A checked radio item unchecks the radio items of its GroupIndex among its siblings.
  void SetChecked(bool value);
  bool Default() const { return fDefault; }
  void SetDefault(bool value) { fDefault = value; }
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value) { fEnabled = value; }
  Integer GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(Integer value) { fGroupIndex = value; }
  bool RadioItem() const { return fRadioItem; }
  void SetRadioItem(bool value) { fRadioItem = value; }
  bool AutoCheck() const { return fAutoCheck; }
  void SetAutoCheck(bool value) { fAutoCheck = value; }
  Integer HelpContext() const { return fHelpContext; }
  void SetHelpContext(Integer value) { fHelpContext = value; }
  const String& Hint() const { return fHint; }
  void SetHint(const String& value) { fHint = value; }
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer value) { fImageIndex = value; }
  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut value) { fShortCut = value; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool value) { fVisible = value; }
  TMenuBreak Break() const { return fBreak; }
  void SetBreak(TMenuBreak value) { fBreak = value; }
  TCustomImageList* SubMenuImages() const { return fSubMenuImages; }
  void SetSubMenuImages(TCustomImageList* value) { fSubMenuImages = value; }

  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  TMenuActionLink* ActionLink() const { return fActionLink; }
  // OnClick, or the action's execution when OnClick is the action's; AutoCheck toggles first
  // (a checked radio item stays checked).
  virtual void Click();
  // Updates the linked action.
  virtual void InitiateAction();
  // Gives the children unique "&" accelerators where they clash or lack one; true when a
  // caption changed.
  bool RethinkHotkeys();
  // Hides leading, trailing and doubled separator lines among the visible children, shows
  // the others; true when one changed.
  bool RethinkLines();
  TNotifyEvent OnClick;

 protected:
  virtual TClass GetActionLinkClass();
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TMenu;
  void CheckInsert(TMenuItem* item) const;
  void DoActionChange(TObject* sender);
  std::vector<TMenuItem*> fItems;
  TMenuItem* fParent = nullptr;
  TMenu* fMenu = nullptr;  // set on a menu's root item
  String fCaption, fHint;
  UINT fCommand = 0;
  bool fChecked = false, fDefault = false, fEnabled = true, fRadioItem = false, fAutoCheck = false, fVisible = true;
  Integer fGroupIndex = 0, fHelpContext = 0, fImageIndex = -1;
  TShortCut fShortCut = scNone;
  TMenuBreak fBreak = mbNone;
  TCustomImageList* fSubMenuImages = nullptr;
  TMenuActionLink* fActionLink = nullptr;
};

// A caption without its "&" marks ("&&" is a plain "&"), and its accelerator character in
// upper case (0 when none).
String StripHotkey(const String& caption);
Char GetHotkey(const String& caption);

// The item of a Command; null when no such item lives.
TMenuItem* FindMenuItemByCommand(UINT command);
// The process's popup-list window: WM_COMMAND there clicks the item of the Command.
HWND PopupListWindow();

class TMenu : public TComponent {
  PM_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  TMenuItem* Items() const { return fItems; }
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* value) { fImages = value; }
  // The enabled, visible item bound to the key message's shortcut is clicked (its action
  // updated first); true when one was.
  virtual bool IsShortCut(TMessage& msg);
  // The item of a Command in this menu's tree.
  TMenuItem* FindItem(UINT command) const;
  // Clicks the item of a Command in this menu; false for one it does not hold.
  bool DispatchCommand(UINT command);

 protected:
  TMenuItem* fItems;
  TCustomImageList* fImages = nullptr;
};

// The virtual constructor by class (TMainMenu, TPopupMenu or a descendant).
TMenu* NewMenu(TClass menuClass, TComponent* owner);

class TMainMenu : public TMenu {
  PM_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* owner = nullptr) : TMenu(owner) {}
};

class TPopupMenu : public TMenu {
  PM_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* owner = nullptr);
  // Runs OnPopup and opens the menu's window at the screen point (as Alignment asks, kept on
  // the point's monitor), then returns: the session runs in the message loop, and the
  // chosen item is clicked after it closed.
  virtual void Popup(Integer x, Integer y);
  TPoint PopupPoint() const { return fPopupPoint; }
  bool AutoPopup = true;
  TPopupAlignment Alignment = paLeft;
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;

 protected:
  void SetPopupPoint(TPoint value) { fPopupPoint = value; }

 private:
  TPoint fPopupPoint{-1, -1};
};

// --- The menu session: the open menu (a popup, or a main menu from its bar), one window of
// the class "#32768" per open level. Items are measured with Screen.MenuFont and laid out in
// columns, a new one at each Break. Arrows move, Right/Enter open a sub-menu, Left/Esc close
// one, a character takes the item with that accelerator; a press outside ends the session.
// One session at a time: opening another ends the first.

// A look of its own for a popup session: the session keeps its windows, input and choosing,
// the presenter measures, draws, arranges and places the levels and hears the session end.
class TCanvas;
class TMenuPresenter {
 public:
  virtual ~TMenuPresenter() = default;
  // The item's size as the session measured it.
  virtual TSize MeasureItem(TMenuItem* item, TSize size) { return size; }
  // Rearranges a level laid out to open at the screen point; size is its window's.
  virtual void ArrangeLevel(TPoint at, std::vector<TRect>& rects, TSize& size) {}
  // Draws the item (DrawMenuItem offers the session's parts); false leaves it to the session.
  virtual bool DrawItem(TCanvas* canvas, TMenuItem* item, const TRect& rect, bool selected) { return false; }
  // The item's sub-menu is about to open (before the item hears OnClick).
  virtual void SubMenuOpening(TMenuItem* item) {}
  // A sub-menu's window rectangle after the session placed it beside its parent's window;
  // parentItem is the opened item's screen rectangle.
  virtual void PlaceSubMenu(const TRect& parentWindow, const TRect& parentItem, TRect& rect) {}
  // A key in the deepest level: the item to highlight instead, or -1 for the usual handling.
  virtual Integer LevelKey(Word vk, const std::vector<TMenuItem*>& items, const std::vector<TRect>& rects,
                           Integer selected) {
    return -1;
  }
  // The Command posted for a chosen item.
  virtual UINT ChosenCommand(TMenuItem* item) { return item->Command(); }
  // The session is over and its windows are gone.
  virtual void SessionEnded() {}
};
// Opens root's items as the session of a popup menu, shown through the presenter (not owned:
// it ends the session before it goes).
void PopupMenuSession(TPopupMenu* menu, TMenuItem* root, TPoint at, TMenuPresenter* presenter);
// The session's drawing of an item: background, caption, shortcut, and with `marks` the check
// mark and the sub-menu arrow; a default item is bold only with boldDefault.
void DrawMenuItem(TCanvas* canvas, TMenuItem* item, const TRect& rect, bool selected, bool marks, bool boldDefault);

// The popup menu open now; null when none.
TPopupMenu* ActivePopupMenu();
// The menu of the open session (popup or main); null when none.
TMenu* MenuSessionMenu();
// Ends the session without choosing.
void CloseActivePopupMenu();
// Chooses the item of the open menu by its captions from the top ("File|Save", "&" ignored):
// the menu closes and WM_COMMAND with the item's Command is posted. False when the path names
// no enabled, visible item.
bool ChooseActivePopupItem(const String& captionPath);
// The open levels' windows, the top one first.
std::vector<HWND> MenuSessionWindows();
// The highlighted item of the deepest level; null when none.
TMenuItem* MenuSessionSelected();
// The highlighted item of the bar in a main menu session; -1 when none.
Integer MenuSessionBarIndex();
// Where an item of an open level shows, in screen points; false when it does not.
bool MenuItemScreenRect(TMenuItem* item, TRect* rect);
// The deepest level's shown item with that caption ("&" and case aside) and where it shows;
// null when none.
TMenuItem* MenuSessionFindItem(const String& caption, TRect* rect);
// The input router's calls: the window that takes every key while a session runs (0 when
// none), and a press on a window at a screen point: true when it ended the session (the press
// goes no further).
HWND MenuSessionKeyTarget();
bool MenuSessionMousePress(HWND target, TPoint screen);
// A menu or an item going away ends the session that shows it.
void MenuSessionMenuGone(TMenu* menu);
void MenuSessionItemGone(TMenuItem* item);

// --- A form's main menu bar: a band of SM_CYMENU pixels in the frame under the caption ---
class TCustomForm;
Integer MenuBarHeight(TCustomForm* form);
// A visible top item's rectangle on the bar, in screen points (empty when none).
TRect MenuBarItemRect(TCustomForm* form, Integer index);
Integer MenuBarItemAt(TCustomForm* form, TPoint screen);
void PaintMenuBar(TCustomForm* form, HDC windowDC);
// A press on the bar drops the item's menu (a second press closes it; an item without
// children is chosen at once).
void MenuBarMouseDown(TCustomForm* form, TPoint screen);
// The keyboard's way in: 0 (Alt or F10 alone) highlights the first item; a character drops
// the item with that accelerator.
void MenuBarKey(TCustomForm* form, Char ch);
bool MenuBarHasHotkey(TCustomForm* form, Char ch);

void InitializeMenus();
void FinalizeMenus();
