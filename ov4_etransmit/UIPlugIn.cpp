// The UI plug-in's services, bound by name.
#include "UIPlugIn.h"

#include <browser2/OV4BitmapUsage.h>
#include <browser2/OV4ContentUsage.h>
#include <dbmain.h>

#include <new>

namespace {
// Tried in this order, and the first one loaded wins: with ov4_ui16.arx and ov4_ui18.arx both in
// the process, ov4_ui16.arx is used.
const char* const kUIPlugInNames[] = {"ov4_browser2.arx", "ov4_ui16.arx", "ov4_ui17.arx", "ov4_ui18.arx"};

// Looks the module up afresh on each call and keeps no address, so a call after the plug-in's
// unload gets null instead of a stale pointer. Nothing checks Fn against the export; the two must
// be kept in step by hand.
template <class Fn>
Fn ui_export(const char* name) {
  HMODULE ui = FindUIPlugInModule();
  return ui ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ui, name))) : nullptr;
}

// The members, as the plug-in's library names them; each takes the object first.
constexpr char kBitmapUsageMake[] = "_ZN15COV4BitmapUsageC1Ev";
constexpr char kBitmapUsageDestroy[] = "_ZN15COV4BitmapUsageD1Ev";
constexpr char kUpdateBitmapList[] = "_ZN15COV4BitmapUsage16UpdateBitmapListEP16COV4ContentUsage";
constexpr char kIsZipableContent[] = "_ZN16COV4ContentUsage16IsZipableContentEv";
constexpr char kIncludeRPCs[] = "_ZN16COV4ContentUsage11IncludeRPCsEv";
constexpr char kGetFirstRPC[] = "_ZN16COV4ContentUsage11GetFirstRPCER12AcDbObjectId";
constexpr char kGetNextRPC[] = "_ZN16COV4ContentUsage10GetNextRPCER12AcDbObjectId";
// The name encodes the parameters: the id by value, a char16_t pointer and an unsigned long. The
// function type in UIPlugInRPCName has to match them.
constexpr char kRPCName[] = "_ZN16COV4ContentUsage7RPCNameE12AcDbObjectIdPDsm";

// The list of a bitmap usage made in the caller's storage by the plug-in's constructor. The class's
// type information is the plug-in's, which the notifier does not link: this file is built without
// the sanitizer's check of dynamic types (CMakeLists.txt).
const COV4BitmapUsage::BitmapList* list_of(void* storage) {
  return std::launder(reinterpret_cast<COV4BitmapUsage*>(storage))->GetBitmapList();
}

// False means the member said no, the usage is null or the export is absent; the caller cannot
// tell which.
bool ask(COV4ContentUsage* usage, const char* member) {
  auto fn = ui_export<bool (*)(COV4ContentUsage*)>(member);
  return usage && fn && fn(usage);
}

bool walk(COV4ContentUsage* usage, const char* member, AcDbObjectId& id) {
  auto fn = ui_export<bool (*)(COV4ContentUsage*, AcDbObjectId&)>(member);
  return usage && fn && fn(usage, id);
}

}  // namespace

// The handle carries no reference of its own, so it must not be kept past the plug-in's unload.
HMODULE FindUIPlugInModule() {
  for (const char* name : kUIPlugInNames)
    if (HMODULE m = GetModuleHandleA(name)) return m;
  return nullptr;
}

std::u16string UIPlugInString(int id) {
  auto text = ui_export<const WCHAR* (*)(int)>("ExtGetOV4WideString");
  const WCHAR* s = text ? text(id) : nullptr;
  return s ? std::u16string(s) : std::u16string(u"???");
}

COV4ContentUsage* UIPlugInContentUsage(AcApDocument* document) {
  auto usage = ui_export<COV4ContentUsage* (*)(AcApDocument*)>("ContentUsageForDocument");
  return usage ? usage(document) : nullptr;
}

bool UIPlugInBitmapPaths(COV4ContentUsage* usage, std::vector<std::u16string>& paths) {
  auto make = ui_export<void (*)(void*)>(kBitmapUsageMake);
  auto destroy = ui_export<void (*)(void*)>(kBitmapUsageDestroy);
  auto update = ui_export<void (*)(void*, COV4ContentUsage*)>(kUpdateBitmapList);
  // All three exports are found before the constructor runs, so no object is made that could not
  // be destroyed.
  if (!usage || !make || !destroy || !update) return false;
  // Size and alignment come from the header compiled in here, so they must agree with the
  // plug-in's own class.
  alignas(COV4BitmapUsage) unsigned char storage[sizeof(COV4BitmapUsage)];
  make(storage);
  update(storage, usage);
  // The paths are copied and appended before the object goes; entries already in the vector stay.
  if (const COV4BitmapUsage::BitmapList* list = list_of(storage))
    for (const COV4BitmapUsageRecord& record : *list) paths.emplace_back(record.m_szBitmap);
  destroy(storage);
  return true;
}

bool UIPlugInIsZipableContent(COV4ContentUsage* usage) { return ask(usage, kIsZipableContent); }
bool UIPlugInIncludeRPCs(COV4ContentUsage* usage) { return ask(usage, kIncludeRPCs); }
bool UIPlugInGetFirstRPC(COV4ContentUsage* usage, AcDbObjectId& id) { return walk(usage, kGetFirstRPC, id); }
bool UIPlugInGetNextRPC(COV4ContentUsage* usage, AcDbObjectId& id) { return walk(usage, kGetNextRPC, id); }

bool UIPlugInRPCName(COV4ContentUsage* usage, const AcDbObjectId& id, WCHAR* name, int size) {
  auto fn = ui_export<bool (*)(COV4ContentUsage*, AcDbObjectId, WCHAR*, unsigned long)>(kRPCName);
  // The size counts WCHARs, not bytes. It is tested before the cast because a negative int would
  // turn into a huge unsigned length.
  return usage && fn && size > 0 && fn(usage, id, name, static_cast<unsigned long>(size));
}
