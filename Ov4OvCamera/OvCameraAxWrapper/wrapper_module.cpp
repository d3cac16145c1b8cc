// The wrapper module: a plug-in of the CAD host and the in-process COM server of the camera's
// automation object. Loaded by the host, it makes sure the camera entity module is there and
// registers its class, so that the host wraps every camera in a COvCamera.
#include "OvCamera.h"
#include "wrapper_log.h"

#include <aced.h>
#include <arxapp.h>
#include <rxregsvc.h>

#include <win32/dllmain.h>
#include <win32/modules.h>
#include <win32/resource_types.h>
#include <win32/resources.h>
#include <win32/text.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define OVWRAP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kSource[] = "Ov4OvCamera\\OvCameraAxWrapper\\wrapper_module.cpp";
constexpr WCHAR kEntityModule[] = u"HVX-OvCameraDb18.dbx";
constexpr UINT kRegistryScript = 101;

const _ATL_OBJMAP_ENTRY kObjectMap[] = {OBJECT_ENTRY(CLSID_OvCamera, kRegistryScript, COvCamera), {nullptr, 0, nullptr}};

CComModule g_module;
HINSTANCE g_instance = nullptr;
IClassFactory* g_factory = nullptr;  // the class object, made once

const char kRegistration[] = R"(HKCR
{
	OvCameraAxWrapper.OvCamera.1 = s 'OvCamera Class'
	{
		CLSID = s '{6AA50B1B-145C-46FC-A650-2C40302D8E1B}'
	}
	OvCameraAxWrapper.OvCamera = s 'OvCamera Class'
	{
		CLSID = s '{6AA50B1B-145C-46FC-A650-2C40302D8E1B}'
		CurVer = s 'OvCameraAxWrapper.OvCamera.1'
	}
	NoRemove CLSID
	{
		ForceRemove {6AA50B1B-145C-46FC-A650-2C40302D8E1B} = s 'OvCamera Class'
		{
			ProgID = s 'OvCameraAxWrapper.OvCamera.1'
			VersionIndependentProgID = s 'OvCameraAxWrapper.OvCamera'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			'TypeLib' = s '{3219F4D8-A403-4BB2-B737-CFD053B7FBBC}'
		}
	}
}
HKLM
{
	NoRemove SOFTWARE
	{
		NoRemove Autodesk
		{
			NoRemove ObjectDBX
			{
				NoRemove ActiveXCLSID
				{
					ForceRemove CHvxOvCamera
					{
						val CLSID = s '{6AA50B1B-145C-46FC-A650-2C40302D8E1B}'
					}
				}
			}
		}
	}
}
)";

std::vector<uint8_t> utf8_bytes(const std::u16string& text) {
  const std::string u8 = utf16_to_utf8(text);
  return std::vector<uint8_t>(u8.begin(), u8.end());
}

// The type library in the stand-in's text form: id, version and help string first (what the
// registration reads), then the library, its imports, its two types and the interface's members.
std::u16string type_library_text() {
  std::u16string text =
      u"{3219F4D8-A403-4BB2-B737-CFD053B7FBBC}\r\n1.0\r\nov4_OvCameraAxWrapper 1.0 Type Library\r\n"
      u"library\tov4_OVCAMERAAXWRAPPERLib\t1033\r\n"
      u"importlib\tstdole2.tlb\r\n"
      u"importlib\taxdb17enu.tlb\t{11A32D00-9E89-4C16-82CB-629DEBA56AE2}\t1.0\r\n"
      u"interface\tIOvCamera\t{613FA158-28F5-48AD-9557-1E1EC57DDC3C}\tIAcadEntity\tdual oleautomation\tIOvCamera Interface\r\n"
      u"coclass\tOvCamera\t{6AA50B1B-145C-46FC-A650-2C40302D8E1B}\tIOvCamera\tIAcadObjectEvents\tOvCamera Class\r\n";
  ovatl::append_members(text, COvCamera::_DispatchTable());
  return text;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  m.strings[100] = u"OvCameraAxWrapper";
  m.version.file[0] = 4, m.version.file[1] = 0, m.version.file[2] = 1248, m.version.file[3] = 0;
  m.version.product[0] = 4, m.version.product[1] = 0, m.version.product[2] = 0, m.version.product[3] = 0;
  m.version.strings = {{u"FileDescription", u"OvCameraAxWrapper ObjectARX application"},
                       {u"FileVersion", u"4.0.1248.0"},
                       {u"InternalName", u"OvCameraAxWrapper"},
                       {u"OriginalFilename", u"ov4_OvCameraAxWrapper.arx"},
                       {u"ProductVersion", u"4.0.0.0"}};
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = kRegistryScript,
                    .bytes = std::vector<uint8_t>(kRegistration, kRegistration + std::strlen(kRegistration))});
  m.data.push_back({.type = ovw::res::named_type(u"TYPELIB"), .id = 1, .bytes = utf8_bytes(type_library_text())});
  return m;
}

// Whether the host has a module of that file name loaded, without regard to case.
bool IsModuleLoaded(const WCHAR* name) {
  OVWRAP_TRACE("IsModuleLoaded", kSource);
  std::vector<void*>* apps = acrxLoadedApps();
  if (!apps) return false;
  bool found = false;
  for (void* app : *apps) {
    if (!found && lstrcmpiW(static_cast<const WCHAR*>(app), name) == 0) found = true;
    std::free(app);
  }
  delete apps;
  return found;
}

// The host application of the module.
class COV4WrapperApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
    OVWRAP_TRACE("COV4WrapperApp::On_kInitAppMsg", kSource);
    // The camera entity module is pinned here, on the host's first call, not while the library is
    // being mapped: without it the wrapper refuses to load.
    if (!IsModuleLoaded(kEntityModule) && !acrxLoadModule(kEntityModule, false, true)) return AcRx::kRetError;
    acrxLoadModule(kEntityModule, false, false);
    const AcRx::AppRetCode result = AcRxArxApp::On_kInitAppMsg(pkt);
    if (FAILED(g_module.RegisterServer(TRUE))) acutPrintf(u"\nFailed to register.");
    return result;
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
    OVWRAP_TRACE("COV4WrapperApp::On_kUnloadAppMsg", kSource);
    // The registration stays in place. The host's loader keeps no load count, so the second load
    // request above added nothing to release: the entity module stays, as a counted one would.
    return AcRxArxApp::On_kUnloadAppMsg(pkt);
  }
};

COV4WrapperApp theApp;

}  // namespace

OVW_RESOURCE_MODULE(resources)

OVWRAP_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    g_module.Init(kObjectMap, instance);
    DisableThreadLibraryCalls(instance);
    WrapperLog().ReadSwitch();
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_factory) g_factory->Release();
    g_factory = nullptr;
    WrapperLog().Close();
    g_module.Term();
  }
  return TRUE;
}

OVWRAP_EXPORT HRESULT DllCanUnloadNow() {
  OVWRAP_TRACE("DllCanUnloadNow", kSource);
  return g_module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

OVWRAP_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  OVWRAP_TRACE("DllGetClassObject", kSource);
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_OvCamera) return g_module.GetClassObject(rclsid, riid, ppv);
  if (!g_factory) {
    const HRESULT hr = g_module.GetClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&g_factory));
    if (FAILED(hr)) return hr;
  }
  return g_factory->QueryInterface(riid, ppv);
}

OVWRAP_EXPORT HRESULT DllRegisterServer() {
  OVWRAP_TRACE("DllRegisterServer", kSource);
  return g_module.RegisterServer(TRUE);
}

OVWRAP_EXPORT HRESULT DllUnregisterServer() {
  OVWRAP_TRACE("DllUnregisterServer", kSource);
  return g_module.UnregisterServer(TRUE);
}

OVWRAP_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) { return theApp.acrxEntryPoint(msg, pkt); }
