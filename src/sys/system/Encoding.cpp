#include "sys/system/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TEncoding)
PM_CLASS_IMPL(TMBCSEncoding)
PM_CLASS_IMPL(TUTF8Encoding)
PM_CLASS_IMPL(TUnicodeEncoding)
PM_CLASS_IMPL(TBigEndianUnicodeEncoding)

struct TEncodingAccess {
  static TEncoding* MakeStandard(TEncoding* e) {
    e->fStandard = true;
    return e;
  }
};

namespace {

// Code pages whose converter names do not follow "windows-N", "cpN" or "ibm-N".
const struct {
  Integer codePage;
  const char* name;
} kNamedPages[] = {
    {20127, "US-ASCII"},    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {20866, "KOI8-R"},      {21866, "KOI8-U"},      {932, "windows-31j"},   {936, "windows-936"},
    {949, "windows-949"},   {950, "windows-950"},   {51932, "EUC-JP"},      {50220, "ISO-2022-JP"},
    {54936, "GB18030"},     {10000, "macintosh"},   {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
    {65000, "UTF-7"},
};

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr c(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err)) return nullptr;
  return c;
}

bool ConverterExists(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  const char* canonical = ucnv_getCanonicalName(name.c_str(), "", &err);
  if (U_SUCCESS(err) && canonical && *canonical) return true;
  return OpenConverter(name) != nullptr;
}

struct SetCloser {
  void operator()(USet* s) const { uset_close(s); }
};
std::mutex gSetsLock;
std::map<std::string, std::unique_ptr<USet, SetCloser>>& Sets() {
  static std::map<std::string, std::unique_ptr<USet, SetCloser>> sets;
  return sets;
}

// The characters a converter can write (round trip and fallback), one set per page.
// Sets stay until ReleaseEncodingCaches, so callers may use them without the lock.
const USet* MappableSet(const std::string& converter) {
  std::lock_guard<std::mutex> guard(gSetsLock);
  auto& sets = Sets();
  auto it = sets.find(converter);
  if (it != sets.end()) return it->second.get();
  ConverterPtr c = OpenConverter(converter);
  std::unique_ptr<USet, SetCloser> set(uset_openEmpty());
  if (c) {
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getUnicodeSet(c.get(), set.get(), UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  }
  uset_freeze(set.get());
  return sets.emplace(converter, std::move(set)).first->second.get();
}

// Letters that have no decomposition but an obvious plain form.
UChar32 PlainLetter(UChar32 c) {
  switch (c) {
    case 0x00F8: return u'o';
    case 0x00D8: return u'O';
    case 0x0111: return u'd';
    case 0x0110: return u'D';
    case 0x0127: return u'h';
    case 0x0126: return u'H';
    case 0x0167: return u't';
    case 0x0166: return u'T';
    case 0x0142: return u'l';
    case 0x0141: return u'L';
    case 0x0131: return u'i';
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return u'\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return u'"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return u'-';
    default: return -1;
  }
}

// The closest text the set holds for c: the character itself, its compatibility
// decomposition without marks, a plain letter, else "?".
void AppendBestFit(String& out, UChar32 c, const USet* set) {
  if (uset_contains(set, c)) {
    Char buf[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(buf, n, c);
    out.append(buf, static_cast<size_t>(n));
    return;
  }
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&err);
  if (U_SUCCESS(err)) {
    UChar decomposition[32];
    int32_t len = unorm2_getDecomposition(nfkd, c, decomposition, 32, &err);
    if (U_SUCCESS(err) && len > 0) {
      String plain;
      bool ok = true;
      for (int32_t i = 0; i < len && ok;) {
        UChar32 d;
        U16_NEXT(decomposition, i, len, d);
        if (u_charType(d) == U_NON_SPACING_MARK) continue;
        if (uset_contains(set, d)) {
          Char buf[2];
          int32_t n = 0;
          U16_APPEND_UNSAFE(buf, n, d);
          plain.append(buf, static_cast<size_t>(n));
        } else {
          ok = false;
        }
      }
      if (ok && !plain.empty()) {
        out += plain;
        return;
      }
    }
  }
  UChar32 p = PlainLetter(c);
  out.push_back(p >= 0 && uset_contains(set, p) ? static_cast<Char>(p) : u'?');
}

TEncoding* Standard(int which) {
  // Shared for the life of the process; FreeObj on them does nothing.
  static const std::unique_ptr<TEncoding> instances[] = {
      std::unique_ptr<TEncoding>(TEncodingAccess::MakeStandard(new TMBCSEncoding(20127))),
      std::unique_ptr<TEncoding>(TEncodingAccess::MakeStandard(new TUTF8Encoding())),
      std::unique_ptr<TEncoding>(TEncodingAccess::MakeStandard(new TUnicodeEncoding())),
      std::unique_ptr<TEncoding>(TEncodingAccess::MakeStandard(new TBigEndianUnicodeEncoding())),
      std::unique_ptr<TEncoding>(TEncodingAccess::MakeStandard(new TMBCSEncoding(1250))),
  };
  return instances[which].get();
}

bool StartsWith(const TBytes& bytes, const TBytes& prefix) {
  return !prefix.empty() && bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

namespace {
std::atomic<Integer> gDefaultSystemCodePage{1250};
}
void ReleaseEncodingCaches() {
  std::lock_guard<std::mutex> guard(gSetsLock);
  Sets().clear();
}

Integer DefaultSystemCodePage() { return gDefaultSystemCodePage.load(); }
void SetDefaultSystemCodePage(Integer codePage) { gDefaultSystemCodePage.store(codePage); }

// --- TEncoding ---

TBytes TEncoding::GetBytes(std::u16string_view s) const { return s.empty() ? TBytes() : DoGetBytes(s); }

String TEncoding::GetString(const TBytes& bytes) const { return GetString(bytes.data(), bytes.size()); }

String TEncoding::GetString(const void* bytes, size_t count) const {
  return count == 0 ? String() : DoGetString(static_cast<const Byte*>(bytes), count);
}

String TEncoding::GetString(const TBytes& bytes, Integer index, Integer count) const {
  if (index < 0 || count < 0 || static_cast<size_t>(index) + static_cast<size_t>(count) > bytes.size())
    throw EArgumentOutOfRangeException();
  return GetString(bytes.data() + index, static_cast<size_t>(count));
}

Integer TEncoding::GetByteCount(std::u16string_view s) const { return static_cast<Integer>(GetBytes(s).size()); }

Integer TEncoding::GetCharCount(const TBytes& bytes) const { return Length(GetString(bytes)); }

String TEncoding::EncodingName() const { return IntToStr(CodePage()); }

void TEncoding::Destroy() {
  if (!fStandard) inherited::Destroy();
}

TEncoding* TEncoding::ASCII() { return Standard(0); }
TEncoding* TEncoding::UTF8() { return Standard(1); }
TEncoding* TEncoding::Unicode() { return Standard(2); }
TEncoding* TEncoding::BigEndianUnicode() { return Standard(3); }
TEncoding* TEncoding::ANSI() { return Standard(4); }
TEncoding* TEncoding::Default() { return Standard(4); }

bool TEncoding::IsStandardEncoding(const TEncoding* e) { return e && e->fStandard; }

void TEncoding::FreeEncoding(TEncoding* e) {
  if (!IsStandardEncoding(e)) FreeObj(e);
}

std::string TEncoding::ConverterName(Integer codePage) {
  for (const auto& p : kNamedPages)
    if (p.codePage == codePage) return p.name;
  if (codePage <= 0) return {};
  std::string n = std::to_string(codePage);
  for (const char* prefix : {"windows-", "cp", "ibm-"}) {
    std::string name = prefix + n;
    if (ConverterExists(name)) return name;
  }
  return {};
}

TEncoding* TEncoding::GetEncoding(Integer codePage) {
  switch (codePage) {
    case 65001: return New<TUTF8Encoding>();
    case 1200: return New<TUnicodeEncoding>();
    case 1201: return New<TBigEndianUnicodeEncoding>();
    default: return New<TMBCSEncoding>(codePage);
  }
}

TEncoding* TEncoding::GetEncoding(const String& name) {
  String n = LowerCase(Trim(name));
  if (n == u"utf-8" || n == u"utf8") return New<TUTF8Encoding>();
  if (n == u"utf-16" || n == u"utf-16le" || n == u"unicode") return New<TUnicodeEncoding>();
  if (n == u"utf-16be" || n == u"unicodefffe") return New<TBigEndianUnicodeEncoding>();
  // "windows-1250" and "cp1250" name a code page: the same converter as the number gives.
  for (const char16_t* prefix : {u"windows-", u"cp"}) {
    Integer cp;
    if (StartsStr(prefix, n) && TryStrToInt(n.substr(String(prefix).size()), cp) && cp > 0 &&
        IsDigit(n[String(prefix).size()]))
      return GetEncoding(cp);
  }
  std::string ascii = ToAscii(Trim(name));
  UErrorCode err = U_ZERO_ERROR;
  const char* canonical = ascii.empty() || ascii.find('?') != std::string::npos
                              ? nullptr
                              : ucnv_getCanonicalName(ascii.c_str(), "", &err);
  if (U_FAILURE(err) || !canonical || !*canonical) {
    err = U_ZERO_ERROR;
    ConverterPtr c = ascii.empty() ? nullptr : OpenConverter(ascii);
    canonical = c ? ucnv_getName(c.get(), &err) : nullptr;
    if (!canonical) throw EEncodingError(Format(u"Unknown encoding name '%s'", {name}));
  }
  std::string canon = canonical;
  // A code page that names the same converter.
  for (const auto& p : kNamedPages) {
    UErrorCode e2 = U_ZERO_ERROR;
    const char* pc = ucnv_getCanonicalName(p.name, "", &e2);
    if (U_SUCCESS(e2) && pc && canon == pc) return New<TMBCSEncoding>(p.codePage, p.name);
  }
  UErrorCode e3 = U_ZERO_ERROR;
  uint16_t count = ucnv_countAliases(canon.c_str(), &e3);
  for (const char* prefix : {"windows-", "cp", "ibm-"}) {
    size_t plen = std::strlen(prefix);
    for (uint16_t i = 0; i < count; ++i) {
      UErrorCode e4 = U_ZERO_ERROR;
      const char* alias = ucnv_getAlias(canon.c_str(), i, &e4);
      if (U_FAILURE(e4) || !alias || std::strncmp(alias, prefix, plen) != 0) continue;
      Integer cp;
      if (TryStrToInt(FromAscii(alias + plen), cp) && cp > 0) return New<TMBCSEncoding>(cp, canon);
    }
  }
  throw EEncodingError(Format(u"Unknown encoding name '%s'", {name}));
}

TBytes TEncoding::Convert(const TEncoding* source, const TEncoding* destination, const TBytes& bytes) {
  return destination->GetBytes(source->GetString(bytes));
}

Integer TEncoding::GetBufferEncoding(const TBytes& bytes, TEncoding*& encoding, TEncoding* defaultEncoding) {
  if (encoding) {
    TBytes p = encoding->GetPreamble();
    return StartsWith(bytes, p) ? static_cast<Integer>(p.size()) : 0;
  }
  for (TEncoding* e : {UTF8(), Unicode(), BigEndianUnicode()}) {
    TBytes p = e->GetPreamble();
    if (StartsWith(bytes, p)) {
      encoding = e;
      return static_cast<Integer>(p.size());
    }
  }
  encoding = defaultEncoding ? defaultEncoding : Default();
  return 0;
}

// --- TMBCSEncoding ---

TMBCSEncoding::TMBCSEncoding(Integer codePage) : TMBCSEncoding(codePage, ConverterName(codePage)) {}

TMBCSEncoding::TMBCSEncoding(Integer codePage, const std::string& converterName)
    : fCodePage(codePage), fConverter(converterName) {
  ConverterPtr c = converterName.empty() ? nullptr : OpenConverter(converterName);
  if (!c) throw EEncodingError(Format(u"Code page %d is not available", {codePage}));
  fMaxCharSize = ucnv_getMaxCharSize(c.get());
}

Integer TMBCSEncoding::GetMaxByteCount(Integer charCount) const { return (charCount + 1) * fMaxCharSize; }

String TMBCSEncoding::EncodingName() const { return Format(u"%d  (%s)", {fCodePage, FromAscii(fConverter)}); }

TEncoding* TMBCSEncoding::Clone() const { return New<TMBCSEncoding>(fCodePage, fConverter); }

TBytes TMBCSEncoding::DoGetBytes(std::u16string_view s) const {
  const USet* set = MappableSet(fConverter);
  // Replace what the page lacks first, so the converter meets only mappable text.
  String fitted;
  fitted.reserve(s.size());
  const Char* p = s.data();
  int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(p, i, n, c);
    if (U_IS_SURROGATE(c)) fitted.push_back(u'?');
    else AppendBestFit(fitted, c, set);
  }
  ConverterPtr cnv = OpenConverter(fConverter);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFallback(cnv.get(), true);
  ucnv_setSubstChars(cnv.get(), "?", 1, &err);
  err = U_ZERO_ERROR;
  std::string out(static_cast<size_t>(fitted.size()) * static_cast<size_t>(fMaxCharSize) + 16, '\0');
  int32_t len = ucnv_fromUChars(cnv.get(), out.data(), static_cast<int32_t>(out.size()), fitted.data(),
                                static_cast<int32_t>(fitted.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(len) + 1);
    err = U_ZERO_ERROR;
    len = ucnv_fromUChars(cnv.get(), out.data(), static_cast<int32_t>(out.size()), fitted.data(),
                          static_cast<int32_t>(fitted.size()), &err);
  }
  if (U_FAILURE(err)) throw EEncodingError(Format(u"Conversion to code page %d failed", {fCodePage}));
  return TBytes(out.begin(), out.begin() + len);
}

String TMBCSEncoding::DoGetString(const Byte* bytes, size_t count) const {
  if (count > 0x3FFFFFFF) throw EEncodingError(u"Text too long");
  ConverterPtr cnv = OpenConverter(fConverter);
  UErrorCode err = U_ZERO_ERROR;
  String out(count * 2 + 2, u'\0');
  int32_t len = ucnv_toUChars(cnv.get(), out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const char*>(bytes), static_cast<int32_t>(count), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(len) + 1);
    err = U_ZERO_ERROR;
    len = ucnv_toUChars(cnv.get(), out.data(), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const char*>(bytes), static_cast<int32_t>(count), &err);
  }
  if (U_FAILURE(err)) throw EEncodingError(Format(u"Conversion from code page %d failed", {fCodePage}));
  out.resize(static_cast<size_t>(len));
  return out;
}

// --- Unicode forms ---

TEncoding* TUTF8Encoding::Clone() const { return New<TUTF8Encoding>(); }

TBytes TUTF8Encoding::DoGetBytes(std::u16string_view s) const {
  UTF8String u = StringToUTF8(s);
  return TBytes(u.begin(), u.end());
}

String TUTF8Encoding::DoGetString(const Byte* bytes, size_t count) const {
  return UTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

TEncoding* TUnicodeEncoding::Clone() const { return New<TUnicodeEncoding>(); }

TBytes TUnicodeEncoding::DoGetBytes(std::u16string_view s) const {
  TBytes out(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<Byte>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<Byte>(s[i] >> 8);
  }
  return out;
}

// An odd last byte has no character and becomes U+FFFD.
String TUnicodeEncoding::DoGetString(const Byte* bytes, size_t count) const {
  String out(count / 2 + count % 2, u'\0');
  for (size_t i = 0; i + 1 < count; i += 2) out[i / 2] = static_cast<Char>(bytes[i] | (bytes[i + 1] << 8));
  if (count % 2) out.back() = 0xFFFD;
  return out;
}

TEncoding* TBigEndianUnicodeEncoding::Clone() const { return New<TBigEndianUnicodeEncoding>(); }

TBytes TBigEndianUnicodeEncoding::DoGetBytes(std::u16string_view s) const {
  TBytes out(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<Byte>(s[i] >> 8);
    out[2 * i + 1] = static_cast<Byte>(s[i] & 0xFF);
  }
  return out;
}

String TBigEndianUnicodeEncoding::DoGetString(const Byte* bytes, size_t count) const {
  String out(count / 2 + count % 2, u'\0');
  for (size_t i = 0; i + 1 < count; i += 2) out[i / 2] = static_cast<Char>((bytes[i] << 8) | bytes[i + 1]);
  if (count % 2) out.back() = 0xFFFD;
  return out;
}
