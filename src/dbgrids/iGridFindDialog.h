// The host's find dialog of the grids, fetched by class identifier for each call.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmContext;

struct IPmGridFindDialog : IInterface {
  static constexpr TGUID IID = "{E574ED1F-A4A4-41B8-808A-EFC8D70B8997}"_guid;
  virtual void ExecuteDBGridFindDialog(const IPtr<IPmContext>& AContext, TObject* AGrid, const String& AAddFields) = 0;
  virtual void ExecuteMultiGridFindDialog(TObject* AGrid) = 0;
};

class CFxGridFindDialog {
 public:
  static constexpr TGUID CLSID = "{D551BB27-A2AB-44E0-BA8F-71C25A1C705A}"_guid;
  CFxGridFindDialog() = delete;
  static void ExecuteDBGridFindDialog(const IPtr<IPmContext>& AContext, TObject* AGrid, const String& AAddFields);
  static void ExecuteMultiGridFindDialog(TObject* AGrid);
};

// The object the host's object service makes from AClassID, as interface I; a missing
// service, class or interface raises the interface-cast error.
IPtr<IInterface> CreateHostObjectRaw(const TGUID& AClassID);
template <class I>
IPtr<I> CreateHostObject(const TGUID& AClassID) {
  return AsIntf<I>(CreateHostObjectRaw(AClassID));
}
