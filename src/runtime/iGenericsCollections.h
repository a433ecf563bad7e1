// The platform's generic collections as interfaces: lists, string lists that carry a
// value per string, thread-guarded lists, dictionaries, hash sets and object lists.
// A generic interface has one identifier for all its instantiations.
#pragma once

#include <functional>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Generics.h"
#include "sys/system/Lists.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"

// Declares the contracts through which code holds lists, string lists, dictionaries and hash sets
// by counted pointer, without naming the implementing classes. Elements go in by const reference
// and come out by value or in arrays that are copies. A string list is walked through an
// enumerator that hands out pair objects. The thread-guarded kinds offer a few direct operations
// and hand out their inner list between LockList and UnlockList for the rest. An identifier tells
// which kind of collection an object is, while the element type has to be known by the caller.
class TEncoding;

// A handler for Exception catches this too; a handler naming this type leaves other exceptions
// alone.
class ENRLGenericsCollectionsException : public Exception {
  // The two names must stay in step with the class head and with PM_CLASS_IMPL in the .cpp.
  PM_EXCEPTION(ENRLGenericsCollectionsException, Exception)
  ENRLGenericsCollectionsException() = default;
};

using Generics::IComparer;
using Generics::IEqualityComparer;
using Generics::TCollectionNotification;
// Pairs are named Generics::TPair here: the backend types have a TPair of their own.

template <class T>
struct IPmList : IInterface {
  // IPmList<Integer> and IPmList<String> carry this same value, so a match on it does not prove
  // the element type.
  static constexpr TGUID IID = "{CBE541FE-5F31-49DD-997F-7C1760A4B866}"_guid;
  using TEnumerator = typename Generics::TList<T>::TEnumerator;
  virtual Integer Add(const T& value) = 0;
  virtual void AddList(const IPtr<IPmList<T>>& list) = 0;
  virtual void AddRange(const std::vector<T>& values) = 0;
  virtual void Insert(Integer index, const T& value) = 0;
  virtual void InsertRange(Integer index, const std::vector<T>& values) = 0;
  virtual Integer Remove(const T& value) = 0;
  virtual void Delete(Integer index) = 0;
  virtual void DeleteRange(Integer index, Integer count) = 0;
  virtual T Extract(const T& value) = 0;
  virtual void Exchange(Integer index1, Integer index2) = 0;
  virtual void Move(Integer curIndex, Integer newIndex) = 0;
  virtual T First() = 0;
  virtual T Last() = 0;
  virtual void Clear() = 0;
  virtual bool Contains(const T& value) = 0;
  virtual Integer IndexOf(const T& value) = 0;
  virtual Integer LastIndexOf(const T& value) = 0;
  virtual void Reverse() = 0;
  virtual void Sort() = 0;
  virtual void Sort(const IPtr<IComparer<T>>& comparer) = 0;
  // A binary search presupposes a list already ordered by the same comparer, so sort with the one
  // passed here. The default argument is taken from the static type of the call: an override that
  // leaves it out can be called with two arguments only through this interface.
  virtual bool BinarySearch(const T& item, Integer& index, const IPtr<IComparer<T>>& comparer = nullptr) = 0;
  virtual void TrimExcess() = 0;
  // The vector is a copy; adding to the list or deleting from it afterwards does not change it.
  virtual std::vector<T> ToArray() = 0;
  virtual Integer GetCapacity() = 0;
  virtual void SetCapacity(Integer value) = 0;
  virtual Integer GetCount() = 0;
  virtual void SetCount(Integer value) = 0;
  // A new enumerator over the list; the caller owns it.
  virtual TOwned<TEnumerator> GetEnumerator() = 0;
  // T comes back by value, so changing a returned record leaves the element in the list as it was;
  // write it back with SetItem. When T is a pointer, the copy still refers to the same object.
  virtual T GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const T& value) = 0;
};

// Adds no methods, only an identifier that does settle the element type. It hides the inherited
// IID, so an object that should be found both as this and as IPmList<String> has to answer to both
// identifiers.
struct IPmListString : IPmList<String> {
  static constexpr TGUID IID = "{0020383E-D762-4E14-8812-1D8B29EC3922}"_guid;
};

// One string with its value of T, as the enumerator below hands it out.
template <class T>
struct IPmStringsPair : IInterface {
  static constexpr TGUID IID = "{63F67397-9CFD-43C4-92A5-4B9239261F8A}"_guid;
  virtual String GetStr() = 0;
  virtual T GetData() = 0;
  virtual void SetStr(const String& value) = 0;
  virtual void SetData(const T& value) = 0;
};

// Meant for the loop "while (e->MoveNext()) use(e->GetCurrent());", in which MoveNext runs before
// the first GetCurrent and false ends the walk.
template <class T>
struct IPmStringsPairEnumerator : IInterface {
  static constexpr TGUID IID = "{FBBE6962-7B0B-4EAA-823C-8072D8803595}"_guid;
  // A counted pointer: the pair object stays alive as long as the caller holds it, even after the
  // enumerator has moved on.
  virtual IPtr<IPmStringsPair<T>> GetCurrent() = 0;
  virtual bool MoveNext() = 0;
};

// Gets both strings and both values, so CustomSort can order by either or by one within the other.
// By the usual convention a negative result puts left first: ordering by value, ("b", 1) against
// ("a", 2) gives 1 - 2 = -1, so "b" comes first. Compare large Integers instead of subtracting
// them, as the difference can overflow.
template <class T>
struct IPmStringsComparer : IInterface {
  static constexpr TGUID IID = "{E37927F1-C9AD-4F31-9428-395B1B29C504}"_guid;
  virtual Integer Compare(const String& left, const String& right, const T& leftValue, const T& rightValue) = 0;
};

// A string list whose strings each carry one value of T.
template <class T>
struct IPmStrings : IInterface {
  static constexpr TGUID IID = "{9CAFFDE3-9AA7-443C-9849-8C1EC877A2AC}"_guid;
  virtual String GetString(Integer index) = 0;
  virtual void SetString(Integer index, const String& value) = 0;
  virtual T GetDataValue(Integer index) = 0;
  virtual void SetDataValue(Integer index, const T& value) = 0;
  virtual Integer GetCount() = 0;
  virtual TDuplicates GetDuplicates() = 0;
  virtual void SetDuplicates(TDuplicates value) = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool value) = 0;
  virtual bool GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(bool value) = 0;
  virtual Integer GetCapacity() = 0;
  virtual void SetCapacity(Integer value) = 0;
  virtual String GetCommaText() = 0;
  virtual void SetCommaText(const String& value) = 0;
  // TEncoding is only forward-declared above; code that uses the object behind the pointer needs
  // the full class.
  virtual TEncoding* GetDefaultEncoding() = 0;
  virtual void SetDefaultEncoding(TEncoding* value) = 0;
  virtual Char GetDelimiter() = 0;
  virtual void SetDelimiter(Char value) = 0;
  virtual String GetDelimitedText() = 0;
  virtual void SetDelimitedText(const String& value) = 0;
  virtual TEncoding* GetEncoding() = 0;
  virtual String GetLineBreak() = 0;
  virtual void SetLineBreak(const String& value) = 0;
  virtual Char GetQuoteChar() = 0;
  virtual void SetQuoteChar(Char value) = 0;
  virtual String GetValue(const String& name) = 0;
  virtual void SetValue(const String& name, const String& value) = 0;
  virtual String GetName(Integer index) = 0;
  virtual String GetValueFromIndex(Integer index) = 0;
  virtual void SetValueFromIndex(Integer index, const String& value) = 0;
  virtual Char GetNameValueSeparator() = 0;
  virtual void SetNameValueSeparator(Char value) = 0;
  virtual bool GetStrictDelimiter() = 0;
  virtual void SetStrictDelimiter(bool value) = 0;
  virtual String GetTextStr() = 0;
  virtual void SetTextStr(const String& value) = 0;
  virtual bool GetWriteBOM() = 0;
  virtual void SetWriteBOM(bool value) = 0;
  virtual TNotifyEvent GetOnChange() = 0;
  virtual TNotifyEvent GetOnChanging() = 0;
  virtual void SetOnChange(TNotifyEvent value) = 0;
  virtual void SetOnChanging(TNotifyEvent value) = 0;
  virtual Integer Add(const String& str) = 0;
  virtual Integer AddData(const String& str, const T& data) = 0;
  virtual void Append(const String& str) = 0;
  // Both sides have the same T, so values can come along with the strings; the TStrings taken by
  // AddStrings has no values of type T to give.
  virtual void AddGenericStrings(const IPtr<IPmStrings<T>>& collection) = 0;
  virtual void AddStrings(TStrings* strings) = 0;
  virtual void Assign(const IPtr<IPmStrings<T>>& source) = 0;
  virtual void Clear() = 0;
  virtual void Delete(Integer index) = 0;
  virtual bool Equals(const IPtr<IPmStrings<T>>& collection) = 0;
  // The comparer judges the data values of type T; it is not asked about the strings through a
  // parameter of its own.
  virtual bool Equals(const IPtr<IPmStrings<T>>& collection, const IPtr<IEqualityComparer<T>>& comparer) = 0;
  virtual void Exchange(Integer index1, Integer index2) = 0;
  virtual IPtr<IPmStringsPairEnumerator<T>> GetEnumerator() = 0;
  virtual bool Find(const String& s, Integer& index) = 0;
  // This comparer sees strings alone, so it cannot express an order that CustomSort made from the
  // data values.
  virtual bool Find(const String& s, Integer& index, const IPtr<IComparer<String>>& comparer) = 0;
  // Test the result before using value: nothing in this contract says what value holds after
  // false.
  virtual bool TryGetValue(const String& s, T& value) = 0;
  virtual Integer IndexOf(const String& s) = 0;
  virtual Integer IndexOfName(const String& name) = 0;
  virtual Integer IndexOfData(const T& value) = 0;
  virtual void Insert(Integer index, const String& str) = 0;
  virtual void InsertData(Integer index, const String& str, const T& data) = 0;
  virtual void Sort() = 0;
  virtual void CustomSort(const IPtr<IPmStringsComparer<T>>& comparer) = 0;
  virtual void LoadFromFile(const String& fileName) = 0;
  virtual void LoadFromFile(const String& fileName, TEncoding* encoding) = 0;
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void LoadFromStream(TStream* stream, TEncoding* encoding) = 0;
  virtual void Move(Integer curIndex, Integer newIndex) = 0;
  virtual void SaveToFile(const String& fileName) = 0;
  virtual void SaveToFile(const String& fileName, TEncoding* encoding) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream, TEncoding* encoding) = 0;
  // This array and the one from ToDataValuesArray are taken by separate calls, so they can belong
  // together by index only if the list is not changed in between.
  virtual std::vector<String> ToStringArray() = 0;
  virtual std::vector<T> ToDataValuesArray() = 0;
};

// Steps that depend on each other, such as Contains followed by Add, belong between LockList and
// UnlockList, because another thread may run between two separate calls.
template <class T>
struct IPmThreadList : IInterface {
  static constexpr TGUID IID = "{1CE6184E-9947-45BA-8214-83CBFFFF9B70}"_guid;
  virtual Integer Add(const T& value) = 0;
  virtual void Clear() = 0;
  virtual Integer Remove(const T& value) = 0;
  // The inner list with the lock held until UnlockList; pair them, also on exceptions.
  virtual IPtr<IPmList<T>> LockList() = 0;
  // The pointer got from LockList still keeps the list alive after this call but no longer stands
  // for the lock, so stop using it here.
  virtual void UnlockList() = 0;
};

// Shares its identifier with IPmThreadList<T>.
template <class T>
struct IPmThreadStrings : IInterface {
  static constexpr TGUID IID = "{1CE6184E-9947-45BA-8214-83CBFFFF9B70}"_guid;
  virtual Integer Add(const String& str) = 0;
  virtual Integer AddData(const String& str, const T& data) = 0;
  virtual void Clear() = 0;
  virtual Integer Remove(const String& str) = 0;
  // Gives the whole string list, so operations that this interface lacks, such as Find or
  // IndexOfData, are done on it before UnlockList.
  virtual IPtr<IPmStrings<T>> LockList() = 0;
  virtual void UnlockList() = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool value) = 0;
};

template <class K, class V>
struct IPmDictionary : IInterface {
  static constexpr TGUID IID = "{159D94F0-E6BE-4CF6-8AB9-F72C57529DD9}"_guid;
  virtual void Add(const K& key, const V& value) = 0;
  virtual void Remove(const K& key) = 0;
  virtual Generics::TPair<K, V> ExtractPair(const K& key) = 0;
  virtual void Clear() = 0;
  virtual void TrimExcess() = 0;
  // Reports a missing key through its result; GetItem returns only a V, which cannot by itself
  // tell a missing key from a stored value.
  virtual bool TryGetValue(const K& key, V& value) = 0;
  virtual void AddOrSetValue(const K& key, const V& value) = 0;
  virtual bool ContainsKey(const K& key) = 0;
  virtual bool ContainsValue(const V& value) = 0;
  // The pairs in the dictionary's order, taken now.
  virtual std::vector<Generics::TPair<K, V>> GetEnumerator() = 0;
  virtual V GetItem(const K& key) = 0;
  virtual void SetItem(const K& key, const V& value) = 0;
  virtual Integer GetCount() = 0;
  // Keys and values come from two calls; use GetEnumerator where a key must stay with its value.
  virtual std::vector<K> GetKeys() = 0;
  virtual std::vector<V> GetValues() = 0;
};

template <class T>
struct IPmHashSet : IInterface {
  static constexpr TGUID IID = "{DB8CE26C-49E1-46CC-8E37-FADD5C79D139}"_guid;
  virtual void Add(const T& value) = 0;
  virtual void Remove(const T& value) = 0;
  virtual void Remove(const std::function<bool(const T&)>& when) = 0;
  virtual void Each(const std::function<void(const T&)>& proc) = 0;
  virtual bool Contains(const T& value) = 0;
  // Returns a number, unlike the overload above. In a condition every nonzero number counts as
  // true, so compare the result explicitly.
  virtual Integer Contains(const IPtr<IPmHashSet<T>>& values) = 0;
  virtual void Clear() = 0;
  virtual Integer GetCount() = 0;
  // While an enumerator of the set is alive, the set refuses changes.
  virtual IPtr<Generics::IEnumerator<T>> GetEnumerator() = 0;
  // Being a copy, this is the way to walk the elements while changing the set, which a live
  // enumerator would not allow.
  virtual std::vector<T> ToArray() = 0;
};

// Usable wherever an IPmList<T> is expected, but code that receives it that way cannot see whether
// the list owns its objects; ask here before deleting elements or freeing them elsewhere.
template <class T>
struct IPmObjectList : IPmList<T> {
  static constexpr TGUID IID = "{426838EE-DBDB-4C18-8F3E-5191C0285481}"_guid;
  virtual bool GetOwnsObjects() = 0;
  virtual void SetOwnsObjects(bool value) = 0;
  virtual void Pack() = 0;
};

// Has no ownership setting of its own: reach it through the IPmObjectList from LockList, and
// before UnlockList. It does not derive from IPmThreadList, so neither can stand in for the other.
template <class T>
struct IPmThreadObjectList : IInterface {
  static constexpr TGUID IID = "{639744E2-ED10-4F8E-8495-BF0E4B5BD347}"_guid;
  virtual Integer Add(const T& value) = 0;
  virtual void Clear() = 0;
  virtual Integer Remove(const T& value) = 0;
  virtual IPtr<IPmObjectList<T>> LockList() = 0;
  virtual void UnlockList() = 0;
};
