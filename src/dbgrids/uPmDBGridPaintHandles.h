// Handles that stand for the grid and its canvas while a paint hook runs: scripts receive
// numbers that resolve only during the call, never the objects' addresses.
#pragma once

#include "sys/system/Object.h"

class TPmPaintHandle {
 public:
  explicit TPmPaintHandle(TObject* AObject);
  ~TPmPaintHandle();
  TPmPaintHandle(const TPmPaintHandle&) = delete;
  TPmPaintHandle& operator=(const TPmPaintHandle&) = delete;
  NativeInt Handle() const { return fHandle; }

 private:
  NativeInt fHandle;
};

// The object behind a live handle; nil once its hook has returned.
TObject* ResolvePaintHandle(NativeInt AHandle);

extern const Char* const cCanvasForUserDefColumnHook;  // "CanvasForUserDefColumn_Hook"
