#include "sys/vcl/gfx/DrawText.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sys/system/Saturate.h"

namespace {
constexpr char16_t kEllipsis[] = u"...";
constexpr Integer kUnmeasured = -1;

struct Line {
  String Text;
  Integer Underline = -1;         // index in Text of the prefixed character, or -1
  Integer Width = kUnmeasured;  // kept once measured: a line that fits costs one measure
};

// Takes the "&" prefixes out: "&&" is one "&", "&x" marks x; a final lone "&" is dropped.
String StripPrefixes(StringView s, Integer& underline) {
  String out;
  underline = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') {
      out += s[i];
      continue;
    }
    if (i + 1 >= s.size()) break;
    if (s[i + 1] == u'&') {
      out += u'&';
      ++i;
      continue;
    }
    underline = static_cast<Integer>(out.size());
  }
  return out;
}

struct Layout {
  ITextMeasurer* M;
  LOGFONTW Font;
  UINT Flags;
  Integer TabWidth;

  // The next tab stop after x; summed at full width, past Integer's end the caller saturates.
  Int64 NextTabStop(Int64 x) const { return (x / TabWidth + 1) * TabWidth; }
  // Width with tabs expanded to the next stop; as wide as Integer at most.
  Integer Width(StringView s) const {
    if (!(Flags & DT_EXPANDTABS) || s.find(u'\t') == StringView::npos) return M->TextWidth(Font, s);
    Int64 x = 0;
    size_t start = 0;
    for (;;) {
      size_t tab = s.find(u'\t', start);
      x += M->TextWidth(Font, s.substr(start, tab == StringView::npos ? StringView::npos : tab - start));
      if (tab == StringView::npos || x >= std::numeric_limits<Integer>::max()) return SatInteger(x);
      x = NextTabStop(x);
      start = tab + 1;
    }
  }
};

bool IsWordGap(Char c) { return c == u' ' || c == u'\t'; }
// A cut between the two halves of a pair would show two lone halves.
bool CutsPair(StringView s, size_t pos) {
  return pos > 0 && pos < s.size() && s[pos - 1] >= 0xD800 && s[pos - 1] < 0xDC00 && s[pos] >= 0xDC00 &&
         s[pos] < 0xE000;
}
size_t NextCodePoint(StringView s, size_t pos) { return pos + (CutsPair(s, pos + 1) ? 2 : 1); }

// The largest of the ends in [lo, hi) that passes `fits`, or lo - 1 when none does; the
// widths grow with the end, so a halving finds it in a few measures.
template <typename TEnd, typename TFits>
size_t LastFitting(size_t lo, size_t hi, const TEnd& endAt, const TFits& fits) {
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (fits(endAt(mid))) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// The end of the longest head of text from start that fits the width, one code point at
// least, before `bad` (an end known not to fit, or past the text). The first probe goes
// `hint` characters on (where the last line ended), the next ones by doubling steps away
// from it until one fits and one does not, then the halving between them: a line costs a
// few measures of about its own length however long the rest is. goodWidth is the width of
// the head found when it was measured, else kUnmeasured.
size_t FitEnd(const Layout& lay, StringView text, size_t start, Integer width, size_t hint, size_t bad,
              Integer& goodWidth) {
  Integer measured = kUnmeasured;
  auto fits = [&](size_t end) {
    measured = lay.Width(text.substr(start, end - start));
    return measured <= width;
  };
  size_t good = std::min(text.size(), NextCodePoint(text, start));
  goodWidth = kUnmeasured;
  auto take = [&](size_t end) {
    good = end;
    goodWidth = measured;
  };
  size_t step = std::max<size_t>(hint / 8, 1);
  size_t probe = std::min(text.size(), start + hint);
  if (CutsPair(text, probe)) ++probe;
  if (probe > good && probe < bad && !fits(probe)) {
    bad = probe;
    for (; bad - good > step; step *= 2) {  // down until a head fits
      probe = bad - step;
      if (CutsPair(text, probe)) --probe;
      if (probe <= good) break;
      if (fits(probe)) {
        take(probe);
        break;
      }
      bad = probe;
    }
  } else {
    if (probe > good && probe < bad) take(probe);
    for (; good < text.size(); step *= 2) {  // up until one does not
      probe = std::min(text.size(), good + step);
      if (CutsPair(text, probe)) ++probe;
      if (probe >= bad) break;
      if (!fits(probe)) {
        bad = probe;
        break;
      }
      take(probe);
    }
  }
  while (bad <= text.size()) {
    size_t mid = good + (bad - good) / 2;
    if (CutsPair(text, mid)) --mid;
    if (mid <= good) mid = NextCodePoint(text, good);
    if (mid >= bad) break;
    if (fits(mid)) take(mid);
    else bad = mid;
  }
  return good;
}

struct Span {
  size_t Start, Length;
  Integer Width;  // or kUnmeasured
};

// Breaks one paragraph into lines no wider than width after a word (blanks and tabs part
// words); the blanks at a break start no line. Where no word end fits, blanks or a tab that
// start the line make a line of their own if the word after them then fits; a word wider
// than a line stays whole unless breaking inside words is asked for (edit-control rule),
// then it is cut where it stops fitting, one code point a line at least. Every line takes
// at least one character.
void WrapParagraph(const Layout& lay, StringView text, Integer width, bool breakWords, std::vector<Span>& out) {
  size_t start = 0, hint = 0, bad = text.size() + 1;
  // Most paragraphs are one line that fits: the whole is tried first when it could fit, a
  // text of more characters than the box has pixels hardly ever does.
  if (width > 0 && text.size() <= static_cast<size_t>(width)) {
    const Integer whole = lay.Width(text);
    if (whole <= width) {
      out.push_back({0, text.size(), whole});
      return;
    }
    // The first probe where the average character puts the line's end.
    hint = static_cast<size_t>(static_cast<Int64>(text.size()) * width / whole);
    bad = text.size();
  }
  for (;;) {
    Integer fitWidth = kUnmeasured;
    const size_t fit = FitEnd(lay, text, start, width, hint, bad, fitWidth);
    bad = text.size() + 1;
    hint = fit - start;
    size_t end = fit;
    if (fit < text.size()) {
      // Back to the end of the last word that fits, if a word ends there.
      while (end > start && !(!IsWordGap(text[end - 1]) && (end == text.size() || IsWordGap(text[end])))) --end;
      if (end == start) {
        size_t word = start;
        while (word < text.size() && IsWordGap(text[word])) ++word;
        // Found only when asked: a word cut line by line would be walked to its end each time.
        auto endOfWord = [&] {
          size_t e = word;
          while (e < text.size() && !IsWordGap(text[e])) ++e;
          return e;
        };
        // Blanks with no word after them are cut as any text that does not fit.
        if (word > start && word < text.size() && lay.Width(text.substr(word, endOfWord() - word)) <= width)
          end = word;
        else
          end = breakWords ? fit : endOfWord();
      }
    }
    out.push_back({start, end - start, end == fit ? fitWidth : kUnmeasured});
    start = end;
    while (start < text.size() && IsWordGap(text[start])) ++start;
    if (start >= text.size()) return;
  }
}

// Cuts the end of a line wider than width and adds "..." until it fits (at least the
// ellipsis stays): at a code point, or with atWord before a blank.
String EndEllipsis(const Layout& lay, const String& s, Integer width, bool atWord) {
  std::vector<size_t> cuts{0};
  for (size_t i = 1; i < s.size(); ++i)
    if (atWord ? s[i] == u' ' : !CutsPair(s, i)) cuts.push_back(i);
  auto fits = [&](size_t cut) { return lay.Width(s.substr(0, cut) + kEllipsis) <= width; };
  size_t at = LastFitting(1, cuts.size(), [&](size_t i) { return cuts[i]; }, fits);
  return s.substr(0, cuts[at]) + kEllipsis;
}
// Keeps the last path part of a line wider than width and cuts the front part:
// "C:\...\file.txt".
String PathEllipsis(const Layout& lay, const String& s, Integer width) {
  size_t slash = s.find_last_of(u"\\/");
  if (slash == String::npos) return EndEllipsis(lay, s, width, false);
  String tail = kEllipsis + s.substr(slash);
  auto fits = [&](size_t cut) { return lay.Width(s.substr(0, cut) + tail) <= width; };
  size_t cut = LastFitting(1, slash + 1, [](size_t i) { return i; }, fits);
  if (CutsPair(s, cut)) --cut;
  return s.substr(0, cut) + tail;
}
}  // namespace

namespace {
// The DT_ flag of each TTextFormats bit.
constexpr UINT kTextFormatFlags[] = {DT_BOTTOM,        DT_CALCRECT,       DT_CENTER,       DT_EDITCONTROL,
                                     DT_END_ELLIPSIS,  DT_PATH_ELLIPSIS,  DT_EXPANDTABS,   DT_EXTERNALLEADING,
                                     DT_LEFT,          DT_MODIFYSTRING,   DT_NOCLIP,       DT_NOPREFIX,
                                     DT_RIGHT,         DT_RTLREADING,     DT_SINGLELINE,   DT_TOP,
                                     DT_VCENTER,       DT_WORDBREAK,      DT_HIDEPREFIX,   DT_NOFULLWIDTHCHARBREAK,
                                     DT_PREFIXONLY,    DT_TABSTOP,        DT_WORD_ELLIPSIS, 0};
}  // namespace

UINT TextFormatToDrawTextFlags(uint32_t format) {
  UINT flags = 0;
  for (unsigned i = 0; i < std::size(kTextFormatFlags); ++i)
    if (format & (1u << i)) flags |= kTextFormatFlags[i];
  return flags;
}

uint32_t DrawTextFlagsToTextFormat(UINT flags) {
  uint32_t format = 0;
  for (unsigned i = 0; i < std::size(kTextFormatFlags); ++i)
    if (kTextFormatFlags[i] && (flags & kTextFormatFlags[i]) == kTextFormatFlags[i]) format |= 1u << i;
  return format;
}

Integer DrawTextMeasured(HDC dc, const LOGFONTW& font, COLORREF color, String& text, TRect& rect, UINT flags) {
  ITextMeasurer* m = TextMeasurer();
  TTextMetricInfo tm = m->Metrics(font);
  Integer tabChars = (flags & DT_TABSTOP) ? std::max<Integer>(1, (flags >> 8) & 0xFF) : 8;
  if (flags & DT_TABSTOP) flags &= ~0xFF00u;  // those bits carry the tab size
  Layout lay{m, font, flags, std::max(1, SatInteger(Int64{tabChars} * std::max(1, tm.AveCharWidth)))};
  const Int64 lineHeight = Int64{tm.Height} + ((flags & DT_EXTERNALLEADING) ? tm.ExternalLeading : 0);
  Integer escapement = ((font.lfEscapement % 3600) + 3600) % 3600;
  bool turned = escapement == 900 || escapement == 2700;
  // The layout box: along the text and across the lines.
  Integer boxWidth = turned ? rect.Height() : rect.Width();
  Integer boxHeight = turned ? rect.Width() : rect.Height();

  // Paragraphs, then lines.
  std::vector<StringView> paragraphs;
  if (flags & DT_SINGLELINE) {
    paragraphs.push_back(text);
  } else {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
        paragraphs.push_back(StringView(text).substr(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
  }
  std::vector<Line> lines;
  for (StringView para : paragraphs) {
    Line l;
    l.Text = (flags & DT_NOPREFIX) ? String(para) : StripPrefixes(para, l.Underline);
    if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) {
      std::vector<Span> parts;
      WrapParagraph(lay, l.Text, boxWidth, flags & DT_EDITCONTROL, parts);
      for (const Span& p : parts) {
        Line part{l.Text.substr(p.Start, p.Length), -1, p.Width};
        const auto at = static_cast<Integer>(p.Start);
        if (l.Underline >= at && l.Underline < at + static_cast<Integer>(p.Length)) part.Underline = l.Underline - at;
        lines.push_back(std::move(part));
      }
    } else {
      lines.push_back(std::move(l));
    }
  }
  auto widthOf = [&](Line& l) {
    if (l.Width == kUnmeasured) l.Width = lay.Width(l.Text);
    return l.Width;
  };
  if (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (Line& l : lines) {
      if (widthOf(l) <= boxWidth) continue;
      String cut = (flags & DT_PATH_ELLIPSIS) ? PathEllipsis(lay, l.Text, boxWidth)
                                               : EndEllipsis(lay, l.Text, boxWidth, flags & DT_WORD_ELLIPSIS);
      if (cut == l.Text) continue;
      if (l.Underline >= static_cast<Integer>(cut.size()) - 3) l.Underline = -1;
      l.Text = cut;
      l.Width = kUnmeasured;
    }
    if (flags & DT_MODIFYSTRING) {
      String shown;
      for (size_t i = 0; i < lines.size(); ++i) shown += (i ? u"\r\n" : u"") + lines[i].Text;
      text = shown;
    }
  }

  Integer maxWidth = 0;
  for (Line& l : lines) maxWidth = std::max(maxWidth, widthOf(l));
  // Millions of lines of a tall font are taller than Integer holds.
  const Int64 textHeight = static_cast<Int64>(lines.size()) * lineHeight;
  if (flags & DT_CALCRECT) {
    if (turned) {
      rect.Right = SatAdd(rect.Left, textHeight);
      rect.Bottom = SatAdd(rect.Top, maxWidth);
    } else {
      rect.Right = SatAdd(rect.Left, maxWidth);
      rect.Bottom = SatAdd(rect.Top, textHeight);
    }
    return SatInteger(textHeight);
  }
  if (!dc) return SatInteger(textHeight);

  Int64 top = 0;
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER) top = (boxHeight - textHeight) / 2;
    else if (flags & DT_BOTTOM) top = boxHeight - textHeight;
  }
  // Layout coordinates (u along, v across) to the DC's, at full width.
  auto exactAt = [&](Int64 du, Int64 dv) -> std::pair<Int64, Int64> {
    if (escapement == 900) return {rect.Left + dv, rect.Bottom - du};
    if (escapement == 2700) return {rect.Right - dv, rect.Top + du};
    return {rect.Left + du, rect.Top + dv};
  };
  auto box = [&](Int64 u0, Int64 v0, Int64 u1, Int64 v1) {
    auto [ax, ay] = exactAt(u0, v0);
    auto [bx, by] = exactAt(u1, v1);
    return TRect{SatInteger(std::min(ax, bx)), SatInteger(std::min(ay, by)), SatInteger(std::max(ax, bx)),
                 SatInteger(std::max(ay, by))};
  };
  SaveDC(dc);
  if (!(flags & DT_NOCLIP)) IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  bool opaque = GetBkMode(dc) == OPAQUE;
  HBRUSH bk = opaque ? CreateSolidBrush(GetBkColor(dc)) : nullptr;
  HBRUSH mark = CreateSolidBrush(color);
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    const Int64 v = top + static_cast<Int64>(i) * lineHeight;
    const Int64 w = widthOf(l);
    const Int64 u = (flags & DT_CENTER) ? (boxWidth - w) / 2 : (flags & DT_RIGHT) ? boxWidth - w : 0;
    if (bk) FillRect(dc, box(u, v, u + w, v + tm.Height), bk);
    if (!(flags & DT_PREFIXONLY)) {
      // Tabs: each run drawn at its stop; a run that would start past Integer's ends is not.
      Int64 x = 0;
      size_t start = 0;
      for (;;) {
        size_t tab = (flags & DT_EXPANDTABS) ? l.Text.find(u'\t', start) : String::npos;
        StringView run = StringView(l.Text).substr(start, tab == String::npos ? String::npos : tab - start);
        auto [px, py] = exactAt(u + x, v);
        if (px == SatInteger(px) && py == SatInteger(py))
          m->DrawLine(dc, font, static_cast<Integer>(px), static_cast<Integer>(py), run, color);
        // Past 2^34 no run can start within Integer whatever the box and alignment.
        if (tab == String::npos || x > (Int64{1} << 34)) break;
        x = lay.NextTabStop(x + m->TextWidth(font, run));
        start = tab + 1;
      }
    }
    if (l.Underline >= 0 && !(flags & DT_HIDEPREFIX) && l.Underline < static_cast<Integer>(l.Text.size())) {
      const Int64 x0 = lay.Width(StringView(l.Text).substr(0, l.Underline));
      const Int64 x1 = lay.Width(StringView(l.Text).substr(0, l.Underline + 1));
      FillRect(dc, box(u + x0, v + tm.Ascent + 1, u + x1, v + tm.Ascent + 2), mark);
    }
  }
  DeleteObject(mark);
  if (bk) DeleteObject(bk);
  RestoreDC(dc, -1);
  return SatInteger(textHeight);
}

Integer DrawTextW(HDC dc, String& text, TRect& rect, UINT flags) {
  LOGFONTW lf;
  if (!GetDCLogFont(dc, lf)) return 0;
  return DrawTextMeasured(dc, lf, GetTextColor(dc), text, rect, flags);
}
Integer DrawText(HDC dc, const String& text, TRect& rect, UINT flags) {
  String copy = text;
  return DrawTextW(dc, copy, rect, flags & ~DT_MODIFYSTRING);
}
