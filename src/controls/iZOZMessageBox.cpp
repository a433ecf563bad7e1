/*
 * Maps the class's own message kinds, button sets and options onto system message box flags and
 * shows the box on the main thread. The public methods end up in Show, which lets the given form
 * put another parent in its place, and then in DoShow, which prepares text, flags and owner. A
 * parent is a real form, nil or a sentinel, so the pointer must be screened with
 * IsParentFormSentinel before any member of it is called. While the log is active, both stages
 * write nested sections around the caption, text and result.
 */
#include "controls/iZOZMessageBox.h"

#include "appservices/iAppContextGlobal.h"
#include "appservices/iInteractiveACe.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogKinds.h"
#include "controls/iNCLDialogs.h"
#include "runtime/iZOZSystem.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/system/ScopeExit.h"

const Char* const rsMsgBoxCopyTip = u"Tip: Víte, že text hlášení je možné zkopírovat do schránky pomocí Ctrl+C?";

namespace {
// Underlined letters that do not clash: A, V and P answer alone and with Alt.
const Char* const rsMsgBoxYes = u"&Ano";
const Char* const rsMsgBoxYesAll = u"Ano &vše";
const Char* const rsMsgBoxAbort = u"&Přerušit";

// An inactive log is answered as null too, so callers need only the null test.
TPmCustomLog* MessageBoxLog() {
  TPmCustomLog* log = ModalWindowsLog();
  return log && log->GetActive() ? log : nullptr;
}

// Enters a monitor section now and leaves it when the scope ends.
[[nodiscard]] auto SectionForScope(const Char* AText) {
  // The log is fetched once and captured, so the section is left in the log that it was entered
  // in, even if that log's active state changes meanwhile. AText is captured as a bare pointer and
  // must outlive the scope; the callers pass literals.
  TPmCustomLog* log = MessageBoxLog();
  if (log) log->EnterSection(AText, logInfo);
  return TScopeExit([log, AText] {
    if (log) log->LeaveSection(AText, logInfo);
  });
}

UINT IconFlag(ZOZMessageBox::TMsgDlgType AType) {
  switch (AType) {
    case ZOZMessageBox::mdError:
    case ZOZMessageBox::mdStop: return MB_ICONHAND;
    case ZOZMessageBox::mdConfirm: return MB_ICONQUESTION;
    case ZOZMessageBox::mdInformation: return MB_ICONASTERISK;
    default: return MB_ICONEXCLAMATION;
  }
}

UINT ButtonFlag(ZOZMessageBox::TMsgDlgButtons AButtons) {
  switch (AButtons) {
    case ZOZMessageBox::mdbOkCancel: return MB_OKCANCEL;
    case ZOZMessageBox::mdbRetryCancel: return MB_RETRYCANCEL;
    case ZOZMessageBox::mdbYesNo: return MB_YESNO;
    // The yes-to-all set borrows the three standard buttons, so its callers receive IDNO for "yes
    // to all" and IDCANCEL for the abort button.
    case ZOZMessageBox::mdbYesNoCancel:
    case ZOZMessageBox::mdbYesYesAllCancel: return MB_YESNOCANCEL;
    case ZOZMessageBox::mdbAbortRetryIgnore: return MB_ABORTRETRYIGNORE;
    default: return MB_OK;
  }
}

// Counts buttons from 1; 0, as ShowMessage passes, and values outside 2..4 select the first
// button.
UINT DefaultFlag(Integer ADefault) {
  switch (ADefault) {
    case 2: return MB_DEFBUTTON2;
    case 3: return MB_DEFBUTTON3;
    case 4: return MB_DEFBUTTON4;
    default: return MB_DEFBUTTON1;
  }
}
}  // namespace

Integer ZOZMessageBox::Show(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                            Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, TCustomForm* AParentForm) {
  auto section = SectionForScope(u"ZOZMessageBox.Show");
  TCustomForm* parent = AParentForm;
  IPtr<IPmParentFormRedirect> redirect;
  // A sentinel is no object, so it must not reach the interface query. The test is repeated below
  // because the redirect may have replaced the pointer.
  if (parent && !IsParentFormSentinel(parent) && ObjSupports(parent, redirect))
    parent = redirect->RedirectParentForm(true);
  if (parent && !IsParentFormSentinel(parent))
    if (TPmCustomLog* log = MessageBoxLog()) log->WriteEventFmt(logInfo, u"ParentFormClass: %s", {parent->ClassName()});
  return DoShow(ACaption, AText, AType, AButtons, ADefault, AParams, AWithBeep, parent);
}

Integer ZOZMessageBox::ShowFmt(const String& ACaption, const String& AText, TOpenArray AArgs, TMsgDlgType AType,
                               TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams, bool AWithBeep,
                               TCustomForm* AParentForm) {
  return Show(ACaption, Format(AText, AArgs), AType, AButtons, ADefault, AParams, AWithBeep, AParentForm);
}

void ZOZMessageBox::ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType, bool AWithBeep,
                                TCustomForm* AParentForm) {
  Show(ACaption, AText, AType, mdbOk, 0, 0, AWithBeep, AParentForm);
}

void ZOZMessageBox::ShowSimpleMessage(const String& AText, TCustomForm* AParentForm) {
  ShowMessage(Application()->Title(), AText, mdInformation, false, AParentForm);
}

Integer ZOZMessageBox::DoShow(const String& ACaption, String AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                              Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, TCustomForm* AParentForm) {
  auto section = SectionForScope(u"ZOZMessageBox.DoShow");
  AsIntf<IPmInteractiveACe>(GetGlobalApplicationContext())->CheckCanShowWindow(ACaption + u" " + AText, nullptr);
  if (AType == mdError || AType == mdStop) {
    // The tip is set off by a blank line: "Chyba" gets two line breaks, a text that already ends
    // in one gets one more. The size test comes first because size() - 2 would wrap around on
    // shorter texts.
    if (AText.size() < 2 || AText.compare(AText.size() - 2, 2, u"\r\n") != 0) AText += u"\r\n";
    AText += String(u"\r\n") + rsMsgBoxCopyTip;
  }
  // The three groups use separate bits and can be joined: a question with Yes/No/Cancel and
  // default 2 gives 0x20 | 0x3 | 0x100 = 0x123.
  UINT flags = IconFlag(AType) | ButtonFlag(AButtons) | DefaultFlag(ADefault);
  if (AParams & Param(mdpHelp)) flags |= MB_HELP;
  if (AParams & Param(mdpSystemModal)) flags |= MB_SYSTEMMODAL;
  if (AWithBeep) GuiBackend().Beep();
  TPmCustomLog* log = MessageBoxLog();
  if (log) {
    log->WriteEventFmt(logInfo, u"Caption: %s", {ACaption});
    log->WriteEventFmt(logInfo, u"Text: %s", {AText});
  }
  // Windows cannot rename its buttons; our box takes the captions as data.
  std::map<Integer, String> captions;
  if (AButtons == mdbYesYesAllCancel) captions = {{IDYES, rsMsgBoxYes}, {IDNO, rsMsgBoxYesAll}, {IDCANCEL, rsMsgBoxAbort}};
  // A sentinel is passed on as a handle value. A real form gives 0 here, because its handle is
  // only read later, on the main thread.
  const HWND popupWnd = !AParentForm                       ? HWND{0}
                        : IsParentFormSentinel(AParentForm) ? reinterpret_cast<HWND>(AParentForm)
                                                            : HWND{0};
  Integer result = 0;
  CFxShowWindows::MessageBoxHandler(popupWnd, true);
  {
    // Runs on an exception as well, so the handler's true call is paired with a false one for the
    // same handle.
    TScopeExit atEnd([&] { CFxShowWindows::MessageBoxHandler(popupWnd, false); });
    // The box and the application window are the main thread's: one hand-over.
    ZOZThreadHelper::CallOnMainThread([&] {
      const HWND app = Application()->Handle();
      // Requires a visible application window, so the restore below cannot reveal one that was
      // hidden beforehand.
      const bool hideApp = IsWindowVisible(app) && AParentForm == ParentFormWithoutPopup;
      HWND owner = popupWnd;
      // Reading Handle may create the window, which then belongs to the creating thread, hence
      // inside the main-thread call.
      if (AParentForm && !IsParentFormSentinel(AParentForm)) owner = AParentForm->Handle();
      if (hideApp) CFxShowWindows::HideAppOnTaskBar(app);
      TScopeExit atEnd([&] {
        if (hideApp) {
        CFxShowWindows::ShowAppOnTaskBar(app);
        // SW_SHOWNA shows the window without activating it, so the focus stays where the closing
        // box left it.
        ShowWindow(app, SW_SHOWNA);
        }
      });
      result = CFxShowWindows::MessageBox(AText, ACaption, static_cast<Integer>(flags), owner, captions);
    });
  }
  if (log) log->WriteEventFmt(logInfo, u"Result: %d", {result});
  return result;
}
