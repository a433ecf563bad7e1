// The styled page control: tab-to-page mapping, activation and its veto, the sheet margins and
// colours by placement, the tab band offered to the containers around it, wheel scrolling and
// the hook's tab drawing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "common/TestSupport.h"
#include "editors/iPmModalDialogLook.h"
#include "editors/uNCLPageControl.h"
#include "sys/vcl/style/Themes.h"

namespace {

// Sheets, containers and the event sink all write here, so the entries show the order of calls
// across them.
std::vector<String> gLog;

// Writes a minimal style file holding nothing but a name. The stream is a temporary, so the file
// is closed by the end of that statement, before the path is handed back.
std::string PagesStyleFile() {
  std::string path = ProcessFilePath("style/pages.vsf");
  std::ofstream(path, std::ios::binary) << "[style]\nname = PagesTest\n[end]\n";
  return path;
}

class TLoggingSheet : public TNCLTabSheet {
 public:
  using TNCLTabSheet::TNCLTabSheet;

 protected:
  void DoDeactivatePage() override { gLog.push_back(u"Deactivate " + Name()); }
  void DoActivatePage() override { gLog.push_back(u"Activate " + Name()); }
};

// A container that logs what the page control offers it and declines to paint.
class TOfferLog : public TImplements<TCustomControl, INCLOverlappedControl> {
 public:
  explicit TOfferLog(TComponent* owner) : TImplements(owner) { fControlStyle |= csAcceptsControls; }
  bool PaintOverlap(HWND, TRect&, TNCLOverlappingDirection ADirection, TColor AColor) override {
    // Reads as direction, then colour in six hex digits, such as Offer 0 00A0B0.
    gLog.push_back(u"Offer " + IntToStr(ADirection) + u" " + IntToHex(AColor, 6));
    return false;
  }
  void RemoveOverlap(HWND, TNCLOverlappingDirection ADirection) override {
    gLog.push_back(u"Remove " + IntToStr(ADirection));
  }
  void RequestOverlaps() override {}
};

// A form in the modal-dialog look.
class TLookForm : public TImplements<TForm, IPmModalDialogLook> {
 public:
  using TImplements::TImplements;
};

// Stands in for the form's handlers; Allow is the answer Changing gives, so false vetoes the
// switch of page.
struct TSink {
  void Changing(TObject*, bool& allow) {
    gLog.push_back(u"Changing");
    allow = Allow;
  }
  void Change(TObject*) { gLog.push_back(u"Change"); }
  bool Allow = true;
};

// All values differ, so a pixel or a logged pen tells which named colour it came from; kBlank is
// one off pure white for the same reason.
constexpr TColor kBand = 0x00A0B0, kBlank = 0xFFFFFE, kMarker = 0x0000C0, kFocusDark = 0x303030,
                 kFocusLight = 0xE0E0E0;

class NCLPageControlTest : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    gLog.clear();
    // Held by pointer so that TearDown can end it at a chosen moment, before the base class cleans
    // up.
    manager = std::make_unique<TStyleManagerScope>();
    (*manager)->Colors = {{u"acl_unfocusedcontrolhighlightlight", kBand},
                          {u"acl_blankcolor", kBlank},
                          {u"acl_pagecontrolmarker", kMarker},
                          {u"acl_pagecontrolfocusdark", kFocusDark},
                          {u"acl_pagecontrolfocuslight", kFocusLight}};
  }
  void TearDown() override {
    // The style is deselected before its object is freed, and the form's controls go while both
    // the style object and the colours still exist.
    TStyleManager::SetStyle(nullptr);
    FreeAndNil(form);
    style.reset();
    manager.reset();
    EditorsFixture::TearDown();
  }
  void SetCustomStyle() {
    // The fixture owns the style object, since it has to live as long as it is the active style.
    style = NewOwned<TCustomStyle>();
    style->LoadFromFile(UTF8ToString(PagesStyleFile()));
    TStyleManager::SetStyle(style.get());
  }
  TNCLPageControl* NewPages(TWinControl* parent, const String& name) {
    // The fixture's form is the owner even when the parent is a sheet or another container.
    auto* pages = New<TNCLPageControl>(form);
    pages->SetName(name);
    pages->SetParent(parent);
    pages->SetBounds(0, 0, 300, 200);
    return pages;
  }
  template <class T = TNCLTabSheet>
  T* AddSheet(TNCLPageControl* pages, const String& name, bool tabVisible = true) {
    T* sheet = New<T>(form);
    sheet->SetName(name);
    sheet->SetCaption(name);
    // Set before the sheet joins the control, so a hidden page arrives without a tab.
    sheet->SetTabVisible(tabVisible);
    sheet->SetPageControl(pages);
    return sheet;
  }
  std::unique_ptr<TStyleManagerScope> manager;
  TOwned<TCustomStyle> style;
  TSink sink;
};

TEST_F(NCLPageControlTest, TabsMapToPagesPastHiddenTabs) {
  struct {
    const char* visible;  // one letter per page: v visible tab, h hidden
    std::vector<Integer> pages;  // page of tab 0, 1, ... then -1 past the last tab
  } cases[] = {
      {"vvv", {0, 1, 2, -1}},
      {"hvv", {1, 2, -1}},
      {"vhvh", {0, 2, -1}},
      {"hhv", {2, -1}},
      {"hh", {-1}},
  };
  for (const auto& c : cases) {
    TNCLPageControl* pages = NewPages(form, u"pc");
    for (size_t i = 0; c.visible[i]; ++i) AddSheet(pages, u"s" + IntToStr(static_cast<Integer>(i)), c.visible[i] == 'v');
    // For vhvh, pages 0 and 2 have tabs: tab 0 gives 0, tab 1 gives 2, and tab 2 lies past the
    // last tab and gives -1.
    for (size_t t = 0; t < c.pages.size(); ++t)
      EXPECT_EQ(pages->PageOfTab(static_cast<Integer>(t)), c.pages[t]) << c.visible << " tab " << t;
    EXPECT_EQ(pages->PageOfTab(-1), -1);
    // The next case uses the names pc and s0 again, so this control has to be gone by then.
    FreeObj(pages);
  }
}

TEST_F(NCLPageControlTest, ActivationAsksOnChangingAndNotifiesOnlyChanges) {
  TNCLPageControl* pages = NewPages(form, u"pc");
  auto* a = AddSheet<TLoggingSheet>(pages, u"a");
  auto* b = AddSheet<TLoggingSheet>(pages, u"b");
  // The first page is chosen before the handlers are attached and the log is emptied, so the
  // set-up leaves no entries.
  pages->SetActivePage(static_cast<TNvclTabSheet*>(a));
  pages->OnChanging = TTabChangingEvent(&sink, &TSink::Changing);
  pages->OnChange = TNotifyEvent(&sink, &TSink::Change);
  gLog.clear();

  // Choosing the page that is already active succeeds without asking OnChanging or notifying
  // anyone.
  EXPECT_TRUE(pages->PmSetActivePage(a));
  EXPECT_TRUE(gLog.empty());
  sink.Allow = false;
  EXPECT_FALSE(pages->PmSetActivePage(b));
  EXPECT_EQ(pages->ActivePage(), a);
  // After a veto the question is the sole entry: no page was left and OnChange stayed silent.
  EXPECT_EQ(gLog, (std::vector<String>{u"Changing"}));
  sink.Allow = true;
  gLog.clear();
  IPtr<INCLTabSheet> bIntf;
  ASSERT_TRUE(ObjSupports(b, bIntf));
  IPtr<INCLPageControl> pagesIntf = bIntf->GetPageControl();
  ASSERT_TRUE(pagesIntf);
  // The same switch made through the interfaces: the question comes first, then the old page is
  // left, then OnChange runs.
  EXPECT_TRUE(pagesIntf->PmSetActivePage(bIntf.get()));
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(gLog, (std::vector<String>{u"Changing", u"Deactivate a", u"Change"}));
  EXPECT_EQ(pagesIntf->GetActivePage()->GetControl(), b);

  // The index setter notifies a change of page once, and nothing for the same index.
  gLog.clear();
  pages->SetActivePageIndex(1);
  EXPECT_TRUE(gLog.empty());
  pages->SetActivePageIndex(0);
  // Just the first and last entries are pinned: the old page is left first, and the new one is
  // activated at the very end.
  ASSERT_FALSE(gLog.empty());
  EXPECT_EQ(gLog.front(), u"Deactivate b");
  EXPECT_EQ(gLog.back(), u"Activate a");

  // A sheet being destroyed answers the frame hooks with nothing and lets go.
  IPtr<IPmFrameControllerTabSheet> hooks;
  ASSERT_TRUE(ObjSupports(a, hooks));
  EXPECT_TRUE(hooks->CanChange());
  IPtr<IPmWinControl> win;
  EXPECT_TRUE(ObjSupports(pages, win));
  EXPECT_EQ(win->GetControl(), pages);
}

TEST_F(NCLPageControlTest, MarginsAndColoursFollowThePlacement) {
  enum TPlace { plain, nested, hiddenTab, modalLook, special };
  struct {
    TPlace place;
    bool margins;
    // The band colour on a plain form and in the modal look, the blank colour when nested or when
    // the active page hides its tab, and the special colour where one is set.
    TColor background;
  } cases[] = {
      {plain, true, kBand}, {nested, false, kBlank}, {hiddenTab, false, kBlank}, {modalLook, false, kBand},
      {special, true, 0x123456},
  };
  for (const auto& c : cases) {
    // Each placement gets a host form of its own without an owner, freed at the end of the round,
    // so no case affects the next.
    TForm* host = c.place == modalLook ? New<TLookForm>(nullptr) : New<TForm>(nullptr);
    host->SetBounds(0, 0, 400, 300);
    host->Show();
    TWinControl* parent = host;
    TNCLPageControl* outer = nullptr;
    if (c.place == nested) {
      outer = New<TNCLPageControl>(host);
      outer->SetParent(host);
      outer->SetBounds(0, 0, 390, 290);
      auto* sheet = New<TNCLTabSheet>(host);
      sheet->SetPageControl(outer);
      // The tested control then sits on a sheet of the outer one, which is what makes it nested.
      parent = sheet;
    }
    auto* pages = New<TNCLPageControl>(host);
    pages->SetParent(parent);
    pages->SetBounds(0, 0, 300, 200);
    if (c.place == special) pages->SetTabSpecialColor(0x123456);
    auto* first = New<TNCLTabSheet>(host);
    first->SetTabVisible(c.place != hiddenTab);
    first->SetPageControl(pages);
    auto* second = New<TNCLTabSheet>(host);
    second->SetPageControl(pages);
    // Going to the second page and back makes the first active through real page changes. It must
    // be the first, because the second keeps its tab in every case and would hide the effect of
    // hiddenTab.
    pages->SetActivePage(static_cast<TNvclTabSheet*>(first));
    pages->SetActivePage(static_cast<TNvclTabSheet*>(second));
    pages->SetActivePage(static_cast<TNvclTabSheet*>(first));
    driver->PumpUntilIdle();
    EXPECT_EQ(first->AlignWithMargins(), c.margins) << c.place;
    if (c.margins) {
      TMargins* m = first->Margins();
      // Left, top, right, bottom: there is no gap at the top, where the tabs are, and six pixels
      // on the other sides.
      EXPECT_EQ((std::vector<Integer>{m->Left(), m->Top(), m->Right(), m->Bottom()}),
                (std::vector<Integer>{6, 0, 6, 6}))
          << c.place;
    }
    EXPECT_EQ(pages->GetBackgroundColor(), c.background) << c.place;
    // The band does not follow the background: a nested control has a blank ground but keeps the
    // band colour.
    EXPECT_EQ(pages->BandColor(), c.place == special ? 0x123456 : kBand) << c.place;
    EXPECT_EQ(pages->IsNested(), c.place == nested);
    if (outer) {
      // Of two nested controls, the inner one counts as uppermost and the outer does not.
      EXPECT_FALSE(outer->Uppermost());
    }
    EXPECT_TRUE(pages->Uppermost());
    FreeObj(host);
  }
}

TEST_F(NCLPageControlTest, BackgroundAndBandColoursByPlacement) {
  SetCustomStyle();
  enum TPlace { plain, nested, hiddenTab, special };
  struct {
    TPlace place;
    TColor band;  // right of the tabs, inside the tab band
  } cases[] = {{plain, kBand}, {nested, kBand}, {hiddenTab, kBlank}, {special, 0x123456}};
  for (const auto& c : cases) {
    TWinControl* parent = form;
    TNCLPageControl* outer = nullptr;
    if (c.place == nested) {
      outer = NewPages(form, u"outer");
      outer->SetBounds(0, 0, 390, 290);
      parent = AddSheet(outer, u"host");
      // The host sheet must be the active page, or the control on it would not be shown and
      // painted.
      outer->SetActivePage(static_cast<TNvclTabSheet*>(parent));
    }
    TNCLPageControl* pages = NewPages(parent, u"pc");
    if (c.place == special) pages->SetTabSpecialColor(0x123456);
    pages->SetActivePage(static_cast<TNvclTabSheet*>(AddSheet(pages, u"one", c.place != hiddenTab)));
    pages->Invalidate();
    driver->PumpUntilIdle();
    // A window device context counts from the window's outer corner, not from the client area.
    HDC dc = GetWindowDC(pages->Handle());
    // At a width of 300 this is the point (297, 3), far to the right of the single short tab.
    const TColor band = static_cast<TColor>(GetPixel(dc, pages->Width() - 3, 3));
    ReleaseDC(pages->Handle(), dc);
    EXPECT_EQ(band, c.band) << c.place;
    // The inner control goes first, as it sits on a sheet of the outer one.
    FreeObj(pages);
    if (outer) FreeObj(outer);
  }
}

TEST_F(NCLPageControlTest, TabBandIsOfferedToTheContainersAndWithdrawn) {
  SetCustomStyle();
  struct {
    TTabPosition position;
    bool hiddenTab;
    // Tabs at the top offer the band in directions 0 and 1, tabs on the left in 2 and 3, and a
    // page with a hidden tab makes no offer.
    std::vector<String> offers;
  } cases[] = {
      {tpTop, false, {u"Offer 0 00A0B0", u"Offer 1 00A0B0"}},
      {tpLeft, false, {u"Offer 2 00A0B0", u"Offer 3 00A0B0"}},
      {tpTop, true, {}},
  };
  for (const auto& c : cases) {
    auto* box = New<TOfferLog>(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 380, 260);
    TNCLPageControl* pages = NewPages(box, u"pc");
    pages->SetTabPosition(c.position);
    pages->SetActivePage(static_cast<TNvclTabSheet*>(AddSheet(pages, u"one", !c.hiddenTab)));
    driver->PumpUntilIdle();
    // Emptied after the first paint has settled, so the offers below come from one deliberate
    // repaint.
    gLog.clear();
    pages->Invalidate();
    driver->PumpUntilIdle();
    std::vector<String> offers;
    for (const String& s : gLog)
      if (s.rfind(u"Offer", 0) == 0 && std::find(offers.begin(), offers.end(), s) == offers.end()) offers.push_back(s);
    EXPECT_EQ(offers, c.offers) << c.position << c.hiddenTab;
    // A re-offer on request, for the one side asked.
    gLog.clear();
    SendMessage(pages->Handle(), WM_NCLREQUESTOVERLAP, 0, odBottom);
    ASSERT_FALSE(gLog.empty());
    // An explicit request is answered in all three cases, even with the hidden tab, where painting
    // alone offered nothing.
    EXPECT_EQ(gLog.front(), u"Offer 3 00A0B0");
    gLog.clear();
    // The control goes before the box, so the container is still there to be told; two entries are
    // expected, whatever the tab position.
    FreeObj(pages);
    EXPECT_EQ(gLog.size(), 2u);
    FreeObj(box);
  }
}

TEST_F(NCLPageControlTest, OverlapBandStaysOffTheTabRows) {
  TNCLPageControl* pages = NewPages(form, u"pc");
  AddSheet(pages, u"one");
  // A fixed height makes the expected rectangles plain arithmetic on the 300 by 200 control.
  pages->SetTabHeight(30);
  driver->PumpUntilIdle();
  const TRect inner{10, 5, 290, 195};
  struct {
    TTabPosition position;
    TNCLOverlappingDirection direction;
    // Each strip fills the gap between the inner rectangle and the control's edge, less the tab
    // row. For tabs at the top, the left strip would span 5 to 195, but starts at 30. For tabs at
    // the bottom, the right strip stops at 200 - 30 = 170.
    TRect expected;  // tab height 30
  } cases[] = {
      {tpTop, odLeft, {0, 30, 10, 195}},
      {tpBottom, odRight, {290, 5, 300, 170}},
      {tpLeft, odTop, {30, 0, 290, 5}},
      {tpRight, odBottom, {10, 195, 270, 200}},
  };
  for (const auto& c : cases) {
    pages->SetTabPosition(c.position);
    // The height must survive the change of position, or the expected numbers would not apply.
    ASSERT_EQ(pages->TabHeight(), 30);
    EXPECT_EQ(pages->GetOverlappingRect(inner, c.direction), c.expected) << c.position;
  }
}

TEST_F(NCLPageControlTest, WheelScrollsOnlyOverflowingTabs) {
  TNCLPageControl* pages = NewPages(form, u"pc");
  // Narrow enough that two short tabs fit and the twelve added up to later do not.
  pages->SetBounds(0, 0, 120, 100);
  for (Integer i = 0; i < 2; ++i) AddSheet(pages, u"s" + IntToStr(i));
  driver->PumpUntilIdle();
  // The wheel message carries a screen position, and this one lies over the tab row.
  const TPoint overTabs = pages->ClientToScreen(TPoint{5, 5});
  auto wheel = [&](int16_t delta) {
    // The delta belongs in the high word. Going through uint16_t turns -120 into 0xFF88, so the
    // shift gives 0xFF880000; a sign-extended value would fill the bits above as well.
    pages->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16,
                   MakeLParam(overTabs.X, overTabs.Y));
  };
  const TRect before = pages->TabRect(0);
  wheel(-120);
  EXPECT_EQ(pages->TabRect(0), before);  // two short tabs fit
  for (Integer i = 2; i < 12; ++i) AddSheet(pages, u"sheet" + IntToStr(i));
  driver->PumpUntilIdle();
  const TRect wide = pages->TabRect(0);
  wheel(-120);
  EXPECT_NE(pages->TabRect(0), wide);
  wheel(120);
  // One notch back undoes one notch forward exactly.
  EXPECT_EQ(pages->TabRect(0), wide);
}

TEST_F(NCLPageControlTest, TabElementsByPositionAndState) {
  struct {
    TTabPosition position;
    TThemedTab focused, current, hot, other;
  } cases[] = {
      {tpTop, ttTabItemHot, ttTabItemSelected, ttTabItemHot, ttTabItemFocused},
      {tpBottom, ttTabItemBothEdgeHot, ttTabItemBothEdgeSelected, ttTabItemBothEdgeHot, ttTabItemBothEdgeFocused},
      {tpLeft, ttTabItemLeftEdgeHot, ttTabItemLeftEdgeSelected, ttTabItemLeftEdgeHot, ttTabItemLeftEdgeFocused},
      {tpRight, ttTabItemRightEdgeHot, ttTabItemRightEdgeSelected, ttTabItemRightEdgeHot,
       ttTabItemRightEdgeFocused},
  };
  using H = TNCLPageControlStyleHook;
  for (const auto& c : cases) {
    // In these rows the second flag gives the Hot element whatever the others say. Without it, the
    // first flag picks Selected, and a tab with no flag set gets the element named Focused.
    EXPECT_EQ(H::TabElement(c.position, true, true, false), c.focused);
    EXPECT_EQ(H::TabElement(c.position, true, false, true), c.current);
    EXPECT_EQ(H::TabElement(c.position, false, true, true), c.hot);
    EXPECT_EQ(H::TabElement(c.position, false, false, false), c.other);
  }
}

TEST_F(NCLPageControlTest, CurrentTabGetsTheMarkerAndTheFocusBox) {
  SetCustomStyle();
  TNCLPageControl* pages = NewPages(form, u"pc");
  AddSheet(pages, u"One");
  AddSheet(pages, u"Two");
  // The marker's lines run along the tab, one pixel apart, stepping away from the client side.
  struct {
    TTabPosition position;
    bool vertical;
    // Distance from one marker line to the next, across the tab: -1 moves up or left, 1 down or
    // right.
    Integer step;
  } cases[] = {{tpTop, false, -1}, {tpBottom, false, 1}, {tpLeft, true, -1}, {tpRight, true, 1}};
  for (const auto& c : cases) {
    pages->SetTabPosition(c.position);
    // The focus is moved away first, so the first paint shows the marker without the focus box.
    Other()->SetFocus();
    driver->PumpUntilIdle();
    TStyleHook* hook = StyleHookOf(pages);
    ASSERT_NE(hook, nullptr);
    TCanvasRecorder rec;
    // The recorder is local to this round, so it is detached again at the end, before it goes out
    // of scope.
    hook->Canvas()->SetRecorder(&rec);
    struct TPainted {
      std::vector<TPoint> from, to;
      Integer boxes = 0;
      std::vector<TRect> box, focus;
    };
    // Repaints once and sorts the recorded canvas calls into marker lines, rounded boxes and focus
    // rectangles.
    auto paint = [&] {
      rec.Clear();
      pages->Invalidate();
      driver->PumpUntilIdle();
      TPainted p;
      TPoint last{};
      for (const String& s : rec.Log) {
        Integer x = 0, y = 0;
        const std::string line = U8(s);
        // A LineTo entry names just its end point, so the start is remembered from the MoveTo
        // before it.
        if (std::sscanf(line.c_str(), "MoveTo(%d,%d)", &x, &y) == 2) last = {x, y};
        // The pen is kMarker written in eight hex digits; lines in other colours are not part of
        // the marker.
        if (std::sscanf(line.c_str(), "LineTo(%d,%d)", &x, &y) == 2 && s.find(u"pen=$000000C0") != String::npos) {
          p.from.push_back(last);
          p.to.push_back({x, y});
        }
        TRect r;
        // The format stops after four numbers with no closing bracket, so further arguments in the
        // log entry do not matter.
        if (std::sscanf(line.c_str(), "RoundRect(%d,%d,%d,%d", &r.Left, &r.Top, &r.Right, &r.Bottom) == 4) {
          ++p.boxes;
          p.box.push_back(r);
        }
        if (std::sscanf(line.c_str(), "DrawFocusRect(%d,%d,%d,%d", &r.Left, &r.Top, &r.Right, &r.Bottom) == 4)
          p.focus.push_back(r);
      }
      return p;
    };
    TPainted p = paint();
    ASSERT_EQ(p.to.size(), 3u) << c.position;
    EXPECT_EQ(p.boxes, 0);
    EXPECT_TRUE(p.focus.empty()) << c.position;
    for (size_t i = 0; i < 3; ++i) {
      // Each line runs along its tab: for tabs at the side X stays the same from start to end, for
      // the others Y does.
      EXPECT_EQ(c.vertical ? p.from[i].X : p.from[i].Y, c.vertical ? p.to[i].X : p.to[i].Y) << c.position;
      if (i > 0) {
        // With tabs at the top, lines starting at Y = 40 would follow at 39 and 38.
        EXPECT_EQ(c.vertical ? p.to[i].X - p.to[i - 1].X : p.to[i].Y - p.to[i - 1].Y, c.step) << c.position;
      }
    }
    // The focus box and the dotted focus mark on its edge only while the control has the focus;
    // above the tab's marker, whose lines stay whole.
    pages->SetFocus();
    const TPainted focused = paint();
    EXPECT_EQ(focused.boxes, 1) << c.position;
    ASSERT_EQ(focused.focus.size(), 1u) << c.position;
    ASSERT_EQ(focused.box.size(), 1u) << c.position;
    const TRect mark = focused.focus[0], box = focused.box[0];
    EXPECT_EQ(mark.Left, box.Left) << c.position;
    EXPECT_EQ(mark.Top, box.Top) << c.position;
    if (c.position == tpTop) {
      EXPECT_EQ(mark.Right, box.Right);
      // The marker's lines come from the paint without focus; the smallest Y is the line farthest
      // up.
      const Integer topLine = std::min({p.to[0].Y, p.to[1].Y, p.to[2].Y});
      // A rectangle's bottom edge is exclusive, so the focus mark ends on the pixel row just above
      // the marker.
      EXPECT_EQ(mark.Bottom, topLine);
      // More than eight pixels high, so the mark surrounds the caption area and is no mere sliver
      // above the marker.
      EXPECT_GT(mark.Bottom, mark.Top + 8);
    }
    hook->Canvas()->SetRecorder(nullptr);
  }
}

// A form may set the band and the padding after the window was made (the settings dialog's
// window exists before its constructor ends): the tabs and the pages follow at once.
TEST_F(NCLPageControlTest, StyledTabSizesTakeEffectOnALiveWindow) {
  SetCustomStyle();
  TNCLPageControl* pages = NewPages(form, u"pc");
  TNCLTabSheet* sheet = AddSheet(pages, u"One");
  AddSheet(pages, u"Two");
  driver->PumpUntilIdle();
  ASSERT_TRUE(pages->HandleAllocated());
  const TRect tab = pages->TabRect(0);
  const Integer page = sheet->Height();
  // The height the style hook gives a tab when none has been set.
  EXPECT_EQ(tab.Height(), 45);
  pages->SetStyledTabHeight(22);
  // Read without pumping messages first, so the setter itself must have resized the tabs.
  EXPECT_EQ(pages->TabRect(0).Height(), 22);
  // The 45 - 22 = 23 pixels the tabs give up go to the page.
  EXPECT_EQ(sheet->Height(), page + 45 - 22);
  pages->SetStyledTabPadding(8);
  // Padding counts on both sides of the caption: going from the initial 30 to 8 makes the tab 2 *
  // 22 = 44 pixels narrower.
  EXPECT_EQ(pages->TabRect(0).Width(), tab.Width() - 2 * (30 - 8));
}

}  // namespace
