#pragma once
// Shading one hit: the light that reaches it directly from the lights, the sun and the sky, the
// ambient light, what the hit primitive emits, the shadow rays that decide how much of each light
// arrives, and the reflection and refraction rays that carry on from the hit.
//
// Every worker thread keeps its working state (light samples, totals, shadow caches) in its own slot
// of OV3_SHADING_THREADS, chosen by the ray's thread index; documents, lights and surfaces are only
// read while a rendering shades, so workers never lock each other out.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/light_sample.h"
#include "ov3/ray.h"
#include "ov3/voxel_grid.h"

struct _OV3_DOCUMENT;
struct _OV3_SURFACE;
struct _OV3_LIGHT;
struct _OV3_PRIM;

#define OV3_SHADING_THREADS 16
#define OV3_SHADOW_CACHE_SLOTS 42

// Ray flags of the shading.
#define OV3_RAY_INSIDE 0x40             // travelling inside a transparent object
#define OV3_RAY_NO_DIRECT 0x1           // method 0: the hit is not lit directly

// Primitive flags (get_flags) that shading reads.
#define OV3_PRIM_THIN 0x4               // light crosses the object through one surface only
#define OV3_PRIM_NO_LIGHT 0x20          // receives no light
#define OV3_PRIM_NO_SHADOW_FRONT 0x80   // casts no shadow for rays with flag bit 0
#define OV3_PRIM_NO_SHADOW 0x100        // casts no shadow for rays without flag bit 0
#define OV3_PRIM_NO_RADIOSITY_LIGHT 0x200
#define OV3_PRIM_PORTAL_CLEAR 0x400     // lets daylight portals through
#define OV3_PRIM_EXCLUDES_SHADOW 0x800  // its excluded lights pass it
#define OV3_PRIM_EXCLUDES_LIGHT 0x2000  // the lights of its light list's folder do not light it
#define OV3_PRIM_NO_HIGHLIGHT 0x8000
#define OV3_PRIM_LIGHT_GEOMETRY 0x10000 // the geometry of a light
#define OV3_PRIM_PLAIN_GLASS 0x200000   // no shadow brightening at bent normals
#define OV3_PRIM_INTERNAL_MIRROR 0x400000

// Surface flags that shading reads besides those of material.h.
#define OV3_SURFACE_THIN 0x2            // also set where a decal cuts the surface out
#define OV3_SURFACE_NO_BEND 0x20        // transmits without losses and keeps the ray's kind

// Document ray-trace flags that shading reads.
#define OV3_RT_SOFT_SHADOWS 0x10
#define OV3_RT_NO_BLURRY_REFLECTIONS 0x20
#define OV3_RT_NO_BLURRY_REFRACTIONS 0x40
#define OV3_RT_TRACE_ALL_LIGHTS 0x400   // radiosity method: trace every light, not only sun and parallel
#define OV3_RT_NO_GLASS_BRIGHTENING 0x4000

// The ray statistics counters of a render view: after the two the ray tracer keeps, these five.
#define OV3_STAT_REFLECTION_RAYS 2
#define OV3_STAT_REFRACTION_RAYS 3
#define OV3_STAT_LIGHTS 4
#define OV3_STAT_SHADOW_RAYS 5
#define OV3_STAT_SHADOW_WALKS 6

#define OV3_SAMPLE_DAYLIGHT 0x1
#define OV3_SAMPLE_BACK 0x2             // the light reaches the surface from behind

// One light's contribution at the hit being shaded. The light sample record comes first: its head
// words hold the flags and a word that stays 0, and its tail (which no Sample routine touches)
// holds the shadow-sample count and the light the record samples.
struct _OV3_LIGHT_SAMPLE {
  struct _OV3_LIGHT_SAMPLE_RECORD record;
  float direct[3];                      // diffuse and highlight, unshadowed
  float potential;                      // luminance of direct
  struct _OV3_LIGHT* shadow_light;      // whose cache and shadow darkness apply; null for the sun
  float sky[3];                         // daylight record only: the unshadowed sky and ambient share
  float sky_potential;
  struct _OV3_LIGHT_SAMPLE* next;
};

struct _OV3_LIGHT_SAMPLE_TAIL {
  int32_t shadow_samples;               // at least 1
  int32_t zero;
  struct _OV3_LIGHT* light;             // the light whose Sample routine fills the record
};

inline int32_t& ov_light_sample_flags(_OV3_LIGHT_SAMPLE* s) { return s->record.caller_head[0]; }
inline _OV3_LIGHT_SAMPLE_TAIL* ov_light_sample_tail(_OV3_LIGHT_SAMPLE* s) {
  return reinterpret_cast<_OV3_LIGHT_SAMPLE_TAIL*>(s->record.caller_tail);
}

// One light's remembered occluders on one worker thread, by ray depth.
struct _OV3_SHADOW_CACHE {
  struct _OV3_SHADOW_CACHE* next;
  struct _OV3_LIGHT* light;             // null for the sun's record
  struct _OV3_PRIM* slots[OV3_SHADOW_CACHE_SLOTS];
};

// ---- Shading a hit -------------------------------------------------------------------------------
OV3_API int ov_shade_surface(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface, struct _OV3_RAY* ray,
                             OV3_CELL_FN cell_fn, OV3_MISS_FN miss);
// Direct and ambient light of the hit times the ray weights, added to the ray's colour (the display
// colour in the simple method). 1, or the simple method's own result.
OV3_API int ov_light_surface(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface, struct _OV3_RAY* ray,
                             const double* mirror);
// Fills the thread's light samples; the number filled.
OV3_API int ov_collect_light_samples(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray,
                                     struct _OV3_SURFACE* surface, const double* mirror);
// Links the records by descending potential; the head, or null for a count below 1.
OV3_API struct _OV3_LIGHT_SAMPLE* ov_sort_light_samples(struct _OV3_DOCUMENT* document,
                                                        struct _OV3_LIGHT_SAMPLE* records, int count);
// Adds the shadowed light of the sorted list to out; tests shadows until the untested rest falls
// below stop_ratio of the light found.
OV3_API int ov_adaptive_shadow_test(struct _OV3_DOCUMENT* document, struct _OV3_LIGHT_SAMPLE* list,
                                    struct _OV3_RAY* ray, double stop_ratio, float out[3]);
OV3_API int ov_ambient_light(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray, float out[3],
                             struct _OV3_SURFACE* surface);
// Adds what the primitive emits to out.
OV3_API int ov_sum_emitter_colors(struct _OV3_PRIM* prim, float out[3], struct _OV3_SURFACE* surface);

// The radiosity method's traced lights; each adds to out.
OV3_API int ov_sun_direct_light(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface,
                                struct _OV3_RAY* ray, const double* mirror, float out[3]);
OV3_API int ov_parallel_lights_direct(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface,
                                      struct _OV3_RAY* ray, const double* mirror, float out[3]);
OV3_API int ov_parallel_light_direct(struct _OV3_DOCUMENT* document, struct _OV3_LIGHT* light,
                                     struct _OV3_SURFACE* surface, struct _OV3_RAY* ray, const double* mirror,
                                     float out[3]);

// The simple method: display-range light into the ray's display colour.
OV3_API int ov_simple_light_surface(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface,
                                    struct _OV3_RAY* ray, const double* mirror);
OV3_API int ov_simple_light_one(struct _OV3_DOCUMENT* document, struct _OV3_LIGHT* light,
                                struct _OV3_SURFACE* surface, struct _OV3_RAY* ray, const double* mirror);
// Makes shadow from the hit ray toward the light's sample (back: the light is behind the surface). 1.
OV3_API int ov_setup_simple_shadow_ray(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray, struct _OV3_LIGHT* light,
                                       const struct _OV3_LIGHT_SAMPLE_RECORD* sample, int back,
                                       struct _OV3_RAY* shadow);

OV3_API void ov_reset_sample_lighting(struct _OV3_RAY* ray);
OV3_API void ov_add_sample_lighting(const struct _OV3_RAY* from, struct _OV3_RAY* into);
OV3_API int ov_is_thin_transmitter(const struct _OV3_RAY* ray, const struct _OV3_SURFACE* surface);

// The light of the radiosity solution at the ray's hit, reflected by the surface (parts: 1 direct,
// 2 inter-reflected, 4 the radiosity ambient, 8 minus the light kept in the vertices' direct
// records). `emitted` (the base colour) and `mirror` (the view direction) may be null. No result.
OV3_API void ov_radiosity_at_hit(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface,
                                 struct _OV3_RAY* ray, float out[3], int parts, float* emitted,
                                 const double* mirror);

// ---- Per-thread lighting state and shadow rays ---------------------------------------------------
OV3_API int ov_prepare_thread_lighting(struct _OV3_DOCUMENT* document, int threads);
OV3_API int ov_free_thread_lighting(void);
OV3_API struct _OV3_SHADOW_CACHE* ov_new_light_cache_list(int count, struct _OV3_LIGHT* first);
OV3_API struct _OV3_SHADOW_CACHE* ov_free_light_cache_list(struct _OV3_SHADOW_CACHE* list);
OV3_API struct _OV3_SHADOW_CACHE* ov_find_light_cache(const struct _OV3_RAY* shadow);
// 1 when an opaque occluder blocks the ray, 0 when light passes; the ray's display colour holds the
// transmission.
OV3_API int ov_trace_shadow_ray(struct _OV3_DOCUMENT* document, struct _OV3_LIGHT* light, struct _OV3_RAY* shadow);
OV3_API int ov_shadow_cell_callback(struct _OV3_DOCUMENT* document, struct _OV3_VOXEL_CELL* cell,
                                    struct _OV3_RAY* shadow, double tmin, double tmax, OV3_MISS_FN miss);
// The shadow ray's hit primitive as an occluder: 1 when it blocks, 0 when light passes on.
OV3_API int ov_shadow_occluder(struct _OV3_DOCUMENT* document, struct _OV3_RAY* shadow);
OV3_API int ov_skips_shadow_test(const struct _OV3_RAY* shadow, struct _OV3_PRIM* prim);
// The surface's specular transmission; its colour into color when it is not 0 (always for rays with
// flag bit 0).
OV3_API double ov_occluder_transmission(const struct _OV3_RAY* shadow, const struct _OV3_SURFACE* surface,
                                        float color[3]);

// A worker's light-sample records (count: how many) and shadow-cache list.
OV3_API struct _OV3_LIGHT_SAMPLE* ov_thread_light_samples(int thread, int* count);
OV3_API struct _OV3_SHADOW_CACHE* ov_thread_shadow_caches(int thread);
// The simple method's ambient colour stored by ov_prepare_thread_lighting.
OV3_API int ov_simple_ambient_color(float out[3]);

// ---- Reflection and refraction -------------------------------------------------------------------
OV3_API int ov_reflect_and_refract(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface,
                                   struct _OV3_RAY* ray, OV3_CELL_FN cell_fn, OV3_MISS_FN miss, double c,
                                   const double* mirror);
OV3_API int ov_reflect_rays(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface, struct _OV3_RAY* ray,
                            double c, double fresnel, OV3_CELL_FN cell_fn, OV3_MISS_FN miss,
                            const double* mirror);
OV3_API int ov_refract_rays(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface, struct _OV3_RAY* ray,
                            double c, double fresnel, OV3_CELL_FN cell_fn, OV3_MISS_FN miss);
OV3_API int ov_exit_refraction_ray(struct _OV3_DOCUMENT* document, struct _OV3_SURFACE* surface,
                                   struct _OV3_RAY* ray, OV3_CELL_FN cell_fn, OV3_MISS_FN miss);
// 1 with the refracted direction in out, or 0 with the mirror direction (total internal reflection).
OV3_API int ov_refract_direction(const double incoming[3], const double point[3], const double normal[3],
                                 double ior, double c, int leaving, double out[3]);
// The reflection share of a transparent surface: (1 - c)^(3 / (n - 1)), 0 for n up to 1.001 or an
// opaque surface.
OV3_API double ov_fresnel_share(double transmission, double ior, double c);

// The blurry reflection and refraction jitter pairs, set at every ray-trace start (0.0675 until then).
OV3_API int ov_set_reflection_jitter(double x, double y);
OV3_API int ov_set_refraction_jitter(double x, double y);
