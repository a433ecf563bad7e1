/*
 * Writes Booleans as single letters and reads them back; empty text reads as false.
 */
#include "runtime/iZOZBools.h"

#include "sys/system/Strings.h"

bool ZOZBool::ToBool(const String& value) { return SameText(value, u"A"); }
String ZOZBool::ToStr(bool value) { return value ? u"A" : u"N"; }
