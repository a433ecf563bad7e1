/*
 * Runs backend commands in process while still sending them through their byte form, so a test
 * covers serialization along with behaviour. TFakeService turns command and connection into bytes,
 * rebuilds and runs the command, and takes the reply back the same way. TProbeCmd is a command
 * whose text selects the outcome. TFakeAppContext supplies services from a pool or by creating
 * them, and the calls are logged under names built from its own.
 */
#include "backend/support/Fakes.h"

#include "runtime/iZOZGuids.h"
#include "sys/system/Strings.h"

// Static because the command that runs is rebuilt from bytes and could not carry a log pointer of
// its own.
TCallLog* TProbeCmd::gLog = nullptr;

PM_CLASS_IMPL(TProbeCmd)

IPtr<IMsg> TProbeCmd::Run(const IPtr<IContext>& context) {
  if (gLog) gLog->Add("Run " + Narrow(fText));
  // Execute catches nothing, so this error reaches its caller directly; LastRequest is already set
  // by then, but LastReply keeps its earlier value.
  if (fText == u"raise") throw TError(u"probe failed");
  if (fText == u"nil") return nullptr;
  if (fText.starts_with(u"cached")) return AsMsg(TCachedMsg::New(fText));
  // An empty answer from the environment counts as no binding, and the text itself becomes the
  // reply.
  Variant bound = context->GetEnv() ? context->GetEnv()->Apply(fText) : Variant();
  return AsMsg(TValueMsg::New(bound.IsEmpty() ? Variant(fText) : bound));
}

IPtr<ICmd> TProbeCmd::New(const String& text) {
  TProbeCmd* cmd = ::New<TProbeCmd>();
  IPtr<ICmd> r(static_cast<ICmd*>(cmd));
  cmd->fText = text;
  return r;
}

IPtr<IMsg> TFakeService::Execute(const IPtr<ICmd>& cmd, TMaybe<TSessionConnectionItem>& connection) {
  if (fLog) fLog->Add(Name + ".Execute " + Narrow(cmd->GetClassName()));
  auto writeItem = [](const IPtr<IPmTCPWriter>& w, const TSessionConnectionItem& item) { item.Serialize(w); };
  auto readItem = [](const IPtr<IPmTCPReader>& r) { return TSessionConnectionItem::DeserializeFrom(r); };

  // The command goes first and the connection second; the server's end must read them in the same
  // order.
  IPtr<TByteWriter> request(::New<TByteWriter>());
  TCmd::SerializeTo(request, cmd);
  TMaybeHelper::Serialize<TSessionConnectionItem>(request, connection, writeItem);
  LastRequest = request->Bytes();

  // The server's end.
  IPtr<TByteReader> in(::New<TByteReader>(LastRequest));
  IPtr<ICmd> received = TCmd::DeserializeFrom(in);
  LastConnection = TMaybeHelper::Deserialize<TSessionConnectionItem>(in, readItem);
  // Bytes left over mean that writer and reader disagree about the format, which could otherwise
  // pass unnoticed.
  if (!in->AtEnd()) throw ETCPError(u"Request not read to its end.");
  // The context is new for each command, but CachedKeys is handed on, so the keys last from one
  // command to the next.
  IPtr<IContext> context(::New<TFakeContext>(fLog, fSession, BackendEnv::New::Empty(), CachedKeys));
  IPtr<IMsg> reply = received->Run(context);
  IPtr<TByteWriter> out(::New<TByteWriter>());
  TMsg::SerializeTo(out, reply);
  LastReply = out->Bytes();

  // The client's end.
  IPtr<TByteReader> back(::New<TByteReader>(LastReply));
  IPtr<IMsg> result = TMsg::DeserializeFrom(back);
  if (!back->AtEnd()) throw ETCPError(u"Reply not read to its end.");
  return result;
}

// Takes the service that has waited longest, since Release appends at the back. A lent service
// leaves the queue, and an empty pool answers null.
IPtr<IService> TFakeServicePool::Acquire() {
  IPtr<IService> s;
  if (!Free.empty()) {
    s = Free.front();
    Free.pop_front();
  }
  fLog->Add(fName + ".Acquire " + (s ? "service" : "none"));
  return s;
}

void TFakeServicePool::Release(const IPtr<IService>& service) {
  fLog->Add(fName + ".Release " + (service ? "service" : "none"));
  if (service) Free.push_back(service);
}

TFakeAppContext::TFakeAppContext(TCallLog* log, std::string name, IPtr<ISession> session)
    : fLog(log), fName(std::move(name)), fSession(std::move(session)) {
  // Uses fName because name has already been moved from. A context named "app" gets "app.pool" and
  // "app.profiler".
  Pool = IPtr<TFakeServicePool>(::New<TFakeServicePool>(log, fName + ".pool"));
  Profiler = IPtr<TFakeProfiler>(::New<TFakeProfiler>(log, fName + ".profiler"));
}

bool TFakeAppContext::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmProfilerACe::IID && !HasProfiler) return false;
  return inherited::GetInterface(iid, obj);
}

void TFakeAppContext::GetExtension(const TGUID& iid, void** obj) {
  if (!GetInterface(iid, obj)) RaiseIntfCastError();
}

IPtr<IPmBackendServicePool> TFakeAppContext::GetServicePool() {
  fLog->Add(fName + ".GetServicePool");
  return IPtr<IPmBackendServicePool>(Pool.get());
}

IPtr<IInterface> TFakeAppContext::CreateObject(const TGUID& classId) {
  fLog->Add(fName + ".CreateObject " + Narrow(ZOZGuid::ToString(classId)));
  if (FactoryMakesNonService) return IPtr<IInterface>(static_cast<IInterface*>(static_cast<IPmProfiler*>(Profiler.get())));
  TFakeService* s = ::New<TFakeService>(fLog, fSession);
  s->Name = fName + ".created";
  // A plain pointer that owns nothing: it is valid only while someone holds the returned
  // reference.
  LastCreated = s;
  return IPtr<IInterface>(static_cast<IInterface*>(static_cast<IService*>(s)));
}

IPtr<IPmProfiler> TFakeAppContext::GetBackendProfiler() {
  fLog->Add(fName + ".GetBackendProfiler");
  return IPtr<IPmProfiler>(Profiler.get());
}
