// Late-bound calls by member name (the automation contract): a member's identifier is asked
// by name, then the member is invoked as a method, a property read or a property write with
// its arguments in reverse order. No automation server exists here; hosts may implement it.
#pragma once

#include <cstdint>

#include "sys/system/Interfaces.h"
#include "sys/system/Variant.h"

constexpr uint16_t DISPATCH_METHOD = 0x1, DISPATCH_PROPERTYGET = 0x2, DISPATCH_PROPERTYPUT = 0x4,
                   DISPATCH_PROPERTYPUTREF = 0x8;
constexpr int32_t DISPID_PROPERTYPUT = -3;
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);

struct TDispParams {
  Variant* rgvarg = nullptr;  // the arguments, last first
  int32_t* rgdispidNamedArgs = nullptr;
  uint32_t cArgs = 0;
  uint32_t cNamedArgs = 0;
};

// What a failing member reports beside its result code.
struct TExcepInfo {
  String Source;
  String Description;
  String HelpFile;
};

struct IDispatch : IInterface {
  static constexpr TGUID IID = "{00020400-0000-0000-C000-000000000046}"_guid;
  virtual HRESULT GetIDsOfNames(const String& AName, uint32_t ALocale, int32_t* ADispID) = 0;
  virtual HRESULT Invoke(int32_t ADispID, uint32_t ALocale, uint16_t AFlags, TDispParams& AParams, Variant* AResult,
                         TExcepInfo* AExcepInfo) = 0;
};
