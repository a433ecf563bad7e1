#include "sys/vcl/ctl/Mask.h"

#include <algorithm>

#include "sys/system/FormatSettings.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EDBEditError)
PM_CLASS_IMPL(TCustomMaskEdit)
PM_CLASS_IMPL(TMaskEdit)

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const String& value) {
  if (fEditMask == value && (value.empty() || IsMasked())) return;
  const String old = IsMasked() ? MaskedText() : Text();
  fEditMask = value;
  fPlaces.clear();
  fSaveLiterals = true;
  fBlank = u'_';
  // The fields: the mask, then (after unescaped ";") save-literals and the blank character.
  String mask;
  size_t i = 0;
  for (; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size()) {
      mask += value.substr(i, 2);
      ++i;
      continue;
    }
    if (value[i] == u';') break;
  }
  mask = value.substr(0, i);
  if (i < value.size()) {
    String rest = value.substr(i + 1);
    auto semi = rest.find(u';');
    String save = rest.substr(0, semi);
    fSaveLiterals = save != u"0";
    // A control character as blank would cut the window text short.
    if (semi != String::npos && semi + 1 < rest.size() && rest[semi + 1] >= u' ') fBlank = rest[semi + 1];
  }
  for (size_t k = 0; k < mask.size(); ++k) {
    Char c = mask[k];
    switch (c) {
      case u'!':
      case u'>':
      case u'<':
        break;
      case u'\\':
        if (k + 1 < mask.size()) fPlaces.push_back({0, mask[++k]});
        break;
      case u'0':
      case u'9':
      case u'#':
        fPlaces.push_back({c, 0});
        break;
      case u'/':
        fPlaces.push_back({0, FormatSettings().DateSeparator});
        break;
      case u':':
        fPlaces.push_back({0, FormatSettings().TimeSeparator});
        break;
      default:
        fPlaces.push_back({0, c});
        break;
    }
  }
  for (TPlace& p : fPlaces)
    if (!p.Kind && p.Literal < u' ') p.Literal = u' ';
  SetMaxLength(IsMasked() ? static_cast<Integer>(fPlaces.size()) : 0);
  if (IsMasked())
    SetMaskedText(old);
  else
    SetText(old);
}

bool TCustomMaskEdit::Accepts(const TPlace& place, Char ch) const {
  switch (place.Kind) {
    case u'0':
      return IsDigit(ch);
    case u'9':
      return IsDigit(ch) || ch == u' ';
    case u'#':
      return IsDigit(ch) || ch == u' ' || ch == u'+' || ch == u'-';
    default:
      return false;
  }
}

String TCustomMaskEdit::Filled(const String& chars) const {
  String text;
  size_t next = 0;
  for (const TPlace& p : fPlaces) {
    if (!p.Kind) {
      text += p.Literal;
      continue;
    }
    Char c = next < chars.size() ? chars[next++] : fBlank;
    text += (c == u' ' || !Accepts(p, c)) ? fBlank : c;
  }
  return text;
}

String TCustomMaskEdit::EditText() { return Text(); }

String TCustomMaskEdit::EditPlaces(const String& value) const {
  String chars;
  for (size_t i = 0; i < fPlaces.size(); ++i)
    if (fPlaces[i].Kind) chars += i < value.size() && value[i] != fBlank ? value[i] : u' ';
  return chars;
}

String TCustomMaskEdit::TextPlaces(const String& value) const {
  // With the literals, the value's positions are the mask's; without them, its characters
  // fill the places in order.
  if (!fSaveLiterals) return value;
  String chars;
  for (size_t i = 0; i < fPlaces.size(); ++i)
    if (fPlaces[i].Kind) chars += i < value.size() ? value[i] : u' ';
  return chars;
}

String TCustomMaskEdit::Formatted(const String& value) const {
  // A value in the mask's shape (every literal in its place) is a window text, place for
  // place; any other is read as Text.
  bool shaped = value.size() == fPlaces.size();
  for (size_t i = 0; shaped && i < fPlaces.size(); ++i) shaped = fPlaces[i].Kind || value[i] == fPlaces[i].Literal;
  return Filled(shaped ? EditPlaces(value) : TextPlaces(value));
}

void TCustomMaskEdit::SetEditText(const String& value) {
  if (!IsMasked()) return SetText(value);
  // Typed places come from the same positions; anything that does not fit is blank.
  SetText(Filled(EditPlaces(value)));
}

String TCustomMaskEdit::MaskedText() {
  if (!IsMasked()) return Text();
  const String edit = EditText();
  String text;
  for (size_t i = 0; i < fPlaces.size() && i < edit.size(); ++i) {
    if (!fPlaces[i].Kind) {
      if (fSaveLiterals) text += fPlaces[i].Literal;
      continue;
    }
    text += edit[i] == fBlank ? u' ' : edit[i];
  }
  return text;
}

void TCustomMaskEdit::SetMaskedText(const String& value) {
  if (!IsMasked()) return SetText(value);
  SetText(Filled(TextPlaces(value)));
}

void TCustomMaskEdit::WMSetText(TMessage& msg) {
  if (!IsMasked()) return VCL_INHERITED(msg);
  // A text set by code takes the mask's shape, as typing would give it.
  const String value = Formatted(msg.LParam ? String(reinterpret_cast<const Char*>(msg.LParam)) : String());
  // The shaped text lives for this call only: the message gets its own text back after it.
  TValueRollback<LPARAM> shaped(msg.LParam, reinterpret_cast<LPARAM>(value.c_str()));
  VCL_INHERITED(msg);
}

Integer TCustomMaskEdit::NextEditable(Integer pos, bool forward) const {
  const auto n = static_cast<Integer>(fPlaces.size());
  // A caret outside the places (text put around the mask) starts from their nearest end.
  if (forward) {
    pos = std::max(pos, 0);
    while (pos < n && !fPlaces[static_cast<size_t>(pos)].Kind) ++pos;
    return pos;
  }
  pos = std::min(pos, n - 1);
  while (pos >= 0 && !fPlaces[static_cast<size_t>(pos)].Kind) --pos;
  return pos;
}

void TCustomMaskEdit::CheckCursor() {
  if (!IsMasked() || !HandleAllocated()) return;
  Integer pos = NextEditable(SelStart(), true);
  if (pos >= static_cast<Integer>(fPlaces.size())) pos = NextEditable(static_cast<Integer>(fPlaces.size()) - 1, false) + 1;
  if (pos != SelStart() || SelLength() > 1) SendMessage(Handle(), EM_SETSEL, pos, pos);
}

String TCustomMaskEdit::ShapedText() {
  String edit = EditText();
  if (edit.size() == fPlaces.size()) return edit;
  // Text set around the mask (undo, plain messages) is brought back to its shape.
  SetEditText(edit);
  return EditText();
}

Char TCustomMaskEdit::Emptied(Integer place) const {
  return fPlaces[static_cast<size_t>(place)].Kind ? fBlank : fPlaces[static_cast<size_t>(place)].Literal;
}

Integer TCustomMaskEdit::Blank(Integer from, Integer to) {
  String edit = ShapedText();
  // The places end the range: a selection of text put around the mask may outrun them.
  const auto end = static_cast<Integer>(std::min(edit.size(), fPlaces.size()));
  from = std::clamp(from, 0, end);
  to = std::clamp(to, from, end);
  // A pair set around the mask goes whole: both halves leave their places.
  from = PointStart(edit, from);
  if (SplitsPair(edit, to)) ++to;
  for (Integer i = from; i < to && i < end; ++i)
    if (fPlaces[i].Kind || IsHighHalf(edit[i]) || IsLowHalf(edit[i])) edit[i] = Emptied(i);
  SetText(edit);
  return from;
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked()) return;
  const String edit = EditText();
  for (size_t i = 0; i < fPlaces.size(); ++i)
    if (fPlaces[i].Kind == u'0' && (i >= edit.size() || !IsDigit(edit[i]))) {
      if (HandleAllocated()) SendMessage(Handle(), EM_SETSEL, i, i);
      throw EDBEditError(u"Invalid input value.  Use escape key to abandon changes");
    }
}

void TCustomMaskEdit::Reset() {
  if (!Modified()) return;
  SetText(fOldValue);
  SetModified(false);
}

void TCustomMaskEdit::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  if (!IsMasked() || key == 0) return;
  if (key == VK_ESCAPE && shift == 0 && Modified()) {
    Reset();
    key = 0;
    return;
  }
  if (key != VK_DELETE && key != VK_BACK) return;
  // Deleting blanks places instead of closing up the text.
  if (ReadOnly() || !EditCanModify()) {
    key = 0;
    return;
  }
  Integer start = SelStart(), length = SelLength();
  if (length == 0) {
    if (key == VK_BACK) {
      start = NextEditable(start - 1, false);
      if (start < 0) {
        key = 0;
        return;
      }
    }
    length = 1;
  }
  start = Blank(start, start + length);
  SetModified(true);
  SendMessage(Handle(), EM_SETSEL, start, start);
  key = 0;
}

void TCustomMaskEdit::KeyPress(Char& key) {
  inherited::KeyPress(key);
  if (!IsMasked() || key == 0) return;
  // No place takes a character beyond the first plane: its high half is refused for the pair
  // (one beep) and its low half goes with it.
  if (key >= 32 && !IsLowHalf(key)) TypeChar(key);
  key = 0;  // backspace was done on the key down; other control characters do nothing
}

bool TCustomMaskEdit::TypeChar(Char ch) {
  const Integer pos = NextEditable(SelStart(), true);
  if (ReadOnly() || !EditCanModify() || pos >= static_cast<Integer>(fPlaces.size()) || !Accepts(fPlaces[pos], ch)) {
    MessageBeep(0);
    return false;
  }
  // The character overwrites its place; the caret goes to the next editable one.
  if (SelLength() > 1) Blank(SelStart(), SelStart() + SelLength());
  String edit = ShapedText();
  if (pos >= static_cast<Integer>(edit.size())) return false;
  // Half a pair set around the mask does not stay behind.
  if (SplitsPair(edit, pos)) edit[pos - 1] = Emptied(pos - 1);
  if (SplitsPair(edit, pos + 1)) edit[pos + 1] = Emptied(pos + 1);
  edit[pos] = ch == u' ' ? fBlank : ch;
  SetText(edit);
  SetModified(true);
  const Integer next = NextEditable(pos + 1, true);
  SendMessage(Handle(), EM_SETSEL, next, next);
  return true;
}

void TCustomMaskEdit::CMEnter(TMessage& msg) {
  KeepOldValue();
  VCL_INHERITED(msg);
  if (IsMasked() && !AutoSelect()) CheckCursor();
}

void TCustomMaskEdit::WMLButtonUp(TMessage& msg) {
  VCL_INHERITED(msg);
  if (IsMasked() && SelLength() == 0) CheckCursor();
}

void TCustomMaskEdit::CMExit(TMessage& msg) {
  if (IsMasked() && Modified()) ValidateEdit();
  VCL_INHERITED(msg);
}

void TCustomMaskEdit::WMPaste(TMessage& msg) {
  if (!IsMasked()) return VCL_INHERITED(msg);
  if (ReadOnly() || !EditCanModify() || !OpenClipboard(Handle())) return;
  String text;
  GetClipboardData(CF_UNICODETEXT, text);
  CloseClipboard();
  if (auto nul = text.find(u'\0'); nul != String::npos) text.resize(nul);
  // Each pasted character is typed at the caret; the first refused one ends the paste.
  for (Char c : text)
    if (!TypeChar(c)) break;
}

void TCustomMaskEdit::WMCut(TMessage& msg) {
  if (!IsMasked()) return VCL_INHERITED(msg);
  Perform(WM_COPY);
  Perform(WM_CLEAR);
}

void TCustomMaskEdit::WMClear(TMessage& msg) {
  if (!IsMasked()) return VCL_INHERITED(msg);
  if (ReadOnly() || !EditCanModify() || SelLength() == 0) return;
  const Integer start = Blank(SelStart(), SelStart() + SelLength());
  SetModified(true);
  SendMessage(Handle(), EM_SETSEL, start, start);
}

void TCustomMaskEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_ENTER, TCustomMaskEdit::CMEnter),
                                          PM_MESSAGE(CM_EXIT, TCustomMaskEdit::CMExit),
                                          PM_MESSAGE(WM_PASTE, TCustomMaskEdit::WMPaste),
                                          PM_MESSAGE(WM_CUT, TCustomMaskEdit::WMCut),
                                          PM_MESSAGE(WM_CLEAR, TCustomMaskEdit::WMClear),
                                          PM_MESSAGE(WM_SETTEXT, TCustomMaskEdit::WMSetText),
                                          PM_MESSAGE(WM_LBUTTONUP, TCustomMaskEdit::WMLButtonUp)});
}

void InitializeMask() {
  TCustomMaskEdit::RegisterMessages();
  using M = TCustomMaskEdit;
  RegisterPublishedProperties(M::StaticClass(), {PublishedProperty<M>(u"EditMask", &M::EditMask, &M::SetEditMask)});
  RegisterPublishedProperties(TMaskEdit::StaticClass(), {});
  RegisterClass(TCustomMaskEdit::StaticClass());
  RegisterComponentClass<TMaskEdit>();
}

void FinalizeMask() {
  for (TClass c : {TMaskEdit::StaticClass(), TCustomMaskEdit::StaticClass()}) {
    UnregisterMessageHandlers(c);
    UnregisterPublishedProperties(c);
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
