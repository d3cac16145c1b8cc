#pragma once
// Splits a planar polygon of 3 to 256 points, given as one or more contours (an outline and its
// holes), into triangles with GLU's polygon tessellator. Each triangle goes to the virtual Triangle,
// which a caller replaces to collect them. The tessellator hands out triangles, strips and fans;
// the vertex callback turns all three into single triangles through the virtual vertex accessors.
#include "ov3objects/base.h"
#include "ov4acobjects/api.h"

class COv4AcTriangulator;

// One point as the tessellator carries it: the triangulator it belongs to and its coordinates.
struct OV4AC_TRIANGULATOR_POINT {
  COv4AcTriangulator* owner;
  double x, y, z;
};

class OV4AC_API COv4AcTriangulator : public COv3Base {
 public:
  COv4AcTriangulator() = default;
  ~COv4AcTriangulator() override;
  COv4AcTriangulator(const COv4AcTriangulator&) = delete;
  COv4AcTriangulator& operator=(const COv4AcTriangulator&) = delete;

  // -1 for a count outside 3 to 256 (nothing changes), 0 when the points cannot be allocated, else
  // 1 with every point zeroed.
  virtual int SetNumPoints(int count);
  // 0 for an index outside the points.
  virtual int SetPoint(int index, const double point[3]);
  // A new zeroed table of contours: 0 for a negative count or when it cannot be allocated. A count of
  // 0 drops the table, so that Triangulate makes one contour of all points again.
  virtual int SetNumContours(int count);
  // One contour: its first point and its number of points. 0 for an index outside the table.
  virtual int SetContours(int index, int first, int count);
  // Tessellates the contours (one over all points when no table was made): 1, or 0 without
  // tessellating when a contour reaches outside the points.
  virtual int Triangulate();
  // Hooks around a caller's own use; Triangulate does not call them. 1.
  virtual int BeginOutput();
  // Receives each triangle; this class does nothing with it. 1.
  virtual int Triangle(double vertices[3][3]);
  virtual int EndOutput();
  virtual int NumPoints();
  // The tessellator's current primitive (GL_TRIANGLES, GL_TRIANGLE_STRIP or GL_TRIANGLE_FAN) and the
  // vertices held of it so far (0 to 3).
  virtual int SetOpenGLPrimType(unsigned int type);
  virtual unsigned int OpenGLPrimType();
  virtual int SetOpenGLVertCount(int count);
  virtual int OpenGLVertCount();
  // Index 0 to 2; 0 for another.
  virtual int SetOpenGLVertex(int index, const double vertex[3]);
  virtual int OpenGLVertex(int index, double out[3]);

  // The tessellator's callbacks: the start of a primitive (its type, the triangulator as polygon
  // data) and one vertex (its point record).
  static void BeginCallback(unsigned int type, void* triangulator);
  static void VertexCallback(void* point);

 private:
  int point_count_ = 0;
  OV4AC_TRIANGULATOR_POINT* points_ = nullptr;
  int contour_count_ = 1;
  int (*contours_)[2] = nullptr;
  unsigned int primitive_ = 0;
  int held_ = 0;
  double vertices_[3][3] = {};
};
