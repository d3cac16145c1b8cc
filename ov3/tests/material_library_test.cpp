// Material libraries: every stored field of simple and blended materials, bumps, image maps and
// masks through a real .mlib; serialised materials; damaged graphs; conversion of old libraries;
// loading by name into a document.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/core_state.h"
#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "materials/random_vectors.h"
#include "ov3/ray.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov_test_files.h"
#include "win32/paths.h"
#include "bmp_bytes.h"

namespace {

using ov_test::host;

// A 2 x 2 BMP: red, green in the bottom row, blue, white above.
void write_quad_bmp(const std::string& name) {
  // The pixel bytes run blue, green, red, so {0, 0, 255} is red. Two pixels take 6 bytes, and each
  // row is padded to 8 because BMP rows end on a four-byte boundary. The 16 bytes go in after 54
  // bytes of headers.
  const unsigned char rows[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};
  std::vector<unsigned char> f = ov_test_bmp24(2, 2);
  std::memcpy(&f[54], rows, 16);
  // The stream does not create folders, so the parent must exist before the file is opened.
  std::filesystem::create_directories(std::filesystem::path(host(name)).parent_path());
  std::ofstream(host(name), std::ios::binary).write((const char*)f.data(), f.size());
}

// The document of the running test. SetUp assigns it, and the library reaches it through
// current_doc, which is installed as the host's answer.
_OV3_DOCUMENT* g_doc = nullptr;
_OV3_DOCUMENT* current_doc() { return g_doc; }

// The stored precision of a double.
double single(double v) { return double(float(v)); }

// A simple material with a non-default value in each stored group: colours, shares,
// self-luminance, one bump, and one image with a colour-key mask. The caller owns it, and the bump
// and image go with it. LoadedByNameIntoTheDocument resets some of these values, so a change here
// affects that test too.
_OV3_MATERIAL* textured_child() {
  _OV3_MATERIAL* m = new_simple_material();
  const float color[3] = {0.8f, 0.4f, 0.2f}, specular[3] = {0.9f, 0.9f, 0.7f};
  for (int c = 0; c < 3; ++c) m->Color[c] = color[c], m->SpecularColor[c] = specular[c];
  m->Opacity = 0.7f, m->DiffuseShare = 0.6f, m->TransparentFinish = 0.3f, m->IOR = 1.33f, m->Atten = 0.1f;
  m->Flags |= OV3_MATERIAL_HAS_SELF_LUMINANCE;
  m->SelfLuminance = 1234.5f;
  m->HotspotSharpness = 77.0f;
  auto* bump = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
  bump->procedure = ov_bump_rubble;
  bump->axis[0] = 1.0;
  bump->rotation = 0.25f;
  bump->origin[1] = 2.0;
  bump->Frequency[0] = bump->Frequency[1] = bump->Frequency[2] = 3.0;
  bump->amplitude = 0.125;
  m->BumpList = bump;
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  // The name has no folder on purpose. Reading the material back must find the picture through the
  // search paths and give the full path.
  u16cpy(image->file_name, u"quad.bmp");
  image->flags = OV3_IMAGE_COLOR | OV3_IMAGE_MIRROR;
  // The inverse tile sizes are the ones set here, while the test reads tile_width back. At 1.0 the
  // two agree.
  image->inverse_tile_width = image->inverse_tile_height = 1.0;
  image->strength = 0.9f;
  image->relief = 0.2f;
  image->mask->type = OV3_MASK_COLOR_KEY;
  image->mask->flags = OV3_MASK_CUT_OUT;
  image->mask->key_color[0] = 0.5f;
  image->mask->range = 0.1f;
  image->mask->blur = 0.3f;
  m->ImageList = image;
  return m;
}

// A two-level graph: a tile over a textured simple material and a mask blend, which has two plain
// children of its own. Between them they cover both kinds of block, nested children and a picture
// used both as an image map and as a mask. Freeing the returned material is enough to release the
// graph.
_OV3_MATERIAL* tile_with_mask_child() {
  _OV3_MATERIAL* tile = new_complex_material();
  // The tile kind needs a second function for its offsets, returned through the last argument.
  // Kinds that have none are looked up with null there.
  tile->blend_procedure = ov_blend_procedure_of(OV3_BLEND_TILE, &tile->offset_procedure);
  tile->ProcedureParams.d[0] = 0.5;
  // p[2] is left at the 1 that new_complex_material gives it, so the test can tell a stored
  // component from an untouched one.
  tile->ProcedureParams.p[0] = 0.1f, tile->ProcedureParams.p[1] = 0.2f;
  // Only the first element of q and s is set. The test then looks at q[2] and s[1] and expects the
  // same values, because reading spreads the one stored number over the others.
  tile->ProcedureParams.q[0] = 0.3f, tile->ProcedureParams.s[0] = 0.4f, tile->ProcedureParams.octaves = 5;
  for (int i = 0; i < 6; ++i) tile->ProcedureParams.e[i] = 0.01 * (i + 1);
  tile->Frequency[0] = tile->Frequency[1] = tile->Frequency[2] = 4.0;
  tile->BlendFlags = 0x12;
  tile->Children[0] = textured_child();
  _OV3_MATERIAL* mask = new_complex_material();
  mask->blend_procedure = ov_blend_procedure_of(OV3_BLEND_MASK, nullptr);
  mask->ProcedureParams.mask_image = ov_new_mat_image();
  u16cpy(mask->ProcedureParams.mask_image->file_name, u"quad.bmp");
  // Takes this material's hold on the mask picture. Blends share such a picture instead of copying
  // it, so it has to be counted to survive until the last holder is freed.
  ov_retain_mask_image(mask->ProcedureParams.mask_image);
  mask->Frequency[0] = 0.0;  // stored as size 1e12
  mask->Children[0] = new_simple_material();
  mask->Children[1] = new_simple_material();
  tile->Children[1] = mask;
  // The children must name their parent. The test checks that reading the file restores this link.
  for (_OV3_MATERIAL* child : tile->Children) child->Parent = tile;
  return tile;
}

// Gives each test a support folder with a picture in it, working search paths, a string table, a
// noise table and an open document. These are process-wide settings, so TearDown undoes the hook,
// the document, the noise table and the search paths.
class MaterialLibrary : public ::testing::Test {
 protected:
  // The order matters: the support folder and its picture are in place before the search paths are
  // set up from it, and the document is open before the hook can hand it out.
  void SetUp() override {
    u16cpy(ov_support_dir, u"C:\\Support\\");
    std::filesystem::create_directories(host("Support"));
    write_quad_bmp("Support/quad.bmp");
    ov_init_search_paths(ov_support_dir, 0);
    // The string file lies in the install tree and not on the test's own C: drive, so its host
    // path is first turned into a Windows path.
    std::u16string uni = ovw_windows_path(std::string(OV3_INSTALL_TREE) + "/common/support/ov3.uni");
    ov_set_main_string_table(ov_create_string_table(uni.c_str(), OV_STRING_TABLE_SLOTS, 0));
    g_doc = ov_open_document();
    ov_init_noise_table();
    // Reading a record takes no document argument. The pictures it decodes still have to land in
    // some document's bitmap list, and this hook says which.
    ov_host.host_get_current_doc = current_doc;
  }
  void TearDown() override {
    // The hook goes first, so that nothing can be given a document that is already closed.
    ov_host.host_get_current_doc = nullptr;
    ov_close_document(g_doc);
    ov_free_noise_table();
    ov_term_search_paths();
  }
};

TEST_F(MaterialLibrary, BlendedTileKeepsEveryStoredField) {
  _OV3_MATERIAL* tile = tile_with_mask_child();
  // Opened for reading as well as writing, because the same handle serves to inspect the raw block
  // and to read the record back.
  HANDLE file = ov_matfile_open(u"C:\\Support\\Stone.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The result is the record's position in the file, with 0 for failure. The position of the
  // material's block is stored 12 bytes into the record.
  DWORD record = ov_matfile_add_record(file, u"Tiles\\Checked", tile);
  ASSERT_NE(record, 0u);
  // The record's data is the blended block: sizes of Frequency 4 are 0.25.
  DWORD top = ov_file_get_offset(file, record + 12);
  BYTE block[OV3_MATFILE_BLENDED_BLOCK];
  SetFilePointer(file, LONG(top), nullptr, FILE_BEGIN);
  DWORD got = 0;
  ReadFile(file, block, sizeof block, &got, nullptr);
  // The size is copied out of the byte buffer because offset 36 of a BYTE array can't be read as a
  // float directly. It is stored in place of the frequency: 1 / 4.0 = 0.25.
  float size;
  std::memcpy(&size, block + 36, 4);
  EXPECT_EQ(size, 0.25f);
  EXPECT_EQ(block[16], OV3_BLEND_TILE);
  // The name is asked for in lower case although it was added with capitals, so lookup must ignore
  // case.
  _OV3_MATERIAL* back = ov_matfile_read_record(file, u"tiles\\checked");
  CloseHandle(file);
  ASSERT_NE(back, nullptr);

  EXPECT_EQ(back->blend_procedure, tile->blend_procedure);
  EXPECT_EQ(back->offset_procedure, ov_tile_offsets);
  EXPECT_EQ(std::u16string(back->procedure_name), u"Tile");
  EXPECT_EQ(std::u16string(back->child_labels[1]), u"Mortar Material");
  EXPECT_EQ(back->BlendFlags, 0x12u);
  // Reading adds the STORED flag. A blend built in memory starts with BLENDED alone.
  EXPECT_EQ(back->Flags, OV3_MATERIAL_BLENDED | OV3_MATERIAL_STORED);
  EXPECT_DOUBLE_EQ(back->Frequency[0], 4.0);
  EXPECT_EQ(back->axis[2], 1.0);  // none stored: (0, 0, 1)
  const _OV3_BLEND_PARAMS& p = back->ProcedureParams;
  EXPECT_EQ(p.octaves, 5);
  EXPECT_EQ(p.p[0], 0.1f);
  EXPECT_EQ(p.p[1], 0.2f);
  EXPECT_EQ(p.p[2], 1.0f);
  EXPECT_EQ(p.q[2], 0.3f);
  EXPECT_EQ(p.s[1], 0.4f);
  EXPECT_EQ(p.d[0], 0.5);
  // These doubles are stored as floats, so the expected value has to make the same trip: 0.01 does
  // not come back as 0.01 but as the nearest float. The 0.5 in d[0] is exact in both formats and
  // needs no such step.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.e[i], single(0.01 * (i + 1))) << i;

  const _OV3_MATERIAL* c0 = back->Children[0];
  ASSERT_EQ(c0->Parent, back);
  EXPECT_EQ(c0->Color[0], 0.8f);
  // Only Color was set on the source. Reading derives the transparent and translucent colours from
  // it, so each is checked in a different channel.
  EXPECT_EQ(c0->TransparentColor[1], 0.4f);
  EXPECT_EQ(c0->TranslucentColor[2], 0.2f);
  EXPECT_EQ(c0->SpecularColor[2], 0.7f);
  EXPECT_EQ(c0->Opacity, 0.7f);
  // Derived from the opacity: 1 - 0.7 = 0.3. The float subtraction is not exact, hence the
  // tolerance.
  EXPECT_NEAR(c0->Transparency, 0.3f, 1e-7);
  EXPECT_EQ(c0->DiffuseShare, 0.6f);
  // The part that is not diffuse, 1 - 0.6 = 0.4, applies to the opaque 0.7 of the light, which
  // gives 0.28.
  EXPECT_NEAR(c0->SpecularReflectance, 0.4f * 0.7f, 1e-6);
  // Transparency 0.3 with a finish of 0.3: that share goes through diffusely, the rest clear.
  EXPECT_NEAR(c0->SpecularTransmission, 0.3f * 0.7f, 1e-6);
  EXPECT_NEAR(c0->DiffuseTransmission, 0.3f * 0.3f, 1e-6);
  EXPECT_EQ(c0->IOR, 1.33f);
  EXPECT_EQ(c0->Atten, 0.1f);
  EXPECT_EQ(c0->SelfLuminance, 1234.5f);
  EXPECT_EQ(c0->HotspotSharpness, 77.0f);
  ASSERT_NE(c0->BumpList, nullptr);
  EXPECT_EQ(c0->BumpList->procedure, ov_bump_rubble);
  EXPECT_EQ(std::u16string(c0->BumpList->name), u"Rubble");
  EXPECT_EQ(c0->BumpList->rotation, 0.25f);
  EXPECT_EQ(c0->BumpList->origin[1], 2.0);
  EXPECT_EQ(c0->BumpList->Frequency[2], 3.0);
  EXPECT_EQ(c0->BumpList->amplitude, 0.125);
  const _OV3_MAT_IMAGE* image = c0->ImageList;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::u16string(image->file_name), u"C:\\Support\\quad.bmp");
  ASSERT_NE(image->bitmap, nullptr);
  EXPECT_EQ(g_doc->material_bitmaps, image->bitmap);
  // The total allocation equals the size of this one bitmap, although the image map and the mask
  // blend both name the file. A second decoding would make the total larger.
  EXPECT_EQ(ov_get_bitmap_allocation(), image->bitmap->allocated_size);
  EXPECT_EQ(image->flags, DWORD(OV3_IMAGE_COLOR | OV3_IMAGE_MIRROR));
  EXPECT_EQ(image->strength, 0.9f);
  EXPECT_EQ(image->relief, 0.2f);
  EXPECT_EQ(image->tile_width, 1.0);
  EXPECT_EQ(image->mask->type, OV3_MASK_COLOR_KEY);
  EXPECT_EQ(image->mask->flags, OV3_MASK_CUT_OUT);
  // The key colour is linear, and the byte is its display value, rounded: 0.5 to the power 1 / 2.2
  // is about 0.7297, times 255 is about 186.1, which gives 186.
  EXPECT_EQ(image->mask->key_bytes[0], int(std::pow(0.5, 1 / 2.2) * 255 + 0.5));
  // The range gets neither gamma nor rounding: 0.1 * 255 is about 25.5 and is cut to 25.
  EXPECT_EQ(image->mask->range_byte, int(0.1f * 255.0));
  EXPECT_EQ(image->mask->blur, 0.3f);

  const _OV3_MATERIAL* mask = back->Children[1];
  EXPECT_EQ(mask->blend_procedure, ov_blend_procedure_of(OV3_BLEND_MASK, nullptr));
  // A frequency of 0 has no finite size, so a very large one stands in for it. The float nearest
  // to 1e12 is 999999995904, and the expected value must be computed from that.
  EXPECT_EQ(mask->Frequency[0], 1.0 / double(1e12f));  // 1e-12 from the single-precision size
  ASSERT_NE(mask->ProcedureParams.mask_image, nullptr);
  EXPECT_EQ(mask->ProcedureParams.mask_image->bitmap, image->bitmap);  // decoded once for the document

  // Copies share the Mask picture; it goes with the last of them.
  _OV3_MATERIAL* copy = dupe_material(back);
  EXPECT_EQ(copy->Children[1]->ProcedureParams.mask_image, mask->ProcedureParams.mask_image);
  // Freeing the first holder must leave the picture alive, so its name is read through the copy
  // afterwards.
  free_material(back);
  EXPECT_EQ(std::u16string(copy->Children[1]->ProcedureParams.mask_image->file_name), u"C:\\Support\\quad.bmp");
  free_material(copy);
  free_material(tile);
}

TEST_F(MaterialLibrary, SerialisedMaterialCarriesItsId) {
  // Four filler bytes push the block away from offset 0. The handle starts at the beginning of the
  // file, so a result of 4 shows that the writer appends at the end.
  std::ofstream(host("scratch"), std::ios::binary).write("\0\0\0\0", 4);
  HANDLE file = CreateFileW(u"C:\\scratch", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  _OV3_MATERIAL* m = new_simple_material();
  m->Id = 0xBEEF;
  m->Color[1] = 0.25f;
  // The last argument asks for the id to be stored with the block. It adds the two bytes in the
  // size check below, and the reader has to be given the same value.
  DWORD top = ov_matfile_write_material(file, m, 0, 1);
  EXPECT_EQ(top, 4u);
  EXPECT_EQ(GetFileSize(file, nullptr), 4u + OV3_MATFILE_SIMPLE_BLOCK + 2);
  _OV3_MATERIAL* back = ov_matfile_read_material(file, top, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Id, 0xBEEF);
  EXPECT_EQ(back->Color[1], 0.25f);
  EXPECT_EQ(back->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE, 0u);
  CloseHandle(file);
  free_material(m);
  free_material(back);
}

TEST_F(MaterialLibrary, DamagedGraphsReadAsNull) {
  HANDLE file = ov_matfile_open(u"C:\\d.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  _OV3_MATERIAL* tile = tile_with_mask_child();
  DWORD record = ov_matfile_add_record(file, u"t", tile);
  DWORD top = ov_file_get_offset(file, record + 12);
  free_material(tile);
  // The length of the intact file, from which the offsets beyond or near its end are made.
  DWORD length = GetFileSize(file, nullptr);
  // Overwrites one DWORD and returns what was there, so that the caller can put it back. Reading
  // moves the file pointer, which is why it seeks a second time before writing.
  auto patch = [&](DWORD at, DWORD value) {
    SetFilePointer(file, LONG(at), nullptr, FILE_BEGIN);
    DWORD old = 0;
    ov_file_read_dword(file, &old);
    SetFilePointer(file, LONG(at), nullptr, FILE_BEGIN);
    ov_file_write_dword(file, value);
    return old;
  };
  // The blended block holds the offsets of its two children at 8 and 12. The first case would send
  // a careless reader round for ever. The last starts inside the file but leaves only 10 bytes,
  // fewer than a block needs.
  const struct {
    const char* what;
    DWORD at, value;
  } cases[] = {
      {"blended block that is its own child", top + 8, top},
      {"child past the end", top + 12, length + 100},
      {"child straddling the end", top + 12, length - 10},
  };
  for (const auto& c : cases) {
    DWORD old = patch(c.at, c.value);
    EXPECT_EQ(ov_matfile_read_record(file, u"t"), nullptr) << c.what;
    // The old value goes back after each case, so that the next one has a single fault.
    patch(c.at, old);
  }
  // With the patches undone the record must read again. This proves that the nulls came from the
  // damage and not from a record that never worked.
  _OV3_MATERIAL* fine = ov_matfile_read_record(file, u"t");
  EXPECT_NE(fine, nullptr);
  // A simple child whose image name claims more bytes than the file holds.
  DWORD child0 = ov_file_get_offset(file, top + 8);
  // Follows the stored offsets by hand: the child's image list is at 56, the image's name at 4,
  // and the name's byte count 4 bytes into the name. The true count is 16, for the eight UTF-16
  // characters of quad.bmp.
  DWORD images = ov_file_get_offset(file, child0 + 56);
  DWORD name = ov_file_get_offset(file, images + 4);
  patch(name + 4, 0x7FFFFFF0);
  EXPECT_EQ(ov_matfile_read_record(file, u"t"), nullptr);
  // A bump list that loops.
  patch(name + 4, 16);
  DWORD bumps = ov_file_get_offset(file, child0 + 52);
  // A bump begins with the offset of the next one, so writing its own position there makes a list
  // of one bump that never ends.
  patch(bumps, bumps);
  EXPECT_EQ(ov_matfile_read_record(file, u"t"), nullptr);
  CloseHandle(file);
  free_material(fine);
}

TEST_F(MaterialLibrary, GraniteWithFewerThanTwoOctavesIsComputedWithTwo) {
  _OV3_BLEND_PARAMS one = {}, two = {};
  one.octaves = 1;
  two.octaves = 2;
  one.p[0] = two.p[0] = 0.5f;
  OV3_BLEND_PROC granite = ov_blend_procedure_of(OV3_BLEND_GRANITE, nullptr);
  _OV3_BLEND_OFFSET offsets[2] = {};
  const double point[3] = {0.3, 0.7, 0.1}, frequency[3] = {1, 1, 1};
  const double w = granite(point, &one, offsets, nullptr, frequency);
  // Checked separately because two equal infinities would pass the comparison that follows.
  EXPECT_TRUE(std::isfinite(w));
  EXPECT_EQ(w, granite(point, &two, offsets, nullptr, frequency));
}

// Two materials, the second a blend whose second component is the third record.
_OV3_OLD_MATERIAL g_old[3];
int g_next = 0;
// Hands out the first two records and then null. A nonzero argument starts again from the top. The
// third record is never listed, so the converter can reach it only through components of the
// second.
_OV3_OLD_MATERIAL* enumerate(void*, int first) {
  if (first) g_next = 0;
  return g_next < 2 ? &g_old[g_next++] : nullptr;
}

TEST_F(MaterialLibrary, OldLibrariesConvert) {
  // The records are globals, so they are cleared before being filled.
  std::memset(g_old, 0, sizeof g_old);
  std::strcpy(g_old[0].name, "Shiny");
  for (float& c : g_old[0].specular_color) c = 0.5f;
  g_old[0].highlight_spread = 50.0f;
  g_old[0].color[0] = 0.5f;
  g_old[0].ior = 1.0f;
  // Both bumps are switched on to fix their order in the result: sandpaper first, rubble after it.
  g_old[0].sandpaper_on = 1;
  g_old[0].sandpaper_grain = 2.0f;
  g_old[0].sandpaper_height = 0.5f;
  g_old[0].rubble_on = 1;
  g_old[0].rubble_height = 0.4f;
  std::strcpy(g_old[1].name, "Veined");
  g_old[1].kind = 3;
  g_old[1].texture_size[0] = 10.0f;
  g_old[1].texture_param = 1.5f;
  g_old[1].texture_a = 0.25f;
  g_old[1].texture_b = 0.5f;
  g_old[1].color[1] = 1.0f;
  // The first component is the record itself, so its own colour is the first phase. The converter
  // must not follow this link without end.
  g_old[1].components[0] = &g_old[1];
  g_old[1].components[1] = &g_old[2];
  g_old[2].color[2] = 1.0f;  // the pattern's second phase
  ASSERT_EQ(ov_convert_material_library_i(u"C:\\Support\\ov2_Old.mlib", nullptr, enumerate), 1);

  // Opened by bare name, so the converted file must also be one that the search paths can find.
  HANDLE file = ov_matlib_open(u"ov2_Old");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  _OV3_MATERIAL* shiny = ov_matfile_read_record(file, u"Shiny");
  ASSERT_NE(shiny, nullptr);
  EXPECT_NEAR(shiny->SpecularShare, 0.5f, 1e-6);
  // Old colours are display values and become linear: 0.5 to the power 2.2 is about 0.218.
  EXPECT_NEAR(shiny->Color[0], std::pow(0.5, 2.2), 1e-6);
  ASSERT_NE(shiny->BumpList, nullptr);
  EXPECT_EQ(shiny->BumpList->procedure, ov_bump_sandpaper);  // ahead of the rubble
  EXPECT_NEAR(shiny->BumpList->Frequency[0], 1.0 / (2.0 * 0.0127), 1e-3);
  ASSERT_NE(shiny->BumpList->next, nullptr);
  // Half of the old rubble height of 0.4.
  EXPECT_EQ(shiny->BumpList->next->amplitude, 0.2f);
  _OV3_MATERIAL* veined = ov_matfile_read_record(file, u"Veined");
  ASSERT_NE(veined, nullptr);
  EXPECT_EQ(veined->blend_procedure, ov_blend_procedure_of(OV3_BLEND_WOOD, nullptr));
  // 1 / (10 * 0.0254) is about 3.94.
  EXPECT_NEAR(veined->Frequency[0], 1.0 / (10.0 * 0.0254), 1e-4);
  EXPECT_NEAR(veined->ProcedureParams.p[0], 0.7f, 1e-6);
  EXPECT_EQ(veined->ProcedureParams.q[0], 0.25f);
  EXPECT_EQ(veined->ProcedureParams.s[0], 0.25f);
  EXPECT_NEAR(veined->Children[1]->Color[2], 1.0f, 1e-6);
  CloseHandle(file);
  free_material(shiny);
  free_material(veined);

  WCHAR name[OV3_NAME_CHARS];
  EXPECT_EQ(ov_convert_material_library(nullptr, u"Stone", nullptr, enumerate, name), 0);  // the dialog was cancelled
  // The proposed library name is filled in even though the call returns 0.
  EXPECT_EQ(std::u16string(name), u"ov2_Stone");
}

int g_searches = 0;
// Finds nothing and only counts, so a test can tell a fresh search from a remembered answer.
int count_searches(const WCHAR*, const WCHAR*, OV3_LIBFILE_FOUND_FN, void*) {
  ++g_searches;
  return 0;
}

TEST_F(MaterialLibrary, LoadedByNameIntoTheDocument) {
  HANDLE file = ov_matfile_open(u"C:\\Support\\Walls.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  _OV3_MATERIAL* m = textured_child();
  // Removes what would alter the picture's colours: no mask, full strength, opaque and wholly
  // diffuse. The surface colour can then be compared directly with the bitmap.
  m->ImageList->mask->type = OV3_MASK_NONE;
  m->ImageList->strength = 1.0f;
  m->Opacity = 1.0f;
  m->DiffuseShare = 1.0f;
  ov_matfile_add_record(file, u"Brick", m);
  free_material(m);
  // Closed before the loader opens the same library by name.
  CloseHandle(file);

  ov_install_new_lib_search(count_searches);
  _OV3_MATERIAL_REF* ref = ov_load_material(g_doc, u"Brick", u"Walls");
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->material, nullptr);
  EXPECT_EQ(std::u16string(ref->material->Library), u"Walls");
  // A second load gives the same entry, which the document owns. The test therefore frees neither
  // entry.
  EXPECT_EQ(ov_load_material(g_doc, u"Brick", u"Walls"), ref);
  // A missing material is searched for once; its entry remembers the miss.
  g_searches = 0;
  _OV3_MATERIAL_REF* missing = ov_load_material(g_doc, u"Glass", u"Walls");
  EXPECT_EQ(missing->material, nullptr);
  EXPECT_EQ(ov_load_material(g_doc, u"Glass", u"Walls"), missing);
  EXPECT_EQ(g_searches, 1);
  // The search function is process-wide, so it is removed before other tests run.
  ov_install_new_lib_search(nullptr);

  // The textured material shows its picture's colours where a ray hits (row 0 red, green).
  const struct {
    // Points at the centres of three of the four pixels: one tile is 1 unit wide, so each pixel
    // covers 0.5. All lie in the first tile, where the mirror flag does not turn the picture
    // round.
    double x, y;
    std::array<float, 3> rgb;
  } cases[] = {{0.25, 0.25, {1, 0, 0}}, {0.75, 0.25, {0, 1, 0}}, {0.25, 0.75, {0, 0, 1}}};
  for (const auto& c : cases) {
    // The ray points straight down at a surface facing up. The mapping point equals the hit point,
    // so x and y serve directly as picture coordinates.
    _OV3_RAY ray{};
    ray.direction[2] = -1;
    ray.normal[2] = ray.shading_normal[2] = 1;
    ray.hit_point[0] = ray.mapping_point[0] = c.x;
    ray.hit_point[1] = ray.mapping_point[1] = c.y;
    ray.t = 1.0;
    _OV3_SURFACE s;
    ov_resolve_surface(ref->material, &ray, &s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.DiffuseReflectionColor[i], c.rgb[i], 1e-6) << c.x << "," << c.y << " " << i;
  }
}

}  // namespace
