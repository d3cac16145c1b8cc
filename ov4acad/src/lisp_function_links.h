#pragma once
// The AutoLISP functions as the command table and the commands reach them. They are linked in beside
// the table; until they are, their entries stay unbound: weak references resolve to null, so the
// module loads, registration leaves such a code to the module and a failure goes unreported.
#include "lisp_functions.h"

namespace ov4 {
#define OV4_WEAK_HANDLER(name) int name() __attribute__((weak));
OV4_WEAK_HANDLER(ads_ov3_setvar)
OV4_WEAK_HANDLER(ads_ov3_getvar)
OV4_WEAK_HANDLER(ads_ov3_setent)
OV4_WEAK_HANDLER(ads_ov3_getent)
OV4_WEAK_HANDLER(ads_ov3_setview)
OV4_WEAK_HANDLER(ads_ov3_getview)
OV4_WEAK_HANDLER(ads_ov3_setdecals)
OV4_WEAK_HANDLER(ads_ov3_getdecals)
OV4_WEAK_HANDLER(ads_ov3_set_layermat)
OV4_WEAK_HANDLER(ads_ov3_get_layermat)
OV4_WEAK_HANDLER(ads_ov3_setcolor)
OV4_WEAK_HANDLER(ads_ov3_getcolor)
OV4_WEAK_HANDLER(ads_ov3_taglight)
OV4_WEAK_HANDLER(ads_ov3_tagplant)
OV4_WEAK_HANDLER(ads_ov3_force_reload)
OV4_WEAK_HANDLER(ads_ov3_select_objects)
OV4_WEAK_HANDLER(ads_ov3_loadscheme)
OV4_WEAK_HANDLER(ads_ov3_savescheme)
OV4_WEAK_HANDLER(ads_ov3_lock_toneop)
OV4_WEAK_HANDLER(ads_ov3_ignore_changes)
OV4_WEAK_HANDLER(ads_ov3_version)
OV4_WEAK_HANDLER(ads_ov3_method)
OV4_WEAK_HANDLER(ads_ov3_gamma)
OV4_WEAK_HANDLER(ads_ov3_frame)
OV4_WEAK_HANDLER(ads_ov3_calibration_mode)
OV4_WEAK_HANDLER(ads_toneop)
OV4_WEAK_HANDLER(ads_use_screen_buffer)
OV4_WEAK_HANDLER(ads_ov3_ov2convert)
int ac_lisp_error(int code, const WCHAR* extra) __attribute__((weak));
#undef OV4_WEAK_HANDLER
}  // namespace ov4
