// The AutoLISP functions of the application's flags and of the help: loading without user
// interface, whether a drawing renders, the missing-content dialog, the help topic and the
// priority of the rendering threads.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4LispFunctions.h>
#include <browser2/OV4Variables.h>
#include <browser2/Utility.h>

#include <aced.h>

namespace {

// Integers reach a function as RTSHORT only within -32768 to 32767; a larger one is a wrong argument.
bool is_short(const resbuf* v) { return v && v->restype == RTSHORT; }

}  // namespace

int ov4_lisp_load_without_ui() {
  OV4_TRACE();
  if (!is_short(acedGetArgs())) return LispError(u"Integer expected");
  acedRetInt(g_pOV4 && g_pOV4->LoadedWithoutUI() ? 1 : 0);
  return RTNORM;
}

int ov4_lisp_set_load_without_ui() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_short(a)) return LispError(u"Integer argument expected");
  if (g_pOV4) g_pOV4->SetLoadWithoutUI(a->resval.rint);
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_isrendering() {
  OV4_TRACE();
  acedRetInt(g_pOV4 && g_pOV4->GetCurrentlyRenderingDocument() ? 1 : 0);
  return RTNORM;
}

int ov4_lisp_enable_missing_content_dlg() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_short(a)) return LispError(u"Integer argument expected");
  if (g_pOV4) g_pOV4->EnableMissingContentDlg(a->resval.rint > 0);
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_help() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  ShowHelpTopic(a && a->restype == RTSTR && a->resval.rstring ? CString(a->resval.rstring) : CString(u"idh_welcome"));
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_normal_priority_rendering() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_short(a)) return LispError(u"Integer argument expected");
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  acedRetInt(toolkit ? toolkit->SetRaytraceThreadsForeground(a->resval.rint) : 0);
  return RTNORM;
}
