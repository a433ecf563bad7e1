/*
 * Adds one event twice and removes it once, then expects zero, so the state must hold each event
 * at most once and not count how often it was added.
 */
#include <gtest/gtest.h>

#include "editors/uDataLinkEventStates.h"

TEST(DataLinkEventStatesTest, IsASetNotACounter) {
  TOwned<TPmDataLinkEventStates> states{New<TPmDataLinkEventStates>()};
  using S = TPmDataLinkEventStates;
  EXPECT_EQ(states->FState, 0);
  states->Add(S::desDataChange);
  states->Add(S::desDataChange);
  EXPECT_TRUE(states->Contains(S::desDataChange));
  states->Remove(S::desDataChange);
  EXPECT_EQ(states->FState, 0);
  // Ordinals beyond the one-byte set change nothing.
  states->Add(static_cast<S::TPmDataEvent>(8));
  states->Remove(static_cast<S::TPmDataEvent>(9));
  EXPECT_EQ(states->FState, 0);
}
