/*
 * Checks text conversion between strings and bytes, and the locale services next to it: case,
 * collation, sort keys, normalisation and the string stream. Early tests use literal bytes, while
 * the code page tests use ICU's own converters as the reference, decoding and encoding the same
 * data both ways and comparing. Encodings come in two kinds: shared standard instances, which
 * outlive a FreeObj, and objects from GetEncoding or Clone, which the tests free. The last test
 * runs shared encoding objects on several threads and then drops the caches.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <atomic>
#include <random>
#include <thread>

#include "common/TestSupport.h"
#include "sys/system/Encoding.h"
#include "sys/system/LocaleText.h"
#include "sys/system/StringStream.h"

namespace {

// Takes ints so that character and hex literals can be mixed in one list; each is cut down to a
// byte.
TBytes B(std::initializer_list<int> v) {
  TBytes r;
  for (int x : v) r.push_back(static_cast<Byte>(x));
  return r;
}

TEST(Encoding, StandardInstancesRoundTrip) {
  // Each letter here exists in code page 1250, so the ANSI encoding can round-trip the text as the
  // Unicode ones do.
  String czech = S("Příliš žluťoučký kůň úpěl ďábelské ódy");
  for (TEncoding* e : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode(), TEncoding::ANSI()})
    EXPECT_EQ(e->GetString(e->GetBytes(czech)), czech) << e->CodePage();
  // Unicode is little-endian, low byte first, and BigEndianUnicode is the reverse.
  EXPECT_EQ(TEncoding::Unicode()->GetBytes(u"A"), B({0x41, 0}));
  EXPECT_EQ(TEncoding::BigEndianUnicode()->GetBytes(u"A"), B({0, 0x41}));
  EXPECT_EQ(TEncoding::ANSI()->GetBytes(S("č")), B({0xE8}));
  EXPECT_EQ(TEncoding::Default()->CodePage(), 1250);
  EXPECT_EQ(TEncoding::ASCII()->CodePage(), 20127);
  EXPECT_EQ(TEncoding::UTF8()->GetPreamble(), B({0xEF, 0xBB, 0xBF}));
  EXPECT_TRUE(TEncoding::ANSI()->GetPreamble().empty());
  // Shared instances survive FreeObj.
  FreeObj(TEncoding::UTF8());
  EXPECT_EQ(TEncoding::UTF8()->GetBytes(u"a"), B({'a'}));
}

TEST(Encoding, MissingCharactersGetTheClosestForm) {
  const struct {
    const char* text;
    const char* ansi;  // expected bytes of code page 1250
  } cases[] = {
      {"ő", "\xF5"},           // the page has it
      {"ø", "o"},              // letter with stroke
      {"ç", "\xE7"},           // present in 1250
      {"ñ", "n"},              // base letter
      {"ﬁ", "fi"},             // compatibility decomposition
      {"中", "?"},             // nothing close
      {"€", "\x80"},
  };
  // A replacement may be longer than its source: the single ligature character becomes the two
  // bytes "fi". The question mark is left for characters with no close form.
  for (auto c : cases) {
    TBytes b = TEncoding::ANSI()->GetBytes(S(c.text));
    EXPECT_EQ(std::string(b.begin(), b.end()), c.ansi) << c.text;
  }
  // A lone surrogate is no character.
  EXPECT_EQ(TEncoding::ANSI()->GetBytes(String(1, Char(0xD800))), B({'?'}));
  // ASCII has no accented letters, so the base letter is written here, although code page 1250
  // would keep this one.
  EXPECT_EQ(TEncoding::ASCII()->GetBytes(S("č")), B({'c'}));
}

TEST(Encoding, InvalidBytesDecodeToReplacement) {
  // 0xC3 opens a two-byte sequence that never ends, and it becomes one replacement character. The
  // odd last byte in the UTF-16 case below is treated likewise.
  EXPECT_EQ(TEncoding::UTF8()->GetString(B({'a', 0xC3})), String(u"a\uFFFD"));
  EXPECT_EQ(TEncoding::Unicode()->GetString(B({0x41, 0, 0x42})), String(u"A\uFFFD"));
  // Code page 1250 assigns no character to 0x81, so it decodes to the control character of the
  // same number rather than to U+FFFD.
  EXPECT_EQ(TEncoding::ANSI()->GetString(B({0x81})), String(u"\u0081"));
  // Two bytes from index 1 would reach past the end of a two-byte array.
  EXPECT_THROW(TEncoding::ANSI()->GetString(B({1, 2}), 1, 2), EArgumentOutOfRangeException);
}

TEST(Encoding, LookupByCodePageAndName) {
  // GetEncoding gives an object the caller must free, hence the owner; the clone below needs one
  // of its own.
  TOwned<TEncoding> e(TEncoding::GetEncoding(852));
  EXPECT_EQ(e->CodePage(), 852);
  EXPECT_EQ(e->GetBytes(S("č")), B({0x9F}));
  TOwned<TEncoding> c(e->Clone());
  EXPECT_EQ(c->CodePage(), 852);
  EXPECT_THROW(TEncoding::GetEncoding(12345), EEncodingError);
  EXPECT_THROW(TEncoding::GetEncoding(-1), EEncodingError);

  const struct {
    const char16_t* name;
    // Names are matched without regard to case, and an alias such as "cp852" leads to the same
    // page as its number.
    Integer codePage;
  } names[] = {{u"utf-8", 65001}, {u"UTF-16", 1200}, {u"utf-16BE", 1201}, {u"windows-1250", 1250},
               {u"iso-8859-2", 28592}, {u"us-ascii", 20127}, {u"cp852", 852}};
  for (auto n : names) {
    TOwned<TEncoding> x(TEncoding::GetEncoding(String(n.name)));
    EXPECT_EQ(x->CodePage(), n.codePage) << U8(n.name);
  }
  EXPECT_THROW(TEncoding::GetEncoding(String(u"no-such-encoding")), EEncodingError);
  EXPECT_THROW(TEncoding::GetEncoding(String(u"")), EEncodingError);
}

TEST(Encoding, BufferEncodingFromByteOrderMark) {
  // The variable is both input and output: null asks for detection and receives the encoding
  // found, while the return value is the length of the mark to skip.
  TEncoding* e = nullptr;
  EXPECT_EQ(TEncoding::GetBufferEncoding(B({0xEF, 0xBB, 0xBF, 'a'}), e), 3);
  EXPECT_EQ(e, TEncoding::UTF8());
  // Reset before each call, because an encoding left from the last one would be taken as the
  // caller's choice.
  e = nullptr;
  EXPECT_EQ(TEncoding::GetBufferEncoding(B({0xFE, 0xFF}), e), 2);
  EXPECT_EQ(e, TEncoding::BigEndianUnicode());
  e = nullptr;
  EXPECT_EQ(TEncoding::GetBufferEncoding(B({'a'}), e), 0);
  // Without a mark the default encoding is handed out and nothing is to be skipped.
  EXPECT_EQ(e, TEncoding::Default());
  e = TEncoding::Unicode();
  // With an encoding given, only its own mark counts, so the UTF-8 mark gives 0 here.
  EXPECT_EQ(TEncoding::GetBufferEncoding(B({0xEF, 0xBB, 0xBF}), e), 0);
}

TEST(LocaleText, CzechCaseAndCollation) {
  EXPECT_EQ(AnsiUpperCase(S("žluťoučký")), S("ŽLUŤOUČKÝ"));
  EXPECT_EQ(AnsiLowerCase(S("ŽLUŤOUČKÝ")), S("žluťoučký"));
  // Czech order: "ch" after "h", "č" after "c".
  EXPECT_LT(AnsiCompareText(u"hrad", u"chrám"), 0);
  // Were "č" just an accented "c", the second letters would decide and "čas" would come first.
  EXPECT_LT(AnsiCompareText(S("cizí"), S("čas")), 0);
  EXPECT_EQ(AnsiCompareText(u"ABC", u"abc"), 0);
  EXPECT_NE(AnsiCompareStr(u"ABC", u"abc"), 0);
  EXPECT_TRUE(AnsiSameText(S("Čaj"), S("čAJ")));
  EXPECT_FALSE(AnsiSameText(S("čaj"), S("caj")));
  // Word sort weighs hyphens last; string sort sees them as characters.
  EXPECT_LT(AnsiCompareText(u"coop", u"co-op"), 0);
  EXPECT_GT(AnsiCompareText(u"co-op", u"coop"), 0);
  // The hyphen is passed over at first, so "p" against "q" decides.
  EXPECT_LT(AnsiCompareText(u"co-op", u"cooq"), 0);
  EXPECT_LT(CompareStringSort(u"co-op", u"coop", true, true), 0);
  // The invariant locale has no "ch" letter.
  EXPECT_LT(CompareStringSort(u"hrad", u"chrad", true, true), 0);
  // The last argument selects the locale. Without it "c" sorts before "h", so the same pair comes
  // out the other way round.
  EXPECT_GT(CompareStringSort(u"hrad", u"chrad", true, false), 0);
}

// Sort keys order texts as the string sort compares them, equal ones included.
TEST(LocaleText, SortKeysOrderAsTheStringSort) {
  // Holds pairs that are easy to get wrong: a soft hyphen against none, composed against
  // decomposed "é", "ß" against "ss". The longest text must stay last, because the size check at
  // the end picks it by position.
  const String texts[] = {u"hrad", u"chrad", u"Hrad", u"HRAD", S("čáp"), u"cap", u"co-op", u"coop", u"",
                          u"a\u00ADb", u"ab", u"Ab", u"ß", u"ss", u"e\u0301", S("é"),
                          // keys longer than the usual room
                          String(400, S("č")[0]) + u"a", String(400, S("č")[0]) + u"B", String(401, S("č")[0])};
  for (bool ignoreCase : {false, true})
    for (bool useLocale : {false, true})
      for (const String& a : texts)
        for (const String& b : texts) {
          const int byKey = StringSortKey(a, ignoreCase, useLocale).compare(StringSortKey(b, ignoreCase, useLocale));
          // Comparing keys may give any positive or negative number, so it is reduced to -1, 0 or
          // 1, the values expected from CompareStringSort.
          EXPECT_EQ((byKey > 0) - (byKey < 0), CompareStringSort(a, b, ignoreCase, useLocale))
              << StringToUTF8(a) << " / " << StringToUTF8(b) << ignoreCase << useLocale;
        }
  // Appended keys keep what the buffer held.
  std::string all = "x";
  // Appending into one buffer must give the same bytes as joining separately made keys, with the
  // leading "x" untouched.
  for (const String& t : texts) AppendStringSortKey(t, false, true, all);
  std::string joined = "x";
  for (const String& t : texts) joined += StringSortKey(t, false, true);
  EXPECT_EQ(all, joined);
  EXPECT_GT(StringSortKey(texts[std::size(texts) - 1], false, true).size(), 512u);
}

TEST(LocaleText, Normalisation) {
  String composed = S("é"), decomposed = String(u"e\u0301");
  // The letter "e" and the combining accent U+0301 join into the single character "é"; NFD takes
  // them apart again.
  EXPECT_EQ(NormalizeText(decomposed, TNormalizationForm::NFC), composed);
  EXPECT_EQ(NormalizeText(composed, TNormalizationForm::NFD), decomposed);
  EXPECT_EQ(NormalizeText(u"", TNormalizationForm::NFC), u"");
  EXPECT_TRUE(IsNonSpacingMark(u'\u0301'));
  EXPECT_TRUE(IsUpperLetter(S("Č")[0]));
  EXPECT_TRUE(IsLowerLetter(S("ř")[0]));
}

TEST(StringStream, EncodesAndDecodes) {
  TOwned<TStringStream> s(New<TStringStream>(S("čaj")));
  // Without an encoding given, each of these letters takes one byte; in UTF-8 below, "č" alone
  // takes two.
  EXPECT_EQ(s->GetSize(), 3);
  EXPECT_EQ(s->DataString(), S("čaj"));
  // The position counts bytes, so 1 skips exactly the "č".
  s->SetPosition(1);
  // Asking for more than is left returns just the rest and leaves the position at the end, which
  // is why the next write appends.
  EXPECT_EQ(s->ReadString(10), u"aj");
  s->WriteString(u"!");
  EXPECT_EQ(s->DataString(), S("čaj!"));
  TOwned<TStringStream> u(New<TStringStream>(S("č"), TEncoding::GetEncoding(65001), true));
  EXPECT_EQ(u->GetSize(), 2);
  EXPECT_EQ(u->DataString(), S("č"));
}

}  // namespace

TEST(EncodingByName, CodePageNamesGiveTheCodePage) {
  for (const char16_t* name : {u"windows-1250", u"Windows-1250", u"cp1250"}) {
    TOwned<TEncoding> e(TEncoding::GetEncoding(String(name)));
    EXPECT_EQ(e->CodePage(), 1250) << U8(name);
    // These two bytes tell the Windows page from ISO 8859-2, which has control characters there.
    EXPECT_EQ(e->GetString(TBytes{0x80, 0x8A}), S("€Š")) << U8(name);
    EXPECT_EQ(e->GetBytes(S("€")), TBytes{0x80}) << U8(name);
  }
}

namespace {

// Closes its converter when it goes out of scope. Do not copy it, since both copies would close
// the same converter.
struct IcuConverter {
  explicit IcuConverter(const std::string& name) {
    UErrorCode err = U_ZERO_ERROR;
    c = ucnv_open(name.c_str(), &err);
  }
  ~IcuConverter() { ucnv_close(c); }
  UConverter* c;
};

// What the page's converter alone makes of the bytes.
String IcuDecode(const std::string& name, const TBytes& bytes) {
  IcuConverter cnv(name);
  std::vector<UChar> out(bytes.size() * 2 + 4);
  UErrorCode err = U_ZERO_ERROR;
  // Converts the whole input in one call, so a sequence cut off at the end is dealt with too and
  // not held back for more bytes.
  int32_t n = ucnv_toUChars(cnv.c, out.data(), static_cast<int32_t>(out.size()),
                            reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()), &err);
  return String(out.data(), static_cast<size_t>(n));
}

// What the converter writes for text it can map (fallbacks on).
TBytes IcuEncode(const std::string& name, const String& text) {
  IcuConverter cnv(name);
  // Fallbacks are one-way mappings that ICU leaves out unless asked; MappableText collects
  // characters that depend on them.
  ucnv_setFallback(cnv.c, true);
  std::string out(text.size() * 4 + 16, '\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(cnv.c, out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &err);
  return TBytes(out.begin(), out.begin() + n);
}

// Every BMP character the page can write, ASCII runs between them.
String MappableText(const std::string& name) {
  IcuConverter cnv(name);
  USet* set = uset_openEmpty();
  UErrorCode err = U_ZERO_ERROR;
  // The set has to match the fallback setting in IcuEncode, or the text would hold characters the
  // reference treats differently.
  ucnv_getUnicodeSet(cnv.c, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  String text;
  for (UChar32 c = 1; c < 0x10000; ++c) {
    // A surrogate on its own is not a character, so that range is skipped.
    if (U_IS_SURROGATE(c) || !uset_contains(set, c)) continue;
    text.push_back(static_cast<Char>(c));
    // The ASCII runs make the encoder change between plain and mapped text many times, which
    // matters for stateful pages that write shift sequences.
    if (c % 7 == 0) text += u"ab 12";
  }
  uset_close(set);
  return text;
}

TEST(Encoding, CodePagesConvertAsTheirConverters) {
  // Single-byte pages (tables), EBCDIC (no ASCII), multi-byte and stateful pages.
  std::mt19937 random(7);
  // The generator is seeded once outside this loop, so each page gets other random bytes, yet the
  // same ones on each run.
  for (Integer cp : {1250, 1252, 28592, 852, 20127, 866, 37, 932, 936, 949, 950, 51932, 54936, 50220, 65000}) {
    TOwned<TEncoding> e(TEncoding::GetEncoding(cp));
    const std::string name = TEncoding::ConverterName(cp);
    // In multi-byte pages some of these bytes only begin a character, so this also compares how an
    // incomplete one is decoded.
    for (int b = 0; b < 256; ++b) {
      const TBytes one{static_cast<Byte>(b)};
      ASSERT_EQ(e->GetString(one), IcuDecode(name, one)) << cp << " byte " << b;
    }
    TBytes mixed;
    // Each block of 50 bytes has 30 lowercase ASCII letters and then 20 random bytes, so runs of
    // plain text meet broken and valid sequences.
    for (int i = 0; i < 4000; ++i)
      mixed.push_back(static_cast<Byte>(i % 50 < 30 ? 'a' + i % 26 : random() & 0xFF));
    EXPECT_EQ(e->GetString(mixed), IcuDecode(name, mixed)) << cp;
    // Limited to what the page can write, because for other characters the encoding picks a
    // closest form that the bare converter does not.
    const String text = MappableText(name);
    EXPECT_EQ(e->GetBytes(text), IcuEncode(name, text)) << cp;
    EXPECT_EQ(e->GetBytes(u"plain ascii"), IcuEncode(name, u"plain ascii")) << cp;
  }
}

TEST(Encoding, ThreadsConvertWithTheirOwnConverters) {
  // The Chinese characters are missing from pages 1250 and 852, so the threads also go through the
  // replacement of characters.
  const String text = S("Příliš žluťoučký kůň úpěl ďábelské ódy, 中文 ");
  struct Expected {
    TEncoding* e;
    TBytes bytes;
    String back;
  };
  std::vector<Expected> expected;
  for (Integer cp : {1250, 852, 936}) {
    TEncoding* e = TEncoding::GetEncoding(cp);
    const TBytes bytes = e->GetBytes(text);
    // The results are made on this thread before the others start, and serve as their reference.
    // The raw pointers are freed in the last loop.
    expected.push_back({e, bytes, e->GetString(bytes)});
  }
  // Threads only count mismatches; the check itself waits until all have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i)
        for (const auto& x : expected)
          if (x.e->GetBytes(text) != x.bytes || x.e->GetString(x.bytes) != x.back) ++wrong;
      if (t % 2) ReleaseThreadTextServices();  // the others are closed as the thread ends
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  // Everything is made again after the caches are dropped.
  ReleaseEncodingCaches();
  // The encoding objects outlive the dropped caches and must give the same results as before.
  for (const auto& x : expected) {
    EXPECT_EQ(x.e->GetBytes(text), x.bytes);
    EXPECT_EQ(x.e->GetString(x.bytes), x.back);
    FreeObj(x.e);
  }
}

}  // namespace
