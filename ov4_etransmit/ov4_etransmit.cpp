// The transmittal notifier module: a plug-in of the CAD program and the in-process server of its
// handler class. At its start it registers the class and subscribes a handler to the program's
// transmittal; at its unload it cancels the subscription.
#include "AddFileHandler.h"

#include <aced.h>
#include <arxapp.h>
#include <rxregsvc.h>

#include <win32/dllmain.h>
#include <win32/shlobj.h>
#include <win32/resource_types.h>
#include <win32/resources.h>
#include <win32/text.h>

#include <cstring>
#include <string>
#include <vector>

// Makes one handler object through COM and keeps it subscribed to the transmittal between the
// module's start and its unload. The start message first writes the registry entries from the
// embedded script, because CoCreateInstance finds the handler's class through them and comes back
// into this module by DllGetClassObject. The handler, the operation and the subscribed flag are
// shared globals: subscribing fills them, cancelling empties them. DllMain has to set up g_module
// from the object map before any of the COM exports can work.
#define ETRANSMIT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Ties the object map to the script: the REGISTRY resource below must carry this same id, or
// registration finds no script.
constexpr UINT kRegistryScript = 101;

// The class id is repeated here as text and must stay equal to CLSID_AddFileHandler. NoRemove
// keeps the shared CLSID key when the class is unregistered, while ForceRemove clears the class's
// own key before writing it again. %MODULE% is replaced by this module's path.
const char kRegistration[] = R"(HKCR
{
	Ov4_eTransmit.AddFileHandler.1 = s 'AddFileHandler Class'
	{
		CLSID = s '{82C636C5-8068-41F2-8A6D-47A464FB06EC}'
	}
	Ov4_eTransmit.AddFileHandler = s 'AddFileHandler Class'
	{
		CLSID = s '{82C636C5-8068-41F2-8A6D-47A464FB06EC}'
		CurVer = s 'Ov4_eTransmit.AddFileHandler.1'
	}
	NoRemove CLSID
	{
		ForceRemove {82C636C5-8068-41F2-8A6D-47A464FB06EC} = s 'AddFileHandler Class'
		{
			ProgID = s 'Ov4_eTransmit.AddFileHandler.1'
			VersionIndependentProgID = s 'Ov4_eTransmit.AddFileHandler'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{9F7017C9-8C95-4EF8-8549-C108D0C43ED0}'
		}
	}
}
)";

// The null entry ends the map.
const _ATL_OBJMAP_ENTRY kObjectMap[] = {OBJECT_ENTRY(CLSID_AddFileHandler, kRegistryScript, CAddFileHandler),
                                        {nullptr, 0, nullptr}};
CComModule g_module;

std::vector<uint8_t> utf8_bytes(const std::u16string& text) {
  const std::string u8 = utf16_to_utf8(text);
  return std::vector<uint8_t>(u8.begin(), u8.end());
}

// The type library in the stand-in's text form: id, version and name first, then its types.
std::u16string type_library_text() {
  // The ids repeat the constants of AddFileHandler.h and have to change with them. Fields are
  // separated by tabs, so the two tabs in a row in the coclass line hold an empty field.
  return u"{9F7017C9-8C95-4EF8-8549-C108D0C43ED0}\r\n1.0\r\nOV4eTransmitNotifier 1.0 Type Library\r\n"
         u"library\tOV4ETRANSMITNOTIFIERLib\t1033\r\n"
         u"importlib\tstdole2.tlb\r\n"
         u"interface\tIAddFileHandler\t{3D1E2B7C-6A54-4F0B-9C2E-7158A30D4B96}\tIDispatch\tdual oleautomation\t"
         u"IAddFileHandler Interface\r\n"
         u"coclass\tAddFileHandler\t{82C636C5-8068-41F2-8A6D-47A464FB06EC}\tIAddFileHandler\t\tAddFileHandler Class\r\n";
}

ovw::res::Module resources() {
  ovw::res::Module m;
  m.strings[100] = u"Ov4_eTransmit";
  // strlen leaves the terminating null out of the resource.
  m.data.push_back({.type = ovw::res::named_type(u"REGISTRY"), .id = kRegistryScript,
                    .bytes = std::vector<uint8_t>(kRegistration, kRegistration + std::strlen(kRegistration))});
  m.data.push_back({.type = ovw::res::named_type(u"TYPELIB"), .id = 1, .bytes = utf8_bytes(type_library_text())});
  return m;
}

// The subscription: the handler, the operation it was subscribed through, and whether it is.
IAddFileNotificationHandler* g_handler = nullptr;
ITransmittalOperation* g_operation = nullptr;
int g_subscribed = 0;

// Clears the pointers after releasing them, so a second call does nothing. It leaves g_subscribed
// to the caller.
void release_all() {
  if (g_operation) g_operation->Release();
  if (g_handler) g_handler->Release();
  g_operation = nullptr;
  g_handler = nullptr;
}

}  // namespace

// Each failing step gives back what the earlier ones obtained, and the flag is set only after
// subscribe succeeds, so a later call can start again from nothing.
void SubscribeNotifier() {
  if (g_subscribed == 1) {
    acutPrintf(u"\n*** Notifier already in place. ***");
    return;
  }
  if (FAILED(CoCreateInstance(CLSID_AddFileHandler, nullptr, CLSCTX_ALL, IID_IAddFileNotificationHandler,
                              reinterpret_cast<void**>(&g_handler)))) {
    g_handler = nullptr;
    acedPrompt(u"\n*** Couldn't instantiate handler interface ***");
    return;
  }
  if (FAILED(CoCreateInstance(CLSID_TransmittalOperation, nullptr, CLSCTX_ALL, IID_ITransmittalOperation,
                              reinterpret_cast<void**>(&g_operation)))) {
    g_operation = nullptr;
    acedPrompt(u"\n*** Couldn't instantiate Transmittal interface ***");
    release_all();
    return;
  }
  if (FAILED(g_operation->subscribe(g_handler))) {
    acedPrompt(u"\n*** Couldn't subscribe to Add File notification ***");
    release_all();
    return;
  }
  g_subscribed = 1;
}

void UnsubscribeNotifier() {
  if (g_subscribed != 1) {
    acedPrompt(u"\n*** There is no eTransmit Notifier in place ***");
    return;
  }
  // The same handler pointer that subscribe received is passed back. On failure the pointers and
  // the flag stay as they are, so the subscription still counts as in place.
  if (FAILED(g_operation->cancelSubscription(g_handler))) {
    acedPrompt(u"\n*** Can't unsubscribe from Add File notification ***");
    return;
  }
  release_all();
  g_subscribed = 0;
}

OVW_RESOURCE_MODULE(resources)

ETRANSMIT_EXPORT HRESULT DllCanUnloadNow() { return g_module.GetLockCount() == 0 ? S_OK : S_FALSE; }
ETRANSMIT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  return g_module.GetClassObject(clsid, iid, object);
}
ETRANSMIT_EXPORT HRESULT DllRegisterServer() { return g_module.RegisterServer(TRUE); }
ETRANSMIT_EXPORT HRESULT DllUnregisterServer() { return g_module.UnregisterServer(TRUE); }

ETRANSMIT_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module.Init(kObjectMap, instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    g_module.Term();
  }
  return TRUE;
}

namespace {

class CETransmitApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
    AcRxArxApp::On_kInitAppMsg(pkt);  // unloadable, MDI-aware
    // Registration comes before the subscription, which creates the handler by its class id. A
    // failure is only reported, since entries from an earlier registration may still serve.
    if (FAILED(DllRegisterServer())) acutPrintf(u"\nFailed to register.");
    // COM must be initialized on this thread before SubscribeNotifier creates its objects.
    CoInitialize(nullptr);
    SubscribeNotifier();
    // The module stays loaded even when the subscription failed; the printed message is the only
    // sign of it.
    return AcRx::kRetOK;
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
    AcRxArxApp::On_kUnloadAppMsg(pkt);
    UnsubscribeNotifier();
    return AcRx::kRetOK;
  }
};

CETransmitApp theApp;

}  // namespace

// The result of the dispatch is dropped, so the host gets kRetOK for every message.
ETRANSMIT_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  theApp.acrxEntryPoint(msg, pkt);
  return AcRx::kRetOK;
}
