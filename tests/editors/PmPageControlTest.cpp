// The platform page control: showing and hiding pages with their vetoes, the frames of the
// pages, the edit state handed to a page's frame, navigators, first focus, accelerators, the
// active page over a re-created window, owner-drawn tabs and the action categories.
#include "EditorsFixture.h"
#include "editors/uPmPageControl.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// One log for the controllers and the event sink, so a test can check the order of calls across
// several objects. SetUp clears it, and tests clear it again after their own preparation.
std::vector<String> gPageLog;

// A frame controller that is its own frame: logs what the pages ask of it.
class TFakeController : public TImplements<TInterfacedObject, IPmFrameController, IPmFrame, IPmDisposable> {
 public:
  explicit TFakeController(const String& AName) : fName(AName) {}
  IPtr<IPmFrameController> New() override { return nullptr; }
  IPtr<IPmFrameController> New(const String&) override { return nullptr; }
  void Remove(IPmFrameController*) override {}
  void Remove(IPmFrame*) override {}
  void Add(IPmFrame*) override {}
  IPtr<IPmFrame> Add(const String&, IPmWinControl*, const TGUID&, const std::vector<IPtr<IInterface>>&, TDataSource*,
                     const TGUID&, IPmFrameDataStamp*) override {
    return nullptr;
  }
  bool GetIsInteractive() override { return true; }
  void SetIsInteractive(bool) override {}
  void FormShow() override {}
  IPtr<IPmFrame> FindFrame(const String&) override { return nullptr; }
  IPtr<IPmFrame> FrameByName(const String&) override { return nullptr; }
  void Activate() override { gPageLog.push_back(u"Activate " + fName); }
  void Deactivate() override { gPageLog.push_back(u"Deactivate " + fName); }
  bool GetActivated() override { return false; }
  void Refresh() override {}
  String GetName() override { return fName; }
  void SetName(const String& AValue) override { fName = AValue; }
  void LoadProperties(TPmParameters*) override {}
  void SaveProperties(TPmParameters*) override {}
  void ResetToDefault() override {}
  bool GetReadOnly() override { return false; }
  // The flag goes into the entry: "ReadOnly fb 1" means the frame was told to be read-only,
  // "ReadOnly fb 0" that it may be edited.
  void SetReadOnly(bool AReadOnly) override { gPageLog.push_back(u"ReadOnly " + fName + (AReadOnly ? u" 1" : u" 0")); }
  void FocusControl(TDataSource*, const String&, bool&) override {}
  bool CanLeave() override {
    gPageLog.push_back(u"CanLeave " + fName);
    // The question is logged before the answer, so a refusal leaves the same entry as a consent.
    return Leave;
  }
  void Resync() override {}
  void SetFirstFocus() override {}
  // Records the call and frees nothing; the object's lifetime rests with the references to it.
  void Dispose() override { gPageLog.push_back(u"Dispose " + fName); }
  bool Leave = true;

 private:
  String fName;
};

// A form that answers the edit state of its pages' frames.
class TEditStateForm : public TImplements<TForm, IPmPageEditStateProvider> {
 public:
  using TImplements::TImplements;
  bool GetEditState() override { return Editable; }
  bool Editable = false;
};

// An edit that keeps the accelerators.
class TKeepingEdit : public TImplements<TEdit, IPmKeepsAccelerators> {
 public:
  using TImplements::TImplements;
};

// Handlers for the page control's events. They answer through their reference parameters: Allow
// set to false vetoes a page change or a change of visibility, and First names the control to
// focus. It has to outlive the events bound to it, so the fixture keeps one as a member.
struct TPageSink {
  void Changing(TObject*, bool& allow) {
    gPageLog.push_back(u"Changing");
    allow = Allow;
  }
  void Visible(TObject*, TPmTabSheet* ASheet, bool& ACanVisible) {
    gPageLog.push_back(u"Visible " + ASheet->Name());
    ACanVisible = Allow;
  }
  void FirstFocus(TObject*, TPmTabSheet*, TWinControl*& AControl) { AControl = First; }
  bool Allow = true;
  TWinControl* First = nullptr;
};

// Gives each test an empty page control on the fixture's form. The form owns the control and the
// sheets, so the tests do not free them.
class PmPageControlTest : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    gPageLog.clear();
    pages = New<TPmPageControl>(form);
    pages->SetName(u"pc");
    pages->SetParent(form);
    pages->SetBounds(0, 0, 300, 200);
  }
  TPmTabSheet* AddSheet(const String& name, bool tabVisible = true) {
    auto* sheet = New<TPmTabSheet>(form);
    sheet->SetName(name);
    sheet->SetCaption(name);
    // Set before the sheet joins the control, so that a hidden sheet arrives hidden and is not
    // added with a tab first.
    sheet->SetTabVisible(tabVisible);
    sheet->SetPageControl(pages);
    return sheet;
  }
  TPmPageControl* pages = nullptr;
  TPageSink sink;
};

TEST_F(PmPageControlTest, ShowPageAsksOnlyForAChange) {
  TPmTabSheet* a = AddSheet(u"a");
  TPmTabSheet* b = AddSheet(u"b");
  pages->SetActivePage(a);
  // Bound after the first page is chosen, so the log holds just the questions that the ShowPage
  // calls below raise.
  pages->OnChanging = TTabChangingEvent(&sink, &TPageSink::Changing);
  // The page is active already: the answer is true and the handler is not asked.
  EXPECT_TRUE(pages->ShowPage(a));
  EXPECT_TRUE(gPageLog.empty());
  sink.Allow = false;
  EXPECT_FALSE(pages->ShowPage(b));
  EXPECT_EQ(pages->ActivePage(), a);
  sink.Allow = true;
  // Called through the base class, the change still raises the question, which is the second
  // "Changing" in the log.
  EXPECT_TRUE(static_cast<TNCLPageControl*>(pages)->PmSetActivePage(b));
  EXPECT_EQ(pages->ActivePage(), b);
  EXPECT_EQ(gPageLog, (std::vector<String>{u"Changing", u"Changing"}));
}

TEST_F(PmPageControlTest, LoneHiddenPageCountsAsCurrent) {
  TPmTabSheet* hidden = AddSheet(u"hidden", false);
  // No page is active from here on; the typed null says which kind of page is meant.
  pages->SetActivePage(static_cast<TNvclTabSheet*>(nullptr));
  hidden->SetVisible(true);
  pages->OnChanging = TTabChangingEvent(&sink, &TPageSink::Changing);
  // With no active page, the one visible sheet without a tab stands in as the current one, so
  // showing it is no change and asks nothing.
  EXPECT_EQ(TPmPageControl::EffectivePage(pages), hidden);
  EXPECT_TRUE(pages->ShowPage(hidden));
  EXPECT_TRUE(gPageLog.empty());
  // A second visible sheet without a tab makes the choice ambiguous, and the result is null.
  AddSheet(u"other", false)->SetVisible(true);
  EXPECT_EQ(TPmPageControl::EffectivePage(pages), nullptr);
  // Without a control or page the checks stop with the unit and line.
  struct {
    std::function<void()> call;
    const char16_t* where;
  } asserts[] = {
      {[] { TPmPageControl::EffectivePage(nullptr); }, u"uPmPageControl, line 547"},
      {[] { TPmPageControl::IsLoneHiddenPage(nullptr, nullptr); }, u"uPmPageControl, line 531"},
      {[&] { TPmPageControl::IsLoneHiddenPage(pages, nullptr); }, u"uPmPageControl, line 532"},
      {[&] { pages->SetOwnerDrawTabs(); }, u"uPmPageControl, line 439"},
  };
  // A call that returns normally runs into ADD_FAILURE. The message is searched for the place, not
  // compared whole, so other text around it does not matter.
  for (const auto& a : asserts) {
    try {
      a.call();
      ADD_FAILURE() << U8(a.where);
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find(a.where), String::npos) << U8(e.Message());
    }
  }
}

TEST_F(PmPageControlTest, SetPageVisibleCases) {
  TPmTabSheet* a = AddSheet(u"a");
  TPmTabSheet* b = AddSheet(u"b");
  pages->SetActivePage(b);
  pages->OnSetPageVisible = TPmPageControl::TPmSetPageVisibleEvent(&sink, &TPageSink::Visible);
  // Neither case reaches the handler: the page is visible already, or there is no page. Both
  // return false.
  EXPECT_FALSE(pages->SetPageVisible(b, true));
  EXPECT_FALSE(pages->SetPageVisible(nullptr, false));
  EXPECT_TRUE(gPageLog.empty());
  // Two sheets have the indices 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(pages->GetPage(2), EListError);
  sink.Allow = false;
  // True even though the handler refuses and the tab stays. The result says that the question was
  // put, not that the visibility changed.
  EXPECT_TRUE(pages->SetPageVisible(b, false));
  EXPECT_TRUE(b->TabVisible());
  sink.Allow = true;
  EXPECT_TRUE(pages->SetPageVisible(b, false));
  EXPECT_FALSE(b->TabVisible());
  // Hiding the active page hands the activity to the remaining one.
  EXPECT_EQ(pages->ActivePage(), a);
  EXPECT_EQ(gPageLog, (std::vector<String>{u"Visible b", u"Visible b"}));
}

TEST_F(PmPageControlTest, FramesFollowThePagesAndAreDisposedWithThem) {
  // A form of its own, without an owner, because the test frees it to see what happens to the
  // frames.
  auto* host = New<TEditStateForm>(nullptr);
  host->SetBounds(0, 0, 400, 300);
  host->Show();
  auto* pc = New<TPmPageControl>(host);
  pc->SetParent(host);
  pc->SetBounds(0, 0, 300, 200);
  // These references outlive the form, so the controllers can still be called while it is being
  // destroyed.
  IPtr<TFakeController> fa(New<TFakeController>(u"fa")), fb(New<TFakeController>(u"fb")),
      own(New<TFakeController>(u"own"));
  TPmTabSheet* sheets[2];
  for (Integer i = 0; i < 2; ++i) {
    sheets[i] = New<TPmTabSheet>(host);
    sheets[i]->SetPageControl(pc);
    sheets[i]->SetFrameController(i == 0 ? fa.get() : fb.get());
  }
  pc->SetFrameController(own.get());
  pc->SetActivePage(sheets[0]);
  // Choosing the first page may have logged calls already; the comparison is to cover the switch
  // alone.
  gPageLog.clear();
  pc->SetActivePageIndex(1);
  // The old frame is deactivated first, and the new one learns its edit state before it is
  // activated. Editable is false here, hence "ReadOnly fb 1".
  EXPECT_EQ(gPageLog, (std::vector<String>{u"Deactivate fa", u"ReadOnly fb 1", u"Activate fb"}));
  gPageLog.clear();
  // The form is asked for its edit state at the switch, so the next frame gets "ReadOnly fa 0"
  // with no further call.
  host->Editable = true;
  pc->SetActivePageIndex(0);
  EXPECT_EQ(gPageLog, (std::vector<String>{u"Deactivate fb", u"ReadOnly fa 0", u"Activate fa"}));
  // Whoever asks the page whether it may be left reaches the frame.
  gPageLog.clear();
  fa->Leave = false;
  EXPECT_FALSE(AsIntf<IPmFrameControllerTabSheet>(static_cast<TObject*>(sheets[0]))->CanChange());
  EXPECT_EQ(gPageLog, (std::vector<String>{u"CanLeave fa"}));
  gPageLog.clear();
  FreeObj(host);
  // Sorted because the order of disposal is left open. What counts is one Dispose for each
  // controller, the control's own included. The refusal still set in fa neither stops this nor is
  // asked for.
  std::sort(gPageLog.begin(), gPageLog.end());
  EXPECT_EQ(gPageLog, (std::vector<String>{u"Dispose fa", u"Dispose fb", u"Dispose own"}));
}

TEST_F(PmPageControlTest, NavigatorsShowOnlyOnTheActivePageAndFocusGoesFirst) {
  TPmTabSheet* a = AddSheet(u"a");
  TPmTabSheet* b = AddSheet(u"b");
  TPmCustomDBNavigator* navs[2];
  TEdit* edits[2][2];
  TPmTabSheet* sheets[2] = {a, b};
  for (Integer i = 0; i < 2; ++i) {
    // The navigator lies in a panel on the sheet and not on the sheet itself, so the page control
    // has to reach it through a nested parent.
    auto* box = New<TNCLPanel>(form);
    box->SetParent(sheets[i]);
    box->SetBounds(0, 0, 200, 100);
    navs[i] = New<TPmCustomDBNavigator>(form);
    navs[i]->SetParent(box);
    for (Integer j = 0; j < 2; ++j) {
      edits[i][j] = New<TEdit>(form);
      edits[i][j]->SetParent(box);
      edits[i][j]->SetBounds(0, 30 + 30 * j, 100, 21);
    }
  }
  pages->SetActivePage(a);
  edits[0][0]->SetFocus();
  // The second edit of the page is named, so that a default choice of the first one would not pass
  // for the handler's answer.
  sink.First = edits[1][1];
  pages->OnGetFirstFocus = TPmPageControl::TPmGetFirstFocusEvent(&sink, &TPageSink::FirstFocus);
  ASSERT_TRUE(pages->ShowPage(b));
  // Lets queued messages run before the visibility and the focus are checked.
  driver->PumpUntilIdle();
  EXPECT_FALSE(navs[0]->Visible());
  EXPECT_TRUE(navs[1]->Visible());
  EXPECT_EQ(form->ActiveControl(), edits[1][1]);
  ASSERT_TRUE(pages->ShowPage(a));
  EXPECT_TRUE(navs[0]->Visible());
  EXPECT_FALSE(navs[1]->Visible());
}

TEST_F(PmPageControlTest, AcceleratorsPickTabsUnlessTheActiveControlKeepsThem) {
  AddSheet(u"a")->SetCaption(u"&First");
  AddSheet(u"b")->SetCaption(u"&Second");
  pages->SetActivePageIndex(0);
  driver->PumpUntilIdle();
  auto* keeper = New<TKeepingEdit>(form);
  keeper->SetParent(form);
  keeper->SetBounds(0, 250, 100, 21);
  keeper->SetFocus();
  // The focused edit keeps its accelerators, so the control answers 0, not handled, although
  // "&Second" would match.
  EXPECT_EQ(pages->Perform(CM_DIALOGCHAR, 'S', 0), 0);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  Other()->SetFocus();
  // The same character with the focus on another control is taken: the answer is 1 and the second
  // page opens.
  EXPECT_EQ(pages->Perform(CM_DIALOGCHAR, 'S', 0), 1);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  // No caption has this accelerator, so the character is left for others to handle.
  EXPECT_EQ(pages->Perform(CM_DIALOGCHAR, 'X', 0), 0);
}

TEST_F(PmPageControlTest, ActivePageSurvivesARecreatedWindow) {
  for (const char16_t* n : {u"a", u"b", u"c"}) AddSheet(n);
  pages->SetActivePageIndex(2);
  driver->PumpUntilIdle();
  pages->RecreateWnd();
  driver->PumpUntilIdle();
  // Makes sure that a window exists before the indices are read.
  pages->HandleNeeded();
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  // The pages and the tab strip keep separate indices, and both must agree. The last of three
  // pages is used so that falling back to the first would show.
  EXPECT_EQ(pages->TabIndex(), 2);
}

// Records the owner-drawn tabs: the control's painter runs on a canvas with a recorder.
struct TTabRecorder {
  void Draw(TNVclCustomTabControl* AControl, Integer ATabIndex, const TRect& ARect, bool AActive) {
    Rects.push_back(ARect);
    Actives.push_back(AActive);
    // Attached just for the painter's call and taken off again, so that later drawing does not
    // reach a recorder that lives in the test's local variable.
    AControl->Canvas()->SetRecorder(&Rec);
    Painter(AControl, ATabIndex, ARect, AActive);
    AControl->Canvas()->SetRecorder(nullptr);
  }
  // The control's own handler, saved before Draw takes its place; Draw calls it to do the
  // painting.
  TNVclDrawTabEvent Painter;
  TCanvasRecorder Rec;
  std::vector<TRect> Rects;
  std::vector<bool> Actives;
};

TEST_F(PmPageControlTest, OwnerDrawnBottomTabsCentreTheirCaptions) {
  pages->SetTabPosition(tpBottom);
  AddSheet(u"First");
  AddSheet(u"Second");
  pages->SetActivePageIndex(1);
  pages->SetOwnerDrawTabs();
  TTabRecorder rec;
  // SetOwnerDrawTabs() has to come first, as this reads the handler it installs. Taken after the
  // replacement, Painter would be Draw itself and call itself without end.
  rec.Painter = pages->OnDrawTab;
  pages->OnDrawTab = TNVclDrawTabEvent(&rec, &TTabRecorder::Draw);
  pages->Invalidate();
  driver->PumpUntilIdle();
  // Both an active and an inactive tab must have been drawn, or one of the two height rules below
  // would go untested.
  ASSERT_NE(std::find(rec.Actives.begin(), rec.Actives.end(), true), rec.Actives.end());
  ASSERT_NE(std::find(rec.Actives.begin(), rec.Actives.end(), false), rec.Actives.end());
  std::vector<String> texts;
  // Keeps the text calls and cuts each after its first closing parenthesis, so further details in
  // the entry do not enter the comparison.
  for (const String& s : rec.Rec.Log)
    if (s.rfind(u"TextOut", 0) == 0) texts.push_back(s.substr(0, s.find(u")") + 1));
  // One text for each rectangle, so the same index pairs them below.
  ASSERT_EQ(texts.size(), rec.Rects.size());
  // Measures the captions with the same font on a separate canvas, which leaves the recorded log
  // alone.
  TOwned<TBitmap> probe{New<TBitmap>()};
  probe->Canvas()->Font()->Assign(pages->Font());
  for (size_t i = 0; i < rec.Rects.size(); ++i) {
    const TRect& r = rec.Rects[i];
    const String caption = texts[i].find(u"First") != String::npos ? u"First" : u"Second";
    const TSize e = probe->Canvas()->TextExtent(caption);
    // Centred in height, and the active tab's text lies half that margin lower. With a tab 30 high
    // and text 14 high the margin is 8, or 8 + 4 = 12 on the active tab.
    Integer h = (r.Bottom - r.Top - e.cy) / 2;
    if (rec.Actives[i]) h += h / 2;
    EXPECT_EQ(texts[i], u"TextOut(" + IntToStr(r.Left + (r.Right - r.Left - e.cx) / 2) + u"," +
                            IntToStr(r.Top + h) + u",'" + caption + u"')");
  }
}

TEST_F(PmPageControlTest, ActionCategoriesMatchPageNames) {
  // A category is a list of whole names compared without regard to case: "Export;Import" takes
  // "IMPORT" but not "Ex". Semicolons, commas, spaces, parentheses and the section sign separate
  // names. A star matches any page when it stands alone, not in "x*", and an empty category
  // matches none.
  struct {
    const char16_t* category;
    const char16_t* page;
    bool match;
  } cases[] = {
      {u"*", u"any", true},          {u"Export;Import", u"export", true}, {u"Export;Import", u"IMPORT", true},
      {u"Export;Import", u"Ex", false}, {u"", u"page", false},            {u"a, b (c)", u"c", true},
      {u"x*", u"y", false},          {u"a\u00A7b", u"b", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ActionCategoryMatchesPage(c.category, c.page), c.match) << U8(c.category) << " / " << U8(c.page);
}

}  // namespace
