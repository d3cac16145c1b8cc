// The control window's menus and commands: the enabling and check rules read from the real menus,
// the render-method toggle, the display type's label and check, the web links run through a
// recording handler, the floor elevation dialog and the VRML export of a solved room.
#include "acad_test_util.h"
#include "acdocman.h"
#include "aced.h"
#include "control_menus.h"
#include "host_parts.h"
#include "host_strings.h"
#include "mesh_support.h"
#include "ov3/document.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/units.h"
#include "ov_test_programs.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/registry.h>
#include <win32/user.h>
#include <win32/processthreads.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace acadtest;

namespace {

// Fixture for the menu and command tests: an empty CAD document, the host strings, the resource
// library the menus come from, and a core document installed as the main one. These are
// process-wide settings, so TearDown withdraws them again for the next test.
class ControlMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_TRUE(strings.load());
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ov4::reset_host_parts();
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    acad_set_ac_main_doc(doc);
    ac_read_doc(doc, 0);
    // Tests count the logged message boxes, so the log has to start empty.
    ovw::msgbox_clear();
  }
  void TearDown() override {
    // The menu mode is kept outside the fixture, and the context menu test leaves it at 3; mode 0
    // is put back while doc is still open.
    host_set_main_menu(doc, 0);
    // The main document pointer and the settings filed under doc go before the document is closed,
    // so neither refers to a closed document.
    acad_set_ac_main_doc(nullptr);
    ov4::forget_doc_settings(doc);
    ov_close_document(doc);
    // The module handle is withdrawn before the library is freed, so that no later text or menu
    // lookup goes through a freed module.
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    // Script steps that a failed test did not use up would otherwise answer the next test's
    // dialog.
    ovw::script_clear();
    ovw::msgbox_clear();
  }
  // A window carrying menu 119 and a view tab control whose tab 0 the display type labels.
  HWND control_like_window() {
    // A window class name can be registered just once in a process, and several tests call this
    // helper; the static initializer runs on the first call alone.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"OVMENUTEST";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // The menu passed here belongs to the window from now on, and DestroyWindow destroys it along
    // with the tab control, so callers free nothing else.
    HWND w = CreateWindowExW(0, u"OVMENUTEST", u"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             LoadMenuW(resources, MAKEINTRESOURCEW(119)), nullptr, nullptr);
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, w, nullptr, nullptr, nullptr);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<WCHAR*>(u"tab");
    SendMessageW(tabs, TCM_INSERTITEMW, 0, LPARAM(&item));
    return w;
  }
  static std::u16string tab_label(HWND window) {
    HWND tabs = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
    WCHAR text[128] = u"";
    TCITEMW item{};
    // The caller supplies the buffer and its size for TCM_GETITEMW. The buffer starts empty, so a
    // message that fills in nothing yields an empty label.
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, 0, LPARAM(&item));
    return text;
  }
  ov4test::HostStrings strings;
  HMODULE resources = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
};

// Enabled, greyed, checked and unchecked as the menu shows them; -1 for an item it lacks.
int state(HMENU menu, UINT id) {
  // Packs the state into two bits: 1 for enabled, 2 for checked. An enabled, checked item gives 3
  // and a greyed, checked one gives 2. A missing item gives -1, which has both bits set, so it
  // must be ruled out before masking.
  const UINT s = GetMenuState(menu, id, MF_BYCOMMAND);
  return s == UINT(-1) ? -1 : ((s & MF_GRAYED) ? 0 : 1) | ((s & MF_CHECKED) ? 2 : 0);
}

// Menu 119 under the modes and document states; each row names what is enabled among the items
// looked at (the rest greyed) and what is checked.
TEST_F(ControlMenus, TheMainMenuFollowsTheModeAndTheDocument) {
  // Bits of doc->flags. The other menu tests write them as numbers: 0x1 | 0x10 there is Loaded |
  // Solution here.
  enum : int { Loaded = 1, Running = 2, Solution = 0x10 };
  struct Case {
    const char* name;
    // The mode is passed to ac_set_menu_state; the other values are written into the document, its
    // first view and the displayable flag before the call.
    int mode, flags, image, displayable, type, method, navigation;
    std::vector<UINT> enabled;
    // Follows from type, method and navigation. Type 1 checks 40108, 5 checks 40106, 6 checks
    // 40112, and 2, 3 and 7 check 40107; method 1 checks 4124, while 0 and 2 leave it clear;
    // navigation 1 checks 4114 and 2 checks 4113. The mode does not matter: the ray tracing row
    // greys 40106 and still expects its check.
    std::vector<UINT> checked;
  } cases[] = {
      {"idle, nothing loaded", 0, 0, 0, 0, 2, 0, 1,
       {4195, 4192, 1, 4024, 4072, 4119, 4184, 4216, 4231, 4238, 4271, 4232, 4120, 4209, 4220, 4274},
       {4114, 40107}},
      {"idle, all there", 0, Loaded | Solution, 1, 1, 1, 1, 2,
       {4195, 4192, 4176, 4164, 4187, 4188, 1, 4104, 4182, 4183, 4217, 4265, 40107, 40108, 4113, 4114, 40106, 40112,
        4024, 4072, 4119, 4184, 4216, 4231, 4238, 4271, 4232, 4120, 4209, 4220, 4274},
       {4124, 4113, 40108}},
      {"ray tracing", 1, Loaded | Solution, 1, 1, 5, 2, 1, {4120}, {4114, 40106}},
      {"radiosity running", 2, Loaded | Solution | Running, 1, 1, 6, 1, 1, {4120}, {4124, 4114, 40112}},
      {"lighting analysis", 3, Loaded | Solution, 1, 1, 7, 0, 2,
       {4195, 4187, 4188, 1, 4113, 4114, 4120, 4209, 4220, 4274}, {4113, 40107}},
      {"solution being computed, not displayable", 0, Loaded | Solution | Running, 0, 0, 3, 0, 1,
       {4192, 4176, 4187, 4188, 1, 4104, 4182, 4183, 4217, 4265, 40107, 40108, 4113, 4114, 4024, 4072, 4119, 4184,
        4216, 4231, 4238, 4271, 4120, 4209, 4220, 4274},
       {4114, 40107}},
  };
  // The loop below looks at these ids alone, so an id added to a case must be added here too or it
  // goes untested.
  const std::vector<UINT> items = {4195, 4192, 4176, 4164, 4187, 4188, 1,    4104, 4182, 4183, 4217,
                                   4265, 40107, 40108, 4113, 4114, 40106, 40112, 4024, 4072, 4119, 4184,
                                   4216, 4231, 4238, 4271, 4232, 4120, 4209, 4220, 4274, 4124};
  HMENU menu = LoadMenuW(resources, MAKEINTRESOURCEW(119));
  ASSERT_NE(menu, nullptr);
  // A missing item would read as checked once its -1 is masked with 2 below, so presence is
  // settled first.
  for (UINT id : items) ASSERT_NE(state(menu, id), -1) << "menu 119 lacks " << id;
  for (const Case& c : cases) {
    doc->flags = c.flags;
    doc->raytrace_status = c.image;
    // This flag is not part of the document, so each case sets it instead of inheriting the value
    // of the case before.
    ac_solution_displayable() = c.displayable;
    doc->views[0].display_type = c.type;
    doc->render_method = c.method;
    doc->views[0].navigation = c.navigation;
    ASSERT_EQ(ac_set_menu_state(menu, doc, c.mode), 1);
    for (UINT id : items) {
      const bool on = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end() || id == 4124;
      const bool ticked = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
      // The tables say nothing about whether 4124 is enabled, so just its check mark is compared;
      // for the other items both bits must match.
      if (id == 4124) EXPECT_EQ(state(menu, id) & 2, ticked ? 2 : 0) << c.name << ": " << id;
      else EXPECT_EQ(state(menu, id), (on ? 1 : 0) | (ticked ? 2 : 0)) << c.name << ": " << id;
    }
  }
  DestroyMenu(menu);
}

// The context menu (the first submenu of 177) under its own rules, with the menu mode of the last
// refresh.
TEST_F(ControlMenus, TheContextMenuFollowsTheLastMenuMode) {
  HMENU menu = LoadMenuW(resources, MAKEINTRESOURCEW(177));
  ASSERT_NE(menu, nullptr);
  // The popup is part of the loaded menu and goes with it in DestroyMenu.
  HMENU popup = GetSubMenu(menu, 0);
  struct Case {
    int mode, flags, displayable;
    // Ids left out of a row are not compared. The first two rows differ just in the displayable
    // flag: without it 40106 turns from enabled to greyed, while 40108 is enabled.
    std::map<UINT, int> expected;  // enabled 1, greyed 0
  } cases[] = {
      {0, 0x1 | 0x10, 1, {{4195, 1}, {4104, 1}, {4113, 1}, {40106, 1}, {40107, 1}}},
      {0, 0x1 | 0x10, 0, {{40106, 0}, {40112, 0}, {40108, 1}}},
      {0, 0, 1, {{4195, 1}, {4182, 0}, {4113, 0}, {40107, 0}}},
      {1, 0x1 | 0x10, 1, {{4195, 0}, {4104, 0}, {4113, 0}, {40106, 0}}},
      {3, 0x1 | 0x10, 1, {{4195, 1}, {4104, 0}, {4113, 1}, {40108, 0}, {40106, 0}}},
  };
  for (const Case& c : cases) {
    host_set_main_menu(doc, c.mode);  // no window: only the mode is kept
    EXPECT_EQ(ac_menu_mode(), c.mode);
    doc->flags = c.flags;
    ac_solution_displayable() = c.displayable;
    doc->views[0].display_type = 4;
    // The call takes no mode; it works with the one host_set_main_menu stored at the top of this
    // pass, so that call has to come first.
    ASSERT_EQ(ac_set_context_menu_state(popup, doc), 1);
    for (const auto& [id, on] : c.expected) EXPECT_EQ(state(popup, id) & 1, on) << "mode " << c.mode << ": " << id;
    // Display type 4 checks 40107 in every row, also where the item is greyed, as in the third row
    // with nothing loaded.
    EXPECT_EQ(state(popup, 40107) & 2, 2);
  }
  DestroyMenu(menu);
}

// The command turns method 1 into 0, and both 2 and 0 into 1. It must also refresh the window's
// own menu, since the check mark is read back from there and the test does no refresh itself.
TEST_F(ControlMenus, TheRayTracingItemTogglesTheRenderMethod) {
  HWND window = control_like_window();
  for (auto [from, to] : {std::pair{2, 1}, {1, 0}, {0, 1}}) {
    doc->render_method = from;
    EXPECT_EQ(ov4::host_parts().control_menu_command(window, 4124), 1);
    EXPECT_EQ(doc->render_method, to) << "from " << from;
    EXPECT_EQ(state(GetMenu(window), 4124) & 2, to == 1 ? 2 : 0) << "from " << from;
  }
  DestroyWindow(window);
}

// Display type 3 is none of the named ones: the label says "shaded" (text 5167) once a model is
// loaded, the core refuses the type, and the menus check 40107.
TEST_F(ControlMenus, AnUnnamedDisplayTypeIsShownAsShading) {
  HWND window = control_like_window();
  EXPECT_EQ(ac_set_display_type(window, 3, 1), 1);
  // With no model loaded the label is text 5162 alone, without a display type after it.
  EXPECT_EQ(tab_label(window), std::u16string(ac_text(5162)));
  doc->flags = 0x1;
  EXPECT_EQ(ac_set_display_type(window, 3, 0), 0);
  // The label has changed although the call answered 0, so that answer does not mean the window
  // was left as it was.
  EXPECT_EQ(tab_label(window), std::u16string(ac_text(5162)) + ac_text(5167));
  EXPECT_EQ(ac_set_display_type(window, 1, 1), 1);
  EXPECT_EQ(tab_label(window), std::u16string(ac_text(5162)) + ac_text(5163));
  // The call above refuses type 3, so it is written straight into the view to test the menu rule
  // by itself.
  doc->views[0].display_type = 3;
  ac_set_menu_state(GetMenu(window), doc, 0);
  for (UINT id : {40106u, 40107u, 40108u, 40112u}) EXPECT_EQ(state(GetMenu(window), id) & 2, id == 40107 ? 2 : 0) << id;
  DestroyWindow(window);
}

// ---- Web links --------------------------------------------------------------------------------

class WebLinks : public ControlMenus {
 protected:
  // Installs a copy of the shell as the link program, in a folder whose name holds a blank so that
  // the quoting of the program path matters, and makes the pipe through which it reports its
  // arguments.
  void SetUp() override {
    ControlMenus::SetUp();
    const std::string program = ovw_host_path(u"C:\\Program Files\\Rec\\rec.exe");
    std::filesystem::create_directories(std::filesystem::path(program).parent_path());
    std::filesystem::copy_file("/bin/sh", program, std::filesystem::copy_options::overwrite_existing);
    fifo = ovw_host_path(u"C:\\work\\link.fifo");
    std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
    // mkfifo fails on a path that exists, so a pipe left by an interrupted run is removed first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  }
  void TearDown() override {
    // Registry key names ignore case, so this is the key register_handler creates. Its command is
    // a value, not a subkey, and goes with the key.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open");
    std::filesystem::remove(fifo);
    ControlMenus::TearDown();
  }
  // The handler records its arguments, each followed by "|", into the pipe.
  void register_handler(const std::string& tail) {
    // The shell takes "rec" as $0 and whatever follows it as "$@", and printf repeats its format
    // for each argument. An address arriving whole therefore records one "|" at its end, while one
    // split at a blank would record two.
    const std::string command =
        "\"C:\\Program Files\\Rec\\rec.exe\" -c \"printf '%s|' \\\"$@\\\" > " + fifo + "\" rec " + tail;
    // Widens byte by byte, which is right for ASCII text only.
    std::u16string wide(command.begin(), command.end());
    HKEY key = nullptr;
    ASSERT_EQ(ov_RegCreateKeyEx(HKEY_CLASSES_ROOT, u"http\\Shell\\Open", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    // The size is in bytes and includes the terminator: two bytes for each of the size() + 1
    // characters.
    ASSERT_EQ(ov_RegSetValueEx(key, u"command", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                               DWORD(2 * (wide.size() + 1))), 0);
    RegCloseKey(key);
  }
  // Opening the pipe waits until the handler opens its writing end, and reading goes on until the
  // handler closes it, so no sleep is needed. Call it only after a link was opened successfully;
  // with no handler running it would wait for ever.
  std::string recorded() {
    std::ifstream f(fifo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  std::string fifo;
};

TEST_F(WebLinks, TheHandlerGetsTheAddressAsItsOneArgument) {
  const std::string long_address = "https://www.orvista.example/" + std::string(170, 'a');
  // The prefix has 28 characters, and 28 + 170 = 198 is the longest address the cases expect to
  // arrive whole. With one more character, 199, the address is cut to its first 197.
  ASSERT_EQ(long_address.size(), 198u);
  struct Case {
    const char* name;
    std::string handler_tail;
    std::string address;
    // What the pipe must hold. "--more" is expected nowhere, so text after %1 in the command is
    // dropped. The trailing backslash must arrive as one character: placed unescaped before the
    // closing quote, it would turn that quote into part of the argument.
    std::string arguments;
  } cases[] = {
      {"quoted %1 and more after it", "\"%1\" --more", "https://www.orvista.example/a b;c", "https://www.orvista.example/a b;c|"},
      {"bare %1", "%1", "mailto:support@orvista.example", "mailto:support@orvista.example|"},
      {"198 characters", "\"%1\"", long_address, long_address + "|"},
      {"199 characters", "\"%1\"", long_address + "z", long_address.substr(0, 197) + "|"},
      {"a trailing backslash", "\"%1\"", "C:\\docs\\", "C:\\docs\\|"},
  };
  for (const Case& c : cases) {
    register_handler(c.handler_tail);
    // Has to be fatal, because recorded() would hang if no handler had been started. The call must
    // also return while the handler is still running, as the handler waits for the reader that
    // comes next.
    ASSERT_EQ(ac_open_web_link(nullptr, u"Orvista", c.address.c_str()), 1) << c.name;
    EXPECT_EQ(recorded(), c.arguments) << c.name;
  }
  EXPECT_TRUE(ovw::msgbox_log().empty());
}

// An unquoted program path ends at its first blank, and a quote inside it is a character of the
// path: it opens nothing, so the quote that opened the argument "%1" stood in is the one dropped.
TEST(WebLinkCommand, AQuoteInAnUnquotedProgramPathIsPartOfThePath) {
  std::string line;
  ASSERT_EQ(ov4::web_link_command("C:\\bin\\we\"b.exe \"%1\"", "https://x.example/", &line), 1);
  // The line is split back into arguments, so the test fixes what the program receives and not how
  // the line is quoted.
  const std::vector<std::u16string> arguments = ovw::command_line_arguments(std::u16string(line.begin(), line.end()));
  EXPECT_EQ(arguments, (std::vector<std::u16string>{u"C:\\bin\\we\"b.exe", u"https://x.example/"})) << line;
}

TEST_F(WebLinks, FailuresAreShownWithTheirMessages) {
  struct Case {
    const char* name;
    // Prepares the registry just before the call. The last two rows register a working handler, so
    // their refusal can come from the address alone.
    std::function<void()> set_up;
    const char* address;
    int text;
  } cases[] = {
      {"no handler key", [] { RegDeleteKeyW(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open"); }, "https://www.orvista.example/", 5601},
      {"no command value",
       [] {
         HKEY key = nullptr;
         ov_RegCreateKeyEx(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
         // Leaves the key in place without its command value, which must give text 5602 and not
         // the 5601 of a missing key.
         RegDeleteValueW(key, u"command");
         RegCloseKey(key);
       },
       "https://www.orvista.example/", 5602},
      {"missing program",
       [] {
         HKEY key = nullptr;
         // The command is well formed, but SetUp put only rec.exe into this folder, so the failure
         // is the program's absence.
         const std::u16string missing = u"\"C:\\Program Files\\Rec\\none.exe\" \"%1\"";
         ov_RegCreateKeyEx(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
         ov_RegSetValueEx(key, u"command", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                          DWORD(2 * (missing.size() + 1)));
         RegCloseKey(key);
       },
       "https://www.orvista.example/", 5605},
      {"a quote in the address", [this] { register_handler("\"%1\""); }, "https://x.example/\" & touch /tmp/x", 5607},
      {"a control character in the address", [this] { register_handler("\"%1\""); }, "https://x.example/\n-x", 5607},
  };
  for (const Case& c : cases) {
    ovw::msgbox_clear();
    c.set_up();
    EXPECT_EQ(ac_open_web_link(nullptr, u"Orvista", c.address), 0) << c.name;
    const auto log = ovw::msgbox_log();
    ASSERT_EQ(log.size(), 1u) << c.name;
    // Compares the start of the message only, so details may follow the fixed text.
    EXPECT_EQ(log[0].text.substr(0, std::u16string(ac_text(c.text)).size()), ac_text(c.text)) << c.name;
    EXPECT_EQ(log[0].caption, u"Orvista") << c.name;
    EXPECT_EQ(log[0].type & MB_ICONSTOP, UINT(MB_ICONSTOP)) << c.name;
  }
}

// ---- Floor elevation --------------------------------------------------------------------------

TEST_F(ControlMenus, TheFloorElevationDialogPicksAndCancelRestores) {
  double& floor = ov4::doc_settings(doc)->floor_elevation;
  struct Case {
    const char* name;
    int button;
    int result;
    double expected;
  } cases[] = {{"pick, then OK", IDOK, 1, 7.25}, {"pick, then Cancel", IDCANCEL, 0, 2.5}};
  for (const Case& c : cases) {
    // Reset for each row, because the first one leaves 7.25 behind.
    floor = 2.5;
    std::u16string shown;
    // The dialog call returns only once the dialog is closed, so its steps are queued beforehand
    // and in order: start the pick, answer it with a point, read the edit field, press the row's
    // button. The point's z, 7.25, becomes the elevation.
    ovw::script_click(1420);
    ovw::script_cad_answer({ovw::CadAnswer::Point, {1, 2, 7.25}});
    ovw::script_look([&](HWND dialog) {
      WCHAR text[64] = u"";
      GetDlgItemTextW(dialog, 1231, text, 64);
      shown = text;
    });
    ovw::script_click(c.button);
    EXPECT_EQ(reset_floor_elevation(nullptr), c.result) << c.name;
    // Both rows must show the picked value; this proves that Cancel went back to 2.5 from a
    // changed dialog and not from an untouched one.
    EXPECT_EQ(shown, u"7.250000") << c.name;
    EXPECT_DOUBLE_EQ(floor, c.expected) << c.name;
  }
}

// ---- VRML export ------------------------------------------------------------------------------

TEST_F(ControlMenus, AVrmlExportOfASolvedRoomAsksAboutTheSolution) {
  OvReferenceRoom room(0.5);
  ASSERT_TRUE(room.ok);
  room.light(5.0, 5.0, 7.5, 80.0);
  ASSERT_TRUE(room.run(4));
  // Marks the room as solved, with the step count matching the run(4) above; the export dialog's
  // question about the solution depends on a document in this state.
  room.doc->flags |= 0x10;
  room.doc->radiosity_steps = 4;
  _OV3_RENDER_VIEW* view = &room.doc->views[0];
  view->eye[0] = 5, view->eye[1] = 1, view->eye[2] = 5;
  // With a third component of 0 this is a unit vector: 0.36 + 0.64 = 1.
  view->back[0] = -0.6, view->back[1] = -0.8;
  acad_set_ac_main_doc(room.doc);
  const std::string file = ovw_host_path(u"C:\\work\\room.wrl");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // Without this a file from an earlier run could pass for the export's result.
  std::filesystem::remove(file);
  int asked = 0;
  // The name is answered with the extension .vrml while the file is looked for as room.wrl, so the
  // export has to replace the extension.
  ovw::script_file_answer(u"C:\\work\\room.vrml", 1);
  // Gives 1 only if the dialog has control 1191 and it is already checked when the dialog opens.
  ovw::script_look([&](HWND dialog) { asked = GetDlgItem(dialog, 1191) && IsDlgButtonChecked(dialog, 1191); });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_export_vrml(nullptr), 1);
  // The fixture's document becomes the main one again before the checks, so the pointer does not
  // stay on the room's document, which the fixture does not own.
  acad_set_ac_main_doc(doc);
  EXPECT_EQ(asked, 1);
  std::ifstream f(file);
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first.rfind("#VRML V2.0", 0), 0u) << first;
  EXPECT_EQ(ov_test_vrml_reader_errors(file), "");
  // Into a folder that does not exist: nothing is written, and the export says it failed.
  const std::string missing = ovw_host_path(u"C:\\work\\no such folder\\room.wrl");
  ovw::script_file_answer(u"C:\\work\\no such folder\\room.wrl", 1);
  ovw::script_click(IDOK);
  acad_set_ac_main_doc(room.doc);
  EXPECT_EQ(ac_export_vrml(nullptr), 0);
  acad_set_ac_main_doc(doc);
  // The export must not create the missing folder either.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(missing).parent_path()));
}

}  // namespace
