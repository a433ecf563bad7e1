#include "editors/Core.System.h"

#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(EClipboard)

namespace {
constexpr Integer MaxRetries = 5;
constexpr Cardinal RetryPauseMs = 100;

// The file of the window's process, as people of this machine know it; every window here is
// one of our own process, whose file is the host program's.
String ProcessFileName(HWND AWnd) {
  Cardinal process = 0;
  GetWindowThreadProcessId(AWnd, &process);
  if (process == 0 || process != os::GetCurrentProcessId()) return String();
  return ShownPath(os::GetExecutableFileName());
}

// The layer keeps the handle of the window that opened or owns the clipboard; a handle whose
// window is gone cannot be asked about, which the system reports as an invalid window handle.
bool LookupFailed(HWND AWnd, String& AReason) {
  if (!AWnd || IsWindow(AWnd)) return false;
  AReason = u"Neplatný popisovač okna.";
  return true;
}

String BlockingText() {
  HWND wnd = GetOpenClipboardWindow();
  String reason;
  if (LookupFailed(wnd, reason)) return Format(u"Nepodařilo se získat handle blokující schránku (%0:s)", {reason});
  if (!wnd) return u"Schránka není blokována";
  return Format(u"Schránku blokuje okno: %0:s (hwnd $%1:x, proces %2:s)",
                {GetClassName(wnd), static_cast<Int64>(wnd), ProcessFileName(wnd)});
}

String OwnerText() {
  HWND wnd = GetClipboardOwner();
  String reason;
  if (LookupFailed(wnd, reason)) return Format(u"Nepodařilo se získat vlastníka schránky (%0:s)", {reason});
  if (!wnd) return u"Schránka nemá vlastníka";
  return Format(u"Vlastník schránky: %0:s (hwnd $%1:x)", {ProcessFileName(wnd), static_cast<Int64>(wnd)});
}
}  // namespace

void Utils::Pause(Cardinal AMilliseconds) {
  if (VirtualClockActive())
    AdvanceVirtualClock(AMilliseconds);
  else
    TThread::Sleep(AMilliseconds);
}

String Utils::ClipboardDiagnosis() {
  try {
    return u"\r\n" + BlockingText() + u"\r\n" + OwnerText();
  } catch (const Exception&) {
    return String();
  }
}

void Utils::DoClipboard(const std::function<void()>& AProc) {
  String lastMessage;
  for (Integer attempt = 0;;) {
    try {
      AProc();
      return;
    } catch (const EClipboardException& e) {
      lastMessage = e.Message();
    }
    if (++attempt > MaxRetries) break;
    Pause(RetryPauseMs);
  }
  throw EClipboard(Format(u"Chyba při přístupu ke schránce: %0:s%1:s",
                          {String(u"\r\n") + lastMessage, ClipboardDiagnosis()}));
}
