// The host application's own services: quitting, the extended tabs of its dialogs, and the
// recorders of help requests and undo choices, and the drop-target override of the drawing windows.
#include "ed_internal.h"

#include <acedtabdialog.h>

#include <win32/user.h>

#include <mutex>

using namespace ovacad;

namespace {

// Keeps the host's application-wide state and runs its quit and options-dialog sequences. Modules
// register interest in a dialog; opening the options sends each registered module that is still
// loaded an init message, lets it add tabs to a fresh manager, then passes that manager to the
// runner. Help requests, undo choices and drop-target calls are only recorded, for the host to
// read back. The shared state sits behind one mutex, which must be free whenever modules or the
// dialog are called, as they may call back in here.
struct TabRegistration {
  void* module;
  std::u16string dialog;
};

struct AppState {
  std::mutex mu;
  std::vector<TabRegistration> tabs;
  // Owned here so that the tabs can still be inspected after the dialog has closed; the next
  // opening replaces it.
  std::unique_ptr<CAdUiTabExtensionManager> options;
  OvTabDialogRunner runner = nullptr;
  INT_PTR lastResult = 0;
  std::vector<OvHelpRequest> help;
  std::vector<std::u16string> undo;
  // The target belongs to its caller and is not deleted here; null means no override is active.
  COleDropTarget* dropOverride = nullptr;
  std::vector<std::u16string> dropCalls;
};
AppState& app() {
  static auto* a = new AppState;  // modules may call in while the host exits
  return *a;
}

}  // namespace

void ovacad_quit() {
  Editor& e = editor();
  // The flag goes up before anyone is told, so a second call made by a reactor, the closing frame
  // or a module returns at once.
  if (e.quitting) return;
  e.quitting = true;
  notify_editor([](AcEditorReactor* r) { r->quitWillStart(); });
  // The frame is closed first, as the user closes the application's window; it stays for the
  // modules' unloading.
  if (e.frame && IsWindow(e.frame)) SendMessageW(e.frame, WM_CLOSE, 0, 0);
  send_to_modules(AcRx::kPreQuitMsg);
  // A module's unload may unload others: the list is read afresh each time.
  while (!e.modules.empty()) {
    // The name is copied because unloading may destroy the module that holds it.
    const std::u16string name = e.modules.back()->name;
    // A module that refuses to unload would stay last in the list and be tried forever, so the
    // loop stops.
    if (!acrxUnloadModule(name.c_str())) break;
  }
}

bool AcadIsQuitting() { return editor().quitting; }

BOOL CAdUiTabExtensionManager::AddTab(HINSTANCE resource, UINT templateId, const ACHAR* tabName,
                                      CAdUiTabChildDialog* dialog) {
  if (!dialog || !tabName || !*tabName) return FALSE;
  m_tabs.push_back(Tab{resource, templateId, tabName, dialog});
  return TRUE;
}

BOOL acedRegisterExtendedTab(const ACHAR* appName, const ACHAR* dialogName) {
  if (!appName || !dialogName) return FALSE;
  void* module = acrxCurrentApp();
  AppState& a = app();
  std::lock_guard<std::mutex> g(a.mu);
  // Registering the same dialog twice succeeds without a second entry; otherwise the module would
  // get two init messages and could add its tabs twice.
  for (const TabRegistration& r : a.tabs)
    if (r.module == module && iequal(r.dialog, dialogName)) return TRUE;
  a.tabs.push_back(TabRegistration{module, dialogName});
  return TRUE;
}

// Registrations are keyed by module address, so they must go with the module: a later one loaded
// at the same address could otherwise be taken for it.
void ovacad::forget_tab_registrations(void* module) {
  AppState& a = app();
  std::lock_guard<std::mutex> g(a.mu);
  std::erase_if(a.tabs, [&](const TabRegistration& r) { return r.module == module; });
}

void ovacad_open_options() {
  AppState& a = app();
  auto manager = std::make_unique<CAdUiTabExtensionManager>(u"OptionsDialog");
  // The modules are copied out under the lock and called after it is released, since one that
  // registers a tab from its entry point would otherwise deadlock on the same mutex.
  std::vector<void*> modules;
  {
    std::lock_guard<std::mutex> g(a.mu);
    for (const TabRegistration& r : a.tabs)
      if (iequal(r.dialog, u"OptionsDialog")) modules.push_back(r.module);
  }
  Editor& e = editor();
  for (void* m : modules)
    for (auto& loaded : e.modules)
      if (loaded.get() == m && loaded->entry) {
        // The called module is made current for the length of its entry and the previous one put
        // back, so nested calls keep their own.
        void* saved = e.currentModule;
        e.currentModule = m;
        loaded->entry(AcRx::kInitDialogMsg, manager.get());
        e.currentModule = saved;
      }
  OvTabDialogRunner run = nullptr;
  {
    std::lock_guard<std::mutex> g(a.mu);
    a.options = std::move(manager);
    run = a.runner;
  }
  // The dialog runs without the lock: its pages read and write through the host as it shows.
  if (run) {
    const INT_PTR result = run(a.options.get());
    std::lock_guard<std::mutex> g(a.mu);
    a.lastResult = result;
  }
}

void ovacad_set_tab_dialog_runner(OvTabDialogRunner run) {
  std::lock_guard<std::mutex> g(app().mu);
  app().runner = run;
}

INT_PTR ovacad_last_options_result() {
  std::lock_guard<std::mutex> g(app().mu);
  return app().lastResult;
}

// The pointer stays owned by the host and holds only until the options are next opened; it is null
// before the first time.
const CAdUiTabExtensionManager* ovacad_options_tabs() { return app().options.get(); }

int acedHelp(const ACHAR* fileName, const ACHAR* topic, int command) {
  AppState& a = app();
  std::lock_guard<std::mutex> g(a.mu);
  // A null file or topic is recorded as empty text.
  a.help.push_back(OvHelpRequest{fileName ? fileName : u"", topic ? topic : u"", command});
  return RTNORM;
}

std::vector<OvHelpRequest> ovacad_help_requests() {
  std::lock_guard<std::mutex> g(app().mu);
  return app().help;
}

void ovacad_record_undo(const std::u16string& what) {
  std::lock_guard<std::mutex> g(app().mu);
  app().undo.push_back(what);
}

std::vector<std::u16string> ovacad_undo_records() {
  std::lock_guard<std::mutex> g(app().mu);
  return app().undo;
}

Acad::ErrorStatus acedStartOverrideDropTarget(COleDropTarget* target) {
  std::lock_guard<std::mutex> g(app().mu);
  AppState& a = app();
  if (!target) return Acad::eInvalidInput;
  // One override at a time: a second start is refused and logged, even for the same target.
  if (a.dropOverride) {
    a.dropCalls.push_back(u"start refused");
    return Acad::eNotApplicable;
  }
  a.dropOverride = target;
  a.dropCalls.push_back(u"start");
  return Acad::eOk;
}

Acad::ErrorStatus acedEndOverrideDropTarget(COleDropTarget* target) {
  std::lock_guard<std::mutex> g(app().mu);
  AppState& a = app();
  // Only the target that started the override can end it.
  if (!target || target != a.dropOverride) {
    a.dropCalls.push_back(u"end refused");
    return Acad::eNotApplicable;
  }
  a.dropOverride = nullptr;
  a.dropCalls.push_back(u"end");
  return Acad::eOk;
}

COleDropTarget* ovacad_drop_target_override() {
  std::lock_guard<std::mutex> g(app().mu);
  return app().dropOverride;
}

std::vector<std::u16string> ovacad_drop_target_calls() {
  std::lock_guard<std::mutex> g(app().mu);
  return app().dropCalls;
}

// Empties the logs and the status bar only; tab registrations, the runner and an active drop
// override stay as they are.
void ovacad_clear_records() {
  {
    std::lock_guard<std::mutex> g(app().mu);
    app().help.clear();
    app().undo.clear();
    app().dropCalls.clear();
  }
  editor().statusBar.clear();
}
