// View-dependent planes: turning toward the eye, hits on the turned rectangle, drawing, content
// objects choosing their view by the angle they are seen from, and the plane in the voxel grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lit_scene.h"
#include "core/core_state.h"
#include "ov3/memory.h"
#include "ov3/search_paths.h"
#include "ov3/ray.h"
#include "ov3/screen_frustum.h"
#include "ov3/vdplane.h"
#include "ov3/decal.h"
#include "ov3/material.h"
#include "ov_test_env.h"
#include "rpc_test_bridge.h"


namespace {

const double kUprightAxes[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // across x, up z, facing -y

struct Planes {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_ENTITY entity{};
  _OV3_RENDER_VIEW view{};
  Planes() {
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    entity.memory = doc->group_a.memory;
    entity.target = &doc->group_a.prims;
    entity.prim_counter = &doc->group_a.prim_count;
    entity.bounds = doc->box;
  }
  ~Planes() { ov_close_document(doc); }
  _OV3_VDPLANE* add(const double base[3], double width, double height, double anchor, int kind = OV3_VDPLANE_IMAGE,
                    const _OV3_VDPLANE_CONTENT* content = nullptr) {
    if (!ov_vdplane_create(doc, &entity, kind, base, width, height, kUprightAxes, anchor, content)) return nullptr;
    return reinterpret_cast<_OV3_VDPLANE*>(doc->group_a.prims);
  }
  void look_from(double x, double y, double z) {
    view.eye[0] = x, view.eye[1] = y, view.eye[2] = z;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) p->vft->prepare_view(p, &view);
  }
};

_OV3_RAY ray_from(const double from[3], const double to[3]) {
  _OV3_RAY ray{};
  double len = 0;
  for (int a = 0; a < 3; ++a) len += (to[a] - from[a]) * (to[a] - from[a]);
  len = std::sqrt(len);
  for (int a = 0; a < 3; ++a) {
    ray.origin[a] = from[a];
    ray.direction[a] = (to[a] - from[a]) / len;
  }
  ray.t = 1e12;
  ray.tmax = 1e12;
  return ray;
}

TEST(ViewDependentPlanes, TurnTowardTheEyeAboutTheirAnchor) {
  const struct {
    double anchor;
    double pivot_x;  // base at the origin, width 2
  } cases[] = {{0.0, 0.0}, {0.5, 1.0}};
  for (const auto& c : cases) {
    Planes s;
    const double base[3] = {0, 0, 0};
    _OV3_VDPLANE* p = s.add(base, 2.0, 3.0, c.anchor);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(500, p->head.vft->type);
    EXPECT_TRUE(p->flags & 0x200);
    EXPECT_FLOAT_EQ(6.0f, p->area);
    EXPECT_DOUBLE_EQ(c.pivot_x, p->pivot[0]);
    // The bounds reach |anchor| x width + half width around the pivot, 3 high.
    const double M = c.anchor * 2.0 + 1.0;
    EXPECT_DOUBLE_EQ(c.pivot_x - M, p->bounds[0]);
    EXPECT_DOUBLE_EQ(c.pivot_x + M, p->bounds[3]);
    EXPECT_DOUBLE_EQ(3.0, p->bounds[5]);
    EXPECT_EQ(1, s.doc->group_a.prim_count);

    // Seen from the east and from the north, the rectangle faces the eye and turns about the pivot:
    // with anchor 0.5 the pivot is its right-hand edge as the eye sees it.
    const double eyes[2][3] = {{20, 0, 1}, {c.pivot_x, 20, 1}};
    for (const double* eye : eyes) {
      s.look_from(eye[0], eye[1], eye[2]);
      double e[3] = {eye[0] - p->pivot[0], eye[1] - p->pivot[1], 0};
      const double len = std::hypot(e[0], e[1]);
      EXPECT_NEAR(e[0] / len, p->normal[0], 1e-12);
      EXPECT_NEAR(e[1] / len, p->normal[1], 1e-12);
      double right[3];
      for (int a = 0; a < 3; ++a) right[a] = p->corner[a] + p->span_across[a];
      const double* pivot_edge = c.anchor == 0.5 ? right : nullptr;
      if (pivot_edge) {
        EXPECT_NEAR(p->pivot[0], pivot_edge[0], 1e-12);
        EXPECT_NEAR(p->pivot[1], pivot_edge[1], 1e-12);
      }
      // A ray from the eye through the pivot's column hits at half height; one past the edge misses.
      const double mid[3] = {p->corner[0] + 0.5 * p->span_across[0], p->corner[1] + 0.5 * p->span_across[1], 1.5};
      _OV3_RAY hit = ray_from(eye, mid);
      EXPECT_EQ(1, ov_vdplane_intersect(&hit, &p->head, 0, 1e12));
      EXPECT_EQ(&p->head, hit.hit);
      EXPECT_NEAR(1.5, hit.hit_point[2], 1e-9);
      const double past[3] = {mid[0] + 1.01 * p->across[0], mid[1] + 1.01 * p->across[1], 1.5};
      _OV3_RAY miss = ray_from(eye, past);
      EXPECT_EQ(0, ov_vdplane_intersect(&miss, &p->head, 0, 1e12));
      const double above[3] = {mid[0], mid[1], 3.02};
      miss = ray_from(eye, above);
      EXPECT_EQ(0, ov_vdplane_intersect(&miss, &p->head, 0, 1e12));
    }
  }
}

TEST(ViewDependentPlanes, APlaneStraightBelowTheEyeIsNeverHit) {
  Planes s;
  const double base[3] = {0, 0, 0};
  _OV3_VDPLANE* p = s.add(base, 2.0, 2.0, 0.0);
  s.look_from(0, 0, 10);
  EXPECT_EQ(0.0, p->normal[0]);
  EXPECT_EQ(0.0, p->normal[1]);
  for (double x : {-0.5, 0.0, 0.5}) {
    const double from[3] = {x, -5, 1}, to[3] = {x, 5, 1};
    _OV3_RAY ray = ray_from(from, to);
    EXPECT_EQ(0, ov_vdplane_intersect(&ray, &p->head, 0, 1e12));
  }
}

TEST(ViewDependentPlanes, DrawsTwoTrianglesWithTheFacingNormal) {
  Planes s;
  const double base[3] = {0, 0, 0};
  _OV3_VDPLANE* p = s.add(base, 2.0, 2.0, 0.0);
  s.look_from(0, -10, 1);
  static std::vector<_OV3_DRAW_ITEM> items;
  items.clear();
  EXPECT_EQ(1, ov_vdplane_draw(&p->head, 0, 0, [](_OV3_DRAW_ITEM* d) {
              items.push_back(*d);
              return 1;
            }, 4));
  ASSERT_EQ(2u, items.size());
  double area = 0;
  for (const auto& d : items) {
    EXPECT_EQ(3, d.kind);
    EXPECT_EQ(4, d.user);
    EXPECT_NEAR(-1.0, d.vertex[0].normal[1], 1e-6);
    const double* a = d.vertex[0].position;
    const double* b = d.vertex[1].position;
    const double* c = d.vertex[2].position;
    area += 0.5 * std::fabs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]));
  }
  EXPECT_NEAR(4.0, area, 1e-6);  // the two triangles cover the 2 x 2 rectangle
}

TEST(ViewDependentPlanes, ContentObjectsShowTheViewTheyAreSeenFrom) {
  OV_TEST_IN_FRESH_PROCESS();  // the content bridge is loaded once a process
  const std::string path = std::string(ov_test_sandbox()) + "/man.rpc";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  _OV3_VDPLANE_CONTENT content{};
  lstrcpynW(content.file, ovw_windows_path(path).c_str(), 260);
  content.frame = -1;
  content.rate = 1.0;
  content.offset = 2.0;
  WCHAR found[MAX_PATH];
  ASSERT_NE(0, ov_findfile(nullptr, content.file, found));
  ov_test::stage_bridge(OV3_TEST_BRIDGE);  // 8 views of 5 frames; red = view, green = frame

  Planes s;
  s.doc->frame = 4;  // frame trunc(4 x 1 + 2) = 6, of 5 frames: 1
  const double base[3] = {0, 0, 0};
  _OV3_VDPLANE* p = s.add(base, 1.0, 2.0, 0.0, OV3_VDPLANE_CONTENT, &content);
  ASSERT_NE(nullptr, p);
  auto* image = reinterpret_cast<_OV3_VDPLANE_IMAGE*>(p->attrs);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(3, image->head.kind);
  EXPECT_EQ(3, image->bitmap.pixels[0]);  // the middle view, (8 - 1) / 2, of frame 0
  EXPECT_EQ(0, image->bitmap.pixels[1]);
  EXPECT_DOUBLE_EQ(1.0, image->tile[0]);
  EXPECT_DOUBLE_EQ(0.5, image->tile[1]);

  const struct {
    double eye[3];
    int view;
  } cases[] = {{{10, 0, 1}, 1},     // along the initial across axis
               {{0, -10, 1}, 3},    // along the initial normal
               {{-10, 0, 1}, 5},
               {{0, 10, 1}, 7}};
  for (const auto& c : cases) {
    s.look_from(c.eye[0], c.eye[1], c.eye[2]);
    EXPECT_EQ(c.view, image->bitmap.pixels[0]) << c.eye[0] << "," << c.eye[1];
    EXPECT_EQ(1, image->bitmap.pixels[1]);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(p->normal[a], image->normal[a]);
      EXPECT_EQ(p->corner[a], image->corner[a]);
    }
  }

  // A content object whose file cannot be found is not made.
  _OV3_VDPLANE_CONTENT missing = content;
  lstrcpynW(missing.file, ovw_windows_path(std::string(ov_test_sandbox()) + "/nobody.rpc").c_str(), 260);
  EXPECT_EQ(nullptr, s.add(base, 1.0, 2.0, 0.0, OV3_VDPLANE_CONTENT, &missing));
}

TEST(ViewDependentPlanes, ARayTraceTurnsThePlaneAndFindsItThroughTheGridAndTheFrustum) {
  ov_test::TraceScene scene(64, 48);
  _OV3_ENTITY entity{};
  entity.memory = scene.doc->group_a.memory;
  entity.target = &scene.doc->group_a.prims;
  entity.prim_counter = &scene.doc->group_a.prim_count;
  entity.bounds = scene.doc->box;
  // Made edge-on to the camera (facing +x): only the turn before the trace shows it.
  const double axes[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  const double base[3] = {0, 10, -1};
  ASSERT_EQ(1, ov_vdplane_create(scene.doc, &entity, OV3_VDPLANE_IMAGE, base, 2.0, 2.0, axes, 0.0, nullptr));
  ASSERT_EQ(1, ov_build_voxel_grid(scene.doc));
  // The frustum enters the plane by its bounds, which hold every way it can turn.
  ASSERT_EQ(1, ov_build_screen_frustum(scene.doc, scene.view));
  EXPECT_EQ(1, ov_frustum_enabled(scene.doc, scene.view, scene.doc->group_a.prims));
  scene.doc->raytrace_flags = 0x10000;  // the distance plane
  ASSERT_EQ(1, scene.render());
  const _OV3_IMAGE_BUFFER* image = scene.view->image;
  ASSERT_NE(nullptr, image->distances);
  auto distance = [&](int x, int y) { return image->distances[y * image->plane_row_length + x]; };
  EXPECT_NEAR(10.0f, distance(2 + 32, 2 + 24), 0.05f);
  EXPECT_EQ(-1.0f, distance(4, 4));  // beside the plane the ray meets nothing
}

}  // namespace

TEST(ViewDependentPlanes, AContentPlaneShowsItsPictureUprightAndCutOut) {
  OV_TEST_IN_FRESH_PROCESS();  // the content bridge is loaded once a process
  const std::string path = std::string(ov_test_sandbox()) + "/halves.rpc";  // red above, blue below
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  _OV3_VDPLANE_CONTENT content{};
  lstrcpynW(content.file, ovw_windows_path(path).c_str(), 260);
  Planes s;
  const double base[3] = {0, 0, 0};
  _OV3_VDPLANE* p = s.add(base, 1.0, 2.0, 0.0, OV3_VDPLANE_CONTENT, &content);
  ASSERT_NE(nullptr, p);
  s.look_from(0, -10, 1);
  const struct {
    double z;
    float red, blue;
  } cases[] = {{1.75, 1, 0}, {1.25, 1, 0}, {0.75, 0, 1}};
  for (const auto& c : cases) {
    const double from[3] = {0.1, -10, c.z}, to[3] = {0.1, 0, c.z};
    _OV3_RAY ray = ray_from(from, to);
    ASSERT_EQ(1, ov_vdplane_intersect(&ray, &p->head, 0.0, 1e12));
    _OV3_SURFACE surface;
    ov_void_surface(&surface);
    double normal[3] = {0, -1, 0};
    ov_apply_decals(&ray, &surface, normal);
    EXPECT_FLOAT_EQ(c.red, surface.DiffuseReflectionColor[0]) << c.z;
    EXPECT_FLOAT_EQ(c.blue, surface.DiffuseReflectionColor[2]) << c.z;
  }
  // The bottom row's first pixel has alpha 14, cleared: the plane is cut out there.
  const double from[3] = {-0.25, -10, 0.1}, to[3] = {-0.25, 0, 0.1};
  _OV3_RAY ray = ray_from(from, to);
  ASSERT_EQ(1, ov_vdplane_intersect(&ray, &p->head, 0.0, 1e12));
  _OV3_SURFACE surface;
  ov_void_surface(&surface);
  double normal[3] = {0, -1, 0};
  ov_apply_decals(&ray, &surface, normal);
  EXPECT_EQ(static_cast<DWORD>(OV3_SURFACE_DECAL_CUT), surface.flags & OV3_SURFACE_DECAL_CUT);
  EXPECT_FLOAT_EQ(1.0f, surface.SpecularTransmission);
}
