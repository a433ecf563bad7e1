/*
 * Turns object pointers into raw values and script variants. The two script hooks sit in atomics
 * that start null; Make and ExpropriateARCOwnership load a hook once and call that copy, so
 * replacing it meanwhile cannot lead to a call through null.
 */
#include "runtime/uHelperTObject.h"

#include <atomic>

namespace {
std::atomic<TARCNewHook> gHook{nullptr};
std::atomic<TARCExpropriateHook> gExpropriateHook{nullptr};

Variant Make(TObject* obj, const TARCFreeProc* freeProc) {
  if (TARCNewHook hook = gHook.load()) return hook(obj, freeProc);
  // freeProc is not used on this path, so the variant frees nothing.
  return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(obj)));
}
}  // namespace

void* ToPointer(TObject* obj) { return obj; }
NativeInt PmToNativeInt(TObject* obj) { return reinterpret_cast<NativeInt>(obj); }
TObject* ToScriptingInstance(TObject* obj) { return obj; }
Variant ToARCScriptingInstance(TObject* obj) { return Make(obj, nullptr); }
Variant ToARCScriptingInstance(TObject* obj, const TARCFreeProc& freeProc) { return Make(obj, &freeProc); }
void SetARCNewHook(TARCNewHook hook) { gHook.store(hook); }

void ExpropriateARCOwnership(Variant& v) {
  if (TARCExpropriateHook hook = gExpropriateHook.load()) hook(v);
}
void SetARCExpropriateHook(TARCExpropriateHook hook) { gExpropriateHook.store(hook); }
