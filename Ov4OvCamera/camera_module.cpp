// The camera's object-enabler module: registers the camera class and its alias class with the
// host's run-time classes, and a service by which other modules see that it is loaded; removes
// all three again when it is unloaded.
#include "camera_trace.h"

#include <rxregsvc.h>
#include <win32/resources.h>

namespace {

constexpr ACHAR kServiceName[] = u"OV4_OV_CAMERA_SVC";
// Proxy flags: every edit the host allows on a proxy (0x3FF) and material changes (0x800); the
// proxy warning stays on.
constexpr int kProxyFlags = 0xBFF;
constexpr int kDwgVersion = 29;
constexpr int kMaintenanceVersion = 6;
// The description the host shows for a drawing's classes of this module, written as the macro
// text it has always been stored as.
constexpr ACHAR kAppDescription[] =
    u"_T(\"HVXOvCamera|Product Desc: Orvista camera|Company: Halvek|WEB Address: www.halvek.com\")";

AcRxObject* makeCamera() { return new ov4_OvCamera(); }
AcRxObject* makeAliasCamera() { return new CHvxOvCamera(); }

// Registers a class, keeping the one class object the dictionary holds under its name.
void init_class(AcRxClass*& kept, const ACHAR* name, const ACHAR* parent, AcRxPseudoConstructor ctor,
                const ACHAR* dxfName) {
  AcRxObject* registered = acrxClassDictionary()->at(name);
  if (kept && registered == kept) return;
  if (registered && registered != kept) acrx_abort(u"Class mismatch");
  kept = newAcRxClass(name, parent, kDwgVersion, kMaintenanceVersion, kProxyFlags, ctor, dxfName, kAppDescription);
}

// The application object of the module: the framework's part of initialisation and unloading.
class COv4AcCameraApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* appId) {
    // The trace switch is read when the host loads the module, not when the library is mapped: a
    // program that links the module maps it before it has set up its registry.
    CameraLog().LoadStep();
    m_instance = appId;
    acrxUnlockApplication(appId);     // the host may unload it
    acrxRegisterAppMDIAware(appId);   // works with several open drawings
    ov4_OvCamera::rxInit();
    CHvxOvCamera::rxInit();
    acrxBuildClassHierarchy();
    acrxRegisterService(kServiceName);
    return AcRx::kRetOK;
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void*) {
    auto* services = static_cast<AcRxDictionary*>(acrxSysRegistry()->at(u"ServiceDictionary"));
    delete services->remove(kServiceName);
    deleteAcRxClass(CHvxOvCamera::desc());
    deleteAcRxClass(ov4_OvCamera::desc());
    return AcRx::kRetOK;
  }
  AcRx::AppRetCode EntryPoint(AcRx::AppMsgCode msg, void* appId) {
    switch (msg) {
      case AcRx::kInitAppMsg: return On_kInitAppMsg(appId);
      case AcRx::kUnloadAppMsg: return On_kUnloadAppMsg(appId);
      default: return AcRx::kRetOK;
    }
  }

 private:
  void* m_instance = nullptr;
};

COv4AcCameraApp theApp;

}  // namespace

// ---- Run-time class members -------------------------------------------------------------------
AcRxClass*& ov4_OvCamera::gpDesc() {
  static AcRxClass* p = nullptr;
  return p;
}
// Looked up by name once, then kept.
AcRxClass* ov4_OvCamera::desc() {
  if (!gpDesc()) gpDesc() = static_cast<AcRxClass*>(acrxClassDictionary()->at(u"ov4_OvCamera"));
  return gpDesc();
}
AcRxClass* ov4_OvCamera::isA() const { return desc(); }
void ov4_OvCamera::rxInit() {
  init_class(gpDesc(), u"ov4_OvCamera", u"AcDbEntity", &makeCamera, u"OV4OVCAMERA");
}
void ov4_OvCamera::rxInit(void (*)(const AcRxClass*, ACHAR*&, int)) { rxInit(); }

AcRxClass*& CHvxOvCamera::gpDesc() {
  static AcRxClass* p = nullptr;
  return p;
}
AcRxClass* CHvxOvCamera::desc() {
  if (!gpDesc()) gpDesc() = static_cast<AcRxClass*>(acrxClassDictionary()->at(u"CHvxOvCamera"));
  return gpDesc();
}
AcRxClass* CHvxOvCamera::isA() const { return desc(); }
void CHvxOvCamera::rxInit() {
  init_class(gpDesc(), u"CHvxOvCamera", u"ov4_OvCamera", &makeAliasCamera, u"HVXOVCAMERA");
}
void CHvxOvCamera::rxInit(void (*)(const AcRxClass*, ACHAR*&, int)) { rxInit(); }

CHvxOvCamera::CHvxOvCamera() { OVCAM_TRACE("CHvxOvCamera"); }
CHvxOvCamera::~CHvxOvCamera() { OVCAM_TRACE("~CHvxOvCamera"); }

// ---- Entry points -----------------------------------------------------------------------------
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  return theApp.EntryPoint(msg, appId);
}

// The module's version record.
namespace {

ovw::res::Module resources() {
  ovw::res::Module m;
  m.version.file[0] = 4, m.version.file[1] = 0, m.version.file[2] = 1248, m.version.file[3] = 0;
  m.version.product[0] = 4, m.version.product[1] = 0, m.version.product[2] = 0, m.version.product[3] = 0;
  m.version.language = 0x0409;
  m.version.codePage = 0x04b0;
  m.version.strings = {
      {u"CompanyName", u"Halvek"},
      {u"FileDescription", u"Ov4OvCamera ObjectDBX application"},
      {u"FileVersion", u"4, 0, 1248, 0"},
      {u"InternalName", u"Ov4OvCamera"},
      {u"LegalCopyright", u"Copyright (C) Halvek"},
      {u"OriginalFilename", u"HVX-OvCameraDb18.dbx"},
      {u"ProductName", u"Orvista"},
      {u"ProductVersion", u"4, 0, 0, 0"},
  };
  m.strings[100] = u"Ov4OvCamera";
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
