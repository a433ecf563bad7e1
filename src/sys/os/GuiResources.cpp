/*
 * Asks the installed count source, loading the pointer once so that a concurrent removal cannot
 * null it before the call.
 */
#include "sys/os/GuiResources.h"

#include <atomic>

namespace os {
namespace {
constinit std::atomic<TGuiObjectCountSource> gSource{nullptr};
}  // namespace

Cardinal GetGuiObjectCount() {
  TGuiObjectCountSource source = gSource.load();
  return source ? source() : 0;
}

TGuiObjectCountSource SetGuiObjectCountSource(TGuiObjectCountSource source) { return gSource.exchange(source); }

}  // namespace os
