// The native list box and combo box classes ("LISTBOX", "COMBOBOX" and the combo box's own
// drop-down list "ComboLBox"). Items, selection, item data and heights live in the window
// record, so RecreateWnd keeps them. Owner-draw items go to the parent as WM_DRAWITEM and
// WM_MEASUREITEM, which the framework reflects to the control as CN_DRAWITEM/CN_MEASUREITEM.
#pragma once

#include "sys/vcl/win/NativeClasses.h"

constexpr Cardinal LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_MULTIPLESEL = 0x8, LBS_OWNERDRAWFIXED = 0x10,
                   LBS_OWNERDRAWVARIABLE = 0x20, LBS_HASSTRINGS = 0x40, LBS_NOINTEGRALHEIGHT = 0x100,
                   LBS_EXTENDEDSEL = 0x800;
constexpr Word LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;

constexpr Cardinal CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10,
                   CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200;
constexpr Word CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
               CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;

constexpr UINT CB_SETMINVISIBLE = 0x1701, CB_GETMINVISIBLE = 0x1702;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193, LB_SETHORIZONTALEXTENT = 0x0194;
// Shows the combo box's text in its edit part again (RecreateWnd brings the text back).
constexpr UINT CBM_SYNCEDIT = WM_USER + 0x60;
// Fits the list box's scroll bar to its items again (RecreateWnd brings the items back).
constexpr UINT LBM_SYNCBAR = WM_USER + 0x62;
// Adds wParam items from the String array at lParam in one go, as LB_ADDSTRING each would
// (a long list fills at once); answers the count.
constexpr UINT LBM_ADDSTRINGS = WM_USER + 0x63;
// A list or combo box whose window came back with its items, or took them while it had none:
// a variable owner-drawn one measures those not measured yet, any other has one height for all.
constexpr UINT LBM_MEASUREITEMS = WM_USER + 0x68;
// The drop-down list of an owner-draw combo box asks the combo box to draw an item: lParam is
// a DRAWITEMSTRUCT whose hDC is the list's HDC (not a canvas); non-zero when drawn.
constexpr UINT CBM_DRAWLISTITEM = WM_USER + 0x61;
constexpr UINT ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_TAB = 101;
constexpr UINT ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 1, ODS_DISABLED = 4, ODS_FOCUS = 0x10, ODS_COMBOBOXEDIT = 0x1000;

// Our windows carry no control ids: WM_DRAWITEM and WM_MEASUREITEM name the sending window
// in hwndItem, and their wParam is that window too.
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  Integer itemID = -1;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HWND hwndItem = 0;
  void* hDC = nullptr;  // the canvas to draw on (a TCanvas*)
  TRect rcItem;
  NativeInt itemData = 0;
};
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  Integer itemID = -1;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  NativeInt itemData = 0;
  HWND hwndItem = 0;
};

constexpr Integer kDefaultItemHeight = 16;
extern const Char* const COMBOLBOX_CLASS;  // "ComboLBox"

struct COMBOBOXINFO {
  HWND hwndCombo = 0;
  HWND hwndItem = 0;  // the edit part (0 for the list styles)
  HWND hwndList = 0;  // the drop-down list
};
bool GetComboBoxInfo(HWND combo, COMBOBOXINFO* info);

void RegisterNativeListClasses();
