// The shell's headless default view over a file-system folder: listing, selection, name editing
// started by F2 or by SelectItem and ended in the folder's SetNameOf, and the view's callback.
#include "win32/keyboard.h"
#include "win32/paths.h"
#include "win32/shobjidl.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

IShellFolder* folder_at(const std::u16string& path) {
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  std::u16string text = path;
  LPITEMIDLIST list = nullptr;
  EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr), S_OK);
  IShellFolder* folder = nullptr;
  desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
  desktop->Release();
  ILFree(list);
  return folder;
}

std::u16string name_of(IShellFolder* folder, LPCITEMIDLIST item) {
  STRRET name{};
  WCHAR text[MAX_PATH] = {};
  folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name);
  StrRetToBufW(&name, item, text, MAX_PATH);
  return text;
}

UINT g_lastMessage = 0;
HRESULT record_callback(IShellView*, IShellFolder*, HWND, UINT message, WPARAM, LPARAM) {
  g_lastMessage = message;
  return S_FALSE;
}

}  // namespace

TEST(DefaultView, F2OrSelectItemEditsANameThatEndsInTheFolder) {
  std::filesystem::create_directories(ovw_host_path(u"C:\\Views"));
  for (const char16_t* name : {u"a.txt", u"b.txt"}) std::ofstream(ovw_host_path(std::u16string(u"C:\\Views\\") + name)) << "x";
  IShellFolder* folder = folder_at(u"C:\\Views");
  ASSERT_NE(folder, nullptr);
  CSFV create{sizeof(CSFV), folder, nullptr, nullptr, SHCNE_ALLEVENTS, record_callback, 0};
  IShellView* view = nullptr;
  ASSERT_EQ(SHCreateShellFolderViewEx(&create, &view), S_OK);
  std::vector<LPCITEMIDLIST> items = ovw::shell_view_items(view);
  ASSERT_EQ(items.size(), 2u);
  LPCITEMIDLIST b = name_of(folder, items[0]) == u"b.txt" ? items[0] : items[1];

  // F2 with nothing selected edits nothing; with b selected it edits b.
  ovw::key_events_clear();
  keybd_event(VK_F2, 0xBC, 0, 0);
  EXPECT_EQ(ovw::shell_view_editing(view), nullptr);
  ASSERT_EQ(view->SelectItem(b, SVSI_SELECT | SVSI_DESELECTOTHERS), S_OK);
  EXPECT_TRUE(GetAsyncKeyState(VK_F2) & 0x8000);  // the key is down until its stroke up
  keybd_event(VK_F2, 0xBC, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(GetKeyState(VK_F2) & 0x8000);
  EXPECT_EQ(ovw::shell_view_editing(view), nullptr) << "a key going up starts nothing";
  keybd_event(VK_F2, 0xBC, 0, 0);
  ASSERT_EQ(ovw::shell_view_editing(view), b);
  keybd_event(VK_F2, 0xBC, KEYEVENTF_KEYUP, 0);
  ASSERT_EQ(ovw::key_events().size(), 4u);
  EXPECT_EQ(ovw::key_events()[2].scanCode, 0xBC);
  EXPECT_EQ(ovw::shell_view_end_edit(view, u"c.txt"), S_OK);
  EXPECT_TRUE(std::filesystem::exists(ovw_host_path(u"C:\\Views\\c.txt")));
  EXPECT_FALSE(std::filesystem::exists(ovw_host_path(u"C:\\Views\\b.txt")));
  EXPECT_EQ(ovw::shell_view_editing(view), nullptr);

  // SelectItem with SVSI_EDIT starts the edit itself; a cancelled edit renames nothing.
  items = ovw::shell_view_items(view);
  ASSERT_EQ(view->SelectItem(items[0], SVSI_EDIT), S_OK);
  EXPECT_EQ(ovw::shell_view_selection(view).size(), 2u);
  EXPECT_EQ(ovw::shell_view_end_edit(view, nullptr), S_FALSE);
  EXPECT_EQ(ovw::shell_view_end_edit(view, u"d.txt"), E_FAIL) << "no edit under way";

  // Refresh keeps what is still there selected; the selection's objects come from the folder.
  std::ofstream(ovw_host_path(u"C:\\Views\\e.txt")) << "x";
  ASSERT_EQ(view->Refresh(), S_OK);
  EXPECT_EQ(ovw::shell_view_items(view).size(), 3u);
  EXPECT_EQ(ovw::shell_view_selection(view).size(), 2u);
  void* object = nullptr;
  EXPECT_EQ(view->GetItemObject(SVGIO_SELECTION, IID_IContextMenu, &object), E_NOINTERFACE);
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(view->GetWindow(&window), E_FAIL);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(ovw::shell_view_callback(view, SFVM_COLUMNCLICK, 0, 0), S_FALSE);
  EXPECT_EQ(g_lastMessage, UINT(SFVM_COLUMNCLICK));

  // A view without the keyboard does not hear F2.
  ovw::shell_view_focus(nullptr);
  view->SelectItem(ovw::shell_view_items(view)[0], SVSI_SELECT);
  keybd_event(VK_F2, 0xBC, 0, 0);
  EXPECT_EQ(ovw::shell_view_editing(view), nullptr);
  view->Release();
  folder->Release();
  CSFV none{sizeof(CSFV), nullptr, nullptr, nullptr, 0, nullptr, 0};
  EXPECT_EQ(SHCreateShellFolderViewEx(&none, &view), E_INVALIDARG);
}
