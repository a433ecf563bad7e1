// Style services: the three regimes, the style file, the flat renderer, the manager and the
// style hook registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "GuiFixture.h"
#include "Golden.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"

namespace {

// Relies on RGB keeping only the low byte of each argument, so the shifted values need no masks.
// Red ends up in the lowest byte: Hex(0xE9EEF3) gives the TColor 0xF3EEE9. This lets the tests
// write colours in the #RRGGBB order that style files use.
constexpr TColor Hex(unsigned rgb) { return static_cast<TColor>(RGB(rgb >> 16, rgb >> 8, rgb)); }

// The expected colours of the custom regime in the tests below are those of this file, so a colour
// changed there has to be changed here too.
String ShippedStyle() { return UTF8ToString(BinaryPath("Styles/OSTREL_Velt.vsf")); }

// Binary mode keeps the line ends as they are. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed before the path is returned and can
// be loaded at once. Binary mode writes NUL and newline bytes unchanged, and a second call with
// the same name replaces the file.
String WriteStyleFile(const std::string& name, const std::string& text) {
  std::string path = ProcessFilePath("style/" + name);
  std::ofstream(path, std::ios::binary) << text;
  return UTF8ToString(path);
}

// After SetUp the style is loaded but neither active nor registered; a test activates it through
// SetRegime or SetStyle. The manager's state is static and outlives each test, so TearDown has to
// put it back.
class Style : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    velt = NewOwned<TCustomStyle>();
    velt->LoadFromFile(ShippedStyle());
  }
  void TearDown() override {
    // The custom style is deactivated before velt is freed, and the base fixture goes last, so the
    // style is still whole when the manager lets go of it.
    TStyleManager::SetStyle(nullptr);
    TStyleManager::SetSystemStyleEnabled(true);
    velt.reset();
    GuiFixture::TearDown();
  }
  // Both switches are needed for srOff: disabling the system style alone leaves an active custom
  // style in place. For srCustom the system style stays enabled underneath.
  void SetRegime(TStyleRegime regime) {
    TStyleManager::SetSystemStyleEnabled(regime != srOff);
    TStyleManager::SetStyle(regime == srCustom ? velt.get() : nullptr);
  }
  TOwned<TCustomStyle> velt;
};

TEST_F(Style, EachRegimeAnswersFromItsOwnTables) {
  // srOff and srSystem share all their colours and differ only in `enabled`. `system` is true for
  // both, because it tells which style answers and not whether styles are on.
  struct Case {
    TStyleRegime regime;
    bool enabled, system;
    TColor btnFace, windowText, buttonNormal, headerFont, dropDownFill;
  } cases[] = {
      {srOff, false, true, Hex(0xF0F0F0), 0, Hex(0xF0F0F0), 0, Hex(0xF0F0F0)},
      {srSystem, true, true, Hex(0xF0F0F0), 0, Hex(0xF0F0F0), 0, Hex(0xF0F0F0)},
      {srCustom, true, false, Hex(0xE9EEF3), Hex(0x1E2A36), Hex(0xE1E8EF), Hex(0x33475B), Hex(0xDCE3EA)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.regime);
    SetRegime(c.regime);
    TCustomStyleServices* s = StyleServices();
    EXPECT_EQ(TStyleManager::Regime(), c.regime);
    EXPECT_EQ(s->Enabled(), c.enabled);
    EXPECT_EQ(TStyleManager::Enabled(), c.enabled);
    EXPECT_EQ(s->IsSystemStyle(), c.system);
    EXPECT_EQ(TStyleManager::IsCustomStyleActive(), !c.system);
    EXPECT_EQ(s->Name(), c.system ? u"Windows" : u"OSTREL_Velt");
    // ColorToRGB reads the active style's table.
    EXPECT_EQ(ColorToRGB(clBtnFace), c.btnFace);
    EXPECT_EQ(s->GetSystemColor(clWindowText), c.windowText);
    // clRed is a fixed colour and not a system one, so it comes back unchanged in every regime.
    EXPECT_EQ(s->GetSystemColor(clRed), clRed);
    EXPECT_EQ(s->GetStyleColor(scButtonNormal), c.buttonNormal);
    EXPECT_EQ(s->GetStyleFontColor(sfHeaderSectionTextNormal), c.headerFont);
    TColor fill = clNone;
    EXPECT_TRUE(s->GetElementColor(s->GetElementDetails(tcDropDownButtonNormal), ecFillColor, fill));
    EXPECT_EQ(fill, c.dropDownFill);
    // The details are the same in every regime.
    EXPECT_EQ(s->GetElementDetails(tcDropDownButtonHot), (TThemedElementDetails{teComboBox, 1, 2}));
    // The three values are element, part and state, numbered as in the Windows visual styles: a
    // push button is part 1 and its defaulted state is 5.
    EXPECT_EQ(s->GetElementDetails(tbPushButtonDefaulted), (TThemedElementDetails{teButton, 1, 5}));
    EXPECT_EQ(s->GetElementDetails(thHeaderItemPressed), (TThemedElementDetails{teHeader, 1, 3}));
    // The scroll arrows share one part and take four states each, in the order up, down, left,
    // right. Disabled is the last of the four, so right disabled is 3 * 4 + 4 = 16.
    EXPECT_EQ(s->GetElementDetails(tsArrowBtnRightDisabled), (TThemedElementDetails{teScrollBar, 1, 16}));
    EXPECT_EQ(s->GetElementDetails(ttbButtonNormal), (TThemedElementDetails{teToolBar, 1, 1}));
    EXPECT_EQ(s->GetElementDetails(ttlTextLabelDisabled), (TThemedElementDetails{teTextLabel, 0, 2}));
    // Styles off: the classic branch draws, the services do not.
    auto canvas = NewOwned<TMemoryCanvas>(4, 4);
    // The return value tells the caller whether anything was drawn. With styles off it is false,
    // and a control has to paint itself.
    EXPECT_EQ(s->DrawElement(canvas->Handle(), s->GetElementDetails(tbPushButtonNormal), Rect(0, 0, 4, 4)), c.enabled);
  }
}

TEST_F(Style, StyleColourNamesRoundTrip) {
  TStyleColor sc{};
  EXPECT_TRUE(StyleColorFromName(u"Window", sc));
  EXPECT_EQ(sc, scWindow);
  // Lookup ignores case, while StyleColorName gives the name back in lower case only.
  EXPECT_TRUE(StyleColorFromName(u"categorybuttonsgradientend", sc));
  EXPECT_EQ(sc, scCategoryButtonsGradientEnd);
  EXPECT_FALSE(StyleColorFromName(u"", sc));
  EXPECT_EQ(StyleColorName(scGenericBackground), u"genericbackground");
  // Pins the size of the enumeration, so a style colour added or removed must be changed here as
  // well.
  EXPECT_EQ(scStyleColorCount, 30);
  TStyleFont sf{};
  // The words must stand in the order of the enumerator: "edittextboxnormal" is refused, and
  // "editboxtextnormal" matches sfEditBoxTextNormal.
  EXPECT_TRUE(StyleFontFromName(u"edittextboxnormal", sf) == false);
  EXPECT_TRUE(StyleFontFromName(u"editboxtextnormal", sf));
  EXPECT_EQ(sf, sfEditBoxTextNormal);
}

// A style of the system's own: a sort triangle drawn for an element part the renderer lacks,
// and details of its own.
class TSortArrowStyle : public TCustomStyle {
 public:
  // Holds the details of each call to DoDrawElement in call order, including those passed on to
  // the inherited renderer.
  std::vector<TThemedElementDetails> Drawn;
  using TCustomStyle::GetElementDetails;
  // Declaring one overload would hide the inherited ones, which is why the using declaration
  // stands above it. Only the defaulted push button is remapped, to state 2, the state the hot
  // button has anyway; other buttons go to the base class.
  TThemedElementDetails GetElementDetails(TThemedButton detail) const override {
    return detail == tbPushButtonDefaulted ? TThemedElementDetails{teButton, 1, 2}
                                           : TCustomStyle::GetElementDetails(detail);
  }

 protected:
  // Recording comes first, so the list shows what arrived whichever branch then draws. Returning
  // true marks the element as drawn; anything but header part 16 is left to the base class.
  bool DoDrawElement(HDC dc, const TThemedElementDetails& d, const TRect& r, const TRect* clip, Integer dpi) override {
    Drawn.push_back(d);
    if (d.Element == teHeader && d.Part == 16) {
      HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetStyleFontColor(sfHeaderSectionTextNormal)));
      // The mark is a filled block of 9 by 5 pixels. In the rectangle (0, 0, 16, 16) it covers x 4
      // to 12 and y 7 to 11, so the pixel (8, 9) read by the test is its centre.
      FillRect(dc, Rect(r.Left + 4, r.Top + 7, r.Left + 13, r.Top + 12), b);
      // The brush belongs to this method and would leak if it were not deleted on this path.
      DeleteObject(b);
      return true;
    }
    return TCustomStyle::DoDrawElement(dc, d, r, clip, dpi);
  }
};

TEST_F(Style, SubclassDrawsItsOwnElementsThroughTheServices) {
  auto style = NewOwned<TSortArrowStyle>();
  style->LoadFromFile(ShippedStyle());
  TStyleManager::SetStyle(style.get());
  auto canvas = NewOwned<TMemoryCanvas>(16, 16);
  TCustomStyleServices* s = StyleServices();
  EXPECT_TRUE(s->DrawElement(canvas->Handle(), {teHeader, 16, 0}, Rect(0, 0, 16, 16)));
  EXPECT_EQ(canvas->Pixel(8, 9), Hex(0x33475B));
  // Fills the whole canvas with the pressed colour, which is the ground that the clipped drawing
  // below is measured against.
  EXPECT_TRUE(s->DrawElement(canvas->Handle(), s->GetElementDetails(tcDropDownButtonPressed), Rect(0, 0, 16, 16)));
  EXPECT_EQ(canvas->Pixel(1, 1), Hex(0xB3CAE1));  // the inherited renderer
  TRect clip = Rect(0, 0, 4, 4);
  // Only the 4 by 4 corner may change: (1, 1) turns to the hot colour, while (5, 5) keeps the
  // pressed one from the previous call.
  EXPECT_TRUE(s->DrawElement(canvas->Handle(), s->GetElementDetails(tcDropDownButtonHot), Rect(0, 0, 16, 16), &clip));
  EXPECT_EQ(canvas->Pixel(1, 1), Hex(0xC9DAEB));
  EXPECT_EQ(canvas->Pixel(5, 5), Hex(0xB3CAE1));  // outside the clip
  // Three draws, three records in the same order: calls made through the services reach the
  // override exactly once each.
  EXPECT_EQ(style->Drawn,
            (std::vector<TThemedElementDetails>{{teHeader, 16, 0}, {teComboBox, 1, 3}, {teComboBox, 1, 2}}));
  EXPECT_EQ(s->GetElementDetails(tbPushButtonDefaulted), (TThemedElementDetails{teButton, 1, 2}));
  EXPECT_EQ(s->GetElementDetails(tbPushButtonHot), (TThemedElementDetails{teButton, 1, 2}));
  // Freed while active: the system style takes over.
  style.reset();
  // The manager must not keep a pointer to the freed style. TearDown calls it again afterwards,
  // with no custom style left.
  EXPECT_TRUE(StyleServices()->IsSystemStyle());
}

// The element is drawn for a 20 by 20 rectangle but the bitmap holds only its top left corner.
// Pixel (1, 1) is then the first one inside the border. A 2 by 2 rectangle would be all edge, with
// no fill left to read.
TEST_F(Style, DropDownButtonDrawnIntoTwoByTwoBitmapHasItsFillAtOneOne) {
  struct Case {
    TThemedComboBox detail;
    TColor custom, system;
  } cases[] = {
      {tcDropDownButtonNormal, Hex(0xDCE3EA), Hex(0xF0F0F0)},
      {tcDropDownButtonDisabled, Hex(0xEEF1F4), Hex(0xF0F0F0)},
      {tcDropDownButtonHot, Hex(0xC9DAEB), Hex(0xE5F1FB)},
  };
  for (TStyleRegime regime : {srCustom, srSystem}) {
    SetRegime(regime);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.detail);
      auto bitmap = NewOwned<TMemoryCanvas>(2, 2);
      // ASSERT and not EXPECT: without a drawing, the pixel compared next would say nothing.
      ASSERT_TRUE(StyleServices()->DrawElement(bitmap->Handle(), StyleServices()->GetElementDetails(c.detail),
                                               Rect(0, 0, 20, 20)));
      EXPECT_EQ(bitmap->Pixel(1, 1), regime == srCustom ? c.custom : c.system);
    }
  }
}

TEST_F(Style, ElementsTakeTheMostSpecificEntryElseTheFallbackColours) {
  auto bare = NewOwned<TCustomStyle>();
  // The smallest useful file: a name, one system colour and no element entries, so whatever is
  // drawn has to come from fallbacks.
  bare->LoadFromFile(WriteStyleFile("bare.vsf", "[style]\nname = Bare\n[syscolors]\nclBtnFace = #102030\n[end]\n"));
  auto canvas = NewOwned<TMemoryCanvas>(6, 6);
  TThemedElementDetails d = bare->GetElementDetails(tcDropDownButtonNormal);
  TColor fill = 0;
  // With no entry the call returns false and still writes the result: fill goes from 0 to clNone,
  // so a caller does not keep its old value.
  EXPECT_FALSE(bare->GetElementColor(d, ecFillColor, fill));
  EXPECT_EQ(fill, clNone);
  // Drawing succeeds even where GetElementColor finds nothing, because the renderer falls back to
  // the system colours for face and edge.
  EXPECT_TRUE(bare->DrawElement(canvas->Handle(), d, Rect(0, 0, 6, 6)));
  EXPECT_EQ(canvas->Pixel(1, 1), Hex(0x102030));                    // the style's clBtnFace
  EXPECT_EQ(canvas->Pixel(0, 0), static_cast<TColor>(RGB(160, 160, 160)));  // clBtnShadow
  // The file does not set clWindow, so the answer is the default white and not a missing colour.
  EXPECT_EQ(bare->GetStyleColor(scEdit), Hex(0xFFFFFF));              // clWindow
  EXPECT_EQ(bare->GetStyleFontColor(sfButtonTextDisabled), static_cast<TColor>(RGB(109, 109, 109)));
  // A pressed fixed cell's own flat fill beats the gradient of all fixed cells; the border
  // still comes from the wider entry.
  auto cell = NewOwned<TMemoryCanvas>(6, 6);
  EXPECT_TRUE(velt->DrawElement(cell->Handle(), velt->GetElementDetails(tgFixedCellPressed), Rect(0, 0, 6, 6)));
  // Two pixels on different rows have the same colour, which shows that the fill is flat. The
  // corner pixel below comes from the border.
  EXPECT_EQ(cell->Pixel(1, 1), Hex(0xC3D5E8));
  EXPECT_EQ(cell->Pixel(4, 4), Hex(0xC3D5E8));
  EXPECT_EQ(cell->Pixel(0, 0), Hex(0xC2CCD6));
  EXPECT_TRUE(velt->DrawElement(cell->Handle(), velt->GetElementDetails(tgFixedCellNormal), Rect(0, 0, 6, 6)));
  // The same column at two heights differs, so the gradient runs from top to bottom.
  EXPECT_NE(cell->Pixel(1, 1), cell->Pixel(1, 4));  // the gradient
}

TEST_F(Style, BadStyleFilesNameFileAndLineAndKeepThePreviousStyle) {
  std::string good = ReadAll(BinaryPath("Styles/OSTREL_Velt.vsf"));
  // Cuts just before the first "[end]". What remains ends in a newline, so its number of newlines
  // is also the number of its last line, the one the error must name.
  std::string truncated = good.substr(0, good.find("[end]"));
  Integer truncatedLines = static_cast<Integer>(std::count(truncated.begin(), truncated.end(), '\n'));
  const std::string head = "[style]\nname = X\n";
  struct Case {
    // A std::string, because one case carries a NUL byte that a plain C string would end at.
    std::string text;
    // Empty for faults that belong to the file as a whole: no name, not text, or too large. The
    // size case puts 1 << 20 semicolons after the head, which takes it just over 1 MiB.
    std::string where;  // ", line N" or ""
    std::string what;
  } cases[] = {
      {"", ", line 1", "the file ends before [end] (truncated)"},
      {truncated, ", line " + std::to_string(truncatedLines), "the file ends before [end] (truncated)"},
      {"[elements]\n", ", line 1", "the file must begin with [style]"},
      {"; comment\nname = X\n", ", line 2", "the file must begin with [style]"},
      {head + "[elements]\nButon.1.1 = fill #FFFFFF\n[end]\n", ", line 4", "unknown element \"Buton\""},
      {head + "[elements]\nComboBox.1.1 = fill #FFF\n[end]\n", ", line 4",
       "bad colour \"#FFF\" (#RRGGBB or a system colour)"},
      {head + "[elements]\nComboBox.x.1 = fill #FFFFFF\n[end]\n", ", line 4", "bad number \"x\""},
      {head + "[elements]\nEdit.1.1 = size 17\n[end]\n", ", line 4", "\"size\" takes 2 value(s)"},
      {head + "[elements]\nEdit.1.1 = fill #FFFFFF,\n[end]\n", ", line 4", "an empty property"},
      {head + "[elements]\nEdit.1.1 = fill #FFFFFF\nedit.1.1 = text #000000\n[end]\n", ", line 5",
       "\"edit.1.1\" is given twice"},
      {head + "[syscolors]\nclRed = #FFFFFF\n[end]\n", ", line 4", "unknown system colour \"clRed\""},
      {head + "[syscolors]\nclBtnFace = clWindow\n[end]\n", ", line 4", "bad colour \"clWindow\" (#RRGGBB)"},
      {head + "[stylecolors]\nbutton = #FFFFFF\n[end]\n", ", line 4", "unknown style colour \"button\""},
      {head + "[colours]\n[end]\n", ", line 3", "unknown section \"[colours]\""},
      {head + "[end]\nname = Y\n", ", line 4", "text after [end]"},
      {head + "[elements]\n[elements]\n[end]\n", ", line 4", "section \"[elements]\" is given twice"},
      {head + "[elements]\nno equals sign\n[end]\n", ", line 4", "expected name = value, found \"no equals sign\""},
      {"[style]\n[end]\n", "", "the style has no name"},
      {std::string("[style]\nname = \0X\n[end]\n", 22), "", "not a text file"},
      {head + std::string(1 << 20, ';') + "\n[end]\n", "", "larger than 1 MiB"},
  };
  // The style is made active so that each failed load below runs against a style in use, the case
  // where half-replaced tables would show.
  TStyleManager::SetStyle(velt.get());
  auto names = TStyleManager::StyleNames();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    String path = WriteStyleFile("bad" + std::to_string(i) + ".vsf", c.text);
    String expected = u"Style file \"" + path + u"\"" + UTF8ToString(c.where) + u": " + UTF8ToString(c.what);
    try {
      // Loads into the object that is already filled and active. A failure must leave its name and
      // colours untouched, so the new content may only take effect once the entire file has been
      // read.
      velt->LoadFromFile(path);
      ADD_FAILURE() << "no error";
    } catch (const ECustomStyleException& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    // The manager's own load must fail in the same way and register nothing, which the comparison
    // with `names` confirms.
    EXPECT_THROW(TStyleManager::LoadFromFile(path), ECustomStyleException);
    // The style that was active stays, with what it held.
    EXPECT_EQ(StyleServices(), velt.get());
    EXPECT_EQ(velt->Name(), u"OSTREL_Velt");
    EXPECT_EQ(ColorToRGB(clBtnFace), Hex(0xE9EEF3));
    EXPECT_EQ(velt->GetStyleColor(scPanel), Hex(0xE9EEF3));
    EXPECT_EQ(TStyleManager::StyleNames(), names);
  }
  EXPECT_FALSE(TCustomStyle::IsValidStyle(WriteStyleFile("bad0.vsf", "")));
  EXPECT_TRUE(TCustomStyle::IsValidStyle(ShippedStyle()));
  try {
    // A file that cannot be opened raises EFOpenError, which is kept apart from errors in the
    // content. Only the file name is looked for in its message.
    velt->LoadFromFile(u"/nonexistent/Styles/OSTREL_Velt.vsf");
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(u"OSTREL_Velt.vsf"), String::npos) << StringToUTF8(e.Message());
  }
}

TEST_F(Style, ManagerRegistersLoadsAndFallsBackToTheSystemStyle) {
  TCustomStyleServices* loaded = TStyleManager::LoadFromFile(ShippedStyle());
  // The system style is listed first. velt has the same name but was only loaded, never
  // registered, so it is not listed and does not clash.
  EXPECT_EQ(TStyleManager::StyleNames(), (std::vector<String>{u"Windows", u"OSTREL_Velt"}));
  // Names must be unique among registered styles, so a second load of the same file is refused.
  EXPECT_THROW(TStyleManager::LoadFromFile(ShippedStyle()), EStyleEngineException);
  // SetStyle by name throws for an unknown name, while TrySetStyle reports it by returning false.
  EXPECT_THROW(TStyleManager::SetStyle(u"Nothing"), EStyleEngineException);
  EXPECT_FALSE(TStyleManager::TrySetStyle(u"Nothing"));
  // Style names are matched without regard to case, here and in Style().
  EXPECT_TRUE(TStyleManager::TrySetStyle(u"ostrel_velt"));
  EXPECT_EQ(StyleServices(), loaded);
  EXPECT_EQ(TStyleManager::Style(u"OSTREL_VELT"), loaded);
  // Unregistered while active: the system style takes over; the manager frees its own.
  TStyleManager::UnRegisterStyle(loaded);
  EXPECT_EQ(StyleServices(), TStyleManager::SystemStyle());
  EXPECT_EQ(TStyleManager::StyleNames(), (std::vector<String>{u"Windows"}));
  EXPECT_EQ(ColorToRGB(clBtnFace), Hex(0xF0F0F0));
  // The system style stays registered; a style set directly is registered, not owned.
  TStyleManager::UnRegisterStyle(TStyleManager::SystemStyle());
  TStyleManager::SetStyle(velt.get());
  EXPECT_EQ(TStyleManager::StyleNames(), (std::vector<String>{u"Windows", u"OSTREL_Velt"}));
  TStyleManager::UnRegisterStyle(velt.get());
  // Reading the name after unregistering shows that the object is still alive: the fixture owns
  // it, and the manager only dropped its entry.
  EXPECT_EQ(velt->Name(), u"OSTREL_Velt");
  // Settings kept for the engine.
  TStyleManager::SetSystemHooks(0);
  EXPECT_EQ(TStyleManager::SystemHooks(), 0);
  // One bit for each kind of hook. The setting is static and TearDown does not reset it, so the
  // three bits are set again for the tests that follow.
  TStyleManager::SetSystemHooks((1 << shMenus) | (1 << shDialogs) | (1 << shToolTips));
}

TEST_F(Style, StyleChangeReachesEveryWindow) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP);
  HWND child = MakeLogWindow(u"child", top);
  HWND grandChild = MakeLogWindow(u"grandchild", child);
  Integer before = TStyleManager::ChangeCount();
  // Returns the style messages logged since the last call and empties the log, so each check sees
  // only the step just before it.
  auto styleChanges = [] {
    std::vector<String> out;
    for (const auto& m : gMsgLog)
      if (m.find(u"CM_STYLECHANGED") != String::npos) out.push_back(m);
    gMsgLog.clear();
    return out;
  };
  // The order is part of the check: a window hears of the change before its children do.
  const std::vector<String> all = {u"top:CM_STYLECHANGED", u"child:CM_STYLECHANGED", u"grandchild:CM_STYLECHANGED"};
  // Drops what was logged while the windows were being created.
  gMsgLog.clear();
  TStyleManager::SetStyle(velt.get());
  EXPECT_EQ(styleChanges(), all);
  TStyleManager::SetSystemStyleEnabled(false);  // the custom style stays: nothing changes
  EXPECT_EQ(styleChanges(), std::vector<String>{});
  // The system style is disabled by now, so dropping the custom style leads to styles off. That is
  // a real change and is announced.
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(styleChanges(), all);
  TStyleManager::SetSystemStyleEnabled(true);
  EXPECT_EQ(styleChanges(), all);
  // Four calls but three changes: the one that left the custom style active is not counted.
  EXPECT_EQ(TStyleManager::ChangeCount(), before + 3);
  // Changed on the main thread only; a style freed elsewhere while active posts the news.
  auto doomed = NewOwned<TCustomStyle>();
  doomed->LoadFromFile(ShippedStyle());
  TStyleManager::SetStyle(doomed.get());
  gMsgLog.clear();
  String offMain;
  // The worker first tries a change that must be refused, then frees the active style, which has
  // to work from any thread. Its message queue is released before the thread ends.
  std::thread worker([&] {
    try {
      TStyleManager::SetStyle(nullptr);
    } catch (const EInvalidOperation& e) {
      offMain = e.Message();
    }
    doomed.reset();
    ReleaseThreadMessageQueue();
  });
  // Joining first makes offMain and the freed style visible here without a lock.
  worker.join();
  EXPECT_EQ(offMain, u"Styles are changed on the main thread only");
  EXPECT_TRUE(StyleServices()->IsSystemStyle());
  EXPECT_EQ(ColorToRGB(clBtnFace), Hex(0xF0F0F0));
  // The fallback holds at once, but the windows have not been told yet. The news waits in the main
  // thread's queue until it is pumped.
  EXPECT_EQ(styleChanges(), std::vector<String>{});
  PumpUntilIdle();
  EXPECT_EQ(styleChanges(), all);
  DestroyWindow(top);
  // Destroying the top window takes its descendants with it, down to the grandchild.
  EXPECT_FALSE(IsWindow(grandChild));
}

// The two hook classes serve only as distinct class references; no object of either is created.
class THookA : public TObject {
  PM_CLASS_INLINE(THookA, u"THookA", TObject)
};
class THookB : public TObject {
  PM_CLASS_INLINE(THookB, u"THookB", TObject)
};

TEST_F(Style, StyleHooksAreCountedPerExactControlClass) {
  TClass win = TWinControl::StaticClass(), custom = TCustomControl::StaticClass();
  TClass a = THookA::StaticClass(), b = THookB::StaticClass();
  TCustomStyleEngine* engine = TStyleManager::Engine();
  ASSERT_NE(engine, nullptr);
  engine->RegisterStyleHook(win, a);
  // A second registration of the same pair raises its count to 2, so it takes two removals to get
  // rid of the hook. Calls through the engine object and through the class reach the same
  // registry.
  engine->RegisterStyleHook(win, a);
  TCustomStyleEngine::RegisterStyleHook(win, b);
  TCustomStyleEngine::RegisterStyleHook(custom, a);
  EXPECT_EQ(TCustomStyleEngine::StyleHookCount(win, a), 2);
  EXPECT_EQ(TCustomStyleEngine::StyleHookCount(win, b), 1);
  EXPECT_EQ(TCustomStyleEngine::StyleHookCount(custom, b), 0);  // a subclass does not inherit
  // Each hook class is listed once whatever its count, in the order of first registration.
  EXPECT_EQ(TCustomStyleEngine::StyleHooks(win), (std::vector<TClass>{a, b}));
  TCustomStyleEngine::UnRegisterStyleHook(win, a);
  EXPECT_EQ(TCustomStyleEngine::StyleHookCount(win, a), 1);
  TCustomStyleEngine::UnRegisterStyleHook(win, a);
  EXPECT_EQ(TCustomStyleEngine::StyleHooks(win), (std::vector<TClass>{b}));
  TCustomStyleEngine::UnRegisterStyleHook(win, a);  // once more than registered: nothing
  EXPECT_EQ(TCustomStyleEngine::StyleHooks(win), (std::vector<TClass>{b}));
  // The registry is static, so the test removes all it added and leaves no hooks to later tests.
  TCustomStyleEngine::UnRegisterStyleHook(win, b);
  TCustomStyleEngine::UnRegisterStyleHook(custom, a);
  EXPECT_EQ(TCustomStyleEngine::StyleHooks(win), std::vector<TClass>{});
  // The engine class: none, our own, or refused.
  EXPECT_EQ(TStyleManager::EngineClass(), TStyleEngine::StaticClass());
  TStyleManager::SetEngineClass(nullptr);
  EXPECT_EQ(TStyleManager::Engine(), nullptr);
  // Only engine classes are accepted; a style class is refused with an exception.
  EXPECT_THROW(TStyleManager::SetEngineClass(TCustomStyle::StaticClass()), EStyleEngineException);
  // Puts the usual engine back, since TearDown does not.
  TStyleManager::SetEngineClass(TStyleEngine::StaticClass());
  EXPECT_NE(TStyleManager::Engine(), nullptr);
}

TEST_F(Style, MetricsContentRectsAndTransparency) {
  SetRegime(srCustom);
  TCustomStyleServices* s = StyleServices();
  auto canvas = NewOwned<TMemoryCanvas>(8, 8);
  HDC dc = canvas->Handle();
  struct Case {
    TThemedElementDetails details;
    bool hasSize;
    TSize size;
    // Insets are taken off each side of the rectangle: with 3 all round, (0, 0, 75, 25) becomes
    // (3, 3, 72, 22). Elements with neither insets nor a border return it unchanged.
    TRect content;  // of (0, 0, 75, 25)
    bool transparent;
  } cases[] = {
      {s->GetElementDetails(tbPushButtonNormal), false, {}, Rect(3, 3, 72, 22), false},
      {s->GetElementDetails(tbCheckBoxCheckedNormal), true, {13, 13}, Rect(0, 0, 75, 25), true},
      {s->GetElementDetails(tcDropDownButtonNormal), true, {17, 17}, Rect(0, 0, 75, 25), false},
      {s->GetElementDetails(teEditTextNormal), false, {}, Rect(2, 2, 73, 23), false},
      {s->GetElementDetails(tpBar), false, {}, Rect(1, 1, 74, 24), false},  // a border, no insets given
      {s->GetElementDetails(ttlTextLabelNormal), false, {}, Rect(0, 0, 75, 25), true},
      {s->GetElementDetails(ttGlyphClosed), true, {9, 9}, Rect(1, 1, 74, 24), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(ThemedElementName(c.details.Element)));
    TSize size;
    // Where an element has no size of its own the call returns false and the size is zero.
    EXPECT_EQ(s->GetElementSize(dc, c.details, esActual, size), c.hasSize);
    EXPECT_EQ(size, c.size);
    TRect content;
    EXPECT_TRUE(s->GetElementContentRect(dc, c.details, Rect(0, 0, 75, 25), content));
    EXPECT_EQ(content, c.content);
    EXPECT_EQ(s->HasTransparentParts(c.details), c.transparent);
  }
  TSize scaled;
  // The last argument is the DPI, measured against 96: 144 / 96 = 1.5, and 19.5 goes up to 20.
  EXPECT_TRUE(s->GetElementSize(dc, s->GetElementDetails(tbCheckBoxCheckedNormal), esActual, scaled, 144));
  EXPECT_EQ(scaled, (TSize{20, 20}));  // 13 * 1.5, rounded
}

TEST_F(Style, TextInTheElementsColourAndItsExtent) {
  SetRegime(srCustom);
  TFixedTextMeasurer fixed;
  // The measurer is a local object, so the previous one must be back before the test returns. The
  // checks in between are EXPECTs, which do not leave early and skip that.
  ITextMeasurer* previous = SetTextMeasurer(&fixed);
  auto canvas = NewOwned<TMemoryCanvas>(40, 20);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 40, 20));
  HDC dc = canvas->Handle();
  // Counts the pixels that match exactly, which lets two drawings of the same text be compared
  // without knowing the glyph shapes.
  auto count = [&](TColor color) {
    int n = 0;
    for (Integer y = 0; y < 20; ++y)
      for (Integer x = 0; x < 40; ++x) n += canvas->Pixel(x, y) == color;
    return n;
  };
  TCustomStyleServices* s = StyleServices();
  TRect r = Rect(0, 0, 40, 20);
  EXPECT_TRUE(s->DrawText(dc, s->GetElementDetails(tbPushButtonDisabled), u"ab", r, TextFormat({tfSingleLine})));
  int disabled = count(Hex(0x8E9AA6));
  EXPECT_GT(disabled, 0);
  r = Rect(0, 0, 40, 20);
  // Drawn over the first text. An equal count means that the explicit colour replaced the
  // element's own colour on just the same pixels.
  EXPECT_TRUE(s->DrawText(dc, s->GetElementDetails(tbPushButtonDisabled), u"ab", r, TextFormat({tfSingleLine}), clRed));
  EXPECT_EQ(count(Hex(0xFF0000)), disabled);  // the given colour, the same glyphs
  TRect extent;
  EXPECT_TRUE(s->GetTextExtent(dc, s->GetElementDetails(tbPushButtonNormal), u"abc", 0, nullptr, extent));
  EXPECT_EQ(extent, Rect(0, 0, canvas->TextWidth(u"abc"), canvas->TextHeight(u"abc")));
  SetTextMeasurer(previous);
}

TEST_F(Style, IconCentredInTheRectangle) {
  SetRegime(srCustom);
  auto list = TOwned<TImageList>(TImageList::CreateSize(4, 4));
  auto image = NewOwned<TBitmap>();
  image->SetPixelFormat(pf24bit);
  image->SetSize(4, 4);
  image->Canvas()->Brush()->SetColor(clRed);
  image->Canvas()->FillRect(Rect(0, 0, 4, 4));
  // The image holds no clFuchsia, the mask colour, so the whole icon is opaque.
  list->AddMasked(image.get(), clFuchsia);
  auto canvas = NewOwned<TMemoryCanvas>(10, 10);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 10, 10));
  TThemedElementDetails d = StyleServices()->GetElementDetails(ttbButtonNormal);
  // The offset is (10 - 4) / 2 = 3, so the icon covers pixels 3 to 6 each way; 2 and 7 stay white.
  EXPECT_TRUE(StyleServices()->DrawIcon(canvas->Handle(), d, Rect(0, 0, 10, 10), list.get(), 0));
  EXPECT_EQ(canvas->Pixel(2, 2), clWhite);
  EXPECT_EQ(canvas->Pixel(3, 3), clRed);
  EXPECT_EQ(canvas->Pixel(6, 6), clRed);
  EXPECT_EQ(canvas->Pixel(7, 7), clWhite);
  // Index 1 is one past the only image. Like a null list, it makes the call return false instead
  // of throwing.
  EXPECT_FALSE(StyleServices()->DrawIcon(canvas->Handle(), d, Rect(0, 0, 10, 10), list.get(), 1));
  EXPECT_FALSE(StyleServices()->DrawIcon(canvas->Handle(), d, Rect(0, 0, 10, 10), nullptr, 0));
}

// A parent that paints a blue 2x2 square at (10, 10) of its client area when printed.
LRESULT PrintingParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // For WM_PRINTCLIENT, wParam carries the device context to paint on. The message still goes on
  // to DefWindowProc afterwards.
  if (m == WM_PRINTCLIENT) {
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(reinterpret_cast<HDC>(wp), Rect(10, 10, 12, 12), b);
    DeleteObject(b);
  }
  return DefWindowProc(w, m, wp, lp);
}

// A top-level window (forms come with their own stage).
class TTopWin : public TWinControl {
 protected:
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    // Swaps the child style for popup after the base class has filled the parameters, so the
    // window can be created without a parent.
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};

TEST_F(Style, ParentBackgroundAndBorder) {
  SetRegime(srCustom);
  auto parent = NewOwned<TTopWin>();
  parent->SetBounds(0, 0, 100, 100);
  parent->SetColor(clRed);
  // Asking for the handle creates the window, which the child below needs as its parent.
  HWND top = parent->Handle();
  HWND child = MakeLogWindow(u"child", top);
  MoveWindow(child, 10, 10, 20, 20, false);
  auto canvas = NewOwned<TMemoryCanvas>(20, 20);
  gMsgLog.clear();
  EXPECT_TRUE(StyleServices()->DrawParentBackground(child, canvas->Handle(), nullptr, false));
  EXPECT_EQ(canvas->Pixel(5, 5), Hex(0xFF0000));
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 20, 20));
  parent->SetColor(clLime);
  // The optional rectangle limits the painting to the 4 by 4 corner: (3, 3) takes the new colour,
  // while (4, 4) stays white.
  EXPECT_TRUE(StyleServices()->DrawParentBackground(child, canvas->Handle(), nullptr, false, Rect(0, 0, 4, 4)));
  EXPECT_EQ(canvas->Pixel(3, 3), Hex(0x00FF00));
  EXPECT_EQ(canvas->Pixel(4, 4), clWhite);
  // The parent paints in its own coordinates: its (10, 10) is the child's (0, 0).
  static const bool registered = RegisterWindowClass(WNDCLASS{0, &PrintingParentProc, u"PrintingParent"});
  ASSERT_TRUE(registered);
  HWND printing = CreateWindowEx(0, u"PrintingParent", u"", WS_POPUP, 0, 0, 50, 50, 0, 0, nullptr);
  HWND inner = MakeLogWindow(u"inner", printing);
  MoveWindow(inner, 10, 10, 20, 20, false);
  // The child sits at (10, 10), so the square appears at its origin and covers pixels 0 and 1 each
  // way.
  EXPECT_TRUE(StyleServices()->DrawParentBackground(inner, canvas->Handle(), nullptr, false));
  EXPECT_EQ(canvas->Pixel(1, 1), Hex(0x0000FF));
  EXPECT_EQ(canvas->Pixel(2, 2), Hex(0x00FF00));  // still the earlier ground (no control, no colour laid)
  DestroyWindow(printing);
  TThemedElementDetails opaque = StyleServices()->GetElementDetails(tbPushButtonNormal);
  // A normal push button has no transparent parts, so when asked to paint only for transparent
  // elements the call does nothing and returns false.
  EXPECT_FALSE(StyleServices()->DrawParentBackground(child, canvas->Handle(), &opaque, true));
  // A client edge: the outer ring in the border colour, the inner one in the edit's fill.
  auto edit = NewOwned<TWinControl>();
  edit->SetParent(parent.get());
  edit->SetBounds(0, 0, 12, 12);
  // Replaces the whole extended style, so the client edge is the only flag left; setting 0 below
  // removes it, and there is no border to paint.
  SetWindowLong(edit->Handle(), GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  auto frame = NewOwned<TMemoryCanvas>(12, 12);
  EXPECT_TRUE(StyleServices()->PaintBorder(edit.get(), false, frame->Handle()));
  EXPECT_EQ(frame->Pixel(0, 0), Hex(0x8C9BAB));
  EXPECT_EQ(frame->Pixel(1, 6), Hex(0xFFFFFF));
  SetWindowLong(edit->Handle(), GWL_EXSTYLE, 0);
  EXPECT_FALSE(StyleServices()->PaintBorder(edit.get(), false, frame->Handle()));
  DestroyWindow(child);
}

TEST_F(Style, SmallStyledElementsAt96Dpi) {
  SetRegime(srCustom);
  struct Case {
    const char* name;
    // A function and not a value, so the details are asked of the services that are active when
    // the case is drawn.
    std::function<TThemedElementDetails(TCustomStyleServices*)> details;
    // The check box and radio rectangles are 13 by 13 and the tree glyph's is 9 by 9, placed
    // inside the 16 by 16 canvas with room around them.
    TRect rect;
  } cases[] = {
      {"style_push_button_hot", [](auto* s) { return s->GetElementDetails(tbPushButtonHot); }, Rect(0, 2, 16, 14)},
      {"style_combo_dropdown", [](auto* s) { return s->GetElementDetails(tcDropDownButtonNormal); }, Rect(0, 0, 16, 16)},
      {"style_check_checked", [](auto* s) { return s->GetElementDetails(tbCheckBoxCheckedNormal); }, Rect(1, 1, 14, 14)},
      {"style_radio_checked", [](auto* s) { return s->GetElementDetails(tbRadioButtonCheckedHot); }, Rect(1, 1, 14, 14)},
      {"style_scroll_arrow_left", [](auto* s) { return s->GetElementDetails(tsArrowBtnLeftHot); }, Rect(0, 0, 16, 16)},
      {"style_tree_glyph_closed", [](auto* s) { return s->GetElementDetails(ttGlyphClosed); }, Rect(3, 3, 12, 12)},
      {"style_header_gradient", [](auto* s) { return s->GetElementDetails(thHeaderItemNormal); }, Rect(0, 0, 16, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = NewOwned<TMemoryCanvas>(16, 16);
    // A known ground keeps the pixels outside the element the same from run to run, since the
    // whole canvas is compared.
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 16, 16));
    ASSERT_TRUE(StyleServices()->DrawElement(canvas->Handle(), c.details(StyleServices()), c.rect));
    CheckGolden(canvas.get(), c.name);
  }
}

}  // namespace
