// A character beyond the first plane typed on the keyboard: two character messages, the high
// half first. Key handlers that judge or search a typed character look at both at the high one.
#pragma once

#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

// The low half waiting behind a typed high half (0 when none waits). Taking it removes it from
// the queue, so that a pair refused or consumed at its high half leaves no half behind.
inline Char PendingLowHalf(HWND wnd, Char key, bool take = false) {
  MSG next{};
  if (!IsHighHalf(key) || !PeekMessage(&next, wnd, WM_CHAR, WM_CHAR, PM_NOREMOVE)) return 0;
  const auto low = static_cast<Char>(next.wParam);
  if (!IsLowHalf(low)) return 0;
  if (take) PeekMessage(&next, wnd, WM_CHAR, WM_CHAR, PM_REMOVE);
  return low;
}

// Whether a typed low half is the second of a pair whose high half the edit `wnd` took and
// holds for it; a low half alone is a character of its own, to be judged as any other.
inline bool CompletesHeldPair(HWND wnd, Char key) {
  TNativeState n;
  return IsLowHalf(key) && wnd && GetNativeState(wnd, &n) && n.PendingHalf;
}

// Adds a typed character to a type-to-search text of at most `limit` units, pairs whole: a
// high half waits at the end for its low one, and is added only with room for both. True when
// the text ends on a whole character, ready to search.
inline bool AddTypedChar(String& text, Char key, size_t limit) {
  const bool waiting = !text.empty() && IsHighHalf(text.back());
  if (IsLowHalf(key)) {
    if (!waiting) return false;  // a low half without its high one
    text += key;
    return true;
  }
  if (waiting) text.pop_back();  // its low half never came
  if (text.size() + (IsHighHalf(key) ? 2 : 1) <= limit) text += key;
  return !IsHighHalf(key);
}
