/*
 * Implements the general commands and replies of the backend and the way they travel as messages.
 * Each object is written as its class name followed by its fields; reading looks the name up in a
 * registry, creates the object and lets it read its own fields, which may hold further commands or
 * replies. Composite commands run their parts in the given context and wrap the results in a
 * matching reply. The registries are shared by the whole process, so InitializeBackendTypes must
 * run before any message is read.
 */
#include "backend/Backend.Types.h"

#include <map>

#include "backend/uServerLock.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

using BackendEnv::New;

namespace {

// Class names compare ordinally, ASCII letter case ignored.
using TRegistry = std::map<String, TClass>;
// Created by the first registration. Lookups take no lock, so registration has to be finished
// before other threads read messages.
TRegistry* gCmdRegistry = nullptr;
TRegistry* gMsgRegistry = nullptr;

// Takes the pointer by reference so that it can create the map on first use. A null class or one
// outside the base's family is refused; a name already present keeps its first entry, because
// emplace does not overwrite.
void RegisterInto(TRegistry*& registry, TClass base, std::initializer_list<TClass> classes) {
  if (!registry) registry = new TRegistry;
  for (TClass cls : classes) {
    PM_ASSERT(cls && cls->InheritsFrom(base));
    registry->emplace(UpperCase(cls->ClassName()), cls);
  }
}

TClass Lookup(const TRegistry* registry, const String& name) {
  if (!registry) return nullptr;
  // Folds the name just as RegisterInto does: "tBatchCmd" and "TBatchCmd" both search for
  // "TBATCHCMD". Changing one side alone would make lookups fail.
  auto it = registry->find(UpperCase(name));
  return it == registry->end() ? nullptr : it->second;
}

// A message nests commands in commands; a hostile one must not exhaust the stack.
constexpr int kMaxNesting = 256;
thread_local int tNesting = 0;

class TNestingGuard {
 public:
  TNestingGuard() {
    // The member fLevel is initialized before this body runs, so the test sees the raised level:
    // the 256th nested read passes with 256, the next one throws at 257. After the throw fLevel is
    // still destroyed, which restores the counter.
    if (tNesting > kMaxNesting) throw ETCPError(u"Backend message nested too deeply.");
  }

 private:
  TValueRollback<int> fLevel{tNesting, tNesting + 1};
};

// Zero is valid and gives an empty list. There is no upper limit here, so callers must not
// allocate by this number.
Integer ReadTypesCount(const IPtr<IPmTCPReader>& reader) {
  Integer count = reader->ReadInteger();
  if (count < 0) throw ERangeError();
  return count;
}

}  // namespace

PM_CLASS_IMPL(TError)

// --- TCmd ---

PM_CLASS_IMPL(TCmd)

IPtr<IMsg> TCmd::Run(const IPtr<IContext>&) { throw EAbstractError(); }

void TCmd::Register(std::initializer_list<TCmdClass> classes) { RegisterInto(gCmdRegistry, TCmd::StaticClass(), classes); }

void TCmd::SerializeTo(const IPtr<IPmTCPWriter>& writer, const IPtr<ICmd>& cmd) {
  TCmd* obj = dynamic_cast<TCmd*>(cmd.get());
  // The cast yields null for a null reference as well as for an object not built on TCmd. The
  // check comes before the first write, so a refused command leaves nothing in the stream.
  if (!obj) throw EInvalidCast();
  writer->WriteString(obj->ClassName());
  obj->Serialize(writer);
}

IPtr<ICmd> TCmd::DeserializeFrom(const IPtr<IPmTCPReader>& reader) {
  // Lives until the function returns, so it also spans the Deserialize call below, through which
  // nested commands come back here. Commands and replies count on the same per-thread level.
  TNestingGuard guard;
  String name = reader->ReadString();
  TClass cls = Lookup(gCmdRegistry, name);
  PM_ASSERT(cls, u"Backend class name " + name + u" not registered.");
  IPtr<ICmd> cmd = AsIntf<ICmd>(cls->Create());
  cmd->Deserialize(reader);
  return cmd;
}

void TCmd::FreeRegistry() {
  delete gCmdRegistry;
  // With the pointer reset, a later lookup reports the name as not registered, and a later
  // Register starts a new map.
  gCmdRegistry = nullptr;
}

// --- TMsg ---

PM_CLASS_IMPL(TMsg)

IPtr<IEnv> TMsg::NewEnv() { return New::Empty(); }

void TMsg::Register(std::initializer_list<TMsgClass> classes) { RegisterInto(gMsgRegistry, TMsg::StaticClass(), classes); }

void TMsg::SerializeTo(const IPtr<IPmTCPWriter>& writer, const IPtr<IMsg>& msg) {
  TMsg* obj = dynamic_cast<TMsg*>(msg.get());
  if (!obj) throw EInvalidCast();
  writer->WriteString(obj->ClassName());
  obj->Serialize(writer);
}

IPtr<IMsg> TMsg::DeserializeFrom(const IPtr<IPmTCPReader>& reader) {
  TNestingGuard guard;
  String name = reader->ReadString();
  // Searches the reply registry alone, so the name of a command in the place of a reply is
  // refused.
  TClass cls = Lookup(gMsgRegistry, name);
  PM_ASSERT(cls, Format(u"\"%s\" not register on backend messages.", {name}));
  IPtr<IMsg> msg = AsIntf<IMsg>(cls->Create());
  msg->Deserialize(reader);
  return msg;
}

void TMsg::FreeRegistry() {
  delete gMsgRegistry;
  gMsgRegistry = nullptr;
}

// --- Commands ---

PM_CLASS_IMPL(TEmptyCmd)
IPtr<IMsg> TEmptyCmd::Run(const IPtr<IContext>&) { return AsMsg(TEmptyMsg::New()); }
IPtr<IEmptyCmd> TEmptyCmd::New() { return ::New<TEmptyCmd>(); }

PM_CLASS_IMPL(TBatchCmd)
IPtr<IBatchCmd> TBatchCmd::New(const std::vector<IPtr<ICmd>>& items) {
  TBatchCmd* cmd = ::New<TBatchCmd>();
  // The reference is taken before the fields are set, so the object is freed if a copy raises. The
  // raw pointer remains for access to fields the interface does not offer. The other New methods
  // with fields follow the same pattern.
  IPtr<IBatchCmd> r(cmd);
  cmd->fItems = items;
  return r;
}

void TBatchCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteInteger(static_cast<Integer>(fItems.size()));
  for (const IPtr<ICmd>& item : fItems) TCmd::SerializeTo(writer, item);
}

void TBatchCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  Integer count = ReadTypesCount(reader);
  // No reserve: a count beyond what the message holds ends at the reader's error.
  fItems.clear();
  for (Integer i = 0; i < count; ++i) fItems.push_back(TCmd::DeserializeFrom(reader));
}

// Runs the items in order in one context. If an item raises, the rest do not run and the replies
// so far are lost; nothing here undoes what earlier items did.
IPtr<IMsg> TBatchCmd::Run(const IPtr<IContext>& context) {
  std::vector<IPtr<IMsg>> replies;
  replies.reserve(fItems.size());
  for (const IPtr<ICmd>& item : fItems) {
    IPtr<IMsg> reply = item->Run(context);
    // A gap would break the one-reply-per-command match that Run::Ops relies on, and
    // TMsg::SerializeTo could not write it.
    PM_ASSERT(reply, Format(u"The return value of class \"%s\" is Nil, it must be a child of IMsg.", {item->GetClassName()}));
    replies.push_back(std::move(reply));
  }
  return AsMsg(TBatchMsg::New(replies));
}

PM_CLASS_IMPL(TNestedCmd)
IPtr<INestedCmd> TNestedCmd::New(const String& variable, const IPtr<ICmd>& parent, const IPtr<ICmd>& child) {
  TNestedCmd* cmd = ::New<TNestedCmd>();
  IPtr<INestedCmd> r(cmd);
  cmd->fVariable = variable;
  cmd->fParent = parent;
  cmd->fChild = child;
  return r;
}

void TNestedCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteString(fVariable);
  // Both parts are required: SerializeTo raises EInvalidCast for a missing one.
  TCmd::SerializeTo(writer, fParent);
  TCmd::SerializeTo(writer, fChild);
}

void TNestedCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fVariable = reader->ReadString();
  fParent = TCmd::DeserializeFrom(reader);
  fChild = TCmd::DeserializeFrom(reader);
}

IPtr<IMsg> TNestedCmd::Run(const IPtr<IContext>& context) {
  IPtr<IMsg> parent = fParent->Run(context);
  // With an empty or cached parent reply the child does not run, and the caller gets the parent's
  // reply itself, not a TNestedMsg. Callers have to expect both shapes.
  if (Supports(parent, IEmptyMsg::IID) || Supports(parent, ICachedMsg::IID)) return parent;
  IPtr<IEnv> env = New::Nested(fVariable, parent->NewEnv());
  IPtr<IMsg> child = fChild->Run(context->WithEnv(env));
  return AsMsg(TNestedMsg::New(parent, child));
}

PM_CLASS_IMPL(TWithLockCmd)
IPtr<IWithLockCmd> TWithLockCmd::New(const String& lockId, const IPtr<ICmd>& cmd) {
  TWithLockCmd* obj = ::New<TWithLockCmd>();
  IPtr<IWithLockCmd> r(obj);
  obj->fLockId = lockId;
  obj->fCmd = cmd;
  return r;
}

void TWithLockCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteString(fLockId);
  TCmd::SerializeTo(writer, fCmd);
}

void TWithLockCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fLockId = reader->ReadString();
  fCmd = TCmd::DeserializeFrom(reader);
}

IPtr<IMsg> TWithLockCmd::Run(const IPtr<IContext>& context) {
  IPtr<ISession> session = context->GetSession();
  TPmLockInfo info = TPmLockInfo::Init();
  // Marks this entry as ours, so that the removal below, which goes by lock id and GUID, cannot
  // take out an entry another session made under the same id.
  info.GUID = ZOZGuid::CreateNew();
  info.CreatedAt = Now();
  // Connection and client details are optional; whatever is missing keeps the value from Init.
  if (IPtr<IPmConnectionInfo> conn = session->GetConnectionInfo()) {
    if (IPtr<IPmClientInfo> client = conn->GetClientInfo()) {
      info.UserName = client->GetUserName();
      info.MachineName = client->GetMachineName();
      info.ClientPID = client->GetClientPID();
    }
    info.OstrelLoginUserName = conn->GetLoginUserName();
  }
  IPtr<IInterface> table = session->GetServerContext();
  // No waiting: when the entry cannot be added, the command does not run and the reply is an empty
  // optional. That is how a caller sees a refused lock, so fCmd must itself return a reply.
  if (!ServerLockTableTryAdd(table, fLockId, info)) return AsMsg(TOptionalMsg::New(nullptr));
  // The entry goes also when the command raises, and only while it is still ours; it is
  // looked up again because other sessions may have shifted its index meanwhile.
  auto removeOwn = [&] { ServerLockTableRemoveOwn(table, fLockId, info.GUID); };
  IPtr<IMsg> reply;
  {
    TScopeExit atEnd([&] { removeOwn(); });
    reply = fCmd->Run(context);
  }
  return AsMsg(TOptionalMsg::New(reply));
}

PM_CLASS_IMPL(TNopeCmd)
IPtr<IMsg> TNopeCmd::Run(const IPtr<IContext>& context) {
  // The result is dropped; the call is made for its effect, and an exception from it reaches the
  // caller in place of the empty reply.
  context->GetSession()->GetConnection();
  return AsMsg(TEmptyMsg::New());
}
IPtr<INopeCmd> TNopeCmd::New() { return ::New<TNopeCmd>(); }

PM_CLASS_IMPL(TReleaseSessionCmd)
IPtr<IMsg> TReleaseSessionCmd::Run(const IPtr<IContext>& context) {
  // TBatchCmd hands the same context to the items that follow, so the position of this command in
  // a batch matters.
  context->ReleaseSession();
  return AsMsg(TEmptyMsg::New());
}
IPtr<IReleaseSessionCmd> TReleaseSessionCmd::New() { return ::New<TReleaseSessionCmd>(); }

// --- Replies ---

PM_CLASS_IMPL(TEmptyMsg)
IPtr<IEmptyMsg> TEmptyMsg::New() { return ::New<TEmptyMsg>(); }

PM_CLASS_IMPL(TBatchMsg)
IPtr<IBatchMsg> TBatchMsg::New(const std::vector<IPtr<IMsg>>& items) {
  TBatchMsg* msg = ::New<TBatchMsg>();
  IPtr<IBatchMsg> r(msg);
  msg->fItems = items;
  return r;
}
void TBatchMsg::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteInteger(static_cast<Integer>(fItems.size()));
  for (const IPtr<IMsg>& item : fItems) TMsg::SerializeTo(writer, item);
}
void TBatchMsg::Deserialize(const IPtr<IPmTCPReader>& reader) {
  Integer count = ReadTypesCount(reader);
  fItems.clear();
  for (Integer i = 0; i < count; ++i) fItems.push_back(TMsg::DeserializeFrom(reader));
}
IPtr<IEnv> TBatchMsg::NewEnv() {
  IPtr<IEnv> env = New::Empty();
  // Builds from the inside out: replies a and b give Extend(b, Extend(a, Empty)).
  for (const IPtr<IMsg>& item : fItems) env = New::Extend(item->NewEnv(), env);
  return env;
}

PM_CLASS_IMPL(TNestedMsg)
IPtr<INestedMsg> TNestedMsg::New(const IPtr<IMsg>& parent, const IPtr<IMsg>& child) {
  TNestedMsg* msg = ::New<TNestedMsg>();
  IPtr<INestedMsg> r(msg);
  msg->fParent = parent;
  msg->fChild = child;
  return r;
}
void TNestedMsg::Serialize(const IPtr<IPmTCPWriter>& writer) {
  TMsg::SerializeTo(writer, fParent);
  TMsg::SerializeTo(writer, fChild);
}
void TNestedMsg::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fParent = TMsg::DeserializeFrom(reader);
  fChild = TMsg::DeserializeFrom(reader);
}
// Offers the parent's variables alone; those of the child reply are not passed on.
IPtr<IEnv> TNestedMsg::NewEnv() { return New::Extend(fParent->NewEnv(), New::Empty()); }

PM_CLASS_IMPL(TOptionalMsg)
IPtr<IOptionalMsg> TOptionalMsg::New(const IPtr<IMsg>& reply) {
  TOptionalMsg* msg = ::New<TOptionalMsg>();
  IPtr<IOptionalMsg> r(msg);
  msg->fMsg = reply;
  return r;
}
void TOptionalMsg::Serialize(const IPtr<IPmTCPWriter>& writer) {
  // The flag tells the reader whether a reply follows, so an empty optional is one boolean in the
  // stream.
  writer->WriteBoolean(bool(fMsg));
  if (fMsg) TMsg::SerializeTo(writer, fMsg);
}
void TOptionalMsg::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fMsg = nullptr;
  if (reader->ReadBoolean()) fMsg = TMsg::DeserializeFrom(reader);
}
IPtr<IEnv> TOptionalMsg::NewEnv() { return fMsg ? fMsg->NewEnv() : New::Empty(); }

PM_CLASS_IMPL(TCachedMsg)
IPtr<ICachedMsg> TCachedMsg::New(const String& key) {
  TCachedMsg* msg = ::New<TCachedMsg>();
  IPtr<ICachedMsg> r(msg);
  msg->fKey = key;
  return r;
}
void TCachedMsg::Serialize(const IPtr<IPmTCPWriter>& writer) { writer->WriteString(fKey); }
void TCachedMsg::Deserialize(const IPtr<IPmTCPReader>& reader) { fKey = reader->ReadString(); }

PM_CLASS_IMPL(TValueMsg)
IPtr<IValueMsg> TValueMsg::New(const Variant& value) {
  TValueMsg* msg = ::New<TValueMsg>();
  IPtr<IValueMsg> r(msg);
  msg->fValue = value;
  return r;
}
void TValueMsg::Serialize(const IPtr<IPmTCPWriter>& writer) { writer->WriteOleVariant(fValue); }
void TValueMsg::Deserialize(const IPtr<IPmTCPReader>& reader) { fValue = reader->ReadOleVariant(); }
// "Value" is the name under which a nested child command finds this result, so changing it would
// break commands that refer to it.
IPtr<IEnv> TValueMsg::NewEnv() { return New::Value(u"Value", fValue); }

IPtr<IMsg> EmptyReply() { return AsMsg(TEmptyMsg::New()); }
IPtr<IMsg> ValueReply(const Variant& value) { return AsMsg(TValueMsg::New(value)); }

// --- Operations ---

namespace pm_backend {
void AssertShape(bool ok) { PM_ASSERT(ok); }

std::vector<IPtr<IMsg>> BatchItems(const IPtr<IMsg>& reply, Integer count) {
  IPtr<IBatchMsg> batch;
  AssertShape(Supports(reply, batch));
  TVec<IPtr<IMsg>> items = batch->Items();
  // A negative count accepts any number of items, while 3 demands exactly three. Run::Ops is
  // looser and lets surplus replies pass.
  AssertShape(count < 0 || items.GetCount() == count);
  return std::vector<IPtr<IMsg>>(items.begin(), items.end());
}
}  // namespace pm_backend

// --- Unit ---

void InitializeBackendTypes() {
  // A new command or reply class of this unit must be added to these lists; it could be written
  // without that, but reading it would fail the registry assertion.
  TCmd::Register({TEmptyCmd::StaticClass(), TBatchCmd::StaticClass(), TNestedCmd::StaticClass(),
                  TWithLockCmd::StaticClass(), TNopeCmd::StaticClass(), TReleaseSessionCmd::StaticClass()});
  TMsg::Register({TEmptyMsg::StaticClass(), TBatchMsg::StaticClass(), TNestedMsg::StaticClass(),
                  TOptionalMsg::StaticClass(), TCachedMsg::StaticClass(), TValueMsg::StaticClass()});
}

// Drops the registries whole, including classes other units have registered, so no message may be
// read after this.
void FinalizeBackendTypes() {
  TMsg::FreeRegistry();
  TCmd::FreeRegistry();
}
