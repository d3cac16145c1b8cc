// The animation window as a person uses it: frames stepped with wrap-around, the output choices,
// Cancel putting the document back, walkabout recordings into AVI files (whole range, stopped
// midway, an existing file kept when the user declines), and the frames ray-traced into an AVI file
// or numbered image files, with the outside readers judging the files.
#include "control_window.h"
#include "control_window_support.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "host_parts.h"
#include "host_strings.h"
#include "render_windows.h"
#include "rt_run.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/raytrace.h"
#include "ov4acad/animation.h"
#include "ov4acad/animation_window.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "control_menus.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov_test_files.h"
#include "ov_test_programs.h"

#include "aced.h"

#include <win32/messagebox.h>
#include <win32/text.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

std::function<void()> g_on_ui;
int (*g_later)(int, void*) = nullptr;
std::atomic<int> g_frames_asked{0};  // frame cameras asked while the playback thread runs
int g_stop_after = -1;
std::vector<int> g_camera_frames;  // the frame of every frame camera asked, in order
// Runs on the CAD thread with each frame camera asked; the page's thread waits meanwhile without
// taking sent messages, so this only posts to it.
std::function<void(int frame)> g_on_camera;

std::u16string text_of(HWND window, int id) {
  WCHAR text[256] = u"";
  GetDlgItemTextW(window, id, text, 256);
  return text;
}

// Handles this thread's messages until the condition holds (the condition is what the other
// threads' protocol sets: the playback thread's end, the run's end).
void pump_until(const std::function<bool()>& done) {
  MSG m;
  while (!done() && GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::string probe(const std::string& file, const std::string& entries) {
  return ov_test_exec({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                       entries, "-of", "csv=p=0", file});
}

struct DocLook {
  double eye[3], back[3];
  double lens;
  int width, height, quality, projection;
  float brightness, contrast;
  bool operator==(const DocLook& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
DocLook look_of(const _OV3_DOCUMENT* d) {
  DocLook s;
  std::memset(&s, 0, sizeof s);
  std::memcpy(s.eye, d->views[0].eye, sizeof s.eye);
  std::memcpy(s.back, d->views[0].back, sizeof s.back);
  s.lens = d->views[0].lens;
  s.width = d->image_width, s.height = d->image_height, s.quality = d->quality;
  s.projection = d->views[0].projection;
  s.brightness = d->views[0].brightness, s.contrast = d->views[0].contrast;
  return s;
}
DocLook g_before{};  // the document as the window found it

class AnimationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    namespace fs = std::filesystem;
    fs::remove_all(drawing_dir);
    fs::create_directories(drawing_dir);
    fs::copy_file(std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf", drawing_dir + "/box.dxf");
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(drawing_dir + "/box.dxf").c_str()), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    enter_ov();
    leave_ov();
    ASSERT_TRUE(surroundings.begin());
    doc->image_width = 64, doc->image_height = 48;
    doc->raytrace_flags &= ~AC_RT_INTO_VIEWPORT;
    doc->daylight = 0;
    ac_get_doc_settings(doc)->auto_save = 0;
    ov4::rt_request() = {};
    ovw::msgbox_clear();
    ovw::script_clear();
    ov4::HostParts& p = ov4::host_parts();
    p.autosave_image = [](_OV3_DOCUMENT*) {};
    g_later = p.later_request;
    g_frames_asked = 0;
    g_stop_after = -1;
    g_camera_frames.clear();
    // The CAD thread's side of the frame cameras: counted while the playback thread asks, and Stop
    // pressed once the chosen count is reached.
    p.later_request = [](int code, void* arg) {
      const int r = g_later(code, arg);
      if (code == 904 && arg) {
        g_camera_frames.push_back(static_cast<_OV3_ANIMATION*>(arg)->current_frame);
        if (g_on_camera) g_on_camera(g_camera_frames.back());
      }
      if (code == 904 && ac_animation_playing() && ++g_frames_asked == g_stop_after) {
        HWND play = ovw::user_find_window(ovw::WindowQuery{u"", 1480, u""});
        PostMessageW(GetParent(play), WM_COMMAND, MAKEWPARAM(1480, BN_CLICKED), reinterpret_cast<LPARAM>(play));
      }
      return r;
    };
    std::filesystem::remove_all(ov_test::host("animwin"));
    std::filesystem::create_directories(ov_test::host("animwin"));
    store_tour();
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    surroundings.end();
    g_on_ui = nullptr;
    g_on_camera = nullptr;
    strings.release();
  }

  // "TOUR": 4 frames towards the box, then 3 more, at 48 x 32, uncompressed AVI frames.
  void store_tour() {
    _OV3_ANIMATION* a = ac_new_animation();
    lstrcpynW(a->name, u"TOUR", 256);
    a->path_start[0] = 0, a->path_start[1] = -8, a->path_start[2] = 1;
    a->width = 48, a->height = 32;
    a->quality = 1, a->reflections = a->refractions = 1;
    a->lens = 35, a->brightness = 0.25, a->contrast = 0.5, a->indirect = 1, a->ambient = 0.5;
    a->compressor = 0x20424944;  // "DIB "
    a->compressor_quality = 10000;
    a->fps = 10;
    a->number_width = 5;
    lstrcpynW(a->output_name, u"C:\\animwin\\Tour", 256);
    lstrcpynW(a->image_format, u"tga", 16);
    lstrcpynW(a->movie_type, u"avi", 16);
    a->stored_value = 1;
    const int frames[2] = {4, 3};
    const double ys[2] = {-6, -4};
    _OV3_ANIMATION_SEGMENT** tail = &a->segments;
    for (int i = 0; i < 2; ++i) {
      _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(a, 1, 0);
      s->frames = frames[i];
      s->start_lens = s->end_lens = 35;
      const double p[3] = {0, ys[i], 1};
      ac_add_path_point(s, p);
      *tail = s;
      tail = &s->next;
    }
    ASSERT_EQ(ac_store_animation(a), 1);
    ac_free_animation(a);
  }
  _OV3_ANIMATION* read_tour() {
    _OV3_ANIMATION* a = ac_new_animation();
    lstrcpynW(a->name, u"TOUR", 256);
    EXPECT_EQ(ac_read_animation(a), 1);
    return a;
  }

  // Opens TOUR in the animation window on the control window's thread, inside one control loop;
  // the window's result. Without `load_first` the window finds the model as the drawing left it.
  int open_tour(std::function<void()> script, bool load_first = true) {
    static int result;
    static bool load;
    static std::function<void()> steps;
    result = -1;
    load = load_first;
    steps = std::move(script);
    g_on_ui = [] {
      // The model is there before the steps are queued: a load while they wait would hand them
      // to the control window.
      if (load) {
        EXPECT_EQ(ac_reload_model(ov4::control_window_handle(), 0), 1);
      }
      steps();
      ac_collapse_control_window(0);  // the display window shows the frames
      g_before = look_of(host_get_current_doc());
      result = ac_open_animation(ov4::control_window_handle(), u"TOUR");
    };
    ac_loop_callback& record = ov4::loop_callback_record();
    record = {};
    record.callback = [](ac_loop_callback* r) {
      if (r->event != 1) return 1;
      g_on_ui();
      ov4::render_window_flags().callback_active = 0;
      PostMessageW(ov4::control_window_handle(), WM_COMMAND, IDOK, 0);
      return 1;
    };
    EXPECT_EQ(ac_run_control_loop(999), 1);
    record = {};
    ov4::render_window_flags().callback_active = 0;
    ov4::render_window_flags().action_mode = 0;
    return result;
  }

  // Script steps: the range chosen, then Render pressed and the run waited for inside one step,
  // with nothing else queued meanwhile (the trace's own progress windows would take the steps); the
  // steps after it are queued by `then` once the run has ended.
  static void wait_for_playback() {
    ovw::script_look([](HWND) { pump_until([] { return ac_animation_playing() == 0; }); });
  }
  static void render_frames(int first, int last, std::function<void()> then) {
    static std::function<void()> next;
    next = std::move(then);
    ovw::script_click(1406);
    ovw::script_type(1494, u"0");
    ovw::script_type(1496, std::u16string(u"") + char16_t(u'0' + last));
    ovw::script_type(1494, std::u16string(u"") + char16_t(u'0' + first));
    ovw::script_look([](HWND w) {
      HWND render = GetDlgItem(w, 1493);
      SetFocus(render);
      g_camera_frames.clear();  // what the run asks, not the typed range
      SendMessageW(w, WM_COMMAND, MAKEWPARAM(1493, BN_CLICKED), reinterpret_cast<LPARAM>(render));
      pump_until([] { return ov4::render_window_flags().callback_active.load() == 0; });
      EXPECT_TRUE(IsWindowVisible(w));
      std::function<void()> after = std::move(next);
      after();
    });
  }

  ov4test::HostStrings strings;
  const std::string drawing_dir = temp_path("anim_drawing");
  _OV3_DOCUMENT* doc = nullptr;
  ov4test::SessionSurroundings surroundings;
};

// Stepping wraps at both ends, a typed frame moves the camera there, image output shows its own
// controls with the format the record names in any case, and Cancel stores nothing and leaves the
// document's size, quality, exposure and camera as they were.
TEST_F(AnimationWindow, StepsWrapAndCancelPutsTheDocumentBack) {
  std::u16string frames[3];
  double eye_y[2] = {};
  bool compressor_shown = true, digits_shown = false;
  int formats = 0;
  std::u16string format;
  EXPECT_EQ(open_tour([&] {
    ovw::script_look([&](HWND w) {
      frames[0] = text_of(w, 1482);
      eye_y[0] = host_get_current_doc()->views[0].eye[1];
    });
    ovw::script_click(1491);
    ovw::script_look([&](HWND w) { frames[1] = text_of(w, 1482); });
    ovw::script_click(1492);
    ovw::script_look([&](HWND w) { frames[2] = text_of(w, 1482); });
    ovw::script_type(1482, u"3");
    ovw::script_choose_index(1485, 1);
    ovw::script_look([&](HWND w) {
      // Every text of the window whole in its control (the picture kept in the test's sandbox).
      EXPECT_GE(check_dialog_look(w, temp_path("animation_window.png")), 18);
      compressor_shown = IsWindowVisible(GetDlgItem(w, 1538));
      digits_shown = IsWindowVisible(GetDlgItem(w, 1499));
      formats = int(SendDlgItemMessageW(w, 1180, CB_GETCOUNT, 0, 0));
      WCHAR t[16] = u"";
      SendDlgItemMessageW(w, 1180, CB_GETLBTEXT, SendDlgItemMessageW(w, 1180, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(t));
      format = t;
    });
    ovw::script_type(1497, u"C:\\animwin\\other");
    ovw::script_look([&](HWND) { eye_y[1] = host_get_current_doc()->views[0].eye[1]; });
    ovw::script_click(IDCANCEL);
  }), 0);
  EXPECT_EQ(frames[0], u"0");
  EXPECT_EQ(frames[1], u"6");
  EXPECT_EQ(frames[2], u"0");
  EXPECT_GT(eye_y[1], eye_y[0]);  // three frames further along the path towards +y
  EXPECT_FALSE(compressor_shown);
  EXPECT_TRUE(digits_shown);
  EXPECT_EQ(formats, 4);
  EXPECT_EQ(format, u"TGA");
  EXPECT_TRUE(look_of(doc) == g_before);
  _OV3_ANIMATION* stored = read_tour();
  EXPECT_EQ(std::u16string(stored->output_name), u"C:\\animwin\\Tour");
  EXPECT_EQ(stored->output_flags & kAnimImageFiles, 0u);
  ac_free_animation(stored);
}

// Recording with the range left as it is writes every frame of the animation at the display
// window's size; the window's controls come back when it ends by itself, and OK stores the record.
TEST_F(AnimationWindow, RecordingTheWholeRangeWritesEveryFrame) {
  RECT client{};
  std::u16string play_text;
  bool settings_enabled = false;
  EXPECT_EQ(open_tour([&] {
    ovw::script_file_answer(u"C:\\animwin\\rec.avi");
    ovw::script_click(1481);
    ovw::script_click(IDOK);  // the range dialog, unchanged
    wait_for_playback();
    ovw::script_look([&](HWND w) {
      GetClientRect(host_get_current_doc()->views[0].window, &client);
      play_text = text_of(w, 1480);
      settings_enabled = IsWindowEnabled(GetDlgItem(w, 1018));
    });
    ovw::script_click(IDOK);
  }), 1);
  EXPECT_EQ(play_text, std::u16string(ac_text(2287)));
  EXPECT_TRUE(settings_enabled);
  ASSERT_GT(client.right, 0);
  const std::string file = ov_test::host("animwin/rec.avi");
  EXPECT_EQ(probe(file, "stream=width,height,nb_read_frames"),
            std::to_string(client.right) + "," + std::to_string(client.bottom) + ",7\n");
}

// An existing file the user will not have replaced stays as it was and nothing plays; Stop in the
// middle of a recording leaves a whole AVI file of the frames written so far.
TEST_F(AnimationWindow, DeclinedOverwriteKeepsTheFileAndStopLeavesAValidRecording) {
  const std::string file = ov_test::host("animwin/rec.avi");
  std::ofstream(file) << "old";
  EXPECT_EQ(open_tour([&] {
    ovw::msgbox_push_answer(IDNO);
    ovw::script_file_answer(u"C:\\animwin\\rec.avi");
    ovw::script_click(1481);
    ovw::script_click(IDOK);
    wait_for_playback();
    ovw::script_look([&](HWND) {
      std::ifstream in(file);
      std::string content;
      in >> content;
      EXPECT_EQ(content, "old");
      ovw::msgbox_push_answer(IDYES);
      g_frames_asked = 0;
      g_stop_after = 3;
    });
    ovw::script_file_answer(u"C:\\animwin\\rec.avi");
    ovw::script_click(1481);
    ovw::script_click(IDOK);
    wait_for_playback();
    ovw::script_click(IDCANCEL);
  }), 0);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, std::u16string(ac_text(2292)));
  EXPECT_NE(boxes[0].text.find(u"C:\\animwin\\rec.avi"), std::u16string::npos);
  // Three frames recorded before Stop, perhaps one more before the thread saw it.
  const std::string counted = probe(file, "stream=nb_read_frames");
  EXPECT_TRUE(counted == "3\n" || counted == "4\n") << counted;
}

// The range 5..5 writes an AVI file of one frame at the animation's size, the header counting the
// one frame; declining to replace it the next time ends the run and leaves the file alone.
TEST_F(AnimationWindow, RenderingARangeWritesOnlyItsFrames) {
  EXPECT_EQ(open_tour([&] {
    render_frames(5, 5, [] {
      ovw::msgbox_push_answer(IDNO);
      render_frames(5, 5, [] { ovw::script_click(IDCANCEL); });
    });
  }), 0);
  const std::string file = ov_test::host("animwin/tour.avi");
  EXPECT_EQ(probe(file, "stream=width,height,nb_frames,nb_read_frames"), "48,32,1,1\n");
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, std::u16string(ac_text(2292)));
}

// The exposure is measured once on the key frame before the first frame (frame 0 with no keyed
// segment), then again on the first frame of every later segment: its camera is asked twice, once
// for the measurement and once for the frame. Without calibration every frame's camera is asked
// once.
TEST_F(AnimationWindow, ExposureIsMeasuredOnTheKeyFrameAndAtEachSegmentStart) {
  std::vector<std::vector<int>> runs;
  EXPECT_EQ(open_tour([&] {
    render_frames(0, 6, [&] {
      runs.push_back(g_camera_frames);
      ovw::msgbox_push_answer(IDYES);  // the first run's file is replaced
      render_frames(5, 6, [&] {
        runs.push_back(g_camera_frames);
        ovw::script_click(IDCANCEL);
      });
    });
  }), 0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<int>{0, 0, 1, 2, 3, 4, 4, 5, 6}));
  EXPECT_EQ(runs[1], (std::vector<int>{0, 5, 6}));
}

// Image output: the frame's absolute number in the name, at the animation's size; a frame file
// that cannot be written stops the run with a message naming it.
TEST_F(AnimationWindow, ImageFramesCarryTheirNumberAndAnUnwritableOneStopsTheRun) {
  EXPECT_EQ(open_tour([&] {
    ovw::script_choose_index(1485, 1);
    ovw::script_choose(1180, u"TGA");
    ovw::script_type(1497, u"C:\\animwin\\walk");
    render_frames(5, 6, [] {
      std::filesystem::create_directories(ov_test::host("animwin/walk00003.TGA"));
      render_frames(2, 4, [] { ovw::script_click(IDCANCEL); });
    });
  }), 0);
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%m %w %h\n", ov_test::host("animwin/walk00005.TGA")}), "TGA 48 32\n");
  EXPECT_TRUE(std::filesystem::exists(ov_test::host("animwin/walk00006.TGA")));
  EXPECT_TRUE(std::filesystem::exists(ov_test::host("animwin/walk00002.TGA")));
  EXPECT_FALSE(std::filesystem::exists(ov_test::host("animwin/walk00004.TGA")));
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"C:\\animwin\\walk00003.TGA"), std::u16string::npos);
}

// The progress page as a person uses it while the frames render: each tick of its timer counts a
// second of the elapsed time; Background puts the CAD window away and greys itself; Stop, taken
// while the exposure is measured at the second segment's start, brings the window back and ends the
// run with the four frames written so far in a whole AVI file, no trace of a frame left running.
std::atomic<HWND> g_page{nullptr};  // the run's progress page (found on the CAD thread)
std::vector<std::u16string> g_elapsed;  // the elapsed times it showed, in order
LRESULT CALLBACK record_elapsed(int code, WPARAM wparam, LPARAM lparam) {
  const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && sent->message == WM_SETTEXT && GetDlgCtrlID(sent->hwnd) == 1214 && g_page.load() &&
      GetParent(sent->hwnd) == g_page.load())
    g_elapsed.push_back(reinterpret_cast<const WCHAR*>(sent->lParam));
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(AnimationWindow, ProgressPageCountsSecondsGoesToTheBackgroundAndStops) {
  static bool background_seen, greyed, stray_trace;
  background_seen = greyed = stray_trace = false;
  static std::vector<int> frames;
  bool restored = false;
  int background_after = -1;
  g_elapsed.clear();
  g_page = nullptr;
  g_on_camera = [](int frame) {
    // The page is the animation window's child with a Stop button (the ray-trace page has one too).
    HWND window = GetParent(ovw::user_find_window(ovw::WindowQuery{u"", 1493, u""}));
    for (HWND stop : ovw::user_find_windows(ovw::WindowQuery{u"", 1421, u""}))
      if (GetParent(GetParent(stop)) == window) g_page = GetParent(stop);
    HWND page = g_page.load();
    if (frame == 2) {
      for (int i = 0; i < 3; ++i) PostMessageW(page, WM_TIMER, 1, 0);
      PostMessageW(page, WM_COMMAND, MAKEWPARAM(1422, BN_CLICKED), 0);
    } else if (frame == 3) {
      background_seen = IsIconic(ov4::cad_main_window()) && ov4::render_window_flags().background;
      greyed = !IsWindowEnabled(GetDlgItem(page, 1422));
    } else if (frame == 4 && std::count(g_camera_frames.begin(), g_camera_frames.end(), 4) == 1) {
      PostMessageW(page, WM_COMMAND, MAKEWPARAM(1421, BN_CLICKED), 0);
    }
  };
  HHOOK hook = nullptr;
  EXPECT_EQ(open_tour([&] {
    ovw::script_look([&](HWND) { hook = SetWindowsHookExW(WH_CALLWNDPROC, record_elapsed, nullptr, GetCurrentThreadId()); });
    render_frames(0, 6, [&] {
      frames = g_camera_frames;
      restored = !IsIconic(ov4::cad_main_window());
      background_after = ov4::render_window_flags().background;
      _OV3_DOCUMENT* d = host_get_current_doc();
      stray_trace = __atomic_load_n(&d->raytrace_thread, __ATOMIC_ACQUIRE) != 0;
      if (stray_trace) ov_pause_raytracing(d, ov4::control_window_handle());  // else the close waits for it
      ovw::script_click(IDCANCEL);
    });
  }), 0);
  UnhookWindowsHookEx(hook);
  ASSERT_GE(g_elapsed.size(), 3u);  // the page's own timer may have ticked as well
  for (size_t i = 0; i < g_elapsed.size(); ++i) {
    WCHAR second[16];
    u16snprintf(second, 16, u"00:00:%.2i", int(i + 1));
    EXPECT_EQ(g_elapsed[i], second);
  }
  EXPECT_TRUE(background_seen);
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(restored);
  EXPECT_EQ(background_after, 0);
  EXPECT_FALSE(stray_trace);
  // Frames 0-3 written; frame 4's camera asked for the exposure and no more.
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(probe(ov_test::host("animwin/tour.avi"), "stream=nb_read_frames"), "4\n");
}

// The model is loaded again before the window opens when none is loaded, when its geometry or its
// lights are marked for loading, or when the whole model is to be reloaded (that setting then
// cleared); a loaded model with nothing marked is used as it is. A reload starts the radiosity
// steps again, which shows it happened.
TEST_F(AnimationWindow, TheModelIsReloadedWhenMarkedOrMissing) {
  constexpr int kLoaded = 0x1, kGeometry = 0x4, kLights = 0x40;
  struct Case {
    int clear, set, whole;
    bool reloads;
  } cases[] = {
      {0, 0, 0, false}, {kLoaded, 0, 0, true}, {0, kGeometry, 0, true}, {0, kLights, 0, true}, {0, 0, 1, true},
  };
  for (const Case& c : cases) {
    static const Case* now;
    now = &c;
    EXPECT_EQ(open_tour([] {
      _OV3_DOCUMENT* d = host_get_current_doc();
      d->radiosity_steps = 5;
      ov_document_set_flags(d, now->clear, false);
      ov_document_set_flags(d, now->set, true);
      ac_rt_reload_whole_model() = now->whole;
    }), 0);  // no steps: the window is cancelled at once
    const std::string label = "clear " + std::to_string(c.clear) + " set " + std::to_string(c.set) +
                              " whole " + std::to_string(c.whole);
    EXPECT_EQ(doc->radiosity_steps, c.reloads ? 0 : 5) << label;
    EXPECT_EQ(ov_document_flags(doc) & (kLoaded | kGeometry | kLights), kLoaded) << label;
    EXPECT_EQ(ac_rt_reload_whole_model(), 0) << label;
  }
}

// A model that cannot be loaded (nothing on a shown layer) keeps the window closed: no animation
// read, the result 0 and the whole-model setting as it was.
TEST_F(AnimationWindow, AModelThatCannotLoadKeepsTheWindowClosed) {
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  for (const char16_t* name : {u"0", u"Box", u"Floor"}) {
    AcDbSymbolTableRecord* layer = nullptr;
    ASSERT_EQ(layers->getAt(name, layer, AcDb::kForWrite), Acad::eOk) << std::string(name, name + 1);
    static_cast<AcDbLayerTableRecord*>(layer)->setIsOff(true);
    layer->close();
  }
  layers->close();
  EXPECT_EQ(open_tour([] { ac_rt_reload_whole_model() = 1; }, false), 0);
  EXPECT_TRUE(g_camera_frames.empty());
  EXPECT_EQ(ac_rt_reload_whole_model(), 1);
  ac_rt_reload_whole_model() = 0;
}

// The exposure key frame: the start of the last keyed segment from the second on that starts at or
// before the frame; names of frames and of the AVI file.
TEST(AnimationFrames, KeyFramesAndFileNames) {
  _OV3_ANIMATION* a = ac_new_animation();
  const int frames[4] = {10, 5, 5, 5};
  const uint32_t keys[4] = {1, 0, 4, 2};
  _OV3_ANIMATION_SEGMENT** tail = &a->segments;
  for (int i = 0; i < 4; ++i) {
    _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(a, 1, 0);
    s->frames = frames[i];
    s->flags = keys[i];
    *tail = s;
    tail = &s->next;
  }
  struct Case {
    int frame, key;
  } cases[] = {{0, 0}, {9, 0}, {14, 0}, {15, 15}, {19, 15}, {20, 20}, {24, 20}};
  for (const Case& c : cases) EXPECT_EQ(ac_exposure_key_frame(a, c.frame), c.key) << c.frame;
  a->segments->next->next->flags = 0, a->segments->next->next->next->flags = 0;
  EXPECT_EQ(ac_exposure_key_frame(a, 24), 0);

  lstrcpynW(a->output_name, u"C:\\frames\\Walk.avi", 256);
  lstrcpynW(a->image_format, u"TGA", 16);
  a->number_width = 5;
  std::filesystem::create_directories(ov_test::host("frames"));
  EXPECT_EQ(ac_animation_frame_file(a, 12), u"C:\\frames\\Walk00012.TGA");
  a->number_width = 2;
  EXPECT_EQ(ac_animation_frame_file(a, 123), u"C:\\frames\\Walk123.TGA");
  EXPECT_EQ(ac_animation_avi_path(a), u"C:\\frames\\walk.avi");
  ac_free_animation(a);
}

}  // namespace
