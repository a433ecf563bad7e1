// What code gives a control while its window is gone is what it reads then and what its next
// window shows; and a text set again is compared as the control would hold it.
#include <functional>

#include "FormsFixture.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

class WindowlessStateTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    panel = Add<TTestPanel>(form, u"P", 0, 0);
    panel->SetBounds(0, 0, 380, 280);
  }
  void TearDown() override {
    FreeObj(form);
    FormsFixture::TearDown();
  }
  TLogForm* form = nullptr;
  TTestPanel* panel = nullptr;
};

String Joined(TStrings* s) {
  String out = IntToStr(s->Count()) + u":";
  for (Integer i = 0; i < s->Count(); ++i) out += (i ? u"," : u"") + s->Strings(i);
  return out;
}

// A control made and given its first state with a window, changed while it has none, and
// what it reads.
struct Case {
  const char* name;
  std::function<TWinControl*(TWinControl* parent)> make;
  std::function<void(TWinControl*)> change;
  std::function<String(TWinControl*)> read;
  String expected;
};

template <class T>
T* Made(TWinControl* parent) {
  auto* c = New<T>(parent);
  c->SetParent(parent);
  c->HandleNeeded();
  return c;
}

TListBox* List(TWinControl* parent, std::initializer_list<const char16_t*> items, bool multi = false) {
  auto* l = Made<TListBox>(parent);
  l->SetMultiSelect(multi);
  for (const char16_t* s : items) l->Items()->Add(s);
  return l;
}

TComboBox* Combo(TWinControl* parent, std::initializer_list<const char16_t*> items) {
  auto* c = Made<TComboBox>(parent);
  for (const char16_t* s : items) c->Items()->Add(s);
  return c;
}

String ListRead(TWinControl* c) {
  auto* l = static_cast<TListBox*>(c);
  String sel;
  for (Integer i = 0; i < l->Items()->Count(); ++i) sel += l->Selected(i) ? u"1" : u"0";
  return Joined(l->Items()) + u" index " + IntToStr(l->ItemIndex()) + u" selected " + sel + u"/" +
         IntToStr(l->SelCount());
}

String ComboRead(TWinControl* c) {
  auto* b = static_cast<TComboBox*>(c);
  return Joined(b->Items()) + u" index " + IntToStr(b->ItemIndex()) + u" text " + b->Text();
}

String MemoRead(TWinControl* c) { return Joined(static_cast<TMemo*>(c)->Lines()); }

const Case kCases[] = {
    {"edit text",
     [](TWinControl* p) {
       auto* e = Made<TEdit>(p);
       e->SetText(u"first");
       return e;
     },
     [](TWinControl* c) { c->SetText(u"second"); }, [](TWinControl* c) { return c->Text(); }, u"second"},
    {"memo text",
     [](TWinControl* p) {
       auto* m = Made<TMemo>(p);
       m->SetText(u"a\r\nb");
       return m;
     },
     [](TWinControl* c) { c->SetText(u"x\r\ny\r\nz"); }, MemoRead, u"3:x,y,z"},
    {"memo lines added",
     [](TWinControl* p) {
       auto* m = Made<TMemo>(p);
       m->SetText(u"a\r\nb");
       return m;
     },
     [](TWinControl* c) { static_cast<TMemo*>(c)->Lines()->Add(u"c"); }, MemoRead, u"3:a,b,c"},
    {"list box item added",
     [](TWinControl* p) { return List(p, {u"one"}); },
     [](TWinControl* c) { static_cast<TListBox*>(c)->Items()->Add(u"two"); }, ListRead,
     u"2:one,two index -1 selected 00/0"},
    {"list box item deleted before the chosen one",
     [](TWinControl* p) {
       auto* l = List(p, {u"one", u"two", u"three"});
       l->SetItemIndex(2);
       return l;
     },
     [](TWinControl* c) { static_cast<TListBox*>(c)->Items()->Delete(0); }, ListRead,
     u"2:two,three index 1 selected 01/1"},
    {"list box item chosen",
     [](TWinControl* p) { return List(p, {u"one", u"two"}); },
     [](TWinControl* c) { static_cast<TListBox*>(c)->SetItemIndex(1); }, ListRead,
     u"2:one,two index 1 selected 01/1"},
    {"multi-select list box: item inserted before the selection, another selected",
     [](TWinControl* p) {
       auto* l = List(p, {u"a", u"b", u"c"}, true);
       l->SetSelected(1, true);
       return l;
     },
     [](TWinControl* c) {
       auto* l = static_cast<TListBox*>(c);
       l->Items()->Insert(0, u"z");
       l->SetSelected(3, true);
     },
     ListRead, u"4:z,a,b,c index 3 selected 0011/2"},
    {"combo box item added and chosen",
     [](TWinControl* p) {
       auto* b = Combo(p, {u"x"});
       b->SetItemIndex(0);
       return b;
     },
     [](TWinControl* c) {
       auto* b = static_cast<TComboBox*>(c);
       b->Items()->Add(u"y");
       b->SetItemIndex(1);
     },
     ComboRead, u"2:x,y index 1 text y"},
    {"combo box text",
     [](TWinControl* p) {
       auto* b = Combo(p, {u"x", u"y"});
       b->SetItemIndex(0);
       return b;
     },
     [](TWinControl* c) { c->SetText(u"free"); }, ComboRead, u"2:x,y index -1 text free"},
    {"combo box text of an item",
     [](TWinControl* p) { return Combo(p, {u"x", u"y"}); }, [](TWinControl* c) { c->SetText(u"y"); }, ComboRead,
     u"2:x,y index 1 text y"},
    {"drop-down list combo box text of an item, case aside",
     [](TWinControl* p) {
       auto* b = Combo(p, {u"x", u"y"});
       b->SetStyle(csDropDownList);
       return b;
     },
     [](TWinControl* c) {
       c->SetText(u"Y");
       c->SetText(u"none of them");  // refused, as by the window
     },
     ComboRead, u"2:x,y index 1 text y"},
    {"check box",
     [](TWinControl* p) {
       auto* b = Made<TCheckBox>(p);
       b->SetCaption(u"old");
       return b;
     },
     [](TWinControl* c) {
       static_cast<TCheckBox*>(c)->SetChecked(true);
       c->SetText(u"new");
     },
     [](TWinControl* c) { return c->Text() + (static_cast<TCheckBox*>(c)->Checked() ? u" checked" : u""); },
     u"new checked"},
};

// How the window goes and comes back.
struct Way {
  const char* name;
  std::function<void(TWinControl* c, TWinControl* parent)> take, giveBack;
};

const Way kWays[] = {
    {"parent taken away", [](TWinControl* c, TWinControl*) { c->SetParent(nullptr); },
     [](TWinControl* c, TWinControl* parent) { c->SetParent(parent); }},
    {"DestroyHandle", [](TWinControl* c, TWinControl*) { c->DestroyHandle(); },
     [](TWinControl* c, TWinControl*) { c->HandleNeeded(); }},
    // As a re-created parent's children: their windows go with the parent's and come back
    // with its new one.
    {"parent's window re-created", [](TWinControl*, TWinControl* parent) { parent->DestroyHandle(); },
     [](TWinControl*, TWinControl* parent) { parent->HandleNeeded(); }},
};

TEST_F(WindowlessStateTest, WhatCodeGivesWithoutAWindowIsReadThenAndShownByTheNextWindow) {
  for (const Way& way : kWays)
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      TWinControl* control = c.make(panel);
      way.take(control, panel);
      ASSERT_FALSE(control->HandleAllocated());
      c.change(control);
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "without a window";
      ASSERT_FALSE(control->HandleAllocated());
      way.giveBack(control, panel);
      ASSERT_TRUE(control->HandleAllocated());
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "with the window back";
      // The new window holds it: another re-creation keeps it.
      control->RecreateWnd();
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "after RecreateWnd";
      FreeObj(control);
    }
}

// An edit's window text itself, and its selection and undo starting over as with any text set.
TEST_F(WindowlessStateTest, AnEditsNewWindowTakesTheTextAsAnyTextSet) {
  auto* e = Made<TEdit>(panel);
  e->SetText(u"first");
  e->SetSelStart(3);
  e->SetSelLength(2);
  e->SetModified(true);
  e->DestroyHandle();
  e->SetText(u"x");
  e->HandleNeeded();
  TNativeState n;
  ASSERT_TRUE(GetNativeState(e->Handle(), &n));
  EXPECT_EQ(U8(n.Text), "x");
  EXPECT_EQ(n.SelStart, 0);
  EXPECT_EQ(n.SelLength, 0);
  EXPECT_FALSE(e->CanUndo());
  EXPECT_TRUE(e->Modified());  // the control's flag, as it read without the window
}

// A masked edit put out of the mask's shape by a message takes it back when code sets the same
// text; a text the control holds already changes nothing.
TEST_F(WindowlessStateTest, SettingTheSameTextBringsAMaskedEditBackToItsShape) {
  auto* e = Made<TMaskEdit>(panel);
  e->SetEditMask(u"00-00;1;_");
  e->SetText(u"");
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  SendMessage(e->Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"1x"));
  ASSERT_EQ(U8(e->Text()), "1x");
  e->SetText(u"1x");
  EXPECT_EQ(U8(e->Text()), "1_-__");

  // The same text again: no change told, the selection stays.
  struct TCounter {
    Integer count = 0;
    void Changed(TObject*) { ++count; }
  } changes;
  auto* plain = Made<TEdit>(panel);
  plain->SetText(u"same");
  plain->OnChange = TNotifyEvent(&changes, &TCounter::Changed);
  plain->SetSelStart(1);
  plain->SetSelLength(2);
  plain->SetText(u"same");
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(plain->SelStart(), 1);
  EXPECT_EQ(plain->SelLength(), 2);
  plain->SetText(u"other");
  EXPECT_EQ(changes.count, 1);
  // A text the mask shapes into the one held is the same text.
  auto* digits = Made<TMaskEdit>(panel);
  digits->SetEditMask(u"00-00;0;_");
  digits->SetText(u"1234");
  ASSERT_EQ(U8(digits->Text()), "12-34");
  digits->OnChange = TNotifyEvent(&changes, &TCounter::Changed);
  changes.count = 0;
  digits->SetText(u"1234");
  EXPECT_EQ(changes.count, 0);
}

}  // namespace
