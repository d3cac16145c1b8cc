// The set-up of a load: the selections of the two passes (shown layers only, names with wild-card
// characters selecting only their own entities, model space only, lights apart from the rest, AEC
// objects apart while an AEC application is loaded), the top context, the reset of the document's
// object groups, and whole loads with their progress, control window and daylight-portal box.
#include "acad_test_util.h"
#include <windows.h>
#include <win32/clock.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "control_window_support.h"
#include "render_windows.h"
#include "host_strings.h"
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/strings.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov3/prim.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "sample_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

using namespace acadtest;

namespace {

class ModelLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
    ASSERT_TRUE(strings.load());
  }
  void TearDown() override {
    strings.release();
  }
  void layer(const char16_t* name, bool frozen, bool off) {
    AcDbLayerTable* t = nullptr;
    ASSERT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    rec->setColorIndex(3);
    rec->setIsFrozen(frozen);
    rec->setIsOff(off);
    ASSERT_EQ(t->add(rec), Acad::eOk);
    rec->close();
    t->close();
  }
  // A 3D face on the layer; its entity name's first word identifies it.
  int64_t face(const char16_t* layer, bool paper = false, bool light = false) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    resbuf* l = light ? acutBuildList(RTDXF0, u"3DFACE", 8, layer, 67, paper ? 1 : 0, 10, a, 11, b, 12, c, 13, c, -3,
                                      1001, u"OV3_LIGHT", 1000, u"x", 0)
                      : acutBuildList(RTDXF0, u"3DFACE", 8, layer, 67, paper ? 1 : 0, 10, a, 11, b, 12, c, 13, c, 0);
    EXPECT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ads_name e;
    EXPECT_EQ(acdbEntLast(e), RTNORM);
    return e[0];
  }
  static std::set<int64_t> members(const ads_name ss) {
    std::set<int64_t> out;
    int32_t n = 0;
    acedSSLength(ss, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      if (acedSSName(ss, i, e) == RTNORM) out.insert(e[0]);
    }
    return out;
  }
  AcDbDatabase* db = nullptr;
  ov4test::HostStrings strings;
};

TEST_F(ModelLoad, PassesSelectShownModelSpaceEntitiesAndWildCardNamesOnlyMatchThemselves) {
  layer(u"Wall*", false, false);
  layer(u"WallA", true, false);   // frozen: "Wall*" unescaped would take its entities
  layer(u"Wall[1]", false, true);  // off
  layer(u"Wall1", true, false);   // frozen: "Wall[1]" unescaped would match it
  const int64_t on_star = face(u"Wall*");
  face(u"WallA");
  face(u"Wall[1]");
  face(u"Wall1");
  face(u"0", true);
  const int64_t light = face(u"0", false, true);
  const int64_t plain = face(u"0");
  EXPECT_EQ(ac_escape_wildcards(u"A#@.*?~[]-,`b"), u"A`#`@`.`*`?`~`[`]`-`,``b");

  struct Case {
    const char* what;
    resbuf* (*filter)();
    std::set<int64_t> expected;
  };
  for (const Case& c : {Case{"geometry", ac_nonlight_filter, {on_star, plain}}, Case{"lights", ac_light_filter, {light}}}) {
    SCOPED_TRACE(c.what);
    ac_translate_ctx ctx{};
    resbuf* f = c.filter();
    ASSERT_EQ(ac_select_for_translation(&ctx, f, "_X"), RTNORM);
    acutRelRb(f);
    EXPECT_EQ(members(ctx.pipeline_set), c.expected);
    EXPECT_TRUE(ctx.flags & OV4_CTX_PIPELINE_SET);
    EXPECT_EQ(ctx.pass_set[0], 0);
    acedSSFree(ctx.pipeline_set);
  }
}

TEST_F(ModelLoad, NothingOnAShownLayerFailsWithTheSelectionsStatus) {
  layer(u"Off", false, true);
  face(u"Off");
  ac_translate_ctx ctx{};
  resbuf* f = ac_nonlight_filter();
  EXPECT_EQ(ac_select_for_translation(&ctx, f, "_X"), RTERROR);
  acutRelRb(f);
  EXPECT_FALSE(ctx.flags & OV4_CTX_PIPELINE_SET);
}

TEST_F(ModelLoad, TheTopContextStartsZeroedWithItsScalesAtOneAndNoAecApplication) {
  _OV3_DOCUMENT* doc = ov_open_document();
  ac_translate_ctx ctx;
  std::memset(&ctx, 0xff, sizeof ctx);
  ASSERT_EQ(ac_init_translate_context(&ctx, doc), 1);
  EXPECT_EQ(ctx.document, doc);
  EXPECT_EQ(ctx.light_scale, 1.0f);
  EXPECT_EQ(ctx.zone_scale, 1.0f);
  EXPECT_EQ(ctx.flags, 0u);
  EXPECT_EQ(ctx.parent, nullptr);
  EXPECT_EQ(ac_aec_application_loaded(), 0);
  ov_close_document(doc);
}

// One triangle made into the document's geometry group (0) or light group (1).
void add_triangle(_OV3_DOCUMENT* doc, int lights) {
  ac_translate_ctx ctx;
  ac_init_translate_context(&ctx, doc);
  ac_use_object_group(&ctx, lights);
  ac_face_mesh* m = ac_mesh_new(3);
  const double p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i) ac_mesh_set_vertex(m->vertices, i, p[i], m->min, m->max);
  const int32_t tri[3] = {0, 1, 2};
  ac_mesh_add_face(ac_mesh_add_group(&m->groups), 3, tri);
  m->properties.break_angle = -1;
  EXPECT_EQ(ac_mesh_to_render(m, &ctx), 1);
  ac_mesh_free(m);
}

TEST_F(ModelLoad, GroupsAreEmptiedByTheReloadBitsAndAGeometryReloadReloadsLights) {
  struct Case {
    int flags;
    bool geometry_kept, lights_kept;
    int flags_after;
  };
  for (const Case& c : {Case{0x1, true, true, 0x1}, Case{0x1 | 0x40, true, false, 0x41},
                        Case{0x1 | 0x4, false, false, 0x45}, Case{0, false, false, 0x44},
                        Case{0x1 | 0x8, false, false, 0x4d}}) {
    SCOPED_TRACE(c.flags);
    _OV3_DOCUMENT* doc = ov_open_document();
    add_triangle(doc, 0);
    add_triangle(doc, 1);
    ASSERT_EQ(doc->group_a.prim_count, 1);
    ASSERT_EQ(doc->group_b.prim_count, 1);
    doc->flags = c.flags;
    ASSERT_EQ(ac_reset_model_groups(doc), 1);
    EXPECT_EQ(doc->flags, c.flags_after);
    EXPECT_EQ(doc->group_a.prim_count == 1 && doc->group_a.prims, c.geometry_kept);
    EXPECT_EQ(doc->group_b.prim_count == 1 && doc->group_b.prims, c.lights_kept);
    if (!c.geometry_kept) {
      EXPECT_EQ(doc->box[0], 1e12);
      EXPECT_EQ(doc->box[3], -1e15);
      EXPECT_EQ(doc->area_a, 0);
      EXPECT_EQ(doc->group_a.counters[OV3_COUNT_TRIANGLES], 0);
      // The emptied group takes new meshes at once.
      add_triangle(doc, 0);
      EXPECT_EQ(doc->group_a.prim_count, 1);
    }
    ov_close_document(doc);
  }
}

// The passes on a drawing of two faces and one tagged light face, with progress through the
// translate callback (no window of its own).
TEST_F(ModelLoad, PassesFacetTheirOwnEntitiesAndTheRenderSelectionNarrowsThem) {
  face(u"0");
  const int64_t second = face(u"0");
  face(u"0", false, true);
  _OV3_DOCUMENT* doc = ov_open_document();
  doc->scale = doc->inverse_scale = 1;
  ac_set_toolkit_request(1);
  ac_translate_ctx ctx;
  ac_init_translate_context(&ctx, doc);
  ac_compute_model_offset(doc);
  ac_init_translate_matrices(&ctx);
  EXPECT_EQ(ac_translate_lights(&ctx), 1);
  EXPECT_EQ(doc->group_b.counters[OV3_COUNT_TRIANGLES], 1);
  EXPECT_EQ(ac_translate_geometry(&ctx, 0, 0), 1);
  EXPECT_EQ(doc->group_a.counters[OV3_COUNT_TRIANGLES], 2);
  EXPECT_EQ(ctx.pipeline_set[0], 0);  // the sets are freed

  // The render selection: only the saved set's entities.
  ads_name saved, e = {second, 0};
  ads_name last;
  acdbEntLast(last);
  e[1] = last[1];
  ASSERT_EQ(acedSSAdd(e, nullptr, saved), RTNORM);
  ac_set_render_selection(1, saved);
  EXPECT_EQ(ac_translate_geometry(&ctx, 0, 0), 1);
  ac_set_render_selection(0, nullptr);
  acedSSFree(saved);
  EXPECT_EQ(doc->group_a.counters[OV3_COUNT_TRIANGLES], 3);

  // Outside toolkit mode the progress goes to the document's record.
  ac_set_toolkit_request(0);
  EXPECT_EQ(ac_translate_geometry(&ctx, 0, 0), 1);
  EXPECT_EQ(doc->group_a.counters[OV3_COUNT_TRIANGLES], 5);
  EXPECT_EQ(std::u16string(doc->progress.bar.text), u"100%");
  ov_close_document(doc);
}

// The CAD main window's style as the callback saw it during a load.
LONG g_style_during = 0;
int note_style(intptr_t, int code, float) {
  if (code == 100) g_style_during = GetWindowLongW(adsw_acadMainWnd(), GWL_STYLE);
  return 1;
}

// Whole loads in daylight mode without a daylight portal: under radiosity the box over the control
// window (or the main window while there is none) and -1, else success with daylight bit 0x8; the
// main window's minimize box is toggled during the load and put back after it either way.
TEST_F(ModelLoad, DaylightWithoutPortalsFailsUnderRadiosityAndIsMarkedOtherwise) {
  face(u"0");
  ovw::clock_set_test_mode(true);
  ac_set_translate_cb(note_style);
  ac_set_toolkit_request(1);
  HWND main = adsw_acadMainWnd();
  const LONG style = GetWindowLongW(main, GWL_STYLE);
  struct Case {
    int render_method;
    bool control_window;
    int result, daylight_after, boxes;
  };
  for (const Case& c : {Case{1, true, -1, 3, 1}, Case{1, false, -1, 3, 1}, Case{0, true, 1, 3 | 0x8, 0}}) {
    SCOPED_TRACE(testing::Message() << c.render_method << " " << c.control_window);
    ov4test::ControlWindow window;
    HWND control = c.control_window ? window.open(nullptr) : nullptr;
    EXPECT_EQ(host_hwnd(), control ? control : main);
    EXPECT_EQ(host_hwnd_parent(), control ? main : nullptr);
    ovw::msgbox_clear();
    g_style_during = 0;
    _OV3_DOCUMENT* doc = ov_open_document();
    doc->scale = doc->inverse_scale = 1;
    doc->render_method = c.render_method;
    doc->daylight = 3 | 0x4;
    ac_force_reload(doc, 0x44);
    EXPECT_EQ(acad_load_model(doc, 0, 0, 0), c.result);
    EXPECT_EQ(doc->daylight, c.daylight_after);
    EXPECT_EQ(g_style_during, style ^ 0x20000);
    EXPECT_EQ(GetWindowLongW(main, GWL_STYLE), style);
    const auto boxes = ovw::msgbox_log();
    ASSERT_EQ(int(boxes.size()), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes[0].type, 0x4010u);
      EXPECT_EQ(boxes[0].owner, control ? control : main);
      EXPECT_EQ(boxes[0].text, std::u16string(ac_text(5902)));
      EXPECT_EQ(boxes[0].caption, std::u16string(ac_text(5903)));
    }
    ov_close_document(doc);
    window.close();
  }
  ac_set_toolkit_request(0);
  ac_set_translate_cb(nullptr);
}

// What the control window's record held whenever the face reader met an entity.
struct SeenWindow {
  std::u16string caption;
  int enabled;       // the control window's
  int main_enabled;  // the CAD window's
};
std::vector<SeenWindow>* g_seen_window = nullptr;
_OV3_DOCUMENT* g_loading = nullptr;
int note_window(resbuf*) {
  g_seen_window->push_back({g_loading->progress.caption, IsWindowEnabled(ov4::control_window_handle()) ? 1 : 0,
                            IsWindowEnabled(adsw_acadMainWnd()) ? 1 : 0});
  return 1;
}

// Windows made over the control window while faces are written, and how the two windows stood
// when each appeared.
struct BoxSeen {
  HWND box;
  int control_enabled, main_enabled;
};
std::vector<BoxSeen>* g_boxes = nullptr;
HHOOK g_box_hook = nullptr;
LRESULT note_box(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lp);
    HWND control = ov4::control_window_handle();
    if (control && create->lpcs->hwndParent == control)
      g_boxes->push_back({reinterpret_cast<HWND>(wp), IsWindowEnabled(control) ? 1 : 0,
                          IsWindowEnabled(adsw_acadMainWnd()) ? 1 : 0});
  }
  return CallNextHookEx(g_box_hook, code, wp, lp);
}

// The control window's model-loading request runs the passes outside toolkit mode: the lights
// pass under title 5900, the geometry pass under 5901 with the window disabled, the progress left
// done (2) or cancelled (-1), the window taking input again and its status field saying how it
// ended.
TEST_F(ModelLoad, TheControlWindowsRequestLoadsWithItsOwnProgress) {
  layer(u"Off", false, true);
  const std::u16string lights = ac_text(5900), geometry = ac_text(5901);
  ovw::clock_set_test_mode(true);
  struct Case {
    const char16_t* layer;
    int result;
    int status, state;
    std::vector<std::u16string> captions;
  };
  for (const Case& c : {Case{u"0", 1, 5504, 2, {lights, lights, geometry, geometry}},
                        Case{u"Off", RTERROR, 5505, -1, {lights, lights}}}) {
    SCOPED_TRACE(testing::Message() << c.result);
    face(c.layer);
    face(c.layer);
    face(u"0", false, true);
    face(u"0", false, true);
    ov4test::ControlWindow window;
    ASSERT_NE(window.open(nullptr), nullptr);
    _OV3_DOCUMENT* doc = ov_open_document();
    doc->scale = doc->inverse_scale = 1;
    acad_set_ac_main_doc(doc);
    ac_force_reload(doc, 0x44);
    // As in a session, the record names the control window, which hears the core's completion
    // commands: the load neither retitles it nor closes it as it closes its progress window.
    doc->progress.dialog = window.window();
    WCHAR title[256] = u"";
    GetWindowTextW(window.window(), title, 256);
    std::vector<SeenWindow> seen;
    g_seen_window = &seen;
    g_loading = doc;
    install_host_entity_validator(note_window);
    // The core's dialog templates, so that the notification box can be made.
    HMODULE core_resources = ov_resource_module =
        LoadLibraryW((ovw_windows_path(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3res.dll").c_str());
    ASSERT_NE(core_resources, nullptr);
    std::vector<BoxSeen> boxes;
    g_boxes = &boxes;
    g_box_hook = SetWindowsHookExW(WH_CBT, note_box, nullptr, GetCurrentThreadId());
    // The control session keeps the CAD window disabled.
    EnableWindow(adsw_acadMainWnd(), FALSE);

    const uint64_t before = ovw::clock_now_ms();
    const int result = ac_host_request(1, nullptr);
    // The render host's own load pauses a second for its windows first (the test clock moves).
    EXPECT_GE(ovw::clock_now_ms() - before, 1000u);
    UnhookWindowsHookEx(g_box_hook);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ov4test::status_text(), ac_text(c.status));
    EXPECT_EQ(__atomic_load_n(&doc->progress.state, __ATOMIC_ACQUIRE), c.state);
    EXPECT_TRUE(IsWindowEnabled(window.window()));
    WCHAR after[256] = u"";
    GetWindowTextW(window.window(), after, 256);
    EXPECT_EQ(std::u16string(after), title);
    MSG command{};
    EXPECT_FALSE(PeekMessageW(&command, window.window(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) << command.wParam;
    // Faces are read with the control window taking input and the CAD window disabled again.
    std::vector<std::u16string> captions;
    for (const SeenWindow& s : seen) {
      captions.push_back(s.caption);
      EXPECT_EQ(s.enabled, 1) << s8(s.caption.c_str());
      EXPECT_EQ(s.main_enabled, 0) << s8(s.caption.c_str());
    }
    EXPECT_EQ(captions, c.captions);
    // While faces are written, a notification box stands over the control window and the CAD
    // window takes input; the geometry pass had disabled the control window before it.
    ASSERT_EQ(boxes.size(), c.result == 1 ? 2u : 1u);
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].control_enabled, i == 0 ? 1 : 0) << i;
      EXPECT_EQ(boxes[i].main_enabled, 1) << i;
      EXPECT_FALSE(IsWindow(boxes[i].box)) << i;
    }
    EXPECT_FALSE(IsWindowEnabled(adsw_acadMainWnd()));
    if (c.result == 1) {
      EXPECT_EQ(std::u16string(doc->progress.caption), geometry);
      EXPECT_EQ(std::u16string(doc->progress.bar.text), u"100%");
      EXPECT_EQ(doc->group_a.prim_count, 2);
      EXPECT_EQ(doc->flags & 0x45, 0x1);
    } else {
      // The geometry pass failed before reading: the progress stands at its start, not where the
      // lights pass left it.
      EXPECT_EQ(std::u16string(doc->progress.bar.text), u"0%");
      EXPECT_EQ(doc->progress.bar.fraction, 0);
      EXPECT_EQ(doc->flags & 0x44, 0x44);
    }
    install_host_entity_validator(nullptr);
    // The progress window closes on its own thread once it has seen the final state; it writes
    // into the document's progress record until then.
    while (HWND progress = __atomic_load_n(&doc->progress.dialog, __ATOMIC_ACQUIRE)) {
      if (!IsWindow(progress)) break;
      std::this_thread::yield();
    }
    acad_set_ac_main_doc(nullptr);
    ov_close_document(doc);
    window.close();
    EXPECT_TRUE(IsWindowEnabled(adsw_acadMainWnd()));
    ov_resource_module = nullptr;
    FreeLibrary(core_resources);
    // The next case's drawing.
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
    layer(u"Off", false, true);
  }
}

// Whole loads in toolkit mode: the codes the callback hears, what a stop keeps, what the reload
// bits reload.
struct Heard {
  std::vector<int> codes;
  int stop_at = -1;
  intptr_t caller = 0;
};
Heard* g_heard = nullptr;
int hear(intptr_t caller, int code, float) {
  g_heard->caller = caller;
  g_heard->codes.push_back(code);
  return code == g_heard->stop_at ? 0 : 1;
}

TEST_F(ModelLoad, LoadsStopKeepTheirReloadBitsAndReloadOnlyWhatTheBitsAsk) {
  face(u"0");
  face(u"0");
  face(u"0", false, true);
  _OV3_DOCUMENT* doc = ov_open_document();
  doc->scale = doc->inverse_scale = 1;
  Heard heard;
  g_heard = &heard;
  ac_set_translate_cb(hear);
  ac_set_toolkit_request(1);
  // A load for the scene objects has no window of the render host to let settle: no one-second
  // pause (on the test clock a pause would move the clock).
  ovw::clock_set_test_mode(true);
  const uint64_t start = ovw::clock_now_ms();

  // Stopped in the geometry pass: 0, and both reload bits stay for the next load.
  heard.stop_at = 201;
  ASSERT_EQ(ac_force_reload(doc, 0x44), 1);
  EXPECT_EQ(acad_load_model(doc, 0, 0, 7), 0);
  EXPECT_EQ(heard.caller, 7);
  EXPECT_EQ(doc->flags & 0x44, 0x44);
  EXPECT_EQ(heard.codes.front(), 1);
  EXPECT_EQ(heard.codes.back(), 999);  // the failed pass is reported
  EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), 201), heard.codes.end());

  // Then a whole load: the flags say loaded, no light made the daylight method 4.
  heard = Heard{};
  EXPECT_EQ(acad_load_model(doc, 0, 0, 7), 1);
  EXPECT_EQ(doc->flags & 0x5d, 0x1);
  EXPECT_EQ(doc->daylight, 4);
  EXPECT_EQ(heard.codes.front(), 1);
  EXPECT_EQ(heard.codes.back(), 2);
  EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), 102), heard.codes.end());
  EXPECT_EQ(doc->group_a.prim_count, 2);
  EXPECT_EQ(doc->group_b.prim_count, 1);
  _OV3_PRIM* geometry = doc->group_a.prims;

  // Lights alone: the geometry and its primitives stay as they were.
  ac_force_reload(doc, 0x40);
  EXPECT_EQ(acad_load_model(doc, 0, 0, 7), 1);
  EXPECT_EQ(doc->group_a.prims, geometry);
  EXPECT_EQ(doc->group_a.prim_count, 2);
  EXPECT_EQ(doc->group_b.prim_count, 1);
  // The kept geometry renders: nothing of it was freed with the lights.
  {
    doc->quality = 1;
    ASSERT_EQ(ov_build_voxel_grid(doc), 1);
    _OV3_RENDER_VIEW* view = &doc->views[2];
    ov_init_view(doc, view, nullptr);
    const double eye[3] = {0.5, -20, 10}, target[3] = {0.5, 0.5, 0};
    sample::aim_view(view, eye, target, 35.0, 16, 12);
    std::string why;
    EXPECT_EQ(sample::trace_view(doc, view, why), 1) << why;
    ov_free_raytrace_buffer(view);
  }

  // Nothing to reload: no pass runs, the box and the area are still rebuilt.
  heard = Heard{};
  doc->radiosity_box[0] = 99;
  doc->total_area = -1;
  EXPECT_EQ(acad_load_model(doc, 0, 0, 7), 1);
  EXPECT_EQ(heard.codes, (std::vector<int>{1, 2}));
  EXPECT_EQ(doc->radiosity_box[0], 0);
  EXPECT_EQ(doc->total_area, doc->area_a + doc->area_b);

  EXPECT_LT(ovw::clock_now_ms() - start, 1000u);
  ovw::clock_set_test_mode(false);
  ac_set_translate_cb(nullptr);
  ac_set_toolkit_request(0);
  g_heard = nullptr;
  ov_close_document(doc);
}

// With an application of the AEC add-on loaded (its file name begins with "Aec", in any case), a
// load keeps the AEC objects out of the face pipeline: they stay in the pass set for the custom
// objects, the pipeline set takes the rest, and a drawing of AEC objects alone gives no pipeline
// set and a faceting step that fails.
TEST_F(ModelLoad, AnAecApplicationKeepsAecObjectsOutOfTheFacePipeline) {
  ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
  EXPECT_EQ(ac_aec_application_loaded(), 0);
  const std::u16string module = wpath(std::string(OV4_AEC_MODULE_DIR) + "/AecProbe.arx");
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM) << s8(curDoc()->transcript().c_str());
  EXPECT_EQ(ac_aec_application_loaded(), 1);
  ac_set_toolkit_request(1);
  struct Case {
    const char* args;
    int pass_length;
    std::vector<std::string> pipeline_types;  // empty: no pipeline set
    int faceted, triangles;
  };
  for (const Case& c : {Case{"", 5, {"3DFACE", "3DFACE"}, 1, 4}, Case{" --only-aec", 3, {}, 0, 0}}) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    const std::string dxf = temp_path("aec.dxf");
    int status = -1;
    const std::string out = run(python() + " " + data_dir() + "/aec_objects.py " + dxf + c.args, &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());

    _OV3_DOCUMENT* doc = ov_open_document();
    doc->scale = doc->inverse_scale = 1;
    ac_translate_ctx ctx;
    ASSERT_EQ(ac_init_translate_context(&ctx, doc), 1);
    EXPECT_EQ(ctx.flags, uint32_t(OV4_CTX_AEC_SEPARATE));
    ac_compute_model_offset(doc);
    ac_init_translate_matrices(&ctx);
    resbuf* f = ac_nonlight_filter();
    ASSERT_EQ(ac_select_for_translation(&ctx, f, "_X"), RTNORM);
    acutRelRb(f);
    EXPECT_TRUE(ctx.flags & OV4_CTX_CUSTOM_PASS);
    EXPECT_EQ(bool(ctx.flags & OV4_CTX_PIPELINE_SET), !c.pipeline_types.empty());
    int32_t n = 0;
    EXPECT_EQ(acedSSLength(ctx.pass_set, &n), RTNORM);
    EXPECT_EQ(n, c.pass_length);
    std::vector<std::string> types;
    int32_t m = 0;
    if (ctx.pipeline_set[0]) acedSSLength(ctx.pipeline_set, &m);
    for (int32_t i = 0; i < m; ++i) {
      ads_name e;
      ASSERT_EQ(acedSSName(ctx.pipeline_set, i, e), RTNORM);
      resbuf* data = acdbEntGet(e);
      types.push_back(s8(find_rb(data, 0)->resval.rstring));
      acutRelRb(data);
    }
    EXPECT_EQ(types, c.pipeline_types);

    ac_use_object_group(&ctx, 0);
    EXPECT_EQ(ac_facet_selection(&ctx, ac_mesh_to_render), c.faceted);
    EXPECT_EQ(doc->group_a.counters[OV3_COUNT_TRIANGLES], c.triangles);
    if (ctx.pipeline_set[0]) acedSSFree(ctx.pipeline_set);
    acedSSFree(ctx.pass_set);
    ov_close_document(doc);
  }
  ac_set_toolkit_request(0);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  EXPECT_EQ(ac_aec_application_loaded(), 0);
}

}  // namespace
