// Quantities against the indivisible quantity, quantity field infos in the row's unit, and the
// indivisible-quantity and total-price checks of a document row.
#include <gtest/gtest.h>

#include <map>

#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/uIndivisibleQuantity.h"
#include "common/TestSupport.h"
#include "controls/uNCLDlgFunc.h"
#include "persistence/uParams.h"

namespace quantity_test {

TEST(IndivisibleQuantity, TestAndRounding) {
  const struct {
    double Q, I, R;
    bool Passes;
  } tests[] = {
      {1.5, 0.5, 1, true},   {1.6, 0.5, 1, false},     {3, 0.5, 2, true},     {3.5, 0.5, 2, false},
      {1.6, 0.0004, 1, true},  // counts as zero
      {1.6, 0.5, 0, true},     {-1.5, 0.5, 1, true},   {-1.6, 0.5, 1, false},
      {1.0000001, 0.0006, 0.0006, true},  // the multiple comes to no whole millionth
  };
  for (const auto& t : tests)
    EXPECT_EQ(CFxIndivisibleQuantity::TestForIndivisibleQuantity(t.Q, t.I, t.R), t.Passes) << t.Q << " " << t.I << " " << t.R;

  const struct {
    double Q, I, R;
    TPmRoundTypes Type;
    double Result;
  } rounds[] = {
      {1.3, 0.5, 1, ctArithmetic, 1.5}, {1.2, 0.5, 1, ctArithmetic, 1.0}, {1.25, 0.5, 1, ctArithmetic, 1.5},
      {1.1, 0.5, 1, ctUp, 1.5},          {1.4, 0.5, 1, ctDown, 1.0},       {1.5, 0.5, 1, ctUp, 1.5},
      {-1.3, 0.5, 1, ctArithmetic, -1.3}, {1.3, 0.5, 1, ctNone, 1.3},     {1.3, 0.0004, 1, ctUp, 1.3},
      {2.1, 0.5, 2, ctUp, 3.0},          {1.0000001, 0.0006, 0.0006, ctUp, 1.0000001},
  };
  for (const auto& r : rounds)
    EXPECT_DOUBLE_EQ(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(r.Q, r.I, r.R, r.Type), r.Result)
        << r.Q << " " << r.I << " " << r.R << " " << int(r.Type);
  // This rounding type is refused by an assertion instead of falling back to another one, so
  // callers have to pick one of the types in the table.
  EXPECT_THROW(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(1.3, 0.5, 1, ctArithmeticSK), EAssertionFailed);
}

// A store card: its indivisible quantity per unit, with the number of look-ups.
class TCard : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, IPmStoreCardIndivisibleQuantity> {
  PM_CLASS_INLINE(TCard, u"TCard", TImplements<TInterfacedObject, TStub<IPmBusinessObject>, IPmStoreCardIndivisibleQuantity>)
 public:
  double GetIndivisibleQuantity(const String& AQUnit) override {
    // Counted so that a test can tell a cached quantity from a fresh question to the card.
    ++LookUps;
    // With the default of 0.5 this gives 5 for "bal" and 0.5 for other units, so a change of unit
    // alone changes the outcome of a check.
    return AQUnit == u"bal" ? Indivisible * 10 : Indivisible;
  }
  double Indivisible = 0.5;
  int LookUps = 0;
};

class TMoniker : public TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>> {
  PM_CLASS_INLINE(TMoniker, u"TMoniker", TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>>)
 public:
  // Null follows from the missing object, so MonikerOf(nullptr) is enough to make a null
  // reference.
  bool GetIsNull() override { return !Object; }
  IPtr<IPmBusinessObject> GetBusinessObject() override { return Object; }
  String GetDisplayName() override { return u"Šroub M6"; }
  IPtr<IPmBusinessObject> Object;
};

// A document row (or its header): fields by name with codes, precisions and values.
class TRow : public TImplements<TInterfacedObject, TStub<IPmDataRow>, TStub<IPmBusinessData>, IPmBOFieldValueReader,
                                IPmBOFieldErrors, IPmIndivisibleQuantitySwitch> {
  PM_CLASS_INLINE(TRow, u"TRow",
                  TImplements<TInterfacedObject, TStub<IPmDataRow>, TStub<IPmBusinessData>, IPmBOFieldValueReader,
                              IPmBOFieldErrors, IPmIndivisibleQuantitySwitch>)
 public:
  // The tests ask for the row as IPmBusinessObject, which is not in the TImplements list; it is
  // answered here through IPmDataRow, as are the other two ancestors. With HasSwitch off the row
  // denies having the switch at all, which is different from having it and answering false through
  // CheckOn.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IPmIndivisibleQuantitySwitch::IID && !HasSwitch) return false;
    return AnswerAncestor<IEntity, IPmDataRow>(this, iid, obj) ||
           AnswerAncestor<IPmBusinessObject, IPmDataRow>(this, iid, obj) ||
           AnswerAncestor<IPmNotPositionedDataRow, IPmDataRow>(this, iid, obj) || inherited::GetInterface(iid, obj);
  }
  // Defines a field or redefines an existing one. A redefined field keeps its code, so codes
  // fetched earlier stay good. The value is stored without marking the field as changed; that is
  // the job of Set.
  void Field(const String& name, Integer precision, const Variant& value, Integer size = 15) {
    // Has to be asked before the next line, because operator[] inserts the missing name and the
    // answer would then be yes for each field.
    const bool known = fFields.count(UpperCase(name));
    auto& f = fFields[UpperCase(name)];
    // The entry is already in the map, so the size counts it and the first field gets code 1. Code
    // 0 is left free for GetFieldCode to mean an unknown name.
    if (!known) f.Desc.Code = static_cast<Integer>(fFields.size());
    f.Desc.Name = name;
    f.Desc.Size = size;
    f.Desc.Precision = precision;
    f.Desc.SetDisplayLabel(u"Label " + name);
    f.Value = value;
  }
  // Changes a value as a user would and records the field's code in Changed. Setting the same
  // value again still counts as a change. A name that Field has not defined makes at() throw.
  void Set(const String& name, const Variant& value) {
    fFields.at(UpperCase(name)).Value = value;
    Changed.insert(fFields.at(UpperCase(name)).Desc.Code);
  }
  // IPmBusinessObject
  TPmBusinessObjectStates GetState() override { return State; }
  bool IsFieldChange(const std::vector<Integer>& ACodes) override {
    // One changed field out of the list is enough; an empty list gives false.
    for (Integer c : ACodes)
      if (Changed.count(c)) return true;
    return false;
  }
  String GetFieldValueAsString(const String& n) override { return VarToStr(Find(n).Value); }
  Integer GetFieldValueAsInteger(const String& n) override { return Find(n).Value.AsInteger(); }
  double GetFieldValueAsFloat(const String& n) override { return Find(n).Value.AsDouble(); }
  IPtr<IPmBusinessMoniker> GetHeader() override { return Header; }
  // IPmBusinessData
  Integer GetFieldCode(const String& n) override {
    auto it = fFields.find(UpperCase(n));
    // Unlike Find, which throws for an unknown name, this answers 0, so a caller can ask whether
    // the row has the field.
    return it == fFields.end() ? 0 : it->second.Desc.Code;
  }
  // The pointer leads into a node of the map. Nodes of std::map stay where they are when others
  // are added, so it holds for as long as the row lives, and a redefinition by Field shows through
  // it.
  PPmBusinessFieldDescRecord GetFieldDesc(const String& n) override { return &Find(n).Desc; }
  PPmBusinessFieldDescRecord GetFieldDesc(Integer code) override { return &ByCode(code).Desc; }
  IPtr<IPmBusinessMoniker> ResolveReference(Integer code) override {
    // The card is the one reference these rows hold, so a request for another field's code fails
    // the test here.
    EXPECT_EQ(code, GetFieldCode(u"StoreCard_ID"));
    return Card;
  }
  // The host's side
  void ReadFieldValue(Integer code, TPmParameter* param, bool ignore) override {
    // Counts reads that come through this method; the GetFieldValueAs methods leave the counter
    // alone.
    ++Reads;
    // The caller's parameter decides the conversion, not the field: whatever is not dtInteger is
    // read as a float.
    if (param->DataType() == dtInteger)
      param->SetAsInteger(ByCode(code).Value.AsInteger());
    else
      param->SetAsFloat(ByCode(code).Value.AsDouble());
  }
  void AddFieldError(Integer code, const String& message, const std::vector<String>& args) override {
    // Format takes TVarRec items, so the strings are wrapped first; the vector has to outlive the
    // call on the next line. The finished text is kept, which lets tests compare whole messages.
    std::vector<TVarRec> recs(args.begin(), args.end());
    Errors.push_back({code, Format(message, TOpenArray(recs))});
  }
  bool GetCheckIndivisibleQuantity() override { return CheckOn; }

  // A set of bits, one per state. A row starts as new, and the total price test swaps this for 0
  // and for osUpdated.
  TPmBusinessObjectStates State = 1u << osNew;
  std::set<Integer> Changed;
  bool HasSwitch = true, CheckOn = true;
  IPtr<IPmBusinessMoniker> Card, Header;
  std::vector<std::pair<Integer, String>> Errors;
  int Reads = 0;

 private:
  struct TField {
    TPmBusinessFieldDescRecord Desc;
    Variant Value;
  };
  TField& Find(const String& n) { return fFields.at(UpperCase(n)); }
  TField& ByCode(Integer code) {
    for (auto& [k, f] : fFields)
      if (f.Desc.Code == code) return f;
    throw std::out_of_range("no field code");
  }
  // Keyed by the upper-case name, so look-ups ignore case, while Desc.Name keeps the spelling
  // given to Field.
  std::map<String, TField> fFields;
};

IPtr<TMoniker> MonikerOf(const IPtr<IPmBusinessObject>& obj) {
  IPtr<TMoniker> m(::New<TMoniker>());
  m->Object = obj;
  return m;
}

TEST(IndivisibleQuantity, UnitQuantityFieldInfos) {
  IPtr<TRow> row(::New<TRow>());
  row->Field(u"Quantity", 6, Variant(1.5));
  row->Field(u"UnitQuantity", 2, Variant(1.5), 12);
  row->Field(u"UnitRate", 6, Variant(0.001));
  // The cast picks the IPmDataRow side of the row, the one through which GetInterface answers for
  // IPmBusinessObject.
  IPtr<IPmBusinessObject> obj = AsIntf<IPmBusinessObject>(static_cast<IPmDataRow*>(row.get()));
  IPtr<IPmFieldInfo> info = CFxBOExt::UnitQuantityField(obj, u"UnitQuantity", u"UnitRate", u"Quantity");
  EXPECT_EQ(info->GetCode(), row->GetFieldCode(u"UnitQuantity"));
  EXPECT_EQ(info->GetSize(), 12);
  EXPECT_EQ(info->GetDisplayPrecision(), 2);
  EXPECT_EQ(info->GetPrecision(), 3);  // six decimals less the three of the rate
  EXPECT_EQ(info->GetDisplayLabel(), u"Label UnitQuantity");
  EXPECT_FALSE(info->GetDisplayFormat().empty());
  IPtr<IPmUnitQuantityFieldInfo> unit = AsIntf<IPmUnitQuantityFieldInfo>(info);
  // The argument is turned into the base unit by the rate of 0.001 before the test: 0.7 becomes
  // 0.0007, and 1.5 is about 2142.86 of those. Below, 500 becomes 0.5, and 1.5 is exactly three of
  // them.
  EXPECT_FALSE(unit->TestForIndivisibleQuantity(0.7));  // 1.5 of a multiple 0.0007
  EXPECT_TRUE(unit->TestForIndivisibleQuantity(500));   // a multiple of 0.5
  // The info object made above is asked again without being rebuilt, so it has to read the rate at
  // each call. A rate of 2 has no decimals, which leaves all six.
  row->Set(u"UnitRate", Variant(2.0));
  EXPECT_EQ(info->GetPrecision(), 6);

  row->Field(u"Quantity", 1, Variant(1.5));  // its own precision does not count here
  IPtr<IPmFieldInfo> own = CFxBOExt::UnitQuantityWithOutQuantityField(obj, u"Quantity", u"UnitRate");
  EXPECT_EQ(own->GetPrecision(), 6);
  // A rate of 0.25 has two decimals, and six less two gives 4, again on an info object that
  // already exists.
  row->Set(u"UnitRate", Variant(0.25));
  EXPECT_EQ(own->GetPrecision(), 4);
}

// Gives each test a new row of type 3 with a card, a header without fields and the row as a
// business object. The values go in through Field, so a test starts with nothing marked as
// changed. Quantity 1.5 suits the card's 0.5 but not the total of 30 at a price of 10, so the
// total price tests set their own quantity first.
class RowChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    row = ::New<TRow>();
    card = ::New<TCard>();
    row->Field(u"Quantity", 6, Variant(1.5));
    row->Field(u"StoreCard_ID", 0, Variant(String(u"CARD1")));
    row->Field(u"QUnit", 0, Variant(String(u"ks")));
    row->Field(u"UnitRate", 6, Variant(1.0));
    row->Field(u"RowType", 0, Variant(3));
    row->Field(u"UnitPrice", 2, Variant(10.0));
    row->Field(u"TotalPrice", 2, Variant(30.0));
    row->Card = MonikerOf(AsIntf<IPmBusinessObject>(static_cast<IPmBusinessObject*>(card.get())));
    header = ::New<TRow>();  // without a price precision
    row->Header = MonikerOf(AsIntf<IPmBusinessObject>(static_cast<IPmDataRow*>(header.get())));
    obj = AsIntf<IPmBusinessObject>(static_cast<IPmDataRow*>(row.get()));
  }
  IPtr<TRow> row, header;
  IPtr<TCard> card;
  IPtr<IPmBusinessObject> obj;
};

TEST_F(RowChecks, IndivisibleQuantityCheckReportsOnceAndCachesTheLookUp) {
  // The last argument is the message. A blank one gives the standard wording expected below; the
  // check made at the end of this test passes its own text instead.
  IPtr<IPmBOValidationExtension> check = CFxBOExt::IndivisibleQuantityValidation(
      obj, u"Quantity", u"StoreCard_ID", u"QUnit", u"UnitRate", u"RowType", u" ");
  const Integer quantity = row->GetFieldCode(u"Quantity");
  EXPECT_TRUE(check->Validate());
  EXPECT_TRUE(check->FieldValidate(quantity));
  EXPECT_TRUE(check->FieldValidate(row->GetFieldCode(u"UnitPrice")));
  row->Set(u"Quantity", Variant(1.6));
  EXPECT_FALSE(check->FieldValidate(quantity));
  EXPECT_FALSE(check->FieldValidate(quantity));
  EXPECT_EQ(card->LookUps, 1);  // same card, unit and rate: the cached quantity
  // Each failed call adds its own error; the second failure is not swallowed because the first was
  // reported.
  ASSERT_EQ(row->Errors.size(), 2u);
  EXPECT_EQ(row->Errors[0].first, quantity);
  EXPECT_EQ(row->Errors[0].second, u"Zadané množství musí respektovat nedělitelné množství " +
                                       FormatFloatNumber(0.5, 13, 2) + u" pro jednotku ks na skladové kartě Šroub M6.");
  // The unit is part of what the cached quantity depends on, so this forces a second look-up. The
  // answer is now 5, and 10 is two of those.
  row->Set(u"QUnit", Variant(String(u"bal")));  // 5 per package
  row->Set(u"Quantity", Variant(10.0));
  EXPECT_TRUE(check->FieldValidate(quantity));
  EXPECT_EQ(card->LookUps, 2);
  // A null card keeps the last quantity; other row types and a switched-off check pass.
  row->Set(u"Quantity", Variant(7.0));
  // The new card ID makes the cached quantity stale, but the null card put in below cannot supply
  // another. The old 5 stays in force, 7 is no multiple of it, and the failure then needs a card
  // name for its message.
  row->Set(u"StoreCard_ID", Variant(String(u"CARD2")));
  IPtr<IPmBusinessMoniker> keep = row->Card;
  row->Card = MonikerOf(nullptr);
  EXPECT_THROW(check->FieldValidate(quantity), EAssertionFailed);  // nothing to name in the report
  row->Card = keep;
  // The quantity is still 7, which would fail against 5, so the pass comes from the row type
  // alone.
  row->Set(u"RowType", Variant(1));
  EXPECT_TRUE(check->FieldValidate(quantity));
  // Type 3 goes back first, so that the next pass can be put down to the switch and not to the row
  // type.
  row->Set(u"RowType", Variant(3));
  row->CheckOn = false;
  EXPECT_TRUE(check->FieldValidate(quantity));

  IPtr<IPmBOValidationExtension> own = CFxBOExt::IndivisibleQuantityValidation(
      obj, u"Quantity", u"StoreCard_ID", u"QUnit", u"UnitRate", u"", u"Jen po %0:s %1:s");
  row->CheckOn = true;
  row->Errors.clear();
  EXPECT_FALSE(own->FieldValidate(quantity));
  ASSERT_EQ(row->Errors.size(), 1u);
  EXPECT_EQ(row->Errors[0].second, u"Jen po " + FormatFloatNumber(5, 13, 2) + u" bal");
}

TEST_F(RowChecks, TotalPriceAgainstUnitPriceAndQuantity) {
  // Redefines the quantity so that 3 times 10 matches the total of 30, with three decimals, which
  // the error text below also shows. Field marks no change, which the next checks rely on.
  row->Field(u"Quantity", 3, Variant(3.0));
  IPtr<IPmBOValidationExtension> check = CFxBOExt::TotalPriceValidation(obj);
  const Integer total = row->GetFieldCode(u"TotalPrice");
  EXPECT_TRUE(check->Validate());
  // Nothing changed yet: no check, nothing read.
  EXPECT_TRUE(check->FieldValidate(total));
  EXPECT_EQ(row->Reads, 0);
  // The comparison works at the two decimals of the price: 30.004 rounds to 30.00 and passes,
  // while 30.01 further down differs in the last decimal and fails.
  row->Set(u"TotalPrice", Variant(30.004));
  EXPECT_TRUE(check->FieldValidate(total));
  EXPECT_TRUE(check->FieldValidate(row->GetFieldCode(u"Quantity")));
  row->Set(u"TotalPrice", Variant(30.01));
  EXPECT_FALSE(check->FieldValidate(total));
  ASSERT_EQ(row->Errors.size(), 1u);
  EXPECT_EQ(row->Errors[0].first, total);
  EXPECT_EQ(row->Errors[0].second, u"Nesouhlasí celková cena " + FormatFloatNumber(30.01, 15, 2) +
                                       u" vůči jednotkové ceně " + FormatFloatNumber(10, 15, 2) + u" a množství " +
                                       FormatFloatNumber(3, 15, 3) + u" ks");
  // Quantity in the unit: 6 pieces at a rate of 2 are 3 units.
  row->Set(u"Quantity", Variant(6.0));
  // The price applies to the unit and Quantity is in base pieces, so the check divides first: 6 /
  // 2 * 10 = 30.
  row->Set(u"UnitRate", Variant(2.0));
  row->Set(u"TotalPrice", Variant(30.0));
  EXPECT_TRUE(check->FieldValidate(total));
  // A row without a unit price, or neither new nor changed, passes whatever its total.
  row->Set(u"TotalPrice", Variant(99.0));
  row->State = 0;
  EXPECT_TRUE(check->FieldValidate(total));
  // The same total of 99 that passed with state 0 now fails, which shows that the state was what
  // held the check back.
  row->State = 1u << osUpdated;
  EXPECT_FALSE(check->FieldValidate(total));
  row->Set(u"UnitPrice", Variant(0.0));
  EXPECT_TRUE(check->FieldValidate(total));
  // The price precision is the header's: a row without one cannot be checked.
  row->Set(u"UnitPrice", Variant(10.0));
  row->Header = MonikerOf(nullptr);
  // A new check is built after the header was replaced, so nothing an earlier one has learned
  // about the old header can help it.
  EXPECT_THROW(CFxBOExt::TotalPriceValidation(obj)->FieldValidate(total), EAssertionFailed);
}

TEST_F(RowChecks, TotalPriceReadsTheHeadersPricePrecisionOnce) {
  header->Field(u"PricePrecision", 0, Variant(-1));
  row->Field(u"Quantity", 3, Variant(3.0));
  IPtr<IPmBOValidationExtension> check = CFxBOExt::TotalPriceValidation(obj);
  // The value is the same as before, but Set marks the field as changed, and without a change the
  // check would read nothing.
  row->Set(u"TotalPrice", Variant(30.0));
  EXPECT_TRUE(check->FieldValidate(row->GetFieldCode(u"TotalPrice")));
  EXPECT_TRUE(check->FieldValidate(row->GetFieldCode(u"TotalPrice")));
  EXPECT_EQ(header->Reads, 2);  // the value each time; its field code was looked up once
  // A row class without the price fields cannot carry the check.
  IPtr<TRow> bare(::New<TRow>());
  bare->Field(u"Quantity", 3, Variant(1.0));
  // No FieldValidate is called here: building the check is enough to raise, so a row class lacking
  // these fields is caught at once.
  EXPECT_THROW(CFxBOExt::TotalPriceValidation(AsIntf<IPmBusinessObject>(static_cast<IPmDataRow*>(bare.get()))),
               EAssertionFailed);
}

}  // namespace quantity_test
