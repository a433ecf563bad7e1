// The native tab control "SysTabControl32". Its items (text, image, data, state), tab size,
// padding and image list live in the window record, so RecreateWnd keeps them. A click or a
// key that changes the chosen tab asks the parent first with TCN_SELCHANGING (a non-zero answer
// keeps the old tab) and then tells it TCN_SELCHANGE, both as WM_NOTIFY.
#pragma once

#include "sys/vcl/win/NativeClasses.h"

constexpr Cardinal TCS_SCROLLOPPOSITE = 0x1, TCS_BOTTOM = 0x2, TCS_RIGHT = 0x2, TCS_MULTISELECT = 0x4,
                   TCS_FLATBUTTONS = 0x8, TCS_FORCEICONLEFT = 0x10, TCS_FORCELABELLEFT = 0x20,
                   TCS_HOTTRACK = 0x40, TCS_VERTICAL = 0x80, TCS_TABS = 0x0, TCS_BUTTONS = 0x100,
                   TCS_SINGLELINE = 0x0, TCS_MULTILINE = 0x200, TCS_RIGHTJUSTIFY = 0x0, TCS_FIXEDWIDTH = 0x400,
                   TCS_RAGGEDRIGHT = 0x800, TCS_FOCUSONBUTTONDOWN = 0x1000, TCS_OWNERDRAWFIXED = 0x2000,
                   TCS_TOOLTIPS = 0x4000, TCS_FOCUSNEVER = 0x8000;
// TCM_SETIMAGELIST takes a TCustomImageList* (tabs are measured with its image size); its
// owner sets it back to null before freeing the list.
constexpr UINT TCM_GETIMAGELIST = 0x1302, TCM_SETPADDING = 0x132B, TCM_HIGHLIGHTITEM = 0x1333;
constexpr UINT TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_RTLREADING = 0x4, TCIF_PARAM = 0x8, TCIF_STATE = 0x10;
constexpr Cardinal TCIS_BUTTONPRESSED = 0x1, TCIS_HIGHLIGHTED = 0x2;
constexpr UINT TCHT_NOWHERE = 0x1, TCHT_ONITEMICON = 0x2, TCHT_ONITEMLABEL = 0x4, TCHT_ONITEM = 0x6;
constexpr Integer TCN_KEYDOWN = -550, TCN_SELCHANGE = -551, TCN_SELCHANGING = -552;
extern const Char* const WC_TABCONTROL;  // "SysTabControl32"

struct TCITEM {
  UINT mask = 0;
  Cardinal dwState = 0;
  Cardinal dwStateMask = 0;
  Char* pszText = nullptr;  // GETITEM copies up to cchTextMax - 1 characters here
  Integer cchTextMax = 0;
  Integer iImage = -1;
  NativeInt lParam = 0;
};
struct TCHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
};

// The tabs of a tab control's native state kept in step: the window procedure and a control
// without a window (whose next window takes the state) change them alike. Insert takes `at`
// up to the count (the first tab is chosen), Delete a tab there.
void InsertNativeTab(TNativeState& n, size_t at, const TCITEM& item);
void DeleteNativeTab(TNativeState& n, size_t at);
// Fits the per-tab vectors to the tabs (a record made before the first tab has none).
void FitNativeTabs(TNativeState& n);

// The headless switch: the next item operation (insert, delete, set, select) fails and
// changes nothing.
void SetTabControlFailNext(bool fail);

void RegisterNativeTabClass();
