// A combo box's open list follows the items changed while it is down: each row shows the item
// a click on it chooses, and the list keeps its scroll and hot row; emptied, it stays down.
#include <functional>

#include "FormsFixture.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

using Texts = std::vector<String>;

class OpenComboListTest : public ShownFormFixture {
 protected:
  TComboBox* DroppedCombo(const Texts& items, bool sorted = false) {
    auto* c = Add<TComboBox>(form, u"Combo", 10, 10);
    c->SetStyle(csDropDownList);
    c->SetSorted(sorted);
    for (const String& s : items) c->Items()->Add(s);
    c->SetFocus();
    driver->Click(c);
    EXPECT_TRUE(c->DroppedDown());
    return c;
  }
  // What the open list's rows show, top to bottom.
  static Texts Rows(HWND list) {
    Texts rows;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
      Char text[64];
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }
  // A click on the open list's row that shows `text`, the way the window system reports it (the
  // list is a window of its own).
  void ClickRow(TComboBox* c, const String& text) {
    const HWND list = c->ListHandle();
    const Texts rows = Rows(list);
    const auto row = std::find(rows.begin(), rows.end(), text) - rows.begin();
    ASSERT_LT(row, static_cast<std::ptrdiff_t>(rows.size())) << U8(text);
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    TRect item;
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    TPoint pt{5, item.Top + 2};
    ClientToScreen(list, &pt);
    InputRouter().MouseEvent(list, WM_LBUTTONDOWN, pt, MK_LBUTTON);
    driver->PumpUntilIdle();
    InputRouter().MouseEvent(list, WM_LBUTTONUP, pt, 0);
    driver->PumpUntilIdle();
  }
};

TEST_F(OpenComboListTest, ARowChangedWhileTheListIsDownChoosesTheItemItShows) {
  auto str = [](const char16_t* s) { return reinterpret_cast<LPARAM>(s); };
  struct Case {
    const char* name;
    bool sorted;
    UINT msg;
    WPARAM index;
    const char16_t* text;
    Texts rows;
    const char16_t* click;
  };
  const Case cases[] = {
      {"the first deleted", false, CB_DELETESTRING, 0, nullptr, {u"two", u"three", u"four"}, u"two"},
      {"the last deleted", false, CB_DELETESTRING, 3, nullptr, {u"one", u"two", u"three"}, u"three"},
      {"one added", false, CB_ADDSTRING, 0, u"five", {u"one", u"two", u"three", u"four", u"five"}, u"five"},
      {"one inserted", false, CB_INSERTSTRING, 1, u"new", {u"one", u"new", u"two", u"three", u"four"}, u"two"},
      {"one inserted at the end", false, CB_INSERTSTRING, static_cast<WPARAM>(-1), u"new",
       {u"one", u"two", u"three", u"four", u"new"}, u"new"},
      {"one added in order", true, CB_ADDSTRING, 0, u"pear", {u"four", u"one", u"pear", u"three", u"two"}, u"pear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComboBox* combo = DroppedCombo({u"one", u"two", u"three", u"four"}, c.sorted);
    SendMessage(combo->Handle(), c.msg, c.index, str(c.text));
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(Rows(combo->ListHandle()), c.rows);
    ClickRow(combo, c.click);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), c.click);
    FreeObj(combo);
  }
}

TEST_F(OpenComboListTest, TheOpenListKeepsItsScrollAndHotRowAndStaysDownWhenEmptied) {
  Texts items;
  for (char16_t ch = u'a'; ch <= u't'; ++ch) items.push_back(String(1, ch));
  TComboBox* combo = DroppedCombo(items);
  combo->SetDroppedDown(false);
  combo->SetDropDownCount(8);
  combo->SetItemIndex(10);  // "k"
  combo->SetDroppedDown(true);
  const HWND list = combo->ListHandle();
  auto top = [&] { return SendMessage(list, LB_GETTOPINDEX, 0, 0); };
  auto hot = [&] { return SendMessage(list, LB_GETCURSEL, 0, 0); };
  const LRESULT topBefore = top();
  ASSERT_GT(topBefore, 0);  // scrolled to show "k"
  ASSERT_EQ(hot(), 10);
  // An item above the view goes: the rows stay where they were, the hot one follows its item.
  SendMessage(combo->Handle(), CB_DELETESTRING, 0, 0);
  EXPECT_EQ(top(), topBefore);
  EXPECT_EQ(hot(), 9);
  EXPECT_EQ(Rows(list)[static_cast<size_t>(hot())], u"k");
  SendMessage(combo->Handle(), CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
  EXPECT_EQ(hot(), 10);
  EXPECT_EQ(combo->ItemIndex(), 10);
  // Emptied, the open list stays down, empty, and shows the items added after.
  SendMessage(combo->Handle(), CB_RESETCONTENT, 0, 0);
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(Rows(list), Texts{});
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(hot(), -1);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->Items()->Add(u"new");
  EXPECT_EQ(Rows(combo->ListHandle()), Texts{u"new"});
  ClickRow(combo, u"new");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), u"new");
  FreeObj(combo);
}

// A list that filters as a person types: each key refills the open list (Clear, then Add),
// which stays down, shows the items that match and chooses the one clicked.
TEST_F(OpenComboListTest, AListRefilledAsAPersonTypesStaysDown) {
  auto* combo = Add<TComboBox>(form, u"Combo", 10, 10);
  struct Filter {
    TComboBox* combo;
    std::vector<String> events;
    void Change(TObject*) {
      const String typed = combo->Text();
      combo->Items()->Clear();
      for (const char16_t* s : {u"apple", u"apricot", u"banana", u"avocado"})
        if (String(s).rfind(typed, 0) == 0) combo->Items()->Add(s);
    }
    void Up(TObject*) { events.push_back(u"up"); }
    void Select(TObject*) { events.push_back(u"select " + combo->Text()); }
  } filter{combo, {}};
  combo->SetAutoComplete(false);
  combo->OnChange = TNotifyEvent(&filter, &Filter::Change);
  combo->OnCloseUp = TNotifyEvent(&filter, &Filter::Up);
  combo->OnSelect = TNotifyEvent(&filter, &Filter::Select);
  combo->SetFocus();
  combo->SetDroppedDown(true);
  ASSERT_TRUE(combo->DroppedDown());
  driver->TypeText(u"a");
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(Rows(combo->ListHandle()), (Texts{u"apple", u"apricot", u"avocado"}));
  driver->TypeText(u"p");
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(Rows(combo->ListHandle()), (Texts{u"apple", u"apricot"}));
  EXPECT_EQ(combo->Text(), u"ap");
  EXPECT_EQ(filter.events, std::vector<String>{});
  ClickRow(combo, u"apricot");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), u"apricot");
  EXPECT_EQ(filter.events, (std::vector<String>{u"up", u"select apricot"}));
  FreeObj(combo);
}

// The open list goes with the combo's window, as the platform closes it: the control hears it
// close, and its next window starts closed and drops down again on a click.
TEST_F(OpenComboListTest, TheOpenListClosesWhenTheWindowGoes) {
  struct Case {
    const char* name;
    std::function<void(TComboBox*)> windowGoes;
  };
  const Case cases[] = {
      {"the parent taken away and given back",
       [&](TComboBox* c) {
         c->SetParent(nullptr);
         EXPECT_FALSE(c->DroppedDown());
         c->SetParent(form);
       }},
      {"DestroyHandle", [](TComboBox* c) { c->DestroyHandle(); }},
      {"RecreateWnd", [](TComboBox* c) { c->RecreateWnd(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TComboBox* combo = DroppedCombo({u"one", u"two", u"three"});
    std::vector<String> events;
    struct Sink {
      std::vector<String>* events;
      void Down(TObject*) { events->push_back(u"down"); }
      void Up(TObject*) { events->push_back(u"up"); }
    } sink{&events};
    combo->OnDropDown = TNotifyEvent(&sink, &Sink::Down);
    combo->OnCloseUp = TNotifyEvent(&sink, &Sink::Up);
    k.windowGoes(combo);
    EXPECT_EQ(events, std::vector<String>{u"up"});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(IsWindowVisible(combo->ListHandle()));
    driver->PumpUntilIdle();
    driver->Click(combo);
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_TRUE(IsWindowVisible(combo->ListHandle()));
    ClickRow(combo, u"two");
    EXPECT_EQ(combo->Text(), u"two");
    EXPECT_EQ(events, (std::vector<String>{u"up", u"down", u"up"}));
    FreeObj(combo);
  }
  FreeObj(DroppedCombo({u"one"}));  // freed with its list down, as a form closing frees it
}

}  // namespace
