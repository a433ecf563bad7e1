// The filters of a browse list bound to a package data set. The browse lists belong to dynamic
// SQL above; the package data sets below it keep and dispose of them through this contract.
#pragma once

#include "backend/iObjectSpaces.h"
#include "sys/system/VarRec.h"

class TPmMonikerPackage;
class TPmParameters;

// The filter object a package data set keeps.
struct IPmRollFilters : IInterface {
  static constexpr TGUID IID = "{8E6386CC-30A3-42D2-83F3-DFF80443F204}"_guid;
  virtual bool SetupFilters(TPmParameters* AParams) = 0;
  virtual bool FilterCookie(Integer ACookie) = 0;
  virtual bool GetIsActive() = 0;
  virtual void ReloadData() = 0;
  virtual TPmOnGetObjectSpaceEvent GetOnGetObjectSpace() = 0;
  virtual void SetOnGetObjectSpace(const TPmOnGetObjectSpaceEvent& AValue) = 0;
  virtual void ExchangePackage(TPmMonikerPackage* APackage) = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  virtual String GetCookie_OID() = 0;
  virtual TPmMonikerPackage* GetPackage() = 0;
  virtual Integer GetCookie() = 0;
  virtual TPmParameters* GetSetupParams() = 0;
  virtual void Change() = 0;
  virtual void WaitWinStart(const String& AText) = 0;
  virtual void WaitWinStart(const String& AText, TOpenArray AParams) = 0;
  virtual void WaitWinChangeText(const String& AText) = 0;
  virtual void WaitWinChangeText(const String& AText, TOpenArray AParams) = 0;
  virtual void WaitWinStop() = 0;
};
