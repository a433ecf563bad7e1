// The message box of the dialog provider: our own form with the captions given as data.
#include "FormsFixture.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {
using DialogsTest = FormsFixture;

TEST_F(DialogsTest, BoxFormShowsTheSetWithGivenCaptionsAndAnswersTheButton) {
  struct Case {
    UINT flags;
    std::map<Integer, String> captions;
    String press;  // a button's caption, or "" for Esc
    std::vector<String> shown;
    Integer result;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {{IDYES, u"Ano"}, {IDNO, u"Ano vše"}, {IDCANCEL, u"Přerušit"}}, u"Ano vše",
       {u"Ano", u"Ano vše", u"Přerušit"}, IDNO},
      {MB_YESNOCANCEL, {{IDYES, u"Ano"}, {IDNO, u"Ano vše"}, {IDCANCEL, u"Přerušit"}}, u"", {u"Ano", u"Ano vše", u"Přerušit"},
       IDCANCEL},
      {MB_ABORTRETRYIGNORE, {}, u"Opakovat", {u"Přerušit", u"Opakovat", u"Ignorovat"}, IDRETRY},
      {MB_OK, {}, u"", {u"OK"}, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Titulek");
      std::vector<String> shown;
      for (Integer i = 0; i < f->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(f->Controls(i))) shown.push_back(b->Caption());
      EXPECT_EQ(shown, c.shown);
      if (c.press.empty())
        d.PressKey(VK_ESCAPE);
      else
        d.Click(d.FindByCaption(c.press, f));
    });
    EXPECT_EQ(MessageBoxW(0, u"Text", u"Titulek", c.flags, c.captions), c.result);
  }
  EXPECT_EQ(MessageBoxDefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxDefaultButton(MB_YESNO | MB_DEFBUTTON4), IDYES);
}
}  // namespace
