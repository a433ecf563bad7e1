/*
 * Runs the units' start-up functions in list order and their shutdown functions in reverse.
 * TUnitRunner records each unit as it passes, and that record alone decides what Finalize visits.
 */
#include "sys/system/UnitInit.h"

#include <memory>
#include <mutex>

#include "sys/system/DateUtils.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/Exceptions.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Printers.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"

void TUnitRunner::Initialize(std::span<const TUnitInfo> units) {
  for (const TUnitInfo& u : units) {
    if (u.Initialize) u.Initialize();
    // Reached only if Initialize did not raise. A unit without one is recorded too, so its
    // Finalize still runs. The pointer refers to the caller's list, which must outlive the runner.
    fDone.push_back(&u);
  }
}

void TUnitRunner::Finalize() noexcept {
  while (!fDone.empty()) {
    const TUnitInfo* u = fDone.back();
    // Removed before its Finalize runs, so a unit that raises is not visited twice.
    fDone.pop_back();
    if (!u->Finalize) continue;
    try {
      u->Finalize();
    } catch (...) {
      try {
        std::unique_ptr<Exception> e(AcquireCurrentException());
        OutputDebugString(u"Finalization of " + UTF8ToString(u->Name) + u" failed: " + e->Message());
      } catch (...) {
      }
    }
  }
}

void InitializeUnitsForProcess(std::initializer_list<std::span<const TUnitInfo>> lists) {
  static TUnitRunner* units = nullptr;  // reachable for the process's lifetime
  static std::once_flag once;
  std::call_once(once, [&] {
    units = new TUnitRunner;
    for (std::span<const TUnitInfo> list : lists) units->Initialize(list);
  });
}

std::span<const TUnitInfo> SysSystemUnits() {
  static const TUnitInfo units[] = {
      {"System", nullptr, nullptr},
      {"Classes", InitializeClasses, FinalizeClasses},
      {"DateUtils", InitializeDateUtils, FinalizeDateUtils},
      {"TextServices", nullptr, FinalizeTextServices},
      {"Printers", nullptr, FinalizePrinters},
  };
  return units;
}
