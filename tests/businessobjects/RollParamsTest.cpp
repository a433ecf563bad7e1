// Field roll parameters: flags by kind, values by name and type, copies and clones,
// equality and hash by content.
#include <gtest/gtest.h>

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uBOFieldRollParams.h"
#include "common/TestSupport.h"

namespace {

TEST(RollParams, KindsSetTheFlags) {
  struct Case {
    TPmBOFieldRollParamKind kind;
    bool related, exist;
  } cases[] = {{pkNonFilter, false, false}, {pkUnrelated, false, true}, {pkRelated, true, true}};
  for (const Case& c : cases) {
    // Each kind gets a new set, because the flags belong to the set and would carry over from the
    // case before.
    auto r = PmBOFieldRollParams::New();
    r.Add(u"Code", String(u"A"), c.kind);
    EXPECT_EQ(r.IsRelated(), c.related) << int(c.kind);
    EXPECT_EQ(r.IsExist(), c.exist) << int(c.kind);
  }
  auto deps = PmBOFieldRollParams::New();
  // A list of field codes marks the set as existing but not as related. Both codes, 7 and 8, are
  // kept, and the parameter takes its type from the value.
  deps.Add(u"N", Integer(3), std::vector<Integer>{7, 8});
  EXPECT_FALSE(deps.IsRelated());
  EXPECT_TRUE(deps.IsExist());
  EXPECT_EQ(deps.InternalDependsOn->GetCount(), 2);
  EXPECT_EQ(deps.Params()->ParamByName(u"N")->DataType(), dtInteger);
}

// A parameter is identified by its name, regardless of case, together with its type. The second
// string therefore overwrites "a" with "b", while 1.5 under the same name gets a parameter of its
// own, which makes two.
TEST(RollParams, SameNameAndTypeSharesOneParameter) {
  auto r = PmBOFieldRollParams::New();
  r.Add(u"X", String(u"a"), pkNonFilter);
  r.Add(u"x", String(u"b"), pkNonFilter);
  r.Add(u"X", 1.5, pkNonFilter);
  EXPECT_EQ(r.Params()->Count(), 2);
  EXPECT_EQ(r.Params()->GetParam(0)->GetAsString(), u"b");
}

TEST(RollParams, CopiesShareAndClonesAreEqualButIndependent) {
  auto r = PmBOFieldRollParams::New();
  r.Add(u"Code", String(u"A"), std::vector<Integer>{2, 1});
  auto copy = r;
  copy.SetRelatedFilter();
  EXPECT_TRUE(r.IsRelated());  // one set of holders

  auto ec = TPmBOFieldRollParams::EqualityComparer();
  auto clone = r.Clone();
  // Unlike the copy above, a clone has its own flag holder, so the pointers differ although the
  // contents compare as equal.
  EXPECT_NE(clone.RelatedFilter, r.RelatedFilter);
  EXPECT_TRUE(ec->Equals(r, clone));
  EXPECT_EQ(ec->GetHashCode(r), ec->GetHashCode(clone));

  // Each change touches one part of the content, so a failure names the part that the comparer or
  // the hash leaves out. The flag case is a real change because the related flag was set through
  // the copy above.
  struct Change {
    const char* what;
    std::function<void(TPmBOFieldRollParams&)> apply;
  } changes[] = {
      {"flag", [](TPmBOFieldRollParams& p) { p.RelatedFilter->Get()->SetAsBoolean(false); }},
      {"value", [](TPmBOFieldRollParams& p) { p.Params()->ParamByName(u"Code")->SetAsString(u"B"); }},
      {"code", [](TPmBOFieldRollParams& p) { p.InternalDependsOn->Add(3); }},
  };
  for (const Change& c : changes) {
    auto other = r.Clone();
    c.apply(other);
    EXPECT_FALSE(ec->Equals(r, other)) << c.what;
    EXPECT_NE(ec->GetHashCode(r), ec->GetHashCode(other)) << c.what;
  }
}

TEST(RollParams, ForeignTreeStaysTheCallers) {
  TPmParameters mine;
  {
    // The inner scope ends the life of the set before the tree is counted. A set given a tree from
    // outside must fill it without freeing it.
    auto r = PmBOFieldRollParams::New(&mine);
    r.Add(u"Code", String(u"A"), pkUnrelated);
  }
  EXPECT_EQ(mine.Count(), 1);  // still alive and filled
}

TEST(RollParams, MonikerDependencyKind) {
  TFakeHost host;
  TFakeClassDef cls;
  cls.Clsid = "{7A1E0C22-3B44-4D55-8E66-F77788990012}"_guid;
  TPmBusinessFieldDescRecord f;
  f.Name = u"Code";
  f.Code = 1;
  cls.Fields = {f};
  host.AddClass(cls);
  IPtr<IPmBusinessObject> object = host.Space()->CreateObject(cls.Clsid);
  object->New();
  auto moniker = object->CreateMoniker();

  auto r = PmBOFieldRollParams::New();
  // Whether the parameter is related is decided when it is added, from the state of the named
  // field in the moniker's object. Here Code has not been changed yet.
  r.Add(u"P", String(u"v"), moniker, std::vector<String>{u"Code"});
  EXPECT_FALSE(r.IsRelated());  // nothing changed yet
  object->SetFieldValueAsString(u"Code", u"X");
  // The same field is now given by its code, 1, and has been changed, so the same set becomes
  // related.
  r.Add(u"P", String(u"v"), moniker, std::vector<Integer>{1});
  EXPECT_TRUE(r.IsRelated());

  auto unbound = PmBOFieldRollParams::New();
  // This moniker has only an ID and no object was loaded for it, so no change can be seen: the set
  // exists but is not related.
  unbound.Add(u"P", true, host.Space()->GetBusinessMoniker(cls.Clsid, u"F000000001", false),
              std::vector<String>{u"Code"});
  EXPECT_FALSE(unbound.IsRelated());
  EXPECT_TRUE(unbound.IsExist());
}

}  // namespace
