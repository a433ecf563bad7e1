// Conversions every object offers for scripts and untyped slots.
#pragma once

#include <functional>

#include "sys/system/Variant.h"

// Releases an object handed to a script (called with the object).
using TARCFreeProc = std::function<void(TObject*)>;

void* ToPointer(TObject* obj);
NativeInt PmToNativeInt(TObject* obj);
// The object itself, handed to scripts without reference counting.
TObject* ToScriptingInstance(TObject* obj);
// A script variant that owns the object (freed with the variant's last copy).
Variant ToARCScriptingInstance(TObject* obj);
// The same, the last copy calling freeProc instead of freeing the object.
Variant ToARCScriptingInstance(TObject* obj, const TARCFreeProc& freeProc);

// The scripting layer installs how such variants are made. Without it (or with its
// reference counting switched off) the variant holds the object address as a 64-bit
// integer.
using TARCNewHook = Variant (*)(TObject* obj, const TARCFreeProc* freeProc);
void SetARCNewHook(TARCNewHook hook);

// Gives up the ownership of the object that a script variant wraps, so that its last
// release does not free it; other variants are left alone. The scripting layer installs
// how; without it nothing happens.
void ExpropriateARCOwnership(Variant& v);
using TARCExpropriateHook = void (*)(Variant& v);
void SetARCExpropriateHook(TARCExpropriateHook hook);
