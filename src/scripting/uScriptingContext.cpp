/*
 * Keeps, for each thread, the stack of script frames and the stack of evaluation steps. A step
 * records the frame that was on top when it was pushed, and the error text joins the two. Popping
 * only lowers an index, so slots are reused. Frame pushes are checked against both the configured
 * depth and the native stack left.
 */
#include "scripting/uScriptingContext.h"

#include <algorithm>
#include <memory>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iPellamClientACe.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "scripting/uScItems.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"

PM_CLASS_IMPL(EScriptingStackOverflow)
PM_CLASS_IMPL(TScriptingContext)

namespace {

constexpr Integer InitialLength = 100;
constexpr Integer DefaultStackCount = 1000;

// Must run on the thread whose context it frees, as the pointer is thread-local. The pointer is
// cleared first, so nothing finds the object while it is being destroyed.
void FreeThreadContext() {
  TScriptingContext* c = pm_detail::tScriptingContext;
  pm_detail::tScriptingContext = nullptr;
  FreeObj(c);
}

// Asked only when a thread's context is made; a later change of the setting does not reach
// existing contexts.
Integer ConfiguredStackCount() {
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  IPtr<IPmPellamClientACe> client;
  if (ctx && ctx->SupportsExtension(IPmPellamClientACe::IID, client.out()) && client) return client->ScriptingStackCount();
  return DefaultStackCount;
}

}  // namespace

constinit thread_local TScriptingContext* pm_detail::tScriptingContext = nullptr;

TScriptingContext::TScriptingContext(Integer AScriptingStackCount)
    : fScriptingStackCount(AScriptingStackCount), fCallstack(InitialLength), fFrameStack(InitialLength) {
  // When the lower end of the stack is unknown (0), the limit stays 0 and CheckStack never raises.
  if (const uintptr_t low = ThreadStackLow()) fStackLimit = low + kScriptStackReserve;
}

void TScriptingContext::RaiseStackOverflow() const {
  // The frames that fitted on this thread's stack are its limit.
  throw EScriptingStackOverflow(u"Scripting callstack overflow(max " + IntToStr(std::max(fFrameStackTop, 0)) + u")");
}

void TScriptingContext::PushFrame(const String& ASource, const String& APos, const String& AFunc) {
  Integer top = fFrameStackTop + 1;
  // Both checks come before any change, so a raise leaves the frames as they were.
  if (top > fScriptingStackCount) RaiseDepthOverflow();
  CheckStack();
  if (top >= FrameStackLength()) fFrameStack.resize(fFrameStack.size() + GrowBy);
  TFrame& f = fFrameStack[static_cast<size_t>(top)];  // assigned in place: the slot keeps its buffers
  f.Source = ASource;
  f.Pos = APos;
  f.Func = AFunc;
  // FrameText prefers the references, and an earlier PushFrameOf may have left some in this slot.
  f.SourceRef = f.FuncRef = nullptr;
  fFrameStackTop = top;
}

void TScriptingContext::RaiseDepthOverflow() const {
  throw EScriptingStackOverflow(u"Scripting callstack overflow(max " + IntToStr(fScriptingStackCount) + u")");
}

void TScriptingContext::PushCallstack(const TCallstackInfo& AInfo) {
  Integer top = fCallstackTop + 1;
  if (top >= CallstackLength()) fCallstack.resize(fCallstack.size() + GrowBy);
  fCallstack[static_cast<size_t>(top)] = {AInfo, fFrameStackTop};
  fCallstackTop = top;
}

String TScriptingContext::FrameText(Integer Index) const {
  // A step pushed outside any frame has index -1 and gets no frame text.
  if (Index < 0 || Index >= FrameStackLength()) return String();
  const TFrame& f = fFrameStack[static_cast<size_t>(Index)];
  return (f.FuncRef ? *f.FuncRef : f.Func) + u" (" + (f.SourceRef ? *f.SourceRef : f.Source) + u"): ";
}

String TScriptingContext::Callstack() const {
  String result;
  for (Integer i = 0; i <= fCallstackTop; ++i) {
    const TCallstack& entry = fCallstack[static_cast<size_t>(i)];
    String line;
    // A step whose description raises gets the error's message as its line, and the other steps
    // are still listed.
    try {
      line = u"\r\n" + FrameText(entry.FrameIndex) + u" " + (entry.Item ? entry.Item->GetCallstackInfo(*entry.Pos)
                           : entry.CallstackInfo ? entry.CallstackInfo() : String());
    } catch (...) {
      std::unique_ptr<Exception> e(AcquireCurrentException());
      line = u"\r\nException: " + e->Message();
    }
    // Steps run from outermost to innermost, so inserting at the front puts the innermost first.
    result.insert(0, line);
  }
  return result;
}

TScriptingContext* pm_detail::MakeScriptingContext() {
  if (!tScriptingContext) tScriptingContext = New<TScriptingContext>(ConfiguredStackCount());
  return tScriptingContext;
}

TScriptingContext* PeekScriptingContext() { return pm_detail::tScriptingContext; }

void CheckScriptStack() { GetScriptingContext()->CheckStack(); }

void InitializeScriptingContext() { AddThreadFinalizeProc(FreeThreadContext); }

void FinalizeScriptingContext() { RemoveThreadFinalizeProc(FreeThreadContext); }
