// The application's registry of image lists, reached by name.
#pragma once

#include <span>

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Graphics.h"

class TNCLImageList;

struct IPmImageListACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{5B0E6A2C-3D71-4F8E-9A14-C2B7E05D8F31}"_guid;
  // The registry owns the list from now on. An empty name or nil list is an assertion failure.
  virtual void RegisterImageList(const String& AImageListName, TNCLImageList* AImageList, Integer ANumGlyphs,
                                 TColor AMaskColor) = 0;
  virtual Integer ImageListCount() = 0;
  // Case-insensitive, untrimmed.
  virtual bool ImageListExists(const String& AImageListName) = 0;
  // Case-insensitive, trimmed; nil for an unknown name.
  virtual TNCLImageList* GetImageList(const String& AName) = 0;
  virtual void DeleteImageList(const String& AImageListName) = 0;
  // (Re)loads every built-in list in the current colour variant.
  virtual void ReLoadComponentImages() = 0;
  // 1 for an unknown name.
  virtual Integer GetGlyphCount(const String& AImageListName) = 0;
  virtual void FillImageListWithImages(TNCLImageList* AImageList, const String& AGlobImageListName,
                                       std::span<const uint8_t> AIndexesList) = 0;
  // Takes effect at the next ReLoadComponentImages.
  virtual void SetColorForACL(Integer AValue) = 0;
};

PM_DECLARE_EXCEPTION(EImageListDescriptorAlreadyExists, Exception, u"")
PM_DECLARE_EXCEPTION(EImageListACe, Exception, u"")

extern const Char* const rsImageListAlreadyRegistered;  // "Pokus o druhou registraci ImageListu s názvem %s"
extern const Char* const rsImageListNotFound;           // "ImageList se jménem '%s' neexistuje"
