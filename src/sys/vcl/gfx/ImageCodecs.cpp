/*
 * Decodes BMP, icon, PNG and JPEG bytes into rows of 32-bit pixels, alpha in the top byte and top
 * row first, and encodes them back. DetectImageFormat names the format from its leading bytes; GIF
 * and metafiles are recognised and measured but not decoded here. DecodeIco picks one entry and
 * passes it to DecodePng, or rebuilds it as a bitmap file for DecodeBmp. Decoders check sizes
 * against kMaxImageSide and kMaxImagePixels before they allocate pixel memory, and bad input ends
 * in EInvalidGraphic. PNG goes through cairo, whose pixels are premultiplied, and JPEG through
 * libjpeg, whose errors come back by longjmp.
 */
#include "sys/vcl/gfx/ImageCodecs.h"

#include <cairo.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "sys/system/Strings.h"

PM_CLASS_IMPL(EInvalidGraphic)

namespace {
[[noreturn]] void Fail(const char16_t* what) { throw EInvalidGraphic(String(what)); }

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is made unsigned before the shift so that it cannot land in an int's sign bit.
// Going byte by byte also allows unaligned addresses.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
void PutLe16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void PutLe32(std::vector<uint8_t>& v, uint32_t x) {
  PutLe16(v, x & 0xFFFF);
  PutLe16(v, x >> 16);
}
}  // namespace

void CheckImageSize(int64_t width, int64_t height) {
  // The sides are tested first, so the product is only formed from two bounded, positive numbers.
  // A negative or zero side fails.
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
    Fail(u"Invalid image size");
}

// Each signature test is preceded by its length test, so short or empty input falls through to
// Unknown.
TImageFormat DetectImageFormat(const uint8_t* d, size_t n) {
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return TImageFormat::Png;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return TImageFormat::Jpeg;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return TImageFormat::Bmp;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return TImageFormat::Gif;
  if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0) return TImageFormat::Icon;
  if (n >= 4 && Le32(d) == 1 && n >= 44 && std::memcmp(d + 40, " EMF", 4) == 0) return TImageFormat::Metafile;
  if (n >= 4 && Le32(d) == 0x9AC6CDD7u) return TImageFormat::Metafile;  // placeable WMF
  return TImageFormat::Unknown;
}

// --- BMP ---

TRawImage DecodeBmp(const uint8_t* d, size_t n) {
  if (n < 26 || d[0] != 'B' || d[1] != 'M') Fail(u"Bitmap image is not valid");
  uint32_t offBits = Le32(d + 10), hdr = Le32(d + 14);
  if (hdr < 12 || 14 + static_cast<uint64_t>(hdr) > n) Fail(u"Bitmap image is not valid");
  int64_t w, h;
  uint16_t bpp;
  uint32_t compression = 0, clrUsed = 0;
  if (hdr == 12) {
    w = Le16(d + 18), h = static_cast<int16_t>(Le16(d + 20)), bpp = Le16(d + 24);
  } else {
    if (n < 14 + 40) Fail(u"Bitmap image is not valid");
    w = static_cast<int32_t>(Le32(d + 18)), h = static_cast<int32_t>(Le32(d + 22)), bpp = Le16(d + 28);
    compression = Le32(d + 30), clrUsed = Le32(d + 46);
  }
  // A negative height marks rows stored top-down. h is 64-bit, so turning the lowest 32-bit value
  // positive does not overflow.
  bool topDown = h < 0;
  if (topDown) h = -h;
  CheckImageSize(w, h);
  if (compression != 0 && !(compression == 3 && (bpp == 32 || bpp == 16)))
    Fail(u"Bitmap compression not supported");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Fail(u"Bitmap image is not valid");
  // The colour table (for up to 8 bits).
  std::vector<uint32_t> palette;
  size_t palStart = 14 + hdr, entry = hdr == 12 ? 3 : 4;
  if (bpp <= 8) {
    // A zero count means the full table, 256 entries at 8 bits. A shorter table is allowed; pixels
    // pointing past it become opaque black below.
    size_t count = clrUsed ? clrUsed : (1u << bpp);
    if (count > 256 || palStart + count * entry > n) Fail(u"Bitmap image is not valid");
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = d + palStart + i * entry;
      palette.push_back(0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0]);
    }
  }
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, or 15 bytes, and take 16.
  uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  // The rows must all be there before anything is allocated.
  if (offBits > n || stride * h > n - offBits) Fail(u"Bitmap image is not valid");
  uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  if (compression == 3) {
    if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
    // Longer headers hold the masks themselves; after a 40-byte header they follow at the same
    // offset 54, provided the pixel data starts late enough to leave 12 bytes for them. Otherwise
    // the defaults above stay.
    if (hdr >= 52 || palStart + 12 <= offBits) {
      const uint8_t* m = d + (hdr >= 52 ? 54 : palStart);
      if (m + 12 <= d + n) masks[0] = Le32(m), masks[1] = Le32(m + 4), masks[2] = Le32(m + 8);
    }
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  }
  auto channel = [](uint32_t v, uint32_t mask) -> uint32_t {
    // A zero mask has no lowest set bit and would divide by zero. Otherwise the field is scaled to
    // 0 to 255: 16 under mask 0x7C00 gives 16 * 255 / 31, that is 131.
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    uint32_t max = mask >> shift;
    return ((v & mask) >> shift) * 255 / max;
  };
  TRawImage img;
  img.Width = static_cast<Integer>(w), img.Height = static_cast<Integer>(h);
  img.Pixels.resize(static_cast<size_t>(w * h));
  bool anyAlpha = false;
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = d + offBits + stride * (topDown ? y : h - 1 - y);
    uint32_t* out = &img.Pixels[static_cast<size_t>(y * w)];
    for (int64_t x = 0; x < w; ++x) {
      uint32_t px;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          // Leftmost pixels sit in the high bits. At 4 bits, x = 3 starts at bit 12: byte 1, shift
          // 8 - 4 - 4 = 0, so the low half.
          size_t bit = static_cast<size_t>(x) * bpp;
          uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          px = idx < palette.size() ? palette[idx] : 0xFF000000u;
          break;
        }
        case 16: {
          uint32_t v = Le16(row + x * 2);
          px = 0xFF000000u | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
          break;
        }
        case 24: px = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; break;
        default: {
          uint32_t v = Le32(row + x * 4);
          // Stored blue, green, red, alpha, the little-endian value already has the wanted layout.
          // With bit fields the colours go through the masks, while the top byte is taken as alpha
          // as it stands.
          px = compression == 3 ? (v & 0xFF000000u) | (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) |
                                      channel(v, masks[2])
                                : v;
          if (px >> 24) anyAlpha = true;
        }
      }
      out[x] = px;
    }
  }
  if (bpp == 32) {
    // All-zero alpha means the format kept no alpha.
    if (!anyAlpha)
      for (uint32_t& p : img.Pixels) p |= 0xFF000000u;
    img.HasAlpha = anyAlpha;
  }
  return img;
}

std::vector<uint8_t> EncodeBmp(const TRawImage& img, Integer bpp) {
  if (bpp != 24 && bpp != 32) bpp = 24;
  uint32_t stride = ((img.Width * bpp + 31) / 32) * 4;
  uint32_t size = stride * img.Height;
  std::vector<uint8_t> v;
  v.push_back('B'), v.push_back('M');
  PutLe32(v, 54 + size);
  PutLe32(v, 0);
  PutLe32(v, 54);
  PutLe32(v, 40);
  PutLe32(v, img.Width);
  PutLe32(v, img.Height);
  PutLe16(v, 1);
  PutLe16(v, bpp);
  PutLe32(v, 0);
  PutLe32(v, size);
  PutLe32(v, 3780), PutLe32(v, 3780), PutLe32(v, 0), PutLe32(v, 0);
  // The height is written as positive, which means bottom-up, so the last row goes first.
  for (Integer y = img.Height - 1; y >= 0; --y) {
    size_t start = v.size();
    for (Integer x = 0; x < img.Width; ++x) {
      uint32_t p = img.Pixels[static_cast<size_t>(y) * img.Width + x];
      v.push_back(p & 0xFF), v.push_back((p >> 8) & 0xFF), v.push_back((p >> 16) & 0xFF);
      if (bpp == 32) v.push_back(p >> 24);
    }
    v.resize(start + stride, 0);
  }
  return v;
}

// --- Icons ---

TRawImage DecodeIco(const uint8_t* d, size_t n) {
  if (n < 6 || Le16(d) != 0 || Le16(d + 2) != 1) Fail(u"Icon image is not valid");
  size_t count = Le16(d + 4);
  if (count == 0 || 6 + count * 16 > n) Fail(u"Icon image is not valid");
  // The largest image, then the deepest.
  size_t best = 0;
  // A stored side of 0 stands for 256. Area is compared before bit depth, so a 256 by 256 entry at
  // 8 bits beats 32 by 32 at 32 bits; on a full tie the earlier entry stays.
  auto rank = [&](size_t i) {
    const uint8_t* e = d + 6 + i * 16;
    Integer side = (e[0] ? e[0] : 256) * (e[1] ? e[1] : 256);
    return std::pair<Integer, Integer>{side, Le16(e + 6)};
  };
  for (size_t i = 1; i < count; ++i)
    if (rank(i) > rank(best)) best = i;
  const uint8_t* e = d + 6 + best * 16;
  uint32_t size = Le32(e + 8), offset = Le32(e + 12);
  // offset is tested first so that n - offset cannot wrap.
  if (offset > n || size > n - offset || size < 12) Fail(u"Icon image is not valid");
  const uint8_t* img = d + offset;
  if (DetectImageFormat(img, size) == TImageFormat::Png) return DecodePng(img, size);

  // A DIB without its file header: the colour rows, then a 1-bit mask (1 = clear), both
  // bottom-up, the header's height counting both.
  uint32_t hdr = Le32(img);
  if (hdr != 40 && hdr != 108 && hdr != 124) Fail(u"Icon image is not valid");
  // With hdr at least 40, this puts the fixed offsets read below, up to byte 35, inside the entry.
  if (size < hdr) Fail(u"Icon image is not valid");
  int64_t w = static_cast<int32_t>(Le32(img + 4)), h2 = static_cast<int32_t>(Le32(img + 8));
  uint16_t bpp = Le16(img + 14);
  uint32_t clrUsed = Le32(img + 32);
  // Bit fields: three colour masks after a short header.
  uint64_t masks = Le32(img + 16) == 3 && hdr == 40 ? 12 : 0;
  // Picture and mask are equally high, so the stored height must be even: 64 means 32 rows of
  // each.
  if (h2 <= 0 || h2 % 2) Fail(u"Icon image is not valid");
  int64_t h = h2 / 2;
  CheckImageSize(w, h);
  uint64_t palette = bpp <= 8 ? static_cast<uint64_t>(clrUsed ? clrUsed : (1u << bpp)) * 4 : 0;
  if (palette > 256 * 4) Fail(u"Icon image is not valid");
  uint64_t colorBytes = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4 * h;
  uint64_t maskStride = ((static_cast<uint64_t>(w) + 31) / 32) * 4;
  uint64_t colorEnd = hdr + masks + palette + colorBytes;
  if (colorEnd > size) Fail(u"Icon image is not valid");
  // The colour part as a bitmap file of its own.
  std::vector<uint8_t> bmp;
  bmp.reserve(14 + colorEnd);
  bmp.push_back('B'), bmp.push_back('M');
  PutLe32(bmp, static_cast<uint32_t>(14 + colorEnd));
  PutLe32(bmp, 0);
  PutLe32(bmp, static_cast<uint32_t>(14 + hdr + masks + palette));
  bmp.insert(bmp.end(), img, img + colorEnd);
  // The copied header still counts the mask rows; its height field, 8 bytes into the header, is
  // overwritten with h so that DecodeBmp reads the colour rows only.
  uint8_t* height = bmp.data() + 14 + 8;
  uint32_t hv = static_cast<uint32_t>(h);
  height[0] = hv & 0xFF, height[1] = (hv >> 8) & 0xFF, height[2] = (hv >> 16) & 0xFF, height[3] = hv >> 24;
  TRawImage raw = DecodeBmp(bmp.data(), bmp.size());
  if (raw.HasAlpha) return raw;
  // Without alpha the mask says which pixels are clear; an icon stored without it is opaque.
  if (colorEnd + maskStride * h <= size) {
    const uint8_t* mask = img + colorEnd;
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* row = mask + maskStride * (h - 1 - y);
      // The leftmost pixel is the high bit: x = 10 tests 0x20 in byte 1. A masked pixel loses its
      // colour too, not just its alpha.
      for (int64_t x = 0; x < w; ++x)
        if (row[x / 8] & (0x80 >> (x % 8))) raw.Pixels[static_cast<size_t>(y * w + x)] = 0;
    }
    raw.HasAlpha = true;
  }
  return raw;
}

std::vector<uint8_t> EncodeIco(const TRawImage& image) {
  // One image, stored as PNG (which keeps its alpha whole).
  std::vector<uint8_t> png = EncodePng(image);
  std::vector<uint8_t> v;
  PutLe16(v, 0), PutLe16(v, 1), PutLe16(v, 1);
  // The field is one byte, and 256 or more is written as 0.
  v.push_back(image.Width >= 256 ? 0 : static_cast<uint8_t>(image.Width));
  v.push_back(image.Height >= 256 ? 0 : static_cast<uint8_t>(image.Height));
  v.push_back(0), v.push_back(0);
  PutLe16(v, 1), PutLe16(v, 32);
  PutLe32(v, static_cast<uint32_t>(png.size()));
  // The PNG starts after the 6-byte header and the single 16-byte entry.
  PutLe32(v, 22);
  v.insert(v.end(), png.begin(), png.end());
  return v;
}

// --- PNG ---

TPngInfo ReadPngInfo(const uint8_t* d, size_t n) {
  if (n < 8 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0) Fail(u"PNG image is not valid");
  TPngInfo info;
  bool haveHeader = false;
  size_t pos = 8;
  // A chunk is length, type, body and checksum, 12 bytes besides the body. The loop condition
  // keeps n - pos - 12 from wrapping in the length test. Checksums are not compared here.
  while (pos + 12 <= n) {
    uint32_t len = Be32(d + pos);
    const uint8_t* type = d + pos + 4;
    if (len > n - pos - 12) Fail(u"PNG image is not valid");
    const uint8_t* body = d + pos + 8;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // The header must come first, once, with its 13 bytes; the branch after this one refuses any
      // other chunk before it.
      if (len != 13 || haveHeader) Fail(u"PNG image is not valid");
      info.Width = static_cast<Integer>(Be32(body) & 0x7FFFFFFF);
      info.Height = static_cast<Integer>(Be32(body + 4) & 0x7FFFFFFF);
      info.BitDepth = body[8], info.ColorType = body[9], info.Compression = body[10], info.Filter = body[11],
      info.Interlace = body[12];
      CheckImageSize(info.Width, info.Height);
      haveHeader = true;
    } else if (!haveHeader) {
      Fail(u"PNG image is not valid");
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (len % 3 || len > 768) Fail(u"PNG image is not valid");
      info.Palette.clear();
      for (uint32_t i = 0; i < len; i += 3) info.Palette.push_back((body[i] << 16) | (body[i + 1] << 8) | body[i + 2]);
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (len > 256) Fail(u"PNG image is not valid");
      info.Transparency.assign(body, body + len);
      info.HasTransparency = true;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    pos += 12 + len;
  }
  if (!haveHeader) Fail(u"PNG image is not valid");
  return info;
}

namespace {
struct ReadCursor {
  const uint8_t* Data;
  size_t Size, Pos;
};
cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* c = static_cast<ReadCursor*>(closure);
  // Pos never exceeds Size, so the subtraction cannot wrap. Too little data is an error, not a
  // short read.
  if (length > c->Size - c->Pos) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, c->Data + c->Pos, length);
  c->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}
cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                      data + length);
  return CAIRO_STATUS_SUCCESS;
}
// Cairo's premultiplied surface to straight pixels.
TRawImage FromSurface(cairo_surface_t* s) {
  cairo_surface_flush(s);
  TRawImage img;
  img.Width = cairo_image_surface_get_width(s), img.Height = cairo_image_surface_get_height(s);
  img.Pixels.resize(static_cast<size_t>(img.Width) * img.Height);
  bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  const uint8_t* data = cairo_image_surface_get_data(s);
  Integer stride = cairo_image_surface_get_stride(s);
  for (Integer y = 0; y < img.Height; ++y)
    for (Integer x = 0; x < img.Width; ++x) {
      uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
      // Without an alpha format the top byte carries no meaning, so the pixel counts as opaque.
      // Zero alpha is caught apart, as dividing by it is impossible.
      uint32_t a = alpha ? p >> 24 : 255;
      if (a == 0) {
        p = 0;
      } else if (a < 255) {
        // Undoes the premultiplying with rounding: 64 at alpha 128 becomes (64 * 255 + 64) / 128 =
        // 128. The cap catches a channel larger than its alpha.
        auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
        p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
      } else {
        p |= 0xFF000000u;
      }
      if (a < 255) img.HasAlpha = true;
      img.Pixels[static_cast<size_t>(y) * img.Width + x] = p;
    }
  return img;
}
}  // namespace

TRawImage DecodePng(const uint8_t* d, size_t n, TPngInfo* infoOut) {
  TPngInfo info = ReadPngInfo(d, n);  // checks the size before cairo allocates
  ReadCursor cur{d, n, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadChunk, &cur);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Fail(u"PNG image is not valid");
  }
  TRawImage img = FromSurface(s);
  cairo_surface_destroy(s);
  if (infoOut) *infoOut = std::move(info);
  return img;
}

std::vector<uint8_t> EncodePng(const TRawImage& img) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.Width, img.Height);
  uint8_t* data = cairo_image_surface_get_data(s);
  Integer stride = cairo_image_surface_get_stride(s);
  for (Integer y = 0; y < img.Height; ++y)
    for (Integer x = 0; x < img.Width; ++x) {
      uint32_t p = img.Pixels[static_cast<size_t>(y) * img.Width + x], a = p >> 24;
      // Cairo expects channels multiplied by alpha: 128 at alpha 128 is stored as (16384 + 127) /
      // 255 = 64. At alpha 0 the colour is lost.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
    }
  // Tells cairo that the pixels were written directly, before it reads them.
  cairo_surface_mark_dirty(s);
  std::vector<uint8_t> out;
  cairo_surface_write_to_png_stream(s, WriteChunk, &out);
  cairo_surface_destroy(s);
  return out;
}

// --- JPEG ---

namespace {
// Mgr must stay the first member: libjpeg knows only its address, and JpegErrorExit casts that
// back to the whole struct to reach Jump.
struct JpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};
// libjpeg must not end the process: jump back to the caller, which raises.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}
// Warnings and trace messages are dropped, so a picture that only causes warnings is still
// decoded.
void JpegSilence(j_common_ptr, int) {}

// No C++ object with a destructor lives in these frames between setjmp and longjmp.
bool DecodeJpegC(const uint8_t* d, size_t n, uint8_t** out, Integer* w, Integer* h, char* message) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  // The error manager goes in before jpeg_create_decompress, which may itself report an error.
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilence;
  // Assigned after setjmp and read after a longjmp; without volatile its value there would be
  // indeterminate.
  uint8_t* volatile buffer = nullptr;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(buffer);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.Message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
  jpeg_read_header(&cinfo, TRUE);
  // Tested by hand, as the throw of CheckImageSize would skip jpeg_destroy_decompress.
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxImageSide ||
      cinfo.image_height > kMaxImageSide ||
      static_cast<int64_t>(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "Invalid image size");
    return false;
  }
  // Set between reading the header, which picks a default, and starting, which fixes it.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  size_t rowBytes = static_cast<size_t>(cinfo.output_width) * 3;
  // Plain malloc, because a longjmp runs no destructors. On success the buffer passes to the
  // caller, who frees it.
  buffer = static_cast<uint8_t*>(std::malloc(rowBytes * cinfo.output_height));
  if (!buffer) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "Out of memory");
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = buffer + rowBytes * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  *w = static_cast<Integer>(cinfo.output_width);
  *h = static_cast<Integer>(cinfo.output_height);
  jpeg_destroy_decompress(&cinfo);
  *out = buffer;
  return true;
}

bool EncodeJpegC(const uint8_t* rgb, Integer w, Integer h, Integer quality, unsigned char** out, unsigned long* size,
                 char* message) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilence;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.Message);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // With *out null and *size zero libjpeg allocates the buffer and enlarges it as needed; the
  // caller frees it.
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, and jpeg_set_defaults would overwrite a quality set
  // earlier.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb) + static_cast<size_t>(cinfo.next_scanline) * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}
}  // namespace

TRawImage DecodeJpeg(const uint8_t* d, size_t n) {
  if (n < 4) Fail(u"JPEG error #42");
  uint8_t* buffer = nullptr;
  Integer w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = {};
  // On failure nothing is left to free: DecodeJpegC releases its buffer and hands none out. The
  // exception is raised here, outside the frames a longjmp crosses.
  if (!DecodeJpegC(d, n, &buffer, &w, &h, message)) throw EInvalidGraphic(u"JPEG error: " + FromAscii(message));
  TRawImage img;
  img.Width = w, img.Height = h;
  img.Pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < img.Pixels.size(); ++i)
    img.Pixels[i] = 0xFF000000u | (buffer[i * 3] << 16) | (buffer[i * 3 + 1] << 8) | buffer[i * 3 + 2];
  std::free(buffer);
  return img;
}

std::vector<uint8_t> EncodeJpeg(const TRawImage& img, Integer quality) {
  std::vector<uint8_t> rgb(static_cast<size_t>(img.Width) * img.Height * 3);
  for (size_t i = 0; i < img.Pixels.size(); ++i) {
    uint32_t p = img.Pixels[i];
    // Alpha is dropped without blending, so a transparent pixel keeps whatever colour it holds.
    rgb[i * 3] = (p >> 16) & 0xFF, rgb[i * 3 + 1] = (p >> 8) & 0xFF, rgb[i * 3 + 2] = p & 0xFF;
  }
  unsigned char* out = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  bool ok = EncodeJpegC(rgb.data(), img.Width, img.Height, std::clamp(quality, 1, 100), &out, &size, message);
  std::vector<uint8_t> bytes;
  if (ok) bytes.assign(out, out + size);
  std::free(out);
  if (!ok) throw EInvalidGraphic(u"JPEG error: " + FromAscii(message));
  return bytes;
}

// Reads only header fields. A GIF or icon that is too short breaks out of the switch to the Fail
// at the end, as do formats not listed.
TSize ReadOpaqueImageSize(TImageFormat format, const uint8_t* d, size_t n) {
  switch (format) {
    case TImageFormat::Gif:
      if (n < 10) break;
      return {Le16(d + 6), Le16(d + 8)};
    case TImageFormat::Icon:
      if (n < 22 || Le16(d + 4) == 0) break;
      // This is the first entry, which need not be the one DecodeIco picks.
      return {d[6] ? d[6] : 256, d[7] ? d[7] : 256};
    case TImageFormat::Metafile:
      if (Le32(d) == 0x9AC6CDD7u && n >= 22) {
        // Placeable files give a signed box and its units per inch; a width of 2880 at 1440 is
        // 2880 * 96 / 1440 = 192 pixels. Zero units would divide by zero, so 1440 is used instead.
        Integer inch = Le16(d + 14) ? Le16(d + 14) : 1440;
        return {(static_cast<int16_t>(Le16(d + 10)) - static_cast<int16_t>(Le16(d + 6))) * 96 / inch,
                (static_cast<int16_t>(Le16(d + 12)) - static_cast<int16_t>(Le16(d + 8))) * 96 / inch};
      }
      // Unsigned subtraction followed by the cast handles a negative edge: left -10 and right 90
      // give 100.
      if (n >= 24) return {static_cast<Integer>(Le32(d + 16) - Le32(d + 8)), static_cast<Integer>(Le32(d + 20) - Le32(d + 12))};
      break;
    default: break;
  }
  Fail(u"Unknown picture file format");
}
