// Image lists (equal-sized images with names and change links) and the bit set.
#pragma once

#include <vector>

#include "sys/vcl/gfx/Pictures.h"

// A growable set of bits; reading past the end gives false, writing past it grows.
class TBits : public TObject {
  PM_CLASS(TBits, TObject)
 public:
  Integer Size() const { return static_cast<Integer>(fBits.size()); }
  void SetSize(Integer value);  // ERangeError below zero
  bool Bits(Integer index) const;
  void SetBits(Integer index, bool value);
  // The first clear bit (Size when all are set).
  Integer OpenBit() const;

 private:
  std::vector<bool> fBits;
};

class TCustomImageList;
// Tells its owner when the list it is registered with changes.
class TChangeLink : public TObject {
  PM_CLASS(TChangeLink, TObject)
 public:
  ~TChangeLink() override;
  TCustomImageList* Sender() const { return fSender; }
  void Change();
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* fSender = nullptr;
};

class TCustomImageList : public TComponent {
  PM_CLASS(TCustomImageList, TComponent)
 public:
  using TComponent::TComponent;
  ~TCustomImageList() override;
  Integer Width() const { return fWidth; }
  Integer Height() const { return fHeight; }
  // Changing the size clears the list.
  void SetWidth(Integer value);
  void SetHeight(Integer value);
  Integer Count() const { return static_cast<Integer>(fImages.size()); }
  // Adds the images of a strip of Width-wide cells (the bitmap's width / Width of them); the
  // mask's white pixels are clear. Returns the first new index.
  Integer Add(TBitmap* image, TBitmap* mask);
  // The same with one colour standing for clear pixels.
  Integer AddMasked(TBitmap* image, TColor maskColor);
  Integer AddIcon(TIcon* icon);
  void Insert(Integer index, TBitmap* image, TBitmap* mask);
  void Replace(Integer index, TBitmap* image, TBitmap* mask);
  void Delete(Integer index);  // -1: all
  void Clear();
  // Through the image's alpha; a disabled image is drawn in light grey tones.
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled = true);
  // The image over the bitmap's current pixels, sized to the list.
  void GetBitmap(Integer index, TBitmap* image);
  void GetIcon(Integer index, TIcon* icon);
  const String& Names(Integer index) const;
  void SetNames(Integer index, const String& name);
  Integer IndexOfName(const String& name) const;
  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);
  TNotifyEvent OnChange;

 protected:
  void Change();

 private:
  void CheckIndex(Integer index, bool allowEnd = false) const;
  std::vector<TRawImage> Cut(TBitmap* image, TBitmap* mask, bool useColor, TColor maskColor) const;
  Integer fWidth = 16, fHeight = 16;
  std::vector<TRawImage> fImages;
  std::vector<String> fNames;
  std::vector<TChangeLink*> fLinks;
};

class TImageList : public TCustomImageList {
  PM_CLASS(TImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
  // CreateSize: a list of images of the given size.
  static TImageList* CreateSize(Integer width, Integer height);
};

// The picture a drag shows under the mouse, and the point of it the mouse holds.
class TDragImageList : public TCustomImageList {
  PM_CLASS(TDragImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
  TPoint DragHotspot() const { return fHotspot; }
  void SetDragHotspot(TPoint value) { fHotspot = value; }

 private:
  TPoint fHotspot;
};
