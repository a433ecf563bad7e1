// The least of the business objects' object space that the backend runner needs.
#pragma once

#include "backend/iPellam.h"
#include "runtime/iAppContext.h"

struct IPmObjectSpace : IInterface {
  static constexpr TGUID IID = "{2E7B9C41-6D0A-4F85-B3E2-91C4A7D05F18}"_guid;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
  virtual IPtr<IConnectionItem> GetConnection() = 0;
  virtual IPtr<IInterface> GetDummyObject(const TGUID& classId) = 0;
};
