// Data packages: long in-memory lists of references to business objects of one class. Each
// entry keeps its object ID and its key values as text and gets its moniker only when asked;
// at most MaxMonikers monikers are held. Entries are addressed by cookies, which stay fixed
// for the life of the entry (a deleted entry leaves an empty slot). Key indexes are built on
// first use and kept in step afterwards. One thread at a time; nothing is locked.
#pragma once

#include <vector>

#include "backend/iObjectSpaces.h"
#include "businessobjects/uBusinessStructure.h"
#include "businessobjects/uDataCol.h"
#include "businessobjects/uIndexes.h"
#include "controls/uPmWaitWin.h"
#include "runtime/uError.h"
#include "sys/system/Method.h"

class TPmCustomRowBuffer;
struct IEntityValues;

class TPmMonikerPackage;
class TPmCustPackageDataCollection;

PM_DECLARE_EXCEPTION(EPackageGetKeyByName, Exception, u"")

using TPmPackageItemKeys = std::vector<String>;

class TPmPackageItem : public TObject {
  PM_CLASS(TPmPackageItem, TObject)
 public:
  explicit TPmPackageItem(const String& AOID) : fOID(AOID) {}

  const String& OID() const { return fOID; }
  void SetOID(const String& AValue) { fOID = AValue; }
  const IPtr<IPmBusinessMoniker>& Moniker() const { return fMoniker; }
  void SetMoniker(const IPtr<IPmBusinessMoniker>& AValue) { fMoniker = AValue; }
  Integer KeyCount() const { return static_cast<Integer>(fKeys.size()); }
  void SetKeyCount(Integer AValue);
  bool KeysInitialized() const { return fKeysInitialized; }
  // Empty while the keys are not initialized; raises 3307 for a key number outside them.
  String GetKey(Integer AIndex) const;
  // Raises 3400 for a key number outside the entry's keys.
  void SetKey(Integer AIndex, const String& AValue);
  void GetKeys(TStrings* AList) const;
  // Same object ID and keys, no moniker.
  TPmPackageItem* Clone() const;

 private:
  String fOID;
  IPtr<IPmBusinessMoniker> fMoniker;
  TPmPackageItemKeys fKeys;
  bool fKeysInitialized = false;
};

// An index of a package: key number 0 indexes the object IDs, k + 1 the values of key k.
// The data reference of each key is the entry's cookie.
class TPmPackageIndex : public TPmIndex {
  PM_CLASS(TPmPackageIndex, TPmIndex)
 public:
  TPmPackageIndex(TPmMonikerPackage* APackage, bool ACaseSensitive) : TPmIndex(ACaseSensitive), fPackage(APackage) {}

  TPmMonikerPackage* Package() const { return fPackage; }
  Integer KeyIndex() const { return fKeyIndex; }
  void SetKeyIndex(Integer AValue) { fKeyIndex = AValue; }
  bool Active() const { return fActive; }
  // True builds the index from every entry (in a wait window); a failure leaves it inactive
  // and empty, to be built afresh next time. False only clears the flag.
  void SetActive(bool AValue);
  const String& KeyDisplayName() const { return fKeyDisplayName; }
  void SetKeyDisplayName(const String& AValue) { fKeyDisplayName = AValue; }
  // A failure becomes error 3306 naming the key.
  void AddKey(const String& AKey, NativeInt ADataRef) override;
  // Empties the index and deactivates it.
  void Clear();
  // The name shown in wait windows, fixed on first use.
  const String& IndexName();

 protected:
  void DoEndBuild() override;

 private:
  bool fActive = false;
  Integer fKeyIndex = 0;
  TPmMonikerPackage* fPackage;  // not owned
  String fKeyDisplayName;
  String fIndexName;
  bool fIndexNameSet = false;
};

// Lets a caller of SetDefaultKeysDefinition add key names to the list being prepared.
struct IPmMonikerPackageCustomKeys : IInterface {
  static constexpr TGUID IID = "{F74B805E-9AD7-4EDF-B283-97951ACA469A}"_guid;
  virtual void Add(TStrings* AKeyNames) = 0;
};

using TPmGetBusinessObjectEvent = TMethodPtr<void(const String& AOID, IPtr<IPmBusinessObject>& AObject)>;
using TPmFilterItemEvent = TMethodPtr<void(TPmPackageItem* AItem, bool& Accept)>;
using TPmOnProfilerProc = TMethodPtr<void(const String& AMethodName)>;

class TPmMonikerPackage : public TObject {
  PM_CLASS(TPmMonikerPackage, TObject)
 public:
  TPmMonikerPackage();
  ~TPmMonikerPackage() override;

  // --- entries ---
  Integer Add(const String& AOID);
  // The object ID is AValues[AIdIndex]; the other values, in order, are the keys. Answers -1
  // for an entry that the filter rejected.
  Integer Add(const std::vector<String>& AValues, Integer AIdIndex);
  Integer Add(const IPtr<IPmBusinessMoniker>& AMoniker);
  // The row's values as text, one per field of its structure, then as the array form.
  Integer Add(TPmCustomRowBuffer* ABuffer, Integer AIdIndex);
  Integer Add(const IPtr<IEntityValues>& AValues);
  // Every parameter's value as text, then as the array form.
  Integer Add(TPmParameters* AParams, Integer AIdIndex);
  void Delete(Integer ACookie);
  void Clear();
  Integer GetFirstCookie() const;
  Integer GetNextCookie(Integer ACookie) const;
  bool IsValidCookie(Integer ACookie) const;
  String GetOID(Integer ACookie);
  void SetOID(Integer ACookie, const String& AValue);
  String GetKey(Integer ACookie, Integer AKeyIndex);
  void SetKey(Integer ACookie, Integer AKeyIndex, const String& AValue);
  String GetKeyByName(const String& AKeyName, Integer ACookie);
  // For a filter on AFilter: failures get the filter message.
  String GetKeyByName(const String& AFilter, const String& AKeyName, Integer ACookie);
  String GetKeyByExpression(const String& AKeyExpression, Integer ACookie);
  Integer GetKeyIndexByExpression(const String& AIndexExpression);
  void PopulateKeys(Integer ACookie, bool ANew);
  TPmPackageItem* Item(Integer ACookie);  // raises 3301 for an invalid cookie

  // --- monikers ---
  IPtr<IPmBusinessMoniker> GetMoniker(Integer ACookie);
  IPtr<IPmBusinessMoniker> GetMonikerWithKeys(Integer ACookie);
  // Drops idle monikers, oldest first, down to MinMonikers; a moniker held elsewhere or bound
  // to an unsaved object stays.
  void ReleaseUnusedMonikers();
  Integer OpenedCount() const { return static_cast<Integer>(fOpened.size()); }

  // --- indexes ---
  Integer GetIndexByKeyIndex(Integer AKeyIndex);
  Integer GetIndexByExpression(const String& AIndexExpression);
  TPmPackageIndex* GetIndex(Integer AIndex);
  TPmPackageIndex* IndexByName(const String& AIndexName);
  void RebuildIndexes();
  void DeactivateIndexes() { fIndexed = false; }
  bool Indexed() const { return fIndexed; }
  Integer IndexCount() const { return static_cast<Integer>(fIndexes.size()); }

  void SetDefaultKeysDefinition(const TGUID& ABusinessObjectCLSID, TStrings* ADefaultKeys, String& ADefaultKey,
                                const IPtr<IPmMonikerPackageCustomKeys>& ACustomKeys);
  // One item per valid cookie, in ascending order, with the collection's links stopped.
  void FillCollection(TPmCustPackageDataCollection* ACollection);
  TPmMonikerPackage* CloneStructure();
  TPmMonikerPackage* Clone();

  // --- wait window ---
  void WaitWinStart(const String& AText);
  void WaitWinChangeText(const String& AText);
  void WaitWinStop();
  const IPtr<IPmWaitWinObject>& WaitWin() const { return fWaitWin; }
  // Kept in a process that is not interactive.
  void SetWaitWin(const IPtr<IPmWaitWinObject>& AValue);

  Integer Count() const { return static_cast<Integer>(fDataList.size()); }
  Integer UsedItemCount() const { return fUsed; }
  const IPtr<IPmKeysDefinition>& KeysDefinition() const { return fKeysDefinition; }

  TGUID BusinessObjectCLSID{};
  IPtr<IPmObjectSpace> ObjectSpace;
  Integer MaxMonikers = 200;
  Integer MinMonikers = 100;
  String Description;
  TPmGetBusinessObjectEvent OnGetBusinessObject;
  TPmFilterItemEvent OnFilterItem;
  TPmOnProfilerProc OnProfilerEnterProc, OnProfilerExitProc;

 private:
  friend class TPmPackageIndex;
  struct TIndexSlot {
    String Name;
    TOwned<TPmPackageIndex> Index;
  };
  Integer Append(const String& AOID);
  Integer Filtered(Integer ACookie);
  void Forget(Integer ACookie);
  void CheckIndexed();
  TPmPackageIndex* ActiveKeyIndex(Integer AKeyIndex);
  String ClassDescription();

  std::vector<TPmPackageItem*> fDataList;  // owned; nullptr for an empty slot
  Integer fUsed = 0;
  std::vector<Integer> fOpened;
  IPtr<IPmKeysDefinition> fKeysDefinition;
  std::vector<TIndexSlot> fIndexes;
  bool fIndexed = false;
  IPtr<IPmWaitWinObject> fWaitWin;
};

// A moniker that can take a data set's load cache.
struct IPmExternalLoadCache : IInterface {
  static constexpr TGUID IID = "{D8BD457B-5C0B-4D7F-9978-80300750BCC1}"_guid;
  virtual IPtr<IPmBusinessObjectLoadCache> GetLoadCache() = 0;
  virtual void SetLoadCache(const IPtr<IPmBusinessObjectLoadCache>& AValue) = 0;
};

// One row of a package shown as a data collection: it knows only its entry's cookie and reads
// the rest from the package, the collection's data pointer.
class TPmMonikerPackageData : public TPmMonikerData {
  PM_CLASS(TPmMonikerPackageData, TPmMonikerData)
 public:
  TPmMonikerPackageData() = default;
  explicit TPmMonikerPackageData(Integer ACookie) { SetCookie(ACookie); }

  // Nil without a collection.
  TPmMonikerPackage* Package() const;
  Integer Cookie() const { return fCookie; }
  void SetCookie(Integer AValue);

  String GetKey() override;
  String GetGroupKey() override;
  void Save() override;
  String GetAdditionalKey(Integer AIndex) override;
  String GetAdditionalKeyByName(const String& AName) override;
  String GetAdditionalKeyByExpression(const String& AExpression) override;
  IPtr<IPmBusinessMoniker> GetMoniker() override;
  String GetMonikerOID() override;
  bool HasMoniker() override;
  // Re-reads the entry's keys and tells the collection what changed.
  void DataChanged() override;

 private:
  void ConnectToExternalLoadCache(const IPtr<IPmBusinessMoniker>& AMoniker);
  Integer fCookie = -1;
  bool fAlreadyCalledConnectToExternalLoadCache = false;
};

// A package as a sortable, groupable data collection; a page of rows whose monikers hold no
// values yet is loaded in one backend batch.
class TPmCustPackageDataCollection : public TPmDataCollection {
  PM_CLASS(TPmCustPackageDataCollection, TPmDataCollection)
 public:
  using TPmDataCollection::TPmDataCollection;
  Integer AddCookie(Integer ACookie);
  TPmDataItem* FindDataItem(Integer ACookie);
  TPmMonikerPackageData* GetPackageItem(Integer AIndex);
  bool NeedPrefetch(Integer AItem, TPmPrefetchDirection ADirection) override;
  void DoPrefetch(const std::vector<TPmDataItem*>& AItems) override;
};

extern const Char* const rsPackagePrimaryKey;
