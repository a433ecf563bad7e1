// The figures of one profiled method (or group of methods) on one thread: calls, total time
// with and without the methods it called, shortest and longest call, and its children.
#pragma once

#include "profiler/iProfilerOutput.h"

class TPmMethodStatistics
    : public TImplements<TInterfacedObject, IPmDisposable, IPmProfilerStream, IPmProfilerNestedStream,
                         IPmMethodStatisticsInternals, IPmMethodStatistics> {
  PM_CLASS(TPmMethodStatistics, TImplements<TInterfacedObject, IPmDisposable, IPmProfilerStream, IPmProfilerNestedStream,
                                            IPmMethodStatisticsInternals, IPmMethodStatistics>)
 public:
  static constexpr Byte kDataVersion = 1;
  // The owner must be an output that gives the frequency and makes entries.
  TPmMethodStatistics(const IPtr<IPmProfilerOutput>& AOwner, const IPtr<IPmProfilerMathodCallData>& AMathodCallData,
                      TPmOutputGroupBy AGroupBy);
  void BeforeDestruction() override;

  Cardinal GetHash() override;
  // Built once from the area's decoders; an error's message stands in for it.
  String GetDisplayMethod() override;
  Integer GetNumberOfCalls() override { return fNumberOfCalls; }
  String GetNumberOfCallsText() override;
  Int64 GetSpendTime() override { return fSpendTime; }
  String GetSpendTimeText() override;
  Int64 GetSpendTimeWithoutChildren() override;
  String GetSpendTimeWithoutChildrenText() override;
  Int64 GetMinCall() override { return fMinCall; }
  String GetMinCallText() override;
  Int64 GetMaxCall() override { return fMaxCall; }
  String GetMaxCallText() override;
  // Without calls the average is 0.
  String GetAvgCallText() override;
  IPtr<IPmMethodsList> GetChildrenCalls() override { return fChildrenCalls; }
  IPtr<IPmMethodsList> GetCallers() override;
  IPtr<IPmProfilerMathodCallData> GetMethodCallData() override { return fHashedData; }
  IPtr<IPmProfilerArea> GetProfilerArea() override;
  TPmOutputGroupBy GetGroupBy() override { return fGroupBy; }

  void AddChild(const IPtr<IPmMethodStatistics>& AChild, Int64 ATime) override;
  void MergeChild(const IPtr<IPmMethodStatistics>& AChild, TPmOutputGroupBy AGroupBy) override;
  void AddCall(Int64 ATime, const IPtr<IPmMethodData>& AEnterData, const IPtr<IPmMethodData>& AExitData) override;
  void Merge(const IPtr<IPmMethodStatistics>& AOther) override;
  void MergeChildren(const IPtr<IPmMethodStatistics>& AOther, TPmOutputGroupBy AGroupBy) override;

  void SaveToStream(TStream* AStream) override;
  void LoadFromStream(TStream* AStream) override { LoadNested(AStream, 0); }
  void LoadNested(TStream* AStream, Integer ADepth) override;

  void Dispose() override;

 private:
  // A disposed object serves no further calls: EProfiler.
  void CheckNotDisposed();
  IPtr<IPmProfilerOutputExportStatistics> OwnerStatistics();
  IPtr<IPmMethodsListInternals> Children();
  String SecondsText(double ATicks);
  void TakeMin(Int64 ATime);

  IPtr<IPmProfilerOutputExport> fOwner;
  IPtr<IPmProfilerMathodCallData> fHashedData;
  Integer fNumberOfCalls = 0;
  Int64 fSpendTime = 0;
  Int64 fMinCall = -1;
  Int64 fMaxCall = 0;
  IPtr<IPmMethodsList> fChildrenCalls;
  Int64 fChildrenSpendTime = 0;
  TPmOutputGroupBy fGroupBy = ogbAreaClassMethod;
  String fDisplayMethod;
};
