/*
 * Drives control layout through the public setters and compares the resulting rectangles with
 * values worked out by hand. The fixture hangs child boxes under a 400x300 root, and setting a
 * parent, an alignment or a size makes that parent lay its children out again before the test
 * reads their bounds. Alignment runs from a table of build functions, each on a new root. The
 * other tests change sizes, limits, content or scale step by step, so their order matters. One
 * uses a top-level window and counts resizes and realignments, to show that a size message is
 * handled once.
 */
#include <functional>

#include "GuiFixture.h"
#include "sys/vcl/ctl/Controls.h"

namespace {

class TLayBox : public TWinControl {
  PM_CLASS(TLayBox, TWinControl)
 public:
  explicit TLayBox(TComponent* owner = nullptr) : TWinControl(owner) { fControlStyle |= csAcceptsControls; }
  // alCustom children go to the right half's top.
  void CustomAlignPosition(TControl*, Integer& left, Integer& top, Integer&, Integer&, TRect& alignRect) override {
    left = alignRect.Left + alignRect.Width() / 2;
    top = alignRect.Top;
  }
  // Counts calls of Resize, including those made during setup, so compare it with a value saved
  // beforehand.
  Integer Resizes = 0;

 protected:
  void Resize() override {
    ++Resizes;
    inherited::Resize();
  }
};
PM_CLASS_IMPL(TLayBox)

// A top-level window, for the window's own size messages.
class TLayTop : public TLayBox {
  PM_CLASS(TLayTop, TLayBox)
 public:
  explicit TLayTop(TComponent* owner = nullptr) : TLayBox(owner) {}

 protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    // Changed after the inherited call, which fills the style in. As a popup the window can exist
    // without a parent.
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
PM_CLASS_IMPL(TLayTop)

class Layout : public GuiFixture {
 public:
  void SetUp() override {
    GuiFixture::SetUp();
    // Made without an owner, so TearDown has to free it. A test may replace root, as the align
    // table does, but must leave a live one behind.
    root = New<TLayBox>(nullptr);
    root->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    // Root owns the boxes made by Box, so they go with it, and this happens before the base
    // fixture shuts down.
    FreeObj(root);
    GuiFixture::TearDown();
  }
  // The bounds go in first because alignment keeps one of the sizes: an alTop box of 10x20 keeps
  // its height of 20 and gets its width from the parent. Root is the owner even when the parent is
  // a box further down.
  TLayBox* Box(TWinControl* parent, TAlign align, TRect bounds) {
    auto* c = New<TLayBox>(root);
    c->SetBoundsRect(bounds);
    c->SetParent(parent);
    c->SetAlign(align);
    return c;
  }
  TLayBox* root = nullptr;
};

struct AlignCase {
  const char* name;
  // Builds children under the 400x300 root; answers the controls whose bounds are checked.
  std::function<std::vector<TControl*>(Layout*, TLayBox*)> build;
  // Matched by index with the controls that build returns, so both lists need the same order.
  std::vector<TRect> expected;
};

}  // namespace

TEST_F(Layout, AlignTable) {
  auto B = [](Layout* t, TWinControl* p, TAlign a, TRect r) { return t->Box(p, a, r); };
  std::vector<AlignCase> cases = {
      {"every alignment in the classic order",
       [&](Layout* t, TLayBox* r) -> std::vector<TControl*> {
         // Made in reverse order: the order of the passes decides, not the z-order.
         auto* custom = B(t, r, alCustom, Bounds(0, 0, 10, 10));
         auto* client = B(t, r, alClient, Bounds(0, 0, 10, 10));
         auto* right = B(t, r, alRight, Bounds(0, 0, 50, 10));
         auto* left = B(t, r, alLeft, Bounds(0, 0, 40, 10));
         auto* bottom = B(t, r, alBottom, Bounds(0, 0, 10, 30));
         auto* top = B(t, r, alTop, Bounds(0, 0, 10, 20));
         // Top and bottom take the full width first, leaving 20 to 270. Left and right share that
         // height of 250, and the client gets the 400 - 40 - 50 = 310 between them. The custom box
         // is placed in the same remainder without using it up.
         return {top, bottom, left, right, client, custom};
       },
       {Bounds(0, 0, 400, 20), Bounds(0, 270, 400, 30), Bounds(0, 20, 40, 250), Bounds(350, 20, 50, 250),
        Bounds(40, 20, 310, 250), Bounds(195, 20, 10, 10)}},
      {"same alignment: by position, not by z-order",
       [&](Layout* t, TLayBox* r) -> std::vector<TControl*> {
         auto* lower = B(t, r, alNone, Bounds(0, 100, 10, 20));
         auto* upper = B(t, r, alNone, Bounds(0, 0, 10, 30));
         // Holds the layout back until both are alTop. Aligned alone, the lower one would move to
         // the top at once and lose the position that decides the order.
         r->DisableAlign();
         lower->SetAlign(alTop);
         upper->SetAlign(alTop);
         r->EnableAlign();
         auto* b1 = B(t, r, alBottom, Bounds(0, 0, 10, 10));
         return {upper, lower, b1};
       },
       {Bounds(0, 0, 400, 30), Bounds(0, 30, 400, 20), Bounds(0, 290, 400, 10)}},
      {"margins",
       [&](Layout* t, TLayBox* r) -> std::vector<TControl*> {
         auto* top = B(t, r, alTop, Bounds(0, 0, 10, 20));
         top->SetAlignWithMargins(true);
         auto* left = B(t, r, alLeft, Bounds(0, 0, 30, 10));
         // The other margins stay at 3. Top uses 3 + 20 + 3 = 26, so left starts at 29 and uses 10
         // + 30 + 3 = 43 across. The client has no margins and begins exactly at 43,26.
         left->Margins()->SetLeft(10);
         left->SetAlignWithMargins(true);
         auto* client = B(t, r, alClient, Bounds(0, 0, 10, 10));
         return {top, left, client};
       },
       {Bounds(3, 3, 394, 20), Bounds(10, 29, 30, 268), Bounds(43, 26, 357, 274)}},
      {"padding, border width and both bevels",
       [&](Layout* t, TLayBox* r) -> std::vector<TControl*> {
         r->Padding()->SetLeft(5);
         r->Padding()->SetTop(4);
         r->SetBorderWidth(2);
         r->SetBevelOuter(bvRaised);
         r->SetBevelInner(bvLowered);
         // The width applies to both bevels, so border and bevels take 2 + 2 + 2 = 6 on every
         // side. Padding adds 5 at the left and 4 at the top, giving 11 and 10; right and bottom
         // end at 394 and 294.
         r->SetBevelWidth(2);
         return {B(t, r, alClient, Bounds(0, 0, 10, 10))};
       },
       {Rect(11, 10, 394, 294)}},
      {"constraints bound an aligned control",
       [&](Layout* t, TLayBox* r) -> std::vector<TControl*> {
         auto* top = B(t, r, alTop, Bounds(0, 0, 10, 10));
         top->Constraints()->SetMinHeight(40);
         // The limits win over the alignment: top is 40 high, not 10, and stops at 300 across. The
         // client below still gets the full width, and 300 - 40 - 25 = 235 in height.
         top->Constraints()->SetMaxWidth(300);
         auto* bottom = B(t, r, alBottom, Bounds(0, 0, 10, 50));
         bottom->Constraints()->SetMaxHeight(25);
         return {top, bottom, B(t, r, alClient, Bounds(0, 0, 10, 10))};
       },
       {Bounds(0, 0, 300, 40), Bounds(0, 275, 400, 25), Bounds(0, 40, 400, 235)}},
      {"a modal dialog: client panel, bottom bar with a right-aligned button panel",
       [&](Layout* t, TLayBox* r) -> std::vector<TControl*> {
         r->SetBounds(0, 0, 320, 308);
         auto* client = B(t, r, alClient, Bounds(0, 0, 185, 41));
         // The border insets the page by 5 on each side, so a client of 320x275 gives a page of
         // 310x265.
         client->SetBorderWidth(5);
         auto* page = B(t, client, alClient, Bounds(0, 0, 10, 10));
         auto* bottom = B(t, r, alBottom, Bounds(0, 0, 185, 33));
         auto* buttons = B(t, bottom, alRight, Bounds(0, 0, 243, 33));
         auto* ok = B(t, buttons, alNone, Bounds(0, 5, 75, 23));
         auto* cancel = B(t, buttons, alNone, Bounds(81, 5, 75, 23));
         auto* help = B(t, buttons, alNone, Bounds(162, 5, 75, 23));
         return {client, page, bottom, buttons, ok, cancel, help};
       },
       {Bounds(0, 0, 320, 275), Bounds(5, 5, 310, 265), Bounds(0, 275, 320, 33), Bounds(77, 0, 243, 33),
        Bounds(0, 5, 75, 23), Bounds(81, 5, 75, 23), Bounds(162, 5, 75, 23)}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh root for each case, so that no child, padding or border carries over. The last one
    // is left for TearDown.
    FreeObj(root);
    root = New<TLayBox>(nullptr);
    root->SetBounds(0, 0, 400, 300);
    std::vector<TControl*> controls = c.build(this, root);
    // Asserted, because the loop below indexes both lists with one counter.
    ASSERT_EQ(controls.size(), c.expected.size());
    for (size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(controls[i]->BoundsRect(), c.expected[i]) << i;
  }
}

TEST_F(Layout, AnchorsKeepTheirDistancesOnResize) {
  struct Case {
    TAnchors anchors;
    TRect after;
  };
  constexpr TAnchors L = 1 << akLeft, T = 1 << akTop, R = 1 << akRight, B = 1 << akBottom;
  // The parent grows by 100 both ways. A right anchor alone moves the child by 100, left and right
  // together widen it from 80 to 180, and with neither it moves by half the growth, from 300 to
  // 350.
  const Case cases[] = {
      {L | T, Bounds(300, 250, 80, 20)},      {R | B, Bounds(400, 350, 80, 20)},
      {L | R | T, Bounds(300, 250, 180, 20)}, {T | B | L, Bounds(300, 250, 80, 120)},
      {0, Bounds(350, 300, 80, 20)},          {R, Bounds(400, 300, 80, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.anchors));
    root->SetBounds(0, 0, 400, 300);
    auto* child = Box(root, alNone, Bounds(300, 250, 80, 20));
    child->SetAnchors(c.anchors);
    root->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(child->BoundsRect(), c.after);
    // Back again: the rules were kept, nothing drifts.
    root->SetBounds(0, 0, 400, 300);
    EXPECT_EQ(child->BoundsRect(), Bounds(300, 250, 80, 20));
    FreeObj(child);
  }
  // A child placed before its parent had a size takes its rules from the first size.
  auto* early = New<TLayBox>(root);
  auto* holder = New<TLayBox>(root);
  early->SetBounds(10, 10, 20, 20);
  early->SetAnchors((1 << akRight) | (1 << akBottom));
  early->SetParent(holder);
  holder->SetParent(root);
  holder->SetBounds(0, 0, 100, 100);
  // The first size of 100x100 fixed the distances. Growing by 50 and 20 then moves the box from
  // 10,10 to 60,30.
  holder->SetBounds(0, 0, 150, 120);
  EXPECT_EQ(early->BoundsRect(), Bounds(60, 30, 20, 20));
}

TEST_F(Layout, ConstraintsCanResizeAndConstrainedResize) {
  auto* c = Box(root, alNone, Bounds(0, 0, 100, 50));
  c->Constraints()->SetMinWidth(60);
  c->Constraints()->SetMaxHeight(80);
  struct Step {
    Integer w, h;
    TSize got;
  };
  // A value outside a limit is brought to that limit and the other dimension is left alone: 10x10
  // becomes 60x10, and 500x500 becomes 500x80. A height of 0 is allowed, as no minimum height is
  // set.
  for (const Step& s : {Step{10, 10, {60, 10}}, Step{500, 500, {500, 80}}, Step{70, 0, {70, 0}}}) {
    c->SetBounds(0, 0, s.w, s.h);
    EXPECT_EQ(c->Width(), s.got.cx);
    EXPECT_EQ(c->Height(), s.got.cy);
  }
  // The event may move the limits; 0 stays "no limit".
  struct Hooks {
    bool allow = true;
    void CanResize(TObject*, Integer& w, Integer&, bool& ok) {
      ok = allow;
      // The handler may also change the size it is asked about: a request for 333 goes on as 222.
      if (w == 333) w = 222;
    }
    void Constrained(TObject*, Integer& minW, Integer&, Integer& maxW, Integer& maxH) {
      // Replaces the control's own limits for this resize: the minimum width of 60 and the maximum
      // height of 80 are lifted, so 10x400 goes through, while widths stop at 250.
      minW = 0;
      maxW = 250;
      maxH = 0;
    }
  } hooks;
  c->OnCanResize = TCanResizeEvent(&hooks, &Hooks::CanResize);
  c->OnConstrainedResize = TConstrainedResizeEvent(&hooks, &Hooks::Constrained);
  c->SetBounds(0, 0, 10, 400);
  EXPECT_EQ(c->BoundsRect(), Bounds(0, 0, 10, 400));
  c->SetBounds(0, 0, 333, 20);
  EXPECT_EQ(c->BoundsRect(), Bounds(0, 0, 222, 20));
  c->SetBounds(0, 0, 900, 20);
  EXPECT_EQ(c->Width(), 250);
  hooks.allow = false;
  c->SetBounds(5, 6, 50, 50);
  // A refused resize keeps the old size of 250x20, but the move to 5,6 still happens.
  EXPECT_EQ(c->BoundsRect(), Bounds(5, 6, 250, 20));
}

TEST_F(Layout, AutoSizeWrapsChildrenMovedTowardTheOrigin) {
  auto* panel = Box(root, alNone, Bounds(20, 20, 300, 200));
  panel->Padding()->SetLeft(2);
  panel->Padding()->SetTop(2);
  panel->Padding()->SetRight(3);
  panel->Padding()->SetBottom(4);
  auto* a = Box(panel, alNone, Bounds(10, 10, 50, 20));
  auto* b = Box(panel, alNone, Bounds(30, 40, 20, 20));
  panel->SetAutoSize(true);
  // The children move together by -8,-8, until the topmost and leftmost edge meets the padding at
  // 2,2; their distance from each other is kept.
  EXPECT_EQ(a->BoundsRect(), Bounds(2, 2, 50, 20));
  EXPECT_EQ(b->BoundsRect(), Bounds(22, 32, 20, 20));
  // The width is A's right edge plus the padding, 52 + 3 = 55, and the height is B's bottom edge
  // plus the padding, 52 + 4 = 56. The panel's own corner stays put.
  EXPECT_EQ(panel->BoundsRect(), Bounds(20, 20, 55, 56));
  // A growing child grows the panel; an explicit size is overruled.
  b->SetBounds(22, 32, 100, 20);
  EXPECT_EQ(panel->BoundsRect(), Bounds(20, 20, 125, 56));
  panel->SetBounds(20, 20, 10, 10);
  EXPECT_EQ(panel->BoundsRect(), Bounds(20, 20, 125, 56));
  // Aligned top, only the height follows the content.
  panel->SetAlign(alTop);
  // The alignment sets the width to the parent's 400, while the height of 56 still comes from the
  // children.
  EXPECT_EQ(panel->BoundsRect(), Bounds(0, 0, 400, 56));
}

TEST_F(Layout, ChangeScaleAt120And144Dpi) {
  struct Case {
    Integer ppi;
    TRect bounds;
    Integer minWidth, margin, fontHeight, padding;
    TRect inner;
  };
  // Edges are scaled and rounded, and the size is their difference. At 120 dpi left 10 becomes 13
  // and right 85 becomes 106, so the width is 93, where scaling 75 by itself would give 94. Halves
  // round away from zero, so a font height of -16.5 becomes -17.
  const Case cases[] = {
      {96, Bounds(10, 15, 75, 25), 50, 3, -11, 5, Bounds(5, 5, 65, 15)},
      {120, Bounds(13, 19, 93, 31), 63, 4, -14, 6, Bounds(6, 6, 81, 19)},
      {144, Bounds(15, 23, 113, 37), 75, 5, -17, 8, Bounds(8, 8, 97, 21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppi);
    auto* panel = Box(root, alNone, Bounds(10, 15, 75, 25));
    panel->Constraints()->SetMinWidth(50);
    panel->Margins()->SetLeft(3);
    // Cut off from the parent's font, so the panel has a height of its own to be scaled.
    panel->SetParentFont(false);
    panel->Font()->SetHeight(-11);
    panel->Padding()->SetLeft(5);
    panel->Padding()->SetTop(5);
    panel->Padding()->SetRight(5);
    panel->Padding()->SetBottom(5);
    auto* inner = Box(panel, alClient, Bounds(0, 0, 1, 1));
    auto* anchored = Box(root, alNone, Bounds(300, 200, 50, 50));
    anchored->SetAnchors((1 << akRight) | (1 << akBottom));
    root->ChangeScale(c.ppi, 96);
    EXPECT_EQ(panel->BoundsRect(), c.bounds);
    EXPECT_EQ(panel->Constraints()->MinWidth(), c.minWidth);
    EXPECT_EQ(panel->Margins()->Left(), c.margin);
    EXPECT_EQ(panel->Font()->Height(), c.fontHeight);
    EXPECT_EQ(panel->Padding()->Left(), c.padding);
    EXPECT_EQ(inner->BoundsRect(), c.inner);
    // The anchors keep to the scaled parent: no extra move.
    EXPECT_EQ(anchored->BoundsRect(), Bounds(MulDiv(300, c.ppi, 96), MulDiv(200, c.ppi, 96),
                                             MulDiv(350, c.ppi, 96) - MulDiv(300, c.ppi, 96),
                                             MulDiv(250, c.ppi, 96) - MulDiv(200, c.ppi, 96)));
    // Undoes the scaling of root, so the next case starts from 400x300 again.
    root->SetBounds(0, 0, 400, 300);
    FreeObj(anchored);
    FreeObj(panel);
  }
  // ScaleBy holds the control's own anchors while it scales.
  auto* c = Box(root, alNone, Bounds(100, 100, 40, 40));
  c->SetAnchors((1 << akRight) | (1 << akBottom));
  c->ScaleBy(3, 2);
  // Position and size both grow by 3/2. Had the anchors acted during the scaling, the box would
  // have been moved as well.
  EXPECT_EQ(c->BoundsRect(), Bounds(150, 150, 60, 60));
  EXPECT_EQ(c->Anchors(), (1 << akRight) | (1 << akBottom));
  root->SetBounds(0, 0, 500, 400);
  // The distances were taken anew after scaling: 190 to the right and 90 to the bottom. In 500x400
  // that gives 500 - 190 - 60 = 250 and 400 - 90 - 60 = 250.
  EXPECT_EQ(c->BoundsRect(), Bounds(250, 250, 60, 60));
}

TEST_F(Layout, WindowSizeMessagesResizeAndRealignOnce) {
  auto* top = New<TLayTop>(nullptr);
  top->SetBounds(0, 0, 300, 200);
  auto* bar = New<TLayBox>(top);
  bar->SetBounds(0, 0, 10, 30);
  bar->SetParent(top);
  bar->SetAlign(alBottom);
  // Asking for the handle creates the window. It is done before the counters are saved, so that
  // sizing at creation is not counted.
  HWND h = top->Handle();
  Integer resizes = top->Resizes, aligns = top->AlignCount();
  // The platform resizes the window (a configure event): the control follows.
  SetWindowPos(h, 0, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 500, 400));
  EXPECT_EQ(top->Resizes, resizes + 1);
  // One realignment for one size message: a second would mean that the control answered its own
  // change of bounds with another layout.
  EXPECT_EQ(top->AlignCount(), aligns + 1);
  // The bar keeps its height of 30 and follows the new bottom edge, 400 - 30 = 370.
  EXPECT_EQ(bar->BoundsRect(), Bounds(0, 370, 500, 30));
  // A move alone is no resize.
  SetWindowPos(h, 0, 40, 50, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  EXPECT_EQ(top->Resizes, resizes + 1);
  EXPECT_EQ(top->Left(), 40);
  // This window has no owner and is not under root, so TearDown would not free it. The bar goes
  // with it.
  FreeObj(top);
}
