// The edit class's messages at the edges of their parameters, selection lengths that outrun
// the text, runs of combining marks in one-line fields, and the caret after a change that forms
// a pair.
#include <algorithm>
#include <functional>
#include <limits>

#include "FormsFixture.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/win/NativeClasses.h"
#include "sys/vcl/win/NativeLists.h"

namespace {

constexpr WPARAM kMinusOne = static_cast<WPARAM>(-1);

class EditMessagesTest : public FormsFixture {
 protected:
  // A bare multi-line "EDIT" window of "ab\r\ncd\r\nef" (lines at 0, 4 and 8) with 5..9
  // selected, the caret at 9.
  HWND NewLines() {
    HWND h = CreateWindowEx(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, 0, 0, nullptr);
    SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ab\r\ncd\r\nef"));
    SendMessage(h, EM_SETSEL, 5, 9);
    return h;
  }
  static std::pair<Cardinal, Cardinal> Sel(HWND h) {
    Cardinal start = 0, end = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
};

TEST_F(EditMessagesTest, LineQueriesReadTheirPositionAtFullWidthAndStayInsideTheText) {
  struct Case {
    UINT msg;
    WPARAM w;
    LRESULT expected;
  };
  const Case cases[] = {
      {EM_LINEFROMCHAR, 0, 0},
      {EM_LINEFROMCHAR, 9, 2},
      {EM_LINEFROMCHAR, 10, 2},
      // Past the text: the last line.
      {EM_LINEFROMCHAR, 0x7FFFFFFF, 2},
      {EM_LINEFROMCHAR, 0x80000000, 2},
      {EM_LINEFROMCHAR, 0xFFFFFFFF, 2},
      {EM_LINEFROMCHAR, 0x100000001, 2},
      {EM_LINEFROMCHAR, static_cast<WPARAM>(-2), 2},
      // -1: the line where the selection starts.
      {EM_LINEFROMCHAR, kMinusOne, 1},
      {EM_LINEINDEX, 0, 0},
      {EM_LINEINDEX, 2, 8},
      // A line past the last has no start.
      {EM_LINEINDEX, 3, -1},
      {EM_LINEINDEX, 0x80000000, -1},
      {EM_LINEINDEX, 0xFFFFFFFF, -1},
      {EM_LINEINDEX, 0x100000001, -1},
      // -1: the caret's line.
      {EM_LINEINDEX, kMinusOne, 8},
      {EM_LINELENGTH, 4, 2},
      {EM_LINELENGTH, 0x80000000, 2},
      {EM_LINELENGTH, 0x100000001, 2},
      // -1: "c" before the selection and "f" after it.
      {EM_LINELENGTH, kMinusOne, 2},
  };
  HWND h = NewLines();
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(h, c.msg, c.w, 0), c.expected) << U8(MessageName(c.msg)) << " " << std::hex << c.w;
  DestroyWindow(h);
}

TEST_F(EditMessagesTest, SetSelReadsBothEndsAtFullWidthAndKeepsThemInsideTheText) {
  struct Case {
    WPARAM start;
    LPARAM end;
    Cardinal selStart, selEnd;
  };
  const Case cases[] = {
      {2, 7, 2, 7},
      {0, -1, 0, 10},
      {7, -5, 7, 10},  // any negative end is the text's end
      {0x100000001, 3, 3, 10},
      {3, 0x100000002, 3, 10},
      {0x80000000, 0x80000000, 10, 10},
      // Only the full-width -1 drops the selection (at the caret, 9); other values are places.
      {kMinusOne, 2, 9, 9},
      {0xFFFFFFFF, 1, 1, 10},
      {static_cast<WPARAM>(-7), 1, 1, 10},
  };
  HWND h = NewLines();
  for (const Case& c : cases) {
    SendMessage(h, EM_SETSEL, 5, 9);
    SendMessage(h, EM_SETSEL, c.start, c.end);
    EXPECT_EQ(Sel(h), std::make_pair(c.selStart, c.selEnd)) << std::hex << c.start << ", " << c.end;
  }
  DestroyWindow(h);
}

TEST_F(EditMessagesTest, TextLimitsPasswordCharAndTheComboBoxsEditSelectionTakeTheirWholeParameter) {
  HWND h = NewLines();
  const std::pair<WPARAM, LRESULT> limits[] = {
      {5, 5}, {0, 0x7FFFFFFE}, {0x100000005, 0x7FFFFFFE}, {0x80000000, 0x7FFFFFFE}, {kMinusOne, 0x7FFFFFFE}};
  for (auto [asked, answered] : limits) {
    SendMessage(h, EM_LIMITTEXT, asked, 0);
    EXPECT_EQ(SendMessage(h, EM_GETLIMITTEXT, 0, 0), answered) << std::hex << asked;
  }
  // A password character outside the 16 bits is none, and no password style comes without one.
  SendMessage(h, EM_SETPASSWORDCHAR, 0x10000, 0);
  TNativeState n;
  ASSERT_TRUE(GetNativeState(h, &n));
  EXPECT_EQ(n.PasswordChar, 0);
  EXPECT_FALSE(n.Style & ES_PASSWORD);
  DestroyWindow(h);

  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* combo = Add<TComboBox>(f, u"Combo", 10, 10);
  combo->SetText(String(70000, u'x'));
  HWND part = combo->EditHandle();
  ASSERT_TRUE(part);
  struct Case {
    Integer low, high;
    Cardinal selStart, selEnd;
  };
  // CB_SETEDITSEL's words are places up to 65,534; 0xFFFF is -1.
  const Case words[] = {{40000, 0xFFFF, 40000, 70000}, {3, 65534, 3, 65534}, {0xFFFF, 5, 7, 7}};
  for (const Case& c : words) {
    combo->SetSelStart(7);
    SendMessage(combo->Handle(), CB_SETEDITSEL, 0, MakeLParam(c.low, c.high));
    EXPECT_EQ(Sel(part), std::make_pair(c.selStart, c.selEnd)) << c.low << ", " << c.high;
  }
  SendMessage(combo->Handle(), CB_LIMITTEXT, kMinusOne, 0);
  EXPECT_EQ(SendMessage(part, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  FreeObj(f);
}

// A length sets EM_SETSEL's end at start + length: past the text, or before it (a negative
// end), the text's end.
TEST_F(EditMessagesTest, SelectionLengthsSaturateInEditsAndComboBoxes) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  struct Case {
    Integer start, length, selStart, selLength;
  };
  const Case cases[] = {
      {2, 3, 2, 3}, {2, kMax, 2, 4}, {6, kMax, 6, 0}, {2, -1, 1, 1}, {2, -2, 0, 2},
      {4, -10, 4, 2}, {2, kMin, 2, 4}, {0, kMin, 0, 6},
  };
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* edit = Add<TEdit>(f, u"Ed", 10, 10);
  auto* combo = Add<TComboBox>(f, u"Combo", 10, 40);
  edit->SetText(u"abcdef");
  combo->SetText(u"abcdef");
  for (const Case& c : cases) {
    edit->SetSelStart(c.start);
    edit->SetSelLength(c.length);
    EXPECT_EQ(std::make_pair(edit->SelStart(), edit->SelLength()), std::make_pair(c.selStart, c.selLength))
        << "edit " << c.start << " + " << c.length;
    combo->SetSelStart(c.start);
    combo->SetSelLength(c.length);
    EXPECT_EQ(std::make_pair(combo->SelStart(), combo->SelLength()), std::make_pair(c.selStart, c.selLength))
        << "combo " << c.start << " + " << c.length;
  }
  FreeObj(f);
}

// The fixed widths, keeping the longest text it was asked to measure or draw.
class TLongestTextMeasurer : public TFixedTextMeasurer {
 public:
  Integer TextWidth(const LOGFONTW& font, StringView text) override {
    Longest = std::max(Longest, text.size());
    return TFixedTextMeasurer::TextWidth(font, text);
  }
  void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override {
    Longest = std::max(Longest, text.size());
    TFixedTextMeasurer::DrawLine(dc, font, x, y, text, color);
  }
  size_t Longest = 0;
};

TEST_F(EditMessagesTest, OneLineFieldsMeasureAndDrawARunOfMarksWithItsFirstMarks) {
  TLongestTextMeasurer measurer;
  ITextMeasurer* previous = SetTextMeasurer(&measurer);
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* left = Add<TEdit>(f, u"Left", 10, 10);
  auto* centred = Add<TEdit>(f, u"Centred", 10, 40);
  centred->SetAlignment(taCenter);
  auto* combo = Add<TComboBox>(f, u"Combo", 10, 70);
  // A run far longer than the first marks a run keeps, in a field wide enough for all it shows.
  const String marks = u"a" + String(1000, u'\u0301');
  for (TWinControl* c : std::initializer_list<TWinControl*>{left, centred, combo}) {
    c->SetWidth(150);
    c->SetText(c == centred ? u"a" + String(40, u'\u0301') : marks + u"b");
    c->SetFocus();
    measurer.Longest = 0;
    // Shown from the start, then a key at the end, all selected, and clicks on both sides.
    driver->PressKey(VK_HOME);
    UpdateWindow(f->Handle());
    driver->PressKey(VK_END);
    driver->TypeText(u"c");
    UpdateWindow(f->Handle());
    // The whole run fits the field: it shows from its base, not from the middle of its marks.
    TNativeState n;
    ASSERT_TRUE(GetNativeState(c == combo ? combo->EditHandle() : c->Handle(), &n));
    EXPECT_EQ(n.FirstVisible, 0) << U8(c->Name());
    driver->PressKey(VK_HOME);
    driver->PressKey(VK_END, {ssShift});
    UpdateWindow(f->Handle());
    driver->MouseDown(c, TPoint{8, 5});
    driver->MouseUp(c, TPoint{8, 5});
    driver->MouseDown(c, TPoint{100, 5});
    driver->MouseUp(c, TPoint{100, 5});
    UpdateWindow(f->Handle());
    // A base, the 16 marks a run keeps, and what follows.
    EXPECT_LE(measurer.Longest, 1u + 16u + 2u) << U8(c->Name());
  }
  FreeObj(f);
  SetTextMeasurer(previous);
}

// Fixed widths, but a pair (an emoji) three characters wide: a lone half of it, measured as
// a replacement character, is narrower than the pair.
class TWidePairMeasurer : public TFixedTextMeasurer {
 public:
  Integer TextWidth(const LOGFONTW& font, StringView text) override {
    Integer pairs = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (IsHighHalf(text[i]) && IsLowHalf(text[i + 1])) ++pairs;
    return TFixedTextMeasurer::TextWidth(font, text) + 2 * pairs * CharWidth(font);
  }
};

// Scrolled to every caret place from both sides, a one-line field starts at a code point, and
// a click anywhere answers one.
TEST_F(EditMessagesTest, AOneLineFieldStartsAtACodePointUnderAMeasurerWithNarrowHalves) {
  TWidePairMeasurer measurer;
  ITextMeasurer* previous = SetTextMeasurer(&measurer);
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* edit = Add<TEdit>(f, u"Ed", 10, 10);
  String text;
  for (int i = 0; i < 12; ++i) text += u"ab\U0001F600c\U0001F600\U0001F600d";
  edit->SetText(text);
  edit->SetFocus();
  const auto len = static_cast<Integer>(text.size());
  std::vector<Integer> places;
  for (Integer pos = 0; pos <= len; ++pos) places.push_back(pos);
  for (Integer pos = len; pos >= 0; --pos) places.push_back(pos);
  std::vector<std::pair<Integer, Integer>> inside;  // (caret, answer) inside a pair
  for (Integer width : {41, 60, 77}) {
    edit->SetWidth(width);
    for (Integer pos : places) {
      SendMessage(edit->Handle(), EM_SETSEL, pos, pos);
      if (SplitsPair(text, edit->FirstVisible())) inside.emplace_back(pos, edit->FirstVisible());
      for (Integer x = 0; x < width; x += 3) {
        const Integer at = CharPosIndex(SendMessage(edit->Handle(), EM_CHARFROMPOS, 0, MakeLParam(x, 5)));
        if (SplitsPair(text, at)) inside.emplace_back(pos, at);
      }
    }
  }
  EXPECT_TRUE(inside.empty()) << inside.size() << " inside a pair, the first at caret " << inside[0].first;
  FreeObj(f);
  SetTextMeasurer(previous);
}

// Rectangles and margins are kept within what a window can hold: painting, clicking and
// scrolling afterwards work on sizes that do not wrap.
TEST_F(EditMessagesTest, TheFormatRectangleAndMarginsStayWithinAWindowsReach) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  struct Case {
    TRect set, got;
  };
  const Case rects[] = {
      {{1, 2, 30, 40}, {1, 2, 30, 40}},
      {{kMin, kMin, kMax, kMax}, {-0x7FFF, -0x7FFF, 0x7FFF, 0x7FFF}},
      {{kMax, 0, kMin, 20}, {}},  // turned inside out: none, the default one
      {{-40000, 3, 40000, 17}, {-0x7FFF, 3, 0x7FFF, 17}},
  };
  TLogForm* f = NewForm(u"F");
  f->Show();
  auto* edit = Add<TEdit>(f, u"Ed", 10, 10);
  edit->SetText(u"abcdefghij");
  edit->SetFocus();
  TRect inset;
  SendMessage(edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inset));
  for (const Case& c : rects) {
    for (UINT msg : {EM_SETRECT, EM_SETRECTNP}) {
      SendMessage(edit->Handle(), msg, 0, reinterpret_cast<LPARAM>(&c.set));
      TRect got;
      SendMessage(edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
      EXPECT_EQ(got, c.got.IsEmpty() ? inset : c.got) << c.set.Left << ", " << c.set.Right;
      driver->MouseDown(edit, TPoint{20, 5});
      driver->MouseUp(edit, TPoint{20, 5});
      driver->PressKey(VK_END);
      UpdateWindow(f->Handle());
    }
  }
  SendMessage(edit->Handle(), EM_SETRECT, 0, 0);
  // Margins are signed words: a negative one (0xFFFF too) is none.
  const std::pair<LPARAM, LRESULT> margins[] = {
      {MakeLParam(3, 4), MakeLParam(3, 4)},
      {MakeLParam(0x7FFF, 0x7FFF), MakeLParam(0x7FFF, 0x7FFF)},
      {MakeLParam(0xFFFF, 0x8000), MakeLParam(0, 0)},
  };
  for (auto [set, got] : margins) {
    SendMessage(edit->Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, set);
    EXPECT_EQ(SendMessage(edit->Handle(), EM_GETMARGINS, 0, 0), got) << std::hex << set;
    driver->MouseDown(edit, TPoint{20, 5});
    driver->MouseUp(edit, TPoint{20, 5});
    driver->PressKey(VK_HOME);
    UpdateWindow(f->Handle());
  }
  FreeObj(f);
}


// A change that joins the text beside it into a pair (a CR before a LF, a high half before a low
// one) leaves the caret past the pair after text put in, and before a pair a deletion closed:
// never inside it, so what is typed next goes beside the pair. A memo's window gone (as a form
// recreated drops it) keeps the rule for what is cleared meanwhile.
TEST_F(EditMessagesTest, TheCaretStaysOffAPairTheChangeFormed) {
  struct Case {
    const char* name;
    const char16_t* text;
    Integer caret;
    std::function<void(TMemo*)> change;
    const char16_t* changed;
    Integer caretAfter;
    const char16_t* typed;  // "x" typed then
    Integer selected = 0;   // from the caret on
  };
  auto paste = [](const char16_t* clip) {
    return [clip](TMemo* m) {
      GuiBackend().SetClipboardText(clip);
      SendMessage(m->Handle(), WM_PASTE, 0, 0);
    };
  };
  auto replace = [](const char16_t* with) {
    return [with](TMemo* m) { SendMessage(m->Handle(), EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(with)); };
  };
  auto key = [](UINT msg, WPARAM vk) { return [msg, vk](TMemo* m) { SendMessage(m->Handle(), msg, vk, 0); }; };
  auto clearedWithoutWindow = [](TMemo* m) {
    m->DestroyHandle();
    m->ClearSelection();
    m->HandleNeeded();
  };
  const Case cases[] = {
      {"a lone CR pasted before a line feed", u"\nabc", 0, paste(u"line\r"), u"line\r\nabc", 6, u"line\r\nxabc"},
      {"a lone CR put in before a line feed", u"\nabc", 0, replace(u"line\r"), u"line\r\nabc", 6, u"line\r\nxabc"},
      {"a high half pasted before a low one", u"\xDC00z", 0, paste(u"x\xD800"), u"x\xD800\xDC00z", 3,
       u"x\xD800\xDC00xz"},
      {"a high half put in before a low one", u"\xDC00z", 0, replace(u"x\xD800"), u"x\xD800\xDC00z", 3,
       u"x\xD800\xDC00xz"},
      {"Backspace over what parted a CR from its line feed", u"a\rb\nc", 3, key(WM_CHAR, VK_BACK), u"a\r\nc", 1,
       u"ax\r\nc"},
      {"Delete of what parted a CR from its line feed", u"a\rb\nc", 2, key(WM_KEYDOWN, VK_DELETE), u"a\r\nc", 1,
       u"ax\r\nc"},
      {"what parted a CR from its line feed cleared without the window", u"\rX\n", 1, clearedWithoutWindow,
       u"\r\n", 0, u"x\r\n", 1},
      {"what parted the halves of a pair cleared without the window", u"\xD83DX\xDE00", 1, clearedWithoutWindow,
       u"\xD83D\xDE00", 0, u"x\xD83D\xDE00", 1},
  };
  TFixedTextMeasurer measurer;  // no font system for the memo's layout
  ITextMeasurer* previous = SetTextMeasurer(&measurer);
  TLogForm* f = NewForm(u"F");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* m = New<TMemo>(f);
    m->SetParent(f);
    m->SetText(c.text);
    SendMessage(m->Handle(), EM_SETSEL, c.caret, c.caret + c.selected);
    c.change(m);
    EXPECT_EQ(U8(*WindowTextRef(m->Handle())), U8(c.changed));
    EXPECT_EQ(Sel(m->Handle()), (std::pair<Cardinal, Cardinal>(c.caretAfter, c.caretAfter)));
    SendMessage(m->Handle(), WM_CHAR, u'x', 0);
    EXPECT_EQ(U8(*WindowTextRef(m->Handle())), U8(c.typed));
    FreeObj(m);
  }
  FreeObj(f);
  SetTextMeasurer(previous);
  GuiBackend().SetClipboardText(String());
}

}  // namespace
