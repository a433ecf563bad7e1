/*
 * Hands out a constant table of units with their start-up and shut-down procedures.
 */
#include "threadpool/ThreadPoolUnits.h"

#include "threadpool/System.Threading.h"

std::span<const TUnitInfo> ThreadPoolUnits() {
  // Static, because the returned span only refers to this array.
  static const TUnitInfo units[] = {
      {"ThreadPool", nullptr, nullptr},
      {"System.Threading.pm", InitializeSystemThreading, FinalizeSystemThreading},
  };
  return units;
}
