// Link managers found through the repository's registrations and made by the global
// context's object-creation service.
#include <gtest/gtest.h>

#include <thread>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "backend/support/FakeStorage.h"
#include "businessobjects/iBOLinks.h"
#include "businessobjects/uObjectCreationService.h"
#include "common/TestSupport.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"

namespace bolinks_test {

// Adds no behaviour to the interface. Its use is its type: the test casts the manager it receives
// to this class to prove that the registered factory made it.
class TLinkManager : public TImplements<TInterfacedObject, IPmBOLinkManager> {
  PM_CLASS_INLINE(TLinkManager, u"TLinkManager", TImplements<TInterfacedObject, IPmBOLinkManager>)
};

// The global context's local storage for the test: lends one storage in memory.
class TLocalStorage : public TACeImplements<TPmApplicationContextExtension, IPmLocalStorageACe, IPmLocalStorageProvider> {
  PM_CLASS_INLINE(TLocalStorage, u"TLocalStorage",
                  TACeImplements<TPmApplicationContextExtension, IPmLocalStorageACe, IPmLocalStorageProvider>)
 public:
  // The extension is its own provider, so storage requests come back to GetStorage below.
  IPtr<IPmLocalStorageProvider> GetProvider() override { return IPtr<IPmLocalStorageProvider>(this); }
  IPtr<IPmComStorage> GetStorage() override { return IPtr<IPmComStorage>(Storage.get()); }
  // Nothing to give back: the one storage lives as long as this object and is lent to every
  // caller.
  void ReleaseStorage(const IPtr<IPmComStorage>&) override {}
  IPtr<TFakeStorage> Storage = ::New<TFakeStorage>();
};

// The first two are registered as link managers, the third as a class of another kind, and the
// fourth is left out of the class registry on purpose. The remaining identifiers serve as sources
// and targets of links.
const TGUID kManager = "{1E0F3C20-0001-4000-8000-000000000001}"_guid;
const TGUID kOtherManager = "{1E0F3C20-0002-4000-8000-000000000002}"_guid;
const TGUID kNotAManager = "{1E0F3C20-0003-4000-8000-000000000003}"_guid;
const TGUID kUnregistered = "{1E0F3C20-0004-4000-8000-000000000004}"_guid;
const TGUID kInvoice = "{7785EFFC-2CC4-4225-A970-03A290F1D1FA}"_guid;
const TGUID kFirm = "{C8AE0624-B1B5-11D1-950D-0000E8D78F59}"_guid;
const TGUID kPerson = "{3D3B5A31-7C4E-4E1F-9B22-6A1A2B3C4D5E}"_guid;
const TGUID kStoreCard = "{275BF642-297F-11D3-9052-005004746B42}"_guid;

class BOLinks : public ::testing::Test {
 protected:
  // Puts the in-memory storage in place of the global context's and registers the classes. A test
  // adds its own link registrations afterwards.
  void SetUp() override {
    fContext = ::New<TLocalStorage>();
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->RegisterExtension(IPmLocalStorageACe::IID, static_cast<IPmLocalStorageACe*>(fContext.get()));
    for (TGUID g : {kManager, kOtherManager})
      CFxObjectCreation::RegisterClass(g, [] { return IPtr<IInterface>(static_cast<IPmBOLinkManager*>(::New<TLinkManager>())); });
    // This class can be created but does not offer the link manager interface, which gives the
    // test a failure after a successful creation.
    CFxObjectCreation::RegisterClass(kNotAManager, [] { return IPtr<IInterface>(::New<TInterfacedObject>()); });
    // The cache is shared by the whole process, so entries left by earlier code would hide this
    // test's registrations.
    CPmBOLinkManager::FreeCache();
  }
  // Undoes the global changes of SetUp, so that no entry, class or storage of this test reaches
  // the next one.
  void TearDown() override {
    CPmBOLinkManager::FreeCache();
    for (TGUID g : {kManager, kOtherManager, kNotAManager}) CFxObjectCreation::UnregisterClass(g);
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())->UnregisterExtension(IPmLocalStorageACe::IID, false);
  }
  // Writes one registration in the layout the lookup expects: the key's name is the manager's
  // class, and two values hold the packed source and target.
  void Register(const String& name, const TGUID& source, const TGUID& target) {
    const String key = u"\\BOLinkManagers\\" + name;
    fContext->Storage->Put(CLASSES_ROOT, key, u"SourceCLSID", Variant(ZOZGuid::Pack(source)));
    fContext->Storage->Put(CLASSES_ROOT, key, u"TargetCLSID", Variant(ZOZGuid::Pack(target)));
  }
  // Turns the outcome into a number: 0 when a manager was made, otherwise the error code. The
  // message is filled only on failure.
  static Integer Code(const TGUID& source, const TGUID& target, String* message = nullptr) {
    try {
      CPmBOLinkManager::New(source, target);
    } catch (const PmError& e) {
      if (message) *message = e.Message();
      return e.ErrorCode();
    }
    return 0;
  }
  IPtr<TLocalStorage> fContext;
};

TEST_F(BOLinks, FoundCachedAndRefused) {
  // Without the key every pair is refused, with both packed texts in the message.
  String message;
  EXPECT_EQ(Code(kInvoice, kFirm, &message), 19402);
  EXPECT_EQ(message, u"Nepodařilo se nalézt manažeru vazeb pro zdrojové CLSID " + ZOZGuid::Pack(kInvoice) +
                         u" a cílové CLSID " + ZOZGuid::Pack(kFirm) + u".");
  EXPECT_EQ(CPmBOLinkManager::CachedCount(), 0);

  Register(ZOZGuid::Pack(kManager), kInvoice, kFirm);
  // Both classes produce a TLinkManager, so the checks below hold whichever of the two
  // registrations answers.
  Register(ZOZGuid::Pack(kOtherManager), kInvoice, kFirm);  // the same pair twice
  Register(ZOZGuid::Pack(kNotAManager), kInvoice, kPerson);
  Register(ZOZGuid::Pack(kUnregistered), kFirm, kInvoice);
  Register(u"not a guid", kStoreCard, kFirm);
  fContext->Storage->Root(CLASSES_ROOT)->Find(u"BOLinkManagers")->Add(u"NoValues");
  // The cache read before the registrations stays until it is freed.
  EXPECT_EQ(Code(kInvoice, kFirm), 19402);
  CPmBOLinkManager::FreeCache();

  IPtr<IPmBOLinkManager> manager = CPmBOLinkManager::New(kInvoice, kFirm);
  ASSERT_TRUE(manager);
  EXPECT_NE(dynamic_cast<TLinkManager*>(manager.get()), nullptr);
  // Counts registrations, not usable pairs: the duplicate, the three whose manager cannot be made
  // and the key without values are all among the six.
  EXPECT_EQ(CPmBOLinkManager::CachedCount(), 6);
  EXPECT_EQ(Code(kFirm, kInvoice), 19402);   // a class this process does not know
  EXPECT_EQ(Code(kInvoice, kPerson), 19402);  // a class that is no link manager
  // Asked a second time to show that an earlier refusal does not change the answer.
  EXPECT_EQ(Code(kFirm, kInvoice), 19402);
  EXPECT_EQ(Code(kStoreCard, kFirm), 19402);  // a manager key that is no GUID names the null class
  EXPECT_EQ(Code(TGUID{}, TGUID{}), 19402);   // a key without values registers the null pair
  EXPECT_EQ(Code(kPerson, kFirm), 19402);
  CPmBOLinkManager::FreeCache();
  EXPECT_EQ(CPmBOLinkManager::CachedCount(), 0);
}

// SetUp has freed the cache and nothing reads it before the threads start, so their first calls
// compete to fill it.
TEST_F(BOLinks, ThreadsAskingAtOnceFillTheCacheOnce) {
  Register(ZOZGuid::Pack(kManager), kInvoice, kFirm);
  std::atomic<int> found{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 20; ++n) {
        try {
          // Odd threads ask for the registered pair and even ones for a missing pair. Four threads
          // of each sort with 20 rounds give 80 found and 80 refused.
          if (CPmBOLinkManager::New(kInvoice, i % 2 ? kFirm : kPerson)) ++found;
        } catch (const PmError&) {
          ++refused;
        }
      }
      CallThreadFinalizeProcs();  // as a platform thread does when it ends
    });
  // The counters are final only after every thread has joined.
  for (auto& t : threads) t.join();
  EXPECT_EQ(found, 80);
  EXPECT_EQ(refused, 80);
  // One registration must leave one entry; a second fill that appended its results would show
  // here.
  EXPECT_EQ(CPmBOLinkManager::CachedCount(), 1);
}

}  // namespace bolinks_test
