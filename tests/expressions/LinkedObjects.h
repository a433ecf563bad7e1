// A small host for references into business objects: stored rows of business classes by OID,
// an object space that creates and loads their objects (counting both, failing a load on
// request) and objects that read their fields with data protection.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "appservices/iAppContextGlobal.h"
#include "backend/support/FakeBusinessStubs.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/Strings.h"

// Keeps business objects in memory for tests: a TLinkWorld holds a parameter tree per OID and the
// sets that steer refusals, Space() wraps it in an object space, and the objects made there point
// back at the same world. A successful load only stores the OID in the object; each later read
// looks the row up again, so rows and flags changed after a load still take effect. Spaces and
// objects hold the world by raw pointer, so it must outlive them.
struct TLinkWorld {
  static constexpr TGUID Firm = "{5D0E3B61-1B7A-4C0E-9C51-0F3A1B2C3D41}"_guid;
  static constexpr TGUID Person = "{5D0E3B61-1B7A-4C0E-9C51-0F3A1B2C3D42}"_guid;

  // Field values of each stored OID.
  std::map<String, TOwned<TPmParameters>> Rows;
  std::set<String> FailLoad, Invalid;  // OIDs
  std::set<String> Denied;             // field names
  std::vector<String> Loads;           // OIDs in load order
  std::map<String, int> Creates;       // by packed class

  // The map lookup inserts an empty owner for a new OID and the tree is made here. Objects look
  // rows up with find instead, so reading an unknown OID adds no row.
  TPmParameters* Row(const String& AOID) {
    auto& r = Rows[AOID];
    if (!r) r.reset(New<TPmParameters>());
    return r.get();
  }
  // The returned pointer is the parameter added to the row, so a value set through it is what the
  // objects later read.
  TPmParameter* Put(const String& AOID, TPmDataType AType, const String& AName) {
    TPmParameter* p = TPmParameter::CreateFromDataType(AType, AName);
    Row(AOID)->Add(p);
    return p;
  }
  // A class that was not created yet gives 0, because the map lookup inserts a zero entry.
  int CreatesOf(const TGUID& AClass) { return Creates[ZOZGuid::Pack(AClass)]; }
  IPtr<IPmObjectSpace> Space();
};

class TLinkedObject : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>> {
 public:
  explicit TLinkedObject(TLinkWorld* AWorld) : fWorld(AWorld) {}
  String GetOID() override { return fOID; }
  TPmBusinessObjectStates GetState() override {
    return fWorld->Invalid.count(fOID) ? ObjectStateBit(osInvalid) : TPmBusinessObjectStates(0);
  }
  void Load(const String& AOID, TPmParameters*) override {
    // Recorded before the failure check, so a refused load appears in Loads too, while the object
    // keeps its former OID.
    fWorld->Loads.push_back(AOID);
    if (fWorld->FailLoad.count(AOID)) throw PmError(7, u"cannot load " + AOID, esSerious);
    fOID = AOID;
  }
  // Makes an empty parameter of the stored type; null tells the caller that the object has no such
  // field.
  TPmParameter* CreateFieldParamRec(const String& AName) override {
    TPmParameter* f = Field(AName);
    return f ? TPmParameter::CreateFromDataType(f->DataType(), AName) : nullptr;
  }
  void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes, bool AIgnoreDataProtection) override {
    Read(AParam, AIgnoreDataProtection);
  }
  TPmBusinessFieldDescRecord GetFieldDescription(const String& AName) override {
    TPmBusinessFieldDescRecord d;
    d.Name = AName;
    if (TPmParameter* f = Field(AName)) d.DataType = f->DataType();
    return d;
  }
  void GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) override {
    for (Integer i = 0; i < AParams->Count(); ++i) Read(AParams->GetParam(i), AIgnoreDataProtection);
  }

 private:
  // Names as stored, dots and all (a path is the object's own business).
  TPmParameter* Field(const String& AName) {
    // An OID without a stored row loads without an error and gives an object that has no fields.
    auto it = fWorld->Rows.find(fOID);
    if (it == fWorld->Rows.end()) return nullptr;
    for (Integer i = 0; i < it->second->Count(); ++i)
      if (SameText(it->second->GetParam(i)->Name(), AName)) return it->second->GetParam(i);
    return nullptr;
  }
  // Protection is checked before the lookup, so a denied name is refused even if the row lacks it.
  // An unknown field leaves the parameter as it was.
  void Read(TPmParameter* AParam, bool AIgnoreDataProtection) {
    if (!AIgnoreDataProtection && fWorld->Denied.count(AParam->Name())) throw EDataProtection(u"denied " + AParam->Name());
    if (TPmParameter* f = Field(AParam->Name())) AParam->Assign(f);
  }
  TLinkWorld* fWorld;
  String fOID;
};

class TLinkSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>> {
 public:
  explicit TLinkSpace(TLinkWorld* AWorld) : fWorld(AWorld) {}
  IPtr<IPmBusinessObject> CreateObject(const TGUID& AClass) override {
    // Load() below comes through here as well, so a load that fails still counts as a creation.
    ++fWorld->Creates[ZOZGuid::Pack(AClass)];
    return IPtr<IPmBusinessObject>(New<TLinkedObject>(fWorld));
  }
  IPtr<IPmBusinessObject> Load(const TGUID& AClass, const String& AOID, bool, TPmSupportsBOCaching) override {
    IPtr<IPmBusinessObject> o = CreateObject(AClass);
    o->Load(AOID, nullptr);
    return o;
  }
  IPtr<IPmApplicationContext> GetAppContext() override { return GetGlobalApplicationContext(); }

 private:
  TLinkWorld* fWorld;
};

// Defined down here because New needs the complete TLinkSpace, which itself uses TLinkWorld.
inline IPtr<IPmObjectSpace> TLinkWorld::Space() { return IPtr<IPmObjectSpace>(New<TLinkSpace>(this)); }
