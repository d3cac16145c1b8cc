#pragma once
// Texture mapping: how a point on an object becomes a point in the mapping's frame and texture
// coordinates, and the frame builders that every placed pattern (mappings, image maps, blends, bumps,
// decals) uses. A 4 x 4 matrix is 16 doubles, row-major: rows 0 to 2 hold the frame's axes with the
// translation in the fourth column, row 3 is (0, 0, 0, 1).
#include "ov3/api.h"

#define OV3_MAPPING_NONE 0
#define OV3_MAPPING_BOX 1
#define OV3_MAPPING_CYLINDRICAL 2
#define OV3_MAPPING_SPHERICAL 3
#define OV3_MAPPING_PLANAR 4
#define OV3_MAPPING_ANGULAR_CYLINDRICAL 5
#define OV3_MAPPING_ANGULAR_SPHERICAL 6

// Every renderable object carries one. Any Type not listed above maps as a box.
struct _OV3_MAPPING {
  int Type;
  double Matrix[16];             // object point -> mapping frame
  double InverseScale[3];        // reciprocal texture scales along the frame's axes
  double InverseAngularTileX;    // reciprocals of the angular tiling factors, 0 for a factor of 0
  double InverseAngularTileY;
  double InverseHeight;          // reciprocal of the cylinder tile height, 0 for a height of 0
};

// One mapping of a hit point. The caller owns every buffer the pointers name.
struct _OV3_MAPPING_REQUEST {
  const double* point;           // the hit point in the object's coordinates
  double* mapped_point;          // out
  double* uvw;                   // out: texture coordinates
  const double* normal;
  double* mapped_normal;         // out
  struct _OV3_MAPPING mapping;   // a copy of the object's
  double frequency[2];           // the material's texture frequencies, angular mappings only; else 0
};

// 1, or 0 for a mapping of Type none (point and normal then pass untransformed and unscaled).
OV3_API int ov_apply_mapping(struct _OV3_MAPPING_REQUEST* request);

// Projections of a point and normal already in the mapping's frame; each writes u, v, w to out.
OV3_API int ov_planar_map(const double point[3], const double normal[3], double out[3]);
OV3_API int ov_box_map(const double point[3], const double normal[3], double out[3]);
OV3_API int ov_cylinder_map(const double point[3], const double normal[3], double out[3]);
OV3_API int ov_sphere_map(const double point[3], const double normal[3], double out[3]);
OV3_API int ov_angular_cylinder_map(const double point[3], const double normal[3], double tile_factor,
                                    double height_factor, const double frequency[2], double out[3]);
OV3_API int ov_angular_sphere_map(const double point[3], const double normal[3], const double tile[2],
                                  const double frequency[2], double out[3]);

// Frame about `axis` through `origin`. The frame's x and y axes are those ov_make_axes gives for the
// axis, turned by minus `angle`: pass minus a stored rotation to turn the pattern by plus it.
OV3_API int ov_build_matrix(const double axis[3], const double origin[3], double angle, double out[16]);
// Frame with the given z and x axes (neither is normalised here), turned by `angle` about z.
OV3_API int ov_build_matrix_ex(const double z_axis[3], const double x_axis[3], const double origin[3],
                               double angle, double out[16]);
// ov_build_matrix without the translation.
OV3_API int ov_build_rt_matrix(const double axis[3], double angle, double out[16]);

OV3_API int ov_copy_mapping(struct _OV3_MAPPING* destination, const struct _OV3_MAPPING* source);
