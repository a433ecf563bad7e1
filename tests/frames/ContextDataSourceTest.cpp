/*
 * Checks that the search for a context passes through a data source to the data set behind it,
 * using a test data set that can answer with a context.
 */
#include <gtest/gtest.h>

#include "backend/iPellam.h"
#include "common/TestDataSet.h"
#include "frames/iCmplPellam.h"
#include "sys/data/DataSource.h"

// ContextHelpersTest.cpp (the data layer and the object space cannot share one source).
IPtr<IPmContext> NewFakeContext();

namespace {
class TDataSetWithContext : public TImplements<TTestDataSet, IPmContextualObject> {
 public:
  TDataSetWithContext() : TImplements<TTestDataSet, IPmContextualObject>(nullptr) {}
  IPtr<IPmContext> GetContext() override { return Context; }
  IPtr<IPmContext> Context;
};
}  // namespace

TEST(ContextHelpers, DataSourceGivesItsDataSetsContext) {
  IPtr<IPmContext> a = NewFakeContext();
  auto dataSet = NewOwned<TDataSetWithContext>();
  dataSet->Context = a;
  auto source = NewOwned<TDataSource>(nullptr);
  source->SetDataSet(dataSet.get());
  // The first argument is null, so the context can come only from the component list, whose single
  // entry is the data source.
  EXPECT_EQ(CFxCmplPellam::FindContext(nullptr, std::vector<TComponent*>{source.get()}), a);
  // Unlinks the two while both are still alive.
  source->SetDataSet(nullptr);
}

