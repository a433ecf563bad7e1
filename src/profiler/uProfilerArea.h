// A profiler area: the code of one part of the system, its full name, how its recorded class
// and method texts are shown, and the colours of its rows.
#pragma once

#include "appservices/iPmProfiler.h"

class TPmProfilerArea : public TImplements<TInterfacedObject, IPmProfilerArea> {
  PM_CLASS(TPmProfilerArea, TImplements<TInterfacedObject, IPmProfilerArea>)
 public:
  // An empty code is an assertion failure "Area is not defined.".
  TPmProfilerArea(const String& AArea, const String& AFullAreaName);

  String GetArea() override { return fArea; }
  String GetFullAreaName() override { return fFullAreaName; }
  // Runs DoInitialize the first time only.
  void Initialize() override;
  // The recorded texts unchanged; the window's system colours.
  String DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) override;
  String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) override;
  Integer GetFontColor() override;
  Integer GetBackgroundColor() override;

 protected:
  virtual void DoInitialize() {}

 private:
  const String fArea;
  bool fInitialized = false;
  const String fFullAreaName;
};
