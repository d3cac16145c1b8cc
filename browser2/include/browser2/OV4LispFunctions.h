#pragma once
// The handlers of the plug-in's AutoLISP functions, one per function code. Each reads its own
// arguments (acedGetArgs), sets its result and answers RTNORM, or RTERROR through LispError.

// Renders the window given in fractions of the view's width and height, from its top-left corner,
// and returns when the rendering has ended: the window is stored in the drawing's storage and the
// rendering started for it, under a lock of the drawing held to the end.
int internal_ov4_rtw_impl(double left, double top, double right, double bottom);

int ov4_lisp_getenvironmentstoragename();
int ov4_lisp_getstring();
int ov4_lisp_rtw();
int ov4_lisp_renderslice();
int ov4_lisp_save_rt();
int ov4_lisp_loadradiosity();
int ov4_lisp_store_factory_libs();
int ov4_lisp_rad();
int ov4_lisp_radi();
int ov4_lisp_rt();
int ov4_lisp_rti();
int ov4_lisp_force_reload();
int ov4_lisp_setview();
int ov4_lisp_getview();
int ov4_lisp_calibration_mode();
int ov4_lisp_lock_toneop();
int ov4_lisp_ignore_changes();
int ov4_lisp_version();
int ov4_lisp_setvar();
int ov4_lisp_getvar();
int ov4_lisp_setent();
int ov4_lisp_getent();
int ov4_lisp_kisweep_string();
// The application's flags and the help (OV4AppLispFunctions.cpp).
int ov4_lisp_load_without_ui();
int ov4_lisp_set_load_without_ui();
int ov4_lisp_isrendering();
int ov4_lisp_enable_missing_content_dlg();
int ov4_lisp_help();
int ov4_lisp_normal_priority_rendering();
// A function whose work is not built yet says so on the command line.
int ov4_lisp_not_built();
