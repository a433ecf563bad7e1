// Stand-ins of the profiler for the tests of the layers it profiles: a profiler that hands
// every call to two functions, and the profiler extension's 29 getters over one function
// from area code to profiler.
#pragma once

#include <vector>

#include "appservices/iPmProfiler.h"
#include "sys/system/Strings.h"

// Funnels the four enter and exit overloads of the profiler interface into one enter hook and one
// exit hook, so string and numeric method ids arrive in the same form. The logging subclass turns
// those calls into text lines in call order. The getter template sits on the other side: a test
// overrides a single virtual lookup, and each named getter asks it with a fixed area code on every
// call, so nothing is cached and the answer may change during a test.
class TTestProfilerBase : public TImplements<TInterfacedObject, IPmProfiler> {
 public:
  virtual void Enter(const String& AClass, const String& AMethod) = 0;
  virtual void Exit(const String& AClass, const String& AMethod) = 0;
  void EnterProc(const String& c, const String& m, const IPtr<IPmMethodData>&) override { Enter(c, m); }
  // A numeric id becomes its decimal text: class TFoo with id 7 reaches Enter as "TFoo" and "7",
  // the same as if the string "7" had been passed. The method data is dropped.
  void EnterProc(const String& c, Integer m, const IPtr<IPmMethodData>&) override { Enter(c, IntToStr(m)); }
  void ExitProc(const String& c, const String& m, const IPtr<IPmMethodData>&) override { Exit(c, m); }
  void ExitProc(const String& c, Integer m, const IPtr<IPmMethodData>&) override { Exit(c, IntToStr(m)); }
  // Constant, so code that asks before it profiles still makes its calls.
  bool GetEnabled() override { return true; }
  String GetArea() override { return String(); }
  // Both lists are ignored and the caller gets nil. Passing that nil on to EnterProc or ExitProc
  // is fine here, because those overloads do not read the parameter.
  IPtr<IPmMethodData> NewMethodData(const std::vector<String>&, const std::vector<TPmMethodDataValue>&) override {
    return nullptr;
  }
  IPtr<IPmProfilerOwner> GetOwner() override { return nullptr; }
};

// Logs "enter Class.Method" and "exit Class.Method".
class TTestLogProfiler : public TTestProfilerBase {
 public:
  void Enter(const String& c, const String& m) override { Log.push_back(u"enter " + c + u"." + m); }
  void Exit(const String& c, const String& m) override { Log.push_back(u"exit " + c + u"." + m); }
  // Grows in call order and is not cleared here. A nested call reads: enter A.x, enter B.y, exit
  // B.y, exit A.x.
  std::vector<String> Log;
};

// Base implements IPmProfilerACe; a getter may still be overridden.
template <class Base>
class TTestProfilerACeGetters : public Base {
 public:
  using Base::Base;
  // The profiler of an area code; nil (not profiled) unless overridden.
  virtual IPtr<IPmProfiler> AreaProfiler(const String& AArea) { return nullptr; }
  // An override has to compare with these exact codes, which often differ from the getter's name:
  // the PSA getter asks for "PA", the Roll getter for "ROL".
  IPtr<IPmProfiler> GetBOProfiler() override { return AreaProfiler(u"BO"); }
  IPtr<IPmProfiler> GetPSAProfiler() override { return AreaProfiler(u"PA"); }
  IPtr<IPmProfiler> GetSCRProfiler() override { return AreaProfiler(u"SCR"); }
  IPtr<IPmProfiler> GetTCPProfiler() override { return AreaProfiler(u"TCP"); }
  IPtr<IPmProfiler> GetRollProfiler() override { return AreaProfiler(u"ROL"); }
  IPtr<IPmProfiler> GetPCHProfiler() override { return AreaProfiler(u"PCH"); }
  IPtr<IPmProfiler> GetSRVProfiler() override { return AreaProfiler(u"SRV"); }
  IPtr<IPmProfiler> GetALAProfiler() override { return AreaProfiler(u"ALA"); }
  IPtr<IPmProfiler> GetSITEProfiler() override { return AreaProfiler(u"SITE"); }
  IPtr<IPmProfiler> GetSGProfiler() override { return AreaProfiler(u"SG"); }
  IPtr<IPmProfiler> GetEProfiler() override { return AreaProfiler(u"E"); }
  IPtr<IPmProfiler> GetUFProfiler() override { return AreaProfiler(u"UF"); }
  IPtr<IPmProfiler> GetStoreClosingProfiler() override { return AreaProfiler(u"STCL"); }
  IPtr<IPmProfiler> GetRestoreConnectionProfiler() override { return AreaProfiler(u"RC"); }
  IPtr<IPmProfiler> GetUpdateConnectionProfiler() override { return AreaProfiler(u"UC"); }
  IPtr<IPmProfiler> GetFrameProfiler() override { return AreaProfiler(u"FR"); }
  IPtr<IPmProfiler> GetShellProfiler() override { return AreaProfiler(u"SH"); }
  IPtr<IPmProfiler> GetCRPProfiler() override { return AreaProfiler(u"CRP"); }
  IPtr<IPmProfiler> GetSCMProfiler() override { return AreaProfiler(u"SCM"); }
  IPtr<IPmProfiler> GetUserInteractionProfiler() override { return AreaProfiler(u"UI"); }
  IPtr<IPmProfiler> GetAutoServerTaskProfiler() override { return AreaProfiler(u"AST"); }
  IPtr<IPmProfiler> GetServiceManagerProfiler() override { return AreaProfiler(u"SM"); }
  IPtr<IPmProfiler> GetCPNTProfiler() override { return AreaProfiler(u"CPNT"); }
  IPtr<IPmProfiler> GetDataSetProfiler() override { return AreaProfiler(u"DT"); }
  IPtr<IPmProfiler> GetDataProtectionProfiler() override { return AreaProfiler(u"DP"); }
  IPtr<IPmProfiler> GetDynamicSQLProfiler() override { return AreaProfiler(u"DSQL"); }
  IPtr<IPmProfiler> GetCacheProfiler() override { return AreaProfiler(u"CH"); }
  IPtr<IPmProfiler> GetWebAPIProfiler() override { return AreaProfiler(u"WA"); }
  IPtr<IPmProfiler> GetBackendProfiler() override { return AreaProfiler(u"BND"); }
};
