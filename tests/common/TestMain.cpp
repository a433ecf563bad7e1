// The main of every test program: initialises the program's units in their fixed
// order, runs the tests and finalises the units.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Run from anywhere, the program and the programs it starts find the build tree (their
  // snapshots and the goldens' artifacts land there, not in the current folder).
  if (!std::getenv("PM_BINARY_DIR")) {
    std::string tree = BinaryPath("");
    tree.pop_back();
    setenv("PM_BINARY_DIR", tree.c_str(), 0);
  }
  TUnitRunner units;
  for (auto list : TestUnitLists()) units.Initialize(list);
  int rc = RUN_ALL_TESTS();
  units.Finalize();
  return rc;
}
