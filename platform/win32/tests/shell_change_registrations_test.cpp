// Change notifications delivered to the windows registered for them: by event, by folder (directly
// inside, or anywhere below when recursive), with paths parsed into lists; and the user's setting
// of hidden files as the shell's views read it.
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"
#include "win32/shell.h"
#include "win32/shlobj.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32/paths.h"

namespace {

// The message number handed to each registration; listener takes it as the sign of a change
// notification and passes other messages to DefWindowProcW.
constexpr UINT kMessage = WM_USER + 88;

// One notification as a window received it, with both item lists already turned into paths.
struct Told {
  LONG event;
  std::u16string first, second;
};
// Filled by listener for both windows, so its size after one SHChangeNotify is the number of
// windows told. It has to be cleared before each notification that is counted.
std::vector<Told> g_told;

// A null list, or one without a file-system path, gives an empty string. That is how an absent
// second item appears in Told.
std::u16string path_of(LPCITEMIDLIST list) {
  WCHAR path[MAX_PATH] = {};
  if (!list || !SHGetPathFromIDListW(list, path)) return {};
  return path;
}

LRESULT CALLBACK listener(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMessage) {
    // wParam points to a pair of lists and lParam carries the event. The paths are copied out
    // here, so g_told keeps no pointer into the notification.
    auto* lists = reinterpret_cast<LPCITEMIDLIST*>(wParam);
    g_told.push_back({LONG(lParam), path_of(lists[0]), path_of(lists[1])});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND make_listener() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = listener;
  wc.lpszClassName = u"ChangeListener";
  // The second call finds the class already registered; the result is not checked, and the window
  // is made from the first registration.
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"ChangeListener", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

LPITEMIDLIST parse(const char16_t* name) {
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  // ParseDisplayName takes a writable string, hence the copy. The caller owns the returned list
  // and frees it with ILFree.
  std::u16string text = name;
  LPITEMIDLIST list = nullptr;
  desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr);
  desktop->Release();
  return list;
}

}  // namespace

TEST(ShellChangeRegistrations, WindowsAreToldOfEventsInTheirFolders) {
  std::filesystem::create_directories(ovw_host_path(u"C:\\Watched\\Deep"));
  std::filesystem::create_directories(ovw_host_path(u"C:\\Elsewhere"));
  for (const char16_t* f : {u"C:\\Watched\\a.txt", u"C:\\Watched\\Deep\\b.txt", u"C:\\Elsewhere\\c.txt"})
    std::ofstream(ovw_host_path(f)) << "x";
  HWND everything = make_listener(), flat = make_listener();
  ASSERT_NE(everything, nullptr);
  g_told.clear();

  // A null list stands for the desktop, the root of the name space, so with TRUE this entry covers
  // every folder below it.
  SHChangeNotifyEntry desktop{nullptr, TRUE};
  const ULONG all = SHChangeNotifyRegister(everything, SHCNRF_ShellLevel, SHCNE_CREATE | SHCNE_DELETE, kMessage, 1, &desktop);
  ASSERT_NE(all, 0u);
  LPITEMIDLIST watched = parse(u"C:\\Watched");
  SHChangeNotifyEntry inWatched{watched, FALSE};
  // This registration is narrower in two ways, creations only and not recursive, and the cases
  // below test each limit separately.
  const ULONG one = SHChangeNotifyRegister(flat, SHCNRF_ShellLevel, SHCNE_CREATE, kMessage, 1, &inWatched);
  ASSERT_NE(one, 0u);

  struct Case {
    LONG event;
    const char16_t* path;
    // Creating Watched\a.txt tells both windows (2); creating Deep\b.txt tells only the recursive
    // one (1); making a folder tells none (0), as neither asked for SHCNE_MKDIR.
    size_t told;  // windows told
  } cases[] = {{SHCNE_CREATE, u"C:\\Watched\\a.txt", 2},
               {SHCNE_CREATE, u"C:\\Watched\\Deep\\b.txt", 1},  // below the flat folder
               {SHCNE_CREATE, u"C:\\Elsewhere\\c.txt", 1},
               {SHCNE_DELETE, u"C:\\Watched\\a.txt", 1},  // the flat window did not ask for deletions
               {SHCNE_MKDIR, u"C:\\Watched\\Deep", 0}};
  for (const Case& c : cases) {
    g_told.clear();
    SHChangeNotify(c.event, SHCNF_PATHW, c.path, nullptr);
    // The count is read straight after the call with no message loop between, so delivery must be
    // finished when SHChangeNotify returns.
    ASSERT_EQ(g_told.size(), c.told) << utf16_to_utf8(c.path);
    for (const Told& t : g_told) {
      EXPECT_EQ(t.event, c.event);
      EXPECT_EQ(t.first, c.path);
      EXPECT_EQ(t.second, u"");
    }
  }

  // A list is delivered as it came; after deregistering nothing arrives.
  LPITEMIDLIST item = parse(u"C:\\Watched\\a.txt");
  g_told.clear();
  SHChangeNotify(SHCNE_CREATE, SHCNF_IDLIST, item, nullptr);
  EXPECT_EQ(g_told.size(), 2u);
  EXPECT_TRUE(SHChangeNotifyDeregister(all));
  EXPECT_TRUE(SHChangeNotifyDeregister(one));
  // An id is good for one deregistration; the second attempt has to report failure.
  EXPECT_FALSE(SHChangeNotifyDeregister(one));
  g_told.clear();
  SHChangeNotify(SHCNE_CREATE, SHCNF_IDLIST, item, nullptr);
  EXPECT_TRUE(g_told.empty());

  // No window, no entries, or the new delivery (not offered) register nothing.
  EXPECT_EQ(SHChangeNotifyRegister(nullptr, SHCNRF_ShellLevel, SHCNE_CREATE, kMessage, 1, &desktop), 0u);
  EXPECT_EQ(SHChangeNotifyRegister(everything, SHCNRF_ShellLevel, SHCNE_CREATE, kMessage, 0, &desktop), 0u);
  EXPECT_EQ(SHChangeNotifyRegister(everything, SHCNRF_NewDelivery, SHCNE_CREATE, kMessage, 1, &desktop), 0u);
  ILFree(item);
  // The entry for the flat window pointed at this list, so it is freed only after that
  // registration has ended.
  ILFree(watched);
  DestroyWindow(everything);
  DestroyWindow(flat);
}

TEST(ShellSettings, HiddenFilesAreShownByTheUsersSetting) {
  const char16_t* key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  struct Case {
    int value;  // -1: no value
    bool shown;
  } cases[] = {{-1, false}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    if (c.value < 0) {
      // The result is ignored because the value may not exist yet, which is the state this case
      // wants.
      RegDeleteValueW(k, u"Hidden");
    } else {
      const DWORD v = DWORD(c.value);
      RegSetValueExW(k, u"Hidden", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    RegCloseKey(k);
    SHELLFLAGSTATE state{};
    // Starts as the opposite of the expected answer, so a call that leaves the field untouched
    // fails the check.
    state.fShowAllObjects = !c.shown;
    SHGetSettings(&state, SSF_SHOWALLOBJECTS);
    EXPECT_EQ(bool(state.fShowAllObjects), c.shown) << c.value;
  }
}
