// The tool bar: the window's TB_ answers for the buttons we give it, check groups, the split
// button's TBN_DROPDOWN and its menu, actions, wrapping, and buttons freed in their own click.
#include <limits>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/ComCtrlsToolBar.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

// Logs the notifications the bar gets back from its window.
class TLogToolBar : public TToolBar {
  PM_CLASS(TLogToolBar, TToolBar)
 public:
  using TToolBar::TToolBar;
  // The line is logged before the inherited handling runs, so a notification stands in the log
  // ahead of what it sets off: the drop-down step expects the CN_NOTIFY line first and Popup
  // second.
  void WndProc(TMessage& msg) override {
    // LParam is read as an NMHDR only under CN_NOTIFY, as other messages carry other things there.
    if (msg.Msg == CN_NOTIFY) gLog.push_back(u"CN_NOTIFY " + IntToStr(reinterpret_cast<const NMHDR*>(msg.LParam)->code));
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TLogToolBar)

struct TClicks {
  // The cast is unchecked, so this handler may be wired only to events whose sender is a
  // component.
  void Click(TObject* sender) { gLog.push_back(static_cast<TComponent*>(sender)->Name() + u":Click"); }
  void Popup(TObject*) { gLog.push_back(u"Popup"); }
  // The log line comes first, because nothing may be asked of the sender once it is freed.
  void Free(TObject* sender) {
    gLog.push_back(u"Free");
    FreeObj(sender);
  }
};

// Tests add their buttons after SetUp has shown the form, so the order of the Button calls decides
// each button's index, and the expectations count on that order.
class ToolBarTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    bar = New<TLogToolBar>(form);
    bar->SetName(u"Bar");
    bar->SetParent(form);
    images = TImageList::CreateSize(16, 16);
    bar->SetImages(images);
    form->Show();
  }
  // The form goes first and takes the bar with it; the image list was made without an owner, so it
  // is freed by hand once no bar refers to it.
  void TearDown() override {
    FreeObj(form);
    FreeObj(images);
    FormsFixture::TearDown();
  }
  // The form owns the button and the bar is its parent. SetParent comes after the name, style and
  // caption, so the bar receives a button that is already set up.
  TToolButton* Button(const String& name, TToolButtonStyle style, const String& caption = u"") {
    auto* b = New<TToolButton>(form);
    b->SetName(name);
    b->SetStyle(style);
    b->SetCaption(caption);
    b->SetParent(bar);
    b->OnClick = {&clicks, &TClicks::Click};
    return b;
  }
  // The handle is asked for on each call, so messages still reach the bar after its window has
  // been recreated.
  LRESULT Send(UINT msg, WPARAM w = 0, const void* l = nullptr) {
    return SendMessage(bar->Handle(), msg, w, reinterpret_cast<LPARAM>(l));
  }
  TLogForm* form = nullptr;
  TToolBar* bar = nullptr;
  TImageList* images = nullptr;
  TClicks clicks;
};

TEST_F(ToolBarTest, TheWindowAnswersForTheButtons) {
  bar->SetAllowTextButtons(true);
  TToolButton* plain = Button(u"Plain", tbsButton, u"Nový");
  plain->SetImageIndex(2);
  Button(u"Sep", tbsSeparator);
  TToolButton* check = Button(u"Check", tbsCheck, u"Filtr");
  check->SetDown(true);
  TToolButton* split = Button(u"Split", tbsDropDown, u"Export");
  TToolButton* text = Button(u"Text", tbsTextButton, u"Obnovit seznam");
  text->SetEnabled(false);
  EXPECT_EQ(Send(TB_BUTTONCOUNT), 5);
  EXPECT_EQ(Send(TB_GETIMAGELIST), reinterpret_cast<LRESULT>(images));
  struct Case {
    const char* name;
    uint8_t style, state;
    Integer image;
    String text;
  };
  // Row i describes the button made by the i-th Button call above, so the two lists must be kept
  // in the same order.
  const Case cases[] = {
      // Without ShowCaptions only the text button hands its caption to the window.
      {"plain", BTNS_BUTTON, TBSTATE_ENABLED, 2, u""},
      {"separator: its width as image", BTNS_SEP, TBSTATE_ENABLED, 8, u""},
      {"check, down", BTNS_CHECK, TBSTATE_ENABLED | TBSTATE_CHECKED, -1, u""},
      {"split", BTNS_DROPDOWN, TBSTATE_ENABLED, -1, u""},
      {"text button, disabled", BTNS_AUTOSIZE | BTNS_SHOWTEXT, 0, -1, u"Obnovit seznam"},
  };
  // Holds the right edge of the button before; starting at 0, it also demands that the first
  // button begin at the bar's left edge.
  Integer right = 0;
  for (Integer i = 0; i < 5; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    TBBUTTON b;
    ASSERT_EQ(Send(TB_GETBUTTON, i, &b), 1);
    EXPECT_EQ(b.fsStyle, c.style);
    EXPECT_EQ(b.fsState, c.state);
    EXPECT_EQ(b.iBitmap, c.image);
    // The command id equals the index here, which is why the text query below can be compared with
    // the same row.
    EXPECT_EQ(b.idCommand, i);
    Char buffer[64] = {};
    TBBUTTONINFOW info;
    // With TBIF_BYINDEX the WPARAM is an index and not a command id, and the answer is that index.
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT | TBIF_STYLE;
    info.pszText = buffer;
    info.cchText = 64;
    EXPECT_EQ(Send(TB_GETBUTTONINFO, i, &info), i);
    EXPECT_EQ(String(buffer), c.text);
    // Without a buffer the message only reports the length: 14 for "Obnovit seznam", 0 where the
    // caption is held back.
    EXPECT_EQ(Send(TB_GETBUTTONTEXT, b.idCommand, nullptr), static_cast<LRESULT>(c.text.size()));
    // The controls sit on the window's rectangles, one after the other.
    TRect r;
    ASSERT_EQ(Send(TB_GETITEMRECT, i, &r), 1);
    EXPECT_EQ(bar->Buttons(i)->BoundsRect(), r);
    EXPECT_EQ(r.Left, right);
    right = r.Right;
    TRect drop;
    EXPECT_EQ(Send(TB_GETITEMDROPDOWNRECT, i, &drop), i == 3 ? 1 : 0);
    if (i == 3) {
      // The arrow part is the last kToolDropDownWidth pixels of the split button, at its full
      // height.
      EXPECT_EQ(drop, Rect(r.Right - kToolDropDownWidth, r.Top, r.Right, r.Bottom));
    }
  }
  // Image-only buttons keep the button width; the text button fits its text.
  EXPECT_EQ(plain->Width(), 23);
  EXPECT_GT(text->Width(), 23);
  EXPECT_EQ(split->Width(), 23 + kToolDropDownWidth);
  EXPECT_EQ(Send(TB_GETITEMRECT, 5, &right), 0);
  // For the same index, one past the last button, the window's message answers 0 while the
  // control's accessor throws.
  EXPECT_THROW(bar->Buttons(5), EListError);
  // The hot item follows the mouse; a separator is never hot.
  EXPECT_EQ(Send(TB_GETHOTITEM), -1);
  driver->MouseMove(check, {3, 3});
  EXPECT_EQ(Send(TB_GETHOTITEM), 2);
  EXPECT_EQ(bar->HotButton(), check);
  // TB_SETHOTITEM answers with the item that was hot before, here 2; naming the separator leaves
  // none hot.
  EXPECT_EQ(Send(TB_SETHOTITEM, 1), 2);
  EXPECT_EQ(Send(TB_GETHOTITEM), -1);
  // The properties reach the window; RecreateWnd keeps the buttons.
  plain->SetCaption(u"Nová");
  bar->SetShowCaptions(true);
  EXPECT_EQ(Send(TB_BUTTONCOUNT), 5);
  // "Nová" has four characters; the window reports them now that ShowCaptions is on, though the
  // caption was changed before that.
  EXPECT_EQ(Send(TB_GETBUTTONTEXT, 0, nullptr), 4);
  EXPECT_GE(bar->ButtonHeight(), 22);
}

TEST_F(ToolBarTest, HugeSeparatorsAreCutToWhatAWindowHoldsAndCommandsReadAtFullWidth) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kWidest = 0x7FFF;
  struct Case {
    Integer width;
    size_t separators;  // before the button
  };
  // Two widths of kMax - 10 would overflow an Integer if added uncut, and 0x10000 has nothing in
  // its low 16 bits. The last case adds up to 32767 * 70000 = 2,293,690,000, so its button is
  // expected at 0x3FFFFFFF.
  for (const Case& c : {Case{kMax, 1}, Case{kMax - 10, 2}, Case{0x10000, 1}, Case{kWidest, 70000}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x" << c.separators);
    HWND h = CreateWindowEx(0, TOOLBARCLASSNAME, u"", WS_CHILD, 0, 0, 300, 30, form->Handle(), 0, nullptr);
    SendMessage(h, TB_SETBUTTONSIZE, 0, MakeLParam(23, 22));
    std::vector<TBBUTTON> buttons(c.separators + 1);
    for (size_t i = 0; i < c.separators; ++i) buttons[i].fsStyle = BTNS_SEP, buttons[i].iBitmap = c.width;
    // Only the last entry gets command 1, so looking that command up must give the number of
    // separators.
    buttons.back().idCommand = 1;
    SendMessage(h, TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    TRect first, button;
    SendMessage(h, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(h, TB_GETITEMRECT, c.separators, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(first, Rect(0, 0, kWidest, 22));
    // Placed after the separators, or where the row ends when they outrun it.
    EXPECT_EQ(button.Left, static_cast<Integer>(std::min<Int64>(Int64{kWidest} * c.separators, 0x3FFFFFFF)));
    EXPECT_GE(button.Width(), 0);
    EXPECT_EQ(button.Height(), 22);
    EXPECT_EQ(SendMessage(h, TB_COMMANDTOINDEX, 1, 0), static_cast<LRESULT>(c.separators));
    // The low 32 bits of 0x100000001 are 1, so an id cut to 32 bits would wrongly find the button.
    EXPECT_EQ(SendMessage(h, TB_COMMANDTOINDEX, 0x100000001, 0), -1);
    EXPECT_EQ(SendMessage(h, TB_GETSTATE, 0x100000001, 0), -1);
    DestroyWindow(h);
  }
}

TEST_F(ToolBarTest, ClicksChecksAndTheSplitButtonsMenu) {
  TToolButton* a = Button(u"A", tbsCheck, u"A");
  TToolButton* b = Button(u"B", tbsCheck, u"B");
  TToolButton* c = Button(u"C", tbsCheck, u"C");
  for (TToolButton* g : {a, b}) g->SetGrouped(true);
  TToolButton* split = Button(u"Split", tbsDropDown, u"");
  auto* menu = New<TPopupMenu>(form);
  auto* item = New<TMenuItem>(menu);
  item->SetCaption(u"CSV");
  menu->Items()->Add(item);
  menu->OnPopup = {&clicks, &TClicks::Popup};
  split->SetDropdownMenu(menu);
  struct Step {
    TToolButton* button;
    Integer x;  // from the button's right edge when negative
    std::vector<String> log;
    bool a, b, c;  // Down afterwards
  };
  // The steps build on each other: each starts from the Down states the one before left, so they
  // can't be reordered alone.
  const Step steps[] = {
      {a, 3, {u"A:Click"}, true, false, false},
      {b, 3, {u"B:Click"}, false, true, false},
      {b, 3, {u"B:Click"}, false, true, false},  // a grouped button stays down
      {c, 3, {u"C:Click"}, false, true, true},   // not grouped: its own state
      {c, 3, {u"C:Click"}, false, true, false},
      {split, 3, {u"Split:Click"}, false, true, false},
      {split, -4, {u"CN_NOTIFY " + IntToStr(TBN_DROPDOWN), u"Popup"}, false, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(U8(s.button->Name()) + " " + std::to_string(s.x));
    // A negative x counts from the right edge: -4 on the split button is Width() - 4, inside its
    // arrow part, while 3 lands on its main part.
    const TPoint at{s.x < 0 ? s.button->Width() + s.x : s.x, 5};
    gLog.clear();
    driver->MouseDown(s.button, at);
    driver->MouseUp(s.button, at);
    EXPECT_EQ(gLog, s.log);
    EXPECT_EQ(a->Down(), s.a);
    EXPECT_EQ(b->Down(), s.b);
    EXPECT_EQ(c->Down(), s.c);
    // An open menu is closed here so that it can't take part in the next step or outlast the test.
    if (ActivePopupMenu()) CloseActivePopupMenu();
  }
  EXPECT_EQ(menu->PopupComponent, split);
}

TEST_F(ToolBarTest, ActionsWrappingAndAButtonFreedInItsClick) {
  auto* list = New<TActionList>(form);
  auto* action = New<TAction>(list);
  action->SetActionList(list);
  action->SetCaption(u"Uložit");
  action->SetImageIndex(3);
  // Checked is set before the button is bound, so SetAction itself has to carry the state over;
  // the later SetChecked(false) tests the link.
  action->SetChecked(true);
  TToolButton* bound = Button(u"Bound", tbsCheck);
  bound->SetAction(action);
  EXPECT_EQ(bound->Caption(), u"Uložit");
  EXPECT_EQ(bound->ImageIndex(), 3);
  EXPECT_TRUE(bound->Down());
  action->SetChecked(false);
  EXPECT_FALSE(bound->Down());
  TBBUTTON b;
  Send(TB_GETBUTTON, 0, &b);
  EXPECT_EQ(b.iBitmap, 3);
  EXPECT_EQ(b.fsState & TBSTATE_CHECKED, 0);

  // Four 23-pixel buttons in a 60-pixel bar: two rows of two.
  for (const Char* name : {u"W1", u"W2", u"W3"}) Button(name, tbsButton);
  bar->SetAlign(alNone);
  // Two buttons take 46 pixels and a third would need 69, so the row breaks after the second.
  bar->SetBounds(0, 0, 60, 80);
  std::vector<TPoint> at;
  for (Integer i = 0; i < bar->ButtonCount(); ++i) at.push_back({bar->Buttons(i)->Left(), bar->Buttons(i)->Top()});
  EXPECT_EQ(at, (std::vector<TPoint>{{0, 0}, {23, 0}, {0, 22}, {23, 22}}));

  TToolButton* doomed = Button(u"Doomed", tbsButton);
  doomed->OnClick = {&clicks, &TClicks::Free};
  // The handler frees the button while its click is still being handled; afterwards both the
  // control and its window must be back to four buttons.
  driver->Click(doomed);
  EXPECT_EQ(bar->ButtonCount(), 4);
  EXPECT_EQ(Send(TB_BUTTONCOUNT), 4);
}
}  // namespace
