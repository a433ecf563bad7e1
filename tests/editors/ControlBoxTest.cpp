// The control box: layouts by direction and type, the overflow behind the "more" button and
// its pop-up, the top strip.
#include "EditorsFixture.h"
#include "common/GoldenPng.h"
#include "controls/uNCLButton.h"
#include "editors/uNCLControlBox.h"
#include "sys/system/Strings.h"

namespace {
using B = TNCLCustControlBox;

// NewBox and AddButtons build the box and its content. The tests then lay it out, by Realign or by
// a property that does so itself, and read the bounds back.
class ControlBoxTest : public EditorsFixture {
 public:
  TPmControlBox* NewBox(Integer w, Integer h, B::TLayoutDirection dir, B::TLayoutType type) {
    auto* box = New<TPmControlBox>(form);
    box->SetParent(form);
    // The bevel is removed so that it takes no room at the edges; the expected rectangles start at
    // 0.
    box->SetBevelOuter(bvNone);
    box->SetBounds(10, 10, w, h);
    box->SetLayoutDirection(dir);
    box->SetLayoutType(type);
    return box;
  }
  // Buttons 40 x 20, first to last along the direction.
  std::vector<TButton*> AddButtons(TWinControl* box, Integer count) {
    std::vector<TButton*> buttons;
    for (Integer i = 0; i < count; ++i) {
      auto* b = New<TButton>(form);
      b->SetCaption(u"B" + IntToStr(i + 1));
      // Left and top both grow by 50 per button, so sorting along either direction gives the order
      // of creation. The bounds are set before the parent, so a button enters the box at its final
      // place.
      b->SetBounds(i * 50, i * 50, 40, 20);
      b->SetParent(box);
      buttons.push_back(b);
    }
    return buttons;
  }
};

TEST_F(ControlBoxTest, LayoutsPerDirectionAndType) {
  struct TCase {
    B::TLayoutDirection Dir;
    B::TLayoutType Type;
    TRect First, Second;
  };
  // The box is 100 x 120 and the gap between buttons 8, so the second starts at 20 + 8 = 28. In
  // the vertical layouts 8 is kept free at the left: centred gives 8 + (92 - 40) / 2 = 34,
  // opposite gives 100 - 40 = 60. From the bottom, the stack of 48 starts at 120 - 48 = 72; from
  // the right, the row of 88 starts at 100 - 88 = 12.
  const TCase cases[] = {
      {B::ldVertical, B::ltAutosize, Rect(8, 0, 92, 20), Rect(8, 28, 92, 48)},
      {B::ldVertical, B::ltFront, Rect(8, 0, 48, 20), Rect(8, 28, 48, 48)},
      {B::ldVertical, B::ltCenter, Rect(34, 0, 74, 20), Rect(34, 28, 74, 48)},
      {B::ldVertical, B::ltOpposite, Rect(60, 0, 100, 20), Rect(60, 28, 100, 48)},
      {B::ldVerticalBottom, B::ltFront, Rect(8, 72, 48, 92), Rect(8, 100, 48, 120)},
      {B::ldHorizontal, B::ltFront, Rect(0, 0, 40, 20), Rect(48, 0, 88, 20)},
      {B::ldHorizontal, B::ltCenter, Rect(0, 50, 40, 70), Rect(48, 50, 88, 70)},
      {B::ldHorizontal, B::ltOpposite, Rect(0, 100, 40, 120), Rect(48, 100, 88, 120)},
      {B::ldHorizontalRight, B::ltFront, Rect(12, 0, 52, 20), Rect(60, 0, 100, 20)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.Dir << " type " << c.Type);
    TPmControlBox* box = NewBox(100, 120, c.Dir, c.Type);
    std::vector<TButton*> b = AddButtons(box, 2);
    box->Realign();
    EXPECT_EQ(b[0]->BoundsRect(), c.First);
    EXPECT_EQ(b[1]->BoundsRect(), c.Second);
    // The next case starts with a new box at the same place.
    FreeAndNil(box);
  }
}

TEST_F(ControlBoxTest, SortControlsByPositionThenTabOrder) {
  TPmControlBox* box = NewBox(100, 200, B::ldVertical, B::ltAutosize);
  std::vector<TButton*> b = AddButtons(box, 3);
  auto* label = New<TLabel>(form);
  label->SetParent(box);
  label->SetBounds(0, 60, 40, 15);  // after the second button by position
  // The windowed controls follow the tab order, which now runs third, first, second. The label has
  // no tab order and keeps its place behind the second button, so the tops are 0, 28, 56 and 84.
  b[2]->SetTabOrder(0);             // the third button comes first by tab order
  box->Realign();
  EXPECT_EQ(b[2]->Top(), 0);
  EXPECT_EQ(b[0]->Top(), 28);
  EXPECT_EQ(b[1]->Top(), 56);
  EXPECT_EQ(label->Top(), 84);
}

TEST_F(ControlBoxTest, OverflowGoesBehindTheMoreButton) {
  UseRealGlyphs();
  TPmControlBox* box = NewBox(100, 70, B::ldVertical, B::ltAutosize);
  std::vector<TButton*> b = AddButtons(box, 4);
  // An invisible button far below the edge: it must not be taken for overflow and stays in the
  // box.
  auto* hidden = New<TButton>(form);
  hidden->SetBounds(0, 500, 40, 20);
  hidden->SetVisible(false);
  hidden->SetParent(box);
  // Without the more button, controls beyond the edge stay and are clipped.
  box->Realign();
  EXPECT_EQ(b[3]->Parent(), box);
  // The fourth button starts at 3 * 28 = 84, already past the box height of 70.
  EXPECT_EQ(b[3]->BoundsRect(), Rect(8, 84, 92, 104));

  box->SetMoreButtonCaption(u"More");
  box->SetMoreButtonShortCaption(u">");
  // Showing the button lays the box out at once, without Realign. The second button ends at 48 and
  // stays; the third would end at 76, past 70, and moves to the more box.
  box->SetMoreButtonShow(true);
  TNCLButton* more = box->MoreButton();
  ASSERT_TRUE(more);
  EXPECT_EQ(b[0]->Parent(), box);
  EXPECT_EQ(b[1]->Parent(), box);
  EXPECT_EQ(b[2]->Parent(), box->MoreBox());
  EXPECT_EQ(b[3]->Parent(), box->MoreBox());
  EXPECT_EQ(hidden->Parent(), box);
  EXPECT_EQ(more->Parent(), box);
  EXPECT_TRUE(more->Visible());
  EXPECT_EQ(more->BoundsRect(), Rect(46, 47, 92, 65));
  EXPECT_EQ(more->Caption(), u"More");
  EXPECT_EQ(more->Hint(), u"Další tlačítka");
  driver->Snapshot(form, u"editors-control-box");
  CheckGoldenPng(BinaryPath("test-artifacts/editors-control-box.png"), TestsSourcePath("editors/golden/editors-control-box.png"));

  // The pop-up opens beside the button with the two that did not fit.
  driver->Click(more);
  TForm* popup = box->MoreForm();
  ASSERT_TRUE(popup->Visible());
  const TRect button = driver->ScreenBounds(more);
  const TRect shown = popup->BoundsRect();
  // The side on which the pop-up opens is left free. It is enough that one of its edges lies clear
  // of the button, so that the two do not overlap.
  EXPECT_TRUE(shown.Top >= button.Bottom || shown.Left >= button.Right || shown.Right <= button.Left ||
              shown.Bottom <= button.Top);
  EXPECT_EQ(popup->Height(), box->MoreBox()->Height());
  EXPECT_GE(popup->Height(), b[3]->Top() + b[3]->Height());  // both show in it
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(popup->Visible());

  // Taller: everything comes back in its order and the button hides again.
  box->SetHeight(200);
  EXPECT_EQ(b[3]->Parent(), box);
  EXPECT_LT(b[1]->Top(), b[2]->Top());
  EXPECT_LT(b[2]->Top(), b[3]->Top());
  EXPECT_FALSE(more->Visible());

  // A small button takes the short caption.
  box->SetMoreButtonSize(12);
  EXPECT_EQ(more->Caption(), u">");
}

TEST_F(ControlBoxTest, TopOffsetLeavesAStripAboveTheFirstControl) {
  TPmControlBox* box = NewBox(100, 120, B::ldVertical, B::ltAutosize);
  box->SetColor(clBtnFace);
  box->SetTopOffsetColor(clRed);
  std::vector<TButton*> b = AddButtons(box, 1);
  box->SetTopOffset(10);
  EXPECT_EQ(b[0]->Top(), 0);  // stored only
  box->Realign();
  EXPECT_EQ(b[0]->Top(), 10);
  b[0]->SetLeft(40);
  // The button is hidden so that the pixels read below are those of the box itself.
  b[0]->SetVisible(false);
  std::vector<TColor> pixels = CopyPixels(box);
  // The pixels lie row by row, so a point is found at y times the width plus x.
  auto at = [&](Integer x, Integer y) { return pixels[static_cast<std::size_t>(y * box->Width() + x)]; };
  // clWindow is a system colour index and must be resolved before it can be compared with pixels.
  const TColor window = ColorToRGB(clWindow);
  EXPECT_EQ(at(50, 0), window);
  EXPECT_EQ(at(50, 8), window);
  // Rows 8 and 9 fix the lower edge of the strip, with row 8 its last row.
  EXPECT_NE(at(50, 9), window);
}
}  // namespace
