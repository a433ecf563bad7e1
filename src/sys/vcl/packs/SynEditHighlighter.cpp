/*
 * Holds what line scanners share. SetLine resets the cursor and calls the derived Next, which
 * moves fRun on, so the characters from fTokenPos up to fRun are the current token. Attributes
 * passed to AddAttribute are freed with the highlighter, and a change to one reaches the hooked
 * listeners through DefHighlightChange.
 */
#include "sys/vcl/packs/SynEditHighlighter.h"

#include <algorithm>

PM_CLASS_IMPL(TSynHighlighterAttributes)
PM_CLASS_IMPL(TSynCustomHighlighter)

namespace {
Char AsciiUpper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }
}  // namespace

void TSynKeywordTable::Add(std::initializer_list<const char16_t*> words, Integer kind) {
  for (const char16_t* w : words) {
    String key(w);
    // Find folds its copy the same way, so both sides must change together. A repeated word takes
    // the latest kind.
    for (Char& c : key) c = AsciiUpper(c);
    fWords[key] = kind;
  }
}

Integer TSynKeywordTable::Find(const Char* text, Integer length, Integer fallback) const {
  // No keyword is longer than this; longer identifiers need no copy.
  if (length > 40) return fallback;
  String key(text, static_cast<size_t>(length));
  for (Char& c : key) c = AsciiUpper(c);
  auto it = fWords.find(key);
  return it == fWords.end() ? fallback : it->second;
}

void TSynHighlighterAttributes::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TSynHighlighterAttributes*>(source);
  if (!src) {
    inherited::Assign(source);
    return;
  }
  // The names stay as they are; listeners are told once, even when nothing differed.
  fBackground = src->fBackground;
  fForeground = src->fForeground;
  fStyle = src->fStyle;
  if (OnChange) OnChange(this);
}

TSynCustomHighlighter::~TSynCustomHighlighter() {
  for (TSynHighlighterAttributes* a : fAttributes) FreeObj(a);
}

TSynHighlighterAttributes* TSynCustomHighlighter::AddAttribute(TSynHighlighterAttributes* attr) {
  fAttributes.push_back(attr);
  attr->OnChange = TNotifyEvent(this, &TSynCustomHighlighter::DefHighlightChange);
  return attr;
}

void TSynCustomHighlighter::SetLine(const String& line, Integer lineNumber) {
  fLine = line;
  fLineNumber = lineNumber;
  fRun = 0;
  fTokenPos = 0;
  fEol = false;
  // Must come last: it scans from the state reset above.
  Next();
}

bool TSynCustomHighlighter::StartToken() {
  fTokenPos = fRun;
  if (fRun >= static_cast<Integer>(fLine.size())) {
    fEol = true;
    return false;
  }
  return true;
}

bool TSynCustomHighlighter::IsIdentChar(Char c) const {
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFD);
}

bool TSynCustomHighlighter::IsWordBreakChar(Char c) const { return !IsIdentChar(c); }

void TSynCustomHighlighter::DefHighlightChange(TObject* sender) {
  // Iterates over a copy, so a listener may hook or unhook during the call without invalidating
  // the loop.
  std::vector<TNotifyEvent> hooks = fChangeHooks;
  for (const TNotifyEvent& e : hooks) e(this);
}

void TSynCustomHighlighter::UnhookAttrChangeEvent(TNotifyEvent event) {
  fChangeHooks.erase(std::remove(fChangeHooks.begin(), fChangeHooks.end(), event), fChangeHooks.end());
}
