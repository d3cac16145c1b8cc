// Outlines split into triangles by GLU's tessellator, and the vertex callback's turning of lists,
// strips and fans into single triangles.
#include "ov4acobjects/triangulator.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Tri = std::array<std::array<double, 3>, 3>;

// Keeps every triangle it is given.
class Collecting : public COv4AcTriangulator {
 public:
  int Triangle(double v[3][3]) override {
    Tri t;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) t[i][k] = v[i][k];
    triangles.push_back(t);
    return 1;
  }
  double area() const {
    double sum = 0;
    for (const Tri& t : triangles)
      sum += std::fabs((t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[2][0] - t[0][0]) * (t[1][1] - t[0][1])) / 2;
    return sum;
  }
  std::vector<Tri> triangles;
};

void set_points(COv4AcTriangulator& t, const std::vector<std::array<double, 2>>& xy) {
  ASSERT_EQ(t.SetNumPoints(int(xy.size())), 1);
  for (size_t i = 0; i < xy.size(); ++i) {
    const double p[3] = {xy[i][0], xy[i][1], 0.0};
    ASSERT_EQ(t.SetPoint(int(i), p), 1);
  }
}

}  // namespace

TEST(Triangulator, PointCountsOutsideThreeTo256AreRefusedAndPointsOutsideTheCountToo) {
  COv4AcTriangulator t;
  EXPECT_EQ(t.NumPoints(), 0);
  const struct {
    int count, result, kept;
  } cases[] = {{2, -1, 0}, {257, -1, 0}, {-5, -1, 0}, {3, 1, 3}, {256, 1, 256}, {257, -1, 256}};
  for (const auto& c : cases) {
    EXPECT_EQ(t.SetNumPoints(c.count), c.result) << c.count;
    EXPECT_EQ(t.NumPoints(), c.kept) << c.count;
  }
  const double p[3] = {1, 2, 3};
  EXPECT_EQ(t.SetPoint(255, p), 1);
  EXPECT_EQ(t.SetPoint(256, p), 0);  // the count itself
  EXPECT_EQ(t.SetPoint(-1, p), 0);
}

// A point never set is this triangulator's point at the origin.
TEST(Triangulator, APointNeverSetIsTheOrigin) {
  Collecting t;
  ASSERT_EQ(t.SetNumPoints(4), 1);
  const double p[3][3] = {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(t.SetPoint(i + 1, p[i]), 1);
  EXPECT_EQ(t.Triangulate(), 1);
  EXPECT_EQ(t.triangles.size(), 2u);
  EXPECT_DOUBLE_EQ(t.area(), 4.0);
}

TEST(Triangulator, ASquareWithoutContoursGivesTwoTrianglesCoveringIt) {
  Collecting t;
  set_points(t, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_EQ(t.Triangulate(), 1);
  EXPECT_EQ(t.triangles.size(), 2u);
  EXPECT_DOUBLE_EQ(t.area(), 1.0);
}

// An outer square of 4 x 4 and a hole of 2 x 2 turning the other way: 12 covered, nothing in the hole.
TEST(Triangulator, AHoleTurningTheOtherWayIsLeftOut) {
  Collecting t;
  set_points(t, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 3}, {3, 3}, {3, 1}});
  ASSERT_EQ(t.SetNumContours(2), 1);
  ASSERT_EQ(t.SetContours(0, 0, 4), 1);
  ASSERT_EQ(t.SetContours(1, 4, 4), 1);
  ASSERT_EQ(t.Triangulate(), 1);
  EXPECT_GE(t.triangles.size(), 8u);
  EXPECT_NEAR(t.area(), 12.0, 1e-9);
  for (const Tri& tri : t.triangles) {
    const double cx = (tri[0][0] + tri[1][0] + tri[2][0]) / 3, cy = (tri[0][1] + tri[1][1] + tri[2][1]) / 3;
    EXPECT_FALSE(cx > 1 && cx < 3 && cy > 1 && cy < 3) << cx << ", " << cy;
  }
}

// A contour table entry outside the table, or a contour naming points the triangulator does not
// have, is refused; nothing is tessellated then.
TEST(Triangulator, ContoursOutsideTheTableOrThePointsAreRefused) {
  Collecting t;
  set_points(t, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(t.SetContours(0, 0, 4), 0);  // no table yet
  ASSERT_EQ(t.SetNumContours(1), 1);
  EXPECT_EQ(t.SetContours(1, 0, 4), 0);
  EXPECT_EQ(t.SetContours(-1, 0, 4), 0);
  EXPECT_EQ(t.SetNumContours(-1), 0);
  const struct {
    int first, count;
  } beyond[] = {{0, 5}, {2, 3}, {-1, 3}, {0, -2}, {2147483000, 1000}};
  for (const auto& c : beyond) {
    ASSERT_EQ(t.SetContours(0, c.first, c.count), 1);
    EXPECT_EQ(t.Triangulate(), 0) << c.first << "+" << c.count;
  }
  EXPECT_TRUE(t.triangles.empty());
  // A table of none is dropped: the outline is one contour of all points again.
  ASSERT_EQ(t.SetNumContours(0), 1);
  ASSERT_EQ(t.Triangulate(), 1);
  EXPECT_EQ(t.triangles.size(), 2u);
}

// Two triangles crossing each other need a new vertex where they cross; without a combine callback
// the tessellator makes none and hands out nothing.
TEST(Triangulator, CrossingContoursGiveNoTriangles) {
  Collecting t;
  set_points(t, {{0, 0}, {4, 0}, {2, 3}, {0, 2}, {4, 2}, {2, -1}});
  ASSERT_EQ(t.SetNumContours(2), 1);
  ASSERT_EQ(t.SetContours(0, 0, 3), 1);
  ASSERT_EQ(t.SetContours(1, 3, 3), 1);
  EXPECT_EQ(t.Triangulate(), 1);
  EXPECT_TRUE(t.triangles.empty());
}

// The callbacks as the tessellator calls them, with points a, b, c, ... at x = 0, 1, 2, ...
TEST(Triangulator, ListsStripsAndFansBecomeSingleTrianglesInTheirWindingOrder) {
  Collecting t;
  OV4AC_TRIANGULATOR_POINT points[6];
  for (int i = 0; i < 6; ++i) points[i] = {&t, double(i), 0.0, 0.0};
  auto feed = [&](unsigned type, int n) {
    t.triangles.clear();
    COv4AcTriangulator::BeginCallback(type, &t);
    for (int i = 0; i < n; ++i) COv4AcTriangulator::VertexCallback(&points[i]);
    std::vector<std::array<int, 3>> got;
    for (const Tri& tri : t.triangles) got.push_back({int(tri[0][0]), int(tri[1][0]), int(tri[2][0])});
    return got;
  };
  using V = std::vector<std::array<int, 3>>;
  const int a = 0, b = 1, c = 2, d = 3, e = 4, f = 5;
  EXPECT_EQ(feed(GL_TRIANGLE_STRIP, 6), (V{{a, b, c}, {c, b, d}, {c, d, e}, {e, d, f}}));
  EXPECT_EQ(feed(GL_TRIANGLE_FAN, 4), (V{{a, b, c}, {a, c, d}}));
  EXPECT_EQ(feed(GL_TRIANGLE_FAN, 5), (V{{a, b, c}, {a, c, d}, {a, d, e}}));
  EXPECT_EQ(feed(GL_TRIANGLES, 6), (V{{a, b, c}, {d, e, f}}));
  EXPECT_EQ(feed(GL_LINE_LOOP, 6), V{});
}
