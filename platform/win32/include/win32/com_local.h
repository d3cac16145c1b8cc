#pragma once
// The hook through which CoCreateInstance makes instances of local servers: set by the library that
// carries their calls (when it is linked), else such classes are not available. The command is the
// class's "LocalServer32" value.
#include "objbase.h"

#include <string>

using OvwLocalServerActivator = HRESULT (*)(REFCLSID clsid, const std::u16string& command, REFIID iid, void** object);
void ovw_set_local_server_activator(OvwLocalServerActivator activator);
