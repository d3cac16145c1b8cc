#pragma once
// The render document: the whole scene as the core sees it and the state of every rendering of it.
// Hosts read and write many fields in place, so the order and widths of the fields below are part
// of the interface between the core and its hosts.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/dialogs.h"
#include "ov3/doc_free_list.h"
#include "ov3/light.h"
#include "ov3/memory.h"

struct _OV3_PRIM;
struct _OV3_RMESH;
struct _OV3_SUNSKY;
struct _OV3_VOXEL_GRID;
struct _OV3_MATERIAL_REF;
struct _OV3_BITMAP;
struct _OV3_RT_WORKER;
struct _OV3_RAD_WORKER;
struct _OV3_RAD_SHOOTER;
struct _OV3_IMAGE_BUFFER;
struct _OV3_HISTOGRAM;
struct _OV3_SCREEN_FRUSTUM;
struct _OV3_CLOUD_CELL;
struct _OV3_CUMULUS;
struct _OV3_RPC_MESH;
struct _OV3_RENDER_VIEW;

// The most 3-D clouds an environment has (the environment dialog's own limit): each is made and
// kept when the clouds are prepared, so a count read from a file is held to this.
#define OV3_CU_NUMBER_MAX 10000

// ---- One environment as the renderer sees it: settings first, then what preparation derives -----
struct _OV3_ENVIRONMENT {
  float brightness;
  int color_mode;                 // 0 sky, 1 solid colour, 2 two-colour and 3 three-colour gradient
  float color[3];                 // solid colour and top gradient colour
  float lower_color[3];
  float middle_color[3];
  double gradient_angles[3];      // top, middle, bottom elevation, radians
  float gradient_colors[9];       // prepared: top, middle, bottom
  double gradient_thresholds[3];  // prepared: sines of the gradient angles
  int image_flags;                // 0x1 fit to viewport, 0x2 tile, 0x4 mirror the tiles
  int image_projection;           // 0 planar, 1 cylindrical, 2 spherical
  WCHAR image_file[260];
  float image_opacity;
  int mask_type;
  int mask_flags;
  float mask_color[3];
  float mask_range;
  float mask_blur;
  float planar_scale[2];
  float planar_offset[2];
  float cylindrical_angles[4];    // top and bottom elevation, centre azimuth, azimuth span
  float spherical_angles[4];
  _OV3_BITMAP* image_bitmap;      // prepared; owned by the document's bitmap list
  void* image_mask;               // prepared mask values
  double top_sine;
  double bottom_sine;
  double inverse_cylindrical_band;
  double start_azimuth;
  double inverse_azimuth_span;
  double inverse_spherical_band;
  double inverse_planar_scale[2];
  double inverse_view_size[2];
  int cloud_flags;                // 0x1 3-D clouds, 0x2 cloud sheet, 0x4 sheet solid at the horizon
  int cloud_seed;
  float cloud_rotation;
  float cloud_offset[3];
  float cu_color[3];              // 3-D clouds
  float cu_scale[3];
  float cu_scale_variation;
  int cu_number;                  // 0..OV3_CU_NUMBER_MAX
  float ci_color[3];              // cloud sheet
  float ci_scale[3];
  float ci_density;
  float ci_transparency;
  float ci_horizon;
  double cloud_matrix[3][4];      // derived clouds: rotation about z by minus the cloud rotation
  double cloud_origin[3];
  _OV3_CLOUD_CELL* cloud_cells[32][32];
  double cloud_bounds[6];
  double cloud_cell_size[2];
  double cloud_inverse_cell_size[2];
  _OV3_CUMULUS* cumulus;
  int local_flags;                // a record of one object: 0x80 image, 0x100 clouds, 0x1000 luminance
  _OV3_RENDER_VIEW* luminance_view;
  float luminance_rotation;
  float luminance_intensity;
  float luminance_transparency;
  double luminance_matrix[4][4];  // prepared
  float luminance_blur;
  int luminance_blur_samples;
};

// ---- A camera on a document with everything that belongs to showing it ---------------------------
struct _OV3_RENDER_VIEW {
  int kind;                       // 1 image view, 2 model view
  int display_type;
  int analysis_scale;
  int status;                     // 0x4 world luminance measured
  int projection;                 // 1 parallel, 2 perspective, 3 vertical lines kept, 4..6 panoramic
  double lens;                    // millimetres
  double eye[3];
  double target[3];
  double across[3];
  double up[3];
  double back[3];
  double near_clip;
  double far_clip;
  double panorama_h;
  double panorama_v;
  int clip_count;
  int clip_on[8];
  double clip_planes[8][4];
  int navigation;                 // 1 walk, 2 orbit
  double plane_size[2];
  double pixel_size[2];
  double view_dir[3];
  double pixel_aspect;
  HWND window;
  HDC dc;
  int requested_rect[4];
  int display_rect[4];
  _OV3_IMAGE_BUFFER* image;
  int width;
  int height;
  int offset_x;
  int offset_y;
  double magnification;
  double inverse_magnification;
  double center[2];
  double adaptation_luminance;
  double world_luminance;
  double surface_scale;
  double surface_exponent;
  double background_scale;
  double background_exponent;
  _OV3_HISTOGRAM* histogram;
  int tone_operator;
  int tone_flags;                 // 0x1 exposure kept
  float brightness;
  float contrast;
  float tone_scale;
  float indirect;
  float background;
  double model_eye[3];
  double model_target[3];
  int model_flags;
  float model_background[3];
  void* model_background_image;
  BITMAPINFOHEADER model_background_size;  // of the picture above: biWidth, biHeight
  struct _OV3_DOCUMENT* document;
  CRITICAL_SECTION row_lock;
  int current_row;                // -1 when none
  float region_factor;
  float region[4];
  _OV3_SCREEN_FRUSTUM* frustum;
  int ray_stats[7];
};

// ---- The document --------------------------------------------------------------------------------
#define OV_DOCUMENT_VIEWS 16
#define OV_DOCUMENT_LIST_BLOCK 0x40000  // block size of the document's memory lists

struct _OV3_OBJECT_GROUP {
  _OV3_PRIM* prims;
  int prim_count;
  _OV3_RMESH* rmeshes;
  _OV3_MEMORY_LIST* memory;
  int counters[15];
};

struct _OV3_DOCUMENT {
  // Scene and units.
  int render_method;              // 0 ray tracing, 1 radiosity, 2 simple ray tracing
  int flags;                      // 0x20 voxel grid built for radiosity, 0x80 geometry present
  int units;                      // 3 and 4 are the non-metric units
  double origin[3];               // core = model x scale - origin
  double scale;
  double inverse_scale;
  _OV3_PROGRESS progress;         // preprocessing; its window gets the ray tracer's completion
  _OV3_BITMAP* geometry_bitmaps;

  // Geometry.
  _OV3_OBJECT_GROUP group_a;
  double box[6];                  // model bounding box
  double area_a;
  _OV3_OBJECT_GROUP group_b;
  double box_b[6];
  double area_b;
  _OV3_MEMORY_LIST* element_memory;  // radiosity elements
  int element_counters[15];
  int light_mark;                 // cleared with the light list
  _OV3_LIGHT* lights;
  int light_count;
  int daylight;                   // 0x1 or 0x4: lit by sun and sky
  _OV3_SUNSKY* sunsky;
  float daylight_tone[2];
  double radiosity_box[6];
  double grid_epsilon;
  _OV3_VOXEL_GRID* voxel_grid;
  _OV3_MEMORY_LIST* voxel_memory;
  void** free_links;
  int free_link_top;
  int accel_invalid;
  _OV3_MATERIAL_REF* materials;
  int material_flags;
  double default_break_angle;     // smoothing limit of objects that ask for the default (0.7)

  // Radiosity.
  int radiosity_pause;
  intptr_t radiosity_thread;      // 0 when idle
  HANDLE radiosity_event;
  int radiosity_counters[2];
  int radiosity_step;
  int radiosity_steps;
  int radiosity_steps_copy;
  double unshot;                  // share of the initial energy not yet shot
  double color_bleed;
  double total_area;
  double mesh_params[4];
  _OV3_RAD_WORKER* radiosity_workers;
  int radiosity_worker_count;
  double radiosity_ambient;       // guarded by the ambient lock; luminance of rad_ambient
  float radiosity_file_values[2];
  // The radiosity solver's account (the shot count is radiosity_step, the meshes' area total_area).
  int rad_phase;                  // 0 daylight pass and lights, 1 patches
  double rad_max_display;
  double rad_max_irradiance;
  double rad_residual;            // unshot over initial luminance
  float rad_initial_power[3];
  float rad_light_power[3];       // initial power not shot yet
  float rad_unshot_power[3];
  int rad_evaluations;
  int rad_samples;
  int rad_shadow_rays;
  int rad_blocked_rays;
  struct _OV3_RAD_SHOOTER* rad_shooters;  // 8 entries, made on first use
  double rad_ambient_factor;
  int rad_display_interval;       // milliseconds between display refreshes
  double rad_avg_reflectance[3];
  double rad_ambient[3];          // guarded by the ambient lock
  int rad_vertices_current;
  int view_flags;                 // 0x1: the render window's legend offers its motion toggle

  // Ray tracing.
  int raytrace_pause;
  int raytrace_status;            // 0x1 pre-pass done, 0x2 finished, 0x4 written, 0x8 region in use
  intptr_t raytrace_thread;       // 0 when idle; hosts set -1 while starting one
  _OV3_RT_WORKER* workers;
  int worker_count;
  int pass;
  double current_row;
  int raytrace_flags;
  int image_width;
  int image_height;
  double jitter;
  int region[4];                  // left, top, right, bottom
  double raytrace_ambient;
  int reflection_bounces;
  int refraction_bounces;
  int quality;
  double sensitivity;
  double f_stop;
  double focal_distance;

  // Environment.
  int last_env_page;
  int last_reflected_page;
  int env_flags;
  double ground_height;
  WCHAR* ground_material;         // owned, core heap
  WCHAR* ground_library;
  int fog_type;
  float fog_color[3];
  double fog_distance;
  float fog_strength;
  _OV3_ENVIRONMENT environment;
  _OV3_ENVIRONMENT reflected_environment;

  // Views.
  int current_view;
  _OV3_RENDER_VIEW views[OV_DOCUMENT_VIEWS];
  // Navigation settings: what one key press or scroll-bar step of the model view moves. Shift
  // doubles a step and Control halves it. Distances in core units, angles in radians; the scroll
  // factor scales the scene's z extent for a pan.
  double walk_step;
  double turn_angle;
  double look_angle;
  double dolly_factor;
  double orbit_angle;
  double tilt_angle;
  double scroll_factor;

  // Other.
  int season;
  float simple_ambient;
  float simple_ambient_color[3];
  _OV3_MATERIAL_REF* plant_materials;
  int frame;
  _OV3_DOC_FREE_NODE* free_list;
  void* block;                    // freed with the document
  int reflection_samples;
  float reflection_jitter;
  int refraction_samples;
  float refraction_jitter;
  _OV3_RPC_MESH* rpc_meshes;
  _OV3_BITMAP* material_bitmaps;
  void* host_document;            // the host's own objects; never read by the core
  void* host_view;
};

// The flags word is read by the core's display thread while the host's windows turn single bits of
// it on and off (the window layout's bit among them) and the host's CAD thread notes what needs
// reloading: every reader and writer goes through these, whole-word atomic reads, stores and
// read-modify-writes, so that no bit set by one thread is lost to another's write.
inline int ov_document_flags(const _OV3_DOCUMENT* document) {
  return __atomic_load_n(&document->flags, __ATOMIC_RELAXED);
}
inline void ov_document_set_flags(_OV3_DOCUMENT* document, int bits, bool on) {
  if (on) __atomic_fetch_or(&document->flags, bits, __ATOMIC_RELAXED);
  else __atomic_fetch_and(&document->flags, ~bits, __ATOMIC_RELAXED);
}
// The whole word at once: a new state that does not build on the bits set before.
inline void ov_document_store_flags(_OV3_DOCUMENT* document, int flags) {
  __atomic_store_n(&document->flags, flags, __ATOMIC_RELAXED);
}

OV3_API _OV3_DOCUMENT* ov_open_document(void);
OV3_API int ov_close_document(_OV3_DOCUMENT* document);
OV3_API int ov_wipe_document(_OV3_DOCUMENT* document);
OV3_API int ov_is_doc_metric(_OV3_DOCUMENT* document);
OV3_API int ov_document_reload(void);
