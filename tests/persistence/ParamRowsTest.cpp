// Row streams and super streams of parameter lists, and the variant helpers.
#include "persistence/TestNodes.h"
#include "persistence/uParams.h"
#include "sys/system/Streams.h"

namespace {

// Adds one nested list to the table and gives it one parameter per column, in the order listed.
// The variant's type picks the column class: varInteger gives an integer parameter, anything else
// a string one, so a double passed here would become a text column.
void AddRow(TPmParameters* list, std::initializer_list<std::pair<const char16_t*, Variant>> columns) {
  auto* row = list->NewFromDataType(dtList, u"row");
  for (const auto& [name, value] : columns)
    row->AsList()->NewFromDataType(value.VarType() == varInteger ? dtInteger : dtString, name)->SetAsVariant(value);
}

// Three rows: (Code A, Qty 5), (Code B, Qty 7), (Note ok).
TOwned<TPmParameters> Table() {
  // The first two rows have the same columns and the third has another, so the table needs two
  // groups when it is written as rows.
  TOwned<TPmParameters> t(New<TPmParameters>());
  AddRow(t.get(), {{u"Code", Variant(u"A")}, {u"Qty", Variant(5)}});
  AddRow(t.get(), {{u"Code", Variant(u"B")}, {u"Qty", Variant(7)}});
  AddRow(t.get(), {{u"Note", Variant(u"ok")}});
  return t;
}

// Both groups stand between one opening and one closing byte. A group gives its column names once
// and then the values of each row, so the lengths are 1 + 32 + 17 + 1 = 51 bytes.
const char* const kRows =
    "01"
    " 02 02  02 02 06 04 43 6F 64 65 00  02 04 06 03 51 74 79 00  09 06 01 41 02 05  09 06 01 42 02 07  08"
    " 02 01  02 02 06 04 4E 6F 74 65 00  09 06 02 6F 6B  08"
    " 00";

// The stream is freed when this returns, so the bytes are handed back by value.
TBytes RowsOf(TPmParameters* t) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  t->SaveRowsToStream(s.get());
  return s->Bytes();
}

TEST(ParamRows, TheTableExampleIsByteExactAndReadsBack) {
  auto t = Table();
  const TBytes rows = RowsOf(t.get());
  EXPECT_EQ(rows.size(), 51u);
  EXPECT_EQ(ToHex(rows), ToHex(Hex(kRows)));

  // The super stream puts one flag byte before the data. Here it is 01, because the table has
  // several rows and the first of them has columns, and the row stream follows unchanged.
  TOwned<TBytesStream> super(New<TBytesStream>());
  t->SaveToSuperStream(super.get());
  EXPECT_EQ(ToHex(super->Bytes()), ToHex(Hex(std::string("01 ") + kRows)));

  TOwned<TPmParameters> back(New<TPmParameters>());
  // A member that is there before the load must be gone afterwards: the count below is 3, not 4.
  back->NewFromDataType(dtString, u"old");
  TOwned<TBytesStream> in(New<TBytesStream>(rows));
  back->LoadRowsFromStream(in.get());
  ASSERT_EQ(back->Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(back->GetParam(i)->ClassType(), TPmParameters::StaticClass());
    EXPECT_EQ(back->GetParam(i)->Name(), u"");
  }
  EXPECT_EQ(back->GetParam(1)->AsList()->ParamAsString(u"Code", u""), u"B");
  EXPECT_EQ(back->GetParam(1)->AsList()->ParamAsInteger(u"Qty", 0), 7);
  EXPECT_EQ(back->GetParam(2)->AsList()->ParamAsString(u"Note", u""), u"ok");
  // Writing the loaded rows again also checks what the accessors above do not show, such as the
  // column classes and the grouping.
  EXPECT_EQ(ToHex(RowsOf(back.get())), ToHex(rows));

  TOwned<TPmParameters> fromSuper(New<TPmParameters>());
  // Saving left the position behind the last byte written, so the stream is rewound before it is
  // read.
  super->SetPosition(0);
  fromSuper->LoadFromSuperStream(super.get());
  EXPECT_EQ(ToHex(RowsOf(fromSuper.get())), ToHex(rows));
}

// A row joins the current group when its columns match in name and class, and otherwise opens a
// new one. An empty table still writes the opening and closing bytes.
TEST(ParamRows, GroupsFollowTheStructureOfTheRows) {
  TOwned<TPmParameters> empty(New<TPmParameters>());
  EXPECT_EQ(ToHex(RowsOf(empty.get())), "01 00");

  // Names differing in ASCII case stay in the group and read back in its first form.
  TOwned<TPmParameters> t(New<TPmParameters>());
  AddRow(t.get(), {{u"Code", Variant(u"A")}});
  AddRow(t.get(), {{u"CODE", Variant(u"B")}});
  // The row's name and kind and the members below a column have no place in the row form. They are
  // set here to show that they neither split the group nor reach the loaded copy.
  auto* named = t->GetParam(1);
  named->SetName(u"mine");
  named->SetKind(pkOutput);
  named->AsList()->GetParam(0)->AsList()->NewFromDataType(dtString, u"lost");
  EXPECT_EQ(ToHex(RowsOf(t.get())), "01 02 01 02 02 06 04 43 6F 64 65 00 09 06 01 41 09 06 01 42 08 00");
  TOwned<TBytesStream> in(New<TBytesStream>(RowsOf(t.get())));
  TOwned<TPmParameters> back(New<TPmParameters>());
  back->LoadRowsFromStream(in.get());
  EXPECT_EQ(back->GetParam(1)->Name(), u"");
  EXPECT_EQ(back->GetParam(1)->Kind(), pkUnknown);
  EXPECT_EQ(back->GetParam(1)->AsList()->GetParam(0)->Name(), u"Code");
  EXPECT_EQ(back->GetParam(1)->AsList()->GetParam(0)->Count(), 0);

  // Alternating structures give one group per row.
  TOwned<TPmParameters> alt(New<TPmParameters>());
  // The column name stays the same while its class goes integer, string, integer. The third row
  // does not rejoin the first group, since that would change the order of the rows.
  AddRow(alt.get(), {{u"a", Variant(1)}});
  AddRow(alt.get(), {{u"a", Variant(u"x")}});
  AddRow(alt.get(), {{u"a", Variant(2)}});
  EXPECT_EQ(ToHex(RowsOf(alt.get())),
            "01 02 01 02 04 06 01 61 00 09 02 01 08"
            " 02 01 02 02 06 01 61 00 09 06 01 78 08"
            " 02 01 02 04 06 01 61 00 09 02 02 08 00");
}

// The flag is 1 when there are at least two rows and the first has columns. Otherwise it is 0 and
// the ordinary parameter stream follows, as with one row, no rows, or two rows of which the first
// is empty.
TEST(ParamRows, TheSuperStreamFlag) {
  const struct {
    int rows;
    bool firstHasColumns;
    uint8_t flag;
  } cases[] = {{1, true, 0}, {2, true, 1}, {2, false, 0}, {0, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    TOwned<TPmParameters> t(New<TPmParameters>());
    for (int i = 0; i < c.rows; ++i) {
      auto* row = t->NewFromDataType(dtList, u"r");
      // With firstHasColumns false only row 0 stays empty. Row 1 still gets its column, so the
      // case shows that the first row decides.
      if (c.firstHasColumns || i > 0) row->AsList()->NewFromDataType(dtString, u"c")->SetAsString(u"v");
    }
    TOwned<TBytesStream> s(New<TBytesStream>());
    t->SaveToSuperStream(s.get());
    const TBytes written = s->Bytes();
    EXPECT_EQ(written[0], c.flag);
    if (c.flag == 0) {
      // Drops the flag byte, so that the rest can be compared with what SaveToBytes gives for the
      // same tree.
      TBytes rest(written.begin() + 1, written.end());
      EXPECT_EQ(ToHex(rest), ToHex(t->SaveToBytes()));
    }
    TOwned<TPmParameters> back(New<TPmParameters>());
    s->SetPosition(0);
    back->LoadFromSuperStream(s.get());
    EXPECT_EQ(back->Count(), c.rows);
    // The row form drops the rows' names.
    EXPECT_EQ(back->Text(), c.flag ? String(u"=(c=v;)=(c=v;)") : t->Text());
  }
}

// A row counts as kept once its values have been read. The string in an integer column fails
// inside the first row and leaves 0 rows, while the stream cut after the start of a second row
// leaves 1.
TEST(ParamRows, BadRowStreamsRaiseTheReaderErrors) {
  const struct {
    const char* hex;
    bool notRegistered;
    Integer rowsKept;
  } cases[] = {
      {"00", false, 0},                                    // no list tag
      {"01 02 01 02 02 06 01 61 00 09 06 01 41 08", false, 1},  // no end tag
      {"01 02 01 04 39 30 00 00 06 01 61 00 08 00", true, 0},   // id 12345 not registered
      {"01 02 01 02 04 06 01 61 00 09 06 01 41 08 00", false, 0},  // string value for an integer
      {"01 02 01 02 02 06 01 61 00 09 06 01 41 09", false, 1},  // cut in the middle of the rows
      {"01 04 FF FF FF 7F", false, 0},                     // more headers than bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    TOwned<TBytesStream> in(New<TBytesStream>(Hex(c.hex)));
    TOwned<TPmParameters> back(New<TPmParameters>());
    // An unknown class id is reported as a PmError with code 1750, and damaged data as EReadError.
    if (c.notRegistered)
      ExpectPmError([&] { back->LoadRowsFromStream(in.get()); }, 1750, S("Perzistentní třída není registrována"));
    else
      EXPECT_THROW(back->LoadRowsFromStream(in.get()), EReadError);
    EXPECT_EQ(back->Count(), c.rowsKept);
  }
  // Columns without a class id cannot be written.
  TOwned<TPmParameters> t(New<TPmParameters>());
  // Object parameters have no registered class id, so writing the column header raises the same
  // error that reading an unknown id does.
  t->NewFromDataType(dtList, u"r")->AsList()->NewFromDataType(dtObject, u"o");
  TOwned<TBytesStream> s(New<TBytesStream>());
  ExpectPmError([&] { t->SaveRowsToStream(s.get()); }, 1750, S("Perzistentní třída není registrována"));
}

// ---------------------------------------------------------------- CFxVariant

TEST(VariantHelpers, StrToVarConvertsByDataTypeThenByTheVariantsType) {
  Variant v;
  EXPECT_FALSE(CFxVariant::StrToVar(u"42", v, dtUnknown));
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_TRUE(CFxVariant::StrToVar(u"42", v, dtInteger));
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 42);

  // The byte variant only selects a numeric conversion. The result is stored as varInteger, so the
  // variant's type changes on success, while the failed call below leaves both type and value.
  Variant b(static_cast<uint8_t>(3));
  EXPECT_TRUE(CFxVariant::StrToVar(u"42", b, dtUnknown));
  EXPECT_EQ(b.VarType(), varInteger);
  Variant b2(static_cast<uint8_t>(3));
  EXPECT_FALSE(CFxVariant::StrToVar(u"x", b2, dtUnknown));
  EXPECT_EQ(b2.VarType(), varByte);
  EXPECT_EQ(b2.AsInteger(), 3);

  // A string variant does not serve as a fallback type: the text is taken over only when dtString
  // is asked for.
  Variant u(u"old");
  EXPECT_FALSE(CFxVariant::StrToVar(u"new", u, dtUnknown));
  EXPECT_EQ(u.AsString(), u"old");
  EXPECT_TRUE(CFxVariant::StrToVar(u"new", u, dtString));
  EXPECT_EQ(u.VarType(), varUString);
  EXPECT_EQ(u.AsString(), u"new");

  const struct {
    TPmDataType type;
    const char16_t* text;
    TVarType result;
  } cases[] = {
      {dtSmallint, u"-3", varInteger}, {dtWord, u"3", varInteger},   {dtFloat, u"2,5", varDouble},
      {dtCurrency, u"1,25", varCurrency}, {dtBoolean, u"True", varBoolean}, {dtMemo, u"m", varUString},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    Variant x;
    EXPECT_TRUE(CFxVariant::StrToVar(c.text, x, c.type));
    EXPECT_EQ(x.VarType(), c.result);
  }
  Variant big(static_cast<long long>(1));
  // The number is 2^53 + 1, which a double cannot hold exactly, so a detour through floating point
  // would change the last digit.
  EXPECT_TRUE(CFxVariant::StrToVar(u"9007199254740993", big, dtGuid));  // no conversion for GUIDs
  EXPECT_EQ(big.AsInt64(), 9007199254740993LL);
  Variant n = Variant::Null();
  EXPECT_FALSE(CFxVariant::StrToVar(u"1", n, dtUnknown));
  Variant s(u"text");
  EXPECT_FALSE(CFxVariant::StrToVar(u"1", s, dtInteger));  // the conversion itself fails
  EXPECT_EQ(s.AsString(), u"text");
}

TEST(VariantHelpers, ArgumentArrays) {
  const Variant args = Variant::ArrayOf({Variant(1), Variant(u"a"), Variant(2)});
  EXPECT_EQ(CFxVariant::VariantToString(args), u"[1,a,2]");
  EXPECT_EQ(CFxVariant::VariantToString(Variant::ArrayOf({})), u"[]");
  EXPECT_EQ(CFxVariant::VariantToString(Variant(5)), u"5");

  const Variant ins = CFxVariant::InsertIntoArray(Variant::ArrayOf({Variant(1), Variant(2)}), Variant(7));
  EXPECT_EQ(CFxVariant::VariantToString(ins), u"[7,1,2]");
  EXPECT_EQ(ins.ArrayLowBound(1), 0);
  // A first argument that is not an array counts as an empty one, so its value is dropped and only
  // the inserted element remains.
  EXPECT_EQ(CFxVariant::VariantToString(CFxVariant::InsertIntoArray(Variant(u"x"), Variant(7))), u"[7]");
  EXPECT_EQ(CFxVariant::VariantToString(CFxVariant::InsertIntoArray(Variant::ArrayOf({}), Variant(7))), u"[7]");

  EXPECT_EQ(CFxVariant::VariantToString(CFxVariant::DeleteFirstFromArray(ins)), u"[1,2]");
  // Removing the last element leaves an empty array, with high bound -1 against low bound 0. A
  // value that is no array gives Null instead.
  const Variant none = CFxVariant::DeleteFirstFromArray(Variant::ArrayOf({Variant(7)}));
  EXPECT_TRUE(none.IsArray());
  EXPECT_EQ(none.ArrayHighBound(1), -1);
  EXPECT_TRUE(CFxVariant::DeleteFirstFromArray(Variant(7)).IsNull());
}

}  // namespace
