/*
 * Turns exceptions into text or owned copies and raises the standard run-time errors.
 * AcquireCurrentException rethrows the exception being handled and sorts it by type; the message
 * and report functions read the copy it returns and free it. The raise helpers build the whole
 * text first, then throw by value. The stack-trace provider is the one piece of shared state, an
 * atomic pointer that can be swapped while other threads raise.
 */
#include "sys/system/Exceptions.h"
#include "sys/system/ScopeExit.h"

#include <atomic>
#include <cstring>
#include <new>

#include "sys/system/DebugOutput.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(Exception)

const char* Exception::what() const noexcept {
  // The conversion to UTF-8 can itself throw, which a noexcept function must not let out, hence
  // the fixed fallback text.
  try {
    // Converted on first use and kept; SetMessage clears it, so a pointer returned earlier must
    // not be used after that call.
    if (fWhat.empty()) fWhat = StringToUTF8(fMessage);
    return fWhat.c_str();
  } catch (...) {
    return "Exception";
  }
}

namespace {
constinit std::atomic<TStackTraceProvider> gStackTraceProvider{nullptr};
}  // namespace

String Exception::StackTrace() const {
  // Loaded once, so that the pointer tested is the pointer called even when another thread swaps
  // the provider in between.
  TStackTraceProvider provider = gStackTraceProvider.load();
  return provider ? provider(*this) : String();
}

TStackTraceProvider SetStackTraceProvider(TStackTraceProvider provider) { return gStackTraceProvider.exchange(provider); }

// Metaclasses of the declared exception classes.
PM_CLASS_IMPL(EAbort)
PM_CLASS_IMPL(EConvertError)
PM_CLASS_IMPL(EArgumentException)
PM_CLASS_IMPL(EArgumentOutOfRangeException)
PM_CLASS_IMPL(EArgumentNilException)
PM_CLASS_IMPL(EInvalidCast)
PM_CLASS_IMPL(EIntfCastError)
PM_CLASS_IMPL(EHeapException)
PM_CLASS_IMPL(EOutOfMemory)
PM_CLASS_IMPL(EInvalidPointer)
PM_CLASS_IMPL(EAssertionFailed)
PM_CLASS_IMPL(ENotImplemented)
PM_CLASS_IMPL(ENotSupportedException)
PM_CLASS_IMPL(EInvalidOperation)
PM_CLASS_IMPL(EInvalidOpException)
PM_CLASS_IMPL(EAbstractError)
PM_CLASS_IMPL(EListError)
PM_CLASS_IMPL(EStringListError)
PM_CLASS_IMPL(EClassNotFound)
PM_CLASS_IMPL(EExternal)
PM_CLASS_IMPL(EAccessViolation)
PM_CLASS_IMPL(EIntError)
PM_CLASS_IMPL(EDivByZero)
PM_CLASS_IMPL(ERangeError)
PM_CLASS_IMPL(EIntOverflow)
PM_CLASS_IMPL(EMathError)
PM_CLASS_IMPL(EInvalidOp)
PM_CLASS_IMPL(EZeroDivide)
PM_CLASS_IMPL(EOverflow)
PM_CLASS_IMPL(EUnderflow)
PM_CLASS_IMPL(EVariantError)
PM_CLASS_IMPL(EVariantTypeCastError)
PM_CLASS_IMPL(EVariantInvalidOpError)
PM_CLASS_IMPL(EVariantBadIndexError)
PM_CLASS_IMPL(EVariantOverflowError)
PM_CLASS_IMPL(EVariantInvalidArgError)
PM_CLASS_IMPL(EStreamError)
PM_CLASS_IMPL(EFilerError)
PM_CLASS_IMPL(EReadError)
PM_CLASS_IMPL(EWriteError)
PM_CLASS_IMPL(EFCreateError)
PM_CLASS_IMPL(EFOpenError)
PM_CLASS_IMPL(EInOutError)
PM_CLASS_IMPL(EEncodingError)
PM_CLASS_IMPL(EThread)
PM_CLASS_IMPL(EComponentError)
PM_CLASS_IMPL(EOleError)
PM_CLASS_IMPL(EOleSysError)
PM_CLASS_IMPL(EOleException)
PM_CLASS_IMPL(EOSError)

void RaiseLastOSError(int code) { RaiseLastOSError(code, String()); }

void RaiseLastOSError(int code, const String& extra) {
  String msg;
  if (code != 0) {
    char buf[256];
    // This form of strerror_r may return a fixed string and leave buf untouched, so only the
    // returned pointer is read.
    const char* text = strerror_r(code, buf, sizeof buf);
    msg = u"System Error.  Code: " + IntToStr(code) + u".\r\n" + UTF8ToString(text);
  } else {
    msg = u"A call to an OS function failed";
  }
  // Appended with no separator; extra has to bring its own.
  if (!extra.empty()) msg += extra;
  EOSError e(msg);
  e.ErrorCode = static_cast<Cardinal>(code);
  throw e;
}

void RaiseListIndexError(Int64 index) { throw EListError(u"List index out of bounds (" + IntToStr(index) + u")"); }

void AssertFailed(const String& msg, const char* file, int line) {
  // The unit is the source file's name without folder and extension.
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  const char* dot = std::strrchr(base, '.');
  std::string unit = dot ? std::string(base, dot) : std::string(base);
  String text = msg.empty() ? String(u"Assertion failure") : msg;
  throw EAssertionFailed(text + u" (" + UTF8ToString(unit) + u", line " + IntToStr(line) + u")");
}

Exception* AcquireCurrentException() {
  try {
    // Outside a catch block this ends the program through std::terminate. Exception derives from
    // std::exception, so its handler must come before that one, as must the one for bad_alloc.
    throw;
  } catch (const Exception& e) {
    // Clone keeps the dynamic type; the caller owns the result.
    return e.Clone();
  } catch (const std::bad_alloc&) {
    return new EOutOfMemory();
  } catch (const std::exception& e) {
    return new Exception(UTF8ToString(e.what()));
  } catch (...) {
    return new Exception(u"Unknown exception");
  }
}

String CurrentExceptionMessage() {
  std::unique_ptr<Exception> e(AcquireCurrentException());
  return e->Message();
}

namespace pm_detail {
void ReportDroppedCleanupError(const Char* ALead) noexcept {
  try {
    std::unique_ptr<Exception> e(AcquireCurrentException());
    OutputDebugString(String(ALead) + u": " + e->ClassName() + u": " + e->Message());
  } catch (...) {  // the report is the last resort: nothing is left to tell
  }
}
}  // namespace pm_detail

void ReportReleaseError() noexcept { pm_detail::ReportDroppedCleanupError(u"Error in release"); }

void RaiseIntfCastError() { throw EIntfCastError(); }
