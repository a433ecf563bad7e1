// PmError: the platform exception, with an error code, a severity and, when made
// from another exception, what it came from.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/VarRec.h"

enum TPmErrorSeverity : uint8_t { esInformational = 0, esSerious = 1, esFatal = 2 };

class PmError : public Exception {
  PM_CLASS(PmError, Exception)
 public:
  // The base message-only constructor: code 0, esInformational, no AfterCreate.
  PmError() = default;
  explicit PmError(const String& msg) : Exception(msg) {}
  // Create: code (also the help context), message, severity.
  PmError(Integer errCode, const String& msg, TPmErrorSeverity severity);
  // CreateFmt: the message is `fmt` formatted with `params`; a formatting failure
  // leaves `fmt` unchanged.
  PmError(Integer errCode, const String& fmt, TPmErrorSeverity severity, TOpenArray params);

  static PmError CreateFmt(Integer errCode, const String& fmt, TPmErrorSeverity severity, TOpenArray params) {
    return PmError(errCode, fmt, severity, params);
  }
  // Convert: code, message and severity taken from E by the conversion rules.
  static PmError Convert(const Exception& e);
  static PmError ConvertTo(const Exception& e, Integer errCode, const String& msg, TPmErrorSeverity severity);
  static PmError ConvertToFmt(const Exception& e, Integer errCode, const String& fmt, TPmErrorSeverity severity,
                              TOpenArray params);
  // Convert of the exception being handled (any C++ exception); call inside a catch block.
  static PmError ConvertCurrent();

  Integer ErrorCode() const { return fErrorCode; }
  void SetErrorCode(Integer code) { fErrorCode = code; }
  TPmErrorSeverity Severity() const { return fSeverity; }
  const String& OriginalMessage() const { return fOriginalMessage; }
  void SetOriginalMessage(const String& s) { fOriginalMessage = s; }
  bool Known() const { return fKnown; }
  void SetKnown(bool k) { fKnown = k; }
  const String& ExtendedText() const { return fExtendedText; }
  void SetExtendedText(const String& s) { fExtendedText = s; }
  bool IsFatal() const { return fErrorCode == 12 || fErrorCode == 21; }

  // What the error was converted from: its class name and message, copied (the source
  // exception itself is never kept). Empty when it was not converted.
  const String& SourceClassName() const { return fSourceClassName; }

  [[noreturn]] void Raise() const override { throw *this; }
  Exception* Clone() const override { return new PmError(*this); }

 protected:
  virtual void AfterCreate() {}
  void DoCreate(Integer errCode, const String& msg, TPmErrorSeverity severity);
  void DoCreateFmt(Integer errCode, const String& fmt, TPmErrorSeverity severity, TOpenArray params);
  // ConvertTo steps 1, 3 and 4 around a Create already done.
  void TakeSource(const Exception& e);
  template <class T>
  static T DoConvert(const Exception& e);

 private:
  Integer fErrorCode = 0;
  TPmErrorSeverity fSeverity = esInformational;
  String fOriginalMessage;
  bool fKnown = false;
  String fExtendedText;
  String fSourceClassName;
};

// The same exception under another class: the error log leaves it out by default.
class PmHiddenError : public PmError {
  PM_CLASS(PmHiddenError, PmError)
 public:
  using PmError::PmError;
  static PmHiddenError CreateFmt(Integer errCode, const String& fmt, TPmErrorSeverity severity, TOpenArray params) {
    return PmHiddenError(errCode, fmt, severity, params);
  }
  static PmHiddenError Convert(const Exception& e);
  static PmHiddenError ConvertTo(const Exception& e, Integer errCode, const String& msg, TPmErrorSeverity severity);
  static PmHiddenError ConvertToFmt(const Exception& e, Integer errCode, const String& fmt,
                                    TPmErrorSeverity severity, TOpenArray params);
  [[noreturn]] void Raise() const override { throw *this; }
  Exception* Clone() const override { return new PmHiddenError(*this); }
};

// Resource texts of the conversions.
extern const char16_t* const SPmOleError;     // "Chyba OLE %s"
extern const char16_t* const SPmErrorOccured; // "Nastala chyba"
