// The shared rules of document rows: quantities against a store card's indivisible quantity,
// quantities in the row's unit, and the total price against unit price and quantity. Fixed-point
// work is done in millionths (a value V is the 64-bit integer of V x 1000000).
#pragma once

#include "businessobjects/iBusinessObjectExtensions.h"
#include "businessobjects/uBusObjExt.h"
#include "runtime/iZOZFloats.h"

class CFxIndivisibleQuantity {
 public:
  CFxIndivisibleQuantity() = delete;
  // AQuantity moved to a multiple of AIndivisibleQuantity x AUnitRate; unchanged for ctNone,
  // a zero multiple, a multiple already met or a negative quantity.
  static double RoundForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity, double AUnitRate,
                                            TPmRoundTypes AType);
  // True when AQuantity is such a multiple, or the multiple is zero.
  static bool TestForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity, double AUnitRate);
};

struct IPmUnitQuantityFieldInfo : IPmFieldInfo {
  static constexpr TGUID IID = "{37285565-0477-4499-AAD2-FF47DC650B63}"_guid;
  virtual bool TestForIndivisibleQuantity(double AIndivisibleQuantity) = 0;
};

// The host's side that the checks call.
// A business class that decides itself whether its rows check the indivisible quantity.
struct IPmIndivisibleQuantitySwitch : IInterface {
  static constexpr TGUID IID = "{D71D4CC8-BC1D-459C-B06E-7CF7D2E0C80A}"_guid;
  virtual bool GetCheckIndivisibleQuantity() = 0;
};
// The store card's indivisible quantity for a quantity unit.
struct IPmStoreCardIndivisibleQuantity : IInterface {
  static constexpr TGUID IID = "{275BF642-297F-11D3-9052-005004746B42}"_guid;
  virtual double GetIndivisibleQuantity(const String& AQUnit) = 0;
};
// Reads a field by code into a parameter of the caller's type.
struct IPmBOFieldValueReader : IInterface {
  static constexpr TGUID IID = "{978983EE-A77E-486D-8F3B-3E4E7FEDFBE3}"_guid;
  virtual void ReadFieldValue(Integer ACode, TPmParameter* AParam, bool AIgnoreDataProtection) = 0;
};
// A row that computes its own total price (it answers both interfaces).
struct IPmOwnTotalPriceRow : IInterface {
  static constexpr TGUID IID = "{3CACBCF2-56BD-4F5F-B86E-823CABFAB8BA}"_guid;
};
struct IPmOwnTotalPrice : IInterface {
  static constexpr TGUID IID = "{65D2126D-9AE1-4117-9634-AC52A2968699}"_guid;
  virtual void OwnTotalReserved1() = 0;
  virtual void OwnTotalReserved2() = 0;
  virtual double GetOwnTotalPrice() = 0;
};
// A row below another row: its header is the row's header.
struct IPmSubRow : IInterface {
  static constexpr TGUID IID = "{B32A8579-5497-4E87-AB00-F24A742DCE8B}"_guid;
  virtual IPtr<IPmBusinessMoniker> GetHeader() = 0;
};
// The object's report of field errors: a message (with %0:s-style places) and its texts.
struct IPmBOFieldErrors : IInterface {
  static constexpr TGUID IID = "{5C0E6A1D-2F4B-4E8A-9D3C-7B1A0E5F6D21}"_guid;
  virtual void AddFieldError(Integer ACode, const String& AMessage, const std::vector<String>& AArgs) = 0;
};

// A quantity field shown in the row's unit: its precision is the quantity's less the decimals
// of the current unit rate. The object is not counted (it holds its field infos).
class TPmUnitQuantityFieldInfo : public TImplements<TInterfacedObject, IPmUnitQuantityFieldInfo> {
  PM_CLASS(TPmUnitQuantityFieldInfo, TImplements<TInterfacedObject, IPmUnitQuantityFieldInfo>)
 public:
  TPmUnitQuantityFieldInfo(const IPtr<IPmBusinessObject>& AObj, const String& AName, const String& AUnitRateField,
                           const String& AQuantityField);
  // Also answers IPmFieldInfo, which the unit-quantity interface extends.
  bool GetInterface(const TGUID& iid, void** obj) override;
  Integer GetCode() override { return fCode; }
  String GetName() override { return fName; }
  String GetDisplayLabel() override;
  Integer GetSize() override { return fSize; }
  Integer GetPrecision() override;
  Integer GetDisplayPrecision() override { return fPrecision; }
  String GetDisplayFormat() override;
  bool Validate() override { return true; }
  bool TestForIndivisibleQuantity(double AIndivisibleQuantity) override;

 protected:
  IPmBusinessObject* fObj;
  Integer fCode = 0;
  String fName;
  String fDisplayLabel;
  bool fDisplayLabelRead = false;
  Integer fSize = 0;
  Integer fPrecision = 0;
  String fUnitRateField;
  String fQuantityField;
  Integer fQuantityPrecision = 0;
};

// The field is itself the quantity, kept to millionths.
class TPmUnitQuantityWithoutQuantityFieldInfo : public TPmUnitQuantityFieldInfo {
  PM_CLASS(TPmUnitQuantityWithoutQuantityFieldInfo, TPmUnitQuantityFieldInfo)
 public:
  TPmUnitQuantityWithoutQuantityFieldInfo(const IPtr<IPmBusinessObject>& AObj, const String& AName,
                                          const String& AUnitRateField);
};

class TPmIndivisibleQuantityValidationExtension : public TImplements<TInterfacedObject, IPmBOValidationExtension> {
  PM_CLASS(TPmIndivisibleQuantityValidationExtension, TImplements<TInterfacedObject, IPmBOValidationExtension>)
 public:
  TPmIndivisibleQuantityValidationExtension(const IPtr<IPmBusinessObject>& AObj, const String& AQuantityField,
                                            const String& AStoreCardField, const String& AQUnitField,
                                            const String& AUnitRateField, const String& ARowTypeField,
                                            const String& AValidationMessage);
  bool Validate() override { return true; }
  bool FieldValidate(Integer ACode) override;

 private:
  bool CheckEnabled();
  IPtr<IPmBusinessMoniker> StoreCard();

  IPmBusinessObject* fObj;
  String fQuantityField;
  Integer fFldQuantity = 0;
  String fStoreCardField, fQUnitField, fUnitRateField, fRowTypeField;
  Integer fFldRowType = 0;
  // The indivisible quantity last looked up, and what it was looked up for.
  String fStoreCard_ID;
  String fQUnit;
  double fUnitRate = 0;
  double fIndivisibleQuantity = 0;
  String fValidationMessage;
};

class TPmTotalPriceValidationExtension : public TImplements<TInterfacedObject, IPmBOValidationExtension> {
  PM_CLASS(TPmTotalPriceValidationExtension, TImplements<TInterfacedObject, IPmBOValidationExtension>)
 public:
  explicit TPmTotalPriceValidationExtension(const IPtr<IPmBusinessObject>& AObj);
  bool Validate() override { return true; }
  bool FieldValidate(Integer ACode) override;

 private:
  double ReadFloat(Integer ACode);
  // The header's price precision kind, -1 when the header has none.
  Integer HeaderPricePrecision();

  IPmBusinessObject* fObj;
  Integer fFldTotalPrice = 0, fFldUnitPrice = 0, fFldQuantity = 0, fFldUnitRate = 0;
  bool fLoadedHeaderFieldCodePricePrecision = false;
  Integer fFldHeaderPricePrecision = -1;
  Integer fFldTotalPricePrecision = 0, fFldUnitPricePrecision = 0, fFldQuantityPrecision = 0,
          fFldUnitRatePrecision = 0;
};

extern const Char* const rsIndivisibleQuantityMessage;
extern const Char* const rsTotalPriceMessage;
