// The registry of a project's extensions: the project's face towards them.
#pragma once

#include "appservices/iProjectExtension.h"

PM_DECLARE_EXCEPTION(EProjectExtensions, Exception, u"")
PM_DECLARE_EXCEPTION(ECannotRegisterNil, EProjectExtensions, u"Cannot register nil extension!")

// The events of IPmProjectExtension, forwarded to every registered extension in order.
struct IPmProjectExtensions : IPmProjectEvents {
  static constexpr TGUID IID = "{C2D7E9A4-5B13-4F08-9E6A-1D3B8C7F2A50}"_guid;
};

struct IPmProjectExtensionsInternals : IInterface {
  static constexpr TGUID IID = "{6A1F4B93-D820-4C5E-B7A3-9E05C2D1F864}"_guid;
  virtual void RegisterExtension(const IPtr<IPmProjectExtension>& aExtension) = 0;
  virtual void RegisterExtensions(const std::vector<IPtr<IPmProjectExtension>>& aExtensions) = 0;
};
