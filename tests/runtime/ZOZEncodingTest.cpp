/*
 * Checks the conversions between strings and code pages: encodings made by number or by name,
 * Convert, preambles, the removal of accents, and the casts between string types. Expected bytes
 * are mostly written out, so that an error made alike in both directions cannot cancel itself out.
 * The closing part compares texts on several threads, where the collators have to be freed by the
 * thread that made them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/TestSupport.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZTypeCasts.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Streams.h"

namespace {

TEST(ZOZEncoding, Kamenicky) {
  TOwned<TEncoding> e(ZOZEncoding::NewEncoding(895));
  String czech = S("Příliš žluťoučký kůň úpěl ďábelské ódy ČŘŽŠĎŤŇÚŮ");
  TBytes b = e->GetBytes(czech);
  EXPECT_EQ(b.size(), czech.size());
  EXPECT_EQ(e->GetString(b), czech);
  EXPECT_EQ(e->GetBytes(S("Čřů")), (TBytes{0x80, 0xA9, 0x96}));
  // Code page 895 has one byte for two characters: the euro sign is written as 0xAC, but 0xAC is
  // read as the fraction, so this one does not survive the round trip.
  EXPECT_EQ(e->GetBytes(S("€")), TBytes{0xAC});
  EXPECT_EQ(e->GetString(TBytes{0xAC}), S("¼"));
  EXPECT_EQ(e->CodePage(), 895);
  EXPECT_EQ(e->EncodingName(), u"895   (Kamenicky)");
  EXPECT_TRUE(e->GetPreamble().empty());
  // The display name is itself a valid key, so a name shown to a user can be handed back to the
  // factory.
  TOwned<TEncoding> byName(ZOZEncoding::NewEncoding(String(u"895   (Kamenicky)")));
  EXPECT_EQ(byName->CodePage(), 895);
  TOwned<TEncoding> clone(e->Clone());
  EXPECT_EQ(clone->GetString(b), czech);
  // Between code pages: 895 to 1250 and back.
  TBytes ansi = ZOZEncoding::Convert(b, 895, 1250);
  EXPECT_EQ(ansi, ZOZEncoding::NationalEncoding()->GetBytes(czech));
  EXPECT_EQ(ZOZEncoding::Convert(ansi, 1250, 895), b);
}

TEST(ZOZEncoding, FactoryErrors) {
  try {
    ZOZEncoding::NewEncoding(12345);
    FAIL();
  } catch (const ENRLEncoding& e) {
    // The text goes on in brackets after the fixed part, so only that part is looked for.
    EXPECT_NE(e.Message().find(S("Není možné vytvořit třídu pro kódovou stránku 12345. [")), String::npos)
        << U8(e.Message());
  }
  try {
    ZOZEncoding::NewEncodingByName(u"klingon");
    FAIL();
  } catch (const ENRLEncoding& e) {
    EXPECT_NE(e.Message().find(u"klingon"), String::npos);
  }
  EXPECT_THROW(ZOZEncoding::Convert(TBytes{1}, 1250, 12345), ENRLEncoding);
  // A negative code page counts as misuse and fails an assertion, whereas an unknown positive one
  // is an encoding error.
  EXPECT_THROW(ZOZEncoding::Convert(String(u"a"), -1), EAssertionFailed);
  // Code page 1200 is UTF-16 with the low byte first, and Convert puts no byte order mark in
  // front.
  EXPECT_EQ(ZOZEncoding::Convert(String(u"A"), 1200), (TBytes{0x41, 0}));
  EXPECT_EQ(ZOZEncoding::Convert(S("č"), 65001), (TBytes{0xC4, 0x8D}));
  TOwned<TEncoding> ascii(ZOZEncoding::NewEncoding(20127));
  EXPECT_EQ(ascii->CodePage(), 20127);
}

TEST(ZOZEncoding, Preamble) {
  TOwned<TMemoryStream> m(New<TMemoryStream>());
  // Code page 1250 has no preamble, so nothing is written and the stream stays at 0, ready for the
  // next call.
  ZOZEncoding::WritePreamble(m.get(), 1250);
  EXPECT_EQ(m->GetSize(), 0);
  ZOZEncoding::WritePreamble(m.get(), 65001);
  EXPECT_EQ(m->GetSize(), 3);
  EXPECT_EQ(static_cast<const Byte*>(m->Memory())[0], 0xEF);
  try {
    // The three bytes EF BB BF have moved the position to 3, and a preamble is accepted only at
    // position 0.
    ZOZEncoding::WritePreamble(m.get(), 65001);
    FAIL();
  } catch (const ENRLEncoding& e) {
    EXPECT_EQ(e.Message(), S("Pro zápis preamble musí být stream nastaven na pozici 0."));
  }
  try {
    ZOZEncoding::WritePreamble(nullptr, 65001);
    FAIL();
  } catch (const ENRLEncoding& e) {
    EXPECT_EQ(e.Message(), S("Nelze zapsat preamble do nevytvořeného streamu."));
  }
}

TEST(ZOZEncoding, Normalisations) {
  EXPECT_EQ(ZOZEncoding::RemoveDiacritics(S("Žluťoučký kůň")), u"Zlutoucky kun");
  EXPECT_EQ(ZOZEncoding::RemoveDiacritics(u""), u"");
  // The letter and the combining accent are joined into the single character that the code page
  // has.
  EXPECT_EQ(ZOZEncoding::CorrectToAnsiCharacters(String(u"e\u0301")), S("é"));
  EXPECT_EQ(ZOZEncoding::CorrectToAnsiCharacters(S("ő")), S("ő"));
  EXPECT_EQ(ZOZEncoding::CorrectToAnsiCharacters(u""), u"");
  // This letter is missing from code page 1250, so one other character takes its place; which one
  // is left open.
  String replaced = ZOZEncoding::CorrectToAnsiCharacters(S("ø"));
  EXPECT_EQ(replaced.size(), 1u);
  EXPECT_NE(replaced, S("ø"));
  EXPECT_EQ(ZOZEncoding::NationalEncoding()->CodePage(), 1250);
  EXPECT_EQ(ZOZEncoding::NationalCodePage, 1250);
  EXPECT_EQ(CFxLocalization::CountryCode(), u"CZ");
  EXPECT_EQ(CFxLocalization::UnknownLocalizationText(), u"Unknown national localization CZ");
  EXPECT_EQ(DefaultSystemCodePage(), 1250);
}

TEST(ZOZTypeCast, CodePageCasts) {
  EXPECT_EQ(ZOZTypeCast::StringToAnsiString(S("č")), "\xE8");
  EXPECT_EQ(ZOZTypeCast::WideCharToPmAnsiString(S("Č")[0]), "\xC8");
  EXPECT_EQ(ZOZTypeCast::AnsiCharToString('\xE8'), S("č"));
  EXPECT_EQ(ZOZTypeCast::PAnsiCharToString(nullptr), u"");
  EXPECT_EQ(ZOZTypeCast::PWideCharToAnsiString(u"ab"), "ab");
  // The length of a ShortString is kept in one byte, so 300 characters are cut to 255.
  ShortString sh = ZOZTypeCast::StringToShortString(String(300, u'x'));
  EXPECT_EQ(sh.Length, 255);
  EXPECT_EQ(ZOZTypeCast::ShortStringToString(sh), String(255, u'x'));
  EXPECT_EQ(ZOZTypeCast::UTF8StringToString(ZOZTypeCast::StringToUTF8String(S("ů"))), S("ů"));
}

}  // namespace

namespace {

// A platform thread frees its collators through the per-thread finalizers
// (LeakSanitizer would report them otherwise).
TEST(LocaleTextThreads, CollatorsFreedByThreadFinalizers) {
  std::vector<std::thread> threads;
  std::atomic<int> ordered{0};
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      // In Czech "ch" is a letter of its own after "h", so hrad comes first although c precedes h
      // in the plain alphabet.
      if (AnsiCompareText(u"hrad", u"chrad") < 0 && CompareStringSort(u"a-b", u"ab", false, true) < 0) ++ordered;
      // Has to run on this thread and after the comparisons, which are what creates the collators.
      CallThreadFinalizeProcs();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ordered.load(), 3);
}

}  // namespace
