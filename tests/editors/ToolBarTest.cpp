/*
 * Tests how a tool bar is drawn through its style hook: which themed element each button state
 * takes, which captions and images appear, and when the hot and pressed looks end. A recording
 * style notes the tool-bar elements and texts it is asked to draw and passes each call on, so a
 * test can compare the drawing order with a list while real pixels are still painted. The fixture
 * makes that style active before it builds a bar with a plain, a check and a split button. Other
 * tests read pixels or drive the mouse, and one puts the same hook over a native window filled by
 * messages.
 */
#include <cairo.h>

#include <utility>

#include "EditorsFixture.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uPmToolBar.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/ImgList.h"
#include "common/GoldenPng.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace {

// The tests' style, recording the tool-bar elements it draws.
class TToolBarRecordingStyle : public TCustomStyle {
 public:
  // Both lists grow in drawing order until they are cleared: Repaint clears Drawn, but a test that
  // reads Texts has to clear it first.
  std::vector<std::pair<TThemedElementDetails, TRect>> Drawn;
  std::vector<String> Texts;

 protected:
  bool DoDrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r, const TRect* clipRect,
                     Integer dpi) override {
    // The form and its other controls draw through the same style, so calls for other elements are
    // passed on without being recorded.
    if (details.Element == teToolBar) Drawn.push_back({details, r});
    return TCustomStyle::DoDrawElement(dc, details, r, clipRect, dpi);
  }
  bool DoDrawText(HDC dc, const TThemedElementDetails& details, const String& text, TRect& r, TTextFormat flags,
                  const TStyleTextOptions& options, Integer dpi) override {
    if (details.Element == teToolBar) Texts.push_back(text);
    return TCustomStyle::DoDrawText(dc, details, text, r, flags, options, dpi);
  }
};

// A control of its own over the native tool-bar window, its buttons put in by messages.
class TNativeToolWindow : public TWinControl {
  PM_CLASS_INLINE(TNativeToolWindow, u"TNativeToolWindow", TWinControl)
 public:
  using TWinControl::TWinControl;

 protected:
  void CreateParams(TCreateParams& params) override {
    inherited::CreateParams(params);
    // Has to follow the inherited call, which fills params first; the window class is then based
    // on the native tool bar's.
    CreateSubClass(params, TOOLBARCLASSNAME);
  }
};

// Paints a square of its colour.
class TSquare : public TGraphicControl {
  PM_CLASS_INLINE(TSquare, u"TSquare", TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;
  // Shows that Paint itself ran, apart from the colour being found on the bar.
  Integer Painted = 0;

 protected:
  void Paint() override {
    ++Painted;
    Canvas()->Brush()->SetColor(0x00F300);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
};

// An image list of `count` squares coloured base, base + 1, ...
TImageList* NewColourList(TComponent* owner, Integer count, TColor base) {
  auto* images = New<TImageList>(owner);
  for (Integer i = 0; i < count; ++i) {
    TOwned<TBitmap> bmp{New<TBitmap>()};
    bmp->SetSize(16, 16);
    // Each image can be told by its colour: with base 0x0000E0, image 1 is 0x0000E1, so counting
    // pixels of one colour shows whether that image was drawn.
    bmp->Canvas()->Brush()->SetColor(base + i);
    bmp->Canvas()->FillRect(Rect(0, 0, 16, 16));
    images->Add(bmp.get(), nullptr);
  }
  return images;
}

TEST(ToolButtonElementTest, FirstMatchWinsByKindAndState) {
  constexpr uint8_t E = TBSTATE_ENABLED, P = TBSTATE_PRESSED, C = TBSTATE_CHECKED;
  // The rows fix the order of the checks. State 0 with hot set gives Disabled, so disabled wins
  // over hot; E | C | P gives Pressed, so pressed wins over checked. A pressed arrow turns only
  // the BTNS_DROPDOWN button from pressed to hot; a BTNS_WHOLEDROPDOWN button still shows as
  // pressed.
  struct Case {
    uint8_t style, state;
    bool hot, arrow;
    TThemedToolBar want;
  } cases[] = {
      {BTNS_BUTTON, 0, true, false, ttbButtonDisabled},
      {BTNS_BUTTON, E | P, false, false, ttbButtonPressed},
      {BTNS_DROPDOWN, E | P, false, true, ttbButtonHot},  // its arrow pressed: hot, not pressed
      {BTNS_CHECK, E | C, true, false, ttbButtonCheckedHot},
      {BTNS_CHECK, E | C, false, false, ttbButtonChecked},
      {BTNS_BUTTON, E, true, false, ttbButtonHot},
      {BTNS_BUTTON, E, false, false, ttbButtonNormal},
      {BTNS_WHOLEDROPDOWN, 0, false, false, ttbDropDownButtonDisabled},
      {BTNS_WHOLEDROPDOWN, E | P, false, true, ttbDropDownButtonPressed},
      {BTNS_WHOLEDROPDOWN, E | C | P, false, false, ttbDropDownButtonPressed},
      {BTNS_WHOLEDROPDOWN, E | C, true, false, ttbDropDownButtonCheckedHot},
      {BTNS_WHOLEDROPDOWN, E | C, false, false, ttbDropDownButtonChecked},
      {BTNS_WHOLEDROPDOWN, E, true, false, ttbDropDownButtonHot},
      {BTNS_WHOLEDROPDOWN, E, false, false, ttbDropDownButtonNormal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolButtonElement(c.style, c.state, c.hot, c.arrow), c.want)
        << int(c.style) << " " << int(c.state) << " " << c.hot << c.arrow;
  // For the arrow, either the last argument or the button's own pressed bit is enough for the
  // pressed look, and disabled again wins over hot.
  EXPECT_EQ(ToolButtonArrowElement(E, false, true), ttbSplitButtonDropDownPressed);
  EXPECT_EQ(ToolButtonArrowElement(E | P, false, false), ttbSplitButtonDropDownPressed);
  EXPECT_EQ(ToolButtonArrowElement(0, true, false), ttbSplitButtonDropDownDisabled);
  EXPECT_EQ(ToolButtonArrowElement(E, true, false), ttbSplitButtonDropDownHot);
  EXPECT_EQ(ToolButtonArrowElement(E, false, false), ttbSplitButtonDropDownNormal);
}

class ToolBarTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    style = NewOwned<TToolBarRecordingStyle>();
    style->LoadFromFile(UTF8ToString(StyleFile()));
    // The style manager gets a bare pointer and the fixture keeps the ownership, so the style must
    // stay alive for as long as it is active.
    TStyleManager::SetStyle(style.get());
    bar = New<TPmToolBar>(form);
    bar->SetParent(form);
    bar->SetShowCaptions(true);
    bar->SetButtonSize(60, 22);
    // The order matters to the tests, which address the buttons by index: 0 is Text, 1 is Check
    // and 2 is Split.
    for (auto [caption, kind] : {std::pair{u"Text", tbsButton}, std::pair{u"Check", tbsCheck},
                                 std::pair{u"Split", tbsDropDown}}) {
      auto* b = New<TToolButton>(form);
      b->SetParent(bar);
      b->SetCaption(caption);
      b->SetStyle(kind);
    }
    bar->HandleNeeded();
    // WM_NULL asks for nothing; it only sends one message through the control after its handle
    // exists and before the hook is looked up.
    bar->Perform(WM_NULL, 0, 0);
    // The cast gives null if the bar has no hook or one of another class, so tests that use it
    // assert it first.
    hook = dynamic_cast<TNCLToolBarStyleHook*>(StyleHookOf(bar));
  }
  void TearDown() override {
    // The style is put away first, the base teardown runs while the style object still exists, and
    // only then is the object freed.
    TStyleManager::SetStyle(nullptr);
    EditorsFixture::TearDown();
    style.reset();
  }
  // The elements drawn for one repaint, by kind.
  std::vector<TThemedElementDetails> Repaint() {
    style->Drawn.clear();
    bar->Invalidate();
    driver->PumpUntilIdle();
    std::vector<TThemedElementDetails> out;
    for (const auto& [d, r] : style->Drawn) out.push_back(d);
    return out;
  }
  TThemedElementDetails D(TThemedToolBar e) { return style->GetElementDetails(e); }
  TOwned<TToolBarRecordingStyle> style;
  TPmToolBar* bar = nullptr;
  TNCLToolBarStyleHook* hook = nullptr;
};

TEST_F(ToolBarTest, ButtonsAreDrawnInTheirElementsAndHotFollowsTheMouse) {
  ASSERT_NE(hook, nullptr);
  bar->Buttons(1)->SetDown(true);
  // The background comes first, then the buttons in order, and the split button adds its arrow as
  // a fifth element. Index 1 of a repaint is therefore the first button, which the checks below
  // rely on.
  EXPECT_EQ(Repaint(), (std::vector{D(ttbToolBarRoot), D(ttbButtonNormal), D(ttbButtonChecked), D(ttbButtonNormal),
                                    D(ttbSplitButtonDropDownNormal)}));
  TRect r;
  SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  driver->MouseMove(bar, TPoint{r.Left + 3, r.Top + 3});
  EXPECT_EQ(hook->HotButtonIndex(), 0);
  EXPECT_EQ(Repaint()[1], D(ttbButtonHot));
  // The leave message is sent directly, so the hot state is cleared without moving the driver's
  // mouse to another control.
  bar->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(hook->HotButtonIndex(), -1);
  // A disabled button is never hot.
  bar->Buttons(0)->SetEnabled(false);
  driver->MouseMove(bar, TPoint{r.Left + 3, r.Top + 3});
  EXPECT_EQ(hook->HotButtonIndex(), -1);
  EXPECT_EQ(Repaint()[1], D(ttbButtonDisabled));
}

// A person sees each state: the first button normal, under the mouse, held down and disabled,
// the check button down; every picture of the button differs from the others, the pressed
// look ends with the release and the hot look when the mouse goes elsewhere.
TEST_F(ToolBarTest, EachStateOfAButtonIsPaintedAndEndsWithItsCause) {
  // The maker's style, which gives the tool bar its hot, pressed and checked looks.
  TOwned<TToolBarRecordingStyle> maker = NewOwned<TToolBarRecordingStyle>();
  maker->LoadFromFile(UTF8ToString(TestsSourcePath("../assets/Styles/OSTREL_Velt.vsf")));
  // Made active before the move below, which destroys the style from SetUp; in the other order the
  // manager would be left with a pointer to a freed style.
  TStyleManager::SetStyle(maker.get());
  style = std::move(maker);  // freed after the style is put away
  form->Show();
  driver->PumpUntilIdle();
  // Looked up again instead of reusing the pointer from SetUp, because the style has changed since
  // then.
  hook = dynamic_cast<TNCLToolBarStyleHook*>(StyleHookOf(bar));
  ASSERT_NE(hook, nullptr);
  auto* elsewhere = New<TPanel>(form);
  elsewhere->SetParent(form);
  elsewhere->SetBounds(0, 100, 100, 50);
  TToolButton* text = bar->Buttons(0);
  TToolButton* check = bar->Buttons(1);
  TRect r;
  SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  const TPoint over{r.Left + 3, r.Top + 3};
  // Crops the bar's snapshot to r, which is captured by reference. The pictures show the first
  // button until r is overwritten with the rectangle of button 1 before "down".
  auto picture = [&](const char* name) {
    driver->PumpUntilIdle();
    const std::string path = U8(Snapshot(bar, UTF8ToString(std::string("toolbar-") + name)));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    std::vector<uint32_t> px;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are stride bytes apart, which can be more than the width times four. The mask drops the
    // top byte, so only the colour is compared.
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) px.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    cairo_surface_destroy(s);
    return px;
  };
  // Asks the window and not the TToolButton, so it shows that the control's state reached the
  // native button. Other state bits are masked off.
  auto state = [&](Integer index) {
    TBBUTTON b;
    SendMessage(bar->Handle(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
    return b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED | TBSTATE_ENABLED);
  };
  std::vector<std::vector<uint32_t>> looks;
  looks.push_back(picture("normal"));
  driver->MouseMove(bar, over);
  looks.push_back(picture("hot"));
  // The point is in the button's own coordinates here, while `over` is in the bar's; both lie 3
  // pixels inside the first button.
  driver->MouseDown(text, TPoint{3, 3});
  EXPECT_EQ(state(0), TBSTATE_ENABLED | TBSTATE_PRESSED);
  looks.push_back(picture("pressed"));
  driver->MouseUp(text, TPoint{3, 3});
  EXPECT_EQ(state(0), TBSTATE_ENABLED);
  EXPECT_EQ(picture("released"), looks[1]) << "hot again, no longer pressed";
  driver->MouseMove(elsewhere, TPoint{5, 5});
  // The hook and the window each keep a hot item, and both have to go back to -1.
  EXPECT_EQ(hook->HotButtonIndex(), -1);
  EXPECT_EQ(SendMessage(bar->Handle(), TB_GETHOTITEM, 0, 0), -1);
  EXPECT_EQ(picture("left"), looks[0]) << "the hot look ends when the mouse leaves";
  text->SetEnabled(false);
  looks.push_back(picture("disabled"));
  text->SetEnabled(true);
  check->SetDown(true);
  EXPECT_EQ(state(1), TBSTATE_ENABLED | TBSTATE_CHECKED);
  SendMessage(bar->Handle(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  const std::vector<uint32_t> down = picture("down");
  check->SetDown(false);
  EXPECT_NE(picture("up"), down);
  // The four looks, normal, hot, pressed and disabled, give six pairs, and no two may be equal.
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;
}

TEST_F(ToolBarTest, UnderAGradientOnlyMarkedButtonsGetABackground) {
  ASSERT_NE(hook, nullptr);
  bar->SetDrawingStyle(dsGradient);
  bar->Buttons(1)->SetDown(true);
  // No tool-bar element behind; the checked button only, and the split arrow as a plain glyph.
  EXPECT_EQ(Repaint(), (std::vector{D(ttbButtonChecked), D(ttbDropDownButtonGlyphNormal)}));
}

TEST_F(ToolBarTest, TheSplitArrowShowsPressedWhileItsDropDownIsOpen) {
  ASSERT_NE(hook, nullptr);
  auto* menu = New<TPopupMenu>(form);
  std::vector<TThemedElementDetails> during;
  // Starts at -2 so that a popup handler that never ran can be told from the hook's own -1 for no
  // open arrow.
  Integer arrowIndex = -2;
  // The event takes an object and a method, so this small object carries the lambda. It must live
  // until the clicks below are done.
  struct TProbe {
    std::function<void()> f;
    void Popup(TObject*) { f(); }
  } probe{[&] {
    // Read inside the handler because the state lasts only while the menu is open; after the
    // clicks the index is back at -1.
    arrowIndex = hook->ArrowDownButtonIndex();
    during = Repaint();
  }};
  menu->OnPopup = {&probe, &TProbe::Popup};
  bar->Buttons(2)->SetDropdownMenu(menu);
  TRect r;
  SendMessage(bar->Handle(), TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // Three pixels from the right edge falls on the arrow part of the split button, not on its
  // caption.
  driver->MouseDown(bar, TPoint{r.Right - 3, r.Top + 5});
  driver->MouseUp(bar, TPoint{r.Right - 3, r.Top + 5});
  EXPECT_EQ(arrowIndex, 2);
  ASSERT_EQ(during.size(), 5u);
  // With only the arrow pressed, the body of the split button is drawn hot, as in the
  // BTNS_DROPDOWN row of the element table.
  EXPECT_EQ(during[3], D(ttbButtonHot));
  EXPECT_EQ(during[4], D(ttbSplitButtonDropDownPressed));
  EXPECT_EQ(hook->ArrowDownButtonIndex(), -1);
}

TEST_F(ToolBarTest, ADisabledButtonTakesItsImageFromImagesWhenDisabledImagesIsTooShort) {
  auto images = NewColourList(form, 3, 0x0000F0);
  // Left empty, so image index 2 lies past its end and the disabled button has to use `images`,
  // where image 2 has the colour 0x0000F0 + 2 = 0x0000F2.
  auto disabled = New<TImageList>(form);
  bar->SetImages(images);
  bar->SetDisabledImages(disabled);
  bar->Buttons(0)->SetImageIndex(2);
  bar->Buttons(0)->SetEnabled(false);
  EXPECT_EQ(PaintedPixels(bar, 0x0000F2), 0);  // greyed, not in its own colour
  bar->Buttons(0)->SetEnabled(true);
  EXPECT_GT(PaintedPixels(bar, 0x0000F2), 0);
}

TEST_F(ToolBarTest, NamesAndCaptionsAreStoredByTheLibrarysRules) {
  bar->SetImages(New<TImageList>(form));
  bar->SetImageListName(u"Actions");
  EXPECT_NE(bar->Images(), nullptr);  // only at design time does a name clear the list
  TComponentHelper::SetDesigning(bar, true, false);
  // The name is the same as before, yet the list is cleared, so at design time setting it has this
  // effect even without a change.
  bar->SetImageListName(u"Actions");
  EXPECT_EQ(bar->Images(), nullptr);
  bar->SetDisabledImages(New<TImageList>(form));
  bar->SetDisableImageListName(u"");
  EXPECT_NE(bar->DisabledImages(), nullptr);
  bar->SetDisableImageListName(u"Grey");
  EXPECT_EQ(bar->DisabledImages(), nullptr);
  EXPECT_EQ(bar->ImageListName(), u"Actions");
  EXPECT_EQ(bar->DisableImageListName(), u"Grey");
  // At design time an empty caption follows the name; stored only when it says more.
  bar->SetCaption(u"");
  bar->SetName(u"Tools");
  EXPECT_EQ(bar->Caption(), u"Tools");
  EXPECT_FALSE(bar->IsCaptionStored());
  bar->SetCaption(u"Tools of the agenda");
  EXPECT_TRUE(bar->IsCaptionStored());
}
}  // namespace

namespace {

TEST_F(ToolBarTest, CaptionsComeFromTheWindowAndOtherChildrenPaintThemselves) {
  // The window's text of a button, not the tool button's caption, is what shows.
  TBBUTTONINFOW info;
  // TBIF_BYINDEX makes the message's first parameter a button position instead of a command id.
  info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
  String text = u"Native";
  info.pszText = text.data();
  SendMessage(bar->Handle(), TB_SETBUTTONINFO, 0, reinterpret_cast<LPARAM>(&info));
  style->Texts.clear();
  Repaint();
  EXPECT_EQ(style->Texts, (std::vector<String>{u"Native", u"Check", u"Split"}));

  // A graphic control has no window of its own and shows only if the bar's painting reaches its
  // children. Its left edge at 200 lies beyond the 3 × 60 = 180 pixels of the buttons.
  auto* square = New<TSquare>(form);
  square->SetParent(bar);
  square->SetBounds(200, 2, 10, 10);
  EXPECT_GT(PaintedPixels(bar, 0x00F300), 0);
  EXPECT_GT(square->Painted, 0);
  square->SetVisible(false);
  EXPECT_EQ(PaintedPixels(bar, 0x00F300), 0);
}

TEST_F(ToolBarTest, AnotherControlOverTheToolBarWindowIsPaintedFromTheWindow) {
  // Registration is per class and would outlast the test, so it comes before the window is created
  // and is undone at the end.
  TCustomStyleEngine::RegisterStyleHook(TNativeToolWindow::StaticClass(), TNCLToolBarStyleHook::StaticClass());
  auto* window = New<TNativeToolWindow>(form);
  window->SetParent(form);
  window->SetBounds(0, 60, 200, 30);
  HWND h = window->Handle();
  TImageList* images = NewColourList(form, 2, 0x0000E0);
  SendMessage(h, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  SendMessage(h, TB_SETBUTTONSIZE, 0, MakeLParam(70, 26));
  for (Integer i = 0; i < 2; ++i) {
    TBBUTTON b;
    b.idCommand = i;
    // The button is added first and gets its text, image, state and style afterwards, by its index
    // i.
    SendMessage(h, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
    TBBUTTONINFOW info;
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE;
    String text = i == 0 ? u"First" : u"Second";
    info.pszText = text.data();
    info.iImage = i;
    info.fsState = TBSTATE_ENABLED;
    info.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT;
    SendMessage(h, TB_SETBUTTONINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
  }
  ASSERT_NE(dynamic_cast<TNCLToolBarStyleHook*>(StyleHookOf(window)), nullptr);
  style->Texts.clear();
  EXPECT_GT(PaintedPixels(window, 0x0000E0), 0);
  EXPECT_GT(PaintedPixels(window, 0x0000E1), 0);
  // Searched for instead of comparing the whole list, because the fixture's own bar is on the same
  // form and may add its captions.
  EXPECT_NE(std::find(style->Texts.begin(), style->Texts.end(), u"Second"), style->Texts.end());
  SendMessage(h, TB_SETIMAGELIST, 0, 0);
  EXPECT_EQ(PaintedPixels(window, 0x0000E0), 0);
  // The window goes before its hook class is unregistered, so no live control is still using the
  // registration.
  FreeObj(window);
  TCustomStyleEngine::UnRegisterStyleHook(TNativeToolWindow::StaticClass(), TNCLToolBarStyleHook::StaticClass());
}

}  // namespace
