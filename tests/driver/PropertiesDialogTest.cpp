// The bank driver's settings dialogs on the GUI test driver: the form, loading and saving the
// settings tree, the after-processing rules, and the edit export around them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "common/GoldenPng.h"
#include "controls/uNCLMessageBox.h"
#include "controls/uNCLPanel.h"
#include "driver/fPmQuarnelPropertiesDialog.h"
#include "driver/uHBDriver.h"
#include "driver/uHbdExports.h"
#include "driver/uQuarnelHBDriver.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uPmEdit.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmPanel.h"
#include "editors/uPmRadioGroup.h"
#include "frames/GuiFixture.h"
#include "persistence/uParams.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/vcl/style/Themes.h"
#ifdef PM_TEST_XVFB
#include "sys/vcl_x11/XPeer.h"
#endif

namespace {

struct TFreeObj {
  void operator()(TObject* p) const { FreeObj(p); }
};
using TDialogPtr = std::unique_ptr<TPmQuarnelPropertiesDialog, TFreeObj>;
using TParamsPtr = std::unique_ptr<TPmParameters, TFreeObj>;

std::vector<String> MemberNames(TPmParameters* AParams) {
  std::vector<String> names;
  for (Integer i = 0; i < AParams->Count(); ++i) names.push_back(AParams->GetParam(i)->Name());
  return names;
}

struct PropertiesDialogTest : FramesGuiFixture {
  TDialogPtr NewDialog() { return TDialogPtr(New<TPmQuarnelPropertiesDialog>()); }
  TParamsPtr Saved(TPmCustomHBPropertiesDialog* dlg) {
    TParamsPtr params(New<TPmParameters>());
    dlg->SavingProperties(params.get());
    return params;
  }
  std::vector<Byte> Blob() {
    std::vector<Byte> bytes(HbdExports::GetPropertiesSize());
    HbdExports::GetPropertiesData(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
  }
  void SetBlob(TPmParameters* AParams) {
    HBDriver->ParamsToProperties(AParams);
  }
  // Runs the edit export with a script inside the dialog's modal loop.
  int32_t Edit(std::function<void(TGuiDriver&, TPmQuarnelPropertiesDialog*)> script) {
    driver->ExpectModal(u"PmQuarnelPropertiesDialog", [script](TGuiDriver& d, TCustomForm* f) {
      script(d, static_cast<TPmQuarnelPropertiesDialog*>(f));
    });
    return HbdExports::EditProperties(0);
  }
  void TearDown() override {
    HbdExports::InitDriverProperties(nullptr, 0);
    FramesGuiFixture::TearDown();
  }
};

TEST_F(PropertiesDialogTest, TheFormShowsItsControlsWithCaptionsHintsAndTabOrders) {
  auto dlg = NewDialog();
  EXPECT_EQ(dlg->Caption(), u"Quarnel - nastavení parametrů");
  EXPECT_EQ(dlg->ClientWidth(), 324);
  EXPECT_EQ(dlg->ClientHeight(), 232);
  EXPECT_FALSE(dlg->AutoStoreProperties());
  EXPECT_EQ(dlg->pgcMain->ActivePage(), dlg->tabImport);
  EXPECT_FALSE(dlg->tabSignature->TabVisible());
  EXPECT_FALSE(dlg->cbImportEncoding->Visible());
  EXPECT_FALSE(dlg->lblExportEncoding->Visible());
  EXPECT_FALSE(dlg->edDefaultImportFileName->Visible());
  EXPECT_EQ(dlg->edDefaultImportFileName->Hint(), dlg->lblDefaultImportFileName->Hint());
  EXPECT_EQ(dlg->edShortAccountName->MaxLength(), 20);
  EXPECT_EQ(dlg->btnDefault->Caption(), u"&Výchozí");
  EXPECT_EQ(dlg->tabExport->Caption(), u"&Platební příkazy");
  EXPECT_EQ(dlg->TabGeneral->Caption(), u"Ob&ecné");
  EXPECT_EQ(dlg->lblFileAfterProcess->Hint(), u"Akce po zpracování souboru výpisu");
  ASSERT_EQ(dlg->rgDriverKind->Items()->Count(), 3);
  EXPECT_EQ(dlg->rgDriverKind->Items()->Strings(1), u"Ovladač pro &ING Barings");
  ASSERT_EQ(dlg->cbStatementFileAfterProcess->Items()->Count(), 3);
  EXPECT_EQ(dlg->cbStatementFileAfterProcess->Values()->Strings(2), u"2");
  struct {
    TWinControl* control;
    Integer order;
  } const orders[] = {
      {dlg->edExportPath, 0},       {dlg->edRunAfterExport, 1},  {dlg->edOutFileExtension, 2},
      {dlg->edShortAccountName, 3}, {dlg->edOutFileExtensionF, 4}, {dlg->edImportPath, 0},
      {dlg->edRunBeforeImport, 1},  {dlg->chkTrimZeros, 2},      {dlg->edInFileExtension, 3},
      {dlg->cbStatementFileAfterProcess, 6}, {dlg->edStatementFileMoveToDirectory, 7}, {dlg->rgDriverKind, 0}};
  for (const auto& o : orders) EXPECT_EQ(o.control->TabOrder(), o.order) << U8(o.control->Name());
}

TEST_F(PropertiesDialogTest, AnEmptyTreeShowsTheDefaultsAndSavingWritesTheKeysInOrder) {
  auto dlg = NewDialog();
  TParamsPtr empty(New<TPmParameters>());
  dlg->LoadingProperties(empty.get());
  EXPECT_EQ(dlg->edExportPath->Text(), u"");
  EXPECT_TRUE(dlg->chkTrimZeros->Checked());
  EXPECT_EQ(dlg->edOutFileExtension->Text(), u"CFD");
  EXPECT_EQ(dlg->edOutFileExtensionF->Text(), u"CFA");
  EXPECT_EQ(dlg->edInFileExtension->Text(), u"STA");
  EXPECT_EQ(dlg->rgDriverKind->ItemIndex(), 0);
  EXPECT_EQ(dlg->cbStatementFileAfterProcess->ItemIndex(), 0);
  EXPECT_TRUE(dlg->edStatementFileMoveToDirectory->ReadOnly());

  dlg->edRunAfterExport->SetText(u"  run me  ");
  auto saved = Saved(dlg.get());
  std::vector<String> expected;
  for (const auto& key : QuarnelSettingKeys()) expected.push_back(key.Name);
  auto names = MemberNames(saved.get());
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<String>(names.end() - expected.size(), names.end()), expected);
  EXPECT_FALSE(saved->ParamAsBoolean(u"SupportEncoding", true));
  EXPECT_EQ(saved->ParamAsString(u"RunAfterExport", u""), u"  run me  ");
  EXPECT_EQ(saved->ParamAsString(u"OutFileExtension", u""), u"CFD");
}

TEST_F(PropertiesDialogTest, StoredValuesAreShownAndTheDefaultButtonResetsThem) {
  auto dlg = NewDialog();
  TParamsPtr stored(New<TPmParameters>());
  stored->GetOrCreateParam(dtInteger, u"DriverKind")->SetAsInteger(7);
  stored->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->SetAsInteger(1);
  stored->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")->SetAsString(u"  /tmp/done  ");
  stored->GetOrCreateParam(dtString, u"ImportPath")->SetAsString(u" /in ");
  stored->GetOrCreateParam(dtBoolean, u"TrimZeros")->SetAsBoolean(false);
  dlg->LoadingProperties(stored.get());
  EXPECT_EQ(dlg->rgDriverKind->ItemIndex(), 2);  // beyond the items: the last one
  EXPECT_EQ(dlg->edStatementFileMoveToDirectory->Text(), u"/tmp/done");
  EXPECT_FALSE(dlg->edStatementFileMoveToDirectory->ReadOnly());
  EXPECT_EQ(dlg->edImportPath->Text(), u" /in ");
  EXPECT_FALSE(dlg->chkTrimZeros->Checked());

  dlg->btnDefaultClick(dlg->btnDefault);
  EXPECT_EQ(dlg->rgDriverKind->ItemIndex(), 0);
  EXPECT_EQ(dlg->cbStatementFileAfterProcess->ItemIndex(), 0);
  EXPECT_EQ(dlg->edStatementFileMoveToDirectory->Text(), u"");
  EXPECT_TRUE(dlg->edStatementFileMoveToDirectory->ReadOnly());
  EXPECT_TRUE(dlg->chkTrimZeros->Checked());
}

TEST_F(PropertiesDialogTest, OkStoresTheChoiceAndCancelLeavesTheBlob) {
  struct {
    Integer item;
    int32_t bank;
  } const kinds[] = {{0, 9}, {1, 13}, {2, 2}};
  for (const auto& k : kinds) {
    HbdExports::InitDriverProperties(nullptr, 0);
    EXPECT_EQ(Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
                dlg->rgDriverKind->SetItemIndex(k.item);
                d.Click(dlg->btnOK);
              }),
              1);
    EXPECT_EQ(HbdExports::GetBankInfo(), k.bank) << k.item;
    TParamsPtr params(New<TPmParameters>());
    HBDriver->PropertiesToParams(params.get());
    EXPECT_EQ(params->ParamAsString(u"InFileExtension", u""), u"STA");
  }

  const std::vector<Byte> before = Blob();
  EXPECT_EQ(Edit([](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
              dlg->rgDriverKind->SetItemIndex(0);
              d.Click(dlg->btnCancel);
            }),
            1);
  EXPECT_EQ(Blob(), before);
}

TEST_F(PropertiesDialogTest, MoveChoiceWithoutFolderKeepsTheDialogOpenOnTheImportTab) {
  TParamsPtr stored(New<TPmParameters>());
  stored->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->SetAsInteger(1);
  stored->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")->SetAsString(u"   ");
  SetBlob(stored.get());
  const std::vector<Byte> before = Blob();
  String message;
  EXPECT_EQ(Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
              dlg->pgcMain->SetActivePage(dlg->TabGeneral);
              d.ExpectModal(u"TNCLMessageBoxForm", [&](TGuiDriver&, TCustomForm* box) {
                EXPECT_EQ(box->Caption(), u"Upozornění");
                message = static_cast<TNCLMessageBoxForm*>(box)->MessageLabel()->Caption();
                box->SetModalResult(mrOk);
              });
              d.Click(dlg->btnOK);
              EXPECT_EQ(dlg->ModalResult(), mrNone);
              EXPECT_EQ(dlg->pgcMain->ActivePage(), dlg->tabImport);
              d.Click(dlg->btnCancel);
            }),
            1);
  EXPECT_EQ(message, u"Není vyplněna složka pro přesunutí souboru výpisu po zpracování. ");
  EXPECT_EQ(Blob(), before);
}

TEST_F(PropertiesDialogTest, AnUnreadableBlobFailsBeforeAnyWindowOpens) {
  const Byte garbage[] = {0x54, 0x50, 0x46, 0x30, 0xFF, 0x01};
  ASSERT_EQ(HbdExports::InitDriverProperties(garbage, sizeof garbage), 1);
  EXPECT_EQ(HbdExports::EditProperties(0), 0);
  EXPECT_EQ(Blob(), std::vector<Byte>(std::begin(garbage), std::end(garbage)));
}

}  // namespace

TEST(PropertiesDialogHeadless, AnUndrivenModalLoopFailsTheEditAndLeavesTheBlob) {
  const Byte stored[] = {1, 2, 3};
  HbdExports::InitDriverProperties(stored, sizeof stored);
  EXPECT_EQ(HbdExports::EditProperties(0), 0);
  EXPECT_EQ(HbdExports::GetPropertiesSize(), 3);
  EXPECT_EQ(HbdExports::GetWhoIsWho(), 37004);
  HbdExports::InitDriverProperties(nullptr, 0);
}

namespace {

// A driver's dialog that offers the default statement file.
class TFileNameDialog : public TPmCustomHBPropertiesDialog {
 public:
  TFileNameDialog() { SetName(u"FileNameDialog"); }
  bool SupportDefaultImportFileName() override { return true; }
};

TEST_F(PropertiesDialogTest, ChoosingTheMoveItemMakesTheFolderEditable) {
  auto dlg = NewDialog();
  TParamsPtr empty(New<TPmParameters>());
  dlg->LoadingProperties(empty.get());
  struct {
    const char16_t* item;
    bool readOnly;
  } const cases[] = {{u"Přesunout do vybrané složky", false}, {u"Smazat", true},
                     {u"Přesunout do vybrané složky", false}, {u"Ponechat v původní složce", true}};
  for (const auto& c : cases) {
    driver->Choose(dlg->cbStatementFileAfterProcess, c.item);
    EXPECT_EQ(dlg->edStatementFileMoveToDirectory->ReadOnly(), c.readOnly) << U8(c.item);
  }
}

TEST_F(PropertiesDialogTest, ADefaultFileNameWithoutExtensionAsksBeforeSaving) {
  struct {
    const char16_t* name;
    bool asks;
    TModalResult answer;
    bool valid;
  } const cases[] = {{u"vypis", true, mrYes, true},
                     {u"vypis", true, mrNo, false},
                     {u"vypis.sta", false, mrNone, true},
                     {u"   ", false, mrNone, true}};
  for (const auto& c : cases) {
    std::unique_ptr<TFileNameDialog, TFreeObj> dlg(New<TFileNameDialog>());
    TParamsPtr empty(New<TPmParameters>());
    dlg->LoadingProperties(empty.get());
    EXPECT_TRUE(dlg->edDefaultImportFileName->Visible());
    dlg->edDefaultImportFileName->SetText(c.name);
    bool asked = false;
    if (c.asks)
      driver->ExpectModal(u"TNCLMessageBoxForm", [&](TGuiDriver&, TCustomForm* box) {
        asked = true;
        EXPECT_EQ(box->Caption(), u"Upozornění");
        box->SetModalResult(c.answer);
      });
    EXPECT_EQ(dlg->Validate(), c.valid) << U8(c.name);
    EXPECT_EQ(asked, c.asks) << U8(c.name);
    auto saved = Saved(dlg.get());
    EXPECT_TRUE(saved->ParamAsBoolean(u"SupportDefaultImportFileName", false));
    EXPECT_EQ(saved->ParamAsString(u"DefaultImportFileName", u"?"), Trim(c.name));
  }
}

}  // namespace
namespace {

// A page first shown after the dialog (its sheet hidden until then) gets its windows and paints.
// Its golden shows the real glyphs, so a changed or missing text fails it.
TEST_F(PropertiesDialogTest, ALaterChosenPageShowsItsControls) {
  ITextMeasurer* fixed = SetTextMeasurer(&TPangoTextMeasurer::Shared());
  Edit([](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
    d.Choose(dlg->pgcMain, u"Ob&ecné");
    for (TWinControl* c : {static_cast<TWinControl*>(dlg->TabGeneral), static_cast<TWinControl*>(dlg->pnGeneral),
                           static_cast<TWinControl*>(dlg->rgDriverKind)}) {
      ASSERT_TRUE(c->HandleAllocated()) << StringToUTF8(c->Name());
      EXPECT_TRUE(IsWindowVisible(c->Handle())) << StringToUTF8(c->Name());
    }
    d.Snapshot(dlg, u"settings-general-page");
    d.Click(dlg->btnCancel);
  });
  SetTextMeasurer(fixed);
  CheckGoldenPng(BinaryPath("test-artifacts/settings-general-page.png"),
                 TestsSourcePath("driver/golden/settings-general-page.png"));
}

// The pages keep their 161 pixels whatever the tabs take, the system's row or a custom style's
// band, with the three tabs side by side and the inherited import controls below the page.
TEST_F(PropertiesDialogTest, ThePagesAre161PixelsHighUnderEitherLook) {
  const std::string styleFile = ProcessFilePath("style/dialog.vsf");
  std::ofstream(styleFile, std::ios::binary) << "[style]\nname = DialogTest\n[end]\n";
  for (bool custom : {false, true}) {
    SCOPED_TRACE(custom ? "custom style" : "system look");
    TOwned<TCustomStyle> style;
    if (custom) {
      style = NewOwned<TCustomStyle>();
      style->LoadFromFile(UTF8ToString(styleFile));
      TStyleManager::SetStyle(style.get());
    }
    Edit([](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
      for (TPmTabSheet* page : {dlg->tabImport, dlg->tabExport, dlg->TabGeneral}) {
        d.Choose(dlg->pgcMain, page->Caption());
        EXPECT_EQ(page->ClientHeight(), 161) << U8(page->Name());
      }
      EXPECT_LE(dlg->pgcMain->Top() + dlg->pgcMain->Height(), dlg->pnClient->ClientHeight());
      EXPECT_GE(dlg->pgcMain->TabRect(0).Left, 0);
      EXPECT_LE(dlg->pgcMain->TabRect(2).Right, dlg->pgcMain->Width());
      EXPECT_GE(dlg->cbStatementFileAfterProcess->Top(), 161);
      d.Click(dlg->btnCancel);
    });
    TStyleManager::SetStyle(nullptr);
  }
}

}  // namespace
namespace {

// Watches the dialog's construction from the last constructor, which still runs inside the
// loading bracket as a form read from its resource does.
class TLoadWatchDialog : public TPmQuarnelPropertiesDialog {
 public:
  TLoadWatchDialog() {
    for (Integer i = 0; i < ComponentCount(); ++i)
      if (!(Components(i)->ComponentState() & csLoading)) notLoading.push_back(Components(i)->Name());
    importInside = pnImport->BoundsRect();
  }
  void Loaded() override {
    ++loaded;
    inherited::Loaded();
  }
  void AlignControls(TControl* control, TRect& rect) override {
    ++aligns;
    inherited::AlignControls(control, rect);
  }
  std::vector<String> notLoading;
  TRect importInside;
  int loaded = 0, aligns = 0;
};

TEST_F(PropertiesDialogTest, TheControlsAreBuiltInsideTheLoadingBracket) {
  std::unique_ptr<TLoadWatchDialog, TFreeObj> dlg(New<TLoadWatchDialog>());
  EXPECT_EQ(dlg->notLoading, std::vector<String>());
  EXPECT_EQ(dlg->loaded, 1);
  EXPECT_EQ(dlg->aligns, 1);  // once, when the bracket closed
  std::vector<String> stillLoading;
  for (Integer i = 0; i < dlg->ComponentCount(); ++i)
    if (dlg->Components(i)->ComponentState() & csLoading) stillLoading.push_back(dlg->Components(i)->Name());
  EXPECT_EQ(stillLoading, std::vector<String>());
  // Laid out only when the bracket closed: the import page's panel fills its sheet then.
  const TRect sheet = dlg->tabImport->GetClientRect();
  EXPECT_NE(dlg->importInside, sheet);
  EXPECT_EQ(dlg->pnImport->BoundsRect(), sheet);
}

}  // namespace
namespace {

// What a text needs in the font its control paints it with, by the measurer that paints it.
TRect Measured(TControl* AControl, const String& AText, Integer AWrapWidth = 0) {
  auto bitmap = NewOwned<TBitmap>();
  bitmap->Canvas()->Font()->Assign(AControl->Font());
  TRect r = Rect(0, 0, AWrapWidth ? AWrapWidth : 0x3FFF, 0);
  String text = AText;
  DrawTextW(bitmap->Canvas()->Handle(), text, r, DT_CALCRECT | (AWrapWidth ? DT_WORDBREAK : 0));
  return r;
}

// Every shown label, check box, radio item and button under the control shows its whole text:
// inside its own bounds, inside its parent, and ending before the edit beside it.
void ExpectNothingCut(TWinControl* ARoot) {
  for (Integer i = 0; i < ARoot->ControlCount(); ++i) {
    TControl* c = ARoot->Controls(i);
    if (!c->Visible() || c->Top() >= ARoot->ClientHeight()) continue;
    const std::string name = U8(c->Name());
    EXPECT_LE(c->Left() + c->Width(), ARoot->ClientWidth()) << name << " runs out of " << U8(ARoot->Name());
    if (auto* label = dynamic_cast<TCustomLabel*>(c)) {
      const TRect need = Measured(label, label->ShowAccelChar() ? StripHotkey(label->Caption()) : label->Caption(),
                                  label->WordWrap() ? label->Width() : 0);
      EXPECT_LE(need.Width(), label->Width()) << name;
      EXPECT_LE(need.Height(), label->Height()) << name;
      for (Integer j = 0; j < ARoot->ControlCount(); ++j) {
        TControl* s = ARoot->Controls(j);
        if (s->Visible() && dynamic_cast<TWinControl*>(s) && s->Left() > label->Left() &&
            s->Top() < label->Top() + label->Height() && label->Top() < s->Top() + s->Height()) {
          EXPECT_LT(label->Left() + need.Width(), s->Left()) << name << " runs under " << U8(s->Name());
        }
      }
    } else if (dynamic_cast<TCustomCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) {
      EXPECT_LE(17 + Measured(c, StripHotkey(c->Caption())).Width(), c->Width()) << name;
    } else if (dynamic_cast<TCustomButton*>(c) && !c->Caption().empty()) {
      EXPECT_LE(Measured(c, StripHotkey(c->Caption())).Width() + 4, c->Width()) << name;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) ExpectNothingCut(w);
  }
}

// The colour of the surface pixel under a point of the control.
uint32_t ShownPixel(TCustomForm* AForm, TControl* AControl, TPoint AAt) {
  cairo_surface_t* s = GetWindowSurface(AForm->Handle());
  cairo_surface_flush(s);
  const TPoint p = AControl->ClientToScreen(AAt);
  const TRect b = AForm->BoundsRect();
  const unsigned char* row = cairo_image_surface_get_data(s) + (p.Y - b.Top) * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[p.X - b.Left] & 0xFFFFFF;
}

// With the fonts and measurer a person sees, each page and the folder warning show every text
// whole; the warning shows its whole message and the stock warning sign.
TEST_F(PropertiesDialogTest, NoTextIsCutOnAnyPageNorInTheWarningBox) {
  ITextMeasurer* fixed = SetTextMeasurer(&TPangoTextMeasurer::Shared());
  TParamsPtr stored(New<TPmParameters>());
  stored->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->SetAsInteger(1);
  SetBlob(stored.get());
  Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
    for (TPmTabSheet* page : {dlg->tabImport, dlg->tabExport, dlg->TabGeneral}) {
      SCOPED_TRACE(U8(page->Name()));
      d.Choose(dlg->pgcMain, page->Caption());
      ExpectNothingCut(page);
    }
    ExpectNothingCut(dlg->pnBottom);
    d.ExpectModal(u"TNCLMessageBoxForm", [&](TGuiDriver& bd, TCustomForm* box) {
      SCOPED_TRACE("warning box");
      bd.PumpUntilIdle();
      ExpectNothingCut(box);
      TCustomLabel* message = static_cast<TNCLMessageBoxForm*>(box)->MessageLabel();
      EXPECT_EQ(message->Caption(), u"Není vyplněna složka pro přesunutí souboru výpisu po zpracování. ");
      auto* sign = dynamic_cast<TControl*>(box->FindComponent(u"Image"));
      ASSERT_NE(sign, nullptr);
      EXPECT_EQ(ShownPixel(box, sign, {9, 26}), 0xFFC800u) << "the triangle's amber";
      EXPECT_EQ(ShownPixel(box, sign, {16, 15}), 0u) << "the black exclamation mark";
      box->SetModalResult(mrOk);
    });
    d.Click(dlg->btnOK);
    d.Click(dlg->btnCancel);
  });
  SetTextMeasurer(fixed);
}


// Stored paths of another machine (drive letters, a UNC name, a quoted program with
// arguments) in a whole tree as the dialog writes it.
TParamsPtr ForeignPaths() {
  TParamsPtr stored(New<TPmParameters>());
  TParamsPtr none(New<TPmParameters>());
  TDialogPtr dlg(New<TPmQuarnelPropertiesDialog>());
  dlg->LoadingProperties(none.get());
  dlg->SavingProperties(stored.get());
  stored->GetOrCreateParam(dtString, u"ExportPath")->SetAsString(u"C:\\Quarnel\\Export");
  stored->GetOrCreateParam(dtString, u"RunAfterExport")
      ->SetAsString(u"\"C:\\Program Files\\Banka\\odeslat.exe\" /q C:\\out");
  stored->GetOrCreateParam(dtString, u"ImportPath")->SetAsString(u"\\\\server\\share\\in");
  stored->GetOrCreateParam(dtString, u"RunBeforeImport")->SetAsString(u"C:\\banka\\stahni.cmd");
  stored->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->SetAsInteger(1);
  stored->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")->SetAsString(u"D:\\Archiv\\Výpisy");
  return stored;
}

// The fields show paths with "/" and their drive letters; OK on untouched fields gives the blob
// back byte for byte, and Cancel after changes leaves it too.
TEST_F(PropertiesDialogTest, PathsShowWithSlashesAndUntouchedOnesGoBackByteForByte) {
  SetBlob(ForeignPaths().get());
  const std::vector<Byte> before = Blob();
  EXPECT_EQ(Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
              EXPECT_EQ(dlg->edExportPath->Text(), u"C:/Quarnel/Export");
              EXPECT_EQ(dlg->edRunAfterExport->Text(), u"\"C:/Program Files/Banka/odeslat.exe\" /q C:\\out");
              EXPECT_EQ(dlg->edImportPath->Text(), u"//server/share/in");
              EXPECT_EQ(dlg->edRunBeforeImport->Text(), u"C:/banka/stahni.cmd");
              EXPECT_EQ(dlg->edStatementFileMoveToDirectory->Text(), u"D:/Archiv/Výpisy");
              d.Click(dlg->btnOK);
            }),
            1);
  EXPECT_EQ(Blob(), before);
  EXPECT_EQ(Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
              dlg->edExportPath->SetText(u"/jinam");
              dlg->edRunBeforeImport->SetText(u"/jiny");
              d.Click(dlg->btnCancel);
            }),
            1);
  EXPECT_EQ(Blob(), before);
}

// A long text as its ends and its length, for a failure message.
std::string Abridged(const String& AText) {
  if (AText.size() <= 60) return U8(AText);
  return U8(AText.substr(0, 30)) + "..." + U8(AText.substr(AText.size() - 20)) + " (" + std::to_string(AText.size()) + ")";
}

// What a person types, pastes or adds at the end of a path or program field is stored as typed
// but for "/" kept as "\\": a drive letter, a colon, a UNC name and the arguments stay.
TEST_F(PropertiesDialogTest, PathFieldsStoreWhatIsTypedOrPastedWithItsDrive) {
  String pasted = u"C:\\složka";
  while (pasted.size() < 5000) pasted += u"\\podsložka";
  struct Case {
    const char16_t* key;
    String stored;   // in the blob before
    String shown;    // in the field when the dialog opens
    bool paste;       // else typed, at the end
    String text;
    String expected;  // in the blob after OK
  } const cases[] = {
      {u"RunBeforeImport", u"", u"", false, u"C:\\a", u"C:\\a"},
      {u"ExportPath", u"", u"", false, u"x:y", u"x:y"},
      {u"ImportPath", u"", u"", false, u"D:/a", u"D:\\a"},
      {u"RunAfterExport", u"", u"", false, u" C:\\a", u" C:\\a"},
      {u"ImportPath", u"", u"", true, pasted, pasted},
      {u"ImportPath", u"D:\\Výpisy\\Banka", u"D:/Výpisy/Banka", false, u"\\x", u"D:\\Výpisy\\Banka\\x"},
      {u"RunBeforeImport", u"C:\\Quarnel\\import.exe /q C:\\x", u"C:/Quarnel/import.exe /q C:\\x", false,
       u" /v", u"C:\\Quarnel\\import.exe /q C:\\x /v"},
      {u"RunAfterExport", u"\"D:\\Banka\\pošli.exe\" /q", u"\"D:/Banka/pošli.exe\" /q", false, u" E:\\out",
       u"\"D:\\Banka\\pošli.exe\" /q E:\\out"},
      {u"ExportPath", u"\\\\server\\share\\ven", u"//server/share/ven", false, u"/x", u"\\\\server\\share\\ven\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.key) + " " + U8(c.stored) + " + " + U8(c.text.substr(0, 20)));
    TParamsPtr settings = ForeignPaths();
    settings->GetOrCreateParam(dtString, c.key)->SetAsString(c.stored);
    SetBlob(settings.get());
    EXPECT_EQ(Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
                auto* field = static_cast<TCustomEdit*>(dlg->FindComponent(u"ed" + String(c.key)));
                d.Choose(dlg->pgcMain, static_cast<TPmTabSheet*>(field->Parent()->Parent())->Caption());
                EXPECT_EQ(field->Text(), c.shown);
                d.Click(field);
                d.PressKey(VK_END);
                if (c.paste) {
                  Clipboard()->SetAsText(c.text);
                  d.PressKey('V', ssCtrl);
                } else {
                  d.TypeText(c.text);
                }
                d.Click(dlg->btnOK);
              }),
              1);
    TParamsPtr saved(New<TPmParameters>());
    HBDriver->PropertiesToParams(saved.get());
    const String stored = saved->ParamAsString(c.key, u"?");
    EXPECT_TRUE(stored == c.expected) << Abridged(stored) << " stored, wanted " << Abridged(c.expected);
  }
}

// The stored settings as a file for the host program.
void WriteFile(const std::string& path, const std::vector<Byte>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}
std::vector<Byte> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the host program headless on <dir>/in.bin with the GUI script <dir>/<script>, writing
// <dir>/out.bin; answers what it printed.
std::string RunHostEdit(const std::string& dir, const std::string& script, int* status) {
  return RunCommand("PELLAM_GUI_BACKEND=headless PELLAM_GUI_SCRIPT=" + dir + "/" + script + " timeout 60 " +
                        BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " --edit " + dir + "/in.bin " + dir +
                        "/out.bin 2>&1",
                    status);
}

// Through the module in the host program, headless: the pages show the stored paths with "/",
// and OK gives the same bytes back.
TEST_F(PropertiesDialogTest, TheHostShowsTheStoredPathsAndKeepsTheirBytes) {
  char tmpl[] = "/tmp/pm-paths-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  SetBlob(ForeignPaths().get());
  WriteFile(dir + "/in.bin", Blob());
  std::ofstream(dir + "/ok.script") << "expect PmQuarnelPropertiesDialog\n  snapshot hbd-host-paths-import\n"
                                       "  choose .pgcMain \"&Platební příkazy\"\n  snapshot hbd-host-paths-export\n"
                                       "  click .btnOK\nend\n";
  const char* const pages[] = {"hbd-host-paths-import", "hbd-host-paths-export"};
  for (const std::string page : pages) RunCommand("rm -f " + BinaryPath("test-artifacts/" + page + ".png"));
  int status = -1;
  const std::string out = RunHostEdit(dir, "ok.script", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(ReadFile(dir + "/out.bin"), Blob()) << out;
  for (const std::string page : pages)
    CheckGoldenPng(BinaryPath("test-artifacts/" + page + ".png"), TestsSourcePath("driver/golden/" + page + ".png"));
  RunCommand("rm -rf " + dir);
}

// Through the module in the host program, headless: an emoji typed into each field and taken
// out again with each key that deletes (Backspace, Delete, Ctrl+X, Shift+Delete) leaves no half
// of it behind, and the blob stores the intended text byte for byte; the account name's limit
// refuses a pair that would not fit whole.
TEST_F(PropertiesDialogTest, EmojiTypedAndDeletedInEachFieldStoreTheIntendedText) {
  char tmpl[] = "/tmp/pm-emoji-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  TParamsPtr stored(New<TPmParameters>());
  {
    TParamsPtr none(New<TPmParameters>());
    TDialogPtr dlg(NewDialog());
    dlg->LoadingProperties(none.get());
    dlg->SavingProperties(stored.get());
  }
  stored->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->SetAsInteger(1);  // the folder is editable
  SetBlob(stored.get());
  WriteFile(dir + "/in.bin", Blob());
  struct Field {
    const char* page;
    const char* name;
    const char16_t* key;
  };
  const Field fields[] = {{"&Platební příkazy", "edExportPath", u"ExportPath"},
                          {"&Platební příkazy", "edRunAfterExport", u"RunAfterExport"},
                          {"&Platební příkazy", "edOutFileExtension", u"OutFileExtension"},
                          {"&Platební příkazy", "edOutFileExtensionF", u"OutFileExtensionF"},
                          {"&Platební příkazy", "edShortAccountName", u"ShortAccountName"},
                          {"&Bankovní výpisy", "edImportPath", u"ImportPath"},
                          {"&Bankovní výpisy", "edRunBeforeImport", u"RunBeforeImport"},
                          {"&Bankovní výpisy", "edInFileExtension", u"InFileExtension"},
                          {"&Bankovní výpisy", "edStatementFileMoveToDirectory", u"StatementFileMoveToDirectory"}};
  std::ofstream script(dir + "/emoji.script");
  script << "expect PmQuarnelPropertiesDialog\n";
  for (const Field& f : fields) {
    // "😀A😀B😀C😀", then each key takes one emoji: what stays is "ABC", and "😀.txt" follows.
    script << "  choose .pgcMain \"" << f.page << "\"\n  focus ." << f.name << "\n  key End\n"
           << "  type \"😀A😀B😀C😀\"\n  key BackSpace\n  key Left\n  key Left\n  key Delete\n"
           << "  key Left\n  key Shift+Left\n  key Ctrl+X\n  key Left\n  key Shift+Left\n  key Shift+Delete\n"
           << "  key End\n  type \"😀.txt\"\n";
    // Up to 19 of its 20 units: the next emoji does not fit whole and goes nowhere.
    if (std::string(f.name) == "edShortAccountName") script << "  type \"0123456789😀x\"\n";
  }
  script << "  click .btnOK\nend\n";
  script.close();
  int status = -1;
  const std::string out = RunHostEdit(dir, "emoji.script", &status);
  ASSERT_EQ(status, 0) << out;
  const std::vector<Byte> written = ReadFile(dir + "/out.bin");
  HbdExports::InitDriverProperties(written.data(), static_cast<int32_t>(written.size()));
  TParamsPtr saved(New<TPmParameters>());
  HBDriver->PropertiesToParams(saved.get());
  for (const Field& f : fields) {
    String intended = stored->ParamAsString(f.key, u"") + u"ABC\U0001F600.txt";
    if (std::string(f.name) == "edShortAccountName") intended += u"0123456789x";
    EXPECT_EQ(saved->ParamAsString(f.key, u""), intended) << f.name;
    stored->GetOrCreateParam(dtString, f.key)->SetAsString(intended);
  }
  SetBlob(stored.get());
  EXPECT_EQ(written, Blob());
  RunCommand("rm -rf " + dir);
}

// The caption band of a snapshot: its fill (the commonest colour) and its text (the colour
// farthest from the fill among those of a few pixels at least), left of the buttons.
struct TTitleColours {
  uint32_t Fill = 0, Text = 0;
};
int Luma(uint32_t c) { return (299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF)) / 1000; }
TTitleColours TitleColours(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  TTitleColours out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(s), stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::map<uint32_t, int> count;
    for (int y = 5; y < 18; ++y)
      for (int x = 5; x < w - 70; ++x) ++count[reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF];
    for (const auto& [c, n] : count)
      if (n > count[out.Fill]) out.Fill = c;
    for (const auto& [c, n] : count)
      if (n >= 5 && std::abs(Luma(c) - Luma(out.Fill)) > std::abs(Luma(out.Text) - Luma(out.Fill))) out.Text = c;
  }
  cairo_surface_destroy(s);
  return out;
}

// Under the maker's style the titles the layer draws read as the settings dialog's does: the
// folder form, the save form and the message box, active and inactive, in its light-on-blue pair.
TEST_F(PropertiesDialogTest, TheLayersTitlesReadInTheSettingsDialogsPair) {
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  style->LoadFromFile(UTF8ToString(TestsSourcePath("../assets/Styles/OSTREL_Velt.vsf")));
  TStyleManager::SetStyle(style.get());
  ITextMeasurer* fixed = SetTextMeasurer(&TPangoTextMeasurer::Shared());  // pictures with real glyphs
  std::vector<std::string> shots;
  auto shoot = [&](TGuiDriver& d, TCustomForm* f, const std::string& name) {
    d.Snapshot(f, UTF8ToString(name + "-active"));
    SendMessage(f->Handle(), WM_NCACTIVATE, 0, 0);
    d.Snapshot(f, UTF8ToString(name + "-inactive"));
    SendMessage(f->Handle(), WM_NCACTIVATE, 1, 0);
    shots.push_back(name + "-active");
    shots.push_back(name + "-inactive");
  };
  Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
    d.Snapshot(dlg, u"title-settings");
    d.ExpectModal(u"FolderDialog", [&](TGuiDriver& fd, TCustomForm* f) {
      shoot(fd, f, "title-picker");
      fd.PressKey(VK_ESCAPE);
    });
    const TPoint button{dlg->edImportPath->Width() - 10, dlg->edImportPath->Height() / 2};
    d.MouseDown(dlg->edImportPath, button);
    d.MouseUp(dlg->edImportPath, button);
    d.ExpectModal(u"FileDialog", [&](TGuiDriver& fd, TCustomForm* f) {
      shoot(fd, f, "title-save-form");
      fd.PressKey(VK_ESCAPE);
    });
    TOwned<TSaveDialog> save = NewOwned<TSaveDialog>(nullptr);
    save->Execute(dlg->Handle());
    d.ExpectModal(u"MessageBox", [&](TGuiDriver& fd, TCustomForm* f) {
      shoot(fd, f, "title-message-box");
      fd.PressKey(VK_RETURN);
    });
    MessageBoxW(dlg->Handle(), u"Cesta neexistuje.", u"Zvolte příslušný adresář:", MB_OK | MB_ICONEXCLAMATION);
    d.Click(dlg->btnCancel);
  });
  SetTextMeasurer(fixed);
  TStyleManager::SetStyle(nullptr);
  const TTitleColours settings = TitleColours(BinaryPath("test-artifacts/title-settings.png"));
  EXPECT_GT(std::abs(Luma(settings.Text) - Luma(settings.Fill)), 120) << std::hex << settings.Text << " " << settings.Fill;
  for (const std::string& shot : shots) {
    const TTitleColours t = TitleColours(BinaryPath("test-artifacts/" + shot + ".png"));
    // The glyphs' edges blend, so the text is compared by its lightness.
    EXPECT_EQ(t.Fill, settings.Fill) << shot << std::hex << " fill " << t.Fill;
    EXPECT_NEAR(Luma(t.Text), Luma(settings.Text), 24) << shot << std::hex << " text " << t.Text << " " << settings.Text;
  }
}

// What a person changes is stored in the stored form: a typed folder, a folder chosen in the
// folder form, a program (its arguments as typed); a field changed and changed back keeps its
// stored text.
TEST_F(PropertiesDialogTest, ChangedPathFieldsStoreTheStoredForm) {
  const std::string chosen = ProcessFilePath("settings-chosen");
  std::filesystem::create_directories(chosen + "/nove");
  SetBlob(ForeignPaths().get());
  String shownChoice;
  EXPECT_EQ(Edit([&](TGuiDriver& d, TPmQuarnelPropertiesDialog* dlg) {
              dlg->edExportPath->SetText(u" /srv/banka/ven/ ");
              dlg->edRunAfterExport->SetText(u"/opt/banka/odeslat.sh /q -x /tmp/y");
              dlg->edRunBeforeImport->SetText(u"/jinam");
              dlg->edRunBeforeImport->SetText(u"C:/banka/stahni.cmd");
              dlg->edStatementFileMoveToDirectory->SetText(u"  /archiv  ");
              // The import folder's button opens the folder form at the nearest folder there is.
              d.ExpectModal(u"FolderDialog", [&](TGuiDriver& fd, TCustomForm* f) {
                EXPECT_EQ(static_cast<TEdit*>(f->FindComponent(u"Path"))->Text(), u"/");
                auto* path = static_cast<TEdit*>(f->FindComponent(u"Path"));
                path->SetFocus();
                path->SelectAll();
                fd.TypeText(UTF8ToString(chosen + "/nove/"));
                fd.PressKey(VK_RETURN);  // goes there
                fd.PressKey(VK_RETURN);  // takes it
              });
              const TPoint button{dlg->edImportPath->Width() - 10, dlg->edImportPath->Height() / 2};
              d.MouseDown(dlg->edImportPath, button);
              d.MouseUp(dlg->edImportPath, button);
              shownChoice = dlg->edImportPath->Text();
              d.Click(dlg->btnOK);
            }),
            1);
  EXPECT_EQ(shownChoice, UTF8ToString(chosen + "/nove"));
  TParamsPtr saved(New<TPmParameters>());
  HBDriver->PropertiesToParams(saved.get());
  EXPECT_EQ(saved->ParamAsString(u"ExportPath", u""), u" \\srv\\banka\\ven\\ ");
  EXPECT_EQ(saved->ParamAsString(u"RunAfterExport", u""), u"\\opt\\banka\\odeslat.sh /q -x /tmp/y");
  EXPECT_EQ(saved->ParamAsString(u"RunBeforeImport", u""), u"C:\\banka\\stahni.cmd");
  EXPECT_EQ(saved->ParamAsString(u"ImportPath", u""), FromPosixPath(chosen + "/nove"));
  EXPECT_EQ(saved->ParamAsString(u"StatementFileMoveToDirectory", u""), u"\\archiv");
  std::filesystem::remove_all(chosen);
}


#ifdef PM_TEST_XVFB
// The host's edit mode on that display, from <dir>/in.bin to <dir>/out.bin, on a thread of its
// own; it gives up after two minutes should the person's steps miss.
std::thread EditOnDisplay(const char* display, const std::string& dir, std::string& out, int& status) {
  return std::thread([display, dir, &out, &status] {
    out = RunCommand("DISPLAY=" + std::string(display) + " PELLAM_GUI_BACKEND=x11 timeout 120 " +
                         BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " --edit " + dir + "/in.bin " + dir +
                         "/out.bin 2>&1",
                     &status);
  });
}
#endif

// A person at a desktop: the settings dialog through the module in a real window (an Xvfb
// server of the test's own, XTest input), the profiler window opened over it and moved aside,
// the import folder's button clicked. The folder form lists the nearest folder there is, a
// double click goes down, a typed folder and Enter go there, Enter takes it; the settings
// dialog is on top with the keyboard again, and OK stores the folder in the stored form with
// the untouched paths byte for byte.
TEST_F(PropertiesDialogTest, APersonPicksTheImportFolderInARealWindow) {
#ifndef PM_TEST_XVFB
  GTEST_SKIP() << "built without X11; the Xvfb run is skipped";
#else
  TXvfb xvfb;
  if (!xvfb.Running()) GTEST_SKIP() << "Xvfb is missing or does not start; the X11 run is skipped";
  char tmpl[] = "/tmp/pm-pick-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (const char* d : {"/banka/archiv", "/banka/vypisy/2026"}) std::filesystem::create_directories(dir + d);
  TParamsPtr settings = ForeignPaths();
  settings->GetOrCreateParam(dtString, u"ImportPath")->SetAsString(FromPosixPath(dir + "/banka/chybi/hloub"));
  SetBlob(settings.get());
  WriteFile(dir + "/in.bin", Blob());
  settings->GetOrCreateParam(dtString, u"ImportPath")->SetAsString(FromPosixPath(dir + "/banka/vypisy/2026"));
  SetBlob(settings.get());
  const std::vector<Byte> expected = Blob();

  TXPeer peer(xvfb.Name());
  ASSERT_TRUE(peer.Open());
  int status = -1;
  std::string out;
  std::thread run = EditOnDisplay(xvfb.Name(), dir, out, status);
  // Should a step miss, the host gives up after its timeout and the test reports the step.
  auto person = [&] {
    unsigned long dialog = 0;
    if (!TXPeer::Until([&] { return (dialog = peer.FindTitled("Quarnel - nastavení parametrů")) != 0; }) ||
        !peer.WaitFocused(dialog))
      return ADD_FAILURE() << "no settings dialog";
    std::vector<unsigned long> before = peer.TopLevels();
    peer.Chord({"Control_L", "Shift_L", "Alt_L", "F12"});
    unsigned long profiler = 0;
    if (!TXPeer::Until([&] {
          for (unsigned long w : peer.TopLevels())
            if (std::find(before.begin(), before.end(), w) == before.end() && peer.Viewable(w)) profiler = w;
          return profiler != 0;
        }))
      return ADD_FAILURE() << "Ctrl+Shift+Alt+F12 opened no profiler window";
    // It opens maximized: restored by its caption's button (the second from the right), then
    // moved by its caption so that it still covers the dialog's right edge, not the button.
    TXPeer::TPlace at, p;
    ASSERT_TRUE(peer.Place(dialog, at) && peer.Place(profiler, p));
    peer.Click(p.X + p.Width - 41, p.Y + 20);
    EXPECT_TRUE(TXPeer::Until([&] { return peer.Place(profiler, p) && p.Width == 1016; })) << p.Width;
    peer.Press(p.X + 150, p.Y + 12);
    peer.MoveTo(at.X + 480, at.Y + 40);
    peer.Release();
    EXPECT_TRUE(TXPeer::Until([&] { return peer.Place(profiler, p) && p.X == at.X + 330; })) << p.X << " " << at.X;
    peer.Click(at.X + 314, at.Y + 87);  // the import folder's button
    unsigned long picker = 0;
    if (!TXPeer::Until([&] { return (picker = peer.FindTitled("Zvolte příslušný adresář:")) != 0; }))
      return ADD_FAILURE() << "the button opened no folder form";
    EXPECT_EQ(peer.TransientFor(picker), dialog);
    TXPeer::TPlace f;
    ASSERT_TRUE(peer.WaitFocused(picker) && peer.Place(picker, f));
    // "..", "archiv", "vypisy": the third row, twice.
    peer.Click(f.X + 60, f.Y + 114);
    peer.Click(f.X + 60, f.Y + 114);
    // Into the path field, all of it replaced by a folder below the one shown, and Enter.
    peer.Click(f.X + 200, f.Y + 52);
    peer.Chord({"Control_L", "a"});
    peer.Type("2026");
    peer.Key("Return");
    peer.Key("Return");
    if (!TXPeer::Until([&] { return peer.FindTitled("Zvolte příslušný adresář:") == 0; }))
      return ADD_FAILURE() << "the folder form stayed open";
    EXPECT_TRUE(peer.WaitFocused(dialog)) << "the keyboard is the dialog's again";
    std::vector<unsigned long> stack = peer.TopLevels();
    auto above = [&](unsigned long w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    EXPECT_GT(above(dialog), above(profiler)) << "the dialog is on top again";
    peer.Key("Return");  // OK
  };
  person();
  if (::testing::Test::HasFailure()) {  // the display's end closes what is left as cancelled
    peer.Close();
    xvfb.Stop();
  }
  run.join();
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(ReadFile(dir + "/out.bin"), expected) << out;
  RunCommand("rm -rf " + dir);
#endif
}
}  // namespace

namespace {

// A person typing in the settings dialog in a real window (own Xvfb, XTest input): the
// field shows a blinking caret, scrolls to what is typed and highlights a selection; Alt let go
// in another program does not stay down here; Tab onto the check box shows its focus mark;
// Down in "Druh ovladače" stores the next bank.
TEST_F(PropertiesDialogTest, APersonTypesSelectsAndChoosesWithTheKeyboardInARealWindow) {
#ifndef PM_TEST_XVFB
  GTEST_SKIP() << "built without X11; the Xvfb run is skipped";
#else
  TXvfb xvfb;
  if (!xvfb.Running()) GTEST_SKIP() << "Xvfb is missing or does not start; the X11 run is skipped";
  char tmpl[] = "/tmp/pm-keys-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  TParamsPtr settings(New<TPmParameters>());
  SetBlob(settings.get());
  WriteFile(dir + "/in.bin", Blob());
  TXPeer peer(xvfb.Name());
  ASSERT_TRUE(peer.Open());
  int status = -1;
  std::string out;
  std::thread run = EditOnDisplay(xvfb.Name(), dir, out, status);
  const std::string typed = std::string(100, 'l') + std::string(100, 'm');
  auto person = [&] {
    unsigned long dialog = 0;
    if (!TXPeer::Until([&] { return (dialog = peer.FindTitled("Quarnel - nastavení parametrů")) != 0; }) ||
        !peer.WaitFocused(dialog))
      return ADD_FAILURE() << "no settings dialog";
    TXPeer::TPlace at;
    ASSERT_TRUE(peer.Place(dialog, at));
    // A band of the window (window coordinates) as pixels, row by row.
    struct TBand {
      int Left, Top, Right, Bottom;
    };
    auto capture = [&](const TBand& b) {
      std::vector<unsigned> all = peer.Pixels(dialog, at.Width, at.Height), part;
      for (int y = b.Top; y < b.Bottom; ++y)
        for (int x = b.Left; x < b.Right; ++x) part.push_back(all[static_cast<size_t>(y * at.Width + x)]);
      return part;
    };
    auto columnsDiffering = [](const TBand& b, const std::vector<unsigned>& p, const std::vector<unsigned>& q) {
      std::vector<int> columns;
      const int width = b.Right - b.Left;
      for (int x = 0; x < width; ++x)
        for (int y = 0; y < b.Bottom - b.Top; ++y)
          if (p[static_cast<size_t>(y * width + x)] != q[static_cast<size_t>(y * width + x)]) {
            columns.push_back(b.Left + x);
            break;
          }
      return columns;
    };
    // "Před importem spustit:", inside its frame; the check box's line below it.
    const TBand field{22, 121, 322, 136}, check{20, 144, 300, 163};
    peer.Click(at.X + 170, at.Y + 128);
    // Blinking: two looks at the empty field differ in one column, the caret's, at its left.
    std::vector<unsigned> first = capture(field), later;
    std::vector<int> blink;
    EXPECT_TRUE(TXPeer::Until([&] {
      later = capture(field);
      return !(blink = columnsDiffering(field, first, later)).empty();
    })) << "no caret blinks";
    ASSERT_EQ(blink.size(), 1u);
    EXPECT_LT(blink[0], field.Left + 6);
    const unsigned background = first.back();
    // 200 characters: the end shows (what Home shows differs in far more than the caret).
    peer.Type(typed);
    // Settled: two looks a while apart differ in the caret's column at most.
    std::vector<unsigned> end = capture(field);
    EXPECT_TRUE(TXPeer::Until([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::vector<unsigned> now = capture(field);
      const bool settled = columnsDiffering(field, end, now).size() <= 1;
      end = now;
      return settled;
    }));
    peer.Key("Home");
    std::vector<int> scrolled;
    EXPECT_TRUE(TXPeer::Until([&] { return (scrolled = columnsDiffering(field, end, capture(field))).size() > 40; }))
        << scrolled.size() << " columns differ between the end and the start";
    // Shift+Home from the end: the highlight fills the band.
    peer.Key("End");
    peer.Key("Home", true);
    auto plain = [&](const std::vector<unsigned>& p) {
      return std::count(p.begin(), p.end(), background) * 100 / static_cast<long>(p.size());
    };
    EXPECT_TRUE(TXPeer::Until([&] { return plain(capture(field)) < 30; })) << plain(capture(field)) << "% plain";
    // Alt down here, up in another program: Home and typing act without it.
    peer.Hold("Alt_L", true);
    const unsigned long other = peer.Cover(at.X + at.Width + 20, at.Y, 40, 40);
    peer.FocusWindow(other);
    EXPECT_TRUE(peer.WaitFocused(other));
    peer.Hold("Alt_L", false);
    peer.FocusWindow(dialog);
    EXPECT_TRUE(peer.WaitFocused(dialog));
    peer.Key("Home");
    peer.Type("q");
    // Tab onto the check box: its focus mark shows there.
    const std::vector<unsigned> unmarked = capture(check);
    peer.Key("Tab");
    EXPECT_TRUE(TXPeer::Until([&] { return columnsDiffering(check, unmarked, capture(check)).size() > 50; }))
        << "no focus mark on the check box";
    peer.DestroyWindow(other);
    // "Obecné", then the chosen bank and Down: the next one.
    peer.Click(at.X + 255, at.Y + 38);
    peer.Click(at.X + 36, at.Y + 89);
    peer.Key("Down");
    peer.Key("Return");  // OK
  };
  person();
  if (::testing::Test::HasFailure()) {
    peer.Close();
    xvfb.Stop();
  }
  run.join();
  EXPECT_EQ(status, 0) << out;
  const std::vector<Byte> stored = ReadFile(dir + "/out.bin");
  ASSERT_FALSE(stored.empty()) << out;
  HbdExports::InitDriverProperties(stored.data(), static_cast<int32_t>(stored.size()));
  TParamsPtr saved(New<TPmParameters>());
  HBDriver->PropertiesToParams(saved.get());
  EXPECT_EQ(saved->ParamAsInteger(u"DriverKind", -1), 1);
  EXPECT_EQ(StringToUTF8(saved->ParamAsString(u"RunBeforeImport", u"")), "q" + typed);
  RunCommand("rm -rf " + dir);
#endif
}

// A Czech person in the settings dialog's real window (own Xvfb with the Czech layout, XTest
// keys): text with dead keys typed into "Před importem spustit", then Alt+P and Alt+B choose
// the pages "Platební příkazy" and "Bankovní výpisy" and Alt+C (nobody's letter) does nothing;
// OK stores the text whole and no field holds an accelerator's letter.
TEST_F(PropertiesDialogTest, AltChoosesPagesAndDeadKeysComposeInARealWindow) {
#ifndef PM_TEST_XVFB
  GTEST_SKIP() << "built without X11; the Xvfb run is skipped";
#else
  TXvfb xvfb;
  if (!xvfb.Running()) GTEST_SKIP() << "Xvfb is missing or does not start; the X11 run is skipped";
  char tmpl[] = "/tmp/pm-alt-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  TParamsPtr settings(New<TPmParameters>());
  SetBlob(settings.get());
  WriteFile(dir + "/in.bin", Blob());
  TXPeer peer(xvfb.Name());
  ASSERT_TRUE(peer.Open());
  ASSERT_TRUE(peer.SetLayout("cz")) << "setxkbmap (x11-xkb-utils) is missing or does not set the layout";
  int status = -1;
  std::string out;
  std::thread run = EditOnDisplay(xvfb.Name(), dir, out, status);
  auto person = [&] {
    unsigned long dialog = 0;
    if (!TXPeer::Until([&] { return (dialog = peer.FindTitled("Quarnel - nastavení parametrů")) != 0; }) ||
        !peer.WaitFocused(dialog))
      return ADD_FAILURE() << "no settings dialog";
    TXPeer::TPlace at;
    ASSERT_TRUE(peer.Place(dialog, at));
    peer.Click(at.X + 170, at.Y + 128);
    for (const char* key : {"r", "u", "n", "dead_caron", "t", "dead_acute", "o", "dead_caron", "d", "dead_caron", "n", "x"})
      ASSERT_TRUE(peer.TypeSymbol(key)) << key;
    // A dead key waiting before an Alt letter is dropped: the page tab's accelerator acts, nothing is typed.
    for (const char* dead : {"dead_acute", "dead_caron"}) {
      ASSERT_TRUE(peer.TypeSymbol(dead)) << dead;
      peer.Chord({"Alt_L", "p"});
      ASSERT_TRUE(peer.TypeSymbol(dead)) << dead;
      peer.Chord({"Alt_L", "b"});
    }
    peer.Chord({"Alt_L", "c"});
    peer.Key("Return");  // OK
  };
  person();
  if (::testing::Test::HasFailure()) {
    peer.Close();
    xvfb.Stop();
  }
  run.join();
  EXPECT_EQ(status, 0) << out;
  const std::vector<Byte> stored = ReadFile(dir + "/out.bin");
  ASSERT_FALSE(stored.empty()) << out;
  HbdExports::InitDriverProperties(stored.data(), static_cast<int32_t>(stored.size()));
  TParamsPtr saved(New<TPmParameters>());
  HBDriver->PropertiesToParams(saved.get());
  EXPECT_EQ(StringToUTF8(saved->ParamAsString(u"RunBeforeImport", u"")), "runťóďňx");
  EXPECT_EQ(StringToUTF8(saved->ParamAsString(u"ExportPath", u"")), "");
  EXPECT_EQ(StringToUTF8(saved->ParamAsString(u"ImportPath", u"")), "");
  RunCommand("rm -rf " + dir);
#endif
}

}  // namespace
