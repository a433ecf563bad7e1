// The run-time exception classes. Exceptions are thrown by value and caught by
// reference (`catch (const Exception& e)`); ClassName() gives the class name the
// system prints, Message() the text.
#pragma once

#include <exception>
#include <string>

#include "sys/system/Object.h"

class Exception : public TObject, public std::exception {
  PM_CLASS(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(const String& msg) : fMessage(msg) {}
  Exception(const String& msg, Integer helpContext) : fMessage(msg), fHelpContext(helpContext) {}
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const String& Message() const { return fMessage; }
  void SetMessage(const String& msg) {
    fMessage = msg;
    fWhat.clear();
  }
  Integer HelpContext() const { return fHelpContext; }
  void SetHelpContext(Integer h) { fHelpContext = h; }

  const char* what() const noexcept override;
  // The text of the exception's call stack as the installed provider gives it; "" without one.
  String StackTrace() const;
  // Throws a copy with this object's dynamic type (for exceptions kept and raised later).
  [[noreturn]] virtual void Raise() const { throw *this; }
  virtual Exception* Clone() const { return new Exception(*this); }

 private:
  String fMessage;
  Integer fHelpContext = 0;
  mutable std::string fWhat;
};

// The provider of the exceptions' stack-trace texts; returns the previous one.
using TStackTraceProvider = String (*)(const Exception& e);
TStackTraceProvider SetStackTraceProvider(TStackTraceProvider provider);

// Declares an exception class: metaclass, inherited constructors, Raise and Clone.
#define PM_EXCEPTION(Cls, ...)                                     \
  PM_CLASS(Cls, __VA_ARGS__)                                       \
  using inherited::inherited;                                      \
  [[noreturn]] void Raise() const override { throw *this; }        \
  Exception* Clone() const override { return new Cls(*this); }

// An exception class with nothing but the standard declarations; DefaultMsg is the
// message of the default constructor (empty string literal for none).
#define PM_DECLARE_EXCEPTION(Cls, Base, DefaultMsg) \
  class Cls : public Base {                         \
    PM_EXCEPTION(Cls, Base)                         \
    Cls() : Base(String(DefaultMsg)) {}             \
  };

PM_DECLARE_EXCEPTION(EAbort, Exception, u"Operation aborted")
PM_DECLARE_EXCEPTION(EConvertError, Exception, u"")
PM_DECLARE_EXCEPTION(EArgumentException, Exception, u"")
PM_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException, u"Argument out of range")
PM_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException, u"")
PM_DECLARE_EXCEPTION(EInvalidCast, Exception, u"Invalid class typecast")
PM_DECLARE_EXCEPTION(EIntfCastError, Exception, u"Interface not supported")
PM_DECLARE_EXCEPTION(EHeapException, Exception, u"")
PM_DECLARE_EXCEPTION(EOutOfMemory, EHeapException, u"Out of memory")
PM_DECLARE_EXCEPTION(EInvalidPointer, EHeapException, u"Invalid pointer operation")
PM_DECLARE_EXCEPTION(EAssertionFailed, Exception, u"Assertion failure")
PM_DECLARE_EXCEPTION(ENotImplemented, Exception, u"Feature not implemented")
PM_DECLARE_EXCEPTION(ENotSupportedException, Exception, u"")
PM_DECLARE_EXCEPTION(EInvalidOperation, Exception, u"")
PM_DECLARE_EXCEPTION(EInvalidOpException, Exception, u"")
PM_DECLARE_EXCEPTION(EAbstractError, Exception, u"Abstract Error")
PM_DECLARE_EXCEPTION(EListError, Exception, u"")
PM_DECLARE_EXCEPTION(EStringListError, Exception, u"")
PM_DECLARE_EXCEPTION(EClassNotFound, Exception, u"")
PM_DECLARE_EXCEPTION(EExternal, Exception, u"")
PM_DECLARE_EXCEPTION(EAccessViolation, EExternal, u"Access violation")
PM_DECLARE_EXCEPTION(EIntError, EExternal, u"")
PM_DECLARE_EXCEPTION(EDivByZero, EIntError, u"Division by zero")
PM_DECLARE_EXCEPTION(ERangeError, EIntError, u"Range check error")
PM_DECLARE_EXCEPTION(EIntOverflow, EIntError, u"Integer overflow")
PM_DECLARE_EXCEPTION(EMathError, EExternal, u"")
PM_DECLARE_EXCEPTION(EInvalidOp, EMathError, u"Invalid floating point operation")
PM_DECLARE_EXCEPTION(EZeroDivide, EMathError, u"Floating point division by zero")
PM_DECLARE_EXCEPTION(EOverflow, EMathError, u"Floating point overflow")
PM_DECLARE_EXCEPTION(EUnderflow, EMathError, u"Floating point underflow")
PM_DECLARE_EXCEPTION(EVariantError, Exception, u"")
PM_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError, u"Invalid variant type conversion")
PM_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError, u"Invalid variant operation")
PM_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError, u"Variant or safe array index out of bounds")
PM_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError, u"Arithmetic overflow error")
PM_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError, u"Invalid argument")
PM_DECLARE_EXCEPTION(EStreamError, Exception, u"")
PM_DECLARE_EXCEPTION(EFilerError, EStreamError, u"")
PM_DECLARE_EXCEPTION(EReadError, EFilerError, u"Stream read error")
PM_DECLARE_EXCEPTION(EWriteError, EFilerError, u"Stream write error")
PM_DECLARE_EXCEPTION(EFCreateError, EStreamError, u"")
PM_DECLARE_EXCEPTION(EFOpenError, EStreamError, u"")
PM_DECLARE_EXCEPTION(EInOutError, Exception, u"")
PM_DECLARE_EXCEPTION(EEncodingError, Exception, u"")
PM_DECLARE_EXCEPTION(EThread, Exception, u"")
PM_DECLARE_EXCEPTION(EComponentError, Exception, u"")
PM_DECLARE_EXCEPTION(EOleError, Exception, u"")
PM_DECLARE_EXCEPTION(EOleSysError, EOleError, u"")
PM_DECLARE_EXCEPTION(EOleException, EOleSysError, u"")

// An operating-system error with its code ("System Error.  Code: %d.\r\n%s").
class EOSError : public Exception {
  PM_EXCEPTION(EOSError, Exception)
  EOSError() = default;
  Cardinal ErrorCode = 0;
};
// Raises EOSError for errno-style code with the system's message.
[[noreturn]] void RaiseLastOSError(int code);
[[noreturn]] void RaiseLastOSError(int code, const String& extra);

// Raises EListError "List index out of bounds (%d)".
[[noreturn]] void RaiseListIndexError(Int64 index);

// Assertions are always on: they raise EAssertionFailed with
// "<message> (<unit>, line <n>)", the message defaulting to "Assertion failure".
[[noreturn]] void AssertFailed(const String& msg, const char* file, int line);
#define PM_ASSERT(cond, ...)                                                        \
  do {                                                                              \
    if (!(cond)) ::AssertFailed(::pm_detail::AssertMsg(__VA_ARGS__), __FILE__, __LINE__); \
  } while (0)
namespace pm_detail {
inline String AssertMsg() { return String(); }
inline String AssertMsg(const String& m) { return m; }
inline String AssertMsg(const char16_t* m) { return String(m); }
}  // namespace pm_detail

// The current exception as an Exception: ours unchanged, std::bad_alloc as EOutOfMemory,
// anything else as an Exception carrying what() or "Unknown exception". Call only
// inside a catch block.
Exception* AcquireCurrentException();
// The current exception's message, by the same rule. Call only inside a catch block.
String CurrentExceptionMessage();
