// Outside text through the core helpers' readers: dot floats, compact and short dates,
// date-interval lists and token splitting.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Exceptions.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

// Decodes the input as UTF-8 once and hands the same string to each helper in turn. Only the
// interval check and YYYYMMDDToDate may raise EConvertError; an exception from another call
// escapes the target.
PM_FUZZ_TARGET(fuzz_core_func) {
  String s = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)uCoreFunc::StrDotToFloat(s);
  (void)uCoreFunc::CompactStrToDate(s);
  TDateTime d;
  (void)CFxDate::TryStrToDate(s, d);
  (void)CFxDate::TryStrToDateTime(s, d);
  TOwned<TStringList> list(New<TStringList>());
  list->SetText(s);
  try {
    (void)CFxDate::CheckIntervalsState(list.get());
  } catch (const EConvertError&) {
  }
  try {
    (void)CFxDate::YYYYMMDDToDate(s);
  } catch (const EConvertError&) {
  }
  CFxString::TokensToList(s, u";, ", list.get(), true);
  // Positions count from 1, so empty text skips the loop; otherwise it ends only if NextPart moves
  // pos past the length.
  Integer pos = 1;
  while (pos <= Length(s)) (void)uCoreFunc::NextPart(s, u";", pos);
  (void)CFxString::AnsiSearchTokensInText(s, s);
  return 0;
}
