// A memo's shown lines: where word wrap cuts a line, that a layout kept across edits is a
// fresh one, and Lines written as they are read.
#include <random>

#include "FormsFixture.h"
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

std::vector<String> ShownByLines(TCustomMemo* m) {
  std::vector<String> shown;
  for (Integer i = 0; i < m->Lines()->Count(); ++i) shown.push_back(m->Lines()->Strings(i));
  return shown;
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

// Unwrapped, the lines are the hard lines, and their breaks stay as they were: each kind, the
// final one, none.
TEST_F(MemoLinesTest, AMemosLinesKeepEveryBreakTheyDoNotWrite) {
  TFixedTextMeasurer fixed;
  UseMeasurer(&fixed);
  struct Case {
    const char* name;
    String text;
    std::function<void(TStrings*)> act;
    String want;
  };
  const Case cases[] = {
      {"written between a return and a line feed", u"a\rb\nc", [](TStrings* l) { l->SetStrings(1, u"B"); }, u"a\rB\nc"},
      {"deleted with its line feed", u"a\rb\nc", [](TStrings* l) { l->Delete(1); }, u"a\rc"},
      {"inserted before a line after a line feed", u"a\rb\nc", [](TStrings* l) { l->Insert(2, u"x"); }, u"a\rb\nx\r\nc"},
      {"added after a final break", u"one\r\n", [](TStrings* l) { l->Add(u"two"); }, u"one\r\ntwo"},
      {"added to nothing", u"", [](TStrings* l) { l->Add(u"one"); }, u"one"},
      {"the last deleted before a final break", u"a\r\nb\r\n", [](TStrings* l) { l->Delete(1); }, u"a\r\n"},
  };
  for (const Case& c : cases) {
    TMemo* m = NewMemo(200);
    m->SetWordWrap(false);
    m->SetText(c.text);
    c.act(m->Lines());
    EXPECT_EQ(m->Text(), c.want) << c.name;
    FreeObj(m);
  }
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

}  // namespace
