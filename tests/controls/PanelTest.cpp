// The panel: its background colour by kind and look regime, the kinds read from a form, the
// label colour it prescribes, painting, and the button bar of a modal dialog.
#include "LookFixture.h"
#include "common/ScreenBackend.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLPanel.h"
#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "controls/uVclPageControl.h"

namespace {

using P = TNCLCustPanel;

// A page control's stand-in: logs the re-overlap requests it is sent.
class TTabsLog : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_NCLREQUESTOVERLAP) gLog.push_back(u"request " + IntToStr(static_cast<Integer>(msg.LParam)));
    TCustomControl::WndProc(msg);
  }
};

class PanelTest : public LookFixture {
 protected:
  void SetUp() override {
    LookFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->SetColor(0x445566);
  }
  void TearDown() override {
    FreeObj(form);
    LookFixture::TearDown();
  }
  TNCLPanel* NewPanel(TWinControl* parent, const String& name) {
    auto* p = New<TNCLPanel>(form);
    p->SetName(name);
    p->SetParent(parent);
    return p;
  }
  TNCLButton* NewButton(TWinControl* parent, const String& name, const String& caption, Integer left) {
    auto* b = New<TNCLButton>(form);
    b->SetName(name);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(left, 5, 75, 23);
    return b;
  }
  // The form of the modal dialog base: a client panel, the bar and its button panel.
  void ModalDialogForm() {
    form->SetBounds(0, 0, 500, 300);
    client = NewPanel(form, u"pnClient");
    client->SetAlign(alClient);
    client->SetBorderWidth(5);
    bar = NewPanel(form, u"pnBottom");
    bar->SetAlign(alBottom);
    bar->SetHeight(33);
    bar->SetBottomInModalDialog(true);
    buttons = NewPanel(bar, u"pnButtons");
    buttons->SetAlign(alRight);
    buttons->SetWidth(243);
    ok = NewButton(buttons, u"btnOK", u"&OK", 8);
    cancel = NewButton(buttons, u"btnCancel", u"Storno", 89);
    help = NewButton(buttons, u"btnHelp", u"Nápověda", 170);
    form->Show();
  }
  struct Bar {
    Integer barHeight, panelWidth, optimal;
    std::vector<TRect> buttons;
  };
  Bar Measure() {
    Bar m{bar->Height(), buttons->Width(), bar->GetOptimalWidth(), {}};
    for (TNCLButton* b : {ok, cancel, help})
      if (b->Visible()) m.buttons.push_back(b->BoundsRect());
    return m;
  }
  TForm* form = nullptr;
  TNCLPanel *client = nullptr, *bar = nullptr, *buttons = nullptr;
  TNCLButton *ok = nullptr, *cancel = nullptr, *help = nullptr;
};

TEST_F(PanelTest, BackgroundColourByKindAndRegime) {
  constexpr TColor own = 0x112233, parent = 0x445566, special = 0x123456;
  struct Case {
    P::TNCLPanelColor kind;
    bool bar;
    TColor off, system, custom;
  } cases[] = {
      {P::pcDefault, false, own, clBtnFace, 0x00C000},
      {P::pcCustom, false, own, own, own},
      {P::pcWizardWhite, false, clWhite, 0xFEFEFE, 0xFEFEFE},
      {P::pcTabSheetGray, false, clAppWorkSpace, 0x909090, 0x909090},
      {P::pcStyleDefined, false, special, special, special},
      {P::pcTransparent, false, parent, parent, parent},
      {P::pcFormTitleBackground, false, own, clBtnFace, 0x00B000},
      {P::pcCustomStrict, false, own, own, own},
      // The bar takes the bar's colour whatever its kind, under a style only.
      {P::pcCustom, true, own, clBtnFace, 0x00B000},
      {P::pcWizardWhite, true, clWhite, clBtnFace, 0x00B000},
  };
  TNCLPanel* panel = NewPanel(form, u"pn");
  panel->SetColor(own);
  panel->SetColorStyleDefName(u"ACL_Special");
  for (const Case& c : cases) {
    panel->SetPanelColor(c.kind);
    panel->SetBottomInModalDialog(c.bar);
    const TStyleRegime regimes[] = {srOff, srSystem, srCustom};
    const TColor want[] = {c.off, c.system, c.custom};
    for (int i = 0; i < 3; ++i) {
      SetRegime(regimes[i]);
      EXPECT_EQ(panel->GetBackgroundColor(), want[i]) << c.kind << " bar " << c.bar << " regime " << i;
    }
  }
}

TEST_F(PanelTest, DefaultPanelOnAVisibleTabTakesTheTabSheetColour) {
  auto* pages = New<TNVclPageControl>(form);
  pages->SetParent(form);
  pages->SetBounds(0, 0, 300, 200);
  auto* sheet = New<TNvclTabSheet>(form);
  sheet->SetPageControl(pages);
  TNCLPanel* inside = NewPanel(sheet, u"inside");
  inside->SetColor(0x112233);
  TNCLPanel* outside = NewPanel(form, u"outside");
  outside->SetColor(0x112233);
  SetRegime(srSystem);
  CFxTheme::ResetTabSheetColor();
  const TColor tabColor = CFxTheme::GetTabSheetColor();
  EXPECT_EQ(inside->GetBackgroundColor(), tabColor);
  EXPECT_EQ(outside->GetBackgroundColor(), clBtnFace);
  SetRegime(srOff);
  EXPECT_EQ(inside->GetBackgroundColor(), 0x112233);
  // Loaded under the system style on a visible tab: its Color becomes the tab sheet's.
  SetRegime(srSystem);
  form->BeginLoading();
  form->EndLoading();
  EXPECT_EQ(inside->Color(), tabColor);
  EXPECT_EQ(outside->Color(), 0x112233);
  sheet->SetTabVisible(false);
  EXPECT_EQ(inside->GetBackgroundColor(), clBtnFace);
  CFxTheme::ResetTabSheetColor();
}

TEST_F(PanelTest, NestedTransparentPanelsTakeTheWhiteOfTheirParent) {
  TNCLPanel* white = NewPanel(form, u"white");
  white->SetPanelColor(P::pcWizardWhite);
  TNCLPanel* inner = NewPanel(white, u"inner");
  inner->SetPanelColor(P::pcTransparent);
  TNCLPanel* innermost = NewPanel(inner, u"innermost");
  innermost->SetPanelColor(P::pcTransparent);
  SetRegime(srOff);
  EXPECT_EQ(innermost->GetBackgroundColor(), clWhite);
  SetRegime(srCustom);
  EXPECT_EQ(innermost->GetBackgroundColor(), 0xFEFEFE);
  // Without a style manager painting takes the styles-off colour; naming a colour raises.
  WithoutStyleManager();
  EXPECT_EQ(innermost->GetBackgroundColor(), clWhite);
  EXPECT_ANY_THROW(white->SetColorStyleDefName(u"acl_special"));
}

TEST_F(PanelTest, KindsReadFromAFormAndLoaded) {
  struct Case {
    P::TNCLPanelColor stored;
    TColor color;
    bool designing;
    P::TNCLPanelColor loaded;
  } cases[] = {
      {P::pcCustom, clBtnFace, false, P::pcTransparent},  // the old default meant "as the parent"
      {P::pcCustom, 0x112233, false, P::pcCustom},
      {P::pcCustom, clBtnFace, true, P::pcCustom},
      {P::pcCustomStrict, clBtnFace, false, P::pcCustomStrict},
      {P::pcDefault, clWindow, false, P::pcWizardWhite},
      {P::pcDefault, clWhite, false, P::pcWizardWhite},
      {P::pcDefault, clAppWorkSpace, false, P::pcTabSheetGray},
      {P::pcDefault, clWindow, true, P::pcDefault},
      {P::pcDefault, clAppWorkSpace, true, P::pcDefault},
  };
  for (const Case& c : cases) {
    auto* owner = New<TForm>(nullptr);
    auto* panel = New<TNCLPanel>(owner);
    if (c.designing) TComponentHelper::SetDesigning(owner, true);
    owner->BeginLoading();
    panel->SetColor(c.color);  // stored before PanelColor
    panel->SetPanelColor(c.stored);
    owner->EndLoading();
    EXPECT_EQ(panel->PanelColor(), c.loaded) << c.stored << " " << c.color << " " << c.designing;
    FreeObj(owner);
  }
  // The same assignment in code keeps pcCustom.
  TNCLPanel* panel = NewPanel(form, u"pn");
  panel->SetColor(clBtnFace);
  panel->SetPanelColor(P::pcCustom);
  EXPECT_EQ(panel->PanelColor(), P::pcCustom);
}

TEST_F(PanelTest, LabelColourOnEachKind) {
  TNCLPanel* panel = NewPanel(form, u"pn");
  for (int kind = P::pcDefault; kind <= P::pcCustomStrict; ++kind) {
    panel->SetPanelColor(static_cast<P::TNCLPanelColor>(kind));
    for (TStyleRegime regime : {srOff, srCustom}) {
      SetRegime(regime);
      IPtr<IPmLabelOnPanel> onPanel;
      ASSERT_TRUE(ObjSupports(panel, onPanel));
      TColor color = clNone;
      const bool prescribed = onPanel->GetLabelFontColor(color);
      EXPECT_EQ(prescribed, kind == P::pcTabSheetGray) << kind;
      // The custom style's window text (#102030 in the style file).
      if (prescribed) {
        EXPECT_EQ(color, regime == srOff ? clWindowText : TColor(0x302010));
      }
    }
  }
}

TEST_F(PanelTest, PaintsCaptionAndBackgroundInEachRegime) {
  TNCLPanel* panel = NewPanel(form, u"pn");
  panel->SetBounds(0, 0, 100, 41);
  panel->SetCaption(u"Hi");
  panel->SetShowCaption(false);
  panel->SetColor(0x112233);
  panel->SetPanelColor(P::pcCustom);
  form->Show();
  TCanvasRecorder rec;
  panel->Canvas()->SetRecorder(&rec);
  for (TStyleRegime regime : {srOff, srCustom}) {
    SetRegime(regime);
    rec.Clear();
    panel->Invalidate();
    driver->PumpUntilIdle();
    String all;
    for (const String& s : rec.Log) all += s + u"\n";
    EXPECT_NE(all.find(u"FillRect(0,0,100,41)"), String::npos) << U8(all);
    // The caption over the background's brush, centred on the height of "W" (13 with the fixed
    // measurer), despite ShowCaption.
    EXPECT_NE(all.find(u"TextRect(0,14,100,27,'Hi',$00010044) brush=$00112233"), String::npos) << U8(all);
  }
  panel->Canvas()->SetRecorder(nullptr);
}

TEST_F(PanelTest, StyleRefreshFormActivationAndOnWndProc) {
  struct Sink {
    std::vector<UINT> seen;
    void Heard(TMessage& msg) {
      if (msg.Msg >= WM_USER) seen.push_back(msg.Msg);
    }
  } sink;
  TNCLPanel* panel = NewPanel(form, u"pn");
  panel->OnWndProc = TNCLCustPanelOnWndProcPropertyMethod(&sink, &Sink::Heard);
  panel->SetColorStyleDefName(u"acl_special");
  panel->SetPanelColor(P::pcStyleDefined);
  (*manager)->Colors[u"acl_special"] = 0x654321;
  EXPECT_EQ(panel->GetBackgroundColor(), 0x123456);  // looked up when named
  panel->Perform(WM_NCL_STYLEREFRESH, 0, 0);
  EXPECT_EQ(panel->GetBackgroundColor(), 0x654321);
  panel->Perform(WM_NCL_FORMACTIVATE, 1, 0);
  EXPECT_TRUE(panel->FormActive());
  panel->Perform(WM_NCL_FORMACTIVATE, 0, 0);
  EXPECT_FALSE(panel->FormActive());
  EXPECT_EQ(sink.seen, (std::vector<UINT>{WM_NCL_STYLEREFRESH, WM_NCL_FORMACTIVATE, WM_NCL_FORMACTIVATE}));
}

TEST_F(PanelTest, TabStripsRunThroughTheBorder) {
  TNCLPanel* panel = NewPanel(form, u"pn");
  panel->SetBounds(10, 10, 200, 100);
  panel->SetBorderStyle(bsSingle);  // a client edge of 2
  auto* tabs = New<TTabsLog>(form);
  tabs->SetParent(panel);
  tabs->SetBounds(0, 0, 120, 60);
  form->Show();
  driver->PumpUntilIdle();
  IPtr<INCLOverlappedControl> container;
  ASSERT_TRUE(ObjSupports(panel, container));
  TRect window;
  GetWindowRect(panel->Handle(), &window);
  EXPECT_EQ(panel->GetScreenPosition(), (TPoint{window.Left, window.Top}));
  EXPECT_EQ(panel->GetClientRectInWindow(), Rect(2, 2, 198, 98));
  // The strip beside the top 20 rows, in the left border, handed back on screen.
  const TPoint o = tabs->ClientToScreen({0, 0});
  TRect r = Bounds(o.X, o.Y, 120, 20);
  ASSERT_TRUE(container->PaintOverlap(tabs->Handle(), r, odLeft, clRed));
  EXPECT_EQ(r, Rect(window.Left, window.Top + 2, window.Left + 2, window.Top + 22));
  // Moved right, the strip would cross the client area: declined.
  r = Bounds(o.X + 5, o.Y, 115, 20);
  EXPECT_FALSE(container->PaintOverlap(tabs->Handle(), r, odLeft, clRed));
  // A repainted border asks the page control once, then it is forgotten.
  gLog.clear();
  SendMessage(panel->Handle(), WM_NCPAINT, 1, 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"request 0"}));
  gLog.clear();
  SendMessage(panel->Handle(), WM_NCPAINT, 1, 0);
  driver->PumpUntilIdle();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PanelTest, ModalDialogBarAt96Dpi) {
  ModalDialogForm();
  bar->BottomInModalDialogAdjust();
  Bar m = Measure();
  EXPECT_EQ(m.barHeight, 33);
  EXPECT_EQ(m.panelWidth, 243);  // 3 x (75 + 6)
  EXPECT_EQ(m.optimal, 285);     // + 42, no 6 for the inner panel
  EXPECT_EQ(m.buttons, (std::vector<TRect>{Bounds(0, 4, 75, 25), Bounds(81, 4, 75, 25), Bounds(162, 4, 75, 25)}));
  EXPECT_EQ(buttons->Left(), bar->Width() - 243);
  EXPECT_EQ(bar->PanelColor(), P::pcFormTitleBackground);
  EXPECT_EQ(buttons->PanelColor(), P::pcFormTitleBackground);
  // Hidden Help: the gap closes.
  help->SetVisible(false);
  bar->BottomInModalDialogAdjust();
  m = Measure();
  EXPECT_EQ(m.panelWidth, 162);
  EXPECT_EQ(m.buttons, (std::vector<TRect>{Bounds(0, 4, 75, 25), Bounds(81, 4, 75, 25)}));
  // A caption wider than 75 keeps its optimal width; the buttons beside it make room.
  help->SetVisible(true);
  cancel->SetCaption(u"Storno a zavřít okno");
  const Integer w = cancel->GetOptimalWidth();
  ASSERT_GT(w, 75);
  bar->BottomInModalDialogAdjust();
  m = Measure();
  EXPECT_EQ(m.panelWidth, 81 + w + 6 + 81);
  EXPECT_EQ(m.buttons, (std::vector<TRect>{Bounds(0, 4, 75, 25), Bounds(81, 4, w, 25), Bounds(87 + w, 4, 75, 25)}));
  // A panel that is not a bar: its width, and no layout.
  EXPECT_EQ(client->GetOptimalWidth(), client->Width());
  client->SetBottomInModalDialog(false);
  const TRect before = client->BoundsRect();
  client->BottomInModalDialogAdjust();
  EXPECT_EQ(client->BoundsRect(), before);
}

TEST_F(PanelTest, ModalDialogBarAt120Dpi) {
  dynamic_cast<TScreenBackend&>(GuiBackend()).SetPixelsPerInch(120);
  ModalDialogForm();
  bar->BottomInModalDialogAdjust();
  const Bar m = Measure();
  EXPECT_EQ(m.barHeight, 41);
  EXPECT_EQ(m.panelWidth, 300);  // 3 x (94 + 6)
  EXPECT_EQ(m.optimal, 342);
  EXPECT_EQ(m.buttons, (std::vector<TRect>{Bounds(0, 5, 94, 31), Bounds(100, 5, 94, 31), Bounds(200, 5, 94, 31)}));
  FreeObj(form);
  form = nullptr;
  dynamic_cast<TScreenBackend&>(GuiBackend()).SetPixelsPerInch(96);
}

TEST_F(PanelTest, BarFollowsSizeChangesButNotWhileLoading) {
  ModalDialogForm();  // showing it laid the bar out once
  ok->SetHeight(23);
  form->BeginLoading();
  bar->SetHeight(50);
  EXPECT_EQ(ok->Height(), 23);  // not laid out while loading
  EXPECT_EQ(bar->Height(), 50);
  form->EndLoading();
  bar->SetHeight(60);  // at run time every size change lays the bar out
  EXPECT_EQ(bar->Height(), 33);
  EXPECT_EQ(ok->BoundsRect(), Bounds(0, 4, 75, 25));
}

}  // namespace
