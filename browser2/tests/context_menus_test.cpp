// The product's right-click menus in a drawing of the host, registered by the plug-in's
// initialisation: the default menu under the product's name with nothing selected, the entity
// menu's edit items enabled by the kinds selected, and the chosen item's command typed on the
// command line, after the running command is cancelled.
#include "acad_test_util.h"
#include "marked_objects.h"
#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <aced.h>
#include <acdocman.h>
#include <browser2/OV4ContextMenus.h>
#include <browser2/Utility.h>
#include <gtest/gtest.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* packet);

using namespace ov4test;

namespace {

// The plug-in initialised over the shipped English table in a drawing, unloaded at the end.
class ContextMenusInHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    install();
    std::filesystem::copy_file(std::string(OV3_INSTALL_TREE_DIR) + "/Languages/OV4_1033.xml",
                               host(root_path(u"Languages\\OV4_1033.xml")),
                               std::filesystem::copy_options::overwrite_existing);
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
  }
  void start(const WCHAR* languageId = u"1033") {
    language(languageId);
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, nullptr), AcRx::kRetOK);
    started = true;
  }
  void TearDown() override {
    if (started) acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr);
    ovw::script_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }

  // The person right-clicks in the drawing and picks the item (0: dismisses the menu).
  static void right_click(UINT pick) {
    if (pick) ovw::script_menu_pick(pick);
    const HWND view = curDoc()->window();
    SendMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(60, 40));
    SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(60, 40));
  }
  // What the command line shows of the commands run after the script.
  static std::string run(const std::u16string& script = u"") {
    const size_t before = curDoc()->transcript().size();
    if (script.empty()) ovacad_run_pending_input();
    else ovacad_run_script(script);
    return utf16_to_utf8(curDoc()->transcript().substr(before));
  }

  static AcDbObjectId line() { return drawn_line(); }
  static AcDbObjectId marked(const WCHAR* application) { return marked_object(application); }
  static AcDbObjectId camera() {
    auto* c = new ov4_OvCamera(AcGePoint3d(0, -10, 2), AcGePoint3d(0, 0, 2), 40, AcGeVector3d(0, 0, 1), u"Cam", false);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(c, id));
    c->close();
    return id;
  }
  // The enabled items of the menu shown last, of those given.
  static std::set<UINT> enabled(std::initializer_list<UINT> ids) {
    std::set<UINT> out;
    const HMENU shown = ovacad_last_context_menu();
    for (UINT id : ids) {
      const UINT state = GetMenuState(shown, id, MF_BYCOMMAND);
      if (state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED))) out.insert(id);
    }
    return out;
  }
  static std::string text_at(HMENU menu, int position) {
    WCHAR text[128] = {};
    GetMenuStringW(menu, UINT(position), text, 128, MF_BYPOSITION);
    return utf16_to_utf8(text);
  }

  bool started = false;
};

// Entities selected: the entity menu, its items from the table in the order 1005 to 1000, the edit
// items enabled by the kinds selected; the chosen item types its command.
TEST_F(ContextMenusInHost, TheEntityMenuFitsItsEditItemsToTheSelection) {
  OV_TEST_IN_FRESH_PROCESS();
  start();
  const AcDbObjectId cam1 = camera(), cam2 = camera(), plant = marked(u"OV3_PLANT"), light = marked(u"OV3_LIGHT"),
                     dome = marked(u"OV4_DOMESOURCE"), clip = marked(u"OV3_CLIP"),
                     rpc1 = marked(u"OV3_VIEW_DEPENDENT_PLANE"), rpc2 = marked(u"OV3_VIEW_DEPENDENT_PLANE"), plain = line();
  struct Case {
    const char* what;
    std::vector<AcDbObjectId> selected;
    std::set<UINT> enabled;
  } cases[] = {
      {"one camera", {cam1}, {1000, 1001}},
      {"two cameras", {cam1, cam2}, {1000}},
      {"a camera and a plant", {cam1, plant}, {1000, 1004}},
      {"lights and other objects", {light, dome, plain, cam1}, {1000, 1003}},
      {"one clipping plane", {clip}, {1000, 1002}},
      {"one content object", {rpc1}, {1000, 1005}},
      {"two content objects", {rpc1, rpc2}, {1000}},
      {"nothing of the product", {plain}, {1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    preselect(c.selected);
    right_click(0);
    EXPECT_EQ(enabled({1000, 1001, 1002, 1003, 1004, 1005}), c.enabled);
  }
  const HMENU shown = ovacad_last_context_menu();
  ASSERT_EQ(GetMenuItemCount(shown), 6);
  const UINT order[] = {1005, 1004, 1003, 1002, 1001, 1000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMenuItemID(shown, i), order[i]);
  EXPECT_EQ(text_at(shown, 0), "Edit content object...");
  EXPECT_EQ(text_at(shown, 5), "Object properties...");

  // A greyed item cannot be picked; an enabled one types its command.
  preselect({cam1, plant});
  right_click(1001);
  EXPECT_EQ(run().find("Command:"), std::string::npos);
  preselect({cam1, plant});
  right_click(1004);
  EXPECT_NE(run().find("Command: _.ov4_editplant\n"), std::string::npos);
}

// Nothing selected: the default menu in a submenu under the product's name; item 158 types the
// view command with the walkabout camera's name as one answer and a line end, after cancelling
// the command that waits at its prompt.
std::vector<std::string> g_seen;
TEST_F(ContextMenusInHost, TheDefaultMenuSendsTheWalkaboutViewAfterCancellingTheRunningCommand) {
  OV_TEST_IN_FRESH_PROCESS();
  start();
  preselect({});
  right_click(159);
  const HMENU shown = ovacad_last_context_menu();
  ASSERT_EQ(GetMenuItemCount(shown), 1);
  EXPECT_EQ(text_at(shown, 0), "Orvista");
  const HMENU items = GetSubMenu(shown, 0);
  const UINT order[] = {5650, 30005, 0, 155, 0, 158, 159};
  ASSERT_EQ(GetMenuItemCount(items), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(items, i), order[i]) << i;
  EXPECT_EQ(text_at(items, 5), "View from walkabout camera");
  EXPECT_NE(run().find("Command: _.ov4_GetAutoCadView\n"), std::string::npos);

  ASSERT_EQ(acedRegCmds->addCommand(u"OV4_MENU_TESTS", u"WAITER", u"WAITER", 0,
                                    [] {
                                      acDocManagerPtr()->executeInApplicationContext([](void*) { right_click(158); },
                                                                                     nullptr);
                                      ads_point p;
                                      g_seen.push_back("point " + std::to_string(acedGetPoint(nullptr, u"Point: ", p)));
                                    }),
            Acad::eOk);
  const std::string t = run(u"WAITER\n");
  acedRegCmds->removeGroup(u"OV4_MENU_TESTS");
  EXPECT_EQ(g_seen, std::vector<std::string>{"point " + std::to_string(RTCAN)});
  const size_t view = t.find("Command: _.-ov4_SetAutoCadViewFromCamera\n");
  ASSERT_NE(view, std::string::npos) << t;
  EXPECT_LT(t.find("Point: *Cancel*"), view) << t;
  // The name, blank and all, is the answer to the command's name prompt.
  const size_t answer = t.find("Walkabout camera\n", view);
  ASSERT_NE(answer, std::string::npos) << t;
  const size_t prompt = t.rfind("Camera name", answer);
  EXPECT_TRUE(prompt != std::string::npos && prompt > view && t.find('\n', prompt) > answer) << t;
  EXPECT_EQ(t.find("Unknown command"), std::string::npos) << t;
}

// A walkabout camera's name in the table that holds a line break would type its second line as a
// command: item 158 sends nothing then.
TEST_F(ContextMenusInHost, AWalkaboutNameWithALineBreakSendsNothing) {
  OV_TEST_IN_FRESH_PROCESS();
  // The local table's text comes first; the English table gives the rest.
  write_table(root_path(u"Languages\\OV4_1031.xml"), {{25000, u"Walkabout\nLINE"}});
  start(u"1031");
  ASSERT_EQ(std::u16string(g_pOV4->GetOV4String(25000, false).Wide()), u"Walkabout\nLINE");
  preselect({});
  right_click(158);
  EXPECT_EQ(run().find("Command:"), std::string::npos);
}

// The view command's text: the name as one answer ended by a line end; a name that is no single
// answer gives none.
TEST(WalkaboutViewCommand, TheNameIsOneAnswerOrNothing) {
  const struct {
    const WCHAR* name;
    const WCHAR* command;
  } cases[] = {
      {u"Walkabout camera", u"_.-ov4_SetAutoCadViewFromCamera Walkabout camera\n"},
      {u"", u"_.-ov4_SetAutoCadViewFromCamera \n"},
      {u"Walk\nabout", u""},
      {u"Walk\rabout", u""},
      {u"Walk\x1b" u"about", u""},
      {u"Walk\tabout", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(std::u16string(OV4WalkaboutViewCommand(c.name).GetString()), c.command);
}

}  // namespace
