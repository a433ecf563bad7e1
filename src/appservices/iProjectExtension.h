// The events a project sends to its extensions.
#pragma once

#include "runtime/iAppContext.h"
#include "sys/system/Exceptions.h"

// Forward declarations are enough because the events pass these types only as pointers.
struct IPmProject;
struct IPmInteractiveACe;

// The second exception derives from the first, so a handler for EProjectException catches both.
PM_DECLARE_EXCEPTION(EProjectException, Exception, u"")
PM_DECLARE_EXCEPTION(EProjectExceptionNilTopAppContext, EProjectException, u"")

extern const Char* const rsProjectCannotBeNil;        // "Project cannot be nil!"
extern const Char* const rsTopAppContextCannotBeNil;  // "TopAppContext cannot be nil!"
extern const Char* const rsProjectNoAppContext;       // "Aplikační kontext není k dispozici!"

// The events a project sends; the project and the top context are borrowed for the call.
struct IPmProjectEvents : IInterface {
  // A raw pointer adds no reference: an implementation that needs the project or the context after
  // the event returns has to take its own.
  virtual void OnError(IPmProject* aProject, TObject* e, const String& aMessage) = 0;
  virtual void OnAbort(IPmProject* aProject) = 0;
  virtual void OnUnhandledException(IPmProject* aProject, TObject* e, const String& aMessage) = 0;
  virtual void RegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) = 0;
  virtual void InitializeAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) = 0;
  // aDisconnected is a reference, so the extension answers through it; leaving it untouched keeps
  // the caller's value.
  virtual void DisconnectedFromServer(IPmProject* aProject, bool& aDisconnected) = 0;
  // This event and FinalizeLifeNotification are the only ones that do not pass the project.
  virtual void InitializeLifeNotification() = 0;
  virtual void FinalizeLifeNotification() = 0;
  virtual void RunPreparation(IPmProject* aProject) = 0;
  virtual void AfterLogin(IPmProject* aProject, bool aIsLogged) = 0;
  virtual void CheckActiveCodePage(IPmProject* aProject) = 0;
  virtual void CheckLCIDCodePage(IPmProject* aProject) = 0;
  virtual void CheckSingleVersion(IPmProject* aProject) = 0;
  virtual void UpdateConfiguration(IPmProject* aProject) = 0;
  virtual void SetNonInteractiveMode(IPmProject* aProject, IPmInteractiveACe* aInteractiveACe) = 0;
  virtual void AboutConsoleApplication(IPmProject* aProject) = 0;
  virtual void AboutFinishConsoleApplication(IPmProject* aProject) = 0;
  virtual void Stop(IPmProject* aProject) = 0;
};

// Adds no method to the events. Its IID is what an interface query has to name to find an
// extension, since IPmProjectEvents declares none of its own.
struct IPmProjectExtension : IPmProjectEvents {
  static constexpr TGUID IID = "{3F5C2A87-91D4-4E6B-8C0A-7B1E5D29F4C6}"_guid;
};
