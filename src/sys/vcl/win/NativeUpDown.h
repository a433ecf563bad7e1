// The up-down control "msctls_updown32": a range and a position in the native state; its
// arrows step the position and tell the parent with WM_VSCROLL (WM_HSCROLL when UDS_HORZ),
// SB_THUMBPOSITION with the position in the high word.
#pragma once

#include "sys/vcl/win/WinApi.h"

constexpr Cardinal UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
                   UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
constexpr UINT UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106, UDM_SETRANGE32 = WM_USER + 111,
               UDM_GETRANGE32 = WM_USER + 112, UDM_SETPOS32 = WM_USER + 113, UDM_GETPOS32 = WM_USER + 114;
extern const Char* const UPDOWN_CLASS;  // "msctls_updown32"

void RegisterNativeUpDownClass();
