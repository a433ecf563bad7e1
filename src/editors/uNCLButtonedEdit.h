// The buttoned edit: one glyph button at the right end of the data-aware edit, painting an image
// of an image list by its state, opening a drop-down menu or, by default, toggling the edit's
// popup; and the edit style hook that paints the edits' frame under a custom style.
#pragma once

#include "appservices/iPmProfiler.h"
#include "controls/uNCLImage.h"
#include "editors/uNCLEdit.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/StyleHooks.h"

// "No colour" throughout the buttoned edit.
constexpr TColor kNoButtonColor = 0xFF00FF;

struct INCLEditButton : IInterface {
  static constexpr TGUID IID = "{3C8F5E21-94B7-4D0A-8E6C-1A2B9F7D4E53}"_guid;
  virtual Integer GetWidth() = 0;
};

class TNCLCustButtonedEdit;

class TNCLEditButton : public TPersistent, public INCLEditButton {
  PM_CLASS(TNCLEditButton, TPersistent)
 public:
  enum TButtonState { bsNormal, bsHot, bsPushed };

  // The child window of the edit that shows the button.
  class TGlyph : public TCustomControl {
    PM_CLASS(TGlyph, TCustomControl)
   public:
    TGlyph(TNCLEditButton* AButton);
    void BeforeDestruction() override;
    static void RegisterMessages();
    TButtonState State() const { return fState; }
    void SetState(TButtonState value) { fState = value; }
    void Click() override;
    void WndProc(TMessage& msg) override;
    TPmBitmap* Bitmap() const { return fBitMap; }
    Integer BitMapIndexLoaded() const { return fBitMapIndexLoaded; }
    // The index of the image to draw for the state, -1 for none.
    Integer GetGlyphImageIndex();
    void LoadBitmap();
    void PaintGlyph(const TRect& ARect);
    // The background colour PaintGlyph fills with (kNoButtonColor: none).
    TColor BackgroundColor();

   protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    void CMStyleChanged(TMessage& msg);

   private:
    friend class TNCLEditButton;
    TNCLEditButton* fButton;
    TButtonState fState = bsNormal;
    TPmBitmap* fBitMap = nullptr;
    Integer fBitMapIndexLoaded = -1;
  };

  explicit TNCLEditButton(TNCLCustButtonedEdit* AEditControl);
  void BeforeDestruction() override;
  // No reference counting: the edit owns the button.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  bool GetInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  TPersistent* GetOwner() override;

  TGlyph* Glyph() const { return FGlyph; }
  TNCLCustButtonedEdit* EditControl() const { return FEditControl; }
  bool Enabled() const;
  void SetEnabled(bool value);
  bool Visible() const;
  void SetVisible(bool value);
  Integer Width() const;
  Integer GetWidth() override { return Width(); }
  String Hint() const;
  void SetHint(const String& value);
  TComponent* CustomHint() const { return fCustomHint; }
  void SetCustomHint(TComponent* value) { fCustomHint = value; }
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value) { SetIndex(FImageIndex, value, bsNormal); }
  Integer HotImageIndex() const { return FHotImageIndex; }
  void SetHotImageIndex(Integer value) { SetIndex(FHotImageIndex, value, bsHot); }
  Integer PressedImageIndex() const { return FPressedImageIndex; }
  void SetPressedImageIndex(Integer value) { SetIndex(FPressedImageIndex, value, bsPushed); }
  Integer DisabledImageIndex() const { return FDisabledImageIndex; }
  void SetDisabledImageIndex(Integer value);
  Integer ImageWidth() const { return fImageWidth; }
  void SetImageWidth(Integer value);
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  // The edit hears of the menu's freeing.
  void SetDropDownMenu(TPopupMenu* value);
  void Click();
  // Places the glyph at the right end of the edit, inside its border and bevels.
  void UpdateBounds();

 private:
  void SetIndex(Integer& field, Integer value, TButtonState state);
  Integer FImageIndex = -1, FDisabledImageIndex = -1, FHotImageIndex = -1, FPressedImageIndex = -1;
  TPopupMenu* FDropDownMenu = nullptr;
  TNCLCustButtonedEdit* FEditControl;
  TGlyph* FGlyph = nullptr;
  Integer fImageWidth = 16;
  TComponent* fCustomHint = nullptr;
};

struct INCLButtonInCustomEdit : IInterface {
  static constexpr TGUID IID = "{8D2A4C6E-1F3B-4A59-B7E0-5C9D2E8F1A64}"_guid;
  // Nil when there is none.
  virtual IPtr<INCLEditButton> GetButton() = 0;
};

class TNCLCustButtonedEdit : public TImplements<TNCLCustEdit, INCLButtonInCustomEdit> {
  PM_CLASS(TNCLCustButtonedEdit, TNCLCustEdit)
 public:
  explicit TNCLCustButtonedEdit(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  TNCLEditButton* Button() const { return FButton; }
  // Hands the object to the button's Assign.
  void SetButton(TNCLEditButton* value) { FButton->Assign(value); }
  IPtr<INCLEditButton> GetButton() override { return FButton ? static_cast<INCLEditButton*>(FButton) : nullptr; }
  // Taken lazily from "ComponentImages" under a custom style.
  TCustomImageList* GetImages();
  void SetImages(TCustomImageList* AList);
  TShortCut ClickKey() const { return fClickKey; }
  void SetClickKey(TShortCut value) { fClickKey = value; }
  TNotifyEvent OnButtonClick;
  virtual void UpdateEditMargins();
  void GlyphClick(TObject* sender);
  TColor EditButtonNormalColor() const { return fEditButtonNormalColor; }
  TColor EditButtonDisabledColor() const { return fEditButtonDisabledColor; }
  TColor EditButtonHotColor() const { return fEditButtonHotColor; }
  TColor EditButtonFocusedColor() const { return fEditButtonFocusedColor; }

  // The border and the bevel edges the glyph keeps clear of.
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TBevelKind BevelKind() const { return fBevelKind; }
  void SetBevelKind(TBevelKind value);
  TBevelEdges BevelEdges() const { return fBevelEdges; }
  void SetBevelEdges(TBevelEdges value);

  void WndProc(TMessage& msg) override;
  void DefaultHandler(void* message) override;
  bool HasInputFocus() const { return TNCLCustEdit::HasInputFocus(); }

 protected:
  virtual void SetDefaultImageIndexes();
  virtual void UpdateStyleColors();
  virtual void ButtonClick();
  virtual void TogglePopup();
  void Notification(TComponent* component, TOperation operation) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void CMStyleChanged(TMessage& msg);
  void EMSetReadOnly(TMessage& msg);

  TCustomImageList* FImages = nullptr;
  TChangeLink* FImageChangeLink = nullptr;
  TNCLEditButton* FButton = nullptr;
  TShortCut fClickKey = 0x8028;
  TColor fEditButtonNormalColor = 0, fEditButtonDisabledColor = 0, fEditButtonHotColor = 0,
         fEditButtonFocusedColor = 0;
  IPtr<IPmProfiler> fProfiler;

 private:
  void ImageListChange(TObject* sender);
  TBorderStyle fBorderStyle = bsSingle;
  TBevelKind fBevelKind = bkNone;
  TBevelEdges fBevelEdges = kAllBevelEdges;
  bool fProfilerTaken = false;
};

// Paints the edits' frame (and its focus colour) under a custom style.
class TNCLCustEditStyleHook : public TEditStyleHook {
  PM_CLASS(TNCLCustEditStyleHook, TEditStyleHook)
 public:
  TNCLCustEditStyleHook() = default;
  // Disabled (or a read-only edit of ours): the style's disabled colours; an edit of ours keeps
  // its explicit colours; anything else the style's edit colours.
  static void GetEditColors(TWinControl* AControl, TColor& AFontColor, TColor& ABackgroundColor);
  void UpdateColors() override;
  bool HandleMessage(TMessage& msg) override;
  // The frame's colour name for the control's state.
  static String FrameColorName(TWinControl* AControl);

 protected:
  void PaintBackground(TCanvas* canvas) override;
  void PaintNC(TCanvas* canvas) override;
};

// The white double frame of a styled edit, the inside (less ABottomInset at the bottom) kept
// out of the clipping, and the rounded frame line in the named colour when ARounded.
void PaintStyledEditFrame(TCanvas* canvas, TWinControl* control, const String& AFrameColorName, Integer ABottomInset,
                          bool ARounded);
// A named colour of the style manager from the global context; kNoButtonColor without one.
TColor OstrelColor(const String& AName);
// The style manager is offered by the global context.
bool HasOstrelStyleManager();
class TNCLImageList;
// The registered image list "ComponentImages"; null while no registry offers it.
TNCLImageList* ComponentImages();

void InitializeNCLButtonedEdit();
void FinalizeNCLButtonedEdit();
