// The load of the open drawing into a render document: the passes its reload bits ask for, with
// progress through the translate callback (toolkit mode) or the document's progress record, and
// the bookkeeping after them.
#include "ov4acad/model_load.h"
#include "ov4acad/zones.h"

#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "host_parts.h"
#include "render_windows.h"
#include "ov4acad/materials.h"

#include "acdocman.h"
#include "ov3/bitmap.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/rpc_content.h"

#include <win32/kernel.h>
#include <win32/text.h>
#include <win32/user.h>

#include <algorithm>
#include <string>

namespace {

// Shows the progress record in the control window and, while it is up, in the progress window.
void show_progress(_OV3_DOCUMENT* doc) {
  if (ac_load_progress_window_up(doc)) ov_set_progress_window(&doc->progress);
  ov4::host_parts().show_progress(&doc->progress);
}
// A pass's end: the state stored and shown. A progress window of its own thread closes on that
// thread and, closing, stores the state once more into the record: the record is not handed to
// the next pass (or read by the caller) until the window has gone, or a late close would write a
// finished pass's state over a cancelled one's. What that thread sends here meanwhile is handled.
void show_progress(_OV3_DOCUMENT* doc, LONG state) {
  __atomic_store_n(&doc->progress.state, state, __ATOMIC_RELEASE);
  const bool up = ac_load_progress_window_up(doc) != 0;
  HWND window = __atomic_load_n(&doc->progress.dialog, __ATOMIC_ACQUIRE);
  show_progress(doc);
  if (!up || !window || GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) return;
  WCHAR kind[16] = u"";
  GetClassNameW(window, kind, 16);
  if (std::u16string(kind) != u"#32770") return;
  ov4::wait_taking_sent_messages([window] { return !IsWindow(window); }, 10000);
}

// A pass that did not succeed: the callback hears 999, or the progress is shown as cancelled and
// the control window, disabled for the geometry pass, takes input again.
int pass_failed(_OV3_DOCUMENT* doc, int result) {
  if (ac_toolkit_request()) {
    ac_translate_progress(999, 0.0f);
  } else {
    show_progress(doc, OV3_PROGRESS_CANCELLED);
    ov4::host_parts().enable_control_window(TRUE);
  }
  return result;
}

// The CAD main window's minimize box is toggled for the duration of the load.
struct MainWindowStyle {
  HWND window = adsw_acadMainWnd();
  LONG saved = window ? GetWindowLongW(window, GWL_STYLE) : 0;
  MainWindowStyle() {
    if (window) SetWindowLongW(window, GWL_STYLE, saved ^ 0x20000);
  }
  ~MainWindowStyle() {
    if (window) SetWindowLongW(window, GWL_STYLE, saved);
  }
};

int run_passes(_OV3_DOCUMENT* doc, ac_translate_ctx& ctx, int a, int b) {
  const bool toolkit = ac_toolkit_request() != 0;
  if (ov_document_flags(doc) & 0x40) {
    if (toolkit) {
      if (!ac_translate_progress(100, 0.0f)) return 0;
    } else {
      if (const WCHAR* t = ac_text(5900)) ac_copy_wstring(t, doc->progress.caption, 256);
      show_progress(doc);
    }
    const int r = ac_translate_lights(&ctx);
    if (r != 1) return pass_failed(doc, r);
    if (toolkit) {
      if (!ac_translate_progress(102, 1.0f)) return 0;
    } else {
      ov4::host_parts().enable_control_window(TRUE);
      show_progress(doc, OV3_PROGRESS_DONE);
    }
  }
  if (ov_document_flags(doc) & 0x4) {
    if (!toolkit) {
      ov4::host_parts().enable_control_window(FALSE);
      doc->progress.bar.fraction = 0;
      ac_copy_wstring(u"0%", doc->progress.bar.text, 64);
      if (const WCHAR* t = ac_text(5901)) ac_copy_wstring(t, doc->progress.caption, 256);
    }
    const int r = ac_translate_geometry(&ctx, a, b);
    if (r != 1) return pass_failed(doc, r);
    if (!toolkit) {
      ov4::host_parts().enable_control_window(TRUE);
      show_progress(doc, OV3_PROGRESS_DONE);
    }
  }
  return 1;
}

}  // namespace

int ac_load_progress_window_up(const _OV3_DOCUMENT* doc) {
  HWND window = doc ? __atomic_load_n(&doc->progress.dialog, __ATOMIC_ACQUIRE) : nullptr;
  const auto control = ov4::host_parts().control_window;
  return window && (!control || window != control()) ? 1 : 0;
}

int ac_force_reload(_OV3_DOCUMENT* doc, int bits) {
  if (doc) ov_document_set_flags(doc, bits, true);
  return 1;
}

int ac_translate_model(_OV3_DOCUMENT* doc, int a, int b) {
  if (!doc) return 0;
  ov_set_bitmap_ui_not_cached(0);
  // The pause lets the render host's own progress windows settle before the load shows them; a
  // load for the scene objects (toolkit-request mode) shows none and goes on at once.
  if (!ac_toolkit_request()) Sleep(1000);
  ov_document_set_flags(doc, 0x200, false);
  doc->views[1].status &= ~0x1;
  ac_translate_ctx ctx;
  ac_init_translate_context(&ctx, doc);
  ac_reset_model_groups(doc);
  ac_init_translate_matrices(&ctx);
  double tolerance = 0;
  ac_compute_mesh_sizes(&tolerance);
  MainWindowStyle style;
  if (ov_document_flags(doc) & (0x4 | 0x40)) ov_free_all_bitmaps(doc);

  // The lights take the dimmers the drawing holds now, not those of its first use.
  ac_read_module_zones();
  struct LayerColours {
    LayerColours() { ac_cache_layer_colors(1); }
    ~LayerColours() { ac_cache_layer_colors(0); }
  };
  const int r = [&] {
    LayerColours kept;
    return run_passes(doc, ctx, a, b);
  }();
  if (r != 1) return r;

  if (!doc->lights && !ac_external_solution_on() && !(doc->daylight & 0x1)) doc->daylight = 4;
  for (int i = 0; i < 3; ++i) {
    doc->radiosity_box[i] = std::min(doc->box[i], doc->box_b[i]);
    doc->radiosity_box[3 + i] = std::max(doc->box[3 + i], doc->box_b[3 + i]);
  }
  doc->total_area = doc->area_a + doc->area_b;
  if (doc->render_method == 1) ov_document_set_flags(doc, 0x1 | 0x10, true);
  else ov_document_set_flags(doc, 0x1, true), ov_document_set_flags(doc, 0x10, false);
  ov_document_set_flags(doc, 0x4 | 0x8 | 0x20 | 0x40, false);
  return 1;
}

int ac_execute_model_load_request(void) {
  ov4::HostParts& parts = ov4::host_parts();
  parts.show_status(ac_text(5503));
  const int r = ac_translate_model(host_get_current_doc(), 0, 0);
  parts.show_status(ac_text(r > 0 ? 5504 : 5505));
  return r;
}

int acad_load_model(_OV3_DOCUMENT* doc, int a, int b, intptr_t caller) {
  if (!doc) return 0;
  ac_set_caller_value(caller);
  ov_set_bitmap_ui_not_cached(0);
  ov_free_doc_free_list(&doc->free_list);
  ac_compute_model_offset(doc);
  ac_free_doc_materials();
  ac_load_materials();
  ov_free_all_bitmaps(doc);
  ov_free_temp_bitmaps();
  ov_free_rpc_mesh_list(doc->rpc_meshes);
  doc->rpc_meshes = nullptr;
  if (!ac_translate_progress(1, 0.0f)) return 0;
  const int r = ac_translate_model(doc, a, b);
  if (r >= 1) ac_translate_progress(2, 0.0f);
  return r;
}
