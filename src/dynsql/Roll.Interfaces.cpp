/*
 * Builds the suggestion items of a whisperer list, moves the list's cursor and runs a guarded
 * partial search on a roll. Each item receives its own key when constructed, and FindItem later
 * looks it up by that key. A walk starts with First, reads GetItem and calls Next until Eof.
 * RollFindPart is independent of the list: it wraps one roll call between two hooks and turns a
 * data protection refusal into a plain false.
 */
#include "dynsql/Roll.Interfaces.h"

#include "runtime/iZOZGuids.h"

PM_CLASS_IMPL(TPmWhispererItem)
PM_CLASS_IMPL(TPmWhispererItemAutoComplete)
PM_CLASS_IMPL(TPmWhispererItems)

TPmWhispererItem::TPmWhispererItem(const String& AID, const String& AHaderCaption)
    : fIdentification(ZOZGuid::CreateNewPacked()), fID(AID), fHaderCaption(AHaderCaption) {}

// A delegating constructor cannot initialise members itself, so the flag is set in the body, after
// the other constructor has run.
TPmWhispererItem::TPmWhispererItem(TError, const String& AHaderCaption) : TPmWhispererItem(ErrorID, AHaderCaption) {
  fIsError = true;
}

TPmWhispererItemAutoComplete::TPmWhispererItemAutoComplete(const String& AID, const String& ACaption,
                                                           const String& AHaderCaption)
    : TPmWhispererItem(AID, AHaderCaption), fCaption(ACaption) {}

TPmWhispererItemAutoComplete::TPmWhispererItemAutoComplete(TError, const String& ACaption,
                                                           const String& AHaderCaption)
    : TPmWhispererItem(TError{}, AHaderCaption), fCaption(ACaption) {}

void TPmWhispererItems::First() {
  fActualItem = 0;
  // An empty list is at its end at once, so a loop that tests Eof before GetItem does not run.
  fEof = fItems.empty();
}

bool TPmWhispererItems::Next() {
  const Integer n = static_cast<Integer>(fItems.size());
  // Eof is set by the step that fails, not on reaching the last item. With two items the first
  // Next moves from 0 to 1 and leaves Eof false; the second sets Eof, returns false and keeps the
  // cursor on 1.
  fEof = fActualItem + 1 >= n;
  if (fActualItem >= n - 1) return false;
  ++fActualItem;
  return true;
}

IPtr<IPmWhispererItem> TPmWhispererItems::GetItem() {
  // Since Next stops at the last item, the null below is the answer for an empty list.
  if (fActualItem < static_cast<Integer>(fItems.size())) return fItems[fActualItem];
  return nullptr;
}

IPtr<IPmWhispererItem> TPmWhispererItems::FindItem(const String& AItemID) {
  // Compares the generated key, not the object ID, so two suggestions for the same object stay
  // distinct.
  for (const IPtr<IPmWhispererItem>& item : fItems)
    if (item->GetIdentification() == AItemID) return item;
  return nullptr;
}

bool RollFindPart(IPmRoll& ARoll, TPmParameters* AParams, const TPmRollValidateHook& ABefore,
                  const TPmRollValidateHook& AAfter) {
  // Called outside the try block: an exception from this hook goes to the caller, and neither the
  // search nor AAfter runs.
  ABefore(false, AParams, vkFindPart);
  bool result;
  try {
    result = ARoll.FindPart(AParams);
  } catch (const EDataProtection&) {
    result = false;
  }
  // Runs after a hit, a miss and a data protection refusal alike; any other exception from
  // FindPart skips it.
  AAfter(result, AParams, vkFindPart);
  return result;
}
