// The method statistics of one output or of one method's children: in the order added, by
// hash, and filed under "All thread" and "Thread_<id>"; the selected key's list sorts.
#pragma once

#include <map>

#include "profiler/iProfilerOutput.h"

class TPmMethodsCollection
    : public TImplements<TInterfacedObject, IPmProfilerStream, IPmProfilerNestedStream, IPmMethodsListInternals,
                         IPmMethodsList, IPmDisposable> {
  PM_CLASS(TPmMethodsCollection, TImplements<TInterfacedObject, IPmProfilerStream, IPmProfilerNestedStream,
                                             IPmMethodsListInternals, IPmMethodsList, IPmDisposable>)
 public:
  static constexpr Byte kDataVersion = 1;
  static const String kAllThreadKey;  // "All thread"

  // A hook around sorting (the window shows the hourglass); none by default.
  using TSortCursorHook = void (*)(bool ABusy);
  static void SetSortCursorHook(TSortCursorHook AHook);

  TPmMethodsCollection(const IPtr<IPmProfilerOutputExport>& AOwner, bool ACanDisposeMethods);
  void BeforeDestruction() override;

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
  Integer GetSelectKeys() override { return fSelectKeys; }
  IPtr<IPmStrings<Integer>> GetKeys() override;

  // Version 1, Int32 count, the entries' records in the order added.
  void SaveToStream(TStream* AStream) override;
  // Adds the entries read (made through the owner) to those present.
  void LoadFromStream(TStream* AStream) override { LoadNested(AStream, 0); }
  void LoadNested(TStream* AStream, Integer ADepth) override;

  void Dispose() override;

  // The comparison of two entries under the current field and order (-1, 0, 1).
  Integer Compare(Integer ALeft, Integer ARight);

 private:
  using TPositions = std::vector<Integer>;
  TPositions* SelectedList();
  TPositions& KeyList(const String& AKey);
  void Sort();

  std::vector<IPtr<IPmMethodStatistics>> fMethods;
  std::map<String, TPositions> fKeys;  // in text order
  Integer fSelectKeys = 0;
  std::multimap<Cardinal, Integer> fHashList;
  TPmSortOrder fSortOrder = soAscending;
  TPmSortField fSortField = sfUnknown;
  IPtr<IPmProfilerOutputExport> fOwner;
  bool fCanDisposeMethods = false;
};
