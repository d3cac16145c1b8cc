// The toolkit inside the CAD program: a scene document for every drawing, the drawing applications,
// and the callbacks it gives the render host and the core.
#include "ov4acobjects/toolkit.h"

#include "acdbads.h"
#include "acdocman.h"
#include "library_state.h"
#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3objects/utility.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/model_load.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acobjects/document.h"

#include <win32/modules.h>

#include <new>

namespace ov4ac {

LibraryState& library() {
  static LibraryState state;
  return state;
}

ToolkitRequest::ToolkitRequest() { ac_set_toolkit_request(1); }
ToolkitRequest::~ToolkitRequest() { ac_set_toolkit_request(0); }

}  // namespace ov4ac

using ov4ac::library;

namespace {

// The render document's host document: the scene document bound (or to be bound) to it. The core's
// progress routing reads the same link as the toolkit's document.
COv4AcDoc* host_document_of(_OV3_DOCUMENT* core) {
  return core && core->host_document ? static_cast<COv4AcDoc*>(static_cast<COv3Doc*>(core->host_document)) : nullptr;
}
void set_host_document(_OV3_DOCUMENT* core, COv4AcDoc* doc) { core->host_document = static_cast<COv3Doc*>(doc); }

// Locks the active drawing for writing for the scope; a refused lock is released by nobody.
struct WriteLock {
  AcApDocument* drawing = curDoc();
  bool locked = drawing &&
                acDocManagerPtr()->lockDocument(drawing, AcApDocument::kWrite, nullptr, nullptr, true) == Acad::eOk;
  ~WriteLock() {
    if (locked) acDocManagerPtr()->unlockDocument(drawing);
  }
};

// The hooks the library gave the render host are taken back when the library unloads: the render
// host may outlive it.
struct RemoveHooksAtUnload {
  ~RemoveHooksAtUnload() {
    if (!installed) return;
    ac_set_translate_cb(nullptr);
    ac_install_new_findfile(nullptr);
    ac_install_new_lib_search(nullptr);
    host_SetDocToBeDestroyedCallback(nullptr);
    ac_install_material_browser(nullptr);
  }
  bool installed = false;
} g_hooks;

// A drawing's document must go at the drawing's end, before the render document it is bound to:
// the render host is told how as soon as the library has made one, started or not.
void watch_drawing_ends() {
  host_SetDocToBeDestroyedCallback(ov4ac::drawing_ends);
  g_hooks.installed = true;
}

}  // namespace

namespace ov4ac {

void forget_document(COv4AcDoc* doc) {
  LibraryState& state = library();
  if (state.load_target == doc) state.load_target = nullptr;
  if (state.toolkit) state.toolkit->ForgetDocument(doc);
}

// ---- The callbacks the render host and the core call ----------------------------------------------
int load_progress(intptr_t caller, int code, float fraction) {
  OV4AC_LOAD_PROGRESS progress = library().load_progress;
  return progress ? progress(code, fraction, reinterpret_cast<void*>(caller)) : 1;
}

// The toolkit answers 1 for a file found and may answer -1 (no current drawing, nothing searched):
// only a find has filled the path, so anything else reaches the core as not found.
int find_file(const WCHAR* name, WCHAR* path) {
  COv4AcToolkit* toolkit = library().toolkit;
  return toolkit && toolkit->FindFile(name, path) > 0 ? 1 : 0;
}

int search_libraries(const WCHAR* folder, const WCHAR* pattern, OV3_LIBFILE_FOUND_FN per_file, void* user) {
  return ov3_search_library_files(library().toolkit, folder, pattern, per_file, user);
}

int browse_material(WCHAR* name, WCHAR* library_name, HWND parent) {
  COv4AcToolkit* toolkit = library().toolkit;
  return toolkit ? toolkit->BrowseMaterial(name, library_name, parent) : 0;
}

// A drawing ends: the toolkit hears of it, then the drawing's document goes (its render document
// is the render host's, closed after this).
int drawing_ends(void* host_document, AcApDocument* drawing) {
  COv4AcDoc* doc = static_cast<COv4AcDoc*>(static_cast<COv3Doc*>(host_document));
  COv4AcToolkit* toolkit = library().toolkit;
  const int answer = toolkit ? toolkit->AcadDocToBeDestroyed(doc, drawing) : -1;
  delete doc;
  return answer;
}

}  // namespace ov4ac

using namespace ov4ac;

COv4AcToolkit* ov4ac_toolkit() { return library().toolkit; }

COv4AcToolkit::COv4AcToolkit() { library().toolkit = this; }

COv4AcToolkit::~COv4AcToolkit() {
  delete current_;
  current_ = nullptr;
  if (library().toolkit == this) library().toolkit = nullptr;
}

void COv4AcToolkit::ForgetDocument(COv4AcDoc* doc) {
  if (current_ == doc) current_ = nullptr;
}

COv4AcDoc* COv4AcToolkit::CurrentAcadDoc(int* flags) {
  int made_for_new_drawing = 0;
  _OV3_DOCUMENT* core = get_current_document();
  if (!core) {
    if (flags) *flags = 0;
    return nullptr;
  }
  if (!core->host_document) {
    COv4AcToolkit* toolkit = library().toolkit ? library().toolkit : this;
    COv4AcDoc* doc = toolkit->AllocateNewDocument();
    if (!doc) {
      if (flags) *flags = 0;
      return nullptr;
    }
    set_host_document(core, doc);
    watch_drawing_ends();
    ads_name info;
    if (acdbTblObjName(u"BLOCK", u"OV3_INFO", info) != RTNORM) made_for_new_drawing |= 1;
    // The render host prepares the drawing's render document; a refused lock does not stop it.
    WriteLock lock;
    enter_ov();
    leave_ov();
  }
  current_ = host_document_of(core);
  current_->SetData(core);
  if (flags) *flags = made_for_new_drawing;
  return current_;
}

COv4AcDoc* COv4AcToolkit::GetOvDoc(AcApDocument* drawing) {
  _OV3_DOCUMENT* core = get_document_from_list(reinterpret_cast<intptr_t>(drawing));
  if (!core) return nullptr;
  if (!core->host_document) {
    COv4AcToolkit* toolkit = library().toolkit ? library().toolkit : this;
    if (COv4AcDoc* doc = toolkit->AllocateNewDocument()) {
      set_host_document(core, doc);
      watch_drawing_ends();
    }
  }
  return host_document_of(core);
}

int COv4AcToolkit::AcadDocToBeDestroyed(COv4AcDoc*, AcApDocument*) { return -1; }
int COv4AcToolkit::IgnoreAllDocumentChanges(int on) { return ac_ignore_changes(on); }
int COv4AcToolkit::DisableRenderingSaveRequest(int on) { return ac_set_no_rendering_save_request(on); }
int COv4AcToolkit::SetToolkitRequest(int on) { return ac_set_toolkit_request(on); }

int COv4AcToolkit::BrowseMaterial(WCHAR* name, WCHAR* library_name, HWND parent) {
  // The core's browser is bound by name: a core built without its dialogs answers as Cancel does.
  using Browser = int (*)(WCHAR*, WCHAR*, HWND);
  HMODULE core = GetModuleHandleW(u"ov3core.dll");
  auto browse = core ? reinterpret_cast<Browser>(reinterpret_cast<void*>(GetProcAddress(core, "ov_material_library")))
                     : nullptr;
  return browse ? browse(name, library_name, parent) : 0;
}

COv4AcDoc* COv4AcToolkit::AllocateNewDocument() {
  try {
    return new COv4AcDoc();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int COv4AcToolkit::LoadUnicodeFiles(WCHAR* coreTable, WCHAR* hostTable) {
  return ac_reset_string_tables(coreTable, hostTable);
}

int COv4AcToolkit::AcInit() {
  if (acad_initialised_) return 2;
  for (const ACHAR* app : {u"Orvista3", u"OV3_LIGHT", u"OV3_PLANT", u"OV3_CLIP", u"OV3_VIEW_DEPENDENT_PLANE"})
    acdbRegApp(app);
  acad_initialised_ = 1;
  // The core runs inside the CAD program and takes its progress callback from the toolkit's module.
  ov_toolkit_in_acad(GetModuleHandleA("ov3objects.dll"));
  ac_set_translate_cb(load_progress);
  ac_install_new_findfile(find_file);
  ac_install_new_lib_search(search_libraries);
  host_SetDocToBeDestroyedCallback(drawing_ends);
  ac_install_material_browser(browse_material);
  g_hooks.installed = true;
  return 1;
}
