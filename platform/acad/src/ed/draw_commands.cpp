// ARC (Center option) and MOVE. A "\" among acedCommand's answers pauses for the scriptable user's
// answer in its place (a point: the drag's end).
#include "draw_commands.h"

#include <cmath>

namespace ovacad {

// ARC _C: centre, start point, end point, each in the current coordinate system (or "*" world).
// The arc lies in the plane through the centre parallel to the coordinate system's XY plane and
// runs counter-clockwise from the start point's direction to the end point's; its radius is the
// start point's distance from the centre in that plane.
int cmd_arc(CommandArgs& a) {
  std::u16string t;
  if (!a.next(t)) return RTERROR;
  std::u16string o;
  for (char16_t c : t)
    if (c != u'_' && c != u'.') o += c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
  if (o != u"C" && o != u"CENTER" && o != u"CENTRE") return RTERROR;
  AcGePoint3d c, s, e;
  if (!a.next(t) || !command_point_answer(t, c)) return RTERROR;
  if (!a.next(t) || !command_point_answer(t, s)) return RTERROR;
  if (!a.next(t) || !command_point_answer(t, e)) return RTERROR;
  const Ucs u = current_ucs();
  const AcGeVector3d z = u.x.crossProduct(u.y).normal();
  auto in_plane = [&](const AcGePoint3d& p) {
    const AcGeVector3d d = p - c;
    return d - z * d.dotProduct(z);
  };
  const AcGeVector3d ds = in_plane(s), de = in_plane(e);
  const double r = ds.length();
  if (!(r > 0) || de.length() == 0) return RTERROR;
  // Angles are those of the arc's own (object) coordinate system.
  const AcGeMatrix3d back = AcGeMatrix3d::planeToWorld(z).inverse();
  const AcGeVector3d os = back.apply(ds), oe = back.apply(de);
  const AcGePoint3d oc = back.apply(c);
  const double a0 = std::atan2(os.y, os.x) * 180 / M_PI, a1 = std::atan2(oe.y, oe.x) * 180 / M_PI;
  const double centre[3] = {oc.x, oc.y, oc.z}, normal[3] = {z.x, z.y, z.z};
  const std::u16string layer = command_layer();
  resbuf* list = acutBuildList(RTDXF0, u"ARC", 8, layer.c_str(), 10, centre, 40, r, 50, a0, 51, a1, 210, normal, 0);
  const int st = acdbEntMake(list);
  acutRelRb(list);
  return st;
}

// MOVE: the objects (until an empty answer), the base point, the second point; each moves by the
// displacement between them.
int cmd_move(CommandArgs& a) {
  std::vector<Stub*> objects;
  if (command_objects(a, objects) != RTNORM) return RTERROR;
  std::u16string t;
  AcGePoint3d base, to;
  if (!a.next(t) || !command_point_answer(t, base)) return RTERROR;
  if (!a.next(t) || !command_point_answer(t, to)) return RTERROR;
  AcGeMatrix3d m;
  m.setToTranslation(to - base);
  for (Stub* s : objects) command_transform(s, m);
  return RTNORM;
}

}  // namespace ovacad
