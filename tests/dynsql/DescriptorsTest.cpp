// The dynamic SQL descriptor model: new parts and their identifiers, lookups and their
// letter-case rules, deleting data sets with the renumbering of conditions and keys,
// legislatives both ways, MasterFields, the JOIN/WHERE mark check and ClearData.
#include <gtest/gtest.h>

#include "backend/support/FakeStorage.h"
#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "dynsql/uSql.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/StringList.h"

namespace {

class DynSqlDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    fContext = New<TFakeStorageContext>();
    fDescriptor.reset(New<TPmDynamicSQLDescriptor>(IPtr<IPmApplicationContext>(fContext.get())));
  }
  // Declared before the descriptor and so destroyed after it, which keeps the context valid for
  // the descriptor's whole life.
  IPtr<TFakeStorageContext> fContext;
  TOwned<TPmDynamicSQLDescriptor> fDescriptor;
};

// The form of a generated identifier: exactly eight characters, each a digit or a capital letter.
bool IsId(const String& s) {
  if (Length(s) != 8) return false;
  for (Char c : s)
    if (!IsDigit(c) && !(c >= u'A' && c <= u'Z')) return false;
  return true;
}

TEST_F(DynSqlDescriptor, NewPartsAndLookups) {
  TPmDynamicSQLDescriptor* d = fDescriptor.get();
  EXPECT_EQ(d->GetDescriptorKey(), u"\\DYNSQL\\DYNSQLS\\");
  EXPECT_EQ(d->GetVersion(), 6);
  TPmDynamicSQLConditionDesc* c1 = d->NewCondition();
  TPmDynamicSQLConditionDesc* c2 = d->NewCondition();
  EXPECT_TRUE(IsId(c1->ID) && IsId(c2->ID));
  EXPECT_NE(c1->ID, c2->ID);
  TPmDynamicSQLDatasetDesc* ds = d->NewDataSet();
  EXPECT_TRUE(IsId(ds->Name));
  EXPECT_TRUE(IsId(d->NewKey()->ID));
  // A new field gets its generated identifier in Expression. A new alias gets none, and its texts
  // all start empty.
  EXPECT_TRUE(IsId(ds->NewField()->Expression));
  TPmDynamicSQLAliasDesc* alias = ds->NewAlias();
  EXPECT_EQ(alias->Alias + alias->CLSID + alias->Prefix + alias->Description + alias->JoinSQL, u"");

  c1->ID = u"ID";
  ds->Name = u"Main";
  ds->NewField()->FieldName = u"Code";
  EXPECT_EQ(d->GetCondition(u"id"), c1);
  EXPECT_EQ(d->GetCondition(u"nothing"), nullptr);
  EXPECT_EQ(d->DataSetByName(u"MAIN"), ds);
  // The field created for the check above is number 0, so "Code" is number 1.
  EXPECT_EQ(ds->FieldByName(u"CODE"), ds->GetFields(1));
  EXPECT_EQ(ds->FieldByName(u"X"), nullptr);

  TPmDynamicSQLKeyDesc* key = d->NewKey();
  key->ID = u"Code";
  EXPECT_EQ(d->GetKey(u"Code", 0), key);
  // Conditions, data sets and fields are found whatever the letter case, but keys are not, and a
  // key also has to match in its data set index.
  EXPECT_EQ(d->GetKey(u"code", 0), nullptr) << "keys compare with letter case";
  EXPECT_EQ(d->GetKey(u"Code", 1), nullptr) << "and on their data set";
  EXPECT_THROW(d->GetKeys(5), Exception);

  TPmDynamicSQLConditionKindParamDesc* single = c1->NewKindParams(ckSingle);
  // Asking again for a kind that is already there returns the existing entry, so a condition has
  // at most one entry per kind.
  EXPECT_EQ(c1->NewKindParams(ckSingle), single);
  EXPECT_EQ(c1->GetKindParams(ckSingle), single);
  EXPECT_EQ(c1->GetKindParams(ckRange), nullptr);
  EXPECT_EQ(c1->KindParamsCount(), 1);
  TOwned<TStringList> lines(New<TStringList>());
  lines->SetText(u"{ALIAS}.CLSID = {:VALUE}");
  single->SetSQL(lines.get());
  c1->SetParams(lines.get());
  // Clearing the source afterwards shows that both setters copied the lines, so callers may reuse
  // or free their list.
  lines->Clear();
  EXPECT_EQ(single->SQL()->Count(), 1) << "the setters copy";
  EXPECT_EQ(c1->Params()->Count(), 1);

  d->DeleteCondition(c2);
  EXPECT_EQ(d->ConditionCount(), 1);
  ds->DeleteField(ds->GetFields(0));
  EXPECT_EQ(ds->FieldCount(), 1);
  ds->DeleteAlias(alias);
  EXPECT_EQ(ds->AliasCount(), 0);
  TOwned<TPmDynamicSQLKeyDesc> stranger(New<TPmDynamicSQLKeyDesc>());
  // The assertion comes before anything is freed. The key still belongs to its TOwned, and freeing
  // it here would destroy it twice.
  EXPECT_THROW(d->DeleteKey(stranger.get()), EAssertionFailed) << "another owner's part is not freed";
}

TEST_F(DynSqlDescriptor, DeleteDataSetRenumbers) {
  TPmDynamicSQLDescriptor* d = fDescriptor.get();
  TPmDynamicSQLDatasetDesc* sets[3];
  for (Integer i = 0; i < 3; ++i) {
    sets[i] = d->NewDataSet();
    d->NewCondition()->DataSet = i;
    d->NewKey()->DataSet = i;
  }
  d->DeleteDataSet(sets[1]);
  ASSERT_EQ(d->DataSetCount(), 2);
  EXPECT_EQ(d->GetDataSets(1), sets[2]);
  // With set 1 gone, indexes from 1 upwards drop by one: 0 stays, 1 becomes 0 and 2 becomes 1.
  // Parts of the deleted set are not deleted but move to the set before it.
  const Integer expected[] = {0, 0, 1};
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(d->GetConditions(i)->DataSet, expected[i]);
    EXPECT_EQ(d->GetKeys(i)->DataSet, expected[i]);
  }
  d->DeleteDataSet(sets[0]);
  // There is no set before the first one, so index 0 stays 0 instead of falling to -1, and the
  // former 1 becomes 0 too.
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(d->GetConditions(i)->DataSet, 0);
}

// ClearData empties the parts and also resets System and the localization, so a caller that needs
// those two must set them again.
TEST_F(DynSqlDescriptor, ClearDataKeepsNameControllerAndSingleKeys) {
  TPmDynamicSQLDescriptor* d = fDescriptor.get();
  const TGUID controller = ZOZGuid::CreateNew();
  d->SetName(u"Rolls");
  d->SetControllerCLSID(controller);
  d->SetSingleKeys(true);
  d->SetSystem(true);
  d->SetNationalLocalization(u"SK");
  d->NewDataSet()->NewAlias();
  d->NewCondition()->NewKindParams(ckList);
  d->NewKey();
  d->ClearData();
  EXPECT_EQ(d->DataSetCount() + d->ConditionCount() + d->KeyCount(), 0);
  EXPECT_EQ(d->Name(), u"Rolls");
  EXPECT_EQ(d->ControllerCLSID(), controller);
  EXPECT_TRUE(d->SingleKeys());
  EXPECT_FALSE(d->System());
  EXPECT_EQ(d->NationalLocalization(), u"");
}

TEST(DynSqlLegislatives, BothWays) {
  using L = CFxLocalization;
  constexpr L::TKindSet cz = 1u << L::lkCzech, sk = 1u << L::lkSlovak, ch = 1u << L::lkSwitzer;
  struct {
    const char16_t* text;
    L::TKindSet kinds;
  } reads[] = {{u"", cz | sk | ch}, {u"CZ,,SK", cz}, {u"sk, cz", cz | sk}, {u" ch ", ch}, {u"CZ,", cz}, {u",SK", 0}};
  // An empty text means all three countries, but reading otherwise stops at the first empty part:
  // "CZ,,SK" gives only Czech, and ",SK" gives none at all. Blanks and letter case do not matter,
  // while an unknown code raises an assertion.
  for (const auto& r : reads) EXPECT_EQ(StrToLegislatives(r.text), r.kinds) << U8(r.text);
  EXPECT_THROW(StrToLegislatives(u"CZ,XX"), EAssertionFailed);

  struct {
    L::TKindSet kinds;
    const char16_t* text;
  } writes[] = {{cz | sk | ch, u""}, {0, u""}, {sk, u"SK"}, {cz | ch, u"CZ, CH"}, {ch | sk, u"SK, CH"}};
  // The codes come out in the fixed order CZ, SK, CH. The full set and the empty set both give an
  // empty text, so an empty set reads back as all three.
  for (const auto& w : writes) EXPECT_EQ(U8(LegislativesToStr(w.kinds)), U8(w.text));

  TPmDynamicSQLKeyDesc key;
  key.SetLegislatives(sk);
  EXPECT_EQ(key.NationalLocalization(), u"SK");
  // The setter stores the text unchecked. It is parsed when Legislatives is called, so a wrong
  // code shows up there and not at the assignment.
  key.SetNationalLocalization(u"CZ,XX");
  EXPECT_THROW(key.Legislatives(), EAssertionFailed);
  EXPECT_EQ(key.NationalLocalization(), u"CZ,XX") << "nothing changed";
}

// A repeated name leaves an empty place but keeps its comma: ":A,:B,:A,:C" gives "A,B,,C". Names
// are compared whole, so B is still listed after AB. The scan does not know quotes or comments,
// and ":=" counts as an empty name, which adds a comma only when something is already listed. A
// colon directly behind a name starts no new one, so ":$a_1:b" gives just "$a_1".
TEST(DynSqlDataSet, MasterFields) {
  struct {
    const char* sql;
    const char* fields;
  } cases[] = {
      {"SELECT * FROM T WHERE ID = :ID", "ID"},
      {"SELECT 1", ""},
      {":A,:B,:A,:C", "A,B,,C"},
      {"X = :ID AND Y = :ID", "ID,"},
      {"a = :A and b = :B and c = :A", "A,B,"},
      {":AB :B", "AB,B"},
      {"x := 1 ':q' /* :c */", "q,c"},
      {":A := :B", "A,,B"},
      {":$a_1:b", "$a_1"},
  };
  for (const auto& c : cases) {
    TPmDynamicSQLDatasetDesc ds;
    ds.SQL = S(c.sql);
    EXPECT_EQ(U8(ds.MasterFields()), c.fields) << c.sql;
  }
}

// Every FROM outside parentheses needs a {JOIN} after it and then a {WHERE} or {ANDWHERE}, in each
// half of a UNION separately. A statement without FROM needs no marks. Marks in parentheses,
// quotes or comments do not count, nor do marks ahead of the FROM. A subselect in parentheses
// needs none of its own.
TEST(DynSqlDataSet, MatchingJoinWhereMarks) {
  struct {
    const char* sql;
    bool matching;
  } cases[] = {
      {"SELECT {FIELDS} FROM T A {JOIN} {WHERE}", true},
      {"SELECT * FROM T A {WHERE}", false},
      {"SELECT * FROM T A {join} {where}", true},
      {"SELECT * FROM T A {JOIN} WHERE X = 1 {ANDWHERE}", true},
      {"SELECT (SELECT 1 FROM U) FROM T {JOIN} {WHERE}", true},
      {"SELECT 1", true},
      {"SELECT * FROM T {JOIN} {WHERE} UNION SELECT * FROM U {WHERE}", false},
      {"SELECT * FROM T {JOIN} {WHERE} UNION SELECT * FROM U {JOIN}{WHERE}", true},
      {"{JOIN}{WHERE} SELECT * FROM T", false},
      {"SELECT * FROM T ({JOIN} {WHERE})", false},
      {"SELECT * FROM T '{JOIN}' /* {WHERE} */", false},
  };
  for (const auto& c : cases) {
    TPmDynamicSQLDatasetDesc ds;
    ds.SQL = S(c.sql);
    EXPECT_EQ(ds.MatchingJoinWhereMarks(), c.matching) << c.sql;
  }
  TPmDynamicSQLDatasetDesc czech;
  czech.SQL = u"SELECT Částka FROM T {JOIN} {WHERE}";
  // A letter the SQL scanner does not accept raises an exception instead of giving false, so
  // callers must be ready for both.
  EXPECT_THROW(czech.MatchingJoinWhereMarks(), ENotMatched);
}

}  // namespace
