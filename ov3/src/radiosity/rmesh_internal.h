#pragma once
// Helpers shared by the radiosity mesh's building and its primitive.
#include "ov3/radiosity_mesh.h"

namespace ov3rad {

// Normal, plane constant, axis code and edge coefficients of a triangle primitive from its corners.
// Returns the length of the corners' cross product.
double set_prim_geometry(_OV3_RMESH_PRIM* prim, const float* c0, const float* c1, const float* c2);

inline double luminance(const float c[3]) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; }

}  // namespace ov3rad
