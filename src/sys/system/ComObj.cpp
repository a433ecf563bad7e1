/*
 * Keeps a table of server factories under upper-cased names and drives automation objects by
 * member name. Creating an object copies its factory out under the lock and runs it after the lock
 * is released. Property reads, property writes and method calls share one path: the variant yields
 * a dispatch pointer, the name becomes an id, the arguments are packed, and a failing result turns
 * into an exception.
 */
#include "sys/system/ComObj.h"

#include <map>
#include <mutex>
#include <vector>

#include "sys/system/Strings.h"

namespace {

struct TComServers {
  std::mutex Lock;
  std::map<String, TAutomationServerFactory> Factories;  // by upper-cased name
};

// Built on first use, so a factory can be registered from another file's static initialiser.
TComServers& ComServers() {
  static TComServers s;
  return s;
}

// Answers a copy, so the caller can run the factory without the lock; a factory that itself
// registers or creates servers does not deadlock.
TAutomationServerFactory ComFindServer(const String& AProgID) {
  TComServers& s = ComServers();
  std::lock_guard<std::mutex> g(s.Lock);
  auto it = s.Factories.find(UpperCase(AProgID));
  return it == s.Factories.end() ? TAutomationServerFactory() : it->second;
}

IPtr<IDispatch> ComDispatchOf(const Variant& AObject) {
  IPtr<IDispatch> dispatch;
  IPtr<IInterface> unknown;
  if (AObject.VarType() == varDispatch || AObject.VarType() == varUnknown) unknown = AObject.AsInterface();
  // A value that holds no interface and an object that refuses IDispatch end in the same cast
  // error.
  if (!unknown || unknown->QueryInterface(IDispatch::IID, reinterpret_cast<void**>(dispatch.out())) != S_OK)
    RaiseVarCastError(AObject.VarType(), varDispatch);
  return dispatch;
}

Variant ComInvoke(const Variant& AObject, const String& AName, uint16_t AFlags, std::initializer_list<Variant> AArgs,
               const Variant* APutValue) {
  IPtr<IDispatch> dispatch = ComDispatchOf(AObject);
  int32_t id = 0;
  HRESULT hr = dispatch->GetIDsOfNames(AName, 0, &id);
  if (hr < 0) throw EOleSysError(u"Method '" + AName + u"' not supported by automation object");
  // The last argument first; a property write's value is the last one.
  std::vector<Variant> args;
  args.reserve(AArgs.size() + 1);
  if (APutValue) args.push_back(*APutValue);
  // Writing value 9 with index arguments 1 and 2 gives the array 9, 2, 1.
  for (auto it = AArgs.end(); it != AArgs.begin();) args.push_back(*--it);
  int32_t named = DISPID_PROPERTYPUT;
  TDispParams params;
  params.rgvarg = args.data();
  params.cArgs = static_cast<uint32_t>(args.size());
  // The dispatch convention wants a written value marked as the named argument DISPID_PROPERTYPUT;
  // it sits at args[0], where the one name applies.
  if (APutValue) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  Variant result;
  TExcepInfo info;
  hr = dispatch->Invoke(id, 0, AFlags, params, APutValue ? nullptr : &result, &info);
  if (hr < 0) {
    // Going through uint32_t keeps a negative HRESULT at eight digits; widened directly it would
    // print with eight leading F's.
    String message = !info.Description.empty() ? info.Description
                                                : u"OLE error " + IntToHex(static_cast<Int64>(static_cast<uint32_t>(hr)), 8);
    throw EOleException(AName + u": " + message);
  }
  return result;
}

// Mixes in whole 16-bit units, not bytes.
uint64_t ComFnv1a(const String& AText, uint64_t ASeed) {
  uint64_t h = ASeed;
  for (Char c : AText) {
    h ^= static_cast<uint16_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

TAutomationServerFactory RegisterAutomationServer(const String& AProgID, TAutomationServerFactory AFactory) {
  TComServers& s = ComServers();
  std::lock_guard<std::mutex> g(s.Lock);
  const String key = UpperCase(AProgID);
  TAutomationServerFactory previous;
  auto it = s.Factories.find(key);
  if (it != s.Factories.end()) {
    previous = std::move(it->second);
    s.Factories.erase(it);
  }
  // An empty factory is not stored, so handing an earlier answer back in restores the former state
  // in either case.
  if (AFactory) s.Factories.emplace(key, std::move(AFactory));
  return previous;
}

HRESULT CLSIDFromProgID(const String& AProgID, TGUID& AClsID) {
  AClsID = TGUID();
  if (!ComFindServer(AProgID)) return CO_E_CLASSSTRING;
  const String key = UpperCase(AProgID);
  // Two seeds give two 64-bit hashes, enough for the 128 bits of the identifier. Hashing the
  // upper-cased key makes it independent of the case used.
  const uint64_t a = ComFnv1a(key, 0xcbf29ce484222325ull), b = ComFnv1a(key, 0x84222325cbf29ce4ull);
  AClsID.D1 = static_cast<uint32_t>(a >> 32);
  AClsID.D2 = static_cast<uint16_t>(a >> 16);
  AClsID.D3 = static_cast<uint16_t>(a);
  for (int i = 0; i < 8; ++i) AClsID.D4[i] = static_cast<uint8_t>(b >> (8 * i));
  return S_OK;
}

Variant CreateOleObject(const String& AClassName) {
  TAutomationServerFactory factory = ComFindServer(AClassName);
  if (!factory) throw EOleSysError(u"Invalid class string");
  IPtr<IDispatch> object = factory();
  if (!object) throw EOleSysError(u"Invalid class string");
  return Variant::FromDispatch(object.get());
}

Variant OleGet(const Variant& AObject, const String& AName, std::initializer_list<Variant> AArgs) {
  // Late-bound syntax cannot tell a property read from a call without arguments, so both are
  // offered.
  return ComInvoke(AObject, AName, DISPATCH_PROPERTYGET | DISPATCH_METHOD, AArgs, nullptr);
}

void OleSet(const Variant& AObject, const String& AName, const Variant& AValue, std::initializer_list<Variant> AArgs) {
  ComInvoke(AObject, AName, AValue.VarType() == varDispatch ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, AArgs,
         &AValue);
}

Variant OleCall(const Variant& AObject, const String& AName, std::initializer_list<Variant> AArgs) {
  return ComInvoke(AObject, AName, DISPATCH_METHOD, AArgs, nullptr);
}
