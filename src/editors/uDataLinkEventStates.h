// The data-link events a control is reacting to at the moment, so that showing a field's value
// does not write that value back into the field.
#pragma once

#include <cstdint>

#include "sys/system/Object.h"

class TPmDataLinkEventStates : public TObject {
  PM_CLASS(TPmDataLinkEventStates, TObject)
 public:
  enum TPmDataEvent : uint8_t { desDataChange };
  // A set of TPmDataEvent, one bit per ordinal (one byte).
  using TPmStateSet = uint8_t;

  TPmDataLinkEventStates() = default;
  // A set, not a counter: adding twice and removing once leaves the event out.
  void Add(TPmDataEvent AState);
  void Remove(TPmDataEvent AState);
  bool Contains(TPmDataEvent AState) const { return AState <= 7 && (FState >> AState) & 1; }

  // Owners read it directly.
  TPmStateSet FState = 0;
};
