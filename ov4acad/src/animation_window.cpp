// The animation window (189): the render document set up for one animation while the window is
// open and put back when it closes, the frame shown and stepped, playback and recording on a thread
// of their own, the output choices, and the buttons that edit the settings and render the frames.
// Only the playback thread and the window's own thread touch the state below; the words the two
// share are atomic, and the animation record is handed over through the thread's start and end.
#include "ov4acad/animation_window.h"

#include "control_menus.h"
#include "host_parts.h"
#include "render_windows.h"

#include "ov3/avi.h"
#include "ov3/control_handlers.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_file.h"
#include "ov3/memory.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/sys_calls.h"
#include "ov4acad/animation_dialogs.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"
#include "ov4acad/rt_settings.h"

#include <win32/commdlg.h>
#include <win32/files.h>
#include <win32/gdi.h>
#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Controls of the window (189) and the range dialog (199).
constexpr int kOutputName = 1497, kNoDisplay = 1502, kFirst = 1494, kLast = 1496, kAll = 1192, kRange = 1406,
              kFrame = 1482, kPrevious = 1491, kNext = 1492, kPlay = 1480, kRecord = 1481, kKind = 1485,
              kFormat = 1180, kDigitsLabel = 1501, kDigits = 1499, kDigitsSpin = 1500, kCompressor = 1538,
              kChoose = 1156, kRateLabel = 1503, kRate = 1504, kRateSpin = 1506, kRender = 1493, kSettings = 1018,
              kHelp = 9;
constexpr int kWindowTemplate = 189, kRangeTemplate = 199, kRenderMenu = 192, kHelpTopic = 1012;
constexpr int kPlayText = 2287, kStopText = 2289;
// Bits read from ov_document_flags by needs_reload; a clear kLoaded or either reload bit set can
// cause a model reload before the window opens.
constexpr int kLoaded = 0x1, kReloadGeometry = 0x4, kReloadLights = 0x40;
constexpr int kRtFlagsCleared = 0x2000 | 0x1000;
// Posted by the playback thread: the frame it shows now (wparam), and its end.
constexpr UINT kFrameShown = WM_APP + 40, kPlaybackEnded = WM_APP + 41;
// The order is the row order of the format list: set_up_output selects by this index and the
// kFormat handler copies the name back by it, so a new entry also means changing the 4 used in
// both places.
constexpr const WCHAR* kFormats[] = {u"TGA", u"BMP", u"JPG", u"TIF"};

// One instance serves every opening of the window, so ac_open_animation resets the words that
// could carry over from the previous run before it starts the dialog.
struct State {
  _OV3_ANIMATION* anim = nullptr;
  int total = 0;
  ac_animation_range range{};
  // Set by the window's thread before the playback thread is created, and cleared by the playback
  // thread once its recording has been closed. The window's controls and stop_and_join go by it.
  std::atomic<int> running{0};
  std::atomic<int> stop{0};
  std::atomic<int> recording{0};
  // First and last are inclusive frame numbers, while record_count is the zero-based position in
  // the AVI file. Recording frames 10 to 19 therefore writes positions 0 to 9.
  int record_first = 0, record_last = 0, record_count = 0;
  WCHAR record_file[256] = {};
  BITMAPINFOHEADER header{};
  ac_frame_bitmaps bitmaps{};
  int frame_width = 0, frame_height = 0, stride = 0;
  bool drop_down = false;
  HWND window = nullptr;
  HMENU menu = nullptr;
  std::thread thread;
};
State g;

_OV3_DOCUMENT* doc() { return host_get_current_doc(); }

void copy3(double* to, const double* from) { std::memcpy(to, from, 3 * sizeof(double)); }

// The record's size, quality and ray-trace values into the document (the caller holds the lock).
void apply_quality(_OV3_DOCUMENT* d, const _OV3_ANIMATION* a) {
  d->image_width = a->width, d->image_height = a->height;
  d->quality = a->quality;
  // Works from the quality just stored, so it has to follow that assignment; restore_document
  // keeps the same order.
  set_aa_params_from_quality(d);
  d->raytrace_flags = a->rt_flags;
  d->focal_distance = a->focal_distance, d->f_stop = a->f_stop, d->jitter = a->jitter;
  d->reflection_bounces = a->reflections, d->refraction_bounces = a->refractions;
}

// ---- The document while the window is open -----------------------------------------------------------

void set_up_document(_OV3_DOCUMENT* d, const _OV3_ANIMATION* a) {
  ov_begin_view_changes();
  apply_quality(d, a);
  d->raytrace_ambient = a->ambient;
  for (int i = 0; i < 2; ++i) {
    _OV3_RENDER_VIEW& t = d->views[i];
    t.brightness = float(a->brightness), t.contrast = float(a->contrast), t.indirect = float(a->indirect);
    t.tone_operator = a->tone_operator;
    t.tone_flags &= ~1;
  }
  _OV3_RENDER_VIEW& v = d->views[0];
  ac_place_frame_camera(d, &v, a);
  v.projection = d->views[1].projection = a->projection ? 3 : 2;
  // Height over width, so a 640 by 480 record gives 0.75. A width of zero or less falls back to
  // 1.0 instead of dividing by it.
  v.pixel_aspect = a->width > 0 ? double(a->height) / a->width : 1.0;
  // This must come after apply_quality, which overwrites the flags as a whole with the record's
  // own and could set these two bits again.
  d->raytrace_flags &= ~kRtFlagsCleared;
  ov_end_view_changes();
}

// Copies back chosen fields and not the whole structure: the saved copy predates any reload done
// on opening, so a full copy would bring back stale contents along with the settings.
void restore_document(_OV3_DOCUMENT* d, const _OV3_DOCUMENT& s) {
  ov_begin_view_changes();
  d->views[1].projection = s.views[1].projection;
  d->raytrace_ambient = s.raytrace_ambient;
  for (int i = 0; i < 2; ++i) {
    _OV3_RENDER_VIEW& t = d->views[i];
    const _OV3_RENDER_VIEW& o = s.views[i];
    t.brightness = o.brightness, t.contrast = o.contrast, t.indirect = o.indirect;
    t.tone_operator = o.tone_operator, t.tone_flags = o.tone_flags;
  }
  // The drawing may have been reloaded meanwhile with another scale or origin: the camera comes
  // back from its drawing-unit copy.
  _OV3_RENDER_VIEW& v = d->views[0];
  const _OV3_RENDER_VIEW& o = s.views[0];
  for (int i = 0; i < 3; ++i) {
    v.model_eye[i] = o.model_eye[i], v.model_target[i] = o.model_target[i];
    // This reverses the conversion in ac_place_frame_camera. With scale 2 and origin 10, a drawing
    // coordinate of 8 becomes 8 * 2 - 10 = 6, and (6 + 10) * 0.5 gives 8 again.
    v.eye[i] = o.model_eye[i] * d->scale - d->origin[i];
    v.target[i] = o.model_target[i] * d->scale - d->origin[i];
  }
  copy3(v.across, o.across), copy3(v.up, o.up), copy3(v.back, o.back), copy3(v.view_dir, o.view_dir);
  v.lens = o.lens, v.pixel_aspect = o.pixel_aspect, v.projection = o.projection;
  d->raytrace_flags = s.raytrace_flags;
  d->image_width = s.image_width, d->image_height = s.image_height;
  d->quality = s.quality;
  set_aa_params_from_quality(d);
  d->focal_distance = s.focal_distance, d->f_stop = s.f_stop, d->jitter = s.jitter;
  d->reflection_bounces = s.reflection_bounces, d->refraction_bounces = s.refraction_bounces;
  ov_end_view_changes();
  // Selecting the view and redrawing come after the view changes are closed, so the redraw works
  // on the complete restored camera.
  ac_select_view(d, 0);
  ac_display_regen(d, 1);
}

// ---- Output controls ----------------------------------------------------------------------------------

void show(HWND w, int id, bool on) { ShowWindow(GetDlgItem(w, id), on ? SW_SHOW : SW_HIDE); }

// The buffer length matches the 160 characters ac_format_compressor_text may write. When no codec
// name is found the text stays empty, which clears the control.
void refresh_compressor(HWND w) {
  WCHAR text[160] = u"";
  ac_format_compressor_text(g.anim, text);
  SetDlgItemTextW(w, kCompressor, text);
}

// Swaps the controls between image files and video, and refills the format list to match. It runs
// at start-up and after each change of the output kind, so it starts by emptying the list.
void set_up_output(HWND w) {
  const bool images = (g.anim->output_flags & kAnimImageFiles) != 0;
  for (int id : {kDigitsLabel, kDigits, kDigitsSpin}) show(w, id, images);
  for (int id : {kCompressor, kChoose, kRateLabel, kRate, kRateSpin}) show(w, id, !images);
  HWND format = GetDlgItem(w, kFormat);
  SendMessageW(format, CB_RESETCONTENT, 0, 0);
  if (images) {
    int selected = 0;
    for (int i = 0; i < 4; ++i) {
      SendMessageW(format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFormats[i]));
      // Row 0 is the fallback and needs no test. The comparison ignores case, so "jpg" selects row
      // 2, and an unknown name leaves TGA selected.
      if (i > 0 && lstrcmpiW(g.anim->image_format, kFormats[i]) == 0) selected = i;
    }
    SendMessageW(format, CB_SETCURSEL, WPARAM(selected), 0);
  } else {
    SendMessageW(format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"AVI"));
    SendMessageW(format, CB_SETCURSEL, 0, 0);
    refresh_compressor(w);
  }
}

// ---- Playback and recording ---------------------------------------------------------------------------

constexpr int kStoppedControls[] = {kNext, kPrevious, kRecord, kRender, kSettings, IDOK, kHelp};

// On means playback is stopped. IDCANCEL is not in the list, so the window can still be closed
// during playback, and the play button stays enabled because it then serves as the stop button.
void enable_controls(HWND w, bool on) {
  for (int id : kStoppedControls) EnableWindow(GetDlgItem(w, id), on ? TRUE : FALSE);
  SetDlgItemTextW(w, kPlay, ac_text(on ? kPlayText : kStopText));
}

// Playback thread: the walkabout frame of the display window's size, the file confirmed and opened.
bool begin_recording() {
  RECT client{};
  const _OV3_DOCUMENT* d = doc();
  if (d) GetClientRect(d->views[0].window, &client);
  g.frame_width = client.right - client.left;
  g.frame_height = client.bottom - client.top;
  // Three bytes a pixel, with each row rounded up to a multiple of four as DIB rows require. A
  // width of 101 gives 303 bytes, and (303 + 3) & ~3 is 304.
  g.stride = (g.frame_width * 3 + 3) & ~3;
  // From here on, each failure undoes what has been opened so far. On false nothing is left open
  // and the caller only has to clear the recording flag.
  if (!ov_init_walkabout_frame(g.frame_width, g.frame_height)) return false;
  if (!ac_confirm_overwrite(g.window, g.record_file)) {
    ov_term_walkabout_frame();
    return false;
  }
  DWORD handler = g.anim->compressor;
  int quality = g.anim->compressor_quality;
  const SIZE size{g.frame_width, g.frame_height};
  // The frame count includes both ends, so 10 to 19 gives 10. The call also fills g.header, which
  // the bitmaps and each written frame depend on, and may change the codec and quality passed by
  // address.
  const int opened = ov_init_avi(g.record_file, size, g.record_last - g.record_first + 1, &g.header,
                                 ov4::control_window_handle(), &handler, g.anim->fps, &quality);
  // Stored before the result is tested, so the record keeps the codec and quality that came back
  // even when opening failed.
  g.anim->compressor = handler;
  g.anim->compressor_quality = quality;
  if (!opened) {
    ov_term_walkabout_frame();
    return false;
  }
  // Needs the header from ov_init_avi, so the bitmaps can't be made any earlier.
  if (!ac_make_frame_bitmaps(g.header, g.bitmaps)) {
    ov_close_avi();
    ov_term_walkabout_frame();
    return false;
  }
  return true;
}

void record_frame() {
  // The two bitmaps take turns by the lowest bit of the frame number. Frame 7 goes into bitmap 1
  // while bitmap 0 still holds frame 6, which is passed along as the previous frame. This relies
  // on frames advancing by one.
  const int current = g.anim->current_frame & 1;
  BYTE* const* bits = g.bitmaps.bits;
  ov_get_walkabout_frame(g.frame_width, g.frame_height, bits[current], g.stride);
  ov_write_avi_frame(g.record_count, &g.header, bits[current], bits[current ^ 1], g.anim->compressor_quality);
}

void end_recording() {
  ov_term_walkabout_frame();
  ov_close_avi();
  ac_free_frame_bitmaps(g.bitmaps);
  g.recording.store(0);
}

// Each pass records the frame already on display, then steps and shows the next one. For a range
// of 3 to 5, record() shows frame 3 first; the loop writes 3, 4 and 5 at positions 0, 1 and 2 and
// leaves when the number reaches 6.
void playback_thread() {
  const bool recording = g.recording.load() != 0;
  if (recording && !begin_recording()) {
    g.recording.store(0);
  } else {
    while (!g.stop.load()) {
      if (recording) record_frame();
      ++g.anim->current_frame;
      ++g.record_count;
      if (recording && g.anim->current_frame > g.record_last) break;
      // Plain playback loops: with 100 frames, stepping past 99 goes back to 0.
      if (g.anim->current_frame > g.total - 1) g.anim->current_frame = 0;
      ac_show_animation_frame();
      // Posted, not sent, so this thread doesn't wait for the window's thread, which may itself be
      // waiting for this one in stop_and_join. The number travels in the message, so the window
      // needn't read the record while it is changing.
      PostMessageW(g.window, kFrameShown, WPARAM(g.anim->current_frame), 0);
    }
    if (recording) end_recording();
  }
  // Comes after end_recording, so whoever sees zero here knows the file is closed and the bitmaps
  // are freed.
  g.running.store(0);
  PostMessageW(g.window, kPlaybackEnded, 0, 0);
}

void start_thread(HWND w) {
  // Both words are set before the thread exists: a stop left over from the last run would end the
  // loop at once, and the window must already count as running when its next message arrives.
  g.stop.store(0);
  g.running.store(1);
  enable_controls(w, false);
  g.thread = std::thread(playback_thread);
}

// The window's thread: the playback thread asked to stop and waited for (it may be waiting on the
// CAD thread or sending to this thread's windows meanwhile).
void stop_and_join() {
  g.stop.store(1);
  if (g.thread.joinable()) {
    // Sent messages are handled until running drops to zero, since a plain join could deadlock
    // with a playback thread waiting for an answer from this one. The join after it has only the
    // thread's final post to wait for.
    ov4::wait_taking_sent_messages([] { return g.running.load() == 0; });
    g.thread.join();
  }
}

// Runs on the window's thread in answer to kPlaybackEnded. The joinable test covers a thread that
// stop_and_join has already collected. The codec text is refreshed because begin_recording may
// have changed codec and quality.
void playback_ended(HWND w) {
  if (g.thread.joinable()) g.thread.join();
  enable_controls(w, true);
  refresh_compressor(w);
  WCHAR text[16];
  u16snprintf(text, 16, u"%i", g.anim->current_frame);
  SetDlgItemTextW(w, kFrame, text);
}

// ---- The range dialog (199) --------------------------------------------------------------------------

int g_first_ids[2] = {kFirst, 0};
int g_last_ids[2] = {kLast, 0};

INT_PTR CALLBACK range_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ov_init_window_text(w, ov4::string_table());
    // record() passes in the total as the last frame, so this turns 0 to 100 into 0 to 99 for a
    // 100-frame animation. It must happen before the handlers below see WM_INITDIALOG with these
    // values.
    if (g.record_last > g.total - 1) g.record_last = g.total - 1;
    if (g.record_first > g.record_last) g.record_first = g.record_last;
  }
  // Each field's limit is the other field's current value, which keeps the first frame from
  // passing the last.
  if (integer_msg_handler(w, message, wparam, lparam, g_first_ids, &g.record_first, 0, g.record_last) ||
      integer_msg_handler(w, message, wparam, lparam, g_last_ids, &g.record_last, g.record_first, g.total - 1))
    return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(w, 1);
    return TRUE;
  }
  return FALSE;
}

void record(HWND w) {
  std::u16string filter = std::u16string(ac_text(5181)) + u"*.avi";
  // The file dialog expects its filter as strings separated by NULs with an extra NUL at the end.
  // A text of "A|" thus becomes "A", NUL, "*.avi" and two closing NULs.
  for (char16_t& c : filter)
    if (c == u'|') c = 0;
  filter.push_back(0);
  filter.push_back(0);
  WCHAR file[256] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = w;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = 255;
  ofn.lpstrDefExt = u"avi";
  ofn.lpstrTitle = u"^Save WalkAbout Image";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  // Leaving here on cancel keeps the previous file name, range and count, as nothing in the state
  // has been touched yet.
  if (!ov_GetSaveFileName(&ofn)) return;
  lstrcpynW(g.record_file, file, 256);
  g.record_first = 0, g.record_last = g.total, g.record_count = 0;
  DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kRangeTemplate), w, range_proc, 0);
  // Repeats the limit from range_proc so that it also holds if the dialog could not be created.
  if (g.record_last > g.total - 1) g.record_last = g.total - 1;
  // The playback thread writes a frame before it steps, so the first frame of the range has to be
  // on display before the thread starts.
  if (g.anim->current_frame != g.record_first) {
    g.anim->current_frame = g.record_first;
    ac_show_animation_frame();
  }
  g.recording.store(1);
  start_thread(w);
}

// ---- The window ----------------------------------------------------------------------------------------

void show_frame_number(HWND w) {
  WCHAR text[16];
  u16snprintf(text, 16, u"%i", g.anim->current_frame);
  SetDlgItemTextW(w, kFrame, text);
}

void enable_range(HWND w) {
  EnableWindow(GetDlgItem(w, kFirst), g.range.choice ? TRUE : FALSE);
  EnableWindow(GetDlgItem(w, kLast), g.range.choice ? TRUE : FALSE);
}

void step(HWND w, int by) {
  if (g.total <= 0) return;
  // The remainder of a negative number is negative in C++, hence the added total. Stepping back
  // from frame 0 of 10 gives (-1 + 10) % 10 = 9, and stepping on from 9 gives 0.
  g.anim->current_frame = ((g.anim->current_frame + by) % g.total + g.total) % g.total;
  show_frame_number(w);
  ac_show_animation_frame();
}

// After the settings sheet: the record's values in the document and the model view again.
void settings(HWND w) {
  ShowWindow(w, SW_HIDE);
  ac_edit_animation_settings(w, g.anim);
  // The sheet may have changed the length, so the current frame and the render range are pulled
  // back inside it. Going from 100 to 50 frames moves frame 80 to 49.
  g.total = ac_animation_total_frames(g.anim);
  if (g.anim->current_frame > g.total - 1) g.anim->current_frame = g.total > 0 ? g.total - 1 : 0;
  if (g.range.last > g.total - 1) g.range.last = g.total - 1;
  if (g.range.first > g.range.last) g.range.first = g.range.last > 0 ? g.range.last : 0;
  if (_OV3_DOCUMENT* d = doc()) {
    ov_begin_view_changes();
    apply_quality(d, g.anim);
    _OV3_RENDER_VIEW& v = d->views[0];
    ac_place_frame_camera(d, &v, g.anim);
    v.projection = 2;
    v.pixel_aspect = g.anim->width > 0 ? double(g.anim->height) / g.anim->width : 1.0;
    d->raytrace_flags &= ~kRtFlagsCleared;
    ov_end_view_changes();
    ac_display_regen(d, 0);
  }
  show_frame_number(w);
  ShowWindow(w, SW_SHOW);
}

void render(HWND w) {
  if (g.drop_down) {
    // The menu is loaded on first use and kept for later clicks; ac_open_animation destroys it
    // after the window closes.
    if (!g.menu) {
      g.menu = LoadMenuW(ov4::resource_module(), MAKEINTRESOURCEW(kRenderMenu));
      if (HMENU popup = g.menu ? GetSubMenu(g.menu, 0) : nullptr) ov_set_menu_text(popup, ov4::string_table());
    }
    HMENU popup = g.menu ? GetSubMenu(g.menu, 0) : nullptr;
    if (!popup) return;
    RECT r{};
    GetWindowRect(GetDlgItem(w, kRender), &r);
    // Opens under the button's lower left corner. The choice comes back to this window as a
    // WM_COMMAND message, so nothing is rendered here.
    TrackPopupMenu(popup, TPM_LEFTBUTTON, r.left, r.bottom, 0, w, nullptr);
    return;
  }
  ac_render_animation(w, g.anim);
}

// Control pairs for integer_msg_handler: the edit field, then its spin button or 0 where there is
// none.
int g_frame_ids[2] = {kFrame, 0};
int g_range_first_ids[2] = {kFirst, 0};
int g_range_last_ids[2] = {kLast, 0};
int g_digit_ids[2] = {kDigits, kDigitsSpin};
int g_rate_ids[2] = {kRate, kRateSpin};

void init_window(HWND w) {
  g.window = w;
  ov_init_window_text(w, ov4::string_table());
  if (HWND parent = GetParent(w)) {
    RECT p{}, r{};
    GetWindowRect(parent, &p);
    GetWindowRect(w, &r);
    // Lines up the right edges of window and parent, at the parent's top. With a parent ending at
    // 1000 and a window 300 wide, the left edge goes to 700.
    MoveWindow(w, p.right - (r.right - r.left), p.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  const _OV3_DOCUMENT* d = doc();
  g.drop_down = d && d->render_method == 0 && d->daylight == 1;
  if (g.drop_down) ov_init_dropdown_button(GetDlgItem(w, kRender));
  HWND kind = GetDlgItem(w, kKind);
  SendMessageW(kind, CB_RESETCONTENT, 0, 0);
  // Row 0 is video and row 1 is image files; the selection below and the kKind handler both depend
  // on this order.
  for (int text : {2290, 2291}) SendMessageW(kind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ac_text(text)));
  SendMessageW(kind, CB_SETCURSEL, (g.anim->output_flags & kAnimImageFiles) ? 1 : 0, 0);
  g.range.choice = 0;
  CheckRadioButton(w, kAll, kRange, kAll);
  enable_range(w);
  SetDlgItemTextW(w, kOutputName, g.anim->output_name);
  CheckDlgButton(w, kNoDisplay, (g.anim->output_flags & kAnimNoDisplay) ? BST_CHECKED : BST_UNCHECKED);
  set_up_output(w);
  show_frame_number(w);
  ac_show_animation_frame();
}

INT_PTR CALLBACK window_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  // Initialisation continues into the handlers below so that they also receive WM_INITDIALOG for
  // their own fields. That is why TRUE is returned for it only after them.
  if (message == WM_INITDIALOG) init_window(w);
  if (!g.anim) return FALSE;
  if (message == kFrameShown) {
    WCHAR text[16];
    u16snprintf(text, 16, u"%i", int(wparam));
    SetDlgItemTextW(w, kFrame, text);
    return TRUE;
  }
  if (message == kPlaybackEnded) {
    playback_ended(w);
    return TRUE;
  }
  const bool running = g.running.load() != 0;
  const int last_frame = g.total > 0 ? g.total - 1 : 0;
  if (string_msg_handler(w, message, wparam, lparam, kOutputName, g.anim->output_name, int(sizeof g.anim->output_name)) ||
      toggle_msg_handler(w, message, wparam, lparam, kNoDisplay, &g.anim->output_flags, kAnimNoDisplay) ||
      integer_msg_handler(w, message, wparam, lparam, g_range_first_ids, &g.range.first, 0, g.range.last) ||
      integer_msg_handler(w, message, wparam, lparam, g_range_last_ids, &g.range.last, g.range.first, last_frame) ||
      integer_msg_handler(w, message, wparam, lparam, g_digit_ids, &g.anim->number_width, 2, 9) ||
      integer_msg_handler(w, message, wparam, lparam, g_rate_ids, &g.anim->fps, 1, 60))
    return TRUE;
  // The frame shown belongs to the playback thread while it runs.
  if (!running && integer_msg_handler(w, message, wparam, lparam, g_frame_ids, &g.anim->current_frame, 0, last_frame)) {
    ac_show_animation_frame();
    return TRUE;
  }
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_HELP) return ov_help(kHelpTopic), TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  switch (id) {
    case kAll:
    case kRange:
      g.range.choice = id == kRange ? 1 : 0;
      enable_range(w);
      return TRUE;
    case kPrevious:
    case kNext:
      if (!running) step(w, id == kNext ? 1 : -1);
      return TRUE;
    case kPlay:
      if (!running) {
        // Recording is told apart from playback only by this word, which the new thread reads once
        // at its start.
        g.recording.store(0);
        start_thread(w);
      } else {
        // Only asks for the stop: the thread finishes its current frame and is joined when
        // kPlaybackEnded arrives. Until running is cleared, the handlers that test it still refuse
        // to act.
        g.stop.store(1);
        enable_controls(w, true);
        refresh_compressor(w);
      }
      return TRUE;
    case kRecord:
      if (!running) record(w);
      return TRUE;
    case kKind:
      if (HIWORD(wparam) == CBN_SELCHANGE) {
        const int row = int(SendDlgItemMessageW(w, kKind, CB_GETCURSEL, 0, 0));
        if (row == 1) g.anim->output_flags |= kAnimImageFiles;
        else g.anim->output_flags &= ~kAnimImageFiles;
        set_up_output(w);
      }
      return TRUE;
    case kFormat:
      if (HIWORD(wparam) == CBN_SELCHANGE && (g.anim->output_flags & kAnimImageFiles)) {
        const int row = int(SendDlgItemMessageW(w, kFormat, CB_GETCURSEL, 0, 0));
        if (row >= 0 && row < 4) lstrcpynW(g.anim->image_format, kFormats[row], 16);
      }
      return TRUE;
    case kChoose: {
      int quality = g.anim->compressor_quality;
      const DWORD chosen = ov_avi_choose_compressor(w, SIZE{g.anim->width, g.anim->height}, &quality, g.anim->compressor);
      // The chooser works on a local copy of the quality, so a result of zero leaves both the
      // codec and its quality as they were.
      if (chosen) g.anim->compressor = chosen, g.anim->compressor_quality = quality;
      refresh_compressor(w);
      return TRUE;
    }
    case kRender:
      if (!running) render(w);
      return TRUE;
    case 4244:
    case 4245:
      // Bit 2 carries the menu choice and the other bits are kept: a value of 1 becomes 3 for 4245
      // and stays 1 for 4244. It is set before rendering starts.
      if (_OV3_DOCUMENT* d = doc()) d->daylight = id == 4245 ? (d->daylight | 2) : (d->daylight & ~2);
      ac_render_animation(w, g.anim);
      return TRUE;
    case kSettings:
      if (!running) settings(w);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      // The thread posts to this window and uses g.anim, so it must have ended before the dialog
      // goes away.
      stop_and_join();
      EndDialog(w, id == IDOK ? 1 : 0);
      return TRUE;
    case kHelp:
      ov_help(kHelpTopic);
      return TRUE;
  }
  return FALSE;
}

// A missing model matters only for render method 0, whereas pending geometry or light changes, or
// a request for the whole model, force a reload with any method.
bool needs_reload(const _OV3_DOCUMENT* d) {
  const int flags = ov_document_flags(d);
  return (d->render_method == 0 && !(flags & kLoaded)) || (flags & (kReloadGeometry | kReloadLights)) ||
         ac_rt_reload_whole_model();
}

}  // namespace

// The twelve doubles of frame_camera are eye, across, up and back, three each. Back points away
// from the scene: eye (0,0,5) with back (0,0,1) gives target (0,0,4) and direction (0,0,-1).
// Callers here hold the view lock around it.
void ac_place_frame_camera(_OV3_DOCUMENT* d, _OV3_RENDER_VIEW* view, const _OV3_ANIMATION* a) {
  _OV3_RENDER_VIEW& v = *view;
  copy3(v.eye, a->frame_camera), copy3(v.across, a->frame_camera + 3);
  copy3(v.up, a->frame_camera + 6), copy3(v.back, a->frame_camera + 9);
  v.lens = a->frame_lens;
  // A scale that isn't positive counts as 1, so the drawing-unit copies stay usable.
  const double inverse = d->inverse_scale > 0 ? d->inverse_scale : 1.0;
  for (int i = 0; i < 3; ++i) {
    v.target[i] = v.eye[i] - v.back[i];
    v.view_dir[i] = -v.back[i];
    v.model_eye[i] = (v.eye[i] + d->origin[i]) * inverse;
    v.model_target[i] = (v.target[i] + d->origin[i]) * inverse;
  }
}

// The pair passed in must be empty, because its handles are overwritten without being freed. On
// failure a half-made pair is released again, so the caller has nothing to clean up.
bool ac_make_frame_bitmaps(const BITMAPINFOHEADER& header, ac_frame_bitmaps& out) {
  BITMAPINFO info{};
  info.bmiHeader = header;
  for (int i = 0; i < 2; ++i) {
    void* bits = nullptr;
    out.bitmap[i] = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    out.bits[i] = static_cast<BYTE*>(bits);
    if (!out.bitmap[i] || !bits) {
      ac_free_frame_bitmaps(out);
      return false;
    }
  }
  return true;
}

void ac_free_frame_bitmaps(ac_frame_bitmaps& bitmaps) {
  for (int i = 0; i < 2; ++i) {
    if (bitmaps.bitmap[i]) DeleteObject(bitmaps.bitmap[i]);
    // Clearing the entries makes a second call do nothing and leaves the pair ready to be filled
    // again.
    bitmaps.bitmap[i] = nullptr, bitmaps.bits[i] = nullptr;
  }
}

// Hands out the live range and not a copy, so changes made through it show in the window's state.
ac_animation_range& ac_animation_render_range() { return g.range; }
int ac_animation_playing(void) { return g.running.load(); }

// Saves the document, reloads the model if needed, gets the animation from the host, runs the
// window modally and puts everything back. The result is 1 only when the window was closed with
// OK; cancel and each early failure give 0.
int ac_open_animation(HWND parent, const WCHAR* name) {
  _OV3_DOCUMENT* d = doc();
  if (!d || !name) return 0;
  auto* saved = static_cast<_OV3_DOCUMENT*>(ov_malloc(sizeof(_OV3_DOCUMENT)));
  if (!saved) return 0;
  // Under the view lock, as the restore: the display thread sets the model view's camera fields.
  ov_begin_view_changes();
  // A raw copy whose pointers still refer to the live document's data. It is used only to read
  // plain values back, and its memory is released without freeing what those pointers refer to.
  std::memcpy(static_cast<void*>(saved), d, sizeof(_OV3_DOCUMENT));
  ov_end_view_changes();
  int& select_before = ac_rt_select_before_loading();
  const int kept_select = select_before;
  // Held at zero while the model loads and the window is open. Each way out from here must put the
  // old value back, through give_up or at the end.
  select_before = 0;
  auto give_up = [&](_OV3_ANIMATION* a) {
    select_before = kept_select;
    ac_free_animation(a);
    ov_free(saved);
    return 0;
  };
  if (needs_reload(d)) {
    int& whole = ac_rt_reload_whole_model();
    const int kept_whole = whole;
    whole = 0;
    if (parent) EnableWindow(parent, FALSE);
    const int loaded = ac_reload_model(ov4::control_window_handle(), 0);
    if (parent) EnableWindow(parent, TRUE);
    if (!loaded) {
      // The request for a whole reload was cleared before loading, so it is put back on failure
      // and the next attempt still honours it.
      whole = kept_whole;
      return give_up(nullptr);
    }
  }
  _OV3_ANIMATION* a = ac_new_animation();
  if (!a) return give_up(nullptr);
  lstrcpynW(a->name, name, 256);
  const int read = ac_host_request(903, a);
  // Request 904 fills in the camera of the current frame and is made only once 903 has succeeded.
  // Without a camera the window isn't opened.
  const int camera = read ? ac_host_request(904, a) : 0;
  g.running.store(0), g.stop.store(0), g.recording.store(0);
  g.record_first = g.record_last = g.record_count = 0;
  g.record_file[0] = 0;
  g.drop_down = false;
  g.window = nullptr;
  g.anim = a;
  g.total = ac_animation_total_frames(a);
  g.range = ac_animation_range{0, 0, g.total - 1};
  a->run_first = 0, a->run_last = g.total - 1, a->run_count = 0;
  if (!camera) {
    // Cleared before give_up frees the record, so that ac_show_animation_frame can't reach freed
    // memory. The document hasn't been changed yet, so it needs no restoring.
    g.anim = nullptr;
    return give_up(a);
  }
  set_up_document(d, a);
  ac_select_view(d, 0);
  if (parent) SetForegroundWindow(parent);
  const int result = int(DialogBoxParamW(ov4::resource_module(), MAKEINTRESOURCEW(kWindowTemplate), parent,
                                         window_proc, 0));
  // Does nothing after a normal close, where the window has already joined the thread. It has to
  // come before the record is handed to the host and freed.
  stop_and_join();
  if (result == 1) ac_quiet_host_request(902, a);
  host_set_main_menu(d, 0);
  restore_document(d, *saved);
  select_before = kept_select;
  if (g.menu) DestroyMenu(g.menu);
  g.menu = nullptr;
  g.anim = nullptr;
  g.window = nullptr;
  ac_free_animation(a);
  ov_free(saved);
  return result == 1 ? 1 : 0;
}

// Called from the window's thread and from the playback thread. It takes the frame number from the
// record, has the host work out that frame's camera, and then moves the model view and redraws.
int ac_show_animation_frame(void) {
  _OV3_DOCUMENT* d = doc();
  _OV3_ANIMATION* a = g.anim;
  if (!d || !a) return 0;
  if (d->current_view != 0) {
    ac_select_view(d, 0);
    if (HWND control = ov4::control_window_handle()) InvalidateRect(control, nullptr, FALSE);
  }
  // If the host gives no camera, the view keeps the one it had, and 0 is returned before anything
  // is redrawn.
  if (!ac_host_request(904, a)) return 0;
  ov_begin_view_changes();
  ac_place_frame_camera(d, &d->views[0], a);
  ov_end_view_changes();
  ac_display_regen(d, 0);
  return 1;
}

// Returns 1 when writing may go ahead. A path with no file needs no question; otherwise a yes also
// deletes the old file, and a failed deletion counts as a refusal.
int ac_confirm_overwrite(HWND owner, const WCHAR* path) {
  if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 1;
  WCHAR text[600];
  const WCHAR* format = ac_text(2293);
  // The path alone is shown when the message text is missing or empty.
  u16snprintf(text, 600, format && format[0] ? format : u"%s", path);
  if (MessageBoxW(owner, text, ac_text(2292), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  return ov_DeleteFile(path) ? 1 : 0;
}

// The caller's buffer must hold 160 characters. It is emptied first, so each failure after the
// null test leaves an empty string.
int ac_format_compressor_text(const _OV3_ANIMATION* animation, WCHAR* text) {
  if (!text) return 0;
  text[0] = 0;
  WCHAR name[128] = {};
  if (!animation || !ov_get_avi_handler_name(animation->compressor, name)) return 0;
  // Quality is stored in hundredths of the number shown: 7500 prints as 75, and so does 7550,
  // because the division drops the rest.
  u16snprintf(text, 160, u"%s (%i)", name, animation->compressor_quality / 100);
  return 1;
}
