// Meshes fed through the toolkit: the kind the render method picks, rays through the core's grid,
// triangle slots answering from the mesh, the mesh record, radiosity parameters in core units and
// faces without area.
#include "ov3/document.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"
#include "ov3objects/document.h"
#include "ov3objects/mesh.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A box 2 x 3 x 4 in model units with its corner at the origin, faces pointing out.
const double kCorners[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}};
// Two rows make one side of the box, wound so that the normal points out. Row 0, 3, 2 has the
// edges (0,3,0) and (2,3,0), whose cross product is (0,0,-6): down, away from the box.
const int kFaces[12][3] = {{0, 3, 2}, {2, 1, 0}, {4, 5, 6}, {6, 7, 4}, {0, 1, 5}, {5, 4, 0},
                           {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2}, {3, 0, 4}, {4, 7, 3}};

// The toolkit is declared before the document, so it is constructed first and destroyed last. The
// mesh comes from the document and is not deleted here.
struct Scene {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Mesh* mesh = nullptr;

  // The render method is set before NewMesh because the document picks the mesh kind from it.
  explicit Scene(int method) {
    doc.SetRenderMethod(method);
    mesh = doc.NewMesh();
  }
  // Uses EXPECT throughout, since gtest's ASSERT macros need a function returning void; callers
  // assert on the answer of End instead.
  int build() {
    EXPECT_EQ(1, mesh->Begin(8, 0));
    EXPECT_EQ(1, mesh->AddVertices(0, 8, kCorners, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, mesh->AddFaces(12, kFaces));
    return mesh->End();
  }
  std::vector<_OV3_PRIM*> prims() {
    std::vector<_OV3_PRIM*> out;
    for (_OV3_PRIM* p = doc.Data()->group_a.prims; p; p = p->next) out.push_back(p);
    return out;
  }
};

// len first gathers the squared length, and its root then scales the direction to length 1. From
// (-5,-6,-7) to (1,1.5,0) the difference is (6,7.5,7), the sum 141.25 and the length about 11.885.
// Origin and target must differ, or the division is by zero.
_OV3_RAY ray_towards(const double origin[3], const double target[3]) {
  _OV3_RAY r{};
  double len = 0.0;
  for (int a = 0; a < 3; ++a) {
    r.origin[a] = origin[a];
    r.direction[a] = target[a] - origin[a];
    len += r.direction[a] * r.direction[a];
  }
  for (int a = 0; a < 3; ++a) {
    r.direction[a] /= std::sqrt(len);
    // A component near zero gets a large finite inverse instead of an infinite one.
    r.inverse[a] = std::fabs(r.direction[a]) < 1e-10 ? 1e12 : 1.0 / r.direction[a];
  }
  r.t = r.tmax = 1e12;
  r.kind = OV3_RAY_PRIMARY;
  return r;
}

TEST(Mesh, BoxBecomesTrianglesTheRenderMethodPicks) {
  for (int method : {1, 0, 2}) {
    Scene s(method);
    EXPECT_EQ(method == 1 ? 2 : 1, s.mesh->Type());
    ASSERT_EQ(1, s.build());
    const std::vector<_OV3_PRIM*> prims = s.prims();
    // Must hold before going on, because slots 0, 3 and 5 are indexed below.
    ASSERT_GE(prims.size(), 12u);
    // The primitive's type runs opposite to the mesh's: method 1 gives mesh type 2 with primitives
    // of type 1, the other methods mesh type 1 with primitives of type 2.
    EXPECT_EQ(method == 1 ? 1 : 2, prims[0]->vft->type);
    EXPECT_EQ(s.mesh, s.doc.EntityList());
    EXPECT_EQ(prims[0], s.mesh->PrimHead());
    EXPECT_EQ(4.0, s.doc.Data()->box[5]);
    // Both sides of each pair count: 2 * (6 + 8 + 12) = 52.
    EXPECT_NEAR(2 * (2 * 3 + 2 * 4 + 3 * 4), s.doc.Data()->area_a, 1e-9);

    // Rays from outside towards points on each face hit the box where the face is.
    ASSERT_EQ(1, ov_build_voxel_grid(s.doc.Data()));
    const double eye[3] = {-5, -6, -7};
    // The eye is negative on every axis, so the sides z = 0, x = 0 and y = 0 face it. The first
    // target lies on the diagonal shared by two triangles, the other two inside a single one.
    const double targets[][3] = {{1, 1.5, 0}, {0, 1, 2}, {1, 0, 3}};
    for (const auto& target : targets) {
      // Each target gets a fresh ray, as the traversal writes its hit into the ray.
      _OV3_RAY r = ray_towards(eye, target);
      ASSERT_EQ(1, ov_voxel_grid_traverse(s.doc.Data(), &r, ov_voxel_cell_intersect, nullptr)) << method;
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(target[a], r.hit_point[a], 1e-5);
    }

    // After End the triangles' slots answer from the mesh.
    s.mesh->SetNoRaytraceShadows(1);
    EXPECT_EQ(0x100, prims[0]->vft->get_flags(prims[0]) & 0x100);
    EXPECT_EQ(ov3_default_material(), prims[3]->vft->get_material(prims[3]));
    // Filled with 9 so that zeros afterwards can only have been written by the slot.
    BYTE bytes[4] = {9, 9, 9, 9};
    prims[0]->vft->get_attr_bytes(prims[0], bytes);
    EXPECT_EQ(0, bytes[0] | bytes[1] | bytes[2] | bytes[3]);
    // The last argument picks the operation: 2 clears the bits, 1 sets them. Both calls go through
    // triangle 5, yet the mesh's own getters show the change.
    prims[5]->vft->set_flags(prims[5], 0x100, 2);
    EXPECT_EQ(0, s.mesh->NoRaytraceShadows());
    prims[5]->vft->set_flags(prims[5], 0x1, 1);
    EXPECT_EQ(1, s.mesh->Solid());
  }
}

TEST(Mesh, WrittenMeshReadsBackIntoANewMesh) {
  for (int method : {0, 1}) {
    Scene s(method);
    s.doc.SetScale(0.0254);
    s.mesh->SetNoCaustics(1);
    s.mesh->SetBreakAngle(0.5f);
    s.mesh->SetRadiosityMeshParams(2, 0.5, 0.01, 0.3);
    // The first three values are areas, stored times the scale squared: 2 * 0.0254 * 0.0254 =
    // 0.00129032. The contrast is a ratio and is stored as given.
    const float* stored = s.mesh->IRadiosityParam();
    EXPECT_NEAR(0.00129032, stored[0], 1e-8);
    EXPECT_NEAR(0.00032258, stored[1], 1e-9);
    EXPECT_NEAR(0.0000064516, stored[2], 1e-11);
    EXPECT_NEAR(0.3, stored[3], 1e-7);
    ASSERT_EQ(1, s.build());
    COv3WriteBuffer buffer;
    const int bytes = s.mesh->Write(&buffer);
    ASSERT_GT(bytes, 0);
    const BYTE* data = static_cast<const BYTE*>(buffer.Buffer());
    int32_t geometry;
    std::memcpy(&geometry, data, 4);
    if (method == 0) {
      EXPECT_EQ(0, geometry);  // a y-mesh keeps no geometry block
    } else {
      // 38 bytes are the 18 characters and their terminator, two bytes each, right after the
      // four-byte length.
      EXPECT_EQ(0, std::memcmp(data + 4, u"* RADIOSITY MESH *", 38));
    }
    int32_t material, mapping;
    std::memcpy(&material, data + 4 + geometry, 4);
    std::memcpy(&mapping, data + 8 + geometry, 4);
    EXPECT_EQ(0, material);
    EXPECT_EQ(0, mapping);

    // Made in the same document, so the same scale turns the stored areas back: 0.00129032 /
    // 0.00064516 = 2.
    COv3Mesh* read = s.doc.NewMesh();
    EXPECT_EQ(1, read->Read(buffer.Buffer(), bytes));
    EXPECT_EQ(1, read->NoCaustics());
    EXPECT_EQ(0.5f, read->BreakAngle());
    double patch, element, minimum, contrast;
    read->RadiosityMeshParams(patch, element, minimum, contrast);
    EXPECT_NEAR(2.0, patch, 1e-5);
    EXPECT_NEAR(0.5, element, 1e-5);
    EXPECT_NEAR(0.01, minimum, 1e-6);
    EXPECT_NEAR(0.3, contrast, 1e-6);
    // A block length past the data ends the read without reading outside it.
    int32_t huge = 0x7fffff00;
    std::vector<BYTE> broken(data, data + bytes);
    std::memcpy(broken.data(), &huge, 4);
    // Read still answers 1, so a caller can't tell the damaged geometry from its answer.
    EXPECT_EQ(1, s.doc.NewMesh()->Read(broken.data(), bytes));
  }
}

TEST(Mesh, DocumentValueStaysAtAnyScale) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  doc.SetScale(0.0254);
  COv3Mesh* mesh = doc.NewMesh();
  // Here -1 is a marker and not an area. Scaled like one, it would be stored as -0.00064516 and no
  // longer be recognised.
  mesh->SetRadiosityMeshParams(-1, -1, -1, -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(-1.0f, mesh->IRadiosityParam()[i]);
  double patch, element, minimum, contrast;
  mesh->RadiosityMeshParams(patch, element, minimum, contrast);
  EXPECT_EQ(-1.0, patch);
  EXPECT_EQ(-1.0, contrast);
}

// The third face has no area: it is refused, the others go in, and the answer still says so.
TEST(Mesh, FaceWithoutAreaKeepsTheFacesAfterIt) {
  Scene s(1);
  const double points[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 1, 0}};
  // The third face joins (0,0,0), (1,0,0) and (2,0,0), which lie on one line. The fourth is a
  // proper triangle and shows that adding went on.
  const int faces[4][3] = {{0, 1, 2}, {1, 4, 2}, {0, 1, 3}, {1, 3, 4}};
  ASSERT_EQ(1, s.mesh->Begin(5, 0));
  ASSERT_EQ(1, s.mesh->AddVertices(0, 5, points, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, s.mesh->AddFaces(4, faces));
  EXPECT_EQ(3, s.doc.Data()->group_a.prim_count);
  // Corners outside the mesh are refused, never looked up.
  const int outside[3] = {0, 1, 7};
  EXPECT_EQ(0, s.mesh->AddFace(outside));
  EXPECT_EQ(1, s.mesh->End());
  EXPECT_EQ(0, s.doc.NewMesh()->Begin(0, 0));
}

// Two texture pairs given with a vertex both reach the triangle's texture slot.
TEST(Mesh, BothTexturePairsReachTheTriangles) {
  for (int method : {0, 1}) {
    Scene s(method);
    const double points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const double uv0[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    // With the same pair at every corner, any weighting gives 0.5, which tells this pair apart
    // from the first.
    const double uv1[3][2] = {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}};
    ASSERT_EQ(1, s.mesh->Begin(3, 0));
    ASSERT_EQ(1, s.mesh->AddVertices(0, 3, points, nullptr, uv0, uv1));
    const int face[3] = {0, 1, 2};
    ASSERT_EQ(1, s.mesh->AddFace(face));
    ASSERT_EQ(1, s.mesh->End());
    _OV3_PRIM* prim = s.mesh->PrimHead();
    // The order shows in the second coordinate: 0.25 * 1 from corner 2 gives 0.25, while weights
    // taken as corners 0, 1, 2 would give 0.5.
    const float weights[3] = {0.25f, 0.25f, 0.5f};  // corners 2, 1, 0
    float uv[2];
    ASSERT_NE(nullptr, prim->vft->get_vertex_uv(prim, 0, weights, uv)) << method;
    EXPECT_NEAR(0.25, uv[0], 1e-4);
    EXPECT_NEAR(0.25, uv[1], 1e-4);
    ASSERT_NE(nullptr, prim->vft->get_vertex_uv(prim, 1, weights, uv)) << method;
    EXPECT_NEAR(0.5, uv[0], 1e-4);
  }
}

}  // namespace

namespace {

int count_elements(const _OV3_RMESH* m) {
  int n = 0;
  for (const _OV3_RMESH_ELEMENT_NODE* e = m->elements; e; e = e->next) ++n;
  return n;
}

TEST(RadiosityMeshGeometry, ABlockWrittenFromOneDocumentReadsBackIntoAnother) {
  Scene scene(1);
  ASSERT_EQ(1, scene.build());
  // The cast also checks that render method 1 gave the mesh a radiosity mesh inside.
  auto* from = dynamic_cast<COv3RadiosityInternalMesh*>(scene.mesh->Internal());
  ASSERT_NE(nullptr, from);
  COv3WriteBuffer block;
  ASSERT_EQ(1, from->WriteGeometry(&block));
  EXPECT_GT(block.Offset(), 56);

  COv3Doc other;
  other.SetRenderMethod(1);
  COv3Mesh* owner = other.NewMesh();
  // Declared after its document, so it is destroyed while the document still exists.
  COv3RadiosityInternalMesh to(&other, owner);
  ASSERT_EQ(1, to.ReadGeometry(block.Buffer(), block.Offset()));
  _OV3_RMESH* read = to.CoreMesh();
  // Reading links the new core mesh in at the head of the receiving document's chain.
  EXPECT_EQ(other.Data()->group_a.rmeshes, read);
  EXPECT_EQ(count_elements(from->CoreMesh()), count_elements(read));
  EXPECT_EQ(from->CoreMesh()->mesh_flags, read->mesh_flags);
  // A block cut short gives nothing.
  COv3RadiosityInternalMesh cut(&other, owner);
  EXPECT_EQ(0, cut.ReadGeometry(block.Buffer(), block.Offset() - 9));
}

}  // namespace
