/*
 * Default behaviour of a profiler area: class and method texts are returned as recorded and rows
 * take the system's window colours, while a subclass can override the decoding, the colours and
 * the one-time initialisation.
 */
#include "profiler/uProfilerArea.h"

#include "sys/vcl/gfx/Gdi.h"

PM_CLASS_IMPL(TPmProfilerArea)

namespace {
constexpr Integer kColorWindow = 5;
constexpr Integer kColorWindowText = 8;
}  // namespace

TPmProfilerArea::TPmProfilerArea(const String& AArea, const String& AFullAreaName)
    : fArea(AArea), fFullAreaName(AFullAreaName) {
  PM_ASSERT(!AArea.empty(), u"Area is not defined.");
}

void TPmProfilerArea::Initialize() {
  if (fInitialized) return;
  DoInitialize();
  // Set after DoInitialize returns, so if that throws, the next call tries again.
  fInitialized = true;
}

String TPmProfilerArea::DecodeClass(const IPtr<IPmProfilerMathodCallData>& ACallData) { return ACallData->GetClass(); }

String TPmProfilerArea::DecodeMethod(const IPtr<IPmProfilerMathodCallData>& ACallData) {
  return ACallData->GetMethod();
}

Integer TPmProfilerArea::GetFontColor() { return static_cast<Integer>(GetSysColor(kColorWindowText)); }

Integer TPmProfilerArea::GetBackgroundColor() { return static_cast<Integer>(GetSysColor(kColorWindow)); }
