// The records that the protected evaluations return: a value, a data-protection denial
// and an error kept apart. Each reading method writes its output and returns a copy of
// the record, so that several reads chain on one record.
#pragma once

#include <cstdint>

#include "sys/system/Types.h"

enum TPmEvalErrorType : uint8_t { PmEvETNone, PmEvETDataProtection, PmEvETException };
enum TPmEvaluationConditionResult : uint8_t { PmECRFalse, PmECRTrue, PmECRError, PmECRDataProtection };

// What a denied value shows.
extern const Char* const rsDataProtectionMask;

struct TPmEvalConditionResult {
  bool Data = false;
  TPmEvalErrorType ExceptionType = PmEvETNone;
  String ExceptionError;

  TPmEvalConditionResult Result(TPmEvaluationConditionResult& AResult) const;
  TPmEvalConditionResult ErrorMessage(String& AMessage) const;
  TPmEvalConditionResult ErrorMessagePassDataProtection(String& AMessage) const;
};

struct TPmEvalDisplayResult {
  String Data;
  bool DataBool = false;
  double DataExt = 0;
  TPmEvalErrorType ExceptionType = PmEvETNone;
  String ExceptionError;
  Integer ExceptionCode = 0;
  bool DataIsString = false;

  TPmEvalDisplayResult Result(TPmEvalDisplayResult& AResult) const;
  TPmEvalDisplayResult ResultString(String& AResult) const;
  TPmEvalDisplayResult ResultExtend(double& AResult) const;
  TPmEvalDisplayResult ResultDateTime(TPmEvalDisplayResult& AResult, const String& ADisplayMask) const;
  TPmEvalDisplayResult ResultPercent(TPmEvalDisplayResult& AResult) const;
  TPmEvalDisplayResult ResultBackColor(Integer& AColor) const;
  TPmEvalDisplayResult ErrorMessage(String& AMessage) const;
  TPmEvalDisplayResult ErrorMessagePassDataProtection(String& AMessage) const;
  TPmEvalDisplayResult EvaluateResult(TPmEvaluationConditionResult& AResult) const;
  bool IsError() const { return ExceptionType != PmEvETNone; }
  // PmError with ExceptionError after a denial or an error.
  void RaiseError() const;
  // PmError with ExceptionError after an error only.
  void RaiseErrorExceptDataProtection() const;
};

struct TPmEvalQRAExecutiveResult {
  TPmEvalErrorType ExceptionType = PmEvETNone;
  String ExceptionError;

  TPmEvaluationConditionResult Status() const;
  TPmEvalQRAExecutiveResult ErrorMessage(String& AMessage) const;
  TPmEvalQRAExecutiveResult ErrorMessagePassDataProtection(String& AMessage) const;
};

struct TPmEvalAmountResult {
  double Data = 0;
  TPmEvalErrorType ExceptionType = PmEvETNone;
  String ExceptionError;

  TPmEvaluationConditionResult Status() const;
  TPmEvalAmountResult Result(double& AResult) const;
  TPmEvalAmountResult ErrorMessage(String& AMessage) const;
  TPmEvalAmountResult ErrorMessagePassDataProtection(String& AMessage) const;
};
