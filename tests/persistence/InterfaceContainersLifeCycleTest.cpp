// Interface lists and maps let go of what they hold when they go or are cleared: a reference
// whose release fails never keeps the others, nor stays held to be let go of again.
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

// A list or a map holding two references whose objects fail to go; its Clear, or its end.
struct TRefusersHeld {
  IPtr<IPmInterfaceList> list;
  IPtr<IPmInterfaceMap> map;
  explicit TRefusersHeld(bool AMap) {
    gRefusersGone = 0;
    if (AMap) {
      map = TPmInterfaceMap::New();
      map->Add(u"a", IPtr<IInterface>(New<TRefusingToGo>()));
      map->Add(u"b", IPtr<IInterface>(New<TRefusingToGo>()));
    } else {
      list = TPmInterfaceList::New();
      list->Add(IPtr<IInterface>(New<TRefusingToGo>()));
      list->Add(IPtr<IInterface>(New<TRefusingToGo>()));
    }
  }
  void Clear() { list ? list->Clear() : map->Clear(); }
  Integer Count() { return list ? list->GetCount() : map->GetCount(); }
};

TEST(InterfaceContainersLifeCycle, AFailingReleaseIsReportedAndTheRestLetGo) {
  for (bool map : {false, true}) {
    SCOPED_TRACE(map ? "map" : "list");
    TRefusersHeld held(map);
    DebugOutputCapture debug;
    held.list = nullptr;
    held.map = nullptr;
    EXPECT_EQ(gRefusersGone, 2);
    ASSERT_EQ(debug.Lines().size(), 2u);
    for (const String& line : debug.Lines()) EXPECT_NE(line.find(u"EConvertError: clean-up"), String::npos) << U8(line);
  }
}

// Clear passes the first failing release on, lets go of the rest all the same, and keeps no
// reference it let go of.
TEST(InterfaceContainersLifeCycle, ClearPassesTheFirstFailingReleaseOnAndKeepsNothing) {
  for (bool map : {false, true}) {
    SCOPED_TRACE(map ? "map" : "list");
    TRefusersHeld held(map);
    DebugOutputCapture debug;
    EXPECT_THROW(held.Clear(), EConvertError);
    EXPECT_EQ(gRefusersGone, 2);
    EXPECT_EQ(held.Count(), 0);
    EXPECT_EQ(debug.Lines().size(), 1u) << "the second failure, reported";
  }
}

}  // namespace
