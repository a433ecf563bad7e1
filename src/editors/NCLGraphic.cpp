/*
 * Recognises six image formats by comparing a few leading bytes, or a class name, with fixed
 * values, and creates the graphic object for the format found. The stream tests go through one
 * helper that reads at a fixed offset and puts the caller's position back, so they can be tried
 * one after another on the same stream. Detection yields a TGraphicType, which the creating
 * functions turn into an object. The type's numeric value also indexes the tables, so the enum and
 * the tables must keep the same order.
 */
#include "editors/NCLGraphic.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "controls/uNCLImage.h"
#include "runtime/iZOZStreams.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/system/ScopeExit.h"

namespace {
struct TSignature {
  // Counted from the start of the stream. PNG uses 1: its first byte is skipped and the three
  // after it are compared.
  Int64 Position;
  std::initializer_list<Byte> Bytes;
};
// In detection order; indexed by type - 1.
const std::array<TSignature, 6> Signatures = {{
    {0, {0x47, 0x49, 0x46, 0x38}},  // gtGif
    {0, {0x42, 0x4D}},              // gtBmp
    {0, {0xFF, 0xD8}},              // gtJpg
    {1, {0x50, 0x4E, 0x47}},        // gtPng
    {0, {0x00, 0x00, 0x01, 0x00}},  // gtIco
    {0, {0x01, 0x00}},              // gtEmf
}};
// The assertion lines of the stream tests, in the order of the types.
constexpr std::array<int, 6> AssertLines = {163, 178, 193, 208, 221, 236};

[[noreturn]] void GraphicAssert(int ALine) { AssertFailed(String(), "iNCLGraphic", ALine); }

// AType must not be gtUnknown, whose value 0 would become a huge unsigned index. gtPng, for
// example, is 4 and uses entry 3 of both tables.
bool Matches(TStream* AStream, TGraphicType AType) {
  std::size_t index = static_cast<std::size_t>(AType) - 1;
  if (!AStream) GraphicAssert(AssertLines[index]);
  const TSignature& sig = Signatures[index];
  Int64 saved = AStream->GetPosition();
  TBytes bytes;
  {
    // Puts the position back on the normal path and also when the read throws.
    TScopeExit atEnd([&] { AStream->SetPosition(saved); });
    bytes = ZOZStream::ReadBytes(AStream, sig.Position, static_cast<Integer>(sig.Bytes.size()), false);
  }
  // The size test comes first, so when fewer bytes come back than the signature has, the answer is
  // false and std::equal never runs past their end.
  return bytes.size() == sig.Bytes.size() && std::equal(sig.Bytes.begin(), sig.Bytes.end(), bytes.begin());
}

bool OneOf(const String& AName, std::initializer_list<const char16_t*> ANames) {
  for (const char16_t* n : ANames)
    if (AName == n) return true;
  return false;
}
}  // namespace

bool NCLGraphic::IsItGif(TStream* AStream) { return Matches(AStream, gtGif); }
bool NCLGraphic::IsItBmp(TStream* AStream) { return Matches(AStream, gtBmp); }
bool NCLGraphic::IsItJpg(TStream* AStream) { return Matches(AStream, gtJpg); }
bool NCLGraphic::IsItPng(TStream* AStream) { return Matches(AStream, gtPng); }
bool NCLGraphic::IsItIco(TStream* AStream) { return Matches(AStream, gtIco); }
bool NCLGraphic::IsItEmf(TStream* AStream) { return Matches(AStream, gtEmf); }

bool NCLGraphic::IsItIco(const TBytes& AData) {
  if (AData.empty()) return false;
  // Comparing from the first byte works because the icon signature's offset is 0.
  const auto& sig = Signatures[gtIco - 1].Bytes;
  return AData.size() >= sig.size() && std::equal(sig.begin(), sig.end(), AData.begin());
}

bool NCLGraphic::IsItGif(const String& AClassName) { return OneOf(AClassName, {u"TGIFImage"}); }
bool NCLGraphic::IsItBmp(const String& AClassName) { return OneOf(AClassName, {u"TBitmap"}); }
bool NCLGraphic::IsItJpg(const String& AClassName) { return OneOf(AClassName, {u"TJPEGImage", u"TPmGDIPPicture"}); }
// The layer's own PNG class is spelled differently from the library's.
bool NCLGraphic::IsItPng(const String& AClassName) { return OneOf(AClassName, {u"TPNGImage", u"TPngImage"}); }
bool NCLGraphic::IsItIco(const String& AClassName) { return OneOf(AClassName, {u"TIcon"}); }
bool NCLGraphic::IsItEmf(const String& AClassName) { return OneOf(AClassName, {u"TMetafile"}); }

bool NCLGraphic::IsItImage(TStream* AStream) { return GetImageGraphicType(AStream) != gtUnknown; }

TGraphicType NCLGraphic::GetImageGraphicType(TStream* AStream) {
  // A stream starting 89 50 4E 47 fails the first three tests at offset 0 and matches PNG at
  // offset 1. A null stream asserts in the GIF test.
  for (TGraphicType t : {gtGif, gtBmp, gtJpg, gtPng, gtIco, gtEmf})
    if (Matches(AStream, t)) return t;
  return gtUnknown;
}

TGraphicType NCLGraphic::GetImageGraphicType(const String& AClassName) {
  if (IsItGif(AClassName)) return gtGif;
  if (IsItBmp(AClassName)) return gtBmp;
  if (IsItJpg(AClassName)) return gtJpg;
  if (IsItPng(AClassName)) return gtPng;
  if (IsItIco(AClassName)) return gtIco;
  if (IsItEmf(AClassName)) return gtEmf;
  return gtUnknown;
}

TGraphic* NCLGraphic::NewGraphic(TGraphicType AGraphicType) {
  switch (AGraphicType) {
    case gtGif: return New<TGIFImage>();
    case gtBmp: return New<TBitmap>();
    // Both JPEG class names lead here, so asking for TJPEGImage by name gives a TPmGDIPPicture.
    case gtJpg: return New<TPmGDIPPicture>();
    case gtPng: return New<TPNGImage>();
    case gtIco: return New<TIcon>();
    case gtEmf: return New<TMetafile>();
    default: return nullptr;
  }
}

TGraphic* NCLGraphic::NewGraphic(const String& AClassName) { return NewGraphic(GetImageGraphicType(AClassName)); }

TGraphic* NCLGraphic::NewGraphic(TStream* AStream, bool ALoadFromStream) {
  if (!AStream) GraphicAssert(90);
  Int64 saved = AStream->GetPosition();
  TGraphic* graphic = nullptr;
  {
    // Covers an exception while creating or loading: the half-made graphic is freed and the
    // position restored before the exception goes on to the caller.
    TScopeExit undo([&] {
      FreeAndNil(graphic);
      AStream->SetPosition(saved);
    });
    graphic = NewGraphic(GetImageGraphicType(AStream));
    if (graphic) {
      AStream->SetPosition(0);
      if (ALoadFromStream) graphic->LoadFromStream(AStream);
    }
    // From here the graphic belongs to the caller. Without the dismissal the guard would free it
    // and a null pointer would be returned.
    undo.Dismiss();
  }
  AStream->SetPosition(saved);
  return graphic;
}
