/*
 * Forwards the grids' find requests to a dialog object obtained from the class factory behind the
 * global application context, asking for it again on each call.
 */
#include "dbgrids/iGridFindDialog.h"

#include "appservices/iAppContextGlobal.h"
#include "backend/iClassFactory.h"
#include "backend/iPellam.h"

IPtr<IInterface> CreateHostObjectRaw(const TGUID& AClassID) {
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  // Both null checks end in the same error, so a returned pointer can be used without a test.
  if (!context) RaiseIntfCastError();
  IPtr<IInterface> made = AsIntf<IPmClassFactory>(context)->CreateObject(AClassID);
  if (!made) RaiseIntfCastError();
  return made;
}

void CFxGridFindDialog::ExecuteDBGridFindDialog(const IPtr<IPmContext>& AContext, TObject* AGrid,
                                                const String& AAddFields) {
  CreateHostObject<IPmGridFindDialog>(CLSID)->ExecuteDBGridFindDialog(AContext, AGrid, AAddFields);
}

void CFxGridFindDialog::ExecuteMultiGridFindDialog(TObject* AGrid) {
  CreateHostObject<IPmGridFindDialog>(CLSID)->ExecuteMultiGridFindDialog(AGrid);
}
