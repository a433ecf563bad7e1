/*
 * Forwards the enter and exit events of one area to the controller, adding the area's name. Each
 * event first reads the start counter and returns if profiling is stopped; only then is the owner
 * checked and called.
 */
#include "profiler/uProfiler.h"

#include "profiler/uProfilerDataStore.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmProfiler)
PM_CLASS_IMPL(TPmDummyProfiler)

namespace {
// Stands in for a missing counter, so Stopped needs no null check.
const std::atomic<Integer> kAlwaysStarted{1};
}

// Without an owner a given counter is ignored: calls then pass the stopped check and raise for the
// missing owner instead of returning silently.
TPmProfiler::TPmProfiler(const String& AArea, const IPtr<IPmProfilerACeController>& AOwner,
                         const std::atomic<Integer>* AStarted)
    : fArea(AArea), fOwner(AOwner), fStarted(AOwner && AStarted ? AStarted : &kAlwaysStarted) {}

IPtr<IPmProfilerACeController> TPmProfiler::GetController() {
  if (!fOwner) throw EProfiler(u"Owner není přiřazen.");
  return fOwner;
}

// The owner is fixed for the profiler's life and held by it: calls go to it without taking
// another reference, which would make every recording thread write one shared counter.
namespace {
[[noreturn, gnu::cold, gnu::noinline]] void RaiseNoOwner() { throw EProfiler(u"Owner není přiřazen."); }
}  // namespace

// Inline: every recorded call passes here.
inline IPmProfilerACeController* TPmProfiler::Owner() const {
  if (!fOwner) [[unlikely]]
    RaiseNoOwner();
  return fOwner.get();
}

void TPmProfiler::EnterProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Enter(AClass, AMethod, AMD);
}

// The number becomes text only after the check, so a stopped profiler builds no string.
void TPmProfiler::EnterProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Enter(AClass, IntToStr(AMethod), AMD);
}

void TPmProfiler::ExitProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Exit(AClass, AMethod, AMD);
}

void TPmProfiler::ExitProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Exit(AClass, IntToStr(AMethod), AMD);
}

void TPmProfiler::Enter(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) {
  // The -1 asks the controller to read the clock itself when it records the event.
  Owner()->EnterProc(fArea, AClass, AMethod, AMD, -1);
}

void TPmProfiler::Exit(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) {
  Owner()->ExitProc(fArea, AClass, AMethod, AMD, -1);
}

// Unlike the events, this skips the counter check, so it raises without an owner.
bool TPmProfiler::GetEnabled() { return Owner()->GetEnabled(); }

String TPmProfiler::GetArea() { return fArea; }

IPtr<IPmMethodData> TPmProfiler::NewMethodData(const std::vector<String>& ANames,
                                               const std::vector<TPmMethodDataValue>& AParams) {
  // No names means no data object, and the event is then recorded as a bare header.
  if (ANames.empty()) return nullptr;
  return IPtr<IPmMethodData>(New<TPmMethodData>(ANames, AParams));
}

// Gives null without an owner, where GetController raises.
IPtr<IPmProfilerOwner> TPmProfiler::GetOwner() {
  IPtr<IPmProfilerOwner> owner;
  if (fOwner) Supports(fOwner, owner);
  return owner;
}
