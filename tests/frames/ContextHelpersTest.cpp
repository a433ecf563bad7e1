/*
 * Checks which context, object space or site form the CFxCmplPellam helpers pick from a set of
 * components, and how they load and save the sorting defaults. The search tests build small owner
 * or parent trees, put a context at a chosen level and compare the pointer that comes back. The
 * fake cache serves as settings store and object space at once, so the sorting test can hand it to
 * the helpers and afterwards read the sub-keys and parameters it recorded. That test runs in a
 * fixed order: an empty load, a save, then a load that must return the saved values.
 */
#include <gtest/gtest.h>

#include "FakeBackend.h"
#include "frames/iCmplPellam.h"
#include "persistence/uParams.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"

namespace {
// Only the object space differs from the defaults of TFakeContextBase. Without an argument it is
// nil, which gives the tests a context that exists but has no object space.
class TContext : public TFakeContextBase {
 public:
  explicit TContext(IPtr<IPmObjectSpace> os = nullptr) : fOS(std::move(os)) {}
  IPtr<IPmObjectSpace> GetObjectSpace() override { return fOS; }
  IPtr<IPmObjectSpace> fOS;
};

// Adds a settable context to any component base, so one template serves a plain owner as well as a
// form. While Context is nil, a search through the component yields nullptr.
template <class Base>
class TWithContext : public TImplements<Base, IPmContextualObject> {
 public:
  explicit TWithContext(TComponent* owner) : TImplements<Base, IPmContextualObject>(owner) {}
  IPtr<IPmContext> GetContext() override { return Context; }
  IPtr<IPmContext> Context;
};

// Differs from a plain TForm only in offering IPmSiteForm, so the interface alone decides the
// answers below.
class TSiteForm : public TImplements<TForm, IPmSiteForm> {
 public:
  using TImplements::TImplements;
};

// Records the calls of the settings store.
class TCache : public TFakeCompanyCacheBase {
 public:
  String GetUserID() override { return UserID; }
  // Leaves AParams as passed while nothing is stored, so the values the caller put there stay in
  // force.
  void LoadPropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override {
    LoadedKey = ASubKey;
    if (Stored) AParams->Assign(Stored.get());
  }
  // Keeps its own clone, so Stored stays valid whatever the caller does with AParams afterwards; a
  // second save frees the first clone.
  void SavePropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override {
    SavedKey = ASubKey;
    Stored.reset(static_cast<TPmParameters*>(AParams->Clone()));
  }
  String UserID = u"U1";
  String LoadedKey, SavedKey;
  std::unique_ptr<TPmParameters> Stored;
};

}  // namespace

// Stands outside the unnamed namespace and so has external linkage: other sources can link to it
// while TContext stays local.
IPtr<IPmContext> NewFakeContext() { return IPtr<IPmContext>(New<TContext>()); }

namespace {
// data is the address of an IPtr, which therefore has to outlive the event. The helper is expected
// to raise the event with a nil Sender.
IPtr<IPmContext> EventContext(void* data, TObject* Sender) {
  EXPECT_EQ(Sender, nullptr);
  return *static_cast<IPtr<IPmContext>*>(data);
}
}  // namespace

TEST(ContextHelpers, SearchOrderOverComponentsOwnersDataSetsAndParents) {
  IPtr<IPmContext> a(New<TContext>()), b(New<TContext>()), c(New<TContext>());
  auto owner = NewOwned<TWithContext<TComponent>>(nullptr);
  // Has no context of its own, so whatever is found through it comes from its owner.
  auto* plain = New<TComponent>(owner.get());
  TPmOnGetContextEvent none;

  // Nothing at all, then the owner's context.
  EXPECT_EQ(CFxCmplPellam::FindContext(none, {}), nullptr);
  EXPECT_EQ(CFxCmplPellam::FindContext(none, std::vector<TComponent*>{plain}), nullptr);
  owner->Context = a;
  // A nil entry in the list is passed over and does not end the search.
  EXPECT_EQ(CFxCmplPellam::FindContext(none, std::vector<TComponent*>{nullptr, plain}), a);

  // A control nested in panels reaches the form's context; the first component with one wins.
  auto form = NewOwned<TWithContext<TForm>>(nullptr);
  // The panels get no owner, so only the chain of parents can lead from inner to the form.
  auto* panel = New<TPanel>(nullptr);
  panel->SetParent(form.get());
  auto* inner = New<TPanel>(nullptr);
  inner->SetParent(panel);
  form->Context = b;
  EXPECT_EQ(CFxCmplPellam::FindContext(none, std::vector<TComponent*>{inner, plain}), b);
  EXPECT_EQ(CFxCmplPellam::FindContext(none, std::vector<TComponent*>{plain, inner}), a);

  // The event wins over every component.
  TPmOnGetContextEvent event(&c, &EventContext);
  EXPECT_EQ(CFxCmplPellam::FindContext(event, std::vector<TComponent*>{inner}), c);
  // Without an owner the panels are the test's to free. They are unparented first, because a VCL
  // parent frees its child controls and they would then be freed twice.
  inner->SetParent(nullptr);
  panel->SetParent(nullptr);
  FreeObj(inner);
  FreeObj(panel);
}

TEST(ContextHelpers, ObjectSpaceOfTheFirstContextEvenWhenNil) {
  IPtr<TCache> cache(New<TCache>());
  // The cache is itself an object space, so os and cache are two views of one object.
  IPtr<IPmObjectSpace> os(cache.get());
  IPtr<IPmContext> withOS(New<TContext>(os)), withoutOS(New<TContext>());
  auto first = NewOwned<TWithContext<TComponent>>(nullptr);
  auto second = NewOwned<TWithContext<TComponent>>(nullptr);
  first->Context = withoutOS;
  second->Context = withOS;
  EXPECT_EQ(CFxCmplPellam::FindObjectSpace(nullptr, std::vector<TComponent*>{second.get()}), os);
  // The first context found settles the answer: it has no object space, so the result is nil
  // although the second component could supply one.
  EXPECT_EQ(CFxCmplPellam::FindObjectSpace(nullptr, std::vector<TComponent*>{first.get(), second.get()}), nullptr);
}

TEST(ContextHelpers, SiteFormIsFoundThroughOwnersButTheTopFormIsNotTested) {
  auto form = NewOwned<TSiteForm>(nullptr);
  auto plainForm = NewOwned<TForm>(nullptr);
  auto* panel = New<TPanel>(form.get());
  panel->SetParent(form.get());
  auto* inner = New<TPanel>(form.get());
  inner->SetParent(panel);
  auto* orphan = New<TPanel>(plainForm.get());
  orphan->SetParent(plainForm.get());
  EXPECT_TRUE(CFxCmplPellam::IsControlOnSiteForm(inner));
  // The form offers IPmSiteForm and still gives false, since the topmost form of the chain is not
  // tested itself.
  EXPECT_FALSE(CFxCmplPellam::IsControlOnSiteForm(form.get()));
  EXPECT_FALSE(CFxCmplPellam::IsControlOnSiteForm(orphan));
  EXPECT_FALSE(CFxCmplPellam::IsControlOnSiteForm(nullptr));
}

TEST(ContextHelpers, SortingDefaultsUseTheUsersSubKeyAndTheLiteralMemberNames) {
  IPtr<TCache> cache(New<TCache>());
  IPtr<IPmObjectSpace> os(cache.get());
  // Both start as the opposite of the defaults, true and false, so an untouched flag and a
  // defaulted one can be told apart.
  bool show = false, sorted = true;

  // Nil object space: nothing changes.
  CFxCmplPellam::LoadDefaultValueOfSorting(nullptr, show, sorted);
  EXPECT_FALSE(show);
  EXPECT_TRUE(sorted);
  // Empty store: the defaults.
  CFxCmplPellam::LoadDefaultValueOfSorting(os, show, sorted);
  EXPECT_EQ(cache->LoadedKey, u"U1/ShowFirstDisplayName");
  EXPECT_TRUE(show);
  EXPECT_FALSE(sorted);

  // Again the opposite of what the flags now hold, so the load below can only pass with values
  // from the store.
  CFxCmplPellam::SaveDefaultValueOfSorting(os, false, true);
  EXPECT_EQ(cache->SavedKey, u"U1/ShowFirstDisplayName");
  ASSERT_EQ(cache->Stored->Count(), 2);
  // The user's ID goes into the sub-key only; in the member names the "%s" stays as literal text.
  EXPECT_NE(cache->Stored->ParamByName(u"%s/ShowFirstDisplayName"), nullptr);
  EXPECT_NE(cache->Stored->ParamByName(u"%s/SortObjectField"), nullptr);
  CFxCmplPellam::LoadDefaultValueOfSorting(os, show, sorted);
  EXPECT_FALSE(show);
  EXPECT_TRUE(sorted);
}
