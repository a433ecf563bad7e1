// Unit initialisation and finalisation.
//
// No behaviour hangs on the order of C++ static initialisers: a unit with an
// initialisation section exposes Initialize/Finalize functions, each layer lists its
// units in order, and one explicit list runs them (the module's load, a test
// program's main). Finalisation runs in reverse order over the units that initialised.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

struct TUnitInfo {
  const char* Name;
  void (*Initialize)();
  void (*Finalize)();
};

class TUnitRunner {
 public:
  // Runs the Initialize of each unit in order; a unit that raises stops the run and
  // the exception passes on (the units initialised so far stay recorded).
  void Initialize(std::span<const TUnitInfo> units);
  // Runs Finalize in reverse initialisation order; exceptions are reported to the
  // debugger output and the walk goes on.
  void Finalize() noexcept;
  size_t InitializedCount() const { return fDone.size(); }

 private:
  std::vector<const TUnitInfo*> fDone;
};

// Initialises the lists in order the first time it is called and keeps them for the rest
// of the process, never finalised: for programs that do not end through a place that could
// finalise them (fuzz targets, benchmarks). Later calls do nothing.
void InitializeUnitsForProcess(std::initializer_list<std::span<const TUnitInfo>> lists);

// The units of the system layer itself.
std::span<const TUnitInfo> SysSystemUnits();
