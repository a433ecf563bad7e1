/*
 * Checks the collation, character set and string prefix names chosen for three database servers
 * from a language kind. A replaceable callback can force Czech whatever kind is passed, and a
 * separate setting decides about the national string prefix. Both are process-wide state, so the
 * fixture installs the callback before each test and puts everything back afterwards.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iDBTypes.h"
#include "sys/system/Exceptions.h"

namespace {

using L = CFxDatabaseLocalization;
using CFxLocalization::lkCzech, CFxLocalization::lkSlovak, CFxLocalization::lkSwitzer;

// The callback takes no arguments, so a test steers its answer through this variable. It starts as
// false, which lets the given kind count.
bool gForceCzech = false;
bool ForceCzech() { return gForceCzech; }

// Installs the client-settings answer for one test.
class DBTypesTest : public ::testing::Test {
 protected:
  // The setter returns the callback that was installed before, and TearDown needs it to restore
  // the process.
  void SetUp() override { fOld = iDBTypes::SetUseCzechCollateQuery(ForceCzech); }
  void TearDown() override {
    iDBTypes::SetUseCzechCollateQuery(fOld);
    gForceCzech = false;
    iDBTypes::SetNationalCharSetting(0);
  }
  iDBTypes::TUseCzechCollateQuery fOld = nullptr;
};

TEST_F(DBTypesTest, NamesPerKindAndTheCzechOverride) {
  EXPECT_EQ(L::FB_Ansi_Charset(lkSwitzer), u"WIN1252");
  EXPECT_EQ(L::ORA_NLS_SORT_SessionParameter(lkSlovak), u"SLOVAK");
  EXPECT_EQ(L::FB_Unicode_Collation_Locale(lkSwitzer), u"de_CH");
  EXPECT_EQ(L::MSSQL_Unicode_Collation_Case_Insensitive(lkSlovak), u"Slovak_CI_AS");
  EXPECT_EQ(L::ORA_Unicode_Collation_Case_Insensitive(lkSwitzer), u"XGERMAN_CI");
  EXPECT_EQ(L::FB_Ansi_Collation(lkSwitzer), u"PXW_INTL850");
  // The case-sensitive and ANSI collations of the Microsoft server are the same names.
  for (auto k : {lkCzech, lkSlovak, lkSwitzer})
    EXPECT_EQ(L::MSSQL_Ansi_Collation(k), L::MSSQL_Unicode_Collation_Case_Sensitive(k));

  gForceCzech = true;  // asked anew on every call
  EXPECT_EQ(L::FB_Ansi_Charset(lkSwitzer), u"WIN1250");
  EXPECT_EQ(L::ORA_NLS_SORT_SessionParameter(lkSlovak), u"CZECH");

  // Without the client settings the given kind counts.
  iDBTypes::SetUseCzechCollateQuery(nullptr);
  EXPECT_EQ(L::FB_Ansi_Charset(lkSwitzer), u"WIN1252");
}

TEST_F(DBTypesTest, CollateClauses) {
  // Case mode 0 ignores case, 1 respects it and 2 takes the ANSI collation. Server 0 uses the FB
  // names, 1 the ORA and 2 the MSSQL ones. Mode 2 on server 1 has no collation, so the clause is
  // empty altogether, without a bare COLLATE.
  const struct {
    Byte caseMode, server;
    CFxLocalization::TKind kind;
    const char16_t* clause;
  } cases[] = {
      {0, 0, lkCzech, u"COLLATE UNICODE_LOCALE_CI"}, {1, 0, lkSlovak, u"COLLATE UNICODE_LOCALE_CS"},
      {2, 0, lkSwitzer, u"COLLATE PXW_INTL850"},     {0, 1, lkSlovak, u"COLLATE XSLOVAK_CI"},
      {1, 1, lkSwitzer, u"COLLATE XGERMAN"},         {2, 1, lkCzech, u""},
      {0, 2, lkSwitzer, u"COLLATE Latin1_General_CI_AS"}, {1, 2, lkCzech, u"COLLATE Czech_CS_AS"},
      {2, 2, lkSlovak, u"COLLATE Slovak_CS_AS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(iDBTypes::CollateClause(c.caseMode, c.server, c.kind), c.clause) << int(c.caseMode) << int(c.server);
  gForceCzech = true;
  // Without the override the same call gives Latin1_General_CI_AS, as in the table.
  EXPECT_EQ(iDBTypes::CollateClause(0, 2, lkSwitzer), u"COLLATE Czech_CI_AS");
  // Out-of-range modes and servers are programming errors.
  for (Byte server : {0, 1, 2}) EXPECT_THROW(iDBTypes::CollateClause(3, server, lkCzech), EAssertionFailed);
  EXPECT_THROW(iDBTypes::CollateClause(0, 3, lkCzech), EAssertionFailed);
}

TEST_F(DBTypesTest, NationalStringPrefix) {
  EXPECT_EQ(iDBTypes::NationalCharSetting(), 0);  // this build's system id
  EXPECT_EQ(iDBTypes::DatabaseServerKind(), iDBTypes::stFirebird);
  for (Byte code : {0, 5, 10, 11, 12, 13}) EXPECT_EQ(iDBTypes::NationalStringPrefix(code), u"");
  // From setting 1 on the type code matters: 10 stays without a prefix while 11 gets N.
  iDBTypes::SetNationalCharSetting(1);
  EXPECT_EQ(iDBTypes::NationalStringPrefix(10), u"");
  EXPECT_EQ(iDBTypes::NationalStringPrefix(11), u"N");
  iDBTypes::SetNationalCharSetting(2);
  EXPECT_EQ(iDBTypes::NationalStringPrefix(13), u"N");
  EXPECT_THROW(iDBTypes::NationalStringPrefix(14), EAssertionFailed);
  // The setting is stored unchecked and the error comes when a prefix is asked for, so this call
  // itself must not raise.
  iDBTypes::SetNationalCharSetting(3);
  EXPECT_THROW(iDBTypes::NationalStringPrefix(12), EAssertionFailed);
}

}  // namespace
