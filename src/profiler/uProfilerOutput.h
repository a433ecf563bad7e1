// The outputs a replay of the recording feeds: the base, the one that keeps a call stack per
// thread, and the statistics output that turns finished calls into method statistics,
// regroups them and writes and reads them; and the profile files ("*.op").
#pragma once

#include <array>
#include <map>

#include "profiler/iProfilerOutput.h"

class TPmCustomProfilerOutput
    : public TImplements<TInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable, IPmProfilerOutputExport> {
  PM_CLASS(TPmCustomProfilerOutput,
           TImplements<TInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable, IPmProfilerOutputExport>)
 public:
  void BeforeDestruction() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  void ConnectToAppContext(const IPtr<IPmApplicationContext>& appContext) override { fAppContext = appContext; }
  IPtr<IPmApplicationContext> GetAppContext() override { return fAppContext; }
  // Asserts a frequency above 0.
  void Init(Int64 APerformanceFrequency) override;
  Int64 GetPerformanceFrequency() override { return fPerformanceFrequency; }
  void EnterProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                 const IPtr<IPmMethodData>& AMD) override {
    DoEnterProc(ACallData, APerfCntr, AMD);
  }
  void ExitProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD,
                Integer) override {
    DoExitProc(ACallData, APerfCntr, AMD);
  }
  void Finish() override { DoFinish(); }
  void Dispose() override {}

 protected:
  virtual void DoEnterProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                           const IPtr<IPmMethodData>& AMD) = 0;
  virtual void DoExitProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                          const IPtr<IPmMethodData>& AMD) = 0;
  virtual void DoFinish() {}

  IPtr<IPmApplicationContext> fAppContext;
  Int64 fPerformanceFrequency = 0;
};

class TPmStackRecord : public TImplements<TInterfacedObject, IPmStackRecord> {
  PM_CLASS(TPmStackRecord, TImplements<TInterfacedObject, IPmStackRecord>)
 public:
  TPmStackRecord(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD)
      : fHashedData(ACallData), fPerfCntr(APerfCntr), fMD(AMD) {}
  IPtr<IPmProfilerMathodCallData> GetCallData() override { return fHashedData; }
  Int64 GetPerfCntr() override { return fPerfCntr; }
  IPtr<IPmMethodData> GetMD() override { return fMD; }

 private:
  IPtr<IPmProfilerMathodCallData> fHashedData;
  Int64 fPerfCntr;
  IPtr<IPmMethodData> fMD;
};

class TPmThreadStack : public TImplements<TInterfacedObject, IPmThreadStack> {
  PM_CLASS(TPmThreadStack, TImplements<TInterfacedObject, IPmThreadStack>)
 public:
  void Push(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) override;
  void Pop(IPtr<IPmStackRecord>& APopped, IPtr<IPmStackRecord>& ANewTop) override;
  bool Empty() const { return fStack.empty(); }

 private:
  std::vector<IPtr<IPmStackRecord>> fStack;
};

class TPmStack : public TImplements<TInterfacedObject, IPmStack> {
  PM_CLASS(TPmStack, TImplements<TInterfacedObject, IPmStack>)
 public:
  void Push(Cardinal AThreadID, const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
            const IPtr<IPmMethodData>& AMD) override;
  void Pop(IPtr<IPmStackRecord>& APopped, Cardinal AThreadID, IPtr<IPmStackRecord>& ANewTop) override;
  void PopAny(IPtr<IPmStackRecord>& APopped, IPtr<IPmStackRecord>& ANewTop) override;
  void Clear() override;

 private:
  std::map<Cardinal, size_t> fHash;  // thread id to its index in fThreads
  std::vector<IPtr<TPmThreadStack>> fThreads;  // in order of first appearance
};

// Pairs every exit with the innermost open call of its thread (whatever method the exit
// names) and reports each finished call with its duration and caller.
class TPmProfilerOutputStack : public TPmCustomProfilerOutput {
  PM_CLASS(TPmProfilerOutputStack, TPmCustomProfilerOutput)
 public:
  TPmProfilerOutputStack();
  void Dispose() override;

 protected:
  void DoEnterProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                   const IPtr<IPmMethodData>& AMD) override;
  void DoExitProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                  const IPtr<IPmMethodData>& AMD) override;
  void DoFinish() override;

  virtual void EnterMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) = 0;
  virtual void LeaveMethod(const IPtr<IPmProfilerMathodCallData>& ACallData, const IPtr<IPmStackRecord>& AParent,
                           Int64 ATime, const IPtr<IPmMethodData>& AEnterMD, const IPtr<IPmMethodData>& AExitMD) = 0;
  virtual void AddMethod(const IPtr<IPmProfilerMathodCallData>& ACallData, TPmOutputGroupBy AGroupBy) = 0;

  IPtr<IPmStack> fStack;
  Int64 fStartPerfCntr = 0;
  Int64 fStopPerfCntr = 0;
  Int64 fLastPerfCntr = 0;  // of the last event, for a replay without any exit
};

class TPmProfilerOutputStatistics
    : public TImplements<TPmProfilerOutputStack, IPmProfilerStream, IPmMethodsListInternals, IPmExportStatistics,
                         IPmMethodsList, IPmProfilerOutputExportStatistics> {
  PM_CLASS(TPmProfilerOutputStatistics, TImplements<TPmProfilerOutputStack, IPmProfilerStream, IPmMethodsListInternals,
                                                    IPmExportStatistics, IPmMethodsList, IPmProfilerOutputExportStatistics>)
 public:
  static constexpr Byte kDataVersion = 2;
  TPmProfilerOutputStatistics();
  void Dispose() override;

  // IPmMethodsListInternals and IPmMethodsList: the methods list's.
  void Add(const IPtr<IPmMethodStatistics>& AItem) override;
  IPtr<IPmMethodStatistics> FindByHash(Cardinal AHash) override;
  IPtr<IPmMethodStatistics> FindByCallData(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                           TPmOutputGroupBy AGroupBy) override;
  Integer GetCount() override;
  IPtr<IPmMethodStatistics> GetItem(Integer AIndex) override;
  void SetSortField(TPmSortField AField) override;
  void SetSort(Word AValue) override;
  Word GetSort() override;
  void SetSelectKeys(Integer AIndex) override;
  Integer GetSelectKeys() override;
  IPtr<IPmStrings<Integer>> GetKeys() override;

  // Regroups this output's entries (of the selected key) into ADestination, which must be
  // a statistics output.
  void ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination, TPmOutputGroupBy AGroupBy) override;

  // One statistics block: version 2, the frequency, the methods list.
  void SaveToStream(TStream* AStream) override;
  // A version-1 block keeps the frequency the output has; a frequency of 0 or less is refused.
  void LoadFromStream(TStream* AStream) override;

  void AddMethod(const IPtr<IPmProfilerMathodCallData>& ACallData, TPmOutputGroupBy AGroupBy) override;
  void AddMethodCall(const IPtr<IPmProfilerMathodCallData>& ACallData, TPmOutputGroupBy AGroupBy,
                     const IPtr<IPmStackRecord>& AParent, Int64 ATime, const IPtr<IPmMethodData>& AEnterMD,
                     const IPtr<IPmMethodData>& AExitMD) override;
  void MergeMethod(const IPtr<IPmMethodStatistics>& AStatistics, TPmOutputGroupBy AGroupBy) override;
  IPtr<IPmMethodStatistics> NewMethodStatistics(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                                TPmOutputGroupBy AGroupBy) override;

 protected:
  void EnterMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) override;
  void LeaveMethod(const IPtr<IPmProfilerMathodCallData>& ACallData, const IPtr<IPmStackRecord>& AParent, Int64 ATime,
                   const IPtr<IPmMethodData>& AEnterMD, const IPtr<IPmMethodData>& AExitMD) override;

 private:
  IPtr<IPmMethodsList> Methods();
  IPtr<IPmMethodsListInternals> MethodsInternals();
  IPtr<IPmMethodsList> fMethodsCalls;
};

// The three outputs of a profile file, by level (ogbAreaClassMethod, ogbAreaMethod, ogbArea).
using TPmProfileOutputs = std::array<IPtr<IPmProfilerOutput>, 3>;

class CFxProfilerOutputStatistic {
 public:
  CFxProfilerOutputStatistic() = delete;
  static const String kFileHeader;   // "Ostrel profiler"
  static const String kFileTrailer;  // "EOF"

  // A statistics output initialised by the profiling handler (frequency, context).
  static IPtr<IPmProfilerOutput> New(const IPtr<IPmProfilingHandler>& AProfilerACe);
  // Replays the handler's recording and writes it with its two regroupings as a profile file.
  static void SaveToFile(const IPtr<IPmProfilingHandler>& AProfilerHandler, const String& AFileName);
  // The header, the three outputs' blocks and the trailer.
  static void SaveOutputs(TStream* AStream, const TPmProfileOutputs& AOutputs);
  // Reads a profile file into three new outputs. A file that is not one is refused with
  // EProfiler "Zdá se, že soubor %s neobsahuje profilovací údaje." (AFileName in it), a record
  // of an unknown version with EProfilerDataVersion; the outputs read so far are disposed.
  static TPmProfileOutputs LoadOutputs(const IPtr<IPmProfilingHandler>& AProfilerHandler, TStream* AStream,
                                       const String& AFileName);
  static TPmProfileOutputs LoadFromFile(const IPtr<IPmProfilingHandler>& AProfilerHandler, const String& AFileName);
  static void DisposeOutputs(TPmProfileOutputs& AOutputs) noexcept;
};
