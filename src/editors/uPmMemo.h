// The platform's memo: text put in at the caret without the clipboard.
#pragma once

#include "editors/uNCLMemo.h"

class TPmMemo : public TNCLMemo {
  PM_CLASS(TPmMemo, TNCLMemo)
 public:
  explicit TPmMemo(TComponent* owner = nullptr) : TNCLMemo(owner) {}
  // Replaces the selection (or inserts at the caret) and puts the caret behind the text. A
  // read-only memo, or one whose link refuses edit mode, is left unchanged, so that a value
  // kept read-only by data protection cannot be written this way.
  void PasteText(const String& AText);
};

void InitializePmMemo();
void FinalizePmMemo();
