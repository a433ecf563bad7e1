// The registry of named image lists with the library's built-in lists, the library's image
// list class, and the bitmap operations that take an image of a list.
#pragma once

#include <memory>
#include <vector>

#include "appservices/uAppContext.h"
#include "controls/iPmImageListACe.h"
#include "sys/vcl/gfx/ImgList.h"

class TNCLCustImageList : public TImageList {
  PM_CLASS(TNCLCustImageList, TImageList)
 public:
  using TImageList::TImageList;
  // Keeps bytes 6 to 8 of the stored image block read, so that a form saved again unchanged
  // stores the same block (the writer would put other bytes there).
  void ReadStoredData(const std::vector<uint8_t>& block);
  void WriteStoredData(std::vector<uint8_t>& block) const;
  const std::vector<uint8_t>& VariablePiece() const { return fVariablePiece; }

 private:
  std::vector<uint8_t> fVariablePiece;
};

class TNCLImageList : public TNCLCustImageList {
  PM_CLASS(TNCLImageList, TNCLCustImageList)
 public:
  using TNCLCustImageList::TNCLCustImageList;
};

class TPmImageListDescription : public TObject {
  PM_CLASS(TPmImageListDescription, TObject)
 public:
  TPmImageListDescription(const String& AImageListName, Integer AGlyphcount, Integer AWidth, Integer AHeight,
                          const String& AResourceName, TColor AMaskColor, NativeUInt AHInstance = 0);
  ~TPmImageListDescription() override;
  // Created and loaded on first use.
  TNCLImageList* ImageList();
  NativeUInt HInstance() const { return fHInstance; }
  void ReloadImages();

  String fImageListName;
  Integer fGlyphcount;
  Integer fWidth, fHeight;
  String fResourceName;
  TColor fMaskColor;
  TNCLImageList* fImageList = nullptr;
  NativeUInt fHInstance;
  Integer fColorForACL = 0;

 protected:
  virtual void LoadImages();
};

class TPmImageListACe : public TACeImplements<TPmApplicationContextExtension, IPmImageListACe> {
  PM_CLASS(TPmImageListACe, TACeImplements<TPmApplicationContextExtension, IPmImageListACe>)
 public:
  void RegisterImageList(const String& AImageListName, TNCLImageList* AImageList, Integer ANumGlyphs,
                         TColor AMaskColor) override;
  Integer ImageListCount() override { return static_cast<Integer>(fImageListDesc.size()); }
  bool ImageListExists(const String& AImageListName) override;
  TNCLImageList* GetImageList(const String& AName) override;
  void DeleteImageList(const String& AImageListName) override;
  void ReLoadComponentImages() override;
  Integer GetGlyphCount(const String& AImageListName) override;
  void FillImageListWithImages(TNCLImageList* AImageList, const String& AGlobImageListName,
                               std::span<const uint8_t> AIndexesList) override;
  void SetColorForACL(Integer AValue) override { fColorForACL = AValue; }

 protected:
  void DoInitialize() override;
  void DoDispose() override;

 private:
  void AddDescription(TOwned<TPmImageListDescription> desc);
  TPmImageListDescription* FindDescription(const String& name);
  std::vector<TOwned<TPmImageListDescription>> fImageListDesc;
  Integer fColorForACL = 0;
};

// The operations the library adds to bitmaps.
struct TBitmapHelper {
  // Nothing when the style context has no registry; EImageListACe for an unknown list.
  static void AssignFromNamedImageList(TBitmap* bitmap, const String& AImageListName, Integer AIndex);
  // A nil list or an index outside it leaves the bitmap unchanged.
  static void AssignFromImageList(TBitmap* bitmap, TCustomImageList* AImageList, Integer AIndex,
                                  TColor ATransparentColor);
};
