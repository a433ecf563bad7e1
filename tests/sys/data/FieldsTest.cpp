/*
 * Checks how fields convert, format, validate and store the values of a data set, and how field
 * definitions and field objects are built from one another. Tests on the fixture share one open
 * data set with a filled row and a null row, and read it under fixed Czech-style format settings
 * that are put back afterwards. Write tests bracket their changes with BeginWrite and EndWrite,
 * because a field refuses a value outside them. The remaining tests build their own data sets,
 * mostly to follow definitions and fields through opening, closing and updating.
 */
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/PropInfo.h"

namespace {
// Fixed texts for numbers and dates while a test runs.
class FieldsTest : public ::testing::Test {
 protected:
  // The format settings are global and changed through a reference, so a copy is taken before the
  // first assignment. Taken any later, it would hold test values and TearDown would put those
  // back.
  void SetUp() override {
    fSaved = FormatSettings();
    TFormatSettings& fs = FormatSettings();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u' ';
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u':';
    fs.ShortDateFormat = u"d.M.yyyy";
    fs.LongTimeFormat = u"h:nn:ss";
    fs.CurrencyString = u"Kč";
    // Places the symbol after the amount with a space between: 12.5 with two decimals shows as
    // 12,50 Kč.
    fs.CurrencyFormat = 3;
    fs.CurrencyDecimals = 2;
    ds = New<TTestDataSet>();
    ds->SetName(u"Data1");
    ds->AddColumn(u"S", ftString, 10);
    ds->AddColumn(u"W", ftWideString, 10);
    ds->AddColumn(u"SI", ftSmallint);
    ds->AddColumn(u"I", ftInteger);
    ds->AddColumn(u"WD", ftWord);
    ds->AddColumn(u"L", ftLargeint);
    ds->AddColumn(u"F", ftFloat);
    ds->AddColumn(u"C", ftCurrency);
    ds->AddColumn(u"B", ftBoolean);
    ds->AddColumn(u"D", ftDate);
    ds->AddColumn(u"T", ftTime);
    ds->AddColumn(u"DT", ftDateTime);
    ds->AddColumn(u"VB", ftVarBytes, 8);
    // The values stand in the order of the AddColumn calls above; a new column needs its value at
    // the same place here.
    ds->AddRow({Variant(String(u"Kůň")), Variant(String(u"中文")), Variant(-5), Variant(123456), Variant(65535),
                Variant(9000000000000000LL), Variant(3.25), Variant(12.5), Variant(true),
                Variant(EncodeDate(2024, 2, 29)), Variant(EncodeTime(12, 34, 56, 0)),
                Variant(EncodeDateTime(2024, 2, 29, 7, 5, 0, 0)), Variant::FromBytes(TBytes{1, 2})});
    // A row without values reads as null in every column. The null-row checks reach it with one
    // Next.
    ds->AddRow({});
    ds->Open();
  }
  // The test framework also runs this after a failed assertion, so a failing test does not leave
  // its separators to later ones.
  void TearDown() override {
    FreeObj(ds);
    FormatSettings() = fSaved;
  }
  // An unknown name raises in FieldByName, so a mistyped column stops the test with a message
  // instead of handing back a null pointer.
  TField* F(const String& name) { return ds->FieldByName(name); }

  TTestDataSet* ds = nullptr;
  TFormatSettings fSaved;
};

// One expectation per field and format. AsString is compared separately from DisplayText because a
// display format changes the latter alone: 123456 under #,##0 stays 123456 in the one and becomes
// 123 456 in the other.
struct TextCase {
  const Char* Field;
  const Char* DisplayFormat;  // for the numeric and date fields; null: none
  const Char* AsString;
  const Char* DisplayText;
  const Char* Valid;    // characters IsValidChar accepts
  const Char* Invalid;  // and refuses
};
}  // namespace

TEST_F(FieldsTest, AsStringDisplayTextAndValidCharactersPerClass) {
  // Order matters for D: a format stays on the field once set, so the row without one has to come
  // before the row with yyyy-mm-dd. The separators in a format are placeholders; the output takes
  // its own from the format settings, so 0.000 turns 3.25 into 3,250.
  const TextCase cases[] = {
      {u"S", nullptr, u"Kůň", u"Kůň", u"aČ中1", u""},
      {u"W", nullptr, u"中文", u"中文", u"a中", u""},
      {u"SI", nullptr, u"-5", u"-5", u"-+09", u"a,"},
      {u"I", u"#,##0", u"123456", u"123 456", u"5", u"ax"},
      {u"WD", nullptr, u"65535", u"65535", u"1", u"."},
      {u"L", nullptr, u"9000000000000000", u"9000000000000000", u"9", u"z"},
      {u"F", u"0.000", u"3,25", u"3,250", u"1,eE-", u"x."},
      {u"C", nullptr, u"12,5", u"12,50 Kč", u"1", u"q"},
      {u"B", nullptr, u"True", u"True", u"", u""},
      {u"D", nullptr, u"29.2.2024", u"29.2.2024", u"", u""},
      {u"D", u"yyyy-mm-dd", u"29.2.2024", u"2024-02-29", u"", u""},
      {u"T", nullptr, u"12:34:56", u"12:34:56", u"", u""},
      {u"DT", nullptr, u"29.2.2024 7:05:00", u"29.2.2024 7:05:00", u"", u""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(U8(c.Field));
    TField* f = F(c.Field);
    if (c.DisplayFormat) {
      // Numeric and date fields each have their own SetDisplayFormat with no common base call used
      // here, hence the two casts. A format given for a field of neither kind would be ignored
      // without a failure.
      if (auto* n = dynamic_cast<TNumericField*>(f)) n->SetDisplayFormat(c.DisplayFormat);
      if (auto* d = dynamic_cast<TDateTimeField*>(f)) d->SetDisplayFormat(c.DisplayFormat);
    }
    EXPECT_EQ(f->AsString(), c.AsString);
    EXPECT_EQ(f->DisplayText(), c.DisplayText);
    EXPECT_FALSE(f->IsNull());
    for (const Char* p = c.Valid; *p; ++p) EXPECT_TRUE(f->IsValidChar(*p)) << U8(String(1, *p));
    for (const Char* p = c.Invalid; *p; ++p) EXPECT_FALSE(f->IsValidChar(*p)) << U8(String(1, *p));
  }
}

TEST_F(FieldsTest, TypedReadsPerClass) {
  EXPECT_EQ(F(u"SI")->AsInteger(), -5);
  EXPECT_EQ(F(u"I")->AsFloat(), 123456.0);
  EXPECT_EQ(F(u"WD")->AsInteger(), 65535);
  EXPECT_EQ(F(u"L")->AsLargeInt(), 9000000000000000LL);
  // The value is far above 2147483647, the largest 32-bit integer, and the read raises instead of
  // cutting off the high bits.
  EXPECT_THROW(F(u"L")->AsInteger(), ERangeError);
  EXPECT_EQ(F(u"F")->AsFloat(), 3.25);
  // 3.25 gives 3 whether the fraction is rounded or cut, so this line does not settle which of the
  // two happens.
  EXPECT_EQ(F(u"F")->AsInteger(), 3);
  // Currency keeps four decimals as a scaled integer: 12.5 * 10000 = 125000.
  EXPECT_EQ(F(u"C")->AsCurrency(), Currency::FromScaled(125000));
  EXPECT_TRUE(F(u"B")->AsBoolean());
  EXPECT_EQ(F(u"B")->AsInteger(), 1);
  EXPECT_EQ(F(u"D")->AsDateTime().Value, EncodeDate(2024, 2, 29).Value);
  EXPECT_EQ(F(u"VB")->AsBytes(), (TBytes{1, 2}));
  EXPECT_EQ(F(u"I")->Value().AsInteger(), 123456);
  EXPECT_EQ(F(u"S")->Value().AsString(), u"Kůň");
  // A type the class does not read.
  EXPECT_THROW(F(u"B")->AsDateTime(), EDatabaseError);
  // The null row.
  ds->Next();
  for (TField* f : ds->Fields()->List()) {
    SCOPED_TRACE(U8(f->FieldName()));
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->DisplayText(), u"");
    EXPECT_TRUE(f->Value().IsNull());
  }
  // A null integer reads as 0, the same as a stored 0; callers that must tell them apart need
  // IsNull.
  EXPECT_EQ(F(u"I")->AsInteger(), 0);
}

// A data set that hands out its values in place gives every field class the same reads as
// one that copies them, also for the null row.
TEST_F(FieldsTest, ReadsInPlaceGiveWhatCopiesGive) {
  // Gathers one line of text per field so that two runs can be compared as a whole. A byte value
  // adds just its length, 2 for VB, so differing bytes of equal length would not show here.
  auto reads = [&] {
    std::vector<String> out;
    for (TField* f : ds->Fields()->List()) {
      Variant v = f->Value();
      String text = v.IsNull()    ? String(u"null")
                    : v.IsArray() ? IntToStr(static_cast<Integer>(v.AsBytes().size())) + u" bytes"
                                  : v.AsString();
      out.push_back(f->FieldName() + u"=" + f->AsString() + u"|" + f->DisplayText() + u"|" + text);
      // Adds the float read for numeric fields, which the text reads alone would not compare.
      if (dynamic_cast<TNumericField*>(f)) out.back() += u"|" + FloatToStr(f->AsFloat(), FormatSettings());
    }
    return out;
  };
  for (Integer row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    ds->InPlaceReads = false;
    auto copied = reads();
    ds->InPlaceReads = true;
    // Reset for each row so that the count below proves the in-place path answered in this very
    // row. Without it, two runs of copying reads would compare equal and the test would pass. The
    // null row must count answers too.
    ds->InPlaceAnswers = 0;
    EXPECT_EQ(reads(), copied);
    EXPECT_GT(ds->InPlaceAnswers, 0);
    ds->Next();
  }
}

TEST_F(FieldsTest, OnGetTextReplacesBothTexts) {
  struct Handler {
    // The flag tells DisplayText (true) from Text (false). AsString does not come back to this
    // handler, so it can be used for the raw text without recursion: the results carry their
    // prefix once.
    void GetText(TField* sender, String& text, bool displayText) {
      text = (displayText ? u"display:" : u"edit:") + sender->AsString();
    }
  } handler;
  TField* f = F(u"I");
  f->OnGetText = TFieldGetTextEvent(&handler, &Handler::GetText);
  EXPECT_EQ(f->DisplayText(), u"display:123456");
  EXPECT_EQ(f->Text(), u"edit:123456");
}

TEST_F(FieldsTest, TextThatDoesNotConvertRaisesAndLeavesTheValue) {
  ds->BeginWrite();
  struct Case {
    const Char* Field;
    const Char* Good;
    const Char* GoodAsString;
    const Char* Bad;
  };
  // The bad dates and times have the right shape but no such value exists: 31.2. is no day and 25
  // no hour. For the Boolean, the single letter f is enough to mean False.
  const Case cases[] = {
      {u"I", u"77", u"77", u"7a"},
      {u"SI", u"-300", u"-300", u"1.5"},
      {u"F", u"1,5", u"1,5", u"abc"},
      {u"B", u"f", u"False", u"maybe"},
      {u"D", u"1.3.2024", u"1.3.2024", u"31.2.2024"},
      {u"T", u"8:15:00", u"8:15:00", u"25:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Field));
    TField* f = F(c.Field);
    f->SetText(c.Good);
    EXPECT_EQ(f->AsString(), c.GoodAsString);
    EXPECT_THROW(f->SetText(c.Bad), EConvertError);
    // Read again after the failure: the text is converted before anything is stored, so the good
    // value is still there.
    EXPECT_EQ(f->AsString(), c.GoodAsString);
  }
  // Out of the type's range: refused, not wrapped.
  EXPECT_THROW(F(u"SI")->SetAsInteger(40000), EDatabaseError);
  // A word holds 0 to 65535; wrapping would have turned -1 into 65535.
  EXPECT_THROW(F(u"WD")->SetAsInteger(-1), EDatabaseError);
  // -300 is left from the table above, which shows that the refused 40000 changed nothing.
  EXPECT_EQ(F(u"SI")->AsInteger(), -300);
  // An empty text clears.
  F(u"I")->SetText(u"");
  EXPECT_TRUE(F(u"I")->IsNull());
  // Boolean display values are the texts read and written.
  auto* b = static_cast<TBooleanField*>(F(u"B"));
  // The text for true comes first, then a semicolon and the text for false. Input matches
  // regardless of case and by its beginning, so "an" below selects Ano.
  b->SetDisplayValues(u"Ano;Ne");
  b->SetText(u"an");
  EXPECT_EQ(b->DisplayText(), u"Ano");
  ds->EndWrite();
}

TEST_F(FieldsTest, WritesNeedEditingAndAWritableField) {
  try {
    F(u"I")->SetAsInteger(1);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Dataset not in edit or insert mode");
  }
  ds->BeginWrite();
  // Set after BeginWrite, so that the refusal below comes from the field and not from the state of
  // the data set.
  F(u"S")->SetReadOnly(true);
  try {
    F(u"S")->SetAsString(u"x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Field 'S' cannot be modified");
  }
  EXPECT_FALSE(F(u"S")->CanModify());
  EXPECT_TRUE(F(u"I")->CanModify());
  ds->EndWrite();
}

TEST_F(FieldsTest, OnValidateSeesTheNewValueAndCanRefuseIt) {
  struct Handler {
    std::vector<String> Log;
    // Runs before the value is accepted, yet AsString already gives the new one. An exception
    // raised here reaches the caller of the setter and drops the value.
    void Validate(TField* sender) {
      Log.push_back(u"validate " + sender->AsString());
      if (sender->AsInteger() < 0) throw EDatabaseError(u"negative");
    }
    void Change(TField* sender) { Log.push_back(u"change " + sender->AsString()); }
  } handler;
  TField* f = F(u"I");
  // Where reads could find values in place, the handler still sees the new value.
  ds->InPlaceReads = true;
  f->OnValidate = TFieldNotifyEvent(&handler, &Handler::Validate);
  f->OnChange = TFieldNotifyEvent(&handler, &Handler::Change);
  ds->BeginWrite();
  f->SetAsInteger(5);
  EXPECT_THROW(f->SetAsInteger(-1), EDatabaseError);
  ds->EndWrite();
  EXPECT_EQ(f->AsInteger(), 5);
  // The refused -1 is validated but has no change entry: OnChange follows a successful validation.
  EXPECT_EQ(handler.Log, (std::vector<String>{u"validate 5", u"change 5", u"validate -1"}));
}

TEST_F(FieldsTest, FieldByNameNamesTheDataSet) {
  EXPECT_EQ(ds->FindField(u"nope"), nullptr);
  // Names are found regardless of case. FindField returns null for an unknown name where
  // FieldByName raises.
  EXPECT_EQ(ds->FindField(u"si"), F(u"SI"));
  try {
    ds->FieldByName(u"Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Field 'Nope' not found");
  }
  // FieldByNumber counts from 1 and Index from 0, so the fourth column has number 4 and index 3.
  EXPECT_EQ(ds->FieldByNumber(4), F(u"I"));
  EXPECT_EQ(F(u"I")->Index(), 3);
  EXPECT_THROW(ds->Fields()->Fields(99), EDatabaseError);
  // Unnamed: the bare text.
  ds->SetName(u"");
  try {
    ds->FieldByName(u"Nope");
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Nope' not found");
  }
}

TEST(FieldDefs, DefinitionsAndTheFlatList) {
  TOwned<TTestDataSet> ds(New<TTestDataSet>());
  TFieldDefs* defs = ds->FieldDefs();
  defs->Add(u"Id", ftInteger, 0, true);
  TFieldDef* addr = defs->Add(u"Addr", ftADT);
  addr->ChildDefs()->Add(u"City", ftString, 30);
  addr->ChildDefs()->Add(u"Zip", ftString, 6);
  defs->Add(u"Name", ftWideString, 40);
  // Names must be unique within one list regardless of case; the refused definition leaves no
  // entry behind, as the five names below show.
  EXPECT_THROW(defs->Add(u"name", ftString, 1), EDatabaseError);
  EXPECT_EQ(defs->Find(u"NAME")->Size(), 40);
  // Find looks in its own level; City is found through the child definitions of Addr or by its
  // dotted path in the flat list.
  EXPECT_THROW(defs->Find(u"City"), EDatabaseError);
  EXPECT_EQ(addr->ChildDefs()->Find(u"City")->ParentDef(), addr);
  EXPECT_EQ(addr->DataSet(), ds.get());
  EXPECT_EQ(addr->ChildDefs()->Items(0)->DataSet(), ds.get());

  TFieldDefList* list = ds->FieldDefList();
  list->Build(defs);
  std::vector<String> names;
  for (Integer i = 0; i < list->Count(); ++i) names.push_back(list->Names(i) + u"#" + IntToStr(list->FieldDefs(i)->FieldNo()));
  // Children follow their parent and take numbers of their own, which pushes Name from third place
  // to number 5.
  EXPECT_EQ(names, (std::vector<String>{u"Id#1", u"Addr#2", u"Addr.City#3", u"Addr.Zip#4", u"Name#5"}));
  EXPECT_EQ(list->Find(u"addr.zip")->Size(), 6);

  // Assign copies the children too.
  TOwned<TTestDataSet> other(New<TTestDataSet>());
  other->FieldDefs()->Assign(defs);
  ASSERT_EQ(other->FieldDefs()->Count(), 3);
  EXPECT_TRUE(other->FieldDefs()->Items(0)->Required());
  EXPECT_EQ(other->FieldDefs()->Items(1)->ChildDefs()->Count(), 2);
  defs->Clear();
  EXPECT_EQ(defs->Count(), 0);
}

TEST(FieldDefs, FromPersistentFieldsAndTypeChecks) {
  TOwned<TTestDataSet> ds(New<TTestDataSet>());
  ds->AddColumn(u"A", ftInteger);
  ds->AddColumn(u"B", ftString, 12);
  ds->AddRow({Variant(1), Variant(String(u"x"))});
  // Persistent fields made by the form (owned by the test, not the data set).
  TOwned<TIntegerField> a(New<TIntegerField>());
  a->SetFieldName(u"A");
  a->SetDataSet(ds.get());
  TOwned<TStringField> b(New<TStringField>());
  b->SetFieldName(u"B");
  b->SetSize(12);
  b->SetDataSet(ds.get());
  TOwned<TFloatField> calc(New<TFloatField>());
  calc->SetFieldName(u"Calc");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(ds.get());
  ds->InitFieldDefsFromFields();
  // Three fields give two definitions, because a calculated field has no column in the record.
  ASSERT_EQ(ds->FieldDefs()->Count(), 2);
  EXPECT_EQ(ds->FieldDefs()->Items(1)->Size(), 12);

  ds->Open();
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(b->AsString(), u"x");
  // The calculated area: a presence byte and the value per field.
  EXPECT_EQ(ds->CalcFieldsSize(), 9);
  EXPECT_EQ(calc->Offset(), 0);
  EXPECT_EQ(calc->FieldNo(), -1);
  // An open data set does not let go of a field; the same call is made on b further down, after
  // Close.
  EXPECT_THROW(a->SetDataSet(nullptr), EDatabaseError);
  ds->Close();
  // Persistent fields outlive the cursor, unlike the default ones, which go at Close.
  EXPECT_EQ(ds->FieldCount(), 3);

  // A field of another type than its definition is refused at opening.
  b->SetDataSet(nullptr);
  TOwned<TIntegerField> wrong(New<TIntegerField>());
  wrong->SetFieldName(u"B");
  wrong->SetDataSet(ds.get());
  try {
    ds->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    // "Expecting" names the type of the field and "actual" that of the definition.
    EXPECT_EQ(e.Message(), u"Type mismatch for field 'B', expecting: ftInteger actual: ftString");
  }
  EXPECT_FALSE(ds->Active());
}

TEST(FieldDefs, UpdateAsksAClosedDataSetWithoutOpeningIt) {
  TOwned<TTestDataSet> ds(New<TTestDataSet>());
  ds->AddColumn(u"A", ftInteger);
  ds->AddColumn(u"B", ftString, 5);
  ds->FieldDefs()->Update();
  EXPECT_EQ(ds->FieldDefs()->Count(), 2);
  EXPECT_TRUE(ds->FieldDefs()->Updated());
  EXPECT_FALSE(ds->Active());
  // The log has no opening of the cursor: the definitions are read between two state events.
  EXPECT_EQ(ds->Log(), (std::vector<String>{u"DataEvent(deUpdateState,0)", u"InternalInitFieldDefs",
                                            u"DataEvent(deUpdateState,0)"}));
}

TEST(FieldDefs, DefaultFieldsComeAndGoWithTheCursor) {
  TOwned<TTestDataSet> ds(New<TTestDataSet>());
  ds->AddColumn(u"A", ftInteger);
  ds->AddColumn(u"G", ftGuid);
  ds->AddColumn(u"M", ftMemo);
  ds->Open();
  EXPECT_TRUE(ds->DefaultFields());
  ASSERT_EQ(ds->FieldCount(), 3);
  EXPECT_EQ(ds->Fields()->Fields(1)->ClassName(), u"TGuidField");
  // A GUID is kept as text: 38 characters with braces and hyphens, and the terminating zero.
  EXPECT_EQ(ds->Fields()->Fields(1)->DataSize(), 39);
  EXPECT_TRUE(ds->Fields()->Fields(2)->IsBlob());
  EXPECT_EQ(ds->BlobFieldCount(), 1);
  // For a blob field the offset counts among the blob fields, so the third field gets 0.
  EXPECT_EQ(ds->Fields()->Fields(2)->Offset(), 0);
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);
}

TEST(FieldClasses, RegisteredByNameWithTheirProperties) {
  EXPECT_NE(FindClass(u"TLargeintField"), nullptr);
  EXPECT_EQ(DefaultFieldClass(ftWideMemo), TWideMemoField::StaticClass());
  EXPECT_EQ(DefaultFieldClass(ftCursor), nullptr);
  TOwned<TFloatField> f(New<TFloatField>());
  const TPropInfo* p = GetPropInfo(f->ClassType(), u"DisplayFormat");
  ASSERT_NE(p, nullptr);
  // Writes through the property information instead of the setter; the getter below must see the
  // same value.
  SetStrProp(f.get(), p, u"0.00");
  EXPECT_EQ(f->DisplayFormat(), u"0.00");
  EXPECT_NE(GetPropInfo(f->ClassType(), u"FieldName"), nullptr);
}

TEST(VariantFields, LiveVariantsThroughTheBuffers) {
  TOwned<TTestDataSet> ds(New<TTestDataSet>());
  ds->AddColumn(u"Id", ftInteger);
  ds->AddColumn(u"V", ftVariant);
  ds->AddRow({Variant(1), Variant(String(u"žluťoučký kůň"))});
  ds->AddRow({Variant(2), Variant(42)});
  ds->AddRow({Variant(3)});
  ds->Open();
  // The window is smaller than the three rows, so records have to share buffers while the cursor
  // moves. Text, number and null in turn show that nothing of one row's variant stays behind for
  // the next.
  ds->SetWindow(2);
  TField* v = ds->FieldByName(u"V");
  EXPECT_EQ(v->ClassName(), u"TVariantField");
  EXPECT_EQ(v->AsString(), u"žluťoučký kůň");
  ds->Next();
  EXPECT_EQ(v->AsInteger(), 42);
  ds->Next();
  EXPECT_TRUE(v->IsNull());
  EXPECT_TRUE(v->Value().IsNull());
  // Written, read back after the window moved away and back, and validated on the way.
  struct Handler {
    String Seen;
    void Validate(TField* sender) { Seen = sender->AsString(); }
  } handler;
  v->OnValidate = TFieldNotifyEvent(&handler, &Handler::Validate);
  ds->BeginWrite();
  // The text is long on purpose: it says in Czech that it needs memory of its own. Copying such a
  // variant byte by byte would not give the copy its own text.
  v->SetValue(Variant(String(u"nový text, dost dlouhý na vlastní paměť")));
  ds->EndWrite();
  EXPECT_EQ(handler.Seen, u"nový text, dost dlouhý na vlastní paměť");
  ds->First();
  ds->Last();
  EXPECT_EQ(v->AsString(), u"nový text, dost dlouhý na vlastní paměť");
  ds->BeginWrite();
  v->Clear();
  ds->EndWrite();
  EXPECT_TRUE(v->IsNull());
}

// A float or currency field's AsString is the value itself (15 significant digits);
// Precision and DisplayFormat shape DisplayText, and the edit text while EditFormat is empty.
TEST_F(FieldsTest, FloatTextsAsStringAgainstDisplayText) {
  TOwned<TTestDataSet> nums(New<TTestDataSet>());
  nums->AddColumn(u"F", ftFloat);
  nums->AddColumn(u"C", ftCurrency);
  nums->AddRow({Variant(1.0 / 3), Variant(1234.5678)});
  nums->AddRow({Variant(0.000044), Variant(-0.0049)});
  nums->AddRow({Variant(1e20), Variant(0.0)});
  nums->Open();
  auto* fl = static_cast<TFloatField*>(nums->FieldByName(u"F"));
  auto* cu = static_cast<TFloatField*>(nums->FieldByName(u"C"));
  // Precision counts significant digits: 1234.5678 with 4 becomes 1235 and shows as 1 235,00 Kč,
  // while 2 cannot hold its four integer digits and gives 1,2E3. A display format is not cut by
  // it, so precision 2 with 0.0000 still gives 0,3333. The sign and the section of a format follow
  // the rounded value: -0.0049 rounds to zero, loses its minus and takes the third section.
  const struct {
    int row;
    TFloatField* field;
    Integer precision;
    const Char* displayFormat;
    const Char *asString, *displayText, *text;
  } cases[] = {
      {0, fl, 15, u"", u"0,333333333333333", u"0,333333333333333", u"0,333333333333333"},
      {0, fl, 2, u"", u"0,333333333333333", u"0,33", u"0,33"},
      {0, fl, 1, u"", u"0,333333333333333", u"0,33", u"0,33"},  // Precision stays 2 or more
      {0, fl, 2, u"0.0000", u"0,333333333333333", u"0,3333", u"0,3333"},
      {0, cu, 15, u"", u"1234,5678", u"1 234,57 Kč", u"1234,57"},
      {0, cu, 4, u"", u"1234,5678", u"1 235,00 Kč", u"1235,00"},
      {0, cu, 2, u"", u"1234,5678", u"1,2E3", u"1,2E3"},  // too long for the precision
      {0, cu, 4, u"#,##0.000", u"1234,5678", u"1 234,568", u"1 234,568"},
      {1, fl, 15, u"", u"4,4E-5", u"4,4E-5", u"4,4E-5"},
      {1, fl, 2, u"", u"4,4E-5", u"4,4E-5", u"4,4E-5"},
      {1, fl, 15, u"#.##", u"4,4E-5", u",00", u",00"},
      {1, cu, 15, u"", u"-0,0049", u"0,00 Kč", u"0,00"},
      {1, cu, 15, u"0.00;(0.00);'nula'", u"-0,0049", u"nula", u"nula"},
      {2, fl, 15, u"", u"1E20", u"1E20", u"1E20"},
      {2, cu, 15, u"", u"0", u"0,00 Kč", u"0,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.field->FieldName()) + " row " + std::to_string(c.row) + " precision " +
                 std::to_string(c.precision) + " " + U8(c.displayFormat));
    // The cases share two fields and one cursor, so each starts from the first row and sets both
    // precision and format; otherwise the settings of the case before would carry over.
    nums->First();
    for (int r = 0; r < c.row; ++r) nums->Next();
    c.field->SetPrecision(c.precision);
    c.field->SetDisplayFormat(c.displayFormat);
    EXPECT_EQ(c.field->AsString(), c.asString);
    EXPECT_EQ(c.field->DisplayText(), c.displayText);
    EXPECT_EQ(c.field->Text(), c.text);
    // The variant holds the unrounded value, so precision and format leave its text alone as well.
    EXPECT_EQ(c.field->Value().AsString(), c.asString);
  }
}
