// A memo of 100,000 lines on a real display, typed into and scrolled as a person does (under
// the installed window manager where there is one): the keys land where the caret is, the
// view and the bars follow the keys, the wheel and a click on the bar, and the window shows
// the lines it scrolled to.
#include "X11Fixture.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// The product's own pump: keys take the application's key path (dialog keys, translation).
bool PumpAppUntil(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    GuiBackend().Wait(20);
    Application()->ProcessMessages();
  }
  return true;
}

Integer FirstShown(TMemo* m) { return static_cast<Integer>(SendMessage(m->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)); }
Integer BarPos(TMemo* m, Integer bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  GetScrollInfo(m->Handle(), bar, &si);
  return si.nPos;
}

TEST_F(X11BackendTest, AMemoOfAHundredThousandLinesIsTypedIntoAndScrolled) {
  TWindowManager manager(xvfb->Name());
  if (manager.Running()) {
    ASSERT_TRUE(PumpUntil([&] { return peer->ManagerRunning(); }));
  }
  TForm* f = ShowMapped(u"Long memo");
  auto* m = Add<TMemo>(f, u"M", 8, 8);
  m->SetBounds(8, 8, 290, 150);
  m->SetScrollBars(ssBoth);
  constexpr Integer kLines = 100000;
  String text;
  for (Integer i = 0; i < kLines; ++i) text += (i ? u"\r\n" : u"") + (u"line " + IntToStr(i));
  m->SetText(text);
  f->HandleNeeded();
  const unsigned long xf = XWin(f);
  ASSERT_TRUE(PumpAppUntil([&] { return peer->Focus() == xf && GetActiveWindow() == f->Handle(); }));
  const TPoint centre = Centre(m);
  peer->Click(centre.X, centre.Y);
  ASSERT_TRUE(PumpAppUntil([&] { return GetFocus() == m->Handle(); }));
  const Integer page = m->LinesShown();

  // To the end, typed at: the last page shows, the key goes to the last line.
  peer->Chord({"Control_L", "End"});
  ASSERT_TRUE(PumpAppUntil([&] { return FirstShown(m) == kLines - page; })) << FirstShown(m);
  peer->Type("typed");
  ASSERT_TRUE(PumpAppUntil([&] { return m->Lines()->Strings(kLines - 1) == u"line 99999typed"; }))
      << StringToUTF8(m->Lines()->Strings(kLines - 1));
  EXPECT_EQ(BarPos(m, SB_VERT), kLines - page);

  // Three pages up, the wheel a notch up (three lines), a line typed there.
  for (int i = 0; i < 3; ++i) peer->Key("Prior");
  ASSERT_TRUE(PumpAppUntil([&] { return FirstShown(m) == kLines - 4 * page; })) << FirstShown(m);
  peer->Wheel(centre.X, centre.Y, false);
  ASSERT_TRUE(PumpAppUntil([&] { return FirstShown(m) == kLines - 4 * page - 3; })) << FirstShown(m);
  EXPECT_EQ(BarPos(m, SB_VERT), FirstShown(m));
  // A click on the first line shown puts the caret there; Home and a key go into that line.
  const Integer first = FirstShown(m);
  const TPoint topLine = m->ClientToScreen(TPoint{40, m->LinesTop() + 2});
  // The caret seen there before typing, as a person waits for it.
  peer->Click(topLine.X, topLine.Y);
  ASSERT_TRUE(PumpAppUntil([&] { return SendMessage(m->Handle(), EM_LINEFROMCHAR, m->SelStart(), 0) == first; }));
  peer->Key("Home");
  peer->Type("Q");
  ASSERT_TRUE(PumpAppUntil([&] { return m->Lines()->Strings(first) == u"Qline " + IntToStr(first); }))
      << StringToUTF8(m->Lines()->Strings(first));
  EXPECT_EQ(FirstShown(m), first);

  // Back to the top, a line broken there with Enter; then Backspace joins it again.
  peer->Chord({"Control_L", "Home"});
  ASSERT_TRUE(PumpAppUntil([&] { return FirstShown(m) == 0 && BarPos(m, SB_VERT) == 0; }));
  peer->Key("End");
  peer->Key("Return");
  ASSERT_TRUE(PumpAppUntil([&] { return m->Lines()->Count() == kLines + 1; }));
  peer->Key("BackSpace");
  ASSERT_TRUE(PumpAppUntil([&] { return m->Lines()->Count() == kLines; }));
  EXPECT_EQ(m->Lines()->Strings(0), u"line 0");
  // The track below the thumb pages down.
  const TPoint track = m->ClientToScreen(TPoint{m->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2, m->ClientHeight() - 30});
  peer->Click(track.X, track.Y);
  EXPECT_TRUE(PumpAppUntil([&] { return FirstShown(m) == page; })) << FirstShown(m);
  FreeObj(f);
}

}  // namespace
