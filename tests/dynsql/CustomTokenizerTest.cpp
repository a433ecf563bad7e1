// The table-driven scanner: kinds by table index, the end and unknown fallbacks, ignored
// kinds, push-back, line and column, and its three messages.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "dynsql/uCustomTokenizer.h"

namespace {

// The values are the indexes into fTokens below, so both lists must keep the same order: tkDay is
// 1 and entry 1 is "Day". The first entry serves as the end kind and the last as the unknown kind.
enum { tkEnd, tkDay, tkMonth, tkYear, tkDot, tkBlank, tkNewLine, tkUnknown };

// A date-format scanner of eight entries; blanks are skipped.
class TDateFormatTokenizer : public TPmCustomTokenizer {
  PM_CLASS_INLINE(TDateFormatTokenizer, u"TDateFormatTokenizer", TPmCustomTokenizer)
 public:
  explicit TDateFormatTokenizer(const String& text, bool skipBlanks = true) : TPmCustomTokenizer(text), fSkip(skipBlanks) {
    fTokens = {{u"End", u"$"},    {u"Day", u"dd"},     {u"Month", u"mm"},     {u"Year", u"yyyy"},
               {u"Dot", u"\\."}, {u"Blank", u" +"},   {u"NewLine", u"\\r\\n"}, {u"Unknown", u""}};
  }
  bool IgnoreToken(Integer token) override { return fSkip && token == tkBlank; }
  using TPmCustomTokenizer::Next;
  // For tests that need only the kind. The using line above keeps the inherited Next(String&)
  // visible, which this overload would otherwise hide.
  Integer Next() {
    String v;
    return Next(v);
  }

 private:
  bool fSkip;
};

TEST(CustomTokenizer, KindsEndUnknownAndIgnoredKinds) {
  TOwned<TDateFormatTokenizer> t(New<TDateFormatTokenizer>(u"DD . mm?"));
  String v;
  EXPECT_EQ(t->Next(v), tkDay);
  EXPECT_EQ(v, u"DD") << "letter case is ignored";
  EXPECT_EQ(t->Next(v), tkDot) << "the blank is skipped";
  EXPECT_EQ(v, u".");
  EXPECT_EQ(t->Next(v), tkMonth);
  // An unknown character: the last kind, no text, and the scan stays there.
  EXPECT_EQ(t->Next(v), tkUnknown);
  EXPECT_EQ(v, u"");
  EXPECT_EQ(t->Next(v), tkUnknown);
  EXPECT_EQ(t->RemainingText(), u"?");

  TOwned<TDateFormatTokenizer> empty(New<TDateFormatTokenizer>(u""));
  EXPECT_EQ(empty->Next(v), tkEnd) << "\"$\" matches only the empty text, so the end comes from the fallback";
  EXPECT_EQ(v, u"");
  EXPECT_EQ(empty->Next(v), tkEnd);

  // With skipping off, the same blank comes back as a token of its own, so it is IgnoreToken that
  // drops it and not the pattern.
  TOwned<TDateFormatTokenizer> blanks(New<TDateFormatTokenizer>(u"dd ", false));
  EXPECT_EQ(blanks->Next(), tkDay);
  EXPECT_EQ(blanks->Next(), tkBlank);
  EXPECT_EQ(blanks->Next(), tkEnd);
}

TEST(CustomTokenizer, PushBackOneToken) {
  TOwned<TDateFormatTokenizer> t(New<TDateFormatTokenizer>(u"dd.mm"));
  String v;
  t->Next(v);
  t->Next(v);
  ASSERT_EQ(t->Next(v), tkMonth);
  // The offset is the 1-based start of the last token: "dd" takes 1 and 2, the dot 3, and "mm"
  // begins at 4.
  EXPECT_EQ(t->ActualOffset(), 4);
  t->PushLastTokenBack();
  EXPECT_EQ(t->RemainingText(), u"mm");
  // One token can be given back. A second push without a read in between is refused by an
  // assertion.
  EXPECT_THROW(t->PushLastTokenBack(), EAssertionFailed);
  String again;
  EXPECT_EQ(t->Next(again), tkMonth);
  EXPECT_EQ(again, u"mm");
  EXPECT_EQ(t->RemainingText(), u"");
  EXPECT_EQ(t->Next(v), tkEnd);
}

// A scanner of single characters, to put the scan position anywhere.
struct TCharTokenizer : TPmCustomTokenizer {
  explicit TCharTokenizer(const String& text) : TPmCustomTokenizer(text) {
    // The class [\s\S] also matches CR and LF, which a plain dot need not do, so each Next moves
    // the scan by exactly one character.
    fTokens = {{u"End", u""}, {u"Any", u"[\\s\\S]"}, {u"Unknown", u""}};
  }
};

TEST(CustomTokenizer, LineAndColumn) {
  // "ab\r\ncd": the scan position on "c" and on the LF, at the start, on the CR, at the end.
  struct {
    Integer pos, line, column;
  } cases[] = {{5, 2, 1}, {4, 2, 0}, {1, 1, 1}, {3, 1, 3}, {7, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    TCharTokenizer t(u"ab\r\ncd");
    String v;
    // The scan starts at position 1, so pos - 1 reads bring it to pos.
    for (Integer i = 1; i < c.pos; ++i) t.Next(v);
    EXPECT_EQ(t.Line(), c.line);
    EXPECT_EQ(t.Column(), c.column);
  }
  TCharTokenizer lone(u"a\rb\nc");
  String v;
  for (int i = 0; i < 5; ++i) lone.Next(v);
  EXPECT_EQ(lone.Line(), 1) << "a CR or an LF alone breaks no line";
  EXPECT_EQ(lone.Column(), 6);
}

TEST(CustomTokenizer, Messages) {
  TOwned<TDateFormatTokenizer> t(New<TDateFormatTokenizer>(u"dd.mm.yyyy"));
  String v;
  t->Next(v);
  t->Next(v);
  try {
    // The wrong token is read before the check fails. That is why v holds "mm" afterwards, and why
    // the message gives column 6, the position behind "mm", rather than 4 where it starts.
    t->CheckNext(tkDay, v);
    FAIL() << "no error";
  } catch (const EPmTokenError& e) {
    EXPECT_EQ(U8(e.Message()),
              "Byl očekáván symbol \"Day\", ale byl vrácen symbol \"Month\" s hodnotou \"mm\" - řádek 1, sloupec 6.\r\n\r\n"
              "dd.mm.yyyy");
  }
  EXPECT_EQ(v, u"mm");
  try {
    // This reports the last token read and does not scan further, so the column is still 6.
    t->UnexpectedToken();
  } catch (const EPmTokenError& e) {
    EXPECT_EQ(U8(e.Message()), "Symbol \"Month\" s hodnotou \"mm\" nebyl očekáván - řádek 1, sloupec 6.\r\n\r\ndd.mm.yyyy");
  }
  TOwned<TDateFormatTokenizer> u(New<TDateFormatTokenizer>(u"dd\r\n?"));
  u->Next(v);
  u->Next(v);
  EXPECT_EQ(u->Next(v), tkUnknown);
  try {
    u->UnknownToken();
  } catch (const EPmTokenError& e) {
    EXPECT_EQ(U8(e.Message()), "Neznámý symbol \"\" - řádek 2, sloupec 1\r\n\r\ndd\r\n?") << "no full stop after the column";
  }
  String ok;
  // The scanner stays usable after its errors: the next read continues with the second dot.
  t->CheckNext(tkDot, ok);
  EXPECT_EQ(ok, u".");
}

}  // namespace
