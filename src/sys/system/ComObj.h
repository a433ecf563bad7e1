// Automation servers by programmatic identifier, and late-bound calls on their objects.
// No server is installed on this platform: a host (or a test) registers a factory for the
// identifiers it serves, and everything else answers "not registered".
#pragma once

#include <functional>
#include <initializer_list>

#include "sys/system/Dispatch.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Guid.h"

constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// Makes a new top object of the server; raising means the server could not start.
using TAutomationServerFactory = std::function<IPtr<IDispatch>()>;

// Registers (or, with an empty factory, removes) the server of an identifier; names compare
// without regard to ASCII case. Answers the factory that was registered before.
TAutomationServerFactory RegisterAutomationServer(const String& AProgID, TAutomationServerFactory AFactory);

// S_OK and a class identifier derived from the name when a server is registered under it,
// else CO_E_CLASSSTRING.
HRESULT CLSIDFromProgID(const String& AProgID, TGUID& AClsID);

// The server's new top object as a dispatch variant. EOleSysError "Invalid class string"
// without a server; a failing factory's exception passes.
Variant CreateOleObject(const String& AClassName);

// Members of a dispatch variant by name. A failing call raises EOleException with the
// server's description; a value that is no dispatch object raises the variant cast error.
Variant OleGet(const Variant& AObject, const String& AName, std::initializer_list<Variant> AArgs = {});
void OleSet(const Variant& AObject, const String& AName, const Variant& AValue,
            std::initializer_list<Variant> AArgs = {});
Variant OleCall(const Variant& AObject, const String& AName, std::initializer_list<Variant> AArgs = {});
