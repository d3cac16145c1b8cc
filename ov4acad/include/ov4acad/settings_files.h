#pragma once
// Settings files: a drawing's render settings, layer and colour materials, lights with their zones,
// plant instances, environment, exposure and sun and sky as small UTF-16 text blocks ("#OV3 ..."
// header, lines, "#END"), one block per file, or all seven one after another in a scheme file.
// The readers apply what they read to the current drawing and render document through host
// requests; the writers take what they write from there.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#ifndef OV4_API
#define OV4_API extern "C" __attribute__((visibility("default")))
#endif

struct _OV3_DOCUMENT;
struct ac_light_context;
struct ac_plant_instance;
struct ac_settings_layer;
struct ac_zone;
struct ac_zone_list;

// Section bits of a scheme file, in the file's order of sections.
enum : int {
  AC_SCHEME_MATERIALS = 1,
  AC_SCHEME_LIGHTS = 2,
  AC_SCHEME_PLANTS = 4,
  AC_SCHEME_SUNSKY = 8,
  AC_SCHEME_ENVIRONMENT = 16,
  AC_SCHEME_RENDER = 32,
  AC_SCHEME_EXPOSURE = 64,
  AC_SCHEME_ALL = 127,
};

// ---- The text layer -----------------------------------------------------------------------------
namespace ov4 {

// One line of a block, read in pieces of at most 511 units; false at the end of the file.
constexpr int kSettingsLineUnits = 512;
bool read_settings_line(FILE* file, WCHAR* line);
// The line starts with "#END".
bool is_block_end(const WCHAR* line);

// The fields of one line: split at TAB and LF (and "=" for key=value blocks); runs of separators
// count as one, so there are no empty fields. The line is cut up in place.
class SettingsFields {
 public:
  SettingsFields(WCHAR* line, bool split_at_equals) : at_(line), equals_(split_at_equals) {}
  WCHAR* next();

 private:
  bool separator(WCHAR c) const { return c == u'\t' || c == u'\n' || (equals_ && c == u'='); }
  WCHAR* at_;
  bool equals_;
};

// A field's number as the C library reads it; an integer field takes it truncated toward zero.
double settings_number(const WCHAR* field);
int32_t settings_integer(const WCHAR* field);

// A pick of a settings file: the filter text's string id (the save dialog may have a text of its
// own), the block's extension (without the dot), the dialog titles' string ids.
struct SettingsPicker {
  int filter_id;
  const WCHAR* save_filter_text;  // the save dialog's filter text when not null
  const WCHAR* extension;
  int open_title;
  int save_title;
};
// The open or save dialog; the chosen path, rebuilt with the picker's extension, in path (256
// units). 0 when cancelled.
int pick_settings_file(HWND owner, const SettingsPicker& picker, bool save, WCHAR* path);
// Puts ".extension" in place of the path's own extension (or after its name); path holds capacity
// units.
void force_settings_extension(WCHAR* path, int capacity, const WCHAR* extension);
// The first line of the file starts with the header's first `length` units.
bool settings_header_matches(FILE* file, const WCHAR* header, int length);

// The mark set before a scheme's LIGHTS section is read or written: the first lights reader or
// writer after it reads the drawing's lighting zones again and clears it.
int& zone_refresh_mark();
// The section mask of the scheme dialog (all seven at start); the batch runner sets it too.
int& scheme_section_mask();

struct HostParts;
// Puts the RENDER block's pick-and-load and pick-and-save and its reader and writer, the scheme
// reader and writer of the scripting functions and the scheme load of the control window's menu
// into the table of later parts.
void install_settings_files(HostParts& parts);

}  // namespace ov4

// Skips past the next line that starts with "#END": 1, or 0 when the file ends first.
OV4_API int ac_skip_block(FILE* file);

// ---- Blocks -------------------------------------------------------------------------------------
// Readers take the file after the block's header line and read up to and including its "#END";
// writers write the header, the body and "#END" (no line end after it). 1 unless said otherwise.
// RENDER: the module's ray-trace settings record.
OV4_API int ac_read_render_block(FILE* file);
OV4_API int ac_write_render_block(FILE* file);
// MATERIALS: the drawing's layers and colour table; the parse and the formatter work on a layer list
// the caller holds (parse: 0 without reading when the list is empty).
OV4_API int ac_read_materials_block(FILE* file);
OV4_API int ac_write_materials_block(FILE* file);
OV4_API int ac_parse_materials_block(FILE* file, ac_settings_layer* layers);
OV4_API int ac_format_materials_block(FILE* file, ac_settings_layer* layers);
// LIGHTS: the sun switch, every light by its handle, the zone factors. The reader answers 0 when
// the first line has no field.
OV4_API int ac_read_lights_block(FILE* file);
OV4_API int ac_write_lights_block(FILE* file);
// PLANTS: every plant instance by its handle.
OV4_API int ac_read_plants_block(FILE* file);
OV4_API int ac_write_plants_block(FILE* file);
// EXPOSURE into the document's ray-trace view: 0 when the view's tone operator is locked (the
// block skipped).
OV4_API int ac_read_exposure_block(FILE* file, _OV3_DOCUMENT* doc);

// Look-ups of the appliers.
OV4_API ac_light_context* ac_find_light_node(ac_light_context* first, const char* handle);
OV4_API ac_zone* ac_find_zone(ac_zone_list* list, int number);
OV4_API ac_plant_instance* ac_find_plant_by_handle(ac_plant_instance* first, const WCHAR* handle);

// Pick-and-load and pick-and-save of one block: the dialog's result, 0 when cancelled or when the
// chosen file does not start with the block's header.
OV4_API int ac_open_render_file(HWND owner);
OV4_API int ac_save_render_file(HWND owner);
OV4_API int ac_open_materials_file(HWND owner);
OV4_API int ac_save_materials_file(HWND owner);
OV4_API int ac_open_lights_file(HWND owner);
OV4_API int ac_save_lights_file(HWND owner);
OV4_API int ac_open_plants_file(HWND owner);
OV4_API int ac_save_plants_file(HWND owner);

// ---- Scheme files -------------------------------------------------------------------------------
// Reads the sections in the mask and skips the others: 1 when all seven were applied or skipped; 0
// when a skipped section has no "#END" or a selected one is missing (the sections before it stay
// applied).
OV4_API int ac_read_scheme(FILE* file, int mask);
// All seven sections (1); the first four (MATERIALS, LIGHTS, PLANTS, ENVIRONMENT) for the scripting
// function (1).
OV4_API int ac_write_scheme(FILE* file);
OV4_API int ac_write_scheme_blocks(FILE* file);
// The save dialog, then the seven sections; 0 when cancelled or the file cannot be made.
OV4_API int ac_save_scheme_file(HWND owner);
// The open dialog, then the load with the section dialog; 0 when cancelled.
OV4_API int ac_open_scheme_file(HWND owner);
// Forces ".sc" on the path (in place, 260 units) and reads the file with the mask chosen in the
// section dialog (ask) or the mask last chosen; 0 when it cannot be opened or the dialog is cancelled.
OV4_API int ac_load_scheme_file_ex(HWND owner, WCHAR* path, int ask);
OV4_API int ac_load_scheme_file(WCHAR* path, int mask);
// Dialog 184: the seven sections as check boxes on the kept mask; 1 on OK, 0 on Cancel.
OV4_API int ac_choose_scheme_sections(HWND owner);
OV4_API INT_PTR CALLBACK ac_scheme_sections_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
