// Corners and faces of an axis-aligned bounding box.
#include "ov3/geometry_utils.h"

namespace {

// For each corner, which of the two box corners (0 minimum, 1 maximum) gives its x, y and z.
constexpr int kCornerX[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kCornerY[8] = {0, 0, 1, 1, 0, 0, 1, 1};
constexpr int kCornerZ[8] = {0, 0, 0, 0, 1, 1, 1, 1};

// bottom, top, front, right, back, left; each face's corners in the order that keeps its winding.
constexpr int kFaceCorners[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

}  // namespace

OV3_API int ov_get_bounding_box_points(const double box[6], double points[8][3]) {
  for (int i = 0; i < 8; ++i) {
    points[i][0] = box[3 * kCornerX[i]];
    points[i][1] = box[3 * kCornerY[i] + 1];
    points[i][2] = box[3 * kCornerZ[i] + 2];
  }
  return 1;
}

OV3_API int ov_get_bounding_box_sides(const double box[6], double sides[24][3]) {
  double corners[8][3];
  ov_get_bounding_box_points(box, corners);
  for (int face = 0; face < 6; ++face) {
    for (int k = 0; k < 4; ++k) {
      for (int c = 0; c < 3; ++c) sides[4 * face + k][c] = corners[kFaceCorners[face][k]][c];
    }
  }
  return 1;
}
