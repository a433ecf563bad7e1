// Picture bytes to pixels and back: BMP and the PNG chunk facts are our own, PNG pixels go
// through cairo, JPEG through libjpeg, icons our own. GIF and metafile bytes are only recognised.
// Every header is checked against the bytes present and a pixel limit before allocating.
#pragma once

#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Gdi.h"

PM_DECLARE_EXCEPTION(EInvalidGraphic, Exception, u"")

// 16 Mpixels (64 MB as ARGB32) and 32767 pixels a side.
constexpr Integer kMaxImageSide = 32767;
constexpr int64_t kMaxImagePixels = 16 * 1024 * 1024;

// Pixels top-down as 0xAARRGGBB, not premultiplied.
struct TRawImage {
  Integer Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  bool HasAlpha = false;
};

enum class TImageFormat { Unknown, Bmp, Png, Jpeg, Gif, Icon, Metafile };
TImageFormat DetectImageFormat(const uint8_t* data, size_t size);

// Raises EInvalidGraphic when the size is out of range.
void CheckImageSize(int64_t width, int64_t height);

TRawImage DecodeBmp(const uint8_t* data, size_t size);
// 24 bits (alpha dropped) or 32 bits (alpha kept) a pixel.
std::vector<uint8_t> EncodeBmp(const TRawImage& image, Integer bitsPerPixel);

// The header facts cairo does not keep.
enum TPngColorType : uint8_t { pctGray = 0, pctRGB = 2, pctPalette = 3, pctGrayAlpha = 4, pctRGBAlpha = 6 };
struct TPngInfo {
  Integer Width = 0, Height = 0;
  uint8_t BitDepth = 0, ColorType = 0, Compression = 0, Filter = 0, Interlace = 0;
  std::vector<uint32_t> Palette;  // 0x00RRGGBB
  std::vector<uint8_t> Transparency;  // the tRNS bytes as stored
  bool HasTransparency = false;
};
TPngInfo ReadPngInfo(const uint8_t* data, size_t size);
TRawImage DecodePng(const uint8_t* data, size_t size, TPngInfo* info = nullptr);
std::vector<uint8_t> EncodePng(const TRawImage& image);

// The largest (then deepest) image of an icon file, PNG or DIB with its mask; the writer
// stores one PNG image.
TRawImage DecodeIco(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeIco(const TRawImage& image);

TRawImage DecodeJpeg(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeJpeg(const TRawImage& image, Integer quality);

// GIF, icon and metafile headers: the picture's size in pixels, or raises.
TSize ReadOpaqueImageSize(TImageFormat format, const uint8_t* data, size_t size);
