// The modal dialog bases on the GUI test driver: the button bar, help, the OK and closing
// rules, the settings store in the company cache, the message boxes' parent.
#include <gtest/gtest.h>

#include <map>

#include "FakeBackend.h"
#include "GuiFixture.h"
#include "common/TestSupport.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uInteractiveACe.h"
#include "common/ScreenBackend.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLMessageBox.h"
#include "controls/uNCLPanel.h"
#include "editors/uPmRollComboEditsProperties.h"
#include "frames/fModalDialog.h"
#include "persistence/uParams.h"
#include "runtime/uError.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/Messages.h"

namespace {

// The company cache keeps each saved tree as text and gives it back on load.
class TStoreCache : public TFakeCompanyCacheBase {
 public:
  // The key is recorded before the failure is thrown, so a failed read still counts as a load.
  // With no tree stored under the key, AParams stays as the caller passed it.
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override {
    loads.push_back(ASubKey);
    if (failLoad) throw Exception(u"store unreachable");
    if (auto it = trees.find(ASubKey); it != trees.end()) AParams->Assign(it->second.get());
  }
  // Here the failure comes first, so "saves" lists only writes that went through. The tree is
  // cloned because the caller keeps and frees its own.
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override {
    if (failSave) throw Exception(u"store read-only");
    saves.push_back(ASubKey + u"=" + TPmParameter::TextOf(AParams));
    trees[ASubKey].reset(AParams->Clone());
  }
  // Trees are framework objects and are released with FreeObj, so the map needs this deleter in
  // place of the default one.
  struct TFree {
    void operator()(TPmParameters* p) const { FreeObj(p); }
  };
  std::map<String, std::unique_ptr<TPmParameters, TFree>> trees;
  std::vector<String> loads, saves;
  bool failLoad = false, failSave = false;
};

// A context with just enough behind it for the dialog: a company cache and an application context.
class TCtx : public TImplements<TFakeContextBase, IPmContextSetup> {
 public:
  TCtx(IPtr<TStoreCache> ACache, IPtr<IPmApplicationContext> AApp) : cache(ACache), app(AApp) {}
  IPtr<IPmCompanyCache> GetCompanyCache() override { return IPtr<IPmCompanyCache>(cache.get()); }
  // The clone shares the cache and the application context, so whatever a dialog stores through
  // its clone shows up in the test's own cache. The flag lets a test tell the clone from the
  // context it passed in.
  IPtr<IPmContext> Clone(TPmContextLevel) override {
    auto* clone = New<TCtx>(cache, app);
    clone->isClone = true;
    return IPtr<IPmContext>(clone);
  }
  IPtr<IPmApplicationContext> GetAppContext() override { return app; }
  void Reserved1() override {}
  void Setup(const TGUID&) override {}
  IPtr<TStoreCache> cache;
  IPtr<IPmApplicationContext> app;
  bool isClone = false;
};

// Names the settings hook that fails and how: Apply and Save throw a plain exception, which the
// dialog turns into an error box, while the TCP variants throw ETCPError, which has to reach the
// caller.
enum class TFault { None, Apply, ApplyTCP, Save, SaveTCP };

// A dialog whose hooks answer from public fields, so that a test can change its behaviour even
// while it is being shown.
class TTestDialog : public TModalDialog {
 public:
  // The name is part of what the tests compare: it finds the dialog for the driver, forms the
  // store key "CustModalDlg\TestDlg\" and starts the path of each roll combo edit.
  explicit TTestDialog(TComponent* AOwner = nullptr) : TModalDialog(AOwner) { SetName(u"TestDlg"); }
  bool AutoStoreProperties() override { return autoStore; }
  // Counts the call before it throws or answers, so a count of zero proves that OK was refused
  // before validation began.
  bool Validate() override {
    ++validations;
    if (validateThrows) throw Exception(u"bad input");
    return valid;
  }
  void OKClosing(bool& AKeepOpen) override { AKeepOpen = keepOnOK; }
  void CancelClosing(bool& AKeepOpen) override { AKeepOpen = keepOnCancel; }
  // The fault is thrown only after the base and Value have been applied, so it stands for a tree
  // that was read but could not be used, unlike failLoad, which fails in the cache itself.
  void LoadingProperties(TPmParameters* AParams) override {
    TModalDialog::LoadingProperties(AParams);
    value = AParams->ParamAsString(u"Value", u"");
    if (fault == TFault::Apply) throw Exception(u"apply");
    if (fault == TFault::ApplyTCP) throw ETCPError(u"gone");
  }
  // The fault comes before anything is written, so the tree gets no member from a failed save.
  // Otherwise the base writes first, which puts Value last in the expected texts.
  void SavingProperties(TPmParameters* AParams) override {
    if (fault == TFault::Save) throw Exception(u"save");
    if (fault == TFault::SaveTCP) throw ETCPError(u"gone");
    TModalDialog::SavingProperties(AParams);
    AParams->NewFromDataType(dtString, u"Value")->SetAsString(value);
  }
  bool autoStore = true, valid = true, validateThrows = false, keepOnOK = false, keepOnCancel = false;
  Integer validations = 0;
  TFault fault = TFault::None;
  String value;
};

// The border style decides whether the dialog's size belongs to its settings; the base test dialog
// keeps bsDialog and stores none.
class TSizeableDialog : public TTestDialog {
 public:
  TSizeableDialog() { SetBorderStyle(bsSizeable); }
};

// All dialogs of one test share this cache, so what one stores the next one reads.
struct ModalDialogTest : FramesGuiFixture {
  void SetUp() override {
    FramesGuiFixture::SetUp();
    cache = New<TStoreCache>();
    context = IPtr<IPmContext>(New<TCtx>(cache, global));
  }
  // Shows the dialog modally; the script runs inside its loop.
  TModalResult Run(TTestDialog* dlg, std::function<void(TGuiDriver&)> script) {
    // The script has to be registered before ShowModal, which returns only when the modal loop has
    // ended. The script itself must therefore close the dialog, usually by clicking a button.
    driver->ExpectModal(dlg->Name(), [script](TGuiDriver& d, TCustomForm*) { script(d); });
    return dlg->ShowModal();
  }
  // Expects one "Chyba" box and records its text.
  void ExpectErrorBox(String& text) {
    // The text is captured by reference and filled in when the box appears, so the caller's string
    // must live until then.
    driver->ExpectModal(u"TNCLMessageBoxForm", [&text](TGuiDriver& d, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Chyba");
      text = static_cast<TNCLMessageBoxForm*>(f)->MessageLabel()->Caption();
      f->SetModalResult(mrOk);
    });
  }
  IPtr<TStoreCache> cache;
  IPtr<IPmContext> context;
};

// The visible buttons of the bar as "name@left", and the buttons panel's width.
String Bar(TModalDialog* dlg) {
  // Left edges and the panel's width together show the layout. Each visible button takes 81
  // pixels, so two give "btnOK@0 btnCancel@81 w162" and three give w243.
  String r;
  for (TNCLButton* b : {dlg->btnOK, dlg->btnCancel, dlg->btnHelp})
    if (b->Visible()) r += b->Name() + u"@" + IntToStr(b->Left()) + u" ";
  return r + u"w" + IntToStr(dlg->pnButtons->Width());
}

}  // namespace

TEST_F(ModalDialogTest, BuiltWithTheResourceFacts) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  EXPECT_EQ(dlg->BorderStyle(), bsDialog);
  EXPECT_TRUE(dlg->KeyPreview());
  EXPECT_EQ(dlg->ClientWidth(), 320);
  EXPECT_EQ(dlg->ClientHeight(), 308);
  EXPECT_EQ(dlg->Caption(), u"ModalDialog");
  EXPECT_EQ(dlg->Position(), poScreenCenter);
  EXPECT_TRUE(dlg->pnBottom->BottomInModalDialog());
  EXPECT_EQ(dlg->pnBottom->Align(), alBottom);
  EXPECT_EQ(dlg->pnClient->Align(), alClient);
  EXPECT_TRUE(dlg->btnOK->Default());
  // OK carries no modal result, so a click can't close the dialog by itself and its handler gets
  // to run the checks first. Cancel carries mrCancel and needs no validation.
  EXPECT_EQ(dlg->btnOK->ModalResult(), mrNone);
  EXPECT_TRUE(dlg->btnCancel->Cancel());
  EXPECT_EQ(dlg->btnCancel->ModalResult(), mrCancel);
  EXPECT_EQ(dlg->btnOK->Caption(), u"&OK");
  EXPECT_EQ(dlg->btnCancel->Caption(), u"Storno");
  EXPECT_EQ(dlg->btnHelp->Caption(), u"Nápověda");
  EXPECT_TRUE(Supports(static_cast<TObject*>(dlg.get()), IPmModalDialogLook::IID));
  EXPECT_TRUE(Supports(static_cast<TObject*>(dlg.get()), IPmCutomModalDialog::IID));
}

// The value -1 means no help context and hides the help button. Each change closes the gaps: with
// Cancel hidden, Help moves from 162 to 81 and the panel shrinks from 243 to 162.
TEST_F(ModalDialogTest, BarFollowsHelpContextAndHideCancel) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  EXPECT_EQ(dlg->GetHelpContext(), -1);
  EXPECT_EQ(Bar(dlg.get()), u"btnOK@0 btnCancel@81 w162");
  dlg->SetHelpContext(5);
  EXPECT_EQ(Bar(dlg.get()), u"btnOK@0 btnCancel@81 btnHelp@162 w243");
  // No layout gives a width of 10, so finding it unchanged after the next call proves that setting
  // the same help context arranged nothing.
  dlg->pnButtons->SetWidth(10);
  dlg->SetHelpContext(5);  // unchanged: no new layout
  EXPECT_EQ(dlg->pnButtons->Width(), 10);
  dlg->HideCancel();
  EXPECT_EQ(Bar(dlg.get()), u"btnOK@0 btnHelp@81 w162");
  dlg->SetHelpContext(-1);
  EXPECT_EQ(Bar(dlg.get()), u"btnOK@0 w81");
}

TEST_F(ModalDialogTest, F1AloneOpensHelpOnlyWithAContext) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  const struct {
    Integer help;
    TShiftState shift;
    bool opens;
  } cases[] = {{-1, 0, false}, {7, 0, true}, {7, ssShift, false}, {7, ssCtrl, false}};
  for (const auto& c : cases) {
    dlg->SetHelpContext(c.help);
    const size_t before = driver->HelpRequests().size();
    Word key = VK_F1;
    // The handler is called directly, with the key passed by reference: it sets the key to 0 when
    // it has consumed it.
    dlg->FormKeyUp(dlg.get(), key, c.shift);
    EXPECT_EQ(driver->HelpRequests().size(), before + (c.opens ? 1 : 0)) << c.help << "/" << int(c.shift);
    if (c.opens) {
      EXPECT_EQ(driver->HelpRequests().back().Data, 7);
    }
    // Plain F1 is consumed even when there is nothing to open: the case with -1 makes no help
    // request, yet its key ends as 0. With Shift or Ctrl the key stays VK_F1.
    EXPECT_EQ(key, c.shift == 0 ? 0 : VK_F1);
  }
  Word other = VK_F2;
  dlg->FormKeyUp(dlg.get(), other, 0);
  EXPECT_EQ(other, VK_F2);
}

// Takes one dialog through the gates in their order: leaving the focused control, Validate, then
// the closing hook. Each gate is opened only after it has been seen to refuse, and the last click,
// with nothing left against it, returns mrOk.
TEST_F(ModalDialogTest, OkIsRefusedByAControlKeepingTheFocusByValidateAndByTheClosingHook) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  auto* edit = New<TEdit>(dlg.get());
  edit->SetParent(dlg->pnClient);
  struct TRefuser {
    bool refuse = true;
    void Exit(TObject*) {
      if (refuse) throw EInvalidOperation(u"Value required");
    }
  } refuser;
  edit->OnExit = TNotifyEvent(&refuser, &TRefuser::Exit);
  // Set before the first click, though the edit refuses earlier; Validate's answer first matters
  // once the edit lets the focus go.
  dlg->valid = false;
  EXPECT_EQ(Run(dlg.get(),
                [&](TGuiDriver& d) {
                  edit->SetFocus();
                  d.Click(dlg->btnOK);
                  d.PumpUntilIdle();
                  EXPECT_EQ(dlg->ModalResult(), mrNone);
                  EXPECT_EQ(dlg->ActiveControl(), edit);
                  // Refused both on the click's focus and in the handler.
                  EXPECT_FALSE(Application()->ExceptionLog.empty());
                  for (const String& e : Application()->ExceptionLog) EXPECT_EQ(e, u"Value required");
                  Application()->ExceptionLog.clear();
                  // Still zero: a control that won't give up the focus stops OK before Validate is
                  // asked.
                  EXPECT_EQ(dlg->validations, 0);
                  refuser.refuse = false;
                  d.Click(dlg->btnOK);  // Validate False: stays open
                  d.PumpUntilIdle();
                  EXPECT_TRUE(dlg->Visible());
                  EXPECT_EQ(dlg->validations, 1);
                  dlg->valid = true;
                  dlg->keepOnOK = true;  // the hook keeps it open too
                  d.Click(dlg->btnOK);
                  d.PumpUntilIdle();
                  EXPECT_TRUE(dlg->Visible());
                  dlg->keepOnOK = false;
                  dlg->keepOnCancel = true;  // and Cancel's hook
                  d.Click(dlg->btnCancel);
                  d.PumpUntilIdle();
                  EXPECT_TRUE(dlg->Visible());
                  // keepOnCancel is still set here, so this also shows that Cancel's hook has no
                  // say when OK closes the dialog.
                  d.Click(dlg->btnOK);
                }),
            mrOk);
  // A Validate that throws counts as a refusal: DoValidate returns false and lets no exception
  // out.
  dlg->validateThrows = true;
  EXPECT_FALSE(dlg->DoValidate());
}

// The store is used only with both a context and AutoStoreProperties; without either of them
// nothing is read or written. Which button closes the dialog makes no difference, as Cancel saves
// the settings too.
TEST_F(ModalDialogTest, StoreIsReadOnFirstShowAndWrittenOnCloseWhenChanged) {
  const struct {
    const char* name;
    bool withContext, autoStore;
    TModalResult close;
    size_t loads, saves;
  } cases[] = {
      {"no context", false, true, mrOk, 0, 0},
      {"store off", true, false, mrOk, 0, 0},
      {"ok", true, true, mrOk, 1, 1},
      {"cancel saves too", true, true, mrCancel, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cache->loads.clear();
    cache->saves.clear();
    // The trees are cleared along with the counters; otherwise a later case would load "changed"
    // from an earlier one, and setting the same value again would be no change to save.
    cache->trees.clear();
    TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
    if (c.withContext) dlg->InitContext(context);
    dlg->autoStore = c.autoStore;
    // The value is changed inside the modal loop, after the first show has read the store, so that
    // the close finds a difference to write.
    Run(dlg.get(), [&](TGuiDriver& d) {
      dlg->value = u"changed";
      d.Click(c.close == mrOk ? dlg->btnOK : dlg->btnCancel);
    });
    EXPECT_EQ(cache->loads.size(), c.loads);
    ASSERT_EQ(cache->saves.size(), c.saves);
    if (c.saves) {
      // The text before the first "=" is the store key, the rest is the saved tree, in which the
      // dialog's own RollComboEdits comes before the Value added by the test class.
      EXPECT_EQ(cache->saves[0], u"CustModalDlg\\TestDlg\\=RollComboEdits=()Value=changed;");
    }
  }
  // A second show reads nothing; an unchanged close writes nothing.
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  // This dialog reads the tree left by the last case of the table, so "changed" is already its
  // value and neither close has anything new to write.
  dlg->InitContext(context);
  for (int show = 0; show < 2; ++show) {
    Run(dlg.get(), [&](TGuiDriver& d) {
      EXPECT_EQ(dlg->value, u"changed");
      d.Click(dlg->btnOK);
    });
  }
  // Two loads: one from the last case of the table and one from the first show here. The single
  // save is the table's.
  EXPECT_EQ(cache->loads.size(), 2u);
  EXPECT_EQ(cache->saves.size(), 1u);
}

// After a failed read the dialog can't know what is stored, so it gives up writing: even a value
// changed during the show is not saved, and the stored settings are not replaced by defaults.
TEST_F(ModalDialogTest, AFailedReadOpensWithDefaultsAndWritesNothing) {
  cache->failLoad = true;
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  dlg->InitContext(context);
  Run(dlg.get(), [&](TGuiDriver& d) {
    EXPECT_EQ(dlg->value, u"");
    dlg->value = u"defaults";
    d.Click(dlg->btnOK);
  });
  // The cache records the key before it throws, so the failed read counts as one. It also shows
  // that the read was tried and not skipped.
  EXPECT_EQ(cache->loads.size(), 1u);
  EXPECT_TRUE(cache->saves.empty());
  EXPECT_FALSE(dlg->StoreWritable());
}

TEST_F(ModalDialogTest, ApplyAndWriteFailuresShowTheBoxesButTheConnectionErrorPasses) {
  const struct {
    TFault fault;
    const Char* text;  // nullptr: the ETCPError reaches the caller
  } cases[] = {
      {TFault::Apply, u"Nepodařilo se načíst parametry nastavení."},
      {TFault::Save, u"Nepodařilo se uložit parametry nastavení."},
      {TFault::ApplyTCP, nullptr},
      {TFault::SaveTCP, nullptr},
  };
  // The plain failures run through a whole modal show, which still opens and closes normally once
  // the box is answered. The connection failures call the read and the close query directly, so
  // that the exception arrives at the check with no modal loop in between.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.fault));
    TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
    dlg->InitContext(context);
    if (c.text) {
      String text;
      // Set only after InitContext and just before the show, so the fault strikes the read or the
      // write that the show itself makes.
      dlg->fault = c.fault;
      // The read's box comes while the dialog is being shown, the write's when it closes.
      if (c.fault == TFault::Apply) ExpectErrorBox(text);
      driver->ExpectModal(dlg->Name(), [&](TGuiDriver& d, TCustomForm*) { d.Click(dlg->btnCancel); });
      if (c.fault == TFault::Save) ExpectErrorBox(text);
      dlg->ShowModal();
      EXPECT_EQ(text, c.text);
    } else if (c.fault == TFault::ApplyTCP) {
      dlg->fault = c.fault;
      EXPECT_THROW(dlg->DialogLoadProperties(), ETCPError);
    } else {
      dlg->fault = c.fault;
      bool canClose = true;
      EXPECT_THROW(dlg->FormCloseQuery(dlg.get(), canClose), ETCPError);
    }
  }
}

// Height and width are judged separately, each against the 1920x1080 screen, and a stored value is
// taken only when it is smaller than the screen's. In the third case the height 500 is applied,
// while the width 2000 is ignored and stays 400.
TEST_F(ModalDialogTest, SizeIsStoredOnlyWhenSizeableAndBelowTheScreen) {
  TOwned<TSizeableDialog> sizeable = NewOwned<TSizeableDialog>();
  sizeable->SetBounds(10, 10, 400, 300);
  TPmParameters* saved = New<TPmParameters>();
  sizeable->SavingProperties(saved);
  EXPECT_EQ(TPmParameter::TextOf(saved), u"FH=300;FW=400;RollComboEdits=()Value=;");
  FreeObj(saved);
  const struct {
    Integer fh, fw, height, width;
  } cases[] = {
      {1080, 1920, 300, 400},  // the screen's own size is ignored
      {1079, 1919, 1079, 1919},
      {500, 2000, 500, 400},
  };
  for (const auto& c : cases) {
    // Puts the starting size back, since the case before may have changed it and an ignored value
    // shows only as 300 or 400 left in place.
    sizeable->SetBounds(10, 10, 400, 300);
    TPmParameters* p = New<TPmParameters>();
    p->NewFromDataType(dtInteger, u"FH")->SetAsInteger(c.fh);
    p->NewFromDataType(dtInteger, u"FW")->SetAsInteger(c.fw);
    sizeable->LoadingProperties(p);
    EXPECT_EQ(sizeable->Height(), c.height) << c.fh;
    EXPECT_EQ(sizeable->Width(), c.width) << c.fw;
    // The dialog look keeps its size and writes none.
    TOwned<TTestDialog> fixed = NewOwned<TTestDialog>();
    // The height is taken before loading, because the same tree with its FH is then given to a
    // dialog that must not follow it.
    const Integer h = fixed->Height();
    fixed->LoadingProperties(p);
    EXPECT_EQ(fixed->Height(), h);
    FreeObj(p);
  }
  TOwned<TTestDialog> fixed = NewOwned<TTestDialog>();
  TPmParameters* p = New<TPmParameters>();
  fixed->SavingProperties(p);
  EXPECT_EQ(TPmParameter::TextOf(p), u"RollComboEdits=()Value=;");
  FreeObj(p);
}

namespace {
// A roll combo edit as the walks see it.
class TFakeRollEdit : public TImplements<TEdit, IPmRollComboEditExtraProperties> {
 public:
  using TImplements::TImplements;
  // An edit counts as set as soon as it holds any text; the saving walk leaves out those that are
  // not set.
  bool IsExtraPropertiesSet() override { return !packed.empty(); }
  String GetPackedExtraProperties() override { return packed; }
  void SetPackedExtraProperties(const String& AProperties) override { packed = AProperties; }
  String packed;
};
}  // namespace

// The dialog owns both edits, but the path follows the parents: edInner sits on pnClient and is
// written as "\TestDlg\pnClient\edInner". edPlain has nothing set at this point and is missing
// from the text.
TEST_F(ModalDialogTest, RollComboEditsAreNamedByTheirPathAndSetOnesOnly) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  auto* inner = New<TFakeRollEdit>(dlg.get());
  inner->SetName(u"edInner");
  inner->SetParent(dlg->pnClient);
  auto* plain = New<TFakeRollEdit>(dlg.get());
  plain->SetName(u"edPlain");
  plain->SetParent(dlg.get());
  inner->packed = u"Code;Name;120;130;250";
  TPmParameters* p = New<TPmParameters>();
  dlg->SavingProperties(p);
  EXPECT_EQ(TPmParameter::TextOf(p), u"RollComboEdits=(\\TestDlg\\pnClient\\edInner=Code;Name;120;130;250;)Value=;");
  // The two edits swap roles before loading: the saved one is emptied and has to get its text
  // back, while the one absent from the tree is filled and has to keep its text.
  inner->packed = u"";
  plain->packed = u"kept";
  dlg->LoadingProperties(p);
  EXPECT_EQ(inner->packed, u"Code;Name;120;130;250");
  EXPECT_EQ(plain->packed, u"kept");  // no member: left alone
  FreeObj(p);
}

// The bank driver hands its crate back for every save: each save replaces the dialog's members
// (one of another type in its place), so the crate keeps its size however often it is saved.
TEST_F(ModalDialogTest, SavingIntoTheSameCrateAgainReplacesItsMembers) {
  // The plain dialog class is used here, so the tree holds no Value member from the test class.
  TOwned<TModalDialog> dlg = NewOwned<TModalDialog>();
  dlg->SetName(u"SaveDlg");
  dlg->SetBorderStyle(bsSizeable);
  dlg->SetBounds(10, 10, 400, 300);
  auto* edit = New<TFakeRollEdit>(dlg.get());
  edit->SetName(u"edCode");
  edit->SetParent(dlg.get());
  edit->packed = u"Code;120";
  TPmParameters* crate = New<TPmParameters>();
  // "Kept" is not a member of the dialog and must survive the saves. "FW" starts as a string, so
  // the first save has to replace it with an integer.
  crate->NewFromDataType(dtString, u"Kept")->SetAsString(u"x");
  crate->NewFromDataType(dtString, u"FW")->SetAsString(u"wide");
  // Measures the crate by its streamed size, so a member left behind by a save would make the
  // number grow.
  auto streamed = [&] {
    TOwned<TBytesStream> s(New<TBytesStream>());
    crate->SaveToStream(s.get());
    return s->GetSize();
  };
  for (int i = 0; i < 10; ++i) dlg->SavingProperties(crate);
  // FW stands before FH, though a save into an empty tree writes FH first: the replaced member
  // keeps the place of the old one, and new members are added at the end.
  EXPECT_EQ(TPmParameter::TextOf(crate), u"Kept=x;FW=400;FH=300;RollComboEdits=(\\SaveDlg\\edCode=Code;120;)");
  Integer rollMembers = 0;
  for (Integer i = 0; i < crate->Count(); ++i) rollMembers += crate->GetParam(i)->Name() == u"RollComboEdits";
  EXPECT_EQ(rollMembers, 1);
  // Taken after the first ten saves, when all the members exist, so the thousand that follow must
  // not add a single byte.
  const Int64 size = streamed();
  for (int i = 0; i < 1000; ++i) dlg->SavingProperties(crate);
  EXPECT_EQ(streamed(), size);
  FreeObj(crate);
}

// The owner is a plain form that doesn't implement IPmParentFormSource, so it can't name a message
// parent and the first answer is null.
TEST_F(ModalDialogTest, ContextsAndTheMessageParent) {
  TOwned<TForm> owner = NewOwned<TForm>(nullptr);
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>(owner.get());
  try {
    dlg->GetAppContext();
    ADD_FAILURE() << "no application context";
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1553);
    EXPECT_EQ(e.Message(), u"Aplikační kontext není k dispozici!");
  }
  dlg->InitContext(context);
  // The dialog keeps a clone of the context it was given, not the context itself, and its
  // application context is then the one that the clone returns.
  auto* clone = dynamic_cast<TCtx*>(dlg->GetContext().get());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->isClone);
  EXPECT_EQ(dlg->GetAppContext(), global);

  // Hidden, without a parent form and an owner that names none: nil; then the parent form;
  // then the dialog itself while it shows.
  EXPECT_EQ(dlg->GetMessageParentForm(), nullptr);
  TOwned<TForm> parent = NewOwned<TForm>(nullptr);
  dlg->SetParentForm(parent.get());
  EXPECT_EQ(dlg->GetMessageParentForm(), parent.get());
  // While it is showing, the dialog itself wins over the parent form set before, so message boxes
  // open above it and not behind it.
  Run(dlg.get(), [&](TGuiDriver& d) {
    EXPECT_EQ(dlg->GetMessageParentForm(), dlg.get());
    d.Click(dlg->btnCancel);
  });
}

namespace {
class TRedirectingOwner : public TImplements<TForm, IPmParentFormSource> {
 public:
  using TImplements::TImplements;
  // Records the argument, so the test can check that the dialog asked with true.
  TCustomForm* RedirectParentForm(bool AValue) override {
    asked = AValue;
    return target;
  }
  TCustomForm* target = nullptr;
  bool asked = false;
};
}  // namespace

// The owner is asked only when no parent form has been set and the dialog is hidden, which is why
// this test neither calls SetParentForm nor shows it.
TEST_F(ModalDialogTest, OwnerNamesTheMessageParentWhenNoneIsSet) {
  TOwned<TRedirectingOwner> owner = NewOwned<TRedirectingOwner>(nullptr);
  TOwned<TForm> target = NewOwned<TForm>(nullptr);
  owner->target = target.get();
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>(owner.get());
  EXPECT_EQ(dlg->GetMessageParentForm(), target.get());
  EXPECT_TRUE(owner->asked);
}

TEST_F(ModalDialogTest, FillComboBoxSetsItemsAndIndex) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  auto* combo = New<TComboBox>(dlg.get());
  combo->SetParent(dlg->pnClient);
  dlg->FillComboBox(combo, {u"a", u"b", u"c"}, 1);
  EXPECT_EQ(combo->Items()->Count(), 3);
  EXPECT_EQ(combo->ItemIndex(), 1);
  // A null combo box is accepted and nothing is done; the test passes if the call returns.
  dlg->FillComboBox(nullptr, {u"x"}, 0);
}

TEST_F(ModalDialogTest, RedrawMessageRepaintsTheWholeDialog) {
  TOwned<TTestDialog> dlg = NewOwned<TTestDialog>();
  dlg->Show();
  // Finishes the painting due from the show, so the update region found below can only come from
  // the message.
  driver->PumpUntilIdle();
  dlg->Perform(0x4429, 0, 0);
  // The region of a child panel is checked, not the form's own, because the message has to reach
  // the whole dialog. With a null rectangle, GetUpdateRect only tells whether anything is waiting
  // to be painted.
  EXPECT_TRUE(GetUpdateRect(dlg->pnClient->Handle(), nullptr, false));
  driver->PumpUntilIdle();
  EXPECT_FALSE(GetUpdateRect(dlg->pnClient->Handle(), nullptr, false));
}
