// Objects added to a document after it was rendered: a plant, a content object and a mesh made by
// the core's mesh builder (as a drawing host makes them) each show in the next rendering of the same
// view and cast their shadows on the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "content_fixture.h"
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3objects/document.h"
#include "ov3objects/light.h"
#include "ov3objects/mesh.h"
#include "ov3objects/plant.h"
#include "ov3objects/rpc.h"
#include "ov3objects/scene.h"
#include "ov3objects/view.h"

namespace {

struct LateAttach : ov3test::ToolkitOnTheTree {};

// A floor under one light behind the objects' row (y = 5), seen from in front; the light alone
// lights the scene, so that a shadow on the floor is black.
struct Stage {
  static constexpr int kW = 160, kH = 120;
  static constexpr double kEye[3] = {0, -1, 1.2};
  static constexpr double kLight[3] = {0, 15, 12};
  COv3Doc doc;
  COv3View view{&doc, u"Late"};
  std::vector<float> last;  // the luminance of the last rendering, row 0 at the bottom

  Stage() {
    doc.Sun()->SetOn(0);
    doc.SetRaytraceAmbient(0.0f);
    COv3Mesh* floor = doc.NewMesh();
    const double corners[4][3] = {{-10, -2, 0}, {10, -2, 0}, {10, 20, 0}, {-10, 20, 0}};
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    floor->Begin(4, 0);
    floor->AddVertices(0, 4, corners, nullptr, nullptr, nullptr);
    floor->AddFaces(2, faces);
    EXPECT_EQ(1, floor->End());
    auto* light = new COv3PointLight(&doc, 1);
    light->SetLocation(kLight);
    light->SetOutputInLumens(static_cast<float>(400.0 * 12.566370614));
    doc.AddLight(light, 1);
    const double dir[3] = {0, 1, 0};
    view.SetEyePoint(kEye);
    view.SetViewDirection(dir);
    view.SetResolution(kW, kH);
    view.SetQualityLevel(1);
  }

  std::vector<float> render() {
    EXPECT_EQ(1, view.StartRaytracing(nullptr, nullptr, 0, nullptr));
    const intptr_t mark = doc.Data()->raytrace_thread;
    if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
    std::vector<float> lum(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float rgb[3] = {};
        EXPECT_EQ(1, view.GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, nullptr, nullptr));
        lum[y * kW + x] = 0.3f * rgb[0] + 0.6f * rgb[1] + 0.1f * rgb[2];
      }
    return lum;
  }

  // The pixel a model point projects to.
  void pixel_of(const double p[3], int& px, int& py) {
    const double* plane = view.Data()->plane_size;
    const double ahead = p[1] - kEye[1];
    px = static_cast<int>(kW / 2.0 + ((p[0] - kEye[0]) / ahead) / plane[0] * kW);
    py = static_cast<int>(kH / 2.0 + ((p[2] - kEye[2]) / ahead) / plane[1] * kH);
  }

  // The box of the primitives that joined the document since `head` was its first one.
  void new_bounds(_OV3_PRIM* head, double box[6]) {
    for (int a = 0; a < 3; ++a) box[a] = 1e12, box[a + 3] = -1e15;
    for (_OV3_PRIM* p = doc.Data()->group_a.prims; p && p != head; p = p->next) {
      double b[6];
      p->vft->get_bounds(p, b);
      for (int a = 0; a < 3; ++a) box[a] = std::min(box[a], b[a]), box[a + 3] = std::max(box[a + 3], b[a + 3]);
    }
  }

  // Attaches an object, renders again and judges the change against the rendering before: pixels
  // of the object's own screen box changed (a plant's crown covers a tenth of its box), and the
  // floor where the light casts the shadow of the object's middle went darker.
  void expect_seen_and_shadowing(const char* what, const std::function<int()>& attach) {
    SCOPED_TRACE(what);
    if (last.empty()) last = render();
    _OV3_PRIM* head = doc.Data()->group_a.prims;
    ASSERT_GT(attach(), 0);
    double box[6];
    new_bounds(head, box);
    ASSERT_LT(box[0], box[3]);
    const std::vector<float> now = render();

    int x0, y0, x1, y1;
    const double low[3] = {box[0], box[1], box[2]}, high[3] = {box[3], box[1], box[5]};
    pixel_of(low, x0, y0);
    pixel_of(high, x1, y1);
    int inside = 0, changed = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, kH - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, kW - 1); ++x, ++inside)
        changed += std::fabs(now[y * kW + x] - last[y * kW + x]) > 1e-3f;
    EXPECT_GT(inside, 20);
    EXPECT_GT(changed, inside / 20) << "of " << inside;

    // The middle of the object, projected from the light onto the floor.
    const double middle[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const double t = kLight[2] / (kLight[2] - middle[2]);
    const double shadow[3] = {kLight[0] + t * (middle[0] - kLight[0]), kLight[1] + t * (middle[1] - kLight[1]), 0};
    int sx, sy;
    pixel_of(shadow, sx, sy);
    ASSERT_TRUE(sx >= 0 && sx < kW && sy >= 0 && sy < kH) << sx << "," << sy;
    // Over a window of 9 x 9 pixels there: a plant's crown lets light through between its leaves.
    double before = 0.0, after = 0.0;
    for (int y = std::max(0, sy - 4); y <= std::min(kH - 1, sy + 4); ++y)
      for (int x = std::max(0, sx - 4); x <= std::min(kW - 1, sx + 4); ++x)
        before += last[y * kW + x], after += now[y * kW + x];
    EXPECT_GT(before, 0.02 * 81) << "the floor there was lit";
    EXPECT_LT(after, 0.7 * before) << "around pixel " << sx << "," << sy;
    last = now;
  }
};

}  // namespace

TEST_F(LateAttach, APlantAContentObjectAndACoreMeshShowAndCastShadowsInTheNextRendering) {
  ov3test::PlantLibrary grove(u"Grove", u"Oak", 0);
  Stage s;

  auto* plant = new (&s.doc) COv3Plant(&s.doc);
  plant->SetName(u"Oak");
  plant->SetLibrary(u"Grove");
  plant->SetDiameter(0.05);  // the smallest tree of its definition: about 2.2 high
  const double plant_at[3] = {-1.2, 5, 0};
  plant->SetLocation(plant_at);
  s.expect_seen_and_shadowing("plant", [&] { return s.doc.AddPlant(plant); });

  rpc_content::ContentFile person = rpc_content::make_fixture(4, 8, 1, 4, 4);
  person.pivotOffset = 0;
  COv3Rpc walker(&s.doc);
  walker.SetFileName(ov3test::content("walker.rpc", person).c_str());
  const double walker_at[3] = {0, 5, 0};
  walker.SetLocation(walker_at);
  s.expect_seen_and_shadowing("content object", [&] { return s.doc.AddRpc(&walker); });

  // A box 0.6 x 0.5 x 1.5, handed to the core as a drawing host hands a faceted entity.
  double v[8][3] = {{0.9, 4.75, 0},   {1.5, 4.75, 0},   {1.5, 5.25, 0},   {0.9, 5.25, 0},
                    {0.9, 4.75, 1.5}, {1.5, 4.75, 1.5}, {1.5, 5.25, 1.5}, {0.9, 5.25, 1.5}};
  int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  s.expect_seen_and_shadowing("core mesh", [&] {
    _OV3_MESH_POLYGON polys[6];
    _OV3_MESH_POLYGON_NODE nodes[6];
    for (int i = 0; i < 6; ++i) {
      polys[i] = {0, 4, quads[i], 0, i};
      nodes[i] = {i + 1 < 6 ? &nodes[i + 1] : nullptr, {0, 0, 0}, &polys[i]};
    }
    _OV3_MESH_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.vertex_count = 8;
    desc.vertices = &v[0][0];
    desc.polygons = &nodes[0];
    desc.properties.break_angle = 0.7;
    _OV3_ENTITY entity = *s.doc.EntityContext();
    entity.properties = &desc.properties;
    entity.mesh = &desc;
    return ov_create_mesh(s.doc.Data(), &entity);
  });
}
