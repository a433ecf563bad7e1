// The library's picture control and graphic classes: images from a named image list, the PNG
// and JPEG classes under which pictures are loaded, and the bitmap that converts to and from
// icons (an icon of the GUI layer is a bitmap with its mask).
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/ExtCtrls.h"

PM_DECLARE_EXCEPTION(ENCLImage, Exception, u"")

extern const Char* const rsUnknownFileExtension;  // "Neznámá přípona souboru (%s %s)"

class TNCLCustImage : public TImage {
  PM_CLASS(TNCLCustImage, TImage)
 public:
  explicit TNCLCustImage(TComponent* owner = nullptr);
  const String& ImageListName() const { return fImageListName; }
  // Changes no picture by itself; the next new ImageIndex reads the list.
  void SetImageListName(const String& value) { fImageListName = value; }
  Integer ImageIndex() const { return fImageIndex; }
  // Negative or unchanged values are ignored.
  void SetImageIndex(Integer value);
  // "BMP" or "PNG" (any case); ENCLImage for another extension.
  void LoadFromResourceName(NativeUInt instance, const String& resName, const String& ext);
  // The picture is stored with a form only when it does not come from a list.
  bool IsPictureStored() const { return fImageListName.empty() || fImageIndex < 0; }

 private:
  String fImageListName;
  Integer fImageIndex = -1;
};

class TNCLImage : public TNCLCustImage {
  PM_CLASS(TNCLImage, TNCLCustImage)
 public:
  using TNCLCustImage::TNCLCustImage;
};

class TNCLPngImage : public TPngImage {
  PM_CLASS(TNCLPngImage, TPngImage)
};

class TPNGImage : public TNCLPngImage {
  PM_CLASS(TPNGImage, TNCLPngImage)
 public:
  // To a bitmap, a PNG with an alpha channel gives a 32-bit bitmap with defined alpha,
  // drawn over white; anything else goes the layer's way.
  void AssignTo(TPersistent* dest) override;
};

class TNCLJPegImage : public TJPEGImage {
  PM_CLASS(TNCLJPegImage, TJPEGImage)
};

class TPmGDIPPicture : public TNCLJPegImage {
  PM_CLASS(TPmGDIPPicture, TNCLJPegImage)
};

class TPmBitmap : public TBitmap {
  PM_CLASS(TPmBitmap, TBitmap)
 public:
  // Nothing for an empty bitmap; else the icon takes the pixels, clear where the mask is.
  void ConvertToIcon(TIcon* icon);
  // The icon's pixels with their alpha, 32 bits a pixel.
  void ConvertFromIcon(TIcon* icon);
  // The shape the persistence layer's bitmap-to-icon hook expects.
  static void ConvertBitmapToIcon(TBitmap* bitmap, TIcon* icon);
  static void ConvertIconToBitmap(TIcon* icon, TBitmap* bitmap);
};

void InitializeNCLImage();
void FinalizeNCLImage();
