// Clipboard retries, graphic detection, text measuring, label panels and field flashing.
#include "EditorsFixture.h"
#include "controls/uNCLImage.h"
#include "editors/Core.System.h"
#include "editors/NCLGraphic.h"
#include "editors/uCtlFunc.h"
#include "editors/uHighlightColors.h"
#include "editors/uPmPanel.h"
#include "editors/uPmToolBar.h"
#include "editors/uVisualEffects.h"
#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/win/WinApi.h"

namespace {
using UtilitiesTest = EditorsFixture;

// On the fixture's clock two failed runs cost 200, so one failure costs a pause of 100 before the
// next run. The clock is compared as a difference, so its starting value does not matter.
TEST_F(UtilitiesTest, DoClipboardRetriesOnlyClipboardFailures) {
  // Two failures, then success: two pauses.
  int runs = 0;
  UInt64 start = clock->Now();
  Utils::DoClipboard([&] {
    if (++runs <= 2) throw EClipboardException(u"busy");
  });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(clock->Now() - start, 200u);

  // Another exception passes unchanged after one run.
  runs = 0;
  EXPECT_THROW(Utils::DoClipboard([&] {
    // Counted before the throw, so a run that fails is still seen; the total of 1 proves there was
    // no second try.
    ++runs;
    throw EConvertError(u"other");
  }), EConvertError);
  EXPECT_EQ(runs, 1);
}

TEST_F(UtilitiesTest, DoClipboardGivesUpAfterSixRunsWithDiagnosis) {
  // Diagnosis is the tail that follows the fixed head of the message. Holder is the window that
  // has the clipboard, with 0 standing for none.
  struct TCase {
    const char* Name;
    HWND Holder;
    String Diagnosis;
  };
  TEdit* holder = Other();
  String cls = GetClassName(holder->Handle());
  // A minimum of 0 digits leaves the handle unpadded: 418 would give 1A2, the form the message
  // shows after the dollar sign.
  String hex = IntToHex(static_cast<Int64>(holder->Handle()), 0);
  // The process is named by its program file, in this machine's form.
  String program = ShownPath(os::GetExecutableFileName());
  // The two checks fix the form of the path: it starts with a slash and holds no backslash. The
  // expected texts below are built from it.
  ASSERT_EQ(program.substr(0, 1), u"/");
  ASSERT_EQ(program.find(u'\\'), String::npos);
  // A window that held the clipboard and is gone cannot be asked about.
  auto* gone = New<TEdit>(form);
  gone->SetParent(form);
  // The handle is saved while the control still exists. After FreeObj the number names no window,
  // which the assertion confirms before the third case depends on it.
  const HWND goneWnd = gone->Handle();
  FreeObj(gone);
  ASSERT_FALSE(IsWindow(goneWnd));
  for (const TCase& c : {TCase{"free", 0, u"\r\nSchránka není blokována\r\nSchránka nemá vlastníka"},
                         TCase{"held", holder->Handle(),
                               u"\r\nSchránku blokuje okno: " + cls + u" (hwnd $" + hex + u", proces " + program +
                                   u")\r\nVlastník schránky: " + program + u" (hwnd $" + hex + u")"},
                         TCase{"holder gone", goneWnd,
                               u"\r\nNepodařilo se získat handle blokující schránku (Neplatný popisovač okna.)"
                               u"\r\nNepodařilo se získat vlastníka schránky (Neplatný popisovač okna.)"}}) {
    SCOPED_TRACE(c.Name);
    // The same handle goes in twice, as the window blocking the clipboard and as its owner, so
    // both lines of the "held" diagnosis carry the same number and program.
    SetClipboardHeldByOther(true, c.Holder, c.Holder);
    int runs = 0;
    UInt64 start = clock->Now();
    String message;
    try {
      Utils::DoClipboard([&] {
        ++runs;
        Clipboard()->SetAsText(u"x");
      });
    } catch (const EClipboard& e) {
      // If nothing is thrown, message stays empty and the comparison of its head fails below.
      message = e.Message();
    }
    // Released before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave the clipboard held.
    SetClipboardHeldByOther(false);
    EXPECT_EQ(runs, 6);
    // Six runs have five pauses between them, 5 * 100 = 500; the last failure is reported without
    // waiting again.
    EXPECT_EQ(clock->Now() - start, 500u);
    String head = u"Chyba při přístupu ke schránce: \r\nCannot open clipboard";
    // This must stop the test on failure: the next line cuts the message at the length of the
    // head, which a shorter message does not reach.
    ASSERT_EQ(message.substr(0, head.size()), head);
    EXPECT_EQ(message.substr(head.size()), c.Diagnosis);
  }
}

// Makes a stream over a copy of the bytes and places it at the given position. The caller owns the
// result and here wraps it in TOwned.
TBytesStream* StreamOf(std::initializer_list<Byte> bytes, Int64 position = 0) {
  auto* s = New<TBytesStream>(TBytes(bytes));
  s->SetPosition(position);
  return s;
}

TEST(NCLGraphicTest, SignaturesFromTheStartWithPositionKept) {
  struct TCase {
    // The list does not own its bytes. They stay valid because the array of cases is initialised
    // in place with braces and outlives the loop.
    std::initializer_list<Byte> Bytes;
    TGraphicType Type;
  };
  const TCase cases[] = {
      {{0x47, 0x49, 0x46, 0x38, 0x39, 0x61}, gtGif},
      {{0x42, 0x4D, 0, 0, 0, 0, 0, 0}, gtBmp},
      {{0xFF, 0xD8, 0xFF, 0xE0}, gtJpg},
      {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}, gtPng},   // PNG read from offset 1
      {{0x00, 0x00, 0x01, 0x00, 0x01, 0x00}, gtIco},   // an icon is not taken for a metafile
      {{0x01, 0x00, 0x00, 0x00, 0x6C, 0x00}, gtEmf},
      {{0x47, 0x49, 0x46, 0x37}, gtUnknown},
      {{0x42}, gtUnknown},                             // 1 byte
      {{}, gtUnknown},
      {{0x50, 0x4E, 0x47}, gtUnknown},                 // PNG letters at the wrong offset
  };
  for (const TCase& c : cases) {
    // The second position is the end of the stream, where a check reading from the current place
    // would find nothing. For the empty stream both positions are 0.
    for (Int64 pos : {Int64(0), Int64(c.Bytes.size())}) {
      TOwned<TBytesStream> s{StreamOf(c.Bytes, pos)};
      SCOPED_TRACE(testing::Message() << c.Type << " at " << pos);
      EXPECT_EQ(NCLGraphic::GetImageGraphicType(s.get()), c.Type);
      // IsItImage must agree with the type found: true for all the known signatures and false for
      // gtUnknown.
      EXPECT_EQ(NCLGraphic::IsItImage(s.get()), c.Type != gtUnknown);
      EXPECT_EQ(s->GetPosition(), pos);
    }
  }
  // Position 7 of a longer GIF stream stays where it is.
  TOwned<TBytesStream> gif{StreamOf({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 2, 3, 4}, 7)};
  EXPECT_TRUE(NCLGraphic::IsItGif(gif.get()));
  EXPECT_FALSE(NCLGraphic::IsItBmp(gif.get()));
  EXPECT_EQ(gif->GetPosition(), 7);

  // The overload for byte arrays needs the fourth byte too: 0, 0, 1, 0 is accepted with anything
  // after it, while 0, 0, 1 is too short.
  EXPECT_TRUE(NCLGraphic::IsItIco(TBytes{0, 0, 1, 0, 5}));
  EXPECT_FALSE(NCLGraphic::IsItIco(TBytes{0, 0, 1}));
  EXPECT_FALSE(NCLGraphic::IsItIco(TBytes{}));
  // The cast selects the stream overload. A null stream is a failed assertion, not an answer of
  // false.
  EXPECT_THROW(NCLGraphic::IsItBmp(static_cast<TStream*>(nullptr)), EAssertionFailed);
}

TEST(NCLGraphicTest, ClassNamesAndNewGraphic) {
  struct TCase {
    const char16_t* Name;
    TGraphicType Type;
    // The class NewGraphic is expected to create; null means that the name gives no graphic.
    TClass Made;
  };
  // Names are matched with their case: TJPEGImage is known and TJpegImage is not, while both
  // spellings of the PNG class are listed. Both JPEG names lead to TPmGDIPPicture.
  const TCase cases[] = {
      {u"TGIFImage", gtGif, TGIFImage::StaticClass()},       {u"TBitmap", gtBmp, TBitmap::StaticClass()},
      {u"TJPEGImage", gtJpg, TPmGDIPPicture::StaticClass()}, {u"TPmGDIPPicture", gtJpg, TPmGDIPPicture::StaticClass()},
      {u"TPNGImage", gtPng, TPNGImage::StaticClass()},       {u"TPngImage", gtPng, TPNGImage::StaticClass()},
      {u"TIcon", gtIco, TIcon::StaticClass()},               {u"TMetafile", gtEmf, TMetafile::StaticClass()},
      {u"TJpegImage", gtUnknown, nullptr},                   {u"", gtUnknown, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(StringToUTF8(c.Name)));
    EXPECT_EQ(NCLGraphic::GetImageGraphicType(String(c.Name)), c.Type);
    TOwned<TGraphic> g{NCLGraphic::NewGraphic(String(c.Name))};
    EXPECT_EQ(g ? g->ClassType() : nullptr, c.Made);
  }
}

TEST(NCLGraphicTest, NewGraphicFromStreamKeepsPositionAndFreesAFailedLoad) {
  // A metafile is recognised and kept as bytes.
  TBytes header(88, 0);
  // Byte 0 gives the leading 1, 0, 0, 0, and the letters at offset 40 complete the metafile
  // header; the rest of the 88 bytes stay zero.
  header[0] = 1;
  header[40] = ' ', header[41] = 'E', header[42] = 'M', header[43] = 'F';
  TOwned<TBytesStream> emf{New<TBytesStream>(header)};
  // Position 3 lies inside the header, so recognition and loading have to start from 0 and then
  // come back here.
  emf->SetPosition(3);
  TOwned<TGraphic> kept{NCLGraphic::NewGraphic(emf.get(), true)};
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->ClassType(), TMetafile::StaticClass());
  EXPECT_EQ(emf->GetPosition(), 3);
  // A PNG signature with broken bytes after it: the load error passes, the position stays.
  TOwned<TBytesStream> png{StreamOf({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2}, 5)};
  EXPECT_THROW(NCLGraphic::NewGraphic(png.get(), true), Exception);
  EXPECT_EQ(png->GetPosition(), 5);
  // With false the graphic is created from the signature alone, so the same broken bytes raise
  // nothing.
  TOwned<TGraphic> unloaded{NCLGraphic::NewGraphic(png.get(), false)};
  EXPECT_TRUE(unloaded);
  TOwned<TBytesStream> none{StreamOf({1, 2, 3})};
  // An unknown signature gives null even when loading is asked for.
  EXPECT_EQ(NCLGraphic::NewGraphic(none.get(), true), nullptr);
}

TEST_F(UtilitiesTest, MeasuringInTheControlFont) {
  TEdit* edit = Other();
  edit->Font()->SetHeight(-12);  // the fixed measurer: 6 pixels a character
  // The result is the text's width plus 1: 0 * 6 + 1 = 1 here, and 4 * 6 + 1 = 25 for "abcd".
  EXPECT_EQ(CFxCtrls::TextToPixels(edit, u"", false), 1);
  EXPECT_EQ(CFxCtrls::TextToPixels(edit, u"abcd", false), 25);
  EXPECT_EQ(GetTextPixelWidth(edit, u"abcd"), 25);
  // Without a control there is no font to measure with, and the answer is 0, without the extra
  // pixel.
  EXPECT_EQ(CFxCtrls::TextToPixels(nullptr, u"abcd", false), 0);
  struct TCase {
    Integer Count;
    TPmAverageSize Kind;
    Integer Pixels;
  };
  // At 6 pixels a character 9 give 54 and 10 give 60. The average kind adds one more character at
  // 10, 11 * 6 = 66, but not at 9. A kind outside the enumeration gives -1.
  for (const TCase& c : {TCase{9, dtMin, 54}, TCase{9, dtAverage, 54}, TCase{10, dtAverage, 66},
                         TCase{10, dtMax, 60}, TCase{10, static_cast<TPmAverageSize>(3), -1}}) {
    SCOPED_TRACE(testing::Message() << c.Count << " kind " << c.Kind);
    EXPECT_EQ(CFxCtrls::CharsToPixels(edit, c.Count, c.Kind, false), c.Pixels);
  }
  EXPECT_EQ(CFxCtrls::CharsToPixels(nullptr, 10, dtMin, false), 0);
  // A font scaled for 144 DPI: its own pixel size only when asked for.
  TOwned<TEdit> scaled{New<TEdit>(nullptr)};
  scaled->Font()->SetPixelsPerInch(144);
  // The size is in points, 72 to the inch: 9 * 144 / 72 = 18 and 9 * 96 / 72 = 12. A character is
  // half as wide as that, so two of them give 2 * 9 + 1 = 19 or 2 * 6 + 1 = 13.
  scaled->Font()->SetSize(9);  // 18 pixels at 144 DPI, 12 at 96
  EXPECT_EQ(CFxCtrls::TextToPixels(scaled.get(), u"ab", true), 19);
  EXPECT_EQ(CFxCtrls::TextToPixels(scaled.get(), u"ab", false), 13);
}

TEST_F(UtilitiesTest, BorderedAndLabelPanels) {
  TPmPanel* bordered = CFxCtrls::CreateBorderedPanel(form, form, u"pnBorder", 4, alTop);
  EXPECT_EQ(bordered->Name(), u"pnBorder");
  // Naming a control in VCL can also fill its caption, so the empty caption is checked apart from
  // the name.
  EXPECT_EQ(bordered->Caption(), u"");
  EXPECT_EQ(bordered->BorderWidth(), 4);
  EXPECT_EQ(bordered->Align(), alTop);
  EXPECT_THROW(CFxCtrls::CreateBorderedPanel(nullptr, form, u"x", 0, alNone), EAssertionFailed);

  auto makeLabels = [&](TWinControl* parent) {
    std::vector<TLabel*> labels;
    for (Integer i = 0; i < 2; ++i) {
      auto* l = New<TLabel>(form);
      l->SetParent(parent);
      // Automatic sizing is off so that the bounds stay 60 by 15 whatever the font. The labels
      // start at 20 and 120.
      l->SetAutoSize(false);
      l->SetBounds(20 + 100 * i, 150, 60, 15);
      labels.push_back(l);
    }
    return labels;
  };
  // Without visual styles nothing moves.
  auto* host = New<TPanel>(form);
  host->SetParent(form);
  host->SetBounds(0, 40, 300, 200);
  TStyleManager::SetSystemStyleEnabled(false);
  std::vector<TLabel*> plain = makeLabels(host);
  CFxCtrls::PassPanelUnderAllLabels(host);
  // The style switch is static, shared by everything in the process, so it goes back on before the
  // second half, which needs it.
  TStyleManager::SetSystemStyleEnabled(true);
  EXPECT_EQ(plain[0]->Parent(), host);
  EXPECT_EQ(plain[1]->Parent(), host);

  // Under styles each label sits at its old place in its own panel, at the panel's origin.
  auto* styled = New<TPanel>(form);
  styled->SetParent(form);
  styled->SetBounds(0, 40, 300, 200);
  std::vector<TLabel*> labels = makeLabels(styled);
  CFxCtrls::PassPanelUnderAllLabels(styled);
  for (Integer i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* panel = dynamic_cast<TPmPanel*>(labels[i]->Parent());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Parent(), styled);
    // The panel belongs to the host and goes with it, while the label inside is still owned by the
    // form.
    EXPECT_EQ(panel->Owner(), styled);
    EXPECT_EQ(panel->Left(), 20 + 100 * i);
    EXPECT_EQ(panel->Top(), 150);
    // Coordinates are now relative to the panel: the second label, once at 120, is at 0 in a panel
    // at 120.
    EXPECT_EQ(labels[i]->BoundsRect(), Rect(0, 0, 60, 15));
    EXPECT_EQ(panel->Width(), 60);
    EXPECT_EQ(panel->Height(), 15);
  }
  EXPECT_THROW(CFxCtrls::CreateLabelPanel(form, form, nullptr), EAssertionFailed);
}

TEST_F(UtilitiesTest, ToolbarMinWidthIgnoresHiddenControls) {
  auto* bar = New<TPmToolBar>(form);
  bar->SetParent(form);
  EXPECT_EQ(CFxCtrls::GetToolbarMinWidth(bar), 0);
  for (auto [left, width, visible] : {std::tuple{0, 30, true}, std::tuple{40, 50, true}, std::tuple{200, 40, false}}) {
    auto* b = New<TPanel>(form);
    b->SetParent(bar);
    b->SetBounds(left, 0, width, 20);
    b->SetVisible(visible);
  }
  // The width is the furthest right edge of the visible controls, 40 + 50 = 90, with the gap
  // between 30 and 40 included. The hidden one would have made it 240.
  EXPECT_EQ(CFxCtrls::GetToolbarMinWidth(bar), 90);
}

// Records every colour the control takes, and can fail the first repaint.
class TColourLog : public TEdit {
 public:
  using TEdit::TEdit;
  std::vector<TColor> Colours;
  // The colour whose arrival raises an error; clNone leaves the trap unset.
  TColor FailOn = clNone;
  void WndProc(TMessage& msg) override {
    if (msg.Msg == CM_COLORCHANGED) {
      Colours.push_back(Color());
      if (Color() == FailOn) {
        // Disarmed before the throw, so the failure happens once and later colour changes, such as
        // the restoring one, go through.
        FailOn = clNone;
        throw EConvertError(u"repaint");
      }
    }
    TEdit::WndProc(msg);
  }
};

TEST_F(UtilitiesTest, FlashingShowsTheColoursAndRestoresTheOldOne) {
  const TColor v = CFxHighlightColors::Validation(), h = CFxHighlightColors::Highlight();
  auto* edit = New<TColourLog>(form);
  edit->SetParent(form);
  edit->SetColor(0x123456);
  // Setting the starting colour was logged as well, so the log is emptied before the flash.
  edit->Colours.clear();
  UInt64 start = clock->Now();
  EXPECT_TRUE(FlashControl(edit));
  EXPECT_EQ(edit->Colours, (std::vector<TColor>{v, h, v, h, v, 0x123456}));
  // Five coloured steps of 50 each make 250; putting the old colour back takes no further wait.
  EXPECT_EQ(clock->Now() - start, 250u);
  // A step that raises still gives the colour back.
  edit->FailOn = h;
  EXPECT_THROW(FlashControl(edit), EConvertError);
  EXPECT_EQ(edit->Color(), 0x123456);

  // A panel: labels are skipped, only the first nested edit flashes.
  auto* outer = New<TPanel>(form);
  outer->SetParent(form);
  auto* label = New<TLabel>(form);
  label->SetParent(outer);
  TColourLog* edits[2];
  for (auto*& e : edits) {
    auto* inner = New<TPanel>(form);
    inner->SetParent(outer);
    e = New<TColourLog>(form);
    e->SetParent(inner);
  }
  EXPECT_TRUE(FlashControl(outer));
  // Six entries are the five steps and the restored colour, as for a single edit.
  EXPECT_EQ(edits[0]->Colours.size(), 6u);
  EXPECT_TRUE(edits[1]->Colours.empty());
  auto* empty = New<TPanel>(form);
  empty->SetParent(form);
  // With nothing inside that can flash, the answer is false instead of an error.
  EXPECT_FALSE(FlashControl(empty));
  EXPECT_FALSE(GetFlashFocusedControl());
  EXPECT_FALSE(GetDrawHorizontalGridLines());
  EXPECT_EQ(GetGridRowHeightMode(), 0);
}

TEST_F(UtilitiesTest, FlashActiveControlFlashesTheFocusedEdit) {
  auto* edit = New<TColourLog>(form);
  edit->SetParent(form);
  edit->SetFocus();
  // FlashActiveControl takes no argument, so the focus must really be on this edit or the log
  // below would prove nothing.
  ASSERT_EQ(Screen()->ActiveControl(), edit);
  FlashActiveControl();
  EXPECT_EQ(edit->Colours.size(), 6u);
}
}  // namespace
