// Typed parameter values: which accessors each class answers, and the conversions.
#include <cmath>
#include <cstring>
#include <functional>

#include "persistence/TestNodes.h"
#include "persistence/uParams.h"
#include "runtime/iZOZBuffers.h"
#include "runtime/uError.h"
#include "scripting/uARCData.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {

// Creates a parameter through the class reference, as the tables below need. The caller owns the
// result.
TOwned<TPmParameter> Make(TClass cls, const char16_t* name = u"p") {
  return TOwned<TPmParameter>(TPmParameter::CreateParam(cls, name));
}

// True when the call raises PmError 9; any other outcome counts as supported.
bool NotSupported(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const PmError& e) {
    if (e.ErrorCode() == 9) {
      EXPECT_EQ(U8(e.Message()), "Funkce není podporována");
      EXPECT_EQ(e.Severity(), esFatal);
      return true;
    }
  } catch (const Exception&) {
  }
  return false;
}

using TDummyIntf = TInterfacedObject;

// Runs every listed class against every accessor in both directions, so an accessor that is added
// or lost in a class shows up as a wrong cell. An accessor added to the list needs a cell at the
// same position in each row.
TEST(ParamValues, EveryClassAnswersExactlyItsAccessors) {
  // Per accessor "gs" (getter and setter), "g" (getter only) or "-" (neither), in the
  // order Boolean Currency DateTime Float Guid Integer Int64 String Variant Hex Object
  // Interface NormalizedString Bytes Data.
  const char* const stringRow = "gs gs gs gs gs gs g  gs gs -  -  -  gs -  gs";
  const char* const integerRow = "-  gs gs gs -  gs gs gs gs -  -  -  gs -  gs";
  const char* const dateRow = "-  -  gs gs -  gs -  gs gs -  -  -  gs -  gs";
  const char* const bytesRow = "-  -  -  -  -  -  -  gs gs gs -  -  gs gs gs";
  const char* const noneRow = "-  -  -  -  -  -  -  -  -  -  -  -  -  -  gs";
  const struct {
    TClass cls;
    const char* row;
  } cases[] = {
      {TPmParameter::StaticClass(), noneRow},
      {TPmParameters::StaticClass(), noneRow},
      {TPmStringParameter::StaticClass(), stringRow},
      {TPmCustomMemoParameter::StaticClass(), stringRow},
      {TPmMemoParameter::StaticClass(), stringRow},
      {TPmFmtMemoParameter::StaticClass(), stringRow},
      {TPmIntegerParameter::StaticClass(), integerRow},
      {TPmWordParameter::StaticClass(), integerRow},
      {TPmSmallIntParameter::StaticClass(), integerRow},
      {TPmInt64Parameter::StaticClass(), "-  -  gs gs -  gs gs gs gs -  -  -  gs -  gs"},
      {TPmFloatParameter::StaticClass(), "-  gs gs gs -  gs -  gs gs -  -  -  gs -  gs"},
      {TPmDateTimeParameter::StaticClass(), dateRow},
      {TPmDateParameter::StaticClass(), dateRow},
      {TPmTimeParameter::StaticClass(), dateRow},
      {TPmCurrencyParameter::StaticClass(), "-  gs -  gs -  gs -  gs gs -  -  -  gs -  gs"},
      {TPmBooleanParameter::StaticClass(), "gs -  -  -  -  -  -  gs gs -  -  -  gs -  gs"},
      {TPmGuidParameter::StaticClass(), "-  -  -  -  gs -  -  gs gs -  -  -  gs -  gs"},
      {TPmRawParameter::StaticClass(), bytesRow},  // its SetData does nothing, but does not raise
      {TPmBytesParameter::StaticClass(), bytesRow},
      {TPmTypedBinaryParameter::StaticClass(), bytesRow},
      {TPmVarBytesParameter::StaticClass(), bytesRow},
      {TPmGraphicParameter::StaticClass(), bytesRow},
      {TPmCursorParameter::StaticClass(), bytesRow},
      {TPmObjectParameter::StaticClass(), "-  -  -  -  -  -  -  g  gs -  gs -  g  -  -"},
      {TPmInterfaceParameter::StaticClass(), "-  -  -  -  -  -  -  g  -  -  -  gs g  -  -"},
  };
  // The lambdas below capture this reference and the buffer by reference, so both must be declared
  // before the table and outlive it.
  IPtr<IInterface> intf(New<TDummyIntf>());
  // GetData may fill all 16 bytes, which is the size of a GUID, while SetData passes one byte of
  // it.
  uint8_t buf[16] = {};
  using Access = std::function<void(TPmParameter*)>;
  const std::pair<Access, Access> accessors[] = {
      {[](TPmParameter* p) { p->GetAsBoolean(); }, [](TPmParameter* p) { p->SetAsBoolean(true); }},
      {[](TPmParameter* p) { p->GetAsCurrency(); }, [](TPmParameter* p) { p->SetAsCurrency(Currency()); }},
      {[](TPmParameter* p) { p->GetAsDateTime(); }, [](TPmParameter* p) { p->SetAsDateTime(TDateTime(1)); }},
      {[](TPmParameter* p) { p->GetAsFloat(); }, [](TPmParameter* p) { p->SetAsFloat(1); }},
      {[](TPmParameter* p) { p->GetAsGuid(); }, [](TPmParameter* p) { p->SetAsGuid(TGUID()); }},
      {[](TPmParameter* p) { p->GetAsInteger(); }, [](TPmParameter* p) { p->SetAsInteger(1); }},
      {[](TPmParameter* p) { p->GetAsInt64(); }, [](TPmParameter* p) { p->SetAsInt64(1); }},
      {[](TPmParameter* p) { p->GetAsString(); }, [](TPmParameter* p) { p->SetAsString(u"1"); }},
      {[](TPmParameter* p) { p->GetAsVariant(); }, [](TPmParameter* p) { p->SetAsVariant(Variant(1)); }},
      {[](TPmParameter* p) { p->GetAsHex(); }, [](TPmParameter* p) { p->SetAsHex(u"01"); }},
      {[](TPmParameter* p) { p->GetAsObject(); }, [](TPmParameter* p) { p->SetAsObject(nullptr); }},
      {[](TPmParameter* p) { p->GetAsInterface(); }, [&](TPmParameter* p) { p->SetAsInterface(intf); }},
      {[](TPmParameter* p) { p->GetAsNormalizedString(); }, [](TPmParameter* p) { p->SetAsNormalizedString(u"1"); }},
      {[](TPmParameter* p) { p->GetAsBytes(); }, [](TPmParameter* p) { p->SetAsBytes({1}); }},
      {[&](TPmParameter* p) { p->GetData(buf, 16); }, [&](TPmParameter* p) { p->SetData(buf, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.cls->ClassName()));
    std::vector<std::string> cells;
    // Splits the row at runs of spaces, so the padding is for the eye only and the order of the
    // cells is what counts.
    for (const char* q = c.row; *q;) {
      while (*q == ' ') ++q;
      const char* e = q;
      while (*e && *e != ' ') ++e;
      if (e > q) cells.emplace_back(q, e);
      q = e;
    }
    // Stops the test before a row with too few or too many cells could index past the accessor
    // table.
    ASSERT_EQ(cells.size(), std::size(accessors));
    for (size_t i = 0; i < cells.size(); ++i) {
      SCOPED_TRACE(i);
      // Each cell starts from a new parameter, so that a value set for one accessor cannot affect
      // the next.
      auto p = Make(c.cls);
      const bool getter = cells[i].find('g') != std::string::npos;
      const bool setter = cells[i].find('s') != std::string::npos;
      EXPECT_EQ(NotSupported([&] { accessors[i].first(p.get()); }), !getter);
      EXPECT_EQ(NotSupported([&] { accessors[i].second(p.get()); }), !setter);
    }
  }
}

// Reading text as a number never raises here: what cannot be converted as a whole reads as zero.
// "12x" gives 0 rather than 12, and "2,5" gives 0 as an integer although it reads as 2.5 as a
// float.
TEST(ParamValues, StringParameterReadsLeniently) {
  const struct {
    const char16_t* text;
    bool boolean;
    Integer integer;
    Int64 int64;
    double number;
    // Currency counts ten-thousandths, so -42 is -420000. The largest Int64 has no room for that
    // factor and reads as 0.
    int64_t currency;  // scaled
  } cases[] = {
      {u"", false, 0, 0, 0, 0},
      {u"a", true, 0, 0, 0, 0},
      {u"N", false, 0, 0, 0, 0},
      {u"yes", false, 0, 0, 0, 0},
      {u"12x", false, 0, 0, 0, 0},
      {u"-42", false, -42, -42, -42, -420000},
      {u"2,5", false, 0, 0, 2.5, 25000},  // the platform's separator
      {u"9223372036854775807", false, 0, 9223372036854775807LL, 9223372036854775807.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    auto p = Make(TPmStringParameter::StaticClass());
    p->SetAsString(c.text);
    EXPECT_EQ(p->GetAsBoolean(), c.boolean);
    EXPECT_EQ(p->GetAsInteger(), c.integer);
    EXPECT_EQ(p->GetAsInt64(), c.int64);
    EXPECT_DOUBLE_EQ(p->GetAsFloat(), c.number);
    EXPECT_EQ(p->GetAsCurrency().Scaled, c.currency);
  }
  auto p = Make(TPmStringParameter::StaticClass());
  // False is written as "N", and the cases above show that only "A" in either case reads as true;
  // "yes" does not.
  p->SetAsBoolean(false);
  EXPECT_EQ(p->GetAsString(), u"N");
  p->SetAsFloat(0.5);
  EXPECT_EQ(p->GetAsString(), u"0,5");
  // The zero date is stored as empty text, and empty text reads back as zero, so the pair
  // round-trips.
  p->SetAsDateTime(TDateTime(0));
  EXPECT_EQ(p->GetAsString(), u"");
  EXPECT_EQ(p->GetAsDateTime().Value, 0);
  const TGUID g = "{00112233-4455-6677-8899-AABBCCDDEEFF}"_guid;
  p->SetAsGuid(g);
  // The packed GUID text has 26 characters and no braces or dashes. The usual braced form is not
  // recognised when read.
  EXPECT_EQ(p->GetAsString().size(), 26u);
  EXPECT_EQ(p->GetAsGuid(), g);
  p->SetAsString(u"{00112233-4455-6677-8899-AABBCCDDEEFF}");  // not packed: the null GUID
  EXPECT_TRUE(p->GetAsGuid().IsEmpty());
  p->SetAsVariant(Variant(7));
  EXPECT_EQ(p->GetAsVariant().VarType(), varUString);
  EXPECT_EQ(p->GetAsVariant().AsString(), u"7");
}

// The 32-bit setters and the full 64-bit value share one parameter here. Which setter ran last
// decides whether the value counts as full.
TEST(ParamValues, IntegerConversionsAndTheFull64BitValue) {
  auto p = Make(TPmIntegerParameter::StaticClass(), u"Qty");
  p->SetAsInteger(7);
  // 2147483648 is one above the largest Integer. The setter checks the range before it stores, so
  // the 7 is still there afterwards, and the smallest Integer is accepted.
  ExpectPmError([&] { p->SetAsInt64(2147483648LL); }, 12200,
                S("Metoda TPmIntegerParameter.SetAsInt64:\r\nDo parametru \"Qty\" nelze zapsat hodnotu typu \"Int64\", "
                  "která obsahuje větší hodnotu, než se vejde do typu Integer (2147483648)."));
  EXPECT_EQ(p->GetAsInteger(), 7);
  p->SetAsInt64(-2147483648LL);
  EXPECT_EQ(p->GetAsInt64(), -2147483648LL);

  // The full 64-bit accessors belong to the integer class itself, so the base pointer has to be
  // cast.
  auto* ip = static_cast<TPmIntegerParameter*>(p.get());
  ip->SetAsInteger(7);
  // The low 32 bits of 2^40 are zero, and the ordinary getters return 0 here, even GetAsInt64. The
  // whole value is available only through GetAsFullInt64, until a plain SetAsInteger ends that
  // state.
  ip->SetAsFullInt64(1LL << 40);
  EXPECT_TRUE(ip->IsFullInt64());
  EXPECT_EQ(ip->GetAsInteger(), 0);
  EXPECT_EQ(ip->GetAsInt64(), 0);
  EXPECT_EQ(ip->GetAsFullInt64(), 1LL << 40);
  ip->SetAsInteger(5);
  EXPECT_FALSE(ip->IsFullInt64());

  // Numbers are truncated toward zero and cut to their low 32 bits.
  p->SetAsFloat(-2.9);
  EXPECT_EQ(p->GetAsInteger(), -2);
  // 4294967298.5 is truncated to 2^32 + 2, whose low 32 bits are 2. Unlike SetAsInt64, this setter
  // does not raise when the number is too large.
  p->SetAsFloat(4294967298.5);
  EXPECT_EQ(p->GetAsInteger(), 2);
  p->SetAsCurrency(Currency::FromScaled(-19999));
  // -1.9999 loses its fraction and is stored as -1, which reads back as currency as -10000
  // ten-thousandths.
  EXPECT_EQ(p->GetAsInteger(), -1);
  EXPECT_EQ(p->GetAsCurrency(), Currency::FromScaled(-10000));
  EXPECT_THROW(p->SetAsFloat(NAN), EInvalidOp);

  // Empty text means zero, but other text that is no number raises and keeps the old value. The
  // string parameter reads the same text as 0 without raising.
  p->SetAsString(u"");
  EXPECT_EQ(p->GetAsInteger(), 0);
  p->SetAsInteger(9);
  EXPECT_THROW(p->SetAsString(u"12x"), EConvertError);
  EXPECT_EQ(p->GetAsString(), u"9");
  EXPECT_EQ(p->GetAsVariant().VarType(), varInteger);

  auto big = Make(TPmInt64Parameter::StaticClass(), u"Big");
  // The 64-bit class stores the value without complaint. The range check comes when it is read as
  // an Integer.
  big->SetAsInt64(2147483648LL);
  ExpectPmError([&] { big->GetAsInteger(); }, 12200,
                S("Metoda TPmInt64Parameter.GetAsInteger:\r\nData v parametru \"Big\" nelze číst jako typ \"Integer\", "
                  "data jsou typu \"Int64\" a obsahují větší hodnotu, než se vejde do typu Integer (2147483648)."));
  big->SetAsString(u"-9223372036854775808");
  EXPECT_EQ(big->GetAsInt64(), INT64_MIN);
  EXPECT_EQ(big->GetAsString(), u"-9223372036854775808");
  EXPECT_EQ(big->GetAsVariant().VarType(), varInt64);
  big->SetAsInteger(-5);
  EXPECT_EQ(big->GetAsInt64(), -5);
  big->SetAsFloat(-7.9);
  EXPECT_EQ(big->GetAsInt64(), -7);
  // 1e19 lies above the Int64 range of about 9.22e18 and raises; it is not cut to its low bits as
  // in the 32-bit class.
  EXPECT_THROW(big->SetAsFloat(1e19), EInvalidOp);
}

TEST(ParamValues, FloatAndCurrencyRoundHalfToEven) {
  const struct {
    double value;
    int64_t scaled;
  } cases[] = {{0.125, 1250}, {0.00005, 0}, {0.00025, 2}, {-0.00025, -2}, {-0.00005, 0}, {1.23456, 12346}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto f = Make(TPmFloatParameter::StaticClass());
    f->SetAsFloat(c.value);
    EXPECT_EQ(f->GetAsCurrency().Scaled, c.scaled);
    auto m = Make(TPmCurrencyParameter::StaticClass());
    m->SetAsFloat(c.value);
    EXPECT_EQ(m->GetAsCurrency().Scaled, c.scaled);
  }
  auto f = Make(TPmFloatParameter::StaticClass());
  f->SetAsFloat(0.125);
  // GetAsString follows the platform's decimal separator, while the normalised text uses a point
  // and so does not depend on the locale.
  EXPECT_EQ(f->GetAsString(), u"0,125");  // the platform's separator
  EXPECT_EQ(f->GetAsNormalizedString(), u"0.125");
  f->SetAsNormalizedString(u"2.5");
  EXPECT_EQ(f->GetAsFloat(), 2.5);
  f->SetAsNormalizedString(u"3,5");  // the platform's separator as the second try
  EXPECT_EQ(f->GetAsFloat(), 3.5);
  // The normalised setter turns unreadable text into 0, whereas SetAsString below raises and
  // leaves -3.7 in place.
  f->SetAsNormalizedString(u"abc");
  EXPECT_EQ(f->GetAsFloat(), 0);
  f->SetAsFloat(-3.7);
  EXPECT_EQ(f->GetAsInteger(), -3);
  EXPECT_THROW(f->SetAsString(u"x"), EConvertError);
  EXPECT_EQ(f->GetAsFloat(), -3.7);

  auto m = Make(TPmCurrencyParameter::StaticClass());
  m->SetAsCurrency(Currency::FromScaled(-19999));
  // Reading as an integer drops the fraction toward zero, so -1.9999 gives -1 and is not rounded
  // to -2.
  EXPECT_EQ(m->GetAsInteger(), -1);
  EXPECT_DOUBLE_EQ(m->GetAsFloat(), -1.9999);
  EXPECT_EQ(m->GetAsString(), u"-1,9999");
  EXPECT_EQ(m->GetAsNormalizedString(), u"-1.9999");
  m->SetAsString(u"");
  EXPECT_EQ(m->GetAsCurrency().Scaled, 0);
  m->SetAsInteger(3);
  EXPECT_EQ(m->GetAsCurrency().Scaled, 30000);

  // Floats compare by their normalised text across data types.
  auto s = Make(TPmStringParameter::StaticClass());
  // The text uses a point, which matches the normalised form of the float. Under ckBasic the two
  // differ because their data types do.
  s->SetAsString(u"0.5");
  f->SetAsFloat(0.5);
  EXPECT_TRUE(f->IsSame(s.get(), ckNormalized));
  EXPECT_FALSE(f->IsSame(s.get(), ckBasic));
}

TEST(ParamValues, DateTimeTexts) {
  auto d = Make(TPmDateTimeParameter::StaticClass());
  // A zero date reads as empty text, but the date class does not accept empty text back. The
  // string class differs in this.
  EXPECT_EQ(d->GetAsString(), u"");
  EXPECT_THROW(d->SetAsString(u""), EConvertError);
  // The whole part counts days and the fraction is the time of day, so .75 is 18:00 and reading as
  // an integer gives the day alone.
  d->SetAsFloat(45000.75);
  EXPECT_EQ(d->GetAsInteger(), 45000);
  EXPECT_EQ(d->GetAsNormalizedString(), u"45000.75");
  EXPECT_FALSE(d->GetAsString().empty());
  const String text = d->GetAsString();
  // Overwrites the value first, so that the check below can succeed only through the text.
  d->SetAsInteger(1);
  d->SetAsString(text);
  // One second is 1/86400 of a day; the text need not be more exact than that.
  EXPECT_NEAR(d->GetAsFloat(), 45000.75, 1.0 / 86400);
  EXPECT_EQ(d->GetAsVariant().VarType(), varDate);
}

TEST(ParamValues, BooleanAndGuidTexts) {
  auto b = Make(TPmBooleanParameter::StaticClass());
  // Just the single letter counts, in either case. "Ano" starts with it and still reads as false.
  for (const char16_t* t : {u"A", u"a"}) {
    b->SetAsString(t);
    EXPECT_TRUE(b->GetAsBoolean());
  }
  b->SetAsString(u"Ano");
  EXPECT_FALSE(b->GetAsBoolean());
  b->SetAsBoolean(true);
  EXPECT_EQ(b->GetAsString(), u"A");
  EXPECT_EQ(b->GetAsVariant().VarType(), varBoolean);

  auto g = Make(TPmGuidParameter::StaticClass());
  // The null GUID is packed as 26 zeros, not as empty text.
  EXPECT_EQ(g->GetAsString(), String(26, u'0'));
  // Text that is not in the packed form gives the null GUID without an error.
  g->SetAsString(u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_TRUE(g->GetAsGuid().IsEmpty());
  const TGUID v = "{6B0E4F6E-2C2A-4E0B-9C41-3F64E0D2A102}"_guid;
  g->SetAsGuid(v);
  const String packed = g->GetAsString();
  // The digits 0 to 5 and the letters A to Z make 32 symbols of 5 bits each, so 26 characters
  // cover 130 bits, enough for the 128 of a GUID.
  for (Char c : packed) EXPECT_TRUE((c >= u'0' && c <= u'5') || (c >= u'A' && c <= u'Z'));
  // Clears the value, so that the variant alone can bring it back.
  g->SetAsGuid(TGUID());
  g->SetAsVariant(Variant(packed));
  EXPECT_EQ(g->GetAsGuid(), v);
}

TEST(ParamValues, RawBytesTextHexAndVariants) {
  auto r = Make(TPmVarBytesParameter::StaticClass());
  r->SetAsString(S("žluť"));
  // Text is stored as one byte per character in the national code page, so four letters take four
  // bytes. A character outside that page is lost, as the next check shows.
  EXPECT_EQ(r->GetAsBytes().size(), 4u);
  EXPECT_EQ(U8(r->GetAsString()), "žluť");
  r->SetAsString(S("Ж"));  // not in the national code page
  EXPECT_NE(U8(r->GetAsString()), "Ж");

  r->SetAsHex(u"0aFf7");  // a last odd digit is ignored
  EXPECT_EQ(r->GetAsBytes(), (TBytes{0x0A, 0xFF}));
  EXPECT_EQ(r->GetAsHex(), u"0AFF");
  EXPECT_EQ(r->GetAsNormalizedString(), u"0AFF");
  ExpectError<EHexadecimalConversion>([&] { r->SetAsHex(u"0G"); }, S("Řetězec obsahuje neplatné hexadecimální znaky."));
  // The whole text is checked before anything is stored: after the bad digit the earlier two bytes
  // are still there.
  EXPECT_EQ(r->GetAsBytes(), (TBytes{0x0A, 0xFF}));

  const Variant v = r->GetAsVariant();
  EXPECT_EQ(v.VarType(), varArray | varByte);
  EXPECT_EQ(v.ArrayLowBound(1), 0);
  EXPECT_EQ(v.ArrayHighBound(1), 1);
  auto other = Make(TPmBytesParameter::StaticClass());
  other->SetAsVariant(v);
  EXPECT_EQ(other->GetAsBytes(), (TBytes{0x0A, 0xFF}));
  // An array of ordinary variants is accepted as well as a byte array, each element becoming one
  // byte.
  other->SetAsVariant(Variant::ArrayOf({Variant(1), Variant(2), Variant(3)}));
  EXPECT_EQ(other->GetAsBytes(), (TBytes{1, 2, 3}));
  other->SetAsVariant(Variant(5));  // no array: no bytes
  EXPECT_TRUE(other->GetAsBytes().empty());

  // The raw class takes the size but not the bytes.
  auto raw = Make(TPmRawParameter::StaticClass());
  // The parameter grows from one byte to three. The 9 stays and the new bytes are zero, since the
  // values in the variant are not taken over.
  raw->SetAsBytes({9});
  raw->SetAsVariant(Variant::FromBytes({1, 2, 3}));
  EXPECT_EQ(raw->GetAsBytes(), (TBytes{9, 0, 0}));
}

TEST(ParamValues, BytesAndMemosToAndFromStreams) {
  // The stream starts with ten other bytes, and only the three saved ones remain, so saving
  // replaces the content and does not append or overwrite in place.
  TOwned<TBytesStream> s(New<TBytesStream>(TBytes(10, 0xEE)));
  auto r = Make(TPmBytesParameter::StaticClass());
  r->SetAsBytes({1, 2, 3});
  static_cast<TPmRawParameter*>(r.get())->SaveDataToStream(s.get());
  EXPECT_EQ(ToHex(s->Bytes()), "01 02 03");
  auto back = Make(TPmRawParameter::StaticClass());
  static_cast<TPmRawParameter*>(back.get())->LoadDataFromStream(s.get());
  EXPECT_EQ(back->GetAsBytes(), (TBytes{1, 2, 3}));

  // Memo data is UTF-16 with the low byte first: 41 00 is A and 0D 01 is U+010D. The single byte
  // left over at the end is ignored.
  TOwned<TBytesStream> m(New<TBytesStream>(TBytes{0x41, 0x00, 0x0D, 0x01, 0x7A}));
  auto memo = Make(TPmMemoParameter::StaticClass());
  static_cast<TPmCustomMemoParameter*>(memo.get())->LoadDataFromStream(m.get());
  EXPECT_EQ(memo->GetAsString(), u"A\u010D");
  memo->SetAsString(u"xy");
  static_cast<TPmCustomMemoParameter*>(memo.get())->SaveDataToStream(m.get());
  EXPECT_EQ(ToHex(m->Bytes()), "78 00 79 00");

  const String file = UTF8ToString(::testing::TempDir()) + u"pm_memo_param.bin";
  static_cast<TPmCustomMemoParameter*>(memo.get())->SaveDataToFile(file);
  // The file holds the bare text with no class id, so another memo class can load what this one
  // saved.
  auto loaded = Make(TPmFmtMemoParameter::StaticClass());
  static_cast<TPmCustomMemoParameter*>(loaded.get())->LoadDataFromFile(file);
  EXPECT_EQ(loaded->GetAsString(), u"xy");
  static_cast<TPmRawParameter*>(r.get())->SaveDataToFile(file);
  static_cast<TPmRawParameter*>(back.get())->LoadDataFromFile(file);
  EXPECT_EQ(back->GetAsBytes(), (TBytes{1, 2, 3}));
  std::remove(StringToUTF8(file).c_str());
}

// Runs with ARC on and off, because the variant form of an object parameter depends on that global
// switch. The switch is put back at the end of each pass.
TEST(ParamValues, ObjectParametersReferWithoutOwning) {
  for (bool arc : {true, false}) {
    SCOPED_TRACE(arc);
    const bool saved = ARCEnabled;
    ARCEnabled = arc;
    TOwned<TTestPlainA> obj(New<TTestPlainA>());
    {
      auto p = Make(TPmObjectParameter::StaticClass(), u"o");
      EXPECT_EQ(p->GetAsObject(), nullptr);
      EXPECT_EQ(p->GetAsString(), u"");
      p->SetAsObject(obj.get());
      EXPECT_EQ(p->GetAsObject(), obj.get());
      EXPECT_EQ(p->GetAsString(), u"TTestPlainA");
      EXPECT_EQ(TARCData::IsARC(p->GetAsVariant()), arc);

      auto q = Make(TPmObjectParameter::StaticClass(), u"q");
      // Assign copies the reference and the name, so both parameters now point at one object. A
      // source of another class is refused with 1301.
      q->Assign(p.get());
      EXPECT_EQ(q->Name(), u"o");
      EXPECT_EQ(q->GetAsObject(), obj.get());
      EXPECT_TRUE(q->IsSame(p.get(), ckStructure));
      auto s = Make(TPmStringParameter::StaticClass());
      ExpectPmError([&] { q->Assign(s.get()); }, 1301, S("Chyba v přiřazení parametru"));

      q->ClearData();
      EXPECT_EQ(q->GetAsObject(), nullptr);
      // Without an object the variant is Empty under ARC but not otherwise, so callers cannot test
      // for a missing object by IsEmpty alone in both modes.
      EXPECT_EQ(q->GetAsVariant().IsEmpty(), arc);
    }
    // Freeing the parameters left the object alone; the owner frees it once.
    EXPECT_EQ(obj->ClassName(), u"TTestPlainA");
    ARCEnabled = saved;
  }
}

// Two interface parameters are the same when they hold the same reference, so copying makes them
// equal and setting another object makes them differ. Clearing drops the reference and leaves
// null.
TEST(ParamValues, InterfaceParametersHoldOneCountedReference) {
  IPtr<IInterface> a(New<TDummyIntf>()), b(New<TDummyIntf>());
  auto p = Make(TPmInterfaceParameter::StaticClass(), u"i");
  p->SetAsInterface(a);
  EXPECT_EQ(p->GetAsInterface().get(), a.get());
  EXPECT_EQ(p->GetAsString(), u"");
  // The interface class has no variant form, unlike the object class, which does.
  ExpectPmError([&] { p->GetAsVariant(); }, 9, S("Funkce není podporována"));
  auto q = Make(TPmInterfaceParameter::StaticClass(), u"j");
  q->Assign(p.get());
  EXPECT_TRUE(q->IsSame(p.get(), ckBasic));
  q->SetAsInterface(b);
  EXPECT_FALSE(q->IsSame(p.get(), ckBasic));
  q->ClearData();
  EXPECT_EQ(q->GetAsInterface().get(), nullptr);
  auto s = Make(TPmStringParameter::StaticClass());
  ExpectPmError([&] { q->Assign(s.get()); }, 1301, S("Chyba v přiřazení parametru"));
}

TEST(ParamValues, StringsCompareIgnoringCaseByTheLocaleUnderAnsi) {
  auto a = Make(TPmStringParameter::StaticClass());
  auto b = Make(TPmStringParameter::StaticClass());
  a->SetAsString(S("ŽLUŤ ABC"));
  b->SetAsString(S("žluť abc"));
  EXPECT_FALSE(a->IsSame(b.get(), ckBasic));
  EXPECT_TRUE(a->IsSame(b.get(), ckAnsi));
  // Ignoring case does not mean ignoring diacritics: t and ť remain different letters.
  b->SetAsString(S("žlut abc"));
  EXPECT_FALSE(a->IsSame(b.get(), ckAnsi));
}

}  // namespace
