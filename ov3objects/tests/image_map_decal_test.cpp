// Image maps and decals of the toolkit: the maps' defaults and their core records, the core's
// release and copy of an attached record, decal records for an entity, and renderings in which
// decals, materials and mappings take part.
#include "dialogs/resource_ids.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3objects/document.h"
#include "ov3objects/mesh.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"

#include <gtest/gtest.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }
std::u16string picture(const char16_t* name) { return tree((std::u16string(u"common\\support\\") + name).c_str()); }

// A toolkit whose image chooser answers with a fixed picture, as a host's own chooser would.
struct ChoosingToolkit : COv3Toolkit {
  std::u16string answer;
  int SelectImageMap(HWND, WCHAR* path) override {
    lstrcpynW(path, answer.c_str(), 260);
    return 1;
  }
};

struct ImageMapToolkit : ::testing::Test {
  ChoosingToolkit* toolkit = new ChoosingToolkit();
  void SetUp() override {
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  }
  void TearDown() override { delete toolkit; }
};

// ---- Image maps ------------------------------------------------------------------------------------

TEST_F(ImageMapToolkit, MaterialImageMapsKeepTheirRecordsSettings) {
  COv3MatImageMap map;
  EXPECT_FLOAT_EQ(0.1f, map.MaskRange());
  EXPECT_EQ(0.0f, map.MaskBlur());

  // Browsing names the chosen picture in the core record too.
  toolkit->answer = picture(u"leaf_simple_toothed.bmp");
  EXPECT_EQ(1, map.Browse(nullptr));
  EXPECT_EQ(0, lstrcmpiW(toolkit->answer.c_str(), map.Data()->file_name));

  ASSERT_EQ(1, map.SetTileSize(2.0, 4.0));
  EXPECT_EQ(0, map.SetTileSize(2.0, 0.0));
  double w, h;
  map.TileSize(w, h);
  EXPECT_EQ(4.0, h);
  EXPECT_EQ(0.25, map.Data()->inverse_tile_height);

  // The size of the picture, and the name as the core found it.
  int width = 0, height = 0;
  WCHAR found[260];
  ASSERT_EQ(1, map.GetInfo(width, height, found));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  COv3ImageMap missing;
  missing.SetFileName(u"C:\\no\\such.bmp");
  EXPECT_EQ(0, missing.GetInfo(width, height, nullptr));
  EXPECT_EQ(0, width);

  // Loaded without a document the picture is the map's own; a pixel is sampled from it.
  ASSERT_NE(nullptr, map.Load(nullptr));
  unsigned char rgb[4];
  const int inside[2] = {0, 0}, outside[2] = {-1, 0};
  EXPECT_EQ(3, map.SamplePixel(inside, rgb));
  EXPECT_EQ(-1, map.SamplePixel(outside, rgb));
  ASSERT_EQ(1, map.LoadBitmap());
  ASSERT_NE(nullptr, map.Data()->bitmap);

  // A copy takes the values and the shared picture but no record; the target's own record goes.
  COv3MatImageMap target;
  target = map;
  WCHAR name[260];
  EXPECT_EQ(0, target.FileName(name));
  EXPECT_EQ(nullptr, target.Data());
  EXPECT_EQ(1, target.SamplePixel(inside, rgb) > 0);
  // Both go at the end of the test: the sanitizer sees each record and picture freed once.
}

// The bitmap dialog on a background map: OK writes through the map's own setters into the document's
// settings; Cancel leaves both as they were.
TEST_F(ImageMapToolkit, EditingABackgroundMapWritesTheDocumentsSettings) {
  COv3Doc doc;
  COv3BackgroundImageMap* map = doc.Environment()->BackgroundImageMap();
  ASSERT_NE(nullptr, map);
  map->SetFileName(picture(u"leaf_simple_toothed.bmp").c_str());
  map->SetMaskType(1);
  std::u16string shown;
  ovw::script_look([&](HWND d) {
    WCHAR text[64] = {};
    GetDlgItemTextW(d, IDC_OV_PANEL_RANGE, text, 64);
    shown = text;
  });
  ovw::script_type(IDC_OV_PANEL_RANGE, u"0.5");
  ovw::script_click(IDOK);
  EXPECT_EQ(1, map->Edit(nullptr));
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_EQ(0.1f, std::stof(std::string(shown.begin(), shown.end())));
  EXPECT_FLOAT_EQ(0.5f, map->MaskRange());
  EXPECT_FLOAT_EQ(0.5f, doc.Data()->environment.mask_range);
  EXPECT_EQ(1, doc.Data()->environment.mask_type);

  ovw::script_type(IDC_OV_PANEL_RANGE, u"0.9");
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(0, map->Edit(nullptr));
  EXPECT_FLOAT_EQ(0.5f, doc.Data()->environment.mask_range);
  EXPECT_FLOAT_EQ(0.5f, map->MaskRange());
}

// Counts the maps a program made that the core later releases.
std::atomic<int> g_released{0};
struct CountedMap : COv3MatImageMap {
  ~CountedMap() override { g_released.fetch_add(1); }
};

TEST_F(ImageMapToolkit, AttachedMapsFollowTheCoresCopiesAndReleases) {
  g_released = 0;
  COv3Material material;
  for (int i = 0; i < 2; ++i) {
    auto* map = new CountedMap;
    map->SetFileName(i ? u"first.bmp" : u"second.bmp");
    ASSERT_EQ(1, material.AddImageMap(map));
  }
  COv3MatImageMap* first = material.ImageMapList();
  ASSERT_NE(nullptr, first);
  WCHAR name[260];
  first->FileName(name);
  EXPECT_EQ(std::u16string(u"first.bmp"), name);  // the last added leads the chain
  ASSERT_NE(nullptr, first->Next());

  // The core copies the material: the copies' records get objects of their own.
  _OV3_MATERIAL* copy = dupe_material(material.Data());
  ASSERT_NE(nullptr, copy);
  auto* copied = reinterpret_cast<COv3MatImageMap*>(copy->ImageList->owner_data);
  ASSERT_NE(nullptr, copied);
  EXPECT_NE(first, copied);
  EXPECT_EQ(copy->ImageList, copied->Data());
  copied->FileName(name);
  EXPECT_EQ(std::u16string(u"first.bmp"), name);
  free_material(copy);
  EXPECT_EQ(0, g_released.load());  // the copies' objects were plain maps

  // The material's own record goes: each counted map once.
  material.SetData(nullptr, 1);
  EXPECT_EQ(2, g_released.load());
}

// ---- Decals ----------------------------------------------------------------------------------------

TEST_F(ImageMapToolkit, DecalRecordsForAnEntity) {
  COv3Doc doc;
  doc.SetScale(2.0);
  COv3Decal decal;
  double up[3] = {0, 0, 2};
  decal.SetUpVector(up);
  EXPECT_EQ(1.0, up[2]);  // normalised in the caller's array
  double stored[3];
  decal.UpVector(stored);
  EXPECT_EQ(1.0, stored[2]);
  decal.SetFileName(picture(u"leaf_simple_toothed.bmp").c_str());
  decal.SetWidth(0.0);
  decal.SetHeight(4.0);
  decal.SetTileY(0.0);

  auto* planar = static_cast<_OV3_DECAL_INSTANCE*>(decal.CoreRecord(&doc));
  ASSERT_NE(nullptr, planar);
  EXPECT_EQ(0, planar->projection);
  EXPECT_EQ(0.0, planar->u_scale);  // width 0
  EXPECT_EQ(0.125, planar->v_scale);
  EXPECT_EQ(1.0f, planar->TileX);
  EXPECT_EQ(0.0f, planar->TileY);
  EXPECT_EQ(1.0, planar->N[2]);
  EXPECT_EQ(-1.0, planar->V[1]);  // across x up
  EXPECT_NE(nullptr, planar->picture);
  EXPECT_EQ(&decal, planar->owner);

  decal.SetProjection(3);
  decal.SetAzimuthStart(1.0f);
  decal.SetAzimuthStop(1.0f);
  auto* spherical = static_cast<_OV3_DECAL_INSTANCE*>(decal.CoreRecord(&doc));
  ASSERT_NE(nullptr, spherical);
  EXPECT_EQ(2, spherical->projection);
  EXPECT_EQ(0.0, spherical->u_scale);  // equal azimuths
  EXPECT_NEAR(1.0 / 3.1415927, spherical->v_scale, 1e-6);
  EXPECT_NEAR(3.1415927f, spherical->altitude_stop, 1e-6f);

  double normal[3];
  EXPECT_EQ(0, decal.GetFaceNormal(nullptr, normal));
  EXPECT_EQ(1.0, normal[2]);

  // A document that goes before the decal takes its records with it: the decal's end touches none.
  auto* outliving = new COv3Decal;
  {
    COv3Doc gone;
    ASSERT_NE(nullptr, outliving->CoreRecord(&gone));
  }
  delete outliving;
}

// A square wall four units wide facing the camera, which looks along +y from the origin.
COv3Mesh* wall(COv3Doc& doc) {
  COv3Mesh* mesh = doc.NewMesh();
  const double corners[4][3] = {{-2, 5, -2}, {2, 5, -2}, {2, 5, 2}, {-2, 5, 2}};
  const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
  mesh->Begin(4, 0);
  mesh->AddVertices(0, 4, corners, nullptr, nullptr, nullptr);
  mesh->AddFaces(2, faces);
  return mesh;
}

struct Picture {
  COv3View view;
  explicit Picture(COv3Doc& doc) : view(&doc, u"Wall") {
    const double eye[3] = {0, 0, 0}, dir[3] = {0, 1, 0};
    view.SetEyePoint(eye);
    view.SetViewDirection(dir);
    view.SetResolution(48, 48);
    view.SetQualityLevel(3);
  }
  std::vector<float> render(COv3Doc& doc) {
    EXPECT_EQ(1, view.StartRaytracing(nullptr, nullptr, 0, nullptr));
    const intptr_t mark = doc.Data()->raytrace_thread;
    if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
    std::vector<float> pixels;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        float rgb[3] = {};
        EXPECT_EQ(1, view.GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, nullptr, nullptr));
        pixels.insert(pixels.end(), rgb, rgb + 3);
      }
    return pixels;
  }
};

// A decal that reports every hit the core hands it, mapping as the toolkit does.
struct WatchedDecal : COv3Decal {
  std::atomic<int> hits{0};
  int Map(const double point[3], void* record, void* hit, double* uv, double frame[3][3], int& flag) override {
    hits.fetch_add(1, std::memory_order_relaxed);
    return COv3Decal::Map(point, record, hit, uv, frame, flag);
  }
};

TEST_F(ImageMapToolkit, ADecalRendersThroughMapAndItsDeletionLeavesACleanRender) {
  toolkit->SetMaxRaytraceThreads(8);
  COv3Doc plain_doc;
  COv3Mesh* plain = wall(plain_doc);
  ASSERT_EQ(1, plain->End());
  Picture plain_picture(plain_doc);
  const std::vector<float> without = plain_picture.render(plain_doc);

  COv3Doc doc;
  COv3Mesh* mesh = wall(doc);
  auto* decal = new WatchedDecal;
  decal->SetFileName(picture(u"leaf_simple_toothed.bmp").c_str());
  const double origin[3] = {-1.5, 5, -1.5};
  double up[3] = {0, -1, 0}, across[3] = {1, 0, 0};
  decal->SetOrigin(origin);
  decal->SetUpVector(up);  // a planar decal's normal
  decal->SetAcrossVector(across);
  decal->SetWidth(3.0);
  decal->SetHeight(3.0);
  ASSERT_EQ(1, mesh->AddDecal(decal));
  ASSERT_EQ(1, mesh->End());
  Picture picture_of(doc);
  const std::vector<float> with = picture_of.render(doc);
  EXPECT_GT(decal->hits.load(), 48 * 48 / 4);
  EXPECT_NE(without, with);
  EXPECT_EQ(8, doc.Data()->worker_count);

  // The decal goes first: its records map with the core's own projection, the same picture.
  delete decal;
  EXPECT_EQ(with, picture_of.render(doc));
}

TEST_F(ImageMapToolkit, MaterialAndMappingReadFromAMeshRecordRenderTheSame) {
  COv3Doc first;
  COv3Mesh* mesh = wall(first);
  COv3Material* material = new COv3Material;
  const float red[3] = {0.8f, 0.2f, 0.1f};
  material->SetColor(red);
  material->SetSpecularReflection(0.4f);
  auto* map = new COv3MatImageMap;
  map->SetFileName(picture(u"leaf_simple_toothed.bmp").c_str());
  map->SetTileSize(1.5, 1.5);
  map->LoadBitmap();
  material->AddImageMap(map);
  COv3Mapping* mapping = new COv3Mapping;
  mapping->SetType(2);
  const double normal[3] = {0, -1, 0}, scale[3] = {1.5, 1.5, 1.5};
  mapping->SetZAxis(normal);
  mapping->SetScale(scale);
  mapping->SetRotation(0.4);
  mesh->SetMaterial(&material);
  mesh->SetMapping(&mapping);
  ASSERT_EQ(1, mesh->End());
  const std::vector<float> written = Picture(first).render(first);

  COv3WriteBuffer buffer;
  const int n = mesh->Write(&buffer);
  ASSERT_GT(n, 0);
  COv3Doc second;
  COv3Mesh* read = wall(second);
  ASSERT_EQ(1, read->End());
  ASSERT_EQ(1, read->Read(buffer.Buffer(), n));
  ASSERT_NE(nullptr, read->GetMaterialAtRunTime());
  ASSERT_NE(nullptr, read->GetMappingAtRunTime());
  EXPECT_NE(material, read->GetMaterialAtRunTime());
  EXPECT_EQ(mapping->Data()->Type, read->GetMappingAtRunTime()->Data()->Type);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(mapping->Data()->Matrix[i], read->GetMappingAtRunTime()->Data()->Matrix[i], 1e-10);
  EXPECT_EQ(written, Picture(second).render(second));
  delete material;
  delete mapping;
}

}  // namespace
