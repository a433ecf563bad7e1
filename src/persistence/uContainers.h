// Small counted containers that are serialisable objects: the string and GUID lists and
// the boxed single values, registered with the process-wide marshaller by class ID.
#pragma once

#include <initializer_list>

#include "persistence/uMarshal.h"
#include "runtime/uClasses.h"

// Offers strings, GUIDs, pointers, integers, interfaces and keyed values through reference-counted
// interfaces. A storage class holds the items and the saving and loading hooks, a template between
// lends it the operations shared by its family, and a thin final class converts between the
// interface's item type and the stored one. GUID lists thus run on string storage, integer lists
// on pointer slots, and maps on a string list whose entries carry the value. Where items are
// interfaces, an extra storage layer keeps the reference counts right. The boxed values skip these
// layers and hold a single field.
PM_DECLARE_EXCEPTION(EPmList, Exception, u"")

extern const char16_t* const SPmListSortedInsert;     // "Nelze vkládat do setříděného seznamu."
extern const char16_t* const SPmListDuplicateValue;   // "Seznam již obsahuje hodnotu %s"
extern const char16_t* const SPmListCannotSerialize;  // "Interface objekt nepodporuje serializaci"
extern const char16_t* const SPmListCannotDeserialize;  // "Interface objekt nepodporuje deserializaci"

// Holds just the operations that need no item type, so code can count, sort or swap within a list
// without knowing what it stores. Adding and reading items is left to the derived interfaces,
// because their signatures differ by item type.
struct IPmCommonList : IPmSerializable {
  static constexpr TGUID IID = "{1AC69EDD-4D25-46EC-802C-2D72E57773AA}"_guid;
  virtual Integer GetCount() = 0;
  virtual TDuplicates GetDuplicates() = 0;
  virtual bool GetSorted() = 0;
  virtual void SetDuplicates(TDuplicates value) = 0;
  virtual void SetSorted(bool value) = 0;
  virtual void Exchange(Integer index1, Integer index2) = 0;
};

struct IPmStringList : IPmCommonList {
  static constexpr TGUID IID = "{5C589158-F6D0-4FA5-911A-56EDF67CF53C}"_guid;
  virtual bool GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(bool value) = 0;
  virtual Integer Add(const String& value) = 0;
  // The value comes first and the index second, while SetItem takes the index first. The same
  // order holds in the other list interfaces below.
  virtual void Insert(const String& value, Integer index) = 0;
  virtual String Remove(Integer index) = 0;
  virtual void RemoveValue(const String& value) = 0;
  virtual String GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const String& value) = 0;
  virtual Integer IndexOf(const String& value) = 0;
  virtual String Join(const String& separator, const String& prefix, const String& suffix) = 0;
  virtual void Split(const String& separator, const String& value) = 0;
  virtual IPtr<IPmStringList> Complement(const IPtr<IPmStringList>& list) = 0;
  virtual IPtr<IPmStringList> Intersection(const IPtr<IPmStringList>& list) = 0;
  virtual IPtr<IPmStringList> Union(const IPtr<IPmStringList>& list) = 0;
  virtual void MergeWith(const IPtr<IPmStringList>& list) = 0;
  virtual void CopyFrom(const IPtr<IPmStringList>& list) = 0;
  virtual String GetTextStr() = 0;
  virtual void SetTextStr(const String& value) = 0;
};

struct IPmGUIDList : IPmCommonList {
  static constexpr TGUID IID = "{94221745-4338-433E-ABBF-86A077840DAD}"_guid;
  virtual Integer Add(const TGUID& value) = 0;
  virtual void Insert(const TGUID& value, Integer index) = 0;
  virtual TGUID Remove(Integer index) = 0;
  virtual void RemoveValue(const TGUID& value) = 0;
  virtual TGUID GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const TGUID& value) = 0;
  virtual Integer IndexOf(const TGUID& value) = 0;
};

// The strings of a list in a hashed string list (unsorted, case-insensitive, duplicates
// accepted at first).
class TPmCustomStringList : public TPmSerializableObject {
  // Count, sorting, duplicates and letter case are all answered by fItems. No copy of these
  // settings is kept here, so there is nothing to bring into step when one of them changes.
  PM_CLASS(TPmCustomStringList, TPmSerializableObject)
 public:
  TPmCustomStringList();
  ~TPmCustomStringList() override;

  Integer Count() const { return fItems->Count(); }
  bool CaseSensitive() const { return fItems->CaseSensitive(); }
  void SetCaseSensitive(bool value) { fItems->SetCaseSensitive(value); }
  TDuplicates Duplicates() const { return fItems->Duplicates(); }
  void SetDuplicates(TDuplicates value) { fItems->SetDuplicates(value); }
  bool Sorted() const { return fItems->Sorted(); }
  void SetSorted(bool value) { fItems->SetSorted(value); }
  // Trimmed non-blank items, each as prefix + item + suffix, separated.
  String Join(const String& separator, const String& prefix, const String& suffix) const;
  // Empties the list, then adds the trimmed pieces of value between separators.
  void Split(const String& separator, const String& value);
  // Join is not virtual in this class, so Text uses the version declared here even in a descendant
  // that has its own Join. As Join trims items and drops blank ones, the text is no exact image of
  // the list: "a", " " and " b" come out as "a" and "b" on two lines.
  String Text() const { return Join(u"\r\n", String(), String()); }
  // Replaces the content and does not append, because Split empties the list first. The separator
  // handed over is the pair CR LF, not either character alone.
  void SetText(const String& value) { Split(u"\r\n", value); }

 protected:
  // The string operations the interfaces stand on.
  Integer AddItem(const String& value);
  // The arguments change places here: this family passes value then index, the underlying string
  // list wants index then value.
  void InsertItem(const String& value, Integer index) { fItems->Insert(index, value); }
  String RemoveItem(Integer index);
  void RemoveItemValue(const String& value);
  String Item(Integer index) const { return fItems->Strings(index); }
  void SetItemText(Integer index, const String& value) { fItems->SetStrings(index, value); }
  Integer IndexOfItem(const String& value) const { return fItems->IndexOf(value); }
  void ExchangeItems(Integer index1, Integer index2) { fItems->Exchange(index1, index2); }

  void DoLoad(const IPtr<IPmDataTreeNode>& data) override;
  void DoSave(const IPtr<IPmDataTreeNode>& data) override;
  void DoClear() override { fItems->Clear(); }

 private:
  // The inline members above use this pointer without testing it, so it has to be valid from the
  // end of the constructor until the destructor lets it go.
  TPmHashedStringList* fItems;
};

// The common list operations of a list class Base serving Intf.
template <class Base, class Intf>
class TPmCommonListOf : public TPmSerializableImplements<Base, Intf> {
 public:
  // The this-> is required: Base is a template parameter, so the compiler does not look into it
  // for a plain Count() and the template would fail to compile. The same goes for the other calls
  // written this way.
  Integer GetCount() override { return this->Count(); }
  TDuplicates GetDuplicates() override { return this->Duplicates(); }
  bool GetSorted() override { return this->Sorted(); }
  // Base:: is essential. The override has the same name and parameter as the storage class's
  // method, so an unqualified call would find this override again and recurse without end.
  // SetSorted below is written this way for the same reason.
  void SetDuplicates(TDuplicates value) override { Base::SetDuplicates(value); }
  void SetSorted(bool value) override { Base::SetSorted(value); }
  void Exchange(Integer index1, Integer index2) override { this->ExchangeItems(index1, index2); }
  // Adds the shared parent interface to what the object answers to. The base template is given
  // only Intf as its interface, so a request for IPmCommonList is settled here and every other ID
  // is passed on.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IPmCommonList::IID) {
      // The cast goes through Intf to fix which interface base is meant, and the result is held as
      // IPmCommonList before it reaches the void pointer. The caller will read that void pointer
      // as an IPmCommonList, and no address adjustment can happen after the type is lost.
      IPmCommonList* p = static_cast<Intf*>(this);
      // The caller receives a reference of its own and has to release it, so the count goes up
      // before the pointer is handed out.
      p->_AddRef();
      *obj = p;
      return true;
    }
    return TPmSerializableImplements<Base, Intf>::GetInterface(iid, obj);
  }
};

// Fixes the storage to strings and leaves the interface open, which lets the GUID list share all
// of the string list's storage, sorting and saving.
template <class Intf>
using TPmStringListOf = TPmCommonListOf<TPmCustomStringList, Intf>;

// Joins the string storage to its interface. Most methods only rename: the storage side uses names
// such as AddItem and Item, so that they do not collide with Add and GetItem of an interface that
// has another item type.
class TPmStringList : public TPmStringListOf<IPmStringList> {
  PM_CLASS(TPmStringList, TPmStringListOf<IPmStringList>)
 public:
  TPmStringList() = default;
  static IPtr<IPmStringList> New();
  static IPtr<IPmStringList> New(std::initializer_list<String> items);

  bool GetCaseSensitive() override { return CaseSensitive(); }
  // The class name in front selects the storage method. Without it the call would resolve to this
  // very override and never return; Join and Split below need it too.
  void SetCaseSensitive(bool value) override { TPmCustomStringList::SetCaseSensitive(value); }
  Integer Add(const String& value) override { return AddItem(value); }
  void Insert(const String& value, Integer index) override { InsertItem(value, index); }
  String Remove(Integer index) override { return RemoveItem(index); }
  void RemoveValue(const String& value) override { RemoveItemValue(value); }
  String GetItem(Integer index) override { return Item(index); }
  void SetItem(Integer index, const String& value) override { SetItemText(index, value); }
  Integer IndexOf(const String& value) override { return IndexOfItem(value); }
  String Join(const String& separator, const String& prefix, const String& suffix) override {
    return TPmCustomStringList::Join(separator, prefix, suffix);
  }
  void Split(const String& separator, const String& value) override { TPmCustomStringList::Split(separator, value); }
  IPtr<IPmStringList> Complement(const IPtr<IPmStringList>& list) override;
  IPtr<IPmStringList> Intersection(const IPtr<IPmStringList>& list) override;
  IPtr<IPmStringList> Union(const IPtr<IPmStringList>& list) override;
  void MergeWith(const IPtr<IPmStringList>& list) override;
  void CopyFrom(const IPtr<IPmStringList>& list) override;
  String GetTextStr() override { return Text(); }
  void SetTextStr(const String& value) override { SetText(value); }
};

// GUIDs kept as their 26-character packed texts.
class TPmGUIDList : public TPmStringListOf<IPmGUIDList> {
  // Because the items are texts to the storage underneath, Sorted, Duplicates and the search work
  // on the packed texts. The order of a sorted list is therefore the order of those texts, not a
  // numeric order of the GUID fields.
  PM_CLASS(TPmGUIDList, TPmStringListOf<IPmGUIDList>)
 public:
  TPmGUIDList() = default;
  static IPtr<IPmGUIDList> New();

  // From here on the interface speaks TGUID while the storage speaks String, so each of these
  // methods has to convert on the way in or out. The inherited AddItem, InsertItem and the like
  // take the text form and must not be given any other spelling of a GUID, or a search for the
  // packed form would miss it.
  Integer Add(const TGUID& value) override;
  void Insert(const TGUID& value, Integer index) override;
  TGUID Remove(Integer index) override;
  void RemoveValue(const TGUID& value) override;
  TGUID GetItem(Integer index) override;
  void SetItem(Integer index, const TGUID& value) override;
  Integer IndexOf(const TGUID& value) override;
};

// ---------------------------------------------------------------- pointer lists

// The compare access of the pointer and interface lists; never asked for by type cast.
struct IPmCustomPointerList : IPmCommonList {
  // This interface declares no IID. Writing IPmCustomPointerList::IID still compiles, but it names
  // the one inherited from IPmCommonList, and a query with it yields an IPmCommonList pointer.
  // Reach these two methods through IPmPointerList or IPmInterfaceList instead.
  virtual TPmCompareValuesProcObject GetCompareValues() = 0;
  virtual void SetCompareValues(const TPmCompareValuesProcObject& value) = 0;
};

struct IPmPointerList : IPmCustomPointerList {
  static constexpr TGUID IID = "{B389FCA8-19E8-4C3D-983F-964A4C475405}"_guid;
  virtual Integer Add(void* value) = 0;
  virtual void Insert(void* value, Integer index) = 0;
  virtual void* Remove(Integer index) = 0;
  virtual void RemoveValue(void* value) = 0;
  virtual void* GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, void* value) = 0;
  virtual Integer IndexOf(void* value) = 0;
  // The compare argument applies to this one search and leaves the list's own comparison alone. On
  // a sorted list it should agree with the order the items were sorted by, as the position
  // reported on a miss is only meaningful in that order.
  virtual bool Exist(void* value, const TPmCompareValuesProcObject& compare) = 0;
  virtual bool FindFirst(void* value, Integer& index, const TPmCompareValuesProcObject& compare) = 0;
  virtual bool FindLast(void* value, Integer& index, const TPmCompareValuesProcObject& compare) = 0;
};

struct IPmInterfaceList : IPmCustomPointerList {
  static constexpr TGUID IID = "{02654D86-3FB8-4083-B922-83C5DB6BB807}"_guid;
  virtual Integer Add(const IPtr<IInterface>& value) = 0;
  virtual void Insert(const IPtr<IInterface>& value, Integer index) = 0;
  virtual IPtr<IInterface> Remove(Integer index) = 0;
  virtual void RemoveValue(const IPtr<IInterface>& value) = 0;
  virtual IPtr<IInterface> GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const IPtr<IInterface>& value) = 0;
  virtual Integer IndexOf(const IPtr<IInterface>& value) = 0;
  virtual bool Exist(const IPtr<IInterface>& value, const TPmCompareValuesProcObject& compare) = 0;
  virtual bool FindFirst(const IPtr<IInterface>& value, Integer& index, const TPmCompareValuesProcObject& compare) = 0;
  virtual bool FindLast(const IPtr<IInterface>& value, Integer& index, const TPmCompareValuesProcObject& compare) = 0;
};

// Derives straight from IPmCommonList, so a caller holding this interface has no access to the
// comparison; that is reachable only through the class.
struct IPmIntegerList : IPmCommonList {
  static constexpr TGUID IID = "{3776AF14-D043-44F5-9148-5F1FBF98484D}"_guid;
  virtual Integer Add(Integer value) = 0;
  // Both parameters are Integer, so the compiler cannot notice them being swapped. Insert(7, 0)
  // puts the value 7 at position 0, and the matching assignment is SetItem(0, 7).
  virtual void Insert(Integer value, Integer index) = 0;
  virtual Integer Remove(Integer index) = 0;
  virtual void RemoveValue(Integer value) = 0;
  virtual Integer GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, Integer value) = 0;
  virtual Integer IndexOf(Integer value) = 0;
  virtual String Join(const String& separator, const String& prefix, const String& suffix) = 0;
  virtual IPtr<IPmIntegerList> Complement(const IPtr<IPmIntegerList>& list) = 0;
  virtual IPtr<IPmIntegerList> Intersection(const IPtr<IPmIntegerList>& list) = 0;
  virtual IPtr<IPmIntegerList> Union(const IPtr<IPmIntegerList>& list) = 0;
};

// Pointer-sized items, optionally kept sorted by a replaceable comparison. The default
// comparison subtracts the low 32 bits with 32-bit wrap-around: that is the order stored
// lists have always had, so it is kept (callers wanting a true order set CompareValues).
class TPmCustomPointerList : public TPmSerializableObject {
  PM_CLASS(TPmCustomPointerList, TPmSerializableObject)
 public:
  TPmCustomPointerList();
  ~TPmCustomPointerList() override;

  Integer Count() const { return fItems->Count(); }
  TDuplicates Duplicates() const { return fDuplicates; }
  // Only records the rule for values that come later. Items already in the list are neither
  // checked nor removed, so duplicates that went in under dupAccept stay after a change to
  // dupIgnore.
  void SetDuplicates(TDuplicates value) { fDuplicates = value; }
  bool Sorted() const { return fSorted; }
  void SetSorted(bool value);
  const TPmCompareValuesProcObject& CompareValues() const { return fCompareValues; }
  // Stores the comparison and does not reorder anything. Set it before turning sorting on or
  // filling a sorted list; otherwise the items stand in the order of the old comparison while
  // searches use the new one.
  void SetCompareValues(const TPmCompareValuesProcObject& value) { fCompareValues = value; }

  // The first / last item comparing equal to value (compare, else CompareValues). Sorted:
  // on a miss index is where value belongs (FindLast: one before). Unsorted: on a miss
  // index is left as it was.
  virtual bool FindFirst(const void* value, Integer& index, const TPmCompareValuesProcObject& compare);
  // With the sorted items 1, 3, 3, 5, a search for 3 gives index 1 from FindFirst and 2 from
  // FindLast. For the absent 4 they give 3 and 2, and for 0 they give 0 and -1, so the index of a
  // missed FindLast must not be used as a position without a check.
  virtual bool FindLast(const void* value, Integer& index, const TPmCompareValuesProcObject& compare);
  // Gets the item's node but no index and returns nothing, so an implementation has to add the
  // loaded item to the list itself. It is virtual, like SaveItem, because the stored form depends
  // on what the pointer-sized slot really holds.
  virtual void LoadItem(const IPtr<IPmDataTreeNode>& data);
  virtual void SaveItem(const IPtr<IPmDataTreeNode>& data, Integer index);
  // The other list arrives as IPmCommonList, which has no method for reading an item. A concrete
  // list therefore overrides this, since it knows its own interface and can ask the other list for
  // that one.
  virtual bool ItemSameAs(Integer index, const IPtr<IPmCommonList>& other);
  // The low 32 bits as eight upper-case hexadecimal digits.
  virtual String ValueToString(const void* value);

  // Keeps the lower half of a 64-bit pointer and drops the rest. That is lossless for a slot
  // filled by FromInteger, but not for a real address, so it cannot be used to get a pointer back.
  static Integer Low32(const void* value) { return static_cast<Integer>(reinterpret_cast<uintptr_t>(value)); }
  // Widens through intptr_t so that the sign is carried along: on a 64-bit platform -1 becomes a
  // slot with all 64 bits set, and Low32 turns it back into -1. Each Integer thus has exactly one
  // slot form, which matters to a comparison that looks at the whole pointer.
  static void* FromInteger(Integer value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

 protected:
  // added tells whether the value went in (a sorted dupIgnore list may keep it out).
  Integer AddItem(void* value, bool* added = nullptr);
  void InsertItem(void* value, Integer index);
  // Hands back the bare slot. If the slot stands for something counted, as in the interface list,
  // the caller takes over the duty of releasing it.
  void* RemoveItem(Integer index);
  void RemoveItemValue(void* value);
  void* Item(Integer index) const { return fItems->Get(index); }
  void SetItemValue(Integer index, void* value);
  Integer IndexOfItem(void* value);
  // Only the yes or no of FindFirst is wanted, so the index is a throwaway. The call is virtual,
  // which means a descendant's own FindFirst decides here as well.
  bool ExistItem(void* value, const TPmCompareValuesProcObject& compare) {
    Integer index = 0;
    return FindFirst(value, index, compare);
  }
  // Swaps the slots without looking at fSorted. In a sorted list, exchanging two items that do not
  // compare equal breaks the order that the search depends on.
  void ExchangeItems(Integer index1, Integer index2) { fItems->Exchange(index1, index2); }
  void CheckUnsorted() const;

  void DoLoad(const IPtr<IPmDataTreeNode>& data) override;
  void DoSave(const IPtr<IPmDataTreeNode>& data) override;
  // Drops the slots as plain pointers; a list whose items own something has to override this and
  // release them first.
  void DoClear() override;
  bool DoSameAs(const IPtr<IPmSerializable>& object) override;

 private:
  // Shows the wrap-around at work: for 2000000000 and -2000000000 the true difference is
  // 4000000000, which wraps to -294967296, so the larger number counts as the smaller. Two
  // pointers that differ only above the low 32 bits come out as equal. Changing this would make
  // stored sorted lists disagree with their search order.
  Integer DefaultCompareValues(const void* item1, const void* item2);
  // The sort's callbacks over the list.
  static Integer CompareAt(void* data, void* list, Integer i, Integer j);
  // Static, with the list passed as a void pointer, because a plain callback has no object of its
  // own. It works on positions rather than values, so the sort can move items without knowing
  // their type.
  static void ExchangeAt(void* list, Integer i, Integer j);
  TList* fItems;
  TDuplicates fDuplicates = dupAccept;
  // Sorting state is kept here rather than in fItems, since TList is a bare array of pointers that
  // knows neither order nor duplicates. Whatever changes the items has to respect this flag
  // itself.
  bool fSorted = false;
  TPmCompareValuesProcObject fCompareValues;
};

// Adds no behaviour; it gives integer lists a storage class of their own, apart from lists of real
// pointers.
class TPmCustomIntegerList : public TPmCustomPointerList {
  PM_CLASS(TPmCustomIntegerList, TPmCustomPointerList)
 public:
  TPmCustomIntegerList() = default;
};

// One reference held per item.
class TPmCustomInterfaceList : public TPmCustomPointerList {
  PM_CLASS(TPmCustomInterfaceList, TPmCustomPointerList)
 public:
  TPmCustomInterfaceList() = default;
  // The release of items cannot be left to the base destructor. By the time that one runs, this
  // part of the object is gone, and a virtual DoClear called there would reach the base version,
  // which counts no references.
  ~TPmCustomInterfaceList() override;
  void LoadItem(const IPtr<IPmDataTreeNode>& data) override;
  void SaveItem(const IPtr<IPmDataTreeNode>& data, Integer index) override;

 protected:
  void DoClear() override;
  // Keeps the rule that references and stored items match one to one. A sorted dupIgnore list may
  // refuse the value, and a reference taken for a refused value would never be released; the added
  // flag of AddItem exists to tell the two cases apart.
  Integer AddInterface(const IPtr<IInterface>& value);
  void InsertInterface(const IPtr<IInterface>& value, Integer index);
  // The slot disappears from the list while the caller still gets the object, so the list's
  // reference has to be accounted for here: it may neither be lost nor released before the
  // returned pointer holds the object.
  IPtr<IInterface> RemoveInterface(Integer index);
  void RemoveInterfaceValue(const IPtr<IInterface>& value);
  // Two objects are involved, the one leaving the slot and the one entering it. SetItemValue takes
  // a bare void pointer and knows nothing of references, so it must not be called directly on an
  // interface list.
  void SetInterface(Integer index, const IPtr<IInterface>& value);
};

// A second name for the same template, not a new type: TPmCommonListOf with the same arguments is
// the identical class.
template <class Base, class Intf>
using TPmPointerListOf = TPmCommonListOf<Base, Intf>;

class TPmPointerList : public TPmPointerListOf<TPmCustomPointerList, IPmPointerList> {
  // The base contains a comma outside parentheses, so the preprocessor splits it into two macro
  // arguments. PM_CLASS has to accept a variable number of them and join them again; bear that in
  // mind when changing the macro.
  PM_CLASS(TPmPointerList, TPmPointerListOf<TPmCustomPointerList, IPmPointerList>)
 public:
  using TPmCustomPointerList::FindFirst;
  using TPmCustomPointerList::FindLast;
  TPmPointerList() = default;
  static IPtr<IPmPointerList> New();

  TPmCompareValuesProcObject GetCompareValues() override { return CompareValues(); }
  void SetCompareValues(const TPmCompareValuesProcObject& value) override {
    TPmCustomPointerList::SetCompareValues(value);
  }
  // Leaves out the added argument, so a caller of the interface is not told whether a sorted
  // dupIgnore list took the value. Compare Count before and after if that matters.
  Integer Add(void* value) override { return AddItem(value); }
  void Insert(void* value, Integer index) override { InsertItem(value, index); }
  void* Remove(Integer index) override { return RemoveItem(index); }
  void RemoveValue(void* value) override { RemoveItemValue(value); }
  void* GetItem(Integer index) override { return Item(index); }
  void SetItem(Integer index, void* value) override { SetItemValue(index, value); }
  Integer IndexOf(void* value) override { return IndexOfItem(value); }
  bool Exist(void* value, const TPmCompareValuesProcObject& compare) override { return ExistItem(value, compare); }
  // Differs from the storage version only in taking void* instead of const void*, and would hide
  // it but for the using declarations above. The qualified call is needed because a void* argument
  // would otherwise pick this overload again. It also bypasses virtual dispatch, so a descendant
  // that overrides only the const void* version changes Exist but not this method.
  bool FindFirst(void* value, Integer& index, const TPmCompareValuesProcObject& compare) override {
    return TPmCustomPointerList::FindFirst(value, index, compare);
  }
  bool FindLast(void* value, Integer& index, const TPmCompareValuesProcObject& compare) override {
    return TPmCustomPointerList::FindLast(value, index, compare);
  }
  bool ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) override;
};

class TPmIntegerList : public TPmPointerListOf<TPmCustomIntegerList, IPmIntegerList> {
  PM_CLASS(TPmIntegerList, TPmPointerListOf<TPmCustomIntegerList, IPmIntegerList>)
 public:
  TPmIntegerList() = default;
  static IPtr<IPmIntegerList> New();
  static IPtr<IPmIntegerList> New(std::initializer_list<Integer> values);

  Integer Add(Integer value) override { return AddItem(FromInteger(value)); }
  void Insert(Integer value, Integer index) override { InsertItem(FromInteger(value), index); }
  // The conversions come in pairs: FromInteger on the way in, Low32 on the way out. Keep to that
  // for any new method, so that the slots keep their one sign-extended form.
  Integer Remove(Integer index) override { return Low32(RemoveItem(index)); }
  void RemoveValue(Integer value) override { RemoveItemValue(FromInteger(value)); }
  Integer GetItem(Integer index) override { return Low32(Item(index)); }
  void SetItem(Integer index, Integer value) override { SetItemValue(index, FromInteger(value)); }
  Integer IndexOf(Integer value) override { return IndexOfItem(FromInteger(value)); }
  String Join(const String& separator, const String& prefix, const String& suffix) override;
  IPtr<IPmIntegerList> Complement(const IPtr<IPmIntegerList>& list) override;
  IPtr<IPmIntegerList> Intersection(const IPtr<IPmIntegerList>& list) override;
  IPtr<IPmIntegerList> Union(const IPtr<IPmIntegerList>& list) override;
  // Overridden apart from the pointer version because the other list has to be asked for
  // IPmIntegerList, whose items are Integer values and not pointers.
  bool ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) override;
};

class TPmInterfaceList : public TPmPointerListOf<TPmCustomInterfaceList, IPmInterfaceList> {
  PM_CLASS(TPmInterfaceList, TPmPointerListOf<TPmCustomInterfaceList, IPmInterfaceList>)
 public:
  using TPmCustomPointerList::FindFirst;
  using TPmCustomPointerList::FindLast;
  TPmInterfaceList() = default;
  static IPtr<IPmInterfaceList> New();

  TPmCompareValuesProcObject GetCompareValues() override { return CompareValues(); }
  void SetCompareValues(const TPmCompareValuesProcObject& value) override {
    TPmCustomPointerList::SetCompareValues(value);
  }
  Integer Add(const IPtr<IInterface>& value) override { return AddInterface(value); }
  void Insert(const IPtr<IInterface>& value, Integer index) override { InsertInterface(value, index); }
  IPtr<IInterface> Remove(Integer index) override { return RemoveInterface(index); }
  void RemoveValue(const IPtr<IInterface>& value) override { RemoveInterfaceValue(value); }
  // The item stays in the list along with the list's reference, so the returned pointer needs one
  // of its own; attaching it without counting would release the object too early. The cast is
  // valid only because slots are filled from an IInterface pointer: a void pointer keeps no type,
  // so storing another interface's address would go unnoticed.
  IPtr<IInterface> GetItem(Integer index) override { return IPtr<IInterface>(static_cast<IInterface*>(Item(index))); }
  void SetItem(Integer index, const IPtr<IInterface>& value) override { SetInterface(index, value); }
  // Searching needs only the address, so the bare pointer is passed and no reference is taken. The
  // match is made on interface pointers: one object reached through two different interfaces can
  // have two addresses and then counts as two values.
  Integer IndexOf(const IPtr<IInterface>& value) override { return IndexOfItem(value.get()); }
  bool Exist(const IPtr<IInterface>& value, const TPmCompareValuesProcObject& compare) override {
    return ExistItem(value.get(), compare);
  }
  bool FindFirst(const IPtr<IInterface>& value, Integer& index, const TPmCompareValuesProcObject& compare) override {
    return TPmCustomPointerList::FindFirst(value.get(), index, compare);
  }
  bool FindLast(const IPtr<IInterface>& value, Integer& index, const TPmCompareValuesProcObject& compare) override {
    return TPmCustomPointerList::FindLast(value.get(), index, compare);
  }
  bool ItemSameAs(Integer index, const IPtr<IPmCommonList>& other) override;
};

// ---------------------------------------------------------------- maps

struct IPmCommonMap : IInterface {
  static constexpr TGUID IID = "{7ADF44EB-3011-425D-A1B9-40136F0AD817}"_guid;
  virtual String GetKey(Integer index) = 0;
  virtual Integer GetCount() = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool value) = 0;
  virtual Integer IndexOfKey(const String& key) = 0;
  virtual void Clear() = 0;
  virtual IPtr<IPmStringList> GetAllKeys() = 0;
};

struct IPmPointerMap : IPmCommonMap {
  static constexpr TGUID IID = "{8B34C0CE-35CF-4700-9129-539595DC40C9}"_guid;
  // Add never replaces: if the key is there already, its old value stays. Use SetValue to assign
  // to a key that may exist.
  virtual Integer Add(const String& key, void* value) = 0;
  virtual void* RemoveKey(const String& key) = 0;
  virtual void* GetValue(const String& key) = 0;
  virtual void SetValue(const String& key, void* value) = 0;
  virtual void* GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, void* value) = 0;
  virtual void* Remove(Integer index) = 0;
};

struct IPmClassMap : IPmCommonMap {
  static constexpr TGUID IID = "{B8A6041E-AA1C-401E-8001-BCB55EA7A2AA}"_guid;
  virtual Integer Add(const String& key, TClass value) = 0;
  virtual TClass RemoveKey(const String& key) = 0;
  virtual TClass GetValue(const String& key) = 0;
  virtual void SetValue(const String& key, TClass value) = 0;
  virtual TClass GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, TClass value) = 0;
  virtual TClass Remove(Integer index) = 0;
};

struct IPmInterfaceMap : IPmCommonMap {
  static constexpr TGUID IID = "{18CE4628-A0EF-4B23-A373-88B44FFD50FB}"_guid;
  virtual Integer Add(const String& key, const IPtr<IInterface>& value) = 0;
  virtual IPtr<IInterface> RemoveKey(const String& key) = 0;
  virtual IPtr<IInterface> GetValue(const String& key) = 0;
  virtual void SetValue(const String& key, const IPtr<IInterface>& value) = 0;
  virtual IPtr<IInterface> GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const IPtr<IInterface>& value) = 0;
  virtual IPtr<IInterface> Remove(Integer index) = 0;
};

struct IPmSerializableMap : IPmCommonMap {
  static constexpr TGUID IID = "{19E121C2-AC25-4DC4-9420-773D34B14F9E}"_guid;
  virtual Integer Add(const String& key, const IPtr<IPmSerializable>& value) = 0;
  virtual IPtr<IPmSerializable> RemoveKey(const String& key) = 0;
  virtual IPtr<IPmSerializable> GetValue(const String& key) = 0;
  virtual void SetValue(const String& key, const IPtr<IPmSerializable>& value) = 0;
  virtual IPtr<IPmSerializable> GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const IPtr<IPmSerializable>& value) = 0;
  virtual IPtr<IPmSerializable> Remove(Integer index) = 0;
};

// Text keys (case-insensitive, each once) with a pointer-sized value beside each. Saved
// as a child "Key" then a child "Value" per entry, and loaded from the same pairs.
class TPmCustomPointerMap : public TPmSerializableObject {
  // Key and value live in one entry of the string list, the value in the entry's object slot.
  // Sorting or removing therefore moves both together, and no second array has to be kept in step.
  PM_CLASS(TPmCustomPointerMap, TPmSerializableObject)
 public:
  TPmCustomPointerMap();
  ~TPmCustomPointerMap() override;

  Integer Count() const { return fItems->Count(); }
  bool Sorted() const { return fItems->Sorted(); }
  void SetSorted(bool value) { fItems->SetSorted(value); }
  String Key(Integer index) const { return fItems->Strings(index); }
  Integer IndexOfKey(const String& key) const { return fItems->IndexOf(key); }
  IPtr<IPmStringList> AllKeys() const;

  // Reads a value from its node (nil when the pair has none) and adds it under key.
  virtual void LoadValue(const IPtr<IPmDataTreeNode>& data, const String& key);
  // Gets the index and not the value, so that an override can fetch the entry in whatever form it
  // stores. LoadValue is its counterpart and gets the key ready-made, since the key is stored
  // ahead of the value.
  virtual void SaveValue(const IPtr<IPmDataTreeNode>& data, Integer index);

 protected:
  // An existing key keeps its value: Count (unsorted) or its index (sorted).
  Integer AddValue(const String& key, void* value, bool* added = nullptr);
  void* RemoveKeyValue(const String& key);
  void* ValueOf(const String& key) const;
  void SetValueOf(const String& key, void* value);
  void* Item(Integer index) const { return fItems->Objects(index); }
  // The cast only satisfies the slot's type. What lies there need not be a TObject, so nothing may
  // call a method through it, and the string list must never be made the owner of its objects, as
  // it would then try to destroy them.
  void SetItemValue(Integer index, void* value) { fItems->SetObjects(index, static_cast<TObject*>(value)); }
  void* RemoveAt(Integer index);

  void DoLoad(const IPtr<IPmDataTreeNode>& data) override;
  void DoSave(const IPtr<IPmDataTreeNode>& data) override;
  // Forgets the values without releasing anything, which is right for pointers and classes. The
  // interface map replaces it for that reason.
  void DoClear() override { fItems->Clear(); }

 private:
  TPmHashedStringList* fItems;
};

class TPmCustomClassMap : public TPmCustomPointerMap {
  PM_CLASS(TPmCustomClassMap, TPmCustomPointerMap)
 public:
  TPmCustomClassMap() = default;
};

// One reference held per assigned value.
class TPmCustomInterfaceMap : public TPmCustomPointerMap {
  PM_CLASS(TPmCustomInterfaceMap, TPmCustomPointerMap)
 public:
  TPmCustomInterfaceMap() = default;
  // Needed for the same reason as in the interface list: once the base destructor runs, the
  // overridden DoClear can no longer be reached and the references would stay held.
  ~TPmCustomInterfaceMap() override;
  void LoadValue(const IPtr<IPmDataTreeNode>& data, const String& key) override;
  void SaveValue(const IPtr<IPmDataTreeNode>& data, Integer index) override;

 protected:
  void DoClear() override;
  // Takes a bare IInterface pointer, not an IPtr, so that both the interface map and the
  // serialisable map can pass theirs; a pointer to IPmSerializable converts by itself. The
  // caller's IPtr keeps the object alive during the call. As with lists, a reference may be kept
  // only if the key was new.
  Integer AddInterface(const String& key, IInterface* value);
  IPtr<IInterface> RemoveKeyInterface(const String& key);
  IPtr<IInterface> InterfaceOf(const String& key) const;
  void SetInterfaceOf(const String& key, IInterface* value);
  IPtr<IInterface> InterfaceAt(Integer index) const { return IPtr<IInterface>(static_cast<IInterface*>(Item(index))); }
  void SetInterfaceAt(Integer index, IInterface* value);
  // Like RemoveKeyInterface, takes the entry out and has to pass the object on alive. The
  // inherited RemoveAt gives only the bare pointer and leaves its reference uncounted for.
  IPtr<IInterface> RemoveInterfaceAt(Integer index);
};

// The common map operations serving Intf.
template <class Base, class Intf>
class TPmPointerMapOf : public TPmSerializableImplements<Base, Intf> {
 public:
  String GetKey(Integer index) override { return this->Key(index); }
  Integer GetCount() override { return this->Count(); }
  bool GetSorted() override { return this->Sorted(); }
  void SetSorted(bool value) override { Base::SetSorted(value); }
  // Qualified because the storage method has the same name; the plain call would come back to this
  // override. SetSorted and Clear follow the same rule.
  Integer IndexOfKey(const String& key) override { return Base::IndexOfKey(key); }
  void Clear() override { Base::Clear(); }
  IPtr<IPmStringList> GetAllKeys() override { return this->AllKeys(); }
  // Answers for IPmCommonMap in the way the list template does for its shared parent: the ID is
  // not Intf's, so it has to be recognised here, with the reference added for the caller.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IPmCommonMap::IID) {
      IPmCommonMap* p = static_cast<Intf*>(this);
      p->_AddRef();
      *obj = p;
      return true;
    }
    return TPmSerializableImplements<Base, Intf>::GetInterface(iid, obj);
  }
};

class TPmPointerMap : public TPmPointerMapOf<TPmCustomPointerMap, IPmPointerMap> {
  PM_CLASS(TPmPointerMap, TPmPointerMapOf<TPmCustomPointerMap, IPmPointerMap>)
 public:
  TPmPointerMap() = default;
  static IPtr<IPmPointerMap> New();
  // The result alone does not prove that the value went in. In an unsorted map with the keys "a"
  // and "b", adding "A" finds the existing key and returns 2, one past the last valid index 1;
  // adding a new "c" returns 2 as well, but then the entry exists.
  Integer Add(const String& key, void* value) override { return AddValue(key, value); }
  void* RemoveKey(const String& key) override { return RemoveKeyValue(key); }
  void* GetValue(const String& key) override { return ValueOf(key); }
  void SetValue(const String& key, void* value) override { SetValueOf(key, value); }
  void* GetItem(Integer index) override { return Item(index); }
  void SetItem(Integer index, void* value) override { SetItemValue(index, value); }
  void* Remove(Integer index) override { return RemoveAt(index); }
};

// Stores class references in the pointer slots. They are not counted or owned, so the plain
// storage is enough and only the casts below are added.
class TPmClassMap : public TPmPointerMapOf<TPmCustomClassMap, IPmClassMap> {
  PM_CLASS(TPmClassMap, TPmPointerMapOf<TPmCustomClassMap, IPmClassMap>)
 public:
  TPmClassMap() = default;
  static IPtr<IPmClassMap> New();
  Integer Add(const String& key, TClass value) override { return AddValue(key, ToPtr(value)); }
  TClass RemoveKey(const String& key) override { return ToClass(RemoveKeyValue(key)); }
  TClass GetValue(const String& key) override { return ToClass(ValueOf(key)); }
  void SetValue(const String& key, TClass value) override { SetValueOf(key, ToPtr(value)); }
  TClass GetItem(Integer index) override { return ToClass(Item(index)); }
  void SetItem(Integer index, TClass value) override { SetItemValue(index, ToPtr(value)); }
  TClass Remove(Integer index) override { return ToClass(RemoveAt(index)); }

 private:
  // A class reference points to constant data while the slot is a plain void pointer, so const is
  // taken off for storage. ToClass puts it back on the way out, and nothing writes through the
  // pointer in between. A null class passes through both as null.
  static void* ToPtr(TClass c) { return const_cast<void*>(static_cast<const void*>(c)); }
  static TClass ToClass(void* p) { return static_cast<TClass>(p); }
};

class TPmInterfaceMap : public TPmPointerMapOf<TPmCustomInterfaceMap, IPmInterfaceMap> {
  PM_CLASS(TPmInterfaceMap, TPmPointerMapOf<TPmCustomInterfaceMap, IPmInterfaceMap>)
 public:
  TPmInterfaceMap() = default;
  static IPtr<IPmInterfaceMap> New();
  Integer Add(const String& key, const IPtr<IInterface>& value) override { return AddInterface(key, value.get()); }
  IPtr<IInterface> RemoveKey(const String& key) override { return RemoveKeyInterface(key); }
  IPtr<IInterface> GetValue(const String& key) override { return InterfaceOf(key); }
  void SetValue(const String& key, const IPtr<IInterface>& value) override { SetInterfaceOf(key, value.get()); }
  IPtr<IInterface> GetItem(Integer index) override { return InterfaceAt(index); }
  void SetItem(Integer index, const IPtr<IInterface>& value) override { SetInterfaceAt(index, value.get()); }
  IPtr<IInterface> Remove(Integer index) override { return RemoveInterfaceAt(index); }
};

// Values saved and loaded through the process-wide marshaller.
class TPmSerializableMap : public TPmPointerMapOf<TPmCustomInterfaceMap, IPmSerializableMap> {
  // Shares the reference counting of the interface map and changes two things: the value type at
  // the interface, and how a value is written and read.
  PM_CLASS(TPmSerializableMap, TPmPointerMapOf<TPmCustomInterfaceMap, IPmSerializableMap>)
 public:
  TPmSerializableMap() = default;
  Integer Add(const String& key, const IPtr<IPmSerializable>& value) override { return AddInterface(key, value.get()); }
  IPtr<IPmSerializable> RemoveKey(const String& key) override { return Back(RemoveKeyInterface(key)); }
  IPtr<IPmSerializable> GetValue(const String& key) override { return Back(InterfaceOf(key)); }
  void SetValue(const String& key, const IPtr<IPmSerializable>& value) override { SetInterfaceOf(key, value.get()); }
  IPtr<IPmSerializable> GetItem(Integer index) override { return Back(InterfaceAt(index)); }
  void SetItem(Integer index, const IPtr<IPmSerializable>& value) override { SetInterfaceAt(index, value.get()); }
  IPtr<IPmSerializable> Remove(Integer index) override { return Back(RemoveInterfaceAt(index)); }
  // Whatever is added here must be stored through its IPmSerializable interface, because Back
  // later casts without any check.
  void LoadValue(const IPtr<IPmDataTreeNode>& data, const String& key) override;
  void SaveValue(const IPtr<IPmDataTreeNode>& data, Integer index) override;

 private:
  // Only serialisable objects are ever stored here.
  static IPtr<IPmSerializable> Back(IPtr<IInterface> value) {
    // Detach gives up the reference without releasing it and Attach takes it over without adding
    // one, so the count stays as it was. Building the result with the ordinary constructor would
    // add a reference that nobody releases. A null value stays null through the cast.
    return IPtr<IPmSerializable>::Attach(static_cast<IPmSerializable*>(value.Detach()));
  }
};

// ---------------------------------------------------------------- boxed values

struct IPmInteger : IPmSerializable {
  static constexpr TGUID IID = "{EF659BFE-10E4-4CBE-B834-F0CAF7E7E989}"_guid;
  virtual Integer GetValue() = 0;
  virtual void SetValue(Integer value) = 0;
};

struct IPmInt64 : IPmSerializable {
  static constexpr TGUID IID = "{41A0ABB3-BDF1-46B8-80E4-3C149A48E662}"_guid;
  virtual Int64 GetValue() = 0;
  virtual void SetValue(Int64 value) = 0;
};

struct IPmBoolean : IPmSerializable {
  static constexpr TGUID IID = "{86D469DF-EF66-47B1-A9FC-4DF7D2B68051}"_guid;
  virtual bool GetValue() = 0;
  virtual void SetValue(bool value) = 0;
};

struct IPmString : IPmSerializable {
  static constexpr TGUID IID = "{1BBF95A4-2B37-47C2-BD4D-53E2FCCB6740}"_guid;
  virtual String GetValue() = 0;
  virtual void SetValue(const String& value) = 0;
};

// The value sits on the object's own node.
class TPmInteger : public TPmSerializableImplements<TPmSerializableObject, IPmInteger> {
  PM_CLASS(TPmInteger, TPmSerializableImplements<TPmSerializableObject, IPmInteger>)
 public:
  TPmInteger() = default;
  // Makes an object for any value. With NewOrNil nil stands for the default: for a default of 5,
  // the value 5 gives nil and the value 0 gives an object holding 0. The reader of such a result
  // has to know the default and put it in place of nil.
  static IPtr<IPmInteger> New(Integer value);
  // Nil when value equals def.
  static IPtr<IPmInteger> NewOrNil(Integer value, Integer def);
  Integer GetValue() override { return fValue; }
  void SetValue(Integer value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsInteger(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsInteger(fValue); }
  // Returns to the value a fresh object starts with, so a cleared box and a new one cannot be told
  // apart. The other boxed types do the same with their own starting values.
  void DoClear() override { fValue = 0; }

 private:
  Integer fValue = 0;
};

// A type apart from TPmInteger because its node access is 64-bit as well; going through the
// Integer methods would cut off the upper half of a large value.
class TPmInt64 : public TPmSerializableImplements<TPmSerializableObject, IPmInt64> {
  PM_CLASS(TPmInt64, TPmSerializableImplements<TPmSerializableObject, IPmInt64>)
 public:
  TPmInt64() = default;
  static IPtr<IPmInt64> New(Int64 value);
  Int64 GetValue() override { return fValue; }
  void SetValue(Int64 value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsInt64(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsInt64(fValue); }
  void DoClear() override { fValue = 0; }

 private:
  Int64 fValue = 0;
};

class TPmBoolean : public TPmSerializableImplements<TPmSerializableObject, IPmBoolean> {
  PM_CLASS(TPmBoolean, TPmSerializableImplements<TPmSerializableObject, IPmBoolean>)
 public:
  TPmBoolean() = default;
  static IPtr<IPmBoolean> New(bool value);
  static IPtr<IPmBoolean> NewOrNil(bool value, bool def);
  bool GetValue() override { return fValue; }
  void SetValue(bool value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsBoolean(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsBoolean(fValue); }
  void DoClear() override { fValue = false; }

 private:
  bool fValue = false;
};

class TPmString : public TPmSerializableImplements<TPmSerializableObject, IPmString> {
  PM_CLASS(TPmString, TPmSerializableImplements<TPmSerializableObject, IPmString>)
 public:
  TPmString() = default;
  static IPtr<IPmString> New(const String& value);
  // Nil when value equals def, letter case counting.
  static IPtr<IPmString> NewOrNil(const String& value, const String& def);
  String GetValue() override { return fValue; }
  void SetValue(const String& value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsString(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsString(fValue); }
  void DoClear() override { fValue.clear(); }

 private:
  String fValue;
};

// Nothing in this header calls these two, so start-up and shut-down code has to. A stored
// container is found by its class ID, which works only while the classes are registered:
// initialise before the first load, finalise after the last.
void InitializeContainers();
void FinalizeContainers();
