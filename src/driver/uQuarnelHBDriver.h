// The module's driver: the Quarnel bank software, with which the host exchanges payment
// orders and statements as files by the folders, programs and extensions of its settings.
#pragma once

#include <span>

#include "driver/uHBDriver.h"

class TPmQuarnelHBDriver : public TPmCustomHBDriver {
  PM_CLASS(TPmQuarnelHBDriver, TPmCustomHBDriver)
 public:
  using TPmCustomHBDriver::GetDriverID;
  using TPmCustomHBDriver::GetDriverName;
  using TPmCustomHBDriver::ReceiveBankStatement;
  using TPmCustomHBDriver::SendPaymentOrder;

  String GetDriverName() override { return u"Quarnel"; }
  TGUID GetDriverID() override { return "{F99D6AC0-85D1-11D5-8308-0020AFF92537}"_guid; }
  // Reads "DriverKind" from the blob on every call: 0, 1, 2 give rows of the bank table,
  // anything else -1.
  Integer GetBankInfo() override;
  Integer SendPaymentOrder(IPmXMLDOMDocument*) override { return 0; }
  bool ReceiveBankStatement(IPmXMLDOMDocument*) override { return false; }
  TModalDialog* CreatePropertiesDialog() override;
};

// A settings key of this driver with its kind and the default used when it is absent.
struct TPmQuarnelSettingKey {
  const char16_t* Name;
  TPmDataType DataType;
  const char16_t* Default;  // as text ("0", "True", "CFD" ...); null when no reader takes a default
};

// The keys that the settings dialogs write, in the order they stand in the tree after a save.
std::span<const TPmQuarnelSettingKey> QuarnelSettingKeys();

void InitializeQuarnelHBDriver();
void FinalizeQuarnelHBDriver();
