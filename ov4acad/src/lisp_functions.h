#pragma once
// The render host's AutoLISP functions: reading and changing render settings, entities' keyed
// values, the render camera, decals, layer and colour materials, light and plant tags, scheme
// files and the module's switches.
//
// Every handler is an ADS function bound to its function code with acedRegFunc: it takes its
// arguments from acedGetArgs(), answers through one of the acedRet* calls and returns that call's
// result code (RTNORM when the answer was handed back, as the CAD program expects of a function
// bound with acedRegFunc). The handler of the
// LISP name NAME is ads_ followed by NAME in lower case; OV3_SETLAYER and OV3_GETLAYER are bound
// to the handlers of OV3_SET_LAYERMAT and OV3_GET_LAYERMAT. The dialog sessions and scheme
// files they start are reached through ov4::host_parts() (run_dialog_session, read_scheme,
// write_scheme).
#include <windows.h>

#include "adscodes.h"

#include <cstdint>

namespace ov4 {

// The signature every LISP function and command handler of the render host shares.
using ads_handler = int (*)();

// One key a script may set or read with OV3_SETENT/OV3_GETENT (and, on the settings block,
// OV3_SETVAR/OV3_GETVAR): the kind of value it holds, the group code it is kept under, what runs
// after it was set, and its limits.
enum : int32_t {
  kKeyClampMin = 0x1,  // a value below the minimum becomes the minimum
  kKeyClampMax = 0x2,  // a value above the maximum becomes the maximum
  kKeyGamma = 0x4,     // a colour kept linear: stored to the power 2.2, read to the power 1/2.2
};
struct ac_key_row {
  int32_t key;
  int32_t kind;        // RTSHORT, RTREAL, RT3DPOINT (RTPOINT counts as one) or RTSTR
  int32_t group_code;  // 1070, 1040, 1010, 1011, 1013; 999 a wide string
  void (*after_set)();
  int32_t flags;       // kKey*
  int32_t reserved;
  double minimum[3];   // integers and reals use the first value only
  double maximum[3];
};
// The keys in ascending order, ended by a row whose key is 0.
extern const ac_key_row ac_key_table[];
constexpr int kKeyTableRows = 169;
// The key's row, or null.
const ac_key_row* ac_find_key(int key);

// The module's switches the functions set; they live as long as the module.
// Non-zero: the next rendering loads the model again (the rendering clears it).
int& force_reload_switch();
// Set when the render camera changed: when the control session ends the control window re-reads
// its settings and the first view's render coordinates from their drawing copies, then clears it.
int& view_reread_mark();
// The preset the conversion of older render data starts with.
int& conversion_preset();

// Reports a failure of a LISP function: builds the message of string 5700 from the code, the
// code's text (string 5700 + code) and extra (null for none), at most 255 characters; leaves it in
// the LISP symbol ov_errormsg and the code in ov_errorcode; prints it as "\n%s\n" unless
// ov_suppress_error holds a non-zero integer; answers nil (acedRetNil) and returns its result code.
int ac_lisp_error(int code, const WCHAR* extra = nullptr);

// ---- Settings and keyed values ------------------------------------------------------------------
int ads_ov3_setvar();  // (OV3_SETVAR key value)
int ads_ov3_getvar();  // (OV3_GETVAR key)
int ads_ov3_setent();  // (OV3_SETENT ename key value)
int ads_ov3_getent();  // (OV3_GETENT ename key)

// ---- The render camera --------------------------------------------------------------------------
int ads_ov3_setview();  // (OV3_SETVIEW camera target [lens [projection [twist]]])
int ads_ov3_getview();  // (OV3_GETVIEW) -> (camera target lens projection twist)

// ---- Decals as lists ----------------------------------------------------------------------------
int ads_ov3_setdecals();  // (OV3_SETDECALS ename nil-or-list)
int ads_ov3_getdecals();  // (OV3_GETDECALS ename)

// ---- Layer and colour materials -----------------------------------------------------------------
int ads_ov3_set_layermat();  // (OV3_SET_LAYERMAT layer material library); also OV3_SETLAYER
int ads_ov3_get_layermat();  // (OV3_GET_LAYERMAT layer) -> (material library); also OV3_GETLAYER
int ads_ov3_setcolor();      // (OV3_SETCOLOR index material library)
int ads_ov3_getcolor();      // (OV3_GETCOLOR index) -> (material library)

// ---- Tags ---------------------------------------------------------------------------------------
int ads_ov3_taglight();  // (OV3_TAGLIGHT ename on)
int ads_ov3_tagplant();  // (OV3_TAGPLANT ename on)

// ---- Switches and document values ---------------------------------------------------------------
int ads_ov3_force_reload();      // (OV3_FORCE_RELOAD n)
int ads_ov3_select_objects();    // (OV3_SELECT_OBJECTS n)
int ads_ov3_loadscheme();        // (OV3_LOADSCHEME file sections)
int ads_ov3_savescheme();        // (OV3_SAVESCHEME file)
int ads_ov3_lock_toneop();       // (OV3_LOCK_TONEOP n)
int ads_ov3_ignore_changes();    // (OV3_IGNORE_CHANGES n)
int ads_ov3_version();           // (OV3_VERSION) -> (major minor build)
int ads_ov3_method();            // (OV3_METHOD n)
int ads_ov3_gamma();             // (OV3_GAMMA r)
int ads_ov3_frame();             // (OV3_FRAME [n])
int ads_ov3_calibration_mode();  // (OV3_CALIBRATION_MODE n)
int ads_toneop();                // (TONEOP n)
int ads_use_screen_buffer();     // (USE_SCREEN_BUFFER n)
int ads_ov3_ov2convert();        // (OV3_OV2CONVERT [n])

}  // namespace ov4
