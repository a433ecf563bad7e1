// The site requests' status and tree, and the messenger that hands queued requests to the
// controls that asked for them.
#include <gtest/gtest.h>

#include <functional>

#include "common/TestSupport.h"
#include "frames/uSiteRequest.h"
#include "frames/uSiteRequestMessanger.h"
#include "persistence/uParams.h"
#include "runtime/uError.h"
#include "sys/system/Component.h"
#include "sys/system/MessageMap.h"

namespace {

// The request is returned counted, so it lives as long as a test or a queued item refers to it.
IPtr<IPmValidateRequest> NewRequest() { return IPtr<IPmValidateRequest>(New<TPmValidateRequest>()); }

// Cancel wins in either order: Answer then Cancel ends as canceled, and Answer after Cancel
// changes nothing. Repeating an operation has no further effect.
TEST(SiteRequests, StatusTable) {
  enum TOp { opAnswer, opCancel };
  struct TCase {
    std::vector<TOp> ops;
    TPmSiteRequestStatus expected;
  } cases[] = {
      {{}, srsWaiting},
      {{opAnswer}, srsAnswered},
      {{opCancel}, srsCanceled},
      {{opAnswer, opAnswer}, srsAnswered},
      {{opAnswer, opCancel}, srsCanceled},
      {{opCancel, opAnswer}, srsCanceled},
      {{opCancel, opCancel}, srsCanceled},
  };
  for (const TCase& c : cases) {
    IPtr<IPmValidateRequest> request = NewRequest();
    // The base operations through either interface act on the one status.
    IPtr<IPmSiteRequest> base = AsIntf<IPmSiteRequest>(request);
    // Answer goes through the base interface and Cancel through the derived one, so a status kept
    // separately for each would show up in the mixed rows.
    for (TOp op : c.ops) op == opAnswer ? base->Answer() : request->Cancel();
    EXPECT_EQ(request->GetStatus(), c.expected) << c.ops.size();
    EXPECT_EQ(base->GetStatus(), c.expected);
  }
}

// The request makes its parameter tree itself and keeps that one object for good, so a pointer
// from GetParams stays usable across SetParams.
TEST(SiteRequests, ValidateRequestOwnsOneTree) {
  IPtr<IPmValidateRequest> request = NewRequest();
  TPmParameters* tree = request->GetParams();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Count(), 0);
  EXPECT_FALSE(request->GetResult());

  TOwned<TPmParameters> caller(New<TPmParameters>());
  caller->GetOrCreateParam(dtString, u"_ID")->SetAsString(u"A1");
  auto* sub = static_cast<TPmParameters*>(caller->GetOrCreateParam(dtList, u"Sub"));
  sub->GetOrCreateParam(dtInteger, u"N")->SetAsInteger(7);
  request->SetParams(caller.get());
  EXPECT_EQ(request->GetParams(), tree) << "SetParams copies into the same tree";
  // Changing the caller's tree after the copy, at the top level and inside the nested list, shows
  // that the two share no nodes.
  caller->ParamByName(u"_ID")->SetAsString(u"changed");
  sub->ParamByName(u"N")->SetAsInteger(8);
  EXPECT_EQ(tree->ParamAsString(u"_ID", u""), u"A1");
  EXPECT_EQ(static_cast<TPmParameters*>(tree->ParamByName(u"Sub"))->ParamAsInteger(u"N", 0), 7) << "a deep copy";

  // Readable and writable in every status.
  request->Answer();
  request->SetResult(true);
  tree->GetOrCreateParam(dtString, u"Answer")->SetAsString(u"B");
  // This moves the status from answered to canceled, yet the result and the answer written before
  // it remain readable.
  request->Cancel();
  EXPECT_TRUE(request->GetResult());
  EXPECT_EQ(request->GetParams()->ParamAsString(u"Answer", u""), u"B");
}

// --- The messenger ---

const TGUID kSite = "{6E0D2F11-0C3A-4C52-9A8B-0E8F5D1A2B01}"_guid;
// A second site, so that tests can check that a pass or a cancel for one leaves the other's queue
// alone.
const TGUID kOtherSite = "{6E0D2F11-0C3A-4C52-9A8B-0E8F5D1A2B02}"_guid;

// The request pointer is not counted. It serves to compare identities and may be followed only
// while something else keeps the request alive.
struct TReceived {
  String target;
  IPmSiteRequest* request;
};
// One list for all asking controls, so it shows the order of delivery across targets.
std::vector<TReceived> gReceived;

// An asking control: answers the site request message the way a test tells it to.
class TAsker : public TComponent {
  PM_CLASS(TAsker, TComponent)
 public:
  explicit TAsker(const String& AName) : TComponent(nullptr) { SetName(AName); }
  // Handlers are registered for the class, not for an instance, so the suite does this once before
  // its first test.
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(PM_SITEREQUEST, TAsker::WMSiteRequest)});
  }
  // Left empty, the message keeps Result 0 and its item counts as consumed.
  std::function<void(TPmSiteRequestMessage&)> OnRequest;

 protected:
  // The delivery is noted before the test's own handler runs. A handler that throws is therefore
  // still listed, and one that looks at gReceived finds its own delivery in it.
  void WMSiteRequest(TPmSiteRequestMessage& m) {
    EXPECT_EQ(m.Result, 0) << "handed over with Result 0";
    gReceived.push_back({Name(), m.Request});
    if (OnRequest) OnRequest(m);
  }
};
PM_CLASS_IMPL(TAsker)

// A plain object without a handler.
class TPlainTarget : public TObject {
  PM_CLASS(TPlainTarget, TObject)
};
PM_CLASS_IMPL(TPlainTarget)

class SiteRequestMessenger_ : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TAsker::RegisterMessages(); }
  void SetUp() override { gReceived.clear(); }
  // Declared before the targets and therefore destroyed after them, so targets that go at the end
  // of a test still find the messenger that watches them.
  TOwned<TPmSiteRequestMessenger> messenger{New<TPmSiteRequestMessenger>()};
  TOwned<TAsker> a{New<TAsker>(u"a")};
  TOwned<TAsker> b{New<TAsker>(u"b")};
  // Does not clear the list, so expectations in a test with several passes include the earlier
  // deliveries.
  std::vector<String> Targets() {
    std::vector<String> r;
    for (const TReceived& x : gReceived) r.push_back(x.target);
    return r;
  }
};

TEST_F(SiteRequestMessenger_, HandsOverInAddOrderPerSite) {
  IPtr<IPmValidateRequest> r1 = NewRequest(), r2 = NewRequest(), r3 = NewRequest();
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r2, kOtherSite, PM_SITEREQUEST, a.get());
  messenger->Add(r3, kSite, PM_SITEREQUEST, b.get());
  messenger->Add(r1, kSite, PM_SITEREQUEST, b.get());  // no duplicate check
  EXPECT_EQ(messenger->SiteCount(), 2);

  messenger->Proceed(kSite);
  // Three of the four items belong to kSite: r1 for a, r3 for b and r1 again for b. The item with
  // r2 waits under the other site.
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b", u"b"}));
  ASSERT_EQ(gReceived.size(), 3u);
  // The messenger passes the base interface, so the comparison needs a pointer of that type.
  EXPECT_EQ(gReceived[0].request, static_cast<IPmSiteRequest*>(r1.get()));
  EXPECT_EQ(gReceived[1].request, static_cast<IPmSiteRequest*>(r3.get()));
  IPtr<IPmValidateRequest> asked;
  // A handler can get from the base interface back to the validate request and its parameters.
  EXPECT_TRUE(Supports(gReceived[1].request, asked));
  EXPECT_EQ(asked.get(), r3.get());
  EXPECT_EQ(messenger->ItemCount(kSite), 0);
  EXPECT_EQ(messenger->SiteCount(), 1) << "a site's entry goes with its last item";

  messenger->Proceed(kSite);  // nothing left: nothing happens
  EXPECT_EQ(gReceived.size(), 3u);
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  EXPECT_EQ(messenger->SiteCount(), 2) << "a new entry";
}

// A nonzero Result keeps the item queued for a later pass but does not repeat it in the current
// one. First pass: a keeps its item and b's is consumed, leaving one. Second pass: a lets go, and
// the site's entry disappears.
TEST_F(SiteRequestMessenger_, KeptItemsComeAgain) {
  IPtr<IPmValidateRequest> r1 = NewRequest(), r2 = NewRequest();
  // Captured by reference, so the same handler can let its item go in the second pass.
  Integer keep = 1;
  a->OnRequest = [&](TPmSiteRequestMessage& m) { m.Result = keep; };
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r2, kSite, PM_SITEREQUEST, b.get());
  messenger->Proceed(kSite);
  EXPECT_EQ(messenger->ItemCount(kSite), 1);
  keep = 0;
  messenger->Proceed(kSite);
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b", u"a"}));
  EXPECT_EQ(messenger->SiteCount(), 0);
}

TEST_F(SiteRequestMessenger_, AbortFinishesThePassThenSurfaces) {
  IPtr<IPmValidateRequest> r1 = NewRequest(), r2 = NewRequest();
  a->OnRequest = [](TPmSiteRequestMessage&) { throw EAbort(); };
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r2, kSite, PM_SITEREQUEST, b.get());
  // The abort raised for a is held back until b has been served, and then leaves Proceed.
  EXPECT_THROW(messenger->Proceed(kSite), EAbort);
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b"}));
  EXPECT_EQ(messenger->SiteCount(), 0) << "the aborting handler left Result 0: consumed";

  // An abort with Result set keeps that item only.
  a->OnRequest = [](TPmSiteRequestMessage& m) {
    m.Result = 1;
    throw EAbort();
  };
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r2, kSite, PM_SITEREQUEST, b.get());
  EXPECT_THROW(messenger->Proceed(kSite), EAbort);
  // Only a's item is left: its handler set Result before aborting, while b's finished with 0.
  EXPECT_EQ(messenger->ItemCount(kSite), 1);
}

// Unlike EAbort, any other exception ends the pass at once. The failing item stays queued along
// with those behind it, so a later pass takes up where this one stopped.
TEST_F(SiteRequestMessenger_, OtherExceptionStopsWithTheRestQueued) {
  IPtr<IPmValidateRequest> r1 = NewRequest(), r2 = NewRequest(), r3 = NewRequest();
  TOwned<TAsker> c(New<TAsker>(u"c"));
  bool fail = true;
  b->OnRequest = [&](TPmSiteRequestMessage&) {
    if (fail) throw PmError(u"broken");
  };
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r2, kSite, PM_SITEREQUEST, b.get());
  messenger->Add(r3, kSite, PM_SITEREQUEST, c.get());
  EXPECT_THROW(messenger->Proceed(kSite), PmError);
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b"}));
  // The item for a was consumed before the failure; those for b and c remain.
  EXPECT_EQ(messenger->ItemCount(kSite), 2);
  fail = false;
  messenger->Proceed(kSite);
  // The second pass starts with b again and does not repeat a.
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b", u"b", u"c"}));
  EXPECT_EQ(messenger->SiteCount(), 0);
}

TEST_F(SiteRequestMessenger_, HandlersAddingDuringThePass) {
  IPtr<IPmValidateRequest> r1 = NewRequest(), r2 = NewRequest();
  a->OnRequest = [&](TPmSiteRequestMessage&) {
    // The delivery to a is already recorded here, so the size is 1 on the first call and the new
    // item is added just once.
    if (gReceived.size() == 1) messenger->Add(r2, kSite, PM_SITEREQUEST, b.get());
  };
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Proceed(kSite);
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b"})) << "the count is read anew each step";
}

// With no handler for the message, Result stays 0, which counts as consumed, and no error is
// raised.
TEST_F(SiteRequestMessenger_, PlainTargetConsumesSilently) {
  TOwned<TPlainTarget> plain(New<TPlainTarget>());
  messenger->Add(NewRequest(), kSite, PM_SITEREQUEST, plain.get());
  messenger->Proceed(kSite);
  EXPECT_TRUE(gReceived.empty());
  EXPECT_EQ(messenger->SiteCount(), 0);
}

TEST_F(SiteRequestMessenger_, CancelAndDestructorReleaseRequestsUnhanded) {
  IPtr<IPmValidateRequest> r1 = NewRequest(), r2 = NewRequest();
  // Gives the two requests different statuses, so the checks below show that cancelling a site's
  // queue cancels neither request.
  r2->Answer();
  messenger->Add(r1, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r2, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r1, kOtherSite, PM_SITEREQUEST, b.get());
  // Taken while r1 is queued twice, so it includes two references held by the messenger.
  // Cancelling kSite gives one back, and destroying the messenger gives back the other.
  const Integer held = static_cast<TPmValidateRequest*>(r1.get())->RefCount();
  messenger->Cancel(kSite);
  messenger->Cancel(kSite);  // no entry: nothing
  EXPECT_EQ(static_cast<TPmValidateRequest*>(r1.get())->RefCount(), held - 1);
  EXPECT_EQ(r1->GetStatus(), srsWaiting);
  EXPECT_EQ(r2->GetStatus(), srsAnswered) << "the status is not touched";
  EXPECT_EQ(messenger->SiteCount(), 1);
  messenger.reset();
  EXPECT_EQ(static_cast<TPmValidateRequest*>(r1.get())->RefCount(), held - 2);
  EXPECT_TRUE(gReceived.empty());
}

// A request that tells when it goes.
class TWatchedRequest : public TPmValidateRequest {
 public:
  // The flag is kept by reference and written in the destructor, so it has to outlive the request.
  explicit TWatchedRequest(bool& AGone) : fGone(AGone) {}
  ~TWatchedRequest() override { fGone = true; }

 private:
  bool& fGone;
};

TEST_F(SiteRequestMessenger_, RequestDiesWithItsLastItem) {
  bool gone = false;
  // The test keeps no reference, which leaves the queued item as the request's sole owner.
  messenger->Add(IPtr<IPmSiteRequest>(static_cast<IPmValidateRequest*>(New<TWatchedRequest>(gone))), kSite, PM_SITEREQUEST, a.get());
  a->OnRequest = [&](TPmSiteRequestMessage& m) {
    EXPECT_FALSE(gone) << "alive while handed over";
    EXPECT_NE(AsIntf<IPmValidateRequest>(m.Request)->GetParams(), nullptr);
  };
  messenger->Proceed(kSite);
  EXPECT_EQ(gReceived.size(), 1u);
  // The request is released with its consumed item by the time Proceed returns.
  EXPECT_TRUE(gone);
}

TEST_F(SiteRequestMessenger_, FreedTargetsGetNothing) {
  IPtr<IPmValidateRequest> r = NewRequest();
  TOwned<TAsker> gone(New<TAsker>(u"gone"));
  TOwned<TPlainTarget> plain(New<TPlainTarget>());
  messenger->Add(r, kSite, PM_SITEREQUEST, gone.get());
  messenger->Add(r, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r, kOtherSite, PM_SITEREQUEST, gone.get());
  messenger->Add(r, kOtherSite, PM_SITEREQUEST, plain.get());
  gone.reset();  // a component: watched
  // Freeing the component removed its items under both sites, leaving a's and the plain object's.
  EXPECT_EQ(messenger->ItemCount(kSite), 1);
  EXPECT_EQ(messenger->ItemCount(kOtherSite), 1);
  messenger->RemoveTarget(plain.get());  // any other object: its owner says so
  EXPECT_EQ(messenger->SiteCount(), 1);
  messenger->Proceed(kSite);
  EXPECT_EQ(Targets(), (std::vector<String>{u"a"}));

  // A handler freeing a target queued later in the same pass, and one cancelling its site.
  TAsker* later = New<TAsker>(u"later");
  // Frees a target whose item is still ahead in the running pass. That item drops out, and the
  // pass goes on to b without skipping it.
  a->OnRequest = [&](TPmSiteRequestMessage&) { FreeObj(later); };
  messenger->Add(r, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r, kSite, PM_SITEREQUEST, later);
  messenger->Add(r, kSite, PM_SITEREQUEST, b.get());
  b->OnRequest = [&](TPmSiteRequestMessage& m) {
    // Asks for the item to be kept, but the Cancel after it removes the whole queue, and the pass
    // must not bring the item back.
    m.Result = 1;
    messenger->Cancel(kSite);
  };
  messenger->Proceed(kSite);
  // The first a comes from the earlier pass; "later" never appears.
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"a", u"b"}));
  EXPECT_EQ(messenger->SiteCount(), 0);
}

// A handler freeing the messenger, inside a pass over another site: both passes end there, the
// rest goes unhanded, and every request is let go.
TEST_F(SiteRequestMessenger_, FreedDuringItsOwnPassEndsThePass) {
  IPtr<IPmValidateRequest> r = NewRequest();
  // Taken before anything is queued, so the count must return to exactly this value once the
  // messenger is gone.
  const Integer held = static_cast<TPmValidateRequest*>(r.get())->RefCount();
  TOwned<TAsker> c(New<TAsker>(u"c"));
  messenger->Add(r, kSite, PM_SITEREQUEST, a.get());
  messenger->Add(r, kSite, PM_SITEREQUEST, c.get());
  messenger->Add(r, kOtherSite, PM_SITEREQUEST, b.get());
  messenger->Add(r, kOtherSite, PM_SITEREQUEST, c.get());
  // A plain pointer for the calls, since the owning one is emptied in mid-pass. It must not be
  // used after the outer Proceed returns.
  TPmSiteRequestMessenger* walked = messenger.get();
  a->OnRequest = [&](TPmSiteRequestMessage&) { walked->Proceed(kOtherSite); };
  // Runs two passes deep: the one over kSite called a, which started the one over kOtherSite.
  // Neither may touch the messenger's data after this.
  b->OnRequest = [&](TPmSiteRequestMessage&) { messenger.reset(); };
  walked->Proceed(kSite);
  // Both items for c, one under each site, were still waiting and are dropped undelivered.
  EXPECT_EQ(Targets(), (std::vector<String>{u"a", u"b"}));
  EXPECT_EQ(static_cast<TPmValidateRequest*>(r.get())->RefCount(), held);
  // A watched target freed afterwards reaches nothing of it.
  c.reset();
}

// The program's shared messenger exists without any test creating it.
TEST(SiteRequestMessengerUnit, MadeAtStart) { EXPECT_NE(SiteRequestMessenger, nullptr); }

}  // namespace
