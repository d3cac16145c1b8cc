// The single-precision block test of a cell's faces and the packing of faces into blocks.
//
// What the exact test accepts. It reads the face's float normal n and corners p0, p1, p2 as doubles
// and the ray's origin o and direction d. With N = n.d and M = n.(p0 - o) it takes t = M / N and
// needs t within the cell's and the ray's ranges; with q = h - p0 = t d - (p0 - o), e1 = p1 - p0 and
// e2 = p2 - p0, its three sub-areas are, in exact arithmetic, W1 = n.(q x e2), W2 = n.(e1 x q),
// W3 = n.((e1 - q) x (e2 - q)), their sum S = n.(e1 x e2), and it needs S > 0, W1 and W2 at least
// -tol S, and (since it clamps the weights to 0..1 before it adds them) W3 at least -4 tol S, where
// tol is the edge tolerance. Its own rounding is that of doubles, 2^29 times finer than a float's,
// and disappears in the slack below.
//
// The bounds. u = 2^-24 is the unit roundoff of a float. Every operation below rounds once, so a
// k-term dot product errs by at most (k + 1) u times the sum of its terms' magnitudes (a fused
// multiply-add, where the compiler forms one, errs less). The normal's components are at most
// 1.0001 (faces whose are not always pass). |x|1 is the sum of |components|.
// - Positions are taken from c, the block's first corner: o - c is formed in double and rounded to
//   a float oc, the corner p0 - c in float, each moving by at most u of itself; d rounded to float
//   moves by at most u |d| per component. With |o|1 standing for |oc|1 + |p0 - c|1 from here on:
// - s = (p0 - c) - oc errs by at most u (|o| + |s|) per component; num = n.s therefore by
//   4.01 u (|s|1 + |o|1) and den = n.d by 4.01 u |d|1. Taken as E_num = 8 u (|s|1 + |o|1) and
//   E_den = 8 u |d|1.
// - When |den| > 4 E_den the sign of N is known and |N| >= 3/4 |den|, and t formed as num (1 / den)
//   is within 2.1 (E_num + |t| E_den) / |den| + 2 u |t| of M / N; taken as
//   dT = 4 (E_num + |t| E_den) |1 / den| + 4 u |t|. Faces with |den| <= 4 E_den (the ray grazes
//   their plane, as far as floats can tell) always pass. A face is turned away on distance only
//   when t lies more than dT outside [lo, hi] (lo rounded down, hi up, by 2^-22 of themselves,
//   which covers the rounding of the comparison).
// - q = t d - s errs by at most Dq = dT |d|1 + 4 u (|t| |d|1 + |o|1 + |s|1) (1-norm). For any
//   vectors |n.(a x b)| <= 1.0001 |a|1 |b|1, so with L = |e1|1 + |e2|1 + |q|1 + Dq, which bounds
//   the exact and the float q, e - q and every factor of the three sub-areas, each sub-area
//   computed in float errs by at most 3.001 L (Dq + 4 u L) (q's error in both factors of the
//   third one, as Dq <= L; the edges' own rounding; the cross and dot products'), which is below
//   mw = 4 L (Dq + 8 u L); their float sum errs by at most 3 mw + 6.1 u L^2 < 4 mw. A face with L
//   beyond 1e18 or below 1e-15 (where overflow or underflow would void these bounds) always passes.
// - So S <= sum + 5 mw =: sU, and a face is turned away only when sU <= 0, when W1 or W2 falls
//   below -1.0001 tol sU - 2 mw, or W3 below -4.0004 tol sU - 3 mw; each has one mw or more of
//   slack beyond the bound above, which covers the rounding of the thresholds themselves.
// Underflow adds at most some 1e-44 per operation; the floors of 1e-37 on E_num, E_den and Dq cover
// it. Any NaN or infinity on the way makes every comparison that turns a face away false, so such a
// face passes.
#include "engine/face_blocks.h"

#include <cmath>
#include <atomic>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

typedef float V __attribute__((vector_size(16)));
typedef int I __attribute__((vector_size(16)));

constexpr float kU = 0x1p-24f;
constexpr float kNormalBound = 1.0001f;
constexpr float kFloor = 1e-37f;
constexpr float kTol = static_cast<float>(kOvFaceEdgeTolerance * 1.0001);

#define OV_LANES_ABS(x) ((V)((I)(x) & 0x7fffffff))
// n.(x x y), the sub-area of the corners x and y seen from the hit point.
#define OV_LANES_AREA(x, y)                                                                      \
  (n[0] * ((x)[1] * (y)[2] - (x)[2] * (y)[1]) + n[1] * ((x)[2] * (y)[0] - (x)[0] * (y)[2]) + \
   n[2] * ((x)[0] * (y)[1] - (x)[1] * (y)[0]))

// Four lanes of one of the block's values, those beyond the block's width cleared: they hold
// whatever follows the value in the block, which could be a denormal or a NaN and slow the
// arithmetic, and are never reported.
V lanes_load(const float* src, I width) {
  V v;
  std::memcpy(&v, src, sizeof v);
  return (V)((I)v & width);
}

uint32_t lane_bits(I mask) {
#if defined(__SSE__)
  return static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
  uint32_t bits = 0;
  for (int k = 0; k < kOvFaceLanes; ++k) bits |= static_cast<uint32_t>(mask[k] & 1) << k;
  return bits;
#endif
}

// The range's ends rounded outward to floats; ends beyond any distance the test bounds are dropped.
void float_range(double lo, double hi, float* lo_out, float* hi_out) {
  *lo_out = lo >= -1e30 ? static_cast<float>(lo - std::fabs(lo) * 0x1p-22) : -INFINITY;
  *hi_out = hi <= 1e30 ? static_cast<float>(hi + std::fabs(hi) * 0x1p-22) : INFINITY;
}

// The test of a block of W lanes: with the width known, every value lies at a fixed distance from
// the header, and the loads take their addresses from it directly.
template <int W>
uint32_t block_pass(const OvFaceBlock* b, const OvFaceFilterRay& r, double lo_d, double hi_d) {
  // Loads of four lanes whatever the width, the lanes beyond it cleared.
  constexpr I width = {-1, W > 1 ? -1 : 0, W > 2 ? -1 : 0, W > 3 ? -1 : 0};
  constexpr int w = W;
  constexpr uint32_t lanes = (1u << W) - 1u;
  const float* values = reinterpret_cast<const float*>(b) - kOvFaceLaneValues * W;
  float lo, hi;
  float_range(lo_d, hi_d, &lo, &hi);
  // Positions are taken from the block's first corner, so that their rounding follows the distances
  // within the scene rather than the size of the coordinates.
  float oc[3];
  float oc1 = 0.0f;
  for (int a = 0; a < 3; ++a) {
    oc[a] = static_cast<float>(r.origin[a] - static_cast<double>(values[ov_face_corner_slot(0, a) * w]));
    oc1 += std::fabs(oc[a]);
  }
  oc1 *= 1.0f + 0x1p-20f;
  // The distance to each face's plane, from the normals and first corners only.
  V n[3], s[3], p0c_sum = {};
  for (int a = 0; a < 3; ++a) {
    n[a] = lanes_load(values + ov_face_normal_slot(a) * w, width);
    const float* p0 = values + ov_face_corner_slot(0, a) * w;
    const V p0c = lanes_load(p0, width) - p0[0];
    p0c_sum += OV_LANES_ABS(p0c);
    s[a] = p0c - oc[a];
  }
  const float d1 = r.direction_sum;
  const V num = n[0] * s[0] + n[1] * s[1] + n[2] * s[2];
  const V den = n[0] * r.direction[0] + n[1] * r.direction[1] + n[2] * r.direction[2];
  const V s1 = OV_LANES_ABS(s[0]) + OV_LANES_ABS(s[1]) + OV_LANES_ABS(s[2]);
  // What the positions' rounding may move s by, beyond s's own size.
  const V o1 = oc1 + p0c_sum;
  const V e_num = (8.0f * kU) * (s1 + o1) + kFloor;
  const float e_den = 8.0f * kU * d1 + kFloor;
  const V abs_den = OV_LANES_ABS(den);
  const I certain = abs_den > 4.0f * e_den;
  // One division: t through the reciprocal rounds twice, which the slack of dT's last term covers.
  const V inv = 1.0f / den;
  const V t = num * inv;
  const V abs_t = OV_LANES_ABS(t);
  const V dt = 4.0f * (e_num + abs_t * e_den) * OV_LANES_ABS(inv) + (4.0f * kU) * abs_t;
  const I outside_range = (t < lo - dt) | (t > hi + dt);
  const uint32_t forced = (b->force | b->others) & lanes;
  const uint32_t near = lane_bits(~certain | ~outside_range) & lanes;
  // Only faces whose plane the ray meets within the range are looked at further.
  if (!(near & ~forced)) return near | forced;

  V e1[3], e2[3];
  for (int a = 0; a < 3; ++a) {
    const V p0 = lanes_load(values + ov_face_corner_slot(0, a) * w, width);
    e1[a] = lanes_load(values + ov_face_corner_slot(1, a) * w, width) - p0;
    e2[a] = lanes_load(values + ov_face_corner_slot(2, a) * w, width) - p0;
  }
  V q[3];
  for (int a = 0; a < 3; ++a) q[a] = t * r.direction[a] - s[a];
  const V dq = dt * d1 + (4.0f * kU) * (abs_t * d1 + o1 + s1) + kFloor;
  const V l = OV_LANES_ABS(e1[0]) + OV_LANES_ABS(e1[1]) + OV_LANES_ABS(e1[2]) + OV_LANES_ABS(e2[0]) +
              OV_LANES_ABS(e2[1]) + OV_LANES_ABS(e2[2]) + OV_LANES_ABS(q[0]) + OV_LANES_ABS(q[1]) +
              OV_LANES_ABS(q[2]) + dq;
  const V mw = 4.0f * l * (dq + (8.0f * kU) * l);
  const V w1 = OV_LANES_AREA(q, e2);
  const V w2 = OV_LANES_AREA(e1, q);
  V a1[3], a2[3];
  for (int a = 0; a < 3; ++a) {
    a1[a] = e1[a] - q[a];
    a2[a] = e2[a] - q[a];
  }
  const V w3 = OV_LANES_AREA(a1, a2);
  const V sum_up = w1 + w2 + w3 + 5.0f * mw;
  const I outside_face = (sum_up <= 0.0f) | (w1 < -kTol * sum_up - 2.0f * mw) | (w2 < -kTol * sum_up - 2.0f * mw) |
                         (w3 < (-4.0f * kTol) * sum_up - 3.0f * mw);
  const I bounded = (l <= 1e18f) & (l >= 1e-15f) & (dq <= l);
  const uint32_t inside = lane_bits(~certain | ~bounded | ~outside_face);
  return (near & inside) | forced;
}

// Two blocks at once in eight lanes, for processors with AVX2: the same test and bounds as
// block_pass, each half taking positions from its own block's first corner.
#if defined(__x86_64__) || defined(__i386__)
#define OV_FACE_PAIRS 1
typedef float V8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

#define OV_LANES8_ABS(x) ((V8)((I8)(x) & 0x7fffffff))
#define OV_LANES8_AREA(x, y)                                                                     \
  (n[0] * ((x)[1] * (y)[2] - (x)[2] * (y)[1]) + n[1] * ((x)[2] * (y)[0] - (x)[0] * (y)[2]) + \
   n[2] * ((x)[0] * (y)[1] - (x)[1] * (y)[0]))
// Value `slot` of both blocks, the lanes beyond each block's width cleared.
#define OV_LOAD_PAIR(slot)                                                                        \
  ({                                                                                              \
    V lo_, hi_;                                                                                   \
    std::memcpy(&lo_, va + (slot) * wa, sizeof lo_);                                              \
    std::memcpy(&hi_, vb + (slot) * wb, sizeof hi_);                                              \
    (V8)((I8)__builtin_shufflevector(lo_, hi_, 0, 1, 2, 3, 4, 5, 6, 7) & width);                  \
  })

__attribute__((target("avx2,fma"))) uint32_t pair_pass(const OvFaceBlock* a, const OvFaceBlock* b,
                                                       const OvFaceFilterRay& r, double lo_d, double hi_d) {
  const int wa = a->count, wb = b->count;
  const float* va = a->values();
  const float* vb = b->values();
  const I8 lane = {0, 1, 2, 3, 0, 1, 2, 3};
  const I8 widths = {wa, wa, wa, wa, wb, wb, wb, wb};
  const I8 width = lane < widths;
  const uint32_t lanes = ((1u << wa) - 1u) | ((1u << wb) - 1u) << 4;
  float lo, hi;
  float_range(lo_d, hi_d, &lo, &hi);
  V8 oc[3];
  float oc1a = 0.0f, oc1b = 0.0f;
  V8 ref[3];
  for (int a3 = 0; a3 < 3; ++a3) {
    const float ca = va[ov_face_corner_slot(0, a3) * wa], cb = vb[ov_face_corner_slot(0, a3) * wb];
    const float oa = static_cast<float>(r.origin[a3] - static_cast<double>(ca));
    const float ob = static_cast<float>(r.origin[a3] - static_cast<double>(cb));
    oc1a += std::fabs(oa);
    oc1b += std::fabs(ob);
    oc[a3] = (V8){oa, oa, oa, oa, ob, ob, ob, ob};
    ref[a3] = (V8){ca, ca, ca, ca, cb, cb, cb, cb};
  }
  oc1a *= 1.0f + 0x1p-20f;
  oc1b *= 1.0f + 0x1p-20f;
  const V8 oc1 = {oc1a, oc1a, oc1a, oc1a, oc1b, oc1b, oc1b, oc1b};
  V8 n[3], s[3], p0c_sum = {};
  for (int a3 = 0; a3 < 3; ++a3) {
    n[a3] = OV_LOAD_PAIR(ov_face_normal_slot(a3));
    const V8 p0c = (V8)((I8)(OV_LOAD_PAIR(ov_face_corner_slot(0, a3)) - ref[a3]) & width);
    p0c_sum += OV_LANES8_ABS(p0c);
    s[a3] = p0c - oc[a3];
  }
  const float d1 = r.direction_sum;
  const V8 num = n[0] * s[0] + n[1] * s[1] + n[2] * s[2];
  const V8 den = n[0] * r.direction[0] + n[1] * r.direction[1] + n[2] * r.direction[2];
  const V8 s1 = OV_LANES8_ABS(s[0]) + OV_LANES8_ABS(s[1]) + OV_LANES8_ABS(s[2]);
  const V8 o1 = oc1 + p0c_sum;
  const V8 e_num = (8.0f * kU) * (s1 + o1) + kFloor;
  const float e_den = 8.0f * kU * d1 + kFloor;
  const V8 abs_den = OV_LANES8_ABS(den);
  const I8 certain = abs_den > 4.0f * e_den;
  const V8 inv = 1.0f / den;
  const V8 t = num * inv;
  const V8 abs_t = OV_LANES8_ABS(t);
  const V8 dt = 4.0f * (e_num + abs_t * e_den) * OV_LANES8_ABS(inv) + (4.0f * kU) * abs_t;
  const I8 outside_range = (t < lo - dt) | (t > hi + dt);
  const uint32_t forced = (((a->force | a->others) & ((1u << wa) - 1u)) | ((b->force | b->others) & ((1u << wb) - 1u)) << 4);
  const uint32_t near =
      static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(~certain | ~outside_range))) & lanes;
  if (!(near & ~forced)) return near | forced;

  V8 e1[3], e2[3];
  for (int a3 = 0; a3 < 3; ++a3) {
    const V8 p0 = OV_LOAD_PAIR(ov_face_corner_slot(0, a3));
    e1[a3] = OV_LOAD_PAIR(ov_face_corner_slot(1, a3)) - p0;
    e2[a3] = OV_LOAD_PAIR(ov_face_corner_slot(2, a3)) - p0;
  }
  V8 q[3];
  for (int a3 = 0; a3 < 3; ++a3) q[a3] = t * r.direction[a3] - s[a3];
  const V8 dq = dt * d1 + (4.0f * kU) * (abs_t * d1 + o1 + s1) + kFloor;
  const V8 l = OV_LANES8_ABS(e1[0]) + OV_LANES8_ABS(e1[1]) + OV_LANES8_ABS(e1[2]) + OV_LANES8_ABS(e2[0]) +
               OV_LANES8_ABS(e2[1]) + OV_LANES8_ABS(e2[2]) + OV_LANES8_ABS(q[0]) + OV_LANES8_ABS(q[1]) +
               OV_LANES8_ABS(q[2]) + dq;
  const V8 mw = 4.0f * l * (dq + (8.0f * kU) * l);
  const V8 w1 = OV_LANES8_AREA(q, e2);
  const V8 w2 = OV_LANES8_AREA(e1, q);
  V8 a1[3], a2[3];
  for (int a3 = 0; a3 < 3; ++a3) {
    a1[a3] = e1[a3] - q[a3];
    a2[a3] = e2[a3] - q[a3];
  }
  const V8 w3 = OV_LANES8_AREA(a1, a2);
  const V8 sum_up = w1 + w2 + w3 + 5.0f * mw;
  const I8 outside_face = (sum_up <= 0.0f) | (w1 < -kTol * sum_up - 2.0f * mw) | (w2 < -kTol * sum_up - 2.0f * mw) |
                          (w3 < (-4.0f * kTol) * sum_up - 3.0f * mw);
  const I8 bounded = (l <= 1e18f) & (l >= 1e-15f) & (dq <= l);
  const uint32_t inside =
      static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(~certain | ~bounded | ~outside_face)));
  return (near & inside) | forced;
}

#undef OV_LANES8_ABS
#undef OV_LANES8_AREA
#undef OV_LOAD_PAIR

int best_kind() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? kOvFaceTestsPairs : kOvFaceTestsBlocks;
}
#else
int best_kind() { return kOvFaceTestsBlocks; }
#endif

std::atomic<int> g_kind{0};

}  // namespace

uint32_t ov_face_block_pass(const OvFaceBlock* b, const OvFaceFilterRay& r, double lo, double hi) {
  switch (b->count) {
    case 1: return block_pass<1>(b, r, lo, hi);
    case 2: return block_pass<2>(b, r, lo, hi);
    case 3: return block_pass<3>(b, r, lo, hi);
    default: return block_pass<4>(b, r, lo, hi);
  }
}

#undef OV_LANES_ABS
#undef OV_LANES_AREA

OvFaceFilterRay ov_face_filter_ray(const _OV3_RAY* ray) {
  OvFaceFilterRay r{};
  double o1 = 0.0, d1 = 0.0;
  for (int a = 0; a < 3; ++a) {
    r.origin[a] = ray->origin[a];
    r.direction[a] = static_cast<float>(ray->direction[a]);
    o1 += std::fabs(ray->origin[a]);
    d1 += std::fabs(ray->direction[a]);
  }
  // Rounded up: the bounds need sums at least as large as the true ones.
  r.direction_sum = static_cast<float>(d1 * (1.0 + 0x1p-20));
  r.usable = o1 <= 1e18 && d1 <= 1e18 && d1 > 0.0;
  r.kind = ov_face_tests_kind();
  return r;
}

OvFaceBlock* ov_face_block_make(void* memory, _OV3_PRIM* const* prims, int lanes) {
  // A block has no padding and every byte of it is written once below (the values of a lane that
  // is no face as zeros), so the memory is not cleared first.
  auto* b = reinterpret_cast<OvFaceBlock*>(static_cast<char*>(memory) + kOvFaceLaneValues * sizeof(float) * lanes);
  b->next = nullptr;
  b->count = static_cast<uint16_t>(lanes);
  b->others = 0;
  b->force = 0;
  for (int k = 0; k < lanes; ++k) {
    _OV3_PRIM* prim = prims[k];
    b->link[k].prim = prim;
    b->link[k].next = k + 1 < lanes ? &b->link[k + 1] : nullptr;
    if (prim->vft != &ov_render_mesh_face_vft) {
      b->others = static_cast<uint16_t>(b->others | 1u << k);
      for (int v = 0; v < kOvFaceLaneValues; ++v) b->values()[v * lanes + k] = 0.0f;
      continue;
    }
    const _OV3_YFACE* f = reinterpret_cast<const _OV3_YFACE*>(prim);
    bool bounded = true;
    for (int a = 0; a < 3; ++a) {
      b->values()[ov_face_normal_slot(a) * lanes + k] = f->normal[a];
      if (!(std::fabs(f->normal[a]) <= kNormalBound)) bounded = false;
      for (int v = 0; v < 3; ++v) {
        b->values()[ov_face_corner_slot(v, a) * lanes + k] = f->vertex[v]->position[a];
        if (!(std::fabs(f->vertex[v]->position[a]) <= 1e18f)) bounded = false;
      }
    }
    if (!bounded) b->force |= 1u << k;
  }
  return b;
}

int ov_face_tests_select(int kind) {
  if (kind == kOvFaceTestsBest || kind < kOvFaceTestsPlain || kind > kOvFaceTestsPairs) kind = best_kind();
#if !defined(OV_FACE_PAIRS)
  if (kind == kOvFaceTestsPairs) kind = kOvFaceTestsBlocks;
#endif
  g_kind.store(kind, std::memory_order_relaxed);
  return kind;
}

int ov_face_tests_kind() {
  int kind = g_kind.load(std::memory_order_relaxed);
  return kind ? kind : ov_face_tests_select(kOvFaceTestsBest);
}

uint32_t ov_face_cell_pass(OvFaceCellPass& cell, const OvFaceBlock* b, const OvFaceFilterRay& ray, double lo, double hi) {
  if (b == cell.pending) return cell.pending_pass;
  if (ray.kind == kOvFaceTestsPlain || !ray.usable) return ~0u;
#if defined(OV_FACE_PAIRS)
  if (ray.kind == kOvFaceTestsPairs && b->next) {
    const uint32_t both = pair_pass(b, b->next, ray, lo, hi);
    cell.pending = b->next;
    cell.pending_pass = both >> 4;
    return both & 0xfu;
  }
#endif
  return ov_face_block_pass(b, ray, lo, hi);
}
