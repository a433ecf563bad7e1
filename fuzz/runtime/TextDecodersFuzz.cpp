// Outside bytes through the text decoders: code pages (1250, 852, 895, UTF-8,
// UTF-16, a multi-byte page), byte-order marks and string-list loading, delimited
// and comma texts, tokens and lenient Base64.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Encoding.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

PM_FUZZ_TARGET(fuzz_text_decoders) {
  TBytes bytes(data, data + size);
  try {
    for (TEncoding* e : {TEncoding::ANSI(), TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
      String s = e->GetString(bytes);
      (void)e->GetBytes(s);
    }
    for (Integer cp : {895, 852, 932}) {
      TOwned<TEncoding> e(ZOZEncoding::NewEncoding(cp));
      String s = e->GetString(bytes);
      (void)e->GetBytes(s);
    }
    String text = TEncoding::UTF8()->GetString(bytes);
    (void)ZOZBase64::DecodeBase64(text);
    (void)ZOZEncoding::CorrectToAnsiCharacters(text);
    (void)ZOZEncoding::RemoveDiacritics(text);

    TOwned<TStringList> list(New<TStringList>());
    TOwned<TBytesStream> stream(New<TBytesStream>(bytes));
    list->LoadFromStream(stream.get());
    list->SetCommaText(text);
    (void)list->CommaText();
    list->SetStrictDelimiter(size % 2 == 0);
    list->SetDelimitedText(text);
    ZOZToken::TokenToStrings(text, u',', list.get(), size % 3 == 0);
    ZOZString::TrapStrToStrings(text, u";", list.get());
    Integer count;
    (void)ZOZString::SearchReplace(text, u"a", u"bb", srAll | srWord, count);
    (void)ZOZString::Search(text, u"x", srWord, 1);
  } catch (const Exception&) {
    // A clear error of the system's own kind is an acceptable answer.
  }
  return 0;
}
