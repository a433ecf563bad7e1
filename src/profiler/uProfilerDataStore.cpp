#include "profiler/uProfilerDataStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "profiler/iProfilerOutput.h"
#include "profiler/uMethodCallData.h"
#include "profiler/uProfilerFunc.h"
#include "runtime/iZOZFiles.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "profiler/uWriteBufferedStream.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmMethodData)
PM_CLASS_IMPL(TPmHashList)
PM_CLASS_IMPL(TPmProfilerDataStore)

TPmMethodData::TPmMethodData(const std::vector<String>& ANames, const std::vector<TPmMethodDataValue>& AValues) {
  PM_ASSERT(AValues.size() >= ANames.size(), u"Fewer values than names");
  fValues.reserve(ANames.size());
  for (size_t i = 0; i < ANames.size(); ++i) fValues.push_back(ANames[i] + u"=" + ValueText(AValues[i]));
}

String TPmMethodData::ValueText(const TPmMethodDataValue& AValue) {
  switch (AValue.Kind) {
    case TPmMethodDataValue::mdkInteger:
    case TPmMethodDataValue::mdkInt64:
    case TPmMethodDataValue::mdkBoolean:
      return IntToStr(AValue.Number);
    case TPmMethodDataValue::mdkAnsiChar:
    case TPmMethodDataValue::mdkShortString:
    case TPmMethodDataValue::mdkPAnsiChar:
    case TPmMethodDataValue::mdkAnsiString:
      return AnsiToString(AValue.Ansi);
    case TPmMethodDataValue::mdkUnicodeString:
      return AValue.Text;
  }
  PM_ASSERT(false, IntToStr(static_cast<Integer>(AValue.Kind)));
  return String();
}

const String& TPmMethodData::Line(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(fValues.size())) RaiseListIndexError(AIndex);
  return fValues[static_cast<size_t>(AIndex)];
}

String TPmMethodData::GetText() {
  String text;
  for (const String& line : fValues) text += line + u"\r\n";
  return text;
}

Integer TPmMethodData::GetCount() { return static_cast<Integer>(fValues.size()); }

String TPmMethodData::GetName(Integer AIndex) {
  const String& line = Line(AIndex);
  size_t eq = line.find(u'=');
  return eq == String::npos ? String() : line.substr(0, eq);
}

String TPmMethodData::GetValue(Integer AIndex) {
  const String& line = Line(AIndex);
  size_t eq = line.find(u'=');
  return eq == String::npos ? String() : line.substr(eq + 1);
}

void TPmMethodData::SaveToStream(TStream* AStream) {
  Byte version = kDataVersion;
  AStream->WriteBuffer(&version, 1);
  Integer n = GetCount();
  AStream->WriteBuffer(&n, sizeof n);
  for (Integer i = 0; i < n; ++i) {
    TStreamHelper::WriteUnicodeString(AStream, GetName(i));
    TStreamHelper::WriteUnicodeString(AStream, GetValue(i));
  }
}

void TPmMethodData::LoadFromStream(TStream* AStream) {
  CFxProfilerFunc::ReadDataVersion(AStream, kDataVersion);
  // A pair is two counts at least.
  Integer n = CFxProfilerFunc::ReadCount(AStream, 8);
  for (Integer i = 0; i < n; ++i) {
    String name = TStreamHelper::ReadUnicodeString(AStream);
    String value = TStreamHelper::ReadUnicodeString(AStream);
    fValues.push_back(name + u"=" + value);
  }
}

Cardinal TPmHashList::RegisterMethod(const String& AArea, const String& AClass, const String& AMethod,
                                     Cardinal AThreadID) {
  String key = CFxProfilerFunc::MethodKey(AThreadID, AArea, AClass, AMethod, ogbAreaClassMethod);
  std::lock_guard g(fLock);
  auto it = fHashList.find(key);
  if (it != fHashList.end()) return it->second;
  Cardinal id = CFxProfilerFunc::Crc(key);
  while (fIndexOfId.contains(id)) ++id;
  fData.push_back(IPtr<IPmProfilerMathodCallData>(New<TPmProfilerMathodCallData>(AArea, AClass, AMethod, AThreadID)));
  fIndexOfId.emplace(id, fData.size() - 1);
  fHashList.emplace(std::move(key), id);
  return id;
}

void TPmHashList::AfterForkInChild(void* AList, bool AHeldAtFork) {
  if (!AHeldAtFork) return;
  auto& l = *static_cast<TPmHashList*>(AList);
  GiveUpInChild(l.fHashList);
  GiveUpInChild(l.fIndexOfId);
  GiveUpInChild(l.fData);
}

void TPmHashList::Clear() {
  std::lock_guard g(fLock);
  fHashList.clear();
  fIndexOfId.clear();
  fData.clear();
}

IPtr<IPmProfilerMathodCallData> TPmHashList::FindMethod(Cardinal AMethodID) {
  std::lock_guard g(fLock);
  auto it = fIndexOfId.find(AMethodID);
  if (it == fIndexOfId.end()) throw EProfiler(u"Cannot find method!");
  return fData[it->second];
}

Integer TPmHashList::GetCount() {
  std::lock_guard g(fLock);
  return static_cast<Integer>(fData.size());
}

IPtr<IPmProfilerMathodCallData> TPmHashList::GetItem(Integer AIndex) {
  std::lock_guard g(fLock);
  if (AIndex < 0 || AIndex >= static_cast<Integer>(fData.size())) RaiseListIndexError(AIndex);
  return fData[static_cast<size_t>(AIndex)];
}

TPmProfilerDataStore::~TPmProfilerDataStore() { Dispose(); }

void TPmProfilerDataStore::Init() { fMethodsList = IPtr<IPmHashList>(New<TPmHashList>()); }

void TPmProfilerDataStore::PrepareStream() {
  std::lock_guard g(fLock);
  LeaveParentsStream();
  if (!fStream) OpenStreamLocked();
}

void TPmProfilerDataStore::OpenStreamLocked() {
  fStream = CreateStream();
  fStreamProcess = getpid();
  fInMemory = dynamic_cast<TNRLWriteBufferedStream*>(fStream) == nullptr;
}

// A child of a fork holds the parent's file and shares its position with the parent: whatever
// it wrote there (or truncated, or removed) would spoil the parent's recording. The child drops
// the bytes it buffered, closes its handle and keeps the file's name out of its hands; a stream
// in memory is the child's own copy and stays.
void TPmProfilerDataStore::LeaveParentsStream() {
  if (!HoldsParentsFile()) return;
  static_cast<TNRLWriteBufferedStream*>(fStream)->Discard();
  delete fStream;
  fStream = nullptr;
  fStreamProcess = kGivenUp;
  fTempFileName.clear();
  fTempDir.clear();
}

bool TPmProfilerDataStore::HoldsParentsFile() const {
  return dynamic_cast<TNRLWriteBufferedStream*>(fStream) && fStreamProcess != getpid();
}

void TPmProfilerDataStore::OwnStreamLocked() {
  LeaveParentsStream();
  if (!fStream && fStreamProcess == kGivenUp) OpenStreamLocked();
}

namespace {
// Marks the replaying thread: the forking thread keeps its mark's address in the child.
constinit thread_local char tReplayMark = 0;
}  // namespace

// A stream that a thread the child does not have was writing or replaying may be half changed:
// the child gives it up unread, with the file's name (the parent's), and starts a stream of its
// own at its next use. An untouched one in memory is the child's own copy and stays, and so
// does the stream that the forking thread itself is replaying (an output forked): whole, and
// still in that thread's hands. Its replay goes on over memory; over the parent's file, whose
// position the child shares and which the parent empties once its replay is done, it stops.
void TPmProfilerDataStore::AfterForkInChild(void* AStore, bool AHeldAtFork) {
  auto& s = *static_cast<TPmProfilerDataStore*>(AStore);
  if (!AHeldAtFork) {
    s.LeaveParentsStream();
    return;
  }
  if (s.fReplaying.load(std::memory_order_relaxed) == &tReplayMark) {
    s.fReplayLeftToParent = s.HoldsParentsFile();
    return;
  }
  if (!s.fStream) return;
  KeepAwayInChild(&s.fStream);
  s.fStream = nullptr;
  s.fStreamProcess = kGivenUp;
  GiveUpInChild(s.fTempFileName);
  GiveUpInChild(s.fTempDir);
}

TStream* TPmProfilerDataStore::CreateStream() {
  // A folder of our own keeps others from placing or reading files beside the recording.
  String dir, name;
  if (ZOZTempFunc::CreateTempDir(dir)) {
    fTempDir = dir;
    if (ZOZTempFunc::CreateTempFileEx(dir, name)) {
      fTempFileName = name;
      try {
        return New<TNRLWriteBufferedStream>(TNRLWriteBufferedStream::kDefaultBufferSize,
                                            New<TFileStream>(name, fmCreate | fmShareDenyWrite, 0600));
      } catch (const Exception& e) {
        OutputDebugString(u"Profiler: recording in memory: " + e.Message());
      }
    }
  }
  return New<TMemoryStream>();
}

TStream* TPmProfilerDataStore::ReadableStream() {
  // Written out into the parent's file, the buffer would land at the parent's position.
  std::lock_guard g(fLock);
  OwnStreamLocked();
  if (auto* buffered = dynamic_cast<TNRLWriteBufferedStream*>(fStream)) return buffered->GetStream();
  return fStream;
}

Cardinal TPmProfilerDataStore::GetMethodID(const String& AArea, const String& AClass, const String& AMethod,
                                           Cardinal AThreadID) {
  return fMethodsList->RegisterMethod(AArea, AClass, AMethod, AThreadID);
}

void TPmProfilerDataStore::AppendRecord(std::vector<Byte>& ATo, Byte ATag, Cardinal AMethodID, Int64 APerfCntr,
                                        const IPtr<IPmMethodData>& AMD) {
  const size_t at = ATo.size();
  ATo.resize(at + kHeaderSize);
  PutRecordHeader(ATo.data() + at, ATag, AMethodID, APerfCntr, AMD != nullptr);
  if (!AMD) return;
  IPtr<IPmProfilerStream> data;
  if (!Supports(AMD, IPmMethodDataInternals::IID) || !Supports(AMD, data)) {
    ATo.resize(at);
    PM_ASSERT(false, u"Per-call data must be the profiler's own");
  }
  TOwned<TMemoryStream> record = NewOwned<TMemoryStream>();
  // A record goes whole or not at all.
  TScopeExit onFailure([&] { ATo.resize(at); });
  data->SaveToStream(record.get());
  onFailure.Dismiss();
  const Byte* bytes = static_cast<const Byte*>(record->Memory());
  ATo.insert(ATo.end(), bytes, bytes + record->GetSize());
}

UInt64 TPmProfilerDataStore::NewGeneration() {
  static std::atomic<UInt64> last{0};
  return ++last;
}

void TPmProfilerDataStore::WriteEvent(Byte ATag, Cardinal AMethodID, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) {
  if (!AMD) {
    Byte header[kHeaderSize];
    PutRecordHeader(header, ATag, AMethodID, APerfCntr, false);
    return AppendRecords(header, kHeaderSize);
  }
  std::vector<Byte> record;
  AppendRecord(record, ATag, AMethodID, APerfCntr, AMD);
  AppendRecords(record.data(), record.size());
}

void TPmProfilerDataStore::EnterProc(Cardinal AMethodID, Cardinal, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) {
  WriteEvent(kTagEnter, AMethodID, APerfCntr, AMD);
}

void TPmProfilerDataStore::ExitProc(Cardinal AMethodID, Cardinal, Int64 APerfCntr, const IPtr<IPmMethodData>& AMD) {
  WriteEvent(kTagExit, AMethodID, APerfCntr, AMD);
}

void TPmProfilerDataStore::AppendRecords(const void* AData, size_t ACount) {
  std::lock_guard g(fLock);
  AppendLocked(AData, ACount);
}

void TPmProfilerDataStore::AppendLocked(const void* AData, size_t ACount) {
  OwnStreamLocked();
  PM_ASSERT(fStream != nullptr, u"Profiler stream is not prepared");
  const Int64 count = static_cast<Int64>(ACount);
  if (fInMemory && fStream->GetSize() + count > fMemoryLimit) {
    if (!fLimitReported) OutputDebugString(u"Profiler: the recording in memory is full; later events are dropped.");
    fLimitReported = true;
    return;
  }
  // The stream on its own grows a page at a time, copying the whole recording each time.
  auto* memory = fInMemory ? dynamic_cast<TMemoryStream*>(fStream) : nullptr;
  if (memory && memory->GetSize() + count > memory->Capacity())
    memory->SetCapacity(std::min(std::max(memory->GetSize() + count, memory->Capacity() * 2),
                                 std::max(fMemoryLimit, memory->GetSize() + count)));
  fStream->WriteBuffer(AData, count);
}

IPtr<IPmMethodData> TPmProfilerDataStore::ReadMethodData(TStream* AStream) {
  Byte tag = 0;
  AStream->ReadBuffer(&tag, 1);
  if (tag == kTagNoData) return nullptr;
  if (tag != kTagData) CFxProfilerFunc::RaiseInconsistent();
  TPmMethodData* md = New<TPmMethodData>();
  IPtr<IPmMethodData> result(md);
  md->LoadFromStream(AStream);
  return result;
}

void TPmProfilerDataStore::Replay(TStream* AStream, const IPtr<IPmProfilerOutputExport>& AOutput) {
  for (;;) {
    if (fReplayLeftToParent) throw EProfiler(u"Profiler stream: the recording stays with the process that forked");
    Byte tag = 0;
    AStream->ReadBuffer(&tag, 1);
    if (tag == kTagEnd) break;
    if (tag != kTagEnter && tag != kTagExit)
      throw EProfiler(::Format(u"Profiler stream: Unexpected TransmitTag %d Position: %d Data size: %d",
                               {Integer(tag), AStream->GetPosition(), AStream->GetSize()}));
    Cardinal id = 0;
    Int64 counter = 0;
    AStream->ReadBuffer(&id, sizeof id);
    IPtr<IPmProfilerMathodCallData> callData = fMethodsList->FindMethod(id);
    AStream->ReadBuffer(&counter, sizeof counter);
    IPtr<IPmMethodData> md = ReadMethodData(AStream);
    if (tag == kTagEnter)
      AOutput->EnterProc(callData, counter, md);
    else
      AOutput->ExitProc(callData, counter, md, static_cast<Integer>(id));
  }
  AOutput->Finish();
}

void TPmProfilerDataStore::ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination, TPmOutputGroupBy) {
  PM_ASSERT(ADestination != nullptr);
  IPtr<IPmProfilerOutputExport> output = AsIntf<IPmProfilerOutputExport>(ADestination);
  std::lock_guard g(fLock);
  OwnStreamLocked();
  PM_ASSERT(fStream != nullptr, u"Profiler stream is not prepared");
  TStream* stream = ReadableStream();
  const Int64 recorded = stream->GetSize();
  fReplaying.store(&tReplayMark, std::memory_order_relaxed);
  TScopeExit atEnd([&] {
    fReplaying.store(nullptr, std::memory_order_relaxed);
    fReplayLeftToParent = false;
  });
  TScopeExit onFailure([&] {
    // A child that an output forked leaves the parent's file as it is.
    if (HoldsParentsFile()) return LeaveParentsStream();
    // The recording stays for another try; only the end tag goes.
    stream->SetSize(recorded);
    stream->Seek(0, soEnd);
  });
  stream->Seek(0, soEnd);
  stream->WriteBuffer(&kTagEnd, 1);
  stream->SetPosition(0);
  Replay(stream, output);
  onFailure.Dismiss();
  ClearLocked();
}

void TPmProfilerDataStore::Clear() {
  std::lock_guard g(fLock);
  OwnStreamLocked();
  ClearLocked();
}

void TPmProfilerDataStore::ClearLocked() {
  // A child (an output forked at the replay's end) empties its own records, not the parent's.
  LeaveParentsStream();
  if (auto* buffered = dynamic_cast<TNRLWriteBufferedStream*>(fStream)) {
    buffered->Clear();
    buffered->GetStream()->SetPosition(0);
  } else if (fStream) {
    fStream->SetSize(0);
    fStream->SetPosition(0);
  }
  fLimitReported = false;
  if (fMethodsList) fMethodsList->Clear();
  fGeneration.store(NewGeneration(), std::memory_order_release);
}

void TPmProfilerDataStore::Dispose() {
  std::lock_guard g(fLock);
  LeaveParentsStream();
  delete fStream;
  fStream = nullptr;
  if (!fTempFileName.empty() && !DeleteFile(fTempFileName))
    OutputDebugString(u"Profiler: cannot delete " + fTempFileName);
  if (!fTempDir.empty() && !RemoveDir(fTempDir)) OutputDebugString(u"Profiler: cannot remove " + fTempDir);
  fTempFileName.clear();
  fTempDir.clear();
}
