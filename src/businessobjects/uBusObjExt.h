// Fields and checks that every business class may take on: the audit fields (who created and
// last corrected a record, and when), the data hash, named field infos, and assign functions.
// A business class calls CFxBOExt while it defines itself; its objects keep the per-object
// extensions and call them at fixed points of their life.
#pragma once

#include <vector>

#include "businessobjects/iBusinessObjectExtensions.h"

// Describes one named field of an object: how it is addressed, labelled, sized and formatted, plus
// a check of its own in Validate. Such an info is handed to an object through
// CFxBOExt::AddFieldInfo and looked up again by name with FindFieldInfo or GetFieldInfo.
struct IPmFieldInfo : IInterface {
  static constexpr TGUID IID = "{3D002346-B077-4BB1-BB41-63C7FFC91269}"_guid;
  virtual Integer GetCode() = 0;
  virtual String GetName() = 0;
  virtual String GetDisplayLabel() = 0;
  virtual Integer GetSize() = 0;
  virtual Integer GetPrecision() = 0;
  virtual Integer GetDisplayPrecision() = 0;
  virtual String GetDisplayFormat() = 0;
  virtual bool Validate() = 0;
};

// Keeps an object's field infos and finds them by name. TPmFieldInfoExtension implements it
// together with IPmBOValidationExtension, so the extension that stores the infos is also the one
// asked to validate a field by its code.
struct IPmFieldInfoExtension : IInterface {
  static constexpr TGUID IID = "{05697D2C-FC0F-4816-A91F-278193DD3DD1}"_guid;
  virtual void AddField(const IPtr<IPmFieldInfo>& AField) = 0;
  virtual IPtr<IPmFieldInfo> FindField(const String& AName) = 0;
  virtual IPtr<IPmFieldInfo> GetField(const String& AName) = 0;
};

class TPmFieldExtension;
// Makes the per-object extension of a field.
using TPmFieldExtensionClass = IPtr<IPmBOStructureExtension> (*)(IInterface* AObj, Integer AFieldCode);

// The class-level half of a field extension. It holds its own copy of the field's description and
// the function that makes the per-object half, a TPmFieldExtension descendant.
class TPmFieldFactoryExtension : public TImplements<TInterfacedObject, IPmBOFactoryExtension> {
  PM_CLASS(TPmFieldFactoryExtension, TImplements<TInterfacedObject, IPmBOFactoryExtension>)
 public:
  TPmFieldFactoryExtension(TPmFieldExtensionClass AExtensionClass, const TPmBusinessFieldDescRecord& AField)
      : fExtensionClass(AExtensionClass), fField(AField) {}
  void InitObject(IInterface* AObj) override;
  void RegisterStructure(const TGUID& AClassID) override;
  const TPmBusinessFieldDescRecord& Field() const { return fField; }

 private:
  // A plain function pointer carries no state, so all a new extension learns from its maker comes
  // in the two arguments, the object and the field code.
  TPmFieldExtensionClass fExtensionClass;
  TPmBusinessFieldDescRecord fField;
};

// Base for an extension that adds one field to an object. The life-cycle hooks do nothing and the
// field calls answer false or nil, so a descendant overrides just those that concern it. HasField
// is the exception: it already answers true for fFieldCode.
class TPmFieldExtension : public TImplements<TInterfacedObject, IPmBOStructureExtension> {
  PM_CLASS(TPmFieldExtension, TImplements<TInterfacedObject, IPmBOStructureExtension>)
 public:
  TPmFieldExtension(IInterface* AObj, Integer AFieldCode);
  void Initialize() override {}
  void InitNewIdentity() override {}
  void AfterConnect() override {}
  void BeforeSaveBlock() override {}
  // A false answer leaves the reference parameter as it came in, so a caller must look at the
  // result before it uses the value. GetFieldRollInfo below keeps the same rule.
  bool AllowDateValidate(Integer, bool&) override { return false; }
  bool GetFieldValue(Integer, TPmParameter*) override { return false; }
  bool SetFieldValue(Integer, TPmParameter*) override { return false; }
  bool HasField(Integer ACode) override { return ACode == fFieldCode; }
  IPtr<IPmBusinessMoniker> ResolveReference(Integer) override { return nullptr; }
  bool GetFieldRollInfo(Integer, TGUID&, Integer&) override { return false; }

 protected:
  // The object's side for extensions; the object outlives its extensions.
  IPmBusinessObjectExtensionInternals* Obj();
  IPmBusinessObject* BusinessObject();
  bool IsNew();
  TDateTime StampDateTime();
  // The object holds its extensions, so a counted reference back to it would form a cycle and
  // neither side would be released.
  IInterface* fObj;  // not counted
  Integer fFieldCode;
};

// Keeps one date and time for the object. Zero is the starting value and also what a new identity
// goes back to.
class TPmDateTimeExtension : public TPmFieldExtension {
  PM_CLASS(TPmDateTimeExtension, TPmFieldExtension)
 public:
  using TPmFieldExtension::TPmFieldExtension;
  // Written straight to the field and not through SetValue, so resetting the stamp does not mark
  // the object updated.
  void InitNewIdentity() override { fValue = TDateTime{0}; }
  bool AllowDateValidate(Integer ACode, bool& AValue) override;
  bool GetFieldValue(Integer ACode, TPmParameter* AValue) override;
  bool SetFieldValue(Integer ACode, TPmParameter* AValue) override;
  TDateTime Value() const { return fValue; }
  // Marks the object updated only on a change.
  void SetValue(TDateTime AValue);

 protected:
  TDateTime fValue{0};
};

// Keeps one text for the object, empty until something sets it.
class TPmStringExtension : public TPmFieldExtension {
  PM_CLASS(TPmStringExtension, TPmFieldExtension)
 public:
  using TPmFieldExtension::TPmFieldExtension;
  // Goes through SetValue, unlike the reset of the date extension, so a reset text takes the same
  // path as any other change of value.
  void InitNewIdentity() override { SetValue(String()); }
  bool GetFieldValue(Integer ACode, TPmParameter* AValue) override;
  bool SetFieldValue(Integer ACode, TPmParameter* AValue) override;
  const String& Value() const { return fValue; }
  void SetValue(const String& AValue);

 protected:
  String fValue;
};

// Keeps a link to another business object as a moniker. There are two ways to change it:
// SetValue_ID counts as an edit of the object, while SetOID moves the link quietly and suits
// resets and stamps. The validation interface is added on top of the field extension so that the
// link can be checked as a field.
class TPmBusinessMonikerExtension : public TImplements<TPmFieldExtension, IPmBOValidationExtension> {
  PM_CLASS(TPmBusinessMonikerExtension, TImplements<TPmFieldExtension, IPmBOValidationExtension>)
 public:
  using TImplements::TImplements;
  void Initialize() override;
  // An ID of ten zeros takes the place of the old link. Its length matches the size of 10 that
  // TPmStructure gives to object link fields.
  void InitNewIdentity() override { SetOID(u"0000000000"); }
  void AfterConnect() override;
  bool GetFieldValue(Integer ACode, TPmParameter* AValue) override;
  bool SetFieldValue(Integer ACode, TPmParameter* AValue) override;
  IPtr<IPmBusinessMoniker> ResolveReference(Integer ACode) override;
  bool GetFieldRollInfo(Integer ACode, TGUID& ARollClassID, Integer& ARollMask) override;
  // Nothing is checked for the object as a whole; the link is checked in FieldValidate, which
  // knows the field code.
  bool Validate() override { return true; }
  bool FieldValidate(Integer ACode) override;

  const IPtr<IPmBusinessMoniker>& Value_ID() const { return fValue_ID; }
  // The moniker takes over AValue's object and marks the object updated, when the ID differs.
  void SetValue_ID(const IPtr<IPmBusinessMoniker>& AValue);
  // Virtual, as is GetRollClassID, so that a descendant can link to another class. The two
  // descendants below override neither.
  virtual TGUID GetCLSID();
  virtual TGUID GetRollClassID();

 protected:
  // The moniker stands for AOID from now on; the object is not marked updated.
  void SetOID(const String& AOID);
  // Stamps the current user, or leaves the field empty with a warning when the object space
  // has no company cache to name one.
  void StampCurrentUser();
  IPtr<IPmBusinessMoniker> fValue_ID;
};

// Does its work in BeforeSaveBlock. Until then a new object keeps the zero that the inherited
// InitNewIdentity sets.
class TPmCreatedAtExtension : public TPmDateTimeExtension {
  PM_CLASS(TPmCreatedAtExtension, TPmDateTimeExtension)
 public:
  using TPmDateTimeExtension::TPmDateTimeExtension;
  void BeforeSaveBlock() override;
};

// Shares the storage and the reset of TPmDateTimeExtension with the creation stamp and differs
// from it in what BeforeSaveBlock does.
class TPmCorrectedAtExtension : public TPmDateTimeExtension {
  PM_CLASS(TPmCorrectedAtExtension, TPmDateTimeExtension)
 public:
  using TPmDateTimeExtension::TPmDateTimeExtension;
  void BeforeSaveBlock() override;
};

// Stamps the user when the object gets its identity, in place of the inherited reset to zeros.
// BeforeSaveBlock stays empty, so a later save by another user does not change the creator.
class TPmCreatedByExtension : public TPmBusinessMonikerExtension {
  PM_CLASS(TPmCreatedByExtension, TPmBusinessMonikerExtension)
 public:
  using TPmBusinessMonikerExtension::TPmBusinessMonikerExtension;
  void InitNewIdentity() override { StampCurrentUser(); }
};

// The reverse of the creator link: a new identity starts with the inherited ID of ten zeros, and
// the work is left to BeforeSaveBlock.
class TPmCorrectedByExtension : public TPmBusinessMonikerExtension {
  PM_CLASS(TPmCorrectedByExtension, TPmBusinessMonikerExtension)
 public:
  using TPmBusinessMonikerExtension::TPmBusinessMonikerExtension;
  void BeforeSaveBlock() override;
};

// The hash lives in the inherited text field and is empty after a new identity. SHA-1 gives 20
// bytes, which Base64 turns into 28 characters, so the registered field needs at least that size.
class TPmHashSHA1Extension : public TPmStringExtension {
  PM_CLASS(TPmHashSHA1Extension, TPmStringExtension)
 public:
  using TPmStringExtension::TPmStringExtension;
  // Base64 of the SHA-1 of the object's hash data, on every save.
  void BeforeSaveBlock() override;
};

// Stores the field infos of one object in two parallel lists, one for the infos and one for their
// names.
class TPmFieldInfoExtension
    : public TImplements<TInterfacedObject, IPmBOValidationExtension, IPmFieldInfoExtension> {
  PM_CLASS(TPmFieldInfoExtension, TImplements<TInterfacedObject, IPmBOValidationExtension, IPmFieldInfoExtension>)
 public:
  void AddField(const IPtr<IPmFieldInfo>& AField) override;
  IPtr<IPmFieldInfo> FindField(const String& AName) override;
  IPtr<IPmFieldInfo> GetField(const String& AName) override;
  bool Validate() override { return true; }
  bool FieldValidate(Integer ACode) override;

 private:
  std::vector<IPtr<IPmFieldInfo>> fFields;
  // Both lists must grow together, since a name found at position 2 stands for fFields[2]. A name
  // has to be upper-cased before it is compared with these.
  std::vector<String> fNames;  // upper-cased, by position in fFields
};

// Keeps an object's assign functions in the order they were added, which is also the order of the
// indexes from 0 to GetCount() - 1.
class TPmAssignExtension : public TImplements<TInterfacedObject, IPmBOAssignExtension> {
  PM_CLASS(TPmAssignExtension, TImplements<TInterfacedObject, IPmBOAssignExtension>)
 public:
  // No check for duplicates is made, so adding the same function twice gives it two entries.
  void AddAssignFunc(const IPtr<IPmBOAssignFunc>& AAssignFunc) override { fAssignFuncs.push_back(AAssignFunc); }
  void Assign(const IPtr<IPmBusinessObject>& ASource) override;
  void SaveRelatedObjectsFromAssign() override;
  IPtr<IPmBOAssignFunc> GetAssignFunc(Integer AIndex) override;
  Integer GetCount() override { return static_cast<Integer>(fAssignFuncs.size()); }
  IPtr<IPmBOAssignFunc> FindAssignFunc(const TGUID& AID) override;

 private:
  std::vector<IPtr<IPmBOAssignFunc>> fAssignFuncs;
};

// The entry point for business classes, made of static functions alone. Those that take just a
// field code return a factory extension for a class that is defining itself; those that take an
// object work on that one object.
class CFxBOExt {
 public:
  CFxBOExt() = delete;
  static IPtr<IPmBOFactoryExtension> CreatedAt(Integer AFieldCode);
  static IPtr<IPmBOFactoryExtension> CorrectedAt(Integer AFieldCode);
  static IPtr<IPmBOFactoryExtension> CreatedBy(Integer AFieldCode);
  static IPtr<IPmBOFactoryExtension> CorrectedBy(Integer AFieldCode);
  static IPtr<IPmBOFactoryExtension> HashSHA1(Integer AFieldCode);
  static void AddFieldInfo(const IPtr<IPmBusinessObject>& AObject, const IPtr<IPmFieldInfo>& AField);
  static IPtr<IPmFieldInfo> FindFieldInfo(const IPtr<IPmBusinessObject>& AObject, const String& AFieldName);
  static IPtr<IPmFieldInfo> GetFieldInfo(const IPtr<IPmBusinessObject>& AObject, const String& AFieldName);
  static void AddAssignFunc(const IPtr<IPmBusinessObject>& AObj, const IPtr<IPmBOAssignFunc>& AAssignFunc);
  // The quantity rules of document rows (uIndivisibleQuantity).
  static IPtr<IPmFieldInfo> UnitQuantityField(const IPtr<IPmBusinessObject>& AObj, const String& AName,
                                              const String& AUnitRateField, const String& AQuantityField);
  // Takes no quantity field, unlike UnitQuantityField, and so depends on the unit rate field
  // alone.
  static IPtr<IPmFieldInfo> UnitQuantityWithOutQuantityField(const IPtr<IPmBusinessObject>& AObj, const String& AName,
                                                             const String& AUnitRateField);
  static IPtr<IPmBOValidationExtension> IndivisibleQuantityValidation(
      const IPtr<IPmBusinessObject>& AObj, const String& AQuantityField, const String& AStoreCardField,
      const String& AQUnitField, const String& AUnitRateField, const String& ARowTypeField,
      const String& AValidationMessage);
  static IPtr<IPmBOValidationExtension> TotalPriceValidation(const IPtr<IPmBusinessObject>& AObj);
};

// The user class of the audit links and the browse list that offers them.
inline constexpr TGUID PmUserClassID = "{6DD78C10-363B-11D4-A0B8-001060902721}"_guid;
inline constexpr TGUID PmUserRollClassID = "{09237860-9C07-11D3-A7E4-00E0ED0111A9}"_guid;
