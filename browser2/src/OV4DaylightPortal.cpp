// Daylight portals: the rectangle of a window opening placed by a corner, its size and a
// direction, or by three corners; a tagged block's extents in the plane across the light's
// direction, with the direction chosen by a temporary arrow.
#include <browser2/OV4Light.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4Doc.h>
#include <browser2/Utility.h>

#include <rxmfcapi.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

#include <cmath>

namespace {

constexpr double kCoincident = 1e-8;

const WCHAR* text(int id, bool global = false) { return g_pOV4 ? g_pOV4->GetOV4String(id, global).Wide() : u""; }

AcGeVector3d vec(const double* v) { return AcGeVector3d(v[0], v[1], v[2]); }
void put(const AcGeVector3d& v, double* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

// A point asked in the user's coordinates, from a base (WCS, may be null), answered in WCS.
bool ask_point(int promptId, const double* baseWorld, double* outWorld) {
  ads_point base, picked;
  if (baseWorld) acdbWcs2Ucs(baseWorld, base, false);
  if (acedGetPoint(baseWorld ? base : nullptr, text(promptId), picked) != RTNORM) return false;
  acdbUcs2Wcs(picked, outWorld, false);
  return true;
}

void error_box(int id) {
  if (g_pOV4) g_pOV4->ErrorBox(text(id));
}

// The block reference's block transform (its own coordinate system), false when it is no block
// reference.
bool block_transform(const AcDbObjectId& id, AcGeMatrix3d& out) {
  AcDbBlockReference* reference = nullptr;
  if (id.isNull() || !id.isValid() || acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk) return false;
  out = reference->blockTransform();
  reference->close();
  return true;
}

AcGeVector3d column(const AcGeMatrix3d& m, int c) { return AcGeVector3d(m.entry[0][c], m.entry[1][c], m.entry[2][c]); }

}  // namespace

int COV4Light::GetDaylightInsertionLocation() {
  OV4_TRACE();
  int type = 0;
  {
    COV4ResourceOverride resources(TRUE);
    COV4DaylightSourceInsertTypeDLG dialog;
    if (dialog.DoModal() != IDOK) return 0;
    type = dialog.GetInsertType();
  }
  if (type == 0) {
    m_bVerticalDaylight = 1;
    return GetVerticalDaylightInsertionLocation();
  }
  m_bVerticalDaylight = 0;
  return Get3PointDaylightInsertionLocation();
}

int COV4Light::GetVerticalDaylightInsertionLocation() {
  OV4_TRACE();
  double first[3];
  if (!ask_point(26050, nullptr, first)) return 0;
  SetLocation(first);
  {
    COV4ResourceOverride resources(TRUE);
    COV4DaylightOpeningSizeDlg size;
    if (size.DoModal() != IDOK) return 0;
    SetWidth(size.GetWidth());
    SetLength(size.GetHeight());
  }
  AcGeVector3d direction;
  for (;;) {
    double second[3];
    if (!ask_point(26051, first, second)) return 0;
    // The opening stands upright: the height between the picks is not part of the direction.
    direction = AcGeVector3d(second[0] - first[0], second[1] - first[1], 0);
    if (direction.length() >= kCoincident) break;
    error_box(50704);
  }
  const AcGeVector3d z = direction.normal(), x(0, 0, 1), y = z.crossProduct(x).normal();
  double v[3];
  put(z, v), SetZAxis(v);
  put(x, v), SetXAxis(v);
  put(y, v), SetYAxis(v);
  return 1;
}

int COV4Light::Get3PointDaylightInsertionLocation() {
  OV4_TRACE();
  double p0[3], p1[3], p2[3];
  if (!ask_point(26052, nullptr, p0)) return 0;
  AcGeVector3d u;
  for (;;) {
    if (!ask_point(26053, p0, p1)) return 0;
    u = vec(p1) - vec(p0);
    if (u.length() >= kCoincident) break;
    error_box(50704);
  }
  const double width = u.length();
  u.normalize();
  AcGeVector3d w, n;
  for (;;) {
    if (!ask_point(26054, p0, p2)) return 0;
    w = vec(p2) - vec(p0);
    if (w.length() < kCoincident) {
      error_box(50704);
      continue;
    }
    n = w.normal().crossProduct(u);
    if (n.length() >= kCoincident) break;
    error_box(50705);  // the three points lie on one line
  }
  const double length = w.length();
  const AcGeVector3d z = n.normal(), x = u.crossProduct(z).normal(), y = u;
  double v[3];
  SetWidth(width);
  SetLength(length);
  put(x, v), SetXAxis(v);
  put(y, v), SetYAxis(v);
  put(z, v), SetZAxis(v);
  const AcGeVector3d centre = vec(p0) + (vec(p1) - vec(p0)) * 0.5 + (vec(p2) - vec(p0)) * 0.5;
  put(centre, v);
  SetLocation(v);
  return 1;
}

int COV4Light::MoveVerticalDaylightLocationToLeftCorner(double* const point) {
  OV4_TRACE();
  ads_point world;
  acdbUcs2Wcs(point, world, false);
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  if (!host || !host->SpecificAcadDoc(curDoc())) return 0;
  double x[3], y[3];
  XAxis(x);
  YAxis(y);
  // The picked point is a bottom corner of the rectangle spanned by Length along X (up) and Width
  // along Y: the centre lies half the length up and half the width toward -Y from it.
  const AcGeVector3d centre = vec(world) + vec(x).normal() * (Length() / 2) - vec(y).normal() * (Width() / 2);
  double c[3];
  put(centre, c);
  acdbWcs2Ucs(c, point, false);
  return 1;
}

bool COV4Light::TagAsDaylight(const AcDbObjectId& block) {
  OV4_TRACE();
  AcGeVector3d d = PromptForDaylightDirectionArrow(block);
  if (d.length() == 0) return false;
  d.normalize();
  const AcGePlane plane(AcGePoint3d(0, 0, 0), d);
  const AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(plane), back = toPlane.inverse();
  CObjectExtents box(block);
  box.TransformBy(toPlane);
  std::vector<AcGePoint3d> corners;
  box.GetCorners(corners);
  double lowest = corners.empty() ? 0 : corners[0].z;
  for (const AcGePoint3d& c : corners) lowest = std::min(lowest, c.z);
  const AcGePoint3d low = box.MinPoint(), high = box.MaxPoint();
  // The box moved along the normal so that its lowest z is 0, then back in the world: its sizes
  // along world Z and Y are the portal's width and length.
  CObjectExtents flat;
  flat.set(AcGePoint3d(low.x, low.y, low.z - lowest), AcGePoint3d(high.x, high.y, high.z - lowest));
  flat.TransformBy(back);
  const double width = flat.SizeZ(), length = flat.SizeY();
  AcGePoint3d origin;
  AcGeVector3d px, py;
  plane.getCoordSystem(origin, px, py);
  const AcGePoint3d centre = back.apply(AcGePoint3d((low.x + high.x) / 2, (low.y + high.y) / 2, lowest)) - d;
  double v[3];
  SetWidth(width);
  SetLength(length);
  put(px.normal(), v), SetXAxis(v);
  put(py.normal(), v), SetYAxis(v);
  put(d, v), SetZAxis(v);
  v[0] = centre.x, v[1] = centre.y, v[2] = centre.z;
  SetLocation(v);
  return true;
}

AcGeVector3d COV4Light::PromptForDaylightDirectionArrow(const AcDbObjectId& block) {
  OV4_TRACE();
  AcGeMatrix3d own;
  if (!block_transform(block, own)) return AcGeVector3d();
  const AcGeVector3d bx = column(own, 0).normal(), by = column(own, 1).normal(), bz = column(own, 2).normal();
  const AcGePoint3d c = CObjectExtents(block).Center();
  const AcDbObjectId arrow = InsertDaylightDirectionArrow(c);
  if (arrow.isNull()) return AcGeVector3d();
  auto erase = [&] { DeleteEntity(arrow); };
  // Turns the arrow where it stands.
  auto turn = [&](double angle, const AcGeVector3d& axis, bool draw) -> bool {
    CAcadDocLock lock;
    AcDbBlockReference* a = nullptr;
    if (lock.Failed() || acdbOpenObject(a, arrow, AcDb::kForWrite) != Acad::eOk) return false;
    // A turn about the WCS origin followed by a move back to the centre is a turn about the centre.
    AcGeMatrix3d r;
    r.setToRotation(angle, axis, c);
    const bool turned = a->transformBy(r) == Acad::eOk;
    a->close();
    if (!turned) return false;
    ads_name name;
    if (draw && acdbGetAdsName(name, arrow) == Acad::eOk) acedRedraw(name, 1);
    return true;
  };
  auto direction = [&] {
    AcGeMatrix3d m;
    block_transform(arrow, m);
    return column(m, 2).normal();
  };
  // The arrow starts along the block's -Y axis: (0, 0, 1) turned onto -Y about the block's X axis.
  {
    const AcGeVector3d from(0, 0, 1), to = -by;
    const double angle = std::atan2(from.crossProduct(to).dotProduct(bx), from.dotProduct(to));
    if (!turn(angle, bx, false)) {
      erase();  // an arrow that cannot be turned has nothing to show
      return AcGeVector3d();
    }
  }
  AcGeVector3d current = direction();
  const struct {
    double angle;
    const AcGeVector3d* axis;
  } steps[] = {{M_PI / 2, &bz}, {M_PI / 2, &bz}, {M_PI / 2, &bz}, {M_PI / 2, &by}, {M_PI, &by}, {-M_PI / 2, &bx}};
  int step = 0;
  for (;;) {
    COV4ScriptingMgr prompt;
    for (int id = 50785; id <= 50787; ++id) prompt.AddOption(text(id), text(id, true));
    CString list, line;
    prompt.GetOptionList(list);
    line.Format(u"%s %s: ", text(50788), static_cast<const WCHAR*>(list));
    prompt.SetPrompt(line);
    int option = -1;
    if (!prompt.GetOption(option)) {
      erase();
      return AcGeVector3d();
    }
    if (option == 0) {
      turn(steps[step].angle, *steps[step].axis, true);
      step = (step + 1) % 6;
      current = direction();
    } else if (option == 1) {
      const double centre[3] = {c.x, c.y, c.z};
      double picked[3];
      if (!ask_point(50789, centre, picked)) continue;
      erase();
      return (c - AcGePoint3d(picked[0], picked[1], picked[2])).normal();
    } else {
      erase();
      return current;
    }
  }
}

AcDbObjectId COV4Light::InsertDaylightDirectionArrow(const AcGePoint3d& point) {
  OV4_TRACE();
  const AcDbObjectId definition = GetLightBlockDefId(u"$ov3_arrow");
  if (definition.isNull()) return AcDbObjectId();
  CAcadDocLock lock;
  if (lock.Failed()) return AcDbObjectId();
  auto* reference = new AcDbBlockReference(AcGePoint3d(0, 0, 0), definition);
  reference->setScaleFactors(AcGeScale3d(1000));
  reference->setPosition(point);
  AcDbObjectId id;
  if (!AddEntityToDwg(reference, id)) {
    delete reference;
    return AcDbObjectId();
  }
  reference->close();
  ads_name name;
  if (acdbGetAdsName(name, id) == Acad::eOk) acedRedraw(name, 1);
  return id;
}
