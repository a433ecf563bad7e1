/*
 * Drives data-aware edits on a headless form and checks what comes out: text, focus, stored field
 * value, data set state, beeps and logged errors. A test subclass logs the hooks the edit calls
 * and can refuse or raise in them on demand. The table-driven tests that use the data set share
 * one between their cases, so a pass that changes it puts it back and frees its edit before the
 * next case starts. The expected texts build on the first record, whose Name is n1 and whose Id is
 * 1.
 */
#include <functional>

#include "EditorsFixture.h"
#include "appservices/LogRedirect.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLEdit.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {
// Opens the hooks: CanExit's answer, a raising after-hook, and a log of the hooks run.
class TTestEdit : public TNCLCustEdit {
 public:
  using TNCLCustEdit::TNCLCustEdit;
  using TNCLCustEdit::Change;
  using TNCLCustEdit::KeyPress;
  using TNCLCustEdit::UpdateFieldData;
  bool ExitAnswer = true;
  bool RaiseAfterPaste = false;
  // Raised from DoExitEdit; when the focus is leaving, the field is then expected to keep its old
  // value n1.
  bool RaiseInExit = false;
  // Filled in call order. A hook logs itself before it raises, so a failing one still shows up
  // here.
  std::vector<String> Hooks;

 protected:
  bool CanExit() override {
    Hooks.push_back(u"CanExit");
    return ExitAnswer;
  }
  void DoExitEdit() override {
    Hooks.push_back(u"DoExitEdit");
    if (RaiseInExit) throw EDatabaseError(u"exit refused");
  }
  void AfterPaste() override {
    Hooks.push_back(u"AfterPaste");
    if (RaiseAfterPaste) throw EDatabaseError(u"after paste failed");
  }
  void AfterUnboundEdit() override { Hooks.push_back(u"AfterUnboundEdit"); }
  void AfterEditFailure() override { Hooks.push_back(u"AfterEditFailure"); }
};

// The form owns the controls made here. A test may free an edit itself; one it leaves alone goes
// with the form in TearDown.
class EditTest : public EditorsFixture {
 public:
  // With an empty field the edit gets neither data source nor field and stays unbound. The focus
  // comes last, so a bound edit already has its field when it is entered. Two edits alive on the
  // form at once need different names, because component names are unique within their owner;
  // hence the E2 in some tests.
  TTestEdit* NewEdit(const String& field = String(), bool focus = true, const String& name = u"E") {
    auto* e = New<TTestEdit>(form);
    e->SetName(name);
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    if (!field.empty()) {
      e->SetDataSource(source.get());
      e->SetDataField(field);
    }
    if (focus) e->SetFocus();
    return e;
  }
  // Buttons that log when Enter or Esc reach the form.
  void AddDialogButtons() {
    auto* ok = New<TButton>(form);
    ok->SetParent(form);
    ok->SetDefault(true);
    ok->OnClick = {this, &EditTest::OkClick};
    auto* cancel = New<TButton>(form);
    cancel->SetParent(form);
    cancel->SetCancel(true);
    cancel->OnClick = {this, &EditTest::CancelClick};
  }
  void OkClick(TObject*) { buttons.push_back(u"ok"); }
  void CancelClick(TObject*) { buttons.push_back(u"cancel"); }
  std::vector<String> buttons;

};

// Gives a different text for each purpose, so the text in the edit tells which of the two it asked
// for.
void GetName(TField*, String& text, bool displayText) { text = displayText ? u"display" : u"edit"; }
struct TGetText {
  void Get(TField* f, String& text, bool displayText) { GetName(f, text, displayText); }
};
// An event holds a pointer to its object, so the object is global and outlives the fields it is
// hooked to.
TGetText gGetText;
struct TAbortValidate {
  // EAbort is the VCL's silent exception: it stops the operation without being reported to the
  // user.
  void Validate(TField*) { throw EAbort(); }
};
TAbortValidate gAbort;
}  // namespace

TEST_F(EditTest, DataChangeShowsTheFieldAsTheStateAllows) {
  struct Case {
    const char* name;
    String field;
    std::function<void(EditTest&, TTestEdit*)> before;
    bool focus;
    String text;
    Integer maxLength;
  };
  // MaxLength follows the column sizes of the fixture: 30 for Name, 10 for Note. SecretPin stores
  // the single character x, yet five stars are expected, so the stars do not tell the length of
  // the value.
  const std::vector<Case> cases = {
      {"a string field gives its size as MaxLength", u"Name", nullptr, false, u"n1", 30},
      {"a wide-string field too", u"Note", nullptr, false, u"w", 10},
      {"a MaxLength set already stays", u"Name", [](EditTest&, TTestEdit* e) { e->SetMaxLength(5); }, false, u"n1", 5},
      {"no MaxLength from a field at design time", u"Name",
       [](EditTest&, TTestEdit* e) { TComponentHelper::SetDesigning(e, true); }, false, u"n1", 0},
      {"a number field sets no MaxLength", u"Id", nullptr, false, u"1", 0},
      {"a hidden field shows stars", u"SecretPin", nullptr, false, u"*****", 0},
      {"unfocused: the display text", u"Name",
       [](EditTest& t, TTestEdit*) { t.ds->FieldByName(u"Name")->OnGetText = {&gGetText, &TGetText::Get}; }, false,
       u"display", 30},
      {"focused and modifiable: the edit text", u"Name",
       [](EditTest& t, TTestEdit*) { t.ds->FieldByName(u"Name")->OnGetText = {&gGetText, &TGetText::Get}; }, true,
       u"edit", 30},
  };
  for (const Case& c : cases) {
    TTestEdit* e = NewEdit(String(), c.focus);
    // Runs while the edit is still unbound: a MaxLength, the design flag or a text handler must be
    // in place before the field first shows its data.
    if (c.before) c.before(*this, e);
    e->SetDataSource(source.get());
    e->SetDataField(c.field);
    EXPECT_EQ(StringToUTF8(e->Text()), StringToUTF8(c.text)) << c.name;
    EXPECT_EQ(e->MaxLength(), c.maxLength) << c.name;
    FreeObj(e);
    // The field outlives the edit, so a handler left on it would change the text of the following
    // cases.
    ds->FieldByName(u"Name")->OnGetText = {};
  }
}

TEST_F(EditTest, WithoutAFieldTheEditShowsNothingOrItsNameAtDesignTime) {
  for (bool designing : {false, true}) {
    TTestEdit* e = NewEdit(u"Name", false);
    if (designing) TComponentHelper::SetDesigning(e, true);
    ds->FieldByName(u"Id")->SetAlignment(taRightJustify);
    // Centred first, so that the left alignment expected below has to come from the reset and
    // cannot be a default nobody touched.
    e->SetAlignment(taCenter);
    ds->Close();
    // With the data set closed the link has no field to show, so the edit falls back to an empty
    // text, or to its component name E while designing.
    e->DataLink()->Reset();
    EXPECT_EQ(e->Text(), designing ? u"E" : u"") << designing;
    EXPECT_EQ(e->Alignment(), taLeftJustify) << designing;
    ds->Open();
    FreeObj(e);
  }
}

TEST_F(EditTest, DataChangeTakesTheFieldsAlignmentAndMask) {
  ds->FieldByName(u"Id")->SetAlignment(taRightJustify);
  ds->FieldByName(u"Id")->SetEditMask(u"!999;0; ");
  TTestEdit* e = NewEdit(u"Id", false);
  EXPECT_EQ(e->Alignment(), taRightJustify);
  EXPECT_EQ(e->EditMask(), u"!999;0; ");
  // Moving to a field without alignment or mask of its own must also clear what Id had set;
  // otherwise n1 would be shown through a digit mask.
  e->SetDataField(u"Name");
  EXPECT_EQ(e->Alignment(), taLeftJustify);
  EXPECT_EQ(e->EditMask(), u"");
  EXPECT_EQ(e->Text(), u"n1");
}

TEST_F(EditTest, ReadOnlyFollowsTheBaseTheProtectionAndLoading) {
  struct Case {
    const char* name;
    String field;
    std::function<void(EditTest&, TTestEdit*)> act;
    // What the edit itself answers, the state kept by the base class, and the flag of the data
    // link.
    bool readOnly, inner, linkReadOnly;
  };
  const std::vector<Case> cases = {
      {"unbound follows the inner state", u"", [](EditTest&, TTestEdit* e) { e->SetReadOnly(true); }, true, true, false},
      {"bound: the link's flag", u"Name", [](EditTest&, TTestEdit* e) { e->SetReadOnly(true); }, true, true, true},
      {"a hidden field stays read-only", u"SecretPin", [](EditTest&, TTestEdit* e) { e->SetReadOnly(false); }, true,
       true, true},
      {"while loading the link is left alone, Loaded copies the inner state", u"Name",
       [](EditTest&, TTestEdit* e) {
         e->BeginLoading();
         e->SetReadOnly(true);
         EXPECT_FALSE(e->DataLink()->ReadOnly());
         e->EndLoading();
       },
       true, true, true},
      {"CorrectAccessible: a field hidden since turns read-only", u"Name",
       [](EditTest& t, TTestEdit* e) {
         e->SetReadOnly(false);
         // A plain flag that notifies nobody: the edit learns of the change only when
         // CorrectAccessible asks the data set again.
         t.ds->HideAll = true;
         e->CorrectAccessible();
       },
       true, true, true},
      {"CorrectAccessible: visible again returns to the edit's own setting", u"Name",
       [](EditTest& t, TTestEdit* e) {
         t.ds->HideAll = true;
         // While the field is hidden this cannot make the edit writable, but the wish is
         // remembered: once HideAll is off, CorrectAccessible brings all three flags to false.
         e->SetReadOnly(false);
         t.ds->HideAll = false;
         e->CorrectAccessible();
       },
       false, false, false},
      {"CorrectAccessible keeps an edit read-only by its own setting", u"Name",
       [](EditTest&, TTestEdit* e) {
         e->SetReadOnly(true);
         e->CorrectAccessible();
       },
       true, true, true},
  };
  for (const Case& c : cases) {
    TTestEdit* e = NewEdit(c.field, false);
    c.act(*this, e);
    EXPECT_EQ(e->ReadOnly(), c.readOnly) << c.name;
    // The qualified call reads the base class's state even where the edit's own ReadOnly answers
    // something else.
    EXPECT_EQ(e->TCustomEdit::ReadOnly(), c.inner) << c.name;
    if (e->DataLink()) {
      EXPECT_EQ(e->DataLink()->ReadOnly(), c.linkReadOnly) << c.name;
    }
    ds->HideAll = false;
    FreeObj(e);
  }
}

TEST_F(EditTest, AnEditOnAHiddenFieldCannotBeEnabled) {
  TTestEdit* hidden = NewEdit(u"SecretPin", false);
  hidden->SetEnabled(true);
  EXPECT_FALSE(hidden->Enabled());
  TTestEdit* shown = NewEdit(u"Name", false, u"E2");
  // Disabled first, so that the next call has a state to change and the final check proves more
  // than the initial value.
  shown->SetEnabled(false);
  shown->SetEnabled(true);
  EXPECT_TRUE(shown->Enabled());
}

TEST_F(EditTest, EnterAndEscapeReachTheFormAfterTheEdit) {
  AddDialogButtons();
  struct Case {
    const char* name;
    String field;
    bool exitAnswer;
    Word key;
    TShiftState shift;
    std::vector<String> buttons;
    String stored;  // the field's value afterwards
  };
  // Enter is expected to reach the default button even when CanExit refuses; the refusal only
  // keeps n1x out of the field. With Ctrl held, neither button fires and nothing is written.
  const std::vector<Case> cases = {
      {"unbound Enter", u"", true, VK_RETURN, 0, {u"ok"}, u"n1"},
      {"unbound Escape", u"", true, VK_ESCAPE, 0, {u"cancel"}, u"n1"},
      {"bound Enter writes the record", u"Name", true, VK_RETURN, 0, {u"ok"}, u"n1x"},
      {"a refused exit keeps the value out of the record", u"Name", false, VK_RETURN, 0, {u"ok"}, u"n1"},
      {"Escape resets a bound edit", u"Name", true, VK_ESCAPE, 0, {u"cancel"}, u"n1"},
      {"Ctrl+Enter without a popup is an ordinary key", u"Name", true, VK_RETURN, ssCtrl, {}, u"n1"},
  };
  for (const Case& c : cases) {
    TTestEdit* e = NewEdit(c.field);
    e->ExitAnswer = c.exitAnswer;
    buttons.clear();
    // Puts the caret behind the text, so the typed x gives n1x in a bound edit.
    driver->PressKey(VK_END);
    driver->TypeText(u"x");
    driver->PressKey(c.key, c.shift);
    driver->PumpUntilIdle();
    EXPECT_EQ(buttons, c.buttons) << c.name;
    EXPECT_EQ(StringToUTF8(ds->FieldByName(u"Name")->AsString()), StringToUTF8(c.stored)) << c.name;
    if (c.key == VK_ESCAPE && !c.field.empty()) {
      EXPECT_EQ(e->Text(), u"n1") << c.name;
    }
    // Drops the record edit, so that the n1x written by the third case does not reach the fourth,
    // which expects n1.
    ds->Cancel();
    ds->Refresh();
    FreeObj(e);
  }
}

TEST_F(EditTest, TypedKeysEditTheDataSetOrAreDropped) {
  struct Case {
    const char* name;
    String field;
    std::function<void(EditTest&)> setup;
    std::function<void(EditTest&)> type;
    String text;
    TDataSetState state;
    Integer beeps;
  };
  // The state is checked apart from the text: Shift+Insert leaves n1 as it was and still moves the
  // data set to dsEdit, while the refused character on Id leaves it in dsBrowse.
  const std::vector<Case> cases = {
      {"a typed character puts the data set into edit", u"Name", nullptr,
       [](EditTest& t) { t.driver->TypeText(u"a"); }, u"n1a", dsEdit, 0},
      {"a character the field refuses beeps once and is dropped", u"Id", nullptr,
       [](EditTest& t) { t.driver->TypeText(u"a"); }, u"1", dsBrowse, 1},
      {"Delete puts the data set into edit", u"Name", nullptr,
       [](EditTest& t) { t.driver->PressKey(VK_HOME); t.driver->PressKey(VK_DELETE); }, u"1", dsEdit, 0},
      {"Shift+Insert puts the data set into edit", u"Name", nullptr,
       [](EditTest& t) { t.driver->PressKey(VK_INSERT, ssShift); }, u"n1", dsEdit, 0},
      {"keys are dropped silently when Edit fails", u"Name",
       [](EditTest& t) { t.source->SetAutoEdit(false); },
       [](EditTest& t) {
         t.driver->TypeText(u"a");
         t.driver->PressKey(VK_BACK);
       },
       u"n1", dsBrowse, 0},
  };
  for (const Case& c : cases) {
    if (c.setup) c.setup(*this);
    TTestEdit* e = NewEdit(c.field);
    e->SetAutoSelect(false);
    // Behind n1 with nothing selected; with the text selected, a typed character would replace it
    // instead of giving n1a.
    e->SetSelStart(2);
    // The counter runs on through all cases, so only the difference counts.
    const Integer beeps = screen->Beeps;
    c.type(*this);
    driver->PumpUntilIdle();
    EXPECT_EQ(StringToUTF8(e->Text()), StringToUTF8(c.text)) << c.name;
    EXPECT_EQ(ds->State(), c.state) << c.name;
    EXPECT_EQ(screen->Beeps - beeps, c.beeps) << c.name;
    ds->Cancel();
    source->SetAutoEdit(true);
    FreeObj(e);
  }
}

TEST_F(EditTest, WantsEveryKeyFromTheDialog) {
  TTestEdit* e = NewEdit();
  // The whole answer is compared, so a missing flag fails the test just as an extra one does.
  EXPECT_EQ(SendMessage(e->Handle(), WM_GETDLGCODE, 0, 0), 133);
}

TEST_F(EditTest, LeavingTheEdit) {
  struct Case {
    const char* name;
    std::function<void(TTestEdit*)> setup;
    bool leaves;
    bool raised;
    String stored;
  };
  // On a refused exit the field is expected to hold zz already, unlike a refused Enter, which
  // leaves n1 in it. An abort and an error both leave n1, but only the error keeps the focus and
  // reaches the exception log.
  const std::vector<Case> cases = {
      {"an accepted exit writes the record and leaves", nullptr, true, false, u"zz"},
      {"a refused exit keeps the focus with the text selected",
       [](TTestEdit* e) { e->ExitAnswer = false; }, false, false, u"zz"},
      {"an abort from the record update is swallowed and the exit completes",
       [](TTestEdit* e) { e->Field()->OnValidate = {&gAbort, &TAbortValidate::Validate}; }, true, false, u"n1"},
      {"another error keeps the focus and is raised", [](TTestEdit* e) { e->RaiseInExit = true; }, false, true, u"n1"},
      {"a read-only edit leaves without a record update", [](TTestEdit* e) { e->SetReadOnly(true); }, true, false,
       u"n1"},
  };
  for (const Case& c : cases) {
    TTestEdit* e = NewEdit(u"Name");
    if (c.setup) c.setup(e);
    // Nothing is typed into the read-only edit, so its case shows the plain way out, with n1
    // untouched.
    if (!e->ReadOnly()) {
      e->SelectAll();
      driver->TypeText(u"zz");
    }
    Integer exits = 0;
    struct TCounter {
      Integer* n;
      void Exit(TObject*) { ++*n; }
    } counter{&exits};
    e->OnExit = {&counter, &TCounter::Exit};
    const size_t errors = Application()->ExceptionLog.size();
    Other()->SetFocus();
    driver->PumpUntilIdle();
    EXPECT_EQ(driver->FocusedControl() != e, c.leaves) << c.name;
    // OnExit is expected once when a writable edit is left, and not at all when the exit is held
    // back or the edit is read-only.
    EXPECT_EQ(exits, c.leaves && !e->ReadOnly() ? 1 : 0) << c.name;
    EXPECT_FALSE(e->IsFocused() && c.leaves) << c.name;
    EXPECT_EQ(Application()->ExceptionLog.size() - errors, c.raised ? 1u : 0u) << c.name;
    if (!c.leaves) {
      // The whole text must be selected again: for zz that is a length of 2.
      EXPECT_EQ(e->SelLength(), static_cast<Integer>(e->Text().size())) << c.name;
    }
    EXPECT_EQ(StringToUTF8(ds->FieldByName(u"Name")->AsString()), StringToUTF8(c.stored)) << c.name;
    ds->Cancel();
    // This handler sits on the field, which the next case shares, so freeing the edit would not
    // remove it.
    ds->FieldByName(u"Name")->OnValidate = {};
    // The counter is local to this pass, so the edit must not keep a pointer to it.
    e->OnExit = {};
    FreeObj(e);
  }
}

TEST_F(EditTest, ClipboardGuardsRollBackAFailure) {
  struct Case {
    const char* name;
    String field;
    std::function<void(EditTest&, TTestEdit*)> setup;
    String text;
    std::vector<String> hooks;
    TDataSetState state;
  };
  // After a failed after-hook only the text goes back to n1. The data set stays in dsEdit, since
  // the guard does not cancel the record edit that the paste began.
  const std::vector<Case> cases = {
      {"unbound: pasted, then the unbound hook", u"", nullptr, u"n1clip", {u"AfterUnboundEdit"}, dsBrowse},
      {"bound: the data set edits, then the after-hook", u"Name", nullptr, u"n1clip", {u"AfterPaste"}, dsEdit},
      {"read-only: nothing happens", u"Name", [](EditTest&, TTestEdit* e) { e->SetReadOnly(true); }, u"n1", {},
       dsBrowse},
      {"refused edit: nothing happens", u"Name", [](EditTest& t, TTestEdit*) { t.source->SetAutoEdit(false); },
       u"n1", {}, dsBrowse},
      {"a raising after-hook: the text is restored and selected", u"Name",
       [](EditTest&, TTestEdit* e) { e->RaiseAfterPaste = true; }, u"n1", {u"AfterPaste", u"AfterEditFailure"},
       dsEdit},
  };
  // The paste swallows the error of a failing hook, so the log kept in memory is the only place
  // where the test can find it.
  TLogRedirect capture(SysLog(), ltMemory, u"%1:s", true, logDebug);
  for (const Case& c : cases) {
    TTestEdit* e = NewEdit(c.field);
    // An unbound edit has no field to fill it, so it gets the text that the bound ones show.
    if (c.field.empty()) e->SetText(u"n1");
    if (c.setup) c.setup(*this, e);
    Clipboard()->SetAsText(u"clip");
    e->SetSelStart(2);
    e->SetSelLength(0);
    // Hooks run by focusing or by the setup do not belong to the paste.
    e->Hooks.clear();
    e->PasteFromClipboard();
    EXPECT_EQ(StringToUTF8(e->Text()), StringToUTF8(c.text)) << c.name;
    std::vector<String> hooks;
    for (const String& h : e->Hooks)
      if (h != u"CanExit" && h != u"DoExitEdit") hooks.push_back(h);
    EXPECT_EQ(hooks, c.hooks) << c.name;
    EXPECT_EQ(ds->State(), c.state) << c.name;
    // Only the failing case expects two hooks, so the count picks it out. The selection of 2 is
    // the whole restored n1.
    if (c.hooks.size() == 2) {
      EXPECT_EQ(e->SelLength(), 2) << c.name;
      // Not propagated, but not invisible either.
      EXPECT_NE(TLogRedirect::MemoryLines().find(u"E: after paste failed"), String::npos) << c.name;
    }
    ds->Cancel();
    source->SetAutoEdit(true);
    FreeObj(e);
  }
}

TEST_F(EditTest, CutUndoAndClearAreGuardedAlike) {
  TTestEdit* e = NewEdit(u"Name");
  e->SelectAll();
  e->CutToClipboard();
  EXPECT_EQ(e->Text(), u"");
  EXPECT_EQ(ds->State(), dsEdit);
  e->Undo();
  EXPECT_EQ(e->Text(), u"n1");
  // Back to dsBrowse, so that the last check can tell whether ClearSelection on the read-only edit
  // started a new record edit.
  ds->Cancel();
  e->SetReadOnly(true);
  e->SelectAll();
  e->ClearSelection();
  EXPECT_EQ(e->Text(), u"n1");
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(EditTest, GetDataLinkAnswersTheLinkOnlyWhenBound) {
  TTestEdit* unbound = NewEdit(String(), false);
  EXPECT_EQ(unbound->Perform(CM_GETDATALINK), 0);
  TTestEdit* bound = NewEdit(u"Name", false, u"E2");
  // The message result carries the link's address, and an unbound edit answers 0 instead.
  EXPECT_EQ(bound->Perform(CM_GETDATALINK), reinterpret_cast<LRESULT>(bound->DataLink()));
  EXPECT_TRUE(bound->IsDataLinkBound());
  bound->SetDataLinkEnabled(false);
  EXPECT_FALSE(bound->GetDataLinkEnabled());
}

TEST_F(EditTest, NumericKeyCorrections) {
  // The position of a character is the digit it must become: é at 0 gives 0, + at 1 gives 1, í at
  // 9 gives 9.
  const String czech = u"é+ěščřžýáí";
  for (size_t i = 0; i < czech.size(); ++i) {
    Char key = czech[i];
    CFxNumEditKeyFunc::CorrectCzechCharAsNumber(key);
    EXPECT_EQ(key, static_cast<Char>(u'0' + i));
  }
  Char other = u'a';
  CFxNumEditKeyFunc::CorrectCzechCharAsNumber(other);
  EXPECT_EQ(other, u'a');

  struct Case {
    Char decimal, thousand, typed, result;
  };
  // Only the first case changes the key: a dot becomes the decimal comma when the thousands are
  // split by a space. Where the dot is itself the thousand separator it stays, and so does a typed
  // comma when the comma is the thousand separator.
  const Case cases[] = {
      {u',', u' ', u'.', u','}, {u',', u' ', u',', u','}, {u',', u'.', u'.', u'.'},
      {u'.', u',', u',', u','}, {u'.', u',', u'.', u'.'}, {u',', u' ', u'a', u'a'},
  };
  for (const Case& c : cases) {
    TFormatSettings fs;
    fs.DecimalSeparator = c.decimal;
    fs.ThousandSeparator = c.thousand;
    Char key = c.typed;
    CFxNumEditKeyFunc::CorrectDecimalSeparator(key, fs);
    EXPECT_EQ(key, c.result) << static_cast<int>(c.decimal) << " " << static_cast<int>(c.thousand) << " "
                             << static_cast<int>(c.typed);
  }
}

TEST_F(EditTest, WritingAnUnboundEditIntoItsFieldIsAProgrammingError) {
  TTestEdit* e = NewEdit(String(), false);
  try {
    e->UpdateFieldData();
    // Reached only when nothing was thrown; FAIL records the failure and leaves the test.
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& x) {
    EXPECT_NE(x.Message().find(u"uNCLEdit"), String::npos) << StringToUTF8(x.Message());
  }
}
