// The parent binding of JOIN fragments: which side of the ON comparison is the joined
// alias, the binding settled at AND/OR, the four-operand bound, errors and the log lines.
#include <gtest/gtest.h>

#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLDescriptors.h"

namespace {

// The result starts with stale text, so a scan that forgets to write it shows up. The return value
// and the binding are separate answers: a readable fragment without a parent binding returns true
// with both fields empty.
TPmSQLJoinBindingResult Bind(const String& fragment, bool* ran = nullptr) {
  TPmSQLJoinBindingResult r{u"stale", u"stale"};
  IPtr<IPmSQLJoin> join = New<TPmSQLJoin>();
  const bool ok = join->FindParentBinding(fragment, r);
  if (ran) *ran = ok;
  return r;
}

// A comparison is settled when AND or OR follows it, and a later settled one replaces an earlier
// one. The last comparison counts only if nothing is bound yet. So F.Kind = B.Kind at the end
// leaves A.Firm_ID, but with one more AND behind it wins.
TEST(SQLJoin, BindingTable) {
  // Operands per comparison are limited to four. UPPER, F, Code, A, Code make five and give no
  // binding. In the last row F, ID, A and a parameter worth two also make five, which discards
  // even the A.X settled before it.
  struct {
    const char* fragment;
    const char16_t* alias;
    const char16_t* field;
  } cases[] = {
      {"LEFT JOIN Firms F ON F.ID = A.Firm_ID", u"A", u"Firm_ID"},
      {"JOIN Firms F ON A.Firm_ID = F.ID", u"A", u"Firm_ID"},
      {"JOIN Firms ON Firms.ID = A.Firm_ID", u"A", u"Firm_ID"},
      {"JOIN Firms f ON F.ID = A.Firm_ID", u"A", u"Firm_ID"},
      {"JOIN Firms F ON F.ID = A.Firm_ID AND F.Hidden = 'N'", u"A", u"Firm_ID"},
      {"JOIN Firms F ON F.Hidden = 'N' AND F.ID = A.Firm_ID", u"A", u"Firm_ID"},
      {"JOIN Firms F ON F.ID = A.Firm_ID AND F.Kind = B.Kind", u"A", u"Firm_ID"},
      {"JOIN Firms F ON F.ID = A.Firm_ID AND F.Kind = B.Kind AND F.X = 1", u"B", u"Kind"},
      {"JOIN Firms F ON F.ID = A.Firm_ID OR F.Kind = B.Kind OR F.X = 1", u"B", u"Kind"},
      // Five operands: UPPER counts as one.
      {"JOIN Firms F ON UPPER(F.Code) = A.Code", u"", u""},
      {"LEFT JOIN Firms F WITH (NOLOCK) ON F.ID = A.Firm_ID", u"", u""},
      {"LEFT OUTER JOIN Firms F ON F.ID = A.Firm_ID", u"A", u"Firm_ID"},
      {"JOIN Firms F", u"", u""},
      {"JOIN Firms F ON A.X = B.Y", u"", u""},
      // A parameter takes two slots; with fewer left it is one operand too many.
      {"JOIN Firms F ON F.ID = :P", u"", u""},
      {"JOIN Firms F ON :P = F.ID", u"", u""},
      {"JOIN Firms F ON F.ID = A.X = :P", u"", u""},
      {"JOIN Firms F ON F.ID = A.X AND F.Y = :P", u"A", u"X"},
      {"JOIN Firms F ON F.ID = A.X AND F.ID = A || :P", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    bool ran = false;
    TPmSQLJoinBindingResult r = Bind(S(c.fragment), &ran);
    // Holds for every row: finding no binding is not a failure.
    EXPECT_TRUE(ran);
    EXPECT_EQ(U8(r.Alias), U8(c.alias));
    EXPECT_EQ(U8(r.FieldName), U8(c.field));
  }
}

TEST(SQLJoin, UnreadableFragmentFailsAndLogs) {
  TLogRedirect log(DataProtectionReportExportLog(), ltMemory, u"%3:s", true, logDebug);
  bool ran = true;
  // The accented letter matches no token rule, so the scan breaks off in the middle of the
  // fragment.
  TPmSQLJoinBindingResult r = Bind(u"JOIN Firmy F ON F.ID = A.Částka", &ran);
  EXPECT_FALSE(ran);
  // A failed scan must clear the stale values, not leave them to be taken for a binding.
  EXPECT_EQ(r, TPmSQLJoinBindingResult{});
  const String lines = TLogRedirect::MemoryLines();
  EXPECT_NE(lines.find(u"Parse SQL JOIN Fragment: \"JOIN Firmy F ON F.ID = A.Částka\""), String::npos) << U8(lines);
  EXPECT_NE(lines.find(u"Parse SQL JOIN Error."), String::npos) << U8(lines);
}

TEST(SQLJoin, AliasBindsOnce) {
  TLogRedirect log(DataProtectionReportExportLog(), ltMemory, u"%3:s", true, logDebug);
  TOwned<TPmDynamicSQLAliasDesc> alias(New<TPmDynamicSQLAliasDesc>());
  EXPECT_EQ(alias->SQLJoinBinding(), TPmSQLJoinBindingResult{});
  EXPECT_EQ(TLogRedirect::MemoryLines().find(u"Parse SQL"), String::npos) << "a blank fragment is not scanned";

  TOwned<TPmDynamicSQLAliasDesc> firms(New<TPmDynamicSQLAliasDesc>());
  firms->JoinSQL = u"LEFT JOIN Firms F ON F.ID = A.Firm_ID";
  EXPECT_EQ(firms->SQLJoinBinding(), (TPmSQLJoinBindingResult{u"A", u"Firm_ID"}));
  // The binding is already held, so changing the fragment now has no effect on it. JoinSQL has to
  // be final before the first successful read.
  firms->JoinSQL = u"LEFT JOIN Firms F ON F.ID = B.Other";
  EXPECT_EQ(firms->SQLJoinBinding(), (TPmSQLJoinBindingResult{u"A", u"Firm_ID"})) << "kept";
  const String lines = TLogRedirect::MemoryLines();
  // The first and the last occurrence are at the same place only if the line was not logged a
  // second time.
  EXPECT_EQ(lines.find(u"Parse SQL JOIN Fragment"), lines.rfind(u"Parse SQL JOIN Fragment")) << "scanned once";

  // A failed scan is tried again on the next read.
  TOwned<TPmDynamicSQLAliasDesc> broken(New<TPmDynamicSQLAliasDesc>());
  // The question mark is no token, so this scan fails and its empty result is not kept.
  broken->JoinSQL = u"JOIN X ON ?";
  EXPECT_EQ(broken->SQLJoinBinding(), TPmSQLJoinBindingResult{});
  broken->JoinSQL = u"JOIN X ON X.ID = A.X_ID";
  // The joined table has no alias, so its own name X marks its side of the comparison and A.X_ID
  // is the parent.
  EXPECT_EQ(broken->SQLJoinBinding(), (TPmSQLJoinBindingResult{u"A", u"X_ID"}));
}

}  // namespace
