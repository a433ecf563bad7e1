// Built into a copy of the module: one more project extension that writes to standard error,
// at the end of the start, what the started layers registered (the structure manager, the
// security catalogue, an enumeration table, the "DataSet" log, the grids' message handlers),
// and a static that writes, after the unload's finalisation, what is left of them.
#include <cstdio>
#include <string>

#include "appservices/uProjectExtension.h"
#include "backend/iBusinessStructure.h"
#include "businessobjects/aClasses.h"
#include "businessobjects/uSysEventHook.h"
#include "datasets/uDataset.h"
#include "driver/uHbdSAProject.h"
#include "grids/uPmStringGrid.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {

std::string Layers() {
  bool manager = false;
  StructureManager::Read([&](const IPtr<IPmStructureManager>& m) { manager = m != nullptr; });
  std::string enumerations;
  try {
    enumerations = std::to_string(VATRateCaptions().size());
  } catch (...) {
    enumerations = "none";
  }
  return std::string("structure manager ") + (manager ? "yes" : "no") + ", security operations " +
         std::to_string(OperationCount()) + ", VAT rate captions " + enumerations + ", DataSet log " +
         (DataSetLog() ? "yes" : "no");
}

// A string grid of 200 rows in a form of 200 pixels: the rows at its top after a WM_VSCROLL
// and after a wheel turn down.
std::string GridScrolling() {
  TForm* form = New<TForm>(nullptr);
  std::string r;
  try {
    form->SetBounds(0, 0, 300, 200);
    auto* grid = New<TPmStringGrid>(form);
    grid->SetParent(form);
    grid->SetAlign(alClient);
    grid->SetRowCount(200);
    const Integer top = grid->TopRow();
    SendMessage(grid->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    const Integer scrolled = grid->TopRow();
    SendMessage(grid->Handle(), WM_MOUSEWHEEL, MakeWParam(0, -120), 0);
    r = "grid TopRow " + std::to_string(top) + ", after WM_VSCROLL " + std::to_string(scrolled) +
        ", after a wheel turn " + std::to_string(grid->TopRow());
  } catch (const Exception& e) {
    r = "grid failed: " + StringToUTF8(e.Message());
  }
  FreeObj(form);
  return r;
}

struct TAfterUnload {
  ~TAfterUnload() { std::fprintf(stderr, "probe after unload: %s\n", Layers().c_str()); }
};

class TProbeExtension : public TPmProjectExtension {
  PM_CLASS(TProbeExtension, TPmProjectExtension)
 protected:
  void DoRunPreparation(IPmProject*) override {
    std::fprintf(stderr, "probe at start: %s\nprobe at start: %s\n", Layers().c_str(), GridScrolling().c_str());
    // Made now, after the units' statics, so destroyed before them: after their finalisation.
    static TAfterUnload after;
  }
};
PM_CLASS_IMPL(TProbeExtension)

void AddProbe(IPmProjectExtensionsInternals* aInternals) {
  aInternals->RegisterExtension(AsIntf<IPmProjectExtension>(static_cast<TObject*>(New<TProbeExtension>())));
}

// Before the module's own load function, which runs at the default priority.
__attribute__((constructor(101))) void InstallProbe() { SetHbdSAExtraExtensions(AddProbe); }
}  // namespace
