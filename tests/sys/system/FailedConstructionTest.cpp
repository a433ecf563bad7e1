// An object whose AfterConstruction fails goes as a freed object goes: BeforeDestruction, then
// the destructor; a reference-counted one lets go of the construction's own reference. The
// construction's error reaches the caller; an error of the destruction is reported.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"

namespace {

std::vector<String> gFailedLife;
using TLifeLog = std::vector<String>;

class TFailingPlain : public TObject {
  PM_CLASS(TFailingPlain, TObject)
 public:
  explicit TFailingPlain(bool AFailBefore) : fFailBefore(AFailBefore) {}
  ~TFailingPlain() override { gFailedLife.push_back(u"destructor"); }
  void AfterConstruction() override {
    gFailedLife.push_back(u"after");
    throw EAbort();
  }
  void BeforeDestruction() override {
    gFailedLife.push_back(u"before");
    if (fFailBefore) throw EConvertError(u"clean-up");
  }

 private:
  bool fFailBefore;
};
PM_CLASS_IMPL(TFailingPlain)

struct IHandedOut : IInterface {
  static constexpr TGUID IID = "{5A1F0C52-7D4B-4E0A-9C11-2B3D4E5F6A01}"_guid;
};

// Fails its AfterConstruction before or after the base class's (which drops the construction's
// reference); may hand a reference to itself out first.
class TFailingCounted : public TImplements<TInterfacedObject, IHandedOut> {
  PM_CLASS(TFailingCounted, TImplements<TInterfacedObject, IHandedOut>)
 public:
  TFailingCounted(bool AAfterBase, IPtr<IHandedOut>* AKeeper) : fAfterBase(AAfterBase), fKeeper(AKeeper) {}
  ~TFailingCounted() override { gFailedLife.push_back(u"destructor"); }
  void AfterConstruction() override {
    if (fKeeper) *fKeeper = IPtr<IHandedOut>(this);
    if (fAfterBase) inherited::AfterConstruction();
    throw EAbort();
  }
  void BeforeDestruction() override { gFailedLife.push_back(u"before"); }

 private:
  bool fAfterBase;
  IPtr<IHandedOut>* fKeeper;
};
PM_CLASS_IMPL(TFailingCounted)

TEST(FailedConstruction, RunsTheWholeDestructionAndPassesTheConstructionsError) {
  for (bool destructionFails : {false, true}) {
    SCOPED_TRACE(destructionFails);
    gFailedLife.clear();
    DebugOutputCapture debug;
    EXPECT_THROW(New<TFailingPlain>(destructionFails), EAbort);
    EXPECT_EQ(gFailedLife, (TLifeLog{u"after", u"before", u"destructor"}));
    if (destructionFails) {
      ASSERT_EQ(debug.Lines().size(), 1u);
      EXPECT_NE(debug.Lines()[0].find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines()[0]);
    } else {
      EXPECT_TRUE(debug.Lines().empty());
    }
  }
}

TEST(FailedConstruction, ACountedObjectGoesNowOrWithTheLastReferenceHandedOut) {
  struct TCase {
    const char* name;
    bool afterBase;  // the construction's reference already dropped when it fails
    bool keep;       // a reference handed out during the construction outlives it
  } cases[] = {{"before the base", false, false}, {"after the base", true, false},
               {"reference kept", false, true}, {"after the base, reference kept", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    gFailedLife.clear();
    IPtr<IHandedOut> kept;
    EXPECT_THROW(New<TFailingCounted>(c.afterBase, c.keep ? &kept : nullptr), EAbort);
    if (!c.keep) {
      EXPECT_EQ(gFailedLife, (TLifeLog{u"before", u"destructor"}));
      continue;
    }
    EXPECT_EQ(gFailedLife, (TLifeLog{u"before"}));
    kept = nullptr;
    EXPECT_EQ(gFailedLife, (TLifeLog{u"before", u"destructor"}));
  }
}

}  // namespace
