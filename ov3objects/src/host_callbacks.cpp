// The host callbacks the core binds by name from this library: each forwards to a virtual
// operation of the toolkit or of its current document, so a program that derives from COv3Toolkit
// or COv3Doc changes the answer by overriding, or is a fixed answer. host_draw_line,
// control_pickpoint_ht_lw and host_adjust_decal are deliberately not defined: the core leaves them
// unbound.
#include "ov3/host_callbacks.h"

#include "ov3/document.h"
#include "ov3objects/document.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"

#include <win32/text.h>
#include <win32/user.h>

#include <atomic>
#include <cstring>

// Answers the core's requests by looking up the toolkit, or the document current in it, at the
// time of the call, so these functions cache neither pointer. Where the toolkit, document or view
// needed is absent, the caller gets a neutral value: 0, -1, null or an empty string. Progress
// reports are the exception to the lookup: they carry a core document, whose host_document and
// host_view fields lead back to the objects that handle them. The functions at the end ask nobody
// and return constants.
int ov3_take_stop_request();

namespace {

COv3Doc* current_document() {
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->CurrentDocument() : nullptr;
}

// host_document is an untyped pointer, so the cast holds only if a COv3Doc was stored there.
COv3Doc* owner_of(_OV3_DOCUMENT* core) {
  return core ? static_cast<COv3Doc*>(core->host_document) : nullptr;
}

}  // namespace

_OV3_DOCUMENT* host_get_current_doc(void) {
  COv3Doc* doc = current_document();
  return doc ? doc->Data() : nullptr;
}

HWND host_hwnd(void) {
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->GetClientAppWindow() : nullptr;
}

HWND host_hwnd_parent(void) { return GetParent(host_hwnd()); }

// Direction 0 turns *value into text; any other direction parses text into *value. Without a
// document neither output is written.
int host_format_io(int direction, double* value, WCHAR* text, int precision) {
  COv3Doc* doc = current_document();
  if (!doc) return 0;
  return direction == 0 ? doc->DisplayScalar(*value, text, precision) : doc->FormattedInputToScalar(text, value);
}

int control_pickpoint(const WCHAR* prompt, double* point, int flag) {
  COv3Doc* doc = current_document();
  return doc ? doc->GetPoint(prompt, point, flag) : 0;
}

// The last argument is dropped, so this gives the same answer as control_pickpoint.
int control_pickpoint_ht(const WCHAR* prompt, double* point, int flag, double) {
  COv3Doc* doc = current_document();
  return doc ? doc->GetPoint(prompt, point, flag) : 0;
}

int control_get_viewdir_and_fov(double* out4) {
  const COv3HostState& state = ov3_host_state();
  if (!state.view_dir_set) return 0;
  // The copy takes the whole of view_dir_fov, so out4 must have room for that many bytes; it stays
  // untouched when no direction is set.
  std::memcpy(out4, state.view_dir_fov, sizeof(state.view_dir_fov));
  return 1;
}

const WCHAR* host_get_model_path(void) {
  COv3Doc* doc = current_document();
  if (!doc) return u"";
  // The path is rebuilt on each call in a buffer reached through the document, so a caller that
  // needs it beyond the next call must copy it.
  doc->GetModelPath(doc->ModelPathBuffer());
  return doc->ModelPathBuffer();
}

int host_findfile(const WCHAR* name, WCHAR* full_path) {
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->FindFile(name, full_path) : 0;
}

int host_search_for_lib_files(const WCHAR* folder, const WCHAR* pattern, OV3_LIBFILE_FN per_file, void* context) {
  COv3Toolkit* toolkit = ov3_toolkit();
  if (!toolkit) return 0;
  // The core's function and context travel together through the single user pointer of the search.
  // The struct lives on this stack frame, so the pointer is good only until this function returns.
  struct Forward {
    OV3_LIBFILE_FN per_file;
    void* context;
  } forward{per_file, context};
  auto each = [](const WCHAR* dir, WIN32_FIND_DATAW* find, void* user) {
    auto* f = static_cast<Forward*>(user);
    return f->per_file(dir, find, f->context);
  };
  return ov3_search_library_files(toolkit, folder, pattern, each, &forward);
}

int host_select_bitmap(HWND owner, WCHAR* path) {
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->SelectImageMap(owner, path) : -1;
}

int host_get_new_library_name(HWND owner, int kind, WCHAR* name) {
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->NewLibraryName(owner, kind, name) : -1;
}

int host_low_memory(void) {
  COv3Toolkit* toolkit = ov3_toolkit();
  return toolkit ? toolkit->LowMemory() : 0;
}

int host_progress(int kind, _OV3_DOCUMENT* core, _OV3_RENDER_VIEW*, int stage, float fraction, int) {
  // A pending stop request answers 0 before the kind or the document is looked at.
  if (ov3_take_stop_request()) return 0;
  COv3Doc* doc = owner_of(core);
  // The view that prepared the trace links itself into the core document.
  COv3View* view = core ? static_cast<COv3View*>(core->host_view) : nullptr;
  switch (kind) {
    case 2: return doc ? doc->RadiosityCallback(stage, fraction) : 0;
    case 1: return view ? view->RaytraceProgress(stage, fraction, 1) : -1;
    // Kind 0 does not say which job is running, so the thread fields decide, radiosity first: with
    // both set, RadiosityCallback gets the report. A missing document gives 0, a missing view -1.
    case 0:
      if (core && std::atomic_ref<intptr_t>(core->radiosity_thread).load()) return doc ? doc->RadiosityCallback(stage, fraction) : 0;
      if (core && core->raytrace_thread) return view ? view->RaytraceProgress(stage, fraction, 0) : -1;
      return 0;
    default: return 0;
  }
}

// Fixed answers.
int host_status_message(const WCHAR*) { return 1; }
int host_change_cursor(HCURSOR) { return 0; }
int host_set_legend(_OV3_RENDER_VIEW*, int) { return 0; }
int host_set_scrollbars(int, int) { return 0; }
void* host_get_color_material_table(void) { return nullptr; }
int control_pickbeam(const WCHAR*, const double*, const double*, float*) { return 0; }
int host_get_button_height(void) { return 26; }
int host_display_raytrace(_OV3_RENDER_VIEW*) { return 1; }
int host_is_background(void) { return 1; }
// The buffer must hold at least 4 characters: three letters, without a dot, and the terminator.
int host_get_model_extension(WCHAR* out) {
  u16cpy(out, u"dwg");
  return 1;
}
