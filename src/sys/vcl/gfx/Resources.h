// The built-in bitmap resources: the glyph strips of the named image lists and the stock
// icons. "ComponentImages" holds the edit buttons' own glyphs; the other strips are
// placeholder pictures with the exact geometry and fuchsia masks.
#pragma once

#include <span>

#include "sys/vcl/gfx/Pictures.h"

PM_DECLARE_EXCEPTION(EResNotFound, Exception, u"")

// Images in each placeholder strip.
constexpr Integer kBuiltInStripImages = 8;
// "ComponentImages": six images per glyph, in the states disabled, disabled and focused,
// normal, normal and focused, hot, hot and focused, from these first indexes on (the places
// between them stay empty).
constexpr Integer kDropDownGlyphs = 0, kCalendarGlyphs = 24, kFolderGlyphs = 30, kComponentImagesCount = 36;

struct TBuiltInStrip {
  const char16_t* Name;
  Integer Glyphs;  // glyphs side by side inside one image
  Integer Width;   // of one image
  Integer Height;
  Integer Images = kBuiltInStripImages;
};
// The 58 strips in registration order.
std::span<const TBuiltInStrip> BuiltInStrips();
// Loads the named resource (a strip, or a single picture such as "DBGARROW" or "DBEDIT_20X";
// case-insensitive; "<name>_<n>" names a colour variant, of which
// only "GridIndicators_1" exists); EResNotFound "Resource %s not found" otherwise.
void LoadBuiltInBitmap(const String& name, TBitmap* bitmap);
bool BuiltInBitmapExists(const String& name);

// Stock icons (32 x 32).
constexpr Integer IDI_HAND = 32513, IDI_QUESTION = 32514, IDI_EXCLAMATION = 32515, IDI_ASTERISK = 32516;
void LoadStockIcon(Integer id, TIcon* icon);  // EResNotFound for other ids
