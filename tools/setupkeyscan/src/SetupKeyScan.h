#pragma once
// The installer's support library: answers the setup program's questions by exported functions
// and, while loaded on Windows before Vista, cancels AutoPlay through an object in the
// running-object table.
#include <afxwin.h>
#include <atlbase.h>
#include <atlcom.h>
#include <win32/running_objects.h>

#include <nkt/string_table.h>

#define SETUPKEYSCAN_EXPORT extern "C" __attribute__((visibility("default")))

extern const CLSID CLSID_MyQueryCancelAutoPlay;

// The AutoPlay-cancel object: every question the shell asks it is answered "no AutoPlay".
class MyQueryCancelAutoPlay : public CComObjectRootEx<CComSingleThreadModel>,
                              public CComCoClass<MyQueryCancelAutoPlay, &CLSID_MyQueryCancelAutoPlay>,
                              public IQueryCancelAutoPlay {
 public:
  BEGIN_COM_MAP(MyQueryCancelAutoPlay)
  COM_INTERFACE_ENTRY(IQueryCancelAutoPlay)
  END_COM_MAP()

  HRESULT AllowAutoPlay(LPCWSTR path, DWORD contentType, LPCWSTR label, DWORD serialNumber) override;
};

class CSetupKeyScanApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The table of GetStringByIndex, made from the first file asked for.
  CNKT_XMLStringTable* StringTable(const char* file);

  CComObject<MyQueryCancelAutoPlay>* m_pCancelAutoPlay = nullptr;  // owned
  DWORD m_dwRegister = 0;                                          // 0 when not registered
  bool m_bWroteAutoPlayValue = false;

 private:
  CNKT_XMLStringTable* m_pStringTable = nullptr;
};

extern CSetupKeyScanApp theApp;

// The module's exports.
SETUPKEYSCAN_EXPORT int EnumRegKey(int machine, const char* key, int index, char* name);
SETUPKEYSCAN_EXPORT int FixOV3RootValue();
SETUPKEYSCAN_EXPORT int GetStringByIndex(const char* file, int id, char* text);
SETUPKEYSCAN_EXPORT int RemoveAllInternalPaths();
SETUPKEYSCAN_EXPORT int GetDateInLocalizedFormat(const char* date, char* text);
SETUPKEYSCAN_EXPORT int GetParentDirectory(const char* path, char* folder);
SETUPKEYSCAN_EXPORT int GetOSVer();
SETUPKEYSCAN_EXPORT HRESULT DllRegisterServer();
SETUPKEYSCAN_EXPORT HRESULT DllUnregisterServer();
