// The least of the business objects that the backend needs: the object space, its dummy
// objects and the fields structures of business classes (their field records are in
// iBusinessFields.h). The business objects implement them; the backend only asks.
#pragma once

#include <functional>

#include "backend/iBusinessFields.h"
#include "backend/iPellam.h"
#include "runtime/iAppContext.h"

struct IPmObjectSpace : IInterface {
  static constexpr TGUID IID = "{2E7B9C41-6D0A-4F85-B3E2-91C4A7D05F18}"_guid;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
  virtual IPtr<IConnectionItem> GetConnection() = 0;
  virtual IPtr<IInterface> GetDummyObject(const TGUID& classId) = 0;
};

// What a dummy object tells of its business class.
struct IPmBusinessObject : IInterface {
  static constexpr TGUID IID = "{6B1F0D3A-27C4-4E59-9A1E-5C8D2F7B3E40}"_guid;
  virtual TGUID GetPersistCLSID() = 0;
};

struct IPmBOFieldsStructure : IInterface {
  static constexpr TGUID IID = "{A4C2E81F-3B6D-4F07-8E95-1D7C0B2A6F38}"_guid;
  // Letter case of the name is ignored; the record stays the structure's.
  virtual bool FindDescByName(const String& name, PPmBusinessFieldDescRecord& desc) = 0;
};

struct IPmStructureManager : IInterface {
  static constexpr TGUID IID = "{F0D93B27-6A4E-4C1B-B8D5-72E19C4A0B63}"_guid;
  // The class's fields structure as the interface iid, made on the first request.
  virtual void GetStructure(const TGUID& classId, const TGUID& iid, void** obj) = 0;
};

// The persistent class of a business class, asked of its dummy object in the space.
TGUID GetPersistCLSID(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId);

namespace StructureManager {
// Calls proc with the registered manager; does nothing when none is registered.
void Read(const std::function<void(const IPtr<IPmStructureManager>&)>& proc);
// The business objects register their manager at start-up (nil unregisters it).
void Register(const IPtr<IPmStructureManager>& manager);
}  // namespace StructureManager
