// The helper of the mixed functions that reads parameter trees; it stands with the
// trees because the run-time layer below cannot see them.
#pragma once

#include "persistence/uParams.h"

// Replaces every member's name in text by the member's text value (upper-cased by the
// locale when asked), ignoring case, pass after pass while a name still occurs. The
// passes are bounded by the member count + 1, which expands every chain of names that
// does not feed itself; a cycle stops there. Without params the text is returned.
String ReplaceNamesByParameters(const String& text, TPmParameters* params, bool upperCase);
