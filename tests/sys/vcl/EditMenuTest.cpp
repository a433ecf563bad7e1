// An edit's and a memo's own context menu: opened by the right button at the pointer and by
// Shift+F10 or the menu key at the caret, its items enabled as the field allows, each acting as
// its key; and Alt+Backspace, the second Undo key.
#include <functional>

#include "FormsFixture.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsEditMenu.h"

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
  TPoint Open(TCustomEdit* e, const String& how) {
    if (how == u"mouse") {
      driver->MouseDown(e, TPoint{5, 6}, mbRight);
      driver->MouseUp(e, TPoint{5, 6}, mbRight);
      driver->PumpUntilIdle();
      return e->ClientToScreen(TPoint{5, 6});
    }
    driver->PressKey(how == u"Apps" ? VK_APPS : VK_F10, how == u"Apps" ? 0 : ssShift);
    driver->PumpUntilIdle();
    const TRect caret = e->CaretRect();
    return e->ClientToScreen(TPoint{caret.Left, caret.Bottom});
  }
  // The open menu's items, "+" after an enabled one.
  static String Items(TMenu* menu) {
    String s;
    for (Integer i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* item = menu->Items()->Items(i);
      s += (i ? u"," : u"") + item->Caption() + (item->Enabled() && !item->IsLine() ? u"+" : u"");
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

// Each item does what its key does: the same text, selection and clipboard, one undo step
// that gives back the text before it, Modified and OnChange for a change only.
TEST_F(EditMenuTest, EachItemActsAsItsKey) {
  struct Case {
    const char16_t* item;
    bool memo;
    const char16_t* text;  // after the item
    const char16_t* sel;
    const char16_t* clipboard;
    bool changes;
  };
  // The edit holds "abcdef" with "bc" selected, the memo "a\r\nbcd" with "\r\nb"; the
  // clipboard "XY". Undo first types "Q" over the selection.
  const Case cases[] = {
      {u"Zpět", false, u"abcdef", u"1+2", u"XY", true},
      {u"Vyjmout", false, u"adef", u"1+0", u"bc", true},
      {u"Kopírovat", false, u"abcdef", u"1+2", u"bc", false},
      {u"Vložit", false, u"aXYdef", u"3+0", u"XY", true},
      {u"Odstranit", false, u"adef", u"1+0", u"XY", true},
      {u"Vybrat vše", false, u"abcdef", u"0+6", u"XY", false},
      {u"Zpět", true, u"a\r\nbcd", u"1+3", u"XY", true},
      {u"Vyjmout", true, u"acd", u"1+0", u"\r\nb", true},
      {u"Vložit", true, u"aXYcd", u"3+0", u"XY", true},
      {u"Odstranit", true, u"acd", u"1+0", u"XY", true},
      {u"Vybrat vše", true, u"a\r\nbcd", u"0+6", u"XY", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.item) + (c.memo ? " memo" : " edit"));
    GuiBackend().SetClipboardText(u"XY");
    TCustomEdit* e = c.memo ? static_cast<TCustomEdit*>(Field<TMemo>(u"a\r\nbcd", 1, 3))
                            : static_cast<TCustomEdit*>(Field<TEdit>(u"abcdef", 1, 2));
    const String before = e->Text();
    if (String(c.item) == u"Zpět") driver->TypeText(u"Q");
    e->SetModified(false);
    TChanges changes;
    e->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    Open(e, u"mouse");
    ASSERT_TRUE(ChooseActivePopupItem(c.item));
    driver->PumpUntilIdle();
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

// A field given a PopupMenu of its own, or an OnContextPopup that handles the request, shows
// that instead; the parent's menu does not take the place of the field's own.
TEST_F(EditMenuTest, AMenuOfTheFieldsOwnOrItsHandlerComesFirst) {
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
  e->OnContextPopup = TContextPopupEvent(&handler, &THandler::Popup);
  for (const char16_t* how : {u"mouse", u"Shift+F10"}) {
    SCOPED_TRACE(U8(how));
    e->SetPopupMenu(nullptr);
    Open(e, how);
    EXPECT_NE(dynamic_cast<TEditMenu*>(ActivePopupMenu()), nullptr);
    CloseActivePopupMenu();
    e->SetPopupMenu(own);
    Open(e, how);
    EXPECT_EQ(ActivePopupMenu(), own);
    CloseActivePopupMenu();
    handler.handles = true;
    Open(e, how);
    EXPECT_EQ(ActivePopupMenu(), nullptr);
    handler.handles = false;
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
