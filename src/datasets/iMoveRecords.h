// Moving the current row of a data set one place up or down.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmMoveRecord : IInterface {
  static constexpr TGUID IID = "{C14638E8-E9B9-4F1B-963D-BBE0510D34F6}"_guid;
  virtual void MoveRecordUp() = 0;
  virtual void MoveRecordDown() = 0;
};
