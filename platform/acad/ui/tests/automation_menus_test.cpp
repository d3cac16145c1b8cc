// The host's menus and file preferences through automation: menu files loaded as groups, items by
// index and by name, popup menus put into the menu bar, toolbars shown, the support path kept.
#include <acadi.h>
#include <rxmfcapi.h>

#include "ov_test_env.h"

#include <win32/paths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

IAcadApplication* application() {
  IAcadApplication* app = nullptr;
  acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
  return app;
}

VARIANT index(LONG i) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = i;
  return v;
}

VARIANT flag(bool on) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.lVal = on ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

std::u16string name_of(IAcadMenuGroup* g) {
  BSTR b = nullptr;
  g->get_Name(&b);
  std::u16string s = b ? b : u"";
  SysFreeString(b);
  return s;
}

HRESULT load(IAcadMenuGroups* groups, const std::u16string& file, bool base = false) {
  BSTR b = SysAllocString(file.c_str());
  IAcadMenuGroup* g = nullptr;
  const HRESULT hr = groups->Load(b, flag(base), &g);
  SysFreeString(b);
  if (g) g->Release();
  return hr;
}

std::u16string menu_file(const char* name, const std::string& xml) {
  const std::string dir = std::string(ov_test_sandbox()) + "/menus";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/" + name) << xml;
  return ovw_windows_path(dir + "/" + name);
}

}  // namespace

// The host's own group comes first; a menu file adds its group with its popup menus and hidden
// toolbars in the file's order; a file that is missing, has no group name, names a loaded group
// again, or is asked to replace the base menu is refused.
TEST(AcadMenus, MenuFilesLoadAsGroups) {
  IAcadApplication* app = application();
  IAcadMenuGroups* groups = nullptr;
  ASSERT_EQ(app->get_MenuGroups(&groups), S_OK);
  LONG count = 0;
  ASSERT_EQ(groups->get_Count(&count), S_OK);
  ASSERT_EQ(count, 1);
  IAcadMenuGroup* acad = nullptr;
  ASSERT_EQ(groups->Item(index(0), &acad), S_OK);
  EXPECT_EQ(name_of(acad), u"ACAD");

  const std::u16string good = menu_file(
      "good.cui", "<MenuGroup name=\"Tools Plus\">\n <PopupMenu name=\"First\"><Item label=\"x\"/></PopupMenu>\n"
                  " <Toolbar name=\"Bar A\"/>\n <PopupMenu name=\"Second\"/>\n <Toolbar name=\"Bar B\"/>\n</MenuGroup>\n");
  EXPECT_EQ(load(groups, good, true), E_INVALIDARG);
  EXPECT_EQ(load(groups, good), S_OK);
  EXPECT_EQ(load(groups, good), E_FAIL);  // that group is loaded already
  EXPECT_EQ(load(groups, menu_file("nameless.cui", "<MenuGroup><PopupMenu name=\"X\"/></MenuGroup>")), E_FAIL);
  EXPECT_EQ(load(groups, u"C:\\no\\such.cui"), E_FAIL);
  ASSERT_EQ(groups->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);

  VARIANT byName;
  byName.vt = VT_BSTR;
  byName.bstrVal = SysAllocString(u"TOOLS PLUS");
  IAcadMenuGroup* g = nullptr;
  ASSERT_EQ(groups->Item(byName, &g), S_OK);
  VariantClear(&byName);
  EXPECT_EQ(name_of(g), u"Tools Plus");
  EXPECT_EQ(groups->Item(index(2), &g), E_INVALIDARG);
  EXPECT_EQ(g, nullptr);
  ASSERT_EQ(groups->Item(index(1), &g), S_OK);

  IAcadPopupMenus* menus = nullptr;
  ASSERT_EQ(g->get_Menus(&menus), S_OK);
  menus->get_Count(&count);
  EXPECT_EQ(count, 2);
  IAcadPopupMenu* second = nullptr;
  ASSERT_EQ(menus->Item(index(1), &second), S_OK);
  BSTR n = nullptr;
  second->get_Name(&n);
  EXPECT_EQ(std::u16string(n), u"Second");
  SysFreeString(n);

  IAcadToolbars* bars = nullptr;
  ASSERT_EQ(g->get_Toolbars(&bars), S_OK);
  bars->get_Count(&count);
  EXPECT_EQ(count, 2);
  IAcadToolbar* bar = nullptr;
  ASSERT_EQ(bars->Item(index(1), &bar), S_OK);
  VARIANT_BOOL visible = VARIANT_TRUE;
  bar->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_FALSE);
  bar->put_Visible(VARIANT_TRUE);
  bar->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_TRUE);
}

// A popup menu goes into the bar before the index given (past the end: last); inserted again it
// moves; a name the group lacks is refused.
TEST(AcadMenus, PopupMenusGoIntoTheMenuBar) {
  IAcadApplication* app = application();
  IAcadMenuGroups* groups = nullptr;
  app->get_MenuGroups(&groups);
  ASSERT_EQ(load(groups, menu_file("bar.cui", "<MenuGroup name=\"G\"><PopupMenu name=\"Extra\"/></MenuGroup>")), S_OK);
  IAcadMenuGroup* g = nullptr;
  ASSERT_EQ(groups->Item(index(1), &g), S_OK);
  IAcadPopupMenus* menus = nullptr;
  g->get_Menus(&menus);
  const std::vector<std::u16string> before = ovacad_menu_bar();
  BSTR extra = SysAllocString(u"extra");
  EXPECT_EQ(menus->InsertMenuInMenuBar(extra, index(99)), S_OK);
  std::vector<std::u16string> want = before;
  want.push_back(u"Extra");
  EXPECT_EQ(ovacad_menu_bar(), want);
  EXPECT_EQ(menus->InsertMenuInMenuBar(extra, index(1)), S_OK);
  want = before;
  want.insert(want.begin() + 1, u"Extra");
  EXPECT_EQ(ovacad_menu_bar(), want);
  SysFreeString(extra);
  BSTR other = SysAllocString(u"File");  // the host's, not this group's
  EXPECT_EQ(menus->InsertMenuInMenuBar(other, index(0)), E_INVALIDARG);
  SysFreeString(other);
  EXPECT_EQ(ovacad_menu_bar(), want);
}

// The support path starts empty and keeps what is put.
TEST(AcadMenus, SupportPathIsKept) {
  IAcadPreferences* prefs = nullptr;
  ASSERT_EQ(application()->get_Preferences(&prefs), S_OK);
  IAcadPreferencesFiles* files = nullptr;
  ASSERT_EQ(prefs->get_Files(&files), S_OK);
  BSTR path = nullptr;
  ASSERT_EQ(files->get_SupportPath(&path), S_OK);
  EXPECT_EQ(std::u16string(path), u"");
  SysFreeString(path);
  BSTR set = SysAllocString(u"C:\\Support;D:\\More");
  EXPECT_EQ(files->put_SupportPath(set), S_OK);
  SysFreeString(set);
  files->get_SupportPath(&path);
  EXPECT_EQ(std::u16string(path), u"C:\\Support;D:\\More");
  SysFreeString(path);
}
