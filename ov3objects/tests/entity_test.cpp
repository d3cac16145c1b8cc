// The entity base in a document: flag words through the overridable slots, property nodes in the
// document's pool, and the material at a point.
#include "ov3/material.h"
#include "ov3/prim.h"
#include "ov3objects/document.h"
#include "ov3objects/entity.h"
#include "ov3objects/mesh.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Walks the linked property list from its head and adds 1 for each node whose kind matches; an
// empty list gives 0.
int count_kind(COv3Entity& e, int kind) {
  int n = 0;
  for (_OV3_PRIM_ATTR* node = e.PropertyList(); node; node = node->next) n += node->kind == kind;
  return n;
}

// A derived entity that keeps its flags elsewhere sees every setter through the two slots.
struct MirroredFlags : COv3Entity {
  using COv3Entity::COv3Entity;
  int mirror = 0;
  // Replaces the whole word rather than merging bits, so a setter keeps the other flags only if it
  // passes them in again.
  int SetPrimFlags(int flags) override {
    mirror = flags;
    return 1;
  }
  int PrimFlags() override { return mirror; }
};

TEST(Entity, FlagSettersGoThroughTheFlagSlots) {
  MirroredFlags e;
  e.SetSolid();
  EXPECT_EQ(1, e.Solid());
  e.SetTransparencyType(1);
  EXPECT_EQ(0, e.Solid());
  EXPECT_EQ(1, e.TransparencyType());
  // The whole word is compared, not one bit: type 1 leaves 0x4 alone, so the solid flag set before
  // it is really gone.
  EXPECT_EQ(0x4, e.mirror);
  e.SetTransparencyType(2);
  EXPECT_EQ(2, e.TransparencyType());
  const struct {
    int (COv3Entity::*set)(int);
    int (COv3Entity::*get)();
    int bit;
  } bits[] = {{&COv3Entity::SetNonReceiving, &COv3Entity::NonReceiving, 0x20},
              {&COv3Entity::SetNonEmitting, &COv3Entity::NonEmitting, 0x40},
              {&COv3Entity::SetNoRadiosityShadows, &COv3Entity::NoRadiosityShadows, 0x80},
              {&COv3Entity::SetNoRaytraceShadows, &COv3Entity::NoRaytraceShadows, 0x100},
              {&COv3Entity::SetRaytraceOnly, &COv3Entity::RaytraceOnly, 0x200},
              {&COv3Entity::SetNoCaustics, &COv3Entity::NoCaustics, 0x200000},
              {&COv3Entity::SetAllowInternalReflections, &COv3Entity::AllowInternalReflections, 0x400000}};
  // Each bit is set and then cleared under its own mask, because the bits of transparency type 2
  // are still in the word. The getters answer 1 and not the bit itself: 0x400000 reads back as 1.
  for (const auto& b : bits) {
    (e.*b.set)(1);
    EXPECT_EQ(b.bit, e.mirror & b.bit);
    EXPECT_EQ(1, (e.*b.get)());
    (e.*b.set)(0);
    EXPECT_EQ(0, e.mirror & b.bit);
  }
}

TEST(Entity, PropertyNodesLiveInTheDocumentsPool) {
  // Declared before the document, so it is destroyed after it.
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Mesh* e = doc.NewMesh();
  const float orange[3] = {1.0f, 0.5f, 0.0f};
  ASSERT_EQ(1, e->SetSelfLuminance(0.5f, orange));
  ASSERT_EQ(1, e->SetSelfLuminance(0.25f, nullptr));
  // The second call reused the node of the first instead of chaining another.
  EXPECT_EQ(1, count_kind(*e, 2));
  // The cast holds only while the glow node leads the list, so it is taken before the light nodes
  // are added.
  auto* glow = reinterpret_cast<_OV3_PRIM_ATTR_GLOW*>(e->PropertyList());
  // Without a colour the node glows white; the stored colour stays.
  const float emitted = static_cast<float>(std::pow(30001.0, 0.25) - 1.0);
  EXPECT_FLOAT_EQ(emitted, glow->color[1]);
  // Blue tells the colours apart: orange has 0 there, white carries the full 0.25.
  EXPECT_FLOAT_EQ(0.25f, glow->daylight_color[2]);
  float stored[3];
  EXPECT_EQ(0.25f, e->SelfLuminance(stored));
  EXPECT_EQ(0.5f, stored[1]);

  COv3PointLight light(&doc, 0);
  e->SetLightSourceGlow(&light, 2.0f);
  e->DontShadowLightSource(&light);
  EXPECT_EQ(2, count_kind(*e, 1));
  // The node at the head is now the one from DontShadowLightSource, marked by scale -1; the glow
  // scale of 2 has a node of its own for the same light.
  EXPECT_EQ(-1.0f, reinterpret_cast<_OV3_PRIM_ATTR_LIGHT*>(e->PropertyList())->scale);
  EXPECT_EQ(0x10000, e->PrimFlags() & 0x10000);
}

TEST(Entity, SurfaceAtAPointUsesTheSharedGreyWithoutAMaterial) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Mesh* mesh = doc.NewMesh();
  // The point lies inside the triangle built below, since 0.25 + 0.25 is less than 1, and in its
  // plane z = 0.
  const double point[3] = {0.25, 0.25, 0}, normal[3] = {0, 0, 1};
  COv3Surface surface;
  EXPECT_EQ(0, mesh->ResolveSurface(point, normal, &surface, nullptr));  // no primitives yet
  const double corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const int face[3] = {0, 1, 2};
  mesh->Begin(3, 0);
  mesh->AddVertices(0, 3, corners, nullptr, nullptr, nullptr);
  mesh->AddFace(face);
  mesh->End();
  // Zeroed first, so the 1 expected in z must have been written by the call.
  double shading[3] = {};
  EXPECT_NE(0, mesh->ResolveSurface(point, normal, &surface, shading));
  ASSERT_NE(nullptr, surface.Data());
  const float* diffuse = surface.Data()->DiffuseReflectionColor;
  EXPECT_GT(diffuse[0], 0.0f);
  EXPECT_EQ(diffuse[0], diffuse[1]);
  EXPECT_EQ(diffuse[1], diffuse[2]);
  EXPECT_NEAR(1.0, shading[2], 1e-9);
  const _OV3_MATERIAL* grey = ov3_default_material();
  ASSERT_NE(nullptr, grey);
  // One shared grey for every entity without a material.
  EXPECT_EQ(grey, ov3_default_material());
}

}  // namespace
