// The per-thread record of what the script interpreter is doing: the frames of running
// blocks (which bound the depth of script recursion) and the evaluation steps from which
// the call-stack text of run-time errors is built. Each thread has its own instance,
// made on first use and freed by the runtime's thread finalizers; no lock is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Object.h"

class TscCustomVariable;

class EScriptingStackOverflow : public Exception {
  PM_EXCEPTION(EScriptingStackOverflow, Exception)
};

// What a script must leave on its thread's stack at each check: the statements and operators
// up to the next check (a few levels of each), the unwinding of an error and its report.
// Sanitized builds have frames several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PM_SCRIPT_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PM_SCRIPT_STACK_SANITIZED 1
#endif
#endif
#ifdef PM_SCRIPT_STACK_SANITIZED
inline constexpr size_t kScriptStackReserve = 160 * 1024;
#else
inline constexpr size_t kScriptStackReserve = 64 * 1024;
#endif

class TScriptingContext : public TObject {
  PM_CLASS(TScriptingContext, TObject)
 public:
  struct TFrame {
    String Source;
    String Pos;
    String Func;
    // Set by PushFrameOf: the caller's texts, which outlive the frame (no copies per call).
    const String* SourceRef = nullptr;
    const String* FuncRef = nullptr;
  };
  // Describes one evaluation step on demand.
  using TCallstackInfo = std::function<String()>;
  struct TCallstack {
    TCallstackInfo CallstackInfo;
    Integer FrameIndex = -1;
    // An item's step: described by the item at the position (both outlive the entry).
    const TscCustomVariable* Item = nullptr;
    const String* Pos = nullptr;
  };

  explicit TScriptingContext(Integer AScriptingStackCount);

  // Raises EScriptingStackOverflow past the limit, or when the thread's stack left is below
  // the reserve, leaving the stack as it was: the stack holds frames 0 to the limit.
  void PushFrame(const String& ASource, const String& APos, const String& AFunc);
  // The same, keeping references to texts that outlive the frame (a routine's own name and unit);
  // inline, as every script call pushes one.
  void PushFrameOf(const String& ASource, const String& AFunc) {
    const Integer top = fFrameStackTop + 1;
    if (top > fScriptingStackCount) [[unlikely]]
      RaiseDepthOverflow();
    CheckStack();
    if (top >= FrameStackLength()) [[unlikely]]
      fFrameStack.resize(fFrameStack.size() + GrowBy);
    TFrame& f = fFrameStack[static_cast<size_t>(top)];
    f.SourceRef = &ASource;
    f.FuncRef = &AFunc;
    fFrameStackTop = top;
  }
  void PopFrame() {
    if (fFrameStackTop >= 0) --fFrameStackTop;
  }
  // Raises EScriptingStackOverflow when the thread's stack left is below the reserve.
  [[gnu::always_inline]] void CheckStack() const {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < fStackLimit) [[unlikely]]
      RaiseStackOverflow();
  }
  void PushCallstack(const TCallstackInfo& AInfo);
  // The step of an item at a source position, described by the item's GetCallstackInfo.
  void PushCallstack(const TscCustomVariable* AItem, const String* APos) {
    const Integer top = fCallstackTop + 1;
    if (top >= CallstackLength()) [[unlikely]]
      fCallstack.resize(fCallstack.size() + GrowBy);
    TCallstack& entry = fCallstack[static_cast<size_t>(top)];
    entry.FrameIndex = fFrameStackTop;
    entry.Item = AItem;
    entry.Pos = APos;
    fCallstackTop = top;
  }
  void PopCallstack() {
    if (fCallstackTop < 0) return;
    TCallstack& entry = fCallstack[static_cast<size_t>(fCallstackTop)];
    if (entry.CallstackInfo) entry.CallstackInfo = nullptr;
    entry.Item = nullptr;
    entry.Pos = nullptr;
    --fCallstackTop;
  }
  // Innermost step first, every line starting with CR LF; '' for no steps.
  String Callstack() const;
  // "Func (Source): " of a frame; '' for an index below 0.
  String FrameText(Integer Index) const;
  const String& LastNewType() const { return fLastNewType; }
  void SetLastNewType(const String& value) { fLastNewType = value; }

  Integer ScriptingStackCount() const { return fScriptingStackCount; }
  Integer FrameStackTop() const { return fFrameStackTop; }
  Integer CallstackTop() const { return fCallstackTop; }
  // The slots allocated: 100 at first, 9 more whenever full.
  Integer FrameStackLength() const { return static_cast<Integer>(fFrameStack.size()); }
  Integer CallstackLength() const { return static_cast<Integer>(fCallstack.size()); }

 private:
  [[noreturn]] void RaiseStackOverflow() const;
  [[noreturn]] void RaiseDepthOverflow() const;
  static constexpr Integer GrowBy = 9;
  uintptr_t fStackLimit = 0;  // the lowest frame address at which a script goes on
  Integer fScriptingStackCount;
  Integer fCallstackTop = -1;
  std::vector<TCallstack> fCallstack;
  std::vector<TFrame> fFrameStack;
  Integer fFrameStackTop = -1;
  String fLastNewType;
};

namespace pm_detail {
// The calling thread's instance, nil until made (constinit: read without a TLS wrapper call).
extern constinit thread_local TScriptingContext* tScriptingContext;
TScriptingContext* MakeScriptingContext();
}  // namespace pm_detail

// The calling thread's instance; the first call makes it with the depth limit of the
// client settings ("ScriptingStackCount", 1000 without them).
inline TScriptingContext* GetScriptingContext() {
  if (TScriptingContext* c = pm_detail::tScriptingContext) [[likely]]
    return c;
  return pm_detail::MakeScriptingContext();
}
// The calling thread's instance when it has one, else nil (nothing is made).
TScriptingContext* PeekScriptingContext();
// CheckStack of the calling thread's instance (for the statements and operators that check).
void CheckScriptStack();

void InitializeScriptingContext();
void FinalizeScriptingContext();
