// Row copies between record buffers and parameter trees: members by name, change events,
// nested calls; the calculated-field change test.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "datasets/support/RowsDataSet.h"

namespace {

class Probe : public TObject {
 public:
  TRowsDataSet* ds = nullptr;
  std::vector<String> changes;
  TPmParameters* nested = nullptr;
  bool nestedWithChanges = false;
  Integer calcValue = 10;
  bool calcNull = false;

  void Changed(TField* f) {
    changes.push_back(f->FieldName());
    if (nested && f->FieldName() == u"A") {
      TPmParameters* inner = nested;
      nested = nullptr;
      ds->ParametersToBuffer(inner, ds->ActiveBuffer(), false, nestedWithChanges);
    }
  }
  void Calc(TDataSet* d) {
    TField* c = d->FieldByName(u"C");
    if (calcNull) c->Clear();
    else c->SetAsInteger(calcValue);
  }
};

struct Fixture {
  TRowsDataSet* ds = New<TRowsDataSet>();
  Probe probe;
  Fixture() {
    probe.ds = ds;
    ds->AddColumn(u"A", ftInteger);
    ds->AddColumn(u"B", ftWideString, 10);
    ds->AddColumn(u"CC", ftInteger);
    TPmParameters* row = ds->AddRow();
    row->ParamByName(u"A")->SetAsInteger(1);
    row->ParamByName(u"B")->SetAsString(u"one");
    row->ParamByName(u"CC")->SetAsInteger(3);
    ds->Open();
    for (TField* f : ds->Fields()->List()) f->OnChange = TFieldNotifyEvent(&probe, &Probe::Changed);
  }
  ~Fixture() { FreeObj(ds); }
  TPmParameters* Values(Integer a, const String& b) {
    auto* p = New<TPmParameters>();
    p->Add(TPmParameter::CreateFromDataType(dtInteger, u"a"));  // names match in any case
    p->Add(TPmParameter::CreateFromDataType(dtString, u"B"));
    p->Add(TPmParameter::CreateFromDataType(dtInteger, u"NOFIELD"));
    p->ParamByName(u"a")->SetAsInteger(a);
    p->ParamByName(u"B")->SetAsString(b);
    return p;
  }
};

}  // namespace

TEST(ParametersToBuffer, ChangedMembersFireOnChangeAndOthersAreLeftAlone) {
  Fixture f;
  TOwned<TPmParameters> same(f.Values(1, u"one"));
  f.ds->ParametersToBuffer(same.get(), f.ds->ActiveBuffer(), false, true);
  EXPECT_TRUE(f.probe.changes.empty());
  TOwned<TPmParameters> other(f.Values(2, u"one"));
  f.ds->ParametersToBuffer(other.get(), f.ds->ActiveBuffer(), false, true);
  EXPECT_EQ(f.probe.changes, std::vector<String>{u"A"});
  EXPECT_EQ(f.ds->FieldByName(u"A")->AsInteger(), 2);
  // A field without a member keeps its slot.
  EXPECT_EQ(f.ds->FieldByName(u"CC")->AsInteger(), 3);
  f.probe.changes.clear();
  TOwned<TPmParameters> silent(f.Values(5, u"five"));
  f.ds->ParametersToBuffer(silent.get(), f.ds->ActiveBuffer(), false, false);
  EXPECT_TRUE(f.probe.changes.empty());
  EXPECT_EQ(f.ds->FieldByName(u"B")->AsString(), u"five");
}

TEST(ParametersToBuffer, NestedCallsFollowTheOutermostChoice) {
  Fixture f;
  TOwned<TPmParameters> inner(f.Values(1, u"inner"));
  f.probe.nested = inner.get();
  f.probe.nestedWithChanges = false;
  TOwned<TPmParameters> first(f.Values(9, u"one"));
  f.ds->ParametersToBuffer(first.get(), f.ds->ActiveBuffer(), false, true);
  // The inner call (from A's OnChange) reports A and B though it asked not to; the outer
  // call then finds B changed back.
  EXPECT_EQ(f.probe.changes, (std::vector<String>{u"A", u"A", u"B", u"B"}));
  // The counters are back: a new outermost call takes its own choice.
  f.probe.changes.clear();
  TOwned<TPmParameters> again(f.Values(42, u"x"));
  f.ds->ParametersToBuffer(again.get(), f.ds->ActiveBuffer(), false, false);
  EXPECT_TRUE(f.probe.changes.empty());
  EXPECT_EQ(f.ds->FieldByName(u"A")->AsInteger(), 42);
}

TEST(BufferToParameters, FillsOnlyMembersOfFields) {
  Fixture f;
  TOwned<TPmParameters> out(f.Values(0, u""));
  f.ds->BufferToParameters(out.get(), f.ds->ActiveBuffer(), true);
  EXPECT_EQ(out->ParamByName(u"A")->GetAsInteger(), 1);
  EXPECT_EQ(out->ParamByName(u"B")->GetAsString(), u"one");
  EXPECT_EQ(out->ParamByName(u"NOFIELD")->GetAsInteger(), 0);
}

TEST(CalculatedFields, RecalculatingToTheSameValueFiresNoFieldChange) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  Probe probe;
  ds->AddColumn(u"A", ftInteger);
  ds->FieldDefs()->Update();
  ds->FieldDefs()->Items(0)->CreateField(ds.get())->SetDataSet(ds.get());
  auto* c = New<TIntegerField>(ds.get());
  c->SetFieldName(u"C");
  c->SetFieldKind(fkCalculated);
  c->SetDataSet(ds.get());
  c->OnChange = TFieldNotifyEvent(&probe, &Probe::Changed);
  ds->OnCalcFields = TDataSetNotifyEvent(&probe, &Probe::Calc);
  ds->AddRow()->ParamByName(u"A")->SetAsInteger(1);
  ds->Open();
  EXPECT_EQ(c->AsInteger(), 10);
  ds->Edit();
  // Edit calculated once more: the old area holds 10. Writes outside the calculation are
  // compared with it.
  struct Step {
    bool setNull;
    Integer value;
    size_t changes;
  } steps[] = {{false, 10, 0}, {false, 11, 1}, {true, 0, 2}};
  for (const Step& s : steps) {
    if (s.setNull) c->Clear();
    else c->SetAsInteger(s.value);
    EXPECT_EQ(probe.changes.size(), s.changes) << s.value;
  }
  ds->Cancel();
}
