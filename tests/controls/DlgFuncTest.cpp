// The small text and keyboard helpers beside the dialog shortcuts.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmDialogService.h"
#include "runtime/iZOZDateTime.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// The thread's separators put in for " " (thousands) and "," (decimals) of a pattern.
String Local(const String& pattern) {
  const TFormatSettings fs = ZOZFormatSettings::New();
  String s = pattern;
  for (Char& c : s) {
    if (c == u' ') c = fs.ThousandSeparator;
    else if (c == u',') c = fs.DecimalSeparator;
  }
  return s;
}

// Records the messages shown instead of showing them.
class TShownMessages : public TPmDialogService {
 public:
  TShownMessages() : fPrevious(SetDialogService(this)) {}
  ~TShownMessages() override { SetDialogService(fPrevious); }
  Integer ShowMessageBox(const String&, const String&, ZOZMessageBox::TMsgDlgType, ZOZMessageBox::TMsgDlgButtons,
                         Integer, ZOZMessageBox::TMsgDlgParams, TCustomForm*, bool, Integer) override {
    return 0;
  }
  void ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType, TCustomForm*, bool,
                         Integer) override {
    Shown.push_back(ACaption + u": " + AText);
  }
  void StartWaitWin(const String&, const String&, Integer, Integer) override {}
  void StopWaitWin(Integer) override {}
  void SetWaitWinText(const String&) override {}
  std::vector<String> Shown;

 private:
  TPmDialogService* fPrevious;
};

// An error of the work is shown and ends there; an abort, answered already, passes on.
TEST(DlgFunc, RunShowingErrorsShowsAllButAnAbort) {
  TShownMessages messages;
  EXPECT_NO_THROW(RunShowingErrors(nullptr, [] { throw EConvertError(u"not a number"); }));
  EXPECT_THROW(RunShowingErrors(nullptr, [] { throw EAbort(); }), EAbort);
  bool ran = false;
  RunShowingErrors(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(messages.Shown, (std::vector<String>{u"Chyba: not a number"}));
}

TEST(DlgFunc, ThousandSeparators) {
  struct {
    const char16_t *text, *inserted;  // " " stands for the thread's thousands separator
  } cases[] = {
      {u"-1234.56", u"-1 234.56"}, {u"12345", u"12 345"},       {u"123", u"123"},
      {u"1234E5", u"1 234E5"},     {u"+1234567", u"+1 234 567"}, {u"1234567,891", u"1 234 567,891"},
      {u"", u""},                  {u"-", u"-"},                {u"12e3456", u"12e3456"},
  };
  for (auto& c : cases) {
    // The "," of a pattern is the text's own separator here, not the thread's.
    String expected = c.inserted;
    for (Char& ch : expected)
      if (ch == u' ') ch = ZOZFormatSettings::New().ThousandSeparator;
    EXPECT_EQ(U8(InsertThousandSeparators(c.text, true)), U8(expected)) << U8(c.text);
    EXPECT_EQ(U8(InsertThousandSeparators(c.text, false)), U8(c.text));
    EXPECT_EQ(U8(RemoveThousandSeparators(expected)), U8(c.text));
  }
}

TEST(DlgFunc, TextToFloat) {
  const Char comma = u',', dot = u'.';
  struct {
    String text;
    const Char* sep;
    bool ok;
    double value;
  } cases[] = {
      {u"1,5", &comma, true, 1.5},
      {u"-2.5e2", &dot, true, -250},
      {u"1 5", &comma, false, 0},         // a blank: refused before converting
      {u"1.5", &comma, false, 0},         // another separator is a foreign character
      {u"12a", &dot, false, 0},
      {u"1\u00e9", &dot, false, 0},
      {u"--", &dot, false, 0},
      {String(127, u'1'), &dot, true, 0},
      {String(128, u'1'), &dot, false, 0},  // never a prefix reported as read
  };
  for (auto& c : cases) {
    double v = -7;
    EXPECT_EQ(TryTextToFloat(c.text, v, c.sep), c.ok) << U8(c.text.substr(0, 10));
    if (c.ok && c.value != 0) {
      EXPECT_DOUBLE_EQ(v, c.value) << U8(c.text);
    }
  }
  double v = 0;
  EXPECT_TRUE(TryTextToFloat(Local(u"3,25"), v));  // the thread's separator without one given
  EXPECT_DOUBLE_EQ(v, 3.25);
}

TEST(DlgFunc, NamesMasksQuotesAndWords) {
  struct {
    const char16_t* name;
    bool id;
  } names[] = {{u"Firm_ID", true}, {u"_ID", true},   {u"objid", true},  {u"x_id", true},
               {u"ID", false},     {u"XOBJID", false}, {u"FirmID", false}, {u"", false}};
  for (auto& c : names) EXPECT_EQ(IsIDFieldName(c.name), c.id) << U8(c.name);

  struct {
    Integer index;
    Cardinal mask;
  } masks[] = {{-5, 1}, {0, 1}, {1, 2}, {31, 0x80000000u}, {32, 1}, {33, 2}};
  for (auto& c : masks) EXPECT_EQ(IndexToBitMask(c.index), c.mask) << c.index;

  struct {
    const char16_t *text, *rest;
  } quotes[] = {{u"a\"b\"c", u"ac"}, {u"a\"b", u"a"}, {u"\"\"x\"y\"z", u"xz"}, {u"plain", u"plain"}, {u"\"", u""}};
  for (auto& c : quotes) EXPECT_EQ(U8(RemoveQuotedText(c.text)), U8(c.rest)) << U8(c.text);

  EXPECT_EQ(U8(BoolToYesNo(true)), "Ano");
  EXPECT_EQ(U8(BoolToYesNo(false)), "Ne");
  EXPECT_TRUE(IsSameText(u"Firma", u"fIRMA"));
  EXPECT_FALSE(IsSameText(u"Firma", u"Firm"));
}

TEST(DlgFunc, FloatNumberAndLists) {
  EXPECT_EQ(U8(FormatFloatNumber(-1234567.125, 15, 2)), U8(Local(u"-1 234 567,13")));
  EXPECT_EQ(U8(FormatFloatNumber(0.5, 15, 0)), U8(Local(u"1")));

  TOwned<TStringList> strings = NewOwned<TStringList>(), indexes = NewOwned<TStringList>();
  strings->Add(u"old");
  FillStringsAndIndexes({u"a", u"b", u"c"}, strings.get(), indexes.get());
  EXPECT_EQ(U8(strings->Text()), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(U8(indexes->Text()), "0\r\n1\r\n2\r\n");
  FillStringsAndIndexes({u"x"}, nullptr, indexes.get());  // either list may be missing
  EXPECT_EQ(U8(indexes->Text()), "0\r\n");
}

// Keystrokes land in the focused control of this process only, modifiers around the key.
struct KeyStrokes : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetKeyPreview(true);
    form->OnKeyDown = TKeyEvent(static_cast<KeyStrokes*>(this), &KeyStrokes::Down);
    form->OnKeyUp = TKeyEvent(static_cast<KeyStrokes*>(this), &KeyStrokes::Up);
    edit = New<TEdit>(form);
    edit->SetParent(form);
    form->Show();
    edit->SetFocus();
    driver->PumpUntilIdle();
  }
  void TearDown() override {
    FreeObj(form);
    ControlsFixture::TearDown();
  }
  // The shift state is told for the keys that are no modifiers.
  void Down(TObject*, Word& key, TShiftState shift) {
    const bool modifier = key == VK_CONTROL || key == VK_SHIFT || key == VK_MENU;
    gLog.push_back(u"down " + IntToStr(key) + (modifier ? String() : u"/" + IntToStr(shift)));
  }
  void Up(TObject*, Word& key, TShiftState) { gLog.push_back(u"up " + IntToStr(key)); }
  TForm* form = nullptr;
  TEdit* edit = nullptr;
};

TEST_F(KeyStrokes, ModifiersGoDownInOrderAndUpInReverse) {
  SendKeyStroke(u'A', ssCtrl | ssShift, true);
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"down 17", u"down 16", u"down 65/5", u"up 65", u"up 16", u"up 17"}));
}

TEST_F(KeyStrokes, TextArrivesInTheFocusedEdit) {
  SendTextAsKeyStrokes(u"aB1! x\u010d");  // a character off the keyboard still arrives
  driver->PumpUntilIdle();
  EXPECT_EQ(U8(edit->Text()), U8(u"aB1! x\u010d"));
  ASSERT_GE(gLog.size(), 6u);
  EXPECT_EQ(gLog[0], u"down 65/0");  // a
  EXPECT_EQ(gLog[2], u"down 16");   // B
  EXPECT_EQ(gLog[3], u"down 66/1");
}

}  // namespace
