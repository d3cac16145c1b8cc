// The UI plug-in's services, bound by name.
#include "UIPlugIn.h"

namespace {
const char* const kUIPlugInNames[] = {"ov4_browser2.arx", "ov4_ui16.arx", "ov4_ui17.arx", "ov4_ui18.arx"};

template <class Fn>
Fn ui_export(const char* name) {
  HMODULE ui = FindUIPlugInModule();
  return ui ? reinterpret_cast<Fn>(GetProcAddress(ui, name)) : nullptr;
}
}  // namespace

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
