// The polygon triangulator over GLU's tessellator: contours in, single triangles out.
#include "ov4acobjects/triangulator.h"

#include "ov3/memory.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstring>

namespace {
// Turns polygon contours into single triangles with GLU's tessellator. The caller sets the points,
// then optionally the contours as ranges of those points, and calls Triangulate. GLU answers with
// lists, strips and fans. The callbacks hold up to three vertices between calls and pass each
// finished triangle to Triangle, whose version here does nothing but return 1.
constexpr int kMinPoints = 3;
constexpr int kMaxPoints = 256;
}  // namespace

COv4AcTriangulator::~COv4AcTriangulator() {
  ov_free(points_);
  ov_free(contours_);
}

int COv4AcTriangulator::SetNumPoints(int count) {
  // A count outside 3 to 256 gives -1 and keeps the present points, while a failed allocation
  // gives 0 and leaves none.
  if (count < kMinPoints || count > kMaxPoints) return -1;
  ov_free(points_);
  points_ = static_cast<OV4AC_TRIANGULATOR_POINT*>(ov_calloc(count, sizeof(OV4AC_TRIANGULATOR_POINT)));
  if (!points_) {
    point_count_ = 0;
    return 0;
  }
  // A point never set is still the triangulator's: the tessellator may hand it to the vertex
  // callback, which reaches the triangulator through it.
  for (int i = 0; i < count; ++i) points_[i].owner = this;
  point_count_ = count;
  return 1;
}

int COv4AcTriangulator::SetPoint(int index, const double point[3]) {
  if (index < 0 || index >= point_count_) return 0;
  OV4AC_TRIANGULATOR_POINT& p = points_[index];
  p.owner = this;
  p.x = point[0];
  p.y = point[1];
  p.z = point[2];
  return 1;
}

int COv4AcTriangulator::SetNumContours(int count) {
  if (count < 0) return 0;
  // The old contours go even when the new count is 0, which puts the triangulator back to having
  // none, so Triangulate makes its own.
  ov_free(contours_);
  contours_ = nullptr;
  contour_count_ = 0;
  if (count == 0) return 1;
  contours_ = static_cast<int(*)[2]>(ov_calloc(count, sizeof(*contours_)));
  if (!contours_) return 0;
  contour_count_ = count;
  return 1;
}

int COv4AcTriangulator::SetContours(int index, int first, int count) {
  if (!contours_ || index < 0 || index >= contour_count_) return 0;
  // The range is stored unchecked; Triangulate tests it against the points present at that time.
  contours_[index][0] = first;
  contours_[index][1] = count;
  return 1;
}

int COv4AcTriangulator::Triangulate() {
  // With no contours given, one is made over all the points. It stays in place for later calls.
  if (!contours_) {
    SetNumContours(1);
    SetContours(0, 0, NumPoints());
  }
  if (!contours_) return 0;
  // A contour naming points the triangulator does not have would hand the tessellator memory that
  // is not a point: the whole polygon is refused before anything is drawn.
  for (int c = 0; c < contour_count_; ++c) {
    // The sum is taken in 64 bits, since a large first plus count could overflow an int and slip
    // past the test. With 4 points, first 2 and count 3 reach 5 and are refused.
    const int64_t first = contours_[c][0], count = contours_[c][1];
    if (first < 0 || count < 0 || first + count > point_count_) return 0;
  }
  GLUtesselator* tess = gluNewTess();
  if (!tess) return 0;
  // The begin callback is the _DATA form and receives the triangulator given to
  // gluTessBeginPolygon. The plain vertex callback receives only the point, hence the owner kept
  // in each one.
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&COv4AcTriangulator::BeginCallback));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&COv4AcTriangulator::VertexCallback));
  gluTessBeginPolygon(tess, this);
  for (int c = 0; c < contour_count_; ++c) {
    gluTessBeginContour(tess);
    for (int i = contours_[c][0]; i < contours_[c][0] + contours_[c][1]; ++i) {
      OV4AC_TRIANGULATOR_POINT& p = points_[i];
      // GLU reads three doubles from the address of x, so x, y and z must stay adjacent and in
      // that order. The point itself is what the vertex callback gets back.
      gluTessVertex(tess, &p.x, &p);
    }
    gluTessEndContour(tess);
  }
  // GLU sends out the triangles during this call, so the points must not be reallocated from
  // within Triangle.
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  return 1;
}

int COv4AcTriangulator::BeginOutput() { return 1; }
int COv4AcTriangulator::Triangle(double[3][3]) { return 1; }
int COv4AcTriangulator::EndOutput() { return 1; }
int COv4AcTriangulator::NumPoints() { return point_count_; }

int COv4AcTriangulator::SetOpenGLPrimType(unsigned int type) {
  primitive_ = type;
  return 1;
}
unsigned int COv4AcTriangulator::OpenGLPrimType() { return primitive_; }
int COv4AcTriangulator::SetOpenGLVertCount(int count) {
  held_ = count;
  return 1;
}
int COv4AcTriangulator::OpenGLVertCount() { return held_; }
int COv4AcTriangulator::SetOpenGLVertex(int index, const double vertex[3]) {
  // Only three vertices are ever held; an index outside 0 to 2 is refused.
  if (index < 0 || index > 2) return 0;
  std::memcpy(vertices_[index], vertex, sizeof(vertices_[index]));
  return 1;
}
int COv4AcTriangulator::OpenGLVertex(int index, double out[3]) {
  if (index < 0 || index > 2) return 0;
  std::memcpy(out, vertices_[index], sizeof(vertices_[index]));
  return 1;
}

void COv4AcTriangulator::BeginCallback(unsigned int type, void* triangulator) {
  auto* t = static_cast<COv4AcTriangulator*>(triangulator);
  t->SetOpenGLPrimType(type);
  // Each primitive starts with no vertices held, so none carry over from the one before.
  t->SetOpenGLVertCount(0);
}

void COv4AcTriangulator::VertexCallback(void* point) {
  const auto* record = static_cast<const OV4AC_TRIANGULATOR_POINT*>(point);
  COv4AcTriangulator* t = record->owner;
  const double p[3] = {record->x, record->y, record->z};
  const unsigned int type = t->OpenGLPrimType();
  if (type != GL_TRIANGLES && type != GL_TRIANGLE_STRIP && type != GL_TRIANGLE_FAN) return;
  const int n = t->OpenGLVertCount();
  double h[3][3];
  if (n < 3) {
    t->SetOpenGLVertex(n, p);
    // The third vertex completes the first triangle of any of the three types.
    if (n == 2) {
      for (int k = 0; k < 3; ++k) t->OpenGLVertex(k, h[k]);
      t->Triangle(h);
    }
    // A list starts over after every third vertex; strips and fans go on from the three held.
    t->SetOpenGLVertCount(type == GL_TRIANGLES && n == 2 ? 0 : n + 1);
    return;
  }
  if (type == GL_TRIANGLES) return;
  for (int k = 0; k < 3; ++k) t->OpenGLVertex(k, h[k]);
  double out[3][3];
  if (type == GL_TRIANGLE_STRIP) {
    // The next strip triangle turns the other way round: the last two held, reversed, and p.
    std::memcpy(out[0], h[2], sizeof(out[0]));
    std::memcpy(out[1], h[1], sizeof(out[1]));
    std::memcpy(out[2], p, sizeof(out[2]));
    t->Triangle(out);
    // The newest edge moves to slots 0 and 1 and the count drops to 2, so the next vertex takes
    // the branch above. Vertices v0 to v4 give (v0, v1, v2), (v2, v1, v3) and (v2, v3, v4).
    t->SetOpenGLVertex(0, h[2]);
    t->SetOpenGLVertex(1, p);
    t->SetOpenGLVertCount(2);
  } else {
    std::memcpy(out[0], h[0], sizeof(out[0]));
    std::memcpy(out[1], h[2], sizeof(out[1]));
    std::memcpy(out[2], p, sizeof(out[2]));
    t->Triangle(out);
    // Slot 0 keeps the hub and the count stays 3, so each further vertex comes here. Vertices v0
    // to v4 give (v0, v1, v2), (v0, v2, v3) and (v0, v3, v4).
    t->SetOpenGLVertex(1, h[2]);
    t->SetOpenGLVertex(2, p);
  }
}
