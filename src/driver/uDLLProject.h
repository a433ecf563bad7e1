// The project of a module: the operating system's attach and detach notifications become
// the life of one project object, which starts and stops the platform through its
// project extensions.
#pragma once

#include "appservices/iProject.h"
#include "appservices/iSimpleIOC.h"
#include "driver/iProjectExtensions.h"
#include "runtime/uZOZObjects.h"
#include "sys/system/DllEntry.h"

class TPmCustomLog;

PM_DECLARE_EXCEPTION(EDLLProject, Exception, u"")

namespace uDLLProject {
// Not the run-time library's class of the same name.
PM_DECLARE_EXCEPTION(ENotImplemented, EDLLProject, u"Method not implmented!")
}  // namespace uDLLProject

struct IPmDLLProject : IInterface {
  static constexpr TGUID IID = "{0D6B3E58-7A41-4C9F-B2E8-5F17A94C3D26}"_guid;
  virtual void ProcessAttach() = 0;
};

class TPmDLLProject : public TImplements<TNRLInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable,
                                         IPmDLLProject, IPmProject> {
  PM_CLASS(TPmDLLProject,
           TImplements<TNRLInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable, IPmDLLProject, IPmProject>)
 public:
  // Installs the handler in aDllProc (keeping the one found there to be called after it)
  // and runs it for the process attach at once.
  static void RunApp(TClass aProjectClass, TDLLProc& aDllProc);
  // The project that completed its start; null before, after a failed start and after
  // the detach.
  static IPtr<IPmDLLProject> AttachedProject();

  void ProcessAttach() override;
  void Dispose() override;
  IPtr<IPmApplicationContext> GetAppContext() override;
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& aAppContext) override { fAppContext = aAppContext; }

  void SetErrorExitCode() override;
  void Log(TPmFineLogLevel aLevel, const String& aText) override;
  void LogFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) override;
  String ApplicationTitle() override;
  Integer GetExitCode() override;
  IPtr<IPmApplication> GetApplication() override { return fApplication; }

  void BeforeDestruction() override;
  // The name the project logs under; the error box's caption when there is no title.
  String ProjectName() { return GetName(); }

 protected:
  virtual void BeforeSetStyle() {}
  virtual void SetStyle();
  virtual String GetName() { return u"DllTool"; }
  virtual TPmCustomLog* CreateLog();
  virtual void BeforeRun() {}
  virtual void DoFinalizeApp() {}
  virtual IPtr<IPmApplicationContext> CreateAppContext();
  virtual void RegisterExtensions(IPmProjectExtensionsInternals*) {}
  virtual IPtr<IPmApplication> CreateApplication() = 0;

 private:
  TPmCustomLog* fLog = nullptr;  // owned
  IPtr<IPmApplicationContext> fAppContext;
  IPtr<IPmProjectExtensions> fExtensions;
  IPtr<IPmApplication> fApplication;
  bool fIsInternalOLE = false;
};

// The project unit's class-level state: the factory registry with "ProjectExtensions2".
void InitializeuDLLProject();
void FinalizeuDLLProject();
