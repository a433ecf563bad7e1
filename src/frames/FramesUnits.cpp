/*
 * Builds the table that pairs each frames unit's name with its initialise and finalise functions,
 * and hands it out as a span. Nothing is run here. The order of the rows matters, because a reader
 * of the span takes it as the initialisation order.
 */
#include "frames/FramesUnits.h"

#include "frames/fCustomModalDialog.h"
#include "frames/fSiteCnt.h"
#include "frames/fWaitWin.h"
#include "frames/uMenuMerger.h"
#include "frames/uPmPopupMenu.h"
#include "frames/uFrame.h"
#include "frames/uFrameController.h"
#include "frames/iCmplPellam.h"
#include "frames/uOstrelStylesACe.h"
#include "frames/uSiteRequestMessanger.h"
#include "frames/uDefRollObj.h"
#include "frames/fRolForm.h"

std::span<const TUnitInfo> FramesUnits() {
  // Static because the span only points at the rows; an automatic array would be gone once the
  // function returns.
  static const TUnitInfo units[] = {
      {"uOstrelStylesACe", InitializeOstrelStylesACe, FinalizeOstrelStylesACe},
      {"fWaitWin", InitializeWaitWinForm, FinalizeWaitWinForm},
      {"iCmplPellam", InitializeCmplPellam, FinalizeCmplPellam},
      {"uFrame", InitializeFrame, FinalizeFrame},
      {"uFrameController", InitializeFrameController, FinalizeFrameController},
      {"fCustomModalDialog", InitializeCustomModalDialog, FinalizeCustomModalDialog},
      {"uMenuMerger", InitializeMenuMerger, FinalizeMenuMerger},
      {"uPmPopupMenu", InitializePmPopupMenu, FinalizePmPopupMenu},
      {"fSiteCnt", InitializeSiteContainerForm, FinalizeSiteContainerForm},
      {"uSiteRequestMessanger", InitializeSiteRequestMessanger, FinalizeSiteRequestMessanger},
      {"uDefRollObj", InitializeDefRollObj, FinalizeDefRollObj},
      {"fRolForm", InitializeRollForm, FinalizeRollForm},
  };
  return units;
}
