// Outside bytes through the value-carrying string list: loading a stream in any of its
// encodings, and the comma and delimited texts read back and forth.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/Strings.h"

PM_FUZZ_TARGET(fuzz_generics_strings) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  TBytesStream stream(TBytes(data, data + size));
  list->LoadFromStream(&stream);
  String text = list->GetTextStr();
  list->SetCommaText(text);
  String comma = list->GetCommaText();
  // The comma text reads back as the same strings.
  auto again = CFxCollectionsFactory<Integer>::NewStrings();
  again->SetCommaText(comma);
  if (again->GetCommaText() != comma) __builtin_trap();
  list->SetStrictDelimiter(true);
  list->SetDelimiter(size > 0 ? static_cast<Char>(data[0]) : u';');
  list->SetDelimitedText(text);
  (void)list->GetDelimitedText();
  list->SetSorted(true);
  (void)list->IndexOf(text);
  return 0;
}
