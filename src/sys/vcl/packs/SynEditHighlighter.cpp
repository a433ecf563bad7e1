#include "sys/vcl/packs/SynEditHighlighter.h"

#include <algorithm>

PM_CLASS_IMPL(TSynHighlighterAttributes)
PM_CLASS_IMPL(TSynCustomHighlighter)

void TSynHighlighterAttributes::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TSynHighlighterAttributes*>(source);
  if (!src) {
    inherited::Assign(source);
    return;
  }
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
  std::vector<TNotifyEvent> hooks = fChangeHooks;
  for (const TNotifyEvent& e : hooks) e(this);
}

void TSynCustomHighlighter::UnhookAttrChangeEvent(TNotifyEvent event) {
  fChangeHooks.erase(std::remove(fChangeHooks.begin(), fChangeHooks.end(), event), fChangeHooks.end());
}
