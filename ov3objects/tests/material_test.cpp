// Materials, mappings and surfaces of the toolkit: settings turned into the core record's factors,
// blended records refusing them, document blocks and libraries giving back the record they were
// given, and the mapping's core record rebuilt after every change.
#include "ov3/colour.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/library_file.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov_test_env.h"

#include <gtest/gtest.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

struct MaterialToolkit : ::testing::Test {
  COv3Toolkit* toolkit = new COv3Toolkit();
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  }
  void TearDown() override { delete toolkit; }
};

std::vector<BYTE> block_of(COv3Material& m) {
  COv3WriteBuffer buffer;
  const int n = m.Write(&buffer, 1);
  EXPECT_GT(n, 8);
  if (n <= 0) return {};
  const BYTE* data = static_cast<const BYTE*>(buffer.Buffer());
  return std::vector<BYTE>(data, data + n);
}

// ---- Surface ---------------------------------------------------------------------------------------

TEST(Surface, UnsetIsBlackAndStoredColoursReadAsDisplayValues) {
  COv3Surface surface;
  float rgb[3] = {1, 1, 1};
  EXPECT_EQ(1, surface.DiffuseReflectionColor(rgb));
  EXPECT_EQ(0.0f, rgb[0] + rgb[1] + rgb[2]);
  EXPECT_EQ(0.0f, surface.DiffuseReflectance());
  EXPECT_EQ(0.0f, surface.HighlightExponent());

  _OV3_SURFACE core{};
  for (float& c : core.DiffuseReflectionColor) c = 0.25f;
  core.SpecularTransmission = 0.5f;
  ASSERT_EQ(1, surface.Init(&core));
  surface.DiffuseReflectionColor(rgb);
  for (float c : rgb) EXPECT_NEAR(0.5325f, c, 5e-4f);
  EXPECT_EQ(0.5f, surface.SpecularTransmission());
}

// ---- Material settings -----------------------------------------------------------------------------

TEST(Material, SettingsBecomeTheRecordsFactors) {
  COv3Material m;
  _OV3_MATERIAL* r = m.Data();
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(OV3_MATERIAL_STORED, r->Flags & OV3_MATERIAL_STORED);

  ASSERT_EQ(1, m.SetSpecularReflection(0.5f));
  EXPECT_FLOAT_EQ(0.25f, r->SpecularShare);
  EXPECT_FLOAT_EQ(0.75f, r->DiffuseShare);
  EXPECT_FLOAT_EQ(76.0f, r->HighlightExponent);
  EXPECT_FLOAT_EQ(0.5f, m.SpecularReflection());

  const float white[3] = {1, 1, 1};
  ASSERT_EQ(1, m.SetColor(white));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0.9999f, r->Color[i]);
    EXPECT_EQ(0.9999f, r->TranslucentColor[i]);
    EXPECT_EQ(0.9999f, r->TransparentColor[i]);
  }

  // Transparency and finish share the transmitted light (the finish is the share that goes through
  // diffusely); the reflectances follow the opacity.
  ASSERT_EQ(1, m.SetTransparentFinish(0.25f));
  ASSERT_EQ(1, m.SetTransparency(0.5f));
  EXPECT_FLOAT_EQ(0.5f, r->Opacity);
  EXPECT_FLOAT_EQ(0.75f, r->ClearShare);
  EXPECT_FLOAT_EQ(0.375f, r->SpecularTransmission);
  EXPECT_FLOAT_EQ(0.125f, r->DiffuseTransmission);
  EXPECT_FLOAT_EQ(0.125f, r->SpecularReflectance);
  EXPECT_FLOAT_EQ(0.375f, r->DiffuseReflectance);

  ASSERT_EQ(1, m.SetSelfLuminance(2.0f));
  EXPECT_EQ(20000.0f, r->SelfLuminance);
  EXPECT_FLOAT_EQ(1.0f, m.SelfLuminance());
  ASSERT_EQ(1, m.SetHotspotSharpness(500.0f));
  EXPECT_EQ(301.0f, r->HotspotSharpness);
  ASSERT_EQ(1, m.SetHotspotSharpness(0.0f));
  EXPECT_EQ(1.0f, r->HotspotSharpness);
  ASSERT_EQ(1, m.SetHotspotIntensity(3.0f));
  EXPECT_EQ(2.0f, m.HotspotIntensity());

  // The negative flags: switching on clears the bit.
  ASSERT_EQ(1, m.SetObjectReflections(0));
  EXPECT_EQ(OV3_MATERIAL_NO_OBJECT_REFLECTIONS, r->Flags & OV3_MATERIAL_NO_OBJECT_REFLECTIONS);
  EXPECT_EQ(0, m.ObjectReflections());
  ASSERT_EQ(1, m.SetBlurryRefractions(1));
  EXPECT_EQ(0u, r->Flags & OV3_MATERIAL_NO_BLURRY_REFRACTIONS);
  ASSERT_EQ(1, m.SetMetallic(1));
  EXPECT_EQ(1, m.Metallic());

  // Every change keeps the average surface current.
  ASSERT_NE(nullptr, r->Surface);
  EXPECT_NEAR(0.375f, r->Surface->DiffuseReflectance, 1e-6f);
}

// A pane of clear glass set up by a program lets its light through clear, in the document's data as
// well as in the material itself: a library reader and the editor split it the same way.
TEST_F(MaterialToolkit, ClearGlassTransmitsSpecularlyBeforeAndAfterTheDocumentBlock) {
  COv3Material glass;
  ASSERT_EQ(1, glass.SetTransparency(0.9f));
  ASSERT_EQ(1, glass.SetTransparentFinish(0.0f));
  const _OV3_MATERIAL* r = glass.Data();
  EXPECT_FLOAT_EQ(0.9f, r->SpecularTransmission);
  EXPECT_EQ(0.0f, r->DiffuseTransmission);
  EXPECT_NEAR(0.9f, r->Surface->SpecularTransmission, 1e-6f);

  COv3Material read;
  const std::vector<BYTE> block = block_of(glass);
  ASSERT_EQ(1, read.Read(block.data(), static_cast<int>(block.size()), 1));
  EXPECT_FLOAT_EQ(0.9f, read.Data()->SpecularTransmission);
  EXPECT_NEAR(0.0f, read.Data()->DiffuseTransmission, 1e-7f);
  EXPECT_NEAR(0.9f, read.Data()->Surface->SpecularTransmission, 1e-6f);
  // A frosted finish afterwards sends the share it names through diffusely.
  ASSERT_EQ(1, read.SetTransparentFinish(0.6f));
  EXPECT_FLOAT_EQ(0.9f * 0.4f, read.Data()->SpecularTransmission);
  EXPECT_FLOAT_EQ(0.9f * 0.6f, read.Data()->DiffuseTransmission);
}

TEST(Material, ABlendedRecordRefusesSettingsAndLendsItsChildren) {
  COv3Material simple;
  EXPECT_EQ(nullptr, simple.ChildMaterial(0));

  _OV3_MATERIAL* blend = new_complex_material();
  ov_set_blend_procedure_by_name(u"blend", blend);
  for (int i = 0; i < 2; ++i) {
    blend->Children[i] = ov_new_default_material();
    blend->Children[i]->Parent = blend;
  }
  COv3Material m;
  m.SetData(blend, 1);
  COv3MatImageMap map;
  const float rgb[3] = {0.5f, 0.5f, 0.5f};
  const std::function<int()> setters[] = {
      [&] { return m.SetColor(rgb); },           [&] { return m.SetSpecularColor(rgb); },
      [&] { return m.SetDiffuseColor(rgb); },    [&] { return m.SetTransparentColor(rgb); },
      [&] { return m.SetTranslucentColor(rgb); }, [&] { return m.SetTransparency(0.5f); },
      [&] { return m.SetSpecularReflection(0.5f); }, [&] { return m.SetIOR(1.5f); },
      [&] { return m.SetTransparentFinish(0.5f); }, [&] { return m.SetMetallic(1); },
      [&] { return m.SetObjectReflections(1); }, [&] { return m.SetBlurryReflections(1); },
      [&] { return m.SetBlurryRefractions(1); }, [&] { return m.SetSelfLuminance(0.5f); },
      [&] { return m.SetExplicitHotspot(1); },   [&] { return m.SetHotspotColor(rgb); },
      [&] { return m.SetHotspotSharpness(5.0f); }, [&] { return m.SetHotspotIntensity(1.0f); },
      [&] { return m.AddImageMap(&map); }};
  for (size_t i = 0; i < std::size(setters); ++i) EXPECT_EQ(-200, setters[i]()) << "setter " << i;
  EXPECT_EQ(0.0f, m.IOR());
  EXPECT_EQ(nullptr, m.ImageMapList());

  // A child borrows the blended record's child: its changes land there, and it never frees it.
  COv3Material* child = m.ChildMaterial(1);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(blend->Children[1], child->Data());
  EXPECT_EQ(child, m.ChildMaterial(1));
  EXPECT_EQ(1, child->SetIOR(1.7f));
  EXPECT_EQ(1.7f, blend->Children[1]->IOR);
  EXPECT_EQ(1, m.FixChildMaterials());
  EXPECT_EQ(1.7f, blend->Children[1]->IOR);
}

// A mask blend over a simple child carrying a bump and two image maps, and a second child.
_OV3_MATERIAL* layered_material(COv3Material& owner) {
  _OV3_MATERIAL* blend = new_complex_material();
  ov_set_blend_procedure_by_name(u"mask", blend);
  _OV3_MAT_IMAGE* mask = ov_new_mat_image();
  lstrcpynW(mask->file_name, tree(u"common\\support\\leaf_simple_toothed.bmp").c_str(), OV3_MAT_IMAGE_PATH_CHARS);
  ov_retain_mask_image(mask);
  blend->ProcedureParams.mask_image = mask;
  blend->Frequency[0] = 2.0;
  blend->axis[2] = 1.0;
  for (int i = 0; i < 2; ++i) {
    blend->Children[i] = ov_new_default_material();
    blend->Children[i]->Parent = blend;
  }
  auto* bump = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
  bump->procedure = ov_bump_rubble;
  lstrcpynW(bump->name, u"Rubble", OV3_BUMP_NAME_CHARS);
  bump->axis[2] = 1.0;
  bump->Frequency[0] = bump->Frequency[1] = bump->Frequency[2] = 64.0;
  bump->amplitude = 0.25;
  blend->Children[0]->BumpList = bump;
  owner.SetData(blend, 1);
  owner.SetId(77);
  COv3Material* base = owner.ChildMaterial(0);
  const char16_t* names[2] = {u"common\\support\\leaf_simple_toothed_3.bmp", u"common\\support\\flower_simple_default.bmp"};
  for (int i = 0; i < 2; ++i) {
    auto* map = new COv3MatImageMap;
    map->SetFileName(tree(names[i]).c_str());
    map->SetTileSize(0.5 + i, 0.75);
    map->SetOffset(0.1 * i, 0.2, 0.0);
    EXPECT_EQ(1, base->AddImageMap(map));
  }
  return blend;
}

TEST_F(MaterialToolkit, ABlendedMaterialWrittenAndReadGivesTheSameRecord) {
  COv3Material original;
  _OV3_MATERIAL* blend = layered_material(original);
  const std::vector<BYTE> block = block_of(original);
  ASSERT_FALSE(block.empty());
  // The block's last four bytes carry nothing and are zeros.
  EXPECT_EQ(0, block[block.size() - 1] | block[block.size() - 2] | block[block.size() - 3] | block[block.size() - 4]);

  COv3Material copy;
  (void)blend;
  ASSERT_EQ(1, copy.Read(block.data(), static_cast<int>(block.size()), 1));
  _OV3_MATERIAL* read = copy.Data();
  EXPECT_EQ(77, read->Id);
  EXPECT_EQ(OV3_BLEND_MASK, ov_blend_procedure_number(read->blend_procedure));
  ASSERT_NE(nullptr, read->ProcedureParams.mask_image);
  ASSERT_NE(nullptr, read->Children[0]->BumpList);
  EXPECT_EQ(0.25, read->Children[0]->BumpList->amplitude);
  // The chain's order, tile sizes and offsets came back, each record with its toolkit object.
  COv3MatImageMap* first = copy.ChildMaterial(0)->ImageMapList();
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, first->Next());
  EXPECT_EQ(nullptr, first->Next()->Next());
  double w, h, x, y, z;
  first->TileSize(w, h);
  first->Offset(x, y, z);
  // Libraries keep these in single precision.
  EXPECT_FLOAT_EQ(1.5f, static_cast<float>(w));
  EXPECT_FLOAT_EQ(0.1f, static_cast<float>(x));
  // Field by field: the record read writes the very bytes the original wrote.
  EXPECT_EQ(block, block_of(copy));
  EXPECT_NE(nullptr, read->Surface);

  // Blocks that do not hold a record read 0 and leave the material as it was.
  COv3Material kept;
  _OV3_MATERIAL* before = kept.Data();
  EXPECT_EQ(0, kept.Read(block.data(), 7, 1));
  std::vector<BYTE> outside = block;
  const uint32_t far = static_cast<uint32_t>(block.size());
  std::memcpy(outside.data(), &far, 4);
  EXPECT_EQ(0, kept.Read(outside.data(), static_cast<int>(outside.size()), 1));
  EXPECT_EQ(before, kept.Data());
}

TEST_F(MaterialToolkit, SavedMaterialLoadsBackFromItsLibrary) {
  const std::u16string library = u"ToolkitMaterialRoundTrip";
  const std::u16string path = tree(u"common\\support\\ToolkitMaterialRoundTrip.mlib");
  HANDLE file = ov_matfile_open(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);

  COv3Material original;
  layered_material(original);
  FILETIME stamp{0x12345678u, 0x01d00000u};
  EXPECT_GT(original.Save(u"Walls\\Masked", library.c_str(), &stamp), 0);

  COv3Material loaded;
  EXPECT_EQ(0, loaded.Load(u"Walls\\Missing", library.c_str()));
  _OV3_MATERIAL* before = loaded.Data();
  EXPECT_EQ(before, loaded.Data());
  ASSERT_EQ(1, loaded.Load(u"Walls\\Masked", library.c_str()));
  loaded.SetId(77);  // libraries keep no identifier
  EXPECT_EQ(block_of(original), block_of(loaded));
  WCHAR name[512];
  loaded.Name(name);
  EXPECT_EQ(std::u16string(u"Walls\\Masked"), name);
  ASSERT_NE(nullptr, loaded.ChildMaterial(0)->ImageMapList());

  // The image file names of the whole tree, each map once.
  _OV3_MATERIAL_MAPNAME* names = loaded.MapList();
  int count = 0;
  for (_OV3_MATERIAL_MAPNAME* n = names; n; n = n->next) ++count;
  EXPECT_EQ(2, count);
  EXPECT_EQ(1, loaded.ReleaseMapList(names));
  DeleteFileW(path.c_str());
}

// ---- Mapping ---------------------------------------------------------------------------------------

// Parameter text keeps twelve significant digits.
void expect_same_mapping(const _OV3_MAPPING* a, const _OV3_MAPPING* b) {
  EXPECT_EQ(a->Type, b->Type);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a->Matrix[i], b->Matrix[i], 1e-10) << i;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a->InverseScale[i], b->InverseScale[i], 1e-10) << i;
  EXPECT_NEAR(a->InverseAngularTileX, b->InverseAngularTileX, 1e-10);
  EXPECT_NEAR(a->InverseAngularTileY, b->InverseAngularTileY, 1e-10);
  EXPECT_NEAR(a->InverseHeight, b->InverseHeight, 1e-10);
}

TEST(Mapping, TheCoreRecordFollowsEveryChange) {
  COv3Mapping m;
  const _OV3_MAPPING* r = m.Data();
  EXPECT_EQ(OV3_MAPPING_BOX, r->Type);
  for (double s : r->InverseScale) EXPECT_EQ(1.0, s);
  EXPECT_NEAR(6.0 / kPi, r->InverseAngularTileX, 1e-9);
  EXPECT_NEAR(6.0 / kPi, r->InverseAngularTileY, 1e-9);

  const int core_kinds[7] = {1, 4, 0, 2, 3, 5, 6};
  for (int type = 1; type <= 7; ++type) {
    m.SetType(type);
    EXPECT_EQ(core_kinds[type - 1], r->Type) << type;
  }
  m.SetType(42);
  EXPECT_EQ(0, r->Type);

  const double good[3] = {2, 4, 8}, bad[3] = {1, 0, 1};
  ASSERT_EQ(1, m.SetScale(good));
  EXPECT_EQ(0, m.SetScale(bad));
  double scale[3];
  m.Scale(scale);
  EXPECT_EQ(4.0, scale[1]);
  EXPECT_EQ(0.25, r->InverseScale[1]);

  m.SetHeight(0.0, nullptr);
  EXPECT_EQ(0.0, r->InverseHeight);

  // A direction along the plane's first axis is no turn; along the second a quarter turn.
  const double z[3] = {0, 3, 4};
  m.SetZAxis(z);
  double axis[3], first[3], second[3];
  m.ZAxis(axis);
  EXPECT_NEAR(0.6, axis[1], 1e-15);
  ov_make_axes(axis, first, second, 1e-5);
  m.SetRotation(first);
  EXPECT_NEAR(0.0, m.Rotation(), 1e-12);
  m.SetRotation(second);
  EXPECT_NEAR(kPi / 2, m.Rotation(), 1e-12);
}

TEST_F(MaterialToolkit, MappingTextRoundTripsAndStopsAtAMissingLineFeed) {
  COv3Doc doc;
  doc.SetScale(2.0);
  COv3Mapping m;
  m.SetType(6);
  const double origin[3] = {1, 2, 3}, scale[3] = {0.5, 0.25, 2};
  m.SetOrigin(origin, &doc);
  m.SetScale(scale);
  m.SetRotation(0.3);
  m.SetAngularTileX(0.1);
  m.SetHeight(1.5, &doc);
  COv3WriteBuffer buffer;
  const int n = m.Write(&buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, buffer.Offset());

  COv3Mapping read;
  EXPECT_EQ(n - 14, read.Read(buffer.Buffer(), n));  // the STOP line is not counted
  expect_same_mapping(m.Data(), read.Data());
  double back[3];
  read.Origin(back, &doc);
  EXPECT_EQ(2.0, back[1]);
  EXPECT_EQ(1.5, read.Height(&doc));

  // Cut inside the third line: the lines before it are read, the answer is -1.
  const auto* text = static_cast<const char16_t*>(buffer.Buffer());
  int cut = 0, lines = 0;
  while (lines < 2) {
    if (text[cut] == u'\n') ++lines;
    ++cut;
  }
  COv3Mapping partial;
  EXPECT_EQ(-1, partial.Read(text, static_cast<int>((cut + 4) * sizeof(char16_t))));
  EXPECT_EQ(6, partial.Type());
  double z[3];
  partial.ZAxis(z);
  EXPECT_EQ(1.0, z[2]);  // the Plane line was not reached
}

}  // namespace
