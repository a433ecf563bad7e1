// The tool button: a windowless control showing a glyph and a caption that can stay down
// alone or in a group, and the glyph object that turns a strip of up to four images (or an
// image list) into the picture of each state and lays glyph and caption out. The images built
// for the states live in glyph lists shared by all buttons with images of one size.
#pragma once

#include <vector>

#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using TNumGlyphs = Integer;

// A list of one image size whose slots are handed out and freed, never removed.
class TVCLGlyphList : public TImageList {
  PM_CLASS(TVCLGlyphList, TImageList)
 public:
  TVCLGlyphList(Integer AWidth, Integer AHeight);
  // Into the lowest free slot; returns it.
  Integer AddMasked(TBitmap* Image, TColor MaskColor);
  // Frees the slot only.
  void Delete(Integer Index);
  // Slots in use.
  Integer UsedCount() const { return FCount; }

 private:
  TBits Used;
  Integer FCount = 0;
};

// The process's glyph lists, one per size.
class TVCLGlyphCache : public TObject {
  PM_CLASS(TVCLGlyphCache, TObject)
 public:
  ~TVCLGlyphCache() override;
  TVCLGlyphList* GetList(Integer AWidth, Integer AHeight);
  // A list with no slot in use is dropped.
  void ReturnList(TVCLGlyphList* List);
  bool Empty() const { return GlyphLists.empty(); }
  Integer Count() const { return static_cast<Integer>(GlyphLists.size()); }

 private:
  std::vector<TVCLGlyphList*> GlyphLists;
};

// The process's cache; nil until the first glyph object.
TVCLGlyphCache* GlyphCache();

// Where Draw puts glyph and caption.
struct TVCLButtonLayoutResult {
  TPoint GlyphPos;
  TRect TextBounds;
};

class TVCLButtonGlyph : public TObject {
  PM_CLASS(TVCLButtonGlyph, TObject)
 public:
  explicit TVCLButtonGlyph(TControl* AControl);
  ~TVCLButtonGlyph() override;

  TBitmap* Glyph() const { return FOriginal; }
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TColor TransparentColor() const { return FTransparentColor; }

  // The glyph list slot of the state's image, built on first use; -1 without a glyph.
  Integer CreateButtonGlyph(TButtonState State);
  // Releases the built images and the list.
  void Invalidate();
  TVCLGlyphList* GlyphList() const { return FGlyphList; }

  // Positions of glyph and caption inside Client (see Draw).
  TVCLButtonLayoutResult CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                          const String& Caption, TButtonLayout Layout, Integer Margin,
                                          Integer Spacing, UINT BiDiFlags);
  // Draws glyph and caption; the text rectangle.
  TRect Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const String& Caption, TButtonLayout Layout,
             Integer Margin, Integer Spacing, TButtonState State, bool Transparent, UINT BiDiFlags,
             bool MouseInControl);

  Integer FImageIndex = -1, FDisabledImageIndex = -1, FHotImageIndex = -1, FPressedImageIndex = -1,
          FSelectedImageIndex = -1;
  // Under a style: the face element the glyph and caption are drawn with.
  bool FThemesEnabled = false;
  TThemedElementDetails FThemeDetails;
  bool FThemeTextColor = true;
  bool fDrawAsLink = false;
  TColor fDrawAsLinkEnabledColor = clHotLight, fDrawAsLinkDisabledColor = clGrayText;
  TNotifyEvent OnChange;

 private:
  void GlyphChanged(TObject* Sender);
  void DrawButtonGlyph(TCanvas* Canvas, const TPoint& GlyphPos, TButtonState State, bool Transparent,
                       bool MouseInControl);
  void DrawButtonText(TCanvas* Canvas, const String& Caption, TRect TextBounds, TButtonState State, UINT BiDiFlags);

  TBitmap* FOriginal;
  TVCLGlyphList* FGlyphList = nullptr;
  Integer FIndexs[4] = {-1, -1, -1, -1};
  TColor FTransparentColor = clOlive;
  TNumGlyphs FNumGlyphs = 1;
  TCustomImageList* FImages = nullptr;
};

class TVCLCustomSpeedButton : public TGraphicControl {
  PM_CLASS(TVCLCustomSpeedButton, TGraphicControl)
 public:
  explicit TVCLCustomSpeedButton(TComponent* owner = nullptr);
  ~TVCLCustomSpeedButton() override;
  static void RegisterMessages();

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  Integer Margin() const { return FMargin; }
  void SetMargin(Integer Value);
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TCustomImageList* Images() const { return FGlyph->Images(); }
  void SetImages(TCustomImageList* Value);
  Integer ImageIndex() const { return FGlyph->FImageIndex; }
  void SetImageIndex(Integer Value);
  Integer HotImageIndex() const { return FGlyph->FHotImageIndex; }
  void SetHotImageIndex(Integer Value);
  Integer PressedImageIndex() const { return FGlyph->FPressedImageIndex; }
  void SetPressedImageIndex(Integer Value);
  Integer DisabledImageIndex() const { return FGlyph->FDisabledImageIndex; }
  void SetDisabledImageIndex(Integer Value);
  Integer SelectedImageIndex() const { return FGlyph->FSelectedImageIndex; }
  void SetSelectedImageIndex(Integer Value);
  // The names of the same images; with a list, a name and its index follow each other.
  const String& ImageName() const { return FImageNames[kNormalImage]; }
  void SetImageName(const String& Value) { SetImageNameOf(kNormalImage, Value); }
  const String& HotImageName() const { return FImageNames[kHotImage]; }
  void SetHotImageName(const String& Value) { SetImageNameOf(kHotImage, Value); }
  const String& PressedImageName() const { return FImageNames[kPressedImage]; }
  void SetPressedImageName(const String& Value) { SetImageNameOf(kPressedImage, Value); }
  const String& DisabledImageName() const { return FImageNames[kDisabledImage]; }
  void SetDisabledImageName(const String& Value) { SetImageNameOf(kDisabledImage, Value); }
  const String& SelectedImageName() const { return FImageNames[kSelectedImage]; }
  void SetSelectedImageName(const String& Value) { SetImageNameOf(kSelectedImage, Value); }
  bool DrawTransparentBorder() const { return fDrawTransparentBorder; }
  void SetDrawTransparentBorder(bool Value);
  bool DrawAsLink() const { return fDrawAsLink; }
  void SetDrawAsLink(bool Value);
  TColor DrawAsLinkEnabledColor() const { return fDrawAsLinkEnabledColor; }
  void SetDrawAsLinkEnabledColor(TColor Value);
  TColor DrawAsLinkDisabledColor() const { return fDrawAsLinkDisabledColor; }
  void SetDrawAsLinkDisabledColor(TColor Value);
  Integer FDrawTextFlags = 0;
  bool fDrawHotAsExclusive = false;

  TButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }
  TVCLButtonGlyph* ButtonGlyph() const { return FGlyph; }
  void Click() override;

 protected:
  TClass GetActionLinkClass() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  // The rectangle glyph and caption are laid out in.
  virtual TRect GetContentRect(const TRect& ARect) { return ARect; }
  void Paint() override;
  void PaintStyled(TCanvas* Canvas);
  void PaintClassic(TCanvas* Canvas);
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // Inside: x from 0 to width - 1, y from 0 to height - 1.
  bool IsInside(Integer x, Integer y) const;
  void UpdateExclusive();
  void UpdateTracking();
  void GlyphChanged(TObject* Sender);
  void ImageListChange(TObject* Sender);
  enum TImageKind { kNormalImage, kHotImage, kPressedImage, kDisabledImage, kSelectedImage, kImageKinds };
  Integer& ImageIndexOf(TImageKind kind);
  void SetImageIndexOf(TImageKind kind, Integer Value);
  void SetImageNameOf(TImageKind kind, const String& Value);
  // Each pair again against the list: a known name gives the index, else the index the name.
  void CheckImageIndexes();
  void CMButtonPressed(TMessage& msg);
  void CMEnabledChanged(TMessage& msg);
  void CMMouseEnter(TMessage& msg);
  void CMMouseLeave(TMessage& msg);
  void CMDialogChar(TMessage& msg);
  void CMTextChanged(TMessage& msg);
  void CMSysColorChange(TMessage& msg);

  Integer FGroupIndex = 0;
  TVCLButtonGlyph* FGlyph;
  bool FDown = false;
  bool FDragging = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FSpacing = 4;
  bool FTransparent = true;
  Integer FMargin = -1;
  bool FFlat = false;
  bool FMouseInControl = false;
  TChangeLink* FImageChangeLink;
  bool fDrawTransparentBorder = true;
  bool fDrawAsLink = false;
  TColor fDrawAsLinkEnabledColor = clHotLight, fDrawAsLinkDisabledColor = clGrayText;
  TButtonState FState = bsUp;
  String FImageNames[kImageKinds];
};

class TVCLCustomSpeedButton;

// Links Checked, GroupIndex and the image of a custom action to the button.
class TVCLSpeedButtonActionLink : public TControlActionLink {
  PM_CLASS(TVCLSpeedButtonActionLink, TControlActionLink)
 public:
  TVCLSpeedButtonActionLink() = default;
  void AssignClient(TObject* client) override;
  bool IsCheckedLinked() override;
  bool IsGroupIndexLinked() override;
  bool IsImageIndexLinked() override;
  void SetChecked(bool value) override;
  void SetGroupIndex(Integer value) override;
  // Copies that image of the action's list into the glyph; outside the list clears the glyph.
  void SetImageIndex(Integer value) override;

 protected:
  friend class TVCLCustomSpeedButton;
  TVCLCustomSpeedButton* FClient = nullptr;
  // The action's image last copied into the glyph.
  Integer FImageIndex = -1;
};

class TVCLSpeedButton : public TVCLCustomSpeedButton {
  PM_CLASS(TVCLSpeedButton, TVCLCustomSpeedButton)
 public:
  explicit TVCLSpeedButton(TComponent* owner = nullptr) : TVCLCustomSpeedButton(owner) {}
};

void InitializeVCLSpeedButton();
void FinalizeVCLSpeedButton();
