#include "runtime/iZOZTypeCasts.h"

#include "sys/system/Strings.h"

UTF8String ZOZTypeCast::StringToUTF8String(const String& s) { return StringToUTF8(s); }
String ZOZTypeCast::UTF8StringToString(const UTF8String& s) { return UTF8ToString(s); }
