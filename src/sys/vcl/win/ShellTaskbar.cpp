/*
 * Refuses every request for a task-bar list.
 */
#include "sys/vcl/win/ShellTaskbar.h"

HRESULT CreateShellTaskbarList(IPtr<ITaskbarList3>& list) {
  // Even on failure, the caller's earlier reference is dropped.
  list = nullptr;
  return REGDB_E_CLASSNOTREG;
}
