// The toolkit singleton: start-up of the core with this library as its host, the document list,
// the hooks the core calls back through, and the process-wide settings.
#include "ov3objects/toolkit.h"

#include "core_pending.h"
#include "ov3/colour.h"
#include "ov3/core.h"
#include "ov3/material.h"
#include "ov3/plant.h"
#include "ov3/memory.h"
#include "ov3/raytrace.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov3/sys_calls.h"
#include "ov3/thread_utils.h"
#include "ov3/display.h"
#include "ov3objects/document.h"

#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <atomic>
#include <cstring>

namespace {

// Connects the core to its host through one process-wide toolkit pointer and a shared host state.
// Init starts the core and, on success, creates the default document that stands in whenever no
// other is current. Documents form a linked list whose head is kept here, and the busy queries
// walk it. The core calls back through plain functions that forward to a document, the toolkit or
// the installed colour picker. Most remaining methods pass a setting straight on to a core call.
COv3Toolkit* g_toolkit = nullptr;
COv3HostState g_host_state;
std::atomic<int> g_stop_request{0};
_OV3_MATERIAL* g_default_material = nullptr;

int material_browser_hook(void* owner, HWND parent, WCHAR* name, WCHAR* library) {
  // An owner, when given, must be a COv3Doc, since the cast is unchecked; without one the toolkit
  // answers through its default document at scale 1.0.
  if (owner) return static_cast<COv3Doc*>(owner)->UIMaterialLibrary(parent, name, library);
  return g_toolkit ? g_toolkit->UIMaterialLibrary(parent, name, library, 1.0) : 0;
}

int help_hook(int topic) { return g_toolkit ? g_toolkit->Help(topic) : 0; }

// The installed picker edits display values; the request carries linear ones.
int color_picker_hook(HWND parent, _OV3_COLOR_REQUEST* request) {
  COv3ColorPicker* picker = g_host_state.picker;
  if (!picker) return 0;
  // Stored before PickColor runs, so that a picker calling UpdateParent while it is still open
  // finds the request to write to.
  g_host_state.color_request = request;
  float rgb[3];
  RGB_to_CC(request->rgb, rgb);
  const int chosen = picker->PickColor(parent, rgb);
  // A zero result skips both the write-back and the callback, so the picker's local edits are
  // dropped here.
  if (chosen) {
    CC_to_RGB(rgb, request->rgb);
    if (request->callback) request->callback(request->user_data, request);
  }
  return chosen;
}

// The folder part of a path with its backslash, or an empty text.
void folder_of(WCHAR* path) {
  // Remembers the last separator of either kind and ends the text just after it: "C:\app\x.exe"
  // becomes "C:\app\", and "x.exe" becomes empty.
  WCHAR* cut = nullptr;
  for (WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') cut = p;
  if (cut) cut[1] = 0;
  else path[0] = 0;
}

}  // namespace

COv3Toolkit* ov3_toolkit() { return g_toolkit; }
COv3HostState& ov3_host_state() { return g_host_state; }
void ov3_request_stop(int on) { g_stop_request.store(on); }
int ov3_stop_requested() { return g_stop_request.load(); }
// Reads and clears in one atomic step; a separate load and store could wipe out a request that
// arrived between them.
int ov3_take_stop_request() { return g_stop_request.exchange(0); }

_OV3_MATERIAL* ov3_default_material() {
  // Built on the first call and shared by later ones. The toolkit's destructor frees it and resets
  // the pointer, so callers must not free it or keep it beyond that.
  if (!g_default_material) {
    const float grey[3] = {0.7f, 0.7f, 0.7f};
    g_default_material = ov_build_fake_material_ex(grey);
  }
  return g_default_material;
}

int COv3ColorPicker::UpdateParent(float rgb[3]) {
  auto* request = static_cast<_OV3_COLOR_REQUEST*>(g_host_state.color_request);
  if (!request) return 0;
  CC_to_RGB(rgb, request->rgb);
  // Without a callback the result is 0, although the converted colour is already in the request by
  // then.
  if (!request->callback) return 0;
  request->callback(request->user_data, request);
  return 1;
}

COv3Toolkit::COv3Toolkit() {
  g_toolkit = this;
  ov_install_material_browser(material_browser_hook);
  ov_install_help(help_hook);
}

COv3Toolkit::~COv3Toolkit() {
  // The default document and the shared material are released before ov_term, while the core they
  // came from is still running.
  if (default_) {
    delete default_;
    default_ = nullptr;
  }
  if (g_default_material) {
    free_material(g_default_material);
    g_default_material = nullptr;
  }
  if (initialised_) ov_term();
  // Another toolkit may have taken over the global pointer since, and then it must stay.
  if (g_toolkit == this) g_toolkit = nullptr;
}

int COv3Toolkit::Init(const char* supportDir, const char* binDir, const char* stringDir) {
  WCHAR support[512], bin[512], strings[512];
  // The size argument is in bytes, so sizeof is right here: 1024 for 512 two-byte characters. A
  // null folder stays null for the wide overload, which treats it as not given.
  if (supportDir) MbsToWcs(supportDir, support, sizeof(support));
  if (binDir) MbsToWcs(binDir, bin, sizeof(bin));
  if (stringDir) MbsToWcs(stringDir, strings, sizeof(strings));
  return Init(supportDir ? support : nullptr, binDir ? bin : nullptr, stringDir ? strings : nullptr);
}

int COv3Toolkit::Init(const WCHAR* supportDir, const WCHAR* binDir, const WCHAR* stringDir) {
  g_toolkit = this;
  ov_external_display(reinterpret_cast<void*>(1));
  WCHAR program[260];
  GetModuleFileNameW(nullptr, program, 260);
  folder_of(program);
  // Each given folder reaches the core with its backslash.
  WCHAR dirs[3][262];
  const WCHAR* given[3] = {supportDir, binDir, stringDir};
  const WCHAR* pass[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!given[i]) continue;
    // Copies at most 260 characters plus the terminator, so an added backslash still fits: 260 + 1
    // + 1 = 262.
    lstrcpynW(dirs[i], given[i], 261);
    const size_t n = u16len(dirs[i]);
    // The empty case is tested first because n - 1 would otherwise wrap around and index outside
    // the array.
    if (n == 0 || dirs[i][n - 1] != u'\\') u16cat_s(dirs[i], 262, u"\\");
    pass[i] = dirs[i];
  }
  const int result = ov_init_ex(program, program, program, GetModuleHandleW(u"ov3objects.dll"), pass[0], pass[1],
                                pass[2], OV3_INIT_TOOLKIT);
  // Only a positive result counts as started. The flag makes the destructor call ov_term, and the
  // default document is created only once the core is up.
  if (result > 0) {
    initialised_ = 1;
    default_ = new COv3Doc();
    current_ = default_;
  }
  return result;
}

int COv3Toolkit::SetCurrentDocument(COv3Doc* doc) {
  current_ = doc ? doc : default_;
  return 1;
}
COv3Doc* COv3Toolkit::CurrentDocument() { return current_ ? current_ : default_; }

COv3Doc* COv3Toolkit::AddDocument(COv3Doc* doc) {
  // Puts doc at the head and returns the old head without linking the two. The caller must store
  // the result as doc's next document, or the rest of the list is lost: with A listed, adding B
  // returns A.
  COv3Doc* previous = documents_;
  documents_ = doc;
  return previous;
}

int COv3Toolkit::RemoveDocument(COv3Doc* doc) {
  int found = 0;
  COv3Doc* previous = nullptr;
  // previous trails one step behind d, so a match in the middle is bridged over, and a match at
  // the head, where previous is still null, moves documents_ on.
  for (COv3Doc* d = documents_; d; previous = d, d = d->NextDocument()) {
    if (d != doc) continue;
    if (previous) previous->SetNextDocument(d->NextDocument());
    else documents_ = d->NextDocument();
    found = 1;
    break;
  }
  // Runs even if doc was not in the list. default_ is cleared first, so removing a document that
  // is both default and current leaves current_ null instead of pointing at it.
  if (default_ == doc) default_ = nullptr;
  if (current_ == doc) current_ = default_;
  return found;
}

int COv3Toolkit::IsRaytracing() {
  for (COv3Doc* d = documents_; d; d = d->NextDocument())
    if (d->IsRaytracing()) return 1;
  return 0;
}
int COv3Toolkit::IsCalculatingRadiosity() {
  for (COv3Doc* d = documents_; d; d = d->NextDocument())
    if (d->IsCalculatingRadiosity()) return 1;
  return 0;
}

int COv3Toolkit::UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library, double scale) {
  // The library dialog runs with the default document as current, and the earlier choice is put
  // back afterwards. A null one comes back as default_, because SetCurrentDocument replaces null.
  COv3Doc* remembered = current_;
  if (!default_) return 0;
  default_->SetScale(scale);
  SetCurrentDocument(default_);
  const int result = default_->UIMaterialLibrary(parent, name, library);
  SetCurrentDocument(remembered);
  return result;
}

HWND COv3Toolkit::GetClientAppWindow() { return g_host_state.client_window; }
int COv3Toolkit::StatusMessage(const WCHAR*) { return 1; }
int COv3Toolkit::FindLibraryFiles(const WCHAR*, COv3FileList*) { return 0; }
int COv3Toolkit::FindFile(const WCHAR*, WCHAR*) { return 0; }
int COv3Toolkit::SelectImageMap(HWND, WCHAR*) { return -1; }
int COv3Toolkit::NewLibraryName(HWND, int, WCHAR*) { return -1; }
int COv3Toolkit::LowMemory() { return 0; }
int COv3Toolkit::SetLowMemoryThreshold(double fraction) { return ov_set_memory_threshold(fraction); }
double COv3Toolkit::LowMemoryThreshold() { return ov_get_memory_threshold(); }
int COv3Toolkit::SetHeapGenerateExceptions(int on) {
  ov_heap_generate_exceptions(on);
  return 1;
}
// The core's plant allocator keeps the bound; a negative one is no bound, stored as 0.
int COv3Toolkit::SetMaxPlantSize(int bytes) { return ov_set_max_plant_allocation(bytes < 0 ? 0 : bytes); }
int COv3Toolkit::MaxPlantSize() { return ov_get_max_plant_allocation(); }
void COv3Toolkit::MbsToWcs(const char* src, WCHAR* dst, int dstBytes) { ov_mbstowcs(src, dst, dstBytes); }
void COv3Toolkit::WcsToMbs(const WCHAR* src, char* dst, int dstBytes) { ov_wcstombs(src, dst, dstBytes); }

int COv3Toolkit::NotImplemented(const char* text) {
  WCHAR wide[512];
  ov_mbstowcs(text ? text : "", wide, sizeof(wide));
  return MessageBoxW(GetClientAppWindow(), wide, u"Not Implemented", MB_OK);
}

HPALETTE COv3Toolkit::Palette() { return ov_graphlib_palette(nullptr, 0, nullptr); }

int COv3Toolkit::InstallColorPicker(COv3ColorPicker* picker) {
  // Set before the hook is installed, since the hook reads it. The toolkit only keeps the pointer,
  // so the picker must outlive its installation; passing null takes the hook out again.
  g_host_state.picker = picker;
  ov_install_color_picker(picker ? color_picker_hook : nullptr);
  return 1;
}

int COv3Toolkit::UIColorTemp(HWND parent, float& kelvin) {
  _OV3_COLOR_TEMP request{};
  request.kelvin = kelvin;
  request.palette_index = 2;
  // The dialog works on a local request, so kelvin keeps its old value when the call returns 0.
  if (!ov_color_temp(parent, &request)) return 0;
  kelvin = request.kelvin;
  return 1;
}

int COv3Toolkit::UIColorPicker(HWND parent, float rgb[3]) {
  _OV3_COLOR_REQUEST request{};
  // Values go in and out unconverted. color_picker_hook treats a request's colour as linear, so
  // the caller's rgb must be linear as well.
  for (int i = 0; i < 3; ++i) request.rgb[i] = rgb[i];
  if (!ov_color_picker(parent, &request)) return 0;
  for (int i = 0; i < 3; ++i) rgb[i] = request.rgb[i];
  return 1;
}

int COv3Toolkit::HelpFileName(WCHAR* out) { return ov_get_help_filename(out); }
int COv3Toolkit::SetHelpFileName(const WCHAR* name) { return ov_set_help_filename(name); }
int COv3Toolkit::Help(int topic) { return ov_help_topic(topic); }
// Reading goes through the setting call with 0, which makes SetMaxRaytraceThreads(0) the very same
// call as this one; the radiosity pair works alike.
int COv3Toolkit::MaxRaytraceThreads() { return ov_set_max_raytrace_threads(0); }
int COv3Toolkit::SetMaxRaytraceThreads(int n) { return ov_set_max_raytrace_threads(n); }
int COv3Toolkit::MaxRadiosityThreads() { return ov_set_max_rad_threads(0); }
int COv3Toolkit::SetMaxRadiosityThreads(int n) { return ov_set_max_rad_threads(n); }
int COv3Toolkit::SetRaytraceThreadsForeground(int on) {
  ov_set_raytrace_threads_foreground(on);
  return 1;
}
int COv3Toolkit::SetExceptionHandler(LONG (*handler)(EXCEPTION_POINTERS*)) {
  ov_install_exception_handler(handler);
  return 1;
}
int COv3Toolkit::SetGammaCorrectionForSimpleRaytracing(double gamma) { return ov_change_simple_rt_gamma(gamma); }
double COv3Toolkit::GammaCorrectionForSimpleRaytracing() { return ov_simple_rt_gamma(); }
int COv3Toolkit::NoPickButton(int hide) { return ov_no_pick_button(hide); }
int COv3Toolkit::SetThemedApp(int on) { return ov_SetThemedApp(on); }
int COv3Toolkit::SetPlantPreviewSkyColor(const unsigned char rgb[3]) { return ov_set_plant_preview_sky_color(rgb); }

// The old table stays unless the new file could be read: a missing file leaves every text in place.
int COv3Toolkit::LoadUnicodeFile(WCHAR* path) {
  // A null path counts as success and changes nothing, whereas a table that can't be created gives
  // 0.
  if (!path) return 1;
  _OV3_STRING_TABLE old = ov_main_string_table();
  _OV3_STRING_TABLE table = ov_create_string_table(path, 32000, 1);
  if (!table) return 0;
  if (old) ov_free_string_table(old, 32000);
  ov_set_main_string_table(table);
  return 1;
}

// The core's flag has the opposite sense, so both directions invert it: any nonzero on is passed
// as 0, and a core flag of 0 reads back as 1.
int COv3Toolkit::SetBitmapCachingOn(int on) { return ov_set_no_bitmap_caching(on ? 0 : 1); }
int COv3Toolkit::BitmapCachingOn() { return ov_no_bitmap_caching() ? 0 : 1; }
