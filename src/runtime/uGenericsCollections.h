// The platform's generic collection classes behind the interfaces of iGenericsCollections.
// Made by the factories (iGenericsCollectionsFactory) and held only through interfaces.
#pragma once

#include <type_traits>

#include "runtime/iGenericsCollections.h"
#include "runtime/uZOZObjects.h"
#include "sys/system/QuickSort.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/SyncObjs.h"
#include "sys/system/TypeNames.h"

namespace pm_collections {
// Assertion texts name this unit and the line the collection's own code gives them.
[[noreturn]] void AssertionFailed(const String& msg, int line);
// "Nelze měnit položky v průběhu iterace. ..." as an assertion at the given line.
[[noreturn]] void RaiseChangeDuringIteration(int line);
[[noreturn]] void RaiseNotImplemented();
}  // namespace pm_collections

// --- The list ---

// TPmList<T> over the interface I (IPmList<T> or one derived from it); the inner list
// is made after construction, so that CreateComparer of a descendant is reached.
template <class T, class I>
class TPmListOf : public TImplements<TNRLInterfacedObject, I> {
  PM_CLASS_INLINE(TPmListOf, u"TPmList<T>", TImplements<TNRLInterfacedObject, I>)
 public:
  // The inner list of the run-time library, passing every notification on to its owner.
  class TInternalList : public Generics::TList<T> {
   public:
    TInternalList(TPmListOf* owner, const IPtr<IComparer<T>>& comparer)
        : Generics::TList<T>(comparer), fOwner(owner) {}

   protected:
    void Notify(const T& item, TCollectionNotification action) override {
      Generics::TList<T>::Notify(item, action);
      fOwner->Notify(item, action);
    }

   private:
    TPmListOf* fOwner;
  };

  void AfterConstruction() override {
    fInternalList = New<TInternalList>(this, CreateComparer());
    inherited::AfterConstruction();
  }
  // Frees the inner list, which removes every item with its notification first.
  void BeforeDestruction() override {
    FreeAndNil(fInternalList);
    inherited::BeforeDestruction();
  }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if constexpr (!std::is_same_v<I, IPmList<T>>) {
      if (iid == IPmList<T>::IID) {
        IPmList<T>* p = static_cast<I*>(this);
        p->_AddRef();
        *obj = p;
        return true;
      }
    }
    return inherited::GetInterface(iid, obj);
  }

  Integer Add(const T& value) override { return fInternalList->Add(value); }
  void AddList(const IPtr<IPmList<T>>& list) override {
    if (!list) pm_collections::AssertionFailed(u"", 498);
    for (const T& v : list->ToArray()) fInternalList->Add(v);
  }
  void AddRange(const std::vector<T>& values) override { fInternalList->AddRange(values); }
  void Insert(Integer index, const T& value) override { fInternalList->Insert(index, value); }
  void InsertRange(Integer index, const std::vector<T>& values) override { fInternalList->InsertRange(index, values); }
  Integer Remove(const T& value) override { return fInternalList->Remove(value); }
  void Delete(Integer index) override { fInternalList->Delete(index); }
  void DeleteRange(Integer index, Integer count) override { fInternalList->DeleteRange(index, count); }
  T Extract(const T& value) override { return fInternalList->Extract(value); }
  void Exchange(Integer index1, Integer index2) override { fInternalList->Exchange(index1, index2); }
  void Move(Integer curIndex, Integer newIndex) override { fInternalList->Move(curIndex, newIndex); }
  T First() override { return fInternalList->First(); }
  T Last() override { return fInternalList->Last(); }
  void Clear() override { fInternalList->Clear(); }
  bool Contains(const T& value) override { return fInternalList->Contains(value); }
  Integer IndexOf(const T& value) override { return fInternalList->IndexOf(value); }
  // A linear search with the given comparer (compare result 0), outside the interface.
  Integer IndexOf(const T& value, const IPtr<IComparer<T>>& comparer) {
    for (Integer i = 0; i < fInternalList->Count(); ++i)
      if (comparer->Compare(fInternalList->GetItem(i), value) == 0) return i;
    return -1;
  }
  Integer LastIndexOf(const T& value) override { return fInternalList->LastIndexOf(value); }
  void Reverse() override { fInternalList->Reverse(); }
  void Sort() override { fInternalList->Sort(); }
  void Sort(const IPtr<IComparer<T>>& comparer) override { fInternalList->Sort(comparer); }
  bool BinarySearch(const T& item, Integer& index, const IPtr<IComparer<T>>& comparer = nullptr) override {
    return fInternalList->BinarySearch(item, index, comparer);
  }
  void TrimExcess() override { fInternalList->TrimExcess(); }
  std::vector<T> ToArray() override { return fInternalList->ToArray(); }
  Integer GetCapacity() override { return fInternalList->Capacity(); }
  void SetCapacity(Integer value) override { fInternalList->SetCapacity(value); }
  Integer GetCount() override { return fInternalList->Count(); }
  void SetCount(Integer value) override { fInternalList->SetCount(value); }
  // The enumerator keeps the list alive while it lives.
  class TListEnumerator : public IPmList<T>::TEnumerator {
   public:
    TListEnumerator(TPmListOf* owner)
        : IPmList<T>::TEnumerator(owner->fInternalList), fHold(static_cast<I*>(owner)) {}

   private:
    IPtr<I> fHold;
  };
  TOwned<typename IPmList<T>::TEnumerator> GetEnumerator() override {
    return TOwned<typename IPmList<T>::TEnumerator>(::New<TListEnumerator>(this));
  }
  T GetItem(Integer index) override { return fInternalList->GetItem(index); }
  void SetItem(Integer index, const T& value) override { fInternalList->SetItem(index, value); }

 protected:
  // Called for every change of the inner list, after its own notification event.
  virtual void Notify(const T& item, TCollectionNotification action) {}
  // The comparer the inner list is made with; none means the default comparer of T.
  virtual IPtr<IComparer<T>> CreateComparer() { return nullptr; }

  TInternalList* fInternalList = nullptr;
};

template <class T>
class TPmList : public TPmListOf<T, IPmList<T>> {
  PM_CLASS_INLINE(TPmList, u"TPmList<T>", TPmListOf<T, IPmList<T>>)
};

class TPmListString : public TPmListOf<String, IPmListString> {
  PM_CLASS(TPmListString, TPmListOf<String, IPmListString>)
};

// --- The object list ---

template <class T>
class TPmObjectList : public TPmListOf<T, IPmObjectList<T>> {
  static_assert(std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>,
                "an object list holds objects");
  PM_CLASS_INLINE(TPmObjectList, u"TPmObjectList<T>", TPmListOf<T, IPmObjectList<T>>)
 public:
  TPmObjectList() = default;
  explicit TPmObjectList(bool ownsObjects) : fOwnsObjects(ownsObjects) {}
  bool GetOwnsObjects() override { return fOwnsObjects; }
  void SetOwnsObjects(bool value) override { fOwnsObjects = value; }
  // Deletes the none items, from the last index to the first.
  void Pack() override {
    for (Integer i = this->GetCount() - 1; i >= 0; --i)
      if (!this->fInternalList->GetItem(i)) this->fInternalList->Delete(i);
  }

 protected:
  // A removed item is freed while the list owns its objects; an extracted one is handed over.
  void Notify(const T& item, TCollectionNotification action) override {
    inherited::Notify(item, action);
    if (fOwnsObjects && action == Generics::cnRemoved) FreeObj(item);
  }

 private:
  bool fOwnsObjects = true;
};

// --- The thread-guarded lists ---

// The lock, the duplicate text and the release check that the thread-guarded lists share.
class TPmThreadGuarded : public TNRLInterfacedObject {
  PM_CLASS(TPmThreadGuarded, TNRLInterfacedObject)
 public:
  // The last release of a list that another thread holds locked raises
  // "Pokus o uvolnění zamknutého %s<%s> seznamu."; the reference then stays counted and
  // the list, its inner list and its lock stay as they are, for the holder to unlock.
  Integer _Release() override;
  void BeforeDestruction() override;

 protected:
  void EnterLock();
  void LeaveLock();
  // "TPmThreadList", "TPmThreadStrings" or "TPmThreadObjectList".
  virtual String GenericName() const = 0;
  virtual String ElementTypeName() const = 0;
  virtual void DropInnerList() = 0;
  // "Pokus o přidání duplicitní položky do %s<%s> seznamu."
  [[noreturn]] void RaiseDuplicate() const;

  // Leaves the lock when the scope ends, also on exceptions.
  class TUnlock {
   public:
    explicit TUnlock(TPmThreadGuarded* ASelf) : fLeave(TLeave{ASelf}) {}

   private:
    struct TLeave {
      TPmThreadGuarded* Self;
      void operator()() const { Self->LeaveLock(); }
    };
    TScopeExit<TLeave> fLeave;
  };

 private:
  TCriticalSection fLock;
  Integer fDepth = 0;  // entries of the thread that holds the lock
};

template <class T>
class TPmThreadList : public TImplements<TPmThreadGuarded, IPmThreadList<T>> {
  PM_CLASS_INLINE(TPmThreadList, u"TPmThreadList<T>", TImplements<TPmThreadGuarded, IPmThreadList<T>>)
 public:
  explicit TPmThreadList(TDuplicates duplicates = dupIgnore)
      : fInnerList(New<TPmList<T>>()), fDuplicates(duplicates) {}

  Integer Add(const T& value) override {
    IPtr<IPmList<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    if (fDuplicates == dupAccept) return list->Add(value);
    Integer i = list->IndexOf(value);
    if (i < 0) return list->Add(value);
    if (fDuplicates == dupError) this->RaiseDuplicate();
    return i;  // ignored: the index of the item already there
  }
  void Clear() override {
    IPtr<IPmList<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    list->Clear();
  }
  Integer Remove(const T& value) override {
    IPtr<IPmList<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    return list->Remove(value);
  }
  IPtr<IPmList<T>> LockList() override {
    this->EnterLock();
    return fInnerList;
  }
  void UnlockList() override { this->LeaveLock(); }

 protected:
  String GenericName() const override { return u"TPmThreadList"; }
  String ElementTypeName() const override { return TypeName<T>(); }
  void DropInnerList() override { fInnerList = nullptr; }

 private:
  IPtr<IPmList<T>> fInnerList;
  TDuplicates fDuplicates;
};

template <class T>
class TPmThreadObjectList : public TImplements<TPmThreadGuarded, IPmThreadObjectList<T>> {
  PM_CLASS_INLINE(TPmThreadObjectList, u"TPmThreadObjectList<T>",
                  TImplements<TPmThreadGuarded, IPmThreadObjectList<T>>)
 public:
  explicit TPmThreadObjectList(bool ownsObjects = true) : fInnerList(New<TPmObjectList<T>>(ownsObjects)) {}

  // Accepts duplicates.
  Integer Add(const T& value) override {
    IPtr<IPmObjectList<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    return list->Add(value);
  }
  void Clear() override {
    IPtr<IPmObjectList<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    list->Clear();
  }
  Integer Remove(const T& value) override {
    IPtr<IPmObjectList<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    return list->Remove(value);
  }
  IPtr<IPmObjectList<T>> LockList() override {
    this->EnterLock();
    return fInnerList;
  }
  void UnlockList() override { this->LeaveLock(); }

 protected:
  String GenericName() const override { return u"TPmThreadObjectList"; }
  String ElementTypeName() const override { return TypeName<T>(); }
  void DropInnerList() override { fInnerList = nullptr; }

 private:
  IPtr<IPmObjectList<T>> fInnerList;
};

// --- The dictionary ---

template <class K, class V>
class TPmDictionary : public TImplements<TNRLInterfacedObject, IPmDictionary<K, V>> {
  PM_CLASS_INLINE(TPmDictionary, u"TPmDictionary<K,V>", TImplements<TNRLInterfacedObject, IPmDictionary<K, V>>)
 public:
  using TInternalDictionary = Generics::TDictionary<K, V>;
  TPmDictionary(const IPtr<IEqualityComparer<K>>& comparer, Integer capacity)
      : fComparer(comparer), fCapacity(capacity) {}
  void AfterConstruction() override {
    CreateDictionary(fComparer, fCapacity);
    fComparer = nullptr;
    inherited::AfterConstruction();
  }
  void BeforeDestruction() override {
    FreeAndNil(fInternalDictionary);
    inherited::BeforeDestruction();
  }

  V GetItem(const K& key) override { return fInternalDictionary->GetItem(key); }
  void SetItem(const K& key, const V& value) override { fInternalDictionary->SetItem(key, value); }
  void Add(const K& key, const V& value) override { fInternalDictionary->Add(key, value); }
  void Remove(const K& key) override { fInternalDictionary->Remove(key); }
  Generics::TPair<K, V> ExtractPair(const K& key) override { return fInternalDictionary->ExtractPair(key); }
  bool TryGetValue(const K& key, V& value) override { return fInternalDictionary->TryGetValue(key, value); }
  void AddOrSetValue(const K& key, const V& value) override { fInternalDictionary->AddOrSetValue(key, value); }
  bool ContainsKey(const K& key) override { return fInternalDictionary->ContainsKey(key); }
  void Clear() override { fInternalDictionary->Clear(); }
  void TrimExcess() override { fInternalDictionary->TrimExcess(); }
  bool ContainsValue(const V& value) override { return fInternalDictionary->ContainsValue(value); }
  std::vector<Generics::TPair<K, V>> GetEnumerator() override { return fInternalDictionary->ToArray(); }
  Integer GetCount() override { return fInternalDictionary->Count(); }
  std::vector<K> GetKeys() override { return fInternalDictionary->Keys(); }
  std::vector<V> GetValues() override { return fInternalDictionary->Values(); }

 protected:
  virtual void CreateDictionary(const IPtr<IEqualityComparer<K>>& comparer, Integer capacity) {
    fInternalDictionary = New<TInternalDictionary>(capacity, comparer);
  }
  TInternalDictionary* fInternalDictionary = nullptr;

 private:
  IPtr<IEqualityComparer<K>> fComparer;  // only until the dictionary is made
  Integer fCapacity;
};

// --- The hash set ---

template <class T>
class TPmHashSet : public TImplements<TNRLInterfacedObject, IPmHashSet<T>> {
  PM_CLASS_INLINE(TPmHashSet, u"TPmHashSet<T>", TImplements<TNRLInterfacedObject, IPmHashSet<T>>)
  using TDict = Generics::TDictionary<T, Integer>;

 public:
  class TEnumerator : public TImplements<TNRLInterfacedObject, Generics::IEnumerator<T>> {
    PM_CLASS_INLINE(TEnumerator, u"TPmHashSet<T>.TEnumerator", TImplements<TNRLInterfacedObject, Generics::IEnumerator<T>>)
   public:
    // The set stays alive and locked while its enumerator lives.
    explicit TEnumerator(TPmHashSet* set) : fSet(static_cast<IPmHashSet<T>*>(set)), fOwner(set) {
      ++fOwner->fLock;
    }
    ~TEnumerator() override {
      --fOwner->fLock;
    }
    T GetCurrent() override { return fIt->first; }
    bool MoveNext() override {
      if (!fStarted) {
        fStarted = true;
        fIt = fOwner->fDict->begin();
      } else if (fIt != fOwner->fDict->end()) {
        ++fIt;
      }
      return fIt != fOwner->fDict->end();
    }
    TObject* GetCurrentObject() override { pm_collections::RaiseNotImplemented(); }
    void Reset() override { pm_collections::RaiseNotImplemented(); }

   private:
    IPtr<IPmHashSet<T>> fSet;
    TPmHashSet* fOwner;
    typename TDict::const_iterator fIt{};
    bool fStarted = false;
  };

  explicit TPmHashSet(Integer capacity = 0) : fDict(New<TDict>(capacity)) {}
  void BeforeDestruction() override {
    FreeAndNil(fDict);
    inherited::BeforeDestruction();
  }

  void Add(const T& value) override {
    if (fLock > 0) pm_collections::RaiseChangeDuringIteration(1789);
    fDict->AddOrSetValue(value, 0);
  }
  void Remove(const T& value) override {
    if (fLock > 0) pm_collections::RaiseChangeDuringIteration(1844);
    fDict->Remove(value);
  }
  void Remove(const std::function<bool(const T&)>& when) override {
    for (const T& v : ToArray())
      if (when(v)) Remove(v);
  }
  void Each(const std::function<void(const T&)>& proc) override {
    for (const T& v : ToArray()) proc(v);
  }
  bool Contains(const T& value) override { return fDict->ContainsKey(value); }
  Integer Contains(const IPtr<IPmHashSet<T>>& values) override {
    Integer n = 0;
    for (const T& v : values->ToArray())
      if (Contains(v)) ++n;
    return n;
  }
  void Clear() override {
    if (fLock > 0) pm_collections::RaiseChangeDuringIteration(1795);
    fDict->Clear();
  }
  Integer GetCount() override { return fDict->Count(); }
  IPtr<Generics::IEnumerator<T>> GetEnumerator() override { return New<TEnumerator>(this); }
  std::vector<T> ToArray() override { return fDict->Keys(); }

 private:
  TDict* fDict;
  Integer fLock = 0;  // enumerators of this set that are alive
};

// --- The string list with a value per string ---

namespace pm_collections {
// The object slot of a string carries the index of its value as a pointer-sized integer.
inline TObject* IndexToSlot(NativeInt index) { return reinterpret_cast<TObject*>(index); }
inline NativeInt SlotToIndex(TObject* slot) { return reinterpret_cast<NativeInt>(slot); }
}  // namespace pm_collections

template <class T>
class TPmStringsPair : public TImplements<TNRLInterfacedObject, IPmStringsPair<T>> {
  PM_CLASS_INLINE(TPmStringsPair, u"TPmStringsPair<T>", TImplements<TNRLInterfacedObject, IPmStringsPair<T>>)
 public:
  TPmStringsPair(const String& str, const T& data) : fStr(str), fData(data) {}
  String GetStr() override { return fStr; }
  T GetData() override { return fData; }
  void SetStr(const String& value) override { fStr = value; }
  void SetData(const T& value) override { fData = value; }

 private:
  String fStr;
  T fData;
};

// TPmStrings<T> over the interface I (IPmStrings<T> or one derived from it): the strings
// in a string list whose object slots carry the index of each string's value in a
// list of values, kept in the order the values were added.
template <class T, class I>
class TPmStringsOf : public TImplements<TNRLInterfacedObject, I> {
  PM_CLASS_INLINE(TPmStringsOf, u"TPmStrings<T>", TImplements<TNRLInterfacedObject, I>)
 public:
  class TPmStringsPairEnumerator : public TImplements<TNRLInterfacedObject, IPmStringsPairEnumerator<T>> {
    PM_CLASS_INLINE(TPmStringsPairEnumerator, u"TPmStrings<T>.TPmStringsPairEnumerator",
                    TImplements<TNRLInterfacedObject, IPmStringsPairEnumerator<T>>)
   public:
    // Holds a counted reference, so the list outlives its enumerator.
    explicit TPmStringsPairEnumerator(TPmStringsOf* list) : FList(static_cast<I*>(list)), FOwner(list) {}
    IPtr<IPmStringsPair<T>> GetCurrent() override {
      return ::New<TPmStringsPair<T>>(FOwner->GetString(FIndex), FOwner->GetDataValue(FIndex));
    }
    bool MoveNext() override {
      bool r = FIndex < FOwner->GetCount() - 1;
      if (r) ++FIndex;
      return r;
    }

   private:
    IPtr<IPmStrings<T>> FList;
    TPmStringsOf* FOwner;
    Integer FIndex = -1;
  };

  bool GetInterface(const TGUID& iid, void** obj) override {
    if constexpr (!std::is_same_v<I, IPmStrings<T>>) {
      if (iid == IPmStrings<T>::IID) {
        IPmStrings<T>* p = static_cast<I*>(this);
        p->_AddRef();
        *obj = p;
        return true;
      }
    }
    return inherited::GetInterface(iid, obj);
  }
  void AfterConstruction() override {
    fItems = CreateItems();
    fDatavalues = ::New<Generics::TList<T>>();
    inherited::AfterConstruction();
  }
  void BeforeDestruction() override {
    FreeAndNil(fItems);
    FreeAndNil(fDatavalues);
    inherited::BeforeDestruction();
  }

  String GetString(Integer index) override { return fItems->Strings(index); }
  void SetString(Integer index, const String& value) override { fItems->SetStrings(index, value); }
  // A carried index outside the value list is an argument-out-of-range error.
  T GetDataValue(Integer index) override { return fDatavalues->GetItem(DataIndex(index)); }
  void SetDataValue(Integer index, const T& value) override { fDatavalues->SetItem(DataIndex(index), value); }
  Integer GetCount() override { return fItems->Count(); }
  TDuplicates GetDuplicates() override { return fItems->Duplicates(); }
  void SetDuplicates(TDuplicates value) override { fItems->SetDuplicates(value); }
  bool GetSorted() override { return fItems->Sorted(); }
  void SetSorted(bool value) override { fItems->SetSorted(value); }
  bool GetCaseSensitive() override { return fItems->CaseSensitive(); }
  void SetCaseSensitive(bool value) override { fItems->SetCaseSensitive(value); }
  Integer GetCapacity() override { return fItems->Capacity(); }
  void SetCapacity(Integer value) override { fItems->SetCapacity(value); }
  String GetCommaText() override { return fItems->CommaText(); }
  // The strings get a new default value each; earlier values stay unreferenced until
  // the next Clear, load or the destruction.
  void SetCommaText(const String& value) override {
    TUpdate update(fItems);  // one change for the strings and their values
    fItems->SetCommaText(value);
    GiveDefaultValues();
  }
  TEncoding* GetDefaultEncoding() override { return fItems->DefaultEncoding(); }
  void SetDefaultEncoding(TEncoding* value) override { fItems->SetDefaultEncoding(value); }
  Char GetDelimiter() override { return fItems->Delimiter(); }
  void SetDelimiter(Char value) override { fItems->SetDelimiter(value); }
  String GetDelimitedText() override { return fItems->DelimitedText(); }
  // As SetCommaText, the strings get default values.
  void SetDelimitedText(const String& value) override {
    TUpdate update(fItems);  // one change for the strings and their values
    fItems->SetDelimitedText(value);
    GiveDefaultValues();
  }
  TEncoding* GetEncoding() override { return fItems->Encoding(); }
  String GetLineBreak() override { return fItems->LineBreak(); }
  void SetLineBreak(const String& value) override { fItems->SetLineBreak(value); }
  Char GetQuoteChar() override { return fItems->QuoteChar(); }
  void SetQuoteChar(Char value) override { fItems->SetQuoteChar(value); }
  String GetValue(const String& name) override { return fItems->Values(name); }
  // A new name gets a string of its own with a default value; an empty value deletes
  // the string with its value.
  void SetValue(const String& name, const String& value) override {
    Integer i = fItems->IndexOfName(name);
    if (i < 0) {
      if (!value.empty()) AddData(name + fItems->NameValueSeparator() + value, T());
    } else if (value.empty()) {
      Delete(i);
    } else {
      fItems->SetValueFromIndex(i, value);
    }
  }
  String GetName(Integer index) override { return fItems->Names(index); }
  String GetValueFromIndex(Integer index) override { return fItems->ValueFromIndex(index); }
  void SetValueFromIndex(Integer index, const String& value) override {
    if (index < 0 && !value.empty())
      AddData(String(1, fItems->NameValueSeparator()) + value, T());
    else if (value.empty())
      Delete(index);
    else
      fItems->SetValueFromIndex(index, value);
  }
  Char GetNameValueSeparator() override { return fItems->NameValueSeparator(); }
  void SetNameValueSeparator(Char value) override { fItems->SetNameValueSeparator(value); }
  bool GetStrictDelimiter() override { return fItems->StrictDelimiter(); }
  void SetStrictDelimiter(bool value) override { fItems->SetStrictDelimiter(value); }
  String GetTextStr() override { return fItems->Text(); }
  // As SetCommaText, the strings get default values.
  void SetTextStr(const String& value) override {
    TUpdate update(fItems);  // one change for the strings and their values
    fItems->SetText(value);
    GiveDefaultValues();
  }
  bool GetWriteBOM() override { return fItems->WriteBOM(); }
  void SetWriteBOM(bool value) override { fItems->SetWriteBOM(value); }
  TNotifyEvent GetOnChange() override { return fItems->OnChange; }
  TNotifyEvent GetOnChanging() override { return fItems->OnChanging; }
  void SetOnChange(TNotifyEvent value) override { fItems->OnChange = value; }
  void SetOnChanging(TNotifyEvent value) override { fItems->OnChanging = value; }

  Integer Add(const String& str) override { return AddData(str, T()); }
  // The value is appended first; the string list's position is the result. A value whose
  // string the list ignored or refused is taken out again.
  Integer AddData(const String& str, const T& data) override {
    Integer d = fDatavalues->Add(data);
    Integer before = fItems->Count();
    Integer r;
    {
      TScopeExit undo([&] { fDatavalues->Delete(d); });
      r = fItems->AddObject(str, pm_collections::IndexToSlot(d));
      undo.Dismiss();
    }
    if (fItems->Count() == before) fDatavalues->Delete(d);
    return r;
  }
  void Append(const String& str) override { AddData(str, T()); }
  void AddGenericStrings(const IPtr<IPmStrings<T>>& collection) override {
    if (!collection) return;
    // Taken first, so that a list added to itself adds the strings it had.
    std::vector<std::pair<String, T>> pairs;
    for (auto e = collection->GetEnumerator(); e->MoveNext();) {
      auto p = e->GetCurrent();
      pairs.emplace_back(p->GetStr(), p->GetData());
    }
    TUpdate update(fItems);
    for (const auto& p : pairs) AddData(p.first, p.second);
  }
  // A foreign string list: each string with the value its object slot stands for.
  void AddStrings(TStrings* strings) override {
    if (!strings) return;
    std::vector<std::pair<String, TObject*>> items;
    for (Integer i = 0; i < strings->Count(); ++i) items.emplace_back(strings->Strings(i), strings->Objects(i));
    TUpdate update(fItems);
    for (const auto& it : items) AddData(it.first, ObjectToData(it.second));
  }
  // Assigning a list to itself keeps it.
  void Assign(const IPtr<IPmStrings<T>>& source) override {
    if (source.get() == static_cast<IPmStrings<T>*>(static_cast<I*>(this))) return;
    Clear();
    AddGenericStrings(source);
  }
  void Clear() override {
    fItems->Clear();
    fDatavalues->Clear();
  }
  // The value goes too; every carried index above it moves down by one.
  void Delete(Integer index) override {
    NativeInt d = pm_collections::SlotToIndex(fItems->Objects(index));
    TUpdate update(fItems);
    fItems->Delete(index);
    if (d >= 0 && d < fDatavalues->Count()) {
      fDatavalues->Delete(static_cast<Integer>(d));
      for (Integer i = 0; i < fItems->Count(); ++i) {
        NativeInt s = pm_collections::SlotToIndex(fItems->Objects(i));
        if (s > d) fItems->SetObjects(i, pm_collections::IndexToSlot(s - 1));
      }
    }
  }
  bool Equals(const IPtr<IPmStrings<T>>& collection) override {
    return Equals(collection, Generics::TEqualityComparer<T>::Default());
  }
  bool Equals(const IPtr<IPmStrings<T>>& collection, const IPtr<IEqualityComparer<T>>& comparer) override {
    if (!collection || collection->GetCount() != GetCount()) return false;
    for (Integer i = 0; i < GetCount(); ++i) {
      if (GetString(i) != collection->GetString(i)) return false;
      if (!comparer->Equals(GetDataValue(i), collection->GetDataValue(i))) return false;
    }
    return true;
  }
  void Exchange(Integer index1, Integer index2) override { fItems->Exchange(index1, index2); }
  IPtr<IPmStringsPairEnumerator<T>> GetEnumerator() override { return ::New<TPmStringsPairEnumerator>(this); }
  bool Find(const String& s, Integer& index) override { return fItems->Find(s, index); }
  // The string list's binary search with another comparer.
  bool Find(const String& s, Integer& index, const IPtr<IComparer<String>>& comparer) override {
    Integer lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
      Integer mid = lo + (hi - lo) / 2;
      Integer c = comparer->Compare(fItems->Strings(mid), s);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) {
          found = true;
          if (GetDuplicates() != dupAccept) lo = mid;
        }
      }
    }
    index = lo;
    return found;
  }
  bool TryGetValue(const String& s, T& value) override {
    Integer i = IndexOf(s);
    if (i < 0) return false;
    value = GetDataValue(i);
    return true;
  }
  Integer IndexOf(const String& s) override { return fItems->IndexOf(s); }
  Integer IndexOfName(const String& name) override { return fItems->IndexOfName(name); }
  // The first equal entry of the value list, then the string that carries it.
  Integer IndexOfData(const T& value) override {
    Integer d = fDatavalues->IndexOf(value);
    if (d < 0) return -1;
    return fItems->IndexOfObject(pm_collections::IndexToSlot(d));
  }
  void Insert(Integer index, const String& str) override { InsertData(index, str, T()); }
  void InsertData(Integer index, const String& str, const T& data) override {
    Integer d = fDatavalues->Add(data);
    {
      TScopeExit undo([&] { fDatavalues->Delete(d); });
      fItems->InsertObject(index, str, pm_collections::IndexToSlot(d));
      undo.Dismiss();
    }
  }
  void Sort() override { fItems->Sort(); }
  // An interface's other sorts (the key strings' by a data comparer) stay in view.
  using I::Sort;
  // Only with at least two strings: a quicksort whose only move is Exchange; the
  // values stay where they are.
  void CustomSort(const IPtr<IPmStringsComparer<T>>& comparer) override {
    if (GetCount() < 2) return;
    auto cmp = [&](Integer i, Integer j) {
      return comparer->Compare(GetString(i), GetString(j), GetDataValue(i), GetDataValue(j));
    };
    auto exch = [&](Integer i, Integer j) { fItems->Exchange(i, j); };
    QuickSortPositions(0, GetCount() - 1, cmp, exch);
  }
  // Every loaded string gets a new default value.
  void LoadFromFile(const String& fileName) override { LoadFromFile(fileName, nullptr); }
  void LoadFromFile(const String& fileName, TEncoding* encoding) override {
    TUpdate update(fItems);
    fItems->LoadFromFile(fileName, encoding);
    ResetValues();
  }
  void LoadFromStream(TStream* stream) override { LoadFromStream(stream, nullptr); }
  void LoadFromStream(TStream* stream, TEncoding* encoding) override {
    TUpdate update(fItems);
    fItems->LoadFromStream(stream, encoding);
    ResetValues();
  }
  // The string list moves by deleting and inserting; both positions are checked first,
  // so a move that cannot be done loses nothing.
  void Move(Integer curIndex, Integer newIndex) override {
    if (curIndex == newIndex) return;
    if (fItems->Sorted()) throw EStringListError(u"Operation not allowed on sorted list");
    for (Integer i : {curIndex, newIndex})
      if (i < 0 || i >= GetCount()) throw EStringListError(u"List index out of bounds (" + IntToStr(i) + u")");
    fItems->Move(curIndex, newIndex);
  }
  void SaveToFile(const String& fileName) override { fItems->SaveToFile(fileName); }
  void SaveToFile(const String& fileName, TEncoding* encoding) override { fItems->SaveToFile(fileName, encoding); }
  void SaveToStream(TStream* stream) override { fItems->SaveToStream(stream); }
  void SaveToStream(TStream* stream, TEncoding* encoding) override { fItems->SaveToStream(stream, encoding); }
  std::vector<String> ToStringArray() override { return fItems->ToStringArray(); }
  std::vector<T> ToDataValuesArray() override {
    std::vector<T> r;
    for (Integer i = 0; i < GetCount(); ++i) r.push_back(GetDataValue(i));
    return r;
  }

 protected:
  // Makes the inner string list (a new one with its defaults).
  virtual TStringList* CreateItems() { return ::New<TStringList>(); }
  // The value for an object slot of a foreign string list; the default of T here.
  virtual T ObjectToData(TObject* object) { return T(); }

  TStringList* fItems = nullptr;
  Generics::TList<T>* fDatavalues = nullptr;

 private:
  using TUpdate = TUpdateBracket<TStringList>;
  Integer DataIndex(Integer index) {
    NativeInt d = pm_collections::SlotToIndex(fItems->Objects(index));
    return d < 0 || d > 0x7FFFFFFF ? -1 : static_cast<Integer>(d);
  }
  void GiveDefaultValues() {
    for (Integer i = 0; i < fItems->Count(); ++i)
      fItems->SetObjects(i, pm_collections::IndexToSlot(fDatavalues->Add(T())));
  }
  void ResetValues() {
    fDatavalues->Clear();
    GiveDefaultValues();
  }
};

template <class T>
class TPmStrings : public TPmStringsOf<T, IPmStrings<T>> {
  PM_CLASS_INLINE(TPmStrings, u"TPmStrings<T>", TPmStringsOf<T, IPmStrings<T>>)
 public:
  // A new empty list.
  static IPtr<IPmStrings<T>> New() { return ::New<TPmStrings<T>>(); }
};

template <class T>
class TPmThreadStrings : public TImplements<TPmThreadGuarded, IPmThreadStrings<T>> {
  PM_CLASS_INLINE(TPmThreadStrings, u"TPmThreadStrings<T>", TImplements<TPmThreadGuarded, IPmThreadStrings<T>>)
 public:
  explicit TPmThreadStrings(TDuplicates duplicates = dupIgnore)
      : fInnerList(TPmStrings<T>::New()), fDuplicates(duplicates) {}

  Integer Add(const String& str) override { return AddData(str, T()); }
  Integer AddData(const String& str, const T& data) override {
    IPtr<IPmStrings<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    if (fDuplicates == dupAccept) return list->AddData(str, data);
    Integer i = list->IndexOf(str);
    if (i < 0) return list->AddData(str, data);
    if (fDuplicates == dupError) this->RaiseDuplicate();
    return i;  // ignored: the index of the string already there
  }
  void Clear() override {
    IPtr<IPmStrings<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    list->Clear();
  }
  // A string that is not in the list fails with the string list's index error.
  Integer Remove(const String& str) override {
    IPtr<IPmStrings<T>> list = LockList();
    typename TPmThreadGuarded::TUnlock unlock{this};
    Integer i = list->IndexOf(str);
    list->Delete(i);
    return i;
  }
  IPtr<IPmStrings<T>> LockList() override {
    this->EnterLock();
    return fInnerList;
  }
  void UnlockList() override { this->LeaveLock(); }
  bool GetSorted() override { return fInnerList->GetSorted(); }
  void SetSorted(bool value) override { fInnerList->SetSorted(value); }

 protected:
  String GenericName() const override { return u"TPmThreadStrings"; }
  String ElementTypeName() const override { return TypeName<T>(); }
  void DropInnerList() override { fInnerList = nullptr; }

 private:
  IPtr<IPmStrings<T>> fInnerList;
  TDuplicates fDuplicates;
};
