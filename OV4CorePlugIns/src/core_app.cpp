// The module's application object: its live plug-ins, the host's locale, and the language files
// (string tables and resource module) found beside the module in Languages\.
#include "core_plugins.h"

#include <nkt/file_utils.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/paths.h>

#include <dlfcn.h>

#include <algorithm>

namespace {

constexpr int kEnglish = 1033;

// The text every string reads while no table can be loaded; it lives as long as the module.
const CNKTString& unknown_text() {
  static const CNKTString text(u"???");
  return text;
}

// The folder of the module's file: everything before its last backslash.
CNKTString module_folder() {
  char name[260] = {};
  GetModuleFileNameA(COV4CorePlugInsApp::OwnModule(), name, 260);
  CNKTString path(name);
  const int cut = path.ReverseFind(u'\\');
  return cut < 0 ? CNKTString() : path.Left(cut);
}

// A module file exists when the name resolves to a file built here.
bool module_file_exists(const WCHAR* path) { return !ovw::module_resolve(path).empty(); }

}  // namespace

COV4CorePlugInsApp::COV4CorePlugInsApp() = default;

COV4CorePlugInsApp::~COV4CorePlugInsApp() {
  delete m_strings;
  m_strings = nullptr;
  m_plugIns.clear();
}

HINSTANCE COV4CorePlugInsApp::OwnModule() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&COV4CorePlugInsApp::OwnModule), &info) || !info.dli_fname)
    return GetModuleHandleW(nullptr);
  HMODULE module = GetModuleHandleW(ovw_windows_path(info.dli_fname).c_str());
  return module ? module : GetModuleHandleW(nullptr);
}

bool COV4CorePlugInsApp::AddPlugIn(COV4PostEffectPlugIn* plugIn) {
  m_plugIns.push_back(plugIn);
  return true;
}

bool COV4CorePlugInsApp::RemovePlugIn(COV4PostEffectPlugIn* plugIn) {
  auto it = std::find(m_plugIns.begin(), m_plugIns.end(), plugIn);
  if (it == m_plugIns.end()) return false;
  m_plugIns.erase(it);
  return true;
}

int COV4CorePlugInsApp::HostLocale() const {
  // An unbound plug-in answers 1033 itself: the framework gives that locale without a host.
  return m_plugIns.empty() ? kEnglish : m_plugIns.front()->GetHostLocale();
}

bool COV4CorePlugInsApp::LoadStringTable() {
  const int lcid = HostLocale();
  const CNKTString languages = module_folder() + u"\\Languages\\";
  CNKTString primary, fallback;
  primary.Format(u"%SOV4PEP_%d.xml", languages.Wide(), lcid);
  fallback.Format(u"%SOV4PEP_%d.xml", languages.Wide(), kEnglish);
  if (!NKTIsExistingFile(primary)) {
    if (!NKTIsExistingFile(fallback)) return false;
    primary = fallback;
  }
  if (!NKTIsExistingFile(fallback)) fallback = primary;
  auto* tables = new CNKTStringTablePair;
  if (tables->Load(primary, fallback)) {
    delete m_strings;
    m_strings = tables;
    return true;
  }
  delete tables;
  CNKTString text;
  text.Format(u"The file %S could not be found", primary.Wide());
  MessageBoxW(nullptr, text, u"PEP: Missing XML file", MB_ICONWARNING);
  return false;
}

CNKTString COV4CorePlugInsApp::GetString(int id, bool fromFallback) {
  if (!m_strings) LoadStringTable();
  if (!m_strings) return unknown_text();
  // The pair answers the fallback's text itself when the primary lacks the id.
  return m_strings->GetString(UINT(id), fromFallback);
}

bool COV4CorePlugInsApp::LoadResourceModule() {
  const CNKTString folder = module_folder();
  CNKTString path;
  path.Format(u"%S\\Languages\\OV4PEP_%d.dll", folder.Wide(), HostLocale());
  HINSTANCE module = module_file_exists(path) ? LoadLibraryW(path) : nullptr;
  if (!module) {
    path.Format(u"%S\\Languages\\OV4PEP_%d.dll", folder.Wide(), kEnglish);
    module = module_file_exists(path) ? LoadLibraryW(path) : nullptr;
  }
  m_resources = module;
  return m_resources != nullptr;
}

HINSTANCE COV4CorePlugInsApp::GetResourceModule() {
  if (m_resources) return m_resources;
  if (LoadResourceModule()) return m_resources;
  MessageBoxW(nullptr, GetString(1000, false), GetString(0, false), MB_ICONWARNING);
  return nullptr;
}

HCURSOR ChoosePickCursor(int kind) {
  if (kind == 0) return LoadCursorW(GetCorePlugInsApp().GetResourceModule(), MAKEINTRESOURCEW(101));
  if (kind == 1) return LoadCursorW(nullptr, IDC_CROSS);
  return GetCursor();
}
