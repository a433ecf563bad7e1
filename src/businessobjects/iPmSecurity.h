// The host's security services: classes, points and privileges with their operations, and the
// manager that logs users on and checks their rights. Implemented by the host only.
#pragma once

#include "backend/iPellam.h"

// A forward declaration is enough, because the list is only passed by pointer here; code that
// fills or reads one needs the full class.
class TStrings;

// The base type fixes the enum at one byte and the values run from ilNever = 0 to
// ilChangingPassword = 3, so the host and its callers must agree on this order.
enum TPmInteractiveLogin : uint8_t { ilNever, ilAlways, ilTryAuto, ilChangingPassword };

// Common base of classes, points and privileges, which lets one callback type receive all three
// from the enumerations. A receiver that needs more than these members must ask for the derived
// interface by its IID.
struct IPmSecurityCommon : IInterface {
  static constexpr TGUID IID = "{A1ABB544-40B8-11D1-BB67-0020AFF92537}"_guid;
  virtual String GetID() = 0;
  virtual void Delete() = 0;
  virtual void Save() = 0;
};

struct IPmSecurityClass : IPmSecurityCommon {
  static constexpr TGUID IID = "{610004E1-460F-11D1-BB67-0020AFF92537}"_guid;
  virtual String Get_Name() = 0;
  virtual Integer Get_OperationCount() = 0;
  virtual String Get_Operation(Integer AIndex) = 0;
  virtual void Set_Name(const String& AValue) = 0;
  virtual void Set_OperationCount(Integer AValue) = 0;
  virtual void Set_Operation(Integer AIndex, const String& AValue) = 0;
  // The operation's position in the list; negative when the class does not list it.
  virtual Integer GetOperationID(const TGUID& AOperation) = 0;
};

// A point is also a class: it has a name and an operation list and can be passed wherever an
// IPmSecurityClass is expected.
struct IPmSecurityPoint : IPmSecurityClass {
  static constexpr TGUID IID = "{F7F89C60-846E-11D2-9915-00E0ED0111A9}"_guid;
  virtual String Get_GroupName() = 0;
  virtual void Set_GroupName(const String& AValue) = 0;
};

// Derives from the common base and not from the class interface, so a privilege has no operations;
// accordingly PrivilegeCheck takes no access mask, while AccessCheck and PointAccessCheck do.
struct IPmSecurityPrivilege : IPmSecurityCommon {
  static constexpr TGUID IID = "{610004E5-460F-11D1-BB67-0020AFF92537}"_guid;
  virtual String Get_Name() = 0;
  virtual void Set_Name(const String& AValue) = 0;
};

// The callback of the enumerations: adds the item to EnumData, which must be the run-time
// library's interface list (EInvalidCast otherwise).
using TPmSecurityEnumFuncClass = void (*)(const IPtr<IPmSecurityCommon>& INTF, const IPtr<IInterface>& EnumData);
// Holds one static function whose signature matches TPmSecurityEnumFuncClass, so its address can
// be handed straight to the Enum methods.
class TPmSecurityEnumFunc {
 public:
  TPmSecurityEnumFunc() = delete;
  static void SecurityEnumFunc(const IPtr<IPmSecurityCommon>& INTF, const IPtr<IInterface>& EnumData);
};

struct IPmSecurityDefinitionManager : IInterface {
  static constexpr TGUID IID = "{E201C560-3EFA-11D4-A0B8-001060902721}"_guid;
  // The callback is a plain function pointer and cannot carry captured state; whatever it collects
  // has to travel through EnumData.
  virtual void EnumClasses(TPmSecurityEnumFuncClass EnumFunc, const IPtr<IInterface>& EnumData) = 0;
  virtual void EnumPoints(TPmSecurityEnumFuncClass EnumFunc, const IPtr<IInterface>& EnumData) = 0;
  virtual void EnumPrivileges(TPmSecurityEnumFuncClass EnumFunc, const IPtr<IInterface>& EnumData) = 0;
  virtual IPtr<IPmSecurityClass> CreateClass(const String& ClassID) = 0;
  virtual IPtr<IPmSecurityClass> GetClass(const String& ClassID) = 0;
  virtual void GetMaskedOperations(const String& ClassID, Integer Mask, TStrings* Operations) = 0;
  virtual IPtr<IPmSecurityPoint> CreatePoint(const String& PointID) = 0;
  virtual IPtr<IPmSecurityPoint> GetPoint(const String& PointID) = 0;
  virtual void GetPointMaskedOperations(const String& PointID, Integer Mask, TStrings* Operations) = 0;
  virtual IPtr<IPmSecurityPrivilege> CreatePrivilege(const String& PrivilegeID) = 0;
  virtual IPtr<IPmSecurityPrivilege> GetPrivilege(const String& PrivilegeID) = 0;
};

// Callers reach the host through the virtual table, so the order and signatures of these methods
// are the contract; after inserting or moving one, both sides must be rebuilt.
struct IPmSecurityManager : IInterface {
  static constexpr TGUID IID = "{FFE401E0-406E-11D4-A0B8-001060902721}"_guid;
  virtual void ChangePassword(const String& ALoginName, const String& AOldPassword, const String& ANewPassword) = 0;
  // Success is the result, and two strings come back by reference. LoginID is the one that LogOut,
  // the checks and the mask queries take later, so the caller has to keep it.
  virtual bool LogOn(const String& LoginName, const String& Password, TPmInteractiveLogin AInteractive,
                     String& LoginID, String& LoggedUserName) = 0;
  virtual void LogOut(const String& LoginID) = 0;
  virtual bool AccessCheck(const String& LoginID, const String& ClassProgID, const String& ObjectProgID,
                           Integer AccessMask) = 0;
  virtual bool PointAccessCheck(const String& LoginID, const String& PointProgID, Integer AccessMask) = 0;
  virtual bool PrivilegeCheck(const String& LoginID, const String& PrivilegeProgID) = 0;
  virtual Integer GetAccessMask(const String& LoginID, const String& ClassProgID, const String& ObjectProgID) = 0;
  virtual Integer GetPointAccessMask(const String& LoginID, const String& PointProgID) = 0;
  virtual bool GetTableAcces(const String& LoginID, const String& TableName, bool IsExecute) = 0;
  virtual void FreeMasksFromMemory(const String& LoginID, const String& ClassProgID) = 0;
  // Leads from a LoginID to the UserID that the name, login name, e-mail and phone queries expect.
  virtual String GetUserID(const String& LoginID) = 0;
  virtual String GetUserName(const String& UserID) = 0;
  virtual String GetUserLoginName(const String& UserID) = 0;
  virtual String GetUserEMail(const String& UserID) = 0;
  virtual String GetGroupName(const String& GroupID) = 0;
  virtual String GetObjectName(const String& AClassProgID, const String& AObjectProgID) = 0;
  virtual String GetWhyNotAccess(const String& LoginID, const String& ClassProgID, const String& ObjectProgID,
                                 Integer AccessMask) = 0;
  virtual String GetPointWhyNotAccess(const String& LoginID, const String& PointProgID, Integer AccessMask) = 0;
  virtual String GetAccessibleObjects(const String& LoginID, const String& ClassProgID, Integer Mask) = 0;
  virtual void GetUsers(TStrings* AStrings) = 0;
  virtual void GetGroups(TStrings* AStrings) = 0;
  virtual void GetUsersLoginNames(TStrings* AStrings) = 0;
  virtual String GetUserPhoneNumber(const String& UserID, Integer TelNumber) = 0;
  // Unlike LogOn it has no LoginID output; only LoggedUserName comes back by reference, beside the
  // String result.
  virtual String VerifyUser(const String& LoginName, const String& APassword, TPmInteractiveLogin AInteractive,
                            String& LoggedUserName) = 0;
  virtual void GetUsersNames(TStrings* AStrings) = 0;
};
