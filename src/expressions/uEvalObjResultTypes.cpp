/*
 * Reads the outcome of a protected evaluation in the form a caller wants. The readers look at
 * ExceptionType first: without a failure they hand out the stored value, otherwise a status, a
 * mask, an error text or a zero in its place. The small helpers at the top hold these rules once
 * for all the record types, so a change there changes every type that uses them. The records
 * themselves are not modified by reading, so the reads can come in any order.
 */
#include "expressions/uEvalObjResultTypes.h"

#include "runtime/uError.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

const Char* const rsDataProtectionMask = u"*****";

namespace {

// PmEvETNone falls into the default and gives PmECRTrue. PmECRFalse never comes from here, so a
// condition has to look at its own Data.
TPmEvaluationConditionResult StatusOf(TPmEvalErrorType AType) {
  switch (AType) {
    case PmEvETDataProtection: return PmECRDataProtection;
    case PmEvETException: return PmECRError;
    default: return PmECRTrue;
  }
}

String AnyErrorText(TPmEvalErrorType AType, const String& AError) {
  return AType == PmEvETNone ? String() : AError;
}

// A denial gives an empty text here, the same as success, so the text alone does not tell the two
// apart.
String PlainErrorText(TPmEvalErrorType AType, const String& AError) {
  return AType == PmEvETException ? AError : String();
}

// A copy whose shown value is the mask or the error text after a failure.
TPmEvalDisplayResult FailureShown(const TPmEvalDisplayResult& ARec) {
  // Call it for a failure: with PmEvETNone the text below would be ExceptionError instead of the
  // value.
  TPmEvalDisplayResult r = ARec;
  r.DataExt = 0;
  r.Data = ARec.ExceptionType == PmEvETDataProtection ? String(rsDataProtectionMask) : ARec.ExceptionError;
  return r;
}

}  // namespace

TPmEvalConditionResult TPmEvalConditionResult::Result(TPmEvaluationConditionResult& AResult) const {
  AResult = ExceptionType == PmEvETNone ? (Data ? PmECRTrue : PmECRFalse) : StatusOf(ExceptionType);
  return *this;
}

TPmEvalConditionResult TPmEvalConditionResult::ErrorMessage(String& AMessage) const {
  AMessage = AnyErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvalConditionResult TPmEvalConditionResult::ErrorMessagePassDataProtection(String& AMessage) const {
  AMessage = PlainErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::Result(TPmEvalDisplayResult& AResult) const {
  // Only the shown text changes after a failure; the value stays.
  AResult = *this;
  // DataExt is kept here, whereas ResultDateTime and ResultPercent hand out the whole FailureShown
  // copy with a zero in it.
  if (ExceptionType != PmEvETNone) AResult.Data = FailureShown(*this).Data;
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ResultString(String& AResult) const {
  AResult = ExceptionType == PmEvETNone ? Data : FailureShown(*this).Data;
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ResultExtend(double& AResult) const {
  // A failure reads as 0, just like a computed zero; IsError tells them apart.
  AResult = ExceptionType == PmEvETNone ? DataExt : 0;
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ResultDateTime(TPmEvalDisplayResult& AResult,
                                                          const String& ADisplayMask) const {
  if (ExceptionType == PmEvETNone) {
    AResult = *this;
    AResult.Data = FormatDateTime(ADisplayMask, TDateTime(DataExt));
  } else {
    AResult = FailureShown(*this);
  }
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ResultPercent(TPmEvalDisplayResult& AResult) const {
  if (ExceptionType == PmEvETNone) {
    AResult = *this;
    // The fraction becomes whole percents: 0.256 gives 25.6, is padded to ten places as 26 and
    // trimmed to "26%".
    AResult.Data = Trim(Format(u"%10.0f%%", {DataExt * 100}));
  } else {
    AResult = FailureShown(*this);
  }
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ResultBackColor(Integer& AColor) const {
  if (ExceptionType != PmEvETNone) {
    AColor = 0xFFFFFF;
  } else if (!(DataExt > -2147483649.0 && DataExt < 2147483648.0)) {
    // No colour lies outside 32 bits (nor is a NaN one): such a value shows as white too.
    AColor = 0xFFFFFF;
  } else {
    // The cast cuts off the fraction, so the limits lie one beyond the 32-bit range: 2147483647.5
    // still gives 2147483647.
    AColor = static_cast<Integer>(DataExt);
  }
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ErrorMessage(String& AMessage) const {
  AMessage = AnyErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::ErrorMessagePassDataProtection(String& AMessage) const {
  AMessage = PlainErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvalDisplayResult TPmEvalDisplayResult::EvaluateResult(TPmEvaluationConditionResult& AResult) const {
  // PmECRTrue means that the evaluation succeeded, even where the value is false or 0.
  AResult = StatusOf(ExceptionType);
  return *this;
}

void TPmEvalDisplayResult::RaiseError() const {
  // ExceptionCode is not passed on; a handler that needs it must read the record.
  if (ExceptionType != PmEvETNone) throw PmError(ExceptionError);
}

void TPmEvalDisplayResult::RaiseErrorExceptDataProtection() const {
  // After a denial this returns normally, and the caller goes on with a record that holds no real
  // value.
  if (ExceptionType == PmEvETException) throw PmError(ExceptionError);
}

TPmEvaluationConditionResult TPmEvalQRAExecutiveResult::Status() const { return StatusOf(ExceptionType); }

TPmEvalQRAExecutiveResult TPmEvalQRAExecutiveResult::ErrorMessage(String& AMessage) const {
  AMessage = AnyErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvalQRAExecutiveResult TPmEvalQRAExecutiveResult::ErrorMessagePassDataProtection(String& AMessage) const {
  AMessage = PlainErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvaluationConditionResult TPmEvalAmountResult::Status() const { return StatusOf(ExceptionType); }

TPmEvalAmountResult TPmEvalAmountResult::Result(double& AResult) const {
  AResult = ExceptionType == PmEvETNone ? Data : 0;
  return *this;
}

TPmEvalAmountResult TPmEvalAmountResult::ErrorMessage(String& AMessage) const {
  AMessage = AnyErrorText(ExceptionType, ExceptionError);
  return *this;
}

TPmEvalAmountResult TPmEvalAmountResult::ErrorMessagePassDataProtection(String& AMessage) const {
  AMessage = PlainErrorText(ExceptionType, ExceptionError);
  return *this;
}
