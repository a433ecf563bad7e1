/*
 * Converts between UTF-16 text and bytes: the Unicode forms by direct code, other code pages
 * through ICU converters. Code-page data is built once and shared by converter name, while the
 * converters belong to the thread that opened them. A conversion takes the ASCII run and the byte
 * tables first and gives the converter what is left; its callback then writes the closest text for
 * characters the page lacks. One lock guards the page map and the list of thread sets, and a
 * generation number tells a thread that its set was freed.
 */
#include "sys/system/Encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <pthread.h>

#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TEncoding)
PM_CLASS_IMPL(TMBCSEncoding)
PM_CLASS_IMPL(TUTF8Encoding)
PM_CLASS_IMPL(TUnicodeEncoding)
PM_CLASS_IMPL(TBigEndianUnicodeEncoding)

struct TEncodingAccess {
  // Sets the flag that Destroy and FreeEncoding test, so a shared instance survives a caller that
  // frees it.
  static TEncoding* MakeStandard(TEncoding* e) {
    e->fStandard = true;
    return e;
  }
};

namespace {

// Code pages whose converter names do not follow "windows-N", "cpN" or "ibm-N".
const struct {
  // ConverterName searches this table before it builds any name from the number, so an entry here
  // wins over a "windows-N" converter of the same number.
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

// Null means the name did not open; otherwise the result owns the converter and closes it when it
// goes out of scope.
ConverterPtr OpenConverter(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr c(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err)) return nullptr;
  return c;
}

// The alias lookup is the cheap test. A name it does not settle is tried by really opening the
// converter.
bool ConverterExists(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  const char* canonical = ucnv_getCanonicalName(name.c_str(), "", &err);
  if (U_SUCCESS(err) && canonical && *canonical) return true;
  return OpenConverter(name) != nullptr;
}

// Per code page: what the converter can write and tables for the single-byte pages, made
// once; per thread: the converters themselves (a converter is not safe to share).
struct TPageData {
  // Kept so that ThreadConverter can tell apart entries that share a code page number but use
  // different converters.
  std::string converter;
  Integer maxCharSize = 1;
  USet* set = nullptr;  // what the page can write (round trip and fallback), frozen
  // Bytes and characters below 0x80 map to themselves and the page keeps no state, so
  // ASCII runs need no converter.
  bool asciiSame = false;
  // Single-byte pages: each byte's character, and each character's byte (two levels by
  // high byte; an entry is 0x100 | byte, 0 for none).
  bool byteTables = false;
  Char toUnicode[256] = {};
  std::unique_ptr<uint16_t[]> fromUnicode[256];

  ~TPageData() {
    if (set) uset_close(set);
  }
  // Threads call this without a lock, which the freezing of the set allows.
  bool Mappable(UChar32 c) const { return uset_contains(set, c); }
  // The 0x100 flag tells a character that maps to byte 0 from one that has no byte: entry 0x100
  // answers 0, entry 0x1F8 answers 0xF8, entry 0 or an absent row answers -1.
  int ByteOf(Char c) const {
    const uint16_t* row = fromUnicode[c >> 8].get();
    return row && row[c & 0xFF] ? row[c & 0xFF] & 0xFF : -1;
  }
};


// Types not listed keep both shortcuts off. In an escape-driven encoding such as ISO-2022 the
// meaning of a byte depends on what came before it, so it cannot be looked up alone.
bool StatelessType(UConverterType t) {
  return t == UCNV_SBCS || t == UCNV_MBCS || t == UCNV_LATIN_1 || t == UCNV_US_ASCII;
}

// Fills the page in stages and returns as soon as a shortcut is ruled out, with the flags for the
// later stages still false. A page returned early is complete and usable; its texts just go
// through the converter.
std::unique_ptr<TPageData> MakePageData(const std::string& converter) {
  ConverterPtr c = OpenConverter(converter);
  if (!c) return nullptr;
  auto page = std::make_unique<TPageData>();
  page->converter = converter;
  page->maxCharSize = ucnv_getMaxCharSize(c.get());
  page->set = uset_openEmpty();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_getUnicodeSet(c.get(), page->set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  uset_freeze(page->set);
  const int32_t ranges = uset_getItemCount(page->set);

  const UConverterType type = ucnv_getType(c.get());
  if (!StatelessType(type)) return page;
  // Decoding: each byte alone (a stateless page decodes a text byte by byte the same way).
  Char decoded[256];
  // Cleared when a byte from 0x80 up does not decode alone to one character. That rules out the
  // byte tables but not the ASCII shortcut, so the loop goes on; a failure below 0x80 rules out
  // both.
  bool oneCharEach = true;
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    UChar out[4];
    err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), out, 4, &in, 1, &err);
    if (U_FAILURE(err) || n != 1) {
      oneCharEach = false;
      if (b < 0x80) return page;
      continue;
    }
    decoded[b] = out[0];
  }
  // A character the converter cannot write stays out of the tables.
  ucnv_setFallback(c.get(), true);
  err = U_ZERO_ERROR;
  // With the stop callback a missing character is reported as an error, so a substitute byte
  // cannot be taken for a real mapping in the two loops below.
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  bool asciiSame = true;
  for (int b = 0; b < 0x80 && asciiSame; ++b) {
    const UChar in = static_cast<UChar>(b);
    char out[8];
    err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.get(), out, 8, &in, 1, &err);
    // Both directions must agree, since the flag is used for reading and for writing. Entries of
    // decoded below 0x80 are all filled here, because a failure among them has already returned.
    asciiSame = decoded[b] == b && U_SUCCESS(err) && n == 1 && static_cast<uint8_t>(out[0]) == b;
  }
  page->asciiSame = asciiSame;
  // Both tests are needed: a lone lead byte of a double-byte page may decode to one substitute
  // character, yet such a page still writes more than one byte per character. Returning here also
  // keeps an incompletely filled decoded from being copied.
  if (!oneCharEach || page->maxCharSize != 1) return page;
  // Encoding: every BMP character of the set alone, as the converter writes it.
  for (int32_t i = 0; i < ranges; ++i) {
    UChar32 first, last;
    err = U_ZERO_ERROR;
    if (uset_getItem(page->set, i, &first, &last, nullptr, 0, &err) != 0) continue;  // a string item
    // The bound keeps ch within one UTF-16 unit and the row index within 256. Characters above it
    // are left to the converter.
    for (UChar32 ch = first; ch <= last && ch < 0x10000; ++ch) {
      if (U_IS_SURROGATE(ch)) continue;
      const UChar in = static_cast<UChar>(ch);
      char out[8];
      err = U_ZERO_ERROR;
      if (ucnv_fromUChars(c.get(), out, 8, &in, 1, &err) != 1 || U_FAILURE(err)) continue;
      auto& row = page->fromUnicode[ch >> 8];
      // Rows are made on demand and start zeroed, so unset columns read as "no byte". On
      // windows-1250, U+0159 goes to row 0x01, column 0x59, with the entry 0x1F8.
      if (!row) row = std::make_unique<uint16_t[]>(256);
      row[ch & 0xFF] = static_cast<uint16_t>(0x100 | static_cast<uint8_t>(out[0]));
    }
  }
  std::memcpy(page->toUnicode, decoded, sizeof decoded);
  page->byteTables = true;
  return page;
}

// Guards the page map, the list of thread sets and the thread-exit key. Converting itself runs
// outside it.
std::mutex gPagesLock;
// Keyed by converter name, so code pages that use the same converter share one entry. The data
// sits behind a pointer and keeps its address as the map grows.
std::map<std::string, std::unique_ptr<TPageData>>& Pages() {
  static std::map<std::string, std::unique_ptr<TPageData>> pages;
  return pages;
}

// The page's data, made on first use; null when the converter does not open. The data
// stays until ReleaseEncodingCaches, so callers use it without the lock.
const TPageData* PageData(const std::string& converter) {
  std::lock_guard<std::mutex> guard(gPagesLock);
  auto& pages = Pages();
  auto it = pages.find(converter);
  if (it != pages.end()) return it->second.get();
  // Built under the lock, so two threads do not build the same page twice. A failure is not
  // remembered, and the next call tries again.
  std::unique_ptr<TPageData> page = MakePageData(converter);
  if (!page) return nullptr;
  return pages.emplace(converter, std::move(page)).first->second.get();
}

// The calling thread's converters. Every thread's set is also listed process-wide, so
// ReleaseEncodingCaches closes them all; a thread then notices the new generation.
struct TThreadConverters {
  struct TEntry {
    Integer codePage;
    const TPageData* page;
    UConverter* reader;  // as opened: its substitutes are the page's own
    UConverter* writer;  // fallbacks on, best fit for what the page lacks
  };
  // ThreadConverter hands out references into this vector; they hold until the next entry is added
  // or the set is freed.
  std::vector<TEntry> entries;
  // May run on a thread other than the one that used the converters, as ReleaseEncodingCaches
  // deletes every listed set.
  ~TThreadConverters() {
    for (auto& e : entries) {
      ucnv_close(e.reader);
      ucnv_close(e.writer);
    }
  }
};
std::atomic<uint64_t> gConvertersGeneration{1};
// May point to a freed set after ReleaseEncodingCaches. Compare the generations before following
// it.
thread_local TThreadConverters* tConverters = nullptr;
thread_local uint64_t tConvertersGeneration = 0;
std::vector<TThreadConverters*>& AllThreadConverters() {
  static std::vector<TThreadConverters*> all;
  return all;
}

// Host threads end without the platform's finalizers: a thread-exit key frees their
// converters. The key is deleted with the caches, so no exit calls into a module that is
// gone; only a listed set is freed.
pthread_key_t gConvertersKey;
bool gConvertersKeyMade = false;  // under gPagesLock

// False means ReleaseEncodingCaches has already deleted the set, so the caller must not delete it
// again.
bool UnlistThreadConverters(TThreadConverters* t) {  // under gPagesLock
  auto& all = AllThreadConverters();
  auto it = std::find(all.begin(), all.end(), t);
  if (it == all.end()) return false;
  all.erase(it);
  return true;
}

// The thread's pointer is cleared first, so code that converts later in the same thread exit gets
// a fresh set instead of this one.
void FreeConvertersAtThreadExit(void* p) {
  auto* t = static_cast<TThreadConverters*>(p);
  if (tConverters == t) tConverters = nullptr;
  std::lock_guard<std::mutex> guard(gPagesLock);
  if (UnlistThreadConverters(t)) delete t;
}

// The usual path takes no lock: a pointer with the current generation is still listed and alive. A
// stale pointer is simply overwritten, because its set was deleted when the generation moved on.
TThreadConverters* ThreadConverters() {
  if (tConverters && tConvertersGeneration == gConvertersGeneration.load(std::memory_order_acquire))
    return tConverters;
  auto* mine = new TThreadConverters;
  std::lock_guard<std::mutex> guard(gPagesLock);
  // The key is made by the first thread that needs it, and made again after a release. If that
  // fails, the set is still listed and ReleaseEncodingCaches frees it.
  if (!gConvertersKeyMade) gConvertersKeyMade = pthread_key_create(&gConvertersKey, FreeConvertersAtThreadExit) == 0;
  if (gConvertersKeyMade) pthread_setspecific(gConvertersKey, mine);
  AllThreadConverters().push_back(mine);
  tConverters = mine;
  // A relaxed load is enough, since the generation changes only under the lock held here.
  tConvertersGeneration = gConvertersGeneration.load(std::memory_order_relaxed);
  return mine;
}

void BestFitCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits, int32_t length,
                     UChar32 c, UConverterCallbackReason reason, UErrorCode* err);

// The calling thread's converter of the page, opened on first use.
const TThreadConverters::TEntry& ThreadConverter(Integer codePage, const std::string& converter) {
  // Looks through the thread's entries first and touches the shared page map only for a page that
  // is new to this thread.
  TThreadConverters* t = ThreadConverters();
  for (auto& e : t->entries)
    if (e.codePage == codePage && e.page->converter == converter) return e;
  const TPageData* page = PageData(converter);
  ConverterPtr reader = page ? OpenConverter(converter) : nullptr;
  ConverterPtr writer = page ? OpenConverter(converter) : nullptr;
  // Thrown before anything is stored; if just one of the two converters opened, its owner closes
  // it on the way out.
  if (!reader || !writer) throw EEncodingError(Format(u"Code page %d is not available", {codePage}));
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFallback(writer.get(), true);
  ucnv_setSubstChars(writer.get(), "?", 1, &err);
  // The page goes along as the callback's context, so it must outlive the writer.
  // ReleaseEncodingCaches therefore deletes the converters before the pages.
  ucnv_setFromUCallBack(writer.get(), BestFitCallback, page, nullptr, nullptr, &err);
  t->entries.push_back({codePage, page, reader.release(), writer.release()});
  return t->entries.back();
}

// Letters that have no decomposition but an obvious plain form.
UChar32 PlainLetter(UChar32 c) {
  // Reached only after the decomposition gave nothing usable. U+2033 decomposes to two U+2032; on
  // a page without U+2032 that is dropped, and this table gives a single double quote. Every
  // result is one UTF-16 unit, and -1 means no plain form.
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
void AppendBestFit(String& out, UChar32 c, const TPageData& page) {
  if (page.Mappable(c)) {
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
    // A character without a decomposition gives a negative length, and one longer than the buffer
    // gives an error. Both fall through to the plain letter.
    int32_t len = unorm2_getDecomposition(nfkd, c, decomposition, 32, &err);
    if (U_SUCCESS(err) && len > 0) {
      String plain;
      bool ok = true;
      for (int32_t i = 0; i < len && ok;) {
        UChar32 d;
        U16_NEXT(decomposition, i, len, d);
        // Dropping the marks turns U+0159, which decomposes to "r" and U+030C, into "r". The
        // ligature U+FB01 has no marks and becomes the two characters "fi".
        if (u_charType(d) == U_NON_SPACING_MARK) continue;
        if (page.Mappable(d)) {
          Char buf[2];
          int32_t n = 0;
          U16_APPEND_UNSAFE(buf, n, d);
          plain.append(buf, static_cast<size_t>(n));
        } else {
          // All or nothing: one part the page lacks discards the whole decomposition, so no
          // fragment of a character is written.
          ok = false;
        }
      }
      if (ok && !plain.empty()) {
        out += plain;
        return;
      }
    }
  }
  // The plain form must be in the page as well, or the result is "?".
  UChar32 p = PlainLetter(c);
  out.push_back(p >= 0 && page.Mappable(p) ? static_cast<Char>(p) : u'?');
}

// Writes the closest form of a character the page lacks; a lone surrogate is no
// character and becomes "?", and so does what has no closer form.
void BestFitCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32 c,
                     UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  const auto& page = *static_cast<const TPageData*>(context);
  *err = U_ZERO_ERROR;
  String fitted;
  // Only an unassigned character gets a best fit; the other reasons that reach this line mean
  // malformed UTF-16.
  if (reason != UCNV_UNASSIGNED) fitted = u"?";
  else if (c != u'?' && !page.Mappable(c)) AppendBestFit(fitted, c, page);
  // Nothing was fitted because the character is "?" itself or one the set claims to hold. Writing
  // it as text would send it through the same converter and back into this callback, so the
  // substitute byte is written directly.
  if (fitted.empty()) {
    ucnv_cbFromUWriteSub(args, 0, err);
    return;
  }
  const UChar* source = fitted.data();
  ucnv_cbFromUWriteUChars(args, &source, fitted.data() + fitted.size(), 0, err);
}

// The ASCII bytes at the start widened to characters; answers how many.
size_t WidenAscii(const Byte* in, size_t n, Char* out) {
  size_t i = 0;
  // Eight bytes are tested at once by their top bits. A block with a high byte in it is left to
  // the loop below, which stops exactly at that byte: for "abc", 0xE1, "defg" the answer is 3.
  for (uint64_t w; i + 8 <= n; i += 8) {
    std::memcpy(&w, in + i, 8);
    if (w & 0x8080808080808080ull) break;
    for (size_t k = 0; k < 8; ++k) out[i + k] = in[i + k];
  }
  for (; i < n && in[i] < 0x80; ++i) out[i] = in[i];
  return i;
}

// The ASCII characters at the start narrowed to bytes; answers how many.
size_t NarrowAscii(const Char* in, size_t n, Byte* out) {
  size_t i = 0;
  // The same test on four characters: any bit above the low seven in a unit ends the fast loop, so
  // U+0159 is not cut down to 0x59.
  for (uint64_t w; i + 4 <= n; i += 4) {
    std::memcpy(&w, in + i, 8);
    if (w & 0xFF80FF80FF80FF80ull) break;
    for (size_t k = 0; k < 4; ++k) out[i + k] = static_cast<Byte>(in[i + k]);
  }
  for (; i < n && in[i] < 0x80; ++i) out[i] = static_cast<Byte>(in[i]);
  return i;
}

// The index follows the order of the list, and the accessors below rely on it. The first call
// makes all five; if a code page does not open, the exception leaves the list unmade and the next
// call tries again.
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

// An empty prefix does not match, so an encoding without a preamble cannot be detected by
// GetBufferEncoding.
bool StartsWith(const TBytes& bytes, const TBytes& prefix) {
  return !prefix.empty() && bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

namespace {
// Read and set through the two functions below. The shared ANSI() encoding is made with 1250
// whatever is stored here.
std::atomic<Integer> gDefaultSystemCodePage{1250};
}
// No other thread may be converting during this call, because conversions use their set and page
// without the lock. Threads can convert again afterwards: they see the new generation and build
// new sets.
void ReleaseEncodingCaches() {
  std::lock_guard<std::mutex> guard(gPagesLock);
  if (gConvertersKeyMade) {
    // Deleting a key does not run its exit function, so the sets are still listed here and are
    // deleted by the loop below.
    pthread_key_delete(gConvertersKey);
    gConvertersKeyMade = false;
  }
  for (TThreadConverters* t : AllThreadConverters()) delete t;
  AllThreadConverters().clear();
  gConvertersGeneration.fetch_add(1, std::memory_order_release);
  Pages().clear();
}

// For a thread that is done converting. The generation test skips a set that is already gone, and
// UnlistThreadConverters checks again under the lock, in case a release came in between. Clearing
// the key's value keeps the exit function from seeing the freed set.
void ReleaseThreadConverters() {
  TThreadConverters* mine = tConverters;
  tConverters = nullptr;
  if (!mine || tConvertersGeneration != gConvertersGeneration.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(gPagesLock);
  if (gConvertersKeyMade) pthread_setspecific(gConvertersKey, nullptr);
  if (UnlistThreadConverters(mine)) delete mine;
}

Integer DefaultSystemCodePage() { return gDefaultSystemCodePage.load(); }
void SetDefaultSystemCodePage(Integer codePage) { gDefaultSystemCodePage.store(codePage); }

// --- TEncoding ---

TBytes TEncoding::GetBytes(std::u16string_view s) const { return s.empty() ? TBytes() : DoGetBytes(s); }

String TEncoding::GetString(const TBytes& bytes) const { return GetString(bytes.data(), bytes.size()); }

// Zero bytes answer before the pointer is used, so an empty array may pass a null one.
String TEncoding::GetString(const void* bytes, size_t count) const {
  return count == 0 ? String() : DoGetString(static_cast<const Byte*>(bytes), count);
}

String TEncoding::GetString(const TBytes& bytes, Integer index, Integer count) const {
  // The sum is taken in size_t, so two large Integers do not overflow. With 10 bytes, index 8 and
  // count 2 pass, count 3 raises, and index 10 with count 0 gives an empty text.
  if (index < 0 || count < 0 || static_cast<size_t>(index) + static_cast<size_t>(count) > bytes.size())
    throw EArgumentOutOfRangeException();
  return GetString(bytes.data() + index, static_cast<size_t>(count));
}

// Does the whole conversion and throws the bytes away, so it costs as much as GetBytes.
// GetCharCount works the same way.
Integer TEncoding::GetByteCount(std::u16string_view s) const { return static_cast<Integer>(GetBytes(s).size()); }

Integer TEncoding::GetCharCount(const TBytes& bytes) const { return Length(GetString(bytes)); }

String TEncoding::EncodingName() const { return IntToStr(CodePage()); }

// A shared instance ignores the call; its memory belongs to the list in Standard.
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

// Lets callers release an encoding without knowing whether it came from a shared accessor or from
// GetEncoding.
void TEncoding::FreeEncoding(TEncoding* e) {
  if (!IsStandardEncoding(e)) FreeObj(e);
}

// The table comes first, then the prefixes in order: 852 is tried as windows-852, cp852 and
// ibm-852, and the first that exists wins. An empty result means none, which the TMBCSEncoding
// constructor turns into an error.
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

// Makes a new, unshared object on each call, which the caller has to free. The Unicode code pages
// get their own classes and need no converter.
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
    // The digit test refuses a number that starts with a sign or another prefix. When the name is
    // just "cp", the index reaches the string's terminator, which is no digit.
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
  // All aliases are searched for one prefix before the next is tried, so a "windows-" number is
  // preferred to a "cp" or "ibm-" one. The comparison is case-sensitive.
  for (const char* prefix : {"windows-", "cp", "ibm-"}) {
    size_t plen = std::strlen(prefix);
    for (uint16_t i = 0; i < count; ++i) {
      UErrorCode e4 = U_ZERO_ERROR;
      const char* alias = ucnv_getAlias(canon.c_str(), i, &e4);
      if (U_FAILURE(e4) || !alias || std::strncmp(alias, prefix, plen) != 0) continue;
      Integer cp;
      // The canonical name is passed along, so the object uses the converter that was asked for
      // even if the number alone would lead to another.
      if (TryStrToInt(FromAscii(alias + plen), cp) && cp > 0) return New<TMBCSEncoding>(cp, canon);
    }
  }
  throw EEncodingError(Format(u"Unknown encoding name '%s'", {name}));
}

// Goes through UTF-16, so characters the destination lacks are replaced as in its GetBytes. Both
// encodings must be given.
TBytes TEncoding::Convert(const TEncoding* source, const TEncoding* destination, const TBytes& bytes) {
  return destination->GetBytes(source->GetString(bytes));
}

// Answers how many bytes to skip at the start. An encoding passed in is kept and only its own
// preamble counts; a null one is set to the detected shared instance, or to the default with 0 to
// skip.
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

// Loads the page at once, so an unavailable code page fails here and not at the first conversion.
TMBCSEncoding::TMBCSEncoding(Integer codePage, const std::string& converterName)
    : fCodePage(codePage), fConverter(converterName) {
  const TPageData* page = converterName.empty() ? nullptr : PageData(converterName);
  if (!page) throw EEncodingError(Format(u"Code page %d is not available", {codePage}));
  fMaxCharSize = page->maxCharSize;
}

// Counts one character more than given: 10 characters on a two-byte page answer 22.
Integer TMBCSEncoding::GetMaxByteCount(Integer charCount) const { return (charCount + 1) * fMaxCharSize; }

String TMBCSEncoding::EncodingName() const { return Format(u"%d  (%s)", {fCodePage, FromAscii(fConverter)}); }

// Passes the converter name on, which saves the search by number. The copy is not shared, even
// when made from a standard encoding.
TEncoding* TMBCSEncoding::Clone() const { return New<TMBCSEncoding>(fCodePage, fConverter); }

TBytes TMBCSEncoding::DoGetBytes(std::u16string_view s) const {
  const auto& cv = ThreadConverter(fCodePage, fConverter);
  const TPageData& page = *cv.page;
  const size_t n = s.size();
  TBytes out;
  size_t i = 0;
  if (page.byteTables) {
    // A byte per character; what the tables lack goes to the converter below.
    out.resize(n);
    Byte* o = out.data();
    const Char* p = s.data();
    // Alternates between an ASCII run and one table lookup. It stops at the first character
    // without a byte, and the bytes before i stay valid. Surrogates are not in the tables, so a
    // pair reaches the converter whole.
    while (i < n) {
      if (page.asciiSame) i += NarrowAscii(p + i, n - i, o + i);
      if (i == n) break;
      const int b = page.ByteOf(p[i]);
      if (b < 0) break;
      o[i++] = static_cast<Byte>(b);
    }
    if (i == n) return out;
  } else if (page.asciiSame) {
    out.resize(n * static_cast<size_t>(fMaxCharSize) + 16);
    i = NarrowAscii(s.data(), n, out.data());
    if (i == n) {
      out.resize(n);
      return out;
    }
  }
  // The converter's callback writes the closest form of what the page lacks.
  const std::u16string_view rest = s.substr(i);
  UConverter* cnv = cv.writer;
  const size_t start = i;
  // A first guess with some slack; the bytes already written before start are kept when the array
  // grows.
  const size_t room = rest.size() * static_cast<size_t>(fMaxCharSize) + 16;
  if (out.size() < start + room) out.resize(start + room);
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = ucnv_fromUChars(cnv, reinterpret_cast<char*>(out.data() + start), static_cast<int32_t>(out.size() - start),
                                rest.data(), static_cast<int32_t>(rest.size()), &err);
  // A best fit can be longer than its character, as with U+FB01 becoming "fi". The failed call has
  // still answered the full length, so one retry with that much room is enough.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(start + static_cast<size_t>(len) + 1);
    err = U_ZERO_ERROR;
    len = ucnv_fromUChars(cnv, reinterpret_cast<char*>(out.data() + start), static_cast<int32_t>(out.size() - start),
                          rest.data(), static_cast<int32_t>(rest.size()), &err);
  }
  if (U_FAILURE(err)) throw EEncodingError(Format(u"Conversion to code page %d failed", {fCodePage}));
  out.resize(start + static_cast<size_t>(len));
  return out;
}

String TMBCSEncoding::DoGetString(const Byte* bytes, size_t count) const {
  if (count > 0x3FFFFFFF) throw EEncodingError(u"Text too long");
  const auto& cv = ThreadConverter(fCodePage, fConverter);
  const TPageData& page = *cv.page;
  String out;
  if (page.byteTables) {
    out.resize(count);
    Char* o = out.data();
    const Char* table = page.toUnicode;
    // Without the ASCII shortcut the table loop starts at byte 0; the table covers all 256 bytes
    // either way.
    size_t i = page.asciiSame ? WidenAscii(bytes, count, o) : 0;
    // Four bytes read before any character is stored: the stores may not alias them.
    for (; i + 4 <= count; i += 4) {
      uint32_t w;
      std::memcpy(&w, bytes + i, 4);
      // The first byte is taken from the low end of w, which relies on a little-endian load.
      const Char a = table[w & 0xFF], b = table[(w >> 8) & 0xFF], c = table[(w >> 16) & 0xFF], d = table[w >> 24];
      o[i] = a;
      o[i + 1] = b;
      o[i + 2] = c;
      o[i + 3] = d;
    }
    for (; i < count; ++i) o[i] = table[bytes[i]];
    return out;
  }
  // Room for two units per byte. Should a page need more, the retry below uses the length the
  // converter reports.
  out.resize(count * 2 + 2);
  const size_t i = page.asciiSame ? WidenAscii(bytes, count, out.data()) : 0;
  if (i == count) {
    out.resize(count);
    return out;
  }
  // The reader keeps its default handling of malformed bytes, so these become substitutes and do
  // not by themselves raise an error.
  UConverter* cnv = cv.reader;
  const char* rest = reinterpret_cast<const char*>(bytes + i);
  const int32_t restCount = static_cast<int32_t>(count - i);
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = ucnv_toUChars(cnv, out.data() + i, static_cast<int32_t>(out.size() - i), rest, restCount, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(i + static_cast<size_t>(len) + 1);
    err = U_ZERO_ERROR;
    len = ucnv_toUChars(cnv, out.data() + i, static_cast<int32_t>(out.size() - i), rest, restCount, &err);
  }
  if (U_FAILURE(err)) throw EEncodingError(Format(u"Conversion from code page %d failed", {fCodePage}));
  out.resize(i + static_cast<size_t>(len));
  return out;
}

// --- Unicode forms ---

TEncoding* TUTF8Encoding::Clone() const { return New<TUTF8Encoding>(); }

// Leaves the conversion, malformed surrogates included, to the string library, as does DoGetString
// for malformed bytes.
TBytes TUTF8Encoding::DoGetBytes(std::u16string_view s) const {
  UTF8String u = StringToUTF8(s);
  return TBytes(u.begin(), u.end());
}

String TUTF8Encoding::DoGetString(const Byte* bytes, size_t count) const {
  return UTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

TEncoding* TUnicodeEncoding::Clone() const { return New<TUnicodeEncoding>(); }

// The bytes are split by arithmetic, so the result does not depend on the machine's byte order:
// U+0159 gives 59 01. Surrogates are copied unit by unit without checking.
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
  // Rounds up to leave a place for the odd byte: 5 bytes give 3 characters, the last of them
  // U+FFFD.
  String out(count / 2 + count % 2, u'\0');
  for (size_t i = 0; i + 1 < count; i += 2) out[i / 2] = static_cast<Char>(bytes[i] | (bytes[i + 1] << 8));
  if (count % 2) out.back() = 0xFFFD;
  return out;
}

TEncoding* TBigEndianUnicodeEncoding::Clone() const { return New<TBigEndianUnicodeEncoding>(); }

// High byte first: U+0159 gives 01 59.
TBytes TBigEndianUnicodeEncoding::DoGetBytes(std::u16string_view s) const {
  TBytes out(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<Byte>(s[i] >> 8);
    out[2 * i + 1] = static_cast<Byte>(s[i] & 0xFF);
  }
  return out;
}

// Mirrors the little-endian reader, with the same U+FFFD for an odd last byte.
String TBigEndianUnicodeEncoding::DoGetString(const Byte* bytes, size_t count) const {
  String out(count / 2 + count % 2, u'\0');
  for (size_t i = 0; i + 1 < count; i += 2) out[i / 2] = static_cast<Char>((bytes[i] << 8) | bytes[i + 1]);
  if (count % 2) out.back() = 0xFFFD;
  return out;
}
