/*
 * Provides lists and maps of strings, GUIDs, pointers, integers and interfaces, plus boxed single
 * values, that can be stored in a data tree. String lists and maps rest on a hashed string list,
 * where a map keeps each value in the object slot beside its key; the other lists hold raw
 * pointers, with integers packed into them. The interface variants own one reference per stored
 * non-nil pointer, taken on entry and handed over or released on exit. InitializeContainers
 * registers the concrete classes with GlobalMarshal, and FinalizeContainers withdraws them.
 */
#include "persistence/uContainers.h"

#include <exception>
#include <vector>

#include "runtime/iZOZGuids.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EPmList)
PM_CLASS_IMPL(TPmCustomStringList)
PM_CLASS_IMPL(TPmStringList)
PM_CLASS_IMPL(TPmGUIDList)
PM_CLASS_IMPL(TPmCustomPointerList)
PM_CLASS_IMPL(TPmCustomIntegerList)
PM_CLASS_IMPL(TPmCustomInterfaceList)
PM_CLASS_IMPL(TPmPointerList)
PM_CLASS_IMPL(TPmIntegerList)
PM_CLASS_IMPL(TPmInterfaceList)
PM_CLASS_IMPL(TPmCustomPointerMap)
PM_CLASS_IMPL(TPmCustomClassMap)
PM_CLASS_IMPL(TPmCustomInterfaceMap)
PM_CLASS_IMPL(TPmPointerMap)
PM_CLASS_IMPL(TPmClassMap)
PM_CLASS_IMPL(TPmInterfaceMap)
PM_CLASS_IMPL(TPmSerializableMap)
PM_CLASS_IMPL(TPmInteger)
PM_CLASS_IMPL(TPmInt64)
PM_CLASS_IMPL(TPmBoolean)
PM_CLASS_IMPL(TPmString)

const char16_t* const SPmListSortedInsert = u"Nelze vkládat do setříděného seznamu.";
const char16_t* const SPmListDuplicateValue = u"Seznam již obsahuje hodnotu %s";
const char16_t* const SPmListCannotSerialize = u"Interface objekt nepodporuje serializaci";
const char16_t* const SPmListCannotDeserialize = u"Interface objekt nepodporuje deserializaci";

// ---------------------------------------------------------------- string lists

TPmCustomStringList::TPmCustomStringList() : fItems(::New<TPmHashedStringList>()) {
  fItems->SetDuplicates(dupAccept);
}

TPmCustomStringList::~TPmCustomStringList() { FreeObj(fItems); }

// The result is not always a usable index: with dupIgnore, adding "b" again to the unsorted list
// [a, b] answers 2, where no item stands.
Integer TPmCustomStringList::AddItem(const String& value) {
  // An ignored duplicate of an unsorted list answers Count (the sorted list's answer is
  // the index of the item already there).
  if (!Sorted() && Duplicates() == dupIgnore && fItems->IndexOf(value) >= 0) return Count();
  return fItems->Add(value);
}

String TPmCustomStringList::RemoveItem(Integer index) {
  String item = fItems->Strings(index);
  fItems->Delete(index);
  return item;
}

// Takes out one occurrence at most; further equal items stay, and an absent value changes nothing.
void TPmCustomStringList::RemoveItemValue(const String& value) {
  if (const Integer i = fItems->IndexOf(value); i >= 0) fItems->Delete(i);
}

// Items are trimmed and blank ones skipped, so [" a ", "", "b"] with separator ", ", prefix "<"
// and suffix ">" gives "<a>, <b>".
String TPmCustomStringList::Join(const String& separator, const String& prefix, const String& suffix) const {
  String result;
  for (Integer i = 0; i < Count(); ++i) {
    const String item = Trim(fItems->Strings(i));
    if (item.empty()) continue;
    if (!result.empty()) result += separator;
    result += prefix + item + suffix;
  }
  return result;
}

// Replaces the content with the trimmed pieces of value. Empty pieces between separators are
// passed on to AddItem, but a trailing separator adds none: with ";" the text "a;;b;" yields "a",
// "" and "b". A blank value leaves the list empty, and an empty separator makes the whole value
// one item.
void TPmCustomStringList::Split(const String& separator, const String& value) {
  Clear();
  if (Trim(value).empty()) return;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t at = separator.empty() ? String::npos : value.find(separator, pos);
    if (at == String::npos) at = value.size();
    AddItem(Trim(value.substr(pos, at - pos)));
    if (separator.empty()) break;
    // May step past the end of value when no separator was left; the loop test ends the split
    // then.
    pos = at + separator.size();
  }
}

// Takes each child whatever its name and appends to what the list already holds.
void TPmCustomStringList::DoLoad(const IPtr<IPmDataTreeNode>& data) {
  for (IPtr<IPmDataTreeNode> c = data->GetFirstChild(); c; c = c->GetNext()) AddItem(c->GetAsString());
}

void TPmCustomStringList::DoSave(const IPtr<IPmDataTreeNode>& data) {
  for (Integer i = 0; i < Count(); ++i) data->AddChild(u"Item")->SetAsString(fItems->Strings(i));
}

IPtr<IPmStringList> TPmStringList::New() { return IPtr<IPmStringList>(::New<TPmStringList>()); }

IPtr<IPmStringList> TPmStringList::New(std::initializer_list<String> items) {
  IPtr<IPmStringList> list = New();
  for (const String& s : items) list->Add(s);
  return list;
}

// Items are tested one by one, so repeats survive: [a, a, b] against [b] gives [a, a]. A nil list
// excludes nothing and yields a copy.
IPtr<IPmStringList> TPmStringList::Complement(const IPtr<IPmStringList>& list) {
  IPtr<IPmStringList> result = New();
  for (Integer i = 0; i < Count(); ++i)
    if (!list || list->IndexOf(Item(i)) < 0) result->Add(Item(i));
  return result;
}

IPtr<IPmStringList> TPmStringList::Intersection(const IPtr<IPmStringList>& list) {
  IPtr<IPmStringList> result = New();
  if (!list) return result;
  for (Integer i = 0; i < Count(); ++i)
    if (list->IndexOf(Item(i)) >= 0) result->Add(Item(i));
  return result;
}

// This list's items are taken as they are, repeats included, while the other list's items are
// checked against the growing result: [a, a] with [b, b] gives [a, a, b].
IPtr<IPmStringList> TPmStringList::Union(const IPtr<IPmStringList>& list) {
  IPtr<IPmStringList> result = New();
  for (Integer i = 0; i < Count(); ++i) result->Add(Item(i));
  if (!list) return result;
  for (Integer i = 0; i < list->GetCount(); ++i) {
    const String item = list->GetItem(i);
    if (result->IndexOf(item) < 0) result->Add(item);
  }
  return result;
}

// The union made in place. Merging a list with itself adds nothing, because each item is already
// found.
void TPmStringList::MergeWith(const IPtr<IPmStringList>& list) {
  if (!list) return;
  for (Integer i = 0; i < list->GetCount(); ++i) {
    const String item = list->GetItem(i);
    if (IndexOfItem(item) < 0) AddItem(item);
  }
}

// Appends to the present items without clearing them first.
void TPmStringList::CopyFrom(const IPtr<IPmStringList>& list) {
  if (!list) return;
  // Counted once: copying a list into itself doubles it rather than running forever.
  const Integer n = list->GetCount();
  for (Integer i = 0; i < n; ++i) AddItem(list->GetItem(i));
}

IPtr<IPmGUIDList> TPmGUIDList::New() { return IPtr<IPmGUIDList>(::New<TPmGUIDList>()); }

// GUIDs are stored as the text ZOZGuid::Pack makes, and each method here converts on the way in or
// out. Searching, sorting and duplicate checks therefore work on that text, and values must go
// through the same packing to be found.
Integer TPmGUIDList::Add(const TGUID& value) { return AddItem(ZOZGuid::Pack(value)); }
void TPmGUIDList::Insert(const TGUID& value, Integer index) { InsertItem(ZOZGuid::Pack(value), index); }
TGUID TPmGUIDList::Remove(Integer index) { return ZOZGuid::Unpack(RemoveItem(index)); }
void TPmGUIDList::RemoveValue(const TGUID& value) { RemoveItemValue(ZOZGuid::Pack(value)); }
TGUID TPmGUIDList::GetItem(Integer index) { return ZOZGuid::Unpack(Item(index)); }
void TPmGUIDList::SetItem(Integer index, const TGUID& value) { SetItemText(index, ZOZGuid::Pack(value)); }
Integer TPmGUIDList::IndexOf(const TGUID& value) { return IndexOfItem(ZOZGuid::Pack(value)); }

// ---------------------------------------------------------------- pointer lists

Integer TPmCustomPointerList::CompareAt(void* data, void* list, Integer i, Integer j) {
  (void)data;
  // The list pointer is the one SetSorted handed to QuickSortList; the sort knows only positions,
  // so the items are fetched here for fCompareValues.
  auto* self = static_cast<TPmCustomPointerList*>(list);
  return self->fCompareValues(self->Item(i), self->Item(j));
}

void TPmCustomPointerList::ExchangeAt(void* list, Integer i, Integer j) {
  static_cast<TPmCustomPointerList*>(list)->ExchangeItems(i, j);
}

TPmCustomPointerList::TPmCustomPointerList()
    : fItems(::New<TList>()), fCompareValues(this, &TPmCustomPointerList::DefaultCompareValues) {}

// Drops the pointers without touching what they point to. A derived class that owns its items must
// let them go in its own destructor, as its overrides are no longer reached from here.
TPmCustomPointerList::~TPmCustomPointerList() {
  fSorted = false;
  fItems->Clear();
  FreeObj(fItems);
}

// Compares the low 32 bits by subtracting them unsigned, where wraparound is defined, and reads
// the difference as signed: 5 against 3 gives 2, and -1 against 1 gives 0xFFFFFFFE, that is -2.
Integer TPmCustomPointerList::DefaultCompareValues(const void* item1, const void* item2) {
  return static_cast<Integer>(static_cast<uint32_t>(Low32(item1)) - static_cast<uint32_t>(Low32(item2)));
}

// The items are sorted once, when the flag goes on; from then on AddItem keeps the order.
// Switching it off leaves the items where they are.
void TPmCustomPointerList::SetSorted(bool value) {
  if (value == fSorted) return;
  fSorted = value;
  if (value && Count() > 0)
    uClasses::QuickSortList(0, Count() - 1, this, &ExchangeAt, TPmListCompareProc(nullptr, &CompareAt));
}

// Finds the first item equal to value, using the list's own comparison when compare is nil. In a
// sorted list a given compare must agree with the order the items stand in, or the halving goes
// astray. On a miss, index is the place to insert at if the list is sorted and is left untouched
// if it is not.
bool TPmCustomPointerList::FindFirst(const void* value, Integer& index, const TPmCompareValuesProcObject& compare) {
  const TPmCompareValuesProcObject& cmp = compare ? compare : fCompareValues;
  if (!fSorted) {
    for (Integer i = 0; i < Count(); ++i)
      if (cmp(Item(i), value) == 0) {
        index = i;
        return true;
      }
    return false;
  }
  bool result = false;
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer c = cmp(Item(mid), value);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // An equal item does not end the search; it goes on to the left for an earlier one. In [10,
      // 20, 20, 30], looking for 20 hits index 1, then checks index 0 and keeps 1.
      hi = mid - 1;
      if (c == 0) {
        result = true;
        index = mid;
      }
    }
  }
  // Here lo is the first position whose item is greater than value: 3 for 25 in [10, 20, 20, 30],
  // or Count when every item is smaller.
  if (!result) index = lo;
  return result;
}

// The mirror of FindFirst: it finds the last equal item, and an unsorted list is walked from its
// end.
bool TPmCustomPointerList::FindLast(const void* value, Integer& index, const TPmCompareValuesProcObject& compare) {
  const TPmCompareValuesProcObject& cmp = compare ? compare : fCompareValues;
  if (!fSorted) {
    for (Integer i = Count() - 1; i >= 0; --i)
      if (cmp(Item(i), value) == 0) {
        index = i;
        return true;
      }
    return false;
  }
  bool result = false;
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer c = cmp(Item(mid), value);
    if (c > 0) {
      hi = mid - 1;
    } else {
      // An equal item sends the search on to the right: 20 in [10, 20, 20, 30] hits index 1, then
      // index 2, and answers 2.
      lo = mid + 1;
      if (c == 0) {
        result = true;
        index = mid;
      }
    }
  }
  // Unlike FindFirst, a miss in a sorted list gives the last item smaller than value, or -1 when
  // there is none: 2 for 25 in [10, 20, 20, 30].
  if (!result) index = hi;
  return result;
}

// Duplicates are looked for only in a sorted list; an unsorted one appends whatever fDuplicates
// says. Callers that count references rely on added to learn whether the pointer was really
// stored.
Integer TPmCustomPointerList::AddItem(void* value, bool* added) {
  if (added) *added = true;
  if (!fSorted) return fItems->Add(value);
  Integer index = 0;
  if (FindFirst(value, index, nullptr)) {
    if (fDuplicates == dupIgnore) {
      if (added) *added = false;
      return index;
    }
    if (fDuplicates == dupError) throw EPmList(Format(SPmListDuplicateValue, {ValueToString(value)}));
  }
  // FindFirst left index at the first equal item or at the insertion place, so inserting there
  // keeps the order either way.
  fItems->Insert(index, value);
  return index;
}

// Guards the methods that put a value at a position of the caller's choice, which could break the
// order the binary searches depend on.
void TPmCustomPointerList::CheckUnsorted() const {
  if (fSorted) throw EPmList(SPmListSortedInsert);
}

void TPmCustomPointerList::InsertItem(void* value, Integer index) {
  CheckUnsorted();
  fItems->Insert(index, value);
}

// The pointer is read before its slot goes. In an interface list the reference that belonged to
// the slot passes to the caller with it.
void* TPmCustomPointerList::RemoveItem(Integer index) {
  void* item = fItems->Get(index);
  fItems->Delete(index);
  return item;
}

// Deletes the slot without releasing anything, which is why interface lists use
// RemoveInterfaceValue instead.
void TPmCustomPointerList::RemoveItemValue(void* value) {
  if (const Integer i = IndexOfItem(value); i >= 0) fItems->Delete(i);
}

void TPmCustomPointerList::SetItemValue(Integer index, void* value) {
  CheckUnsorted();
  fItems->Put(index, value);
}

// The two modes differ in what counts as equal: an unsorted list looks for the identical pointer,
// a sorted one for an item that fCompareValues answers 0 for.
Integer TPmCustomPointerList::IndexOfItem(void* value) {
  if (!fSorted) return fItems->IndexOf(value);
  Integer index = 0;
  return FindFirst(value, index, nullptr) ? index : -1;
}

// A nil node loads as 0.
void TPmCustomPointerList::LoadItem(const IPtr<IPmDataTreeNode>& data) {
  AddItem(FromInteger(data ? data->GetAsInteger() : 0));
}

void TPmCustomPointerList::SaveItem(const IPtr<IPmDataTreeNode>& data, Integer index) {
  PM_ASSERT(data != nullptr);
  data->SetAsInteger(Low32(Item(index)));
}

// The base knows no way to compare items, so DoSameAs finds two non-empty lists different unless a
// derived class overrides this.
bool TPmCustomPointerList::ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) {
  (void)index;
  (void)other;
  return false;
}

// Gives the value named in the duplicate error, as eight hex digits: 255 becomes "000000FF". Going
// through uint32_t keeps -1 at "FFFFFFFF" instead of sixteen digits.
String TPmCustomPointerList::ValueToString(const void* value) {
  return IntToHex(static_cast<Int64>(static_cast<uint32_t>(Low32(value))), 8);
}

void TPmCustomPointerList::DoLoad(const IPtr<IPmDataTreeNode>& data) {
  for (IPtr<IPmDataTreeNode> c = data->GetFirstChild(); c; c = c->GetNext()) LoadItem(c);
}

void TPmCustomPointerList::DoSave(const IPtr<IPmDataTreeNode>& data) {
  for (Integer i = 0; i < Count(); ++i) SaveItem(data->AddChild(u"Item"), i);
}

// Also puts the duplicate mode back to dupAccept, so a caller wanting another mode must set it
// again after clearing. The sorted flag stays.
void TPmCustomPointerList::DoClear() {
  fItems->Clear();
  fDuplicates = dupAccept;
}

// Equal counts are required first, so ItemSameAs can use the same index in both lists. Position
// matters: [1, 2] and [2, 1] differ.
bool TPmCustomPointerList::DoSameAs(const IPtr<IPmSerializable>& object) {
  IPtr<IPmCommonList> other;
  if (!Supports(object, other) || other->GetCount() != Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (!ItemSameAs(i, other)) return false;
  return true;
}

namespace {
// A held reference let go where no error may pass: a failing release is reported, as an IPtr's is
// at its end.
void ReleaseDroppingErrors(void* AItem) noexcept { IPtr<IInterface>::Attach(static_cast<IInterface*>(AItem)); }

// Lets go of references already out of their container: every one goes, and the first failing
// release passes on (the others are reported).
void ReleaseAll(const std::vector<void*>& AHeld) {
  std::exception_ptr first;
  for (void* item : AHeld) {
    if (!item) continue;
    if (first) {
      ReleaseDroppingErrors(item);
      continue;
    }
    try {
      static_cast<IInterface*>(item)->_Release();
    } catch (...) {
      first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}
}  // namespace

// Releases the references with errors held back, since none may leave a destructor. The base
// DoClear then only empties the slots.
TPmCustomInterfaceList::~TPmCustomInterfaceList() {
  for (Integer i = 0; i < Count(); ++i) ReleaseDroppingErrors(Item(i));
  TPmCustomPointerList::DoClear();
}

// Emptied first: a release that fails leaves no reference listed to be let go again.
void TPmCustomInterfaceList::DoClear() {
  std::vector<void*> held;
  // The room is reserved while the list is still whole, so running out of memory here loses no
  // reference.
  held.reserve(static_cast<size_t>(Count()));
  for (Integer i = 0; i < Count(); ++i) held.push_back(Item(i));
  TPmCustomPointerList::DoClear();
  ReleaseAll(held);
}

void TPmCustomInterfaceList::LoadItem(const IPtr<IPmDataTreeNode>& data) {
  (void)data;
  // Raised per item, so loading from a node without children passes quietly; saving an empty list
  // does too.
  throw EPmList(SPmListCannotDeserialize);
}

void TPmCustomInterfaceList::SaveItem(const IPtr<IPmDataTreeNode>& data, Integer index) {
  (void)data;
  (void)index;
  throw EPmList(SPmListCannotSerialize);
}

// The list stores a bare pointer and counts its reference here, only when the item went in. An
// ignored duplicate takes none, and a refused one raises in AddItem before the count is touched.
Integer TPmCustomInterfaceList::AddInterface(const IPtr<IInterface>& value) {
  bool added = false;
  const Integer index = AddItem(value.get(), &added);
  if (added && value) value->_AddRef();
  return index;
}

// Inserting comes first: a sorted list raises there, with no reference taken yet.
void TPmCustomInterfaceList::InsertInterface(const IPtr<IInterface>& value, Integer index) {
  InsertItem(value.get(), index);
  if (value) value->_AddRef();
}

// Attach takes over the list's own reference without adding one, so the object lives on in the
// returned pointer.
IPtr<IInterface> TPmCustomInterfaceList::RemoveInterface(Integer index) {
  return IPtr<IInterface>::Attach(static_cast<IInterface*>(RemoveItem(index)));
}

void TPmCustomInterfaceList::RemoveInterfaceValue(const IPtr<IInterface>& value) {
  // The pointer RemoveInterface returns is discarded at once, and that releases the list's
  // reference.
  if (const Integer i = IndexOfItem(value.get()); i >= 0) RemoveInterface(i);
}

// The new reference is taken before the old one goes. If both are the same object with a count of
// 1, it goes to 2 and back to 1 instead of being destroyed while still listed.
void TPmCustomInterfaceList::SetInterface(Integer index, const IPtr<IInterface>& value) {
  CheckUnsorted();
  auto* old = static_cast<IInterface*>(Item(index));  // checks the index first
  SetItemValue(index, value.get());
  if (value) value->_AddRef();
  if (old) old->_Release();
}

IPtr<IPmPointerList> TPmPointerList::New() { return IPtr<IPmPointerList>(::New<TPmPointerList>()); }

// Compares pointers, not what they point to; another kind of list is never the same.
bool TPmPointerList::ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) {
  IPtr<IPmPointerList> list;
  return Supports(other, list) && list->GetItem(index) == Item(index);
}

IPtr<IPmIntegerList> TPmIntegerList::New() { return IPtr<IPmIntegerList>(::New<TPmIntegerList>()); }

IPtr<IPmIntegerList> TPmIntegerList::New(std::initializer_list<Integer> values) {
  IPtr<IPmIntegerList> list = New();
  for (Integer v : values) list->Add(v);
  return list;
}

bool TPmIntegerList::ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) {
  IPtr<IPmIntegerList> list;
  return Supports(other, list) && list->GetItem(index) == GetItem(index);
}

// Each number yields text, so a non-empty result reliably marks that an item came before: [1, 2]
// with "," and brackets gives "(1),(2)".
String TPmIntegerList::Join(const String& separator, const String& prefix, const String& suffix) {
  String result;
  for (Integer i = 0; i < Count(); ++i) {
    if (!result.empty()) result += separator;
    result += prefix + IntToStr(GetItem(i)) + suffix;
  }
  return result;
}

// The three set operations treat repeats and a nil list as the string list's do.
IPtr<IPmIntegerList> TPmIntegerList::Complement(const IPtr<IPmIntegerList>& list) {
  IPtr<IPmIntegerList> result = New();
  for (Integer i = 0; i < Count(); ++i)
    if (!list || list->IndexOf(GetItem(i)) < 0) result->Add(GetItem(i));
  return result;
}

IPtr<IPmIntegerList> TPmIntegerList::Intersection(const IPtr<IPmIntegerList>& list) {
  IPtr<IPmIntegerList> result = New();
  if (!list) return result;
  for (Integer i = 0; i < Count(); ++i)
    if (list->IndexOf(GetItem(i)) >= 0) result->Add(GetItem(i));
  return result;
}

IPtr<IPmIntegerList> TPmIntegerList::Union(const IPtr<IPmIntegerList>& list) {
  IPtr<IPmIntegerList> result = New();
  for (Integer i = 0; i < Count(); ++i) result->Add(GetItem(i));
  if (!list) return result;
  for (Integer i = 0; i < list->GetCount(); ++i)
    if (result->IndexOf(list->GetItem(i)) < 0) result->Add(list->GetItem(i));
  return result;
}

IPtr<IPmInterfaceList> TPmInterfaceList::New() { return IPtr<IPmInterfaceList>(::New<TPmInterfaceList>()); }

// Two entries match only when they are the same interface pointer; equal content in separate
// objects does not count.
bool TPmInterfaceList::ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) {
  IPtr<IPmInterfaceList> list;
  return Supports(other, list) && list->GetItem(index).get() == Item(index);
}

// ---------------------------------------------------------------- maps

TPmCustomPointerMap::TPmCustomPointerMap() : fItems(::New<TPmHashedStringList>()) {
  // Keys are unique; AddValue also checks for the key itself, so that it can report whether the
  // value went in.
  fItems->SetDuplicates(dupIgnore);
}

TPmCustomPointerMap::~TPmCustomPointerMap() {
  fItems->Clear();
  FreeObj(fItems);
}

IPtr<IPmStringList> TPmCustomPointerMap::AllKeys() const {
  IPtr<IPmStringList> keys = TPmStringList::New();
  for (Integer i = 0; i < Count(); ++i) keys->Add(Key(i));
  return keys;
}

// The first value wins: a key already present keeps its value and added turns false. The answer is
// then its index in a sorted map but Count in an unsorted one, so with keys a and b, adding a
// again answers 2.
Integer TPmCustomPointerMap::AddValue(const String& key, void* value, bool* added) {
  const Integer existing = fItems->IndexOf(key);
  if (added) *added = existing < 0;
  if (existing >= 0) return Sorted() ? existing : Count();
  // The cast only fits the value into the string list's object slot; it need not point to a
  // TObject.
  return fItems->AddObject(key, static_cast<TObject*>(value));
}

void* TPmCustomPointerMap::RemoveKeyValue(const String& key) {
  const Integer i = fItems->IndexOf(key);
  return i < 0 ? nullptr : RemoveAt(i);
}

// Answers nil both for a missing key and for a key holding nil; looking up the key's index tells
// them apart.
void* TPmCustomPointerMap::ValueOf(const String& key) const {
  const Integer i = fItems->IndexOf(key);
  return i < 0 ? nullptr : Item(i);
}

// Overwrites the value of a key already present, where AddValue would leave it alone.
void TPmCustomPointerMap::SetValueOf(const String& key, void* value) {
  if (const Integer i = fItems->IndexOf(key); i >= 0)
    SetItemValue(i, value);
  else
    fItems->AddObject(key, static_cast<TObject*>(value));
}

void* TPmCustomPointerMap::RemoveAt(Integer index) {
  void* value = Item(index);
  fItems->Delete(index);
  return value;
}

void TPmCustomPointerMap::LoadValue(const IPtr<IPmDataTreeNode>& data, const String& key) {
  // Because AddValue keeps the first value, a key repeated in the data does not replace the
  // earlier one.
  AddValue(key, TPmCustomPointerList::FromInteger(data ? data->GetAsInteger() : 0));
}

void TPmCustomPointerMap::SaveValue(const IPtr<IPmDataTreeNode>& data, Integer index) {
  PM_ASSERT(data != nullptr);
  data->SetAsInteger(TPmCustomPointerList::Low32(Item(index)));
}

void TPmCustomPointerMap::DoLoad(const IPtr<IPmDataTreeNode>& data) {
  // Pairs: a "Key" child and the "Value" child after it; anything else is passed over.
  IPtr<IPmDataTreeNode> c = data->GetFirstChild();
  while (c) {
    if (!SameText(c->GetName(), u"Key")) {
      c = c->GetNext();
      continue;
    }
    const String key = c->GetAsString();
    IPtr<IPmDataTreeNode> value = c->GetNext();
    if (value && SameText(value->GetName(), u"Value"))
      c = value->GetNext();
    else {
      // The node after a lone key is looked at again, as it may be a key itself: Key a, Key b,
      // Value 5 loads a with a nil node and b with 5.
      c = value;
      value = nullptr;
    }
    LoadValue(value, key);
  }
}

void TPmCustomPointerMap::DoSave(const IPtr<IPmDataTreeNode>& data) {
  for (Integer i = 0; i < Count(); ++i) {
    // The key must be written straight before its value, because DoLoad pairs them by position
    // alone.
    data->AddChild(u"Key")->SetAsString(Key(i));
    SaveValue(data->AddChild(u"Value"), i);
  }
}

// Errors are held back as in the interface list's destructor, and the base DoClear then empties
// the map.
TPmCustomInterfaceMap::~TPmCustomInterfaceMap() {
  for (Integer i = 0; i < Count(); ++i) ReleaseDroppingErrors(Item(i));
  TPmCustomPointerMap::DoClear();
}

// As the list's: emptied first.
void TPmCustomInterfaceMap::DoClear() {
  std::vector<void*> held;
  held.reserve(static_cast<size_t>(Count()));
  for (Integer i = 0; i < Count(); ++i) held.push_back(Item(i));
  // The qualified call drops only the entries; the references live on in held until ReleaseAll.
  TPmCustomPointerMap::DoClear();
  ReleaseAll(held);
}

void TPmCustomInterfaceMap::LoadValue(const IPtr<IPmDataTreeNode>& data, const String& key) {
  (void)data;
  (void)key;
  throw EPmList(SPmListCannotDeserialize);
}

void TPmCustomInterfaceMap::SaveValue(const IPtr<IPmDataTreeNode>& data, Integer index) {
  (void)data;
  (void)index;
  throw EPmList(SPmListCannotSerialize);
}

// The map takes its reference only when the key was new. For a key already present, the caller's
// object is neither stored nor counted.
Integer TPmCustomInterfaceMap::AddInterface(const String& key, IInterface* value) {
  bool added = false;
  const Integer index = AddValue(key, value, &added);
  if (added && value) value->_AddRef();
  return index;
}

// The map's reference passes to the caller; a missing key gives a nil pointer.
IPtr<IInterface> TPmCustomInterfaceMap::RemoveKeyInterface(const String& key) {
  return IPtr<IInterface>::Attach(static_cast<IInterface*>(RemoveKeyValue(key)));
}

// The map keeps its own reference, and the returned pointer holds another.
IPtr<IInterface> TPmCustomInterfaceMap::InterfaceOf(const String& key) const {
  return IPtr<IInterface>(static_cast<IInterface*>(ValueOf(key)));
}

void TPmCustomInterfaceMap::SetInterfaceOf(const String& key, IInterface* value) {
  // A present key needs its old reference released, which SetInterfaceAt does; a new key has none
  // to let go.
  if (const Integer i = IndexOfKey(key); i >= 0)
    SetInterfaceAt(i, value);
  else
    AddInterface(key, value);
}

void TPmCustomInterfaceMap::SetInterfaceAt(Integer index, IInterface* value) {
  auto* old = static_cast<IInterface*>(Item(index));  // checks the index first
  // Counted before the old reference goes, so that setting the same object again cannot destroy
  // it. The release comes last, when the map already holds the new value.
  if (value) value->_AddRef();
  SetItemValue(index, value);
  if (old) old->_Release();
}

IPtr<IInterface> TPmCustomInterfaceMap::RemoveInterfaceAt(Integer index) {
  return IPtr<IInterface>::Attach(static_cast<IInterface*>(RemoveAt(index)));
}

IPtr<IPmPointerMap> TPmPointerMap::New() { return IPtr<IPmPointerMap>(::New<TPmPointerMap>()); }
IPtr<IPmClassMap> TPmClassMap::New() { return IPtr<IPmClassMap>(::New<TPmClassMap>()); }
IPtr<IPmInterfaceMap> TPmInterfaceMap::New() { return IPtr<IPmInterfaceMap>(::New<TPmInterfaceMap>()); }

namespace {
// Maps inside maps read from outside stay within this depth instead of exhausting the stack.
constexpr Integer kMaxMapDepth = 1000;
// Counted per thread, because the depth stands for use of that thread's own stack.
thread_local Integer gMapDepth = 0;
}  // namespace

// Loading a value can bring in another map, whose entries come back through this method, so
// gMapDepth counts the loads now open on this thread. With 1000 open, the next one trips the
// assertion.
void TPmSerializableMap::LoadValue(const IPtr<IPmDataTreeNode>& data, const String& key) {
  // A key stored without its value pair holds nil.
  if (!data) {
    AddInterface(key, nullptr);
    return;
  }
  if (gMapDepth >= kMaxMapDepth) PM_ASSERT(false, u"Serializable maps nested too deeply");
  ++gMapDepth;
  IPtr<IPmSerializable> value;
  {
    // Lowers the count even when Load raises; otherwise each failed load would leave less depth
    // for later ones on this thread.
    TScopeExit atEnd([&] { --gMapDepth; });
    value = GlobalMarshal->Load(data, u"Object");
  }
  // The map takes a reference of its own here, and the local one goes at the end of the method.
  AddInterface(key, value.get());
}

void TPmSerializableMap::SaveValue(const IPtr<IPmDataTreeNode>& data, Integer index) {
  // A nil value writes nothing, leaving the Value node that DoSave has already added empty.
  if (IPtr<IPmSerializable> value = GetItem(index)) GlobalMarshal->Save(data, u"Object", value);
}

// ---------------------------------------------------------------- boxed values

namespace {
template <class T, class I, class V>
IPtr<I> NewBoxed(const V& value) {
  T* obj = ::New<T>();
  // The counted pointer takes hold before SetValue runs, so the object is released if that raises.
  IPtr<I> r(obj);
  obj->SetValue(value);
  return r;
}
}  // namespace

IPtr<IPmInteger> TPmInteger::New(Integer value) { return NewBoxed<TPmInteger, IPmInteger>(value); }
// Nil stands for the default: with def 0, the value 0 gives nil and 5 gives a boxed 5. Whoever
// reads the result must assume the same default.
IPtr<IPmInteger> TPmInteger::NewOrNil(Integer value, Integer def) {
  return value == def ? nullptr : New(value);
}
IPtr<IPmInt64> TPmInt64::New(Int64 value) { return NewBoxed<TPmInt64, IPmInt64>(value); }
IPtr<IPmBoolean> TPmBoolean::New(bool value) { return NewBoxed<TPmBoolean, IPmBoolean>(value); }
IPtr<IPmBoolean> TPmBoolean::NewOrNil(bool value, bool def) { return value == def ? nullptr : New(value); }
IPtr<IPmString> TPmString::New(const String& value) { return NewBoxed<TPmString, IPmString>(value); }
IPtr<IPmString> TPmString::NewOrNil(const String& value, const String& def) {
  return value == def ? nullptr : New(value);
}

// ---------------------------------------------------------------- unit

namespace {
// A plain pointer, so nothing is destroyed automatically at program exit; FinalizeContainers
// decides when the factory's reference goes.
IPtr<IPmSerializableFactory>* gFactory = nullptr;
}

// GlobalMarshal must exist by now. Run this once before each FinalizeContainers, as a second run
// would overwrite gFactory.
void InitializeContainers() {
  TPmSerializableObjectFactory* f = New<TPmSerializableObjectFactory>();
  // From here the counted pointer keeps the factory alive, which lets f be used below as a bare
  // pointer.
  gFactory = new IPtr<IPmSerializableFactory>(f);
  for (TClass c : {TPmStringList::StaticClass(), TPmGUIDList::StaticClass(), TPmPointerList::StaticClass(),
                   TPmIntegerList::StaticClass(), TPmInterfaceList::StaticClass(), TPmPointerMap::StaticClass(),
                   TPmClassMap::StaticClass(), TPmInterfaceMap::StaticClass(), TPmSerializableMap::StaticClass(),
                   TPmInteger::StaticClass(), TPmInt64::StaticClass(), TPmBoolean::StaticClass(),
                   TPmString::StaticClass()})
    f->RegisterClass(c);
  GlobalMarshal->RegisterFactory(*gFactory);
}

void FinalizeContainers() {
  if (!gFactory) return;
  // The marshal may already be gone at shutdown, and then only the reference held here is dropped.
  if (GlobalMarshal) GlobalMarshal->UnregisterFactory(*gFactory);
  delete gFactory;
  // Makes a second call do nothing and leaves the unit ready to be initialized again.
  gFactory = nullptr;
}
