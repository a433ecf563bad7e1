// Row copies between record buffers and parameter trees: members by name, change events,
// nested calls; the calculated-field change test.
#include <gtest/gtest.h>

#include <functional>

#include "common/TestSupport.h"
#include "datasets/support/RowsDataSet.h"
#include "sys/system/FloatText.h"
#include "sys/system/TimeStamp.h"

namespace {

// Drives TRowsDataSet with parameter rows built by hand: ParametersToBuffer writes a row into the
// active buffer, BufferToParameters reads it back, and the outcome is judged through the fields'
// own readers. The OnChange handlers record field names, start a second copy or close the data
// set, so control can return to a copy that is still running. Several later tests first run a copy
// or a walk over the rows, because they are about what the data set remembers from one row to the
// next; there the order of the steps is part of the test.
class Probe : public TObject {
 public:
  // Borrowed, and needed only when nested is set: the handler copies into this data set's active
  // buffer.
  TRowsDataSet* ds = nullptr;
  std::vector<String> changes;
  // Row for one nested copy, started by the next change of A. The handler takes it out, so it
  // works once per assignment; the test keeps ownership.
  TPmParameters* nested = nullptr;
  bool nestedWithChanges = false;
  Integer calcValue = 10;
  bool calcNull = false;

  // Runs in the middle of a copy, after the changed field has been reported and before the outer
  // copy goes on to its next field.
  void Changed(TField* f) {
    changes.push_back(f->FieldName());
    if (nested && f->FieldName() == u"A") {
      TPmParameters* inner = nested;
      // Taken out before the inner copy starts: that copy changes A again and re-enters this
      // handler, which would otherwise begin yet another copy of the same row.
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

// An open data set with the single row A=1, B="one", CC=3, and the probe listening on each field.
// The tests' expected change lists are relative to these values.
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
    // Hooked up only after Open, since the fields are made by opening, and after the row is
    // filled, so the setup itself leaves nothing in the change list.
    for (TField* f : ds->Fields()->List()) f->OnChange = TFieldNotifyEvent(&probe, &Probe::Changed);
  }
  // The destructor body runs before the members are destroyed, so the data set goes while the
  // probe its handlers point to is still alive.
  ~Fixture() { FreeObj(ds); }
  // The row misses the fields in both directions: NOFIELD has no field and CC has no member. The
  // caller owns the result.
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
  // The last argument asks for change events. Both values equal what the slots hold (1 and "one"),
  // so even with events on there is nothing to report.
  f.ds->ParametersToBuffer(same.get(), f.ds->ActiveBuffer(), false, true);
  EXPECT_TRUE(f.probe.changes.empty());
  TOwned<TPmParameters> other(f.Values(2, u"one"));
  f.ds->ParametersToBuffer(other.get(), f.ds->ActiveBuffer(), false, true);
  // A goes from 1 to 2 and is reported; B is copied as "one" over "one" and is not.
  EXPECT_EQ(f.probe.changes, std::vector<String>{u"A"});
  EXPECT_EQ(f.ds->FieldByName(u"A")->AsInteger(), 2);
  // A field without a member keeps its slot.
  EXPECT_EQ(f.ds->FieldByName(u"CC")->AsInteger(), 3);
  f.probe.changes.clear();
  // Both values differ from the buffer (2 to 5, "one" to "five"), so the empty list below comes
  // from the argument and not from equal values.
  TOwned<TPmParameters> silent(f.Values(5, u"five"));
  f.ds->ParametersToBuffer(silent.get(), f.ds->ActiveBuffer(), false, false);
  EXPECT_TRUE(f.probe.changes.empty());
  EXPECT_EQ(f.ds->FieldByName(u"B")->AsString(), u"five");
}

TEST(ParametersToBuffer, NestedCallsFollowTheOutermostChoice) {
  Fixture f;
  // A=1 is what the row held at the start, but by the time this copy runs the outer one has
  // written 9, so it counts as a change.
  TOwned<TPmParameters> inner(f.Values(1, u"inner"));
  f.probe.nested = inner.get();
  f.probe.nestedWithChanges = false;
  TOwned<TPmParameters> first(f.Values(9, u"one"));
  // Traced: the outer copy sets A 1 to 9 (A), its handler runs the inner copy, which sets A 9 to 1
  // (A) and B "one" to "inner" (B), and then the outer copy sets B back to "one" (B).
  f.ds->ParametersToBuffer(first.get(), f.ds->ActiveBuffer(), false, true);
  // The inner call (from A's OnChange) reports A and B though it asked not to; the outer
  // call then finds B changed back.
  EXPECT_EQ(f.probe.changes, (std::vector<String>{u"A", u"A", u"B", u"B"}));
  // The counters are back: a new outermost call takes its own choice.
  f.probe.changes.clear();
  // Both values differ from the row again, so a choice left over from the nested calls would show
  // up as recorded changes.
  TOwned<TPmParameters> again(f.Values(42, u"x"));
  f.ds->ParametersToBuffer(again.get(), f.ds->ActiveBuffer(), false, false);
  EXPECT_TRUE(f.probe.changes.empty());
  EXPECT_EQ(f.ds->FieldByName(u"A")->AsInteger(), 42);
}

TEST(BufferToParameters, FillsOnlyMembersOfFields) {
  Fixture f;
  // Starts with 0 and an empty text, so the 1 and "one" expected below can only have come from the
  // buffer. NOFIELD has no source and must stay as it was.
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
  // Because C is added by hand, A needs a field object made by hand too: a data set that already
  // has fields does not create default ones when it opens.
  ds->FieldDefs()->Items(0)->CreateField(ds.get())->SetDataSet(ds.get());
  auto* c = New<TIntegerField>(ds.get());
  c->SetFieldName(u"C");
  c->SetFieldKind(fkCalculated);
  c->SetDataSet(ds.get());
  c->OnChange = TFieldNotifyEvent(&probe, &Probe::Changed);
  ds->OnCalcFields = TDataSetNotifyEvent(&probe, &Probe::Calc);
  ds->AddRow()->ParamByName(u"A")->SetAsInteger(1);
  ds->Open();
  // Opening has already run the calculation. The handler is attached by then, so the first step's
  // count of 0 also shows that this calculation fired nothing.
  EXPECT_EQ(c->AsInteger(), 10);
  ds->Edit();
  // Edit calculated once more: the old area holds 10. Writes outside the calculation are
  // compared with it.
  struct Step {
    bool setNull;
    Integer value;
    // Running total, since the list is not cleared between steps: writing 10 over 10 adds none, 11
    // makes one, clearing makes two.
    size_t changes;
  } steps[] = {{false, 10, 0}, {false, 11, 1}, {true, 0, 2}};
  for (const Step& s : steps) {
    if (s.setNull) c->Clear();
    else c->SetAsInteger(s.value);
    EXPECT_EQ(probe.changes.size(), s.changes) << s.value;
  }
  ds->Cancel();
}

namespace {
// One member of a test row. Texts use only text, which must then not be null; the other types use
// only value.
struct RowCopyMember {
  TPmDataType type;
  const Char* name;
  // Carries integers, floats and dates alike; a date is a day count with the time as its fraction,
  // so 45000.5 is noon of day 45000.
  double value;
  const Char* text;
};

// Keeps the members in the order given, which matters to tests about positions. The caller owns
// the returned row.
TPmParameters* RowCopyRow(const std::vector<RowCopyMember>& members) {
  auto* row = New<TPmParameters>();
  for (const RowCopyMember& m : members) {
    TPmParameter* p = TPmParameter::CreateFromDataType(m.type, m.name);
    row->Add(p);
    switch (m.type) {
      case dtString: p->SetAsString(m.text); break;
      case dtInteger: p->SetAsInteger(static_cast<Integer>(m.value)); break;
      case dtFloat: p->SetAsFloat(m.value); break;
      // Takes dtDate and dtDateTime. Any other type added to a table also ends up here, so it
      // needs its own case unless it is a date.
      default: p->SetAsDateTime(TDateTime(m.value));
    }
  }
  return row;
}
}  // namespace

// The copy remembers the member class met at each position; rows of other shapes and
// classes still land by name through the general conversions, whatever came before.
TEST(ParametersToBuffer, RowsOfAnyShapeLandByNameOneAfterAnother) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  ds->AddColumn(u"A", ftInteger);
  ds->AddColumn(u"B", ftWideString, 10);
  ds->AddColumn(u"D", ftDateTime);
  ds->AddColumn(u"F", ftFloat);
  // Left without values, so what the checks find was put there by the copies.
  ds->AddRow();
  ds->Open();
  struct Case {
    const char* what;
    std::vector<RowCopyMember> members;
    // From here on, what the fields A, B, D and F must read after the copy, whatever class the
    // member had: the text "7" has to arrive in A as the integer 7.
    Integer a;
    const Char* b;
    double d, f;
  } cases[] = {
      {"in order",
       {{dtInteger, u"A", 1, nullptr}, {dtString, u"B", 0, u"one"}, {dtDateTime, u"D", 45000.5, nullptr},
        {dtFloat, u"F", 0.25, nullptr}},
       1, u"one", 45000.5, 0.25},
      {"other classes in place",
       {{dtString, u"A", 0, u"7"}, {dtString, u"B", 0, u"two"}, {dtDate, u"D", 45001, nullptr},
        {dtInteger, u"F", 3, nullptr}},
       7, u"two", 45001, 3},
      {"reordered, other case",
       {{dtFloat, u"f", 1.5, nullptr}, {dtDateTime, u"d", 45002.25, nullptr}, {dtString, u"b", 0, u"three"},
        {dtInteger, u"a", 3, nullptr}},
       3, u"three", 45002.25, 1.5},
      {"shifted by a member of no field",
       {{dtInteger, u"X", 99, nullptr}, {dtInteger, u"A", 8, nullptr}, {dtString, u"B", 0, u"eight"},
        {dtDateTime, u"D", 45005, nullptr}, {dtFloat, u"F", 8.5, nullptr}},
       8, u"eight", 45005, 8.5},
      {"shifted again, other values",
       {{dtInteger, u"X", 98, nullptr}, {dtInteger, u"A", 9, nullptr}, {dtString, u"B", 0, u"nine"},
        {dtDateTime, u"D", 45006, nullptr}, {dtFloat, u"F", 9.5, nullptr}},
       9, u"nine", 45006, 9.5},
      {"long text cut before the terminator",
       {{dtInteger, u"A", 4, nullptr}, {dtString, u"B", 0, u"abcdefghijkl"}, {dtDateTime, u"D", 45003, nullptr},
        {dtFloat, u"F", 4.5, nullptr}},
       4, u"abcdefghij", 45003, 4.5},
      {"in order again",
       {{dtInteger, u"A", 5, nullptr}, {dtString, u"B", 0, u""}, {dtDateTime, u"D", 45004.75, nullptr},
        {dtFloat, u"F", -1, nullptr}},
       5, u"", 45004.75, -1},
      {"a member of the same class but another name where A stood",
       {{dtInteger, u"X", 99, nullptr}, {dtString, u"B", 0, u"ten"}, {dtDateTime, u"D", 45007, nullptr},
        {dtFloat, u"F", 10.5, nullptr}, {dtInteger, u"A", 10, nullptr}},
       10, u"ten", 45007, 10.5},
  };
  // One data set serves all the cases in turn, so each copy meets what the previous shapes left
  // behind; reordering the table changes what is tested. In the last case an integer X=99 stands
  // where the case before had an integer A: the class fits and the name does not, so A must become
  // 10, not 99.
  for (const Case& c : cases) {
    TOwned<TPmParameters> row(RowCopyRow(c.members));
    ds->ParametersToBuffer(row.get(), ds->ActiveBuffer(), false, false);
    EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), c.a) << c.what;
    // B is declared with 10 characters, so the 12 of "abcdefghijkl" arrive as "abcdefghij".
    EXPECT_EQ(ds->FieldByName(u"B")->AsString(), c.b) << c.what;
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"D")->AsDateTime().Value, c.d) << c.what;
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"F")->AsFloat(), c.f) << c.what;
  }
  // Other fields after reopening: the copy follows them.
  ds->Close();
  ds->AddColumn(u"G", ftInteger);
  ds->Open();
  // G stands second, where earlier rows had a text B or an integer A, so neither the old positions
  // nor the old field list can be reused.
  TOwned<TPmParameters> wider(RowCopyRow({{dtInteger, u"A", 6, nullptr}, {dtInteger, u"G", 8, nullptr}}));
  ds->ParametersToBuffer(wider.get(), ds->ActiveBuffer(), false, false);
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 6);
  EXPECT_EQ(ds->FieldByName(u"G")->AsInteger(), 8);
}

// A change handler may close the data set in the middle of a copy: the copy stops there
// instead of writing into freed buffers through freed fields.
TEST(ParametersToBuffer, AHandlerClosingTheDataSetEndsTheCopy) {
  // Declared before the data set in the test body, so it is destroyed after it and the handler's
  // target stays valid.
  struct Closer : TObject {
    TRowsDataSet* ds = nullptr;
    void Changed(TField*) { ds->Close(); }
  } closer;
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  closer.ds = ds.get();
  ds->AddColumn(u"A", ftInteger);
  ds->AddColumn(u"B", ftWideString, 10);
  ds->AddRow();
  ds->Open();
  // Only A gets the handler, and A comes before B in the row, so the data set closes while B is
  // still waiting to be copied.
  ds->FieldByName(u"A")->OnChange = TFieldNotifyEvent(&closer, &Closer::Changed);
  TOwned<TPmParameters> row(RowCopyRow({{dtInteger, u"A", 5, nullptr}, {dtString, u"B", 0, u"five"}}));
  ds->ParametersToBuffer(row.get(), ds->ActiveBuffer(), false, true);
  EXPECT_FALSE(ds->Active());
  ds->Open();
  // The same row goes in again after reopening: the copy that was broken off must not leave
  // anything behind that stops the next one from reaching B.
  ds->ParametersToBuffer(row.get(), ds->ActiveBuffer(), false, false);
  EXPECT_EQ(ds->FieldByName(u"B")->AsString(), u"five");
}

namespace {
struct RowCopyReadProbe {
  Integer row = 0;
  void Calc(TDataSet* d) {
    TField* c = d->FieldByName(u"C");
    // Leaves C untouched on even rows, so it stays null there: I=1 gives 10, I=2 gives null, I=3
    // gives 30.
    if (d->FieldByName(u"I")->AsInteger() % 2) c->SetAsInteger(d->FieldByName(u"I")->AsInteger() * 10);
  }
};

// Every field's reads on every row, null or not, as texts.
std::vector<String> RowCopyReadAll(TRowsDataSet* ds) {
  std::vector<String> out;
  for (ds->First(); !ds->Eof(); ds->Next())
    for (TField* f : ds->Fields()->List()) {
      // Reads the same field through Value and AsString, so the two routes appear side by side in
      // one entry and null can be told from an empty text.
      Variant v = f->Value();
      out.push_back(f->FieldName() + u"=" + f->AsString() + (v.IsNull() ? u"|null" : u"|" + v.AsString()));
      // A date adds a second entry with its bare number, as its text form could hide a difference.
      // That makes seven entries a row: I, F, S, D, the number of D, L, C.
      if (f->DataType() == ftDateTime) out.push_back(FloatToStr(f->AsDateTime().Value));
    }
  return out;
}
}  // namespace

// Where the layer reads the slots itself (data fields have no presence byte, calculated
// fields have one, dates that need normalising go to the data set), every read gives what
// the data set's own reads give.
TEST(FieldReads, ReadsInPlaceByTheLayerGiveWhatTheDataSetGives) {
  std::vector<String> reads[2];
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain);
    TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
    RowCopyReadProbe probe;
    ds->Logging = false;
    // Set before opening, because the offsets checked below are there once the data set is open.
    // The run with false is the reference.
    ds->PlainReads = plain;
    ds->AddColumn(u"I", ftInteger);
    ds->AddColumn(u"F", ftFloat);
    ds->AddColumn(u"S", ftWideString, 6);
    ds->AddColumn(u"D", ftDateTime);
    ds->AddColumn(u"L", ftLargeint);
    ds->FieldDefs()->Update();
    for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i)
      ds->FieldDefs()->Items(i)->CreateField(ds.get())->SetDataSet(ds.get());
    auto* c = New<TIntegerField>(ds.get());
    c->SetFieldName(u"C");
    c->SetFieldKind(fkCalculated);
    c->SetDataSet(ds.get());
    ds->OnCalcFields = TDataSetNotifyEvent(&probe, &RowCopyReadProbe::Calc);
    const struct {
      Integer I;
      double F;
      const Char* S;
      double D;
      Int64 L;
    } rows[] = {{1, 0.5, u"šest z", 45000.25, Int64{1} << 40},
                {2, -1, u"a longer text than six", -3.5, -7},  // the text cut
                {3, 0, u"", 0, 0}};                               // the date slot left zeroed
    for (const auto& r : rows) {
      TPmParameters* row = ds->AddRow();
      // Members are addressed by position, so this order has to follow the AddColumn calls above.
      row->GetParam(0)->SetAsInteger(r.I);
      row->GetParam(1)->SetAsFloat(r.F);
      row->GetParam(2)->SetAsString(r.S);
      row->GetParam(3)->SetAsDateTime(TDateTime(r.D));
      row->GetParam(4)->SetAsInt64(r.L);
      if (r.I == 3) row->Delete(row->IndexOfName(u"D"));
    }
    ds->Open();
    for (TField* f : ds->Fields()->List()) {
      EXPECT_EQ(f->InPlaceOffset() >= 0, plain) << f->Index();
      // The calculated test comes first: C is an integer like I, and only its being calculated
      // tells that it has a presence byte.
      const TInPlaceForm form = f->Calculated() ? ipPresenceByte : f->DataType() == ftDateTime ? ipPlainDateTime : ipValue;
      if (plain) {
        EXPECT_EQ(f->InPlaceForm(), form) << f->Index();
      }
    }
    reads[plain] = RowCopyReadAll(ds.get());
    ds->Last();
    const TTimeStamp first{0, 1};
    // Row 3 lost its D member, so its zeroed slot is read here. Both runs must turn it into the
    // date of time stamp {0, 1} and not into day 0.
    EXPECT_EQ(ds->FieldByName(u"D")->AsDateTime().Value, TimeStampToDateTime(first).Value);
    // While editing the reads see the edit buffer, not the browse one.
    ds->First();
    // The active row is now row 1; its stored values, 1 and "šest z", must be back after Cancel.
    ds->Edit();
    ds->FieldByName(u"I")->SetAsInteger(8);
    ds->FieldByName(u"S")->SetAsString(u"new");
    EXPECT_EQ(ds->FieldByName(u"I")->AsInteger(), 8);
    EXPECT_EQ(ds->FieldByName(u"S")->AsString(), u"new");
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName(u"I")->AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName(u"S")->AsString(), u"šest z");
    ds->Close();
    // These fields were made by hand and outlive Close, so they can still be asked; a kept offset
    // would point into buffers that are gone.
    for (TField* f : ds->Fields()->List()) EXPECT_EQ(f->InPlaceOffset(), -1) << f->Index();
  }
  // Equality alone would also pass if both runs were wrong alike, so the checks after it pin some
  // entries. With seven entries a row, index 4 is row 1's date number, 9 is S of row 2, and 6 and
  // 13 are C of rows 1 and 2.
  EXPECT_EQ(reads[1], reads[0]);
  EXPECT_EQ(reads[1].size(), 21u);
  EXPECT_EQ(reads[1][4], FloatToStr(45000.25));
  EXPECT_EQ(reads[1][6], u"C=10|10");
  EXPECT_EQ(reads[1][13], u"C=|null");
  EXPECT_EQ(reads[1][9], u"S=a long|a long");
}

// Names are compared in blocks of units: every length, a difference at every place.
TEST(ParametersToBuffer, MemberNamesMatchExactly) {
  // Builds "", "a", "ab" and so on up to 13 units, so names that fill whole blocks and names that
  // leave a remainder are both met.
  for (size_t n = 0; n <= 13; ++n) {
    String a;
    for (size_t i = 0; i < n; ++i) a += static_cast<Char>(u'a' + i);
    EXPECT_TRUE(SameMemberName(a, String(a))) << n;
    // One name is the beginning of the other, so only the length tells them apart; for n = 0 this
    // is "" against "x".
    EXPECT_FALSE(SameMemberName(a, a + u"x")) << n;
    for (size_t i = 0; i < n; ++i) {
      String b = a;
      // For example 'a' (0x0061) becomes 0x0161.
      b[i] = static_cast<Char>(b[i] ^ 0x0100);  // a difference in the high byte only
      EXPECT_FALSE(SameMemberName(a, b)) << n << " at " << i;
    }
  }
}

// A field moved while open (a grid's column dragged): the copies plan again over the new
// order and each field keeps its own slot.
TEST(ParametersToBuffer, AFieldMovedWhileOpenStillGetsItsMember) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  ds->Logging = false;
  ds->AddColumn(u"A", ftInteger);
  ds->AddColumn(u"B", ftWideString, 10);
  ds->AddColumn(u"F", ftFloat);
  ds->AddRow();
  ds->Open();
  TOwned<TPmParameters> row(
      RowCopyRow({{dtInteger, u"A", 1, nullptr}, {dtString, u"B", 0, u"one"}, {dtFloat, u"F", 1.5, nullptr}}));
  // This copy has to come before the move: it makes the data set plan for the order A, B, F, which
  // the move then outdates.
  ds->ParametersToBuffer(row.get(), ds->ActiveBuffer(), false, false);
  // The field order becomes F, A, B, while the members still come as A, B, F.
  ds->FieldByName(u"F")->SetIndex(0);
  TOwned<TPmParameters> next(
      RowCopyRow({{dtInteger, u"A", 2, nullptr}, {dtString, u"B", 0, u"two"}, {dtFloat, u"F", 2.5, nullptr}}));
  ds->ParametersToBuffer(next.get(), ds->ActiveBuffer(), false, false);
  EXPECT_EQ(ds->FieldByName(u"A")->AsInteger(), 2);
  EXPECT_EQ(ds->FieldByName(u"B")->AsString(), u"two");
  EXPECT_EQ(ds->FieldByName(u"F")->AsFloat(), 2.5);
  TOwned<TPmParameters> back(
      RowCopyRow({{dtInteger, u"A", 0, nullptr}, {dtString, u"B", 0, u""}, {dtFloat, u"F", 0, nullptr}}));
  // The other direction has to follow the new order as well; the target starts with zeros and an
  // empty text, so leftovers cannot pass.
  ds->BufferToParameters(back.get(), ds->ActiveBuffer(), false);
  EXPECT_EQ(back->ParamByName(u"A")->GetAsInteger(), 2);
  EXPECT_EQ(back->ParamByName(u"B")->GetAsString(), u"two");
  EXPECT_EQ(back->ParamByName(u"F")->GetAsFloat(), 2.5);
}

// A walk marks the rows it found shaped as its plan wants and skips their checks next time:
// every change of a row's members, or of their names, and a field renamed while open make
// the next walk look again.
TEST(ParametersToBuffer, ARowChangedAfterAWalkIsLookedAtAgain) {
  struct Case {
    const char* what;
    // Applied to the first row after the walks, behind the data set's back; a and b are what that
    // row's first two fields must read afterwards.
    std::function<void(TRowsDataSet*, TPmParameters*)> change;
    Integer a;
    const Char* b;
  };
  const Case cases[] = {
      {"unchanged", [](TRowsDataSet*, TPmParameters*) {}, 1, u"one"},
      {"member renamed", [](TRowsDataSet*, TPmParameters* row) { row->GetParam(0)->SetName(u"X"); }, 0, u"one"},
      {"caption added to the name",
       [](TRowsDataSet*, TPmParameters* row) { row->GetParam(0)->SetCaption(u"Popis"); }, 0, u"one"},
      {"members swapped", [](TRowsDataSet*, TPmParameters* row) { row->MoveMember(1, 0); }, 1, u"one"},
      {"member of another class in its place",
       [](TRowsDataSet*, TPmParameters* row) {
         row->Delete(0);
         // A is now a float member, so the integer field must get its 7 by conversion instead of
         // by the earlier member class.
         TPmParameter* p = TPmParameter::CreateFromDataType(dtFloat, u"A");
         p->SetAsFloat(7);
         row->Add(p);
         row->MoveMember(1, 0);
       },
       7, u"one"},
      {"row assigned from another",
       [](TRowsDataSet*, TPmParameters* row) {
         TOwned<TPmParameters> other(
             RowCopyRow({{dtString, u"B", 0, u"two"}, {dtInteger, u"A", 2, nullptr}, {dtFloat, u"F", 2.5, nullptr}}));
         row->Assign(other.get());
       },
       2, u"two"},
      {"row read again from a stream",
       [](TRowsDataSet*, TPmParameters* row) {
         TOwned<TPmParameters> other(RowCopyRow({{dtInteger, u"X", 9, nullptr}, {dtString, u"B", 0, u"three"}}));
         TOwned<TMemoryStream> stream(New<TMemoryStream>());
         other->SaveToStream(stream.get());
         // Saving leaves the position at the end of the stream; loading reads from the current
         // position and would find nothing.
         stream->SetPosition(0);
         row->LoadFromStream(stream.get());
       },
       0, u"three"},
      {"field renamed while open",
       [](TRowsDataSet* ds, TPmParameters*) { ds->FieldByName(u"A")->SetFieldName(u"F"); }, 4, u"one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
    ds->Logging = false;
    ds->AddColumn(u"A", ftInteger);
    ds->AddColumn(u"B", ftWideString, 10);
    for (Integer i = 1; i <= 3; ++i) ds->AddRow();
    ds->Open();
    for (Integer i = 0; i < 3; ++i) {
      TPmParameters* row = ds->Rows(i);
      // Drops the members AddRow made for the columns. The new ones include F, which has no column
      // and is there for the case that renames a field to F.
      row->Clear();
      // Written 1.0 + i because value is a double and braces reject a narrowing conversion from a
      // non-constant integer.
      TOwned<TPmParameters> values(RowCopyRow({{dtInteger, u"A", 1.0 + i, nullptr},
                                               {dtString, u"B", 0, i == 0 ? u"one" : u"other"},
                                               {dtFloat, u"F", 4, nullptr}}));
      row->Assign(values.get());
    }
    // Twice: the first walk plans, the second marks.
    for (int walk = 0; walk < 2; ++walk)
      for (ds->First(); !ds->Eof(); ds->Next()) {
      }
    c.change(ds.get(), ds->Rows(0));
    // Moves back from the end to the changed row and fetches it again, which is the walk that has
    // to notice the change.
    ds->First();
    // A renamed field reads its new member (F).
    TField* a = ds->Fields()->Fields(0);
    EXPECT_EQ(a->AsInteger(), c.a);
    EXPECT_EQ(ds->FieldByName(u"B")->AsString(), c.b);
  }
}
