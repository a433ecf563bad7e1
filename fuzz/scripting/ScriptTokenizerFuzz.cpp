// The script tokenizer over random text and random lexical settings, driven by random
// reads and position changes: no read raises or hangs, none moves the position past the
// end mark, and every "line:column" it reports names a place in the text that maps back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/FuzzTarget.h"
#include "scripting/uScParser.h"
#include "sys/system/Strings.h"

namespace {
void ScriptTokenizerCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

struct TInput {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

const char16_t* const HexPrefixes[] = {u"$", u"0x", u"&H", u""};
const char16_t* const Quotes[] = {u"'", u"\"", u"", u"`"};
const char16_t* const SkipChars[] = {u"", u"_", u"\\", u"\x01"};
const char16_t* const LineComments[] = {u"//", u"--", u"\r", u""};
const char16_t* const BlockComments[] = {u"{,}", u"(*,*)", u"/*,*/", u"", u"<#", u",x", u"\"a,b\" c"};
const char16_t* const Charsets[] = {u"_abcxyzABC0123456789", u"ab-", u"\u0100\u0161z", u""};

void CheckPosition(TscParser& p) {
  Integer pos = p.Position();
  if (pos < 1 || pos > p.Size() + 1) return;
  String xy = p.GetXYPosition();
  size_t colon = xy.find(u':');
  ScriptTokenizerCheck(colon != String::npos, "line:column form");
  Integer line = StrToInt(xy.substr(0, colon)), column = StrToInt(xy.substr(colon + 1));
  ScriptTokenizerCheck(line >= 1 && column >= 1, "line and column from 1");
  ScriptTokenizerCheck(p.GetPlainPosition({column, line}) == pos, "the position maps back");
}
}  // namespace

PM_FUZZ_TARGET(fuzz_script_tokenizer) {
  if (size > 1 << 16) return 0;
  TInput in{data, size};
  TscParser p;
  uint8_t flags = in.Byte();
  p.SetCaseSensitive(flags & 1);
  p.SetSpecStrChar(flags & 2);
  p.SetSkipEOL(flags & 4);
  p.SetSkipSpace(flags & 8);
  p.SetUseY(!(flags & 16));
  p.SetHexSequence(HexPrefixes[in.Byte() % 4]);
  p.SetStringQuotes(Quotes[in.Byte() % 4]);
  p.SetSkiPChar(SkipChars[in.Byte() % 4]);
  // A comment of the end mark's character must not reach past the text.
  uint8_t line = in.Byte();
  p.SetCommentLine1(line % 5 == 4 ? String(1, Char(0)) : String(LineComments[line % 5]));
  p.SetCommentLine2(LineComments[in.Byte() % 4]);
  p.SetCommentBlock1(BlockComments[in.Byte() % 7]);
  p.SetCommentBlock2(BlockComments[in.Byte() % 7]);
  if (flags & 32) p.ConstructCharset(Charsets[in.Byte() % 4]);
  if (flags & 64) p.Keywords()->Add(u"begin");
  size_t ops = in.Byte() % 64;
  std::vector<uint8_t> control(ops);
  for (auto& c : control) c = in.Byte();
  // The rest is the text: single bytes, or UTF-16 units for characters beyond Latin-1.
  String text;
  if (flags & 128) {
    while (in.n >= 2) text.push_back(static_cast<Char>(in.Byte() | (in.Byte() << 8)));
  } else {
    while (in.n > 0) text.push_back(in.Byte());
  }
  p.SetText(text);
  ScriptTokenizerCheck(p.Size() == static_cast<Integer>(text.size()), "size");
  for (uint8_t c : control) {
    Integer before = p.Position();
    switch (c % 10) {
      case 0: (void)p.GetWord(); break;
      case 1: (void)p.GetIdent(); break;
      case 2: (void)p.GetChar(); break;
      case 3: (void)p.GetString(); break;
      case 4: (void)p.GetNumber(); break;
      case 5: (void)p.GetEOL(); break;
      case 6: p.SkipSpaces(); break;
      case 7: (void)p.GetFRString(); break;
      // Also before the text and past its end mark: the reads must stay inside.
      case 8: p.SetPosition(static_cast<Integer>(c / 10) * static_cast<Integer>(text.size() + 4) / 20 - 2); break;
      default: (void)p.IsKeyWord(p.GetWord()); break;
    }
    Integer after = p.Position();
    if (c % 10 != 8) ScriptTokenizerCheck(after == before || (after >= 1 && after <= p.Size() + 1), "position inside the text");
    CheckPosition(p);
  }
  return 0;
}
