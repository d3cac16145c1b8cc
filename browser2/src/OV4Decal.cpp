// A decal's placement in the drawing: the picks of the three projections, the edge-by-edge
// adjustments, the angles of a point about the decal and the frame drawn as temporary vectors.
#include <browser2/FileMgr.h>
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4CircleJig.h>
#include <browser2/OV4Decal.h>
#include <browser2/OV4DialogHelpers.h>

#include <aced.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kQuarterPi = 0.7853982f;
// The end of a boundary ring or meridian of an inverted range lies this far below its start.
constexpr float kInvertedSweep = 0.0001f;

AcGePoint3d point_of(const double p[3]) { return AcGePoint3d(p[0], p[1], p[2]); }
AcGeVector3d vector_of(const double v[3]) { return AcGeVector3d(v[0], v[1], v[2]); }

// A point asked with the prompt, rubber-banded from base (user coordinates, none for null); the
// answer in user coordinates. False when the input did not end normally.
bool ask_point(const double* base, int prompt, ads_point out) {
  return acedGetPoint(base, OV4Text(prompt), out) == RTNORM;
}

// Picks come in user coordinates while the decal is stored in world coordinates; false marks the
// value as a point, so the shift of the user origin is applied too.
AcGePoint3d to_world(const ads_point p) {
  ads_point w;
  acdbUcs2Wcs(p, w, false);
  return AcGePoint3d(w[0], w[1], w[2]);
}

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
// clamping makes 1.0000000000000002 yield 0.
double clamped_acos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

}  // namespace

// Starts from a fresh base and then assigns, so a field missing from operator= is also lost when a
// vector copies a decal.
COV4Decal::COV4Decal(const COV4Decal& other) : COv3Decal() { *this = other; }

COV4Decal& COV4Decal::operator=(const COV4Decal& other) {
  if (this == &other) return *this;
  // Field by field: the base keeps its own loaded picture and hooked core records.
  std::copy(std::begin(other.file_name_), std::end(other.file_name_), file_name_);
  mask_type_ = other.mask_type_;
  mask_flags_ = other.mask_flags_;
  std::copy(std::begin(other.mask_color_), std::end(other.mask_color_), mask_color_);
  mask_range_ = other.mask_range_;
  mask_blur_ = other.mask_blur_;
  projection_ = other.projection_;
  flags_ = other.flags_;
  std::copy(std::begin(other.origin_), std::end(other.origin_), origin_);
  std::copy(std::begin(other.up_), std::end(other.up_), up_);
  std::copy(std::begin(other.across_), std::end(other.across_), across_);
  width_ = other.width_;
  height_ = other.height_;
  radius_ = other.radius_;
  tile_x_ = other.tile_x_;
  tile_y_ = other.tile_y_;
  strength_ = other.strength_;
  bump_ = other.bump_;
  kdr_ = other.kdr_;
  kdt_ = other.kdt_;
  kt_ = other.kt_;
  ior_ = other.ior_;
  atten_ = other.atten_;
  luminance_ = other.luminance_;
  azimuth_start_ = other.azimuth_start_;
  azimuth_stop_ = other.azimuth_stop_;
  altitude_start_ = other.altitude_start_;
  altitude_stop_ = other.altitude_stop_;
  nsh_ = other.nsh_;
  ksh_ = other.ksh_;
  std::copy(std::begin(other.color_sh_), std::end(other.color_sh_), color_sh_);
  // The copy starts unlinked; carrying the pointer over would leave two decals leading to the same
  // successor.
  next_ = nullptr;
  return *this;
}

// ---- Picks ------------------------------------------------------------------------------------------

int COV4Decal::PickLocation() {
  OV4_TRACE();
  switch (Projection()) {
    case 1: return PickPlanarLocation();
    case 2: return PickCylindricalLocation();
    case 3: return PickSphericalLocation();
    default: return 0;
  }
}

// Takes the origin corner, then the ends of the up and the across edge. Nothing is set before the
// third pick, so a cancel leaves the decal as it was. Picks at (0,0,0), (0,3,0) and (4,0,0) give
// height 3 and width 4.
int COV4Decal::PickPlanarLocation() {
  OV4_TRACE();
  ads_point p1, p2, p3;
  if (!ask_point(nullptr, 12036, p1) || !ask_point(p1, 12037, p2) || !ask_point(p1, 12038, p3)) return 0;
  const AcGePoint3d o = to_world(p1), h = to_world(p2), w = to_world(p3);
  AcGeVector3d up = h - o, across = w - o;
  const double height = up.length(), width = across.length();
  up.normalize();
  across.normalize();
  double u[3] = {up.x, up.y, up.z}, a[3] = {across.x, across.y, across.z};
  const double origin[3] = {o.x, o.y, o.z};
  SetUpVector(u);
  SetAcrossVector(a);
  SetOrigin(origin);
  SetWidth(width);
  SetHeight(height);
  return 1;
}

int COV4Decal::PickCylindricalLocation() {
  OV4_TRACE();
  ads_point c, h;
  if (!ask_point(nullptr, 12039, c)) return 0;
  const AcGePoint3d centre = to_world(c);
  COV4CircleJig jig(centre, 0);
  jig.doIt();
  // A cancelled drag ends the placement as a cancelled pick does: a radius of 0 would be stored.
  if (jig.GetStatus() != AcEdJig::kNormal) return 0;
  const double radius = jig.GetRadius();
  if (!ask_point(c, 12040, h)) return 0;
  const AcGePoint3d top = to_world(h);
  const double origin[3] = {centre.x, centre.y, centre.z};
  // Across x up is (0,0,1), so the cylinder's axis is world Z wherever the picks lie, and azimuth
  // 0 points along world X.
  double up[3] = {0, 1, 0}, across[3] = {1, 0, 0};
  SetOrigin(origin);
  // Only the distance counts: a top picked 5 below or beside the centre still gives a height of 5
  // along the axis.
  SetHeight(top.distanceTo(centre));
  SetRadius(radius);
  SetUpVector(up);
  SetAcrossVector(across);
  SetAzimuthStart(0.0f);
  SetAzimuthStop(kPi);
  return 1;
}

// Needs just a centre and a radius. The patch starts 45 degrees to each side of world X and 45
// degrees above and below the centre's level.
int COV4Decal::PickSphericalLocation() {
  OV4_TRACE();
  ads_point c;
  if (!ask_point(nullptr, 12039, c)) return 0;
  const AcGePoint3d centre = to_world(c);
  COV4CircleJig jig(centre, 0);
  jig.doIt();
  if (jig.GetStatus() != AcEdJig::kNormal) return 0;
  const double origin[3] = {centre.x, centre.y, centre.z};
  double up[3] = {0, 1, 0}, across[3] = {1, 0, 0};
  SetOrigin(origin);
  SetRadius(jig.GetRadius());
  SetUpVector(up);
  SetAcrossVector(across);
  SetAzimuthStart(-kQuarterPi);
  SetAzimuthStop(kQuarterPi);
  SetAltitudeStart(-kQuarterPi);
  SetAltitudeStop(kQuarterPi);
  return 1;
}

// Each step runs only if the one before succeeded. Fields set before a cancel stay changed, so a
// caller should drop the decal on FALSE, as the page's Add does.
BOOL COV4Decal::DefineNewDecal(HWND parent, int projection) {
  OV4_TRACE();
  if (Browse(parent) <= 0) return FALSE;
  SetProjection(projection);
  if (!PickLocation()) return FALSE;
  return Edit(parent, TRUE) > 0;
}

// Swaps start and stop of both ranges, so -45 to 45 degrees becomes 45 to -45; a start above its
// stop is what marks an inverted range when the sphere is drawn. A second call restores the first
// state.
void COV4Decal::Invert() {
  OV4_TRACE();
  if (Projection() == 1) return;
  const float azStart = AzimuthStart(), azStop = AzimuthStop(), altStart = AltitudeStart(), altStop = AltitudeStop();
  SetAzimuthStart(azStop);
  SetAzimuthStop(azStart);
  SetAltitudeStart(altStop);
  SetAltitudeStop(altStart);
}

// ---- Adjustments ------------------------------------------------------------------------------------

bool COV4Decal::EdgeOffset(const AcGePoint3d& point, bool across, AcGeVector3d& n, double& d) {
  // Measures how far the point lies from the origin along n, with the sign turned. With the origin
  // at height 0, a unit n along Z and a point at height 5, the foot is at 5, the vector back to
  // the origin points down, and d is -5.
  double o[3], u[3], a[3];
  Origin(o), UpVector(u), AcrossVector(a);
  // Planar edges move along the up or the across vector, a cylinder's along its axis.
  n = across ? vector_of(a) : Projection() == 1 ? vector_of(u) : vector_of(a).crossProduct(vector_of(u));
  // Zero when the chosen vector is zero or up and across are parallel; the callers then leave the
  // decal unchanged.
  const double nn = n.dotProduct(n);
  if (!(nn > 0)) return false;  // the plane and the line do not meet
  // The foot: where the plane through the point normal to n meets the line through the origin.
  const AcGePoint3d foot = point_of(o) + n * (n.dotProduct(point - point_of(o)) / nn);
  const AcGeVector3d toOrigin = point_of(o) - foot;
  d = toOrigin.length() * n.dotProduct(toOrigin.normal());
  return true;
}

void COV4Decal::MoveOrigin(const AcGeVector3d& by) {
  double o[3];
  Origin(o);
  const AcGePoint3d moved = point_of(o) + by;
  const double origin[3] = {moved.x, moved.y, moved.z};
  SetOrigin(origin);
}

// The origin lies on the bottom edge, so only the height changes: a point 5 above it gives d = -5
// and a height of 5. On a sphere the top is the altitude's stop.
void COV4Decal::SetTop(const AcGePoint3d& point) {
  OV4_TRACE();
  const int projection = Projection();
  AcGeVector3d n;
  double d;
  if (projection == 3) SetAltitudeStop(AltitudeOf(point));
  else if ((projection == 1 || projection == 2) && EdgeOffset(point, false, n, d)) SetHeight(-d);
}

void COV4Decal::SetBottom(const AcGePoint3d& point) {
  OV4_TRACE();
  const int projection = Projection();
  AcGeVector3d n;
  double d;
  if (projection == 3) {
    SetAltitudeStart(AltitudeOf(point));
  } else if ((projection == 1 || projection == 2) && EdgeOffset(point, false, n, d)) {
    // The top edge stays where it is: with a height of 10 and a point 2 above the origin, d is -2,
    // the height falls to 8 and the origin rises by 2.
    SetHeight(Height() + d);
    MoveOrigin(-n * d);
  }
}

void COV4Decal::SetLeft(const AcGePoint3d& point) {
  OV4_TRACE();
  const int projection = Projection();
  AcGeVector3d n;
  double d;
  if (projection == 2 || projection == 3) {
    SetAzimuthStart(AzimuthOf(point));
  } else if (projection == 1 && EdgeOffset(point, true, n, d)) {
    // The right edge stays put: a point 1 beyond the left edge gives d = 1, so the origin moves
    // back by 1 and a width of 4 grows to 5.
    MoveOrigin(-n * d);
    SetWidth(d + Width());
  }
}

void COV4Decal::SetRight(const AcGePoint3d& point) {
  OV4_TRACE();
  const int projection = Projection();
  AcGeVector3d n;
  double d;
  if (projection == 2 || projection == 3) SetAzimuthStop(AzimuthOf(point));
  else if (projection == 1 && EdgeOffset(point, true, n, d)) SetWidth(-d);
}

float COV4Decal::AzimuthOf(const AcGePoint3d& point) {
  double o[3], u[3], a[3];
  Origin(o), UpVector(u), AcrossVector(a);
  const AcGeVector3d across = vector_of(a);
  const AcGePlane plane(point_of(o), across, vector_of(u));
  const AcGePoint3d local = AcGeMatrix3d::worldToPlane(plane) * point;
  const AcGeVector3d c = AcGeVector3d(local.x, local.y, 0).normal();
  const double angle = clamped_acos(c.x * across.x + c.y * across.y);
  // acos only covers 0 to pi, so the local y supplies the sign: a point on the up side is
  // positive, one on the other side or on the across line itself takes the minus.
  return float(local.y > 0 ? angle : -angle);
}

float COV4Decal::AltitudeOf(const AcGePoint3d& point) {
  double o[3], u[3], a[3];
  Origin(o), UpVector(u), AcrossVector(a);
  const AcGeVector3d w = vector_of(a).crossProduct(vector_of(u)).normal();
  AcGeVector3d v = (point - point_of(o)).normal();
  const AcGeVector3d r = v.crossProduct(w).normal();
  const double theta = clamped_acos(w.dotProduct(AcGeVector3d::kZAxis));
  // No turn is needed (and no axis exists) when the pole already is world Z.
  if (theta != 0 && r.length() > 0) v.rotateBy(theta, r);
  // Altitude is a right angle less the angle from Z: a direction along Z gives pi/2, a level one
  // gives 0.
  return float(1.5707963267948966 - clamped_acos(v.dotProduct(AcGeVector3d::kZAxis)));
}

// ---- The frame ----------------------------------------------------------------------------------

void COV4Decal::DrawArc(const AcGePoint3d& centre, const AcGeVector3d& normal, const AcGeVector3d& reference,
                        double radius, double start, double end, int highlight) {
  // An end below the start samples backwards from the start: the short way round.
  const AcGeCircArc3d arc(centre, normal, reference, radius, start, end);
  DrawTempCurve(&arc, OV4_DECAL_FRAME_COLOUR, highlight, OV4_DECAL_CURVE_SAMPLES);
}

void COV4Decal::DrawLocation(int highlight) {
  OV4_TRACE();
  switch (Projection()) {
    case 1: DrawPlanarLocation(highlight); break;
    case 2: DrawCylindricalLocation(highlight); break;
    case 3: DrawSphericalLocation(highlight); break;
    default: break;
  }
}

void COV4Decal::DrawPlanarLocation(int highlight) {
  OV4_TRACE();
  double o[3], u[3], a[3];
  Origin(o), UpVector(u), AcrossVector(a);
  const AcGePoint3d origin = point_of(o);
  const AcGeVector3d up = vector_of(u) * Height(), across = vector_of(a) * Width();
  const AcGePoint3d corners[5] = {origin, origin + up, origin + up + across, origin + across, origin};
  for (int i = 0; i < 4; ++i) {
    const ads_point from = {corners[i].x, corners[i].y, corners[i].z};
    const ads_point to = {corners[i + 1].x, corners[i + 1].y, corners[i + 1].z};
    DrawTempLine(from, to, OV4_DECAL_FRAME_COLOUR, highlight);
  }
}

void COV4Decal::DrawCylindricalLocation(int highlight) {
  OV4_TRACE();
  double o[3], u[3], a[3];
  Origin(o), UpVector(u), AcrossVector(a);
  const AcGeVector3d n = vector_of(a).crossProduct(vector_of(u)).normal(), across = vector_of(a).normal();
  const double start = AzimuthStart(), stop = AzimuthStop(), radius = Radius(), height = Height();
  // One ring and one upright for each 30 degrees of sweep, so 100 degrees gives 3. The minimum of
  // 2 keeps both ends and stops the ring spacing below from dividing by k - 1 = 0; abs admits an
  // inverted range.
  const int k = std::max(2, std::abs(int(radianToDegree(stop - start) / 30)));
  for (int i = 0; i < k; ++i)
    DrawArc(point_of(o) + n * (height / (k - 1) * i), n, across, radius, start, stop, highlight);
  const AcGeCircArc3d base(point_of(o), n, across, radius, start, stop);
  std::vector<AcGePoint3d> feet;
  base.getSamplePoints(k, feet);
  for (const AcGePoint3d& p : feet) {
    const AcGePoint3d q = p + n * height;
    const ads_point from = {p.x, p.y, p.z}, to = {q.x, q.y, q.z};
    DrawTempLine(from, to, OV4_DECAL_FRAME_COLOUR, highlight);
  }
}

void COV4Decal::DrawSphericalLocation(int highlight) {
  OV4_TRACE();
  double o[3], u[3], a[3];
  Origin(o), UpVector(u), AcrossVector(a);
  const AcGeVector3d up = vector_of(u).normal(), across = vector_of(a).normal();
  const AcGeVector3d pole = across.crossProduct(up).normal();
  const float azStart = AzimuthStart(), azStop = AzimuthStop(), altStart = AltitudeStart(), altStop = AltitudeStop();
  const double radius = Radius();
  // Divisions of 15 degrees, at least 2: a 100 degree sweep gives 6, and since the loops include
  // k, 7 rings and 7 meridians are drawn.
  const int k = std::max(2, std::abs(int((azStop - azStart) / degreeToRadian(15))));
  const double azStep = (double(azStop) - azStart) / k;
  // The rings are evenly spaced in height, not in angle: a radius of 10 with limits of -30 and 30
  // degrees spreads them from -5 to 5.
  const double z0 = radius * std::sin(altStart), z1 = radius * std::sin(altStop);
  const double zStep = (z1 - z0) / k;
  for (int i = 0; i <= k; ++i) {
    const double z = z0 + i * zStep;
    // A zero radius would divide by zero, and rounding could put z / radius just outside what asin
    // accepts.
    const double ratio = radius != 0 ? std::clamp(z / radius, -1.0, 1.0) : 0.0;
    const bool boundary = i == 0 || i == k;
    const double end = altStop < altStart && boundary ? double(azStart - kInvertedSweep) : double(azStop);
    // cos(asin(z / radius)) shrinks the ring with its height: at z = 6 on a radius of 10 the
    // ring's radius is 8.
    DrawArc(point_of(o) + pole * z, pole, across, radius * std::cos(std::asin(ratio)), azStart, end, highlight);
  }
  for (int i = 0; i <= k; ++i) {
    const double phi = azStart + i * azStep;
    AcGeVector3d meridianAcross = across, meridianUp = up;
    meridianAcross.rotateBy(phi, pole);
    meridianUp.rotateBy(phi, pole);
    const bool boundary = i == 0 || i == k;
    const double end = azStop < azStart && boundary ? double(altStart - kInvertedSweep) : double(altStop);
    // With -up as the normal, growing angles turn from across toward the pole, which makes them
    // altitudes.
    DrawArc(point_of(o), -meridianUp, meridianAcross, radius, altStart, end, highlight);
  }
}

// ---- Names ------------------------------------------------------------------------------------------

CString COV4Decal::GetImageFullPath() {
  WCHAR name[OV3_IMAGE_MAP_NAME_CHARS] = {};
  FileName(name);
  return CString(name);
}

CString COV4Decal::GetImageName() {
  WCHAR name[MAX_PATH] = {};
  // The temporary path string lives until the end of this statement, so the pointer given to
  // CFileMgr has to be used within it.
  CFileMgr(LPCWSTR(GetImageFullPath())).GetFileName(name);
  return CString(name);
}

CString COV4Decal::GetImagePathOnly() {
  WCHAR path[MAX_PATH] = {};
  CFileMgr(LPCWSTR(GetImageFullPath())).GetPathOnly(path);
  return CString(path);
}
