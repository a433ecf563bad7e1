// The run-time library's generic collections: comparers, the generic list with its
// notifications, and the dictionary. They live in the namespace Generics so that the
// generic list does not collide with the untyped TList.
//
// Errors: an index outside the list, and First/Last of an empty list, raise
// EArgumentOutOfRangeException "Argument out of range"; a missing key raises EListError
// "Item not found", a key added twice EListError "Duplicates not allowed".
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"
#include "sys/system/QuickSort.h"

namespace Generics {

// TList sends cnAdded, cnExtracted and cnRemoved, each after the list has changed.
enum TCollectionNotification : uint8_t { cnAdding, cnAdded, cnExtracting, cnExtracted, cnDeleting, cnRemoved };

// Being noreturn, these let callers go straight on after a failed check: GetItem of the dictionary
// dereferences its iterator right after the test for a missing key.
[[noreturn]] void RaiseArgumentOutOfRange();
[[noreturn]] void RaiseItemNotFound();
[[noreturn]] void RaiseDuplicateItem();

// --- Default order, equality and hash of the element types ---
// Numbers and enumerations by value, strings ordinal, GUIDs and byte arrays by their
// bytes (shorter first), objects, pointers and interfaces by identity.
Integer DefaultCompare(const String& a, const String& b);
Integer DefaultCompare(const TGUID& a, const TGUID& b);
Integer DefaultCompare(const TBytes& a, const TBytes& b);
Integer DefaultHash(const String& v);
Integer DefaultHash(const TGUID& v);
Integer DefaultHash(const TBytes& v);
Integer HashOfBytes(const void* p, size_t n);

template <class I>
Integer DefaultCompare(const IPtr<I>& a, const IPtr<I>& b) {
  // std::less gives a total order even for pointers into unrelated objects, where a plain <
  // promises none. The order follows addresses, so it can differ from one run to the next.
  return std::less<const void*>()(a.get(), b.get()) ? -1 : (a.get() == b.get() ? 0 : 1);
}
template <class I>
Integer DefaultHash(const IPtr<I>& v) {
  const void* p = v.get();
  return HashOfBytes(&p, sizeof p);
}
// Other types: by their own operators where they have them, else by their bytes
// (records of plain values, method pointers).
template <class T>
Integer DefaultCompare(const T& a, const T& b) {
  // Pointers are taken before the operator test below, because they have a < of their own that is
  // not a guaranteed total order.
  if constexpr (std::is_pointer_v<T>) {
    return std::less<T>()(a, b) ? -1 : (a == b ? 0 : 1);
  } else if constexpr (requires { a < b; }) {
    // Only < is needed. Two values of which neither is less than the other count as equal.
    return a < b ? -1 : (b < a ? 1 : 0);
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "no default order for this type");
    int c = std::memcmp(&a, &b, sizeof(T));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
}
template <class T>
bool DefaultEquals(const T& a, const T& b) {
  // Must agree with DefaultHash: values found equal here have to hash alike, or a dictionary looks
  // for them in the wrong bucket.
  if constexpr (requires { a == b; }) {
    return a == b;
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "no default equality for this type");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
}
template <class T>
Integer DefaultHash(const T& v) {
  // Numbers, enumerations and pointers are picked out first because std::hash accepts them too;
  // here they go through HashOfBytes instead. Strings, GUIDs and byte arrays have overloads of
  // their own and do not reach this template.
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>) {
    return HashOfBytes(&v, sizeof v);
  } else if constexpr (requires { std::hash<T>()(v); }) {
    // A 64-bit std::hash result is cut to the 32 bits of Integer.
    return static_cast<Integer>(std::hash<T>()(v));
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "no default hash for this type");
    return HashOfBytes(&v, sizeof v);
  }
}

// --- Comparer interfaces (one identifier for every element type) ---
template <class T>
struct IComparer : IInterface {
  // The identifier does not depend on T, so it cannot tell a comparer of strings from a comparer
  // of numbers.
  static constexpr TGUID IID = "{6B0E4F6E-2C2A-4E0B-9C41-3F64E0D2A101}"_guid;
  // Negative when left comes first, zero when equal, positive when it comes later. TList uses the
  // zero for its searches too, so a comparer that ignores case also makes IndexOf and Remove
  // ignore it.
  virtual Integer Compare(const T& left, const T& right) = 0;
};

template <class T>
struct IEqualityComparer : IInterface {
  static constexpr TGUID IID = "{6B0E4F6E-2C2A-4E0B-9C41-3F64E0D2A102}"_guid;
  virtual bool Equals(const T& left, const T& right) = 0;
  // Values that Equals accepts as equal must return the same hash. The reverse is not required: a
  // collision only costs further Equals calls.
  virtual Integer GetHashCode(const T& value) = 0;
};

// The run-time library's generic enumerator interface.
template <class T>
struct IEnumerator : IInterface {
  static constexpr TGUID IID = "{6B0E4F6E-2C2A-4E0B-9C41-3F64E0D2A103}"_guid;
  virtual T GetCurrent() = 0;
  virtual bool MoveNext() = 0;
  // The untyped forms, which the hash set's enumerator does not implement.
  virtual TObject* GetCurrentObject() = 0;
  virtual void Reset() = 0;
};

template <class T>
using TComparison = std::function<Integer(const T&, const T&)>;
template <class T>
using TEqualityComparison = std::function<bool(const T&, const T&)>;
template <class T>
using THasher = std::function<Integer(const T&)>;

// Turns a callable into a comparer object, so that a lambda can be passed wherever an IComparer is
// expected. Anything the callable captured by reference must outlive the comparer.
template <class T>
class TDelegatedComparer : public TImplements<TInterfacedObject, IComparer<T>> {
 public:
  explicit TDelegatedComparer(TComparison<T> c) : fCompare(std::move(c)) {}
  Integer Compare(const T& l, const T& r) override { return fCompare(l, r); }

 private:
  TComparison<T> fCompare;
};

// Pairs an equality with its hash in one object. They are given together because a dictionary
// needs both to follow the same notion of equality.
template <class T>
class TDelegatedEqualityComparer : public TImplements<TInterfacedObject, IEqualityComparer<T>> {
 public:
  TDelegatedEqualityComparer(TEqualityComparison<T> e, THasher<T> h) : fEquals(std::move(e)), fHash(std::move(h)) {}
  bool Equals(const T& l, const T& r) override { return fEquals(l, r); }
  Integer GetHashCode(const T& v) override { return fHash(v); }

 private:
  TEqualityComparison<T> fEquals;
  THasher<T> fHash;
};

template <class T>
struct TComparer {
  TComparer() = delete;
  static IPtr<IComparer<T>> Default() {
    // The overload of DefaultCompare is chosen for T at compile time, so strings get the ordinal
    // one and interfaces the one by identity. Each call makes a new comparer object.
    return Construct([](const T& a, const T& b) { return DefaultCompare(a, b); });
  }
  static IPtr<IComparer<T>> Construct(TComparison<T> c) { return New<TDelegatedComparer<T>>(std::move(c)); }
};

template <class T>
struct TEqualityComparer {
  TEqualityComparer() = delete;
  static IPtr<IEqualityComparer<T>> Default() {
    return Construct([](const T& a, const T& b) { return DefaultEquals(a, b); },
                     [](const T& v) { return DefaultHash(v); });
  }
  static IPtr<IEqualityComparer<T>> Construct(TEqualityComparison<T> e, THasher<T> h) {
    return New<TDelegatedEqualityComparer<T>>(std::move(e), std::move(h));
  }
};

// Position of the first item equal to `item` in a list sorted by `cmp`, or, when
// there is none, the position where it would be inserted.
template <class T, class Cmp>
bool BinarySearchIn(const std::vector<T>& items, const T& item, Integer& index, Cmp&& cmp) {
  // Signed positions matter: an empty list starts with hi = -1 and skips the loop, and hi can also
  // drop to -1 when the item belongs at the front.
  Integer lo = 0, hi = static_cast<Integer>(items.size()) - 1;
  bool found = false;
  while (lo <= hi) {
    // Written this way because lo + hi could overflow on a very long list.
    Integer mid = lo + (hi - lo) / 2;
    Integer c = cmp(items[mid], item);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      // A match does not end the search; it goes on to the left for an earlier equal item. In 1,
      // 3, 3, 5 a search for 3 hits position 1, then sees 1 at position 0 and ends with lo = 1. A
      // search for 4 ends with lo = 3 and found false.
      if (c == 0) found = true;
    }
  }
  index = lo;
  return found;
}

// --- The generic list ---
template <class T>
class TList : public TObject {
  PM_CLASS_INLINE(TList, u"TList<T>", TObject)
 public:
  using TCollectionNotifyEvent = TMethodPtr<void(TObject*, const T&, TCollectionNotification)>;

  TList() : fComparer(TComparer<T>::Default()) {}
  // A null comparer means the default one, so fComparer can be used without a test throughout the
  // class.
  explicit TList(const IPtr<IComparer<T>>& comparer) : fComparer(comparer ? comparer : TComparer<T>::Default()) {}
  // The items go with their notifications while descendants are still whole.
  void BeforeDestruction() override {
    // Notify is virtual, and a call from the destructor of TList would no longer reach an override
    // in a descendant.
    Clear();
    inherited::BeforeDestruction();
  }

  Integer Add(const T& value) {
    fItems.push_back(value);
    Notify(fItems.back(), cnAdded);
    return Count() - 1;
  }
  void AddRange(const std::vector<T>& values) { InsertRange(Count(), values); }
  void Insert(Integer index, const T& value) {
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count()) RaiseArgumentOutOfRange();
    fItems.insert(fItems.begin() + index, value);
    Notify(fItems[index], cnAdded);
  }
  void InsertRange(Integer index, const std::vector<T>& values) {
    if (index < 0 || index > Count()) RaiseArgumentOutOfRange();
    std::vector<T> copy(values);  // values may be this list's own items
    // The whole range is in place before the first notification, so a handler for the first value
    // already sees the last one in the list.
    fItems.insert(fItems.begin() + index, copy.begin(), copy.end());
    for (const T& v : copy) Notify(v, cnAdded);
  }
  Integer Remove(const T& value) {
    Integer i = IndexOf(value);
    if (i >= 0) Delete(i);
    return i;
  }
  void Delete(Integer index) {
    CheckIndex(index);
    // The item moves to a local first, so it is still alive for the notification after its place
    // in the list is gone.
    T item = std::move(fItems[index]);
    fItems.erase(fItems.begin() + index);
    Notify(item, cnRemoved);
  }
  void DeleteRange(Integer index, Integer count) {
    // Comparing with Count() - count avoids the overflow that index + count could have. With 5
    // items, index 2 and count 2147483647 the right side is negative and the call raises.
    if (index < 0 || count < 0 || index > Count() - count) RaiseArgumentOutOfRange();
    if (count == 0) return;
    // All items leave the list before the first cnRemoved is sent; handlers find it already
    // without the range.
    std::vector<T> gone(std::make_move_iterator(fItems.begin() + index),
                        std::make_move_iterator(fItems.begin() + index + count));
    fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
    for (const T& v : gone) Notify(v, cnRemoved);
  }
  T Extract(const T& value) {
    Integer i = IndexOf(value);
    // An absent value gives a default T and no notification, so the result alone does not tell it
    // from a stored default value.
    if (i < 0) return T();
    T item = std::move(fItems[i]);
    fItems.erase(fItems.begin() + i);
    Notify(item, cnExtracted);
    return item;
  }
  void Exchange(Integer index1, Integer index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    // Exchange and Move, like Reverse and Sort, only rearrange items and send no notification.
    std::swap(fItems[index1], fItems[index2]);
  }
  void Move(Integer curIndex, Integer newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    T item = std::move(fItems[curIndex]);
    fItems.erase(fItems.begin() + curIndex);
    // newIndex is the position in the finished list. Moving 0 to 2 in A, B, C, D first leaves B,
    // C, D and then gives B, C, A, D.
    fItems.insert(fItems.begin() + newIndex, std::move(item));
  }
  const T& First() const { return GetItem(0); }
  // An empty list asks for item -1 here, which the index check turns into the range error.
  const T& Last() const { return GetItem(Count() - 1); }
  void Clear() {
    // Going through DeleteRange rather than clearing the vector is what sends cnRemoved for each
    // item.
    DeleteRange(0, Count());
    fItems.shrink_to_fit();
  }
  bool Contains(const T& value) const { return IndexOf(value) >= 0; }
  Integer IndexOf(const T& value) const {
    // A linear search by the list's comparer, not by the operator == of T; the first match wins.
    for (Integer i = 0; i < Count(); ++i)
      if (fComparer->Compare(fItems[i], value) == 0) return i;
    return -1;
  }
  Integer LastIndexOf(const T& value) const {
    for (Integer i = Count() - 1; i >= 0; --i)
      if (fComparer->Compare(fItems[i], value) == 0) return i;
    return -1;
  }
  void Reverse() { std::reverse(fItems.begin(), fItems.end()); }
  void Sort() { Sort(fComparer); }
  void Sort(const IPtr<IComparer<T>>& comparer) {
    IPtr<IComparer<T>> c = comparer ? comparer : fComparer;
    // The sort works on positions, so comparisons read the items where they currently stand and
    // swaps are seen by the next comparison. The comparer must not change the list.
    auto cmp = [&](Integer i, Integer j) { return c->Compare(fItems[i], fItems[j]); };
    auto exch = [&](Integer i, Integer j) { std::swap(fItems[i], fItems[j]); };
    QuickSortPositions(0, Count() - 1, cmp, exch);
  }
  bool BinarySearch(const T& item, Integer& index) const { return BinarySearch(item, index, fComparer); }
  bool BinarySearch(const T& item, Integer& index, const IPtr<IComparer<T>>& comparer) const {
    IPtr<IComparer<T>> c = comparer ? comparer : fComparer;
    // The list must already be sorted by the same comparer; otherwise both the answer and the
    // insert position are meaningless.
    return BinarySearchIn(fItems, item, index, [&](const T& a, const T& b) { return c->Compare(a, b); });
  }
  void TrimExcess() { fItems.shrink_to_fit(); }
  std::vector<T> ToArray() const { return fItems; }

  Integer Capacity() const { return static_cast<Integer>(fItems.capacity()); }
  void SetCapacity(Integer value) {
    if (value < 0) RaiseArgumentOutOfRange();
    // A capacity below Count deletes the items at the end, with their notifications. Other
    // reductions ask for a fit to Count, not to value: with 3 items and capacity 16, a value of 8
    // requests room for 3.
    if (value < Count()) DeleteRange(value, Count() - value);
    if (value > Capacity())
      fItems.reserve(value);
    else if (value < Capacity())
      fItems.shrink_to_fit();
  }
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  // Growing fills up with default values and sends no cnAdded, while shrinking sends cnRemoved for
  // each dropped item.
  void SetCount(Integer value) {
    if (value < 0) RaiseArgumentOutOfRange();
    if (value < Count())
      DeleteRange(value, Count() - value);
    else
      fItems.resize(value);
  }
  // The reference points into the list's storage and stops being valid when the list grows or the
  // item is removed.
  const T& GetItem(Integer index) const {
    CheckIndex(index);
    return fItems[index];
  }
  void SetItem(Integer index, const T& value) {
    CheckIndex(index);
    T old = std::move(fItems[index]);
    fItems[index] = value;
    // Both notifications come after the replacement: a handler told of the old item's removal
    // already finds the new one at the index.
    Notify(old, cnRemoved);
    Notify(fItems[index], cnAdded);
  }
  const IPtr<IComparer<T>>& Comparer() const { return fComparer; }

  // The classic enumerator object: MoveNext, then Current.
  class TEnumerator : public TObject {
    PM_CLASS_INLINE(TEnumerator, u"TList<T>.TEnumerator", TObject)
   public:
    explicit TEnumerator(const TList* list) : fList(list) {}
    bool MoveNext() {
      // Once past the end the index stays at Count, so further calls keep returning false.
      if (fIndex >= fList->Count()) return false;
      ++fIndex;
      return fIndex < fList->Count();
    }
    // Before the first MoveNext the index is -1 and this raises the range error, as it does after
    // the last item.
    const T& Current() const { return fList->GetItem(fIndex); }

   private:
    // Not owned: the list must outlive its enumerator.
    const TList* fList;
    Integer fIndex = -1;
  };
  TOwned<TEnumerator> GetEnumerator() const { return NewOwned<TEnumerator>(this); }
  // Range-for over the items (no changes while it runs).
  typename std::vector<T>::const_iterator begin() const { return fItems.begin(); }
  typename std::vector<T>::const_iterator end() const { return fItems.end(); }

  TCollectionNotifyEvent OnNotify;

 protected:
  // An override that does not call this version also silences OnNotify.
  virtual void Notify(const T& item, TCollectionNotification action) {
    if (OnNotify) OnNotify(this, item, action);
  }

 private:
  void CheckIndex(Integer index) const {
    if (index < 0 || index >= Count()) RaiseArgumentOutOfRange();
  }
  std::vector<T> fItems;
  IPtr<IComparer<T>> fComparer;
};

// --- The dictionary ---
template <class K, class V>
struct TPair {
  K Key{};
  V Value{};
};

template <class K, class V>
class TDictionary : public TObject {
  PM_CLASS_INLINE(TDictionary, u"TDictionary<K,V>", TObject)
  struct Hasher {
    IEqualityComparer<K>* c;
    // The step through uint32_t stops a negative hash from being sign-extended: -1 becomes
    // 4294967295 whatever the width of size_t.
    size_t operator()(const K& k) const { return static_cast<size_t>(static_cast<uint32_t>(c->GetHashCode(k))); }
  };
  struct KeyEq {
    IEqualityComparer<K>* c;
    bool operator()(const K& a, const K& b) const { return c->Equals(a, b); }
  };
  using Map = std::unordered_map<K, V, Hasher, KeyEq>;

 public:
  using const_iterator = typename Map::const_iterator;
  explicit TDictionary(Integer capacity = 0, const IPtr<IEqualityComparer<K>>& comparer = nullptr)
      : fComparer(comparer ? comparer : TEqualityComparer<K>::Default()),  // before fMap, which uses it
        fMap(capacity > 0 ? static_cast<size_t>(capacity) : 0, Hasher{fComparer.get()}, KeyEq{fComparer.get()}) {
    // The initialiser above has already turned a negative capacity into 0, so the map is never
    // asked for a huge size before this raises.
    if (capacity < 0) RaiseArgumentOutOfRange();
  }
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  void Add(const K& key, const V& value) {
    // emplace leaves an existing entry alone, so the old value survives the error.
    if (!fMap.emplace(key, value).second) RaiseDuplicateItem();
  }
  // An absent key is ignored without an error.
  void Remove(const K& key) { fMap.erase(key); }
  // The pair taken out; the key with a default value when it was absent.
  TPair<K, V> ExtractPair(const K& key) {
    auto it = fMap.find(key);
    if (it == fMap.end()) return TPair<K, V>{key, V()};
    // The key is copied because keys inside the map are const; the value can be moved, as its
    // entry is erased next.
    TPair<K, V> r{it->first, std::move(it->second)};
    fMap.erase(it);
    return r;
  }
  void Clear() {
    fMap.clear();
    // Clearing a map may keep its bucket array; rehash(0) lets it shrink to what the remaining
    // items need.
    fMap.rehash(0);
  }
  void TrimExcess() { fMap.rehash(0); }
  bool TryGetValue(const K& key, V& value) const {
    auto it = fMap.find(key);
    if (it == fMap.end()) {
      // A miss overwrites the caller's variable, so a default set beforehand does not survive.
      value = V();
      return false;
    }
    value = it->second;
    return true;
  }
  void AddOrSetValue(const K& key, const V& value) { fMap.insert_or_assign(key, value); }
  bool ContainsKey(const K& key) const { return fMap.find(key) != fMap.end(); }
  bool ContainsValue(const V& value) const {
    // Walks the whole map and compares by DefaultEquals; the comparer given to the constructor
    // concerns keys only.
    for (const auto& kv : fMap)
      if (DefaultEquals(kv.second, value)) return true;
    return false;
  }
  V GetItem(const K& key) const {
    auto it = fMap.find(key);
    if (it == fMap.end()) RaiseItemNotFound();
    return it->second;
  }
  // Replaces the value of an existing key only; AddOrSetValue is the call that also accepts a new
  // one.
  void SetItem(const K& key, const V& value) {
    auto it = fMap.find(key);
    if (it == fMap.end()) RaiseItemNotFound();
    it->second = value;
  }
  Integer Count() const { return static_cast<Integer>(fMap.size()); }
  // A copy, so the dictionary may be changed while the caller goes through it. Keys, Values and
  // ToArray list the entries in the same order as long as the dictionary is not changed between
  // the calls.
  std::vector<K> Keys() const {
    std::vector<K> r;
    r.reserve(fMap.size());
    for (const auto& kv : fMap) r.push_back(kv.first);
    return r;
  }
  std::vector<V> Values() const {
    std::vector<V> r;
    r.reserve(fMap.size());
    for (const auto& kv : fMap) r.push_back(kv.second);
    return r;
  }
  std::vector<TPair<K, V>> ToArray() const {
    std::vector<TPair<K, V>> r;
    r.reserve(fMap.size());
    for (const auto& kv : fMap) r.push_back(TPair<K, V>{kv.first, kv.second});
    return r;
  }
  const IPtr<IEqualityComparer<K>>& Comparer() const { return fComparer; }
  // Iteration over the pairs in the dictionary's order (no changes while it runs).
  typename Map::const_iterator begin() const { return fMap.begin(); }
  typename Map::const_iterator end() const { return fMap.end(); }

 private:
  // Keeps the comparer alive for the raw pointers inside fMap. It must stay declared before fMap:
  // members are built in this order and destroyed in reverse, so the map goes first.
  IPtr<IEqualityComparer<K>> fComparer;
  Map fMap;
};

}  // namespace Generics
