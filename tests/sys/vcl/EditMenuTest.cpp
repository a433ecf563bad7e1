// An edit's, a memo's and an editable combo box's own context menu: opened by the right button
// at the pointer and by Shift+F10 or the menu key at the caret, its items enabled as the field
// allows, each chosen by the pointer or its letter and acting as its key; and Alt+Backspace,
// the second Undo key.
#include <functional>
#include <string>
#include <vector>

#include "FormsFixture.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsEditMenu.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

namespace {

struct TChanges {
  Integer count = 0;
  void Changed(TObject*) { ++count; }
};

class EditMenuTest : public ShownFormFixture {
 public:
  void TearDown() override {
    CloseActivePopupMenu();
    GuiBackend().SetClipboardText(String());
    ShownFormFixture::TearDown();
  }
  // A focused field of the text with [start, start + length) selected.
  template <class T>
  T* Field(const String& text, Integer start, Integer length) {
    auto* e = Add<T>(form, u"", 10, 10);
    e->SetBounds(10, 10, 200, 80);
    e->SetText(text);
    e->SetFocus();
    SendMessage(e->Handle(), EM_SETSEL, start, start + length);
    return e;
  }
  // Opens the context menu as a person does: "mouse" (the right button at 5, 6), "Shift+F10"
  // or "Apps"; answers where it should show.
  TPoint Open(TWinControl* e, const String& how) {
    if (how == u"mouse") {
      driver->MouseDown(e, TPoint{5, 6}, mbRight);
      driver->MouseUp(e, TPoint{5, 6}, mbRight);
      driver->PumpUntilIdle();
      return e->ClientToScreen(TPoint{5, 6});
    }
    driver->PressKey(how == u"Apps" ? VK_APPS : VK_F10, how == u"Apps" ? 0 : ssShift);
    driver->PumpUntilIdle();
    if (auto* edit = dynamic_cast<TCustomEdit*>(e)) {
      const TRect caret = edit->CaretRect();
      return e->ClientToScreen(TPoint{caret.Left, caret.Bottom});
    }
    const HWND part = static_cast<TCustomComboBox*>(e)->EditHandle();
    const TRect caret = TEditLineView(part, e->Font()->LogFont()).CaretRect();
    TPoint pt{caret.Left, caret.Bottom};
    ::ClientToScreen(part, &pt);
    return pt;
  }
  // A letter key as the keyboard gives it, its character with the key-down; with Shift, the
  // capital.
  void PressLetter(Char lower, bool shift) {
    const auto upper = static_cast<Char>(lower - 32);
    driver->PressKey(upper, shift ? ssShift : 0, String(1, shift ? upper : lower));
  }
  // The open menu's items without their letters, "+" after an enabled one.
  static String Items(TMenu* menu) {
    String s;
    for (Integer i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* item = menu->Items()->Items(i);
      s += (i ? u"," : u"") + StripHotkey(item->Caption()) + (item->Enabled() && !item->IsLine() ? u"+" : u"");
    }
    return s;
  }
  // The field with "z" typed at the caret: a step to undo.
  static TCustomEdit* Typed(TCustomEdit* e) {
    SendMessage(e->Handle(), WM_CHAR, u'z', 0);
    return e;
  }
  static String Sel(TCustomEdit* e) { return IntToStr(e->SelStart()) + u"+" + IntToStr(e->SelLength()); }
};

TEST_F(EditMenuTest, ItemsAreEnabledAsTheFieldAllowsAndTheMenuShowsWhereAsked) {
  struct Case {
    const char* name;
    std::function<TCustomEdit*(EditMenuTest*)> make;
    const char16_t* clipboard;
    const char16_t* how;
    const char16_t* items;
  };
  const Case cases[] = {
      {"edit, part selected",
       [](EditMenuTest* t) { return t->Field<TEdit>(u"abcdef", 1, 2); }, u"XY", u"mouse",
       u"Zpět,-,Vyjmout+,Kopírovat+,Vložit+,Odstranit+,-,Vybrat vše+"},
      {"edit, nothing selected, an undo step, an empty clipboard",
       [](EditMenuTest* t) { return Typed(t->Field<TEdit>(u"abcdef", 2, 0)); },
       u"", u"Shift+F10", u"Zpět+,-,Vyjmout,Kopírovat,Vložit,Odstranit,-,Vybrat vše+"},
      {"memo, all selected",
       [](EditMenuTest* t) { return t->Field<TMemo>(u"ab\r\ncd", 0, 6); }, u"XY", u"Apps",
       u"Zpět,-,Vyjmout+,Kopírovat+,Vložit+,Odstranit+,-,Vybrat vše"},
      {"memo, empty",
       [](EditMenuTest* t) { return t->Field<TMemo>(u"", 0, 0); }, u"XY", u"mouse",
       u"Zpět,-,Vyjmout,Kopírovat,Vložit+,Odstranit,-,Vybrat vše"},
      {"read-only edit with an undo step from before",
       [](EditMenuTest* t) {
         TCustomEdit* e = Typed(t->Field<TEdit>(u"abcdef", 0, 0));
         e->SetReadOnly(true);
         SendMessage(e->Handle(), EM_SETSEL, 1, 3);
         return e;
       },
       u"XY", u"Shift+F10", u"Zpět,-,Vyjmout,Kopírovat+,Vložit,Odstranit,-,Vybrat vše+"},
      {"password edit",
       [](EditMenuTest* t) {
         auto* e = t->Field<TEdit>(u"abcdef", 1, 2);
         e->SetPasswordChar(u'*');
         return e;
       },
       u"XY", u"mouse", u"Zpět,-,Vyjmout,Kopírovat,Vložit+,Odstranit+,-,Vybrat vše+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuiBackend().SetClipboardText(c.clipboard);
    TCustomEdit* e = c.make(this);
    const TPoint at = Open(e, c.how);
    auto* menu = dynamic_cast<TEditMenu*>(ActivePopupMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(U8(Items(menu)), U8(c.items));
    EXPECT_EQ(menu->PopupPoint(), at);
    EXPECT_EQ(menu->PopupComponent, e);
    EXPECT_TRUE(e->Focused());
    CloseActivePopupMenu();
    FreeObj(e);
  }
}

// Each item, chosen by the pointer or by its letter (alone or with Shift, as the platform's
// menu takes it), does what its key does: the same text, selection and clipboard, one undo
// step that gives back the text before it, Modified and OnChange for a change only.
TEST_F(EditMenuTest, EachItemChosenByPointerOrLetterActsAsItsKey) {
  struct Case {
    const char16_t* item;
    Char letter;
    bool memo;
    const char16_t* text;  // after the item
    const char16_t* sel;
    const char16_t* clipboard;
    bool changes;
  };
  // The edit holds "abcdef" with "bc" selected, the memo "a\r\nbcd" with "\r\nb"; the
  // clipboard "XY". Undo first types "Q" over the selection.
  const Case cases[] = {
      {u"Zpět", u'z', false, u"abcdef", u"1+2", u"XY", true},
      {u"Vyjmout", u'm', false, u"adef", u"1+0", u"bc", true},
      {u"Kopírovat", u'k', false, u"abcdef", u"1+2", u"bc", false},
      {u"Vložit", u'l', false, u"aXYdef", u"3+0", u"XY", true},
      {u"Odstranit", u'o', false, u"adef", u"1+0", u"XY", true},
      {u"Vybrat vše", u'v', false, u"abcdef", u"0+6", u"XY", false},
      {u"Zpět", u'z', true, u"a\r\nbcd", u"1+3", u"XY", true},
      {u"Vyjmout", u'm', true, u"acd", u"1+0", u"\r\nb", true},
      {u"Vložit", u'l', true, u"aXYcd", u"3+0", u"XY", true},
      {u"Odstranit", u'o', true, u"acd", u"1+0", u"XY", true},
      {u"Vybrat vše", u'v', true, u"a\r\nbcd", u"0+6", u"XY", false},
  };
  for (const char16_t* by : {u"pointer", u"letter", u"Shift+letter"})
    for (const Case& c : cases) {
      SCOPED_TRACE(U8(c.item) + (c.memo ? " memo " : " edit ") + U8(by));
      GuiBackend().SetClipboardText(u"XY");
      TCustomEdit* e = c.memo ? static_cast<TCustomEdit*>(Field<TMemo>(u"a\r\nbcd", 1, 3))
                              : static_cast<TCustomEdit*>(Field<TEdit>(u"abcdef", 1, 2));
      const String before = e->Text();
      if (String(c.item) == u"Zpět") driver->TypeText(u"Q");
      e->SetModified(false);
      TChanges changes;
      e->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
      const Integer beeps = driver->Beeps();
      Open(e, String(by) == u"pointer" ? u"mouse" : u"Shift+F10");
      if (String(by) == u"pointer")
        ASSERT_TRUE(ChooseActivePopupItem(c.item));
      else
        PressLetter(c.letter, String(by) == u"Shift+letter");
      driver->PumpUntilIdle();
      EXPECT_EQ(ActivePopupMenu(), nullptr);
      EXPECT_EQ(driver->Beeps(), beeps);
      EXPECT_EQ(U8(e->Text()), U8(c.text));
      EXPECT_EQ(U8(Sel(e)), U8(c.sel));
      EXPECT_EQ(U8(GuiBackend().ClipboardText()), U8(c.clipboard));
      EXPECT_EQ(e->Modified(), c.changes);
      EXPECT_EQ(changes.count, c.changes ? 1 : 0);
      if (c.changes && String(c.item) != u"Zpět") {
        // One step: Ctrl+Z gives back the text before the item.
        driver->PressKey('Z', ssCtrl);
        EXPECT_EQ(U8(e->Text()), U8(before));
      }
      FreeObj(e);
    }
}

// The letter of an item that cannot act now does nothing: the field keeps its text and the
// clipboard its own, and the menu stays open for another choice.
TEST_F(EditMenuTest, ADisabledItemsLetterLeavesTheMenuOpen) {
  GuiBackend().SetClipboardText(String());
  TEdit* e = Field<TEdit>(u"abcdef", 6, 0);
  Open(e, u"Shift+F10");
  ASSERT_EQ(U8(Items(ActivePopupMenu())), "Zpět,-,Vyjmout,Kopírovat,Vložit,Odstranit,-,Vybrat vše+");
  for (Char letter : {u'z', u'm', u'k', u'l', u'o'}) {
    SCOPED_TRACE(U8(String(1, letter)));
    PressLetter(letter, false);
    EXPECT_NE(dynamic_cast<TEditMenu*>(ActivePopupMenu()), nullptr);
    EXPECT_EQ(U8(e->Text()), "abcdef");
    EXPECT_EQ(U8(Sel(e)), "6+0");
    EXPECT_EQ(U8(GuiBackend().ClipboardText()), "");
  }
  // Another letter still picks its item.
  PressLetter(u'v', false);
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  EXPECT_EQ(U8(Sel(e)), "0+6");
}

// A field given a PopupMenu of its own, or an OnContextPopup that handles the request, shows
// that instead; the parent's menu does not take the place of the field's own. A drop-down
// list has no edit and so no edit menu, nor has the button beside a combo box's edit part: the
// parent's menu shows there.
TEST_F(EditMenuTest, AMenuOfTheFieldsOwnOrItsHandlerComesFirstAndAListStyleHasNone) {
  struct THandler {
    bool handles = false;
    void Popup(TObject*, TPoint, bool& handled) { handled = handles; }
  } handler;
  auto* own = New<TPopupMenu>(form);
  auto* parents = New<TPopupMenu>(form);
  for (TPopupMenu* m : {own, parents}) {
    auto* item = New<TMenuItem>(form);
    item->SetCaption(u"X");
    m->Items()->Add(item);
  }
  form->SetPopupMenu(parents);
  TEdit* e = Field<TEdit>(u"abc", 0, 0);
  auto* box = Add<TComboBox>(form, u"", 10, 100);
  box->SetBounds(10, 100, 200, 24);
  box->SetText(u"abc");
  for (TWinControl* field : std::initializer_list<TWinControl*>{e, box})
    for (const char16_t* how : {u"mouse", u"Shift+F10", u"Apps"}) {
      SCOPED_TRACE(U8(field->ClassName() + u" " + how));
      field->SetFocus();
      field->OnContextPopup = TContextPopupEvent(&handler, &THandler::Popup);
      field->SetPopupMenu(nullptr);
      Open(field, how);
      EXPECT_NE(dynamic_cast<TEditMenu*>(ActivePopupMenu()), nullptr);
      CloseActivePopupMenu();
      field->SetPopupMenu(own);
      Open(field, how);
      EXPECT_EQ(ActivePopupMenu(), own);
      CloseActivePopupMenu();
      handler.handles = true;
      Open(field, how);
      EXPECT_EQ(ActivePopupMenu(), nullptr);
      handler.handles = false;
    }
  box->SetPopupMenu(nullptr);
  driver->MouseDown(box, TPoint{195, 12}, mbRight);
  driver->MouseUp(box, TPoint{195, 12}, mbRight);
  EXPECT_EQ(ActivePopupMenu(), parents);
  CloseActivePopupMenu();
  box->SetStyle(csDropDownList);
  for (const char16_t* how : {u"mouse", u"Shift+F10", u"Apps"}) {
    SCOPED_TRACE(U8(String(u"drop-down list ") + how));
    box->SetFocus();
    Open(box, how);
    EXPECT_EQ(ActivePopupMenu(), parents);
    CloseActivePopupMenu();
  }
}

// An editable combo box's edit part has the same menu, opened the same three ways, its items
// acting on the box's text and telling of a change as typing does.
TEST_F(EditMenuTest, AnEditableComboBoxsEditPartHasTheMenu) {
  struct Case {
    const char16_t* how;
    Char letter;  // 0: chosen by the pointer
    const char16_t* item;
    const char16_t* text;  // after the item
    const char16_t* sel;
    const char16_t* clipboard;
    bool changes;
  };
  // The box holds "abcdef" with "bc" selected, the clipboard "XY". Undo first types "Q" over
  // the selection.
  const Case cases[] = {
      {u"mouse", 0, u"Vložit", u"aXYdef", u"3+0", u"XY", true},
      {u"Shift+F10", u'm', u"Vyjmout", u"adef", u"1+0", u"bc", true},
      {u"Apps", u'k', u"Kopírovat", u"abcdef", u"1+2", u"bc", false},
      {u"mouse", u'o', u"Odstranit", u"adef", u"1+0", u"XY", true},
      {u"Shift+F10", u'v', u"Vybrat vše", u"abcdef", u"0+6", u"XY", false},
      {u"Apps", u'z', u"Zpět", u"abcdef", u"1+2", u"XY", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.item));
    GuiBackend().SetClipboardText(u"XY");
    auto* box = Add<TComboBox>(form, u"", 10, 10);
    box->SetBounds(10, 10, 200, 24);
    box->SetText(u"abcdef");
    box->SetFocus();
    box->SetEditSel(1, 3);
    if (String(c.item) == u"Zpět") driver->TypeText(u"Q");
    TChanges changes;
    box->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    const TPoint at = Open(box, c.how);
    auto* menu = dynamic_cast<TEditMenu*>(ActivePopupMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->PopupComponent, box);
    EXPECT_EQ(menu->PopupPoint(), at);
    EXPECT_TRUE(box->Focused());
    if (c.letter)
      PressLetter(c.letter, false);
    else
      ASSERT_TRUE(ChooseActivePopupItem(c.item));
    driver->PumpUntilIdle();
    EXPECT_EQ(ActivePopupMenu(), nullptr);
    EXPECT_EQ(U8(box->Text()), U8(c.text));
    EXPECT_EQ(U8(IntToStr(box->SelStart()) + u"+" + IntToStr(box->SelLength())), U8(c.sel));
    EXPECT_EQ(U8(GuiBackend().ClipboardText()), U8(c.clipboard));
    EXPECT_EQ(changes.count, c.changes ? 1 : 0);
    FreeObj(box);
  }
}

// Typing, then the selection moved by a key (Ctrl+A as the menu's Select All, Shift with the
// caret keys), then typing over it: Undo gives back the text that was selected, a second Undo
// the typing over it again, as the platform's one-step Undo does. In an edit, a memo and an
// editable combo box.
TEST_F(EditMenuTest, UndoAfterTheSelectionMovedByKeyGivesBackWhatWasTypedOver) {
  struct TKey {
    Word Vk;
    TShiftState Shift;
  };
  struct Case {
    const char* name;
    std::vector<TKey> keys;
    const char16_t* typedOver;
    const char16_t* undone;  // the text, then the selection after the first Undo
    const char16_t* undoneSel;
    const char16_t* redoneSel;  // after the second, which gives typedOver again
  };
  const Case cases[] = {
      {"Ctrl+A", {{'A', ssCtrl}}, u"x", u"ab c", u"0+4", u"1+0"},
      {"Shift+Left", {{VK_LEFT, ssShift}, {VK_LEFT, ssShift}}, u"abx", u"ab c", u"2+2", u"3+0"},
      {"Shift+Home", {{VK_HOME, ssShift}}, u"x", u"ab c", u"0+4", u"1+0"},
      {"Home, Shift+End", {{VK_HOME, 0}, {VK_END, ssShift}}, u"x", u"ab c", u"0+4", u"1+0"},
      {"Ctrl+Home, Ctrl+Shift+End", {{VK_HOME, ssCtrl}, {VK_END, ssCtrl | ssShift}}, u"x", u"ab c", u"0+4", u"1+0"},
  };
  enum { kEdit, kMemo, kCombo };
  for (int kind : {kEdit, kMemo, kCombo}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind == kEdit ? "edit " : kind == kMemo ? "memo " : "combo box ") + c.name);
      TWinControl* field = nullptr;
      std::function<String()> sel;
      if (kind == kCombo) {
        auto* box = Add<TComboBox>(form, u"", 10, 10);
        box->SetBounds(10, 10, 200, 24);
        box->SetFocus();
        field = box;
        sel = [box] { return IntToStr(box->SelStart()) + u"+" + IntToStr(box->SelLength()); };
      } else {
        TCustomEdit* e = kind == kMemo ? static_cast<TCustomEdit*>(Field<TMemo>(u"", 0, 0))
                                       : static_cast<TCustomEdit*>(Field<TEdit>(u"", 0, 0));
        field = e;
        sel = [e] { return Sel(e); };
      }
      for (Char ch : String(u"ab c")) driver->PressKey(ch == u' ' ? VK_SPACE : UpperCase(String(1, ch))[0], 0, String(1, ch));
      for (const TKey& k : c.keys) driver->PressKey(k.Vk, k.Shift);
      driver->PressKey('X', 0, u"x");
      EXPECT_EQ(U8(field->Text()), U8(c.typedOver));
      driver->PressKey('Z', ssCtrl);
      EXPECT_EQ(U8(field->Text()), U8(c.undone));
      EXPECT_EQ(U8(sel()), U8(c.undoneSel));
      driver->PressKey('Z', ssCtrl);
      EXPECT_EQ(U8(field->Text()), U8(c.typedOver));
      EXPECT_EQ(U8(sel()), U8(c.redoneSel));
      FreeObj(field);
    }
  }
}

// Alt+Backspace takes the typing back and forth again as Ctrl+Z does; it types nothing, beeps
// not and opens no menu.
TEST_F(EditMenuTest, AltBackspaceUndoesAsCtrlZ) {
  auto* main = New<TMainMenu>(form);
  auto* top = New<TMenuItem>(form);
  top->SetCaption(u"&File");
  main->Items()->Add(top);
  form->SetMenu(main);
  for (bool memo : {false, true}) {
    SCOPED_TRACE(memo ? "memo" : "edit");
    TCustomEdit* e = memo ? static_cast<TCustomEdit*>(Field<TMemo>(u"ab", 2, 0))
                          : static_cast<TCustomEdit*>(Field<TEdit>(u"ab", 2, 0));
    driver->TypeText(u"cd");
    e->SetModified(false);
    TChanges changes;
    e->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    const Integer beeps = driver->Beeps();
    driver->PressKey(VK_BACK, ssAlt);
    driver->PumpUntilIdle();
    EXPECT_EQ(U8(e->Text()), "ab");
    EXPECT_EQ(U8(Sel(e)), "2+0");
    EXPECT_TRUE(e->Modified());
    EXPECT_EQ(changes.count, 1);
    driver->PressKey(VK_BACK, ssAlt);
    driver->PumpUntilIdle();
    EXPECT_EQ(U8(e->Text()), "abcd");
    EXPECT_EQ(driver->Beeps(), beeps);
    EXPECT_EQ(MenuSessionMenu(), nullptr);
    EXPECT_TRUE(e->Focused());
    FreeObj(e);
  }
}

}  // namespace
