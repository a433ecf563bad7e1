// The splitter: dragging resizes its neighbour within MinSize, the parent's room and
// OnCanResize, snapping shut with AutoSnap.
#include "FormsFixture.h"
#include "sys/vcl/ctl/ExtCtrls.h"

namespace {
using SplitterTest = FormsFixture;

// Handlers for both splitter events write to one log, so entries keep their firing order. Set
// refuse before the drag to make CanResize turn down the sizes it is asked about.
struct TSplitterLog {
  std::vector<String> log;
  bool refuse = false;
  // Leaves newSize as it came, so the log holds what the splitter asked for and the limits seen in
  // the tests are its own.
  void CanResize(TObject*, Integer& newSize, bool& accept) {
    log.push_back(u"CanResize " + IntToStr(newSize));
    accept = !refuse;
  }
  // Reads ResizeControl, so OnMoved has to fire before the end of the drag resets it to null.
  void Moved(TObject* sender) {
    log.push_back(u"Moved " + IntToStr(static_cast<TSplitter*>(sender)->ResizeControl()->Width()));
  }
};

TEST_F(SplitterTest, DragResizesTheNeighbourWithinItsLimits) {
  struct Case {
    const char* name;
    TAlign align;
    TResizeStyle style;
    bool autoSnap, refuse;
    Integer dx;  // mouse travel; the neighbour's width afterwards
    Integer width;
    Integer moved;  // OnMoved calls: live styles report each step of the two
  };
  // The form's client is 384 wide: the neighbour may take 384 - 30 - 3 = 351.
  const Case cases[] = {
      {"left, live", alLeft, rsUpdate, true, false, 50, 150, 2},
      {"left, pattern", alLeft, rsPattern, true, false, 50, 150, 1},
      {"below MinSize snaps shut", alLeft, rsUpdate, true, false, -85, 0, 2},
      {"below MinSize stops without AutoSnap", alLeft, rsLine, false, false, -85, 30, 1},
      {"past the room", alLeft, rsUpdate, true, false, 1000, 351, 1},
      {"refused", alLeft, rsUpdate, true, true, 50, 100, 0},
      {"right, grows to the left", alRight, rsUpdate, true, false, -60, 160, 2},
      {"right, past the room", alRight, rsPattern, true, false, -1000, 351, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLogForm* form = NewForm(u"F");
    form->SetClientSize(384, 200);
    // The starting positions fix the docking order: the splitter begins further in than the panel.
    // On the right the panel then takes 284 to 384 and the 3-pixel splitter lands at 281.
    auto* side = Add<TPanel>(form, u"Side", c.align == alLeft ? 0 : 300, 0);
    side->SetWidth(100);
    side->SetAlign(c.align);
    auto* splitter = Add<TSplitter>(form, u"Split", c.align == alLeft ? 150 : 250, 0);
    splitter->SetAlign(c.align);
    Add<TPanel>(form, u"Rest", 0, 0)->SetAlign(alClient);
    form->Show();
    ASSERT_EQ(splitter->Left(), c.align == alLeft ? 100 : 281);
    splitter->SetResizeStyle(c.style);
    splitter->SetAutoSnap(c.autoSnap);
    TSplitterLog events;
    events.refuse = c.refuse;
    splitter->OnCanResize = {&events, &TSplitterLog::CanResize};
    splitter->OnMoved = {&events, &TSplitterLog::Moved};
    const TPoint start{splitter->Left() + 1, 100};
    driver->MouseDown(form, start);
    // Two steps tell live styles apart. With -85 the first gives 100 - 42 = 58, the second 15,
    // under the minimum of 30, hence 0 and two OnMoved calls. With 1000 both steps end at 351, so
    // only the first counts as a move.
    driver->MouseMove(form, {start.X + c.dx / 2, 100});
    driver->MouseMove(form, {start.X + c.dx, 100});
    const bool live = c.style == rsUpdate;
    EXPECT_EQ(splitter->LineVisible(), !live);
    if (!live) {
      EXPECT_EQ(side->Width(), 100);  // the line moves, the neighbour waits
    }
    driver->MouseUp(form, {start.X + c.dx, 100});
    EXPECT_EQ(side->Width(), c.width);
    EXPECT_FALSE(splitter->LineVisible());
    EXPECT_EQ(splitter->ResizeControl(), nullptr);
    // The splitter stays against its neighbour.
    EXPECT_EQ(c.align == alLeft ? splitter->Left() : splitter->Left() + splitter->Width(),
              c.align == alLeft ? side->Width() : side->Left());
    // Counts by prefix because CanResize entries share the log.
    EXPECT_EQ(static_cast<Integer>(std::count_if(events.log.begin(), events.log.end(),
                                                 [](const String& e) { return e.starts_with(u"Moved"); })),
              c.moved);
    // The form goes while events is still in scope, since the splitter's handlers point into it.
    FreeObj(form);
  }
}

TEST_F(SplitterTest, AsksTheRawSizeAndReopensASnappedNeighbour) {
  TLogForm* form = NewForm(u"F");
  form->SetClientSize(384, 200);
  auto* top = Add<TPanel>(form, u"Top", 0, 0);
  top->SetHeight(80);
  top->SetAlign(alTop);
  auto* splitter = Add<TSplitter>(form, u"Split", 0, 120);
  splitter->SetAlign(alTop);
  Add<TPanel>(form, u"Rest", 0, 0)->SetAlign(alClient);
  form->Show();
  splitter->SetResizeStyle(rsUpdate);
  TSplitterLog events;
  splitter->OnCanResize = {&events, &TSplitterLog::CanResize};
  // Takes the splitter's current Top on each call, so the second drag grabs it where the first
  // left it.
  auto drag = [&](Integer dy) {
    const TPoint start{50, splitter->Top() + 1};
    driver->MouseDown(form, start);
    driver->MouseMove(form, {50, start.Y + dy});
    driver->MouseUp(form, {50, start.Y + dy});
  };
  drag(-70);  // 10: below MinSize, asked as 10, shut
  EXPECT_EQ(top->Height(), 0);
  drag(40);  // the empty neighbour is still found
  EXPECT_EQ(top->Height(), 40);
  // One entry per drag: releasing at the point of the last move asks nothing more.
  EXPECT_EQ(events.log, (std::vector<String>{u"CanResize 10", u"CanResize 40"}));
  // No cursor was set here; it comes with the alTop alignment.
  EXPECT_EQ(splitter->Cursor(), crVSplit);
  FreeObj(form);
}
}  // namespace
