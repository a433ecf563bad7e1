// Outside bytes read as a stored environment of user functions: a read error or an
// environment whose every function, prepared on a channel with the built-in library,
// evaluates to a result or an error result, never anything else.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "backend/BackendUnits.h"
#include "controls/ControlsUnits.h"
#include "ReportChannels.h"
#include "expressions/uReportChannelsACe.h"
#include "expressions/xpexpr.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {

void EnvironmentCheck(bool ok) {
  if (!ok) __builtin_trap();
}

struct TChannel : TFuzzReportChannels {
  String Name = Service->CreateChannel(nullptr);
};

}  // namespace

PM_FUZZ_TARGET(fuzz_expression_environment) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits()});
  static TChannel channel;
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<Int64>(size));
  stream.SetPosition(0);
  TOwned<TXpEvEnvironment> env = NewOwned<TXpEvEnvironment>();
  try {
    env->ReadComponent(&stream);
  } catch (const EReadError&) {
    EnvironmentCheck(env->Count() == 0);
    return 0;
  }
  env->SetReportChannel(channel.Name);
  try {
    env->Prepare();
    for (Integer i = 0; i < env->Count(); ++i) EnvironmentCheck(env->Value(env->Strings(i)).Kind <= resError);
    env->Unprepare();
  } catch (...) {
    EnvironmentCheck(false);
  }
  return 0;
}
