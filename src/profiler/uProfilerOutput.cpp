/*
 * Turns enter and exit events into times per method and keeps the result in files. An enter event
 * makes sure the method has a statistics entry and pushes the call on its thread's stack; an exit
 * pops that stack, and the elapsed counter goes to the popped method and, as a child's time, to
 * the caller left on top. Init must come before the first event, and Finish after the last one,
 * since calls still open are counted only there. The finished entries can then be regrouped into
 * coarser outputs, and the three levels are written between a header and a trailer and read back
 * in the same order.
 */
#include "profiler/uProfilerOutput.h"

#include "profiler/uMethodStatistics.h"
#include "profiler/uMethodsCollection.h"
#include "profiler/uProfilerFunc.h"
#include "profiler/uWriteBufferedStream.h"
#include "runtime/iZOZStreams.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmCustomProfilerOutput)
PM_CLASS_IMPL(TPmStackRecord)
PM_CLASS_IMPL(TPmThreadStack)
PM_CLASS_IMPL(TPmStack)
PM_CLASS_IMPL(TPmProfilerOutputStack)
PM_CLASS_IMPL(TPmProfilerOutputStatistics)

const String CFxProfilerOutputStatistic::kFileHeader = u"Ostrel profiler";
const String CFxProfilerOutputStatistic::kFileTrailer = u"EOF";

// --- TPmCustomProfilerOutput ---

void TPmCustomProfilerOutput::BeforeDestruction() {
  // Called here and not in a destructor, so that the virtual call still reaches the derived class.
  // An output its owner has already disposed comes through a second time, so each Dispose must
  // accept fields that are already null.
  Dispose();
  inherited::BeforeDestruction();
}

bool TPmCustomProfilerOutput::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmProfilerOutput::IID) {
    // IPmProfilerOutput is not in the class's interface list, so it is answered here by way of
    // IPmProfilerOutputExport, which converts to it. The added reference belongs to the caller.
    IPmProfilerOutput* p = static_cast<IPmProfilerOutputExport*>(this);
    p->_AddRef();
    *obj = p;
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

void TPmCustomProfilerOutput::Init(Int64 APerformanceFrequency) {
  PM_ASSERT(APerformanceFrequency > 0);
  fPerformanceFrequency = APerformanceFrequency;
}

// --- The stacks ---

void TPmThreadStack::Push(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                          const IPtr<IPmMethodData>& AMD) {
  fStack.push_back(IPtr<IPmStackRecord>(New<TPmStackRecord>(ACallData, APerfCntr, AMD)));
}

// Hands out the innermost open call and the one below it, its caller, which stays on the stack.
// With A and then B open, the first pop gives B and A, the second A and null, the third null
// twice.
void TPmThreadStack::Pop(IPtr<IPmStackRecord>& APopped, IPtr<IPmStackRecord>& ANewTop) {
  APopped = nullptr;
  ANewTop = nullptr;
  if (fStack.empty()) return;
  APopped = std::move(fStack.back());
  fStack.pop_back();
  if (!fStack.empty()) ANewTop = fStack.back();
}

void TPmStack::Push(Cardinal AThreadID, const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                    const IPtr<IPmMethodData>& AMD) {
  auto it = fHash.find(AThreadID);
  if (it == fHash.end()) {
    // The index is taken before the push_back below, so it is the position the new stack gets.
    // Stacks that run empty stay in the vector, which keeps the stored indexes valid until Clear.
    it = fHash.emplace(AThreadID, fThreads.size()).first;
    fThreads.push_back(IPtr<TPmThreadStack>(New<TPmThreadStack>()));
  }
  fThreads[it->second]->Push(ACallData, APerfCntr, AMD);
}

void TPmStack::Pop(IPtr<IPmStackRecord>& APopped, Cardinal AThreadID, IPtr<IPmStackRecord>& ANewTop) {
  APopped = nullptr;
  ANewTop = nullptr;
  // A thread that never pushed gets no stack here; both results stay null, as for an empty stack.
  auto it = fHash.find(AThreadID);
  if (it != fHash.end()) fThreads[it->second]->Pop(APopped, ANewTop);
}

// Takes from the first stack that still has a call, so repeated calls drain one thread completely
// before the next. A null APopped tells the caller that no thread has an open call.
void TPmStack::PopAny(IPtr<IPmStackRecord>& APopped, IPtr<IPmStackRecord>& ANewTop) {
  APopped = nullptr;
  ANewTop = nullptr;
  for (const IPtr<TPmThreadStack>& stack : fThreads) {
    if (!stack->Empty()) {
      stack->Pop(APopped, ANewTop);
      return;
    }
  }
}

void TPmStack::Clear() {
  // Both containers go together: an index left in the map would point past the end of the vector.
  fHash.clear();
  fThreads.clear();
}

// --- TPmProfilerOutputStack ---

TPmProfilerOutputStack::TPmProfilerOutputStack() : fStack(New<TPmStack>()) {}

void TPmProfilerOutputStack::Dispose() {
  fStack = nullptr;
  inherited::Dispose();
}

void TPmProfilerOutputStack::DoEnterProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                                         const IPtr<IPmMethodData>& AMD) {
  PM_ASSERT(ACallData);
  // The entry has to exist before the call can finish, because AddMethodCall raises on a method it
  // cannot find.
  EnterMethod(ACallData);
  fStack->Push(ACallData->GetThreadID(), ACallData, APerfCntr, AMD);
  // Zero means that no enter has come yet, so later enters leave the start of the replay alone.
  if (fStartPerfCntr == 0) fStartPerfCntr = APerfCntr;
  fLastPerfCntr = APerfCntr;
}

// The time is booked on the call data of the popped record, not on ACallData, which supplies only
// the thread. Enter A at 100, enter B at 130, exit at 180 and exit at 200 give B 50 with caller A,
// then A 100 without a caller.
void TPmProfilerOutputStack::DoExitProc(const IPtr<IPmProfilerMathodCallData>& ACallData, Int64 APerfCntr,
                                        const IPtr<IPmMethodData>& AMD) {
  PM_ASSERT(ACallData);
  IPtr<IPmStackRecord> popped, newTop;
  fStack->Pop(popped, ACallData->GetThreadID(), newTop);
  if (!popped) {
    // An exit without an open call counts from the start of the replay and has no caller;
    // before any enter it lasts nothing.
    AddMethod(ACallData, ogbAreaClassMethod);
    // With the first enter at 100, a stray exit at 250 is booked as 150. AddMethod above is needed
    // because no enter has created the entry.
    popped = IPtr<IPmStackRecord>(
        New<TPmStackRecord>(ACallData, fStartPerfCntr != 0 ? fStartPerfCntr : APerfCntr, nullptr));
  }
  LeaveMethod(popped->GetCallData(), newTop, CFxProfilerFunc::SaturatedSub(APerfCntr, popped->GetPerfCntr()), nullptr,
              AMD);
  fStopPerfCntr = APerfCntr;
  fLastPerfCntr = APerfCntr;
}

void TPmProfilerOutputStack::DoFinish() {
  // Calls still open end at the last exit (the last event when none came), innermost first,
  // thread by thread; never before they began.
  const Int64 end = fStopPerfCntr != 0 ? fStopPerfCntr : fLastPerfCntr;
  IPtr<IPmStackRecord> popped, newTop;
  // Each pass empties one record, so the stacks are bare afterwards and a second Finish adds
  // nothing.
  for (fStack->PopAny(popped, newTop); popped; fStack->PopAny(popped, newTop)) {
    // If the last exit came at 120, a call opened at 130 would get -10 and is booked as 0, while
    // its caller opened at 100 gets 20.
    Int64 time = CFxProfilerFunc::SaturatedSub(end, popped->GetPerfCntr());
    LeaveMethod(popped->GetCallData(), newTop, time > 0 ? time : 0, nullptr, nullptr);
  }
}

// --- TPmProfilerOutputStatistics ---

TPmProfilerOutputStatistics::TPmProfilerOutputStatistics() {
  fMethodsCalls = IPtr<IPmMethodsList>(New<TPmMethodsCollection>(IPtr<IPmProfilerOutputExport>(this), true));
}

// The list is moved out of the field before it is disposed, so a call that comes back to this
// output meanwhile is refused by Methods(). A second Dispose finds the field null and does nothing
// more.
void TPmProfilerOutputStatistics::Dispose() {
  inherited::Dispose();
  IPtr<IPmMethodsList> methods = std::move(fMethodsCalls);
  IPtr<IPmDisposable> disposable;
  if (methods && Supports(methods, disposable)) disposable->Dispose();
}

IPtr<IPmMethodsList> TPmProfilerOutputStatistics::Methods() {
  // A disposed output serves no further calls.
  if (!fMethodsCalls) throw EProfiler(u"The profiler output was disposed.");
  return fMethodsCalls;
}

// The same list seen through its internal interface; going through Methods() keeps the check for a
// disposed output.
IPtr<IPmMethodsListInternals> TPmProfilerOutputStatistics::MethodsInternals() {
  return AsIntf<IPmMethodsListInternals>(Methods());
}

// This and the forwarding methods below hold no state of their own; after Dispose each of them
// raises EProfiler.
void TPmProfilerOutputStatistics::Add(const IPtr<IPmMethodStatistics>& AItem) { MethodsInternals()->Add(AItem); }
IPtr<IPmMethodStatistics> TPmProfilerOutputStatistics::FindByHash(Cardinal AHash) {
  return MethodsInternals()->FindByHash(AHash);
}
IPtr<IPmMethodStatistics> TPmProfilerOutputStatistics::FindByCallData(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                                                      TPmOutputGroupBy AGroupBy) {
  return MethodsInternals()->FindByCallData(ACallData, AGroupBy);
}
Integer TPmProfilerOutputStatistics::GetCount() { return Methods()->GetCount(); }
IPtr<IPmMethodStatistics> TPmProfilerOutputStatistics::GetItem(Integer AIndex) { return Methods()->GetItem(AIndex); }
void TPmProfilerOutputStatistics::SetSortField(TPmSortField AField) { Methods()->SetSortField(AField); }
void TPmProfilerOutputStatistics::SetSort(Word AValue) { Methods()->SetSort(AValue); }
Word TPmProfilerOutputStatistics::GetSort() { return Methods()->GetSort(); }
void TPmProfilerOutputStatistics::SetSelectKeys(Integer AIndex) { Methods()->SetSelectKeys(AIndex); }
Integer TPmProfilerOutputStatistics::GetSelectKeys() { return Methods()->GetSelectKeys(); }
IPtr<IPmStrings<Integer>> TPmProfilerOutputStatistics::GetKeys() { return Methods()->GetKeys(); }

void TPmProfilerOutputStatistics::EnterMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  AddMethod(ACallData, ogbAreaClassMethod);
}

// Live calls are booked at the finest level only; the coarser levels come from ExportStatistics
// once the replay is done.
void TPmProfilerOutputStatistics::LeaveMethod(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                              const IPtr<IPmStackRecord>& AParent, Int64 ATime,
                                              const IPtr<IPmMethodData>& AEnterMD, const IPtr<IPmMethodData>& AExitMD) {
  AddMethodCall(ACallData, ogbAreaClassMethod, AParent, ATime, AEnterMD, AExitMD);
}

// Creates an entry only when the key has none, so it may be called for every enter: a method
// entered a thousand times keeps one entry. The frequency must be set by then, by Init or by a
// loaded block.
void TPmProfilerOutputStatistics::AddMethod(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                            TPmOutputGroupBy AGroupBy) {
  PM_ASSERT(fPerformanceFrequency > 0, u"ProfilerOutput not initialized");
  if (!FindByCallData(ACallData, AGroupBy)) Add(NewMethodStatistics(ACallData, AGroupBy));
}

// Books one finished call twice: as a call of its own method and, with the same ATime, as a child
// of its caller. In direct recursion both lookups lead to the same entry, which then becomes its
// own child.
void TPmProfilerOutputStatistics::AddMethodCall(const IPtr<IPmProfilerMathodCallData>& ACallData,
                                                TPmOutputGroupBy AGroupBy, const IPtr<IPmStackRecord>& AParent,
                                                Int64 ATime, const IPtr<IPmMethodData>& AEnterMD,
                                                const IPtr<IPmMethodData>& AExitMD) {
  IPtr<IPmMethodStatistics> entry = FindByCallData(ACallData, AGroupBy);
  // A missing entry is not created here, since it means the call finished without AddMethod having
  // run for it at this level.
  if (!entry) throw EProfiler(u"Profiling data consistency error.");
  AsIntf<IPmMethodStatisticsInternals>(entry)->AddCall(ATime, AEnterMD, AExitMD);
  if (AParent) {
    IPtr<IPmMethodStatistics> parent = FindByCallData(AParent->GetCallData(), AGroupBy);
    // The caller is still on the stack, so its own enter has already created its entry.
    PM_ASSERT(parent);
    AsIntf<IPmMethodStatisticsInternals>(parent)->AddChild(entry, ATime);
  }
}

// The receiving side of ExportStatistics: it looks up the group AStatistics falls into at AGroupBy
// and merges the figures there. AddMethod must have created that group at the same level.
void TPmProfilerOutputStatistics::MergeMethod(const IPtr<IPmMethodStatistics>& AStatistics,
                                              TPmOutputGroupBy AGroupBy) {
  IPtr<IPmMethodStatistics> entry = FindByCallData(AStatistics->GetMethodCallData(), AGroupBy);
  if (!entry) throw EProfiler(u"Profiling data consistency error.");
  AsIntf<IPmMethodStatisticsInternals>(entry)->Merge(AStatistics);
}

IPtr<IPmMethodStatistics> TPmProfilerOutputStatistics::NewMethodStatistics(
    const IPtr<IPmProfilerMathodCallData>& ACallData, TPmOutputGroupBy AGroupBy) {
  return IPtr<IPmMethodStatistics>(
      New<TPmMethodStatistics>(IPtr<IPmProfilerOutput>(static_cast<IPmProfilerOutputExport*>(this)), ACallData, AGroupBy));
}

// Works in two passes over the same entries. The first creates the groups and merges the figures,
// the second merges the children, so every group exists by then, whatever the order of the
// entries. At ogbAreaMethod, a method Load in two classes of one area and on one thread becomes a
// single group that receives both entries.
void TPmProfilerOutputStatistics::ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination,
                                                   TPmOutputGroupBy AGroupBy) {
  IPtr<IPmProfilerOutputExportStatistics> destination = AsIntf<IPmProfilerOutputExportStatistics>(ADestination);
  PM_ASSERT(destination, u"ADestination instance is required.");
  IPtr<IPmMethodsListInternals> destinationList = AsIntf<IPmMethodsListInternals>(ADestination);
  IPtr<IPmMethodsList> methods = Methods();
  const Integer n = methods->GetCount();
  for (Integer i = 0; i < n; ++i) {
    IPtr<IPmMethodStatistics> entry = methods->GetItem(i);
    // Does nothing when an earlier entry has already opened the group.
    destination->AddMethod(entry->GetMethodCallData(), AGroupBy);
    destination->MergeMethod(entry, AGroupBy);
  }
  for (Integer i = 0; i < n; ++i) {
    IPtr<IPmMethodStatistics> entry = methods->GetItem(i);
    IPtr<IPmMethodStatistics> group = destinationList->FindByCallData(entry->GetMethodCallData(), AGroupBy);
    PM_ASSERT(group);
    AsIntf<IPmMethodStatisticsInternals>(group)->MergeChildren(entry, AGroupBy);
  }
}

// One version byte and the eight raw bytes of the frequency, in the machine's byte order, precede
// the list. LoadFromStream must follow each change of this layout, under a new kDataVersion.
void TPmProfilerOutputStatistics::SaveToStream(TStream* AStream) {
  Byte version = kDataVersion;
  AStream->WriteBuffer(&version, 1);
  AStream->WriteBuffer(&fPerformanceFrequency, sizeof fPerformanceFrequency);
  AsIntf<IPmProfilerStream>(Methods())->SaveToStream(AStream);
}

void TPmProfilerOutputStatistics::LoadFromStream(TStream* AStream) {
  Byte version = CFxProfilerFunc::ReadDataVersion(AStream, kDataVersion);
  // Version 1 has no frequency field: its list starts right after the version byte. Other versions
  // than 1 and 2 have been refused by ReadDataVersion.
  if (version == 2) {
    Int64 frequency = 0;
    AStream->ReadBuffer(&frequency, sizeof frequency);
    // Checked in a local first, so a refused value never replaces the frequency the output already
    // has.
    if (frequency <= 0) CFxProfilerFunc::RaiseInconsistent();
    fPerformanceFrequency = frequency;
  }
  AsIntf<IPmProfilerStream>(Methods())->LoadFromStream(AStream);
}

// --- CFxProfilerOutputStatistic ---

IPtr<IPmProfilerOutput> CFxProfilerOutputStatistic::New(const IPtr<IPmProfilingHandler>& AProfilerACe) {
  // The global New has to be qualified, because this class's own New hides it.
  IPtr<IPmProfilerOutput> output(::New<TPmProfilerOutputStatistics>());
  // If the handler fails to initialise the output, it is disposed before the exception goes on.
  TScopeExit onFailure([&] { AsIntf<IPmDisposable>(output)->Dispose(); });
  AProfilerACe->InitOutput(output);
  onFailure.Dismiss();
  return output;
}

// Leaves the array full of nulls, so it may be called again, and skips slots that were never
// filled. Exceptions are swallowed one output at a time: this runs from scope guards, possibly
// while another exception is under way, and one failing output must not keep the rest from being
// disposed.
void CFxProfilerOutputStatistic::DisposeOutputs(TPmProfileOutputs& AOutputs) noexcept {
  for (IPtr<IPmProfilerOutput>& output : AOutputs) {
    IPtr<IPmProfilerOutput> held = std::move(output);
    IPtr<IPmDisposable> disposable;
    try {
      if (held && Supports(held, disposable)) disposable->Dispose();
    } catch (...) {
    }
  }
}

// Neither a count nor a level is written: a block's place in the file is its level, so all three
// slots must be filled and in level order.
void CFxProfilerOutputStatistic::SaveOutputs(TStream* AStream, const TPmProfileOutputs& AOutputs) {
  TStreamHelper::WriteUTF8Text(AStream, kFileHeader);
  for (const IPtr<IPmProfilerOutput>& output : AOutputs) AsIntf<IPmProfilerStream>(output)->SaveToStream(AStream);
  TStreamHelper::WriteUTF8Text(AStream, kFileTrailer);
}

void CFxProfilerOutputStatistic::SaveToFile(const IPtr<IPmProfilingHandler>& AProfilerHandler,
                                            const String& AFileName) {
  TPmProfileOutputs outputs;
  TScopeExit atEnd([&] { DisposeOutputs(outputs); });
  outputs[0] = New(AProfilerHandler);
  // The recording is replayed only for this finest output; both coarser ones are regrouped from
  // it, not from each other.
  AsIntf<IPmExportStatistics>(AProfilerHandler)->ExportStatistics(outputs[0], ogbAreaClassMethod);
  for (Byte level : {ogbAreaMethod, ogbArea}) {
    outputs[level] = New(AProfilerHandler);
    AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[level], static_cast<TPmOutputGroupBy>(level));
  }
  // Created only now, since fmCreate empties an existing file: a failure while the statistics are
  // gathered leaves the old one as it was.
  TOwned<TFileStream> file = NewOwned<TFileStream>(AFileName, fmCreate);
  // The release passes the file stream on to the buffered stream.
  TOwned<TNRLWriteBufferedStream> buffered = NewOwned<TNRLWriteBufferedStream>(file.release());
  SaveOutputs(buffered.get(), outputs);
  buffered->Flush();  // here, so that a failing write reaches the caller
}

TPmProfileOutputs CFxProfilerOutputStatistic::LoadOutputs(const IPtr<IPmProfilingHandler>& AProfilerHandler,
                                                          TStream* AStream, const String& AFileName) {
  TPmProfileOutputs outputs;
  TScopeExit dispose([&] { DisposeOutputs(outputs); });
  try {
    // The bare EReadError only serves to reach the handler below, which turns it into the message
    // with the file name.
    if (TStreamHelper::ReadUTF8Text(AStream) != kFileHeader) throw EReadError();
    for (IPtr<IPmProfilerOutput>& output : outputs) {
      // Stored in the array before it is loaded, so the guard also disposes an output whose block
      // breaks off halfway.
      output = New(AProfilerHandler);
      AsIntf<IPmProfilerStream>(output)->LoadFromStream(AStream);
    }
    // Finding the trailer shows that the three blocks ended where the writer ended them; a file
    // cut short fails here at the latest.
    if (TStreamHelper::ReadUTF8Text(AStream) != kFileTrailer) throw EReadError();
  } catch (const EProfilerDataVersion&) {  // names the version it cannot read: passes as it is
    throw;
  } catch (const Exception&) {
    throw EProfiler(Format(u"Zdá se, že soubor %s neobsahuje profilovací údaje.", {ShownPath(AFileName)}));
  }
  dispose.Dismiss();
  return outputs;
}

TPmProfileOutputs CFxProfilerOutputStatistic::LoadFromFile(const IPtr<IPmProfilingHandler>& AProfilerHandler,
                                                           const String& AFileName) {
  TOwned<TNRLMemoryStream> stream = NewOwned<TNRLMemoryStream>();
  // Read outside the try of LoadOutputs, so a file that cannot be opened is reported with its own
  // error and not as one without profiling data.
  stream->LoadFromFile(AFileName);
  stream->SetPosition(0);
  return LoadOutputs(AProfilerHandler, stream.get(), AFileName);
}
