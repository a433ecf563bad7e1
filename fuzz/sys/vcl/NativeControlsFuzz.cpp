// Every native control class on a shown headless form, through the framework's controls (their
// own window procedures first) and bare: random runs of messages with hostile parameters (0, -1,
// 2^31, 2^32 + 1, 2^63, past the end of what the control holds, random), keys, clicks and texts
// (lone surrogate halves, CR/LF mixes) through the real input path, pumping and painting
// between. A message that carries a pointer gets a valid buffer of the size it declares (wild
// pointers are the callers' own). A right click, Shift+F10 or the menu key opens an edit's or
// an editable combo box's own menu, whose items the keys and letters then choose; Alt+Backspace
// undoes. Between steps a control's
// window goes and comes back (its parent taken away, DestroyHandle, RecreateWnd), maybe given a text, items or tabs meanwhile:
// its text, lines, items, choice, check state and tabs read the same before and after, and after
// as they read without the window; a list-style combo's text is its chosen item's, a text set
// again changes nothing, variable owner-drawn items keep their heights and those added without
// a window are measured when it comes. Two controls alike (edits, memos, up-downs, tab strips),
// one without its window, take the same changes from code and read the same (text, modified
// flag, position and range, tabs and choice, changes told), with the window back (an edit's
// selection too) and after RecreateWnd. Between steps the focused control or its parent is also
// disabled or hidden (as a control or as a window) and later given back: keys, typed text and
// clicks change no control that takes no input then. Memos with scroll bars are scrolled by
// their bars (messages, clicks, drags, held arrows), and each bar is checked against the first
// line shown and the offset across. A check that fails aborts the run. Every run ends; the
// sanitizers watch the memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/FuzzKeys.h"
#include "common/FuzzTarget.h"
#include "sys/os/OsUnits.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"
#include "sys/vcl/ctl/ComCtrlsTabs.h"
#include "sys/vcl/ctl/ComCtrlsToolBar.h"
#include "sys/vcl/ctl/ComCtrlsUpDown.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/NativeLists.h"
#include "sys/vcl/win/NativeTabs.h"
#include "sys/vcl/win/NativeToolBar.h"
#include "sys/vcl/win/NativeUpDown.h"

namespace {

// What a target holds and which class messages it takes.
enum TNcKind : uint8_t { ncButton, ncStatic, ncEdit, ncList, ncCombo, ncProgress, ncUpDown, ncTab, ncToolBar, ncOther };

// How a message's parameter is made.
enum TNcArg : uint8_t {
  aNum,     // a hostile number
  aZero,
  aText,    // a text of the input (NUL-terminated)
  aRect,    // a TRect in and out, of hostile coordinates
  aInt,     // a 32-bit place to write
  aPoint,   // two 16-bit halves, a mouse message's point
  aMsg,     // a MSG
  aFont,    // a font handle
  aWnd,     // a window handle: ours, another, a stale one
  aDc,      // a DC of the target
  aNotify,  // a notification header (room for the largest)
  aCalc,    // WM_NCCALCSIZE's record
  aMinMax,  // WM_GETMINMAXINFO's record
};

struct TNcMsg {
  UINT Msg;
  TNcArg W, L;
};

// Window messages every control takes (nothing from the WM_USER range: its numbers mean
// different things to different classes).
const TNcMsg kNcWindowMsgs[] = {
    {WM_SETTEXT, aZero, aText}, {WM_GETTEXTLENGTH, aZero, aZero}, {WM_SETFONT, aFont, aNum},
    {WM_GETFONT, aZero, aZero}, {WM_KEYDOWN, aNum, aNum}, {WM_KEYUP, aNum, aNum}, {WM_CHAR, aNum, aNum},
    {WM_SYSKEYDOWN, aNum, aNum}, {WM_SYSCHAR, aNum, aNum}, {WM_LBUTTONDOWN, aNum, aPoint},
    {WM_LBUTTONUP, aNum, aPoint}, {WM_LBUTTONDBLCLK, aNum, aPoint}, {WM_RBUTTONDOWN, aNum, aPoint},
    {WM_RBUTTONUP, aNum, aPoint}, {WM_MOUSEMOVE, aNum, aPoint}, {WM_MOUSEWHEEL, aNum, aPoint},
    {WM_MOUSELEAVE, aZero, aZero}, {WM_NCHITTEST, aZero, aPoint}, {WM_NCLBUTTONDOWN, aNum, aPoint},
    {WM_NCMOUSEMOVE, aNum, aPoint}, {WM_HSCROLL, aNum, aWnd}, {WM_VSCROLL, aNum, aWnd},
    {WM_SETFOCUS, aWnd, aZero}, {WM_KILLFOCUS, aWnd, aZero}, {WM_ENABLE, aNum, aZero},
    {WM_SHOWWINDOW, aNum, aNum}, {WM_SIZE, aNum, aNum}, {WM_MOVE, aZero, aNum}, {WM_SETREDRAW, aNum, aZero},
    {WM_PAINT, aZero, aZero}, {WM_PAINT, aDc, aZero}, {WM_ERASEBKGND, aDc, aZero}, {WM_PRINTCLIENT, aDc, aNum},
    {WM_NCPAINT, aNum, aZero}, {WM_CUT, aZero, aZero}, {WM_COPY, aZero, aZero}, {WM_PASTE, aZero, aZero},
    {WM_CLEAR, aZero, aZero}, {WM_UNDO, aZero, aZero}, {WM_CANCELMODE, aZero, aZero},
    {WM_CAPTURECHANGED, aZero, aWnd}, {WM_GETDLGCODE, aNum, aMsg}, {WM_GETDLGCODE, aZero, aZero},
    {WM_SETCURSOR, aWnd, aNum}, {WM_MOUSEACTIVATE, aWnd, aNum}, {WM_CONTEXTMENU, aWnd, aPoint},
    {WM_COMMAND, aNum, aWnd}, {WM_NOTIFY, aNum, aNotify}, {WM_NCCALCSIZE, aNum, aCalc},
    {WM_GETMINMAXINFO, aZero, aMinMax}, {WM_SIZING, aNum, aRect}, {WM_MOVING, aNum, aRect},
    {WM_CHANGEUISTATE, aNum, aZero}, {WM_UPDATEUISTATE, aNum, aZero}, {WM_QUERYUISTATE, aZero, aZero},
    {WM_SYSCOLORCHANGE, aZero, aZero}, {WM_TIMER, aNum, aZero}, {WM_ACTIVATE, aNum, aWnd},
    // The classes' own numbers below WM_USER: another class passes them on.
    {EM_SETSEL, aNum, aNum}, {EM_GETSEL, aInt, aInt}, {EM_GETSEL, aZero, aZero}, {EM_REPLACESEL, aNum, aText},
    {EM_SETRECT, aZero, aRect}, {EM_SETRECTNP, aZero, aRect}, {EM_GETRECT, aZero, aRect},
    {EM_SETMARGINS, aNum, aNum}, {EM_GETMARGINS, aZero, aZero}, {EM_LIMITTEXT, aNum, aZero},
    {EM_GETLIMITTEXT, aZero, aZero}, {EM_LINEINDEX, aNum, aZero}, {EM_LINEFROMCHAR, aNum, aZero},
    {EM_LINELENGTH, aNum, aZero}, {EM_GETLINECOUNT, aZero, aZero}, {EM_CHARFROMPOS, aZero, aPoint},
    {EM_SCROLLCARET, aZero, aZero}, {EM_SETPASSWORDCHAR, aNum, aZero}, {EM_GETPASSWORDCHAR, aZero, aZero},
    {EM_SETREADONLY, aNum, aZero}, {EM_SETMODIFY, aNum, aZero}, {EM_GETMODIFY, aZero, aZero},
    {EM_UNDO, aZero, aZero}, {EM_CANUNDO, aZero, aZero}, {EM_EMPTYUNDOBUFFER, aZero, aZero},
    {EM_SETCUEBANNER, aNum, aText}, {BM_SETCHECK, aNum, aZero}, {BM_GETCHECK, aZero, aZero},
    {BM_SETSTATE, aNum, aZero}, {BM_GETSTATE, aZero, aZero}, {BM_SETSTYLE, aNum, aNum}, {BM_CLICK, aZero, aZero},
    {LB_ADDSTRING, aZero, aText}, {LB_INSERTSTRING, aNum, aText}, {LB_DELETESTRING, aNum, aZero},
    {LB_RESETCONTENT, aZero, aZero}, {LB_SETSEL, aNum, aNum}, {LB_SETCURSEL, aNum, aZero}, {LB_GETSEL, aNum, aNum},
    {LB_GETCURSEL, aZero, aZero}, {LB_GETTEXTLEN, aNum, aZero}, {LB_GETCOUNT, aZero, aZero},
    {LB_SELECTSTRING, aNum, aText}, {LB_FINDSTRING, aNum, aText}, {LB_FINDSTRINGEXACT, aNum, aText},
    {LB_GETTOPINDEX, aZero, aZero}, {LB_SETTOPINDEX, aNum, aZero}, {LB_GETSELCOUNT, aZero, aZero},
    {LB_GETITEMRECT, aNum, aRect}, {LB_GETITEMDATA, aNum, aZero}, {LB_SETITEMDATA, aNum, aNum},
    {LB_SETCARETINDEX, aNum, aNum}, {LB_GETCARETINDEX, aZero, aZero}, {LB_SETITEMHEIGHT, aNum, aNum},
    {LB_GETITEMHEIGHT, aNum, aZero}, {LB_ITEMFROMPOINT, aZero, aPoint}, {LB_SETHORIZONTALEXTENT, aNum, aZero},
    {LB_GETHORIZONTALEXTENT, aZero, aZero}, {CB_ADDSTRING, aZero, aText}, {CB_INSERTSTRING, aNum, aText},
    {CB_DELETESTRING, aNum, aZero}, {CB_RESETCONTENT, aZero, aZero}, {CB_GETCOUNT, aZero, aZero},
    {CB_GETCURSEL, aZero, aZero}, {CB_SETCURSEL, aNum, aZero}, {CB_GETLBTEXTLEN, aNum, aZero},
    {CB_GETITEMDATA, aNum, aZero}, {CB_SETITEMDATA, aNum, aNum}, {CB_FINDSTRING, aNum, aText},
    {CB_FINDSTRINGEXACT, aNum, aText}, {CB_SELECTSTRING, aNum, aText}, {CB_SHOWDROPDOWN, aNum, aZero},
    {CB_GETDROPPEDSTATE, aZero, aZero}, {CB_SETDROPPEDWIDTH, aNum, aZero}, {CB_GETDROPPEDWIDTH, aZero, aZero},
    {CB_GETDROPPEDCONTROLRECT, aZero, aRect}, {CB_SETITEMHEIGHT, aNum, aNum}, {CB_GETITEMHEIGHT, aNum, aZero},
    {CB_SETMINVISIBLE, aNum, aZero}, {CB_GETMINVISIBLE, aZero, aZero}, {CB_LIMITTEXT, aNum, aZero},
    {CB_SETEDITSEL, aZero, aNum}, {CB_GETEDITSEL, aInt, aInt}, {TCM_GETITEMCOUNT, aZero, aZero},
    {TCM_DELETEITEM, aNum, aZero}, {TCM_DELETEALLITEMS, aZero, aZero}, {TCM_GETITEMRECT, aNum, aRect},
    {TCM_GETCURSEL, aZero, aZero}, {TCM_SETCURSEL, aNum, aZero}, {TCM_SETCURFOCUS, aNum, aZero},
    {TCM_GETCURFOCUS, aZero, aZero}, {TCM_ADJUSTRECT, aNum, aRect}, {TCM_SETITEMSIZE, aZero, aNum},
    {TCM_SETPADDING, aZero, aNum}, {TCM_GETROWCOUNT, aZero, aZero}, {TCM_HIGHLIGHTITEM, aNum, aNum},
    {TCM_SETMINTABWIDTH, aZero, aNum},
};

// Each class's own numbers from WM_USER on.
const TNcMsg kNcProgressMsgs[] = {
    {PBM_SETRANGE, aZero, aNum}, {PBM_SETRANGE32, aNum, aNum}, {PBM_GETRANGE, aNum, aZero},
    {PBM_SETPOS, aNum, aZero},   {PBM_DELTAPOS, aNum, aZero},   {PBM_SETSTEP, aNum, aZero},
    {PBM_STEPIT, aZero, aZero},  {PBM_GETPOS, aZero, aZero},
};
const TNcMsg kNcUpDownMsgs[] = {
    {UDM_SETRANGE32, aNum, aNum}, {UDM_GETRANGE32, aInt, aInt}, {UDM_SETPOS32, aZero, aNum},
    {UDM_GETPOS32, aZero, aInt},  {UDM_GETPOS32, aZero, aZero}, {UDM_SETBUDDY, aWnd, aZero},
    {UDM_GETBUDDY, aZero, aZero},
};
const TNcMsg kNcToolBarMsgs[] = {
    {TB_ENABLEBUTTON, aNum, aNum},   {TB_CHECKBUTTON, aNum, aNum},    {TB_PRESSBUTTON, aNum, aNum},
    {TB_HIDEBUTTON, aNum, aNum},     {TB_SETSTATE, aNum, aNum},       {TB_GETSTATE, aNum, aZero},
    {TB_DELETEBUTTON, aNum, aZero},  {TB_BUTTONCOUNT, aZero, aZero},  {TB_COMMANDTOINDEX, aNum, aZero},
    {TB_GETITEMRECT, aNum, aRect},   {TB_GETITEMDROPDOWNRECT, aNum, aRect},
    {TB_SETBUTTONSIZE, aZero, aNum}, {TB_AUTOSIZE, aZero, aZero},     {TB_GETHOTITEM, aZero, aZero},
    {TB_SETHOTITEM, aNum, aZero},    {TB_SETEXTENDEDSTYLE, aZero, aNum}, {TB_GETEXTENDEDSTYLE, aZero, aZero},
    {TB_BUTTONSTRUCTSIZE, aNum, aZero},
};
const TNcMsg kNcListMsgs[] = {{LBM_SYNCBAR, aZero, aZero}};
const TNcMsg kNcComboMsgs[] = {{CBM_SYNCEDIT, aZero, aZero}};

struct TNcMsgs {
  const TNcMsg* Items;
  size_t Count;
};
template <size_t N>
constexpr TNcMsgs NcMsgs(const TNcMsg (&a)[N]) {
  return {a, N};
}

TNcMsgs NcOwnMsgs(TNcKind kind) {
  switch (kind) {
    case ncProgress: return NcMsgs(kNcProgressMsgs);
    case ncUpDown: return NcMsgs(kNcUpDownMsgs);
    case ncToolBar: return NcMsgs(kNcToolBarMsgs);
    case ncList: return NcMsgs(kNcListMsgs);
    case ncCombo: return NcMsgs(kNcComboMsgs);
    default: return {nullptr, 0};
  }
}

// A control of the form (its handle may be made again) or a bare window.
struct TNcTarget {
  TWinControl* Control = nullptr;
  HWND Bare = 0;
  TNcKind Kind = ncOther;
  HWND Wnd() const { return Control ? (Control->HandleAllocated() ? Control->Handle() : 0) : Bare; }
};

bool NcInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
  SetGuiBackend(CreateHeadlessBackend());
  // Message times from a clock that stands still, widths by hand: one input, one run.
  static TVirtualClock clock;
  static TFixedTextMeasurer measurer;
  SetTextMeasurer(&measurer);
  return true;
}

class TNcRun {
 public:
  TNcRun(const uint8_t* data, size_t size) : in(data, size) {}

  void Run() {
    TOwned<TForm> owned = NewOwned<TForm>();
    form = owned.get();
    form->SetBounds(0, 0, 700, 420);
    Build();
    form->Show();
    driver.PumpUntilIdle();
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) Step();
    driver.PumpUntilIdle();
    Paint();
    for (HFONT f : fonts) DeleteObject(f);
  }

 private:
  static constexpr int kMaxSteps = 160;
  static constexpr size_t kMaxText = 80;

  FuzzedDataProvider in;
  TGuiDriver driver;
  TForm* form = nullptr;
  std::vector<TNcTarget> targets;
  std::vector<HFONT> fonts;
  HWND stale = 0;
  TEdit* upDownEdit = nullptr;
  TUpDown* upDown = nullptr;
  // Controls made to take no input, and how (as a control or as a window, disabled or hidden).
  struct TInert {
    TWinControl* Control;
    int Way;
  };
  std::vector<TInert> inert;
  static constexpr size_t kMaxInert = 3;

  template <typename T>
  T* Add(TNcKind kind, Integer x, Integer y, Integer w, Integer h, TWinControl* parent = nullptr) {
    auto* c = New<T>(form);
    c->SetParent(parent ? parent : form);
    c->SetBounds(x, y, w, h);
    targets.push_back(TNcTarget{c, 0, kind});
    return c;
  }
  void AddBare(TNcKind kind, const Char* cls, Cardinal style, Integer x, Integer y, Integer w, Integer h) {
    HWND wnd = CreateWindowEx(0, cls, u"bare", WS_CHILD | WS_VISIBLE | style, x, y, w, h, form->Handle(), 0, nullptr);
    if (wnd) targets.push_back(TNcTarget{nullptr, wnd, kind});
  }

  void Build() {
    const auto flags = in.ConsumeIntegral<uint32_t>();
    Add<TButton>(ncButton, 4, 4, 75, 25)->SetCaption(u"&Push");
    auto* check = Add<TCheckBox>(ncButton, 84, 4, 90, 20);
    check->SetAllowGrayed(flags & 1);
    Add<TRadioButton>(ncButton, 180, 4, 90, 20);
    Add<TEdit>(ncEdit, 4, 34, 120, 21)->SetText(u"one line");
    auto* memo = Add<TMemo>(ncEdit, 130, 34, 150, 80);
    memo->SetWordWrap(flags & 2);
    memo->SetText(u"first\r\nsecond line\nthird\r");
    auto* mask = Add<TMaskEdit>(ncEdit, 290, 34, 120, 21);
    static const Char* const kMasks[] = {u"!99/99/0000;1;_", u"(999) 000-0000;0; ", u">LL<ll;1;*", u"", u"aaaa;1;_"};
    mask->SetEditMask(kMasks[(flags >> 2) % 5]);
    auto* list = Add<TListBox>(ncList, 4, 120, 120, 90);
    list->SetMultiSelect(flags & 0x20);
    list->SetExtendedSelect(flags & 0x40);
    for (const Char* s : {u"alpha", u"beta", u"gamma"}) list->Items()->Add(s);
    const TComboBoxStyle styles[] = {csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable};
    Integer x = 130;
    for (TComboBoxStyle s : styles) {
      auto* combo = Add<TComboBox>(ncCombo, x, 120, 80, s == csSimple ? 80 : 21);
      combo->SetStyle(s);
      if (s == csOwnerDrawVariable) combo->OnMeasureItem = TMeasureItemEvent(this, &TNcRun::MeasureItem);
      for (const Char* t : {u"red", u"green", u"blue"}) combo->Items()->Add(t);
      x += 84;
    }
    auto* upEdit = upDownEdit = Add<TEdit>(ncEdit, 4, 215, 60, 21);
    auto* up = upDown = Add<TUpDown>(ncUpDown, 64, 215, 17, 21);
    up->SetMin(flags & 0x80 ? -0x7FFFFFFF - 1 : 0);
    up->SetMax(flags & 0x100 ? 0x7FFFFFFF : 100);
    up->SetWrap(flags & 0x200);
    up->SetAssociate(upEdit);
    auto* bar = Add<TProgressBar>(ncProgress, 90, 215, 150, 17);
    bar->SetParams(0, flags & 0x400 ? 0x7FFFFFFF : 100);
    auto* tabs = Add<TTabStrip>(ncTab, 250, 215, 200, 60);
    tabs->SetMultiLine(flags & 0x800);
    for (const Char* t : {u"General", u"&Details", u"More"}) tabs->AddTab(t);
    auto* tools = Add<TToolBar>(ncToolBar, 0, 280, 300, 30);
    tools->SetAlign(alNone);
    const TToolButtonStyle kinds[] = {tbsButton, tbsCheck, tbsSeparator, tbsDropDown, tbsTextButton};
    for (TToolButtonStyle k : kinds) {
      auto* b = New<TToolButton>(form);
      b->SetParent(tools);
      b->SetStyle(k);
      b->SetCaption(u"Tool");
    }
    Add<TMonthCalendar>(ncOther, 310, 280, 220, 130);
    // A panel whose controls go with it when it is disabled or hidden: an edit, a drop-down
    // list, a check box and a variable owner-drawn list.
    auto* panel = Add<TPanel>(ncOther, 560, 4, 130, 300);
    Add<TEdit>(ncEdit, 4, 4, 120, 21, panel)->SetText(u"in a panel");
    auto* pick = Add<TComboBox>(ncCombo, 4, 30, 120, 21, panel);
    pick->SetStyle(csDropDownList);
    for (const Char* t : {u"one", u"two", u"three"}) pick->Items()->Add(t);
    pick->SetItemIndex(1);
    Add<TCheckBox>(ncButton, 4, 56, 120, 20, panel)->SetCaption(u"&Check");
    auto* tall = Add<TListBox>(ncList, 4, 80, 120, 150, panel);
    tall->SetStyle(lbOwnerDrawVariable);
    tall->OnMeasureItem = TMeasureItemEvent(this, &TNcRun::MeasureItem);
    for (const Char* t : {u"short", u"a longer item", u""}) tall->Items()->Add(t);
    Add<TDateTimePicker>(ncOther, 4, 320, 120, 21);
    // The classes bare, as a host makes them.
    AddBare(ncStatic, u"STATIC", SS_CENTER, 4, 350, 80, 20);
    AddBare(ncEdit, u"EDIT", ES_AUTOHSCROLL, 90, 350, 80, 20);
    AddBare(ncEdit, u"EDIT", ES_MULTILINE | WS_VSCROLL, 180, 350, 80, 50);
    AddBare(ncButton, u"BUTTON", BS_AUTO3STATE, 270, 350, 30, 20);
    AddBare(ncButton, u"BUTTON", BS_SPLITBUTTON, 300, 380, 60, 20);
    AddBare(ncList, u"LISTBOX", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 4, 380, 80, 40);
    AddBare(ncList, u"LISTBOX", LBS_MULTIPLESEL | WS_HSCROLL, 90, 380, 80, 40);
    AddBare(ncCombo, u"COMBOBOX", CBS_DROPDOWN, 180, 400, 80, 20);
    AddBare(ncCombo, u"COMBOBOX", CBS_SIMPLE, 370, 380, 60, 40);
    AddBare(ncProgress, PROGRESS_CLASS, 0, 440, 380, 60, 10);
    AddBare(ncUpDown, UPDOWN_CLASS, UDS_ARROWKEYS | UDS_WRAP, 500, 380, 16, 20);
    AddBare(ncTab, WC_TABCONTROL, TCS_MULTILINE | TCS_BUTTONS, 420, 4, 120, 40);
    AddBare(ncToolBar, TOOLBARCLASSNAME, TBSTYLE_WRAPABLE | TBSTYLE_LIST, 420, 50, 120, 40);
    BuildBarMemo(flags);
    HWND gone = CreateWindowEx(0, u"STATIC", u"", WS_CHILD, 0, 0, 1, 1, form->Handle(), 0, nullptr);
    DestroyWindow(gone);
    stale = gone;
  }

  // --- Values ---
  UInt64 Hostile(UInt64 count) {
    switch (in.ConsumeIntegralInRange<int>(0, 17)) {
      case 0: return 0;
      case 1: return 1;
      case 2: return static_cast<UInt64>(-1);
      case 3: return 0x80000000u;
      case 4: return 0x7FFFFFFF;
      case 5: return 0x100000001u;
      case 6: return UInt64{1} << 63;
      case 7: return 0xFFFFFFFFu;
      case 8: return static_cast<UInt64>(-2);
      case 9: return count;
      case 10: return count + 1;
      case 11: return count - 1;
      case 12: return 0xFFFF;
      case 13: return 0x8000;
      case 14: return 0x7FFF0000;
      case 15: return in.ConsumeIntegral<UInt64>();
      default: return in.ConsumeIntegralInRange<UInt64>(0, 300);
    }
  }
  Integer Half() {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: return 0;
      case 1: return -1;
      case 2: return 0x7FFF;
      case 3: return -0x8000;
      default: return in.ConsumeIntegralInRange<Integer>(-20, 600);
    }
  }
  Integer Coord() {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: return 0;
      case 1: return std::numeric_limits<Integer>::max();
      case 2: return std::numeric_limits<Integer>::min();
      case 3: return -1;
      case 4: return 0x40000000;
      default: return in.ConsumeIntegralInRange<Integer>(-50, 1000);
    }
  }
  TRect Rect() { return TRect{Coord(), Coord(), Coord(), Coord()}; }
  // Long runs of one letter only where a text is set whole: typed, each character is a message.
  String Text(bool runs = true) {
    static const Char kUnits[] = {u'a', u'Z', u'7', u' ', u'\r', u'\n', u'\t', 0xD83D, 0xDE00, 0xD800, 0xDFFF,
                                  0x0301, 0x200B, u'/', u'.', u'_', u'&', 0xFFFF, 0x00E9, u'-'};
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, kMaxText);
    String s;
    for (size_t i = 0; i < length; ++i) {
      const auto k = in.ConsumeIntegralInRange<size_t>(0, std::size(kUnits) + (runs ? 1 : 0));
      if (k == std::size(kUnits)) s += u"\r\n";
      else if (k > std::size(kUnits)) s += String(in.ConsumeIntegralInRange<size_t>(1, 600), u'W');
      else s += kUnits[k];
    }
    return s;
  }
  HWND AnyWnd() {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return 0;
      case 1: return stale;
      case 2: return form->Handle();
      default: return Pick().Wnd();
    }
  }
  HFONT Font() {
    static const Integer kHeights[] = {0, -1, 1, -13, 40, 0x7FFF, -100000};
    LOGFONTW lf;
    lf.lfHeight = kHeights[in.ConsumeIntegralInRange<size_t>(0, std::size(kHeights) - 1)];
    HFONT f = CreateFontIndirect(lf);
    fonts.push_back(f);
    return f;
  }
  TNcTarget Pick() {
    if (targets.empty()) return {};
    TNcTarget t = targets[in.ConsumeIntegralInRange<size_t>(0, targets.size() - 1)];
    // A combo box's edit part and drop-down list are targets of their own.
    if (t.Kind == ncCombo && t.Wnd()) {
      COMBOBOXINFO info;
      const int part = in.ConsumeIntegralInRange<int>(0, 3);
      if (part && GetComboBoxInfo(t.Wnd(), &info)) {
        if (part == 1 && info.hwndItem) return TNcTarget{nullptr, info.hwndItem, ncEdit};
        if (part == 2 && info.hwndList) return TNcTarget{nullptr, info.hwndList, ncList};
      }
    }
    return t;
  }
  UInt64 CountOf(HWND wnd, TNcKind kind) {
    switch (kind) {
      case ncList: return static_cast<UInt64>(SendMessage(wnd, LB_GETCOUNT, 0, 0));
      case ncCombo: return static_cast<UInt64>(SendMessage(wnd, CB_GETCOUNT, 0, 0));
      case ncTab: return static_cast<UInt64>(SendMessage(wnd, TCM_GETITEMCOUNT, 0, 0));
      case ncToolBar: return static_cast<UInt64>(SendMessage(wnd, TB_BUTTONCOUNT, 0, 0));
      default: return static_cast<UInt64>(SendMessage(wnd, WM_GETTEXTLENGTH, 0, 0));
    }
  }

  // --- Messages ---
  // The buffers a message's pointers reach, alive until it returns.
  struct TArgs {
    String Text;
    TRect Rect;
    Cardinal Int = 0;
    MSG Key{};
    union {
      NMHDR Hdr;
      NMTOOLBARW Tool;
      NMBCDROPDOWN Split;
    } Notify{};
    NCCALCSIZE_PARAMS Calc;
    MINMAXINFO MinMax;
    HDC Dc = nullptr;
    HWND DcWnd = 0;
  };
  UInt64 Arg(TNcArg kind, TArgs& a, HWND wnd, UInt64 count) {
    switch (kind) {
      case aNum: return Hostile(count);
      case aZero: return 0;
      case aText:
        a.Text = Text();
        return reinterpret_cast<UInt64>(a.Text.c_str());
      case aRect:
        a.Rect = Rect();
        return reinterpret_cast<UInt64>(&a.Rect);
      case aInt: return reinterpret_cast<UInt64>(&a.Int);
      case aPoint: return static_cast<UInt64>(MakeLParam(Half(), Half()));
      case aMsg:
        a.Key = MSG{wnd, static_cast<UINT>(in.ConsumeBool() ? WM_KEYDOWN : WM_CHAR), Hostile(count), 0, 0, {}};
        return reinterpret_cast<UInt64>(&a.Key);
      case aFont: return in.ConsumeBool() ? 0 : reinterpret_cast<UInt64>(Font());
      case aWnd: return static_cast<UInt64>(AnyWnd());
      case aDc:
        if (!a.Dc) {
          a.DcWnd = wnd;
          a.Dc = GetDC(wnd);
        }
        return reinterpret_cast<UInt64>(a.Dc);
      case aNotify: {
        static const Integer kCodes[] = {TCN_SELCHANGE, TCN_SELCHANGING, TCN_KEYDOWN, TBN_DROPDOWN, BCN_DROPDOWN, 0, -1};
        a.Notify.Tool.hdr = NMHDR{AnyWnd(), static_cast<NativeUInt>(Hostile(count)),
                                  kCodes[in.ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)]};
        a.Notify.Tool.iItem = static_cast<Integer>(Hostile(count));
        return reinterpret_cast<UInt64>(&a.Notify);
      }
      case aCalc:
        for (TRect& r : a.Calc.rgrc) r = Rect();
        return reinterpret_cast<UInt64>(&a.Calc);
      case aMinMax: return reinterpret_cast<UInt64>(&a.MinMax);
    }
    return 0;
  }
  void Send(HWND wnd, TNcKind kind, const TNcMsg& m, bool post) {
    const UInt64 count = CountOf(wnd, kind);
    TArgs a;
    const UInt64 w = Arg(m.W, a, wnd, count), l = Arg(m.L, a, wnd, count);
    // A post reaches its window later: only numbers travel.
    if (post && m.W != aText && m.L != aText && m.W <= aZero && (m.L <= aZero || m.L == aPoint))
      PostMessage(wnd, m.Msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    else
      SendMessage(wnd, m.Msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    if (a.Dc) ReleaseDC(a.DcWnd, a.Dc);
  }

  // The messages whose buffers the counts they carry size.
  void SendSized(HWND wnd, TNcKind kind) {
    const UInt64 count = CountOf(wnd, kind);
    const auto small = [&] { return in.ConsumeIntegralInRange<size_t>(0, static_cast<size_t>(std::min<UInt64>(count, 64)) + 3); };
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
      case 0: {  // WM_GETTEXT: wParam characters at lParam
        const size_t n = small() + in.ConsumeIntegralInRange<size_t>(0, 2) * static_cast<size_t>(std::min<UInt64>(count, 4096));
        std::vector<Char> buf(n);
        SendMessage(wnd, WM_GETTEXT, n, reinterpret_cast<LPARAM>(n ? buf.data() : nullptr));
        break;
      }
      case 1:
      case 2: {  // an item's text: as long as the control says it is
        const bool combo = kind == ncCombo;
        const WPARAM i = static_cast<WPARAM>(Hostile(count));
        const LRESULT len = SendMessage(wnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        std::vector<Char> buf(static_cast<size_t>(std::clamp<LRESULT>(len, 0, 1 << 20)) + 1);
        SendMessage(wnd, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf.data()));
        break;
      }
      case 3: {  // LB_GETSELITEMS: up to wParam indexes at lParam
        const size_t n = small();
        std::vector<Integer> buf(n + 1);
        SendMessage(wnd, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(buf.data()));
        break;
      }
      case 4: {  // LBM_ADDSTRINGS: wParam texts at lParam
        std::vector<String> texts(in.ConsumeIntegralInRange<size_t>(0, 4));
        for (String& s : texts) s = Text();
        if (kind == ncList) SendMessage(wnd, LBM_ADDSTRINGS, texts.size(), reinterpret_cast<LPARAM>(texts.data()));
        break;
      }
      case 5:
      case 6: {  // a tab: inserted, changed or read
        if (kind != ncTab) break;
        String text = Text();
        std::vector<Char> out(in.ConsumeIntegralInRange<size_t>(0, 40) + 1);
        TCITEM item;
        item.mask = in.ConsumeIntegral<UINT>();
        item.dwState = in.ConsumeIntegral<Cardinal>();
        item.dwStateMask = in.ConsumeIntegral<Cardinal>();
        item.iImage = static_cast<Integer>(Hostile(count));
        item.lParam = static_cast<NativeInt>(Hostile(count));
        const int op = in.ConsumeIntegralInRange<int>(0, 2);
        item.pszText = op == 2 ? out.data() : text.data();
        item.cchTextMax = op == 2 ? static_cast<Integer>(out.size()) : static_cast<Integer>(text.size() + 1);
        const UINT msgs[] = {TCM_INSERTITEMW, TCM_SETITEMW, TCM_GETITEMW};
        SendMessage(wnd, msgs[op], static_cast<WPARAM>(Hostile(count)), reinterpret_cast<LPARAM>(&item));
        TCHITTESTINFO hit;
        hit.pt = TPoint{Coord(), Coord()};
        SendMessage(wnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        break;
      }
      case 7: {  // tool bar buttons added or inserted
        if (kind != ncToolBar) break;
        std::vector<TBBUTTON> buttons(in.ConsumeIntegralInRange<size_t>(1, 3));
        std::vector<String> texts(buttons.size());
        for (size_t k = 0; k < buttons.size(); ++k) {
          TBBUTTON& b = buttons[k];
          b.iBitmap = static_cast<Integer>(Hostile(count));
          b.idCommand = static_cast<Integer>(Hostile(count));
          b.fsState = in.ConsumeIntegral<uint8_t>();
          b.fsStyle = in.ConsumeIntegral<uint8_t>();
          texts[k] = Text();
          b.iString = in.ConsumeBool() ? reinterpret_cast<NativeInt>(texts[k].c_str()) : 0;
        }
        if (in.ConsumeBool())
          SendMessage(wnd, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
        else
          SendMessage(wnd, TB_INSERTBUTTONW, static_cast<WPARAM>(Hostile(count)), reinterpret_cast<LPARAM>(buttons.data()));
        break;
      }
      case 8:
      case 9: {  // a tool bar button's information
        if (kind != ncToolBar) break;
        String text = Text();
        std::vector<Char> out(in.ConsumeIntegralInRange<size_t>(0, 40) + 1);
        TBBUTTONINFOW info;
        info.dwMask = in.ConsumeIntegral<Cardinal>();
        info.idCommand = static_cast<Integer>(Hostile(count));
        info.iImage = static_cast<Integer>(Hostile(count));
        info.fsState = in.ConsumeIntegral<uint8_t>();
        info.fsStyle = in.ConsumeIntegral<uint8_t>();
        info.cx = in.ConsumeIntegral<Word>();
        const bool get = in.ConsumeBool();
        info.pszText = get ? out.data() : text.data();
        info.cchText = get ? static_cast<Integer>(out.size()) : static_cast<Integer>(text.size() + 1);
        SendMessage(wnd, get ? TB_GETBUTTONINFOW : TB_SETBUTTONINFOW, static_cast<WPARAM>(Hostile(count)),
                    reinterpret_cast<LPARAM>(&info));
        TBBUTTON button;
        SendMessage(wnd, TB_GETBUTTON, static_cast<WPARAM>(Hostile(count)), reinterpret_cast<LPARAM>(&button));
        break;
      }
      case 10: {  // a button's text: as long as the bar says it is
        if (kind != ncToolBar) break;
        const WPARAM command = static_cast<WPARAM>(Hostile(count));
        const LRESULT len = SendMessage(wnd, TB_GETBUTTONTEXTW, command, 0);
        std::vector<Char> buf(static_cast<size_t>(std::clamp<LRESULT>(len, 0, 1 << 20)) + 1);
        SendMessage(wnd, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(buf.data()));
        break;
      }
      default: {  // the window's font, of an odd size
        SendMessage(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), 1);
        break;
      }
    }
  }

  // --- Input through the router, the form's own ---
  void Key() {
    static const Word kKeys[] = {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_PRIOR, VK_NEXT, VK_END,
                                 VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_INSERT, VK_DELETE, VK_F4,
                                 'A', 'C', 'V', 'X', 'Z', '0', VK_ADD, VK_SUBTRACT, VK_APPS, VK_F10,
                                 'K', 'L', 'M', 'O'};
    const TFuzzKey k = PickFuzzKey(in, kKeys);
    // Ctrl with AltGr: AltGr's character comes with the key, which is no shortcut of Ctrl's.
    if ((k.Shift & ssCtrl) && !(k.Shift & ssAlt) && in.ConsumeBool()) {
      driver.PressKey(k.Vk, k.Shift, in.ConsumeBool() ? u"@" : u"á", kKeyCtrlAltGr);
      return;
    }
    // A letter alone or with Shift brings its character, as the keyboard gives it: an open
    // edit menu's items answer theirs.
    const bool letter = k.Vk >= 'A' && k.Vk <= 'Z' && !(k.Shift & (ssCtrl | ssAlt));
    driver.PressKey(k.Vk, k.Shift, letter ? String(1, static_cast<Char>(k.Shift & ssShift ? k.Vk : k.Vk + 32)) : String());
  }
  TControl* PickControl() {
    const TNcTarget t = Pick();
    return t.Control;
  }
  // A click on a row of a combo's open list, a window of its own where a person clicks it.
  void ClickOpenList() {
    for (const TNcTarget& t : targets) {
      auto* combo = dynamic_cast<TCustomComboBox*>(t.Control);
      if (!combo || !combo->HandleAllocated() || !combo->DroppedDown()) continue;
      const HWND list = combo->ListHandle();
      TRect r;
      if (!list || !IsWindowVisible(list) || !GetWindowRect(list, &r) || r.Right <= r.Left || r.Bottom <= r.Top) continue;
      const TPoint p{in.ConsumeIntegralInRange<Integer>(r.Left, r.Right - 1),
                     in.ConsumeIntegralInRange<Integer>(r.Top, r.Bottom - 1)};
      driver.MouseAt(p, WM_LBUTTONDOWN);
      driver.MouseAt(p, WM_LBUTTONUP);
      return;
    }
  }
  void Click() {
    TControl* c = PickControl();
    if (!c || !c->Visible() || !c->Parent()) return;
    const Integer w = std::clamp(c->Width(), 0, 4000), h = std::clamp(c->Height(), 0, 4000);
    const TPoint p{in.ConsumeIntegralInRange<Integer>(-4, w + 4), in.ConsumeIntegralInRange<Integer>(-4, h + 4)};
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: driver.MouseDown(c, p); driver.MouseUp(c, p); break;
      case 5: driver.MouseDown(c, p, mbRight); driver.MouseUp(c, p, mbRight); break;
      case 1: driver.DoubleClick(c); break;
      case 2: driver.Wheel(c, static_cast<Integer>(in.ConsumeIntegralInRange<int>(-3, 3)) * 120); break;
      case 3: ClickOpenList(); break;
      default: driver.MouseMove(c, p); break;
    }
  }
  // --- The window's life ---
  // What the control reads: its text, a memo's lines (with `lines`: they follow the window's
  // format rectangle, which a control without one does not have), a list's items and choice,
  // a check box's state, a tab strip's tabs and choice.
  static String Contents(TWinControl* c, bool lines) {
    String s = c->Text();
    if (auto* memo = dynamic_cast<TCustomMemo*>(c); memo && lines) s += u"\x1" + memo->Lines()->Text();
    if (auto* list = dynamic_cast<TCustomListControl*>(c)) {
      s += u"\x1" + IntToStr(list->Items()->Count()) + u"\x1" + IntToStr(list->ItemIndex());
      for (Integer i = 0; i < list->Items()->Count(); ++i) s += u"\x1" + list->Items()->Strings(i);
    }
    if (auto* box = dynamic_cast<TCustomCheckBox*>(c)) s += u"\x1state " + IntToStr(static_cast<Integer>(box->State()));
    if (auto* radio = dynamic_cast<TRadioButton*>(c)) s += radio->Checked() ? u"\x1on" : u"\x1off";
    if (auto* tabs = dynamic_cast<TTabStrip*>(c)) {
      s += u"\x1" + IntToStr(tabs->TabCount()) + u"\x1" + IntToStr(tabs->TabIndex());
      for (Integer i = 0; i < tabs->TabCount(); ++i) s += u"\x1" + tabs->Tab(i) + u"/" + IntToStr(tabs->TabImage(i));
    }
    return s;
  }
  static void Differs(const char* what, const String& expected, const String& got) {
    std::fprintf(stderr, "%s differs\n  expected: %s\n  got:      %s\n", what, StringToUTF8(expected).c_str(),
                 StringToUTF8(got).c_str());
    std::abort();
  }
  // A combo of a list style shows its chosen item's text, or none.
  static void CheckListStyleText(TWinControl* c, const char* what) {
    auto* combo = dynamic_cast<TComboBox*>(c);
    if (!combo || combo->Style() == csDropDown || combo->Style() == csSimple) return;
    const Integer i = combo->ItemIndex();
    const String shown = i >= 0 && i < combo->Items()->Count() ? combo->Items()->Strings(i) : String();
    if (combo->Text() != shown) Differs(what, shown, combo->Text());
  }
  // Variable owner-drawn items are as high as their text says.
  static Integer HeightFor(const String& text) { return 12 + static_cast<Integer>(text.size() % 17) * 3; }
  void MeasureItem(TWinControl* c, Integer index, Integer& height) {
    auto* list = dynamic_cast<TCustomListControl*>(c);
    if (list && index >= 0 && index < list->Items()->Count()) height = HeightFor(list->Items()->Strings(index));
  }
  // A sorted list's added items take places of their own: only unsorted ones are followed.
  static bool Variable(TWinControl* c) {
    if (auto* l = dynamic_cast<TListBox*>(c)) return l->Style() == lbOwnerDrawVariable && !l->Sorted();
    if (auto* b = dynamic_cast<TComboBox*>(c)) return b->Style() == csOwnerDrawVariable && !b->Sorted();
    return false;
  }
  // The items' heights, read from the window.
  static String Heights(TWinControl* c) {
    String out;
    if (!Variable(c)) return out;
    const UINT get = dynamic_cast<TComboBox*>(c) ? CB_GETITEMHEIGHT : LB_GETITEMHEIGHT;
    const Integer count = static_cast<TCustomListControl*>(c)->Items()->Count();
    for (Integer i = 0; i < count; ++i)
      out += IntToStr(static_cast<Integer>(SendMessage(c->Handle(), get, static_cast<WPARAM>(i), 0))) + u",";
    return out;
  }
  static std::vector<String> Split(const String& heights) {
    std::vector<String> out;
    for (size_t at = 0, end; (end = heights.find(u',', at)) != String::npos; at = end + 1)
      out.push_back(heights.substr(at, end - at));
    return out;
  }
  static String Joined(const std::vector<String>& parts) {
    String out;
    for (const String& p : parts) out += p + u",";
    return out;
  }
  // Code's changes while there is no window: a text, the same text again (which changes
  // nothing), an item or a tab added, deleted or chosen, a tab's image. `heights` follows.
  void ChangeWindowless(TWinControl* c, String& heights) {
    auto* list = dynamic_cast<TCustomListControl*>(c);
    auto* tabs = dynamic_cast<TTabStrip*>(c);
    const Integer count = list ? list->Items()->Count() : tabs ? tabs->TabCount() : 0;
    const int op = in.ConsumeIntegralInRange<int>(0, list || tabs ? 4 : 1);
    if (op == 0) {
      c->SetText(Text());
      return;
    }
    if (op == 1) {
      const String was = Contents(c, false);
      c->SetText(c->Text());
      if (Contents(c, false) != was) Differs("window life: the same text set again", was, Contents(c, false));
      return;
    }
    if (tabs) {
      if (op == 2) tabs->AddTab(Text(false));
      else if (op == 3 && count > 0) tabs->DeleteTab(in.ConsumeIntegralInRange<Integer>(0, count - 1));
      else if (in.ConsumeBool()) tabs->SetTabIndex(in.ConsumeIntegralInRange<Integer>(-1, count));
      else if (count > 0)
        tabs->SetTabImage(in.ConsumeIntegralInRange<Integer>(0, count - 1), in.ConsumeIntegralInRange<Integer>(-1, 5));
      return;
    }
    std::vector<String> h = Split(heights);
    const bool variable = Variable(c) && static_cast<Integer>(h.size()) == count;
    if (op == 2) {
      const Integer at = in.ConsumeIntegralInRange<Integer>(0, count);
      const String text = Text(false);
      list->Items()->Insert(at, text);
      if (variable) h.insert(h.begin() + at, IntToStr(HeightFor(text)));
    } else if (op == 3) {
      if (count <= 0) return;
      const Integer at = in.ConsumeIntegralInRange<Integer>(0, count - 1);
      list->Items()->Delete(at);
      if (variable) h.erase(h.begin() + at);
    } else {
      list->SetItemIndex(in.ConsumeIntegralInRange<Integer>(-1, count));
    }
    if (variable) heights = Joined(h);
  }
  void WindowLife() {
    auto* c = dynamic_cast<TWinControl*>(PickControl());
    if (!c || !c->HandleAllocated() || !c->Parent()) return;
    const String before = Contents(c, true), beforeRead = Contents(c, false);
    String heights = Heights(c);
    TWinControl* parent = c->Parent();
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: c->SetParent(nullptr); break;
      case 1: c->DestroyHandle(); break;
      default:
        c->RecreateWnd();
        if (Contents(c, true) != before) Differs("window life: RecreateWnd", before, Contents(c, true));
        if (Heights(c) != heights) Differs("window life: the item heights after RecreateWnd", heights, Heights(c));
        CheckListStyleText(c, "window life: the list style's text after RecreateWnd");
        return;
    }
    const bool changed = in.ConsumeBool();
    if (changed) ChangeWindowless(c, heights);
    const String windowless = Contents(c, false);
    if (!changed && windowless != beforeRead) Differs("window life: the windowless read", beforeRead, windowless);
    CheckListStyleText(c, "window life: the list style's text without the window");
    if (c->Parent() != parent) c->SetParent(parent);
    c->HandleNeeded();
    if (Contents(c, false) != windowless) Differs("window life: the read with the window back", windowless, Contents(c, false));
    if (!changed && Contents(c, true) != before) Differs("window life: the read with the window back", before, Contents(c, true));
    if (Heights(c) != heights) Differs("window life: the item heights with the window back", heights, Heights(c));
    CheckListStyleText(c, "window life: the list style's text with the window back");
  }

  // --- Twins: the same changes with and without the window ---
  // What a twin reads: an edit's text and modified flag, an up-down's position in its range, a
  // tab strip's tabs and choice; and how often a change was told.
  static String TwinRead(TWinControl* c, Integer changes) {
    String s = Contents(c, false) + u"\x1told " + IntToStr(changes);
    if (auto* e = dynamic_cast<TCustomEdit*>(c)) s += e->Modified() ? u"\x1modified" : u"\x1unmodified";
    if (auto* u = dynamic_cast<TUpDown*>(c))
      s += u"\x1" + IntToStr(u->Position()) + u" in " + IntToStr(u->Min()) + u".." + IntToStr(u->Max());
    return s;
  }
  struct TTold {
    Integer Count = 0;
    void Changed(TObject*) { ++Count; }
  };
  Integer TwinNumber() {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: return std::numeric_limits<Integer>::min();
      case 1: return std::numeric_limits<Integer>::max();
      default: return in.ConsumeIntegralInRange<Integer>(-30, 130);
    }
  }
  template <typename T>
  T* NewTwin(Integer y) {
    auto* c = New<T>(form);
    c->SetParent(form);
    c->SetBounds(440, y, 120, 40);
    c->HandleNeeded();
    return c;
  }
  // One change, the same to both: code's own, none of which needs the window.
  void TwinChange(TWinControl* c, int op, const String& text, Integer a, Integer b, bool flag) {
    if (auto* e = dynamic_cast<TCustomEdit*>(c)) {
      if (op == 0) e->SetText(text);
      else if (op == 1) e->SetModified(flag);
      else if (op == 2) e->SetReadOnly(flag);
      else e->ClearSelection();
    } else if (auto* u = dynamic_cast<TUpDown*>(c)) {
      if (op == 0) u->SetMin(a);
      else if (op == 1) u->SetMax(a);
      else u->SetPosition(a);
    } else if (auto* t = dynamic_cast<TTabStrip*>(c)) {
      const Integer count = t->TabCount();
      if (op == 0) t->AddTab(text);
      else if (op == 1 && count > 0) t->DeleteTab(std::clamp(a, 0, count - 1));
      else if (op == 2) t->SetTabIndex(std::clamp(a, -2, count));
      else if (count > 0) t->SetTabImage(std::clamp(a, 0, count - 1), std::clamp(b, -1, 5));
    }
  }
  // Two controls alike, one of which loses its window (its parent taken away, or DestroyHandle):
  // each change leaves both reading the same, and so do the window given back (an edit's
  // selection too) and another window's cycle (RecreateWnd).
  void WindowTwins() {
    TWinControl* twins[2] = {};
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    const String text = Text(false);
    const Integer start = in.ConsumeIntegralInRange<Integer>(0, 90), length = in.ConsumeIntegralInRange<Integer>(-1, 90);
    const bool modified = in.ConsumeBool();
    TTold told[2];
    for (int i = 0; i < 2; ++i) {
      TWinControl* c = nullptr;
      if (kind <= 1) {
        TCustomEdit* e = kind == 0 ? static_cast<TCustomEdit*>(NewTwin<TEdit>(360 + i * 20))
                                   : static_cast<TCustomEdit*>(NewTwin<TMemo>(360 + i * 20));
        e->SetText(text);
        e->SetSelStart(start);
        e->SetSelLength(length);
        e->SetModified(modified);
        e->OnChange = TNotifyEvent(&told[i], &TTold::Changed);
        c = e;
      } else if (kind == 2) {
        c = NewTwin<TUpDown>(360 + i * 20);
      } else {
        auto* t = NewTwin<TTabStrip>(360 + i * 20);
        for (const Char* tab : {u"a", u"b", u"c"}) t->AddTab(tab);
        c = t;
      }
      twins[i] = c;
    }
    TScopeExit freed([&] {
      for (TWinControl* c : twins) FreeObj(c);
    });
    const bool parentTaken = in.ConsumeBool();
    if (parentTaken) twins[1]->SetParent(nullptr);
    else twins[1]->DestroyHandle();
    auto compare = [&](const char* what) {
      const String with = TwinRead(twins[0], told[0].Count), without = TwinRead(twins[1], told[1].Count);
      if (with != without) Differs(what, with, without);
    };
    const int changes = in.ConsumeIntegralInRange<int>(1, 6);
    for (int i = 0; i < changes; ++i) {
      const int op = in.ConsumeIntegralInRange<int>(0, 3);
      const String t = Text(false);
      const Integer a = TwinNumber(), b = TwinNumber();
      const bool flag = in.ConsumeBool();
      for (TWinControl* c : twins) TwinChange(c, op, t, a, b, flag);
      if (twins[1]->HandleAllocated()) Differs("window twins: a change made the window", u"none", u"a window");
      compare("window twins: a change without the window");
    }
    if (parentTaken) twins[1]->SetParent(form);
    twins[1]->HandleNeeded();
    compare("window twins: the window given back");
    // What was cleared meanwhile leaves the caret where the window's own clear does.
    if (auto* e = dynamic_cast<TCustomEdit*>(twins[0])) {
      auto* other = static_cast<TCustomEdit*>(twins[1]);
      auto sel = [](TCustomEdit* x) { return IntToStr(x->SelStart()) + u"+" + IntToStr(x->SelLength()); };
      if (sel(e) != sel(other)) Differs("window twins: the selection with the window back", sel(e), sel(other));
    }
    for (TWinControl* c : twins) c->RecreateWnd();
    compare("window twins: RecreateWnd");
  }

  // --- Controls that take no input ---
  // While it or a parent is disabled or hidden, as a control or as a window.
  static bool TakesNoInput(TWinControl* c) {
    for (TWinControl* x = c; x; x = x->Parent()) {
      if (!x->Enabled() || !x->Visible()) return true;
      if (x->HandleAllocated() && (!IsWindowEnabled(x->Handle()) || !IsWindowVisible(x->Handle()))) return true;
    }
    return false;
  }
  // The focused control or the panel it sits in; a control the input picks now and then.
  TWinControl* FocusedOrParent() {
    TWinControl* c = nullptr;
    for (HWND h = GetFocus(); h && !c; h = GetParent(h)) c = FindControl(h);
    if (!c || c == form || in.ConsumeIntegralInRange<int>(0, 3) == 0) c = dynamic_cast<TWinControl*>(PickControl());
    if (c && c->Parent() && c->Parent() != form && in.ConsumeBool()) c = c->Parent();
    return c == form ? nullptr : c;
  }
  // A control disabled or hidden, as a control or as a window, or one of those given back.
  void InertStep() {
    if (!inert.empty() && (inert.size() >= kMaxInert || in.ConsumeBool())) {
      const size_t i = in.ConsumeIntegralInRange<size_t>(0, inert.size() - 1);
      const TInert g = inert[i];
      inert.erase(inert.begin() + static_cast<std::ptrdiff_t>(i));
      switch (g.Way) {
        case 0: g.Control->SetEnabled(true); break;
        case 1: g.Control->SetVisible(true); break;
        case 2:
          if (g.Control->HandleAllocated()) EnableWindow(g.Control->Handle(), true);
          break;
        default:
          if (g.Control->HandleAllocated()) ShowWindow(g.Control->Handle(), SW_SHOW);
          break;
      }
      return;
    }
    TWinControl* c = FocusedOrParent();
    if (!c) return;
    const int way = in.ConsumeIntegralInRange<int>(0, 3);
    switch (way) {
      case 0: c->SetEnabled(false); break;
      case 1: c->SetVisible(false); break;
      case 2:
        if (c->HandleAllocated()) EnableWindow(c->Handle(), false);
        break;
      default:
        if (c->HandleAllocated()) ShowWindow(c->Handle(), SW_HIDE);
        break;
    }
    inert.push_back(TInert{c, way});
  }
  // Keys, typed text and clicks change no control that takes no input. The up-down's buddy is
  // left out while the up-down takes input: the up-down writes its position there.
  template <typename F>
  void Input(const char* what, F&& act) {
    struct TStill {
      TWinControl* Control;
      String Held;
    };
    // What earlier steps posted is handled first: a posted message is no input, and a control
    // that takes no input may still act on it (a WM_CLEAR posted to a disabled combo's edit).
    driver.PumpUntilIdle();
    std::vector<TStill> still;
    for (const TNcTarget& t : targets)
      if (t.Control && TakesNoInput(t.Control) && !(t.Control == upDownEdit && !TakesNoInput(upDown)))
        still.push_back(TStill{t.Control, Contents(t.Control, false)});
    act();
    for (const TStill& s : still)
      if (TakesNoInput(s.Control) && Contents(s.Control, false) != s.Held) {
        const std::string where = "input: after " + std::string(what) + ", a " + StringToUTF8(s.Control->ClassName()) +
                                  " that takes no input";
        Differs(where.c_str(), s.Held, Contents(s.Control, false));
      }
  }

  // --- A memo's scroll bars ---
  // A memo with bars (which, by the flags, and wrapped or not) among the targets, many lines long.
  void BuildBarMemo(uint32_t flags) {
    static const TScrollStyle kBars[] = {ssBoth, ssVertical, ssHorizontal, ssBoth};
    auto* memo = Add<TMemo>(ncEdit, 290, 58, 125, 58);
    memo->SetScrollBars(kBars[(flags >> 12) & 3]);
    memo->SetWordWrap(flags & 0x4000);
    String text;
    for (Integer i = 0; i < 40; ++i) text += u"line " + IntToStr(i) + String(static_cast<size_t>(i * 7 % 45), u'w') + u"\r\n";
    memo->SetText(text);
  }
  // The multi-line edits with a bar, scrolled by a message or by the mouse on a bar: a click
  // on an arrow or the track, a thumb drag, an arrow held a while. Afterwards each bar stands
  // where the lines are: the vertical one's range the lines, its position the first line shown
  // (never past the last page), the horizontal one's position the pixels scrolled across.
  void BarStep() {
    std::vector<HWND> memos;
    for (const TNcTarget& t : targets) {
      const HWND w = t.Wnd();
      const auto style = w ? static_cast<Cardinal>(GetWindowLong(w, GWL_STYLE)) : 0u;
      if (t.Kind == ncEdit && (style & ES_MULTILINE) && (style & (WS_VSCROLL | WS_HSCROLL))) memos.push_back(w);
    }
    if (memos.empty()) return;
    const HWND wnd = memos[in.ConsumeIntegralInRange<size_t>(0, memos.size() - 1)];
    SendMessage(wnd, EM_LINESCROLL, 0, 0);  // the bars settled on what the steps before left
    const Integer bar = in.ConsumeBool() ? SB_VERT : SB_HORZ;
    const UInt64 count = CountOf(wnd, ncEdit);
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {
        const auto code = static_cast<Integer>(in.ConsumeIntegralInRange<int>(0, 9));
        const WPARAM w = in.ConsumeBool() ? MakeWParam(code, Half()) : static_cast<WPARAM>(Hostile(count));
        SendMessage(wnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, w, 0);
        break;
      }
      case 1:
        if (in.ConsumeBool())
          SendMessage(wnd, EM_LINESCROLL, static_cast<WPARAM>(Hostile(count)), static_cast<LPARAM>(Hostile(count)));
        else
          SendMessage(wnd, EM_SCROLL, static_cast<WPARAM>(Hostile(count)), 0);
        break;
      default: Input("the mouse on a scroll bar", [&] { BarMouse(wnd, bar); }); break;
    }
    CheckBars(wnd);
  }
  void BarMouse(HWND wnd, Integer bar) {
    SCROLLBARINFO info;
    if (!GetScrollBarInfo(wnd, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info)) return;
    const TRect r = info.rcScrollBar;
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    auto at = [&](Integer along) {
      return bar == SB_VERT ? TPoint{r.Left + r.Width() / 2, r.Top + along} : TPoint{r.Left + along, r.Top + r.Height() / 2};
    };
    const Integer length = bar == SB_VERT ? r.Height() : r.Width();
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: {  // a click anywhere along the bar
        const TPoint p = at(in.ConsumeIntegralInRange<Integer>(0, length - 1));
        driver.MouseAt(p, WM_LBUTTONDOWN);
        driver.MouseAt(p, WM_LBUTTONUP);
        break;
      }
      case 1: {  // the thumb dragged, maybe far past the bar's ends
        const TPoint grab = at((info.xyThumbTop + info.xyThumbBottom) / 2);
        const TPoint drop = at(in.ConsumeIntegralInRange<Integer>(-200, length + 200));
        driver.MouseAt(grab, WM_LBUTTONDOWN);
        driver.MouseAt(drop, WM_MOUSEMOVE);
        driver.MouseAt(drop, WM_LBUTTONUP);
        break;
      }
      default: {  // an arrow or the track held a while
        const TPoint p = at(in.ConsumeIntegralInRange<Integer>(0, length - 1));
        driver.MouseAt(p, WM_LBUTTONDOWN);
        driver.AdvanceTime(in.ConsumeIntegralInRange<Cardinal>(0, 1500));
        driver.MouseAt(p, WM_LBUTTONUP);
        break;
      }
    }
  }
  static void CheckBars(HWND wnd) {
    TNativeState n;
    if (!IsWindow(wnd) || !GetNativeState(wnd, &n)) return;
    const auto style = static_cast<Cardinal>(GetWindowLong(wnd, GWL_STYLE));
    auto fail = [](const char* what, Integer expected, Integer got) {
      Differs(what, IntToStr(expected), IntToStr(got));
    };
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (style & WS_VSCROLL) {
      GetScrollInfo(wnd, SB_VERT, &si);
      const auto first = static_cast<Integer>(SendMessage(wnd, EM_GETFIRSTVISIBLELINE, 0, 0));
      const auto lines = static_cast<Integer>(SendMessage(wnd, EM_GETLINECOUNT, 0, 0));
      if (si.nPos != first) fail("a memo's bar: the vertical position against the first line shown", first, si.nPos);
      if (si.nMin != 0 || si.nMax != lines - 1) fail("a memo's bar: the vertical range against the lines", lines - 1, si.nMax);
      if (first > 0 && Int64{first} + si.nPage > lines) fail("a memo's bar: the first line shown past the last page", lines, first);
    }
    if (style & WS_HSCROLL) {
      GetScrollInfo(wnd, SB_HORZ, &si);
      if (si.nPos != n.HorzPos) fail("a memo's bar: the horizontal position against the pixels scrolled", n.HorzPos, si.nPos);
    }
  }

  void Paint() { RedrawWindow(form->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME); }

  void Step() {
    const int op = in.ConsumeIntegralInRange<int>(0, 19);
    if (op <= 5) {  // a window message, or the target class's own
      const TNcTarget t = Pick();
      const HWND wnd = t.Wnd();
      if (!wnd) return;
      const TNcMsgs own = NcOwnMsgs(t.Kind);
      const bool useOwn = own.Count && in.ConsumeIntegralInRange<int>(0, 2) == 0;
      const TNcMsg& m = useOwn ? own.Items[in.ConsumeIntegralInRange<size_t>(0, own.Count - 1)]
                               : kNcWindowMsgs[in.ConsumeIntegralInRange<size_t>(0, std::size(kNcWindowMsgs) - 1)];
      Send(wnd, t.Kind, m, op == 5);
      return;
    }
    switch (op) {
      case 6: {
        const TNcTarget t = Pick();
        if (HWND wnd = t.Wnd()) SendSized(wnd, t.Kind);
        break;
      }
      case 7: Input("a key", [&] { Key(); }); break;
      case 8: Input("typed text", [&] { driver.TypeText(Text(false)); }); break;
      case 9: Input("a click", [&] { Click(); }); break;
      case 10:
        if (TControl* c = PickControl()) c->SetText(Text());
        break;
      case 11: driver.PumpUntilIdle(); break;
      case 12: Paint(); break;
      case 13:
        if (TControl* c = PickControl(); c && c->Visible()) {
          if (auto* w = dynamic_cast<TWinControl*>(c); w && w->CanFocus()) w->SetFocus();
        }
        break;
      case 14: {  // a hostile size; the form keeps its own
        const TNcTarget t = Pick();
        if (HWND wnd = t.Wnd()) MoveWindow(wnd, Half(), Half(), Half(), Half(), in.ConsumeBool());
        break;
      }
      case 15: driver.AdvanceTime(in.ConsumeIntegralInRange<Cardinal>(0, 2000)); break;
      case 16: WindowLife(); break;
      case 17: WindowTwins(); break;
      case 18: BarStep(); break;
      default: InertStep(); break;
    }
  }
};

}  // namespace

PM_FUZZ_TARGET_MAX_LEN(fuzz_native_controls, 4096) {
  static bool ready = NcInit();
  (void)ready;
  TNcRun run(data, size);
  run.Run();
  return 0;
}
