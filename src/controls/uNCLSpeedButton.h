// The library's tool button: a drop-down menu with a small arrow mark, and glyphs taken by name
// and index from the application's named image lists.
#pragma once

#include "controls/uVCLSpeedButton.h"
#include "sys/vcl/ctl/Menus.h"

class TNCLCustSpeedButton : public TVCLSpeedButton {
  PM_CLASS(TNCLCustSpeedButton, TVCLSpeedButton)
 public:
  explicit TNCLCustSpeedButton(TComponent* owner = nullptr);

  TPopupMenu* DropDownMenu() const { return fDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  bool MarkDropDown() const { return fMarkDropDown; }
  void SetMarkDropDown(bool Value);
  // Changing either fills the glyph from the named list (EImageListACe for an unknown name,
  // the glyph then unchanged); a negative index is ignored.
  const String& ImageListName() const { return fImageListName; }
  void SetImageListName(const String& Value);
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer Value);
  // Stored only when the glyph does not come from a named list.
  bool IsGlyphStored() const { return fImageListName.empty() || fImageIndex < 0; }

  // Where the menu opens, in client coordinates; (0, 0) without a menu.
  TPoint DropDownPoint() const;
  // Opens the menu even when its AutoPopup is off; True when it was shown.
  bool CheckBtnMenuDropDown() { return DoDropDown(true); }

 protected:
  TRect GetContentRect(const TRect& ARect) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Notification(TComponent* component, TOperation operation) override;
  bool DoDropDown(bool AForce);
  void LoadNamedGlyph();

  TPopupMenu* fDropDownMenu = nullptr;
  bool fMarkDropDown = true;
  String fImageListName;
  Integer fImageIndex = -1;
};

class TNCLSpeedButton : public TNCLCustSpeedButton {
  PM_CLASS(TNCLSpeedButton, TNCLCustSpeedButton)
 public:
  explicit TNCLSpeedButton(TComponent* owner = nullptr) : TNCLCustSpeedButton(owner) {}
};

void InitializeNCLSpeedButton();
void FinalizeNCLSpeedButton();
