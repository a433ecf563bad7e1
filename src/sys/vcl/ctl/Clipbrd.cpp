/*
 * Text goes to and from the system clipboard through one process-wide object, created on demand
 * under a lock. Access is counted: the first Open takes the clipboard with the object's own
 * window, nested ones only count, and the last Close releases it. Reads and writes bracket
 * themselves this way, so callers open it only to group several calls.
 */
#include "sys/vcl/ctl/Clipbrd.h"

#include <mutex>

PM_CLASS_IMPL(EClipboardException)
PM_CLASS_IMPL(TClipboard)

namespace {
std::mutex gLock;
TClipboard* gClipboard = nullptr;
}  // namespace

void TClipboard::BeforeDestruction() {
  if (fOpenRefCount > 0) CloseClipboard();
  fOpenRefCount = 0;
  if (fHandle) DeallocateHWnd(fHandle);
  fHandle = 0;
  inherited::BeforeDestruction();
}

HWND TClipboard::Handle() {
  if (!fHandle) fHandle = AllocateHWnd(TWndMethod(this, &TClipboard::WndProc));
  return fHandle;
}

void TClipboard::WndProc(TMessage& msg) { msg.Result = DefWindowProc(fHandle, msg.Msg, msg.WParam, msg.LParam); }

void TClipboard::Open() {
  if (fOpenRefCount == 0) {
    if (!OpenClipboard(Handle())) throw EClipboardException(u"Cannot open clipboard");
    // A fresh session has emptied nothing yet; the first SetAsText in it must empty the clipboard,
    // later ones must not.
    fEmptied = false;
  }
  ++fOpenRefCount;
}

void TClipboard::Close() {
  if (fOpenRefCount == 0) return;
  if (--fOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  // Inside an outer Open this stays set, so a following SetAsText does not empty the clipboard
  // again.
  fEmptied = true;
  Close();
}

String TClipboard::AsText() {
  Open();
  String text;
  GetClipboardData(CF_UNICODETEXT, text);
  Close();
  // Text from another owner may carry anything: it ends at the first NUL.
  if (auto nul = text.find(u'\0'); nul != String::npos) text.resize(nul);
  return text;
}

void TClipboard::SetAsText(const String& value) {
  Open();
  if (!fEmptied) EmptyClipboard();
  fEmptied = true;
  SetClipboardData(CF_UNICODETEXT, value);
  Close();
}

TClipboard* Clipboard() {
  std::lock_guard g(gLock);
  if (!gClipboard) gClipboard = New<TClipboard>();
  return gClipboard;
}

TClipboard* SetClipboard(TClipboard* clipboard) {
  std::lock_guard g(gLock);
  TClipboard* old = gClipboard;
  gClipboard = clipboard;
  return old;
}

void InitializeClipbrd() { RegisterClass(TClipboard::StaticClass()); }

void FinalizeClipbrd() {
  // Detached first, so Clipboard() cannot hand out the object while it is being freed.
  TClipboard* c = SetClipboard(nullptr);
  FreeObj(c);
  ResetClipboardState();
  UnRegisterClass(TClipboard::StaticClass());
}
