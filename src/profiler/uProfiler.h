// The two profilers of an area: one that passes every call to the profiler extension's
// controller, and one that does nothing (handed out before profiling could ever run).
#pragma once

#include <atomic>

#include "appservices/iPmProfiler.h"

class TPmProfiler : public TImplements<TInterfacedObject, IPmProfilerInternals, IPmProfiler> {
  PM_CLASS(TPmProfiler, TImplements<TInterfacedObject, IPmProfilerInternals, IPmProfiler>)
 public:
  // AStarted, when given, is the owner's start counter (kept alive by the owner): while it is
  // not above 0 the calls return at once, without reaching the owner.
  TPmProfiler(const String& AArea, const IPtr<IPmProfilerACeController>& AOwner,
              const std::atomic<Integer>* AStarted = nullptr);

  // Raises EProfiler "Owner není přiřazen." without an owner.
  IPtr<IPmProfilerACeController> GetController() override;

  void EnterProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) override;
  void EnterProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) override;
  void ExitProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) override;
  void ExitProc(const String& AClass, Integer AMethod, const IPtr<IPmMethodData>& AMD) override;
  bool GetEnabled() override;
  String GetArea() override;
  IPtr<IPmMethodData> NewMethodData(const std::vector<String>& ANames,
                                    const std::vector<TPmMethodDataValue>& AParams) override;
  IPtr<IPmProfilerOwner> GetOwner() override;

 private:
  IPmProfilerACeController* Owner() const;
  // The calls past the check, out of line: the check itself then saves no registers and
  // ends in a jump.
  [[gnu::noinline]] void Enter(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD);
  [[gnu::noinline]] void Exit(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD);
  bool Stopped() const { return fStarted->load(std::memory_order_relaxed) <= 0; }
  const String fArea;
  const IPtr<IPmProfilerACeController> fOwner;
  const std::atomic<Integer>* const fStarted;  // never null: a counter that is always above 0 without one
};

class TPmDummyProfiler : public TImplements<TInterfacedObject, IPmProfiler> {
  PM_CLASS(TPmDummyProfiler, TImplements<TInterfacedObject, IPmProfiler>)
 public:
  explicit TPmDummyProfiler(const String& AArea) : fArea(AArea) {}

  void EnterProc(const String&, const String&, const IPtr<IPmMethodData>&) override {}
  void EnterProc(const String&, Integer, const IPtr<IPmMethodData>&) override {}
  void ExitProc(const String&, const String&, const IPtr<IPmMethodData>&) override {}
  void ExitProc(const String&, Integer, const IPtr<IPmMethodData>&) override {}
  bool GetEnabled() override { return false; }
  String GetArea() override { return fArea; }
  IPtr<IPmMethodData> NewMethodData(const std::vector<String>&, const std::vector<TPmMethodDataValue>&) override {
    return nullptr;
  }
  IPtr<IPmProfilerOwner> GetOwner() override { return nullptr; }

 private:
  const String fArea;
};
