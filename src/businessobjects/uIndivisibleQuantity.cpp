/*
 * Checks and rounds row quantities against an indivisible multiple, describes quantity fields
 * shown in the row's unit, and checks a total price against unit price and quantity. The factories
 * at the end create the field infos and validation extensions and return them as interfaces. Each
 * keeps a plain pointer to its business object and resolves field codes in its constructor, while
 * field values are read at the time of the call. FieldValidate accepts fields other than its own;
 * on a mismatch it adds a field error to the object and returns false.
 */
#include "businessobjects/uIndivisibleQuantity.h"

#include <cmath>

#include "backend/iBusinessFields.h"
#include "backend/iPellam.h"
#include "controls/uNCLDlgFunc.h"
#include "persistence/uParams.h"
#include "runtime/uCoreFunc.h"

PM_CLASS_IMPL(TPmUnitQuantityFieldInfo)
PM_CLASS_IMPL(TPmUnitQuantityWithoutQuantityFieldInfo)
PM_CLASS_IMPL(TPmIndivisibleQuantityValidationExtension)
PM_CLASS_IMPL(TPmTotalPriceValidationExtension)

const Char* const rsIndivisibleQuantityMessage =
    u"Zadané množství musí respektovat nedělitelné množství %0:s pro jednotku %1:s na skladové kartě %2:s.";
const Char* const rsTotalPriceMessage = u"Nesouhlasí celková cena %0:s vůči jednotkové ceně %1:s a množství %2:s %3:s";

namespace {

constexpr double cMillion = 1000000.0;
// The company parameter that switches the indivisible-quantity check (0: on).
constexpr TGUID cIndivisibleQuantityParameter = "{687E45B7-F12A-43A5-826D-9D7014C91B25}"_guid;

// Rounds before truncating, so that a product which lands just under a whole number in binary,
// such as 289999.9999999, gives 290000 and not 289999.
Int64 Units(double value) { return static_cast<Int64>(std::trunc(ZOZFloat::RoundArithmetic(value * cMillion, 0))); }

// The returned pointer is held only by keep, so it is valid no longer than keep is. Callers go on
// using keep for further calls.
IPmBusinessData* Data(IPmBusinessObject* obj, IPtr<IPmBusinessData>& keep) {
  keep = AsIntf<IPmBusinessData>(obj);
  return keep.get();
}

Integer FieldCode(IPmBusinessObject* obj, const String& name) {
  IPtr<IPmBusinessData> data;
  return Data(obj, data)->GetFieldCode(name);
}

}  // namespace

// --- CFxIndivisibleQuantity ---

bool CFxIndivisibleQuantity::TestForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity,
                                                        double AUnitRate) {
  // A missing indivisible quantity or rate sets no limit, so every quantity passes.
  if (ZOZFloat::IsZero3(AIndivisibleQuantity) || ZOZFloat::IsZero3(AUnitRate)) return true;
  // With an indivisible quantity of 0.5 and a rate of 12 the multiple is 6000000: a quantity of 18
  // leaves no remainder and passes, 20 leaves 2000000 and fails. Whole numbers keep the remainder
  // exact, which doubles would not.
  Int64 multiple = Units(AIndivisibleQuantity * AUnitRate);
  // Both values below a thousandth may make no whole millionth: nothing to respect then.
  if (multiple == 0) return true;
  return Units(AQuantity) % multiple == 0;
}

double CFxIndivisibleQuantity::RoundForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity,
                                                           double AUnitRate, TPmRoundTypes AType) {
  if (AType == ctNone || ZOZFloat::IsZero3(AIndivisibleQuantity) || ZOZFloat::IsZero3(AUnitRate)) return AQuantity;
  Int64 q = static_cast<Int64>(std::trunc(ZOZFloat::RoundDown(ZOZFloat::RoundArithmetic(AQuantity * cMillion, 0), 0)));
  // The product is rounded to six decimals before it is scaled, so that RoundDown does not lose a
  // millionth to binary noise.
  Int64 u = static_cast<Int64>(
      std::trunc(ZOZFloat::RoundDown(ZOZFloat::RoundArithmetic(AIndivisibleQuantity * AUnitRate, 6) * cMillion, 0)));
  // Guards the remainder below against division by zero.
  if (u == 0) return AQuantity;
  Int64 rem = q % u;
  // The remainder takes the sign of the quantity, so this returns negative quantities unchanged as
  // well as exact multiples.
  if (rem <= 0) return AQuantity;
  double result = AQuantity;
  switch (AType) {
    case ctArithmetic:
      // For a multiple of 6, a quantity of 20 has remainder 2, under the half of 3, and goes down
      // to 18; 21 meets the half and goes up to 24. Dividing by 2.0 keeps the half of an odd
      // multiple.
      if (ZOZFloat::GreaterOrEqual(static_cast<double>(rem), u / 2.0, 1))
        result += (u - rem) / cMillion;
      else
        result -= rem / cMillion;
      break;
    case ctUp:
      result += (u - rem) / cMillion;
      break;
    case ctDown:
      result -= rem / cMillion;
      break;
    default:
      PM_ASSERT(false, u"Unsupported rounding type");
  }
  // The correction is added in floating point, so the sum is brought back to whole millionths.
  return ZOZFloat::RoundArithmetic(result, 6);
}

// --- TPmUnitQuantityFieldInfo ---

TPmUnitQuantityFieldInfo::TPmUnitQuantityFieldInfo(const IPtr<IPmBusinessObject>& AObj, const String& AName,
                                                   const String& AUnitRateField, const String& AQuantityField)
    : fObj(AObj.get()), fName(AName), fUnitRateField(AUnitRateField), fQuantityField(AQuantityField) {
  PM_ASSERT(AObj);
  IPtr<IPmBusinessData> data;
  // Data also fills the local interface pointer, which the quantity field's lookup below uses
  // again.
  PPmBusinessFieldDescRecord desc = Data(fObj, data)->GetFieldDesc(AName);
  fCode = desc->Code;
  fSize = desc->Size;
  fPrecision = desc->Precision;
  fQuantityPrecision = data->GetFieldDesc(AQuantityField)->Precision;
}

bool TPmUnitQuantityFieldInfo::GetInterface(const TGUID& iid, void** obj) {
  // The class lists only the derived interface, so a request for the base one is answered with it;
  // the derived interface begins with the base's methods.
  if (iid == IPmFieldInfo::IID) return inherited::GetInterface(IPmUnitQuantityFieldInfo::IID, obj);
  return inherited::GetInterface(iid, obj);
}

String TPmUnitQuantityFieldInfo::GetDisplayLabel() {
  // A flag marks the label as read, so that an empty label is not looked up again each time.
  if (!fDisplayLabelRead) {
    IPtr<IPmBusinessData> data;
    fDisplayLabel = Data(fObj, data)->GetFieldDesc(fName)->GetDisplayLabel();
    fDisplayLabelRead = true;
  }
  return fDisplayLabel;
}

Integer TPmUnitQuantityFieldInfo::GetPrecision() {
  // The rate is read at each call, so the precision follows the row: with a quantity precision of
  // 6, a rate of 0.25 gives 4 and a rate of 12 gives 6.
  return fQuantityPrecision - ZOZFloat::DecimalPlacesCount(fObj->GetFieldValueAsFloat(fUnitRateField));
}

String TPmUnitQuantityFieldInfo::GetDisplayFormat() {
  // Uses the precisions stored at construction, so the format does not change with the unit rate.
  return GetNumberDisplayFormat(fSize, fQuantityPrecision, fPrecision, true);
}

bool TPmUnitQuantityFieldInfo::TestForIndivisibleQuantity(double AIndivisibleQuantity) {
  // Tests the quantity field, not the field this info describes; the two are the same only in the
  // derived class.
  return CFxIndivisibleQuantity::TestForIndivisibleQuantity(
      fObj->GetFieldValueAsFloat(fQuantityField), AIndivisibleQuantity, fObj->GetFieldValueAsFloat(fUnitRateField));
}

TPmUnitQuantityWithoutQuantityFieldInfo::TPmUnitQuantityWithoutQuantityFieldInfo(const IPtr<IPmBusinessObject>& AObj,
                                                                                 const String& AName,
                                                                                 const String& AUnitRateField)
    : TPmUnitQuantityFieldInfo(AObj, AName, AUnitRateField, AName) {
  // The base constructor has just stored the precision of the field itself; this replaces it, so
  // it must run afterwards.
  fQuantityPrecision = 6;
}

// --- TPmIndivisibleQuantityValidationExtension ---

TPmIndivisibleQuantityValidationExtension::TPmIndivisibleQuantityValidationExtension(
    const IPtr<IPmBusinessObject>& AObj, const String& AQuantityField, const String& AStoreCardField,
    const String& AQUnitField, const String& AUnitRateField, const String& ARowTypeField,
    const String& AValidationMessage)
    : fObj(AObj.get()),
      fQuantityField(AQuantityField),
      fStoreCardField(AStoreCardField),
      fQUnitField(AQUnitField),
      fUnitRateField(AUnitRateField),
      fRowTypeField(ARowTypeField),
      fValidationMessage(Trim(AValidationMessage).empty() ? String(rsIndivisibleQuantityMessage) : AValidationMessage) {
  PM_ASSERT(AObj);
  fFldQuantity = FieldCode(fObj, AQuantityField);
  // Without a row type field the code stays 0, and FieldValidate then checks rows of every type.
  if (!ARowTypeField.empty()) fFldRowType = FieldCode(fObj, ARowTypeField);
}

bool TPmIndivisibleQuantityValidationExtension::CheckEnabled() {
  IPtr<IPmIndivisibleQuantitySwitch> sw;
  // The object's own answer decides alone; the company parameter is read only for objects without
  // the switch.
  if (Supports(static_cast<IInterface*>(fObj), sw)) return sw->GetCheckIndivisibleQuantity();
  IPtr<IPmObjectSpace> space = AsIntf<IPmBusinessObjectInternals>(static_cast<IInterface*>(fObj))->GetObjectSpace();
  return AsIntf<IPmCompanyCache>(space)->GetParameterValue(cIndivisibleQuantityParameter) == 0;
}

IPtr<IPmBusinessMoniker> TPmIndivisibleQuantityValidationExtension::StoreCard() {
  IPtr<IPmBusinessData> data;
  IPtr<IPmBusinessMoniker> card = Data(fObj, data)->ResolveReference(data->GetFieldCode(fStoreCardField));
  // Only a missing moniker fails here. One that is present but null is returned, and callers must
  // test GetIsNull.
  PM_ASSERT(card, u"The store card link is not assigned");
  return card;
}

bool TPmIndivisibleQuantityValidationExtension::FieldValidate(Integer ACode) {
  if (ACode != fFldQuantity) return true;
  // Where a row type field was given, only rows with type 3 are checked.
  if (fFldRowType != 0 && fObj->GetFieldValueAsInteger(fRowTypeField) != 3) return true;
  if (!CheckEnabled()) return true;
  const String card = fObj->GetFieldValueAsString(fStoreCardField);
  const String unit = fObj->GetFieldValueAsString(fQUnitField);
  const double rate = fObj->GetFieldValueAsFloat(fUnitRateField);
  // The store card is asked again only when card, unit or rate differs from the last lookup. Rates
  // are compared with a tolerance, so tiny differences do not cause a new one.
  if (card != fStoreCard_ID || unit != fQUnit || !ZOZFloat::Equal3(rate, fUnitRate)) {
    IPtr<IPmBusinessMoniker> moniker = StoreCard();
    if (!moniker->GetIsNull()) {
      fIndivisibleQuantity =
          AsIntf<IPmStoreCardIndivisibleQuantity>(moniker->GetBusinessObject())->GetIndivisibleQuantity(unit);
      // The lookup's terms are stored after its result, so if the card raises, the next validation
      // asks again.
      fStoreCard_ID = card;
      fQUnit = unit;
      fUnitRate = rate;
    }
  }
  // Takes the rate just read, not the remembered one, which may differ within the tolerance above.
  if (CFxIndivisibleQuantity::TestForIndivisibleQuantity(fObj->GetFieldValueAsFloat(fQuantityField),
                                                         fIndivisibleQuantity, rate))
    return true;
  // Fetched again because a remembered quantity skips the lookup above, and the message needs the
  // card's name.
  IPtr<IPmBusinessMoniker> moniker = StoreCard();
  PM_ASSERT(!moniker->GetIsNull(), u"The store card link is null");
  // The order of the texts is fixed by the message: %0 is the indivisible quantity, %1 the unit,
  // %2 the store card.
  AsIntf<IPmBOFieldErrors>(static_cast<IInterface*>(fObj))
      ->AddFieldError(ACode, fValidationMessage,
                      {FormatFloatNumber(fIndivisibleQuantity, 13, 2), unit, moniker->GetDisplayName()});
  return false;
}

// --- TPmTotalPriceValidationExtension ---

TPmTotalPriceValidationExtension::TPmTotalPriceValidationExtension(const IPtr<IPmBusinessObject>& AObj)
    : fObj(AObj.get()) {
  PM_ASSERT(AObj);
  IPtr<IPmBusinessData> data;
  // Called only to fill the local pointer that the lambda below uses.
  Data(fObj, data);
  auto field = [&](const Char* name, Integer& code, Integer& precision) {
    code = data->GetFieldCode(name);
    // A code of 0 means the object has no such field; all of these must exist before the extension
    // can be used.
    PM_ASSERT(code != 0, String(u"Missing field ") + name);
    precision = data->GetFieldDesc(code)->Precision;
  };
  field(u"TotalPrice", fFldTotalPrice, fFldTotalPricePrecision);
  field(u"UnitPrice", fFldUnitPrice, fFldUnitPricePrecision);
  field(u"Quantity", fFldQuantity, fFldQuantityPrecision);
  field(u"UnitRate", fFldUnitRate, fFldUnitRatePrecision);
  // The unit is only read by name for the error text, so its code is checked here and not kept.
  PM_ASSERT(data->GetFieldCode(u"QUnit") != 0, u"Missing field QUnit");
  fFldHeaderPricePrecision = -1;
}

double TPmTotalPriceValidationExtension::ReadFloat(Integer ACode) {
  TOwned<TPmParameter> param(TPmParameter::CreateFromDataType(dtFloat, String()));
  // Data protection is not bypassed: the last argument is false. The owned parameter is freed even
  // if the read raises.
  AsIntf<IPmBOFieldValueReader>(static_cast<IInterface*>(fObj))->ReadFieldValue(ACode, param.get(), false);
  return param->GetAsFloat();
}

Integer TPmTotalPriceValidationExtension::HeaderPricePrecision() {
  IPtr<IPmDataRow> row;
  PM_ASSERT(Supports(static_cast<IInterface*>(fObj), row), u"The row is no data row");
  IPtr<IPmBusinessMoniker> headerMoniker = row->GetHeader();
  IPtr<IPmBusinessObject> header;
  // When the row's header is itself a row below another one, this goes one step further up, to
  // that row's header.
  auto headerObject = [&] {
    IPtr<IPmBusinessObject> h = headerMoniker->GetBusinessObject();
    IPtr<IPmSubRow> sub;
    if (Supports(h, sub)) h = sub->GetHeader()->GetBusinessObject();
    return h;
  };
  // The field code is looked up once, on the first call that finds a header; the header's value is
  // read anew at every call.
  if (!fLoadedHeaderFieldCodePricePrecision && headerMoniker && !headerMoniker->GetIsNull()) {
    header = headerObject();
    fFldHeaderPricePrecision = AsIntf<IPmBusinessData>(header)->GetFieldCode(u"PricePrecision");
    fLoadedHeaderFieldCodePricePrecision = true;
  }
  // A code of 0 means the header was looked at and has no such field. The initial -1 is not caught
  // here, so a row that never had a header fails at the assertion below.
  if (fFldHeaderPricePrecision == 0) return -1;
  PM_ASSERT(headerMoniker && !headerMoniker->GetIsNull(), u"The row has no header");
  // On the first call the lookup above has already fetched the header.
  if (!header) header = headerObject();
  TOwned<TPmParameter> param(TPmParameter::CreateFromDataType(dtInteger, String()));
  AsIntf<IPmBOFieldValueReader>(header)->ReadFieldValue(fFldHeaderPricePrecision, param.get(), false);
  return param->GetAsInteger();
}

bool TPmTotalPriceValidationExtension::FieldValidate(Integer ACode) {
  if (ACode != fFldTotalPrice) return true;
  // The state is used as a bit mask, so one test covers new and updated objects; others are not
  // checked.
  if (!(fObj->GetState() & ((1u << osNew) | (1u << osUpdated)))) return true;
  // Rows whose price, rate and quantity are all untouched keep their stored total without a check.
  if (!fObj->IsFieldChange(std::vector<Integer>{fFldTotalPrice, fFldUnitPrice, fFldUnitRate, fFldQuantity}))
    return true;
  const double tp = ReadFloat(fFldTotalPrice), up = ReadFloat(fFldUnitPrice), q = ReadFloat(fFldQuantity),
               ur = ReadFloat(fFldUnitRate);
  const bool noUnitPrice = ZOZFloat::IsZero(up, fFldUnitPricePrecision);
  IPtr<IPmOwnTotalPrice> own;
  // The first interface has no methods and only marks the row; the second supplies the amount. A
  // total equal to it at two decimals is accepted without the calculation below.
  if (!noUnitPrice && Supports(static_cast<IInterface*>(fObj), IPmOwnTotalPriceRow::IID) &&
      Supports(static_cast<IInterface*>(fObj), own) && ZOZFloat::Equal2(own->GetOwnTotalPrice(), tp))
    return true;
  if (noUnitPrice) return true;
  // The rate's decimals are taken off the quantity's precision, as in the unit quantity field.
  // With precision 6, quantity 5 and rate 2.5, the quotient is rounded to 5 decimals and gives 2;
  // a unit price of 3.5 then expects a total of 7.
  const Integer quantityDecimals = fFldQuantityPrecision - ZOZFloat::DecimalPlacesCount(ur);
  // A zero unit rate makes no quantity in the unit; the quotient raises then as it would.
  const double qu = ZOZFloat::RoundArithmetic(ZOZFloat::Divide(q, ur), quantityDecimals);
  double expected = up * qu;
  const Integer kind = HeaderPricePrecision();
  // Rounds the way the header prescribes; for -1, a header without that field, the product is
  // compared as it is.
  if (kind != -1) expected = uCoreFunc::RoundByKind(expected, kind);
  // Compared at the total price field's own precision, so smaller differences do not count.
  if (ZOZFloat::Equal(expected, tp, fFldTotalPricePrecision)) return true;
  // Shows the quotient with the decimals used in the calculation, so the reader can repeat it from
  // the message.
  AsIntf<IPmBOFieldErrors>(static_cast<IInterface*>(fObj))
      ->AddFieldError(fFldTotalPrice, rsTotalPriceMessage,
                      {FormatFloatNumber(tp, 15, fFldTotalPricePrecision), FormatFloatNumber(up, 15, fFldUnitPricePrecision),
                       FormatFloatNumber(qu, 15, quantityDecimals), fObj->GetFieldValueAsString(u"QUnit")});
  return false;
}

// --- CFxBOExt ---

IPtr<IPmFieldInfo> CFxBOExt::UnitQuantityField(const IPtr<IPmBusinessObject>& AObj, const String& AName,
                                               const String& AUnitRateField, const String& AQuantityField) {
  // The cast chooses the interface of the new object that extends IPmFieldInfo, so the result
  // converts to the returned type.
  return IPtr<IPmFieldInfo>(
      static_cast<IPmUnitQuantityFieldInfo*>(New<TPmUnitQuantityFieldInfo>(AObj, AName, AUnitRateField, AQuantityField)));
}

IPtr<IPmFieldInfo> CFxBOExt::UnitQuantityWithOutQuantityField(const IPtr<IPmBusinessObject>& AObj, const String& AName,
                                                              const String& AUnitRateField) {
  return IPtr<IPmFieldInfo>(
      static_cast<IPmUnitQuantityFieldInfo*>(New<TPmUnitQuantityWithoutQuantityFieldInfo>(AObj, AName, AUnitRateField)));
}

IPtr<IPmBOValidationExtension> CFxBOExt::IndivisibleQuantityValidation(
    const IPtr<IPmBusinessObject>& AObj, const String& AQuantityField, const String& AStoreCardField,
    const String& AQUnitField, const String& AUnitRateField, const String& ARowTypeField,
    const String& AValidationMessage) {
  // The extension does not count the object, so it must not be used after the object is gone.
  return IPtr<IPmBOValidationExtension>(New<TPmIndivisibleQuantityValidationExtension>(
      AObj, AQuantityField, AStoreCardField, AQUnitField, AUnitRateField, ARowTypeField, AValidationMessage));
}

IPtr<IPmBOValidationExtension> CFxBOExt::TotalPriceValidation(const IPtr<IPmBusinessObject>& AObj) {
  // The object must have all the fields the constructor asserts, so this suits only rows with
  // price, quantity, rate and unit.
  return IPtr<IPmBOValidationExtension>(New<TPmTotalPriceValidationExtension>(AObj));
}
