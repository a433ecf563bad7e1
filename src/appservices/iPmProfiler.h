// The profiler's contracts: what profiled code of every layer calls (an area's profiler,
// reached through the profiler extension) and what the profiler's own parts share.
// The profiler itself lives in src/profiler.
#pragma once

#include <vector>

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

struct IPmMethodData;
struct IPmProfilerOwner;

// One typed value of per-call data. Only the kinds the profiler can turn into text can be
// made; the numbers are the kinds' codes.
struct TPmMethodDataValue {
  enum TKind : Byte {
    mdkInteger = 0,
    mdkBoolean = 1,
    mdkAnsiChar = 2,
    mdkShortString = 4,
    mdkPAnsiChar = 6,
    mdkAnsiString = 11,
    mdkInt64 = 16,
    mdkUnicodeString = 17
  };
  TKind Kind = mdkInteger;
  Int64 Number = 0;
  AnsiString Ansi;
  String Text;

  TPmMethodDataValue(int v) : Kind(mdkInteger), Number(v) {}
  TPmMethodDataValue(Int64 v) : Kind(mdkInt64), Number(v) {}
  TPmMethodDataValue(long long v) : Kind(mdkInt64), Number(v) {}
  TPmMethodDataValue(Cardinal v) : Kind(mdkInt64), Number(v) {}
  TPmMethodDataValue(bool v) : Kind(mdkBoolean), Number(v ? 1 : 0) {}
  TPmMethodDataValue(char v) : Kind(mdkAnsiChar), Ansi(1, v) {}
  // Zero-terminated ANSI characters; nil gives the empty text.
  TPmMethodDataValue(const char* v) : Kind(mdkPAnsiChar), Ansi(v ? v : "") {}
  TPmMethodDataValue(const AnsiString& v) : Kind(mdkAnsiString), Ansi(v) {}
  TPmMethodDataValue(const String& v) : Kind(mdkUnicodeString), Text(v) {}
  TPmMethodDataValue(const Char* v) : Kind(mdkUnicodeString), Text(v ? v : u"") {}
  // Floating-point numbers, objects and other pointers have no text here.
  TPmMethodDataValue(double) = delete;
  template <class T>
  TPmMethodDataValue(T*) = delete;
  static TPmMethodDataValue ShortString(const AnsiString& v) {
    TPmMethodDataValue r(v);
    r.Kind = mdkShortString;
    return r;
  }
};

// The profiler of one area.
struct IPmProfiler : IInterface {
  static constexpr TGUID IID = "{C489E5B9-EAE5-40B1-BF6B-9AF76CFF779B}"_guid;
  virtual void EnterProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) = 0;
  virtual void EnterProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) = 0;
  virtual void ExitProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) = 0;
  virtual void ExitProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) = 0;
  virtual bool GetEnabled() = 0;
  virtual String GetArea() = 0;
  // Nil when ANames is empty; one pair per name, surplus values ignored.
  virtual IPtr<IPmMethodData> NewMethodData(const std::vector<String>& ANames,
                                            const std::vector<TPmMethodDataValue>& AParams) = 0;
  virtual IPtr<IPmProfilerOwner> GetOwner() = 0;
};

struct IPmProfilerOwner : IInterface {
  static constexpr TGUID IID = "{2025BC01-3782-4372-A911-32CD4D71D4D1}"_guid;
};

struct IPmProfilerInjection2 : IInterface {
  static constexpr TGUID IID = "{AD1D6279-EBD6-4E1D-8043-9C69422C68E0}"_guid;
  virtual void SetProfiler2(const IPtr<IPmProfiler>& AValue, const String& APackedClsid) = 0;
};

struct IPmProfilerProperty : IInterface {
  static constexpr TGUID IID = "{7603B6F6-9026-458D-B74E-D895F7412C40}"_guid;
  virtual IPtr<IPmProfiler> GetProfiler() = 0;
  virtual void SetProfiler(const IPtr<IPmProfiler>& AValue) = 0;
};

struct IPmProfilerDataStore : IInterface {
  static constexpr TGUID IID = "{151BD8DB-9B1B-4E15-A597-41F5465CAB45}"_guid;
  virtual void EnterProc(Cardinal AMethodID, Cardinal AThreadID, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) = 0;
  virtual void ExitProc(Cardinal AMethodID, Cardinal AThreadID, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) = 0;
  virtual Cardinal GetMethodID(const String& AArea, const String& AClass, const String& AMethod,
                               Cardinal AThreadID) = 0;
};

struct IPmProfilerDataStoreInternals : IInterface {
  static constexpr TGUID IID = "{34F0B7BE-33B7-4E14-BB29-8F1E3FFB8C56}"_guid;
  virtual void Init() = 0;
  virtual void PrepareStream() = 0;
  virtual void Clear() = 0;
};

// Per-call data: names with values as text.
struct IPmMethodData : IInterface {
  static constexpr TGUID IID = "{DC88263E-C21D-4A81-A95E-A994BDC3FF73}"_guid;
  virtual String GetText() = 0;
  virtual Integer GetCount() = 0;
  virtual String GetName(Integer AIndex) = 0;
  virtual String GetValue(Integer AIndex) = 0;
};

struct IPmProfilerOutput : IInterface {
  static constexpr TGUID IID = "{77F3C1FD-7E08-432A-A7FC-8514B214A991}"_guid;
  virtual void Init(Int64 APerformanceFrequency) = 0;
  virtual Int64 GetPerformanceFrequency() = 0;
};

// The level at which statistics are grouped; every level keeps threads apart.
enum TPmOutputGroupBy : Byte { ogbAreaClassMethod = 0, ogbAreaMethod = 1, ogbArea = 2 };

struct IPmExportStatistics : IInterface {
  static constexpr TGUID IID = "{C80E01A0-E4EE-4A2D-AE90-59FCDE4ECFA4}"_guid;
  virtual void ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination, TPmOutputGroupBy AGroupBy) = 0;
};

// Every record begins with a version byte that the reader checks.
struct IPmProfilerStream : IInterface {
  static constexpr TGUID IID = "{8AC5D86A-6C1D-4F02-B609-2BC4D12C96F8}"_guid;
  virtual void SaveToStream(TStream* AStream) = 0;
  virtual void LoadFromStream(TStream* AStream) = 0;
};

// One profiled method on one thread.
struct IPmProfilerMathodCallData : IInterface {
  static constexpr TGUID IID = "{372BAB03-B18A-426F-9CFF-37B2F4E5A337}"_guid;
  virtual String GetArea() = 0;
  virtual String GetClass() = 0;
  virtual String GetMethod() = 0;
  virtual Cardinal GetThreadID() = 0;
  virtual Cardinal GetHash(TPmOutputGroupBy AGroupBy) = 0;
};

// The profiler extension: one profiler per area, with its area code.
struct IPmProfilerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{E242E6ED-A734-40A8-865A-AFD2DEFF55AF}"_guid;
  virtual IPtr<IPmProfiler> GetBOProfiler() = 0;                 // "BO"
  virtual IPtr<IPmProfiler> GetPSAProfiler() = 0;                // "PA"
  virtual IPtr<IPmProfiler> GetSCRProfiler() = 0;                // "SCR"
  virtual IPtr<IPmProfiler> GetTCPProfiler() = 0;                // "TCP"
  virtual IPtr<IPmProfiler> GetRollProfiler() = 0;               // "ROL"
  virtual IPtr<IPmProfiler> GetPCHProfiler() = 0;                // "PCH"
  virtual IPtr<IPmProfiler> GetSRVProfiler() = 0;                // "SRV"
  virtual IPtr<IPmProfiler> GetALAProfiler() = 0;                // "ALA"
  virtual IPtr<IPmProfiler> GetSITEProfiler() = 0;               // "SITE"
  virtual IPtr<IPmProfiler> GetSGProfiler() = 0;                 // "SG"
  virtual IPtr<IPmProfiler> GetEProfiler() = 0;                  // "E"
  virtual IPtr<IPmProfiler> GetUFProfiler() = 0;                 // "UF"
  virtual IPtr<IPmProfiler> GetStoreClosingProfiler() = 0;       // "STCL"
  virtual IPtr<IPmProfiler> GetRestoreConnectionProfiler() = 0;  // "RC"
  virtual IPtr<IPmProfiler> GetUpdateConnectionProfiler() = 0;   // "UC"
  virtual IPtr<IPmProfiler> GetFrameProfiler() = 0;              // "FR"
  virtual IPtr<IPmProfiler> GetShellProfiler() = 0;              // "SH"
  virtual IPtr<IPmProfiler> GetCRPProfiler() = 0;                // "CRP"
  virtual IPtr<IPmProfiler> GetSCMProfiler() = 0;                // "SCM"
  virtual IPtr<IPmProfiler> GetUserInteractionProfiler() = 0;    // "UI"
  virtual IPtr<IPmProfiler> GetAutoServerTaskProfiler() = 0;     // "AST"
  virtual IPtr<IPmProfiler> GetServiceManagerProfiler() = 0;     // "SM"
  virtual IPtr<IPmProfiler> GetCPNTProfiler() = 0;               // "CPNT"
  virtual IPtr<IPmProfiler> GetDataSetProfiler() = 0;            // "DT"
  virtual IPtr<IPmProfiler> GetDataProtectionProfiler() = 0;     // "DP"
  virtual IPtr<IPmProfiler> GetDynamicSQLProfiler() = 0;         // "DSQL"
  virtual IPtr<IPmProfiler> GetCacheProfiler() = 0;              // "CH"
  virtual IPtr<IPmProfiler> GetWebAPIProfiler() = 0;             // "WA"
  virtual IPtr<IPmProfiler> GetBackendProfiler() = 0;            // "BND"
};

struct IPmProfilerArea;

struct IPmProfilerACeController : IInterface {
  static constexpr TGUID IID = "{B29219B0-09C8-402B-85D2-80FC6904690C}"_guid;
  virtual IPtr<IPmProfilerDataStore> GetDataStore() = 0;
  virtual void SetDataStore(const IPtr<IPmProfilerDataStore>& ADataStore) = 0;
  virtual bool GetEnabled() = 0;
  virtual void RegisterArea(const IPtr<IPmProfilerArea>& AInstance) = 0;
  virtual IPtr<IPmProfilerArea> FindArea(const String& AArea) = 0;
  virtual Int64 GetFrequency() = 0;
  virtual void SetFrequency(Int64 AValue) = 0;
  virtual Int64 GetPerformanceCounter() = 0;
  // An APerfCntr of -1 asks the controller to read the counter itself.
  virtual void EnterProc(const String& AArea, const String& AClass, const String& AMethod,
                         const IPtr<IPmMethodData>& AMD, Int64 APerfCntr) = 0;
  virtual void ExitProc(const String& AArea, const String& AClass, const String& AMethod,
                        const IPtr<IPmMethodData>& AMD, Int64 APerfCntr) = 0;
};

struct IPmProfilingHandler : IInterface {
  static constexpr TGUID IID = "{65FEFD73-1671-41C8-A1AC-23ABE078AE0B}"_guid;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void AddEnabledThread(Cardinal AThreadID) = 0;
  virtual void InitOutput(const IPtr<IPmProfilerOutput>& AOutput) = 0;
  virtual bool GetEnabled() = 0;
  virtual void ShowForm() = 0;
};

struct IPmProfilerInternals : IInterface {
  static constexpr TGUID IID = "{DF66BA30-B98F-47BF-B457-27F8D050B781}"_guid;
  virtual IPtr<IPmProfilerACeController> GetController() = 0;
};

// A registered area. Colours are 0x00BBGGRR values.
struct IPmProfilerArea : IInterface {
  static constexpr TGUID IID = "{6C3B555E-82C0-4DF4-82FE-E37F8048C8B2}"_guid;
  virtual String GetArea() = 0;
  virtual String DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) = 0;
  virtual String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) = 0;
  virtual String GetFullAreaName() = 0;
  // The area's one-time initialisation, once however often it is called.
  virtual void Initialize() = 0;
  virtual Integer GetFontColor() = 0;
  virtual Integer GetBackgroundColor() = 0;
};

class EProfiler : public Exception {
  PM_EXCEPTION(EProfiler, Exception)
};

class EProfilerDataVersion : public EProfiler {
  PM_EXCEPTION(EProfilerDataVersion, EProfiler)
};

// The profiler of the exception area ("E"), read by the exception hook on every raised
// exception; set by the profiler extension, cleared at its disposal and at the finalisation.
// Safe from any thread.
IPtr<IPmProfiler> GlobalEProfiler();
void SetGlobalEProfiler(const IPtr<IPmProfiler>& AValue);

void FinalizeiPmProfiler();
