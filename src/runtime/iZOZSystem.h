// ZOZSystem: the platform's door to the operating system for everything that is not a
// file. CFxPerformance: tick counts and wrap-safe interval tests.
#pragma once

#include <functional>

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Types.h"

using TGetCallstackFunc = std::function<String(NativeUInt threadHandle)>;
using TThreadFunc = Integer (*)(void* parameter);

class ZOZSystem {
 public:
  ZOZSystem() = delete;

  // --- Identity, names and environment ---
  static Cardinal GetCurrentProcessId();
  static Cardinal GetCurrentThreadId();
  static bool IsMainThread();
  // Upper-case hex of the id, at least aSize * 2 digits; aSize must be 4 or 8.
  static String ThreadIDToHex(UInt64 aThreadID, Integer aSize);
  static String GetUserName();  // cached per thread (an empty answer is not cached)
  static String GetHostComputerName();
  // "OSTREL_NET" when set; else in a remote session (SESSIONNAME other than "Console")
  // the computer name + "." + CLIENTNAME; else the computer name. Cached per thread.
  static String GetMachineName();
  static String GetSessionClientName();
  // The variable's value with %NAME% references expanded; "" when missing.
  static String GetEnvironmentVariable(const String& aName);
  static bool SetEnvironmentVar(const String& name, const String& value);
  // The file of the module that holds the address (this module when null).
  static String GetDLLName(const void* aHInstance);
  static String GetCurrentDir();
  static String GetTempDir();  // with a trailing delimiter
  static int GetLastError();
  static String SysErrorMessage(int errorCode);
  // "Exception <class> in module <module> at <address>.\r\n<message>."; "" without an object.
  static String ExceptionErrorMessage(const Exception* aExceptObject, const void* aExceptAddr);

  // --- Timing and memory ---
  static Cardinal GetTickCount();
  static UInt64 GetTickCount64();
  static Cardinal GetIdleTime();  // seconds since the last input
  static void ResetAppIdleTime();
  static UInt64 GetAppIdleTime();  // seconds since ResetAppIdleTime; 0 when never set
  static bool QueryPerformanceCounter(Int64& counter);
  static bool QueryPerformanceFrequency(Int64& frequency);
  // The full 64-bit figure: a working set above 4 GiB is not cut to its low 32 bits.
  static UInt64 WorkingSetSize();
  static UInt64 PageFileUsage();
  static String WorkingSetSizeHuman();
  static String WorkingSetSizeHuman(UInt64 size);  // the text for a given size
  static void Sleep(Cardinal milliseconds);
  static Cardinal ProcessorCount();

  // --- Debugger output and formatting ---
  static bool ODS(const String& text);
  static bool ODS(const String& fmt, TOpenArray args);
  static bool ODS(Integer value);
  // Debug-build output: nothing is written in this build.
  static bool ODSD(const String& text);
  static bool ODSD(const String& fmt, TOpenArray args);
  static bool ODSD(Integer value);
  static String Format(const String& fmt, TOpenArray args);
  static String Format(const String& fmt, TOpenArray args, const TFormatSettings& fs);
  static void FmtStr(String& result, const String& fmt, TOpenArray args);
  // Decimal text to a number (blanks around, sign, decimal separator, exponent); a text
  // that is only the decimal separator, or "-" and it, is 0.
  static bool TextToFloat(const String& buffer, double& value, const TFormatSettings& fs);
  static Integer PosEx(const String& subStr, const String& s, Integer offset = 1);
  static Integer StrIComp(const Char* str1, const Char* str2);
  static Integer StrLComp(const Char* str1, const Char* str2, Cardinal maxLen);
  static Integer AnsiIndexText(const String& aText, std::initializer_list<String> aValues);
  static const Char* AnsiLastChar(const String& s);
  // Reads a quoted text with doubled quotes at src and advances src past it.
  static String AnsiExtractQuotedStr(const Char*& src, Char quote);
  [[noreturn]] static void NotImplemented();

  // --- Threads and process ---
  // Starts a thread; no exception of func leaves it. Returns the thread's handle and
  // its id in threadId; 0 on failure.
  static NativeUInt BeginThread(void* securityAttributes, size_t stackSize, TThreadFunc func, void* parameter,
                                Cardinal creationFlags, Cardinal& threadId);
  [[noreturn]] static void ExitThread(Integer exitCode);
  [[noreturn]] static void ExitProcess(Integer exitCode);
  static void FreeConsole();
  static void SetRetrieveCallstack(TGetCallstackFunc aGetCallstack);
  // The installed reader's text for the thread, "" when none is installed. Threads of
  // this system cannot be suspended from outside, so the reader runs beside the thread.
  static String GetCallstack(NativeUInt aThreadHandle);
};

class CFxPerformance {
 public:
  CFxPerformance() = delete;
  static Cardinal GetTickCount();
  static UInt64 GetTickCount64();
  // True when fewer than aOf ticks passed from aTick to now (or to aEndTick); a counter
  // that wrapped counts (max - aTick) + end.
  static bool isLess(Cardinal aTick, Cardinal aOf);
  static bool isLess(UInt64 aTick, UInt64 aOf);
  static bool isLess(UInt64 aTick, UInt64 aEndTick, UInt64 aOf);
  [[noreturn]] static void CheckInterval();
};

void InitializeZOZSystem();
void FinalizeZOZSystem();
