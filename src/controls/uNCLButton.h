// The library's push button (caption alignment, link look, optimal width by look regime) and
// the style hooks that paint it under a visual style.
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

enum TNCLPaintStyle { bpsButtonStyle, bpsLinkStyle };

class TNCLCustButton : public TCustomButton {
  PM_CLASS(TNCLCustButton, TCustomButton)
 public:
  explicit TNCLCustButton(TComponent* owner = nullptr);

  TAlignment CaptionAlignment() const { return fCaptionAlignment; }
  // Repaints even when the value is unchanged.
  void SetCaptionAlignment(TAlignment value);
  bool DrawTransparentBorder() const { return fDrawTransparentBorder; }
  void SetDrawTransparentBorder(bool value);
  TNCLPaintStyle PaintStyle() const { return fPaintStyle; }
  // The link look also takes the hand cursor; going back leaves the cursor.
  void SetPaintStyle(TNCLPaintStyle value);
  Integer CaptionLeft() { return GetCaptionLeft(); }
  Integer CaptionRight() { return GetCaptionRight(); }

  virtual Integer GetOptimalWidthForSystemStyle();
  virtual Integer GetOptimalWidthWithoutStyle();
  virtual Integer GetOptimalWidthForCustomStyle();
  virtual Integer GetCaptionLeft();
  virtual Integer GetCaptionRight();
  virtual Integer LeftJustifyCaptionOffset();
  // By the look regime: without style, the system style or a custom style.
  virtual Integer GetOptimalWidth();

  void SetName(const String& newName) override;
  // Stored in a form only when set, not the name and not the action's.
  bool IsCaptionStored();

 protected:
  void ActionChange(TObject* sender, bool checkDefaults) override;
  void AdjustSize() override;

 private:
  TAlignment fCaptionAlignment = taCenter;
  bool fDrawTransparentBorder = true;
  TNCLPaintStyle fPaintStyle = bpsButtonStyle;
};

class TNCLButton : public TNCLCustButton {
  PM_CLASS(TNCLButton, TNCLCustButton)
 public:
  explicit TNCLButton(TComponent* owner = nullptr) : TNCLCustButton(owner) {}
};

// The button hook's state: pressed look by mouse and space key, the split part's menu. It
// paints no face of its own.
class TVclButtonStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TVclButtonStyleHook, TMouseTrackControlStyleHook)
 public:
  TVclButtonStyleHook();
  bool HandleMessage(TMessage& msg) override;
  void UpdateColors() override;
  bool Pressed() const { return FPressed; }
  bool MouseDown() const { return FMouseDown; }
  bool DropDown() const { return FDropDown; }

 protected:
  void PaintBackground(TCanvas* canvas) override;
  void Paint(TCanvas*) override {}
  // The push-button element for the state: pressed, hot, focused, normal, disabled.
  TThemedElementDetails FaceDetails(bool withFocus);
  bool Focused();
  // The window's BS_ bits of a command link or split button.
  bool IsCommandLink();
  bool IsSplitButton();
  bool FPressed = false;
  bool FMouseDown = false;
  bool FDropDown = false;

 private:
  bool DragAutomatic();
  void SetRedraw(bool on);
  void RedrawNow();
  void LButtonDown(TMessage& msg);
};

class TNCLButtonStyleHook : public TVclButtonStyleHook {
  PM_CLASS(TNCLButtonStyleHook, TVclButtonStyleHook)
 public:
  bool HandleMessage(TMessage& msg) override;
  // -1 not known yet, 0 not the default button now, 1 it is.
  Integer DefaultByStyle() const { return fDefaultByStyle; }
  // The default look: BM_SETSTYLE's word once known, the Default property before.
  bool ShownAsDefault();

 protected:
  void Paint(TCanvas* canvas) override;

 private:
  Integer fDefaultByStyle = -1;
};

void InitializeNCLButton();
void FinalizeNCLButton();
