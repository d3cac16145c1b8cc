// The drawing reactors: what a change of the drawing marks for the next rendering, SETVAR and
// VIEWRES, and the end of a drawing with an unsaved rendering.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "core/core_state.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/reactors.h"
#include "ov4acad/scene_hooks.h"

#include "ov_test_programs.h"

#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

int g_images_removed = 0;

class Reactors : public ::testing::Test {
 protected:
  void SetUp() override {
    ov4::reset_host_parts();
    ASSERT_TRUE(strings.load());
    g_images_removed = 0;
    ov4::host_parts().remove_doc_image = [] { ++g_images_removed; };
    for (const ACHAR* app : {u"Orvista3", u"OV3_LIGHT", u"OV3_CLIP"}) apps.push_back(app);
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ov_acad_remove_reactors();
    ac_ignore_changes(0);
    ac_set_no_rendering_save_request(0);
    host_SetDocToBeDestroyedCallback(nullptr);
    ov4::panorama_edit_flag() = ov4::panorama_changed_flag() = ov4::clip_planes_changed_flag() = 0;
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ov4::reset_host_parts();
    strings.release();
    ovw::msgbox_clear();
    ovw::script_clear();
  }
  // A drawing loads as the module loads it: its render document, then its reactors.
  _OV3_DOCUMENT* load() {
    EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    _OV3_DOCUMENT* doc = ov4::add_render_document(acDocManagerPtr()->documentCount() == 1);
    for (const ACHAR* app : apps) acdbRegApp(app);
    ov4::host_parts().set_reactors();
    return doc;
  }
  // A line with the extended data given (null: none), made and noted.
  static void line(ads_name out, resbuf* xdata) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    resbuf* list = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
    if (xdata) ac_rb_append(list, xdata);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ASSERT_EQ(acdbEntLast(out), RTNORM);
  }
  // Moves an entity's first point along x.
  static void move(const ads_name e, double x) {
    resbuf* data = acdbEntGet(e);
    for (resbuf* r = data; r; r = r->rbnext)
      if (r->restype == 10) r->resval.rpoint[0] = x;
    ASSERT_EQ(acdbEntMod(data), RTNORM);
    acutRelRb(data);
  }
  std::vector<const ACHAR*> apps;
  ov4test::HostStrings strings;
};

TEST_F(Reactors, AChangedEntityMarksWhatItsKindNeedsReloaded) {
  _OV3_DOCUMENT* doc = load();
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char* what;
    resbuf* (*xdata)();
    int reload;  // document flags
    int clip;    // the clipping-planes-changed flag
  } cases[] = {
      {"a plain line", [] { return static_cast<resbuf*>(nullptr); }, 0x4, 0},
      {"a light", [] { return acutBuildList(-3, 1001, u"OV3_LIGHT", 1070, 1, 1070, 0, RTNONE); }, 0x40, 0},
      {"a clipping plane", [] { return acutBuildList(-3, 1001, u"OV3_CLIP", 1070, 3250, 1070, 1, RTNONE); }, 0, 1},
      {"kept apart by key 5000",
       [] { return acutBuildList(-3, 1001, u"Orvista3", 1070, 5000, 1070, 1, RTNONE); }, 0, 0},
      {"kept apart by key 5100",
       [] { return acutBuildList(-3, 1001, u"Orvista3", 1070, 5100, 1070, 2, RTNONE); }, 0, 0},
      {"with key 5000 = 0", [] { return acutBuildList(-3, 1001, u"Orvista3", 1070, 5000, 1070, 0, RTNONE); }, 0x4, 0},
  };
  for (const Case& c : cases) {
    doc->flags = 0;
    ov4::clip_planes_changed_flag() = 0;
    ads_name e;
    line(e, c.xdata());
    EXPECT_EQ(doc->flags, c.reload) << c.what << " appended";
    EXPECT_EQ(ov4::clip_planes_changed_flag(), c.clip) << c.what << " appended";
    doc->flags = 0;
    ov4::clip_planes_changed_flag() = 0;
    move(e, 5);
    EXPECT_EQ(doc->flags, c.reload) << c.what << " moved";
    EXPECT_EQ(ov4::clip_planes_changed_flag(), c.clip) << c.what << " moved";
    doc->flags = 0;
    ASSERT_EQ(acdbEntDel(e), RTNORM);
    EXPECT_EQ(doc->flags, c.reload) << c.what << " erased";
  }

  // While the render host writes the drawing itself, or with no render document, nothing is noted.
  ads_name e;
  line(e, nullptr);
  doc->flags = 0;
  ac_ignore_changes(1);
  move(e, 2);
  ac_ignore_changes(0);
  EXPECT_EQ(doc->flags, 0);
  // (The render document is gone: a note that reached it would be caught by the address checks.)
  ov4::remove_document(reinterpret_cast<intptr_t>(curDoc()));
  ASSERT_EQ(host_get_current_doc(), nullptr);
  move(e, 3);
}

TEST_F(Reactors, PanoramaEntitiesMarkTheirOwnFlagUnlessTheirDialogIsEditingThem) {
  load();
  ov_init_panorama_object();
  for (int editing : {1, 0}) {
    ov4::panorama_edit_flag() = editing;
    ov4::panorama_changed_flag() = 0;
    auto* pan = new OvPan;
    ASSERT_EQ(ac_append_to_model_space(pan), 1);
    pan->close();
    EXPECT_EQ(ov4::panorama_changed_flag(), editing ? 0 : 1);
    EXPECT_EQ(host_get_current_doc()->flags & 0x44, 0);
  }
  ov4::panorama_edit_flag() = 0;
  ov_acad_remove_reactors();
  ov_remove_panorama_object();
}

// Moves the line the test keeps; may run in the middle of another command.
ads_name g_nudged;
void nudge() {
  resbuf* data = acdbEntGet(g_nudged);
  for (resbuf* r = data; r; r = r->rbnext)
    if (r->restype == 11) r->resval.rpoint[1] += 1;
  acdbEntMod(data);
  acutRelRb(data);
}

TEST_F(Reactors, NothingIsNotedWhileSetvarRunsAndViewresMarksTheGeometry) {
  _OV3_DOCUMENT* doc = load();
  line(g_nudged, nullptr);
  ASSERT_EQ(acedRegCmds->addCommand(u"REACTOR_TEST", u"NUDGE", u"NUDGE", ACRX_CMD::kTRANSPARENT, nudge), Acad::eOk);
  doc->flags = 0;
  g_images_removed = 0;
  // The line changes at SETVAR's prompt: nothing is marked, and SETVAR removes no image.
  ASSERT_EQ(ovacad_run_script(u"SETVAR\n'NUDGE\nUSERI1\n5\n"), RTNORM);
  resbuf r{};
  acedGetVar(u"USERI1", &r);
  EXPECT_EQ(r.resval.rint, 5);
  EXPECT_EQ(doc->flags, 0);
  // After it, the same change marks the geometry; any other command takes the image away.
  g_images_removed = 0;
  ASSERT_EQ(ovacad_run_script(u"NUDGE\n"), RTNORM);
  EXPECT_EQ(doc->flags, 0x4);
  EXPECT_EQ(g_images_removed, 1);
  // A SETVAR that fails ends the flag too.
  EXPECT_NE(acedCommand(RTSTR, u"SETVAR", RTSTR, u"NOSUCHVAR", RTSTR, u"1", RTNONE), RTNORM);
  doc->flags = 0;
  nudge();
  EXPECT_EQ(doc->flags, 0x4);

  doc->flags = 0;
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEWRES", RTSTR, u"_Y", RTSTR, u"500", RTNONE), RTNORM);
  EXPECT_EQ(doc->flags, 0x4);
  Adesk::Int16 sides = 0;
  ASSERT_EQ(acedGetCurrentViewportCircleSides(&sides), RTNORM);
  EXPECT_EQ(sides, 500);
  acedRegCmds->removeGroup(u"REACTOR_TEST");
}

TEST_F(Reactors, EachDrawingHasItsDatabaseReactorAndNoneIsLeftAfterRemoval) {
  _OV3_DOCUMENT* a = load();
  AcApDocument* first = curDoc();
  load();
  EXPECT_EQ(ov4::database_reactor_count(), 2);
  // A change in the first drawing, while the second's render document is current, is noted in
  // the current one.
  acDocManagerPtr()->setCurDocument(first);
  acad_set_ac_main_doc(a);
  a->flags = 0;
  ads_name e;
  line(e, nullptr);
  EXPECT_EQ(a->flags, 0x4);
  ov_acad_remove_reactors();
  EXPECT_EQ(ov4::database_reactor_count(), 0);
  a->flags = 0;
  move(e, 4);
  ASSERT_EQ(acedCommand(RTSTR, u"_.VIEWRES", RTSTR, u"_Y", RTSTR, u"100", RTNONE), RTNORM);
  EXPECT_EQ(a->flags, 0);
}

int g_destroyed = 0;
void* g_destroyed_owner = nullptr;

TEST_F(Reactors, AnUnsavedRenderingIsOfferedOnceWhenItsDrawingEnds) {
  _OV3_DOCUMENT* a = load();
  AcApDocument* first = curDoc();
  _OV3_DOCUMENT* b = load();
  AcApDocument* second = curDoc();
  host_SetDocToBeDestroyedCallback([](void* owner, AcApDocument*) {
    ++g_destroyed;
    g_destroyed_owner = owner;
    return 1;
  });
  g_destroyed = 0;
  int owner = 0;
  b->host_document = &owner;
  b->raytrace_status = 0x1;
  // While the box is up the closing drawing's render document is current.
  _OV3_DOCUMENT* current_at_box = nullptr;
  ovw::msgbox_set_responder([&](const ovw::MsgBoxRecord&) {
    current_at_box = host_get_current_doc();
    return IDNO;
  });
  acad_set_ac_main_doc(a);
  ASSERT_EQ(acDocManagerPtr()->closeDocument(second), Acad::eOk);
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, ac_text(5570));
  EXPECT_EQ(boxes[0].text.rfind(std::u16string(ac_text(5571)) + u"\n", 0), 0u);
  EXPECT_EQ(boxes[0].type, 0x34u);
  EXPECT_EQ(current_at_box, b);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_destroyed_owner, &owner);
  // The other drawing's render document is current.
  EXPECT_EQ(curDoc(), first);
  EXPECT_EQ(host_get_current_doc(), a);

  // With the no-save request nothing is asked; without a rendering, or with one written already,
  // neither.
  for (int status : {0x1 | 0x4, 0x0}) {
    ovw::msgbox_clear();
    _OV3_DOCUMENT* c = load();
    c->raytrace_status = status;
    ASSERT_EQ(acDocManagerPtr()->closeDocument(curDoc()), Acad::eOk);
    EXPECT_TRUE(ovw::msgbox_log().empty()) << status;
  }
  ovw::msgbox_clear();
  a->raytrace_status = 0x1;
  ac_set_no_rendering_save_request(1);
  ASSERT_EQ(acDocManagerPtr()->closeDocument(first), Acad::eOk);
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

TEST_F(Reactors, AnsweringYesSavesTheRenderingToTheChosenFile) {
  ov_host.host_get_current_doc = host_get_current_doc;
  _OV3_DOCUMENT* doc = load();
  _OV3_RENDER_VIEW* view = &doc->views[1];
  view->image = ov_new_image_buffer(32, 24, OV3_IMAGE_DISPLAY);
  view->width = 32;
  view->height = 24;
  view->magnification = view->inverse_magnification = 1.0;
  for (int y = 0; y < 24; ++y) *ov_image_buffer_signature(view->image, y) = OV3_ROW_FULL;
  doc->raytrace_status = 0x1 | 0x2;
  const std::string folder = ovw_host_path(u"C:\\renders");
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder + "/closing.tga");
  ovw::msgbox_push_answer(IDYES);
  ovw::script_file_answer(u"C:\\renders\\closing.tga", 3);  // the Targa filter
  ASSERT_EQ(acDocManagerPtr()->closeDocument(curDoc()), Acad::eOk);
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
  int status = -1;
  const std::string said = ov_test_exec({"identify", "-format", "%m %wx%h", folder + "/closing.tga"}, &status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_EQ(said, "TGA 32x24");
  ov_host.host_get_current_doc = nullptr;
}

}  // namespace
