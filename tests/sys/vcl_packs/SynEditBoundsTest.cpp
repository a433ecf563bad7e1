// The editor's coordinates at the edges: a buffer without lines (never filled, or emptied)
// in both selection modes through the real keys, and positions handed in from outside
// (far lines and columns, negative ones) that must stay on the text it holds.
#include <gtest/gtest.h>

#include <climits>

#include "PacksFixture.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/packs/SynEdit.h"

namespace {

// Keys: '>' Shift+Right, 'R' Right, 'v' Shift+Down, '<' Backspace, 'D' Delete, 'P' Ctrl+V, else typed.
struct KeysCase {
  const char* name;
  const char16_t* keys;
  const char16_t* text;
};

// Shift+Right past the end selects a column of nothing; what follows replaces it. A second
// Backspace or Delete finds nothing to remove.
const KeysCase kEmptyKeys[] = {
    {"ShiftRight", u">x", u"x"},
    {"ShiftDown", u"vx", u"x"},
    {"Typed", u"x", u"x"},
    {"TypedPastTheEnd", u"RRx", u"  x"},
    {"Backspace", u"><<x", u"x"},
    {"Delete", u">DDx", u"x"},
    {"Paste", u">P", u"pq"},
};

struct EmptyCase {
  bool cleared;  // emptied by Lines.Clear, else never filled
  TSynSelectionMode mode;
  KeysCase keys;
};

std::string CaseName(const EmptyCase& c) {
  return std::string(c.cleared ? "Cleared" : "Fresh") + (c.mode == smColumn ? "Column" : "Normal") + c.keys.name;
}

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << CaseName(c); }

class SynEditEmptyBufferTest : public PacksFixture, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(SynEditEmptyBufferTest, KeysActOnOneEmptyLine) {
  const EmptyCase& c = GetParam();
  auto* ed = New<TSynEdit>(form);
  ed->SetParent(form);
  ed->SetBounds(0, 0, 400, 200);
  ed->SetOptions(ed->Options() | eoScrollPastEol);
  ed->SetSelectionMode(c.mode);
  if (c.cleared) {
    ed->SetText(u"first line\r\nsecond");
    ed->SetCaretXY({4, 2});
    ed->Lines()->Clear();
  }
  ASSERT_EQ(ed->Lines()->Count(), 0);
  ed->SetFocus();
  driver->PumpUntilIdle();
  Clipboard()->SetAsText(u"pq");
  for (const char16_t* k = c.keys.keys; *k; ++k) {
    switch (*k) {
      case u'>': driver->PressKey(VK_RIGHT, ssShift); break;
      case u'R': driver->PressKey(VK_RIGHT); break;
      case u'v': driver->PressKey(VK_DOWN, ssShift); break;
      case u'<': driver->PressKey(VK_BACK); break;
      case u'D': driver->PressKey(VK_DELETE); break;
      case u'P': driver->PressKey('V', ssCtrl); break;
      default: driver->TypeText(String(1, *k));
    }
  }
  EXPECT_EQ(ed->Text(), c.keys.text);
  EXPECT_LE(ed->CaretY(), std::max(1, ed->Lines()->Count()));
}

std::vector<EmptyCase> EmptyCases() {
  std::vector<EmptyCase> cases;
  for (bool cleared : {false, true})
    for (TSynSelectionMode mode : {smNormal, smColumn})
      for (const KeysCase& keys : kEmptyKeys) cases.push_back({cleared, mode, keys});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Edges, SynEditEmptyBufferTest, ::testing::ValuesIn(EmptyCases()),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) { return CaseName(info.param); });

class SynEditFarTest : public PacksFixture {
 public:
  void SetUp() override {
    PacksFixture::SetUp();
    ed = New<TSynEdit>(form);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 400, 200);
    ed->SetOptions(ed->Options() | eoScrollPastEol);
    ed->SetFocus();
    driver->PumpUntilIdle();
  }
  TSynEdit* ed = nullptr;
};

// A caret sent far past the line's end stops at the last column the editor scrolls to, so
// one typed character pads the line to that width and no further.
TEST_F(SynEditFarTest, TheCaretPastTheEndStopsAtTheMaxScrollWidth) {
  struct Case {
    Integer maxWidth;  // as set; the limit takes no more than kSynMaxScrollWidthLimit
    const char16_t* line;
    Integer width;     // the line's width after the typed character
  };
  for (const Case& c : {Case{1024, u"ab", 1024}, Case{60, u"\tab", 60}, Case{INT_MAX, u"", kSynMaxScrollWidthLimit},
                        Case{10, u"0123456789abc", 14}}) {
    ed->SetMaxScrollWidth(c.maxWidth);
    ed->SetText(c.line);
    ed->SetCaretXY({10'000'000, 1});
    driver->TypeText(u"x");
    const String& s = ed->Lines()->Strings(0);
    EXPECT_EQ(ed->BufferToDisplayPos({static_cast<Integer>(s.size()) + 1, 1}).Column - 1, c.width) << c.maxWidth;
    EXPECT_EQ(s.back(), u'x');
    // Right and Shift+Right at the limit stay there.
    ed->SetCaretXY({INT_MAX, 1});
    const TBufferCoord atLimit = ed->CaretXY();
    driver->PressKey(VK_RIGHT);
    driver->PressKey(VK_RIGHT, ssShift);
    EXPECT_EQ(ed->CaretXY(), atLimit);
  }
}

// Positions handed in from outside (far and negative lines and columns) land on the lines
// held, in both selection modes, and what is typed then stays within the scroll width.
TEST_F(SynEditFarTest, PositionsFromOutsideStayOnTheText) {
  const TBufferCoord far[] = {{10'000'000, 1}, {3, 10'000'000}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {-5, 2}, {0, 0}};
  using Setter = void (*)(TSynEdit*, const TBufferCoord&);
  const std::pair<const char*, Setter> setters[] = {
      {"CaretXY", [](TSynEdit* e, const TBufferCoord& p) { e->SetCaretXY(p); }},
      {"Block", [](TSynEdit* e, const TBufferCoord& p) {
         e->SetBlockBegin({1, 1});
         e->SetBlockEnd(p);
       }},
      {"BlockFromFar", [](TSynEdit* e, const TBufferCoord& p) {
         e->SetBlockBegin(p);
         e->SetBlockEnd({2, 1});
       }},
      {"CaretAndSelection", [](TSynEdit* e, const TBufferCoord& p) { e->SetCaretAndSelection(p, p, {1, 2}); }},
      {"GotoXY", [](TSynEdit* e, const TBufferCoord& p) { e->ExecuteCommand(ecSelGotoXY, 0, const_cast<TBufferCoord*>(&p)); }},
      {"SelOffsets", [](TSynEdit* e, const TBufferCoord& p) {
         e->SetSelStart(p.Char);
         e->SetSelEnd(p.Line);
       }},
  };
  Clipboard()->SetAsText(u"pq");
  for (TSynSelectionMode mode : {smNormal, smColumn})
    for (const auto& [name, set] : setters)
      for (const TBufferCoord& p : far) {
        SCOPED_TRACE(testing::Message() << name << " mode " << mode << " at " << p.Char << "," << p.Line);
        ed->SetSelectionMode(mode);
        ed->SetText(u"ab\r\ncd");
        set(ed, p);
        for (const TBufferCoord& q : {ed->CaretXY(), ed->BlockBegin(), ed->BlockEnd()}) {
          EXPECT_GE(q.Line, 1);
          EXPECT_LE(q.Line, 2);
          EXPECT_GE(q.Char, 1);
          EXPECT_LE(q.Char, ed->MaxScrollWidth());
        }
        driver->PressKey(VK_DOWN, ssShift);
        driver->PressKey(VK_RIGHT, ssShift);
        driver->TypeText(u"x");
        driver->PressKey(VK_BACK);
        driver->PressKey('V', ssCtrl);
        // At most one gap of blanks up to the scroll width, beside the few characters held and typed.
        EXPECT_LE(static_cast<Integer>(ed->Text().size()), ed->MaxScrollWidth() + 8);
        EXPECT_LE(ed->Lines()->Count(), 2);
      }
}

// The conversions and word look-ups answer for any position, at full width.
TEST_F(SynEditFarTest, ConversionsTakeAnyPosition) {
  ed->SetText(u"\tab cd\r\nef");
  for (Integer v : {INT_MIN, -1, 0, INT_MAX}) {
    SCOPED_TRACE(v);
    EXPECT_GE(ed->BufferToDisplayPos({v, 1}).Column, 1);
    EXPECT_GE(ed->DisplayToBufferPos({v, v}).Char, 1);
    ed->RowColumnToPixels({v, v});
    const TDisplayCoord d = ed->PixelsToNearestRowColumn(v, v);
    EXPECT_GE(d.Column, 1);
    EXPECT_GE(d.Row, 1);
    EXPECT_GE(ed->WordStartEx({v, 1}).Char, 1);
    EXPECT_GE(ed->WordEndEx({v, 1}).Char, 1);
    EXPECT_EQ(ed->GetWordAtRowCol({v, 1}), u"");
    const Integer index = ed->RowColToCharIndex({v, 1});
    EXPECT_GE(index, 0);
    EXPECT_LE(index, 7);
  }
  ed->SetWordWrap(true);
  EXPECT_EQ(ed->BufferToDisplayPos({INT_MAX, 1}).Row, 1);
  EXPECT_GE(ed->DisplayToBufferPos({INT_MAX, 1}).Char, 1);
}

// The mouse far outside the client, over no lines and over two: a press, a double click and
// a drag select on the text held.
TEST_F(SynEditFarTest, TheMouseFarOutsideSelectsOnTheText) {
  for (const char16_t* text : {u"", u"ab\r\ncd"})
    for (TSynSelectionMode mode : {smNormal, smColumn})
      for (const TPoint& far : {TPoint{30000, 30000}, TPoint{-30000, -30000}, TPoint{30000, 5}}) {
        SCOPED_TRACE(testing::Message() << mode << " " << far.X << "," << far.Y);
        ed->SetSelectionMode(mode);
        ed->Lines()->Clear();
        ed->Lines()->SetText(text);
        driver->MouseDown(ed, far);
        driver->MouseUp(ed, far);
        driver->DoubleClick(ed);
        driver->Drag(ed, {60, 5}, ed, far);
        EXPECT_LE(ed->CaretY(), std::max(1, ed->Lines()->Count()));
        EXPECT_LE(ed->CaretX(), ed->MaxScrollWidth());
        driver->TypeText(u"x");
        EXPECT_LE(ed->Lines()->Count(), 2);
        EXPECT_LE(static_cast<Integer>(ed->Text().size()), ed->MaxScrollWidth() + 4);
      }
}

}  // namespace
