// An integer written to an element of a float array is kept as a typed float variable keeps it,
// whatever the float type's name.
#include "ScBuildFixture.h"

namespace {

class ScFloatElements : public ScBuild {
 protected:
  // What the program printed, line by line.
  std::vector<String> Lines(const String& source) {
    s->Clear();
    s->Lines()->SetText(source);
    EXPECT_TRUE(s->Compile()) << U8(s->ErrorMsg());
    s->Execute();
    std::vector<String> lines = host.log;
    host.log.clear();
    return lines;
  }
};

TEST_F(ScFloatElements, ReadBackAsTheVariableOfTheirType) {
  const struct {
    const Char* program;
    const Char* expected;  // what the variable and the element both print
  } cases[] = {
      {u"var v: Single; a: array[1..2] of Single; begin v := 16777217; a[1] := 16777217; Print(v); Print(a[1]) end.",
       u"16777217"},
      {u"var v: Currency; a: array[1..2] of Currency; begin v := 1; a[1] := 1; Print(v / 3); Print(a[1] / 3) end.",
       u"0,333333333333333"},
      {u"var v: Double; a: array[0..1, 0..1] of Double; begin v := 9007199254740993; a[1, 1] := 9007199254740993; "
       u"Print(v); Print(a[1, 1]) end.",
       u"9,00719925474099E15"},
  };
  for (const auto& c : cases) {
    const std::vector<String> lines = Lines(c.program);
    ASSERT_EQ(lines.size(), 2u) << U8(c.program);
    EXPECT_EQ(lines[0], c.expected) << U8(c.program);
    EXPECT_EQ(lines[1], lines[0]) << U8(c.program);
  }
}

}  // namespace
