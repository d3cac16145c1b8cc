// The current view of a drawing's model space: its direction, target, centre, height, lens,
// twist and mode, kept with the document and in the drawing's "*Active" viewport record. A drawing
// opens with the view that record holds; one without it shows its extents from above. The view
// commands write what they change back into the record, so a saved drawing opens as it was left.
#include "ed_internal.h"

#include <algorithm>
#include <cmath>

namespace ovacad {

namespace {

Groups* active_viewport_groups(DocState* d) {
  Stub* rec = d->db->impl()->tableRecord(kVport, u"*Active");
  return rec && rec->obj && !rec->obj->impl()->erased ? &rec->obj->impl()->data : nullptr;
}

AcGeVector3d usable_direction(const AcGePoint3d& p) {
  const AcGeVector3d v(p.x, p.y, p.z);
  const double l = v.length();
  return l > 0 && std::isfinite(l) ? v : AcGeVector3d(0, 0, 1);
}

}  // namespace

AcGePoint3d doc_point(const DocState* d, const char16_t* name) {
  auto it = d->vars.find(name);
  if (it == d->vars.end()) return AcGePoint3d();
  const double* p = it->second.p();
  return AcGePoint3d(p[0], p[1], p[2]);
}
double doc_real(const DocState* d, const char16_t* name, double dflt) {
  auto it = d->vars.find(name);
  return it == d->vars.end() ? dflt : it->second.r();
}
int view_mode(const DocState* d) {
  auto it = d->vars.find(u"VIEWMODE");
  return it == d->vars.end() ? 0 : int(it->second.i());
}

double view_height_for(const DocState* d, double width, double height) {
  const double w = d->screenSize[0], h = d->screenSize[1];
  return std::max(height, w > 0 && h > 0 ? width * h / w : width);
}

AcGeMatrix3d display_to_world(const DocState* d) {
  // Display coordinates: the target at the origin, z towards the viewer, x and y the screen's,
  // which a twist turns against the drawing.
  const AcGePoint3d t = doc_point(d, u"TARGET");
  AcGeMatrix3d move, twist;
  move.setToTranslation(AcGeVector3d(t.x, t.y, t.z));
  twist.setToRotation(-doc_real(d, u"VIEWTWIST", 0), AcGeVector3d(0, 0, 1));
  return move * AcGeMatrix3d::planeToWorld(d->viewDir) * twist;
}

void zoom_to_extents(DocState* d, bool remake) {
  DbImpl* db = d->db->impl();
  ensure_extents(db, remake);
  const AcGePoint3d lo = d->db->extmin(), hi = d->db->extmax();
  if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return;  // nothing shows
  const AcGeMatrix3d toDisplay = display_to_world(d).inverse();
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (int i = 0; i < 8; ++i) {
    const AcGePoint3d p = toDisplay.apply(AcGePoint3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const double height = view_height_for(d, x1 - x0, y1 - y0);
  d->viewCtr = display_to_world(d).apply(AcGePoint3d((x0 + x1) / 2, (y0 + y1) / 2, 0));
  // A single point still shows something around it.
  d->viewSize = height > 0 && std::isfinite(height) ? height : std::max(1.0, d->viewSize);
}

void view_from_active_viewport(DocState* d) {
  const Groups* g = active_viewport_groups(d);
  // A record without a view (a drawing that has none, or a file that wrote only its name) shows
  // the drawing's extents from above.
  if (!g || (!find_group(*g, 12) && !find_group(*g, 16) && !find_group(*g, 17) && !find_group(*g, 40))) {
    d->viewDir = AcGeVector3d(0, 0, 1);
    zoom_to_extents(d, false);
    return;
  }
  const AcGeVector3d dir = usable_direction(group_point(*g, 16, AcGePoint3d(0, 0, 1)));
  const AcGePoint3d target = group_point(*g, 17);
  double height = group_real(*g, 40, 0);
  if (!(height > 0) || !std::isfinite(height)) height = group_real(*g, 45, 0);
  const double lens = group_real(*g, 42, 50), twist = group_real(*g, 51, 0);
  d->viewDir = dir;
  d->vars[u"TARGET"] = Group::point(10, target.x, target.y, target.z);
  d->vars[u"LENSLENGTH"] = Group::real(40, lens > 0 && std::isfinite(lens) ? lens : 50);
  d->vars[u"VIEWTWIST"] = Group::real(40, std::isfinite(twist) ? twist : 0);
  d->vars[u"VIEWMODE"] = Group::integer(70, group_int(*g, 71, 0) & 127);
  d->vars[u"FRONTZ"] = Group::real(40, group_real(*g, 43, 0));
  d->vars[u"BACKZ"] = Group::real(40, group_real(*g, 44, 0));
  const AcGePoint3d centre = group_point(*g, 12);
  d->viewCtr = display_to_world(d).apply(AcGePoint3d(centre.x, centre.y, 0));
  if (height > 0 && std::isfinite(height)) d->viewSize = height;
  else zoom_to_extents(d, false);
}

void view_to_active_viewport(DocState* d) {
  Groups* g = active_viewport_groups(d);
  if (!g) return;
  const AcGePoint3d centre = display_to_world(d).inverse().apply(d->viewCtr);
  const AcGePoint3d target = doc_point(d, u"TARGET");
  const double aspect = d->screenSize[1] > 0 ? d->screenSize[0] / d->screenSize[1] : 1;
  set_group(*g, Group::point(12, centre.x, centre.y, 0, 2));
  set_group(*g, Group::point(16, d->viewDir.x, d->viewDir.y, d->viewDir.z));
  set_group(*g, Group::point(17, target.x, target.y, target.z));
  set_group(*g, Group::real(40, d->viewSize));
  set_group(*g, Group::real(41, aspect));
  set_group(*g, Group::real(42, doc_real(d, u"LENSLENGTH", 50)));
  set_group(*g, Group::real(43, doc_real(d, u"FRONTZ", 0)));
  set_group(*g, Group::real(44, doc_real(d, u"BACKZ", 0)));
  set_group(*g, Group::real(51, doc_real(d, u"VIEWTWIST", 0)));
  set_group(*g, Group::integer(71, view_mode(d)));
}

}  // namespace ovacad
