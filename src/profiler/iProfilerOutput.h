// The interfaces of the profiler's results: outputs that a replay feeds, the per-thread
// call stacks, method statistics and the lists that hold them.
//
// IPmProfilerOutputExportStatistics is declared flat: the statistics output, which
// implements it, gets IPmProfilerOutputExport from its base class, and one class cannot hold
// that interface twice. Ask the statistics output for either.
#pragma once

#include "appservices/iPmProfiler.h"
#include "runtime/iGenericsCollections.h"

struct IPmMethodStatistics;
struct IPmStackRecord;

enum TPmSortField : Byte {
  sfUnknown = 0,
  sfMethod,
  sfWithChildren,
  sfWithoutChildren,
  sfNumberOfCalls,
  sfMinCall,
  sfMaxCall,
  sfAvgCall,
  sfThread = 8
};
enum TPmSortOrder : Byte { soAscending = 0, soDescending = 1 };

struct IPmMethodsListInternals : IInterface {
  static constexpr TGUID IID = "{ED582A1D-7C18-4F57-B1B3-9ED57A8AB5C3}"_guid;
  virtual void Add(const IPtr<IPmMethodStatistics>& AItem) = 0;
  // The first entry filed under the hash; nil when none.
  virtual IPtr<IPmMethodStatistics> FindByHash(Cardinal AHash) = 0;
  // The entry of the call data's group at a level: filed under its hash there and naming the
  // same thread, area (and method, and class, as the level keeps them). Hashes may collide;
  // this never mixes two groups.
  virtual IPtr<IPmMethodStatistics> FindByCallData(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                                   TPmOutputGroupBy AGroupBy) = 0;
};

struct IPmMethodsList : IInterface {
  static constexpr TGUID IID = "{93BFE767-8466-4EA2-9000-E90F5966F707}"_guid;
  // Over the selected key's entries.
  virtual Integer GetCount() = 0;
  virtual IPtr<IPmMethodStatistics> GetItem(Integer AIndex) = 0;
  // The same field again toggles the order; another one sorts ascending by it.
  virtual void SetSortField(TPmSortField AField) = 0;
  // Low byte the field, high byte the order.
  virtual void SetSort(Word AValue) = 0;
  virtual Word GetSort() = 0;
  virtual void SetSelectKeys(Integer AIndex) = 0;
  virtual Integer GetSelectKeys() = 0;
  // "All thread" and "Thread_<id>" in text order, each with its index.
  virtual IPtr<IPmStrings<Integer>> GetKeys() = 0;
};

struct IPmMethodStatistics : IInterface {
  static constexpr TGUID IID = "{74C46D71-5F98-4A8A-9D6B-2507B8A321C3}"_guid;
  virtual Cardinal GetHash() = 0;
  virtual String GetDisplayMethod() = 0;
  virtual Integer GetNumberOfCalls() = 0;
  virtual String GetNumberOfCallsText() = 0;
  virtual Int64 GetSpendTime() = 0;
  virtual String GetSpendTimeText() = 0;
  virtual Int64 GetSpendTimeWithoutChildren() = 0;
  virtual String GetSpendTimeWithoutChildrenText() = 0;
  virtual Int64 GetMinCall() = 0;
  virtual String GetMinCallText() = 0;
  virtual Int64 GetMaxCall() = 0;
  virtual String GetMaxCallText() = 0;
  virtual String GetAvgCallText() = 0;
  virtual IPtr<IPmMethodsList> GetChildrenCalls() = 0;
  virtual IPtr<IPmMethodsList> GetCallers() = 0;
  virtual IPtr<IPmProfilerMathodCallData> GetMethodCallData() = 0;
  virtual IPtr<IPmProfilerArea> GetProfilerArea() = 0;
  virtual TPmOutputGroupBy GetGroupBy() = 0;
};

struct IPmMethodStatisticsInternals : IInterface {
  static constexpr TGUID IID = "{D645649D-C568-4F18-AD40-5207461AF997}"_guid;
  virtual void AddChild(const IPtr<IPmMethodStatistics>& AChild, Int64 ATime) = 0;
  virtual void MergeChild(const IPtr<IPmMethodStatistics>& AChild, TPmOutputGroupBy AGroupBy) = 0;
  virtual void AddCall(Int64 ATime, const IPtr<IPmMethodData>& AEnterData, const IPtr<IPmMethodData>& AExitData) = 0;
  virtual void Merge(const IPtr<IPmMethodStatistics>& AOther) = 0;
  virtual void MergeChildren(const IPtr<IPmMethodStatistics>& AOther, TPmOutputGroupBy AGroupBy) = 0;
};

struct IPmProfilerOutputExport : IPmProfilerOutput {
  static constexpr TGUID IID = "{59730025-8DB9-4840-8928-8E1CCAD7CFFE}"_guid;
  virtual void EnterProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                         const IPtr<IPmMethodData>& AMD) = 0;
  virtual void ExitProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                        const IPtr<IPmMethodData>& AMD, Integer AMethodID) = 0;
  virtual void Finish() = 0;
};

struct IPmProfilerOutputExportStatistics : IInterface {
  static constexpr TGUID IID = "{55524A40-75B8-4F8F-9507-8535E1CB0A8F}"_guid;
  virtual void AddMethod(const IPtr<IPmProfilerMathodCallData>& ACallData, TPmOutputGroupBy AGroupBy) = 0;
  virtual void AddMethodCall(const IPtr<IPmProfilerMathodCallData>& ACallData, TPmOutputGroupBy AGroupBy,
                             const IPtr<IPmStackRecord>& AParent, Int64 ATime, const IPtr<IPmMethodData>& AEnterMD,
                             const IPtr<IPmMethodData>& AExitMD) = 0;
  virtual void MergeMethod(const IPtr<IPmMethodStatistics>& AStatistics, TPmOutputGroupBy AGroupBy) = 0;
  virtual IPtr<IPmMethodStatistics> NewMethodStatistics(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                                        TPmOutputGroupBy AGroupBy) = 0;
};

struct IPmStack : IInterface {
  static constexpr TGUID IID = "{5CA764C9-D1D8-4CAA-893E-8D6F81F4242B}"_guid;
  virtual void Push(Cardinal AThreadID, const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                    const IPtr<IPmMethodData>& AMD) = 0;
  // APopped nil when the thread has no open call.
  virtual void Pop(IPtr<IPmStackRecord>& APopped, Cardinal AThreadID, IPtr<IPmStackRecord>& ANewTop) = 0;
  // The top of the first thread stack (in order of appearance) that is not empty.
  virtual void PopAny(IPtr<IPmStackRecord>& APopped, IPtr<IPmStackRecord>& ANewTop) = 0;
  virtual void Clear() = 0;
};

struct IPmThreadStack : IInterface {
  static constexpr TGUID IID = "{E345DBB8-06EB-4049-B2A8-42EE0598EAEE}"_guid;
  virtual void Push(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                    const IPtr<IPmMethodData>& AMD) = 0;
  virtual void Pop(IPtr<IPmStackRecord>& APopped, IPtr<IPmStackRecord>& ANewTop) = 0;
};

struct IPmStackRecord : IInterface {
  static constexpr TGUID IID = "{1A3CBED5-871E-46DF-B851-9124516C2955}"_guid;
  virtual IPtr<IPmProfilerMathodCallData> GetCallData() = 0;
  virtual Int64 GetPerfCntr() = 0;
  virtual IPtr<IPmMethodData> GetMD() = 0;
};

// Reading a record that holds method lists at a nesting depth: files keep children one
// level deep, so a list below that must be empty.
struct IPmProfilerNestedStream : IInterface {
  static constexpr TGUID IID = "{03429A5E-42B4-42FE-8DDF-9E7AC2B0F2F0}"_guid;
  virtual void LoadNested(TStream* AStream, Integer ADepth) = 0;
};

class TPmProfilerAreaForm;
class TComponent;

// An area that makes a viewer form for the method-detail panel of the profiler window.
struct IPmProfilerAreaFrame : IInterface {
  static constexpr TGUID IID = "{3015C73B-2C28-4F9A-8261-6AE942500DED}"_guid;
  virtual TPmProfilerAreaForm* CreateForm(TComponent* AOwner) = 0;
};
