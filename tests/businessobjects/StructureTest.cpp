// Structures: registration rules and errors, completion of field records, keys, clones,
// and the manager under concurrent first requests.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "businessobjects/uBusinessStructure.h"
#include "common/TestSupport.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/StringList.h"

namespace {

// Only name, code and type are set. Everything else keeps the record's defaults, which lets the
// tests see what registration itself fills in.
TPmBusinessFieldDescRecord Field(const String& name, Integer code, TPmDataType type = dtString) {
  TPmBusinessFieldDescRecord f;
  f.Name = name;
  f.Code = code;
  f.DataType = type;
  return f;
}

// SQL is set only when a text is given, because a key flagged as having no SQL fragment is refused
// if it carries one.
TPmBusinessKeyDescRecord Key(const String& name, TPmBusinessKeyFlags flags = 0, const String& sql = String()) {
  TPmBusinessKeyDescRecord k;
  k.SetName(name);
  k.Flags = flags;
  if (!sql.empty()) k.SetSQL(sql);
  return k;
}

constexpr TGUID kTarget = "{5B0C7A10-1111-4222-8333-944455556666}"_guid;

class StructureTest : public ::testing::Test {
 protected:
  // A managed structure applies the prefix rule to field names and caches its clones. The text X
  // is the class ID it reports, and its clones report it too.
  IPtr<IPmStructureDefinition> Managed() {
    return IPtr<IPmStructureDefinition>(static_cast<IPmStructureDefinition*>(::New<TPmManagerStructure>(u"X")));
  }
  // An anonymous structure has no prefix rule and makes a new clone on every request.
  IPtr<IPmStructureDefinition> Anonymous() {
    return IPtr<IPmStructureDefinition>(static_cast<IPmStructureDefinition*>(::New<TPmNewStructure>()));
  }
  // This asks the same object for another interface, so a registration made through the definition
  // shows at once in the fields and keys views.
  static IPtr<IPmBOFieldsStructure> Fields(const IPtr<IPmStructureDefinition>& s) {
    return AsIntf<IPmBOFieldsStructure>(s);
  }
  static IPtr<IPmKeysStructure> Keys(const IPtr<IPmStructureDefinition>& s) { return AsIntf<IPmKeysStructure>(s); }

  // The error code and message a registration raises, or 0 when it registers.
  static std::pair<Integer, String> Register(const IPtr<IPmStructureDefinition>& s,
                                             const TPmBusinessFieldDescRecord& f) {
    // Only PmError is turned into a result. An exception of another type leaves the helper and
    // fails the test.
    try {
      s->RegisterField(&f);
      return {0, String()};
    } catch (const PmError& e) {
      return {e.ErrorCode(), e.Message()};
    }
  }
};

TEST_F(StructureTest, FieldRegistrationRules) {
  auto s = Managed();
  // This field must be in place before the table runs, because the two duplicate cases collide
  // with it: AMOUNT by name and Other by code 1.
  ASSERT_EQ(Register(s, Field(u"Amount", 1)).first, 0);
  struct Case {
    TPmBusinessFieldDescRecord field;
    Integer code;
    // A null message means that only the error code is compared.
    const char16_t* message;
  } cases[] = {
      {Field(u"U_Note", 100), 1544,
       u"Název fixní položky nesmí začínat uživatelským prefixem. Chyba nastala u položky Name=U_Note."},
      {Field(u"X_Note", 101), 1544, nullptr},
      {Field(u"u_Note", 102), 0, nullptr},  // the prefix rule is case-sensitive
      {Field(u"U_Extra", 800000), 0, nullptr},
      {Field(u"AMOUNT", 2), 1545, u"Duplicitní název položky Name=AMOUNT"},
      {Field(u"Other", 1), 1526, u"Duplicitní kód položky Code=1"},
      {[] {
         // The kind is set in a lambda because the Field helper takes none. The class ID stays
         // unset, which is what the refusal is about.
         auto f = Field(u"Link", 3);
         f.Kind = FieldKindBit(fkObjectLink);
         return f;
       }(),
       1532, u"Pro položku typu odkaz chybí identifikace třídy Code=3"},
  };
  for (const Case& c : cases) {
    // The count is read again in each round because the accepted cases stay in the structure and
    // raise it for the cases after them.
    Integer before = Fields(s)->GetCount();
    auto [code, message] = Register(s, c.field);
    EXPECT_EQ(code, c.code) << StringToUTF8(c.field.Name);
    if (c.message) {
      EXPECT_EQ(message, c.message);
    }
    // A refused record leaves the structure as it was.
    EXPECT_EQ(Fields(s)->GetCount(), before + (code == 0 ? 1 : 0));
  }
  // Of the three accepted fields only U_Extra, with code 800000, counts as extra. The field u_Note
  // has code 102 and does not.
  EXPECT_EQ(Fields(s)->GetExtraFldCount(), 1);
  Integer code = 0;
  // Looking up a name ignores case, unlike the prefix check above.
  EXPECT_TRUE(Fields(s)->FindCode(u"amount", code));
  EXPECT_EQ(code, 1);

  // Without the prefix rule in an anonymous structure.
  EXPECT_EQ(Register(Anonymous(), Field(u"U_Note", 100)).first, 0);
}

TEST_F(StructureTest, FieldRecordsAreCompleted) {
  auto s = Managed();
  // The type and size are wrong on purpose: registering a link replaces dtFloat with dtString and
  // size 3 with 10.
  auto link = Field(u"Firm_ID", 1, dtFloat);
  link.Kind = FieldKindBit(fkObjectLink);
  link.CLSID = kTarget;
  link.Size = 3;
  s->RegisterField(&link);
  PPmBusinessFieldDescRecord d = nullptr;
  ASSERT_TRUE(Fields(s)->FindDesc(1, d));
  EXPECT_EQ(d->DataType, dtString);
  EXPECT_EQ(d->Size, 10);
  EXPECT_EQ(d->DisplayWidth, 10);
  EXPECT_EQ(d->CLSID, kTarget);

  auto plain = Field(u"Plain", 2, dtInteger);
  plain.CLSID = kTarget;  // dropped: not a link
  s->RegisterField(&plain);
  ASSERT_TRUE(Fields(s)->FindDesc(2, d));
  EXPECT_EQ(d->CLSID, TGUID{});
  EXPECT_EQ(d->Size, 1);  // -1 on a non-string
  EXPECT_EQ(d->Alignment, faRightJustify);

  // The expected width of dates is taken from the short date format, not written as a number. A
  // format such as dd.mm.yyyy would give 10.
  Integer dateLength = static_cast<Integer>(ZOZFormatSettings::New().ShortDateFormat.size());
  // These are the values expected after registering a record that sets none of them. A string
  // keeps size -1 but is displayed with width 1, while memo and blob get 0 for both.
  struct Case {
    TPmDataType type;
    Integer size, width;
    const char16_t* validChars;
    TPmFieldAlignment alignment;
  } cases[] = {
      {dtString, -1, 1, u".", faLeftJustify},
      {dtBoolean, 1, 1, u".", faLeftJustify},
      {dtSmallint, 1, 1, u"[0-9]", faRightJustify},
      {dtWord, 1, 1, u"[0-9]", faRightJustify},
      {dtInteger, 1, 1, u"[0-9+-]", faRightJustify},
      {dtFloat, 1, 1, u"[0-9+-.,]", faRightJustify},
      {dtCurrency, 1, 1, u"[0-9+-.,]", faRightJustify},
      {dtDate, dateLength, dateLength, u"[0-9/.]", faLeftJustify},
      {dtDateTime, dateLength, dateLength, u"[0-9/.]", faLeftJustify},
      {dtMemo, 0, 0, u"[\\w\\W]", faLeftJustify},
      {dtBlob, 0, 0, u"[\\w\\W]", faLeftJustify},
      {dtGuid, 1, 1, u"[\\w\\W]", faLeftJustify},
  };
  // Codes start at 10 to keep clear of the fields registered above. The twelve cases use 10 to 21,
  // which also leaves 99 free for the last field.
  Integer next = 10;
  for (const Case& c : cases) {
    auto f = Field(u"F" + IntToStr(next), next, c.type);
    s->RegisterField(&f);
    // The code is advanced inside the look-up: the current value is searched for first, then
    // raised for the next case. Without it the next registration would be a duplicate.
    ASSERT_TRUE(Fields(s)->FindDesc(next++, d));
    EXPECT_EQ(d->Size, c.size) << int(c.type);
    EXPECT_EQ(d->DisplayWidth, c.width) << int(c.type);
    EXPECT_EQ(d->ValidChars, c.validChars) << int(c.type);
    EXPECT_EQ(d->Alignment, c.alignment) << int(c.type);
  }
  // Given valid characters stay.
  auto own = Field(u"Own", 99, dtInteger);
  own.ValidChars = u"[1-3]";
  s->RegisterField(&own);
  ASSERT_TRUE(Fields(s)->FindDesc(99, d));
  EXPECT_EQ(d->ValidChars, u"[1-3]");
}

TEST_F(StructureTest, KeyRegistration) {
  EXPECT_TRUE(CFxStructure::ValidateNameForSQL(u"Key$1"));
  EXPECT_TRUE(CFxStructure::ValidateNameForSQL(u"_k"));
  // The check works line by line: "1 x" alone would be refused, but "Name" on the second line is
  // accepted.
  EXPECT_TRUE(CFxStructure::ValidateNameForSQL(u"1 x\nName"));  // one valid line suffices
  for (const char16_t* bad : {u"1Key", u"", u"Ná", u"A B", u"a'b", u"a;b"})
    EXPECT_FALSE(CFxStructure::ValidateNameForSQL(bad)) << StringToUTF8(bad);

  auto s = Managed();
  // This key has to be registered first, since the duplicate CODE further down is refused because
  // of it.
  auto code = Key(u"Code");
  s->RegisterKey(&code);
  try {
    auto bad = Key(u"1Key");
    s->RegisterKey(&bad);
    // Reached only if the bad name was accepted. FAIL returns from the test, so the checks in the
    // handler are not needed for that case.
    FAIL();
  } catch (const EPmInvalidKeyName& e) {
    EXPECT_EQ(e.Message(),
              u"Klíč 1Key nemá platný název. Název musí začínat písmenem nebo podtržítkem a může obsahovat "
              u"alfanumerické znaky bez diakritiky a podtržítko.");
  }
  auto fragment = Key(u"1 free text", KeyFlagBit(kfNoSQLFragment));
  s->RegisterKey(&fragment);  // no name rule without SQL
  // The flag says that the key has no SQL fragment while the record carries one. This
  // contradiction has an error type of its own.
  auto withSql = Key(u"Frag", KeyFlagBit(kfNoSQLFragment), u"A.Code");
  EXPECT_THROW(s->RegisterKey(&withSql), EPmInvalidKeyStructure);
  auto dup = Key(u"CODE");
  try {
    s->RegisterKey(&dup);
    FAIL();
  } catch (const PmHiddenError& e) {
    EXPECT_EQ(e.ErrorCode(), 1525);
    EXPECT_EQ(e.Message(), u"Duplicitní klíč Name=CODE");
  }
  // The same duplicate that raised error 1525 above is reported here by the return value alone.
  // The count of two shows that none of the refused keys was left behind.
  EXPECT_FALSE(s->TryRegisterKey(&dup));
  EXPECT_EQ(Keys(s)->GetCount(), 2);

  Integer index = -1;
  EXPECT_TRUE(Keys(s)->IndexOfName(u"code", index));
  EXPECT_EQ(index, 0);
  // Removing the first key moves the other one from index 1 to 0, so the name index must follow
  // the new positions.
  s->UnregisterKey(u"CODE");
  EXPECT_TRUE(Keys(s)->IndexOfName(u"1 FREE TEXT", index));
  EXPECT_EQ(index, 0);
}

// Emptiness belongs to the whole structure, not to one view: a single key makes the fields view
// report that it is not empty, although no field is registered.
TEST_F(StructureTest, IsEmptyOfBothViews) {
  auto s = Managed();
  EXPECT_TRUE(Fields(s)->IsEmpty());
  EXPECT_TRUE(Keys(s)->IsEmpty());
  auto k = Key(u"Code");
  s->RegisterKey(&k);
  EXPECT_FALSE(Fields(s)->IsEmpty());
  EXPECT_FALSE(Keys(s)->IsEmpty());
}

TEST_F(StructureTest, AddKeysRefusesADuplicateWithoutChange) {
  auto source = Anonymous();
  for (const char16_t* n : {u"A", u"B"}) {
    auto k = Key(n);
    source->RegisterKey(&k);
  }
  auto target = Anonymous();
  // Only the second source key, B, collides with this one. If the keys were added one by one until
  // the error, A would remain in the target, so its absence below shows that a refusal changes
  // nothing.
  auto b = Key(u"b");
  target->RegisterKey(&b);
  EXPECT_THROW(AsIntf<IPmKeysStructureCloneServices>(target)->AddKeys(Keys(source)), PmHiddenError);
  EXPECT_EQ(Keys(target)->GetCount(), 1);
  Integer index;
  EXPECT_FALSE(Keys(target)->IndexOfName(u"A", index));

  auto fresh = Anonymous();
  AsIntf<IPmKeysStructureCloneServices>(fresh)->AddKeys(Keys(source));
  EXPECT_EQ(Keys(fresh)->GetDesc(1), Keys(source)->GetDesc(1));  // shared, not copied
}

TEST_F(StructureTest, CloneServicesMakeCodesNonUnique) {
  auto s = Anonymous();
  auto a = Field(u"A", 1);
  s->RegisterField(&a);
  auto clone = AsIntf<IPmFieldsStructureCloneServices>(s);
  // B has the same code as A, which RegisterField would refuse. AddFieldDesc accepts it, marks the
  // structure as cloned and gives up unique codes.
  auto b = Field(u"B", 1);
  clone->AddFieldDesc(&b, u"Renamed");
  EXPECT_FALSE(Fields(s)->GetHasUniqueCodes());
  EXPECT_TRUE(Fields(s)->GetCloned());
  PPmBusinessFieldDescRecord d;
  // The field is known only by the name it was added under. Its own name, B, finds nothing.
  EXPECT_TRUE(Fields(s)->FindDescByName(u"renamed", d));
  EXPECT_FALSE(Fields(s)->FindDescByName(u"B", d));
  auto c = Field(u"C", 7);
  clone->AddFieldDesc(&c, String());
  EXPECT_FALSE(Fields(s)->FindDesc(7, d));  // codes are no longer indexed
  // A was indexed by its code before uniqueness was lost, so code 1 still leads to A and not to
  // the renamed field.
  EXPECT_TRUE(Fields(s)->FindDesc(1, d));
  EXPECT_EQ(d->Name, u"A");

  // Removing a field re-indexes the rest by position.
  s->UnregisterField(1);
  EXPECT_EQ(Fields(s)->GetCount(), 2);
  EXPECT_TRUE(Fields(s)->FindDescByName(u"C", d));
  EXPECT_EQ(Fields(s)->GetDesc(1), d);
  EXPECT_FALSE(Fields(s)->FindDesc(1, d));
}

TEST_F(StructureTest, ClonesPerFilter) {
  auto managed = Managed();
  // The codes lie on and next to the limits of the ranges below, so an error by one at either end
  // would change the result.
  for (Integer code : {50, 100, 150, 199, 200, 425, 524, 525, 800001}) {
    auto f = Field(u"F" + IntToStr(code), code);
    managed->RegisterField(&f);
  }
  auto codesOf = [](const IPtr<IPmFieldsStructure>& fs) {
    std::vector<Integer> codes;
    for (Integer i = 0; i < fs->GetCount(); ++i) codes.push_back(fs->GetDesc(i)->Code);
    return codes;
  };
  // The lower limit is included and the upper one is not: 100 and 199 pass, 50 and 200 do not.
  TPmStructureCloneRecord range{0, 0, {100, 200}};
  auto first = Fields(managed)->Clone(&range);
  // A managed structure returns the cached clone for an equal filter, so both requests give the
  // same object.
  EXPECT_EQ(first, Fields(managed)->Clone(&range));
  EXPECT_EQ(codesOf(first), (std::vector<Integer>{100, 150, 199}));
  EXPECT_TRUE(first->GetCloned());
  EXPECT_EQ(first->GetClsid(), u"X");
  EXPECT_EQ(first->GetDesc(0), Fields(managed)->GetDesc(1));  // records are shared

  // These two hash alike; the whole filter still tells them apart.
  TPmStructureCloneRecord narrow{0, 0, {425, 525}}, wide{0, 0, {425, 800000}};
  // If the cache compared only this text, the wide filter would get the narrow clone back and lose
  // field 525.
  EXPECT_EQ(TPmManagerStructure::FilterHashText(narrow), TPmManagerStructure::FilterHashText(wide));
  auto n = Fields(managed)->Clone(&narrow);
  auto w = Fields(managed)->Clone(&wide);
  EXPECT_NE(n, w);
  EXPECT_EQ(codesOf(n), (std::vector<Integer>{425, 524}));
  // Field 800001 stays out because it lies beyond the upper limit of 800000.
  EXPECT_EQ(codesOf(w), (std::vector<Integer>{425, 524, 525}));
  EXPECT_EQ(Fields(managed)->Clone(&wide), w);

  // Kinds: all included kinds needed, rejected only with all excluded kinds.
  auto kinds = Anonymous();
  auto h = Field(u"H", 1);
  h.Kind = FieldKindBit(fkHistory) | FieldKindBit(fkPersistent);
  auto p = Field(u"P", 2);
  p.Kind = FieldKindBit(fkPersistent);
  kinds->RegisterField(&h);
  kinds->RegisterField(&p);
  TPmStructureCloneRecord inc{FieldKindBit(fkHistory), 0, {}};
  // H has the history kind but not the owned kind, so it does not match the whole excluded set and
  // stays in the clone.
  TPmStructureCloneRecord exc{0, FieldKindBit(fkHistory) | FieldKindBit(fkOwned), {}};
  EXPECT_EQ(codesOf(Fields(kinds)->Clone(&inc)), (std::vector<Integer>{1}));
  EXPECT_EQ(codesOf(Fields(kinds)->Clone(&exc)), (std::vector<Integer>{1, 2}));
  EXPECT_TRUE(Fields(kinds)->GetHasHistoryField());
  // An anonymous structure clones anew each time.
  EXPECT_NE(Fields(kinds)->Clone(&inc), Fields(kinds)->Clone(&inc));

  // A cached clone is a snapshot until the cache is cleared.
  auto late = Field(u"Late", 120);
  managed->RegisterField(&late);
  EXPECT_EQ(codesOf(Fields(managed)->Clone(&range)), (std::vector<Integer>{100, 150, 199}));
  AsIntf<IPmManagerStructure>(managed)->ClearClonedStructures();
  // The new field comes after 199 although its code is 120, because a clone keeps the order of
  // registration and does not sort by code.
  EXPECT_EQ(codesOf(Fields(managed)->Clone(&range)), (std::vector<Integer>{100, 150, 199, 120}));
  EXPECT_THROW(Keys(managed)->Clone(), EAssertionFailed);
  // Clones and their structure hold each other until the cache is cleared, as the manager does.
  AsIntf<IPmManagerStructure>(managed)->Clear();
}

TEST_F(StructureTest, KeyDescriptions) {
  TPmKeyDescriptions list;
  list.Add(Key(u"NAME"));
  auto e = Key(u"Code");
  e.SetExpression(u"Code + 1");
  list.Add(e);
  EXPECT_EQ(list.IndexOfName(u"name"), 0);
  EXPECT_EQ(list.IndexOfName(u"Missing"), -1);
  // The expression is searched separately from the name and also without regard to case. The first
  // key has no such expression, so the answer is index 1.
  EXPECT_EQ(list.IndexOfExpression(u"CODE + 1"), 1);
  TPmKeyDescriptions copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.Count(), 2);
  // Assigning null empties the list instead of raising an error: two descriptions before, none
  // after.
  copy.Assign(static_cast<const TPmKeyDescriptions*>(nullptr));
  EXPECT_EQ(copy.Count(), 0);
}

// A separate suite name for the manager tests, which still use the helpers of StructureTest.
class StructureManagerTest : public StructureTest {};

TEST_F(StructureManagerTest, OneStructurePerClass) {
  IPtr<IPmStructureManager> manager(static_cast<IPmStructureManager*>(::New<TPmStructureManager>()));
  constexpr TGUID cls = "{0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5}"_guid;
  IPtr<IPmFieldsStructure> fields;
  // TryGetStructure only looks and creates nothing, so it fails until GetStructure has made the
  // structure for this class.
  EXPECT_FALSE(manager->TryGetStructure(cls, IPmFieldsStructure::IID, fields.out()));
  manager->GetStructure(cls, IPmFieldsStructure::IID, fields.out());
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->GetClsid(), ZOZGuid::Pack(cls));
  EXPECT_FALSE(fields->GetCloned());
  IPtr<IPmStructureDefinition> def;
  // The packed text of the class ID leads to the same structure, so def and fields are two views
  // of one object. The reset below relies on that.
  EXPECT_TRUE(manager->TryGetStructurePacked(ZOZGuid::Pack(cls), IPmStructureDefinition::IID, def.out()));
  auto f = Field(u"U_Note", 1);
  EXPECT_THROW(def->RegisterField(&f), PmError);  // a managed structure keeps the prefix rule

  IPtr<IPmFieldsStructure> fresh, other;
  manager->NewStructure(IPmFieldsStructure::IID, fresh.out());
  manager->NewStructure(IPmFieldsStructure::IID, other.out());
  // NewStructure gives a separate object on each call, while NullStructure hands out one shared
  // object.
  EXPECT_NE(fresh, other);
  IPtr<IPmFieldsStructure> null1, null2;
  manager->NullStructure(IPmFieldsStructure::IID, null1.out());
  manager->NullStructure(IPmFieldsStructure::IID, null2.out());
  EXPECT_EQ(null1, null2);

  // A clone keeps its structure, which keeps the clone: the reset breaks the cycle.
  TPmStructureCloneRecord filter{};
  fields->Clone(&filter);
  // The field is added so that the count of zero after the reset proves that the structure was
  // emptied and had not been empty before.
  auto g = Field(u"G", 1);
  def->RegisterField(&g);
  AsIntf<IPmStructureManagerService>(manager)->ResetStructure(cls);
  // A reset empties the structure in place, so references held by callers stay usable. Only the
  // removal below makes the manager forget the class.
  EXPECT_EQ(fields->GetCount(), 0);
  AsIntf<IPmStructureManagerService>(manager)->RemoveStructure(cls);
  EXPECT_FALSE(manager->TryGetStructure(cls, IPmFieldsStructure::IID, other.out()));
}

TEST_F(StructureManagerTest, ConcurrentFirstRequests) {
  IPtr<IPmStructureManager> manager(static_cast<IPmStructureManager*>(::New<TPmStructureManager>()));
  std::vector<TGUID> classes;
  for (int i = 0; i < 50; ++i) {
    TGUID g{};
    // Each class gets its own D1, from 0x1000 to 0x1031, which makes 50 different IDs.
    g.D1 = 0x1000 + i;
    classes.push_back(g);
  }
  // Each thread writes only to its own element, and all eight exist before the first thread
  // starts, so no lock is needed. The pointers serve for comparison only. The manager must keep
  // the structures alive, since s drops its reference after each step.
  std::vector<std::vector<IPmStructure*>> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // In the first round the threads ask for the same classes in the same order and so compete
      // to create them. The later rounds ask for structures that already exist.
      for (int round = 0; round < 3; ++round)
        for (const TGUID& g : classes) {
          IPtr<IPmStructure> s;
          manager->GetStructure(g, IPmStructure::IID, s.out());
          if (round == 0) seen[t].push_back(s.get());
        }
      CallThreadFinalizeProcs();  // as platform threads do
    });
  for (auto& th : threads) th.join();
  // Equal lists show that every thread got the same object for each class. The set below adds that
  // no two classes share one.
  for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[t], seen[0]);
  EXPECT_EQ(std::set<IPmStructure*>(seen[0].begin(), seen[0].end()).size(), 50u);
}

TEST_F(StructureManagerTest, GlobalManagerAccess) {
  IPtr<IPmStructureManager> global;
  // The manager is copied out of the callback because this reference is needed to register it
  // again at the end.
  StructureManager::Read([&](const IPtr<IPmStructureManager>& m) { global = m; });
  ASSERT_TRUE(global);  // registered by the unit's start-up
  // Registering null leaves no manager. Read then skips its callback, while Write still calls it
  // and passes null.
  StructureManager::Register(nullptr);
  bool called = false;
  StructureManager::Read([&](const IPtr<IPmStructureManager>&) { called = true; });
  EXPECT_FALSE(called);
  // The variable starts with a manager, so finding it empty afterwards proves that the callback
  // ran.
  IPtr<IPmStructureManager> written = global;
  StructureManager::Write([&](const IPtr<IPmStructureManager>& m) { written = m; });
  EXPECT_FALSE(written);
  // The registration is shared by the whole process, so later tests need it back. The checks since
  // it was cleared do not end the test on failure, so this line is still reached.
  StructureManager::Register(global);
}

}  // namespace
