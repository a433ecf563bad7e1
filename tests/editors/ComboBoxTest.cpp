/*
 * Drives a combo box on a real form and checks what the user, the program and the data set see of
 * it. NewBox builds a probe box, bound to a field when one is named; the tests then set
 * properties, press keys or send window messages and read back the index, the text, the field or
 * the copied pixels. Where a test depends on a particular field value, SetName stores it before
 * the bound box is created. The probe's Hooks list tells which clipboard hooks ran and in what
 * order.
 */
#include "EditorsFixture.h"
#include "editors/uCtlFunc.h"
#include "editors/uPmComboBox.h"
#include "sys/data/DB.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"

namespace {
// Counts the clipboard hooks; AfterPaste may fail on request.
class TProbeComboBox : public TPmComboBox {
 public:
  using TPmComboBox::TPmComboBox;
  std::vector<std::string> Hooks;
  bool FailPaste = false;

 protected:
  void AfterPaste() override {
    Hooks.push_back("paste");
    // The hook is logged before the throw, so a failed paste still leaves "paste" in Hooks,
    // followed by "failure".
    if (FailPaste) throw Exception(u"refused");
  }
  void AfterUnboundEdit() override { Hooks.push_back("unbound"); }
  void AfterEditFailure() override { Hooks.push_back("failure"); }
};

class ComboBoxTest : public EditorsFixture {
 public:
  // The style is set before the window is created, and the items are in place before the field is
  // bound, so the bound value has items to be matched against. OnValueChanged is attached last,
  // which keeps the setup out of valueChanges. An empty field name leaves the box unbound.
  TProbeComboBox* NewBox(TComboBoxStyle style, const String& field = String(),
                         std::vector<String> items = {u"First", u"Second"}) {
    auto* b = New<TProbeComboBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 120, 21);
    b->SetStyle(style);
    b->HandleNeeded();
    for (const String& s : items) b->Items()->Add(s);
    if (!field.empty()) {
      b->SetDataSource(source.get());
      b->SetDataField(field);
    }
    b->OnValueChanged = {this, &ComboBoxTest::CountValue};
    return b;
  }
  // Posts the value, so the record is stored and no longer in edit state when a box is bound to
  // it.
  void SetName(const String& value) {
    ds->Edit();
    ds->FieldByName(u"Name")->SetText(value);
    ds->Post();
  }
  void SetValues(TNCLCustComboBox* b, std::vector<String> values) {
    TOwned<TStringList> list{New<TStringList>()};
    for (const String& v : values) list->Add(v);
    b->SetValues(list.get());
  }
  void CountValue(TObject*) { ++valueChanges; }
  Integer valueChanges = 0;
};

// With values set, the field holds a value while the box shows the item at the same position;
// without them the item text itself is the value. Matching ignores case: field "b" finds "B" at
// index 1, Down moves to index 2 and the field becomes "C". An unknown "zzz" gives -1, and Down
// from there lands on index 0, which writes "A".
TEST_F(ComboBoxTest, ValuesStandForItemsBothWays) {
  struct Case {
    TComboBoxStyle style;
    bool values;
    const Char* field;
    Integer index;
    const Char* written;  // the field after the user moves to the next item
  } cases[] = {
      {csDropDownList, true, u"b", 1, u"C"},
      {csDropDownList, true, u"a", 0, u"B"},
      {csDropDownList, false, u"second", 1, u"Third"},
      {csSimple, true, u"A", 0, u"B"},
      {csDropDownList, true, u"zzz", -1, u"A"},
  };
  for (const Case& c : cases) {
    SetName(c.field);
    TProbeComboBox* b = NewBox(c.style, u"Name", {u"First", u"Second", u"Third"});
    if (c.values) SetValues(b, {u"A", u"B", u"C"});
    EXPECT_EQ(b->ItemIndex(), c.index) << StringToUTF8(c.field);
    b->SetFocus();
    driver->PressKey(VK_DOWN);
    // The choice reached the field at once, without leaving the control.
    EXPECT_EQ(ds->FieldByName(u"Name")->Text(), c.written) << StringToUTF8(c.field);
    // Drops the edit that the key press began, so the box is freed and the next case starts
    // without a pending change.
    ds->Cancel();
    FreeAndNil(b);
  }
}

// Three items but two values: index 1 yields "B", while index 2 is a valid choice with no value
// behind it and yields an empty text. Index 7 is beyond the items and becomes -1 instead of
// raising an error.
TEST_F(ComboBoxTest, ComboTextIsEmptyWhenValuesDoNotReach) {
  TProbeComboBox* b = NewBox(csDropDownList, String(), {u"First", u"Second", u"Third"});
  SetValues(b, {u"A", u"B"});
  b->SetItemIndex(1);
  EXPECT_EQ(b->GetComboText(), u"B");
  b->SetItemIndex(2);
  EXPECT_EQ(b->GetComboText(), u"");
  b->SetItemIndex(7);
  EXPECT_EQ(b->ItemIndex(), -1);
  EXPECT_EQ(b->GetComboText(), u"");
  // Sorting moves the items only: the values pair by the new positions.
  TProbeComboBox* s = NewBox(csDropDownList, String(), {u"b", u"C", u"a"});
  SetValues(s, {u"1", u"2", u"3"});
  // The sort ignores case, hence "C" comes after "b". Item "a" was added third, beside "3", but
  // after the sort it stands first and so yields "1".
  s->SortItems();
  EXPECT_EQ(s->Items()->Text(), u"a\r\nb\r\nC\r\n");
  s->SetItemIndex(0);
  EXPECT_EQ(s->GetComboText(), u"1");
}

TEST_F(ComboBoxTest, ProtectedValueShowsStarsAndTheStyleReturns) {
  SetName(u"Second");
  TProbeComboBox* b = NewBox(csDropDownList, u"Name");
  ASSERT_EQ(b->ItemIndex(), 1);
  // Setting the flag alone is not what the test relies on: the moves by Next and First make the
  // box read the field again under the new setting.
  ds->HideAll = true;
  ds->Next();
  // A drop-down list can show nothing but its own items, so the stars need a style with an edit
  // part. The original style has to come back once the value is visible again.
  EXPECT_EQ(b->Style(), csDropDown);
  EXPECT_EQ(b->Text(), u"*****");
  EXPECT_EQ(b->ItemIndex(), -1);
  b->CorrectAccessible();
  EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(b->Color(), cl3DLight);
  ds->HideAll = false;
  ds->First();
  EXPECT_EQ(b->Style(), csDropDownList);
  EXPECT_EQ(b->ItemIndex(), 1);
  b->CorrectAccessible();
  EXPECT_TRUE(b->Enabled());
}

TEST_F(ComboBoxTest, ReadOnlyDisablesAndSkipsTab) {
  for (bool bound : {false, true}) {
    TProbeComboBox* b = NewBox(csDropDown, bound ? u"Name" : String());
    // The tab stop is switched on first, so that its loss under read-only and its return
    // afterwards can both be seen.
    b->SetTabStop(true);
    b->SetReadOnly(true);
    EXPECT_EQ(b->Color(), cl3DLight);
    EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(b->TabStop());
    EXPECT_TRUE(b->ReadOnly());
    // A bound box passes the flag on to its data link, and lifting it must clear it there too.
    if (bound) {
      EXPECT_TRUE(b->DataLink()->ReadOnly());
    }
    b->SetReadOnly(false);
    EXPECT_EQ(b->Color(), clWindow);
    EXPECT_TRUE(b->Enabled());
    EXPECT_TRUE(b->TabStop());
    if (bound) {
      EXPECT_FALSE(b->DataLink()->ReadOnly());
    }
    // The control utilities switch it by its own rule.
    EXPECT_FALSE(CFxCtrls::SetReadOnly(b, true));
    // Although the call returned false, the box ends up disabled and gray, just as after its own
    // SetReadOnly(true).
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->Color(), cl3DLight);
  }
}

// The refusal has to come before the style is changed, so the box still reports csDropDown after
// the exception. An unbound box has no such limit.
TEST_F(ComboBoxTest, SimpleStyleRefusedOnAFixedSource) {
  TProbeComboBox* b = NewBox(csDropDown, u"Name");
  b->DataLink()->SetDataSourceFixed(true);
  try {
    b->SetStyle(csSimple);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Control cannot be used in a DBCtrlGrid");
  }
  EXPECT_EQ(b->Style(), csDropDown);
  TProbeComboBox* unbound = NewBox(csDropDown);
  unbound->SetStyle(csSimple);
  EXPECT_EQ(unbound->Style(), csSimple);
}

TEST_F(ComboBoxTest, ItemsAssignmentAndIndexNotify) {
  TProbeComboBox* b = NewBox(csDropDown);
  b->SetItemIndex(1);
  EXPECT_EQ(b->Text(), u"Second");
  // Clears the count from the first selection. Choosing index 1 again changes nothing, yet still
  // notifies once.
  valueChanges = 0;
  b->SetItemIndex(1);
  EXPECT_EQ(valueChanges, 1);
  TOwned<TStringList> items{New<TStringList>()};
  items->Add(u"Other");
  // Replacing the items drops both the text and the index, even though "Second" was selected
  // before.
  b->SetItems(items.get());
  EXPECT_EQ(b->Text(), u"");
  EXPECT_EQ(b->ItemIndex(), -1);
}

// A dropped width of -1 means fitting to the content: the widest text plus a margin, plus the
// scroll bar when the items outnumber DropDownCount. With 30 items there is no bar, with 40 there
// is. The control's own width is the lower bound, so an explicit 50 on a 120-pixel box gives 120,
// while 300 is taken as it is.
TEST_F(ComboBoxTest, DroppedWidthFitsTheWidestItem) {
  TOwned<TControlCanvas> canvas{New<TControlCanvas>()};
  canvas->SetControl(form);
  const String wide(40, u'W');
  const Integer text = canvas->TextWidth(wide);
  const Integer metric = GetSystemMetrics(SM_CYVTHUMB), bar = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    Integer count;
    Integer dropped;
    Integer width;
    Integer expected;
  } cases[] = {
      {40, -1, 120, text + metric + bar},
      {20, -1, 120, text + metric},
      {30, -1, 120, text + metric},
      {40, -1, text + 200, text + 200},
      {5, 50, 120, 120},
      {5, 300, 120, 300},
  };
  for (const Case& c : cases) {
    std::vector<String> items(static_cast<size_t>(c.count), u"a");
    items[3] = wide;
    TProbeComboBox* b = NewBox(csDropDownList, String(), items);
    // The expected text width was measured in the form's font, so the box must use the same one.
    b->Font()->Assign(form->Font());
    b->SetWidth(c.width);
    b->SetDroppedWidth(c.dropped);
    ASSERT_EQ(b->DropDownCount(), 30);
    // The list is opened before its width is read, and closed again before the box is freed.
    b->SetDroppedDown(true);
    EXPECT_EQ(SendMessage(b->Handle(), CB_GETDROPPEDWIDTH, 0, 0), c.expected) << c.count << " " << c.dropped;
    b->SetDroppedDown(false);
    FreeAndNil(b);
  }
}

TEST_F(ComboBoxTest, CaseCorrectingSearch) {
  TProbeComboBox* b = NewBox(csDropDown, String(), {u"Adresa", u"Soubor", u"Seznam"});
  b->SetCorrectCaseByList(true);
  b->SetFocus();
  driver->TypeText(u"sou");
  // The typed "sou" takes its case from the item, and the added "bor" is selected: start 3, length
  // 3. Further typing therefore replaces the guess.
  EXPECT_EQ(b->Text(), u"Soubor");
  EXPECT_EQ(b->SelStart(), 3);
  EXPECT_EQ(b->SelLength(), 3);
  EXPECT_EQ(b->ItemIndex(), 1);

  // The list style searches what was typed within the delay; a pause starts afresh.
  TProbeComboBox* l = NewBox(csDropDownList, String(), {u"Adresa", u"Soubor", u"Seznam"});
  l->SetCorrectCaseByList(true);
  l->SetFocus();
  driver->TypeText(u"s");
  EXPECT_EQ(l->ItemIndex(), 1);
  driver->AdvanceTime(100);
  // Within the delay the search text is "se", which moves on from "Soubor" to "Seznam". After the
  // 500 pause "a" stands alone; joined to the earlier letters it would be "sea", which no item
  // starts with.
  driver->TypeText(u"e");
  EXPECT_EQ(l->ItemIndex(), 2);
  driver->AdvanceTime(500);
  driver->TypeText(u"a");
  EXPECT_EQ(l->ItemIndex(), 0);
}

TEST_F(ComboBoxTest, KeysDroppedWhileTheLinkCannotEdit) {
  SetName(u"First");
  // Without AutoEdit the key cannot put the data set into edit state, so neither the choice nor
  // the field may move. The same key works once AutoEdit is back.
  source->SetAutoEdit(false);
  TProbeComboBox* b = NewBox(csDropDownList, u"Name");
  b->SetFocus();
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(b->ItemIndex(), 0);
  EXPECT_EQ(ds->FieldByName(u"Name")->Text(), u"First");
  source->SetAutoEdit(true);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(b->ItemIndex(), 1);
  EXPECT_EQ(ds->FieldByName(u"Name")->Text(), u"Second");
}

// An editable unbound box reports "unbound", a bound one "paste". Read-only and list-style boxes
// ignore the message and run no hook.
TEST_F(ComboBoxTest, ClipboardGuards) {
  struct Case {
    TComboBoxStyle style;
    bool bound;
    bool readOnly;
    bool fail;
    std::vector<std::string> hooks;
  } cases[] = {
      {csDropDown, false, false, false, {"unbound"}},
      {csDropDown, true, false, false, {"paste"}},
      {csDropDown, false, true, false, {}},
      {csDropDownList, false, false, false, {}},
      {csDropDown, true, false, true, {"paste", "failure"}},
  };
  for (const Case& c : cases) {
    TProbeComboBox* b = NewBox(c.style, c.bound ? u"Name" : String());
    b->SetReadOnly(c.readOnly);
    b->FailPaste = c.fail;
    const String before = b->Text();
    // The message goes to the combo box's own window, not to its edit part, so the text stays as
    // it was even where a hook runs.
    SendMessage(b->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(b->Hooks, c.hooks);
    EXPECT_EQ(b->Text(), before);
    ds->Cancel();
    FreeAndNil(b);
  }
}

TEST_F(ComboBoxTest, EditPartPasteReachesTheGuards) {
  Clipboard()->SetAsText(u"xyz");
  TProbeComboBox* unbound = NewBox(csDropDown);
  SendMessage(unbound->EditHandle(), WM_PASTE, 0, 0);
  EXPECT_EQ(unbound->Text(), u"xyz");
  EXPECT_EQ(unbound->Hooks, std::vector<std::string>{"unbound"});
  // A failure through the link is swallowed after the rollback.
  SetName(u"First");
  // The data set is in edit state before the box is bound, and the box must still show "First"
  // before the paste is tried.
  ds->Edit();
  TProbeComboBox* bound = NewBox(csDropDown, u"Name");
  bound->FailPaste = true;
  ASSERT_EQ(bound->Text(), u"First");
  SendMessage(bound->EditHandle(), WM_PASTE, 0, 0);
  EXPECT_EQ(bound->Hooks, (std::vector<std::string>{"paste", "failure"}));
  ds->Cancel();
}

// The bound box is set to index 0 while its record holds "Second". Its copy must match the
// reference box at index 1 and differ from the one at index 0, and making the copy must leave the
// box's own index alone.
TEST_F(ComboBoxTest, ACopyShowsTheRecordsValue) {
  SetName(u"Second");
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    TProbeComboBox* bound = NewBox(style, u"Name");
    TProbeComboBox* same = NewBox(style);
    same->SetItemIndex(1);
    TProbeComboBox* other = NewBox(style);
    other->SetItemIndex(0);
    // The record under a grid's row is not the one the control shows.
    bound->SetItemIndex(0);
    EXPECT_EQ(CopyPixels(bound), CopyPixels(same)) << style;
    EXPECT_NE(CopyPixels(bound), CopyPixels(other)) << style;
    EXPECT_EQ(bound->ItemIndex(), 0);
  }
  // A protected value stays hidden in a copy too.
  TProbeComboBox* secret = NewBox(csDropDown, u"SecretPin");
  TProbeComboBox* stars = NewBox(csDropDown);
  stars->SetText(u"*****");
  secret->SetText(u"x");
  EXPECT_EQ(CopyPixels(secret), CopyPixels(stars));
}

// A new window starts without the old one's state, so the list style has to carry over its index
// and the editable style its typed text.
TEST_F(ComboBoxTest, RecreationKeepsTheChoice) {
  TProbeComboBox* list = NewBox(csDropDownList);
  list->SetItemIndex(1);
  list->RecreateWnd();
  driver->PumpUntilIdle();
  EXPECT_EQ(list->ItemIndex(), 1);
  TProbeComboBox* edit = NewBox(csDropDown);
  edit->SetText(u"typed");
  edit->RecreateWnd();
  driver->PumpUntilIdle();
  EXPECT_EQ(edit->Text(), u"typed");
}
}  // namespace
