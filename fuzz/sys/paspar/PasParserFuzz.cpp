// The Pascal-syntax parser over any bytes taken as UTF-16 source, with and without the
// implementation part: no crash, no hang, no unbounded recursion, and the parse ends at
// the end of the text or at a program's final "end.".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "sys/paspar/PasParser.h"
#include "sys/system/Streams.h"

namespace {
// Every grammar position passes through, so that a descendant's view of the rules is fuzzed.
class TCounting : public TPasParser {
 public:
  long Hooks = 0;

 protected:
  void Next() override {
    TPasParser::Next();
    ++Hooks;
  }
  void TypeIdentifier() override {
    ++Hooks;
    TPasParser::TypeIdentifier();
  }
  void ClassType() override {
    ++Hooks;
    TPasParser::ClassType();
  }
};
}  // namespace

PM_FUZZ_TARGET(fuzz_pascal_parser) {
  if (size < 1 || size > 1 << 16) return 0;
  TMemoryStream stream;
  stream.Write(data + 1, static_cast<Int64>(size - 1));
  stream.SetPosition(0);
  TCounting p;
  p.SetInterfaceOnly(data[0] & 1);
  long messages = 0;
  p.OnMessage = [&messages](const String&, Integer, Integer) { ++messages; };
  p.Run(&stream);
  if (!p.Lexer().AtEnd() && p.Lexer().Token().Text != u".") {
    std::fprintf(stderr, "the parse stopped before the end of the text\n");
    std::abort();
  }
  return 0;
}
