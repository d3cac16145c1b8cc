// The "#OV3 ENVIRONMENT" settings block: the two process-wide environment records as KEY=value lines,
// in settings files of the hosts and in ".en" files of their own.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/settings_text.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/memory.h"
#include "ov3/settings_lines.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"

#include <win32/files.h>
#include <win32/text.h>

namespace {

// Keeps one process-wide settings record and one image record, and moves them to and from a text
// block of KEY=value lines that ends with "#END". Reading takes the lines one by one and looks
// each key up in tables of field addresses; writing prints the same keys from the records. The
// document variants wrap these two: after a read they call store_environment_info, and before a
// write they call get_environment_info, because the block functions know nothing but the shared
// records. The file variants ask for a name and work on the shared records alone, without touching
// a document.
_OV3_ENV_SETTINGS g_settings;
_OV3_ENV_IMAGE g_image;

constexpr int kLoadTitle = 2016;
constexpr int kSaveTitle = 2017;
constexpr int kFileTypeText = 2018;
constexpr int kLineChars = 512;

using ov_settings_text::read_numbers;
using ov_settings_text::Tokens;

// A string field keeps its own copy: the one it replaces is released.
void replace_string(WCHAR** field, const WCHAR* text) {
  // The copy is made before the old string is released, so text may point into the old string, and
  // a failed copy leaves the field as it was.
  WCHAR* copy = ov_dupestring(text);
  if (!copy) return;
  ov_free(*field);
  *field = copy;
}

}  // namespace

// Takes one line apart and stores its values in the caller's records. A key such as "FOG TYPE"
// holds a space, so the tokens have to break at the equals sign and the tabs but not at spaces. An
// empty line or an unknown key changes nothing. The tables hold addresses inside the caller's
// records, which is why they are built anew on each call.
OV3_API void ov_parse_environment_line(WCHAR* line, _OV3_ENV_SETTINGS* settings, _OV3_ENV_IMAGE* image) {
  _OV3_ENV_SETTINGS& s = *settings;
  _OV3_ENV_IMAGE& m = *image;
  Tokens t(line);
  const WCHAR* key = t.next();
  if (!key) return;
  struct IntKey {
    const char16_t* key;
    int* field;
  } ints[] = {{u"FLAGS", &s.FLAGS},
              {u"MODE", &s.MODE},
              {u"FOG TYPE", &s.FOG_TYPE},
              {u"CLOUD FLAGS", &s.CLOUD_FLAGS},
              {u"CU NUMBER", &s.CU_NUMBER},
              {u"CLOUD SEED", &s.CLOUD_SEED},
              {u"IMAGE PROJECTION", &m.IMAGE_PROJECTION},
              {u"IMAGE TILE MODE", &m.IMAGE_TILE_MODE},
              {u"IMAGE FIT VP", &m.IMAGE_FIT_VP},
              {u"MASK TYPE", &m.MASK_TYPE},
              {u"MASK FLAGS", &m.MASK_FLAGS}};
  // The count is how many numbers the key takes, and it must not exceed the size of the array
  // behind the field: 3 for a colour, 2 for a planar scale, 1 for a single value.
  struct FloatKey {
    const char16_t* key;
    float* field;
    int count;
  } floats[] = {{u"COLOR0", s.COLOR0, 3},
                {u"COLOR1", s.COLOR1, 3},
                {u"COLOR2", s.COLOR2, 3},
                {u"FOG COLOR", s.FOG_COLOR, 3},
                {u"FOG STRENGTH", &s.FOG_STRENGTH, 1},
                {u"CU COLOR", s.CU_COLOR, 3},
                {u"CI COLOR", s.CI_COLOR, 3},
                {u"CI DENSITY", &s.CI_DENSITY, 1},
                {u"CI TRANSPARENCY", &s.CI_TRANSPARENCY, 1},
                {u"CI HORIZON", &s.CI_HORIZON, 1},
                {u"CU SCALE V", &s.CU_SCALE_V, 1},
                {u"CLOUD ROTATION", &s.CLOUD_ROTATION, 1},
                {u"CLOUD_OFFSET", s.CLOUD_OFFSET, 3},
                {u"IMAGE OPACITY", &m.IMAGE_OPACITY, 1},
                {u"IMAGE PLANAR SCALE", m.IMAGE_PLANAR_SCALE, 2},
                {u"IMAGE PLANAR OFFSET", m.IMAGE_PLANAR_OFFSET, 2},
                {u"MASK COLOR", m.MASK_COLOR, 3},
                {u"MASK RANGE", &m.MASK_RANGE, 1},
                {u"MASK BLUR", &m.MASK_BLUR, 1}};
  struct DoubleKey {
    const char16_t* key;
    double* field;
    int count;
  } doubles[] = {{u"ANGLE0", &s.ANGLE0, 1},
                 {u"ANGLE1", &s.ANGLE1, 1},
                 {u"ANGLE2", &s.ANGLE2, 1},
                 {u"FOG DISTANCE", &s.FOG_DISTANCE, 1},
                 {u"GP HEIGHT", &s.GP_HEIGHT, 1},
                 {u"CU SCALE", s.CU_SCALE, 3},
                 {u"CI SCALE", s.CI_SCALE, 3},
                 {u"IMAGE SPHERICAL ANGLES", m.IMAGE_SPHERICAL_ANGLES, 4},
                 {u"IMAGE CYLINDRICAL ANGLES", m.IMAGE_CYLINDRICAL_ANGLES, 4}};
  // The three tables are searched one after another and the first match returns, so a key belongs
  // in one table, the one with its field's type.
  for (auto& k : ints)
    if (u16cmp(key, k.key) == 0) {
      read_numbers(t, k.field, 1);
      // The count is brought into 0 to OV3_CU_NUMBER_MAX right after it is read, so a line with -3
      // leaves 0 in the record.
      if (k.field == &s.CU_NUMBER) s.CU_NUMBER = std::clamp(s.CU_NUMBER, 0, OV3_CU_NUMBER_MAX);
      return;
    }
  for (auto& k : floats)
    if (u16cmp(key, k.key) == 0) {
      read_numbers(t, k.field, k.count);
      return;
    }
  for (auto& k : doubles)
    if (u16cmp(key, k.key) == 0) {
      read_numbers(t, k.field, k.count);
      return;
    }
  if (u16cmp(key, u"GP MATERIAL") == 0 || u16cmp(key, u"GP LIBRARY") == 0) {
    // The character at index 3 tells the two keys apart: "GP MATERIAL" has M there and "GP
    // LIBRARY" has L. Without a value the field keeps its string.
    if (const WCHAR* token = t.next()) replace_string(key[3] == u'M' ? &s.GP_MATERIAL : &s.GP_LIBRARY, token);
    return;
  }
  // The name lives in an array inside the record, so unlike the two GP strings it is copied in
  // place and has nothing to release.
  if (u16cmp(key, u"IMAGE FILENAME") == 0) {
    if (const WCHAR* token = t.next()) lstrcpynW(m.IMAGE_FILENAME, token, OV3_ENV_FILENAME_CHARS);  // 261 characters and the end
  }
}

// The pointers lead to the shared records themselves, so a change through them is seen by the next
// write. The image argument may be null when the caller needs the settings alone.
OV3_API _OV3_ENV_SETTINGS* get_global_env_ptrs(_OV3_ENV_IMAGE** image) {
  if (image) *image = &g_image;
  return &g_settings;
}

OV3_API int ov_free_environment_settings(void) {
  ov_free(g_settings.GP_MATERIAL);
  ov_free(g_settings.GP_LIBRARY);
  // The pointers are cleared because the records live on: the writer tests them for null, and the
  // next replace_string hands the old value to ov_free.
  g_settings.GP_MATERIAL = nullptr;
  g_settings.GP_LIBRARY = nullptr;
  return 1;
}

// Expects the stream to stand after the "#OV3 ENVIRONMENT" line. A key that the block lacks keeps
// the value it had before. Reading stops behind "#END", so a host can go on with the rest of its
// own settings file, or at the end of the stream; both give 1.
OV3_API int ov_read_environment_block(FILE* stream, int show_wait_cursor) {
  ov_settings_text::BusyCursor busy(show_wait_cursor != 0);
  WCHAR line[kLineChars];
  while (u16fgets(line, kLineChars, stream)) {
    // Four characters are compared because the line still carries its line break.
    if (u16ncmp(line, u"#END", 4) == 0) break;
    ov_parse_environment_line(line, &g_settings, &g_image);
  }
  return 1;
}

// Each key must be spelt as in the tables of ov_parse_environment_line, and several numbers are
// parted by tabs. The line break comes before each line and not after it, so the block ends right
// after "#END" and whoever writes on has to begin with a break.
OV3_API int ov_write_environment_block(FILE* stream) {
  ov_settings_text::BusyCursor busy;
  const _OV3_ENV_SETTINGS& s = g_settings;
  const _OV3_ENV_IMAGE& m = g_image;
  WCHAR file[OV3_ENV_FILENAME_CHARS];
  lstrcpynW(file, m.IMAGE_FILENAME, OV3_ENV_FILENAME_CHARS);
  u16fprintf(stream, u"#OV3 ENVIRONMENT");
  u16fprintf(stream, u"\nFLAGS=%i", s.FLAGS);
  u16fprintf(stream, u"\nMODE=%i", s.MODE);
  u16fprintf(stream, u"\nCOLOR0=%f\t%f\t%f", s.COLOR0[0], s.COLOR0[1], s.COLOR0[2]);
  u16fprintf(stream, u"\nCOLOR1=%f\t%f\t%f", s.COLOR1[0], s.COLOR1[1], s.COLOR1[2]);
  u16fprintf(stream, u"\nCOLOR2=%f\t%f\t%f", s.COLOR2[0], s.COLOR2[1], s.COLOR2[2]);
  u16fprintf(stream, u"\nANGLE0=%f", s.ANGLE0);
  u16fprintf(stream, u"\nANGLE1=%f", s.ANGLE1);
  u16fprintf(stream, u"\nANGLE2=%f", s.ANGLE2);
  u16fprintf(stream, u"\nFOG TYPE=%i", s.FOG_TYPE);
  u16fprintf(stream, u"\nFOG COLOR=%f\t%f\t%f", s.FOG_COLOR[0], s.FOG_COLOR[1], s.FOG_COLOR[2]);
  u16fprintf(stream, u"\nFOG DISTANCE=%f", s.FOG_DISTANCE);
  u16fprintf(stream, u"\nFOG STRENGTH=%f", s.FOG_STRENGTH);
  u16fprintf(stream, u"\nGP HEIGHT=%f", s.GP_HEIGHT);
  // A null string has nothing to print, so its line is left out, and a later read then leaves that
  // field alone.
  if (s.GP_MATERIAL) u16fprintf(stream, u"\nGP MATERIAL=%s", s.GP_MATERIAL);
  if (s.GP_LIBRARY) u16fprintf(stream, u"\nGP LIBRARY=%s", s.GP_LIBRARY);
  u16fprintf(stream, u"\nCLOUD FLAGS=%i", s.CLOUD_FLAGS);
  u16fprintf(stream, u"\nCU COLOR=%f\t%f\t%f", s.CU_COLOR[0], s.CU_COLOR[1], s.CU_COLOR[2]);
  u16fprintf(stream, u"\nCI COLOR=%f\t%f\t%f", s.CI_COLOR[0], s.CI_COLOR[1], s.CI_COLOR[2]);
  u16fprintf(stream, u"\nCI DENSITY=%f", s.CI_DENSITY);
  u16fprintf(stream, u"\nCI TRANSPARENCY=%f", s.CI_TRANSPARENCY);
  u16fprintf(stream, u"\nCI HORIZON=%f", s.CI_HORIZON);
  u16fprintf(stream, u"\nCU NUMBER=%i", s.CU_NUMBER);
  u16fprintf(stream, u"\nCU SCALE=%f\t%f\t%f", s.CU_SCALE[0], s.CU_SCALE[1], s.CU_SCALE[2]);
  u16fprintf(stream, u"\nCI SCALE=%f\t%f\t%f", s.CI_SCALE[0], s.CI_SCALE[1], s.CI_SCALE[2]);
  u16fprintf(stream, u"\nCU SCALE V=%f", s.CU_SCALE_V);
  u16fprintf(stream, u"\nCLOUD ROTATION=%f", s.CLOUD_ROTATION);
  u16fprintf(stream, u"\nCLOUD SEED=%i", s.CLOUD_SEED);
  // This key is written with an underscore where the others have spaces; the parser's table has it
  // the same way, and the two must change together.
  u16fprintf(stream, u"\nCLOUD_OFFSET=%f\t%f\t%f", s.CLOUD_OFFSET[0], s.CLOUD_OFFSET[1], s.CLOUD_OFFSET[2]);
  u16fprintf(stream, u"\nIMAGE PROJECTION=%i", m.IMAGE_PROJECTION);
  u16fprintf(stream, u"\nIMAGE TILE MODE=%i", m.IMAGE_TILE_MODE);
  u16fprintf(stream, u"\nIMAGE FIT VP=%i", m.IMAGE_FIT_VP);
  u16fprintf(stream, u"\nIMAGE OPACITY=%f", m.IMAGE_OPACITY);
  u16fprintf(stream, u"\nIMAGE FILENAME=%s", file);
  u16fprintf(stream, u"\nIMAGE PLANAR SCALE=%f\t%f", m.IMAGE_PLANAR_SCALE[0], m.IMAGE_PLANAR_SCALE[1]);
  u16fprintf(stream, u"\nIMAGE PLANAR OFFSET=%f\t%f", m.IMAGE_PLANAR_OFFSET[0], m.IMAGE_PLANAR_OFFSET[1]);
  const double* a = m.IMAGE_SPHERICAL_ANGLES;
  u16fprintf(stream, u"\nIMAGE SPHERICAL ANGLES=%f\t%f\t%f\t%f", a[0], a[1], a[2], a[3]);
  a = m.IMAGE_CYLINDRICAL_ANGLES;
  u16fprintf(stream, u"\nIMAGE CYLINDRICAL ANGLES=%f\t%f\t%f\t%f", a[0], a[1], a[2], a[3]);
  u16fprintf(stream, u"\nMASK TYPE=%i", m.MASK_TYPE);
  u16fprintf(stream, u"\nMASK FLAGS=%i", m.MASK_FLAGS);
  u16fprintf(stream, u"\nMASK COLOR=%f\t%f\t%f", m.MASK_COLOR[0], m.MASK_COLOR[1], m.MASK_COLOR[2]);
  u16fprintf(stream, u"\nMASK RANGE=%f", m.MASK_RANGE);
  u16fprintf(stream, u"\nMASK BLUR=%f", m.MASK_BLUR);
  u16fprintf(stream, u"\n#END");
  // A failed write shows in the stream's error flag: the caller hears of it.
  return std::ferror(stream) ? 0 : 1;
}

// Reads without the wait cursor; read_environment_config_info does the same with it. The
// document's call comes second because it needs the records as the block has just filled them.
OV3_API int ov_read_environment_config_info(FILE* stream, _OV3_DOCUMENT* document) {
  ov_read_environment_block(stream, 0);
  store_environment_info(document);
  return 1;
}

OV3_API int read_environment_config_info(FILE* stream, _OV3_DOCUMENT* document) {
  ov_read_environment_block(stream, 1);
  store_environment_info(document);
  return 1;
}

OV3_API int save_environment_config_info(FILE* stream, _OV3_DOCUMENT* document) {
  // This has to come before the write, which takes its values from the shared records and is not
  // given the document.
  get_environment_info(document);
  return ov_write_environment_block(stream);
}

// Returns 1 if the file had the expected first line, and 0 if the user cancelled, the file did not
// open or it holds something else. In those cases the shared records stay untouched.
OV3_API int ov_load_environment_file(HWND parent) {
  WCHAR name[256] = {};
  if (!ov_settings_text::choose_settings_file(parent, false, name, 256, u"en", kFileTypeText, kLoadTitle)) return 0;
  FILE* f = ov_open_file(name, u"rb");
  if (!f) return 0;
  WCHAR first[256];
  // The first 11 characters, "#OV3 ENVIRO", decide. The test also uses up the header line, so the
  // block reader starts at the first key.
  const bool header = u16fgets(first, 256, f) && u16ncmp(first, u"#OV3 ENVIRONMENT", 11) == 0;
  if (header) ov_read_environment_block(f, 1);
  std::fclose(f);
  return header ? 1 : 0;
}

OV3_API int ov_save_environment_file(HWND parent) {
  WCHAR name[256] = {};
  if (!ov_settings_text::choose_settings_file(parent, true, name, 256, u"en", kFileTypeText, kSaveTitle)) return 0;
  FILE* f = ov_open_file(name, u"wb");
  if (!f) return 0;
  // Written text may still sit in the stream's buffer, so it is flushed before the result is
  // judged; a full disk can show up as late as that.
  const bool written = ov_write_environment_block(f) && std::fflush(f) == 0 && !std::ferror(f);
  // Closing stands in a statement of its own so that it also happens after a failed write. It can
  // fail too, and then the save counts as failed.
  const bool closed = std::fclose(f) == 0;
  return written && closed ? 1 : 0;
}
