// The caret's blink of the layer's edits and of a combo box's edit part.
#pragma once

#include "sys/vcl/win/WinApi.h"

// Focused edits draw their caret on a real display; headless only while a test turns this on
// (the blink would make pictures depend on time).
void SetHeadlessCaret(bool on);
// The system's caret blink time in milliseconds.
Cardinal CaretBlinkTime();

// An edit's caret blink: a timer of the window's own thread that stops with the focus.
class TCaretBlink {
 public:
  bool On() const { return fOn; }
  // Drawn now: in its shown half, focused, and headless only while a test asks.
  bool Drawn(bool focused) const;
  // Shows the caret at once and starts the blink over on the timer window.
  void Restart(HWND timer);
  void Stop(HWND timer);
  // A timer message: true when it was the blink's (the caret flips, or stops while `keep` is false).
  bool Tick(HWND timer, WPARAM id, bool keep);

 private:
  bool fOn = false;
};
