// What a business object and its per-object extensions say to each other: the extension
// contracts the platform implements, and the host's side that they call. The host's business
// objects keep their extensions and call them at fixed points of their life.
#pragma once

#include "backend/iObjectSpaces.h"

class TPmParameter;
class TStream;

// Made once per business class; prepares each object of the class.
struct IPmBOFactoryExtension : IInterface {
  static constexpr TGUID IID = "{E69FF5D7-4099-4328-930F-7C4EC10375FC}"_guid;
  // AObj is the object itself (not counted by its extensions).
  virtual void InitObject(IInterface* AObj) = 0;
  virtual void RegisterStructure(const TGUID& AClassID) = 0;
};

// A field that an extension keeps for its object. Field operations answer only for the
// extension's own code, so the object asks its extensions in turn.
struct IPmBOStructureExtension : IInterface {
  static constexpr TGUID IID = "{41A68085-493E-4DCB-80BA-5D29050A5BA1}"_guid;
  virtual void Initialize() = 0;
  virtual void InitNewIdentity() = 0;
  virtual void AfterConnect() = 0;
  virtual void BeforeSaveBlock() = 0;
  virtual bool AllowDateValidate(Integer ACode, bool& AValue) = 0;
  virtual bool GetFieldValue(Integer ACode, TPmParameter* AValue) = 0;
  virtual bool SetFieldValue(Integer ACode, TPmParameter* AValue) = 0;
  virtual bool HasField(Integer ACode) = 0;
  virtual IPtr<IPmBusinessMoniker> ResolveReference(Integer ACode) = 0;
  virtual bool GetFieldRollInfo(Integer ACode, TGUID& ARollClassID, Integer& ARollMask) = 0;
};

struct IPmBOValidationExtension : IInterface {
  static constexpr TGUID IID = "{9F0B2B7E-14F5-44E1-9619-F23DEB72013F}"_guid;
  virtual bool Validate() = 0;
  virtual bool FieldValidate(Integer ACode) = 0;
};

// Copies related data from another object; the reserved slots are the host's.
struct IPmBOAssignFunc : IInterface {
  static constexpr TGUID IID = "{6895D413-1981-482A-B539-E261346EFF88}"_guid;
  virtual TGUID GetID() = 0;
  virtual void AssignFuncReserved2() = 0;
  virtual void AssignFuncReserved3() = 0;
  virtual bool GetEnabled() = 0;
  virtual void AssignFuncReserved5() = 0;
  virtual void AssignFrom(const IPtr<IPmBusinessObject>& ASource) = 0;
  virtual void TakeOverState(const IPtr<IPmBOAssignFunc>& ASource) = 0;
  virtual void SaveRelatedObjects() = 0;
};

struct IPmBOAssignExtension : IInterface {
  static constexpr TGUID IID = "{0EC2BEB3-1493-428F-8ABC-FA19829B53C3}"_guid;
  virtual void AddAssignFunc(const IPtr<IPmBOAssignFunc>& AAssignFunc) = 0;
  virtual void Assign(const IPtr<IPmBusinessObject>& ASource) = 0;
  virtual void SaveRelatedObjectsFromAssign() = 0;
  virtual IPtr<IPmBOAssignFunc> GetAssignFunc(Integer AIndex) = 0;
  virtual Integer GetCount() = 0;
  virtual IPtr<IPmBOAssignFunc> FindAssignFunc(const TGUID& AID) = 0;
};

// --- the host's side ---

// Asked of the object beside IPmBusinessObject, which answers everything else.
struct IPmBusinessObjectExtensionInternals : IInterface {
  static constexpr TGUID IID = "{BF7A4E3E-D470-4501-9D44-DDA2CC00CB1F}"_guid;
  // A moniker owned by the object.
  virtual IPtr<IPmBusinessMoniker> CreateOwnedCachedMoniker(Integer AMonID, const TGUID& ACLSID,
                                                            const String& AName) = 0;
  // Marks the object changed (osUpdated).
  virtual void SetUpdated() = 0;
};

struct IPmBOExtensionQuery : IInterface {
  static constexpr TGUID IID = "{91C37461-6F65-421F-8A7B-D35C22B799B6}"_guid;
  virtual bool FindExtension(const TGUID& AIID, IPtr<IInterface>& AExt) = 0;
};

struct IPmBOExtensionHost : IInterface {
  static constexpr TGUID IID = "{4CBBA8EB-74AC-447B-8F9D-CD58A874AC03}"_guid;
  // The object keeps AExt, answers for its interfaces and calls its life-cycle operations.
  virtual void AddExtension(const IPtr<IInterface>& AExt) = 0;
};

struct IPmBODateTimeSource : IInterface {
  static constexpr TGUID IID = "{BB1D4AA0-547A-11D5-A0BB-001060902721}"_guid;
  virtual void DateTimeSourceReserved1() = 0;
  virtual void DateTimeSourceReserved2() = 0;
  virtual void DateTimeSourceReserved3() = 0;
  virtual void DateTimeSourceReserved4() = 0;
  virtual void DateTimeSourceReserved5() = 0;
  virtual void DateTimeSourceReserved6() = 0;
  // The date and time to stamp.
  virtual TDateTime GetStampDateTime() = 0;
};

struct IPmMonikerIdentity : IInterface {
  static constexpr TGUID IID = "{5B0190E0-BCCA-11D1-950D-0000E8D78F59}"_guid;
  // The moniker then stands for AObject (the callers pass 0 as flags).
  virtual void BindObject(const IPtr<IPmBusinessObject>& AObject, Integer AFlags) = 0;
  virtual void SetOID(const String& AOID) = 0;
  // The moniker then stands for the object AMoniker stands for.
  virtual void TakeOver(const IPtr<IPmBusinessMoniker>& AMoniker) = 0;
};

struct IPmBOHashData : IInterface {
  static constexpr TGUID IID = "{F88E73CC-8621-4496-9AA7-D03B831C4645}"_guid;
  // The object's data to fingerprint; the stream stays the object's.
  virtual TStream* GetHashData() = 0;
};

struct TPmBOFieldRollParams;

// The object's field services: codes of its fields, the texts of linked objects' fields, the
// link check, and what a roll edit of a link field asks (roll class, forced flag, roll
// parameters, the request and its result). Hosts that only check links answer the rest as
// nothing found.
struct IPmBusinessFieldServices : IInterface {
  static constexpr TGUID IID = "{553C11C0-030B-11D3-9916-00E0ED0111A9}"_guid;
  virtual Integer GetLinkFieldCode(const String& ALinkFieldName) { return -1; }
  // The object that holds the field of the dotted path AFieldName; AFieldName becomes the
  // last field's name. Nil when the path leads nowhere.
  virtual IPtr<IPmBusinessObject> ResolveFieldPath(String& AFieldName) { return nullptr; }
  // The roll class and security mask of the link field ACode; False when it has none.
  virtual bool GetFieldRollClassID(Integer ACode, TGUID& AClassID, Integer& ASecurityMask) { return false; }
  virtual bool IsFieldForced(Integer ACode) { return false; }
  // Adds the field's roll filter to AParams; False when the field has none.
  virtual bool FillFieldRollParams(Integer ACode, TPmBOFieldRollParams& AParams) { return false; }
  virtual void FieldRollRequest(Integer ACode, const TPmBOFieldRollParams& AParams, TPmValidate AType) {}
  virtual void FieldRollValidated(Integer ACode, bool AResult, const TPmBOFieldRollParams& AParams,
                                  TPmValidate AType) {}
  // The display text of the field APath of the object linked by the link field ACode.
  virtual void GetLinkedFieldText(String& AText, Integer ACode, const String& APath) { AText.clear(); }
  virtual bool CheckLinkField(Integer ACode, bool AFull) = 0;
};
// The name its link-check users know it by.
using IPmBOLinkFieldCheck = IPmBusinessFieldServices;
