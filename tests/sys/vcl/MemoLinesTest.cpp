// A memo's shown lines: where word wrap cuts a line, that a layout kept across edits is a
// fresh one, and Lines written as they are read.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "FormsFixture.h"
#include "common/ScreenBackend.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"

namespace {

// Each code point as wide as `width` says (unpaired halves as U+FFFD), whatever the font.
class TPerCharMeasurer : public TFixedTextMeasurer {
 public:
  explicit TPerCharMeasurer(std::function<Integer(char32_t)> width) : fWidth(std::move(width)) {}
  Integer TextWidth(const LOGFONTW&, StringView text) override {
    Integer sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (IsHighHalf(text[i]) && i + 1 < text.size() && IsLowHalf(text[i + 1]))
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      else if (IsHighHalf(text[i]) || IsLowHalf(text[i]))
        c = 0xFFFD;
      sum += fWidth(c);
    }
    return sum;
  }

 private:
  std::function<Integer(char32_t)> fWidth;
};

using TPlaces = std::vector<std::pair<Integer, Integer>>;
TPlaces Places(const std::vector<TCustomMemo::TShownLine>& lines) {
  TPlaces places;
  for (const auto& l : lines) places.emplace_back(l.Start, l.Length);
  return places;
}

bool IsLineBreakUnit(Char c) { return c == u'\r' || c == u'\n'; }

std::vector<String> ShownByLines(TCustomMemo* m) {
  std::vector<String> shown;
  for (Integer i = 0; i < m->Lines()->Count(); ++i) shown.push_back(m->Lines()->Strings(i));
  return shown;
}

// A text for a failure message: breaks spelled out, the rest in UTF-8.
std::string Escaped(const String& text) {
  std::string out;
  for (Char c : text) out += c == u'\r' ? "\\r" : c == u'\n' ? "\\n" : U8(String(1, c));
  return out;
}

// The native line count takes the empty line after a final break too, which Lines do not.
Integer LinesCountedByTheWindow(const String& text, Integer lines) {
  return lines + (text.empty() || IsLineBreakUnit(text.back()) ? 1 : 0);
}

// What a case left: its text byte for byte, the lines read, and the window counting the same.
void ExpectMemoHolds(TMemo* m, bool window, const String& want, const std::vector<String>& lines) {
  EXPECT_EQ(Escaped(m->Text()), Escaped(want));
  EXPECT_EQ(ShownByLines(m), lines);
  if (window) {
    EXPECT_EQ(SendMessage(m->Handle(), EM_GETLINECOUNT, 0, 0), LinesCountedByTheWindow(want, m->Lines()->Count()));
  }
}

class MemoLinesTest : public FormsFixture {
 protected:
  void TearDown() override {
    if (measurerSet) SetTextMeasurer(previous);
    FormsFixture::TearDown();
  }
  void UseMeasurer(ITextMeasurer* measurer) {
    ITextMeasurer* was = SetTextMeasurer(measurer);
    if (!measurerSet) previous = was;
    measurerSet = true;
  }
  // A memo of font height -10 and `width` pixels, owned by a shown form; with a window, on it.
  TMemo* NewMemo(Integer width, bool window = true) {
    if (!form) {
      form = NewForm(u"F");
      form->Show();
    }
    auto* m = New<TMemo>(form);
    m->SetName(u"M" + IntToStr(++memos));
    m->Font()->SetHeight(-10);
    m->SetBounds(10, 10, width, 200);
    if (window) {
      m->SetParent(form);
      m->HandleNeeded();
    }
    return m;
  }
  // The width that makes the text `pixels` wide (between the frame and the insets).
  static void SetTextWidth(TMemo* m, Integer pixels) { m->SetWidth(pixels + 4 + m->Width() - m->ClientWidth()); }
  TLogForm* form = nullptr;
  Integer memos = 0;
  ITextMeasurer* previous = nullptr;
  bool measurerSet = false;
};

// Every piece of a line without blanks holds as many code points as fit, a pair counting
// once, wherever the pairs fall and whatever the width.
TEST_F(MemoLinesTest, AWrappedPieceEndsAtTheLastCodePointThatFits) {
  TFixedTextMeasurer fixed;  // 5 pixels a code point at height -10
  UseMeasurer(&fixed);
  const String smile = u"\U0001F600";
  std::vector<String> texts = {u"abcdefgh" + smile + u"ijkl", u"abcdefgh" + smile + u"ijklmnopqrstu"};
  String pairs;
  for (int i = 0; i < 20; ++i) pairs += smile;
  texts.push_back(pairs);
  for (int at = 0; at < 18; ++at) {
    String text;
    for (int i = 0; i < 18; ++i) text += i == at ? smile : String(1, static_cast<Char>(u'a' + i));
    texts.push_back(text);
    texts.push_back(text.substr(0, static_cast<size_t>(at + 2)) + smile + text.substr(static_cast<size_t>(at + 2)));
  }
  TMemo* m = NewMemo(100, false);
  for (Integer fit = 1; fit <= 12; ++fit) {
    SetTextWidth(m, 5 * fit);
    for (const String& text : texts) {
      std::vector<String> want(1);
      Integer points = 0;
      for (size_t i = 0; i < text.size(); i = static_cast<size_t>(NextPoint(text, static_cast<Integer>(i)))) {
        if (points++ == fit) {
          want.emplace_back();
          points = 1;
        }
        want.back() += text.substr(i, static_cast<size_t>(NextPoint(text, static_cast<Integer>(i))) - i);
      }
      EXPECT_EQ(m->ShownLines(text), want) << fit << " code points a line";
    }
  }
  SetTextWidth(m, 5 * 9);
  EXPECT_EQ(m->ShownLines(u"abcdefgh" + smile + u"ijkl"), (std::vector<String>{u"abcdefgh" + smile, u"ijkl"}));
}

// A key lays out only the lines near it, from where the last layout had them: the lines it
// shows are those of a memo given the same text afresh.
TEST_F(MemoLinesTest, EnterTypedInALineOfMarksAndPairsShowsTheLinesOfAFreshLayout) {
  // Marks add nothing, a pair is 8 pixels, "W" 9, "i" 2, a blank 4: in 16 pixels of text
  // "e" and its marks take the first pair but not the blank after it.
  TPerCharMeasurer measurer([](char32_t c) -> Integer {
    if (c >= 0x300 && c < 0x370) return 0;
    return c >= 0x10000 ? 8 : c == u'W' ? 9 : c == u'i' ? 2 : c == u' ' ? 4 : 5;
  });
  UseMeasurer(&measurer);
  TMemo* m = NewMemo(24);
  const String text = u"e" + String(8, u'\u0301') + u"\U0001F608 \U0001F617WWWWiiiiWWWW";
  m->SetText(text);
  m->SetFocus();
  m->SetSelStart(15);
  (void)m->Lines()->Count();  // the layout before the key is the one kept
  driver->PressKey(VK_RETURN);
  ASSERT_EQ(m->Text(), text.substr(0, 15) + u"\r\n" + text.substr(15));
  TMemo* fresh = NewMemo(24);
  fresh->SetText(m->Text());
  EXPECT_EQ(ShownByLines(m), ShownByLines(fresh));
}

// Random edits of texts of letters of several widths, blanks, breaks of each kind, pairs, a
// lone half, runs of marks and zero-width characters, in memos of random widths: after each
// edit the memo that kept its layout shows what a memo laying the text out afresh does. The
// edits fall near the start of a hard line, where the pieces the layout keeps were cut with
// the line's end elsewhere; runs of marks make a piece long in characters but narrow.
TEST_F(MemoLinesTest, ALayoutKeptAcrossRandomEditsIsAFreshOne) {
  TPerCharMeasurer measurer([](char32_t c) -> Integer {
    if ((c >= 0x300 && c < 0x370) || c == 0x200B) return 0;
    if (c >= 0x10000) return 8;
    switch (c) {
      case u'W': return 9;
      case u'm': return 8;
      case u'i': return 2;
      case u' ': return 3;
      case 0xFFFD: return 6;
      default: return 5;
    }
  });
  UseMeasurer(&measurer);
  const auto marks = [](size_t n) { return u"e" + String(n, u'\u0301'); };
  const std::vector<String> pieces = {u"a",         u"W",          u"W",           u"i",          u"m",
                                      u" ",         u" ",          u"\U0001F600",  u"\U0001F608", u"\U0001F617",
                                      marks(8),     marks(20),     marks(27),      u"\u200B\u200B\u200B", u"\xD83D"};
  const std::vector<String> breaks = {u"\r\n", u"\r", u"\n"};
  std::mt19937 random(7);
  auto pick = [&](Integer n) { return static_cast<Integer>(random() % static_cast<unsigned>(n)); };
  auto randomText = [&](Integer most) {
    String text;
    for (Integer i = pick(most + 1); i > 0; --i)  // one piece in ten a break
      text += pick(10) ? pieces[static_cast<size_t>(pick(static_cast<Integer>(pieces.size())))]
                       : breaks[static_cast<size_t>(pick(3))];
    return text;
  };
  TMemo* fresh = NewMemo(100, false);
  for (int round = 0; round < 150; ++round) {
    const Integer width = 21 + pick(12);
    TMemo* m = NewMemo(width, false);
    String text = randomText(30);
    m->LayoutLines(text);
    for (int edit = 0; edit < 30; ++edit) {
      const auto size = static_cast<Integer>(text.size());
      Integer at = pick(size + 1);
      while (at > 0 && text[static_cast<size_t>(at) - 1] != u'\n' && text[static_cast<size_t>(at) - 1] != u'\r') --at;
      at = std::min(size, at + pick(60));
      const Integer remove = pick(std::min<Integer>(size - at, 8) + 1);
      const String changed = text.substr(0, static_cast<size_t>(at)) + randomText(6) + text.substr(static_cast<size_t>(at + remove));
      // Another width first, so that the layout is made whole.
      fresh->SetWidth(width + 1);
      fresh->LayoutLines(String());
      fresh->SetWidth(width);
      ASSERT_EQ(Places(m->LayoutLines(changed)), Places(fresh->LayoutLines(changed)))
          << "round " << round << ", edit " << edit << ", width " << width << ": " << remove << " removed at " << at;
      text = changed;
    }
    FreeObj(m);
  }
}

// Lines of a word-wrapped memo are its shown lines for writing as for reading: a line written
// changes its characters only, a line inserted or added is a hard line of its own, a line
// deleted takes one break with it; with a window and without one.
TEST_F(MemoLinesTest, AWrappedMemosLinesWriteInsertDeleteAndAddTheShownLines) {
  // Letters 5 pixels, "m" 17, a blank 4: 72 pixels of text show
  // [alpha beta][gamma][delta epsilon][second].
  TPerCharMeasurer measurer([](char32_t c) -> Integer { return c == u'm' ? 17 : c == u' ' ? 4 : 5; });
  UseMeasurer(&measurer);
  const String start = u"alpha beta gamma delta epsilon\r\nsecond";
  using TLines = std::vector<String>;
  struct Case {
    const char* name;
    std::function<void(TStrings*)> act;
    String text;
    TLines lines;
  };
  const Case cases[] = {
      {"a soft-wrapped line written", [](TStrings* l) { l->SetStrings(1, l->Strings(1) + u"!"); },
       u"alpha beta gamma! delta epsilon\r\nsecond", {u"alpha beta", u"gamma!", u"delta epsilon", u"second"}},
      {"the first line written", [](TStrings* l) { l->SetStrings(0, u"one"); },
       u"one gamma delta epsilon\r\nsecond", {u"one gamma", u"delta epsilon", u"second"}},
      {"the end of a wrapped line written empty", [](TStrings* l) { l->SetStrings(2, u""); },
       u"alpha beta gamma \r\nsecond", {u"alpha beta", u"gamma ", u"second"}},
      {"a hard line written", [](TStrings* l) { l->SetStrings(3, u"2nd"); },
       u"alpha beta gamma delta epsilon\r\n2nd", {u"alpha beta", u"gamma", u"delta epsilon", u"2nd"}},
      {"inserted first", [](TStrings* l) { l->Insert(0, u"new"); },
       u"new\r\nalpha beta gamma delta epsilon\r\nsecond", {u"new", u"alpha beta", u"gamma", u"delta epsilon", u"second"}},
      {"inserted at a soft break", [](TStrings* l) { l->Insert(1, u"new"); },
       u"alpha beta \r\nnew\r\ngamma delta epsilon\r\nsecond",
       {u"alpha beta ", u"new", u"gamma", u"delta epsilon", u"second"}},
      {"inserted before a hard line", [](TStrings* l) { l->Insert(3, u"new"); },
       u"alpha beta gamma delta epsilon\r\nnew\r\nsecond", {u"alpha beta", u"gamma", u"delta epsilon", u"new", u"second"}},
      {"added", [](TStrings* l) { EXPECT_EQ(l->Add(u"added"), 4); },
       u"alpha beta gamma delta epsilon\r\nsecond\r\nadded",
       {u"alpha beta", u"gamma", u"delta epsilon", u"second", u"added"}},
      {"the first line deleted", [](TStrings* l) { l->Delete(0); },
       u"gamma delta epsilon\r\nsecond", {u"gamma", u"delta epsilon", u"second"}},
      {"a soft-wrapped line deleted", [](TStrings* l) { l->Delete(1); },
       u"alpha beta delta epsilon\r\nsecond", {u"alpha beta", u"delta epsilon", u"second"}},
      {"the end of a wrapped line deleted", [](TStrings* l) { l->Delete(2); },
       u"alpha beta gamma\r\nsecond", {u"alpha beta", u"gamma", u"second"}},
      {"the last line deleted", [](TStrings* l) { l->Delete(3); },
       u"alpha beta gamma delta epsilon\r\n", {u"alpha beta", u"gamma", u"delta epsilon"}},
      {"two lines exchanged", [](TStrings* l) { l->Exchange(0, 3); },
       u"second gamma delta epsilon\r\nalpha beta", {u"second", u"gamma", u"delta epsilon", u"alpha beta"}},
  };
  for (const bool window : {false, true}) {
    for (const Case& c : cases) {
      TMemo* m = NewMemo(80, window);
      m->SetText(start);
      ASSERT_EQ(ShownByLines(m), (TLines{u"alpha beta", u"gamma", u"delta epsilon", u"second"}));
      c.act(m->Lines());
      EXPECT_EQ(m->Text(), c.text) << c.name << (window ? ", with a window" : ", without one");
      EXPECT_EQ(ShownByLines(m), c.lines) << c.name << (window ? ", with a window" : ", without one");
      FreeObj(m);
    }
    TMemo* m = NewMemo(80, window);
    m->SetText(start);
    for (const Integer bad : {-1, 4}) {
      EXPECT_THROW(m->Lines()->SetStrings(bad, u"x"), EStringListError) << bad;
      EXPECT_THROW(m->Lines()->Delete(bad), EStringListError) << bad;
    }
    EXPECT_THROW(m->Lines()->Insert(5, u"x"), EStringListError);
    EXPECT_EQ(m->Text(), start);
    FreeObj(m);
  }
}

// The lines keep every break they do not write, each kind as it was, wrapped (wide enough
// for no line to wrap) or not, with a window and without one: no edit leaves a lone CR
// before a LF, where the two would read as one break; an empty line at the end is one with a
// break after it; a line moved or exchanged goes whole, or nothing changes.
TEST_F(MemoLinesTest, AMemosLinesKeepEveryBreakTheyDoNotWrite) {
  TFixedTextMeasurer fixed;
  UseMeasurer(&fixed);
  using TLines = std::vector<String>;
  struct Case {
    const char* name;
    String text;
    std::function<void(TStrings*)> act;
    String want;
    TLines lines;
  };
  const Case cases[] = {
      {"written between a return and a line feed", u"a\rb\nc", [](TStrings* l) { l->SetStrings(1, u"B"); }, u"a\rB\nc",
       {u"a", u"B", u"c"}},
      {"written empty between a return and a line feed", u"a\rb\nc", [](TStrings* l) { l->SetStrings(1, u""); },
       u"a\r\r\nc", {u"a", u"", u"c"}},
      {"the last written empty", u"a\r\nb", [](TStrings* l) { l->SetStrings(1, u""); }, u"a\r\n\r\n", {u"a", u""}},
      {"the only line written empty", u"a", [](TStrings* l) { l->SetStrings(0, u""); }, u"\r\n", {u""}},
      {"deleted with its line feed", u"a\rb\nc", [](TStrings* l) { l->Delete(1); }, u"a\rc", {u"a", u"c"}},
      {"deleted before an empty line after a line feed", u"a\rb\n\nc", [](TStrings* l) { l->Delete(1); }, u"a\n\nc",
       {u"a", u"", u"c"}},
      {"deleted between lone returns and line feeds", u"x\r\rL\n\ny", [](TStrings* l) { l->Delete(2); }, u"x\r\r\n\ny",
       {u"x", u"", u"", u"y"}},
      {"the first of two empty lines deleted", u"\n\r", [](TStrings* l) { l->Delete(0); }, u"\r", {u""}},
      {"the last deleted after a lone return", u"a\rb", [](TStrings* l) { l->Delete(1); }, u"a\r", {u"a"}},
      {"the last deleted before a final break", u"a\r\nb\r\n", [](TStrings* l) { l->Delete(1); }, u"a\r\n", {u"a"}},
      {"inserted before a line after a line feed", u"a\rb\nc", [](TStrings* l) { l->Insert(2, u"x"); }, u"a\rb\nx\r\nc",
       {u"a", u"b", u"x", u"c"}},
      {"inserted empty into nothing", u"", [](TStrings* l) { l->Insert(0, u""); }, u"\r\n", {u""}},
      {"added after a final break", u"one\r\n", [](TStrings* l) { l->Add(u"two"); }, u"one\r\ntwo", {u"one", u"two"}},
      {"added after a final lone return", u"one\r", [](TStrings* l) { l->Add(u"two"); }, u"one\rtwo", {u"one", u"two"}},
      {"added to nothing", u"", [](TStrings* l) { l->Add(u"one"); }, u"one", {u"one"}},
      {"added empty after a final break", u"a\r\n", [](TStrings* l) { EXPECT_EQ(l->Add(u""), 1); }, u"a\r\n\r\n",
       {u"a", u""}},
      {"added empty after a line", u"a", [](TStrings* l) { l->Add(u""); }, u"a\r\n\r\n", {u"a", u""}},
      {"added empty to nothing", u"", [](TStrings* l) { l->Add(u""); }, u"\r\n", {u""}},
      {"exchanged", u"a\nb\rc", [](TStrings* l) { l->Exchange(0, 2); }, u"c\nb\ra", {u"c", u"b", u"a"}},
      {"moved up", u"a\nb\rc", [](TStrings* l) { l->Move(2, 0); }, u"c\r\na\nb\r", {u"c", u"a", u"b"}},
      {"moved down", u"a\nb\rc", [](TStrings* l) { l->Move(0, 1); }, u"b\ra\r\nc", {u"b", u"a", u"c"}},
      {"the text read ends on its lone return", u"a\r", [](TStrings* l) { EXPECT_EQ(l->Text(), u"a\r"); }, u"a\r",
       {u"a"}},
      {"a text with an empty last line", u"", [](TStrings* l) { l->SetText(u"a\r\n\r\n"); }, u"a\r\n\r\n", {u"a", u""}},
      {"a text's final break", u"", [](TStrings* l) { l->SetText(u"a\r\n"); }, u"a", {u"a"}},
  };
  for (const bool wrap : {false, true})
    for (const bool window : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (wrap ? ", wrapped" : ", not wrapped") +
                     (window ? ", with a window" : ", without one"));
        TMemo* m = NewMemo(200, window);
        m->SetWordWrap(wrap);
        m->SetText(c.text);
        c.act(m->Lines());
        ExpectMemoHolds(m, window, c.want, c.lines);
        FreeObj(m);
      }
      // An index out of range raises before anything changes.
      TMemo* m = NewMemo(200, window);
      m->SetWordWrap(wrap);
      m->SetText(u"a\nb\rc");
      EXPECT_THROW(m->Lines()->Move(0, 3), EStringListError);
      EXPECT_THROW(m->Lines()->Move(3, 0), EStringListError);
      EXPECT_THROW(m->Lines()->Exchange(-1, 0), EStringListError);
      EXPECT_THROW(m->Lines()->Exchange(0, 3), EStringListError);
      EXPECT_EQ(m->Text(), u"a\nb\rc");
      FreeObj(m);
    }
}

// Wrapped: blanks at a soft break hang past the margin however many there are, and those
// ending a hard line stay on its last line; a line inserted at a soft break shows right after
// the line above; a wrapped memo's lines exchanged or moved keep their text, or nothing
// changes.
TEST_F(MemoLinesTest, AWrappedMemosLinesShowAndMoveWhole) {
  TFixedTextMeasurer fixed;  // 5 pixels a code point
  UseMeasurer(&fixed);
  using TLines = std::vector<String>;
  struct Case {
    const char* name;
    String text;
    Integer points;  // a line's width in code points
    std::function<void(TStrings*)> act;
    String want;
    TLines lines;
  };
  const auto none = [](TStrings*) {};
  const Case cases[] = {
      {"a blank past the width", u"aaa ", 3, none, u"aaa ", {u"aaa "}},
      {"two blanks past the width", u"aaa  ", 3, none, u"aaa  ", {u"aaa  "}},
      {"blanks at a soft break", u"aaa  bbb", 3, none, u"aaa  bbb", {u"aaa", u"bbb"}},
      {"blanks ending a hard line", u"aaa bbb   \r\nc", 3, none, u"aaa bbb   \r\nc", {u"aaa", u"bbb   ", u"c"}},
      {"a pair and blanks at the end", u" ab\U0001F600aab  ", 2, none, u" ab\U0001F600aab  ",
       {u" a", u"b\U0001F600", u"aa", u"b  "}},
      {"inserted at a soft break", u"aaa bbb", 3, [](TStrings* l) { l->Insert(1, u"X"); }, u"aaa \r\nX\r\nbbb",
       {u"aaa ", u"X", u"bbb"}},
      {"inserted at a cut without a blank", u"abcdef", 3, [](TStrings* l) { l->Insert(1, u"X"); }, u"abc\r\nX\r\ndef",
       {u"abc", u"X", u"def"}},
      {"exchanged over a line that wraps anew", u"aaaaa bb\r\ncc", 5, [](TStrings* l) { l->Exchange(0, 2); },
       u"cc bb\r\naaaaa", {u"cc bb", u"aaaaa"}},
      {"moved down over a line that wraps anew", u"aaaaa bb\r\ncc", 5, [](TStrings* l) { l->Move(0, 2); },
       u"bb\r\ncc\r\naaaaa", {u"bb", u"cc", u"aaaaa"}},
      {"moved up", u"aaaaa bb\r\ncc", 5, [](TStrings* l) { l->Move(2, 0); }, u"cc\r\naaaaa bb\r\n",
       {u"cc", u"aaaaa", u"bb"}},
      {"moved within its hard line", u"aa bb cc", 2, [](TStrings* l) { l->Move(0, 1); }, u"bb \r\naa\r\ncc",
       {u"bb ", u"aa", u"cc"}},
  };
  for (const bool window : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (window ? ", with a window" : ", without one"));
      TMemo* m = NewMemo(100, window);
      SetTextWidth(m, 5 * c.points);
      m->SetText(c.text);
      c.act(m->Lines());
      ExpectMemoHolds(m, window, c.want, c.lines);
      FreeObj(m);
    }
    TMemo* m = NewMemo(100, window);
    SetTextWidth(m, 25);
    m->SetText(u"aaaaa bb\r\ncc");
    EXPECT_THROW(m->Lines()->Move(0, 3), EStringListError);
    EXPECT_THROW(m->Lines()->Exchange(3, 0), EStringListError);
    EXPECT_EQ(m->Text(), u"aaaaa bb\r\ncc");
    FreeObj(m);
  }
}

// A text's hard lines, each with the break after it ("" after a last line without one); no
// line after a final break. Touched: an edit may have given it another break.
struct THardLine {
  String Text, Break;
  bool Touched = false;
};
std::vector<THardLine> HardLines(const String& text) {
  std::vector<THardLine> lines;
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && !IsLineBreakUnit(text[end])) ++end;
    const size_t next = end == text.size() ? end : end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    lines.push_back({text.substr(i, end - i), text.substr(end, next - end)});
    if (end == text.size()) break;
    i = next;
  }
  return lines;
}

// Where a shown line lies: its hard line and its place in it.
struct TPiece {
  size_t Hard, Offset, Length;
};
// The shown lines must make up the hard lines exactly, in order, joined by the blanks their
// soft breaks end on: a hard line's blanks at its end stay on its last line.
testing::AssertionResult FindPieces(const std::vector<THardLine>& hard, const std::vector<String>& shown,
                                    std::vector<TPiece>& pieces) {
  pieces.clear();
  size_t k = 0;
  for (size_t h = 0; h < hard.size(); ++h) {
    const String& t = hard[h].Text;
    for (size_t pos = 0;;) {
      if (k == shown.size() || t.compare(pos, shown[k].size(), shown[k]) != 0)
        return testing::AssertionFailure() << "line " << k << " is not at " << pos << " of hard line " << h << " \""
                                           << Escaped(t) << "\"";
      pieces.push_back({h, pos, shown[k++].size()});
      pos += pieces.back().Length;
      if (pos == t.size()) break;
      while (pos < t.size() && t[pos] == u' ') ++pos;
      if (pos == t.size())
        return testing::AssertionFailure() << "hard line " << h << " \"" << Escaped(t) << "\" ends in blanks on no line";
    }
  }
  if (k != shown.size()) return testing::AssertionFailure() << shown.size() - k << " lines past the hard lines";
  return testing::AssertionSuccess();
}

// Thousands of Lines operations on wrapped and unwrapped memos, with a window and without,
// over texts of every break, lone returns and line feeds, runs of blanks, pairs and marks;
// each against what any sound memo keeps: the lines it reads make up the hard lines (nothing
// lost or added), the hard lines it was not asked to change stay with their breaks, a line
// goes in where it was put, and the line messages count the lines it reads.
// MEMO_LINES_ROUNDS sets a longer run.
TEST_F(MemoLinesTest, RandomLinesOperationsKeepEveryOtherLine) {
  TFixedTextMeasurer fixed;  // 5 pixels a code point
  UseMeasurer(&fixed);
  const std::vector<String> pieces = {u"a", u"bb", u"W", u" ", u"  ", u"   ", u"\U0001F600", u"e\u0301", u"\u0301"};
  const std::vector<String> breaks = {u"\r\n", u"\r", u"\n"};
  std::mt19937 random(158);
  auto pick = [&](size_t n) { return static_cast<Integer>(random() % n); };
  auto randomLine = [&] {
    String s;
    for (Integer i = pick(5); i > 0; --i) s += pieces[static_cast<size_t>(pick(pieces.size()))];
    return s;
  };
  auto randomText = [&] {
    String s;
    for (Integer i = pick(16); i > 0; --i)
      s += pick(4) ? pieces[static_cast<size_t>(pick(pieces.size()))] : breaks[static_cast<size_t>(pick(breaks.size()))];
    return s;
  };
  const char* env = std::getenv("MEMO_LINES_ROUNDS");
  const int rounds = env ? std::atoi(env) : 240;
  Integer operations = 0;
  for (int round = 0; round < rounds; ++round) {
    const bool wrap = round % 2 == 0, window = round % 4 < 2;
    TMemo* m = NewMemo(100, window);
    m->SetWordWrap(wrap);
    const Integer points = 2 + pick(5);
    SetTextWidth(m, 5 * points);
    m->SetText(randomText());
    for (int step = 0; step < 25; ++step, ++operations) {
      const String before = m->Text();
      std::vector<THardLine> hard = HardLines(before);
      const std::vector<String> shown = ShownByLines(m);
      std::vector<TPiece> at;
      ASSERT_TRUE(FindPieces(hard, shown, at)) << Escaped(before);
      const auto count = static_cast<Integer>(shown.size());
      const int op = pick(count ? 8 : 3);
      const Integer i = pick(static_cast<size_t>(std::max<Integer>(count, 1))), j = pick(static_cast<size_t>(std::max<Integer>(count, 1)));
      const Integer k = pick(static_cast<size_t>(count) + 1);  // where a line goes in
      const String s = randomLine();
      static const char* const kNames[] = {"add", "clear", "text", "insert", "write", "delete", "exchange", "move"};
      SCOPED_TRACE("round " + std::to_string(round) + (wrap ? ", wrapped at " + std::to_string(points) : ", unwrapped") +
                   (window ? ", with a window" : ", without one") + ", step " + std::to_string(step) + ": " +
                   kNames[op] + " " + std::to_string(op == 3 ? k : i) + " " + std::to_string(j) + " \"" + Escaped(s) +
                   "\" on \"" + Escaped(before) + "\"");
      // The hard lines expected: the edits of a list of lines, made on the hard lines.
      auto write = [&](const TPiece& p, const String& text) {
        hard[p.Hard].Text.replace(p.Offset, p.Length, text);
        hard[p.Hard].Touched = true;
      };
      auto insert = [&](size_t h, size_t offset, const String& text) {
        if (h == hard.size()) {
          if (!hard.empty()) hard.back().Touched = true;
          hard.push_back({text, u"", true});
        } else if (offset == 0) {
          hard.insert(hard.begin() + static_cast<ptrdiff_t>(h), THardLine{text, u"\r\n", true});
        } else {  // at a soft break: the hard line breaks after its blanks
          THardLine head{hard[h].Text.substr(0, offset), u"\r\n", true};
          hard[h].Text.erase(0, offset);
          hard.insert(hard.begin() + static_cast<ptrdiff_t>(h), {head, THardLine{text, u"\r\n", true}});
        }
      };
      // Deletes shown line k; answers where a place of the hard lines before goes.
      auto erase = [&](Integer k) {
        const TPiece p = at[static_cast<size_t>(k)];
        const bool first = p.Offset == 0, last = p.Offset + p.Length == hard[p.Hard].Text.size();
        if (first && last) {
          hard.erase(hard.begin() + static_cast<ptrdiff_t>(p.Hard));
          if (p.Hard > 0) hard[p.Hard - 1].Touched = true;
          return std::function<TPiece(TPiece)>([p](TPiece q) { return TPiece{q.Hard - (q.Hard > p.Hard), q.Offset, 0}; });
        }
        const size_t from = last ? at[static_cast<size_t>(k) - 1].Offset + at[static_cast<size_t>(k) - 1].Length : p.Offset;
        const size_t to = last ? p.Offset + p.Length : at[static_cast<size_t>(k) + 1].Offset;
        hard[p.Hard].Text.erase(from, to - from);
        if (hard[p.Hard].Text.empty()) hard[p.Hard].Touched = true;  // an empty last line takes a break
        return std::function<TPiece(TPiece)>([p, from, to](TPiece q) {
          return TPiece{q.Hard, q.Hard == p.Hard && q.Offset >= to ? q.Offset - (to - from) : q.Offset, 0};
        });
      };
      Integer shownAt = -1;  // where the line put in must show
      switch (op) {
        case 0:
          m->Lines()->Add(s);
          insert(hard.size(), 0, s);
          shownAt = count;
          break;
        case 1:
          m->Lines()->Clear();
          hard.clear();
          break;
        case 2: {
          const String text = randomText();
          m->Lines()->SetText(text);
          ASSERT_TRUE(m->Text() == text || m->Text() + u"\r\n" == text) << Escaped(text);
          hard = HardLines(text);
          for (THardLine& l : hard) l.Touched = true;
          break;
        }
        case 3: {
          m->Lines()->Insert(k, s);
          if (k == count)
            insert(hard.size(), 0, s);
          else
            insert(at[static_cast<size_t>(k)].Hard, at[static_cast<size_t>(k)].Offset, s);
          shownAt = k;
          break;
        }
        case 4:
          m->Lines()->SetStrings(i, s);
          write(at[static_cast<size_t>(i)], s);
          break;
        case 5:
          m->Lines()->Delete(i);
          erase(i);
          break;
        case 6: {
          m->Lines()->Exchange(i, j);
          if (i == j) break;
          const Integer lo = std::min(i, j), hi = std::max(i, j);
          write(at[static_cast<size_t>(hi)], shown[static_cast<size_t>(lo)]);
          write(at[static_cast<size_t>(lo)], shown[static_cast<size_t>(hi)]);
          break;
        }
        case 7: {
          m->Lines()->Move(i, j);
          if (i == j) break;
          const Integer target = j < i ? j : j + 1;
          const auto moved = erase(i);
          if (target == count) {
            insert(hard.size(), 0, shown[static_cast<size_t>(i)]);
          } else {
            const TPiece q = moved(at[static_cast<size_t>(target)]);
            insert(q.Hard, q.Offset, shown[static_cast<size_t>(i)]);
          }
          if (!wrap) shownAt = j;
          break;
        }
      }
      const String after = m->Text();
      const std::vector<THardLine> got = HardLines(after);
      ASSERT_EQ(got.size(), hard.size()) << Escaped(after);
      for (size_t h = 0; h < got.size(); ++h) {
        ASSERT_EQ(Escaped(got[h].Text), Escaped(hard[h].Text)) << "hard line " << h << " of \"" << Escaped(after) << "\"";
        if (!hard[h].Touched) {
          ASSERT_EQ(Escaped(got[h].Break), Escaped(hard[h].Break)) << "hard line " << h << " of \"" << Escaped(after) << "\"";
        }
      }
      const std::vector<String> lines = ShownByLines(m);
      std::vector<TPiece> places;
      ASSERT_TRUE(FindPieces(got, lines, places)) << Escaped(after);
      if (!wrap) {
        ASSERT_EQ(lines.size(), got.size());
      }
      // The line put in shows at its place, whole unwrapped, from its start wrapped; at a soft
      // break the line above shows as it did, with the blanks it ended on.
      if (shownAt >= 0) {
        const String& put = op == 7 ? shown[static_cast<size_t>(i)] : s;
        ASSERT_LT(shownAt, static_cast<Integer>(lines.size()));
        const String& line = lines[static_cast<size_t>(shownAt)];
        ASSERT_TRUE(wrap ? put.starts_with(line) && (put.empty() || !line.empty() || put[0] == u' ') : line == put)
            << Escaped(line);
        if (op == 3 && shownAt > 0 && shownAt < count) {
          const String& above = lines[static_cast<size_t>(shownAt) - 1];
          const String& was = shown[static_cast<size_t>(shownAt) - 1];
          ASSERT_TRUE(above.starts_with(was) && above.find_first_not_of(u' ', was.size()) == String::npos)
              << Escaped(above);
        }
      }
      // The line messages count and place the lines Lines reads.
      std::vector<Integer> starts(1, 0);
      for (const THardLine& l : got) starts.push_back(starts.back() + static_cast<Integer>(l.Text.size() + l.Break.size()));
      const auto n = static_cast<Integer>(lines.size());
      for (Integer k = 0; k < n; ++k) {
        const TPiece& p = places[static_cast<size_t>(k)];
        const Integer start = starts[p.Hard] + static_cast<Integer>(p.Offset);
        if (!window) {
          ASSERT_EQ(m->ShownLinePlace(k).Start, start) << "line " << k;
          continue;
        }
        ASSERT_EQ(SendMessage(m->Handle(), EM_LINEINDEX, static_cast<WPARAM>(k), 0), start) << "line " << k;
        ASSERT_EQ(SendMessage(m->Handle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0), static_cast<Integer>(p.Length))
            << "line " << k;
        ASSERT_EQ(SendMessage(m->Handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0), k) << "line " << k;
      }
      if (window) {
        ASSERT_EQ(SendMessage(m->Handle(), EM_GETLINECOUNT, 0, 0), LinesCountedByTheWindow(after, n));
      }
    }
    FreeObj(m);
  }
  RecordProperty("operations", operations);
  if (env) std::printf("%d Lines operations checked\n", operations);
}

// Without a window the lines follow the text through every way it changes (the layout is kept
// while the text's stamp stays).
TEST_F(MemoLinesTest, AMemoWithoutAWindowReadsTheLinesOfItsCurrentText) {
  TFixedTextMeasurer fixed;
  UseMeasurer(&fixed);
  TMemo* m = NewMemo(100, false);
  SetTextWidth(m, 50);  // ten characters a line
  m->SetText(u"first line\r\nsecond");
  EXPECT_EQ(ShownByLines(m), (std::vector<String>{u"first line", u"second"}));
  m->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"one two three four"));
  EXPECT_EQ(ShownByLines(m), (std::vector<String>{u"one two", u"three four"}));
  m->SetParent(form);
  m->HandleNeeded();
  m->SetText(u"window");
  EXPECT_EQ(ShownByLines(m), (std::vector<String>{u"window"}));
  m->SetParent(nullptr);  // the window goes, its text stays with the control
  ASSERT_FALSE(m->HandleAllocated());
  EXPECT_EQ(ShownByLines(m), (std::vector<String>{u"window"}));
  m->SetText(u"no window again");
  EXPECT_EQ(ShownByLines(m), (std::vector<String>{u"no window", u"again"}));
}

// Without a window the frame is worked out once and kept: a change to it after a read (the
// bounds, the bars, the screen's pixels per inch) is seen by the next read, which gives the
// lines a window made then shows.
TEST_F(MemoLinesTest, AMemoWithoutAWindowFollowsWhatItsFrameIsMadeOf) {
  auto* screen = new TScreenBackend({{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, 96);
  std::unique_ptr<IGuiBackend> previous = SetGuiBackend(std::unique_ptr<IGuiBackend>(screen));
  TPerCharMeasurer narrow([](char32_t) { return 1; });  // a break moves with every pixel or two
  UseMeasurer(&narrow);
  String text;
  for (Integer i = 0; i < 150; ++i) text += i ? u" x" : u"x";
  struct TChange {
    const char* Name;
    std::function<void(TMemo*)> Make;
  };
  const TChange changes[] = {
      {"narrower", [](TMemo* m) { m->SetWidth(m->Width() - 7); }},
      {"a vertical bar", [](TMemo* m) { m->SetScrollBars(ssVertical); }},
      {"twice the pixels per inch", [&](TMemo*) { screen->SetPixelsPerInch(192); }},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.Name);
    screen->SetPixelsPerInch(96);
    TMemo* m = NewMemo(100, false);
    m->SetText(text);
    const std::vector<String> before = ShownByLines(m);
    c.Make(m);
    const std::vector<String> after = ShownByLines(m);
    EXPECT_NE(after, before);
    m->SetParent(form);
    m->HandleNeeded();
    EXPECT_EQ(ShownByLines(m), after);
    FreeObj(m);
  }
  FreeObj(form);
  form = nullptr;
  SetGuiBackend(std::move(previous));
}

}  // namespace
