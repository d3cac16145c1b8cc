#pragma once
// Materials: how a surface reflects and transmits light, and the surface a material resolves to at a
// hit. A material is a plain record in one of two forms: a simple material (colours, factors,
// highlight, self-luminance, bump procedures and image maps) or a blended material that mixes two
// child materials with a weight its blend procedure computes from the point.
//
// Resolution only reads materials and writes the caller's surface, normal and ray record, so every
// ray-trace thread resolves at once without locks; materials must stay unchanged while a rendering
// that uses them runs.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_BUMP;
struct _OV3_BITMAP;
struct _OV3_RAY;
struct _OV3_PRIM;
struct _OV3_DOCUMENT;
struct _OV3_SURFACE;
struct _OV3_MATERIAL;
struct _OV3_MAT_IMAGE;

// ---- Material flags ------------------------------------------------------------------------------
#define OV3_MATERIAL_BLENDED 0x1                  // mixes two child materials; otherwise simple
#define OV3_MATERIAL_METALLIC 0x10                // the specular colour is the surface colour
#define OV3_MATERIAL_HAS_SELF_LUMINANCE 0x20      // library records: the self-luminance is present
#define OV3_MATERIAL_NO_OBJECT_REFLECTIONS 0x40
#define OV3_MATERIAL_STORED 0x80                  // written to a library / made by the toolkit
#define OV3_MATERIAL_NO_BLURRY_REFLECTIONS 0x100
#define OV3_MATERIAL_NO_BLURRY_REFRACTIONS 0x200
#define OV3_MATERIAL_EXPLICIT_HOTSPOT 0x400       // the highlight comes from the hotspot fields
#define OV3_MATERIAL_HAS_HOTSPOT 0x800            // library records: the hotspot fields are present
#define OV3_MATERIAL_PREVIEW_SIZE_MASK 0xF0000    // bits 16..19: the previewer's size
#define OV3_MATERIAL_PREVIEW_SIZE_SHIFT 16

// ---- Surface flags -------------------------------------------------------------------------------
#define OV3_SURFACE_BUMPED 0x1                    // a bump procedure tilted the shading normal
#define OV3_SURFACE_NO_OBJECT_REFLECTIONS 0x4
#define OV3_SURFACE_NO_BLURRY_REFLECTIONS 0x8
#define OV3_SURFACE_NO_BLURRY_REFRACTIONS 0x10
#define OV3_SURFACE_DECAL_CUT 0x22                // a decal's mask cut the surface out here

// ---- Blended materials ---------------------------------------------------------------------------
#define OV3_BLEND_ON_TEXTURE 0x2      // BlendFlags: the blend reads the texture coordinates
#define OV3_BLEND_PARAM_FLAG0 0x4     // BlendFlags bits copied into bit 0 ...
#define OV3_BLEND_PARAM_FLAG1 0x8     // ... and bit 1 of the parameter block's flag word

#define OV3_MAX_BLEND_DEPTH 6

// Blend procedure numbers as libraries store them.
#define OV3_BLEND_MARBLE 0
#define OV3_BLEND_GRANITE 1
#define OV3_BLEND_WOOD 2
#define OV3_BLEND_TILE 3
#define OV3_BLEND_MASK 4
#define OV3_BLEND_BLEND 5
#define OV3_BLEND_CLEAR_FINISH 6
#define OV3_BLEND_ANGULAR 7
#define OV3_BLEND_PROCEDURE_COUNT 8

#define OV3_BLEND_LABEL_CHARS 32

// Offset record flags.
#define OV3_OFFSET_COLOR 0x1
#define OV3_OFFSET_TEXTURE 0x2

// What a blend's offset procedure hands one child: shifts of its colour and texture lookups, and
// (filled before the blend procedure runs) the child's resolved surface.
struct _OV3_BLEND_OFFSET {
  BYTE flags;
  double texture_offset[3];
  float color_offset[3];
  struct _OV3_SURFACE* surface;
};

// The blend procedure's parameters. What each procedure reads from them: octaves o; p1..p3 the
// thresholds (Tile: mortar shares along x and y); q1 the turbulence amount; s1, s2 the softness;
// d[0] Tile's row stagger; e[0..2] Tile's colour variation and e[3..5] its texture shift.
struct _OV3_BLEND_PARAMS {
  int octaves;
  DWORD flags;                        // bits 0 and 1 from BlendFlags 0x4 and 0x8 before each call
  float p[3];
  float q[3];
  float s[3];
  double d[3];
  struct _OV3_MAT_IMAGE* mask_image;  // Mask's picture; copies of the material share it
  double e[6];
};

// (point in the pattern's frame or null, parameters, the two children's offset records, ray or
// null, frequency) -> weight of child 0, 0..1. A null point asks for a representative weight.
typedef double (*OV3_BLEND_PROC)(const double* point, struct _OV3_BLEND_PARAMS* params,
                                 struct _OV3_BLEND_OFFSET* offsets, struct _OV3_RAY* ray,
                                 const double* frequency);
// Same arguments; fills the offset records.
typedef int (*OV3_BLEND_OFFSET_PROC)(const double* point, struct _OV3_BLEND_PARAMS* params,
                                     struct _OV3_BLEND_OFFSET* offsets, struct _OV3_RAY* ray,
                                     const double* frequency);

// Reserved for the host object that owns a material or an image map; the core copies these and
// only calls the image map's routines.
typedef int (*OV3_MATERIAL_OWNER_PROC)(INT_PTR data);

// ---- The material --------------------------------------------------------------------------------
// A colour takes a block of 8 floats of which R, G, B are used.
struct _OV3_MATERIAL {
  DWORD Flags;
  struct _OV3_SURFACE* Surface;      // the average surface; owned; may be null
  struct _OV3_MATERIAL* Parent;      // the blended material this is a child of
  WCHAR* Name;                       // owned, may be null
  WCHAR* Library;                    // owned, may be null: the library it was loaded from
  WORD Id;                           // the hosts' number, copied into the hit
  union {
    // Simple form. The derived values (Opacity, the shares, reflectances and transmissions,
    // HighlightExponent) are kept consistent by whoever changes the user values; resolution reads
    // them as stored.
    struct {
      int reserved_three;            // 3 in every simple material; never stored
      float Opacity;                 // 1 - Transparency
      float DiffuseShare;            // 1 - SpecularShare
      float SpecularShare;           // the user's specular reflection, squared
      float reserved_share;          // 0
      float SpecularReflectance;     // SpecularShare x Opacity
      float DiffuseReflectance;      // DiffuseShare x Opacity
      float Transparency;
      float TransparentFinish;       // share of the transmitted light transmitted diffusely
      float ClearShare;              // 1 - TransparentFinish
      float SpecularTransmission;    // Transparency x ClearShare
      float DiffuseTransmission;     // Transparency x TransparentFinish
      float HighlightExponent;       // SpecularShare x 300 + 1
      float reserved_zero;           // 0
      float IOR;
      float Atten;
      float Color[8];                // diffuse
      float SpecularColor[8];
      float TranslucentColor[8];     // diffuse transmission
      float TransparentColor[8];     // specular transmission
      float SelfLuminance;           // L^4 x 20000 for a user level L of 0..1
      float HotspotSharpness;        // 1..301
      float HotspotIntensity;        // 0..2
      float HotspotColor[8];
      struct _OV3_BUMP* BumpList;          // owned
      struct _OV3_MAT_IMAGE* ImageList;    // owned
      OV3_MATERIAL_OWNER_PROC owner_routine;
      INT_PTR owner_data;            // pointer-sized here: the owner keeps an address in it
    };
    // Blended form.
    struct {
      struct _OV3_MATERIAL* Children[2];   // owned; each child's Parent points here
      DWORD BlendFlags;
      OV3_BLEND_PROC blend_procedure;
      OV3_BLEND_OFFSET_PROC offset_procedure;  // only Tile has one
      WCHAR procedure_name[OV3_BLEND_LABEL_CHARS];
      WCHAR child_labels[2][OV3_BLEND_LABEL_CHARS];
      struct _OV3_BLEND_PARAMS ProcedureParams;
      double Frequency[3];           // reciprocal sizes of the pattern along x, y, z
      double origin[3];
      double axis[3];
      float rotation;
      double matrix[16];             // ov_build_matrix (axis, origin, -rotation): point -> pattern
    };
  };
};

// A material resolved at a point: what shading reads there.
struct _OV3_SURFACE {
  DWORD flags;                       // OV3_SURFACE_*
  float DiffuseReflectance;
  float SpecularReflectance;
  float DiffuseTransmission;
  float SpecularTransmission;
  float DiffuseReflectionColor[3];
  float SpecularReflectionColor[3];
  float DiffuseTransmissionColor[3];
  float SpecularTransmissionColor[3];
  float AuxColor[3];
  float HighlightExponent;
  float IOR;
  float Atten;
  float SelfLuminance;
  float Highlight;
  float HighlightColor[3];
  struct _OV3_MATERIAL* material;    // the material resolved at the top; not owned
};

#define OV3_MATERIAL_REF_DEFERS 0x1  // in a colour-material table: the entry defers to the other

// A material entry: a document's loaded materials, a primitive's material, the host's
// colour-material table (an array of these indexed by colour number).
struct _OV3_MATERIAL_REF {
  int flags;
  WCHAR* name;                       // owned
  WCHAR* library;                    // owned
  struct _OV3_MATERIAL* material;    // owned; null when loading failed
  struct _OV3_MATERIAL_REF* next;
};

// ---- Image maps ----------------------------------------------------------------------------------
#define OV3_IMAGE_MIRROR 0x1             // mirror alternate tiles
#define OV3_IMAGE_SPECULAR_COLOR 0x2
#define OV3_IMAGE_TRANSPARENT_COLOR 0x4
#define OV3_IMAGE_COLOR 0x8              // diffuse reflection and diffuse transmission colours
#define OV3_IMAGE_JITTER_SMALL 0x10      // 0.2 of the sample jitter
#define OV3_IMAGE_JITTER_MEDIUM 0x20     // 0.7
#define OV3_IMAGE_JITTER_LARGE 0x40      // 1.0
#define OV3_IMAGE_REFLECTIVITY 0x80      // brightness drives reflectivity
#define OV3_IMAGE_TRANSPARENCY 0x100     // brightness drives transparency

#define OV3_MASK_NONE 0
#define OV3_MASK_COLOR_KEY 1
#define OV3_MASK_ALPHA 3

#define OV3_MASK_INVERT 0x1
#define OV3_MASK_CUT_OUT 0x2             // the masked part becomes transparent

#define OV3_MAT_IMAGE_PATH_CHARS 512

// A mask that cuts an image by a key colour or by its alpha channel. The byte forms are what the
// colour key compares with; whoever sets the key colour or range sets them too.
struct _OV3_MASK {
  int type;                          // OV3_MASK_*; other values give no mask value
  int flags;                         // OV3_MASK_INVERT, OV3_MASK_CUT_OUT
  float key_color[3];                // linear 0..1
  float range;                       // 0..1
  float blur;
  int key_bytes[3];                  // key_color^(1/2.2) x 255, rounded
  int range_byte;                    // range x 255, truncated
};

typedef int (*OV3_IMAGE_OWNER_FREE)(INT_PTR data);
typedef int (*OV3_IMAGE_OWNER_DUPE)(INT_PTR data, struct _OV3_MAT_IMAGE* copy);

// An image map of a material (and of a decal): a picture with its tiling, placement, channel
// choice, strength, relief and mask.
struct _OV3_MAT_IMAGE {
  struct _OV3_MAT_IMAGE* next;
  DWORD flags;                                // OV3_IMAGE_*; default OV3_IMAGE_COLOR
  WCHAR file_name[OV3_MAT_IMAGE_PATH_CHARS];      // the full path once the file was found
  struct _OV3_BITMAP* bitmap;                 // owned only where the bitmaps-not-cached switch says
  struct _OV3_MASK* mask;                     // owned
  float strength;                             // default 1
  float relief;                               // bump amount of the brightness, default 0
  double tile_width;                          // default 0.25 model units
  double tile_height;
  double inverse_tile_width;                  // 1 / tile size: what lookups read
  double inverse_tile_height;
  double origin[3];
  double axis[3];                             // default (0, 0, 1)
  float rotation;
  double matrix[16];                          // ov_build_matrix (axis, origin, -rotation)
  OV3_IMAGE_OWNER_FREE owner_free;
  OV3_IMAGE_OWNER_DUPE owner_dupe;
  INT_PTR owner_data;                         // pointer-sized here: the owner keeps an address in it
};

// ---- Construction, duplication, release ----------------------------------------------------------
OV3_API int ov_init_simple_material(struct _OV3_MATERIAL* material);
OV3_API struct _OV3_MATERIAL* new_simple_material(void);
OV3_API struct _OV3_MATERIAL* new_complex_material(void);
OV3_API struct _OV3_MATERIAL* ov_new_default_material(void);
// Null for null, or when memory ran out (nothing half-made is left behind).
OV3_API struct _OV3_MATERIAL* dupe_material(const struct _OV3_MATERIAL* material);
OV3_API int free_material(struct _OV3_MATERIAL* material);
// Derives a simple material's transmissions from its transparency t and transparent finish f (the
// share of the transmitted light that goes through diffusely): ClearShare 1 - f, specular
// transmission t x (1 - f), diffuse transmission t x f. Libraries, the toolkit and the editor all
// split the light this way. 0 for null or a blended record, else 1.
OV3_API int ov_set_material_transmission(struct _OV3_MATERIAL* material);

// Plain materials from a colour. The fake material takes display-space colour, the matte one linear.
OV3_API struct _OV3_MATERIAL* ov_build_fake_material_ex(const float* rgb);
OV3_API struct _OV3_MATERIAL* ov_build_fake_material(void);
OV3_API struct _OV3_MATERIAL* ov_build_matte_material(const float* rgb);

// Raises three display-space channels to the material gamma in place.
OV3_API int ov_degamma_color(float* rgb);

OV3_API struct _OV3_BUMP* ov_dupe_bump_list(const struct _OV3_BUMP* first);
OV3_API int ov_free_bump_list(struct _OV3_BUMP* first);

// ---- Resolution ----------------------------------------------------------------------------------
OV3_API int ov_void_surface(struct _OV3_SURFACE* surface);
// The material at the ray's hit, or its average surface for a null ray.
OV3_API int ov_resolve_surface(struct _OV3_MATERIAL* material, struct _OV3_RAY* ray, struct _OV3_SURFACE* surface);
OV3_API int ov_evaluate_material(struct _OV3_MATERIAL* material, struct _OV3_RAY* ray, struct _OV3_SURFACE* surface);
// coords: the mapped point (3 doubles) followed by the texture coordinates (3 doubles).
OV3_API int ov_evaluate_material_node(struct _OV3_MATERIAL* material, struct _OV3_RAY* ray, double* normal,
                                      int depth, struct _OV3_BLEND_OFFSET* offset, struct _OV3_SURFACE* surface,
                                      const double* coords);
OV3_API int ov_evaluate_simple_material(struct _OV3_MATERIAL* material, struct _OV3_RAY* ray, double* normal,
                                        struct _OV3_BLEND_OFFSET* offset, struct _OV3_SURFACE* surface,
                                        const double* coords);
OV3_API int ov_material_base_surface(const struct _OV3_MATERIAL* material, struct _OV3_SURFACE* surface);
OV3_API int ov_blend_surfaces(const struct _OV3_SURFACE* surfaces, struct _OV3_SURFACE* result,
                              const double* normal0, const double* normal1, double* result_normal,
                              const double* surface_weights, const double* normal_weights);
OV3_API int ov_material_texture_frequency(const struct _OV3_MATERIAL* material, double* out2);
// Makes (or remakes) the material's average surface; 0 when memory ran out.
OV3_API int ov_make_average_surface(struct _OV3_MATERIAL* material);

// The image jitter pair: each ray trace sets (0.1, 0.1) at its start.
OV3_API int ov_set_image_jitter(double x, double y);

// ---- Material entries ----------------------------------------------------------------------------
OV3_API struct _OV3_MATERIAL* ov_prim_material(struct _OV3_MATERIAL_REF* entry);
OV3_API struct _OV3_MATERIAL* ov_get_color_material(struct _OV3_PRIM* prim, struct _OV3_MATERIAL_REF* own);
OV3_API int ov_free_material_refs(struct _OV3_MATERIAL_REF* first);
OV3_API int ov_free_material_list(struct _OV3_DOCUMENT* document);

// ---- Image maps ----------------------------------------------------------------------------------
OV3_API struct _OV3_MAT_IMAGE* ov_new_mat_image(void);
OV3_API int ov_free_mat_image(struct _OV3_MAT_IMAGE* image, int force);
OV3_API struct _OV3_MAT_IMAGE* ov_dupe_mat_image_ex(const struct _OV3_MAT_IMAGE* image, int deep);
OV3_API struct _OV3_MAT_IMAGE* ov_dupe_mat_image(const struct _OV3_MAT_IMAGE* image);
OV3_API int free_image_list(struct _OV3_MAT_IMAGE* first);
OV3_API struct _OV3_MAT_IMAGE* dupe_image_list(const struct _OV3_MAT_IMAGE* first);

OV3_API int ov_set_bitmap_ui_not_cached(int on);
OV3_API int ov_bitmap_ui_not_cached(void);

// Colour at (u, v) of mipmap level `level`, blended by `fraction` toward the next level: R, G, B, alpha.
OV3_API int ov_sample_mipmap(const struct _OV3_BITMAP* bitmap, const double* uv, int level, double fraction,
                             double* out4);
// Squared size of the ray's footprint in texels of level 0.
OV3_API double ov_texture_footprint(const struct _OV3_RAY* ray, const double* inverse_tile2,
                                    const struct _OV3_BITMAP* bitmap);
OV3_API int ov_mip_level_select(double squared_footprint, int* level, double* fraction, int level_count);
OV3_API int ov_image_mask_value(const struct _OV3_MASK* mask, const BYTE* rgb, float* value);
OV3_API int ov_mask_value_of_sample(const struct _OV3_BITMAP* bitmap, const struct _OV3_MASK* mask,
                                    const double* rgb, float* value);

// ---- Blend procedures ----------------------------------------------------------------------------
OV3_API double ov_stripe_profile(double e, double threshold, double softness);
// Tile's offset procedure: shifts child 0's colour and texture by the integer noise of its tile.
OV3_API int ov_tile_offsets(const double* point, struct _OV3_BLEND_PARAMS* params, struct _OV3_BLEND_OFFSET* offsets,
                            struct _OV3_RAY* ray, const double* frequency);
// The procedure of a stored number (and Tile's offset procedure), or null for an unknown number.
OV3_API OV3_BLEND_PROC ov_blend_procedure_of(int number, OV3_BLEND_OFFSET_PROC* offset);
// The stored number of a procedure, -1 when it is none of the eight.
OV3_API int ov_blend_procedure_number(OV3_BLEND_PROC procedure);
