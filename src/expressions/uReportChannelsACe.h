// Our own report-channel service and function library, in place of the host's: channels
// by name, and a library whose names are registered with the factories of their elements.
// Both are application-context extensions, registered under IPmReportChannelService and
// IPmReportFunctionLibrary.
#pragma once

#include <map>
#include <memory>

#include "appservices/uAppContext.h"
#include "expressions/iReportChannels.h"

using TXpEvElementFactory = TXpEvElement* (*)();

// The registration side of our function library, reached by a cast of the library.
struct IPmReportFunctionRegistry : IInterface {
  static constexpr TGUID IID = "{6C0E52A4-3E7B-4C29-9B61-2F5D8A0B7E13}"_guid;
  // Replaces an earlier registration of the same name (letter case ignored).
  virtual void RegisterFunction(const String& AName, TXpEvElementFactory AFactory) = 0;
  virtual void UnregisterFunction(const String& AName) = 0;
};

class TPmReportChannelServiceACe
    : public TImplements<TPmApplicationContextExtension, IPmReportChannelService> {
  PM_CLASS(TPmReportChannelServiceACe, TImplements<TPmApplicationContextExtension, IPmReportChannelService>)
 public:
  String CreateChannel(const IPtr<IPmObjectSpace>& AObjectSpace) override;
  void DropChannel(const String& AName) override;
  TPmReportChannel* FindChannel(const String& AName) override;

 protected:
  void DoDispose() override;

 private:
  struct TChannelFree {
    void operator()(TPmReportChannel* c) const { FreeObj(c); }
  };
  std::map<String, std::unique_ptr<TPmReportChannel, TChannelFree>> fChannels;  // by upper-case name
  Integer fLastNumber = 0;
};

// Names it does not hold give an error element "Neznámá funkce: %s".
class TPmReportFunctionLibraryACe
    : public TImplements<TPmApplicationContextExtension, IPmReportFunctionLibrary, IPmReportFunctionRegistry> {
  PM_CLASS(TPmReportFunctionLibraryACe,
           TImplements<TPmApplicationContextExtension, IPmReportFunctionLibrary, IPmReportFunctionRegistry>)
 public:
  // Holds the conditional built-ins IF, IfCase and PmDataProtectionCatch from the start.
  TPmReportFunctionLibraryACe();
  TXpEvElement* CreateElement(const String& AName) override;
  void RegisterFunction(const String& AName, TXpEvElementFactory AFactory) override;
  void UnregisterFunction(const String& AName) override;

 private:
  std::map<String, TXpEvElementFactory> fFactories;  // by upper-case name
};

extern const Char* const rsXpUnknownFunction;
