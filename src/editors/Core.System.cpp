#include "editors/Core.System.h"

#include "sys/os/OsServices.h"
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

// The file of the window's process; every window here is one of our own process, whose file
// is the host program's.
String ProcessFileName(HWND AWnd) {
  Cardinal process = 0;
  GetWindowThreadProcessId(AWnd, &process);
  if (process == 0 || process != os::GetCurrentProcessId()) return String();
  return os::GetExecutableFileName();
}

String BlockingText() {
  HWND wnd = GetOpenClipboardWindow();
  if (!wnd) return u"Schránka není blokována";
  return Format(u"Schránku blokuje okno: %0:s (hwnd $%1:x, proces %2:s)",
                {GetClassName(wnd), static_cast<Int64>(wnd), ProcessFileName(wnd)});
}

String OwnerText() {
  HWND wnd = GetClipboardOwner();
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
