// The module state: which module resources are loaded from by id.
#include <afxwin.h>
#include <win32/resources.h>

#include <algorithm>
#include <mutex>

// Keeps one state for the program, with its instance handle and the handle resources are loaded
// from, and a chain of extension libraries to search when that module lacks a resource. Libraries
// put themselves at the front of the chain when constructed and leave it when destroyed, both
// under one lock. AfxFindResourceHandle asks the current resource module first and then a copy of
// the chain, newest library first.
AFX_MODULE_STATE* AfxGetModuleState() {
  // The program's own module until someone points resource loads elsewhere.
  static AFX_MODULE_STATE state = {GetModuleHandleW(nullptr), GetModuleHandleW(nullptr)};
  return &state;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

// The old handle is not returned, so a caller that wants to restore it must read it beforehand.
void AfxSetResourceHandle(HINSTANCE resource) { AfxGetModuleState()->m_hCurrentResourceHandle = resource; }

// ---- Extension modules and the resource chain ----------------------------------------------------

namespace {

std::mutex& chain_lock() {
  static std::mutex m;
  return m;
}
std::vector<CDynLinkLibrary*>& chain() {
  // Never deleted, so a library destroyed while the program exits still finds the vector it has to
  // leave.
  static auto* c = new std::vector<CDynLinkLibrary*>;
  return *c;
}

bool holds(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  if (!module) return false;
  const ovw::res::Module* m = ovw::res::module_resources(module);
  if (!m) return false;
  if (type == RT_BITMAP) return ovw::res::find_bitmap(module, name) != nullptr;
  // Of the remaining types only dialogs are looked up by a string name; the others match by
  // number.
  if (!IS_INTRESOURCE(name)) return type == RT_DIALOG && ovw::res::find_dialog(module, name);
  const UINT id = UINT(reinterpret_cast<uintptr_t>(name));
  auto has_id = [&](const auto& items) {
    return std::any_of(items.begin(), items.end(), [&](const auto& x) { return x.id == id; });
  };
  if (type == RT_DIALOG) return has_id(m->dialogs);
  if (type == RT_MENU) return has_id(m->menus);
  if (type == RT_ICON || type == RT_GROUP_ICON) return has_id(m->icons);
  if (type == RT_CURSOR || type == RT_GROUP_CURSOR) return has_id(m->cursors);
  return FindResourceW(module, name, type) != nullptr;
}

}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& module, HMODULE instance) {
  if (module.bInitialized) return TRUE;
  if (!instance) return FALSE;
  module.hModule = module.hResource = instance;
  module.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& module, BOOL) {
  if (!module.bInitialized) return;
  std::vector<CDynLinkLibrary*> mine;
  {
    std::lock_guard<std::mutex> g(chain_lock());
    for (CDynLinkLibrary* l : chain())
      if (l->m_hModule == module.hModule) mine.push_back(l);
  }
  // Deleted outside the lock, because each destructor takes the same mutex and it cannot be locked
  // twice by one thread.
  for (CDynLinkLibrary* l : mine) delete l;
  module.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& module, BOOL system)
    : m_hModule(module.hModule), m_hResource(module.hResource), m_bSystem(system) {
  std::lock_guard<std::mutex> g(chain_lock());
  chain().insert(chain().begin(), this);
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE module, HINSTANCE resource)
    : m_hModule(module), m_hResource(resource), m_bSystem(FALSE) {
  std::lock_guard<std::mutex> g(chain_lock());
  chain().insert(chain().begin(), this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  std::lock_guard<std::mutex> g(chain_lock());
  auto& c = chain();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<CDynLinkLibrary*> AfxDynLinkLibraries() {
  std::lock_guard<std::mutex> g(chain_lock());
  return chain();
}

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
  HINSTANCE current = AfxGetResourceHandle();
  if (holds(current, name, type)) return current;
  for (CDynLinkLibrary* l : AfxDynLinkLibraries())
    if (holds(l->m_hResource, name, type)) return l->m_hResource;
  // When no module has the resource the current one is returned, so the result alone does not
  // prove that the resource exists.
  return current;
}
