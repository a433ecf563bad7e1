/*
 * Checks the helpers that work on controls and forms: switching read-only or visible, searching by
 * name, filling combo boxes, setting the focus, and reading and fitting a form's placement. Small
 * control classes defined here reach the special cases, either by answering a message or by
 * publishing properties under the names the helpers look for. The fitting of a placement runs on
 * plain numbers without a form. The last test puts several helpers together in a settings dialog,
 * where a key press in a combo box switches a folder edit.
 */
#include "EditorsFixture.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLPanel.h"
#include "controls/uVclPageControl.h"
#include "editors/uPmEdit.h"
#include "sys/vcl/ctl/Input.h"
#include "editors/uCtlFunc.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmRadioGroup.h"
#include "editors/uNCLGroupBox.h"
#include "editors/uPmSpeedButton.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

namespace {
// A window control that switches itself when asked (Answer) or not.
class TSelfSwitching : public TWinControl {
 public:
  using TWinControl::TWinControl;
  // The reply to the message: true claims that the control has switched itself, false leaves it
  // unclaimed.
  bool Answer = true;
  // Holds the value sent last. The start of -1 tells "not asked" apart from both 0 and 1.
  Integer Asked = -1;
  // The read-only message is answered here and not passed on; everything else goes to the
  // inherited procedure.
  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_NCLSETREADONLY) {
      Asked = static_cast<Integer>(msg.WParam);
      msg.Result = Answer ? 1 : 0;
      return;
    }
    TWinControl::WndProc(msg);
  }
};

// A class of its own below TEdit, so that a search for exactly TEdit can be seen to pass over it.
class TDerivedEdit : public TEdit {
  PM_CLASS(TDerivedEdit, TEdit)
 public:
  using TEdit::TEdit;
};
PM_CLASS_IMPL(TDerivedEdit)

// A combo box that publishes Values beside its data properties, as the library's does.
class TValuesCombo : public TComboBox {
  PM_CLASS(TValuesCombo, TComboBox)
 public:
  explicit TValuesCombo(TComponent* owner = nullptr) : TComboBox(owner) { fValues = New<TStringList>(); }
  // The list belongs to the combo and is freed before the inherited part of the destruction runs.
  void BeforeDestruction() override {
    FreeAndNil(fValues);
    TComboBox::BeforeDestruction();
  }
  TStrings* Values() const { return fValues; }
  // The lines are copied into the combo's own list, so the caller keeps its list and fValues stays
  // the same object.
  void SetValues(TStrings* v) { fValues->Assign(v); }
  String DataField() const { return fDataField; }
  void SetDataField(const String& v) { fDataField = v; }
  TDataSource* DataSource() const { return fSource; }
  // Only a reference is kept; the combo does not free the source.
  void SetDataSource(TDataSource* v) { fSource = v; }
  // Registers the properties by name for this class. The test has to call it before filling a
  // combo and takes the registration back at its end.
  static void Publish() {
    using C = TValuesCombo;
    RegisterPublishedProperties(StaticClass(), {PublishedProperty<C>(u"Values", &C::Values, &C::SetValues),
                                                PublishedProperty<C>(u"DataField", &C::DataField, &C::SetDataField),
                                                PublishedProperty<C>(u"DataSource", &C::DataSource, &C::SetDataSource)});
  }

 private:
  TStringList* fValues = nullptr;
  String fDataField;
  TDataSource* fSource = nullptr;
};
PM_CLASS_IMPL(TValuesCombo)

class CtlFuncTest : public EditorsFixture {
 public:
  // The form owns every control made here, whatever its parent. Names must therefore differ among
  // them, and the name is set only when one is given.
  template <class T>
  T* Put(TWinControl* parent, const String& name = String()) {
    auto* c = New<T>(form);
    c->SetParent(parent);
    if (!name.empty()) c->SetName(name);
    return c;
  }
};

// The data-aware edits' history button: a speed button with a read-only state.
class TPmDBHistoryEditButton : public TPmSpeedButton {
  PM_CLASS(TPmDBHistoryEditButton, TPmSpeedButton)
 public:
  using TPmSpeedButton::TPmSpeedButton;
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value) { fReadOnly = value; }
  // Publishing ReadOnly lets code that does not know this class find the property by its name.
  static void Publish() {
    using B = TPmDBHistoryEditButton;
    RegisterPublishedProperties(StaticClass(), {PublishedProperty<B>(u"ReadOnly", &B::ReadOnly, &B::SetReadOnly)});
  }

 private:
  bool fReadOnly = false;
};
PM_CLASS_IMPL(TPmDBHistoryEditButton)

TEST_F(CtlFuncTest, SpeedButtonsAreDisabledAndTheLibrarysGroupBoxIsLeftAlone) {
  // The static initialiser publishes once per process, so running the test again does not register
  // the property twice.
  static bool once = (TPmDBHistoryEditButton::Publish(), true);
  (void)once;
  auto* history = Put<TPmDBHistoryEditButton>(form);
  auto* speed = Put<TPmSpeedButton>(form);
  auto* group = Put<TNCLGroupBox>(form);
  // The history button has a read-only state of its own and stays enabled; the plain speed button
  // has none and is disabled instead.
  EXPECT_TRUE(CFxCtrls::SetReadOnly(history, true));
  EXPECT_TRUE(history->ReadOnly());
  EXPECT_TRUE(history->Enabled());
  EXPECT_TRUE(CFxCtrls::SetReadOnly(speed, true));
  EXPECT_FALSE(speed->Enabled());
  // The result is true although the group box stays enabled: it counts as handled with nothing
  // done.
  EXPECT_TRUE(CFxCtrls::SetReadOnly(group, true));
  EXPECT_TRUE(group->Enabled());
  SetControlsReadOnly({history, speed}, false);
  EXPECT_FALSE(history->ReadOnly());
  EXPECT_TRUE(speed->Enabled());
}

TEST_F(CtlFuncTest, SetReadOnlyFollowsTheRowOfTheControlKind) {
  // One row per kind of control, giving the result of the call and the state expected afterwards.
  struct Case {
    const char* name;
    TControl* control;
    bool result;
    bool enabled, tabStop;  // after being made read-only
    bool colour;            // cl3DLight written
  };
  auto* edit = Put<TEdit>(form);
  // The edit starts without a tab stop. That it has one after switching back shows that the helper
  // sets it to true and does not restore an earlier value.
  edit->SetTabStop(false);
  auto* list = Put<TListBox>(form);
  auto* tree = Put<TTreeView>(form);
  auto* listView = Put<TListView>(form);
  auto* check = Put<TPmCheckBox>(form);
  auto* group = Put<TPmRadioGroup>(form);
  auto* box = Put<TGroupBox>(form);
  auto* button = Put<TButton>(form);
  auto* combo = Put<TComboBox>(form);
  auto* answering = Put<TSelfSwitching>(form);
  auto* silent = Put<TSelfSwitching>(form);
  // This one gets the message but does not claim it: the result is false and the control stays as
  // it was.
  silent->Answer = false;
  // A false result does not mean that nothing was changed: the list box reports false and is still
  // disabled and coloured. The combo box and the silent control report false and keep their state.
  const Case cases[] = {
      {"edit", edit, true, true, false, true},       {"list box", list, false, false, true, true},
      {"check box", check, true, false, true, false}, {"radio group", group, true, false, false, false},
      {"group box", box, true, true, false, false},  {"button", button, true, false, true, false},
      {"combo box", combo, false, true, true, false}, {"answering", answering, true, true, false, false},
      {"silent", silent, false, true, false, false},
      {"tree view", tree, true, true, false, true},  {"list view", listView, true, true, false, true},
  };
  for (const Case& c : cases) {
    // The cast holds because every control in the table descends from TWinControl.
    auto* win = static_cast<TWinControl*>(c.control);
    const bool tabStopBefore = win->TabStop();
    EXPECT_EQ(CFxCtrls::SetReadOnly(c.control, true), c.result) << c.name;
    EXPECT_EQ(c.control->Enabled(), c.enabled) << c.name;
    // The name is compared as std::string, since two char pointers would be compared by address.
    // Apart from the edit, each control must keep the tab stop it had before.
    EXPECT_EQ(win->TabStop(), c.name == std::string("edit") ? false : tabStopBefore) << c.name;
    EXPECT_EQ(c.control->Color() == cl3DLight, c.colour) << c.name;
  }
  EXPECT_TRUE(edit->ReadOnly());
  EXPECT_TRUE(list->TabStop());
  EXPECT_TRUE(tree->ReadOnly());
  EXPECT_TRUE(tree->TabStop());
  EXPECT_TRUE(listView->ReadOnly());
  // The message carries the wanted state, 1 for read-only; the way back below sends 0.
  EXPECT_EQ(answering->Asked, 1);
  // Back to editable: the same table, the tab stop of edits and lists given back.
  SetControlsReadOnly({edit, list, check, group, box, button, answering, tree}, false);
  EXPECT_FALSE(edit->ReadOnly());
  EXPECT_TRUE(edit->TabStop());
  EXPECT_EQ(edit->Color(), clWindow);
  EXPECT_TRUE(list->Enabled());
  EXPECT_FALSE(tree->ReadOnly());
  EXPECT_EQ(tree->Color(), clWindow);
  EXPECT_TRUE(check->Enabled());
  EXPECT_TRUE(group->Enabled());
  EXPECT_TRUE(button->Enabled());
  EXPECT_EQ(answering->Asked, 0);
  SetControlsReadOnly({}, true);
  // The list is worked through in order and not rolled back: the null raises the assertion after
  // the edit before it was already switched, as the next line checks.
  EXPECT_THROW(SetControlsReadOnly({edit, nullptr}, true), EAssertionFailed);
  EXPECT_TRUE(edit->ReadOnly());
}

TEST_F(CtlFuncTest, SetControlsVisibleSwitchesEach) {
  auto* a = Put<TEdit>(form);
  auto* b = Put<TButton>(form);
  SetControlsVisible({a, b}, false);
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(b->Visible());
  // The vector form of the call. The edit is not in the list and must stay hidden.
  SetControlsVisible(std::vector<TControl*>{b}, true);
  EXPECT_FALSE(a->Visible());
  EXPECT_TRUE(b->Visible());
}

TEST_F(CtlFuncTest, SearchesByNameArePreOrderAndIgnoreCase) {
  auto* panel = Put<TPanel>(form, u"Outer");
  auto* derived = Put<TDerivedEdit>(panel, u"Target");
  auto* inner = Put<TPanel>(panel, u"Inner");
  // Names are unique per owner: the exact one belongs to the inner panel.
  auto* exact = New<TEdit>(inner);
  exact->SetParent(inner);
  exact->SetName(u"TARGET");
  // Both names match without regard to case. The derived edit wins because it stands before the
  // inner panel in the parent's order.
  EXPECT_EQ(FindControlByName(form, u"target"), derived);
  // The class must match exactly, so the derived edit is skipped and the search goes on into the
  // inner panel.
  EXPECT_EQ(FindControlByName(form, u"target", TEdit::StaticClass()), exact);
  EXPECT_EQ(FindControlByName(form, u"target", TButton::StaticClass()), nullptr);
  // The control the search starts from is not compared itself, only what lies below it.
  EXPECT_EQ(FindControlByName(panel, u"Outer"), nullptr);
  EXPECT_EQ(FindControlByName(form, u"none"), nullptr);

  // The root has no owner, so the TOwned has to free it.
  TOwned<TMenuItem> root{New<TMenuItem>(nullptr)};
  auto item = [](TMenuItem* parent, const String& name) {
    // Each item is owned by its parent item. That allows "Wanted" and "wanted" side by side, as
    // they have different owners.
    auto* m = New<TMenuItem>(parent);
    m->SetName(name);
    parent->Add(m);
    return m;
  };
  TMenuItem* first = item(root.get(), u"First");
  TMenuItem* deep = item(first, u"Wanted");
  item(root.get(), u"wanted");
  // The children of an item are searched before its next sibling, so the deeper item is found
  // before the later one directly under the root.
  EXPECT_EQ(FindMenuItemByName(u"WANTED", root.get()), deep);
  // As with controls, the starting item is not a match for its own name.
  EXPECT_EQ(FindMenuItemByName(u"First", first), nullptr);
  EXPECT_EQ(FindMenuItemByName(u"none", root.get()), nullptr);
}

TEST_F(CtlFuncTest, DisplayedNeedsVisibleEnabledParentsAndTheActivePage) {
  auto* pages = Put<TNVclPageControl>(form);
  auto* one = New<TNvclTabSheet>(form);
  one->SetPageControl(pages);
  auto* two = New<TNvclTabSheet>(form);
  two->SetPageControl(pages);
  auto* onOne = Put<TEdit>(one);
  auto* onTwo = Put<TEdit>(two);
  pages->SetActivePage(one);
  EXPECT_TRUE(CFxCtrls::IsDisplayed(onOne));
  // Nothing was switched off on this edit; it is not displayed because its page is not the active
  // one.
  EXPECT_FALSE(CFxCtrls::IsDisplayed(onTwo));
  EXPECT_TRUE(CFxCtrls::IsDisplayed(form));
  pages->SetEnabled(false);
  // Disabling the page control is enough: the edit itself is still enabled and visible.
  EXPECT_FALSE(CFxCtrls::IsDisplayed(onOne));
  pages->SetEnabled(true);
  onOne->SetVisible(false);
  EXPECT_FALSE(CFxCtrls::IsDisplayed(onOne));
  // Owned by the form but without a parent, so there is nothing it could be displayed in.
  auto* loose = New<TEdit>(form);
  EXPECT_FALSE(CFxCtrls::IsDisplayed(loose));
  FreeObj(loose);
}

TEST_F(CtlFuncTest, FillComboBoxItemsReplacesTheItems) {
  auto* combo = Put<TComboBox>(form);
  combo->Items()->Add(u"old");
  // The old entry is replaced and not added to: two items remain.
  FillComboBoxItems(combo, {u"a", u"b"}, true);
  ASSERT_EQ(combo->Items()->Count(), 2);
  EXPECT_EQ(combo->Items()->Strings(1), u"b");

  TValuesCombo::Publish();
  // Values are rewritten when forced or when the combo is bound to data, and then hold the
  // positions of the items, "0,1" for two. In the remaining case they keep what they had, while
  // the items are filled in every case.
  struct Case {
    bool force, bound;
    const Char* values;
  } cases[] = {{false, false, u"keep"}, {true, false, u"0,1"}, {false, true, u"0,1"}};
  for (const Case& c : cases) {
    auto* v = Put<TValuesCombo>(form);
    v->Values()->Add(u"keep");
    if (c.bound) {
      // Bound means here that both the data source and the field name are set.
      v->SetDataSource(source.get());
      v->SetDataField(u"Name");
    }
    FillComboBoxItems(v, {u"a", u"b"}, c.force);
    EXPECT_EQ(v->Values()->CommaText(), c.values) << c.force << c.bound;
    EXPECT_EQ(v->Items()->Count(), 2);
    FreeObj(v);
  }
  // Takes back the registration made above, so that later tests do not meet it.
  UnregisterPublishedProperties(TValuesCombo::StaticClass());
}

TEST_F(CtlFuncTest, TrySetFocusOnlyWhenTheControlCanTakeIt) {
  auto* edit = Put<TEdit>(form);
  // Null is accepted and does nothing.
  TrySetFocus(nullptr);
  // A disabled control cannot take the focus, and the call must pass it over quietly.
  edit->SetEnabled(false);
  TrySetFocus(edit);
  EXPECT_FALSE(edit->Focused());
  edit->SetEnabled(true);
  TrySetFocus(edit);
  EXPECT_TRUE(edit->Focused());
}

// --- Placement ---

TEST(FormPlacementFit, ClampsAndFitsThePosition) {
  // The work area is 40 lower than the screen, so the cases show which of the two is used. Current
  // is the form's present rectangle, which the default positions fall back on.
  TFormPlacementInput base;
  base.WorkArea = Rect(0, 0, 1920, 1040);
  base.Screen = TSize{1920, 1080};
  base.Current = Rect(50, 60, 450, 360);
  base.Visible = true;
  // A left of 2500 is pulled back to 1920 - 400 = 1520, and negative positions go to 0. A form
  // wider than the area keeps its right edge at 1920, so 2020 starts at -100, and is shown
  // maximized. Centring uses the whole screen: (1920 - 401) / 2 = 759 and (1080 - 301) / 2 = 389.
  // With the default size only, the position is the stored one and the size comes from Current. A
  // hidden form gets command 0, and Maximize remembers a stored 3.
  struct Case {
    const char* name;
    TPosition position;
    // The order is top before left, the other way round than in Rect: 100, 200 becomes Rect(200,
    // 100, ...).
    Integer top, left, width, height, cmd;
    bool visible, maximized;
    TRect normal;
    Integer showCmd;
    bool maximize;
  } cases[] = {
      {"inside", poDesigned, 100, 200, 400, 300, 1, true, false, Rect(200, 100, 600, 400), 1, false},
      {"second monitor gone", poDesigned, 100, 2500, 400, 300, 1, true, false, Rect(1520, 100, 1920, 400), 1, false},
      {"above and left", poDesigned, -50, -80, 400, 300, 1, true, false, Rect(0, 0, 400, 300), 1, false},
      {"wider than the area", poDesigned, 10, 10, 2020, 300, 1, true, false, Rect(-100, 10, 1920, 310), 3, false},
      {"taller than the area", poDesigned, 10, 10, 400, 1100, 1, true, false, Rect(10, -60, 410, 1040), 3, false},
      {"screen centre", poScreenCenter, 5, 5, 401, 301, 1, true, false, Rect(759, 389, 1160, 690), 1, false},
      {"default", poDefault, 100, 200, 400, 300, 1, true, false, Rect(50, 60, 450, 360), 1, false},
      {"default pos only", poDefaultPosOnly, 100, 200, 500, 200, 1, true, false, Rect(50, 60, 550, 260), 1, false},
      {"default size only", poDefaultSizeOnly, 100, 200, 10, 10, 1, true, false, Rect(200, 100, 600, 400), 1, false},
      {"maximized stays", poDesigned, 100, 200, 400, 300, 1, true, true, Rect(200, 100, 600, 400), 3, false},
      {"minimized restores", poDesigned, 100, 200, 400, 300, 2, true, false, Rect(200, 100, 600, 400), 1, false},
      {"hidden", poDesigned, 100, 200, 400, 300, 3, false, false, Rect(200, 100, 600, 400), 0, true},
      {"hidden normal", poDesigned, 100, 200, 400, 300, 1, false, false, Rect(200, 100, 600, 400), 0, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the base, so no value is carried over from the one
    // before.
    TFormPlacementInput in = base;
    in.Position = c.position;
    in.Top = c.top, in.Left = c.left, in.Width = c.width, in.Height = c.height, in.ShowCmd = c.cmd;
    in.Visible = c.visible;
    in.Maximized = c.maximized;
    const TFormPlacementResult out = FitFormPlacement(in);
    EXPECT_EQ(out.Normal, c.normal) << c.name;
    EXPECT_EQ(out.ShowCmd, c.showCmd) << c.name;
    EXPECT_EQ(out.Maximize, c.maximize) << c.name;
  }
  // The work area counts from the primary work area's corner.
  TFormPlacementInput shifted = base;
  shifted.WorkArea = Rect(1920, 0, 3200, 1000);
  shifted.Zero = TPoint{0, 40};
  // The limits are the work area less the zero point: left 1920 - 0 and top 0 - 40. The stored 0
  // and -100 lie before them and become 1920 and -40, and the size of 400 x 300 is kept.
  shifted.Top = -100, shifted.Left = 0, shifted.Width = 400, shifted.Height = 300;
  EXPECT_EQ(FitFormPlacement(shifted).Normal, Rect(1920, -40, 2320, 260));
}

TEST_F(CtlFuncTest, PlacementRoundTripAndHiddenForms) {
  // The position has to be poDesigned, because the default positions ignore the stored values.
  form->SetPosition(poDesigned);
  Integer top, left, width, height, cmd;
  GetFormPlacement(form, top, left, width, height, cmd);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(cmd, 1);
  const TRect before = form->BoundsRect();
  // Writing back what was just read must leave the bounds and the window state as they were.
  SetFormPlacement(form, top, left, width, height, cmd);
  EXPECT_EQ(form->BoundsRect(), before);
  EXPECT_EQ(form->WindowState(), wsNormal);

  TForm* hidden = New<TForm>(form);
  hidden->SetPosition(poDesigned);
  // A state set beforehand, to see that the call leaves the form's control state as it found it.
  hidden->SetControlState(csFocusing);
  // Top 30 and left 40 give Rect(40, 30, 340, 230). The command 3 sets the maximized state for
  // later, without showing the form.
  SetFormPlacement(hidden, 30, 40, 300, 200, 3);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->WindowState(), wsMaximized);
  EXPECT_EQ(hidden->ControlState(), TControlState(csFocusing));
  EXPECT_EQ(hidden->BoundsRect(), Rect(40, 30, 340, 230));
  // Placing a form and filling a combo insist on an object, while the searches and IsDisplayed
  // answer a null with null or false.
  EXPECT_THROW(SetFormPlacement(nullptr, 0, 0, 10, 10, 1), EAssertionFailed);
  EXPECT_THROW(FillComboBoxItems(nullptr, {}, false), EAssertionFailed);
  EXPECT_EQ(FindControlByName(nullptr, u"x"), nullptr);
  EXPECT_FALSE(CFxCtrls::IsDisplayed(nullptr));
}

// The shape of the bank driver's settings dialog: panels, pages with a nested page control, the
// after-processing choice, the folder for processed files, a check box, a radio group, buttons.
class TSettingsForm {
 public:
  // The controls are owned by the form, so this object only keeps plain pointers that are valid
  // while the form lives. The fixture is passed in for its Put.
  TSettingsForm(TForm* form, CtlFuncTest* test) {
    auto* top = test->Put<TNCLPanel>(form);
    top->SetAlign(alClient);
    auto* pages = test->Put<TNVclPageControl>(top);
    pages->SetBounds(0, 0, 380, 220);
    auto* general = New<TNvclTabSheet>(form);
    general->SetPageControl(pages);
    auto* nested = test->Put<TNVclPageControl>(general);
    nested->SetBounds(0, 0, 360, 180);
    auto* files = New<TNvclTabSheet>(form);
    files->SetPageControl(nested);
    AfterProcessing = test->Put<TComboBox>(files);
    // The order of the entries matters: AfterProcessingChange compares the index with 1, which is
    // "Move to folder".
    AfterProcessing->Items()->SetText(u"Keep\nMove to folder\nDelete\n");
    // The event is bound to this object, so it must stay alive and at the same address as long as
    // the combo can raise it.
    AfterProcessing->OnChange = {this, &TSettingsForm::AfterProcessingChange};
    Folder = test->Put<TPmEdit>(files);
    Folder->SetTop(30);
    TrimZeros = test->Put<TPmCheckBox>(files);
    TrimZeros->SetTop(60);
    Variant = test->Put<TPmRadioGroup>(files);
    Variant->SetBounds(0, 90, 200, 80);
    Variant->Items()->SetText(u"First\nSecond\nThird\n");
    auto* bottom = test->Put<TNCLPanel>(form);
    bottom->SetAlign(alBottom);
    test->Put<TNCLButton>(bottom);
    test->Put<TNCLButton>(bottom);
    // Both page controls need their page active; otherwise the folder on the inner page would not
    // count as displayed.
    pages->SetActivePage(general);
    nested->SetActivePage(files);
  }
  // What the dialog does with its settings: values into the controls, then the read-only rule.
  void Load(Integer afterProcessing, const String& folder, bool trim, Integer variant) {
    AfterProcessing->SetItemIndex(afterProcessing);
    Folder->SetText(folder);
    TrimZeros->SetChecked(trim);
    Variant->SetItemIndex(variant);
    // Setting an item index in code does not raise OnChange, so the rule is applied by hand after
    // the values are in.
    AfterProcessingChange(nullptr);
  }
  // The folder can be edited only for index 1. The other entries, and no choice at all (-1), make
  // it read-only.
  void AfterProcessingChange(TObject*) { SetControlsReadOnly({Folder}, AfterProcessing->ItemIndex() != 1); }
  TComboBox* AfterProcessing;
  TPmEdit* Folder;
  TPmCheckBox* TrimZeros;
  TPmRadioGroup* Variant;
};

TEST_F(CtlFuncTest, TheSettingsFormSwitchesTheFolderWithTheAfterProcessingChoice) {
  TSettingsForm dialog(form, this);
  // Index 0 is "Keep", so the folder is read-only from the start although it has a text.
  dialog.Load(0, u"/srv/done", true, 2);
  EXPECT_TRUE(dialog.Folder->ReadOnly());
  EXPECT_EQ(dialog.Folder->Color(), cl3DLight);
  EXPECT_TRUE(dialog.TrimZeros->Checked());
  EXPECT_EQ(dialog.Variant->ItemIndex(), 2);
  // A read-only edit stays enabled and therefore still counts as displayed.
  EXPECT_TRUE(CFxCtrls::IsDisplayed(dialog.Folder));
  // The user picks "Move to folder", then "Delete".
  dialog.AfterProcessing->SetFocus();
  // The combo has the focus, so the key goes to it. It moves the choice from 0 to 1 and raises
  // OnChange, which frees the folder without another Load.
  driver->PressKey(VK_DOWN);
  ASSERT_EQ(dialog.AfterProcessing->ItemIndex(), 1);
  EXPECT_FALSE(dialog.Folder->ReadOnly());
  EXPECT_TRUE(dialog.Folder->TabStop());
  EXPECT_EQ(dialog.Folder->Color(), clWindow);
  // From 1 to 2, "Delete", and the folder is locked again, tab stop included.
  driver->PressKey(VK_DOWN);
  EXPECT_TRUE(dialog.Folder->ReadOnly());
  EXPECT_FALSE(dialog.Folder->TabStop());
  // Read back on OK.
  EXPECT_EQ(dialog.Folder->Text(), u"/srv/done");
  // Switching the folder back and forth must not touch the other settings; the variant is still
  // the one loaded.
  EXPECT_EQ(dialog.Variant->ItemIndex(), 2);
}
}  // namespace
