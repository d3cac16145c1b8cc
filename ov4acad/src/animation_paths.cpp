// Camera animations in the drawing, on the CAD thread: picking a segment's path as points, arcs or
// drawing curves, writing the whole animation as a group of a settings point and splines, listing,
// reading and deleting stored animations, and the camera of a frame.
#include "ov4acad/animation.h"

#include "host_parts.h"
#include "keyed_values.h"
#include "ov3/geometry_utils.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/xdata.h"
#include "render_windows.h"

#include "acdbads.h"
#include "aced.h"
#include "dbgroup.h"
#include "dbmain.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const WCHAR* kKeyPrefix = u"ov3_apath_";
// Must equal the length of kKeyPrefix, since it is used to cut the animation's name out of a group
// key.
constexpr int kPrefixLength = 10;
// The largest value of a signed 16-bit extended data item; longer segments are written as a 32-bit
// item.
constexpr int kMaxShortFrames = 32767;
constexpr int kMaxFrames = 100000;
constexpr WCHAR kSavedUcs[] = u"OV3_PATH_START";

// The height of point picks, the last one picked.
double g_default_height = 0;

using Vec = AcGeVector3d;
using Pt = AcGePoint3d;

Pt pt(const double* p) { return {p[0], p[1], p[2]}; }
void put(const Pt& p, double* out) { out[0] = p.x, out[1] = p.y, out[2] = p.z; }
void put(const Vec& v, double* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

bool null_name(const ads_name a) { return a[0] == 0 && a[1] == 0; }

// ---- Text ----

std::u16string upper(const WCHAR* s) {
  std::u16string u(s ? s : u"");
  if (!u.empty()) CharUpperBuffW(u.data(), DWORD(u.size()));
  return u;
}

// The group key of an animation name: the name as the ANSI code page carries it.
std::u16string key_of(const WCHAR* name) {
  char narrow[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
  WCHAR wide[1024] = {};
  MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 1023);
  return std::u16string(kKeyPrefix) + wide;
}

// The stored animation whose key starts with the prefix and ends in the name (any letter case).
bool is_animation_key(const std::u16string& key) {
  // Only the prefix is tested, in either letter case; the name behind it may even be empty.
  return key.size() >= size_t(kPrefixLength) && upper(key.substr(0, kPrefixLength).c_str()) == upper(kKeyPrefix);
}

// ---- Entities ----

AcDbDatabase* drawing() { return acdbHostApplicationServices()->workingDatabase(); }

// Null names and entities that cannot be resolved both give a null id, so callers need a single
// test.
AcDbObjectId id_of(const ads_name e) {
  AcDbObjectId id;
  if (null_name(e) || acdbGetObjectId(id, e) != Acad::eOk) return AcDbObjectId();
  return id;
}

// The entity's spline, open for reading (closed by the caller), or null.
AcDbSpline* open_spline(const ads_name e) {
  const AcDbObjectId id = id_of(e);
  AcDbSpline* s = nullptr;
  if (id.isNull() || acdbOpenObject(s, id, AcDb::kForRead) != Acad::eOk) return nullptr;
  return s;
}

bool is_spline(const ads_name e) {
  AcDbSpline* s = open_spline(e);
  if (!s) return false;
  s->close();
  return true;
}

struct SplineEnd {
  Pt end;
  Vec tangent;
};
// The tangent is the raw first derivative, not a unit vector; the caller normalises it where
// length matters. On false, out may be partly filled.
bool spline_end(const ads_name e, SplineEnd& out) {
  AcDbSpline* s = open_spline(e);
  if (!s) return false;
  double u = 0;
  const bool ok = s->getEndParam(u) == Acad::eOk && s->getEndPoint(out.end) == Acad::eOk &&
                  s->getFirstDeriv(u, out.tangent) == Acad::eOk;
  s->close();
  return ok;
}

// The point at the fraction t of the spline's length and the unit direction of travel there.
bool spline_at(const ads_name e, double t, Pt& p, Vec* dir) {
  // Works by distance along the curve and not by its parameter, so equal steps of t are equal
  // steps of travel. On a spline 200 long, t of 0.25 gives the point 50 from the start.
  AcDbSpline* s = open_spline(e);
  if (!s) return false;
  double end = 0, len = 0, u = 0;
  Vec d;
  bool ok = s->getEndParam(end) == Acad::eOk && s->getDistAtParam(end, len) == Acad::eOk &&
            s->getParamAtDist(std::clamp(t, 0.0, 1.0) * len, u) == Acad::eOk && s->getPointAtParam(u, p) == Acad::eOk;
  // The comma makes the direction be written even when the derivative fails, so callers must check
  // the result before using it.
  if (ok && dir) ok = s->getFirstDeriv(u, d) == Acad::eOk, *dir = d.normal();
  s->close();
  return ok;
}

// The entity made last from the list (freed here) into e; false when it was refused.
bool make(resbuf* list, ads_name e) {
  // The list is released whether or not the entity was accepted, so callers must not free it. The
  // new entity is found as the drawing's last one, which is why nothing may be made in between.
  const int r = acdbEntMake(list);
  acutRelRb(list);
  return r == RTNORM && acdbEntLast(e) == RTNORM;
}

bool make_point(const double* at, int colour, ads_name e) {
  resbuf* list = colour ? acutBuildList(RTDXF0, u"POINT", 62, colour, 10, at, RTNONE)
                        : acutBuildList(RTDXF0, u"POINT", 10, at, RTNONE);
  return make(list, e);
}

// A cubic fit-point spline with fit tolerance 0 and the tangents that are given.
bool make_spline(const std::vector<Pt>& fit, const Vec* start, const Vec* end, int colour, ads_name e) {
  // The curve passes through the points given. A single point cannot form a path and is refused
  // before anything is allocated.
  if (fit.size() < 2) return false;
  resbuf* head = acutBuildList(RTDXF0, u"SPLINE", 62, colour, 70, 8 | 1024, 71, 3, 44, 0.0, RTNONE);
  resbuf* last = head;
  // Appends to the end of the list, moving last along so that a long path is not walked from its
  // head for each point.
  auto add = [&](int code, const double* p) {
    while (last->rbnext) last = last->rbnext;
    last->rbnext = acutBuildList(code, p, RTNONE);
  };
  double v[3];
  // Tangents go in ahead of the fit points. The one buffer v can be reused for each item because
  // acutBuildList copies the coordinates into the new item.
  if (start) put(*start, v), add(12, v);
  if (end) put(*end, v), add(13, v);
  for (const Pt& p : fit) put(p, v), add(11, v);
  return make(head, e);
}

// ---- Keys ----

void set_string(int key, resbuf* chain, const WCHAR* text) { ac_xd_set_string(key, chain, text); }
void set_long(int key, resbuf* chain, int v) { ac_xd_set(key, chain, acutBuildList(1071, int32_t(v), RTNONE)); }

// Applies fn to the entity's "Orvista3" data and writes it back.
template <class Fn>
bool write_keys(const ads_name e, Fn fn) {
  // The function edits the fetched list in place and gets its head by value, so it may add items
  // behind the head but cannot replace it. The entity changes only when acdbEntMod succeeds.
  resbuf* data = acdbEntGetX(e, RegappRb());
  if (!data) return false;
  fn(data);
  const bool ok = acdbEntMod(data) == RTNORM;
  acutRelRb(data);
  return ok;
}

// The key numbers are the storage format shared with read_settings: changing one here alone makes
// animations already in drawings fall back to that key's default.
void write_settings(const _OV3_ANIMATION* a, resbuf* c) {
  ov4::set_int(5000, c, int(a->output_flags));
  set_string(5001, c, a->output_name);
  set_string(5002, c, a->image_format);
  set_string(5003, c, a->movie_type);
  ov4::set_int(5010, c, a->number_width);
  ov4::set_int(5011, c, a->stored_value);
  ov4::set_real(5020, c, a->brightness);
  ov4::set_real(5021, c, a->contrast);
  ov4::set_real(5022, c, a->ambient);
  ov4::set_real(5023, c, a->lens);
  ov4::set_int(5024, c, a->tone_operator);
  ov4::set_real(5025, c, a->indirect);
  ov4::set_int(5026, c, a->projection);
  ov4::set_int(5030, c, a->rt_flags);
  ov4::set_real(5031, c, a->jitter);
  ov4::set_int(5032, c, a->quality);
  ov4::set_int(5033, c, a->reflections);
  ov4::set_int(5034, c, a->refractions);
  ov4::set_real(5035, c, a->focal_distance);
  ov4::set_real(5036, c, a->f_stop);
  ov4::set_int(5037, c, a->width);
  ov4::set_int(5038, c, a->height);
  // The four-character code needs all 32 bits and would not fit a 16-bit item.
  set_long(5040, c, int(a->compressor));
  ov4::set_int(5041, c, a->fps);
  ov4::set_int(5042, c, a->compressor_quality);
}

void write_segment(const _OV3_ANIMATION_SEGMENT* s, resbuf* c) {
  set_string(5100, c, s->name);
  ov4::set_int(5101, c, int(s->flags));
  ov4::set_int(5102, c, s->kind);
  // Counts beyond the 16-bit item go as a 32-bit one.
  if (s->frames > kMaxShortFrames) set_long(5103, c, s->frames);
  else ov4::set_int(5103, c, s->frames);
  // Group 1011 holds a world position that AutoCAD moves along with the entity, so the key points
  // follow when the user moves the path.
  ov4::set_point(5105, c, s->key_point[0], 1011);
  ov4::set_point(5106, c, s->key_point[1], 1011);
  // Only the end lens is stored; the start lens is derived from the segment before it by
  // ac_chain_segment_lenses.
  ov4::set_real(5107, c, s->end_lens);
}

const _OV3_RENDER_VIEW* view0() {
  const _OV3_DOCUMENT* d = host_get_current_doc();
  return d ? &d->views[0] : nullptr;
}

// Each key has its own default, so an animation that lacks some keys still reads completely. Tone
// values default to the current document's first view and to constants when there is no document.
void read_settings(_OV3_ANIMATION* a, resbuf* c) {
  const _OV3_RENDER_VIEW* v = view0();
  const _OV3_DOCUMENT* d = host_get_current_doc();
  int i = 0;
  // Keeps the low 16 bits, so a flag word that comes back negative, such as -32768, becomes 0x8000
  // without stray high bits.
  ac_xd_get_int(5000, c, &i, 0), a->output_flags = uint32_t(i) & 0xffff;
  // The output name defaults to the animation's name, which must therefore be filled in before
  // this call.
  ac_xd_get_wstring(5001, c, a->output_name, a->name, 256);
  ac_xd_get_wstring(5002, c, a->image_format, u"tga", 16);
  ac_xd_get_wstring(5003, c, a->movie_type, u"avi", 16);
  ac_xd_get_int(5010, c, &a->number_width, 5);
  ac_xd_get_int(5011, c, &a->stored_value, 1);
  ac_xd_get_real(5020, c, &a->brightness, v ? v->brightness : 0);
  ac_xd_get_real(5021, c, &a->contrast, v ? v->contrast : 0.5);
  ac_xd_get_real(5022, c, &a->ambient, d ? d->raytrace_ambient : 0);
  ac_xd_get_real(5023, c, &a->lens, v ? v->lens : 50);
  ac_xd_get_int(5024, c, &a->tone_operator, v ? v->tone_operator : 0);
  ac_xd_get_real(5025, c, &a->indirect, v ? v->indirect : 1);
  ac_xd_get_int(5026, c, &a->projection, 0);
  ac_xd_get_int(5030, c, &a->rt_flags, 0);
  ac_xd_get_real(5031, c, &a->jitter, 0.1);
  ac_xd_get_int(5032, c, &a->quality, 2);
  ac_xd_get_int(5033, c, &a->reflections, 3);
  ac_xd_get_int(5034, c, &a->refractions, 3);
  ac_xd_get_real(5035, c, &a->focal_distance, 3);
  ac_xd_get_real(5036, c, &a->f_stop, 3.5);
  ac_xd_get_int(5037, c, &a->width, 320);
  ac_xd_get_int(5038, c, &a->height, 240);
  ac_xd_get_long(5040, c, &i, int(0x32337669)), a->compressor = uint32_t(i);  // 'iv32'
  ac_xd_get_int(5041, c, &a->fps, 15);
  ac_xd_get_int(5042, c, &a->compressor_quality, 10000);
}

// The segment's keys; false for a kind no segment has.
bool read_segment(_OV3_ANIMATION_SEGMENT* s, resbuf* c, double lens) {
  int i = 0;
  ac_xd_get_wstring(5100, c, s->name, u"", 64);
  ac_xd_get_int(5101, c, &i, 0), s->flags = uint32_t(i) & 0xffff;
  // With no keys at all a spline counts as kind 1 with 100 frames and the lens passed in.
  ac_xd_get_int(5102, c, &s->kind, 1);
  ac_xd_get_int(5103, c, &s->frames, 100);
  // Keeps at least one frame, so a segment always covers some part of the animation.
  s->frames = std::clamp(s->frames, 1, kMaxFrames);
  static const double zero[3] = {0, 0, 0};
  ac_xd_get_point(5105, c, s->key_point[0], zero);
  ac_xd_get_point(5106, c, s->key_point[1], zero);
  ac_xd_get_float(5107, c, &s->end_lens, lens);
  return s->kind == 1 || s->kind == 2 || s->kind == 3 || s->kind == 5;
}

resbuf* keys_of(const ads_name e) { return acdbEntGetX(e, RegappRb()); }

// An entity without keys gives 0, which erase_own_members takes as made by the render host. The
// settings point and the target points carry no segment flags and are erased on that ground.
int flags_of(const AcDbObjectId& id) {
  ads_name e;
  if (acdbGetAdsName(e, id) != Acad::eOk) return 0;
  resbuf* c = keys_of(e);
  int f = 0;
  if (c) ac_xd_get_int(5101, c, &f, 0), acutRelRb(c);
  return f;
}

// ---- The group ----

// The id of the stored group whose key matches the name in any letter case (null when none), and
// its key.
AcDbObjectId find_group(const WCHAR* name, std::u16string* key = nullptr) {
  AcDbDictionary* dict = nullptr;
  AcDbDatabase* db = drawing();
  if (!db || ovacad_group_dictionary(db, dict, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  const std::u16string want = upper(name);
  AcDbObjectId found;
  // Compares the upper-case forms because the caller's name may be in another letter case than the
  // key. The stored key is handed back as it stands, since removal needs its exact spelling.
  for (const auto& [k, id] : dict->entries())
    if (is_animation_key(k) && upper(k.substr(kPrefixLength).c_str()) == want) {
      found = id;
      if (key) *key = k;
      break;
    }
  dict->close();
  return found;
}

AcDbObjectIdArray members_of(const AcDbObjectId& group) {
  AcDbObjectIdArray ids;
  AcDbGroup* g = nullptr;
  if (group.isNull() || acdbOpenObject(g, group, AcDb::kForRead) != Acad::eOk) return ids;
  g->allEntityIds(ids);
  g->close();
  return ids;
}

// Erases the group's members that the render host made; the user's curves stay.
void erase_own_members(const AcDbObjectId& group) {
  for (const AcDbObjectId& id : members_of(group)) {
    if (flags_of(id) & kSegFromCurves) continue;
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForWrite) == Acad::eOk) {
      e->erase();
      e->close();
    }
  }
}

// The members are erased first, while the group can still list them, then the key leaves the
// dictionary, and last the group object itself is erased.
bool remove_group(const WCHAR* name) {
  std::u16string key;
  const AcDbObjectId group = find_group(name, &key);
  if (group.isNull()) return false;
  erase_own_members(group);
  AcDbDictionary* dict = nullptr;
  if (ovacad_group_dictionary(drawing(), dict, AcDb::kForWrite) != Acad::eOk) return false;
  AcDbObjectId removed;
  const bool ok = dict->remove(key.c_str(), removed) == Acad::eOk;
  dict->close();
  if (ok) {
    AcDbObject* g = nullptr;
    if (acdbOpenObject(g, removed, AcDb::kForWrite) == Acad::eOk) {
      g->erase();
      g->close();
    }
  }
  return ok;
}

// The order of members is part of the format: ac_read_animation expects the settings point first
// and then the segments in playing order, each followed by its target point or second curve.
bool add_group(const WCHAR* name, const std::vector<AcDbObjectId>& members) {
  const std::u16string key = key_of(name);
  AcDbDictionary* dict = nullptr;
  if (ovacad_group_dictionary(drawing(), dict, AcDb::kForWrite) != Acad::eOk) return false;
  auto* group = new AcDbGroup(key.c_str(), true);
  AcDbObjectId id;
  // Once setAt succeeds the database owns the group, and it may only be closed. When it fails the
  // group still belongs to this function and is deleted.
  if (dict->setAt(key.c_str(), group, id) != Acad::eOk) {
    dict->close();
    delete group;
    return false;
  }
  dict->close();
  for (const AcDbObjectId& m : members) group->append(m);
  group->close();
  return true;
}

// ---- Picking ----

void to_ucs(const double* world, double* user) {
  resbuf from{}, to{};
  from.restype = to.restype = RTSHORT;
  from.resval.rint = 0;
  to.resval.rint = 1;
  acedTrans(world, &from, &to, 0, user);
}

// The underscore takes the English command name in any language version, and the dot takes the
// built-in command even if it has been redefined.
void ucs_command(const WCHAR* option, const WCHAR* arg) {
  acedCommand(RTSTR, u"_.UCS", RTSTR, option, RTSTR, arg, RTNONE);
}

void ucs_origin(double x, double y, double z) {
  char t[128];
  // The leading asterisk makes the command read the numbers as world coordinates. Without it they
  // would be relative to the system that is being moved.
  std::snprintf(t, sizeof t, "*%.15g,%.15g,%.15g", x, y, z);
  WCHAR text[128] = {};
  for (size_t i = 0; t[i] && i < 127; ++i) text[i] = WCHAR(uint8_t(t[i]));
  ucs_command(u"_O", text);
}

double ucs_origin_z(double* xy = nullptr) {
  resbuf v{};
  // When the variable cannot be read the height is 0 and xy keeps what the caller put there.
  if (acedGetVar(u"UCSORG", &v) != RTNORM) return 0;
  if (xy) xy[0] = v.resval.rpoint[0], xy[1] = v.resval.rpoint[1];
  return v.resval.rpoint[2];
}

// The segment's temporary preview: lines from the first point through the picked ones.
void preview(const _OV3_ANIMATION_SEGMENT* s, const double* first) {
  acedRedraw(nullptr, 1);
  double a[3], b[3];
  to_ucs(first, a);
  for (const _OV3_PATH_POINT* p = s->points; p; p = p->next) {
    to_ucs(p->point, b);
    acedGrDraw(a, b, 7, 0);
    std::memcpy(a, b, sizeof a);
  }
}

// Picks path points from the first point until the user ends; the height keyword moves the
// coordinate system's origin up or down (keeping x and y from start, or from UCSORG with
// keep_origin). True when at least `least` points were picked.
bool pick_points(_OV3_ANIMATION_SEGMENT* s, const double* first, const double* start, int least, bool keep_origin,
                 bool join) {
  // The point picked last serves as base of the rubber band for the next one; it is kept in world
  // coordinates because the height keyword may move the user system between two picks.
  double last[3];
  std::memcpy(last, first, sizeof last);
  for (;;) {
    ac_print_newline();
    // The keywords hold only for the next input call, so they are set again on each round.
    acedInitGet(0, ac_text(2384));
    double base[3], user[3];
    to_ucs(last, base);
    const int r = acedGetPoint(base, ac_text(2383), user);
    if (r == RTNORM) {
      double world[3];
      ac_ucs_to_wcs_point(user, world);
      if (join) acedGrDraw(base, user, 7, 0);
      ac_add_path_point(s, world);
      std::memcpy(last, world, sizeof last);
      preview(s, first);
    } else if (r == RTKWORD) {
      double xy[2] = {start[0], start[1]};
      // With keep_origin set, ucs_origin_z replaces x and y by the present origin's, so only the
      // height changes.
      double height = ucs_origin_z(keep_origin ? xy : nullptr);
      if (ov4::host_parts().height_dialog(ac_text(2919), &height)) ucs_origin(xy[0], xy[1], height);
      preview(s, first);
    } else {
      // Enter and Escape both end the picking. The points so far are kept, and their number alone
      // decides whether the segment counts.
      break;
    }
  }
  return s->point_count >= least;
}

// The point a new segment starts from: the end of the segment before it.
bool end_of(const _OV3_ANIMATION_SEGMENT* s, double* out) {
  // A kind 3 segment stands still and only turns its view, so its path ends at the standing point
  // in key_point[1] and not at the end of its look-at path.
  if (s->kind == 3) {
    std::memcpy(out, s->key_point[1], sizeof(double) * 3);
    return true;
  }
  if (s->flags & kSegFromCurves) {
    SplineEnd e;
    if (!spline_end(s->path_curve[0], e)) return false;
    put(e.end, out);
    return true;
  }
  const _OV3_PATH_POINT* p = s->points;
  if (!p) return false;
  while (p->next) p = p->next;
  std::memcpy(out, p->point, sizeof(double) * 3);
  return true;
}

// The end of the path before the segment: the path start for the first one.
void start_of(const _OV3_ANIMATION_SEGMENT* s, double* out) {
  const _OV3_ANIMATION* a = s->animation;
  // Written first as the answer for the first segment; it also remains when the end of the
  // preceding one cannot be found.
  std::memcpy(out, a->path_start, sizeof(double) * 3);
  const _OV3_ANIMATION_SEGMENT* before = nullptr;
  for (const _OV3_ANIMATION_SEGMENT* p = a->segments; p && p != s; p = p->next) before = p;
  if (before) end_of(before, out);
}

bool pick_path_start(_OV3_ANIMATION* a) {
  ac_pick_request r{};
  ac_copy_wstring(ac_text(2387), r.prompt, 128);
  r.default_height = g_default_height;
  if (!ac_pick_location(&r)) return false;
  std::memcpy(a->path_start, r.point, sizeof r.point);
  // The picked height becomes the default for the next location pick, also in later segments.
  g_default_height = r.point[2];
  return true;
}

// Kinds 2 and 3: the target or first look-at point, then points or an arc.
bool pick_target_path(_OV3_ANIMATION_SEGMENT* s, const double* start) {
  ac_pick_request r{};
  ac_copy_wstring(ac_text(2370), r.prompt, 128);
  std::memcpy(r.point, start, sizeof r.point);
  r.use_base_point = 1;
  r.default_height = g_default_height;
  if (!ac_pick_location(&r)) return false;
  std::memcpy(s->key_point[0], r.point, sizeof r.point);
  g_default_height = r.point[2];
  // For kind 3 key_point[0] is the first point looked at and key_point[1] the place stood at; for
  // kind 2 key_point[0] is the target.
  if (s->kind == 3) std::memcpy(s->key_point[1], start, sizeof(double) * 3);
  acedInitGet(0, ac_text(2372));
  WCHAR answer[64] = {};
  const int k = acedGetKword(ac_text(2371), answer, 64);
  // Plain Enter, an empty answer and the keyword of text 2374 all choose picking points; the
  // keyword of text 2373 chooses an arc.
  if (k == RTNONE || (k == RTNORM && (!answer[0] || lstrcmpiW(answer, ac_text(2374)) == 0))) {
    // The points of kind 2 continue the camera's path from its start, while those of kind 3
    // continue the look-at path.
    const double* first = s->kind == 2 ? start : s->key_point[0];
    return pick_points(s, first, start, 2, true, true);
  }
  if (k == RTNORM && lstrcmpiW(answer, ac_text(2373)) == 0) {
    double degrees = 360;
    const int g = acedGetReal(ac_text(2380), &degrees);
    if (g != RTNORM && g != RTNONE) return false;
    // Enter means a full circle, so the value is set again whatever the call left in it.
    if (g == RTNONE) degrees = 360;
    const double angle = degrees * M_PI / 180;
    // A kind 2 arc leads the camera round its target, and a kind 3 arc leads the look-at point
    // round the standing camera.
    if (s->kind == 2) return ac_add_arc_points(s, s->key_point[0], start, angle) > 0;
    return ac_add_arc_points(s, s->key_point[1], s->key_point[0], angle) > 0;
  }
  return false;
}

// Asks for a spline until one is picked; false when the user cancels.
bool pick_spline(const WCHAR* prompt, ads_name out) {
  for (;;) {
    double at[3];
    // Any result but a picked entity ends the asking. An entity that is not a spline prints text
    // 2382 and asks again.
    if (acedEntSel(prompt, out, at) != RTNORM) return false;
    if (is_spline(out)) return true;
    ac_print_newline();
    ac_print(ac_text(2382));
  }
}

// ---- Storing ----

struct Builder {
  // Collected in the order the segments play, which becomes the order of the group's members.
  std::vector<AcDbObjectId> made;
  void add(const ads_name e) {
    const AcDbObjectId id = id_of(e);
    if (!id.isNull()) made.push_back(id);
  }
};

// A zero vector has no direction and is returned unchanged.
Vec unit(const Vec& v) { return v.length() > 0 ? v.normal() : v; }

void free_points(_OV3_ANIMATION_SEGMENT* s) {
  for (_OV3_PATH_POINT* p = s->points; p;) {
    _OV3_PATH_POINT* next = p->next;
    ov_free(p);
    p = next;
  }
  s->points = nullptr;
  s->point_count = 0;
}

}  // namespace

// ---- Records ----

_OV3_ANIMATION* ac_new_animation(void) {
  return static_cast<_OV3_ANIMATION*>(ov_calloc(1, sizeof(_OV3_ANIMATION)));
}

// Returns a zeroed segment that is not yet in the animation's chain; the caller links it and frees
// it if it never gets there.
_OV3_ANIMATION_SEGMENT* ac_new_animation_segment(_OV3_ANIMATION* animation, int kind, int from_curves) {
  auto* s = static_cast<_OV3_ANIMATION_SEGMENT*>(ov_calloc(1, sizeof(_OV3_ANIMATION_SEGMENT)));
  s->animation = animation;
  s->kind = kind;
  s->frames = 10;
  if (from_curves) s->flags |= kSegFromCurves;
  return s;
}

// Does not take the segment out of the chain, so callers unlink it first. The curves it names stay
// in the drawing.
void ac_free_animation_segment(_OV3_ANIMATION_SEGMENT* segment) {
  if (!segment) return;
  free_points(segment);
  ov_free(segment);
}

void ac_free_animation_segments(_OV3_ANIMATION* animation) {
  if (!animation) return;
  for (_OV3_ANIMATION_SEGMENT* s = animation->segments; s;) {
    _OV3_ANIMATION_SEGMENT* next = s->next;
    ac_free_animation_segment(s);
    s = next;
  }
  animation->segments = nullptr;
}

void ac_free_animation(_OV3_ANIMATION* animation) {
  ac_free_animation_segments(animation);
  ov_free(animation);
}

int ac_add_path_point(_OV3_ANIMATION_SEGMENT* segment, const double* point) {
  auto* n = static_cast<_OV3_PATH_POINT*>(ov_calloc(1, sizeof(_OV3_PATH_POINT)));
  std::memcpy(n->point, point, sizeof n->point);
  // Points keep the order in which they were picked, so each one is added at the tail.
  _OV3_PATH_POINT** tail = &segment->points;
  while (*tail) tail = &(*tail)->next;
  *tail = n;
  ++segment->point_count;
  return 1;
}

int ac_animation_total_frames(const _OV3_ANIMATION* animation) {
  int64_t total = 0;
  for (const _OV3_ANIMATION_SEGMENT* s = animation ? animation->segments : nullptr; s; s = s->next) total += s->frames;
  return int(std::min<int64_t>(total, INT32_MAX));
}

// Each segment starts with the lens the one before it ended with. With an animation lens of 30 and
// end lenses of 50 and 35, the segments run from 30 to 50 and from 50 to 35. It has to run again
// after the chain or a lens changes.
void ac_chain_segment_lenses(_OV3_ANIMATION* animation) {
  float lens = float(animation->lens);
  for (_OV3_ANIMATION_SEGMENT* s = animation->segments; s; s = s->next) {
    s->start_lens = lens;
    lens = s->end_lens;
  }
}

int ac_add_arc_points(_OV3_ANIMATION_SEGMENT* segment, const double* centre, const double* from, double angle) {
  // Sixteen steps make a full turn, and a shorter arc gets its share, rounded, but at least 3. For
  // 90 degrees that is 4 steps of 22.5 degrees; 30 degrees would round to 1 and is raised to 3.
  const double turns = std::fabs(angle) / (2 * M_PI) * 16;
  const int n = std::clamp(int(std::floor(turns + 0.5)), 3, 16);
  const double step = angle / n;
  const bool full = std::fabs(angle) == 2 * M_PI;
  double p[3] = {from[0], from[1], from[2]};
  for (int i = 1; i <= n; ++i) {
    // The last point of a full circle is copied from the start, so rounding in the repeated
    // rotation cannot leave a gap.
    if (full && i == 16) {
      std::memcpy(p, from, sizeof p);
    } else {
      // Each point is the previous one turned about the centre in the world's xy plane; the height
      // stays that of the starting point. The starting point itself is not added, because the path
      // already begins there.
      const double dx = p[0] - centre[0], dy = p[1] - centre[1];
      p[0] = centre[0] + dx * std::cos(step) - dy * std::sin(step);
      p[1] = centre[1] + dx * std::sin(step) + dy * std::cos(step);
    }
    ac_add_path_point(segment, p);
  }
  return n;
}

// Combines the low 16 bits of the settings key with a mark for the segment key, so one number
// shows whether either kind of data is on an entity.
int ac_path_xdata_mark(resbuf* chain) {
  int a = 0, b = 0;
  ac_xd_get_int(5000, chain, &a, 0);
  // The segment's key holds its name: a text there counts as present.
  const resbuf* item = ac_xd_find_item(5100, chain);
  if (item && (item->restype == 1070 || item->restype == 1071)) ac_xd_get_int(5100, chain, &b, 0);
  else if (item || ac_xd_find_group(5100, chain)) b = 1;
  return (a & 0xffff) | (b & 0xffff);
}

// ---- Requests ----

int ac_list_animation_paths(int (*fn)(const WCHAR* key)) {
  AcDbDictionary* dict = nullptr;
  AcDbDatabase* db = drawing();
  if (!fn || !db || ovacad_group_dictionary(db, dict, AcDb::kForRead) != Acad::eOk) return 0;
  // The entries are copied and the dictionary closed before the callbacks run, so a callback may
  // open it itself. A callback that returns 0 stops the listing.
  const auto entries = dict->entries();
  dict->close();
  for (const auto& [key, id] : entries)
    if (is_animation_key(key) && !fn(key.c_str())) break;
  return 1;
}

// The segment must already be linked into its animation: its place in the chain decides whether a
// path start is asked for or the end of the preceding segment is used.
int ac_pick_segment_path(_OV3_ANIMATION_SEGMENT* s) {
  if (!s || !s->animation) return 0;
  _OV3_ANIMATION* a = s->animation;
  double start[3];
  if (s == a->segments) {
    if (!pick_path_start(a)) return 0;
    std::memcpy(start, a->path_start, sizeof start);
  } else {
    start_of(s, start);
  }
  resbuf elevation{};
  const bool hadElevation = acedGetVar(u"ELEVATION", &elevation) == RTNORM;
  resbuf zero{};
  zero.restype = RTREAL;
  zero.resval.rreal = 0;
  // With the elevation at 0 and the origin on the start point, picks land in a plane at the height
  // of the path. Both are put back below, so from here on a failed pick must not return early.
  acedSetVar(u"ELEVATION", &zero);
  ucs_command(u"_S", kSavedUcs);
  ucs_origin(start[0], start[1], start[2]);
  bool picked = false;
  switch (s->kind) {
    case 1:
      picked = pick_points(s, start, start, 1, false, false);
      break;
    case 2:
    case 3:
      picked = pick_target_path(s, start);
      break;
    default:
      break;
  }
  // Stores the whole animation, not just this segment, since neighbouring splines take their
  // tangents from each other.
  const int r = picked ? ac_store_animation(a) : 0;
  ucs_command(u"_R", kSavedUcs);
  if (hadElevation) acedSetVar(u"ELEVATION", &elevation);
  acedRedraw(nullptr, 1);
  return r;
}

int ac_pick_segment_curves(_OV3_ANIMATION_SEGMENT* s) {
  if (!s || !s->animation) return 0;
  _OV3_ANIMATION* a = s->animation;
  // Kind 3 needs a place to stand besides its look-at curve: the first segment asks for it, and a
  // later one inherits it.
  if (s->kind == 3) {
    if (s == a->segments) {
      if (!pick_path_start(a)) return 0;
      std::memcpy(s->key_point[1], a->path_start, sizeof(double) * 3);
    } else {
      // A later look-around stands where the path so far ends.
      start_of(s, s->key_point[1]);
    }
  }
  // Kind 5 uses two splines, the first for the camera and the second for the point it looks at.
  if (!pick_spline(ac_text(s->kind == 5 ? 2385 : 2381), s->path_curve[0])) return 0;
  if (s->kind == 5 && !pick_spline(ac_text(2386), s->path_curve[1])) return 0;
  if (s->kind == 2) {
    ac_pick_request r{};
    ac_copy_wstring(u"\nTarget", r.prompt, 128);
    r.default_height = g_default_height;
    if (!ac_pick_location(&r)) return 0;
    std::memcpy(s->key_point[0], r.point, sizeof r.point);
    g_default_height = r.point[2];
  }
  // Marks the curve with the segment's flags, by which erase_own_members recognises it as the
  // user's and leaves it alone. The group itself is not written here.
  write_keys(s->path_curve[0], [&](resbuf* c) { write_segment(s, c); });
  return 1;
}

// Builds the new entities first, then drops the old group of the same name and adds the new one.
// If the settings point cannot be made, the stored animation is still untouched.
int ac_store_animation(_OV3_ANIMATION* a) {
  if (!a) return 0;
  Builder b;
  if (!make_point(a->path_start, 0, a->settings_point)) return 0;
  write_keys(a->settings_point, [&](resbuf* c) { write_settings(a, c); });
  b.add(a->settings_point);

  // The first fit point for the next spline of kind 1 or 2.
  Pt running = pt(a->path_start);
  bool haveDir = false;
  // The direction of view at the end of the latest segment. A kind 1 segment looks along its path,
  // so starting its spline in this direction keeps the view from jumping at the joint.
  Vec outgoing;
  for (_OV3_ANIMATION_SEGMENT* s = a->segments; s; s = s->next) {
    const _OV3_ANIMATION_SEGMENT* n = s->next;
    const bool first = s == a->segments;
    ads_name path{};
    SplineEnd end;
    if (s->flags & kSegFromCurves) {
      // A curve that is gone or is no longer a spline drops its segment from the stored group, and
      // the others are still written.
      if (!spline_end(s->path_curve[0], end)) continue;
      std::memcpy(path, s->path_curve[0], sizeof path);
      b.add(path);
      if (s->kind == 5) {
        SplineEnd target;
        if (spline_end(s->path_curve[1], target)) {
          b.add(s->path_curve[1]);
          // The second curve gets the same keys as the first, so its flags also protect it when
          // the group is rebuilt.
          write_keys(s->path_curve[1], [&](resbuf* c) { write_segment(s, c); });
          outgoing = target.end - end.end;
        } else {
          outgoing = end.tangent;
        }
      } else if (s->kind == 2) {
        outgoing = pt(s->key_point[0]) - end.end;
      } else {
        outgoing = end.tangent;
      }
      outgoing = unit(outgoing);
      haveDir = true;
      if (s->kind == 2) {
        ads_name target;
        if (make_point(s->key_point[0], 3, target)) b.add(target);
      }
      running = end.end;
    } else {
      std::vector<Pt> fit;
      // A kind 3 spline is the look-at path and begins at the first point looked at; the other
      // kinds begin where the previous spline ended.
      fit.push_back(s->kind == 3 ? pt(s->key_point[0]) : running);
      for (const _OV3_PATH_POINT* p = s->points; p; p = p->next) fit.push_back(pt(p->point));
      Vec startTangent, endTangent;
      const Vec* st = nullptr;
      const Vec* et = nullptr;
      if (s->kind != 3) {
        if (s->kind == 1 && !first && haveDir) startTangent = outgoing, st = &startTangent;
        // Bends the end of this path towards what the next segment will look at: the target of
        // kind 2, or the first look-at point of kind 3 as seen from its standing point.
        if (n && n->kind == 2) endTangent = pt(n->key_point[0]) - fit.back(), et = &endTangent;
        else if (n && s->kind == 1 && n->kind == 3) endTangent = pt(n->key_point[0]) - pt(n->key_point[1]), et = &endTangent;
        // A zero tangent gives the spline no direction, so it is left out.
        if (et && et->length() == 0) et = nullptr;
      }
      const int colour = s->kind == 2 ? 1 : s->kind == 3 ? 3 : 7;
      // A refused spline is skipped, and the running point and direction stay those of the segment
      // before it.
      if (!make_spline(fit, st, et, colour, path) || !spline_end(path, end)) continue;
      b.add(path);
      if (s->kind == 2) {
        ads_name target;
        if (make_point(s->key_point[0], 3, target)) b.add(target);
      }
      if (s->kind == 2) outgoing = pt(s->key_point[0]) - end.end;
      else if (s->kind == 3) outgoing = end.end - pt(s->key_point[1]);
      else outgoing = end.tangent;
      outgoing = unit(outgoing);
      haveDir = true;
      running = end.end;
    }
    // Remembered in the segment so that ac_animation_frame_camera can follow the path without
    // reading the animation again.
    std::memcpy(s->path_curve[0], path, sizeof path);
    write_keys(path, [&](resbuf* c) { write_segment(s, c); });
  }
  // The new entities are not members of the old group and survive this. The result is not checked,
  // because a new animation has no group to remove.
  remove_group(a->name);
  // Members made before the group that carries them: the target point follows its spline.
  return add_group(a->name, b.made) ? 1 : 0;
}

// Finds the group by the name already in the record, so the caller fills that in first.
int ac_read_animation(_OV3_ANIMATION* a) {
  if (!a) return 0;
  const AcDbObjectIdArray members = members_of(find_group(a->name));
  if (members.empty()) return 0;
  ads_name first;
  if (acdbGetAdsName(first, members[0]) != Acad::eOk) return 0;
  AcDbPoint* point = nullptr;
  if (acdbOpenObject(point, members[0], AcDb::kForRead) != Acad::eOk) return 0;
  const Pt start = point->position();
  point->close();

  // The old segments go only once the group and its settings point have been found, so a failed
  // read leaves the record as it was.
  ac_free_animation_segments(a);
  put(start, a->path_start);
  std::memcpy(a->settings_point, first, sizeof first);
  if (resbuf* c = keys_of(first)) {
    read_settings(a, c);
    acutRelRb(c);
  } else {
    resbuf empty{};
    // An empty extended data list without keys, so read_settings can run unchanged and deliver its
    // defaults.
    empty.restype = -3;
    read_settings(a, &empty);
  }
  if (_OV3_DOCUMENT* d = host_get_current_doc()) {
    // Reading also changes the document: its second view takes over the tone values of the first.
    d->views[1].brightness = d->views[0].brightness;
    d->views[1].contrast = d->views[0].contrast;
    d->views[1].tone_operator = d->views[0].tone_operator;
    d->views[1].indirect = d->views[0].indirect;
  }

  _OV3_ANIMATION_SEGMENT** tail = &a->segments;
  _OV3_ANIMATION_SEGMENT* last = nullptr;
  for (size_t i = 1; i < members.size(); ++i) {
    ads_name e;
    if (acdbGetAdsName(e, members[i]) != Acad::eOk) break;
    if (AcDbSpline* sp = open_spline(e)) {
      const int fitCount = sp->numFitPoints();
      std::vector<Pt> fit(size_t(std::max(fitCount, 0)));
      for (int k = 0; k < fitCount; ++k) sp->getFitPointAt(k, fit[size_t(k)]);
      sp->close();
      // A path needs two fit points. Reading stops here, and the segments read so far are kept.
      if (fitCount < 2) break;
      _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(a, 1, 0);
      resbuf* c = keys_of(e);
      resbuf empty{};
      empty.restype = -3;
      const bool ok = read_segment(s, c ? c : &empty, a->lens);
      if (c) acutRelRb(c);
      if (!ok) {
        ac_free_animation_segment(s);
        break;
      }
      std::memcpy(s->path_curve[0], e, sizeof e);
      // Fit point 0 is the start and not a picked point; ac_store_animation adds it again from the
      // running point or key_point[0], so keeping it here would double it with each save.
      for (size_t k = 1; k < fit.size(); ++k) {
        double p[3];
        put(fit[k], p);
        ac_add_path_point(s, p);
      }
      // The member after a kind 5 spline is its look-at curve, so it is consumed here and not read
      // as a segment of its own.
      if (s->kind == 5 && i + 1 < members.size()) {
        ++i;
        acdbGetAdsName(s->path_curve[1], members[i]);
      }
      *tail = s;
      tail = &s->next;
      last = s;
      continue;
    }
    AcDbPoint* target = nullptr;
    if (acdbOpenObject(target, members[i], AcDb::kForRead) == Acad::eOk) {
      // The point following a kind 2 spline is its target. Its present position overrides the
      // stored key, so a target the user has moved in the drawing takes effect.
      if (last && last->kind == 2) put(target->position(), last->key_point[0]);
      target->close();
    }
  }
  ac_chain_segment_lenses(a);
  return 1;
}

int ac_animation_frame_camera(_OV3_ANIMATION* a) {
  if (!a) return 0;
  ac_chain_segment_lenses(a);
  int64_t from = 0;
  const _OV3_ANIMATION_SEGMENT* s = a->segments;
  for (; s; s = s->next) {
    // Each segment covers its first frame but not the one after its last. With segments of 10 and
    // 20 frames, frame 10 opens the second, and frame 25 lies at (25 - 10) / 20 = 0.75 of it.
    if (a->current_frame >= from && a->current_frame < from + s->frames) break;
    from += s->frames;
  }
  if (!s || a->current_frame < 0) return 0;
  const double t = double(a->current_frame - from) / s->frames;
  // Interpolates in a straight line: a lens from 30 to 50 is 40 halfway through.
  a->frame_lens = s->start_lens + (s->end_lens - s->start_lens) * t;
  const _OV3_DOCUMENT* d = host_get_current_doc();
  const double scale = d && d->scale > 0 ? d->scale : 1.0;
  const Vec origin = d ? Vec(d->origin[0], d->origin[1], d->origin[2]) : Vec(0, 0, 0);
  // Turns drawing coordinates into the document's: scale first, then subtract the origin. With a
  // scale of 0.5 and an origin of 10, 100 becomes 40. Directions are not converted, since even
  // scaling and shifting leave them unchanged.
  auto core = [&](const Pt& p) { return Pt(p.x * scale, p.y * scale, p.z * scale) - origin; };
  Pt eye;
  Vec back;
  Pt p;
  Vec dir;
  switch (s->kind) {
    case 1:
    case 2:
      if (!spline_at(s->path_curve[0], t, p, &dir)) return 0;
      eye = core(p);
      // The vector points from what is looked at back to the camera: against the travel for kind
      // 1, away from the target for kind 2.
      back = s->kind == 1 ? -dir : unit(p - pt(s->key_point[0]));
      break;
    case 3:
      if (!spline_at(s->path_curve[0], t, p, nullptr)) return 0;
      eye = core(pt(s->key_point[1]));
      back = unit(pt(s->key_point[1]) - p);
      break;
    case 5: {
      Pt r;
      // Both curves are read at the same fraction of their own lengths, so camera and look-at
      // point arrive together even if one path is longer.
      if (!spline_at(s->path_curve[0], t, p, nullptr) || !spline_at(s->path_curve[1], t, r, nullptr)) return 0;
      eye = core(p);
      back = unit(p - r);
      break;
    }
    default:
      return 0;
  }
  // Twelve numbers: the eye in 0 to 2, the backward direction in 9 to 11, and between them the two
  // axes that ov_make_axes derives from that direction.
  double* cam = a->frame_camera;
  put(eye, cam);
  put(back, cam + 9);
  ov_make_axes(cam + 9, cam + 3, cam + 6, 1e-7);
  return 1;
}

int ac_delete_animation(const WCHAR* name) { return name && remove_group(name) ? 1 : 0; }

namespace {
// The code alone decides what arg is read as: a callback for 900, a name for 905, a segment for
// 901 and 906, and an animation for the others. A caller that passes another type is not detected.
int animation_request(int code, void* arg) {
  switch (code) {
    case 900: return ac_list_animation_paths(reinterpret_cast<int (*)(const WCHAR*)>(arg));
    case 901: return ac_pick_segment_path(static_cast<_OV3_ANIMATION_SEGMENT*>(arg));
    case 902: return ac_store_animation(static_cast<_OV3_ANIMATION*>(arg));
    case 903: return ac_read_animation(static_cast<_OV3_ANIMATION*>(arg));
    case 904: return ac_animation_frame_camera(static_cast<_OV3_ANIMATION*>(arg));
    case 905: return ac_delete_animation(static_cast<const WCHAR*>(arg));
    case 906: return ac_pick_segment_curves(static_cast<_OV3_ANIMATION_SEGMENT*>(arg));
    default: return 0;
  }
}
int (*g_other_requests)(int, void*) = nullptr;
}  // namespace

void ov4::install_animation_paths(HostParts& parts) {
  // The entry found is kept so other codes can be passed on. The test matters on a second install:
  // without it this function would store itself and call itself without end for a foreign code.
  if (parts.later_request != ov4::animation_later_request) g_other_requests = parts.later_request;
  parts.later_request = ov4::animation_later_request;
}

int ov4::animation_later_request(int code, void* arg) {
  if (code >= 900 && code <= 906) return animation_request(code, arg);
  return g_other_requests ? g_other_requests(code, arg) : 0;
}
