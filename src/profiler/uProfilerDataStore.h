// The event store: per-call data of a profiled event (names with values as text, written into
// the event stream as a record of its own), the registry of methods and the event stream.
#pragma once

#include <atomic>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "appservices/iPmProfiler.h"
#include "profiler/iProfilerOutput.h"
#include "profiler/uForkSafeMutex.h"
#include "runtime/iAppContext.h"

struct IPmMethodDataInternals : IInterface {
  static constexpr TGUID IID = "{C97EA520-5B30-4EC5-8365-432DD15F2152}"_guid;
};

class TPmMethodData : public TImplements<TInterfacedObject, IPmProfilerStream, IPmMethodDataInternals, IPmMethodData> {
  PM_CLASS(TPmMethodData, TImplements<TInterfacedObject, IPmProfilerStream, IPmMethodDataInternals, IPmMethodData>)
 public:
  static constexpr Byte kDataVersion = 1;
  // One line "name=text" per name, the value at the same position turned into text by its
  // kind; a kind without a text is an assertion naming its number.
  TPmMethodData(const std::vector<String>& ANames, const std::vector<TPmMethodDataValue>& AValues);
  TPmMethodData() = default;

  static String ValueText(const TPmMethodDataValue& AValue);

  String GetText() override;
  Integer GetCount() override;
  String GetName(Integer AIndex) override;
  String GetValue(Integer AIndex) override;
  // Version byte 1, Int32 count, then name and value of each pair as UTF-16 texts.
  void SaveToStream(TStream* AStream) override;
  // Appends the pairs read after those present.
  void LoadFromStream(TStream* AStream) override;

 private:
  const String& Line(Integer AIndex) const;
  std::vector<String> fValues;
};

// The registry of profiled methods: one id per method on one thread. Ids are the CRC of the
// method key; a key whose CRC another key already holds takes the next free value, so an id
// never stands for two methods.
struct IPmHashList : IInterface {
  static constexpr TGUID IID = "{0816A66B-12F6-4A3B-ADB5-0A69711930DB}"_guid;
  virtual Cardinal RegisterMethod(const String& AArea, const String& AClass, const String& AMethod,
                                  Cardinal AThreadID) = 0;
  virtual void Clear() = 0;
  // Raises EProfiler "Cannot find method!" for an id never handed out.
  virtual IPtr<IPmProfilerMathodCallData> FindMethod(Cardinal AMethodID) = 0;
};

struct IPmHashListInternals : IInterface {
  static constexpr TGUID IID = "{7DBFA5D5-5284-417F-B188-77CA00073899}"_guid;
  virtual Integer GetCount() = 0;
  virtual IPtr<IPmProfilerMathodCallData> GetItem(Integer AIndex) = 0;
};

class TPmHashList : public TImplements<TInterfacedObject, IPmHashListInternals, IPmHashList> {
  PM_CLASS(TPmHashList, TImplements<TInterfacedObject, IPmHashListInternals, IPmHashList>)
 public:
  Cardinal RegisterMethod(const String& AArea, const String& AClass, const String& AMethod,
                          Cardinal AThreadID) override;
  void Clear() override;
  IPtr<IPmProfilerMathodCallData> FindMethod(Cardinal AMethodID) override;
  Integer GetCount() override;
  IPtr<IPmProfilerMathodCallData> GetItem(Integer AIndex) override;

 private:
  static void AfterForkInChild(void* AList, bool AHeldAtFork);
  std::unordered_map<String, Cardinal> fHashList;
  std::unordered_map<Cardinal, size_t> fIndexOfId;
  std::vector<IPtr<IPmProfilerMathodCallData>> fData;
  // Last, so that a fork's child never finds it listed beside members already destroyed.
  TForkSafeMutex fLock{&TPmHashList::AfterForkInChild, this};
};

// Where the profiler records: every event as a small record appended to one stream, normally
// a temporary file of the owner's own behind a write buffer, replayed into an output on demand.
// A child of a fork leaves that file to the parent: it records into a stream of its own, and so
// it does in place of a stream that a thread it does not have was using at the fork. A replay
// that forked (from its output) goes on in the child over a stream in memory, the child's own
// copy; over the parent's file it ends with EProfiler before it reads on.
//
// Record: tag 2 (enter) or 3 (exit), Int32 method id, Int64 counter, then 4, or 5 and the
// per-call data record. A replay appends the end tag 1.
class TPmProfilerDataStore
    : public TImplements<TInterfacedObject, IPmDisposable, IPmExportStatistics, IPmProfilerDataStoreInternals,
                         IPmProfilerDataStore> {
  PM_CLASS(TPmProfilerDataStore, TImplements<TInterfacedObject, IPmDisposable, IPmExportStatistics,
                                             IPmProfilerDataStoreInternals, IPmProfilerDataStore>)
 public:
  static constexpr Byte kTagEnd = 1, kTagEnter = 2, kTagExit = 3, kTagNoData = 4, kTagData = 5;
  static constexpr Integer kHeaderSize = 14;
  // A stream kept in memory (no temporary file could be made) stops growing here.
  static constexpr Int64 kMemoryLimit = Int64(256) << 20;

  TPmProfilerDataStore() = default;
  ~TPmProfilerDataStore() override;

  void Init() override;
  void PrepareStream() override;
  void Clear() override;

  Cardinal GetMethodID(const String& AArea, const String& AClass, const String& AMethod, Cardinal AThreadID) override;
  void EnterProc(Cardinal AMethodID, Cardinal AThreadID, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) override;
  void ExitProc(Cardinal AMethodID, Cardinal AThreadID, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) override;
  // Whole records gathered elsewhere (a thread's own buffer), appended as one block.
  void AppendRecords(const void* AData, size_t ACount);
  static void PutRecordHeader(Byte* ATo, Byte ATag, Cardinal AMethodID, Int64 APerfCntr, bool AHasData) {
    // Little-endian fields, stored a word at a time: this runs twice for every profiled call.
    static_assert(std::endian::native == std::endian::little);
    ATo[0] = ATag;
    std::memcpy(ATo + 1, &AMethodID, 4);
    std::memcpy(ATo + 5, &APerfCntr, 8);
    ATo[13] = AHasData ? kTagData : kTagNoData;
  }
  // Appends one whole record (header and per-call data) to ATo.
  static void AppendRecord(std::vector<Byte>& ATo, Byte ATag, Cardinal AMethodID, Int64 APerfCntr,
                           const IPtr<IPmMethodData>& AMD);
  // Changes whenever the registry is emptied, to a value no store had before: method ids
  // kept elsewhere are valid only while it stays.
  UInt64 GetGeneration() const { return fGeneration.load(std::memory_order_acquire); }

  // Replays into ADestination (an IPmProfilerOutputExport), then empties the store. A replay
  // that fails keeps the recording and raises; nothing must be writing meanwhile.
  void ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination, TPmOutputGroupBy AGroupBy) override;

  // Frees the stream and removes the temporary file and its folder.
  void Dispose() override;

  IPtr<IPmHashList> GetMethodsList() const { return fMethodsList; }
  const String& GetTempFileName() const { return fTempFileName; }
  // The stream as it is to be read (buffered bytes written out first); nil before PrepareStream.
  TStream* ReadableStream();
  void SetMemoryLimit(Int64 AValue) { fMemoryLimit = AValue; }

 protected:
  virtual TStream* CreateStream();

 private:
  void WriteEvent(Byte ATag, Cardinal AMethodID, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD);
  void AppendLocked(const void* AData, size_t ACount);
  void Replay(TStream* AStream, const IPtr<IPmProfilerOutputExport>& AOutput);
  IPtr<IPmMethodData> ReadMethodData(TStream* AStream);
  void ClearLocked();
  void OpenStreamLocked();
  void LeaveParentsStream();
  bool HoldsParentsFile() const;
  // The process's own stream: a child of a fork gets a new one in place of the parent's.
  void OwnStreamLocked();
  static void AfterForkInChild(void* AStore, bool AHeldAtFork);

  IPtr<IPmHashList> fMethodsList;
  TStream* fStream = nullptr;
  Integer fStreamProcess = 0;  // the process that made fStream; kGivenUp for a stream left by a fork
  static constexpr Integer kGivenUp = -1;
  bool fInMemory = false;
  bool fLimitReported = false;
  Int64 fMemoryLimit = kMemoryLimit;
  std::atomic<UInt64> fGeneration{NewGeneration()};
  static UInt64 NewGeneration();
  String fTempFileName;
  String fTempDir;
  // The mark of the thread replaying (under the lock), seen by a fork's child handler.
  std::atomic<const void*> fReplaying{nullptr};
  // In a fork's child whose forking thread was replaying the parent's file: the replay stops.
  bool fReplayLeftToParent = false;
  // Last, so that a fork's child never finds it listed beside members already destroyed.
  TForkSafeMutex fLock{&TPmProfilerDataStore::AfterForkInChild, this};
};
