// The stand-in host for backend tests: fakes with call logs for the application context
// (service pool, class factory, profiler), the session, its connection and lock table,
// the server-lock service, and an in-process backend that carries every command and
// reply over the byte wire.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "backend/Backend.Svc.h"
#include "backend/uServerLock.h"
#include "backend/support/CallLog.h"
#include "backend/support/Wires.h"
#include "appservices/iPmProfiler.h"
#include "common/FakeProfiler.h"


#include "backend/support/FakeServerLock.h"

class TFakeSession : public TImplements<TInterfacedObject, ISession> {
  PM_CLASS_INLINE(TFakeSession, u"TFakeSession", TImplements<TInterfacedObject, ISession>)
 public:
  TFakeSession() = default;
  TFakeSession(TCallLog* log, IPtr<IInterface> serverContext) : fLog(log), fServerContext(std::move(serverContext)) {}
  void Reserved1() override {}
  IPtr<IInterface> GetServerContext() override { return fServerContext; }
  IPtr<IPmConnectionInfo> GetConnectionInfo() override { return fConnectionInfo; }
  void Reserved4() override {}
  IPtr<IPmProfiler> GetProfiler() override { return nullptr; }
  void Reserved6() override {}
  IPtr<IInterface> GetRepository() override { return Repository; }
  IPtr<IPmDBConnection> GetConnection() override {
    Log("Session.GetConnection");
    return nullptr;
  }
  IPtr<IRc<TPmPersistSQLClassDescriptor>> GetSQLClassDescriptor(const TGUID&) override { return nullptr; }
  IPtr<IRc<TPmBOExtraFieldsDescriptor>> GetExtraFieldsDescriptor(const TGUID&) override { return nullptr; }
  TSQLCommandPair GetSQLCommand(const String&, const TSQLTextFactory&) override { return {}; }
  String HoldSQLCommand(const String&, const TGUID&, Integer, const TMaybe<String>&, const TSQLCommandPair&) override {
    return u"";
  }
  THoldSQLCommand GetHeldSQLCommand(const String&) override { return {}; }
  void ReleaseHeldSQLCommand(const String&) override {}
  String CreateOID(const TGUID&) override { return u""; }
  void CreateDatabase(const TGUID&) override {}
  void DropDatabase(const TGUID&) override {}
  void RunningTestsStarted() override {}
  void SetRunningTests(bool) override {}
  String TestConnection(const Variant&) override { return u""; }

  IPtr<IPmConnectionInfo> fConnectionInfo;
  IPtr<IInterface> Repository;  // the session's repository storage

 private:
  void Log(const std::string& s) {
    if (fLog) fLog->Add(s);
  }
  TCallLog* fLog = nullptr;
  IPtr<IInterface> fServerContext;
};

class TFakeContext : public TImplements<TInterfacedObject, IContext> {
  PM_CLASS_INLINE(TFakeContext, u"TFakeContext", TImplements<TInterfacedObject, IContext>)
 public:
  TFakeContext() = default;
  TFakeContext(TCallLog* log, IPtr<ISession> session, IPtr<IEnv> env, IPtr<IInterface> cachedKeys = nullptr)
      : fLog(log), fSession(std::move(session)), fEnv(std::move(env)), fCachedKeys(std::move(cachedKeys)) {}
  IPtr<IEnv> GetEnv() override { return fEnv; }
  IPtr<IContext> WithEnv(const IPtr<IEnv>& env) override {
    return ::New<TFakeContext>(fLog, fSession, env, fCachedKeys);
  }
  IPtr<IInterface> GetCachedKeys() override { return fCachedKeys; }
  IPtr<ISession> GetSession() override { return fSession; }
  void Reserved5() override {}
  void ReleaseSession() override {
    if (fLog) fLog->Add("Context.ReleaseSession");
  }

 private:
  TCallLog* fLog = nullptr;
  IPtr<ISession> fSession;
  IPtr<IEnv> fEnv;
  IPtr<IInterface> fCachedKeys;
};

// A command for tests: answers a value reply with the context's answer for its text, else
// the text itself; logs its run; raises for "raise", answers nil for "nil" and a cached
// reply for a text that starts with "cached".
class TProbeCmd : public TCmd {
  PM_CLASS(TProbeCmd, TCmd)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { writer->WriteString(fText); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fText = reader->ReadString(); }
  static IPtr<ICmd> New(const String& text);
  static TCallLog* gLog;
  String fText;
};

// The in-process backend: each Execute writes the command and connection to bytes, reads
// them back as the server does, runs the command with a fresh context over the one
// session, and carries the reply back over bytes.
class TFakeService : public TImplements<TInterfacedObject, IService> {
  PM_CLASS_INLINE(TFakeService, u"TFakeService", TImplements<TInterfacedObject, IService>)
 public:
  TFakeService() = default;
  TFakeService(TCallLog* log, IPtr<ISession> session) : fLog(log), fSession(std::move(session)) {}
  IPtr<IMsg> Execute(const IPtr<ICmd>& cmd, TMaybe<TSessionConnectionItem>& connection) override;

  TBytes LastRequest, LastReply;
  TMaybe<TSessionConnectionItem> LastConnection;
  std::string Name = "service";
  // The entity keys the backend has sent to this client (kept across commands).
  IPtr<IInterface> CachedKeys;

 private:
  TCallLog* fLog = nullptr;
  IPtr<ISession> fSession;
};

class TFakeProfiler : public TTestProfilerBase {
  PM_CLASS_INLINE(TFakeProfiler, u"TFakeProfiler", TTestProfilerBase)
 public:
  TFakeProfiler() = default;
  TFakeProfiler(TCallLog* log, std::string name) : fLog(log), fName(std::move(name)) {}
  void Enter(const String& c, const String& m) override { fLog->Add(fName + ".Enter " + Narrow(c) + " " + Narrow(m)); }
  void Exit(const String& c, const String& m) override { fLog->Add(fName + ".Exit " + Narrow(c) + " " + Narrow(m)); }

 private:
  TCallLog* fLog = nullptr;
  std::string fName;
};

class TFakeServicePool : public TImplements<TInterfacedObject, IPmBackendServicePool> {
  PM_CLASS_INLINE(TFakeServicePool, u"TFakeServicePool", TImplements<TInterfacedObject, IPmBackendServicePool>)
 public:
  TFakeServicePool() = default;
  TFakeServicePool(TCallLog* log, std::string name) : fLog(log), fName(std::move(name)) {}
  IPtr<IService> Acquire() override;
  void Release(const IPtr<IService>& service) override;
  std::deque<IPtr<IService>> Free;

 private:
  TCallLog* fLog = nullptr;
  std::string fName;
};

// An application context with the service-pool extension, the class factory (creating
// services over its session) and, unless switched off, the profiler extension.
class TFakeAppContext
    : public TTestProfilerACeGetters<TImplements<TInterfacedObject, IPmApplicationContext, IPmBackendServicePoolACe,
                                                 IPmClassFactory, IPmProfilerACe>> {
  PM_CLASS_INLINE(TFakeAppContext, u"TFakeAppContext",
                  TTestProfilerACeGetters<TImplements<TInterfacedObject, IPmApplicationContext, IPmBackendServicePoolACe,
                                                      IPmClassFactory, IPmProfilerACe>>)
 public:
  TFakeAppContext() = default;
  TFakeAppContext(TCallLog* log, std::string name, IPtr<ISession> session);
  void GetExtension(const TGUID& iid, void** obj) override;
  bool SupportsExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj); }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE; }
  bool GetInterface(const TGUID& iid, void** obj) override;
  void Lock() override {}
  void Unlock() override {}
  IPtr<IPmBackendServicePool> GetServicePool() override;
  IPtr<IInterface> CreateObject(const TGUID& classId) override;
  IPtr<IPmProfiler> GetBackendProfiler() override;

  bool HasProfiler = true;
  bool FactoryMakesNonService = false;
  IPtr<TFakeServicePool> Pool;
  IPtr<TFakeProfiler> Profiler;
  TFakeService* LastCreated = nullptr;

 private:
  TCallLog* fLog = nullptr;
  std::string fName;
  IPtr<ISession> fSession;
};

