// The drawing reactors: what the user changes in a drawing marks what its render document must
// reload, SETVAR and VIEWRES are followed, and a drawing's end offers to save its rendering and
// ends its render document.
#include "ov4acad/reactors.h"
#include "ov4acad/animation.h"

#include "acdocman.h"
#include "aced.h"
#include "dbmain.h"
#include "host_parts.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/save_dialogs.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/scene_hooks.h"

#include <win32/user.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kGeometryReload = 0x4;
constexpr int kLightsReload = 0x40;
constexpr int kRenderingExists = 0x1;  // the document's ray-trace status
constexpr int kRenderingWritten = 0x4;

int g_panorama_edit = 0, g_panorama_changed = 0, g_setvar_running = 0;
std::atomic<int> g_clip_changed{0};
std::map<_OV3_DOCUMENT*, std::u16string> g_saved_images;

bool has_app_data(const AcDbObject* object, const ACHAR* app) {
  resbuf* data = object->xData(app);
  if (!data) return false;
  acutRelRb(data);
  return true;
}

// Keys 5000 and 5100 of the object's "Orvista3" data ORed: nonzero for an object the render host
// keeps apart.
int marked(const AcDbObject* object) {
  resbuf* data = object->xData(u"ORVISTA3");
  if (!data) return 0;
  // The keyed values are read after the extended data's -3 marker.
  resbuf head{};
  head.restype = -3;
  head.rbnext = data;
  const int mark = ac_path_xdata_mark(&head);
  acutRelRb(data);
  return mark;
}

class OV_REACTOR : public AcDbDatabaseReactor {
 public:
  void objectAppended(const AcDbDatabase*, const AcDbObject* object) override { ac_note_object_change(object); }
  void objectModified(const AcDbDatabase*, const AcDbObject* object) override { ac_note_object_change(object); }
  void objectErased(const AcDbDatabase*, const AcDbObject* object, bool) override { ac_note_object_change(object); }
};

class OV_EDITOR_REACTOR : public AcEditorReactor {
 public:
  void commandWillStart(const ACHAR* name) override {
    const std::u16string n = name ? name : u"";
    if (n == u"SETVAR") {
      g_setvar_running = 1;
    } else if (n == u"VIEWRES") {
      if (_OV3_DOCUMENT* doc = host_get_current_doc()) ov_document_set_flags(doc, kGeometryReload, true);
    } else {
      ov4::host_parts().remove_doc_image();
    }
  }
  void commandEnded(const ACHAR* name) override { ended(name); }
  void commandCancelled(const ACHAR* name) override { ended(name); }
  void commandFailed(const ACHAR* name) override { ended(name); }

 private:
  static void ended(const ACHAR* name) {
    if (name && std::u16string(name) == u"SETVAR") g_setvar_running = 0;
  }
};

struct DatabaseWatch {
  AcDbDatabase* db;
  OV_REACTOR* reactor;
};
std::vector<DatabaseWatch> g_watches;
OV_EDITOR_REACTOR* g_editor_reactor = nullptr;

// Takes the database reactor off a database and deletes it.
void unwatch(AcDbDatabase* db) {
  for (auto it = g_watches.begin(); it != g_watches.end(); ++it)
    if (it->db == db) {
      db->removeReactor(it->reactor);
      delete it->reactor;
      g_watches.erase(it);
      return;
    }
}

class DocumentReactor : public AcApDocManagerReactor {
 public:
  void documentToBeDestroyed(AcApDocument* drawing) override {
    const intptr_t key = reinterpret_cast<intptr_t>(drawing);
    if (_OV3_DOCUMENT* doc = get_document_from_list(key)) {
      ac_offer_save_rendering(doc);
      g_saved_images.erase(doc);
      // The scene objects' callback runs first, while the drawing still has its render document.
      ov4::remove_document(key);
    }
    // The drawing's database goes with it: its reactor is not left behind on it.
    if (drawing) unwatch(drawing->database());
  }
};
DocumentReactor* g_doc_reactor = nullptr;

AcEditor* editor_event_source() { return static_cast<AcEditor*>(acrxSysRegistry()->at(u"AcEditor")); }

// The image-save settings, with the file name made of the drawing's folder and name when no
// other is kept.
void image_save_settings(_OV3_IMAGE_FILE* file) {
  if (auto get = ov4::host_parts().get_image_save_settings) {
    get(file);
    if (file->path[0]) return;
  } else {
    ov_init_bitmap_format(OV3_FORMAT_JPEG, file);
  }
  const std::u16string name = std::u16string(host_get_model_path()) + ov4::drawing_name() + u"." + file->extension;
  ac_copy_wstring(name.c_str(), file->path, OV3_IMAGE_PATH_CHARS);
}

}  // namespace

int& ov4::panorama_edit_flag() { return g_panorama_edit; }
int& ov4::panorama_changed_flag() { return g_panorama_changed; }
std::atomic<int>& ov4::clip_planes_changed_flag() { return g_clip_changed; }
int& ov4::setvar_running_flag() { return g_setvar_running; }
std::u16string& ov4::saved_image_name(_OV3_DOCUMENT* doc) { return g_saved_images[doc]; }
int ov4::database_reactor_count() { return int(g_watches.size()); }

int ac_note_object_change(const AcDbObject* object) {
  if (!object || g_setvar_running || !host_get_current_doc()) return 0;
  if (OvPan::cast(object)) {
    if (g_panorama_edit) return 0;
    g_panorama_changed = 1;
    return 1;
  }
  if (AcDbViewport::cast(object) || std::u16string(object->isA()->name()) == u"ov4_OvCamera") return 0;
  if (!AcDbEntity::cast(object) || ac_changes_ignored()) return 0;
  if (has_app_data(object, u"OV3_CLIP")) {
    g_clip_changed = 1;
    return 1;
  }
  _OV3_DOCUMENT* doc = host_get_current_doc();
  if (has_app_data(object, u"OV3_LIGHT")) {
    ov_document_set_flags(doc, kLightsReload, true);
    return 1;
  }
  if (marked(object)) return 0;
  ov_document_set_flags(doc, kGeometryReload, true);
  return 1;
}

void ac_offer_save_rendering(_OV3_DOCUMENT* doc) {
  if (!doc || ac_no_rendering_save_request() || !(doc->raytrace_status & kRenderingExists) ||
      (doc->raytrace_status & kRenderingWritten))
    return;
  std::u16string& kept = ov4::saved_image_name(doc);
  // The default file name comes from this drawing.
  if (kept.empty()) ov4::refresh_drawing_name();
  _OV3_IMAGE_FILE file{};
  image_save_settings(&file);
  if (!kept.empty()) ac_copy_wstring(kept.c_str(), file.path, OV3_IMAGE_PATH_CHARS);
  const std::u16string text = std::u16string(ac_text(5571)) + u"\n" + file.path;
  _OV3_DOCUMENT* former = host_get_current_doc();
  acad_set_ac_main_doc(doc);
  const int answer = MessageBoxW(adsw_acadMainWnd(), text.c_str(), ac_text(5570), MB_YESNO | MB_ICONEXCLAMATION);
  acad_set_ac_main_doc(former);
  if (answer == IDYES && ov_save_rendering(adsw_acadMainWnd(), &file, &doc->views[1])) kept = file.path;
}

int ov_acad_set_reactors(void) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db) {
    auto* reactor = new OV_REACTOR;
    db->addReactor(reactor);
    g_watches.push_back({db, reactor});
  }
  if (!g_editor_reactor) {
    g_editor_reactor = new OV_EDITOR_REACTOR;
    if (AcEditor* editor = editor_event_source()) editor->addReactor(g_editor_reactor);
    g_doc_reactor = new DocumentReactor;
    acDocManagerPtr()->addReactor(g_doc_reactor);
  }
  return 1;
}

int ov_acad_remove_reactors(void) {
  if (g_editor_reactor) {
    if (AcEditor* editor = editor_event_source()) editor->removeReactor(g_editor_reactor);
    delete g_editor_reactor;
    g_editor_reactor = nullptr;
  }
  if (g_doc_reactor) {
    acDocManagerPtr()->removeReactor(g_doc_reactor);
    delete g_doc_reactor;
    g_doc_reactor = nullptr;
  }
  while (!g_watches.empty()) unwatch(g_watches.back().db);
  g_setvar_running = 0;
  g_saved_images.clear();  // the render documents have ended with the module
  return 1;
}
