/*
 * Exercises the per-thread scripting context, which keeps a stack of script frames and a stack of
 * callbacks that describe positions. The tests push and pop both and read back their limits,
 * growth and combined text. A top is an index, so -1 means empty and 0 means one entry. The last
 * test covers the global scripting switch and the script kinds instead.
 */
#include <gtest/gtest.h>

#include <thread>

#include "common/TestSupport.h"
#include "runtime/uThreadFinalizers.h"
#include "scripting/iScripting.h"
#include "scripting/uScriptingContext.h"

namespace {

TEST(ScriptingContext, DepthLimit) {
  TScriptingContext ctx(1000);
  // The limit applies to the top index, not to the count: with 1000, indexes 0 to 1000 give 1001
  // frames, and the next push throws.
  for (int i = 0; i <= 1000; ++i) ctx.PushFrame(u"s", u"", u"f");
  try {
    ctx.PushFrame(u"s", u"", u"f");
    FAIL();
  } catch (const EScriptingStackOverflow& e) {
    EXPECT_EQ(e.Message(), u"Scripting callstack overflow(max 1000)");
  }
  EXPECT_EQ(ctx.FrameStackTop(), 1000);  // the failed push left nothing behind
  for (int i = 0; i <= 1000; ++i) ctx.PopFrame();
  ctx.PopFrame();  // on an empty stack: nothing
  EXPECT_EQ(ctx.FrameStackTop(), -1);
  // Filling up again after a full unwind shows that the limit goes by the present depth, not by
  // the pushes made so far.
  for (int i = 0; i <= 1000; ++i) ctx.PushFrame(u"s", u"", u"f");
  EXPECT_THROW(ctx.PushFrame(u"s", u"", u"f"), EScriptingStackOverflow);

  // A limit of 0 still leaves room for the main program's frame at index 0; the first call from it
  // overflows.
  TScriptingContext none(0);
  none.PushFrame(u"main", u"", u"TscScript.Execute");
  EXPECT_THROW(none.PushFrame(u"u", u"1:1", u"Proc"), EScriptingStackOverflow);
}

TEST(ScriptingContext, ArraysGrowByNine) {
  TScriptingContext ctx(1000);
  EXPECT_EQ(ctx.FrameStackLength(), 100);
  // The 101st push exceeds the initial 100 slots and adds 9, giving 109. The next loop brings the
  // total to 110 frames, one more than 109, so the array grows to 118.
  for (int i = 0; i < 101; ++i) ctx.PushFrame(u"s", u"", u"f");
  EXPECT_EQ(ctx.FrameStackLength(), 109);
  for (int i = 101; i < 110; ++i) ctx.PushFrame(u"s", u"", u"f");
  EXPECT_EQ(ctx.FrameStackLength(), 118);
  for (int i = 0; i < 101; ++i) ctx.PushCallstack([] { return String(); });
  EXPECT_EQ(ctx.CallstackLength(), 109);
}

TEST(ScriptingContext, CallstackText) {
  TScriptingContext ctx(10);
  EXPECT_EQ(ctx.Callstack(), u"");
  EXPECT_EQ(ctx.FrameText(-1), u"");
  ctx.PushFrame(u"Script1", u"", u"TscScript.Execute");
  ctx.PushCallstack([] { return String(u"Proc (4:2)"); });
  ctx.PushFrame(u"Unit1", u"3:5", u"Proc");
  ctx.PushCallstack([] { return String(u"TFoo.Bar (7:1)"); });
  EXPECT_EQ(ctx.FrameText(1), u"Proc (Unit1): ");
  EXPECT_EQ(ctx.Callstack(), u"\r\nProc (Unit1):  TFoo.Bar (7:1)\r\nTscScript.Execute (Script1):  Proc (4:2)");
  // Callbacks run when the text is composed, not when pushed. One that throws becomes a line with
  // the exception's class and message, and the rest of the text still follows.
  ctx.PushCallstack([]() -> String { throw Exception(u"boom"); });
  EXPECT_EQ(ctx.Callstack(),
            u"\r\nException: boom\r\nProc (Unit1):  TFoo.Bar (7:1)\r\nTscScript.Execute (Script1):  Proc (4:2)");
  ctx.PopCallstack();
  ctx.PopCallstack();
  ctx.PopFrame();
  EXPECT_EQ(ctx.Callstack(), u"\r\nTscScript.Execute (Script1):  Proc (4:2)");
  ctx.PopCallstack();
  ctx.PopCallstack();  // on an empty stack: nothing
  EXPECT_EQ(ctx.CallstackTop(), -1);
  ctx.SetLastNewType(u"TFoo");
  EXPECT_EQ(ctx.LastNewType(), u"TFoo");
}

TEST(ScriptingContext, OnePerThread) {
  TScriptingContext* mine = GetScriptingContext();
  EXPECT_EQ(GetScriptingContext(), mine);
  EXPECT_EQ(mine->ScriptingStackCount(), 1000);  // no client settings here: the default
  mine->PushFrame(u"main", u"", u"f");
  std::thread t([mine] {
    EXPECT_EQ(PeekScriptingContext(), nullptr);
    TScriptingContext* other = GetScriptingContext();
    EXPECT_NE(other, mine);
    EXPECT_EQ(other->FrameStackTop(), -1);
    other->PushFrame(u"worker", u"", u"f");
    CallThreadFinalizeProcs();  // as platform threads do when they end
    EXPECT_EQ(PeekScriptingContext(), nullptr);
  });
  t.join();
  // The worker's push and its finalizing left this thread's frame alone. The pop then empties the
  // context, which later tests on this thread share.
  EXPECT_EQ(mine->FrameStackTop(), 0);
  mine->PopFrame();
}

TEST(Scripting, SwitchAndKinds) {
  EXPECT_FALSE(CFxScripting::IsEnabled());
  CFxScripting::SetOn();
  EXPECT_TRUE(CFxScripting::IsEnabled());
  CFxScripting::Stop();
  EXPECT_FALSE(CFxScripting::IsEnabled());
  const char* captions[] = {"Knihovna",           "Business objekt", "Agenda",    "Číselník",
                            "Importovací manager", "Aplikační modul", "Okno agend"};
  for (int k = skLibrary; k <= skShell; ++k) EXPECT_EQ(ScriptKindCaption(static_cast<TPmScriptKind>(k)), S(captions[k]));
  // Each kind sets the bit of its ordinal: skLibrary is 0 and skShell is 6, so 0x01 + 0x40 = 0x41.
  EXPECT_EQ(ScriptKinds({skLibrary, skShell}), 0x41u);
  EXPECT_EQ(TScriptFunction(u"p", u"l", u"f"), TScriptFunction(u"p", u"l", u"f"));
}

}  // namespace
