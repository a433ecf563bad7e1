// The base of the project extensions: checks the arguments of every event, keeps the
// context the extension is connected to, and turns each event into a "Do" hook.
#pragma once

#include "appservices/iProjectExtension.h"
#include "runtime/uZOZObjects.h"

// A descendant overrides the protected hooks of the events it handles; the rest do nothing,
// because the hooks have empty bodies here. The argument checks sit in the public methods, so a
// descendant that overrides one of those instead loses the check.
class TPmProjectExtension
    : public TImplements<TNRLInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable, IPmProjectExtension> {
  PM_CLASS(TPmProjectExtension,
           TImplements<TNRLInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable, IPmProjectExtension>)
 public:
  // IPmProjectExtension
  void OnError(IPmProject* aProject, TObject* e, const String& aMessage) override;
  void OnAbort(IPmProject* aProject) override;
  void OnUnhandledException(IPmProject* aProject, TObject* e, const String& aMessage) override;
  // Needs both arguments; a null project or a null context raises before the hook runs.
  void RegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  void InitializeAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  // The flag is passed by reference through to the hook, which may change the caller's variable.
  void DisconnectedFromServer(IPmProject* aProject, bool& aDisconnected) override;
  // The two life notifications carry no project, so there is nothing to check and the hook is
  // called at once.
  void InitializeLifeNotification() override { DoInitializeLifeNotification(); }
  void FinalizeLifeNotification() override { DoFinalizeLifeNotification(); }
  void RunPreparation(IPmProject* aProject) override;
  void AfterLogin(IPmProject* aProject, bool aIsLogged) override;
  void CheckActiveCodePage(IPmProject* aProject) override;
  void CheckLCIDCodePage(IPmProject* aProject) override;
  void CheckSingleVersion(IPmProject* aProject) override;
  void UpdateConfiguration(IPmProject* aProject) override;
  void SetNonInteractiveMode(IPmProject* aProject, IPmInteractiveACe* aInteractiveACe) override;
  void AboutConsoleApplication(IPmProject* aProject) override;
  void AboutFinishConsoleApplication(IPmProject* aProject) override;
  void Stop(IPmProject* aProject) override;

  // IPmAppContext2, IPmAppContext, IPmDisposable
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& aAppContext) override;
  // Raises instead of returning null when no context is connected.
  IPtr<IPmApplicationContext> GetAppContext() override;
  // Leaves fAppContext as it is, so the context can still be asked for after an explicit Dispose;
  // only destruction drops it.
  void Dispose() override { DoDispose(); }
  // The last release disposes once more: every DoDispose must bear a second run.
  void BeforeDestruction() override;

 protected:
  virtual void DoDispose() {}
  // Only the project has been checked: the error object is passed on as received and may be null.
  virtual void DoOnError(IPmProject*, TObject*, const String&) {}
  virtual void DoOnAbort(IPmProject*) {}
  virtual void DoOnUnhandledException(IPmProject*, TObject*, const String&) {}
  virtual void DoRegisterAplicationContextExtensions(IPmProject*, IPmApplicationContext*) {}
  // Runs between the enter and leave entries in the project's log, so what it logs there falls
  // inside that pair.
  virtual void DoInitializeAplicationContextExtensions(IPmProject*, IPmApplicationContext*) {}
  // The empty body leaves the flag at the value the caller gave it.
  virtual void DoDisconnectedFromServer(IPmProject*, bool&) {}
  virtual void DoRunPreparation(IPmProject*) {}
  virtual void DoAfterLogin(IPmProject*, bool) {}
  virtual void DoInitializeLifeNotification() {}
  virtual void DoFinalizeLifeNotification() {}
  // Called with the context already stored, so GetAppContext works inside the hook.
  virtual void DoConnectToAppContext(const IPtr<IPmApplicationContext>&) {}
  virtual void DoCheckActiveCodePage(IPmProject*) {}
  virtual void DoCheckLCIDCodePage(IPmProject*) {}
  virtual void DoCheckSingleVersion(IPmProject*) {}
  virtual void DoUpdateConfiguration(IPmProject*) {}
  virtual void DoSetNonInteractiveMode(IPmProject*, IPmInteractiveACe*) {}
  virtual void DoAboutConsoleApplication(IPmProject*) {}
  virtual void DoAboutFinishConsoleApplication(IPmProject*) {}
  virtual void DoStop(IPmProject*) {}

 private:
  // Null until ConnectToAppContext and again from BeforeDestruction on.
  IPtr<IPmApplicationContext> fAppContext;
};
