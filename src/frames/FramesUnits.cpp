#include "frames/FramesUnits.h"

#include "frames/fWaitWin.h"
#include "frames/iCmplPellam.h"
#include "frames/uOstrelStylesACe.h"

std::span<const TUnitInfo> FramesUnits() {
  static const TUnitInfo units[] = {
      {"uOstrelStylesACe", InitializeOstrelStylesACe, FinalizeOstrelStylesACe},
      {"fWaitWin", InitializeWaitWinForm, FinalizeWaitWinForm},
      {"iCmplPellam", InitializeCmplPellam, FinalizeCmplPellam},
  };
  return units;
}
