// Build tool: writes the support files that the standard plant definitions name into a folder:
// the material library "PLANTS" with the default leaf material (written by the material library
// builder from a catalogue, as the shipped material libraries are), and the pictures of the
// default leaves and flower, drawn here. A picture is a cut-out: where its first channel is 0 the
// part has a hole, elsewhere it shows the part's material.
//   plant_support_writer <folder>
#include <windows.h>

#include <win32/paths.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "materials/dev_catalogues.h"
#include "ov3/image_file.h"
#include "ov3/material_library.h"
#include "ov3/sys_calls.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The plant materials: "PLANTS\\Default\Leaf" is the material every standard plant's leaves take.
const _OV3_DEV_NODE kDefaultPlantMaterials[] = {
    {u"Leaf", "col;0.30;0.52;0.17;kSr;0.06", nullptr},
    {nullptr, nullptr, nullptr},
};
const _OV3_DEV_NODE kPlantMaterials[] = {
    {u"Default", "", kDefaultPlantMaterials},
    {nullptr, nullptr, nullptr},
};

struct Rgb {
  BYTE r, g, b;
};
const Rgb kHole = {0, 0, 0};
const Rgb kLeaf = {58, 120, 36};
const Rgb kVein = {104, 164, 66};
const Rgb kPetal = {236, 214, 232};
const Rgb kHeart = {232, 184, 40};

// A picture drawn by a function of (u, v) in 0..1, v = 0 at the bottom row (where a part's stalk is).
struct Picture {
  int width, height;
  std::function<Rgb(double u, double v)> draw;
};

// The picture being written: the image writer asks its row source for rows by the request alone.
const Picture* g_drawing = nullptr;

int row_of_picture(_OV3_IMAGE_FILE* file, _OV3_ROW_REQUEST* request) {
  const Picture* p = g_drawing;
  if (!p || file->width != p->width) return 0;
  const int step = request->layout == OV3_ROW_RGBA ? 4 : 3;
  const double v = (request->row + 0.5) / p->height;
  for (int x = 0; x < p->width; ++x) {
    const Rgb c = p->draw((x + 0.5) / p->width, v);
    BYTE* out = request->buffer + static_cast<size_t>(x) * step;
    out[0] = c.r, out[1] = c.g, out[2] = c.b;
    if (step == 4) out[3] = 255;
  }
  return 1;
}

bool write_picture(const std::string& folder, const char* name, const Picture& picture) {
  _OV3_IMAGE_FILE file = {};
  if (!ov_init_bitmap_format(OV3_FORMAT_BMP, &file)) return false;
  const std::u16string path = ovw_windows_path(folder + "/" + name);
  if (path.size() >= OV3_IMAGE_PATH_CHARS) return false;
  std::copy(path.begin(), path.end(), file.path);
  file.width = picture.width;
  file.height = picture.height;
  file.row_source = row_of_picture;
  g_drawing = &picture;
  const bool written = file.writer && file.writer(&file) == 1;
  g_drawing = nullptr;
  return written;
}

// Half the width of a simple leaf at height v along it: round at the base, pointed at the tip, with
// `teeth` small teeth along each edge.
double leaf_half_width(double v, int teeth) {
  if (v <= 0.0 || v >= 1.0) return 0.0;
  const double body = std::pow(std::sin(kPi * std::pow(v, 0.8)), 0.9) * (1.0 - 0.35 * v);
  const double tooth = 1.0 - 0.12 * std::fabs(std::sin(teeth * kPi * v));
  return 0.5 * body * tooth;
}

// A leaf standing on (0.5, 0) in a frame of u across and v along it: its blade, a midrib and side
// veins running out toward the tip.
Rgb leaf_at(double u, double v, int teeth) {
  const double x = u - 0.5;
  const double half = leaf_half_width(v, teeth);
  if (std::fabs(x) >= half * 0.98) return kHole;
  if (std::fabs(x) < 0.018 && v < 0.94) return kVein;
  // Side veins leave the midrib every eighth of the length, rising toward the tip.
  const double along = v - 1.1 * std::fabs(x);
  if (along > 0.05 && std::fabs(std::fmod(along, 0.125) - 0.0625) < 0.008 && std::fabs(x) < half * 0.8) return kVein;
  return kLeaf;
}

// Rotates (u, v) about (0.5, 0) by the angle and scales it into a lobe's own frame.
void lobe_frame(double u, double v, double angle, double length, double* lu, double* lv) {
  const double x = u - 0.5, y = v;
  const double c = std::cos(angle), s = std::sin(angle);
  *lu = (c * x + s * y) / length + 0.5;
  *lv = (-s * x + c * y) / length;
}

// Three toothed lobes from one point: the middle one upright, the two side ones spread and shorter.
Rgb three_lobed_leaf_at(double u, double v) {
  const double lobes[3][2] = {{0.0, 0.98}, {0.85, 0.62}, {-0.85, 0.62}};
  for (const auto& lobe : lobes) {
    double lu, lv;
    lobe_frame(u, v + 0.02, lobe[0], lobe[1], &lu, &lv);
    if (lv > 0.0 && lv < 1.0) {
      // Each lobe is a simple leaf in its own frame, a little narrower.
      const Rgb c = leaf_at(0.5 + (lu - 0.5) * 1.4, lv, 5);
      if (c.r != 0) return c;
    }
  }
  return kHole;
}

// Five round petals about a yellow heart.
Rgb flower_at(double u, double v) {
  const double x = u - 0.5, y = v - 0.5;
  const double r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
  if (r < 0.11) return kHeart;
  const double petal = 0.47 * (0.55 + 0.45 * std::fabs(std::cos(2.5 * a)));
  return r < petal ? kPetal : kHole;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plant_support_writer <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];

  const std::u16string library = ovw_windows_path(folder + "/PLANTS.mlib");
  ov_DeleteFile(library.c_str());
  HANDLE file = ov_matfile_open(library.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "plant_support_writer: cannot create %s/PLANTS.mlib\n", folder.c_str());
    return 1;
  }
  const int materials = ov_dev_write_matlib_tree(kPlantMaterials, file);
  CloseHandle(file);
  if (materials != 1) {
    std::fprintf(stderr, "plant_support_writer: %d materials written, not 1\n", materials);
    return 1;
  }

  const struct {
    const char* name;
    Picture picture;
  } pictures[] = {
      {"leaf_simple_toothed.bmp", {64, 160, [](double u, double v) { return leaf_at(u, v, 9); }}},
      {"leaf_simple_toothed_3.bmp", {128, 128, three_lobed_leaf_at}},
      {"flower_simple_default.bmp", {128, 128, flower_at}},
  };
  for (const auto& p : pictures) {
    if (!write_picture(folder, p.name, p.picture)) {
      std::fprintf(stderr, "plant_support_writer: cannot write %s/%s\n", folder.c_str(), p.name);
      return 1;
    }
  }
  return 0;
}
