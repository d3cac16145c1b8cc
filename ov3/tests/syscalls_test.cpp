// The system-call wrappers: window texts by byte size, help through WinHelp, documents opened
// through the shell, and files through the wrappers.
#include "core/core_state.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov_test_env.h"
#include "win32/user_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Drives each wrapper with real arguments and checks what comes back or what the platform layer
// recorded. Help and shell calls are judged by the ovw request logs, file calls by reading the
// files again, and the property sheet by what its first page stores in g_seen. The help file name,
// ov_help_dir, ov_host and g_seen are shared by the whole process, so a test that changes the help
// name or the host hooks has to put them back.
TEST(SysCalls, GetWindowTextTakesItsBufferSizeInBytes) {
  std::u16string long_title(300, u'x');
  HWND window = ov_CreateWindowEx(0, WC_DIALOG, long_title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  WCHAR buffer[200];
  // The size is in bytes: 200 bytes hold 100 units, and the terminator leaves 99. The array really
  // holds 200 units, so a wrapper that counted units would return 199 without overrunning it.
  EXPECT_EQ(99, ov_GetWindowText(window, buffer, 200));
  EXPECT_EQ(99, lstrlenW(buffer));
  EXPECT_TRUE(ov_SetWindowText(window, u"Short"));
  EXPECT_EQ(5, ov_GetWindowText(window, buffer, 200));
  EXPECT_EQ(std::u16string(u"Short"), std::u16string(buffer));
  DestroyWindow(window);
}

// The help file's name is the process's; a test that sets it puts the one it found back.
struct KeepHelpName {
  WCHAR name[OV3_HELP_NAME_CHARS];
  KeepHelpName() { ov_get_help_filename(name); }
  // Runs on an early return from a failed ASSERT too, so later tests still find the name they
  // expect.
  ~KeepHelpName() { ov_set_help_filename(name); }
};

TEST(SysCalls, HelpGoesToWinHelpWithTheHelpFolderAndTheHostWindow) {
  KeepHelpName keep;
  // Static, so that the lambda below can use it without a capture. The handle is only compared,
  // never used as a window.
  static HWND host = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x777));
  ov_host.host_hwnd = [] { return host; };
  lstrcpynW(ov_help_dir, u"C:\\Orvista\\help\\", OV3_DIR_CHARS);

  struct Case {
    const char16_t* name;
    int topic;
    const char16_t* file;
    UINT command;
    ULONG_PTR data;
  };
  // Topic 0 asks for HELP_KEY with an empty keyword, any other topic for HELP_CONTEXT with the
  // topic as data. Only a bare file name gets the help folder in front; a name with a folder part,
  // even the relative sub\render.hlp, passes unchanged.
  const Case cases[] = {
      {u"Orvista.hlp", 0, u"C:\\Orvista\\help\\Orvista.hlp", HELP_KEY, 0},
      {u"Orvista.hlp", 2300, u"C:\\Orvista\\help\\Orvista.hlp", HELP_CONTEXT, 2300},
      {u"D:\\manuals\\render.hlp", 12, u"D:\\manuals\\render.hlp", HELP_CONTEXT, 12},
      {u"sub\\render.hlp", 12, u"sub\\render.hlp", HELP_CONTEXT, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.name));
    // The log accumulates, so it is emptied for the count of one below to mean this case alone.
    ovw::help_requests_clear();
    ov_set_help_filename(c.name);
    EXPECT_TRUE(ov_help(c.topic));
    auto log = ovw::help_requests();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(host, log[0].owner);
    EXPECT_EQ(std::u16string(c.file), log[0].file);
    EXPECT_EQ(c.command, log[0].command);
    if (c.command == HELP_KEY) EXPECT_EQ(u"", log[0].keyword);
    else EXPECT_EQ(c.data, log[0].data);
  }

  // An installed host help function is called instead, with the topic.
  static int asked = -1;
  ovw::help_requests_clear();
  // The comma operator stores the topic and returns 7, a value that shows the function's own
  // result is handed back.
  ov_install_help([](int topic) { return asked = topic, 7; });
  EXPECT_EQ(7, ov_help(41));
  EXPECT_EQ(41, asked);
  EXPECT_TRUE(ovw::help_requests().empty());
  // Both hooks outlive the test, so they are removed for the tests that follow.
  ov_install_help(nullptr);
  ov_host.host_hwnd = nullptr;
}

TEST(SysCalls, HelpFileNameIsKeptToItsBuffer) {
  KeepHelpName keep;
  WCHAR name[OV3_HELP_NAME_CHARS];
  ov_get_help_filename(name);
  EXPECT_EQ(std::u16string(u"Orvista.hlp"), std::u16string(name));
  std::u16string long_name(400, u'h');
  ov_set_help_filename(long_name.c_str());
  ov_get_help_filename(name);
  // One unit of the buffer is kept for the terminator, so a longer name is cut to
  // OV3_HELP_NAME_CHARS - 1 units.
  EXPECT_EQ(long_name.substr(0, OV3_HELP_NAME_CHARS - 1), std::u16string(name));
}

TEST(SysCalls, ContextHelpShowsThePopUpOfAKnownControlOnly) {
  lstrcpynW(ov_help_dir, u"C:\\Orvista\\help\\", OV3_DIR_CHARS);
  // Each pair is a control id and its help topic: 1002 leads to 501, while 1003 is not listed,
  // returns 0 and adds nothing to the log.
  const _OV3_CONTEXT_HELP_PAIR pairs[] = {{1001, 500}, {1002, 501}};
  HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x55));
  HELPINFO request{};
  request.cbSize = sizeof request;
  ovw::help_requests_clear();

  request.iCtrlId = 1002;
  EXPECT_EQ(1, ov_context_help(owner, pairs, 2, &request));
  request.iCtrlId = 1003;
  EXPECT_EQ(0, ov_context_help(owner, pairs, 2, &request));

  auto log = ovw::help_requests();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(owner, log[0].owner);
  EXPECT_EQ(u"C:\\Orvista\\help\\Orvista.hlp", log[0].file);
  EXPECT_EQ(static_cast<UINT>(HELP_CONTEXTPOPUP), log[0].command);
  EXPECT_EQ(501u, log[0].data);
}

TEST(SysCalls, ShellExecuteIsRecordedAndNeverRun) {
  fs::path marker = fs::path(ov_test_sandbox()) / "ran";
  // Handed to a command shell, this text would create the marker file; its absence at the end
  // shows that nothing ran.
  std::u16string command = utf8_to_utf16("x.txt; touch " + marker.string());
  HINSTANCE result = ov_ShellExecute(nullptr, u"open", command.c_str(), nullptr, u"C:\\Orvista", 1);
  // ShellExecute reports success by a value above 32, not by a usable handle.
  EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
  auto log = ovw::shell_requests();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(u"open", log[0].operation);
  EXPECT_EQ(command, log[0].file);
  EXPECT_FALSE(log[0].hasParameters);
  EXPECT_EQ(u"C:\\Orvista", log[0].directory);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(SysCalls, FileWrappersCreateCopyOpenAndDelete) {
  EXPECT_TRUE(ov_CreateDirectory(u"C:\\work", nullptr));
  FILE* out = ov_open_file(u"C:\\work\\a.txt", u"wb");
  ASSERT_NE(nullptr, out);
  std::fputs("abc", out);
  std::fclose(out);
  EXPECT_TRUE(ov_CopyFile(u"C:\\work\\a.txt", u"C:\\work\\b.txt", TRUE));
  // The last argument means fail if the target exists, so the same copy succeeds once and is then
  // refused.
  EXPECT_FALSE(ov_CopyFile(u"C:\\work\\a.txt", u"C:\\work\\b.txt", TRUE));
  FILE* in = ov_open_file(u"C:\\work\\b.txt", u"rb");
  ASSERT_NE(nullptr, in);
  char text[8] = {};
  // Asks for 8 bytes and gets 3; the zeroed rest of the array ends the string for the comparison
  // below.
  EXPECT_EQ(3u, std::fread(text, 1, sizeof text, in));
  std::fclose(in);
  EXPECT_STREQ("abc", text);
  EXPECT_TRUE(ov_DeleteFile(u"C:\\work\\b.txt"));
  EXPECT_EQ(nullptr, ov_open_file(u"C:\\work\\b.txt", u"rb"));
}

namespace {

// What the first page shown saw of its sheet.
struct SheetSeen {
  // Also marks the record as filled: once it is nonzero, page_procedure ignores later pages.
  int tabs = 0;
  int current = -1;
  std::u16string titles[3];
  LPARAM parameter = 0;
  HINSTANCE module = nullptr;
} g_seen;

// Dialog procedure shared by the three pages. On WM_INITDIALOG lparam points to the page's
// PROPSHEETPAGEW, and the page's parent is the sheet, which is asked for its tab control.
INT_PTR page_procedure(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_INITDIALOG || g_seen.tabs) return FALSE;
  g_seen.parameter = reinterpret_cast<PROPSHEETPAGEW*>(lparam)->lParam;
  g_seen.module = reinterpret_cast<PROPSHEETPAGEW*>(lparam)->hInstance;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(GetParent(page), PSM_GETTABCONTROL, 0, 0));
  g_seen.tabs = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  g_seen.current = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  // The second bound keeps the index inside titles, whatever count the control reports.
  for (int i = 0; i < g_seen.tabs && i < 3; ++i) {
    WCHAR text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    g_seen.titles[i] = text;
  }
  return TRUE;
}

}  // namespace

TEST(SysCalls, PropertySheetShowsKeyedTitlesAndClampsTheStartPage) {
  // The pages' templates come from a resource module of the platform layer's tests.
  static HINSTANCE module = LoadLibraryW(u"ovusertestres");
  ASSERT_NE(nullptr, module);
  fs::path table_file = fs::path(ov_test_sandbox()) / "sheet.uni";
  {
    // The byte order mark comes first and each unit is written low byte first, which makes the
    // file UTF-16LE.
    std::u16string text = u"\xFEFF[02300] Main\r\n";
    FILE* out = std::fopen(table_file.c_str(), "wb");
    for (char16_t unit : text) {
      std::fputc(unit & 0xFF, out);
      std::fputc(unit >> 8, out);
    }
    std::fclose(out);
  }
  _OV3_STRING_TABLE table = ov_create_string_table(ovw_windows_path(table_file.string()).c_str(), OV_STRING_TABLE_SLOTS, 0);
  ASSERT_NE(nullptr, table);
  const _OV3_PROP_PAGE pages[3] = {
      {u"^^2300Main", page_procedure, &module, 100, 0},
      {u"Plain", page_procedure, &module, 101, 0},
      {u"^^2301Empty", page_procedure, &module, 100, 0},
  };
  // Queued beforehand, because the sheet call returns only once the sheet is closed.
  ovw::script_click(IDOK);
  // Start page 7 is beyond the three pages and is clamped to index 2; 42 reaches the page as its
  // lParam.
  EXPECT_EQ(1, ov_PropertySheetExStartPage(pages, 3, nullptr, u"Sheet", 0, 42, table, 7));
  EXPECT_EQ(3, g_seen.tabs);
  EXPECT_EQ(2, g_seen.current);
  EXPECT_EQ(u"Main", g_seen.titles[0]);
  EXPECT_EQ(u"Plain", g_seen.titles[1]);
  EXPECT_EQ(u"???", g_seen.titles[2]);
  EXPECT_EQ(42, g_seen.parameter);
  EXPECT_EQ(module, g_seen.module);
  // The caller's array keeps its keyed title; the looked-up text is not written back.
  EXPECT_EQ(std::u16string(u"^^2300Main"), std::u16string(pages[0].title));
  // Nobody there: the sheet is cancelled.
  EXPECT_EQ(0, ov_PropertySheet(pages, 3, nullptr, u"Sheet", 0, 0));
  ov_free_string_table(table, OV_STRING_TABLE_SLOTS);
}
