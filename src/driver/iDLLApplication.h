// The application object of a module: no window and no message loop of its own.
#pragma once

#include "runtime/iZOZApplication.h"
#include "runtime/uZOZObjects.h"
#include "sys/system/Exceptions.h"

// Base of the module application's errors: a handler for EDLLApplication also catches
// ENotImplmented.
PM_DECLARE_EXCEPTION(EDLLApplication, Exception, u"")
PM_DECLARE_EXCEPTION(ENotImplmented, EDLLApplication, u"Method not implemented in DLLApplication")

// Initialize and Run do nothing; everything else raises ENotImplmented.
class TPmDLLApplication : public TImplements<TNRLInterfacedObject, IPmApplication> {
  PM_CLASS(TPmDLLApplication, TImplements<TNRLInterfacedObject, IPmApplication>)
 public:
  TPmExceptionEvent GetOnException() override;
  void SetOnException(const TPmExceptionEvent& value) override;
  String GetTitle() override;
  void SetTitle(const String& value) override;
  NativeUInt GetHandle() override;
  // Empty instead of throwing, so startup code written for a full application can call it and
  // carry on.
  void Initialize() override {}
  bool GetMainFormOnTaskBar() override;
  void SetMainFormOnTaskBar(bool value) override;
  bool GetTerminated() override;
  // The reference is left unwritten, because the call throws before any form could be made.
  void CreateForm(TClass formClass, void* reference) override;
  void ProcessMessages() override;
  void Terminate() override;
  // Returns at once since there is no loop to run: statements after Run execute immediately, not
  // when the application ends.
  void Run() override {}
  bool GetShowMainForm() override;
  void SetShowMainForm(bool value) override;
  String GetExeName() override;
  void ShowException(Exception* e) override;
  TObject* GetMainForm() override;
  void CreateHandle() override;
  TPmMessageEvent GetOnMessage() override;
  void SetOnMessage(const TPmMessageEvent& value) override;
};
