// The plug-in's AutoLISP functions: rendering a window or a slice of the view and waiting for it,
// rendering in a daylight mode, saving the rendered image, the walkabout camera, the drawing's and
// the application's flags, the settings variables, the render host's object data, strings and the
// version.
#include <browser2/OV4LispFunctions.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/OV4Variables.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acdbads.h>
#include <acdocman.h>
#include <aced.h>

#include <algorithm>

namespace {

// These tests accept null, so callers can pass rbnext at the end of the argument list: a missing
// argument fails just like one of the wrong type.
bool is_short(const resbuf* v) { return v && v->restype == RTSHORT; }
bool is_real(const resbuf* v) { return v && v->restype == RTREAL; }
bool is_string(const resbuf* v) { return v && v->restype == RTSTR && v->resval.rstring; }
bool is_3d_point(const resbuf* v) { return v && v->restype == RT3DPOINT; }

AcApDocument* current() { return acDocManagerPtr()->curDocument(); }

// Any missing link, whether plug-in, manager or drawing, gives null, so callers test just the
// view.
COV4View* current_view() {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* doc = current();
  return manager && doc ? manager->GetViewForDocument(doc) : nullptr;
}

void raytrace_settings_changed(AcApDocument* doc) {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr) sinks->OnRaytraceSettingsChanged(doc);
}

// The view in the daylight mode for the command, the mode given back afterwards; 0 when the
// rendering was stopped, else 1.
int render_in_daylight_mode(int mode, void (*command)()) {
  // The drawing is remembered before the command runs, so the mode is given back to this drawing
  // even if another is current afterwards.
  AcApDocument* doc = current();
  COV4View* view = current_view();
  if (!view) return LispError(u"Cannot access view");
  const int saved = view->DaylightMode();
  view->SetDaylightMode(mode);
  // The sinks are told after each change of the mode, here and again when the saved one is put
  // back.
  raytrace_settings_changed(doc);
  command();
  // The drawing's view as it is after the wait.
  if (COV4View* after = g_pOV4 && g_pOV4->GetDocumentManager() ? g_pOV4->GetDocumentManager()->GetViewForDocument(doc) : nullptr) {
    after->SetDaylightMode(saved);
    raytrace_settings_changed(doc);
  }
  acedRetInt(g_pOV4 && g_pOV4->RenderingWasTerminated() ? 0 : 1);
  return RTNORM;
}

// A flag of the drawing's storage; the function's result is 1 also when the storage could not be
// written.
int set_storage_flag(const WCHAR* typeError, void (COV4DocumentStorage::*setter)(BOOL), int* value) {
  const resbuf* a = acedGetArgs();
  if (!is_short(a)) return LispError(typeError);
  *value = a->resval.rint;
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(current(), TRUE) : nullptr;
  if (!storage) return LispError(u"Couldn't access document storage");
  // The setter runs only when the storage could be opened for write, but the close below is needed
  // in both cases. The caller's value was filled in before, so it is usable even when nothing was
  // written.
  if (storage->upgradeOpen() == Acad::eOk) (storage->*setter)(*value);
  storage->close();
  acedRetInt(1);
  return RTNORM;
}

resbuf* new_rb(int type) { return acutNewRb(type); }

}  // namespace

// The edges are fractions of the view from 0 to 1 and are stored as given; both callers keep them
// in that range.
int internal_ov4_rtw_impl(double left, double top, double right, double bottom) {
  OV4_TRACE();
  if (!g_pOV4) return RTERROR;
  AcApDocument* doc = current();
  // Held to the end: the drawing does not change under the rendering (decisions.md).
  CAcadDocLock lock(doc);
  if (lock.Failed()) return RTERROR;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(doc, TRUE);
  if (!storage) return RTERROR;
  if (storage->upgradeOpen() != Acad::eOk) {
    acutPrintf(u"Couldn't set render window\n");
    storage->close();
    return RTERROR;
  }
  storage->SetRenderWindow(left, top, right, bottom);
  // Closed before the rendering starts: an object left open for write cannot be opened by anyone
  // else.
  storage->close();
  if (COV4RenderingServer* server = g_pOV4->GetRenderingServer()) server->StartRendering(1, 0);
  // Returns only when the loop ends, which is what makes the Lisp call wait and keeps the lock
  // above in place for that time.
  OV4ModalRenderLoop();
  return RTNORM;
}

int ov4_lisp_getenvironmentstoragename() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!a || a->restype != RTENAME) return LispError(u"Entity name expected.");
  if (a->rbnext) return LispError(u"Too Many Arguments");
  AcDbObjectId id;
  CString name;
  int code = 0;
  if (acdbGetObjectId(id, a->resval.rlname) != Acad::eOk || !GetEnvironmentStorageName(id, name, code))
    return LispError(u"Invalid Entity name.");
  resbuf* list = new_rb(RTSTR);
  // acutRelRb frees the strings in the chain, so the node needs its own copy and must not point
  // into the CString.
  list->resval.rstring = DuplicateAcutString(name);
  list->rbnext = new_rb(RTSHORT);
  list->rbnext->resval.rint = short(code);
  acedRetList(list);
  acutRelRb(list);
  return RTNORM;
}

int ov4_lisp_getstring() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!a || a->restype != RTLONG) return LispError(u"Long Integer expected");
  if (!g_pOV4) return RTERROR;
  const std::u16string text = g_pOV4->GetOV4String(int(a->resval.rlong), false).Wide();
  acedRetStr(text.c_str());
  return RTNORM;
}

int ov4_lisp_rtw() {
  OV4_TRACE();
  double edges[4] = {};
  const resbuf* a = acedGetArgs();
  for (double& edge : edges) {
    // The edges come in the order left, top, right, bottom. An edge of 1.2 becomes 1.0 and one of
    // -0.1 becomes 0.0; arguments after the fourth are not looked at.
    if (!is_real(a)) return LispError(u"Real number expected");
    // Inside the view: the renderer draws the window's rows and columns into the view's image
    // (decisions.md).
    edge = std::clamp(a->resval.rreal, 0.0, 1.0);
    a = a->rbnext;
  }
  return internal_ov4_rtw_impl(edges[0], edges[1], edges[2], edges[3]);
}

int ov4_lisp_renderslice() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_short(a) || !is_short(a->rbnext)) return LispError(u"Integer argument expected");
  COV4View* view = current_view();
  int width = 0, height = 0;
  if (view) view->Resolution(width, height);
  // A view without image rows has no slice to render (decisions.md).
  if (!view || height <= 0) return LispError(u"No view for document.");
  int first = a->resval.rint;
  const int last = a->rbnext->resval.rint;
  // Neighbouring slices overlap by three rows.
  if (first >= 3) first -= 3;
  // With 1000 rows, first 300 and last 399, first has become 297, so top is 0.296999 and bottom is
  // 400/1000 plus the margin, 0.400001. A first row below 3 is not moved back. The limits are
  // needed here because internal_ov4_rtw_impl does not clamp.
  const double top = std::max(double(first) / double(height) - 0.000001, 0.0);
  // The last row belongs to the slice, so its lower edge is at last + 1.
  const double bottom = std::min(double(last + 1) / double(height) + 0.000001, 1.0);
  return internal_ov4_rtw_impl(0.0, top, 1.0, bottom);
}

int ov4_lisp_save_rt() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_string(a)) return LispError(u"String argument expected");
  acutPrintf(u"\n\nOrvista: ");
  // The name is printed through a format of its own, so a percent sign in it is not taken for a
  // format code.
  acutPrintf(u"%s", a->resval.rstring);
  acutPrintf(u"\n");
  COV4View* view = current_view();
  if (!view) return LispError(u"Couldn't access raytrace buffer for this document");
  view->SaveRaytraceAs(a->resval.rstring, TRUE);
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_store_factory_libs() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_short(a)) return LispError(u"Integer argument expected");
  if (g_pOV4) g_pOV4->SetFactoryLibsStoredWithDWG(a->resval.rint);
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_rad() {
  OV4_TRACE();
  // The four functions are two commands in two modes: rad and radi run the first, rt and rti the
  // second, with mode 1 for the plain name and 2 for the one ending in i.
  return render_in_daylight_mode(1, ov4_OV4_RADM);
}
int ov4_lisp_radi() {
  OV4_TRACE();
  return render_in_daylight_mode(2, ov4_OV4_RADM);
}
int ov4_lisp_rt() {
  OV4_TRACE();
  return render_in_daylight_mode(1, ov4_OV4_RTM);
}
int ov4_lisp_rti() {
  OV4_TRACE();
  return render_in_daylight_mode(2, ov4_OV4_RTM);
}

int ov4_lisp_force_reload() {
  OV4_TRACE();
  // The shared helper needs a place for the value, which only ov4_lisp_ignore_changes goes on to
  // use.
  int value = 0;
  return set_storage_flag(u"Short integer expected", &COV4DocumentStorage::SetForceReload, &value);
}

int ov4_lisp_ignore_changes() {
  OV4_TRACE();
  int value = 0;
  const int r = set_storage_flag(u"Integer argument expected", &COV4DocumentStorage::SetIgnoreChanges, &value);
  // A wrong argument or missing storage ends the call here, before the toolkit is told, and the
  // error already reported stands.
  if (r != RTNORM) return r;
  if (CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr) toolkit->IgnoreAllDocumentChanges(value);
  return RTNORM;
}

int ov4_lisp_setview() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  COV4View* view = current_view();
  if (!view) return LispError(u"Cannot access view");
  // The view takes over the walkabout camera first, so a lens length, projection or rotation that
  // is not given keeps the camera's value when the view is written back at the end.
  view->SetFromWalkaboutCamera();
  if (!is_3d_point(a) || !is_3d_point(a->rbnext)) return LispError(u"3D Point expected");
  view->SetEyePoint(a->resval.rpoint);
  view->SetTarget(a->rbnext->resval.rpoint);
  // Each optional value only when given, in this order.
  if (const resbuf* lens = a->rbnext->rbnext) {
    if (!is_real(lens)) return LispError(u"Real number expected");
    view->SetLensLength(lens->resval.rreal);
    if (const resbuf* projection = lens->rbnext) {
      if (!is_short(projection)) return LispError(u"Short integer expected");
      view->SetProjection(projection->resval.rint);
      // The optional values are found by position: a rotation can be given only together with a
      // lens length and a projection. A value of the wrong type returns before the camera is
      // written.
      if (const resbuf* rotation = projection->rbnext) {
        if (!is_real(rotation)) return LispError(u"Real number expected");
        view->SetRotation(rotation->resval.rreal);
      }
    }
  }
  if (!view->SetWalkaboutCameraToCurrentView()) return LispError(u"Couldn't set WalkAbout camera");
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_getview() {
  OV4_TRACE();
  COV4View* view = current_view();
  if (!view) return LispError(u"Cannot access view");
  view->SetFromWalkaboutCamera();
  // The list holds eye, target, lens length, projection and rotation, the order in which
  // ov4_lisp_setview takes its arguments. Each node is linked to the one before as it is made, so
  // releasing the first releases all five.
  resbuf* eye = new_rb(RT3DPOINT);
  view->EyePoint(eye->resval.rpoint);
  resbuf* target = eye->rbnext = new_rb(RT3DPOINT);
  view->Target(target->resval.rpoint);
  resbuf* lens = target->rbnext = new_rb(RTREAL);
  lens->resval.rreal = view->LensLength();
  resbuf* projection = lens->rbnext = new_rb(RTSHORT);
  projection->resval.rint = short(view->Projection());
  resbuf* rotation = projection->rbnext = new_rb(RTREAL);
  rotation->resval.rreal = view->Rotation();
  acedRetList(eye);
  acutRelRb(eye);
  return RTNORM;
}

int ov4_lisp_calibration_mode() {
  OV4_TRACE();
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_lock_toneop() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_short(a)) return LispError(u"Integer argument expected");
  COV4View* view = current_view();
  if (!view) return LispError(u"Cannot access view");
  // Zero or less from the view means failure; the sinks are told only after a successful change.
  if (view->SetToneOperatorLocked(a->resval.rint) <= 0) return LispError(u"Couldn't lock/unlock tone operator");
  raytrace_settings_changed(current());
  acedRetInt(1);
  return RTNORM;
}

int ov4_lisp_version() {
  OV4_TRACE();
  resbuf* list = nullptr;
  // tail points at the link to be filled next, at first list itself and then the rbnext of the
  // newest node, so the first node needs no special case. The result is (4 0 4 1).
  resbuf** tail = &list;
  for (short part : {4, 0, 4, 1}) {
    *tail = new_rb(RTSHORT);
    (*tail)->resval.rint = part;
    tail = &(*tail)->rbnext;
  }
  acedRetList(list);
  acutRelRb(list);
  return RTNORM;
}

int ov4_lisp_setvar() {
  OV4_TRACE();
  return COV4Variables().SetVar(acedGetArgs());
}

int ov4_lisp_getvar() {
  OV4_TRACE();
  return COV4Variables().GetVar(acedGetArgs());
}

int ov4_lisp_setent() {
  OV4_TRACE();
  resbuf* args = acedGetArgs();
  // Without arguments the Lisp function is not called and the answer is nil. A null result and an
  // explicit nil both give nil; any other result gives T.
  resbuf* result = args ? InvokeLisp(u"ov3_setent", args) : nullptr;
  if (result && result->restype != RTNIL)
    acedRetT();
  else
    acedRetNil();
  acutRelRb(result);
  return RTNORM;
}

int ov4_lisp_getent() {
  OV4_TRACE();
  resbuf* args = acedGetArgs();
  resbuf* result = args ? InvokeLisp(u"ov3_getent", args) : nullptr;
  // The value has to be returned before the chain it comes from is released on the next line.
  OV4RetFirstValue(result);
  acutRelRb(result);
  return RTNORM;
}

int ov4_lisp_kisweep_string() {
  OV4_TRACE();
  const resbuf* a = acedGetArgs();
  if (!is_string(a)) return LispError(u"string expected");
  if (!g_pOV4) return RTERROR;
  acedRetStr(g_pOV4->GetKisweepString(a->resval.rstring).Wide());
  return RTNORM;
}

int ov4_lisp_not_built() {
  OV4_TRACE();
  const auto table = OV4LispFunctionTable();
  // One body can serve many table entries: the function code of the running call is used as the
  // index into the table. Code 0, a code past the end and an entry without a name all print an
  // empty name.
  const int code = acedGetFunCode();
  const WCHAR* name = code > 0 && size_t(code) < table.size() && table[size_t(code)].name ? table[size_t(code)].name : u"";
  acutPrintf(u"\nOrvista: %s is not built yet.\n", name);
  return RTERROR;
}
