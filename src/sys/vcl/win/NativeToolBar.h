// The native tool bar "ToolbarWindow32": its buttons (command, image, state, style, data,
// text, fixed width) live in the window record and are laid out in rows from the left, a new
// row at a TBSTATE_WRAP button and, with TBSTYLE_WRAPABLE, where the next one would not fit.
// A press on a drop-down part tells the parent TBN_DROPDOWN through WM_NOTIFY.
#pragma once

#include "sys/vcl/win/NativeClasses.h"

extern const Char* const TOOLBARCLASSNAME;  // "ToolbarWindow32"

constexpr Cardinal TBSTYLE_TOOLTIPS = 0x100, TBSTYLE_WRAPABLE = 0x200, TBSTYLE_ALTDRAG = 0x400, TBSTYLE_FLAT = 0x800,
                   TBSTYLE_LIST = 0x1000, TBSTYLE_CUSTOMERASE = 0x2000, TBSTYLE_TRANSPARENT = 0x8000;
constexpr Cardinal TBSTYLE_EX_DRAWDDARROWS = 0x1, TBSTYLE_EX_MIXEDBUTTONS = 0x8;
constexpr uint8_t TBSTATE_CHECKED = 0x1, TBSTATE_PRESSED = 0x2, TBSTATE_ENABLED = 0x4, TBSTATE_HIDDEN = 0x8,
                  TBSTATE_INDETERMINATE = 0x10, TBSTATE_WRAP = 0x20, TBSTATE_ELLIPSES = 0x40, TBSTATE_MARKED = 0x80;
constexpr uint8_t BTNS_BUTTON = 0x0, BTNS_SEP = 0x1, BTNS_CHECK = 0x2, BTNS_GROUP = 0x4, BTNS_CHECKGROUP = 0x6,
                  BTNS_DROPDOWN = 0x8, BTNS_AUTOSIZE = 0x10, BTNS_NOPREFIX = 0x20, BTNS_SHOWTEXT = 0x40,
                  BTNS_WHOLEDROPDOWN = 0x80;
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1, TB_CHECKBUTTON = WM_USER + 2, TB_PRESSBUTTON = WM_USER + 3,
               TB_HIDEBUTTON = WM_USER + 4, TB_SETSTATE = WM_USER + 17, TB_GETSTATE = WM_USER + 18,
               TB_DELETEBUTTON = WM_USER + 22, TB_GETBUTTON = WM_USER + 23, TB_BUTTONCOUNT = WM_USER + 24,
               TB_COMMANDTOINDEX = WM_USER + 25, TB_GETITEMRECT = WM_USER + 29, TB_BUTTONSTRUCTSIZE = WM_USER + 30,
               TB_SETBUTTONSIZE = WM_USER + 31, TB_AUTOSIZE = WM_USER + 33, TB_SETIMAGELIST = WM_USER + 48,
               TB_GETIMAGELIST = WM_USER + 49, TB_SETHOTIMAGELIST = WM_USER + 52, TB_GETHOTIMAGELIST = WM_USER + 53,
               TB_SETDISABLEDIMAGELIST = WM_USER + 54, TB_GETDISABLEDIMAGELIST = WM_USER + 55,
               TB_GETBUTTONINFOW = WM_USER + 63, TB_SETBUTTONINFOW = WM_USER + 64, TB_INSERTBUTTONW = WM_USER + 67,
               TB_ADDBUTTONSW = WM_USER + 68, TB_GETHOTITEM = WM_USER + 71, TB_SETHOTITEM = WM_USER + 72,
               TB_GETBUTTONTEXTW = WM_USER + 75, TB_SETEXTENDEDSTYLE = WM_USER + 84,
               TB_GETEXTENDEDSTYLE = WM_USER + 85, TB_GETITEMDROPDOWNRECT = WM_USER + 103;
constexpr UINT TB_GETBUTTONINFO = TB_GETBUTTONINFOW, TB_SETBUTTONINFO = TB_SETBUTTONINFOW,
               TB_INSERTBUTTON = TB_INSERTBUTTONW, TB_ADDBUTTONS = TB_ADDBUTTONSW, TB_GETBUTTONTEXT = TB_GETBUTTONTEXTW;
constexpr Cardinal TBIF_IMAGE = 0x1, TBIF_TEXT = 0x2, TBIF_STATE = 0x4, TBIF_STYLE = 0x8, TBIF_LPARAM = 0x10,
                   TBIF_COMMAND = 0x20, TBIF_SIZE = 0x40, TBIF_BYINDEX = 0x80000000;
constexpr Integer TBN_FIRST = -700, TBN_DROPDOWN = TBN_FIRST - 10;
constexpr LRESULT TBDDRET_DEFAULT = 0, TBDDRET_NODEFAULT = 1, TBDDRET_TREATPRESSED = 2;
// The drop-down arrow's width beside a split button.
constexpr Integer kToolDropDownWidth = 14;

// TB_ADDBUTTONS takes (count, TBBUTTON*); TB_INSERTBUTTON (index, TBBUTTON*). iString is a
// const Char* (or null); for a separator iBitmap is its width.
struct TBBUTTON {
  Integer iBitmap = 0;
  Integer idCommand = 0;
  uint8_t fsState = 0;
  uint8_t fsStyle = 0;
  uint8_t bReserved[6] = {};
  NativeUInt dwData = 0;
  NativeInt iString = 0;
};

// By command, or by index with TBIF_BYINDEX; GET copies up to cchText - 1 characters of the text.
struct TBBUTTONINFOW {
  UINT cbSize = sizeof(TBBUTTONINFOW);
  Cardinal dwMask = 0;
  Integer idCommand = 0;
  Integer iImage = 0;
  uint8_t fsState = 0;
  uint8_t fsStyle = 0;
  Word cx = 0;
  NativeUInt lParam = 0;
  Char* pszText = nullptr;
  Integer cchText = 0;
};
using TBBUTTONINFO = TBBUTTONINFOW;

struct NMTOOLBARW {
  NMHDR hdr;
  Integer iItem = 0;  // the button's command
  TBBUTTON tbButton;
  Integer cchText = 0;
  Char* pszText = nullptr;
  TRect rcButton;
};
using NMTOOLBAR = NMTOOLBARW;

void RegisterNativeToolBarClass();
