// The scene export: both files of a user's selection (settings block, layers with and without a
// material, view, include line, meshes with their light numbers, the lights' file), its stability
// from one export to the next, and the light and mesh sections with goniometric data and decals.
#include "acad_test_util.h"
#include "light_drawing.h"
#include "ov3/decal.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/lights.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/materials.h"
#include "ov4acad/scene_export.h"

#include <win32/paths.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace acadtest;

namespace {

std::string utf16le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += char(c & 0xff), out += char(c >> 8);
  return out;
}

// A drawing with its render document in the host's list (the export enters the host as a command
// does), the applications of the light keys and the host's strings.
class SceneExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ASSERT_EQ(acdbRegApp(u"OV3_LIGHT"), RTNORM);
    ac_register_binary_data_class();
    ASSERT_TRUE(strings.load());
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    doc->scale = doc->inverse_scale = 1;
    folder = temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    ovw::script_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    ov4::reset_host_parts();
    ov4::clear_documents();
    strings.release();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    deleteAcRxClass(COv3BinaryData::desc());
  }
  std::string handle(const ads_name e) {
    resbuf* l = acdbEntGet(e);
    std::string h;
    for (const resbuf* r = l; r; r = r->rbnext)
      if (r->restype == 5) h = s8(r->resval.rstring);
    acutRelRb(l);
    return h;
  }
  // The user chooses the file and picks the entities, then ends the selection.
  void answer(const std::string& file, const std::vector<std::string>& handles) {
    ovw::script_file_answer(wpath(folder + "/" + file));
    for (const std::string& h : handles) {
      ovw::CadAnswer pick;
      pick.kind = ovw::CadAnswer::Pick;
      pick.text = std::u16string(h.begin(), h.end());
      ovw::script_cad_answer(pick);
    }
    ovw::CadAnswer enter;
    enter.kind = ovw::CadAnswer::Text;
    ovw::script_cad_answer(enter);
  }
  std::string face(const WCHAR* layer, double z) {
    const double a[3] = {0, 0, z}, b[3] = {2, 0, z}, c[3] = {2, 1, z};
    resbuf* l = acutBuildList(RTDXF0, u"3DFACE", 8, layer, 10, a, 11, b, 12, c, 13, c, RTNONE);
    EXPECT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ads_name e;
    acdbEntLast(e);
    return handle(e);
  }
  // A spherical light whose block is a small face, inserted at (5, 0, 0).
  std::string lamp() {
    if (ads_name rec; acdbTblObjName(u"BLOCK", u"GLOBE", rec) != RTNORM) {
      const double o[3] = {0, 0, 0}, a[3] = {0.1, 0, 0}, b[3] = {0.1, 0.1, 0};
      for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"GLOBE", 70, 0, 10, o, RTNONE),
                           acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, o, 11, a, 12, b, 13, b, RTNONE),
                           acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
        EXPECT_EQ(acdbEntMake(part), RTNORM);
        acutRelRb(part);
      }
    }
    const double at[3] = {5, 0, 0};
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"GLOBE", 10, at, RTNONE);
    EXPECT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    ads_name e;
    acdbEntLast(e);
    ac_light l;
    setup_default_light_params(&l);
    l.core.Type = OV3_LIGHT_SPHERICAL;
    l.core.Flags = OV3_LIGHT_ON | OV3_LIGHT_VISIBLE;
    l.core.BrightnessType = 2;
    l.core.Flux = 800;
    EXPECT_EQ(tag_insert_as_light(e), 1);
    resbuf* chain = acdbEntGetX(e, RegappRb());
    EXPECT_EQ(store_basic_light_info(&l, chain), 1);
    EXPECT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
    return handle(e);
  }
  ov4test::HostStrings strings;
  _OV3_DOCUMENT* doc = nullptr;
  std::string folder;
};

// A selection of a face on a layer with a material and a light insert: the settings block, the
// layers (0 without material, Brick with its material and the palette's red), no view, the include line, the
// face's mesh in drawing units and the light's mesh with its number; the light in the companion
// file. A second export of the same selection writes the same bytes.
TEST_F(SceneExport, WritesTheSelectionAndItsLightsTheSameEachTime) {
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  auto* brick = new AcDbLayerTableRecord;
  brick->setName(u"Brick");
  brick->setColorIndex(1);
  ASSERT_EQ(table->add(brick), Acad::eOk);
  brick->close();
  table->close();
  ASSERT_EQ(host_attach_material_to_layer("Brick", u"Oak", u"Woods"), 1);
  const std::vector<std::string> picks = {face(u"Brick", 0), lamp()};

  answer("room.tarnik", picks);
  ASSERT_EQ(ac_tarnik_export(), 1);
  const std::string main = read_file(folder + "/room.tarnik"), lights = read_file(folder + "/room.tarnik0");

  ASSERT_EQ(main.rfind("1\n[DOCUMENT]\n", 0), 0u) << main.substr(0, 40);
  const size_t length_at = std::strlen("1\n[DOCUMENT]\n");
  const size_t line_end = main.find('\n', length_at);
  const size_t block = std::stoul(main.substr(length_at, line_end - length_at));
  const std::string document = main.substr(line_end + 1, block);
  EXPECT_EQ(document.rfind(utf16le(u"Version\t1.0\n") + std::string(2, '\0'), 0), 0u);
  EXPECT_NE(document.find(utf16le(u"Scale\t1\n") + std::string(2, '\0')), std::string::npos);
  EXPECT_NE(document.find(utf16le(u"Sun:Latitude\t")), std::string::npos);
  // The stop line ends the block, and the layers follow it.
  EXPECT_EQ(document.substr(document.size() - 14), utf16le(u"STOP\t\n") + std::string(2, '\0'));
  const std::string rest = main.substr(line_end + 1 + block);
  EXPECT_EQ(rest.rfind("[LAYERS]\n", 0), 0u);
  EXPECT_NE(rest.find("12\n" + utf16le(u"0\t*?*\n")), std::string::npos);
  const std::u16string brick_line = u"Brick\tOak\tWoods\t1.000\t0.012\t0.012\n";
  EXPECT_NE(rest.find(std::to_string(brick_line.size() * 2) + "\n" + utf16le(brick_line)), std::string::npos);
  EXPECT_EQ(rest.find("[VIEW]"), std::string::npos) << "the document holds no camera view";
  EXPECT_NE(rest.find("[END]\n[INCLUDE] room.tarnik0\n[MESH]\n"), std::string::npos);
  // The face on Brick: its points and one triangle.
  EXPECT_NE(rest.find("LAYER Brick\nPRIMFLAGS 0\nV 0 0 0 0\nV 1 2 0 0\nV 2 2 1 0\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("F 0 0 1 2\n[END]\n"), std::string::npos);
  // The light's own face carries its export number and light scale.
  EXPECT_NE(rest.find("LIGHT 1\nLIGHTSCALE 1\n"), std::string::npos) << rest;

  ASSERT_EQ(lights.rfind("1\n[LIGHT:Spherical]\n", 0), 0u) << lights.substr(0, 40);
  EXPECT_NE(lights.find(utf16le(u"IdLen\t1\n")), std::string::npos);
  EXPECT_NE(lights.find(utf16le(u"Flux\t800\n")), std::string::npos);
  // Lights of an earlier load are not written again.
  EXPECT_EQ(lights.find("[LIGHT:", 5), std::string::npos);

  answer("room.tarnik", picks);
  ASSERT_EQ(ac_tarnik_export(), 1);
  EXPECT_EQ(read_file(folder + "/room.tarnik"), main);
  EXPECT_EQ(read_file(folder + "/room.tarnik0"), lights);

  // A document holding a camera view gets its view section.
  ov_document_set_flags(doc, 0x80, true);
  doc->views[0].eye[0] = 1.5;
  doc->views[0].target[2] = -2;
  answer("room.tarnik", picks);
  ASSERT_EQ(ac_tarnik_export(), 1);
  EXPECT_NE(read_file(folder + "/room.tarnik").find("[VIEW]\nEYE 1.5 0 0\nTARGET 0 0 -2\n[END]\n[INCLUDE]"),
            std::string::npos);
}

// Cancelling the file dialog writes nothing and ends with 1; a light file that cannot be opened
// ends with 0 and the main file closed empty; a cancelled selection leaves the settings written.
TEST_F(SceneExport, CancelledAndUnwritableExportsEndQuietly) {
  ovw::script_file_cancel();
  EXPECT_EQ(ac_tarnik_export(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  std::filesystem::create_directories(folder + "/room.tarnik0");
  ovw::script_file_answer(wpath(folder + "/room.tarnik"));
  EXPECT_EQ(ac_tarnik_export(), 0);
  EXPECT_EQ(read_file(folder + "/room.tarnik"), "");

  answer("empty.tarnik", {});
  EXPECT_EQ(ac_tarnik_export(), 1);
  const std::string main = read_file(folder + "/empty.tarnik");
  EXPECT_NE(main.find("[INCLUDE] empty.tarnik0\n"), std::string::npos);
  EXPECT_EQ(main.find("[MESH]"), std::string::npos);
  EXPECT_EQ(read_file(folder + "/empty.tarnik0"), "1\n");
}

// Light sections: the header by distribution and kind (none for kinds the viewer lacks), the
// target as the point aimed at without changing the light, and goniometric data of 5 vertical and
// 3 horizontal angles adding its name, header and values: 20 + 24 + 4 x (5 + 3 + 15) bytes.
TEST(SceneExportLights, SectionsByKindWithGoniometryAndTheAimedTarget) {
  _OV3_LIGHT l{};
  l.Type = OV3_LIGHT_SPHERICAL;
  l.Distribution = 1;
  const struct {
    int type, distribution;
    const char* header;
  } kinds[] = {{OV3_LIGHT_SPHERICAL, 4, "[LIGHT:Goniometric]\n"}, {OV3_LIGHT_AREA, 2, "[LIGHT:Spot]\n"},
               {OV3_LIGHT_AREA, 1, "[LIGHT:Rectangular]\n"},      {OV3_LIGHT_CYLINDRICAL, 1, "[LIGHT:Linear]\n"},
               {OV3_LIGHT_SPHERICAL, 1, "[LIGHT:Spherical]\n"},   {OV3_LIGHT_PORTAL, 1, "[LIGHT:Daylight]\n"},
               {OV3_LIGHT_PARALLEL, 1, nullptr},                   {OV3_LIGHT_DISK, 1, nullptr}};
  for (const auto& k : kinds) {
    l.Type = k.type;
    l.Distribution = k.distribution;
    const std::string s = ac_tarnik_light_section(&l);
    if (k.header) EXPECT_EQ(s.rfind(k.header, 0), 0u) << k.header;
    else EXPECT_EQ(s, "") << k.type;
  }

  l.Type = OV3_LIGHT_SPHERICAL;
  l.Distribution = 1;
  l.Location[0] = 3, l.Target[0] = 1, l.Target[2] = -1;
  const std::string plain = ac_tarnik_light_section(&l);
  EXPECT_NE(plain.find(utf16le(u"Target\t4 0 -1\n")), std::string::npos);
  EXPECT_EQ(l.Target[0], 1);

  float vertical[5] = {0, 0.5f, 1, 1.5f, 2}, horizontal[3] = {0, 1, 2};
  float row0[5] = {1, 2, 3, 4, 5}, row1[5] = {6, 7, 8, 9, 10}, row2[5] = {11, 12, 13, 14, 15};
  float* rows[3] = {row0, row1, row2};
  _OV3_GONIOMETRY g{};
  g.vertical_count = 5, g.horizontal_count = 3;
  g.vertical_angles = vertical, g.horizontal_angles = horizontal, g.rows = rows;
  l.Goniometry = &g;
  const std::string measured = ac_tarnik_light_section(&l);
  auto block_of = [](const std::string& s) { return s.substr(s.find('\n', s.find('\n') + 1) + 1); };
  ASSERT_EQ(block_of(measured).size(), block_of(plain).size() + 136);
  EXPECT_EQ(measured.find("[LIGHT:Spherical]\n" + std::to_string(block_of(measured).size()) + "\n"), 0u);
  const std::string tail = block_of(measured).substr(block_of(plain).size());
  EXPECT_EQ(tail.substr(0, 20), utf16le(u"GONIOMETRY"));
  float last = 0;
  std::memcpy(&last, tail.data() + tail.size() - 4, 4);
  EXPECT_EQ(last, 15.0f);
}

// A mesh section: decals last first with their directions and scales, the folder's first light for
// a self-luminous mesh in a light folder, vertices over the document scale.
TEST(SceneExportMeshes, DecalsLastFirstAndTheFoldersFirstLight) {
  _OV3_DOCUMENT doc{};
  doc.scale = 2;
  _OV3_LIGHT member{}, folder{};
  member.IdLen = 7;
  folder.Child = &member;
  ac_translate_ctx ctx{};
  ctx.document = &doc;
  ctx.folder_light = &folder;
  _OV3_DECAL first{}, second{};
  first.next = &second;
  std::u16string(u"first.png").copy(first.picture.path, 20);
  std::u16string(u"second.png").copy(second.picture.path, 20);
  second.origin[0] = 2;
  second.height_point[0] = 2, second.height_point[1] = 4;
  second.width_point[0] = 2;  // no width: the direction stays as it is
  ac_face_mesh* mesh = ac_mesh_new(3);
  const double points[3][3] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}};
  for (int i = 0; i < 3; ++i) ac_mesh_set_vertex(mesh->vertices, i, points[i], nullptr, nullptr);
  const int32_t triangle[3] = {0, 1, 2};
  ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), 3, triangle);
  mesh->properties.decals = &first;
  mesh->properties.self_lum_type = 2;
  std::u16string(u"Walls").copy(mesh->properties.layer_name, 255);

  const std::string s = ac_tarnik_mesh_section(mesh, &ctx);
  EXPECT_EQ(s,
            "[MESH]\nFLAGS 0\nNUMVERTS 3\nLAYER Walls\nPRIMFLAGS 0\nLIGHT 7\nLIGHTSCALE 1.0\n"
            "DECAL\nFILENAME second.png\nFLAGS 0\nORIGIN 1.00000 0.00000 0.00000\nUP 0.0000 1.0000 0.0000\n"
            "YSCALE 2.00000\nACROSS 0.0000 0.0000 0.0000\nXSCALE 0.00000\nDECAL_END\n"
            "DECAL\nFILENAME first.png\nFLAGS 0\nORIGIN 0.00000 0.00000 0.00000\nUP 0.0000 0.0000 0.0000\n"
            "YSCALE 0.00000\nACROSS 0.0000 0.0000 0.0000\nXSCALE 0.00000\nDECAL_END\n"
            "V 0 0 0 0\nV 1 2 0 0\nV 2 2 1 0\nF 0 0 1 2\n[END]\n");
  mesh->properties.self_lum_type = 0;
  mesh->properties.decals = nullptr;
  EXPECT_NE(ac_tarnik_mesh_section(mesh, &ctx).find("LIGHT 7\nLIGHTSCALE 0.0\nV 0"), std::string::npos);
  ac_mesh_free(mesh);
}

}  // namespace
