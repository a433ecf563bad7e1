// The banks whose row numbers the driver answers to the host: name, bank code and BIC.
#pragma once

#include "sys/system/Types.h"

constexpr Integer BankCount = 60;

// Row 0 is no bank; a row outside 0..59 raises EArgumentOutOfRangeException.
String BankName(Integer aRow);
String BankCode(Integer aRow);
String BankBIC(Integer aRow);

void InitializeBankTable();
void FinalizeBankTable();
