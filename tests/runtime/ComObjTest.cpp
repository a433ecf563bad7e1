// A COM object whose construction fails goes as its counted references allow: at once, or,
// when a reference to it was handed out meanwhile, torn down now and freed with that one.
#include <gtest/gtest.h>

#include "runtime/uComObj.h"
#include "sys/system/Exceptions.h"

namespace {

using TLifeLog = std::vector<String>;
TLifeLog gComLife;

// Hands a reference to itself out and fails, in Initialize (under the construction's reference)
// or in AfterConstruction before the base class runs.
class TFailingCom : public TComObject {
  PM_CLASS(TFailingCom, TComObject)
 public:
  TFailingCom(bool AInInitialize, IPtr<IInterface>* AKeeper) : fInInitialize(AInInitialize), fKeeper(AKeeper) {}
  ~TFailingCom() override { gComLife.push_back(u"destructor"); }
  void AfterConstruction() override {
    if (fInInitialize) return inherited::AfterConstruction();
    HandOutAndFail();
  }
  void Initialize() override { HandOutAndFail(); }
  void BeforeDestruction() override { gComLife.push_back(u"before"); }

 private:
  void HandOutAndFail() {
    if (fKeeper) *fKeeper = IPtr<IInterface>(static_cast<IInterface*>(this));
    throw EAbort();
  }
  bool fInInitialize;
  IPtr<IInterface>* fKeeper;
};
PM_CLASS_IMPL(TFailingCom)

TEST(ComObject, AFailedConstructionGoesNowOrWithTheLastReferenceHandedOut) {
  struct TCase {
    const char* name;
    bool inInitialize;
    bool keep;
  } cases[] = {{"in Initialize", true, false},
               {"before the base", false, false},
               {"in Initialize, reference kept", true, true},
               {"before the base, reference kept", false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    gComLife.clear();
    IPtr<IInterface> kept;
    EXPECT_THROW(New<TFailingCom>(c.inInitialize, c.keep ? &kept : nullptr), EAbort);
    if (!c.keep) {
      EXPECT_EQ(gComLife, (TLifeLog{u"before", u"destructor"}));
      continue;
    }
    EXPECT_EQ(gComLife, (TLifeLog{u"before"}));
    kept = nullptr;
    EXPECT_EQ(gComLife, (TLifeLog{u"before", u"destructor"}));
  }
}

// Passes itself as an interface, in Initialize, to a call that keeps nothing.
class TSelfPassingCom : public TComObject {
  PM_CLASS(TSelfPassingCom, TComObject)
 public:
  ~TSelfPassingCom() override { gComLife.push_back(u"destructor"); }
  void Initialize() override {
    Look(this);
    gComLife.push_back(u"initialized");
  }
  Integer CountSeen = 0;

 private:
  void Look(IPtr<IInterface> self) { CountSeen = RefCount(); }
};
PM_CLASS_IMPL(TSelfPassingCom)

TEST(ComObject, AnInitializeThatPassesTheObjectOnLeavesItWhole) {
  gComLife.clear();
  TSelfPassingCom* made = New<TSelfPassingCom>();
  EXPECT_EQ(gComLife, (TLifeLog{u"initialized"}));
  EXPECT_EQ(made->CountSeen, 2);  // the construction's reference and the argument's
  EXPECT_EQ(made->RefCount(), 0);
  IPtr<IInterface> held(static_cast<IInterface*>(made));
  EXPECT_EQ(made->RefCount(), 1);
  held = nullptr;
  EXPECT_EQ(gComLife, (TLifeLog{u"initialized", u"destructor"}));
}

}  // namespace
