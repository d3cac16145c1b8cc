// Numbers, vectors, polylines, screen rectangles and colours shared by the plug-in.
#include <browser2/GeometryHelpers.h>

#include <acgs.h>
#include <aced.h>
#include <dbcolor.h>
#include <nkt/bitmap.h>
#include <nkt/diagnostics.h>
#include <ov3objects/entity.h>
#include <ov3objects/scene.h>
#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- Numbers ----

void CheckMinMax(double* value, double min, double max) {
  if (min > *value) *value = min;
  if (max < *value) *value = max;
}

// Adds a half and cuts toward zero: 2.4 gives 2, 2.5 gives 3 and -2.7 gives -2.
int DoubleToInt(double x) { return int(x + 0.5); }
double IntToDouble(int x) { return double(x); }
double degreeToRadian(double x) { return x / 57.29577951308232; }
double radianToDegree(double x) { return x * 57.29577951308232; }

// The tolerance is absolute and does not grow with the values: 6 decimals means a difference below
// 0.000001.
BOOL AreDoublesEqual(double a, double b, int decimals) { return std::fabs(a - b) < std::pow(10.0, -decimals); }

BOOL ArePointsEqual(double ax, double ay, double az, double bx, double by, double bz, int decimals) {
  return AreDoublesEqual(ax, bx, decimals) && AreDoublesEqual(ay, by, decimals) && AreDoublesEqual(az, bz, decimals);
}

// Pads but never shortens: 7 with width 3 gives "007", while 1234 with width 3 stays "1234".
CString PackNumberWithZeros(int value, int width) {
  CString text;
  text.Format(u"%d", value);
  while (text.GetLength() < width) text = CString(u"0") + text;
  return text;
}

// The utility library's matching of file names, which runs without recursion.
BOOL WildCardMatch(const WCHAR* pattern, const WCHAR* text) { return NKTWildcardMatch(pattern, text); }

// Changes the caller's flags in place and hands the same pointer back, so calls can be chained.
// With on false the bits are cleared instead.
int* SetFlag(int* flags, int bits, BOOL on) {
  if (!on) return ClearFlag(flags, bits);
  *flags |= bits;
  return flags;
}

int* ClearFlag(int* flags, int bits) {
  *flags &= ~bits;
  return flags;
}

// Keeps the bit pattern and converts no value: 0x3F800000 becomes 1.0. The memcpy avoids reading
// an int through a float pointer, which the language does not allow.
float IntBitsToFloat(int bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

int FloatToIntBits(float value) {
  int bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// ---- Vectors ----

namespace {

constexpr double kPi = 3.141592653589793;

// Unit length unless the vector is too short for a direction under the global tolerance.
AcGeVector3d normalised(const AcGeVector3d& v) {
  const double l = v.length();
  return l > AcGeContext::gTol.equalVector() ? v * (1.0 / l) : v;
}

bool is_zero(const AcGeVector3d& v, int decimals) { return ArePointsEqual(v.x, v.y, v.z, 0, 0, 0, decimals); }

}  // namespace

// Turns the x and y parts of n by a quarter to get a perpendicular. Near the Z axis those parts
// almost vanish, so the x and z parts are used there. For n = (0, 0, 1) the axes are (1, 0, 0) and
// (0, 1, 0). n itself is not scaled, so yAxis has unit length only if n has. Either output may be
// null.
void OV4MakeAxes(AcGeVector3d n, AcGeVector3d* xAxis, AcGeVector3d* yAxis, double tolerance) {
  AcGeVector3d x = (std::fabs(n.x) < tolerance && std::fabs(n.y) < tolerance) ? AcGeVector3d(n.z, 0, -n.x)
                                                                                : AcGeVector3d(-n.y, n.x, 0);
  x = normalised(x);
  if (xAxis) *xAxis = x;
  if (yAxis) *yAxis = n.crossProduct(x);
}

// Gives the turn from a to b in degrees, counted round the axis: from X to Y about Z is 90, from X
// to -Y is 270. Neither vector may have zero length, since the product of the lengths is a
// divisor.
double GetAngleAboutAxis(AcGeVector3d a, AcGeVector3d b, AcGeVector3d axis) {
  if (ArePointsEqual(a.x, a.y, a.z, b.x, b.y, b.z, 5)) return 0;
  const double dot = a.dotProduct(b);
  const double lengths = a.length() * b.length();
  axis = normalised(axis);
  const AcGeVector3d n = normalised(a.crossProduct(b));
  // A zero cross product means parallel vectors. The tests against 1 and -1 settle unit vectors at
  // once; vectors of other lengths go on to the division below.
  if (is_zero(n, 9)) {
    if (AreDoublesEqual(dot, 1, 6)) return 0;
    if (AreDoublesEqual(dot, -1, 6)) return 180;
  }
  double c = dot / lengths;
  // Rounding can push the cosine just past 1 or -1, where acos gives no number.
  CheckMinMax(&c, -1, 1);
  if (AreDoublesEqual(c, -1, 6)) return 180;
  double angle = std::acos(c) * 180 / kPi;
  // acos covers only 0 to 180. A normal opposite to the axis means the turn goes the other way, so
  // 90 becomes 270. When the axis is not square to both vectors this test does not hold and the
  // angle stays as it is.
  if (AreDoublesEqual(n.dotProduct(axis), -1, 6)) angle = 360 - angle;
  return angle;
}

double GetAngleBetweenVectors(AcGeVector3d a, AcGeVector3d b) {
  const double dot = a.dotProduct(b);
  const double lengths = a.length() * b.length();
  if (is_zero(a.crossProduct(b), 9)) {
    if (AreDoublesEqual(dot, 1, 6)) return 0;
    if (AreDoublesEqual(dot, -1, 6)) return 180;
  }
  double c = dot / lengths;
  CheckMinMax(&c, -1, 1);
  if (AreDoublesEqual(c, -1, 6)) return 180;
  return std::acos(c) * 180 / kPi;
}

// Expects a unit vector: the two vertical cases are recognised by comparing with (0, 0, 1) and (0,
// 0, -1), and are taken first because their projection has no direction. Otherwise azimuth is
// counted from X about Z and elevation from the horizontal: (0, -1, -1) scaled to unit length
// gives 270 and -45.
BOOL GetDirectionAngles(AcGeVector3d d, double& azimuth, double& elevation) {
  if (ArePointsEqual(d.x, d.y, d.z, 0, 0, 1, 9)) {
    azimuth = 0;
    elevation = 90;
  } else if (ArePointsEqual(d.x, d.y, d.z, 0, 0, -1, 9)) {
    azimuth = 0;
    elevation = -90;
  } else {
    const AcGeVector3d p(d.x, d.y, 0);
    azimuth = GetAngleAboutAxis(AcGeVector3d::kXAxis, p, AcGeVector3d::kZAxis);
    elevation = GetAngleBetweenVectors(d, p);
    if (d.z < 0) elevation = -elevation;
  }
  return TRUE;
}

// ---- Polylines ----

BOOL DoesPolylineSelfIntersect(AcDbPolyline* polyline) {
  if (!polyline) return FALSE;
  const unsigned int n = polyline->numVerts();
  if (n < 3) return FALSE;
  // n vertices give n - 1 segments in drawing order, the order the intersection test relies on.
  // Just the vertices are read, so an arc counts as its chord.
  std::vector<AcGeLineSeg3d> segments(n - 1);
  for (unsigned int i = 0; i + 1 < n; ++i) {
    AcGePoint3d a, b;
    polyline->getPointAt(i, a);
    polyline->getPointAt(i + 1, b);
    segments[i].set(a, b);
  }
  return DoAnyOfTheseLinesIntersect(int(segments.size()), segments.data());
}

BOOL DoesPolylineSelfIntersect(AcDbObjectId id) {
  AcDbPolyline* polyline = nullptr;
  if (acdbOpenObject(polyline, id, AcDb::kForRead) != Acad::eOk || !polyline) return FALSE;
  const BOOL crosses = DoesPolylineSelfIntersect(polyline);
  // An object opened for reading has to be closed again, or later attempts to open it for writing
  // fail.
  polyline->close();
  return crosses;
}

// Expects the segments as a chain in which each starts where the previous one ends. Neighbours
// therefore always share a point, so they count as crossing only when they overlap, as when the
// line folds back on itself. Other pairs count on any common point.
BOOL DoAnyOfTheseLinesIntersect(int count, AcGeLineSeg3d* segments) {
  if (count <= 1 || !segments) return FALSE;
  const bool closed = segments[0].startPoint().isEqualTo(segments[count - 1].endPoint(), AcGeContext::gTol.equalPoint());
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      if (i == j) continue;
      // In a closed chain the first and last segments meet at the starting point, which would
      // otherwise be reported as a crossing.
      if (closed && ((i == 0 && j == count - 1) || (i == count - 1 && j == 0))) continue;
      if (std::abs(i - j) == 1) {
        // overlap creates the common part as a new object when there is one, and the caller has to
        // delete it. Without an overlap the pointer stays null, and deleting null does nothing.
        AcGeLinearEnt3d* shared = nullptr;
        const bool overlaps = segments[i].overlap(segments[j], shared);
        delete shared;
        if (overlaps) return TRUE;
      } else {
        AcGePoint3d at;
        if (segments[i].intersectWith(segments[j], at)) return TRUE;
      }
    }
  }
  return FALSE;
}

// ---- View plane and screen ----

namespace {

resbuf coordinate_system(short code) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = code;
  return rb;
}
// World, user and display coordinates as acedTrans names them.
const resbuf kWcs = coordinate_system(0), kUcs = coordinate_system(1), kDcs = coordinate_system(2);

// acedGrDraw takes points in the user coordinate system, so the temporary lines pass their world
// points through here first. The 0 marks the input as a point and not a displacement.
void to_ucs(const ads_point in, ads_point out) { acedTrans(in, &kWcs, &kUcs, 0, out); }

}  // namespace

// Finds the other two corners of a rectangle whose sides run along the screen. In display
// coordinates, corners (1, 2) and (5, 7) give a = (5, 2) and b = (1, 7), both at the depth of the
// first corner.
BOOL GetRectangleFromCorners(const ads_point corner1, const ads_point corner2, ads_point a, ads_point b) {
  ads_point d1, d2;
  acedTrans(corner1, &kWcs, &kDcs, 0, d1);
  acedTrans(corner2, &kWcs, &kDcs, 0, d2);
  const ads_point da = {d2[X], d1[Y], d1[Z]}, db = {d1[X], d2[Y], d1[Z]};
  acedTrans(da, &kDcs, &kWcs, 0, a);
  acedTrans(db, &kDcs, &kWcs, 0, b);
  return TRUE;
}

BOOL GetRectangleFromCorners(AcGePoint3d corner1, AcGePoint3d corner2, AcGePoint3d* a, AcGePoint3d* b) {
  const ads_point c1 = {corner1.x, corner1.y, corner1.z}, c2 = {corner2.x, corner2.y, corner2.z};
  ads_point pa, pb;
  GetRectangleFromCorners(c1, c2, pa, pb);
  if (a) *a = AcGePoint3d(pa[X], pa[Y], pa[Z]);
  if (b) *b = AcGePoint3d(pb[X], pb[Y], pb[Z]);
  return TRUE;
}

int TransformDcsToWcs(ads_point point) {
  // The result is written over the argument, so the input is copied first.
  const ads_point in = {point[X], point[Y], point[Z]};
  return acedTrans(in, &kDcs, &kWcs, 0, point);
}

BOOL DrawTempLine(const ads_point from, const ads_point to, int colour, int highlight) {
  ads_point f, t;
  to_ucs(from, f);
  to_ucs(to, t);
  acedGrDraw(f, t, colour, highlight);
  return TRUE;
}

BOOL DrawTempCurve(const AcGeCurve3d* curve, int colour, int highlight, int samples) {
  // A line needs two points; a request for 5 samples draws the curve as 4 straight pieces.
  if (!curve || samples < 2) return FALSE;
  std::vector<AcGePoint3d> points;
  curve->getSamplePoints(samples, points);
  if (points.size() < 2) return FALSE;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const ads_point a = {points[i].x, points[i].y, points[i].z};
    const ads_point b = {points[i + 1].x, points[i + 1].y, points[i + 1].z};
    ads_point f, t;
    to_ucs(a, f);
    to_ucs(b, t);
    acedGrDraw(f, t, colour, highlight);
  }
  return TRUE;
}

BOOL DumpBitmapToViewport(int viewport, HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return FALSE;
  CNKTBitmap image;
  // The image only borrows the caller's bitmap: Detach at the end keeps its destructor from
  // deleting it.
  image.Attach(bitmap);
  // Read bottom-up after the rows are turned round, the first row in memory is the picture's top
  // row, which is the row the viewport takes first.
  image.FlipVertically();
  const int width = int(info.bmWidth), height = int(info.bmHeight);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16. The
  // target buffer has 4 bytes per pixel and needs no padding, so the two row offsets are worked
  // out separately.
  const size_t row = ((size_t(width) * 24 + 31) / 32) * 4;
  std::vector<BYTE> dib(row * size_t(height));
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  GetDIBits(memory, bitmap, 0, UINT(height), dib.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  std::vector<BYTE> pixels(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const BYTE* s = dib.data() + row * size_t(y) + size_t(x) * 3;
      BYTE* d = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 204;
    }
  acgsDisplayImage(viewport, 0, height, width, height, pixels.data(), 0);
  // The first flip changed the caller's own bitmap, so it is turned back before it is released.
  image.FlipVertically();
  image.Detach();
  return TRUE;
}

// ---- Colours ----

COLORREF GetMaterialColor(COv3Material* material) {
  if (!material) return RGB(255, 255, 255);
  COv3Surface* surface = new COv3Surface;
  material->GetAverageSurface(surface);
  float colour[3] = {0, 0, 0};
  surface->DiffuseReflectionColor(colour);
  delete surface;
  // Scales 0 to 1 up to 0 to 255 and drops the fraction, so 0.5 gives 127. A COLORREF has red in
  // its lowest byte.
  const int r = int(colour[0] * 255), g = int(colour[1] * 255), b = int(colour[2] * 255);
  return COLORREF(r | g << 8 | b << 16);
}

// Compares library and material name without regard to case and never looks at the appearance. Two
// missing materials are the same; one missing is not.
BOOL AreMaterialsSame(COv3Material* a, COv3Material* b) {
  if (!a && !b) return TRUE;
  if (!a || !b) return FALSE;
  WCHAR library_a[512], library_b[512], name_a[512], name_b[512];
  a->Library(library_a);
  b->Library(library_b);
  a->Name(name_a);
  b->Name(name_b);
  return lstrcmpiW(library_a, library_b) == 0 && lstrcmpiW(name_a, name_b) == 0;
}

// Every failure returns 0, which a caller cannot tell from a black layer.
COLORREF GetColorFromLayerDef(const WCHAR* layer) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db || !layer) return 0;
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk || !table) return 0;
  AcDbSymbolTableRecord* record = nullptr;
  const Acad::ErrorStatus es = table->getAt(layer, record, AcDb::kForRead);
  // The record stays open on its own, so the table can be closed before the result is checked,
  // whichever way that goes.
  table->close();
  if (es != Acad::eOk || !record) return 0;
  COLORREF result = 0;
  if (auto* l = AcDbLayerTableRecord::cast(record)) {
    const AcCmEntityColor c = l->color();
    // A colour of its own comes as the window system's colour value, as the index colours do.
    result = c.colorMethod() == AcCmEntityColor::kByACI ? GetColorFromACI(c.colorIndex())
                                                         : RGB(c.red(), c.green(), c.blue());
  }
  record->close();
  return result;
}

COLORREF GetColorFromACI(int index) { return COLORREF(acedGetRGB(index)); }

namespace {

// Planck's law at a wavelength in micrometres, up to a constant factor.
double black_body(double lambda, double kelvin) {
  // 14388 is the second radiation constant in micrometre kelvins. At 0.6 micrometres and 5000 K
  // the exponent is about 4.8. The temperature must be above zero, since it is a divisor.
  return std::pow(lambda, -5.0) / (std::pow(2.718281828459045, 14388.0 / (lambda * kelvin)) - 1.0);
}

// Dividing by the largest value makes that channel 1 and removes the constant factor that
// black_body leaves out.
void normalised_spectrum(double kelvin, double out[3]) {
  static const double kWavelengths[3] = {0.6, 0.56, 0.44};
  for (int i = 0; i < 3; ++i) out[i] = black_body(kWavelengths[i], kelvin);
  const double largest = std::max({out[0], out[1], out[2]});
  for (int i = 0; i < 3; ++i) out[i] /= largest;
}

}  // namespace

void ColorTemperatureToRGB(double kelvin, float rgb[3]) {
  double white[3], c[3];
  normalised_spectrum(5000, white);
  normalised_spectrum(kelvin, c);
  // Measures the spectrum against that of 5000 K, so 5000 K itself comes out as pure white, with 1
  // in each channel.
  for (int i = 0; i < 3; ++i) c[i] /= white[i];
  const double largest = std::max({c[0], c[1], c[2]});
  // The small exponent pulls the channels toward 1 and softens the tint: a ratio of 0.5 becomes
  // about 0.9.
  for (int i = 0; i < 3; ++i) rgb[i] = float(std::pow(c[i] / largest, 0.15));
}

COLORREF ColorTemperatureToRGB(float kelvin) {
  float rgb[3];
  ColorTemperatureToRGB(double(kelvin), rgb);
  const int r = int(rgb[0] * 255) & 0xFF, g = int(rgb[1] * 255) & 0xFF, b = int(rgb[2] * 255) & 0xFF;
  return COLORREF(r | g << 8 | b << 16);
}
