// Commands and replies of the backend: the bases with their class registries, the wire
// header, the general commands and replies, and operations (a command with the handler of
// its reply) with their combinators.
//
// The interface of a concrete class (IBatchCmd, ICachedMsg ...) carries only its own
// operations; ICmd / IMsg of the same object is reached by a query.
#pragma once

#include <functional>
#include <vector>

#include "backend/Backend.Env.h"
#include "backend/iPellam.h"
#include "backend/iTCPComm.h"
#include "runtime/Core.Types.h"

// ICmd::Run returns an IMsg and takes an IContext before either is defined, hence the forward
// declarations. IMsg is completed below; IContext stays incomplete in this header, so code that
// calls its methods needs its definition from elsewhere.
struct IMsg;
struct IContext;

// What a command offers to code that does not know its class: it can be run against a context,
// which yields the reply, and it can travel over the wire. The reply comes back as a plain IMsg,
// so the caller learns what it got by querying for interfaces such as INestedMsg.
struct ICmd : IPmTCPSerialization {
  static constexpr TGUID IID = "{313EE02A-A973-467E-8909-6B5C5FF831F7}"_guid;
  // The GUID is what Supports and AsIntf ask an object for, so each interface needs its own; two
  // interfaces sharing one would let a query return a pointer of the wrong type.
  virtual IPtr<IMsg> Run(const IPtr<IContext>& context) = 0;
  virtual String GetClassName() = 0;
  virtual bool GetTriggeredByUser() = 0;
};

struct IMsg : IPmTCPSerialization {
  static constexpr TGUID IID = "{0611C1A6-0999-4158-8A27-4281384CFDE8}"_guid;
  virtual IPtr<IEnv> NewEnv() = 0;
};

// The exception a command's run raises for a failure the caller is to see.
class TError : public Exception {
  PM_EXCEPTION(TError, Exception)
};

using TCmdClass = TClass;
using TMsgClass = TClass;

// Base of the concrete commands. Each adds its own interface through TImplements<TCmd, ...>, so
// one object answers for ICmd and for that interface.
class TCmd : public TImplements<TInterfacedObject, ICmd> {
  PM_CLASS(TCmd, TImplements<TInterfacedObject, ICmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;  // abstract
  // Writes nothing, which fits a command without fields such as TNopeCmd. A class with fields has
  // to override this and Deserialize together and read in the order it writes; otherwise a field
  // is lost or everything read after it is shifted.
  void Serialize(const IPtr<IPmTCPWriter>&) override {}
  void Deserialize(const IPtr<IPmTCPReader>&) override {}
  String GetClassName() override { return GetClassNameCmd(); }
  // No command in this header overrides this, so all of them report true.
  bool GetTriggeredByUser() override { return true; }
  String GetClassNameCmd() const { return ClassName(); }

  // First registration of a name wins; later ones are ignored.
  static void Register(std::initializer_list<TCmdClass> classes);
  // Serialize and Deserialize handle the fields of an object that already exists. SerializeTo and
  // DeserializeFrom work on a plain ICmd instead, so a reader can obtain a command without naming
  // its class.
  static void SerializeTo(const IPtr<IPmTCPWriter>& writer, const IPtr<ICmd>& cmd);
  static IPtr<ICmd> DeserializeFrom(const IPtr<IPmTCPReader>& reader);
  static void FreeRegistry();
};

class TMsg : public TImplements<TInterfacedObject, IMsg> {
  PM_CLASS(TMsg, TImplements<TInterfacedObject, IMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>&) override {}
  void Deserialize(const IPtr<IPmTCPReader>&) override {}
  // Replies that hold a value or other replies override this; TEmptyMsg and TCachedMsg keep the
  // base version.
  IPtr<IEnv> NewEnv() override;

  static void Register(std::initializer_list<TMsgClass> classes);
  static void SerializeTo(const IPtr<IPmTCPWriter>& writer, const IPtr<IMsg>& msg);
  static IPtr<IMsg> DeserializeFrom(const IPtr<IPmTCPReader>& reader);
  static void FreeRegistry();
};

// --- General commands ---

struct IEmptyCmd : IInterface {
  static constexpr TGUID IID = "{8BD4570E-D4B0-4CD7-9B09-D1BD27769CA7}"_guid;
};
struct IBatchCmd : IInterface {
  static constexpr TGUID IID = "{6F51EF3C-770D-428D-959D-5A6FECD9CDE8}"_guid;
  virtual TVec<IPtr<ICmd>> Items() = 0;
};
struct INestedCmd : IInterface {
  static constexpr TGUID IID = "{16EAB8E7-2641-4B03-B9C1-637AED865966}"_guid;
  virtual String Variable() = 0;
  virtual IPtr<ICmd> Parent() = 0;
  virtual IPtr<ICmd> Child() = 0;
};
struct IWithLockCmd : IInterface {
  static constexpr TGUID IID = "{B3FD9AA6-B9E6-40DE-9085-33A24B325B1E}"_guid;
  virtual String LockId() = 0;
  virtual IPtr<ICmd> Cmd() = 0;
};
struct INopeCmd : IInterface {
  static constexpr TGUID IID = "{81197A27-A204-4301-9C58-EC12690F4B27}"_guid;
};
struct IReleaseSessionCmd : IInterface {
  static constexpr TGUID IID = "{70979BB4-DA48-417F-A9B3-83F5E92363AA}"_guid;
};

class TEmptyCmd : public TImplements<TCmd, IEmptyCmd> {
  PM_CLASS(TEmptyCmd, TImplements<TCmd, IEmptyCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<IEmptyCmd> New();
};

// Position links request and reply: the handlers built in Op take item i of the batch reply as the
// answer to fItems[i], so the order of the commands must survive both running and serialization.
class TBatchCmd : public TImplements<TCmd, IBatchCmd> {
  PM_CLASS(TBatchCmd, TImplements<TCmd, IBatchCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TVec<IPtr<ICmd>> Items() override { return TVec<IPtr<ICmd>>::FromArray(fItems); }
  static IPtr<IBatchCmd> New(const std::vector<IPtr<ICmd>>& items);

 private:
  std::vector<IPtr<ICmd>> fItems;
};

// Both commands are fixed when the object is built, before the parent has a reply, so C++ code
// cannot choose the child from what the parent returned. The variable name travels with the pair.
class TNestedCmd : public TImplements<TCmd, INestedCmd> {
  PM_CLASS(TNestedCmd, TImplements<TCmd, INestedCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  String Variable() override { return fVariable; }
  IPtr<ICmd> Parent() override { return fParent; }
  IPtr<ICmd> Child() override { return fChild; }
  static IPtr<INestedCmd> New(const String& variable, const IPtr<ICmd>& parent, const IPtr<ICmd>& child);

 private:
  String fVariable;
  IPtr<ICmd> fParent, fChild;
};

// Op has no combinator for this command; code that puts an operation's command inside one has to
// pair it with a handler that fits the reply of the wrapper.
class TWithLockCmd : public TImplements<TCmd, IWithLockCmd> {
  PM_CLASS(TWithLockCmd, TImplements<TCmd, IWithLockCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  String LockId() override { return fLockId; }
  IPtr<ICmd> Cmd() override { return fCmd; }
  static IPtr<IWithLockCmd> New(const String& lockId, const IPtr<ICmd>& cmd);

 private:
  String fLockId;
  IPtr<ICmd> fCmd;
};

class TNopeCmd : public TImplements<TCmd, INopeCmd> {
  PM_CLASS(TNopeCmd, TImplements<TCmd, INopeCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<INopeCmd> New();
};

class TReleaseSessionCmd : public TImplements<TCmd, IReleaseSessionCmd> {
  PM_CLASS(TReleaseSessionCmd, TImplements<TCmd, IReleaseSessionCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<IReleaseSessionCmd> New();
};

// --- General replies ---

struct IEmptyMsg : IInterface {
  // With no methods of its own, this interface serves as a marker: Op::Nested only asks whether
  // the reply supports it.
  static constexpr TGUID IID = "{FCFB8034-4D0B-4B01-8621-D13E4E2BF49E}"_guid;
};
struct IBatchMsg : IInterface {
  static constexpr TGUID IID = "{B5F2405F-EF3E-4D87-AA5D-A1D362FDE4CC}"_guid;
  virtual TVec<IPtr<IMsg>> Items() = 0;
};
struct INestedMsg : IInterface {
  static constexpr TGUID IID = "{1833DCE6-3104-455E-AA88-40AA5557B438}"_guid;
  virtual IPtr<IMsg> Parent() = 0;
  virtual IPtr<IMsg> Child() = 0;
};
// None of the combinators in Op unwraps this reply, so an operation that expects it needs a
// handler that queries for IOptionalMsg itself.
struct IOptionalMsg : IInterface {
  static constexpr TGUID IID = "{4AC3893F-70C0-40EB-AC24-E313E0B64B56}"_guid;
  virtual IPtr<IMsg> Msg() = 0;
};
// Carries a key and no content. Op::Nested passes the key on and leaves parent and child unset.
struct ICachedMsg : IInterface {
  static constexpr TGUID IID = "{D50D3254-8E31-475D-85A5-777E01D28ABE}"_guid;
  virtual String Key() = 0;
};
struct IValueMsg : IInterface {
  static constexpr TGUID IID = "{A7CFA722-ED60-4ABC-A87F-FB8A0D63BDC5}"_guid;
  virtual Variant Value() = 0;
};

class TEmptyMsg : public TImplements<TMsg, IEmptyMsg> {
  PM_CLASS(TEmptyMsg, TImplements<TMsg, IEmptyMsg>)
 public:
  static IPtr<IEmptyMsg> New();
};

class TBatchMsg : public TImplements<TMsg, IBatchMsg> {
  PM_CLASS(TBatchMsg, TImplements<TMsg, IBatchMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  IPtr<IEnv> NewEnv() override;
  TVec<IPtr<IMsg>> Items() override { return TVec<IPtr<IMsg>>::FromArray(fItems); }
  static IPtr<IBatchMsg> New(const std::vector<IPtr<IMsg>>& items);

 private:
  std::vector<IPtr<IMsg>> fItems;
};

class TNestedMsg : public TImplements<TMsg, INestedMsg> {
  PM_CLASS(TNestedMsg, TImplements<TMsg, INestedMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  IPtr<IEnv> NewEnv() override;
  IPtr<IMsg> Parent() override { return fParent; }
  IPtr<IMsg> Child() override { return fChild; }
  static IPtr<INestedMsg> New(const IPtr<IMsg>& parent, const IPtr<IMsg>& child);

 private:
  IPtr<IMsg> fParent, fChild;
};

class TOptionalMsg : public TImplements<TMsg, IOptionalMsg> {
  PM_CLASS(TOptionalMsg, TImplements<TMsg, IOptionalMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  IPtr<IEnv> NewEnv() override;
  IPtr<IMsg> Msg() override { return fMsg; }
  static IPtr<IOptionalMsg> New(const IPtr<IMsg>& msg);

 private:
  IPtr<IMsg> fMsg;
};

class TCachedMsg : public TImplements<TMsg, ICachedMsg> {
  PM_CLASS(TCachedMsg, TImplements<TMsg, ICachedMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  String Key() override { return fKey; }
  static IPtr<ICachedMsg> New(const String& key);

 private:
  String fKey;
};

class TValueMsg : public TImplements<TMsg, IValueMsg> {
  PM_CLASS(TValueMsg, TImplements<TMsg, IValueMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  IPtr<IEnv> NewEnv() override;
  Variant Value() override { return fValue; }
  static IPtr<IValueMsg> New(const Variant& value);

 private:
  Variant fValue;
};

// The ICmd / IMsg of a concrete command or reply interface.
template <class I>
IPtr<ICmd> AsCmd(const IPtr<I>& cmd) {
  // IBatchCmd and its siblings do not derive from ICmd, so their pointers do not convert to it by
  // assignment; the query finds the other interface of the same object.
  return AsIntf<ICmd>(cmd);
}
template <class I>
IPtr<IMsg> AsMsg(const IPtr<I>& msg) {
  return AsIntf<IMsg>(msg);
}

// The two plain replies a command's Run answers with.
IPtr<IMsg> EmptyReply();
// Typed as IMsg, so a Run can return it directly, without the AsMsg that a result of
// TValueMsg::New would need.
IPtr<IMsg> ValueReply(const Variant& value);

// --- Operations ---

template <class T>
struct TOp {
  // The two members belong together: fHandle understands only the reply to this fCmd. Whoever
  // wraps the command, say in a batch, must also wrap the handler so that it first takes its own
  // part out of the larger reply.
  IPtr<ICmd> fCmd;
  std::function<T(const IPtr<IMsg>&)> fHandle;
  static TOp Create(IPtr<ICmd> cmd, std::function<T(const IPtr<IMsg>&)> handle) {
    return TOp{std::move(cmd), std::move(handle)};
  }
};

// Outcome of Op::Nested in one of three forms: nothing set, only fKey set, or fParent and fChild
// both set. Test the members before reading them, since an empty reply is a valid outcome and not
// an error.
template <class A, class B>
struct TNestedResult {
  TMaybe<String> fKey;
  TMaybe<A> fParent;
  TMaybe<B> fChild;
  static TNestedResult Create(TMaybe<String> key, TMaybe<A> parent, TMaybe<B> child) {
    return TNestedResult{std::move(key), std::move(parent), std::move(child)};
  }
};

namespace pm_backend {
// Defined only for TOp<T>, from which it extracts T. Any other type leaves it incomplete, which
// removes the Join overload with a maker from consideration.
template <class O>
struct OpResult;
template <class T>
struct OpResult<TOp<T>> {
  using Type = T;
};
// The reply's items when it is a batch (and has count items, unless count < 0); otherwise
// "Assertion failure" raised from the unit of the operations.
std::vector<IPtr<IMsg>> BatchItems(const IPtr<IMsg>& reply, Integer count);
// The handlers below index or dereference the reply right after this call, so they rely on it not
// returning when ok is false.
void AssertShape(bool ok);
}  // namespace pm_backend

// Builds larger operations out of smaller ones without running anything. Each combinator yields
// one command, however many went in, and a handler that splits the single reply among the original
// handlers. The lambdas capture handlers by value, so the source operations may be gone by the
// time the reply arrives.
class Op {
 public:
  Op() = delete;

  // The reply is not looked at, so a reply of any shape is accepted.
  static TOp<TVoid> FromCmd(const IPtr<ICmd>& cmd) {
    return TOp<TVoid>::Create(cmd, [](const IPtr<IMsg>&) { return TVoid{}; });
  }
  // Leaves the command as it is and adds f behind the handler, so the request does not change. The
  // handler is kept in a std::function, so f must be copyable.
  template <class A, class F, class B = std::invoke_result_t<F, const A&>>
  static TOp<B> Map(const TOp<A>& op, F f) {
    auto h = op.fHandle;
    return TOp<B>::Create(op.fCmd, [h, f](const IPtr<IMsg>& r) { return f(h(r)); });
  }
  // Still calls the original handler and drops only its result, so a reply of the wrong shape
  // raises as before; FromCmd on the same command would let it pass.
  template <class T>
  static TOp<TVoid> Void(const TOp<T>& op) {
    auto h = op.fHandle;
    return TOp<TVoid>::Create(op.fCmd, [h](const IPtr<IMsg>& r) {
      h(r);
      return TVoid{};
    });
  }
  // Sends both commands as one batch. Operands may be composed themselves: if b is already a batch
  // of two, item 1 of the reply is a batch reply, and b's own handler takes it apart.
  template <class A, class B, class F, class C = std::invoke_result_t<F, const A&, const B&>>
  static TOp<C> Map(const TOp<A>& a, const TOp<B>& b, F f) {
    auto ha = a.fHandle;
    auto hb = b.fHandle;
    return TOp<C>::Create(AsCmd(TBatchCmd::New({a.fCmd, b.fCmd})), [ha, hb, f](const IPtr<IMsg>& r) {
      // A count of -1 switches off the exact check, so the size is tested next; items beyond the
      // second would be ignored.
      std::vector<IPtr<IMsg>> items = pm_backend::BatchItems(r, -1);
      pm_backend::AssertShape(items.size() >= 2);
      A x = ha(items[0]);
      B y = hb(items[1]);
      return f(x, y);
    });
  }
  template <class A, class B>
  static TOp<TPair<A, B>> Zip(const TOp<A>& a, const TOp<B>& b) {
    return Map(a, b, [](const A& x, const B& y) { return Pair::Create(x, y); });
  }
  // Results come in the order of ops. An empty list still makes a batch command, with no items,
  // and its handler returns an empty vector.
  template <class T>
  static TOp<TVec<T>> Join(const std::vector<TOp<T>>& ops) {
    std::vector<IPtr<ICmd>> cmds;
    std::vector<std::function<T(const IPtr<IMsg>&)>> handles;
    for (const TOp<T>& op : ops) {
      cmds.push_back(op.fCmd);
      handles.push_back(op.fHandle);
    }
    return TOp<TVec<T>>::Create(AsCmd(TBatchCmd::New(cmds)), [handles](const IPtr<IMsg>& r) {
      // The exact count is demanded here, which keeps items[i] in range in the loop below.
      std::vector<IPtr<IMsg>> items = pm_backend::BatchItems(r, static_cast<Integer>(handles.size()));
      auto out = std::make_shared<std::vector<T>>();
      for (size_t i = 0; i < handles.size(); ++i) out->push_back(handles[i](items[i]));
      return TVec<T>(out);
    });
  }
  // Calls maker once per item while the operation is being built, not when the reply comes. The
  // maker has to return a TOp by value.
  template <class A, class F, class T = typename pm_backend::OpResult<std::invoke_result_t<F, const A&>>::Type>
  static TOp<TVec<T>> Join(const std::vector<A>& items, F maker) {
    std::vector<TOp<T>> ops;
    for (const A& item : items) ops.push_back(maker(item));
    return Join(ops);
  }
  // The reply decides which form the result takes, and the handlers of parent and child run only
  // when a nested reply carries both parts.
  template <class A, class B>
  static TOp<TNestedResult<A, B>> Nested(const String& variable, const TOp<A>& parent, const TOp<B>& child) {
    auto hp = parent.fHandle;
    auto hc = child.fHandle;
    return TOp<TNestedResult<A, B>>::Create(
        AsCmd(TNestedCmd::New(variable, parent.fCmd, child.fCmd)), [hp, hc](const IPtr<IMsg>& r) {
          using R = TNestedResult<A, B>;
          if (Supports(r, IEmptyMsg::IID)) return R::Create(Maybe::None<String>(), Maybe::None<A>(), Maybe::None<B>());
          IPtr<ICachedMsg> cached;
          if (Supports(r, cached)) return R::Create(Maybe::Some(cached->Key()), Maybe::None<A>(), Maybe::None<B>());
          // Neither empty nor cached, so only a nested reply is left; Supports also fills the
          // pointer that the next lines use.
          IPtr<INestedMsg> nested;
          pm_backend::AssertShape(Supports(r, nested));
          A p = hp(nested->Parent());
          B c = hc(nested->Child());
          return R::Create(Maybe::None<String>(), Maybe::Some(std::move(p)), Maybe::Some(std::move(c)));
        });
  }
};

// Optional values on the wire: a Boolean, and the value only when present.
class TMaybeHelper {
 public:
  TMaybeHelper() = delete;
  template <class T>
  static void Serialize(const IPtr<IPmTCPWriter>& writer, const TMaybe<T>& value,
                        const std::function<void(const IPtr<IPmTCPWriter>&, const T&)>& element) {
    // An absent value costs just this Boolean and element is not called. T has to be named at the
    // call when element is a lambda, as it cannot be deduced through std::function.
    writer->WriteBoolean(value.GetIsJust());
    if (value.GetIsJust()) element(writer, value.fValue);
  }
  template <class T>
  static TMaybe<T> Deserialize(const IPtr<IPmTCPReader>& reader,
                               const std::function<T(const IPtr<IPmTCPReader>&)>& element) {
    // Must mirror Serialize: element has to read exactly what the writing side wrote, or the reads
    // that follow start at the wrong place.
    if (!reader->ReadBoolean()) return Maybe::None<T>();
    return Maybe::Some<T>(element(reader));
  }
};

void InitializeBackendTypes();
void FinalizeBackendTypes();
