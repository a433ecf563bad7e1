/*
 * Paints and drives a windowless button that shows a caption beside a bitmap glyph or an
 * image-list picture. Mouse, group, action and enabled changes settle in the button's FDown and
 * FState; painting turns these into a styled or classic face and hands layout, glyph and text to
 * the glyph object. That object cuts its bitmap into one picture per state on first need and keeps
 * them in size-matched lists of a cache shared by all buttons. Grouped buttons stay exclusive by
 * broadcasting a message through their parent. The initializer must run first, since it registers
 * the message handlers and published properties.
 */
#include "controls/uVCLSpeedButton.h"

#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/win/Messages.h"

PM_CLASS_IMPL(TVCLGlyphList)
PM_CLASS_IMPL(TVCLGlyphCache)
PM_CLASS_IMPL(TVCLButtonGlyph)
PM_CLASS_IMPL(TVCLCustomSpeedButton)
PM_CLASS_IMPL(TVCLSpeedButton)
PM_CLASS_IMPL(TVCLSpeedButtonActionLink)

namespace {
// Shared by the glyph objects and made on demand. It can vanish while glyph objects without a list
// still live, because the destructor of another one frees it once it is empty; hence the null
// tests before its use.
TVCLGlyphCache* gGlyphCache = nullptr;
void FillFromList(TBitmap* bitmap, TCustomImageList* images, Integer index);
}  // namespace

TVCLGlyphCache* GlyphCache() { return gGlyphCache; }

namespace {
// The style's text format; of two flags that contradict each other the weaker goes.
TTextFormat ResolveTextFormat(UINT flags) {
  // DrawButtonText adds centring and single line to whatever the button asks for, so
  // contradictions are normal here. For instance DT_RIGHT | DT_WORDBREAK arrives with DT_CENTER
  // and DT_SINGLELINE as well; centring beats right and word break beats single line.
  TTextFormat f = DrawTextFlagsToTextFormat(flags);
  auto has = [&f](TTextFormats x) { return (f & TextFormat({x})) != 0; };
  auto drop = [&f](std::initializer_list<TTextFormats> xs) { f &= ~TextFormat(xs); };
  if (has(tfCenter) && (has(tfLeft) || has(tfRight))) drop({tfLeft, tfRight});
  if (has(tfRight) && has(tfLeft)) drop({tfRight});
  if (has(tfVerticalCenter) && (has(tfTop) || has(tfBottom))) drop({tfTop, tfBottom});
  if (has(tfBottom) && has(tfTop)) drop({tfBottom});
  if (has(tfWordBreak) && has(tfSingleLine)) drop({tfSingleLine});
  return f;
}
}  // namespace

// --- Glyph lists ---

TVCLGlyphList::TVCLGlyphList(Integer AWidth, Integer AHeight) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

Integer TVCLGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
  // OpenBit yields the lowest free slot, or the position just past the end when all are taken.
  // Deleted slots are thus refilled before the list grows.
  const Integer slot = Used.OpenBit();
  // The mask by hand: the list replaces a slot only with an explicit mask.
  TOwned<TBitmap> mask{New<TBitmap>()};
  mask->SetSize(Image->Width(), Image->Height());
  TCanvas* src = Image->Canvas();
  TCanvas* dst = mask->Canvas();
  // Both sides are resolved to RGB and stripped of the high byte, so system colours and plain ones
  // compare by their three channels only. White in the mask means transparent, black means drawn.
  const TColor key = ColorToRGB(MaskColor) & 0xFFFFFF;
  for (Integer y = 0; y < Image->Height(); ++y)
    for (Integer x = 0; x < Image->Width(); ++x)
      dst->SetPixel(x, y, (ColorToRGB(src->Pixel(x, y)) & 0xFFFFFF) == key ? clWhite : clBlack);
  if (slot >= Count())
    Add(Image, mask.get());
  else
    Replace(slot, Image, mask.get());
  // Marked only after the image is stored. Used and FCount must change together, because
  // ReturnList decides from the count whether the list may be freed.
  Used.SetBits(slot, true);
  ++FCount;
  return slot;
}

// Only the slot is released; the picture stays in the list until AddMasked overwrites it. Nothing
// moves, so indexes held by other glyph objects remain valid. Deleting a free slot is ignored,
// which keeps FCount from dropping twice.
void TVCLGlyphList::Delete(Integer Index) {
  if (!Used.Bits(Index)) return;
  Used.SetBits(Index, false);
  --FCount;
}

TVCLGlyphCache::~TVCLGlyphCache() {
  for (TVCLGlyphList* list : GlyphLists) FreeObj(list);
}

// Lists are shared by exact size: two buttons with 16 x 16 pictures get the same list and use
// different slots of it. The search starts with the newest list. The cache keeps ownership of what
// it returns.
TVCLGlyphList* TVCLGlyphCache::GetList(Integer AWidth, Integer AHeight) {
  for (auto it = GlyphLists.rbegin(); it != GlyphLists.rend(); ++it)
    if ((*it)->Width() == AWidth && (*it)->Height() == AHeight) return *it;
  auto* list = New<TVCLGlyphList>(AWidth, AHeight);
  GlyphLists.push_back(list);
  return list;
}

// Frees the list only when no slot is in use by anyone. The caller must drop its pointer
// afterwards, as it can't tell whether the list survived.
void TVCLGlyphCache::ReturnList(TVCLGlyphList* List) {
  if (!List || List->UsedCount() != 0) return;
  auto it = std::find(GlyphLists.begin(), GlyphLists.end(), List);
  if (it == GlyphLists.end()) return;
  GlyphLists.erase(it);
  FreeObj(List);
}

// --- The glyph object ---

TVCLButtonGlyph::TVCLButtonGlyph(TControl*) : FOriginal(New<TBitmap>()) {
  // An edit made directly on the bitmap reaches GlyphChanged through this handler, so cached
  // pictures can't outlive the pixels they were cut from.
  FOriginal->OnChange = {this, &TVCLButtonGlyph::GlyphChanged};
  if (!gGlyphCache) gGlyphCache = New<TVCLGlyphCache>();
}

TVCLButtonGlyph::~TVCLButtonGlyph() {
  // Detached first so that tearing down the bitmap can't call back into a half-destroyed object.
  // Invalidate then gives back the slots and the list, and only after that can the cache turn out
  // to be empty.
  FOriginal->OnChange = {};
  Invalidate();
  FreeObj(FOriginal);
  if (gGlyphCache && gGlyphCache->Empty()) FreeAndNil(gGlyphCache);
}

void TVCLButtonGlyph::Invalidate() {
  // The slots must be released before the list is returned, since ReturnList keeps a list whose
  // count isn't zero. Afterwards each state is back at -1, meaning not cut yet, and
  // CreateButtonGlyph starts afresh.
  for (Integer& index : FIndexs) {
    if (index != -1 && FGlyphList) FGlyphList->Delete(index);
    index = -1;
  }
  if (FGlyphList && gGlyphCache) gGlyphCache->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

// Runs when the bitmap is changed in place. The number of glyphs is left as it is; only SetGlyph
// derives it from the proportions.
void TVCLButtonGlyph::GlyphChanged(TObject*) {
  if (FOriginal->Height() > 0) FTransparentColor = FOriginal->TransparentColor();
  Invalidate();
  if (OnChange) OnChange(this);
}

void TVCLButtonGlyph::SetGlyph(TBitmap* Value) {
  Invalidate();
  // The handler is off while the bitmap is replaced, so GlyphChanged doesn't run in the middle of
  // the assignment; OnChange is raised below instead.
  FOriginal->OnChange = {};
  if (Value) {
    FOriginal->Assign(Value);
  } else {
    // A fresh bitmap: shrinking one whose canvas is in use to nothing would strand its surface.
    FreeObj(FOriginal);
    FOriginal = New<TBitmap>();
  }
  FOriginal->OnChange = {this, &TVCLButtonGlyph::GlyphChanged};
  if (Value && Value->Height() > 0) {
    FTransparentColor = Value->TransparentColor();
    // A strip of square pictures tells its own count: 64 x 16 gives 4 glyphs. 80 x 16 would give
    // 5, more than there are states, and is taken as a single picture. 24 x 16 doesn't divide
    // evenly, so the earlier count stays.
    if (Value->Width() % Value->Height() == 0) {
      const Integer glyphs = Value->Width() / Value->Height();
      SetNumGlyphs(glyphs > 4 ? 1 : glyphs);
    }
  }
  if (OnChange) OnChange(this);
}

void TVCLButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
  Value = std::clamp<Integer>(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  // The count sets the width of a slice, and lists are chosen by size: a bitmap 64 wide has slices
  // of 16 with 4 glyphs but of 32 with 2. The old slots and list are therefore given up before the
  // count changes.
  Invalidate();
  FNumGlyphs = Value;
  if (OnChange) OnChange(this);
}

void TVCLButtonGlyph::SetImages(TCustomImageList* Value) {
  // The list is only referenced here; the button registers for its changes and its removal.
  // Setting a list discards the button's own bitmap, while setting null doesn't bring one back.
  FImages = Value;
  if (Value && FOriginal->Width() > 0) SetGlyph(nullptr);
}

// Returns the list index of the picture for a state, cutting it from the bitmap on the first
// request, or -1 when there is nothing to cut. Calling it early merely fills the cache, which
// Loaded and CMEnabledChanged make use of.
Integer TVCLButtonGlyph::CreateButtonGlyph(TButtonState State) {
  // A pressed picture exists only from three glyphs on; below that the pressed state shares the
  // slot of the normal one instead of storing a copy.
  if (State == bsDown && FNumGlyphs < 3) State = bsUp;
  if (FIndexs[State] != -1) return FIndexs[State];
  if (FOriginal->Width() == 0 || FOriginal->Height() == 0) return -1;
  const Integer width = FOriginal->Width() / FNumGlyphs, height = FOriginal->Height();
  // Fewer pixels than glyphs leave no slice: a bitmap 3 wide with 4 glyphs gives 3 / 4 = 0.
  if (width == 0) return -1;
  if (!gGlyphCache) gGlyphCache = New<TVCLGlyphCache>();
  if (!FGlyphList) FGlyphList = gGlyphCache->GetList(width, height);
  TOwned<TBitmap> image{New<TBitmap>()};
  image->SetSize(width, height);
  // The state's ordinal is its place in the strip, and a state beyond the strip falls back to the
  // first picture. With a 48 x 16 bitmap of 3 glyphs, bsDown (2) is copied from x = 32, while
  // bsExclusive (3) is copied from x = 0.
  const Integer position = static_cast<Integer>(State) < FNumGlyphs ? static_cast<Integer>(State) : 0;
  image->Canvas()->CopyRect(Rect(0, 0, width, height), FOriginal->Canvas(),
                            Bounds(position * width, 0, width, height));
  // The automatic colour is the image's bottom-left pixel.
  const TColor mask = FOriginal->TransparentMode() == tmFixed ? FTransparentColor : image->Canvas()->Pixel(0, height - 1);
  FIndexs[State] = FGlyphList->AddMasked(image.get(), mask);
  // This state's slice now lives in the list, so the original needs no live GDI handles until
  // another state is cut.
  FOriginal->Dormant();
  return FIndexs[State];
}

TVCLButtonLayoutResult TVCLButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                                         const String& Caption, TButtonLayout Layout, Integer Margin,
                                                         Integer Spacing, UINT BiDiFlags) {
  // Right-aligned flags mirror the horizontal layouts, so glyph and text swap sides; the vertical
  // layouts stay.
  if (BiDiFlags & DT_RIGHT) {
    if (Layout == blGlyphLeft)
      Layout = blGlyphRight;
    else if (Layout == blGlyphRight)
      Layout = blGlyphLeft;
  }
  // Positions are worked out relative to a client area starting at 0, 0. Client's corner and the
  // pressed offset are added only at the end.
  const TPoint client{Client.Width(), Client.Height()};
  TPoint glyph;
  if (FImages && FImageIndex != -1)
    glyph = {FImages->Width(), FImages->Height()};
  else if (FOriginal->Width() > 0 && FOriginal->Height() > 0)
    glyph = {FOriginal->Width() / FNumGlyphs, FOriginal->Height()};
  TRect textBounds;
  TPoint text;
  if (!Caption.empty()) {
    // DT_CALCRECT draws nothing but fits the rectangle to the text, starting from the client width
    // and no height. An empty caption skips this and keeps a size of 0, which the spacing rule
    // below relies on.
    textBounds = Rect(0, 0, client.X, 0);
    String s = Caption;
    Canvas->TextRect(textBounds, s, DrawTextFlagsToTextFormat(DT_CALCRECT | BiDiFlags));
    text = {textBounds.Width(), textBounds.Height()};
  }
  TPoint glyphPos, textPos;
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  // Centres both parts across the layout direction, rounding up: a glyph 16 high in a client 22
  // high starts at (22 - 16 + 1) / 2 = 3.
  if (horizontal) {
    glyphPos.Y = (client.Y - glyph.Y + 1) / 2;
    textPos.Y = (client.Y - text.Y + 1) / 2;
  } else {
    glyphPos.X = (client.X - glyph.X + 1) / 2;
    textPos.X = (client.X - text.X + 1) / 2;
  }
  // A gap makes sense only between two parts. Without this a lone glyph or caption would be
  // centred off by half the spacing.
  if (text.X == 0 || glyph.X == 0) Spacing = 0;
  auto along = [horizontal](const TPoint& p) { return horizontal ? p.X : p.Y; };
  // A margin of -1 centres the group and a negative spacing spreads the free room. Take a client
  // 100 wide, glyph 16, text 40. Both automatic: 44 / 3 = 14 for margin and spacing alike. Spacing
  // 4: (100 - 16 - 40 - 4 + 1) / 2 = 20 as margin. Margin 10 with automatic spacing: (100 - 10 -
  // 16 - 40) / 2 = 17.
  if (Margin == -1) {
    if (Spacing < 0)
      Margin = Spacing = (along(client) - along(glyph) - along(text)) / 3;
    else
      Margin = (along(client) - along(glyph) - along(text) - Spacing + 1) / 2;
  } else if (Spacing < 0) {
    Spacing = (along(client) - Margin - along(glyph) - along(text)) / 2;
  }
  // The margin is measured from the edge the glyph sits at, and the text follows from the glyph.
  // With the numbers above, margin 20 and spacing 4, blGlyphRight puts the glyph at 100 - 20 - 16
  // = 64 and the text at 64 - 4 - 40 = 20.
  switch (Layout) {
    case blGlyphLeft:
      glyphPos.X = Margin;
      textPos.X = glyphPos.X + glyph.X + Spacing;
      break;
    case blGlyphRight:
      glyphPos.X = client.X - Margin - glyph.X;
      textPos.X = glyphPos.X - Spacing - text.X;
      break;
    case blGlyphTop:
      glyphPos.Y = Margin;
      textPos.Y = glyphPos.Y + glyph.Y + Spacing;
      break;
    case blGlyphBottom:
      glyphPos.Y = client.Y - Margin - glyph.Y;
      textPos.Y = glyphPos.Y - Spacing - text.Y;
      break;
  }
  TVCLButtonLayoutResult r;
  r.GlyphPos = {glyphPos.X + Client.Left + Offset.X, glyphPos.Y + Client.Top + Offset.Y};
  r.TextBounds = textBounds;
  r.TextBounds.Offset(textPos.X + Client.Left + Offset.X, textPos.Y + Client.Top + Offset.Y);
  return r;
}

TRect TVCLButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const String& Caption,
                            TButtonLayout Layout, Integer Margin, Integer Spacing, TButtonState State, bool Transparent,
                            UINT BiDiFlags, bool MouseInControl) {
  // Glyph and text share one layout result, so they can't disagree on positions. The text is drawn
  // second and lies on top where the two overlap; its final rectangle goes back to the caller.
  TVCLButtonLayoutResult r = CalcButtonLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, BiDiFlags);
  DrawButtonGlyph(Canvas, r.GlyphPos, State, Transparent, MouseInControl);
  DrawButtonText(Canvas, Caption, r.TextBounds, State, BiDiFlags);
  return r.TextBounds;
}

void TVCLButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, const TPoint& GlyphPos, TButtonState State, bool Transparent,
                                      bool MouseInControl) {
  // An image list takes precedence over the bitmap, even when its index turns out to be unusable
  // and nothing is drawn.
  if (FImages) {
    Integer index = FImageIndex;
    // The last match wins, and a special index of -1 leaves the earlier choice standing. With
    // FImageIndex at -1 the special ones aren't consulted at all and no picture appears.
    if (index != -1) {
      if (MouseInControl && FHotImageIndex != -1) index = FHotImageIndex;
      if (State == bsDisabled && FDisabledImageIndex != -1) index = FDisabledImageIndex;
      if (State == bsDown && FPressedImageIndex != -1) index = FPressedImageIndex;
      if (State == bsExclusive && FSelectedImageIndex != -1) index = FSelectedImageIndex;
    }
    if (index < 0 || index >= FImages->Count()) return;
    // The list is asked for its disabled look only when the state is disabled and no picture was
    // supplied for it; a supplied one is drawn as it is.
    FImages->Draw(Canvas, GlyphPos.X, GlyphPos.Y, index, !(State == bsDisabled && FDisabledImageIndex == -1));
    return;
  }
  if (FOriginal->Width() <= 0 || FOriginal->Height() <= 0) return;
  const Integer index = CreateButtonGlyph(State);
  if (index < 0) return;
  if (FThemesEnabled) {
    StyleServices()->DrawIcon(Canvas->Handle(), FThemeDetails,
                              Bounds(GlyphPos.X, GlyphPos.Y, FGlyphList->Width(), FGlyphList->Height()), FGlyphList,
                              index);
    return;
  }
  // Masked pixels let the background through, so an opaque button lays the face colour under the
  // glyph first. The held-down state is left out because its own background has already been
  // painted and would get a patch in it.
  if (!Transparent && State != bsExclusive) {
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(Bounds(GlyphPos.X, GlyphPos.Y, FGlyphList->Width(), FGlyphList->Height()));
  }
  FGlyphList->Draw(Canvas, GlyphPos.X, GlyphPos.Y, index);
}

void TVCLButtonGlyph::DrawButtonText(TCanvas* Canvas, const String& Caption, TRect TextBounds, TButtonState State,
                                     UINT BiDiFlags) {
  if (Caption.empty()) return;
  // A clear brush keeps the text from painting a box over the face and glyph.
  Canvas->Brush()->SetStyle(bsClear);
  const UINT flags = BiDiFlags | DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  String text = Caption;
  if (FThemesEnabled) {
    TCustomStyleServices* s = StyleServices();
    // The font's colour is the starting point. Link colours override it outright. Otherwise the
    // style's text colour is asked for when disabled, or when a custom style is active and the
    // control lets it set the font; if the style has none, the font's colour stays.
    TColor color = Canvas->Font()->Color();
    if (fDrawAsLink) {
      color = State == bsDisabled ? fDrawAsLinkDisabledColor : fDrawAsLinkEnabledColor;
    } else if (State == bsDisabled || (TStyleManager::IsCustomStyleActive() && FThemeTextColor)) {
      TColor element = clNone;
      if (s->GetElementColor(FThemeDetails, ecTextColor, element) && element != clNone) color = element;
    }
    s->DrawText(Canvas->Handle(), FThemeDetails, text, TextBounds, ResolveTextFormat(flags), color);
    return;
  }
  const TTextFormat format = DrawTextFlagsToTextFormat(flags);
  if (fDrawAsLink) {
    Canvas->Font()->SetColor(State == bsDisabled ? fDrawAsLinkDisabledColor : fDrawAsLinkEnabledColor);
  } else if (State == bsDisabled) {
    // Embossed: the highlight one pixel off, the shadow in place.
    TRect shifted = TextBounds;
    // The highlight goes first so that the shadow text drawn below covers it and leaves only a
    // one-pixel rim at the lower right.
    shifted.Offset(1, 1);
    Canvas->Font()->SetColor(clBtnHighlight);
    Canvas->TextRect(shifted, text, format);
    Canvas->Font()->SetColor(clBtnShadow);
  }
  Canvas->TextRect(TextBounds, text, format);
}

// --- The button ---

TVCLCustomSpeedButton::TVCLCustomSpeedButton(TComponent* owner)
    : TGraphicControl(owner), FGlyph(New<TVCLButtonGlyph>(this)), FImageChangeLink(New<TChangeLink>()) {
  FGlyph->OnChange = {this, &TVCLCustomSpeedButton::GlyphChanged};
  FImageChangeLink->OnChange = {this, &TVCLCustomSpeedButton::ImageListChange};
  SetBounds(0, 0, 23, 22);
  // Mouse capture keeps moves and the release coming after the pointer has left the button;
  // MouseMove and MouseUp depend on that to follow a press dragged outside.
  fControlStyle = csCaptureMouse | csDoubleClicks;
  SetParentFont(true);
  SetColor(clBtnFace);
}

TVCLCustomSpeedButton::~TVCLCustomSpeedButton() {
  FreeObj(FImageChangeLink);
  FreeObj(FGlyph);
}

void TVCLCustomSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TVCLCustomSpeedButton::ImageListChange(TObject*) {
  // While loading, names and indexes may not all be set yet, so matching them would be premature.
  if (ComponentState() & (csLoading | csDestroying)) return;
  CheckImageIndexes();
  Invalidate();
}

void TVCLCustomSpeedButton::SetGlyph(TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

void TVCLCustomSpeedButton::SetNumGlyphs(TNumGlyphs Value) {
  FGlyph->SetNumGlyphs(Value > 4 ? 4 : Value);
  Invalidate();
}

void TVCLCustomSpeedButton::SetImages(TCustomImageList* Value) {
  // The old list must forget this button before the pointer is replaced; otherwise it would keep
  // reporting changes to a button that no longer uses it.
  if (TCustomImageList* old = FGlyph->Images()) {
    old->RemoveFreeNotification(this);
    old->UnRegisterChanges(FImageChangeLink);
  }
  FGlyph->SetImages(Value);
  if (Value) {
    Value->RegisterChanges(FImageChangeLink);
    // Asks to be told when the list is destroyed; Notification then comes back here with null, so
    // no stale pointer is left for painting.
    Value->FreeNotification(this);
  }
  Invalidate();
}

// Hands out the glyph object's own field, so a write through the reference takes effect at once
// but repaints nothing; callers invalidate themselves.
Integer& TVCLCustomSpeedButton::ImageIndexOf(TImageKind kind) {
  switch (kind) {
    case kHotImage: return FGlyph->FHotImageIndex;
    case kPressedImage: return FGlyph->FPressedImageIndex;
    case kDisabledImage: return FGlyph->FDisabledImageIndex;
    case kSelectedImage: return FGlyph->FSelectedImageIndex;
    default: return FGlyph->FImageIndex;
  }
}

void TVCLCustomSpeedButton::SetImageIndexOf(TImageKind kind, Integer Value) {
  Integer& index = ImageIndexOf(kind);
  if (index == Value) return;
  // The index is stored even without a list or outside its range, so it may be set before the
  // images are. The name follows only when the index points to a real image.
  index = Value;
  TCustomImageList* images = FGlyph->Images();
  if (images && Value >= 0 && Value < images->Count()) FImageNames[kind] = images->Names(Value);
  Invalidate();
}

void TVCLCustomSpeedButton::SetImageNameOf(TImageKind kind, const String& Value) {
  if (FImageNames[kind] == Value) return;
  FImageNames[kind] = Value;
  // Without a list only the name is remembered; CheckImageIndexes resolves it when a registered
  // list reports a change.
  if (TCustomImageList* images = FGlyph->Images()) {
    ImageIndexOf(kind) = images->IndexOfName(Value);
    Invalidate();
  }
}

void TVCLCustomSpeedButton::CheckImageIndexes() {
  TCustomImageList* images = FGlyph->Images();
  if (!images) return;
  for (Integer k = 0; k < kImageKinds; ++k) {
    const auto kind = static_cast<TImageKind>(k);
    Integer& index = ImageIndexOf(kind);
    // The name is the stronger key, because indexes shift when a list is edited. If the named
    // image moved from 2 to 3, the index becomes 3. Only when the name is empty or not found does
    // a valid index supply a new name; if neither fits, both are left alone.
    const Integer byName = FImageNames[k].empty() ? -1 : images->IndexOfName(FImageNames[k]);
    if (byName >= 0)
      index = byName;
    else if (index >= 0 && index < images->Count())
      FImageNames[k] = images->Names(index);
  }
}

void TVCLCustomSpeedButton::SetImageIndex(Integer Value) { SetImageIndexOf(kNormalImage, Value); }
void TVCLCustomSpeedButton::SetHotImageIndex(Integer Value) { SetImageIndexOf(kHotImage, Value); }
void TVCLCustomSpeedButton::SetPressedImageIndex(Integer Value) { SetImageIndexOf(kPressedImage, Value); }
void TVCLCustomSpeedButton::SetDisabledImageIndex(Integer Value) { SetImageIndexOf(kDisabledImage, Value); }
void TVCLCustomSpeedButton::SetSelectedImageIndex(Integer Value) { SetImageIndexOf(kSelectedImage, Value); }

void TVCLCustomSpeedButton::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FGlyph->Images()) SetImages(nullptr);
}

void TVCLCustomSpeedButton::SetDown(bool Value) {
  // A button without a group can't stay down. Code that sets both must therefore set GroupIndex
  // before Down.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // Here the request is to raise a button that is down. Without AllowAllUp that is refused, since
  // the group would be left with none down; such a button goes up only through CMButtonPressed,
  // when another one is pressed.
  if (FDown && !FAllowAllUp) return;
  // Must be set before UpdateExclusive: the other buttons ask the sender whether it is down while
  // they handle the broadcast.
  FDown = Value;
  if (Value) {
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
    UpdateExclusive();
  } else {
    FState = bsUp;
    Repaint();
  }
}

void TVCLCustomSpeedButton::SetGroupIndex(Integer Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TVCLCustomSpeedButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TVCLCustomSpeedButton::UpdateExclusive() {
  // Group 0 means no group, and without a parent there is nobody to tell. The message carries this
  // button's address, which the receivers use only while the broadcast runs.
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage msg{CM_BUTTONPRESSED, static_cast<WPARAM>(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  Parent()->Broadcast(msg);
}

void TVCLCustomSpeedButton::CMButtonPressed(TMessage& msg) {
  if (static_cast<Integer>(msg.WParam) != FGroupIndex) return;
  auto* sender = reinterpret_cast<TVCLCustomSpeedButton*>(msg.LParam);
  if (!sender || sender == this) return;
  if (sender->Down() && FDown) {
    // The fields are set directly because SetDown would refuse without AllowAllUp. The linked
    // action is unchecked too, so that it agrees with the button.
    FDown = false;
    FState = bsUp;
    if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(false);
    Invalidate();
  }
  // Copied whether or not anything was raised, so that a whole group under one parent ends up with
  // the same setting.
  FAllowAllUp = sender->AllowAllUp();
}

#define PM_SPEED_SETTER(Name, Type, field) \
  void TVCLCustomSpeedButton::Set##Name(Type Value) { \
    if (field == Value) return;            \
    field = Value;                         \
    Invalidate();                          \
  }
PM_SPEED_SETTER(Flat, bool, FFlat)
PM_SPEED_SETTER(Layout, TButtonLayout, FLayout)
PM_SPEED_SETTER(Spacing, Integer, FSpacing)
PM_SPEED_SETTER(DrawTransparentBorder, bool, fDrawTransparentBorder)
#undef PM_SPEED_SETTER

void TVCLCustomSpeedButton::SetMargin(Integer Value) {
  // -1 is the value for automatic centring, so it is the lowest one accepted; anything below is
  // ignored and the old margin stays.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TVCLCustomSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // csOpaque promises that the control covers its whole area. A transparent button must withdraw
  // it so that the background behind it gets painted.
  if (Value)
    fControlStyle &= ~csOpaque;
  else
    fControlStyle |= csOpaque;
  Invalidate();
}

void TVCLCustomSpeedButton::SetDrawAsLink(bool Value) {
  if (Value == fDrawAsLink) return;
  // The glyph object draws the text from its own copy of the flag, so the two must change
  // together. The link colours below are mirrored for the same reason.
  fDrawAsLink = FGlyph->fDrawAsLink = Value;
  if (Value) SetCursor(crHandPoint);
}

void TVCLCustomSpeedButton::SetDrawAsLinkEnabledColor(TColor Value) {
  fDrawAsLinkEnabledColor = FGlyph->fDrawAsLinkEnabledColor = Value;
}

void TVCLCustomSpeedButton::SetDrawAsLinkDisabledColor(TColor Value) {
  fDrawAsLinkDisabledColor = FGlyph->fDrawAsLinkDisabledColor = Value;
}

void TVCLCustomSpeedButton::Loaded() {
  inherited::Loaded();
  // Cuts the picture for the first paint ahead of time. Without a bitmap this yields -1, which is
  // of no consequence here.
  FGlyph->CreateButtonGlyph(Enabled() ? bsUp : bsDisabled);
}

// --- Painting (the classic face) ---

void TVCLCustomSpeedButton::Paint() {
  // Enabled isn't tracked in FState until the next paint. Becoming disabled also ends a press in
  // progress; becoming enabled again recovers the look from FDown, which was kept all along.
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = (FDown && FGroupIndex != 0) ? bsExclusive : bsUp;
  }
  TCanvas* c = Canvas();
  // The canvas font is copied anew at each paint, so the underline and the colours set while
  // drawing neither pile up nor reach the button's own font.
  c->Font()->Assign(Font());
  if (fDrawAsLink) c->Font()->SetStyle(c->Font()->Style() | (1u << fsUnderline));
  if (TStyleManager::Regime() != srOff)
    PaintStyled(c);
  else
    PaintClassic(c);
}

void TVCLCustomSpeedButton::PaintStyled(TCanvas* c) {
  TCustomStyleServices* s = StyleServices();
  const bool custom = TStyleManager::IsCustomStyleActive();
  const bool pressed = FState == bsDown || FState == bsExclusive;
  const bool hot = FMouseInControl;
  // A transparent button lets the parent's painting show; an opaque one lays its colour.
  if (!FTransparent) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(GetClientRect());
  }
  TRect r = GetClientRect();
  // Leaves a one-pixel rim unpainted by the style's element; under the system style the full area
  // is used.
  if (fDrawTransparentBorder && !s->IsSystemStyle()) r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  TThemedElementDetails details;
  // Flat buttons, and every button under a custom style, take the toolbar elements; raised ones
  // under the system style take the push-button elements.
  if (FFlat || custom) {
    details = s->GetElementDetails(FState == bsDisabled ? ttbButtonDisabled
                                   : pressed             ? ttbButtonPressed
                                   : hot                 ? ttbButtonHot
                                                         : ttbButtonNormal);
    // A flat face appears only when pressed or under the mouse. Links and buttons drawn hot as
    // exclusive show no frame under a custom style, yet details is still needed for the content
    // and text below.
    bool draw = !FFlat || pressed || hot;
    if (custom && (fDrawAsLink || fDrawHotAsExclusive)) draw = false;
    if (draw) s->DrawElement(c->Handle(), details, r);
    // The frame is already drawn, so this swap affects only the content area, glyph and text,
    // which then use the push button's disabled look.
    if (!custom && FState == bsDisabled) details = s->GetElementDetails(tbPushButtonDisabled);
  } else {
    details = s->GetElementDetails(FState == bsDisabled ? tbPushButtonDisabled
                                   : pressed             ? tbPushButtonPressed
                                   : hot                 ? tbPushButtonHot
                                                         : tbPushButtonNormal);
    if (!fDrawAsLink) s->DrawElement(c->Handle(), details, r);
  }
  TRect content;
  if (s->GetElementContentRect(c->Handle(), details, r, content)) r = content;
  const TPoint offset = (pressed && FFlat && !custom) ? TPoint{1, 0} : TPoint{0, 0};
  // These fields are inputs to Draw that don't travel as parameters. Both paint paths must set
  // FThemesEnabled each time, since the value of the previous paint remains.
  FGlyph->FThemesEnabled = true;
  FGlyph->FThemeDetails = details;
  FGlyph->FThemeTextColor = (StyleElements() & seFont) != 0;
  // A hot button drawn as exclusive borrows the pressed picture for this paint only; FState itself
  // isn't touched, so leaving the button restores the look.
  const TButtonState state = (fDrawHotAsExclusive && FMouseInControl && Enabled()) ? bsDown : FState;
  FGlyph->Draw(c, GetContentRect(r), offset, Caption(), FLayout, FMargin, FSpacing, state, FTransparent,
               static_cast<UINT>(FDrawTextFlags), false);
}

void TVCLCustomSpeedButton::PaintClassic(TCanvas* c) {
  TRect r = Rect(0, 0, Width(), Height());
  const bool pressed = FState == bsDown || FState == bsExclusive;
  if (FFlat) {
    // A flat button gets its edge when pressed, under the mouse or in the designer, where it would
    // otherwise be hard to see. BF_MIDDLE fills the inside together with the edge, so a separate
    // fill is needed only when no edge is drawn.
    if (pressed || (FMouseInControl && FState != bsDisabled) || (ComponentState() & csDesigning)) {
      UINT flags = BF_RECT;
      if (!FTransparent) flags |= BF_MIDDLE;
      DrawEdge(c->Handle(), r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, flags);
    } else if (!FTransparent) {
      c->Brush()->SetColor(Color());
      c->Brush()->SetStyle(bsSolid);
      c->FillRect(r);
    }
    // The rim is taken off even when no edge was drawn, so glyph and text don't jump when the
    // mouse enters.
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  } else {
    r = DrawButtonFace(c, r, 1, pressed, false, !FTransparent);
  }
  // A held-down button is set apart from one merely being pressed by a highlight fill; a flat one
  // under the mouse goes without it.
  if (FState == bsExclusive && !(FFlat && FMouseInControl)) {
    c->Brush()->SetColor(clBtnHighlight);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  const TPoint offset = pressed ? TPoint{1, 1} : TPoint{0, 0};
  FGlyph->FThemesEnabled = false;
  FGlyph->Draw(c, GetContentRect(r), offset, Caption(), FLayout, FMargin, FSpacing, FState, FTransparent,
               static_cast<UINT>(FDrawTextFlags), false);
}

// --- The action ---

TClass TVCLCustomSpeedButton::GetActionLinkClass() { return TVCLSpeedButtonActionLink::StaticClass(); }

void TVCLCustomSpeedButton::ActionChange(TObject* sender, bool checkDefaults) {
  inherited::ActionChange(sender, checkDefaults);
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action) return;
  // With checkDefaults a group already set on the button wins over the action's; otherwise the
  // action's always applies.
  if (!checkDefaults || FGroupIndex == 0) SetGroupIndex(action->GroupIndex());
  TCustomImageList* images = action->ActionList() ? action->ActionList()->Images() : nullptr;
  if (images && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count()) {
    TOwned<TBitmap> glyph{New<TBitmap>()};
    FillFromList(glyph.get(), images, action->ImageIndex());
    // SetGlyph copies the bitmap, so the temporary can go at the end of the block. The link then
    // notes the source index, which is how IsImageIndexLinked later knows that the glyph came from
    // the action.
    SetGlyph(glyph.get());
    if (auto* link = dynamic_cast<TVCLSpeedButtonActionLink*>(ActionLink())) link->FImageIndex = action->ImageIndex();
  }
}

namespace {
// A bitmap of the list's size filled with fuchsia, the image drawn on it.
void FillFromList(TBitmap* bitmap, TCustomImageList* images, Integer index) {
  bitmap->SetSize(images->Width(), images->Height());
  TCanvas* c = bitmap->Canvas();
  // Fuchsia marks the uncovered area. Where the image leaves the bottom-left pixel free, automatic
  // transparency picks up fuchsia from there and masks the rest of it.
  c->Brush()->SetColor(clFuchsia);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(Rect(0, 0, images->Width(), images->Height()));
  images->Draw(c, 0, 0, index);
}
}  // namespace

void TVCLSpeedButtonActionLink::AssignClient(TObject* client) {
  inherited::AssignClient(client);
  // Null when the client is of another class; the link tests below check for that before touching
  // the button.
  FClient = dynamic_cast<TVCLCustomSpeedButton*>(client);
}

bool TVCLSpeedButtonActionLink::IsCheckedLinked() {
  TCustomAction* a = CustomAction();
  // A group with AllowAllUp is required because SetDown would otherwise ignore a request to
  // uncheck, and button and action would drift apart.
  return inherited::IsCheckedLinked() && FClient && FClient->GroupIndex() != 0 && FClient->AllowAllUp() &&
         FClient->Down() == a->Checked();
}

bool TVCLSpeedButtonActionLink::IsGroupIndexLinked() {
  return inherited::IsGroupIndexLinked() && FClient && FClient->GroupIndex() == CustomAction()->GroupIndex();
}

bool TVCLSpeedButtonActionLink::IsImageIndexLinked() {
  if (!inherited::IsImageIndexLinked() || !FClient) return false;
  const Integer index = CustomAction()->ImageIndex();
  // The button counts as linked if its glyph was last made from the action's index or if its own
  // ImageIndex equals it. Once both are different the button has a picture of its own, and
  // SetImageIndex leaves it alone.
  return FImageIndex == index || FClient->ImageIndex() == index;
}

void TVCLSpeedButtonActionLink::SetChecked(bool value) {
  if (IsCheckedLinked()) FClient->SetDown(value);
}

void TVCLSpeedButtonActionLink::SetGroupIndex(Integer value) {
  if (IsGroupIndexLinked()) FClient->SetGroupIndex(value);
}

void TVCLSpeedButtonActionLink::SetImageIndex(Integer value) {
  if (!IsImageIndexLinked()) return;
  TCustomAction* a = CustomAction();
  TCustomImageList* images = a->ActionList() ? a->ActionList()->Images() : nullptr;
  // An index without an image clears the glyph, and -1 records that nothing from the list is
  // shown.
  if (!images || value < 0 || value >= images->Count()) {
    FClient->SetGlyph(nullptr);
    FImageIndex = -1;
    return;
  }
  TOwned<TBitmap> glyph{New<TBitmap>()};
  FillFromList(glyph.get(), images, value);
  FClient->SetGlyph(glyph.get());
  FImageIndex = value;
}

// --- Mouse ---

bool TVCLCustomSpeedButton::IsInside(Integer x, Integer y) const {
  // Right and bottom edges are outside: at the initial 23 x 22, the point 22, 21 is in and 23, 21
  // is out.
  return x >= 0 && x < Width() && y >= 0 && y < Height();
}

void TVCLCustomSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  // A button that is already down keeps its exclusive look during the press; only an upright one
  // changes to pressed.
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  // Marks a press that began on this button. MouseMove and MouseUp do nothing without it.
  FDragging = true;
}

void TVCLCustomSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  inherited::MouseMove(shift, x, y);
  if (!FDragging) return;
  // Dragging out shows what a release there would leave behind, and dragging back in shows the
  // press again. For a button that is down both are bsExclusive, so nothing flickers.
  TButtonState state = FDown ? bsExclusive : bsUp;
  if (IsInside(x, y)) state = FDown ? bsExclusive : bsDown;
  if (state != FState) {
    FState = state;
    Invalidate();
  }
}

void TVCLCustomSpeedButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseUp(button, shift, x, y);
  if (!FDragging) return;
  FDragging = false;
  const bool inside = IsInside(x, y);
  if (FGroupIndex == 0) {
    FState = bsUp;
    // Clears the hot flag after the press; UpdateTracking at the end looks at the real cursor
    // position and turns it on again for a flat button if needed.
    FMouseInControl = false;
    if (inside) Invalidate();
  } else {
    if (inside) {
      // In a group a click toggles. SetDown refuses to raise a down button without AllowAllUp, so
      // clicking it again leaves it down.
      SetDown(!FDown);
      if (FDown) Repaint();
    } else if (FDown) {
      FState = bsExclusive;
    }
    Repaint();
  }
  // Comes after the new state is settled, so a click handler reads the final Down value. A release
  // outside cancels the click.
  if (inside) Click();
  UpdateTracking();
}

void TVCLCustomSpeedButton::Click() { inherited::Click(); }

void TVCLCustomSpeedButton::UpdateTracking() {
  if (!FFlat || !Enabled()) return;
  TPoint p;
  bool over = false;
  // Enter and leave messages can be missed while a button is pressed or disabled, so the cursor is
  // looked up directly. A difference from FMouseInControl is put right by sending the message that
  // was missed.
  if (Parent() && GetCursorPos(&p)) over = Parent()->ControlAtPos(Parent()->ScreenToClient(p), false, true) == this;
  if (over != FMouseInControl) Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE);
}

void TVCLCustomSpeedButton::CMMouseEnter(TMessage& msg) {
  VCL_INHERITED(msg);
  if (ComponentState() & csDesigning) return;
  // Under a style every button shows the hot look, not only a flat one.
  if ((FFlat && !FMouseInControl && Enabled() && !GetCapture()) || TStyleManager::Enabled()) {
    FMouseInControl = true;
    if (Enabled()) Repaint();
  }
}

void TVCLCustomSpeedButton::CMMouseLeave(TMessage& msg) {
  VCL_INHERITED(msg);
  // Without a style, a flat button being pressed keeps its hot flag when the pointer leaves;
  // MouseUp settles it.
  if ((FFlat && FMouseInControl && Enabled() && !FDragging) || TStyleManager::Enabled()) {
    FMouseInControl = false;
    if (Enabled()) Repaint();
  }
}

void TVCLCustomSpeedButton::CMEnabledChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  FGlyph->CreateButtonGlyph(Enabled() ? bsUp : bsDisabled);
  UpdateTracking();
  Repaint();
}

void TVCLCustomSpeedButton::CMDialogChar(TMessage& msg) {
  // An accelerator must not trigger a button the user can't see or use. Setting the result to 1
  // reports the key as handled; in every other case the message goes on to the inherited handler.
  if (IsAccel(static_cast<Word>(msg.WParam), Caption()) && Enabled() && Visible() && Parent() && Parent()->Visible()) {
    Click();
    msg.Result = 1;
    return;
  }
  VCL_INHERITED(msg);
}

void TVCLCustomSpeedButton::CMTextChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  Invalidate();
}

void TVCLCustomSpeedButton::CMSysColorChange(TMessage& msg) {
  VCL_INHERITED(msg);
  // Cached pictures were masked with the old system colours, so they are thrown away and the
  // current state's one is cut again at once; the others follow when drawn.
  FGlyph->Invalidate();
  FGlyph->CreateButtonGlyph(FState);
}

void TVCLCustomSpeedButton::RegisterMessages() {
  using B = TVCLCustomSpeedButton;
  // Messages reach these methods through this table, so a new handler takes effect only when it is
  // listed here too.
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_BUTTONPRESSED, B::CMButtonPressed),
                                          PM_MESSAGE(CM_ENABLEDCHANGED, B::CMEnabledChanged),
                                          PM_MESSAGE(CM_MOUSEENTER, B::CMMouseEnter),
                                          PM_MESSAGE(CM_MOUSELEAVE, B::CMMouseLeave),
                                          PM_MESSAGE(CM_DIALOGCHAR, B::CMDialogChar),
                                          PM_MESSAGE(CM_TEXTCHANGED, B::CMTextChanged),
                                          PM_MESSAGE(CM_SYSCOLORCHANGE, B::CMSysColorChange)});
}

namespace {
const TTypeInfo* ButtonLayoutTypeInfo() {
  // The names must stand in the order of the enumeration, since a name's position is its value.
  // Being static, the record stays valid for the registration that keeps its address.
  static const TTypeInfo t =
      MakeEnumTypeInfo(u"TButtonLayout", {u"blGlyphLeft", u"blGlyphRight", u"blGlyphTop", u"blGlyphBottom"});
  return &t;
}

void RegisterVCLSpeedButtonProperties() {
  using T = TVCLCustomSpeedButton;
  RegisterPublishedProperties(
      T::StaticClass(),
      {PublishedProperty<T>(u"AllowAllUp", &T::AllowAllUp, &T::SetAllowAllUp),
       PublishedProperty<T>(u"GroupIndex", &T::GroupIndex, &T::SetGroupIndex),
       PublishedProperty<T>(u"Down", &T::Down, &T::SetDown),
       PublishedProperty<T>(u"DisabledImageIndex", &T::DisabledImageIndex, &T::SetDisabledImageIndex),
       PublishedProperty<T>(u"DisabledImageName", &T::DisabledImageName, &T::SetDisabledImageName),
       PublishedProperty<T>(u"ImageIndex", &T::ImageIndex, &T::SetImageIndex),
       PublishedProperty<T>(u"ImageName", &T::ImageName, &T::SetImageName),
       PublishedProperty<T>(u"Images", &T::Images, &T::SetImages),
       PublishedProperty<T>(u"HotImageIndex", &T::HotImageIndex, &T::SetHotImageIndex),
       PublishedProperty<T>(u"HotImageName", &T::HotImageName, &T::SetHotImageName),
       PublishedProperty<T>(u"Flat", &T::Flat, &T::SetFlat),
       PublishedProperty<T>(u"Layout", ButtonLayoutTypeInfo(), &T::Layout, &T::SetLayout),
       PublishedProperty<T>(u"Margin", &T::Margin, &T::SetMargin),
       PublishedProperty<T>(u"NumGlyphs", &T::NumGlyphs, &T::SetNumGlyphs),
       PublishedProperty<T>(u"PressedImageIndex", &T::PressedImageIndex, &T::SetPressedImageIndex),
       PublishedProperty<T>(u"PressedImageName", &T::PressedImageName, &T::SetPressedImageName),
       PublishedProperty<T>(u"SelectedImageIndex", &T::SelectedImageIndex, &T::SetSelectedImageIndex),
       PublishedProperty<T>(u"SelectedImageName", &T::SelectedImageName, &T::SetSelectedImageName),
       PublishedProperty<T>(u"Spacing", &T::Spacing, &T::SetSpacing),
       PublishedProperty<T>(u"Transparent", &T::Transparent, &T::SetTransparent)});
  RegisterPublishedProperties(TVCLSpeedButton::StaticClass(), {});
}
}  // namespace

void InitializeVCLSpeedButton() {
  TVCLCustomSpeedButton::RegisterMessages();
  RegisterVCLSpeedButtonProperties();
  RegisterClass(TVCLCustomSpeedButton::StaticClass());
  RegisterClass(TVCLSpeedButton::StaticClass());
  RegisterClass(TVCLSpeedButtonActionLink::StaticClass());
  RegisterComponentClass<TVCLSpeedButton>();
}

void FinalizeVCLSpeedButton() {
  // Undoes the registrations, the derived class before its base. Buttons holding cached pictures
  // must be gone before this runs, because freeing the cache at the end frees the lists they point
  // to.
  for (TClass cls : {TVCLSpeedButton::StaticClass(), TVCLCustomSpeedButton::StaticClass()}) {
    UnregisterPublishedProperties(cls);
    UnregisterComponentFactory(cls);
    UnRegisterClass(cls);
  }
  UnRegisterClass(TVCLSpeedButtonActionLink::StaticClass());
  UnregisterMessageHandlers(TVCLCustomSpeedButton::StaticClass());
  FreeAndNil(gGlyphCache);
}
