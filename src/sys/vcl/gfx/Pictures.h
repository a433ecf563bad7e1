// Graphics that pictures hold: bitmaps, icons, PNG and JPEG images, and GIF and metafile
// bytes (recognised and kept, not drawn); the picture that finds the class for a file.
#pragma once

#include <vector>

#include "sys/system/Streams.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/ImageCodecs.h"

class TGraphic : public TPersistent {
  PM_CLASS(TGraphic, TPersistent)
 public:
  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Transparent() const { return fTransparent; }
  virtual void SetTransparent(bool value);
  // Draws stretched into rect; graphics kept only as bytes draw nothing.
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual void LoadFromStream(TStream* stream);
  virtual void SaveToStream(TStream* stream) = 0;
  // Raises EInvalidGraphic on bytes it cannot read.
  virtual void LoadFromBytes(const uint8_t* data, size_t size) = 0;
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);
  bool Modified() const { return fModified; }
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
  bool fTransparent = false;
  bool fModified = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
  PM_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;
  Integer Width() const override { return fWidth; }
  Integer Height() const override { return fHeight; }
  void SetWidth(Integer value) { SetSize(value, fHeight); }
  void SetHeight(Integer value) { SetSize(fWidth, value); }
  // Keeps the pixels that still fit; new ones are white (black and clear for 32 bits with alpha).
  void SetSize(Integer width, Integer height);
  TPixelFormat PixelFormat() const { return fPixelFormat; }
  void SetPixelFormat(TPixelFormat value);
  TAlphaFormat AlphaFormat() const { return fAlphaFormat; }
  void SetAlphaFormat(TAlphaFormat value);
  // tmAuto: the bottom-left pixel, read when asked.
  TColor TransparentColor();
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return fTransparentMode; }
  void SetTransparentMode(TTransparentMode value);
  // The canvas draws on the bitmap's own surface.
  TCanvas* Canvas();
  HBITMAP Handle();
  // Black where the transparent colour is, white elsewhere; owned by the bitmap.
  HBITMAP MaskHandle();
  // A row in the declared format, rows padded to 4 bytes: 32 bits B,G,R,A; 24 bits B,G,R;
  // 16 bits 5-6-5 and 15 bits 5-5-5 (little-endian words); 8 and 4 bits grey levels (4 bits:
  // 0-15, high nibble first); 1 bit black and white (high bit first). Valid until the next
  // call on the bitmap that is not another ScanLine; pfCustom raises.
  uint8_t* ScanLine(Integer row);
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void SaveToStream(TStream* stream) override;
  void LoadFromBytes(const uint8_t* data, size_t size) override;
  void Assign(TPersistent* source) override;
  // Pixels straight (not premultiplied) 0xAARRGGBB, top-down.
  TRawImage ToRaw();
  void FromRaw(const TRawImage& image, bool alpha);
  void Dormant() {}
  // A built-in bitmap resource (see Resources.h); EResNotFound for unknown names.
  void LoadFromResourceName(NativeUInt instance, const String& name);

 protected:
  void AssignTo(TPersistent* dest) override;

 private:
  void SyncScanLines();
  void MakeSurface(Integer width, Integer height);
  Integer fWidth = 0, fHeight = 0;
  HBITMAP fBitmap = nullptr;
  HBITMAP fMask = nullptr;
  HBITMAP fStub = nullptr;  // selected into fDC while the bitmap is empty
  HDC fDC = nullptr;
  TCanvas* fCanvas = nullptr;
  TPixelFormat fPixelFormat = pfDevice;
  TAlphaFormat fAlphaFormat = afIgnored;
  TTransparentMode fTransparentMode = tmAuto;
  TColor fTransparentColor = clDefault;
  std::vector<uint8_t> fScan;  // rows in the declared format while ScanLine is in use
  TPixelFormat fScanFormat = pfDevice;
};

// A bitmap with its mask: drawn through its alpha.
class TIcon : public TGraphic {
  PM_CLASS(TIcon, TGraphic)
 public:
  TIcon();
  ~TIcon() override;
  Integer Width() const override { return fImage->Width(); }
  Integer Height() const override { return fImage->Height(); }
  TBitmap* Image() const { return fImage; }
  // Takes the pixels (with their alpha) and forgets the old mask.
  void SetPixels(const TRawImage& image);
  HBITMAP MaskHandle();
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void SaveToStream(TStream* stream) override;
  void LoadFromBytes(const uint8_t* data, size_t size) override;
  void Assign(TPersistent* source) override;

 private:
  TBitmap* fImage;
  HBITMAP fMask = nullptr;
};

enum TPngTransparencyMode { ptmNone, ptmBit, ptmPartial };

class TPngImage : public TGraphic {
  PM_CLASS(TPngImage, TGraphic)
 public:
  TPngImage();
  ~TPngImage() override;
  Integer Width() const override { return fInfo.Width; }
  Integer Height() const override { return fInfo.Height; }
  const TPngInfo& Header() const { return fInfo; }
  TPngTransparencyMode TransparencyMode() const;
  TBitmap* Bitmap() const { return fBitmap; }
  void Draw(TCanvas* canvas, const TRect& rect) override;
  // Writes the bytes read unchanged (so the chunks survive); after an Assign, encodes anew.
  void SaveToStream(TStream* stream) override;
  void LoadFromBytes(const uint8_t* data, size_t size) override;
  void Assign(TPersistent* source) override;

 private:
  TPngInfo fInfo;
  TBitmap* fBitmap;
  std::vector<uint8_t> fBytes;
};

class TJPEGImage : public TGraphic {
  PM_CLASS(TJPEGImage, TGraphic)
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  Integer Width() const override { return fBitmap->Width(); }
  Integer Height() const override { return fBitmap->Height(); }
  Integer CompressionQuality() const { return fQuality; }
  void SetCompressionQuality(Integer value) { fQuality = value; }
  TBitmap* Bitmap() const { return fBitmap; }
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void SaveToStream(TStream* stream) override;
  void LoadFromBytes(const uint8_t* data, size_t size) override;
  void Assign(TPersistent* source) override;

 private:
  TBitmap* fBitmap;
  std::vector<uint8_t> fBytes;
  Integer fQuality = 90;
};

// Kept as bytes with their size; recognised, never drawn.
class TOpaqueGraphic : public TGraphic {
  PM_CLASS(TOpaqueGraphic, TGraphic)
 public:
  Integer Width() const override { return fSize.cx; }
  Integer Height() const override { return fSize.cy; }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }
  void Draw(TCanvas*, const TRect&) override {}
  void SaveToStream(TStream* stream) override;
  void LoadFromBytes(const uint8_t* data, size_t size) override;

 protected:
  virtual TImageFormat Format() const = 0;

 private:
  std::vector<uint8_t> fBytes;
  TSize fSize;
};
class TGIFImage : public TOpaqueGraphic {
  PM_CLASS(TGIFImage, TOpaqueGraphic)
 protected:
  TImageFormat Format() const override { return TImageFormat::Gif; }
};
class TMetafile : public TOpaqueGraphic {
  PM_CLASS(TMetafile, TOpaqueGraphic)
 protected:
  TImageFormat Format() const override { return TImageFormat::Metafile; }
};

using TGraphicClass = TClass;

class TPicture : public TPersistent {
  PM_CLASS(TPicture, TPersistent)
 public:
  ~TPicture() override;
  TGraphic* Graphic() const { return fGraphic; }
  void SetGraphic(TGraphic* value);  // copies it
  Integer Width() const { return fGraphic ? fGraphic->Width() : 0; }
  Integer Height() const { return fGraphic ? fGraphic->Height() : 0; }
  // The graphic as a bitmap (replacing another kind) or icon.
  TBitmap* Bitmap();
  TIcon* Icon();
  // By extension ("bmp", "png", "jpg", "jpeg", "gif", "ico", "emf", "wmf"); unknown ones raise.
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);
  // By the bytes' signature.
  void LoadFromStream(TStream* stream);
  void LoadFromBytes(const uint8_t* data, size_t size);
  void SaveToStream(TStream* stream);
  void Assign(TPersistent* source) override;
  static void RegisterFileFormat(const String& extension, const String& description, TGraphicClass graphicClass);
  static TGraphicClass FileFormatClass(const String& extension);
  TNotifyEvent OnChange;

 private:
  void Replace(TGraphic* graphic);
  void GraphicChanged(TObject*);
  TGraphic* fGraphic = nullptr;
};

void InitializePictures();
void FinalizePictures();
