// How a camera shows in the host's viewports: its lens arc carries the field of view; an expanded
// camera (selected, or every camera when the settings say so) shows the lens frame in the
// viewport's proportions and rings on its target; every camera shows its body. Sizes follow the
// viewport's height, colours the camera settings, read anew at every draw.
#include "camera_trace.h"

#include <acgi.h>
#include <rxregsvc.h>
#include <win32/text.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The host's global tolerance for equal points.
constexpr double kEqualPoint = 1e-10;

AcGeVector3d unit(const AcGeVector3d& v) { return v.normal(); }
AcGePoint3d midpoint(const AcGePoint3d& a, const AcGePoint3d& b) {
  return AcGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

// A circle as two three-point arcs over the axes of the plane square to the normal.
void draw_circle(AcGiViewportGeometry& g, const AcGePoint3d& centre, double radius, const AcGeVector3d& normal) {
  AcGePoint3d origin;
  AcGeVector3d a1, a2;
  AcGePlane(centre, normal).getCoordSystem(origin, a1, a2);
  a1 = unit(a1), a2 = unit(a2);
  const AcGePoint3d pp = centre + a1 * radius, pm = centre - a1 * radius;
  const AcGePoint3d qp = centre + a2 * radius, qm = centre - a2 * radius;
  g.circularArc(pp, qp, pm, kAcGiArcSimple);
  g.circularArc(pm, qm, pp, kAcGiArcSimple);
}

void line(AcGiViewportGeometry& g, std::initializer_list<AcGePoint3d> points) {
  const std::vector<AcGePoint3d> v(points);
  g.polyline(Adesk::UInt32(v.size()), v.data(), nullptr, -1);
}

}  // namespace

AcGeCircArc3d ov4_OvCamera::lensArc() const {
  OVCAM_TRACE("lensArc");
  const AcGeVector3d n = unit(m_camera - m_target);
  const double r = m_camera.distanceTo(m_target);
  const double h = m_angle / 2 * kPi / 180;
  const AcGeVector3d c = n.crossProduct(m_normal);
  const AcGeVector3d arcNormal =
      c.length() < 0.0001 ? AcGeVector3d(m_normal.z, m_normal.x, m_normal.y) : c.crossProduct(n);
  return AcGeCircArc3d(m_camera, arcNormal, m_target - m_camera, r, -h, h);
}

int ov4_OvCamera::OV4Loaded() const {
  OVCAM_TRACE("OV4Loaded");
  std::vector<void*>* apps = acrxLoadedApps();
  bool found = false;
  for (void* name : *apps) {
    if (!found && u16icmp(static_cast<const WCHAR*>(name), u"ov4_ui18.arx") == 0) found = true;
    free(name);
  }
  delete apps;
  return found;
}

bool ov4_OvCamera::subWorldDraw(AcGiWorldDraw* wd) {
  OVCAM_TRACE("subWorldDraw");
  // Nothing is the same in every viewport: the host asks each one.
  return wd && wd->regenAbort();
}

void ov4_OvCamera::subViewportDraw(AcGiViewportDraw* vd) {
  OVCAM_TRACE("subViewportDraw");
  assertReadEnabled();
  if (!vd || !OV4Loaded() || !m_Visible || m_Dormant || m_InternallyDisabled) return;

  AcGePoint2d lo, hi;
  vd->viewport().getViewportDcCorners(lo, hi);
  const double height = hi.y - lo.y, width = hi.x - lo.x;
  const double d = 5.0 / 100.0 * height * 0.5;
  m_nodeRadius = d;

  const bool expanded = m_selected != 0 || ReadCameraSetting(u"AlwaysExpandCameras", 0) != 0;
  const AcGeCircArc3d arc = lensArc();
  // Without a direction (eye on the target) or without a viewport area there is no frame to
  // stand on the lens arc: the body alone shows.
  const bool hasLens = !m_camera.isEqualTo(m_target, kEqualPoint) && width != 0 && height != 0;
  if (expanded && hasLens) viewportDrawLens(arc, d, vd);
  viewportDrawCamera(arc, d, vd);

  vd->subEntityTraits().setColor(ReadCameraSetting(u"CameraTargetColor", 1));
  if (expanded) {
    AcGiViewportGeometry& g = vd->geometry();
    for (double r : {d / 2, 0.75 * d / 2, 0.5 * d / 2}) draw_circle(g, m_target, r, arc.normal());
  }
  AcDbEntity::subViewportDraw(vd);
}

void ov4_OvCamera::viewportDrawLens(const AcGeCircArc3d& arc, double, AcGiViewportDraw* vd) {
  OVCAM_TRACE("viewportDrawLens");
  AcGiSubEntityTraits& traits = vd->subEntityTraits();
  AcGiViewportGeometry& g = vd->geometry();
  const Adesk::UInt16 was = traits.color();

  AcGePoint2d lo, hi;
  vd->viewport().getViewportDcCorners(lo, hi);
  const double k = (hi.y - lo.y) / (hi.x - lo.x);
  const AcGePoint3d c = arc.center();
  const double r = arc.radius();
  const AcGeVector3d u = unit(arc.normal());
  const AcGePoint3d s = arc.startPoint(), e = arc.endPoint();
  const double b = s.distanceTo(e) * k / 2;
  const double big = std::sqrt(r * r + b * b);

  if (m_IsCurrentWalkaboutCamera) traits.setColor(ReadCameraSetting(u"CameraLensColorWalkabout", 6));
  else if (m_override && m_EnvironmentOverride) traits.setColor(ReadCameraSetting(u"CameraLensColorREO", 5));
  else if (m_override) traits.setColor(ReadCameraSetting(u"CameraLensColorRO", 4));
  else if (m_EnvironmentOverride) traits.setColor(ReadCameraSetting(u"CameraLensColorEO", 1));
  else traits.setColor(ReadCameraSetting(u"CameraLensColor", 2));

  const AcGePoint3d p0 = s + u * b, p1 = s - u * b, p2 = e - u * b, p3 = e + u * b;
  line(g, {p0, p1});
  line(g, {p2, p3});
  g.circularArc(p0, c + unit(midpoint(p0, p3) - c) * big, p3, kAcGiArcSimple);
  g.circularArc(p1, c + unit(midpoint(p1, p2) - c) * big, p2, kAcGiArcSimple);
  line(g, {p0, p1, c, p0});
  line(g, {c, p3, p2, c});

  traits.setColor(ReadCameraSetting(u"CameraLensColorSide", 3));
  line(g, {p3, p2});
  traits.setColor(was);
}

void ov4_OvCamera::viewportDrawCamera(const AcGeCircArc3d& arc, double d, AcGiViewportDraw* vd) {
  OVCAM_TRACE("viewportDrawCamera");
  AcGiSubEntityTraits& traits = vd->subEntityTraits();
  AcGiViewportGeometry& g = vd->geometry();
  const Adesk::UInt16 was = traits.color();
  traits.setColor(m_IsCurrentWalkaboutCamera ? ReadCameraSetting(u"CameraLensColorWalkabout", 6)
                                             : ReadCameraSetting(u"CameraBody", 8));
  const double hr = d / 2, k = 0.65 * d;
  const AcGePoint3d eye = m_camera;
  const AcGeVector3d back = unit(m_camera - m_target), fwd = -back;
  const AcGeVector3d up = unit(arc.normal()), down = -up;
  const AcGeVector3d side = unit(up.crossProduct(fwd)), across = -side;

  // The barrel's sides.
  line(g, {eye + side * hr, eye + side * hr + back * hr});
  line(g, {eye + across * hr, eye + across * hr + back * hr});

  // The box: its front face hr behind the eye, its back face hr further.
  const AcGePoint3d base = eye + back * hr;
  AcGePoint3d q[5], r[5];
  q[0] = base + side * d + up * k;
  q[1] = q[0] + across * (2 * d);
  q[2] = q[1] + down * (2 * k);
  q[3] = q[2] + side * (2 * d);
  q[4] = q[0];
  for (int i = 0; i < 5; ++i) r[i] = q[i] + back * hr;
  for (int i = 0; i < 4; ++i) line(g, {r[i], r[i + 1], q[i + 1], q[i]});
  line(g, {q[0], q[1], q[2], q[3]});
  line(g, {r[0], r[1], r[2], r[3]});

  // The barrel's ends.
  draw_circle(g, eye, hr, eye - m_target);
  draw_circle(g, base, hr, back);
  traits.setColor(was);
}
