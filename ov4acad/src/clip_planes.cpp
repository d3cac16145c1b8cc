// Clipping planes: tagging inserts, reading them back, collecting the drawing's planes into a
// render view, adding the CAD view's own front and back clipping, and placing a new plane by two
// picks.
#include "ov4acad/clip_planes.h"

#include "cad_vars.h"
#include "host_parts.h"
#include "resbuf_util.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/lights.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/views.h"

#include <win32/user.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Marks an insert as a clipping plane: ac_tag_block_as_clip_plane attaches data under this name
// and ac_select_clip_planes filters on it. The flags and name are read and written through
// RegappRb() instead.
const WCHAR kClipApp[] = u"OV3_CLIP";

// The leading asterisk makes the command line take the coordinates as world ones, whatever user
// system is current: (1, 2, 3) gives "*1.000000,2.000000,3.000000".
std::u16string point_text(const double* p) {
  char text[128];
  std::snprintf(text, sizeof text, "*%f,%f,%f", p[0], p[1], p[2]);
  return std::u16string(text, text + std::strlen(text));
}

// Writes the record's flags, and its name when it has one, into the insert's keys.
int write_keys(const ac_clip_plane* plane) {
  resbuf* data = acdbEntGetX(plane->ename, RegappRb());
  if (!data) return 0;
  ac_xd_set(AC_CLIP_FLAGS_KEY, data, acutBuildList(1070, short(plane->flags), RTNONE));
  // An empty name leaves the name key untouched, so a name stored earlier stays.
  if (plane->name[0]) ac_xd_set_string(AC_CLIP_NAME_KEY, data, plane->name);
  const int r = acdbEntMod(data) == RTNORM;
  acutRelRb(data);
  return r;
}

// Point, normal and d of the insert whose "Orvista3" data is given.
void read_equation(ac_clip_plane* plane, resbuf* data) {
  // Groups 10 and 210 are the insertion point and the extrusion direction; without them the plane
  // passes through the origin and faces world Z.
  const resbuf* at = ov4::ac_rb_assoc(data, 10);
  const resbuf* dir = ov4::ac_rb_assoc(data, 210);
  const double zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  const double* p = at ? at->resval.rpoint : zero;
  std::memcpy(plane->normal, dir ? dir->resval.rpoint : up, sizeof plane->normal);
  // The insertion point is kept in the insert's own coordinate system.
  resbuf from{}, to{};
  // Naming the entity itself as the source system makes acedTrans convert from that insert's own
  // axes. The direction in group 210 is already in world axes and is copied as it stands.
  from.restype = RTENAME;
  from.resval.rlname[0] = plane->ename[0];
  from.resval.rlname[1] = plane->ename[1];
  to.restype = RTSHORT;
  to.resval.rint = ov4::kWorld;
  if (acedTrans(p, &from, &to, 0, plane->point) != RTNORM) std::memcpy(plane->point, p, sizeof plane->point);
  // Chosen so that normal · p + d is 0 on the plane: normal (0, 0, 1) through (0, 0, 3) gives d =
  // -3. This is in drawing units, unlike the equations put into a render view.
  plane->d = -(plane->normal[0] * plane->point[0] + plane->normal[1] * plane->point[1] +
               plane->normal[2] * plane->point[2]);
}

// Flags (default 1) and name of the data; false when key 3250 is absent.
bool read_keys(ac_clip_plane* plane, resbuf* data) {
  int flags = 1;
  const int found = ac_xd_get_int(AC_CLIP_FLAGS_KEY, data, &flags, 1);
  plane->flags = flags;
  ac_xd_get_string(AC_CLIP_NAME_KEY, data, plane->name, 256);
  return found != 0;
}

}  // namespace

// Works in two passes: the first marks the insert, the second fetches it again and stores the
// record's own flags and name. The mark must be written by acdbEntMod before write_keys reads the
// entity back.
int ac_tag_block_as_clip_plane(ac_clip_plane* plane) {
  if (!plane) return 0;
  resbuf* data = acdbEntGet(plane->ename);
  if (!data) return 0;
  // A drawing's data can name only applications it has registered.
  acdbRegApp(kClipApp);
  ac_rb_append(data, acutBuildList(-3, 1001, kClipApp, 1070, short(AC_CLIP_FLAGS_KEY), 1070, short(1), RTNONE));
  acdbEntMod(data);
  acutRelRb(data);
  return write_keys(plane) ? 1 : 0;
}

// Returns 0 also for a readable insert without the flags key; its flags are then 1 and its
// equation is still filled in.
int host_get_clip_plane(ac_clip_plane* plane) {
  if (!plane) return 0;
  resbuf* data = acdbEntGetX(plane->ename, RegappRb());
  if (!data) return 0;
  const bool keyed = read_keys(plane, data);
  read_equation(plane, data);
  acutRelRb(data);
  return keyed ? 1 : 0;
}

// Refreshes only the point, normal and d, for instance after the insert was moved; flags and name
// in the record stay as they were.
int host_get_clip_plane_equation(ac_clip_plane* plane) {
  if (!plane) return 0;
  resbuf* data = acdbEntGetX(plane->ename, RegappRb());
  if (!data) return 0;
  read_equation(plane, data);
  acutRelRb(data);
  return 1;
}

// "_X" searches the whole drawing without asking the user. On 1 the caller owns the selection set
// and has to release it with acedSSFree.
int ac_select_clip_planes(ads_name selection) {
  resbuf* filter = acutBuildList(-3, 1001, kClipApp, RTNONE);
  const int r = acedSSGet(u"_X", nullptr, nullptr, filter, selection);
  acutRelRb(filter);
  return r == RTNORM ? 1 : 0;
}

// The caller owns the list and releases it with ac_free_clip_plane_list. Each record goes in at
// the head, so the list runs in the reverse of the selection's order; with no tagged insert the
// head is null and the count 0.
int ac_collect_clip_planes(ac_clip_plane** head) {
  *head = nullptr;
  ads_name ss;
  if (!ac_select_clip_planes(ss)) return 0;
  int32_t n = 0, count = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name e;
    if (acedSSName(ss, i, e) != RTNORM) continue;
    auto* plane = static_cast<ac_clip_plane*>(ov_calloc(1, sizeof(ac_clip_plane)));
    plane->ename[0] = e[0];
    plane->ename[1] = e[1];
    if (resbuf* data = acdbEntGetX(e, RegappRb())) {
      read_keys(plane, data);  // an insert without the key counts as on
      read_equation(plane, data);
      acutRelRb(data);
    } else {
      plane->flags = 1;
    }
    plane->next = *head;
    *head = plane;
    ++count;
  }
  acedSSFree(ss);
  return count;
}

int ac_free_clip_plane_list(ac_clip_plane* first) {
  while (first) {
    ac_clip_plane* next = first->next;
    ov_free(first);
    first = next;
  }
  return 1;
}

// Replaces the view's planes with those of the list that are on, stopping at AC_VIEW_CLIP_PLANES.
// The offset is worked out anew from the scaled and shifted point, since the record's d is in
// drawing units: with scale 0.001, origin 0, normal (0, 0, 1) and a point at z 3000, the equation
// is (0, 0, 1, -3).
int ac_set_view_clip_planes(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, const ac_clip_plane* list) {
  if (!view) return 0;
  view->clip_count = 0;
  const double s = doc ? doc->scale : 1;
  const double zero[3] = {0, 0, 0};
  const double* origin = doc ? doc->origin : zero;
  for (const ac_clip_plane* p = list; p && view->clip_count < AC_VIEW_CLIP_PLANES; p = p->next) {
    if (!(p->flags & AC_CLIP_ON)) continue;
    double* eq = view->clip_planes[view->clip_count];
    double d = 0;
    for (int i = 0; i < 3; ++i) {
      eq[i] = p->normal[i];
      d += p->normal[i] * (p->point[i] * s - origin[i]);
    }
    eq[3] = -d;
    view->clip_on[view->clip_count++] = 1;
  }
  return view->clip_count;
}

// The list lives only for this call, because the view receives copies of the numbers and keeps no
// pointer into it.
int ac_get_active_clip_planes(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view) {
  ac_clip_plane* list = nullptr;
  ac_collect_clip_planes(&list);
  const int n = ac_set_view_clip_planes(doc, view, list);
  ac_free_clip_plane_list(list);
  return n;
}

int ac_apply_clip_planes(void) {
  _OV3_DOCUMENT* doc = host_get_current_doc();
  return doc ? ac_get_active_clip_planes(doc, &doc->views[0]) : 0;
}

int ac_update_clip_plane_keys(ac_clip_plane* plane) { return plane && write_keys(plane) ? 1 : 0; }

// The count starts again at 0, so planes already in the view are replaced, not extended. The view
// must not be null and its back vector must be set beforehand, as both planes are built from it.
int ac_add_view_clipping(_OV3_RENDER_VIEW* view) {
  view->clip_count = 0;
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  const double s = doc ? doc->scale : 1;
  const double zero[3] = {0, 0, 0};
  const double* origin = doc ? doc->origin : zero;
  const int mode = ov4::var_int(u"VIEWMODE");
  double target[3] = {0, 0, 0};
  ov4::var_point(u"TARGET", target);
  const double* D = view->back;
  // Places a plane at the given distance from the target along the back vector. Front and back get
  // opposite signs so that their normals face each other: with back (0, 0, 1), target and origin 0
  // and scale 1, FRONTZ 5 gives (0, 0, -1, 5) and BACKZ -2 gives (0, 0, 1, 2), both positive at
  // the target.
  auto add = [&](double sign, double distance) {
    double* eq = view->clip_planes[view->clip_count];
    double d = 0;
    for (int i = 0; i < 3; ++i) {
      eq[i] = sign * D[i];
      d += eq[i] * ((target[i] + D[i] * distance) * s - origin[i]);
    }
    eq[3] = -d;
    view->clip_on[view->clip_count++] = 1;
  };
  // Front clipping on, and not at the eye.
  if ((mode & 2) && (mode & 16)) add(-1, ov4::var_real(u"FRONTZ"));
  if (mode & 4) add(1, ov4::var_real(u"BACKZ"));
  return view->clip_count;
}

int ac_create_clip_plane(ac_clip_plane* plane) {
  if (!plane) return 0;
  // Bit 1 of VIEWMODE is perspective; such a view goes to plan without a question, while a tilted
  // parallel view asks first.
  if (ov4::var_int(u"VIEWMODE") & 1) {
    ac_switch_to_plan();
  } else {
    double dir[3] = {0, 0, 1}, world[3];
    ov4::var_point(u"VIEWDIR", dir);
    const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (len > 0)
      for (double& c : dir) c /= len;
    if (ov4::trans(dir, ov4::kUser, ov4::kWorld, world, true) != RTNORM) std::memcpy(world, dir, sizeof world);
    if (std::fabs(world[2] - 1) > 1e-10 &&
        MessageBoxW(adsw_acadMainWnd(), ac_text(4942), ac_text(4941), MB_YESNO) == IDYES)
      ac_switch_to_plan();
  }
  double a[3], b[3], pa[3], pb[3];
  ac_print_newline();
  // Cancelling either pick returns before anything is inserted; a switch to plan made above stays.
  if (acedGetPoint(nullptr, ac_text(4984), a) != RTNORM) return 0;
  ac_print_newline();
  if (acedGetPoint(a, ac_text(4985), b) != RTNORM) return 0;
  ov4::trans(a, ov4::kUser, ov4::kWorld, pa);
  ov4::trans(b, ov4::kUser, ov4::kWorld, pb);
  // The normal runs from the first pick to the second: (0, 0) and (3, 4) give L = 5 and (0.6, 0.8,
  // 0). L keeps the undivided length for the insertion below.
  double n[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
  const double L = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (L != 0)
    for (double& c : n) c /= L;
  // A user system whose Z axis is the plane's normal: the insert takes it as its own.
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_ZA", RTSTR, u"*0,0,0", RTSTR, point_text(n).c_str(), RTNONE);
  const _OV3_DOCUMENT* doc = host_get_current_doc();
  const double per_metre = doc && doc->scale != 0 ? 1 / doc->scale : 1;
  const std::u16string file = std::u16string(ov4::support_folder()) + u"clip\\clipping_plane";
  ads_name made;
  const int inserted = ac_insert_block(u"clipping_plane", file.c_str(), pa, per_metre, per_metre, L, 0, made);
  // Restores the user's system before the result is looked at, so a failed insertion does not
  // leave the temporary one current.
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  if (inserted != RTNORM) return 0;
  // A normal straight up or down has no heading in plan, so there is nothing to turn.
  if (std::fabs(n[2]) < 0.9999999999) {
    // The user turns the plane about its first point.
    ACHAR angle[256];
    // Turning the system to the normal's heading makes the typed or picked rotation count from it;
    // a normal of (0, 1, 0) gives a quarter turn. The -1 arguments format the angle in the
    // drawing's current units, which the command then reads back.
    acdbAngToS(std::atan2(n[1], n[0]), -1, -1, angle);
    acedCommand(RTSTR, u"_.UCS", RTSTR, u"_Z", RTSTR, angle, RTNONE);
    // The empty string ends the object selection and the lone backslash pauses for the user's
    // angle. The base point is written as a world point, so the turned system does not shift it.
    acedCommand(RTSTR, u"_.ROTATE", RTENAME, made, RTSTR, u"", RTSTR, point_text(pa).c_str(), RTSTR, u"\\",
                RTNONE);
    acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  }
  plane->ename[0] = made[0];
  plane->ename[1] = made[1];
  // Tagging stores the flags and name the caller put into the record, so they must be set before
  // this function is called.
  return ac_tag_block_as_clip_plane(plane);
}
