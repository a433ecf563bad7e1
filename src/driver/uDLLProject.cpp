/*
 * Runs the module's project object from the load notification to the unload notification. RunApp
 * installs DllHandler, whose attach creates the project and has ProcessAttach build its log,
 * application, context and extensions in that order; the detach disposes it again. The globals
 * hold the project class, the attached project, the handler that was there before and the
 * factories. InitializeuDLLProject must have run before RunApp, because ProcessAttach takes its
 * extensions from the factories.
 */
#include "driver/uDLLProject.h"

#include <mutex>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uPmLog.h"
#include "appservices/uSimpleIOC.h"
#include "controls/iOstrelStylesACeManager.h"
#include "driver/iToolApp.h"
#include "driver/uProjectExtensions.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EDLLProject)
namespace uDLLProject {
PM_CLASS_IMPL(ENotImplemented)
}
PM_CLASS_IMPL(TPmDLLProject)

namespace {
const Char* const rsErrorOccurred = u"Nastala chyba (%s)\r\n%s";

// Process-wide state of the project unit; touched only on the loader's thread.
constinit TClass gProjectClass = nullptr;
constinit TDLLProc gPreviousDllProc = nullptr;
constinit IPmDLLProject* gAttachedProject = nullptr;  // one reference held
constinit IPmSimpleIOC* gFactories = nullptr;           // one reference held

// The new reference is taken before the old one is released, so passing the project already held
// cannot destroy it. The global changes before the release, so code run by a destructor no longer
// finds the old project.
void SetAttachedProject(IPmDLLProject* aProject) {
  if (aProject) aProject->_AddRef();
  IPmDLLProject* old = gAttachedProject;
  gAttachedProject = aProject;
  if (old) old->_Release();
}

void Attach() {
  IPtr<IPmDLLProject> project = AsIntf<IPmDLLProject>(gProjectClass->Create());
  {
    // If ProcessAttach throws, the half-built project is disposed and never becomes the attached
    // one, so a later detach finds nothing to do. Until Dismiss and the line after it,
    // AttachedProject still answers null.
    TScopeExit undo([&] { AsIntf<IPmDisposable>(project)->Dispose(); });
    project->ProcessAttach();
    undo.Dismiss();
  }
  SetAttachedProject(project.get());
}

void Detach() {
  if (!gAttachedProject) return;
  // This local reference outlives the scope exit below, which clears the global one, so the
  // project is not destroyed in the middle of its own disposal.
  IPtr<IPmDLLProject> project = gAttachedProject;
  TScopeExit atEnd([&] {
    AsIntf<IPmDisposable>(project)->Dispose();
    SetAttachedProject(nullptr);
  });
  // Logged before the disposal, which frees the log. Should logging throw, the scope exit still
  // disposes the project.
  AsIntf<IPmProject>(project)->Log(llSeriousText, u"PROCESS_DETACH");
}

void DllHandler(Integer aReason) {
  switch (aReason) {
    case DLL_PROCESS_DETACH: Detach(); break;
    case DLL_PROCESS_ATTACH: Attach(); break;
    default: break;
  }
  // The earlier handler runs after this unit's own work, for any reason code. An exception from
  // Attach or Detach skips it.
  if (gPreviousDllProc) gPreviousDllProc(aReason);
}
}  // namespace

// The handler is installed before the attach and stays in place when the attach throws. Call this
// once per slot: a second call would save DllHandler as its own predecessor, and it would then
// call itself without end.
void TPmDLLProject::RunApp(TClass aProjectClass, TDLLProc& aDllProc) {
  gPreviousDllProc = aDllProc;
  gProjectClass = aProjectClass;
  aDllProc = DllHandler;
  DllHandler(DLL_PROCESS_ATTACH);
}

IPtr<IPmDLLProject> TPmDLLProject::AttachedProject() { return gAttachedProject; }

void TPmDLLProject::ProcessAttach() {
  // Comes first because Log raises ELogInstanceIsNil without a log, and the error note below needs
  // one too.
  fLog = CreateLog();
  Log(llSeriousText, u"PROCESS_ATTACH");
  Log(llEnter, u"ProcessAttach");
  TScopeExit atEnd([&] { Log(llLeave, u"ProcessAttach"); });
  WithErrorNote(
      [&] {
        fApplication = CreateApplication();
        fAppContext = CreateAppContext();
        if (!gFactories) throw EDLLProject(u"The project unit is not initialised");
        fExtensions = AsIntf<IPmProjectExtensions>(gFactories->New(u"ProjectExtensions2"));
        // The extensions get the project's context before any are registered. GetAppContext raises
        // if CreateAppContext gave none.
        AsIntf<IPmAppContext2>(fExtensions)->ConnectToAppContext(GetAppContext());
        RegisterExtensions(AsIntf<IPmProjectExtensionsInternals>(fExtensions).get());
        IPtr<IPmApplicationContext> top = GetGlobalApplicationContext();
        fExtensions->RegisterAplicationContextExtensions(this, top.get());
        fExtensions->InitializeAplicationContextExtensions(this, top.get());
        AppendToProjectExeFileNameUpper(u" (" + GetName() + u")");
        fExtensions->RunPreparation(this);
        fExtensions->CheckActiveCodePage(this);
        fExtensions->CheckLCIDCodePage(this);
        GetApplication()->Initialize();
        fExtensions->UpdateConfiguration(this);
        BeforeSetStyle();
        SetStyle();
        BeforeRun();
        GetApplication()->Run();
      },
      [&](const Exception& e) { LogFmt(llException, rsErrorOccurred, {e.ClassName(), e.Message()}); });
}

// Goes through the parts in reverse: the extensions go before the context they were connected to,
// and the log goes after both, so their disposal can still write to it. The null checks matter
// when Attach disposes a project whose ProcessAttach stopped halfway.
void TPmDLLProject::Dispose() {
  DoFinalizeApp();
  if (fExtensions) {
    AsIntf<IPmDisposable>(fExtensions)->Dispose();
    fExtensions = nullptr;
  }
  if (fAppContext) {
    AsIntf<IPmDisposable>(fAppContext)->Dispose();
    fAppContext = nullptr;
  }
  TPmCustomLog* log = fLog;
  fLog = nullptr;
  FreeObj(log);
  fApplication = nullptr;
}

void TPmDLLProject::BeforeDestruction() {
  // The destructor does not dispose; it only lets go of what is left.
  fExtensions = nullptr;
  fAppContext = nullptr;
  fApplication = nullptr;
  // The log is a plain pointer owned by the project, so it has to be freed here if Dispose did not
  // run; after Dispose it is null.
  TPmCustomLog* log = fLog;
  fLog = nullptr;
  FreeObj(log);
  inherited::BeforeDestruction();
}

IPtr<IPmApplicationContext> TPmDLLProject::GetAppContext() {
  if (!fAppContext) throw EAppContextIsNil(rsAppContextIsNil);
  return fAppContext;
}

void TPmDLLProject::SetErrorExitCode() { throw uDLLProject::ENotImplemented(u"Method not implmented!"); }
String TPmDLLProject::ApplicationTitle() { throw uDLLProject::ENotImplemented(u"Method not implmented!"); }
Integer TPmDLLProject::GetExitCode() { throw uDLLProject::ENotImplemented(u"Method not implmented!"); }

// Without a log the text is not lost: it travels in the exception's message.
void TPmDLLProject::Log(TPmFineLogLevel aLevel, const String& aText) {
  if (!fLog) throw ELogInstanceIsNil(Format(rsLogInstanceIsNil, {aText}));
  CFxLog::Log(fLog, aLevel, aText);
}

void TPmDLLProject::LogFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) {
  if (!fLog) throw ELogInstanceIsNil(Format(rsLogInstanceIsNil, {Format(aText, aParams)}));
  CFxLog::LogFmt(fLog, aLevel, aText, aParams);
}

TPmCustomLog* TPmDLLProject::CreateLog() { return New<TPmCustomLog>(GetName(), true); }

// The project works in a child of the global context, so disposing its own context in Dispose
// leaves the global one in place.
IPtr<IPmApplicationContext> TPmDLLProject::CreateAppContext() {
  return AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())->CreateChildContext();
}

// Failures are swallowed because an exception here would break off ProcessAttach and cost the
// whole project. Without a context or a style manager nothing is set.
void TPmDLLProject::SetStyle() {
  if (fIsInternalOLE) return;
  try {
    IPtr<IPmOstrelStyleManagerACe> styles;
    if (fAppContext && QueryExtension(fAppContext.get(), styles)) styles->SetStyleFromRegistry(ssOstrel);
  } catch (...) {
    // The module works without its visual style.
  }
}

// Registers the factory under the exact name ProcessAttach asks for. The extra reference keeps the
// container alive once the local pointer is gone.
void InitializeuDLLProject() {
  IPtr<IPmSimpleIOC> ioc = AsIntf<IPmSimpleIOC>(static_cast<TObject*>(New<TPmSimpleIOC>()));
  ioc->RegisterType(u"ProjectExtensions2", [] {
    return IPtr<IInterface>(AsIntf<IPmProjectExtensions>(static_cast<TObject*>(New<TPmProjectExtensions>())));
  });
  gFactories = ioc.get();
  gFactories->_AddRef();
}

// Lets go of a project still attached, without disposing it, then of the factories. The pointer is
// cleared before the release, so a later ProcessAttach raises EDLLProject instead of using a dead
// container.
void FinalizeuDLLProject() {
  SetAttachedProject(nullptr);
  IPmSimpleIOC* f = gFactories;
  gFactories = nullptr;
  if (f) f->_Release();
}
