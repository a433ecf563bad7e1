/*
 * Keeps report channels and element factories in two maps, each reached by upper-case name under
 * the lock of the extension that owns it. A channel lives from CreateChannel to DropChannel or the
 * disposal of the service, and callers refer to it by the name they were given. The function
 * library turns a name into a new element, which then belongs to the caller.
 */
#include "expressions/uReportChannelsACe.h"

#include "expressions/xpexpr.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/SyncObjs.h"

PM_CLASS_IMPL(TPmReportChannel)
PM_CLASS_IMPL(TPmReportChannelServiceACe)
PM_CLASS_IMPL(TPmReportFunctionLibraryACe)

const Char* const rsXpUnknownFunction = u"Neznámá funkce: %s";

TPmReportChannel::TPmReportChannel(const IPtr<IPmObjectSpace>& AObjectSpace)
    : fFieldClasses(New<TStringList>()), fObjectSpace(AObjectSpace) {}

TPmReportChannel::~TPmReportChannel() { FreeObj(fFieldClasses); }

namespace {

// The extension's own lock around one call.
template <class Ext>
[[nodiscard]] auto LockedForScope(Ext* AExt) {
  AExt->Lock();
  return TScopeExit([AExt] { AExt->Unlock(); });
}

}  // namespace

String TPmReportChannelServiceACe::CreateChannel(const IPtr<IPmObjectSpace>& AObjectSpace) {
  auto guard = LockedForScope(this);
  // The number only grows, so the name of a dropped channel is not given out again. The first is
  // "Channel1", kept under "CHANNEL1".
  const String name = u"Channel" + IntToStr(++fLastNumber);
  fChannels[AnsiUpperCase(name)].reset(New<TPmReportChannel>(AObjectSpace));
  return name;
}

void TPmReportChannelServiceACe::DropChannel(const String& AName) {
  auto guard = LockedForScope(this);
  fChannels.erase(AnsiUpperCase(AName));
}

TPmReportChannel* TPmReportChannelServiceACe::FindChannel(const String& AName) {
  auto guard = LockedForScope(this);
  auto it = fChannels.find(AnsiUpperCase(AName));
  // The map keeps the ownership: the pointer is good until the channel is dropped, and the lock
  // ends with this call.
  return it == fChannels.end() ? nullptr : it->second.get();
}

void TPmReportChannelServiceACe::DoDispose() {
  {
    // The inner block ends the lock before the inherited disposal runs.
    auto guard = LockedForScope(this);
    fChannels.clear();
  }
  inherited::DoDispose();
}

TPmReportFunctionLibraryACe::TPmReportFunctionLibraryACe() {
  fFactories[u"IF"] = [] { return static_cast<TXpEvElement*>(New<TXpEvIfFunction>()); };
  fFactories[u"IFCASE"] = [] { return static_cast<TXpEvElement*>(New<TXpEvIfCaseFunction>()); };
  fFactories[u"PMDATAPROTECTIONCATCH"] = [] {
    return static_cast<TXpEvElement*>(New<TXpEvPmDataProtectionCatchFunction>());
  };
}

TXpEvElement* TPmReportFunctionLibraryACe::CreateElement(const String& AName) {
  TXpEvElementFactory factory = nullptr;
  {
    // The factory pointer is copied under the lock and called after it, so an element's
    // constructor does not run while the library is locked.
    auto guard = LockedForScope(this);
    auto it = fFactories.find(AnsiUpperCase(AName));
    if (it != fFactories.end()) factory = it->second;
  }
  if (factory) return factory();
  return New<TXpEvElementError>(Format(rsXpUnknownFunction, {AName}));
}

void TPmReportFunctionLibraryACe::RegisterFunction(const String& AName, TXpEvElementFactory AFactory) {
  auto guard = LockedForScope(this);
  fFactories[AnsiUpperCase(AName)] = AFactory;
}

void TPmReportFunctionLibraryACe::UnregisterFunction(const String& AName) {
  auto guard = LockedForScope(this);
  fFactories.erase(AnsiUpperCase(AName));
}
