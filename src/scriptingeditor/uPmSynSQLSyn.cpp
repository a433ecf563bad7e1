/*
 * Registers the two SQL highlighter classes by name, and unregisters them in reverse order at
 * shutdown.
 */
#include "scriptingeditor/uPmSynSQLSyn.h"

PM_CLASS_IMPL(TNALSynSQLSyn)
PM_CLASS_IMPL(TPmSynSQLSyn)

void InitializePmSynSQLSyn() {
  RegisterClass(TNALSynSQLSyn::StaticClass());
  RegisterClass(TPmSynSQLSyn::StaticClass());
}

void FinalizePmSynSQLSyn() {
  UnRegisterClass(TPmSynSQLSyn::StaticClass());
  UnRegisterClass(TNALSynSQLSyn::StaticClass());
}
