// The native control classes ("BUTTON", "EDIT", "STATIC", the progress bar) and the clipboard
// calls. Their state lives in the window record (TNativeState), so DestroyWnd/CreateWnd carry
// it over; they notify the parent with WM_COMMAND, which the framework reflects as CN_COMMAND.
#pragma once

#include <functional>

#include "sys/vcl/win/WinApi.h"

// A native control's notification to its parent: WM_COMMAND with the code and the control.
void NotifyParent(HWND wnd, Word code);
// Whether the key is held now, by the key state of the input being handled.
bool IsKeyDown(Integer vk);

// WM_SETFONT: keeps a copy of the font (the sender keeps its object); a null font forgets it.
void StoreNativeFont(TNativeFields& n, WPARAM font);
// The font WM_SETFONT gave, else the default GUI font.
LOGFONTW NativeFont(const TNativeFields& n);
// Where an edit's text goes, in client coordinates (EM_SETRECT, else the default inset).
TRect EditFormatRect(HWND wnd, const TNativeFields& n);
// EM_LIMITTEXT's and CB_LIMITTEXT's count at full width: 0 (no limit) for 0 and for
// anything from the largest limit on.
Integer TextLimitParam(WPARAM count);
// The caret's end and the fixed end of an edit's selection.
Integer EditCaret(const TNativeFields& n);
Integer EditAnchor(const TNativeFields& n);
// The first character a single-line edit shows so that its caret stays in view within
// `width` pixels: the old one while the caret is inside, else moved just far enough; no room
// left empty at the right while the text is scrolled. `widthOf(from, to)` measures the shown
// characters [from, to); every character is taken to be at least a pixel wide, so only the
// characters near the caret are ever measured.
Integer EditFirstVisible(const TNativeFields& n, const String& text, Integer width, const std::function<Integer(Integer, Integer)>& widthOf);
// A combo box's edit part has the box paint it, measure its text and run its caret's blink:
// wParam is the part, lParam a TEditPartMessage with WM_PAINT, EM_CHARFROMPOS, EM_SCROLLCARET
// or WM_TIMER; non-zero when the box answered (in Result), else the edit does it bare.
constexpr UINT CBM_EDITPART = WM_USER + 0x65;
struct TEditPartMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};
// Up and Down in a multi-line edit ask the edit's control where they take the caret over the
// lines it shows (a word-wrapped memo's): lParam a TEditLineMove; non-zero when the control
// answered, else the edit moves by hard lines.
constexpr UINT EM_MOVEBYLINES = WM_USER + 0x66;
struct TEditLineMove {
  Integer Caret;      // in: where the caret is
  Integer Lines;      // in: how many lines down (up when negative)
  Integer GoalX;      // in: the x to keep, -1 for the caret's own; out: the x kept
  Integer Result;     // out: the caret's new place, -1 for no line there
};
// A multi-line edit's scroll bars and scrolling follow the lines its control shows: lParam a
// TEditScrollMetrics the control fills; non-zero when it answered, else the edit counts hard
// lines at its font's height and 8 pixels a character.
constexpr UINT EM_SCROLLMETRICS = WM_USER + 0x6C;
struct TEditScrollMetrics {
  bool Widest = false;  // in: the widest line is wanted (a horizontal bar's range)
  Integer Lines = 1;    // out: the lines shown, the empty one after a final break too
  Integer Page = 1;     // out: the whole lines the client area shows
  Integer Width = 0;    // out: the widest line's pixels, when asked
  Integer View = 0;     // out: the pixels a line shows across
  Integer CharWidth = 8;  // out: an average character's pixels (EM_LINESCROLL's unit)
};
// The place an SB_THUMBTRACK or SB_THUMBPOSITION names: its high word holds 16 bits of it, the
// bar's own record (its track position) all of it.
Integer ScrollThumbPlace(HWND wnd, Integer bar, WPARAM wParam);
// Brings a multi-line edit's first shown line and sideways offset back within its text and
// sets its bars' range, page and position from them (the edit does so after every
// EM_SCROLLCARET, resize and scroll; a control answering EM_SCROLLCARET itself calls it).
void SyncEditScrollBars(HWND wnd);

// --- Buttons ---
constexpr Cardinal BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_OWNERDRAW = 0xB,
                   BS_SPLITBUTTON = 0xC, BS_DEFSPLITBUTTON = 0xD, BS_COMMANDLINK = 0xE, BS_DEFCOMMANDLINK = 0xF,
                   BS_LEFTTEXT = 0x20, BS_LEFT = 0x100, BS_RIGHT = 0x200, BS_CENTER = 0x300, BS_TOP = 0x400,
                   BS_BOTTOM = 0x800, BS_VCENTER = 0xC00, BS_PUSHLIKE = 0x1000, BS_MULTILINE = 0x2000,
                   BS_NOTIFY = 0x4000;
constexpr Integer BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8;
constexpr Word BN_DOUBLECLICKED = 5;
constexpr UINT BCM_GETIDEALSIZE = 0x1601, BCM_SETIMAGELIST = 0x1602, BCM_GETIMAGELIST = 0x1603,
               BCM_SETDROPDOWNSTATE = 0x1606, BCM_SETSPLITINFO = 0x1607, BCM_GETSPLITINFO = 0x1608,
               BCM_SETNOTE = 0x1609, BCM_GETNOTE = 0x160A, BCM_GETNOTELENGTH = 0x160B;

// The header of a WM_NOTIFY notification.
struct NMHDR {
  HWND hwndFrom = 0;
  NativeUInt idFrom = 0;
  Integer code = 0;
};
// A split button's drop-down part was clicked.
constexpr Integer BCN_DROPDOWN = -1248;
struct NMBCDROPDOWN {
  NMHDR hdr;
  TRect rcButton;
};
// The width of a split button's drop-down part.
constexpr Integer kSplitWidth = 16;

// --- Edits ---
constexpr Cardinal ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_UPPERCASE = 0x8, ES_LOWERCASE = 0x10,
                   ES_AUTOVSCROLL = 0x40, ES_NOHIDESEL = 0x100, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr Word EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400, EN_MAXTEXT = 0x501;
constexpr UINT EM_GETMARGINS = 0x00D4, EM_SETLIMITTEXT = EM_LIMITTEXT, EM_GETCUEBANNER = 0x1502, EM_SCROLL = 0x00B5,
               EM_LINESCROLL = 0x00B6, EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr WPARAM EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2;

// --- Static and progress ---
constexpr Cardinal SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_NOPREFIX = 0x80;
constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
               PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
               PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8;
extern const Char* const PROGRESS_CLASS;  // "msctls_progress32"

// Registers the native control classes (the window layer's start-up does).
void RegisterNativeControlClasses();

// --- Clipboard ---
constexpr UINT CF_TEXT = 1, CF_UNICODETEXT = 13;
// Fails while another window holds it open, or while the "held by another owner" switch is on.
bool OpenClipboard(HWND wnd);
bool CloseClipboard();
// The opener becomes the owner; fails unless the caller opened it.
bool EmptyClipboard();
// CF_UNICODETEXT (and CF_TEXT) only; the clipboard must be open.
bool SetClipboardData(UINT format, const String& data);
bool GetClipboardData(UINT format, String& data);
bool IsClipboardFormatAvailable(UINT format);
// Only ever our own windows (0 for none).
HWND GetOpenClipboardWindow();
HWND GetClipboardOwner();
// The headless switch: while on, the clipboard is held by another owner; the answers of
// GetOpenClipboardWindow and GetClipboardOwner name the given windows (ours).
void SetClipboardHeldByOther(bool held, HWND openWindow = 0, HWND owner = 0);
// Forgets opener and owner and turns the switch off (tests).
void ResetClipboardState();
