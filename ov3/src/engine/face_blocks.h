#pragma once
// A grid cell's faces packed for testing up to four at a time. Once a grid is built, every cell's
// primitives are copied, in the order of the cell's links, into face blocks that hold each render
// mesh face's normal and corners side by side per component: blocks of four lanes, and a last
// block of the cell that holds only the lanes left over (one, two or three), so that the many cells
// of a large scene that hold a face or two carry no empty lanes. A cell test runs a single-precision
// test over a whole block first (ov_face_block_pass), whose margins are wide enough that it never
// turns away a face that the exact test (ov_face_view_hit, in double) would accept; the exact
// test then runs, in the cell's order, on the faces that passed. The nearest hit, its distance,
// which face wins a tie and everything the ray records once the hit is completed
// (ov_face_hit_finish) are therefore those of testing every face exactly.
#include "engine/face_hit.h"

#include <cstddef>
#include <cstdint>

// Visible outside the library only for the core's own tests; no public header declares these names.
#define OV3_FACE_BLOCKS_VISIBLE __attribute__((visibility("default")))

constexpr int kOvFaceLanes = 4;
// Floats a lane holds: the normal and the three corners.
constexpr int kOvFaceLaneValues = 12;

// A block of `count` lanes (1 to 4): the lane values, then the header and the lanes' links. The
// header and the links lie at the same place in every block, so the cell's head (the first block's
// first link) leads to its header, and a walk reads a block's width from the block itself. The
// values lie before the header, per value the `count` lanes side by side: each corner's three
// components for the second and the third corner, then for the first corner, then the normal's,
// so that what the first look at a block reads (the normals, the first corners and the header) lies
// together, and a four-lane load of any value stays within the block. The links are the cell's links
// for every other reader of the cell: each leads to the next, the last of a block to the first of
// the next block.
struct OvFaceBlock {
  OvFaceBlock* next;
  uint16_t count;   // lanes
  uint16_t others;  // lanes of primitives that are not render mesh faces
  uint32_t force;   // lanes the single-precision test must always pass (values beyond its range)
  _OV3_VOXEL_LINK link[];

  const float* values() const { return reinterpret_cast<const float*>(this) - kOvFaceLaneValues * count; }
  float* values() { return reinterpret_cast<float*>(this) - kOvFaceLaneValues * count; }
};

// Where among a block's values (in units of its width) the normal's and the corners' components lie.
constexpr int ov_face_normal_slot(int axis) { return 9 + axis; }
constexpr int ov_face_corner_slot(int corner, int axis) { return (corner == 0 ? 6 : 3 * (corner - 1)) + axis; }

// Bytes of a block of `lanes` lanes; a multiple of 16, so blocks made one after another stay aligned.
constexpr size_t ov_face_block_bytes(int lanes) {
  return sizeof(OvFaceBlock) + static_cast<size_t>(lanes) * (sizeof(_OV3_VOXEL_LINK) + kOvFaceLaneValues * sizeof(float));
}
static_assert(sizeof(OvFaceBlock) == 16 && ov_face_block_bytes(1) % 16 == 0, "blocks keep their alignment");

// The lane k of a block, as the exact test reads a face.
struct OvFaceLane {
  const OvFaceBlock* block;
  const float* v;  // the block's values
  int stride;      // its width
  int k;
  OvFaceLane(const OvFaceBlock* b, int lane) : block(b), v(b->values()), stride(b->count), k(lane) {}
  _OV3_PRIM* face() const { return block->link[k].prim; }
  float n(int a) const { return v[ov_face_normal_slot(a) * stride + k]; }
  float c(int corner, int a) const { return v[ov_face_corner_slot(corner, a) * stride + k]; }
};

inline int ov_face_lane_intersect(_OV3_RAY* ray, const OvFaceBlock* b, int k, double tmin, double tmax) {
  return ov_face_view_intersect(ray, OvFaceLane(b, k), tmin, tmax);
}
// The lane's hit recorded only (ov_face_view_hit): ov_face_hit_finish completes the nearest one.
inline int ov_face_lane_hit(_OV3_RAY* ray, const OvFaceBlock* b, int k, double tmin, double tmax) {
  return ov_face_view_hit(ray, OvFaceLane(b, k), tmin, tmax);
}

// The first block of a laid-out cell, whose first link is the cell's head.
inline const OvFaceBlock* ov_cell_blocks(const _OV3_VOXEL_CELL* cell) {
  return reinterpret_cast<const OvFaceBlock*>(static_cast<const char*>(cell->head) - offsetof(OvFaceBlock, link));
}

// Makes a block of `lanes` (1 to 4) primitives in `memory` (ov_face_block_bytes(lanes) bytes, 16-byte
// aligned) and returns it (its header, within that memory): a render mesh face with its values,
// anything else by its link only. The block's links are chained to each other, the last one and the
// block's next left null.
OV3_FACE_BLOCKS_VISIBLE OvFaceBlock* ov_face_block_make(void* memory, _OV3_PRIM* const* prims, int lanes);

// The ray as the single-precision test reads it; usable is false when the ray's values lie beyond
// what that test bounds, and then every face goes to the exact test.
struct OvFaceFilterRay {
  double origin[3];
  float direction[3];
  float direction_sum;  // |direction| summed over the axes, rounded up
  bool usable;
  int kind;  // the sifting in force when the ray was made (ov_face_tests_select)
};

OV3_FACE_BLOCKS_VISIBLE OvFaceFilterRay ov_face_filter_ray(const _OV3_RAY* ray);

// Bit k set for each lane k of the block that may hold a hit with a distance in [lo, hi]: every
// face the exact test would accept within that range is among them.
OV3_FACE_BLOCKS_VISIBLE uint32_t ov_face_block_pass(const OvFaceBlock* b, const OvFaceFilterRay& ray, double lo,
                                                    double hi);

// How the faces of a cell are sifted before the exact test, chosen at run time: plain (every face
// goes to the exact test), blocks (the single-precision test, four lanes at once) or pairs (two
// blocks at once in eight lanes, on processors with AVX2 and FMA). Every kind gives the same hits.
enum {
  kOvFaceTestsBest = 0,
  kOvFaceTestsPlain = 1,
  kOvFaceTestsBlocks = 2,
  kOvFaceTestsPairs = 3,
};
// Sets the kind (kOvFaceTestsBest: the best this processor has; a kind it lacks gives the next
// best) and returns the kind in force. Set while no ray is traced.
OV3_FACE_BLOCKS_VISIBLE int ov_face_tests_select(int kind);
OV3_FACE_BLOCKS_VISIBLE int ov_face_tests_kind();

// One cell's sifting: the second block of a pair, tested ahead.
struct OvFaceCellPass {
  const OvFaceBlock* pending = nullptr;
  uint32_t pending_pass = 0;
};

// The lanes of block b (a block of the cell, taken in order) that may hold a hit in [lo, hi]; with
// pairs the next block is tested at the same time with the same range, which the caller makes no
// narrower than the one it would give that block.
OV3_FACE_BLOCKS_VISIBLE uint32_t ov_face_cell_pass(OvFaceCellPass& cell, const OvFaceBlock* b,
                                                   const OvFaceFilterRay& ray, double lo, double hi);

// The shadow ray's cell test (ov_shadow_cell_callback) on a laid-out cell, with the ray's
// single-precision form given: the grid walk calls it directly.
int ov_shadow_cell_blocks(struct _OV3_DOCUMENT* document, _OV3_VOXEL_CELL* cell, _OV3_RAY* shadow, double tmin,
                          double tmax, const OvFaceFilterRay& filter);
