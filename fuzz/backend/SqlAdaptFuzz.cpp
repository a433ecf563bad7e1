// Outside SQL text through the multi-dialect adaptation and the collation macros, for each
// database server kind.
#include <cstddef>
#include <cstdint>

#include "backend/uDBFunc.h"
#include "common/FuzzTarget.h"
#include "sys/system/Strings.h"

PM_FUZZ_TARGET(fuzz_backend_sqladapt) {
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  for (Byte kind = 0; kind <= 2; ++kind) {
    // Without marks the text comes out as it went in, less its empty lines.
    const String adapted = AdaptSQLToDatabaseType(text, true, kind);
    if (kind != 1 && text.find_first_of(u"#/\r\n") == String::npos && adapted != text) __builtin_trap();
    (void)AdaptSQLToDatabaseType(text, false, kind);
    (void)ReplaceCollationMacros(text, kind, CFxLocalization::lkCzech);
    (void)ReplaceCollationMacros(text, kind, CFxLocalization::lkSwitzer);
  }
  return 0;
}
