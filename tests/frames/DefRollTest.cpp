// The defined-roll descriptor: its stream across versions, and the dynamic SQL definition,
// program point and relation that storing it creates and deleting it removes.
#include <gtest/gtest.h>

#include "backend/support/CallLog.h"
#include "backend/support/FakeStorage.h"
#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "frames/uDefRollObj.h"
#include "persistence/uParams.h"
#include "persistence/uPersistent.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// All the IDs differ, so a value read from the wrong field or key shows up as a mismatch.
const TGUID kRoll = "{5B2B7F10-1111-4C52-9A8B-0E8F5D1A2B01}"_guid;
const TGUID kClass = "{5B2B7F10-2222-4C52-9A8B-0E8F5D1A2B01}"_guid;
const TGUID kSite = "{5B2B7F10-3333-4C52-9A8B-0E8F5D1A2B01}"_guid;
const TGUID kSql = "{5B2B7F10-4444-4C52-9A8B-0E8F5D1A2B01}"_guid;
const TGUID kPoint = "{5B2B7F10-5555-4C52-9A8B-0E8F5D1A2B01}"_guid;
const TGUID kBitmap = "{5B2B7F10-6666-4C52-9A8B-0E8F5D1A2B01}"_guid;

// These helpers must build the same keys as the descriptors, because the tests look into the
// storage directly. Only this one puts a backslash before the packed ID itself.
String RollKey() { return String(TPmDefRollDescriptor::Key) + u"\\" + ZOZGuid::Pack(kRoll); }
String SqlKey() { return String(TPmDynamicSQLDescriptor::Key) + ZOZGuid::Pack(kSql); }
String PointKey() { return String(TPmProgPointDescriptor::Key) + ZOZGuid::Pack(kPoint); }
// The relation lies below the point's key and ends in the SQL's ID, so anything matching the
// point's key matches the relation too.
String RelationKey() { return PointKey() + u"\\" + ZOZGuid::Pack(kSql); }

class DefRoll : public ::testing::Test {
 protected:
  // One store serves as both Local and Factory, so the checks find an element whichever of the two
  // it was written to.
  void SetUp() override {
    fContext = New<TFakeStorageContext>();
    fStorage = New<TFakeStorage>(&fLog);
    fContext->Local = fStorage;
    fContext->Factory = fStorage;
  }
  // The packed IDs whose keys were deleted, in order.
  std::vector<std::string> Deleted() {
    // Only the end of a line is compared. A relation's key holds the point's ID in the middle and
    // the SQL's at the end, so its deletion is listed as "sql", just like that of the SQL
    // definition itself.
    std::vector<std::string> r;
    for (const std::string& line : fLog.Lines) {
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      if (line.rfind("DeleteKey ", 0) != 0) continue;
      for (const TGUID& id : {kSql, kPoint, kRoll}) {
        const std::string packed = Narrow(ZOZGuid::Pack(id));
        // The length is checked first, because the unsigned subtraction would wrap on a line
        // shorter than the packed ID.
        if (line.size() >= packed.size() && line.compare(line.size() - packed.size(), packed.size(), packed) == 0)
          r.push_back(id == kSql ? "sql" : id == kPoint ? "point" : "roll");
      }
    }
    return r;
  }
  IPtr<IPmApplicationContext> Context() { return IPtr<IPmApplicationContext>(fContext.get()); }
  template <class D>
  TOwned<D> Make() {
    return TOwned<D>(New<D>(Context()));
  }
  // A definition with both dependents, opened for writing.
  TOwned<TPmDefRollDescriptor> Filled(bool withSql = true, bool withPoint = true) {
    auto d = Make<TPmDefRollDescriptor>();
    // Opening for writing has to succeed although no such roll is stored yet.
    EXPECT_TRUE(d->Open(kRoll, toWriteOnly));
    d->RollName = u"Firms";
    d->RollUserName = u"Firmy";
    d->BOCLSID = kClass;
    d->DynSQLName = u"Firms SQL";
    d->ProgPointName = u"Firms point";
    d->System = true;
    // The names above are set in any case, so it is the ID alone that says whether a dependent is
    // wanted.
    if (withSql) d->DynSQLID = kSql;
    if (withPoint) d->ProgPointID = kPoint;
    return d;
  }
  // Reads through a fresh descriptor, so the checks see what reached the store and not what the
  // flushing object holds in memory.
  TOwned<TPmDynamicSQLDescriptor> StoredSql() {
    auto sql = Make<TPmDynamicSQLDescriptor>();
    EXPECT_TRUE(sql->Open(kSql, toReadOnly));
    return sql;
  }
  // Declared before fStorage, which is given its address: members are destroyed in reverse order,
  // so the log goes last.
  TCallLog fLog;
  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
};

// The stream of a given version as its writer wrote it.
TBytes VersionStream(int version) {
  TOwned<TMemoryStream> stream(New<TMemoryStream>());
  {
    // The inner block ends the writer before the stream's memory is read.
    TOwned<TPmWriter> w(New<TPmWriter>(stream.get(), PmFilerBufferSize));
    // The order of the writes is the format: class and version first, then the fields with no
    // names or tags, so moving one line shifts everything after it.
    w->WriteInteger(TPmDefRollDescriptor::PersistentClassId);
    w->WriteInteger(version);
    for (const char16_t* s : {u"Roll", u"Role", u"BO", u"BO user"}) w->WriteString(s);
    w->WriteString(ZOZGuid::Pack(kClass));
    for (const char16_t* s : {u"Site", u"Site user", u"Descr", u"Page"}) w->WriteString(s);
    w->WriteInteger(7);
    w->WriteString(ZOZGuid::Pack(kSite));
    w->WriteString(u"Sql");
    w->WriteString(ZOZGuid::Pack(kSql));
    w->WriteString(u"Point");
    w->WriteString(ZOZGuid::Pack(kPoint));
    w->WriteBoolean(true);
    w->WriteString(ZOZGuid::Pack(kBitmap));
    // Each later version only appends one field. Version 3, for example, has the boolean and the
    // path but no collection name, and version 1 ends with the bitmap ID.
    if (version > 1) w->WriteBoolean(true);
    if (version > 2) w->WriteString(u"Path");
    if (version > 3) w->WriteString(u"firms");
    // Moves what the writer still buffers into the stream; without it the copy below could come
    // out short or empty.
    w->FlushBuffer();
  }
  const auto* p = static_cast<const uint8_t*>(stream->Memory());
  return TBytes(p, p + stream->GetSize());
}

TEST_F(DefRoll, StreamVersions) {
  for (int version = 1; version <= 4; ++version) {
    auto d = Make<TPmDefRollDescriptor>();
    d->LoadFromBytes(VersionStream(version));
    EXPECT_EQ(d->ReadVersion(), version);
    EXPECT_EQ(d->RollName, u"Roll");
    EXPECT_EQ(d->BOUserName, u"BO user");
    EXPECT_TRUE(ZOZGuid::Compare(d->BOCLSID, kClass));
    EXPECT_EQ(d->SiteDefaultPage, u"Page");
    EXPECT_EQ(d->SiteDefaultPosition, 7);
    EXPECT_TRUE(ZOZGuid::Compare(d->SiteCLSID, kSite));
    EXPECT_TRUE(ZOZGuid::Compare(d->ProgPointID, kPoint));
    EXPECT_EQ(d->BitmapIDPacked(), ZOZGuid::Pack(kBitmap));
    EXPECT_TRUE(d->System);
    // The streams carry true wherever the field exists, so false for version 1 shows the default
    // and not a stored value.
    EXPECT_EQ(d->HideSystemFields, version > 1) << version;
    EXPECT_EQ(d->SiteDefaultPath, version > 2 ? u"Path" : u"") << version;
    EXPECT_EQ(d->BOWebAPICollectionName, version > 3 ? u"firms" : u"") << version;
  }
  // The writer writes version 4, byte for byte what that version's writer wrote.
  auto d = Make<TPmDefRollDescriptor>();
  d->LoadFromBytes(VersionStream(4));
  EXPECT_EQ(d->SaveToBytes(), VersionStream(4));
  // Reading clears what an older stream does not hold.
  d->LoadFromBytes(VersionStream(1));
  // The same object held "firms" from the version 4 stream a moment ago, so an empty name proves
  // the reset.
  EXPECT_EQ(d->BOWebAPICollectionName, u"");
}

TEST_F(DefRoll, PublishedProperties) {
  auto d = Filled();
  d->SiteDefaultPosition = 3;
  TOwned<TPmParameters> crate(New<TPmParameters>());
  d->ExportProperties(crate.get());
  // The fallbacks passed here and below differ from the expected values, so a property that was
  // not exported fails the check.
  EXPECT_EQ(crate->ParamAsString(u"RollUserName", u""), u"Firmy");
  EXPECT_EQ(crate->ParamAsInteger(u"SiteDefaultPosition", 0), 3);
  EXPECT_TRUE(crate->ParamAsBoolean(u"System", false));
  EXPECT_EQ(crate->ParamAsString(u"BOCLSIDPacked", u""), ZOZGuid::Pack(kClass));
  EXPECT_EQ(crate->ParamAsString(u"ID", u""), ZOZGuid::Pack(kRoll));
}

TEST_F(DefRoll, BrokenStoredDataIsTheOpensError) {
  const TBytes good = VersionStream(4);
  TBytes badGuid = good;
  // The class ID's packed text starts after the class, version and four strings.
  const String packed = ZOZGuid::Pack(kClass);
  // The packed ID is stored with one byte per character, so bytes can be compared with UTF-16
  // units directly.
  auto at = std::search(badGuid.begin(), badGuid.end(), packed.begin(), packed.end(),
                        [](uint8_t b, char16_t c) { return b == c; });
  ASSERT_NE(at, badGuid.end());
  *at = '#';
  // Three kinds of damage: a cut inside the last string, as "firms" has five characters and three
  // bytes are dropped; a class ID with an invalid character; and a stream of just four bytes.
  const TBytes cases[] = {TBytes(good.begin(), good.end() - 3), badGuid, TBytes{2, 82, 2, 9}};
  for (const TBytes& data : cases) {
    // Written straight into the storage, because a descriptor would not produce such data.
    fStorage->Put(ROOT, RollKey(), u"Data", Variant::FromBytes(data));
    auto d = Make<TPmDefRollDescriptor>();
    try {
      d->Open(kRoll, toReadOnly);
      ADD_FAILURE() << "opened";
    } catch (const PmError& e) {
      // Whatever goes wrong while reading, the caller of Open sees a PmError with this one code.
      EXPECT_EQ(e.ErrorCode(), 1805);
    }
  }
}

TEST_F(DefRoll, FlushCreatesWhatIsMissingOnce) {
  auto d = Filled();
  d->Flush();
  // The second call must add nothing; the exact counts below (one dataset, five conditions, two
  // keys) would expose duplicates.
  d->Flush();
  EXPECT_TRUE(fStorage->Exists(ROOT, RollKey()));
  auto sql = StoredSql();
  EXPECT_EQ(sql->Name(), u"Firms SQL");
  EXPECT_TRUE(sql->System());
  ASSERT_EQ(sql->DataSetCount(), 1);
  TPmDynamicSQLDatasetDesc* main = sql->GetDataSets(0);
  EXPECT_EQ(main->Name, u"MAIN");
  // The braces are placeholders kept in the stored text. The fixed alias A is what the conditions
  // and keys refer to.
  EXPECT_EQ(main->SQL, u"SELECT {LIMIT} {FIELDS} FROM DefRollData A\r\n{JOIN}\r\n{WHERE}\r\n{ORDERBY}");
  EXPECT_EQ(main->DisplayLabel, u"Firmy");
  ASSERT_EQ(main->AliasCount(), 1);
  EXPECT_EQ(main->GetAliases(0)->Alias, u"A");
  EXPECT_EQ(main->GetAliases(0)->CLSID, ZOZGuid::Pack(kClass));

  ASSERT_EQ(sql->ConditionCount(), 5);
  const char16_t* names[] = {u"ID", u"Code", u"Name", u"Hidden", u"CLSID"};
  // Runs parallel to names. The CLSID condition has no template, so its caption, type, parameters
  // and SQL are spelled out and checked one by one below.
  const char16_t* templates[] = {u"LKR4PB0W0NEL3DW201C0CX3F40", u"2GH0OO0G2NEL3C5V00CA141B44",
                                 u"2KH0OO0G2NEL3C5V00CA141B44", u"W25BBPY1QCA4X3HAZSGTA1YEDW", u""};
  for (int i = 0; i < 5; ++i) {
    TPmDynamicSQLConditionDesc* c = sql->GetConditions(i);
    EXPECT_EQ(c->ID, names[i]);
    EXPECT_EQ(c->Template, templates[i]);
    EXPECT_EQ(c->Alias, u"A");
    EXPECT_EQ(c->DataSet, 0);
  }
  EXPECT_EQ(sql->GetCondition(u"ID")->Params()->Text(), u"CLASSID=" + ZOZGuid::Pack(kClass) + u"\r\n");
  TPmDynamicSQLConditionDesc* cls = sql->GetCondition(u"CLSID");
  EXPECT_EQ(cls->Caption, u"Třída objektu");
  EXPECT_EQ(cls->DataType, ctSpecial);
  EXPECT_EQ(cls->SpecialSubtype, 1);
  // Text() ends every entry with CR LF, the last one too. The class ID stands in quotes inside
  // Values.
  EXPECT_EQ(cls->Params()->Text(), u"Hidden=True\r\nAlwaysUsed=True\r\nNeverShow=True\r\nNames=CLSID\r\nValues='" +
                                       ZOZGuid::Pack(kClass) + u"'\r\n");
  ASSERT_NE(cls->GetKindParams(ckSingle), nullptr);
  EXPECT_EQ(cls->GetKindParams(ckSingle)->SQL()->Strings(0), u"{ALIAS}.CLSID = {:VALUE}");
  ASSERT_EQ(sql->KeyCount(), 2);
  EXPECT_EQ(sql->GetKey(u"Code", 0)->SQL, u"A.Code");
  EXPECT_EQ(sql->GetKey(u"Code", 0)->DisplayLabel, u"Kód");
  EXPECT_EQ(sql->GetKey(u"Name", 0)->DisplayLabel, u"Název");

  auto point = Make<TPmProgPointDescriptor>();
  ASSERT_TRUE(point->Open(kPoint, toReadOnly));
  EXPECT_EQ(point->Name(), u"Firms point");
  EXPECT_TRUE(point->System());
  EXPECT_TRUE(fStorage->Exists(ROOT, RelationKey()));
}

TEST_F(DefRoll, ExistingElementsAreLeftAlone) {
  {
    // The block ends the iterator before the roll is flushed, so the prepared SQL is then found
    // only in the store.
    TOwned<TPmDynamicSQLIterator> sqls(New<TPmDynamicSQLIterator>(Context()));
    TPmDynamicSQLDescriptor* sql = sqls->NewSQL(kSql);
    sql->NewCondition()->ID = u"Code";
    sql->GetCondition(u"Code")->Caption = u"mine";
    sql->Flush();
  }
  Filled()->Flush();
  auto sql = StoredSql();
  // Code was there already and the four missing conditions were added, which makes five. Code
  // keeps its caption and its empty template instead of getting the standard ones.
  EXPECT_EQ(sql->ConditionCount(), 5);
  EXPECT_EQ(sql->GetCondition(u"Code")->Caption, u"mine");
  EXPECT_EQ(sql->GetCondition(u"Code")->Template, u"");
}

TEST_F(DefRoll, OnlyWhatIsNamedIsStored) {
  struct TCase {
    bool sql, point;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  for (const TCase& c : cases) {
    // Each round needs an empty store, or keys left by the round before would satisfy Exists.
    fStorage = New<TFakeStorage>();
    fContext->Local = fStorage;
    fContext->Factory = fStorage;
    Filled(c.sql, c.point)->Flush();
    EXPECT_TRUE(fStorage->Exists(ROOT, RollKey()));
    EXPECT_EQ(fStorage->Exists(ROOT, SqlKey()), c.sql);
    EXPECT_EQ(fStorage->Exists(ROOT, PointKey()), c.point);
    EXPECT_FALSE(fStorage->Exists(ROOT, RelationKey())) << "no relation without both";
  }
}

// A store that refuses writes below one key.
class TRefusingStorage : public TFakeStorage {
 public:
  // Matches anywhere in a key, so the key of a point also blocks the relation below it.
  String RefuseUnder;
  bool WriteValuesEx(const String& key, bool canCreate, bool stayIn, const String& names,
                     const Variant& values) override {
    // The test for empty must come first: find locates an empty string at position 0 in any key,
    // so every write would be refused.
    if (!RefuseUnder.empty() && key.find(RefuseUnder) != String::npos) return false;
    return TFakeStorage::WriteValuesEx(key, canCreate, stayIn, names, values);
  }
};

TEST_F(DefRoll, HalfFailedFlushCompletedByTheNext) {
  IPtr<TRefusingStorage> refusing(New<TRefusingStorage>());
  fStorage = refusing;
  fContext->Local = fStorage;
  fContext->Factory = fStorage;
  auto d = Filled();
  // Set after Filled, so only the flush meets the refusal. The store merely returns false; turning
  // that into a PmError is up to the descriptor.
  refusing->RefuseUnder = PointKey();
  EXPECT_THROW(d->Flush(), PmError);
  EXPECT_TRUE(fStorage->Exists(ROOT, RollKey())) << "the descriptor goes first";
  // Roll and SQL are stored and stay stored when the point fails: a failed flush is not rolled
  // back.
  EXPECT_TRUE(fStorage->Exists(ROOT, SqlKey()));
  EXPECT_FALSE(fStorage->Exists(ROOT, RelationKey()));
  refusing->RefuseUnder.clear();
  // The same descriptor picks up where it stopped. Five conditions afterwards show that the SQL
  // stored by the first attempt was not filled twice.
  d->Flush();
  EXPECT_TRUE(fStorage->Exists(ROOT, RelationKey()));
  EXPECT_EQ(StoredSql()->ConditionCount(), 5);
}

TEST_F(DefRoll, DeleteRemovesDependentsThenItself) {
  auto d = Filled();
  d->Flush();
  // Drops the entries of the flush, so that only the deletions are judged.
  fLog.Lines.clear();
  EXPECT_TRUE(d->Delete());
  // The relation (named by the SQL's ID below the point), the point, the SQL, itself.
  EXPECT_EQ(Deleted(), (std::vector<std::string>{"sql", "point", "sql", "roll"}));
  for (const String& key : {RelationKey(), PointKey(), SqlKey(), RollKey()})
    EXPECT_FALSE(fStorage->Exists(ROOT, key)) << U8(key);

  // A program point gone already: the relation is skipped, the rest still goes.
  d = Filled();
  d->Flush();
  {
    TOwned<TPmProgPointIterator> points(New<TPmProgPointIterator>(Context()));
    // Removes the point behind the descriptor's back; d still holds its ID and must cope with not
    // finding it.
    EXPECT_TRUE(points->DeleteProgPoint(kPoint));
  }
  EXPECT_TRUE(d->Delete());
  EXPECT_FALSE(fStorage->Exists(ROOT, SqlKey()));
  EXPECT_FALSE(fStorage->Exists(ROOT, RollKey()));
}

}  // namespace
