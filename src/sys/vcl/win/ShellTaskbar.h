// The shell's task-bar list: progress and tabs on the task-bar buttons of windows. This
// desktop has no such shell service, so the port answers "unavailable" (no object); callers
// must cope with that, and tests hand in objects of their own.
#pragma once

#include "sys/system/Interfaces.h"
#include "sys/vcl/win/WinTypes.h"

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

enum : Integer { TBPF_NOPROGRESS = 0, TBPF_INDETERMINATE = 1, TBPF_NORMAL = 2, TBPF_ERROR = 4, TBPF_PAUSED = 8 };

// The operations of the shell's task-bar list that the platform uses.
struct ITaskbarList3 : IInterface {
  static constexpr TGUID IID = "{EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}"_guid;
  virtual HRESULT HrInit() = 0;
  virtual HRESULT AddTab(HWND hwnd) = 0;
  virtual HRESULT DeleteTab(HWND hwnd) = 0;
  virtual HRESULT SetProgressValue(HWND hwnd, UInt64 completed, UInt64 total) = 0;
  virtual HRESULT SetProgressState(HWND hwnd, Integer flags) = 0;
  virtual HRESULT RegisterTab(HWND tab, HWND mdi) = 0;
  virtual HRESULT UnregisterTab(HWND tab) = 0;
};

// The shell's TaskbarList class {56FDF344-FD6D-11D0-958A-006097C9A090}: REGDB_E_CLASSNOTREG
// and no object here.
HRESULT CreateShellTaskbarList(IPtr<ITaskbarList3>& list);
