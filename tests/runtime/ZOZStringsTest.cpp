/*
 * Exercises the text helpers on literal inputs: searching, padding, quoting, classifying,
 * converting, splitting and joining, along with Base64, raw character buffers and integers kept
 * beside list items. Positions in strings count from 1 and 0 means not found, while list indexes
 * count from 0 and use -1. Some helpers cut the piece they return out of their string argument, so
 * the checks after such a call depend on the calls before it. Two ways of splitting are covered:
 * one keeps empty items, the other treats a run of separators as one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/TestSupport.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uHelperTStrings.h"
#include "sys/system/Exceptions.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"

namespace {

// Copies the items out in list order, so a single comparison covers their count, order and text.
std::vector<String> Items(const TStrings* l) { return l->ToStringArray(); }

TEST(ZOZString, SearchWithOptions) {
  const struct {
    const char16_t* str;
    const char16_t* what;
    TNRLSROptions options;
    // The result is relative to this position: "beta" stands at 7 in "alpha beta", so a search
    // from 3 reports 7 - 3 + 1 = 5.
    Integer from;
    Integer expected;
  } cases[] = {
      {u"alpha beta", u"BETA", 0, 1, 7},
      {u"alpha beta", u"BETA", srCase, 1, 0},
      {u"xbetax beta", u"beta", srWord, 1, 8},
      {u"alpha beta", u"beta", 0, 3, 5},  // counted from the start position
      {u"beta", u"", 0, 1, 0},
      {u"", u"a", 0, 1, 0},
      {u"a-b", u"b", srWord, 1, 3},
  };
  for (auto c : cases)
    EXPECT_EQ(ZOZString::Search(c.str, c.what, c.options, c.from), c.expected) << U8(c.str) << " / " << U8(c.what);
  // Czech letters are matched by the locale's upper case.
  EXPECT_EQ(ZOZString::Search(S("Žluťoučký kůň"), S("KŮŇ"), 0), 11);
}

TEST(ZOZString, SearchReplaceWithOptions) {
  const struct {
    const char16_t* str;
    const char16_t* what;
    const char16_t* by;
    TNRLSROptions options;
    const char16_t* expected;
    // Number of replacements made. For "aa" it is 1: the first "a" is followed by a letter and is
    // no whole word, while the second one, where the search resumes, is accepted.
    Integer count;
  } cases[] = {
      {u"a.b.a", u"a", u"x", srWord | srAll, u"x.b.x", 2},
      {u"a.b.a", u"a", u"x", srWord, u"x.b.a", 1},
      {u"ba a", u"a", u"x", srWord, u"ba a", 0},
      {u"Aaa", u"a", u"b", srAll, u"bbb", 3},
      {u"Aaa", u"a", u"b", srAll | srCase, u"Abb", 2},
      {u"aaa", u"", u"b", srAll, u"aaa", 0},
      // An occurrence right after the previous one counts as a word start.
      {u"aa", u"a", u"-", srWord | srAll, u"a-", 1},
  };
  for (auto c : cases) {
    // Starts at a value no case expects, so a call that left the count unset would show even where
    // 0 is right.
    Integer count = -1;
    EXPECT_EQ(ZOZString::SearchReplace(c.str, c.what, c.by, c.options, count), c.expected) << U8(c.str);
    EXPECT_EQ(count, c.count) << U8(c.str);
  }
  // Runs of the listed characters shrink to one: three "a" become one and so do the two blanks.
  EXPECT_EQ(ZOZString::RemoveDuplicateCharacters(u"aaab  c", u" a"), u"ab c");
}

TEST(ZOZString, PaddingTrimmingAndCutting) {
  // Three fill characters are needed for width 5; the odd one goes to the right, giving one before
  // and two after.
  EXPECT_EQ(ZOZString::PadC(u"ab", 5, u'*'), u"*ab**");
  // A text that is too long loses characters on both sides: four are surplus, two go from each end
  // and "cd" stays.
  EXPECT_EQ(ZOZString::PadC(u"abcdef", 2, u'*'), u"cd");
  // Although the padding goes on the left, a text that is too long still keeps its beginning, just
  // as with PadR.
  EXPECT_EQ(ZOZString::PadL(u"abcdef", 3, u'*'), u"abc");
  EXPECT_EQ(ZOZString::PadL(u"ab", 4, u'0'), u"00ab");
  EXPECT_EQ(ZOZString::PadR(u"ab", 4, u'.'), u"ab..");
  EXPECT_EQ(ZOZString::PadR(u"abcdef", 2, u'.'), u"ab");
  EXPECT_EQ(ZOZString::Replicate(u'x', -1), u"");
  EXPECT_EQ(ZOZString::FillChar(u"abcdef", 2, 3, u'*'), u"a***ef");
  // The fill is clipped at the end of the text, so the length stays six: only positions 5 and 6
  // are overwritten. A start beyond the end changes nothing.
  EXPECT_EQ(ZOZString::FillChar(u"abcdef", 5, 9, u'*'), u"abcd**");
  EXPECT_EQ(ZOZString::FillChar(u"abc", 9, 1, u'*'), u"abc");
  // A start of 0 lies before the first character and fails an assertion. Only the beginning of the
  // location is compared, so the test does not depend on the line number that follows it.
  try {
    ZOZString::FillChar(u"abc", 0, 1, u'*');
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"(iZOZStrings, line "), String::npos) << U8(e.Message());
  }
  EXPECT_EQ(ZOZString::Trim(u"--a-b--", u"-"), u"a-b");
  EXPECT_EQ(ZOZString::TrimL(u"--a-", u"-"), u"a-");
  EXPECT_EQ(ZOZString::TrimR(u"--a-", u"-"), u"--a");
  EXPECT_EQ(ZOZString::Left(u"abc", 5), u"abc");
  EXPECT_EQ(ZOZString::Right(u"abc", 2), u"bc");
  EXPECT_EQ(ZOZString::Rest(u"abc", 2), u"bc");
  // Only ASCII letters and digits stay: the accented letter goes together with the dash, the blank
  // and the underscore.
  EXPECT_EQ(ZOZString::StripNonAlphaNumeric(S("a-1 č_Z")), u"a1Z");
  EXPECT_EQ(ZOZString::UpperFirstCharacter(u"abc"), u"Abc");
}

TEST(ZOZString, PrefixesSuffixesAndQuotes) {
  EXPECT_EQ(ZOZString::RemovePrefix(u"AB", u"abcd"), u"cd");
  EXPECT_EQ(ZOZString::RemovePrefix(u"ab", u"abcd"), u"abcd");
  EXPECT_EQ(ZOZString::RemoveSufix(u"CD", u"abcd"), u"ab");
  // Both sides differ in case here and still match, accented letters included.
  EXPECT_EQ(ZOZString::EnsureNoPrefix(S("čE"), S("Čeho")), u"ho");
  EXPECT_EQ(ZOZString::EnsureNoSuffix(u"X", u"abc"), u"abc");
  // The suffix is added only when it is missing, so a second call changes nothing.
  EXPECT_EQ(ZOZString::AddSuffix(u"\\", u"C:\\dir"), u"C:\\dir\\");
  EXPECT_EQ(ZOZString::AddSuffix(u"\\", u"C:\\dir\\"), u"C:\\dir\\");
  // The inner apostrophe is left single here, whereas SysQuotedStrWhenContainsChars below doubles
  // it.
  EXPECT_EQ(ZOZString::QuotedStr(u"it's"), u"'it's'");
  EXPECT_EQ(ZOZString::DoubleQuotedStr(u"a"), u"\"a\"");
  EXPECT_EQ(ZOZString::QuotedStrIfNeed(u"'a'"), u"'a'");
  // A lone apostrophe does not count as a quoted text, which needs an opening and a closing one:
  // it is wrapped like other text here, and DeQuotedStr leaves it alone.
  EXPECT_EQ(ZOZString::QuotedStrIfNeed(u"'"), u"'''");
  EXPECT_EQ(ZOZString::DeQuotedStr(u"'a'"), u"a");
  EXPECT_EQ(ZOZString::DeQuotedStr(u"'"), u"'");
  EXPECT_EQ(ZOZString::SysQuotedStrWhenContainsChars(u"it's x", u" "), u"'it''s x'");
  EXPECT_EQ(ZOZString::SysQuotedStrWhenContainsChars(u"abc", u" "), u"abc");
  // ASCII passes through unchanged; Č is U+010C and becomes the given prefix with four upper-case
  // hexadecimal digits.
  EXPECT_EQ(ZOZString::EncodeNotAsciiAsHex(S("aČ"), u"\\u"), u"a\\u010C");
}

TEST(ZOZString, CharacterClassesAndPositions) {
  // The two checks differ in both directions: a sign is allowed for an integer but is no digit,
  // and an empty text is numeric because it holds no other character, yet is no integer.
  const struct {
    const char16_t* text;
    bool isInteger, isNumeric;
  } numbers[] = {{u"-12", true, false}, {u"-", false, false}, {u"+", false, false},
                 {u"", false, true},    {u"007", true, true}, {u"1a", false, false}};
  for (auto n : numbers) {
    EXPECT_EQ(ZOZString::IsInteger(n.text), n.isInteger) << U8(n.text);
    EXPECT_EQ(ZOZString::IsNumeric(n.text), n.isNumeric) << U8(n.text);
  }
  EXPECT_TRUE(ZOZString::IsWideHexString(u"41004200"));
  // Four digits would make up one whole UTF-16 character, so the length alone does not decide;
  // unlike in the accepted text, the second byte is not zero.
  EXPECT_FALSE(ZOZString::IsWideHexString(u"4142"));
  EXPECT_FALSE(ZOZString::IsWideHexString(u"abc"));
  EXPECT_TRUE(ZOZString::IsHexString(u"aF09"));
  EXPECT_FALSE(ZOZString::IsHexString(u"g"));
  EXPECT_TRUE(ZOZString::IsBlank(u" \t\r\n"));
  // The control character makes the text not blank, even though it is invisible.
  EXPECT_FALSE(ZOZString::IsBlankEx(String(u" \x01")));
  EXPECT_TRUE(ZOZString::IsBlankEx(u""));
  EXPECT_EQ(ZOZString::SpecCharCount(u"\"'"), 0);
  // All five characters count, the blank and the typographic quotes included, while the plain
  // quotes in the check above count as none.
  EXPECT_EQ(ZOZString::SpecCharCount(String(u"\u201D\u2019@ ~")), 5);
  EXPECT_EQ(ZOZString::DigitCount(u"a1b22"), 3);
  EXPECT_EQ(ZOZString::CapsLetterCount(S("ČaB")), 2);
  EXPECT_EQ(ZOZString::LowLetterCount(S("Čař1")), 2);
  // The first argument is a set of characters, not a substring: "y" at 3 is the first member found
  // from the left and "x" at 4 the first from the right. The Inv variants look for the first
  // character outside the set.
  EXPECT_EQ(ZOZString::CharPos(u"xy", u"abyx"), 3);
  EXPECT_EQ(ZOZString::CharPosR(u"xy", u"abyx"), 4);
  EXPECT_EQ(ZOZString::CharPosInv(u"a", u"aab"), 3);
  EXPECT_EQ(ZOZString::CharPosInvR(u"b", u"abb"), 1);
  EXPECT_EQ(ZOZString::CharPos(u"z", u"abc"), 0);
  // Matches may overlap: the last "aa" in "aaaa" starts at 3.
  EXPECT_EQ(ZOZString::PosAtR(u"aa", u"aaaa"), 3);
  EXPECT_EQ(ZOZString::PosAtR(u"", u"aaaa"), 0);
  EXPECT_EQ(ZOZString::CharCount(u'a', u"banana"), 3);
  TPmCharPattern digits;
  for (char c = '0'; c <= '9'; ++c) digits.set(static_cast<size_t>(c));
  EXPECT_TRUE(ZOZString::ValidateThruPattern(u"123", digits));
  // The low byte of U+0131 is 0x31, the digit "1", so a check that cut characters down to a byte
  // would accept this text.
  EXPECT_FALSE(ZOZString::ValidateThruPattern(String(u"1\u0131"), digits));
  EXPECT_TRUE(ZOZString::ValidateThruPattern(u"", digits));
  // Letter case does not lead the order: by character code "B" would come before "a".
  EXPECT_EQ(ZOZString::SortChars(u"cBa"), u"aBc");
  // The content is random, so only the length and the alphabet can be checked.
  String r = ZOZString::Random(40);
  EXPECT_EQ(r.size(), 40u);
  EXPECT_EQ(r.find_first_not_of(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), String::npos);
}

TEST(ZOZString, ConversionsAndBytes) {
  // Currency holds ten-thousandths: -12345000 stands for -1234.5, written with a decimal comma and
  // without trailing zeros.
  EXPECT_EQ(ZOZString::CurrToStr(Currency::FromScaled(-12345000)), u"-1234,5");
  // Outer blanks are ignored and the fifth decimal is rounded: 12.34567 is 123456.7
  // ten-thousandths, which gives 123457.
  EXPECT_EQ(ZOZString::StrToCurr(u" 12,34567 ").Scaled, 123457);
  EXPECT_THROW(ZOZString::StrToCurr(u"12.5x"), EConvertError);
  EXPECT_EQ(ZOZString::StrToCurrDef(u"", Currency::FromScaled(7)).Scaled, 7);
  EXPECT_THROW(ZOZString::StrToInt(u"x"), EConvertError);
  EXPECT_EQ(ZOZString::BytesOf(u"A"), (TBytes{0x41, 0}));
  // Two bytes make one character, so the odd third byte is dropped.
  EXPECT_EQ(ZOZString::StringOf(TBytes{0x41, 0, 0x42}), u"A");
  EXPECT_EQ(ZOZString::ByteLength(String(u"ab")), 4);
  EXPECT_EQ(ZOZString::ByteLength(AnsiString("ab")), 2);
  EXPECT_EQ(ZOZString::LineBreak(2), u"\r\n\r\n");
  // Only ASCII letters are lowered; the byte 0xC8 stays as it is.
  EXPECT_EQ(ZOZAnsiString::LowerCase("AbC\xC8"), "abc\xC8");
  // With string sort the hyphen counts as a symbol that comes before letters, so "co-op" precedes
  // "coop".
  EXPECT_EQ(ZOZString::CompareTextWithStringSort(u"co-op", u"coop", true), -1);
  EXPECT_EQ(ZOZString::CompareStrWithStringSort(u"a", u"a", false), 0);
  EXPECT_TRUE(ZOZString::Same(u"Abc", u"aBC"));
  EXPECT_FALSE(ZOZString::Same(u"Abc", u"aBC", true));
}

TEST(ZOZString, SplitJoinAndTrap) {
  TOwned<TStringList> l(New<TStringList>());
  ZOZString::Split(u"a;;b;", u";", l.get());
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"a", u"", u"b"}));
  // The list still holds three items from the call above; a count of 0 shows that Split empties it
  // first.
  ZOZString::Split(u"", u";", l.get());
  EXPECT_EQ(l->Count(), 0);
  ZOZString::Split(u"a::b", u"::", l.get());
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"a", u"b"}));
  EXPECT_THROW(ZOZString::Split(u"a", u";", nullptr), EAssertionFailed);
  ZOZString::TrapStrToStrings(u"a;;b;", u";", l.get());
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"a", u"", u"b"}));

  l->Clear();
  l->AddStrings({u"", u"a", u"b"});
  // A leading empty item leaves no delimiter behind, since nothing has been written when the next
  // item arrives.
  EXPECT_EQ(ZOZString::Join(l.get(), u","), u"a,b");
  EXPECT_EQ(ZOZString::Join(nullptr, u","), u"");

  // Each call takes the text up to the delimiter and removes both from s. Only the returned piece
  // is trimmed, and when no delimiter is left the whole remainder is taken.
  String s = u" x \t;rest";
  EXPECT_EQ(ZOZString::TrapStrTrim(s, u";"), u"x");
  EXPECT_EQ(s, u"rest");
  EXPECT_EQ(ZOZString::TrapStr(s, u";"), u"rest");
  EXPECT_EQ(s, u"");

  EXPECT_EQ(ZOZString::GetDelimitedSubstr(u"a[bc]d", u"[", u"]"), u"bc");
  EXPECT_EQ(ZOZString::GetDelimitedSubstr(u"a[bc", u"[", u"]"), u"");
  // The last argument accepts a missing closing mark and takes everything to the end. A missing
  // opening mark still gives an empty text, as the next check shows.
  EXPECT_EQ(ZOZString::GetDelimitedSubstr(u"a[bc", u"[", u"]", true), u"bc");
  EXPECT_EQ(ZOZString::GetDelimitedSubstr(u"abc", u"[", u"]", true), u"");
}

TEST(ZOZToken, BothSeparatorSemantics) {
  // GetToken skips the separators before the token and also consumes the whole run after it, which
  // is why "b" remains and not ",b".
  String s = u",,a,,b";
  EXPECT_EQ(ZOZToken::GetToken(s, u","), u"a");
  EXPECT_EQ(s, u"b");
  s = u",,,";
  EXPECT_EQ(ZOZToken::GetToken(s, u","), u"");
  EXPECT_EQ(s, u"");
  // The same from the right: the trailing run is skipped, "b" is taken and the comma before it
  // goes too.
  s = u"a,b,,";
  EXPECT_EQ(ZOZToken::GetTokenR(s, u","), u"b");
  EXPECT_EQ(s, u"a");
  s = u"ab";
  EXPECT_EQ(ZOZToken::GetTokenR(s, u","), u"ab");
  EXPECT_EQ(s, u"");

  const struct {
    const char16_t* text;
    bool ignoreBlank;
    std::vector<String> items;
  } cases[] = {
      {u"a,,b,", false, {u"a", u"", u"b"}},
      {u"a,,b,", true, {u"a", u"b"}},
      {u",a", false, {u"", u"a"}},
      {u"", false, {}},
  };
  TOwned<TStringList> l(New<TStringList>());
  for (const auto& c : cases) {
    // The list is reused from case to case, so each call has to replace the earlier items; the
    // empty text checks this last.
    ZOZToken::TokenToStrings(c.text, u',', l.get(), c.ignoreBlank);
    EXPECT_EQ(Items(l.get()), c.items) << U8(c.text);
  }
  ZOZToken::TokenToStringsX(u"a;b,,c", u";,", l.get());
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"a", u"b", u"c"}));
  // With false the list is not cleared first: "d" joins the three items already there.
  ZOZToken::TokenToStringsX(u"d", u";", l.get(), false);
  EXPECT_EQ(l->Count(), 4);

  l->Clear();
  l->AddStrings({u"", u"a", u"", u"b"});
  // The empty first item vanishes, but the one after "a" keeps its delimiter, so reading the text
  // back would not restore the list exactly.
  EXPECT_EQ(ZOZToken::TokenFromStrings(u',', l.get()), u"a,,b");
  EXPECT_EQ(ZOZToken::TokenFromStringsX(u"; ", l.get()), u"a; ; b");
}

TEST(ZOZBase64, EncodeAndLenientDecode) {
  const struct {
    const char* bytes;
    const char16_t* text;
  } cases[] = {{"abc", u"YWJj"}, {"ab", u"YWI="}, {"a", u"YQ=="}, {"", u""}, {"\xFF\xFE\xFD\x00", u"//79AA=="}};
  for (auto c : cases) {
    // strlen stops at a zero byte, so the case that ends with one gets an extra byte added to its
    // length.
    TBytes b(c.bytes, c.bytes + std::strlen(c.bytes) + (c.bytes[0] == '\xFF' ? 1 : 0));
    EXPECT_EQ(ZOZBase64::EncodeBase64(b), c.text);
    EXPECT_EQ(ZOZBase64::DecodeBase64(c.text), b);
  }
  // Characters outside the alphabet are skipped, and so is "=" wherever it stands. "YčQQ"
  // therefore carries 18 bits: two whole bytes, 0x61 and 0x04, with the last two bits dropped. A
  // single "Y" has only 6 bits and yields nothing.
  const struct {
    String text;
    const char* bytes;
  } lenient[] = {{u"YW\r\nJj", "abc"}, {u"YW Jj", "abc"}, {u"YQ", "a"}, {u"Y", ""},
                 {String(u"Y") + S("č") + u"QQ", "a\x04"}, {u"=Y=Q=", "a"}, {u"!!!", ""}};
  for (const auto& c : lenient) {
    TBytes want(c.bytes, c.bytes + std::strlen(c.bytes));
    EXPECT_EQ(ZOZBase64::DecodeBase64(c.text), want) << U8(c.text);
  }
  TOwned<TBytesStream> stream(New<TBytesStream>(TBytes{'a', 'b', 'c'}));
  // Encoding covers the whole stream even when it is positioned at the end, and leaves it there.
  stream->Seek(0, soEnd);
  EXPECT_EQ(ZOZBase64::EncodeBase64(stream.get()), u"YWJj");
  EXPECT_EQ(stream->GetPosition(), 3);
  // The cast picks the stream overload, which a bare nullptr would not name clearly.
  EXPECT_THROW(ZOZBase64::EncodeBase64(static_cast<TStream*>(nullptr)), EAssertionFailed);
}

TEST(ZOZMem, CharBuffers) {
  // Sizes are given in characters, not bytes, and this call returns zeroed memory.
  Char* p = ZOZMem::CharAllocMem(4);
  EXPECT_EQ(p[3], 0);
  p[0] = u'x';
  // Growing may move the block, so p is updated by the call and the old address must not be used;
  // the content is carried over.
  ZOZMem::CharReallocMem(p, 1000);
  EXPECT_EQ(p[0], u'x');
  ZOZMem::CharFreeMem(p);
  ZOZMem::CharGetMem(p, 2);
  ZOZMem::CharFreeMem(p, 2);
  // The largest possible count no longer fits the size type once doubled into bytes, and it must
  // end in an error rather than a small block.
  EXPECT_THROW(ZOZMem::CharGetMem(p, static_cast<NativeUInt>(-1)), EOutOfMemory);
}

TEST(TStringsHelper, IntegerSlots) {
  TOwned<TStringList> l(New<TStringList>());
  TStringsHelper::AddStrings(l.get(), {u"x=1", u"y=1"}, {5, -7});
  // Inserting at the front shifts the other items with their integers, giving 9, 5, -7.
  TStringsHelper::InsertInteger(l.get(), 0, u"z=2", 9);
  EXPECT_EQ(TStringsHelper::ToIntegerArray(l.get()), (std::vector<Integer>{9, 5, -7}));
  EXPECT_EQ(TStringsHelper::IndexOfInteger(l.get(), -7), 2);
  EXPECT_EQ(TStringsHelper::IndexOfInteger(l.get(), 3), -1);
  TStringsHelper::SetIntegers(l.get(), 0, 3);
  EXPECT_EQ(TStringsHelper::GetIntegers(l.get(), 0), 3);
  EXPECT_EQ(TStringsHelper::GetNameFromValue(l.get(), 1), u"x");
  EXPECT_EQ(TStringsHelper::GetNameFromValue(l.get(), 3), u"");
  try {
    TStringsHelper::AddStrings(l.get(), {u"a"}, {});
    FAIL();
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.Message(), u"Length of Strings and Integers arrays must be equal");
  }
  // The lengths are compared before anything is added, so the refused call leaves the list as it
  // was.
  EXPECT_EQ(l->Count(), 3);
}

// The fills bracket the list's updates: a fill that fails (here on a duplicate) ends the
// update all the same, and its error reaches the caller.
TEST(ZOZString, AFailingFillEndsTheListsUpdate) {
  // Each fill adds "a", "b" and then "a" again, so the error comes in the middle of the work.
  const std::vector<std::pair<const char*, std::function<void(TStrings*)>>> fills = {
      {"Split", [](TStrings* l) { ZOZString::Split(u"a,b,a", u",", l); }},
      {"TrapStrToStrings", [](TStrings* l) { ZOZString::TrapStrToStrings(u"a;b;a", u";", l); }},
      {"TokenToStrings", [](TStrings* l) { ZOZToken::TokenToStrings(u"a b a", u' ', l, true); }},
      {"AddStrings", [](TStrings* l) { TStringsHelper::AddStrings(l, {u"a", u"b", u"a"}, {1, 2, 3}); }},
  };
  for (const auto& [name, fill] : fills) {
    SCOPED_TRACE(name);
    TOwned<TStringList> list(New<TStringList>());
    // A TStringList applies its duplicates setting only while it is sorted, so without this line
    // no fill would fail.
    list->SetSorted(true);
    list->SetDuplicates(dupError);
    EXPECT_THROW(fill(list.get()), EStringListError);
    // Zero means each begun update was ended; a count left above it would keep the list's change
    // notifications held back.
    EXPECT_EQ(list->UpdateCount(), 0);
    // The items added before the error stay, as the fills do not roll back.
    EXPECT_EQ(Items(list.get()), (std::vector<String>{u"a", u"b"}));
  }
}

}  // namespace
