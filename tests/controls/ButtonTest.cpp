// The push button: optimal widths by look regime, the hook's pressed state by mouse and space
// key, the default look that follows BM_SETSTYLE, and what the hook paints.
#include "LookFixture.h"
#include "controls/uNCLButton.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

// Opens the paint to the tests.
class TOpenHook : public TNCLButtonStyleHook {
 public:
  using TNCLButtonStyleHook::Paint;
};

class ButtonTest : public LookFixture {
 protected:
  void SetUp() override {
    LookFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    button = New<TNCLButton>(form);
    button->SetParent(form);
    button->SetName(u"btn");
    button->SetCaption(u"OK");
    button->SetBounds(100, 100, 75, 25);
    button->OnClick = TNotifyEvent(this, &ButtonTest::Clicked);
    other = New<TNCLButton>(form);
    other->SetParent(form);
    other->SetBounds(200, 100, 75, 25);
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    LookFixture::TearDown();
  }
  TNCLButtonStyleHook* Hook() { return dynamic_cast<TNCLButtonStyleHook*>(StyleHookOf(button)); }
  // Paints through a hook of its own; returns the element, text and canvas calls.
  std::vector<String> Paint(TNCLButton* b) {
    TOpenHook hook;
    hook.Attach(b);
    if (TNCLButtonStyleHook* live = dynamic_cast<TNCLButtonStyleHook*>(StyleHookOf(b))) {
      TMessage m{BM_SETSTYLE, 0, 0, 0};
      if (live->DefaultByStyle() >= 0) {
        m.WParam = live->DefaultByStyle() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        hook.HandleMessage(m);
      }
    }
    TMemoryCanvas canvas(b->Width(), b->Height());
    TCanvasRecorder rec;
    canvas.SetRecorder(&rec);
    TakeDrawn();
    hook.Paint(&canvas);
    std::vector<String> out = TakeDrawn();
    for (const String& s : rec.Log) out.push_back(s.substr(0, s.find(u" pen=")));
    return out;
  }
  static bool Has(const std::vector<String>& log, const String& prefix) {
    for (const String& s : log)
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }
  TForm* form = nullptr;
  TNCLButton* button = nullptr;
  TNCLButton* other = nullptr;
  int clicks = 0;
  void Clicked(TObject*) { ++clicks; }
};

TEST_F(ButtonTest, OptimalWidthFollowsRegimeAndAlignment) {
  // The fixed measurer: 6 pixels a character at the default height -11.
  struct Case {
    TStyleRegime regime;
    TAlignment alignment;
    Integer width;
  } cases[] = {
      {srOff, taCenter, 56},       {srOff, taLeftJustify, 56},    // "Storno": 36 + 20
      {srCustom, taCenter, 56},    {srCustom, taLeftJustify, 66},  // + the left-justify offset
      {srCustom, taRightJustify, 56},
      {srSystem, taCenter, 48},    {srSystem, taLeftJustify, 48},  // theme extent + 4 x content margin 3
  };
  button->SetCaption(u"Storno");
  // The button's own font does not count: the measuring canvas has the default font.
  button->Font()->SetHeight(-30);
  for (const Case& c : cases) {
    SetRegime(c.regime);
    button->SetCaptionAlignment(c.alignment);
    EXPECT_EQ(button->GetOptimalWidth(), c.width) << c.regime << " " << c.alignment;
  }
  SetRegime(srOff);
  button->SetCaption(u"Nápověda");  // 8 characters
  button->SetAutoSize(true);
  EXPECT_EQ(button->Width(), 68);
  EXPECT_EQ(DefaultFontData().Name, u"Tahoma");
  EXPECT_EQ(DefaultFontData().Height, -11);
}

TEST_F(ButtonTest, PropertiesAndCaptionEdges) {
  EXPECT_EQ(button->CaptionAlignment(), taCenter);
  EXPECT_TRUE(button->DrawTransparentBorder());
  EXPECT_EQ(button->CaptionLeft(), 2);
  EXPECT_EQ(button->CaptionRight(), 73);
  button->SetCaptionAlignment(taLeftJustify);
  EXPECT_EQ(button->CaptionLeft(), 12);
  // Same alignment repaints; the same border switch does not.
  TRect r;
  driver->PumpUntilIdle();
  button->SetCaptionAlignment(taLeftJustify);
  EXPECT_TRUE(GetUpdateRect(button->Handle(), &r, false));
  driver->PumpUntilIdle();
  button->SetDrawTransparentBorder(true);
  EXPECT_FALSE(GetUpdateRect(button->Handle(), &r, false));
  button->SetDrawTransparentBorder(false);
  EXPECT_TRUE(GetUpdateRect(button->Handle(), &r, false));
  // The link look takes the hand; going back keeps it.
  button->SetPaintStyle(bpsLinkStyle);
  EXPECT_EQ(button->Cursor(), crHandPoint);
  button->SetPaintStyle(bpsButtonStyle);
  EXPECT_EQ(button->Cursor(), crHandPoint);
  // Caption storing: not empty, not the name, not the action's.
  button->SetCaption(u"BTN");
  EXPECT_FALSE(button->IsCaptionStored());
  button->SetCaption(u"Storno");
  EXPECT_TRUE(button->IsCaptionStored());
}

TEST_F(ButtonTest, BmSetStyleDecidesTheDefaultLook) {
  SetRegime(srCustom);
  button->Perform(WM_NULL, 0, 0);
  ASSERT_NE(Hook(), nullptr);
  struct Case {
    Cardinal style;
    Integer shown;
  } cases[] = {{BS_DEFPUSHBUTTON, 1}, {BS_PUSHBUTTON, 0}, {BS_DEFSPLITBUTTON, 1}, {BS_SPLITBUTTON, 0},
               {BS_DEFCOMMANDLINK, 1}, {BS_COMMANDLINK, 0}, {BS_CHECKBOX, -1}, {BS_DEFPUSHBUTTON, 1}};
  Integer before = Hook()->DefaultByStyle();
  for (const Case& c : cases) {
    driver->PumpUntilIdle();
    button->Perform(BM_SETSTYLE, c.style, 0);
    TRect r;
    EXPECT_EQ(Hook()->DefaultByStyle(), c.shown) << c.style;
    // Repainted exactly when the default look changed.
    EXPECT_EQ(GetUpdateRect(button->Handle(), &r, false), before != c.shown) << c.style;
    before = c.shown;
  }
}

TEST_F(ButtonTest, MouseStateMachine) {
  SetRegime(srCustom);
  driver->MouseMove(button, {10, 10});
  driver->MouseDown(button, {10, 10});
  ASSERT_NE(Hook(), nullptr);
  EXPECT_TRUE(Hook()->Pressed());
  EXPECT_TRUE(Hook()->MouseDown());
  EXPECT_EQ(GetCapture(), button->Handle());
  // Out while held: not pressed; back in: pressed again.
  driver->MouseMove(button, {-40, 10});
  EXPECT_FALSE(Hook()->Pressed());
  EXPECT_FALSE(Hook()->MouseInControl());
  driver->MouseMove(button, {20, 12});
  EXPECT_TRUE(Hook()->Pressed());
  // Released outside: no click.
  driver->MouseMove(button, {-40, 10});
  driver->MouseUp(button, {-40, 10});
  EXPECT_FALSE(Hook()->Pressed());
  EXPECT_FALSE(Hook()->MouseDown());
  EXPECT_EQ(GetCapture(), HWND(0));
  EXPECT_EQ(clicks, 0);
  // Released inside: one click.
  driver->Click(button);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Hook()->Pressed());
}

TEST_F(ButtonTest, SpaceKeyPressesUntilReleased) {
  SetRegime(srCustom);
  button->SetFocus();
  driver->MouseMove(form, {5, 5});
  button->Perform(WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_NE(Hook(), nullptr);
  EXPECT_TRUE(Hook()->Pressed());
  EXPECT_TRUE(Hook()->MouseInControl());
  button->Perform(WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(Hook()->Pressed());
  EXPECT_FALSE(Hook()->MouseInControl());  // the cursor is elsewhere
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SplitPartTakesNoPressedLookWhenItHasAMenu) {
  SetRegime(srCustom);
  auto* menu = New<TPopupMenu>(form);
  button->SetStyle(bsSplitButton);
  struct Case {
    bool withMenu;
    Integer x;
    bool pressed;
  } cases[] = {{true, 70, false}, {true, 10, true}, {false, 70, true}};
  for (const Case& c : cases) {
    button->SetDropDownMenu(c.withMenu ? menu : nullptr);
    button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(c.x, 10));
    ASSERT_NE(Hook(), nullptr);
    EXPECT_EQ(Hook()->Pressed(), c.pressed) << c.withMenu << " " << c.x;
    button->Perform(WM_LBUTTONUP, 0, MakeLParam(-50, 10));
    EXPECT_FALSE(Hook()->Pressed());
  }
  button->SetDropDownMenu(nullptr);
  FreeObj(menu);
}

TEST_F(ButtonTest, PaintedOps) {
  SetRegime(srCustom);
  // Plain: the face one pixel inside under a custom style, the caption between the edges.
  std::vector<String> log = Paint(other);
  EXPECT_TRUE(Has(log, u"Element 1.1 1,1,74,24")) << log.size();
  EXPECT_FALSE(Has(log, u"RoundRect"));
  EXPECT_TRUE(Has(log, u"Text  2,1,73,24"));
  // Default before any BM_SETSTYLE: the frame.
  other->SetDefault(true);
  log = Paint(other);
  EXPECT_TRUE(Has(log, u"RoundRect(1,1,74,24,2,2)"));
  EXPECT_FALSE(Has(log, u"DrawFocusRect"));
  // Focused but not default: the defaulted element, framed, and the dotted focus mark inside.
  other->SetDefault(false);
  other->SetFocus();
  log = Paint(other);
  EXPECT_TRUE(Has(log, u"Element 1.5 1,1,74,24"));
  EXPECT_TRUE(Has(log, u"RoundRect(1,1,74,24,2,2)"));
  EXPECT_TRUE(Has(log, u"DrawFocusRect(3,3,72,22)"));
  // The window manager moved the default look away: no frame although Default stays.
  button->SetFocus();
  button->SetDefault(true);
  other->SetFocus();
  log = Paint(button);
  EXPECT_TRUE(button->Default());
  EXPECT_FALSE(Has(log, u"RoundRect"));
  // The system style fills the client rectangle.
  SetRegime(srSystem);
  log = Paint(button);
  EXPECT_TRUE(Has(log, u"Element 1.1 0,0,75,25"));
}

TEST_F(ButtonTest, LinkLookDrawsTheAcceleratorTwoPixelsUp) {
  SetRegime(srCustom);
  other->SetCaption(u"&Link");
  other->SetPaintStyle(bpsLinkStyle);
  other->SetFocus();
  const std::vector<String> log = Paint(other);
  // Filled, framed one pixel in, then the text and its accelerator 2 pixels higher.
  EXPECT_TRUE(Has(log, u"FillRect(0,0,75,25)"));
  EXPECT_TRUE(Has(log, u"RoundRect(1,1,74,24,2,2)"));
  std::vector<String> texts;
  for (const String& s : log)
    if (s.rfind(u"TextRect", 0) == 0) texts.push_back(s);
  ASSERT_EQ(texts.size(), 2u);
  // Centred: left + 2; the text height (13) centred in 25.
  EXPECT_NE(texts[0].find(u"4,6,73,19"), String::npos) << U8(texts[0]);
  EXPECT_NE(texts[1].find(u"4,4,73,17"), String::npos) << U8(texts[1]);
}

TEST_F(ButtonTest, CommandLinkAndSplitDrawTheirCaptionOnce) {
  SetRegime(srCustom);
  other->SetStyle(bsCommandLink);
  other->SetBounds(200, 100, 200, 60);
  other->SetCommandLinkHint(u"note");
  std::vector<String> log = Paint(other);
  Integer captions = 0;
  for (const String& s : log) captions += s.find(u"Text") != String::npos && s.find(u"note") == String::npos;
  EXPECT_EQ(captions, 1);
  EXPECT_TRUE(Has(log, u"Element 7.1 3,10,35,42"));  // the glyph without images
  other->SetStyle(bsSplitButton);
  other->SetCaption(u"Go");
  log = Paint(other);
  // Inside the transparent border, 10 in from the left and 15 from the right.
  EXPECT_TRUE(Has(log, u"Text Go 11,1,184,59"));
}

}  // namespace
