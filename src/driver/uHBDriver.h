// The bank-driver base: the one driver object behind the module's exports, and the
// helpers that turn the host's raw buffers into texts, parameter trees and documents.
#pragma once

#include "persistence/uParams.h"
#include "persistence/uXMLDOMDocument.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Guid.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"

class TModalDialog;

class ENRLTooSmallBuffer : public Exception {
  PM_EXCEPTION(ENRLTooSmallBuffer, Exception)
};

// Zero-terminated UTF-16 buffers of the host.
class NRLPCharStringBuff {
 public:
  NRLPCharStringBuff() = delete;
  // 2 * aCharSize + 2 zero bytes (room for a terminator); free with FreeBuffer.
  static Char* MakeBuffer(Integer aCharSize);
  static void FreeBuffer(Char*& aBuffer);
  // The text up to the first zero character; null gives an empty text.
  static String GetStringFormBuffer(const Char* aBufferDest);
  // Copies the characters without a terminator and returns their number; raises
  // ENRLTooSmallBuffer when the text is longer than aBufferCharSize.
  static Integer CopyStringToBuffer(const String& aStringSrc, Char* aBufferDest, Integer aBufferCharSize);
};

class TPmCustomHBDriver : public TObject {
  PM_CLASS(TPmCustomHBDriver, TObject)
 public:
  TPmCustomHBDriver();
  ~TPmCustomHBDriver() override;
  void AfterConstruction() override;

  virtual String GetDriverName() = 0;
  virtual TGUID GetDriverID() = 0;
  virtual Integer GetBankInfo() = 0;
  virtual Integer GetSupportedStructureID() { return 1; }
  virtual Integer SendPaymentOrder(IPmXMLDOMDocument* aDocument) = 0;
  // Fills the given empty statement document; true when there is a statement.
  virtual bool ReceiveBankStatement(IPmXMLDOMDocument* aDocument) = 0;
  // A new settings dialog that the caller owns.
  virtual TModalDialog* CreatePropertiesDialog() = 0;
  virtual Integer GetWhoIsWho() { return 37004; }
  // The blob becomes a copy of aSize bytes at aData (none when aSize <= 0).
  virtual void SetProperties(const void* aData, Integer aSize);
  virtual void AddExtraProperty(const String& aName, const String& aValue);
  virtual void FillPaymentOrderSupportedUFs(TStrings* aList) { (void)aList; }

  // Export side: one method behind each export.
  Integer GetDriverName(Char* aBuffer, Integer aSize);
  void GetDriverID(TGUID& aGuid) { aGuid = GetDriverID(); }
  // Shows the settings dialog over the blob; the blob changes only when the user confirms.
  // 1 for OK and for Cancel.
  Integer EditProperties();
  Integer GetPropertiesSize();
  Integer GetPropertiesData(void* aBuffer, Integer aSize);
  Integer GetReceivedData(void* aBuffer, Integer aSize);
  // An order larger than this is answered as a failure (0) without being read.
  static constexpr Integer MaxPaymentOrderSize = 256 * 1024 * 1024;
  Integer SendPaymentOrder(const void* aData, Integer aSize);
  Integer ReceiveBankStatement();
  void SetExtraProperty(const Char* aName, const Char* aValue);

  // An empty blob only clears aParams.
  void PropertiesToParams(TPmParameters* aParams);
  void ParamsToProperties(TPmParameters* aParams);

 protected:
  TPmParameters* fExtraParameters = nullptr;

 private:
  TMemoryStream* fProperties = nullptr;
  TMemoryStream* fReceivedData = nullptr;
  TStrings* fPaymentOrderSupportedUFs = nullptr;
};

// The module's one driver object, set and freed by the driver's unit.
extern constinit TPmCustomHBDriver* HBDriver;
