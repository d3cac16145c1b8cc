// Rendering a sun study: the frame range asked for, then the control window's loop callback runs
// the frames. Each frame sets the sun of its time, computes a radiosity solution first when the
// study asks for one, ray-traces the view and, once the trace has ended, writes the frame as a
// time-stamped image file or into the AVI file. The document's settings the study changes are kept
// aside at the start and put back at the end, whichever way it ends.
#include "ov4acad/sun_studies.h"

#include "control_menus.h"
#include "control_window.h"
#include "host_parts.h"
#include "radiosity_run.h"
#include "render_windows.h"
#include "rt_driver.h"

#include "ov3/avi.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3/render_view.h"
#include "ov3/sunsky_data.h"
#include "ov4acad/animation_window.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lights.h"
#include "ov4acad/scene_hooks.h"
#include "acdbads.h"
#include "ov4acad/units.h"

#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <string>

namespace {

constexpr int kRangeDialog = 199, kFirstEdit = 1494, kLastEdit = 1496;
constexpr int kStatusText = 5451;
constexpr int kClose = IDOK;
constexpr int kLightsChanged = 0x40, kDocumentChanged = 0x4;

// The document's values from before the run. A document setting that start or set_up_frame changes
// needs a field here and a line in both save_document and restore_document, or the study's value
// stays in the drawing.
struct Saved {
  int daylight, width, height, quality, raytrace_flags, reflections, refractions, render_method;
  int radiosity_steps, radiosity_steps_copy;
  double focal_distance, f_stop, jitter, raytrace_ambient, color_bleed;
  float brightness, contrast;  // of the ray-trace view, given back to both views
  int32_t sun_flags, sun_date, sun_time, sun_daylight_time;
  double sun_cloudiness;
};

struct Run {
  _OV3_SUN_STUDY* study = nullptr;
  // current is the next frame to trace, so the image still waiting to be written belongs to
  // current - 1. first and last are both included in the range.
  int current = 0, first = 0, last = 0;
  bool radiosity_done = false;  // the current frame's solution is computed
  bool pending = false;         // a frame's trace was started and its image not yet written
  std::atomic<bool> running{false};
  bool movie = false;
  Saved saved{};
  BITMAPINFOHEADER header{};
  ac_frame_bitmaps bitmaps{};
};
Run g;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }
HWND control() { return ov4::control_window_handle(); }
HWND page() { return ov4::current_page_window().load(); }

void save_document(_OV3_DOCUMENT* d, Saved& s) {
  s.daylight = d->daylight;
  s.width = d->image_width, s.height = d->image_height;
  s.quality = d->quality;
  s.raytrace_flags = d->raytrace_flags;
  s.reflections = d->reflection_bounces, s.refractions = d->refraction_bounces;
  s.render_method = d->render_method;
  s.radiosity_steps = d->radiosity_steps, s.radiosity_steps_copy = d->radiosity_steps_copy;
  s.focal_distance = d->focal_distance, s.f_stop = d->f_stop, s.jitter = d->jitter;
  s.raytrace_ambient = d->raytrace_ambient, s.color_bleed = d->color_bleed;
  s.brightness = d->views[1].brightness, s.contrast = d->views[1].contrast;
  // Without a sun record these fields keep whatever they held; restore_document makes the same
  // test and does not use them then.
  if (const _OV3_SUNSKY* sun = d->sunsky) {
    s.sun_flags = sun->flags, s.sun_date = sun->date, s.sun_time = sun->time;
    s.sun_daylight_time = sun->daylight_time, s.sun_cloudiness = sun->cloudiness;
  }
}

void restore_document(_OV3_DOCUMENT* d, const Saved& s) {
  if (_OV3_SUNSKY* sun = d->sunsky) {
    sun->flags = s.sun_flags, sun->date = s.sun_date, sun->time = s.sun_time;
    sun->daylight_time = s.sun_daylight_time, sun->cloudiness = s.sun_cloudiness;
  }
  d->daylight = s.daylight;
  d->image_width = s.width, d->image_height = s.height;
  d->quality = s.quality;
  // The anti-aliasing values are derived from the quality, so they are worked out again once the
  // old quality is back.
  set_aa_params_from_quality(d);
  d->raytrace_flags = s.raytrace_flags;
  d->focal_distance = s.focal_distance, d->f_stop = s.f_stop, d->jitter = s.jitter;
  d->reflection_bounces = s.reflections, d->refraction_bounces = s.refractions;
  d->raytrace_ambient = s.raytrace_ambient;
  d->render_method = s.render_method;
  d->color_bleed = s.color_bleed;
  d->radiosity_steps = s.radiosity_steps, d->radiosity_steps_copy = s.radiosity_steps_copy;
  ov_begin_view_changes();
  for (int i = 0; i < 2; ++i) d->views[i].brightness = s.brightness, d->views[i].contrast = s.contrast;
  ov_end_view_changes();
  // The sun computed again from the times put back.
  if (d->sunsky) ac_set_sun_and_sky(d);
}

// The study's folder and stem: the output name's drive and folder (or the output folder rule's) and
// its stem.
std::u16string lower(std::u16string t) {
  // Changes A to Z and leaves every other character alone, accented capitals included.
  for (char16_t& c : t)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return t;
}

// Opens the AVI file and makes the frame bitmaps in the format that ov_init_avi put into the
// header. If the bitmaps fail, the file is closed again, so a false result leaves nothing open.
bool open_movie(_OV3_DOCUMENT* d, _OV3_SUN_STUDY* s) {
  const ov4::AutosavePath split = ov4::split_autosave_path(s->base_file);
  // The folder keeps its letter case (files are found by exact name here); the stem is lower case.
  const std::u16string path = ov4::output_folder(split) + lower(split.base) + u".avi";
  DWORD codec = s->compressor;
  int fps = s->frames_per_second, quality = s->video_quality;
  // The size comes from the document, so the caller must have set the study's size there already.
  // Frames 5 to 9 give a count of 5.
  const int opened = ov_init_avi(path.c_str(), SIZE{d->image_width, d->image_height}, g.last - g.first + 1, &g.header,
                                 control(), &codec, fps, &quality);
  // Compressor and quality were passed by address, and what comes back is kept in the study even
  // when opening failed.
  s->compressor = codec, s->video_quality = quality;
  if (!opened) return false;
  if (!ac_make_frame_bitmaps(g.header, g.bitmaps)) {
    ov_close_avi();
    return false;
  }
  return true;
}

// The common way out for a finished, stopped or failed run. Window and document are tested
// separately, as either can be gone by then. A frame still pending is dropped, not written.
void end_study() {
  _OV3_DOCUMENT* d = doc();
  HWND window = control();
  if (window) EnableWindow(GetDlgItem(window, kClose), TRUE);
  if (d) {
    restore_document(d, g.saved);
    ov_document_set_flags(d, kDocumentChanged, true);
    host_set_main_menu(d, 0);
  }
  if (g.movie) {
    ov_close_avi();
    ac_free_frame_bitmaps(g.bitmaps);
  }
  g.movie = false;
  ac_set_status_prefix(nullptr);
  // Reads render_method after restore_document, so the tabs return to the method that was set
  // before the study.
  if (window && d) ac_build_method_tabs(window, 0, d->render_method);
  ov4::render_window_flags().callback_active = 0;
  ac_loop_callback& record = ov4::loop_callback_record();
  // The record is cleared just when it still names this sequence, so another callback installed
  // meanwhile keeps its place.
  if (record.callback == ac_sun_study_sequence) record = ac_loop_callback{};
  ac_clear_viewport_image();
  g.running = false;
  g.pending = false;
}

void show_status(const _OV3_SUN_STUDY* s, int frame) {
  int day = 0, minutes = 0;
  ac_sun_study_frame_time(s, frame, &day, &minutes);
  WCHAR text[256];
  if (s->kind == 2) {
    int month = 0, dom = 0;
    ov_DayOfYearToMonthDay(day + 1, &month, &dom);
    u16snprintf(text, 256, u"%s %i:%i   %.2i:%.2i   ", ac_text(kStatusText), frame, g.last, month, dom);
  } else {
    u16snprintf(text, 256, u"%s %i:%i  %.2i:%.2i   ", ac_text(kStatusText), frame, g.last, minutes / 60, minutes % 60);
  }
  ac_set_status_prefix(text);
  host_status_message(u"");
}

// Puts the sun at the frame's time. The fields must be set before ac_set_sun_and_sky, which takes
// them over into the document's lighting. In a radiosity study this runs twice per frame, before
// the solution and before the trace, with the same values.
void set_up_frame(_OV3_DOCUMENT* d, const _OV3_SUN_STUDY* s, int frame) {
  int day = 0, minutes = 0;
  ac_sun_study_frame_time(s, frame, &day, &minutes);
  if (_OV3_SUNSKY* sun = d->sunsky) {
    sun->flags &= ~0x1;
    sun->cloudiness = s->fraction;
    sun->date = day;
    sun->time = minutes;
    sun->daylight_time = (s->flags & AC_STUDY_DAYLIGHT_SAVING) ? 1 : 0;
  }
  d->daylight = s->sky_mode == 1 ? 1 : 3;
  ac_set_sun_and_sky(d);
  ov_document_set_flags(d, kLightsChanged, true);
}

int image_format(const WCHAR* type) {
  const std::u16string t = lower(type);
  // Compares in lower case, so "TIF" and "tif" both give 4. Any name not listed, "JPG" among them,
  // gives 1.
  return t == u"tif" ? 4 : t == u"tga" ? 3 : t == u"bmp" ? 2 : 1;
}

void write_frame(_OV3_DOCUMENT* d, const _OV3_SUN_STUDY* s, int frame) {
  if (g.movie) {
    // AVI frames count from 0 whatever the range. The two bitmaps take turns, so the other one
    // still holds the previous frame: with first 5, frame 7 has index 2 and is drawn into bitmap
    // 0, while bitmap 1 holds frame 6.
    const int index = frame - g.first;
    BYTE* bits = g.bitmaps.bits[index & 1];
    ac_draw_frame_bits(&d->views[1], g.header, bits);
    ov_write_avi_frame(index, &g.header, bits, g.bitmaps.bits[(index & 1) ^ 1], s->video_quality);
    return;
  }
  WCHAR name[600];
  ac_sun_study_frame_name(s, frame, name, 600);
  ac_autosave_image(name, image_format(s->image_format), 1);
}

int start(ac_loop_callback* record, _OV3_SUN_STUDY* s) {
  _OV3_DOCUMENT* d = doc();
  if (!d || !s) return 0;
  // Just the pointer is kept, so the record has to stay allocated until the run ends.
  g.study = s;
  // Must come before the first change to the document, or the study's own values would be saved as
  // the old ones.
  save_document(d, g.saved);
  g.movie = !(s->flags & AC_STUDY_IMAGE_FILES);
  const int32_t* size = g.movie ? s->second_size : s->image_size;
  d->image_width = size[0], d->image_height = size[1];
  if (g.movie && !open_movie(d, s)) {
    // Up to here the size is all that has changed in the document, so putting it back is enough
    // and end_study is not needed.
    d->image_width = g.saved.width, d->image_height = g.saved.height;
    g.movie = false;
    ov4::render_window_flags().callback_active = 0;
    return 0;
  }
  g.running = true;
  d->render_method = (s->flags & AC_STUDY_RADIOSITY) ? 1 : 0;
  d->quality = s->rt_quality;
  set_aa_params_from_quality(d);
  d->raytrace_flags = s->rt_flags & ~0x2000;
  d->focal_distance = s->rt_focal_distance, d->f_stop = s->rt_f_stop, d->jitter = s->rt_noise;
  d->reflection_bounces = s->rt_reflections, d->refraction_bounces = s->rt_refractions;
  ov_begin_view_changes();
  for (int i = 0; i < 2; ++i) d->views[i].brightness = s->exposure[0], d->views[i].contrast = s->exposure[1];
  ov_end_view_changes();
  d->raytrace_ambient = s->exposure[2];
  d->color_bleed = s->colour_bleed;
  d->radiosity_steps = d->radiosity_steps_copy = s->radiosity_steps;
  g.current = g.first;
  g.radiosity_done = g.pending = false;
  // The close button stays off during the run; end_study turns it on again.
  if (HWND window = control()) EnableWindow(GetDlgItem(window, kClose), FALSE);
  // Goes straight on as a step event, so the first frame starts within this same call.
  record->event = 2;
  return ac_sun_study_sequence(record);
}

// The range dialog's values, bound to its edits.
int g_range_frames = 1;
int g_first_ids[2] = {kFirstEdit, 0};
int g_last_ids[2] = {kLastEdit, 0};

INT_PTR CALLBACK range_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Each edit limits the other: first runs from 0 to last, and last from first to the final frame.
  // With 24 frames last can be at most 23, and the range cannot become empty.
  if (integer_msg_handler(dialog, message, wparam, lparam, g_first_ids, &g.first, 0, g.last) ||
      integer_msg_handler(dialog, message, wparam, lparam, g_last_ids, &g.last, g.first, g_range_frames - 1))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ov_center_window(dialog);
      ov_init_window_text(dialog, ov4::string_table());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) EndDialog(dialog, 1);
      else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// Frame 0 has the start values and each frame adds one step, in 64 bits so that a large product
// does not overflow. With start 480 and step 30, frame 4 is at 600 (10:00) and frame 32 wraps to 0
// on the same date. With date 350 and a step of 10 days, frame 2 falls on day 5, January 6.
void ac_sun_study_frame_time(const _OV3_SUN_STUDY* s, int frame, int* day, int* minutes) {
  if (s->kind == 2) {
    // Modulo 365: December 31 is a day of the study, and the days after it start again at January 1.
    *day = int((int64_t(s->date) + int64_t(frame) * s->day_step) % 365);
    *minutes = s->end;
  } else {
    *minutes = int((int64_t(s->start) + int64_t(frame) * s->time_step) % 1440);
    *day = s->date;
  }
}

// The stamp is hour and minute for a day's study, month and day for a year's: stem "tower" at
// 10:00 gives "tower_1000". No extension is added. The stamp depends on the time alone, so at 60
// minutes a step frames 0 and 24 get the same name.
void ac_sun_study_frame_name(const _OV3_SUN_STUDY* s, int frame, WCHAR* name, int capacity) {
  int day = 0, minutes = 0;
  ac_sun_study_frame_time(s, frame, &day, &minutes);
  int a = minutes / 60, b = minutes % 60;
  if (s->kind == 2) ov_DayOfYearToMonthDay(day + 1, &a, &b);
  const ov4::AutosavePath split = ov4::split_autosave_path(s->base_file);
  u16snprintf(name, capacity, u"%s%s_%.2i%.2i", split.folder.c_str(), split.base.c_str(), a, b);
}

int ac_sun_study_running(void) { return g.running ? 1 : 0; }

// Event 1 starts the run, 2 takes it one step further and 3 ends it. A step returns 1 when it has
// started a computation and 0 when the run is over. Each frame takes one step for its trace, plus
// one before it with radiosity, and its image is written at the beginning of the step after the
// trace.
int ac_sun_study_sequence(ac_loop_callback* record) {
  _OV3_SUN_STUDY* s = static_cast<_OV3_SUN_STUDY*>(record->settings);
  if (record->event == 1) return start(record, s);
  if (record->event == 3) {
    // The test makes a repeated end event harmless: the settings are not put back twice.
    if (g.running) end_study();
    return 0;
  }
  if (record->event != 2) return 1;
  _OV3_DOCUMENT* d = doc();
  if (!d || !g.running) {
    if (g.running) end_study();
    return 0;
  }
  s = g.study;
  // Must come before the end test and before the next trace. Otherwise the last frame would go
  // unwritten and the others would be overwritten in the view.
  if (g.pending) {
    write_frame(d, s, g.current - 1);
    g.pending = false;
  }
  // With last at 9, the step that starts frame 9 leaves current at 10. The next step writes frame
  // 9 and then ends here.
  if (g.current > g.last) {
    end_study();
    return 0;
  }
  show_status(s, g.current);
  set_up_frame(d, s, g.current);
  if ((s->flags & AC_STUDY_RADIOSITY) && !g.radiosity_done) {
    ac_build_method_tabs(control(), 0, 1);
    ac_open_method_page(control(), 1, 1);
    g.radiosity_done = true;
    // current has not moved, so the next step comes back to the same frame, finds radiosity_done
    // set and goes on to the trace.
    if (ac_start_radiosity(page())) return 1;
    end_study();
    return 0;
  }
  // Cleared for the next frame, whose different sun needs a solution of its own.
  g.radiosity_done = false;
  ac_open_method_page(control(), d->render_method == 1 ? 2 : 1, d->render_method);
  if (!ac_start_raytrace(page(), 0)) {
    end_study();
    return 0;
  }
  // Counted after the trace has started, which is what makes current - 1 the frame to write.
  ++g.current;
  g.pending = true;
  return 1;
}

// Asks for the range, installs the sequence as the loop callback and makes the first call itself.
// A run in progress is refused before g.first and g.last are touched, since that run is using
// them.
int ac_render_sun_study(_OV3_SUN_STUDY* study) {
  if (!study || g.running) return 0;
  // A count of 0 or less is treated as one frame. The range has to be set before the dialog opens,
  // because its edits are bound to these variables.
  g_range_frames = study->frame_count > 0 ? study->frame_count : 1;
  g.first = 0;
  g.last = g_range_frames - 1;
  if (DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kRangeDialog), control(), range_proc, 0) != 1) return 0;
  ac_loop_callback& record = ov4::loop_callback_record();
  record.event = 1;
  record.settings = study;
  record.callback = ac_sun_study_sequence;
  ov4::render_window_flags().callback_active = 1;
  return ac_sun_study_sequence(&record);
}

// Makes a record with default values, or null when memory runs out. The caller owns it and
// releases it with ov_free, as free_studies does.
_OV3_SUN_STUDY* ac_make_sun_study(const WCHAR* name) {
  auto* s = static_cast<_OV3_SUN_STUDY*>(ov_calloc(1, sizeof(_OV3_SUN_STUDY)));
  if (!s) return nullptr;
  // The stored keys' reader gives every default, the document's settings among them.
  resbuf* none = acutBuildList(RTDXF0, u"INSERT", RTNONE);
  // The list holds an entity name and no study keys, so the reader falls back on its defaults. The
  // values assigned below must come after this call to take effect.
  ov4::read_sun_study(none, s);
  acutRelRb(none);
  lstrcpynW(s->name, name ? name : u"", 256);
  lstrcpynW(s->base_file, name ? name : u"", 256);
  lstrcpynW(s->output_kind, u"AVI", 256);
  lstrcpynW(s->image_format, u"JPG", 256);
  s->flags = AC_STUDY_IMAGE_FILES | AC_STUDY_DAYLIGHT_SAVING;
  s->image_size[0] = 640, s->image_size[1] = 480;
  // The second size is the one for movies, which a new study does not use until its output is
  // switched from image files.
  s->second_size[0] = 320, s->second_size[1] = 240;
  s->exposure[0] = 0, s->exposure[1] = 0.5f, s->exposure[2] = 0.8f;
  if (_OV3_DOCUMENT* d = doc()) {
    // A new study takes over the date of the document's sun; without a document or a sun the
    // reader's default stays.
    if (d->sunsky) s->date = d->sunsky->date;
    s->radiosity_steps = d->radiosity_steps;
  }
  return s;
}
