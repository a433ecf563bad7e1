/*
 * Converts text between code pages, adding a table-driven page 895 to the encodings the run-time
 * library supplies. NewEncoding chooses between the two, and the code-page forms of Convert and
 * WritePreamble get their encodings from it. InitializeZOZEncoding sets up the shared national
 * encoding for page 1250; before that call and after FinalizeZOZEncoding, NationalEncoding answers
 * with the ANSI encoding instead.
 */
#include "runtime/iZOZEncoding.h"

#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(ENRLEncoding)
PM_CLASS_IMPL(TPmCustomEncoding)
PM_CLASS_IMPL(TPmEncodingCP895)

namespace {

// Entry i is the character of byte 0x80 + i, so the order of the entries is the encoding itself.
// DoGetBytes searches the same table in reverse, so a character entered twice would encode only to
// its lower byte.
const Char kCP895High[128] = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D, 0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA, 0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4, 0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x03BC, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x2205, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x2218, 0x00B7, 0x2219, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Must match the text EncodingName returns, its three spaces included, or the page could not be
// created by its own name.
const Char* const kKamenicky = u"895   (Kamenicky)";
// Owned by this unit: created in InitializeZOZEncoding, freed in FinalizeZOZEncoding, and lent out
// by NationalEncoding.
TEncoding* gNationalEncoding = nullptr;

}  // namespace

Integer ZOZEncoding::NationalCodePage = 0;

// --- TPmCustomEncoding ---

TBytes TPmCustomEncoding::DoGetBytes(std::u16string_view s) const {
  Char table[128];
  GetTable(table);
  // One byte for each UTF-16 unit, so the size is known beforehand; a surrogate pair takes two
  // bytes.
  TBytes out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c < 0x80) {
      out[i] = static_cast<Byte>(c);
      continue;
    }
    int found = -1;
    // The search stops at the first hit. Character 0x00FC is found at k = 1 and becomes byte 0x81.
    for (int k = 0; k < 128 && found < 0; ++k)
      if (table[k] == c) found = k;
    // With the default ReplaceUnmapped, 0x20AC is written as 0xAC, so an unmapped character does
    // not survive a round trip.
    out[i] = found >= 0 ? static_cast<Byte>(0x80 + found) : ReplaceUnmapped(c);
  }
  return out;
}

String TPmCustomEncoding::DoGetString(const Byte* bytes, size_t count) const {
  Char table[128];
  GetTable(table);
  String out(count, u'\0');
  for (size_t i = 0; i < count; ++i) out[i] = bytes[i] < 0x80 ? bytes[i] : table[bytes[i] - 0x80];
  return out;
}

TEncoding* TPmEncodingCP895::Clone() const { return New<TPmEncodingCP895>(); }

void TPmEncodingCP895::GetTable(Char (&table)[128]) const {
  for (int i = 0; i < 128; ++i) table[i] = kCP895High[i];
}

// --- ZOZEncoding ---

TEncoding* ZOZEncoding::NewEncoding(Integer codePage) {
  // Page 895 is answered here, before the library is asked.
  if (codePage == 895) return New<TPmEncodingCP895>();
  try {
    return TEncoding::GetEncoding(codePage);
  } catch (const Exception& e) {
    // Callers have one exception type to catch; the library's own message is kept in the brackets.
    throw ENRLEncoding(Format(u"Není možné vytvořit třídu pro kódovou stránku %d. [%s]", {codePage, e.Message()}));
  }
}

TEncoding* ZOZEncoding::NewEncoding(const String& encodingName) {
  if (encodingName == kKamenicky) return New<TPmEncodingCP895>();
  try {
    return TEncoding::GetEncoding(encodingName);
  } catch (const Exception& e) {
    throw ENRLEncoding(Format(u"Není možné vytvořit třídu pro kódování %s. [%s]", {encodingName, e.Message()}));
  }
}

TBytes ZOZEncoding::Convert(const TBytes& bytes, const TEncoding* source, const TEncoding* destination) {
  return TEncoding::Convert(source, destination, bytes);
}

TBytes ZOZEncoding::Convert(const TBytes& bytes, Integer sourceCodePage, Integer destinationCodePage) {
  // Both encodings are owned locally, so the first is released even when creating the second
  // throws.
  TOwned<TEncoding> source(NewEncoding(sourceCodePage));
  TOwned<TEncoding> destination(NewEncoding(destinationCodePage));
  return Convert(bytes, source.get(), destination.get());
}

TBytes ZOZEncoding::Convert(const String& s, Integer destinationCodePage) {
  PM_ASSERT(destinationCodePage != -1);
  // Page 1200 is UTF-16 little-endian, which these bytes already are, so no second conversion is
  // needed.
  if (destinationCodePage == 1200) return TEncoding::Unicode()->GetBytes(s);
  return Convert(TEncoding::Unicode()->GetBytes(s), 1200, destinationCodePage);
}

TBytes ZOZEncoding::Convert(const String& s, const TEncoding* encoding) { return encoding->GetBytes(s); }

void ZOZEncoding::WritePreamble(TStream* stream, Integer codePage) {
  if (!stream) throw ENRLEncoding(u"Nelze zapsat preamble do nevytvořeného streamu.");
  // A byte-order mark counts only as the first bytes of the data.
  if (stream->GetPosition() != 0) throw ENRLEncoding(u"Pro zápis preamble musí být stream nastaven na pozici 0.");
  TOwned<TEncoding> e(NewEncoding(codePage));
  TBytes bom = e->GetPreamble();
  if (!bom.empty()) stream->WriteBuffer(bom);
}

Integer ZOZEncoding::ConsoleCodePage() { return 65001; }

String ZOZEncoding::RemoveDiacritics(const String& s) {
  if (s.empty()) return s;
  // NFD splits 0x010D into "c" and the combining mark 0x030C, which the loop then drops. Letters
  // without a decomposition, such as 0x0142, stay as they are.
  String decomposed = NormalizeText(s, TNormalizationForm::NFD);
  String out;
  out.reserve(decomposed.size());
  for (Char c : decomposed)
    if (!IsNonSpacingMark(c)) out.push_back(c);
  return out;
}

String ZOZEncoding::CorrectToAnsiCharacters(const String& s) {
  if (s.empty()) return s;
  String composed;
  try {
    // Composed first because page 1250 holds whole accented letters, not separate combining marks.
    composed = NormalizeText(s, TNormalizationForm::NFC);
  } catch (const EConvertError&) {
    throw PmError(Format(u"Chyba při normalizaci řetězce, kód: %d", {-1}));
  }
  TEncoding* e = NationalEncoding();
  // The round trip leaves only what the national page can express.
  return e->GetString(e->GetBytes(composed));
}

TEncoding* ZOZEncoding::NationalEncoding() { return gNationalEncoding ? gNationalEncoding : TEncoding::ANSI(); }

// --- CFxLocalization ---

String CFxLocalization::CountryCode(TKind kind) {
  switch (kind) {
    case lkCzech: return u"CZ";
    case lkSlovak: return u"SK";
    case lkSwitzer: return u"CH";
  }
  // Reached only by a value outside the enumeration.
  return String();
}

String CFxLocalization::CountryCode() { return CountryCode(Kind()); }

String CFxLocalization::UnknownLocalizationText() {
  return Format(u"Unknown national localization %0:s", {CountryCode()});
}

// --- Unit ---

void InitializeZOZEncoding() {
  ZOZEncoding::NationalCodePage = 1250;
  gNationalEncoding = ZOZEncoding::NewEncoding(1250);
  AddThreadFinalizeProc(ReleaseThreadTextServices);
}

void FinalizeZOZEncoding() {
  RemoveThreadFinalizeProc(ReleaseThreadTextServices);
  TEncoding* e = gNationalEncoding;
  // Cleared before the object is freed, so a later NationalEncoding call gets the ANSI encoding
  // and not a dangling pointer.
  gNationalEncoding = nullptr;
  FreeObj(e);
}
