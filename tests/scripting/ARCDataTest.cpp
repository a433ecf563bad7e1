#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uHelperTObject.h"
#include "runtime/uPmObjects.h"
#include "scripting/uARCData.h"

namespace {

int gFreed = 0;
class TTracked : public TObject {
  PM_CLASS(TTracked, TObject)
 public:
  ~TTracked() override { ++gFreed; }
};
PM_CLASS_IMPL(TTracked)

class ARCData : public ::testing::Test {
 protected:
  void SetUp() override { gFreed = 0; }
  void TearDown() override { ARCEnabled = true; }
};

TEST_F(ARCData, LastCopyFreesTheObjectOnce) {
  Variant a = TARCData::New(New<TTracked>());
  EXPECT_TRUE(TARCData::IsARC(a));
  Variant b = a, c = a;
  EXPECT_EQ(TARCData::RefCount(a), 3);
  a.Clear();
  b.Clear();
  EXPECT_EQ(gFreed, 0);
  c.Clear();
  EXPECT_EQ(gFreed, 1);
}

TEST_F(ARCData, SwitchedOffGivesTheAddress) {
  ARCEnabled = false;
  TTracked* t = New<TTracked>();
  {
    Variant v = TARCData::New(t);
    EXPECT_EQ(v.VarType(), varInt64);
    EXPECT_EQ(v.AsInt64(), reinterpret_cast<intptr_t>(t));
  }
  EXPECT_EQ(gFreed, 0);
  FreeObj(t);
}

TEST_F(ARCData, ExpropriatedAndCustomFreeRoutines) {
  TTracked* t = New<TTracked>();
  {
    Variant v = TARCData::New(t);
    TARCData::ExpropriateOwnership(v);
  }
  EXPECT_EQ(gFreed, 0);
  int calls = 0;
  {
    Variant v = TARCData::NewWithFreeProc(t, [&](TObject* o) {
      ++calls;
      FreeObj(o);
    });
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gFreed, 1);
  // A free routine that raises does not stop the release.
  {
    Variant v = TARCData::NewWithFreeProc(New<TTracked>(), [](TObject* o) {
      FreeObj(o);
      throw Exception(u"no");
    });
  }
  EXPECT_EQ(gFreed, 2);
  Variant other(5);
  TARCData::ExpropriateOwnership(other);  // left alone
  EXPECT_EQ(other.AsInteger(), 5);
}

TEST_F(ARCData, CountedObjectWithReferencesSurvives) {
  IPtr<IPmInstance> keep = New<TPmInterfacedObject>();
  { Variant v = TARCData::New(keep->GetInstance()); }
  EXPECT_NE(keep->GetInstance(), nullptr);  // still alive for its interface reference
}

TEST_F(ARCData, CastsAndComparisons) {
  TTracked* t = New<TTracked>();
  Variant v = TARCData::New(t);
  EXPECT_EQ(v.AsInt64(), reinterpret_cast<intptr_t>(t));
  try {
    v.AsString();
    FAIL();
  } catch (const EVariantARCUnsupportedCastTo& e) {
    EXPECT_EQ(e.Message(), S("Konverze z variant ARC typu do variant typu 258 není podporovaná"));
  }
  Variant same = v;
  EXPECT_TRUE(v == same);
  Variant nil = TARCData::New(nullptr);
  EXPECT_TRUE(nil == Variant(static_cast<uint8_t>(0)));
  EXPECT_FALSE(v == Variant(static_cast<uint8_t>(0)));
  EXPECT_THROW(v.AsDouble(), EVariantTypeCastError);
}

TEST_F(ARCData, RuntimeHelperGoesThroughTheHook) {
  Variant v = ToARCScriptingInstance(New<TTracked>());
  EXPECT_TRUE(TARCData::IsARC(v));
  v.Clear();
  EXPECT_EQ(gFreed, 1);
}

}  // namespace
