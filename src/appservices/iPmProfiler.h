// The profiler's interfaces as the backend and the dialogs call them; the profiler itself
// comes later.
#pragma once

#include "runtime/iAppContext.h"

struct IPmProfiler : IInterface {
  static constexpr TGUID IID = "{6B1D0A52-3C8E-4F71-9A24-5E7C0B8D1F36}"_guid;
  virtual void EnterProc(const String& className, const String& methodName, void* methodData) = 0;
  virtual void ExitProc(const String& className, const String& methodName, void* methodData) = 0;
  virtual bool GetEnabled() = 0;
};

struct IPmProfilerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{E242E6ED-A734-40A8-865A-AFD2DEFF55AF}"_guid;
  virtual IPtr<IPmProfiler> GetBackendProfiler() = 0;
  // The areas of user interaction (modal dialogs) and of actions; nil when not profiled.
  virtual IPtr<IPmProfiler> GetUserInteractionProfiler() { return nullptr; }
  virtual IPtr<IPmProfiler> GetALAProfiler() { return nullptr; }
  // The component area (the buttoned edits' clicks); nil when not profiled.
  virtual IPtr<IPmProfiler> GetCPNTProfiler() { return nullptr; }
};
