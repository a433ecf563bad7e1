// The platform's 8-bit texts are in code page 1250; one conversion path serves them all.
#include "sys/system/Encoding.h"
#include "sys/system/Strings.h"

String AnsiToString(std::string_view bytes) { return TEncoding::ANSI()->GetString(bytes.data(), bytes.size()); }

AnsiString StringToAnsi(StringView s) {
  TBytes b = TEncoding::ANSI()->GetBytes(s);
  return AnsiString(b.begin(), b.end());
}
