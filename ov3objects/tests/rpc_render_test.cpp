// Content objects end to end: the core, the content bridge it loads from the installation tree's bin
// folder and the vendor's libraries beside it, reading content files made by the vendor format's
// writer; then content objects placed through the toolkit and rendered through its view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ov3/bitmap.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/rpc_content.h"
#include "ov3/vdplane.h"
#include "ov3objects/document.h"
#include "ov3objects/rpc.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/view.h"
#include "content_fixture.h"
#include "ov_test_env.h"
#include "rpc_content_file.h"
#include "win32/text.h"
#include "win32/user_script.h"

namespace {

using ov3test::content;
using ov3test::tree;

struct ContentEndToEnd : ov3test::ToolkitOnTheTree {};

double info_double(const int32_t* info, int word) {
  double d;
  std::memcpy(&d, info + word, sizeof d);
  return d;
}

}  // namespace

TEST_F(ContentEndToEnd, TheCoresRequestsReachTheVendorsFilesThroughTheBridge) {
  int32_t info[OV3_RPC_INFO_WORDS];
  // Version 4: the flat library's information.
  ASSERT_EQ(1, ov_rpc_get_info(content("man.rpc", rpc_content::make_fixture(4, 8, 3, 6, 4)).c_str(), info));
  EXPECT_EQ(24.0, info_double(info, OV3_RPC_INFO_WIDTH));
  EXPECT_EQ(70.0, info_double(info, OV3_RPC_INFO_HEIGHT));
  EXPECT_EQ(8, info[OV3_RPC_INFO_VIEWS]);
  EXPECT_EQ(3, info[OV3_RPC_INFO_FRAMES]);
  EXPECT_EQ(-2.5, info_double(info, OV3_RPC_INFO_PIVOT));  // the vendor's 250
  EXPECT_STREQ("Fixture Person", reinterpret_cast<const char*>(info + OV3_RPC_INFO_NAME));
  EXPECT_EQ(4, info[OV3_RPC_INFO_VERSION]);
  // Version 5: its version and nothing else.
  ASSERT_EQ(1, ov_rpc_get_info(content("tree.rpc", rpc_content::make_fixture(5)).c_str(), info));
  EXPECT_EQ(5, info[OV3_RPC_INFO_VERSION]);
  for (int w = 0; w < OV3_RPC_INFO_WORDS; ++w)
    if (w != OV3_RPC_INFO_VERSION) EXPECT_EQ(0, info[w]) << w;
  // Version 0 (a file no road reads): the older road's empty record.
  const std::u16string gone = ovw_windows_path(std::string(ov_test_sandbox()) + "/gone.rpc");
  ASSERT_EQ(1, ov_rpc_get_info(gone.c_str(), info));
  EXPECT_EQ(0, info[OV3_RPC_INFO_VERSION]);
  EXPECT_EQ(0, info[OV3_RPC_INFO_VIEWS]);
  EXPECT_EQ(0, ov_rpc_get_file_version(gone.c_str()));

  // The uv face (3, 5, 7, texture 2) reaches the core texture first.
  rpc_content::ContentFile textured = rpc_content::make_fixture(5);
  rpc_content::Texture mask;
  mask.hasOpacity = true;
  mask.opacity = {3, 1, {0, 128, 255}};
  textured.textures.push_back(mask);
  textured.uvVertices = {0, 0, 1, 0, 1, 1, 0, 1, .1, .2, .3, .4, .5, .6, .7, .8};
  textured.uvFaces = {3, 5, 7, 2, 0, 1, 2, 0};
  const std::u16string file = content("textured.rpc", textured);
  const double eye[3] = {100, -50, 60};
  _OV3_RPCPREVIEWMESH* mesh = nullptr;
  _OV3_RPCTEXTURES* tex = nullptr;
  ASSERT_EQ(1, ov_rpc_get_render_mesh(file.c_str(), eye, &mesh, &tex, nullptr, 0, 0));
  ASSERT_NE(nullptr, tex);
  const int first_face[4] = {2, 3, 5, 7};
  EXPECT_EQ(0, std::memcmp(first_face, tex->uv_faces, sizeof first_face));
  EXPECT_EQ(1, ov_rpc_destroy_render_mesh(mesh, tex));
  // Neither output asked for: the request is answered all the same.
  EXPECT_EQ(1, ov_rpc_get_render_mesh(file.c_str(), eye, nullptr, nullptr, nullptr, 0, 0));

  // The vendor's editor: Cancel answers 0 and still gives the current block; OK the changed one.
  const std::vector<uint8_t> block = rpc_content::serialise_parameters({{"Height", 70}});
  for (bool ok : {false, true}) {
    if (ok) {
      ovw::script_type(1002, u"2");
      ovw::script_click(IDOK);
    }
    void* out = nullptr;
    int length = 0;
    EXPECT_EQ(ok ? 1 : 0, ov_rpc3_edit(nullptr, 0, file.c_str(), 0.0254, block.data(), static_cast<int>(block.size()),
                                       &out, &length));
    ASSERT_NE(nullptr, out) << ok;
    std::vector<rpc_content::Parameter> p;
    ASSERT_TRUE(rpc_content::parse_parameters(static_cast<const uint8_t*>(out), length, p));
    ASSERT_EQ(1u, p.size());
    if (ok) EXPECT_NE(70.0, p[0].value);
    else EXPECT_EQ(70.0, p[0].value);
    ov_free(out);  // the rest is the bridge's own: LeakSanitizer watches it
  }
}

namespace {

// A content mesh's view-dependent decal list (attribute kind 11) and how many such nodes it has.
int kind11_nodes(const _OV3_RPC_MESH* entry) {
  int n = 0;
  for (_OV3_PRIM_ATTR* a = entry->attributes->attrs; a; a = a->next) n += a->kind == OV3_ATTR_VD_DECALS;
  return n;
}

// The alpha bytes of a bitmap's first level, sorted.
std::vector<int> alphas(const _OV3_BITMAP* b) {
  std::vector<int> out;
  for (int i = 0; i < b->width * b->height; ++i) out.push_back(b->pixels[4 * i + 3]);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST_F(ContentEndToEnd, AContentMeshsTexturesBecomeBitmapsWithTheirMasks) {
  COv3Doc doc;
  COv3Rpc tree(&doc);
  tree.SetFileName(content("tree.rpc", rpc_content::make_fixture(5)).c_str());
  const double eye[3] = {0, -10, 1};
  tree.SetViewPoint(eye);
  ovw::script_type(1002, u"2");
  ovw::script_click(IDOK);
  ASSERT_EQ(1, tree.Edit(nullptr, 0));
  const double break_angle = doc.EntityProperties()->break_angle;
  ASSERT_EQ(1, doc.AddRpc(&tree));
  _OV3_RPC_MESH* entry = doc.Data()->rpc_meshes;
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(std::u16string(tree.FileName()), entry->content_file);
  // The record keeps its own copy of the edited parameters for the updates.
  ASSERT_EQ(tree.ParameterLength(), entry->length);
  EXPECT_NE(tree.Parameters(), entry->block);
  EXPECT_EQ(0, std::memcmp(tree.Parameters(), entry->block, entry->length));
  // Two triangles, raytrace-only, with the document's properties record given back as it was.
  EXPECT_EQ(2, doc.Data()->group_a.prim_count);
  EXPECT_EQ(break_angle, doc.EntityProperties()->break_angle);
  EXPECT_EQ(0, doc.EntityContext()->build_flags);
  ASSERT_EQ(1, ov_update_rpc_mesh_list(entry, eye, doc.Data()));
  ASSERT_NE(nullptr, entry->decals);
  const auto* red = reinterpret_cast<_OV3_RPC_VD_DECAL*>(entry->decals->first);
  const auto* leaf = reinterpret_cast<_OV3_RPC_VD_DECAL*>(red->decal.next);
  ASSERT_NE(nullptr, leaf);
  // Without opacity: three bytes a pixel and no mask.
  EXPECT_EQ(3, red->decal.picture->bytes_per_pixel);
  EXPECT_EQ(nullptr, red->decal.mask);
  // With opacity {14, 15, 255, 0}: four bytes, a cut-out mask, 14 cleared and 15 kept.
  EXPECT_EQ(4, leaf->decal.picture->bytes_per_pixel);
  ASSERT_NE(nullptr, leaf->decal.mask);
  EXPECT_EQ(std::vector<int>({0, 0, 15, 255}), alphas(leaf->decal.picture));
  // The document's geometry goes with what the content mesh holds.
  EXPECT_EQ(1, doc.RemoveAllGeometry());
  EXPECT_EQ(nullptr, doc.Data()->rpc_meshes);
}

namespace {

// Two content objects 5 units ahead of a camera at eye height 0.9 looking along +y: a billboard
// (version 4) on the left and a content mesh (version 5) on the right, both 24 x 70 inches with
// their pivot in the middle.
struct ContentScene {
  COv3Doc doc;
  COv3View view{&doc, u"Content"};
  COv3Rpc* billboard = new COv3Rpc(&doc);
  COv3Rpc* mesh = new COv3Rpc(&doc);
  std::u16string mesh_file;
  static constexpr int kW = 96, kH = 72;

  ContentScene() {
    rpc_content::ContentFile old = rpc_content::make_fixture(4, 8, 1, 4, 4);
    old.pivotOffset = 0;
    rpc_content::ContentFile v5 = rpc_content::make_fixture(5);
    v5.pivotOffset = 0;
    billboard->SetFileName(content("walker.rpc", old).c_str());
    mesh_file = content("tree.rpc", v5);
    mesh->SetFileName(mesh_file.c_str());
    const double left[3] = {-0.6, 5, 0}, right[3] = {0.6, 5, 0};
    billboard->SetLocation(left);
    mesh->SetLocation(right);
    look_from(0.0, 0.0, 0, 1);
  }
  ~ContentScene() {
    delete billboard;
    delete mesh;
  }
  void look_from(double x, double y, double dx, double dy) {
    const double eye[3] = {x, y, 0.9}, dir[3] = {dx, dy, 0};
    view.SetEyePoint(eye);
    view.SetViewDirection(dir);
    view.SetResolution(kW, kH);
    view.SetQualityLevel(1);
    double core_eye[3];
    doc.ModelToOv(eye, core_eye);
    mesh->SetViewPoint(core_eye);
  }
  int render() {
    if (view.StartRaytracing(nullptr, nullptr, 0, nullptr) != 1) return 0;
    const intptr_t mark = doc.Data()->raytrace_thread;
    if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
    return view.RaytraceImageExists();
  }
  // The colour the camera (on the y axis) sees at a point of the plane y = 5.
  void colour_at(double x, double z, float rgb[3]) {
    const double* plane = view.Data()->plane_size;
    const int px = static_cast<int>(kW / 2.0 + (x / 5.0) / plane[0] * kW);
    const int py = static_cast<int>(kH / 2.0 + ((z - 0.9) / 5.0) / plane[1] * kH);
    EXPECT_EQ(1, view.GetImagePixel(px, py, rgb, nullptr, nullptr, nullptr, nullptr, nullptr)) << px << "," << py;
  }
  _OV3_VDPLANE* plane() {
    for (_OV3_PRIM* p = doc.Data()->group_a.prims; p; p = p->next)
      if (p->vft->type == OV3_VDPLANE_TYPE) return reinterpret_cast<_OV3_VDPLANE*>(p);
    return nullptr;
  }
  // The grey levels of the lower half of the picture the plane shows (its upper half is red).
  std::set<int> plane_greys() {
    std::set<int> out;
    const _OV3_BITMAP& b = plane()->image->bitmap;
    for (int i = 0; i < b.width * b.height; ++i) {
      const BYTE* px = b.pixels + 4 * i;
      if (px[0] == px[1]) out.insert(px[0]);
    }
    return out;
  }
};

bool reddish(const float c[3]) { return c[0] > 0.05f && c[0] > 3 * c[1] && c[0] > 3 * c[2]; }

}  // namespace

TEST_F(ContentEndToEnd, OneRenderHoldsABillboardAndAContentMeshEachShowingItsPictures) {
  ContentScene s;
  ASSERT_EQ(1, s.doc.AddRpc(s.billboard));
  ASSERT_EQ(1, s.doc.AddRpc(s.mesh));
  ASSERT_NE(nullptr, s.plane());
  _OV3_RPC_MESH* entry = s.doc.Data()->rpc_meshes;
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(2, s.doc.EntityCount());

  ASSERT_EQ(1, s.render());
  // Seen along its normal the plane shows view 3 of 8, whose grey is 3 x 16.
  EXPECT_EQ(std::set<int>{48}, s.plane_greys());
  float c[3];
  s.colour_at(-0.6, 1.5, c);  // the billboard's upper half: the picture's red half
  EXPECT_TRUE(reddish(c)) << c[0] << " " << c[1] << " " << c[2];
  s.colour_at(-0.6, 0.3, c);  // its lower half: grey
  EXPECT_FALSE(reddish(c)) << c[0] << " " << c[1] << " " << c[2];
  // The mesh's lower right face shows the texture red in its upper row, blue in its lower one.
  s.colour_at(0.85, 1.5, c);
  EXPECT_TRUE(reddish(c)) << c[0] << " " << c[1] << " " << c[2];
  s.colour_at(0.85, 0.2, c);
  EXPECT_GT(c[2], 3 * c[0]);

  // The file changes between traces: the second trace's update hangs its textures on the mesh, in
  // place of the first's, in the one kind-11 node.
  rpc_content::ContentFile green = rpc_content::make_fixture(5);
  green.pivotOffset = 0;
  for (int i = 6; i < 12; i += 3) green.textures[0].colour.pixels[i] = 0, green.textures[0].colour.pixels[i + 1] = 255;
  content("tree.rpc", green);
  ASSERT_EQ(1, s.render());
  EXPECT_EQ(1, kind11_nodes(entry));
  s.colour_at(0.85, 1.5, c);
  EXPECT_GT(c[1], 3 * c[0]) << c[0] << " " << c[1] << " " << c[2];

  // A file that gives no textures leaves the decals the mesh has.
  _OV3_DECAL_INSTANCE* kept = entry->decals->first;
  rpc_content::ContentFile bare = green;
  bare.textures.clear();
  bare.uvFaces.clear();
  content("tree.rpc", bare);
  ASSERT_EQ(1, s.render());
  EXPECT_EQ(kept, entry->decals->first);
  EXPECT_EQ(1, kind11_nodes(entry));

  // Seen along the plane's initial across axis it turns to show view 1.
  s.look_from(10.0, 5.0, -1, 0);
  ASSERT_EQ(1, s.render());
  EXPECT_EQ(std::set<int>{16}, s.plane_greys());
}
