// One profiled method on one thread, with the hash under which its figures are grouped.
#pragma once

#include "appservices/iPmProfiler.h"

class TPmProfilerMathodCallData
    : public TImplements<TInterfacedObject, IPmProfilerStream, IPmProfilerMathodCallData> {
  PM_CLASS(TPmProfilerMathodCallData, TImplements<TInterfacedObject, IPmProfilerStream, IPmProfilerMathodCallData>)
 public:
  static constexpr Byte kDataVersion = 2;
  TPmProfilerMathodCallData() = default;
  TPmProfilerMathodCallData(const String& AArea, const String& AClass, const String& AMetod, Cardinal AThreadID)
      : fArea(AArea), fClass(AClass), fMethod(AMetod), fThreadID(AThreadID) {}

  String GetArea() override { return fArea; }
  String GetClass() override { return fClass; }
  String GetMethod() override { return fMethod; }
  Cardinal GetThreadID() override { return fThreadID; }
  Cardinal GetHash(TPmOutputGroupBy AGroupBy) override;
  // Version 2, area, class and method as UTF-8 texts, the thread id.
  void SaveToStream(TStream* AStream) override;
  // A version-1 record has no thread id: the object keeps its own.
  void LoadFromStream(TStream* AStream) override;

  // True when both fall into one group at the level (thread, area, and what the level keeps).
  static bool SameGroup(const IPtr<IPmProfilerMathodCallData>& A, const IPtr<IPmProfilerMathodCallData>& B,
                        TPmOutputGroupBy AGroupBy);

 private:
  String fArea;
  String fClass;
  String fMethod;
  Cardinal fThreadID = 0;
};
