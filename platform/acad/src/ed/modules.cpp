// Modules: loaded through the platform's module resolver, told of the application's and the
// drawings' lives through their entry point.
#include <rxapiversion.h>
#include "ed_internal.h"

#include <win32/modules.h>
#include <win32/text.h>

using namespace ovacad;

namespace ovacad {

AcRx::AppRetCode send_to_module(Module* m, AcRx::AppMsgCode msg) {
  if (!m || !m->entry) return AcRx::kRetError;
  Editor& e = editor();
  void* saved = e.currentModule;
  e.currentModule = m;
  AcRx::AppRetCode r = AcRx::kRetError;
  try {
    r = m->entry(msg, m);
  } catch (const AcRxAbort& a) {
    transcript(u"\n" + a.message + u"\n");
    r = AcRx::kRetError;
  }
  e.currentModule = saved;
  return r;
}

void send_to_modules(AcRx::AppMsgCode msg) {
  // A module may load or unload others while it hears the message: each module of the list as it
  // was hears it once, while it is still loaded.
  std::vector<Module*> now;
  for (auto& m : editor().modules) now.push_back(m.get());
  for (Module* m : now) {
    auto& v = editor().modules;
    if (std::any_of(v.begin(), v.end(), [&](auto& x) { return x.get() == m; })) send_to_module(m, msg);
  }
}

}  // namespace ovacad

namespace {

// A module by the name it was loaded with, or, for a name without a folder, by its file name.
Module* find_module(const ACHAR* name) {
  const std::u16string wanted = name ? name : u"";
  for (auto& m : editor().modules)
    if (iequal(m->name, wanted)) return m.get();
  if (wanted.find_first_of(u"\\/") != std::u16string::npos) return nullptr;
  for (auto& m : editor().modules) {
    const size_t sep = m->name.find_last_of(u"\\/");
    if (sep != std::u16string::npos && iequal(std::u16string_view(m->name).substr(sep + 1), wanted)) return m.get();
  }
  return nullptr;
}

// Drops what a module left behind: its commands, functions, tabs and right-click menus.
void forget_module(Module* m) {
  Editor& e = editor();
  forget_tab_registrations(m);
  forget_context_menus(m);
  auto& c = e.commands;
  c.erase(std::remove_if(c.begin(), c.end(), [&](const Command& x) { return x.module == m; }), c.end());
  for (auto& d : e.docs) {
    auto& f = d->functions;
    f.erase(std::remove_if(f.begin(), f.end(), [&](const LispFunction& x) { return x.module == m; }), f.end());
  }
}

}  // namespace

bool acrxLoadModule(const ACHAR* moduleName, bool printIt, bool) {
  if (!moduleName || !*moduleName) return false;
  Editor& e = editor();
  if (find_module(moduleName)) return true;
  HMODULE h = LoadLibraryW(moduleName);
  if (!h) {
    if (printIt) transcript(u"Unable to load " + std::u16string(moduleName) + u".\n");
    return false;
  }
  // The exported entry point has the module entry's signature, not FARPROC's.
  auto entry = reinterpret_cast<AcRxEntryPointFn>(reinterpret_cast<void*>(GetProcAddress(h, "acrxEntryPoint")));
  if (!entry) {
    FreeLibrary(h);
    if (printIt) transcript(std::u16string(moduleName) + u" is not a module: it has no entry point.\n");
    return false;
  }
  // A module built for another release of the module interface is not started.
  using VersionFn = int (*)();
  if (auto version = reinterpret_cast<VersionFn>(reinterpret_cast<void*>(GetProcAddress(h, "acrxGetApiVersion")));
      version && version() != ACRX_API_VERSION) {
    FreeLibrary(h);
    if (printIt) transcript(std::u16string(moduleName) + u" was built for another release and is not loaded.\n");
    return false;
  }
  auto m = std::make_unique<Module>();
  m->name = moduleName;
  m->handle = h;
  m->entry = entry;
  Module* raw = m.get();
  e.modules.push_back(std::move(m));
  if (send_to_module(raw, AcRx::kInitAppMsg) != AcRx::kRetOK) {
    // A module that fails to start is unloaded at once.
    forget_module(raw);
    e.modules.pop_back();
    FreeLibrary(h);
    if (printIt) transcript(std::u16string(moduleName) + u" failed to initialize.\n");
    return false;
  }
  // Each open drawing, current while the module hears of it.
  AcApDocument* was = acDocManagerPtr()->curDocument();
  for (AcApDocument* d : acDocManagerPtr()->documents()) {
    acDocManagerPtr()->setCurDocument(d);
    send_to_module(raw, AcRx::kLoadDwgMsg);
  }
  if (was) acDocManagerPtr()->setCurDocument(was);
  return true;
}

bool acrxUnloadModule(const ACHAR* moduleName, bool) {
  Module* m = moduleName ? find_module(moduleName) : nullptr;
  if (!m || m->locked) return false;
  Editor& e = editor();
  AcApDocument* was = acDocManagerPtr()->curDocument();
  for (AcApDocument* d : acDocManagerPtr()->documents()) {
    acDocManagerPtr()->setCurDocument(d);
    send_to_module(m, AcRx::kUnloadDwgMsg);
  }
  if (was) acDocManagerPtr()->setCurDocument(was);
  if (send_to_module(m, AcRx::kUnloadAppMsg) != AcRx::kRetOK) return false;  // locked, or refused
  forget_module(m);
  HMODULE h = m->handle;
  auto it = std::find_if(e.modules.begin(), e.modules.end(), [&](auto& x) { return x.get() == m; });
  e.modules.erase(it);
  // Objects of the module's classes may live on in open drawings (their code is the module's):
  // the module's code stays mapped until no drawing is open.
  if (e.docs.empty()) FreeLibrary(h);
  else e.retiredModules.push_back(h);
  return true;
}

bool acrxModuleLoaded(const ACHAR* moduleName) { return moduleName && find_module(moduleName); }
bool acrxRegisterAppMDIAware(void* appId) {
  for (auto& m : editor().modules)
    if (m.get() == appId) return m->mdiAware = true;
  return false;
}
bool acrxRegisterAppNotMDIAware(void* appId) {
  for (auto& m : editor().modules)
    if (m.get() == appId) return !(m->mdiAware = false);
  return false;
}
bool acrxUnlockApplication(void* appId) {
  for (auto& m : editor().modules)
    if (m.get() == appId) return !(m->locked = false);
  return false;
}
bool acrxLockApplication(void* appId) {
  for (auto& m : editor().modules)
    if (m.get() == appId) return m->locked = true;
  return false;
}
void* acrxCurrentApp() { return editor().currentModule; }

resbuf* acedArxLoaded() {
  resbuf head{};
  resbuf* tail = &head;
  for (auto& m : editor().modules) {
    resbuf* rb = acutNewRb(RTSTR);
    rb->resval.rstring = acutNewString(m->name.c_str());
    tail = tail->rbnext = rb;
  }
  return head.rbnext;
}
int acedArxLoad(const ACHAR* app) { return acrxLoadModule(app, true) ? RTNORM : RTERROR; }
int acedArxUnload(const ACHAR* app) { return acrxUnloadModule(app) ? RTNORM : RTERROR; }

std::vector<void*>* acrxLoadedApps() {
  auto* names = new std::vector<void*>;
  for (auto& m : editor().modules) {
    const size_t sep = m->name.find_last_of(u"\\/");
    const std::u16string file = sep == std::u16string::npos ? m->name : m->name.substr(sep + 1);
    names->push_back(u16dup(file.c_str()));
  }
  return names;
}
