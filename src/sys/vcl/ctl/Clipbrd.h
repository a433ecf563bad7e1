// The clipboard object over the clipboard calls. Opening fails while another owner holds the
// clipboard; the object then raises EClipboardException, which callers may retry.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Object.h"
#include "sys/vcl/win/NativeClasses.h"

PM_DECLARE_EXCEPTION(EClipboardException, Exception, u"")

class TClipboard : public TObject {
  PM_CLASS(TClipboard, TObject)
 public:
  TClipboard() = default;
  void BeforeDestruction() override;
  // Nests: only the outermost Open opens and the matching Close closes.
  void Open();
  void Close();
  void Clear();
  bool HasFormat(Word format) const { return IsClipboardFormatAvailable(format); }
  String AsText();
  void SetAsText(const String& value);
  // The window the clipboard is opened with (made on first use).
  HWND Handle();

 private:
  void WndProc(TMessage& msg);
  HWND fHandle = 0;
  Integer fOpenRefCount = 0;
  bool fEmptied = false;
};

// The process clipboard object, made on first use.
TClipboard* Clipboard();
// Replaces the process object (returns the previous one; the caller owns it).
TClipboard* SetClipboard(TClipboard* clipboard);

void InitializeClipbrd();
void FinalizeClipbrd();
