// Buttons, check boxes, radio buttons, edits, memos and the clipboard, through the driver.
#include "FormsFixture.h"
#include "common/Utf16Text.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/ComCtrlsTabs.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/ImgList.h"

namespace {

// Logs the styles the window is told as the focus moves.
class TStyleLogButton : public TButton {
  PM_CLASS(TStyleLogButton, TButton)
 public:
  explicit TStyleLogButton(TComponent* owner = nullptr) : TButton(owner) {}
  void WndProc(TMessage& msg) override {
    if (msg.Msg == BM_SETSTYLE) gLog.push_back(Name() + u":BM_SETSTYLE " + IntToStr(static_cast<Integer>(msg.WParam)));
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TStyleLogButton)

class StdCtrlsTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    ResetClipboardState();
  }
  void TearDown() override {
    FreeObj(SetClipboard(nullptr));  // its window goes with it
    ResetClipboardState();
    FormsFixture::TearDown();
  }
  template <class T>
  T* Make(TWinControl* parent, const String& name, Integer left = 10, Integer top = 10) {
    return Add<T>(parent, name, left, top);
  }
  // A dialog: an edit, OK (default, mrOk) and Cancel (cancel, mrCancel).
  TLogForm* NewDialog() {
    TLogForm* f = NewForm(u"Dlg");
    Make<TEdit>(f, u"Ed", 10, 10);
    auto* ok = Make<TStyleLogButton>(f, u"OK", 10, 100);
    ok->SetCaption(u"OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = Make<TStyleLogButton>(f, u"Cancel", 100, 100);
    cancel->SetCaption(u"Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    return f;
  }
  String ClipText() { return GuiBackend().ClipboardText(); }
};

// --- Buttons ---

TEST_F(StdCtrlsTest, EnterClicksTheDefaultButtonAndEscTheCancelOne) {
  struct Case {
    Word key;
    TModalResult expected;
  };
  for (Case c : {Case{VK_RETURN, mrOk}, Case{VK_ESCAPE, mrCancel}}) {
    TLogForm* f = NewDialog();
    driver->ExpectModal(u"Dlg", [&](TGuiDriver& d, TCustomForm*) { d.PressKey(c.key); });
    EXPECT_EQ(f->ShowModal(), c.expected) << c.key;
    FreeObj(f);
  }
}

TEST_F(StdCtrlsTest, TheButtonTakingEnterFollowsTheFocus) {
  TLogForm* f = NewDialog();
  f->Show();
  auto* ed = static_cast<TWinControl*>(f->FindChildControl(u"Ed"));
  auto* ok = static_cast<TStyleLogButton*>(f->FindChildControl(u"OK"));
  auto* cancel = static_cast<TStyleLogButton*>(f->FindChildControl(u"Cancel"));
  gWatch.clear();
  ed->SetFocus();
  gLog.clear();
  cancel->SetFocus();  // the focused button shows as default, OK steps back
  ok->SetFocus();
  ed->SetFocus();  // no button focused: the default one, which already shows so
  EXPECT_EQ(gLog, (std::vector<String>{u"OK:BM_SETSTYLE 0", u"Cancel:BM_SETSTYLE 1", u"OK:BM_SETSTYLE 1",
                                       u"Cancel:BM_SETSTYLE 0"}));
  EXPECT_EQ(GetWindowLong(ok->Handle(), GWL_STYLE) & BS_TYPEMASK, static_cast<NativeInt>(BS_DEFPUSHBUTTON));
  // Enter on the focused Cancel button clicks it, not OK.
  cancel->SetFocus();
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(f->ModalResult(), mrCancel);
}

TEST_F(StdCtrlsTest, AClickOrBmClickSetsTheFormsModalResultAndRunsOnClick) {
  TLogForm* f = NewDialog();
  f->Show();
  auto* ok = static_cast<TButton*>(f->FindChildControl(u"OK"));
  int clicks = 0;
  struct Sink : TObject {
    int* n;
    void OnClick(TObject*) { ++*n; }
  } sink;
  sink.n = &clicks;
  ok->OnClick = TNotifyEvent(&sink, &Sink::OnClick);
  driver->Click(ok);
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(clicks, 1);
  f->SetModalResult(mrNone);
  SendMessage(ok->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_EQ(clicks, 2);
  // A press released outside the button is no click.
  driver->MouseDown(ok, TPoint{5, 5});
  driver->MouseUp(ok, TPoint{200, 5});
  EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, CommandLinkAndSplitButtonsAnswerTheirQueries) {
  TLogForm* f = NewForm(u"F");
  auto* b = Make<TButton>(f, u"B");
  b->SetStyle(bsCommandLink);
  b->SetCommandLinkHint(u"Sends the file");
  EXPECT_EQ(SendMessage(b->Handle(), BCM_GETNOTELENGTH, 0, 0), 14);
  Cardinal size = 0;
  EXPECT_EQ(SendMessage(b->Handle(), BCM_GETNOTE, reinterpret_cast<WPARAM>(&size), 0), 0);
  EXPECT_EQ(size, 15u);
  Char buf[32];
  size = 32;
  EXPECT_EQ(SendMessage(b->Handle(), BCM_GETNOTE, reinterpret_cast<WPARAM>(&size), reinterpret_cast<LPARAM>(buf)), 1);
  EXPECT_EQ(String(buf), u"Sends the file");
  EXPECT_EQ(GetWindowLong(b->Handle(), GWL_STYLE) & BS_TYPEMASK, static_cast<NativeInt>(BS_COMMANDLINK));
  b->SetStyle(bsSplitButton);
  BUTTON_SPLITINFO info;
  EXPECT_EQ(SendMessage(b->Handle(), BCM_GETSPLITINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(GetWindowLong(b->Handle(), GWL_STYLE) & BS_TYPEMASK, static_cast<NativeInt>(BS_SPLITBUTTON));
  BUTTON_IMAGELIST images;
  EXPECT_EQ(SendMessage(b->Handle(), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images)), 0);
  // The split part asks for the drop-down; the rest of the button clicks.
  f->Show();
  int clicks = 0, dropDowns = 0;
  struct Sink : TObject {
    int *clicks, *dropDowns;
    void Click(TObject*) { ++*clicks; }
    void DropDown(TObject*) { ++*dropDowns; }
  } sink;
  sink.clicks = &clicks;
  sink.dropDowns = &dropDowns;
  b->OnClick = TNotifyEvent(&sink, &Sink::Click);
  b->OnDropDownClick = TNotifyEvent(&sink, &Sink::DropDown);
  driver->Click(b);
  driver->MouseDown(b, TPoint{b->Width() - 4, 5});
  driver->MouseUp(b, TPoint{b->Width() - 4, 5});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dropDowns, 1);
  // A drop-down popup menu opens under the button's left edge, after the event.
  auto* menu = New<TPopupMenu>(f);
  b->SetDropDownMenu(menu);
  driver->MouseDown(b, TPoint{b->Width() - 4, 5});
  driver->MouseUp(b, TPoint{b->Width() - 4, 5});
  EXPECT_EQ(dropDowns, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ActivePopupMenu(), menu);
  EXPECT_EQ(menu->PopupComponent, b);
  EXPECT_EQ(menu->PopupPoint(), b->ClientToScreen(TPoint{0, b->Height()}));
  CloseActivePopupMenu();
  FreeObj(menu);
  EXPECT_EQ(b->DropDownMenu(), nullptr);
}

// --- Check boxes and radio buttons ---

TEST_F(StdCtrlsTest, AButtonDrawsTheImageOfItsStateOnItsSide) {
  // Cells of one colour each: normal, hot, pressed, disabled, selected.
  const TColor colours[] = {clRed, clLime, clBlue, clYellow, clAqua};
  auto list = TOwned<TImageList>(TImageList::CreateSize(8, 8));
  auto strip = NewOwned<TBitmap>();
  strip->SetPixelFormat(pf24bit);
  strip->SetSize(40, 8);
  for (Integer i = 0; i < 5; ++i) {
    strip->Canvas()->Brush()->SetColor(colours[i]);
    strip->Canvas()->FillRect(Rect(i * 8, 0, i * 8 + 8, 8));
  }
  list->AddMasked(strip.get(), clFuchsia);
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* other = Make<TButton>(f, u"Other");
  other->SetBounds(0, 100, 80, 30);
  auto* b = Make<TButton>(f, u"B");
  b->SetBounds(0, 0, 80, 30);
  b->SetCaption(String());
  b->SetImages(list.get());
  b->SetImageAlignment(iaCenter);
  b->SetImageIndex(0);
  auto pixel = [&](Integer x, Integer y) {
    b->HandleNeeded();
    driver->PumpUntilIdle();
    HDC dc = GetDC(b->Handle());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(b->Handle(), dc);
    return c;
  };
  auto rgb = [](TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); };
  other->SetFocus();
  EXPECT_EQ(pixel(40, 15), rgb(clRed));
  b->SetDisabledImageIndex(3);
  b->SetEnabled(false);
  EXPECT_EQ(pixel(40, 15), rgb(clYellow));
  b->SetDisabledImageIndex(-1);
  EXPECT_NE(pixel(40, 15), rgb(clRed));  // the normal image greyed
  b->SetEnabled(true);
  b->SetHotImageIndex(1);
  b->SetPressedImageIndex(2);
  b->SetSelectedImageIndex(4);
  b->SetFocus();
  EXPECT_EQ(pixel(40, 15), rgb(clAqua));
  driver->MouseMove(b, TPoint{40, 15});
  EXPECT_EQ(pixel(40, 15), rgb(clLime));
  SendMessage(b->Handle(), BM_SETSTATE, 1, 0);
  EXPECT_EQ(pixel(40, 15), rgb(clBlue));
  SendMessage(b->Handle(), BM_SETSTATE, 0, 0);
  driver->MouseMove(other, TPoint{5, 5});
  b->SetHotImageIndex(-1);  // a state without an image of its own shows the normal one
  other->SetFocus();
  EXPECT_EQ(pixel(40, 15), rgb(clRed));
  // The side: inside the margins, the caption moved off it.
  b->ImageMargins()->SetLeft(4);
  b->ImageMargins()->SetRight(4);
  struct Side {
    TImageAlignment alignment;
    TPoint inside, outside;
  };
  const Side sides[] = {{iaLeft, {10, 15}, {40, 15}}, {iaRight, {69, 15}, {40, 15}}, {iaTop, {40, 6}, {40, 24}}};
  for (const Side& side : sides) {
    b->SetImageAlignment(side.alignment);
    EXPECT_EQ(pixel(side.inside.X, side.inside.Y), rgb(clRed)) << side.alignment;
    EXPECT_NE(pixel(side.outside.X, side.outside.Y), rgb(clRed)) << side.alignment;
  }
}

TEST_F(StdCtrlsTest, CheckBoxClicksWalkTheStates) {
  struct Case {
    bool allowGrayed;
    TCheckBoxState start;
    std::vector<TCheckBoxState> afterClicks;
  };
  const Case cases[] = {
      {false, cbUnchecked, {cbChecked, cbUnchecked, cbChecked}},
      {true, cbUnchecked, {cbGrayed, cbChecked, cbUnchecked}},
      {false, cbGrayed, {cbChecked, cbUnchecked}},
  };
  TLogForm* f = NewForm(u"F");
  f->Show();
  for (const Case& c : cases) {
    auto* cb = Make<TCheckBox>(f, u"Cb");
    cb->SetAllowGrayed(c.allowGrayed);
    cb->SetState(c.start);
    for (TCheckBoxState expected : c.afterClicks) {
      driver->Click(cb);
      EXPECT_EQ(cb->State(), expected) << c.allowGrayed << "/" << c.start;
      EXPECT_EQ(SendMessage(cb->Handle(), BM_GETCHECK, 0, 0), expected);
    }
    FreeObj(cb);
  }
  // Space on the focused box clicks it as well.
  auto* cb = Make<TCheckBox>(f, u"Cb");
  cb->SetFocus();
  driver->PressKey(VK_SPACE);
  EXPECT_EQ(cb->State(), cbChecked);
}

TEST_F(StdCtrlsTest, CheckStateSurvivesRecreateWndAndBmSetCheck) {
  TLogForm* f = NewForm(u"F");
  auto* cb = Make<TCheckBox>(f, u"Cb");
  cb->SetCaption(u"&Grayed");
  cb->SetAllowGrayed(true);
  cb->SetState(cbGrayed);
  HWND before = cb->Handle();
  cb->SetAlignment(taLeftJustify);  // a new window
  EXPECT_NE(cb->Handle(), before);
  EXPECT_EQ(SendMessage(cb->Handle(), BM_GETCHECK, 0, 0), cbGrayed);
  EXPECT_TRUE(GetWindowLong(cb->Handle(), GWL_STYLE) & BS_LEFTTEXT);
  SendMessage(cb->Handle(), BM_SETCHECK, cbChecked, 0);
  EXPECT_TRUE(cb->Checked());
  driver->Check(cb, false);
  EXPECT_EQ(cb->State(), cbUnchecked);
}

TEST_F(StdCtrlsTest, CheckingARadioButtonUnchecksItsSiblingsOnly) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* a = Make<TRadioButton>(f, u"A", 10, 10);
  auto* b = Make<TRadioButton>(f, u"B", 10, 30);
  auto* group = Make<TGroupBox>(f, u"G", 150, 10);
  auto* c = Make<TRadioButton>(group, u"C", 10, 20);
  c->SetChecked(true);
  a->SetChecked(true);
  struct Step {
    TRadioButton* click;
    bool a, b, c;
  };
  const Step steps[] = {{b, false, true, true}, {a, true, false, true}, {a, true, false, true}};
  for (const Step& s : steps) {
    driver->Click(s.click);
    EXPECT_EQ(a->Checked(), s.a) << StringToUTF8(s.click->Name());
    EXPECT_EQ(b->Checked(), s.b);
    EXPECT_EQ(c->Checked(), s.c);
    EXPECT_EQ(a->TabStop(), s.a);  // only the checked one is a tab stop
  }
  EXPECT_EQ(SendMessage(b->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(a->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// --- Edits ---

class EditTest : public StdCtrlsTest {
 protected:
  TEdit* NewEdit(const String& text = String()) {
    TLogForm* f = NewForm(u"F");
    f->Show();
    auto* e = Make<TEdit>(f, u"Ed");
    e->SetText(text);
    e->SetFocus();
    e->OnChange = TNotifyEvent(&counter, &TCounter::Count);
    counter.n = 0;
    return e;
  }
  struct TCounter : TObject {
    int n = 0;
    void Count(TObject*) { ++n; }
  } counter;
};

TEST_F(EditTest, TypingHonoursMaxLengthCharCaseAndReadOnly) {
  struct Case {
    Integer maxLength;
    TEditCharCase charCase;
    bool readOnly;
    String typed, expected;
    int changes;
  };
  const Case cases[] = {
      {0, ecNormal, false, u"Hello", u"Hello", 5},
      {20, ecNormal, false, u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrst", 20},
      {0, ecUpperCase, false, u"Mixed", u"MIXED", 5},
      {0, ecLowerCase, false, u"Mixed", u"mixed", 5},
      {0, ecNormal, true, u"nope", u"", 0},
  };
  for (const Case& c : cases) {
    TEdit* e = NewEdit();
    e->SetMaxLength(c.maxLength);
    e->SetCharCase(c.charCase);
    e->SetReadOnly(c.readOnly);
    e->SetFocus();
    counter.n = 0;
    driver->TypeText(c.typed);
    EXPECT_EQ(e->Text(), c.expected) << StringToUTF8(c.typed);
    EXPECT_EQ(counter.n, c.changes) << StringToUTF8(c.typed);
    EXPECT_EQ(e->Modified(), c.changes > 0);
    FreeObj(GetParentForm(e));
  }
}

TEST_F(EditTest, CaretAndSelectionKeys) {
  struct Case {
    std::vector<std::pair<Word, TShiftState>> keys;
    Integer selStart, selLength;
  };
  // "abcdef", all selected on entry (AutoSelect).
  const Case cases[] = {
      {{}, 0, 6},
      {{{VK_HOME, 0}}, 0, 0},
      {{{VK_END, 0}, {VK_LEFT, 0}, {VK_LEFT, ssShift}}, 4, 1},
      {{{VK_HOME, 0}, {VK_RIGHT, ssShift}, {VK_RIGHT, ssShift}, {VK_RIGHT, 0}}, 2, 0},
      {{{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_END, ssShift}}, 1, 5},
      {{{VK_END, 0}, {VK_HOME, ssShift}, {VK_RIGHT, ssShift}}, 1, 5},
      {{{VK_LEFT, 0}, {VK_LEFT, 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    TEdit* e = NewEdit(u"abcdef");
    for (auto [key, shift] : c.keys) driver->PressKey(key, shift);
    EXPECT_EQ(e->SelStart(), c.selStart) << c.keys.size();
    EXPECT_EQ(e->SelLength(), c.selLength) << c.keys.size();
    FreeObj(GetParentForm(e));
  }
}

TEST_F(EditTest, CtrlArrowsMoveByWords) {
  struct Case {
    std::vector<std::pair<Word, TShiftState>> keys;
    Integer selStart, selLength;
  };
  // "ab cd  ef": words start at 0, 3 and 7.
  const Case cases[] = {
      {{{VK_HOME, 0}, {VK_RIGHT, ssCtrl}}, 3, 0},
      {{{VK_HOME, 0}, {VK_RIGHT, ssCtrl}, {VK_RIGHT, ssCtrl}, {VK_RIGHT, ssCtrl}}, 9, 0},
      {{{VK_END, 0}, {VK_LEFT, ssCtrl}}, 7, 0},
      {{{VK_END, 0}, {VK_LEFT, ssCtrl}, {VK_LEFT, ssCtrl}, {VK_LEFT, ssCtrl}, {VK_LEFT, ssCtrl}}, 0, 0},
      {{{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_LEFT, ssCtrl}}, 0, 0},
      {{{VK_HOME, 0}, {VK_RIGHT, ssCtrl | ssShift}, {VK_RIGHT, ssCtrl | ssShift}}, 0, 7},
      {{{VK_END, 0}, {VK_LEFT, ssCtrl | ssShift}, {VK_LEFT, ssCtrl | ssShift}, {VK_RIGHT, ssCtrl | ssShift}}, 7, 2},
  };
  for (const Case& c : cases) {
    TEdit* e = NewEdit(u"ab cd  ef");
    for (auto [key, shift] : c.keys) driver->PressKey(key, shift);
    EXPECT_EQ(e->SelStart(), c.selStart) << c.keys.size();
    EXPECT_EQ(e->SelLength(), c.selLength) << c.keys.size();
    FreeObj(GetParentForm(e));
  }
}

TEST_F(EditTest, AClickPlacesTheCaretAndADragSelects) {
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = SetTextMeasurer(&fixed);
  struct Case {
    TAlignment alignment;
    Integer downX, upX;  // from the text's left end; the same for a plain click
    Integer selStart, selLength;
  };
  // "abcdef" at 5 pixels a character: "c" spans 10..15, its middle 12.5.
  const Case cases[] = {
      {taLeftJustify, -2, -2, 0, 0},   {taLeftJustify, 12, 12, 2, 0},  {taLeftJustify, 13, 13, 3, 0},
      {taLeftJustify, 80, 80, 6, 0},   {taLeftJustify, 6, 21, 1, 3},   {taLeftJustify, 21, 6, 1, 3},
      {taRightJustify, 0, 0, 0, 0},    {taRightJustify, 26, 26, 5, 0}, {taCenter, 8, 8, 2, 0},
  };
  for (const Case& c : cases) {
    TEdit* e = NewEdit(u"abcdef");
    e->Font()->SetHeight(-10);
    e->SetWidth(100);
    e->SetAlignment(c.alignment);
    const Integer room = e->ClientWidth() - 4;
    const Integer left = 2 + (c.alignment == taRightJustify ? room - 30 : c.alignment == taCenter ? (room - 30) / 2 : 0);
    driver->MouseDown(e, TPoint{left + c.downX, 5});
    if (c.upX != c.downX) driver->MouseMove(e, TPoint{left + c.upX, 5});
    driver->MouseUp(e, TPoint{left + c.upX, 5});
    EXPECT_EQ(e->SelStart(), c.selStart) << c.alignment << ' ' << c.downX << "->" << c.upX;
    EXPECT_EQ(e->SelLength(), c.selLength) << c.alignment << ' ' << c.downX << "->" << c.upX;
    FreeObj(GetParentForm(e));
  }
  // Shift+click extends from the caret; a double click selects the word; a multi-line edit
  // takes the line under the point.
  TEdit* e = NewEdit(u"ab cd ef");
  e->Font()->SetHeight(-10);
  driver->MouseDown(e, TPoint{2 + 5, 5});
  driver->MouseUp(e, TPoint{2 + 5, 5});
  SendMessage(e->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakeLParam(2 + 25, 5));
  SendMessage(e->Handle(), WM_LBUTTONUP, MK_SHIFT, MakeLParam(2 + 25, 5));
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 4);
  SendMessage(e->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(2 + 17, 5));
  EXPECT_EQ(e->SelText(), u"cd");
  FreeObj(GetParentForm(e));
  TLogForm* f = NewForm(u"M");
  f->Show();
  auto* m = Make<TMemo>(f, u"Memo");
  m->Font()->SetHeight(-10);
  m->SetText(u"one\r\ntwo\r\nthree");
  const Integer lineHeight = TextMeasurer()->Metrics(m->Font()->LogFont()).Height;
  driver->MouseDown(m, TPoint{2 + 11, 2 + 2 * lineHeight + 1});
  driver->MouseUp(m, TPoint{2 + 11, 2 + 2 * lineHeight + 1});
  EXPECT_EQ(m->SelStart(), 12);  // "th|ree"
  SetTextMeasurer(previous);
}

TEST_F(EditTest, DeleteBackspaceAndSelTextEditInPlace) {
  TEdit* e = NewEdit(u"abcdef");
  driver->PressKey(VK_HOME);
  driver->PressKey(VK_DELETE);
  driver->PressKey(VK_END);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(e->Text(), u"bcde");
  e->SetSelStart(1);
  e->SetSelLength(2);
  EXPECT_EQ(e->SelText(), u"cd");
  e->SetSelText(u"XY!");
  EXPECT_EQ(e->Text(), u"bXY!e");
  EXPECT_EQ(e->SelStart(), 4);
  EXPECT_EQ(counter.n, 3);
}

TEST_F(EditTest, ClipboardKeysMessagesAndUndo) {
  TEdit* e = NewEdit(u"hello world");
  e->SetSelStart(0);
  e->SetSelLength(5);
  driver->PressKey('C', ssCtrl);
  EXPECT_EQ(ClipText(), u"hello");
  driver->PressKey('X', ssCtrl);
  EXPECT_EQ(e->Text(), u" world");
  driver->PressKey(VK_END);
  driver->PressKey('V', ssCtrl);
  EXPECT_EQ(e->Text(), u" worldhello");
  driver->PressKey('Z', ssCtrl);
  EXPECT_EQ(e->Text(), u" world");
  e->SelectAll();
  e->Perform(WM_CLEAR);
  EXPECT_EQ(e->Text(), u"");
  e->Perform(WM_UNDO);
  EXPECT_EQ(e->Text(), u" world");
  e->SelectAll();
  e->Perform(WM_COPY);
  EXPECT_EQ(ClipText(), u" world");
  e->SetSelStart(0);
  e->Perform(WM_PASTE);
  EXPECT_EQ(e->Text(), u" world world");
  e->SelectAll();
  e->Perform(WM_CUT);
  EXPECT_EQ(e->Text(), u"");
  EXPECT_EQ(counter.n, 7);
}

TEST_F(EditTest, AReadOnlyOrPasswordEditRefusesWhatItMust) {
  TEdit* e = NewEdit(u"secret");
  GuiBackend().SetClipboardText(u"pasted");
  e->SetReadOnly(true);
  e->SelectAll();
  for (UINT msg : {WM_PASTE, WM_CUT, WM_CLEAR}) e->Perform(msg);
  driver->TypeText(u"x");
  driver->PressKey(VK_DELETE);
  EXPECT_EQ(e->Text(), u"secret");
  e->Perform(WM_COPY);  // copying stays allowed
  EXPECT_EQ(ClipText(), u"secret");
  EXPECT_EQ(counter.n, 0);
  EXPECT_GT(driver->Beeps(), 0);

  e->SetReadOnly(false);
  e->SetPasswordChar(u'*');
  GuiBackend().SetClipboardText(u"kept");
  e->SelectAll();
  e->Perform(WM_COPY);
  e->Perform(WM_CUT);
  EXPECT_EQ(ClipText(), u"kept");
  EXPECT_EQ(e->Text(), u"secret");
}

TEST_F(EditTest, PasteTakesForeignTextUpToTheFirstNulAndTheFirstLineBreak) {
  struct Case {
    String clip, expected;
  };
  const Case cases[] = {
      {String(u"ab\0cd", 5), u"ab"},
      {u"one\r\ntwo", u"one"},
      {String(u"\xD800x", 2), String(u"\xD800x", 2)},  // an unpaired surrogate passes as it is
  };
  for (const Case& c : cases) {
    TEdit* e = NewEdit();
    GuiBackend().SetClipboardText(c.clip);
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), c.expected);
    EXPECT_EQ(Clipboard()->AsText(), c.clip.substr(0, c.clip.find(u'\0')));
    FreeObj(GetParentForm(e));
  }
}

TEST_F(EditTest, TextSelectionAndSettingsSurviveRecreateWnd) {
  TEdit* e = NewEdit(u"keep me");
  e->SetMaxLength(9);
  SendMessage(e->Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MakeLParam(3, 4));
  e->SetSelStart(2);
  e->SetSelLength(3);
  driver->TypeText(u"X");
  HWND before = e->Handle();
  e->SetNumbersOnly(true);  // a new window
  EXPECT_NE(e->Handle(), before);
  EXPECT_EQ(e->Text(), u"keXme");
  EXPECT_TRUE(e->Modified());
  EXPECT_EQ(SendMessage(e->Handle(), EM_GETMARGINS, 0, 0), MakeLParam(3, 4));
  EXPECT_EQ(SendMessage(e->Handle(), EM_GETLIMITTEXT, 0, 0), 9);
  EXPECT_TRUE(GetWindowLong(e->Handle(), GWL_STYLE) & ES_NUMBER);
  driver->TypeText(u"a7");  // numbers only now
  EXPECT_EQ(e->Text(), u"keX7me");  // the caret came back too
  EXPECT_EQ(counter.n, 2);
}

// --- The caret, the selection and scrolling ---

// 5 pixels a character; an edit 100 wide leaves 92 for its text (frame and inset), 91 with
// the caret's pixel after it: 18 characters show with the caret at their end.
class CaretTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    previous = SetTextMeasurer(&fixed);
  }
  void TearDown() override {
    SetHeadlessCaret(false);
    SetTextMeasurer(previous);
    EditTest::TearDown();
  }
  TEdit* Wide(const String& text, TAlignment alignment = taLeftJustify) {
    TEdit* e = NewEdit();
    e->Font()->SetHeight(-10);
    e->SetWidth(100);
    e->SetAlignment(alignment);
    e->SetText(text);
    e->SetFocus();
    return e;
  }
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = nullptr;
  const String forty = u"0123456789abcdefghijABCDEFGHIJ0123456789";
};

TEST_F(CaretTest, TheCaretStaysInViewWhileMovingSelectingAndDeleting) {
  // Forty characters, the caret at the start.
  const TCaretCase cases[] = {
      {"Home", {{VK_HOME, 0}}, 0, 0, 0, 0},
      {"Home End", {{VK_HOME, 0}, {VK_END, 0}}, 22, 40, 40, 0},
      {"Right past the right edge", Repeated({{VK_HOME, 0}}, VK_RIGHT, 20), 2, 20, 20, 0},
      {"Left past the left edge", Repeated({{VK_END, 0}}, VK_LEFT, 25), 15, 15, 15, 0},
      {"Shift+Home", {{VK_END, 0}, {VK_HOME, ssShift}}, 0, 0, 0, 40},
      {"Shift+End", {{VK_HOME, 0}, {VK_END, ssShift}}, 22, 40, 0, 40},
      {"Ctrl+A", {{VK_HOME, 0}, {'A', ssCtrl}}, 22, 40, 0, 40},
      {"Backspace at the end", {{VK_END, 0}, {VK_BACK, 0}}, 21, 39, 39, 0},
  };
  for (const TCaretCase& c : cases) {
    TEdit* e = Wide(forty);
    for (auto [key, shift] : c.Keys) driver->PressKey(key, shift);
    EXPECT_EQ(e->FirstVisible(), c.First) << c.Name;
    EXPECT_EQ(e->SelStart(), c.SelStart) << c.Name;
    EXPECT_EQ(e->SelLength(), c.SelLength) << c.Name;
    EXPECT_EQ(e->CaretRect().Left, 2 + (c.Caret - c.First) * 5) << c.Name;
    FreeObj(GetParentForm(e));
  }
}

TEST_F(CaretTest, TypingClicksAlignmentAndNewTextKeepTheirPlace) {
  // Typed into an empty field, the last characters show with the caret after them.
  TEdit* e = Wide(u"");
  driver->TypeText(forty);
  EXPECT_EQ(e->Text(), forty);
  EXPECT_EQ(e->FirstVisible(), 22);
  EXPECT_EQ(e->CaretRect().Left, 2 + 18 * 5);
  EXPECT_LT(e->CaretRect().Right, e->ClientWidth());
  // A click lands on the character shown under it, not on the one that far from the start.
  driver->MouseDown(e, TPoint{2 + 12, 5});
  driver->MouseUp(e, TPoint{2 + 12, 5});
  EXPECT_EQ(e->SelStart(), 24);
  EXPECT_EQ(e->FirstVisible(), 22);
  // A selection beyond the end (by code) is clamped; new text starts at its beginning.
  e->SetSelStart(1000);
  EXPECT_EQ(e->SelStart(), 40);
  e->SetText(u"short");
  EXPECT_EQ(e->FirstVisible(), 0);
  FreeObj(GetParentForm(e));

  // Right-aligned: the caret at the right end while the text fits, then as a left-aligned one.
  e = Wide(u"abc", taRightJustify);
  driver->PressKey(VK_END);
  EXPECT_EQ(e->CaretRect().Left, 2 + 92);
  EXPECT_LT(e->CaretRect().Left, e->ClientWidth());
  driver->TypeText(forty);
  EXPECT_EQ(e->FirstVisible(), 25);
  EXPECT_EQ(e->CaretRect().Left, 2 + 18 * 5);
  driver->PressKey(VK_HOME);
  EXPECT_EQ(e->FirstVisible(), 0);
  EXPECT_EQ(e->CaretRect().Left, 2);
  FreeObj(GetParentForm(e));
}

TEST_F(CaretTest, TheCaretBlinksWhileFocusedAndTheSelectionShowsHighlighted) {
  SetHeadlessCaret(true);  // headless the caret blinks only when asked for
  TEdit* e = Wide(u"abcdef");
  auto* other = Make<TEdit>(GetParentForm(e), u"Other", 10, 60);
  driver->PressKey(VK_HOME);
  for (int i = 0; i < 5; ++i) driver->PressKey(VK_RIGHT);
  EXPECT_TRUE(e->CaretBlinkOn());
  driver->AdvanceTime(CaretBlinkTime());
  EXPECT_FALSE(e->CaretBlinkOn());
  driver->AdvanceTime(CaretBlinkTime());
  EXPECT_TRUE(e->CaretBlinkOn());
  driver->AdvanceTime(CaretBlinkTime());
  driver->PressKey(VK_RIGHT, ssShift);  // a key shows the caret at once; "f" selected
  EXPECT_TRUE(e->CaretBlinkOn());
  const TRect caret = e->CaretRect();
  EXPECT_EQ(caret.Left, 2 + 6 * 5);
  // Headless pictures leave the caret out unless asked for it.
  const COLORREF window = ColorToRGB(clWindow), text = ColorToRGB(clWindowText);
  const TPoint mid{caret.Left, (caret.Top + caret.Bottom) / 2};
  EXPECT_EQ(SnapshotPixel(e, u"edit-caret", mid), text);
  SetHeadlessCaret(false);
  EXPECT_EQ(SnapshotPixel(e, u"edit-no-caret", mid), window);
  SetHeadlessCaret(true);
  // The band behind "f" in the highlight colour, not the text before it.
  EXPECT_EQ(SnapshotPixel(e, u"edit-caret", TPoint{2 + 5 * 5 + 2, caret.Bottom - 1}), ColorToRGB(clHighlight));
  EXPECT_EQ(SnapshotPixel(e, u"edit-caret", TPoint{2 + 3 * 5 + 2, caret.Bottom - 1}), window);
  // Away from the focus the blink stops and the selection hides.
  other->SetFocus();
  EXPECT_FALSE(e->CaretBlinkOn());
  driver->AdvanceTime(3 * CaretBlinkTime());
  EXPECT_FALSE(e->CaretBlinkOn());
  EXPECT_EQ(SnapshotPixel(e, u"edit-unfocused", mid), window);
  EXPECT_EQ(SnapshotPixel(e, u"edit-unfocused", TPoint{2 + 5 * 5 + 2, caret.Bottom - 1}), window);
  // Hidden, the focused edit's timer stops at its next tick.
  e->SetFocus();
  GetParentForm(e)->Hide();
  driver->AdvanceTime(3 * CaretBlinkTime());
  EXPECT_FALSE(e->CaretBlinkOn());
  FreeObj(GetParentForm(e));
}

// --- Memos ---

TEST_F(StdCtrlsTest, MemoLinesFollowTheTextWordWrapAndWantReturns) {
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = SetTextMeasurer(&fixed);
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* m = Make<TMemo>(f, u"M");
  m->Font()->SetHeight(-10);  // 5 pixels a character
  m->SetBounds(10, 10, 54, 100);  // 50 pixels of text: 10 characters
  struct TCounter : TObject {
    int n = 0;
    void Count(TObject*) { ++n; }
  } changes;
  m->OnChange = TNotifyEvent(&changes, &TCounter::Count);
  m->HandleNeeded();
  m->Lines()->Add(u"first");
  m->Lines()->Add(u"second line is long");
  EXPECT_EQ(m->Text(), u"first\r\nsecond line is long");
  EXPECT_EQ(changes.n, 2);  // once each, though a multi-line window sends no EN_CHANGE for them
  EXPECT_EQ(m->Lines()->Count(), 4);
  EXPECT_EQ(m->Lines()->Strings(1), u"second");
  EXPECT_EQ(m->Lines()->Strings(2), u"line is");
  EXPECT_EQ(m->Lines()->Strings(3), u"long");
  m->SetWordWrap(false);
  EXPECT_EQ(m->Lines()->Count(), 2);
  m->Lines()->Delete(0);
  EXPECT_EQ(m->Lines()->Text(), u"second line is long\r\n");

  m->SetText(u"");
  m->SetFocus();
  driver->TypeText(u"a");
  driver->PressKey(VK_RETURN);
  driver->TypeText(u"b");
  EXPECT_EQ(m->Lines()->Count(), 2);
  m->SetWantReturns(false);
  driver->PressKey(VK_RETURN);
  driver->TypeText(u"c");
  EXPECT_EQ(m->Text(), u"a\r\nbc");
  EXPECT_EQ(changes.n, 2 + 2 + 4);  // the adds, Delete and SetText, then a, Enter, b, c
  // Tab moves on unless the memo wants tabs.
  auto* next = Make<TEdit>(f, u"Next", 10, 150);
  m->SetWantTabs(true);
  driver->PressKey(VK_TAB);
  EXPECT_EQ(m->Text(), u"a\r\nbc\t");
  m->SetWantTabs(false);
  driver->PressKey(VK_TAB);
  EXPECT_EQ(driver->FocusedControl(), next);
  EXPECT_EQ(m->Text(), u"a\r\nbc\t");
  EXPECT_EQ(next->Text(), u"");
  SetTextMeasurer(previous);
}

// A dialog's memo: Enter breaks the line once, Escape still cancels the dialog (unless the
// memo claims it), and the caret's line stays in view as lines come and go.
TEST_F(CaretTest, AMemoBreaksLinesOnceScrollsToTheCaretAndLetsEscapeCloseTheDialog) {
  TLogForm* f = NewDialog();
  auto* m = Make<TMemo>(f, u"Memo", 10, 40);
  m->Font()->SetHeight(-10);           // lines 12 pixels high
  m->SetBounds(10, 40, 100, 4 + 4 + 5 * 12);  // five whole lines between the insets
  String typed;
  driver->ExpectModal(u"Dlg", [&](TGuiDriver& d, TCustomForm*) {
    m->SetFocus();
    for (char c = 'a'; c <= 'h'; ++c) {
      d.TypeText(String(1, c));
      d.PressKey(VK_RETURN);
    }
    typed = m->Text();
    EXPECT_EQ(m->Lines()->Count(), 8);
    EXPECT_EQ(m->FirstVisible(), 4);  // the ninth line, empty, holds the caret at the bottom
    EXPECT_EQ(m->CaretRect().Top, 2 + 4 * 12);
    d.PressKey(VK_HOME, ssCtrl);
    EXPECT_EQ(m->FirstVisible(), 0);
    EXPECT_EQ(m->CaretRect().Top, 2);
    d.PressKey(VK_DOWN);
    d.PressKey(VK_DOWN, ssShift);
    EXPECT_EQ(m->SelText(), u"b\r\n");
    d.PressKey(VK_END, ssCtrl);
    d.PressKey(VK_BACK);
    d.PressKey(VK_BACK);
    d.PressKey(VK_BACK);
    EXPECT_EQ(m->FirstVisible(), 2);  // seven lines left: no empty room below the last
    d.PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(typed, u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n");
  EXPECT_EQ(m->Text(), u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
  FreeObj(f);
}

// A long memo lays out again only the lines an edit touched: after each edit its lines are
// those of a memo laying the whole text out afresh.
TEST_F(CaretTest, AMemosLinesAfterAnEditAreThoseOfAFreshLayout) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto make = [&](const String& name) {
    auto* m = Make<TMemo>(f, name, 10, 10);
    m->Font()->SetHeight(-10);
    m->SetBounds(10, 10, 54, 100);  // ten characters a line
    m->HandleNeeded();
    return m;
  };
  TMemo* m = make(u"Memo");
  m->SetText(u"first line\r\nsecond line is long\r\n\r\nthird\rfourth is also long\nlast");
  struct Edit {
    const char* name;
    Integer at, remove;
    String insert;
  };
  const Edit edits[] = {
      {"a character in a wrapped line", 15, 0, u"x"},
      {"a break splitting a line", 3, 0, u"\r\n"},
      {"a break taken out, joining lines", 5, 2, u""},
      {"at the start", 0, 0, u"zero "},
      {"the line feed of a pair", 16, 1, u""},
      {"a line feed after a lone return", 15, 0, u"\n"},
      {"across lines", 8, 20, u"joined by a long piece"},
      {"at the end", -1, 0, u" end\r\n"},
      {"everything", 0, -1, u""},
      // Within one long wrapped line, the pieces around the change and none after them.
      {"a long line", 0, 0, u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll"},
      {"a character early in it", 6, 0, u"x"},
      {"a blank taken out of it", 15, 1, u""},
      {"a blank put into a word", 21, 0, u" "},
      {"a word longer than a line", 31, 0, u"zzzzzzzzzzzzzzzzzzzzzzz"},
      {"a character at its end", -1, 0, u"q"},
      {"a word's first letters taken, so it fits the line above", 10, 3, u""},
  };
  for (const Edit& e : edits) {
    String text = m->Text();
    const auto at = e.at < 0 ? static_cast<Integer>(text.size()) : e.at;
    const auto remove = e.remove < 0 ? static_cast<Integer>(text.size()) - at : e.remove;
    m->LayoutLines(text);  // the layout of the text before the edit is the one kept
    text.replace(static_cast<size_t>(at), static_cast<size_t>(remove), e.insert);
    TMemo* fresh = make(u"Fresh");
    const auto want = fresh->LayoutLines(text), got = m->LayoutLines(text);
    ASSERT_EQ(got.size(), want.size()) << e.name;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].Start, want[i].Start) << e.name << " line " << i;
      EXPECT_EQ(got[i].Length, want[i].Length) << e.name << " line " << i;
    }
    FreeObj(fresh);
    m->SetText(text);
  }
  FreeObj(f);
}

// --- Focus marks ---

// Tab walks a check box, a radio button, a list box, a tab strip, the default button (whose
// frame shows either way), an empty list view and an empty tree view: each shows its focus mark
// while it has the focus and only then, so exactly one shows it at a time; the hidden, the
// disabled and the one placed out of sight get no Tab stop.
TEST_F(CaretTest, EachControlShowsTheFocusWhileItHasItAndOnlyThen) {
  TLogForm* f = NewForm(u"F");
  f->SetBounds(0, 0, 400, 300);
  f->Show();
  auto* start = Make<TEdit>(f, u"Start", 10, 10);
  auto* check = Make<TCheckBox>(f, u"Check", 10, 40);
  check->SetCaption(u"Check");
  auto* hidden = Make<TEdit>(f, u"Hidden", 200, 10);
  hidden->SetVisible(false);
  auto* radio = Make<TRadioButton>(f, u"Radio", 10, 70);
  radio->SetCaption(u"Radio");
  radio->SetChecked(true);
  auto* disabled = Make<TEdit>(f, u"Disabled", 200, 40);
  disabled->SetEnabled(false);
  auto* list = Make<TListBox>(f, u"List", 10, 100);
  list->SetBounds(10, 100, 100, 60);
  list->Items()->AddStrings({u"one", u"two"});
  auto* tabs = Make<TTabStrip>(f, u"Tabs", 10, 170);
  tabs->SetBounds(10, 170, 200, 40);
  tabs->AddTab(u"First");
  tabs->AddTab(u"Second");
  auto* button = Make<TButton>(f, u"Button", 10, 215);
  button->SetDefault(true);
  auto* view = Make<TListView>(f, u"View", 120, 215);
  view->SetBounds(120, 215, 100, 40);
  view->SetViewStyle(vsReport);
  view->Columns()->Add()->SetCaption(u"Name");
  auto* tree = Make<TTreeView>(f, u"Tree", 230, 215);
  tree->SetBounds(230, 215, 100, 40);
  auto* box = Make<TGroupBox>(f, u"Box", 250, 150);
  box->SetBounds(250, 150, 100, 50);
  Make<TEdit>(box, u"OutOfSight", 10, 200);  // below the box's client: no Tab stop
  start->SetFocus();
  PumpUntilIdle();
  const std::vector<TWinControl*> marked = {check, radio, list, tabs, button, view, tree};
  auto pixels = [](TWinControl* c, const String& name) {
    const std::string path = StringToUTF8(Snapshot(c, name));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::string bytes(reinterpret_cast<const char*>(data),
                      static_cast<size_t>(cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s)));
    cairo_surface_destroy(s);
    return bytes;
  };
  std::vector<std::string> plain;
  for (TWinControl* c : marked) plain.push_back(pixels(c, u"focus-none-" + c->Name()));
  for (TWinControl* focused : marked) {
    driver->PressKey(VK_TAB);
    ASSERT_EQ(driver->FocusedControl(), focused);
    for (size_t i = 0; i < marked.size(); ++i)
      EXPECT_EQ(pixels(marked[i], u"focus-" + focused->Name() + u"-" + marked[i]->Name()) != plain[i],
                marked[i] == focused)
          << StringToUTF8(focused->Name()) << " focused, " << StringToUTF8(marked[i]->Name()) << " shown";
  }
  driver->PressKey(VK_TAB);
  EXPECT_EQ(driver->FocusedControl(), start);
  FreeObj(f);
}

// Unwrapped, a memo scrolls sideways just far enough to keep the caret's column in view (5
// pixels a character; 100 wide leaves 91 pixels with the caret's: 18 characters), and Up and
// Down move by lines keeping the column, also over a shorter line between.
TEST_F(CaretTest, AnUnwrappedMemoScrollsSidewaysAndUpDownKeepTheColumn) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* m = Make<TMemo>(f, u"Memo", 10, 10);
  m->Font()->SetHeight(-10);
  m->SetBounds(10, 10, 100, 4 + 4 + 5 * 12);
  m->SetWordWrap(false);
  m->SetText(forty + u"\r\nab\r\n" + forty);
  m->SetFocus();
  struct Case {
    const char* name;
    TKeyPresses keys;
    Integer caret, horz;
  };
  const Case cases[] = {
      {"End of the first line", {{VK_END, 0}}, 40, 40 * 5 - 91},
      {"back to its start", {{VK_END, 0}, {VK_HOME, 0}}, 0, 0},
      {"Down over the short line to the column", {{VK_END, 0}, {VK_DOWN, 0}, {VK_DOWN, 0}}, 46 + 40, 40 * 5 - 91},
      {"the short line's end, shown", {{VK_END, 0}, {VK_DOWN, 0}}, 44, 0},
      // The view moved when the caret passed its edge at 21.
      {"Left past the left edge, back by half the width", Repeated({{VK_END, 0}}, VK_LEFT, 20), 20, 21 * 5 - 45},
      {"Up again", {{VK_END, 0}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_UP, 0}, {VK_UP, 0}}, 40, 40 * 5 - 91},
      {"a column moved to", {{VK_END, 0}, {VK_DOWN, 0}, {VK_LEFT, 0}, {VK_DOWN, 0}}, 46 + 1, 0},
      {"Shift+Down", {{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_DOWN, ssShift}, {VK_DOWN, ssShift}}, 46 + 1, 0},
  };
  for (const Case& c : cases) {
    driver->PressKey(VK_HOME, ssCtrl);
    for (auto [key, shift] : c.keys) driver->PressKey(key, shift);
    TNativeState n;
    GetNativeState(m->Handle(), &n);
    const Integer caret = EditCaret(n);
    EXPECT_EQ(caret, c.caret) << c.name;
    EXPECT_EQ(m->HorzOffset(), c.horz) << c.name;
    const Integer line = m->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(caret), 0);
    const Integer column = caret - m->Perform(EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    EXPECT_EQ(m->CaretRect().Left, 2 + column * 5 - c.horz) << c.name;
    EXPECT_LT(m->CaretRect().Left, m->ClientWidth()) << c.name;
  }
  // A click lands on the character shown under it; new text starts at the left again.
  driver->PressKey(VK_END);
  driver->MouseDown(m, TPoint{2 + 10 * 5 + 1, 2 + 6});
  driver->MouseUp(m, TPoint{2 + 10 * 5 + 1, 2 + 6});
  EXPECT_EQ(m->SelStart(), (1 + 10 * 5 + 40 * 5 - 91) / 5);
  m->SetText(u"short");
  EXPECT_EQ(m->HorzOffset(), 0);
  FreeObj(f);
}

// --- Characters beyond the first plane ---

namespace {
// The selection's ends as EM_GETSEL gives them.
std::pair<Integer, Integer> Selection(TWinControl* c) {
  Cardinal start = 0, end = 0;
  SendMessage(c->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<Integer>(start), static_cast<Integer>(end)};
}

const String kSmile = u"\U0001F600";
}  // namespace

TEST_F(EditTest, NoKeyLeavesACaretOrATextInsideAPair) {
  // Emoji, a combining accent, Hebrew and Arabic, a zero-width space; the memo's lines differ
  // in length so that Up and Down keep a column that falls inside a pair.
  const String lines[] = {u"a" + kSmile + u"b" + kSmile + kSmile, kSmile + u"e\u0301\u05E9\u05DC\u05D5\u05DD " + kSmile,
                          u"\u0627\u0644" + kSmile + u"\u200B" + kSmile + u"x"};
  struct Step {
    const char* name;
    Word key;
    TShiftState shift;
  };
  const Step steps[] = {{"Left", VK_LEFT, 0},          {"Right", VK_RIGHT, 0},         {"Shift+Left", VK_LEFT, ssShift},
                        {"Shift+Right", VK_RIGHT, ssShift}, {"Home", VK_HOME, 0},       {"End", VK_END, 0},
                        {"Shift+Home", VK_HOME, ssShift}, {"Shift+End", VK_END, ssShift}, {"Up", VK_UP, 0},
                        {"Down", VK_DOWN, 0},          {"Shift+Up", VK_UP, ssShift},   {"Shift+Down", VK_DOWN, ssShift},
                        {"Backspace", VK_BACK, 0},     {"Delete", VK_DELETE, 0},       {"Ctrl+X", 'X', ssCtrl},
                        {"Shift+Delete", VK_DELETE, ssShift}};
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* memo = Make<TMemo>(f, u"Memo", 10, 60);
  memo->SetWidth(300);
  auto* edit = Make<TEdit>(f, u"Ed", 10, 10);
  edit->SetWidth(300);
  const std::pair<TCustomEdit*, String> fields[] = {
      {edit, lines[0]}, {edit, lines[1]}, {edit, lines[2]}, {memo, lines[0] + u"\r\n" + lines[1] + u"\r\n" + lines[2]}};
  for (const auto& [field, text] : fields) {
    field->SetFocus();
    const auto length = static_cast<Integer>(text.size());
    // From every place, inside pairs too (which the selection leaves), as a caret and as the
    // start of a selection to the end.
    for (Integer at = 0; at <= length; ++at)
      for (bool selecting : {false, true})
        for (const Step& step : steps) {
          field->SetText(text);
          SendMessage(field->Handle(), EM_SETSEL, static_cast<WPARAM>(at), selecting ? -1 : at);
          driver->PressKey(step.key, step.shift);
          const String now = field->Text();
          const auto [start, end] = Selection(field);
          const std::string where = std::string(step.name) + " at " + std::to_string(at) + (selecting ? " selecting" : "") +
                                    " in " + StringToUTF8(text);
          ASSERT_FALSE(HasLoneHalf(now)) << where;
          ASSERT_FALSE(SplitsPair(now, start)) << where;
          ASSERT_FALSE(SplitsPair(now, end)) << where;
          if (step.key == 'X' || (step.key == VK_DELETE && step.shift)) {
            ASSERT_FALSE(HasLoneHalf(ClipText())) << where;
          }
        }
  }
  FreeObj(f);
}

TEST_F(EditTest, APairIsOneStepOneDeleteAndOneCut) {
  struct Case {
    const char* name;
    Integer selStart, selEnd;
    TKeyPresses keys;
    String text;
    Integer caret;
  };
  // "a😀bé" with a combining accent: the emoji takes the units 1 and 2, the accent 5.
  const String accent = u"e\u0301";
  const Case cases[] = {
      {"Right over it", 1, 1, {{VK_RIGHT, 0}}, u"a" + kSmile + u"b" + accent, 3},
      {"Left over it", 3, 3, {{VK_LEFT, 0}}, u"a" + kSmile + u"b" + accent, 1},
      {"Backspace after it", 3, 3, {{VK_BACK, 0}}, u"ab" + accent, 1},
      {"Delete before it", 1, 1, {{VK_DELETE, 0}}, u"ab" + accent, 1},
      {"Home, Delete, Delete", 3, 3, {{VK_HOME, 0}, {VK_DELETE, 0}, {VK_DELETE, 0}}, u"b" + accent, 0},
      {"Shift+Right and Ctrl+X", 1, 1, {{VK_RIGHT, ssShift}, {'X', ssCtrl}}, u"ab" + accent, 1},
      {"a selection set inside it", 2, 2, {{VK_DELETE, 0}}, u"ab" + accent, 1},
      {"a combining accent is a step of its own", 6, 6, {{VK_BACK, 0}}, u"a" + kSmile + u"be", 5},
  };
  for (const Case& c : cases) {
    TEdit* e = NewEdit(u"a" + kSmile + u"b" + accent);
    SendMessage(e->Handle(), EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    for (auto [key, shift] : c.keys) driver->PressKey(key, shift);
    EXPECT_EQ(e->Text(), c.text) << c.name;
    EXPECT_EQ(e->SelStart(), c.caret) << c.name;
    FreeObj(GetParentForm(e));
  }
  EXPECT_EQ(ClipText(), kSmile);
}

TEST_F(EditTest, TypedPastedAndGivenPairsStayWholeWithinMaxLength) {
  // Typed: the two halves come as two characters and go in as one, once within the limit.
  TEdit* e = NewEdit(u"ab");
  e->SetMaxLength(3);
  e->SetSelStart(2);
  counter.n = 0;
  driver->TypeText(kSmile);
  EXPECT_EQ(e->Text(), u"ab");
  e->SetMaxLength(4);
  driver->TypeText(kSmile + u"z");
  EXPECT_EQ(e->Text(), u"ab" + kSmile);
  EXPECT_EQ(counter.n, 1);
  // A half typed alone goes nowhere.
  driver->TypeText(String(1, Char(0xDE00)));
  driver->TypeText(String(1, Char(0xD83D)) + u"c");
  e->SetMaxLength(0);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(e->Text(), u"ab");
  // Pasted: the limit keeps the whole code points before it.
  e->SetMaxLength(3);
  e->SetText(String());
  SetClipboardHeldByOther(false);
  GuiBackend().SetClipboardText(u"ab" + kSmile + u"c");
  driver->PressKey('V', ssCtrl);
  EXPECT_EQ(e->Text(), u"ab");
  // Given by code, a lone half stays as it is; editing moves over it and takes it whole.
  e->SetMaxLength(0);
  const String lone = u"x" + String(1, Char(0xD83D)) + u"y";
  e->SetText(lone);
  EXPECT_EQ(e->Text(), lone);
  driver->PressKey(VK_HOME);
  driver->PressKey(VK_RIGHT);
  driver->PressKey(VK_RIGHT);
  EXPECT_EQ(e->SelStart(), 2);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(e->Text(), u"xy");
  FreeObj(GetParentForm(e));
}

TEST_F(EditTest, AComboBoxCompletesAndTakesAPairWhole) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* combo = Make<TComboBox>(f, u"Combo");
  combo->Items()->Add(kSmile + u" smile");
  combo->Items()->Add(u"plain");
  combo->SetFocus();
  driver->TypeText(kSmile);
  EXPECT_EQ(combo->Text(), kSmile + u" smile");
  EXPECT_EQ(combo->SelStart(), 2);
  EXPECT_EQ(combo->SelLength(), 6);
  // Not the start of an item: the pair goes into the edit part whole, and Backspace takes it.
  combo->SetText(u"x");
  combo->SetSelStart(1);
  driver->TypeText(kSmile);
  EXPECT_EQ(combo->Text(), u"x" + kSmile);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(combo->Text(), u"x");
  FreeObj(f);
}

TEST_F(EditTest, ClicksDragsAndDoubleClicksOnEveryColumnLandBetweenCharacters) {
  const String text = u"a" + kSmile + kSmile + u"e\u0301\u05E9\u05DC " + kSmile + u"z";
  TEdit* e = NewEdit(text);
  e->SetWidth(200);
  TCustomForm* f = GetParentForm(e);
  auto* m = Make<TMemo>(f, u"Memo", 10, 60);
  m->SetWidth(200);
  m->SetText(text + u"\r\n" + kSmile + text);
  for (TCustomEdit* c : std::initializer_list<TCustomEdit*>{e, m}) {
    for (Integer x = 0; x < c->ClientWidth(); ++x) {
      const TPoint at{x, 5};
      driver->MouseDown(c, at);
      driver->MouseMove(c, TPoint{x + 7, 5});
      driver->MouseUp(c, TPoint{x + 7, 5});
      auto [start, end] = Selection(c);
      ASSERT_FALSE(SplitsPair(text, start)) << x;
      ASSERT_FALSE(SplitsPair(text, end)) << x;
      SendMessage(c->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(x, 5));
      SendMessage(c->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, 5));
      std::tie(start, end) = Selection(c);
      ASSERT_FALSE(SplitsPair(text, start)) << x;
      ASSERT_FALSE(SplitsPair(text, end)) << x;
    }
  }
  FreeObj(f);
}

TEST_F(CaretTest, AClickFarIntoALongLineLandsUnderThePointer) {
  String text;
  for (Integer i = 0; i < 100000; ++i) text += static_cast<Char>(u'a' + i % 26);
  // A single-line field scrolled to its end: 5 pixels a character from the first shown.
  TEdit* e = Wide(text);
  driver->PressKey(VK_END);
  const Integer first = e->FirstVisible();
  ASSERT_GT(first, 65535);
  driver->MouseDown(e, TPoint{2 + 10 * 5 + 1, 5});
  driver->MouseUp(e, TPoint{2 + 10 * 5 + 1, 5});
  EXPECT_EQ(e->SelStart(), first + 10);
  driver->TypeText(u"Z");
  EXPECT_EQ(e->Text()[static_cast<size_t>(first + 10)], u'Z');
  FreeObj(GetParentForm(e));
  // A memo line of 70,000 scrolled sideways to its end.
  TLogForm* f = NewForm(u"M");
  f->Show();
  auto* m = Make<TMemo>(f, u"Memo", 10, 10);
  m->Font()->SetHeight(-10);
  m->SetBounds(10, 10, 100, 60);
  m->SetWordWrap(false);
  m->SetText(text.substr(0, 70000) + u"\r\nsecond");
  m->SetFocus();
  driver->PressKey(VK_HOME, ssCtrl);
  driver->PressKey(VK_END);
  const Integer horz = m->HorzOffset();
  ASSERT_GT(horz / 5, 65535);
  const Integer wanted = horz / 5 + 5;  // a character shown whole
  const Integer x = 2 + wanted * 5 + 1 - horz;
  driver->MouseDown(m, TPoint{x, 2 + 1});
  driver->MouseUp(m, TPoint{x, 2 + 1});
  EXPECT_EQ(m->SelStart(), wanted);
  FreeObj(f);
}

// Widths by hand with the zero-width space taking none, nor a box.
class TZeroWidthMeasurer : public TFixedTextMeasurer {
 public:
  static String Visible(StringView text) {
    String s;
    for (Char c : text)
      if (c != u'\u200B') s += c;
    return s;
  }
  Integer TextWidth(const LOGFONTW& font, StringView text) override {
    return TFixedTextMeasurer::TextWidth(font, Visible(text));
  }
  void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override {
    TFixedTextMeasurer::DrawLine(dc, font, x, y, Visible(text), color);
  }
};

TEST_F(CaretTest, TextAfterZeroWidthCharactersShowsAndTakesClicks) {
  TZeroWidthMeasurer zero;
  SetTextMeasurer(&zero);
  TEdit* e = Wide(u"a" + String(300, u'\u200B') + u"bcd");
  driver->PressKey(VK_HOME);
  // "b" shows right after "a": its box's left edge at 2 + 5 + 1.
  const TRect caret = e->CaretRect();
  EXPECT_EQ(SnapshotPixel(e, u"edit-zero-width", TPoint{2 + 5 + 1, (caret.Top + caret.Bottom) / 2}),
            ColorToRGB(clWindowText));
  // A click just past "c" puts the caret there, after the 300 zero-width characters.
  driver->MouseDown(e, TPoint{2 + 3 * 5 + 1, 5});
  driver->MouseUp(e, TPoint{2 + 3 * 5 + 1, 5});
  EXPECT_EQ(e->SelStart(), 1 + 300 + 2);
  SetTextMeasurer(&fixed);
  FreeObj(GetParentForm(e));
}

TEST_F(StdCtrlsTest, LineLengthOfTheSelectionsLinesStaysInsideTheText) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* m = Make<TMemo>(f, u"Memo");
  struct Case {
    String text;
    Integer selStart, selEnd;
    WPARAM asked;
    LRESULT length;
  };
  // "abc", "defgh", "ij": the lines start at 0, 5 and 12.
  const String three = u"abc\r\ndefgh\r\nij";
  const Case cases[] = {
      {three, 7, 7, static_cast<WPARAM>(-1), 5},    // the caret's line
      {three, 6, 8, static_cast<WPARAM>(-1), 3},    // what is left of one line
      {three, 1, 7, static_cast<WPARAM>(-1), 4},    // "a" and "fgh" around a selection over two
      {three, 0, 14, static_cast<WPARAM>(-1), 0},   // all of it
      {String(), 0, 0, static_cast<WPARAM>(-1), 0},  // nothing to read before or after
      {three, 0, 0, 12, 2},                           // the line of a character
      {three, 0, 0, 1000, 2},                         // past the end: the last line
  };
  for (const Case& c : cases) {
    m->SetText(c.text);
    SendMessage(m->Handle(), EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    EXPECT_EQ(SendMessage(m->Handle(), EM_LINELENGTH, c.asked, 0), c.length)
        << c.selStart << ".." << c.selEnd << " asked " << static_cast<LRESULT>(c.asked);
  }
  FreeObj(f);
}

// --- Clipboard ---

TEST_F(StdCtrlsTest, ClipboardRoundTripAndTheBusySwitch) {
  Clipboard()->SetAsText(u"round trip");
  EXPECT_EQ(Clipboard()->AsText(), u"round trip");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
  EXPECT_EQ(GetClipboardOwner(), Clipboard()->Handle());
  EXPECT_EQ(GetOpenClipboardWindow(), 0u);

  TLogForm* holder = NewForm(u"Holder");
  SetClipboardHeldByOther(true, holder->Handle(), holder->Handle());
  EXPECT_FALSE(OpenClipboard(0));
  EXPECT_EQ(GetOpenClipboardWindow(), holder->Handle());
  EXPECT_THROW(Clipboard()->SetAsText(u"lost"), EClipboardException);
  EXPECT_THROW(Clipboard()->AsText(), EClipboardException);
  SetClipboardHeldByOther(false);
  EXPECT_EQ(Clipboard()->AsText(), u"round trip");

  // One window holding it open keeps others out until it closes.
  ASSERT_TRUE(OpenClipboard(holder->Handle()));
  EXPECT_THROW(Clipboard()->Clear(), EClipboardException);
  EXPECT_TRUE(CloseClipboard());
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_UNICODETEXT));
  // Nested opens close once.
  Clipboard()->Open();
  Clipboard()->SetAsText(u"nested");
  EXPECT_EQ(GetOpenClipboardWindow(), Clipboard()->Handle());
  Clipboard()->Close();
  EXPECT_EQ(GetOpenClipboardWindow(), 0u);
}

}  // namespace
