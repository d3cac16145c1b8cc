#pragma once
// A document's environment as hosts exchange it: clouds, the angular-map mapping of light probes,
// the process-wide settings records with their text block and ".en" files, and the environment
// property sheets.
#include <stdio.h>
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_ENVIRONMENT;
struct _OV3_RAY;

// ---- Clouds -----------------------------------------------------------------------------------------
// One node of a cloud cell's list.
struct _OV3_CLOUD_CELL {
  struct _OV3_CLOUD_CELL* next;
  struct _OV3_CUMULUS* cumulus;
};

// One 3-D cloud: an ellipsoid whose density falls off from its base to its top.
struct _OV3_CUMULUS {
  struct _OV3_CUMULUS* next;
  float inverse_axes[3];  // 1/a^2, 1/b^2, 1/c^2
  float centre[3];
  float base;
};

// Cloud flags of an environment.
#define OV3_CLOUDS_3D 0x1
#define OV3_CLOUDS_SHEET 0x2
#define OV3_CLOUDS_SHEET_SOLID_HORIZON 0x4

// The clouds a new environment starts with: a sheet over 300 white cumuli of seed 900. 1.
OV3_API int ov_set_default_clouds(struct _OV3_ENVIRONMENT* environment);
// 1 when the document's flags and daylight ask for clouds.
OV3_API int ov_clouds_on(struct _OV3_DOCUMENT* document);
// Places the environment's 3-D clouds from its seed and sorts them into the 32 x 32 grid; 0 when
// clouds are off. Reseeds the process-wide random generator: run it before the workers start.
OV3_API int ov_init_clouds(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment);
// Coverage 0..1 of the clouds along the ray and their colour; 0 with the colour untouched when off.
OV3_API double ov_cloud_color(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                              const struct _OV3_RAY* ray, float color[3]);
// Empties the cell lists. 1.
OV3_API int ov_free_cloud_cells(struct _OV3_ENVIRONMENT* environment);
// Empties the cell lists and frees the 3-D clouds (with the document). 1.
OV3_API int ov_free_clouds(struct _OV3_ENVIRONMENT* environment);

// ---- Angular maps (light probes) ------------------------------------------------------------------
// The direction that lands on pixel (x, y) of an angular map; the image centre looks along -y.
// 0, with nothing written, outside the image circle.
OV3_API int ov_hdri_pixels_to_vector(float x, float width, float y, float height, double direction[3],
                                     float* azimuth, float* altitude);
// The pixel of an angular map a direction lands on. 1.
OV3_API int ov_hdri_vector_to_pixels(const double direction[3], float width, float height, float* x, float* y);

// ---- Settings records -------------------------------------------------------------------------------
#define OV3_ENV_FILENAME_CHARS 262

struct _OV3_ENV_SETTINGS {
  int FLAGS;
  int editing_reflected;
  double GP_HEIGHT;
  WCHAR* GP_MATERIAL;  // core allocator; owned by this record
  WCHAR* GP_LIBRARY;
  int MODE;
  float COLOR0[3];
  float COLOR1[3];
  float COLOR2[3];
  double ANGLE0;
  double ANGLE1;
  double ANGLE2;
  int FOG_TYPE;
  float FOG_COLOR[3];
  float shown_fog_color[3];
  double FOG_DISTANCE;
  float FOG_STRENGTH;
  int CLOUD_FLAGS;
  int CU_NUMBER;
  double CU_SCALE[3];
  double CI_SCALE[3];
  float CU_COLOR[3];
  float CI_COLOR[3];
  float CLOUD_ROTATION;
  float CLOUD_OFFSET[3];
  float CU_SCALE_V;
  float CI_HORIZON;
  float CI_DENSITY;
  float CI_TRANSPARENCY;
  int CLOUD_SEED;
  double view_azimuth;
  double view_altitude;
  double view_horizontal_fov;
  double view_vertical_fov;
  int picked_color_index;
  int picked_color_control;
  WNDPROC swatch_procedure;
  struct _OV3_DOCUMENT* document;
};

struct _OV3_ENV_IMAGE {
  WCHAR IMAGE_FILENAME[OV3_ENV_FILENAME_CHARS];
  int MASK_TYPE;
  int MASK_FLAGS;
  float MASK_COLOR[3];
  float MASK_RANGE;
  float MASK_BLUR;
  int mask_color_bytes[3];
  int mask_range_byte;
  int IMAGE_PROJECTION;
  int IMAGE_FIT_VP;
  int IMAGE_TILE_MODE;  // 0 none, 1 repeat, 2 mirror
  float IMAGE_OPACITY;
  int editing_reflected;
  int canvas_height;
  int canvas_width;
  int planar[4];  // offset x x 2048, offset y x 1536, scale y x 1536, scale x x 2048
  float IMAGE_PLANAR_SCALE[2];
  float IMAGE_PLANAR_OFFSET[2];
  double cylindrical_view[4];
  double IMAGE_CYLINDRICAL_ANGLES[4];
  double spherical_view[4];
  double IMAGE_SPHERICAL_ANGLES[4];
  struct _OV3_DOCUMENT* document;
};

// 1 after the last get_environment_info had the host's view.
OV3_API int ov_env_view_known;
// Set by an environment page that changed the settings so that the sheet's pages must be made again
// (a file was loaded); the sheet clears it.
OV3_API int ov_env_rebuild_request;
// Set while a sheet of one page runs: the main page hides its feature switches and file buttons.
OV3_API int ov_env_single_page;

OV3_API struct _OV3_ENV_SETTINGS* get_global_env_ptrs(struct _OV3_ENV_IMAGE** image);
OV3_API int get_environment_info(struct _OV3_DOCUMENT* document);
OV3_API int get_reflected_environment_info(struct _OV3_DOCUMENT* document);
OV3_API int store_environment_info(struct _OV3_DOCUMENT* document);
OV3_API int store_reflected_environment_info(struct _OV3_DOCUMENT* document);
// The settings' background, gradient, image and cloud fields into one environment record; its
// prepared state (cloud cells, bitmap, mask) is left as it is. 1.
OV3_API int ov_environment_from_settings(const struct _OV3_ENV_SETTINGS* settings, const struct _OV3_ENV_IMAGE* image,
                                         struct _OV3_ENVIRONMENT* environment);
OV3_API int ov_store_environment_info(const struct _OV3_ENV_SETTINGS* settings, const struct _OV3_ENV_IMAGE* image,
                                      struct _OV3_DOCUMENT* document);
// Frees the strings the process-wide settings own. 1.
OV3_API int ov_free_environment_settings(void);

// ---- The "#OV3 ENVIRONMENT" block and ".en" files -------------------------------------------------
OV3_API int ov_read_environment_block(FILE* stream, int show_wait_cursor);
// 1, or 0 when the stream reported a failed write.
OV3_API int ov_write_environment_block(FILE* stream);
OV3_API int read_environment_config_info(FILE* stream, struct _OV3_DOCUMENT* document);
OV3_API int ov_read_environment_config_info(FILE* stream, struct _OV3_DOCUMENT* document);
OV3_API int save_environment_config_info(FILE* stream, struct _OV3_DOCUMENT* document);
OV3_API int ov_load_environment_file(HWND parent);
OV3_API int ov_save_environment_file(HWND parent);

// ---- Sheets -----------------------------------------------------------------------------------------
OV3_API INT_PTR ov_environment_ex(HWND parent, struct _OV3_DOCUMENT* document, int variant);
OV3_API INT_PTR ov_environment(HWND parent, struct _OV3_DOCUMENT* document);
OV3_API INT_PTR ov_reflected_environment(HWND parent, struct _OV3_DOCUMENT* document);
OV3_API INT_PTR ov_local_reflected_environment(HWND parent, struct _OV3_DOCUMENT* document);
