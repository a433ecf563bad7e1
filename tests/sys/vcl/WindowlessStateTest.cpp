// What code gives a control while its window is gone is what it reads then and what its next
// window shows, as the same operations with the window give; and a text set again is compared
// as the control would hold it.
#include <functional>
#include <utility>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// Gives each test a shown form with a panel on it. The controls under test have the panel as owner
// and parent, so those a test does not free itself go when TearDown frees the form.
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
    // The form goes before the base fixture is torn down, the reverse of the order in SetUp.
    FreeObj(form);
    FormsFixture::TearDown();
  }
  TLogForm* form = nullptr;
  TTestPanel* panel = nullptr;
};

// Puts the count before the items, so an empty list reads "0:" and a list holding one empty string
// reads "1:".
String Joined(TStrings* s) {
  String out = IntToStr(s->Count()) + u":";
  for (Integer i = 0; i < s->Count(); ++i) out += (i ? u"," : u"") + s->Strings(i);
  return out;
}

// A control made and given its first state with a window, changed while it has none, and
// what it reads.
struct Case {
  const char* name;
  // Must return a control that has its window, since the first state is meant to be given to a
  // real one.
  std::function<TWinControl*(TWinControl* parent)> make;
  std::function<void(TWinControl*)> change;
  // Must not bring the window back: the test checks that the window is still missing after the
  // read.
  std::function<String(TWinControl*)> read;
  // One string serves all the ways and all the stages of the test, so a case cannot expect a
  // different result with a window than without.
  String expected;
};

// Sets the parent before asking for the handle, because a child window is created inside its
// parent's window. What the caller does afterwards therefore reaches a live window.
template <class T>
T* Made(TWinControl* parent) {
  auto* c = New<T>(parent);
  c->SetParent(parent);
  c->HandleNeeded();
  return c;
}

TListBox* List(TWinControl* parent, std::initializer_list<const char16_t*> items, bool multi = false) {
  auto* l = Made<TListBox>(parent);
  // Multi-select is settled before the items go in, so the list is filled in its final mode.
  l->SetMultiSelect(multi);
  for (const char16_t* s : items) l->Items()->Add(s);
  return l;
}

TComboBox* Combo(TWinControl* parent, std::initializer_list<const char16_t*> items,
                 TComboBoxStyle style = csDropDown, Integer chosen = -1) {
  auto* c = Made<TComboBox>(parent);
  c->SetStyle(style);
  for (const char16_t* s : items) c->Items()->Add(s);
  // Chosen last, once the items exist. The default of -1 leaves the control as it was made and
  // does not call the setter at all.
  if (chosen >= 0) c->SetItemIndex(chosen);
  return c;
}

TTabStrip* Strip(TWinControl* parent, std::initializer_list<const char16_t*> tabs, Integer chosen = -1) {
  auto* t = Made<TTabStrip>(parent);
  for (const char16_t* s : tabs) t->AddTab(s);
  if (chosen >= 0) t->SetTabIndex(chosen);
  return t;
}

// Shows the index, a 1 or 0 for each item and the selected count side by side, as in "index 1
// selected 01/1". The three come from separate properties, so a disagreement between them shows in
// the string.
String ListRead(TWinControl* c) {
  auto* l = static_cast<TListBox*>(c);
  String sel;
  for (Integer i = 0; i < l->Items()->Count(); ++i) sel += l->Selected(i) ? u"1" : u"0";
  return Joined(l->Items()) + u" index " + IntToStr(l->ItemIndex()) + u" selected " + sel + u"/" +
         IntToStr(l->SelCount());
}

// Index and text are both read because they can part: a drop-down combo box keeps its text after
// the chosen item is deleted, and then reads index -1.
String ComboRead(TWinControl* c) {
  auto* b = static_cast<TComboBox*>(c);
  return Joined(b->Items()) + u" index " + IntToStr(b->ItemIndex()) + u" text " + b->Text();
}

// A text and its selection, given with the window.
template <class T>
T* Selected(TWinControl* parent, const char16_t* text, Integer start, Integer length) {
  auto* e = Made<T>(parent);
  // The text goes in first, because setting a text drops the selection. The start comes before the
  // length, which is counted from it.
  e->SetText(text);
  e->SetSelStart(start);
  e->SetSelLength(length);
  return e;
}

// Works for edits and memos alike through TCustomEdit. An empty text leaves just the suffix with
// its leading space.
String EditRead(TWinControl* c) {
  return c->Text() + (static_cast<TCustomEdit*>(c)->Modified() ? u" modified" : u" unmodified");
}

TUpDown* UpDownAt(TWinControl* parent, Integer position) {
  auto* u = Made<TUpDown>(parent);
  // The range is left at its defaults, which the cases rely on as 0..100.
  u->SetPosition(position);
  return u;
}

// An up-down's changes in turn: 'n' its Min, 'x' its Max, 'p' its Position.
void UpDownSteps(TWinControl* c, std::initializer_list<std::pair<char, Integer>> steps) {
  // The order of the steps matters, since each limit clamps the position as it is set. From 50,
  // Min 60 lifts it to 60, Min 0 leaves it, Max 10 lowers it to 10, and Max 100 does not bring the
  // old value back.
  auto* u = static_cast<TUpDown*>(c);
  for (const auto& [what, value] : steps) {
    if (what == 'n') u->SetMin(value);
    else if (what == 'x') u->SetMax(value);
    else u->SetPosition(value);
  }
}

String UpDownRead(TWinControl* c) {
  auto* u = static_cast<TUpDown*>(c);
  return IntToStr(u->Position()) + u" in " + IntToStr(u->Min()) + u".." + IntToStr(u->Max());
}

String MemoRead(TWinControl* c) { return Joined(static_cast<TMemo*>(c)->Lines()); }

// Writes each tab as its text and image index, so "c/4" is tab c with image 4 and "/-1" marks a
// tab without one.
String StripRead(TWinControl* c) {
  auto* t = static_cast<TTabStrip*>(c);
  String out = IntToStr(t->TabCount()) + u":";
  for (Integer i = 0; i < t->TabCount(); ++i) out += (i ? u"," : u"") + t->Tab(i) + u"/" + IntToStr(t->TabImage(i));
  return out + u" index " + IntToStr(t->TabIndex());
}

TListBox* Listed(TWinControl* c) { return static_cast<TListBox*>(c); }
TComboBox* Boxed(TWinControl* c) { return static_cast<TComboBox*>(c); }

// Each case gives a name, a first state made with the window, the change, the reader and the
// string expected. The refusals are part of the table: a call the window would turn down must be
// turned down without it too.
const Case kCases[] = {
    {"edit text",
     [](TWinControl* p) {
       auto* e = Made<TEdit>(p);
       e->SetText(u"first");
       return e;
     },
     [](TWinControl* c) { c->SetText(u"second"); }, [](TWinControl* c) { return c->Text(); }, u"second"},
    {"edit text set: unmodified",
     [](TWinControl* p) {
       auto* e = Made<TEdit>(p);
       e->SetText(u"first");
       // Marked modified first, so that the text set later has a flag to clear.
       e->SetModified(true);
       return e;
     },
     [](TWinControl* c) { c->SetText(u"second"); }, EditRead, u"second unmodified"},
    {"edit made unmodified",
     [](TWinControl* p) {
       auto* e = Made<TEdit>(p);
       e->SetModified(true);
       return e;
     },
     [](TWinControl* c) { static_cast<TEdit*>(c)->SetModified(false); }, EditRead, u" unmodified"},
    {"edit selection cleared",
     [](TWinControl* p) { return Selected<TEdit>(p, u"abcdef", 1, 3); },
     [](TWinControl* c) { static_cast<TEdit*>(c)->ClearSelection(); }, EditRead, u"aef modified"},
    {"read-only edit selection cleared: refused",
     [](TWinControl* p) {
       // The selection is made before the edit turns read-only, so the refusal comes from the
       // read-only state and not from having nothing selected.
       auto* e = Selected<TEdit>(p, u"abcdef", 1, 3);
       e->SetReadOnly(true);
       return e;
     },
     [](TWinControl* c) { static_cast<TEdit*>(c)->ClearSelection(); }, EditRead, u"abcdef unmodified"},
    {"edit text set, then the selection cleared: none left",
     [](TWinControl* p) { return Selected<TEdit>(p, u"abcdef", 1, 3); },
     [](TWinControl* c) {
       // The new text takes the old selection with it. Were the range 1 to 4 still kept, the
       // clearing would cut "yz" out of "xyz".
       c->SetText(u"xyz");
       static_cast<TEdit*>(c)->ClearSelection();
     },
     EditRead, u"xyz unmodified"},
    {"memo selection over a line break cleared",
     [](TWinControl* p) { return Selected<TMemo>(p, u"ab\r\ncd", 1, 4); },
     [](TWinControl* c) { static_cast<TMemo*>(c)->ClearSelection(); }, EditRead, u"ad modified"},
    {"up-down position, then a range that leaves it out", [](TWinControl* p) { return UpDownAt(p, 0); },
     [](TWinControl* c) { UpDownSteps(c, {{'p', 28}, {'x', 21}}); }, UpDownRead, u"21 in 0..21"},
    {"up-down range narrowed and widened again", [](TWinControl* p) { return UpDownAt(p, 50); },
     [](TWinControl* c) { UpDownSteps(c, {{'n', 60}, {'n', 0}, {'x', 10}, {'x', 100}}); }, UpDownRead,
     u"10 in 0..100"},
    {"up-down range reversed", [](TWinControl* p) { return UpDownAt(p, 50); },
     [](TWinControl* c) { UpDownSteps(c, {{'n', -5}, {'x', -20}}); }, UpDownRead, u"-5 in -5..-20"},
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
       // Chooses "three" at index 2. Deleting item 0 must carry the choice along to index 1, not
       // leave it on a place past the end.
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
       // Moves the selected "b" from index 1 to 2. Selecting index 3 afterwards adds "c", which
       // gives 0011 and makes 3 the current index.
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
       // Starts from a chosen item, so that the free text has an index to reset to -1.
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
       // Matches the item "y" without regard to case, and the text then reads as the item is
       // spelled, not as it was given.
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
    {"tab strip: a tab added, chosen and given an image",
     [](TWinControl* p) { return Strip(p, {u"a", u"b"}); },
     [](TWinControl* c) {
       auto* t = static_cast<TTabStrip*>(c);
       t->AddTab(u"c");
       // Index 2 exists just because of the tab added a line earlier, so the tabs must already be
       // counted without a window.
       t->SetTabIndex(2);
       t->SetTabImage(2, 4);
       t->SetTabIndex(3);  // refused
     },
     StripRead, u"3:a/-1,b/-1,c/4 index 2"},
    {"tab strip: no tab chosen",
     [](TWinControl* p) { return Strip(p, {u"a", u"b"}, 1); },
     [](TWinControl* c) {
       auto* t = static_cast<TTabStrip*>(c);
       t->SetTabIndex(-1);
       t->SetTabIndex(-2);  // refused
     },
     StripRead, u"2:a/-1,b/-1 index -1"},
    {"tab strip: the chosen tab deleted",
     [](TWinControl* p) { return Strip(p, {u"a", u"b"}, 1); },
     [](TWinControl* c) { static_cast<TTabStrip*>(c)->DeleteTab(1); }, StripRead, u"1:a/-1 index -1"},
    {"tab strip: the chosen tab and one before it deleted, another chosen",
     [](TWinControl* p) { return Strip(p, {u"a", u"b", u"c", u"d"}, 2); },
     [](TWinControl* c) {
       auto* t = static_cast<TTabStrip*>(c);
       // The chosen "c" moves from index 2 to 1 when "a" goes. The next deletion then hits "c"
       // itself and leaves b and d with none chosen, so the image and the new choice at index 1
       // both belong to "d".
       t->DeleteTab(0);
       t->DeleteTab(1);
       t->SetTabImage(1, 2);
       t->SetTabIndex(1);
     },
     StripRead, u"2:b/-1,d/2 index 1"},
    {"drop-down list combo box emptied",
     [](TWinControl* p) { return Combo(p, {u"x", u"y"}, csDropDownList, 1); },
     [](TWinControl* c) { Boxed(c)->Items()->Clear(); }, ComboRead, u"0: index -1 text "},
    {"drop-down list combo box: its chosen item deleted",
     [](TWinControl* p) { return Combo(p, {u"x", u"y"}, csDropDownList, 1); },
     [](TWinControl* c) { Boxed(c)->Items()->Delete(1); }, ComboRead, u"1:x index -1 text "},
    {"owner-drawn combo box: an item before the chosen one deleted",
     [](TWinControl* p) { return Combo(p, {u"x", u"y"}, csOwnerDrawFixed, 1); },
     [](TWinControl* c) { Boxed(c)->Items()->Delete(0); }, ComboRead, u"1:y index 0 text y"},
    {"drop-down combo box: its chosen item deleted, the text kept, another item matching it",
     [](TWinControl* p) { return Combo(p, {u"APPLE", u"apple"}, csDropDown, 0); },
     [](TWinControl* c) { Boxed(c)->Items()->Delete(0); }, ComboRead, u"1:apple index -1 text APPLE"},
    {"drop-down combo box: emptied, the text kept",
     [](TWinControl* p) { return Combo(p, {u"x", u"y"}, csDropDown, 1); },
     [](TWinControl* c) { Boxed(c)->Items()->Clear(); }, ComboRead, u"0: index -1 text y"},
    {"combo box given the text it holds",
     [](TWinControl* p) { return Combo(p, {u"B", u"a", u"b"}, csDropDown, 2); },
     [](TWinControl* c) { c->SetText(u"b"); }, ComboRead, u"3:B,a,b index 2 text b"},
    {"combo box with a free text made a drop-down list",
     [](TWinControl* p) {
       auto* b = Combo(p, {u"x", u"y"});
       // No item matches this text. A drop-down list can show nothing but an item, so the change
       // of style leaves it with an empty text and index -1.
       b->SetText(u"free");
       return b;
     },
     [](TWinControl* c) { Boxed(c)->SetStyle(csDropDownList); }, ComboRead, u"2:x,y index -1 text "},
    {"combo box with a chosen item made a drop-down list",
     [](TWinControl* p) { return Combo(p, {u"x", u"y"}, csDropDown, 1); },
     [](TWinControl* c) { Boxed(c)->SetStyle(csDropDownList); }, ComboRead, u"2:x,y index 1 text y"},
    {"list box item chosen, then made multi-select",
     [](TWinControl* p) { return List(p, {u"a", u"b", u"c"}); },
     [](TWinControl* c) {
       // In single-select mode the choice is just an index. The switch to multi-select must turn
       // it into a selected item, or the flags would read 000.
       Listed(c)->SetItemIndex(2);
       Listed(c)->SetMultiSelect(true);
     },
     ListRead, u"3:a,b,c index 2 selected 001/1"},
    {"multi-select list box item chosen, then made single-select",
     [](TWinControl* p) { return List(p, {u"a", u"b", u"c"}, true); },
     [](TWinControl* c) {
       // The reverse switch: the current index of the multi-select list has to become the single
       // choice.
       Listed(c)->SetItemIndex(1);
       Listed(c)->SetMultiSelect(false);
     },
     ListRead, u"3:a,b,c index 1 selected 010/1"},
    {"list box sorted, items equal but for case keeping their order",
     [](TWinControl* p) { return List(p, {u"b", u"B", u"a", u"A", u"\u00e9", u"E"}); },
     [](TWinControl* c) {
       // Sorting puts a before A and b before B, as they were added. The "a" added next goes after
       // its equals, which gives a,A,a.
       Listed(c)->SetSorted(true);
       Listed(c)->Items()->Add(u"a");
     },
     ListRead, u"7:a,A,a,b,B,E,\u00e9 index -1 selected 0000000/0"},
};

// How the window goes and comes back; the first keeps it, for the same operations with a window.
struct Way {
  const char* name;
  // take removes the window after the first state is given, and giveBack must leave the control
  // with a window again. Both get the panel, because one way works on the parent instead of the
  // control.
  std::function<void(TWinControl* c, TWinControl* parent)> take, giveBack;
};

// The entry that does nothing must stay first, since kWithItsWindow refers to it by its place.
const Way kWays[] = {
    {"with its window", [](TWinControl*, TWinControl*) {}, [](TWinControl*, TWinControl*) {}},
    {"parent taken away", [](TWinControl* c, TWinControl*) { c->SetParent(nullptr); },
     [](TWinControl* c, TWinControl* parent) { c->SetParent(parent); }},
    {"DestroyHandle", [](TWinControl* c, TWinControl*) { c->DestroyHandle(); },
     [](TWinControl* c, TWinControl*) { c->HandleNeeded(); }},
    // As a re-created parent's children: their windows go with the parent's and come back
    // with its new one.
    {"parent's window re-created", [](TWinControl*, TWinControl* parent) { parent->DestroyHandle(); },
     [](TWinControl*, TWinControl* parent) { parent->HandleNeeded(); }},
};
const Way& kWithItsWindow = kWays[0];

// Runs every case in every way. The same string is checked after the change, with the window back,
// after a re-creation, without a window once more and with a last new one, so state that survives
// just one trip is caught.
TEST_F(WindowlessStateTest, WhatCodeGivesWithoutAWindowIsReadThenAndShownByTheNextWindow) {
  for (const Way& way : kWays)
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      // Compares addresses, not names, so the loop has to take the ways by reference; a copy would
      // never equal the table's entry.
      const bool windowless = &way != &kWithItsWindow;
      TWinControl* control = c.make(panel);
      way.take(control, panel);
      // Stops here if the way did not do its work, because the rest would then pass while testing
      // the wrong path.
      ASSERT_EQ(control->HandleAllocated(), !windowless);
      c.change(control);
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "after the change";
      // Neither the change nor the read may have created a window behind the test's back.
      ASSERT_EQ(control->HandleAllocated(), !windowless);
      way.giveBack(control, panel);
      ASSERT_TRUE(control->HandleAllocated());
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "with the window back";
      // The new window holds it: another re-creation keeps it, and so does the next time
      // the window goes.
      control->RecreateWnd();
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "after RecreateWnd";
      // This time the state comes from a window that was itself filled from kept state, not from
      // the one the case was made with.
      control->DestroyHandle();
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "without the window again";
      control->HandleNeeded();
      EXPECT_EQ(U8(c.read(control)), U8(c.expected)) << "with a window again";
      FreeObj(control);
    }
}

// Items a variable owner-drawn list or combo box takes while it has no window are measured
// when the window comes, as items added to the window are; a list made so measures its items,
// and one made a plain list again has one height for all.
TEST_F(WindowlessStateTest, VariableOwnerDrawnItemsAreMeasuredWhenTheirWindowComes) {
  // Answers 40 for any item and notes each request, so the tests can check the heights and also
  // how often they were asked for.
  struct TMeasure {
    std::vector<Integer> asked;
    void Measure(TWinControl*, Integer index, Integer& height) {
      asked.push_back(index);
      height = 40;
    }
  };
  // Asks the window for each item's height with the message passed in, because list boxes and
  // combo boxes use different ones. The control must have its window by then.
  auto heights = [](TCustomListControl* c, UINT get) {
    String out;
    for (Integer i = 0; i < c->Items()->Count(); ++i)
      out += (i ? u"," : u"") + IntToStr(static_cast<Integer>(SendMessage(c->Handle(), get, static_cast<WPARAM>(i), 0)));
    return out;
  };
  for (const Way& way : kWays)
    for (bool combo : {false, true}) {
      SCOPED_TRACE(std::string(combo ? "combo box, " : "list box, ") + way.name);
      TMeasure sink;
      TCustomListControl* c = nullptr;
      if (combo) {
        c = Combo(panel, {}, csOwnerDrawVariable);
      } else {
        TListBox* l = List(panel, {});
        l->SetStyle(lbOwnerDrawVariable);
        c = l;
      }
      // Attached before the first item is added, so that "one" is already measured by this
      // handler.
      c->OnMeasureItem = TMeasureItemEvent(&sink, &TMeasure::Measure);
      const UINT get = combo ? CB_GETITEMHEIGHT : LB_GETITEMHEIGHT;
      c->Items()->Add(u"one");
      way.take(c, panel);
      // One item goes behind and one in front of the item already measured, so its height has to
      // move with it from index 0 to 1.
      c->Items()->Add(u"two");
      c->Items()->Insert(0, u"zero");
      way.giveBack(c, panel);
      EXPECT_EQ(U8(heights(c, get)), "40,40,40");
      // Three requests for three items: "one" is not measured again when the window comes back,
      // although the other two may be measured just then.
      EXPECT_EQ(sink.asked.size(), 3u);
      c->RecreateWnd();
      EXPECT_EQ(U8(heights(c, get)), "40,40,40");
      EXPECT_EQ(sink.asked.size(), 3u) << "measured once";
      if (combo) {
        // The open list's rows are as high as their items.
        auto* box = static_cast<TComboBox*>(c);
        // The list is opened before the item is added, so the new row has to be measured and laid
        // out while it is showing.
        box->SetDroppedDown(true);
        box->Items()->Add(u"three");
        TRect row;
        // Row 3 is the new fourth item. With three rows of 40 above it, its top is at 120.
        SendMessage(box->ListHandle(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
        EXPECT_EQ(row.Top, 120);
        EXPECT_EQ(row.Height(), 40);
        box->SetDroppedDown(false);
      }
      FreeObj(c);
    }
  auto* list = List(panel, {u"a", u"b"});
  TMeasure sink;
  list->OnMeasureItem = TMeasureItemEvent(&sink, &TMeasure::Measure);
  // The items are already there when the style changes, so it is the change itself that must have
  // them measured.
  list->SetStyle(lbOwnerDrawVariable);
  EXPECT_EQ(U8(heights(list, LB_GETITEMHEIGHT)), "40,40");
  list->SetStyle(lbStandard);
  // A plain list has a single height, so the 40s measured before must not outlive this setting.
  list->SetItemHeight(20);
  EXPECT_EQ(U8(heights(list, LB_GETITEMHEIGHT)), "20,20");
}

// A tab's highlight given without a window shows in the next one.
TEST_F(WindowlessStateTest, ATabHighlightedWithoutAWindowShowsInTheNext) {
  auto* t = Strip(panel, {u"a", u"b"});
  t->DestroyHandle();
  t->SetTabHighlighted(1, true);
  EXPECT_FALSE(t->HandleAllocated());
  // The strip has tabs 0 and 1, so index 2 is out of range. The check has to work on the kept
  // tabs, as there is no window to refuse it.
  EXPECT_THROW(t->SetTabHighlighted(2, true), EListError);
  t->HandleNeeded();
  TCITEM item;
  item.mask = TCIF_STATE;
  // Limits the answer to the highlight bit, so other state bits cannot disturb the comparison
  // below.
  item.dwStateMask = TCIS_HIGHLIGHTED;
  ASSERT_EQ(SendMessage(t->Handle(), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(item.dwState, TCIS_HIGHLIGHTED);
}

// An edit's window text itself, and its selection and undo starting over as with any text set.
TEST_F(WindowlessStateTest, AnEditsNewWindowTakesTheTextAsAnyTextSet) {
  auto* e = Made<TEdit>(panel);
  e->SetText(u"first");
  // Selects the last two characters of "first", a range that would lie wholly outside the new text
  // "x".
  e->SetSelStart(3);
  e->SetSelLength(2);
  e->SetModified(true);
  e->DestroyHandle();
  e->SetText(u"x");
  e->HandleNeeded();
  TNativeState n;
  // Reads the state through the window handle instead of the edit's properties, so values the edit
  // merely remembers would not satisfy the checks.
  ASSERT_TRUE(GetNativeState(e->Handle(), &n));
  EXPECT_EQ(U8(n.Text), "x");
  EXPECT_EQ(n.SelStart, 0);
  EXPECT_EQ(n.SelLength, 0);
  EXPECT_FALSE(e->CanUndo());
  EXPECT_FALSE(e->Modified());  // a text set is unmodified, as with the window
}

// A selection cleared without a window is told and leaves the caret and an undo step, as the
// window's clearing does.
TEST_F(WindowlessStateTest, ASelectionClearedWithoutAWindowIsToldAndUndone) {
  struct TCounter {
    Integer count = 0;
    void Changed(TObject*) { ++count; }
  } changes;
  auto* e = Selected<TEdit>(panel, u"abcdef", 1, 3);
  // Attached after the text and selection are set up, so the count starts with the clearing
  // itself.
  e->OnChange = TNotifyEvent(&changes, &TCounter::Changed);
  e->DestroyHandle();
  // Removes "bcd" and leaves "aef" with the caret at 1, where the selection began.
  e->ClearSelection();
  EXPECT_EQ(changes.count, 1);
  e->ClearSelection();  // nothing selected now
  EXPECT_EQ(changes.count, 1);
  e->HandleNeeded();
  EXPECT_EQ(U8(e->Text()), "aef");
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 0);
  ASSERT_TRUE(e->CanUndo());
  // The step was made without a window but is undone with one, so the new window must have been
  // handed the removed text.
  e->Undo();
  EXPECT_EQ(U8(e->Text()), "abcdef");
}

// An edit or memo without its window undoes the step it keeps, and undoes that undo, as the
// same steps with the window do: the same text, selection, Modified and whether it can undo.
TEST_F(WindowlessStateTest, UndoWithoutAWindowIsTheWindowsUndo) {
  struct UndoCase {
    const char* name;
    std::function<TCustomEdit*(TWinControl* parent)> make;
    std::function<void(TCustomEdit*)> edit;  // before the window goes (the window kept: all of it with it)
    // Runs on both controls; its name fits the second, which has no window at this point.
    std::function<void(TCustomEdit*)> windowless;
  };
  auto clear = [](TCustomEdit* e) { e->ClearSelection(); };
  auto none = [](TCustomEdit*) {};
  const UndoCase cases[] = {
      {"all of the text cleared with the window",
       [](TWinControl* p) { return Selected<TEdit>(p, u"a", 0, 1); }, clear, none},
      {"edit selection cleared without the window",
       [](TWinControl* p) { return Selected<TEdit>(p, u"abcdef", 1, 3); }, none, clear},
      {"memo selection over a line break cleared without the window",
       [](TWinControl* p) { return Selected<TMemo>(p, u"ab\r\ncd", 1, 4); }, none, clear},
      {"typed with the window",
       [](TWinControl* p) { return Selected<TEdit>(p, u"abc", 1, 1); },
       [](TCustomEdit* e) {
         // Types over the selected "b", so the step to undo both removes and inserts text.
         for (Char c : String(u"xy")) SendMessage(e->Handle(), WM_CHAR, c, 0);
       },
       none},
      {"text set without the window: nothing to undo",
       [](TWinControl* p) { return Selected<TEdit>(p, u"abc", 0, 1); }, clear,
       [](TCustomEdit* e) { e->SetText(u"new"); }},
      {"undo emptied without the window",
       [](TWinControl* p) { return Selected<TEdit>(p, u"abc", 0, 1); }, clear,
       [](TCustomEdit* e) { e->ClearUndo(); }},
      {"read-only: refused",
       [](TWinControl* p) { return Selected<TEdit>(p, u"abc", 0, 1); }, clear,
       [](TCustomEdit* e) { e->SetReadOnly(true); }},
  };
  // Gathers all that the two runs are compared by. Reading the selection can create a window, so a
  // caller that wants to go on without one has to destroy it again.
  auto state = [](TCustomEdit* e) {
    // The text, Modified and the undo step first: the selection is read with a window.
    String out = EditRead(e) + (e->CanUndo() ? u" can undo" : u" cannot undo");
    return out + u" sel " + IntToStr(e->SelStart()) + u"+" + IntToStr(e->SelLength());
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCustomEdit* with = c.make(panel);
    c.edit(with);
    c.windowless(with);
    with->Undo();
    const String undone = state(with);
    // A second undo reverses the first, since the edit keeps a single step and swaps it.
    with->Undo();
    const String redone = state(with);

    TCustomEdit* without = c.make(panel);
    c.edit(without);
    without->DestroyHandle();
    c.windowless(without);
    without->Undo();
    // Undo itself must work on the kept state and not fetch a window to do the job.
    ASSERT_FALSE(without->HandleAllocated());
    EXPECT_EQ(U8(state(without)), U8(undone));
    // The state read above may have made a window, so it is taken away again before the second
    // undo.
    without->DestroyHandle();
    without->Undo();
    EXPECT_EQ(U8(state(without)), U8(redone));
    FreeObj(with);
    FreeObj(without);
  }
}

// A text set without the window ends the undo step, as WM_SETTEXT does with it: a text that went
// away and came back is a text set, with nothing to undo and nothing selected, with or without
// a window made later.
TEST_F(WindowlessStateTest, ATextSetWithoutAWindowEndsTheUndoStep) {
  // Covers edits and memos, each with the window made again before the checks and with none.
  for (bool memo : {false, true})
    for (bool windowLater : {false, true}) {
      SCOPED_TRACE(std::string(memo ? "memo" : "edit") + (windowLater ? ", a window later" : ""));
      TCustomEdit* e = memo ? static_cast<TCustomEdit*>(Selected<TMemo>(panel, u"ab", 0, 2))
                            : static_cast<TCustomEdit*>(Selected<TEdit>(panel, u"ab", 0, 2));
      // Replaces the selected "ab" with "x", which leaves a step to undo. The next message selects
      // that "x", so there is also a selection to lose.
      SendMessage(e->Handle(), WM_CHAR, u'x', 0);
      SendMessage(e->Handle(), EM_SETSEL, 0, 1);
      e->DestroyHandle();
      // The text goes to "zz" and back to the "x" the window last held. Comparing the final text
      // with the old one would find no change, yet the undo step and the selection must still be
      // gone.
      e->SetText(u"zz");
      e->SetText(u"x");
      if (windowLater) e->HandleNeeded();
      EXPECT_FALSE(e->CanUndo());
      e->Undo();
      e->ClearSelection();  // the selection went with the text set
      EXPECT_EQ(U8(e->Text()), "x");
      // Checked before the selection is read, because that read may create a window.
      EXPECT_EQ(e->HandleAllocated(), windowLater);
      EXPECT_EQ(e->SelStart(), 0);
      EXPECT_EQ(e->SelLength(), 0);
      EXPECT_FALSE(e->CanUndo());
      FreeObj(e);
    }
}

// A masked edit put out of the mask's shape by a message takes it back when code sets the same
// text; a text the control holds already changes nothing.
TEST_F(WindowlessStateTest, SettingTheSameTextBringsAMaskedEditBackToItsShape) {
  auto* e = Made<TMaskEdit>(panel);
  e->SetEditMask(u"00-00;1;_");
  e->SetText(u"");
  SendMessage(e->Handle(), EM_SETSEL, 0, -1);
  // The replacement goes straight to the window and not through the mask, so the edit now holds
  // "1x", a text that does not fit the mask.
  SendMessage(e->Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"1x"));
  ASSERT_EQ(U8(e->Text()), "1x");
  // The text equals the one held, but it must still be shaped: the 1 fills the first place, the x
  // is refused and the rest stay blank.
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
  // A selection in the middle of the text would be lost if the equal text were really set again.
  plain->SetSelStart(1);
  plain->SetSelLength(2);
  plain->SetText(u"same");
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(plain->SelStart(), 1);
  EXPECT_EQ(plain->SelLength(), 2);
  // A different text does raise the count, which shows that the handler was attached and the 0
  // above means something.
  plain->SetText(u"other");
  EXPECT_EQ(changes.count, 1);
  // A text the mask shapes into the one held is the same text.
  auto* digits = Made<TMaskEdit>(panel);
  digits->SetEditMask(u"00-00;0;_");
  digits->SetText(u"1234");
  ASSERT_EQ(U8(digits->Text()), "12-34");
  digits->OnChange = TNotifyEvent(&changes, &TCounter::Changed);
  // The counter is shared with the plain edit and stands at 1, so it starts over here.
  changes.count = 0;
  // "1234" differs from the held "12-34" as given and equals it once shaped, so the comparison has
  // to come after the mask is applied.
  digits->SetText(u"1234");
  EXPECT_EQ(changes.count, 0);
}

}  // namespace
