// ZOZSystem: the platform's door to the operating system for everything that is not a
// file. CFxPerformance: tick counts and wrap-safe interval tests.
#pragma once

#include <functional>
#include <vector>

#include "sys/os/Clock.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Object.h"
#include "sys/system/Types.h"

class TStream;

using TGetCallstackFunc = std::function<String(NativeUInt threadHandle)>;
using TThreadFunc = Integer (*)(void* parameter);

class ZOZSystem {
 public:
  ZOZSystem() = delete;

  enum TWindowsVersion {
    wvUnknown, wvWin95, wvWin95OSR2, wvWin98, wvWin98SE, wvWinME, wvWinNT31, wvWinNT35, wvWinNT351, wvWinNT4,
    wvWin2000, wvWinXP, wvWin2003, wvWinXP64, wvWin2003R2, wvWinVista, wvWinServer2008, wvWin7,
    wvWinServer2008R2, wvWin8, wvWin81, wvWin10
  };
  enum TRegAction { raReg, raUnreg };
  struct TProcInfo {
    Int64 CPU = 0;             // percent of one processor over the sample
    Int64 CPUTotal = 0;        // percent of one processor used by the machine
    Int64 WorkingSet = 0;      // KB
    Int64 WorkingSetPeak = 0;  // KB
    Int64 ThreadCount = 0;
    Int64 ProcessorTime = 0;   // ms
    void Clear() { *this = TProcInfo(); }
  };
  // A started program. The process id doubles as its handle; the main thread's id is the
  // process id on this system. Close with CloseProcessInformation.
  struct TProcessInformation {
    NativeUInt hProcess = 0;
    NativeUInt hThread = 0;
    Cardinal dwProcessId = 0;
    Cardinal dwThreadId = 0;
  };
  // What the version rules look at (the platform's version information).
  struct TOSVersionFacts {
    Cardinal PlatformId = 0;  // 1: the 9x family, 2: NT
    Cardinal Major = 0, Minor = 0, Build = 0;
    String CSDVersion;           // service-pack text
    Byte ProductType = 1;        // 1: workstation, else server
    bool ServerR2 = false;       // the system metric for Server 2003 R2
    bool ProcessorX86 = true;
    Word ServicePackMajor = 0, ServicePackMinor = 0;
  };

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

  // --- Programs and processes ---
  // Starts the command line (hidden or not: this system shows no windows for it); with
  // AWait until it ends. False when it cannot be started.
  static bool ExecFile(const String& ACmdLine, bool AHide, bool AWait);
  // The same, handing the process over. ACloseOnTerminate: the program is ended at the
  // latest when this module is unloaded.
  static bool ExecFile(const String& ACmdLine, bool AHide, bool AWait, TProcessInformation& AProcessInfo,
                       bool ACloseOnTerminate);
  static void CloseProcessInformation(TProcessInformation& AProcessInfo);
  // Runs a console program and copies what it writes to standard output and error into
  // AOutput (may be null) as it comes. Returns its exit code. A program that cannot be
  // started raises PmError "Create process "..." failed."; one still running after
  // ATimeout ms is killed and raises PmError.
  static Integer RunConsoleApp(const String& ACommandLine, TStream* AOutput, bool AShowWindow,
                               Cardinal ATimeout = 0xFFFFFFFF);
  // The same, the output decoded from the console code page.
  static Integer RunConsoleApp(const String& ACommandLine, String& AOutput, bool AShowWindow,
                               Cardinal ATimeout = 0xFFFFFFFF);
  // Starts the watchdog from the package folder to end the process; once per process
  // lifetime. False when it was not started (also on every later call).
  static bool TerminateAppByOstrelGuard(Cardinal AProcessID, Cardinal ATimeout, Cardinal AExitCode);
  static bool TerminateAppByOstrelGuard(Cardinal ATimeout, Cardinal AExitCode);
  // The watchdog's command line.
  static String OstrelGuardCommandLine(Cardinal AProcessID, Cardinal ATimeout, Cardinal AExitCode);
  // Calls the library's "DllRegisterServer" or "DllUnregisterServer".
  static String RegisterAxLib(const String& ALibraryPath, TRegAction ARegAction, bool ASilent);
  // No window system here: false.
  static bool ForceForegroundWindow(NativeUInt hWnd);
  // This system has no access tokens: 0 (the failure answer).
  static NativeUInt GetAccessToken();

  // --- Windows version and accounts ---
  static TWindowsVersion GetWindowsVersion();
  static TWindowsVersion GetWindowsVersion(const TOSVersionFacts& AFacts);
  static String GetWindowsVersionStr();
  static String GetWindowsVersionStr(const TOSVersionFacts& AFacts);
  static bool WindowsVersionHigherThanVista();
  static bool WindowsVersionHigherThanVista(TWindowsVersion AVersion);
  static bool RunningOnNT();
  static bool IsWindows64bit() { return true; }
  static String PlatformName();
  static String OperationSystemVersionName();
  static String OperationSystemVersion();
  // The service manager's counterpart here is systemd: the unit is active / is started.
  static bool IsNTServiceRunning(const String& AServiceName);
  static bool StartNTService(const String& AServiceName);
  // Name formats of GetUserNameEx.
  static constexpr Integer NameFullyQualifiedDN = 1, NameSamCompatible = 2, NameDisplay = 3;
  // Fills the buffer (nSize characters with the terminating zero); when it is too small,
  // false with nSize the size needed and the last error 234 (more data).
  static bool GetUserNameEx(Integer NameFormat, Char* lpNameBuffer, Cardinal& nSize);
  static bool IsLoggedInDomain();
  static bool GetDomainAndUser(String& AUser, String& ADomain, String& ADomainID);
  // The three sub-authorities in front of the last one of a SID text, joined by "-".
  static String DomainIDFromSid(const String& ASid);
  static String GetUserAppDataPath();
  static String GetUserOstrelAppDataPath();
  static String GetDefaultBrowser();

  // --- Process figures ---
  static TProcInfo GetProcInfo(Cardinal AProcessID);
};

// The per-thread query object of process figures. The queries are answered from this
// machine's process information (/proc) for the classes the system asks for.
class TPmWMIHelper : public TObject {
  PM_CLASS(TPmWMIHelper, TObject)
 public:
  // The calling thread's instance, freed by the per-thread finalizer.
  static TPmWMIHelper* ThreadInstance();
  // One value per property, in their order; the last row wins, no row leaves zeros.
  // An unknown class or property raises EOleException.
  std::vector<Int64> WMISelectProperties(const String& AQuery, const std::vector<String>& AProperties);

 private:
  UInt64 fLastBusy = 0, fLastTotal = 0;  // the machine's previous processor sample
};

class CFxPerformance {
 public:
  CFxPerformance() = delete;
  static Cardinal GetTickCount();
  static UInt64 GetTickCount64();
  // Tests install a tick source (milliseconds); an empty one restores the clock. Returns
  // the previous source.
  static os::TTickSource SetTickSource(os::TTickSource source);
  // True when fewer than aOf ticks passed from aTick to now (or to aEndTick); a counter
  // that wrapped counts (max - aTick) + end.
  static bool isLess(Cardinal aTick, Cardinal aOf);
  static bool isLess(UInt64 aTick, UInt64 aOf);
  static bool isLess(UInt64 aTick, UInt64 aEndTick, UInt64 aOf);
  [[noreturn]] static void CheckInterval();
};

// Runs a procedure on the main thread: directly there, else handed over synchronously
// (the caller waits; an exception comes back to it).
class ZOZThreadHelper {
 public:
  ZOZThreadHelper() = delete;
  static void CallOnMainThread(const std::function<void()>& AProc);
};

void InitializeZOZSystem();
void FinalizeZOZSystem();
