// The triangulator with a point table and a contour table from the fuzzer's bytes: the point count
// (any int, so the refused ones too), points as small integers so that outlines touch and cross,
// then contours (index, first point, point count) that may lie anywhere. Every triangle handed out
// must be made of given points.
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>

#include "ov4acobjects/triangulator.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  int8_t byte() { return at < size ? int8_t(data[at++]) : 0; }
  int32_t word() {
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = int32_t(uint32_t(v) << 8 | uint8_t(byte()));
    return v;
  }
};

class Checking : public COv4AcTriangulator {
 public:
  std::set<std::tuple<double, double, double>> given;
  int Triangle(double v[3][3]) override {
    for (int i = 0; i < 3; ++i)
      if (!given.count({v[i][0], v[i][1], v[i][2]})) __builtin_trap();
    return 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Checking t;
  // Mostly counts near the valid range, sometimes any word.
  const int8_t pick = in.byte();
  const int count = pick < 0 ? in.word() : pick * 2 + in.byte() % 4;
  if (t.SetNumPoints(count) != 1) return 0;
  // Points left unset stay at the origin.
  t.given.insert({0.0, 0.0, 0.0});
  const int set = t.NumPoints() - (in.byte() & 3);
  for (int i = 0; i < set; ++i) {
    const double p[3] = {double(in.byte() % 16), double(in.byte() % 16), double(in.byte() % 3)};
    t.given.insert({p[0], p[1], p[2]});
    if (t.SetPoint(i, p) != 1) __builtin_trap();
  }
  const int contours = in.byte();
  if (contours != 0) {
    t.SetNumContours(contours % 8);
    for (int c = 0; c < 12 && in.at < size; ++c) {
      const bool wild = in.byte() < -100;
      const int index = wild ? in.word() : in.byte() % 9;
      const int first = wild ? in.word() : in.byte() % (t.NumPoints() + 2);
      const int n = wild ? in.word() : in.byte() % (t.NumPoints() + 2);
      t.SetContours(index, first, n);
    }
  }
  t.Triangulate();
  return 0;
}
