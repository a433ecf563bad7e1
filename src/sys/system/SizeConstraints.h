// The size limits of a form or control (0 = no limit).
#pragma once

#include "sys/system/Object.h"

class TSizeConstraints : public TObject {
  PM_CLASS(TSizeConstraints, TObject)
 public:
  Integer MinWidth() const { return fMinWidth; }
  void SetMinWidth(Integer value) { fMinWidth = value; }
  Integer MinHeight() const { return fMinHeight; }
  void SetMinHeight(Integer value) { fMinHeight = value; }
  Integer MaxWidth() const { return fMaxWidth; }
  void SetMaxWidth(Integer value) { fMaxWidth = value; }
  Integer MaxHeight() const { return fMaxHeight; }
  void SetMaxHeight(Integer value) { fMaxHeight = value; }

 private:
  Integer fMinWidth = 0;
  Integer fMinHeight = 0;
  Integer fMaxWidth = 0;
  Integer fMaxHeight = 0;
};
