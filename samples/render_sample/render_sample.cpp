// orvista_sample: a small render host. It starts the core the way a host does (its own module
// exports the host callbacks the core binds by name), fills a document with a built-in scene of
// meshes, materials and lights, builds the acceleration grid, ray traces a camera view on every
// processor while printing the progress, and writes the image in every format the core writes.
//
//   orvista_sample [--size WIDTHxHEIGHT] [--quality 1..5] [--out FOLDER]
//
// The images go to FOLDER (default: "orvista-sample" in the current folder) as render.jpg,
// render.tga, render.bmp, render.tif and render.tiff.
#include <windows.h>
#include <win32/paths.h>
#include <win32/text.h>

#include "ov3/camera.h"
#include "ov3/core.h"
#include "ov3/document.h"
#include "ov3/host_callbacks.h"
#include "ov3/image_file.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"
#include "../common/sample_render.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr double kPi = 3.14159265358979323846;

_OV3_DOCUMENT* g_document = nullptr;  // the one open document
std::atomic<int> g_last_percent{-1};
std::atomic<int> g_end_stage{0};

std::string narrow(const WCHAR* text) { return text ? utf16_to_utf8(text) : std::string(); }

}  // namespace

// ---- The host callbacks the core binds by name ------------------------------------------------------

// kind 1: the ray trace's stages and fractions; other kinds: the grid build and other long jobs.
SAMPLE_EXPORT int host_progress(int kind, _OV3_DOCUMENT* document, _OV3_RENDER_VIEW* view, int stage, float fraction, int zero) {
  if (kind == 1) {
    switch (stage) {
      case OV3_STAGE_PROGRESS: {
        const int percent = static_cast<int>(fraction * 100.0);
        if (percent / 5 != g_last_percent.load() / 5) {
          g_last_percent = percent;
          std::printf("  %3d%%\n", percent);
          std::fflush(stdout);
        }
        break;
      }
      case OV3_STAGE_PREPASS_DONE: std::printf("  pre-pass done, exposure set\n"); break;
      case OV3_STAGE_FIRST_PASS: std::printf("  pass 1 (4 x 4)\n"); break;
      case OV3_STAGE_FIRST_PASS_DONE: std::printf("  pass 2 (2 x 2)\n"); break;
      case OV3_STAGE_LAST_PASS: std::printf("  pass 3 (adaptive)\n"); break;
      case OV3_STAGE_FINISHED:
      case OV3_STAGE_PAUSED:
        g_end_stage = stage;
        break;
      default: break;
    }
    std::fflush(stdout);
  } else if (stage == 102) {
    std::printf("  acceleration grid built\n");
    std::fflush(stdout);
  }
  return 1;
}

SAMPLE_EXPORT _OV3_DOCUMENT* host_get_current_doc(void) { return g_document; }

SAMPLE_EXPORT int host_status_message(const WCHAR* text) {
  if (text && *text) std::printf("[%s]\n", narrow(text).c_str());
  std::fflush(stdout);
  return 1;
}

namespace {

struct Options {
  int width = 640;
  int height = 480;
  int quality = 3;
  std::string out = "orvista-sample";
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--size") {
      const char* v = value();
      if (!v || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16 ||
          o.width > 8192 || o.height > 8192)
        return false;
    } else if (a == "--quality") {
      const char* v = value();
      if (!v) return false;
      o.quality = std::atoi(v);
      if (o.quality < 1 || o.quality > 5) return false;
    } else if (a == "--out") {
      const char* v = value();
      if (!v) return false;
      o.out = v;
    } else {
      return false;
    }
  }
  return true;
}

// The document's materials: each mesh points at one entry of the document's list.
struct Materials {
  _OV3_DOCUMENT* doc;

  _OV3_MATERIAL_REF* add(_OV3_MATERIAL* material) {
    auto* ref = static_cast<_OV3_MATERIAL_REF*>(ov_calloc(1, sizeof(_OV3_MATERIAL_REF)));  // the document frees it
    ref->material = material;
    ref->next = doc->materials;
    doc->materials = ref;
    return ref;
  }
};

// A matte material of a display-space colour.
_OV3_MATERIAL* matte(float r, float g, float b) {
  float rgb[3] = {r, g, b};
  return ov_build_matte_material(rgb);
}

// A simple material with a specular share (0..1) and a transparency, its derived values kept
// consistent the way the material editor keeps them.
_OV3_MATERIAL* shiny(float r, float g, float b, float specular, float transparency, float ior) {
  _OV3_MATERIAL* m = new_simple_material();
  if (!m) return nullptr;
  float rgb[3] = {r, g, b};
  ov_degamma_color(rgb);
  for (int c = 0; c < 3; ++c) {
    m->Color[c] = rgb[c];
    m->TransparentColor[c] = 1.0f;
    m->TranslucentColor[c] = rgb[c];
  }
  m->SpecularShare = specular * specular;
  m->DiffuseShare = 1.0f - m->SpecularShare;
  m->Transparency = transparency;
  m->Opacity = 1.0f - transparency;
  m->SpecularReflectance = m->SpecularShare * m->Opacity;
  m->DiffuseReflectance = m->DiffuseShare * m->Opacity;
  m->TransparentFinish = 0.0f;
  m->ClearShare = 1.0f;
  m->SpecularTransmission = transparency * m->ClearShare;
  m->DiffuseTransmission = transparency * m->TransparentFinish;
  m->HighlightExponent = m->SpecularShare * 300.0f + 1.0f;
  m->IOR = ior;
  ov_make_average_surface(m);
  return m;
}

// A mesh handed to the core the way a host hands its drawing's faceted entities.
struct MeshBuilder {
  std::vector<double> vertices;
  std::vector<std::vector<int>> polygons;

  int vertex(double x, double y, double z) {
    vertices.insert(vertices.end(), {x, y, z});
    return static_cast<int>(vertices.size() / 3 - 1);
  }
  void polygon(std::vector<int> indices) { polygons.push_back(std::move(indices)); }

  bool add_to(_OV3_DOCUMENT* doc, _OV3_MATERIAL_REF* material) {
    const size_t n = polygons.size();
    std::vector<_OV3_MESH_POLYGON> polys(n);
    std::vector<_OV3_MESH_POLYGON_NODE> nodes(n);
    for (size_t i = 0; i < n; ++i) {
      polys[i] = {0, static_cast<int>(polygons[i].size()), polygons[i].data(), 0, static_cast<int>(i)};
      nodes[i] = {i + 1 < n ? &nodes[i + 1] : nullptr, {0, 0, 0}, &polys[i]};
    }
    auto mesh = std::make_unique<_OV3_MESH_DESC>();
    std::memset(mesh.get(), 0, sizeof(_OV3_MESH_DESC));
    mesh->vertex_count = static_cast<int>(vertices.size() / 3);
    mesh->vertices = vertices.data();
    mesh->polygons = n ? &nodes[0] : nullptr;
    mesh->properties.break_angle = -1.0;  // the document's smoothing limit
    _OV3_ENTITY e{};
    e.properties = &mesh->properties;
    e.material = material;
    e.target = &doc->group_a.prims;
    e.memory = doc->group_a.memory;
    e.prim_counter = &doc->group_a.prim_count;
    e.counters = doc->group_a.counters;
    e.mesh = mesh.get();
    e.bounds = doc->box;
    e.area_total = &doc->area_a;
    return ov_create_mesh(doc, &e) == 1;
  }
};

// An axis-aligned box of quads, outward faces.
MeshBuilder box(double x0, double y0, double z0, double x1, double y1, double z1) {
  MeshBuilder m;
  const double xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
  int v[8];
  for (int i = 0; i < 8; ++i) v[i] = m.vertex(xs[i & 1], ys[(i >> 1) & 1], zs[(i >> 2) & 1]);
  m.polygon({v[0], v[2], v[3], v[1]});  // bottom
  m.polygon({v[4], v[5], v[7], v[6]});  // top
  m.polygon({v[0], v[1], v[5], v[4]});  // front (-y)
  m.polygon({v[2], v[6], v[7], v[3]});  // back (+y)
  m.polygon({v[0], v[4], v[6], v[2]});  // left (-x)
  m.polygon({v[1], v[3], v[7], v[5]});  // right (+x)
  return m;
}

// A UV sphere; its corners share smoothed normals across the small angles between its facets.
MeshBuilder sphere(double cx, double cy, double cz, double r, int rings, int segments) {
  MeshBuilder m;
  const int south = m.vertex(cx, cy, cz - r);
  std::vector<int> ring_start;
  for (int i = 1; i < rings; ++i) {
    const double phi = -kPi / 2 + kPi * i / rings;
    ring_start.push_back(static_cast<int>(m.vertices.size() / 3));
    for (int j = 0; j < segments; ++j) {
      const double theta = 2 * kPi * j / segments;
      m.vertex(cx + r * std::cos(phi) * std::cos(theta), cy + r * std::cos(phi) * std::sin(theta),
               cz + r * std::sin(phi));
    }
  }
  const int north = m.vertex(cx, cy, cz + r);
  for (int j = 0; j < segments; ++j) {
    const int j1 = (j + 1) % segments;
    m.polygon({south, ring_start[0] + j1, ring_start[0] + j});
    m.polygon({north, ring_start.back() + j, ring_start.back() + j1});
  }
  for (size_t i = 0; i + 1 < ring_start.size(); ++i)
    for (int j = 0; j < segments; ++j) {
      const int j1 = (j + 1) % segments;
      m.polygon({ring_start[i] + j, ring_start[i] + j1, ring_start[i + 1] + j1, ring_start[i + 1] + j});
    }
  return m;
}

// A point light with an intensity in candela and a colour temperature.
bool add_point_light(_OV3_DOCUMENT* doc, double x, double y, double z, float candela, float kelvin) {
  _OV3_LIGHT desc;
  std::memset(&desc, 0, sizeof desc);
  desc.Flags = 0x10 | 0x20;
  desc.Type = OV3_LIGHT_SPHERICAL;
  desc.Location[0] = x, desc.Location[1] = y, desc.Location[2] = z;
  desc.AxisX[0] = 1, desc.AxisY[1] = 1, desc.AxisZ[2] = 1;
  desc.Radius = 0.05;
  desc.FalloffExponent = 2.0;  // inverse square
  desc.BrightnessType = 3;
  desc.Intensity = candela;
  desc.Rheostat = 1.0f;
  desc.LampColor = kelvin;
  desc.Color[0] = desc.Color[1] = desc.Color[2] = 1.0f;
  desc.Distribution = OV3_DISTRIBUTION_ISOTROPIC;
  desc.ShadowSamples = 1;
  desc.ShadowDarkness = 0.8;  // the lamps' shadows keep a fifth of their light
  desc.Accuracy = 1.0;
  u16cpy(desc.Name, u"Lamp");
  _OV3_LIGHT* light = ov_create_light(&desc, doc->sunsky);
  if (!light) return false;
  if (ov_insert_light_source_ex(&doc->lights, light, doc) < 0) {
    ov_light_free(light);
    return false;
  }
  ++doc->light_count;
  return true;
}

bool build_scene(_OV3_DOCUMENT* doc) {
  Materials mats{doc};
  _OV3_MATERIAL_REF* floor = mats.add(matte(0.75f, 0.72f, 0.68f));
  _OV3_MATERIAL_REF* wall = mats.add(matte(0.85f, 0.85f, 0.88f));
  _OV3_MATERIAL_REF* red = mats.add(shiny(0.8f, 0.15f, 0.12f, 0.35f, 0.0f, 1.0f));
  _OV3_MATERIAL_REF* blue = mats.add(matte(0.2f, 0.3f, 0.7f));
  _OV3_MATERIAL_REF* glass = mats.add(shiny(0.95f, 0.97f, 1.0f, 0.2f, 0.85f, 1.5f));
  for (_OV3_MATERIAL_REF* r = doc->materials; r; r = r->next)
    if (!r->material) return false;

  for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
  MeshBuilder ground;
  ground.polygon({ground.vertex(-6, -6, 0), ground.vertex(6, -6, 0), ground.vertex(6, 6, 0), ground.vertex(-6, 6, 0)});
  MeshBuilder back;
  back.polygon({back.vertex(-6, 4, 0), back.vertex(6, 4, 0), back.vertex(6, 4, 5), back.vertex(-6, 4, 5)});
  return ground.add_to(doc, floor) && back.add_to(doc, wall) && sphere(-1.2, 0.5, 1.0, 1.0, 24, 48).add_to(doc, red) &&
         box(0.8, -0.2, 0.0, 2.4, 1.4, 1.6).add_to(doc, blue) && box(-0.4, -2.2, 0.0, 0.6, -2.1, 1.2).add_to(doc, glass) &&
         add_point_light(doc, 1.5, -3.0, 4.5, 60.0f, 3200.0f) && add_point_light(doc, -3.5, -1.0, 3.0, 25.0f, 5000.0f);
}

bool write_images(_OV3_RENDER_VIEW* view, const std::filesystem::path& folder, const Options& o) {
  bool ok = true;
  for (const char* ext : {"jpg", "tga", "bmp", "tif", "tiff"})
    ok = sample::write_image(view, folder / (std::string("render.") + ext), o.width, o.height) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--size WIDTHxHEIGHT] [--quality 1..5] [--out FOLDER]\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(o.out);
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(), ec.message().c_str());
    return 1;
  }

  // The core's home is the installation tree beside this program's folder (bin/../orvista).
  WCHAR program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::filesystem::path home = std::filesystem::path(ovw_host_path(program)).parent_path().parent_path() / "orvista";
  const std::u16string home_dir = ovw_windows_path(home.string()) + u"\\";
  if (!ov_init_ex(home_dir.c_str(), home_dir.c_str(), nullptr, GetModuleHandleW(nullptr), nullptr, nullptr, nullptr,
                  OV3_INIT_TOOLKIT)) {
    std::fprintf(stderr, "the rendering core could not start\n");
    return 1;
  }
  ov_enable_hostfuncs(1);  // progress and status go to this program's callbacks

  _OV3_DOCUMENT* doc = ov_open_document();
  if (!doc) {
    std::fprintf(stderr, "no memory for a document\n");
    return 1;
  }
  g_document = doc;
  doc->quality = o.quality;
  doc->reflection_bounces = 3;
  doc->refraction_bounces = 3;
  doc->sensitivity = 0.9;
  doc->raytrace_ambient = 0.8;
  doc->jitter = 0.5;
  doc->image_width = o.width;
  doc->image_height = o.height;
  std::printf("building the scene\n");
  if (!build_scene(doc)) {
    std::fprintf(stderr, "the scene could not be built\n");
    return 1;
  }
  std::printf("  %d triangles, %d lights\n", doc->group_a.prim_count, doc->light_count);
  if (!ov_build_voxel_grid(doc)) {
    std::fprintf(stderr, "the voxel grid could not be built\n");
    return 1;
  }

  _OV3_RENDER_VIEW* view = &doc->views[2];
  ov_init_view(doc, view, nullptr);
  const double eye[3] = {0.5, -8.0, 2.6}, target[3] = {0.0, 0.5, 0.9};
  sample::aim_view(view, eye, target, 35.0, o.width, o.height);
  std::string why;
  if (!sample::trace_view(doc, view, why) || g_end_stage != OV3_STAGE_FINISHED) {
    std::fprintf(stderr, "%s\n", why.empty() ? "the ray trace ended early" : why.c_str());
    return 1;
  }

  const bool written = write_images(view, folder, o);
  std::printf("images in %s\n", folder.string().c_str());
  g_document = nullptr;
  ov_free_raytrace_buffer(view);
  ov_term_view(view);
  ov_close_document(doc);
  ov_term();
  return written ? 0 : 1;
}
