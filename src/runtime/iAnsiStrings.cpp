#include "runtime/iAnsiStrings.h"

#include "sys/system/Encoding.h"

// Nothing restores the previous page at finalisation.
void InitializeAnsiStrings() { SetDefaultSystemCodePage(1250); }
