// The style services, the system style, the custom style and the style manager.
#include "sys/vcl/style/Themes.h"

#include <atomic>
#include <algorithm>
#include <mutex>
#include <set>

#include "sys/system/FileSystem.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/ImgList.h"

// Draws themed elements from style sheets and keeps track of which style is in force. An element
// detail (element, part, state) is looked up in the active style's sheet through Chain, which
// falls back from the exact entry to wildcards, and the answers drive the fills, borders, glyphs,
// text and sizes painted here. One process-wide state behind a lock holds the known styles, the
// active one and the engine; a separate registry with its own lock pairs control classes with hook
// classes. Making another style active replaces the system colour table first and then sends
// CM_STYLECHANGED to the windows. The system style is built on first use, so most entry points
// work without InitializeThemes, while FinalizeThemes empties the state and frees what the manager
// owns.
PM_CLASS_IMPL(TCustomStyleServices)
PM_CLASS_IMPL(TSystemStyle)
PM_CLASS_IMPL(TCustomStyle)
PM_CLASS_IMPL(TCustomStyleEngine)
PM_CLASS_IMPL(TStyleEngine)

namespace {

// What a style colour and a font colour are when the style does not say.
constexpr TColor kDefaultStyleColors[scStyleColorCount] = {
    clWindowFrame, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace,
    clBtnFace,     clBtnFace, clWindow,  clBtnFace, clWindow,  clBtnFace, clWindow,  clBtnFace,
    clBtnFace,     clBtnFace, clInfoBk,  clInfoBk,  clWindow,  clBtnFace, clWindow,  clBtnFace,
    clBtnFace,     clBtnFace, clBtnFace, clBtnFace, clWindow,  clWindow};

// Picks a fallback by looking for words inside the font's name, so the order of the tests is the
// rule: a name holding both Button and Disabled gives clGrayText, since the state words are tried
// before the control words. A name that matches nothing gets clWindowText.
TColor DefaultFontColor(TStyleFont font) {
  String name = StyleFontName(font);
  auto has = [&](const char16_t* part) { return name.find(part) != String::npos; };
  if (has(u"Disabled")) return clGrayText;
  if (has(u"Selected")) return clHighlightText;
  if (font == sfCaptionTextNormal || font == sfSmCaptionTextNormal) return clCaptionText;
  if (font == sfCaptionTextInactive || font == sfSmCaptionTextInactive) return clInactiveCaptionText;
  if (has(u"Button") || has(u"ToolItem") || has(u"HeaderSection") || has(u"Tab")) return clBtnText;
  return clWindowText;
}

// Element details of each themed enumeration.
struct TDetailRow {
  // The pair a themed enumeration value maps to; the element itself comes from which table the row
  // is in.
  Integer Part, State;
};
// Drops the value's name and keeps its numbers, so a row's place in the array is its place in the
// table.
#define PM_DETAIL_ROW(n, p, s) {p, s},
// One array per enumeration, such as kButtonRows for the element Button. GetElementDetails indexes
// it with the enumeration value, which holds only while the values count up from zero in table
// order.
#define PM_DETAIL_TABLE(Type, Element, Table) constexpr TDetailRow k##Element##Rows[] = {Table(PM_DETAIL_ROW)};
PM_THEMED_ENUMS(PM_DETAIL_TABLE)
#undef PM_DETAIL_TABLE
#undef PM_DETAIL_ROW

// The system style's look: the same format as the style files.
constexpr const char kSystemStyleText[] = R"(; the neutral flat look
[style]
name = Windows
description = The system's neutral flat look
[elements]
Button.*.* = fill clBtnFace, border #ADADAD, text clBtnText, glyph clBtnText, content 3 3 3 3
Button.1.2 = fill #E5F1FB, border #0078D7
Button.1.3 = fill #CCE4F7, border #005499
Button.1.4 = fill #F4F4F4, border #BFBFBF, text clGrayText
Button.1.5 = border #0078D7
Button.2.* = fill clWindow, border #333333, glyph #333333, size 13 13, transparent, content 0 0 0 0
Button.3.* = fill clWindow, border #333333, glyph #333333, size 13 13, transparent, content 0 0 0 0
Button.4.* = fill none, border #DCDCDC, transparent
ComboBox.*.* = fill clWindow, border #7A7A7A, text clWindowText, glyph #606060
ComboBox.1.* = fill #F0F0F0, border none, size 17 17
ComboBox.1.2 = fill #E5F1FB
ComboBox.1.3 = fill #CCE4F7
ComboBox.1.4 = glyph #BFBFBF
Edit.*.* = fill clWindow, border #7A7A7A, text clWindowText, content 2 2 2 2
Edit.6.2 = border #171717
Edit.6.3 = border #0078D7
Edit.6.4 = fill clBtnFace, border #CCCCCC, text clGrayText
Header.*.* = fill clWindow, border #E5E5E5, text clWindowText, glyph #606060, content 4 0 4 0
Header.1.2 = fill #D9EBF9
Header.1.3 = fill #BCDCF4
Header.4.* = fill none, border none, size 9 5, transparent
ListView.*.* = fill clWindow, border none, text clWindowText
ListView.1.3 = fill clHighlight, text clHighlightText
Menu.*.* = fill clMenu, border none, text clMenuText, glyph clMenuText
Menu.14.2 = fill #91C9F7
Menu.14.3 = text clGrayText
Progress.*.* = fill #E6E6E6, border #BCBCBC
Progress.3.* = fill #06B025, border none
Progress.4.* = fill #06B025, border none
ScrollBar.*.* = fill #F0F0F0, border none, glyph #606060
ScrollBar.1.* = size 17 17
ScrollBar.2.* = fill #CDCDCD
ScrollBar.3.* = fill #CDCDCD
Spin.*.* = fill #F0F0F0, border #ADADAD, glyph #606060
Status.*.* = fill clBtnFace, border none, text clBtnText
Tab.*.* = fill #F0F0F0, border #D9D9D9, text clBtnText
Tab.*.3 = fill clWindow
Tab.10.* = fill clWindow
ToolBar.*.* = fill none, border none, text clBtnText, glyph clBtnText, transparent
ToolBar.1.2 = fill #E5F3FF, border #CCE8FF
ToolBar.1.3 = fill #CCE8FF, border #99D1FF
ToolTip.*.* = fill clInfoBk, border #767676, text clInfoText
Treeview.*.* = fill clWindow, border none, text clWindowText, glyph #606060
Treeview.1.3 = fill #CCE8FF
Treeview.2.* = fill clWindow, border #A0A0A0, size 9 9, transparent
Window.*.* = fill clActiveCaption, border clActiveBorder, text clCaptionText, glyph clCaptionText
Window.1.2 = fill clInactiveCaption, text clInactiveCaptionText
Window.15.2 = fill #E5E5E5, glyph clBtnText
Window.15.3 = fill #CCCCCC, glyph clBtnText
Window.17.2 = fill #E5E5E5, glyph clBtnText
Window.17.3 = fill #CCCCCC, glyph clBtnText
Window.18.2 = fill #E81123, glyph #FFFFFF
Window.18.3 = fill #F1707A, glyph #FFFFFF
Window.21.2 = fill #E5E5E5, glyph clBtnText
Window.21.3 = fill #CCCCCC, glyph clBtnText
Window.23.2 = fill #E5E5E5, glyph clBtnText
Window.23.3 = fill #CCCCCC, glyph clBtnText
CheckListBox.*.* = fill clWindow, border none, text clWindowText
Grid.*.* = fill clWindow, border none, text clWindowText, glyph #606060
Grid.1.2 = fill clHighlight, text clHighlightText
Grid.2.* = fill clBtnFace, border #A0A0A0, text clBtnText
Grid.4.* = fill clBtnFace, border #A0A0A0, text clBtnText
Grid.6.* = gradient #F8F8F8 #E0E0E0, border #A0A0A0, text clBtnText
Grid.7.* = fill #F0F0F0, border #ADADAD, size 17 17
Grid.8.* = fill #F0F0F0, border #ADADAD, size 17 17
Hint.*.* = fill clInfoBk, border #767676, text clInfoText
Panel.*.* = fill clBtnFace, border none, text clBtnText
TextLabel.*.* = fill none, border none, text clWindowText, transparent
TextLabel.0.2 = text clGrayText
[end]
)";

// The glyph the renderer draws over an element's fill and border.
enum class TGlyph { None, Up, Down, Left, Right, Check, Mixed, Dot, Plus, Minus, Cross, Ellipsis, Bar, Box, Boxes, Question };

// Derives the glyph from part and state alone, so a style sheet can colour a glyph but not choose
// it. DrawGlyph paints the result, and DefaultSize uses it to tell which elements are box-sized.
TGlyph GlyphOf(const TThemedElementDetails& d) {
  switch (d.Element) {
    case teComboBox:
      return d.Part == 1 || d.Part == 6 ? TGlyph::Down : TGlyph::None;
    case teGrid:
      return d.Part == 7 ? TGlyph::Down : d.Part == 8 ? TGlyph::Ellipsis : TGlyph::None;
    case teToolBar:
      return d.Part == 4 || d.Part == 7 ? TGlyph::Down : TGlyph::None;
    case teScrollBar:
      if (d.Part != 1 || d.State < 1 || d.State > 16) return TGlyph::None;
      // Arrow states come in blocks of four per direction: 1 to 4 up, 5 to 8 down, 9 to 12 left,
      // 13 to 16 right. State 7 is therefore a down arrow; states past 16 were turned away above.
      return d.State <= 4 ? TGlyph::Up : d.State <= 8 ? TGlyph::Down : d.State <= 12 ? TGlyph::Left : TGlyph::Right;
    case teSpin:
      return d.Part == 1 ? TGlyph::Up : d.Part == 2 ? TGlyph::Down : TGlyph::None;
    case teHeader:
      return d.Part != 4 ? TGlyph::None : d.State == 1 ? TGlyph::Up : d.State == 2 ? TGlyph::Down : TGlyph::None;
    case teButton:
      // The same blocks of four: states 1 to 4 leave the box empty, 5 to 8 tick it and 9 to 12
      // show the mixed mark.
      if (d.Part == 3) return d.State >= 5 && d.State <= 8 ? TGlyph::Check : d.State >= 9 && d.State <= 12 ? TGlyph::Mixed : TGlyph::None;
      return d.Part == 2 && d.State >= 5 && d.State <= 8 ? TGlyph::Dot : TGlyph::None;
    case teTreeview:
      if (d.Part != 2 && d.Part != 4) return TGlyph::None;
      return d.State == 1 ? TGlyph::Plus : d.State == 2 ? TGlyph::Minus : TGlyph::None;
    case teWindow:
      switch (d.Part) {
        case 15: return TGlyph::Bar;
        case 17: return TGlyph::Box;
        case 18: return TGlyph::Cross;
        case 21: return TGlyph::Boxes;
        case 23: return TGlyph::Question;
        default: return TGlyph::None;
      }
    case teMenu:
      return d.Part == 16 ? TGlyph::Right : d.Part == 11 ? TGlyph::Check : TGlyph::None;
    default:
      return TGlyph::None;
  }
}

// Expects a colour already resolved to RGB, not a system colour constant. The brush lives for this
// call only, and an empty rectangle returns before one is created.
void Fill(HDC dc, const TRect& r, COLORREF color) {
  if (r.IsEmpty()) return;
  HBRUSH b = CreateSolidBrush(color);
  ::FillRect(dc, r, b);
  DeleteObject(b);
}
// A one-pixel rectangle, since the right and bottom edges of a fill are exclusive.
void Pixel(HDC dc, Integer x, Integer y, COLORREF color) { Fill(dc, Rect(x, y, x + 1, y + 1), color); }

// Seven rows of '#' pixels, `width` wide, centred on (cx, cy).
void Pattern(HDC dc, const char* const* rows, Integer width, Integer cx, Integer cy, COLORREF color) {
  // Row 3 falls on cy, so the rows run from cy - 3 to cy + 3. With width 7 the columns run from cx
  // - 3 to cx + 3, with width 5 from cx - 2 to cx + 2. Each row string must have at least `width`
  // characters, and there must be seven of them.
  for (Integer y = 0; y < 7; ++y)
    for (Integer x = 0; x < width; ++x)
      if (rows[y][x] == '#') Pixel(dc, cx - width / 2 + x, cy - 3 + y, color);
}

// Paints in the given colour around the centre of the rectangle. Arrows, lines and window symbols
// scale with the shorter side; the check, the mixed mark, the dot, the ellipsis and the question
// mark keep a fixed pixel size and may reach outside a very small rectangle unless the DC is
// clipped.
void DrawGlyph(HDC dc, TGlyph glyph, const TRect& r, COLORREF color) {
  Integer w = r.Width(), h = r.Height(), cx = r.Left + w / 2, cy = r.Top + h / 2;
  // A 17 by 17 box gives 17 / 4 = 4 rows and a 9 by 5 one gives 5 / 4 = 1. The clamp keeps at
  // least one row in tiny boxes and stops growth at four.
  Integer n = std::clamp(std::min(w, h) / 4, 1, 4);  // an arrow's rows
  switch (glyph) {
    case TGlyph::Up:
    case TGlyph::Down:
      for (Integer i = 0; i < n; ++i) {
        // Half the width of row i without its middle pixel. With n = 4 a down arrow has halves 3,
        // 2, 1, 0, so rows of 7, 5, 3 and 1 pixels; an up arrow runs the other way.
        Integer half = glyph == TGlyph::Down ? n - 1 - i : i;
        Fill(dc, Rect(cx - half, cy - n / 2 + i, cx + half + 1, cy - n / 2 + i + 1), color);
      }
      break;
    case TGlyph::Left:
    case TGlyph::Right:
      for (Integer i = 0; i < n; ++i) {
        // The same triangle turned on its side: i now counts columns and half is measured up and
        // down from cy.
        Integer half = glyph == TGlyph::Right ? n - 1 - i : i;
        Fill(dc, Rect(cx - n / 2 + i, cy - half, cx - n / 2 + i + 1, cy + half + 1), color);
      }
      break;
    case TGlyph::Check: {
      static const char* const kCheck[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
      Pattern(dc, kCheck, 7, cx, cy, color);
      break;
    }
    case TGlyph::Mixed:
      Fill(dc, Rect(cx - 3, cy - 3, cx + 4, cy + 4), color);
      break;
    case TGlyph::Dot:
      // Two overlapping bars, 3 by 5 and 5 by 3, make a 5 by 5 square without its four corners,
      // which reads as a round dot.
      Fill(dc, Rect(cx - 1, cy - 2, cx + 2, cy + 3), color);
      Fill(dc, Rect(cx - 2, cy - 1, cx + 3, cy + 2), color);
      break;
    case TGlyph::Plus:
    case TGlyph::Minus: {
      // Leaves a margin inside the box: a 9 by 9 box gives 9 / 2 - 2 = 2, so strokes 5 pixels
      // long. The lower bound keeps a stroke of 3 pixels when the box is too small for the
      // formula.
      Integer s = std::max<Integer>(1, std::min(w, h) / 2 - 2);
      Fill(dc, Rect(cx - s, cy, cx + s + 1, cy + 1), color);
      if (glyph == TGlyph::Plus) Fill(dc, Rect(cx, cy - s, cx + 1, cy + s + 1), color);
      break;
    }
    case TGlyph::Cross: {
      Integer s = std::max<Integer>(1, std::min(w, h) / 4);
      // Runs from -s to s so that both diagonals cross in the centre pixel; a 17 by 17 box gives s
      // = 4 and a cross 9 pixels wide.
      for (Integer i = -s; i <= s; ++i) {
        Pixel(dc, cx + i, cy + i, color);
        Pixel(dc, cx + i, cy - i, color);
      }
      break;
    }
    case TGlyph::Ellipsis:
      // Three dots of 2 by 2 pixels, 3 apart: they start at cx - 4, cx - 1 and cx + 2.
      for (Integer i = -1; i <= 1; ++i) Fill(dc, Rect(cx + i * 3 - 1, cy, cx + i * 3 + 1, cy + 2), color);
      break;
    case TGlyph::Bar: {
      Integer s = std::max<Integer>(2, std::min(w, h) / 4);
      // Sits s / 2 below the centre: in a 17 by 17 box s is 4, so the line is 9 pixels long at cy
      // + 2.
      Fill(dc, Rect(cx - s, cy + s / 2, cx + s + 1, cy + s / 2 + 1), color);
      break;
    }
    case TGlyph::Box:
    case TGlyph::Boxes: {
      Integer s = std::max<Integer>(2, std::min(w, h) / 4);
      // Takes inclusive corners, unlike Fill, hence the + 1 on each far edge. The four one-pixel
      // strips overlap at the corners, which is harmless with a solid colour.
      auto outline = [&](Integer l, Integer t, Integer r, Integer b) {
        Fill(dc, Rect(l, t, r + 1, t + 1), color);
        Fill(dc, Rect(l, b, r + 1, b + 1), color);
        Fill(dc, Rect(l, t, l + 1, b + 1), color);
        Fill(dc, Rect(r, t, r + 1, b + 1), color);
      };
      if (glyph == TGlyph::Box) {
        outline(cx - s, cy - s, cx + s, cy + s);
      } else {
        // Restore: a window behind a window.
        outline(cx - s + 2, cy - s, cx + s, cy + s - 2);
        // Both outlines are two pixels smaller than the single box and shifted against each other.
        // With s = 4 the back one spans cx - 2 to cx + 4 and the front one cx - 4 to cx + 2, so
        // together they fill the same square as Box.
        outline(cx - s, cy - s + 2, cx + s - 2, cy + s);
      }
      break;
    }
    case TGlyph::Question: {
      static const char* const kQuestion[] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
      Pattern(dc, kQuestion, 5, cx, cy, color);
      break;
    }
    case TGlyph::None:
      break;
  }
}

// The sizes of elements that have one, when the style gives none.
TSize DefaultSize(const TThemedElementDetails& d) {
  // The glyph is tried first, but it depends on the state: an unchecked box has none. The tests
  // after the switch ask for element and part only, so that an element keeps its size when its
  // state changes.
  switch (GlyphOf(d)) {
    case TGlyph::Check:
    case TGlyph::Mixed:
    case TGlyph::Dot:
      return {13, 13};
    default:
      break;
  }
  if (d.Element == teButton && (d.Part == 2 || d.Part == 3)) return {13, 13};
  if (d.Element == teScrollBar && d.Part == 1) return {17, 17};
  if (d.Element == teComboBox && (d.Part == 1 || d.Part == 6)) return {17, 17};
  if (d.Element == teTreeview && (d.Part == 2 || d.Part == 4)) return {9, 9};
  if (d.Element == teHeader && d.Part == 4) return {9, 5};
  // Zero by zero means the element has no size of its own; GetElementSize then answers false
  // unless the sheet gives one.
  return {};
}

// --- The manager's state (main thread; the lock keeps a stray reader safe) ---

struct TManagerState {
  // Recursive, because code that runs while it is held, such as the creation of a style or an
  // engine, may come back into the manager on the same thread.
  std::recursive_mutex Lock;
  // Created by SystemLocked and freed by FinalizeThemes; it is never in Owned.
  TCustomStyleServices* System = nullptr;
  TCustomStyleServices* Active = nullptr;
  // Active as seen without the lock: every message a control handles asks for it.
  std::atomic<TCustomStyleServices*> ActiveSeen{nullptr};
  // The one place that writes both copies, called with Lock held so that they cannot drift apart.
  // The release store pairs with the acquire load in ActiveStyle: a thread that sees the pointer
  // also sees the style it points to fully built.
  void SetActive(TCustomStyleServices* style) {
    Active = style;
    ActiveSeen.store(style, std::memory_order_release);
  }
  std::vector<TCustomStyleServices*> Styles;  // the system style first
  // Styles loaded by the manager itself, which it must free. Styles registered or set by other
  // code are in Styles but not here, and stay the property of that code.
  std::set<TCustomStyleServices*> Owned;
  bool SystemEnabled = true;
  TSystemHooks Hooks = (1 << shMenus) | (1 << shDialogs) | (1 << shToolTips);
  TCustomStyleEngineClass EngineClass = nullptr;
  // Separates "never set", which means TStyleEngine, from "set to null", which means no engine at
  // all.
  bool EngineClassSet = false;
  TCustomStyleEngine* Engine = nullptr;
  // Counts style change broadcasts, not distinct styles: setting the active style again adds one
  // too.
  Integer Changes = 0;
  bool StyleAPI = false;
  std::set<HWND> BorderPaints;  // windows whose non-client painting PaintBorder asked for
};
// A function-local static, so the state exists at the first call, even one made from another
// file's static initialisers.
TManagerState& M() {
  static TManagerState s;
  return s;
}

// Call with Lock held. It puts the system style at the front of the list and makes it active only
// if nothing else is, so a custom style already in force is not displaced.
TCustomStyleServices* SystemLocked() {
  auto& m = M();
  if (!m.System) {
    m.System = New<TSystemStyle>();
    m.Styles.insert(m.Styles.begin(), m.System);
    if (!m.Active) m.SetActive(m.System);
  }
  return m.System;
}

// Also serves as the callback of EnumChildWindows, where true means go on to the next window. A
// nonzero `post` queues the message instead of waiting for the window to handle it.
bool SendToWindow(HWND wnd, LPARAM post) {
  if (post) {
    PostMessage(wnd, CM_STYLECHANGED);
  } else {
    SendMessage(wnd, CM_STYLECHANGED);
  }
  return true;
}

// The active style's colours go behind ColorToRGB, and every window hears of it.
void StyleChanged() {
  // The colour table is replaced and the change counted before any window is told, so a control
  // that repaints or asks for colours in its CM_STYLECHANGED handler already gets the new ones.
  // Call without the manager's lock: sent messages run arbitrary handlers, and other threads would
  // wait on the lock for as long as those take.
  TCustomStyleServices* active = TStyleManager::ActiveStyle();
  SetSysColorTable(active->SystemColors());
  {
    std::lock_guard g(M().Lock);
    ++M().Changes;
  }
  // Collects the top-level windows before sending anything, because a handler may create or
  // destroy windows, which must not happen in the middle of this enumeration.
  std::vector<HWND> tops;
  EnumWindows(
      [](HWND w, LPARAM p) {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return true;
      },
      reinterpret_cast<LPARAM>(&tops));
  // A style leaving on another thread (freed there) must not wait for the main thread.
  LPARAM post = TThread::CurrentThreadId() != MainThreadID();
  // Each top-level window hears of the change before its children; EnumChildWindows goes down to
  // nested children as well, so no recursion is needed here.
  for (HWND top : tops) {
    SendToWindow(top, post);
    EnumChildWindows(top, SendToWindow, post);
  }
}

// Guards the calls that change the style on purpose. UnRegisterStyle does not use it, since a
// style may be freed on another thread; StyleChanged posts its messages in that case.
void CheckMainThread() {
  if (TThread::CurrentThreadId() != MainThreadID())
    throw EInvalidOperation(u"Styles are changed on the main thread only");
}

}  // namespace

// --- TCustomStyleServices ---

TCustomStyleServices::TCustomStyleServices() = default;
TCustomStyleServices::~TCustomStyleServices() = default;

// Takes the style out of the manager while the object is still whole: here virtual calls such as
// IsSystemStyle reach the derived class, which they would not from the base destructor. Without
// this step the style list, and perhaps the active pointer, would keep pointing at freed memory.
void TCustomStyleServices::BeforeDestruction() {
  TObject::BeforeDestruction();
  if (!IsSystemStyle()) TStyleManager::UnRegisterStyle(this);
}

// A sheet that brings no system colours of its own shares the default table. The reference may
// point into this style's sheet, so it must not be kept beyond the style or a reload.
const TSysColorTable& TCustomStyleServices::SystemColors() const {
  return fSheet.HasSysColors ? fSheet.SysColors : DefaultSysColorTable();
}

// Turns a system colour constant into this style's RGB value. Plain RGB values are not negative
// and pass through unchanged, as do the markers clDefault and clNone. For the rest the low byte is
// the index into the table, and an index past its end gives 0, black.
TColor TCustomStyleServices::GetSystemColor(TColor color) const {
  if (color >= 0 || color == clDefault || color == clNone) return color;
  Integer i = color & 0xFF;
  return i < kSysColorCount ? static_cast<TColor>(SystemColors()[i]) : 0;
}

TColor TCustomStyleServices::GetStyleColor(TStyleColor color) const {
  if (color < 0 || color >= scStyleColorCount) return clNone;
  TColor c = fSheet.StyleColors[color];
  // The fallback table holds system colours, so a style that sets only its system colours still
  // tints the style colours it leaves out.
  return GetSystemColor(c == clNone ? kDefaultStyleColors[color] : c);
}

TColor TCustomStyleServices::GetStyleFontColor(TStyleFont font) const {
  if (font < 0 || font >= sfStyleFontCount) return clNone;
  TColor c = fSheet.FontColors[font];
  return GetSystemColor(c == clNone ? DefaultFontColor(font) : c);
}

namespace {
// The entries that answer for an element part in a state, the most specific first (no
// allocation: painting asks for them several times per element).
struct TChain {
  // Points into the sheet's own entries, so a chain must not outlive the sheet or a LoadFromStream
  // that replaces it. Four slots match the four keys tried in Chain.
  const TStyleElementEntry* Items[4] = {};
  size_t Count = 0;
  const TStyleElementEntry* const* begin() const { return Items; }
  const TStyleElementEntry* const* end() const { return Items + Count; }
};
TChain Chain(const TStyleSheet& sheet, const TThemedElementDetails& d) {
  TChain out;
  if (sheet.Elements.empty()) return out;
  // In these keys -1 stands for any part or any state. The part counts for more than the state:
  // for Tab part 10 in state 3 the entry Tab.10.* comes before Tab.*.3. Keys without an entry are
  // skipped, so the chain may be shorter than four or empty.
  for (auto key : {std::tuple<Integer, Integer, Integer>{d.Element, d.Part, d.State}, {d.Element, d.Part, -1},
                   {d.Element, -1, d.State}, {d.Element, -1, -1}}) {
    auto it = sheet.Elements.find(key);
    if (it != sheet.Elements.end()) out.Items[out.Count++] = &it->second;
  }
  return out;
}
}  // namespace

// Each colour is looked up separately, so entries complete one another. In the system style
// Button.1.4 sets fill, border and text but no glyph colour, and the search goes on to Button.*.*,
// which answers clBtnText.
bool TCustomStyleServices::GetElementColor(const TThemedElementDetails& details, TElementColor elementColor,
                                           TColor& color) const {
  color = clNone;
  if (elementColor < 0 || elementColor >= ecElementColorCount) return false;
  for (const auto* e : Chain(fSheet, details)) {
    // An explicit "none" ends the search with false. Button.4.* has fill none, so the clBtnFace of
    // Button.*.* must not show through. The caller cannot tell this from a colour no entry
    // mentions, since both give false and clNone.
    if ((elementColor == ecFillColor && e->NoFill) || (elementColor == ecBorderColor && e->NoBorder)) return false;
    if (e->Colors[elementColor] != clNone) {
      color = GetSystemColor(e->Colors[elementColor]);
      return true;
    }
  }
  return false;
}

// Always gives a colour to draw with, also where the style says "none". Code that must leave out a
// fill or a border therefore checks NoFill and NoBorder itself, as DoDrawElement does.
TColor TCustomStyleServices::ResolvedColor(const TThemedElementDetails& details, TElementColor elementColor) const {
  TColor c = clNone;
  if (GetElementColor(details, elementColor, c)) return c;
  switch (elementColor) {
    case ecBorderColor:
      return GetSystemColor(clBtnShadow);
    case ecTextColor:
    case ecGlyphColor:
      return GetSystemColor(clBtnText);
    default:
      return GetSystemColor(clBtnFace);
  }
}

// Generates one overload per themed enumeration. A value outside the table gives part 0 and state
// 0 with the right element, so drawing still finds the element's catch-all entry.
#define PM_DETAILS_IMPL(Type, Element, Table)                                                     \
  TThemedElementDetails TCustomStyleServices::GetElementDetails(Type detail) const {              \
    if (detail < 0 || static_cast<size_t>(detail) >= std::size(k##Element##Rows)) return {te##Element, 0, 0}; \
    return {te##Element, k##Element##Rows[detail].Part, k##Element##Rows[detail].State};          \
  }
PM_THEMED_ENUMS(PM_DETAILS_IMPL)
#undef PM_DETAILS_IMPL

bool TCustomStyleServices::DrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r,
                                       const TRect* clipRect, Integer dpi) {
  // False means nothing was drawn, which lets a caller paint in its own way while the style is
  // switched off.
  if (!dc || !Enabled()) return false;
  return DoDrawElement(dc, details, r, clipRect, dpi);
}

bool TCustomStyleServices::DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r,
                                         const TRect* clipRect, Integer dpi) {
  // Saved before the clip is narrowed, so the RestoreDC at the end puts back the caller's clip
  // region along with the selected objects.
  Integer saved = SaveDC(dc);
  if (clipRect) IntersectClipRect(dc, clipRect->Left, clipRect->Top, clipRect->Right, clipRect->Bottom);
  // The most specific entry that says anything about the fill decides: none, a gradient or
  // a colour; one that says nothing of it lets a wider one speak.
  const TStyleElementEntry* fill = nullptr;
  for (const auto* e : Chain(fSheet, details))
    if (e->NoFill || e->Colors[ecFillColor] != clNone || e->Colors[ecGradientColor1] != clNone) {
      fill = e;
      break;
    }
  bool noBorder = false;
  // Decided separately from the fill: the first entry that speaks of the border, by a colour or by
  // "none", wins. A specific border colour thus overrides a wider "border none", as ComboBox.1.*
  // does the other way round.
  for (const auto* e : Chain(fSheet, details)) {
    if (e->Colors[ecBorderColor] != clNone) break;
    if (e->NoBorder) {
      noBorder = true;
      break;
    }
  }
  // Radio buttons are round: their fill and border make a circle in the box.
  if (details.Element == teButton && details.Part == 2 && !r.IsEmpty()) {
    const bool filled = !fill || !fill->NoFill;
    TColor face = ResolvedColor(details, ecFillColor);
    // A circle is filled with one flat colour, so an entry that has only a gradient lends its
    // first colour.
    if (fill && filled)
      face = GetSystemColor(fill->Colors[fill->Colors[ecFillColor] != clNone ? ecFillColor : ecGradientColor1]);
    // The null brush and null pen are stock objects; `filled` and `noBorder` remember which of the
    // two were really created and must be deleted.
    HBRUSH brush = filled ? CreateSolidBrush(static_cast<COLORREF>(face)) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HPEN pen = noBorder ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                        : CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ResolvedColor(details, ecBorderColor)));
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
    DrawGlyph(dc, GlyphOf(details), r, static_cast<COLORREF>(ResolvedColor(details, ecGlyphColor)));
    // Puts the old brush and pen back before the deletions below, because a GDI object must not be
    // deleted while it is selected into a DC.
    RestoreDC(dc, saved);
    if (filled) DeleteObject(brush);
    if (!noBorder) DeleteObject(pen);
    return true;
  }
  // The gradient is tested first, so an entry with both a gradient and a fill colour shows the
  // gradient here.
  if (fill && fill->Colors[ecGradientColor1] != clNone) {
    TRIVERTEX v[2];
    v[0].x = r.Left, v[0].y = r.Top, v[1].x = r.Right, v[1].y = r.Bottom;
    for (int i = 0; i < 2; ++i) {
      COLORREF c = static_cast<COLORREF>(GetSystemColor(fill->Colors[ecGradientColor1 + i]));
      // The vertex channels are 16 bits wide, so the 8-bit value moves to the high byte: the #F8
      // of Grid.6.* becomes 0xF800.
      v[i].Red = static_cast<uint16_t>(GetRValue(c) << 8);
      v[i].Green = static_cast<uint16_t>(GetGValue(c) << 8);
      v[i].Blue = static_cast<uint16_t>(GetBValue(c) << 8);
    }
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  } else if (!fill || !fill->NoFill) {
    // The chosen entry has neither "none" nor a gradient at this point, so its fill colour is set.
    // With no entry at all ResolvedColor supplies the button face.
    TColor c = fill ? GetSystemColor(fill->Colors[ecFillColor]) : ResolvedColor(details, ecFillColor);
    Fill(dc, r, static_cast<COLORREF>(c));
  }
  // Drawn over the fill, on the outermost pixels inside the rectangle; the glyph comes last so
  // that neither can cover it.
  if (!noBorder && !r.IsEmpty()) {
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ResolvedColor(details, ecBorderColor)));
    ::FrameRect(dc, r, b);
    DeleteObject(b);
  }
  DrawGlyph(dc, GlyphOf(details), r, static_cast<COLORREF>(ResolvedColor(details, ecGlyphColor)));
  RestoreDC(dc, saved);
  return true;
}

bool TCustomStyleServices::DrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r,
                                    TTextFormat flags, TColor color, Integer dpi) {
  TStyleTextOptions options;
  // clNone means the element's own text colour: the option flag stays clear and DoDrawText asks
  // the sheet. Any other value, system colours included, overrides the sheet.
  if (color != clNone) {
    options.Flags = 1 << stfTextColor;
    options.TextColor = color;
  }
  return DrawText(dc, details, text, r, flags, options, dpi);
}

bool TCustomStyleServices::DrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r,
                                    TTextFormat flags, const TStyleTextOptions& options, Integer dpi) {
  if (!dc || !Enabled()) return false;
  return DoDrawText(dc, details, text, r, flags, options, dpi);
}

bool TCustomStyleServices::DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r,
                                      TTextFormat flags, const TStyleTextOptions& options, Integer dpi) {
  TColor color = (options.Flags & (1 << stfTextColor)) ? GetSystemColor(options.TextColor)
                                                        : ResolvedColor(details, ecTextColor);
  // The text colour and background mode belong to the caller's DC and are put back by RestoreDC;
  // the font already selected there is the one used.
  Integer saved = SaveDC(dc);
  SetTextColor(dc, static_cast<COLORREF>(color));
  SetBkMode(dc, TRANSPARENT);
  String s = text;
  DrawTextW(dc, s, r, TextFormatToDrawTextFlags(flags));
  RestoreDC(dc, saved);
  return true;
}

bool TCustomStyleServices::DrawIcon(HDC dc, const TThemedElementDetails& details, const TRect& r,
                                    TCustomImageList* images, Integer index) {
  if (!dc || !Enabled() || !images || index < 0 || index >= images->Count()) return false;
  // A temporary canvas borrows the caller's DC and gives it back before it is freed. The image is
  // centred: 16 pixels in a width of 24 start 4 from the left. One larger than the rectangle
  // sticks out on both sides, as nothing clips it here.
  auto canvas = NewOwned<TCanvas>();
  canvas->SetHandle(dc);
  images->Draw(canvas.get(), r.Left + (r.Width() - images->Width()) / 2, r.Top + (r.Height() - images->Height()) / 2,
               index);
  canvas->SetHandle(nullptr);
  return true;
}

// Has the parent paint itself into the child's DC, so that a child with see-through parts seems to
// lie on it. `bounds` is in the child's client coordinates and defaults to the whole client area.
// With onlyIfTransparent an element known to be opaque gives false and draws nothing; without
// details that test is skipped.
bool TCustomStyleServices::DrawParentBackground(HWND window, HDC target, const TThemedElementDetails* details,
                                                bool onlyIfTransparent, const TRect* bounds) {
  if (!target || !Enabled()) return false;
  if (onlyIfTransparent && details && !HasTransparentParts(*details)) return false;
  HWND parent = GetParent(window);
  if (!parent) return false;
  TRect r;
  if (bounds) {
    r = *bounds;
  } else {
    ::GetClientRect(window, &r);
  }
  // The child's client corner expressed in the parent's client coordinates: a child at (10, 20) in
  // its parent gives (10, 20).
  TPoint origin;
  ::ClientToScreen(window, &origin);
  ::ScreenToClient(parent, &origin);
  Integer saved = SaveDC(target);
  IntersectClipRect(target, r.Left, r.Top, r.Right, r.Bottom);
  // A base coat in the parent's colour, in case its handlers below leave some of the area
  // unpainted. It has to come before the origin is moved, because `r` is in the child's
  // coordinates.
  if (TWinControl* p = FindControl(parent)) Fill(target, r, static_cast<COLORREF>(ColorToRGB(p->Color())));
  TPoint org;
  GetWindowOrgEx(target, &org);
  // Shifts the origin so that the parent can draw in its own coordinates: with an origin of (10,
  // 20) its point (10, 20) lands on the child's (0, 0). The clip set above stays where it is,
  // since a clip region is kept in device units.
  SetWindowOrgEx(target, org.X + origin.X, org.Y + origin.Y, nullptr);
  constexpr LPARAM kPrfClient = 0x4;
  SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(target), 0);
  SendMessage(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target), kPrfClient);
  RestoreDC(target, saved);
  return true;
}

bool TCustomStyleServices::PaintBorder(TWinControl* control, bool eraseLRCorner, HDC windowDC) {
  if (!control || !windowDC || !Enabled() || !control->HandleAllocated()) return false;
  HWND h = control->Handle();
  Cardinal style = static_cast<Cardinal>(GetWindowLong(h, GWL_STYLE));
  Cardinal exStyle = static_cast<Cardinal>(GetWindowLong(h, GWL_EXSTYLE));
  // Two pixels for a client edge, which wins if both styles are set, one for a plain border. With
  // neither there is nothing to paint and the answer is false.
  Integer width = (exStyle & WS_EX_CLIENTEDGE) ? 2 : (style & WS_BORDER) ? 1 : 0;
  if (width == 0) return false;
  TRect wr;
  GetWindowRect(h, &wr);
  // Window coordinates with the corner at zero, as a window DC uses; GetWindowRect gives screen
  // coordinates.
  TRect r = Rect(0, 0, wr.Width(), wr.Height());
  TThemedElementDetails d = GetElementDetails(!control->Enabled()   ? teEditBorderNoScrollDisabled
                                              : GetFocus() == h     ? teEditBorderNoScrollFocused
                                                                    : teEditBorderNoScrollNormal);
  HBRUSH border = CreateSolidBrush(static_cast<COLORREF>(ResolvedColor(d, ecBorderColor)));
  ::FrameRect(windowDC, r, border);
  DeleteObject(border);
  // The second ring of a client edge takes the edit's fill colour, so it looks like part of the
  // client area and the visible border stays one pixel wide.
  if (width > 1) {
    HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(ResolvedColor(d, ecFillColor)));
    ::FrameRect(windowDC, Rect(1, 1, r.Right - 1, r.Bottom - 1), fill);
    DeleteObject(fill);
  }
  // The corner between two scroll bars belongs to neither of them. In a 200 by 100 window with a 2
  // pixel border and a 17 by 17 arrow box it covers (181, 81) to (198, 98).
  if (eraseLRCorner && (style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    TSize box = DefaultSize(GetElementDetails(tsArrowBtnDownNormal));
    Fill(windowDC, Rect(r.Right - width - box.cx, r.Bottom - width - box.cy, r.Right - width, r.Bottom - width),
         static_cast<COLORREF>(ResolvedColor(GetElementDetails(tsSizeBoxRightAlign), ecFillColor)));
  }
  return true;
}

// Has the window paint its own frame through WM_NCPAINT, with 1 standing for the whole frame
// rather than a region. True means the message was sent, not that a border was drawn.
bool TCustomStyleServices::PaintBorder(TWinControl* control, bool eraseLRCorner) {
  if (!control || !Enabled() || !control->HandleAllocated()) return false;
  HWND h = control->Handle();
  {
    std::lock_guard g(M().Lock);
    // A window already in the set is in the middle of such a request, so a call from within its
    // own WM_NCPAINT handler returns false instead of recursing without end.
    if (!M().BorderPaints.insert(h).second) return false;
  }
  // Takes the window out again even if a handler throws; otherwise later requests for this handle
  // would be refused. The lock is held only for the set, not while the message runs.
  TScopeExit painted([&] {
    std::lock_guard g(M().Lock);
    M().BorderPaints.erase(h);
  });
  SendMessage(h, WM_NCPAINT, 1, 0);
  return true;
}

bool TCustomStyleServices::GetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                                                 TRect& contentRect) {
  return DoGetElementContentRect(dc, details, bounds, contentRect);
}

bool TCustomStyleServices::DoGetElementContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds,
                                                   TRect& contentRect) {
  TRect inset;
  bool found = false;
  // The first entry with a content margin supplies all four sides; margins of several entries are
  // not mixed.
  for (const auto* e : Chain(fSheet, details))
    if (e->HasContent) {
      inset = e->Content;
      found = true;
      break;
    }
  if (!found) {
    TColor border = clNone;
    // Without a margin the content starts inside the border: one pixel in where a border colour is
    // set, none where the border is "none" or unmentioned.
    Integer b = GetElementColor(details, ecBorderColor, border) ? 1 : 0;
    inset = Rect(b, b, b, b);
  }
  // A margin of 3 on each side turns (0, 0, 75, 25) into (3, 3, 72, 22). Bounds only 4 wide would
  // give left 3 and right 1, so the checks below pull right back to 3 and leave an empty
  // rectangle, not an inverted one.
  contentRect = Rect(bounds.Left + inset.Left, bounds.Top + inset.Top, bounds.Right - inset.Right,
                     bounds.Bottom - inset.Bottom);
  if (contentRect.Right < contentRect.Left) contentRect.Right = contentRect.Left;
  if (contentRect.Bottom < contentRect.Top) contentRect.Bottom = contentRect.Top;
  return true;
}

bool TCustomStyleServices::GetElementSize(HDC dc, const TThemedElementDetails& details, TElementSize elementSize,
                                          TSize& size, Integer dpi) {
  size = DefaultSize(details);
  for (const auto* e : Chain(fSheet, details))
    if (e->Size.cx > 0 || e->Size.cy > 0) {
      size = e->Size;
      break;
    }
  // Sizes are written for 96 dpi. MulDiv rounds to the nearest, so 13 at 144 dpi is 19.5 and
  // becomes 20. A dpi of 0 leaves the size as it is.
  if (dpi > 0 && dpi != 96) size = {MulDiv(size.cx, dpi, 96), MulDiv(size.cy, dpi, 96)};
  return size.cx > 0 || size.cy > 0;
}

// The nearest entry with something to say decides: an explicit transparency setting first, then
// "fill none" as see-through or a fill colour as opaque. If none of them says anything the element
// counts as opaque.
bool TCustomStyleServices::HasTransparentParts(const TThemedElementDetails& details) const {
  for (const auto* e : Chain(fSheet, details)) {
    if (e->Transparent >= 0) return e->Transparent == 1;
    if (e->NoFill) return true;
    if (e->Colors[ecFillColor] != clNone) return false;
  }
  return false;
}

bool TCustomStyleServices::GetTextExtent(HDC dc, const TThemedElementDetails& details, const String& text,
                                         TTextFormat flags, const TRect* boundingRect, TRect& extentRect) {
  extentRect = boundingRect ? *boundingRect : TRect{};
  LOGFONTW font;
  // Measures with the font selected in the DC, so the caller must select the font it will draw
  // with. If this fails the extent is already set to the bounding rectangle, or to zero.
  if (!dc || !GetDCLogFont(dc, font)) return false;
  String s = text;
  UINT dt = TextFormatToDrawTextFlags(flags) | DT_CALCRECT;
  // Without a bounding rectangle the width is zero, and wrapping to it would break the text at
  // every chance; it is measured unwrapped instead.
  if (!boundingRect) dt &= ~static_cast<UINT>(DT_WORDBREAK);
  DrawTextMeasured(nullptr, font, 0, s, extentRect, dt);
  return true;
}

// --- The system style and the custom style ---

TSystemStyle::TSystemStyle() {
  // The text is parsed by the same reader as a style file. The - 1 leaves out the string's
  // terminating zero, which is not part of the sheet.
  ReadStyleSheet(reinterpret_cast<const uint8_t*>(kSystemStyleText), sizeof(kSystemStyleText) - 1, u"system style",
                 fSheet);
}

bool TSystemStyle::Enabled() const {
  // Read under the lock for each element drawn; a custom style does not share this switch.
  std::lock_guard g(M().Lock);
  return M().SystemEnabled;
}

void TCustomStyle::LoadFromFile(const String& fileName) {
  TOwned<TFileStream> f = NewOwned<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(f.get(), fileName);
}

void TCustomStyle::LoadFromStream(TStream* stream, const String& source) {
  // Reading stops once more than 1048576 bytes have come in, so an endless stream cannot fill the
  // memory. The surplus is kept so that the reader sees a size above the limit.
  constexpr Int64 kMax = 1 << 20;
  std::vector<uint8_t> bytes;
  uint8_t buffer[8192];
  for (;;) {
    Int64 n = stream->Read(buffer, sizeof(buffer));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (static_cast<Int64>(bytes.size()) > kMax) break;  // the reader names it
  }
  // Parsed into a separate sheet and moved in only at the end: if the reader throws, the style
  // keeps the sheet it had. Windows are not told here, so reloading the active style needs a
  // change broadcast before it shows.
  TStyleSheet sheet;
  ReadStyleSheet(bytes.data(), bytes.size(), source, sheet);
  fSheet = std::move(sheet);
}

bool TCustomStyle::IsValidStyle(const String& fileName) {
  try {
    // Loads into a throwaway style that is never registered, so the check leaves the manager's
    // list as it was. Any Exception counts as invalid, also one for a file that cannot be opened.
    auto style = NewOwned<TCustomStyle>();
    style->LoadFromFile(fileName);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TCustomStyle::InitStyleAPI() {
  std::lock_guard g(M().Lock);
  M().StyleAPI = true;
}
void TCustomStyle::FinalizeStyleAPI() {
  std::lock_guard g(M().Lock);
  M().StyleAPI = false;
}
bool TCustomStyle::StyleAPIInitialized() {
  std::lock_guard g(M().Lock);
  return M().StyleAPI;
}

// --- The style hooks registry ---

namespace {
// Hook classes by exact control class, each with the number of times it was registered. A lookup
// for a derived control class does not find its parent's hooks. The lock is separate from the
// manager's.
struct THookRegistry {
  std::mutex Lock;
  std::map<TClass, std::vector<std::pair<TStyleHookClass, Integer>>> Hooks;
};
THookRegistry& Hooks() {
  static THookRegistry r;
  return r;
}
}  // namespace

namespace {
// Moves on with each registration and each matching unregistration, so a caller can compare two
// readings instead of taking the registry's lock.
std::atomic<uint32_t> gStyleHookGeneration{1};
}
uint32_t StyleHookGeneration() { return gStyleHookGeneration.load(std::memory_order_relaxed); }

void TCustomStyleEngine::RegisterStyleHook(TClass controlClass, TStyleHookClass hookClass) {
  if (!controlClass || !hookClass) throw EStyleEngineException(u"A style hook needs a control class and a hook class");
  ++gStyleHookGeneration;
  std::lock_guard g(Hooks().Lock);
  auto& list = Hooks().Hooks[controlClass];
  // Registering the same pair again only raises its count, so two units can both register it and
  // the hook stays until both have taken it back. A new class goes to the end, which keeps the
  // list in order of registration.
  for (auto& [hook, count] : list)
    if (hook == hookClass) return void(++count);
  list.emplace_back(hookClass, 1);
}

void TCustomStyleEngine::UnRegisterStyleHook(TClass controlClass, TStyleHookClass hookClass) {
  std::lock_guard g(Hooks().Lock);
  auto it = Hooks().Hooks.find(controlClass);
  if (it != Hooks().Hooks.end()) {
    auto& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h)
      if (h->first == hookClass) {
        ++gStyleHookGeneration;
        // Erasing may make `h` and then `it` invalid, which is why the function returns at once
        // instead of continuing the loop.
        if (--h->second == 0) list.erase(h);
        if (list.empty()) Hooks().Hooks.erase(it);
        return;
      }
  }
  // Unregistering more often than registered is harmless: a unit finalised twice must not fail.
}

Integer TCustomStyleEngine::StyleHookCount(TClass controlClass, TStyleHookClass hookClass) {
  std::lock_guard g(Hooks().Lock);
  auto it = Hooks().Hooks.find(controlClass);
  if (it == Hooks().Hooks.end()) return 0;
  for (const auto& [hook, count] : it->second)
    if (hook == hookClass) return count;
  return 0;
}

// Hands out a copy in order of registration, each class once whatever its count, so the caller can
// walk it without the lock.
std::vector<TStyleHookClass> TCustomStyleEngine::StyleHooks(TClass controlClass) {
  std::lock_guard g(Hooks().Lock);
  std::vector<TStyleHookClass> out;
  auto it = Hooks().Hooks.find(controlClass);
  if (it != Hooks().Hooks.end())
    for (const auto& h : it->second) out.push_back(h.first);
  return out;
}

// --- The manager ---

TCustomStyleServices* TStyleManager::ActiveStyle() {
  // The usual path takes no lock. The pointer is null only before the first use and after
  // FinalizeThemes; then the locked path below creates the system style and makes it active.
  if (TCustomStyleServices* active = M().ActiveSeen.load(std::memory_order_acquire)) return active;
  std::lock_guard g(M().Lock);
  SystemLocked();
  return M().Active;
}

TCustomStyleServices* TStyleManager::SystemStyle() {
  std::lock_guard g(M().Lock);
  return SystemLocked();
}

// Null selects the system style. A style not yet known is added to the list without the check for
// duplicate names that RegisterStyle makes, and the caller still owns it. The broadcast goes out
// even if the style was active already.
void TStyleManager::SetStyle(TCustomStyleServices* style) {
  CheckMainThread();
  {
    std::lock_guard g(M().Lock);
    auto& m = M();
    if (!style) style = SystemLocked();
    SystemLocked();
    if (std::find(m.Styles.begin(), m.Styles.end(), style) == m.Styles.end()) m.Styles.push_back(style);
    m.SetActive(style);
  }
  // Outside the block, so the lock is free while the windows handle the change.
  StyleChanged();
}

void TStyleManager::SetStyle(const String& name) {
  TCustomStyleServices* s = Style(name);
  if (!s) throw EStyleEngineException(u"Style '" + name + u"' not found");
  SetStyle(s);
}

bool TStyleManager::TrySetStyle(const String& name, bool) {
  TCustomStyleServices* s = Style(name);
  if (!s) return false;
  SetStyle(s);
  return true;
}

TCustomStyleServices* TStyleManager::LoadFromFile(const String& fileName) {
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  style->LoadFromFile(fileName);
  // Throws if the name is taken; the owning pointer then frees the style. Only a registered style
  // enters Owned, and from there on the manager frees it, so the returned pointer is only
  // borrowed.
  RegisterStyle(style.get());
  std::lock_guard g(M().Lock);
  M().Owned.insert(style.get());
  return style.release();
}

void TStyleManager::RegisterStyle(TCustomStyleServices* style) {
  if (!style) return;
  std::lock_guard g(M().Lock);
  auto& m = M();
  SystemLocked();
  // Registering the same object twice does nothing. This test comes first, because the name check
  // below would otherwise find the style's own name and throw.
  if (std::find(m.Styles.begin(), m.Styles.end(), style) != m.Styles.end()) return;
  for (auto* s : m.Styles)
    if (SameText(s->Name(), style->Name()))
      throw EStyleEngineException(u"Style '" + style->Name() + u"' already registered");
  m.Styles.push_back(style);
}

// Also reached from a style's BeforeDestruction. Unknown styles are ignored, and the system style
// cannot be removed.
void TStyleManager::UnRegisterStyle(TCustomStyleServices* style) {
  bool wasActive = false, owned = false;
  {
    std::lock_guard g(M().Lock);
    auto& m = M();
    if (!style || style == m.System) return;
    auto it = std::find(m.Styles.begin(), m.Styles.end(), style);
    if (it == m.Styles.end()) return;
    // The style leaves the list before it is freed below: freeing it calls this function again
    // through BeforeDestruction, and that second call must find nothing and return.
    m.Styles.erase(it);
    owned = m.Owned.erase(style) > 0;
    if (m.Active == style) {
      m.SetActive(m.System);
      wasActive = true;
    }
  }
  // Windows are moved to the system style before the old one is freed, and both steps run without
  // the lock.
  if (wasActive) StyleChanged();
  if (owned) FreeObj(style);
}

// Names are compared without regard to case. Null means no such style; a style found still belongs
// to its owner.
TCustomStyleServices* TStyleManager::Style(const String& name) {
  std::lock_guard g(M().Lock);
  SystemLocked();
  for (auto* s : M().Styles)
    if (SameText(s->Name(), name)) return s;
  return nullptr;
}

std::vector<String> TStyleManager::StyleNames() {
  std::lock_guard g(M().Lock);
  SystemLocked();
  std::vector<String> out;
  for (auto* s : M().Styles) out.push_back(s->Name());
  return out;
}

bool TStyleManager::IsCustomStyleActive() { return !ActiveStyle()->IsSystemStyle(); }

// A custom style counts as srCustom whatever the system style's switch says; the switch only
// chooses between srSystem and srOff.
TStyleRegime TStyleManager::Regime() {
  TCustomStyleServices* s = ActiveStyle();
  return !s->IsSystemStyle() ? srCustom : s->Enabled() ? srSystem : srOff;
}

void TStyleManager::SetSystemStyleEnabled(bool value) {
  CheckMainThread();
  bool changed = false;
  {
    std::lock_guard g(M().Lock);
    changed = M().SystemEnabled != value;
    M().SystemEnabled = value;
    // With a custom style active the new value is stored but changes nothing on screen, so no
    // broadcast is made.
    changed = changed && M().Active == SystemLocked();
  }
  if (changed) StyleChanged();
}

TSystemHooks TStyleManager::SystemHooks() {
  std::lock_guard g(M().Lock);
  return M().Hooks;
}
void TStyleManager::SetSystemHooks(TSystemHooks value) {
  std::lock_guard g(M().Lock);
  M().Hooks = value;
}

TCustomStyleEngineClass TStyleManager::EngineClass() {
  std::lock_guard g(M().Lock);
  return M().EngineClassSet ? M().EngineClass : TStyleEngine::StaticClass();
}

// Null is accepted and turns the engine off. Pointers obtained from Engine before this call are no
// longer valid, as the old engine is freed; the next call to Engine creates one of the new class.
void TStyleManager::SetEngineClass(TCustomStyleEngineClass value) {
  if (value && !value->InheritsFrom(TCustomStyleEngine::StaticClass()))
    throw EStyleEngineException(value->ClassName() + u" is not a style engine class");
  TCustomStyleEngine* old = nullptr;
  {
    std::lock_guard g(M().Lock);
    old = std::exchange(M().Engine, nullptr);
    M().EngineClass = value;
    M().EngineClassSet = true;
  }
  FreeObj(old);
}

TCustomStyleEngine* TStyleManager::Engine() {
  std::lock_guard g(M().Lock);
  auto& m = M();
  TCustomStyleEngineClass cls = m.EngineClassSet ? m.EngineClass : TStyleEngine::StaticClass();
  // Created on the first request and kept until the class is set again or FinalizeThemes runs. The
  // manager owns it. With the class set to null the answer is null.
  if (!m.Engine && cls) m.Engine = static_cast<TCustomStyleEngine*>(cls->Create());
  return m.Engine;
}

Integer TStyleManager::ChangeCount() {
  std::lock_guard g(M().Lock);
  return M().Changes;
}

TCustomStyleServices* StyleServices() { return TStyleManager::ActiveStyle(); }

// Asking for the system style is enough: it is created, listed and, if no other is active, made
// active.
void InitializeThemes() { (void)TStyleManager::SystemStyle(); }

void FinalizeThemes() {
  std::vector<TCustomStyleServices*> owned;
  TCustomStyleServices* system = nullptr;
  TCustomStyleEngine* engine = nullptr;
  {
    std::lock_guard g(M().Lock);
    auto& m = M();
    owned.assign(m.Owned.begin(), m.Owned.end());
    // The lists are emptied before anything is freed, so the UnRegisterStyle call each dying style
    // makes finds nothing and triggers neither a second free nor a broadcast to the windows.
    m.Owned.clear();
    m.Styles.clear();
    system = std::exchange(m.System, nullptr);
    // Clears the lock-free copy too. A later call to ActiveStyle builds a new system style instead
    // of returning the freed one.
    m.SetActive(nullptr);
    engine = std::exchange(m.Engine, nullptr);
    m.EngineClassSet = false;
    m.SystemEnabled = true;
  }
  {
    std::lock_guard g(Hooks().Lock);
    Hooks().Hooks.clear();
  }
  // Only styles loaded by the manager are freed; those registered by other code remain with their
  // owners.
  for (auto* s : owned) FreeObj(s);
  FreeObj(system);
  FreeObj(engine);
  // Puts the default colours back behind ColorToRGB, so colours asked for afterwards no longer
  // come from a style that is gone.
  SetSysColorTable(DefaultSysColorTable());
}
