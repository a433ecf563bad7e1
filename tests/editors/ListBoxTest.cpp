/*
 * Checks how the list box paints and tracks its items: when it draws them itself, which colours an
 * item gets from selection, focus and mouse, and that a multi-selection survives a new window.
 * NewList builds a three-item list whose draw event lands in Record, and Record appends to the
 * shared log of drawn items. Paint empties that log, forces a repaint and returns what arrived.
 * Where a test needs the custom style, it switches it on before the tested list gets its window.
 */
#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "editors/uPmListBox.h"

namespace {

// What each item was drawn with: its brush and font colours, and those it gets as focused.
struct TDrawn {
  Integer index;
  TColor brush, font, focusedBrush;
};

class ListBoxTest : public EditorsFixture {
 public:
  TPmListBox* NewList(TListBoxStyle style = lbStandard) {
    auto* b = New<TPmListBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 150, 100);
    b->SetStyle(style);
    for (const char16_t* s : {u"Alpha", u"Beta", u"Gamma"}) b->Items()->Add(s);
    b->OnDrawItem = {this, &ListBoxTest::Record};
    // The window is made last, so it starts out with the style, the items and the draw handler
    // already set.
    b->HandleNeeded();
    return b;
  }
  void Record(TWinControl* control, Integer index, const TRect&, TOwnerDrawStates state) {
    auto* b = static_cast<TNCLCustListBox*>(control);
    TCanvas* c = b->Canvas();
    // The colours are copied out first, because SetItemColors below overwrites brush and font on
    // this same canvas.
    TDrawn d{index, c->Brush()->Color(), c->Font()->Color(), 0};
    b->SetItemColors(index, state, true);
    d.focusedBrush = c->Brush()->Color();
    drawn.push_back(d);
  }
  std::vector<TDrawn> Paint(TWinControl* b) {
    driver->PumpUntilIdle();  // only this list's own paint counts
    drawn.clear();
    b->Invalidate();
    driver->PumpUntilIdle();
    return drawn;
  }
  std::vector<TDrawn> drawn;
};

// True when either owner-draw bit is set, fixed or variable.
bool OwnerDrawn(TWinControl* b) { return GetWindowLong(b->Handle(), GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }

TEST_F(ListBoxTest, UnderACustomStyleAStandardListDrawsItsItems) {
  TPmListBox* plain = NewList();
  EXPECT_FALSE(OwnerDrawn(plain));
  EXPECT_TRUE(Paint(plain).empty());
  UseCustomStyle();
  TPmListBox* styled = NewList();
  TPmListBox* variable = NewList(lbOwnerDrawVariable);
  // Masking with both bits and comparing with one also fails if both are set.
  EXPECT_EQ(GetWindowLong(styled->Handle(), GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE), LBS_OWNERDRAWFIXED);
  EXPECT_EQ(GetWindowLong(variable->Handle(), GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE),
            LBS_OWNERDRAWVARIABLE);
  EXPECT_FALSE(Paint(styled).empty());
}

TEST_F(ListBoxTest, ItemColoursFollowSelectionAndFocus) {
  UseCustomStyle();
  TCustomStyleServices* s = TStyleManager::ActiveStyle();
  TStyleManagerScope manager;
  manager->Colors[u"acl_activerecordhavingfocusback"] = 0x000001;
  manager->Colors[u"acl_activerecordhavingfocusfont"] = 0x000002;
  manager->Colors[u"acl_activeselectedrecordwithoutfocusback"] = 0x000003;
  manager->Colors[u"acl_inactiveselectedrecordhavingfocusfont"] = 0x000004;
  TPmListBox* b = NewList();
  b->SetItemIndex(1);
  std::vector<TDrawn> d = Paint(b);
  // One record per item in order, so d[1] is Beta, the selected one, and d[0] is Alpha.
  ASSERT_EQ(d.size(), 3u);
  // Unfocused: the selected item in the without-focus colours, drawn as focused in the other.
  EXPECT_EQ(d[1].brush, 0x000003);
  EXPECT_EQ(d[1].font, 0x000004);
  EXPECT_EQ(d[1].focusedBrush, 0x000001);
  EXPECT_EQ(d[0].brush, s->GetStyleColor(scListBox));
  EXPECT_EQ(d[0].font, s->GetStyleFontColor(sfListItemTextNormal));
  // Asking for the focused look changes nothing for an item that is not selected.
  EXPECT_EQ(d[0].focusedBrush, s->GetStyleColor(scListBox));
  b->SetFocus();
  d = Paint(b);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].brush, 0x000001);
  EXPECT_EQ(d[1].font, 0x000002);
}

TEST_F(ListBoxTest, HotTrackingColoursTheItemUnderTheMouse) {
  TStyleManagerScope manager;
  manager->Colors[u"acl_inactiveselectedrecordhavingfocusback"] = 0x000005;
  manager->Colors[u"acl_inactiveselectedrecordhavingfocusfont"] = 0x000006;
  TPmListBox* b = NewList(lbOwnerDrawFixed);
  const TRect second = b->ItemRect(1);
  // The point lies two pixels inside the item, and the log is emptied first, so it holds just the
  // paints this move caused.
  auto moveTo = [&](const TRect& r) {
    drawn.clear();
    b->Perform(WM_MOUSEMOVE, 0, MakeLParam(r.Left + 2, r.Top + 2));
    driver->PumpUntilIdle();
  };
  // Off: moving never repaints.
  Paint(b);
  moveTo(second);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(b->HighLightIndex(), -1);
  b->SetHighLightRow(true);
  moveTo(second);
  EXPECT_EQ(b->HighLightIndex(), 1);
  // A new hot item repaints the whole list, hence three records and not one.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].brush, 0x000005);
  EXPECT_EQ(drawn[1].font, 0x000006);
  EXPECT_NE(drawn[0].brush, 0x000005);  // the others keep the list's colours
  moveTo(second);
  EXPECT_TRUE(drawn.empty());  // the same item: nothing to repaint
  // Leaving the control puts the index back to -1, the value for no hot item.
  b->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(b->HighLightIndex(), -1);
}

TEST_F(ListBoxTest, AMultiSelectionOutlivesAReCreatedWindow) {
  TPmListBox* b = NewList();
  b->SetMultiSelect(true);
  b->SetSelected(0, true);
  b->SetSelected(2, true);
  b->SetIntegralHeight(true);  // re-creates the window
  EXPECT_TRUE(b->Selected(0));
  EXPECT_FALSE(b->Selected(1));
  EXPECT_TRUE(b->Selected(2));
  EXPECT_EQ(b->SelCount(), 2);
}
}  // namespace
