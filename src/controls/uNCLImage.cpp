/*
 * Fills the picture control from a named image list or a module resource, and converts between
 * PNG, bitmap and icon. The icon conversions work on raw 0xAARRGGBB pixels, and the static
 * versions run them through a temporary TPmBitmap so that plain TBitmap objects can be used.
 * InitializeNCLImage must run before pictures are loaded by extension if they are to get the
 * classes defined here.
 */
#include "controls/uNCLImage.h"

#include "controls/uPmImageListACe.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(ENCLImage)
PM_CLASS_IMPL(TNCLCustImage)
PM_CLASS_IMPL(TNCLImage)
PM_CLASS_IMPL(TNCLPngImage)
PM_CLASS_IMPL(TPNGImage)
PM_CLASS_IMPL(TNCLJPegImage)
PM_CLASS_IMPL(TPmGDIPPicture)
PM_CLASS_IMPL(TPmBitmap)

const Char* const rsUnknownFileExtension = u"Neznámá přípona souboru (%s %s)";

TNCLCustImage::TNCLCustImage(TComponent* owner) : TImage(owner) {}

void TNCLCustImage::SetImageIndex(Integer value) {
  // The index is kept even while there is no list name. Setting the same index again once the name
  // is given returns here and loads nothing, so the name has to be set first.
  if (value == fImageIndex || value < 0) return;
  fImageIndex = value;
  if (fImageListName.empty()) return;
  TBitmap* bitmap = Picture()->Bitmap();
  TBitmapHelper::AssignFromNamedImageList(bitmap, fImageListName, fImageIndex);
  // Without AutoSize the control itself is resized to the image, keeping its top left corner.
  if (!AutoSize()) SetBounds(Left(), Top(), bitmap->Width(), bitmap->Height());
}

void TNCLCustImage::LoadFromResourceName(NativeUInt instance, const String& resName, const String& ext) {
  if (SameText(ext, u"BMP")) {
    Picture()->Bitmap()->LoadFromResourceName(instance, resName);
  } else if (SameText(ext, u"PNG")) {
    // The module's resources are bitmaps; the PNG is made from the one of that name.
    auto bitmap = NewOwned<TPmBitmap>();
    bitmap->LoadFromResourceName(instance, resName);
    auto png = NewOwned<TPNGImage>();
    png->Assign(bitmap.get());
    Picture()->SetGraphic(png.get());
  } else {
    // Thrown before the picture is touched, so the old image stays.
    throw ENCLImage(Format(rsUnknownFileExtension, {resName, ext}));
  }
}

void TPNGImage::AssignTo(TPersistent* dest) {
  auto* bitmap = dynamic_cast<TBitmap*>(dest);
  if (!bitmap) return inherited::AssignTo(dest);
  // Only partial transparency takes this path; a PNG without size or with another transparency
  // mode goes to the bitmap's own Assign.
  if (Header().Width > 0 && TransparencyMode() == ptmPartial) {
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetAlphaFormat(afDefined);
    bitmap->SetSize(Width(), Height());
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->Brush()->SetStyle(bsSolid);
    // Must come before Draw, which lays the image's transparent parts over this white ground.
    canvas->FillRect(Rect(0, 0, Width(), Height()));
    Draw(canvas, Rect(0, 0, Width(), Height()));
    return;
  }
  bitmap->Assign(this);
}

namespace {
// 0xAARRGGBB without alpha, as a TColor's RGB would be.
uint32_t PixelRGB(TColor color) {
  // ColorToRGB first turns system colours into real ones. TColor keeps red in the low byte, so red
  // and blue change places: 0x0000FF becomes 0xFF0000.
  uint32_t c = static_cast<uint32_t>(ColorToRGB(color));
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
}  // namespace

void TPmBitmap::ConvertToIcon(TIcon* icon) {
  // The icon keeps what it had.
  if (Empty()) return;
  TRawImage raw = ToRaw();
  // The mask is clear where the transparent colour is (the bottom-left pixel in tmAuto).
  uint32_t clear = PixelRGB(TransparentColor());
  bool alpha = AlphaFormat() != afIgnored;
  // With white as the transparent colour, 0xFFFFFFFF becomes 0x00FFFFFF. Other pixels become
  // opaque when the bitmap's alpha is ignored, 0x00102030 turning into 0xFF102030, and otherwise
  // keep their own alpha.
  for (uint32_t& p : raw.Pixels) {
    if ((p & 0xFFFFFF) == clear)
      p &= 0xFFFFFF;
    else if (!alpha)
      p |= 0xFF000000u;
  }
  raw.HasAlpha = true;
  icon->SetPixels(raw);
}

void TPmBitmap::ConvertFromIcon(TIcon* icon) {
  PM_ASSERT(icon != nullptr);
  TRawImage raw = icon->Image()->ToRaw();
  SetPixelFormat(pf32bit);
  SetAlphaFormat(afDefined);
  // An icon without pixels gives a bitmap of size 0 by 0.
  if (raw.Width)
    FromRaw(raw, true);
  else
    SetSize(0, 0);
}

void TPmBitmap::ConvertBitmapToIcon(TBitmap* bitmap, TIcon* icon) {
  auto tmp = NewOwned<TPmBitmap>();
  // Works on a copy, so any TBitmap will do as the source.
  tmp->Assign(bitmap);
  tmp->ConvertToIcon(icon);
}

void TPmBitmap::ConvertIconToBitmap(TIcon* icon, TBitmap* bitmap) {
  auto tmp = NewOwned<TPmBitmap>();
  tmp->ConvertFromIcon(icon);
  bitmap->Assign(tmp.get());
}

void InitializeNCLImage() {
  // TPNGImage here and TPngImage in FinalizeNCLImage are two classes whose names differ only in
  // letter case; this one brings the AssignTo above.
  TPicture::RegisterFileFormat(u"PNG", u"Portable Network Graphics", TPNGImage::StaticClass());
  TPicture::RegisterFileFormat(u"JPG", u"jpeg file", TPmGDIPPicture::StaticClass());
}
void FinalizeNCLImage() {
  // The picture class has no removal: the layer's own classes take the extensions back.
  TPicture::RegisterFileFormat(u"png", u"Portable Network Graphics", TPngImage::StaticClass());
  TPicture::RegisterFileFormat(u"jpg", u"JPEG Image File", TJPEGImage::StaticClass());
}
