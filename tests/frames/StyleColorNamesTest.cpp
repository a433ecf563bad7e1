// The settings dialog's controls painted under the maker's style with the shipped colour
// files: every named colour they ask for must be defined there.
#include <set>

#include "FakeImageList.h"
#include "GuiFixture.h"
#include "controls/uNCLLabel.h"
#include "editors/uNCLFormStyleHook.h"
#include "editors/uNCLRadioGroup.h"
#include "editors/uNCLTreeView.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uPmEdit.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmPanel.h"
#include "editors/uPmRadioGroup.h"
#include "frames/uOstrelStylesACe.h"
#include "runtime/iZOZStyle.h"
#include "sys/vcl/ctl/ExtCtrls.h"

namespace {
// The real manager over the shipped "Styles/" folder, noting every name asked and each one
// the files leave undefined (the manager raises for those once a style is loaded; some
// controls swallow the error while painting, so the note is what the test reads).
class TStrictManager : public TPmOstrelStyleManagerACe {
 public:
  TColor GetOSTRELColor(const String& AColorName) override {
    Asked.insert(LowerCase(AColorName));
    try {
      return TPmOstrelStyleManagerACe::GetOSTRELColor(AColorName);
    } catch (const EPmOstrelColorNotDefined&) {
      Undefined.insert(AColorName);
      throw;
    }
  }
  std::set<String> Asked, Undefined;

 protected:
  String GetStylesFolder() override { return u"Styles/"; }
};

struct StyleColorNamesTest : FramesGuiFixture {
  void SetUp() override {
    FramesGuiFixture::SetUp();
    previousStyle = GetPmStyle();
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    internals->RegisterExtension(IPmImageListACe::IID, IPtr<IPmImageListACe>(New<TFakeImageList>()).get());
    manager = New<TStrictManager>();
    internals->RegisterExtension(IPmOstrelStyleManagerACe::IID, IPtr<IPmOstrelStyleManagerACe>(manager).get());
    GetExtension<IPmOstrelStyleManagerACe>(ctx.get());  // initialises it
    SetPmStyle(AsIntf<IPmStyle>(ctx));
  }
  void TearDown() override {
    FreeAndNil(form);
    SetPmStyle(previousStyle);
    AsIntf<IPmDisposable>(ctx)->Dispose();
    ctx = nullptr;
    FramesGuiFixture::TearDown();
  }
  template <class T>
  T* Add(TWinControl* parent, Integer top, Integer height = 24) {
    T* c = New<T>(form);
    c->SetParent(parent);
    c->SetBounds(8, top, 300, height);
    return c;
  }
  // The settings dialog's kinds of control, each state that picks other colours included.
  void BuildDialog() {
    form = New<TForm>(nullptr);
    form->SetBounds(100, 100, 700, 600);
    const TNCLCustPanel::TNCLPanelColor kinds[] = {TNCLCustPanel::pcDefault, TNCLCustPanel::pcWizardWhite,
                                                   TNCLCustPanel::pcTabSheetGray};
    Integer top = 0;
    for (auto kind : kinds) {
      auto* p = Add<TNCLPanel>(form, top, 30);
      p->SetPanelColor(kind);
      top += 32;
    }
    auto* bottom = Add<TNCLPanel>(form, top, 40);
    bottom->SetBottomInModalDialog(true);
    bottom->BottomInModalDialogAdjust();
    Add<TNCLButton>(bottom, 4)->SetCaption(u"OK");
    auto* pages = Add<TPmPageControl>(form, top + 44, 400);
    pages->SetWidth(680);
    TPmTabSheet* sheet = nullptr;
    for (const char16_t* caption : {u"Soubory", u"Spojení"}) {
      sheet = New<TPmTabSheet>(form);
      sheet->SetPageControl(pages);
      sheet->SetCaption(caption);
    }
    pages->SetActivePageIndex(1);
    Add<TNCLLabel>(sheet, 0, 16)->SetCaption(u"Adresář");
    Add<TPmEdit>(sheet, 20)->SetText(u"text");
    Add<TPmDirectoryEdit>(sheet, 50)->SetText(u"/tmp");
    Add<TPmCheckBox>(sheet, 80)->SetCaption(u"Zapnuto");
    auto* group = Add<TPmRadioGroup>(sheet, 110, 90);
    group->SetCaption(u"Režim");
    TOwned<TStringList> items{New<TStringList>()};
    items->SetText(u"A\nB\n");
    group->SetItems(items.get());
    group->SetItemIndex(1);
    Add<TPmButton>(sheet, 210)->SetCaption(u"Test");
    auto* combo = Add<TPmComboBox>(sheet, 240);
    combo->Items()->Add(u"Jedna");
    combo->SetItemIndex(0);
    form->Show();
  }
  static void InvalidateAll(TWinControl* c) {
    c->Invalidate();
    for (Integer i = 0; i < c->ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i))) InvalidateAll(w);
  }
  static void EnableAll(TWinControl* c, bool enabled) {
    for (Integer i = 0; i < c->ControlCount(); ++i) {
      c->Controls(i)->SetEnabled(enabled);
      if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i))) EnableAll(w, enabled);
    }
  }
  void PaintAll() {
    InvalidateAll(form);
    driver->PumpUntilIdle();
  }
  IPtr<IPmStyle> previousStyle;
  IPtr<IPmApplicationContext> ctx;
  TStrictManager* manager = nullptr;
  TForm* form = nullptr;
};
}  // namespace

TEST_F(StyleColorNamesTest, SettingsDialogControlsFindEveryNameInTheShippedFiles) {
  manager->SetOstrelStyle();
  ASSERT_TRUE(TStyleManager::IsCustomStyleActive());
  BuildDialog();
  PaintAll();
  dynamic_cast<TWinControl*>(driver->FindByClass(u"TPmEdit", form))->SetFocus();
  PaintAll();
  EnableAll(form, false);
  PaintAll();
  // The painting went through the style's named colours at all.
  for (const char16_t* name : {u"acl_blankcolor", u"acl_stylefontcolor", u"acl_editbackenabled"})
    EXPECT_TRUE(manager->Asked.count(name)) << U8(String(name));
  for (const String& name : manager->Undefined) ADD_FAILURE() << "not defined: " << U8(name);
  // Under the variant colours too.
  manager->Undefined.clear();
  manager->ReloadColorForOstrelStyle(1);
  EnableAll(form, true);
  PaintAll();
  for (const String& name : manager->Undefined) ADD_FAILURE() << "not defined in variant 1: " << U8(name);
}

// The profiler's threads tree: its selected item painted without and with the focus.
TEST_F(StyleColorNamesTest, ATreeFindsItsRecordColoursInTheShippedFiles) {
  manager->SetOstrelStyle();
  form = New<TForm>(nullptr);
  form->SetBounds(100, 100, 300, 300);
  auto* tree = Add<TNCLTreeView>(form, 0, 200);
  tree->SetReadOnly(true);
  tree->SetHideSelection(false);
  TTreeNode* all = tree->Items()->AddObject(nullptr, u"All thread", nullptr);
  tree->Items()->AddObject(nullptr, u"Thread_7", nullptr);
  tree->SetSelected(all);
  auto* edit = Add<TPmEdit>(form, 210);
  form->Show();
  edit->SetFocus();
  PaintAll();
  tree->SetFocus();
  PaintAll();
  for (const char16_t* name : {u"acl_activeselectedrecordwithoutfocusback", u"acl_activerecordhavingfocusback"})
    EXPECT_TRUE(manager->Asked.count(name)) << U8(String(name));
  for (const String& name : manager->Undefined) ADD_FAILURE() << "not defined: " << U8(name);
}

TEST_F(StyleColorNamesTest, TheManagerHooksEveryRadioButtonAndFormForItsLife) {
  const std::pair<TClass, TStyleHookClass> hooked[] = {
      {TRadioButton::StaticClass(), TNCLCustRadioButtonStyleHook::StaticClass()},
      {TGroupButton::StaticClass(), TNCLCustRadioButtonStyleHook::StaticClass()},
      {TCustomForm::StaticClass(), TNCLFormStyleHook::StaticClass()},
      {TForm::StaticClass(), TNCLFormStyleHook::StaticClass()}};
  for (const auto& [control, hook] : hooked) EXPECT_EQ(TCustomStyleEngine::StyleHookCount(control, hook), 1);
  AsIntf<IPmDisposable>(ctx)->Dispose();
  for (const auto& [control, hook] : hooked) EXPECT_EQ(TCustomStyleEngine::StyleHookCount(control, hook), 0);
}
