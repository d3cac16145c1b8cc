// The triangle list of an outline's triangulation, and the enlargement of a ground-cover triangle.
#include <browser2/OV4Triangulator.h>

#include <gegeom.h>

#include <cstring>

// Records the triangles that a triangulation hands to Triangle, in order, for retrieval by index;
// setting the point count empties the list for the next run.
int COV4Triangulator::SetNumPoints(int count) {
  m_triangles.clear();
  return COv4AcTriangulator::SetNumPoints(count);
}

int COV4Triangulator::Triangle(double vertices[3][3]) {
  OV4T_TRIANGLE t;
  std::memcpy(t.v, vertices, sizeof t.v);
  m_triangles.push_back(t);
  return COv4AcTriangulator::Triangle(vertices);
}

int COV4Triangulator::GetTriangleByIndex(int index, OV4T_TRIANGLE& out) const {
  if (index < 0 || size_t(index) >= m_triangles.size()) return 0;
  out = m_triangles[size_t(index)];
  return 1;
}

int COV4Triangulator::ScaleTriangle(AcGePoint3d points[3], double factor) {
  // c lies halfway between the first edge's midpoint and the third point: (0,0), (4,0), (0,4) give
  // m (2,0), c (1,2).
  const AcGePoint3d m = points[0] + (points[1] - points[0]) * 0.5;
  const AcGePoint3d c = m + (points[2] - m) * 0.5;
  for (int i = 0; i < 3; ++i) points[i] = c + (points[i] - c) * factor;
  return 1;
}
