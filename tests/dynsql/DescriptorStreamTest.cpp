// The stored form of a dynamic SQL definition: the exact bytes the writer gives, hand-made
// streams of older versions, and broken streams reaching an open as its error.
#include <gtest/gtest.h>

#include <initializer_list>

#include "StoreFixture.h"
#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "persistence/uPersistent.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A hand-made stream, value by value.
struct TFixture {
  Bytes b;
  TFixture& Raw(std::initializer_list<int> bytes) {
    for (int x : bytes) b.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  // Tag 2 carries one signed byte, tag 4 four bytes with the low one first. The real writer has a
  // two-byte form, tag 3, for values such as 200. Here 300 goes out as 04 2C 01 00 00, so the
  // reader must also take a number in a wider form than needed.
  TFixture& I(int v) {
    if (v >= -128 && v <= 127) return Raw({2, v & 0xFF});
    return Raw({4, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF});
  }
  // Tag 6 has a single length byte, so the text must be ASCII and at most 255 characters long. An
  // empty text comes out as 06 00, unlike the writer's own form, so expected writer output cannot
  // use this for empty values.
  TFixture& S(const std::string& ascii) {
    Raw({6, static_cast<int>(ascii.size())});
    b.insert(b.end(), ascii.begin(), ascii.end());
    return *this;
  }
  // A Boolean has no data byte; the tag itself is the value.
  TFixture& B(bool v) { return Raw({v ? 9 : 8}); }
  // A GUID is written without a tag, as 16 raw bytes, here 1 to 16.
  TFixture& Guid() {
    for (int i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(i + 1));
    return *this;
  }
};

// This is the GUID whose stored bytes run from 01 to 10 hex. The first three groups are stored low
// byte first, so 04030201 becomes 01 02 03 04, while the last eight bytes keep their order.
const TGUID kGuid16 = "{04030201-0605-0807-090A-0B0C0D0E0F10}"_guid;
const TGUID kSqlId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;

Bytes ToBytes(const TBytes& t) { return Bytes(t.begin(), t.end()); }

// The plain function pointer accepts only lambdas without captures, so a value they need has to be
// static or global.
Bytes WriterBytes(void (*write)(TPmWriter*)) {
  TOwned<TMemoryStream> stream(New<TMemoryStream>());
  {
    TOwned<TPmWriter> writer(New<TPmWriter>(stream.get(), PmFilerBufferSize));
    write(writer.get());
    // The writer collects its output in a buffer. Without the flush the stream could still be
    // short when its memory is copied below.
    writer->FlushBuffer();
  }
  const auto* p = static_cast<const uint8_t*>(stream->Memory());
  return Bytes(p, p + stream->GetSize());
}

// A version's stream as the writers of that version wrote it: one condition (with the
// dropped text until 5), one data set with an alias and a field, one key.
Bytes VersionFixture(int version, bool withSingleKeys) {
  // The layout follows the version limited to 1..6, while the stream carries the number as given.
  // Version 0 thus has the layout of 1, and version 7 that of 6.
  const int v = version < 1 ? 1 : version > 6 ? 6 : version;
  TFixture f;
  f.I(72).I(version).B(true);
  if (v >= 2) f.S("CZ");
  f.S("Orders").Guid();
  // This value may be missing. The tag shows which form it is: 8 or 9 for the Boolean, otherwise
  // the 2 of the condition count that follows.
  if (withSingleKeys) f.B(true);
  f.I(1).S("C1").I(0).S("P").I(1);
  // This text stands between DataType and SpecialSubtype. A reader that did not consume it up to
  // version 5 would take it for the subtype and misread everything after it.
  if (v <= 5) f.S("dropped");
  f.I(3).S("Cap").S("a\r\nb\r\n").S("T").S("A");
  if (v >= 2) f.S("SK");
  // A 1 opens the list of kind parameters and a 0 closes it. Kind 2 stands before kind 1 on
  // purpose, since the reader must not depend on the ascending order the writer uses.
  f.Raw({1}).I(2).S("y\r\n").I(1).S("x").Raw({0});
  f.I(1).S("MAIN").S("SELECT 1").S("M").S("Main");
  if (v >= 2) f.S("CH");
  f.I(1).S("A").S("cls").S("P_").S("Alias");
  if (v >= 5) f.S("JOIN X ON X.ID = A.X_ID");
  f.I(1).S("E").S("F").S("Lbl").S("pcls").I(300).I(1);
  if (v >= 2) f.S("CZ");
  f.I(1).S("K1").S("Code").I(0).S("Key");
  if (v >= 2) f.S("CZ");
  // From version 3 the stream ends with this Boolean, the key's Hidden flag. The broken-stream
  // test overwrites the last byte and depends on that.
  if (v >= 3) f.B(true);
  return f.b;
}

class DynSqlStream : public TDynSqlStoreTest {
 protected:
  TOwned<TPmDynamicSQLDescriptor> NewDescriptor() { return Make<TPmDynamicSQLDescriptor>(); }
  // Puts the bytes straight into storage under the descriptor key plus the packed ID, so that Open
  // reads data the writer did not produce.
  void Store(const Bytes& data) {
    fStorage->Put(ROOT, String(TPmDynamicSQLDescriptor::Key) + ZOZGuid::Pack(kSqlId), u"Data",
                  Variant::FromBytes(TBytes(data.begin(), data.end())));
  }
};

// The 38 bytes are 4 for class number 72 and version 6, 1 for System, 5 for each of two empty
// texts, 16 for the null GUID, 1 for SingleKeys and 2 for each of three zero counts.
TEST_F(DynSqlStream, EmptyDescriptorIsThirtyEightBytes) {
  const Bytes expected = TFixture()
                             .Raw({0x02, 0x48, 0x02, 0x06, 0x08, 0x12, 0, 0, 0, 0, 0x12, 0, 0, 0, 0})
                             .Raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                             .Raw({0x08, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00})
                             .b;
  EXPECT_EQ(ToBytes(NewDescriptor()->SaveToBytes()), expected);
}

TEST_F(DynSqlStream, ValueEncodings) {
  struct TCase {
    const char* what;
    void (*write)(TPmWriter*);
    Bytes expected;
  };
  const String ascii300(300, u'x');
  // Static because the lambda that writes it may not capture anything.
  static String long300;
  long300 = ascii300;
  // A text that is not plain ASCII goes out as UTF-8 only if that is shorter than two bytes per
  // unit. "é" needs 2 bytes either way and stays wide, "aé" needs 3 against 4 and becomes UTF-8.
  // The length counts units in the wide form and bytes in the UTF-8 form. The empty text also
  // takes the wide form.
  const TCase cases[] = {
      {"200", [](TPmWriter* w) { w->WriteInteger(200); }, {0x03, 0xC8, 0x00}},
      {"-1", [](TPmWriter* w) { w->WriteInteger(-1); }, {0x02, 0xFF}},
      {"70000", [](TPmWriter* w) { w->WriteInteger(70000); }, {0x04, 0x70, 0x11, 0x01, 0x00}},
      {"abc", [](TPmWriter* w) { w->WriteString(u"abc"); }, {0x06, 0x03, 'a', 'b', 'c'}},
      {"é: two UTF-8 bytes for one unit, wide", [](TPmWriter* w) { w->WriteString(u"é"); },
       {0x12, 0x01, 0, 0, 0, 0xE9, 0x00}},
      {"aé: three bytes for two units, UTF-8", [](TPmWriter* w) { w->WriteString(u"aé"); },
       {0x14, 0x03, 0, 0, 0, 'a', 0xC3, 0xA9}},
      {"empty", [](TPmWriter* w) { w->WriteString(u""); }, {0x12, 0, 0, 0, 0}},
      {"GUID", [](TPmWriter* w) { WriteGuidBytes(w, kGuid16); }, TFixture().Guid().b},
  };
  for (const TCase& c : cases) EXPECT_EQ(WriterBytes(c.write), c.expected) << c.what;
  Bytes long300Bytes = WriterBytes([](TPmWriter* w) { w->WriteString(long300); });
  ASSERT_EQ(long300Bytes.size(), 305u);
  // Above 255 characters the ASCII form changes to tag 0C with a four-byte length: 2C 01 00 00 is
  // 300. With the tag that makes 5 bytes before the text, 305 in all.
  EXPECT_EQ(Bytes(long300Bytes.begin(), long300Bytes.begin() + 5), (Bytes{0x0C, 0x2C, 0x01, 0x00, 0x00}));
}

TEST_F(DynSqlStream, KindParametersInAscendingOrder) {
  auto d = NewDescriptor();
  TPmDynamicSQLConditionDesc* with = d->NewCondition();
  with->ID = u"C";
  TOwned<TStringList> lines(New<TStringList>());
  lines->SetText(u"Y");
  with->NewKindParams(ckRange)->SetSQL(lines.get());  // made first, written second
  lines->SetText(u"X");
  with->NewKindParams(ckSingle)->SetSQL(lines.get());
  d->NewCondition()->ID = u"D";

  // The writer's form of an empty text, kept apart because S("") would give 06 00 instead.
  const Bytes empty = {0x12, 0, 0, 0, 0};
  auto condition = [&](const char* id) {
    TFixture f;
    f.S(id).I(0);
    f.b.insert(f.b.end(), empty.begin(), empty.end());  // ParentID
    f.I(0).I(0);                                        // DataType, SpecialSubtype
    for (int i = 0; i < 5; ++i) f.b.insert(f.b.end(), empty.begin(), empty.end());
    return f;
  };
  TFixture body;
  body.I(2);
  Bytes c = condition("C").Raw({1}).I(1).S("X\r\n").I(2).S("Y\r\n").Raw({0}).b;
  body.b.insert(body.b.end(), c.begin(), c.end());
  // A condition without kind parameters still writes the opening 1 and the closing 0.
  Bytes e = condition("D").Raw({1, 0}).b;
  body.b.insert(body.b.end(), e.begin(), e.end());
  // The counts of data sets and keys, both zero, end the stream.
  body.I(0).I(0);

  // Only the tail is compared, so the header bytes do not matter here. The size check above it
  // keeps the iterator from moving before the start.
  const Bytes all = ToBytes(d->SaveToBytes());
  ASSERT_GT(all.size(), body.b.size());
  EXPECT_EQ(Bytes(all.end() - static_cast<long>(body.b.size()), all.end()), body.b);
}

// The values are spread over the encodings: a character outside ASCII, a negative number, a text
// of 400 characters and an integer that needs four bytes. Comparing the bytes of a second save
// also covers the fields that are not checked one by one.
TEST_F(DynSqlStream, FullRoundTrip) {
  auto d = NewDescriptor();
  d->SetSystem(true);
  d->SetNationalLocalization(u"CZ, SK");
  d->SetName(u"Objednávky ☃");
  d->SetControllerCLSID(kGuid16);
  d->SetSingleKeys(true);
  TPmDynamicSQLConditionDesc* c = d->NewCondition();
  c->ParentID = u"P";
  c->Caption = u"Číslo";
  c->DataSet = 1;
  c->DataType = ctDynUserSQL;
  c->SpecialSubtype = -5;
  c->Params()->Add(u"one");
  c->Params()->Add(u"two");
  c->NewKindParams(ckNull)->SQL()->Add(u"{ALIAS}.X IS NULL");
  TPmDynamicSQLDatasetDesc* ds = d->NewDataSet();
  ds->SQL = String(400, u's');
  ds->NewAlias()->JoinSQL = u"LEFT JOIN F ON F.ID = A.F_ID";
  TPmDynamicSQLFieldDesc* field = ds->NewField();
  field->FieldSize = 70000;
  field->DataType = dtString;
  d->NewKey()->Hidden = true;

  const TBytes bytes = d->SaveToBytes();
  auto again = NewDescriptor();
  again->LoadFromBytes(bytes);
  EXPECT_EQ(ToBytes(again->SaveToBytes()), ToBytes(bytes));
  EXPECT_EQ(again->ReadVersion(), 6);
  EXPECT_EQ(again->Name(), u"Objednávky ☃");
  EXPECT_TRUE(ZOZGuid::Compare(again->ControllerCLSID(), kGuid16));
  EXPECT_TRUE(again->SingleKeys() && again->System());
  ASSERT_EQ(again->ConditionCount(), 1);
  EXPECT_EQ(again->GetConditions(0)->ID, c->ID);
  EXPECT_EQ(again->GetConditions(0)->Params()->Count(), 2);
  EXPECT_EQ(again->GetConditions(0)->GetKindParams(ckNull)->SQL()->Strings(0), u"{ALIAS}.X IS NULL");
  EXPECT_EQ(again->GetDataSets(0)->GetAliases(0)->JoinSQL, u"LEFT JOIN F ON F.ID = A.F_ID");
  EXPECT_EQ(again->GetDataSets(0)->GetFields(0)->FieldSize, 70000);
  EXPECT_TRUE(again->GetKeys(0)->Hidden);

  // Read again into the same object: the parts are there once.
  again->LoadFromBytes(bytes);
  EXPECT_EQ(again->ConditionCount(), 1);
  EXPECT_EQ(ToBytes(again->SaveToBytes()), ToBytes(bytes));
}

TEST_F(DynSqlStream, OlderVersions) {
  struct TCase {
    int version;
    bool singleKeys;
  };
  // 0 and 7 lie outside the known range. ReadVersion must still return the number found in the
  // stream, although the layout is read as 1 or 6.
  for (const TCase& t : {TCase{0, false}, TCase{1, false}, TCase{4, true}, TCase{6, true}, TCase{7, false}}) {
    SCOPED_TRACE(t.version);
    const int v = t.version < 1 ? 1 : t.version > 6 ? 6 : t.version;
    auto d = NewDescriptor();
    const Bytes data = VersionFixture(t.version, t.singleKeys);
    d->LoadFromBytes(TBytes(data.begin(), data.end()));
    EXPECT_EQ(d->ReadVersion(), t.version);
    EXPECT_TRUE(d->System());
    EXPECT_EQ(d->NationalLocalization(), v >= 2 ? u"CZ" : u"");
    EXPECT_EQ(d->Name(), u"Orders");
    EXPECT_TRUE(ZOZGuid::Compare(d->ControllerCLSID(), kGuid16));
    EXPECT_EQ(d->SingleKeys(), t.singleKeys);
    ASSERT_EQ(d->ConditionCount(), 1);
    TPmDynamicSQLConditionDesc* c = d->GetConditions(0);
    EXPECT_EQ(c->ID, u"C1");
    EXPECT_EQ(c->DataType, ctInteger);
    EXPECT_EQ(c->SpecialSubtype, 3) << "the dropped text was skipped";
    EXPECT_EQ(c->Caption, u"Cap");
    EXPECT_EQ(c->Params()->Count(), 2);
    EXPECT_EQ(c->NationalLocalization(), v >= 2 ? u"SK" : u"");
    EXPECT_EQ(c->GetKindParams(ckSingle)->SQL()->Strings(0), u"x");
    EXPECT_EQ(c->GetKindParams(ckRange)->SQL()->Strings(0), u"y");
    ASSERT_EQ(d->DataSetCount(), 1);
    TPmDynamicSQLDatasetDesc* ds = d->GetDataSets(0);
    EXPECT_EQ(ds->Name, u"MAIN");
    EXPECT_EQ(ds->NationalLocalization(), v >= 2 ? u"CH" : u"");
    EXPECT_EQ(ds->GetAliases(0)->Description, u"Alias");
    EXPECT_EQ(ds->GetAliases(0)->JoinSQL, v >= 5 ? u"JOIN X ON X.ID = A.X_ID" : u"");
    EXPECT_EQ(ds->GetFields(0)->FieldSize, 300);
    EXPECT_EQ(ds->GetFields(0)->NationalLocalization(), v >= 2 ? u"CZ" : u"");
    ASSERT_EQ(d->KeyCount(), 1);
    EXPECT_EQ(d->GetKeys(0)->DisplayLabel, u"Key");
    // Before version 3 the stream has no such value, so the flag stays at its default, false.
    EXPECT_EQ(d->GetKeys(0)->Hidden, v >= 3);
  }
}

TEST_F(DynSqlStream, ValuesOutsideTheNamedRangeAreKept) {
  auto d = NewDescriptor();
  TPmDynamicSQLConditionDesc* c = d->NewCondition();
  // No enum name is needed for a value to survive. The reader must neither limit nor reject it, or
  // saving would silently change the definition.
  c->DataType = static_cast<TPmDynamicConditionDataType>(1000);
  c->DataSet = 99;
  c->NewKindParams(static_cast<TPmDynSQLConditionKind>(40))->SQL()->Add(u"late");
  c->NewKindParams(ckList)->SQL()->Add(u"early");
  const TBytes bytes = d->SaveToBytes();
  auto again = NewDescriptor();
  again->LoadFromBytes(bytes);
  EXPECT_EQ(again->GetConditions(0)->DataType, 1000);
  EXPECT_EQ(again->GetConditions(0)->GetKindParams(static_cast<TPmDynSQLConditionKind>(40))->SQL()->Strings(0), u"late");
  // Index 99 has no data set behind it, so the lookup returns null and callers must check for
  // that.
  EXPECT_EQ(again->DataSetOf(again->GetConditions(0)->DataSet), nullptr);
  EXPECT_EQ(ToBytes(again->SaveToBytes()), ToBytes(bytes));
}

TEST_F(DynSqlStream, BrokenStreamsFailTheOpen) {
  Bytes wrongBoolean = VersionFixture(6, true);
  // The closing 09 is replaced by 02 01, a well-formed integer where a Boolean is due. The error
  // is therefore about the type and not about the length.
  wrongBoolean.back() = 0x02;
  wrongBoolean.push_back(0x01);
  Bytes truncated = VersionFixture(6, true);
  // Three bytes take away the final Boolean and both letters of "CZ". The stream then ends on 06
  // 02, which promises two characters that do not come.
  truncated.resize(truncated.size() - 3);
  Bytes unknownTag = TFixture().I(72).I(6).B(false).Raw({0x30}).b;
  // 77 is the number of another registered class and 12345 of none. The number comes first and is
  // refused there, so neither stream needs a body.
  Bytes wrongClass = TFixture().I(77).I(3).b;
  Bytes unregistered = TFixture().I(12345).I(6).b;
  struct TCase {
    const char* what;
    Bytes data;
    const char16_t* message;
  };
  const TCase cases[] = {
      {"a Boolean tag other than 08/09", wrongBoolean, u"Invalid property value"},
      {"truncated", truncated, u"Stream read error"},
      {"unknown tag", unknownTag, u"Invalid property value"},
      {"another class", wrongClass, u"TPmPersistSQLClassDescriptor"},
      {"unregistered class", unregistered, u"registrována"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.what);
    Store(t.data);
    auto d = NewDescriptor();
    try {
      d->Open(kSqlId, toReadOnly);
      // ADD_FAILURE rather than FAIL, so the remaining cases still run.
      ADD_FAILURE() << "opened";
    } catch (const PmError& e) {
      // Open turns each of these failures into the same error code and keeps the cause in its
      // message. LoadFromBytes below lets the EReadError through as it is.
      EXPECT_EQ(e.ErrorCode(), 1805);
      EXPECT_NE(e.Message().find(t.message), String::npos) << U8(e.Message());
    }
  }
  // Directly, the reader's own error.
  auto d = NewDescriptor();
  EXPECT_THROW(d->LoadFromBytes(TBytes(wrongBoolean.begin(), wrongBoolean.end())), EReadError);
}

}  // namespace
