// The interfaces of business-class structures and of their manager. Declared below the
// business objects (which implement them) so that the backend reads the same structures.
#pragma once

#include <functional>

#include "backend/iBusinessFields.h"
#include "sys/system/Interfaces.h"
#include "sys/system/StringList.h"

// The filter of a clone, 16 bytes in this order; all zero is the empty filter.
struct TPmStructureCloneFldCodesRecord {
  Integer FromCode = 0;
  Integer ToCode = 0;
};
struct TPmStructureCloneRecord {
  TPmBusinessFieldKinds IncludedKinds = 0;
  TPmBusinessFieldKinds ExcludedKinds = 0;
  TPmStructureCloneFldCodesRecord FldCodes;
};
static_assert(sizeof(TPmStructureCloneRecord) == 16);
using PPmStructureCloneRecord = const TPmStructureCloneRecord*;

struct IPmStructure : IInterface {
  static constexpr TGUID IID = "{31D7AE8C-5738-4D5C-B3B0-2F27E3EDE573}"_guid;
  virtual bool GetCloned() = 0;
  virtual String GetClsid() = 0;
};

struct IPmStructureDefinition : IInterface {
  static constexpr TGUID IID = "{C690F76A-2C03-40B4-8C79-73D42DC369E1}"_guid;
  virtual void RegisterField(const TPmBusinessFieldDescRecord* ADesc) = 0;
  virtual void UnregisterField(Integer ACode) = 0;
  virtual void RegisterKey(const TPmBusinessKeyDescRecord* ADesc) = 0;
  virtual bool TryRegisterKey(const TPmBusinessKeyDescRecord* ADesc) = 0;
  virtual void UnregisterKey(const String& AKeyName) = 0;
};

struct IPmFieldsStructure : IPmStructure {
  static constexpr TGUID IID = "{1BD330D3-B6ED-45EA-98FB-8C3FB8637A12}"_guid;
  virtual bool FindCode(const String& AName, Integer& ACode) = 0;
  // Letter case of the name is ignored; the record stays the structure's.
  virtual bool FindDescByName(const String& AName, PPmBusinessFieldDescRecord& ADesc) = 0;
  virtual Integer GetCount() = 0;
  virtual Integer GetExtraFldCount() = 0;
  virtual PPmBusinessFieldDescRecord GetDesc(Integer Indx) = 0;
  virtual void FillNames(TStrings* AList, bool AAdditive) = 0;
  virtual IPtr<IPmFieldsStructure> Clone(PPmStructureCloneRecord AFilter) = 0;
  virtual TPmStructureCloneRecord EmptyFilter() = 0;
  virtual TPmBusinessFieldDescArray CreateArray() = 0;
  virtual bool GetHasUniqueCodes() = 0;
  virtual bool IsEmpty() = 0;
};

struct IPmBOFieldsStructure : IPmFieldsStructure {
  static constexpr TGUID IID = "{764A3B20-951D-45BF-9ACA-39C7F0D27B59}"_guid;
  virtual bool FindDesc(Integer ACode, PPmBusinessFieldDescRecord& ADesc) = 0;
  virtual bool HasField(Integer ACode) = 0;
  virtual bool GetHasHistoryField() = 0;
};

struct IPmKeysStructure : IPmStructure {
  static constexpr TGUID IID = "{607D521F-009F-4F11-88A7-A568C4C6459A}"_guid;
  virtual Integer GetCount() = 0;
  virtual void FillNames(TStrings* AList, bool AAdditive) = 0;
  virtual bool FindDesc(const String& AName, PPmBusinessKeyDescRecord& ADesc) = 0;
  virtual IPtr<IPmKeysStructure> Clone() = 0;
  virtual bool IndexOfName(const String& AName, Integer& AIndex) = 0;
  virtual bool IsEmpty() = 0;
  virtual PPmBusinessKeyDescRecord GetDesc(Integer Indx) = 0;
};

struct IPmFieldsStructureCloneServices : IInterface {
  static constexpr TGUID IID = "{06547D79-ED86-45D7-8641-0EF3521A942B}"_guid;
  virtual void AddFields(const IPtr<IPmFieldsStructure>& ASource) = 0;
  virtual bool AddField(const IPtr<IPmFieldsStructure>& ASource, const String& AName, const String& ANewName) = 0;
  virtual void AddFieldDesc(const TPmBusinessFieldDescRecord* ADesc, const String& ANewName) = 0;
  virtual void AddFieldArray(const TPmBusinessFieldDescArray& AArray) = 0;
};

struct IPmKeysStructureCloneServices : IInterface {
  static constexpr TGUID IID = "{E8E508E8-E3D3-441A-AFBC-451B2310CE9E}"_guid;
  virtual void AddKeys(const IPtr<IPmKeysStructure>& ASource) = 0;
  virtual bool AddKey(const IPtr<IPmKeysStructure>& ASource, const String& AName) = 0;
  virtual void AddKeyDesc(const TPmBusinessKeyDescRecord* ADesc) = 0;
};

struct IPmManagerStructure : IInterface {
  static constexpr TGUID IID = "{9C00DA11-8C39-49E5-B278-A7B4A3A02C92}"_guid;
  virtual void ClearClonedStructures() = 0;
  virtual void Clear() = 0;
};

struct IPmStructureManager : IInterface {
  static constexpr TGUID IID = "{4189C510-6BB7-49DF-8235-5F3567E7B6B6}"_guid;
  // The class's structure as the interface IID, made on the first request.
  virtual void GetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) = 0;
  virtual void GetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) = 0;
  virtual bool TryGetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) = 0;
  virtual bool TryGetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) = 0;
  virtual void NewStructure(const TGUID& IID, void** Obj) = 0;
  virtual void NullStructure(const TGUID& IID, void** Obj) = 0;
};

struct IPmStructureManagerService : IInterface {
  static constexpr TGUID IID = "{79BED8DB-14E4-4DA1-8CBD-976F7C3AE909}"_guid;
  virtual void RemoveStructure(const TGUID& AClsid) = 0;
  virtual void ResetStructure(const TGUID& AClsid) = 0;
};

namespace StructureManager {
using TProc = std::function<void(const IPtr<IPmStructureManager>&)>;
// Calls AProc with the registered manager; does nothing when none is registered.
void Read(const TProc& AProc);
// Calls AProc with the registered manager, nil when none is.
void Write(const TProc& AProc);
// The business objects register their manager at start-up (nil unregisters it).
void Register(const IPtr<IPmStructureManager>& AManager);
}  // namespace StructureManager
