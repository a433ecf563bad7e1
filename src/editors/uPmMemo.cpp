/*
 * Splices text into the memo by rebuilding its whole text around the selection, and registers the
 * class with its style hook.
 */
#include "editors/uPmMemo.h"

PM_CLASS_IMPL(TPmMemo)

void TPmMemo::PasteText(const String& AText) {
  if (ReadOnly()) return;
  if (Bound() && !fDataLink->Edit()) return;
  const String text = Text();
  // Both values are clamped to the text: in "abcdef", start 2 and length 10 become 2 and 4, so
  // pasting "XY" gives "abXY" with the caret at 4.
  const std::size_t start = std::min<std::size_t>(std::max(SelStart(), 0), text.size());
  const std::size_t length = std::min<std::size_t>(std::max(SelLength(), 0), text.size() - start);
  SetText(text.substr(0, start) + AText + text.substr(start + length));
  SetSelStart(static_cast<Integer>(start + AText.size()));
  SetSelLength(0);
}

void InitializePmMemo() {
  RegisterClass(TPmMemo::StaticClass());
  TCustomStyleEngine::RegisterStyleHook(TPmMemo::StaticClass(), TNCLCustMemoStyleHook::StaticClass());
}

void FinalizePmMemo() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmMemo::StaticClass(), TNCLCustMemoStyleHook::StaticClass());
  UnRegisterClass(TPmMemo::StaticClass());
}
