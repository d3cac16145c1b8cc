#pragma once
// The steps of making a render mesh face that the one-face maker and the many-thread mesh builder
// share.
#include "ov3/memory.h"
#include "ov3/mesh.h"

// The unit normal of the triangle of the three corners (0 for a degenerate one) and its area.
void ov_mesh_face_normal(const _OV3_YVERTEX* const corner[3], float normal[3], double* area);

// The variant of vertex `index` that a face of normal n shares (see render_mesh_face.cpp); a new
// variant's record is cut from `memory`. Null when memory ran out.
_OV3_YVERTEX* ov_mesh_corner_vertex(_OV3_MEMORY_LIST* memory, _OV3_YVERTEX_ENTRY* table, int index, const float n[3],
                                    double limit);
