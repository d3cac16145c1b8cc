#pragma once
// The extension as an in-process server: its class-object table, and its registration as a folder
// under My Computer with its file types, thumbnail and context-menu handlers.
#include <atlbase.h>

// The namespace junction's class.
extern const CLSID CLSID_Ov4Nse3Junction;

// The module object holding the class-object table (started by the application's InitInstance).
CComModule& NseAtlModule();
const _ATL_OBJMAP_ENTRY* NseObjectMap();

// The junction's keys, the approval, the folder's attributes, the file types' icons, the
// application-data folders, then every class's registrar script and the type library.
HRESULT NseRegisterServer();
HRESULT NseUnregisterServer();
