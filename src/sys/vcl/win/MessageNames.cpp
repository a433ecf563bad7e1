/*
 * Turns a window message number into readable text. A table built on first use maps known numbers
 * to the spelling of their constants, and the lookup falls back to an offset from WM_USER or to
 * hexadecimal, so every number gets some text. The table is only read once it is built.
 */
#include <map>

#include "sys/system/Strings.h"
#include "sys/vcl/win/Messages.h"

namespace {
// The function-local static is initialized once, even when threads race to the first call. The map
// holds bare pointers, which stay valid because they point to string literals.
const std::map<UINT, const char16_t*>& Names() {
  static const std::map<UINT, const char16_t*> names = [] {
    std::map<UINT, const char16_t*> m;
// The # operator makes a narrow literal of the table's entry; joined to the u"CM_" before it, the
// whole becomes one char16_t literal.
#define PM_CM_NAME(n) m[CM_##n] = u"CM_" #n;
    PM_CM_TABLE(PM_CM_NAME)
#undef PM_CM_NAME
    const std::pair<UINT, const char16_t*> wm[] = {
        {WM_NULL, u"WM_NULL"}, {WM_CREATE, u"WM_CREATE"}, {WM_DESTROY, u"WM_DESTROY"}, {WM_MOVE, u"WM_MOVE"},
        {WM_SIZE, u"WM_SIZE"}, {WM_ACTIVATE, u"WM_ACTIVATE"}, {WM_SETFOCUS, u"WM_SETFOCUS"},
        {WM_KILLFOCUS, u"WM_KILLFOCUS"}, {WM_ENABLE, u"WM_ENABLE"}, {WM_SETREDRAW, u"WM_SETREDRAW"},
        {WM_SETTEXT, u"WM_SETTEXT"}, {WM_GETTEXT, u"WM_GETTEXT"}, {WM_GETTEXTLENGTH, u"WM_GETTEXTLENGTH"},
        {WM_PAINT, u"WM_PAINT"}, {WM_CLOSE, u"WM_CLOSE"}, {WM_QUIT, u"WM_QUIT"}, {WM_ERASEBKGND, u"WM_ERASEBKGND"},
        {WM_SHOWWINDOW, u"WM_SHOWWINDOW"}, {WM_SETCURSOR, u"WM_SETCURSOR"},
        {WM_WINDOWPOSCHANGING, u"WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, u"WM_WINDOWPOSCHANGED"},
        {WM_NOTIFY, u"WM_NOTIFY"}, {WM_NCCREATE, u"WM_NCCREATE"}, {WM_NCDESTROY, u"WM_NCDESTROY"},
        {WM_NCCALCSIZE, u"WM_NCCALCSIZE"}, {WM_NCHITTEST, u"WM_NCHITTEST"}, {WM_NCPAINT, u"WM_NCPAINT"},
        {WM_GETDLGCODE, u"WM_GETDLGCODE"}, {WM_KEYDOWN, u"WM_KEYDOWN"}, {WM_KEYUP, u"WM_KEYUP"},
        {WM_CHAR, u"WM_CHAR"}, {WM_COMMAND, u"WM_COMMAND"}, {WM_SYSCOMMAND, u"WM_SYSCOMMAND"},
        {WM_TIMER, u"WM_TIMER"}, {WM_HSCROLL, u"WM_HSCROLL"}, {WM_VSCROLL, u"WM_VSCROLL"},
        {WM_MOUSEMOVE, u"WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, u"WM_LBUTTONDOWN"}, {WM_LBUTTONUP, u"WM_LBUTTONUP"},
        {WM_SETFONT, u"WM_SETFONT"}, {WM_GETFONT, u"WM_GETFONT"}, {WM_STYLECHANGED, u"WM_STYLECHANGED"},
        {WM_STYLECHANGING, u"WM_STYLECHANGING"}, {WM_PASTE, u"WM_PASTE"}, {WM_PRINTCLIENT, u"WM_PRINTCLIENT"},
        {EM_SETREADONLY, u"EM_SETREADONLY"}, {EM_LIMITTEXT, u"EM_LIMITTEXT"}, {BM_SETCHECK, u"BM_SETCHECK"},
        {BM_GETCHECK, u"BM_GETCHECK"}, {CB_ADDSTRING, u"CB_ADDSTRING"}, {CB_SETCURSEL, u"CB_SETCURSEL"},
        {CB_GETCURSEL, u"CB_GETCURSEL"}, {CB_GETCOUNT, u"CB_GETCOUNT"}, {LB_ADDSTRING, u"LB_ADDSTRING"},
        {LB_SETCURSEL, u"LB_SETCURSEL"}, {LB_GETCURSEL, u"LB_GETCURSEL"}, {LB_GETCOUNT, u"LB_GETCOUNT"},
        {WM_SYSKEYDOWN, u"WM_SYSKEYDOWN"}, {WM_SYSKEYUP, u"WM_SYSKEYUP"}, {WM_SYSCHAR, u"WM_SYSCHAR"},
        {WM_NCMOUSEMOVE, u"WM_NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, u"WM_NCLBUTTONDOWN"},
        {WM_NCLBUTTONUP, u"WM_NCLBUTTONUP"}, {WM_MOVING, u"WM_MOVING"}, {WM_SIZING, u"WM_SIZING"}, {WM_MOUSEACTIVATE, u"WM_MOUSEACTIVATE"},
        {WM_ENTERSIZEMOVE, u"WM_ENTERSIZEMOVE"}, {WM_EXITSIZEMOVE, u"WM_EXITSIZEMOVE"}, {CN_SYSKEYDOWN, u"CN_SYSKEYDOWN"}, {CN_SYSCHAR, u"CN_SYSCHAR"},
        {CN_COMMAND, u"CN_COMMAND"}, {CN_NOTIFY, u"CN_NOTIFY"}, {CN_KEYDOWN, u"CN_KEYDOWN"}, {CN_CHAR, u"CN_CHAR"},
    };
    // Assignment lets a later entry win: a number already named by the CM table, or listed twice
    // here, takes the last name.
    for (auto& [n, s] : wm) m[n] = s;
    return m;
  }();
  return names;
}
}  // namespace

String MessageName(UINT msg) {
  auto it = Names().find(msg);
  if (it != Names().end()) return it->second;
  // Tried after the table, so a named message in this range keeps its name. The offset is decimal
  // and ends at 255; WM_USER + 256 falls through to hexadecimal.
  if (msg >= WM_USER && msg < WM_USER + 0x100) return u"WM_USER+" + IntToStr(msg - WM_USER);
  static const char16_t digits[] = u"0123456789ABCDEF";
  String hex;
  // Takes four bits at a time, highest first, keeping leading zeros: 0x501 yields 0, 5, 0, 1,
  // hence "0x0501". Only the low 16 bits are shown.
  for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(msg >> shift) & 0xF];
  return u"0x" + hex;
}
