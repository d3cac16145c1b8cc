// Number comparison and rounding, hexadecimal reading, colour-space conversion and random choice.
#include "nkt/diagnostics.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

bool NKTIsEqual(double a, double b) { return std::fabs(a - b) < 1e-10; }
bool NKTIsEqual(float a, float b) { return std::fabs(a - b) < 1e-6f; }

int NKTRound(double x) { return x > 0 ? int(x + 0.5) : int(x - 0.5); }

int NKTHexToInt(const CNKTString& hex) {
  int result = 0;
  for (const char* p = hex.Ansi(); *p; ++p) {
    int d = std::toupper(static_cast<unsigned char>(*p)) - '0';
    if (d > 16) d -= 7;
    // Unsigned arithmetic: long or stray texts wrap as the platform's did instead of overflowing.
    result = int(unsigned(result) * 16u + unsigned(d));
  }
  return result;
}

bool NKTHSVToRGB(double& h_r, double& s_g, double& v_b) {
  const double h = h_r, s = s_g, v = v_b;
  if (s == 0) {
    h_r = s_g = v_b = v;
    return true;
  }
  const double x = h * 0.01666666666666;
  const double i = std::floor(x);
  const double f = x - i;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (int(i)) {
    case 0: h_r = v, s_g = t, v_b = p; break;
    case 1: h_r = q, s_g = v, v_b = p; break;
    case 2: h_r = p, s_g = v, v_b = t; break;
    case 3: h_r = p, s_g = q, v_b = v; break;
    case 4: h_r = t, s_g = p, v_b = v; break;
    case 5: h_r = v, s_g = p, v_b = q; break;
    default: break;  // a hue outside 0..360 leaves the triple as it was
  }
  return true;
}

bool NKTRGBToHSV(double& r_h, double& g_s, double& b_v) {
  const double r = r_h, g = g_s, b = b_v;
  const double mx = std::fmax(r, std::fmax(g, b));
  const double mn = std::fmin(r, std::fmin(g, b));
  const double delta = mx - mn;
  const double s = mx != 0 ? delta / mx : 0;
  double h = 0;
  if (s != 0) {
    if (r == mx) h = (g - b) / delta;
    else if (g == mx) h = 2 + (b - r) / delta;
    else h = 4 + (r - g) / delta;
    h *= 60;
    if (h < 0) h += 360;
  }
  if (h < 0) h = 0;
  if (h > 359.9999) h = 359.9999;
  r_h = h, g_s = s, b_v = mx;
  return true;
}

bool NKTRandomOneIn(int n) {
  // One seeding per process, shared with the string's random text: whichever runs first seeds.
  NKTSeedRandomOnce();
  return crt_rand() < CRT_RAND_MAX / n;
}

int NKTDistanceSquared(const POINT& a, const POINT& b) {
  const long long dx = (long long)a.x - b.x, dy = (long long)a.y - b.y;
  return int(dx * dx + dy * dy);
}

double NKTStringToDouble(const CNKTString& text) { return std::atof(text.Ansi()); }

void NKTComputeStride(BITMAP& header) {
  header.bmWidthBytes = LONG((LONGLONG(header.bmBitsPixel) * header.bmWidth + 31) / 32 * 4);
}
