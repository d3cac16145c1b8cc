// Secondary rays of a hit: the mirror or blurry reflection, the refraction into (or, for thin
// objects, through) a transparent surface, and the ray that leaves a transparent object again.
// Each child is a copy of the hit ray, traced with the same callbacks and merged back.
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/material.h"
#include "ov3/sampler.h"
#include "shading/shading_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// Written at ray-trace start, before any worker runs; read-only while they do.
double g_reflection_jitter[2] = {0.0675, 0.0675};
// Shared by entering and leaving rays, though an exit ray is traced as a single ray and never
// reads its jitter.
double g_refraction_jitter[2] = {0.0675, 0.0675};

// The sample with this index gets one unblurred child from ov_reflect_rays and ov_refract_rays,
// whatever the sample counts of the document are.
constexpr int kPixelCentre = 12;

// Vectors of length 1e-10 or less stay as they are, so nothing is divided by zero.
void normalise(double v[3]) {
  const double l = std::sqrt(ov_dot3(v, v));
  if (l > 1e-10)
    for (int a = 0; a < 3; ++a) v[a] /= l;
}

// Direction and inverse must change together: the child starts as a copy, so setting the direction
// alone would leave it with the parent's inverse.
void aim(_OV3_RAY* child, const double direction[3]) {
  for (int a = 0; a < 3; ++a) {
    child->direction[a] = direction[a];
    child->inverse[a] = ov_ray_inverse_component(direction[a]);
  }
}

// A child ray starting at the parent's hit, with fresh colours.
void start_child(_OV3_DOCUMENT* document, const _OV3_RAY* parent, _OV3_RAY* child) {
  *child = *parent;
  for (int a = 0; a < 3; ++a) child->origin[a] = parent->hit_point[a];
  // The child starts on the surface just hit; the gap of ten grid epsilons keeps it from hitting
  // that surface again at once.
  child->tmin = 10.0 * document->grid_epsilon;
  child->tmax = OV3_NO_HIT;
  child->t = OV3_NO_HIT;
  child->hit = nullptr;
  // The copy holds the parent's colours. Unless they are cleared, the merge would add them to the
  // parent a second time.
  ov_reset_sample_lighting(child);
}

// Traces the child once, or n times around its direction (blurry), and merges what it gathered into
// the parent. The distance of the first ray comes back.
double trace_children(_OV3_DOCUMENT* document, _OV3_RAY* parent, _OV3_RAY* child, int samples, double spread,
                      const double jitter[2], int stat, OV3_CELL_FN cell_fn, OV3_MISS_FN miss) {
  if (samples <= 1) {
    ov_count_ray_stat(parent, stat);
    ov_voxel_grid_traverse(document, child, cell_fn, miss);
    ov_add_sample_lighting(child, parent);
    return child->t;
  }
  // Both axes lie across the central direction; the blurry rays are displaced along them.
  double axis_u[3], axis_v[3];
  ov_make_axes(child->direction, axis_u, axis_v, 0.0001);
  const double centre[3] = {child->direction[0], child->direction[1], child->direction[2]};
  // Splitting the weights makes the sum of the rays an average: with four samples a weight of 0.8
  // becomes 0.2 for each ray.
  for (double& w : child->weights) w /= samples;
  _OV3_RAY sum = *child;
  ov_reset_sample_lighting(&sum);
  double first = OV3_NO_HIT;
  for (int i = 1; i <= samples; ++i) {
    double j[2];
    // The jitter position is the ray number times the pixel, so the rays of one pixel differ: at
    // pixel (10, 7) the second ray uses (20, 14).
    const double position[2] = {static_cast<double>(i * parent->pixel[0]), static_cast<double>(i * parent->pixel[1])};
    ov_jitter_offset(position, jitter, j);
    _OV3_RAY ray = *child;
    double d[3];
    // Jitter and subpixel offset add up before scaling: a spread of 0.06 with a jitter of 0.05 and
    // a subpixel of 0.25 moves the direction by 0.018 along that axis.
    for (int a = 0; a < 3; ++a)
      d[a] = centre[a] + spread * (j[0] + parent->subpixel[0]) * axis_u[a] +
             spread * (j[1] + parent->subpixel[1]) * axis_v[a];
    normalise(d);
    aim(&ray, d);
    ov_count_ray_stat(parent, stat);
    ov_voxel_grid_traverse(document, &ray, cell_fn, miss);
    // One ray stands for the distance of the whole bundle; adding them all would make the
    // travelled distance grow with the sample count.
    if (i == 1) first = ray.t;
    ov_add_sample_lighting(&ray, &sum);
  }
  ov_add_sample_lighting(&sum, parent);
  *child = sum;
  return first;
}

}  // namespace

OV3_API int ov_set_reflection_jitter(double x, double y) {
  g_reflection_jitter[0] = x;
  g_reflection_jitter[1] = y;
  return 1;
}

OV3_API int ov_set_refraction_jitter(double x, double y) {
  g_refraction_jitter[0] = x;
  g_refraction_jitter[1] = y;
  return 1;
}

// Share of the transmitted light that is mirrored instead, for the cosine c between ray and
// normal. An IOR of 1.5 gives the exponent 6: c = 1 yields 0, c = 0.5 about 0.016, c = 0 yields 1.
// The IOR test keeps the divisor away from zero, and the max catches a c rounded slightly above 1.
OV3_API double ov_fresnel_share(double transmission, double ior, double c) {
  if (transmission == 0.0 || ior <= 1.001) return 0.0;
  return std::pow(std::max(1.0 - c, 0.0), 3.0 / (ior - 1.0));
}

// Snell's law in vector form. The normal must face the incoming ray and c be the positive cosine
// between them. Entering at IOR 1.5 with c = 1 gives k = 1 and b = -0.333, so the ray goes
// straight on.
OV3_API int ov_refract_direction(const double incoming[3], const double point[3], const double normal[3],
                                 double ior, double c, int leaving, double out[3]) {
  (void)point;
  const double eta = leaving ? ior : 1.0 / ior;
  const double k = 1.0 - (1.0 - c * c) * eta * eta;
  if (k > 0.0) {
    const double b = eta * c - std::sqrt(k);
    for (int a = 0; a < 3; ++a) out[a] = eta * incoming[a] + b * normal[a];
    return 1;
  }
  // Total reflection: leaving at IOR 1.5 with c = 0.5 gives k = 1 - 0.75 * 2.25 = -0.6875. The
  // result is then the mirror direction, and the 0 tells the caller that the ray did not cross the
  // surface.
  for (int a = 0; a < 3; ++a) out[a] = incoming[a] + 2.0 * c * normal[a];
  return 0;
}

OV3_API int ov_reflect_and_refract(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray,
                                   OV3_CELL_FN cell_fn, OV3_MISS_FN miss, double c, const double* mirror) {
  // Both calls need the same share: refraction takes (1 - f) of the transmission and reflection
  // takes the f that is left.
  const double f = ov_fresnel_share(surface->SpecularTransmission, surface->IOR, c);
  ov_refract_rays(document, surface, ray, c, f, cell_fn, miss);
  ov_reflect_rays(document, surface, ray, c, f, cell_fn, miss, mirror);
  return 1;
}

OV3_API int ov_reflect_rays(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, double c,
                            double fresnel, OV3_CELL_FN cell_fn, OV3_MISS_FN miss, const double* mirror) {
  if ((surface->flags & OV3_SURFACE_NO_OBJECT_REFLECTIONS) || ray->reflection_depth >= ray->reflection_limit)
    return 0;
  const double t = surface->SpecularTransmission;
  const double transmitted = fresnel != 0.0 ? fresnel * t : 0.0;
  const double s = surface->SpecularReflectance;
  double r = s;
  // With a highlight, a small reflectance casts no reflection ray and the rest is stretched back
  // to about 0..1. At quality above 2, 0.5 becomes 0.474 and 1 stays 1.
  if (surface->HighlightExponent != 0.0f) r = document->quality > 2 ? (s - 0.05) * 1.05263 : (s - 0.1) * 1.111;
  const double e = r + transmitted;
  if (e < 0.0001) return 0;
  // The simple method weakens plain reflections, 0.25 to 0.125. The power gets a positive base,
  // because without a transmitted part e equals r and has passed the test above.
  const double w = document->render_method == 2 && transmitted == 0.0 ? std::pow(r, 1.5) : e;

  _OV3_RAY child;
  start_child(document, ray, &child);
  child.kind = OV3_RAY_REFLECTION;
  child.reflection_depth = ray->reflection_depth + 1;
  for (int k = 0; k < 3; ++k) {
    const double tint = 0.5 * (surface->SpecularReflectionColor[k] + surface->SpecularTransmissionColor[k]);
    child.weights[k] = ray->weights[k] * w * tint;
    if (transmitted != 0.0) child.weights[k] += ray->weights[k] * transmitted * surface->SpecularTransmissionColor[k];
  }
  const double u = std::clamp((transmitted + s) / (transmitted + s + surface->DiffuseReflectance), 0.0, 1.0);
  // The more mirror-like the surface, the narrower the blur: reflectance 0.3 beside diffuse 0.7
  // gives u = 0.3, gloss 0.985 and a spread of 0.03. Above u = 0.6 the gloss is capped at exactly
  // 1, which the equality test below relies on.
  double gloss = 0.97 + 0.05 * u;
  if (gloss >= 1.0) gloss = 1.0;

  double direction[3];
  if (mirror) {
    for (int a = 0; a < 3; ++a) direction[a] = mirror[a];
  } else {
    double n[3];
    ov_unit_shading_normal(ray, n);
    for (int a = 0; a < 3; ++a) direction[a] = ray->direction[a] + 2.0 * c * n[a];
    normalise(direction);
  }
  aim(&child, direction);
  const bool single = (document->raytrace_flags & OV3_RT_NO_BLURRY_REFLECTIONS) || ray->sample_index == kPixelCentre ||
                      document->quality < 3 || gloss == 1.0 || (surface->flags & OV3_SURFACE_NO_BLURRY_REFLECTIONS);
  const int samples = single ? 1 : std::max(1, document->reflection_samples);
  const double distance = trace_children(document, ray, &child, samples, 2.0 * (1.0 - gloss), g_reflection_jitter,
                                         OV3_STAT_REFLECTION_RAYS, cell_fn, miss);
  ray->distance_sum += distance * r;
  return 1;
}

OV3_API int ov_refract_rays(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray, double c,
                            double fresnel, OV3_CELL_FN cell_fn, OV3_MISS_FN miss) {
  const double t = surface->SpecularTransmission;
  if (ray->refraction_depth >= ray->refraction_limit || t == 0.0) return 0;
  const bool thin = ov_is_thin_transmitter(ray, surface) != 0;
  // A thin object is crossed in one step and takes its full colour here. A solid one is crossed
  // twice, so entry and exit each apply the root of the colour: 0.64 becomes 0.8 on each side.
  const double weight = thin ? std::sqrt(std::max((1.0 - fresnel) * t, 0.0)) : (1.0 - fresnel) * t;
  _OV3_RAY child;
  start_child(document, ray, &child);
  double total = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double colour = thin ? surface->SpecularTransmissionColor[k] : std::sqrt(surface->SpecularTransmissionColor[k]);
    child.weights[k] = ray->weights[k] * weight * colour;
    total += child.weights[k];
  }
  // A path too weak to matter ends here, before any ray is traced or distance added.
  if (total < 0.0001) return 0;
  // Without diffuse transmission the gloss is 1 and one sharp ray suffices; diffuse transmission
  // equal to t gives 0.9, a spread of 0.1.
  const double gloss = t / (t + surface->DiffuseTransmission) * 0.2 + 0.8;

  double direction[3];
  if (thin) {
    for (int a = 0; a < 3; ++a) direction[a] = ray->direction[a];
  } else {
    double n[3];
    ov_unit_shading_normal(ray, n);
    ov_refract_direction(ray->direction, ray->hit_point, n, surface->IOR, c, 0, direction);
    normalise(direction);
    // This flag makes ov_shade_surface treat the next hit as seen from inside, where the ray loses
    // light and leaves through ov_exit_refraction_ray.
    child.flags |= OV3_RAY_INSIDE;
  }
  aim(&child, direction);
  // Behind such a surface a primary ray stays primary, which the background share below depends
  // on.
  const bool keeps_kind = (surface->flags & OV3_SURFACE_NO_BEND) != 0;
  child.kind = keeps_kind ? ray->kind : OV3_RAY_REFRACTION;
  child.refraction_depth = ray->refraction_depth + 1;
  // The exit ray takes the depth back but not this count.
  child.refraction_count = ray->refraction_count + 1;
  child.parent = ray;

  const bool single = (document->raytrace_flags & OV3_RT_NO_BLURRY_REFRACTIONS) || document->quality < 3 ||
                      ray->sample_index == kPixelCentre || gloss >= 1.0 ||
                      (surface->flags & OV3_SURFACE_NO_BLURRY_REFRACTIONS);
  const int samples = single ? 1 : std::max(1, document->refraction_samples);
  const double distance = trace_children(document, ray, &child, samples, 1.0 - gloss, g_refraction_jitter,
                                         OV3_STAT_REFRACTION_RAYS, cell_fn, miss);
  ray->distance_sum += distance * weight;
  if (child.kind == OV3_RAY_PRIMARY)
    ray->background_share = static_cast<float>(child.background_share * t);
  return 1;
}

OV3_API int ov_exit_refraction_ray(_OV3_DOCUMENT* document, _OV3_SURFACE* surface, _OV3_RAY* ray,
                                   OV3_CELL_FN cell_fn, OV3_MISS_FN miss) {
  const double t = surface->SpecularTransmission;
  if (t == 0.0 || ray->reflection_depth >= ray->refraction_limit || ray->refraction_depth >= ray->refraction_limit)
    return 0;
  _OV3_RAY child;
  start_child(document, ray, &child);
  // Leaving undoes the depth step made on entry. After total reflection the step is added back and
  // the inside flag stays, since the ray is still in the object.
  child.refraction_depth = ray->refraction_depth - 1;
  double n[3];
  ov_unit_shading_normal(ray, n);
  const double c = std::fabs(ov_dot3(ray->direction, n));
  double direction[3];
  if (ov_refract_direction(ray->direction, ray->hit_point, n, surface->IOR, c, 1, direction)) {
    child.flags &= ~OV3_RAY_INSIDE;
  } else {
    child.refraction_depth += 1;
  }
  normalise(direction);
  aim(&child, direction);
  const double root = std::sqrt(t);
  for (int k = 0; k < 3; ++k)
    child.weights[k] = ray->weights[k] * root * std::sqrt(surface->SpecularTransmissionColor[k]);
  trace_children(document, ray, &child, 1, 0.0, g_refraction_jitter, OV3_STAT_REFRACTION_RAYS, cell_fn, miss);
  return 1;
}
