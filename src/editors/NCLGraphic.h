// Finds an image's format from its first bytes or from a graphic class name, and makes the
// matching graphic.
#pragma once

#include "sys/system/Streams.h"
#include "sys/system/Types.h"

class TGraphic;

enum TGraphicType { gtUnknown, gtGif, gtBmp, gtJpg, gtPng, gtIco, gtEmf };

class NCLGraphic {
 public:
  NCLGraphic() = delete;
  // The signatures are read from the stream's start whatever its position, which is kept.
  static bool IsItGif(TStream* AStream);
  static bool IsItBmp(TStream* AStream);
  static bool IsItJpg(TStream* AStream);
  static bool IsItPng(TStream* AStream);
  static bool IsItIco(TStream* AStream);
  static bool IsItEmf(TStream* AStream);
  static bool IsItIco(const TBytes& AData);
  // Exact, case-sensitive class names.
  static bool IsItGif(const String& AClassName);
  static bool IsItBmp(const String& AClassName);
  static bool IsItJpg(const String& AClassName);
  static bool IsItPng(const String& AClassName);
  static bool IsItIco(const String& AClassName);
  static bool IsItEmf(const String& AClassName);
  static bool IsItImage(TStream* AStream);
  // The first match in the order GIF, BMP, JPEG, PNG, icon, metafile.
  static TGraphicType GetImageGraphicType(TStream* AStream);
  static TGraphicType GetImageGraphicType(const String& AClassName);
  // A new graphic owned by the caller; nil for gtUnknown.
  static TGraphic* NewGraphic(TGraphicType AGraphicType);
  static TGraphic* NewGraphic(const String& AClassName);
  // The graphic for the stream's format (nil when unknown), loaded from the stream's start
  // when asked; the stream's position is kept, and a graphic that fails to load is freed.
  static TGraphic* NewGraphic(TStream* AStream, bool ALoadFromStream);
};
