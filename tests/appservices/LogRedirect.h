// Points a log at one target with a plain line format for the length of a test and puts
// its settings back afterwards. The calling thread's memory lines are cleared on both
// ends, so that a test reads only its own.
#pragma once

#include "appservices/uMonitor.h"
#include "appservices/uPmLog.h"
#include "sys/system/Threads.h"

class TLogRedirect {
 public:
  TLogRedirect(TPmCustomLog* log, TPmLogTarget target, const String& lineFormat, bool enabled, Byte level)
      : fLog(log), fEnabled(log->GetEnabled()), fLevel(log->Level()), fTargets(log->Targets()) {
    log->SetEnabled(enabled);
    log->SetLevel(level);
    log->SetTargets(LogTarget(target));
    log->SetLineFormat(lineFormat);
    log->SetCanFormatText(false);
    MonitorList()->Remove();
  }
  ~TLogRedirect() {
    fLog->SetEnabled(fEnabled);
    fLog->SetLevel(fLevel);
    fLog->SetTargets(fTargets);
    fLog->SetLineFormat(LogDefaultLineFormat);
    fLog->SetCanFormatText(true);
    MonitorList()->Remove();
  }
  TLogRedirect(const TLogRedirect&) = delete;
  TLogRedirect& operator=(const TLogRedirect&) = delete;

  // The calling thread's memory lines so far.
  static String MemoryLines() { return MonitorList()->Summary(TThread::CurrentThreadId()); }

 private:
  TPmCustomLog* fLog;
  bool fEnabled;
  Byte fLevel;
  TPmLogTargets fTargets;
};
