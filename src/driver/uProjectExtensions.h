// The registry that holds one project's extensions and sends each event to all of them.
#pragma once

#include <vector>

#include "driver/iProjectExtensions.h"
#include "runtime/uZOZObjects.h"

// Holds references to the extensions and is itself bound to one application context. Connect the
// context, register the extensions, send events, then dispose; registering without a context
// throws. Events reach the extensions one after another on the caller's thread, and no lock guards
// the list.
class TPmProjectExtensions
    : public TImplements<TNRLInterfacedObject, IPmAppContext2, IPmProjectExtensionsInternals, IPmAppContext,
                         IPmDisposable, IPmProjectExtensions> {
  PM_CLASS(TPmProjectExtensions, TImplements<TNRLInterfacedObject, IPmAppContext2, IPmProjectExtensionsInternals,
                                             IPmAppContext, IPmDisposable, IPmProjectExtensions>)
 public:
  TPmProjectExtensions();

  void OnError(IPmProject* aProject, TObject* e, const String& aMessage) override;
  void OnAbort(IPmProject* aProject) override;
  void OnUnhandledException(IPmProject* aProject, TObject* e, const String& aMessage) override;
  void RegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  void InitializeAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  void DisconnectedFromServer(IPmProject* aProject, bool& aDisconnected) override;
  void InitializeLifeNotification() override;
  void FinalizeLifeNotification() override;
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

  // Throws ECannotRegisterNil for a null pointer; otherwise connects the extension to the current
  // context and appends it.
  void RegisterExtension(const IPtr<IPmProjectExtension>& aExtension) override;
  void RegisterExtensions(const std::vector<IPtr<IPmProjectExtension>>& aExtensions) override;

  // Only stores the context. Extensions registered earlier are not told of a change, since the
  // context is handed on at registration.
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& aAppContext) override { fAppContext = aAppContext; }
  IPtr<IPmApplicationContext> GetAppContext() override;
  // Disposes every extension in order and lets them go; a second call does nothing.
  void Dispose() override;
  void BeforeDestruction() override;

 private:
  // Defined in the .cpp file, so it can be used only from there.
  template <class F>
  void ForEach(F&& call);

  // Registration order, which is also the order of events and of disposal.
  std::vector<IPtr<IPmProjectExtension>> fExtensions;
  // Starts true even for an empty list, so the first Dispose always runs its course.
  bool fHasExtensions = true;  // false once disposed: the list is gone
  IPtr<IPmApplicationContext> fAppContext;
};
