// The main of every test program: initialises the program's units in their fixed
// order, runs the tests and finalises the units.
#include <gtest/gtest.h>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TUnitRunner units;
  for (auto list : TestUnitLists()) units.Initialize(list);
  int rc = RUN_ALL_TESTS();
  units.Finalize();
  return rc;
}
