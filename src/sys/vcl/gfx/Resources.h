// The built-in bitmap resources: the glyph strips of the named image lists and the stock
// icons, generated as placeholder pictures with the exact geometry and fuchsia masks.
#pragma once

#include <span>

#include "sys/vcl/gfx/Pictures.h"

PM_DECLARE_EXCEPTION(EResNotFound, Exception, u"")

struct TBuiltInStrip {
  const char16_t* Name;
  Integer Glyphs;  // glyphs side by side inside one image
  Integer Width;   // of one image
  Integer Height;
};
// The 58 strips in registration order.
std::span<const TBuiltInStrip> BuiltInStrips();
// Images in each generated strip.
constexpr Integer kBuiltInStripImages = 8;
// Loads the named resource (case-insensitive; "<name>_<n>" names a colour variant, of which
// only "GridIndicators_1" exists); EResNotFound "Resource %s not found" otherwise.
void LoadBuiltInBitmap(const String& name, TBitmap* bitmap);
bool BuiltInBitmapExists(const String& name);

// Stock icons (32 x 32).
constexpr Integer IDI_HAND = 32513, IDI_QUESTION = 32514, IDI_EXCLAMATION = 32515, IDI_ASTERISK = 32516;
void LoadStockIcon(Integer id, TIcon* icon);  // EResNotFound for other ids
