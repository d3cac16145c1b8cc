#pragma once
// The triangles of a planar outline, collected in the order the tessellator hands them out; the
// ground-cover operations make one outline entity of each.
#include <ov4acobjects/triangulator.h>

#include <vector>

// Three points of three doubles, in point order.
struct OV4T_TRIANGLE {
  double v[3][3];
};
static_assert(sizeof(OV4T_TRIANGLE) == 72);

class AcGePoint3d;

class COV4Triangulator : public COv4AcTriangulator {
 public:
  COV4Triangulator() = default;
  ~COV4Triangulator() override = default;

  // Empties the triangle list, then the base's answer (-1 outside 3 to 256 points).
  int SetNumPoints(int count) override;
  // Keeps a copy of the triangle; the base's answer.
  int Triangle(double vertices[3][3]) override;
  // 1 with the triangle at the index; 0 (out unchanged) for an index outside the list.
  int GetTriangleByIndex(int index, OV4T_TRIANGLE& out) const;
  int TriangleCount() const { return int(m_triangles.size()); }
  // Scales the points about the point halfway between the first edge's midpoint and the third
  // point (not the centroid); 1.
  static int ScaleTriangle(AcGePoint3d points[3], double factor);

 private:
  std::vector<OV4T_TRIANGLE> m_triangles;
};
