// The "#OV3 SUNSKY" settings block: the sun and sky exchange record as KEY=value lines, in settings
// files of the hosts and in ".su" files of their own.
#include "core/core_state.h"
#include "dialogs/settings_text.h"
#include "ov3/settings_lines.h"
#include "ov3/strings.h"
#include "ov3/sunsky_data.h"
#include "ov3/sys_calls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <win32/commdlg.h>
#include <win32/files.h>
#include <win32/text.h>

// The layout hosts copy: ten routine pointers of 8 bytes close the record.
static_assert(sizeof(_OV3_SUNSKY_DATA) == 448 + 10 * sizeof(FARPROC));

namespace {

// The one record that the block's writer and reader and the sheet's pages share through
// ov_sunsky_working_copy. Changes take effect in it at once.
_OV3_SUNSKY_DATA g_working;

constexpr int kFileTypeText = 5940;
constexpr int kSaveTitle = 5941;
constexpr int kLoadTitle = 5942;

using ov_settings_text::BusyCursor;
using ov_settings_text::Tokens;
using ov_settings_text::truncated;

// The three readers store a value only when the line has one. Without a token the field keeps its
// value and the result is false.
bool read_double(Tokens& t, double* field) {
  WCHAR* token = t.next();
  if (token) *field = u16tod(token, nullptr);
  return token != nullptr;
}
bool read_float(Tokens& t, float* field) {
  WCHAR* token = t.next();
  if (token) *field = static_cast<float>(u16tod(token, nullptr));
  return token != nullptr;
}
// Read as a floating number first, so "90.7" gives 90 and a number too large for the field stops
// at its limit.
bool read_int(Tokens& t, int32_t* field) {
  WCHAR* token = t.next();
  if (token) *field = truncated(u16tod(token, nullptr));
  return token != nullptr;
}

BOOL choose_file(HWND owner, bool save, WCHAR* name, DWORD capacity) {
  return ov_settings_text::choose_settings_file(owner, save, name, capacity, u"su", kFileTypeText,
                                                save ? kSaveTitle : kLoadTitle);
}

}  // namespace

// Cuts the line in place, so the text must be writable and is not whole afterwards. Returns 0 only
// when a known key lacks a value; blank lines and unknown keys give 1 and change nothing.
OV3_API int ov_parse_sunsky_line(WCHAR* line, _OV3_SUNSKY_DATA* data) {
  _OV3_SUNSKY_DATA& d = *data;
  Tokens t(line);
  const WCHAR* key = t.next();
  if (!key) return 1;
  struct DoubleKey {
    const char16_t* key;
    double* field;
  } doubles[] = {{u"NORTH", &d.NORTH},         {u"CLOUDINESS", &d.CLOUDINESS}, {u"LATITUDE", &d.LATITUDE},
                 {u"LONGITUDE", &d.LONGITUDE}, {u"AZIMUTH", &d.AZIMUTH},       {u"ALTITUDE", &d.ALTITUDE}};
  struct FloatKey {
    const char16_t* key;
    float* field;
  } floats[] = {{u"SUN CT0", &d.SUN_CT0},   {u"SUN CT1", &d.SUN_CT1},           {u"SKY CT0", &d.SKY_CT0},
                {u"SKY CT1", &d.SKY_CT1},   {u"CLOUDY CT", &d.CLOUDY_CT},       {u"SUN INTENSITY", &d.SUN_INTENSITY},
                {u"SKY INTENSITY", &d.SKY_INTENSITY}};
  struct IntKey {
    const char16_t* key;
    int32_t* field;
  } ints[] = {{u"FLAGS", &d.FLAGS}, {u"TIME ZONE", &d.TIME_ZONE}, {u"DST", &d.DST}, {u"DATE", &d.DATE}, {u"TIME", &d.TIME}};
  // Keys are compared whole and with their spaces, since a space does not separate fields: "SUN
  // CT0=5500" splits into "SUN CT0" and "5500".
  for (auto& k : doubles)
    if (u16cmp(key, k.key) == 0) return read_double(t, k.field);
  for (auto& k : floats)
    if (u16cmp(key, k.key) == 0) return read_float(t, k.field);
  for (auto& k : ints)
    if (u16cmp(key, k.key) == 0) return read_int(t, k.field);
  // The second letter tells the two keys apart, U in SUN and K in SKY. If the line ends early, the
  // numbers read so far are already stored.
  if (u16cmp(key, u"SUN RGB") == 0 || u16cmp(key, u"SKY RGB") == 0)
    return ov_settings_text::read_numbers(t, key[1] == u'U' ? d.SUN_RGB : d.SKY_RGB, 3);
  if (u16cmp(key, u"PLACE") == 0) {
    WCHAR* token = t.next();
    if (!token) return 0;
    // A longer name is cut to fit and always closed with a zero.
    lstrcpynW(d.PLACE, token, OV3_SUNSKY_PLACE_CHARS);
  }
  return 1;
}

OV3_API _OV3_SUNSKY_DATA* ov_sunsky_working_copy(void) { return &g_working; }

// Each line feed comes before its line, so the block ends right after "#END" with no line feed of
// its own. The key names must match those in ov_parse_sunsky_line, or the values are skipped on
// reading.
OV3_API int ov_write_sunsky_block(FILE* stream) {
  BusyCursor busy;
  const _OV3_SUNSKY_DATA& d = g_working;
  WCHAR place[OV3_SUNSKY_PLACE_CHARS];
  // The bounded copy closes the text with a zero, even if the record's own field is filled to its
  // last character.
  lstrcpynW(place, d.PLACE, OV3_SUNSKY_PLACE_CHARS);
  // A failed write shows in the stream's error flag, which the file saver reads.
  u16fprintf(stream, u"#OV3 SUNSKY");
  u16fprintf(stream, u"\nFLAGS=%i", d.FLAGS);
  u16fprintf(stream, u"\nNORTH=%f", d.NORTH);
  u16fprintf(stream, u"\nCLOUDINESS=%f", d.CLOUDINESS);
  u16fprintf(stream, u"\nLATITUDE=%f", d.LATITUDE);
  u16fprintf(stream, u"\nLONGITUDE=%f", d.LONGITUDE);
  u16fprintf(stream, u"\nTIME ZONE=%i", d.TIME_ZONE);
  u16fprintf(stream, u"\nPLACE=%s", place);
  u16fprintf(stream, u"\nDST=%i", d.DST);
  u16fprintf(stream, u"\nDATE=%i", d.DATE);
  u16fprintf(stream, u"\nTIME=%i", d.TIME);
  // The tabs between the numbers are separators for the field splitter, which reads them back as
  // three tokens.
  u16fprintf(stream, u"\nSUN RGB=%f\t%f\t%f", d.SUN_RGB[0], d.SUN_RGB[1], d.SUN_RGB[2]);
  u16fprintf(stream, u"\nSKY RGB=%f\t%f\t%f", d.SKY_RGB[0], d.SKY_RGB[1], d.SKY_RGB[2]);
  u16fprintf(stream, u"\nSUN CT0=%f", d.SUN_CT0);
  u16fprintf(stream, u"\nSUN CT1=%f", d.SUN_CT1);
  u16fprintf(stream, u"\nSKY CT0=%f", d.SKY_CT0);
  u16fprintf(stream, u"\nSKY CT1=%f", d.SKY_CT1);
  u16fprintf(stream, u"\nCLOUDY CT=%f", d.CLOUDY_CT);
  u16fprintf(stream, u"\nAZIMUTH=%f", d.AZIMUTH);
  u16fprintf(stream, u"\nALTITUDE=%f", d.ALTITUDE);
  u16fprintf(stream, u"\nSUN INTENSITY=%f", d.SUN_INTENSITY);
  u16fprintf(stream, u"\nSKY INTENSITY=%f", d.SKY_INTENSITY);
  u16fprintf(stream, u"\n#END");
  return 1;
}

// Reads up to "#END" or the end of the stream and gives 1 for both. Keys that do not occur leave
// their fields as they were, and the results of single lines are not passed on.
OV3_API int ov_parse_sunsky_block(FILE* stream) {
  BusyCursor busy;
  WCHAR line[512];
  while (u16fgets(line, 512, stream)) {
    if (u16ncmp(line, u"#END", 4) == 0) break;
    ov_parse_sunsky_line(line, &g_working);
  }
  return 1;
}

OV3_API int ov_save_sunsky_file(HWND owner) {
  WCHAR name[260] = {};
  if (!choose_file(owner, true, name, 260)) return 0;
  FILE* f = ov_open_file(name, u"wb");
  if (!f) return 0;
  ov_write_sunsky_block(f);
  // Buffered text may fail only when it is flushed, so the flush comes before the error flag is
  // read. Both must happen before fclose, after which the stream can no longer be asked.
  const bool written = fflush(f) == 0 && !ferror(f);
  const bool closed = fclose(f) == 0;
  return written && closed ? 1 : 0;
}

OV3_API int ov_load_sunsky_file(HWND owner) {
  WCHAR name[260] = {};
  if (!choose_file(owner, false, name, 260)) return 0;
  FILE* f = ov_open_file(name, u"rb");
  if (!f) return 0;
  WCHAR first[256];
  // Only the 11 characters of the header count, so the line ending after them does not matter. An
  // empty file or another header leaves the working copy untouched.
  const bool header = u16fgets(first, 256, f) && u16ncmp(first, u"#OV3 SUNSKY", 11) == 0;
  if (header) ov_parse_sunsky_block(f);
  fclose(f);
  return header ? 1 : 0;
}
