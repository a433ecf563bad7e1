// Composed forms against their golden pictures (96 DPI, real glyphs): a tree with
// expanded nodes beside a report list, a tool bar with text, check and split buttons over a
// splitter between two panels, and a date picker with its calendar dropped. (The open dialog's
// form has its golden beside the dialog tests.)
#include "FormsFixture.h"
#include "Golden.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/ComCtrlsToolBar.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Menus.h"

namespace {
class ComposedGoldenTest : public FormsFixture {
 protected:
  // The form is shown first and its messages are worked off before the picture is compared, so
  // that layout and painting have settled.
  void CheckForm(TLogForm* form, const std::string& name) {
    form->Show();
    PumpUntilIdle();
    CheckFormGolden(form, name);
  }
};

TEST_F(ComposedGoldenTest, TreeBesideAReportList) {
  TLogForm* form = NewForm(u"F");
  form->SetClientSize(360, 140);
  auto* tree = Add<TTreeView>(form, u"Tree", 0, 0);
  tree->SetBounds(0, 0, 140, 140);
  TTreeNodes* nodes = tree->Items();
  // Without a parent or sibling the node goes to the top level; Alpha and Beta are then hung
  // beneath it.
  TTreeNode* root = nodes->Add(nullptr, u"Root");
  TTreeNode* a = nodes->AddChild(root, u"Alpha");
  nodes->AddChild(a, u"Leaf");
  nodes->AddChild(root, u"Beta");
  // Marked as having children although none is added, so FullExpand finds nothing beneath it to
  // open.
  nodes->Add(nullptr, u"Shut")->SetHasChildren(true);
  // Expands the nodes that exist at this moment, so it has to follow the adding.
  tree->FullExpand();
  tree->SetSelected(a);
  auto* list = Add<TListView>(form, u"List", 144, 0);
  // Tree and list fill the client width with a gap between them: 140 + 4 + 216 = 360.
  list->SetBounds(144, 0, 216, 140);
  list->SetViewStyle(vsReport);
  list->SetRowSelect(true);
  // The columns take 90 + 60 + 60 = 210 of the list's 216 pixels. Both alignments are there, so
  // the picture shows left and right aligned cells.
  const struct {
    const Char* caption;
    Integer width;
    TAlignment alignment;
  } columns[] = {{u"Name", 90, taLeftJustify}, {u"Calls", 60, taRightJustify}, {u"Time", 60, taRightJustify}};
  for (const auto& c : columns) {
    TListColumn* column = list->Columns()->Add();
    column->SetCaption(c.caption);
    column->SetWidth(c.width);
    column->SetAlignment(c.alignment);
  }
  for (Integer i = 0; i < 3; ++i) {
    TListItem* item = list->Items()->Add();
    item->SetCaption(u"Row" + IntToStr(i));
    // The caption fills the first column and the sub-items the ones after it, in the order they
    // are added: the last row reads Row2, 14, 240.
    item->SubItems()->Add(IntToStr(i * 7));
    item->SubItems()->Add(IntToStr(i * 120));
  }
  list->SetItemIndex(1);
  // The focus is not set on the list, so the selected row shows only if it is not hidden without
  // it.
  list->SetHideSelection(false);
  CheckForm(form, "composed_tree_list");
  FreeObj(form);
}

TEST_F(ComposedGoldenTest, ToolBarOverASplitterBetweenTwoPanels) {
  TLogForm* form = NewForm(u"F");
  form->SetClientSize(300, 120);
  auto* bar = Add<TToolBar>(form, u"Bar", 0, 0);
  bar->SetAlign(alTop);
  bar->SetShowCaptions(true);
  bar->SetAllowTextButtons(true);
  bar->SetList(true);
  auto* menu = New<TPopupMenu>(form);
  const struct {
    const Char* caption;
    TToolButtonStyle style;
  } buttons[] = {{u"Text", tbsTextButton}, {u"Check", tbsCheck}, {u"Split", tbsDropDown}};
  for (const auto& b : buttons) {
    auto* button = New<TToolButton>(form);
    button->SetCaption(b.caption);
    button->SetStyle(b.style);
    if (b.style == tbsDropDown) button->SetDropdownMenu(menu);
    if (b.style == tbsCheck) button->SetDown(true);
    // The parent is set last, so each button joins the bar with its caption, style and menu
    // already settled.
    button->SetParent(bar);
  }
  auto* left = Add<TPanel>(form, u"Left", 0, 30);
  // The left edges 0, 100 and 110 put panel, splitter and second panel in order. The first two are
  // aligned to the left, and the last fills what remains.
  left->SetWidth(100);
  left->SetAlign(alLeft);
  left->SetCaption(u"Callers");
  Add<TSplitter>(form, u"Split", 100, 30)->SetAlign(alLeft);
  auto* right = Add<TPanel>(form, u"Right", 110, 30);
  right->SetAlign(alClient);
  right->SetCaption(u"Children");
  CheckForm(form, "composed_toolbar_splitter");
  FreeObj(form);
}
TEST_F(ComposedGoldenTest, DatePickerWithItsCalendarDropped) {
  TLogForm* form = NewForm(u"F");
  form->SetClientSize(200, 190);
  auto* picker = Add<TDateTimePicker>(form, u"Picker", 8, 8);
  picker->SetWidth(120);
  picker->SetDate(EncodeDate(2026, 3, 15));
  form->Show();
  PumpUntilIdle();
  // The calendar is dropped only after the form is on screen, since its place there depends on the
  // picker's.
  picker->DropDown();
  PumpUntilIdle();
  ASSERT_TRUE(picker->DroppedDown());
  // The calendar is a window of its own: painted over the form where it stands on the screen.
  TWinControl* popup = picker->Calendar()->Parent();
  TRect formWindow, popupWindow;
  GetWindowRect(form->Handle(), &formWindow);
  GetWindowRect(popup->Handle(), &popupWindow);
  const TPoint origin = form->ClientOrigin();
  const TRect client = form->GetClientRect();
  auto canvas = NewOwned<TMemoryCanvas>(client.Width(), client.Height());
  // PaintTo starts at the window's corner, frame included. The offset is the window's corner minus
  // the client origin: a window at 100 whose client area starts at 104 is painted from -4, which
  // brings the client corner to 0.
  form->PaintTo(canvas->Handle(), formWindow.Left - origin.X, formWindow.Top - origin.Y);
  // Uses the form's client origin as well, so the popup lands where it stands relative to the
  // form. It is painted second because it covers the form.
  popup->PaintTo(canvas->Handle(), popupWindow.Left - origin.X, popupWindow.Top - origin.Y);
  CheckGolden(canvas.get(), "composed_date_picker");
  // Closes the popup before the form and the picker are freed.
  picker->CloseUp(false);
  FreeObj(form);
}
}  // namespace
