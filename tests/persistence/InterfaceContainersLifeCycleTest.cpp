// Interface lists and maps let go of what they hold when they go: a reference whose release
// fails is reported, and the others are let go all the same.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "persistence/uContainers.h"

namespace {

int gRefusersGone = 0;

// Its BeforeDestruction fails; it goes all the same.
class TRefusingToGo : public TInterfacedObject {
 public:
  ~TRefusingToGo() override { ++gRefusersGone; }
  void BeforeDestruction() override { throw EConvertError(u"clean-up"); }
};

TEST(InterfaceContainersLifeCycle, AFailingReleaseIsReportedAndTheRestLetGo) {
  for (bool map : {false, true}) {
    SCOPED_TRACE(map ? "map" : "list");
    gRefusersGone = 0;
    DebugOutputCapture debug;
    IPtr<IInterface> container;
    if (map) {
      IPtr<IPmInterfaceMap> m = TPmInterfaceMap::New();
      m->Add(u"a", IPtr<IInterface>(New<TRefusingToGo>()));
      m->Add(u"b", IPtr<IInterface>(New<TRefusingToGo>()));
      container = m;
    } else {
      IPtr<IPmInterfaceList> l = TPmInterfaceList::New();
      l->Add(IPtr<IInterface>(New<TRefusingToGo>()));
      l->Add(IPtr<IInterface>(New<TRefusingToGo>()));
      container = l;
    }
    container = nullptr;
    EXPECT_EQ(gRefusersGone, 2);
    ASSERT_EQ(debug.Lines().size(), 2u);
    for (const String& line : debug.Lines()) EXPECT_NE(line.find(u"EConvertError: clean-up"), String::npos) << U8(line);
  }
}

}  // namespace
