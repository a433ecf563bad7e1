/*
 * Lists the units of the GUI layer as one table that pairs each name with its start-up and
 * shut-down routines. It runs none of them itself; the caller walks the table, so a unit left out
 * here is not started through it. Some entries, such as StdCtrlsLists and ComCtrlsTabs, have no
 * include named after them.
 */
#include "sys/vcl/VclUnits.h"

#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"
#include "sys/vcl/ctl/ComCtrlsToolBar.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/DBCtrls.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/testing/GuiScript.h"
#include "sys/vcl/win/WinApi.h"

std::span<const TUnitInfo> SysVclUnits() {
  // The backend entry stands first. Its shut-down unhooks the main thread's wake-up and drops the
  // backend, and a later call to GuiBackend() would make a new one, so keep its place in mind when
  // adding or moving entries.
  static const TUnitInfo units[] = {
      {"GuiBackend", InitializeGuiBackend, FinalizeGuiBackend},
      {"Windows", InitializeWindows, FinalizeWindows},
      {"Graphics", InitializeGraphics, FinalizeGraphics},
      {"Controls", InitializeControls, FinalizeControls},
      {"Themes", InitializeThemes, FinalizeThemes},
      {"ExtCtrls", InitializeExtCtrls, FinalizeExtCtrls},
      {"Forms", InitializeForms, FinalizeForms},
      {"Menus", InitializeMenus, FinalizeMenus},
      {"Hints", InitializeHints, FinalizeHints},
      {"StdCtrls", InitializeStdCtrls, FinalizeStdCtrls},
      {"StdCtrlsLists", InitializeStdCtrlsLists, FinalizeStdCtrlsLists},
      {"Clipbrd", InitializeClipbrd, FinalizeClipbrd},
      {"ComCtrls", InitializeComCtrls, FinalizeComCtrls},
      {"ComCtrlsUpDown", InitializeComCtrlsUpDown, FinalizeComCtrlsUpDown},
      {"ComCtrlsTabs", InitializeComCtrlsTabs, FinalizeComCtrlsTabs},
      {"ComCtrlsCalendar", InitializeComCtrlsCalendar, FinalizeComCtrlsCalendar},
      {"ComCtrlsToolBar", InitializeComCtrlsToolBar, FinalizeComCtrlsToolBar},
      {"ComCtrlsViews", InitializeComCtrlsViews, FinalizeComCtrlsViews},
      {"ComCtrlsTreeView", InitializeComCtrlsTreeView, FinalizeComCtrlsTreeView},
      {"ComCtrlsListView", InitializeComCtrlsListView, FinalizeComCtrlsListView},
      {"Mask", InitializeMask, FinalizeMask},
      {"DBCtrls", InitializeDBCtrls, FinalizeDBCtrls},
      {"GuiScript", InitializeGuiScript, FinalizeGuiScript},
  };
  // The span only points at the table, which is static and so outlives the call.
  return units;
}
