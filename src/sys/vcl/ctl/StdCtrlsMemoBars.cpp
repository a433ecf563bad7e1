// What a memo's scroll bars go by: the lines it shows, the whole lines its client area holds
// and, unwrapped, its widest line. The native class asks after every edit, caret move and
// resize, so all of it is read from the layout kept (see TCustomMemo::Layout), whose lines'
// widths are measured once and then only for the lines an edit laid out again.
#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/win/NativeClasses.h"

namespace {
Integer LineWidth(const LOGFONTW& font, const String& text, const TCustomMemo::TShownLine& l) {
  String buffer;
  return TextMeasurer()->TextWidth(
      font, Shaped(StringView(text).substr(static_cast<size_t>(l.Start), static_cast<size_t>(l.Length)), buffer));
}
}  // namespace

Integer TCustomMemo::WidestLine(const String& text) {
  TLayoutCache& c = fLayout;
  if (c.Widths.empty()) {
    c.Widths.reserve(c.Lines.size());
    for (const TShownLine& l : c.Lines) {
      c.Widths.push_back(LineWidth(c.Font, text, l));
      ++c.WidthCounts[c.Widths.back()];
    }
  }
  return c.WidthCounts.empty() ? 0 : c.WidthCounts.rbegin()->first;
}

void TCustomMemo::SpliceWidths(const String& text, size_t at, size_t removed, size_t inserted) {
  TLayoutCache& c = fLayout;
  auto first = c.Widths.begin() + static_cast<std::ptrdiff_t>(at);
  for (auto it = first; it != first + static_cast<std::ptrdiff_t>(removed); ++it)
    if (auto count = c.WidthCounts.find(*it); count != c.WidthCounts.end() && --count->second == 0)
      c.WidthCounts.erase(count);
  std::vector<Integer> widths;
  widths.reserve(inserted);
  for (size_t i = at; i < at + inserted; ++i) {
    widths.push_back(LineWidth(c.Font, text, c.Lines[i]));
    ++c.WidthCounts[widths.back()];
  }
  const size_t common = std::min(removed, inserted);
  std::copy_n(widths.begin(), common, first);
  if (removed > inserted)
    c.Widths.erase(first + static_cast<std::ptrdiff_t>(common), first + static_cast<std::ptrdiff_t>(removed));
  else
    c.Widths.insert(first + static_cast<std::ptrdiff_t>(common), widths.begin() + static_cast<std::ptrdiff_t>(common),
                    widths.end());
}

void TCustomMemo::EMScrollMetrics(TMessage& msg) {
  auto* m = reinterpret_cast<TEditScrollMetrics*>(msg.LParam);
  TNativeFields n;
  const String* text = WindowTextRef(Handle());
  if (!m || !text || !GetNativeFields(Handle(), &n)) return VCL_INHERITED(msg);
  const LOGFONTW font = Font()->LogFont();
  const auto& lines = Layout(*text);
  m->Lines = static_cast<Integer>(lines.size());
  m->Page = LinesShown();
  m->View = EditFormatRect(Handle(), n).Width();
  m->CharWidth = std::max(1, TextMeasurer()->Metrics(font).AveCharWidth);
  // Wrapped, no line reaches past the width shown: nothing scrolls sideways.
  m->Width = m->Widest && !Wraps() ? WidestLine(*text) : 0;
  msg.Result = 1;
}

// Other line heights and widths: the bars follow at once, not at the next edit or resize.
void TCustomMemo::CMFontChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  if (HandleAllocated()) SyncEditScrollBars(Handle());
}
