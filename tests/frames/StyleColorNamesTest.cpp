// The controls painted under the maker's style with the shipped colour files: every named
// colour they ask for must be defined there, in each colour variant and in the system look.
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "FakeImageList.h"
#include "GuiFixture.h"
#include "common/TestDataSet.h"
#include "controls/uNCLLabel.h"
#include "editors/uHighlightColors.h"
#include "editors/uNCLBevel.h"
#include "editors/uNCLComboBox.h"
#include "editors/uNCLFormStyleHook.h"
#include "editors/uNCLRadioGroup.h"
#include "editors/uNCLSplitter.h"
#include "editors/uNCLTreeView.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uPmEdit.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmPanel.h"
#include "editors/uPmRadioGroup.h"
#include "frames/uOstrelStylesACe.h"
#include "grids/uDBGridColors.h"
#include "grids/uNCLDBGrid.h"
#include "grids/uPmStringGrid.h"
#include "runtime/iZOZStyle.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "sys/data/DataSource.h"
#include "sys/vcl/ctl/ExtCtrls.h"

// In a file of their own: the multi-column grid's names clash with the data-aware grid's.
TWinControl* NewMultiGrid(TForm* AForm, TDataSource* ASource);
void AskMultiGridColorsOfEveryRowState();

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

// Every "acl_" name written whole in the sources, and the files that compose names from parts
// (a bare "acl_" text), whose names a test must reach by running their code.
struct TSourceNames {
  std::set<String> Names;
  std::set<std::string> Composers;
};

TSourceNames ScanSources() {
  TSourceNames found;
  // The test data folder is tests/data of the source tree.
  const std::filesystem::path data = std::filesystem::path(TestDataPath("")).parent_path();
  const std::filesystem::path root = data.parent_path().parent_path() / "src";
  const std::regex whole(R"re("(acl_[A-Za-z0-9_]+)")re"), bare(R"re("acl_")re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::stringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    const std::string code = text.str();
    for (std::sregex_iterator m(code.begin(), code.end(), whole), end; m != end; ++m)
      found.Names.insert(UTF8ToString((*m)[1].str()));
    if (std::regex_search(code, bare))
      found.Composers.insert(std::filesystem::relative(entry.path(), root).generic_string());
  }
  return found;
}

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
    FreeAndNil(source);
    FreeAndNil(data);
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
  // The names no file defines in the look loaded now, of those given.
  std::vector<String> UndefinedOf(const std::set<String>& names) {
    std::vector<String> missing;
    for (const String& name : names) {
      try {
        manager->GetOSTRELColor(name);
      } catch (const EPmOstrelColorNotDefined&) {
        missing.push_back(name);
      }
    }
    return missing;
  }
  TForm* NewForm() {
    form = New<TForm>(nullptr);
    form->SetBounds(100, 100, 800, 600);
    return form;
  }
  IPtr<IPmStyle> previousStyle;
  IPtr<IPmApplicationContext> ctx;
  TStrictManager* manager = nullptr;
  TForm* form = nullptr;
  TTestDataSet* data = nullptr;
  TDataSource* source = nullptr;
};

// The names a kind of control asks for while it paints in its states, a few of which show
// that the paint went through the style manager at all.
struct TControlKind {
  const char* what;
  std::function<void(StyleColorNamesTest&)> paint;
  std::vector<const char16_t*> asked;
};

// A control of the kind on the form, focused and not, painted in its client and frame.
void PaintFocusedAndNot(StyleColorNamesTest& t, TWinControl* control) {
  auto* other = t.Add<TPmEdit>(t.form, 560);
  t.form->Show();
  for (TWinControl* focus : {control, static_cast<TWinControl*>(other)}) {
    focus->SetFocus();
    t.PaintAll();
    control->Perform(WM_NCPAINT, 1, 0);
  }
}

// Data for the data-aware grids: enough rows for a vertical scroll bar.
void MakeData(StyleColorNamesTest& t) {
  t.data = New<TTestDataSet>(nullptr);
  t.data->AddColumn(u"Id", ftInteger);
  t.data->AddColumn(u"Name", ftString, 20);
  for (Integer i = 1; i <= 40; ++i) t.data->AddRow({Variant(i), Variant(u"row " + IntToStr(i))});
  t.data->Open();
  t.source = New<TDataSource>(nullptr);
  t.source->SetDataSet(t.data);
}

const TControlKind kControlKinds[] = {
    {"string grid with both scroll bars and a sorted column",
     [](StyleColorNamesTest& t) {
       auto* grid = t.Add<TPmStringGrid>(t.form, 0, 150);
       grid->SetColCount(20);
       grid->SetRowCount(60);
       grid->SetClickSort(true);
       grid->ColumnsOptions()->GetColumnOptions(1)->SetEnableSort(true);
       grid->ColumnsOptions()->GetColumnOptions(1)->SetOrderSorted(0);
       grid->SetCells(1, 1, u"text");
       PaintFocusedAndNot(t, grid);
     },
     {u"acl_GridLineColor", u"acl_GridBackgroundColor", u"acl_ActiveFrameAroundRecordHavingFocus",
      u"acl_InactiveFrameAroundRecordHavingFocus", u"acl_SortingColumnTitleBack", u"acl_ScrollBarBetweenColor"}},
    {"data-aware grid with a marked row",
     [](StyleColorNamesTest& t) {
       MakeData(t);
       auto* grid = t.Add<TNCLDBGrid>(t.form, 0, 200);
       grid->SetMultiSelect(true);
       grid->SetDataSource(t.source);
       grid->SelectedRows()->SetCurrentRowSelected(true);
       t.data->MoveBy(2);
       grid->SelectedRows()->SetCurrentRowSelected(true);
       t.data->MoveBy(1);
       PaintFocusedAndNot(t, grid);
     },
     {u"acl_GridLineColor", u"acl_GridBackgroundColor", u"acl_ActiveSelectedRecordHavingFocusBack",
      u"acl_InactiveSelectedRecordWithoutFocusFont"}},
    {"multi-column grid in every row state",
     [](StyleColorNamesTest& t) {
       MakeData(t);
       PaintFocusedAndNot(t, NewMultiGrid(t.form, t.source));
       AskMultiGridColorsOfEveryRowState();
     },
     {u"acl_GridBackgroundColor", u"acl_MultiGridExtLineColor", u"acl_MultigridHotHeaderFont",
      u"acl_ActiveRecordEditReadOnlyHavingFocusBack", u"acl_InactiveRecordWithoutFocusBack"}},
    {"splitter in each scheme, with the mouse over it and not",
     [](StyleColorNamesTest& t) {
       using S = TNCLCustSplitter;
       std::vector<S*> splitters;
       for (S::TNCLSplitterColor scheme : {S::scDivider, S::scPaper, S::scColor, S::scInvisible}) {
         auto* s = t.Add<TNCLSplitter>(t.form, 10 * (static_cast<Integer>(scheme) + 1), 5);
         s->SetAlign(alNone);
         s->SetSplitterColor(scheme);
         splitters.push_back(s);
       }
       t.form->Show();
       for (UINT msg : {CM_MOUSEENTER, CM_MOUSELEAVE}) {
         for (S* s : splitters) s->Perform(msg, 0, 0);
         t.PaintAll();
       }
     },
     {u"acl_SplitterBackColor", u"acl_SplitterLineColor", u"acl_SplitterLineColorOver", u"acl_SplitterPaperBackColor",
      u"acl_SplitterPaperLineColor", u"acl_SplitterPaperLineColorOver"}},
    {"bevel drawn in every style",
     [](StyleColorNamesTest& t) {
       for (TBevelStyle style : {bsLowered, bsRaised}) {
         auto* bevel = New<TNCLBevel>(t.form);
         bevel->SetParent(t.form);
         bevel->SetBounds(8, style == bsLowered ? 0 : 40, 100, 30);
         bevel->SetVisualStyle(bvsVisibleInAllStyles);
         bevel->SetStyle(style);
       }
       t.form->Show();
       t.PaintAll();
     },
     {u"acl_BevelPosColorLowered", u"acl_BevelPosColorRaised"}},
    {"combo box with the focus",
     [](StyleColorNamesTest& t) {
       auto* combo = t.Add<TNCLComboBox>(t.form, 0);
       combo->Items()->Add(u"Jedna");
       PaintFocusedAndNot(t, combo);
       combo->SetFocus();
       t.PaintAll();
     },
     {u"acl_ControlBasicColorFull", u"acl_EditBackFocused", u"acl_EditFrameUnfocused"}},
    {"code editor with both scroll bars",
     [](StyleColorNamesTest& t) {
       auto* editor = t.Add<TPmSynEdit>(t.form, 0, 100);
       editor->SetScrollBars(ssBoth);
       String text;
       for (int i = 0; i < 40; ++i)
         text += u"SELECT A, B, C FROM ORDERS WHERE N > 10 ORDER BY A, B, C -- " + IntToStr(i) + u"\n";
       editor->SetText(text);
       PaintFocusedAndNot(t, editor);
     },
     {u"acl_ScrollBarBetweenColor"}},
    {"signal and grouping colours",
     [](StyleColorNamesTest&) {
       for (Integer kind = 0; kind < 3; ++kind) CFxHighlightColors::SCMSuppliersColors(kind);
       CFxHighlightColors::GroupingColor();
       CFxHighlightColors::GridDynamicGroupingColor();
       CFxHighlightColors::Highlight();
     },
     {u"acl_SignalColor_Green", u"acl_SignalColor_Yellow", u"acl_SignalColor_Red", u"acl_GridGroupingColor",
      u"acl_GridDynamicGroupingColor", u"acl_ActiveEditedComponentBackgroundColor"}},
};
}  // namespace

// Each kind of control in a form of its own, in both colour variants of the maker's style.
TEST_F(StyleColorNamesTest, EveryKindOfControlFindsItsNamesInTheShippedFiles) {
  manager->SetOstrelStyle();
  for (Integer variant : {0, 1}) {
    if (variant) manager->ReloadColorForOstrelStyle(1);
    for (const TControlKind& kind : kControlKinds) {
      SCOPED_TRACE(std::string(kind.what) + ", variant " + std::to_string(variant));
      manager->Asked.clear();
      manager->Undefined.clear();
      NewForm();
      try {
        kind.paint(*this);
      } catch (const EPmOstrelColorNotDefined&) {
        // Noted by the manager; the kind's paint stops here as it would on screen.
      }
      for (const char16_t* name : kind.asked) EXPECT_TRUE(manager->Asked.count(LowerCase(name))) << U8(String(name));
      for (const String& name : manager->Undefined) ADD_FAILURE() << "not defined: " << U8(name);
      FreeAndNil(form);
      FreeAndNil(source);
      FreeAndNil(data);
    }
  }
}

// Every name the sources ask for, in the maker's style in both variants and in the system
// look, which reads the default file alone. A name added to the code and not to the files
// fails here, whatever control asks for it.
TEST_F(StyleColorNamesTest, EveryNameInTheSourcesIsInTheShippedFiles) {
  const TSourceNames sources = ScanSources();
  ASSERT_GT(sources.Names.size(), 60u) << "the sources were not found";
  // Names composed from parts are reached by running the code that composes them: the
  // data-aware grid's colour sets, font and background, asked before any style is loaded.
  EXPECT_EQ(sources.Composers, (std::set<std::string>{"grids/uDBGridColors.cpp"}));
  std::set<String> names = sources.Names;
  TOwned<TPmDBGridColors> fonts{New<TPmDBGridFontColors>()}, backs{New<TPmDBGridBackgroundColors>()};
  fonts->Init(manager);
  backs->Init(manager);
  EXPECT_EQ(manager->Asked.size(), 14u);
  names.insert(manager->Asked.begin(), manager->Asked.end());
  manager->SetOstrelStyle();
  for (const String& name : UndefinedOf(names)) ADD_FAILURE() << "not defined: " << U8(name);
  manager->ReloadColorForOstrelStyle(1);
  for (const String& name : UndefinedOf(names)) ADD_FAILURE() << "not defined in variant 1: " << U8(name);
  manager->SetSystemStyle(false);
  ASSERT_EQ(manager->GetSelectedStyle(), ssSystem);
  for (const String& name : UndefinedOf(names)) ADD_FAILURE() << "not defined in the system look: " << U8(name);
}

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

namespace {
// The combo box's edit part in the edit colour of the look the shipped files give: the
// maker's style (OSTREL_Velt.acl over default.acl) and the system look (default.acl alone).
struct ComboEditPartColourTest : StyleColorNamesTest {
  // The middle of the edit part's right half, where no text or caret is.
  COLORREF EditPartPixel(TPmComboBox* combo) {
    HWND part = combo->EditHandle();
    InvalidateRect(part, nullptr, true);
    PaintAll();
    TRect r;
    ::GetClientRect(part, &r);
    HDC dc = GetDC(part);
    const COLORREF pixel = GetPixel(dc, r.Right - 4, r.Height() / 2);
    ReleaseDC(part, dc);
    return pixel;
  }
};
}  // namespace

TEST_F(ComboEditPartColourTest, TheEditPartTakesTheLooksEditColourFocusedOrNot) {
  struct Case {
    const char* look;
    bool ostrel;
    COLORREF expected;  // acl_EditBackEnabled of the look
  };
  const Case cases[] = {
      {"maker's style", true, 0xFBF9F7},  // the style's window colour, #F7F9FB
      {"system look", false, static_cast<COLORREF>(ColorToRGB(clWindow))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    if (c.ostrel)
      manager->SetOstrelStyle();
    else
      manager->SetSystemStyle(false);
    ASSERT_EQ(TStyleManager::IsCustomStyleActive(), c.ostrel);
    ASSERT_EQ(static_cast<COLORREF>(ColorToRGB(manager->GetOSTRELColor(u"acl_EditBackEnabled"))), c.expected);
    NewForm();
    auto* combo = Add<TPmComboBox>(form, 0);
    combo->Items()->Add(u"Jedna");
    auto* other = Add<TPmEdit>(form, 60);
    form->Show();
    ASSERT_NE(combo->EditHandle(), HWND(0));
    combo->SetFocus();
    EXPECT_EQ(EditPartPixel(combo), c.expected) << "focused";
    other->SetFocus();
    EXPECT_EQ(EditPartPixel(combo), c.expected) << "unfocused";
    FreeAndNil(form);
  }
}
