/*
 * Finds a string in a sorted list by halving the range, in the order of the caller's comparer.
 */
#include "runtime/uZOZStringList.h"

PM_CLASS_IMPL(TNRLStringListBase)
PM_CLASS_IMPL(TNRLStringList)

bool TNRLStringList::FindComparer(const String& s, Integer& index, const IPtr<IComparerString>& comparer) const {
  if (!comparer) throw EArgumentNilException(u"AComparer");
  bool found = false;
  Integer l = 0, h = Count() - 1;
  while (l <= h) {
    Integer i = static_cast<Integer>((static_cast<uint32_t>(l) + static_cast<uint32_t>(h)) >> 1);
    Integer c = comparer->Compare(Strings(i), s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept, l = i ends the loop at this match; with it, the search continues
        // left.
        if (Duplicates() != dupAccept) l = i;
      }
    }
  }
  index = l;
  return found;
}
