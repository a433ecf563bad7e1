// The platform's application object as the projects see it.
#pragma once

#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"

// Forward declarations suffice because the signatures below use these two types by pointer or
// reference alone; a caller that looks inside them needs their full definitions.
class Exception;
struct TMessage;

using TPmExceptionEvent = TMethodPtr<void(TObject* sender, Exception* e)>;
using TPmMessageEvent = TMethodPtr<void(TMessage& msg, bool& handled)>;

// Purely abstract, so callers depend on nothing but this list of functions. Changing their order
// or signatures breaks callers that are not rebuilt together with the implementation.
struct IPmApplication : IInterface {
  static constexpr TGUID IID = "{5B0E4C6B-2A1D-4B43-9E0E-5A39C1E3D7A2}"_guid;
  virtual String GetTitle() = 0;
  virtual void SetTitle(const String& value) = 0;
  virtual NativeUInt GetHandle() = 0;
  virtual void Initialize() = 0;
  virtual bool GetMainFormOnTaskBar() = 0;
  virtual void SetMainFormOnTaskBar(bool value) = 0;
  virtual bool GetTerminated() = 0;
  virtual void CreateForm(TClass formClass, void* reference) = 0;
  virtual void ProcessMessages() = 0;
  virtual void Terminate() = 0;
  virtual void Run() = 0;
  virtual bool GetShowMainForm() = 0;
  virtual void SetShowMainForm(bool value) = 0;
  virtual String GetExeName() = 0;
  virtual void ShowException(Exception* e) = 0;
  virtual TObject* GetMainForm() = 0;
  virtual void CreateHandle() = 0;
  // Reading the present handler before setting another lets a caller put it back later.
  virtual TPmExceptionEvent GetOnException() = 0;
  virtual void SetOnException(const TPmExceptionEvent& value) = 0;
  virtual TPmMessageEvent GetOnMessage() = 0;
  virtual void SetOnMessage(const TPmMessageEvent& value) = 0;
};
