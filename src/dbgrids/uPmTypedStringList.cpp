/*
 * Sorts the list by its key data type and finds a text by binary search. The sort reads texts by
 * reference through KeyAt, and the search takes its own string collation.
 */
#include "dbgrids/uPmTypedStringList.h"

#include "backend/iBusinessFields.h"
#include "runtime/uCoreFunc.h"

PM_CLASS_IMPL(TPmTypedStringList)

namespace {
// By reference: a copy of both texts per compare was most of a large sort's time.
Integer CompareAsKeys(TStringList* AList, Integer AIndex1, Integer AIndex2) {
  auto* list = static_cast<TPmTypedStringList*>(AList);
  return CfxBusinessKey::Compare(list->DataType(), list->KeyAt(AIndex1), list->KeyAt(AIndex2));
}
}  // namespace

void TPmTypedStringList::Sort() { CustomSort(CompareAsKeys); }

bool TPmTypedStringList::FindText(const String& AText, Integer& AIndex) const {
  Integer l = 0, h = Count() - 1;
  bool found = false;
  while (l <= h) {
    const Integer i = l + (h - l) / 2;
    const Integer c = CFxString::AnsiCompareTextWithStringSort(AText, StringRef(i), true);
    if (c > 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        l = i;
        break;
      }
    }
  }
  // On a miss l is the insertion point: 0 for an empty list, Count() past the last text.
  AIndex = l;
  return found;
}
