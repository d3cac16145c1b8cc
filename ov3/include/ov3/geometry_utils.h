#pragma once
// Local frames, 4 x 4 transformations and bounding boxes shared by the geometry code and the hosts.
// A transformation is 16 doubles, row-major: the upper 3 x 3 is the linear part, the fourth column of
// the first three rows the translation (points are column vectors); the fourth row is carried along.
// A bounding box is the minimum corner followed by the maximum corner.
#include "ov3/api.h"

// Corners: 0 (x0,y0,z0) 1 (x1,y0,z0) 2 (x1,y1,z0) 3 (x0,y1,z0) 4 (x0,y0,z1) 5 (x1,y0,z1) 6 (x1,y1,z1)
// 7 (x0,y1,z1). Faces, four corners each: bottom, top, front, right, back, left.
OV3_API int ov_get_bounding_box_points(const double box[6], double points[8][3]);
OV3_API int ov_get_bounding_box_sides(const double box[6], double sides[24][3]);

// Axis a is perpendicular to the direction (made from x and y unless both are below the tolerance),
// b = direction x a. The direction is expected to be of unit length already.
OV3_API void ov_make_axes(const double direction[3], double a[3], double b[3], double tolerance);

// out = v[0] * rows[0] + v[1] * rows[1] + v[2] * rows[2].
OV3_API void ov_transform_vector3(const double v[3], const double rows[3][3], double out[3]);

// 1 when the transformation mirrors, so that the normals of transformed faces must be turned.
OV3_API int ov_transform_reverses_normals(const double m[16]);
// out[i] = 1 / the length of the image of unit axis i under the linear part; 0 for a degenerate axis.
OV3_API void ov_transform_get_inverse_scale(const double m[16], double out[3]);
// Rows 0..2 of the first output are the input's rows scaled by the inverse scales, those of the second
// output by the inverse scales times the factor; the fourth row is copied into both.
OV3_API int ov_transform_make_r_and_t(const double m[16], double first[16], double second[16], double factor);
