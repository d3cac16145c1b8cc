// Rotation matrices and the inversion of 4 x 4 transformations.
#include "ov3/matrix.h"

#include <cmath>
#include <utility>

// Builds the rotation part of a matrix from an axis and an angle, and inverts 4 x 4 matrices by
// Gauss-Jordan elimination with full pivoting. The two functions share no state and both treat the
// 16 numbers as four rows of four.
OV3_API void fill_rotation_matrix(const double axis[3], double angle, double m[16]) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  // The axis must have unit length. Just the 3 x 3 part is written, so the caller sets the other
  // seven entries. A quarter turn about z gives m[1] = -1 and m[4] = 1, which takes +x to +y.
  m[0] = c + t * x * x;
  m[1] = t * x * y - s * z;
  m[2] = t * z * x + s * y;
  m[4] = t * x * y + s * z;
  m[5] = c + t * y * y;
  m[6] = t * z * y - s * x;
  m[8] = t * z * x - s * y;
  m[9] = t * z * y + s * x;
  m[10] = c + t * z * z;
}

// Returns the number of pivots found: 4 means inverted, fewer means singular, with the reciprocal
// determinant left at 0. Elimination runs on copies, so inverse may be the same array as source.
OV3_API int InvertMatrix(const double source[16], double inverse[16], double* reciprocal_determinant,
                         double* smallest_pivot) {
  // Multipliers this small against the pivot change nothing representable and are skipped.
  constexpr double kNegligible = 2.220446049250313e-16;
  double a[4][4], inv[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = source[4 * r + c];
      inv[r][c] = r == c ? 1.0 : 0.0;
    }
  }
  *reciprocal_determinant = 0.0;
  *smallest_pivot = 0.0;
  int pivots = 0;
  bool odd = false;
  std::pair<int, int> column_swaps[4];
  int swap_count = 0;
  double reciprocal_product = 1.0;

  for (int k = 0; k < 4; ++k) {
    int pivot_row = k, pivot_col = k;
    double largest = 0.0;
    for (int r = k; r < 4; ++r) {
      for (int c = k; c < 4; ++c) {
        if (std::fabs(a[r][c]) > largest) largest = std::fabs(a[r][c]), pivot_row = r, pivot_col = c;
      }
    }
    if (k == 0 || largest < *smallest_pivot) *smallest_pivot = largest;
    // A remaining block of zeros ends the elimination before the division below; NaN entries never
    // compare greater, so they cannot become pivots.
    if (!(largest > 0.0)) break;

    if (pivot_row != k) {
      std::swap(a[pivot_row], a[k]);
      std::swap(inv[pivot_row], inv[k]);
      odd = !odd;
    }
    if (pivot_col != k) {
      // Unlike a row swap, this leaves inv alone, so the swap is recorded and undone on the result
      // after elimination.
      for (int r = 0; r < 4; ++r) std::swap(a[r][pivot_col], a[r][k]);
      column_swaps[swap_count++] = {k, pivot_col};
      odd = !odd;
    }

    const double pivot = a[k][k];
    const double reciprocal = 1.0 / pivot;
    for (int c = 0; c < 4; ++c) {
      a[k][c] *= reciprocal;
      inv[k][c] *= reciprocal;
    }
    reciprocal_product *= reciprocal;
    ++pivots;

    const double negligible = std::fabs(pivot) * kNegligible;
    for (int r = 0; r < 4; ++r) {
      if (r == k) continue;
      const double factor = a[r][k];
      if (!(std::fabs(factor) > negligible)) continue;
      for (int c = 0; c < 4; ++c) {
        a[r][c] -= factor * a[k][c];
        inv[r][c] -= factor * inv[k][c];
      }
    }
  }

  // The determinant is the product of the pivots, negated once per swap. Pivots 5, 4, 2 and 1 with
  // an even number of swaps give 1/40 = 0.025.
  if (pivots == 4) *reciprocal_determinant = odd ? -reciprocal_product : reciprocal_product;
  // A column swap of the source is a row swap of its inverse; undone latest first.
  while (swap_count > 0) {
    const auto [first, second] = column_swaps[--swap_count];
    std::swap(inv[first], inv[second]);
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse[4 * r + c] = inv[r][c];
  }
  return pivots;
}
