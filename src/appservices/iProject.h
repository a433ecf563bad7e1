// The project as its extensions see it, and the host executable's names.
#pragma once

#include "appservices/uPmLog.h"
#include "runtime/iZOZApplication.h"
#include "sys/system/Format.h"

struct IPmProject : IInterface {
  static constexpr TGUID IID = "{8E9B4C21-6F3A-4D7E-A1B5-2C94D06E7F13}"_guid;
  virtual void SetErrorExitCode() = 0;
  virtual void Log(TPmFineLogLevel aLevel, const String& aText) = 0;
  virtual void LogFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) = 0;
  virtual String ApplicationTitle() = 0;
  virtual Integer GetExitCode() = 0;
  virtual IPtr<IPmApplication> GetApplication() = 0;
};

// The host executable's file name and its upper-cased copy, which the project's start
// names itself in; filled by the unit's initialisation.
String ProjectExeFileName();
String ProjectExeFileNameUpper();
void AppendToProjectExeFileNameUpper(const String& aText);

void InitializeiProject();
void FinalizeiProject();
