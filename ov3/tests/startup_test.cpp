// Start-up, the host's callbacks and shut-down.
#include "core/core_state.h"
#include "core_end.h"
#include "core/host_calls.h"
#include "display/gl_module.h"
#include "image/display_palette.h"
#include "host_module/test_host.h"
#include "ov3/core.h"
#include "ov3/strings.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const WCHAR* const kHome = u"C:\\Orvista\\";

int start(HMODULE host, int mode, const WCHAR* support = nullptr, const WCHAR* bin = nullptr,
          const WCHAR* strings = nullptr, const WCHAR* help = nullptr) {
  return ov_init_ex(kHome, kHome, help, host, support, bin, strings, mode);
}

// Puts a copy of the test host module where a Windows module name resolves to.
void place_module_copy(const fs::path& folder, const std::string& stem) {
  fs::create_directories(folder);
  fs::copy_file(ovw::module_resolve(u"ov3testhost"), folder / ("lib" + stem + ".so"),
                fs::copy_options::overwrite_existing);
}

void write_utf16_file(const WCHAR* windows_path, const std::u16string& text) {
  fs::path path = ovw_host_path(windows_path);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::u16string all = u"\xFEFF" + text;
  for (char16_t unit : all) {
    out.put(static_cast<char>(unit & 0xff));
    out.put(static_cast<char>(unit >> 8));
  }
}

std::u16string dir(const WCHAR* value) { return value; }

// A host starts the core once in its process; these tests start it again and again. Each begins
// with the flags of start-up and shut-down as a process that has not started the core holds them,
// so that an earlier test's mode 0 start-up or shut-down does not decide what this one sees.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_hostfuncs_on = 0;
    ov_toolkit_host = 0;
    ov_toolkit_in_acad_flag = 0;
    ov_terminated = 0;
    ov_help_dir[0] = 0;  // start-up keeps it when it is given none
  }
  void TearDown() override { ov_test_end_core(); }
};

}  // namespace

TEST_F(Startup, BindsExactlyTheCallbacksTheHostExports) {
  TestHost host;
  ASSERT_EQ(1, start(host.module, OV3_INIT_GL4));

  // The host exports eight of the names; each lands in its own slot.
  EXPECT_EQ(host.proc("host_status_message"), reinterpret_cast<void*>(ov_host.host_status_message));
  EXPECT_EQ(host.proc("host_get_current_doc"), reinterpret_cast<void*>(ov_host.host_get_current_doc));
  EXPECT_EQ(host.proc("host_hwnd"), reinterpret_cast<void*>(ov_host.host_hwnd));
  EXPECT_EQ(host.proc("control_pickpoint"), reinterpret_cast<void*>(ov_host.control_pickpoint));
  EXPECT_EQ(host.proc("host_get_color_material_table"),
            reinterpret_cast<void*>(ov_host.host_get_color_material_table));
  EXPECT_EQ(host.proc("host_progress"), reinterpret_cast<void*>(ov_host.host_progress));
  EXPECT_EQ(host.proc("host_findfile"), reinterpret_cast<void*>(ov_host.host_findfile));
  EXPECT_EQ(host.proc("host_low_memory"), reinterpret_cast<void*>(ov_host.host_low_memory));

  // ... and every other slot stays empty.
  static_assert(sizeof(_OV3_HOST_CALLBACKS) == 27 * sizeof(void*));
  void* slots[27];
  std::memcpy(slots, &ov_host, sizeof slots);
  int bound = 0;
  for (void* slot : slots) bound += slot != nullptr;
  EXPECT_EQ(8, bound);
}

TEST_F(Startup, HostWithoutCallbacksStartsAndEveryCallIsSkipped) {
  HMODULE nothing = LoadLibraryW(u"ov3core");  // a module that exports none of the names
  ASSERT_NE(nullptr, nothing);
  ASSERT_EQ(1, start(nothing, OV3_INIT_TOOLKIT));
  int result = -7;
  WCHAR path[MAX_PATH] = u"";
  EXPECT_EQ(0, ov_try_host_findfile(&result, u"brick.jpg", path));
  EXPECT_EQ(0, ov_try_host_low_memory(&result));
  EXPECT_EQ(-7, result);
  EXPECT_EQ(nullptr, ov_host_get_current_doc());
  EXPECT_EQ(0, ov_host_status_message(u"Ray tracing"));
}

TEST_F(Startup, CallingRulesOfBoundAndSwitchedCallbacks) {
  TestHost host;
  ASSERT_EQ(1, start(host.module, OV3_INIT_GL4));
  int doc = 0, view = 0, table = 0;
  int result = -1;

  // Switched callbacks wait for the switch, which modes 1 and 2 leave off.
  EXPECT_EQ(0, ov_try_host_progress(&result, 1, reinterpret_cast<_OV3_DOCUMENT*>(&doc),
                                    reinterpret_cast<_OV3_RENDER_VIEW*>(&view), 3, 0.5f));
  EXPECT_EQ(0, host.calls("host_progress"));
  EXPECT_EQ(-1, result);

  // Bound and always callbacks do not.
  host.set_pointer_answer("host_get_color_material_table", &table);
  EXPECT_EQ(&table, ov_host_get_color_material_table());
  host.set_answer("host_status_message", 1);
  EXPECT_EQ(1, ov_host_status_message(u"Ray tracing started"));
  EXPECT_STREQ("Ray tracing started", host.text_arg("host_status_message"));
  // Unbound: skipped with the neutral answer instead of a jump through null.
  EXPECT_FALSE(ov_host_has_adjust_decal());
  EXPECT_EQ(0, ov_host_adjust_decal(nullptr));
  EXPECT_EQ(nullptr, ov_host_hwnd_parent());

  ASSERT_EQ(1, ov_enable_hostfuncs(1));
  host.set_answer("host_progress", 7);
  EXPECT_EQ(1, ov_try_host_progress(&result, 1, reinterpret_cast<_OV3_DOCUMENT*>(&doc),
                                    reinterpret_cast<_OV3_RENDER_VIEW*>(&view), 3, 0.5f));
  EXPECT_EQ(7, result);
  EXPECT_EQ(1, host.calls("host_progress"));
  EXPECT_EQ(1.0, host.number_arg("host_progress", 0));  // kind
  EXPECT_EQ(3.0, host.number_arg("host_progress", 1));  // stage
  EXPECT_EQ(0.5, host.number_arg("host_progress", 2));  // fraction
  EXPECT_EQ(0.0, host.number_arg("host_progress", 3));  // the trailing 0
  EXPECT_EQ(&doc, host.pointer_arg("host_progress", 0));
  EXPECT_EQ(&view, host.pointer_arg("host_progress", 1));

  host.set_answer("host_findfile", 1);
  WCHAR path[MAX_PATH] = u"";
  EXPECT_EQ(1, ov_try_host_findfile(&result, u"brick.jpg", path));
  EXPECT_EQ(1, result);
  EXPECT_EQ(dir(u"C:\\found\\brick.jpg"), dir(path));

  // A switched callback the host does not export stays skipped with the switch on.
  WCHAR bitmap[MAX_PATH] = u"";
  result = -1;
  EXPECT_EQ(0, ov_try_host_select_bitmap(&result, nullptr, bitmap));
  EXPECT_EQ(-1, result);

  ov_enable_hostfuncs(0);
  EXPECT_EQ(0, ov_try_host_progress(&result, 1, nullptr, nullptr, 3, 0.5f));
  EXPECT_EQ(1, host.calls("host_progress"));
}

TEST_F(Startup, ModeDecidesTheHostFunctionsSwitch) {
  TestHost host;
  host.set_answer("host_low_memory", 5);
  struct Step {
    const char* what;
    int mode;     // start-up in this mode, or -1
    int enable;   // ov_enable_hostfuncs with this value, or -1
    bool runs;    // host_low_memory is called afterwards
  };
  const Step steps[] = {
      {"mode 1 leaves it off", OV3_INIT_GL3, -1, false},
      {"switched on", -1, 1, true},
      {"switched off", -1, 0, false},
      {"mode 2 leaves it off", OV3_INIT_GL4, -1, false},
      {"mode 0 turns it on", OV3_INIT_TOOLKIT, -1, true},
  };
  int calls = 0;
  for (const Step& step : steps) {
    if (step.mode >= 0) {
      ASSERT_EQ(1, start(host.module, step.mode)) << step.what;
    }
    if (step.enable >= 0) ov_enable_hostfuncs(step.enable);
    int result = -1;
    EXPECT_EQ(step.runs ? 1 : 0, ov_try_host_low_memory(&result)) << step.what;
    EXPECT_EQ(step.runs ? 5 : -1, result) << step.what;
    calls += step.runs;
    EXPECT_EQ(calls, host.calls("host_low_memory")) << step.what;
  }
}

TEST_F(Startup, ScriptedLowMemoryAnswersComeBackInOrder) {
  TestHost host;
  ASSERT_EQ(1, start(host.module, OV3_INIT_TOOLKIT));
  const int answers[] = {1, 1, 0};
  host.script("host_low_memory", answers, 3);
  for (int expected : answers) {
    int result = -1;
    ASSERT_EQ(1, ov_try_host_low_memory(&result));
    EXPECT_EQ(expected, result);
  }
}

TEST_F(Startup, ToolkitInsideTheCadHostTakesOnlyItsProgress) {
  TestHost render_host;
  ASSERT_EQ(1, start(render_host.module, OV3_INIT_GL4));
  EXPECT_EQ(0, ov_is_toolkit_in_acad());

  place_module_copy(ovw_host_path(u"C:\\Orvista\\toolkit"), "ov3testhost");
  TestHost toolkit(u"C:\\Orvista\\toolkit\\ov3testhost.dll");
  ASSERT_NE(render_host.module, toolkit.module);
  ASSERT_EQ(1, ov_toolkit_in_acad(toolkit.module));

  EXPECT_EQ(1, ov_is_toolkit_in_acad());
  EXPECT_EQ(toolkit.proc("host_progress"), reinterpret_cast<void*>(ov_host.host_progress));
  EXPECT_EQ(render_host.proc("host_status_message"), reinterpret_cast<void*>(ov_host.host_status_message));
  EXPECT_EQ(render_host.proc("host_low_memory"), reinterpret_cast<void*>(ov_host.host_low_memory));
}

TEST_F(Startup, DirectoriesDefaultBelowTheHome) {
  write_utf16_file(u"C:\\Orvista\\common\\support\\ov3.uni", u"[05081] Ray tracing started\r\n");
  ASSERT_EQ(1, start(nullptr, OV3_INIT_TOOLKIT));
  EXPECT_EQ(dir(u"C:\\Orvista\\"), dir(ov_home_dir));
  EXPECT_EQ(dir(u"C:\\Orvista\\common\\bin\\"), dir(ov_bin_dir));
  EXPECT_EQ(dir(u"C:\\Orvista\\common\\support\\"), dir(ov_support_dir));
  EXPECT_EQ(dir(u"C:\\Orvista\\common\\support\\"), dir(ov_string_dir));
  EXPECT_EQ(dir(u""), dir(ov_help_dir));
  EXPECT_EQ(dir(u"Ray tracing started"), dir(ov_get_message(nullptr, 5081)));
}

TEST_F(Startup, GivenDirectoriesAreKept) {
  write_utf16_file(u"D:\\Lang\\ov3.uni", u"[05081] Raytracing gestartet\r\n");
  ASSERT_EQ(1, start(nullptr, OV3_INIT_TOOLKIT, u"D:\\Support\\", u"D:\\Bin\\", u"D:\\Lang\\", u"D:\\Help\\"));
  EXPECT_EQ(dir(u"D:\\Bin\\"), dir(ov_bin_dir));
  EXPECT_EQ(dir(u"D:\\Support\\"), dir(ov_support_dir));
  EXPECT_EQ(dir(u"D:\\Lang\\"), dir(ov_string_dir));
  EXPECT_EQ(dir(u"D:\\Help\\"), dir(ov_help_dir));
  EXPECT_EQ(dir(u"Raytracing gestartet"), dir(ov_get_message(nullptr, 5081)));
}

TEST_F(Startup, OverlongHomeIsCutNotOverrun) {
  std::u16string home = u"C:\\" + std::u16string(300, u'a') + u"\\";
  ASSERT_EQ(1, ov_init_ex(home.c_str(), home.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, OV3_INIT_TOOLKIT));
  EXPECT_EQ(OV3_DIR_CHARS - 1, lstrlenW(ov_home_dir));
  EXPECT_EQ(OV3_DIR_CHARS - 1, lstrlenW(ov_bin_dir));
}

TEST_F(Startup, CoreModulesComeOnlyFromTheBinDirectory) {
  // Libraries of the core's module names planted on the module search path must not be taken.
  fs::path planted = fs::path(ov_test_sandbox()) / "planted";
  place_module_copy(planted, "ov3res");
  place_module_copy(planted, "ov4gl");
  setenv("OV_MODULE_PATH", planted.c_str(), 1);
  ovw::msgbox_clear();

  ASSERT_EQ(1, start(nullptr, OV3_INIT_GL4));
  EXPECT_EQ(nullptr, ov_resource_module);
  EXPECT_EQ(nullptr, ov_gl_module);
  EXPECT_EQ(nullptr, reinterpret_cast<void*>(ov_gl.gl_dither));
  auto boxes = ovw::msgbox_log();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(dir(u"gl not loaded"), boxes[0].text);
  EXPECT_EQ(dir(u""), boxes[0].caption);

  // The same modules in the bin directory are loaded, and the OpenGL module's entries bound by name.
  fs::path bin = ovw_host_path(u"C:\\Orvista\\common\\bin");
  place_module_copy(bin, "ov3res");
  place_module_copy(bin, "ov4gl");
  ovw::msgbox_clear();
  ASSERT_EQ(1, start(nullptr, OV3_INIT_GL4));
  EXPECT_NE(nullptr, ov_resource_module);
  ASSERT_NE(nullptr, ov_gl_module);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(ov_gl_module, "gl_dither")), reinterpret_cast<void*>(ov_gl.gl_dither));
  static_assert(sizeof(_OV3_GL_FUNCS) == 22 * sizeof(void*));
  void* entries[22];
  std::memcpy(entries, &ov_gl, sizeof entries);
  int bound = 0;
  for (void* entry : entries) bound += entry != nullptr;
  EXPECT_EQ(1, bound);
}

TEST_F(Startup, ToolkitModeUsesTheCorePalette) {
  ASSERT_EQ(1, start(nullptr, OV3_INIT_TOOLKIT));
  ASSERT_EQ(reinterpret_cast<void*>(&ov_core_palette), reinterpret_cast<void*>(ov_gl.gl_palette));
  HPALETTE palette = ov_gl.gl_palette(nullptr, 0, nullptr);
  ASSERT_NE(nullptr, palette);

  PALETTEENTRY entries[256];
  ASSERT_EQ(256u, GetPaletteEntries(palette, 0, 256, entries));
  struct Case { int index; BYTE r, g, b; };
  const Case cube[] = {{0, 0, 0, 0}, {1, 51, 0, 0}, {6, 0, 51, 0}, {36, 0, 0, 51}, {215, 255, 255, 255}, {130, 204, 153, 153}};
  for (const Case& c : cube) {
    EXPECT_EQ(c.r, entries[c.index].peRed) << c.index;
    EXPECT_EQ(c.g, entries[c.index].peGreen) << c.index;
    EXPECT_EQ(c.b, entries[c.index].peBlue) << c.index;
  }

  // A higher index animates entry index + 214, never past the last one.
  HDC dc = CreateCompatibleDC(nullptr);
  const int orange[3] = {0x1FF, 0x180, 0x00};  // only the low byte of each word counts
  ov_core_palette(dc, 5, orange);
  const int blue[3] = {0, 0, 200};
  ov_core_palette(dc, 90, blue);
  ASSERT_EQ(256u, GetPaletteEntries(palette, 0, 256, entries));
  EXPECT_EQ(0xFF, entries[219].peRed);
  EXPECT_EQ(0x80, entries[219].peGreen);
  EXPECT_EQ(200, entries[255].peBlue);
  DeleteDC(dc);
}

TEST_F(Startup, ShallowScreensGetTheDitherPalette) {
  // On a deep screen the dither tables stay empty: every colour is index 0.
  ovw::gdi_set_screen_bits(24);
  ASSERT_EQ(1, start(nullptr, OV3_INIT_TOOLKIT));
  EXPECT_EQ(0, dither(0, 0, 255, 255, 255));

  ovw::gdi_set_screen_bits(16);
  ASSERT_EQ(1, start(nullptr, OV3_INIT_TOOLKIT));
  struct Case { int x, y; BYTE r, g, b; int index; };
  const Case cases[] = {
      {0, 0, 255, 255, 255, 215}, {3, 2, 255, 255, 255, 215}, {1, 1, 0, 0, 0, 0},
      {0, 0, 51, 0, 0, 1},        {2, 3, 51, 0, 0, 1},        // a rest of 0 never rounds up
      {0, 0, 25, 0, 0, 1},        {0, 1, 25, 0, 0, 0},        // threshold 0 vs 44
      {0, 0, 0, 102, 0, 12},      {0, 0, 0, 0, 153, 108},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.index, dither(c.x, c.y, c.r, c.g, c.b)) << c.x << "," << c.y << " " << int(c.r) << " " << int(c.g) << " " << int(c.b);
}

TEST_F(Startup, TermReleasesOnce) {
  write_utf16_file(u"C:\\Orvista\\common\\support\\ov3.uni", u"[00001] one\r\n");
  ASSERT_EQ(1, start(nullptr, OV3_INIT_TOOLKIT));
  ASSERT_NE(nullptr, ov_main_string_table());
  EXPECT_EQ(1, ov_term());
  EXPECT_EQ(nullptr, ov_main_string_table());
  EXPECT_EQ(0, ov_term());
}

// A host may be unloaded once it has shut the core down: no slot leads into it any more.
TEST_F(Startup, TermLeavesNoCallbackIntoTheHost) {
  TestHost host;
  ASSERT_EQ(1, start(host.module, OV3_INIT_TOOLKIT));
  ASSERT_NE(nullptr, ov_host.host_get_current_doc);
  EXPECT_EQ(1, ov_term());
  void* slots[27];
  std::memcpy(slots, &ov_host, sizeof slots);
  for (void* slot : slots) EXPECT_EQ(nullptr, slot);
  EXPECT_EQ(nullptr, ov_host_get_current_doc());
  int result = -1;
  EXPECT_EQ(0, ov_try_host_low_memory(&result));
  EXPECT_EQ(0, host.calls("host_get_current_doc") + host.calls("host_low_memory"));
}

// A program may start the core again after shutting it down (a second toolkit): that start-up's
// tables and host binding are released by the next shut-down, not left behind for good.
TEST_F(Startup, AStartAfterAShutDownIsShutDownAgain) {
  write_utf16_file(u"C:\\Orvista\\common\\support\\ov3.uni", u"[00001] one\r\n");
  TestHost host;
  ASSERT_EQ(1, start(host.module, OV3_INIT_TOOLKIT));
  ASSERT_EQ(1, ov_term());
  ASSERT_EQ(1, start(host.module, OV3_INIT_TOOLKIT));
  ASSERT_NE(nullptr, ov_main_string_table());
  ASSERT_NE(nullptr, ov_host.host_low_memory);
  EXPECT_EQ(1, ov_term());
  EXPECT_EQ(nullptr, ov_main_string_table());
  EXPECT_EQ(nullptr, ov_host.host_low_memory);
  int result = -1;
  EXPECT_EQ(0, ov_try_host_low_memory(&result));
  EXPECT_EQ(0, ov_term());
}
