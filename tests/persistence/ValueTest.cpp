// Typed values: conversions, comparison, defaults, copies, stored forms and listeners.
#include <cmath>
#include <limits>

#include "persistence/TestNodes.h"
#include "persistence/uValue.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Streams.h"

namespace {

using Value = IPtr<IPmValue>;
const TGUID kValueGuid = "{01234567-89AB-CDEF-0123-456789ABCDEF}"_guid;
// These constants are initialised in the order they are written, so the GUID has to stay above its
// packed text.
const String kPacked = ZOZGuid::Pack(kValueGuid);
const String kNullPacked = ZOZGuid::Pack(TGUID());

Value BinaryValue(const TBytes& b) {
  Value v = NewValue(valBinaryData);
  v->SetAsBytes(b);
  return v;
}

// The list takes the handles as given and not copies of the values.
Value ListOf(std::initializer_list<Value> items) {
  IPtr<IPmValueList> l = NewValueList();
  for (const Value& v : items) l->Add(v);
  return NewListValue(l);
}

// Records what it is told.
class TRecorder : public TImplements<TInterfacedObject, IPmValueEventListener> {
  PM_CLASS(TRecorder, TImplements<TInterfacedObject, IPmValueEventListener>)
 public:
  TRecorder() = default;
  // Receive only counts and notes the latest event, so a test can tell how many registrations were
  // called and by which value.
  void Receive(const IPtr<IPmValueEvent>& event) override {
    ++Calls;
    LastCode = event->GetCode();
    LastValue = event->GetValue().get();
  }
  int Calls = 0;
  Integer LastCode = 0;
  // A plain pointer that keeps nothing alive: use it for comparing with a value the test still
  // holds, not for calls.
  IPmValue* LastValue = nullptr;
};
PM_CLASS_IMPL(TRecorder)

TEST(Value, Getters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row gives one value and the result expected from every getter. Floats are cut toward zero
  // (-2.9 gives -2); 1e300 gives 0, while 4294967301 keeps its low 32 bits, 5. As a boolean,
  // 0.0000001 is false although its float is kept. The text "TRUE" is true but "12" is not, and
  // "1.5" is 0 as an integer. A list answers with its first item, and an empty one with defaults.
  const struct {
    const char* name;
    Value v;
    Integer i;
    double f;
    bool b;
    String s;
    TGUID g;
    TBytes bytes;
  } rows[] = {
      {"int", NewIntegerValue(7), 7, 7, true, u"7", TGUID(), {}},
      {"int0", NewIntegerValue(0), 0, 0, false, u"0", TGUID(), {}},
      {"float", NewFloatValue(2.9), 2, 2.9, true, u"2.9", TGUID(), {}},
      {"float-", NewFloatValue(-2.9), -2, -2.9, true, u"-2.9", TGUID(), {}},
      {"float tiny", NewFloatValue(0.0000001), 0, 0.0000001, false, uCoreFunc::FloatToStrDot(0.0000001), TGUID(), {}},
      {"float huge", NewFloatValue(1e300), 0, 1e300, true, uCoreFunc::FloatToStrDot(1e300), TGUID(), {}},
      {"float 2^32+5", NewFloatValue(4294967301.0), 5, 4294967301.0, true, u"4294967301", TGUID(), {}},
      {"bool", NewBooleanValue(true), 1, 1, true, u"True", TGUID(), {}},
      {"bool0", NewBooleanValue(false), 0, 0, false, u"False", TGUID(), {}},
      {"text", NewStringValue(u"12"), 12, 12, false, u"12", TGUID(), {}},
      {"text TRUE", NewStringValue(u"TRUE"), 0, 0, true, u"TRUE", TGUID(), {}},
      {"text float", NewStringValue(u"1.5"), 0, 1.5, false, u"1.5", TGUID(), {}},
      {"text packed", NewStringValue(kPacked), 0, 0, false, kPacked, kValueGuid, {}},
      {"text braced", NewStringValue(u"{01234567-89AB-CDEF-0123-456789ABCDEF}"), 0, 0, false,
       u"{01234567-89AB-CDEF-0123-456789ABCDEF}", kValueGuid, {}},
      {"guid", NewGUIDValue(kValueGuid), 0, 0, true, kPacked, kValueGuid, {}},
      {"guid null", NewGUIDValue(TGUID()), 0, 0, false, kNullPacked, TGUID(), {}},
      {"bytes", BinaryValue({1, 2}), 0, 0, false, u"", TGUID(), {1, 2}},
      {"list", ListOf({NewIntegerValue(7), NewStringValue(u"x")}), 7, 7, true, u"7", TGUID(), {}},
      {"list empty", NewValue(valList), 0, 0, false, u"", TGUID(), {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.v->GetAsInteger(), r.i);
    EXPECT_DOUBLE_EQ(r.v->GetAsFloat(), r.f);
    EXPECT_EQ(r.v->GetAsBoolean(), r.b);
    EXPECT_EQ(r.v->GetAsString(), r.s);
    EXPECT_TRUE(r.v->GetAsGUID() == r.g);
    EXPECT_EQ(r.v->GetAsBytes(), r.bytes);
  }
  // Casting NaN to an integer is undefined in C++, so the getter has to deal with it before any
  // cast.
  EXPECT_EQ(NewFloatValue(nan)->GetAsInteger(), 0);
  // Text that opens a brace but is no GUID raises, whereas the rows above show that plain text
  // such as "12" quietly gives the null GUID.
  ExpectError<EConvertError>([] { NewStringValue(u"{bad")->GetAsGUID(); }, u"'{bad' is not a valid GUID value");
}

TEST(Value, Setters) {
  IPtr<IPmValueList> floatList = NewValueList();
  // A scalar set from a list takes the first item, converted to its own type: 3.7 becomes 3 in an
  // integer value.
  floatList->Add(3.7);
  // The order matters twice: the position of a setter is the column in the table of texts below,
  // and the first six line up with listTypes further down.
  const std::function<void(const Value&)> setters[] = {
      [](const Value& v) { v->SetAsInteger(5); },
      [](const Value& v) { v->SetAsFloat(2.5); },
      [](const Value& v) { v->SetAsBoolean(true); },
      [](const Value& v) { v->SetAsString(u"42"); },
      [](const Value& v) { v->SetAsGUID(kValueGuid); },
      [](const Value& v) { v->SetAsBytes({1}); },
      [&](const Value& v) { v->SetAsList(floatList); },
      [](const Value& v) { v->SetAsList(nullptr); },
  };
  // The receiving value keeps its type and converts what it is given, so "42" makes an integer 42
  // but a False boolean. Input without a meaning for the type resets it: any number or ordinary
  // text here leaves the null GUID. The binary row is blank throughout because bytes have no text,
  // so their content is checked after the loop.
  const struct {
    TPmValueType type;
    std::vector<String> texts;  // GetAsString after each setter, from a non-default start
  } rows[] = {
      {valInteger, {u"5", u"2", u"1", u"42", u"0", u"0", u"3", u"0"}},
      {valFloat, {u"5", u"2.5", u"1", u"42", u"0", u"0", u"3.7", u"0"}},
      {valBoolean, {u"True", u"True", u"True", u"False", u"False", u"False", u"True", u"False"}},
      {valString, {u"5", u"2.5", u"True", u"42", kPacked, u"", u"3.7", u""}},
      {valTextData, {u"5", u"2.5", u"True", u"42", kPacked, u"", u"3.7", u""}},
      {valGUID, {kNullPacked, kNullPacked, kNullPacked, kNullPacked, kPacked, kNullPacked, kNullPacked, kNullPacked}},
      {valBinaryData, {u"", u"", u"", u"", u"", u"", u"", u""}},
  };
  for (const auto& r : rows) {
    for (size_t i = 0; i < std::size(setters); ++i) {
      SCOPED_TRACE(U8(ValueTypeName(r.type)) + " setter " + std::to_string(i));
      Value v = NewValue(r.type);
      v->SetAsString(u"9");  // not the default
      // The text "9" is no GUID and would leave the null one, so this type needs a start of its
      // own; otherwise a setter that failed to reset it would go unnoticed.
      if (r.type == valGUID) v->SetAsGUID(kValueGuid);
      setters[i](v);
      EXPECT_EQ(v->GetAsString(), r.texts[i]);
      EXPECT_EQ(v->GetDataType(), r.type);
    }
  }
  Value b = BinaryValue({7, 8});
  b->SetAsBytes({1});
  EXPECT_EQ(b->GetAsBytes(), TBytes{1});
  // Setting a number on a binary value does not store the number's bytes; it empties the value.
  b->SetAsInteger(3);
  EXPECT_TRUE(b->GetAsBytes().empty());
  EXPECT_TRUE(NewValue(valGUID)->GetAsList()->GetItem(0)->GetDataType() == valGUID);
  ExpectError<EConvertError>([] { NewValue(valGUID)->SetAsString(u"{bad"); }, u"'{bad' is not a valid GUID value");

  // A list value holds one item of the setter's type; SetAsList holds the list itself.
  const TPmValueType listTypes[] = {valInteger, valFloat, valBoolean, valString, valGUID, valBinaryData};
  for (size_t i = 0; i < std::size(listTypes); ++i) {
    // Starting with two items shows that a setter replaces the list's content: if it appended, the
    // count would be 3, and if it changed the first item in place, 2.
    Value l = ListOf({NewIntegerValue(1), NewIntegerValue(2)});
    setters[i](l);
    ASSERT_EQ(l->GetAsList()->GetCount(), 1);
    EXPECT_EQ(l->GetAsList()->GetItem(0)->GetDataType(), listTypes[i]);
  }
  Value l = NewValue(valList);
  l->SetAsList(floatList);
  EXPECT_EQ(l->GetAsList(), floatList);
  floatList->Add(1);  // seen through the value, without a notification
  EXPECT_EQ(l->GetAsList()->GetCount(), 2);
  // Null empties the very list that was handed in, as the value holds it and no copy. This has to
  // come after the table above, whose setters still read 3.7 from that list.
  l->SetAsList(nullptr);
  EXPECT_EQ(floatList->GetCount(), 0);

  // GetAsList of a scalar is a copy.
  Value seven = NewIntegerValue(7);
  IPtr<IPmValueList> copy = seven->GetAsList();
  ASSERT_EQ(copy->GetCount(), 1);
  EXPECT_EQ(copy->GetItem(0)->GetDataType(), valInteger);
  copy->GetItem(0)->SetAsInteger(8);
  EXPECT_EQ(seven->GetAsInteger(), 7);
}

// Reduces a comparison to -1, 0 or 1, so that the tables depend on the sign of a result and not on
// its size.
int Sign(Integer x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

TEST(Value, CompareWithBothWays) {
  // The value that is asked converts the other to its own type, so the two directions need not
  // mirror each other. As floats 2.5 is above 2, but as integers both are 2. True beats "yes",
  // which reads as False, and as text "yes" comes after "True". Unequal bytes give 1 both ways, so
  // they can be told apart but not ordered. In the first row a plain subtraction would overflow 32
  // bits and give the wrong sign.
  const struct {
    const char* name;
    Value a, b;
    int ab, ba;
  } rows[] = {
      {"int range", NewIntegerValue(2147483647), NewIntegerValue(-1), 1, -1},
      {"int/text", NewIntegerValue(10), NewStringValue(u"9"), 1, 1},  // 10 > 9, and "9" > "10"
      {"float 6 decimals", NewFloatValue(1.0000001), NewFloatValue(1.0), 0, 0},
      {"float differs", NewFloatValue(1.00001), NewFloatValue(1.0), 1, -1},
      {"float/int", NewFloatValue(2.5), NewIntegerValue(2), 1, 0},
      {"bool/text", NewBooleanValue(true), NewStringValue(u"yes"), 1, 1},
      {"guid/text", NewGUIDValue(kValueGuid), NewStringValue(kPacked), 0, 0},
      {"bytes same", BinaryValue({1}), BinaryValue({1}), 0, 0},
      {"bytes differ", BinaryValue({1}), BinaryValue({2}), 1, 1},
      {"list/int", ListOf({NewIntegerValue(1), NewIntegerValue(2)}), NewIntegerValue(7), 1, 1},  // counts; 7 > 1
      {"text case", NewStringValue(u"a"), NewStringValue(u"A"), Sign(AnsiCompareStr(u"a", u"A")),
       Sign(AnsiCompareStr(u"A", u"a"))},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Sign(r.a->CompareWith(r.b)), r.ab);
    EXPECT_EQ(Sign(r.b->CompareWith(r.a)), r.ba);
  }
  // The expected signs of the "text case" row are computed, so this makes sure that they are not
  // both 0 and that letter case really counts.
  EXPECT_NE(AnsiCompareStr(u"a", u"A"), 0);
  EXPECT_THROW(NewIntegerValue(1)->CompareWith(nullptr), EAssertionFailed);
}

TEST(Value, DefaultsAndClone) {
  // The loop relies on the types being numbered without gaps from valInteger to valList. For each
  // type it also checks that its name leads back to it.
  for (Byte t = valInteger; t <= valList; ++t) {
    Value v = NewValue(static_cast<TPmValueType>(t));
    EXPECT_TRUE(v->HasDefaultValue()) << int(t);
    EXPECT_EQ(ValueTypeFromName(ValueTypeName(v->GetDataType())), t);
  }
  // Type names are found regardless of letter case.
  EXPECT_EQ(ValueTypeFromName(u"textdata"), valTextData);
  EXPECT_THROW(ValueTypeFromName(u"Date"), EAssertionFailed);
  // The number 8 stands for no type, so NewValue has to refuse it instead of making a value
  // without a kind.
  EXPECT_THROW(NewValue(static_cast<TPmValueType>(8)), EAssertionFailed);
  // The boolean reading tolerates tiny numbers while the default check does not: a value can read
  // as false and still differ from its default.
  Value tiny = NewFloatValue(0.0000001);
  EXPECT_FALSE(tiny->GetAsBoolean());
  EXPECT_FALSE(tiny->HasDefaultValue());  // exactly 0 only

  TRecorder* rec = New<TRecorder>();
  // This handle owns the recorder; the plain pointer beside it is for reading the counters and is
  // valid as long as the handle lives.
  IPtr<IPmValueEventListener> listener(rec);
  const Value set[] = {NewIntegerValue(3), tiny, NewBooleanValue(true), NewStringValue(u"x"), NewGUIDValue(kValueGuid),
                       BinaryValue({1}), ListOf({NewIntegerValue(1)})};
  for (const Value& v : set) {
    EXPECT_FALSE(v->HasDefaultValue());
    v->AddListener(listener);
    // Resetting is silent, which the zero count after the loop confirms. The handle tiny shares
    // its value with its entry in the array, so it is 0 from here on.
    v->ResetToDefaultValue();
    EXPECT_TRUE(v->HasDefaultValue());
    v->RemoveListener(listener);
  }
  EXPECT_EQ(rec->Calls, 0);

  Value text = NewValue(valTextData);
  text->SetAsString(u"t");
  text->AddListener(listener);
  Value c = text->Clone();
  EXPECT_EQ(c->GetDataType(), valTextData);
  c->SetAsString(u"other");
  EXPECT_EQ(text->GetAsString(), u"t");
  EXPECT_EQ(rec->Calls, 0);  // the clone has no listeners
  Value bytes = BinaryValue({1, 2});
  EXPECT_EQ(bytes->Clone()->GetAsBytes(), (TBytes{1, 2}));
  Value list = ListOf({NewIntegerValue(1)});
  // Cloning a list value copies its items too: setting the copy's item to 5 leaves the original at
  // 1.
  Value deep = list->Clone();
  deep->GetAsList()->GetItem(0)->SetAsInteger(5);
  EXPECT_EQ(list->GetAsInteger(), 1);
  EXPECT_TRUE(NewGUIDValue(kValueGuid)->Clone()->GetAsGUID() == kValueGuid);
  EXPECT_EQ(NewFloatValue(2.5)->Clone()->GetAsFloat(), 2.5);
  text->RemoveListener(listener);
}

TBytes Saved(const Value& v) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  v->SaveToStream(s.get());
  return s->Bytes();
}

// The stored bytes carry no type, so the caller has to name the one they were saved with.
Value Loaded(TPmValueType type, const TBytes& bytes) {
  TOwned<TBytesStream> s(New<TBytesStream>(bytes));
  Value v = NewValue(type);
  v->LoadFromStream(s.get());
  return v;
}

TEST(Value, StreamForm) {
  // The form is the bare content without type or length. Numbers are little-endian, so -2 is FE FF
  // FF FF. Text is UTF-16 with two bytes a character, and its length follows from the size of the
  // stream. In a GUID the first three fields are little-endian (01234567 becomes 67 45 23 01) and
  // the last eight bytes keep their order. A list writes nothing.
  const struct {
    Value v;
    TBytes bytes;
  } rows[] = {
      {NewIntegerValue(-2), {0xFE, 0xFF, 0xFF, 0xFF}},
      {NewFloatValue(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {NewBooleanValue(true), {1}},
      {NewStringValue(u"ab"), {0x61, 0, 0x62, 0}},
      {NewStringValue(u""), {}},
      {NewGUIDValue(kValueGuid), {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
      {BinaryValue({9, 8, 7}), {9, 8, 7}},
      {ListOf({NewIntegerValue(1)}), {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(U8(ValueTypeName(r.v->GetDataType())));
    EXPECT_EQ(Saved(r.v), r.bytes);
    // With nothing written for a list, there is nothing to read back and compare.
    if (r.v->GetDataType() == valList) continue;
    Value back = Loaded(r.v->GetDataType(), r.bytes);
    EXPECT_EQ(back->CompareWith(r.v), 0);
    EXPECT_EQ(back->GetAsString(), r.v->GetAsString());
  }
  // These types need a fixed number of bytes, so an empty stream is a read error. For text the
  // same stream is valid and means the empty string, as the check after the loop shows.
  for (TPmValueType t : {valInteger, valFloat, valBoolean, valGUID})
    ExpectError<EReadError>([&] { Loaded(t, {}); }, u"Stream read error");
  EXPECT_EQ(Loaded(valString, {})->GetAsString(), u"");
  EXPECT_THROW(NewIntegerValue(1)->SaveToStream(nullptr), EAssertionFailed);

  TRecorder* rec = New<TRecorder>();
  IPtr<IPmValueEventListener> listener(rec);
  Value v = NewValue(valInteger);
  v->AddListener(listener);
  TOwned<TBytesStream> s(New<TBytesStream>(TBytes{5, 0, 0, 0}));
  v->LoadFromStream(s.get());
  EXPECT_EQ(v->GetAsInteger(), 5);
  EXPECT_EQ(rec->Calls, 0);  // loading does not notify
  v->RemoveListener(listener);
}

TEST(Value, XmlAndTreeForms) {
  TOwned<TPmXMLTree> x(New<TPmXMLTree>());
  x->NewRootElement(u"r");
  NewGUIDValue(kValueGuid)->SaveToXML(x.get());
  EXPECT_EQ(x->ElementText(), kPacked);
  // Blanks around the element's text must not spoil the number.
  x->SetElementText(u"  42\t");
  Value i = NewValue(valInteger);
  i->LoadFromXML(x.get());
  EXPECT_EQ(i->GetAsInteger(), 42);
  BinaryValue({1, 2})->SaveToXML(x.get());
  // It starts with a byte of its own, so the empty result shows that loading cleared the old
  // content instead of leaving it.
  Value b = BinaryValue({3});
  b->LoadFromXML(x.get());
  EXPECT_TRUE(b->GetAsBytes().empty());  // no text form

  IPtr<IPmDataTreeNode> n = NewBinaryDataTree();
  NewFloatValue(2.5)->SaveToTree(n);
  EXPECT_EQ(n->GetAsString(), u"2.5");
  Value f = NewValue(valFloat);
  f->LoadFromTree(n);
  EXPECT_EQ(f->GetAsFloat(), 2.5);
  // The zero in the middle shows that the bytes are stored with their full length and do not end
  // at the first zero, as text might.
  BinaryValue({1, 0, 2})->SaveToTree(n);
  b->LoadFromTree(n);
  EXPECT_EQ(b->GetAsBytes(), (TBytes{1, 0, 2}));
  EXPECT_THROW(f->SaveToTree(nullptr), EAssertionFailed);
}

TEST(Value, Listeners) {
  TRecorder* rec = New<TRecorder>();
  IPtr<IPmValueEventListener> listener(rec);
  TRecorder* other = New<TRecorder>();
  IPtr<IPmValueEventListener> otherListener(other);
  Value v = NewIntegerValue(1);
  v->AddListener(listener);
  // A second registration of the same listener counts separately: one change calls it twice, and
  // the other listener once.
  v->AddListener(listener);
  v->AddListener(otherListener);
  v->SetAsInteger(1);  // unchanged, still told
  EXPECT_EQ(rec->Calls, 2);
  EXPECT_EQ(other->Calls, 1);
  EXPECT_EQ(rec->LastCode, 1);
  EXPECT_EQ(rec->LastValue, v.get());
  EXPECT_EQ(rec->RefCount(), 1);  // registrations do not count
  v->RemoveListener(listener);  // both registrations
  // Setting text on the integer value is a change like any other: the remaining listener gets its
  // second call, while the removed one stays at 2.
  v->SetAsString(u"2");
  EXPECT_EQ(rec->Calls, 2);
  EXPECT_EQ(other->Calls, 2);
  v->RemoveListener(otherListener);
  EXPECT_THROW(v->AddListener(nullptr), EAssertionFailed);
  // The weak reference answers for the listener.
  IPtr<IPmWeakRef> weak(New<TPmWeakRef>(static_cast<IInterface*>(listener.get())));
  IPtr<IPmValueEventListener> through;
  // The query goes to the weak reference but returns the listener's own pointer, so a holder of
  // the weak reference can reach the listener without keeping it alive. Once SetObj(nullptr) has
  // cut the link, the same query fails instead of returning a stale pointer.
  EXPECT_TRUE(Supports(weak, through));
  EXPECT_EQ(through.get(), listener.get());
  weak->SetObj(nullptr);
  EXPECT_FALSE(weak->GetObj());
  EXPECT_FALSE(Supports(weak, through));
}

}  // namespace
