#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uRegex.h"
#include "sys/system/Pcre16.h"

namespace {

String ReplaceWith(const String& subject, const String& pattern, const String& replacement) {
  String s = subject;
  ZOZRegEx::Replace(s, pattern, replacement);
  return s;
}

TEST(Regex, MatchFindAndReplaceInOneCall) {
  EXPECT_TRUE(ZOZRegEx::Match(u"abc", u"b"));
  EXPECT_FALSE(ZOZRegEx::Match(u"abc", u"d"));
  EXPECT_EQ(ZOZRegEx::FindAll(u"2024-05-15", u"(\\d+)-(\\d+)-(\\d+)"), (TPmRegExFuncFindResult{u"2024", u"05", u"15"}));
  EXPECT_TRUE(ZOZRegEx::FindAll(u"abc", u"(\\d+)").empty());
  EXPECT_EQ(ZOZRegEx::FindFirst(u"2024-05-15", u"(\\d+)-(\\d+)-(\\d+)"), u"2024");
  EXPECT_EQ(ZOZRegEx::FindFirst(u"2024-05-15", u"\\d+"), u"");
  EXPECT_EQ(ZOZRegEx::FindFirst(u"abc", u"(\\d+)"), u"");

  String s = u"a1b22";
  EXPECT_TRUE(ZOZRegEx::Replace(s, u"\\d+", u"<$0>"));
  EXPECT_EQ(s, u"a<1>b<22>");
  s = u"abc";
  EXPECT_FALSE(ZOZRegEx::Replace(s, u"\\d", u"x"));
  EXPECT_EQ(s, u"abc");
  // Options: case-insensitive only when asked.
  s = u"ABC";
  EXPECT_FALSE(ZOZRegEx::Replace(s, u"b", u"x"));
  EXPECT_TRUE(ZOZRegEx::Replace(s, u"b", u"x", TPmRegEx::Opt(TPmRegEx::preCaseLess)));
  EXPECT_EQ(s, u"AxC");
  // Letters and digits beyond ASCII are word characters.
  EXPECT_EQ(ZOZRegEx::FindFirst(u"cena: Žluťoučký", u"(\\w+)$"), u"Žluťoučký");
}

// Scanners skip an anchored search where the text's character cannot begin a match, and
// search one text they keep for many expressions.
TEST(Regex, FirstCodeUnitsAndSearchingAKeptText) {
  const auto options = TPmRegEx::Opt(TPmRegEx::preCaseLess) | TPmRegEx::Opt(TPmRegEx::preAnchored);
  auto first = [&](const char16_t* pattern) {
    std::bitset<128> units;
    if (!TPmRegEx::FirstCodeUnits(pattern, options, units)) return std::string("any");
    std::string r;
    for (size_t c = 0; c < 128; ++c)
      if (units[c]) r += static_cast<char>(c);
    return r;
  };
  EXPECT_EQ(first(u"\\bSELECT\\b"), "Ss");
  EXPECT_EQ(first(u"(?<!@)\\{.+?\\}"), "{");
  EXPECT_EQ(first(u"<>|!="), "!<");
  EXPECT_EQ(first(u"\\s*"), "any") << "may match empty, so may begin anywhere";
  EXPECT_EQ(first(u"\\x{212A}"), "any") << "the Kelvin sign stands for k without letter case";
  EXPECT_EQ(first(u"\\x{2028}"), "any");

  TOwned<TPmRegEx> re(New<TPmRegEx>());
  re->SetOptions(options);
  re->SetRegEx(u"b+");
  const String text = u"abbc";
  re->SetStart(2);
  ASSERT_TRUE(re->MatchAgainIn(text));
  EXPECT_EQ(re->MatchedExpression(), u"bb");
  EXPECT_EQ(re->Start(), 4);
  EXPECT_FALSE(re->MatchAgainIn(text));
  EXPECT_EQ(re->Subject(), u"") << "the subject is not touched";
}

TEST(Regex, BlankPatternsAndBadPatternsRaise) {
  for (const char16_t* pattern : {u"", u"   "}) {
    try {
      ZOZRegEx::Match(u"abc", pattern);
      FAIL();
    } catch (const EPmRegex& e) {
      EXPECT_EQ(e.Message(), u"Není zadaný regulární výraz");
    }
  }
  EXPECT_THROW(ZOZRegEx::Match(u"abc", u"(a"), EPCREError);
}

TEST(Regex, EmptyMatchesAreNeverAccepted) {
  EXPECT_FALSE(ZOZRegEx::Match(u"abc", u"x*"));
  EXPECT_TRUE(ZOZRegEx::Match(u"axxc", u"x*"));
  EXPECT_EQ(ReplaceWith(u"axxbx", u"x*", u"-"), u"a-b-");
}

TEST(Regex, ReplacementTemplates) {
  const struct {
    const char16_t *subject, *pattern, *replacement, *result;
  } cases[] = {
      {u"abc", u"(\\w+)", u"\\U1", u"ABC"},
      {u"hELLO", u"(\\w+)", u"\\F1", u"Hello"},
      {u"žLUŤOUČKÝ kůň", u"(.+)", u"\\I1", u"Žluťoučký Kůň"},
      {u"o'neil mc-doe", u"(.+)", u"\\i1", u"O'neil Mc-Doe"},
      {u"ABC", u"(\\w+)", u"\\L1", u"abc"},
      {u"abc", u"b", u"$$", u"a$c"},
      {u"abc", u"b", u"\\$1", u"a$1c"},
      {u"abc", u"b", u"\\\\", u"a\\c"},
      {u"abc", u"(b)", u"[$1|\\1|${1}|$&|\\&]", u"a[b|b|b|b|b]c"},
      {u"abc", u"b", u"[$`|$']", u"a[a|c]c"},
      {u"abc", u"b", u"[$_]", u"a[abc]c"},
      {u"abc", u"(a)(b)", u"$+", u"bc"},
      {u"2024-05", u"(?<y>\\d+)-(?<m>\\d+)", u"${m}/${y}", u"05/2024"},
      {u"2024-05", u"(?<y>\\d+)-(?<m>\\d+)", u"\\g<m>.\\g<y>", u"05.2024"},
      {u"2024-05", u"(?<y>\\d+)-(?<m>\\d+)", u"[\\g<zz>]", u"[]"},
      {u"2024-05", u"(?<y>\\d+)-(?<m>\\d+)", u"[\\g<y]", u"[\\g<y]"},
      {u"2024-05", u"(?<y>\\d+)-(?<m>\\d+)", u"\\g1", u"\\g1"},
      {u"abc", u"(b)", u"$12", u"ab2c"},        // group 12 does not exist: "$1" and "2"
      {u"abcdefghijkl", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", u"$12", u"l"},
      {u"abc", u"(b)", u"${x!}", u"a${x!}c"},
      {u"abc", u"(b)", u"${1", u"a${1c"},
      {u"abc", u"(b)", u"$9", u"ac"},           // a group beyond the count inserts nothing
      {u"abc", u"(b)", u"\\U", u"a\\Uc"},       // a case mode needs a number
      {u"abc", u"(b)", u"x$", u"ax$c"},
      {u"abc", u"(b)", u"$q", u"a$qc"},
      {u"abc", u"(x)?b", u"[$1]", u"a[]c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceWith(c.subject, c.pattern, c.replacement), c.result) << U8(c.replacement);
}

TEST(Regex, StatefulSearchAndReplace) {
  TOwned<TPmRegEx> re(New<TPmRegEx>());
  re->SetRegEx(u"(\\d)(\\d)?");
  re->SetSubject(u"a1b23");
  EXPECT_FALSE(re->FoundMatch());
  re->Study();
  EXPECT_FALSE(re->FoundMatch());  // compiled, not yet searched
  EXPECT_THROW(re->SubExpressionCount(), EPmRegex);
  ASSERT_TRUE(re->Match());
  EXPECT_EQ(re->MatchedExpression(), u"1");
  EXPECT_EQ(re->MatchedOffset(), 2);
  EXPECT_EQ(re->MatchedLength(), 1);
  EXPECT_EQ(re->SubExpressionCount(), 1);  // group 2 took no part
  EXPECT_EQ(re->Start(), 3);
  ASSERT_TRUE(re->MatchAgain());
  EXPECT_EQ(re->MatchedExpression(), u"23");
  EXPECT_EQ(re->SubExpressionCount(), 2);
  EXPECT_EQ(re->SubExpressions(2), u"3");
  EXPECT_EQ(re->SubExpressionOffsets(2), 5);
  re->SetReplacement(u"<$2$1>");
  EXPECT_EQ(re->Replace(), u"<32>");
  EXPECT_EQ(re->Subject(), u"a1b<32>");
  EXPECT_EQ(re->Start(), 8);
  EXPECT_FALSE(re->MatchAgain());
  // A failed search leaves nothing for Replace.
  try {
    re->Replace();
    FAIL();
  } catch (const EPmRegex& e) {
    EXPECT_EQ(e.Message(), u"Pro nahrazení je vyžadováno předchozí nalezení shody");
  }
  re->SetStart(-3);
  EXPECT_EQ(re->Start(), 1);
  re->SetOptions(TPmRegEx::Opt(TPmRegEx::preCaseLess) | TPmRegEx::Opt(TPmRegEx::preMultiLine));
  EXPECT_EQ(re->Options(), TPmRegEx::Opt(TPmRegEx::preCaseLess) | TPmRegEx::Opt(TPmRegEx::preMultiLine));
  re->SetSubject(u"x9");
  EXPECT_FALSE(re->FoundMatch());
  re->SetStart(5);
  EXPECT_FALSE(re->MatchAgain());  // beyond the subject
  // The subject is kept: the caller's text may go before the captures are read.
  re->SetSubject(String(u"q7 ") + String(40, u'x'));
  ASSERT_TRUE(re->Match());
  EXPECT_EQ(re->MatchedExpression(), u"7");
}

// A descendant may accept empty matches; Start then skips one character after each.
class TEmptyMatches : public TPmRegEx {
 protected:
  uint32_t AdjustOptions(uint32_t flags) override { return TPmRegEx::AdjustOptions(flags) & ~reNotEmpty; }
};

// ReplaceAll keeps the rest of a long subject in place and shows each search only the
// replaced text the pattern can look back at: it must end as Replace and MatchAgain in
// turn do, for patterns that look back into what was replaced.
TEST(Regex, ReplaceAllEndsAsReplacingOneByOne) {
  String lines;
  for (int i = 0; i < 40; ++i) lines += u"ab" + IntToStr(i) + u" xx\r\nx-" + IntToStr(i * 7) + u"\n";
  const struct {
    const char16_t *pattern, *replacement;
    TPmRegEx::TPmPerlRegExOption options;
    const char16_t* subject = nullptr;  // the lines when null
  } cases[] = {
      {u"(?<=ab)\\d", u"ab", 0},                   // looks back at its own output
      {u"(?<=x{2}\\r\\n)x", u"xx\r\n", 0},         // a longer lookbehind
      {u"(?<=x(?<=\\nx))-", u"", 0},                // nested lookbehinds add up
      {u"^x", u"", TPmRegEx::Opt(TPmRegEx::preMultiLine)},
      {u"^.", u"\n", TPmRegEx::Opt(TPmRegEx::preMultiLine)},
      {u"\\bx+", u"y", 0},
      {u"\\d+", u"<$0|$'>", 0},                      // the text after the match
      {u"(?<=(\\d))(?1)", u"", 0},                   // a lookbehind used again by a call
      {u"\\G.", u"z", 0},
      // Lookbehinds in characters: 20 here are 40 code units of replaced text.
      {u"(*UTF16)(?<=\\x{10428}{20})y|^y", u"\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428\U00010428", 0, u"yyyyy"},
      {u"ab1\\d", u"[$`]", 0},                        // the text before: the plain way
  };
  for (const auto& c : cases) {
    auto make = [&](TPmRegEx* re) {
      re->SetOptions(c.options);
      re->SetRegEx(c.pattern);
      re->SetReplacement(c.replacement);
      re->SetSubject(c.subject ? String(c.subject) : lines);
      return TOwned<TPmRegEx>(re);
    };
    TOwned<TPmRegEx> all = make(New<TPmRegEx>()), one = make(New<TPmRegEx>());
    ASSERT_TRUE(all->ReplaceAll()) << U8(c.pattern);
    ASSERT_TRUE(one->Match());
    do {
      one->Replace();
    } while (one->MatchAgain());
    EXPECT_EQ(all->Subject(), one->Subject()) << U8(c.pattern);
    EXPECT_EQ(all->Start(), one->Start()) << U8(c.pattern);
    EXPECT_FALSE(all->FoundMatch());
  }
  for (const char16_t* pattern : {u"x*", u"(?<=x)y?"}) {
    TOwned<TPmRegEx> all(New<TEmptyMatches>()), one(New<TEmptyMatches>());
    for (TPmRegEx* re : {all.get(), one.get()}) {
      re->SetRegEx(pattern);
      re->SetReplacement(u"-");
      re->SetSubject(lines);
    }
    ASSERT_TRUE(all->ReplaceAll());
    ASSERT_TRUE(one->Match());
    do {
      one->Replace();
    } while (one->MatchAgain());
    EXPECT_EQ(all->Subject(), one->Subject()) << U8(pattern);
    EXPECT_EQ(all->Start(), one->Start()) << U8(pattern);
  }
}

TEST(Regex, EscapeRegExChars) {
  String escaped = TPmRegEx::EscapeRegExChars(u"a.b(c)");
  EXPECT_EQ(escaped, u"a\\.b\\(c\\)");
  EXPECT_EQ(escaped.size(), 9u);
  EXPECT_EQ(TPmRegEx::EscapeRegExChars(u"[]?*+{}^$|\\"), u"\\[\\]\\?\\*\\+\\{\\}\\^\\$\\|\\\\");
  EXPECT_EQ(TPmRegEx::EscapeRegExChars(String(u"a\0b", 3)), u"a\\0b");
  const String literal = u"1+1=2 (a|b) $5.00";
  EXPECT_TRUE(ZOZRegEx::Match(literal, u"^" + TPmRegEx::EscapeRegExChars(literal) + u"$"));
}

TEST(Regex, MissingLibraryRaisesOnFirstUse) {
  UnloadPcre16();
  EXPECT_FALSE(LoadPcre16("libpcre16-missing.so.0"));
  EXPECT_FALSE(LoadPcre16("/usr/lib/x86_64-linux-gnu/libpcre16.so.3"));  // no folders
  EXPECT_FALSE(IsPcre16Loaded());
  try {
    ZOZRegEx::Match(u"abc", u"b");
    FAIL();
  } catch (const EPCREError& e) {
    EXPECT_EQ(e.Message(), u"PCRE library not loaded");
  }
  SetPcre16Callout(nullptr);  // binds the library first
  EXPECT_TRUE(IsPcre16Loaded());
  EXPECT_TRUE(LoadPcre16());
  EXPECT_TRUE(ZOZRegEx::Match(u"abc", u"b"));
}

}  // namespace
