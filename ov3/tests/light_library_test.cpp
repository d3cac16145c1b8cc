// Lighting libraries: luminaire records with their texts and distributions, the defaults a record
// reads back with, damaged distribution blocks, packing and the translation tool.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/library_file.h"
#include "ov3/light_library.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys.h"
#include "ov_test_files.h"
#include "win32/user_script.h"

namespace {

using ov_test::host;

// Builds a small table on the heap: three vertical angles, two horizontal ones and one row of
// values per horizontal angle. The caller owns it and releases it with ov_free_goniometry, so each
// array comes from ov_calloc and not from the stack.
_OV3_GONIOMETRY* distribution_3x2() {
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  g->lumens = 1200.0f, g->max_candela = 300.0f, g->lumens_per_max_cd = 4.0f;
  g->vertical_count = 3, g->horizontal_count = 2, g->symmetry = 3;
  g->vertical_angles = static_cast<float*>(ov_calloc(3, sizeof(float)));
  g->horizontal_angles = static_cast<float*>(ov_calloc(2, sizeof(float)));
  g->rows = static_cast<float**>(ov_calloc(2, sizeof(float*)));
  for (int i = 0; i < 3; ++i) g->vertical_angles[i] = 0.5f * i;
  // Entry 0 is left at the zero that ov_calloc gave it, so the horizontal angles are 0 and 1.5.
  g->horizontal_angles[1] = 1.5f;
  for (int j = 0; j < 2; ++j) {
    g->rows[j] = static_cast<float*>(ov_calloc(3, sizeof(float)));
    // Numbers the values through both rows: row 0 holds 0.1, 0.2, 0.3 and row 1 holds 0.4, 0.5,
    // 0.6. A swapped row or column therefore shows up as a wrong value when read back.
    for (int i = 0; i < 3; ++i) g->rows[j][i] = 0.1f * (j * 3 + i + 1);
  }
  return g;
}

// The texts are string literals with their const cast away and the distribution is only borrowed,
// so this record must not go to ov_free_luminaire. Fields not set here stay zero, which is what
// makes the scale, factor and colour temperature defaults visible on reading.
_OV3_LUMINAIRE make_luminaire(char kind, _OV3_GONIOMETRY* g) {
  _OV3_LUMINAIRE lum = {};
  lum.flags = OV3_LUMINAIRE_AIMED;
  lum.model = const_cast<WCHAR*>(u"pendant.dwg");
  lum.image = const_cast<WCHAR*>(u"");
  lum.material = const_cast<WCHAR*>(u"D");
  lum.material_library = const_cast<WCHAR*>(u"D");
  lum.kind = kind;
  lum.second_kind = 'x';
  lum.light_offset[2] = -0.125;
  lum.sizes[0] = 0.3f;
  lum.distribution = g;
  return lum;
}

TEST(LightLibrary, LuminaireRecordsReadBackWithTheirDefaults) {
  HANDLE file = ov_lightfile_open(u"C:\\lights.llib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  _OV3_GONIOMETRY* g = distribution_3x2();
  _OV3_LUMINAIRE lum = make_luminaire('G', g);
  DWORD before = GetFileSize(file, nullptr);
  int record = ov_lightfile_add_record(file, u"Ceiling\\Pendant", &lum);
  ASSERT_GT(record, 0);
  // Name strings, folder, record, the 80-byte block, the model text, then the 68-byte distribution.
  DWORD data = ov_file_get_offset(file, record + 12);
  EXPECT_EQ(ov_file_get_offset(file, data + 8), 0u);  // no image chunk for an empty text
  DWORD block = ov_file_get_offset(file, data + 76);
  // The distribution is written last, so it runs to the end of the file: six 4-byte fields, 3 + 2
  // angles and 6 values make 17 * 4 = 68 bytes.
  EXPECT_EQ(GetFileSize(file, nullptr) - block, 68u);
  EXPECT_GT(block, before);

  // The key is asked for in lower case although it was stored with capitals, so the lookup must
  // ignore case.
  _OV3_LUMINAIRE* back = ov_lightfile_read_record(file, u"ceiling\\pendant");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::u16string(back->model), u"pendant.dwg");
  EXPECT_EQ(std::u16string(back->image), u"");
  // The stored "D" stands for the default and is expanded on reading, for the material here and
  // for its library in the next check.
  EXPECT_EQ(std::u16string(back->material), u"Solid Colors\\Whites\\Pure\\Glossy");
  EXPECT_EQ(std::u16string(back->material_library), u"ORVISTA");
  EXPECT_EQ(back->scale, 1.0f);
  EXPECT_EQ(back->factors[1], 1.0f);
  EXPECT_EQ(back->color_temperature, 5000.0f);
  EXPECT_EQ(back->flags, OV3_LUMINAIRE_AIMED);
  EXPECT_EQ(back->second_kind, 'x');
  EXPECT_EQ(back->light_offset[2], -0.125);
  EXPECT_EQ(back->sizes[0], 0.3f);
  ASSERT_NE(back->distribution, nullptr);
  const _OV3_GONIOMETRY* d = back->distribution;
  EXPECT_EQ(d->vertical_count, 3);
  EXPECT_EQ(d->horizontal_count, 2);
  EXPECT_EQ(d->symmetry, 3);
  EXPECT_EQ(d->lumens, 1200.0f);
  EXPECT_EQ(d->vertical_angles[2], 1.0f);
  EXPECT_EQ(d->horizontal_angles[1], 1.5f);
  // Row 1, entry 2 was made as 0.1f * (1 * 3 + 2 + 1), the same float product, so exact equality
  // holds.
  EXPECT_EQ(d->rows[1][2], 0.1f * 6);
  // The distribution has its own release call, which comes first because its pointer is reached
  // through the record.
  ov_free_goniometry(back->distribution);
  ov_free_luminaire(back);

  // A "G" fixture without a distribution is stored with offset 0 and reads back without one.
  _OV3_LUMINAIRE bare = make_luminaire('G', nullptr);
  record = ov_lightfile_add_record(file, u"Bare", &bare);
  EXPECT_EQ(ov_file_get_offset(file, ov_file_get_offset(file, record + 12) + 76), 0u);
  back = ov_lightfile_read_record(file, u"Bare");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->distribution, nullptr);
  ov_free_luminaire(back);
  // A key that ends in the separator names the folder with an empty record name, and yields no
  // record.
  EXPECT_EQ(ov_lightfile_read_record(file, u"Ceiling\\"), nullptr);
  EXPECT_EQ(ov_lightfile_read_record(file, u"Nothing"), nullptr);
  CloseHandle(file);
  ov_free_goniometry(g);

  // A new empty file opened for writing gets the root "LIGHTING"; opened to read, nothing.
  std::ofstream(host("empty.llib"));
  file = ov_lightfile_open(u"C:\\empty.llib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(GetFileSize(file, nullptr), 0u);
  CloseHandle(file);
  file = ov_lightfile_open(u"C:\\empty.llib", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  CloseHandle(file);
  // Read through the host's own file stream only after the handle is closed, so the bytes are the
  // finished file.
  std::ifstream in(host("empty.llib"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 1288u);
  EXPECT_EQ(std::string(&bytes[68]), "LIGHTING");
}

// The distribution is the last thing in the file, so a count that is too large by even one points
// past the end and must be refused.
TEST(LightLibrary, DistributionCountsMustFitTheFile) {
  HANDLE file = ov_lightfile_open(u"C:\\d.llib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  _OV3_GONIOMETRY* g = distribution_3x2();
  DWORD at = ov_write_goniometry(file, g);
  ASSERT_NE(at, 0u);
  // Offset 12 holds the vertical count and 16 the horizontal one. A vertical count of 4 needs one
  // more angle and two more values, 12 bytes that are not there. 0x40000000 times 4 bytes wraps to
  // 0 in 32 bits, and 0xFFFFFFFF is -1 when read as signed.
  const struct {
    DWORD field, value;
  } cases[] = {{12, 4}, {16, 3}, {12, 0x40000000}, {16, 0xFFFFFFFF}, {12, 100001}};
  for (const auto& c : cases) {
    // The good value is kept and put back after the read, so one field is damaged at a time and
    // the final read finds the block whole.
    DWORD old = ov_file_get_offset(file, at + c.field);
    ov_radfile_write_at(file, int(at + c.field), &c.value, 4);
    EXPECT_EQ(ov_read_goniometry(file, at), nullptr) << c.field << " " << c.value;
    ov_radfile_write_at(file, int(at + c.field), &old, 4);
  }
  _OV3_GONIOMETRY* back = ov_read_goniometry(file, at);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rows[0][0], 0.1f);
  ov_free_goniometry(back);
  // Ten bytes before the end there is no room even for the six leading fields.
  EXPECT_EQ(ov_read_goniometry(file, GetFileSize(file, nullptr) - 10), nullptr);
  CloseHandle(file);
  ov_free_goniometry(g);
}

TEST(LightLibrary, PackAndTranslateCopyLuminaires) {
  u16cpy(ov_home_dir, u"C:\\home\\");
  std::filesystem::create_directories(host("home"));
  HANDLE file = ov_lightfile_open(u"C:\\Cafe.llib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  _OV3_GONIOMETRY* g = distribution_3x2();
  _OV3_LUMINAIRE lum = make_luminaire('G', g);
  ov_lightfile_add_record(file, u"Wall\\Sconce", &lum);
  ov_lightfile_add_record(file, u"Wall\\Sconce", &lum);  // the first one is now deleted
  ov_lightfile_add_record(file, u"Desk", &lum);
  // The library was opened with share mode 0, which shuts out other opens, so it is closed before
  // packing works on the same path.
  CloseHandle(file);
  ov_free_goniometry(g);
  ASSERT_EQ(ov_pack_lightlib(reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), u"C:\\Cafe.llib"), 1);
  file = ov_lightfile_open(u"C:\\Cafe.llib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(ov_file_get_offset(file, OV_LIBFILE_AT_DELETED), 0u);
  _OV3_LUMINAIRE* back = ov_lightfile_read_record(file, u"Wall\\Sconce");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->distribution->rows[1][0], 0.4f);
  ov_free_goniometry(back->distribution);
  ov_free_luminaire(back);
  CloseHandle(file);

  // The translation file names old and new keys; a quoted key loses its quotes.
  std::u16string lines = u"\xFEFF\"Wall\\Sconce\"\tMur\\Applique\r\nDesk\tBureau\r\nMissing\tNowhere\r\n";
  // The text goes out as raw UTF-16 units behind a byte order mark, two bytes per unit; binary
  // mode keeps the \r\n pairs as they are.
  std::ofstream(host("French.uni"), std::ios::binary).write((const char*)lines.data(), lines.size() * 2);
  // Answers are used up in the order queued: the library to translate first, then the translation
  // file. The result takes its name from the second one.
  ovw::script_file_answer(u"C:\\Cafe.llib");
  ovw::script_file_answer(u"C:\\French.uni");
  ASSERT_EQ(ov_libfile_translate(nullptr), 1);
  file = ov_lightfile_open(u"C:\\French_translated.llib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  back = ov_lightfile_read_record(file, u"Mur\\Applique");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::u16string(back->model), u"pendant.dwg");
  ov_free_goniometry(back->distribution);
  ov_free_luminaire(back);
  // Two failed lookups would be equal as well, so the next check that the offset is not 0 belongs
  // to this one.
  EXPECT_EQ(ov_file_seek(file, u"Bureau"), ov_file_seek(file, u"bureau"));
  EXPECT_NE(ov_file_seek(file, u"Bureau"), 0u);
  EXPECT_EQ(ov_file_seek(file, u"Wall\\Sconce"), 0u);
  // The translation file's third line names a key the library does not hold, and it must not
  // create a record.
  EXPECT_EQ(ov_file_seek(file, u"Nowhere"), 0u);
  CloseHandle(file);
}

}  // namespace
