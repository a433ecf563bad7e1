/*
 * Implements the graphic classes over 32-bit cairo surfaces, and TPicture, which owns one graphic
 * and picks its class by file extension or by the bytes' signature. Loaded bytes go through a
 * decoder into a TRawImage of straight-alpha pixels, which FromRaw stores premultiplied or opaque.
 * Icons, PNG and JPEG images keep their pixels in an inner TBitmap; GIFs and metafiles keep only
 * bytes and a size. While ScanLine is in use, fScan holds newer pixels than the surface, so
 * TBitmap writes it back with SyncScanLines before it uses the surface. The extension table is
 * shared by the process behind one lock and is filled by InitializePictures.
 */
#include "sys/vcl/gfx/Pictures.h"

#include <cairo.h>

#include <map>
#include <mutex>

#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Resources.h"

PM_CLASS_IMPL(TGraphic)
PM_CLASS_IMPL(TBitmap)
PM_CLASS_IMPL(TIcon)
PM_CLASS_IMPL(TPngImage)
PM_CLASS_IMPL(TJPEGImage)
PM_CLASS_IMPL(TOpaqueGraphic)
PM_CLASS_IMPL(TGIFImage)
PM_CLASS_IMPL(TMetafile)
PM_CLASS_IMPL(TPicture)

namespace {
// Takes the bytes from the current position to the end, so a graphic has to be the last thing in
// its stream. A position past the end gives a negative size and raises, as does more than 1 GiB;
// nothing left gives an empty vector.
std::vector<uint8_t> ReadAll(TStream* stream) {
  Int64 size = stream->GetSize() - stream->GetPosition();
  if (size < 0 || size > (Int64(1) << 30)) throw EInvalidGraphic(u"Picture too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size) stream->ReadBuffer(bytes.data(), size);
  return bytes;
}
void WriteAll(TStream* stream, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}
// Cairo's ARGB surfaces want colour already multiplied by alpha. The added 127 rounds to nearest:
// channel 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 0 turns every channel to 0, so
// the colour of a clear pixel is lost here.
uint32_t Premultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255) return p;
  auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
}
// The inverse of Premultiply, but not exact: 100 at alpha 128 gives (25500 + 64) / 128 = 199,
// where 200 went in. Alpha 0 returns early because it would be the divisor, and the cap at 255
// holds back channels larger than their alpha.
uint32_t Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}
// Paints a surface into rect of the canvas through its alpha, nearest-neighbour when stretched.
void PaintSurface(TCanvas* canvas, cairo_surface_t* surface, Integer w, Integer h, const TRect& rect) {
  // The source size is a divisor in the scale below, and an empty rect would give a zero scale,
  // which puts a cairo context into an error state.
  if (w <= 0 || h <= 0 || rect.IsEmpty()) return;
  cairo_t* cr = reinterpret_cast<cairo_t*>(GetDCCairo(canvas->Handle()));
  if (!cr) return;
  // The context belongs to the canvas' DC, so its clip and transform are restored afterwards. The
  // clip is set in canvas coordinates before the transform changes, and the source after it, so
  // that the surface is scaled too: 16 pixels into a rect 32 wide gives a scale of 2.
  cairo_save(cr);
  cairo_rectangle(cr, rect.Left, rect.Top, rect.Width(), rect.Height());
  cairo_clip(cr);
  cairo_translate(cr, rect.Left, rect.Top);
  cairo_scale(cr, double(rect.Width()) / w, double(rect.Height()) / h);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  // Cairo may hold drawing back; the flush brings the pixel memory up to date for code that reads
  // it directly.
  cairo_surface_flush(cairo_get_target(cr));
}
}  // namespace

// --- TGraphic ---

void TGraphic::SetTransparent(bool value) {
  if (value != fTransparent) fTransparent = value, Changed();
}
// The flag is set before the event, so a handler that asks Modified gets true. Inside a TPicture
// the handler is GraphicChanged, which passes the event on to the picture's own OnChange.
void TGraphic::Changed() {
  fModified = true;
  if (OnChange) OnChange(this);
}
void TGraphic::LoadFromStream(TStream* stream) {
  std::vector<uint8_t> bytes = ReadAll(stream);
  LoadFromBytes(bytes.data(), bytes.size());
}
void TGraphic::LoadFromFile(const String& fileName) {
  TOwned<TFileStream> f = NewOwned<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f.get());
}
void TGraphic::SaveToFile(const String& fileName) {
  TOwned<TFileStream> f = NewOwned<TFileStream>(fileName, fmCreate);
  SaveToStream(f.get());
}

// --- TBitmap ---

TBitmap::TBitmap() = default;
// The canvas goes before the DC it draws on, and the DC before the bitmaps, since a GDI bitmap
// should not be deleted while it is selected into a DC.
TBitmap::~TBitmap() {
  FreeObj(fCanvas);
  DeleteDC(fDC);
  DeleteObject(fBitmap);
  DeleteObject(fMask);
  DeleteObject(fStub);
}
// Replaces the surface without carrying pixels over; callers that want them take a ToRaw copy
// first. If either dimension is zero or less the bitmap becomes empty and both sizes are stored as
// 0. The mask is dropped because it matched the old surface.
void TBitmap::MakeSurface(Integer width, Integer height) {
  HBITMAP old = fBitmap;
  fBitmap = width > 0 && height > 0 ? CreateBitmap32(width, height) : nullptr;
  if (width > 0 && height > 0 && !fBitmap) throw EOutOfMemory();
  if (fDC) {
    // An empty bitmap's canvas still draws somewhere: a 1x1 stand-in, freed when replaced.
    HBITMAP stub = fBitmap ? nullptr : CreateBitmap32(1, 1);
    // The DC must let go of the old bitmap and the old stub before they are deleted, so the
    // replacement is selected first. Keeping the same DC also leaves an existing canvas usable
    // after a size change.
    SelectObject(fDC, fBitmap ? fBitmap : stub);
    DeleteObject(std::exchange(fStub, stub));
  }
  DeleteObject(old);
  fWidth = fBitmap ? width : 0;
  fHeight = fBitmap ? height : 0;
  DeleteObject(std::exchange(fMask, nullptr));
}
void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(0, width), height = std::max(0, height);
  if (width == fWidth && height == fHeight) return;
  // A zero dimension is checked as 1, so emptying the bitmap passes while the other dimension is
  // still tested.
  CheckImageSize(std::max(1, width), std::max(1, height));
  // Rows edited through ScanLine must reach the surface before ToRaw copies it, and the copy must
  // be made before MakeSurface deletes that surface.
  SyncScanLines();
  TRawImage old = ToRaw();
  MakeSurface(width, height);
  if (fBitmap) {
    // New pixels are white unless the bitmap carries alpha; old ones stay where they fit.
    TRawImage now;
    now.Width = width, now.Height = height;
    bool alpha = fPixelFormat == pf32bit && fAlphaFormat != afIgnored;
    now.Pixels.assign(static_cast<size_t>(width) * height, alpha ? 0u : 0xFFFFFFFFu);
    // Copies the overlap only: going from 10x10 to 20x5 keeps a 10x5 block at the top left. Each
    // index uses its own image's width, as the row lengths differ.
    for (Integer y = 0; y < std::min(height, old.Height); ++y)
      for (Integer x = 0; x < std::min(width, old.Width); ++x)
        now.Pixels[static_cast<size_t>(y) * width + x] = old.Pixels[static_cast<size_t>(y) * old.Width + x];
    FromRaw(now, alpha);
  }
  Changed();
}
// The surface stays 32 bits deep whatever the format; the format governs ScanLine rows, the depth
// written on saving and whether alpha counts. Pending rows are written back first, because
// ScanLine would otherwise go on handing out rows laid out in the old format.
void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == fPixelFormat) return;
  SyncScanLines();
  fPixelFormat = value;
  Changed();
}
void TBitmap::SetAlphaFormat(TAlphaFormat value) {
  if (value != fAlphaFormat) fAlphaFormat = value, Changed();
}
TColor TBitmap::TransparentColor() {
  // A fixed mode without a colour (clDefault) falls through and behaves like tmAuto.
  if (fTransparentMode == tmFixed && fTransparentColor != clDefault) return fTransparentColor;
  if (Empty()) return clDefault;
  SyncScanLines();
  TBitmapBits bits = GetBitmapBits32(fBitmap);
  // Rows are stored top-down, so the bottom-left pixel starts the last row. The pixel has red in
  // its high colour byte while a TColor has it in the low one: 0xFFFF0000 becomes 0x0000FF.
  uint32_t p = Unpremultiply(reinterpret_cast<uint32_t*>(bits.Data + (bits.Height - 1) * bits.Stride)[0]);
  return static_cast<TColor>(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
}
// The colour decides the mode as well: clDefault goes back to tmAuto, anything else means tmFixed.
// The cached mask was built from the former colour and has to go.
void TBitmap::SetTransparentColor(TColor value) {
  fTransparentColor = value;
  fTransparentMode = value == clDefault ? tmAuto : tmFixed;
  DeleteObject(std::exchange(fMask, nullptr));
  Changed();
}
void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == fTransparentMode) return;
  fTransparentMode = value;
  if (value == tmAuto) fTransparentColor = clDefault;
  DeleteObject(std::exchange(fMask, nullptr));
  Changed();
}
TCanvas* TBitmap::Canvas() {
  SyncScanLines();
  // The DC and canvas are made on first use and kept until the bitmap is destroyed. MakeSurface
  // selects later surfaces into this same DC, so the canvas pointer outlives size changes.
  if (!fCanvas) {
    fDC = CreateCompatibleDC(nullptr);
    if (fBitmap) SelectObject(fDC, fBitmap);
    fCanvas = New<TCanvas>();
    fCanvas->SetHandle(fDC);
  }
  DeleteObject(std::exchange(fMask, nullptr));  // drawing may change what is transparent
  return fCanvas;
}
// Null for an empty bitmap. The bitmap keeps ownership, and MakeSurface deletes the handle when
// the size changes, so callers should ask again after a resize or a load.
HBITMAP TBitmap::Handle() {
  SyncScanLines();
  return fBitmap;
}
HBITMAP TBitmap::MaskHandle() {
  SyncScanLines();
  if (!fBitmap) return nullptr;
  // Built on demand and cached until the pixels or the transparent colour change. Alpha is forced
  // to 255 on both sides of the comparison, so only the colour decides.
  if (!fMask) {
    COLORREF key = static_cast<COLORREF>(ColorToRGB(TransparentColor()));
    fMask = CreateBitmap32(fWidth, fHeight);
    TBitmapBits src = GetBitmapBits32(fBitmap), dst = GetBitmapBits32(fMask);
    uint32_t keyPx = 0xFF000000u | (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    for (Integer y = 0; y < fHeight; ++y)
      for (Integer x = 0; x < fWidth; ++x) {
        uint32_t p = reinterpret_cast<uint32_t*>(src.Data + y * src.Stride)[x] | 0xFF000000u;
        reinterpret_cast<uint32_t*>(dst.Data + y * dst.Stride)[x] = p == keyPx ? 0xFF000000u : 0xFFFFFFFFu;
      }
    // The pixels were written directly into memory, so cairo has to be told before it uses the
    // surface again. FromRaw does the same for the main bitmap.
    cairo_surface_mark_dirty(GetBitmapSurface(fMask));
  }
  return fMask;
}
namespace {
Integer ScanBits(TPixelFormat pf) {
  switch (pf) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
  }
}
// Rounds the row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes.
size_t ScanStride(Integer width, TPixelFormat pf) { return ((static_cast<size_t>(width) * ScanBits(pf) + 31) / 32) * 4; }
// The weights add up to 100, so white stays 255. Pure red gives 255 * 30 / 100 = 76, which is
// below 128 and therefore black in a 1-bit row.
uint32_t Grey(uint32_t p) { return (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100; }
// Widens a 5- or 6-bit channel to 8 bits.
uint32_t Widen(uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

// One pixel (0xAARRGGBB) into a row in the format, and back.
void PutScanPixel(uint8_t* row, Integer x, TPixelFormat pf, uint32_t p) {
  uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  switch (pf) {
    case pf1bit:
      // Pixels of 1 and 4 bits share bytes and are ORed in, so the row must start zeroed, as
      // ScanLine's assign makes it. Pixel 10 is bit 0x80 >> 2 = 0x20 of byte 1.
      if (Grey(p) >= 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      break;
    // Dividing by 17 maps 0-255 to 0-15, and GetScanPixel multiplies by 17 again: grey 200 is
    // stored as 11 and comes back as 187. Even pixels take the high nibble.
    case pf4bit: row[x / 2] |= static_cast<uint8_t>((Grey(p) / 17) << (x % 2 ? 0 : 4)); break;
    case pf8bit: row[x] = static_cast<uint8_t>(Grey(p)); break;
    case pf15bit:
    case pf16bit: {
      uint32_t v = pf == pf15bit ? ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[x * 2] = v & 0xFF, row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case pf24bit: row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r; break;
    default: row[x * 4] = b, row[x * 4 + 1] = g, row[x * 4 + 2] = r, row[x * 4 + 3] = p >> 24;
  }
}
// Reads back what PutScanPixel wrote. Formats without an alpha byte come back opaque; the 32-bit
// default returns the stored alpha.
uint32_t GetScanPixel(const uint8_t* row, Integer x, TPixelFormat pf) {
  auto grey = [](uint32_t v) { return 0xFF000000u | (v << 16) | (v << 8) | v; };
  switch (pf) {
    case pf1bit: return grey((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0);
    case pf4bit: return grey(((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF) * 17);
    case pf8bit: return grey(row[x]);
    case pf15bit:
    case pf16bit: {
      uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
      // Widen repeats the top bits in the low ones, so that full intensity survives: 31 becomes
      // 248 | 7 = 255. Values in between shift a little: red 200 is stored as 25 and returns as
      // 200 | 6 = 206.
      uint32_t r = pf == pf15bit ? Widen((v >> 10) & 0x1F, 5) : Widen(v >> 11, 5);
      uint32_t g = pf == pf15bit ? Widen((v >> 5) & 0x1F, 5) : Widen((v >> 5) & 0x3F, 6);
      return 0xFF000000u | (r << 16) | (g << 8) | Widen(v & 0x1F, 5);
    }
    case pf24bit: return 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
    default: return (static_cast<uint32_t>(row[x * 4 + 3]) << 24) | (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
  }
}
}  // namespace

uint8_t* TBitmap::ScanLine(Integer row) {
  // This also refuses row 0 of an empty bitmap, so the buffer below has at least one row.
  if (row < 0 || row >= fHeight) throw EInvalidGraphic(u"Scan line index out of range");
  TPixelFormat pf = fPixelFormat == pfDevice ? pf32bit : fPixelFormat;
  if (pf == pfCustom) throw EInvalidGraphic(u"Pixel format not supported");
  size_t stride = ScanStride(fWidth, pf);
  // All rows are converted at once into one buffer, so pointers to different rows can be used
  // together. A buffer that is not empty marks the surface as out of date, and later calls must
  // not rebuild it, or the caller's edits would be lost.
  if (fScan.empty()) {
    // The rows in the declared format, made once and written back on the next other call.
    TRawImage raw = ToRaw();
    fScan.assign(stride * fHeight, 0);
    fScanFormat = pf;
    for (Integer y = 0; y < fHeight; ++y)
      for (Integer x = 0; x < fWidth; ++x) PutScanPixel(&fScan[y * stride], x, pf, raw.Pixels[static_cast<size_t>(y) * fWidth + x]);
  }
  return &fScan[row * stride];
}
// Ends the use of ScanLine by writing every row back, since edits through the raw pointer leave no
// trace. Reduced formats thus reduce the picture even if it was only read: a pure red pixel in
// pf8bit becomes grey 76. OnChange is not raised.
void TBitmap::SyncScanLines() {
  if (fScan.empty()) return;
  size_t stride = ScanStride(fWidth, fScanFormat);
  TRawImage raw;
  raw.Width = fWidth, raw.Height = fHeight;
  raw.Pixels.resize(static_cast<size_t>(fWidth) * fHeight);
  for (Integer y = 0; y < fHeight; ++y)
    for (Integer x = 0; x < fWidth; ++x) raw.Pixels[static_cast<size_t>(y) * fWidth + x] = GetScanPixel(&fScan[y * stride], x, fScanFormat);
  // Swapping with a temporary frees the memory, which clear would keep, and the empty buffer marks
  // the surface as current again.
  std::vector<uint8_t>().swap(fScan);
  bool alpha = fScanFormat == pf32bit && fAlphaFormat != afIgnored;
  FromRaw(raw, alpha);
}
// Looks at the surface only, so the methods of this class write pending rows back before calling
// it. An empty bitmap gives a 0x0 image; one pixel with alpha below 255 is enough to set HasAlpha.
TRawImage TBitmap::ToRaw() {
  TRawImage raw;
  if (!fBitmap) return raw;
  TBitmapBits bits = GetBitmapBits32(fBitmap);
  raw.Width = bits.Width, raw.Height = bits.Height;
  raw.Pixels.resize(static_cast<size_t>(bits.Width) * bits.Height);
  for (Integer y = 0; y < bits.Height; ++y)
    for (Integer x = 0; x < bits.Width; ++x) {
      uint32_t p = Unpremultiply(reinterpret_cast<uint32_t*>(bits.Data + y * bits.Stride)[x]);
      if ((p >> 24) != 255) raw.HasAlpha = true;
      raw.Pixels[static_cast<size_t>(y) * bits.Width + x] = p;
    }
  return raw;
}
// A surface of the right size is reused, which keeps its handle valid. Pixels must hold Width *
// Height entries. Without alpha each pixel is forced opaque, whatever its top byte says. Raising
// Changed is left to the caller.
void TBitmap::FromRaw(const TRawImage& image, bool alpha) {
  if (image.Width != fWidth || image.Height != fHeight || !fBitmap) MakeSurface(image.Width, image.Height);
  if (!fBitmap) return;
  TBitmapBits bits = GetBitmapBits32(fBitmap);
  for (Integer y = 0; y < fHeight; ++y)
    for (Integer x = 0; x < fWidth; ++x) {
      uint32_t p = image.Pixels[static_cast<size_t>(y) * fWidth + x];
      reinterpret_cast<uint32_t*>(bits.Data + y * bits.Stride)[x] = alpha ? Premultiply(p) : (p | 0xFF000000u);
    }
  cairo_surface_mark_dirty(GetBitmapSurface(fBitmap));
  DeleteObject(std::exchange(fMask, nullptr));
}
void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  SyncScanLines();
  if (!fBitmap) return;
  // The transparent colour takes precedence over alpha: in this branch a pixel is either skipped
  // or set as a plain colour.
  if (fTransparent) {
    // Every pixel but the transparent colour, nearest-neighbour.
    TRawImage raw = ToRaw();
    uint32_t key = static_cast<uint32_t>(ColorToRGB(TransparentColor()));
    uint32_t keyPx = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    HDC dc = canvas->Handle();
    for (Integer y = 0; y < rect.Height(); ++y)
      for (Integer x = 0; x < rect.Width(); ++x) {
        // Maps each target pixel to its source: 2 pixels across a rect 4 wide are read as 0, 0, 1,
        // 1. The product is taken in 64 bits so that large sizes do not overflow.
        Integer sx = static_cast<Integer>(int64_t(x) * fWidth / rect.Width());
        Integer sy = static_cast<Integer>(int64_t(y) * fHeight / rect.Height());
        uint32_t p = raw.Pixels[static_cast<size_t>(sy) * fWidth + sx];
        if ((p & 0xFFFFFF) != keyPx) ::SetPixel(dc, rect.Left + x, rect.Top + y, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
      }
    return;
  }
  if (fPixelFormat == pf32bit && fAlphaFormat != afIgnored) {
    PaintSurface(canvas, GetBitmapSurface(fBitmap), fWidth, fHeight, rect);
    return;
  }
  HDC src = CreateCompatibleDC(nullptr);
  SelectObject(src, fBitmap);
  ::StretchBlt(canvas->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, fWidth, fHeight, SRCCOPY);
  DeleteDC(src);
}
// An empty bitmap writes nothing at all. Every format but pf32bit is saved with 24 bits per pixel.
void TBitmap::SaveToStream(TStream* stream) {
  SyncScanLines();
  TRawImage raw = ToRaw();
  if (raw.Width == 0) return;
  WriteAll(stream, EncodeBmp(raw, fPixelFormat == pf32bit ? 32 : 24));
}
void TBitmap::LoadFromBytes(const uint8_t* data, size_t size) {
  // Decoding comes first, so bytes that raise leave the bitmap as it was. Pending rows are then
  // flushed, since a later SyncScanLines would otherwise write them over the new picture.
  TRawImage raw = DecodeBmp(data, size);
  SyncScanLines();
  // In a BMP file the bits per pixel are the two bytes at offset 28, hence the minimum of 30. A
  // 32-bit file whose pixels are all opaque is treated as having no alpha.
  bool bits32 = size >= 30 && data[28] == 32;
  fPixelFormat = bits32 ? pf32bit : pf24bit;
  fAlphaFormat = bits32 && raw.HasAlpha ? afDefined : afIgnored;
  FromRaw(raw, fAlphaFormat != afIgnored);
  Changed();
}
void TBitmap::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    if (b == this) return;
    // The source's unwritten rows belong in the copy, while this bitmap's own must be out of the
    // way before it is overwritten. The formats are copied before the pixels because fAlphaFormat
    // decides how FromRaw stores them.
    b->SyncScanLines();
    SyncScanLines();
    fPixelFormat = b->fPixelFormat;
    fAlphaFormat = b->fAlphaFormat;
    fTransparent = b->fTransparent;
    fTransparentMode = b->fTransparentMode;
    fTransparentColor = b->fTransparentColor;
    TRawImage raw = b->ToRaw();
    if (raw.Width)
      FromRaw(raw, fAlphaFormat != afIgnored);
    else
      MakeSurface(0, 0);
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    // Any other graphic: drawn onto a bitmap of its size (keeping alpha when it has some).
    SyncScanLines();
    fPixelFormat = pf32bit;
    fAlphaFormat = afDefined;
    // The old pixels are not wanted, so the surface is made directly and not through SetSize. A
    // GIF or metafile has a size but draws nothing, so only its size carries over.
    MakeSurface(g->Width(), g->Height());
    if (fBitmap) g->Draw(Canvas(), Rect(0, 0, fWidth, fHeight));
    Changed();
    return;
  }
  inherited::Assign(source);
}
void TBitmap::LoadFromResourceName(NativeUInt, const String& name) {
  LoadBuiltInBitmap(name, this);
  Changed();
}
void TBitmap::AssignTo(TPersistent* dest) { inherited::AssignTo(dest); }

// --- TIcon ---

TIcon::TIcon() : fImage(New<TBitmap>()) {
  // The format is fixed at 32 bits with alpha, because the image's alpha is what makes an icon's
  // pixels clear.
  fImage->SetPixelFormat(pf32bit);
  fImage->SetAlphaFormat(afDefined);
}
TIcon::~TIcon() {
  FreeObj(fImage);
  DeleteObject(fMask);
}
void TIcon::SetPixels(const TRawImage& image) {
  fImage->FromRaw(image, true);
  DeleteObject(std::exchange(fMask, nullptr));
  Changed();
}
// The mask comes from alpha, not from a colour as in TBitmap: alpha 127 gives black, 128 gives
// white. It is cached until the icon's pixels are replaced.
HBITMAP TIcon::MaskHandle() {
  if (!fMask && !fImage->Empty()) {
    TRawImage raw = fImage->ToRaw();
    fMask = CreateBitmap32(raw.Width, raw.Height);
    TBitmapBits dst = GetBitmapBits32(fMask);
    for (Integer y = 0; y < raw.Height; ++y)
      for (Integer x = 0; x < raw.Width; ++x)
        reinterpret_cast<uint32_t*>(dst.Data + y * dst.Stride)[x] =
            (raw.Pixels[static_cast<size_t>(y) * raw.Width + x] >> 24) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
    cairo_surface_mark_dirty(GetBitmapSurface(fMask));
  }
  return fMask;
}
void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  if (!fImage->Empty()) PaintSurface(canvas, GetBitmapSurface(fImage->Handle()), Width(), Height(), rect);
}
void TIcon::SaveToStream(TStream* stream) {
  if (!fImage->Empty()) WriteAll(stream, EncodeIco(fImage->ToRaw()));
}
void TIcon::LoadFromBytes(const uint8_t* data, size_t size) {
  TImageFormat f = DetectImageFormat(data, size);
  if (f == TImageFormat::Icon) {
    return SetPixels(DecodeIco(data, size));
  } else if (f == TImageFormat::Png) {
    TRawImage raw = DecodePng(data, size);
    fImage->FromRaw(raw, true);
  } else if (f == TImageFormat::Bmp) {
    fImage->LoadFromBytes(data, size);
    // Loading a BMP may have left the inner bitmap at 24 bits without alpha, so the icon's format
    // is set again.
    fImage->SetPixelFormat(pf32bit);
    fImage->SetAlphaFormat(afDefined);
  } else {
    throw EInvalidGraphic(u"Icon image is not valid");
  }
  DeleteObject(std::exchange(fMask, nullptr));
  Changed();
}
void TIcon::Assign(TPersistent* source) {
  if (auto* i = dynamic_cast<TIcon*>(source)) {
    fImage->Assign(i->fImage);
    DeleteObject(std::exchange(fMask, nullptr));
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    // A bitmap's transparent colour becomes the icon's clear pixels.
    TRawImage raw = b->ToRaw();
    // Matching pixels become 0, fully clear: with magenta as the key, 0xFFFF00FF turns into 0. The
    // others keep the alpha they had, and FromRaw stores them with it.
    if (b->Transparent()) {
      uint32_t key = static_cast<uint32_t>(ColorToRGB(b->TransparentColor()));
      uint32_t keyPx = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
      for (uint32_t& p : raw.Pixels)
        if ((p & 0xFFFFFF) == keyPx) p = 0;
    }
    fImage->FromRaw(raw, true);
    DeleteObject(std::exchange(fMask, nullptr));
    Changed();
    return;
  }
  inherited::Assign(source);
}

// --- TPngImage ---

TPngImage::TPngImage() : fBitmap(New<TBitmap>()) {
  fBitmap->SetPixelFormat(pf32bit);
  fBitmap->SetAlphaFormat(afDefined);
}
TPngImage::~TPngImage() { FreeObj(fBitmap); }
// Colour types with an alpha channel are always partial. A palette counts as partial once one
// entry lies strictly between 0 and 255; other images with transparency information are on or off
// per pixel.
TPngTransparencyMode TPngImage::TransparencyMode() const {
  if (fInfo.ColorType == pctGrayAlpha || fInfo.ColorType == pctRGBAlpha) return ptmPartial;
  if (!fInfo.HasTransparency) return ptmNone;
  if (fInfo.ColorType == pctPalette)
    for (uint8_t a : fInfo.Transparency)
      if (a != 0 && a != 255) return ptmPartial;
  return ptmBit;
}
void TPngImage::Draw(TCanvas* canvas, const TRect& rect) {
  if (!fBitmap->Empty()) PaintSurface(canvas, GetBitmapSurface(fBitmap->Handle()), Width(), Height(), rect);
}
void TPngImage::SaveToStream(TStream* stream) {
  if (fBytes.empty() && !fBitmap->Empty()) fBytes = EncodePng(fBitmap->ToRaw());
  WriteAll(stream, fBytes);
}
void TPngImage::LoadFromBytes(const uint8_t* data, size_t size) {
  TPngInfo info;
  // Decodes into locals first, so a file that raises leaves the pixels, header and kept bytes in
  // agreement.
  TRawImage raw = DecodePng(data, size, &info);
  fBitmap->FromRaw(raw, true);
  fInfo = std::move(info);
  fBytes.assign(data, data + size);
  Changed();
}
void TPngImage::Assign(TPersistent* source) {
  if (auto* p = dynamic_cast<TPngImage*>(source)) {
    fInfo = p->fInfo;
    fBytes = p->fBytes;
    fBitmap->Assign(p->fBitmap);
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    fBitmap->Assign(g);
    fBitmap->SetPixelFormat(pf32bit);
    fBitmap->SetAlphaFormat(afDefined);
    // Width and Height come from the header, so the new picture is encoded at once and its header
    // read back from those bytes.
    fBytes = EncodePng(fBitmap->ToRaw());
    fInfo = ReadPngInfo(fBytes.data(), fBytes.size());
    Changed();
    return;
  }
  inherited::Assign(source);
}

// --- TJPEGImage ---

TJPEGImage::TJPEGImage() : fBitmap(New<TBitmap>()) { fBitmap->SetPixelFormat(pf24bit); }
TJPEGImage::~TJPEGImage() { FreeObj(fBitmap); }
void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) { fBitmap->Draw(canvas, rect); }
void TJPEGImage::SaveToStream(TStream* stream) {
  // Assigning another kind of graphic clears the bytes, and the first save encodes them with the
  // quality set by then. The result is kept, so the quality has to be set before that save; a
  // loaded file is written back unchanged.
  if (fBytes.empty() && !fBitmap->Empty()) fBytes = EncodeJpeg(fBitmap->ToRaw(), fQuality);
  WriteAll(stream, fBytes);
}
void TJPEGImage::LoadFromBytes(const uint8_t* data, size_t size) {
  TRawImage raw = DecodeJpeg(data, size);
  fBitmap->FromRaw(raw, false);
  fBytes.assign(data, data + size);
  Changed();
}
void TJPEGImage::Assign(TPersistent* source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(source)) {
    fBitmap->Assign(j->fBitmap);
    fBytes = j->fBytes;
    fQuality = j->fQuality;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    fBitmap->Assign(g);
    fBytes.clear();
    Changed();
    return;
  }
  inherited::Assign(source);
}

// --- GIF and metafiles ---

void TOpaqueGraphic::SaveToStream(TStream* stream) { WriteAll(stream, fBytes); }
void TOpaqueGraphic::LoadFromBytes(const uint8_t* data, size_t size) {
  // The signature must match the class' own format, so a TGIFImage refuses metafile bytes before
  // its state is touched.
  if (DetectImageFormat(data, size) != Format()) throw EInvalidGraphic(u"Unknown picture file format");
  fSize = ReadOpaqueImageSize(Format(), data, size);
  fBytes.assign(data, data + size);
  Changed();
}

// --- TPicture ---

namespace {
struct FileFormat {
  String Description;
  TGraphicClass Class;
};
std::mutex gFormatsLock;
// Created on first use. Callers hold gFormatsLock while they work with the returned map.
std::map<String, FileFormat>& Formats() {
  static std::map<String, FileFormat> formats;
  return formats;
}
// The cast is unchecked and TGraphicClass is just another name for TClass, so a registered class
// has to descend from TGraphic.
TGraphic* NewGraphic(TGraphicClass cls) { return static_cast<TGraphic*>(cls->Create()); }
TGraphicClass ClassForFormat(TImageFormat f) {
  switch (f) {
    case TImageFormat::Bmp: return TBitmap::StaticClass();
    case TImageFormat::Png: return TPngImage::StaticClass();
    case TImageFormat::Jpeg: return TJPEGImage::StaticClass();
    case TImageFormat::Gif: return TGIFImage::StaticClass();
    case TImageFormat::Icon: return TIcon::StaticClass();
    case TImageFormat::Metafile: return TMetafile::StaticClass();
    default: return nullptr;
  }
}
// A dot counts only after the last slash of either kind: "a.b/c" has no extension, "Photo.JPG"
// gives "jpg".
String Extension(const String& fileName) {
  size_t dot = fileName.find_last_of(u'.');
  size_t slash = fileName.find_last_of(u"/\\");
  if (dot == String::npos || (slash != String::npos && dot < slash)) return {};
  return LowerCase(fileName.substr(dot + 1));
}
}  // namespace

// Keys are lower case here and in FileFormatClass, so case does not matter. Registering an
// extension again replaces its former entry.
void TPicture::RegisterFileFormat(const String& extension, const String& description, TGraphicClass graphicClass) {
  std::lock_guard lock(gFormatsLock);
  Formats()[LowerCase(extension)] = {description, graphicClass};
}
TGraphicClass TPicture::FileFormatClass(const String& extension) {
  std::lock_guard lock(gFormatsLock);
  auto it = Formats().find(LowerCase(extension));
  return it == Formats().end() ? nullptr : it->second.Class;
}

TPicture::~TPicture() { FreeObj(fGraphic); }
// Takes ownership of the graphic and frees the former one, so pointers from Graphic, Bitmap or
// Icon are dead afterwards. It must not be given the graphic the picture already holds.
void TPicture::Replace(TGraphic* graphic) {
  FreeObj(fGraphic);
  fGraphic = graphic;
  if (fGraphic) fGraphic->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
  if (OnChange) OnChange(this);
}
void TPicture::GraphicChanged(TObject*) {
  if (OnChange) OnChange(this);
}
void TPicture::SetGraphic(TGraphic* value) {
  if (!value) return Replace(nullptr);
  // The copy is finished before Replace frees the old graphic, so the picture's own graphic may be
  // passed in, and an Assign that raises leaves the picture unchanged.
  TOwned<TGraphic> copy(NewGraphic(value->ClassType()));
  copy->Assign(value);
  Replace(copy.release());
}
// Converts the graphic and keeps the result, so the picture holds a bitmap from then on; without a
// graphic it becomes an empty one. Icon, in contrast, drops another kind and starts with an empty
// icon.
TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(fGraphic)) return b;
  TOwned<TBitmap> b = NewOwned<TBitmap>();
  if (fGraphic) b->Assign(fGraphic);
  Replace(b.release());
  return static_cast<TBitmap*>(fGraphic);
}
TIcon* TPicture::Icon() {
  if (auto* i = dynamic_cast<TIcon*>(fGraphic)) return i;
  Replace(New<TIcon>());
  return static_cast<TIcon*>(fGraphic);
}
void TPicture::LoadFromFile(const String& fileName) {
  // The extension alone picks the class, so a PNG file named .bmp goes to the bitmap's decoder.
  // LoadFromBytes goes by content instead and does not need the table.
  TGraphicClass cls = FileFormatClass(Extension(fileName));
  if (!cls) throw EInvalidGraphic(u"Unknown picture file extension (." + Extension(fileName) + u")");
  TOwned<TGraphic> g(NewGraphic(cls));
  g->LoadFromFile(fileName);
  Replace(g.release());
}
void TPicture::SaveToFile(const String& fileName) {
  if (fGraphic) fGraphic->SaveToFile(fileName);
}
void TPicture::LoadFromBytes(const uint8_t* data, size_t size) {
  TGraphicClass cls = ClassForFormat(DetectImageFormat(data, size));
  if (!cls) throw EInvalidGraphic(u"Unknown picture file format");
  TOwned<TGraphic> g(NewGraphic(cls));
  g->LoadFromBytes(data, size);
  Replace(g.release());
}
void TPicture::LoadFromStream(TStream* stream) {
  std::vector<uint8_t> bytes = ReadAll(stream);
  LoadFromBytes(bytes.data(), bytes.size());
}
void TPicture::SaveToStream(TStream* stream) {
  if (fGraphic) fGraphic->SaveToStream(stream);
}
void TPicture::Assign(TPersistent* source) {
  if (!source) return Replace(nullptr);
  if (auto* p = dynamic_cast<TPicture*>(source)) return SetGraphic(p->fGraphic);
  if (auto* g = dynamic_cast<TGraphic*>(source)) return SetGraphic(g);
  inherited::Assign(source);
}

// Has to run before TPicture::LoadFromFile, which finds its classes only in this table. After
// FinalizePictures each extension is unknown again and raises.
void InitializePictures() {
  TPicture::RegisterFileFormat(u"bmp", u"Bitmaps", TBitmap::StaticClass());
  TPicture::RegisterFileFormat(u"png", u"Portable Network Graphics", TPngImage::StaticClass());
  TPicture::RegisterFileFormat(u"jpg", u"JPEG Image File", TJPEGImage::StaticClass());
  TPicture::RegisterFileFormat(u"jpeg", u"JPEG Image File", TJPEGImage::StaticClass());
  TPicture::RegisterFileFormat(u"gif", u"GIF Image", TGIFImage::StaticClass());
  TPicture::RegisterFileFormat(u"ico", u"Icons", TIcon::StaticClass());
  TPicture::RegisterFileFormat(u"emf", u"Enhanced Metafiles", TMetafile::StaticClass());
  TPicture::RegisterFileFormat(u"wmf", u"Metafiles", TMetafile::StaticClass());
}
void FinalizePictures() {
  std::lock_guard lock(gFormatsLock);
  Formats().clear();
}
