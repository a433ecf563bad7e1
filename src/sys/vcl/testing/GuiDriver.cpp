/*
 * Drives a live user interface from a script. Controls are found by name path, caption or class,
 * and mouse and key events go in through InputRouter; the acting calls then pump messages, so
 * their effects have run by the time they return. A hook installed at construction meets modal
 * forms: an expectation is queued before the action that opens the form, and its script runs
 * nested inside that form's loop. Unmet or unexpected forms are collected as failures, while a
 * request that cannot be carried out throws EGuiDriverError.
 */
#include "sys/vcl/testing/GuiDriver.h"

#include <cairo.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "sys/system/PropInfo.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/system/Variant.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/testing/ListAdapters.h"

PM_CLASS_IMPL(EGuiDriverError)

namespace {
// A radio group's item by its text (or its index), chosen with a click on its button.
void ChooseRadioItem(TControl* control, const String& value) {
  // The unchecked cast relies on AdapterFor, which hands over this function for the class name
  // TCustomRadioGroup or a descendant of it.
  auto* group = static_cast<TCustomRadioGroup*>(control);
  Integer index = group->Items()->IndexOf(value);
  // Text wins over position: "2" picks an item captioned "2" if there is one, otherwise the third
  // button. Text that is no number becomes -1 and throws below.
  if (index < 0) index = StrToIntDef(value, -1);
  if (index < 0 || index >= group->ButtonCount()) throw EGuiDriverError(u"No item '" + value + u"' in " + group->Name());
  SendMessage(group->Buttons(index)->Handle(), BM_CLICK, 0, 0);
}

// Keys must be upper case, because AdapterFor looks up the upper-cased class name. The map is
// shared by the whole process, so a registration outlives the driver that made it.
std::map<String, TGuiDriver::TAdapter>& ChooseAdapters() {
  static std::map<String, TGuiDriver::TAdapter> m{{u"TCUSTOMRADIOGROUP", &ChooseRadioItem},
                                                  {u"TCUSTOMCOMBOBOX", &ChooseComboItem},
                                                  {u"TCUSTOMLISTBOX", &ChooseListItem},
                                                  {u"TTABSTRIP", &ChooseTab}};
  return m;
}
// Starts empty: until something is registered, Check works through the "Checked" property alone.
std::map<String, TGuiDriver::TAdapter>& CheckAdapters() {
  static std::map<String, TGuiDriver::TAdapter> m;
  return m;
}
// Walks from the control's own class up through its ancestors, so the nearest registered class
// wins and a descendant without an entry inherits its ancestor's adapter. The returned pointer
// stays valid when other classes are added, as std::map does not move its nodes.
const TGuiDriver::TAdapter* AdapterFor(std::map<String, TGuiDriver::TAdapter>& map, TControl* c) {
  for (TClass cls = c->ClassType(); cls; cls = cls->Parent)
    if (auto it = map.find(UpperCase(cls->ClassName())); it != map.end()) return &it->second;
  return nullptr;
}

// A child control takes precedence over a component found by the same name.
TComponent* ChildByName(TComponent* parent, const String& name) {
  if (auto* w = dynamic_cast<TWinControl*>(parent))
    if (TControl* c = w->FindChildControl(name)) return c;
  return parent->FindComponent(name);
}

// Name and class name ignore case; the caption must match exactly.
bool Matches(TControl* c, const String& match) {
  return SameText(c->Name(), match) || c->Caption() == match || SameText(c->ClassName(), match);
}

// Depth first, parent before children, so an outer control wins over a matching inner one. Window
// controls are tested by the recursive call on themselves, which is why only the others are tested
// in the loop.
template <class P>
TControl* Search(TWinControl* root, P pred) {
  if (pred(root)) return root;
  for (Integer i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (TControl* found = Search(w, pred)) return found;
    } else if (pred(c)) {
      return c;
    }
  }
  return nullptr;
}

// A null root means all forms of the screen, in FormList order, and needs an existing Screen().
template <class P>
TControl* SearchAll(TWinControl* root, P pred) {
  if (root) return Search(root, pred);
  for (TCustomForm* f : Screen()->FormList())
    if (TControl* c = Search(f, pred)) return c;
  return nullptr;
}
}  // namespace

TGuiDriver::TGuiDriver() {
  // The hook captures this driver's address, so the destructor has to put the previous hook back.
  // Drivers that overlap must therefore be destroyed in reverse order of creation.
  fPreviousHook = SetModalDriverHook([this](TCustomForm* f) { return ModalStarted(f); });
}

TGuiDriver::~TGuiDriver() {
  // Reports the expectations still open while OnFailure can be called.
  Finish();
  SetModalDriverHook(std::move(fPreviousHook));
}

// Records and carries on instead of throwing, so a modal loop in progress is not unwound by a
// failure.
void TGuiDriver::Fail(const String& text) {
  fFailures.push_back(text);
  if (OnFailure) OnFailure(text);
}

void TGuiDriver::Finish() {
  // Makes a second call harmless, such as the destructor's after an explicit Finish: nothing is
  // reported twice.
  if (fFinished) return;
  fFinished = true;
  for (const auto& e : fExpectations) Fail(u"Expected modal form '" + e.Match + u"' was never shown");
  fExpectations.clear();
}

// --- Find ---

TControl* TGuiDriver::Find(const String& path) const {
  std::vector<String> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is stored too. "Form1.Panel1.Edit1" gives
  // three parts; "Form1." gives an empty second part, which makes the search fail.
  for (size_t i = 0; i <= path.size(); ++i)
    if (i == path.size() || path[i] == u'.') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  if (parts.empty() || parts[0].empty() || !Screen()) return nullptr;
  TComponent* cur = nullptr;
  for (TCustomForm* f : Screen()->FormList())
    if (SameText(f->Name(), parts[0])) {
      cur = f;
      break;
    }
  // An empty or unknown part sets cur to null, which ends the loop.
  for (size_t i = 1; cur && i < parts.size(); ++i) cur = parts[i].empty() ? nullptr : ChildByName(cur, parts[i]);
  // A component that is no control may stand in the middle of a path, but as its last part it
  // yields null.
  return dynamic_cast<TControl*>(cur);
}

TControl* TGuiDriver::Need(const String& path) const {
  TControl* c = Find(path);
  if (!c) throw EGuiDriverError(u"No control at '" + path + u"'");
  return c;
}

TControl* TGuiDriver::FindByCaption(const String& caption, TWinControl* root) const {
  return SearchAll(root, [&](TControl* c) { return c->Caption() == caption; });
}

// Compares the exact class name, ignoring case; descendants of the class do not match.
TControl* TGuiDriver::FindByClass(const String& className, TWinControl* root) const {
  return SearchAll(root, [&](TControl* c) { return SameText(c->ClassName(), className); });
}

TWinControl* TGuiDriver::FocusedControl() const { return FindControl(GetFocus()); }

// --- Act ---

HWND TGuiDriver::TopLevelOf(TControl* control) const {
  // The window tree decides: a control on a drop-down belongs to that popup, not to the form
  // its owner sits on.
  auto* own = dynamic_cast<TWinControl*>(control);
  // A control without a window handle of its own is placed by its parent's window; from there the
  // climb goes up to the first window that is not a child.
  if (TWinControl* w = own && own->HandleAllocated() ? own : control->Parent(); w && w->HandleAllocated()) {
    HWND wnd = w->Handle();
    while (GetWindowLong(wnd, GWL_STYLE) & WS_CHILD) wnd = GetParent(wnd);
    return wnd;
  }
  TWinControl* top = TopWinControl(control);
  if (!top || !top->HandleAllocated()) throw EGuiDriverError(u"'" + control->Name() + u"' is not on a shown form");
  return top->Handle();
}

TPoint TGuiDriver::ToScreen(TControl* control, TPoint p) const {
  // A control with its own window maps the point directly. Any other is an area of its parent, so
  // its Left and Top are added before the parent's window does the mapping.
  if (auto* w = dynamic_cast<TWinControl*>(control); w && w->HandleAllocated()) {
    ::ClientToScreen(w->Handle(), &p);
    return p;
  }
  if (!control->Parent() || !control->Parent()->HandleAllocated())
    throw EGuiDriverError(u"'" + control->Name() + u"' has no window to receive input");
  // A control far off lies past Integer's end: its point stays at that end.
  p = TPoint{SatAdd(p.X, control->Left()), SatAdd(p.Y, control->Top())};
  ::ClientToScreen(control->Parent()->Handle(), &p);
  return p;
}

void TGuiDriver::Mouse(TControl* control, UINT msg, TPoint client, Cardinal keys) {
  // Windows are made on first use: the control acted on needs its own (or its parent's).
  if (auto* w = dynamic_cast<TWinControl*>(control))
    w->HandleNeeded();
  else if (control->Parent())
    control->Parent()->HandleNeeded();
  // Worked out anew for each event, since the pumping after the previous one may have moved the
  // control.
  TPoint pt = ToScreen(control, client);
  InputRouter().MouseEvent(TopLevelOf(control), msg, pt, keys);
  PumpUntilIdle();
}

void TGuiDriver::MouseMove(TControl* control, TPoint client) { Mouse(control, WM_MOUSEMOVE, client, 0); }

void TGuiDriver::MouseDown(TControl* control, TPoint client, TMouseButton button) {
  UINT m = button == mbLeft ? WM_LBUTTONDOWN : button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  // A press carries its own button's bit in the key state; the release in MouseUp carries 0, as
  // the button is no longer held.
  Mouse(control, m, client, button == mbLeft ? MK_LBUTTON : button == mbRight ? MK_RBUTTON : MK_MBUTTON);
}

void TGuiDriver::MouseUp(TControl* control, TPoint client, TMouseButton button) {
  UINT m = button == mbLeft ? WM_LBUTTONUP : button == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
  Mouse(control, m, client, 0);
}

// Presses the middle: a 75 by 25 control is hit at (37, 12). Messages are pumped after each of the
// three steps, so the control must survive its own move and press handlers.
void TGuiDriver::Click(TControl* control) {
  TPoint c{control->Width() / 2, control->Height() / 2};
  MouseMove(control, c);
  MouseDown(control, c);
  MouseUp(control, c);
}

void TGuiDriver::Drag(TControl* from, TPoint fromClient, TControl* to, TPoint toClient) {
  MouseMove(from, fromClient);
  MouseDown(from, fromClient);
  // The source first sees a short move with the button held, from (10, 10) to (16, 16) for
  // example, before the pointer jumps to the target.
  Mouse(from, WM_MOUSEMOVE, TPoint{SatAdd(fromClient.X, 6), SatAdd(fromClient.Y, 6)}, MK_LBUTTON);
  Mouse(to, WM_MOUSEMOVE, toClient, MK_LBUTTON);
  Mouse(to, WM_LBUTTONUP, toClient, 0);
}

void TGuiDriver::DoubleClick(TControl* control) {
  TPoint c{control->Width() / 2, control->Height() / 2};
  // No double-click message is sent from here: it has to be recognised from two presses at the
  // same point.
  Click(control);
  MouseDown(control, c);
  MouseUp(control, c);
}

void TGuiDriver::Wheel(TControl* control, Integer delta) {
  TPoint c{control->Width() / 2, control->Height() / 2};
  // The wheel distance travels in the high word: 120 becomes 0x00780000 and -120 becomes
  // 0xFF880000.
  Mouse(control, WM_MOUSEWHEEL, c, static_cast<Cardinal>(MakeWParam(0, delta)));
}

void TGuiDriver::TypeText(const String& text) {
  // The whole text goes in as one character event with no key code, not as one event per letter.
  InputRouter().KeyEvent(0, WM_CHAR, 0, 0, text);
  PumpUntilIdle();
}

void TGuiDriver::PressKey(Word vk, TShiftState shift, const String& text, Cardinal modifiers) {
  auto key = [&](Word k, bool down) { InputRouter().KeyEvent(0, down ? WM_KEYDOWN : WM_KEYUP, k, 0, String()); };
  // Modifier keys are nested around the key: Ctrl+Shift sends Ctrl down, Shift down, the key down
  // and up, Shift up, Ctrl up. The separate modifiers argument only accompanies the events of vk
  // itself.
  if (shift & ssCtrl) key(VK_CONTROL, true);
  if (shift & ssShift) key(VK_SHIFT, true);
  if (shift & ssAlt) key(VK_MENU, true);
  InputRouter().KeyEvent(0, WM_KEYDOWN, vk, modifiers, text);
  // Whatever the key press has queued is handled before the key comes up.
  PumpUntilIdle();
  InputRouter().KeyEvent(0, WM_KEYUP, vk, modifiers, String());
  if (shift & ssAlt) key(VK_MENU, false);
  if (shift & ssShift) key(VK_SHIFT, false);
  if (shift & ssCtrl) key(VK_CONTROL, false);
  PumpUntilIdle();
}

// The name is folded to the case AdapterFor looks up. Registering a class again replaces its
// adapter, a built-in one included.
void TGuiDriver::RegisterChooseAdapter(const String& className, TAdapter adapter) {
  ChooseAdapters()[UpperCase(className)] = std::move(adapter);
}
void TGuiDriver::RegisterCheckAdapter(const String& className, TAdapter adapter) {
  CheckAdapters()[UpperCase(className)] = std::move(adapter);
}

void TGuiDriver::Choose(TControl* control, const String& value) {
  const TAdapter* a = AdapterFor(ChooseAdapters(), control);
  if (!a) throw EGuiDriverError(u"Nothing to choose in a " + control->ClassName());
  (*a)(control, value);
  PumpUntilIdle();
}

void TGuiDriver::Check(TControl* control, bool checked) {
  if (const TAdapter* a = AdapterFor(CheckAdapters(), control)) {
    (*a)(control, checked ? u"1" : u"0");
  } else if (const TPropInfo* p = GetPropInfo(control->ClassType(), u"Checked")) {
    // Clicking comes first so that the control's own click handling runs. A control already in the
    // wanted state is left alone, as a click could toggle it away.
    if (Value(control, u"Checked") != (checked ? u"True" : u"False")) Click(control);
    // A click need not lead to the wanted state; the property is then set directly.
    if (Value(control, u"Checked") != (checked ? u"True" : u"False")) SetPropValue(control, p, Variant(checked));
  } else {
    throw EGuiDriverError(u"Nothing to check in a " + control->ClassName());
  }
  PumpUntilIdle();
}

void TGuiDriver::AdvanceTime(Cardinal ms) {
  // Without a virtual clock the time given has no effect and only the pumping remains.
  if (VirtualClockActive()) AdvanceVirtualClock(ms);
  PumpUntilIdle();
}

// Returns the number of messages and synchronize rounds handled. The limit of 10000 stops handlers
// that keep posting new messages, so a count that high may mean the queue was not yet empty.
int TGuiDriver::PumpUntilIdle() {
  int n = 0;
  MSG msg;
  for (bool again = true; again && n < 10000;) {
    again = false;
    // Without an Application the queue is read directly; the comma expression counts a message
    // whatever DispatchMessage returns.
    while (n < 10000 && (Application() ? Application()->ProcessMessage(msg)
                                       : (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && (DispatchMessage(&msg), true)))) {
      ++n;
      // The script runs inside the modal loop: the loop's own check follows each message.
      if (!fModalStack.empty()) fModalStack.back()->CheckModalResult();
    }
    // Calls queued by other threads run only on the main thread. They may post messages, so
    // another round follows.
    if (TThread::CurrentThreadId() == MainThreadID() && CheckSynchronize()) again = true, ++n;
  }
  return n;
}

// --- Read ---

String TGuiDriver::Value(TControl* control, const String& prop) const {
  // Answered before the property lookup, so it works for classes that publish no such property; a
  // control without a window is never focused.
  if (SameText(prop, u"Focused")) {
    auto* w = dynamic_cast<TWinControl*>(control);
    return w && w->Focused() ? u"True" : u"False";
  }
  const TPropInfo* p = GetPropInfo(control->ClassType(), prop);
  if (!p) throw EGuiDriverError(u"A " + control->ClassName() + u" has no property '" + prop + u"'");
  Variant v = GetPropValue(control, p, true);
  // Check compares with exactly these two spellings.
  if (v.VarType() == varBoolean) return v.AsBoolean() ? u"True" : u"False";
  return VarToStr(v);
}

void TGuiDriver::MouseAt(TPoint screen, UINT msg) {
  Cardinal keys = msg == WM_LBUTTONDOWN ? MK_LBUTTON : msg == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
  InputRouter().MouseEvent(0, msg, screen, keys);
  PumpUntilIdle();
}

TPoint TGuiDriver::CaptionButtonAt(TCustomForm* form, LRESULT hit) {
  TRect r;
  if (!form || !form->HandleAllocated() || !GetWindowRect(form->Handle(), &r))
    throw EGuiDriverError(u"No caption to click");
  // With a window top of 100, a top frame of 30 and a left border of 4, the row tested is 100 + 15
  // + 2 = 117.
  const TRect frame = GetWindowFrame(form->Handle());
  // Along the caption's middle, from the right where the buttons are; no further than the
  // widest a window shows (a form as wide as Integer would take hours).
  const Integer y = SatAdd(r.Top, Int64{frame.Top} / 2 + frame.Left / 2);
  // Computed in 64 bits so that the subtraction cannot overflow near the lower end of Integer.
  const Int64 last = std::max<Int64>(r.Left, Int64{r.Right} - kMaxWindowSide);
  // Right is exclusive, hence the start one pixel inside. The window itself is asked at each
  // pixel, so the point returned is the rightmost one of the button.
  for (Int64 x = Int64{r.Right} - 1; x >= last; --x)
    if (SendMessage(form->Handle(), WM_NCHITTEST, 0, MakeLParam(static_cast<Integer>(x), y)) == hit)
      return {static_cast<Integer>(x), y};
  throw EGuiDriverError(u"No such button on the caption of " + form->Name());
}

void TGuiDriver::ClickCaptionButton(TCustomForm* form, LRESULT hit) {
  const TPoint at = CaptionButtonAt(form, hit);
  MouseAt(at, WM_LBUTTONDOWN);
  MouseAt(at, WM_LBUTTONUP);
}

void TGuiDriver::OpenContextMenu(TControl* control, TPoint client) {
  MouseDown(control, client, mbRight);
  MouseUp(control, client, mbRight);
}

void TGuiDriver::OpenMainMenu(TCustomForm* form, const String& caption) {
  TMainMenu* menu = form ? form->Menu() : nullptr;
  TMenuItem* item = menu ? menu->Items()->Find(caption) : nullptr;
  if (!item || !item->Visible()) throw EGuiDriverError(u"No menu bar item '" + caption + u"'");
  // MenuIndex counts hidden items but the bar's rectangles do not: with File, a hidden Edit and
  // View, View has MenuIndex 2 and rectangle 1.
  Integer index = 0;
  for (Integer i = 0; i < item->MenuIndex(); ++i)
    if (menu->Items()->Items(i)->Visible()) ++index;
  TRect r = MenuBarItemRect(form, index);
  TPoint c{SatMid(r.Left, r.Right), SatMid(r.Top, r.Bottom)};
  MouseAt(c, WM_MOUSEMOVE);
  MouseAt(c, WM_LBUTTONDOWN);
  MouseAt(c, WM_LBUTTONUP);
}

// Needs a menu that is already open, as left by OpenMainMenu or OpenContextMenu. The parts of the
// path are separated by '|'.
void TGuiDriver::ChooseMenu(const String& captionPath) {
  String rest = captionPath;
  for (;;) {
    size_t bar = rest.find(u'|');
    String part = rest.substr(0, bar);
    TRect r;
    TMenuItem* item = MenuSessionFindItem(part, &r);
    if (!item || !item->Enabled()) throw EGuiDriverError(u"No menu item '" + part + u"' to choose");
    // Pointing at an item opens its sub-menu, which becomes the deepest level.
    TPoint c{SatMid(r.Left, r.Right), SatMid(r.Top, r.Bottom)};
    MouseAt(c, WM_MOUSEMOVE);
    // Only the last part is clicked; the ones before it are merely pointed at.
    if (bar == String::npos) {
      MouseAt(c, WM_LBUTTONDOWN);
      MouseAt(c, WM_LBUTTONUP);
      return;
    }
    rest.erase(0, bar + 1);
  }
}

// "File|Recent|First" opens File and passes "Recent|First" on; a path without '|' just opens the
// menu.
void TGuiDriver::ChooseMainMenu(TCustomForm* form, const String& captionPath) {
  size_t bar = captionPath.find(u'|');
  OpenMainMenu(form, captionPath.substr(0, bar));
  if (bar != String::npos) ChooseMenu(captionPath.substr(bar + 1));
}

String TGuiDriver::ShownHint() const { return ::ShownHint(); }

TRect TGuiDriver::ScreenBounds(TControl* control) const {
  TPoint tl = ToScreen(control, TPoint{});
  return Bounds(tl.X, tl.Y, control->Width(), control->Height());
}

Integer TGuiDriver::Beeps() const {
  THeadlessCounters* c = HeadlessCounters();
  return c ? c->Beeps : 0;
}

std::vector<TApplication::THelpRecord> TGuiDriver::HelpRequests() const {
  return Application() ? Application()->HelpLog : std::vector<TApplication::THelpRecord>{};
}

void TGuiDriver::Snapshot(TCustomForm* form, const String& name) {
  // Logged even without a form, in which case the entry is ":" and the name and no picture is
  // written.
  fSnapshots.push_back((form ? form->Name() : String()) + u":" + name);
  if (form) ::Snapshot(form, name);
}

String Snapshot(TControl* control, const String& name) {
  if (!control) throw EGuiDriverError(u"Snapshot of no control");
  std::string file;
  // Characters outside the allowed set become '_', so "a b" and "a/b" share the file a_b.png and
  // the later one overwrites the earlier. The test for c < 128 comes first because isalnum is
  // undefined for larger values.
  for (Char c : name)
    file += (c < 128 && (std::isalnum(static_cast<int>(c)) || c == u'-' || c == u'_' || c == u'.'))
                ? static_cast<char>(c)
                : '_';
  if (file.empty() || file.find_first_not_of('.') == std::string::npos) file = "snapshot";
  // An unset or empty variable means the current directory.
  const char* build = std::getenv("PM_BINARY_DIR");
  std::filesystem::path dir = std::filesystem::path(build && *build ? build : ".") / "test-artifacts";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / (file + ".png");
  // A control of zero size still gives an image of one pixel.
  Integer w = std::max(1, control->Width()), h = std::max(1, control->Height());
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  auto* win = dynamic_cast<TWinControl*>(control);
  HWND wnd = win && win->HandleAllocated() ? win->Handle() : 0;
  HWND top = wnd;
  while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
  // Only a visible top-level window is read from its surface; anything else is painted into a
  // memory bitmap below.
  cairo_surface_t* surface = top && IsWindowVisible(top) ? GetWindowSurface(top) : nullptr;
  if (surface) {
    // The real paint cycle on the top-level surface, then the control's part of it.
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Fetched again because the redraw has run paint handlers since the first call.
    surface = GetWindowSurface(top);
    TRect wr, tr;
    GetWindowRect(wnd, &wr);
    GetWindowRect(top, &tr);
    cairo_t* cr = cairo_create(out);
    // Shifts the top-level picture so that the control's corner lands on (0, 0): with the top
    // window at 100 and the control at 130, the offset is -30. The size of the output cuts off the
    // rest.
    cairo_set_source_surface(cr, surface, static_cast<double>(Int64{tr.Left} - wr.Left),
                             static_cast<double>(Int64{tr.Top} - wr.Top));
    cairo_paint(cr);
    cairo_destroy(cr);
  } else {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap32(w, h);
    SelectObject(dc, bmp);
    if (win) {
      win->PaintTo(dc, 0, 0);
    } else {
      IntersectClipRect(dc, 0, 0, w, h);
      control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
    // White goes underneath, so transparent pixels of the bitmap come out white.
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, GetBitmapSurface(bmp), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The bitmap is still selected into the context, so the context has to go first.
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  // The status is kept so that the surface is released before a failure throws.
  cairo_status_t status = cairo_surface_write_to_png(out, path.string().c_str());
  cairo_surface_destroy(out);
  if (status != CAIRO_STATUS_SUCCESS)
    throw EGuiDriverError(u"Cannot write the snapshot " + UTF8ToString(path.string()));
  return UTF8ToString(path.string());
}

// --- Modal forms ---

void TGuiDriver::ExpectModal(const String& match, TModalScript script) {
  // Has to be called before the action that shows the form, because showing it modally does not
  // return until it closes.
  fExpectations.push_back(TExpectation{match, std::move(script)});
}

bool TGuiDriver::ModalStarted(TCustomForm* form) {
  // Only the front expectation counts, so forms must appear in the order they were queued. An
  // unexpected form is cancelled to let its loop end, and the expectation stays queued for a later
  // form.
  if (fExpectations.empty() || !Matches(form, fExpectations.front().Match)) {
    Fail(u"Unexpected modal form '" + form->Name() + u"'" +
         (fExpectations.empty() ? String() : u" (expected '" + fExpectations.front().Match + u"')"));
    form->SetModalResult(mrCancel);
    return true;
  }
  // Taken off the queue before the script runs, as the script may queue further expectations or
  // open a nested modal form that must meet the next one.
  TExpectation e = std::move(fExpectations.front());
  fExpectations.pop_front();
  fModalStack.push_back(form);
  // Pops even when the script throws; otherwise PumpUntilIdle would go on checking a form that is
  // no longer running.
  TScopeExit popped([&] { fModalStack.pop_back(); });
  if (e.Script) e.Script(*this, form);
  return true;
}
