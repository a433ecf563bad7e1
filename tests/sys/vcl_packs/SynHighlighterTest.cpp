// Tokens and attributes of the SQL and script highlighters, through the editor's lookup,
// matching brackets, and the ranges kept per line.
#include <gtest/gtest.h>

#include "PacksFixture.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/packs/SynHighlighterPas.h"
#include "sys/vcl/packs/SynHighlighterSQL.h"

namespace {

// Counts the lines it is given to scan.
class TCountingSQLSyn : public TSynSQLSyn {
 public:
  using TSynSQLSyn::TSynSQLSyn;
  // Counts before handing the line to the real scanner, so a line scanned twice counts twice.
  // Tests set Lines back to 0 just before the edit they measure.
  void SetLine(const String& line, Integer lineNumber) override {
    ++Lines;
    TSynSQLSyn::SetLine(line, lineNumber);
  }
  Integer Lines = 0;
};

class SynHighlighterTest : public PacksFixture {
 public:
  // The base SetUp has to run first, since the form used below comes from it. No highlighter is
  // attached yet; each test picks one with SetHighlighter.
  void SetUp() override {
    PacksFixture::SetUp();
    ed = New<TSynEdit>(form);
    ed->SetParent(form);
    sql = New<TCountingSQLSyn>(form);
    pas = New<TSynPasSyn>(form);
  }
  // "token/attribute name" at a position, "" where there is none.
  String At(Integer ch, Integer line) {
    String token;
    TSynHighlighterAttributes* attr = nullptr;
    // attr is read only after a true result, so the null it starts with is never dereferenced. A
    // position past the line's end takes the early return.
    if (!ed->GetHighlighterAttriAtRowCol({ch, line}, token, attr)) return u"";
    return token + u"/" + attr->Name();
  }
  TSynEdit* ed = nullptr;
  TCountingSQLSyn* sql = nullptr;
  TSynPasSyn* pas = nullptr;
};

TEST_F(SynHighlighterTest, SQLTokensAndAttributes) {
  ed->SetHighlighter(sql);
  ed->SetText(u"SELECT count(*), 'it''s (x' AS \"a b\" -- (note\r\n"
              u"FROM t WHERE n >= 1.5e3 AND id = :Id /* open (\r\n"
              u"still ) comment */ ORDER BY 2 varchar");
  struct Case {
    Integer ch, line;
    const char16_t* expected;
  };
  for (const Case& c : {Case{1, 1, u"SELECT/Reserved word"}, Case{6, 1, u"SELECT/Reserved word"},
                        Case{7, 1, u" /Space"}, Case{8, 1, u"count/Function"}, Case{13, 1, u"(/Symbol"},
                        Case{14, 1, u"*/Symbol"}, Case{16, 1, u",/Symbol"}, Case{18, 1, u"'it''s (x'/String"},
                        Case{25, 1, u"'it''s (x'/String"}, Case{29, 1, u"AS/Reserved word"},
                        Case{32, 1, u"\"a b\"/DelimitedIdentifier"}, Case{40, 1, u"-- (note/Comment"},
                        Case{48, 1, u""},  // past the line's end
                        Case{6, 2, u"t/Identifier"}, Case{19, 2, u"1.5e3/Number"}, Case{34, 2, u":Id/Variable"},
                        Case{38, 2, u"/* open (/Comment"}, Case{1, 3, u"still ) comment *//Comment"},
                        Case{20, 3, u"ORDER/Reserved word"}, Case{31, 3, u"varchar/Datatype"}})
    EXPECT_EQ(At(c.ch, c.line), c.expected) << c.ch << "," << c.line;
  // Without a highlighter there is no token.
  ed->SetHighlighter(nullptr);
  EXPECT_EQ(At(1, 1), u"");
}

TEST_F(SynHighlighterTest, ScriptTokensAndAttributes) {
  ed->SetHighlighter(pas);
  ed->SetText(u"begin x := 'a''b'#13; { c (\r\n"
              u"} y := $1F + 2.5; (* d *) // e\r\n"
              u"End");
  struct Case {
    Integer ch, line;
    const char16_t* expected;
  };
  for (const Case& c : {Case{1, 1, u"begin/Reserved word"}, Case{7, 1, u"x/Identifier"}, Case{9, 1, u":/Symbol"},
                        Case{12, 1, u"'a''b'#13/String"}, Case{21, 1, u";/Symbol"}, Case{23, 1, u"{ c (/Comment"},
                        Case{1, 2, u"}/Comment"}, Case{8, 2, u"$1F/Number"}, Case{14, 2, u"2.5/Number"},
                        Case{19, 2, u"(* d *)/Comment"}, Case{27, 2, u"// e/Comment"}, Case{1, 3, u"End/Reserved word"}})
    EXPECT_EQ(At(c.ch, c.line), c.expected) << c.ch << "," << c.line;
}

TEST_F(SynHighlighterTest, SymbolAttributeOnlyOnSymbols) {
  // The casts give the braced list a single element type; sql and pas are pointers to different
  // classes.
  for (TSynCustomHighlighter* h : {static_cast<TSynCustomHighlighter*>(sql), static_cast<TSynCustomHighlighter*>(pas)}) {
    ed->SetHighlighter(h);
    // One text serves both highlighters, though they disagree on it: braces are comments only in
    // the script one. The loop therefore checks general rules at every column instead of listing
    // expected tokens.
    ed->SetText(u"a('(;)' + b[1]) -- ( ; )\r\n/* ( { */ 'x)' // )\r\n{ ( } (* ) *) f(2)");
    for (Integer line = 1; line <= ed->Lines()->Count(); ++line) {
      const String s = ed->Lines()->Strings(line - 1);
      for (Integer ch = 1; ch <= static_cast<Integer>(s.size()); ++ch) {
        String token;
        TSynHighlighterAttributes* attr = nullptr;
        ASSERT_TRUE(ed->GetHighlighterAttriAtRowCol({ch, line}, token, attr));
        const bool symbol = attr == h->SymbolAttribute();
        if (symbol) {
          EXPECT_EQ(token.size(), 1u) << (h == sql ? "sql " : "script ") << ch << "," << line;
        }
        // Each highlighter has its own tkComment, so the kind to compare with depends on which one
        // is attached.
        const Integer kind = h == sql ? Integer{tkComment} : Integer{TSynPasSyn::tkComment};
        Integer tokenKind = 0, start = 0;
        ed->GetHighlighterAttriAtRowColEx({ch, line}, token, tokenKind, start, attr);
        if (tokenKind == kind || attr == h->StringAttribute()) {
          EXPECT_FALSE(symbol);
        }
      }
    }
  }
  // The first line's parentheses: symbols at 2 and 15, inside the string at 4 and 6 not.
  ed->SetHighlighter(sql);
  String token;
  TSynHighlighterAttributes* attr = nullptr;
  ed->GetHighlighterAttriAtRowCol({2, 1}, token, attr);
  EXPECT_EQ(attr, sql->SymbolAttri());
  ed->GetHighlighterAttriAtRowCol({4, 1}, token, attr);
  EXPECT_EQ(attr, sql->StringAttri());
}

TEST_F(SynHighlighterTest, MatchingBracketsSkipCommentsAndStrings) {
  ed->SetHighlighter(sql);
  ed->SetText(u"f(a[1], {x}, ')', g(b)) -- )\r\n"
              u"(  /* ] */ [\r\n"
              u"] ) ) (");
  struct Case {
    // Positions start at 1, so a match of {0, 0} means that none was found.
    TBufferCoord at, match;
  };
  for (const Case& c : {Case{{2, 1}, {23, 1}}, Case{{23, 1}, {2, 1}}, Case{{4, 1}, {6, 1}}, Case{{9, 1}, {11, 1}},
                        Case{{11, 1}, {9, 1}}, Case{{20, 1}, {22, 1}},
                        Case{{1, 2}, {3, 3}}, Case{{3, 3}, {1, 2}},   // across lines, nested
                        Case{{12, 2}, {1, 3}}, Case{{1, 3}, {12, 2}},  // the ] in the comment does not count
                        Case{{5, 3}, {0, 0}}, Case{{7, 3}, {0, 0}},    // unmatched
                        Case{{15, 1}, {0, 0}},                         // inside a string
                        Case{{28, 1}, {0, 0}},                         // inside a comment
                        Case{{1, 1}, {0, 0}}, Case{{99, 1}, {0, 0}}})  // not a bracket; past the end
    EXPECT_EQ(ed->GetMatchingBracketEx(c.at), c.match) << c.at.Char << "," << c.at.Line;
  ed->SetCaretXY({2, 1});
  ed->ExecuteCommand(ecMatchBracket, 0, nullptr);
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{23, 1}));
  // Without a highlighter every bracket counts.
  ed->SetHighlighter(nullptr);
  // The quoted parenthesis at 15 now pairs with the one at 2, as no other parenthesis lies between
  // them.
  EXPECT_EQ(ed->GetMatchingBracketEx({15, 1}), (TBufferCoord{2, 1}));
}

TEST_F(SynHighlighterTest, OnlyLinesWhoseRangeChangesAreScannedAgain) {
  ed->SetHighlighter(sql);
  String text;
  for (int i = 0; i < 1000; ++i) text += u"select a from t where b = 'x'\r\n";
  ed->SetText(text);
  // SetText has already had the lines scanned, so the count starts afresh here.
  sql->Lines = 0;
  ed->SetCaretXY({7, 500});
  ed->ExecuteCommand(ecChar, u'z', nullptr);
  EXPECT_LE(sql->Lines, 2);
  // An opened comment runs to the end; closing it again stops at once.
  sql->Lines = 0;
  ed->SetCaretXY({1, 500});
  const String open = u"/*";
  ed->ExecuteCommand(ecString, 0, const_cast<Char*>(open.c_str()));
  EXPECT_GE(sql->Lines, 500);
  EXPECT_EQ(At(1, 900), u"select a from t where b = 'x'/Comment");
  sql->Lines = 0;
  ed->Undo();
  // Undo takes the opening mark away, which changes the range of the same lines back, so they are
  // scanned once more.
  EXPECT_GE(sql->Lines, 500);
  EXPECT_EQ(At(1, 900), u"select/Reserved word");
  // Lines changed from outside are scanned too.
  ed->Lines()->SetStrings(998, u"'open");
  EXPECT_EQ(At(1, 1000), u"select a from t where b = '/String");
  ed->Lines()->SetStrings(997, u"/*");
  EXPECT_EQ(At(1, 1000), u"select a from t where b = 'x'/Comment");
  ed->Lines()->Delete(997);
  EXPECT_EQ(At(1, 999), u"select a from t where b = '/String");
}

}  // namespace
