// Dragging inside the process: a tree node dragged onto a panel that accepts or refuses, the
// threshold before an automatic drag, Esc, custom drag objects, the picture under the mouse,
// and sources and targets freed by the handlers.
#include "FormsFixture.h"
#include "Golden.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/Input.h"

namespace {

// Event sink for the drag tests: each handler appends one line to a shared log, so a test can
// compare the exact order of events across source and target. The flags and pointers are set by a
// test beforehand and steer what the handlers answer or free.
struct TDragLog {
  std::vector<String> log;
  bool accept = true;
  bool freeTargetOnDrop = false, freeSourceOnDrop = false;
  TControl* source = nullptr;
  TDragObject* custom = nullptr;  // handed out by OnStartDrag
  // Components log by name and other objects by class, which is how a plain drag object shows up
  // as "TDragObject" where a dragged tree shows up as "Tree".
  static String NameOf(TObject* o) {
    if (!o) return u"nil";
    if (auto* c = dynamic_cast<TComponent*>(o)) return c->Name();
    return o->ClassName();
  }
  void StartDrag(TObject* sender, TDragObject*& object) {
    log.push_back(u"start " + NameOf(sender));
    // With custom left null, the targets see the dragged control itself as the source.
    object = custom;
  }
  void DragOver(TObject* sender, TObject* src, Integer x, Integer y, TDragState state, bool& accepted) {
    // Indexed directly by the state value, so the order here must match the order of TDragState.
    static const Char* const states[] = {u"enter", u"leave", u"move"};
    log.push_back(String(states[state]) + u" " + NameOf(sender) + u" from " + NameOf(src));
    // This answer decides how a release ends: true leads to a drop, false to a leave and an end on
    // nil.
    accepted = accept;
  }
  void DragDrop(TObject* sender, TObject* src, Integer x, Integer y) {
    log.push_back(u"drop " + NameOf(sender) + u" at " + IntToStr(x) + u"," + IntToStr(y));
    // The log line above reads the sender's name, so freeing has to come after it.
    if (freeTargetOnDrop) FreeObj(sender);
    // The source pointer is not cleared here, so the flag suits a single drop only.
    if (freeSourceOnDrop) FreeObj(source);
  }
  void EndDrag(TObject* sender, TObject* target, Integer, Integer) {
    log.push_back(u"end " + NameOf(sender) + u" on " + NameOf(target));
  }
  void Click(TObject* sender) { log.push_back(u"click " + NameOf(sender)); }
};

// Builds a form with a two-node tree as the drag source and a panel as the target, both wired to
// one event log. Tests may free the tree or the panel themselves, since teardown frees only the
// form.
class DragTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    form->SetClientSize(400, 200);
    tree = Add<TTreeView>(form, u"Tree", 0, 0);
    tree->SetBounds(0, 0, 150, 150);
    node = tree->Items()->Add(nullptr, u"Node");
    tree->Items()->Add(nullptr, u"Other");
    panel = Add<TTestPanel>(form, u"Panel", 200, 0);
    tree->SetDragMode(dmAutomatic);
    tree->OnStartDrag = {&events, &TDragLog::StartDrag};
    tree->OnEndDrag = {&events, &TDragLog::EndDrag};
    panel->OnDragOver = {&events, &TDragLog::DragOver};
    panel->OnDragDrop = {&events, &TDragLog::DragDrop};
    events.source = tree;
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    FormsFixture::TearDown();
  }
  // A point 3 pixels inside the node's left edge and halfway down it, in tree coordinates. It
  // reads the live node, so it can't be called once the tree is freed.
  TPoint NodePoint() {
    const TRect r = node->DisplayRect(true);
    return {r.Left + 3, (r.Top + r.Bottom) / 2};
  }
  TLogForm* form = nullptr;
  TTreeView* tree = nullptr;
  TTreeNode* node = nullptr;
  TTestPanel* panel = nullptr;
  TDragLog events;
};

using Log = std::vector<String>;

TEST_F(DragTest, ANodeDraggedOntoAPanelThatAcceptsOrRefuses) {
  struct Case {
    const char* name;
    bool accept;
    Log log;
  };
  const Case cases[] = {
      {"accepted", true,
       {u"start Tree", u"enter Panel from Tree", u"move Panel from Tree", u"drop Panel at 50,40",
        u"end Tree on Panel"}},
      {"refused", false,
       {u"start Tree", u"enter Panel from Tree", u"move Panel from Tree", u"leave Panel from Tree",
        u"end Tree on nil"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.log.clear();
    events.accept = c.accept;
    panel->OnDragOver = {&events, &TDragLog::DragOver};
    // The drop point is in the panel's own coordinates, so {50, 40} comes back in the log as "at
    // 50,40".
    driver->Drag(tree, NodePoint(), panel, {50, 40});
    EXPECT_EQ(events.log, c.log);
    EXPECT_FALSE(tree->Dragging());
    EXPECT_EQ(GetCapture(), HWND{0});
    EXPECT_EQ(tree->Selected(), node);  // the press chose the node the picture shows
  }
  // The drag picture came from the tree's selected node.
  ASSERT_NE(tree->GetDragImages(), nullptr);
  EXPECT_EQ(tree->GetDragImages()->Width(), node->DisplayRect(true).Width());
}

TEST_F(DragTest, ThresholdEscapeAndCustomObjects) {
  tree->OnClick = {&events, &TDragLog::Click};
  // A release within the threshold is a click, no drag.
  const TPoint p = NodePoint();
  driver->MouseDown(tree, p);
  // The press alone already counts as dragging, though OnStartDrag has not fired: the log checked
  // below holds no "start".
  EXPECT_TRUE(tree->Dragging());
  // 4 pixels stay within the threshold; the 10 pixels used further down go past it.
  driver->MouseMove(tree, {p.X + 4, p.Y});
  driver->MouseUp(tree, {p.X + 4, p.Y});
  EXPECT_EQ(events.log, (Log{u"click Tree"}));
  EXPECT_FALSE(tree->Dragging());

  // Esc while over the panel cancels: the panel hears it leave, the source ends on nothing.
  events.log.clear();
  tree->SetFocus();
  driver->MouseDown(tree, p);
  driver->MouseMove(tree, {p.X + 10, p.Y});
  driver->MouseMove(panel, {10, 10});
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(tree->Dragging());
  // The button is still down after Esc. Its release must add nothing: no drop and no second end.
  driver->MouseUp(panel, {10, 10});
  EXPECT_EQ(events.log, (Log{u"start Tree", u"enter Panel from Tree", u"leave Panel from Tree", u"end Tree on nil"}));

  // A drag object of the handler's own reaches the targets in place of the control; manual
  // mode drags only when asked, immediately.
  events.log.clear();
  auto* custom = New<TDragObject>();
  events.custom = custom;
  tree->SetDragMode(dmManual);
  driver->MouseDown(tree, p);
  EXPECT_FALSE(tree->Dragging());
  // True starts the drag at once, so no movement over the tree is needed before the panel is
  // entered.
  tree->BeginDrag(true);
  driver->MouseMove(panel, {20, 20});
  EXPECT_EQ(custom->DragTarget(), panel);
  EXPECT_EQ(custom->DragTargetPos(), (TPoint{20, 20}));
  driver->MouseUp(panel, {20, 20});
  EXPECT_TRUE(custom->Dropped());
  // The single mouse move gives "enter"; the "move" comes with the release, which asks the target
  // once more before dropping.
  EXPECT_EQ(events.log, (Log{u"start Tree", u"enter Panel from TDragObject", u"move Panel from TDragObject",
                             u"drop Panel at 20,20", u"end Tree on Panel"}));
  // The drag leaves the handler's object alive, which is why its state can be read after the
  // release and why the test frees it.
  FreeObj(custom);
}

// The node's picture follows the mouse without taking it from the targets, and goes with the drag.
TEST_F(DragTest, ThePictureFollowsTheMouse) {
  const TPoint p = NodePoint();
  driver->MouseDown(tree, p);
  EXPECT_EQ(DragImageWindow(), HWND{0});  // not before the drag starts
  driver->MouseMove(tree, {p.X + 10, p.Y});
  driver->MouseMove(panel, {30, 20});
  driver->PumpUntilIdle();
  HWND picture = DragImageWindow();
  ASSERT_NE(picture, HWND{0});
  EXPECT_TRUE(IsWindowVisible(picture));
  // The panel is entered even though the picture window lies under the mouse.
  EXPECT_EQ(events.log, (Log{u"start Tree", u"enter Panel from Tree"}));
  TDragImageList* images = tree->GetDragImages();
  TRect r;
  GetWindowRect(picture, &r);
  const TPoint at = panel->ClientToScreen({30, 20});
  // The window sits so that the hotspot falls on the mouse: its corner is the screen point minus
  // the hotspot, and its size is the image's.
  EXPECT_EQ(r, Rect(at.X - images->DragHotspot().X, at.Y - images->DragHotspot().Y,
                    at.X - images->DragHotspot().X + images->Width(), at.Y - images->DragHotspot().Y + images->Height()));
  // The window shows the list's image over the window colour, pixel for pixel.
  cairo_surface_t* shown = GetWindowSurface(picture);
  ASSERT_NE(shown, nullptr);
  WriteArtifact(shown, "drag-picture");
  auto expected = NewOwned<TBitmap>();
  expected->SetSize(images->Width(), images->Height());
  // The background is filled first because the image is then drawn over it.
  expected->Canvas()->Brush()->SetColor(clWindow);
  expected->Canvas()->FillRect(Rect(0, 0, images->Width(), images->Height()));
  images->GetBitmap(0, expected.get());
  const TRawImage raw = expected->ToRaw();
  Integer differing = 0, ink = 0;
  for (Integer y = 0; y < raw.Height; ++y)
    for (Integer x = 0; x < raw.Width; ++x) {
      const uint32_t px = raw.Pixels[y * raw.Width + x];
      // The raw pixel holds red in its high colour byte and COLORREF in its lowest, so 0x00FF0000
      // becomes 0x000000FF before comparing.
      const COLORREF want = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
      differing += PixelOf(shown, x, y) != want;
      // Counts expected pixels that differ from the background, so that two blank pictures can't
      // pass as a match.
      ink += want != static_cast<COLORREF>(ColorToRGB(clWindow));
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(ink, 10);  // the node's text is in it
  driver->MouseMove(panel, {60, 50});
  GetWindowRect(picture, &r);
  const TPoint moved = panel->ClientToScreen({60, 50});
  // The corner is compared with the mouse point itself, which holds only for a hotspot of (0, 0).
  EXPECT_EQ(TPoint(r.Left, r.Top), moved);
  driver->MouseUp(panel, {60, 50});
  EXPECT_EQ(DragImageWindow(), HWND{0});
  EXPECT_FALSE(IsWindow(picture));
  EXPECT_EQ(events.log.back(), u"end Tree on Panel");

  // Freeing the source mid-drag takes the picture with it.
  driver->MouseDown(tree, p);
  driver->MouseMove(tree, {p.X + 10, p.Y});
  picture = DragImageWindow();
  ASSERT_NE(picture, HWND{0});
  FreeObj(tree);
  EXPECT_EQ(DragImageWindow(), HWND{0});
  EXPECT_FALSE(IsWindow(picture));
}

TEST_F(DragTest, HandlersMayFreeTheTargetOrTheSource) {
  events.freeTargetOnDrop = true;
  driver->Drag(tree, NodePoint(), panel, {5, 5});
  // The source still hears the end, but with nil, as the target was freed during the drop.
  EXPECT_EQ(events.log, (Log{u"start Tree", u"enter Panel from Tree", u"move Panel from Tree", u"drop Panel at 5,5",
                             u"end Tree on nil"}));
  EXPECT_EQ(form->FindChildControl(u"Panel"), nullptr);

  auto* second = Add<TTestPanel>(form, u"Second", 200, 0);
  second->OnDragOver = {&events, &TDragLog::DragOver};
  second->OnDragDrop = {&events, &TDragLog::DragDrop};
  events.freeTargetOnDrop = false;
  events.freeSourceOnDrop = true;
  events.log.clear();
  driver->Drag(tree, NodePoint(), second, {5, 5});
  // No "end" follows the drop: the tree that would have raised it is gone.
  EXPECT_EQ(events.log, (Log{u"start Tree", u"enter Second from Tree", u"move Second from Tree", u"drop Second at 5,5"}));
  EXPECT_EQ(form->FindChildControl(u"Tree"), nullptr);
  // The next drag starts cleanly.
  second->SetDragMode(dmAutomatic);
  // No mouse press comes first, so this succeeds only if the freed source left no drag behind.
  second->BeginDrag(true);
  EXPECT_TRUE(second->Dragging());
  second->EndDrag(false);
  EXPECT_FALSE(second->Dragging());
}

TEST_F(DragTest, AControlFreedByItsOwnClickGetsNoMouseUp) {
  // Up logs without touching its sender, so a wrongly delivered mouse-up would appear in the log
  // instead of reading a freed control.
  struct TFreeing {
    std::vector<String>* log;
    void Click(TObject* sender) {
      log->push_back(u"click");
      FreeObj(sender);
    }
    void Up(TObject*, TMouseButton, TShiftState, Integer, Integer) { log->push_back(u"up"); }
  } handlers{&events.log};
  // Each pass adds a new control, because the click handler frees the one before.
  for (const bool windowed : {true, false}) {
    SCOPED_TRACE(windowed);
    events.log.clear();
    TControl* c = windowed ? static_cast<TControl*>(Add<TTestButton>(form, u"B", 300, 150))
                           : static_cast<TControl*>(Add<TTestGraphic>(form, u"G", 300, 150));
    c->OnClick = {&handlers, &TFreeing::Click};
    c->OnMouseUp = {&handlers, &TFreeing::Up};
    driver->Click(c);
    EXPECT_EQ(events.log, Log{u"click"});
  }
}

// Two guards watch one control. The inner one ends while the control lives, and that must not stop
// the outer one from learning of the later free.
TEST(ControlGuardTest, LearnsThatTheControlWent) {
  auto* control = New<TTestPanel>(nullptr);
  TControlGuard outer(control);
  {
    TControlGuard inner(control);
    EXPECT_FALSE(inner.Gone());
  }
  FreeObj(control);
  EXPECT_TRUE(outer.Gone());
}
}  // namespace
