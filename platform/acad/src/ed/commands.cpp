// The command processor: the command stack with the built-in commands, acedCommand, the
// "Command:" prompt that reads the queued command line (scripts, sendStringToExecute, WM_COPYDATA),
// Escape, coordinate transforms and recorded screen vectors.
#include "draw_commands.h"
#include "ed_internal.h"

#include <win32/text.h>
#include <win32/user.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <optional>

namespace ovacad {

Ucs current_ucs() {
  DocState* d = current_doc();
  return d ? d->ucs : Ucs();
}

bool Args::next(std::u16string& out) {
  if (cancel_pending()) throw Cancelled();
  if (m_list) {
    if (m_pos >= m_list->size()) return false;
    out = (*m_list)[m_pos++];
    // A "\\" answer pauses for the user's own answer in its place.
    if (out == u"\\") {
      const int r = take_pause_answer(out);
      if (r == RTCAN) throw Cancelled();
      return r == RTNORM;
    }
    return true;
  }
  const Take t = take_input(out, false);
  if (t == Take::Escape) {
    press_escape();
    throw Cancelled();
  }
  return t == Take::Item;
}

std::u16string strip_option(std::u16string s) {
  while (!s.empty() && (s[0] == u'_' || s[0] == u'.' || s[0] == u'-')) s.erase(0, 1);
  for (auto& c : s) c = u16toupper(c);
  return s;
}

AcGePoint3d ucs_to_world(const Ucs& u, const AcGePoint3d& p) {
  const AcGeVector3d z = u.x.crossProduct(u.y).normal();
  return u.origin + u.x * p.x + u.y * p.y + z * p.z;
}

namespace {

bool parse_point_text(const std::u16string& text, AcGePoint3d& p, bool& world) {
  std::u16string t = text;
  world = !t.empty() && t[0] == u'*';
  if (world) t.erase(0, 1);
  double v[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (n < 3) {
    const size_t e = t.find(u',', i);
    const std::u16string part = t.substr(i, e == std::u16string::npos ? std::u16string::npos : e - i);
    if (acdbDisToF(part.c_str(), 2, &v[n]) != RTNORM) return false;
    ++n;
    if (e == std::u16string::npos) break;
    i = e + 1;
  }
  if (n < 2) return false;
  p = AcGePoint3d(v[0], v[1], v[2]);
  return true;
}

bool number(const std::u16string& s, double& v) { return acdbDisToF(s.c_str(), 2, &v) == RTNORM; }

// A point answer of a built-in command in world coordinates (user coordinates unless typed with a
// leading "*").
bool world_point_answer(const std::u16string& t, AcGePoint3d& p) {
  bool world = false;
  if (!parse_point_text(t, p, world)) return false;
  if (!world) p = ucs_to_world(current_ucs(), p);
  return true;
}

// UCS: World (also the empty answer), Previous, View, Save/Restore by name, 3point, Origin.
int cmd_ucs(Args& a) {
  DocState* d = current_doc();
  std::u16string opt;
  if (!a.next(opt) || opt.empty()) {
    d->ucsPrevious.push_back(d->ucs);
    d->ucs = Ucs();
    return RTNORM;
  }
  const std::u16string o = strip_option(opt);
  DbImpl* db = d->db->impl();
  if (o == u"W" || o == u"WORLD") {
    d->ucsPrevious.push_back(d->ucs);
    d->ucs = Ucs();
  } else if (o == u"P" || o == u"PREVIOUS") {
    if (d->ucsPrevious.empty()) return RTERROR;
    d->ucs = d->ucsPrevious.back();
    d->ucsPrevious.pop_back();
  } else if (o == u"V" || o == u"VIEW") {
    // The view's plane: x and y of the display coordinates, the origin kept.
    d->ucsPrevious.push_back(d->ucs);
    const AcGeMatrix3d m = display_to_world(d);
    d->ucs.x = m.apply(AcGeVector3d(1, 0, 0));
    d->ucs.y = m.apply(AcGeVector3d(0, 1, 0));
  } else if (o == u"S" || o == u"SAVE" || o == u"R" || o == u"RESTORE" || o == u"D" || o == u"DEL") {
    std::u16string name;
    if (!a.next(name) || name.empty()) return RTERROR;
    Stub* rec = db->tableRecord(kUcs, name);
    if (o[0] == u'S') {
      if (!rec) {
        AcDbSymbolTableRecord* r = db->newRecord(kUcs, u8(name));
        AcDbSymbolTable::cast(db->tables[kUcs]->obj)->add(r);
        r->close();
        rec = r->impl()->stub;
      }
      Groups& g = rec->obj->impl()->data;
      set_group(g, Group::point(10, d->ucs.origin.x, d->ucs.origin.y, d->ucs.origin.z));
      set_group(g, Group::point(11, d->ucs.x.x, d->ucs.x.y, d->ucs.x.z));
      set_group(g, Group::point(12, d->ucs.y.x, d->ucs.y.y, d->ucs.y.z));
    } else if (o[0] == u'R') {
      if (!rec) return RTERROR;
      const Groups& g = rec->obj->impl()->data;
      d->ucsPrevious.push_back(d->ucs);
      d->ucs.origin = group_point(g, 10);
      const AcGePoint3d x = group_point(g, 11, AcGePoint3d(1, 0, 0)), y = group_point(g, 12, AcGePoint3d(0, 1, 0));
      d->ucs.x = AcGeVector3d(x.x, x.y, x.z);
      d->ucs.y = AcGeVector3d(y.x, y.y, y.z);
    } else {
      if (!rec) return RTERROR;
      rec->obj->erase();
    }
  } else if (o == u"ZA" || o == u"ZAXIS") {
    // The origin, then a point on the new positive Z axis; X follows from Z as an entity's own
    // coordinate system's does.
    const Ucs before = d->ucs;
    AcGePoint3d origin = before.origin, onZ;
    std::u16string t;
    bool world = false;
    if (a.next(t) && !t.empty()) {
      if (!parse_point_text(t, origin, world)) return RTERROR;
      if (!world) origin = ucs_to_world(before, origin);
    }
    onZ = origin + before.x.crossProduct(before.y).normal();
    if (a.next(t) && !t.empty()) {
      if (!parse_point_text(t, onZ, world)) return RTERROR;
      if (!world) onZ = ucs_to_world(before, onZ);
    }
    const AcGeVector3d z = (onZ - origin).normal();
    if (z.length() == 0) return RTERROR;
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(z);
    d->ucsPrevious.push_back(before);
    d->ucs.origin = origin;
    d->ucs.x = m.apply(AcGeVector3d(1, 0, 0));
    d->ucs.y = m.apply(AcGeVector3d(0, 1, 0));
  } else if (o == u"E" || o == u"ENTITY" || o == u"OB" || o == u"OBJECT") {
    // The entity (by handle): its own coordinate system, turned by an insert's rotation, with the
    // origin at its insertion or first point.
    std::u16string t;
    ads_name en;
    if (!a.next(t) || acdbHandEnt(t.c_str(), en) != RTNORM) return RTERROR;
    Stub* s = stub_of(en);
    auto* ent = s && s->obj ? AcDbEntity::cast(s->obj) : nullptr;
    if (!ent) return RTERROR;
    const Groups& g = ent->impl()->data;
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(ent->normal());
    const std::string type = dxf_name_of(ent);
    const bool worldPoints = type == "LINE" || type == "POINT" || type == "3DFACE";
    const AcGePoint3d p = group_point(g, 10);
    const double turn = type == "INSERT" ? group_real(g, 50) : type == "TEXT" ? group_real(g, 50) * M_PI / 180 : 0;
    AcGeMatrix3d r;
    r.setToRotation(turn, AcGeVector3d(0, 0, 1), AcGePoint3d());
    d->ucsPrevious.push_back(d->ucs);
    d->ucs.origin = worldPoints ? p : m.apply(p);
    d->ucs.x = m.apply(r.apply(AcGeVector3d(1, 0, 0)));
    d->ucs.y = m.apply(r.apply(AcGeVector3d(0, 1, 0)));
  } else if (o == u"X" || o == u"Y" || o == u"Z") {
    // A turn about one of the current system's axes by an angle in the drawing's angle units.
    std::u16string t;
    double angle = M_PI / 2;
    if (a.next(t) && !t.empty() && acdbAngToF(t.c_str(), -1, &angle) != RTNORM) return RTERROR;
    const AcGeVector3d z = d->ucs.x.crossProduct(d->ucs.y).normal();
    const AcGeVector3d axis = o == u"X" ? d->ucs.x : o == u"Y" ? d->ucs.y : z;
    AcGeMatrix3d r;
    r.setToRotation(angle, axis.normal(), AcGePoint3d());
    d->ucsPrevious.push_back(d->ucs);
    d->ucs.x = r.apply(d->ucs.x);
    d->ucs.y = r.apply(d->ucs.y);
  } else if (o == u"3" || o == u"3POINT" || o == u"O" || o == u"ORIGIN") {
    // Points typed with a leading "*" are world points, others user points.
    const Ucs before = d->ucs;
    AcGePoint3d pts[3] = {AcGePoint3d(), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0)};
    const int count = o[0] == u'3' ? 3 : 1;
    for (int i = 0; i < count; ++i) {
      std::u16string t;
      if (!a.next(t) || t.empty()) {
        if (i == 0) pts[0] = before.origin;
        else pts[i] = pts[0] + (i == 1 ? before.x : before.y);
        continue;
      }
      bool world = false;
      if (!parse_point_text(t, pts[i], world)) return RTERROR;
      if (!world) pts[i] = ucs_to_world(before, pts[i]);
    }
    d->ucsPrevious.push_back(before);
    d->ucs.origin = pts[0];
    if (count == 3) {
      const AcGeVector3d x = (pts[1] - pts[0]).normal();
      AcGeVector3d yv = pts[2] - pts[0];
      yv = (yv - x * yv.dotProduct(x)).normal();
      if (x.length() == 0 || yv.length() == 0) {
        d->ucs = before;
        d->ucsPrevious.pop_back();
        return RTERROR;
      }
      d->ucs.x = x;
      d->ucs.y = yv;
    }
  } else {
    return RTERROR;
  }
  return RTNORM;
}

// VIEW: Save the current view under a name, Restore a named view.
int cmd_view(Args& a) {
  DocState* d = current_doc();
  DbImpl* db = d->db->impl();
  std::u16string opt, name;
  if (!a.next(opt)) return RTNORM;
  const std::u16string o = strip_option(opt);
  if (!a.next(name) || name.empty()) return RTERROR;
  Stub* rec = db->tableRecord(kView, name);
  if (o == u"S" || o == u"SAVE") {
    if (!rec) {
      AcDbSymbolTableRecord* r = db->newRecord(kView, u8(name));
      AcDbSymbolTable::cast(db->tables[kView]->obj)->add(r);
      r->close();
      rec = r->impl()->stub;
    }
    Groups& g = rec->obj->impl()->data;
    // The centre in display coordinates, as the view keeps it.
    const AcGePoint3d centre = display_to_world(d).inverse().apply(d->viewCtr);
    set_group(g, Group::real(40, d->viewSize));
    set_group(g, Group::point(10, centre.x, centre.y, 0, 2));
    set_group(g, Group::point(11, d->viewDir.x, d->viewDir.y, d->viewDir.z));
    const AcGePoint3d target = doc_point(d, u"TARGET");
    set_group(g, Group::point(12, target.x, target.y, target.z));
    set_group(g, Group::real(42, doc_real(d, u"LENSLENGTH", 50)));
    set_group(g, Group::real(50, doc_real(d, u"VIEWTWIST", 0)));
    set_group(g, Group::integer(71, view_mode(d)));
    return RTNORM;
  }
  if (o == u"R" || o == u"RESTORE") {
    if (!rec) return RTERROR;
    const Groups& g = rec->obj->impl()->data;
    d->viewSize = group_real(g, 40, d->viewSize);
    const AcGePoint3d c = group_point(g, 10), dir = group_point(g, 11, AcGePoint3d(0, 0, 1));
    const AcGeVector3d v(dir.x, dir.y, dir.z);
    if (v.length() > 0) d->viewDir = v;
    d->vars[u"VIEWMODE"] = Group::integer(70, group_int(g, 71, 0));
    const AcGePoint3d t = group_point(g, 12);
    d->vars[u"TARGET"] = Group::point(10, t.x, t.y, t.z);
    d->vars[u"LENSLENGTH"] = Group::real(40, group_real(g, 42, 50));
    d->vars[u"VIEWTWIST"] = Group::real(40, group_real(g, 50, 0));
    d->viewCtr = display_to_world(d).apply(AcGePoint3d(c.x, c.y, 0));
    view_to_active_viewport(d);
    return RTNORM;
  }
  return RTERROR;
}

// PLAN: the view looks down the current coordinate system's z axis (Current, the default) or the
// world's.
int cmd_plan(Args& a) {
  DocState* d = current_doc();
  std::u16string opt;
  const std::u16string o = a.next(opt) ? strip_option(opt) : u"C";
  if (o == u"W" || o == u"WORLD") d->viewDir = AcGeVector3d(0, 0, 1);
  else if (o.empty() || o == u"C" || o == u"CURRENT") d->viewDir = d->ucs.x.crossProduct(d->ucs.y).normal();
  else return RTERROR;
  // A plan view is never a perspective one, and shows the drawing's extents.
  d->vars[u"VIEWMODE"] = Group::integer(70, view_mode(d) & ~1);
  zoom_to_extents(d, false);
  view_to_active_viewport(d);
  return RTNORM;
}

// DVIEW: the objects to show while adjusting (an empty answer: none), then options until an
// empty answer: POints (target, then camera), Distance (an empty answer keeps it; perspective
// on), Zoom (the lens length), TWist (an angle), CLip (Front or Back with a distance from the
// target, or Off) and Off (perspective off); any other option fails the command. The view's
// centre follows the target.
int dview_options(Args& a, DocState* d) {
  std::u16string t;
  // The objects: entity handles; an answer that names none is the first option.
  bool option = false;
  while (a.next(t) && !t.empty()) {
    ads_name en;
    if (acdbHandEnt(t.c_str(), en) != RTNORM) {
      option = true;
      break;
    }
  }
  while (option || (a.next(t) && !t.empty())) {
    option = false;
    const std::u16string o = strip_option(t);
    std::u16string v;
    if (o == u"PO" || o == u"POINTS") {
      AcGePoint3d target, camera;
      if (!a.next(v) || !world_point_answer(v, target) || !a.next(v) || !world_point_answer(v, camera)) return RTERROR;
      if (camera.isEqualTo(target)) return RTERROR;
      d->vars[u"TARGET"] = Group::point(10, target.x, target.y, target.z);
      d->viewDir = camera - target;
      d->viewCtr = target;
    } else if (o == u"D" || o == u"DISTANCE") {
      double dist = 0;
      if (a.next(v) && !v.empty()) {
        if (!number(v, dist) || !(dist > 0)) return RTERROR;
        d->viewDir = d->viewDir.normal() * dist;
      }
      d->vars[u"VIEWMODE"] = Group::integer(70, view_mode(d) | 1);
    } else if (o == u"Z" || o == u"ZOOM") {
      double lens = 0;
      if (!a.next(v) || !number(v, lens) || !(lens > 0)) return RTERROR;
      d->vars[u"LENSLENGTH"] = Group::real(40, lens);
    } else if (o == u"TW" || o == u"TWIST") {
      double twist = 0;
      if (!a.next(v) || acdbAngToF(v.c_str(), -1, &twist) != RTNORM) return RTERROR;
      d->vars[u"VIEWTWIST"] = Group::real(40, twist);
    } else if (o == u"CL" || o == u"CLIP") {
      if (!a.next(v)) return RTERROR;
      const std::u16string which = strip_option(v);
      if (which == u"O" || which == u"OFF") {
        d->vars[u"VIEWMODE"] = Group::integer(70, view_mode(d) & ~(2 | 4 | 16));
        continue;
      }
      const bool front = which == u"F" || which == u"FRONT";
      if (!front && which != u"B" && which != u"BACK") return RTERROR;
      double dist = 0;
      if (!a.next(v) || !number(v, dist)) return RTERROR;
      d->vars[front ? u"FRONTZ" : u"BACKZ"] = Group::real(40, dist);
      d->vars[u"VIEWMODE"] = Group::integer(70, view_mode(d) | (front ? 2 | 16 : 4));
    } else if (o == u"O" || o == u"OFF") {
      d->vars[u"VIEWMODE"] = Group::integer(70, view_mode(d) & ~1);
    } else {
      return RTERROR;
    }
  }
  return RTNORM;
}
int cmd_dview(Args& a) {
  DocState* d = current_doc();
  // What the options changed before one failed stays, as the command leaves it.
  struct Keep {
    DocState* d;
    ~Keep() { view_to_active_viewport(d); }
  } keep{d};
  return dview_options(a, d);
}

// ZOOM: Extents (All as well: the drawing keeps no limits of its own), Center (a point, then a
// height or a factor "nX"), Window (two corners; a point as the first answer starts one) or a
// factor of the current height ("2", "0.5X"). An empty answer leaves the view.
int cmd_zoom(Args& a) {
  DocState* d = current_doc();
  std::u16string t;
  if (!a.next(t) || t.empty()) return RTNORM;
  struct Keep {
    DocState* d;
    ~Keep() { view_to_active_viewport(d); }
  } keep{d};
  const std::u16string o = strip_option(t);
  const AcGeMatrix3d toWorld = display_to_world(d), toDisplay = toWorld.inverse();
  auto factor = [](std::u16string s, double& f) {
    if (!s.empty() && (s.back() == u'X' || s.back() == u'x')) s.pop_back();
    return number(s, f) && f > 0 && std::isfinite(f);
  };
  if (o == u"E" || o == u"EXTENTS" || o == u"A" || o == u"ALL") {
    zoom_to_extents(d, true);
    return RTNORM;
  }
  if (o == u"C" || o == u"CENTER" || o == u"CE") {
    AcGePoint3d c;
    if (!a.next(t) || !world_point_answer(t, c)) return RTERROR;
    const AcGePoint3d on = toDisplay.apply(c);
    double height = d->viewSize;
    if (a.next(t) && !t.empty()) {
      double f = 0;
      const bool relative = t.back() == u'X' || t.back() == u'x';
      if (!factor(t, f)) return RTERROR;
      height = relative ? d->viewSize / f : f;
    }
    d->viewCtr = toWorld.apply(AcGePoint3d(on.x, on.y, 0));
    d->viewSize = height;
    return RTNORM;
  }
  const bool window = o == u"W" || o == u"WINDOW";
  if (window || t.find(u',') != std::u16string::npos) {
    AcGePoint3d p[2];
    if (window && !a.next(t)) return RTERROR;
    if (!world_point_answer(t, p[0]) || !a.next(t) || !world_point_answer(t, p[1])) return RTERROR;
    const AcGePoint3d q0 = toDisplay.apply(p[0]), q1 = toDisplay.apply(p[1]);
    const double w = std::fabs(q1.x - q0.x), h = std::fabs(q1.y - q0.y);
    if (!(w > 0 || h > 0)) return RTERROR;
    d->viewCtr = toWorld.apply(AcGePoint3d((q0.x + q1.x) / 2, (q0.y + q1.y) / 2, 0));
    d->viewSize = view_height_for(d, w, h);
    return RTNORM;
  }
  double f = 0;
  if (!factor(t, f)) return RTERROR;
  d->viewSize /= f;
  return RTNORM;
}

// SETVAR: a variable's name, then its new value (an empty answer keeps it), read by the
// variable's kind: a whole number, a real, a text or a point.
int cmd_setvar(Args& a) {
  std::u16string name, v;
  if (!a.next(name) || name.empty()) return RTERROR;
  resbuf now{};
  if (acedGetVar(name.c_str(), &now) != RTNORM) {
    transcript(u"Unknown variable name.\n");
    return RTERROR;
  }
  if (now.restype == RTSTR) acutDelString(now.resval.rstring);
  if (!a.next(v) || v.empty()) return RTNORM;
  resbuf val{};
  val.restype = now.restype;
  double x = 0;
  AcGePoint3d p;
  bool world = false;
  switch (now.restype) {
    case RTSHORT:
      if (!number(v, x) || x != std::floor(x) || std::fabs(x) > 32767) return RTERROR;
      val.resval.rint = short(x);
      break;
    case RTREAL:
      if (!number(v, x)) return RTERROR;
      val.resval.rreal = x;
      break;
    case RTSTR: val.resval.rstring = const_cast<ACHAR*>(v.c_str()); break;
    default:
      if (!parse_point_text(v, p, world)) return RTERROR;
      val.resval.rpoint[0] = p.x, val.resval.rpoint[1] = p.y, val.resval.rpoint[2] = p.z;
      break;
  }
  return acedSetVar(name.c_str(), &val);
}

// VIEWRES: fast zooms (Yes or No, recorded nowhere), then the circle zoom percent (1-20000) of
// the current viewport; an empty answer keeps it.
int cmd_viewres(Args& a) {
  std::u16string t;
  if (a.next(t) && !t.empty()) {
    const std::u16string o = strip_option(t);
    if (o != u"Y" && o != u"YES" && o != u"N" && o != u"NO") return RTERROR;
  }
  if (!a.next(t) || t.empty()) return RTNORM;
  double percent = 0;
  if (!number(t, percent) || percent != std::floor(percent) || percent < 1 || percent > 20000) return RTERROR;
  const AcDbObjectId id = acedActiveViewportId();
  if (id.isNull()) return RTERROR;
  set_group(id.stub()->obj->impl()->data, Group::integer(72, int64_t(percent)));
  return RTNORM;
}

int cmd_cvport(Args& a) {
  std::u16string v;
  if (!a.next(v) || v.empty()) return RTNORM;
  double n = 0;
  if (!number(v, n)) return RTERROR;
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = short(n);
  return set_var_internal(u"CVPORT", &rb);
}

// INSERT: block name (or "name=file"), insertion point, scale (a factor, or X/XYZ and three), rotation.
int cmd_insert(Args& a) {
  DocState* d = current_doc();
  DbImpl* db = d->db->impl();
  std::u16string arg;
  if (!a.next(arg) || arg.empty()) return RTERROR;
  std::u16string name = arg;
  const size_t eq = arg.find(u'=');
  if (eq != std::u16string::npos) {
    name = arg.substr(0, eq);
    std::u16string file = arg.substr(eq + 1);
    // A drawing named without an extension is a ".dwg" file.
    const size_t last = file.find_last_of(u"\\/");
    if (file.find(u'.', last == std::u16string::npos ? 0 : last + 1) == std::u16string::npos) file += u".dwg";
    AcDbDatabase src(false);
    if (src.readDwgFile(file.c_str()) != Acad::eOk) {
      transcript(u"Cannot open \"" + file + u"\": " + src.lastErrorMessage() + u"\n");
      return RTERROR;
    }
    if (Stub* old = db->blockRecord(name)) {
      for (Stub* e : old->obj->impl()->children) e->obj->impl()->erased = true;
      old->obj->impl()->children.clear();
      old->obj->erase();
    }
    AcDbDatabase* work = acdbHostApplicationServices()->workingDatabase();
    if (!copy_block(db, &src, src.impl()->modelSpace(), u8(name), 0)) return RTERROR;
    acdbHostApplicationServices()->setWorkingDatabase(work);
  }
  if (!db->blockRecord(name)) {
    transcript(u"Unknown block \"" + name + u"\".\n");
    return RTERROR;
  }
  std::u16string t;
  if (!a.next(t)) return RTNORM;  // the definition alone
  AcGePoint3d p;
  bool world = false;
  if (!parse_point_text(t, p, world)) return RTERROR;
  const Ucs u = d->ucs;
  if (!world) p = ucs_to_world(u, p);
  double s[3] = {1, 1, 1}, rot = 0;
  if (a.next(t) && !t.empty()) {
    const std::u16string o = strip_option(t);
    if (o == u"X" || o == u"XYZ") {
      for (double& v : s) {
        std::u16string f;
        if (a.next(f) && !f.empty() && !number(f, v)) return RTERROR;
      }
    } else {
      if (!number(t, s[0])) return RTERROR;
      s[1] = s[2] = s[0];
      std::u16string f;
      if (a.next(f) && !f.empty()) {
        if (!number(f, s[1])) return RTERROR;
      }
    }
  }
  if (a.next(t) && !t.empty() && acdbAngToF(t.c_str(), 0, &rot) != RTNORM) return RTERROR;
  // The insert lies in the current system's plane: its extrusion is that system's Z axis, its
  // point in its own coordinate system, its rotation counted from the system's X axis.
  const AcGeVector3d z = u.x.crossProduct(u.y).normal();
  const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(z).inverse();
  const AcGeVector3d ux = ocs.apply(u.x);
  rot += std::atan2(ux.y, ux.x);
  p = ocs.apply(p);
  const double normal[3] = {z.x, z.y, z.z};
  resbuf* list = acutBuildList(RTDXF0, u"INSERT", 2, name.c_str(), 10, static_cast<const double*>(&p.x), 41, s[0],
                               42, s[1], 43, s[2], 50, rot, 0);
  if (!z.isEqualTo(AcGeVector3d(0, 0, 1))) {
    resbuf* last = list;
    while (last->rbnext) last = last->rbnext;
    last->rbnext = acutBuildList(210, normal, 0);
  }
  const int r = acdbEntMake(list);
  acutRelRb(list);
  return r;
}

// Collects entities (names or handles, or a selection set) until an empty answer: they become
// the previous set.
int select_objects(CommandArgs& a) {
  Editor& e = editor();
  e.previous.clear();
  std::u16string t;
  while (a.next(t) && !t.empty()) {
    ads_name en;
    if (t.rfind(u"#ss", 0) == 0) {
      ads_name ss{u16toll(t.c_str() + 3, nullptr, 10), 0};
      int32_t n = 0;
      ss[1] = 0x55530000;
      if (acedSSLength(ss, &n) != RTNORM) return RTERROR;
      for (int32_t i = 0; i < n; ++i) {
        acedSSName(ss, i, en);
        e.previous.push_back(stub_of(en));
      }
      continue;
    }
    // "L" (Last) is the drawing's newest entity.
    if (const std::u16string o = strip_option(t); o == u"L" || o == u"LAST") {
      if (acdbEntLast(en) != RTNORM) return RTERROR;
      e.previous.push_back(stub_of(en));
      continue;
    }
    if (acdbHandEnt(t.c_str(), en) != RTNORM) return RTERROR;
    e.previous.push_back(stub_of(en));
  }
  return RTNORM;
}

int cmd_select(Args& a) { return select_objects(a); }

// COPYCLIP: the selection (it becomes the previous set) onto the clipboard as a metafile.
int cmd_copyclip(Args& a) {
  if (select_objects(a) != RTNORM) return RTERROR;
  return copy_to_clipboard(editor().previous);
}

// A colour answer: a number 0-256, BYBLOCK (0) or BYLAYER (256); -1 for anything else.
int colour_answer(const std::u16string& t) {
  const std::u16string u = strip_option(t);
  if (u == u"BYBLOCK") return 0;
  if (u == u"BYLAYER") return 256;
  if (u.empty() || u.size() > 3 || u.find_first_not_of(u"0123456789") != std::u16string::npos) return -1;
  const int v = int(u16toll(u.c_str(), nullptr, 10));
  return v <= 256 ? v : -1;
}

// CHPROP: the objects, then property changes until an empty answer. Only the colour option is
// known here; any other option fails the command and changes nothing more.
// ERASE: the selected entities are erased (they become the previous set).
int cmd_erase(Args& a) {
  if (select_objects(a) != RTNORM) return RTERROR;
  for (Stub* s : editor().previous)
    if (s && s->obj && !s->obj->isErased() && AcDbEntity::cast(s->obj)) s->obj->erase(true);
  return RTNORM;
}

int cmd_chprop(Args& a) {
  if (select_objects(a) != RTNORM) return RTERROR;
  const std::vector<Stub*> objects = editor().previous;
  if (objects.empty()) return RTERROR;
  std::u16string t;
  while (a.next(t) && !t.empty()) {
    const std::u16string opt = strip_option(t);
    if (opt != u"C" && opt != u"CO" && opt != u"COLOR" && opt != u"COLOUR") return RTERROR;
    int colour = -1;
    if (!a.next(t) || (colour = colour_answer(t)) < 0) return RTERROR;
    for (Stub* s : objects) {
      auto* ent = s && s->obj && !s->obj->impl()->erased ? AcDbEntity::cast(s->obj) : nullptr;
      if (!ent) continue;
      DbImpl* db = s->db->impl();
      db->undo.modifying(s);
      db->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db->self, ent); });
      ent->setColorIndex(int16_t(colour));
      db->notify([&](AcDbDatabaseReactor* r) { r->objectModified(db->self, ent); });
    }
  }
  return RTNORM;
}

// LINE: segments from point to point, each a LINE entity on the current layer as soon as its end
// is given. Enter ends it, Close joins the last point to the first, Undo takes the last segment
// back; Escape ends it too, keeping what was drawn.
bool make_segment(const ads_point from, const ads_point to, int64_t made[2]) {
  resbuf ucs{}, world{};
  ucs.restype = world.restype = RTSHORT;
  ucs.resval.rint = 1;
  world.resval.rint = 0;
  ads_point a, b;
  if (acedTrans(from, &ucs, &world, 0, a) != RTNORM || acedTrans(to, &ucs, &world, 0, b) != RTNORM) return false;
  resbuf layer{};
  std::u16string layerName = u"0";
  if (acedGetVar(u"CLAYER", &layer) == RTNORM && layer.restype == RTSTR) {
    layerName = layer.resval.rstring;
    acutDelString(layer.resval.rstring);
  }
  resbuf* list = acutBuildList(RTDXF0, u"LINE", 8, layerName.c_str(), 10, a, 11, b, 0);
  const int r = acdbEntMake(list);
  acutRelRb(list);
  return r == RTNORM && acdbEntLast(made) == RTNORM;
}

int cmd_line(Args&) {
  ads_point first, from;
  int r = acedGetPoint(nullptr, u"Specify first point: ", first);
  if (r != RTNORM) return r == RTNONE ? RTNORM : r;
  ads_point_set(first, from);
  struct Segment {
    int64_t name[2];
    ads_point start;
  };
  std::vector<Segment> made;
  for (;;) {
    const bool canClose = made.size() >= 2;
    acedInitGet(0, canClose ? u"Close Undo" : u"Undo");
    ads_point to;
    r = acedGetPoint(from, canClose ? u"Specify next point or [Close/Undo]: " : u"Specify next point or [Undo]: ", to);
    if (r == RTNONE) return RTNORM;
    if (r == RTKWORD) {
      ACHAR kw[16] = u"";
      acedGetInput(kw, 16);
      if (iequal(kw, u"Undo")) {
        if (made.empty()) continue;
        acdbEntDel(made.back().name);
        ads_point_set(made.back().start, from);
        made.pop_back();
        continue;
      }
      Segment s;
      if (!make_segment(from, first, s.name)) return RTERROR;
      return RTNORM;
    }
    if (r != RTNORM) return r;
    Segment s;
    ads_point_set(from, s.start);
    if (!make_segment(from, to, s.name)) return RTERROR;
    made.push_back(s);
    ads_point_set(to, from);
  }
}


std::u16string current_layer_name() {
  resbuf layer{};
  std::u16string name = u"0";
  if (acedGetVar(u"CLAYER", &layer) == RTNORM && layer.restype == RTSTR) {
    name = layer.resval.rstring;
    acutDelString(layer.resval.rstring);
  }
  return name;
}

// CIRCLE: centre point, then radius, a CIRCLE entity on the current layer in the plane of the
// current coordinate system.
int cmd_circle(Args& a) {
  std::u16string t;
  AcGePoint3d c;
  if (!a.next(t) || !world_point_answer(t, c)) return RTERROR;
  double r = 0;
  if (!a.next(t) || !number(t, r) || !(r > 0)) return RTERROR;
  const Ucs u = current_ucs();
  const AcGeVector3d z = u.x.crossProduct(u.y).normal();
  // The centre is kept in the circle's own (object) coordinates.
  const AcGePoint3d oc = AcGeMatrix3d::planeToWorld(z).inverse().apply(c);
  const double centre[3] = {oc.x, oc.y, oc.z}, normal[3] = {z.x, z.y, z.z};
  const std::u16string layer = current_layer_name();
  resbuf* list = acutBuildList(RTDXF0, u"CIRCLE", 8, layer.c_str(), 10, centre, 40, r, 210, normal, 0);
  const int st = acdbEntMake(list);
  acutRelRb(list);
  return st;
}

// The angle answer of ROTATE: a number in degrees, or a point whose direction from the base point
// (in the current coordinate system's plane) gives it. Radians.
bool rotation_answer(const std::u16string& t, const AcGePoint3d& base, double& angle) {
  if (t.find(u',') != std::u16string::npos) {
    AcGePoint3d p;
    if (!world_point_answer(t, p)) return false;
    const Ucs u = current_ucs();
    const AcGeVector3d d = p - base;
    angle = std::atan2(d.dotProduct(u.y), d.dotProduct(u.x));
    return true;
  }
  return acdbAngToF(t.c_str(), 0, &angle) == RTNORM;
}

// Turns one entity's groups by m (a rotation by angle about axis): points of world-coordinate
// entities directly, points of entities in their own coordinate system through it, and the
// rotation of inserts, texts and blocks whose plane is the rotation's.
void rotate_groups(Groups& g, const std::string& type, const AcGeMatrix3d& m, double angle, const AcGeVector3d& axis) {
  const bool world = type == "LINE" || type == "POINT" || type == "3DFACE" || type == "SOLID" || type == "RAY" ||
                     type == "XLINE";
  const AcGePoint3d n = group_point(g, 210, AcGePoint3d(0, 0, 1));
  const AcGeVector3d normal(n.x, n.y, n.z);
  const AcGeMatrix3d ocs = world ? AcGeMatrix3d() : AcGeMatrix3d::planeToWorld(normal);
  const AcGeMatrix3d back = ocs.inverse();
  for (int code : {10, 11, 12, 13}) {
    if (!find_group(g, code) || (!world && code != 10 && type != "TEXT")) continue;
    const AcGePoint3d p = back.apply(m.apply(ocs.apply(group_point(g, code))));
    set_group(g, Group::point(code, p.x, p.y, p.z));
  }
  const double along = normal.normal().dotProduct(axis);
  // An insert's and a multiline text's rotation are radians, a text's degrees.
  const double unit = type == "TEXT" ? M_PI / 180 : 1;
  if (!world && (type == "INSERT" || type == "TEXT" || type == "MTEXT") && std::fabs(std::fabs(along) - 1) < 1e-9) {
    set_group(g, Group::real(50, group_real(g, 50) + (along > 0 ? angle : -angle) / unit));
    return;
  }
  if (world || std::fabs(std::fabs(along) - 1) < 1e-9) return;
  // Turned out of its plane: the entity gets the turned extrusion, its point is taken into the new
  // coordinate system, and an insert's or text's rotation is its turned X axis measured there.
  const AcGeVector3d turned = m.apply(normal.normal());
  const AcGeMatrix3d back2 = AcGeMatrix3d::planeToWorld(turned).inverse();
  const AcGePoint3d p = back2.apply(ocs.apply(group_point(g, 10)));  // the loop above turned it already
  set_group(g, Group::point(10, p.x, p.y, p.z));
  if (type == "INSERT" || type == "TEXT") {
    const double a = group_real(g, 50) * unit;
    const AcGeVector3d x = back2.apply(m.apply(ocs.apply(AcGeVector3d(std::cos(a), std::sin(a), 0))));
    set_group(g, Group::real(50, std::atan2(x.y, x.x) / unit));
  }
  set_group(g, Group::point(210, turned.x, turned.y, turned.z));
}

// Moves or turns one entity: a built-in one by its groups, one of a module's class through its
// own transformation, opened for write as the platform opens it.
void transform_entity(Stub* s, const AcGeMatrix3d& m, double angle, const AcGeVector3d& axis) {
  auto* ent = s && s->obj && !s->obj->impl()->erased ? AcDbEntity::cast(s->obj) : nullptr;
  if (!ent) return;
  if (!ent->impl()->builtin) {
    AcDbEntity* open = nullptr;
    if (acdbOpenAcDbEntity(open, AcDbObjectId(s), AcDb::kForWrite) != Acad::eOk) return;
    open->transformBy(m);
    open->close();
    return;
  }
  DbImpl* db = s->db->impl();
  db->undo.modifying(s);
  db->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db->self, ent); });
  rotate_groups(ent->impl()->data, dxf_name_of(ent), m, angle, axis);
  db->notify([&](AcDbDatabaseReactor* r) { r->objectModified(db->self, ent); });
}

// The new angle of ROTATE's Reference option: the next answer, else (typed input used up) asked at
// its prompt, where a point gives the direction from the base point. False when none was given.
bool new_angle(Args& a, const AcGePoint3d& base, double& angle) {
  std::u16string t;
  if (a.next(t)) return rotation_answer(t, base, angle);
  const Ucs u = current_ucs();
  const AcGeVector3d d = base - u.origin;
  const ads_point from = {d.dotProduct(u.x), d.dotProduct(u.y), d.dotProduct(u.x.crossProduct(u.y))};
  const int r = acedGetAngle(from, u"Specify the new angle: ", &angle);
  if (r == RTCAN) throw Cancelled();
  return r == RTNORM;
}

// ROTATE: the objects (until an empty answer; "L" the last one), the base point, the angle or the
// Reference option; each turns about the current coordinate system's z axis through the base point.
int cmd_rotate(Args& a) {
  if (select_objects(a) != RTNORM) return RTERROR;
  const std::vector<Stub*> objects = editor().previous;
  std::u16string t;
  AcGePoint3d base;
  if (!a.next(t) || !world_point_answer(t, base)) return RTERROR;
  double angle = 0;
  if (!a.next(t)) return RTERROR;
  if (const std::u16string o = strip_option(t); o == u"R" || o == u"REFERENCE") {
    // Reference: the angle the objects stand at now (a number, or the direction between two
    // points), then the angle they are to stand at (a number, or a point seen from the base).
    double reference = 0, wanted = 0;
    if (!a.next(t)) return RTERROR;
    if (t.find(u',') != std::u16string::npos) {
      AcGePoint3d from;
      if (!world_point_answer(t, from) || !a.next(t) || !rotation_answer(t, from, reference)) return RTERROR;
    } else if (!rotation_answer(t, base, reference)) {
      return RTERROR;
    }
    if (!new_angle(a, base, wanted)) return RTERROR;
    angle = wanted - reference;
  } else if (!rotation_answer(t, base, angle)) {
    return RTERROR;
  }
  const Ucs u = current_ucs();
  const AcGeVector3d axis = u.x.crossProduct(u.y).normal();
  AcGeMatrix3d m;
  m.setToRotation(angle, axis, base);
  for (Stub* s : objects) transform_entity(s, m, angle, axis);
  return RTNORM;
}

// Undoes the newest commands of the current drawing, at most count.
int undo_commands(int count) {
  DocState* d = current_doc();
  if (!d) return RTERROR;
  d->db->impl()->undo.undo(count);
  return RTNORM;
}

// UNDO: a number of commands to undo (an empty answer is one); the control (All, None, One) and
// Auto (On, Off) options, which are also recorded. Control None drops the history and keeps none:
// until control is given again, the command's first answer is the control option (All when empty).
int cmd_undo(Args& a) {
  std::u16string opt, mode;
  DocState* d = current_doc();
  if (!d) return RTERROR;
  if (!a.next(opt)) return RTNORM;
  UndoLog& log = d->db->impl()->undo;
  const std::u16string o = strip_option(opt);
  auto control = [&](const std::u16string& m) {
    const struct {
      const char16_t* answer;
      const char16_t* name;
      int limit;
    } kinds[] = {{u"A", u"All", -1}, {u"ALL", u"All", -1}, {u"N", u"None", 0},
                 {u"NONE", u"None", 0}, {u"O", u"One", 1}, {u"ONE", u"One", 1}};
    for (auto& k : kinds)
      if (m == k.answer) {
        log.setLimit(k.limit);
        ovacad_record_undo(std::u16string(u"Control ") + k.name);
        return RTNORM;
      }
    return RTERROR;
  };
  if (log.limit() == 0) return control(o.empty() ? u"A" : o);
  if (o.empty()) return undo_commands(1);
  if (o.find_first_not_of(u"0123456789") == std::u16string::npos) {
    const int count = o.size() > 6 ? 1000000 : std::stoi(std::string(o.begin(), o.end()));
    return count > 0 ? undo_commands(count) : RTERROR;
  }
  if (o == u"C" || o == u"CONTROL") return control(a.next(mode) ? strip_option(mode) : u"A");
  if (o == u"A" || o == u"AUTO") {
    const std::u16string m = a.next(mode) ? strip_option(mode) : u"ON";
    if (m != u"ON" && m != u"OFF") return RTERROR;
    ovacad_record_undo(m == u"ON" ? u"Auto On" : u"Auto Off");
    return RTNORM;
  }
  return RTERROR;
}

bool g_refuseSaves = false;

// SAVEAS: the file name; without one nothing is written.
int cmd_saveas(Args& a) {
  DocState* d = current_doc();
  std::u16string name;
  if (!a.next(name) || name.empty()) return RTERROR;
  if (ovacad_save_document(d->doc.get(), name) != Acad::eOk) {
    transcript(u"Unable to save " + name + u".\n");
    return RTERROR;
  }
  return RTNORM;
}

// PLOT: the current layout goes to its plot device. The host has no plot devices (a layout's
// device is "None"), so the command names the layout and plots nothing; like every command it
// runs under its document's lock, which the reactors may refuse.
int cmd_plot(Args&) {
  resbuf tab{};
  std::u16string layout = u"Model";
  if (acedGetVar(u"CTAB", &tab) == RTNORM && tab.restype == RTSTR && tab.resval.rstring) {
    layout = tab.resval.rstring;
    acutDelString(tab.resval.rstring);
  }
  transcript(u"Plotting layout \"" + layout + u"\": no plot device is configured, nothing was plotted.\n");
  return RTNORM;
}

struct Builtin {
  const char16_t* name;
  int (*run)(Args&);
  // Asks through the prompts: acedCommand's answers go to the typed input, as a module's command
  // takes them.
  bool prompts = false;
  // May run at another command's prompt ('NAME).
  bool transparent = false;
};
const Builtin kBuiltins[] = {
    {u"UCS", cmd_ucs}, {u"VIEW", cmd_view}, {u"PLAN", cmd_plan}, {u"INSERT", cmd_insert}, {u"CVPORT", cmd_cvport}, {u"DVIEW", cmd_dview},
    {u"SELECT", cmd_select}, {u"COPYCLIP", cmd_copyclip}, {u"CHPROP", cmd_chprop}, {u"ERASE", cmd_erase}, {u"REDRAW", [](Args&) { return RTNORM; }, false, true},
    {u"REDRAWALL", [](Args&) { return RTNORM; }, false, true},
    {u"REGEN", cmd_regen}, {u"LINE", cmd_line, true},
    {u"COPY", cmd_copy}, {u"EXPLODE", cmd_explode}, {u"LIST", cmd_list},
    {u"GRIP_STRETCH", cmd_grip_stretch, true}, {u"STRETCH", cmd_stretch},
    {u"CIRCLE", cmd_circle}, {u"ROTATE", cmd_rotate},
    {u"ARC", [](Args& a) { return cmd_arc(a); }}, {u"MOVE", [](Args& a) { return cmd_move(a); }},
    {u"UNDO", cmd_undo}, {u"U", [](Args&) { return undo_commands(1); }}, {u"QUIT", [](Args&) { return ovacad_quit(), RTNORM; }},
    {u"OPTIONS", [](Args&) { return ovacad_open_options(), RTNORM; }},
    {u"SAVEAS", cmd_saveas, true},
    {u"SETVAR", cmd_setvar, false, true}, {u"ZOOM", cmd_zoom, false, true}, {u"VIEWRES", cmd_viewres},
    {u"QSAVE", cmd_qsave}, {u"ETRANSMIT", cmd_etransmit}, {u"PLOT", cmd_plot},
    {u"UNITS", cmd_units, true}, {u"IMAGE", cmd_image, true},
};

const Builtin* find_builtin(const std::u16string& name) {
  const std::u16string n = strip_option(name);
  for (const Builtin& b : kBuiltins)
    if (n == b.name) return &b;
  return nullptr;
}

// A module's command by name: "_" (global name) and "." (not redefined) prefixes go, while a
// "-" is part of the name (the command-line form is a command of its own).
std::u16string command_name(std::u16string s) {
  while (!s.empty() && (s[0] == u'_' || s[0] == u'.')) s.erase(0, 1);
  return s;
}

// A name no command has, as the messages show it: in capitals, its "-" kept.
std::u16string unknown_name(const std::u16string& typed) {
  std::u16string n = command_name(typed);
  for (auto& c : n) c = u16toupper(c);
  return n;
}

Command* find_command(const std::u16string& name) {
  const std::u16string n = command_name(name);
  for (Command& c : editor().commands)
    if (iequal(c.global, n) || iequal(c.local, n)) return &c;
  return nullptr;
}

std::u16string real_text(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.17g", v);
  return u16(b);
}

bool document_open(const DocState* d) {
  for (const auto& x : editor().docs)
    if (x.get() == d) return true;
  return false;
}

// Runs a command (built in, with acedCommand's answers or its own input, or a module's): on the
// command stack, under its own lock of the document, told to the editor reactors.
int execute(const Builtin* b, const Command* c, Args* answers, bool transparent) {
  Editor& e = editor();
  DocState* d = current_doc();
  const std::u16string name = b ? std::u16string(b->name) : c->global;
  const bool session = c && (c->flags & ACRX_CMD::kSESSION);
  AcRxFunctionPtr fn = c ? c->fn : nullptr;
  void* module = c ? c->module : nullptr;
  // The document's reactors hear the command's real name with its lock, and may stop it there.
  const bool locks = d && !session;
  if (locks && lock_document(d, transparent ? AcApDocument::kProtectedAutoWrite : AcApDocument::kAutoWrite, name,
                             true) != Acad::eOk) {
    transcript(u"*Cancel*\n");
    return RTCAN;
  }
  // The outermost command on a drawing makes its undo group; undoing makes none.
  const bool undoGroup = locks && e.commandStack.empty() && !iequal(name, u"UNDO") && !iequal(name, u"U");
  if (undoGroup) d->db->impl()->undo.begin(name);
  e.commandStack.push_back(ActiveCommand{name, transparent, session, false, d});
  // Whatever way the command ends, it leaves the stack, closes its undo group and gives its lock back.
  struct Ending {
    bool locks;
    bool undoGroup;
    DocState* d;
    ~Ending() {
      editor().commandStack.pop_back();
      // The command may have closed its own drawing.
      if (!document_open(d)) return;
      if (undoGroup) d->db->impl()->undo.end();
      if (locks) unlock_document(d, true);
    }
  } ending{locks, undoGroup, d};
  notify_editor([&](AcEditorReactor* r) { r->commandWillStart(name.c_str()); });
  int st = RTNORM;
  if (b) {
    Args own(nullptr);
    try {
      st = b->run(answers ? *answers : own);
    } catch (const Cancelled&) {
      st = RTCAN;
    }
  } else {
    void* saved = e.currentModule;
    e.currentModule = module;
    fn();
    e.currentModule = saved;
  }
  if (e.commandStack.back().cancelled) st = RTCAN;
  notify_editor([&](AcEditorReactor* r) {
    if (st == RTNORM) r->commandEnded(name.c_str());
    else if (st == RTCAN) r->commandCancelled(name.c_str());
    else r->commandFailed(name.c_str());
  });
  return st;
}

}  // namespace

bool command_point_answer(const std::u16string& text, AcGePoint3d& point) { return world_point_answer(text, point); }
std::u16string command_layer() { return current_layer_name(); }
int command_objects(CommandArgs& a, std::vector<Stub*>& objects) {
  const int r = select_objects(a);
  objects = editor().previous;
  return r;
}
void command_transform(Stub* s, const AcGeMatrix3d& m) { transform_entity(s, m, 0, AcGeVector3d(0, 0, 1)); }

int run_command(const std::u16string& name, bool& found, bool transparent) {
  const Builtin* b = find_builtin(name);
  const Command* c = b ? nullptr : find_command(name);
  found = b || c;
  if (!found) return RTERROR;
  // The table may change while the command runs (it may remove its own group): a copy runs.
  const std::optional<Command> copy = c ? std::optional<Command>(*c) : std::nullopt;
  return execute(b, copy ? &*copy : nullptr, nullptr, transparent);
}

bool run_transparent(const std::u16string& item) {
  if (item.size() < 2 || item[0] != u'\'' || editor().commandStack.empty()) return false;
  const std::u16string name = item.substr(1);
  const Builtin* b = find_builtin(name);
  const Command* c = b ? nullptr : find_command(name);
  if (!b && !c) {
    transcript(u"Unknown command \"" + unknown_name(name) + u"\".\n");
  } else if (editor().commandStack.back().transparent) {
    // One level only: typed input alone could otherwise nest commands without end.
    transcript(u"** Transparent commands cannot be nested **\n");
  } else if (b ? !b->transparent : !(c->flags & ACRX_CMD::kTRANSPARENT)) {
    transcript(u"** That command may not be invoked transparently **\n");
  } else {
    bool found = false;
    run_command(name, found, true);
  }
  return true;
}

}  // namespace ovacad

using namespace ovacad;

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* group, const ACHAR* global, const ACHAR* local, int flags,
                                               AcRxFunctionPtr fn, AcEdUIContext* uiContext, int fcode,
                                               HINSTANCE resource, AcEdCommand** cmdPtrRet) {
  if (cmdPtrRet) *cmdPtrRet = nullptr;
  if (!global || !*global || !fn) return Acad::eInvalidInput;
  if (find_command(global) || (local && find_command(local))) return Acad::eDuplicateKey;
  Command c;
  c.group = group ? group : u"";
  c.global = global;
  c.local = local && *local ? local : global;
  c.flags = flags;
  c.fn = fn;
  c.module = editor().currentModule;
  c.object = std::make_shared<AcEdCommand>();
  c.object->m_fn = fn;
  c.object->m_flags = flags;
  c.object->m_global = c.global;
  c.object->m_local = c.local;
  c.object->m_uiContext = uiContext;
  c.object->m_fcode = fcode;
  c.object->m_resource = resource;
  if (cmdPtrRet) *cmdPtrRet = c.object.get();
  editor().commands.push_back(c);
  return Acad::eOk;
}
Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* group, const ACHAR* global) {
  auto& v = editor().commands;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (iequal(it->group, group ? group : u"") && iequal(it->global, global ? global : u"")) {
      v.erase(it);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* group) {
  auto& v = editor().commands;
  const size_t n = v.size();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Command& c) { return iequal(c.group, group ? group : u""); }), v.end());
  return n == v.size() ? Acad::eKeyNotFound : Acad::eOk;
}
bool AcEdCommandStack::has(const ACHAR* name) const { return name && find_command(name); }
AcEdCommand* AcEdCommandStack::lookupGlobalCmd(const ACHAR* name) {
  if (!name) return nullptr;
  const std::u16string n = command_name(name);
  for (Command& c : editor().commands)
    if (iequal(c.global, n)) return c.object.get();
  return nullptr;
}
AcEdCommand* AcEdCommandStack::lookupLocalCmd(const ACHAR* name) {
  if (!name) return nullptr;
  const std::u16string n = command_name(name);
  for (Command& c : editor().commands)
    if (iequal(c.local, n)) return c.object.get();
  return nullptr;
}
AcEdCommandIterator* AcEdCommandStack::iterator() {
  auto* it = new AcEdCommandIterator;
  for (const Command& c : editor().commands) it->m_entries.emplace_back(c.group, c.object);
  return it;
}
Acad::ErrorStatus acedGetCommandForDocument(AcApDocument* doc, ACHAR*& name) {
  name = nullptr;
  DocState* d = doc_state(doc);
  if (!d) return Acad::eInvalidInput;
  std::u16string running;
  for (const ActiveCommand& c : editor().commandStack)
    if (c.doc == d) running = c.name;
  name = acutNewString(running.c_str());
  return Acad::eOk;
}
AcEdCommandStack* acedRegCmdsPtr() {
  static AcEdCommandStack* s = [] {
    auto* stack = new AcEdCommandStack;
    acrxSysRegistry()->atPut(u"ACAD_REGISTERED_COMMANDS", stack);
    return stack;
  }();
  return s;
}

void AcEditor::addReactor(AcEditorReactor* r) {
  auto& v = editor().editorReactors;
  if (r && std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}
void AcEditor::removeReactor(AcEditorReactor* r) {
  auto& v = editor().editorReactors;
  v.erase(std::remove(v.begin(), v.end(), r), v.end());
}
AcEditor* acedEditorPtr() {
  static AcEditor* ed = [] {
    auto* e = new AcEditor;
    acrxSysRegistry()->atPut(u"AcEditor", e);
    return e;
  }();
  return ed;
}

namespace {
// The registry's entries exist as soon as the library is loaded.
struct RegisterEditorEntries {
  RegisterEditorEntries() {
    acedRegCmdsPtr();
    acedEditorPtr();
  }
} g_registerEditorEntries;
}  // namespace

int acedCmd(const resbuf* rb) {
  if (!rb || !current_doc()) return RTERROR;
  std::vector<std::u16string> tokens;
  for (; rb; rb = rb->rbnext) {
    switch (rb->restype) {
      case RTSTR: tokens.push_back(rb->resval.rstring ? rb->resval.rstring : u""); break;
      case RTREAL:
      case RTANG: tokens.push_back(real_text(rb->resval.rreal)); break;
      case RTSHORT: tokens.push_back(u16(std::to_string(rb->resval.rint))); break;
      case RTLONG: tokens.push_back(u16(std::to_string(rb->resval.rlong))); break;
      case RTPOINT:
      case RT3DPOINT:
        tokens.push_back(real_text(rb->resval.rpoint[0]) + u"," + real_text(rb->resval.rpoint[1]) +
                         (rb->restype == RT3DPOINT ? u"," + real_text(rb->resval.rpoint[2]) : u""));
        break;
      case RTENAME: {
        Stub* s = stub_of(rb->resval.rlname);
        if (!s) return RTERROR;
        tokens.push_back(u16(hex_handle(s->handle)));
        break;
      }
      case RTPICKS: tokens.push_back(u"#ss" + u16(std::to_string(rb->resval.rlname[0]))); break;
      case RTNONE: break;
      default: return RTERROR;
    }
  }
  if (tokens.empty()) return RTERROR;
  const std::u16string name = tokens.front();
  tokens.erase(tokens.begin());
  const Builtin* b = find_builtin(name);
  if (b && !b->prompts) {
    Args a(&tokens);
    return execute(b, nullptr, &a, false);
  }
  if (!b && !find_command(name)) {
    transcript(u"Unknown command \"" + unknown_name(name) + u"\".\n");
    return RTERROR;
  }
  // A command that asks through its prompts takes the answers from the typed input, first.
  std::u16string queued;
  for (const auto& t : tokens) queued += t + u"\n";
  current_doc()->typed.insert(0, queued);
  bool found = false;
  return run_command(name, found);
}

int acedCommand(int rtype, ...) {
  va_list ap;
  va_start(ap, rtype);
  resbuf head{};
  resbuf* tail = &head;
  bool bad = false;
  for (int t = rtype; t != 0 && t != RTNONE; t = va_arg(ap, int)) {
    resbuf* rb = acutNewRb(t);
    tail = tail->rbnext = rb;
    if (!ovacad::take_result_value(t, rb, &ap)) {
      bad = true;
      break;
    }
  }
  va_end(ap);
  const int r = bad ? RTERROR : acedCmd(head.rbnext);
  acutRelRb(head.rbnext);
  return r;
}

// ---- The command line -------------------------------------------------------------------------
namespace {
// Takes one AutoLISP expression (balanced parentheses, strings respected) from the input.
bool take_expression(std::u16string& in, std::u16string& expr) {
  int depth = 0;
  bool str = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (str) {
      if (c == u'\\') ++i;
      else if (c == u'"') str = false;
      continue;
    }
    if (c == u'"') str = true;
    else if (c == u';') {
      const size_t nl = in.find(u'\n', i);
      i = nl == std::u16string::npos ? in.size() : nl;
    } else if (c == u'(') ++depth;
    else if (c == u')' && --depth == 0) {
      expr = in.substr(0, i + 1);
      in.erase(0, i + 1);
      if (!in.empty() && (in[0] == u'\n' || in[0] == u' ')) in.erase(0, 1);
      return true;
    }
  }
  return false;
}
}  // namespace

namespace {
// The host's idle loop between command-line items: what was posted to its thread (progress of
// another thread, command texts posted to the frame) is dispatched, due timers run, and a posted
// quit quits the host. A bounded pass, so that a window that never stops asking to be painted
// cannot hold the command line.
void dispatch_posted() {
  static bool dispatching = false;
  if (dispatching) return;
  dispatching = true;
  MSG m;
  for (int n = 0; n < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (m.message == WM_QUIT) {
      ovacad_quit();
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  dispatching = false;
}
}  // namespace

int ovacad_run_pending_input() {
  Editor& e = editor();
  // Only the "Command:" prompt reads the queue: while a command or AutoLISP runs, it waits.
  if (!e.commandStack.empty() || e.lispDepth > 0) return RTNORM;
  int last = RTNORM;
  for (int guard = 0; guard < 1000000; ++guard) {
    e.scriptRunning = false;
    if (e.quitting) return last;  // nothing more is read once the host quits
    dispatch_posted();
    if (e.quitting) return last;
    DocState* d = current_doc();
    if (!d) return RTERROR;
    std::u16string& in = d->typed;
    while (!in.empty() && (in[0] == u' ' || in[0] == u'\n' || in[0] == u'\r' || in[0] == u'\t')) in.erase(0, 1);
    if (!d->queue.empty() && d->queue.front().ahead) {
      // Sent while the script's last line ran: it goes before the script's next lines.
      QueuedInput now = std::move(d->queue.front());
      d->queue.pop_front();
      if (!in.empty()) d->queue.push_front(QueuedInput{in, d->typedFromScript});
      in = std::move(now.text);
      d->typedFromScript = now.script;
      continue;
    }
    if (in.empty()) {
      if (d->queue.empty()) return last;
      // What one source queued in a row becomes the command line's input: its commands take
      // their answers from it.
      d->typedFromScript = d->queue.front().script;
      while (!d->queue.empty() && d->queue.front().script == d->typedFromScript) {
        in += d->queue.front().text;
        d->queue.pop_front();
      }
      continue;
    }
    e.scriptRunning = d->typedFromScript;
    d->doc->appendTranscript(u"Command: ");
    if (in[0] == u'(') {
      std::u16string expr;
      if (!take_expression(in, expr)) {
        d->doc->appendTranscript(in + u"\n; error: malformed list on input\n");
        in.clear();
        last = RTERROR;
        continue;
      }
      d->doc->appendTranscript(expr + u"\n");
      resbuf* result = nullptr;
      std::u16string printed;
      notify_editor([&](AcEditorReactor* r) { r->lispWillStart(expr.c_str()); });
      last = lisp_evaluate(expr, result, printed);
      notify_editor([&](AcEditorReactor* r) { last == RTNORM ? r->lispEnded() : r->lispCancelled(); });
      acutRelRb(result);
      if (current_doc()) current_doc()->doc->appendTranscript(printed + u"\n");
      continue;
    }
    std::u16string name;
    if (take_input(name, false) != Take::Item) {
      d->doc->appendTranscript(u"*Cancel*\n");  // Escape with no command to cancel
      continue;
    }
    d->doc->appendTranscript(name + u"\n");
    // The apostrophe of a transparent call means nothing at this prompt.
    if (name.size() > 1 && name[0] == u'\'') name.erase(0, 1);
    bool found = false;
    last = run_command(name, found);
    // A name no command has may be an AutoLISP function "C:name", which the prompt runs as a command
    // (the "_" and "." prefixes dropped) and whose value it echoes.
    if (!found && !strip_option(name).empty()) {
      resbuf* result = nullptr;
      std::u16string fn = u"C:" + command_name(name);
      for (auto& c : fn) c = u16toupper(c);
      last = call_defined(fn, nullptr, result, found);
      if (found && current_doc() && !(result && result->restype == RTVOID && !result->rbnext))
        current_doc()->doc->appendTranscript(lisp_print(result) + u"\n");
      acutRelRb(result);
    }
    if (!found) transcript(u"Unknown command \"" + unknown_name(name) + u"\".  Press F1 for help.\n");
  }
  e.scriptRunning = false;
  return last;
}

int ovacad_run_script(const std::u16string& text) {
  DocState* d = current_doc();
  if (!d) return RTERROR;
  queue_command_line(d, !text.empty() && text.back() != u'\n' ? text + u"\n" : text, true);
  return ovacad_run_pending_input();
}

// ---- Coordinates ------------------------------------------------------------------------------
namespace {
// The transform from a coordinate system to the world.
bool to_world(const resbuf* cs, AcGeMatrix3d& m) {
  if (!cs) return false;
  if (cs->restype == RTSHORT) {
    switch (cs->resval.rint) {
      case 0: m = AcGeMatrix3d(); return true;
      case 1: {
        const Ucs u = current_ucs();
        m.setCoordSystem(u.origin, u.x, u.y, u.x.crossProduct(u.y).normal());
        return true;
      }
      case 2: {
        DocState* d = current_doc();
        m = d ? display_to_world(d) : AcGeMatrix3d();
        return true;
      }
      default: return false;
    }
  }
  if (cs->restype == RTENAME) {
    Stub* s = stub_of(cs->resval.rlname);
    if (!s || !s->obj->isKindOf(AcDbEntity::desc())) return false;
    m = AcGeMatrix3d::planeToWorld(AcDbEntity::cast(s->obj)->normal());
    return true;
  }
  if (cs->restype == RT3DPOINT) {
    const AcGeVector3d n(cs->resval.rpoint[0], cs->resval.rpoint[1], cs->resval.rpoint[2]);
    if (n.length() == 0) return false;
    m = AcGeMatrix3d::planeToWorld(n);
    return true;
  }
  return false;
}
}  // namespace

int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result) {
  AcGeMatrix3d a, b;
  if (!pt || !result || !to_world(from, a) || !to_world(to, b)) return RTERROR;
  const AcGeMatrix3d m = b.inverse() * a;
  if (disp) {
    const AcGeVector3d v = m.apply(AcGeVector3d(pt[0], pt[1], pt[2]));
    result[0] = v.x, result[1] = v.y, result[2] = v.z;
  } else {
    const AcGePoint3d p = m.apply(AcGePoint3d(pt[0], pt[1], pt[2]));
    result[0] = p.x, result[1] = p.y, result[2] = p.z;
  }
  return RTNORM;
}

int acedVports(resbuf** vlist) {
  // One model-space viewport (number 2) showing the whole screen.
  if (!vlist) return RTERROR;
  const double ll[3] = {0, 0, 0}, ur[3] = {1, 1, 0};
  *vlist = acutBuildList(RTSHORT, 2, RTPOINT, ll, RTPOINT, ur, 0);
  return RTNORM;
}

// ---- Screen vectors and drags -----------------------------------------------------------------
namespace {
std::vector<OvGrVector>& vectors() {
  static std::vector<OvGrVector> v;
  return v;
}
int g_drags = 0;
}  // namespace
int acedGrDraw(const ads_point from, const ads_point to, int color, int hl) {
  if (!from || !to) return RTERROR;
  OvGrVector v{{from[0], from[1], from[2]}, {to[0], to[1], to[2]}, color, hl};
  vectors().push_back(v);
  draw_on_drawing_view(v);
  return RTNORM;
}
const std::vector<OvGrVector>& ovacad_drawn_vectors() { return vectors(); }
void ovacad_clear_drawn_vectors() {
  vectors().clear();
  redraw_drawing_view(current_doc());
}
int acedRedraw(const ads_name ent, int mode) {
  if (!ent || ads_name_nil(ent)) {
    ovacad_clear_drawn_vectors();  // a redraw of the whole screen wipes temporary vectors
    return RTNORM;
  }
  Stub* s = stub_of(ent);
  if (s && (mode == 3 || mode == 4)) set_entity_highlight(s, mode == 3);
  return (s || mode >= 0) ? RTNORM : RTERROR;
}
int acedDragGen(const ads_name ss, const ACHAR* prompt, int, int (*scnf)(ads_point, ads_matrix), ads_point p) {
  int32_t n = 0;
  if (!scnf || !p || acedSSLength(ss, &n) != RTNORM) return RTERROR;
  ++g_drags;
  ads_point pt;
  const int r = acedGetPoint(nullptr, prompt, pt);
  if (r != RTNORM) return r;
  ads_matrix m;
  scnf(pt, m);  // the scan function's transform is applied to the drag image only
  ads_point_set(pt, p);
  return RTNORM;
}
int ovacad_drag_count() { return g_drags; }

void ovacad_refuse_saves(bool refuse) { g_refuseSaves = refuse; }

Acad::ErrorStatus ovacad_save_document(AcApDocument* doc, const std::u16string& fileName) {
  AcDbDatabase* db = doc ? doc->database() : nullptr;
  if (!db || fileName.empty()) return Acad::eInvalidInput;
  if (ovacad_begin_save_vetoed(db, fileName)) return Acad::eVetoed;
  const bool dxf = fileName.size() >= 4 && iequal(fileName.substr(fileName.size() - 4), u".dxf");
  const Acad::ErrorStatus es =
      g_refuseSaves ? Acad::eFileAccessErr : dxf ? db->dxfOut(fileName.c_str()) : db->saveAs(fileName.c_str());
  // A failed write is told to nobody: the reactors heard only that it began.
  if (es == Acad::eOk) notify_editor([&](AcEditorReactor* r) { r->saveComplete(db, fileName.c_str()); });
  return es;
}
