// The SQL highlighter under the platform's names, for forms to assign to the code editor.
// Kept apart: the highlighter's token kinds share names with the property kinds.
#pragma once

#include "sys/vcl/packs/SynHighlighterSQL.h"

class TNALSynSQLSyn : public TSynSQLSyn {
  PM_CLASS(TNALSynSQLSyn, TSynSQLSyn)
 public:
  explicit TNALSynSQLSyn(TComponent* owner = nullptr) : TSynSQLSyn(owner) {}
};

class TPmSynSQLSyn : public TNALSynSQLSyn {
  PM_CLASS(TPmSynSQLSyn, TNALSynSQLSyn)
 public:
  explicit TPmSynSQLSyn(TComponent* owner = nullptr) : TNALSynSQLSyn(owner) {}
};

void InitializePmSynSQLSyn();
void FinalizePmSynSQLSyn();
