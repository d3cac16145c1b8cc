// Plant libraries: definitions written and read back field by field, the block layout, info, names,
// full keys, damaged links, packing, conversion of old libraries, and plants grown from a library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/strings.h"
#include "ov_test_env.h"
#include "win32/user_script.h"

namespace {

// Writes plant definitions into library files and checks what every reader makes of them. Plants
// from the standard templates go through ov_plantfile_add_record on an open handle. They come back
// from that handle with ov_plantfile_read_record or, once it is closed, by library name through
// ov_load_plant, ov_get_plant_info and ov_create_plant. Those names resolve against
// ov_support_dir, which the fixture sets and clears. The size given to ov_set_last_plant_size is
// shared state that the fixture does not reset: adding a record turns it into the stored height
// ratio, so a test that checks the ratio must set it first.
struct PlantDeleter {
  void operator()(_OV3_PLANT* p) const { ov_free_plant(p); }
};
using PlantPtr = std::unique_ptr<_OV3_PLANT, PlantDeleter>;

class PlantLibrary : public ::testing::Test {
 protected:
  // The directory must exist before a test creates a library in it. Both path strings end in a
  // backslash, so a bare name such as Info can be appended to give C:\Support\Info.plib.
  void SetUp() override {
    CreateDirectoryW(u"C:\\Support", nullptr);
    u16cpy(ov_support_dir, u"C:\\Support\\");
    // Libraries opened for writing are backed up under the home folder first.
    u16cpy(ov_home_dir, u"C:\\home\\");
  }
  // Zeroing the first character is enough to make both strings empty.
  void TearDown() override { ov_support_dir[0] = ov_home_dir[0] = 0; }
  // CREATE_ALWAYS empties a file left by an earlier run, so no old record can satisfy a lookup.
  static HANDLE create(const WCHAR* path) {
    return ov_plantfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  }
};

// Gives the value a double has after being stored in a 4-byte float. 0.2286 has no exact binary
// form, so comparing the original double with the one read back would fail without this rounding.
float f(double v) { return static_cast<float>(v); }

// Null and empty are different here: null against null passes, null against an empty string fails.
// The early return also keeps a null pointer out of the std::u16string constructor.
void expect_same_strings(const WCHAR* a, const WCHAR* b, const char* what) {
  if (!a || !b) {
    EXPECT_EQ(a == nullptr, b == nullptr) << what;
    return;
  }
  EXPECT_EQ(std::u16string(a), std::u16string(b)) << what;
}

// The stored fields of two component trees, doubles compared as floats but the spacing exactly.
void expect_same_tree(const _OV3_PLANT_COMPONENT* a, const _OV3_PLANT_COMPONENT* b, const _OV3_PLANT* plant_b,
                      const _OV3_PLANT_COMPONENT* parent_b) {
  // Runs while either sibling list has an entry, so a list that is too short or too long fails the
  // assertion instead of ending the comparison early. The assertion also guards the step to next
  // on both sides.
  for (; a || b; a = a->next, b = b->next) {
    ASSERT_TRUE(a && b);
    // The back pointers must lead into the newly read plant, not to the one that was written.
    EXPECT_EQ(plant_b, b->plant);
    EXPECT_EQ(parent_b, b->parent);
    EXPECT_EQ(a->flags, b->flags);
    expect_same_strings(a->material, b->material, "material");
    expect_same_strings(a->part_bitmap, b->part_bitmap, "bitmap");
    for (int s = 0; s < 8; ++s) {
      EXPECT_EQ(a->season_presence[s], b->season_presence[s]) << s;
      EXPECT_EQ(a->season_flags[s], b->season_flags[s]) << s;
      expect_same_strings(a->season_material[s], b->season_material[s], "season");
    }
    // The count is run-time state and starts at zero after a read, whatever the written component
    // held.
    EXPECT_EQ(0, b->count);
    EXPECT_EQ(a->length_ratio, b->length_ratio);
    EXPECT_EQ(a->taper, b->taper);
    EXPECT_EQ(a->segment_counts[0], b->segment_counts[0]);
    EXPECT_EQ(a->twist1, b->twist1);
    EXPECT_EQ(a->twist2, b->twist2);
    EXPECT_EQ(a->bend_mode, b->bend_mode);
    EXPECT_EQ(a->bend_strength, b->bend_strength);
    EXPECT_EQ(a->growth_flags, b->growth_flags);
    EXPECT_EQ(a->branching, b->branching);
    EXPECT_EQ(a->base_angle, b->base_angle);
    EXPECT_EQ(a->tip_angle, b->tip_angle);
    EXPECT_EQ(a->start_azimuth, b->start_azimuth);
    EXPECT_EQ(a->azimuth_step, b->azimuth_step);
    EXPECT_EQ(a->per_whorl, b->per_whorl);
    // Compared without f() because the file keeps the spacing as a full 8-byte double.
    EXPECT_EQ(a->spacing, b->spacing);
    EXPECT_EQ(a->spacing_variation, b->spacing_variation);
    EXPECT_EQ(a->tip_length_scale, b->tip_length_scale);
    EXPECT_EQ(a->start_fraction, b->start_fraction);
    EXPECT_EQ(a->part_kind, b->part_kind);
    EXPECT_EQ(a->shape_kind, b->shape_kind);
    // The expected value is narrowed and widened again, so the comparison can stay exact.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<double>(f(a->shape_size[i])), b->shape_size[i]);
    EXPECT_EQ(static_cast<double>(f(a->stalk_offset)), b->stalk_offset);
    EXPECT_EQ(0.0, b->current_stalk_offset);
    EXPECT_EQ(nullptr, b->attr);
    // Children must name b as their parent, while the siblings visited by the loop share parent_b.
    expect_same_tree(a->branch, b->branch, plant_b, b);
    expect_same_tree(a->part, b->part, plant_b, b);
  }
}

TEST_F(PlantLibrary, TemplatesWithSeasonsAreWrittenAndReadBackFieldByField) {
  HANDLE file = create(u"C:\\Support\\Trees.plib");
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  PlantPtr tree(pl_standard_tree_template()), creeper(pl_standard_creeper_template()),
      cover(pl_standard_groundcover_template());
  pl_make_seasonal(creeper.get());
  pl_make_seasonal(cover.get());
  // One season gets a flag and a material of its own, so the per-season arrays are tested with an
  // entry that differs from its neighbours.
  creeper->root->season_flags[3] = 1;
  creeper->root->season_material[3] = ov_dupestring(u"PLANTS\\\\Autumn\\Leaf");
  u16cpy(tree->botanical_name, u"Quercus robur");
  tree->root->count = 9;  // not stored
  tree->counters[2] = 5;  // run-time
  // Height 3 and width 0.5 apply to all three records below, since the size belongs to no
  // particular plant.
  ov_set_last_plant_size(3.0, 0.5);
  const std::pair<const WCHAR*, _OV3_PLANT*> plants[] = {
      {u"Broadleaf\\Oak", tree.get()}, {u"Vines\\Ivy", creeper.get()}, {u"Cover", cover.get()}};
  // All records are added before the first is read, so a later addition that damaged an earlier
  // record would show.
  for (const auto& [key, plant] : plants) EXPECT_NE(0u, ov_plantfile_add_record(file, key, plant));
  for (const auto& [key, plant] : plants) {
    PlantPtr back(ov_plantfile_read_record(file, key));
    ASSERT_TRUE(back);
    EXPECT_EQ(plant->flags, back->flags);
    EXPECT_EQ(static_cast<double>(f(plant->min_radius)), back->min_radius);
    EXPECT_EQ(static_cast<double>(f(plant->max_radius)), back->max_radius);
    EXPECT_EQ(static_cast<double>(f(plant->creeper_offset)), back->creeper_offset);
    EXPECT_EQ(12.0, back->height_ratio);  // 3 / (0.5 / 2)
    EXPECT_EQ(std::u16string(plant->botanical_name), std::u16string(back->botanical_name));
    // The tree was written with counters[2] at 5, so zeros here show that the counters are not
    // taken from the file.
    for (int c : back->counters) EXPECT_EQ(0, c);
    expect_same_tree(plant->root, back->root, back.get(), nullptr);
  }
  EXPECT_EQ(nullptr, ov_plantfile_read_record(file, u"Broadleaf\\Elm"));

  // The record's plant block as laid out in the file.
  const DWORD record = ov_file_seek(file, u"Broadleaf\\Oak");
  ASSERT_NE(0u, record);
  const DWORD block = ov_file_get_offset(file, record + 12);
  BYTE b[156];
  DWORD got = 0;
  SetFilePointer(file, LONG(block), nullptr, FILE_BEGIN);
  ASSERT_TRUE(ReadFile(file, b, sizeof b, &got, nullptr));
  float max_radius;
  std::memcpy(&max_radius, b + 20, 4);
  EXPECT_EQ(f(0.2286), max_radius);
  // Within the plant block, offset 12 links to the root component and offset 28 to the botanical
  // name. Both are file offsets, and the root lies after the block that refers to it.
  DWORD root = 0, name = 0;
  std::memcpy(&root, b + 12, 4);
  std::memcpy(&name, b + 28, 4);
  EXPECT_GT(root, block);
  WCHAR text[64];
  // The buffer size is passed in bytes, 128 here, not in characters.
  ov_file_read_string(file, name, text, sizeof text);
  EXPECT_EQ(std::u16string(u"Quercus robur"), text);
  BYTE c[560];
  SetFilePointer(file, LONG(root), nullptr, FILE_BEGIN);
  ASSERT_TRUE(ReadFile(file, c, sizeof c, &got, nullptr));
  // The parent starts at 1 because the expected value is 0; a variable that was never filled would
  // otherwise pass.
  DWORD plant_link = 0, parent = 1;
  double spacing = 0;
  std::memcpy(&plant_link, c + 4, 4);
  std::memcpy(&parent, c + 16, 4);
  // Eight bytes are taken at offset 336. If the spacing were stored as a float, this would not
  // decode to 0.25.
  std::memcpy(&spacing, c + 336, 8);
  EXPECT_EQ(block, plant_link);
  EXPECT_EQ(0u, parent);
  EXPECT_EQ(0.25, spacing);
  CloseHandle(file);
}

TEST_F(PlantLibrary, InfoNamesAndFullKeys) {
  PlantPtr tree(pl_standard_tree_template());
  std::u16string long_name(300, u'x');
  // The name is cut to 255 characters before the copy; the 300-character form is put into the file
  // separately below.
  u16cpy(tree->botanical_name, long_name.substr(0, 255).c_str());
  HANDLE file = create(u"C:\\Support\\Info.plib");
  ov_set_last_plant_size(0.0, 0.0);  // no preview yet: no ratio
  ov_plantfile_add_record(file, u"Oak", tree.get());
  CloseHandle(file);
  double radii[2] = {}, ratio = -1;
  // Preset to -1 because 0 is the expected answer, so the call must really have stored the flags.
  int flags = -1;
  ASSERT_EQ(1, ov_get_plant_info(u"Oak", u"Info", radii, &ratio, &flags));
  // With a height and width of zero there is nothing to divide, and the reported ratio is 96.
  EXPECT_EQ(96.0, ratio);
  EXPECT_EQ(static_cast<double>(f(0.0254)), radii[0]);
  EXPECT_EQ(0, flags);
  // An unknown key and a missing library both answer 0.
  EXPECT_EQ(0, ov_get_plant_info(u"Elm", u"Info", radii, &ratio, &flags));
  EXPECT_EQ(0, ov_get_plant_info(u"Oak", u"Missing", radii, &ratio, &flags));

  // A name of 300 characters in the file reads back as 255.
  file = ov_plantlib_open_write(u"Info");
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const DWORD record = ov_file_seek(file, u"Oak");
  const DWORD block = ov_file_get_offset(file, record + 12);
  const DWORD name = ov_file_add_string(file, long_name.c_str());
  ASSERT_NE(0u, name);
  // Only the name link at block + 28 is redirected to the appended string; the rest of the record
  // stays as written.
  SetFilePointer(file, LONG(block + 28), nullptr, FILE_BEGIN);
  DWORD put = 0;
  WriteFile(file, &name, 4, &put, nullptr);
  CloseHandle(file);
  PlantPtr back(ov_load_plant(u"Oak", u"Info"));
  ASSERT_TRUE(back);
  EXPECT_EQ(255u, u16len(back->botanical_name));

  WCHAR library[64] = u"untouched", key[64] = u"untouched";
  // Two backslashes part the library from the key, and a single one stays inside the key.
  // PLANTS\Default\Leaf therefore has no library part and is refused.
  EXPECT_EQ(1, ov_split_fullkey(u"PLANTS\\\\Default\\Leaf", library, key));
  EXPECT_EQ(std::u16string(u"PLANTS"), library);
  EXPECT_EQ(std::u16string(u"Default\\Leaf"), key);
  EXPECT_EQ(0, ov_split_fullkey(u"PLANTS\\Default\\Leaf", library, key));
  EXPECT_EQ(0, ov_split_fullkey(u"", library, key));
  // The library from the successful split is still there, so the refused calls left it alone.
  EXPECT_EQ(std::u16string(u"PLANTS"), library);
}

TEST_F(PlantLibrary, TheDumpListsKeysWithBotanicalNames) {
  PlantPtr oak(pl_standard_tree_template()), plain(pl_standard_tree_template());
  u16cpy(oak->botanical_name, u"Quercus robur");
  HANDLE file = create(u"C:\\Trees.plib");
  ov_plantfile_add_record(file, u"Broadleaf\\Oak", oak.get());
  ov_plantfile_add_record(file, u"Plain", plain.get());
  CloseHandle(file);
  // Supplies the file choice that the dump will ask for, so it has to come before the call.
  ovw::script_file_answer(u"C:\\Trees.plib");
  EXPECT_EQ(1, ov_plantlib_dump(nullptr));
  // The dump is written beside the library under the extension uni, and drive C lives in the
  // sandbox's drives folder.
  std::ifstream in(std::filesystem::path(ov_test_sandbox()) / "drives" / "C" / "Trees.uni", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  // A byte order mark comes first, then a line break before each entry and none at the end. Plain
  // has no botanical name and so no tab. It precedes Broadleaf\Oak although it was added later, so
  // the order is not that of insertion.
  EXPECT_EQ(u"\xFEFF\r\nPlain\r\nBroadleaf\\Oak\tQuercus robur", text);
}

TEST_F(PlantLibrary, DamagedLinksAreRefused) {
  PlantPtr tree(pl_standard_tree_template());
  HANDLE file = create(u"C:\\Support\\Bad.plib");
  ov_plantfile_add_record(file, u"Oak", tree.get());
  // Follows the links from record to plant block, to root and to its first branch. In a component,
  // offset 8 is the next sibling, offset 12 the branch child and offset 28 a string.
  const DWORD block = ov_file_get_offset(file, ov_file_seek(file, u"Oak") + 12);
  const DWORD root = ov_file_get_offset(file, block + 12);
  const DWORD branch = ov_file_get_offset(file, root + 12);
  auto patch = [&](DWORD at, DWORD value) {
    SetFilePointer(file, LONG(at), nullptr, FILE_BEGIN);
    DWORD put = 0;
    WriteFile(file, &value, 4, &put, nullptr);
  };
  const DWORD size = GetFileSize(file, nullptr);
  // Each case spoils one link. Following either cycle unchecked would never end. The offset size -
  // 100 is inside the file, but the spacing alone reaches byte 344 of a component, so the block
  // would run past the end.
  struct Case {
    const char* what;
    DWORD at;
    DWORD value;
  } cases[] = {{"branch child is the root: a cycle", root + 12, root},
               {"sibling is itself", branch + 8, branch},
               {"child beyond the end", root + 12, size - 100},
               {"string beyond the end", root + 28, size + 4}};
  for (const Case& c : cases) {
    // The old link is saved and put back, so each read meets exactly one fault. The check between
    // is an EXPECT, which lets the restore run even when it fails.
    const DWORD before = ov_file_get_offset(file, c.at);
    patch(c.at, c.value);
    EXPECT_EQ(nullptr, ov_plantfile_read_record(file, u"Oak")) << c.what;
    patch(c.at, before);
  }
  // Reading the repaired file shows that the refusals came from the patches and not from the
  // record itself.
  PlantPtr fine(ov_plantfile_read_record(file, u"Oak"));
  EXPECT_TRUE(fine);
  CloseHandle(file);
}

TEST_F(PlantLibrary, PackingKeepsTheRatioAndConversionStoresNone) {
  PlantPtr tree(pl_standard_tree_template());
  HANDLE file = create(u"C:\\Support\\Pack.plib");
  ov_set_last_plant_size(2.0, 1.0);
  ov_plantfile_add_record(file, u"Oak", tree.get());
  ov_plantfile_add_record(file, u"Oak", tree.get());  // replaced: the first copy is dead data
  CloseHandle(file);
  // This size would give 9 / (1 / 2) = 18. The packed record must still say 2 / (1 / 2) = 4, so
  // packing has to carry over the stored ratio and not compute a new one.
  ov_set_last_plant_size(9.0, 1.0);
  ASSERT_EQ(1, ov_pack_plantlib(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), u"C:\\Support\\Pack.plib"));
  double ratio = 0;
  // Null is accepted for the radii and the flags when only the ratio is wanted.
  ASSERT_EQ(1, ov_get_plant_info(u"Oak", u"Pack", nullptr, &ratio, nullptr));
  EXPECT_EQ(4.0, ratio);

  static const _OV3_OLD_PLANT_LEVEL levels[2] = {
      {"Bark", 3, 1.0, 0.3, 0.5, 40.0, 4.0, 0.2, {30, 60}, 3.0, 90.0, 9.0, 1, 0.5, 10.0, 2.0},
      {"Leafy", 2, 2.0, 0.4, 0.25, 20.0, 40.0, 0.3, {45, 20}, 9.0, 60.0, 6.0, 0, 0.0, 5.0, 1.0}};
  // Static storage lets the lambda below use the plant without a capture, which it needs to
  // convert to a plain function pointer.
  static const _OV3_OLD_PLANT old = {"Maple", 2, {2.0, 8.0}, 10.0, levels};
  ov_set_last_plant_size(9.0, 1.0);
  // The callback hands over one plant on the first call and null afterwards, which ends the
  // conversion.
  ASSERT_EQ(1, ov_convert_plant_library_i(u"C:\\Support\\Old.plib", nullptr,
                                          [](void*, int first) { return first ? &old : nullptr; }));
  PlantPtr maple(ov_load_plant(u"Maple", u"Old"));
  ASSERT_TRUE(maple);
  // The size set above would have given 18; a converted plant has no previewed size, so its ratio
  // stays 0.
  EXPECT_EQ(0.0, maple->height_ratio);
  // Old lengths are in inches and become metres: 2 inches are 0.0508.
  EXPECT_EQ(static_cast<double>(f(2.0 * 0.0254)), maple->min_radius);
  const _OV3_PLANT_COMPONENT* trunk = maple->root;
  ASSERT_TRUE(trunk && trunk->branch);
  EXPECT_EQ(std::u16string(u"OV2_LANDSCAP\\\\Bark"), trunk->material);
  EXPECT_EQ(2, trunk->bend_mode);
  EXPECT_FLOAT_EQ(0.1f, trunk->length_variation);
  // Old angles are in degrees and become radians.
  EXPECT_FLOAT_EQ(static_cast<float>(10.0 * M_PI / 180), trunk->base_angle);
  const _OV3_PLANT_COMPONENT* level = trunk->branch;
  EXPECT_EQ(1.0f, level->length_variation);  // at most 1
  EXPECT_FLOAT_EQ(0.5f, level->twist1);
  // The 90 degrees stand in the Bark level, while Leafy has 60: a branch takes its azimuth step
  // from the level above it.
  EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 2), level->azimuth_step);  // the trunk is not of type 1 or 4
  EXPECT_FLOAT_EQ(0.8f, level->start_fraction);
  EXPECT_FLOAT_EQ(3.0f, level->tip_length_scale);
  EXPECT_EQ(10 * 0.0254, level->spacing);  // the spacing is the one double stored as a double
}

TEST_F(PlantLibrary, PlantsGrowFromTheirLibrary) {
  PlantPtr tree(pl_standard_tree_template());
  HANDLE file = create(u"C:\\Support\\Grow.plib");
  ov_plantfile_add_record(file, u"Oak", tree.get());
  CloseHandle(file);
  _OV3_DOCUMENT* doc = ov_open_document();
  auto context = std::make_unique<_OV3_PLANT_INSTANCE>();
  std::memset(context.get(), 0, sizeof *context);
  // Unit axes at a zero origin place the plant in the world frame, unturned.
  for (int k = 0; k < 3; ++k) context->axis[k][k] = 1.0;
  // Lies between the template's smallest and largest radius, 0.0254 and 0.2286.
  context->base_radius = 0.1;
  context->seed = 7;
  context->detail = 3;
  context->foliage_density = context->branch_density = 1.0f;
  context->document = doc;
  // Minimum and maximum start reversed, so the first extent merged in replaces them.
  double bounds[6] = {1e12, 1e12, 1e12, -1e15, -1e15, -1e15};
  _OV3_ENTITY entity{};
  // The entity directs new primitives into the document's own list, memory and counter, so they
  // must not be used after ov_close_document.
  entity.target = &doc->group_a.prims;
  entity.memory = doc->group_a.memory;
  entity.prim_counter = &doc->group_a.prim_count;
  entity.bounds = bounds;
  EXPECT_EQ(1, ov_create_plant(u"Oak", u"Grow", context.get(), &entity));
  EXPECT_GT(doc->group_a.prim_count, 50);
  EXPECT_EQ(0, ov_create_plant(u"Elm", u"Grow", context.get(), &entity));
  EXPECT_EQ(0, ov_create_plant(u"Oak", u"Nowhere", context.get(), &entity));
  ov_close_document(doc);
}

}  // namespace
