// The catalogue of security operations, the permission check that the grids, forms and agendas
// ask before they offer an operation, and the system-event hook through which the host's
// service script may change such an answer.
#pragma once

#include "businessobjects/iPmSecurity.h"
#include "sys/system/Variant.h"

// The operation's Czech name; "Nedefinováno" for an operation the catalogue does not know.
String GetOperationName(const TGUID& AOperation);
// Replaces or appends the name; an empty name removes the entry.
void SetOperationName(const TGUID& AOperation, const String& AName);
// The number of operations in the catalogue and the one at a position, in registration order.
Integer OperationCount();
std::pair<TGUID, String> OperationAt(Integer AIndex);

// PmError 3105 "SecurityPointNotFound" (esFatal) when the point is unknown or the manager fails.
IPtr<IPmSecurityPoint> GetSecurityPoint(const IPtr<IPmSecurityDefinitionManager>& ADefinitionManager,
                                        const TGUID& APoint);
Integer GetSecurityOperationIndex(const IPtr<IPmContext>& AContext, const String& APackedPoint,
                                  const TGUID& AOperation);
// Whether the context's user may perform the operation on the point. A point the definitions
// do not have, or an operation it does not list, allows; a definition or security manager that
// raises refuses; the service script's hook then may change the answer. A lost connection
// (ETCPDisconnected) passes to the caller.
bool CanPerformOperation(const IPtr<IPmContext>& AContext, const TGUID& APoint, const TGUID& AOperation);
bool CanPerformOperationPacked(const IPtr<IPmContext>& AContext, const String& APackedPoint,
                               const TGUID& AOperation);
// "group->point->operation"; empty when the point cannot be read.
String GetSecurityOperationPath(const IPtr<IPmContext>& AContext, const String& APackedPoint,
                                const TGUID& AOperation);
// Runs the hook AEventName of the host's service script with the context put in front of
// AParams; what the script leaves in the elements comes back in AParams. Only while scripting
// is on and the script exists.
void FireSysEventHook(const IPtr<IPmContext>& AContext, const String& AEventName, Variant& AParams);
NativeInt PointerToNativeInt(const void* APointer);

extern const Char* const rsUndefinedOperation;  // "Nedefinováno"
inline constexpr TGUID cSysEventHookScript = "{8B2397C0-C192-4934-B8EC-FED1CF7AABF4}"_guid;
inline const Char* const cCanPerformOperationHook = u"_CanBasePerformOperation_Hook";

void InitializeSecurityOperations();
void FinalizeSecurityOperations();
