/*
 * Keeps the newest log lines of each thread in memory and lets other threads read them. A thread
 * gets its own monitor from the list and logs to it under that monitor's mutex alone. The list's
 * read-write lock guards which monitors exist and the limit for new ones. Where both locks are
 * needed, the list's is taken first; keep that order.
 */
#include "appservices/uMonitor.h"

#include <algorithm>

#include "sys/system/Threads.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmMonitor)
PM_CLASS_IMPL(TPmMonitorList)

// --- TPmMonitor ---

TPmMonitor::TPmMonitor(Integer maxLogCount) : fMaxLogCount(std::max(maxLogCount, 0)) {}

TPmMonitor::~TPmMonitor() { Clear(); }

void TPmMonitor::Clear() {
  std::lock_guard g(fLinesLock);
  while (!fLogs.empty()) fLogs.pop_back();
}

void TPmMonitor::LogIt(const String& msg) {
  std::lock_guard g(fLinesLock);
  // Appended first, trimmed after: with a limit of 50 the 51st line pushes out the oldest, and
  // with a limit of 0 the new line itself goes at once.
  fLogs.push_back(msg);
  while (static_cast<Integer>(fLogs.size()) > fMaxLogCount) fLogs.pop_front();
}

void TPmMonitor::SetMaxLogCount(Integer value) {
  std::lock_guard g(fLinesLock);
  if (value >= 0 && value != fMaxLogCount) fMaxLogCount = value;
}

String TPmMonitor::Summary() const {
  std::lock_guard g(fLinesLock);
  String r;
  for (const String& line : fLogs) r += line;
  r += MonitorSummaryTerminator;
  return r;
}

// --- TPmMonitorList ---

TPmMonitorList::TPmMonitorList(Integer maxLogCount) : fMaxLogCount(std::max(maxLogCount, 0)) {}

TPmMonitorList::~TPmMonitorList() {
  fSynchro.BeginWrite();
  for (TPmMonitor* m : fList) FreeObj(m);
  fList.clear();
  fSynchro.EndWrite();
}

TPmMonitor* TPmMonitorList::Get() {
  Cardinal id = TThread::CurrentThreadId();
  fSynchro.BeginRead();
  for (TPmMonitor* m : fList) {
    if (m->fThreadID == id) {
      fSynchro.EndRead();
      return m;
    }
  }
  fSynchro.EndRead();
  // Only the calling thread creates the monitor of its own id: no second search.
  fSynchro.BeginWrite();
  TPmMonitor* m = nullptr;
  {
    // If creating or storing the monitor raises, this frees what was made and gives up the write
    // lock; on success it is dismissed and the lock is released below.
    TScopeExit undo([&] {
      FreeObj(m);
      fSynchro.EndWrite();
    });
    // The limit is read under the write lock, so a concurrent SetMaxLogCount either comes before
    // and is seen here, or comes after and finds this monitor in the list.
    m = New<TPmMonitor>(fMaxLogCount);
    m->fThreadID = id;
    fList.push_back(m);
    undo.Dismiss();
  }
  fSynchro.EndWrite();
  return m;
}

String TPmMonitorList::Summary(Cardinal threadID) {
  fSynchro.BeginRead();
  String r;
  {
    // The read lock is held until the text is built, so the owning thread's Remove cannot free the
    // monitor in the middle.
    TScopeExit atEnd([&] { fSynchro.EndRead(); });
    auto it = std::find_if(fList.begin(), fList.end(), [&](TPmMonitor* m) { return m->fThreadID == threadID; });
    r = it != fList.end() ? (*it)->Summary() : String(3, MonitorSummaryTerminator);
  }
  return r;
}

// A pointer that Get returned to this thread is dead afterwards; the next Get creates an empty
// monitor.
void TPmMonitorList::Remove() {
  Cardinal id = TThread::CurrentThreadId();
  fSynchro.BeginWrite();
  auto it = std::find_if(fList.begin(), fList.end(), [&](TPmMonitor* m) { return m->fThreadID == id; });
  if (it != fList.end()) {
    TPmMonitor* m = *it;
    fList.erase(it);
    FreeObj(m);
  }
  fSynchro.EndWrite();
}

Integer TPmMonitorList::GetMaxLogCount() {
  fSynchro.BeginRead();
  Integer r = fMaxLogCount;
  fSynchro.EndRead();
  return r;
}

void TPmMonitorList::SetMaxLogCount(Integer value) {
  value = std::max(value, 0);
  fSynchro.BeginWrite();
  fMaxLogCount = value;
  // Only the limits change here; each monitor drops its surplus lines at its own next LogIt.
  for (TPmMonitor* m : fList) m->SetMaxLogCount(value);
  fSynchro.EndWrite();
}

// --- the process-wide list ---

namespace {
TPmMonitorList* gMonitorList = nullptr;
}

TPmMonitorList* MonitorList() { return gMonitorList; }

void InitializeuMonitor() { gMonitorList = New<TPmMonitorList>(50); }

void FinalizeuMonitor() { FreeAndNil(gMonitorList); }
