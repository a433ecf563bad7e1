// An image-list service that holds no lists; tests override the calls they record.
#pragma once

#include "appservices/uAppContextExt.h"
#include "controls/iPmImageListACe.h"

class TFakeImageList : public TACeImplements<TPmApplicationContextExtension, IPmImageListACe> {
 public:
  // The list is neither kept nor freed: it remains the caller's, and the queries below still find
  // nothing.
  void RegisterImageList(const String&, TNCLImageList*, Integer, TColor) override {}
  Integer ImageListCount() override { return 0; }
  bool ImageListExists(const String&) override { return false; }
  TNCLImageList* GetImageList(const String&) override { return nullptr; }
  void DeleteImageList(const String&) override {}
  void ReLoadComponentImages() override {}
  // One for every name, although no list exists, so a caller that divides by the count does not
  // meet zero.
  Integer GetGlyphCount(const String&) override { return 1; }
  void FillImageListWithImages(TNCLImageList*, const String&, std::span<const uint8_t>) override {}
  void SetColorForACL(Integer) override {}
};
