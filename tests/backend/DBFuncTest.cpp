// The multi-dialect SQL texts for the three server kinds.
#include <gtest/gtest.h>

#include "backend/uDBFunc.h"
#include "common/TestSupport.h"
#include "runtime/iDBTypes.h"
#include "sys/system/Exceptions.h"

namespace {

// The kind numbers the adapter accepts. The next number, 3, belongs to no server and has to raise
// EAssertionFailed.
constexpr Byte kIB = 0, kOra = 1, kMS = 2;

// Swaps the last two arguments, since AdaptSQLToDatabaseType takes setTerm before kind. Cases that
// don't need setTerm can then leave it out.
String Adapt(const String& text, Byte kind, bool setTerm = false) {
  return AdaptSQLToDatabaseType(text, setTerm, kind);
}

// A marker line decides which servers receive the lines after it, up to the next marker; text
// before the first marker goes to every server. Markers match with blanks around them but only in
// upper case. Whatever ended an input line, the kept lines are joined by CRLF, with no break after
// the last one.
TEST(AdaptSQL, Sections) {
  const String text =
      u"select A.ID\r\n"
      u"#ALL\n"
      u"from T A\r"
      u"#IB\n"
      u"where IB = 1\n"
      u"  #ORA  \n"  // a marker between blanks
      u"where ORA = 1\n"
      u"#MS\n"
      u"where MS = 1\n"
      u"#ORAMS\n"
      u"and ORAMS = 1\n"
      u"#ib\n"  // lower case: an ordinary line
      u"\n"
      u"   \n"  // blanks stay, empty lines go
      u"#ALL\n"
      u"order by 1\n";
  EXPECT_EQ(Adapt(text, kIB), u"select A.ID\r\nfrom T A\r\nwhere IB = 1\r\norder by 1");
  // The lines "#ib" and "   " belong to the #ORAMS section, so they appear for Oracle and MS but
  // not for IB.
  EXPECT_EQ(Adapt(text, kOra),
            u"select A.ID\r\nfrom T A\r\nwhere ORA = 1\r\nand ORAMS = 1\r\n#ib\r\n   \r\norder by 1");
  EXPECT_EQ(Adapt(text, kMS), u"select A.ID\r\nfrom T A\r\nwhere MS = 1\r\nand ORAMS = 1\r\n#ib\r\n   \r\norder by 1");
  for (Byte kind : {kIB, kOra, kMS}) {
    EXPECT_EQ(Adapt(u"A.ID", kind), u"A.ID");
    // Empty lines are dropped, so a text made only of line breaks becomes an empty string.
    EXPECT_EQ(Adapt(u"\r\n\r\n", kind), u"");
    EXPECT_EQ(AdaptSQLToDatabaseType(u"A.ID", false, kind), u"A.ID");
  }
  EXPECT_THROW(Adapt(u"A.ID", 3), EAssertionFailed);
  // This installation is Firebird.
  EXPECT_EQ(AdaptSQLToDatabaseType(u"#ORA\nX\n#IB\nY", false), u"Y");
}

TEST(AdaptSQL, OracleTriggerNotation) {
  struct TCase {
    const char16_t *In, *Ora, *Other;
  };
  // The prefix is written in lower case whatever the input, so NEW.ID becomes :new.ID.
  const TCase cases[] = {
      {u"new.ID = old.ID", u":new.ID = :old.ID", u"new.ID = old.ID"},
      {u"NEW.ID = OLD.ID", u":new.ID = :old.ID", u"NEW.ID = OLD.ID"},
      {u"Hold.x = Renew.y", u"Hold.x = Renew.y", u"Hold.x = Renew.y"},            // not an identifier's start
      {u"x = 'old.' || old.a", u"x = 'old.' || :old.a", u"x = 'old.' || old.a"},  // quoted text stays
      {u"(old.a+new.b)", u"(:old.a+:new.b)", u"(old.a+new.b)"},
      {u":old.a = old.b", u":old.a = old.b", u":old.a = old.b"},  // a converted line is left alone
      {u"gold.x = old.y", u"gold.x = old.y", u"gold.x = old.y"},
      {u"if (x = 1) then y = 2; /*end if*/", u"if (x = 1) then y = 2; end if;", u"if (x = 1) then y = 2; "},
      {u"select x into /*:*/v", u"select x into :v", u"select x into v"},
      {u"when exception E do", u"when E do", u"when exception E do"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Adapt(c.In, kOra), c.Ora) << U8(c.In);
    EXPECT_EQ(Adapt(c.In, kIB), c.Other) << U8(c.In);
    EXPECT_EQ(Adapt(c.In, kMS), c.Other) << U8(c.In);
  }
}

// Trailing blanks or a trailing semicolon are cut before the call goes into the block, so both
// spellings end in a single semicolon.
TEST(AdaptSQL, OracleExecuteProcedure) {
  EXPECT_EQ(Adapt(u"execute procedure P(1)  ", kOra), u"begin\r\n  P(1);\r\nend;");
  EXPECT_EQ(Adapt(u"execute procedure P(new.ID);", kOra), u"begin\r\n  P(:new.ID);\r\nend;");
  // With setTerm, only the block is wrapped: its inner semicolons would otherwise end the
  // statement early, so the terminator becomes two backslashes and is set back afterwards. The
  // line x stays in front of the wrapper.
  EXPECT_EQ(Adapt(u"x\nexecute procedure P(1)", kOra, true),
            u"x\r\n#SET TERM \\\\\r\n\r\nbegin\r\n  P(1);\r\nend;\r\n\\\\\r\n\r\n#SET TERM ;");
  EXPECT_EQ(Adapt(u"execute procedure P(1)", kIB, true), u"execute procedure P(1)");
}

// #COLLATION is also the beginning of #COLLATION_CS. Replacing the short macro first would leave a
// stray _CS behind, so the longer one has to win.
TEST(AdaptSQL, CollationsAndNationalTypes) {
  const String text = u"c #NVARCHAR(10) #COLLATION, d #NCHAR(1) #COLLATION_CS";
  EXPECT_EQ(Adapt(text, kIB), u"c VARCHAR(10) COLLATE UNICODE_LOCALE_CI, d CHAR(1) COLLATE UNICODE_LOCALE_CS");
  EXPECT_EQ(Adapt(text, kOra), u"c NVARCHAR2(10) COLLATE XCZECH_CI, d NCHAR(1) COLLATE XCZECH");
  EXPECT_EQ(Adapt(text, kMS), u"c NVARCHAR(10) COLLATE Czech_CI_AS, d NCHAR(1) COLLATE Czech_CS_AS");
}

TEST(ReplaceCollationMacros, EveryMacroForEveryServer) {
  using L = CFxLocalization;
  struct TCase {
    const char16_t* Macro;
    const char16_t *IB, *Ora, *MS;
  };
  // A macro that names certain servers yields an empty text on the others. Unlike the section
  // markers, macros also match in lower case, as the last row shows.
  const TCase cases[] = {
      {u"#COLLATION_ANSI_MS_ORA", u"", u"COLLATE USING_NLS_COMP", u"COLLATE Czech_CS_AS"},
      {u"#COLLATION_CS", u"COLLATE UNICODE_LOCALE_CS", u"COLLATE XCZECH", u"COLLATE Czech_CS_AS"},
      {u"#COLLATION_MS_ORA", u"", u"COLLATE XCZECH_CI", u"COLLATE Czech_CI_AS"},
      {u"#COLLATION_IB_MS", u"COLLATE UNICODE_LOCALE_CI", u"", u"COLLATE Czech_CI_AS"},
      {u"#COLLATION", u"COLLATE UNICODE_LOCALE_CI", u"COLLATE XCZECH_CI", u"COLLATE Czech_CI_AS"},
      {u"#collation_cs", u"COLLATE UNICODE_LOCALE_CS", u"COLLATE XCZECH", u"COLLATE Czech_CS_AS"},
  };
  for (const TCase& c : cases) {
    // The blanks on both sides must survive, so an empty replacement leaves "x  y" with two
    // blanks.
    const String in = String(u"x ") + c.Macro + u" y";
    EXPECT_EQ(ReplaceCollationMacros(in, kIB, L::lkCzech), String(u"x ") + c.IB + u" y") << U8(c.Macro);
    EXPECT_EQ(ReplaceCollationMacros(in, kOra, L::lkCzech), String(u"x ") + c.Ora + u" y") << U8(c.Macro);
    EXPECT_EQ(ReplaceCollationMacros(in, kMS, L::lkCzech), String(u"x ") + c.MS + u" y") << U8(c.Macro);
  }
  // The language changes the collation name: for MS, Czech_CI_AS turns into Slovak_CI_AS.
  EXPECT_EQ(ReplaceCollationMacros(u"#COLLATION_MS_ORA", kMS, L::lkSlovak), u"COLLATE Slovak_CI_AS");
  EXPECT_EQ(ReplaceCollationMacros(u"a #COLLATION"), u"a COLLATE UNICODE_LOCALE_CI");
}

}  // namespace
