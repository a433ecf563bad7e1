// The items of a list or combo box's native state kept in step: their data, selection marks and
// heights, the chosen, caret and anchor items and the top one. The window procedures and a
// control without a window (whose next window takes the state) change them alike.
#pragma once

#include <algorithm>

#include "sys/system/Strings.h"
#include "sys/vcl/win/WinApi.h"

inline void FitNativeItems(TNativeState& n) {
  n.ItemData.resize(n.Items.size(), 0);
  n.Selected.resize(n.Items.size(), false);
  n.ItemHeights.resize(n.Items.size(), 0);
}

// At i, from 0 to the count.
inline void InsertNativeItem(TNativeState& n, Integer i, const String& s) {
  FitNativeItems(n);
  n.Items.insert(n.Items.begin() + i, s);
  n.ItemData.insert(n.ItemData.begin() + i, 0);
  n.Selected.insert(n.Selected.begin() + i, false);
  n.ItemHeights.insert(n.ItemHeights.begin() + i, 0);
  if (n.ItemIndex >= i) ++n.ItemIndex;
  if (n.CaretIndex >= i) ++n.CaretIndex;
}

// At i, an item there.
inline void DeleteNativeItem(TNativeState& n, Integer i) {
  FitNativeItems(n);
  n.Items.erase(n.Items.begin() + i);
  n.ItemData.erase(n.ItemData.begin() + i);
  n.Selected.erase(n.Selected.begin() + i);
  n.ItemHeights.erase(n.ItemHeights.begin() + i);
  for (Integer* k : {&n.ItemIndex, &n.CaretIndex, &n.AnchorIndex}) {
    if (*k == i)
      *k = -1;
    else if (*k > i)
      --*k;
  }
  n.TopIndex = std::clamp(n.TopIndex, 0, std::max(0, static_cast<Integer>(n.Items.size()) - 1));
}

inline void ResetNativeItems(TNativeState& n) {
  n.Items.clear(), n.ItemData.clear(), n.Selected.clear(), n.ItemHeights.clear();
  n.ItemIndex = n.CaretIndex = n.AnchorIndex = -1;
  n.TopIndex = 0;
}

// Where a sorted list puts s: after the items equal to it but for case, so equal items keep
// the order they came in.
inline Integer SortedNativePlace(const TNativeState& n, const String& s) {
  const auto at = std::find_if(n.Items.begin(), n.Items.end(), [&](const String& item) { return CompareText(item, s) > 0; });
  return static_cast<Integer>(at - n.Items.begin());
}

// A drop-down list shows its chosen item's text, and none without one.
inline void ShowChosenNativeItem(TNativeState& n) {
  const bool chosen = n.ItemIndex >= 0 && n.ItemIndex < static_cast<Integer>(n.Items.size());
  n.Text = chosen ? n.Items[static_cast<size_t>(n.ItemIndex)] : String();
}
