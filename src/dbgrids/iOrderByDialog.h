// The host's order-by dialog, fetched by class identifier for each call.
#pragma once

#include "sys/system/Interfaces.h"

// Names suffice here: the types appear below just behind pointers, references or IPtr.
struct IPmDynamicSQL;
struct IPmDatasetProvider;
struct IPmObjectSpace;
struct IPmContext;
class TCustomForm;
class TWinControl;
class TStrings;
class TStringList;

// Calls go through the virtual table of an object made by the host, so the order and the
// signatures of the methods must match on both sides.
struct IPmOrderByDialog : IInterface {
  static constexpr TGUID IID = "{88F94AA4-B0DA-414D-AEF9-3F157322B860}"_guid;
  virtual bool Execute(const IPtr<IPmDynamicSQL>& ADynSQL, TCustomForm* AParentForm, TWinControl* AParentControl,
                       TStrings* AReportOrderParams, const String& ASortKeysSource) = 0;
  // Takes a provider and an object space where the first overload takes dynamic SQL; the remaining
  // parameters are the same.
  virtual bool Execute(IPmDatasetProvider* AProvider, const IPtr<IPmObjectSpace>& AObjectSpace,
                       TCustomForm* AParentForm, TWinControl* AParentControl, TStrings* AReportOrderParams,
                       const String& ASortKeysSource) = 0;
  // The sorted columns and the direction are non-const references, so the caller passes variables,
  // set beforehand, that may come back changed.
  virtual bool ExecuteMemoryDialog(const IPtr<IPmContext>& AContext, String& ASortedColumns, bool& ADescending,
                                   TStringList* AllColumns, TWinControl* WParent) = 0;
};

class CFxOrderByDialog {
 public:
  // Names the class to create; the IID above names the interface then asked of it.
  static constexpr TGUID CLSID = "{F2DA4D70-9316-4B90-AA92-630D6043FD06}"_guid;
  CFxOrderByDialog() = delete;
  static bool Execute(const IPtr<IPmDynamicSQL>& ADynSQL, TCustomForm* AParentForm, TWinControl* AParentControl,
                      TStrings* AReportOrderParams, const String& ASortKeysSource);
  static bool Execute(IPmDatasetProvider* AProvider, const IPtr<IPmObjectSpace>& AObjectSpace,
                      TCustomForm* AParentForm, TWinControl* AParentControl, TStrings* AReportOrderParams,
                      const String& ASortKeysSource);
  static bool ExecuteMemoryDialog(const IPtr<IPmContext>& AContext, String& ASortedColumns, bool& ADescending,
                                  TStringList* AllColumns, TWinControl* WParent);
};
