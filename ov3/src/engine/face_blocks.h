#pragma once
// A grid cell's faces packed for testing four at a time. Once a grid is built, every cell's
// primitives are copied, in the order of the cell's links, into blocks of four lanes that hold
// each render mesh face's normal and corners side by side per component. A cell test runs a
// single-precision test over a whole block first (ov_face_block_pass), whose margins are wide
// enough that it never turns away a face that the exact test (ov_face_view_intersect, in double)
// would accept; the exact test then runs, in the cell's order, on the faces that passed. The
// nearest hit, its distance, which face wins a tie and everything the ray records are therefore
// those of testing every face exactly.
#include "engine/face_hit.h"

#include <cstddef>
#include <cstdint>

// Visible outside the library only for the core's own tests; no public header declares these names.
#define OV3_FACE_BLOCKS_VISIBLE __attribute__((visibility("default")))

constexpr int kOvFaceLanes = 4;

// Four faces of a cell: the normals and first corners come first, so a block whose faces the ray
// meets outside the distances asked about is dismissed on its first two cache lines. The block's
// links are the cell's links for every other reader of the cell: each leads to the next, the last
// of a block to the first of the next block.
struct OvFaceBlock {
  OvFaceBlock* next;
  uint16_t count;   // lanes in use
  uint16_t others;  // lanes of primitives that are not render mesh faces
  uint32_t force;   // lanes the single-precision test must always pass (values beyond its range)
  float normal[3][kOvFaceLanes];
  float corner[3][3][kOvFaceLanes];  // corner, axis, lane
  _OV3_VOXEL_LINK link[kOvFaceLanes];
};

// The lane k of a block, as the exact test reads a face.
struct OvFaceLane {
  const OvFaceBlock* block;
  int k;
  _OV3_PRIM* face() const { return block->link[k].prim; }
  float n(int a) const { return block->normal[a][k]; }
  float c(int v, int a) const { return block->corner[v][a][k]; }
};

inline int ov_face_lane_intersect(_OV3_RAY* ray, const OvFaceBlock* b, int k, double tmin, double tmax) {
  return ov_face_view_intersect(ray, OvFaceLane{b, k}, tmin, tmax);
}

// The first block of a laid-out cell, whose first link is the cell's head.
inline const OvFaceBlock* ov_cell_blocks(const _OV3_VOXEL_CELL* cell) {
  return reinterpret_cast<const OvFaceBlock*>(static_cast<const char*>(cell->head) - offsetof(OvFaceBlock, link));
}

// Puts the primitive into lane k of a zeroed block: a render mesh face with its values, anything
// else by its link only. The lane's link is left unchained.
OV3_FACE_BLOCKS_VISIBLE void ov_face_block_set(OvFaceBlock* b, int k, _OV3_PRIM* prim);

// The ray as the single-precision test reads it; usable is false when the ray's values lie beyond
// what that test bounds, and then every face goes to the exact test.
struct OvFaceFilterRay {
  double origin[3];
  float direction[3];
  float direction_sum;  // |direction| summed over the axes, rounded up
  bool usable;
};

OV3_FACE_BLOCKS_VISIBLE OvFaceFilterRay ov_face_filter_ray(const _OV3_RAY* ray);

// Bit k set for each lane k of the block that may hold a hit with a distance in [lo, hi]: every
// face the exact test would accept within that range is among them.
OV3_FACE_BLOCKS_VISIBLE uint32_t ov_face_block_pass(const OvFaceBlock* b, const OvFaceFilterRay& ray, double lo,
                                                    double hi);
