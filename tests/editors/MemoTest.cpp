// The data-aware memo: masked and on-demand blobs, keys, the guarded clipboard operations,
// pasting text at the caret, the lines a wrapped memo reads without its window, the styled memo
// painting as a plain one wherever it scrolled, and the memo in a composed styled form.
#include <functional>

#include "EditorsFixture.h"
#include "common/GoldenPng.h"
#include "editors/uPmMemo.h"
#include "editors/uPmPanel.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"

namespace {
// Logs the memo's after-edit hooks in the order they run, and can fail inside AfterPaste to play a
// data error in the middle of a paste.
class TTestMemo : public TPmMemo {
 public:
  using TPmMemo::TPmMemo;
  bool RaiseAfterPaste = false;
  std::vector<String> Hooks;

 protected:
  void AfterPaste() override {
    Hooks.push_back(u"AfterPaste");
    if (RaiseAfterPaste) throw EDatabaseError(u"after paste failed");
  }
  void AfterUnboundEdit() override { Hooks.push_back(u"AfterUnboundEdit"); }
  void AfterEditFailed() override { Hooks.push_back(u"AfterEditFailed"); }
};

class MemoTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    notes.reset(New<TProtectedDataSet>());
    notes->AddColumn(u"Id", ftInteger);
    notes->AddColumn(u"Body", ftWideMemo);
    notes->AddColumn(u"SecretBody", ftWideMemo);
    notes->AddColumn(u"Title", ftString, 20);
    // The single row is the current record in every test, so no test has to move the cursor.
    notes->AddRow({Variant(1), Variant(String(u"first line\r\nsecond line")), Variant(String(u"hidden")),
                   Variant(String(u"Payment"))});
    notesSource.reset(New<TDataSource>());
    notesSource->SetDataSet(notes.get());
    notes->Open();
    // An unloaded blob shows this label in brackets in place of its text.
    notes->FieldByName(u"Body")->SetDisplayLabel(u"Poznámka");
  }
  void TearDown() override {
    // The memos on the form are bound to the data source, and that points to the data set, so they
    // go in this order: users first, then what they use.
    FreeAndNil(form);
    notesSource.reset();
    notes.reset();
    EditorsFixture::TearDown();
  }
  // An empty field name gives an unbound memo; otherwise the memo is bound to the one row of
  // notes.
  TTestMemo* NewMemo(const String& field, bool autoDisplay = true) {
    auto* m = New<TTestMemo>(form);
    // Components of one owner need different names, so a counter makes them M1, M2 and so on
    // within a test.
    m->SetName(u"M" + IntToStr(++fCount));
    m->SetParent(form);
    m->SetBounds(10, 10, 200, 80);
    // Set before the binding, so the first display of the field already obeys it.
    m->SetAutoDisplay(autoDisplay);
    if (!field.empty()) {
      m->SetDataSource(notesSource.get());
      m->SetDataField(field);
    }
    return m;
  }
  TOwned<TProtectedDataSet> notes;
  TOwned<TDataSource> notesSource;

 private:
  Integer fCount = 0;
};

// The mask wins over AutoDisplay: SecretBody shows asterisks either way and never counts as
// loaded. For Body, AutoDisplay decides between the text and the bracketed label.
TEST_F(MemoTest, BoundFieldsShowTheirValueTheMaskOrTheBlobLabel) {
  struct TCase {
    const char16_t* Field;
    bool AutoDisplay;
    const char16_t* Shown;
    bool Loaded;
  };
  const TCase cases[] = {
      {u"Body", true, u"first line\r\nsecond line", true},
      {u"Body", false, u"(Poznámka)", false},
      {u"SecretBody", true, u"*****", false},
      {u"SecretBody", false, u"*****", false},
      {u"Title", true, u"Payment", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(StringToUTF8(c.Field)) + (c.AutoDisplay ? " auto" : " on demand"));
    TTestMemo* m = NewMemo(c.Field, c.AutoDisplay);
    EXPECT_EQ(m->Text(), c.Shown);
    EXPECT_EQ(m->MemoLoaded(), c.Loaded);
    FreeAndNil(m);
  }
}

TEST_F(MemoTest, AProtectedBlobTakesNeitherTypingNorPaste) {
  TTestMemo* m = NewMemo(u"SecretBody");
  m->CorrectAccessible();
  EXPECT_TRUE(m->ReadOnly());
  m->SetFocus();
  // Typing, the clipboard and PasteText are three separate ways in, and each has to be refused. A
  // data set still in dsBrowse shows that no attempt even opened an edit, and the empty hook list
  // that no paste got as far as its after-step.
  driver->TypeText(u"abc");
  Clipboard()->SetAsText(u"pasted");
  m->PasteFromClipboard();
  m->PasteText(u"direct");
  EXPECT_EQ(m->Text(), u"*****");
  EXPECT_EQ(notes->State(), dsBrowse);
  EXPECT_TRUE(m->Hooks.empty());
}

TEST_F(MemoTest, AnUnloadedBlobLoadsOnEnterOrDoubleClickAndDropsOtherKeys) {
  TTestMemo* m = NewMemo(u"Body", false);
  m->SetFocus();
  driver->TypeText(u"xy");
  EXPECT_EQ(m->Text(), u"(Poznámka)");
  EXPECT_EQ(notes->State(), dsBrowse);
  driver->PressKey(VK_RETURN);
  // The text equals the stored value exactly, so Enter loaded the blob and added no line break of
  // its own.
  EXPECT_EQ(m->Text(), u"first line\r\nsecond line");
  EXPECT_TRUE(m->MemoLoaded());

  TTestMemo* other = NewMemo(u"Body", false);
  driver->DoubleClick(other);
  EXPECT_EQ(other->Text(), u"first line\r\nsecond line");
  // Switching AutoDisplay on loads at once.
  TTestMemo* third = NewMemo(u"Body", false);
  third->SetAutoDisplay(true);
  EXPECT_TRUE(third->MemoLoaded());
}

TEST_F(MemoTest, EscapeLeavesTextAndDataSetAndCtrlAOnlySelectsAll) {
  TTestMemo* m = NewMemo(u"Title");
  m->SetFocus();
  // The caret goes to the end, so the typed X gives PaymentX.
  m->SetSelStart(m->Text().size());
  driver->TypeText(u"X");
  ASSERT_EQ(notes->State(), dsEdit);
  driver->PressKey(VK_ESCAPE);
  EXPECT_EQ(m->Text(), u"PaymentX");
  EXPECT_EQ(notes->State(), dsEdit);

  m->SetSelStart(0);
  m->SetSelLength(0);
  ASSERT_EQ(m->SelLength(), 0);
  // With Shift held as well, the key must select nothing; the selection was emptied above so that
  // this shows.
  driver->PressKey('A', ssCtrl | ssShift);
  EXPECT_EQ(m->SelLength(), 0);
  driver->PressKey('A', ssCtrl);
  EXPECT_EQ(m->SelLength(), static_cast<Integer>(m->Text().size()));
}

TEST_F(MemoTest, PasteTextReplacesTheSelectionAndRespectsReadOnly) {
  struct TCase {
    Integer SelStart, SelLength;
    const char16_t* Paste;
    const char16_t* Result;
    Integer Caret;
  };
  // The third row pastes nothing and so just deletes the selection. In the second, cde is selected
  // in abcdefgh; XY takes its place, giving abXYfgh, and the caret lands behind it at 2 + 2 = 4.
  const TCase cases[] = {
      {4, 0, u"-", u"abcd-efgh", 5},
      {2, 3, u"XY", u"abXYfgh", 4},
      {2, 3, u"", u"abfgh", 2},
      {0, 8, u"new", u"new", 3},
  };
  TTestMemo* m = NewMemo(String());
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(StringToUTF8(c.Result)));
    // One memo serves all rows, so the text is put back before each.
    m->SetText(u"abcdefgh");
    m->SetSelStart(c.SelStart);
    m->SetSelLength(c.SelLength);
    m->PasteText(c.Paste);
    EXPECT_EQ(m->Text(), c.Result);
    EXPECT_EQ(m->SelStart(), c.Caret);
    EXPECT_EQ(m->SelLength(), 0);
  }
  m->SetText(u"abcdefgh");
  m->SetReadOnly(true);
  m->PasteText(u"zz");
  EXPECT_EQ(m->Text(), u"abcdefgh");
  // A bound memo goes into edit mode first.
  TTestMemo* bound = NewMemo(u"Title");
  bound->SetSelStart(0);
  bound->PasteText(u"New ");
  EXPECT_EQ(bound->Text(), u"New Payment");
  EXPECT_EQ(notes->State(), dsEdit);
}

TEST_F(MemoTest, ClipboardOperationsUnboundBoundAndFailing) {
  Clipboard()->SetAsText(u"clip");
  TTestMemo* unbound = NewMemo(String());
  EXPECT_FALSE(unbound->ReadOnly());
  unbound->PasteFromClipboard();
  EXPECT_EQ(unbound->Text(), u"clip");
  // An unbound paste runs AfterUnboundEdit alone; AfterPaste belongs to the bound memo below.
  EXPECT_EQ(unbound->Hooks, std::vector<String>{u"AfterUnboundEdit"});

  TTestMemo* m = NewMemo(u"Title");
  m->SetFocus();
  m->RaiseAfterPaste = true;
  m->SetSelStart(0);
  m->PasteFromClipboard();
  // The exception raised in AfterPaste does not leave PasteFromClipboard. The field's text is
  // back, all seven characters of it are selected, and AfterEditFailed ran after the failing hook.
  EXPECT_EQ(m->Text(), u"Payment");
  EXPECT_EQ(m->SelLength(), 7);
  EXPECT_EQ(m->Hooks, (std::vector<String>{u"AfterPaste", u"AfterEditFailed"}));
  m->Hooks.clear();
  m->RaiseAfterPaste = false;
  // The failed paste left everything selected; without moving the caret, the next one would
  // replace Payment and not go in front of it.
  m->SetSelStart(0);
  m->PasteFromClipboard();
  EXPECT_EQ(m->Text(), u"clipPayment");
  EXPECT_EQ(m->Hooks, std::vector<String>{u"AfterPaste"});
}

// A text set while the memo has no window ends its undo step: the text it held before comes
// back by no Undo, with or without a window made later.
TEST_F(MemoTest, ATextSetWithoutTheWindowLeavesNothingToUndo) {
  for (bool windowLater : {false, true}) {
    SCOPED_TRACE(windowLater ? "a window later" : "no window");
    TTestMemo* m = NewMemo(String());
    m->SetText(u"ab");
    m->SetFocus();
    m->SelectAll();
    // Typing over the selected ab gives the edit window a real undo step, the one that must not
    // come back later.
    SendMessage(m->Handle(), WM_CHAR, u'x', 0);
    m->DestroyHandle();
    m->SetText(u"zz");
    // The final text is the same x the typing left, so equal text alone must not revive the old
    // undo step.
    m->SetText(u"x");
    if (windowLater) m->HandleNeeded();
    EXPECT_FALSE(m->CanUndo());
    m->Undo();
    EXPECT_EQ(m->Text(), u"x");
    FreeObj(m);
  }
}

// A memo without a border, as a descendant may make it.
template <typename TBase>
class TBorderless : public TBase {
 public:
  using TBase::TBase;

 protected:
  void CreateParams(TCreateParams& params) override {
    TBase::CreateParams(params);
    // Cleared after the base call, since that one fills in the styles and would set the bit again.
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
  }
};

// Copies the lines, so they can still be compared once the window is gone.
std::vector<String> LinesOf(TCustomMemo* m) {
  std::vector<String> lines;
  for (Integer i = 0; i < m->Lines()->Count(); ++i) lines.push_back(m->Lines()->Strings(i));
  return lines;
}

// A word-wrapped memo's lines read before it has a window, and after its window went, are the
// lines the window shows: laid out at the window's client width, border and bars taken off.
TEST_F(MemoTest, AWrappedMemoWithoutItsWindowReadsTheLinesTheWindowShows) {
  UseCustomStyle(true);
  // Lines of 30 to 69 characters, a blank after every four: some break wherever the width
  // lies within them.
  String text;
  for (Integer i = 0; i < 40; ++i) {
    if (i) text += u"\r\n";
    // A blank falls on positions 4, 9, 14 and so on; line i is 30 + i characters long, and its
    // letter runs from a to z and starts over.
    for (Integer k = 0; k < 30 + i; ++k) text += k % 5 == 4 ? u' ' : Char(u'a' + i % 26);
  }
  for (bool styled : {false, true})
    for (bool border : {true, false})
      for (TScrollStyle bars : {ssNone, ssVertical, ssBoth}) {
        // Indexed by the scroll style's value, so the order must follow the enum; the loop does
        // not visit the horizontal-only slot.
        static const char* const kBars[] = {"no bars", "", "a vertical bar", "both bars"};
        SCOPED_TRACE(std::string(styled ? "styled" : "plain") + (border ? ", border, " : ", no border, ") + kBars[bars]);
        TCustomMemo* m = nullptr;
        if (styled)
          m = border ? New<TPmMemo>(form) : New<TBorderless<TPmMemo>>(form);
        else
          m = border ? New<TMemo>(form) : New<TBorderless<TMemo>>(form);
        m->SetBounds(10, 10, 220, 120);
        m->SetScrollBars(bars);
        m->SetText(text);
        const std::vector<String> before = LinesOf(m);
        // Reading the lines must not have made a window, or the comparison below would prove
        // nothing.
        ASSERT_FALSE(m->HandleAllocated());
        m->SetParent(form);
        m->HandleNeeded();
        ASSERT_EQ(StyleHookOf(m) != nullptr, styled);
        const std::vector<String> shown = LinesOf(m);
        // With both bars the memo does not wrap, so 40 lines are enough; in the other cases more
        // than 40 proves that at least one line was broken.
        EXPECT_GT(shown.size(), bars == ssBoth ? 39u : 40u);
        // The counts are compared on their own so that a failure prints numbers; the comparison of
        // whole lists merely says false.
        EXPECT_EQ(before.size(), shown.size());
        EXPECT_TRUE(before == shown);
        m->DestroyHandle();
        EXPECT_TRUE(LinesOf(m) == shown);
        FreeObj(m);
      }
}

// The client area as it stands on the screen, row by row.
std::vector<COLORREF> ClientPixels(TWinControl* control) {
  HDC dc = GetDC(control->Handle());
  std::vector<COLORREF> pixels;
  for (Integer y = 0; y < control->ClientHeight(); ++y)
    for (Integer x = 0; x < control->ClientWidth(); ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(control->Handle(), dc);
  return pixels;
}

// Scrolled by keys, the bars, the wheel and clicks, and typed into, the styled memo shows the
// lines, the selection and the caret that a plain memo shows after the same steps; read-only, it
// paints in its hook's colours.
TEST_F(MemoTest, TheStyledMemoPaintsWhatItScrolledToAsAPlainMemoDoes) {
  UseCustomStyle(true);
  String text;
  // Between 0 and 72 extra characters make the line lengths differ, so End on a long line has to
  // scroll sideways.
  for (Integer i = 0; i < 60; ++i) text += (i ? u"\r\n" : u"") + (u"line " + IntToStr(i)) + String(i % 7 * 12, u'x');
  form->SetBounds(100, 100, 400, 320);
  auto place = [&](TCustomMemo* m, Integer top) {
    m->SetParent(form);
    m->SetBounds(10, top, 200, 110);
    m->SetWordWrap(false);
    m->SetScrollBars(ssBoth);
    m->SetText(text);
    return m;
  };
  TCustomMemo* styled = place(New<TPmMemo>(form), 10);
  TCustomMemo* plain = place(New<TMemo>(form), 140);
  ASSERT_NE(StyleHookOf(styled), nullptr);
  ASSERT_EQ(StyleHookOf(plain), nullptr);
  // Pixels are compared index by index below, which makes sense only for client areas of equal
  // size.
  ASSERT_EQ(styled->GetClientRect(), plain->GetClientRect());
  auto bar = [](TCustomMemo* m, Integer which) {
    SCROLLBARINFO info;
    GetScrollBarInfo(m->Handle(), which == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info);
    return info.rcScrollBar;
  };
  auto click = [&](TPoint p) {
    driver->MouseAt(p, WM_LBUTTONDOWN);
    driver->MouseAt(p, WM_LBUTTONUP);
  };
  // The key and shift state are captured by value, because the returned step runs long after this
  // call has ended.
  auto key = [&](Word vk, TShiftState shift = 0) { return [=, this](TCustomMemo*) { driver->PressKey(vk, shift); }; };
  struct TStep {
    const char* Name;
    std::function<void(TCustomMemo*)> Act;
  };
  // The steps build on each other: each starts from the scroll position, caret and selection the
  // one before it left, so their order matters.
  const TStep steps[] = {
      {"Ctrl+End", key(VK_END, ssCtrl)},
      {"Shift+Up selects", key(VK_UP, ssShift)},
      {"PageUp", key(VK_PRIOR)},
      {"End of a long line scrolls across", key(VK_END)},
      {"the vertical bar's down arrow",
       [&](TCustomMemo* m) {
         const TRect r = bar(m, SB_VERT);
         // The arrow button is taken as a square as wide as the bar, so half a width up from the
         // bottom is its middle.
         click({(r.Left + r.Right) / 2, r.Bottom - r.Width() / 2});
       }},
      {"the track above the thumb",
       [&](TCustomMemo* m) {
         const TRect r = bar(m, SB_VERT);
         // Two pixels below the upper arrow is track, as the earlier steps have moved the thumb
         // away from the top.
         click({(r.Left + r.Right) / 2, r.Top + r.Width() + 2});
       }},
      {"the horizontal bar's left arrow",
       [&](TCustomMemo* m) {
         const TRect r = bar(m, SB_HORZ);
         click({r.Left + r.Height() / 2, (r.Top + r.Bottom) / 2});
       }},
      {"the wheel down a notch", [&](TCustomMemo* m) { driver->Wheel(m, -120); }},
      {"a click on the second line shown", [&](TCustomMemo* m) { click(m->ClientToScreen(TPoint{30, 20})); }},
      {"typing", [&](TCustomMemo*) { driver->TypeText(u"Q"); }},
      {"Shift+Down selects a line", key(VK_DOWN, ssShift)},
  };
  struct TSeen {
    Integer First, Across;
    std::vector<COLORREF> Pixels;
  };
  auto run = [&](TCustomMemo* m) {
    // All steps run on one memo before the other gets its turn, so each memo has the focus, and
    // with it caret and selection, while its pixels are read.
    m->SetFocus();
    std::vector<TSeen> seen;
    for (const TStep& s : steps) {
      s.Act(m);
      driver->PumpUntilIdle();
      seen.push_back({m->FirstVisible(), m->HorzOffset(), ClientPixels(m)});
    }
    return seen;
  };
  const std::vector<TSeen> want = run(plain), got = run(styled);
  // Guards on the plain memo: Ctrl+End really scrolled down, and End, the fourth step, really
  // scrolled across. Otherwise two memos that never moved would match as well.
  EXPECT_GT(want[0].First, 40);
  EXPECT_GT(want[3].Across, 0);
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(got[i].First, want[i].First) << steps[i].Name;
    EXPECT_EQ(got[i].Across, want[i].Across) << steps[i].Name;
    // Compared as a bool, so a mismatch names the step and does not print thousands of pixels.
    EXPECT_TRUE(got[i].Pixels == want[i].Pixels) << steps[i].Name;
  }
  EXPECT_EQ(styled->Text(), plain->Text());
  // Read-only, the ground and the text are the hook's disabled edit colours.
  TCustomStyleServices* style = TStyleManager::ActiveStyle();
  styled->SetReadOnly(true);
  const Integer area = styled->ClientWidth() * styled->ClientHeight();
  // Text covers part of the client area, so the ground is asked to fill just more than half of it.
  EXPECT_GT(PaintedPixels(styled, static_cast<COLORREF>(ColorToRGB(style->GetStyleColor(scEditDisabled)))), area / 2);
  EXPECT_GT(PaintedPixels(styled, static_cast<COLORREF>(ColorToRGB(style->GetStyleFontColor(sfEditBoxTextDisabled)))), 0);
}

TEST_F(MemoTest, GoldenComposedFormWithABoundMemo) {
  UseRealGlyphs();
  UseCustomStyle(true);
  auto* f = New<TForm>(nullptr);
  f->SetCaption(u"Note");
  f->SetBounds(40, 40, 280, 160);
  auto* panel = New<TPmPanel>(f);
  panel->SetParent(f);
  panel->SetAlign(alClient);
  auto* m = New<TPmMemo>(f);
  m->SetParent(panel);
  m->SetBounds(8, 8, 240, 90);
  m->SetDataSource(notesSource.get());
  m->SetDataField(u"Body");
  f->Show();
  driver->PumpUntilIdle();
  driver->Snapshot(f, u"editors-memo-form");
  // The form goes before the picture is compared, and while the data source it is bound to still
  // exists.
  FreeAndNil(f);
  CheckGoldenPng(BinaryPath("test-artifacts/editors-memo-form.png"), TestsSourcePath("editors/golden/editors-memo-form.png"));
}
}  // namespace
