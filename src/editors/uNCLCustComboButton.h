// A push button with an optional drop-down part: its Items become a popup menu opened below
// the button from the narrow part at the right edge (or from the whole button, or Alt+Down);
// a chosen item reports its index, a click on the main part reports 0.
#pragma once

#include "controls/iNCLComboButton.h"
#include "controls/uNCLButton.h"
#include "sys/system/StringList.h"

class TNCLPopupMenu;
class TMenuItem;

class TNCLCustComboButton : public TNCLCustButton {
  PM_CLASS(TNCLCustComboButton, TNCLCustButton)
 public:
  enum TMouseButtonPart { mbpMain, mbpPopup };

  explicit TNCLCustComboButton(TComponent* AOwner = nullptr);
  ~TNCLCustComboButton() override;

  TStringList* Items() const { return fItems; }
  void SetItems(TStrings* Value) { fItems->Assign(Value); }
  bool ForcedMenu() const { return fForcedMenu; }
  void SetForcedMenu(bool Value) { fForcedMenu = Value; }
  bool PopupOnly() const { return fPopupOnly; }
  void SetPopupOnly(bool Value) { fPopupOnly = Value; }
  const String& SubItemsDelimiter() const { return fSubItemsDelimiter; }
  void SetSubItemsDelimiter(const String& Value);
  bool DoNotPopupMenu() const { return fDoNotPopupMenu; }
  void SetDoNotPopupMenu(bool Value) { fDoNotPopupMenu = Value; }
  Integer PopupWidth() const { return fPopupWidth; }
  void SetPopupWidth(Integer Value);
  bool ParentFont() const { return fParentFont; }
  void SetParentFont(bool Value) { fParentFont = Value; }
  TNCLPopupMenu* Popup() const { return fPopup; }
  TMouseButtonPart MouseButtonPart() const { return fMouseButtonPart; }
  // More than one item, or ForcedMenu.
  bool HasPopup() const;
  TComboButtonOnClickEvent OnClick;
  TComboButtonOnPopupEvent OnPopup;

  virtual void ItemClick(TObject* Sender, Integer Index);
  // A new leaf gets the multi-action's extended shortcut of its index.
  virtual void AdjustMenuItem(TMenuItem* Item);
  Integer GetCaptionRight() override;
  Integer GetOptimalWidth() override;
  void Click() override;
  // Opens the menu unless a linked action is disabled or the button is.
  void DropDown();

 protected:
  void CreateParams(TCreateParams& params) override;
  void SetButtonStyle(bool ADefault) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void PaintWindow(HDC dc) override;
  void CMMouseEnter(TMessage& Message);
  void CMMouseLeave(TMessage& Message);
  void CNDrawItem(TMessage& Message);

 public:
  static void RegisterMessages();

 private:
  void ItemsChange(TObject* Sender);
  void MenuItemClick(TObject* Sender);
  void ShowPopup();
  TNCLPopupMenu* fPopup;
  TStringList* fItems;
  bool fForcedMenu = false;
  bool fPopupOnly = false;
  String fSubItemsDelimiter;
  bool fDoNotPopupMenu = false;
  Integer fPopupWidth = 20;
  TMouseButtonPart fMouseButtonPart = mbpMain;
  bool fMouseInControl = false;
  bool fIsFocused = false;
  bool fParentFont = true;
};

class TNCLComboButton : public TNCLCustComboButton {
  PM_CLASS(TNCLComboButton, TNCLCustComboButton)
 public:
  explicit TNCLComboButton(TComponent* AOwner = nullptr) : TNCLCustComboButton(AOwner) {}
};

// The drop-down arrow over the button hook's painting, for more than one item.
class TNCLCustComboButtonStyleHook : public TNCLButtonStyleHook {
  PM_CLASS(TNCLCustComboButtonStyleHook, TNCLButtonStyleHook)

 protected:
  void Paint(TCanvas* canvas) override;
};

// The 7-pixel downward arrow: four lines, the widest at the top, around (cx, cy).
void DrawComboButtonArrow(TCanvas* ACanvas, Integer cx, Integer cy);

void InitializeNCLCustComboButton();
void FinalizeNCLCustComboButton();
