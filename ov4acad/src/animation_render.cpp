// The frames of an animation ray-traced one after another on the control loop's callback: the run
// set up (event 1), each finished frame written into the AVI file or a numbered image file and the
// next one started (event 2), and the end of the run on every path (the last frame, Stop, a start
// that failed). The progress page (2252) shows the frame and the times. Everything here runs on the
// render windows' thread; the frames' traces run on the core's threads.
#include "ov4acad/animation_window.h"

#include "control_menus.h"
#include "host_parts.h"
#include "render_windows.h"
#include "rt_driver.h"
#include "rt_run.h"

#include "ov3/avi.h"
#include "ov3/dialogs.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_file.h"
#include "ov3/pixel_cache.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"
#include "ov3/tone.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"

#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <cstring>
#include <string>

namespace {

constexpr int kBar = 1236, kCounter = 1408, kRemaining = 1235, kElapsed = 1214, kStop = 1421, kBackground = 1422;
constexpr int kCompressorText = 1538;
constexpr int kProgressTemplate = 2252;  // 252 is the lighting information page
constexpr UINT_PTR kTimer = 1;
constexpr int kStopCommand = 3;
constexpr int kRayTraceView = 1;
constexpr int kUnwrittenText = 2294;

struct Run {
  _OV3_ANIMATION* anim = nullptr;
  HWND window = nullptr;  // the animation window
  HWND page = nullptr;    // the progress page
  _OV3_PROGRESS_BAR bar{};
  int elapsed = 0;
  int frames = 0;  // frames written since the run started
  int last_pass_value = -1;
  bool started = false;
  // From the run's set-up to its end. Measuring the exposure and starting a trace hand out this
  // thread's messages while they wait, so Stop can end the run in the middle of either.
  bool live = false;
  bool avi_open = false;
  BITMAPINFOHEADER header{};
  ac_frame_bitmaps bitmaps{};
  _OV3_IMAGE_FILE image{};
};
Run g;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

bool segment_start(const _OV3_ANIMATION* a, int frame) {
  int first = 0;
  for (const _OV3_ANIMATION_SEGMENT* s = a->segments; s; s = s->next) {
    if (first == frame) return true;
    first += s->frames;
  }
  return frame == 0;
}

// The exposure measured on the frame's view in the ray-trace view; the frames after it keep it.
void calibrate(_OV3_DOCUMENT* d, int frame) {
  const int current = g.anim->current_frame;
  g.anim->current_frame = frame;
  if (ac_host_request(904, g.anim)) {
    _OV3_RENDER_VIEW& v = d->views[kRayTraceView];
    ov_begin_view_changes();
    ac_place_frame_camera(d, &v, g.anim);
    ov_end_view_changes();
    ov_build_screen_frustum(d, &v);
    ov_init_raytrace(d, &v);
    ov_set_rt_world_log_avg_luminance(d, &v);
    ov_set_raytrace_tone_operator(&v);
  }
  g.anim->current_frame = current;
}

void set_time(int id, int seconds) {
  WCHAR text[16];
  ov_format_time(seconds, text);
  SetDlgItemTextW(g.page, id, text);
}

void show_progress() {
  const _OV3_ANIMATION* a = g.anim;
  const int count = a->run_last - a->run_first + 1;
  g.bar.fraction = count > 0 ? double(a->current_frame - a->run_first) / count : 0;
  u16snprintf(g.bar.text, 64, u"%i%%", int(g.bar.fraction * 100.0));
  if (g.bar.window) ov_set_progress_bar(g.bar.window, &g.bar, nullptr);
  WCHAR counter[64];
  u16snprintf(counter, 64, u"%i (%i:%i)", a->current_frame, a->current_frame - a->run_first + 1, count);
  SetDlgItemTextW(g.page, kCounter, counter);
  if (g.bar.fraction != 0) set_time(kRemaining, int(g.elapsed / g.bar.fraction - g.elapsed));
}

// Ends the run: the core's switches back, the file closed, the window back, the page gone.
void end_run(bool stopped) {
  ov_rt_skip_preprocess(0);
  ov_disable_raytrace_display(0);
  ac_clear_viewport_image();
  if (g.avi_open && (stopped || !(g.anim->output_flags & kAnimImageFiles))) ov_close_avi();
  g.avi_open = false;
  ac_free_frame_bitmaps(g.bitmaps);
  g.started = false;
  g.live = false;
  if (g.window && IsWindow(g.window)) {
    ShowWindow(g.window, SW_SHOW);
    SetForegroundWindow(g.window);
  }
  if (g.page && IsWindow(g.page)) DestroyWindow(g.page);
  g.page = nullptr;
  host_set_main_menu(doc(), 0);
  ov4::render_window_flags().callback_active = 0;
  // The record stays installed no longer: the next control loop must not start this run again.
  ac_loop_callback& record = ov4::loop_callback_record();
  if (record.callback == ac_animation_render_callback) record = ac_loop_callback{};
}

// Starts the current frame's trace; false when it could not start or the run was stopped
// meanwhile (the run is then ended, and a trace that started for it stopped).
bool start_frame(_OV3_DOCUMENT* d) {
  if (!g.live) return false;
  if (ac_host_request(904, g.anim)) {
    ov_begin_view_changes();
    ac_place_frame_camera(d, &d->views[0], g.anim);
    ov_end_view_changes();
  }
  show_progress();
  if (ac_start_raytrace(g.page, 0)) {
    if (g.live) return true;
    if (__atomic_load_n(&d->raytrace_thread, __ATOMIC_ACQUIRE)) ov_pause_raytracing(d, ov4::control_window_handle());
    return false;
  }
  if (g.live) end_run(true);
  return false;
}

void draw_frame(_OV3_RENDER_VIEW* view, BYTE* bits) { ac_draw_frame_bits(view, g.header, bits); }

}  // namespace

// The ray-trace view's image drawn into the bitmap, centred at its own size.
void ac_draw_frame_bits(_OV3_RENDER_VIEW* view, const BITMAPINFOHEADER& header, BYTE* bits) {
  if (!view->image || !view->image->pixels) return;
  _OV3_IMAGE_DISPLAY walk{};
  walk.source = view->image->pixels;
  walk.bits = bits;
  walk.image_width = view->image->width;
  walk.image_height = view->image->height;
  walk.display_width = header.biWidth;
  walk.display_height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  walk.center[0] = walk.center[1] = 0.5;
  walk.magnification = walk.inverse_magnification = 1.0;
  walk.source_steps[0] = 1, walk.source_steps[1] = 2, walk.source_steps[2] = 4;
  walk.replicate_counter[0] = walk.replicate_counter[1] = 1;
  walk.next_pixel = next_raytrace_pixel;
  walk.set_scanline = set_raytrace_scanline;
  walk.get_pixel = get_raytrace_pixel;
  walk.black_pixel = raytrace_black_pixel;
  walk.dest_bytes = 3;
  walk.view = view;
  walk.dib_depth = 24;
  walk.dib_row_length = (walk.display_width * 3 + 3) & ~3;
  ov_display_image(&walk);
}

namespace {

void set_up_images(_OV3_DOCUMENT* d) {
  g.image = _OV3_IMAGE_FILE{};
  WCHAR extension[16];
  lstrcpynW(extension, g.anim->image_format, 16);
  if (!ov_get_bitmap_format_by_ext(extension, &g.image)) ov_init_bitmap_format(OV3_FORMAT_TARGA, &g.image);
  g.image.view = &d->views[kRayTraceView];
  g.image.width = g.anim->width, g.image.height = g.anim->height;
  // The option word and the factor the image writers take for a rendering's frames (the factor is
  // a real 1.0 where the platform's record holds a real; ours holds an int there).
  g.image.jpeg_compression = 5;
  g.image.unused_a = 1;
}

int start_run(HWND page, _OV3_ANIMATION* a) {
  _OV3_DOCUMENT* d = doc();
  if (!d || !a) return 0;
  g.anim = a;
  g.live = true;
  ov_invalidate_screen_frustum(d);
  ov_begin_view_changes();
  d->image_width = a->width, d->image_height = a->height;
  d->quality = a->quality;
  set_aa_params_from_quality(d);
  d->raytrace_flags = a->rt_flags;
  d->focal_distance = a->focal_distance, d->f_stop = a->f_stop, d->jitter = a->jitter;
  d->reflection_bounces = a->reflections, d->refraction_bounces = a->refractions;
  d->raytrace_ambient = a->ambient;
  for (int i = 0; i < 2; ++i) {
    d->views[i].brightness = float(a->brightness);
    d->views[i].contrast = float(a->contrast);
    d->views[i].indirect = float(a->indirect);
  }
  ov_end_view_changes();
  d->frame = 0;
  if (a->output_flags & kAnimNoDisplay) ov_disable_raytrace_display(1);
  g.bar = _OV3_PROGRESS_BAR{};
  u16snprintf(g.bar.text, 64, u"%i%%", 0);
  g.bar.window = GetDlgItem(page, kBar);
  ov_init_progress_bar(&g.bar);

  const int total = ac_animation_total_frames(a);
  const ac_animation_range& range = ac_animation_render_range();
  if (range.choice == 0) {
    a->run_first = a->current_frame = 0;
    a->run_last = total - 1;
  } else {
    a->run_first = range.first;
    a->current_frame = range.first > 0 ? range.first : 0;
    a->run_last = range.last < total - 1 ? range.last : total - 1;
  }
  a->run_count = a->run_first;

  if (a->output_flags & kAnimImageFiles) {
    set_up_images(d);
  } else {
    const std::u16string path = ac_animation_avi_path(a);
    if (!ac_confirm_overwrite(g.window, path.c_str())) return end_run(false), 0;
    DWORD handler = a->compressor;
    int quality = a->compressor_quality;
    // The header counts the frames of the range, which is what the run writes.
    const int opened = ov_init_avi(path.c_str(), SIZE{d->image_width, d->image_height}, a->run_last - a->run_first + 1,
                                   &g.header, ov4::control_window_handle(), &handler, a->fps, &quality);
    a->compressor = handler, a->compressor_quality = quality;
    if (!opened) return end_run(false), 0;
    g.avi_open = true;
    if (!ac_make_frame_bitmaps(g.header, g.bitmaps)) return end_run(true), 0;
  }
  if (!start_full_raytrace_ex(page, 0, 1)) return g.live ? (end_run(true), 0) : 0;
  if (!(a->output_flags & kAnimNoCalibration) && g.live) {
    calibrate(d, ac_exposure_key_frame(a, a->current_frame));
    if (g.live) ov_rt_skip_preprocess(1);
  }
  if (!g.live) return 0;
  g.started = true;
  return start_frame(d) ? 1 : 0;
}

// A frame's trace has ended: the frame written, the next one started. 0 when the run stopped on
// an unwritten frame.
int next_frame() {
  _OV3_DOCUMENT* d = doc();
  _OV3_ANIMATION* a = g.anim;
  if (!d || !a || !g.started) return 0;
  ++d->frame;
  _OV3_RENDER_VIEW* view = &d->views[kRayTraceView];
  if (a->output_flags & kAnimImageFiles) {
    const std::u16string file = ac_animation_frame_file(a, a->current_frame);
    lstrcpynW(g.image.path, file.c_str(), OV3_IMAGE_PATH_CHARS);
    g.image.view = view;
    if (ov_write_raytrace_image(&g.image) <= 0) {
      // The frames after it would be lost the same way: the run stops and says which file.
      HWND owner = g.window;
      end_run(true);
      WCHAR text[600];
      const WCHAR* format = ac_text(kUnwrittenText);
      u16snprintf(text, 600, format && format[0] ? format : u"%s", file.c_str());
      MessageBoxW(owner, text, ac_text(2190), MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
  } else {
    const int index = a->run_count - a->run_first;
    BYTE* bits = g.bitmaps.bits[index & 1];
    draw_frame(view, bits);
    ov_write_avi_frame(index, &g.header, bits, g.bitmaps.bits[(index & 1) ^ 1], a->compressor_quality);
  }
  ++a->current_frame;
  ++a->run_count;
  ++g.frames;
  if (a->current_frame > a->run_last) {
    end_run(false);
    return 1;
  }
  if (!(a->output_flags & kAnimNoCalibration) && segment_start(a, a->current_frame)) calibrate(d, a->current_frame);
  return start_frame(d) ? 1 : 0;
}

void timer_tick() {
  if (!g.started) return;
  _OV3_DOCUMENT* d = doc();
  const ov4::RtProgress progress = ov4::rt_progress(d);
  const int value = int(progress.pass_value);
  if (value == 0 || value != g.last_pass_value) {
    WCHAR line[256];
    const WCHAR* format = ac_text(5502);
    u16snprintf(line, 250, format && format[0] ? format : u"%i %i %i", progress.pass,
                d && (d->raytrace_flags & 0x1000) ? 2 : 3, value);
    host_status_message(line);
    g.last_pass_value = value;
  }
  set_time(kElapsed, ++g.elapsed);
}

void init_page(HWND page) {
  g.page = page;
  ov_init_window_text(page, ov4::string_table());
  if (g.window) {
    RECT w{}, r{};
    GetWindowRect(g.window, &w);
    GetWindowRect(page, &r);
    MoveWindow(page, w.right, w.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  g.elapsed = 0;
  g.last_pass_value = -1;
  SetTimer(page, kTimer, 1000, nullptr);
  if (g.window) ShowWindow(g.window, SW_HIDE);
}

INT_PTR CALLBACK progress_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ov_progress_bar_message_handler(page, message, wparam, lparam, kBar)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      init_page(page);
      return TRUE;
    case WM_TIMER:
      if (wparam == kTimer) timer_tick();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kStop) {
        ov4::RenderWindowFlags& f = ov4::render_window_flags();
        if (f.background) {
          ShowWindow(ov4::cad_main_window(), SW_RESTORE);
          f.background = 0;
          EnableWindow(GetDlgItem(page, kBackground), TRUE);
        }
        if (HWND control = ov4::control_window_handle()) PostMessageW(control, WM_COMMAND, kStopCommand, 0);
      } else if (LOWORD(wparam) == kBackground) {
        ov4::render_window_flags().background = 1;
        ShowWindow(ov4::cad_main_window(), SW_MINIMIZE);
        EnableWindow(GetDlgItem(page, kBackground), FALSE);
      }
      return TRUE;
    case WM_DESTROY:
      KillTimer(page, kTimer);
      if (g.bar.window && GetParent(g.bar.window) == page) g.bar.window = nullptr;
      return FALSE;
  }
  return FALSE;
}

std::u16string lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

}  // namespace

std::u16string ac_animation_avi_path(const _OV3_ANIMATION* animation) {
  const ov4::AutosavePath split = ov4::split_autosave_path(animation->output_name);
  return ov4::output_folder(split) + lower(split.base) + u".avi";
}

std::u16string ac_animation_frame_file(const _OV3_ANIMATION* animation, int frame) {
  const ov4::AutosavePath split = ov4::split_autosave_path(animation->output_name);
  WCHAR format[16], number[32];
  u16snprintf(format, 16, u"%%.%ii", animation->number_width);
  u16snprintf(number, 32, format, frame);
  return ov4::output_folder(split) + split.base + number + u"." + animation->image_format;
}

int ac_exposure_key_frame(const _OV3_ANIMATION* animation, int frame) {
  int key = 0, first = 0, index = 0;
  for (const _OV3_ANIMATION_SEGMENT* s = animation->segments; s && first <= frame; s = s->next, ++index) {
    if (index > 0 && (s->flags & kSegExposureKey)) key = first;
    first += s->frames;
  }
  return key;
}

void ac_animation_timing(int* frames, int* seconds) {
  if (frames) *frames = g.frames;
  if (seconds) *seconds = g.elapsed;
}

int ac_render_animation(HWND window, _OV3_ANIMATION* animation) {
  g = Run{};
  g.window = window;
  g.anim = animation;
  CreateDialogParamW(ov4::resource_module(), MAKEINTRESOURCEW(kProgressTemplate), window, progress_proc, 0);
  ac_loop_callback& record = ov4::loop_callback_record();
  record.event = 1;
  record.settings = animation;
  record.callback = ac_animation_render_callback;
  ov4::render_window_flags().callback_active = 1;
  ac_animation_render_callback(&record);
  WCHAR text[160] = u"";
  ac_format_compressor_text(animation, text);
  if (window) SetDlgItemTextW(window, kCompressorText, text);
  return 1;
}

int ac_animation_render_callback(ac_loop_callback* record) {
  if (!record) return 0;
  switch (record->event) {
    case 1:
      return start_run(g.page, static_cast<_OV3_ANIMATION*>(record->settings));
    case 2:
      return next_frame();
    case 3:
      if (g.anim) end_run(true);
      return 1;
  }
  return 1;
}
