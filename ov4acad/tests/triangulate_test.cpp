// The exported triangulator on polygons with holes: triangle counts whatever the random order,
// areas that add up to the polygon's, no triangle crossing an edge, and refusals that write
// nothing.
#include "ov4acad/triangulate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A working record with tables of capacity n.
struct Record {
  explicit Record(int n)
      : nodes(8 * n), traps(4 * n), segs(n), chain(4 * n), verts(n), mons(n), visited(4 * n) {
    ctx.capacity = n;
    ctx.nodes = nodes.data();
    ctx.trapezoids = traps.data();
    ctx.segments = segs.data();
    ctx.chain = chain.data();
    ctx.vertices = verts.data();
    ctx.monotones = mons.data();
    ctx.visited = visited.data();
  }
  tri_context ctx{};
  std::vector<tri_node> nodes;
  std::vector<tri_trapezoid> traps;
  std::vector<tri_segment> segs;
  std::vector<tri_chain_element> chain;
  std::vector<tri_vertex_chain> verts;
  std::vector<int> mons;
  std::vector<int> visited;
};

struct Polygon {
  std::vector<int> counts;
  std::vector<std::array<double, 2>> points{{0, 0}};  // entry 0 is not read
  void contour(const std::vector<std::array<double, 2>>& ps) {
    counts.push_back(int(ps.size()));
    points.insert(points.end(), ps.begin(), ps.end());
  }
  int vertices() const { return int(points.size()) - 1; }
};

struct Result {
  int rc;
  std::vector<std::array<int, 3>> triangles;
};

Result triangulate(const Polygon& p, int capacity = 0) {
  Record r(capacity ? capacity : p.vertices() + 1);
  std::vector<std::array<int, 3>> out(p.vertices() + 2 * p.counts.size());
  int rc = triangulate_polygon(&r.ctx, int(p.counts.size()), p.counts.data(),
                               reinterpret_cast<const double(*)[2]>(p.points.data()),
                               reinterpret_cast<int(*)[3]>(out.data()));
  out.resize(r.ctx.triangle_count);
  return {rc, out};
}

double signed_area(const std::vector<std::array<double, 2>>& ps) {
  double a = 0;
  for (size_t i = 0; i < ps.size(); ++i) {
    const auto& p = ps[i];
    const auto& q = ps[(i + 1) % ps.size()];
    a += p[0] * q[1] - q[0] * p[1];
  }
  return a / 2;
}

double orient(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Proper crossing of two segments (touching at an end point is no crossing).
bool crosses(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c,
             const std::array<double, 2>& d) {
  const double e = 1e-9;
  double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  return ((o1 > e && o2 < -e) || (o1 < -e && o2 > e)) && ((o3 > e && o4 < -e) || (o3 < -e && o4 > e));
}

// A star-shaped contour around (cx, cy): radii in [rmin, rmax] at increasing angles.
std::vector<std::array<double, 2>> star(std::mt19937& rng, int n, double cx, double cy, double rmin, double rmax,
                                        bool clockwise) {
  std::uniform_real_distribution<double> radius(rmin, rmax), jitter(0.1, 0.9);
  std::vector<std::array<double, 2>> ps;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * (i + jitter(rng)) / n;
    if (clockwise) a = -a;
    double r = radius(rng);
    ps.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ps;
}

TEST(Triangulate, SmallPolygonsGiveTheirTriangleCountsWhateverTheOrder) {
  Polygon triangle;
  triangle.contour({{0, 0}, {4, 0}, {0, 3}});
  Polygon framed;  // a square with a square hole
  framed.contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  framed.contour({{3, 3}, {3, 7}, {7, 7}, {7, 3}});
  Polygon octagon;
  std::vector<std::array<double, 2>> ps;
  for (int i = 0; i < 8; ++i) ps.push_back({std::cos(i * M_PI / 4), std::sin(i * M_PI / 4)});
  octagon.contour(ps);
  struct Case {
    const Polygon* p;
    int triangles;
  } cases[] = {{&triangle, 1}, {&framed, 8}, {&octagon, 6}};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::srand(seed);
    for (const auto& c : cases) {
      Result r = triangulate(*c.p);
      EXPECT_EQ(r.rc, 0);
      EXPECT_EQ(int(r.triangles.size()), c.triangles) << "seed " << seed;
    }
  }
}

TEST(Triangulate, RandomPolygonsWithHolesAreCoveredExactly) {
  std::mt19937 rng(133);
  std::srand(7);
  std::uniform_int_distribution<int> outer_n(8, 40), hole_n(3, 12), holes_n(0, 3);
  for (int round = 0; round < 1000; ++round) {
    Polygon p;
    auto outer = star(rng, outer_n(rng), 0, 0, 20, 40, false);
    p.contour(outer);
    double area = signed_area(outer);
    int holes = holes_n(rng);
    // Holes in separate cells well inside the outline: with 8 vertices or more at radii of 20 or
    // more, no outline edge comes nearer the centre than 15.
    const double cells[3][2] = {{-8, -6}, {8, -6}, {0, 8}};
    for (int h = 0; h < holes; ++h) {
      auto hole = star(rng, hole_n(rng), cells[h][0], cells[h][1], 1, 4, true);
      p.contour(hole);
      area += signed_area(hole);
    }
    Result r = triangulate(p);
    ASSERT_EQ(r.rc, 0) << "round " << round;
    ASSERT_EQ(int(r.triangles.size()), p.vertices() + 2 * holes - 2) << "round " << round;
    double sum = 0;
    for (auto& t : r.triangles) {
      const auto &a = p.points[t[0]], &b = p.points[t[1]], &c = p.points[t[2]];
      sum += std::fabs(orient(a, b, c)) / 2;
      int first = 1;
      for (int n : p.counts) {
        for (int k = 0; k < n; ++k) {
          const auto& e0 = p.points[first + k];
          const auto& e1 = p.points[first + (k + 1) % n];
          ASSERT_FALSE(crosses(a, b, e0, e1) || crosses(b, c, e0, e1) || crosses(c, a, e0, e1))
              << "round " << round;
        }
        first += n;
      }
    }
    ASSERT_NEAR(sum, area, 1e-6 * area) << "round " << round;
  }
}

TEST(Triangulate, RefusalsWriteNoTriangles) {
  Polygon square;
  square.contour({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // The record must hold one more than the vertices.
  Result small = triangulate(square, 4);
  EXPECT_EQ(small.rc, -1);
  EXPECT_TRUE(small.triangles.empty());
  Polygon line;
  line.contour({{0, 0}, {1, 0}});
  EXPECT_EQ(triangulate(line).rc, -1);
  // Every vertex on one line: nothing encloses area.
  Polygon flat;
  flat.contour({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  Result f = triangulate(flat);
  EXPECT_EQ(f.rc, -1);
  for (auto& t : f.triangles)
    EXPECT_EQ(orient(flat.points[t[0]], flat.points[t[1]], flat.points[t[2]]), 0.0);
  // Two consecutive vertices closer than the tolerance are one point: an edge of no length, which
  // the trapezoidation cannot thread. Either the whole area or nothing, never a part.
  Polygon doubled;
  doubled.contour({{0, 0}, {2, 0}, {2, 1}, {2, 1 + 1e-9}, {0, 1}});
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::srand(seed);
    Result d = triangulate(doubled);
    double area = 0;
    for (auto& t : d.triangles)
      area += std::fabs(orient(doubled.points[t[0]], doubled.points[t[1]], doubled.points[t[2]])) / 2;
    EXPECT_TRUE(d.rc == 0 ? std::fabs(area - 2.0) < 1e-6 : d.triangles.empty()) << "seed " << seed;
  }
}

}  // namespace
