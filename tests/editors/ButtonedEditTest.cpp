/*
 * Tests the edit that carries a button at its right end: where the glyph sits, which image and
 * colours it takes, how clicks and Alt+Down reach it, and how the style hook paints the frame
 * around it. Most tests make an edit with NewEdit and then run a table of cases against it. Global
 * state plays a large part: UseContext replaces the process-wide style context and SetCustomStyle
 * the active style, and TearDown undoes both in a fixed order. A test that changes them before
 * making its edit checks creation, one that does so afterwards checks the reaction to a change.
 */
#include <filesystem>
#include <fstream>

#include "EditorsFixture.h"
#include "appservices/uAppContext.h"
#include "common/FakeProfiler.h"
#include "controls/StyleManagerFake.h"
#include "controls/uPmImageListACe.h"
#include "editors/uNCLFileNameEdit.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uPmEdit.h"
#include "runtime/iZOZStyle.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"

namespace {
// A popup that only shows itself.
class TPlainPopup : public TNCLPopupWindow {
 public:
  using TNCLPopupWindow::TNCLPopupWindow;
  IPtr<IInterface> GetValue() override { return nullptr; }
  void SetValue(IInterface*) override {}
};

// A buttoned edit with a popup; logs its clicks.
class TPopupEdit : public TNCLEdit {
 public:
  using TNCLEdit::TNCLEdit;
  using TNCLCustButtonedEdit::UpdateStyleColors;
  std::vector<String> Log;

 protected:
  // The edit owns the popup, so freeing the edit frees the popup with it.
  TNCLPopupWindow* CreatePopupWindow() override {
    auto* p = New<TPlainPopup>(this);
    p->SetBounds(0, 0, 80, 60);
    return p;
  }
  void ButtonClick() override {
    // The popup's state is noted before the inherited click can change it, so the log shows
    // whether the click came before the popup opened or closed.
    Log.push_back(IsPopupVisible() ? u"click open" : u"click closed");
    TNCLEdit::ButtonClick();
  }
};

// A profiler that records its calls, served by a context's profiler extension.
class TFakeProfiler : public TTestProfilerBase {
 public:
  void Enter(const String& c, const String& m) override { Log.push_back(u"enter " + c + u" " + m); }
  void Exit(const String& c, const String& m) override { Log.push_back(u"exit " + c + u" " + m); }
  std::vector<String> Log;
};

class TFakeProfilerACe : public TTestProfilerACeGetters<TACeImplements<TPmApplicationContextExtension, IPmProfilerACe>> {
 public:
  IPtr<IPmProfiler> GetCPNTProfiler() override { return Profiler; }
  // Kept in a field so that the test reads the log of the same profiler the edit was given.
  IPtr<TFakeProfiler> Profiler{New<TFakeProfiler>()};
};

// An image list of `count` 16x16 images.
TCustomImageList* NewImages(TComponent* owner, Integer count) {
  auto* list = New<TCustomImageList>(owner);
  TOwned<TBitmap> strip{New<TBitmap>()};
  strip->SetSize(16 * count, 16);
  strip->Canvas()->Brush()->SetColor(clBlue);
  strip->Canvas()->FillRect(Rect(0, 0, 16 * count, 16));
  // One wide bitmap is cut into images of the list's size: for a count of 3 it is 48 by 16. No
  // pixel has the mask colour, so each image is a solid blue square that a test can recognise.
  list->AddMasked(strip.get(), clFuchsia);
  return list;
}

class ButtonedEditTest : public EditorsFixture {
 public:
  // Makes an edit of 120 by 21, the size behind the rectangles expected below. The window exists
  // before the button is shown or hidden, so the change of visibility reaches a real window and
  // its margins.
  TPopupEdit* NewEdit(bool buttonVisible = true) {
    auto* e = New<TPopupEdit>(form);
    e->SetName(u"E");
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    e->HandleNeeded();
    e->Button()->SetVisible(buttonVisible);
    return e;
  }
  // A context of the test's own as the process-wide style context, with extensions.
  void UseContext(bool images, bool profiler) {
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    auto* internals = AsIntf<IPmApplicationContextInternals>(ctx).get();
    if (images) internals->RegisterExtension(IPmImageListACe::IID, IPtr<IPmImageListACe>(New<TPmImageListACe>()).get());
    if (profiler) {
      fakeProfiler = New<TFakeProfilerACe>();
      internals->RegisterExtension(IPmProfilerACe::IID, IPtr<IPmProfilerACe>(fakeProfiler.get()).get());
    }
    // Remembers the context that was active, for TearDown to put back. A second call without
    // restoring it first would remember the test's own context instead.
    previousStyle = GetPmStyle();
    SetPmStyle(AsIntf<IPmStyle>(ctx));
  }
  void SetCustomStyle() {
    // Assigning the new style destroys the one from an earlier call, so that one must no longer be
    // active: call SetStyle with nullptr before using this again.
    style = NewOwned<TCustomStyle>();
    style->LoadFromFile(UTF8ToString(StyleFile()));
    TStyleManager::SetStyle(style.get());
  }
  // The order matters. The style is deactivated first and the form is freed while the context
  // still exists, since its edits may use both. Then the old context comes back before this one is
  // disposed of, and the style object goes when nothing uses it any more.
  void TearDown() override {
    TStyleManager::SetStyle(nullptr);
    FreeAndNil(form);
    if (ctx) {
      SetPmStyle(previousStyle);
      AsIntf<IPmDisposable>(ctx)->Dispose();
      ctx = nullptr;
    }
    fakeProfiler = nullptr;
    style.reset();
    EditorsFixture::TearDown();
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmStyle> previousStyle;
  IPtr<TFakeProfilerACe> fakeProfiler;
  TOwned<TCustomStyle> style;
};

// The low word of the result is the left margin and the high word the right one.
LPARAM Margins(TWinControl* e) { return SendMessage(e->Handle(), EM_GETMARGINS, 0, 0); }
}  // namespace

TEST_F(ButtonedEditTest, TheTextKeepsClearOfAVisibleButton) {
  TPopupEdit* e = NewEdit(false);
  EXPECT_EQ(Margins(e), 0);
  EXPECT_EQ(e->Button()->Width(), 0);
  e->Button()->SetVisible(true);
  // The right margin is the button's 16 pixels and one more; the left margin stays 0.
  EXPECT_EQ(Margins(e), MakeLParam(0, 17));
  EXPECT_EQ(e->Button()->Width(), 16);
  e->Button()->SetVisible(false);
  EXPECT_EQ(Margins(e), 0);
}

TEST_F(ButtonedEditTest, TheGlyphSitsInsideTheBorderAndTheBevels) {
  struct Case {
    const char* name;
    TBorderStyle border;
    TBevelKind kind;
    TBevelCut inner, outer;
    TBevelEdges edges;
    TRect glyph;
  };
  // The edges are a bit set, one bit for each edge.
  const TBevelEdges right = 1u << beRight, topBottom = (1u << beTop) | (1u << beBottom);
  const Case cases[] = {
      {"single border, no bevel", bsSingle, bkNone, bvNone, bvNone, kAllBevelEdges, Rect(100, 0, 116, 17)},
      {"no border", bsNone, bkNone, bvNone, bvNone, kAllBevelEdges, Rect(101, 0, 117, 19)},
      {"two bevels on every edge", bsSingle, bkTile, bvLowered, bvRaised, kAllBevelEdges, Rect(98, 0, 114, 13)},
      {"one bevel on the right only", bsSingle, bkFlat, bvLowered, bvNone, right, Rect(99, 0, 115, 17)},
      {"two bevels top and bottom", bsSingle, bkSoft, bvRaised, bvRaised, topBottom, Rect(100, 0, 116, 13)},
      {"bevel kind without cuts", bsSingle, bkTile, bvNone, bvNone, kAllBevelEdges, Rect(100, 0, 116, 17)},
  };
  // Compare the rows with the first one, whose glyph ends at 116, 17. A bevel on the right edge
  // moves the glyph one pixel to the left, and bevels at top and bottom take one pixel of height
  // each. Two bevels on every edge therefore give 116 - 2 = 114 and 17 - 4 = 13. The top stays at
  // 0, as the glyph is placed in client coordinates.
  for (const Case& c : cases) {
    TPopupEdit* e = NewEdit();
    e->SetBevelInner(c.inner);
    e->SetBevelOuter(c.outer);
    e->SetBevelEdges(c.edges);
    e->SetBevelKind(c.kind);
    e->SetBorderStyle(c.border);
    e->Button()->UpdateBounds();
    EXPECT_EQ(e->Button()->Glyph()->BoundsRect(), c.glyph) << c.name;
    // The edits of this table share the name E and the owner, and two components of one owner may
    // not have the same name.
    FreeObj(e);
  }
  // A resized edit takes its glyph along.
  TPopupEdit* e = NewEdit();
  e->SetWidth(200);
  // The edit is 80 wider than before, so the glyph moves from 100 to 180 and keeps its size.
  EXPECT_EQ(e->Button()->Glyph()->BoundsRect(), Rect(180, 0, 196, 17));
}

TEST_F(ButtonedEditTest, APressPushesTheButtonOrOpensItsDropDownMenu) {
  TPopupEdit* e = NewEdit();
  struct TNoOp {
    void Click(TObject*) {}
  } noop;
  e->OnButtonClick = {&noop, &TNoOp::Click};  // no popup: it would disable the button
  TNCLEditButton::TGlyph* glyph = e->Button()->Glyph();
  driver->MouseDown(glyph, TPoint{4, 4});
  EXPECT_EQ(glyph->State(), TNCLEditButton::bsPushed);
  driver->MouseUp(glyph, TPoint{4, 4});
  EXPECT_EQ(glyph->State(), TNCLEditButton::bsNormal);
  auto* menu = New<TPopupMenu>(form);
  e->Button()->SetDropDownMenu(menu);
  driver->MouseDown(glyph, TPoint{12, 13});  // far enough not to be a double click
  EXPECT_EQ(ActivePopupMenu(), menu);
  // The press that opens the menu must not leave the button looking pushed.
  EXPECT_NE(glyph->State(), TNCLEditButton::bsPushed);
  CloseActivePopupMenu();
  // A freed menu is forgotten.
  FreeObj(menu);
  EXPECT_EQ(e->Button()->DropDownMenu(), nullptr);
}

TEST_F(ButtonedEditTest, TheImageFollowsTheButtonsState) {
  using B = TNCLEditButton;
  struct Case {
    const char* name;
    bool enabled;
    B::TButtonState state;
    Integer hot, disabled;
    Integer index;
  };
  const Case cases[] = {
      {"normal", true, B::bsNormal, 4, 0, 3},          {"hot", true, B::bsHot, 4, 0, 5},
      {"pushed", true, B::bsPushed, 4, 0, 5},          {"hot without its own index", true, B::bsHot, -1, 0, 3},
      {"disabled", false, B::bsNormal, 4, 0, 0},       {"disabled without its own index", false, B::bsNormal, 4, -1, 2},
  };
  TPopupEdit* e = NewEdit();
  e->SetImages(NewImages(form, 6));
  e->Button()->SetImageIndex(2);
  e->Button()->SetPressedImageIndex(4);
  // The glyph's index is one above the chosen image index while the button is enabled: 2 gives 3
  // when normal, 4 gives 5 when hot or pushed, and a hot index of -1 falls back to 2 and gives 3.
  // A disabled button uses the index as it is: 0, or 2 if it has none of its own.
  for (const Case& c : cases) {
    e->Button()->SetHotImageIndex(c.hot);
    e->Button()->SetDisabledImageIndex(c.disabled);
    e->Button()->SetEnabled(c.enabled);
    e->Button()->Glyph()->SetState(c.state);
    EXPECT_EQ(e->Button()->Glyph()->GetGlyphImageIndex(), c.index) << c.name;
  }
  e->Button()->SetVisible(false);
  // A hidden button has no image, whatever its indexes say.
  EXPECT_EQ(e->Button()->Glyph()->GetGlyphImageIndex(), -1);
}

TEST_F(ButtonedEditTest, AnIndexBeyondTheListPaintsARedSquare) {
  TPopupEdit* e = NewEdit();
  e->SetImages(NewImages(form, 3));
  struct Case {
    Integer imageIndex;
    TColor centre;
  } cases[] = {{1, clBlue}, {5, clRed}};
  // The list holds the images 0 to 2. Image index 1 is drawn as 2, the last one, and shows the
  // blue of the list; 5 lies beyond the end and shows red.
  for (const Case& c : cases) {
    e->Button()->SetImageIndex(c.imageIndex);
    e->Button()->Glyph()->LoadBitmap();
    TPmBitmap* bmp = e->Button()->Glyph()->Bitmap();
    EXPECT_EQ(bmp->Width(), 16);
    EXPECT_EQ(bmp->Height(), 17);
    EXPECT_EQ(bmp->Canvas()->Pixel(8, 8), c.centre) << c.imageIndex;
    EXPECT_EQ(bmp->TransparentColor(), kNoButtonColor);
  }
}

TEST_F(ButtonedEditTest, ButtonColoursPerRegime) {
  TStyleManagerScope manager;
  manager->Colors = {{u"acl_editbuttonhot", 0x111111},
                     {u"acl_editbackenabled", 0x222222},
                     {u"acl_editbackdisabled", 0x333333}};
  TPopupEdit* e = NewEdit();
  struct Case {
    const char* name;
    bool custom, withManager;
    TColor normal, disabled, hot, focused;
  };
  const Case cases[] = {
      {"system style without a manager", false, false, kNoButtonColor, kNoButtonColor, kNoButtonColor,
       kNoButtonColor},
      {"system style with a manager", false, true, kNoButtonColor, kNoButtonColor, 0x111111, kNoButtonColor},
      {"custom style", true, true, 0x222222, 0x333333, 0x222222, 0x222222},
  };
  // The row with the custom style comes last because the style stays active once set. In this
  // regime the button takes the edit's background colours, and hot and focused do not differ from
  // normal.
  for (const Case& c : cases) {
    if (c.custom) SetCustomStyle();
    IPtr<IPmStyle> saved = GetPmStyle();
    // The manager is out of reach just while the colours are recomputed; the context is restored
    // before the checks.
    if (!c.withManager) SetPmStyle(nullptr);
    e->UpdateStyleColors();
    SetPmStyle(saved);
    EXPECT_EQ(e->EditButtonNormalColor(), c.normal) << c.name;
    EXPECT_EQ(e->EditButtonDisabledColor(), c.disabled) << c.name;
    EXPECT_EQ(e->EditButtonHotColor(), c.hot) << c.name;
    EXPECT_EQ(e->EditButtonFocusedColor(), c.focused) << c.name;
  }
}

TEST_F(ButtonedEditTest, AltDownClicksTheButtonBeforeThePopupSeesIt) {
  TPopupEdit* e = NewEdit();
  e->SetFocus();
  driver->PressKey(VK_DOWN, ssAlt);
  // The popup drops down with the edit read-only and its caret hidden.
  EXPECT_TRUE(e->IsPopupVisible());
  EXPECT_TRUE(e->ReadOnly());
  EXPECT_FALSE(GetCaretRecord().Visible);
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_FALSE(e->IsPopupVisible());
  EXPECT_FALSE(e->ReadOnly());
  EXPECT_TRUE(GetCaretRecord().Visible);
  // The second entry says open: the click ran while the popup was still there, and closing it was
  // the result. Had the popup handled the key first, the entry would read closed or be missing.
  EXPECT_EQ(e->Log, (std::vector<String>{u"click closed", u"click open"}));
  // A read-only edit still runs the click; the popup refuses to show.
  e->SetReadOnly(true);
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_FALSE(e->IsPopupVisible());
  EXPECT_EQ(e->Log.size(), 3u);
  // Hidden button: an ordinary key.
  e->SetReadOnly(false);
  e->Button()->SetVisible(false);
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_EQ(e->Log.size(), 3u);
}

TEST_F(ButtonedEditTest, ReadOnlyByMessageDisablesTheButton) {
  TPopupEdit* e = NewEdit();
  // Sent straight to the window, past the SetReadOnly property, which is tried last.
  SendMessage(e->Handle(), EM_SETREADONLY, 1, 0);
  EXPECT_FALSE(e->Button()->Enabled());
  SendMessage(e->Handle(), EM_SETREADONLY, 0, 0);
  EXPECT_TRUE(e->Button()->Enabled());
  e->SetReadOnly(true);
  EXPECT_FALSE(e->Button()->Enabled());
}

TEST_F(ButtonedEditTest, ComponentImagesAreTakenUnderACustomStyleAndDroppedOnAChange) {
  // The context has to be in place before the edit is made. Its image list alone is not enough,
  // though: the edit has no images until a custom style is active.
  UseContext(true, false);
  TPopupEdit* e = NewEdit();
  EXPECT_EQ(e->GetImages(), nullptr);
  SetCustomStyle();
  TCustomImageList* images = e->GetImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images, AsIntf<IPmImageListACe>(ctx)->GetImageList(u"ComponentImages"));
  EXPECT_EQ(e->Button()->ImageIndex(), 2);
  EXPECT_EQ(e->Button()->DisabledImageIndex(), 0);
  EXPECT_EQ(e->Button()->HotImageIndex(), 4);
  EXPECT_EQ(e->Button()->PressedImageIndex(), 4);
  EXPECT_EQ(e->Button()->ImageWidth(), images->Width());
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(e->GetImages(), nullptr);
  SetCustomStyle();
  // Going back to the custom style has to find the same list again, not a copy.
  EXPECT_EQ(e->GetImages(), images);
}

// The drop-down arrow of a plain edit and the folder of a directory edit, in every state of the
// button: a glyph of the registry's list, never the red square of a missing image.
TEST_F(ButtonedEditTest, EveryButtonStateShowsAGlyphOfTheComponentImages) {
  UseContext(true, false);
  SetCustomStyle();
  auto* folder = New<TNCLDirectoryEdit>(form);
  folder->SetParent(form);
  folder->SetBounds(10, 40, 120, 21);
  folder->HandleNeeded();
  struct Case {
    const char* state;
    bool enabled;
    TNCLEditButton::TButtonState glyph;
  } const cases[] = {{"normal", true, TNCLEditButton::bsNormal},
                     {"hot", true, TNCLEditButton::bsHot},
                     {"pushed", true, TNCLEditButton::bsPushed},
                     {"disabled", false, TNCLEditButton::bsNormal}};
  // Both edits are needed because they show different images: the first the arrow, the directory
  // edit the folder.
  const std::pair<const char*, TNCLCustButtonedEdit*> edits[] = {{"arrow", NewEdit()}, {"folder", folder}};
  for (const auto& [name, e] : edits)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.state);
      e->Button()->SetEnabled(c.enabled);
      e->Button()->Glyph()->SetState(c.glyph);
      e->Button()->Glyph()->LoadBitmap();
      TPmBitmap* bmp = e->Button()->Glyph()->Bitmap();
      // Counts two kinds of pixels: pure red, the mark of a missing image, and those that are
      // neither red nor background. An empty bitmap has no red either, so the second count must be
      // above zero.
      Integer glyph = 0, red = 0;
      for (Integer y = 0; y < bmp->Height(); ++y)
        for (Integer x = 0; x < bmp->Width(); ++x) {
          const TColor p = bmp->Canvas()->Pixel(x, y);
          red += p == clRed;
          glyph += p != clRed && p != kNoButtonColor;
        }
      EXPECT_EQ(red, 0);
      EXPECT_GT(glyph, 0);
    }
}

TEST_F(ButtonedEditTest, AGlyphClickIsProfiledWhenTheExtensionIsThere) {
  for (bool withProfiler : {true, false}) {
    // Each pass saves and replaces the global context, so the end of the loop body has to restore
    // it before the next pass begins.
    UseContext(false, withProfiler);
    TPopupEdit* e = NewEdit();
    std::vector<String> clicks;
    struct TClicks {
      std::vector<String>* log;
      // The sender is the edit, not its button, which the name E confirms.
      void Click(TObject* sender) { log->push_back(static_cast<TComponent*>(sender)->Name()); }
    } handler{&clicks};
    e->OnButtonClick = {&handler, &TClicks::Click};
    e->Button()->Click();
    EXPECT_EQ(clicks, std::vector<String>{u"E"});
    if (withProfiler) {
      EXPECT_EQ(fakeProfiler->Profiler->Log,
                (std::vector<String>{u"enter E OnGlyphButtonClick", u"exit E OnGlyphButtonClick"}));
    }
    FreeObj(e);
    SetPmStyle(previousStyle);
    AsIntf<IPmDisposable>(ctx)->Dispose();
    // Cleared so that TearDown does not dispose of the context a second time.
    ctx = nullptr;
  }
}

TEST_F(ButtonedEditTest, TheHooksFrameColourFollowsFocusAndState) {
  struct Case {
    const char* name;
    bool focused, showFrame, readOnly, enabled;
    const char16_t* colour;
  };
  // The active colour needs focus, a focus frame that is switched on and an edit that can be
  // written to. Without one of these, a focused edit gets the disabled colour and not the
  // unfocused one.
  const Case cases[] = {
      {"focused", true, true, false, true, u"acl_EditFocusFrame"},
      {"focused, read-only", true, true, true, true, u"acl_EditFrameDisabled"},
      {"focused without the focus frame", true, false, false, true, u"acl_EditFrameDisabled"},
      {"unfocused, read-only", false, true, true, true, u"acl_EditFrameDisabled"},
      {"unfocused, disabled", false, true, false, false, u"acl_EditFrameDisabled"},
      {"unfocused", false, true, false, true, u"acl_EditFrameUnfocused"},
  };
  for (const Case& c : cases) {
    TPopupEdit* e = NewEdit();
    e->SetShowFrameOnFocus(c.showFrame);
    e->SetReadOnly(c.readOnly);
    e->SetEnabled(c.enabled);
    // Focus comes last, when the other properties already have their values.
    if (c.focused) e->SetFocus();
    EXPECT_EQ(TNCLCustEditStyleHook::FrameColorName(e), c.colour) << c.name;
    FreeObj(e);
  }
  // A control that is not such an edit falls back to the unfocused colour.
  EXPECT_EQ(TNCLCustEditStyleHook::FrameColorName(form), u"acl_EditFrameUnfocused");
}

TEST_F(ButtonedEditTest, TheHookPaintsTheRoundedFrameInTheStyleColour) {
  TStyleManagerScope manager;
  // The lowest byte of a colour is red, so the frame is a dark red without focus and green with
  // it.
  manager->Colors = {{u"acl_editframeunfocused", 0x0000C0}, {u"acl_editfocusframe", 0x00C000}};
  SetCustomStyle();
  TPopupEdit* e = NewEdit();
  // WM_NULL asks for nothing, but it passes through the control's message handling before the hook
  // is looked up.
  e->Perform(WM_NULL, 0, 0);
  ASSERT_NE(dynamic_cast<TNCLCustEditStyleHook*>(StyleHookOf(e)), nullptr);
  for (bool focused : {false, true}) {
    if (focused) e->SetFocus();
    // The 1 stands for the whole frame, so nothing is left out of the repaint.
    e->Perform(WM_NCPAINT, 1, 0);
    // This device context covers the frame too and counts from the window's corner, not from the
    // client area.
    HDC dc = GetWindowDC(e->Handle());
    // The rounded frame's left edge runs at x = 1; the outer frame stays white.
    EXPECT_EQ(GetPixel(dc, 1, 10), focused ? 0x00C000u : 0x0000C0u) << focused;
    EXPECT_EQ(GetPixel(dc, 0, 10), 0xFFFFFFu) << focused;
    ReleaseDC(e->Handle(), dc);
  }
}

TEST_F(ButtonedEditTest, TheEditColoursOfTheHook) {
  SetCustomStyle();
  TPopupEdit* e = NewEdit();
  TColor font, background;
  TNCLCustEditStyleHook::GetEditColors(e, font, background);
  EXPECT_EQ(background, StyleServices()->GetStyleColor(scEdit));
  // Colours set on the edit win over those of the style, but only while it can be written to:
  // read-only below brings the style's disabled colours back.
  e->SetColor(0x123456);
  e->Font()->SetColor(0x654321);
  TNCLCustEditStyleHook::GetEditColors(e, font, background);
  EXPECT_EQ(background, 0x123456);
  EXPECT_EQ(font, 0x654321);
  e->SetReadOnly(true);
  TNCLCustEditStyleHook::GetEditColors(e, font, background);
  EXPECT_EQ(background, StyleServices()->GetStyleColor(scEditDisabled));
  EXPECT_EQ(font, StyleServices()->GetStyleFontColor(sfEditBoxTextDisabled));
}

TEST_F(ButtonedEditTest, ThePlatformEditAsksTheDataSetAboutEachCharacter) {
  ds->RefusedChars = u"x";
  for (bool platform : {true, false}) {
    TNCLEdit* e = platform ? New<TPmEdit>(form) : New<TNCLEdit>(form);
    e->SetParent(form);
    e->SetDataSource(source.get());
    e->SetDataField(u"Name");
    e->SetFocus();
    // The field's text is n1, so the typing starts at its end. The platform edit drops the x with
    // a beep and ends with n1y; the plain edit takes both characters and ends with n1xy.
    e->SetSelStart(2);
    // The counter runs on from pass to pass, so the difference is what counts.
    const Integer beeps = screen->Beeps;
    driver->TypeText(u"xy");
    EXPECT_EQ(e->Text(), platform ? u"n1y" : u"n1xy") << platform;
    EXPECT_EQ(screen->Beeps - beeps, platform ? 1 : 0) << platform;
    // Discards what was typed, so the second edit starts from n1 again.
    ds->Cancel();
    FreeObj(e);
  }
}

TEST_F(ButtonedEditTest, ThePublishedPropertiesReachTheEditsOwnAccessors) {
  auto* e = New<TPmEdit>(form);
  e->SetParent(form);
  const TClass cls = TPmEdit::StaticClass();
  SetStrProp(e, GetPropInfo(cls, u"DataField"), u"Name");
  // An object property travels as an integer holding its address. The cast to TObject comes first,
  // so that this is the address of the TObject part even if the class has several bases.
  SetOrdProp(e, GetPropInfo(cls, u"DataSource"), reinterpret_cast<NativeInt>(static_cast<TObject*>(source.get())));
  EXPECT_EQ(e->Field(), ds->FieldByName(u"Name"));
  SetOrdProp(e, GetPropInfo(cls, u"ReadOnly"), 1);
  EXPECT_TRUE(e->DataLink()->ReadOnly());
  SetOrdProp(e, GetPropInfo(cls, u"BevelKind"), bkFlat);
  EXPECT_EQ(e->BevelKind(), bkFlat);
  ASSERT_NE(GetPropInfo(cls, u"Button"), nullptr);
  EXPECT_EQ(GetOrdProp(e->Button(), GetPropInfo(TNCLEditButton::StaticClass(), u"Width")), 0);
}

TEST_F(ButtonedEditTest, TheEditsColourMessagesLeaveTheGlyphOutOfTheClip) {
  struct Case {
    const char* name;
    bool custom, visible;
    TRect excluded;  // empty: nothing excluded
  };
  // The glyph of a 120 by 21 edit: (100, 0, 116, 17).
  const Case cases[] = {
      {"system style", false, true, Rect(100, 2, 115, 17)},
      {"custom style", true, true, Rect(100, 1, 116, 17)},
      {"hidden button", false, false, TRect{}},
  };
  for (const Case& c : cases) {
    if (c.custom) SetCustomStyle();
    TPopupEdit* e = NewEdit(c.visible);
    HDC mem = CreateCompatibleDC(nullptr);
    // A fresh memory context has a bitmap of a single pixel, and the points tested would lie
    // outside it. This one is large enough for them, and a new context for each row starts without
    // the clip of the row before.
    HBITMAP bmp = CreateCompatibleBitmap(mem, 200, 40);
    HGDIOBJ old = SelectObject(mem, bmp);
    e->Perform(CN_CTLCOLOREDIT, reinterpret_cast<WPARAM>(mem), 0);
    // The points lie on the borders of the areas. 100, 2 and 114, 16 belong to both, 115, 16 and
    // 100, 1 to the custom style's area alone, and 99, 5 to neither.
    for (const TPoint p : {TPoint{100, 2}, TPoint{114, 16}, TPoint{115, 16}, TPoint{100, 1}, TPoint{99, 5}}) {
      const bool inside = p.X >= c.excluded.Left && p.X < c.excluded.Right && p.Y >= c.excluded.Top &&
                          p.Y < c.excluded.Bottom;
      EXPECT_EQ(PtVisible(mem, p.X, p.Y) != 0, !inside) << c.name << " " << p.X << "," << p.Y;
    }
    // A bitmap has to be out of the device context before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    FreeObj(e);
    // The row after the custom style expects the system style again.
    TStyleManager::SetStyle(nullptr);
  }
}
