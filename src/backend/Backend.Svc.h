// The command runner: hands a command, or the commands of several operations as one batch,
// to the host's backend service and applies the operations' handlers to the replies.
#pragma once

#include "backend/Backend.Types.h"
#include "backend/iObjectSpaces.h"

// The host's pool of backend services, reached through its application-context extension.
struct IPmBackendServicePool : IInterface {
  static constexpr TGUID IID = "{9F3E6A20-4B7C-4D15-8E0A-6C2B1D7F4E93}"_guid;
  virtual IPtr<IService> Acquire() = 0;  // a free service, or none
  virtual void Release(const IPtr<IService>& service) = 0;
};

struct IPmBackendServicePoolACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{15AC7A76-618F-4475-A298-12B7542122A1}"_guid;
  virtual IPtr<IPmBackendServicePool> GetServicePool() = 0;
};

inline constexpr TGUID CLSID_BackendService = "{367F14E9-D501-4398-8A7A-359A269A6ED5}"_guid;

using TConnection = TMaybe<TSessionConnectionItem>;

class Run {
 public:
  Run() = delete;

  static IPtr<IMsg> Cmd(const IPtr<IPmObjectSpace>& objectSpace, const IPtr<ICmd>& cmd);
  static IPtr<IMsg> Cmd(const IPtr<IPmApplicationContext>& appContext, const TConnection& connection,
                        const IPtr<ICmd>& cmd);

  static void Op(const IPtr<IPmObjectSpace>& objectSpace, const TOp<TVoid>& op) { Ops(objectSpace, {op}); }
  static void Op(const IPtr<IPmApplicationContext>& appContext, const TConnection& connection, const TOp<TVoid>& op) {
    Ops(appContext, connection, {op});
  }
  static void Ops(const IPtr<IPmObjectSpace>& objectSpace, const std::vector<TOp<TVoid>>& ops) {
    Ops<TVoid>(objectSpace, ops);
  }
  static void Ops(const IPtr<IPmApplicationContext>& appContext, const TConnection& connection,
                  const std::vector<TOp<TVoid>>& ops) {
    Ops<TVoid>(appContext, connection, ops);
  }

  template <class T>
  static TVec<T> Ops(const IPtr<IPmObjectSpace>& objectSpace, const std::vector<TOp<T>>& ops) {
    TConnection connection = ObjectSpaceConnection(objectSpace);
    return Ops<T>(objectSpace->GetAppContext(), connection, ops);
  }
  template <class T>
  static TVec<T> Ops(const IPtr<IPmApplicationContext>& appContext, const TConnection& connection,
                     const std::vector<TOp<T>>& ops) {
    auto out = std::make_shared<std::vector<T>>();
    if (ops.empty()) return TVec<T>(out);
    if (ops.size() == 1) {
      out->push_back(ops[0].fHandle(Cmd(appContext, connection, ops[0].fCmd)));
      return TVec<T>(out);
    }
    std::vector<IPtr<ICmd>> cmds;
    for (const TOp<T>& op : ops) cmds.push_back(op.fCmd);
    IPtr<IMsg> reply = Cmd(appContext, connection, AsCmd(TBatchCmd::New(cmds)));
    TVec<IPtr<IMsg>> items = AsIntf<IBatchMsg>(reply)->Items();
    // One reply item per command is relied on; a short reply is refused, not read past.
    pm_backend::AssertShape(items.GetCount() >= static_cast<Integer>(ops.size()));
    for (size_t j = 0; j < ops.size(); ++j) out->push_back(ops[j].fHandle(items.GetItem(static_cast<Integer>(j))));
    return TVec<T>(out);
  }

 private:
  static TConnection ObjectSpaceConnection(const IPtr<IPmObjectSpace>& objectSpace);
};

void InitializeBackendSvc();
void FinalizeBackendSvc();
