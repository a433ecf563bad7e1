// Structures of business classes (their field and key records, looked up by name and code,
// with filtered clones) and the process-wide manager that keeps one structure per class.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "backend/iBusinessStructure.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Strings.h"
#include "sys/system/SyncObjs.h"

// Both key errors derive from EPmStructure, so one handler for that class catches them together
// with the general structure errors.
PM_DECLARE_EXCEPTION(EPmStructure, Exception, u"")
PM_DECLARE_EXCEPTION(EPmInvalidKeyStructure, EPmStructure, u"")
PM_DECLARE_EXCEPTION(EPmInvalidKeyName, EPmStructure, u"")

// The keys view (IPmKeysStructure) shares member names with the fields view but not their
// results, so a small aggregated object answers it for the structure.
class TPmStructure : public TImplements<TInterfacedObject, IPmBOFieldsStructure, IPmKeysStructureCloneServices,
                                        IPmFieldsStructureCloneServices, IPmStructureDefinition> {
  PM_CLASS(TPmStructure, TImplements<TInterfacedObject, IPmBOFieldsStructure, IPmKeysStructureCloneServices,
                                     IPmFieldsStructureCloneServices, IPmStructureDefinition>)

 public:
  TPmStructure();
  ~TPmStructure() override;
  // IPmKeysStructure is not among the base interfaces, so a look-up among the bases alone would
  // not find it. The override is the place where fKeysView can be handed out instead.
  bool GetInterface(const TGUID& iid, void** obj) override;

  // IPmStructure
  bool GetCloned() override { return DoGetCloned(); }
  String GetClsid() override { return DoGetClsid(); }

  // IPmStructureDefinition
  void RegisterField(const TPmBusinessFieldDescRecord* ADesc) override;
  void UnregisterField(Integer ACode) override;
  void RegisterKey(const TPmBusinessKeyDescRecord* ADesc) override;
  bool TryRegisterKey(const TPmBusinessKeyDescRecord* ADesc) override;
  void UnregisterKey(const String& AKeyName) override;

  // IPmFieldsStructure / IPmBOFieldsStructure
  bool FindCode(const String& AName, Integer& ACode) override;
  bool FindDescByName(const String& AName, PPmBusinessFieldDescRecord& ADesc) override;
  Integer GetExtraFldCount() override { return fExtraFieldCount; }
  void FillNames(TStrings* AList, bool AAdditive) override;  // fields
  IPtr<IPmFieldsStructure> Clone(PPmStructureCloneRecord AFilter) override;
  TPmStructureCloneRecord EmptyFilter() override { return {}; }
  TPmBusinessFieldDescArray CreateArray() override;
  bool GetHasUniqueCodes() override { return fHasUniqueCodes; }
  bool FindDesc(Integer ACode, PPmBusinessFieldDescRecord& ADesc) override;
  bool HasField(Integer ACode) override;
  bool GetHasHistoryField() override { return fHasHistoryField; }

  Integer FieldCount() const { return static_cast<Integer>(fFieldDescriptors.size()); }
  Integer KeyCount() const { return static_cast<Integer>(fKeyDescriptors.size()); }
  PPmBusinessFieldDescRecord FieldDesc(Integer Indx) const;
  PPmBusinessKeyDescRecord KeyDesc(Integer Indx) const;

  // IPmFieldsStructureCloneServices
  void AddFields(const IPtr<IPmFieldsStructure>& ASource) override;
  bool AddField(const IPtr<IPmFieldsStructure>& ASource, const String& AName, const String& ANewName) override;
  void AddFieldDesc(const TPmBusinessFieldDescRecord* ADesc, const String& ANewName) override;
  void AddFieldArray(const TPmBusinessFieldDescArray& AArray) override;

  // IPmKeysStructureCloneServices
  void AddKeys(const IPtr<IPmKeysStructure>& ASource) override;
  bool AddKey(const IPtr<IPmKeysStructure>& ASource, const String& AName) override;
  void AddKeyDesc(const TPmBusinessKeyDescRecord* ADesc) override;

  // Counts fields alone; keys have their own KeyCount.
  Integer GetCount() override { return FieldCount(); }
  // Fields and keys both count here: a structure with one key and no fields is not empty, although
  // GetCount answers 0 for it.
  bool IsEmpty() override { return fFieldDescriptors.empty() && fKeyDescriptors.empty(); }
  PPmBusinessFieldDescRecord GetDesc(Integer Indx) override { return FieldDesc(Indx); }

  // Indexes a record the structure may or may not own; answers its position.
  Integer IndexField(TPmBusinessFieldDescRecord* ADesc);

 protected:
  // Does nothing here, so a plain structure keeps no record of its clones. TPmManagerStructure
  // overrides it together with CreateClone, whose AKey and ANew reference parameters match the
  // last two arguments here.
  virtual void RegisterClone(const IPtr<IPmFieldsStructure>& AClone, const String& AKey, bool ANew) {}
  virtual IPtr<IPmFieldsStructure> CreateClone(PPmStructureCloneRecord AFilter, String& AKey, bool& ANew);
  // The flag decides only for structures that do not override this: TPmManagerStructure answers
  // false and TPmClonedStructure true, whatever fCloned holds.
  virtual bool DoGetCloned() { return fCloned; }
  // A structure made without a class has no class id and answers an empty string; the manager's
  // structures and their clones override this.
  virtual String DoGetClsid() { return String(); }
  virtual void Clear();
  // A hook, so that the naming rule can differ by kind of structure; TPmNewStructure overrides it
  // with an empty body and accepts any name.
  virtual void CheckFieldName(const TPmBusinessFieldDescRecord& ADesc);

  IPtr<IPmFieldsStructure> NewClone();

 private:
  class TKeysView;
  friend class TKeysView;

  void CompleteField(TPmBusinessFieldDescRecord& ADesc, bool ACheckCode);
  Integer IndexKey(TPmBusinessKeyDescRecord* ADesc);
  // Taking a key out of the middle of the vector shifts the ones behind it: with four keys,
  // removing position 1 moves those at 2 and 3 to 1 and 2. Positions noted by name have to follow.
  void RebuildKeyIndex();
  void FreeOwned();

  // The indexed records in position order. A record borrowed from another structure stands here
  // too, so nothing may be freed on the strength of this list.
  std::vector<TPmBusinessFieldDescRecord*> fFieldDescriptors;
  // Ownership is recorded here and nowhere else, since the pointers are raw. A borrowed record
  // must stay out, or two structures would free it.
  std::vector<TPmBusinessFieldDescRecord*> fOwnedFieldDescriptors;
  Integer fExtraFieldCount = 0;
  // A map holds one entry per code, so where two fields share a code it can lead to just one of
  // them. fHasUniqueCodes tells callers whether codes identify fields.
  std::unordered_map<Integer, Integer> fFieldCodes;
  std::unordered_map<String, Integer> fFieldNames;
  std::vector<TPmBusinessKeyDescRecord*> fKeyDescriptors;
  // The same split as for the fields: owned key records here, the indexed ones in fKeyDescriptors.
  std::vector<TPmBusinessKeyDescRecord*> fOwnedKeyDescriptors;
  std::unordered_map<String, Integer> fKeyNames;
  bool fCloned = false;
  // Starts as true because an empty structure has no repeated code.
  bool fHasUniqueCodes = true;
  bool fHasHistoryField = false;
  TFormatSettings fSettings;
  // TKeysView is only declared in this header, so the object must be created and freed where its
  // definition is visible.
  TKeysView* fKeysView = nullptr;  // owned
};

// An anonymous structure: no reserved-prefix rule.
class TPmNewStructure : public TPmStructure {
  PM_CLASS(TPmNewStructure, TPmStructure)
 protected:
  void CheckFieldName(const TPmBusinessFieldDescRecord&) override {}
};

// The structure of one registered class: caches its clones per filter.
class TPmManagerStructure : public TImplements<TPmStructure, IPmManagerStructure> {
  PM_CLASS(TPmManagerStructure, TImplements<TPmStructure, IPmManagerStructure>)
 public:
  explicit TPmManagerStructure(const String& AClsid) : fStructureClsid(AClsid) {}
  ~TPmManagerStructure() override;
  void ClearClonedStructures() override;
  void Clear() override;
  // The hash text of a filter, as the host shows it.
  static String FilterHashText(const TPmStructureCloneRecord& AFilter);

 protected:
  void RegisterClone(const IPtr<IPmFieldsStructure>& AClone, const String& AKey, bool ANew) override;
  IPtr<IPmFieldsStructure> CreateClone(PPmStructureCloneRecord AFilter, String& AKey, bool& ANew) override;
  bool DoGetCloned() override { return false; }
  String DoGetClsid() override { return fStructureClsid; }

 private:
  // The filter is kept by value beside the clone because different filters can share one hash
  // text; without it a hit in the bucket could not be confirmed.
  struct TCachedClone {
    TPmStructureCloneRecord fFilter;
    IPtr<IPmFieldsStructure> fClone;
  };
  // Bucketed by the hash text; within a bucket the whole filter decides.
  std::multimap<String, TCachedClone> fFldsClonedStructures;
  // RegisterClone receives the clone, its key and the flag but no filter, while a cache entry
  // needs one. The filter waits here between CreateClone and RegisterClone, so the two calls
  // belong together.
  TPmStructureCloneRecord fPendingFilter{};
  String fStructureClsid;
};

// A filtered view: the source's records, indexed but not owned.
class TPmClonedStructure : public TPmStructure {
  PM_CLASS(TPmClonedStructure, TPmStructure)
 public:
  explicit TPmClonedStructure(const IPtr<IPmStructure>& ASource) : fSourceStructure(ASource) {}

 protected:
  bool DoGetCloned() override { return true; }
  // A clone reports the class id of its source, so by class id the two cannot be told apart;
  // GetCloned can. Without a source the id is empty.
  String DoGetClsid() override { return fSourceStructure ? fSourceStructure->GetClsid() : String(); }

 private:
  // A counted reference, because the clone indexes records that the source owns and they must
  // outlive it. Where the source also caches this clone, the two hold each other until the cache
  // lets go.
  IPtr<IPmStructure> fSourceStructure;
};

// A letter or "_", then letters, digits, "_" or "$" (ASCII only).
bool IsPlainSqlName(StringView AName);

class CFxStructure {
 public:
  CFxStructure() = delete;
  static void ClearFieldStructure(TPmBusinessFieldDescRecord& AField) { AField.Clear(); }
  static void ClearKeyStructure(TPmBusinessKeyDescRecord& AKey) { AKey.Clear(); }
  // A letter or "_", then letters, digits, "_" or "$"; one such line of several suffices.
  static bool ValidateNameForSQL(const String& AName);
};

// Keeps the structures by class id and leaves their making to the derived class. The GUID and the
// packed string forms of a call name the same class in two notations.
class TPmCustStructureManager
    : public TImplements<TInterfacedObject, IPmStructureManagerService, IPmStructureManager> {
  PM_CLASS(TPmCustStructureManager, TImplements<TInterfacedObject, IPmStructureManagerService, IPmStructureManager>)
 public:
  ~TPmCustStructureManager() override;
  void GetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) override;
  void GetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) override;
  bool TryGetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) override;
  bool TryGetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) override;
  void NewStructure(const TGUID& IID, void** Obj) override;
  void NullStructure(const TGUID& IID, void** Obj) override;
  void RemoveStructure(const TGUID& AClsid) override;
  void ResetStructure(const TGUID& AClsid) override;

 protected:
  // The one step a derived manager must supply. The result is a plain IInterface, since callers
  // name the interface they want by IID.
  virtual IPtr<IInterface> CreateStructure(const String& AClsid) = 0;

 private:
  void ResetPacked(const String& AClsid);
  // The list holds counted references, so a structure taken out of it lives on while a caller
  // still holds one.
  std::map<String, IPtr<IInterface>> fStructureList;
  IPtr<IInterface> fNullStructure;
  // Lets many threads read fStructureList at once but gives a thread that changes it sole access.
  TMultiReadExclusiveWriteSynchronizer fMREW;
};

class TPmStructureManager : public TPmCustStructureManager {
  PM_CLASS(TPmStructureManager, TPmCustStructureManager)
 protected:
  IPtr<IInterface> CreateStructure(const String& AClsid) override;
};

// A list of copies of key records.
class TPmKeyDescriptions : public TObject {
  PM_CLASS(TPmKeyDescriptions, TObject)
 public:
  TPmKeyDescriptions() = default;
  // The vector holds raw pointers and would not free the records by itself.
  ~TPmKeyDescriptions() override { Clear(); }
  Integer Add(const TPmBusinessKeyDescRecord& AItem);
  void Assign(const TPmKeyDescriptions* ASource);
  void Assign(const IPtr<IPmKeysStructure>& ASource);
  void Clear();
  Integer Count() const { return static_cast<Integer>(fKeysList.size()); }
  // Answers a copy, so changing the result does not change the list. Indexes start at 0: a caller
  // with an order counted from 1 subtracts one first.
  TPmBusinessKeyDescRecord GetItem(Integer AIndex) const;
  Integer IndexOfName(const String& AKeyName) const;
  Integer IndexOfExpression(const String& AKeyExpression) const;

 private:
  std::vector<TPmBusinessKeyDescRecord*> fKeysList;
};

// Unit start-up and shut-down: the global manager, registered for the layers below.
void InitializeStructureManager();
void FinalizeStructureManager();
