// The application context's interfaces: the service locator by interface GUID.
// The context and its extensions are implemented by the application services.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmApplicationContext : IInterface {
  static constexpr TGUID IID = "{E395D0C7-0C42-4C84-8FF1-515E2DA16686}"_guid;
  // The extension registered under iid here or in an ancestor, delivered as interface
  // iid; raises EApplicationContext when there is none.
  virtual void GetExtension(const TGUID& iid, void** obj) = 0;
  virtual bool SupportsExtension(const TGUID& iid, void** obj) = 0;
  // As GetExtension, but a miss returns E_NOINTERFACE without touching *obj.
  virtual HRESULT QueryExtension(const TGUID& iid, void** obj) = 0;
};

struct IPmApplicationContextInternals : IInterface {
  static constexpr TGUID IID = "{61953AAC-207F-4A23-9FA8-0BEA9EE7AD8D}"_guid;
  virtual void RegisterExtension(const TGUID& iid, IInterface* extension) = 0;
  virtual void UnregisterExtension(const TGUID& iid, bool dispose) = 0;
  virtual IPtr<IPmApplicationContext> CreateChildContext() = 0;
  virtual void CheckNotInParent(const TGUID& iid) = 0;
};

struct IPmApplicationContextExtension : IInterface {
  static constexpr TGUID IID = "{9C4907C3-F0E0-4544-A32D-3C75F63292E7}"_guid;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

struct IPmApplicationContextExtensionInternals : IInterface {
  static constexpr TGUID IID = "{B9ABED0A-3BE6-4F5B-A26F-A8076FBDC3C7}"_guid;
  virtual bool GetInitialized() = 0;
  virtual bool Init(const IPtr<IPmApplicationContext>& appContext) = 0;
};

struct IPmAppContext : IInterface {
  static constexpr TGUID IID = "{BA350903-83CA-4CF9-96CB-A30AA5C5E366}"_guid;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
};

struct IPmAppContext2 : IInterface {
  static constexpr TGUID IID = "{B833DFC4-E513-4B06-B376-61115FD84BB7}"_guid;
  virtual void ConnectToAppContext(const IPtr<IPmApplicationContext>& appContext) = 0;
};

struct IPmDisposable : IInterface {
  static constexpr TGUID IID = "{00DF0C74-5CEF-47C5-900F-D1905C1A6FC9}"_guid;
  virtual void Dispose() = 0;
};

// Typed lookups over a context.
template <class I>
IPtr<I> GetExtension(IPmApplicationContext* ctx) {
  IPtr<I> r;
  ctx->GetExtension(I::IID, r.out());
  return r;
}
template <class I>
bool QueryExtension(IPmApplicationContext* ctx, IPtr<I>& out) {
  IPtr<I> r;
  if (ctx->QueryExtension(I::IID, r.out()) != S_OK) return false;
  out = std::move(r);
  return true;
}
