// Field and key records, display masks, key comparison and the typed key comparison.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "backend/iBusinessFields.h"
#include "businessobjects/uBusinessKeyTyped.h"
#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"

namespace {

// One comparison: the data type (key or field), the two texts and the sign expected.
struct TSignCase {
  // A plain int, because the tables hold either key types or field types; each test's lambda casts
  // it back to the enumeration it needs.
  int Type;
  const char16_t *A, *B;
  int Sign;
};

// Runs every case even after a failure, and the message names the type and both texts, since the
// source line is the same for all cases.
void ExpectSigns(std::initializer_list<TSignCase> cases,
                 const std::function<Integer(int, const String&, const String&)>& compare) {
  for (const TSignCase& c : cases) {
    Integer r = compare(c.Type, c.A, c.B);
    // Reduces a result of any size to its sign, because only the sign is promised: 42 gives 1 - 0
    // = 1, and -7 gives 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.Type << " '" << U8(c.A) << "' '" << U8(c.B) << "'";
  }
}

TEST(BusinessFieldRecord, DefaultsClearAndCutSetters) {
  TPmBusinessFieldDescRecord f;
  EXPECT_EQ(f.Size, -1);
  EXPECT_EQ(f.DisplayWidth, 1);
  EXPECT_EQ(f.GetDisplayFormat(), u"<Default>");
  EXPECT_TRUE(ZOZGuid::IsNull(f.CLSID));
  EXPECT_EQ(f.DataType, dtUnknown);
  EXPECT_EQ(f.Alignment, faDefault);

  // The three setters cut silently at 100 characters: 150 and 101 are shortened to 100, and
  // exactly 100 is kept whole.
  f.SetDisplayLabel(String(150, u'x'));
  f.SetDisplayHint(String(101, u'h'));
  f.SetDisplayFormat(String(100, u'#'));
  EXPECT_EQ(f.GetDisplayLabel(), String(100, u'x'));
  EXPECT_EQ(f.GetDisplayHint().size(), 100u);
  EXPECT_EQ(f.GetDisplayFormat().size(), 100u);

  f.Name = u"Amount";
  f.Code = 12;
  f.Kind = FieldKindBit(fkPersistent) | FieldKindBit(fkAPIPersistent);
  f.CLSID = "{11111111-2222-3333-4444-555555555555}"_guid;
  // Clear has to drop this reference as well as the plain values.
  f.UserFieldDef2 = IPtr<IInterface>(::New<TInterfacedObject>());
  f.Clear();
  EXPECT_EQ(f.Name, u"");
  EXPECT_EQ(f.Code, 0);
  EXPECT_EQ(f.Kind, 0u);
  EXPECT_EQ(f.GetDisplayLabel(), u"");
  // Clear restores the default marker here, not an empty text.
  EXPECT_EQ(f.GetDisplayFormat(), u"<Default>");
  EXPECT_FALSE(f.UserFieldDef2);
  // The highest kind tested sits at bit 30, so the set of kinds needs a type of at least 31 bits.
  EXPECT_EQ(FieldKindBit(fkAPIPersistent), 1u << 30);
}

TEST(BusinessKeyRecord, DefaultsCutSettersAndIDKey) {
  TPmBusinessKeyDescRecord k;
  // The default is the largest signed 32-bit number, not 0, and Clear must bring back the same
  // value.
  EXPECT_EQ(k.GetCheckClearKeyStructure(), 2147483647);
  EXPECT_EQ(k.DataType, ktUnknown);
  // Names and display names are cut at 30 characters, so 40 and 31 both become 30, while the
  // expression below keeps all 200.
  k.SetName(String(40, u'n'));
  k.SetDisplayName(String(31, u'd'));
  EXPECT_EQ(k.GetName(), String(30, u'n'));
  EXPECT_EQ(k.GetDisplayName(), String(30, u'd'));
  k.SetExpression(String(200, u'e'));
  EXPECT_EQ(k.GetExpression().size(), 200u);

  // Set beforehand so that the 0 expected below proves InitializeIDKey resets the map; the names
  // and the expression are overwritten in the same way.
  k.Map = KeyActionBit(3);
  k.InitializeIDKey();
  EXPECT_EQ(k.GetName(), u"ID");
  EXPECT_EQ(k.DataType, ktString);
  EXPECT_EQ(k.GetDisplayName(), u"Interní identifikátor");
  EXPECT_EQ(k.GetExpression(), u"ID");
  EXPECT_EQ(k.GetSQL(), u"A.ID");
  EXPECT_EQ(k.Flags, KeyFlagBit(kfInternal));
  EXPECT_EQ(k.Map, 0);
  EXPECT_EQ(KeyFlagBit(kfDoNotCreateCrossTableIndex), 1u << 10);

  k.InitializeExpressionFieldCode(7);
  k.SetSQL(u"#IB\nA.X #COLLATION\n#ORA\nB.X");  // adapted for this installation (Firebird)
  // Only the text under #IB remains, the #ORA part is dropped, and #COLLATION becomes the
  // collation clause.
  EXPECT_EQ(k.GetSQL(), u"A.X COLLATE UNICODE_LOCALE_CI");
  k.Clear();
  EXPECT_EQ(k.GetExpressionFieldCode(), 0);
  EXPECT_EQ(k.GetSQL(), u"");
  EXPECT_EQ(k.GetCheckClearKeyStructure(), 2147483647);
}

TEST(BusinessFields, UserFieldCodesAndAlignment) {
  // The limit is exclusive: 800000 is already a user field code.
  EXPECT_TRUE(IsBelowUserFieldCode(799999));
  EXPECT_FALSE(IsBelowUserFieldCode(800000));
  EXPECT_EQ(FieldAlignmentToAlignment(faRightJustify), taRightJustify);
  EXPECT_EQ(FieldAlignmentToAlignment(faCenter), taCenter);
  // An unspecified alignment falls back to the left.
  EXPECT_EQ(FieldAlignmentToAlignment(faDefault), taLeftJustify);
  EXPECT_EQ(FieldAlignmentToAlignment(faLeftJustify), taLeftJustify);
}

TEST(BusinessFields, DisplayMasks) {
  // The precision is taken out of the size: 10 - 2 leaves 8 integer places, seven # and one 0,
  // followed by two fixed decimals.
  EXPECT_EQ(GetFloatDisplayFormat(10, 2), u"#######0,.00");
  EXPECT_EQ(GetFloatDisplayFormat(10, 0), u"#########0,");
  // 15 - 6 gives 9 integer places, and the 2 fixed decimals are followed by optional ones. With
  // false there are four, which makes up the precision of 6; with true there are three more.
  EXPECT_EQ(GetNumberDisplayFormat(15, 6, 2, true), u"########0,.00#######");
  EXPECT_EQ(GetNumberDisplayFormat(15, 6, 2, false), u"########0,.00####");
  EXPECT_EQ(GetNumberDisplayFormat(1, 3, 3, false), u"0,.000");  // no room for the integer part
  EXPECT_EQ(GetDecimalsDisplayFormat(12, 0, true), u"0,.############");
  // The largest number of decimals, 1, is below the smallest, 2, which is refused by an assertion.
  EXPECT_THROW(GetDecimalsDisplayFormat(1, 2, false), EAssertionFailed);

  struct TCase {
    TPmDataType Type;
    TPmBusinessFieldKinds Kind;
    Integer Size, Precision;
    const char16_t* Format;
  };
  TFormatSettings fs;
  // The date format is fixed here so that the expected masks do not depend on the machine's
  // regional settings.
  fs.ShortDateFormat = u"d.m.yyyy";
  // An enumeration gets a bare 0 without grouping. Whole-number types ignore the precision, so
  // dtSmallint with 5 and 3 still has five places and no decimals. Currency has 15 - 4 = 11
  // integer places.
  const TCase cases[] = {{dtInteger, FieldKindBit(fkEnumeration), 10, 0, u"0"},
                         {dtInteger, 0, 10, 0, u"#########0,"},
                         {dtSmallint, 0, 5, 3, u"####0,"},
                         {dtFloat, 0, 10, 2, u"#######0,.00"},
                         {dtCurrency, 0, 15, 4, u"##########0,.0000"},
                         {dtTime, 0, 0, 0, u"d.m.yyyy"},
                         {dtDateTime, 0, 0, 0, u"d.m.yyyy"},
                         {dtString, 0, 20, 0, u""}};
  for (const TCase& c : cases) {
    TPmBusinessFieldDescRecord f;
    f.DataType = c.Type;
    f.Kind = c.Kind;
    f.Size = c.Size;
    f.Precision = c.Precision;
    // The mask is worked out from type, kind, size and precision, so all four have to be set
    // before this call.
    f.InitDefaultDisplayFormat(fs);
    EXPECT_EQ(f.GetDisplayFormat(), c.Format) << int(c.Type);
  }
}

TEST(BusinessKeyCompare, ByKeyDataType) {
  // Both text types ignore case: "abc" comes before "ABD", though by character codes the small a
  // would come after. The types without a comparison give -1 even for equal texts, so their result
  // cannot serve as a sort order.
  ExpectSigns(
      {
          {ktString, u"čaj", u"dům", -1},    // Czech: č after c, before d
          {ktString, u"Chata", u"hrad", 1},  // ch after h
          {ktString, u"abc", u"ABC", 0},
          {ktASCIIString, u"abc", u"ABD", -1},
          {ktASCIIString, u"b", u"A", 1},
          {ktInteger, u"", u"5", -1},    // empty counts as 0
          {ktInteger, u"abc", u"0", 0},  // unconvertible counts as 0
          {ktInteger, u"10", u"9", 1},
          {ktInteger, u"-3", u"abc", -1},
          {ktFloat, u"1,5", u"1,25", 1},  // the user's decimal comma
          {ktFloat, u"x", u"", 0},
          {ktDateTime, u"45000,5", u"45000", 1},
          {ktCurrency, u"1", u"1", -1},  // no comparison
          {ktUnknown, u"a", u"a", -1},
      },
      [](int t, const String& a, const String& b) { return CfxBusinessKey::Compare(TPmKeyDataType(t), a, b); });
}

TEST(BusinessKeyCompare, EmptyNumbersLast) {
  // Number and date keys put an empty text after any other, and two empty ones are equal. Text
  // keys keep the empty text first, and ktUnknown, which Compare does not handle, is compared here
  // as text.
  ExpectSigns(
      {
          {ktInteger, u"", u"5", 1},
          {ktFloat, u"5", u"", -1},
          {ktDateTime, u"", u"", 0},
          {ktInteger, u"", u"abc", 1},    // empty after even an unconvertible text
          {ktInteger, u"abc", u"1", -1},  // which still counts as 0
          {ktString, u"", u"5", -1},
          {ktUnknown, u"b", u"A", 1},
          {ktCurrency, u"", u"", -1},
      },
      [](int t, const String& a, const String& b) {
        // This function takes the two texts first and the type last, the reverse of Compare.
        return CfxBusinessKey::CompareTakeIntoAccountKeyType(a, b, TPmKeyDataType(t));
      });
}

TEST(BusinessKeyTyped, CompareByDataType) {
  // True sorts before false, so "ano" against "NE" gives -1. The whole text must be a known word
  // for true: "ES", "RUE", "A," and the empty text all count as false. The same pair 10 and 9
  // gives 1 as integers and -1 as text.
  ExpectSigns(
      {
          {dtBoolean, u"ano", u"NE", -1},
          {dtBoolean, u"0", u"A", 1},
          {dtBoolean, u"TRUE", u"1", 0},
          {dtBoolean, u"NO", u"N", 0},
          {dtBoolean, u"ES", u"FALSE", 0},
          {dtBoolean, u"", u"RUE", 0},
          {dtBoolean, u"+", u"yes", 0},
          {dtBoolean, u"t", u"", -1},
          {dtBoolean, u"A,", u"y", 1},
          {dtInteger, u"10", u"9", 1},
          {dtString, u"10", u"9", -1},
          {dtGuid, u"{A}", u"{a}", 0},
          {dtFloat, u"", u"1", 1},
          {dtMemo, u"b", u"A", 1},  // no key type: as text
      },
      [](int t, const String& a, const String& b) { return CfxBusinessKeyTyped::Compare(TPmDataType(t), a, b); });
}

TEST(BusinessKeyTyped, ParameterAndMappings) {
  // A null parameter is accepted and gives -1, the same as "less than".
  EXPECT_EQ(CfxBusinessKeyTyped::CompareParameterWithString(nullptr, u"x"), -1);
  // The factory returns a bare pointer, so the unique_ptr takes over its deletion.
  std::unique_ptr<TPmParameter> p(TPmParameter::CreateFromDataType(dtInteger, u"N"));
  p->SetAsInteger(10);
  // The parameter's own type decides: as integers 10 is above 9, while as text it would be below.
  EXPECT_GT(CfxBusinessKeyTyped::CompareParameterWithString(p.get(), u"9"), 0);
  EXPECT_EQ(CfxBusinessKeyTyped::CompareParameterWithString(p.get(), u"10"), 0);

  // Several field types share one key type, so mapping there and back can lose detail: dtTime
  // becomes ktDateTime, which maps back to dtDateTime. Types without a key type give ktUnknown.
  EXPECT_EQ(CfxBusinessKeyTyped::KeyDataTypeFromDataType(dtMemo), ktUnknown);
  EXPECT_EQ(CfxBusinessKeyTyped::KeyDataTypeFromDataType(dtWord), ktInteger);
  EXPECT_EQ(CfxBusinessKeyTyped::KeyDataTypeFromDataType(dtBCD), ktFloat);
  EXPECT_EQ(CfxBusinessKeyTyped::KeyDataTypeFromDataType(dtTime), ktDateTime);
  EXPECT_EQ(CfxBusinessKeyTyped::KeyDataTypeFromDataType(dtCurrency), ktCurrency);
  EXPECT_EQ(CfxBusinessKeyTyped::DataTypeFromKeyDataType(ktASCIIString), dtString);
  EXPECT_EQ(CfxBusinessKeyTyped::DataTypeFromKeyDataType(ktDateTime), dtDateTime);
  EXPECT_EQ(CfxBusinessKeyTyped::DataTypeFromKeyDataType(ktUnknown), dtUnknown);
}

TEST(ValidationRec, Tree) {
  TValidationRec fresh;
  // A fresh record counts as an object field without items, so a leaf needs its kind set, which
  // NewField does.
  EXPECT_EQ(fresh.fKind, vkObjectField);
  EXPECT_EQ(fresh.fItems.GetCount(), 0);

  TValidationRec leaf = TValidationRec::NewField(5, u"Name", u"Required", u"Název", TGUID{});
  EXPECT_EQ(leaf.fKind, vkField);
  EXPECT_EQ(leaf.fInfo.fFieldCode, 5);
  // A null class identifier is kept as an empty text, not as a packed null identifier; a real one
  // is packed, as the linked field shows.
  EXPECT_EQ(leaf.fInfo.fCLSID, u"");
  const TGUID cls = "{11111111-2222-3333-4444-555555555555}"_guid;
  TValidationRec linked = TValidationRec::NewField(6, u"Firm", u"Bad", u"Firma", cls);
  EXPECT_EQ(linked.fInfo.fCLSID, ZOZGuid::Pack(cls));

  auto items = TVec<TValidationRec>::FromArray({leaf, linked});
  TValidationRec rows = TValidationRec::NewCollectionField(u"Rows", items);
  TValidationRec object = TValidationRec::NewObjectField(u"Head", TVec<TValidationRec>::FromArray({rows}));
  EXPECT_EQ(rows.fKind, vkCollectionField);
  // The path goes from Head through its only item, Rows, to the second item there, Firm, so
  // nesting keeps both the levels and the order.
  EXPECT_EQ(object.fItems.GetItem(0).fItems.GetItem(1).fField, u"Firm");
  EXPECT_EQ(object.fInfo.fDescription, u"");
}

}  // namespace
