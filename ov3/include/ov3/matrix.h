#pragma once
// Matrix and vector helpers of the geometry code, also called by the hosts. Matrices are row-major
// doubles; a 4 x 4 transformation has element (r, c) at 4r + c. None allocates or keeps state.
#include "ov3/api.h"

#include <windows.h>

// Rotation by `angle` radians about the unit `axis` for column vectors, written into the upper-left
// 3 x 3 of a 4 x 4 layout; the rest of the matrix is left as it is.
OV3_API void fill_rotation_matrix(const double axis[3], double angle, double matrix[16]);

// Gauss-Jordan inversion with full pivoting. Returns the number of pivots found: 4 for an invertible
// matrix, less for a singular one (the inverse is then as far as the elimination got and the
// reciprocal determinant stays 0). smallest_pivot receives the smallest pivot magnitude met.
OV3_API int InvertMatrix(const double source[16], double inverse[16], double* reciprocal_determinant,
                         double* smallest_pivot);

// A unit vector in 32 bits: three 10-bit fields (x at bit 20, y at bit 10, z at bit 0), each a sign
// bit over a 9-bit magnitude |c| * 511. Components must lie in -1..1.
OV3_API void ov_pack_unit_vector(const double v[3], DWORD* packed);
OV3_API void ov_unpack_unit_vector(DWORD packed, double v[3]);

// rand() / 32767 from the run time's generator, so it follows the core's fixed seeds.
OV3_API double ov_rand_unit();

// Normalises a 2D vector in place without overflow; (0, 0) stays as it is. Returns 1.
OV3_API int ov_normalize_vector2(double v[2]);

// Area of a planar polygon of n points, positive when it winds counter-clockwise about the unit normal.
OV3_API double signed_polygon_area(const float points[][3], int n, const float normal[3]);
