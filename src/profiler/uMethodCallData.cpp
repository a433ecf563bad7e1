/*
 * Identifies a profiled call by thread, area, class and method, hashes it for a grouping level and
 * keeps it in a versioned record. Hashes can collide, so SameGroup compares the fields themselves.
 */
#include "profiler/uMethodCallData.h"

#include "profiler/uProfilerFunc.h"
#include "profiler/uWriteBufferedStream.h"

PM_CLASS_IMPL(TPmProfilerMathodCallData)

Cardinal TPmProfilerMathodCallData::GetHash(TPmOutputGroupBy AGroupBy) {
  return CFxProfilerFunc::Crc(CFxProfilerFunc::MethodKey(fThreadID, fArea, fClass, fMethod, AGroupBy));
}

void TPmProfilerMathodCallData::SaveToStream(TStream* AStream) {
  Byte version = kDataVersion;
  AStream->WriteBuffer(&version, 1);
  TStreamHelper::WriteUTF8Text(AStream, fArea);
  TStreamHelper::WriteUTF8Text(AStream, fClass);
  TStreamHelper::WriteUTF8Text(AStream, fMethod);
  AStream->WriteBuffer(&fThreadID, sizeof fThreadID);
}

void TPmProfilerMathodCallData::LoadFromStream(TStream* AStream) {
  Byte version = CFxProfilerFunc::ReadDataVersion(AStream, kDataVersion);
  fArea = TStreamHelper::ReadUTF8Text(AStream);
  fClass = TStreamHelper::ReadUTF8Text(AStream);
  fMethod = TStreamHelper::ReadUTF8Text(AStream);
  // A version 1 record ends after the method, so reading an id there would consume bytes of
  // whatever follows.
  if (version >= 2) AStream->ReadBuffer(&fThreadID, sizeof fThreadID);
}

bool TPmProfilerMathodCallData::SameGroup(const IPtr<IPmProfilerMathodCallData>& A,
                                          const IPtr<IPmProfilerMathodCallData>& B, TPmOutputGroupBy AGroupBy) {
  if (A == B) return true;
  if (!A || !B) return false;
  if (A->GetThreadID() != B->GetThreadID() || A->GetArea() != B->GetArea()) return false;
  // On one thread and area, C1.M and C2.M differ at ogbAreaClassMethod, match at ogbAreaMethod,
  // and at ogbArea even C2.N matches.
  if (AGroupBy == ogbArea) return true;
  if (A->GetMethod() != B->GetMethod()) return false;
  return AGroupBy == ogbAreaMethod || A->GetClass() == B->GetClass();
}
