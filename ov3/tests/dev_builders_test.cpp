// The developer library builders: keys and keywords of both catalogue walks, the text lines in
// between, the importers and what they store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/core_state.h"
#include "materials/dev_catalogues.h"
#include "materials/random_vectors.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/material_library.h"
#include "ov3/noise.h"
#include "ov3/sys.h"
#include "ov_test_env.h"

namespace {

std::string host(const std::string& name) { return std::string(ov_test_sandbox()) + "/drives/C/" + name; }

// The walk's callback is a plain function, so the keys it gathers go into this global; keys_of()
// clears it before each walk.
std::vector<std::u16string> g_keys;
int collect(HANDLE, void*, const WCHAR* key) {
  g_keys.emplace_back(key);
  // Returning 1 lets the walk go on to the next key.
  return 1;
}
// Returns a copy of g_keys in the order of the walk, so a later call does not disturb a list
// already taken.
std::vector<std::u16string> keys_of(HANDLE file) {
  g_keys.clear();
  ov_libfile_in_order_read(file, nullptr, OV_LIBFILE_ROOT_OFFSET, u"", collect);
  return g_keys;
}

TEST(DevBuilders, LinesSplitAtTheirSeparator) {
  // The array must be writable, because the separators are overwritten with terminators in place.
  char line[] = "a;b;c\nrest";
  // The result is the offset of the next line: "a;b;c" takes indexes 0 to 4, the newline is at 5,
  // and "rest" begins at 6.
  EXPECT_EQ(process_lightlib_line(line, ';'), 6);
  EXPECT_STREQ(line, "a");
  EXPECT_STREQ(line + 2, "b");
  EXPECT_STREQ(line + 4, "c");
}

TEST(DevBuilders, MaterialKeywordsAndKeys) {
  // A name that starts with a comma is joined to its parent's without a backslash, so Polished and
  // ",Plain" give the key "Polished,Plain". Each array ends with an entry of null pointers.
  const _OV3_DEV_NODE plain[] = {{u",Plain", "kt;0.5;kDt;0.25", nullptr}, {nullptr, nullptr, nullptr}};
  // The colour is given here and the transmission one level down; the stored leaf carries both, so
  // keywords gather along the path from parent to child.
  const _OV3_DEV_NODE polished[] = {{u"Polished", "col;0.5;0.5;0.5", plain}, {nullptr, nullptr, nullptr}};
  // Bumped carries a keyword named "unknown", and its record must still be stored with the bump
  // values intact.
  const _OV3_DEV_NODE chrome[] = {{u"Chrome", "", polished},
                                  {u"Bumped", "bump;rubble;bump_sc;0.00635;unknown", nullptr},
                                  {u"Tiled", "complex;tile;tex_sc;0.5;0.25;1;tile_offset;0.5;ch_col;1;1;0;0;tex_rotate", nullptr},
                                  {nullptr, nullptr, nullptr}};
  const _OV3_DEV_NODE root[] = {{u"Metals", "", chrome}, {nullptr, nullptr, nullptr}};
  HANDLE file = ov_matfile_open(u"C:\\dev.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  // The count is of leaves only: Bumped, Tiled and Polished,Plain. Metals, Chrome and Polished are
  // steps on the way and add nothing.
  EXPECT_EQ(ov_dev_write_matlib_tree(root, file), 3);
  // The walk yields the entries directly under Metals before those in the Chrome folder, although
  // Chrome comes first in the catalogue.
  EXPECT_EQ(keys_of(file), (std::vector<std::u16string>{u"Metals\\Bumped", u"Metals\\Tiled",
                                                        u"Metals\\Chrome\\Polished,Plain"}));
  // The noise table is set up before the first record is read and freed after the last material is
  // gone.
  ov_init_noise_table();
  _OV3_MATERIAL* m = ov_matfile_read_record(file, u"Metals\\Chrome\\Polished,Plain");
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->Color[0], std::pow(0.5, 2.2), 1e-6);  // about 0.2176
  EXPECT_NEAR(m->TranslucentColor[1], std::pow(0.5, 2.2), 1e-6);  // a library keeps one colour
  // With kt 0.5 and kDt 0.25, the clear share is 1 - 0.25 = 0.75. The transmission then splits
  // into 0.5 * 0.25 = 0.125 diffuse and 0.5 * 0.75 = 0.375 specular.
  EXPECT_NEAR(m->ClearShare, 0.75f, 1e-6);
  EXPECT_NEAR(m->DiffuseTransmission, 0.125f, 1e-6);
  EXPECT_NEAR(m->SpecularTransmission, 0.375f, 1e-6);
  free_material(m);
  m = ov_matfile_read_record(file, u"Metals\\Bumped");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->BumpList, nullptr);
  // The frequency is the inverse of bump_sc: 1 / 0.00635 is about 157.48.
  EXPECT_NEAR(m->BumpList->Frequency[1], 157.48, 0.01);
  EXPECT_EQ(m->BumpList->amplitude, 0.75);
  free_material(m);
  m = ov_matfile_read_record(file, u"Metals\\Tiled");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->blend_procedure, ov_blend_procedure_of(OV3_BLEND_TILE, nullptr));
  EXPECT_EQ(m->BlendFlags, 0x12u);
  // tex_sc gives sizes 0.5 and 0.25, whose inverses are 2 and 4; the exchange puts 4 first.
  EXPECT_NEAR(m->Frequency[0], 4.0, 1e-6);  // x and y exchanged by tex_rotate
  EXPECT_NEAR(m->Frequency[1], 2.0, 1e-6);
  EXPECT_EQ(m->ProcedureParams.d[0], 0.5);
  // The first number after ch_col picks the child, here 1, and the next three are its colour 1, 0,
  // 0. Full red stays 1.0 when raised to 2.2.
  EXPECT_NEAR(m->Children[1]->Color[0], 1.0, 1e-6);
  free_material(m);
  ov_free_noise_table();
  CloseHandle(file);
}

// A photometric file: three vertical angles, one horizontal, peak 300 cd.
void write_ies(const std::string& name) {
  // The counts 3 and 1 in the first number line must agree with the angle lists and the candela
  // values below them. The temporary stream closes at the end of the statement, so the file is
  // complete before an importer opens it.
  std::ofstream(host(name)) << "IESNA:LM-63-1995\n[TEST] builder\nTILT=NONE\n"
                            << "1 1000 1 3 1 1 2 0.3 0.3 0.1\n1 1 100\n0 45 90\n0\n300 200 100\n";
}

TEST(DevBuilders, TheLightingBuilderStoresItsCatalogue) {
  // The builder finds its folder beneath this global, so it must be set before the call.
  u16cpy(ov_home_dir, u"C:\\home\\");
  std::filesystem::create_directories(host("home/development/lighting"));
  // Only the 150 Watt cafe fixture's photometric file is there; the others are stored without.
  write_ies("home/development/lighting/caf150.ies");
  int count = ov_dev_build_lightlib();
  EXPECT_EQ(count, 7);
  HANDLE file = ov_lightfile_open(u"C:\\home\\development\\lighting\\orvista.llib", GENERIC_READ, FILE_SHARE_READ,
                                  OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  auto keys = keys_of(file);
  EXPECT_EQ(keys.size(), 7u);
  EXPECT_NE(std::find(keys.begin(), keys.end(), u"Ceiling, Pendent\\Incandescent\\Cafe,150 Watt"), keys.end());
  _OV3_LUMINAIRE* lum = ov_lightfile_read_record(file, u"Ceiling, Pendent\\Incandescent\\Cafe,150 Watt");
  ASSERT_NE(lum, nullptr);
  EXPECT_EQ(std::u16string(lum->model), u"ov3_pn_caf15");
  EXPECT_EQ(lum->kind, 'G');
  EXPECT_EQ(lum->second_kind, 'R');
  EXPECT_FLOAT_EQ(lum->factors[1], 1.2f);
  EXPECT_FLOAT_EQ(lum->sizes[0], 0.35f);
  EXPECT_EQ(lum->material[0], 0);  // the default material
  EXPECT_EQ(lum->color_temperature, 5000.0f);
  ASSERT_NE(lum->distribution, nullptr);
  EXPECT_EQ(lum->distribution->vertical_count, 3);
  // Rows are stored relative to the peak: the 100 cd at 90 degrees becomes 100 / 300, about 0.333.
  EXPECT_FLOAT_EQ(lum->distribution->rows[0][2], 100.0f / 300.0f);
  // The distribution has its own release call, made while the luminaire still holds the pointer to
  // it.
  ov_free_goniometry(lum->distribution);
  ov_free_luminaire(lum);
  lum = ov_lightfile_read_record(file, u"Ceiling, Pendent\\Incandescent\\Cafe,100 Watt");
  ASSERT_NE(lum, nullptr);
  // A fixture whose photometric file is absent is still stored, with a null distribution, so there
  // is only the luminaire to free.
  EXPECT_EQ(lum->distribution, nullptr);
  ov_free_luminaire(lum);
  lum = ov_lightfile_read_record(file, u"Floor\\Torchiere");
  ASSERT_NE(lum, nullptr);
  EXPECT_EQ(lum->second_kind, 'P');
  EXPECT_EQ(lum->flags, 1);
  EXPECT_DOUBLE_EQ(lum->light_offset[2], 1.75);
  ov_free_luminaire(lum);
  CloseHandle(file);
}

TEST(DevBuilders, TheLuminaireImporterReportsMissingPhotometry) {
  std::filesystem::create_directories(host("import"));
  write_ies("import/caf100.ies");
  // Columns are separated by tabs. The last ones name the folders, and the second is the leaf, so
  // the first row becomes Wall\Surface\Sconce.
  std::ofstream(host("import/cafe.txt"))
      << "x\tSconce\tov3_wl\tW\tR\t2\t0.1\t0.2\t0\t0\t0.5\tnone.ies\t1\t1\tLib\tD\t3000\tWall\tSurface\n"
      << "x\t Skipped\tm\tW\tR\t1\t0\t0\t0\t0\t0\t\t1\t1\tD\tD\t0\tWall\n"
      << "x\t150 Watt\tov3_pn\tG\tR\t1\t0\t0\t0\t0\t0\tmissing.ies\t1\t1\tD\tD\t0\tCeiling\n"
      << "x\t100 Watt\tov3_pn\tG\tR\t1\t0\t0\t0\t0\t0\tcaf100.ies\t1\t1\tD\tD\t0\tCeiling\n"
      << "ab\n";
  // Only Sconce and 100 Watt are stored. Sconce is kept although no none.ies exists, while the 150
  // Watt row naming missing.ies is left out, as are the " Skipped" row and the short last line.
  EXPECT_EQ(ov_dev_lightlib_from_text("C:\\import", "cafe"), 2);
  std::ifstream errors(host("import/errors.txt"));
  std::string line;
  std::getline(errors, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();  // a text file: CR LF  EXPECT_EQ(line, "C:\\import\\missing.ies\t150 Watt");
  HANDLE file = ov_lightfile_open(u"C:\\import\\cafe.llib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  _OV3_LUMINAIRE* lum = ov_lightfile_read_record(file, u"Wall\\Surface\\Sconce");
  ASSERT_NE(lum, nullptr);
  EXPECT_FLOAT_EQ(lum->sizes[1], 0.2f);  // not scaled by the importer
  // The D in the material column is stored as this full key, while the library name Lib beside it
  // passes through unchanged.
  EXPECT_EQ(std::u16string(lum->material), u"Solid Colors\\Whites\\Pure\\Glossy");
  EXPECT_EQ(std::u16string(lum->material_library), u"Lib");
  EXPECT_EQ(lum->color_temperature, 3000.0f);
  ov_free_luminaire(lum);
  lum = ov_lightfile_read_record(file, u"Ceiling\\100 Watt");
  ASSERT_NE(lum, nullptr);
  ASSERT_NE(lum->distribution, nullptr);
  EXPECT_EQ(lum->distribution->horizontal_count, 1);
  ov_free_goniometry(lum->distribution);
  ov_free_luminaire(lum);
  // Offset 0 means that the key is not in the library.
  EXPECT_EQ(ov_file_seek(file, u"Ceiling\\150 Watt"), 0u);
  CloseHandle(file);
  // A text file that does not exist gives a count of 0.
  EXPECT_EQ(ov_dev_lightlib_from_text("C:\\import", "absent"), 0);
}

TEST(DevBuilders, MaterialBuilderAndImporter) {
  u16cpy(ov_home_dir, u"C:\\home\\");
  std::filesystem::create_directories(host("home/development/materials"));
  const int built = ov_dev_build_matlib();
  EXPECT_EQ(built, 15);  // the catalogue's leaves
  HANDLE file = ov_matfile_open(u"C:\\home\\development\\materials\\_orvista.mlib", GENERIC_READ, FILE_SHARE_READ,
                                OPEN_EXISTING);
  int records = 0;
  // A key ending in a backslash is a folder and not a record; the comparison adds 1 for each other
  // key.
  for (const auto& key : keys_of(file)) records += key.back() != u'\\';
  EXPECT_EQ(records, built);
  EXPECT_NE(ov_file_seek(file, u"Metals\\Chrome\\Polished,Plain"), 0u);
  CloseHandle(file);

  std::filesystem::create_directories(host("mervo"));
  // Grey comes before Cut on purpose of the last check: Grey produces variants that change the
  // template, and Cut would show any value left over from them.
  std::ofstream(host("mervo/tiles.txt")) << "1\tStone\tSlate\tGrey\tx\tslate.jpg\tx\tx\t300\t600\t0\t1\t1\n"
                                         << "2\tStone\tSlate\tCut\tx\tcut.jpg\tx\tx\t100\t100\t1\t0\t0\n";
  // Two rows give four records, because a row can also produce variants such as Shiny under its
  // own key.
  EXPECT_EQ(ov_dev_matlib_mervo("C:\\mervo", "tiles"), 4);
  file = ov_matfile_open(u"C:\\mervo\\tiles.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  _OV3_MATERIAL* shiny = ov_matfile_read_record(file, u"Stone\\Slate\\Grey\\Shiny");
  ASSERT_NE(shiny, nullptr);
  EXPECT_NEAR(shiny->SpecularShare, 0.1f, 1e-6);
  // The size of 300 in the text is taken as millimetres: 0.3 m wide gives 1 / 0.3, about 3.333
  // tiles per metre.
  EXPECT_NEAR(shiny->ImageList->inverse_tile_width, 1.0 / 0.3, 1e-4);
  EXPECT_EQ(shiny->ImageList->mask->type, OV3_MASK_NONE);
  _OV3_MATERIAL* cut = ov_matfile_read_record(file, u"Stone\\Slate\\Cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->ImageList->mask->type, OV3_MASK_ALPHA);
  EXPECT_EQ(cut->SpecularShare, 0.0f);  // the template was restored after the variants
  free_material(shiny);
  free_material(cut);
  CloseHandle(file);
}

}  // namespace
