#pragma once
// What a ray sees when it leaves the scene, the haze blended into every shaded sample, the ground
// plane's ray test and the preparation of a document's environments before a ray trace.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RAY;
struct _OV3_ENVIRONMENT;
struct _OV3_RENDER_VIEW;

// Bits of the document's environment flags word that the renderer reads.
#define OV3_ENV_IMAGE 0x1
#define OV3_ENV_HAZE 0x2
#define OV3_ENV_CLOUDS 0x4
#define OV3_ENV_GROUND 0x8
#define OV3_ENV_ALPHA 0x10
#define OV3_ENV_NO_BACKGROUND_REFLECTION 0x20
#define OV3_ENV_REFLECTED 0x40
#define OV3_ENV_REFLECTED_IMAGE 0x80
#define OV3_ENV_REFLECTED_CLOUDS 0x100
#define OV3_ENV_AUTO_SKY 0x200
#define OV3_ENV_CLOUDS_WITHOUT_SUN 0x400
#define OV3_ENV_LUMINANCE 0x800
#define OV3_ENV_REFLECTED_LUMINANCE 0x1000

// Prepares one environment record for rendering with the view. 1.
OV3_API int ov_prepare_environment(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                   struct _OV3_RENDER_VIEW* view);
// The miss callback of the per-ray shading: writes the background into the ray. 1.
OV3_API void ov_shade_background(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray);
// Blends haze into the ray after its hit or background was shaded; nothing when haze is off.
OV3_API void ov_apply_fog(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray);
// The haze colour of a fog type (2 the given colour, 1 grey 0.2, others grey 0.7). 1.
OV3_API int ov_fog_color(int fog_type, const float color[3], float out[3]);

// The background colour of an environment by its colour mode. 1.
OV3_API int ov_background_color(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                struct _OV3_RAY* ray, float out[3]);
// thresholds t0 >= t1 >= t2, colours top, middle, bottom.
OV3_API int ov_gradient_color(const double thresholds[3], const float colors[9], double z, float out[3]);

// The background image's colour along the ray (linear) and its weight, 0 where it shows nothing.
OV3_API double ov_background_image_color(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                         struct _OV3_RAY* ray, float out[3]);
// The image coordinates of the three projections: 1, or 0 where the image does not reach.
OV3_API int ov_background_planar_uv(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                    struct _OV3_RAY* ray, double uv[2]);
OV3_API int ov_background_cylindrical_uv(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                         struct _OV3_RAY* ray, double uv[2]);
OV3_API int ov_background_spherical_uv(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                       struct _OV3_RAY* ray, double uv[2]);
// The luminance image's colour along the ray times its intensity: 1, or 0 without view, image or pixel.
OV3_API int ov_background_luminance_color(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                          struct _OV3_RAY* ray, float out[3]);
// Reads the environment's background picture and prepares its mask and projection: 1, or 0 without
// a picture.
OV3_API int ov_prepare_background_image(struct _OV3_DOCUMENT* document, struct _OV3_ENVIRONMENT* environment,
                                        struct _OV3_RENDER_VIEW* view);
// Releases what preparation made for the environment (mask record, 3-D clouds), with the document. 1.
OV3_API int ov_release_environment(struct _OV3_ENVIRONMENT* environment);

// 1 when the ground plane is the nearest hit so far; 0, with the ray's ground-plane hit flag cleared,
// otherwise.
OV3_API int ov_groundplane_hit(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray);
// Sets up the ground plane for the document: 1 when it is on, 0 when it is off (then no ray hits it).
OV3_API int ov_setup_groundplane(struct _OV3_DOCUMENT* document);
OV3_API int ov_init_groundplane(struct _OV3_DOCUMENT* document);

// Angular-map (light probe) images: the image centre looks along -y, the rim is +y, the distance
// from the centre grows with the angle from -y. The direction a pixel shows: 1, or 0 (nothing
// written) for a pixel outside the image circle; the direction's azimuth and altitude when asked.
OV3_API int ov_hdri_pixels_to_vector(float x, float width, float y, float height, double direction[3], float* azimuth,
                                     float* altitude);
// The pixel a unit direction lands on. 1.
OV3_API int ov_hdri_vector_to_pixels(const double direction[3], float width, float height, float* x, float* y);
