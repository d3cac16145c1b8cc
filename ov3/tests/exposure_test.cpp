// The exposure dialog as a person uses it, the "#OV3 EXPOSURE" block and ".ex" files, the themed
// page background and bringing a window to the front of the host.
#include "dialog_test_support.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ov3/document.h"
#include "ov3/exposure.h"
#include "ov3/radiosity.h"
#include "ov3/render_view.h"
#include "ov_test_env.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/paths.h"
#include "win32/user_script.h"

namespace {

// The buffer starts zeroed and holds at most 127 units plus the terminator, so a control without
// text gives an empty string and longer text is cut.
std::u16string text_of(HWND dialog, int id) {
  WCHAR t[128] = {};
  GetWindowTextW(GetDlgItem(dialog, id), t, 128);
  return t;
}

// Owns a document whose two views belong to it. Every tone value set here differs from what the
// Defaults button gives (operator 1, brightness 0, contrast 0.5, indirect 1, ambient 0.9), so a
// kept or restored value cannot be mistaken for a default.
struct Scene {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_RENDER_VIEW* view = &doc->views[1];
  _OV3_RENDER_VIEW* second = &doc->views[0];
  Scene() {
    view->document = second->document = doc;
    view->tone_operator = 0;
    view->brightness = 0.25f;
    view->contrast = 0.4f;
    view->indirect = 1.5f;
    view->world_luminance = 80.0;
    doc->rad_ambient_factor = 1.2;
    doc->raytrace_ambient = 0.35;
  }
  ~Scene() { ov_close_document(doc); }
};

// The block's lines, as a stream of UTF-16 units.
int read_lines(Scene& s, const std::string& text) {
  // Each ASCII character becomes its byte followed by a zero, the low half first: "1" is stored as
  // 31 00. The stream reads straight from this string, which therefore has to outlive the fclose.
  std::string units;
  for (char c : text) units += c, units += '\0';
  FILE* f = fmemopen(units.data(), units.size(), "rb");
  EXPECT_NE(nullptr, f);
  const int r = read_exposure_config_info(f, s.doc, s.view);
  std::fclose(f);
  return r;
}

// A file that cannot be opened gives an empty string, so the comparison in the test fails instead
// of the helper. Reading into an int keeps EOF apart from a byte of 0xFF.
std::string file_bytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(f);
  return bytes;
}

std::string as_units(const std::string& text) {
  std::string units;
  for (char c : text) units += c, units += '\0';
  return units;
}

}  // namespace

TEST(ExposureBlock, LinesSetTheirValuesAndAShortLineOrALockEndsTheReading) {
  // The six numbers are brightness, contrast, radiosity ambient, ray-trace ambient, indirect and
  // tone operator. The result is 1 only when all six are taken, yet a short line still leaves its
  // values behind: the third case returns 0 with brightness at -2. An operator of 1.9 ends up as
  // 1.
  struct Case {
    const char* text;
    int locked;
    int result;
    float brightness, contrast;
    double ambient;
    float indirect;
    int tone_operator;
  } cases[] = {
      {"1.5\t0.3\t0.7\t9\t2.5\t1\n#END", 0, 1, 1.5f, 0.3f, 0.7, 2.5f, 1},
      {"1.5=0.3\t0.7\t9\t2.5\t1.9", 0, 1, 1.5f, 0.3f, 0.7, 2.5f, 1},   // end of file, "=" splits too
      {"-2\t0.6\t0.1\t9\t3\n#END", 0, 0, -2.0f, 0.6f, 0.1, 3.0f, 0},   // five numbers: all but the operator
      {"\n1\t0.3\t0.7\t9\t2.5\t1\n", 0, 0, 0.25f, 0.4f, 1.2, 1.5f, 0},  // an empty line ends it
      {"1.5\t0.3\t0.7\t9\t2.5\t1\n#END", 1, 0, 0.25f, 0.4f, 1.2, 1.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh scene for every case, so values that were not read show up as the starting 0.25,
    // 0.4, 1.2, 1.5 and 0.
    Scene s;
    s.view->tone_flags = c.locked;
    EXPECT_EQ(c.result, read_lines(s, c.text));
    EXPECT_FLOAT_EQ(c.brightness, s.view->brightness);
    EXPECT_FLOAT_EQ(c.contrast, s.view->contrast);
    EXPECT_DOUBLE_EQ(c.ambient, s.doc->rad_ambient_factor);
    EXPECT_FLOAT_EQ(c.indirect, s.view->indirect);
    EXPECT_EQ(c.tone_operator, s.view->tone_operator);
    // The fourth number, 9, is passed over in every case, and the ray-trace ambient stays as the
    // scene set it.
    EXPECT_DOUBLE_EQ(0.35, s.doc->raytrace_ambient);
  }
}

// Saved through the dialog's Save button, loaded back through Load into other values: the file is
// UTF-16 without a byte-order mark and every value but the ray-trace ambient comes back.
TEST(ExposureDialog, SavedFileIsExactAndLoadsBack) {
  use_core_resources();
  ovw::script_clear();
  Scene s;
  const std::string host = std::string(ov_test_sandbox()) + "/bright.ex";
  const std::u16string name = ovw_windows_path(std::string(ov_test_sandbox()) + "/bright.txt");
  // The answer for the file chooser is queued before the click that opens it.
  ovw::script_file_answer(name);  // the extension gives way to ".ex"
  ovw::script_click(1276);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_adjust_exposure(nullptr, s.doc, 0, s.view, s.second));
  // Floats are written with six decimals and the operator as an integer, separated by tabs, and
  // nothing follows "#END", not even a line break.
  EXPECT_EQ(as_units("#OV3 EXPOSURE\n0.250000\t0.400000\t1.200000\t0.350000\t1.500000\t0\n#END"), file_bytes(host));

  // All six values start out different from the saved ones, so a match afterwards can only come
  // from the file.
  Scene other;
  other.view->brightness = -1;
  other.view->contrast = 0.9f;
  other.view->indirect = 0;
  other.view->tone_operator = 1;
  other.doc->rad_ambient_factor = 0.1;
  other.doc->raytrace_ambient = 0.8;
  std::u16string shown;
  ovw::script_file_answer(ovw_windows_path(host));
  ovw::script_click(118);
  // Runs after Load and before OK, so it proves that loading refreshes the edit fields, which show
  // three decimals.
  ovw::script_look([&](HWND d) { shown = text_of(d, 1433) + u" " + text_of(d, 1367) + u" " + text_of(d, 1519); });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_adjust_exposure(nullptr, other.doc, 0, other.view, other.second));
  EXPECT_EQ(u"0.250 0.400 1.500", shown);
  EXPECT_FLOAT_EQ(0.25f, other.view->brightness);
  EXPECT_FLOAT_EQ(0.4f, other.view->contrast);
  EXPECT_FLOAT_EQ(1.5f, other.view->indirect);
  EXPECT_EQ(0, other.view->tone_operator);
  EXPECT_DOUBLE_EQ(1.2, other.doc->rad_ambient_factor);
  // The file holds 0.350000 for this value, but loading leaves the document's own 0.8 alone.
  EXPECT_DOUBLE_EQ(0.8, other.doc->raytrace_ambient);
  // No scripted step is left over: both dialogs consumed everything queued for them.
  EXPECT_EQ(0u, ovw::script_pending());
}

// Apply re-tones the image: its display scale is 10^(log L - brightness).
TEST(ExposureDialog, BrightnessOneGivesATenthOfTheDisplayScale) {
  use_core_resources();
  ovw::script_clear();
  Scene s;
  // This flag is the only difference from the scene in which the defaults test finds Apply
  // disabled.
  s.doc->raytrace_flags = 1;
  double at[2] = {0, 0};
  ovw::script_type(1433, u"0");
  ovw::script_pointer_click(ovw::at_control(3, 5, 5));
  // Looks run while the dialog is still open, so they catch what each Apply did before the next
  // value is typed. With a luminance of 80, brightness 0 gives 10^(1.903 - 0) = 80 and brightness
  // 1 gives 10^(1.903 - 1) = 8.
  ovw::script_look([&](HWND) { at[0] = s.view->adaptation_luminance; });
  ovw::script_type(1433, u"1");
  ovw::script_pointer_click(ovw::at_control(3, 5, 5));
  ovw::script_look([&](HWND) { at[1] = s.view->adaptation_luminance; });
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_adjust_exposure(nullptr, s.doc, 0, s.view, s.second));
  EXPECT_NEAR(80.0, at[0], 1e-9);
  EXPECT_NEAR(8.0, at[1], 1e-9);
  EXPECT_FLOAT_EQ(1.0f, s.view->brightness);
}

// Cancel puts back what Apply showed: the five tone values and the radiosity ambient, while a
// radiosity run recomputes the ambient term from that factor on its own thread.
TEST(ExposureDialog, CancelAfterApplyRestoresEveryValue) {
  use_core_resources();
  ovw::script_clear();
  Scene s;
  s.doc->render_method = 1;
  s.doc->radiosity_step = 3;
  s.doc->total_area = 10;
  s.doc->rad_unshot_power[0] = s.doc->rad_unshot_power[1] = s.doc->rad_unshot_power[2] = 5;
  std::atomic<bool> stop{false};
  // Keeps running for as long as the dialog is open, so Apply and Cancel change the ambient factor
  // while the other thread computes. It uses the scene's document and must be joined before the
  // scene is destroyed.
  std::thread radiosity([&] {
    while (!stop) ov_compute_radiosity_ambient(s.doc);
  });
  std::u16string ambient_shown, defaults_shown;
  ovw::script_look([&](HWND d) { ambient_shown = text_of(d, 1521); });
  ovw::script_choose(1384, u"Histogram");
  ovw::script_type(1433, u"2");
  ovw::script_type(1367, u"0.7");
  ovw::script_type(1519, u"3");
  ovw::script_type(1521, u"0.5");
  ovw::script_pointer_click(ovw::at_control(3, 5, 5));
  float applied[3] = {};
  double applied_ambient = 0;
  // Only copies values out; they are compared after the dialog has closed. Brightness and contrast
  // come from the first view and indirect from the second, so both are covered.
  ovw::script_look([&](HWND) {
    applied[0] = s.view->brightness, applied[1] = s.view->contrast, applied[2] = s.second->indirect;
    applied_ambient = s.doc->rad_ambient_factor;
  });
  ovw::script_click(1257);  // locked: the values can no longer change
  ovw::script_look([&](HWND d) { defaults_shown = IsWindowEnabled(GetDlgItem(d, 1183)) ? u"on" : u"off"; });
  ovw::script_click(IDCANCEL);
  // An EXPECT and not an ASSERT: returning here would destroy a thread that is still joinable,
  // which terminates the program. The 1 passed as third argument goes with an editable ambient
  // field; the defaults test passes 0 and finds it disabled.
  EXPECT_EQ(0, ov_adjust_exposure(nullptr, s.doc, 1, s.view, s.second));
  stop = true;
  radiosity.join();
  EXPECT_EQ(u"1.200", ambient_shown);
  EXPECT_FLOAT_EQ(2.0f, applied[0]);
  EXPECT_FLOAT_EQ(0.7f, applied[1]);
  EXPECT_FLOAT_EQ(3.0f, applied[2]);  // Apply showed them in the second view
  EXPECT_DOUBLE_EQ(0.5, applied_ambient);
  EXPECT_EQ(u"off", defaults_shown);
  // The scene sets these tone values in the first view alone, yet after Cancel both views must
  // hold them. The lock set by the click on 1257 has to be gone as well.
  for (const _OV3_RENDER_VIEW* v : {s.view, s.second}) {
    EXPECT_EQ(0, v->tone_operator);
    EXPECT_EQ(0, v->tone_flags);
    EXPECT_FLOAT_EQ(0.25f, v->brightness);
    EXPECT_FLOAT_EQ(0.4f, v->contrast);
    EXPECT_FLOAT_EQ(1.5f, v->indirect);
  }
  EXPECT_DOUBLE_EQ(1.2, s.doc->rad_ambient_factor);
}

// Outside copy mode the radiosity ambient is not edited, and Defaults set the rest.
TEST(ExposureDialog, DefaultsAndTheLookOfTheDialog) {
  use_core_resources();
  ovw::script_clear();
  Scene s;
  // Both start as true, so the checks for false fail if the look never runs.
  bool ambient_enabled = true, apply_enabled = true;
  ovw::script_look([&](HWND d) {
    ambient_enabled = IsWindowEnabled(GetDlgItem(d, 1521));
    apply_enabled = IsWindowEnabled(GetDlgItem(d, 3));
    EXPECT_GT(check_dialog_look(d, std::string(ov_test_sandbox()) + "/exposure.png"), 8);
  });
  ovw::script_click(1183);
  ovw::script_click(IDOK);
  ASSERT_EQ(1, ov_adjust_exposure(nullptr, s.doc, 0, s.view, s.second));
  EXPECT_FALSE(ambient_enabled);
  EXPECT_FALSE(apply_enabled);  // no finished ray trace to re-tone
  EXPECT_EQ(1, s.view->tone_operator);
  EXPECT_FLOAT_EQ(0.0f, s.view->brightness);
  EXPECT_FLOAT_EQ(0.5f, s.view->contrast);
  EXPECT_FLOAT_EQ(1.0f, s.view->indirect);
  // The factor moves from 1.2 to 0.9 although its edit field is disabled in this mode.
  EXPECT_DOUBLE_EQ(0.9, s.doc->rad_ambient_factor);
}

TEST(Theming, ThePageTextureComesFromTheThemeLibraryOnlyWhenThemed) {
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ov_SetThemedApp(0);
  EXPECT_EQ(0, ov_SetDialogBackgroundAsPropertyPage(dialog));
  // GetModuleHandleW finds a module only if it is already loaded and never loads it, so this shows
  // that the unthemed call did not bring the library in. It has to come before the themed call
  // below.
  EXPECT_EQ(nullptr, GetModuleHandleW(u"uxtheme.dll"));
  ov_SetThemedApp(1);
  EXPECT_EQ(S_OK, ov_SetDialogBackgroundAsPropertyPage(dialog));
  HMODULE theme = GetModuleHandleW(u"uxtheme.dll");
  ASSERT_NE(nullptr, theme);
  auto texture = reinterpret_cast<DWORD (*)(HWND)>(GetProcAddress(theme, "ovw_theme_dialog_texture"));
  ASSERT_NE(nullptr, texture);
  EXPECT_EQ(6u, texture(dialog));
  // Switches theming off again, so that tests running later in the process do not inherit it.
  ov_SetThemedApp(0);
  DestroyWindow(dialog);
}

namespace {
// The host callbacks are plain function pointers and cannot carry captured state, so the test
// hands them their answers through these globals.
HWND g_host_window = nullptr, g_frame_window = nullptr;
int g_background = 0;
HWND test_host_hwnd() { return g_host_window; }
HWND test_host_frame() { return g_frame_window; }
int test_is_background() { return g_background; }
}  // namespace

TEST(HostFront, AWindowComesToTheFrontOnlyOverTheHost) {
  auto make = [](HWND parent) {
    return CreateWindowExW(0, u"Static", u"", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                           parent, nullptr, nullptr, nullptr);
  };
  // Declarators are evaluated from left to right, so the frame already exists when the host is
  // made as its child.
  HWND frame = make(nullptr), host = make(frame), stranger = make(nullptr), progress = make(nullptr);
  g_host_window = host;
  g_frame_window = frame;
  // The callback table is global; this copy is put back after the loop.
  const _OV3_HOST_CALLBACKS kept = ov_host;
  ov_host.host_hwnd = test_host_hwnd;
  ov_host.host_hwnd_parent = test_host_frame;
  ov_host.host_is_background = test_is_background;
  // Success needs both conditions: the host's frame in front and the host not in the background.
  // The second case breaks the first condition, the third case the second.
  struct Case {
    HWND front;
    int background;
    int result;
  } cases[] = {{frame, 0, 1}, {stranger, 0, 0}, {frame, 1, 0}};
  for (const Case& c : cases) {
    // Set anew for every case, because a successful call leaves the progress window in front.
    SetForegroundWindow(c.front);
    g_background = c.background;
    EXPECT_EQ(c.result, ov_put_window_on_top_of_host(progress));
    // A refused call must also leave the foreground window as it was.
    EXPECT_EQ(c.result ? progress : c.front, GetForegroundWindow());
  }
  ov_host = kept;
  // The host goes before its frame: destroying a parent destroys its children too, and the host's
  // handle would then be stale.
  for (HWND w : {host, frame, stranger, progress}) DestroyWindow(w);
}
