// Clipboard access that rides out a clipboard held open for a moment by someone else.
#pragma once

#include <functional>

#include "sys/system/Exceptions.h"

PM_DECLARE_EXCEPTION(EClipboard, Exception, u"")

class Utils {
 public:
  Utils() = delete;
  // Runs AProc up to 6 times, pausing 100 ms after each clipboard failure; when all runs fail,
  // raises EClipboard with the last failure and who blocks or owns the clipboard. Any other
  // exception of AProc passes at once.
  static void DoClipboard(const std::function<void()>& AProc);
  // Who blocks the clipboard and who owns it, two lines; empty when asking fails.
  static String ClipboardDiagnosis();
  // Blocks the GUI thread; on a test's virtual clock the time moves on instead.
  static void Pause(Cardinal AMilliseconds);
};
