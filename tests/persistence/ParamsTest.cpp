// Parameter trees: their stream layout, creation by data type, copying and comparison.
#include <functional>

#include "common/TestSupport.h"
#include "persistence/TestNodes.h"
#include "persistence/uParams.h"
#include "runtime/uThreadFinalizers.h"

namespace {

// Fixes the byte layout of a small tree, so that stored blobs stay readable. Any change in the
// order or the size of a field makes this fail.
TEST(Params, TheSettingsBlobExampleIsByteExact) {
  TOwned<TPmParameters> root(New<TPmParameters>());
  // New takes the class directly and NewFromDataType looks it up from the data type. Both append
  // to the list and return the new member, which the list owns.
  root->New(TPmStringParameter::StaticClass(), u"ExportPath")->SetAsString(u"C:\\x");
  root->NewFromDataType(dtBoolean, u"TrimZeros")->SetAsBoolean(true);
  const char* expected =
      "02 01 12 00 00 00 00 00 02 02"
      " 02 02 06 0A 45 78 70 6F 72 74 50 61 74 68 00 02 00 06 04 43 3A 5C 78"
      " 02 03 06 09 54 72 69 6D 5A 65 72 6F 73 00 02 00 09";
  const TBytes image = root->SaveToBytes();
  EXPECT_EQ(image.size(), 50u);
  EXPECT_EQ(ToHex(image), ToHex(Hex(expected)));

  TOwned<TPmParameters> back(New<TPmParameters>());
  back->LoadFromBytes(image);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->GetParam(0)->ClassType(), TPmStringParameter::StaticClass());
  // Names are found whatever their case, though they are stored as written.
  EXPECT_EQ(back->ParamByName(u"exportpath")->GetAsString(), u"C:\\x");
  EXPECT_TRUE(back->ParamByName(u"TRIMZEROS")->GetAsBoolean());
  // An unknown name gives -1 from IndexOfName instead of raising.
  EXPECT_EQ(back->IndexOfName(u"none"), -1);
  EXPECT_EQ(ToHex(back->SaveToBytes()), ToHex(image));
}

// One parameter alone, unnamed: id, 12 00 00 00 00, kind 00, 02 00, then its value.
TEST(Params, EachClassWritesItsIdAndValueForm) {
  // Each entry gives the class id and, after the bar, the value bytes. The header in between is
  // the same for all of them and is put in by the loop. A class without a value has no bar.
  const struct {
    TClass cls;
    std::function<void(TPmParameter*)> set;
    const char* hex;
  } cases[] = {
      {TPmParameter::StaticClass(), nullptr, "04 1D F0 00 00"},
      {TPmParameters::StaticClass(), nullptr, "02 01"},
      {TPmStringParameter::StaticClass(), [](TPmParameter* p) { p->SetAsString(u"Ab"); }, "02 02 | 06 02 41 62"},
      {TPmMemoParameter::StaticClass(), [](TPmParameter* p) { p->SetAsString(S("Řeč")); },
       "02 1E | 14 05 00 00 00 C5 98 65 C4 8D"},
      {TPmFmtMemoParameter::StaticClass(), nullptr, "02 1F | 12 00 00 00 00"},
      {TPmBooleanParameter::StaticClass(), [](TPmParameter* p) { p->SetAsBoolean(false); }, "02 03 | 08"},
      {TPmIntegerParameter::StaticClass(), [](TPmParameter* p) { p->SetAsInteger(-300); }, "02 04 | 03 D4 FE"},
      {TPmIntegerParameter::StaticClass(),
       [](TPmParameter* p) { static_cast<TPmIntegerParameter*>(p)->SetAsFullInt64(0x123456789LL); },
       "02 04 | 04 89 67 45 23"},  // the low 32 bits only
      {TPmWordParameter::StaticClass(), [](TPmParameter* p) { p->SetAsInteger(70000); }, "02 42 | 04 70 11 01 00"},
      {TPmSmallIntParameter::StaticClass(), [](TPmParameter* p) { p->SetAsInteger(5); }, "02 43 | 02 05"},
      {TPmInt64Parameter::StaticClass(), [](TPmParameter* p) { p->SetAsInt64(2147483647); },
       "04 1E F0 00 00 | 04 FF FF FF 7F"},
      {TPmInt64Parameter::StaticClass(), [](TPmParameter* p) { p->SetAsInt64(2147483648LL); },
       "04 1E F0 00 00 | 13 00 00 00 80 00 00 00 00"},
      {TPmFloatParameter::StaticClass(), [](TPmParameter* p) { p->SetAsFloat(1.0); },
       "02 05 | 05 00 00 00 00 00 00 00 80 FF 3F"},
      {TPmCurrencyParameter::StaticClass(), [](TPmParameter* p) { p->SetAsCurrency(Currency::FromScaled(15000)); },
       "02 06 | 98 3A 00 00 00 00 00 00"},
      {TPmDateTimeParameter::StaticClass(), [](TPmParameter* p) { p->SetAsDateTime(TDateTime(1.5)); },
       "02 07 | 00 00 00 00 00 00 F8 3F"},
      {TPmDateParameter::StaticClass(), nullptr, "02 44 | 00 00 00 00 00 00 00 00"},
      {TPmTimeParameter::StaticClass(), nullptr, "02 45 | 00 00 00 00 00 00 00 00"},
      {TPmGuidParameter::StaticClass(),
       [](TPmParameter* p) { p->SetAsGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}"_guid); },
       "02 1A | 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF"},
      {TPmRawParameter::StaticClass(), [](TPmParameter* p) { p->SetAsBytes({1, 2}); }, "02 1B | 02 02 01 02"},
      {TPmBytesParameter::StaticClass(), nullptr, "02 1C | 02 00"},
      {TPmVarBytesParameter::StaticClass(), [](TPmParameter* p) { p->SetAsBytes({9}); }, "02 1D | 02 01 09"},
      {TPmGraphicParameter::StaticClass(), nullptr, "02 20 | 02 00"},
      {TPmTypedBinaryParameter::StaticClass(), nullptr, "02 21 | 02 00"},
      {TPmCursorParameter::StaticClass(), nullptr, "02 22 | 02 00"},
  };
  // The cases also fix how the size of a value is chosen: 2147483647 takes the 32-bit form even in
  // the Int64 class and 2147483648 the 64-bit one, while 70000 in a word parameter is written
  // whole and not cut to 16 bits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    TOwned<TPmParameter> p(TPmParameter::CreateParam(c.cls, u""));
    if (c.set) c.set(p.get());
    std::string hex = c.hex;
    const auto bar = hex.find('|');
    // Rebuilds the full image. Without a bar the header simply ends it; otherwise the header goes
    // between the id and the value.
    hex = bar == std::string::npos ? hex + " 12 00 00 00 00 00 02 00"
                                   : hex.substr(0, bar) + " 12 00 00 00 00 00 02 00 " + hex.substr(bar + 1);
    const TBytes image = p->SaveToBytes();
    EXPECT_EQ(ToHex(image), ToHex(Hex(hex)));
    // The target starts with the name "x", so the empty name below proves that the load overwrote
    // it.
    TOwned<TPmParameter> back(TPmParameter::CreateParam(c.cls, u"x"));
    back->LoadFromBytes(image);
    EXPECT_EQ(back->Name(), u"");
    EXPECT_EQ(ToHex(back->SaveToBytes()), ToHex(image));
    EXPECT_TRUE(back->IsSame(p.get(), ckBasic));
  }
}

// Members can hang below any parameter and not just below lists: the integer here carries its own
// value, a kind and a nested blob, and all three must survive the stream.
TEST(Params, TreesRoundTripWithKindsAndNesting) {
  TOwned<TPmParameters> root(New<TPmParameters>());
  auto* list = root->NewFromDataType(dtList, u"RollComboEdits")->AsList();
  list->NewFromDataType(dtString, u"1")->SetAsString(u"a");
  list->NewFromDataType(dtString, u"2")->SetAsString(S("žluť"));
  auto* k = root->NewFromDataType(dtInteger, u"DriverKind");
  k->SetAsInteger(3);
  k->SetKind(pkInputOutput);
  k->AsList()->NewFromDataType(dtBlob, u"nested")->SetAsBytes({1, 2, 3});
  TOwned<TPmParameters> back(New<TPmParameters>());
  back->LoadFromBytes(root->SaveToBytes());
  EXPECT_TRUE(back->IsSame(root.get(), ckBasic));
  EXPECT_EQ(back->GetParam(1)->Kind(), pkInputOutput);
  EXPECT_EQ(back->GetParam(0)->Kind(), pkUnknown);
  TPmParameter* nested = back->GetParam(1)->AsList()->GetParam(0);
  EXPECT_EQ(nested->ClassType(), TPmVarBytesParameter::StaticClass());
  // A blob is created as a var-bytes parameter, so dtBlob itself does not come back as the data
  // type.
  EXPECT_EQ(nested->DataType(), dtVarBytes);
  EXPECT_EQ(nested->GetAsBytes(), (TBytes{1, 2, 3}));
  EXPECT_EQ(back->GetParam(0)->AsList()->GetParam(1)->GetAsString(), S("žluť"));
}

// Reloading into a tree reuses the members whose class matches; the result must be what
// a fresh load gives, whatever the two trees have in common.
TEST(Params, ReloadingATreeGivesWhatAFreshLoadGives) {
  // The first tree has 24 bytes-worthy cases in miniature: a long text, a GUID with a value and a
  // list of 20 members alternating between string and float, so that shorter or empty values must
  // replace them later.
  TOwned<TPmParameters> a(New<TPmParameters>());
  a->NewFromDataType(dtString, u"first")->SetAsString(u"a fairly long text value");
  a->NewFromDataType(dtInteger, u"second")->SetAsInteger(-7);
  auto* list = a->NewFromDataType(dtList, u"list")->AsList();
  for (int i = 0; i < 20; ++i) list->NewFromDataType(i % 2 ? dtFloat : dtString, u"m" + IntToStr(i));
  a->NewFromDataType(dtGuid, u"guid")->SetAsGuid("{8E0B7B1C-3F0E-4F57-9C2A-5D7A3E61B0C4}"_guid);
  a->NewFromDataType(dtInteger, u"kept")->SetAsInteger(5);

  // Lined up against the first tree by position: the same class with another value, another class,
  // a list that shrinks from 20 members to 1, a GUID without a value, and 30 members more at the
  // end.
  TOwned<TPmParameters> b(New<TPmParameters>());
  b->NewFromDataType(dtString, u"F")->SetAsString(S("žluť"));  // same class, other value
  b->NewFromDataType(dtFloat, u"second")->SetAsFloat(2.5);      // other class
  auto* blist = b->NewFromDataType(dtList, u"list")->AsList();
  blist->NewFromDataType(dtString, u"only");
  b->NewFromDataType(dtGuid, u"guid")->SetKind(pkOutput);       // null value now
  for (int i = 0; i < 30; ++i) b->NewFromDataType(dtBoolean, u"b" + IntToStr(i))->SetAsBoolean(i % 3 == 0);
  TOwned<TPmParameters> empty(New<TPmParameters>());

  const TBytes imageA = a->SaveToBytes(), imageB = b->SaveToBytes(), imageEmpty = empty->SaveToBytes();
  TOwned<TPmParameters> tree(New<TPmParameters>());
  TOwned<TPmParameter> removed;
  // The order makes the tree shrink, grow, empty itself and fill again, so that members are
  // reused, replaced, dropped and created in turn.
  for (const TBytes* image : {&imageA, &imageB, &imageA, &imageEmpty, &imageB, &imageA}) {
    // Runs once, just before the second tree is loaded for the first time, while the tree still
    // holds the members of the first.
    if (!removed && image == &imageB) removed.reset(tree->ParamByName(u"kept"));
    // The member now has two owners, so it must leave the tree before the load, which could
    // otherwise reuse or free it. After that its owner is null and this line does nothing.
    if (removed && removed->Owner()) tree->Remove(removed.get());
    tree->LoadFromBytes(*image);
    TOwned<TPmParameters> fresh(New<TPmParameters>());
    fresh->LoadFromBytes(*image);
    EXPECT_EQ(ToHex(tree->SaveToBytes()), ToHex(*image));
    // The byte comparison covers the values; this one and the loop below check that reused members
    // match new ones in class, owner and state.
    EXPECT_TRUE(tree->IsSame(fresh.get(), ckStructure));
    for (Integer i = 0; i < tree->Count(); ++i) {
      EXPECT_EQ(tree->GetParam(i)->ClassType(), fresh->GetParam(i)->ClassType());
      EXPECT_EQ(tree->GetParam(i)->Owner(), tree.get());
      EXPECT_EQ(tree->GetParam(i)->State(), 0);
    }
  }
  // A member taken out before a reload is the caller's and keeps its value.
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->Owner(), nullptr);
  EXPECT_EQ(removed->GetAsInteger(), 5);

  // A reload that fails leaves a whole tree, which loads again.
  for (size_t cut : {size_t{12}, imageB.size() / 2, imageB.size() - 1}) {
    SCOPED_TRACE(cut);
    tree->LoadFromBytes(imageA);
    const TBytes part(imageB.begin(), imageB.begin() + static_cast<std::ptrdiff_t>(cut));
    // The failed load may leave members of both trees behind. What matters is that the tree can
    // still be saved and loaded, which the next steps do.
    EXPECT_THROW(tree->LoadFromBytes(part), EReadError);
    (void)tree->SaveToBytes();
    tree->LoadFromBytes(imageB);
    EXPECT_EQ(ToHex(tree->SaveToBytes()), ToHex(imageB));
  }
}

// Goes through every data type, so a type added to the enumeration without a class fails here.
// Three types have none and must raise 1300.
TEST(Params, CreationByDataType) {
  for (int i = 0; i < PmDataTypeCount; ++i) {
    const auto dt = static_cast<TPmDataType>(i);
    SCOPED_TRACE(U8(DataTypeNames[i]));
    if (dt == dtUnknown || dt == dtBCD || dt == dtAutoInc) {
      ExpectPmError([&] { TPmParameter::CreateFromDataType(dt, u"x"); }, 1300, S("Nepodporovaný typ dat parametru"));
      continue;
    }
    TOwned<TPmParameter> p(TPmParameter::CreateFromDataType(dt, u"x"));
    // The parameter reports the data type of its class, which differs from the requested type for
    // blobs alone.
    EXPECT_EQ(p->DataType(), dt == dtBlob ? dtVarBytes : dt);
    EXPECT_EQ(p->Name(), u"x");
    EXPECT_EQ(p->Kind(), pkUnknown);
  }
  ExpectPmError([] { TPmParameter::CreateFromDataType(static_cast<TPmDataType>(26), u""); }, 1300,
                S("Nepodporovaný typ dat parametru"));
  TOwned<TPmParameters> root(New<TPmParameters>());
  // The class is looked up before anything is added, so a failed call leaves the list empty.
  ExpectPmError([&] { root->NewFromDataType(dtBCD, u"x"); }, 1300, S("Nepodporovaný typ dat parametru"));
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(U8(DataTypeCaptions[dtInt64]), "Celé číslo 64 bitové");
  EXPECT_EQ(U8(ParamKindCaptions[pkInputOutput]), "Input/Output");
}

// A list has no value of its own to read, and a boolean does not take integers. Both are reported
// by code 9 and not as a conversion error.
TEST(Params, AccessorsOutsideTheValueRaiseNotSupported) {
  TOwned<TPmParameters> list(New<TPmParameters>());
  ExpectPmError([&] { list->GetAsString(); }, 9, S("Funkce není podporována"));
  TOwned<TPmParameter> b(TPmParameter::CreateFromDataType(dtBoolean, u""));
  ExpectPmError([&] { b->SetAsInteger(1); }, 9, S("Funkce není podporována"));
}

// These classes can be created and used in memory, but they have no class id to write. Saving
// fails when it reaches the member, not when the member is added.
TEST(Params, UnstreamableMembersFailWith1750) {
  for (TClass cls : {TPmObjectParameter::StaticClass(), TPmInterfaceParameter::StaticClass(),
                     TPmCustomMemoParameter::StaticClass()}) {
    TOwned<TPmParameters> root(New<TPmParameters>());
    root->New(cls, u"x");
    TOwned<TBytesStream> s(New<TBytesStream>());
    ExpectPmError([&] { root->SaveToStream(s.get()); }, 1750, S("Perzistentní třída není registrována"));
    // The bytes written before the failure are in the stream.
    EXPECT_EQ(ToHex(s->Bytes()), "02 01 12 00 00 00 00 00 02 01");
  }
  TOwned<TPmParameter> obj(TPmParameter::CreateFromDataType(dtObject, u""));
  TOwned<TBytesStream> s(New<TBytesStream>());
  // Declared after the stream, so the writer is destroyed first and never outlives the stream it
  // writes to.
  TOwned<TPmWriter> w(New<TPmWriter>(s.get(), PmFilerBufferSize));
  // Writing the value alone skips the class id, so the error comes from the class having no stream
  // form for its value: code 9 instead of 1750.
  ExpectPmError([&] { obj->WriteDataOnly(w.get()); }, 9, S("Funkce není podporována"));
}

TEST(Params, BadStreamsRaiseTheStreamErrorsAndKeepWhatWasRead) {
  // A root with two members, the second of an id that nothing is registered under.
  TOwned<TPmParameters> root(New<TPmParameters>());
  // The first member is complete and stays in the tree. The second fails on its class id, before a
  // parameter could be created for it.
  ExpectPmError(
      [&] { root->LoadFromBytes(Hex("02 01 12 00 00 00 00 00 02 02 02 02 06 01 61 00 02 00 06 00 04 39 30 00 00")); },
      1750, S("Perzistentní třída není registrována"));
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(root->GetParam(0)->Name(), u"a");

  // Each image breaks one thing: the tag of a value, a count or a length larger than the data, a
  // negative length, or a missing byte. A wrong tag or a negative length gives one message,
  // running out of data the other.
  const struct {
    const char* hex;
    const char16_t* message;
  } cases[] = {
      {"02 01 12 00 00 00 00 00 02 01 02 03 12 00 00 00 00 00 02 00 02 01", u"Invalid property value"},  // bool tag
      {"02 01 12 00 00 00 00 00 04 FF FF FF 7F", u"Stream read error"},                  // count beyond the stream
      {"02 01 06 FF 41 42", u"Stream read error"},                                        // name beyond the stream
      {"02 1B 12 00 00 00 00 00 02 00 04 00 00 00 40 01", u"Stream read error"},          // byte count too large
      {"02 1B 12 00 00 00 00 00 02 00 02 FF", u"Invalid property value"},                 // negative byte count
      {"02 01 12 00 00 00 00", u"Stream read error"},                                     // no kind byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    const TBytes image = Hex(c.hex);
    // The second byte tells the raw class from the list class, so each image is loaded into a
    // parameter of the class it was written for.
    TOwned<TPmParameter> p(TPmParameter::CreateParam(
        FindPersistentClass(image[1] == 0x1B ? PmParamClassId::RawParam : PmParamClassId::Parameters), u""));
    ExpectError<EReadError>([&] { p->LoadFromBytes(image); }, c.message);
  }
}

// Between different classes Assign copies the bytes of the value and does not convert them. Name,
// kind and members are copied too, and the target's old members go.
TEST(Params, AssignCopiesValueBytesMembersKindAndName) {
  TOwned<TPmParameter> s(TPmParameter::CreateFromDataType(dtString, u"src"));
  s->SetAsString(u"AB");
  s->SetKind(pkOutput);
  s->AsList()->NewFromDataType(dtInteger, u"m")->SetAsInteger(7);
  TOwned<TPmParameter> i(TPmParameter::CreateFromDataType(dtInteger, u"dst"));
  i->AsList()->NewFromDataType(dtString, u"old");
  i->Assign(s.get());
  // "AB" is 41 00 42 00 in memory, and read as a 32-bit integer with the low byte first that is
  // 0x00420041.
  EXPECT_EQ(i->GetAsInteger(), 0x00420041);  // the first 4 bytes of the UTF-16 text
  EXPECT_EQ(i->Name(), u"src");
  EXPECT_EQ(i->Kind(), pkOutput);
  ASSERT_EQ(i->Count(), 1);
  EXPECT_EQ(i->AsList()->GetParam(0)->Name(), u"m");

  // nil clears the value only.
  i->Assign(nullptr);
  EXPECT_EQ(i->GetAsInteger(), 0);
  EXPECT_EQ(i->Name(), u"src");
  EXPECT_EQ(i->Count(), 1);

  TOwned<TTestPlainA> plain(New<TTestPlainA>());
  // An object that is not a parameter at all is refused with 1301.
  ExpectPmError([&] { i->Assign(plain.get()); }, 1301, S("Chyba v přiřazení parametru"));

  // A full 64-bit integer goes only into an integer parameter.
  TOwned<TPmIntegerParameter> full(New<TPmIntegerParameter>());
  // 0x100000005 does not fit in 32 bits, so a byte copy into another class would lose part of it.
  // The word parameter takes it because it is an integer parameter as well.
  full->SetAsFullInt64(0x100000005LL);
  TOwned<TPmParameter> word(TPmParameter::CreateFromDataType(dtWord, u""));
  word->Assign(full.get());
  EXPECT_EQ(static_cast<TPmIntegerParameter*>(word.get())->GetAsFullInt64(), 0x100000005LL);
  // The cast is checked before the target is touched, so the string keeps its text.
  EXPECT_THROW(s->Assign(full.get()), EInvalidCast);
  EXPECT_EQ(s->GetAsString(), u"AB");

  // Bytes into the raw class itself stay as they were; a short value fills a long one with zeros.
  TOwned<TPmParameter> raw(TPmParameter::CreateParam(TPmRawParameter::StaticClass(), u""));
  raw->SetAsBytes({1});
  raw->Assign(s.get());
  EXPECT_EQ(raw->GetAsBytes(), TBytes{1});
  TOwned<TPmParameter> guid(TPmParameter::CreateFromDataType(dtGuid, u""));
  TOwned<TPmParameter> b(TPmParameter::CreateFromDataType(dtBoolean, u""));
  b->SetAsBoolean(true);
  // The boolean fills the first byte with 1 and the rest of the 16 becomes zero, so D1, which is
  // stored low byte first, reads as 1.
  guid->Assign(b.get());
  EXPECT_EQ(guid->GetAsGuid().D1, 1u);
}

// Rows copy their values parameter by parameter: the same class takes a shorter path that
// must leave what the byte copy leaves.
TEST(Params, AssignBetweenParametersOfTheSameClassMatchesTheByteCopy) {
  // Covers fixed-size values and texts, including an empty text that has to replace a longer one.
  const struct {
    TPmDataType type;
    std::function<void(TPmParameter*)> set;
  } cases[] = {
      {dtString, [](TPmParameter* p) { p->SetAsString(u"Položka číslo 12"); }},
      {dtString, [](TPmParameter* p) { p->SetAsString(u""); }},
      {dtInteger, [](TPmParameter* p) { p->SetAsInteger(-5); }},
      {dtWord, [](TPmParameter* p) { p->SetAsInteger(65535); }},
      {dtFloat, [](TPmParameter* p) { p->SetAsFloat(-0.25); }},
      {dtDateTime, [](TPmParameter* p) { p->SetAsDateTime(TDateTime(45000.5)); }},
      {dtDate, [](TPmParameter* p) { p->SetAsDateTime(TDateTime(45000.0)); }},
      {dtMemo, [](TPmParameter* p) { p->SetAsString(u"line\r\nline"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(DataTypeNames[c.type]));
    TOwned<TPmParameter> src(TPmParameter::CreateFromDataType(c.type, u"Src"));
    c.set(src.get());
    src->SetKind(pkInputOutput);
    // The target holds a stale value, another name and a member that must go.
    TOwned<TPmParameter> dst(TPmParameter::CreateFromDataType(c.type, u"Dst"));
    // The stale value is set as an integer for every case, so a data type added to the table must
    // answer SetAsInteger.
    dst->SetAsInteger(9);
    dst->AsList()->NewFromDataType(dtInteger, u"stale");
    dst->Assign(src.get());
    EXPECT_TRUE(dst->IsSame(src.get(), ckBasic));
    // Equal sizes show that nothing of the stale value is left behind the new one.
    EXPECT_EQ(dst->DataSize(), src->DataSize());
    EXPECT_EQ(dst->Name(), u"Src");
    EXPECT_EQ(dst->Kind(), pkInputOutput);
    EXPECT_EQ(dst->Count(), 0);
  }

  // A 32-bit value clears the high half a full value left; a full value moves whole.
  TOwned<TPmIntegerParameter> i(New<TPmIntegerParameter>());
  // The high half is 7 and the low half 0, so a copy of the low 32 bits alone would leave the 7
  // behind.
  i->SetAsFullInt64(0x700000000LL);
  TOwned<TPmIntegerParameter> small(New<TPmIntegerParameter>());
  small->SetAsInteger(-1);
  i->Assign(small.get());
  EXPECT_FALSE(i->IsFullInt64());
  // The -1 fills the low half only. Read as a full value it is 0xFFFFFFFF and not -1, since the
  // high half is cleared and the sign is not extended.
  EXPECT_EQ(i->GetAsFullInt64(), 0xFFFFFFFFLL);
  TOwned<TPmIntegerParameter> full(New<TPmIntegerParameter>());
  full->SetAsFullInt64(-0x100000001LL);
  i->Assign(full.get());
  EXPECT_TRUE(i->IsFullInt64());
  EXPECT_EQ(i->GetAsFullInt64(), -0x100000001LL);
}

TEST(Params, AssignFromItselfOrFromItsOwnMemberLosesNothing) {
  TOwned<TPmParameters> root(New<TPmParameters>());
  root->SetName(u"root");
  auto* child = root->NewFromDataType(dtList, u"child");
  child->AsList()->NewFromDataType(dtString, u"leaf")->SetAsString(u"v");
  // A plain copy would clear the members first and then find nothing to copy, because source and
  // target are the same tree.
  root->Assign(root.get());
  ASSERT_EQ(root->Count(), 1);
  // The child's name and members must be taken over before the root's old members are freed, or
  // they would be read from freed memory. The leaf then sits directly below the root.
  root->Assign(child);  // the source is freed with the old members
  EXPECT_EQ(root->Name(), u"child");
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(root->GetParam(0)->GetAsString(), u"v");
}

// Clone copies the members too. Changing and then deleting one in the copy must leave the
// original's member alive with its old value.
TEST(Params, ClonesAreIndependent) {
  TOwned<TPmParameters> root(New<TPmParameters>());
  root->NewFromDataType(dtString, u"a")->SetAsString(u"1");
  TOwned<TPmParameters> copy(root->Clone());
  EXPECT_EQ(copy->ClassType(), TPmParameters::StaticClass());
  EXPECT_TRUE(copy->IsSame(root.get(), ckBasic));
  copy->GetParam(0)->SetAsString(u"2");
  copy->Delete(0);
  EXPECT_EQ(root->GetParam(0)->GetAsString(), u"1");
}

TEST(Params, Comparison) {
  // Builds a root with one list that holds one string, both under the given name, so that a single
  // argument changes the names on two levels.
  const auto tree = [](const char16_t* name, const char16_t* value) {
    TOwned<TPmParameters> r(New<TPmParameters>());
    auto* l = r->NewFromDataType(dtList, name);
    l->AsList()->NewFromDataType(dtString, name)->SetAsString(value);
    return r;
  };
  TOwned<TPmParameters> a = tree(u"Name", u"ABC");
  EXPECT_TRUE(a->IsSame(tree(u"Name", u"ABC").get(), ckBasic));
  EXPECT_FALSE(a->IsSame(tree(u"Name", u"abc").get(), ckBasic));
  EXPECT_TRUE(a->IsSame(tree(u"NAME", u"ABC").get(), ckBasic));  // found by name ignoring case
  EXPECT_FALSE(a->IsSame(nullptr, ckBasic));
  // Structure: values are not compared, string names are, list names are not.
  EXPECT_TRUE(a->IsSame(tree(u"Name", u"xyz").get(), ckStructure));
  // Under ckStructure the case of a string's name matters, although ckBasic accepts the same pair.
  // The list names differ as well, but they are not compared.
  EXPECT_FALSE(a->IsSame(tree(u"NAME", u"ABC").get(), ckStructure));
  TOwned<TPmParameters> other(New<TPmParameters>());
  other->NewFromDataType(dtList, u"Other")->AsList()->NewFromDataType(dtString, u"Name")->SetAsString(u"q");
  // The inner strings agree in name while the outer lists are called Name and Other, and the
  // values differ too; neither counts for the structure.
  EXPECT_TRUE(a->IsSame(other.get(), ckStructure));
  // Data types must match unless normalised.
  TOwned<TPmParameter> i(TPmParameter::CreateFromDataType(dtInteger, u""));
  TOwned<TPmParameter> w(TPmParameter::CreateFromDataType(dtWord, u""));
  EXPECT_FALSE(i->IsSame(w.get(), ckBasic));
  // Both hold 0, so their normalised texts agree even though one is an integer and the other a
  // word.
  EXPECT_TRUE(i->IsSame(w.get(), ckNormalized));
  TOwned<TPmParameters> more = tree(u"Name", u"ABC");
  more->NewFromDataType(dtString, u"x");
  // The first member matches, so it is the extra one that makes the trees differ.
  EXPECT_FALSE(a->IsSame(more.get(), ckBasic));
}

}  // namespace

namespace {

// Runs fn on a thread of its own with a stack of the given size, as a host's thread may have.
void RunOnStack(size_t stackSize, const std::function<void()>& fn) {
  RunOnThreadWithStack(stackSize, [&] {
    fn();
    CallThreadFinalizeProcs();
  });
}

// A settings blob whose first member nests `depth` lists deep.
TBytes DeepBlob(int depth) {
  // For depth 3 the result is root, list, list, list and then the integer. The first list is made
  // before the loop, which therefore starts at 1.
  TOwned<TPmParameters> root(New<TPmParameters>());
  TPmParameter* p = root->NewFromDataType(dtList, u"");
  for (int i = 1; i < depth; ++i) p = p->AsList()->NewFromDataType(dtList, u"");
  p->AsList()->NewFromDataType(dtInteger, u"DriverKind")->SetAsInteger(1);
  return root->SaveToBytes();
}

// Reports whether a blob was accepted. Just the reader's own refusal, with its message checked,
// counts as false; any other exception passes through and fails the test.
bool Loads(const TBytes& blob) {
  TOwned<TPmParameters> tree(New<TPmParameters>());
  try {
    tree->LoadFromBytes(blob);
    return true;
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Invalid property value");
    return false;
  }
}

TEST(Params, DeepBlobsAreRefusedBeforeTheStackRunsOut) {
  // Frames differ by build (sanitizers enlarge them), so the deepest blob that loads on a
  // 256 KiB thread is found first; then everything done with a loaded tree, from a load
  // to its freeing, must fit on that thread at that depth.
  const TBytes settings = DeepBlob(998);
  int deepest = 0;
  RunOnStack(256 * 1024, [&] {
    // The result is ignored: the load may succeed or be refused, but it must return without
    // exhausting the stack.
    Loads(settings);
    int low = 1, high = 998;
    // Binary search for the largest depth that loads. Depths above high have been refused, and low
    // is the deepest known to load, with 1 taken for granted at the start.
    while (low < high) {
      // Rounds up, because low is set to mid. With low 5 and high 6, rounding down would give 5
      // again and the loop would not end.
      const int mid = (low + high + 1) / 2;
      if (Loads(DeepBlob(mid))) low = mid;
      else high = mid - 1;
    }
    deepest = low;
    const TBytes blob = DeepBlob(deepest);
    TOwned<TPmParameters> tree(New<TPmParameters>());
    tree->LoadFromBytes(blob);
    EXPECT_EQ(tree->SaveToBytes(), blob);
    TOwned<TPmParameters> copy(New<TPmParameters>());
    copy->Assign(tree.get());
    EXPECT_TRUE(copy->IsSame(tree.get(), ckBasic));
    // The lookup searches the root's direct members. DriverKind lies at the bottom with value 1,
    // so the default 0 comes back.
    EXPECT_EQ(tree->ParamAsInteger(u"DriverKind", 0), 0);
  });
  // Guards against a limit so strict that ordinary nesting is refused. It also catches the case
  // where even depth 1 did not load, since the search would then end at 1.
  EXPECT_GT(deepest, 50);
}

}  // namespace
