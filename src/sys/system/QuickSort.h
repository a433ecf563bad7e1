// The lists' quicksort over positions: cmp(i, j) compares the items at two positions,
// exch(i, j) swaps them. Not stable. The scans stay inside the range, so a comparer
// that is no consistent order gives some order, never a run off the list; the smaller
// part is sorted by recursion and the larger in the loop, so the depth stays logarithmic
// (the parts are disjoint, so the order of the two does not change the result).
#pragma once

#include "sys/system/Types.h"

template <class Cmp, class Exch>
void QuickSortPositions(Integer L, Integer R, Cmp& cmp, Exch& exch) {
  while (L < R) {
    Integer I = L, J = R, P = L + (R - L) / 2;
    do {
      while (I < R && cmp(I, P) < 0) ++I;
      while (J > L && cmp(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) {
          exch(I, J);
          // The pivot moves with the exchange.
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSortPositions(L, J, cmp, exch);
      L = I;
    } else {
      if (I < R) QuickSortPositions(I, R, cmp, exch);
      R = J;
    }
  }
}
