// Arbitrary recorded texts (class, then method after the first zero byte) shown by the areas
// that decode them: a display text or, for a script method of another form, the area's
// assertion; nothing else.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "profiler/iProfilerAreas.h"
#include "profiler/uMethodCallData.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {

// A repository without classes.
template <class Area>
class TBareArea : public Area {
 protected:
  bool FindClassName(const TGUID&, String&) override { return false; }
  TPmPersistSQLClassDescriptor* OpenSQLClass(const TGUID&) override { return nullptr; }
};

}  // namespace

PM_FUZZ_TARGET(fuzz_area_decode) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits()});
  String text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<Char>(data[i] | (data[i + 1] << 8));
  size_t cut = text.find(u'\0');
  String cls = cut == String::npos ? text : text.substr(0, cut);
  String method = cut == String::npos ? String() : text.substr(cut + 1);
  IPtr<IPmProfilerMathodCallData> call(New<TPmProfilerMathodCallData>(u"X", cls, method, 1));
  IPtr<IPmProfilerArea> areas[] = {
      IPtr<IPmProfilerArea>(New<TBareArea<TPmProfilerAreaPSA>>()),
      IPtr<IPmProfilerArea>(New<TBareArea<TPmProfilerAreaAppServer>>()),
      IPtr<IPmProfilerArea>(New<TBareArea<TPmProfilerAreaTCP>>()),
      IPtr<IPmProfilerArea>(New<TBareArea<TPmProfilerAreaBO>>()),
      IPtr<IPmProfilerArea>(New<TBareArea<TPmProfilerAreaSCR>>())};
  for (const auto& a : areas) {
    (void)a->DecodeClass(call);
    try {
      (void)a->DecodeMethod(call);
    } catch (const EAssertionFailed&) {
      if (a->GetArea() != u"SCR") throw;
    }
  }
  return 0;
}
