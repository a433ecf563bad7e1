#include "frames/FramesUnits.h"

#include "frames/fCustomModalDialog.h"
#include "frames/fWaitWin.h"
#include "frames/uOstrelStylesACe.h"

std::span<const TUnitInfo> FramesUnits() {
  static const TUnitInfo units[] = {
      {"uOstrelStylesACe", InitializeOstrelStylesACe, FinalizeOstrelStylesACe},
      {"fWaitWin", InitializeWaitWinForm, FinalizeWaitWinForm},
      {"fCustomModalDialog", InitializeCustomModalDialog, FinalizeCustomModalDialog},
  };
  return units;
}
