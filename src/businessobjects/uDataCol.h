// The in-memory data model under the data sets and grids: data items (rows that stand for
// business objects), the collections that own, order and group them, and the key search.
//
// Who frees what:
// - A collection owns every item whose Collection is that collection. It frees an item when it
//   deletes it (Delete, Remove, Clear) and all of them when it is destroyed; it raises no event
//   and calls no link while destroying.
// - An item keeps a plain (uncounted) pointer to its collection: the collection outlives every
//   item it owns, and an item that leaves it (another collection, SetCollection(nil)) is no
//   longer freed by it, so the pointer is never followed after the collection went.
// - An item freed directly (FreeObj) first leaves its collection in BeforeDestruction, while it
//   is still whole, so the collection's delete event sees a live item; the collection then does
//   not free it again.
// - A data bookmark is the item's registered 8-byte handle: registered when the item is made and
//   unregistered when it is freed, so a stale or forged bookmark is refused, never followed.
// - Lists handed out (GetAllItems) and links own nothing.
//
// Look-ups by ID and by item are indexed: the ID index is built on the first look-up and kept in
// step with every item that joins or leaves; a found item is checked against the ID asked for,
// so an ID that changed unnoticed costs a rebuild, never a wrong item. An item whose ID changes
// tells its collection through deChangeKey or IDChanged. Each item remembers its position, which
// a change in the middle of the list renumbers on the next IndexOf. A sorted collection searched
// again and again by a number key keeps the keys' numbers, so an item whose key changes tells
// its collection (deChangeKey), as its place in the order already asks.
#pragma once

#include <unordered_map>
#include <vector>

#include "appservices/iPmProfiler.h"
#include "backend/iBusinessFields.h"
#include "backend/iObjectSpaces.h"
#include "runtime/iGenericsCollections.h"
#include "runtime/iGenericsCustomCollections.h"
#include "runtime/uClasses.h"
#include "runtime/uPmObjects.h"
#include "sys/data/DataSet.h"
#include "sys/system/Method.h"
#include "sys/system/ScopeExit.h"

class TPmParameter;
class TPmParameters;
class TPmDataItem;

PM_DECLARE_EXCEPTION(EBookmark, Exception, u"")

extern const Char* const rsInvalidBookmark;   // "Invalid bookmark"
extern const Char* const rsSortingCollection;  // "Řazení kolekce..."
extern const Char* const rsSortingByKey;       // "podle klíče: %s"
extern const Char* const rsObjectNotReached;   // a moniker without its object; %s the ID

enum TPmDataItemEventType : uint8_t { deRemove, deInsert, deChangeKey, deDeleteData, deChangeGroupKey };
enum TPmPrefetchDirection : uint8_t { PrefetchPrev, PrefetchNext };

using TPmDataItemNotifyEvent = TMethodPtr<void(TPmDataItem*)>;
using IPmDataItemList = IPmList<TPmDataItem*>;

struct IPmCustomDataCollection : IInterface {
  static constexpr TGUID IID = "{84E71E07-00AB-420F-B0FA-2522C5E6F170}"_guid;
  // The entry an item's NotifyCollection calls.
  virtual void ItemNotify(TPmDataItem* Item, TPmDataItemEventType Event) = 0;
  virtual TPmDataItem* CurrentItem() = 0;
  virtual bool GotoID(const String& AOID) = 0;
  virtual bool ExistsID(const String& AOID) = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual bool MovePrev() = 0;
  virtual bool MoveNext() = 0;
  virtual void FindInSort(const String& ASortValue) = 0;
  virtual Integer AddItem(TPmDataItem* Item) = 0;
  virtual void InsertItem(Integer Index, TPmDataItem* Item) = 0;
  virtual void RegisterLink(const TNotifyEvent& EventProc, bool Register) = 0;
  virtual Integer IndexOf(TPmDataItem* Item) = 0;
  virtual bool Exists(const TBookmark& Item) = 0;
  virtual Integer IndexOfKey(const String& AKey, bool Partial, bool Approx) = 0;
  virtual Integer Remove(TPmDataItem* Item) = 0;
  virtual void Exchange(Integer Index1, Integer Index2) = 0;
  virtual void Move(Integer CurIndex, Integer NewIndex) = 0;
  virtual void Delete(Integer Index) = 0;
  virtual void Clear() = 0;
  virtual void BeginGroupUpdate() = 0;
  virtual void EndGroupUpdate() = 0;
  virtual void SortedSoftly() = 0;
  virtual Integer RecordCount() = 0;
  virtual bool IsEmpty() = 0;
  virtual bool Seek(const String& AKey, TPmSeekFlags AFlags, TBookmark& DataBookmark) = 0;
  virtual bool SeekID(const String& AID, TBookmark& DataBookmark) = 0;
  virtual void GetDataItemByBookmark(const TBookmark& ABookmark, TPmDataItem*& DataItem) = 0;
  virtual Integer GetDataItemIndexByOID(const String& AOID) = 0;
  virtual IPtr<IPmDataItemList> GetAllItems() = 0;
  virtual bool GetSorted() = 0;
  virtual void SetSorted(bool AValue) = 0;
  virtual bool GetDescendingOrder() = 0;
  virtual void SetDescendingOrder(bool AValue) = 0;
  virtual Integer GetCount() = 0;
  virtual TObject* GetDataPointer() = 0;
  virtual void SetDataPointer(TObject* AValue) = 0;
  virtual String GetGroupKeyName() = 0;
  virtual void SetGroupKeyName(const String& AValue) = 0;
  virtual Integer GetOrder() = 0;
  virtual void SetOrder(Integer AValue) = 0;
  virtual bool GetGrouped() = 0;
  virtual void SetGrouped(bool AValue) = 0;
  virtual TDataSet* GetDataset() = 0;
  virtual TPmDataItem* GetItem(Integer AIndex) = 0;
  virtual IPtr<IPmKeysDefinition> GetKeysDefinition() = 0;
  virtual void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) = 0;
  virtual String GetKeyTitle() = 0;
  virtual void SetKeyTitle(const String& AValue) = 0;
  virtual bool GetCheckBeforeSort() = 0;
  virtual void SetCheckBeforeSort(bool AValue) = 0;
  virtual TPmKeyDataType GetKeyDataType() = 0;
  virtual void SetKeyDataType(TPmKeyDataType AValue) = 0;
  virtual TNotifyEvent GetOnDataChange() = 0;
  virtual void SetOnDataChange(const TNotifyEvent& AValue) = 0;
  virtual TPmDataItemNotifyEvent GetOnDeleteDataItem() = 0;
  virtual void SetOnDeleteDataItem(const TPmDataItemNotifyEvent& AValue) = 0;
  virtual String GetOrderKeyName() = 0;
  virtual void PostFinished(TPmDataItem* AValue) = 0;
  virtual void SetMaxCapacity(Integer AValue) = 0;
  virtual void FillAllIDToParam(TPmParameter* AParam) = 0;
  virtual TPmDataItem* GetItemFromMemory(const String& AID) = 0;
  virtual Integer GetOptimalPageItemsCount() = 0;
};

struct IPmDataCollection : IPmCustomDataCollection {
  static constexpr TGUID IID = "{1A252A19-BF0E-4372-8108-214565C8773A}"_guid;
  virtual void Prefetch(Integer AItem, TPmPrefetchDirection ADirection) = 0;
};

// One row of the model. Not counted: its collection (or whoever made it) frees it.
class TPmDataItem : public TImplements<TPmNoRefCountObject, IPmProfilerInjection2> {
  PM_CLASS(TPmDataItem, TImplements<TPmNoRefCountObject, IPmProfilerInjection2>)
 public:
  TPmDataItem();
  ~TPmDataItem() override;
  // Leaves the collection while the item is still whole.
  void BeforeDestruction() override;

  IPmCustomDataCollection* GetCollection() const { return fCollection; }
  // Leaves the old collection (deRemove) and joins the new one (deInsert), which takes it.
  void SetCollection(IPmCustomDataCollection* Value);
  bool GetSelected() const { return fSelected; }
  void SetSelected(bool Value) { fSelected = Value; }
  Integer GetGroupID() const { return fGroupID; }
  void SetGroupID(Integer Value) { fGroupID = Value; }
  void NotifyCollection(TPmDataItemEventType Event);
  // The ID changed without a key change: the collection's ID index takes the new one.
  void IDChanged();

  virtual String GetKey() = 0;
  virtual String GetGroupKeyName();
  virtual String GetGroupKey() { return String(); }
  virtual void GetFieldValues(TPmParameters* AParams) = 0;
  virtual void SetFieldValues(TPmParameters* AParams) = 0;
  virtual void Refresh() = 0;
  virtual void Save() = 0;
  virtual void Delete() = 0;
  // The failing field's name; Msg why (empty: nothing failed).
  virtual String Validate(String& Msg, bool& ACanSave);
  virtual bool ValidateDelete(String& Msg, bool& ACanDelete);
  virtual String GetID() { return String(); }
  virtual String GetAdditionalKey(Integer) { return String(); }
  virtual String GetAdditionalKeyByName(const String&) { return String(); }
  virtual String GetAdditionalKeyByExpression(const String&) { return String(); }
  virtual String GetDisplayName() { return String(); }
  virtual bool NeedRefreshBeforeEdit() { return true; }
  virtual TBookmark AsDataBookmark();
  // The handle the item was registered under, the bytes of its bookmark; kept with the
  // item, so that following a row asks the registry nothing.
  uint64_t BookmarkHandle() const { return fBookmarkHandle; }
  // The item's own values to be read in place, members matched by name (a field without
  // one reads empty), or null when the item only hands out copies (GetFieldValues). Raises
  // what GetFieldValues would for an item that cannot be read; valid until the item changes.
  // A forward walk also asks it a row early, only to load the values sooner: it must not
  // change the item.
  virtual const TPmParameters* FieldValuesView() { return nullptr; }

  // IPmProfilerInjection2: the class identifier is not used.
  void SetProfiler2(const IPtr<IPmProfiler>& AValue, const String& APackedClsid) override;

 protected:
  void ProfilerEnter(const String& AMethod);
  void ProfilerExit(const String& AMethod);

 private:
  friend class TPmDataCollection;
  IPmCustomDataCollection* fCollection = nullptr;  // not counted: see the unit's notes
  uint64_t fBookmarkHandle = 0;
  Integer fPosition = -1;  // a hint of the collection's IndexOf; checked before use
  String fIndexedID;       // the ID the collection's ID index holds this item under
  bool fSelected = false;
  Integer fGroupID = 0;
  IPtr<IPmProfiler> fProfiler;
};

// EBookmark "Invalid bookmark" for a wrong length or a handle that is no live item.
TPmDataItem* BookmarkToDataItem(const TBookmark& ABookmark);

// An item that stands for one business object through its moniker.
class TPmMonikerData : public TPmDataItem {
  PM_CLASS(TPmMonikerData, TPmDataItem)
 public:
  // The object cannot be reached: the parameters are cleared, then the error passes on.
  void GetFieldValues(TPmParameters* AParams) override;
  void SetFieldValues(TPmParameters* AParams) override;
  void Refresh() override;
  void Save() override;
  void Delete() override;
  // Runs inside a read-committed transaction, started (and ended) here when none runs.
  String Validate(String& Msg, bool& ACanSave) override;
  bool ValidateDelete(String& Msg, bool& ACanDelete) override;
  String GetID() override { return GetMonikerOID(); }
  String GetDisplayName() override;
  // Whether the stored object has another version than the one in memory.
  bool NeedRefreshBeforeEdit() override;

  virtual IPtr<IPmBusinessMoniker> GetMoniker() = 0;
  virtual String GetMonikerOID() = 0;
  virtual bool HasMoniker() = 0;
  virtual void DataChanged() {}

  String GetErrorMsg(String& ErrorFld);

 private:
  IPtr<IPmBusinessObject> BusinessObject();
};

class CFxDataItemListFactory {
 public:
  CFxDataItemListFactory() = delete;
  static IPtr<IPmDataItemList> New();
};

// The base of the collections: links, data set, events, page size.
class TPmDataItemCollection : public TPmInterfacedObject {
  PM_CLASS(TPmDataItemCollection, TPmInterfacedObject)
 public:
  explicit TPmDataItemCollection(TDataSet* ADataset);
  virtual Integer GetOptimalPageItemsCount() { return 60; }

 protected:
  IPtr<IPmNotifyEventList> fLinks;
  TObject* fDataPointer = nullptr;  // not owned
  TNotifyEvent fOnDataChange;
  TPmDataItemNotifyEvent fOnDeleteDataItem;
  TDataSet* fDataset;  // not owned
};

class TPmDataCollection : public TImplements<TPmDataItemCollection, IPmDataCollection> {
  PM_CLASS(TPmDataCollection, TImplements<TPmDataItemCollection, IPmDataCollection>)
 public:
  explicit TPmDataCollection(TDataSet* ADataset = nullptr);
  ~TPmDataCollection() override;
  // Also answers IPmCustomDataCollection, the base of IPmDataCollection.
  bool GetInterface(const TGUID& iid, void** obj) override;
  IPmCustomDataCollection* AsCustom() { return static_cast<IPmDataCollection*>(this); }

  // Virtual operations descendants override.
  void ItemNotify(TPmDataItem* Item, TPmDataItemEventType Event) override;
  virtual void DoDataChange();
  virtual void Regroup();
  virtual void RecalcGroupIDs(Integer AFromIndex);
  virtual TPmDataItem* CreateDataItem() { return nullptr; }
  virtual void SortItems();
  virtual void ProgressStart(const String&) {}
  virtual void ProgressChangeText(const String&) {}
  virtual void ProgressStop() {}
  // Shows progress from here to the end of the scope, by the scope-exit rule.
  class TProgressScope {
   public:
    TProgressScope(TPmDataCollection& ACollection, const String& AText)
        : fStop((ACollection.ProgressStart(AText), TStop{&ACollection})) {}

   private:
    struct TStop {
      TPmDataCollection* Collection;
      void operator()() const { Collection->ProgressStop(); }
    };
    TScopeExit<TStop> fStop;
  };
  Integer IndexOf(TPmDataItem* Item) override;
  // False for a bookmark of another length or of an item no longer alive.
  bool Exists(const TBookmark& Item) override;
  void Delete(Integer Index) override;
  void BeginGroupUpdate() override { ++fGroupUpdateCount; }
  // EInvalidOperation at zero: an unbalanced end would switch regrouping off for good.
  void EndGroupUpdate() override;
  void SortedSoftly() override;
  virtual bool NeedPrefetch(Integer, TPmPrefetchDirection) { return false; }
  virtual void DoPrefetch(const std::vector<TPmDataItem*>&) {}

  // The cursor belongs to the navigators.
  TPmDataItem* CurrentItem() override;
  bool GotoID(const String& AOID) override;
  bool ExistsID(const String& AOID) override;
  void MoveFirst() override;
  void MoveLast() override;
  bool MovePrev() override;
  bool MoveNext() override;
  void FindInSort(const String& ASortValue) override;
  void SetMaxCapacity(Integer AValue) override;

  Integer AddItem(TPmDataItem* Item) override;
  void InsertItem(Integer Index, TPmDataItem* Item) override;
  void RegisterLink(const TNotifyEvent& EventProc, bool Register) override;
  Integer IndexOfKey(const String& AKey, bool Partial, bool Approx) override;
  Integer Remove(TPmDataItem* Item) override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Move(Integer CurIndex, Integer NewIndex) override;
  void Clear() override;
  Integer RecordCount() override { return GetCount(); }
  bool IsEmpty() override { return fItems.empty(); }
  bool Seek(const String& AKey, TPmSeekFlags AFlags, TBookmark& DataBookmark) override;
  bool SeekID(const String& AID, TBookmark& DataBookmark) override;
  void GetDataItemByBookmark(const TBookmark& ABookmark, TPmDataItem*& DataItem) override;
  Integer GetDataItemIndexByOID(const String& AOID) override;
  IPtr<IPmDataItemList> GetAllItems() override;
  bool GetSorted() override { return fSorted; }
  void SetSorted(bool AValue) override;
  bool GetDescendingOrder() override { return fDescendingOrder; }
  void SetDescendingOrder(bool AValue) override;
  Integer GetCount() override { return static_cast<Integer>(fItems.size()); }
  TObject* GetDataPointer() override { return fDataPointer; }
  void SetDataPointer(TObject* AValue) override { fDataPointer = AValue; }
  String GetGroupKeyName() override { return fGroupKeyName; }
  void SetGroupKeyName(const String& AValue) override;
  Integer GetOrder() override { return fOrder; }
  void SetOrder(Integer AValue) override;
  bool GetGrouped() override { return fGrouped; }
  void SetGrouped(bool AValue) override;
  TDataSet* GetDataset() override { return fDataset; }
  // PmError 3400 out of range.
  TPmDataItem* GetItem(Integer AIndex) override;
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return fKeysDefinition; }
  void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) override;
  String GetKeyTitle() override { return fKeyTitle; }
  void SetKeyTitle(const String& AValue) override { fKeyTitle = AValue; }
  bool GetCheckBeforeSort() override { return fCheckBeforeSort; }
  void SetCheckBeforeSort(bool AValue) override { fCheckBeforeSort = AValue; }
  TPmKeyDataType GetKeyDataType() override { return fKeyDataType; }
  void SetKeyDataType(TPmKeyDataType AValue) override;
  TNotifyEvent GetOnDataChange() override { return fOnDataChange; }
  void SetOnDataChange(const TNotifyEvent& AValue) override { fOnDataChange = AValue; }
  TPmDataItemNotifyEvent GetOnDeleteDataItem() override { return fOnDeleteDataItem; }
  void SetOnDeleteDataItem(const TPmDataItemNotifyEvent& AValue) override { fOnDeleteDataItem = AValue; }
  String GetOrderKeyName() override { return fOrderKeyName; }
  void PostFinished(TPmDataItem*) override {}
  void FillAllIDToParam(TPmParameter* AParam) override;
  TPmDataItem* GetItemFromMemory(const String& AID) override;
  Integer GetOptimalPageItemsCount() override { return TPmDataItemCollection::GetOptimalPageItemsCount(); }
  void Prefetch(Integer AItem, TPmPrefetchDirection ADirection) override;

  // Links are suspended while the counter is above 0; the last end notifies them once.
  // EInvalidOperation at zero.
  void BeginStopNotifyLinks() { ++fStopNotifyLinks; }
  void EndStopNotifyLinks();
  void Sort();
  // Index at which the item now stands in key order.
  Integer PlaceSorted(TPmDataItem* Item);

  // The ID index after an ID change the item told.
  void ReindexID(TPmDataItem* Item);

  // Compares two items by their keys (unreadable keys last), then by their IDs.
  class TPmDataItemCustomComparer : public TImplements<TInterfacedObject, Generics::IComparer<TPmDataItem*>> {
    PM_CLASS(TPmDataItemCustomComparer, TImplements<TInterfacedObject, Generics::IComparer<TPmDataItem*>>)
   public:
    explicit TPmDataItemCustomComparer(bool ADescOrder) : fDescOrder(ADescOrder) {}
    Integer Compare(TPmDataItem* const& Left, TPmDataItem* const& Right) override;
    // The two key texts alone.
    virtual Integer CompareKeys(const String& ALeft, const String& ARight) const = 0;
    bool Descending() const { return fDescOrder; }

   private:
    bool fDescOrder;
  };
  // The four kinds differ only in how two key texts compare.
#define PM_DATA_ITEM_COMPARER(Cls)                                                   \
  class Cls : public TPmDataItemCustomComparer {                                     \
    PM_CLASS(Cls, TPmDataItemCustomComparer)                                         \
   public:                                                                           \
    using TPmDataItemCustomComparer::TPmDataItemCustomComparer;                      \
    Integer CompareKeys(const String& ALeft, const String& ARight) const override;   \
  };
  PM_DATA_ITEM_COMPARER(TPmDataItemStringComparer)
  PM_DATA_ITEM_COMPARER(TPmDataItemASCIIComparer)
  PM_DATA_ITEM_COMPARER(TPmDataItemIntegerComparer)
  PM_DATA_ITEM_COMPARER(TPmDataItemFloatComparer)
#undef PM_DATA_ITEM_COMPARER
  // Each made on its first request and kept for the life of the collection.
  struct TPmComparerCache {
    IPtr<TPmDataItemCustomComparer> fStringComparer, fStringComparerDesc, fASCIIComparer, fASCIIComparerDesc,
        fIntegerComparer, fIntegerComparerDesc, fFloatComparer, fFloatComparerDesc;
  };
  // Nil for ktUnknown and ktCurrency.
  TPmDataItemCustomComparer* GetComparer(TPmKeyDataType AKeyDataType, bool ADescending);

 protected:
  void NotifyLinks();

 private:
  void UpdateOrderKey();
  void CheckNotSortedForChange();
  void FreeOwnedItem(TPmDataItem* Item);
  Integer PlaceSortedByKey(TPmDataItem* Item, const String& AKey);
  Integer Compare(TPmDataItem* AItem, const String& AKey, bool APartial);
  // Positions and the ID index.
  void Renumber();
  void PositionsChanged() {
    fPositionsValid = false;
    KeysChanged();
  }
  void Appended(TPmDataItem* Item);
  void KeysChanged();
  bool BuildNumericKeys(bool AIntegers);
  bool BuildIDIndex();
  void DropIDIndex();
  void IndexJoined(TPmDataItem* Item);
  void IndexLeft(TPmDataItem* Item);
  TPmDataItem* ScanForID(const String& AID);

  std::vector<TPmDataItem*> fItems;
  bool fSorted = false;
  Integer fOrder = -1;
  TPmKeyDataType fKeyDataType = ktString;
  IPtr<IPmKeysDefinition> fKeysDefinition;
  String fOrderKeyName;
  String fGroupKeyName;
  bool fGrouped = false;
  Integer fGroupUpdateCount = 0;
  Integer fStopNotifyLinks = 0;
  bool fDescendingOrder = false;
  String fKeyTitle;
  bool fCheckBeforeSort = false;
  TPmComparerCache fComparers;
  bool fDestroying = false;
  bool fPositionsValid = true;  // every item's fPosition is its index
  // Object ID -> item; nil marks an ID several items share (the first in order wins: a scan).
  std::unordered_map<String, TPmDataItem*> fIDIndex;
  bool fIDIndexBuilt = false;
  // The numbers of the keys in list order, for the search of a sorted collection by a number
  // key: built once the searches since the last change have read about as many keys.
  std::vector<double> fNumericKeys;
  bool fNumericKeysBuilt = false;
  Integer fSearchesSinceChange = 0;
};
