/*
 * Gathers the call figures of one method or group and keeps a list of the methods it called, with
 * figures for just those calls. Single calls arrive through AddCall and AddChild, while the Merge
 * methods fold in finished entries, possibly at a coarser level. Times stay in counter ticks and
 * become seconds only in the text getters. The owner supplies the frequency, new child entries and
 * the method list that GetCallers searches, so most work needs an object that has not been
 * disposed.
 */
#include "profiler/uMethodStatistics.h"

#include "profiler/uMethodsCollection.h"
#include "profiler/uProfilerFunc.h"
#include "runtime/iZOZFloats.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmMethodStatistics)

TPmMethodStatistics::TPmMethodStatistics(const IPtr<IPmProfilerOutput>& AOwner,
                                         const IPtr<IPmProfilerMathodCallData>& AMathodCallData,
                                         TPmOutputGroupBy AGroupBy)
    : fHashedData(AMathodCallData), fGroupBy(AGroupBy) {
  PM_ASSERT(AOwner);
  PM_ASSERT(AMathodCallData);
  fOwner = AsIntf<IPmProfilerOutputExport>(AOwner);
  fChildrenCalls = IPtr<IPmMethodsList>(New<TPmMethodsCollection>(fOwner, true));
}

void TPmMethodStatistics::BeforeDestruction() {
  Dispose();
  inherited::BeforeDestruction();
}

void TPmMethodStatistics::Dispose() {
  fOwner = nullptr;
  // The field is emptied before the list is disposed, so a call that comes back meanwhile already
  // fails CheckNotDisposed, and a second Dispose finds nothing to do.
  IPtr<IPmMethodsList> children = std::move(fChildrenCalls);
  IPtr<IPmDisposable> disposable;
  if (children && Supports(children, disposable)) disposable->Dispose();
}

void TPmMethodStatistics::CheckNotDisposed() {
  if (!fOwner || !fChildrenCalls) throw EProfiler(u"The method statistics were disposed.");
}

IPtr<IPmProfilerOutputExportStatistics> TPmMethodStatistics::OwnerStatistics() {
  CheckNotDisposed();
  return AsIntf<IPmProfilerOutputExportStatistics>(fOwner);
}

IPtr<IPmMethodsListInternals> TPmMethodStatistics::Children() {
  CheckNotDisposed();
  return AsIntf<IPmMethodsListInternals>(fChildrenCalls);
}

// The hash follows both the call data and the level, and LoadNested replaces both, so it can
// change on a load.
Cardinal TPmMethodStatistics::GetHash() { return fHashedData->GetHash(fGroupBy); }

IPtr<IPmProfilerArea> TPmMethodStatistics::GetProfilerArea() {
  IPtr<IPmAppContext> holder = AsIntf<IPmAppContext>(fOwner);
  IPtr<IPmApplicationContext> context = holder ? holder->GetAppContext() : nullptr;
  if (!context) throw EProfiler(u"The profiler output has no application context.");
  IPtr<IPmProfilerACe> extension = GetExtension<IPmProfilerACe>(context.get());
  return AsIntf<IPmProfilerACeController>(extension)->FindArea(fHashedData->GetArea());
}

String TPmMethodStatistics::GetDisplayMethod() {
  // Empty means not built yet. An error text is kept in the same way, so a failed lookup is not
  // tried again until LoadNested clears the name.
  if (fDisplayMethod.empty()) {
    try {
      IPtr<IPmProfilerArea> area = GetProfilerArea();
      const String code = fHashedData->GetArea();
      switch (fGroupBy) {
        case ogbAreaClassMethod:
          fDisplayMethod = code + u"." + area->DecodeClass(fHashedData) + u"." + area->DecodeMethod(fHashedData);
          break;
        case ogbAreaMethod:
          fDisplayMethod = code + u"." + area->GetFullAreaName() + u"." + area->DecodeMethod(fHashedData);
          break;
        case ogbArea:
          fDisplayMethod = code + u"." + area->GetFullAreaName();
          break;
      }
    } catch (const Exception& e) {
      fDisplayMethod = e.Message();
    }
  }
  return fDisplayMethod;
}

String TPmMethodStatistics::SecondsText(double ATicks) {
  // After Dispose, or with no valid frequency, the text shows zero instead of dividing by zero. At
  // 10,000,000 ticks a second, 25,000,000 ticks are 2.5 seconds.
  Int64 frequency = fOwner ? fOwner->GetPerformanceFrequency() : 0;
  double seconds = frequency > 0 ? ATicks / static_cast<double>(frequency) : 0.0;
  return ZOZFloat::FormatFloat(u"#,##0.000000", seconds, String());
}

String TPmMethodStatistics::GetNumberOfCallsText() {
  return ZOZFloat::FormatFloat(u"#,##0", static_cast<double>(fNumberOfCalls), String());
}

String TPmMethodStatistics::GetSpendTimeText() { return SecondsText(static_cast<double>(fSpendTime)); }

String TPmMethodStatistics::GetSpendTimeWithoutChildrenText() {
  return SecondsText(static_cast<double>(GetSpendTimeWithoutChildren()));
}

String TPmMethodStatistics::GetMinCallText() { return SecondsText(static_cast<double>(fMinCall)); }

String TPmMethodStatistics::GetMaxCallText() { return SecondsText(static_cast<double>(fMaxCall)); }

String TPmMethodStatistics::GetAvgCallText() {
  if (fNumberOfCalls == 0) return SecondsText(0.0);
  // The average includes the time of called methods, and dividing as double keeps fractions of a
  // tick: 250 ticks over 4 calls give 62.5.
  return SecondsText(static_cast<double>(fSpendTime) / fNumberOfCalls);
}

Int64 TPmMethodStatistics::GetSpendTimeWithoutChildren() {
  // Recursion works out too: if a call of 100 ticks calls its own method for 60 and both are
  // added, the total is 160, the children's share 60, and 100 remains.
  return CFxProfilerFunc::SaturatedSub(fSpendTime, fChildrenSpendTime);
}

void TPmMethodStatistics::TakeMin(Int64 ATime) {
  // -1 stands for no call yet and must be tested on its own, since no ordinary time is below it.
  // Times of 50, 80 and 20 take the minimum from -1 to 50, leave it, then lower it to 20.
  if ((ATime < fMinCall && fMinCall >= 0) || fMinCall == -1) fMinCall = ATime;
}

void TPmMethodStatistics::AddCall(Int64 ATime, const IPtr<IPmMethodData>&, const IPtr<IPmMethodData>&) {
  fNumberOfCalls = CFxProfilerFunc::SaturatedAdd(fNumberOfCalls, 1);
  fSpendTime = CFxProfilerFunc::SaturatedAdd(fSpendTime, ATime);
  TakeMin(ATime);
  if (ATime > fMaxCall) fMaxCall = ATime;
}

void TPmMethodStatistics::AddChild(const IPtr<IPmMethodStatistics>& AChild, Int64 ATime) {
  PM_ASSERT(AChild);
  IPtr<IPmMethodsListInternals> children = Children();
  // AChild itself is never filed here: its figures cover calls from everywhere, while the entry in
  // this list counts only calls made by this method.
  IPtr<IPmMethodStatistics> entry = children->FindByCallData(AChild->GetMethodCallData(), AChild->GetGroupBy());
  if (!entry) {
    entry = OwnerStatistics()->NewMethodStatistics(AChild->GetMethodCallData(), AChild->GetGroupBy());
    children->Add(entry);
  }
  fChildrenSpendTime = CFxProfilerFunc::SaturatedAdd(fChildrenSpendTime, ATime);
  AsIntf<IPmMethodStatisticsInternals>(entry)->AddCall(ATime, nullptr, nullptr);
}

// Takes over the entry's own figures only. Children and their time come through MergeChildren;
// without that call, the time without children would come out too high.
void TPmMethodStatistics::Merge(const IPtr<IPmMethodStatistics>& AOther) {
  PM_ASSERT(AOther);
  fNumberOfCalls = CFxProfilerFunc::SaturatedAdd(fNumberOfCalls, AOther->GetNumberOfCalls());
  fSpendTime = CFxProfilerFunc::SaturatedAdd(fSpendTime, AOther->GetSpendTime());
  // An entry without calls reports -1, which TakeMin would accept as smaller than a real minimum
  // of 50, losing it.
  if (AOther->GetMinCall() >= 0) TakeMin(AOther->GetMinCall());
  if (AOther->GetMaxCall() > fMaxCall) fMaxCall = AOther->GetMaxCall();
}

void TPmMethodStatistics::MergeChild(const IPtr<IPmMethodStatistics>& AChild, TPmOutputGroupBy AGroupBy) {
  PM_ASSERT(AChild);
  IPtr<IPmMethodsListInternals> children = Children();
  // The search uses the target level, not the child's own. At ogbAreaMethod, children C1.M with 30
  // ticks and C2.M with 20 end up in one entry of 50, and the children's time grows by 50.
  IPtr<IPmMethodStatistics> entry = children->FindByCallData(AChild->GetMethodCallData(), AGroupBy);
  if (!entry) {
    entry = OwnerStatistics()->NewMethodStatistics(AChild->GetMethodCallData(), AGroupBy);
    children->Add(entry);
  }
  fChildrenSpendTime = CFxProfilerFunc::SaturatedAdd(fChildrenSpendTime, AChild->GetSpendTime());
  AsIntf<IPmMethodStatisticsInternals>(entry)->Merge(AChild);
}

void TPmMethodStatistics::MergeChildren(const IPtr<IPmMethodStatistics>& AOther, TPmOutputGroupBy AGroupBy) {
  PM_ASSERT(AOther);
  IPtr<IPmMethodsList> children = AOther->GetChildrenCalls();
  const Integer n = children ? children->GetCount() : 0;
  for (Integer i = 0; i < n; ++i) MergeChild(children->GetItem(i), AGroupBy);
}

IPtr<IPmMethodsList> TPmMethodStatistics::GetCallers() {
  CheckNotDisposed();
  IPtr<IPmMethodsList> callers(New<TPmMethodsCollection>(fOwner, false));
  IPtr<IPmMethodsListInternals> add = AsIntf<IPmMethodsListInternals>(callers);
  // The search covers what the owner's list currently exposes, which depends on its selected key.
  // The result is a new list on each call, but it holds the owner's own entries, so their figures
  // are full totals and not just the time spent calling this method. A method that calls itself is
  // among its own callers.
  IPtr<IPmMethodsList> methods = AsIntf<IPmMethodsList>(fOwner);
  const Integer n = methods->GetCount();
  for (Integer i = 0; i < n; ++i) {
    IPtr<IPmMethodStatistics> method = methods->GetItem(i);
    IPtr<IPmMethodsListInternals> children = AsIntf<IPmMethodsListInternals>(method->GetChildrenCalls());
    if (children && children->FindByCallData(fHashedData, fGroupBy)) add->Add(method);
  }
  return callers;
}

void TPmMethodStatistics::SaveToStream(TStream* AStream) {
  CheckNotDisposed();
  Byte version = kDataVersion;
  AStream->WriteBuffer(&version, 1);
  AsIntf<IPmProfilerStream>(fHashedData)->SaveToStream(AStream);
  AStream->WriteBuffer(&fNumberOfCalls, sizeof fNumberOfCalls);
  AStream->WriteBuffer(&fSpendTime, sizeof fSpendTime);
  AStream->WriteBuffer(&fMinCall, sizeof fMinCall);
  AStream->WriteBuffer(&fMaxCall, sizeof fMaxCall);
  // The children sit between the longest call and the children's time. LoadNested reads in exactly
  // this order, so a change to one needs the same change in the other and a new data version.
  AsIntf<IPmProfilerStream>(fChildrenCalls)->SaveToStream(AStream);
  AStream->WriteBuffer(&fChildrenSpendTime, sizeof fChildrenSpendTime);
  Byte groupBy = fGroupBy;
  AStream->WriteBuffer(&groupBy, 1);
}

void TPmMethodStatistics::LoadNested(TStream* AStream, Integer ADepth) {
  CheckNotDisposed();
  CFxProfilerFunc::ReadDataVersion(AStream, kDataVersion);
  // This fills the existing call data object in place, so anyone else holding that object sees the
  // loaded values too.
  AsIntf<IPmProfilerStream>(fHashedData)->LoadFromStream(AStream);
  AStream->ReadBuffer(&fNumberOfCalls, sizeof fNumberOfCalls);
  AStream->ReadBuffer(&fSpendTime, sizeof fSpendTime);
  AStream->ReadBuffer(&fMinCall, sizeof fMinCall);
  AStream->ReadBuffer(&fMaxCall, sizeof fMaxCall);
  // LoadFromStream starts at depth 0, so the list of a top entry is read at depth 1, and the
  // growing number lets a list tell when it is nested too deep.
  AsIntf<IPmProfilerNestedStream>(fChildrenCalls)->LoadNested(AStream, ADepth + 1);
  AStream->ReadBuffer(&fChildrenSpendTime, sizeof fChildrenSpendTime);
  Byte groupBy = 0;
  AStream->ReadBuffer(&groupBy, 1);
  // The byte is checked before the cast so that no level outside the enum gets in. The figures and
  // children are already overwritten by then, so an object whose load failed holds mixed data.
  if (groupBy > ogbArea) CFxProfilerFunc::RaiseInconsistent();
  fGroupBy = static_cast<TPmOutputGroupBy>(groupBy);
  // The cached name was built from the old call data and level.
  fDisplayMethod.clear();
}
