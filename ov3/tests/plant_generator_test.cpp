// The plant generator: the same seed grows the same plant on any thread, groundcover tiles, whorls,
// seasons, the allocation limit, refused segment counts, and plants rendered through the frustum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ov3/camera.h"
#include "ov3/decal.h"
#include "ov3/mesh.h"
#include "ov3/document.h"
#include "ov3/image_buffer.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"
#include "ov3/voxel_grid.h"
#include "core_end.h"
#include "dialog_test_support.h"
#include "image/gamma.h"
#include "front_view.h"
#include "mesh_support.h"
#include "ov3/bitmap.h"
#include "ov3/image_file.h"
#include "ov3/material_library.h"
#include "ov3/pixel_cache.h"
#include "ov3/search_paths.h"

namespace {

struct PlantDeleter {
  void operator()(_OV3_PLANT* p) const { ov_free_plant(p); }
};
using PlantPtr = std::unique_ptr<_OV3_PLANT, PlantDeleter>;

// A plant grown into the first group of a document of its own.
struct Grown {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_ENTITY entity{};
  std::unique_ptr<_OV3_PLANT_INSTANCE> context = std::make_unique<_OV3_PLANT_INSTANCE>();
  int result = 0;

  explicit Grown(int seed) {
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    entity.target = &doc->group_a.prims;
    entity.memory = doc->group_a.memory;
    entity.prim_counter = &doc->group_a.prim_count;
    entity.counters = doc->group_a.counters;
    entity.bounds = doc->box;
    entity.attr_bytes[0] = 40;
    entity.attr_bytes[1] = 160;
    entity.attr_bytes[2] = 40;
    std::memset(context.get(), 0, sizeof *context);
    for (int k = 0; k < 3; ++k) context->axis[k][k] = 1.0;
    context->base_radius = 0.1;
    context->seed = seed;
    context->detail = 3;
    context->foliage_density = 1.0f;
    context->branch_density = 1.0f;
    context->document = doc;
  }
  ~Grown() { ov_close_document(doc); }
  int grow(_OV3_PLANT* plant) { return result = ov_grow_plant(plant, context.get(), &entity); }
  std::vector<_OV3_PRIM*> prims() const {
    std::vector<_OV3_PRIM*> out;
    for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next) out.push_back(p);
    return out;
  }
};

// Same tables, same boxes and the same leading field bytes after the head and attribute pointer.
bool same_primitives(const Grown& a, const Grown& b) {
  const auto pa = a.prims(), pb = b.prims();
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (pa[i]->vft != pb[i]->vft) return false;
    double ba[6], bb[6];
    pa[i]->vft->get_bounds(pa[i], ba);
    pb[i]->vft->get_bounds(pb[i], bb);
    if (std::memcmp(ba, bb, sizeof ba) != 0) return false;
    const size_t head = sizeof(_OV3_PRIM) + sizeof(void*);
    if (std::memcmp(reinterpret_cast<const char*>(pa[i]) + head, reinterpret_cast<const char*>(pb[i]) + head, 20) != 0)
      return false;
  }
  return true;
}

TEST(PlantGenerator, TheSameSeedGrowsTheSamePlantOnAnyThread) {
  PlantPtr tree(pl_standard_tree_template());
  ASSERT_TRUE(tree);
  Grown first(7), again(7), other(8);
  ASSERT_EQ(1, first.grow(tree.get()));
  ASSERT_EQ(1, again.grow(tree.get()));
  ASSERT_EQ(1, other.grow(tree.get()));
  Grown threaded(7);
  std::thread([&] { threaded.grow(tree.get()); }).join();
  ASSERT_EQ(1, threaded.result);
  const auto prims = first.prims();
  ASSERT_GT(prims.size(), 50u);
  int segments = 0, leaves = 0;
  for (_OV3_PRIM* p : prims) (p->vft->type == 300 ? segments : leaves) += 1;
  EXPECT_GT(segments, 0);
  EXPECT_GT(leaves, 0);
  EXPECT_EQ(first.doc->group_a.prim_count, static_cast<int>(prims.size()));
  EXPECT_EQ(segments, first.doc->group_a.counters[OV3_COUNT_PLANT_SEGMENTS]);
  EXPECT_EQ(leaves, first.doc->group_a.counters[OV3_COUNT_PLANT_PARTS]);
  EXPECT_TRUE(same_primitives(first, again));
  EXPECT_TRUE(same_primitives(first, threaded));
  EXPECT_FALSE(same_primitives(first, other));
  // Every component has its attribute record, the leaf its material entry in the document's list.
  EXPECT_NE(nullptr, first.doc->plant_materials);
  EXPECT_LT(first.doc->box[0], first.doc->box[3]);
}

TEST(PlantGenerator, DepthWhorlsAndSeasons) {
  PlantPtr tree(pl_standard_tree_template());
  EXPECT_EQ(2, ov_pl_get_recursion_depth(tree.get()));
  _OV3_PLANT empty{};
  EXPECT_EQ(-1, ov_pl_get_recursion_depth(&empty));

  // A trunk with one whorl level of 6 and no apical child: children come in sixes.
  PlantPtr whorl(ov_new_plant());
  whorl->min_radius = 0.05;
  whorl->max_radius = 0.05;
  whorl->root = ov_new_plant_component();
  whorl->root->plant = whorl.get();
  whorl->root->base_angle = 0.0f;
  whorl->root->angle_variation = 0.0f;
  _OV3_PLANT_COMPONENT* level = ov_new_plant_component();
  level->plant = whorl.get();
  level->parent = whorl->root;
  level->branching = 1;
  level->growth_flags = 0;
  level->spacing = 0.5;
  whorl->root->branch = level;
  Grown g(3);
  ASSERT_EQ(1, g.grow(whorl.get()));
  const int branches = g.doc->group_a.counters[OV3_COUNT_PLANT_SEGMENTS] - 1;  // less the trunk's one
  EXPECT_GT(branches, 0);
  EXPECT_EQ(0, branches % 6);

  // Presence 0 in the season prunes the trunk and all that grows from it.
  whorl->root->season_presence[2] = 0.0f;
  Grown winter(3);
  winter.context->season = 2;
  ASSERT_EQ(1, winter.grow(whorl.get()));
  EXPECT_EQ(0, winter.doc->group_a.prim_count);
}

TEST(PlantGenerator, GroundcoverTilesScatterThreeHundredPerSquareUnit) {
  PlantPtr cover(pl_standard_groundcover_template());
  for (int type : {4, 3}) {
    Grown g(11);
    g.context->tile_type = type;
    const double corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
    std::memcpy(g.context->tile, corners, sizeof corners);
    ASSERT_EQ(1, g.grow(cover.get()));
    EXPECT_EQ(type == 4 ? 1800 : 900, g.doc->group_a.counters[OV3_COUNT_PLANT_PARTS]) << type;
    for (_OV3_PRIM* p = g.doc->group_a.prims; p; p = p->next) {
      double box[6];
      p->vft->get_bounds(p, box);
      EXPECT_GT(box[3], -0.3);
      EXPECT_LT(box[0], 2.3);
    }
  }
}

TEST(PlantGenerator, LimitsAndRefusedSegmentCounts) {
  PlantPtr tree(pl_standard_tree_template());
  ov_set_max_plant_allocation(4);
  Grown limited(7);
  EXPECT_EQ(-1, limited.grow(tree.get()));
  EXPECT_EQ(0, limited.doc->group_a.prim_count);
  // A limit reached among the leaves ends the plant with -1 as well.
  ov_set_max_plant_allocation(6000);
  Grown partial(7);
  EXPECT_EQ(-1, partial.grow(tree.get()));
  EXPECT_GT(partial.doc->group_a.prim_count, 0);
  ov_set_max_plant_allocation(0);
  EXPECT_EQ(0, ov_get_max_plant_allocation());

  // 65 segments would pass the context's 64 records: refused.
  tree->root->segment_counts[0] = 65;
  tree->root->bend_mode = 1;
  Grown many(7);
  EXPECT_EQ(0, many.grow(tree.get()));
  EXPECT_EQ(0, many.doc->group_a.prim_count);
  tree->root->segment_counts[0] = 64;
  Grown most(7);
  EXPECT_EQ(1, most.grow(tree.get()));
}

// ---- A tree rendered -----------------------------------------------------------------------------------

std::vector<BYTE> render(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, bool frustum, int workers) {
  ov_use_screen_buffer(frustum ? 1 : 0);
  ov_set_max_raytrace_threads(workers);
  EXPECT_EQ(1, ov_build_screen_frustum(doc, view));
  _OV3_RAYTRACE_ARGS args;
  std::memset(&args, 0, sizeof args);
  args.kind = 1;
  args.document = doc;
  args.view = view;
  EXPECT_EQ(1, ov_raytrace(&args));
  HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&doc->raytrace_thread, __ATOMIC_ACQUIRE));
  if (thread) WaitForSingleObject(thread, INFINITE);
  ov_use_screen_buffer(1);
  return std::vector<BYTE>(view->image->pixels, view->image->pixels + view->image->data_size);
}

// The document's first view looking along +y from `distance` in front of the point, through a 35 mm
// lens at size x size pixels (its row lock made ready).
_OV3_RENDER_VIEW* view_along_y(_OV3_DOCUMENT* doc, const double point[3], double distance, int size) {
  _OV3_RENDER_VIEW* view = &doc->views[0];
  ov_test_look_along_y(view);
  for (int a = 0; a < 3; ++a) view->target[a] = view->eye[a] = point[a];
  view->eye[1] -= distance;
  view->projection = 2;
  view->near_clip = -1.0;
  view->width = size;
  view->height = size;
  InitializeCriticalSection(&view->row_lock);
  ov_init_projection(view);
  return view;
}

TEST(PlantGenerator, ATreeRendersTheSameOnAnyWorkersWithOrWithoutTheFrustum) {
  PlantPtr tree(pl_standard_tree_template());
  Grown g(7);
  g.context->base_radius = 0.15;
  ASSERT_EQ(1, g.grow(tree.get()));
  ASSERT_EQ(1, ov_build_voxel_grid(g.doc));
  // From the side, the whole crown in view.
  const double* box = g.doc->box;
  const double centre[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
  _OV3_RENDER_VIEW* view = view_along_y(g.doc, centre, 2.5 * (box[5] - box[2]), 64);
  g.doc->quality = 1;
  const std::vector<BYTE> reference = render(g.doc, view, false, 1);
  EXPECT_TRUE(render(g.doc, view, false, 8) == reference);
  EXPECT_TRUE(render(g.doc, view, true, 1) == reference);
  EXPECT_TRUE(render(g.doc, view, true, 8) == reference);
  // Something of the tree is in the picture: not every pixel is the first one.
  bool varied = false;
  const int stride = view->image->bytes_per_pixel;
  for (size_t i = stride; i + stride <= reference.size() && !varied; i += stride)
    varied = std::memcmp(&reference[i], &reference[view->image->row_stride * 10 + 20 * stride], stride) != 0;
  EXPECT_TRUE(varied);
  ov_set_max_raytrace_threads(8);
  ov_free_raytrace_buffer(view);
  DeleteCriticalSection(&view->row_lock);
}

}  // namespace

TEST(PlantGenerator, EveryPartCarriesThePlantObjectsDecals) {
  PlantPtr tree(pl_standard_tree_template());
  ASSERT_TRUE(tree);
  Grown grown(7);
  _OV3_OBJECT_PROPERTIES props{};
  _OV3_DECAL decal{};
  decal.Strength = 1.0f;
  decal.width_point[0] = decal.height_point[1] = 1.0;
  props.decals = &decal;
  grown.entity.properties = &props;
  ASSERT_EQ(1, grown.grow(tree.get()));
  const auto prims = grown.prims();
  ASSERT_FALSE(prims.empty());
  for (_OV3_PRIM* p : prims) {
    _OV3_PRIM_ATTR* node = p->vft->get_attr_list(p);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(OV3_ATTR_DECALS, node->kind);
    const _OV3_DECAL_INSTANCE* first = reinterpret_cast<_OV3_PRIM_ATTR_DECALS*>(node)->first;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1.0f, first->Strength);
    EXPECT_EQ(nullptr, first->next);
  }
}

// ---- The standard plants with the support files the build installs -------------------------------------

namespace {

// The core started on the staged installation tree, whose support folder holds what the standard
// plant definitions name.
struct InstalledCore {
  InstalledCore() {
    const std::u16string root = installation_root();
    EXPECT_EQ(1, ov_init_ex(root.c_str(), root.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, OV3_INIT_TOOLKIT));
  }
  ~InstalledCore() { ov_test_end_core(); }
};

}  // namespace

TEST(PlantGenerator, EveryMaterialAndPictureTheStandardPlantsNameIsInstalled) {
  InstalledCore core;
  // The material of every leaf, and a picture for the leaf or flower part of every template and new
  // part component.
  _OV3_MATERIAL* leaf = ov_load_from_library(u"Default\\Leaf", u"PLANTS");
  ASSERT_NE(nullptr, leaf);
  EXPECT_GT(leaf->Color[1], leaf->Color[0]);
  EXPECT_GT(leaf->Color[0], leaf->Color[2]);
  free_material(leaf);

  std::vector<_OV3_PLANT*> named = {pl_standard_tree_template(), pl_standard_creeper_template(),
                                    pl_standard_groundcover_template()};
  std::vector<_OV3_PLANT_COMPONENT*> parts = {ov_new_leaf_component(), ov_new_flower_component()};
  std::vector<const WCHAR*> pictures;
  const std::function<void(const _OV3_PLANT_COMPONENT*)> collect = [&](const _OV3_PLANT_COMPONENT* c) {
    for (; c; c = c->next) {
      if (c->material) EXPECT_EQ(std::u16string(u"PLANTS\\\\Default\\Leaf"), std::u16string(c->material));
      if (c->part_bitmap) pictures.push_back(c->part_bitmap);
      collect(c->branch);
      collect(c->part);
    }
  };
  for (const _OV3_PLANT* p : named) collect(p->root);
  for (const _OV3_PLANT_COMPONENT* c : parts) collect(c);
  ASSERT_EQ(5u, pictures.size());
  _OV3_BITMAP* list = nullptr;
  for (const WCHAR* name : pictures) {
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(1, ov_findfile(nullptr, name, path));
    _OV3_IMAGE_FILE request{};
    u16cpy_s(request.path, OV3_IMAGE_PATH_CHARS, name);
    _OV3_BITMAP* bitmap = ov_read_bitmap(&request, &list);
    ASSERT_NE(nullptr, bitmap);
    // A cut-out: holes (first channel 0) round the part, the part itself in the middle.
    const double corner[2] = {0.01, 0.99}, middle[2] = {0.5, 0.5};
    double out[8];
    ov_sample_bitmap(bitmap, corner, out);
    EXPECT_EQ(0.0, out[0]);
    ov_sample_bitmap(bitmap, middle, out);
    EXPECT_GT(out[0], 0.0);
  }
  ov_free_bitmap_list(list);
  for (_OV3_PLANT* p : named) ov_free_plant(p);
  for (_OV3_PLANT_COMPONENT* c : parts) ov_free_plant_component(c);
}

// The standard tree under a light, seen from close by its foremost leaf: every pixel that shows
// nothing but leaves has the leaf material's colour, green over red over blue, where the light
// reaches it (without the material the leaves render black).
TEST(PlantGenerator, TheStandardTreesLeavesShowTheLeafMaterial) {
  InstalledCore core;
  PlantPtr tree(pl_standard_tree_template());
  Grown g(7);
  g.context->base_radius = 0.15;
  ASSERT_EQ(1, g.grow(tree.get()));
  double front[6] = {0, 1e12, 0, 0, 0, 0};
  for (_OV3_PRIM* p = g.doc->group_a.prims; p; p = p->next) {
    double b[6];
    p->vft->get_bounds(p, b);
    if (p->vft->type != 300 && b[1] < front[1]) std::memcpy(front, b, sizeof b);
  }
  ASSERT_LT(front[1], 1e11);
  const double centre[3] = {(front[0] + front[3]) / 2, (front[1] + front[4]) / 2, (front[2] + front[5]) / 2};
  // The leaves are an eighth of a unit long: from 0.6 units away a 35 mm lens sees the foremost one
  // and its neighbours some 20 pixels long.
  ASSERT_GE(ov_test_add_point_light(g.doc, centre[0] - 1.0, centre[1] - 2.0, centre[2] + 2.0, 50.0f), 0);
  ASSERT_EQ(1, ov_build_voxel_grid(g.doc));
  _OV3_RENDER_VIEW* view = view_along_y(g.doc, centre, 0.6, 96);
  g.doc->quality = 1;
  render(g.doc, view, false, 8);

  // Which pixels show a leaf (types 302 and 303) wherever they are sampled: camera rays on a lattice
  // of half pixels, a pixel counting when its corners, edges and middle all meet leaves.
  const int w = view->width + 4, h = view->height + 4;
  const int lw = 2 * w + 1;
  std::vector<char> on_leaf(static_cast<size_t>(lw) * (2 * h + 1), 0);
  for (int j = 0; j <= 2 * h; ++j)
    for (int i = 0; i < lw; ++i) {
      _OV3_RAY ray{};
      const double position[2] = {i * 0.5, j * 0.5};
      ov_trace_sample(g.doc, view, &ray, 0, position, 0, nullptr);
      on_leaf[static_cast<size_t>(j) * lw + i] = ray.hit && (ray.hit->vft->type == 302 || ray.hit->vft->type == 303);
    }
  int leaves = 0, lit = 0, green = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool whole = true;
      for (int dj = 0; dj <= 2; ++dj)
        for (int di = 0; di <= 2; ++di) whole = whole && on_leaf[static_cast<size_t>(2 * y + dj) * lw + 2 * x + di];
      if (!whole) continue;
      _OV3_PIXEL_COMPONENTS parts;
      float rgb[3];
      ov_evaluate_and_unpack_rt_pixel(view, ov_image_buffer_pixel(view->image, x, y), &parts, rgb);
      ++leaves;
      if (std::max({rgb[0], rgb[1], rgb[2]}) < 0.1f) continue;  // in the shadow of other leaves
      ++lit;
      if (rgb[1] > rgb[0] && rgb[0] > rgb[2]) ++green;
    }
  ASSERT_GT(leaves, 50);
  EXPECT_GT(lit, leaves / 2) << lit << " of " << leaves << " leaf pixels lit";
  EXPECT_EQ(lit, green) << green << " of " << lit << " lit leaf pixels green";
  ov_free_raytrace_buffer(view);
  DeleteCriticalSection(&view->row_lock);
}
