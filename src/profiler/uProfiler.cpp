#include "profiler/uProfiler.h"

#include "profiler/uProfilerDataStore.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmProfiler)
PM_CLASS_IMPL(TPmDummyProfiler)

TPmProfiler::TPmProfiler(const String& AArea, const IPtr<IPmProfilerACeController>& AOwner,
                         const std::atomic<Integer>* AStarted)
    : fArea(AArea), fOwner(AOwner), fStarted(AOwner ? AStarted : nullptr) {}

IPtr<IPmProfilerACeController> TPmProfiler::GetController() {
  if (!fOwner) throw EProfiler(u"Owner není přiřazen.");
  return fOwner;
}

// The owner is fixed for the profiler's life and held by it: calls go to it without taking
// another reference, which would make every recording thread write one shared counter.
IPmProfilerACeController* TPmProfiler::Owner() const {
  if (!fOwner) throw EProfiler(u"Owner není přiřazen.");
  return fOwner.get();
}

void TPmProfiler::EnterProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Owner()->EnterProc(fArea, AClass, AMethod, AMD, -1);
}

void TPmProfiler::EnterProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Owner()->EnterProc(fArea, AClass, IntToStr(AMethod), AMD, -1);
}

void TPmProfiler::ExitProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Owner()->ExitProc(fArea, AClass, AMethod, AMD, -1);
}

void TPmProfiler::ExitProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) {
  if (Stopped()) return;
  Owner()->ExitProc(fArea, AClass, IntToStr(AMethod), AMD, -1);
}

bool TPmProfiler::GetEnabled() { return Owner()->GetEnabled(); }

String TPmProfiler::GetArea() { return fArea; }

IPtr<IPmMethodData> TPmProfiler::NewMethodData(const std::vector<String>& ANames,
                                               const std::vector<TPmMethodDataValue>& AParams) {
  if (ANames.empty()) return nullptr;
  return IPtr<IPmMethodData>(New<TPmMethodData>(ANames, AParams));
}

IPtr<IPmProfilerOwner> TPmProfiler::GetOwner() {
  IPtr<IPmProfilerOwner> owner;
  if (fOwner) Supports(fOwner, owner);
  return owner;
}
