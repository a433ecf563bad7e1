// The X11 backend under an Xvfb server the tests start themselves (no window manager),
// driven through XTest from a second connection, as a person at the desktop would.
#include <X11/keysym.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include "X11Fixture.h"
#include "XPeer.h"
#include "common/TestSupport.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/backend/X11Backend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/win/WinApi.h"

namespace {

TEST(X11KeysTest, KeySymbolsMapToVirtualKeys) {
  struct Case {
    unsigned long sym;
    Word vk;
  };
  for (Case c : {Case{XK_a, 'A'}, Case{XK_Z, 'Z'}, Case{XK_7, '7'}, Case{XK_KP_3, VK_NUMPAD0 + 3}, Case{XK_F12, VK_F12},
                 Case{XK_Tab, VK_TAB}, Case{XK_ISO_Left_Tab, VK_TAB}, Case{XK_Return, VK_RETURN},
                 Case{XK_KP_Enter, VK_RETURN}, Case{XK_Shift_R, VK_SHIFT}, Case{XK_Control_L, VK_CONTROL},
                 Case{XK_Alt_L, VK_MENU}, Case{XK_KP_Left, VK_LEFT}, Case{XK_Delete, VK_DELETE},
                 Case{XK_comma, 0xBC}, Case{XK_ecaron, 0}, Case{XK_ISO_Level3_Shift, 0}, Case{0, 0}})
    EXPECT_EQ(X11KeySymToVk(c.sym), c.vk) << std::hex << c.sym;
}

TEST_F(X11BackendTest, AModalDialogTakesClicksKeysAndAComboChoiceAndTellsTheServerItIsAModalTransient) {
  TForm* owner = NewForm(u"Owner");
  owner->Show();
  TForm* f = NewForm(u"Nastavení účtu");
  auto* ed = Add<TEdit>(f, u"Ed", 10, 10);
  auto* cb = Add<TCheckBox>(f, u"Cb", 10, 44);
  auto* co = Add<TComboBox>(f, u"Co", 10, 78);
  co->SetStyle(csDropDownList);
  for (const char16_t* item : {u"Účet", u"Kód banky", u"Měna"}) co->Items()->Add(item);
  auto* ok = Add<TButton>(f, u"OK", 10, 120);
  ok->SetCaption(u"OK");
  ok->SetModalResult(mrOk);
  auto* cancel = Add<TButton>(f, u"Cancel", 110, 120);
  cancel->SetCaption(u"Cancel");
  cancel->SetModalResult(mrCancel);
  f->HandleNeeded();
  TPoint edAt = Centre(ed), okAt = Centre(ok), coAt = Centre(co);
  TRect coOnScreen;
  GetWindowRect(co->Handle(), &coOnScreen);
  unsigned long xw = XWin(f), xOwner = XWin(owner), xList = X11WindowOf(GuiBackend(), co->ListHandle());
  ASSERT_NE(xw, 0u);
  ASSERT_NE(xList, 0u);

  std::string title, state, type;
  unsigned long transient = 0, focusWhileOpen = 0;
  TXPeer::TPlace list;
  bool listClosed = false;
  std::atomic<bool> done{false};
  std::thread person([&] {
    if (!peer->WaitViewable(xw) || !peer->WaitFocused(xw)) return;
    title = peer->Property(xw, "_NET_WM_NAME", &type);
    state = peer->Property(xw, "_NET_WM_STATE");
    transient = peer->TransientFor(xw);
    peer->Click(edAt.X, edAt.Y);
    peer->Type("Hello");
    peer->Key("Tab");    // the focus order: the check box follows the edit
    peer->Key("space");  // and takes the space
    // The list drops under the combo as a window of its own that leaves the focus on the dialog.
    peer->Click(coAt.X, coAt.Y);
    if (!peer->WaitViewable(xList) || !peer->Place(xList, list)) return;
    focusWhileOpen = peer->Focus();
    peer->Click(list.X + list.Width / 2, list.Y + list.Height * 5 / 6);  // the last of three
    listClosed = peer->Until([&] { return !peer->Viewable(xList); });
    peer->Click(okAt.X, okAt.Y);
  });
  // Should the person miss, the dialog closes rather than waits for ever.
  HWND dialog = f->Handle();
  std::thread guard([&] {
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done) PostMessage(dialog, WM_CLOSE, 0, 0);
  });
  TModalResult result = f->ShowModal();
  done = true;
  person.join();
  guard.join();

  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(ed->Text(), u"Hello");
  EXPECT_TRUE(cb->Checked());
  EXPECT_TRUE(list.OverrideRedirect);
  EXPECT_EQ(list.X, coOnScreen.Left);
  EXPECT_EQ(list.Y, coOnScreen.Bottom);
  EXPECT_GE(list.Width, coOnScreen.Width());
  EXPECT_EQ(focusWhileOpen, xw);
  EXPECT_TRUE(listClosed);
  EXPECT_EQ(co->Text(), u"Měna");
  EXPECT_EQ(co->ItemIndex(), 2);
  EXPECT_EQ(title, "Nastavení účtu");
  EXPECT_EQ(type, "UTF8_STRING");
  ASSERT_EQ(state.size(), sizeof(long));
  EXPECT_EQ(*reinterpret_cast<const unsigned long*>(state.data()), peer->Atom("_NET_WM_STATE_MODAL"));
  EXPECT_EQ(transient, xOwner);
  FreeObj(f);
  FreeObj(owner);
}

TEST_F(X11BackendTest, TheSizeHintsCarryTheConstraintsAndFixTheSizeOfFormsThatDoNotSize) {
  struct Case {
    TFormBorderStyle border;
    Integer minW, minH, maxW, maxH;
    TXPeer::TSizeLimits want;
  };
  // Sizeable forms' other limits: X11SizeHintsTest.cpp.
  for (Case c : {Case{bsSizeable, 200, 100, 600, 400, {200, 100, 600, 400}},
                 Case{bsDialog, 200, 100, 600, 400, {320, 200, 320, 200}},
                 Case{bsSingle, 0, 0, 0, 0, {320, 200, 320, 200}}}) {
    TForm* f = NewForm(u"Hints");
    f->SetBorderStyle(c.border);
    TSizeConstraints* k = f->Constraints();
    k->SetMinWidth(c.minW), k->SetMinHeight(c.minH), k->SetMaxWidth(c.maxW), k->SetMaxHeight(c.maxH);
    f->Show();
    // The server has the hints once it maps the window, which it does after them.
    ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(XWin(f)); }));
    TXPeer::TSizeLimits got = peer->SizeLimits(XWin(f));
    SCOPED_TRACE(testing::Message() << "border " << c.border << ", limits " << c.minW << "x" << c.minH << " to "
                                    << c.maxW << "x" << c.maxH);
    EXPECT_EQ(got.MinWidth, c.want.MinWidth);
    EXPECT_EQ(got.MinHeight, c.want.MinHeight);
    EXPECT_EQ(got.MaxWidth, c.want.MaxWidth);
    EXPECT_EQ(got.MaxHeight, c.want.MaxHeight);
    FreeObj(f);
  }
  // A fixed form sized by the program keeps the new size fixed.
  TForm* f = NewForm(u"Fixed");
  f->SetBorderStyle(bsDialog);
  f->Show();
  f->SetBounds(100, 80, 400, 260);
  TXPeer::TPlace place;
  ASSERT_TRUE(PumpUntil([&] { return peer->Place(XWin(f), place) && place.Width == 400; }));
  TXPeer::TSizeLimits got = peer->SizeLimits(XWin(f));
  EXPECT_EQ(got.MinWidth, 400);
  EXPECT_EQ(got.MaxHeight, 260);
  FreeObj(f);
}

TEST_F(X11BackendTest, TheDoubleClickTimeAndDpiComeFromTheDesktopsResources) {
  struct Case {
    const char* resources;
    Cardinal click;
    Integer dpi;
  };
  for (Case c : {Case{"", 500, 96}, Case{"*multiClickTime: 300\nXft.dpi: 120\n", 300, 120},
                 Case{"*multiClickTime: 250\n", 250, 96}, Case{"*multiClickTime: -4\nXft.dpi: 9000\n", 500, 96},
                 Case{"*multiClickTime: soon\n", 500, 96}}) {
    peer->SetResources(c.resources);
    std::unique_ptr<IGuiBackend> fresh = CreateX11Backend(xvfb->Name());  // reads them when it connects
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->DoubleClickTime(), c.click) << c.resources;
    EXPECT_EQ(fresh->ScreenPixelsPerInch(), c.dpi) << c.resources;
  }
}

// Shown, covered by another program's window and uncovered, and changed while shown: each
// time the window ends up showing its surface pixel for pixel.
TEST_F(X11BackendTest, TheWindowShowsThePaintedSurfacePixelForPixel) {
  TForm* f = NewForm(u"Pixels");
  Add<TCheckBox>(f, u"Cb", 10, 10)->SetCaption(u"Přijímat");
  TEdit* ed = Add<TEdit>(f, u"Ed", 10, 50);
  ed->SetText(u"řádek");
  f->Show();
  unsigned long xw = XWin(f);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw); }));
  int w = 0, h = 0, differ = -1;
  auto compare = [&] {
    cairo_surface_t* s = GetWindowSurface(f->Handle());
    if (!s) return false;
    cairo_surface_flush(s);
    w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<unsigned> shown = peer->Pixels(xw, w, h);
    if (shown.size() != static_cast<size_t>(w * h)) return false;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) != shown[y * w + x]) ++differ;
    return differ == 0;
  };
  // On a busy machine the paints take a while.
  auto showsSurface = [&] {
    return PumpUntil([&] {
      PumpFor(50);
      return compare();
    });
  };
  EXPECT_TRUE(showsSurface()) << "shown: " << differ << " of " << w * h << " pixels differ";
  TXPeer::TPlace place;
  ASSERT_TRUE(peer->Place(xw, place));
  unsigned long cover = peer->Cover(place.X + 5, place.Y + 5, place.Width / 2, place.Height / 2);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(cover); }));
  peer->DestroyWindow(cover);
  EXPECT_TRUE(showsSurface()) << "uncovered: " << differ << " of " << w * h << " pixels differ";
  ed->SetText(u"jiný řádek");
  EXPECT_TRUE(showsSurface()) << "changed: " << differ << " of " << w * h << " pixels differ";
  FreeObj(f);
}

TEST_F(X11BackendTest, CzechTextRoundTripsThroughTheClipboardSelection) {
  const std::string ours = "Příliš žluťoučký kůň úpěl ďábelské ódy", theirs = "Čeština: ěščřžýáíé ŮůĎď";
  // We copy, the other program pastes.
  GuiBackend().SetClipboardText(UTF8ToString(ours));
  std::string pasted;
  ASSERT_TRUE(peer->Paste(pasted, [] { PumpFor(10); }));
  EXPECT_EQ(pasted, ours);
  EXPECT_EQ(StringToUTF8(GuiBackend().ClipboardText()), ours);

  // The other program copies, we paste (it answers from its own thread while we wait).
  peer->Own(theirs);
  std::atomic<bool> served{false};
  std::thread other([&] { served = peer->ServeOne(theirs); });
  String got = GuiBackend().ClipboardText();
  other.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(StringToUTF8(got), theirs);
}

TEST_F(X11BackendTest, ATextLargerThanOneRequestIsPastedInPieces) {
  std::string big = LargeCzechText();
  peer->Own(big);
  std::atomic<bool> served{false};
  std::thread other([&] { served = peer->ServeOne(big, 64 * 1024); });
  String got = GuiBackend().ClipboardText();
  other.join();
  EXPECT_TRUE(served);
  EXPECT_TRUE(StringToUTF8(got) == big) << "got " << StringToUTF8(got).size() << " of " << big.size() << " bytes";
}

TEST_F(X11BackendTest, ALargeCopyIsServedInPiecesToSeveralProgramsAtOnce) {
  const std::string big = LargeCzechText();
  GuiBackend().SetClipboardText(UTF8ToString(big));
  std::vector<std::string> pasted(3);
  ASSERT_TRUE(peer->Paste(pasted, [] { PumpFor(5); }));
  for (const std::string& p : pasted)
    EXPECT_TRUE(p == big) << "got " << p.size() << " of " << big.size() << " bytes";
  EXPECT_EQ(X11ClipboardTransfers(GuiBackend()), 0u);
}

TEST_F(X11BackendTest, ARequestorThatStallsOrVanishesIsGivenUpWhileOthersArePasting) {
  const std::string big = LargeCzechText();
  for (bool vanishes : {false, true}) {
    SCOPED_TRACE(vanishes ? "vanishes" : "stalls");
    TVirtualClock clock;
    GuiBackend().SetClipboardText(UTF8ToString(big));
    unsigned long stalled = peer->StartPieces([] { PumpFor(5); });
    ASSERT_NE(stalled, 0u) << "no INCR answer";
    EXPECT_EQ(X11ClipboardTransfers(GuiBackend()), 1u);
    // Another program pastes meanwhile.
    std::string pasted;
    ASSERT_TRUE(peer->Paste(pasted, [] { PumpFor(5); }));
    EXPECT_TRUE(pasted == big);
    if (vanishes) {
      peer->DestroyWindow(stalled);
    } else {
      clock.Advance(4000);
      PumpFor(50);
      EXPECT_EQ(X11ClipboardTransfers(GuiBackend()), 1u) << "given up before its time";
      clock.Advance(2000);
    }
    EXPECT_TRUE(PumpUntil([] { return X11ClipboardTransfers(GuiBackend()) == 0; }));
    if (!vanishes) {
      EXPECT_FALSE(peer->NextPieceComes(stalled, [] { PumpFor(5); }, 300)) << "a piece after giving up";
      peer->DestroyWindow(stalled);
    }
  }
}

TEST_F(X11BackendTest, ForgedSelectionRequestsWriteNothingAndStartNoTransfer) {
  const std::string big = LargeCzechText();
  GuiBackend().SetClipboardText(UTF8ToString(big));
  unsigned long owner = peer->SelectionOwner("CLIPBOARD"), theirs = peer->MakeWindow(), gone = peer->MakeWindow();
  ASSERT_NE(owner, 0u);
  peer->DestroyWindow(gone);
  struct Case {
    const char* what;
    unsigned long requestor;
    const char* selection;
    const char* target;
  };
  for (Case c : {Case{"our own window as the requestor", owner, "CLIPBOARD", "UTF8_STRING"},
                 Case{"a requestor gone before the answer", gone, "CLIPBOARD", "UTF8_STRING"},
                 Case{"a selection we do not hold", theirs, "PRIMARY", "UTF8_STRING"},
                 Case{"a target we do not serve", theirs, "CLIPBOARD", "MULTIPLE"}}) {
    SCOPED_TRACE(c.what);
    peer->SendRequest(c.requestor, c.selection, c.target, "FORGED");
    // A real paste after it is served after it, and still gets the whole text.
    std::string pasted;
    ASSERT_TRUE(peer->Paste(pasted, [] { PumpFor(5); }));
    EXPECT_TRUE(pasted == big);
    EXPECT_EQ(peer->Property(c.requestor, "FORGED"), "");
    EXPECT_EQ(X11ClipboardTransfers(GuiBackend()), 0u);
  }
  peer->DestroyWindow(theirs);
}

TEST_F(X11BackendTest, MonitorsComeFromXineramaElseRandrElseTheRootWindow) {
  const TXPeer::TArea left{0, 0, 600, 768}, right{600, 0, 424, 768}, work{0, 0, 1024, 740};
  if (!peer->SetMonitors({left, right}, work)) GTEST_SKIP() << "the server cannot set monitors (RandR 1.5)";
  const std::vector<TMonitorInfo> two = {{Rect(0, 0, 600, 768), Rect(0, 0, 600, 740), true},
                                         {Rect(600, 0, 1024, 768), Rect(600, 0, 1024, 740), false}};
  const std::vector<TMonitorInfo> root = {{Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 740), true}};
  struct Case {
    bool xinerama, randr;
    const std::vector<TMonitorInfo>& expected;
  };
  for (const Case& c : {Case{true, true, two}, Case{false, true, two}, Case{false, false, root}}) {
    SCOPED_TRACE(std::string("xinerama ") + (c.xinerama ? "on" : "off") + ", randr " + (c.randr ? "on" : "off"));
    X11UseMonitorSources(GuiBackend(), c.xinerama, c.randr);
    std::vector<TMonitorInfo> got = GuiBackend().Monitors();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Bounds, c.expected[i].Bounds) << i;
      EXPECT_EQ(got[i].WorkArea, c.expected[i].WorkArea) << i;
      EXPECT_EQ(got[i].Primary, c.expected[i].Primary) << i;
    }
  }
}

TEST_F(X11BackendTest, AWorkersPostWakesTheWaitingLoopAtOnce) {
  TForm* f = New<TForm>();
  HWND wnd = f->Handle();
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PostMessage(wnd, WM_USER + 7, 0, 0);
  });
  WaitMessage();  // no timer: only the wake ends it
  worker.join();
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, wnd, WM_USER + 7, WM_USER + 7, PM_REMOVE));
  FreeObj(f);
}

TEST_F(X11BackendTest, FormsAskTheManagerForNoFrameAndABorderlessFormTakesTheFocus) {
  for (TFormBorderStyle border : {bsSizeable, bsDialog, bsNone}) {
    SCOPED_TRACE(testing::Message() << "border " << border);
    TForm* f = NewForm(u"Frame");
    f->SetBorderStyle(border);
    f->Show();
    unsigned long xw = XWin(f);
    ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw); }));
    std::string type, motif = peer->Property(xw, "_MOTIF_WM_HINTS", &type);
    EXPECT_EQ(type, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5 * sizeof(long));
    const long* hints = reinterpret_cast<const long*>(motif.data());
    EXPECT_EQ(hints[0], 2);  // only the decorations are given: the manager's functions stay
    EXPECT_EQ(hints[2], 0);  // and there are none
    TXPeer::TPlace place;
    ASSERT_TRUE(peer->Place(xw, place));
    EXPECT_FALSE(place.OverrideRedirect);
    EXPECT_TRUE(PumpUntil([&] { return peer->Focus() == xw; }));
    FreeObj(f);
  }
  // A drop-down (its class saves the bits under it) stays override-redirect, asking nothing.
  RegisterWindowClass(WNDCLASS{CS_SAVEBITS, &DefWindowProc, u"TX11DropDown"});
  HWND drop = CreateWindowEx(0, u"TX11DropDown", u"", WS_POPUP | WS_BORDER, 10, 10, 100, 80, 0, 0, nullptr);
  ASSERT_TRUE(drop);
  TXPeer::TPlace place;
  // Our requests and the peer's reach the server by separate ways: wait until it made it.
  ASSERT_TRUE(PumpUntil([&] { return peer->Place(X11WindowOf(GuiBackend(), drop), place); }));
  EXPECT_TRUE(place.OverrideRedirect);
  EXPECT_EQ(peer->Property(X11WindowOf(GuiBackend(), drop), "_MOTIF_WM_HINTS"), "");
  DestroyWindow(drop);
}

TEST_F(X11BackendTest, MinimizingAsksTheManagerToIconifyTheWindow) {
  TForm* f = ShowMapped(u"Minimized");
  peer->ActAsManager();
  SendMessage(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  unsigned long window = 0;
  long state = 0;
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeChangeState(window, state); }));
  EXPECT_EQ(window, XWin(f));
  EXPECT_EQ(state, 3);  // IconicState
  FreeObj(f);
}

TEST_F(X11BackendTest, ACaptionPressHandsTheMoveToAManagerThatOffersIt) {
  TForm* f = ShowMapped(u"Managed");
  unsigned long xw = XWin(f);
  peer->ActAsManager();  // once mapped: this manager maps nothing itself
  TPoint at = OnCaption(f);
  peer->Press(at.X, at.Y);
  TXPeer::TMoveResize asked;
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeMoveResize(asked); }));
  EXPECT_EQ(asked.Window, xw);
  EXPECT_EQ(asked.X, at.X);
  EXPECT_EQ(asked.Y, at.Y);
  EXPECT_EQ(asked.Direction, 8);  // _NET_WM_MOVERESIZE_MOVE
  EXPECT_EQ(asked.Button, 1);
  // The press's own grab is let go, so the manager can take the pointer for the drag.
  EXPECT_TRUE(peer->CanGrabPointer());
  peer->MoveTo(at.X + 40, at.Y + 30);
  peer->Release();
  PumpFor(100);
  EXPECT_EQ(f->Left(), 100);  // the manager moves it, not the form
  EXPECT_EQ(f->Top(), 80);
  FreeObj(f);
}

// A quick click on the caption leaves no move behind: a release the form sees calls off the
// move it asked for, and a release that came before the press was handled asks for none.
TEST_F(X11BackendTest, ACaptionClickReleasedAtOnceLeavesNoMoveBehind) {
  TForm* f = ShowMapped(u"Quick");
  unsigned long xw = XWin(f);
  peer->ActAsManager();  // it never grabs the pointer, so the form sees the release
  TPoint at = OnCaption(f);
  peer->Press(at.X, at.Y);
  TXPeer::TMoveResize asked;
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeMoveResize(asked); }));
  EXPECT_EQ(asked.Direction, 8);  // _NET_WM_MOVERESIZE_MOVE
  peer->Release();
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeMoveResize(asked); }));
  EXPECT_EQ(asked.Window, xw);
  EXPECT_EQ(asked.Direction, 11);  // _NET_WM_MOVERESIZE_CANCEL
  // Pressed and released before the form pumps: whatever it asks ends cancelled.
  peer->Press(at.X, at.Y);
  peer->Release();
  PumpFor(300);
  long last = -1;
  while (peer->TakeMoveResize(asked)) last = asked.Direction;
  EXPECT_TRUE(last == -1 || last == 11) << last;
  EXPECT_EQ(f->Left(), 100);
  EXPECT_EQ(f->Top(), 80);
  FreeObj(f);
}

// Under the installed window manager, a click on the caption released at once (a tap) leaves
// the window where it was and the pointer free.
TEST_F(X11BackendTest, UnderAWindowManagerATapOnTheCaptionLeavesTheWindowInPlace) {
  PM_UNDER_WINDOW_MANAGER();
  TForm* f = ShowMapped(u"Tapped");
  const unsigned long xw = XWin(f);
  ASSERT_TRUE(PumpUntil([&] { return peer->Focus() == xw; }));
  PumpFor(300);
  TXPeer::TPlace before, after;
  ASSERT_TRUE(peer->Place(xw, before));
  for (int i = 0; i < 3; ++i) {
    peer->Click(before.X + 150, before.Y + 12);
    PumpFor(300);
    peer->MoveTo(before.X + 250 + 30 * i, before.Y + 160);
    PumpFor(300);
    ASSERT_TRUE(peer->Place(xw, after));
    EXPECT_EQ(after.X, before.X) << i;
    EXPECT_EQ(after.Y, before.Y) << i;
    EXPECT_TRUE(peer->CanGrabPointer()) << i;
  }
  FreeObj(f);
}

// Alt held down here and let go while another program has the keyboard: back here, the form
// knows it is up, so Home and typing work as keys without Alt.
TEST_F(X11BackendTest, AModifierLetGoInAnotherProgramIsUpWhenTheFormHasTheKeyboardAgain) {
  TForm* f = ShowMapped(u"Keys");
  auto* e = Add<TEdit>(f, u"E", 10, 10);
  e->SetText(u"bc");
  f->Show();
  e->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return peer->Focus() == XWin(f); }));
  peer->Hold("Alt_L", true);
  ASSERT_TRUE(PumpUntil([] { return (GetKeyState(VK_MENU) & 0x8000) != 0; }));
  unsigned long other = peer->Cover(400, 400, 20, 20);
  peer->FocusWindow(other);
  PumpFor(100);
  peer->Hold("Alt_L", false);
  peer->FocusWindow(XWin(f));
  EXPECT_TRUE(PumpUntil([] { return (GetKeyState(VK_MENU) & 0x8000) == 0; }));
  peer->Key("End");
  peer->Key("Home");
  peer->Type("a");
  EXPECT_TRUE(PumpUntil([&] { return e->Text() == u"abc"; })) << StringToUTF8(e->Text());
  peer->DestroyWindow(other);
  FreeObj(f);
}

TEST_F(X11BackendTest, APressOnTheSizingFrameHandsTheSizeToTheManagerWithItsDirection) {
  TForm* f = ShowMapped(u"Sized");
  unsigned long xw = XWin(f);
  peer->ActAsManager();
  Integer l = f->Left(), t = f->Top(), r = f->Left() + f->Width(), b = f->Top() + f->Height();
  struct Part {
    TPoint at;
    long direction;  // _NET_WM_MOVERESIZE_SIZE_*
  } parts[] = {{{l + 2, t + 2}, 0},           {{(l + r) / 2, t + 2}, 1}, {{r - 3, t + 2}, 2},
               {{r - 3, (t + b) / 2}, 3},     {{r - 3, b - 3}, 4},       {{(l + r) / 2, b - 3}, 5},
               {{l + 2, b - 3}, 6},           {{l + 2, (t + b) / 2}, 7}};
  for (const Part& p : parts) {
    SCOPED_TRACE(testing::Message() << "at " << p.at.X << "," << p.at.Y);
    peer->Press(p.at.X, p.at.Y);
    TXPeer::TMoveResize asked;
    ASSERT_TRUE(PumpUntil([&] { return peer->TakeMoveResize(asked); }));
    EXPECT_EQ(asked.Window, xw);
    EXPECT_EQ(asked.X, p.at.X);
    EXPECT_EQ(asked.Y, p.at.Y);
    EXPECT_EQ(asked.Direction, p.direction);
    EXPECT_EQ(asked.Button, 1);
    peer->Release();
    // This manager never grabs the pointer: the release reaches the form, which calls it off.
    ASSERT_TRUE(PumpUntil([&] { return peer->TakeMoveResize(asked); }));
    EXPECT_EQ(asked.Direction, 11);
    PumpFor(50);
  }
  EXPECT_EQ(f->BoundsRect(), Rect(l, t, r, b));  // the manager sizes it, not the form
  FreeObj(f);
}

TEST_F(X11BackendTest, WithoutAManagerADragOnTheBottomRightCornerSizesTheWindow) {
  TForm* f = ShowMapped(u"Grown");
  f->Constraints()->SetMaxWidth(f->Width() + 50);
  unsigned long xw = XWin(f);
  TRect was = f->BoundsRect();
  TPoint at{was.Right - 3, was.Bottom - 3};
  peer->Press(at.X, at.Y);
  for (int step = 1; step <= 4; ++step) peer->MoveTo(at.X + 20 * step, at.Y + 10 * step);
  peer->Release();
  // The height follows the pointer; the width stops at the form's constraint.
  TRect want = Rect(was.Left, was.Top, was.Right + 50, was.Bottom + 40);
  TXPeer::TPlace place;
  EXPECT_TRUE(PumpUntil([&] {
    return f->BoundsRect() == want && peer->Place(xw, place) && place.Width == want.Width() &&
           place.Height == want.Height() && place.X == want.Left && place.Y == want.Top;
  })) << f->Width() << "x" << f->Height() << " shown " << place.Width << "x" << place.Height;
  // Released, the mouse is the form's again.
  peer->MoveTo(at.X + 120, at.Y + 120);
  PumpFor(100);
  EXPECT_EQ(f->BoundsRect(), want);
  FreeObj(f);
}

TEST_F(X11BackendTest, WithoutAManagerSizingDragsStopAtTheScreensSizeAndFrame) {
  TForm* f = ShowMapped(u"Grown");
  unsigned long xw = XWin(f);
  // Again and again: the caption taken by its right part to the screen's left edge, then the
  // lower right corner, now near that edge, to the screen's far corner (Xvfb's is 1024 x 768).
  for (int round = 0; round < 2; ++round) {
    const TPoint caption{f->Left() + f->Width() - 100, f->Top() + 12};
    const Integer left = f->Left() + 10 - caption.X;
    peer->Press(caption.X, caption.Y);
    peer->MoveTo(10, caption.Y);
    peer->Release();
    ASSERT_TRUE(PumpUntil([&] { return f->Left() == left; })) << f->Left();
    peer->Press(f->Left() + f->Width() - 3, f->Top() + f->Height() - 3);
    peer->MoveTo(1020, 760);
    peer->Release();
    PumpFor(100);
  }
  // The width stops at the screen's and an 8-pixel frame each side; the shown window agrees.
  TXPeer::TPlace place;
  EXPECT_TRUE(PumpUntil([&] { return peer->Place(xw, place) && place.Width == 1040 && f->Width() == 1040; }))
      << f->Width() << " shown " << place.Width;
  FreeObj(f);
}

TEST_F(X11BackendTest, WithoutARunningManagerTheFormFollowsACaptionDrag) {
  // No manager at all, then one gone that left its properties on the root.
  for (bool leftovers : {false, true}) {
    SCOPED_TRACE(leftovers ? "a gone manager's properties" : "no manager");
    if (leftovers) peer->ActAsManager(false);
    TForm* f = ShowMapped(u"Dragged");
    unsigned long xw = XWin(f);
    TPoint at = OnCaption(f);
    peer->Press(at.X, at.Y);
    for (int step = 1; step <= 4; ++step) peer->MoveTo(at.X + 15 * step, at.Y + 10 * step);
    peer->Release();
    TXPeer::TPlace place;
    EXPECT_TRUE(PumpUntil([&] {
      return f->Left() == 160 && f->Top() == 120 && peer->Place(xw, place) && place.X == 160 && place.Y == 120;
    })) << f->Left() << "," << f->Top() << " shown at " << place.X << "," << place.Y;
    // Released, the mouse is the form's again: a move leaves it where it is.
    peer->MoveTo(at.X + 100, at.Y + 100);
    PumpFor(100);
    EXPECT_EQ(f->Left(), 160);
    FreeObj(f);
  }
}

TEST_F(X11BackendTest, WhenTheDisplayGoesTheModalLoopEndsWithCancelAndLaterWindowsFail) {
  TForm* f = NewForm(u"Gone");
  f->HandleNeeded();
  unsigned long xw = XWin(f);
  std::thread stopper([&] {
    peer->WaitViewable(xw);
    peer->Close();
    xvfb->Stop();
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  stopper.join();
  EXPECT_TRUE(GuiBackend().Lost());
  TForm* later = NewForm(u"Later");
  EXPECT_THROW(later->Show(), EInvalidOperation);
  FreeObj(later);
  FreeObj(f);
}

// The settings dialog, the profiler beside it and the profiler's modal dialog over it, with a
// field and a default OK; the dialog's activations counted, for the person to wait on.
struct TModalScene {
  TForm *Settings, *Profiler, *Dialog;
  TEdit* Typed;
  unsigned long XSettings, XProfiler, XDialog;
  std::atomic<int> Got{0}, ProfilerCloses{0};
  void Activate(TObject*) { ++Got; }
  void Close(TObject*, TCloseAction&) { ++ProfilerCloses; }
  // The modal dialog stands above the settings dialog in the manager's stacking.
  bool DialogAbove(TXPeer& peer) const {
    const std::vector<unsigned long> order = peer.Clients();
    const auto s = std::find(order.begin(), order.end(), XSettings), d = std::find(order.begin(), order.end(), XDialog);
    return s != order.end() && d != order.end() && d > s;
  }
  // In front again, with the keyboard, after `got` activations.
  bool DialogForward(TXPeer& peer, int got) {
    return peer.Until([&] { return Got > got && peer.Focus() == XDialog && DialogAbove(peer); });
  }
  // What the person sees of the keyboard and the dialog, for a failure's message.
  std::string Seen(TXPeer& peer, unsigned long other) const {
    const unsigned long focus = peer.Focus();
    const std::string holder = focus == XDialog     ? "the dialog"
                               : focus == XSettings ? "the settings dialog"
                               : focus == XProfiler ? "the profiler"
                               : other && focus == other ? "the other program"
                                                    : "window " + std::to_string(focus);
    return " (the keyboard with " + holder + ", " + std::to_string(Got) + " activations, the dialog " +
           (DialogAbove(peer) ? "above" : "not above") + " the settings dialog)";
  }
};

template <class MakeForm>
void MakeModalScene(TModalScene& s, MakeForm make) {
  s.Settings = make(u"Settings");
  s.Settings->SetBounds(20, 20, 300, 240);
  s.Profiler = make(u"Profiler");
  s.Profiler->SetBounds(360, 20, 300, 240);
  s.Profiler->OnClose = {&s, &TModalScene::Close};
  s.Dialog = make(u"Threads");
  s.Dialog->SetBounds(390, 60, 240, 160);
  s.Typed = New<TEdit>(s.Dialog);
  s.Typed->SetBounds(10, 10, 90, 24);
  s.Typed->SetParent(s.Dialog);
  for (TForm* f : {s.Settings, s.Dialog}) {
    auto* ok = New<TButton>(f);
    ok->SetBounds(10, 100, 90, 24);
    ok->SetParent(f);
    ok->SetCaption(u"OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
  }
  s.Dialog->OnActivate = {&s, &TModalScene::Activate};
  for (TForm* f : {s.Settings, s.Profiler, s.Dialog}) f->HandleNeeded();
  s.XSettings = X11WindowOf(GuiBackend(), s.Settings->Handle());
  s.XProfiler = X11WindowOf(GuiBackend(), s.Profiler->Handle());
  s.XDialog = X11WindowOf(GuiBackend(), s.Dialog->Handle());
}

// The modal dialog minimised, alone or with the profiler it stands over (a task bar's iconify):
// the person's minimize stands, and a click in the settings dialog, which the dialog disabled,
// brings both back, the dialog raised and with the keyboard: the key typed then lands in it.
TEST_F(X11BackendTest, AModalDialogMinimisedWithItsOwnerComesBackWithTheKeyboardOnAClickInAWindowItDisabled) {
  PM_UNDER_WINDOW_MANAGER();
  TModalScene scene;
  MakeModalScene(scene, NewForm);
  scene.Settings->Show();
  scene.Profiler->Show();
  ASSERT_TRUE(PumpApplicationUntil([&] { return GetActiveWindow() == scene.Profiler->Handle(); }));
  const TPoint inSettings{scene.Settings->Left() + 150, scene.Settings->Top() + 200};
  const HWND dialogWnd = scene.Dialog->Handle();
  std::string failed;
  std::thread person([&] {
    const struct {
      const char* what;
      unsigned long window;
    } minimised[] = {{"the profiler", scene.XProfiler}, {"the dialog", scene.XDialog}};
    if (!peer->WaitViewable(scene.XDialog) || !scene.DialogForward(*peer, 0)) failed = "the dialog did not come up";
    char key = '1';
    for (const auto& m : minimised) {
      if (!failed.empty()) break;
      // At a person's pace: the dialog has been in front a while.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      peer->Iconify(m.window);
      if (!peer->Until([&] { return !peer->Viewable(scene.XDialog) && !peer->Viewable(m.window); })) {
        failed = std::string("the manager did not minimise ") + m.what;
        break;
      }
      // What the manager did next (the keyboard passed on) brought nothing back.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (peer->Viewable(scene.XDialog)) {
        failed = std::string("the dialog came back by itself after minimising ") + m.what;
        break;
      }
      const int got = scene.Got;
      peer->Click(inSettings.X, inSettings.Y);
      if (!scene.DialogForward(*peer, got) || !peer->Viewable(scene.XProfiler))
        failed = std::string("a click did not bring back the dialog and the profiler after minimising ") + m.what;
      else
        peer->Type(std::string(1, key++));
    }
    if (failed.empty())
      peer->Key("Return");
    else
      PostMessage(dialogWnd, WM_CLOSE, 0, 0);
  });
  const TModalResult result = scene.Dialog->ShowModal();
  person.join();
  EXPECT_EQ(failed, "");
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(scene.Typed->Text(), u"12");
  for (TForm* f : {scene.Dialog, scene.Profiler, scene.Settings}) FreeObj(f);
}

// The settings dialog modal, the profiler shown from it, the profiler's modal dialog over both:
// a close asked of either disabled window (a pager's _NET_CLOSE_WINDOW to the manager, the
// manager's WM_DELETE_WINDOW) closes nothing and brings the dialog forward from wherever the
// keyboard was; nothing closes when the dialog ends either: the settings dialog waits for its OK.
TEST_F(X11BackendTest, ACloseAskedOfAWindowAModalDialogDisabledClosesNothingNowOrLater) {
  PM_UNDER_WINDOW_MANAGER();
  TModalScene scene;
  MakeModalScene(scene, NewForm);
  const HWND settingsWnd = scene.Settings->Handle(), dialogWnd = scene.Dialog->Handle();
  TModalResult dialogResult = mrNone;
  TModalDriverHook before = SetModalDriverHook([&](TCustomForm* f) {
    if (f != scene.Settings) return false;
    scene.Profiler->Show();
    PumpApplicationUntil([&] { return GetActiveWindow() == scene.Profiler->Handle(); });
    dialogResult = scene.Dialog->ShowModal();
    return true;
  });
  TScopeExit unhook([&] { SetModalDriverHook(std::move(before)); });
  std::string failed;
  std::thread person([&] {
    const struct {
      const char* how;
      std::function<void()> ask;
    } requests[] = {{"a pager's close of the settings dialog", [&] { peer->AskClose(scene.XSettings); }},
                    {"a pager's close of the profiler", [&] { peer->AskClose(scene.XProfiler); }},
                    {"the manager's close of the settings dialog", [&] { peer->SendDelete(scene.XSettings); }},
                    {"the manager's close of the profiler", [&] { peer->SendDelete(scene.XProfiler); }}};
    if (!peer->WaitViewable(scene.XDialog) || !scene.DialogForward(*peer, 0))
      failed = "the dialog did not come up" + scene.Seen(*peer, 0);
    // At a person's pace: the dialog has been in front a while before they turn to another program.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Another program's window, where the keyboard goes between the requests.
    const unsigned long elsewhere = peer->Cover(700, 560, 20, 20);
    for (const auto& r : requests) {
      if (!failed.empty()) break;
      peer->FocusWindow(elsewhere);
      if (!peer->Until([&] { return peer->Focus() == elsewhere; })) {
        failed = "the keyboard did not go to another program" + scene.Seen(*peer, elsewhere);
        break;
      }
      const int got = scene.Got;
      r.ask();
      if (!scene.DialogForward(*peer, got))
        failed = std::string("the dialog did not come forward after ") + r.how + scene.Seen(*peer, elsewhere);
    }
    peer->DestroyWindow(elsewhere);
    if (!failed.empty()) {
      PostMessage(dialogWnd, WM_CLOSE, 0, 0);
      PostMessage(settingsWnd, WM_CLOSE, 0, 0);
      return;
    }
    peer->Key("Return");
    // The profiler has the keyboard back; the settings dialog, still up, takes it on a click:
    // its OK ends it.
    const TPoint inSettings{scene.Settings->Left() + 150, scene.Settings->Top() + 200};
    const bool ended = peer->Until([&] { return !peer->Viewable(scene.XDialog) && peer->Focus() == scene.XProfiler; });
    if (ended) peer->Click(inSettings.X, inSettings.Y);
    if (!ended || !peer->Until([&] { return peer->Focus() == scene.XSettings; })) {
      failed = "the settings dialog did not take the keyboard after the dialog ended";
      PostMessage(settingsWnd, WM_CLOSE, 0, 0);
      return;
    }
    peer->Key("Return");
  });
  const TModalResult settingsResult = scene.Settings->ShowModal();
  person.join();
  EXPECT_EQ(failed, "");
  EXPECT_EQ(dialogResult, mrOk);
  EXPECT_EQ(settingsResult, mrOk);
  EXPECT_TRUE(scene.Profiler->Visible());
  EXPECT_EQ(scene.ProfilerCloses, 0);
  for (TForm* f : {scene.Dialog, scene.Profiler, scene.Settings}) FreeObj(f);
}

// gui-demo, with a plain message box before its form, in real windows of the server: read back
// from it, each equals the headless run's picture of the same step.
TEST(X11DemoTest, TheDemoAndAMessageBoxShowWhatTheHeadlessRunPaints) {
  const std::string demo = BinaryPath("gui-demo");
  if (access(demo.c_str(), X_OK) != 0) GTEST_SKIP() << "gui-demo is not built";
  char tmpl[] = "/tmp/pm-demo-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // The same steps on both backends; on the server each picture stays a while to be read back.
  auto script = [&](const std::string& prefix, int ms) {
    const std::string wait = "  wait " + std::to_string(ms) + "\n";
    std::ofstream(dir + "/" + prefix + ".script")
        << "expect MessageBox\n  snapshot " << prefix << "-message\n" << wait << "  key Enter\nend\n"
        << "expect DemoForm\n  type .NameEdit \"Jméno\"\n  check .ActiveCheck on\n  choose .BankCombo \"Second bank\"\n"
        << "  choose .PageTabs \"Advanced\"\n  snapshot " << prefix << "-form\n" << wait << "  key Enter\nend\n";
  };
  script("headless", 10);
  script("x11", 6000);
  const std::string run = " PM_BINARY_DIR=" + dir + " timeout 120 " + demo + " --message 'Účet byl uložen.' 2>&1";
  int status = -1;
  std::string out = RunCommand("PELLAM_GUI_BACKEND=headless PELLAM_GUI_SCRIPT=" + dir + "/headless.script" + run, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("message=1\nresult=ok\n"), std::string::npos) << out;

  TXvfb xvfb;
  if (!xvfb.Running()) {
    RunCommand("rm -rf " + dir);
    GTEST_SKIP() << "Xvfb is missing or does not start; the X11 run is skipped";
  }
  TXPeer peer(xvfb.Name());
  ASSERT_TRUE(peer.Open());
  std::thread x11([&] {
    out = RunCommand("DISPLAY=" + std::string(xvfb.Name()) + " PELLAM_GUI_BACKEND=x11 PELLAM_GUI_SCRIPT=" + dir +
                         "/x11.script" + run,
                     &status);
  });
  const struct {
    const char* picture;
    const char* title;
  } steps[] = {{"message", "Zpráva"}, {"form", "Demo"}};
  for (const auto& step : steps) {
    unsigned long window = 0;
    long differ = -2;
    const bool shown = TXPeer::Until([&] {
      window = peer.FindTitled(step.title);
      return window && (differ = peer.DifferingPixels(window, dir + "/test-artifacts/headless-" + step.picture + ".png")) == 0;
    });
    EXPECT_TRUE(shown) << step.picture << ": window " << window << ", " << differ << " pixels differ";
  }
  x11.join();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("message=1\nresult=ok\n"), std::string::npos) << out;
  RunCommand("rm -rf " + dir);
}

}  // namespace
