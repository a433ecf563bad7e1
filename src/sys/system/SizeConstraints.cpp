/*
 * Keeps lower and upper bounds for a width and a height and clamps sizes to them. The setters turn
 * a negative value into 0, meaning no limit, and move the opposite bound when the two would cross,
 * so a nonzero maximum stays at or above its minimum. Setters and Assign report through Change,
 * which calls OnChange if one is set.
 */
#include "sys/system/SizeConstraints.h"

#include <algorithm>

PM_CLASS_IMPL(TSizeConstraints)

// A maximum below the minimum lifts the minimum's partner, as the framework does.
void TSizeConstraints::SetMinWidth(Integer value) {
  if (value == fMinWidth) return;
  fMinWidth = std::max(value, 0);
  if (fMaxWidth > 0 && fMaxWidth < fMinWidth) fMaxWidth = fMinWidth;
  Change();
}

void TSizeConstraints::SetMinHeight(Integer value) {
  if (value == fMinHeight) return;
  fMinHeight = std::max(value, 0);
  if (fMaxHeight > 0 && fMaxHeight < fMinHeight) fMaxHeight = fMinHeight;
  Change();
}

void TSizeConstraints::SetMaxWidth(Integer value) {
  if (value == fMaxWidth) return;
  fMaxWidth = std::max(value, 0);
  // With a minimum of 200, a maximum of 150 pulls the minimum down to 150; a maximum of 0 leaves
  // it alone.
  if (fMaxWidth > 0 && fMinWidth > fMaxWidth) fMinWidth = fMaxWidth;
  Change();
}

void TSizeConstraints::SetMaxHeight(Integer value) {
  if (value == fMaxHeight) return;
  fMaxHeight = std::max(value, 0);
  if (fMaxHeight > 0 && fMinHeight > fMaxHeight) fMinHeight = fMaxHeight;
  Change();
}

void TSizeConstraints::Apply(Integer& width, Integer& height) const {
  if (fMaxWidth > 0 && width > fMaxWidth) width = fMaxWidth;
  if (fMinWidth > 0 && width < fMinWidth) width = fMinWidth;
  if (fMaxHeight > 0 && height > fMaxHeight) height = fMaxHeight;
  if (fMinHeight > 0 && height < fMinHeight) height = fMinHeight;
}

void TSizeConstraints::Change() {
  if (OnChange) OnChange(this);
}

void TSizeConstraints::Assign(TPersistent* source) {
  auto* s = dynamic_cast<TSizeConstraints*>(source);
  if (!s) {
    inherited::Assign(source);
    return;
  }
  // Copying the fields directly gives one Change for all four limits.
  fMinWidth = s->fMinWidth;
  fMinHeight = s->fMinHeight;
  fMaxWidth = s->fMaxWidth;
  fMaxHeight = s->fMaxHeight;
  Change();
}
