/*
 * Keeps a list of equal-sized pictures as raw pixel cells and tells registered links when it
 * changes, next to a small growable bit set. Bitmaps enter through Cut, which slices a strip into
 * cells and turns masked pixels clear, while icons are scaled to one cell. Names run parallel to
 * the images, so code that adds or removes one must do the same to the other at the same index.
 * Edits to the images end in Change, which calls the links and then the list's own handler.
 */
#include "sys/vcl/gfx/ImgList.h"

#include <cairo.h>

#include <algorithm>

PM_CLASS_IMPL(TBits)
PM_CLASS_IMPL(TChangeLink)
PM_CLASS_IMPL(TCustomImageList)
PM_CLASS_IMPL(TImageList)
PM_CLASS_IMPL(TDragImageList)

// --- TBits ---

void TBits::SetSize(Integer value) {
  if (value < 0) throw ERangeError();
  fBits.resize(static_cast<size_t>(value));
}
bool TBits::Bits(Integer index) const { return index >= 0 && index < Size() && fBits[index]; }
void TBits::SetBits(Integer index, bool value) {
  if (index < 0) throw ERangeError();
  // Growing fills the gap with clear bits: setting bit 5 of an empty set gives a size of 6.
  // Writing false past the end grows it too.
  if (index >= Size()) SetSize(index + 1);
  fBits[index] = value;
}
Integer TBits::OpenBit() const {
  for (Integer i = 0; i < Size(); ++i)
    if (!fBits[i]) return i;
  // With no clear bit the result is one past the end, an index SetBits accepts by growing.
  return Size();
}

// --- TChangeLink ---

TChangeLink::~TChangeLink() {
  if (fSender) fSender->UnRegisterChanges(this);
}
void TChangeLink::Change() {
  if (OnChange) OnChange(fSender);
}

// --- TCustomImageList ---

TCustomImageList::~TCustomImageList() {
  // Links may outlive the list; a null sender keeps their destructors from calling back into it.
  for (TChangeLink* l : fLinks) l->fSender = nullptr;
}
void TCustomImageList::Change() {
  // Iterates over a copy, since a handler may register or unregister links and so invalidate
  // iterators into fLinks.
  for (TChangeLink* l : std::vector<TChangeLink*>(fLinks)) l->Change();
  if (OnChange) OnChange(this);
}
void TCustomImageList::RegisterChanges(TChangeLink* link) {
  // A link belongs to one list at a time. Leaving the old one first also keeps a repeated
  // registration from entering it twice.
  if (link->fSender) link->fSender->UnRegisterChanges(link);
  link->fSender = this;
  fLinks.push_back(link);
}
void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  fLinks.erase(std::remove(fLinks.begin(), fLinks.end(), link), fLinks.end());
  if (link->fSender == this) link->fSender = nullptr;
}
void TCustomImageList::SetWidth(Integer value) {
  // Cut and AddIcon divide by the cell size, so it must stay positive; a refused or unchanged
  // value keeps the images.
  if (value == fWidth || value <= 0) return;
  fWidth = value;
  Clear();
}
void TCustomImageList::SetHeight(Integer value) {
  if (value == fHeight || value <= 0) return;
  fHeight = value;
  Clear();
}
void TCustomImageList::CheckIndex(Integer index, bool allowEnd) const {
  if (index < 0 || index > Count() || (index == Count() && !allowEnd)) throw EInvalidOperation(u"Invalid ImageList Index");
}
std::vector<TRawImage> TCustomImageList::Cut(TBitmap* image, TBitmap* mask, bool useColor, TColor maskColor) const {
  std::vector<TRawImage> out;
  if (!image || image->Empty()) return out;
  TRawImage src = image->ToRaw();
  TRawImage m = mask && !mask->Empty() ? mask->ToRaw() : TRawImage{};
  uint32_t key = static_cast<uint32_t>(ColorToRGB(useColor && maskColor == clDefault ? image->TransparentColor() : maskColor));
  // A COLORREF holds red in its low byte, raw pixels hold it in bits 16 to 23: red 0x0000FF
  // becomes 0xFF0000.
  uint32_t keyPx = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
  // A 40 pixel strip with 16 pixel cells gives 2 cells and drops the last 8 columns; a strip
  // narrower than a cell still gives one, padded with clear pixels.
  Integer cells = std::max(1, src.Width / fWidth);
  for (Integer c = 0; c < cells; ++c) {
    TRawImage cell;
    cell.Width = fWidth, cell.Height = fHeight, cell.HasAlpha = true;
    cell.Pixels.assign(static_cast<size_t>(fWidth) * fHeight, 0);
    for (Integer y = 0; y < std::min(fHeight, src.Height); ++y)
      for (Integer x = 0; x < fWidth && c * fWidth + x < src.Width; ++x) {
        Integer sx = c * fWidth + x;
        uint32_t p = src.Pixels[static_cast<size_t>(y) * src.Width + sx];
        // Alpha is left out of both comparisons. Pixels beyond the mask's edges, or with no mask
        // at all, are kept.
        bool clear = useColor ? (p & 0xFFFFFF) == keyPx
                              : (m.Width > sx && m.Height > y && (m.Pixels[static_cast<size_t>(y) * m.Width + sx] & 0xFFFFFF) == 0xFFFFFF);
        cell.Pixels[static_cast<size_t>(y) * fWidth + x] = clear ? 0 : p;
      }
    out.push_back(std::move(cell));
  }
  return out;
}
Integer TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  Integer first = Count();
  for (TRawImage& r : Cut(image, mask, false, clNone)) fImages.push_back(std::move(r)), fNames.emplace_back();
  Change();
  return first;
}
Integer TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  Integer first = Count();
  for (TRawImage& r : Cut(image, nullptr, true, maskColor)) fImages.push_back(std::move(r)), fNames.emplace_back();
  Change();
  return first;
}
Integer TCustomImageList::AddIcon(TIcon* icon) {
  if (!icon || icon->Empty()) return -1;
  TRawImage raw = icon->Image()->ToRaw();
  TRawImage cell;
  cell.Width = fWidth, cell.Height = fHeight, cell.HasAlpha = true;
  cell.Pixels.assign(static_cast<size_t>(fWidth) * fHeight, 0);
  // Nearest-pixel scaling, multiplying before dividing: for a 32 pixel icon in a 16 pixel cell,
  // column 5 reads source column 10.
  for (Integer y = 0; y < fHeight; ++y)
    for (Integer x = 0; x < fWidth; ++x)
      cell.Pixels[static_cast<size_t>(y) * fWidth + x] =
          raw.Pixels[static_cast<size_t>(y * raw.Height / fHeight) * raw.Width + x * raw.Width / fWidth];
  fImages.push_back(std::move(cell));
  fNames.emplace_back();
  Change();
  return Count() - 1;
}
void TCustomImageList::Insert(Integer index, TBitmap* image, TBitmap* mask) {
  CheckIndex(index, true);
  auto cells = Cut(image, mask, false, clNone);
  // Only the first cell of a strip is inserted; an empty bitmap changes nothing and notifies
  // nobody.
  if (cells.empty()) return;
  fImages.insert(fImages.begin() + index, cells.front());
  fNames.insert(fNames.begin() + index, String());
  Change();
}
void TCustomImageList::Replace(Integer index, TBitmap* image, TBitmap* mask) {
  CheckIndex(index);
  auto cells = Cut(image, mask, false, clNone);
  if (cells.empty()) return;
  // The name at this index stays with the new picture.
  fImages[index] = cells.front();
  Change();
}
void TCustomImageList::Delete(Integer index) {
  // Must come before CheckIndex, which would reject -1.
  if (index == -1) return Clear();
  CheckIndex(index);
  fImages.erase(fImages.begin() + index);
  fNames.erase(fNames.begin() + index);
  Change();
}
void TCustomImageList::Clear() {
  fImages.clear();
  fNames.clear();
  Change();
}
void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled) {
  // Unlike the other index users, drawing ignores a bad index instead of raising.
  if (index < 0 || index >= Count()) return;
  TRawImage img = fImages[index];
  if (!enabled)
    for (uint32_t& p : img.Pixels) {
      // Grey from the luminance, lifted toward white, the alpha kept.
      uint32_t l = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
      // Maps 0..255 to 128..255: pure red has luminance 76 and becomes 166, black becomes 128,
      // white stays 255.
      uint32_t g = 128 + l / 2;
      p = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
    }
  auto b = NewOwned<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetAlphaFormat(afDefined);
  b->FromRaw(img, true);
  b->Draw(canvas, Bounds(x, y, fWidth, fHeight));
}
void TCustomImageList::GetBitmap(Integer index, TBitmap* image) {
  CheckIndex(index);
  image->SetSize(fWidth, fHeight);
  Draw(image->Canvas(), 0, 0, index);
}
void TCustomImageList::GetIcon(Integer index, TIcon* icon) {
  CheckIndex(index);
  icon->SetPixels(fImages[index]);
}
const String& TCustomImageList::Names(Integer index) const {
  CheckIndex(index);
  return fNames[index];
}
void TCustomImageList::SetNames(Integer index, const String& name) {
  CheckIndex(index);
  fNames[index] = name;
}
Integer TCustomImageList::IndexOfName(const String& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(fNames[i], name)) return i;
  return -1;
}

TImageList* TImageList::CreateSize(Integer width, Integer height) {
  auto* list = New<TImageList>();
  // A size of zero or less is ignored by the setters, leaving the default of 16.
  list->SetWidth(width);
  list->SetHeight(height);
  return list;
}
