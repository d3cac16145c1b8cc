// Content objects through the content bridge, loaded for real from the core's bin folder: the load
// and its failures, the lock, the wrappers, pictures into bitmaps and the content meshes'
// view-dependent decals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lit_scene.h"
#include "mesh_support.h"
#include "ov3/bitmap.h"
#include "ov3/decal.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "ov3/rpc_content.h"
#include "ov3/vdplane.h"
#include "rpc_test_bridge.h"
#include "win32/text.h"

extern OV3_STATE int ov_rpc_bridge_loads;

namespace {

std::u16string name(const char* file) { return ovw_windows_path(std::string(ov_test_sandbox()) + "/" + file); }

int outstanding() { return ov_test::bridge_probe<int (*)()>("test_bridge_outstanding")(); }

bool all_zero(const int32_t* info) {
  for (int i = 0; i < OV3_RPC_INFO_WORDS; ++i)
    if (info[i]) return false;
  return true;
}

}  // namespace

// The core tries the bridge once a process and keeps what it found, so each test that stages one
// must be the first to ask for it in its process.

TEST(ContentBridge, WithoutABridgeEveryRequestFailsAndTheLoadIsNeverTriedAgain) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge();  // an empty bin folder
  int32_t info[OV3_RPC_INFO_WORDS];
  std::memset(info, 0x5a, sizeof info);
  EXPECT_EQ(0, ov_rpc_get_info(name("man.rpc").c_str(), info));
  EXPECT_TRUE(all_zero(info));
  EXPECT_EQ(1, ov_rpc_bridge_loads);

  // A bridge that turns up later is not loaded: the failure stands for the process.
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  EXPECT_EQ(0, ov_rpc_get_file_version(name("man.rpc").c_str()));
  int w = 0, h = 0;
  EXPECT_EQ(nullptr, ov_rpc_get_raw_preview_image(name("man.rpc").c_str(), &w, &h));
  EXPECT_EQ(0, ov_rpc_destroy_preview_mesh(nullptr));
  EXPECT_EQ(1, ov_rpc_bridge_loads);
  EXPECT_EQ(nullptr, ov_test::loaded_bridge());
}

TEST(ContentBridge, ABridgeWithoutItsLastExportCountsAsMissing) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE_INCOMPLETE);
  int32_t info[OV3_RPC_INFO_WORDS];
  EXPECT_EQ(0, ov_rpc_get_info(name("man.rpc").c_str(), info));
  EXPECT_TRUE(all_zero(info));
  // It exports the version request, and yet nothing of it is used.
  EXPECT_EQ(0, ov_rpc_get_file_version(name("man.rpc").c_str()));
  EXPECT_EQ(0, ov_test::bridge_probe<int (*)()>("test_bridge_calls")());
}

TEST(ContentBridge, ABridgePlantedBesideTheProgramOrOnTheModulePathIsNeverLoaded) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge();  // the bin folder has none
  const std::string planted = std::string(ov_test_sandbox()) + "/planted";
  std::filesystem::create_directories(planted);
  std::filesystem::copy_file(OV3_TEST_BRIDGE, planted + "/libov3rpc.so");
  setenv("OV_MODULE_PATH", planted.c_str(), 1);
  // Beside the program, where a bare name would be looked for first.
  const std::string beside = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/libov3rpc.so";
  ASSERT_FALSE(std::filesystem::exists(beside));
  std::filesystem::copy_file(OV3_TEST_BRIDGE, beside);
  int32_t info[OV3_RPC_INFO_WORDS];
  const int result = ov_rpc_get_info(name("man.rpc").c_str(), info);
  const bool planted_loaded = ov_test::loaded_bridge(planted + "/libov3rpc.so") != nullptr;
  const bool beside_loaded = ov_test::loaded_bridge(beside) != nullptr;
  std::filesystem::remove(beside);
  EXPECT_EQ(0, result);
  EXPECT_FALSE(planted_loaded);
  EXPECT_FALSE(beside_loaded);
}

TEST(ContentBridge, TwoThreadsMakingTheFirstCallLoadTheBridgeOnceAndNeverOverlap) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  std::vector<std::thread> threads;
  int results[2] = {};
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([t, &results] {
      int32_t info[OV3_RPC_INFO_WORDS];
      for (int i = 0; i < 20; ++i) results[t] += ov_rpc_get_info(name("man.rpc").c_str(), info);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(20, results[0]);
  EXPECT_EQ(20, results[1]);
  EXPECT_EQ(1, ov_rpc_bridge_loads);
  EXPECT_EQ(1, ov_test::bridge_probe<int (*)()>("test_bridge_max_in_flight")());
}

TEST(ContentBridge, WrappersPassTheBridgesAnswersThrough) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  int32_t info[OV3_RPC_INFO_WORDS];
  ASSERT_EQ(1, ov_rpc_get_info(name("man.rpc").c_str(), info));
  EXPECT_EQ(8, info[OV3_RPC_INFO_VIEWS]);
  EXPECT_EQ(5, info[OV3_RPC_INFO_FRAMES]);
  EXPECT_EQ(4, info[OV3_RPC_INFO_VERSION]);
  EXPECT_STREQ("Walker", reinterpret_cast<const char*>(info + OV3_RPC_INFO_NAME));
  EXPECT_EQ(5, ov_rpc_get_file_version(name("v5.rpc").c_str()));
  // The bridge gets the 8-bit form of the whole name.
  EXPECT_EQ(std::string(ov_test_sandbox()) + "/v5.rpc",
            ovw_host_path(ansi_to_utf16(ov_test::bridge_probe<const char* (*)()>("test_bridge_last_file")())));

  // Names the bridge's 8-bit text cannot carry whole name another file: they fail unasked.
  const int calls = ov_test::bridge_probe<int (*)()>("test_bridge_calls")();
  const std::u16string long_name = name("") + std::u16string(300, u'a') + u".rpc";
  std::u16string han = name("x.rpc");
  han[han.size() - 5] = u'\u4eba';  // a character Windows-1252 lacks
  for (const std::u16string& n : {long_name, han}) {
    EXPECT_EQ(0, ov_rpc_get_info(n.c_str(), info));
    EXPECT_EQ(0, ov_rpc_get_file_version(n.c_str()));
  }
  EXPECT_EQ(calls, ov_test::bridge_probe<int (*)()>("test_bridge_calls")());

  // Render mesh with neither output: the bridge's answer.
  const double eye[3] = {0, 0, 0};
  EXPECT_EQ(1, ov_rpc_get_render_mesh(name("v5.rpc").c_str(), eye, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_EQ(0, outstanding());
}

TEST(ContentBridge, PreviewMeshesAreScaledInPlace) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  const struct {
    const char* file;
    double expected[3];  // the first vertex (1, 2, 4)
  } cases[] = {
      {"plain.rpc", {10, 20, 4 * 3.0 / 2.0}},        // xy by 10, z by height 3 / mesh height 2
      {"inch.rpc", {0.0254 / 0.5, 0.0508 / 0.5, 0.1016 / 0.5}},  // inches to units of 0.5 m
      {"flat.rpc", {10, 20, 4}},                    // height 0: z stays
  };
  for (const auto& c : cases) {
    _OV3_RPCPREVIEWMESH* m = ov_rpc_get_preview_mesh(name(c.file).c_str(), 10.0, 3.0, 0.5);
    ASSERT_NE(nullptr, m) << c.file;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.expected[a], m->vertices[a], 1e-12) << c.file;
    EXPECT_EQ(1, ov_rpc_destroy_preview_mesh(m));
  }
  EXPECT_EQ(0, outstanding());
}

TEST(ContentBridge, PicturesBecomeBitmapsRowsReversedAndFaintAlphaCleared) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_BITMAP bitmap{};
  ASSERT_EQ(1, ov_rpc_get_mipmap(doc, name("halves.rpc").c_str(), &bitmap, 0, 0, 0));
  EXPECT_EQ(2, bitmap.width);
  EXPECT_EQ(4, bitmap.height);
  EXPECT_EQ(4, bitmap.bytes_per_pixel);
  EXPECT_EQ(32, bitmap.bits_per_pixel);
  EXPECT_EQ(OV3_PIXEL_KIND_RGBA, bitmap.pixel_kind);
  // The bridge hands its bottom row first; reversed, the bitmap holds the top row (red) first and the
  // bottom row, alphas 14 and 15, last.
  EXPECT_EQ(0, bitmap.pixels[4 * 2 * 3 + 3]);
  EXPECT_EQ(15, bitmap.pixels[4 * 2 * 3 + 7]);
  EXPECT_EQ(255, bitmap.pixels[0]);              // row 0, red
  EXPECT_EQ(0, bitmap.pixels[2]);
  EXPECT_EQ(255, bitmap.pixels[4 * 2 * 3 + 2]);  // row 3, blue
  EXPECT_GT(bitmap.level_count, 1);
  // A second image replaces the first buffer on the document's free list.
  BYTE* first = bitmap.pixels;
  ASSERT_EQ(1, ov_rpc_get_mipmap(doc, name("man.rpc").c_str(), &bitmap, 3, 1, 0));
  EXPECT_NE(first, bitmap.pixels);
  EXPECT_EQ(3, bitmap.pixels[0]);
  EXPECT_EQ(0, ov_rpc_get_mipmap(doc, name("missing.rpc").c_str(), &bitmap, 0, 0, 0));

  _OV3_BITMAP* preview = ov_rpc_get_preview_image(0, name("man.rpc").c_str());
  ASSERT_NE(nullptr, preview);
  EXPECT_EQ(3, preview->bytes_per_pixel);
  EXPECT_EQ(OV3_PIXEL_KIND_RGB, preview->pixel_kind);
  EXPECT_EQ(2, preview->pixels[0]);  // the bridge's last row first
  EXPECT_EQ(0, preview->pixels[6 * 2]);
  ov_free_bitmap(preview);
  EXPECT_EQ(0, outstanding());
  ov_close_document(doc);
}

TEST(ContentBridge, TheEditorHandsItsBlockBackWhateverItAnswers) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  const BYTE block[3] = {7, 8, 9};
  for (const char* file : {"cancel.rpc", "ok.rpc"}) {
    void* out = nullptr;
    int length = 0;
    const int result = ov_rpc3_edit(nullptr, 0, name(file).c_str(), 0.0254, block, 3, &out, &length);
    const bool ok = std::string(file) == "ok.rpc";
    EXPECT_EQ(ok ? 1 : 0, result);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(3, length);
    EXPECT_EQ(ok ? 8 : 7, static_cast<BYTE*>(out)[0]);
    ov_free(out);
    EXPECT_EQ(0, outstanding()) << file;
  }
}

namespace {

// A content mesh of two triangles in the unit square at z = 0, built by the render-mesh builder
// with a face table of two entries.
struct ContentMesh {
  _OV3_DOCUMENT* doc;
  bool own;
  OvTestMeshRecords records;
  _OV3_RPC_MESH* entry = nullptr;
  // Two triangles over the unit square at z = 0, or over the square given by its four corners.
  explicit ContentMesh(const char* file, _OV3_DOCUMENT* into = nullptr,
                       std::vector<double> corners = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})
      : doc(into ? into : ov_open_document()), own(!into) {
    records.vertices = corners;
    records.polygons = {{0, 1, 2}, {0, 2, 3}};
    _OV3_ENTITY* e = records.prepare(doc, OV3_PROP_RENDER_MESH, 0.7);
    e->build_flags = 0x2;
    e->face_count = 2;
    lstrcpynW(records.mesh.properties.content_file, name(file).c_str(), 512);
    for (int i = 0; i < 4; ++i) records.mesh.properties.transform[5 * i] = 1.0;
    EXPECT_EQ(1, ov_build_render_mesh(doc, e));
    entry = doc->rpc_meshes;
  }
  ~ContentMesh() {
    if (own) ov_close_document(doc);
  }
  int kind11_nodes() const {
    int n = 0;
    for (_OV3_PRIM_ATTR* a = entry->attributes->attrs; a; a = a->next) n += a->kind == OV3_ATTR_VD_DECALS;
    return n;
  }
  _OV3_PRIM* face(int k) const {
    for (_OV3_PRIM_ATTR* a = entry->attributes->attrs; a; a = a->next)
      if (a->kind == 10) return reinterpret_cast<_OV3_PRIM_ATTR_FACES*>(a)->faces[k];
    return nullptr;
  }
};

}  // namespace

TEST(ContentMeshes, EachUpdateReplacesTheViewDependentDecals) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  ContentMesh m("car.rpc");
  ASSERT_NE(nullptr, m.entry);
  EXPECT_EQ(nullptr, m.entry->next);
  const double eye[3] = {10, 0, 2};
  ASSERT_EQ(1, ov_update_rpc_mesh_list(m.doc->rpc_meshes, eye, m.doc));
  ASSERT_EQ(1, ov_update_rpc_mesh_list(m.doc->rpc_meshes, eye, m.doc));
  EXPECT_EQ(1, m.kind11_nodes());
  ASSERT_NE(nullptr, m.entry->decals);
  auto* first = reinterpret_cast<_OV3_RPC_VD_DECAL*>(m.entry->decals->first);
  ASSERT_NE(nullptr, first);
  auto* second = reinterpret_cast<_OV3_RPC_VD_DECAL*>(first->decal.next);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(nullptr, second->decal.next);
  EXPECT_EQ(0, first->texture_index);
  EXPECT_EQ(1, second->texture_index);
  EXPECT_EQ(OV3_DECAL_RPC, first->decal.projection);
  // Texture 0 has opacity: RGBA with an alpha cut-out mask, alpha 14 cleared and 15 kept.
  const _OV3_BITMAP* t0 = first->decal.picture;
  ASSERT_NE(nullptr, t0);
  EXPECT_EQ(4, t0->bytes_per_pixel);
  ASSERT_NE(nullptr, first->decal.mask);
  EXPECT_EQ(3, first->decal.mask->type);
  EXPECT_EQ(2, first->decal.mask->flags);
  EXPECT_EQ(0, t0->pixels[3]);
  EXPECT_EQ(15, t0->pixels[7]);
  // Texture 1 has none: RGB and no mask; its green byte says it came from the second request.
  const _OV3_BITMAP* t1 = second->decal.picture;
  ASSERT_NE(nullptr, t1);
  EXPECT_EQ(3, t1->bytes_per_pixel);
  EXPECT_EQ(nullptr, second->decal.mask);
  EXPECT_EQ(2, t1->pixels[1]);

  // The faces took their texture and corner coordinates.
  auto* f0 = reinterpret_cast<_OV3_YFACE_UV*>(m.face(0));
  auto* f1 = reinterpret_cast<_OV3_YFACE_UV*>(m.face(1));
  ASSERT_NE(nullptr, f0);
  ASSERT_NE(nullptr, f1);
  EXPECT_EQ(1, f0->texture);
  EXPECT_EQ(0, f1->texture);
  EXPECT_EQ(1.0f, f0->uv[1][0]);
  EXPECT_EQ(1.0f, f1->uv[2][1]);

  // A hit on face 1 shows texture 0 and not texture 1.
  _OV3_RAY r{};
  r.hit = m.face(1);
  r.barycentric[0] = r.barycentric[1] = r.barycentric[2] = 1.0 / 3.0;
  r.direction[2] = -1.0;
  r.normal[2] = r.shading_normal[2] = 1.0;
  double uv[2], frame[9];
  EXPECT_EQ(1, ov_rpc_decal_uv(&first->decal, &r, uv, 0, frame));
  EXPECT_NEAR(1.0 / 3.0, uv[0], 1e-6);
  EXPECT_NEAR(2.0 / 3.0, uv[1], 1e-6);
  EXPECT_EQ(1.0, frame[8]);
  EXPECT_EQ(0, ov_rpc_decal_uv(&second->decal, &r, uv, 0, frame));
  EXPECT_EQ(0, outstanding());
}

TEST(ContentMeshes, AnEntryGivenNoTexturesKeepsItsDecals) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  ContentMesh m("car.rpc");
  const double eye[3] = {10, 0, 2};
  ASSERT_EQ(1, ov_update_rpc_mesh_list(m.doc->rpc_meshes, eye, m.doc));
  _OV3_PRIM_ATTR_DECALS* before = m.entry->decals;
  _OV3_DECAL_INSTANCE* first = before->first;
  lstrcpynW(m.entry->content_file, name("none.rpc").c_str(), 512);
  ASSERT_EQ(1, ov_update_rpc_mesh_list(m.doc->rpc_meshes, eye, m.doc));
  EXPECT_EQ(before, m.entry->decals);
  EXPECT_EQ(first, m.entry->decals->first);
  EXPECT_EQ(0, outstanding());
  // Removing the geometry releases them (LeakSanitizer watches the rest).
  EXPECT_EQ(1, ov_free_rpc_mesh_list(m.doc->rpc_meshes));
  EXPECT_EQ(nullptr, m.entry->decals);
  EXPECT_EQ(0, m.kind11_nodes());
}

TEST(ContentMeshes, OneRenderHoldsAContentPlaneAndAContentMeshBothUpdatedAtEachTraceStart) {
  OV_TEST_IN_FRESH_PROCESS();
  ov_test::stage_bridge(OV3_TEST_BRIDGE);
  const std::string plane_file = std::string(ov_test_sandbox()) + "/walker.rpc";
  std::fclose(std::fopen(plane_file.c_str(), "wb"));
  ov_test::TraceScene scene(64, 48);
  // The plane straight ahead, facing the camera along its initial normal; the mesh to its right.
  _OV3_ENTITY entity{};
  entity.memory = scene.doc->group_a.memory;
  entity.target = &scene.doc->group_a.prims;
  entity.prim_counter = &scene.doc->group_a.prim_count;
  entity.bounds = scene.doc->box;
  _OV3_VDPLANE_CONTENT content{};
  lstrcpynW(content.file, ovw_windows_path(plane_file).c_str(), 260);
  content.frame = 0;
  const double axes[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  const double base[3] = {0, 10, -1};
  ASSERT_EQ(1, ov_vdplane_create(scene.doc, &entity, OV3_VDPLANE_CONTENT, base, 1.0, 2.0, axes, 0.0, &content));
  auto* plane = reinterpret_cast<_OV3_VDPLANE*>(scene.doc->group_a.prims);
  ContentMesh mesh("car_v5.rpc", scene.doc, {2, 10, -1, 4, 10, -1, 4, 10, 1, 2, 10, 1});
  ASSERT_NE(nullptr, mesh.entry);
  ASSERT_EQ(1, ov_build_voxel_grid(scene.doc));

  ASSERT_EQ(1, scene.render());
  ASSERT_EQ(1, scene.render());
  ASSERT_NE(nullptr, plane->image);
  EXPECT_EQ(3, plane->image->bitmap.pixels[0]);  // view 3 of 8: seen along its normal
  EXPECT_EQ(1, mesh.kind11_nodes());
  ASSERT_NE(nullptr, mesh.entry->decals);
  const _OV3_DECAL_INSTANCE* second = mesh.entry->decals->first->next;
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2, second->picture->pixels[1]);  // from the second trace's request
  EXPECT_EQ(0, outstanding());
}
