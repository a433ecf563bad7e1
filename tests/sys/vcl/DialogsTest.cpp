// The dialog provider: the message box (our own form with the captions given as data), the
// file form's checks and the dialog components over the recording double.
#include <filesystem>
#include <fstream>

#include "FormsFixture.h"
#include "Golden.h"
#include "common/TestSupport.h"
#include "sys/system/FileSystem.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"

namespace {
using DialogsTest = FormsFixture;

// The box is modal, so each handler is queued with ExpectModal before the MessageBoxW call and
// runs inside it. The handler reads the captions off the live form and then ends the box, and only
// after that does the call return an answer to compare.
TEST_F(DialogsTest, BoxFormShowsTheSetWithGivenCaptionsAndAnswersTheButton) {
  struct Case {
    UINT flags;
    std::map<Integer, String> captions;
    String press;  // a button's caption, or "" for Esc
    std::vector<String> shown;
    Integer result;
  };
  // Given captions change only the text, while each button keeps its id: pressing "Ano vše" in the
  // first row still answers IDNO. An empty map leaves the box's own captions. Escape answers
  // IDCANCEL where there is a Cancel button, but IDOK in the last row, where OK stands alone.
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {{IDYES, u"Ano"}, {IDNO, u"Ano vše"}, {IDCANCEL, u"Přerušit"}}, u"Ano vše",
       {u"Ano", u"Ano vše", u"Přerušit"}, IDNO},
      {MB_YESNOCANCEL, {{IDYES, u"Ano"}, {IDNO, u"Ano vše"}, {IDCANCEL, u"Přerušit"}}, u"", {u"Ano", u"Ano vše", u"Přerušit"},
       IDCANCEL},
      {MB_ABORTRETRYIGNORE, {}, u"&Opakovat", {u"&Přerušit", u"&Opakovat", u"&Ignorovat"}, IDRETRY},
      {MB_OK, {}, u"", {u"OK"}, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Titulek");
      std::vector<String> shown;
      // The captions are gathered in the order of the form's controls, so the comparison fixes the
      // order of the buttons as well as their texts. The cast passes over controls that are not
      // buttons.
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
  // The default button counts within the set shown: the second of Yes, No and Cancel is No. A
  // fourth button does not exist in a Yes/No box, and then the first one, Yes, is the default.
  EXPECT_EQ(MessageBoxDefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxDefaultButton(MB_YESNO | MB_DEFBUTTON4), IDYES);
}

// The box answers as the platform's: a question without Cancel has no close (Alt+F4, the close
// button, the window manager's close request and Escape leave it open); one with Cancel or OK
// alone closes with that answer; the underlined letters answer alone and with Alt, in either
// case.
TEST_F(DialogsTest, BoxFormAnswersItsLettersAndClosesOnlyWithCancelOrOkAlone) {
  // A key goes in as keyboard input, kCloseButton clicks the button in the caption bar, and
  // kCloseRequest sends the close event for the window's handle straight to the input router.
  enum TWay { kKey, kCloseButton, kCloseRequest };
  // These captions move the letter of No from N to V, so the renamed rows show that the letters
  // follow the captions actually shown and are not tied to the button ids.
  const std::map<Integer, String> yesAll = {{IDYES, u"&Ano"}, {IDNO, u"Ano &vše"}, {IDCANCEL, u"&Přerušit"}};
  // Zero can stand for this because the button ids start at IDOK, which is 1.
  constexpr Integer kOpen = 0;  // the box stays open
  // Each row does one thing to a fresh box and gives the answer it must lead to. The row with 'O'
  // in a Yes/No box covers a letter that no caption underlines: it has to leave the box open.
  const struct {
    UINT flags;
    bool renamed;
    TWay way;
    Word key;
    TShiftState shift;
    Integer result;
  } cases[] = {
      {MB_YESNO, false, kKey, VK_F4, ssAlt, kOpen},
      {MB_YESNO, false, kKey, VK_ESCAPE, 0, kOpen},
      {MB_YESNO, false, kCloseButton, 0, 0, kOpen},
      {MB_YESNO, false, kCloseRequest, 0, 0, kOpen},
      {MB_YESNO, false, kKey, 'A', 0, IDYES},
      {MB_YESNO, false, kKey, 'A', ssShift, IDYES},
      {MB_YESNO, false, kKey, 'N', 0, IDNO},
      {MB_YESNO, false, kKey, 'N', ssShift, IDNO},
      {MB_YESNO, false, kKey, 'A', ssAlt, IDYES},
      {MB_YESNO, false, kKey, 'A', ssAlt | ssShift, IDYES},
      {MB_YESNO, false, kKey, 'N', ssAlt, IDNO},
      {MB_YESNO, false, kKey, 'N', ssAlt | ssShift, IDNO},
      {MB_YESNO, false, kKey, 'O', 0, kOpen},
      {MB_ABORTRETRYIGNORE, false, kKey, VK_F4, ssAlt, kOpen},
      {MB_ABORTRETRYIGNORE, false, kKey, VK_ESCAPE, 0, kOpen},
      {MB_ABORTRETRYIGNORE, false, kCloseRequest, 0, 0, kOpen},
      {MB_ABORTRETRYIGNORE, false, kKey, 'P', 0, IDABORT},
      {MB_ABORTRETRYIGNORE, false, kKey, 'O', ssAlt, IDRETRY},
      {MB_ABORTRETRYIGNORE, false, kKey, 'I', ssShift, IDIGNORE},
      {MB_OK, false, kKey, VK_F4, ssAlt, IDOK},
      {MB_OK, false, kKey, VK_ESCAPE, 0, IDOK},
      {MB_OK, false, kCloseButton, 0, 0, IDOK},
      {MB_OK, false, kCloseRequest, 0, 0, IDOK},
      {MB_YESNOCANCEL, false, kKey, VK_F4, ssAlt, IDCANCEL},
      {MB_YESNOCANCEL, false, kKey, VK_ESCAPE, 0, IDCANCEL},
      {MB_YESNOCANCEL, false, kCloseButton, 0, 0, IDCANCEL},
      {MB_YESNOCANCEL, false, kKey, 'N', 0, IDNO},
      {MB_YESNOCANCEL, false, kKey, 'A', ssAlt, IDYES},
      {MB_YESNOCANCEL, true, kKey, 'V', 0, IDNO},
      {MB_YESNOCANCEL, true, kKey, 'P', ssAlt, IDCANCEL},
      {MB_YESNOCANCEL, true, kKey, 'A', ssShift, IDYES},
      {MB_YESNOCANCEL, true, kKey, VK_ESCAPE, 0, IDCANCEL},
  };
  // A letter as the keyboard gives it: its character with the key-down, Alt or not.
  auto pressLetter = [](TGuiDriver& d, Word vk, TShiftState shift) {
    // The event goes to the router directly so that the typed character can travel with the
    // key-down, also when Alt is held.
    auto key = [](Word k, bool down, const String& text) {
      InputRouter().KeyEvent(0, down ? WM_KEYDOWN : WM_KEYUP, k, 0, text);
    };
    // Modifiers go down before the letter and come up after it, in reverse order, so that the
    // letter arrives while they are held and none stays down for the next case.
    if (shift & ssShift) key(VK_SHIFT, true, String());
    if (shift & ssAlt) key(VK_MENU, true, String());
    // The key codes of letters equal their capitals, so adding 32 gives the small letter: 'A' is
    // 65 and 'a' is 97. Without Shift the box therefore gets the small letter although its
    // captions underline a capital one.
    key(vk, true, String(1, static_cast<Char>(shift & ssShift ? vk : vk + 32)));
    d.PumpUntilIdle();
    key(vk, false, String());
    if (shift & ssAlt) key(VK_MENU, false, String());
    if (shift & ssShift) key(VK_SHIFT, false, String());
    d.PumpUntilIdle();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " way " << c.way << " key " << c.key << " shift "
                                    << c.shift);
    // Stays 0 when the action itself closes the box, and otherwise takes the answer of the button
    // that ends it.
    Integer last = 0;
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
      // The range test keeps the keys without a character apart: VK_ESCAPE is 27 and VK_F4 is 115,
      // both outside 65 to 90, so they go through PressKey.
      if (c.way == kKey && c.key >= 'A' && c.key <= 'Z') {
        pressLetter(d, c.key, c.shift);
      } else if (c.way == kKey) {
        d.PressKey(c.key, c.shift);
      } else if (c.way == kCloseRequest) {
        InputRouter().CloseEvent(f->Handle());
        d.PumpUntilIdle();
      } else if (c.result == kOpen) {
        // A box that may not be closed offers no close button to click, which the driver reports
        // by throwing. The throw is the expected outcome here, and the box is still open after it.
        EXPECT_THROW(d.ClickCaptionButton(f, HTCLOSE), EGuiDriverError);
      } else {
        d.ClickCaptionButton(f, HTCLOSE);
      }
      // mrNone means that nothing has answered yet. Comparing the two conditions catches both
      // mistakes: a box that closed when it should stay, and one that stayed when it should close.
      EXPECT_EQ(f->ModalResult() == mrNone, c.result == kOpen);
      if (f->ModalResult() != mrNone) return;
      // Still open, still asking: the last button answers.
      auto* b = static_cast<TButton*>(f->FindComponent(u"Button" + IntToStr(MessageBoxButtons(c.flags).back())));
      // A box that stayed open still has to be ended, or MessageBoxW would not return. The
      // button's own result is noted before the click and must come back as the answer, which
      // shows that the refused close left the box working.
      last = static_cast<Integer>(b->ModalResult());
      d.Click(b);
    });
    const Integer answer = MessageBoxW(0, u"Text", u"Titulek", c.flags, c.renamed ? yesAll : std::map<Integer, String>{});
    EXPECT_EQ(answer, c.result == kOpen ? last : c.result);
  }
  driver->Finish();
}

// Each kind with its sign left of the text, the buttons centred in a row at the bottom.
TEST_F(DialogsTest, BoxFormShowsTheSignOfItsKindAndCentresItsButtons) {
  const struct {
    UINT flags;
    const char* snapshot;
  } cases[] = {{MB_OK | MB_ICONEXCLAMATION, "message-box-warning"},
               {MB_OK | MB_ICONHAND, "message-box-error"},
               {MB_OKCANCEL | MB_ICONASTERISK, "message-box-information"},
               {MB_YESNOCANCEL | MB_ICONQUESTION, "message-box-question"},
               {MB_ABORTRETRYIGNORE, "message-box-plain"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snapshot);
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
      auto* sign = static_cast<TImage*>(f->FindComponent(u"Icon"));
      auto* text = static_cast<TControl*>(f->FindComponent(u"Text"));
      // The bits 0xF0 of the flags hold the kind of sign: MB_ICONHAND is 0x10 and MB_ICONASTERISK
      // is 0x40. MB_ABORTRETRYIGNORE alone has none of them set, and then the form must have no
      // "Icon" component at all.
      EXPECT_EQ(sign != nullptr, (c.flags & 0xF0) != 0);
      if (sign) {
        EXPECT_FALSE(sign->Picture()->Graphic()->Empty());
        EXPECT_LE(sign->Left() + sign->Width(), text->Left());
      }
      // Both bounds start at the opposite edge, so the first button replaces both and the loop
      // ends with the outer edges of the whole row.
      Integer left = f->ClientWidth(), right = 0;
      for (Integer i = 0; i < f->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(f->Controls(i))) {
          left = std::min(left, b->Left());
          right = std::max(right, b->Left() + b->Width());
          EXPECT_GE(b->Top(), text->Top() + text->Height());
        }
      // The row is centred when its left margin equals its right one, that is when left + right
      // equals the client width. A width of 301 with a row of 100 cannot be halved evenly: 100 +
      // 200 is 300, and the difference of 1 is allowed.
      EXPECT_LE(std::abs(left + right - f->ClientWidth()), 1) << left << " " << right;
      d.Snapshot(f, UTF8ToString(c.snapshot));
      // Enter presses the default button, which ends the box also for the set that has no Cancel
      // and so ignores Escape.
      d.PressKey(VK_RETURN);
    });
    MessageBoxW(0, u"Soubor nelze otevřít.\nZkontrolujte, zda existuje.", u"Titulek", c.flags);
  }
  driver->Finish();
}

// The box grows to its text: wrapped at a width of its own (a long path broken inside), as tall
// as its lines, the sign beside it and the buttons centred below it, within the screen.
TEST_F(DialogsTest, BoxFormGrowsToItsTextWithinTheScreen) {
  // The path starts with 40 characters and grows by 27 a turn, so it stops at 229. It has no blank
  // in it, so a wrap at blanks alone could not bring it within the box.
  String deep = u"/home/ucetni/Dokumenty/Banka/Profilovani";
  while (deep.size() < 220) deep += u"/podslozka_s_dlouhym_nazvem";
  const String longPath = u"Zdá se, že soubor " + deep + u"/vystup.prof neobsahuje profilovací údaje.\n\n" +
                          u"Tip: Víte, že text hlášení je možné zkopírovat do schránky pomocí Ctrl+C?";
  // Two hundred lines are meant to need more height than the screen has, so this case tests the
  // upper limit of the form and not the full height of its text.
  String tall;
  for (int i = 0; i < 200; ++i) tall += u"Řádek " + IntToStr(i) + u"\n";
  // The limits are counts of lines, turned into pixels by the height measured in the first case.
  // Equal limits demand an exact height: the five lines must take five, with no extra wrap. The
  // tall text has a minimum of 0 because the screen may cut it.
  const struct {
    const char* name;
    String text;
    UINT flags;
    Integer minLines, maxLines;  // in lines of the text's font
  } cases[] = {{"short", u"Hotovo.", MB_OK | MB_ICONASTERISK, 1, 1},
               {"long-path", longPath, MB_OK | MB_ICONHAND, 7, 12},
               {"five-lines", u"Jedna\nDvě\nTři\nČtyři & pět\nPět", MB_YESNOCANCEL, 5, 5},
               {"taller-than-the-screen", tall, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, 200}};
  // Both values are filled in by the "short" case and used by the later ones, so that case has to
  // stay first in the table.
  Integer line = 0, shortWidth = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
      auto* text = static_cast<TLabel*>(f->FindComponent(u"Text"));
      auto* sign = static_cast<TControl*>(f->FindComponent(u"Icon"));
      if (!line) line = text->Height();  // the short text's one line
      // The work area is the part of the monitor left free for windows, so it is a stricter limit
      // than the full screen size.
      const TRect area = Screen()->PrimaryMonitor()->WorkareaRect();
      EXPECT_LE(f->Height(), area.Height());
      EXPECT_LE(f->ClientWidth(), 480);  // the box's own width, also for a path without blanks
      EXPECT_GE(text->Height(), c.minLines * line);
      EXPECT_LE(text->Height(), c.maxLines * line);
      EXPECT_LE(text->Left() + text->Width(), f->ClientWidth() - 16);
      if (sign) {
        EXPECT_LE(sign->Left() + sign->Width(), text->Left());
      }
      Integer left = f->ClientWidth(), right = 0;
      for (Integer i = 0; i < f->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(f->Controls(i))) {
          left = std::min(left, b->Left());
          right = std::max(right, b->Left() + b->Width());
          // The text and the buttons keep at least 8 pixels between them, and so do the buttons
          // and the bottom edge. For the tall text this proves that the buttons stay reachable and
          // are not pushed out below the form.
          EXPECT_GE(b->Top(), text->Top() + text->Height() + 8);
          EXPECT_LE(b->Top() + b->Height(), f->ClientHeight() - 8);
        }
      EXPECT_LE(std::abs(left + right - f->ClientWidth()), 1) << left << " " << right;
      if (std::string(c.name) == "short") shortWidth = f->ClientWidth();
      if (std::string(c.name) == "long-path") {
        EXPECT_GT(f->ClientWidth(), shortWidth);  // a short text gets a small box
        d.Snapshot(f, u"message-box-long-path");
      }
      // Each set in this table is OK alone or has a Cancel button, so Escape ends every one of
      // these boxes.
      d.PressKey(VK_ESCAPE);
    });
    MessageBoxW(0, c.text, u"Titulek", c.flags);
  }
  driver->Finish();
}

// Ctrl+C and Ctrl+Insert copy the box as text: the caption, the text and the buttons between
// lines of dashes; other keys copy nothing.
TEST_F(DialogsTest, BoxFormCopiesItsCaptionTextAndButtonsOnCtrlC) {
  // The layout has to match to the character. Every section ends with a carriage return and a line
  // feed, while the line break inside the text stays a bare line feed. Each caption is followed by
  // three blanks, the last one too.
  const String dashes = String(27, u'-') + u"\r\n";
  // Yes gets no caption from the caller here, so its own "Ano" appears beside the two given ones.
  // The "&" inside the text is copied as it stands, whereas the one in "Ano &vše" only marks a
  // letter and is dropped.
  const String copied = dashes + u"Chyba\r\n" + dashes + u"Soubor /tmp/a & b nelze otevřít.\nZkuste jiný.\r\n" +
                        dashes + u"Ano   Ano vše   Storno   \r\n" + dashes;
  // The modifiers have to match exactly: Ctrl+C copies, but the same key with Shift held as well
  // does not.
  const struct {
    Word key;
    TShiftState shift;
    bool copies;
  } keys[] = {{'C', ssCtrl, true}, {VK_INSERT, ssCtrl, true}, {'C', 0, false}, {'C', ssCtrl | ssShift, false},
              {VK_INSERT, ssShift, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(testing::Message() << k.key << " " << k.shift);
    // A known text is put there first, so that a key which copies nothing can be told from one
    // which copies.
    GuiBackend().SetClipboardText(u"předtím");
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm*) {
      // The clipboard is read while the box is still open, and the Escape after it still gives
      // IDCANCEL: copying does not answer the box.
      d.PressKey(k.key, k.shift);
      EXPECT_EQ(U8(GuiBackend().ClipboardText()), U8(k.copies ? copied : String(u"předtím")));
      d.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(MessageBoxW(0, u"Soubor /tmp/a & b nelze otevřít.\nZkuste jiný.", u"Chyba", MB_YESNOCANCEL | MB_ICONHAND,
                          {{IDNO, u"Ano &vše"}, {IDCANCEL, u"Storno"}}),
              IDCANCEL);
  }
  // The underlined captions copy without their "&".
  driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
    d.PressKey('C', ssCtrl);
    EXPECT_EQ(U8(GuiBackend().ClipboardText()),
              U8(dashes + u"Chyba\r\n" + dashes + u"Text\r\n" + dashes + u"Přerušit   Opakovat   Ignorovat   \r\n" + dashes));
    // This set has no Cancel, so Escape would leave the box open and one of its buttons has to be
    // clicked.
    d.Click(static_cast<TControl*>(f->FindComponent(u"Button" + IntToStr(IDIGNORE))));
  });
  EXPECT_EQ(MessageBoxW(0, u"Text", u"Chyba", MB_ABORTRETRYIGNORE), IDIGNORE);
  // The clipboard object is shared by the whole process. It is taken out and freed here so that
  // nothing of this test stays behind for the next one.
  FreeObj(SetClipboard(nullptr));
  driver->Finish();
}

// A filter is a flat list split at "|", captions and masks in turn. The five pieces here make two
// pairs and a leftover.
TEST(DialogFilterTest, PairsMasksAndIndexClamping) {
  const String filter = u"Texty|*.txt;*.CSV|Vše|*.*|ocas";
  const std::vector<TDialogFilter> parsed = ParseDialogFilter(filter);
  ASSERT_EQ(parsed.size(), 2u);  // the unpaired tail is dropped
  EXPECT_EQ(parsed[1].Caption, u"Vše");
  EXPECT_EQ(parsed[1].Masks, u"*.*");
  EXPECT_TRUE(ParseDialogFilter(u"").empty());
  // Filter indexes count from 1. One outside the range falls back to the first filter and not to
  // the nearest: with two filters, 3 gives 1 and not 2.
  const struct {
    Integer index, clamped;
  } indexes[] = {{1, 1}, {2, 2}, {3, 1}, {0, 1}, {-4, 1}};
  for (const auto& c : indexes) EXPECT_EQ(ClampFilterIndex(filter, c.index), c.clamped) << c.index;
  // Masks are split at ";", blanks around them do not count and neither does the case of letters.
  // "*.*" also takes a name without a dot, such as README. A list with no mask in it matches
  // nothing, so an empty one does not mean all files.
  const struct {
    const Char* name;
    const Char* masks;
    bool matches;
  } masks[] = {{u"a.txt", u"*.txt;*.csv", true}, {u"B.Csv", u"*.txt; *.csv", true}, {u"a.xml", u"*.txt;*.csv", false},
               {u"README", u"*.*", true}, {u"a.txt", u"", false}, {u"a.txt", u";;", false}};
  for (const auto& c : masks) EXPECT_EQ(MatchesFilterMasks(c.name, c.masks), c.matches) << U8(c.name);
}

// A folder of files for the file form, removed again at the end.
struct TDialogFolder {
  std::string base = ProcessFilePath("file-dialog");
  // The folder is cleared first, in case an interrupted run left files behind that would show up
  // in the lists. Removing a folder that is not there is no error.
  TDialogFolder() {
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base + "/sub");
    // The subfolder has to exist by now, since opening a stream creates the file but not its
    // folder. Each stream is a temporary, so the file is written and closed before the next one is
    // opened.
    for (const char* f : {"/a.txt", "/b.csv", "/c.xml", "/sub/d.txt"}) std::ofstream(base + f) << "x";
  }
  ~TDialogFolder() { std::filesystem::remove_all(base); }
  // Gives the path in the form the requests carry. Where a test compares with what a person sees,
  // it passes this through ShownPath.
  String Path(const char* rest = "") const { return FromPosixPath(base + rest); }
};

// Copies the entries out so that they can be compared as a whole, order included. The name has to
// be that of a list box on the form, because the cast does not check it.
std::vector<String> ListItems(TCustomForm* f, const String& name) {
  auto* list = static_cast<TListBox*>(f->FindComponent(name));
  std::vector<String> items;
  for (Integer i = 0; i < list->Items()->Count(); ++i) items.push_back(list->Items()->Strings(i));
  return items;
}

// Sets the text in one go and clicks OK, with no key events in between. The click may confirm the
// form or be refused, so nothing about the form is assumed after it.
void TypeName(TGuiDriver& d, TCustomForm* f, const String& name) {
  static_cast<TEdit*>(f->FindComponent(u"Path"))->SetText(name);
  d.Click(d.FindByCaption(u"OK", f));
}

// A refused name ends the form's modal run: the box is shown and then the form comes up once more.
// That is why the queue holds a FileDialog, a MessageBox and a second FileDialog for a single
// OpenDialog call.
TEST_F(DialogsTest, OpenFormListsTheFilterRefusesAMissingFileAndAddsTheDefaultExtension) {
  TDialogFolder folder;
  TOpenDialogRequest request;
  request.Filter = u"Texty|*.txt|Tabulky|*.csv|ocas";
  request.FilterIndex = 7;  // outside: the first
  request.InitialDir = folder.Path();
  request.DefaultExt = u"txt";
  request.Options = OpenOptionBit(ofFileMustExist);
  std::vector<String> shownBoxes;
  driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) {
    EXPECT_EQ(f->Caption(), u"Otevřít");
    EXPECT_EQ(ListItems(f, u"Files"), std::vector<String>{u"a.txt"});
    EXPECT_EQ(ListItems(f, u"Folders"), (std::vector<String>{u"..", u"sub"}));
    // Choosing another filter has to refresh the file list at once, before anything is confirmed.
    d.Choose(d.Need(u"FileDialog.Filter"), u"Tabulky");
    EXPECT_EQ(ListItems(f, u"Files"), std::vector<String>{u"b.csv"});
    TypeName(d, f, u"chybi");
  });
  driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
    shownBoxes.push_back(static_cast<TLabel*>(f->FindComponent(u"Text"))->Caption());
    d.PressKey(VK_RETURN);
  });
  driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) { TypeName(d, f, u"a"); });
  ASSERT_TRUE(CommonDialogProvider().OpenDialog(request));
  driver->Finish();
  ASSERT_EQ(shownBoxes.size(), 1u);
  // The box names the file as this machine writes it.
  EXPECT_EQ(shownBoxes[0].substr(0, shownBoxes[0].find(u'\n')), ShownPath(folder.Path("/chybi.txt")));
  // The typed "a" gets its extension from DefaultExt and not from the filter in force, which is
  // the one for "*.csv" by now.
  EXPECT_EQ(request.FileName, folder.Path("/a.txt"));
  EXPECT_EQ(request.Files, std::vector<String>{folder.Path("/a.txt")});
  // The 7 fell back to 1, and the choice made in the first showing then set 2. It is still there
  // at the end, so the filter survives the refusal and the second showing.
  EXPECT_EQ(request.FilterIndex, 2);
}

// The golden picture must not depend on where the test runs, so the texts that hold the run's own
// path are replaced by fixed ones before the comparison. Cancelling then makes the provider answer
// false.
TEST_F(DialogsTest, OpenFormGolden) {
  TDialogFolder folder;
  TOpenDialogRequest request;
  request.Filter = u"Texty|*.txt|Všechny|*.*";
  request.InitialDir = folder.Path();
  driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) {
    // Not the run's folder.
    static_cast<TEdit*>(f->FindComponent(u"Path"))->SetText(u"a.txt");
    static_cast<TControl*>(f->FindComponent(u"Folder"))->SetCaption(u"file-dialog");
    d.PumpUntilIdle();
    CheckFormGolden(f, "open_dialog_form");
    d.Click(d.FindByCaption(u"Storno", f));
  });
  EXPECT_FALSE(CommonDialogProvider().OpenDialog(request));
  driver->Finish();
}

TEST_F(DialogsTest, OpenFormWalksFoldersAndRefusesAMissingPath) {
  TDialogFolder folder;
  TOpenDialogRequest request;
  request.FileName = folder.Path("/a.txt");  // its folder is where the form starts
  request.Options = OpenOptionBit(ofPathMustExist);
  driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) {
    EXPECT_EQ(static_cast<TEdit*>(f->FindComponent(u"Path"))->Text(), u"a.txt");
    auto* folders = static_cast<TListBox*>(f->FindComponent(u"Folders"));
    // Entry 0 is ".." and entry 1 is "sub". The handler is called directly after the selection,
    // since it acts on the chosen entry and not on a mouse position.
    folders->SetItemIndex(1);
    folders->OnDblClick(folders);
    EXPECT_EQ(ListItems(f, u"Files"), std::vector<String>{u"d.txt"});  // no filter: all files
    // The form is in "sub" now, and "nikde" does not exist below it. The folder part of the name
    // is missing, which ofPathMustExist refuses.
    TypeName(d, f, u"nikde\\x.txt");
  });
  driver->ExpectModal(u"MessageBox", [](TGuiDriver& d, TCustomForm*) { d.PressKey(VK_RETURN); });
  // The name is typed into the second showing without a folder, and the result lies in "sub": the
  // form comes back where the person had walked to, not where it first opened.
  driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) { TypeName(d, f, u"neni.txt"); });
  ASSERT_TRUE(CommonDialogProvider().OpenDialog(request));  // the path exists, the file need not
  driver->Finish();
  EXPECT_EQ(request.FileName, folder.Path("/sub/neni.txt"));
  // A whole path typed as this machine writes it names that file, wherever the form is.
  driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) { TypeName(d, f, ShownPath(folder.Path("/b.csv"))); });
  ASSERT_TRUE(CommonDialogProvider().OpenDialog(request));
  driver->Finish();
  EXPECT_EQ(request.FileName, folder.Path("/b.csv"));
}

// A No to the overwrite question leads back to the form, a Yes ends the dialog. The second case
// thus runs form, box, form, box, and the third runs form, box, form and is then cancelled, which
// must leave the request's file name as it was.
TEST_F(DialogsTest, SaveFormAsksBeforeOverwritingAndAddsTheDefaultExtension) {
  TDialogFolder folder;
  struct Case {
    const char* name;
    String typed;
    std::vector<Integer> answers;  // to the overwrite box, in order
    bool confirmed;
    String expected;
  } cases[] = {
      {"new name gets the extension, no box", u"nova", {}, true, folder.Path("/nova.txt")},
      {"existing, No then Yes", u"a", {IDNO, IDYES}, true, folder.Path("/a.txt")},
      {"existing, No then cancelled", u"a", {IDNO}, false, u"puvodni"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSaveDialogRequest request;
    request.FileName = u"puvodni";
    request.InitialDir = folder.Path();
    request.DefaultExt = u"txt";
    request.Options = OpenOptionBit(ofOverwritePrompt);
    driver->ExpectModal(u"FileDialog", [&](TGuiDriver& d, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Uložit jako");
      TypeName(d, f, c.typed);
    });
    for (size_t i = 0; i < c.answers.size(); ++i) {
      const Integer answer = c.answers[i];
      // The answer is captured by value because it belongs to this turn of the loop, while the
      // handler runs later, inside SaveDialog. The same holds for "last" below, but the case
      // itself outlives the call and can be captured by reference.
      driver->ExpectModal(u"MessageBox", [answer](TGuiDriver& d, TCustomForm* f) {
        d.Click(static_cast<TControl*>(f->FindComponent(u"Button" + IntToStr(answer))));
      });
      const bool last = i + 1 == c.answers.size();
      // Only a No brings the form up again, so only then is another showing queued. After the last
      // No of an unconfirmed case it is left with Escape, otherwise the same name is typed again
      // and leads to the next box.
      if (answer == IDNO)
        driver->ExpectModal(u"FileDialog", [&, last](TGuiDriver& d, TCustomForm* f) {
          if (last && !c.confirmed)
            d.PressKey(VK_ESCAPE);
          else
            TypeName(d, f, c.typed);
        });
    }
    EXPECT_EQ(CommonDialogProvider().SaveDialog(request), c.confirmed);
    driver->Finish();
    EXPECT_EQ(request.FileName, c.expected);
  }
}

// Replaces the process-wide dialog provider by one that records each request and answers from
// prepared lists, so the components are tested without showing a form. The earlier provider is put
// back before the base class tears down and before the recording one, a member here, is destroyed.
class DialogComponentsTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    previous = SetCommonDialogProvider(&dialogs);
  }
  void TearDown() override {
    SetCommonDialogProvider(previous);
    FormsFixture::TearDown();
  }
  TRecordingDialogProvider dialogs;
  ICommonDialogProvider* previous = nullptr;
};

// Execute copies the component's properties into a request, hands it to the provider and takes the
// answer back only when it is confirmed. The two runs share one component, so the second also
// shows that a cancelled run left it usable.
TEST_F(DialogComponentsTest, ExecuteSendsTheDataAndTakesOnlyAConfirmedAnswer) {
  TLogForm* form = NewForm(u"Owner");
  auto* open = New<TOpenDialog>(form);
  open->SetTitle(u"Otevřít profil");
  open->SetFilter(u"Profily|*.prf");
  open->SetDefaultExt(u"prf");
  open->SetInitialDir(u"\\data");
  open->SetFileName(u"start.prf");
  open->SetOptions(OpenOptionBit(ofFileMustExist) | OpenOptionBit(ofAllowMultiSelect));
  // All three events write into one log, which makes their order across the component and the
  // provider comparable.
  struct TEvents {
    std::vector<String> log;
    void Show(TObject*) { log.push_back(u"show"); }
    void Close(TObject*) { log.push_back(u"close"); }
  } events;
  open->OnShow = {&events, &TEvents::Show};
  open->OnClose = {&events, &TEvents::Close};
  dialogs.OnDialog = [&] { events.log.push_back(u"dialog"); };
  // One answer is used per run, in order. The first is a refusal and leaves "start.prf" in place;
  // the second is confirmed and brings the file name, the filter index and both chosen files.
  dialogs.OpenAnswers = {{false}, {true, u"\\data\\x.prf", 1, {u"\\data\\x.prf", u"\\data\\y.prf"}}};
  EXPECT_FALSE(open->Execute(form->Handle()));
  EXPECT_EQ(open->FileName(), u"start.prf");
  EXPECT_TRUE(open->Execute(form->Handle()));
  EXPECT_EQ(open->FileName(), u"\\data\\x.prf");
  EXPECT_EQ(open->Files(), (std::vector<String>{u"\\data\\x.prf", u"\\data\\y.prf"}));
  // The close event comes after the dialog in the refused run too, so it tells that the dialog is
  // over and not that a file was chosen.
  EXPECT_EQ(events.log, (std::vector<String>{u"show", u"dialog", u"close", u"show", u"dialog", u"close"}));
  ASSERT_EQ(dialogs.OpenRequests.size(), 2u);
  // The first request is the one to compare, since the confirmed second run has changed the
  // component's file name.
  const TOpenDialogRequest& r = dialogs.OpenRequests[0];
  EXPECT_EQ(r.Owner, form->Handle());
  EXPECT_EQ(r.Title, u"Otevřít profil");
  EXPECT_EQ(r.Filter, u"Profily|*.prf");
  EXPECT_EQ(r.DefaultExt, u"prf");
  EXPECT_EQ(r.InitialDir, u"\\data");
  EXPECT_EQ(r.FileName, u"start.prf");
  EXPECT_EQ(r.Options, open->Options());

  auto* save = New<TSaveDialog>(form);
  save->SetFilter(u"A|*.a|B|*.b");
  // The answer names no list of files, and the component then offers the one file name as its
  // list. The filter index comes back from the answer as well.
  dialogs.SaveAnswers = {{true, u"\\out.b", 2}};
  EXPECT_TRUE(save->Execute(form->Handle()));
  EXPECT_EQ(save->FileName(), u"\\out.b");
  EXPECT_EQ(save->FilterIndex(), 2);
  EXPECT_EQ(save->Files(), std::vector<String>{u"\\out.b"});
  // A save goes to its own list of requests, and the count of open requests stays at the two made
  // above.
  EXPECT_TRUE(dialogs.OpenRequests.size() == 2u && dialogs.SaveRequests.size() == 1u);
}

// OnClose runs on every way out: the dialog's error reaches the caller over a failing OnClose
// (that one reported and dropped), and a failing OnClose alone reaches the caller.
TEST_F(DialogComponentsTest, OnCloseRunsOnEveryWayOutAndTheDialogsErrorComesFirst) {
  TLogForm* form = NewForm(u"Owner");
  auto* open = New<TOpenDialog>(form);
  struct TEvents {
    bool closeFails = false;
    std::vector<String> log;
    void Close(TObject*) {
      // Logged before the throw, so the log shows that the event ran also in the cases where it
      // fails.
      log.push_back(u"close");
      if (closeFails) throw EConvertError(u"close failed");
    }
  } events;
  open->OnClose = {&events, &TEvents::Close};
  struct TCase {
    bool dialogFails, closeFails;
    String error;
    std::vector<String> reports;
  };
  // Only one error can reach the caller. When both fail, the one from the dialog does, and the one
  // from OnClose appears only as a line of debug output. When OnClose fails alone, it is passed on
  // and nothing is reported.
  const TCase cases[] = {
      {true, false, u"dialog failed", {}},
      {false, true, u"close failed", {}},
      {true, true, u"dialog failed", {u"Error in clean-up while another error passes: EConvertError: close failed"}},
  };
  for (const TCase& c : cases) {
    events.log.clear();
    events.closeFails = c.closeFails;
    // Throwing from this hook puts the failure between OnShow and OnClose, where a real dialog
    // would fail.
    dialogs.OnDialog = [&] {
      if (c.dialogFails) throw EInvalidOperation(u"dialog failed");
    };
    dialogs.OpenAnswers = {{true, u"\\x.prf", 1, {}}};
    // The capture lives for one case, so its lines are only those of that run. The error text is
    // likewise empty again unless something is thrown.
    DebugOutputCapture debug;
    String error;
    try {
      open->Execute(form->Handle());
    } catch (const Exception& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(events.log, std::vector<String>{u"close"});
    EXPECT_EQ(debug.Lines(), c.reports);
  }
}

// A tree for the folder form: alpha/inner, Beta and gamma, a file, a link back to the tree
// (a loop) and a folder nobody may read.
struct TFolderTree {
  std::string base = ProcessFilePath("folder-dialog");
  TFolderTree() {
    // The same clean-up as at the end runs first, because a tree left by an interrupted run still
    // has its locked folder.
    Remove();
    for (const char* d : {"/alpha/inner", "/Beta", "/gamma", "/closed/hidden"}) std::filesystem::create_directories(base + d);
    std::ofstream(base + "/file.txt") << "x";
    // The link's target is relative to the folder the link lies in, so "." is the top of the tree
    // itself and /loop/loop names the same place again.
    std::filesystem::create_directory_symlink(".", base + "/loop");
    // This comes last: once the rights are gone, nothing more can be created below that folder.
    std::filesystem::permissions(base + "/closed", std::filesystem::perms::none);
  }
  ~TFolderTree() { Remove(); }
  void Remove() {
    // The rights have to come back before the removal, which must read the folder to delete what
    // is in it. The check is needed because setting rights on a missing path throws, as it would
    // on a first run.
    if (std::filesystem::exists(base + "/closed"))
      std::filesystem::permissions(base + "/closed", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(base);
  }
  // The request takes and returns this stored form, while the path edit displays the one that
  // Shown gives. A test has to pick the one for the side it looks at.
  String Kept(const char* rest = "") const { return FromPosixPath(base + rest); }
  String Shown(const char* rest = "") const { return UTF8ToString(base + rest); }
};

TListBox* FolderList(TCustomForm* f) { return static_cast<TListBox*>(f->FindComponent(u"Folders")); }
String PathText(TCustomForm* f) { return static_cast<TEdit*>(f->FindComponent(u"Path"))->Text(); }

// Two presses on the entry, as a person double-clicks it.
void DoubleClickEntry(TGuiDriver& d, TListBox* list, const String& name) {
  // The place is worked out once, before the first press, so the entry has to be in the list and
  // both presses fall on the same point.
  const TRect r = list->ItemRect(list->Items()->IndexOf(name));
  const TPoint at{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  for (int i = 0; i < 2; ++i) {
    d.MouseDown(list, at);
    d.MouseUp(list, at);
  }
}

// Types into the path edit (all of it replaced) and presses Enter there.
void EnterPath(TGuiDriver& d, TCustomForm* f, const String& typed) {
  auto* path = static_cast<TEdit*>(f->FindComponent(u"Path"));
  // Typed characters go to the focused control, and selecting all makes the first of them replace
  // the old path. Going through the keys makes the form treat the entry as a person's own.
  path->SetFocus();
  path->SelectAll();
  d.TypeText(typed);
  d.PressKey(VK_RETURN);
}

// Each folder given may be wrong in its own way, and the form has to open at the closest one above
// it that exists. The dialog is then cancelled, which must leave the request as it was.
TEST_F(DialogsTest, FolderFormOpensAtTheNearestExistingFolder) {
  TFolderTree tree;
  const char* home = std::getenv("HOME");
  // The value is copied because setting the variable may invalidate the pointer that getenv
  // returned.
  const std::string savedHome = home ? home : "";
  setenv("HOME", (tree.base + "/gamma").c_str(), 1);
  // In the second row the drive is dropped, "hloub" and "chybi" are not there, and the form opens
  // at "alpha". In the row with a NUL the whole damaged name is skipped; cutting it at the NUL
  // would have opened "alpha" instead of the folder above. The lists order names without regard to
  // case and leave out file.txt.
  struct Case {
    const char* what;
    String given;
    String shown;
    std::vector<String> listed;
  } const cases[] = {
      {"a folder that is there; a file is no folder", tree.Kept(),
       tree.Shown(), {u"..", u"alpha", u"Beta", u"closed", u"gamma", u"loop"}},
      {"missing below it, in this machine's form and with a drive", u"C:" + tree.Kept("\\alpha\\chybi\\hloub"),
       tree.Shown("/alpha"), {u"..", u"inner"}},
      {"typed as this machine writes it, a trailing delimiter", tree.Shown("/Beta/"), tree.Shown("/Beta"), {u".."}},
      {"a file's folder", tree.Kept("\\file.txt"), tree.Shown(), {u"..", u"alpha", u"Beta", u"closed", u"gamma", u"loop"}},
      {"nothing given: home", u"", tree.Shown("/gamma"), {u".."}},
      {"a NUL in the name: what lies above it", tree.Kept("\\alpha") + String(1, u'\0') + u"x\\y", tree.Shown(),
       {u"..", u"alpha", u"Beta", u"closed", u"gamma", u"loop"}},
      {"4,000 characters", tree.Kept("\\alpha\\") + String(4000, u'a'), tree.Shown("/alpha"), {u"..", u"inner"}},
      {"100,000 components", tree.Kept("\\alpha") + DupeString(u"\\a", 100000), tree.Shown("/alpha"), {u"..", u"inner"}},
      {"beyond the limit, above it", tree.Kept("\\alpha\\") + String(70000, u'a') + u"\\b", tree.Shown("/alpha"),
       {u"..", u"inner"}},
      {"the root has no way up", u"\\", u"/", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSelectFolderRequest request;
    request.Caption = u"Zvolte příslušný adresář:";
    request.Directory = c.given;
    driver->ExpectModal(u"FolderDialog", [&](TGuiDriver& d, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Zvolte příslušný adresář:");
      EXPECT_EQ(PathText(f), c.shown);
      std::vector<String> listed = ListItems(f, u"Folders");
      if (c.given == u"\\") listed.clear();  // the machine's own folders
      EXPECT_EQ(listed, c.listed);
      // The entry ".." has to come first everywhere except at the root. The two sides are compared
      // as conditions, so a ".." at the root fails just as a missing one elsewhere does.
      EXPECT_EQ(ListItems(f, u"Folders").empty() || ListItems(f, u"Folders")[0] != u"..", c.given == u"\\");
      d.PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(CommonDialogProvider().SelectFolder(request));
    driver->Finish();
    EXPECT_EQ(request.Directory, c.given);  // cancelled: unchanged
  }
  // An absent variable is removed again and not set to an empty text, since the two are not the
  // same to a reader of HOME. It matters beyond this test because the environment belongs to the
  // process.
  if (home)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

// A part of the form whose free fails: the form's free passes the error on.
class TFailingPart : public TComponent {
  PM_CLASS(TFailingPart, TComponent)
 public:
  using TComponent::TComponent;
  // The error is thrown here and not in a destructor, where leaving with an exception would end
  // the program. The base class does its part first.
  void BeforeDestruction() override {
    inherited::BeforeDestruction();
    throw EConvertError(u"clean-up");
  }
};
PM_CLASS_IMPL(TFailingPart)

// The path form is freed on every way out of the folder dialog; a free that fails reaches the
// caller, or is reported while the dialog's own error passes, and the next dialog still opens.
TEST_F(DialogsTest, FolderFormWhoseFreeFailsFollowsTheCleanupRule) {
  // Taken before the dialogs and compared after them: an equal count means that the form went away
  // although freeing its part failed.
  const Integer forms = Screen()->FormCount();
  ExpectCleanupRule([&](bool AWorkFails) {
    driver->ExpectModal(u"FolderDialog", [AWorkFails](TGuiDriver& d, TCustomForm* f) {
      // The form owns the part, so the failure comes up when the form frees what it owns. With
      // AWorkFails set, EAbort is thrown first and is the dialog's own error, so the clean-up
      // error meets another one on its way.
      New<TFailingPart>(f);
      if (AWorkFails) throw EAbort();
      d.PressKey(VK_ESCAPE);
    });
    TSelectFolderRequest request;
    CommonDialogProvider().SelectFolder(request);
  });
  EXPECT_EQ(driver->PendingExpectations(), 0);
  EXPECT_EQ(Screen()->FormCount(), forms);
  // An ordinary dialog afterwards shows that the failed runs left nothing behind that blocks the
  // next one.
  driver->ExpectModal(u"FolderDialog", [](TGuiDriver& d, TCustomForm*) { d.PressKey(VK_ESCAPE); });
  TSelectFolderRequest request;
  EXPECT_FALSE(CommonDialogProvider().SelectFolder(request));
}

// The whole walk happens inside one showing of the form, and later steps start from the folder the
// earlier ones reached, so the order of the steps matters.
TEST_F(DialogsTest, FolderFormWalksByKeysClicksAndTypedPathsAndConfirmsOnlyTheFolderShown) {
  TFolderTree tree;
  std::vector<String> boxes;
  TSelectFolderRequest request;
  request.Caption = u"Vyber";
  request.Directory = tree.Kept("\\alpha");
  driver->ExpectModal(u"FolderDialog", [&](TGuiDriver& d, TCustomForm* f) {
    // The pointer stays good throughout: the message boxes below open over the form, which is not
    // closed and shown again as the file form is.
    TListBox* list = FolderList(f);
    EXPECT_EQ(d.FocusedControl(), list);
    // Down twice: "inner"; Enter opens it.
    d.PressKey(VK_DOWN);
    d.PressKey(VK_DOWN);
    // The list starts with nothing chosen: the first Down takes ".." and the second takes "inner",
    // entry 1.
    EXPECT_EQ(list->ItemIndex(), 1);
    d.PressKey(VK_RETURN);
    EXPECT_EQ(PathText(f), tree.Shown("/alpha/inner"));
    EXPECT_EQ(ListItems(f, u"Folders"), std::vector<String>{u".."});
    // Backspace goes up, the folder left chosen; ".." twice goes up again.
    d.PressKey(VK_BACK);
    EXPECT_EQ(PathText(f), tree.Shown("/alpha"));
    EXPECT_EQ(list->ItemIndex(), 1);
    DoubleClickEntry(d, list, u"..");
    EXPECT_EQ(PathText(f), tree.Shown());
    EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), u"alpha");
    DoubleClickEntry(d, list, u"Beta");
    EXPECT_EQ(PathText(f), tree.Shown("/Beta"));
    // A typed folder is gone to, not confirmed; relative ones from the folder shown.
    EnterPath(d, f, tree.Shown("/alpha/"));
    EXPECT_EQ(PathText(f), tree.Shown("/alpha"));
    EXPECT_EQ(ListItems(f, u"Folders"), (std::vector<String>{u"..", u"inner"}));
    // From alpha the path leads into inner, back to alpha, up to the top of the tree and down to
    // gamma. It would end elsewhere if it were taken from any other folder than the one shown.
    EnterPath(d, f, u"inner/../../gamma");
    EXPECT_EQ(PathText(f), tree.Shown("/gamma"));
    // What is not there, or is a file, is said to be missing with its path; the form stays.
    EnterPath(d, f, tree.Shown("/nikde"));
    EnterPath(d, f, u"../file.txt");
    // Left to be mended, selected, while the list and the line under it stay on the folder shown.
    auto* path = static_cast<TEdit*>(f->FindComponent(u"Path"));
    auto shownBelow = [&] { return static_cast<TLabel*>(f->FindComponent(u"Shown"))->Caption(); };
    EXPECT_EQ(PathText(f), u"../file.txt");
    EXPECT_EQ(d.FocusedControl(), path);
    // The length of "../file.txt": 2 for the dots, 1 for the slash and 8 for the name. The text is
    // selected as a whole, so typing replaces it.
    EXPECT_EQ(path->SelLength(), 11);
    EXPECT_EQ(shownBelow(), tree.Shown("/gamma"));
    // A folder removed while listed: its entry gives the box too, and its path is the field's.
    EnterPath(d, f, tree.Shown("/alpha"));
    EXPECT_EQ(shownBelow(), tree.Shown("/alpha"));
    // The folder is empty, so a plain remove is enough. The list was filled before and still
    // offers the entry, which is what the next keys open.
    std::filesystem::remove(tree.base + "/alpha/inner");
    list->SetFocus();
    d.PressKey(VK_DOWN);
    d.PressKey(VK_DOWN);
    d.PressKey(VK_RETURN);
    EXPECT_EQ(PathText(f), tree.Shown("/alpha/inner"));
    EXPECT_EQ(path->SelLength(), static_cast<Integer>(tree.Shown("/alpha/inner").size()));
    // A failed step does not read the folder again, so the removed entry is still listed.
    EXPECT_EQ(ListItems(f, u"Folders"), (std::vector<String>{u"..", u"inner"}));
    EXPECT_EQ(shownBelow(), tree.Shown("/alpha"));
    // The folder unreadable: listed empty.
    EnterPath(d, f, tree.Shown("/closed"));
    // Only the first entry is compared, because a run with root rights can still read the folder
    // and would list "hidden" too.
    EXPECT_EQ(ListItems(f, u"Folders")[0], u"..");
    // The loop leads down as far as one wants, and back up.
    EnterPath(d, f, tree.Shown("/loop/loop/loop"));
    // The path stays as it was typed and is not resolved to the folder the link leads to.
    EXPECT_EQ(PathText(f), tree.Shown("/loop/loop/loop"));
    // Enter in the path edit on the folder shown confirms it.
    EnterPath(d, f, tree.Shown("/Beta"));
    // The first Enter only went to Beta and left the form open. The second finds the path edit
    // equal to the folder shown and confirms.
    EXPECT_TRUE(f->Visible());
    d.PressKey(VK_RETURN);
  });
  // One box for each of the three paths that fail during the walk. They are queued before the
  // dialog starts and are used up while its handler is still running, since each box opens inside
  // the key press that caused it.
  for (int i = 0; i < 3; ++i)
    driver->ExpectModal(u"MessageBox", [&](TGuiDriver& d, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Vyber");
      boxes.push_back(static_cast<TLabel*>(f->FindComponent(u"Text"))->Caption());
      d.PressKey(VK_RETURN);
    });
  ASSERT_TRUE(CommonDialogProvider().SelectFolder(request));
  driver->Finish();
  EXPECT_EQ(request.Directory, tree.Kept("\\Beta"));  // the stored form
  // The boxes give full paths: "../file.txt" typed in gamma is named by its place at the top of
  // the tree. A file counts as missing because a folder is asked for.
  const String tail = u"\nCesta neexistuje.\nZkontrolujte, zda je zadána správná cesta.";
  EXPECT_EQ(boxes, (std::vector<String>{tree.Shown("/nikde") + tail, tree.Shown("/file.txt") + tail,
                                        tree.Shown("/alpha/inner") + tail}));
}

// A modal child gives the top and the keyboard back to the window that opened it, though
// another window of the process was shown over that one meanwhile.
TEST_F(DialogsTest, AModalChildGivesTheTopBackToItsOwner) {
  TFolderTree tree;
  TLogForm* owner = NewForm(u"Settings");
  owner->Show();
  TLogForm* other = NewForm(u"Profiler");
  other->Show();
  // Each entry opens one kind of modal form with the same owner, so that one set of checks serves
  // them all.
  const struct {
    const char* what;
    const char* form;
    std::function<void()> open;
  } cases[] = {
      {"the folder form", "FolderDialog",
       [&] {
         TSelectFolderRequest request;
         request.Owner = owner->Handle();
         request.Directory = tree.Kept();
         CommonDialogProvider().SelectFolder(request);
       }},
      {"the message box", "MessageBox", [&] { MessageBoxW(owner->Handle(), u"Text", u"Titulek", MB_OK); }},
      {"the open form", "FileDialog",
       [&] {
         TOpenDialogRequest request;
         request.Owner = owner->Handle();
         request.InitialDir = UTF8ToString(tree.base);
         CommonDialogProvider().OpenDialog(request);
       }},
  };
  // Moved off the screen's centre: the child opens over the middle of its owner.
  owner->SetBounds(40, 30, 700, 500);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    owner->SetFocus();
    other->SetFocus();
    // The other window is put on top right before each case, and the assertion after it makes sure
    // that it is there. Otherwise the owner could end on top without the child having brought it
    // back.
    GuiBackend().Activate(other->Handle());
    ASSERT_EQ(HeadlessCounters()->Stack.back(), other->Handle());
    HWND child = 0;
    driver->ExpectModal(UTF8ToString(c.form), [&](TGuiDriver& d, TCustomForm* f) {
      child = f->Handle();
      // The owner has to be known to the window system too, not just to the form, because the
      // stacking order follows it.
      EXPECT_EQ(HeadlessCounters()->Windows[child].Owner, owner->Handle());
      EXPECT_EQ(HeadlessCounters()->Stack.back(), child);
      // The sums of opposite edges are twice the centre, which avoids halving odd sizes. The owner
      // gives 40 + 740 = 780 across, so a child with 779 to 781 counts as centred.
      const TRect o = owner->BoundsRect(), c = f->BoundsRect();
      EXPECT_LE(std::abs((o.Left + o.Right) - (c.Left + c.Right)), 1) << c.Left;
      EXPECT_LE(std::abs((o.Top + o.Bottom) - (c.Top + c.Bottom)), 1) << c.Top;
      d.PressKey(VK_ESCAPE);
    });
    c.open();
    driver->Finish();
    // Without the hand-over the other window would be on top again, being above the owner before
    // the child opened. The stack, the window system's active window and the answer of
    // GetActiveWindow must all name the owner.
    EXPECT_EQ(HeadlessCounters()->Stack.back(), owner->Handle());
    EXPECT_EQ(HeadlessCounters()->Active, owner->Handle());
    EXPECT_EQ(GetActiveWindow(), owner->Handle());
  }
}
}  // namespace
