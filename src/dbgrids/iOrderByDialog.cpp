/*
 * Passes three kinds of order-by request on to the host's dialog object and returns its answer
 * unchanged. The object comes from CreateHostObject, which raises an error instead of giving null,
 * so the calls go straight through the pointer. Nothing is kept between calls.
 */
#include "dbgrids/iOrderByDialog.h"

#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "dbgrids/iGridFindDialog.h"
#include "dynsql/iDynamicSQL.h"

bool CFxOrderByDialog::Execute(const IPtr<IPmDynamicSQL>& ADynSQL, TCustomForm* AParentForm,
                               TWinControl* AParentControl, TStrings* AReportOrderParams,
                               const String& ASortKeysSource) {
  // The temporary pointer lives to the end of the full expression and so holds the dialog object
  // until Execute returns.
  return CreateHostObject<IPmOrderByDialog>(CLSID)->Execute(ADynSQL, AParentForm, AParentControl, AReportOrderParams,
                                                            ASortKeysSource);
}

bool CFxOrderByDialog::Execute(IPmDatasetProvider* AProvider, const IPtr<IPmObjectSpace>& AObjectSpace,
                               TCustomForm* AParentForm, TWinControl* AParentControl, TStrings* AReportOrderParams,
                               const String& ASortKeysSource) {
  return CreateHostObject<IPmOrderByDialog>(CLSID)->Execute(AProvider, AObjectSpace, AParentForm, AParentControl,
                                                            AReportOrderParams, ASortKeysSource);
}

// ASortedColumns and ADescending go through by reference, so changes by the dialog reach the
// caller.
bool CFxOrderByDialog::ExecuteMemoryDialog(const IPtr<IPmContext>& AContext, String& ASortedColumns,
                                           bool& ADescending, TStringList* AllColumns, TWinControl* WParent) {
  return CreateHostObject<IPmOrderByDialog>(CLSID)->ExecuteMemoryDialog(AContext, ASortedColumns, ADescending,
                                                                        AllColumns, WParent);
}
