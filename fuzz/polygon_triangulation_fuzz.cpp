// The exported triangulator with contours, points and a record capacity from the fuzzer's bytes:
// points on a small grid so that outlines touch, cross and repeat, contours of any length, and a
// record that may be too small. The tables are sized exactly, so any read past them is caught; every
// triangle handed out must name given vertices and never more than the stated room may be written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ov4acad/triangulate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  std::srand(byte());
  const int contours = byte() % 5;
  std::vector<int> counts;
  int total = 0;
  for (int c = 0; c < contours; ++c) {
    counts.push_back(byte() % 24);
    total += counts.back();
  }
  const uint8_t slack = byte();
  const int capacity = slack < 32 ? slack % 8 + total - 3 : total + 1;
  if (capacity <= 0) return 0;
  std::vector<double> points(2 * size_t(total + 1));
  for (int k = 1; k <= total; ++k) {
    points[2 * k] = byte() % 12;
    points[2 * k + 1] = byte() % 12;
  }
  const int n = capacity;
  std::vector<tri_node> nodes(8 * n);
  std::vector<tri_trapezoid> traps(4 * n);
  std::vector<tri_segment> segs(n);
  std::vector<tri_chain_element> chain(4 * n);
  std::vector<tri_vertex_chain> verts(n);
  std::vector<int> mons(n), visited(4 * n);
  tri_context ctx{};
  ctx.capacity = n;
  ctx.nodes = nodes.data();
  ctx.trapezoids = traps.data();
  ctx.segments = segs.data();
  ctx.chain = chain.data();
  ctx.vertices = verts.data();
  ctx.monotones = mons.data();
  ctx.visited = visited.data();
  const int room = std::max(0, total + 2 * (contours - 1) - 2);
  std::vector<int> out(3 * size_t(room) + 1);
  triangulate_polygon(&ctx, contours, counts.data(), reinterpret_cast<const double(*)[2]>(points.data()),
                                     reinterpret_cast<int(*)[3]>(out.data()));
  if (ctx.triangle_count < 0 || ctx.triangle_count > room) __builtin_trap();
  for (int t = 0; t < 3 * ctx.triangle_count; ++t)
    if (out[t] < 1 || out[t] > total) __builtin_trap();
  return 0;
}
