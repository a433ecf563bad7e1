/*
 * Hands out a static table of three units, each paired with its initialize and finalize routine,
 * as a span that stays valid after the call.
 */
#include "sys/vcl/packs/PacksUnits.h"

#include "sys/vcl/packs/SynCompletionProposal.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/packs/VirtualTrees.h"

std::span<const TUnitInfo> SysVclPacksUnits() {
  static const TUnitInfo units[] = {
      {"SynEdit", InitializeSynEdit, FinalizeSynEdit},
      {"SynCompletionProposal", InitializeSynCompletionProposal, FinalizeSynCompletionProposal},
      {"VirtualTrees", InitializeVirtualTrees, FinalizeVirtualTrees},
  };
  return units;
}
