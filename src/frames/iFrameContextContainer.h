// The context objects a frame's creator hands to the frame form, reached as one object.
#pragma once

#include <vector>

#include "sys/system/Interfaces.h"

struct IPmFrameContextContainer : IInterface {
  static constexpr TGUID IID = "{AF4FA502-10AB-48C6-90ED-B4D00F53FE03}"_guid;
  // Appends the references in order; the container then answers queries through them.
  virtual void Add(const std::vector<IPtr<IInterface>>& AArray) = 0;
};
