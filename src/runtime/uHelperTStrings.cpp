/*
 * Stores integers directly in the object slots of a string list, with no real object behind the
 * pointer. Slot and FromSlot do the conversion for the other methods, so a list filled here must
 * not own or dereference its objects.
 */
#include "runtime/uHelperTStrings.h"

#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {
TObject* Slot(Integer value) { return reinterpret_cast<TObject*>(static_cast<NativeInt>(value)); }
// Narrowing undoes the widening in Slot, negatives included: -1 becomes a pointer with all bits
// set and comes back as -1.
Integer FromSlot(TObject* obj) { return static_cast<Integer>(reinterpret_cast<NativeInt>(obj)); }
}  // namespace

Integer TStringsHelper::AddInteger(TStrings* list, const String& s, Integer value) {
  return list->AddObject(s, Slot(value));
}

void TStringsHelper::AddStrings(TStrings* list, const std::vector<String>& strings,
                                const std::vector<Integer>& integers) {
  if (strings.size() != integers.size())
    throw EArgumentOutOfRangeException(u"Length of Strings and Integers arrays must be equal");
  TUpdateBracket updating(list);
  for (size_t i = 0; i < strings.size(); ++i) AddInteger(list, strings[i], integers[i]);
}

void TStringsHelper::InsertInteger(TStrings* list, Integer index, const String& s, Integer value) {
  list->InsertObject(index, s, Slot(value));
}

Integer TStringsHelper::GetIntegers(const TStrings* list, Integer index) { return FromSlot(list->Objects(index)); }

void TStringsHelper::SetIntegers(TStrings* list, Integer index, Integer value) { list->SetObjects(index, Slot(value)); }

// A null slot reads as 0, so searching for 0 also finds items that carry no number.
Integer TStringsHelper::IndexOfInteger(const TStrings* list, Integer value) {
  for (Integer i = 0; i < list->Count(); ++i)
    if (FromSlot(list->Objects(i)) == value) return i;
  return -1;
}

std::vector<Integer> TStringsHelper::ToIntegerArray(const TStrings* list) {
  std::vector<Integer> r;
  r.reserve(static_cast<size_t>(list->Count()));
  for (Integer i = 0; i < list->Count(); ++i) r.push_back(FromSlot(list->Objects(i)));
  return r;
}

String TStringsHelper::GetNameFromValue(const TStrings* list, const String& value) {
  for (Integer i = 0; i < list->Count(); ++i)
    if (list->ValueFromIndex(i) == value) return list->Names(i);
  return String();
}

String TStringsHelper::GetNameFromValue(const TStrings* list, Integer value) {
  // The number is compared as text, so 7 matches a value of "7" but not "07".
  return GetNameFromValue(list, IntToStr(static_cast<Int64>(value)));
}
