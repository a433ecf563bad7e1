// The smaller stored descriptors of the dynamic SQL layer: data-protection class names under
// their default or a caller's key, condition templates and business-object field infos.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "common/TestSupport.h"
#include "dynsql/uDataProtectionClassDescriptors.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "persistence/uParams.h"
#include "persistence/uPersistent.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// One id serves all the data-protection tests. They differ in how the key is built from it: under
// the default path, or by putting the packed id into a format given by the caller.
const TGUID kClass = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;

using DynSqlRepository = TDynSqlStoreTest;

TEST_F(DynSqlRepository, DataProtectionUnderTheDefaultKey) {
  const String key = u"\\CLASSES_ROOT\\DataProtection\\" + ZOZGuid::Pack(kClass);
  // The second pass writes an empty name over the first, as the key is deleted only after the
  // loop.
  for (const String name : {u"Payroll", u""}) {
    auto d = Make<TPmDataProtectionClassDescriptor>();
    ASSERT_TRUE(d->Open(kClass, toWriteOnly));
    d->SetName(name);
    d->Flush();
    EXPECT_TRUE(fStorage->Exists(ROOT, key));
    auto back = Make<TPmDataProtectionClassDescriptor>();
    // Set before opening so that a skipped read shows. In the second pass the stored name is
    // empty, and even that must replace this value.
    back->SetName(u"stale");
    ASSERT_TRUE(back->Open(kClass, toReadOnly));
    EXPECT_EQ(back->Name(), name);
  }
  EXPECT_TRUE(Make<TPmDataProtectionClassDescriptor>()->Delete(kClass));
  EXPECT_FALSE(fStorage->Exists(ROOT, key));
}

TEST_F(DynSqlRepository, DataProtectionUnderACallersKey) {
  const String format = u"\\MODULES\\%s\\Protection";
  const String key = u"\\MODULES\\" + ZOZGuid::Pack(kClass) + u"\\Protection";
  auto d = Make<TPmDataProtectionClassDescriptor>();
  // The packed id takes the place of %s, which gives the key checked below.
  ASSERT_TRUE(d->Open(kClass, toWriteOnly, format));
  EXPECT_EQ(d->ID(), u"") << "the open leaves the identity unset";
  d->SetName(u"Payroll");
  d->Flush();
  EXPECT_TRUE(fStorage->Exists(ROOT, key));

  auto unset = Make<TPmDataProtectionClassDescriptor>();
  // The open reports success although nothing is read, so its result alone does not tell a caller
  // that the values were loaded.
  ASSERT_TRUE(unset->Open(kClass, toReadOnly, format));
  EXPECT_EQ(unset->Name(), u"") << "nothing read without an identity";
  auto withId = Make<TPmDataProtectionClassDescriptor>();
  // Must come before the open: with a caller's format the open does not take the identity from the
  // GUID argument.
  withId->SetID(ZOZGuid::Pack(kClass));
  ASSERT_TRUE(withId->Open(kClass, toReadOnly, format));
  EXPECT_EQ(withId->Name(), u"Payroll");

  // Deleting needs no identity, since d still has none; the key follows from the two arguments.
  EXPECT_TRUE(d->Delete(kClass, format));
  EXPECT_FALSE(fStorage->Exists(ROOT, key));
  // Without a placeholder the text itself is the key.
  fStorage->Put(ROOT, u"\\PLAIN\\KEY", u"Data", Variant(1));
  EXPECT_TRUE(d->Delete(kClass, u"\\PLAIN\\KEY"));
  EXPECT_FALSE(fStorage->Exists(ROOT, u"\\PLAIN\\KEY"));
}

TEST_F(DynSqlRepository, TemplateFieldOrderAndEmbeddedParameters) {
  auto t = Make<TPmTemplateDescriptor>();
  t->Name = u"N";
  t->DataType = 3;
  // Above 127, so it does not fit a signed byte and takes the two-byte form in the stream, 200
  // then 0, while the 3 above takes one byte.
  t->SpecialSubType = 200;
  t->Caption = u"C";
  t->Description()->Add(u"d");
  t->Params()->SetText(u"p");  // a last line without a break
  t->DefaultAlias = u"A";
  t->ConditionKinds()->NewFromDataType(dtString, u"Single")->SetAsString(u"{ALIAS}.X = :V");
  const TBytes bytes = t->SaveToBytes();
  const std::vector<uint8_t> head = {0x02, 78, 0x02, 6, 0x08, 0x12, 0, 0, 0, 0,  // id, version, System, localization
                                     0x06, 1, 'N', 0x02, 3, 0x03, 200, 0, 0x06, 1, 'C',
                                     0x06, 3, 'd', '\r', '\n',  // Description before Params
                                     0x06, 3, 'p', '\r', '\n', 0x06, 1, 'A',
                                     0x02, 1};  // the embedded parameters' class id
  // Guards the range built on the next line, which would run past the end of a shorter stream.
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);

  auto back = Make<TPmTemplateDescriptor>();
  // Taken before the load, so the comparison below shows that code holding this pointer still sees
  // the current parameters afterwards.
  TPmParameters* kinds = back->ConditionKinds();
  back->LoadFromBytes(bytes);
  EXPECT_EQ(back->ConditionKinds(), kinds) << "read in place";
  EXPECT_EQ(back->ConditionKinds()->ParamByName(u"Single")->GetAsString(), u"{ALIAS}.X = :V");
  // The text was set without a final break, and saving added one. Text therefore need not come
  // back exactly as it was set.
  EXPECT_EQ(back->Params()->Text(), u"p\r\n");
  EXPECT_EQ(back->SpecialSubType, 200);
  EXPECT_EQ(back->SaveToBytes(), bytes);

  back->ClearData();
  // A cleared descriptor must still give a complete stream that a fresh object can read and write
  // back unchanged.
  const TBytes cleared = back->SaveToBytes();
  auto again = Make<TPmTemplateDescriptor>();
  again->LoadFromBytes(cleared);
  EXPECT_EQ(again->ConditionKinds()->Count(), 0);
  EXPECT_EQ(again->Description()->Count(), 0);
  EXPECT_EQ(again->SaveToBytes(), cleared);
}

TEST_F(DynSqlRepository, TemplateOfVersionOneAndAWrongEmbeddedClass) {
  // Version 1: no localization text.
  const TBytes v1 = {0x02, 78, 0x02, 1, 0x09, 0x06, 1, 'N', 0x02, 0, 0x02, 0, 0x06, 0, 0x06, 0, 0x06, 0, 0x06, 0,
                     0x02, 1, 0x02, 1, 0x08, 0x06, 0, 0x06, 0, 0x00};
  auto t = Make<TPmTemplateDescriptor>();
  TBytes embedded;
  {
    // The embedded parameters are written by their own class, so this part of the stream always
    // has the form that class reads.
    TOwned<TPmParameters> p(New<TPmParameters>());
    embedded = p->SaveToBytes();
  }
  // The first 20 bytes end just before the embedded object, whose real stream is appended in place
  // of the handwritten one.
  TBytes stream(v1.begin(), v1.begin() + 20);
  stream.insert(stream.end(), embedded.begin(), embedded.end());
  t->LoadFromBytes(stream);
  EXPECT_EQ(t->ReadVersion(), 1);
  EXPECT_TRUE(t->System());
  EXPECT_EQ(t->NationalLocalization(), u"");
  EXPECT_EQ(t->Name, u"N");

  // An integer where the embedded object's class name belongs.
  TBytes wrong(v1.begin(), v1.begin() + 22);
  // Index 21 holds the class id of the embedded object. Changing it from 1 to 78, the template's
  // own id, announces a class that does not belong there.
  wrong[21] = 78;
  try {
    Make<TPmTemplateDescriptor>()->LoadFromBytes(wrong);
    ADD_FAILURE() << "read";
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1751);
  }
}

TEST_F(DynSqlRepository, FieldInfosReplaceAndKeepOrder) {
  auto d = Make<TPmBOFieldInfoDescriptor>();
  d->NewFieldInfo(1, 10, false);
  d->NewFieldInfo(2, 20, true);
  d->NewFieldInfo(3, 30, false);
  // Infos are keyed by field code. The entry with code 1 and mask 10 goes, and the new one with
  // mask 11 is appended, so the order becomes 2, 3, 1.
  TPmBOFieldInfoDesc* again = d->NewFieldInfo(1, 11, true);
  ASSERT_EQ(d->BOFieldInfoCount(), 3);
  EXPECT_EQ(d->GetFieldInfo(2), again) << "replaced and moved to the end";
  EXPECT_EQ(d->GetFieldInfo(0)->FieldCode(), 2);
  // Has the same field code as a listed info but is another object. Deleting goes by the object,
  // not by the code, so the list stays at three.
  TOwned<TPmBOFieldInfoDesc> stranger(New<TPmBOFieldInfoDesc>(2, 0, false));
  d->DeleteFieldInfo(stranger.get());
  EXPECT_EQ(d->BOFieldInfoCount(), 3);
  // Valid indexes run from 0 to the count minus one, here 2; the next one throws.
  EXPECT_THROW(d->GetFieldInfo(3), Exception);

  const TBytes bytes = d->SaveToBytes();
  EXPECT_EQ(bytes, (TBytes{0x02, 89, 0x02, 1, 0x02, 3, 0x02, 2, 0x02, 20, 0x09, 0x02, 3, 0x02, 30, 0x08, 0x02, 1,
                           0x02, 11, 0x09}));
  // Read twice into one object: the list is emptied first.
  auto back = Make<TPmBOFieldInfoDescriptor>();
  back->LoadFromBytes(bytes);
  back->LoadFromBytes(bytes);
  EXPECT_EQ(back->SaveToBytes(), bytes);
  // Another writer's duplicates are kept as stored.
  back->LoadFromBytes({0x02, 89, 0x02, 1, 0x02, 2, 0x02, 5, 0x02, 0, 0x08, 0x02, 5, 0x02, 1, 0x09});
  // Loading appends what it reads and does not apply the replace rule of NewFieldInfo, so both
  // entries with code 5 remain.
  ASSERT_EQ(back->BOFieldInfoCount(), 2);
  EXPECT_EQ(back->GetFieldInfo(1)->SecurityMask(), 1);
  // A stream with no entries must also empty the two left from the previous load.
  back->LoadFromBytes({0x02, 89, 0x02, 1, 0x02, 0});
  EXPECT_EQ(back->BOFieldInfoCount(), 0);
}

}  // namespace
