// The dome of lights: placing and naming its two sets, colouring the main set from a picture, and
// aiming, colouring and powering both sets from a panorama held in a view's image.
#include "ov3objects/light_dome.h"

#include "ov3/bitmap.h"
#include "ov3/camera.h"
#include "ov3/environment.h"
#include "ov3/geometry_utils.h"
#include "ov3/image_file.h"
#include "ov3/light.h"
#include "ov3objects/image_map.h"
#include "ov3objects/light.h"
#include "ov3objects/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kHalfPi = 1.57079632675;

// A count of at least 1 keeps the divisions by Horz() and Vert() defined. Asking for 0 gives 1,
// and asking for 50 gives 32.
int clamp_count(int count) { return std::clamp(count, 1, 32); }

_OV3_LIGHT* record(COv3Light* light) { return static_cast<_OV3_LIGHT*>(light->Data()); }

// The range of array indices and the counts of one set.
struct Set {
  // The main set comes first in the array and the upward set follows it. With 8 by 3 main lights
  // and 4 by 2 upward ones, the main set fills indices 0 to 23 and the upward set 24 to 31.
  int first, around, up;
};

}  // namespace

COv3LightDome::COv3LightDome(COv3Doc*) {}

int COv3LightDome::SetName(const WCHAR* name) {
  lstrcpynW(name_, name ? name : u"", 257);
  return 1;
}
int COv3LightDome::Name(WCHAR* name) {
  lstrcpynW(name, name_, 257);
  return 1;
}
int COv3LightDome::SetHorz(int count) {
  horz_ = clamp_count(count);
  return 1;
}
int COv3LightDome::Horz() { return horz_; }
int COv3LightDome::SetVert(int count) {
  vert_ = clamp_count(count);
  return 1;
}
int COv3LightDome::Vert() { return vert_; }
int COv3LightDome::SetUpHorz(int count) {
  up_horz_ = clamp_count(count);
  return 1;
}
int COv3LightDome::UpHorz() { return up_horz_; }
int COv3LightDome::SetUpVert(int count) {
  up_vert_ = clamp_count(count);
  return 1;
}
int COv3LightDome::UpVert() { return up_vert_; }

int COv3LightDome::SetLightArray(COv3Light** lights) {
  // The pointer itself is kept and the array is not copied, so the array must stay alive for as
  // long as the dome works on it.
  lights_ = lights;
  return 1;
}
COv3Light** COv3LightDome::LightArray() { return lights_; }

// Every operation writes the lights' parallel-light fields directly: anything else in the array
// would be written as if it were one, so the whole array is checked before any light changes.
bool COv3LightDome::ArrayUsable() {
  COv3Light** lights = LightArray();
  if (!lights) return false;
  for (int i = 0, n = ArrayCount(); i < n; ++i)
    if (!lights[i] || !lights[i]->Data() || lights[i]->Type() != OV3_KIND_PARALLEL) return false;
  return true;
}

int COv3LightDome::PositionLights() {
  if (!ArrayUsable()) return 0;
  PositionLightsI(0);
  PositionLightsI(1);
  return 1;
}

int COv3LightDome::NameLights() {
  if (!ArrayUsable()) return 0;
  NameLightsI(0);
  NameLightsI(1);
  return 1;
}

int COv3LightDome::PositionLightsI(int upward) {
  const Set s = upward ? Set{Horz() * Vert(), UpHorz(), UpVert()} : Set{0, Horz(), Vert()};
  if (s.around < 1 || s.up < 1 || !ArrayUsable()) return 0;
  COv3Light** lights = LightArray();
  // A lone light goes straight overhead, or straight below for the upward set. The grid rule would
  // put it at an altitude of 45 degrees instead.
  if (s.around == 1 && s.up == 1) {
    _OV3_LIGHT* l = record(lights[s.first]);
    l->Azimuth = 0.0;
    l->Altitude = upward ? -kHalfPi : kHalfPi;
    l->AxisZ[0] = 0.0;
    l->AxisZ[1] = 0.0;
    l->AxisZ[2] = upward ? 1.0 : -1.0;
    return 1;
  }
  const double step_around = kTwoPi / s.around, step_up = kHalfPi / s.up;
  int index = s.first;
  for (int j = 0; j < s.around; ++j)
    for (int k = 0; k < s.up; ++k) {
      _OV3_LIGHT* l = record(lights[index++]);
      // Lights sit at the centres of equal cells. With 8 around and 3 up the cells are 45 by 30
      // degrees, so the first light is at azimuth 22.5 and altitude 15, and the last at 337.5 and
      // 75.
      const double azimuth = (j + 0.5) * step_around, altitude = (k + 0.5) * step_up;
      ov_sun_angles_to_vector(azimuth, altitude, 0.0, l->AxisZ);
      ov_make_axes(l->AxisZ, l->AxisX, l->AxisY, 0.0001);
      l->Azimuth = azimuth;
      l->Altitude = altitude;
      if (upward) {
        // The upward set mirrors the main layout in the horizontal plane: the azimuth stays, while
        // the altitude and the vertical component change sign.
        l->Altitude = -l->Altitude;
        l->AxisZ[2] = -l->AxisZ[2];
      }
    }
  return 1;
}

int COv3LightDome::NameLightsI(int upward) {
  const Set s = upward ? Set{Horz() * Vert(), UpHorz(), UpVert()} : Set{0, Horz(), Vert()};
  if (s.around < 1 || s.up < 1 || !ArrayUsable()) return 0;
  COv3Light** lights = LightArray();
  // Indices run in the same order as in PositionLightsI, altitude fastest, so the numbers in a
  // name give the light's place in the grid.
  int index = s.first;
  for (int j = 0; j < s.around; ++j)
    for (int k = 0; k < s.up; ++k) {
      WCHAR name[300];
      // For a dome named Sky, the light at j = 2 and k = 0 becomes Sky_02:00, or Sky_U_02:00 in
      // the upward set.
      u16snprintf(name, 300, upward ? u"%s_U_%.2i:%.2i" : u"%s_%.2i:%.2i", name_, j, k);
      lights[index++]->SetName(name);
    }
  return 1;
}

int COv3LightDome::SetColorFromImageMap(COv3ImageMap* map, double fraction) {
  if (!map || !ArrayUsable()) return 0;
  _OV3_IMAGE_FILE request;
  std::memset(&request, 0, sizeof request);
  map->FileName(request.path);
  _OV3_BITMAP* bitmap = request.path[0] ? ov_read_bitmap(&request, nullptr) : nullptr;
  if (!bitmap) return 0;
  const int width = bitmap->width, height = bitmap->height, bpp = bitmap->bytes_per_pixel;
  // The window is a fraction of the picture's size: 0.1 of 1000 columns is 100. One that rounds
  // down to zero pixels leaves the light black.
  const int wx = static_cast<int>(width * fraction), wy = static_cast<int>(fraction * height);
  COv3Light** lights = LightArray();
  for (int i = 0, n = Horz() * Vert(); i < n; ++i) {
    const _OV3_LIGHT* l = record(lights[i]);
    const int cx = static_cast<int>(l->Azimuth / kTwoPi * width);
    // Azimuth spans the full width, and altitude from 0 to a quarter turn spans the full height,
    // so the lights must have been positioned first. A light straight overhead gets cy equal to
    // height, and the rows of its window past the picture are skipped.
    const int cy = static_cast<int>(l->Altitude / kHalfPi * height);
    double sum[3] = {0.0, 0.0, 0.0};
    long long counted = 0;
    for (int y = cy - wy / 2; y < cy - wy / 2 + wy; ++y) {
      if (y < 0 || y >= height) continue;  // rows above and below the picture are skipped
      for (int x = cx - wx / 2; x < cx - wx / 2 + wx; ++x) {
        // The remainder of a negative number is not positive in C++, hence the second step: column
        // -3 of 100 becomes 97.
        const int column = ((x % width) + width) % width;  // columns wrap around the picture
        const BYTE* p = bitmap->pixels + (static_cast<size_t>(y) * width + column) * bpp;
        // A one-byte picture supplies the same grey to all three channels.
        for (int c = 0; c < 3; ++c) sum[c] += (bpp == 1 ? p[0] : p[c]) / 255.0;
        ++counted;
      }
    }
    float average[3] = {0.0f, 0.0f, 0.0f};
    if (counted)
      for (int c = 0; c < 3; ++c) average[c] = static_cast<float>(sum[c] / counted);
    lights[i]->SetColorFilter(average);
  }
  ov_free_bitmap(bitmap);
  return 1;
}

namespace {

// The window's samples in order (across outer, up inner), each with its wrapped azimuth, folded
// altitude, direction towards the sky and summed colour; only pixels the view answers count.
template <typename Visit>
void sample_window(COv3View* view, double north, double azimuth, double altitude, double width, double height,
                   int samplesX, int samplesY, Visit visit) {
  if (!view || samplesX < 1 || samplesY < 1) return;
  int rx = 0, ry = 0;
  view->Resolution(rx, ry);
  const bool angular = view->Projection() == 6;
  const double across = width / samplesX, up = height / samplesY;
  for (int i = 0; i < samplesX; ++i)
    for (int j = 0; j < samplesY; ++j) {
      // Samples start at the window's lower edges and stop one step short of the upper ones. A
      // width of 0.4 about azimuth 1.0 in 4 samples gives 0.8, 0.9, 1.0 and 1.1.
      double a = azimuth - width / 2 + i * across, h = altitude - height / 2 + j * up;
      if (a < 0.0) a += kTwoPi;
      if (a > kTwoPi) a -= kTwoPi;
      if (h > kHalfPi) h = kPi - h;
      if (h < -kHalfPi) h = h + kPi;
      double direction[3];
      ov_sun_angles_to_vector(a, h, north, direction);
      for (double& d : direction) d = -d;
      float px = 0.0f, py = 0.0f;
      if (angular)
        ov_hdri_vector_to_pixels(direction, float(rx), float(ry), &px, &py);
      else
        ov_equirectangular_vector_to_pixels(direction, float(rx), float(ry), &px, &py);
      float first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
      if (view->GetImagePixel(static_cast<int>(px + 0.5f), static_cast<int>(py + 0.5f), nullptr, nullptr, first,
                              second, nullptr, nullptr) <= 0)
        continue;
      const float colour[3] = {first[0] + second[0], first[1] + second[1], first[2] + second[2]};
      visit(a, h, direction, colour);
    }
}

}  // namespace

int COv3LightDome::GetLuminanceMapAverageIntensity(COv3View* view, double azimuth, double altitude, double width,
                                                   double height, int samplesX, int samplesY, float rgb[3]) {
  double sum[3] = {0.0, 0.0, 0.0};
  int counted = 0;
  sample_window(view, north_, azimuth, altitude, width, height, samplesX, samplesY,
                [&](double, double, const double*, const float* colour) {
                  for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                  ++counted;
                });
  // Dividing by the samples that answered, not by the number asked for, keeps missing pixels from
  // darkening the average.
  for (int c = 0; c < 3; ++c) rgb[c] = counted ? static_cast<float>(sum[c] / counted) : 0.0f;
  return 1;
}

int COv3LightDome::GetLuminanceMapMaxIntensityDirection(COv3View* view, double azimuth, double altitude,
                                                        double width, double height, int samplesX, int samplesY,
                                                        double direction[3], double& bestAzimuth,
                                                        double& bestAltitude) {
  // Starting at zero with a strict comparison means black samples are not chosen, and the first of
  // equally bright samples wins.
  double best = 0.0;
  bool found = false;
  sample_window(view, north_, azimuth, altitude, width, height, samplesX, samplesY,
                [&](double a, double h, const double* d, const float* colour) {
                  const double luminance = 0.3 * colour[0] + 0.6 * colour[1] + 0.1 * colour[2];
                  if (luminance > best) {
                    best = luminance;
                    found = true;
                    bestAzimuth = a;
                    bestAltitude = h;
                    std::memcpy(direction, d, 3 * sizeof(double));
                  }
                });
  if (!found) {
    // The window's centre, pointing towards the sky like every found direction.
    bestAzimuth = azimuth;
    bestAltitude = altitude;
    ov_sun_angles_to_vector(azimuth, altitude, 0.0, direction);
    for (int c = 0; c < 3; ++c) direction[c] = -direction[c];
  }
  return 1;
}

float COv3LightDome::SetLuminanceFromView(COv3View* view, double upperScale, double lowerScale, double windowWidth,
                                          double windowHeight, int samplesX, int samplesY) {
  if (!view || !ArrayUsable()) return 0.0f;
  COv3Light** lights = LightArray();
  // The search covers three quarters of a main-set cell: 8 lights around give 45-degree cells and
  // a width of 33.75 degrees.
  const double search_width = kTwoPi / Horz() * 0.75, search_height = kHalfPi / Vert() * 0.75;
  float main_factor = 0.0f;
  for (int upward = 0; upward < 2; ++upward) {
    const int first = upward ? Horz() * Vert() : 0;
    const int count = upward ? UpHorz() * UpVert() : Horz() * Vert();
    const double scale = upward ? lowerScale : upperScale;
    double total = 0.0;
    // The raw strengths are kept because the factor that scales them is not known until the whole
    // set has been summed.
    std::vector<float> strengths(static_cast<size_t>(count), 0.0f);
    for (int i = first; i < first + count; ++i) {
      _OV3_LIGHT* l = record(lights[i]);
      double direction[3], azimuth = 0.0, altitude = 0.0;
      // The search starts from the light's present angles, which are then overwritten, so a second
      // call begins where the first ended unless PositionLights is called in between.
      GetLuminanceMapMaxIntensityDirection(view, l->Azimuth, l->Altitude, search_width, search_height, samplesX,
                                           samplesY, direction, azimuth, altitude);
      l->Azimuth = azimuth;
      l->Altitude = altitude;
      std::memcpy(l->AxisZ, direction, sizeof direction);
      ov_make_axes(l->AxisZ, l->AxisX, l->AxisY, 0.0001);
      float rgb[3];
      GetLuminanceMapAverageIntensity(view, azimuth, altitude, windowWidth, windowHeight, samplesX, samplesY, rgb);
      const float m = std::max({rgb[0], rgb[1], rgb[2]});
      float filter[3] = {0.0f, 0.0f, 0.0f};
      float strength = 0.0f;
      if (m > 1e-10f) {
        for (int c = 0; c < 3; ++c) {
          // Colour and brightness are separated here: the strongest channel becomes 1, and m goes
          // into the strength. A ratio of 0.25 gives a filter value of 0.5 after the square root.
          const float v = rgb[c] / m;
          filter[c] = std::sqrt(v < 0.0001f ? 0.0f : v);
        }
        // The sine weights a light by its height, so one at 30 degrees counts half and one on the
        // horizon nothing; fabs covers negative altitudes.
        strength = static_cast<float>(std::fabs(std::sin(altitude)) * scale * kPi * m);
        total += strength;
      }
      lights[i]->SetColorFilter(filter);
      lights[i]->SetDirectNormalIlluminance(strength);
      strengths[static_cast<size_t>(i - first)] = strength;
    }
    // A set whose samples were all black has nothing to normalise: its lights stay dark.
    if (total <= 0.0) continue;
    const double wanted = upward ? 1000.0 : 10000.0;
    // Strengths of 100, 300 and 400 sum to 800, so the main set's factor is 12.5 and its lights
    // get 1250, 3750 and 5000. The scale multiplies every strength in a set alike and so cancels
    // out here, while upperScale still shows in the returned factor.
    const double factor = wanted / total;
    for (int i = first; i < first + count; ++i)
      lights[i]->SetDirectNormalIlluminance(static_cast<float>(strengths[static_cast<size_t>(i - first)] * factor));
    // The result describes the main set alone and stays 0 when that set was black.
    if (!upward) main_factor = static_cast<float>(factor);
  }
  return main_factor;
}
