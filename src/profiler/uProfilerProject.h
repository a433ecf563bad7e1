// Wires the profiler into the module's start and end: registers the profiler extension, its
// areas and the event store, starts profiling on the switch "ProfilingAutoStart", opens the
// profiler window on Ctrl+Shift+Alt+F12, and disposes the store (its temporary file) at the end.
#pragma once

#include "appservices/iPmProfiler.h"
#include "appservices/iProject.h"
#include "appservices/uProjectExtension.h"

class TApplicationEvents;
struct TMessage;

class TPmProfilerProject : public TPmProjectExtension {
  PM_CLASS(TPmProfilerProject, TPmProjectExtension)
 public:
  // The store, nil before start-up.
  IPtr<IPmProfilerDataStore> GetDataStore() const { return fProfilerDataStore; }
  // The handler of the application's shortcuts; the key goes on to the application.
  void AppEventsShortCut(TMessage& Msg, bool& Handled);
  void ShowProfilerForm();

 protected:
  void DoDispose() override;
  void DoRegisterAplicationContextExtensions(IPmProject* AProject, IPmApplicationContext* ATopAppContext) override;
  void DoInitializeAplicationContextExtensions(IPmProject* AProject, IPmApplicationContext* ATopAppContext) override;
  void InitStore(IPmProject* AProject, const IPtr<IPmProfilerACe>& AProfilerACe);
  // Whether the key is down now.
  virtual bool KeyDown(Integer AVirtualKey);

 private:
  IPtr<IPmProfilerDataStore> fProfilerDataStore;
  TApplicationEvents* fAppEvents = nullptr;
};
