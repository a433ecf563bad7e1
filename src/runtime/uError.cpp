/*
 * Builds exceptions that carry an error code, a severity and, after a conversion, a record of the
 * exception they came from. Creation with a code ends in DoCreate, with formatted texts passing
 * through DoCreateFmt first. The conversions fill a default-made object that way and then call
 * TakeSource; the order matters, because DoCreate resets the known flag and the extended text that
 * TakeSource may copy.
 */
#include "runtime/uError.h"

#include <memory>

#include "runtime/iZOZSystem.h"

const char16_t* const SPmOleError = u"Chyba OLE %s";
const char16_t* const SPmErrorOccured = u"Nastala chyba";

PM_CLASS_IMPL(PmError)
PM_CLASS_IMPL(PmHiddenError)

PmError::PmError(Integer errCode, const String& msg, TPmErrorSeverity severity) { DoCreate(errCode, msg, severity); }

PmError::PmError(Integer errCode, const String& fmt, TPmErrorSeverity severity, TOpenArray params) {
  DoCreateFmt(errCode, fmt, severity, params);
}

void PmError::DoCreate(Integer errCode, const String& msg, TPmErrorSeverity severity) {
  fErrorCode = errCode;
  SetHelpContext(errCode);
  SetMessage(msg);
  fSeverity = severity;
  fKnown = false;
  fExtendedText.clear();
  AfterCreate();
}

void PmError::DoCreateFmt(Integer errCode, const String& fmt, TPmErrorSeverity severity, TOpenArray params) {
  String text;
  // If Format throws, the raw fmt becomes the message, so a bad placeholder doesn't replace the
  // error being reported with a formatting error.
  try {
    text = ZOZSystem::Format(fmt, params);
  } catch (...) {
    text = fmt;
  }
  DoCreate(errCode, text, severity);
}

void PmError::TakeSource(const Exception& e) {
  fSourceClassName = e.ClassName();
  // A PmError hands on its original message rather than its current one, so the first text
  // survives repeated conversion: "disk full" from a plain exception, converted twice, is still
  // "disk full". The class name is that of the immediate source.
  if (auto* pe = dynamic_cast<const PmError*>(&e)) {
    fOriginalMessage = pe->OriginalMessage();
    fKnown = pe->Known();
    fExtendedText = pe->ExtendedText();
  } else {
    fOriginalMessage = e.Message();
  }
}

template <class T>
T PmError::DoConvert(const Exception& e) {
  T r;
  // An OLE error with help context 0 and message "X" becomes code 10 with "Chyba OLE X"; a
  // non-zero context becomes the code and the message stays as it is.
  if (dynamic_cast<const EOleError*>(&e)) {
    if (e.HelpContext() != 0)
      r.DoCreate(e.HelpContext(), e.Message(), esFatal);
    else
      r.DoCreateFmt(10, SPmOleError, esFatal, {e.Message()});
  } else if (auto* pe = dynamic_cast<const PmError*>(&e)) {
    r.DoCreate(pe->ErrorCode(), pe->Message(), pe->Severity());
  } else {
    // An EFoo with message "bad" gives code 0 and "Nastala chyba (EFoo): bad".
    r.DoCreateFmt(0, u"%s (%s): %s", esFatal, {String(SPmErrorOccured), e.ClassName(), e.Message()});
  }
  r.TakeSource(e);
  return r;
}

PmError PmError::Convert(const Exception& e) { return DoConvert<PmError>(e); }

PmError PmError::ConvertTo(const Exception& e, Integer errCode, const String& msg, TPmErrorSeverity severity) {
  PmError r;
  r.DoCreate(errCode, msg, severity);
  r.TakeSource(e);
  return r;
}

PmError PmError::ConvertToFmt(const Exception& e, Integer errCode, const String& fmt, TPmErrorSeverity severity,
                              TOpenArray params) {
  PmError r;
  r.DoCreateFmt(errCode, fmt, severity, params);
  r.TakeSource(e);
  return r;
}

PmError PmError::ConvertCurrent() {
  std::unique_ptr<Exception> e(AcquireCurrentException());
  return Convert(*e);
}

PmHiddenError PmHiddenError::Convert(const Exception& e) { return DoConvert<PmHiddenError>(e); }

PmHiddenError PmHiddenError::ConvertTo(const Exception& e, Integer errCode, const String& msg,
                                       TPmErrorSeverity severity) {
  PmHiddenError r;
  r.DoCreate(errCode, msg, severity);
  r.TakeSource(e);
  return r;
}

PmHiddenError PmHiddenError::ConvertToFmt(const Exception& e, Integer errCode, const String& fmt,
                                          TPmErrorSeverity severity, TOpenArray params) {
  PmHiddenError r;
  r.DoCreateFmt(errCode, fmt, severity, params);
  r.TakeSource(e);
  return r;
}
