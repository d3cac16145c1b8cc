#include "ov4acad/lifecycle.h"

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "dbmain.h"
#include "control_window.h"
#include "host_parts.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/materials.h"
#include "ov4acad/scene_hooks.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/zones.h"

#include <atomic>
#include <cstring>
#include <string>

int delete_ov_proxy_objects(void) {
  resbuf* filter = acutBuildList(RTDXF0, u"ACAD_PROXY_ENTITY", RTNONE);
  ads_name ss;
  const int found = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (found != RTNORM) return 1;
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name e;
    AcDbEntity* ent = nullptr;
    // Read only: what is found is erased below, through its name, if at all.
    if (acedSSName(ss, i, e) != RTNORM || !(ent = ac_open_entity(e, false))) continue;
    // The description is compared as 8-bit text: a name only equal after narrowing counts too.
    AcDbProxyEntity* proxy = AcDbProxyEntity::cast(ent);
    char app[256] = "";
    if (proxy && proxy->applicationDescription()) ov_wcstombs(proxy->applicationDescription(), app, sizeof app);
    // An object of a class registered by now is one of ours that was read too early: erasing it
    // would lose it when the drawing is saved.
    const bool known = proxy && proxy->originalClassName() && acrxFindClass(proxy->originalClassName());
    ent->close();
    if (std::strcmp(app, "Orvista") == 0 && !known) acdbEntDel(e);
  }
  acedSSFree(ss);
  return 1;
}

namespace {

ac_doc_entry* g_docs = nullptr;
// Set on the CAD thread; the render windows' thread and the core's threads read it through
// host_get_current_doc.
std::atomic<_OV3_DOCUMENT*> g_current{nullptr};
intptr_t g_remembered = -1;
HWND g_doc_window = nullptr;
int g_refresh = 0;
int g_lighting_ui = 1;
void* g_uni_path_supplier = nullptr;
std::u16string g_dwg_name, g_dwg_prefix;

intptr_t current_key() { return reinterpret_cast<intptr_t>(curDoc()); }

ac_doc_entry* entry_of(intptr_t key) {
  for (ac_doc_entry* e = g_docs; e; e = e->next)
    if (e->key == key) return e;
  return nullptr;
}

std::u16string string_var(const ACHAR* name) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || r.restype != RTSTR || !r.resval.rstring) return u"";
  std::u16string s = r.resval.rstring;
  acad_free(r.resval.rstring);
  return s;
}

void close_render_document(_OV3_DOCUMENT* doc) {
  ov4::forget_doc_settings(doc);
  if (!doc) return;
  ac_free_doc_material_lists(doc);
  ov_close_document(doc);
}

}  // namespace

_OV3_DOCUMENT* ov4::add_render_document(bool first) {
  _OV3_DOCUMENT* doc = ov_open_document();
  if (!doc) return nullptr;
  ac_alloc_doc_material_lists(doc);
  g_docs = new ac_doc_entry{g_docs, doc, 0, current_key()};
  ov4::host_parts().attach_doc_window(adsw_acadDocWnd(), doc);
  g_current = doc;
  if (!first) g_remembered = -1;
  return doc;
}

void ov4::remove_document(intptr_t key) {
  for (ac_doc_entry** p = &g_docs; *p; p = &(*p)->next) {
    if ((*p)->key != key) continue;
    ac_doc_entry* e = *p;
    // The scene objects hear of the end while the drawing still has its render document.
    if (e->doc && e->doc->host_document)
      if (ac_doc_destroyed_fn destroyed = ac_doc_destroyed_callback())
        destroyed(e->doc->host_document, reinterpret_cast<AcApDocument*>(key));
    *p = e->next;
    if (g_current == e->doc) g_current = nullptr;
    // The render windows let go of the document before it goes, and find it nowhere afterwards.
    if (const auto let_go = ov4::host_parts().let_go_of_doc) let_go(e->doc);
    ac_free_module_zones();  // the zones are the closing drawing's
    ov4::host_parts().detach_doc_window(e->doc);
    close_render_document(e->doc);
    delete e;
    // The drawing the CAD program shows next has the current render document from now on, so that
    // its changes are noted before anything enters the host again. The CAD program tells of a
    // drawing's end while that drawing is still its current one; the drawing it then brings forward
    // is the most recently opened of the others, whose render document heads the list. The next
    // entering checks the choice against the drawing actually current (and tells the core).
    g_current = current_key() != key ? get_current_document() : (g_docs ? g_docs->doc : nullptr);
    g_remembered = -1;
    return;
  }
}

void ov4::clear_documents() {
  while (g_docs) remove_document(g_docs->key);
  g_current = nullptr;
  g_remembered = -1;
}

void ov4::refresh_drawing_name() {
  std::u16string name = string_var(u"DWGNAME");
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  g_dwg_name = name;
  g_dwg_prefix = string_var(u"DWGPREFIX");
}

int& ov4::control_refresh_flag() { return g_refresh; }
const WCHAR* ov4::drawing_name() { return g_dwg_name.c_str(); }

_OV3_DOCUMENT* get_document_from_list(intptr_t key) {
  ac_doc_entry* e = entry_of(key);
  return e ? e->doc : nullptr;
}

_OV3_DOCUMENT* get_current_document(void) { return get_document_from_list(current_key()); }

int init_current_doc(void) {
  ac_doc_entry* e = entry_of(current_key());
  if (!e) return 0;
  if (e->flags & 1) return 2;
  for (const ACHAR* app : {u"Orvista3", u"OV3_LIGHT", u"OV3_PLANT", u"OV3_CLIP", u"OV3_VIEW_DEPENDENT_PLANE"})
    acdbRegApp(app);
  ov4::HostParts& parts = ov4::host_parts();
  parts.read_drawing_settings(e->doc);
  change_inserts_to_panorama_objects();
  parts.read_lighting_zones(e->doc);
  parts.note_doc_viewport(e->doc);
  e->flags |= 1;
  return 1;
}

int acad_set_ac_main_doc(_OV3_DOCUMENT* doc) {
  g_current = doc ? doc : get_current_document();
  return 1;
}

_OV3_DOCUMENT* host_get_current_doc(void) { return g_current; }
const WCHAR* host_get_model_path(void) { return g_dwg_prefix.c_str(); }
int ov_acad_close_doc(void) { return 0; }

int enter_ov(void) {
  // No switching to another drawing while the render host works on this one.
  acDocManagerPtr()->disableDocumentActivation();
  g_doc_window = adsw_acadDocWnd();
  init_current_doc();
  ov4::refresh_drawing_name();
  const intptr_t key = current_key();
  if (key != g_remembered || !g_current) {
    g_refresh = 1;
    g_current = get_document_from_list(key);
    if (g_current) ov_change_document(g_current);
    g_remembered = key;
  }
  if (g_current) ov4::host_parts().entered_document(g_current);
  return 1;
}

int leave_ov(void) {
  acDocManagerPtr()->enableDocumentActivation();
  return 1;
}

int ac_reset_string_tables(const WCHAR* core_path, const WCHAR* host_path) {
  if (core_path) {
    if (_OV3_STRING_TABLE t = ov_create_string_table(core_path, OV_STRING_TABLE_SLOTS, 1)) {
      _OV3_STRING_TABLE old = ov_main_string_table();
      ov_set_main_string_table(t);
      ov_free_string_table(old, OV_STRING_TABLE_SLOTS);
    }
  }
  if (host_path) {
    if (_OV3_STRING_TABLE t = ov_create_string_table(host_path, OV_STRING_TABLE_SLOTS, 0)) {
      _OV3_STRING_TABLE old = ov4::string_table();
      ov4::set_string_table(t);
      ov_free_string_table(old, OV_STRING_TABLE_SLOTS);
    }
  }
  ov4::note_string_tables_changed();
  return 1;
}

int ac_lighting_ui(int mode) {
  g_lighting_ui = mode;
  return 1;
}

int ov4::lighting_ui_mode() { return g_lighting_ui; }

int ac_install_new_findfile(OV3_FINDFILE_FUNC find) { return ov_install_new_host_findfile(find); }
int ac_install_new_lib_search(OV3_LIBFILE_SEARCH_FN search) { return ov_install_new_lib_search(search); }

int ac_set_get_uni_path(void* supplier) {
  g_uni_path_supplier = supplier;
  return 1;
}
