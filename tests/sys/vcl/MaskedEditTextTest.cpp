// A masked edit's text set by code, and keys on text that outruns the mask's places.
#include "FormsFixture.h"
#include "sys/system/FormatSettings.h"
#include "sys/vcl/ctl/Mask.h"

namespace {

class MaskedEditTextTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    saved = FormatSettings();
    FormatSettings().DateSeparator = u'.';
    form = NewForm(u"F");
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    FormatSettings() = saved;
    FormsFixture::TearDown();
  }
  TMaskEdit* NewMaskEdit(const String& mask) {
    auto* e = Add<TMaskEdit>(form, u"M", 10, 10);
    e->SetEditMask(mask);
    e->SetAutoSelect(false);
    e->SetFocus();
    return e;
  }
  TFormatSettings saved;
  TLogForm* form = nullptr;
};

// The text takes the mask's shape: a value in it place for place, any other as Text (its
// positions the mask's when the mask saves literals, else its characters in order).
TEST_F(MaskedEditTextTest, ATextSetByCodeIsFormattedThroughTheMask) {
  struct Case {
    String mask, set, editText;
  };
  const Case cases[] = {
      {u"!99/99/0000;1;_", u"12.34.56789012345", u"12.34.5678"},
      {u"!99/99/0000;1;_", u"", u"__.__.____"},
      {u"!99/99/0000;1;_", u"1x.34", u"1_.34.____"},
      {u"!99/99/0000;0;_", u"01022026", u"01.02.2026"},
      {u"!99/99/0000;0;_", u"01.02.2026", u"01.02.2026"},
      {u"!99/99/0000;0;_", u"0102", u"01.02.____"},
      {u"000;1;_", u"1\U0001F600", u"1__"},
  };
  for (const Case& c : cases) {
    TMaskEdit* e = NewMaskEdit(c.mask);
    e->SetText(c.set);
    EXPECT_EQ(U8(e->Text()), U8(c.editText)) << U8(c.mask + u" " + c.set);
    // A plain message from outside is formatted the same.
    e->SetText(u"");
    SendMessage(e->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.set.c_str()));
    EXPECT_EQ(U8(e->Text()), U8(c.editText)) << U8(c.mask + u" " + c.set);
    FreeObj(e);
  }
  // Backspace at the end of a long text set by code empties the last place.
  TMaskEdit* e = NewMaskEdit(u"!99/99/0000;1;_");
  e->SetText(u"12.34.56789012345");
  driver->PressKey(VK_END);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(U8(e->Text()), "12.34.567_");
}

// Text put around the mask by plain messages (the limit lifted) is longer than the places:
// keys at its end work on the places and read none past them.
TEST_F(MaskedEditTextTest, KeysPastThePlacesWorkOnTheLastOnes) {
  struct Case {
    const char* name;
    Word key;      // pressed when not 0
    Char typed;    // typed when not 0
    String editText;
    Integer caret;
  };
  const Case cases[] = {
      {"backspace", VK_BACK, 0, u"12.34.567_", 9},
      {"delete", VK_DELETE, 0, u"12.34.5678", 10},
      {"a digit", 0, u'9', u"12.34.56789012345", 17},  // refused: no place is left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMaskEdit* e = NewMaskEdit(u"!99/99/0000;1;_");
    SendMessage(e->Handle(), EM_LIMITTEXT, 0, 0);
    e->SelectAll();
    SendMessage(e->Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"12.34.56789012345"));
    ASSERT_EQ(e->SelStart(), 17);
    if (c.key)
      driver->PressKey(c.key);
    else
      driver->TypeText(String(1, c.typed));
    EXPECT_EQ(U8(e->Text()), U8(c.editText));
    EXPECT_EQ(e->SelStart(), c.caret);
    FreeObj(e);
  }
}

}  // namespace
