// The menu session: an open popup menu, or a form's main menu bar with its drop-down, shown
// as non-activating popup windows of the class "#32768", one per open level. While it runs,
// keys go to the session (the focus stays where it was) and a press outside ends it; choosing
// an item ends it and posts the item's WM_COMMAND.
#include <algorithm>

#include "sys/system/ScopeExit.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/gfx/TextMeasure.h"

namespace {

// Windows gives its own menu windows this class name, so code that looks for open menus by class
// finds these as well.
const Char* const kMenuClass = u"#32768";

// Scales a size given for 96 pixels per inch to the screen, where adding 48, half of 96, rounds to
// the nearest pixel. At 144 pixels per inch Px(5) is (720 + 48) / 96 = 8.
Integer Px(Integer v) { return (v * GuiBackend().ScreenPixelsPerInch() + 48) / 96; }

// The font object is only a helper: its LOGFONTW is copied out before it is freed. Without a
// Screen the description is that of a newly made TFont.
LOGFONTW MenuLogFont(bool bold) {
  TFont* font = New<TFont>();
  if (TScreen* s = Screen()) font->Assign(s->MenuFont());
  if (bold) font->SetStyle(font->Style() | (1 << fsBold));
  LOGFONTW lf = font->LogFont();
  FreeObj(font);
  return lf;
}

// A canvas over a DC it does not own.
class TDCCanvas {
 public:
  explicit TDCCanvas(HDC dc) : fCanvas(New<TCanvas>()) { fCanvas->SetHandle(dc); }
  TCanvas* operator->() const { return fCanvas.get(); }

 private:
  struct TUnbind {
    TDCCanvas* Owner;
    void operator()() const { Owner->fCanvas->SetHandle(nullptr); }
  };
  TFreedAtScopeEnd<TCanvas> fCanvas;
  // Declared after fCanvas, so it is destroyed first: the canvas lets go of the DC while it still
  // exists, and is freed without one.
  TScopeExit<TUnbind> fUnbind{TUnbind{this}};
};

// An item opens only when it is enabled and has at least one visible child. OpenSub and DropBar
// test this before OnClick runs, so an item that fills itself in OnClick needs a visible child
// beforehand.
bool Openable(TMenuItem* item) {
  if (!item->Enabled()) return false;
  for (Integer i = 0; i < item->Count(); ++i)
    if (item->Items(i)->Visible()) return true;
  return false;
}

// Pixel sizes, already scaled to the screen. Layout and painting each call Measure for them, so a
// changed size has to be changed there for both to agree.
struct TMenuMetrics {
  Integer Border, Gutter, Arrow, ShortCutGap, ItemHeight, LineHeight, ColumnGap;
  Integer BarHeight, BarPadding;
};

TMenuMetrics Measure() {
  TMenuMetrics m;
  Integer text = TextMeasurer()->Metrics(MenuLogFont(false)).Height;
  m.Border = Px(2);
  m.Gutter = Px(24);
  m.Arrow = Px(20);
  m.ShortCutGap = Px(24);
  m.ItemHeight = text + Px(6);
  m.LineHeight = Px(9);
  m.ColumnGap = Px(5);
  m.BarHeight = GetSystemMetrics(SM_CYMENU);
  m.BarPadding = Px(6);
  return m;
}

// The width of left gutter, caption and arrow space, plus gap and text for a shortcut. At 96
// pixels per inch a caption of 60 with a shortcut of 40 needs 24 + 60 + 20 + 24 + 40 = 168. A
// default item is measured in bold because PaintLevel draws it so.
Integer ItemWidth(TMenuItem* item, const TMenuMetrics& m) {
  if (item->IsLine()) return m.Gutter + m.Arrow;
  Integer w = m.Gutter + TextMeasurer()->TextWidth(MenuLogFont(item->Default()), StripHotkey(item->Caption())) + m.Arrow;
  if (item->ShortCut() != scNone)
    w += m.ShortCutGap + TextMeasurer()->TextWidth(MenuLogFont(false), ShortCutToText(item->ShortCut()));
  return w;
}

// One open window of the session. Items and Rects run in parallel and Selected indexes both, with
// -1 for no highlight. The items are borrowed from the menu's tree, which is why
// MenuSessionItemGone has to end the session before one of them goes.
struct TLevel {
  TMenuItem* Parent = nullptr;
  HWND Wnd = 0;
  std::vector<TMenuItem*> Items;
  std::vector<TRect> Rects;       // client coordinates
  std::vector<Integer> BarLines;  // x of the lines between columns at mbBarBreak
  TSize Size;
  Integer Selected = -1;
};

// Lays the visible children out in columns, a new one at each Break.
void LayoutLevel(TLevel& l, TMenuPresenter* presenter) {
  TMenuMetrics m = Measure();
  l.Items.clear(), l.Rects.clear(), l.BarLines.clear();
  for (Integer i = 0; i < l.Parent->Count(); ++i)
    if (l.Parent->Items(i)->Visible()) l.Items.push_back(l.Parent->Items(i));
  // `column` is the index of the current column's first item, `width` its widest item so far, and
  // `bottom` the lowest edge over all columns.
  Integer x = m.Border, y = m.Border, bottom = m.Border, column = 0, width = 0;
  // A rectangle is first stored with no width, since the widest item is known only at the column's
  // end. This then gives every item of the column the same right edge, so the highlight spans the
  // column.
  auto endColumn = [&](size_t upTo) {
    for (size_t j = static_cast<size_t>(column); j < upTo; ++j) l.Rects[j].Right = x + width;
  };
  for (size_t i = 0; i < l.Items.size(); ++i) {
    TMenuItem* item = l.Items[i];
    // A Break on the first visible item is ignored, as it would leave an empty column in front.
    if (i > 0 && item->Break() != mbNone) {
      endColumn(i);
      x += width;
      // At 96 pixels per inch, a first column 100 wide runs from 2 to 102, the dividing line
      // stands at 102 + 2 = 104 and the next column starts at 107.
      if (item->Break() == mbBarBreak) l.BarLines.push_back(x + m.ColumnGap / 2);
      x += m.ColumnGap;
      y = m.Border, column = static_cast<Integer>(i), width = 0;
    }
    TSize size{ItemWidth(item, m), item->IsLine() ? m.LineHeight : m.ItemHeight};
    // The presenter's size replaces the measured one before it counts towards the column's width
    // and height.
    if (presenter) size = presenter->MeasureItem(item, size);
    Integer h = size.cy;
    l.Rects.push_back(Rect(x, y, x, y + h));
    width = std::max(width, size.cx);
    y += h;
    bottom = std::max(bottom, y);
  }
  endColumn(l.Items.size());
  l.Size = TSize{x + width + m.Border, bottom + m.Border};
}

// The rectangle of that size at (x, y) as the alignment asks, kept on the work area of the
// point's monitor: it opens upwards (or leftwards) when it would leave it.
TRect Place(TPoint at, TSize size, TPopupAlignment align, const TRect* besides) {
  // This work area is used when there is no Screen or no monitor for the point.
  TRect wa = Rect(0, 0, 1920, 1040);
  if (TScreen* s = Screen())
    if (TMonitor* mon = s->MonitorFromPoint(at)) wa = mon->WorkareaRect();
  // The saturating subtraction keeps a point near the ends of Integer from wrapping round; the
  // comparisons below widen to Int64 for the same reason.
  Integer left = align == paRight ? SatSub(at.X, size.cx) : align == paCenter ? SatSub(at.X, size.cx / 2) : at.X;
  Integer top = at.Y;
  // A sub-menu flips only when it overflows on the right and fits on the left. With a work area
  // from 0 to 1920, a parent window from 1700 to 1850 and a width of 200, it would end at 2048, so
  // it opens at 1700 - 200 = 1500.
  if (besides) {
    // A sub-menu: to the right of its parent's window, else to its left.
    if (Int64{left} + size.cx > wa.Right && Int64{besides->Left} - size.cx >= wa.Left) left = besides->Left - size.cx;
  } else if (Int64{top} + size.cy > wa.Bottom && Int64{at.Y} - size.cy >= wa.Top) {
    // With the work area ending at 1040, a menu 200 high asked for at 1000 would reach 1200, so it
    // opens at 800. A sub-menu never gets here and is only shifted by the clamp below.
    top = at.Y - size.cy;
  }
  // The outer max wins, so a menu larger than the work area shows its left and top edges and loses
  // the far ones. A popup too near the right edge is slid left here, not mirrored.
  left = std::max(wa.Left, std::min(left, SatSub(wa.Right, size.cx)));
  top = std::max(wa.Top, std::min(top, SatSub(wa.Bottom, size.cy)));
  return Bounds(left, top, size.cx, size.cy);
}

LRESULT MenuWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterMenuClass() {
  WNDCLASS wc;
  // The class is registered once; later openings find it and return.
  if (GetClassInfo(kMenuClass, &wc)) return;
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = MenuWndProc;
  wc.lpszClassName = kMenuClass;
  RegisterWindowClass(wc);
}

// The state of the one open menu. Levels holds the open windows with the deepest last, and keys
// act on that one. Handlers and presenters called from here may end the session and so free this
// object, so after such a call gSession is compared with a saved pointer before any member is
// touched.
class TMenuSession : public TObject {
 public:
  TMenu* Menu = nullptr;
  TCustomForm* Form = nullptr;  // the bar's form in a main menu session
  Integer BarIndex = -1;        // the bar's highlighted item
  std::vector<TLevel> Levels;
  // A window of the session's own that receives its keys through MenuSessionKeyTarget, so the
  // focus needn't move.
  HWND KeyWnd = 0;
  // Where ChooseActivePopupItem starts its search. It is the menu's own root unless
  // PopupMenuSession puts another item there.
  TMenuItem* Root = nullptr;
  TMenuPresenter* Presenter = nullptr;

  // Closed and freed by EndSession, where a failing close reaches the caller.
  TMenuSession() { KeyWnd = AllocateHWnd(TWndMethod(this, &TMenuSession::KeyProc)); }

  // The pointer is good only until Levels grows or shrinks; callers that open or close levels keep
  // the index instead.
  TLevel* LevelOf(HWND wnd) {
    for (TLevel& l : Levels)
      if (l.Wnd == wnd) return &l;
    return nullptr;
  }

  // Opens the children of parent as a new level; false when it has none to show.
  bool Open(TMenuItem* parent, TPoint at, TPopupAlignment align, const TRect* besides,
            const TRect* parentItem = nullptr) {
    TLevel l;
    l.Parent = parent;
    // Actions are updated before the layout, because they can change the captions, visibility and
    // shortcuts that it measures.
    for (Integer i = 0; i < parent->Count(); ++i) parent->Items(i)->InitiateAction();
    LayoutLevel(l, Presenter);
    // The presenter may change the size, so it is asked before the window is placed.
    if (Presenter) Presenter->ArrangeLevel(at, l.Rects, l.Size);
    if (l.Items.empty()) return false;
    RegisterMenuClass();
    TRect r = Place(at, l.Size, align, besides);
    if (Presenter && besides && parentItem) Presenter->PlaceSubMenu(*besides, *parentItem, r);
    // In a main menu session the form's window owns the level's window; a popup's window has no
    // owner.
    HWND owner = Form && Form->HandleAllocated() ? Form->Handle() : 0;
    l.Wnd = CreateWindowEx(kPopupExStyle, kMenuClass, u"", kPopupStyle, r.Left, r.Top, r.Width(), r.Height(), owner,
                           0, nullptr);
    if (!l.Wnd) return false;
    // The level is listed before its window is shown, since MenuWndProc paints only windows it
    // finds in Levels. Growing the vector can move the other levels, so references to them held by
    // a caller are stale after Open.
    Levels.push_back(std::move(l));
    SetWindowPos(Levels.back().Wnd, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE);
    ShowWindow(Levels.back().Wnd, SW_SHOWNA);
    // A press anywhere, in another program too, comes to the menu and closes it; its window
    // going lets the pointer go.
    if (Levels.size() == 1) GuiBackend().GrabInput(Levels.back().Wnd, true);
    return true;
  }

  // Closes the levels from this index down, deepest first: CloseFrom(0) closes all,
  // CloseFrom(level + 1) keeps `level`. Each is taken off the list before its window is destroyed,
  // so messages sent meanwhile find no level and get default handling. The window may already be
  // gone, hence the IsWindow test.
  void CloseFrom(size_t level) {
    while (Levels.size() > level) {
      HWND w = Levels.back().Wnd;
      Levels.pop_back();
      if (IsWindow(w)) DestroyWindow(w);
    }
  }

  // Moves the highlight only; sub-menus already open below this level stay open, and closing them
  // is the caller's part.
  void Select(TLevel& l, Integer index) {
    if (l.Selected == index) return;
    l.Selected = index;
    InvalidateRect(l.Wnd, nullptr, true);
  }

  // Opens the sub-menu of the level's highlighted item (its parent hears OnClick first, so it
  // can fill its items); false when it has none.
  bool OpenSub(size_t level, bool selectFirst) {
    TLevel& l = Levels[level];
    if (l.Selected < 0) return false;
    TMenuItem* item = l.Items[l.Selected];
    if (!Openable(item)) return false;
    CloseFrom(level + 1);
    // The presenter or the OnClick handler may end the session, which frees this object. The saved
    // pointer is only compared with gSession, and that test stands first so that Levels isn't read
    // from a freed session.
    TMenuSession* self = this;
    if (Presenter) Presenter->SubMenuOpening(item);
    if (gSession != self || Levels.size() <= level) return false;
    if (item->OnClick) item->OnClick(item);
    if (gSession != self || Levels.size() <= level) return false;  // the handler ended the session
    TRect wr;
    GetWindowRect(Levels[level].Wnd, &wr);
    // The level is looked up by index again, because the handler may have changed Levels since `l`
    // was taken.
    TRect ir = Levels[level].Rects[Levels[level].Selected];
    Integer border = Measure().Border;
    TRect screenItem = ir;
    screenItem.Offset(wr.Left, wr.Top);
    // The window overlaps its parent's by one border and its first item lines up with the opened
    // one. With a parent window at 300, an item at 44 and a border of 2, it opens at 342, and its
    // own first item, one border down, is at 344.
    if (!Open(item, TPoint{SatSub(wr.Right, border), SatAdd(wr.Top, Int64{ir.Top} - border)}, paLeft, &wr, &screenItem))
      return false;
    if (selectFirst) Step(Levels.back(), 1);
    return true;
  }

  // Moves the highlight to the next (or previous) item that is not a line.
  void Step(TLevel& l, Integer dir) {
    // At most n steps are tried, so a level holding nothing but lines keeps its highlight as it
    // is. Disabled items are not skipped.
    Integer n = static_cast<Integer>(l.Items.size());
    Integer i = l.Selected;
    for (Integer k = 0; k < n; ++k) {
      // With no highlight, down starts at the first item and up at the last. Adding n before the
      // remainder keeps it from going negative: with 3 items, up from 0 gives (0 - 1 + 3) % 3 = 2.
      i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
      if (!l.Items[i]->IsLine()) return Select(l, i);
    }
  }

  void Activate(size_t level, Integer index);
  void KeyProc(TMessage& msg);
  void BarMove(Integer dir);
  bool DropBar(Integer index, bool selectFirst);

  static TMenuSession* gSession;
};
TMenuSession* TMenuSession::gSession = nullptr;

// Set only in popup sessions, and always after StartSession, whose call of EndSession clears it.
TPopupMenu* gActivePopup = nullptr;

void EndSession() {
  TMenuSession* s = TMenuSession::gSession;
  if (!s) return;
  // Cleared before anything is closed, so a nested EndSession returns at once and MenuWndProc
  // treats the closing windows as plain ones.
  TMenuSession::gSession = nullptr;
  gActivePopup = nullptr;
  // Copied out now, because the session is freed at the end of the block below and both are needed
  // after it.
  TCustomForm* form = s->Form;
  TMenuPresenter* presenter = s->Presenter;
  {
    // The guards run in reverse order, also when CloseFrom throws: key composition comes back, the
    // key window goes, and the session is freed last, since the key window's handle is read from
    // it.
    TScopeExit free([s] { delete s; });
    TScopeExit keys([s] { DeallocateHWnd(s->KeyWnd); });
    // Keys compose again, also when a level's close fails: the field that gets them back
    // waits for no dead key of the menu's.
    TScopeExit compose([] { GuiBackend().SetKeyComposition(true); });
    s->CloseFrom(0);
  }
  // The bar lies in the form's frame, so the frame is redrawn too. With no session left,
  // PaintMenuBar draws it without a highlight.
  if (form && form->HandleAllocated()) RedrawWindow(form->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_FRAME);
  if (presenter) presenter->SessionEnded();
}

void Choose(TMenuItem* item) {
  TMenuSession* s = TMenuSession::gSession;
  // Read before EndSession, which frees the session that knows the presenter. The message is
  // posted, not sent, so the click runs later from the message loop.
  UINT command = s && s->Presenter ? s->Presenter->ChosenCommand(item) : item->Command();
  EndSession();
  PostMessage(PopupListWindow(), WM_COMMAND, command, 0);
}

void TMenuSession::Activate(size_t level, Integer index) {
  TLevel& l = Levels[level];
  Select(l, index);
  TMenuItem* item = l.Items[index];
  // Lines and disabled items take the highlight at most; the menu stays open.
  if (item->IsLine() || !item->Enabled()) return;
  // The test is on having children at all, so an item whose children are all hidden neither opens
  // nor gets chosen.
  if (item->Count() > 0) {
    OpenSub(level, true);
    return;
  }
  // This ends the session and frees this object, so nothing may follow it here or in the callers
  // that touches the session.
  Choose(item);
}

// The bar's visible items.
std::vector<TMenuItem*> BarItems(TCustomForm* form) {
  // The list is built anew on each call and is empty without a form or menu. BarIndex and the
  // other bar indexes count in this list, so hidden items have no index.
  std::vector<TMenuItem*> items;
  if (TMainMenu* menu = form ? form->Menu() : nullptr)
    for (Integer i = 0; i < menu->Items()->Count(); ++i)
      if (menu->Items()->Items(i)->Visible()) items.push_back(menu->Items()->Items(i));
  return items;
}

// Highlights the bar item and opens its children. On false the session may still be running with
// the bar highlighted and no level open, or its OnClick handler may have ended it;
// MenuBarMouseDown tells the two apart.
bool TMenuSession::DropBar(Integer index, bool selectFirst) {
  CloseFrom(0);
  std::vector<TMenuItem*> items = BarItems(Form);
  if (index < 0 || index >= static_cast<Integer>(items.size())) return false;
  BarIndex = index;
  RedrawWindow(Form->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_FRAME);
  TMenuItem* item = items[index];
  if (!Openable(item)) return false;
  TMenuSession* self = this;
  if (item->OnClick) item->OnClick(item);
  if (gSession != self) return false;
  // Taken after OnClick, so the drop-down goes by the bar as the handler left it.
  TRect r = MenuBarItemRect(Form, index);
  if (!Open(item, TPoint{r.Left, r.Bottom}, paLeft, nullptr)) return false;
  if (selectFirst) Step(Levels.back(), 1);
  return true;
}

void TMenuSession::BarMove(Integer dir) {
  Integer n = static_cast<Integer>(BarItems(Form).size());
  if (n == 0) return;
  // Read before DropBar closes the levels: an open menu moves along the bar as a drop-down,
  // otherwise only the highlight moves.
  bool dropped = !Levels.empty();
  // Wraps at both ends: with 3 items, left from 0 gives (0 - 1 + 3) % 3 = 2. No highlight counts
  // as item 0.
  Integer next = ((BarIndex < 0 ? 0 : BarIndex) + dir + n) % n;
  if (dropped)
    DropBar(next, true);
  else {
    BarIndex = next;
    RedrawWindow(Form->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_FRAME);
  }
}

void TMenuSession::KeyProc(TMessage& msg) {
  TMenuSession* self = this;
  auto alive = [&] { return gSession == self; };
  if (msg.Msg == WM_KEYDOWN || msg.Msg == WM_SYSKEYDOWN) {
    Word vk = static_cast<Word>(msg.WParam);
    size_t deepest = Levels.size();
    // Points into Levels, so it must not be used once a case below has opened or closed a level.
    TLevel* l = deepest ? &Levels.back() : nullptr;
    switch (vk) {
      case VK_UP:
      case VK_DOWN:
        if (l) Step(*l, vk == VK_DOWN ? 1 : -1);
        else if (Form && BarIndex >= 0) DropBar(BarIndex, true);
        break;
      case VK_LEFT:
      case VK_RIGHT:
        if (Presenter && l && l->Selected >= 0) {
          // The presenter is asked first, so a level it has arranged side by side can move its
          // highlight with Left and Right. A result of -1 falls through to closing, opening or
          // moving along the bar.
          Integer other = Presenter->LevelKey(vk, l->Items, l->Rects, l->Selected);
          if (other >= 0) {
            Select(*l, other);
            break;
          }
        }
        // Left on a popup's top level does nothing, as there is neither a parent level nor a bar.
        if (vk == VK_LEFT) {
          if (deepest > 1) CloseFrom(deepest - 1);
          else if (Form) BarMove(-1);
          break;
        }
        // Right on an item that can't open moves on to the next bar item, from a deeper level too.
        if (l && l->Selected >= 0 && Openable(l->Items[l->Selected])) OpenSub(deepest - 1, true);
        else if (Form) BarMove(1);
        break;
      case VK_RETURN:
        if (l && l->Selected >= 0) Activate(deepest - 1, l->Selected);
        else if (Form && BarIndex >= 0) DropBar(BarIndex, true);
        break;
      case VK_ESCAPE:
        // Back one level; a main menu keeps its bar highlighted until the next Esc.
        if (deepest > 1 || (deepest == 1 && Form)) CloseFrom(deepest - 1);
        else EndSession();
        break;
      case VK_MENU:
      case VK_F10:
        EndSession();
        break;
      default:
        break;
    }
    // Every key press ends here, handled or not, so none reaches DefWindowProc. Only `msg` is
    // touched, because the session may have been freed above.
    msg.Result = 0;
    return;
  }
  if (msg.Msg == WM_CHAR || msg.Msg == WM_SYSCHAR) {
    Char ch = static_cast<Char>(msg.WParam);
    // Enter, Esc and the like arrive as control characters too, but were already handled as key
    // presses; without this they would beep.
    if (ch < u' ') return;
    // GetHotkey returns its character in upper case, so the typed one is raised to match.
    Char key = UpperCase(String(1, ch))[0];
    // With no level open the character is meant for the bar. A popup that opened no window has no
    // form either, so its list is empty and it beeps.
    if (Levels.empty()) {
      std::vector<TMenuItem*> items = BarItems(Form);
      for (size_t i = 0; i < items.size(); ++i)
        if (GetHotkey(items[i]->Caption()) == key) {
          DropBar(static_cast<Integer>(i), true);
          return;
        }
      GuiBackend().Beep();
      return;
    }
    // One item with that accelerator is taken; several take turns in the highlight.
    TLevel& l = Levels.back();
    std::vector<Integer> hits;
    for (size_t i = 0; i < l.Items.size(); ++i)
      if (!l.Items[i]->IsLine() && GetHotkey(l.Items[i]->Caption()) == key) hits.push_back(static_cast<Integer>(i));
    if (hits.empty()) {
      GuiBackend().Beep();
    } else if (hits.size() == 1) {
      Activate(Levels.size() - 1, hits[0]);
    } else {
      // `hits` is in ascending order, so this finds the next match after the highlight. With hits
      // 1, 4 and 6, a highlight on 4 moves to 6, one on 6 wraps to 1, and none (-1) gives 1.
      auto next = std::upper_bound(hits.begin(), hits.end(), l.Selected);
      Select(l, next == hits.end() ? hits[0] : *next);
    }
    (void)alive;
    return;
  }
  msg.Result = DefWindowProc(KeyWnd, msg.Msg, msg.WParam, msg.LParam);
}

// Borders and the gaps between columns belong to no item and give -1.
Integer ItemAt(const TLevel& l, TPoint client) {
  for (size_t i = 0; i < l.Rects.size(); ++i)
    if (l.Rects[i].Contains(client)) return static_cast<Integer>(i);
  return -1;
}

void PaintItem(TCanvas* c, TMenuItem* item, const TRect& r, bool selected, bool marks, bool boldDefault) {
  TMenuMetrics m = Measure();
  if (item->IsLine()) {
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(r.Left + m.Gutter, SatMid(r.Top, r.Bottom));
    c->LineTo(r.Right - Px(4), SatMid(r.Top, r.Bottom));
    return;
  }
  if (selected) {
    c->Brush()->SetColor(clHighlight);
    c->FillRect(r);
  }
  // Disabled wins over selected, so a highlighted disabled item still has grey text.
  TColor text = !item->Enabled() ? clGrayText : selected ? clHighlightText : clMenuText;
  if (TScreen* s = Screen()) c->Font()->Assign(s->MenuFont());
  if (boldDefault && item->Default()) c->Font()->SetStyle(c->Font()->Style() | (1 << fsBold));
  c->Font()->SetColor(text);
  // Text is drawn with a clear brush, which leaves the highlight under it intact. The brush goes
  // back to solid below, before the marks are filled and before the canvas returns to the caller.
  c->Brush()->SetStyle(bsClear);
  TRect tr = Rect(r.Left + m.Gutter, r.Top, r.Right - m.Arrow, r.Bottom);
  String caption = item->Caption();
  c->TextRect(tr, caption, TextFormat({tfSingleLine, tfVerticalCenter, tfLeft}));
  if (item->ShortCut() != scNone) {
    String sc = ShortCutToText(item->ShortCut());
    // Shares the caption's rectangle, aligned right; ItemWidth has reserved the room between them.
    // Without tfNoPrefix an \"&\" in the shortcut's text would be taken as an accelerator mark.
    c->TextRect(tr, sc, TextFormat({tfSingleLine, tfVerticalCenter, tfRight, tfNoPrefix}));
  }
  c->Brush()->SetStyle(bsSolid);
  if (!marks) return;
  c->Pen()->SetColor(text);
  c->Brush()->SetColor(text);
  Integer cy = SatMid(r.Top, r.Bottom);
  if (item->Checked()) {
    // The check mark or radio dot is centred in the gutter, which ItemWidth reserves for every
    // item so that captions align.
    Integer cx = r.Left + m.Gutter / 2;
    if (item->RadioItem())
      c->Ellipse(cx - Px(3), cy - Px(3), cx + Px(3), cy + Px(3));
    else
      c->Polyline({TPoint{cx - Px(4), cy}, TPoint{cx - Px(1), cy + Px(3)}, TPoint{cx + Px(4), cy - Px(3)}});
  }
  if (item->Count() > 0) {
    Integer ax = r.Right - m.Arrow / 2;
    c->Polygon({TPoint{ax - Px(2), cy - Px(4)}, TPoint{ax + Px(2), cy}, TPoint{ax - Px(2), cy + Px(4)}});
  }
}

void PaintLevel(TLevel& l, HDC dc, TMenuPresenter* presenter) {
  TMenuMetrics m = Measure();
  TDCCanvas c(dc);
  TRect client = Rect(0, 0, l.Size.cx, l.Size.cy);
  c->Brush()->SetColor(clMenu);
  c->FillRect(client);
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(client);
  c->Pen()->SetColor(clBtnShadow);
  for (Integer x : l.BarLines) {
    c->MoveTo(x, m.Border);
    c->LineTo(x, l.Size.cy - m.Border);
  }
  for (size_t i = 0; i < l.Items.size(); ++i) {
    bool selected = static_cast<Integer>(i) == l.Selected;
    // An item the presenter has drawn is skipped; one it declines gets the usual drawing over the
    // background filled above.
    if (presenter && presenter->DrawItem(c.operator->(), l.Items[i], l.Rects[i], selected)) continue;
    PaintItem(c.operator->(), l.Items[i], l.Rects[i], selected, true, true);
  }
}

LRESULT MenuWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TMenuSession* s = TMenuSession::gSession;
  TLevel* l = s ? s->LevelOf(wnd) : nullptr;
  // Windows just being created or already taken off the list have no level, and get default
  // handling.
  if (!l) return DefWindowProc(wnd, msg, wParam, lParam);
  // The index outlives changes to Levels, while `l` does not; the mouse cases below go by the
  // index once levels may have closed.
  size_t level = static_cast<size_t>(l - s->Levels.data());
  TPoint pt = PointFromLParam(lParam);
  switch (msg) {
    // A click in the menu must not activate its window, or the focus would leave the field that
    // had it.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    // PaintLevel fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_SYSCOMMAND:
      // A presented popup swallows the keyboard menu request.
      if (s->Presenter && (wParam & 0xFFF0) == SC_KEYMENU) return 0;
      return DefWindowProc(wnd, msg, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(wnd, &ps);
      PaintLevel(*l, dc, s->Presenter);
      EndPaint(wnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // Pointing at an item highlights it and opens its sub-menu; a deeper level stays while
      // the pointer is on its parent item.
      Integer i = ItemAt(*l, pt);
      if (i < 0 || l->Items[i]->IsLine()) return 0;
      if (i == l->Selected && s->Levels.size() > level + 1) return 0;
      s->CloseFrom(level + 1);
      s->Select(s->Levels[level], i);
      if (s->Levels[level].Items[i]->Count() > 0) s->OpenSub(level, false);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      Integer i = ItemAt(*l, pt);
      // A press opens a sub-menu that isn't showing yet, for example after Left closed it; with a
      // deeper level open it does nothing.
      if (i >= 0 && l->Items[i]->Count() > 0 && s->Levels.size() <= level + 1) {
        s->Select(*l, i);
        s->OpenSub(level, false);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      Integer i = ItemAt(*l, pt);
      // Items are chosen on release, not on press. Activate may free the session, so `s` and `l`
      // are finished with here.
      if (i >= 0 && l->Items[i]->Count() == 0) s->Activate(level, i);
      return 0;
    }
    default:
      return DefWindowProc(wnd, msg, wParam, lParam);
  }
}

TMenuSession* StartSession(TMenu* menu, TCustomForm* form) {
  EndSession();
  // A dead key waiting as the menu opens is dropped, and one pressed in the menu at once:
  // the menu's letters are plain, Escape closes it.
  GuiBackend().SetKeyComposition(false);
  auto* s = new TMenuSession;
  s->Menu = menu;
  s->Root = menu ? menu->Items() : nullptr;
  s->Form = form;
  TMenuSession::gSession = s;
  return s;
}

}  // namespace

// --- The open menu ---

TPopupMenu* ActivePopupMenu() { return gActivePopup; }

void CloseActivePopupMenu() { EndSession(); }

// True as well for a session without windows, such as a popup with nothing to show or a bar that
// is only highlighted.
bool MenuSessionOpen() { return TMenuSession::gSession != nullptr; }

TMenu* MenuSessionMenu() { return TMenuSession::gSession ? TMenuSession::gSession->Menu : nullptr; }

// Compares pointers only and never reads the item, so it may be called while the item is being
// destroyed. Items that no open level shows leave the session alone.
void MenuSessionItemGone(TMenuItem* item) {
  TMenuSession* s = TMenuSession::gSession;
  if (!s) return;
  for (const TLevel& l : s->Levels)
    if (l.Parent == item || std::find(l.Items.begin(), l.Items.end(), item) != l.Items.end()) return EndSession();
}

void MenuSessionMenuGone(TMenu* menu) {
  if (TMenuSession::gSession && TMenuSession::gSession->Menu == menu) EndSession();
}

std::vector<HWND> MenuSessionWindows() {
  std::vector<HWND> r;
  if (TMenuSession* s = TMenuSession::gSession)
    for (const TLevel& l : s->Levels) r.push_back(l.Wnd);
  return r;
}

TMenuItem* MenuSessionSelected() {
  TMenuSession* s = TMenuSession::gSession;
  if (!s || s->Levels.empty() || s->Levels.back().Selected < 0) return nullptr;
  return s->Levels.back().Items[s->Levels.back().Selected];
}

Integer MenuSessionBarIndex() { return TMenuSession::gSession ? TMenuSession::gSession->BarIndex : -1; }

// On false the rectangle is left as it was.
bool MenuItemScreenRect(TMenuItem* item, TRect* rect) {
  TMenuSession* s = TMenuSession::gSession;
  if (!s) return false;
  for (const TLevel& l : s->Levels)
    for (size_t i = 0; i < l.Items.size(); ++i)
      if (l.Items[i] == item) {
        TRect wr;
        GetWindowRect(l.Wnd, &wr);
        *rect = l.Rects[i];
        rect->Offset(wr.Left, wr.Top);
        return true;
      }
  return false;
}

TMenuItem* MenuSessionFindItem(const String& caption, TRect* rect) {
  TMenuSession* s = TMenuSession::gSession;
  if (!s || s->Levels.empty()) return nullptr;
  String wanted = UpperCase(StripHotkey(caption));
  for (TMenuItem* item : s->Levels.back().Items)
    if (!item->IsLine() && UpperCase(StripHotkey(item->Caption())) == wanted) return MenuItemScreenRect(item, rect) ? item : nullptr;
  return nullptr;
}

HWND MenuSessionKeyTarget() { return TMenuSession::gSession ? TMenuSession::gSession->KeyWnd : 0; }

// Judged where the press was, not where the pointer is by the time it is handled.
bool MenuSessionMousePress(HWND target, TPoint screen) {
  TMenuSession* s = TMenuSession::gSession;
  if (!s) return false;
  if (s->LevelOf(target)) {
    // The menu holds the pointer: a press outside every window of the program comes to it.
    TRect r;
    // A press inside the menu's window is left for MenuWndProc to handle.
    if (GetWindowRect(target, &r) && r.Contains(screen)) return false;
    EndSession();
    return true;
  }
  // A press on the bar of the session's own form is the bar's to handle.
  if (s->Form && s->Form->HandleAllocated() && target == s->Form->Handle() && MenuBarItemAt(s->Form, screen) >= 0)
    return false;
  // A press anywhere else closes the menu and is used up by that, so it doesn't also act on the
  // window below.
  EndSession();
  return true;
}

void TPopupMenu::Popup(Integer x, Integer y) {
  EndSession();
  fPopupPoint = TPoint{x, y};
  // Runs before the layout, so the handler can still add, hide or rename items. A session it opens
  // itself is ended by StartSession.
  if (OnPopup) OnPopup(this);
  PopupListWindow();
  TMenuSession* s = StartSession(this, nullptr);
  gActivePopup = this;
  // A menu with nothing to show opens no window; it stays the open menu until closed.
  s->Open(fItems, fPopupPoint, Alignment, nullptr);
}

void PopupMenuSession(TPopupMenu* menu, TMenuItem* root, TPoint at, TMenuPresenter* presenter) {
  PopupListWindow();
  TMenuSession* s = StartSession(menu, nullptr);
  // Root and presenter must be set before Open, which already asks the presenter to measure and
  // arrange. The menu supplies the alignment and is what ActivePopupMenu reports.
  s->Root = root;
  s->Presenter = presenter;
  gActivePopup = menu;
  s->Open(root, at, menu->Alignment, nullptr);
}

void DrawMenuItem(TCanvas* canvas, TMenuItem* item, const TRect& rect, bool selected, bool marks, bool boldDefault) {
  PaintItem(canvas, item, rect, selected, marks, boldDefault);
}

bool ChooseActivePopupItem(const String& captionPath) {
  TMenuSession* s = TMenuSession::gSession;
  if (!s) return false;
  TMenuItem* item = s->Root;
  String rest = captionPath;
  // Takes one caption per round: for \"File|Save\" the bar is at 4, \"File\" is found, five
  // characters are erased and \"Save\" is looked up in that item. Every item on the way must be
  // visible and enabled. No sub-menu is opened and no parent's OnClick runs.
  while (item) {
    size_t bar = rest.find(u'|');
    item = item->Find(rest.substr(0, bar));
    if (!item || !item->Visible() || !item->Enabled()) return false;
    if (bar == String::npos) break;
    rest.erase(0, bar + 1);
  }
  // An item with children is not a choice; the menu stays open.
  if (!item || item->Count() > 0) return false;
  Choose(item);
  return true;
}

// --- The main menu bar: a band in the form's frame under the caption ---

Integer MenuBarHeight(TCustomForm* form) { return form && form->Menu() ? Measure().BarHeight : 0; }

TRect MenuBarItemRect(TCustomForm* form, Integer index) {
  std::vector<TMenuItem*> items = BarItems(form);
  // The loop below has no end condition of its own and relies on this check that the index exists.
  if (!form || !form->HandleAllocated() || index < 0 || index >= static_cast<Integer>(items.size())) return TRect{};
  TMenuMetrics m = Measure();
  TRect wr;
  GetWindowRect(form->Handle(), &wr);
  TRect frame = GetWindowFrame(form->Handle());
  // The form may lie anywhere: the band's place saturates at Integer's ends.
  Integer x = SatAdd(wr.Left, frame.Left), top = SatAdd(wr.Top, Int64{frame.Top} - m.BarHeight);
  for (Integer i = 0;; ++i) {
    // Items stand side by side, each as wide as its caption plus padding. At 96 pixels per inch,
    // with the bar starting at 108 and captions 30 and 40 wide, the first runs from 108 to 150 and
    // the second from 150 to 202.
    Integer w = TextMeasurer()->TextWidth(MenuLogFont(false), StripHotkey(items[i]->Caption())) + 2 * m.BarPadding;
    if (i == index) return Rect(x, top, SatAdd(x, w), SatAdd(top, m.BarHeight));
    x = SatAdd(x, w);
  }
}

Integer MenuBarItemAt(TCustomForm* form, TPoint screen) {
  Integer n = static_cast<Integer>(BarItems(form).size());
  for (Integer i = 0; i < n; ++i)
    if (MenuBarItemRect(form, i).Contains(screen)) return i;
  return -1;
}

void PaintMenuBar(TCustomForm* form, HDC windowDC) {
  std::vector<TMenuItem*> items = BarItems(form);
  if (!form || !form->Menu() || !form->HandleAllocated()) return;
  TMenuMetrics m = Measure();
  TRect wr;
  GetWindowRect(form->Handle(), &wr);
  TRect frame = GetWindowFrame(form->Handle());
  TDCCanvas c(windowDC);
  // A window DC counts from the window's own corner, so the band is given relative to that and not
  // in screen points.
  TRect band = Rect(frame.Left, frame.Top - m.BarHeight, wr.Width() - frame.Right, frame.Top);
  c->Brush()->SetColor(clMenuBar);
  c->FillRect(band);
  Integer barIndex = TMenuSession::gSession && TMenuSession::gSession->Form == form ? TMenuSession::gSession->BarIndex : -1;
  for (Integer i = 0; i < static_cast<Integer>(items.size()); ++i) {
    TRect r = MenuBarItemRect(form, i);
    // From screen to window coordinates. Widening to Int64 first matters because the lowest
    // Integer can't be negated.
    r.Offset(-Int64{wr.Left}, -Int64{wr.Top});
    if (i == barIndex) {
      c->Brush()->SetColor(clHighlight);
      c->FillRect(r);
    }
    if (TScreen* s = Screen()) c->Font()->Assign(s->MenuFont());
    c->Font()->SetColor(!items[i]->Enabled() ? clGrayText : i == barIndex ? clHighlightText : clMenuText);
    c->Brush()->SetStyle(bsClear);
    String caption = items[i]->Caption();
    c->TextRect(r, caption, TextFormat({tfSingleLine, tfVerticalCenter, tfCenter}));
    // Back to solid for the next item's highlight fill.
    c->Brush()->SetStyle(bsSolid);
  }
}

void MenuBarMouseDown(TCustomForm* form, TPoint screen) {
  Integer index = MenuBarItemAt(form, screen);
  if (index < 0) return;
  TMenuSession* s = TMenuSession::gSession;
  // A second press on the dropped item closes the menu.
  if (s && s->Form == form && s->BarIndex == index && !s->Levels.empty()) return EndSession();
  TMenuItem* item = BarItems(form)[index];
  // This ends and frees any running session, so the old `s` must be replaced by the new one.
  s = StartSession(form->Menu(), form);
  // A bar item without a drop-down is chosen at once.
  if (item->Count() == 0) return item->Enabled() ? Choose(item) : EndSession();
  // A disabled item, or one with nothing visible to show, opens nothing, and its session is ended
  // at once. If its OnClick already ended the session, `s` is only compared and never followed.
  if (!s->DropBar(index, false) && TMenuSession::gSession == s) EndSession();
}

void MenuBarKey(TCustomForm* form, Char ch) {
  if (!form || !form->Menu()) return;
  TMenuSession* s = StartSession(form->Menu(), form);
  if (ch == 0) {
    // Alt or F10 alone: the bar's first item highlighted, nothing dropped.
    if (BarItems(form).empty()) return EndSession();
    s->BarIndex = 0;
    RedrawWindow(form->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_FRAME);
    return;
  }
  // The character goes through KeyProc like a typed one. No level is open yet, so it is matched
  // against the bar; without a match it beeps and the session stays open with nothing highlighted.
  TMessage m{};
  m.Msg = WM_CHAR;
  m.WParam = ch;
  s->KeyProc(m);
}

// Only looks for the accelerator among the visible bar items, whether enabled or not, and starts
// no session, unlike MenuBarKey.
bool MenuBarHasHotkey(TCustomForm* form, Char ch) {
  Char key = UpperCase(String(1, ch))[0];
  for (TMenuItem* item : BarItems(form))
    if (GetHotkey(item->Caption()) == key) return true;
  return false;
}
