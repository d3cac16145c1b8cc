#pragma once
// Lighting libraries (".llib", root "LIGHTING"): each record's data is an 80-byte luminaire block
// with its texts as string chunks and, for a goniometric fixture, a distribution block of
// 24 + 4 x (V + (V + 1) x H) bytes, which radiosity solution files use too.
#include <windows.h>

#include <cstdint>

#include "ov3/api.h"
#include "ov3/light.h"

#define OV3_LUMINAIRE_BLOCK 80
#define OV3_LUMINAIRE_UPSIDE_DOWN 0x1
#define OV3_LUMINAIRE_AIMED 0x2
// Counts of a stored distribution beyond these are refused before anything is sized by them.
#define OV3_GONIOMETRY_MAX_ANGLES 100000

struct _OV3_LUMINAIRE {
  int32_t flags;
  WCHAR* model;             // owned texts; empty when not stored
  WCHAR* image;
  WCHAR* material;
  WCHAR* material_library;
  float scale;              // 1.0 when stored as 0
  float factors[2];         // carried for the dialogs (1.0 when stored as 0)
  char kind;                // 'G': goniometric, with a distribution
  char second_kind;
  double light_offset[3];   // where the light sits inside the fixture
  float sizes[2];
  float color_temperature;  // kelvin, 5000 when stored as 0
  struct _OV3_GONIOMETRY* distribution;  // not freed with the luminaire
  WCHAR* key;               // the builder's key when it writes; not stored
  WCHAR* library;           // the library a dialog chose it from, while the dialog holds it; not stored
};

// Radiosity-file buffers: append (offset where the data begin, 0 on failure), write at an offset
// (the offset, 0 on failure), read at an offset or, for a negative one, at the current position.
OV3_API int ov_radfile_append(HANDLE file, const void* data, int size);
OV3_API int ov_radfile_write_at(HANDLE file, int offset, const void* data, int size);
OV3_API int ov_radfile_read_at(HANDLE file, int offset, void* buffer, int size);

OV3_API DWORD ov_write_goniometry(HANDLE file, const struct _OV3_GONIOMETRY* distribution);
// A new distribution, or null when the block's counts do not fit the file or a cap.
OV3_API struct _OV3_GONIOMETRY* ov_read_goniometry(HANDLE file, DWORD offset);

OV3_API HANDLE ov_lightfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition);
// The record's offset, -1 on failure.
OV3_API int ov_lightfile_add_record(HANDLE file, const WCHAR* key, struct _OV3_LUMINAIRE* luminaire);
OV3_API struct _OV3_LUMINAIRE* ov_lightfile_read_record(HANDLE file, const WCHAR* key);
OV3_API struct _OV3_LUMINAIRE* ov_lightfile_read_lum(const WCHAR* library, const WCHAR* key);
OV3_API HANDLE ov_lightlib_open(const WCHAR* library);
OV3_API HANDLE ov_lightlib_open_write(const WCHAR* library);
OV3_API struct _OV3_LUMINAIRE* ov_load_luminaire_from_library(const WCHAR* key, const WCHAR* library);
OV3_API int ov_save_luminaire(const WCHAR* key, const WCHAR* library, struct _OV3_LUMINAIRE* luminaire);
OV3_API int ov_pack_lightlib(HWND window, const WCHAR* path);
OV3_API int ov_free_luminaire(struct _OV3_LUMINAIRE* luminaire);
OV3_API int ov_translate_light_record(HANDLE source, HANDLE target, const WCHAR* old_key, const WCHAR* new_key);
OV3_API int ov_write_luminaire_record(HANDLE file, DWORD record, void* luminaire);
OV3_API void* ov_read_luminaire_record(HANDLE file, DWORD data_offset);
