/*
 * Keeps image lists under names and hands them out to controls and bitmaps. Initialization creates
 * a description for each built-in strip and loads its images from a resource; other lists join by
 * registration and come with their images. Each description owns its list, so removing the
 * description or disposing the registry also ends the list. Lookups ignore case and go through one
 * search over the descriptions. The bitmap helper reaches the registry through the current style
 * and paints a single image out of a list.
 */
#include "controls/uPmImageListACe.h"

#include "controls/uNCLImage.h"
#include "runtime/iZOZStyle.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Resources.h"

PM_CLASS_IMPL(EImageListDescriptorAlreadyExists)
PM_CLASS_IMPL(EImageListACe)
PM_CLASS_IMPL(TNCLCustImageList)
PM_CLASS_IMPL(TNCLImageList)
PM_CLASS_IMPL(TPmImageListDescription)
PM_CLASS_IMPL(TPmImageListACe)

const Char* const rsImageListAlreadyRegistered = u"Pokus o druhou registraci ImageListu s názvem %s";
const Char* const rsImageListNotFound = u"ImageList se jménem '%s' neexistuje";

namespace {
constexpr size_t kPieceOffset = 6, kPieceSize = 3;
}  // namespace

// A block of 18 bytes or fewer leaves the piece empty, and WriteStoredData then leaves the
// writer's bytes as they are.
void TNCLCustImageList::ReadStoredData(const std::vector<uint8_t>& block) {
  fVariablePiece.clear();
  if (block.size() > 18) fVariablePiece.assign(block.begin() + kPieceOffset, block.begin() + kPieceOffset + kPieceSize);
}

void TNCLCustImageList::WriteStoredData(std::vector<uint8_t>& block) const {
  // The size limit matches the reading side, since size > 18 and size >= 19 are the same test.
  // Three bytes are overwritten in place and the block keeps its length.
  if (!fVariablePiece.empty() && block.size() >= 19)
    std::copy(fVariablePiece.begin(), fVariablePiece.end(), block.begin() + kPieceOffset);
}

// --- TPmImageListDescription ---

TPmImageListDescription::TPmImageListDescription(const String& AImageListName, Integer AGlyphcount, Integer AWidth,
                                                 Integer AHeight, const String& AResourceName, TColor AMaskColor,
                                                 NativeUInt AHInstance)
    : fImageListName(AImageListName),
      fGlyphcount(AGlyphcount),
      fWidth(AWidth),
      fHeight(AHeight),
      fResourceName(AResourceName),
      fMaskColor(AMaskColor),
      fHInstance(AHInstance) {}

TPmImageListDescription::~TPmImageListDescription() { FreeObj(fImageList); }

// The list is created without an owner component, so the destructor here is what frees it. Its
// size is set before loading because AddMasked cuts the strip into images of that width.
TNCLImageList* TPmImageListDescription::ImageList() {
  if (!fImageList) {
    fImageList = New<TNCLImageList>(nullptr);
    fImageList->SetWidth(fWidth);
    fImageList->SetHeight(fHeight);
    LoadImages();
  }
  return fImageList;
}

// An existing list is emptied and refilled rather than replaced, so pointers handed out earlier
// stay valid. When there is none yet, ImageList() already loads the images, and going on would add
// them twice.
void TPmImageListDescription::ReloadImages() {
  if (!fImageList) {
    ImageList();
    return;
  }
  fImageList->Clear();
  LoadImages();
}

void TPmImageListDescription::LoadImages() {
  String name = fResourceName;
  // With resource name Tools and colour 3 the bitmap Tools_3 is taken if it exists, otherwise
  // Tools. Zero or a negative colour goes straight to the plain name.
  if (fColorForACL > 0) {
    String variant = fResourceName + u"_" + IntToStr(fColorForACL);
    if (BuiltInBitmapExists(variant)) name = variant;
  }
  auto bitmap = NewOwned<TPmBitmap>();
  bitmap->LoadFromResourceName(HInstance(), name);
  bitmap->SetTransparentColor(clFuchsia);
  fImageList->AddMasked(bitmap.get(), fMaskColor);
}

// --- TPmImageListACe ---

void TPmImageListACe::DoInitialize() {
  inherited::DoInitialize();
  fColorForACL = 0;
  fImageListDesc.clear();
  ReLoadComponentImages();
}

// The descriptions are moved out first, so the registry is already empty while the lists are being
// destroyed.
void TPmImageListACe::DoDispose() {
  auto descs = std::move(fImageListDesc);
  fImageListDesc.clear();
  descs.clear();
  inherited::DoDispose();
}

// Serves both the first load and later reloads. SetColorForACL only stores its number; the
// built-in lists take it over when this runs.
void TPmImageListACe::ReLoadComponentImages() {
  for (const TBuiltInStrip& strip : BuiltInStrips()) {
    String name = strip.Name;
    if (!ImageListExists(name)) {
      // The one resource spelled otherwise than its list.
      String resource = name == u"MultigridInplaceEditorStyleImages" ? String(u"MultigridInPlaceEditorStyleImages") : name;
      AddDescription(NewOwned<TPmImageListDescription>(name, strip.Glyphs, strip.Width, strip.Height,
                                                               resource, clFuchsia));
    }
    TPmImageListDescription* desc = FindDescription(name);
    // The colour has to be passed on before the reload, because LoadImages picks the resource
    // variant by it.
    desc->fColorForACL = fColorForACL;
    desc->ReloadImages();
  }
}

void TPmImageListACe::RegisterImageList(const String& AImageListName, TNCLImageList* AImageList, Integer ANumGlyphs,
                                        TColor AMaskColor) {
  PM_ASSERT(!AImageListName.empty());
  PM_ASSERT(AImageList != nullptr);
  // The resource name stays empty because the images arrive with the list itself. Width and height
  // are copied from it.
  auto desc = NewOwned<TPmImageListDescription>(AImageListName, ANumGlyphs, AImageList->Width(),
                                                        AImageList->Height(), String(), AMaskColor);
  AddDescription(std::move(desc));
  // Owned only once it is in: a refused registration leaves the list with its caller.
  fImageListDesc.back()->fImageList = AImageList;
}

// Takes over the description; on a duplicate name the exception destroys it. RegisterImageList has
// not attached the caller's list at that point, so that list survives.
void TPmImageListACe::AddDescription(TOwned<TPmImageListDescription> desc) {
  String name = Trim(desc->fImageListName);
  PM_ASSERT(!name.empty());
  if (FindDescription(name)) throw EImageListDescriptorAlreadyExists(Format(rsImageListAlreadyRegistered, {desc->fImageListName}));
  fImageListDesc.push_back(std::move(desc));
}

// The pointer returned belongs to the registry. It survives later registrations, since the vector
// holds owners and not the objects themselves, but not the deletion of its entry.
TPmImageListDescription* TPmImageListACe::FindDescription(const String& name) {
  for (auto& d : fImageListDesc)
    if (SameText(d->fImageListName, name)) return d.get();
  return nullptr;
}

bool TPmImageListACe::ImageListExists(const String& AImageListName) { return FindDescription(AImageListName) != nullptr; }

// An unknown name gives null and leaves the decision to the caller, whereas a blank name is an
// assertion failure.
TNCLImageList* TPmImageListACe::GetImageList(const String& AName) {
  String name = Trim(AName);
  PM_ASSERT(!name.empty());
  TPmImageListDescription* desc = FindDescription(name);
  return desc ? desc->ImageList() : nullptr;
}

// Erasing the entry also frees its image list, so pointers to that list must no longer be in use.
// The loop has to end here because the erase invalidates the iterator. An unknown name changes
// nothing.
void TPmImageListACe::DeleteImageList(const String& AImageListName) {
  for (auto it = fImageListDesc.begin(); it != fImageListDesc.end(); ++it)
    if (SameText((*it)->fImageListName, AImageListName)) {
      fImageListDesc.erase(it);
      return;
    }
}

// An unknown name counts as one glyph, not zero.
Integer TPmImageListACe::GetGlyphCount(const String& AImageListName) {
  TPmImageListDescription* desc = FindDescription(AImageListName);
  return desc ? desc->fGlyphcount : 1;
}

// The target is emptied first, so an unknown name leaves it empty. Images are appended in the
// order of the indexes: 4, 1, 4 makes image 0 from 4, image 1 from 1 and image 2 from 4 again.
void TPmImageListACe::FillImageListWithImages(TNCLImageList* AImageList, const String& AGlobImageListName,
                                              std::span<const uint8_t> AIndexesList) {
  AImageList->Clear();
  auto icon = NewOwned<TIcon>();
  for (uint8_t index : AIndexesList) {
    // An unregistered name gives no list: its indexes are skipped.
    TNCLImageList* source = GetImageList(AGlobImageListName);
    if (!source) continue;
    source->GetIcon(index, icon.get());
    AImageList->AddIcon(icon.get());
  }
}

// --- TBitmapHelper ---

void TBitmapHelper::AssignFromNamedImageList(TBitmap* bitmap, const String& AImageListName, Integer AIndex) {
  IPtr<IPmStyle> style = GetPmStyle();
  IPtr<IPmImageListACe> registry;
  if (!style || style->QueryInterface(IPmImageListACe::IID, registry.out()) != S_OK || !registry) return;
  TNCLImageList* list = registry->GetImageList(AImageListName);
  // Raised before the bitmap is touched, so it keeps its old picture.
  if (!list) throw EImageListACe(Format(rsImageListNotFound, {AImageListName}));
  AssignFromImageList(bitmap, list, AIndex, clFuchsia);
}

void TBitmapHelper::AssignFromImageList(TBitmap* bitmap, TCustomImageList* AImageList, Integer AIndex,
                                        TColor ATransparentColor) {
  if (!AImageList || AIndex < 0 || AIndex >= AImageList->Count()) return;
  bitmap->SetSize(AImageList->Width(), AImageList->Height());
  TCanvas* canvas = bitmap->Canvas();
  // The ground is painted fuchsia before drawing, so pixels the image leaves out keep that colour.
  // The named-list route passes the same colour as transparent, which makes them see-through.
  canvas->Brush()->SetColor(clFuchsia);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(Rect(0, 0, bitmap->Width(), bitmap->Height()));
  AImageList->Draw(canvas, 0, 0, AIndex);
  bitmap->SetTransparent(true);
  // Fixed mode makes the colour given below count instead of one taken from the bitmap's own
  // pixels.
  bitmap->SetTransparentMode(tmFixed);
  bitmap->SetTransparentColor(ATransparentColor);
}
