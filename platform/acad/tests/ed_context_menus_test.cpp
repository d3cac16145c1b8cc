// The drawing window's right-click menu: the modules' default menus with nothing selected, their
// object menus for the classes of the pickfirst set, the item chosen by the scriptable user handed
// to the module whose menu holds it, and the registrations' errors.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"

#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// A module's menu: its items (id and text, 0 a separator), the item it greys before showing,
// and what the host asked and handed it.
struct TestMenu : AcEdUIContext {
  HMENU menu = CreatePopupMenu();
  UINT greyOnUpdate = 0;
  std::vector<std::string> calls;
  const AcRxClass* askedClass = nullptr;
  AcDbObjectIdArray askedIds;
  TestMenu(std::vector<std::pair<UINT, std::u16string>> items) {
    for (const auto& [id, text] : items) AppendMenuW(menu, id ? MF_STRING : MF_SEPARATOR, id, id ? text.c_str() : nullptr);
  }
  ~TestMenu() override { DestroyMenu(menu); }
  void* getMenuContext(const AcRxClass* cls, const AcDbObjectIdArray& ids) override {
    calls.push_back("menu");
    askedClass = cls;
    askedIds = ids;
    return &menu;
  }
  void onCommand(Adesk::UInt32 id) override { calls.push_back("command " + std::to_string(id)); }
  void OnUpdateMenu() override {
    calls.push_back("update");
    if (greyOnUpdate) EnableMenuItem(menu, greyOnUpdate, MF_BYCOMMAND | MF_GRAYED);
  }
};

std::string text_of(HMENU menu, int position) {
  WCHAR text[128] = {};
  GetMenuStringW(menu, UINT(position), text, 128, MF_BYPOSITION);
  return utf16_to_utf8(text);
}

// A menu's items as "text#id", "-" for a separator, "[text: ...]" for a submenu, "(grey)" marked.
std::string layout(HMENU menu) {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (!out.empty()) out += " ";
    if (state & MF_SEPARATOR) out += "-";
    else if (HMENU sub = GetSubMenu(menu, i)) out += "[" + text_of(menu, i) + ": " + layout(sub) + "]";
    else out += text_of(menu, i) + "#" + std::to_string(GetMenuItemID(menu, i)) + (state & MF_GRAYED ? "(grey)" : "");
  }
  return out;
}

class ContextMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    view = curDoc()->window();
    ASSERT_TRUE(IsWindow(view));
    ovw::popup_menus_shown_clear();
  }
  void TearDown() override {
    for (TestMenu* m : {&edit, &draw}) acedRemoveDefaultContextMenu(m);
    for (AcRxClass* c : {AcDbEntity::desc(), AcDbLine::desc()})
      for (TestMenu* m : {&lines, &entities}) acedRemoveObjectContextMenu(c, m);
    ovw::script_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  // The person's right-click in the drawing, as the window layer hands it to the view.
  void right_click() {
    SendMessageW(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 30));
    SendMessageW(view, WM_RBUTTONUP, 0, MAKELPARAM(40, 30));
  }
  static AcDbObjectId entity(const char16_t* type) {
    const double a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
    resbuf* e = u16cmp(type, u"LINE") == 0 ? acutBuildList(RTDXF0, type, 10, a, 11, b, RTNONE)
                                           : acutBuildList(RTDXF0, type, 10, a, 40, 2.0, RTNONE);
    EXPECT_EQ(acdbEntMake(e), RTNORM);
    acutRelRb(e);
    return last_entity_id();
  }
  static void select(const std::vector<AcDbObjectId>& ids) {
    ads_name set{0, 0};
    for (AcDbObjectId id : ids) {
      ads_name e;
      ASSERT_EQ(acdbGetAdsName(e, id), Acad::eOk);
      ASSERT_EQ(acedSSAdd(e, set, set), RTNORM);
    }
    ASSERT_EQ(acedSSSetFirst(ids.empty() ? nullptr : set, nullptr), RTNORM);
    if (!ids.empty()) acedSSFree(set);
  }

  HWND view = nullptr;
  TestMenu edit{{{10, u"Edit"}, {0, u""}, {11, u"Undo"}}};
  TestMenu draw{{{10, u"Line"}, {12, u"Arc"}}};
  TestMenu lines{{{20, u"Reverse"}, {21, u"Join"}}};
  TestMenu entities{{{10, u"Properties"}}};
  int app1 = 0, app2 = 0;
};

// Nothing selected: each default menu in a submenu of its name (inline without one), in the order
// registered, asked with no class and no objects and updated before it shows; the object menus stay
// away. An id both modules use goes to the first menu shown; an id of the second to the second.
TEST_F(ContextMenus, NothingSelectedShowsTheDefaultMenus) {
  ASSERT_TRUE(acedAddDefaultContextMenu(&edit, &app1, u"Editing"));
  ASSERT_TRUE(acedAddDefaultContextMenu(&draw, &app2));
  ASSERT_TRUE(acedAddObjectContextMenu(AcDbEntity::desc(), &entities, &app1));
  draw.greyOnUpdate = 12;
  ovw::script_menu_pick(10);
  right_click();
  const HMENU shown = ovacad_last_context_menu();
  ASSERT_TRUE(IsMenu(shown));
  EXPECT_EQ(layout(shown), "[Editing: Edit#10 - Undo#11] - Line#10 Arc#12(grey)");
  const auto popups = ovw::popup_menus_shown();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, shown);
  EXPECT_EQ(popups[0].owner, view);
  POINT at{40, 30};
  ClientToScreen(view, &at);
  EXPECT_EQ(popups[0].at.x, at.x);
  EXPECT_EQ(popups[0].at.y, at.y);
  EXPECT_EQ(edit.calls, (std::vector<std::string>{"menu", "update", "command 10"}));
  EXPECT_EQ(edit.askedClass, nullptr);
  EXPECT_TRUE(edit.askedIds.empty());
  EXPECT_EQ(draw.calls, (std::vector<std::string>{"menu", "update"}));
  EXPECT_TRUE(entities.calls.empty());

  // A greyed item cannot be chosen; the menu is dismissed without a pick; the next showing
  // replaces the kept menu.
  for (auto pick : {std::function<void()>([] { ovw::script_menu_pick(12); }), std::function<void()>([] {})}) {
    edit.calls.clear();
    draw.calls.clear();
    pick();
    right_click();
    EXPECT_FALSE(IsMenu(shown));
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"menu", "update"}));
    EXPECT_EQ(edit.calls, (std::vector<std::string>{"menu", "update"}));
  }
  // Enabled again, the second module's own item reaches it.
  draw.greyOnUpdate = 0;
  EnableMenuItem(draw.menu, 12, MF_BYCOMMAND | MF_ENABLED);
  draw.calls.clear();
  ovw::script_menu_pick(12);
  right_click();
  EXPECT_EQ(draw.calls, (std::vector<std::string>{"menu", "update", "command 12"}));

  // A removed menu is not shown; with none left nothing pops up.
  ASSERT_TRUE(acedRemoveDefaultContextMenu(&edit));
  ASSERT_TRUE(acedRemoveDefaultContextMenu(&draw));
  ovw::popup_menus_shown_clear();
  right_click();
  EXPECT_TRUE(ovw::popup_menus_shown().empty());
  EXPECT_EQ(ovacad_last_context_menu(), nullptr);
}

// Objects selected: the object menus whose class every selected object is a kind of, inline, asked
// with their class and the pickfirst set; the default menus stay away.
TEST_F(ContextMenus, ASelectionShowsTheObjectMenusOfItsClasses) {
  ASSERT_TRUE(acedAddDefaultContextMenu(&edit, &app1, u"Editing"));
  ASSERT_TRUE(acedAddObjectContextMenu(AcDbEntity::desc(), &entities, &app1));
  ASSERT_TRUE(acedAddObjectContextMenu(AcDbLine::desc(), &lines, &app2));
  const AcDbObjectId line1 = entity(u"LINE"), line2 = entity(u"LINE"), circle = entity(u"CIRCLE");

  struct Case {
    std::vector<AcDbObjectId> selected;
    const char* shown;
    bool linesAsked;
  } cases[] = {
      {{line1, line2}, "Properties#10 - Reverse#20 Join#21", true},
      {{line1, circle}, "Properties#10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    entities.calls.clear();
    lines.calls.clear();
    select(c.selected);
    ovw::script_menu_pick(21);
    right_click();
    EXPECT_EQ(layout(ovacad_last_context_menu()), c.shown);
    EXPECT_EQ(entities.askedClass, AcDbEntity::desc());
    EXPECT_EQ(entities.askedIds, c.selected);
    EXPECT_EQ(lines.calls, c.linesAsked ? (std::vector<std::string>{"menu", "update", "command 21"})
                                        : std::vector<std::string>{});
    if (c.linesAsked) {
      EXPECT_EQ(lines.askedClass, AcDbLine::desc());
    }
    ovw::script_clear();
  }
  EXPECT_TRUE(edit.calls.empty());

  // An erased object leaves the selection; the one left shows its menus again.
  AcDbObject* o = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(o, circle, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(o->erase(), Acad::eOk);
  o->close();
  right_click();
  EXPECT_EQ(layout(ovacad_last_context_menu()), "Properties#10 - Reverse#20 Join#21");
  EXPECT_EQ(entities.askedIds, AcDbObjectIdArray{line1});
}

// Registrations: a null context or class, a second registration of a context (for that class) and
// removals of what is not registered are refused.
TEST_F(ContextMenus, RegistrationsRefuseNullsTwinsAndStrangers) {
  EXPECT_FALSE(acedAddDefaultContextMenu(nullptr, &app1, u"x"));
  EXPECT_FALSE(acedAddObjectContextMenu(nullptr, &lines, &app1));
  EXPECT_FALSE(acedAddObjectContextMenu(AcDbLine::desc(), nullptr, &app1));
  EXPECT_FALSE(acedRemoveDefaultContextMenu(&edit));
  EXPECT_FALSE(acedRemoveObjectContextMenu(AcDbLine::desc(), &lines));
  EXPECT_TRUE(acedAddDefaultContextMenu(&edit, &app1));
  EXPECT_FALSE(acedAddDefaultContextMenu(&edit, &app2, u"again"));
  EXPECT_TRUE(acedAddObjectContextMenu(AcDbLine::desc(), &lines, &app1));
  EXPECT_FALSE(acedAddObjectContextMenu(AcDbLine::desc(), &lines, &app1));
  EXPECT_TRUE(acedAddObjectContextMenu(AcDbEntity::desc(), &lines, &app1));  // another class
  EXPECT_FALSE(acedRemoveObjectContextMenu(AcDbEntity::desc(), &entities));
  EXPECT_TRUE(acedRemoveObjectContextMenu(AcDbLine::desc(), &lines));
  EXPECT_FALSE(acedRemoveObjectContextMenu(AcDbLine::desc(), &lines));
  EXPECT_TRUE(acedRemoveDefaultContextMenu(&edit));
}

// A module that unloads without removing its menu takes it along.
TEST_F(ContextMenus, AModulesMenusGoWhenItUnloads) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string dir(buf, n > 0 ? size_t(n) : 0);
  const std::u16string app = wpath(dir.substr(0, dir.rfind('/')) + "/libtestapp.so");
  ASSERT_TRUE(acrxLoadModule(app.c_str(), false));
  ovw::script_menu_pick(501);
  right_click();
  EXPECT_EQ(layout(ovacad_last_context_menu()), "[Test app: Test item#501]");
  EXPECT_NE(curDoc()->transcript().find(u"testapp: menu 501\n"), std::u16string::npos);
  ASSERT_TRUE(acrxUnloadModule(app.c_str()));
  right_click();
  EXPECT_EQ(ovacad_last_context_menu(), nullptr);
}

}  // namespace
