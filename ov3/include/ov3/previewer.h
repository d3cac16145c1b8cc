#pragma once
// The material previewer: a cube and a sphere carrying the material, two blue balls, a floor disc
// and one light under a fixed camera, rendered by a small ray tracer of its own. The pixels are
// classified once; afterwards only the pixels on the material objects are shaded again.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_MATERIAL;

// A cached preview picture of the dialogs.
struct _OV3_PREVIEW_ENTRY {
  HBITMAP bitmap;
};

struct _OV3_PREVIEW_OBJECT;

struct _OV3_PREVIEW_HIT {
  struct _OV3_PREVIEW_HIT* next;
  const struct _OV3_PREVIEW_OBJECT* object;
  float normal[3];
  float point[3];
};

// Pixel class: kind 0 plain, 1 in shadow, 2 on a material object; the colour of kinds 0 and 1.
struct _OV3_PREVIEW_PIXEL {
  BYTE kind;
  BYTE rgb[3];
};

struct _OV3_PREVIEWER {
  void* buffer;                          // owned
  int entry_count;
  struct _OV3_PREVIEW_ENTRY* entries;
  int initialised;
  int width;
  int height;
  double start[3];                       // the first pixel row's start point
  double step[2];                        // 0.7 / width, twice
  double row_step[3];                    // along a row
  double column_step[3];                 // from one row's start to the next
  struct _OV3_PREVIEW_PIXEL* pixels;     // width x height
  struct _OV3_PREVIEW_HIT* hits;         // one per material pixel, in pixel order
  int units;                             // 2: inches when no document is given
};

struct _OV3_PREVIEW_SIZE {
  const WCHAR* label;
  double size;                           // metres
};

OV3_API int InitializePreviewer(HWND window, struct _OV3_PREVIEWER* previewer);
OV3_API int pr_get_pixel(const struct _OV3_PREVIEW_PIXEL* pixel, const struct _OV3_PREVIEW_HIT* hit,
                         struct _OV3_MATERIAL* material, BYTE* rgb);
OV3_API int ov_term_previewer(struct _OV3_PREVIEWER* previewer);
OV3_API const struct _OV3_PREVIEW_SIZE* ov_preview_size_table(struct _OV3_DOCUMENT* document,
                                                              const struct _OV3_PREVIEWER* previewer);
OV3_API int ov_material_preview_size(struct _OV3_DOCUMENT* document, const struct _OV3_MATERIAL* material,
                                     struct _OV3_PREVIEW_SIZE* out, const struct _OV3_PREVIEWER* previewer);
OV3_API const WCHAR* ov_material_preview_size_text(struct _OV3_DOCUMENT* document, const struct _OV3_MATERIAL* material,
                                                   const struct _OV3_PREVIEWER* previewer);
OV3_API int ov_set_preview_size(struct _OV3_DOCUMENT* document, const struct _OV3_MATERIAL* material,
                                const struct _OV3_PREVIEW_SIZE* entry, const struct _OV3_PREVIEWER* previewer);
OV3_API double ov_get_preview_size(void);
OV3_API int ov_fill_preview_size_combo(struct _OV3_DOCUMENT* document, HWND combo, const DWORD* flags,
                                       const struct _OV3_PREVIEWER* previewer);
// The dialogs' three previewers, released by ov_term through ov_term_dialog_previewers.
OV3_API struct _OV3_PREVIEWER* ov_dialog_previewer(int index);
OV3_API void ov_term_dialog_previewers(void);
// Set by InitializePreviewer on displays of fewer than 15 bits a pixel.
OV3_API int ov_previewer_low_colour(void);
// The background grey the previewer's rays see in a unit direction, before the display gamma.
OV3_API double ov_preview_background(const double direction[3]);
