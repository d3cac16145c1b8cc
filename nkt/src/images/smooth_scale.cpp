// The library's own scaler: area-weighted shrinking and bilinear-like enlarging of 24-bit rows with
// 12-bit fixed-point weights.
//
// A destination pixel's weights are meant to total 4096 x 4096, but the integer divisions of the
// table can leave them a little short (3 source pixels into 2 give 4095 each), which would make a
// flat 255 come out 254. So every destination byte is its weighted sum divided by the weight it
// actually received; where the weights are whole this is the plain shift by 24.
#include "nkt/bitmap.h"

#include <ov_image_limits.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Rows are padded to four bytes as in a DIB: 5 pixels take 15 bytes and occupy 16.
size_t row_bytes24(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

// A pixel that received no weight becomes 0 instead of causing a division by zero.
BYTE share_of(int64_t sum, int64_t weight) { return weight > 0 ? BYTE(sum / weight) : 0; }

}  // namespace

// The positive height means bottom-up rows. NKTSmoothScaleBitmap takes its buffer sizes from
// biSizeImage, so this must agree with the row layout the two scalers use.
BITMAPINFOHEADER NKTCreateBitmapInfo24(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = width > 0 && height > 0 ? DWORD(row_bytes24(width) * size_t(height)) : 0;
  return h;
}

// Walks the L pixels of the longer side while d tracks how far the current pixel of the shorter
// side is filled, in units of 1/L. w0 is the share for the current pixel and w1 the share for the
// next. Shrinking 3 to 2 gives (2730, 0), (1365, 1365), (2730, -1), so each of the two receives
// 4095.
std::vector<NKTScaleWeight> NKTMakeScaleWeights(int L, int N, bool shrink) {
  std::vector<NKTScaleWeight> table;
  if (L <= 0 || N <= 0) return table;
  // When shrinking, a source pixel covers N/L of a destination pixel, so shares are scaled by
  // that. When enlarging, each destination pixel needs a full 4096 of its own: 2 to 3 gives (4096,
  // 0), (2048, 2048), (4096, -1).
  const int64_t norm = shrink ? (int64_t(N) * 4096) / L : 4096;
  const int64_t denominator = shrink ? L : N;
  table.resize(size_t(L));
  int64_t d = 0;
  for (NKTScaleWeight& w : table) {
    int64_t e = N + d;
    if (e > L) {
      w.w0 = int(((L - d) * 4096) / denominator);
      w.w1 = int(((e - L) * 4096) / denominator);
      e -= L;
    } else {
      w.w0 = int(norm);
      w.w1 = 0;
      if (e == L) {
        // Marks a pixel that ends exactly on a boundary: move on, but carry nothing over. The
        // scalers therefore test w1 > 0 for a share and w1 != 0 for a step; mixing up the two
        // tests would add a negative weight or miss the step.
        w.w1 = -1;
        e = 0;
      }
    }
    d = e;
  }
  return table;
}

// Each source pixel is spread over at most four destination pixels. A single row of 0, 100, 200
// shrunk to two pixels gives 33 and 166. Both buffers hold padded 24-bit rows, and equal sizes are
// accepted as a plain copy.
bool NKTShrinkPixels24(const BYTE* source, int width, int height, BYTE* dest, int newWidth, int newHeight) {
  if (!source || !dest || width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || newWidth > width ||
      newHeight > height)
    return false;
  const std::vector<NKTScaleWeight> X = NKTMakeScaleWeights(width, newWidth, true);
  const std::vector<NKTScaleWeight> Y = NKTMakeScaleWeights(height, newHeight, true);
  const size_t srcRow = row_bytes24(width), dstRow = row_bytes24(newWidth);
  // Two accumulator rows, with the weight each destination pixel has received beside its sums.
  std::vector<int64_t> current(size_t(newWidth) * 3, 0), next(size_t(newWidth) * 3, 0);
  std::vector<int64_t> currentWeight(size_t(newWidth), 0), nextWeight(size_t(newWidth), 0);
  int written = 0;
  for (int y = 0; y < height && written < newHeight; ++y) {
    const NKTScaleWeight& yw = Y[size_t(y)];
    const BYTE* s = source + srcRow * size_t(y);
    int j = 0;
    for (int x = 0; x < width && j < newWidth; ++x, s += 3) {
      const NKTScaleWeight& xw = X[size_t(x)];
      const int64_t w00 = int64_t(xw.w0) * yw.w0;
      // The bound on j + 1 keeps a share past the last column from being written outside the
      // accumulators.
      const bool nextColumn = xw.w1 > 0 && j + 1 < newWidth, nextRow = yw.w1 > 0;
      const int64_t w10 = nextColumn ? int64_t(xw.w1) * yw.w0 : 0;
      const int64_t w01 = nextRow ? int64_t(xw.w0) * yw.w1 : 0;
      const int64_t w11 = nextColumn && nextRow ? int64_t(xw.w1) * yw.w1 : 0;
      for (int c = 0; c < 3; ++c) {
        const int64_t v = s[c];
        current[size_t(j) * 3 + size_t(c)] += w00 * v;
        if (w10) current[size_t(j + 1) * 3 + size_t(c)] += w10 * v;
        if (w01) next[size_t(j) * 3 + size_t(c)] += w01 * v;
        if (w11) next[size_t(j + 1) * 3 + size_t(c)] += w11 * v;
      }
      currentWeight[size_t(j)] += w00;
      if (w10) currentWeight[size_t(j + 1)] += w10;
      if (w01) nextWeight[size_t(j)] += w01;
      if (w11) nextWeight[size_t(j + 1)] += w11;
      if (xw.w1 != 0) ++j;
    }
    // Zero means this destination row still takes in more source rows, so the sums stay in place.
    if (yw.w1 == 0) continue;
    BYTE* d = dest + dstRow * size_t(written);
    for (size_t i = 0; i < current.size(); ++i) d[i] = share_of(current[i], currentWeight[i / 3]);
    ++written;
    // The order matters: the finished row is cleared before the swap, so the shares already
    // carried into the next row become the current sums and the cleared row is ready to collect
    // new ones.
    std::fill(current.begin(), current.end(), 0);
    std::fill(currentWeight.begin(), currentWeight.end(), 0);
    current.swap(next);
    currentWeight.swap(nextWeight);
  }
  return true;
}

// The reverse of shrinking: the tables have one entry per destination pixel, and each of those
// gathers from up to four source pixels, starting at row and column.
bool NKTEnlargePixels24(const BYTE* source, int width, int height, BYTE* dest, int newWidth, int newHeight) {
  if (!source || !dest || width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || newWidth < width ||
      newHeight < height)
    return false;
  const std::vector<NKTScaleWeight> X = NKTMakeScaleWeights(newWidth, width, false);
  const std::vector<NKTScaleWeight> Y = NKTMakeScaleWeights(newHeight, height, false);
  const size_t srcRow = row_bytes24(width), dstRow = row_bytes24(newWidth);
  int row = 0;  // the source row in use: the count of source rows used up
  for (int i = 0; i < newHeight && row < height; ++i) {
    const NKTScaleWeight& yw = Y[size_t(i)];
    const BYTE* r = source + srcRow * size_t(row);
    // The last source row has none below it. Its share is then left out of both the sum and the
    // divisor, so the brightness does not drop at the edge; the right-hand column is treated the
    // same way.
    const bool below = yw.w1 > 0 && row + 1 < height;
    const BYTE* following = below ? r + srcRow : r;
    BYTE* d = dest + dstRow * size_t(i);
    int column = 0;
    for (int k = 0; k < newWidth && column < width; ++k, d += 3) {
      const NKTScaleWeight& xw = X[size_t(k)];
      const bool right = xw.w1 > 0 && column + 1 < width;
      const int64_t w00 = int64_t(xw.w0) * yw.w0;
      const int64_t w10 = right ? int64_t(xw.w1) * yw.w0 : 0;
      const int64_t w01 = below ? int64_t(xw.w0) * yw.w1 : 0;
      const int64_t w11 = right && below ? int64_t(xw.w1) * yw.w1 : 0;
      const size_t c0 = size_t(column) * 3, c1 = c0 + 3;
      for (size_t c = 0; c < 3; ++c) {
        int64_t sum = w00 * r[c0 + c];
        if (w10) sum += w10 * r[c1 + c];
        if (w01) sum += w01 * following[c0 + c];
        if (w11) sum += w11 * following[c1 + c];
        d[c] = share_of(sum, w00 + w10 + w01 + w11);
      }
      // The source column advances only once it is used up, so several destination pixels in a row
      // can read the same one.
      if (xw.w1 != 0) ++column;
    }
    if (yw.w1 != 0) ++row;
  }
  return true;
}

// Gives a new bitmap that the caller must delete, or null on failure; the source bitmap is left as
// it was.
HBITMAP NKTSmoothScaleBitmap(HBITMAP bitmap, WORD newWidth, WORD newHeight) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return nullptr;
  const int W = int(bm.bmWidth), H = int(bm.bmHeight), W2 = newWidth, H2 = newHeight;
  if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0) return nullptr;
  if ((W2 < W && H2 > H) || (W2 > W && H2 < H)) return nullptr;  // one way shrinks, the other enlarges
  if (!ov_image_size_allowed(W, H) || !ov_image_size_allowed(W2, H2)) return nullptr;

  BITMAPINFO from{}, to{};
  from.bmiHeader = NKTCreateBitmapInfo24(W, H);
  to.bmiHeader = NKTCreateBitmapInfo24(W2, H2);
  std::vector<BYTE> source, dest;
  try {
    source.resize(from.bmiHeader.biSizeImage);
    dest.resize(to.bmiHeader.biSizeImage);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP scaled = nullptr;
  // GetDIBits converts the source to 24 bits whatever its depth, so the scalers deal with one
  // layout and a fourth byte is not carried over. Anything short of all H rows counts as failure.
  if (GetDIBits(screen, bitmap, 0, UINT(H), source.data(), &from, DIB_RGB_COLORS) == H) {
    const bool done = W2 > W || H2 > H ? NKTEnlargePixels24(source.data(), W, H, dest.data(), W2, H2)
                                       : NKTShrinkPixels24(source.data(), W, H, dest.data(), W2, H2);
    // The result has the screen's format, and SetDIBits converts the 24-bit rows to it.
    if (done) scaled = CreateCompatibleBitmap(screen, W2, H2);
    if (scaled && SetDIBits(screen, scaled, 0, UINT(H2), dest.data(), &to, DIB_RGB_COLORS) != H2) {
      DeleteObject(scaled);
      scaled = nullptr;
    }
  }
  ReleaseDC(nullptr, screen);
  return scaled;
}
