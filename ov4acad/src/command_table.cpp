// The table of the render host's commands and AutoLISP functions, its registration for a drawing,
// and the handlers that start the render windows' sessions or serve as developer tools.
#include "ov4acad/commands.h"

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "host_parts.h"
#include "lisp_functions.h"
#include "ov3/dev_builders.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/library_file.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/settings_store.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <string>


namespace {

// Document flags of the render host: the radiosity solution is in use.
constexpr int kDocSolutionInUse = 0x2;

using ov4::host_parts;

// Brackets a handler's work on the render document.
struct Entered {
  // Pairs enter_ov with leave_ov on every way out of a block, early returns included. Handlers
  // keep it in an inner block so that leave_ov has run before the answer goes back to AutoLISP.
  // Copying is barred because a copy would leave twice for one entry.
  Entered() { enter_ov(); }
  ~Entered() { leave_ov(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;
};

// The settings dialogs leave a document whose radiosity solution is in use alone: code 11.
bool refused_for_solution() {
  // With no current document nothing is refused.
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  if (!doc || !(ov_document_flags(doc) & kDocSolutionInUse)) return false;
  ov4::ac_lisp_error(11, nullptr);
  return true;
}

// On refusal the error has already been reported, so the handler returns without acedRetVoid. A
// dialog whose host part is not installed does nothing and still answers void.
int dialog_command(int dialog, bool refused_with_solution) {
  {
    Entered entered;
    if (refused_with_solution && refused_for_solution()) return RTNORM;
    if (host_parts().run_dialog_session) host_parts().run_dialog_session(dialog);
  }
  return acedRetVoid();
}

// The library browsers answer (name library), both empty when nothing was chosen.
int browser_command(int dialog) {
  // The browser writes into these two local arrays, so they must be handed over before the session
  // starts and are valid only until this handler returns. Both start empty, which is the answer
  // when the parts are absent or nothing is picked.
  WCHAR name[1024] = {}, library[256] = {};
  {
    Entered entered;
    ov4::HostParts& parts = host_parts();
    if (parts.set_browser_buffers && parts.run_dialog_session) {
      parts.set_browser_buffers(adsw_acadMainWnd(), name, library);
      parts.run_dialog_session(dialog);
    }
  }
  // Forces an end on both texts before acutBuildList reads them as strings, even if a buffer was
  // filled to its last character.
  name[1023] = library[255] = 0;
  resbuf* answer = acutBuildList(RTSTR, name, RTSTR, library, RTNONE);
  const int r = acedRetList(answer);
  acutRelRb(answer);
  return r;
}

// The two extra numbers matter to callers that pass them, as OV3_TEST does; the other entries
// leave them 0.
int session_command(int mode, int first = 0, int second = 0) {
  {
    Entered entered;
    if (host_parts().run_control_session) host_parts().run_control_session(mode, first, second);
  }
  return acedRetVoid();
}

// The result is declared outside the bracketed block so that it outlives it; 0 is answered when no
// ray-trace part is installed. The four table rows c:ov3_rt, rtw, rti and rtwi pass (0, 0), (1,
// 0), (0, 1) and (1, 1).
int raytrace_command(int flag1, int flag2) {
  int result = 0;
  {
    Entered entered;
    if (host_parts().run_raytrace_command) result = host_parts().run_raytrace_command(flag1, flag2);
  }
  acutPrintf(u"\n");
  return acedRetInt(result);
}

// Answers the part's result, or 0 when no radiosity part is installed.
int radiosity_command(int flag) {
  int result = 0;
  {
    Entered entered;
    if (host_parts().run_radiosity_command) result = host_parts().run_radiosity_command(flag);
  }
  return acedRetInt(result);
}

// The integer arguments at the head of the list (16- or 32-bit); 0 for those missing.
void int_args(int* out, int count) {
  // Arguments keep their position: a missing one or one of another type, such as the real 2.0,
  // yields 0 without moving those after it. (OV3_TEST 7) therefore gives 7 and 0.
  const resbuf* a = acedGetArgs();
  for (int i = 0; i < count; ++i, a = a ? a->rbnext : nullptr)
    out[i] = !a ? 0 : a->restype == RTSHORT ? a->resval.rint : a->restype == RTLONG ? int(a->resval.rlong) : 0;
}

// Fetches and releases the last entity's data a thousand times to exercise the result-buffer
// handling; an empty drawing ends the loop at once.
int test_relrb() {
  for (int i = 0; i < 1000; ++i) {
    ads_name last;
    if (acdbEntLast(last) != RTNORM) break;
    acutRelRb(acdbEntGet(last));
  }
  return acedRetVoid();
}

int reinit_strings() {
  // The host table is freed with the 8000 slots given; the string tables keep their own size, so
  // every slot they hold goes.
  const std::u16string path = std::u16string(ov4::support_folder()) + u"ov3ac.uni";
  // The returned table replaces the one held by the module, so the old pointer must not be used
  // after this call.
  ov4::set_string_table(ov_reinit_string_tables(ov4::string_table(), path.c_str(), 8000));
  ov4::control_refresh_flag() = 1;
  return acedRetVoid();
}

// Calls the module's own ov3_getent through acedInvoke, as an outside program would, and passes
// its answer on. The result list is released only after acedRetVal has read it.
int test_api() {
  ads_name last{};
  acdbEntLast(last);
  resbuf* call = acutBuildList(RTSTR, u"ov3_getent", RTENAME, last, RTSHORT, 3010, RTNONE);
  resbuf* result = nullptr;
  acedInvoke(call, &result);
  acutRelRb(call);
  const int r = result ? acedRetVal(result) : acedRetNil();
  acutRelRb(result);
  return r;
}

int test_bin() {
  // A fixed text of 12 bytes under a fixed key, written on one pick and read back on the next.
  static const char kText[12] = "binary test";
  ads_name e;
  ads_point pt;
  if (acedEntSel(u"\nSelect an object to write to: ", e, pt) != RTNORM) return acedRetVoid();
  ac_write_binary_data_to_entity(e, u"OV3_TEST", sizeof kText, kText);
  if (acedEntSel(u"\nSelect an object to read from: ", e, pt) != RTNORM) return acedRetVoid();
  char back[12] = {};
  // The first read passes no buffer and only asks for the size. The data is fetched only when that
  // is exactly 12 bytes, so an entity holding another length cannot overrun the array.
  if (ac_read_binary_data_from_entity(e, u"OV3_TEST", nullptr) == int32_t(sizeof back)) {
    ac_read_binary_data_from_entity(e, u"OV3_TEST", back);
    back[11] = 0;
    acutPrintf(u"\n%S\n", back);
  }
  return acedRetVoid();
}

// Makes a block definition in the order acdbEntMake demands: BLOCK, its contents, then ENDBLK. The
// name "*U" with flag 1 has the CAD program choose an anonymous name.
int anonymous_block() {
  const double origin[3] = {0, 0, 0};
  resbuf* block = acutBuildList(RTDXF0, u"BLOCK", 2, u"*U", 70, 1, 10, origin, RTNONE);
  resbuf* point = acutBuildList(RTDXF0, u"POINT", 10, origin, RTNONE);
  resbuf* end = acutBuildList(RTDXF0, u"ENDBLK", RTNONE);
  acdbEntMake(block);
  acdbEntMake(point);
  acdbEntMake(end);
  acutRelRb(block);
  acutRelRb(point);
  acutRelRb(end);
  return acedRetVoid();
}

// Prints a quarter of the square filter, sampled in steps of 1/8 from 0 to 1 on both axes. Each
// cell is the product of two weights times 256, cut to a whole number: the first is 202 for
// mitchell_weight and 191 for gauss_weight.
int print_filter_table(double (*w)(double)) {
  for (int row = 0; row < 9; ++row) {
    acutPrintf(u"\n");
    for (int col = 0; col < 9; ++col) acutPrintf(u"%i ", int(w(row * 0.125) * w(col * 0.125) * 256));
  }
  return acedRetVoid();
}

// The function's own result is dropped; entries using this always answer void.
int entered_then(int (*fn)()) {
  {
    Entered entered;
    fn();
  }
  return acedRetVoid();
}

int batch_command() {
  const resbuf* a = acedGetArgs();
  // A missing or non-string argument reaches the batch part as null, so that part has to accept
  // null.
  const WCHAR* job = a && a->restype == RTSTR ? a->resval.rstring : nullptr;
  {
    Entered entered;
    if (host_parts().run_batch_entry) host_parts().run_batch_entry(job);
  }
  return acedRetVoid();
}

}  // namespace

// A piecewise cubic for x from 0 to 1, stretched so that its usual radius of 2 falls at x = 1. The
// two pieces meet at x = 0.5 with 1/18; the weight is 8/9 at 0 and 0 at 1, and is slightly
// negative before the end. Callers pass a distance, not a signed offset.
double ov4::mitchell_weight(double x) {
  const double t = 2 * x;
  if (t > 1) return (-7.0 / 3 * t * t * t + 12 * t * t - 20 * t + 32.0 / 3) / 6;
  return (7 * t * t * t - 12 * t * t + 16.0 / 3) / 6;
}

// Subtracting exp(-2) brings the curve to exactly 0 at x = 1, and the maximum keeps it there
// beyond that.
double ov4::gauss_weight(double x) { return std::max(0.0, std::exp(-2 * x * x) - std::exp(-2.0)); }

int ov4::ads_ov_control() { return session_command(0); }

// A row's place fixes its function code, and names starting with "C:" can be typed as commands
// while the others are called from AutoLISP. AC_ADS_ENTRIES has to change with the rows: too many
// do not compile, and too few leave empty rows that registration still walks. Several names share
// one handler, such as OV3_SETLAYER and OV3_SET_LAYERMAT.
const ac_ads_entry ac_ads_table[AC_ADS_ENTRIES] = {
    {"C:TEST_RELRB", test_relrb},
    {"C:OV_REINIT", reinit_strings},
    {"C:OV", ov4::ads_ov_control},
    {"C:OV3", ov4::ads_ov_control},
    {"C:CONTROL", ov4::ads_ov_control},
    {"BUILD_MATLIB", [] { return acedRetInt(ov_dev_build_matlib()); }},
    {"BUILD_LIGHTLIB", [] { return acedRetInt(ov_dev_build_lightlib()); }},
    {"C:OV_WMF", ov4::ads_ov_metafile},
    {"C:OV_EMF", ov4::ads_ov_metafile},
    {"C:LIGHTPREP", [] { return ac_prepare_light_geometry_ss(), acedRetVoid(); }},
    {"OV3_TEST",
     [] {
       // Both numbers come from the AutoLISP call and are passed on unchecked as the session's
       // arguments.
       int choice[2];
       int_args(choice, 2);
       return session_command(1, choice[0], choice[1]);
     }},
    {"OV3_TEST_ED", [] { return session_command(100); }},
    {"OV3_TEST_ID", [] { return session_command(200); }},
    {"testapi", test_api},
    {"c:ov3_dumplib", [] { return ov_libfile_dump(adsw_acadMainWnd()), acedRetVoid(); }},
    {"c:ov3_dump_plants", [] { return ov_plantlib_dump(adsw_acadMainWnd()), acedRetVoid(); }},
    {"c:ov3_translib", [] { return ov_libfile_translate(adsw_acadMainWnd()), acedRetVoid(); }},
    {"c:ov3_matlib", [] { return browser_command(2); }},
    {"c:ov3_lightlib", [] { return browser_command(3); }},
    {"c:ov3_plantlib", [] { return browser_command(4); }},
    {"c:ov3_lighting", [] { return dialog_command(1, true); }},
    {"c:ov3_materials", [] { return dialog_command(5, true); }},
    {"c:ov3_environment", [] { return dialog_command(6, false); }},
    {"c:ov3_plants", [] { return dialog_command(7, true); }},
    {"c:ov3_object_properties", [] { return dialog_command(8, true); }},
    {"c:ov3_raytrace_settings", [] { return dialog_command(9, false); }},
    {"c:ov3_adjust_exposure", [] { return dialog_command(10, false); }},
    {"c:ov3_radiosity_settings", [] { return dialog_command(11, false); }},
    {"c:ov3_rt", [] { return raytrace_command(0, 0); }},
    {"c:ov3_rtw", [] { return raytrace_command(1, 0); }},
    {"c:ov3_rti", [] { return raytrace_command(0, 1); }},
    {"c:ov3_rtwi", [] { return raytrace_command(1, 1); }},
    {"c:ov3_rad", [] { return radiosity_command(0); }},
    {"c:ov3_radi", [] { return radiosity_command(1); }},
    {"c:ov3_batch", batch_command},
    {"c:ov3_save_rt", ov4::ads_ov3_save_rt},
    {"c:ov3_save_rad", ov4::ads_ov3_save_rad},
    {"OV3_SETENT", ov4::ads_ov3_setent},
    {"OV3_GETENT", ov4::ads_ov3_getent},
    {"OV3_SETVAR", ov4::ads_ov3_setvar},
    {"OV3_GETVAR", ov4::ads_ov3_getvar},
    {"OV3_GETDECALS", ov4::ads_ov3_getdecals},
    {"OV3_SETDECALS", ov4::ads_ov3_setdecals},
    {"OV3_SET_LAYERMAT", ov4::ads_ov3_set_layermat},
    {"OV3_GET_LAYERMAT", ov4::ads_ov3_get_layermat},
    {"OV3_SETCOLOR", ov4::ads_ov3_setcolor},
    {"OV3_GETCOLOR", ov4::ads_ov3_getcolor},
    {"OV3_SETLAYER", ov4::ads_ov3_set_layermat},
    {"OV3_GETLAYER", ov4::ads_ov3_get_layermat},
    {"OV3_TAGLIGHT", ov4::ads_ov3_taglight},
    {"OV3_TAGPLANT", ov4::ads_ov3_tagplant},
    {"OV3_FORCE_RELOAD", ov4::ads_ov3_force_reload},
    {"OV3_SELECT_OBJECTS", ov4::ads_ov3_select_objects},
    {"OV3_OV2CONVERT", ov4::ads_ov3_ov2convert},
    {"USE_SCREEN_BUFFER", ov4::ads_use_screen_buffer},
    {"TONEOP", ov4::ads_toneop},
    {"OV3_SETVIEW", ov4::ads_ov3_setview},
    {"OV3_GETVIEW", ov4::ads_ov3_getview},
    {"OV3_LOADSCHEME", ov4::ads_ov3_loadscheme},
    {"OV3_SAVESCHEME", ov4::ads_ov3_savescheme},
    {"OV3_LOCK_TONEOP", ov4::ads_ov3_lock_toneop},
    {"OV3_IGNORE_CHANGES", ov4::ads_ov3_ignore_changes},
    {"OV3_VERSION", ov4::ads_ov3_version},
    {"OV3_METHOD", ov4::ads_ov3_method},
    {"OV3_GAMMA", ov4::ads_ov3_gamma},
    {"OV3_FRAME", ov4::ads_ov3_frame},
    {"OV3_CALIBRATION_MODE", ov4::ads_ov3_calibration_mode},
    {"c:tarnik", [] { return acedRetInt(host_parts().export_scene ? host_parts().export_scene() : 0); }},
    {"c:rpc", [] { return entered_then([] { return ac_place_rpc(); }); }},
    {"c:edit_rpc", [] { return entered_then([] { return ac_edit_picked_rpc(); }); }},
    {"c:testbg",
     [] {
       // Kept outside the block so that it can be answered after the document is left; the
       // pointer-sized value is cut to the integer AutoLISP takes.
       INT_PTR result = 0;
       {
         Entered entered;
         result = ov_reflected_environment(adsw_acadMainWnd(), host_get_current_doc());
       }
       return acedRetInt(int(result));
     }},
    {"c:skydome", [] { return entered_then([] { return 1; }); }},
    {"c:testbin", test_bin},
    {"c:reset_bg", [] { return entered_then(ac_reset_background); }},
    {"m2", [] { return print_filter_table(ov4::mitchell_weight); }},
    {"g2", [] { return print_filter_table(ov4::gauss_weight); }},
    {"c:anon", anonymous_block},
};

// Gives the row at index i the code i + 1, so codes start at 1 and C:OV, at index 2, gets 3.
// acedDefun makes the name known and acedRegFunc ties the handler to the code, so both calls must
// use the same number.
void ac_register_ads_functions(void) {
  for (int i = 0; i < AC_ADS_ENTRIES; ++i) {
    WCHAR name[512];
    ov_mbstowcs(ac_ads_table[i].name, name, int(sizeof name));
    name[511] = 0;
    acedDefun(name, i + 1);
    acedRegFunc(ac_ads_table[i].handler, i + 1);
  }
}
