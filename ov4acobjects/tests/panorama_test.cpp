// Panoramas as scene objects: a vista's view set up from the panorama's settings, its traced image
// written as the files of the panorama's kind (archives or the JPEGs the VRML world names), entities
// stored anew and loaded, a refused lock, and the document's list of panoramas.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/render_view.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/panorama_output.h"
#include "ov4acobjects/panorama.h"
#include "ov4acobjects/view.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"
#include "scene_fixture.h"

#include "acdbads.h"
#include "aced.h"
#include "dbmain.h"

#include <win32/kernel.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace scenetest;
using acadtest::read_file;
using acadtest::temp_path;
using acadtest::wpath;

namespace {

constexpr double kHalfPi = 1.5707963267948966;

void wait_for_trace(_OV3_DOCUMENT* core) {
  if (HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&core->raytrace_thread, __ATOMIC_ACQUIRE)))
    WaitForSingleObject(thread, INFINITE);
}

void set_text(WCHAR* field, const std::u16string& text) { std::memcpy(field, text.c_str(), 2 * (text.size() + 1)); }

// Vistas added to the panorama's record as the render host keeps them (core allocator, list order).
ac_pan_node* add_vista(ac_pan* record, const std::u16string& name, double x, double y, double heading) {
  auto* v = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
  set_text(v->name, name);
  v->position[0] = x, v->position[1] = y, v->position[2] = 1.5;
  v->heading = heading;
  v->hfov = 2 * M_PI;
  v->vfov = kHalfPi;
  ac_pan_node** at = &record->nodes;
  while (*at) at = &(*at)->next;
  *at = v;
  ++record->node_count;
  return v;
}

// An archive's sections: tag -> (offset of the bytes, size).
std::map<std::string, std::pair<size_t, size_t>> archive_sections(const std::string& f) {
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(f[at])) | uint32_t(uint8_t(f[at + 1])) << 8 | uint32_t(uint8_t(f[at + 2])) << 16 |
           uint32_t(uint8_t(f[at + 3])) << 24;
  };
  std::map<std::string, std::pair<size_t, size_t>> out;
  if (f.size() < 8 || f.compare(0, 4, "OVPA") != 0) return out;
  size_t at = 8;
  for (uint32_t i = 0, n = u32(4); i < n && at + 8 <= f.size(); ++i) {
    const size_t size = u32(at + 4);
    out[f.substr(at, 4)] = {at + 8, size};
    at += 8 + size;
  }
  return out;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string identify(const std::string& path) { return ov_test_exec({"identify", "-format", "%m %w %h %Q", path}); }

class ScenePanoramas : public SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    ov_init_panorama_object();
    // The image writer reads the traced view's document as the module's start installs it.
    ov_host.host_get_current_doc = host_get_current_doc;
  }
  void TearDown() override {
    ov_host.host_get_current_doc = nullptr;
    SceneObjects::TearDown();
    ov_remove_panorama_object();
  }
  // An empty folder on drive C: for the test's files.
  std::string folder(const std::string& name) {
    const std::string host = ov_test::host(name);
    std::filesystem::remove_all(host);
    std::filesystem::create_directories(host);
    return host;
  }
  static int panorama_entities() {
    int n = 0;
    ac_pan* list = ov_get_all_panoramas();
    for (ac_pan* r = list; r; r = r->next) ++n;
    ac_free_pan_list(list);
    return n;
  }
};

}  // namespace

// The view takes the panorama's settings and the vista's place and direction; the projection
// follows the kind.
TEST_F(ScenePanoramas, AVistasViewTakesThePanoramasSettingsAndTheVistasDirection) {
  COv4AcDoc* doc = new_drawing_document();
  ASSERT_NE(doc, nullptr);
  COv4AcPanorama pan(doc);
  ac_pan* r = pan.Data();
  ac_init_panorama_settings(&r->settings);
  r->settings.width = 320, r->settings.height = 80, r->settings.quality = 4;
  r->settings.first_bounces = 5, r->settings.second_bounces = 6, r->settings.jitter = 0.25f;
  r->settings.doc_1060 = 0.75f, r->settings.doc_1061 = 0.5f, r->settings.doc_1062 = 1.25f, r->settings.doc_1070 = 1;
  add_vista(r, u"north", 2, 3, kHalfPi);
  pan.CreateNodeList();
  COv4AcPanoramaNode* node = pan.Nodes();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::u16string(node->Name()), u"north");

  COv4AcView view(doc, u"vista");
  for (const auto& [kind, projection] : std::vector<std::pair<int, int>>{{1, 4}, {2, 5}, {3, 4}, {4, 5}, {5, 5}}) {
    SCOPED_TRACE(kind);
    r->kind = kind;
    ASSERT_EQ(node->SetupView(&view), 1);
    EXPECT_EQ(view.Projection(), projection);
  }
  double d[3];
  view.ViewDirection(d);
  EXPECT_NEAR(d[0], 0, 1e-12);
  EXPECT_NEAR(d[1], 1, 1e-12);
  EXPECT_NEAR(d[2], 0, 1e-12);
  double eye[3];
  view.EyePoint(eye);
  EXPECT_EQ(std::vector<double>(eye, eye + 3), (std::vector<double>{2, 3, 1.5}));
  const _OV3_RENDER_VIEW* v = view.Data();
  int width = 0, height = 0;
  view.Resolution(width, height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 80);
  EXPECT_EQ(view.QualityLevel(), 4);
  EXPECT_EQ(view.MaxReflectionBounces(), 5);
  EXPECT_EQ(view.MaxRefractionBounces(), 6);
  EXPECT_FLOAT_EQ(view.Jitter(), 0.25f);
  EXPECT_FLOAT_EQ(v->brightness, 0.75f);
  EXPECT_FLOAT_EQ(v->contrast, 0.5f);
  EXPECT_FLOAT_EQ(v->indirect, 1.25f);
  EXPECT_EQ(v->tone_operator, 1);
  EXPECT_EQ(v->tone_flags, 0);
}

// Each vista traced and written as a person's script would: the archive kind gives one archive per
// vista whose image section is a JPEG of the traced size at quality 95; the VRML kinds one JPEG per
// vista under the names the world refers to. No temporary image stays, a file of the user's with a
// temporary image's name is neither overwritten nor deleted, and an unwritable folder answers 0.
TEST_F(ScenePanoramas, WrittenFramesAreTheFilesOfThePanoramasKind) {
  COv4AcDoc* doc = loaded_box();
  ASSERT_NE(doc, nullptr);
  _OV3_DOCUMENT* core = doc->Data();
  COv4AcView view(doc, u"vistas");
  ASSERT_EQ(view.GetStoredWalkAboutView(), 1);

  for (int kind : {2, 1}) {
    SCOPED_TRACE(kind);
    const std::string dir = folder("out" + std::to_string(kind));
    const std::u16string out = u"C:\\out" + utf8_to_utf16(std::to_string(kind)) + (kind == 2 ? u"\\hall.pan" : u"\\hall.ivr");
    COv4AcPanorama pan(doc);
    ac_pan* r = pan.Data();
    r->kind = kind;
    set_text(r->output_path, out);
    ac_init_panorama_settings(&r->settings);
    r->settings.width = 128, r->settings.height = 64, r->settings.quality = 1;
    r->settings.first_bounces = r->settings.second_bounces = 1;
    add_vista(r, u"Panorama000", 0, -3, kHalfPi);
    add_vista(r, u"stairs", 3, 0, M_PI);
    pan.CreateNodeList();
    ASSERT_EQ(ac_write_panorama_output(r), 1);
    // The user's files with the names of the next temporary images.
    const DWORD tick = GetTickCount();
    std::vector<std::string> users;
    for (DWORD t = tick; t < tick + 2; ++t) {
      char name[32];
      std::snprintf(name, sizeof name, "ov3%x.jpg", unsigned(t));
      users.push_back(name);
      acadtest::write_file(dir + "/" + name, "the user's");
    }

    for (COv4AcPanoramaNode* node = pan.Nodes(); node; node = node->Next()) {
      ASSERT_EQ(node->SetupView(&view), 1);
      ASSERT_GT(view.StartRaytracing(nullptr, nullptr, 0, nullptr), 0);
      wait_for_trace(core);
      EXPECT_EQ(node->WriteFrame(&view), 1) << utf16_to_utf8(node->Name());
    }
    for (const std::string& name : users) EXPECT_EQ(read_file(dir + "/" + name), "the user's") << name;
    std::vector<std::string> want = kind == 2 ? std::vector<std::string>{"hall.pan", "hall_stairs.pan"}
                                              : std::vector<std::string>{"hall.ivr", "hall_Panorama000.jpg", "hall_stairs.jpg"};
    want.insert(want.end(), users.begin(), users.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files_in(dir), want);

    if (kind == 2) {
      for (const char* archive : {"hall.pan", "hall_stairs.pan"}) {
        SCOPED_TRACE(archive);
        const std::string f = read_file(dir + "/" + archive);
        const auto sections = archive_sections(f);
        ASSERT_EQ(sections.count("HSPT"), 1u);
        ASSERT_EQ(sections.count("BTMP"), 1u);
        const auto [at, size] = sections.at("BTMP");
        acadtest::write_file(temp_path("cut.jpg"), f.substr(at, size));
        EXPECT_EQ(identify(temp_path("cut.jpg")), "JPEG 128 64 95");
      }
    } else {
      // The world as the VRML reader takes it (it reads only the .wrl name): its urls are the
      // images written.
      std::filesystem::copy_file(dir + "/hall.ivr", dir + "/../hall1.wrl", std::filesystem::copy_options::overwrite_existing);
      const std::string wrl = std::filesystem::canonical(dir + "/../hall1.wrl");
      const std::string errors = ov_test_vrml_reader_errors(wrl);
      std::istringstream lines(errors);
      for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("tovrmlx3d: Warning: ", 0), 0u) << line;
      const std::string text = read_file(wrl);
      for (const char* image : {"hall_Panorama000.jpg", "hall_stairs.jpg"}) {
        EXPECT_NE(text.find(std::string("\"") + image + "\""), std::string::npos) << image;
        EXPECT_EQ(identify(dir + "/" + image), "JPEG 128 64 95") << image;
      }
    }

    // A folder that is not there: nothing written, and the frame says so.
    set_text(r->output_path, kind == 2 ? u"C:\\missing\\hall.pan" : u"C:\\missing\\hall.ivr");
    std::filesystem::remove_all(ov_test::host("missing"));
    EXPECT_EQ(pan.Nodes()->WriteFrame(&view), 0);
  }
}

// Store makes a new entity and then erases the previous one: two stores give two ids, the first no
// longer valid, and one entity. Load reads it back; an id that is no panorama keeps the record.
TEST_F(ScenePanoramas, StoredAnewEachTimeAndLoadedBack) {
  COv4AcDoc* doc = new_drawing_document();
  ASSERT_NE(doc, nullptr);
  COv4AcPanorama pan(doc);
  ac_pan* r = pan.Data();
  r->kind = 2;
  ASSERT_EQ(pan.SetName(u"hall"), 1);
  ac_init_panorama_settings(&r->settings);
  add_vista(r, u"Panorama000", 1, 2, 0);
  AcDbObjectId first, second;
  ASSERT_EQ(pan.Store(&first), 1);
  ASSERT_EQ(pan.Store(&second), 1);
  EXPECT_NE(first, second);
  AcDbEntity* e = nullptr;
  EXPECT_NE(acdbOpenObject(e, first, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(panorama_entities(), 1);
  long words[2];
  ASSERT_EQ(pan.EntityName(words), 1);
  ads_name name;
  ASSERT_EQ(acdbGetAdsName(name, second), Acad::eOk);
  EXPECT_EQ(words[0], long(name[0]));
  EXPECT_EQ(words[1], long(name[1]));

  COv4AcPanorama loaded(doc);
  ASSERT_EQ(loaded.Load(&second), 1);
  ASSERT_EQ(loaded.Load(&second), 1);  // the record it had is released
  EXPECT_EQ(std::u16string(loaded.Name()), u"hall");
  ASSERT_NE(loaded.Nodes(), nullptr);
  EXPECT_EQ(loaded.Nodes()->Data(), loaded.Data()->nodes);
  EXPECT_EQ(std::u16string(loaded.Nodes()->Name()), u"Panorama000");
  ac_pan* kept = loaded.Data();
  const double at[3] = {0, 0, 0};
  AcDbObjectId other = block_insert(u"NOTPAN", at);
  EXPECT_EQ(loaded.Load(&other), 0);
  EXPECT_EQ(loaded.Data(), kept);
  EXPECT_EQ(loaded.Nodes()->Data(), kept->nodes);
}

// With the drawing's lock refused neither Load nor Store touches the drawing.
TEST_F(ScenePanoramas, ARefusedLockLeavesTheDrawingAsItWas) {
  COv4AcDoc* doc = new_drawing_document();
  ASSERT_NE(doc, nullptr);
  COv4AcPanorama pan(doc);
  pan.SetName(u"hall");
  add_vista(pan.Data(), u"Panorama000", 1, 2, 0);
  AcDbObjectId id;
  ASSERT_EQ(pan.Store(&id), 1);
  auto saved = [](const char* name) {
    const std::string path = temp_path(name);
    EXPECT_EQ(curDoc()->database()->dxfOut(wpath(path).c_str()), Acad::eOk);
    return read_file(path);
  };
  const std::string before = saved("pan_before.dxf");
  ac_pan* kept = pan.Data();
  ovacad_refuse_document_locks(true);
  AcDbObjectId again;
  EXPECT_EQ(pan.Store(&again), 0);
  EXPECT_EQ(pan.Load(&id), 0);
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(pan.Data(), kept);
  EXPECT_EQ(saved("pan_after.dxf"), before);
}

// The document's list: one panorama object for each panorama of the drawing, each node on its
// record's vista; the list freed whole (the leak checker sees the rest).
TEST_F(ScenePanoramas, TheDocumentListsTheDrawingsPanoramas) {
  COv4AcDoc* doc = new_drawing_document();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Panoramas(), nullptr);
  for (const char16_t* name : {u"hall", u"yard"}) {
    COv4AcPanorama pan(doc);
    pan.SetName(name);
    add_vista(pan.Data(), u"Panorama000", 1, 2, 0);
    add_vista(pan.Data(), u"stairs", 3, 2, 0);
    AcDbObjectId id;
    ASSERT_EQ(pan.Store(&id), 1);
  }
  COv4AcPanorama* list = doc->Panoramas();
  std::vector<std::u16string> names;
  for (COv4AcPanorama* p = list; p; p = p->Next()) {
    names.push_back(p->Name());
    EXPECT_EQ(p->Doc(), doc);
    std::vector<std::u16string> vistas;
    ac_pan_node* vista = p->Data()->nodes;
    for (COv4AcPanoramaNode* n = p->Nodes(); n; n = n->Next(), vista = vista->next) {
      EXPECT_EQ(n->Data(), vista);
      EXPECT_EQ(n->Panorama(), p);
      vistas.push_back(n->Name());
    }
    EXPECT_EQ(vistas, (std::vector<std::u16string>{u"Panorama000", u"stairs"}));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"hall", u"yard"}));
  EXPECT_EQ(doc->FreePanoramaList(list), 1);
}
