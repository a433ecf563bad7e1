// Program points, reporting groups and their relations over an in-memory store, and the
// process-wide index of program points answering names and the point of a dynamic source.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContextExt.h"
#include "backend/uNonNativeClient.h"
#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// Four arbitrary ids: kPoint and kOther mostly name program points, kSourceA and kSourceB the
// dynamic sources related to them. Each test starts on an empty store, but the index behind the
// CFxDynSql lookups outlives a test, so the order of storing and looking up matters: the first
// lookup fills the index and later writes stay unseen until it is freed.
const TGUID kPoint = "{11111111-2222-3333-4444-555555555555}"_guid;
const TGUID kOther = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"_guid;
const TGUID kSourceA = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;
const TGUID kSourceB = "{F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F}"_guid;

// Fails when the call returns normally and when the PmError carries another code. An exception of
// another type is not caught here and fails the test through gtest.
void ExpectOpenError(const std::function<void()>& open) {
  try {
    open();
    ADD_FAILURE() << "opened";
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1805);
  }
}

// Lends a test store to the process-wide context.
class TLentStorage : public TACeImplements<TPmApplicationContextExtension, IPmLocalStorageACe> {
 public:
  explicit TLentStorage(IPtr<IPmLocalStorageProvider> provider) : fProvider(std::move(provider)) {}
  IPtr<IPmLocalStorageProvider> GetProvider() override { return fProvider; }

 private:
  IPtr<IPmLocalStorageProvider> fProvider;
};

// Relations sit one level below this key: the point's key, a backslash and the packed id of the
// source.
String PointKey(const TGUID& point) { return String(TPmProgPointDescriptor::Key) + ZOZGuid::Pack(point); }

class DynSqlProgPoints : public TDynSqlStoreTest {
 protected:
  // gtest runs this even after a fatal assertion, so neither a replaced loader nor an index filled
  // from this test's store reaches the next test. Without the second call the next test would be
  // answered with the names loaded here.
  void TearDown() override {
    CFxDynSql::SetLoadProgPoints(nullptr);
    CFxDynSql::FreeProgPoints();
  }
  IPtr<IPmApplicationContext> Context() { return IPtr<IPmApplicationContext>(fContext.get()); }

  // A program point named name related to the given dynamic sources.
  void StorePoint(const TGUID& point, const String& name, std::initializer_list<TGUID> sources = {}) {
    {
      auto points = Make<TPmProgPointIterator>();
      TPmProgPointDescriptor* d = points->NewProgPoint(point);
      // A fatal assertion in a helper leaves only the helper. The calling test goes on without the
      // point and fails later at its own checks.
      ASSERT_NE(d, nullptr);
      d->SetName(name);
      d->Flush();
    }
    // Made after the point has been flushed, since relations are stored beneath its key. With no
    // sources the loop does not run and the point stands alone.
    TOwned<TPmProgPointRelationsIterator> relations(New<TPmProgPointRelationsIterator>(Context(), point));
    for (const TGUID& source : sources) {
      TPmCustomProgPointRelationDescriptor* r = relations->NewRelation(source);
      ASSERT_NE(r, nullptr);
      // Each relation is flushed on its own and becomes a separate subkey; flushing the point does
      // not cover it.
      r->Flush();
    }
  }
};

TEST_F(DynSqlProgPoints, QueriesInBothGuidForms) {
  StorePoint(kPoint, u"Invoices", {kSourceA, kSourceB});
  StorePoint(kOther, u"Orders");
  // Checks the stored layout that the source lookups depend on before any of them runs.
  EXPECT_TRUE(fStorage->Exists(ROOT, PointKey(kPoint) + u"\\" + ZOZGuid::Pack(kSourceA)));

  const auto ctx = Context();
  // The first lookup fills the index from both stored points; the ones after it are answered from
  // memory.
  EXPECT_EQ(CFxDynSql::GetProgPointName(ctx, kPoint), u"Invoices");
  EXPECT_EQ(CFxDynSql::GetProgPointName(ctx, ZOZGuid::Pack(kOther)), u"Orders");
  EXPECT_EQ(CFxDynSql::GetProgPointName(ctx, kSourceA), u"") << "a relation is no program point";
  for (const TGUID& source : {kSourceA, kSourceB}) {
    EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(ctx, source), ZOZGuid::Pack(kPoint));
    EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(ctx, ZOZGuid::Pack(source)), ZOZGuid::Pack(kPoint));
  }
  // An id that is nobody's source gives the packed null GUID, whereas an unknown name lookup gives
  // an empty string. Callers must test the two results differently.
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(ctx, kPoint), ZOZGuid::NullPacked());

  auto guids = CFxCollectionsFactory<String>::NewStrings();
  // The fill has to empty the list first: with the stale entry kept, the count below would be 3
  // instead of 2.
  guids->Add(u"stale");
  CFxDynSql::FillProgPointGuids(ctx, guids);
  ASSERT_EQ(guids->GetCount(), 2);
  // The strings are packed ids and the data values their names. Each pair is checked through the
  // name lookup, so the order of the list stays open.
  for (Integer i = 0; i < 2; ++i)
    EXPECT_EQ(guids->GetDataValue(i), CFxDynSql::GetProgPointName(ctx, guids->GetString(i)));

  // Kept until freed: a later program point is seen only after FreeProgPoints.
  StorePoint(kSourceA, u"Late");
  // This id is already a relation of kPoint and is now a point as well. The empty answer comes
  // from the index loaded before the write.
  EXPECT_EQ(CFxDynSql::GetProgPointName(ctx, kSourceA), u"");
  CFxDynSql::FreeProgPoints();
  EXPECT_EQ(CFxDynSql::GetProgPointName(ctx, kSourceA), u"Late");
}

// Both relations are stored, under different points, but the lookup can return only one. The test
// accepts either, so no caller may rely on which point wins.
TEST_F(DynSqlProgPoints, ASourceOfTwoPointsGivesOneOfThem) {
  StorePoint(kPoint, u"Invoices", {kSourceA});
  StorePoint(kOther, u"Orders", {kSourceA});
  const String point = CFxDynSql::GetProgPointForDynSource(Context(), kSourceA);
  EXPECT_TRUE(point == ZOZGuid::Pack(kPoint) || point == ZOZGuid::Pack(kOther)) << U8(point);
}

TEST_F(DynSqlProgPoints, NewProgPointOfAnExistingOneOverwritesOnFlush) {
  StorePoint(kPoint, u"Old", {kSourceA});
  auto points = Make<TPmProgPointIterator>();
  TPmProgPointDescriptor* d = points->NewProgPoint(kPoint);
  ASSERT_NE(d, nullptr);
  // Asking for a stored point as new adds no second entry to the iterator.
  EXPECT_EQ(points->Count(), 1);
  // Opening for writing still loads what is stored, so the old name is there until SetName
  // replaces it.
  EXPECT_EQ(d->Name(), u"Old");
  EXPECT_EQ(d->TypeOpen(), toWriteOnly);
  d->SetName(u"New");
  d->Flush();
  // This is the first lookup of the test, made after the flush, so the index sees the new name
  // without being freed.
  EXPECT_EQ(CFxDynSql::GetProgPointName(Context(), kPoint), u"New");
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Context(), kSourceA), ZOZGuid::Pack(kPoint)) << "relations kept";
}

TEST_F(DynSqlProgPoints, DeletingAPointDeletesItsRelations) {
  StorePoint(kPoint, u"Invoices", {kSourceA});
  StorePoint(kOther, u"Orders");
  auto points = Make<TPmProgPointIterator>();
  // The id exists in the store, but only as a relation below kPoint. Deleting looks at the points
  // themselves, so it finds nothing and both stay listed.
  EXPECT_FALSE(points->DeleteProgPoint(kSourceA));
  EXPECT_EQ(points->Count(), 2);
  EXPECT_TRUE(points->DeleteProgPoint(kPoint));
  EXPECT_FALSE(fStorage->Exists(ROOT, PointKey(kPoint)));
  EXPECT_TRUE(fStorage->Exists(ROOT, PointKey(kOther)));
  // The iterator that deleted the point must forget it too, not only the store.
  EXPECT_EQ(points->ItemByName(ZOZGuid::Pack(kPoint)), nullptr);
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Context(), kSourceA), ZOZGuid::NullPacked());
}

TEST_F(DynSqlProgPoints, DeleteProgPointSkipsASubkeyRemovedMeanwhile) {
  StorePoint(kPoint, u"Invoices");
  StorePoint(kOther, u"Orders");
  auto points = Make<TPmProgPointIterator>();
  ASSERT_EQ(points->Count(), 2);
  // Another writer removes the first listed point after the listing.
  const TGUID first = ZOZGuid::Unpack(points->Names()->Strings(0));
  // The listing order is not assumed: whichever point came first is the one removed, and the other
  // becomes the target.
  const TGUID second = ZOZGuid::Compare(first, kPoint) ? kOther : kPoint;
  // A separate iterator does the removal, so the list held by points still names both.
  Make<TPmProgPointIterator>()->DeleteProgPoint(first);
  // The search passes the listed name whose key is gone before it reaches the target. It must step
  // over that one rather than fail or stop.
  EXPECT_TRUE(points->DeleteProgPoint(second));
  EXPECT_FALSE(fStorage->Exists(ROOT, PointKey(second)));
}

TEST_F(DynSqlProgPoints, RelationsIterator) {
  StorePoint(kPoint, u"Invoices", {kSourceA, kSourceB});
  TOwned<TPmProgPointRelationsIterator> relations(New<TPmProgPointRelationsIterator>(Context(), kPoint));
  EXPECT_EQ(relations->Key(), PointKey(kPoint));
  ASSERT_EQ(relations->Count(), 2);
  // ItemByName returns a more general type, and the cast is unchecked. It relies on this iterator
  // creating relation descriptors of exactly this class.
  auto* r = static_cast<TPmProgPointRelationDescriptor*>(relations->ItemByName(ZOZGuid::Pack(kSourceB)));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(ZOZGuid::Compare(r->GuidID(), kSourceB));
  EXPECT_TRUE(ZOZGuid::Compare(r->Master(), kPoint));
  // Items reached through the listing are open for reading, unlike those returned by NewProgPoint.
  EXPECT_EQ(r->TypeOpen(), toReadOnly);

  // Names are compared unpacked: one that is no packed GUID matches only the null GUID.
  fStorage->Put(ROOT, PointKey(kPoint) + u"\\odd", u"Data", Variant(1));
  // The odd key was put straight into the store, behind the iterator's back, so the list has to be
  // read again to show it.
  relations->Refresh();
  ASSERT_EQ(relations->Count(), 3);
  EXPECT_FALSE(relations->DeleteRelation(kOther));
  EXPECT_TRUE(relations->DeleteRelation(kSourceA));
  EXPECT_TRUE(relations->DeleteRelation(ZOZGuid::NullGuid));
  EXPECT_FALSE(fStorage->Exists(ROOT, PointKey(kPoint) + u"\\odd"));
  // Of the three listed, kSourceA and the odd key are deleted and kOther matched nothing, which
  // leaves 3 - 2 = 1.
  EXPECT_EQ(relations->Count(), 1);
  EXPECT_TRUE(fStorage->Exists(ROOT, PointKey(kPoint) + u"\\" + ZOZGuid::Pack(kSourceB)));
}

TEST_F(DynSqlProgPoints, AFailedLoadIsRetried) {
  StorePoint(kPoint, u"Invoices");
  // Static, so that the lambda can count without capturing anything. It is reset on the next line
  // because it would keep its value if the test ran again in the same process.
  static int calls;
  calls = 0;
  CFxDynSql::SetLoadProgPoints([](const IPtr<IPmApplicationContext>& ctx, const CFxDynSql::TStringsPtr& points,
                                  const CFxDynSql::TStringsPtr& sources) {
    if (++calls == 1) {
      // Leaves an entry behind before failing, to show that a partly filled list is thrown away.
      points->AddData(u"HALF", u"half");
      throw EDescriptor(u"load failed");
    }
    // From the second call on, the ordinary loader reads the real store, which has no HALF.
    CFxDynSql::LoadProgPoints(ctx, points, sources);
  });
  EXPECT_THROW(CFxDynSql::GetProgPointName(Context(), u"HALF"), EDescriptor);
  EXPECT_EQ(CFxDynSql::GetProgPointName(Context(), u"HALF"), u"") << "loaded again, not from the half list";
  EXPECT_EQ(CFxDynSql::GetProgPointName(Context(), kPoint), u"Invoices");
  // One failed load and one good one; the third lookup is answered from the index and does not
  // load.
  EXPECT_EQ(calls, 2);
}

TEST_F(DynSqlProgPoints, ForeignLanguageClientIsRefusedBeforeAnyKey) {
  StorePoint(kPoint, u"Invoices");
  auto points = Make<TPmProgPointIterator>();
  // Both iterators are made before the language is switched, so the refusal can come only from
  // creating a new descriptor.
  TOwned<TPmProgPointRelationsIterator> relations(New<TPmProgPointRelationsIterator>(Context(), kPoint));
  CFxNonNativeClient::SetClientLanguage(u"en");
  ASSERT_TRUE(CFxNonNativeClient::IsNonNativeClient());
  struct TCase {
    const char* what;
    std::function<void()> call;
    String className;
    String key;
  } cases[] = {
      {"point", [&] { points->NewProgPoint(kOther); }, u"TPmProgPointDescriptor", PointKey(kOther)},
      {"relation", [&] { relations->NewRelation(kSourceA); }, u"TPmProgPointRelationDescriptor",
       PointKey(kPoint) + u"\\" + ZOZGuid::Pack(kSourceA)},
  };
  for (const TCase& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const Exception& e) {
      // Only this part of the message is compared. It must name the concrete class, which differs
      // between the two cases.
      EXPECT_NE(e.Message().find(u"Descriptor " + c.className + u" nepodporuje zápis v režimu cizojazyčného klienta"),
                String::npos)
          << c.what;
    }
    // The refusal has to come before the key is created; otherwise an empty point or relation
    // would stay in the store.
    EXPECT_FALSE(fStorage->Exists(ROOT, c.key)) << c.what;
  }
  EXPECT_EQ(points->Count(), 1);
  EXPECT_EQ(relations->Count(), 0);
  // The client is set through a static call and TearDown does not undo it, so the test must, or
  // later writes would be refused as well.
  CFxNonNativeClient::DeleteClient();
}

TEST_F(DynSqlProgPoints, ReportingGroups) {
  const TGUID site = "{01234567-89AB-CDEF-0123-456789ABCDEF}"_guid;
  {
    auto group = Make<TPmRepGroupDescriptor>();
    ASSERT_TRUE(group->Open(kPoint, toWriteOnly));
    group->SetName(u"Monthly");
    group->SetSiteID(site);
    group->Flush();
    auto relation = Make<TPmRepGroupRelationDescriptor>();
    // A relation is addressed by two ids, first the group and then the source, and is stored below
    // the group's key.
    ASSERT_TRUE(relation->Open(kPoint, kSourceA, toWriteOnly));
    relation->Flush();
  }
  const String groupKey = String(TPmRepGroupDescriptor::Key) + ZOZGuid::Pack(kPoint);
  EXPECT_TRUE(fStorage->Exists(ROOT, groupKey + u"\\" + ZOZGuid::Pack(kSourceA)));
  auto group = Make<TPmRepGroupDescriptor>();
  group->Open(kPoint, toReadOnly);
  EXPECT_EQ(group->Name(), u"Monthly");
  EXPECT_TRUE(ZOZGuid::Compare(group->SiteID(), site));

  // Version 3 has no SiteID: class id, version, System, localization, Name.
  const TBytes v3 = {2, 74, 2, 3, 8, 6, 2, 'C', 'Z', 6, 3, 'O', 'l', 'd'};
  // Written past the open descriptor, which still holds the values read earlier until it is
  // refreshed.
  fStorage->Put(ROOT, groupKey, u"Data", Variant::FromBytes(v3));
  group->Refresh();
  EXPECT_EQ(group->Name(), u"Old");
  EXPECT_EQ(group->NationalLocalization(), u"CZ");
  // The site read from the newer stream must be reset, not kept, when the older one has nothing to
  // put in its place.
  EXPECT_TRUE(ZOZGuid::IsNull(group->SiteID()));

  auto relation = Make<TPmRepGroupRelationDescriptor>();
  // Delete builds the key from the two ids, so the descriptor need not be opened first.
  EXPECT_TRUE(relation->Delete(kPoint, kSourceA));
  EXPECT_FALSE(fStorage->Exists(ROOT, groupKey + u"\\" + ZOZGuid::Pack(kSourceA)));
  EXPECT_TRUE(fStorage->Exists(ROOT, groupKey));
}

TEST_F(DynSqlProgPoints, BrokenStreamsFailTheOpen) {
  // A point with a Boolean tag other than 08/09, and a relation stream of a program point.
  fStorage->Put(ROOT, PointKey(kPoint), u"Data", Variant::FromBytes(TBytes{2, 60, 2, 6, 7}));
  fStorage->Put(ROOT, PointKey(kPoint) + u"\\" + ZOZGuid::Pack(kSourceA), u"Data",
                Variant::FromBytes(TBytes{2, 60, 2, 6, 8, 6, 0, 6, 0}));
  auto point = Make<TPmProgPointDescriptor>();
  ExpectOpenError([&] { point->Open(kPoint, toReadOnly); });
  auto relation = Make<TPmProgPointRelationDescriptor>();
  ExpectOpenError([&] { relation->Open(kPoint, kSourceA, toReadOnly); });
  // Filling the index opens the stored points, so one unreadable point makes the lookup throw
  // instead of giving an empty name.
  EXPECT_THROW(CFxDynSql::GetProgPointName(Context(), kPoint), PmError);
}

TEST_F(DynSqlProgPoints, DynamicSourceNameAndConditions) {
  {
    auto d = Make<TPmDynamicSQLDescriptor>();
    ASSERT_TRUE(d->Open(kSourceA, toWriteOnly));
    d->SetName(u"Orders");
    // The condition belongs to the descriptor and is stored by its Flush, so it must be filled in
    // before that call.
    d->NewCondition()->ID = u"C1";
    d->Flush();
  }
  EXPECT_EQ(CFxDynSql::GetDynSourceName(Context(), kSourceA), u"Orders");
  EXPECT_EQ(CFxDynSql::GetDynSourceName(Context(), kSourceB), u"");

  // The condition query takes the process-wide context: lend it this store.
  auto global = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
  global->RegisterExtension(IPmLocalStorageACe::IID,
                            IPtr<IPmLocalStorageACe>(New<TLentStorage>(fContext->GetProvider())).get());
  EXPECT_TRUE(CFxDynSql::ExistConditionByName(u"C1", kSourceA));
  EXPECT_FALSE(CFxDynSql::ExistConditionByName(u"C2", kSourceA));
  // A condition counts only under its own source: C1 exists, but not for kSourceB.
  EXPECT_FALSE(CFxDynSql::ExistConditionByName(u"C1", kSourceB));
  // The global context outlives the test. Left registered, this store would go on answering for
  // whatever runs next.
  global->UnregisterExtension(IPmLocalStorageACe::IID, true);
}

}  // namespace
