// The message-box form: buttons, results and defaults of every set, closing rules, help,
// details, the copy text and clipboard, the layout limits, the wait window in the caption.
#include <atomic>
#include <thread>

#include "ControlsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLDlgFunc.h"
#include "runtime/uMixFunc.h"
#include "controls/uNCLMessageBox.h"
#include "controls/uNCLPanel.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {

using Z = ZOZMessageBox;
using TButtons = std::vector<String>;

// Gives each test an interactive application context and a dialog provider that records its
// requests in boxes. Box is the usual way in: it opens the form and runs a script against it while
// the form is modal.
struct MessageBoxFormTest : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    ctx = GetGlobalApplicationContext();
    interactive = New<TPmInteractiveACe>();
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
    // The provider set before is kept, because boxes dies with the fixture and must not stay
    // installed.
    previous = SetCommonDialogProvider(&boxes);
  }
  void TearDown() override {
    SetCommonDialogProvider(previous);
    AsIntf<IPmApplicationContextInternals>(ctx)->UnregisterExtension(IPmInteractiveACe::IID, true);
    ControlsFixture::TearDown();
  }
  // The captions of the visible buttons of the bottom row, in tab order.
  static TButtons Captions(TNCLMessageBoxForm* f) {
    TButtons r;
    for (Integer i = 0; i < f->BottomPanel()->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TNCLButton*>(f->BottomPanel()->Controls(i)); b && b->Visible()) r.push_back(b->Caption());
    return r;
  }
  // Returns the first button marked as default, or nullptr when there is none. Unlike Captions, it
  // does not look at visibility.
  static TNCLButton* DefaultButton(TNCLMessageBoxForm* f) {
    for (Integer i = 0; i < f->BottomPanel()->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TNCLButton*>(f->BottomPanel()->Controls(i)); b && b->Default()) return b;
    return nullptr;
  }
  // Shows a box whose script runs inside its modal loop.
  Integer Box(Z::TMsgDlgButtons set, Integer def, Z::TMsgDlgParams params,
              std::function<void(TGuiDriver&, TNCLMessageBoxForm*)> script, const String& text = u"Text") {
    // The script has to be queued before Show, since Show returns only after the form has closed.
    // Its return value is the modal result the script brought about.
    driver->ExpectModal(u"TNCLMessageBoxForm", [script](TGuiDriver& d, TCustomForm* f) {
      script(d, static_cast<TNCLMessageBoxForm*>(f));
    });
    return NCLMessageBox::Show(u"Titulek", text, Z::mdConfirm, set, def, params, false, nullptr);
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmInteractiveACe> interactive;
  TRecordingDialogProvider boxes;
  ICommonDialogProvider* previous = nullptr;
};

// A click ends the box, so a new one is opened for each button: the seven sets make 16 boxes. The
// captions and results of a case are matched by position.
TEST_F(MessageBoxFormTest, EveryButtonOfEverySetClosesWithItsResult) {
  struct {
    Z::TMsgDlgButtons set;
    TButtons captions;
    std::vector<Integer> results;
  } cases[] = {
      {Z::mdbOk, {u"OK"}, {mrOk}},
      {Z::mdbOkCancel, {u"OK", u"&Storno"}, {mrOk, mrCancel}},
      {Z::mdbRetryCancel, {u"&Opakovat", u"&Storno"}, {mrRetry, mrCancel}},
      {Z::mdbYesNo, {u"&Ano", u"&Ne"}, {mrYes, mrNo}},
      {Z::mdbYesNoCancel, {u"&Ano", u"&Ne", u"&Storno"}, {mrYes, mrNo, mrCancel}},
      {Z::mdbAbortRetryIgnore, {u"&Přerušit", u"&Opakovat", u"&Ignorovat"}, {mrAbort, mrRetry, mrIgnore}},
      {Z::mdbYesYesAllCancel, {u"&Ano", u"Ano &vše", u"&Storno"}, {mrYes, mrYesToAll, mrCancel}},
  };
  for (auto& c : cases) {
    for (size_t i = 0; i < c.captions.size(); ++i) {
      TButtons seen;
      const Integer r = Box(c.set, 0, 0, [&](TGuiDriver& d, TNCLMessageBoxForm* f) {
        // Read inside the loop and compared after it, because the form is open only while the
        // script runs.
        seen = Captions(f);
        d.Click(d.FindByCaption(c.captions[i], f));
      });
      EXPECT_EQ(seen, c.captions) << c.set;
      EXPECT_EQ(r, c.results[i]) << c.set << " " << i;
    }
  }
  EXPECT_TRUE(driver->Failures().empty());
}

// A box asked for on a worker thread is shown on the main thread, while the worker waits for its
// answer.
TEST_F(MessageBoxFormTest, WorkerWaitsForTheFormOnTheMainThread) {
  Cardinal formThread = 0;
  driver->ExpectModal(u"TNCLMessageBoxForm", [&](TGuiDriver& d, TCustomForm* f) {
    formThread = TThread::CurrentThreadId();
    d.Click(d.FindByCaption(u"&Ne", f));
  });
  std::atomic<bool> done{false};
  Integer result = 0;
  std::thread worker([&] {
    result = NCLMessageBox::Show(u"C", u"T", Z::mdConfirm, Z::mdbYesNo, 0, 0, false, nullptr);
    // Runs on the worker itself, before it reports that it has finished.
    CallThreadFinalizeProcs();
    // Set last, since the main thread serves CheckSynchronize until it sees this. Joining earlier
    // would block the very thread that has to show the form. Result is read only after the join,
    // so the worker's write is complete by then.
    done = true;
  });
  while (!done) CheckSynchronize(10);
  worker.join();
  EXPECT_EQ(result, mrNo);
  EXPECT_EQ(formThread, MainThreadID());
}

// The index counts from 1, and 0 keeps the initial default. In Yes/No/Cancel, 3 picks &Storno,
// while 4 lies past the last button and falls back to &Ano.
TEST_F(MessageBoxFormTest, DefaultButtonFollowsTheIndex) {
  struct {
    Z::TMsgDlgButtons set;
    Integer def;
    const char16_t* caption;  // nullptr: none is the default
  } cases[] = {
      {Z::mdbOk, 0, nullptr},  // the initial default is Yes, which the set lacks
      {Z::mdbYesNo, 0, u"&Ano"},
      {Z::mdbYesNoCancel, 3, u"&Storno"},
      {Z::mdbYesNoCancel, 4, u"&Ano"},  // outside the buttons: the initial default
      {Z::mdbOkCancel, 2, u"&Storno"},
  };
  for (auto& c : cases) {
    // Stays as it is when the form has no default button, which is what the OK-only case expects.
    String shown = u"<none>";
    Box(c.set, c.def, 0, [&](TGuiDriver&, TNCLMessageBoxForm* f) {
      if (TNCLButton* b = DefaultButton(f)) shown = b->Caption();
      // Closes the form without a click, so the same script serves sets that have no Cancel
      // button.
      f->SetModalResult(mrCancel);
    });
    EXPECT_EQ(U8(shown), c.caption ? U8(c.caption) : "<none>") << c.set << "/" << c.def;
  }
}

// A set with neither OK nor Cancel has no answer that closing could stand for, so the form ignores
// closing until a button is clicked.
TEST_F(MessageBoxFormTest, ClosingIsBlockedWithoutOkOrCancel) {
  // Yes/No: Esc, Alt+F4 and SC_CLOSE do nothing; a button still answers.
  const Integer r = Box(Z::mdbYesNo, 0, 0, [](TGuiDriver& d, TNCLMessageBoxForm* f) {
    EXPECT_TRUE(f->CloseDisabled());
    d.PressKey(VK_ESCAPE);
    d.PressKey(VK_F4, ssAlt);
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // Lets any close that was only queued take effect, so the checks below would notice it.
    d.PumpUntilIdle();
    EXPECT_EQ(f->ModalResult(), mrNone);
    EXPECT_TRUE(f->Visible());
    d.Click(d.FindByCaption(u"&Ne", f));
  });
  EXPECT_EQ(r, mrNo);
  // OK only: Esc gives OK; with Cancel, Esc gives Cancel.
  EXPECT_EQ(Box(Z::mdbOk, 0, 0, [](TGuiDriver& d, TNCLMessageBoxForm* f) {
              EXPECT_FALSE(f->CloseDisabled());
              d.PressKey(VK_ESCAPE);
            }),
            mrOk);
  // Both OK and Cancel are present here and OK is the default, yet Esc still answers Cancel.
  EXPECT_EQ(Box(Z::mdbOkCancel, 1, 0, [](TGuiDriver& d, TNCLMessageBoxForm*) { d.PressKey(VK_ESCAPE); }), mrCancel);
  // A system-modal box becomes a single-border window with only the system menu.
  Box(Z::mdbOk, 0, Z::Param(Z::mdpSystemModal), [](TGuiDriver&, TNCLMessageBoxForm* f) {
    EXPECT_EQ(f->BorderStyle(), bsSingle);
    EXPECT_EQ(f->BorderIcons(), biSystemMenu);
    f->SetModalResult(mrOk);
  });
}

// Help is an extra button after those of the set. Clicking it sends a help request but leaves the
// modal result at mrNone, so the box needs another button to end it.
TEST_F(MessageBoxFormTest, HelpButtonCallsHelpAndStaysOpen) {
  // Only the growth of the list is checked, so requests made earlier do not matter.
  const size_t before = driver->HelpRequests().size();
  driver->ExpectModal(u"TNCLMessageBoxForm", [](TGuiDriver& d, TCustomForm* f) {
    auto* box = static_cast<TNCLMessageBoxForm*>(f);
    EXPECT_EQ(Captions(box), (TButtons{u"OK", u"&Storno", u"Nápověda"}));
    // Clicked from inside the modal loop, so the state checked next is that of a box still waiting
    // for its answer.
    d.Click(box->HelpButton());
    EXPECT_EQ(f->ModalResult(), mrNone);
    EXPECT_TRUE(f->Visible());
    // The help button is named twice: from the list and as the help button.
    EXPECT_NE(box->GetCopyText().find(u"OK   Storno   Nápověda   Nápověda   \r\n"), String::npos);
    d.Click(d.FindByCaption(u"OK", f));
  });
  EXPECT_EQ(NCLMessageBox::Show(u"C", u"T", Z::mdInformation, Z::mdbOkCancel, 0, Z::Param(Z::mdpHelp), false,
                                nullptr, 77),
            mrOk);
  ASSERT_EQ(driver->HelpRequests().size(), before + 1);
  // The 77 passed to Show as its last argument arrives as the data of the help request.
  EXPECT_EQ(driver->HelpRequests().back().Data, 77);
}

// The copy text is the title, the message and the button row, with a dashed line before, between
// and after them. Ctrl+C puts the same text on the clipboard.
TEST_F(MessageBoxFormTest, CopyTextAndClipboard) {
  const String dashes = String(27, u'-') + u"\r\n";
  Box(Z::mdbOkCancel, 0, 0,
      [&](TGuiDriver& d, TNCLMessageBoxForm* f) {
        // The message was passed as "Tom & Jerry" with a trailing break: the ampersand comes out
        // doubled and the break is dropped. Button names lose their accelerator mark, so "&Storno"
        // reads "Storno", and each is followed by three blanks.
        const String expected = dashes + u"Titulek\r\n" + dashes + u"Tom && Jerry\r\n" + dashes +
                                u"OK   Storno   \r\n" + dashes;
        EXPECT_EQ(U8(f->GetCopyText()), U8(expected));
        d.PressKey(u'C', ssCtrl);
        EXPECT_EQ(U8(Clipboard()->AsText()), U8(expected));

        // A busy clipboard: the error box, and this box stays.
        TOwned<TForm> other = NewOwned<TForm>(nullptr);
        // While another window holds the clipboard open, the form cannot open it, which forces the
        // failure path.
        ASSERT_TRUE(OpenClipboard(other->Handle()));
        const size_t shown = boxes.Requests.size();
        d.PressKey(u'C', ssCtrl);
        // Closed before the assertion below, which leaves the script early when it fails and would
        // otherwise keep the clipboard open.
        CloseClipboard();
        ASSERT_EQ(boxes.Requests.size(), shown + 1);
        // The expected sentence is 38 characters long; whatever the box adds after it is left
        // unchecked.
        EXPECT_EQ(U8(boxes.Requests.back().Text.substr(0, 38)), U8(String(u"Nepodařilo se uložit text do schránky.")));
        EXPECT_EQ(f->ModalResult(), mrNone);
        f->SetModalResult(mrCancel);
      },
      u"Tom & Jerry\r\n");
}

// The forms are built directly here, without a modal loop, because text, size and child controls
// can be read from the object itself.
TEST_F(MessageBoxFormTest, TrailingBreakDetailsAndLayoutLimits) {
  struct {
    const char16_t* text;
    const char16_t* shown;
  } breaks[] = {{u"A\r\n", u"A"}, {u"A\r\n\r\n", u"A\r\n"}, {u"A\n", u"A"}, {u"A\r", u"A"}, {u"A", u"A"}};
  // Exactly one trailing break is removed, in any of its three spellings. Two CR LF pairs
  // therefore leave one, and a text without a break is unchanged. The title loses its break too.
  for (auto& c : breaks) {
    TOwned<TNCLMessageBoxForm> f{New<TNCLMessageBoxForm>(u"C\r\n", c.text, u"", Z::mdWarning, Z::mdbOk, 0, 0, 0)};
    EXPECT_EQ(U8(f->MessageLabel()->Caption()), U8(c.shown));
    EXPECT_EQ(U8(f->Caption()), "C");
  }

  // A short text keeps the minimum width; a long one wraps within the maximum.
  const Integer maxWidth = CFxDPIScaling::ScaleValue(482);
  TOwned<TNCLMessageBoxForm> small{New<TNCLMessageBoxForm>(u"C", u"Krátké", u"", Z::mdWarning, Z::mdbOk, 0, 0, 0)};
  EXPECT_GE(small->ClientWidth(), CFxDPIScaling::ScaleValue(140));
  EXPECT_LT(small->ClientWidth(), maxWidth);
  // For a single line the height comes from a fixed minimum plus the button panel, not from the
  // text.
  EXPECT_EQ(small->ClientHeight(), CFxDPIScaling::ScaleValue(82) + small->GetBottomPanelHeight());
  String longText;
  // Makes 360 characters, which at 6 pixels each would be 2160 pixels on one line, so the text has
  // to wrap.
  for (int i = 0; i < 60; ++i) longText += u"slovo ";
  TOwned<TNCLMessageBoxForm> wide{New<TNCLMessageBoxForm>(u"C", longText, u"", Z::mdWarning, Z::mdbOk, 0, 0, 0)};
  EXPECT_LE(wide->ClientWidth(), maxWidth);
  EXPECT_GT(wide->MessageLabel()->Height(), small->MessageLabel()->Height());
  // Wrapping alone brings no scroll box; that appears only when the form would outgrow the screen.
  EXPECT_EQ(wide->FindComponent(u"ScrollBox"), nullptr);

  // Taller than the screen: stops at the screen and scrolls.
  String tall;
  // 200 lines of 15 pixels come to 3000 pixels of text.
  for (int i = 0; i < 200; ++i) tall += u"řádek\r\n";
  TOwned<TNCLMessageBoxForm> high{New<TNCLMessageBoxForm>(u"C", tall, u"", Z::mdWarning, Z::mdbOk, 0, 0, 0)};
  EXPECT_LE(high->ClientHeight(), Screen()->Height());
  auto* box = dynamic_cast<TScrollBox*>(high->FindComponent(u"ScrollBox"));
  ASSERT_NE(box, nullptr);
  // The label moves into the scroll box, so that the text scrolls while the button panel keeps its
  // place.
  EXPECT_EQ(high->MessageLabel()->Parent(), box);

  // The details button shows the additional text and lays out again.
  TOwned<TNCLMessageBoxForm> details{
      New<TNCLMessageBoxForm>(u"C", u"Hlavní & text", u"Podrobnosti", Z::mdError, Z::mdbOk, 0, 0, 0)};
  // Shown without a modal loop, so the test can click the button and go on examining the same
  // form.
  details->Show();
  EXPECT_EQ(Captions(details.get()), (TButtons{u"OK", u"Více"}));
  const Integer before = details->ClientHeight();
  driver->Click(driver->FindByCaption(u"Více", details.get()));
  // The details button disappears once used, as there is nothing more to reveal.
  EXPECT_EQ(Captions(details.get()), (TButtons{u"OK"}));
  // The details are appended to the main text under a heading, after an empty line. The ampersand
  // of the main text stays doubled, so the label draws it instead of underlining a letter.
  EXPECT_EQ(U8(details->MessageLabel()->Caption()),
            U8(String(u"Hlavní && text\r\n\r\nDoplňující informace:\r\nPodrobnosti")));
  EXPECT_GT(details->ClientHeight(), before);
}

// Measured with the fixed metrics: the message font is 6 pixels a character and 15 a line,
// the text 375 wide beside the icon, tab stops every 48.
TEST_F(MessageBoxFormTest, ATabInTheTextWrapsLikeABlank) {
  String words;
  // Each word with its blank takes 6 x 6 = 36 pixels. "Chyba:" is also 36 wide, so the tab moves
  // to 48 and leaves 327 pixels, enough for nine words (324). The next line holds ten (360 of 375)
  // and the twentieth word goes on a third.
  for (int i = 0; i < 20; ++i) words += u"slovo ";
  // Nine words after the tab's stop, ten, one, then the indented line.
  Integer labelHeight = 0;
  const Integer r = Box(Z::mdbOk, 0, 0,
                        [&](TGuiDriver& d, TNCLMessageBoxForm* f) {
                          // Taken while the form is open; the height is compared after the click
                          // has ended the box.
                          labelHeight = f->MessageLabel()->Height();
                          EXPECT_LE(f->MessageLabel()->BoundsRect().Right, f->ClientWidth());
                          d.Click(d.FindByCaption(u"OK", f));
                        },
                        u"Chyba:\t" + words + u"\r\n\tpodrobnost");
  EXPECT_EQ(r, mrOk);
  // Three lines of words and the indented one, 60 pixels in all. Counting the tab as an ordinary
  // character would give a different wrap.
  EXPECT_EQ(labelHeight, 4 * 15);
}

TEST_F(MessageBoxFormTest, AWordWiderThanTheScreenIsCutAndTheBoxStaysOnIt) {
  // A word the screen holds widens the box to it, on one line.
  TOwned<TNCLMessageBoxForm> wide{
      New<TNCLMessageBoxForm>(u"C", String(100, u'W'), u"", Z::mdWarning, Z::mdbOk, 0, 0, 0)};
  // 100 characters of 6 pixels. That is more than the usual 375, and since a single word offers no
  // place to wrap, the box grows instead.
  EXPECT_EQ(wide->MessageLabel()->BoundsRect().Width(), 600);
  EXPECT_EQ(wide->MessageLabel()->Height(), 15);
  // The text takes 600 of these 707 pixels; the other 107 lie beside it and do not depend on its
  // length.
  EXPECT_EQ(wide->ClientWidth(), 25 + 32 + 10 + 600 + 40);

  // One that it does not is cut at the widest line the screen holds; none of it is lost.
  const String word(32000, u'W');
  TOwned<TNCLMessageBoxForm> f{New<TNCLMessageBoxForm>(u"C", word, u"", Z::mdWarning, Z::mdbOk, 0, 0, 0)};
  f->Show();
  driver->PumpUntilIdle();
  EXPECT_LE(f->Width(), Screen()->Width());
  TCustomLabel* label = f->MessageLabel();
  // The cut affects only how the word is laid out: the caption still holds all 32000 characters,
  // with no breaks put in.
  EXPECT_EQ(U8(label->Caption()), U8(word));
  // How many characters fit on a line depends on the screen, so it is worked out from the label
  // and not written as a constant.
  const Integer perLine = label->Width() / 6;
  EXPECT_GT(perLine, 200);
  // Rounds up to whole lines. With 300 characters a line, (32000 + 299) / 300 gives 107 lines, and
  // 107 x 15 is 1605 pixels.
  EXPECT_EQ(label->Height(), (32000 + perLine - 1) / perLine * 15);
  EXPECT_NE(f->FindComponent(u"ScrollBox"), nullptr);
  TControl* ok = driver->FindByCaption(u"OK", f.get());
  ASSERT_NE(ok, nullptr);
  // The right edge of the button in screen coordinates: a box wider than the screen could push the
  // button out of reach.
  EXPECT_LE(ok->ClientToScreen(TPoint{ok->Width(), 0}).X, Screen()->Width());
}

// While the box is open, wait-window messages appear in its caption after the title, and the
// caption returns to the plain title when the wait ends.
TEST_F(MessageBoxFormTest, WaitWindowStartedWhileOpenShowsInTheCaption) {
  // The counted reference keeps the first board alive, so the comparison at the end cannot match a
  // new board at a reused address.
  const IPtr<IPmWaitWinBoard> board = GetWaitWinManager()->fBoard;
  String during, after;
  Box(Z::mdbOk, 0, 0, [&](TGuiDriver& d, TNCLMessageBoxForm* f) {
    d.PumpUntilIdle();  // the board is taken over after showing
    StartWaitWin(u"Import", u"soubor 1", 0);
    SetWaitWinText(u"soubor 2");
    // The caption is read only after the driver's clock has moved on, here and again after the
    // wait is stopped.
    d.AdvanceTime(1000);
    during = f->Caption();
    StopWaitWin(0);
    d.AdvanceTime(1000);
    after = f->Caption();
    d.Click(d.FindByCaption(u"OK", f));
  });
  EXPECT_EQ(U8(during), "Titulek - Import - soubor 2");
  EXPECT_EQ(U8(after), "Titulek");
  EXPECT_EQ(GetWaitWinManager()->fBoard.get(), board.get());  // the thread's board again
}

TEST_F(MessageBoxFormTest, AnswersBeepsAndRefusal) {
  // Either box's "yes to all" as the form's result.
  EXPECT_EQ(MessageBoxAnswerToModalResult(IDNO, Z::mdbYesYesAllCancel, false), mrYesToAll);
  EXPECT_EQ(MessageBoxAnswerToModalResult(mrYesToAll, Z::mdbYesYesAllCancel, true), mrYesToAll);
  EXPECT_EQ(MessageBoxAnswerToModalResult(IDNO, Z::mdbYesNo, false), mrNo);
  EXPECT_EQ(MessageBoxAnswerToModalResult(IDCANCEL, Z::mdbYesYesAllCancel, false), mrCancel);

  // A question beeps only when asked to; the other kinds always.
  auto beepCount = [] { return static_cast<TScreenBackend&>(GuiBackend()).Beeps; };
  // Beeps are counted from here, so those made before do not disturb the checks.
  const Integer beeps = beepCount();
  Box(Z::mdbOk, 0, 0, [](TGuiDriver&, TNCLMessageBoxForm* f) { f->SetModalResult(mrOk); });
  EXPECT_EQ(beepCount(), beeps);
  driver->ExpectModal(u"TNCLMessageBoxForm", [](TGuiDriver&, TCustomForm* f) { f->SetModalResult(mrOk); });
  ShowMessageDialog(u"C", u"T", Z::mdWarning, nullptr, false, 0);
  EXPECT_EQ(beepCount(), beeps + 1);

  // From here to the end of the test the context refuses windows. The refusal comes before the
  // beep and leaves no form behind, as the next checks show.
  interactive->SetToNonInteractive();
  EXPECT_THROW(ShowPlainMessage(u"T", nullptr), ECannotShowWindow);
  EXPECT_EQ(beepCount(), beeps + 1);
  EXPECT_EQ(Screen()->FormCount(), 0);
  // The context is still non-interactive, yet an unknown kind or set raises EAssertionFailed and
  // not ECannotShowWindow.
  EXPECT_THROW(NCLMessageBox::Show(u"C", u"T", static_cast<Z::TMsgDlgType>(9), Z::mdbOk, 0, 0, false, nullptr),
               EAssertionFailed);
  EXPECT_THROW(NCLMessageBox::Show(u"C", u"T", Z::mdError, static_cast<Z::TMsgDlgButtons>(7), 0, 0, false, nullptr),
               EAssertionFailed);
  // Without a style, stock icons of 32 x 32.
  for (auto kind : {Z::mdError, Z::mdWarning, Z::mdConfirm, Z::mdInformation, Z::mdExclamation, Z::mdStop}) {
    // Creating an icon needs no window, so it works in this state too. The caller owns the graphic
    // and has to free it.
    TOwned<TGraphic> icon{NCLMessageBox::CreateIcon(kind)};
    EXPECT_NE(dynamic_cast<TIcon*>(icon.get()), nullptr);
    EXPECT_EQ(icon->Width(), 32);
  }
  EXPECT_THROW(NCLMessageBox::CreateIcon(static_cast<Z::TMsgDlgType>(6)), EAssertionFailed);
}

}  // namespace

namespace {
// A parent-form holder that shows the box itself and records what it was handed.
class TRecordingParentForm : public TImplements<TInterfacedObject, IPmParentForm> {
 public:
  // Does not run the dialog at all. It answers mrRetry, which no button of a Yes/No box gives, so
  // a caller that receives it must have gone through this holder.
  Integer ShowModalOnMe(TCustomForm* ADialog) override {
    shown.push_back(ADialog->ClassName());
    lastCaption = ADialog->Caption();
    return mrRetry;
  }
  TCustomForm* GetParentForm() override { return nullptr; }
  std::vector<String> shown;
  String lastCaption;
};
// The wording follows Czech number forms: none, one, a few (3) and many (7) each have their own
// sentence.
TEST_F(MessageBoxFormTest, TheDeletedRecordsMessageIsAnInformationBox) {
  struct {
    Integer count;
    const char* text;
  } cases[] = {{0, "Nebyly vymazány žádné záznamy."}, {1, "Byl vymazán 1 záznam."}, {3, "Byly vymazány 3 záznamy."},
               {7, "Bylo vymazáno 7 záznamů."}};
  for (auto& c : cases) {
    std::string caption, text;
    // Starts as true, so the check below fails if the form never opens and the script never runs.
    bool help = true;
    driver->ExpectModal(u"TNCLMessageBoxForm", [&](TGuiDriver&, TCustomForm* f) {
      auto* box = static_cast<TNCLMessageBoxForm*>(f);
      caption = U8(box->Caption());
      text = U8(box->MessageLabel()->Caption());
      // Counts as help only when the button both exists and is visible.
      help = box->HelpButton() && box->HelpButton()->Visible();
      f->SetModalResult(mrOk);
    });
    uMixFunc::ShowDeletedRecordsMessage(c.count, nullptr);
    EXPECT_EQ(caption, "Informační sdělení");
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(help);
  }
  // Without the controls' box the helper says so instead of showing nothing.
  auto box = uMixFunc::SetInformationBoxProc(nullptr);
  EXPECT_THROW(uMixFunc::ShowDeletedRecordsMessage(1, nullptr), EInvalidOperation);
  // Puts back the procedure that the call above returned; left empty, later uses of the helper
  // would raise as well.
  uMixFunc::SetInformationBoxProc(box);
}

}  // namespace

// Both holder overloads hand the finished form to the holder and return its answer, so no modal
// form is announced to the driver for the first two calls.
TEST_F(MessageBoxFormTest, HolderOverloadsShowThroughTheHolder) {
  IPtr<TRecordingParentForm> holder(New<TRecordingParentForm>());
  EXPECT_EQ(NCLMessageBox::Show(u"Titulek", u"T", Z::mdConfirm, Z::mdbYesNo, 0, 0, IPtr<IPmParentForm>(holder.get()),
                                false),
            mrRetry);
  NCLMessageBox::ShowMessage(u"Zpráva", u"T", Z::mdInformation, IPtr<IPmParentForm>(holder.get()), false);
  // Show and ShowMessage each reach the holder once, with the same form class.
  EXPECT_EQ(holder->shown, (std::vector<String>{u"TNCLMessageBoxForm", u"TNCLMessageBoxForm"}));
  EXPECT_EQ(holder->lastCaption, u"Zpráva");
  // Without a holder the box is shown as with a nil parent form.
  driver->ExpectModal(u"TNCLMessageBoxForm", [](TGuiDriver& d, TCustomForm* f) { d.Click(d.FindByCaption(u"&Ne", f)); });
  EXPECT_EQ(NCLMessageBox::Show(u"C", u"T", Z::mdConfirm, Z::mdbYesNo, 0, 0, IPtr<IPmParentForm>(), false), mrNo);
  EXPECT_TRUE(driver->Failures().empty());
}
