// Scripts on a thread with a small stack, as a host's may be: long chains of operators, deep
// nesting and endless recursion end in a result or in the system's own error.
#include "ScBuildFixture.h"
#include "runtime/uThreadFinalizers.h"

namespace {

// A host's small thread. The thread sanitizer keeps about 800 KB of its own state at the top of
// every thread's stack, so there the thread gets that much more to leave the script 512 KiB.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kSmallStack = 512 * 1024 + 1024 * 1024;
#else
constexpr size_t kSmallStack = 512 * 1024;
#endif

// Long chains of operators, deep nesting and endless recursion end in a result or in the
// system's own error also on a thread with a small stack, as a host's may be.
TEST_F(ScBuild, LongChainsAndDeepRecursionEndCleanlyOnASmallStack) {
  struct TCase {
    String source;
    String printed;  // the lines, or the start of the error's text
  };
  const String tooComplex = u"!Program too complex @";
  const String overflow = u"!Scripting callstack overflow(max ";
  const TCase cases[] = {
      {u"begin Print(" + Repeated(u"1", 10000, u" + ") + u") end.", u"10000"},
      {u"begin Print(" + Repeated(u"not ", 10000) + u"True) end.", u"True"},
      {u"begin Print(" + Repeated(u"- ", 10001) + u"1) end.", u"-1"},
      {u"begin Print(" + Repeated(u"'a'", 10000, u" + ") + u") end.", String(10000, u'a')},
      {u"var i: Integer; begin i := 1; Print(" + Repeated(u"i * 2", 5000, u" - ") + u" + 1) end.", u"-9995"},
      {u"begin Print(" + Repeated(u"not ", 100000) + u"True) end.", tooComplex},
      {u"begin Print(" + Repeated(u"1", 1000000, u"+") + u") end.", tooComplex},
      {u"begin Print(" + Repeated(u"(", 100000) + u"1" + Repeated(u")", 100000) + u") end.", tooComplex},
      {u"begin Print(" + Repeated(u"AddUp(", 100000) + u"1" + Repeated(u")", 100000) + u") end.", tooComplex},
      {u"begin " + Repeated(u"begin ", 100000) + Repeated(u"end ", 100000) + u"end.", tooComplex},
      {u"var b: Boolean; begin " + Repeated(u"if not b then ", 100000) + u"Print(1) end.", tooComplex},
      {u"function F(n: Integer): Integer; begin Result := F(n + 1) end; begin F(0) end.", overflow},
      {u"function F(n: Integer): Integer; begin Result := 1 + F(n + 1) * 2 end; begin Print(F(0)) end.", overflow},
  };
  RunOnThreadWithStack(kSmallStack, [&] {
    for (const TCase& c : cases) {
      s->Clear();
      const String out = RunToEnd(c.source);
      EXPECT_EQ(out.substr(0, c.printed.size()), c.printed) << U8(c.source.substr(0, 80));
      EXPECT_EQ(GetScriptingContext()->FrameStackTop(), -1) << U8(c.source.substr(0, 80));
    }
    CallThreadFinalizeProcs();
  });
}

// A program built where the stack is large runs on a small one: nesting that the source's
// grammar would not allow (a stored document) ends in a result or in the stack's error.
TEST_F(ScBuild, DeepStoredProgramsRunOnASmallStack) {
  const String overflow = u"!Scripting callstack overflow(max ";
  const String il[] = {
      Repeated(u"<trystmt pos=\"1:1\">", 990) + PrintOf(Num(u"1")) + Repeated(u"<finallystmt/></trystmt>", 990),
      PrintOf(u"<expr pos=\"1:1\">" + Repeated(u"<number text=\"1\" pos=\"1:1\"/><op text=\"+\" pos=\"1:1\"/>"
                                               u"<op text=\"(\" pos=\"1:1\"/>", 5000) +
              u"<number text=\"1\" pos=\"1:1\"/>" + Repeated(u"<op text=\")\" pos=\"1:1\"/>", 5000) + u"</expr>"),
  };
  const String printed[] = {u"1", u"5001"};
  for (size_t i = 0; i < std::size(il); ++i) {
    s->Clear();
    ASSERT_EQ(Build(il[i]), printed[i]);  // built and run here
    String out;
    RunOnThreadWithStack(kSmallStack, [&] {
      try {
        s->Execute();
        out = Printed();
      } catch (const Exception& e) {
        out = u"!" + e.Message();
      }
      CallThreadFinalizeProcs();
    });
    EXPECT_TRUE(out == printed[i] || out.starts_with(overflow)) << U8(out.substr(0, 80));
    RunOnThreadWithStack(kSmallStack, [&] {
      s->Clear();
      out = Build(il[i]);
      CallThreadFinalizeProcs();
    });
    // Built on the small stack: the same program, or the reader's, the compiler's or the stack's error.
    EXPECT_TRUE(out == printed[i] || out == u"!Invalid file format" || out.starts_with(u"!Program too complex") ||
                out.starts_with(u"!run: " + overflow.substr(1)))
        << U8(out.substr(0, 80));
  }
}

}  // namespace
