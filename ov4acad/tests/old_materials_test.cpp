// The import of the previous generation's material tables: a table written by an outside dBASE
// writer read in name order into the old record form (blends with their second row, pictures'
// kinds and flags, byte colours), converted into a library that reads back, the old index file left
// alone, and names the old generation could not have written refused with a message.
#include "acad_test_util.h"
#include "host_strings.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "core/core_state.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/old_materials.h"

#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace acadtest;

namespace {

class OldMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    folder = temp_path("drives/C/Old");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(temp_path("drives/C/Support"));
    u16cpy(kept_support, ov_support_dir);
    u16cpy(ov_support_dir, u"C:\\Support\\");
    const std::u16string uni = ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/support/ov3.uni");
    ov_set_main_string_table(ov_create_string_table(uni.c_str(), OV_STRING_TABLE_SLOTS, 0));
    resources = ov_resource_module =
        LoadLibraryW((ovw_windows_path(OV3_INSTALL_TREE_DIR) + u"\\common\\bin\\ov3res.dll").c_str());
    ASSERT_NE(resources, nullptr);
    ovw::script_clear();
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    ov_resource_module = nullptr;
    if (resources) FreeLibrary(resources);
    u16cpy(ov_support_dir, kept_support);
    strings.release();
  }
  // The fixture table under the name given, in C:\Old.
  std::string table(const std::string& name) {
    const std::string host = folder + "/" + name;
    int status = -1;
    const std::string said = run(python() + " " + data_dir() + "/old_material_table.py '" + host + "'", &status);
    EXPECT_EQ(status, 0) << said;
    return host;
  }
  ov4test::HostStrings strings;
  HMODULE resources = nullptr;
  WCHAR kept_support[OV3_DIR_CHARS];
  std::string folder;
};

std::string name_of(const _OV3_OLD_MATERIAL* r) { return r ? std::string(r->name) : "(end)"; }

// Name order, the deleted row and the stray second row of a plain material left out, the blend with
// its second row, and the readings of each kind of field.
TEST_F(OldMaterials, RowsBecomeOldRecordsInNameOrder) {
  std::unique_ptr<codebase::Table> t = ac_open_old_material_table(table("WOODS.MLB"));
  ASSERT_NE(t, nullptr);
  _OV3_OLD_MATERIAL* birch = ac_next_old_material(t.get(), 1);
  ASSERT_EQ(name_of(birch), "BIRCH");
  EXPECT_EQ(birch->kind, 0);
  EXPECT_EQ(birch->components[1], nullptr);
  EXPECT_FLOAT_EQ(birch->color[0], 200 / 255.0f);

  _OV3_OLD_MATERIAL* marble = ac_next_old_material(t.get(), 0);
  ASSERT_EQ(name_of(marble), "MARBLE");
  EXPECT_EQ(marble->kind, 1);
  EXPECT_EQ(marble->components[0], marble);
  ASSERT_NE(marble->components[1], nullptr);
  EXPECT_FLOAT_EQ(marble->components[1]->color[0], 40 / 255.0f);
  EXPECT_FLOAT_EQ(marble->texture_param, 0.75f);
  EXPECT_FLOAT_EQ(marble->texture_size[2], 30.0f);
  EXPECT_FLOAT_EQ(marble->texture_a, 0.5f);
  EXPECT_FLOAT_EQ(marble->texture_b, 0.5f);
  EXPECT_EQ(marble->rubble_on, 1);
  EXPECT_FLOAT_EQ(marble->rubble_height, 0.1f);
  EXPECT_EQ(marble->sandpaper_on, 2);
  EXPECT_FLOAT_EQ(marble->sandpaper_grain, 2.5f);
  EXPECT_FLOAT_EQ(marble->sandpaper_height, 0.2f);

  _OV3_OLD_MATERIAL* oak = ac_next_old_material(t.get(), 0);
  ASSERT_EQ(name_of(oak), "OAK");
  EXPECT_EQ(oak->color[0], 1.0f);
  EXPECT_NEAR(oak->color[1], 0.50196, 1e-5);
  EXPECT_EQ(oak->color[2], 0.0f);
  EXPECT_EQ(oak->highlight_spread, 40.0f);
  EXPECT_FLOAT_EQ(oak->ior, 1.5f);
  EXPECT_EQ(std::string(oak->image_name), "OAKGRAIN.TGA");
  // B_TYPE 0x81 with B_X 1: a transparency picture with an explicit key colour; its strength only
  // counts for a colour picture.
  EXPECT_EQ(oak->image_kind, 8);
  EXPECT_EQ(oak->mask_flags, 1);
  EXPECT_EQ(oak->image_strength, 0.0f);
  EXPECT_EQ(oak->image_tile[1], 2.0f);
  EXPECT_FLOAT_EQ(oak->key_range, 0.2f);
  EXPECT_EQ(oak->key_color[2], 1.0f);
  EXPECT_EQ(ac_next_old_material(t.get(), 0), nullptr);
}

// The whole import: the library proposed as ov2_WOODS is written and reads back through the core
// with the blend's two phases; the old index file is the same bytes afterwards.
TEST_F(OldMaterials, ATableConvertsIntoALibraryAndLeavesItsIndexAlone) {
  table("WOODS.MLB");
  const std::string index = folder + "/WOODS.MDX";
  write_file(index, "an index the old kit built");
  ovw::script_file_answer(u"C:\\Old\\WOODS.MLB");
  std::u16string proposed;
  ovw::script_look([&](HWND d) {
    WCHAR text[64];
    GetDlgItemTextW(d, 1326, text, 64);
    proposed = text;
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_import_old_material_library(nullptr), 1);
  EXPECT_EQ(proposed, u"ov2_WOODS");
  EXPECT_EQ(read_file(index), "an index the old kit built");

  HANDLE library = ov_matlib_open(u"ov2_WOODS");
  ASSERT_NE(library, INVALID_HANDLE_VALUE);
  for (const char16_t* name : {u"BIRCH", u"MARBLE", u"OAK"}) {
    _OV3_MATERIAL* m = ov_matfile_read_record(library, name);
    ASSERT_NE(m, nullptr) << utf16_to_utf8(name);
    if (std::u16string(name) == u"MARBLE") {
      ASSERT_NE(m->Children[1], nullptr);
      EXPECT_GT(m->Children[1]->Color[2], m->Children[0]->Color[2]) << "the second row's bluer phase";
    }
    free_material(m);
  }
  EXPECT_EQ(ov_matfile_read_record(library, u"ASH"), nullptr);
  CloseHandle(library);
}

// Names the old generation could not have written are refused with the message and write nothing;
// a cancelled choice writes nothing either.
TEST_F(OldMaterials, NamesBeyondEightCharactersOrWithABlankAreRefused) {
  for (const char* name : {"MY WOODS.MLB", "WOODSTONE1.MLB"}) {
    table(name);
    ovw::msgbox_clear();
    ovw::script_file_answer(u"C:\\Old\\" + std::u16string(name, name + std::strlen(name)));
    EXPECT_EQ(ac_import_old_material_library(nullptr), 0) << name;
    const auto boxes = ovw::msgbox_log();
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(boxes[0].text, std::u16string(ac_text(1426)));
    EXPECT_EQ(boxes[0].caption, std::u16string(ac_text(1425)));
  }
  ovw::script_file_cancel();
  EXPECT_EQ(ac_import_old_material_library(nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_empty(temp_path("drives/C/Support")));
  EXPECT_EQ(ovw::script_pending(), 0u);
}

}  // namespace
