// Non-activating popups: top-level WS_POPUP windows (tool windows, topmost, never activated)
// such as drop-down and suggestion lists. The owner keeps the focus; while a popup is open the
// layer closes it on a press outside it and, when asked, routes navigation keys to it.
#pragma once

#include "sys/vcl/win/WinApi.h"

constexpr Cardinal kPopupStyle = WS_POPUP | WS_CLIPSIBLINGS;
constexpr Cardinal kPopupExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;

// Opens the popup at the screen rect without activating it. closer (the window it belongs to,
// say the edit it completes) hears WM_CANCELMODE when a press lands outside both of them; with routeKeys the arrows, page keys, Enter and Esc go to
// the popup while the focus stays where it is.
void OpenPopup(HWND popup, const TRect& screenRect, HWND closer, bool routeKeys);
// Hides it (nothing happens for a popup not open).
void ClosePopup(HWND popup);
HWND OpenPopupWindow();
// Where a key goes: the open popup for the keys it takes, else 0.
HWND PopupKeyTarget(Word vk);
// A press at the screen window target: closes the open popup when outside it and its closer.
void PopupMousePress(HWND target);

constexpr Cardinal AW_HOR_POSITIVE = 0x1, AW_VER_POSITIVE = 0x4, AW_HIDE = 0x10000, AW_ACTIVATE = 0x20000,
                   AW_SLIDE = 0x40000, AW_BLEND = 0x80000;
// No animation here: the window shows (or hides) at once.
bool AnimateWindow(HWND wnd, Cardinal time, Cardinal flags);
