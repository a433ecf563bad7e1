// Monitors: per-thread in-memory logs of the newest lines, and the process-wide list
// that hands each thread its own.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "sys/system/SyncObjs.h"

// Ends every summary.
inline constexpr Char MonitorSummaryTerminator = u'\x07';

class TPmMonitor : public TObject {
  PM_CLASS(TPmMonitor, TObject)
 public:
  // A negative limit keeps no lines.
  explicit TPmMonitor(Integer maxLogCount);
  ~TPmMonitor() override;

  void Clear();
  // Appends a line and drops the oldest ones beyond the limit.
  void LogIt(const String& msg);
  // A negative value is ignored; existing lines are trimmed by the next LogIt.
  void SetMaxLogCount(Integer value);
  // The lines from the oldest on, run together, and the terminator.
  String Summary() const;
  Cardinal ThreadID() const { return fThreadID; }

 private:
  friend class TPmMonitorList;
  Integer fMaxLogCount;
  Cardinal fThreadID = 0;
  // The owning thread writes; other threads may read a summary at the same time.
  mutable std::mutex fLinesLock;
  std::deque<String> fLogs;
};

class TPmMonitorList : public TObject {
  PM_CLASS(TPmMonitorList, TObject)
 public:
  // A negative limit is taken as 0.
  explicit TPmMonitorList(Integer maxLogCount);
  ~TPmMonitorList() override;

  // The calling thread's monitor, created on its first call.
  TPmMonitor* Get();
  // The summary of thread threadID; three terminators when it has no monitor.
  String Summary(Cardinal threadID);
  // Frees the calling thread's monitor, if any.
  void Remove();
  Integer GetMaxLogCount();
  // A negative value is taken as 0.
  void SetMaxLogCount(Integer value);

 private:
  std::vector<TPmMonitor*> fList;  // in order of creation, owned
  Integer fMaxLogCount;
  TMultiReadExclusiveWriteSynchronizer fSynchro;
};

// The process-wide list (limit 50), alive between the unit's initialisation and finalisation.
TPmMonitorList* MonitorList();

void InitializeuMonitor();
void FinalizeuMonitor();
