// What a memo's scroll bars go by: the lines it shows, the whole lines its client area holds
// and, unwrapped, its widest line. The native class asks after every edit, caret move and
// resize, so the widths of the lines an edit left alone are kept, not measured again.
#include <algorithm>
#include <cstring>

#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/win/NativeClasses.h"

struct TMemoLineWidths {
  String Text;
  std::vector<TCustomMemo::TShownLine> Lines;
  std::vector<Integer> Widths;  // each line's, in pixels
  LOGFONTW Font;
  const void* Measurer = nullptr;
  Integer Widest = 0;
};

namespace {

bool SameUnits(const String& a, const String& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Char)) == 0;
}

// The widest of the lines of `text`. A line lying wholly before the first unit an edit changed,
// or wholly after the last, has the width it had where the old layout has it.
Integer WidestLine(TMemoLineWidths& c, const String& text, const std::vector<TCustomMemo::TShownLine>& lines,
                   const LOGFONTW& font) {
  ITextMeasurer* measurer = TextMeasurer();
  const bool same = c.Measurer == measurer && std::memcmp(&c.Font, &font, sizeof font) == 0 && !c.Lines.empty();
  if (same && SameUnits(c.Text, text) && c.Lines.size() == lines.size()) return c.Widest;
  const auto oldSize = static_cast<Integer>(c.Text.size()), size = static_cast<Integer>(text.size());
  Integer prefix = 0, suffix = 0;
  if (same) {
    while (prefix < std::min(oldSize, size) && c.Text[prefix] == text[prefix]) ++prefix;
    while (suffix < std::min(oldSize, size) - prefix && c.Text[oldSize - 1 - suffix] == text[size - 1 - suffix]) ++suffix;
  }
  // The old line starting at `start` with `length` units, if there is one.
  auto kept = [&](Integer start, Integer length) {
    auto it = std::lower_bound(c.Lines.begin(), c.Lines.end(), start,
                               [](const TCustomMemo::TShownLine& l, Integer s) { return l.Start < s; });
    const bool found = it != c.Lines.end() && it->Start == start && it->Length == length;
    return found ? c.Widths[static_cast<size_t>(it - c.Lines.begin())] : -1;
  };
  std::vector<Integer> widths(lines.size());
  Integer widest = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TCustomMemo::TShownLine& l = lines[i];
    Integer w = -1;
    if (same && l.Start + l.Length <= prefix)
      w = kept(l.Start, l.Length);
    else if (same && l.Start >= size - suffix)
      w = kept(l.Start - (size - oldSize), l.Length);
    if (w < 0) {
      String buffer;
      w = measurer->TextWidth(
          font, Shaped(StringView(text).substr(static_cast<size_t>(l.Start), static_cast<size_t>(l.Length)), buffer));
    }
    widths[i] = w;
    widest = std::max(widest, w);
  }
  c.Text = text;
  c.Lines = lines;
  c.Widths = std::move(widths);
  c.Font = font;
  c.Measurer = measurer;
  c.Widest = widest;
  return widest;
}

}  // namespace

void TCustomMemo::EMScrollMetrics(TMessage& msg) {
  auto* m = reinterpret_cast<TEditScrollMetrics*>(msg.LParam);
  TNativeState n;
  if (!m || !GetNativeState(Handle(), &n)) return VCL_INHERITED(msg);
  const LOGFONTW font = Font()->LogFont();
  const auto& lines = Layout(n.Text);
  m->Lines = static_cast<Integer>(lines.size());
  m->Page = LinesShown();
  m->View = EditFormatRect(Handle(), n).Width();
  m->CharWidth = std::max(1, TextMeasurer()->Metrics(font).AveCharWidth);
  // Wrapped, no line reaches past the width shown: nothing scrolls sideways.
  m->Width = 0;
  if (m->Widest && !Wraps()) {
    if (!fLineWidths) fLineWidths = std::make_shared<TMemoLineWidths>();
    m->Width = WidestLine(*fLineWidths, n.Text, lines, font);
  }
  msg.Result = 1;
}

// Other line heights and widths: the bars follow at once, not at the next edit or resize.
void TCustomMemo::CMFontChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  if (HandleAllocated()) SyncEditScrollBars(Handle());
}
