// Surface resolution: a material turned into the factors and colours that shading reads at one point,
// with the shading normal its bumps and image reliefs tilt. Runs on every ray-trace thread at once and
// allocates nothing: child surfaces, normals and offset records live on the stack.
#include "ov3/decal.h"
#include "ov3/material.h"

#include "core/core_state.h"
#include "image/gamma.h"
#include "ov3/bitmap.h"
#include "ov3/geometry_utils.h"
#include "ov3/mapping.h"
#include "ov3/noise.h"
#include "ov3/prim.h"
#include "ov3/ray.h"
#include "ov3/waves.h"
#include "ov3/sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Set by each ray trace at its start, read by every worker.
double g_image_jitter[2] = {0.0, 0.0};

void set3(float* out, float r, float g, float b) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

void copy3(float* out, const float* in) { std::memcpy(out, in, 3 * sizeof(float)); }

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Rows 0 to 2 of a placement matrix with the translation in the fourth column.
void transform_point(const double* m, const double* p, double* out) {
  // out is written while p is still being read, so the two must not overlap.
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}

void gamma_color(float* rgb) {
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::pow(rgb[i], OV3_MATERIAL_GAMMA));
}

// k x image + (1 - k) x colour, in place.
void mix_color(float* color, const float* image, double k) {
  for (int i = 0; i < 3; ++i) color[i] = static_cast<float>((1.0 - k) * color[i] + k * image[i]);
}

// Which channels image maps drive, as flag bits in the order the strengths are summed.
constexpr DWORD kImageChannels[] = {OV3_IMAGE_COLOR, OV3_IMAGE_SPECULAR_COLOR, OV3_IMAGE_TRANSPARENT_COLOR,
                                    OV3_IMAGE_REFLECTIVITY, OV3_IMAGE_TRANSPARENCY};
// The order must match kImageChannels: the sums are filled by position in that array and read back
// through these names.
enum { kColor, kSpecular, kTransparent, kReflectivity, kTransparency, kChannelCount };

// One image map's effect on the surface; returns the cut-out value it leaves (0 for none).
void apply_image(const _OV3_MATERIAL* material, const _OV3_MAT_IMAGE* image, _OV3_RAY* ray, double* normal,
                 const _OV3_BLEND_OFFSET* offset, _OV3_SURFACE* s, const double* texture, const double* sums,
                 double d0, double d0_plus_specular) {
  const _OV3_BITMAP* bitmap = image->bitmap;
  float color[3];
  // m is the mask value, which fades the image out: at 1 the image adds no colour, factor or
  // relief. cut stays 0 unless the mask is a cut-out.
  double m = 0.0, cut = 0.0;
  double u = 0.0, v = 0.0;
  int flipped[2] = {0, 0};
  // Without a ray there is no point to look up, so the picture's average colour stands in, and
  // mask, jitter and relief are left out.
  if (ray) {
    // The matrix places the texture point on the picture and the inverse tile size turns lengths
    // into tiles: 0.75 along a tile 0.5 wide gives u = 1.5.
    u = (image->matrix[0] * texture[0] + image->matrix[1] * texture[1] + image->matrix[2] * texture[2] +
         image->matrix[3]) * image->inverse_tile_width;
    v = (image->matrix[4] * texture[0] + image->matrix[5] * texture[1] + image->matrix[6] * texture[2] +
         image->matrix[7]) * image->inverse_tile_height;
    if (offset && (offset->flags & OV3_OFFSET_TEXTURE)) {
      u += offset->texture_offset[0];
      v += offset->texture_offset[1];
    }
    double* coord[2] = {&u, &v};
    for (int a = 0; a < 2; ++a) {
      // floor keeps the remainder in range for negative coordinates too: -0.25 lies in tile -1 at
      // 0.75.
      const double tile = std::floor(*coord[a]);
      *coord[a] -= tile;
      // Odd tiles run backwards when mirrored: 1.25 is tile 1 at 0.25 and becomes 0.75. The flip
      // is remembered because the relief needs to know which way the picture runs.
      if ((image->flags & OV3_IMAGE_MIRROR) && (static_cast<long long>(tile) & 1)) {
        *coord[a] = 1.0 - *coord[a];
        flipped[a] = 1;
      }
    }
    const double inverse_tile[2] = {image->inverse_tile_width, image->inverse_tile_height};
    int level = 0;
    double fraction = 0.0;
    ov_mip_level_select(ov_texture_footprint(ray, inverse_tile, bitmap), &level, &fraction, bitmap->level_count);
    // Jittered lookups trade a little sharpness for less aliasing of fine pictures.
    const double scale = (image->flags & OV3_IMAGE_JITTER_LARGE)    ? 1.0
                         : (image->flags & OV3_IMAGE_JITTER_MEDIUM) ? 0.7
                         : (image->flags & OV3_IMAGE_JITTER_SMALL)  ? 0.2
                                                                    : 0.0;
    if (scale != 0.0) {
      double jitter[2];
      ov_jitter_offset(ray->sample, g_image_jitter, jitter);
      // Clamping rather than wrapping keeps a jittered lookup near an edge from jumping to the
      // opposite side of the picture.
      u = std::clamp(u + jitter[0] * scale, 0.0, 1.0);
      v = std::clamp(v + jitter[1] * scale, 0.0, 1.0);
    }
    double sample[4];
    const double uv[2] = {u, v};
    ov_sample_mipmap(bitmap, uv, level, fraction, sample);
    if (image->mask && image->mask->type != OV3_MASK_NONE) {
      float value = 0.0f;
      // The mask is given the sample as read from the picture; the gamma below applies only to the
      // colour.
      ov_mask_value_of_sample(bitmap, image->mask, sample, &value);
      m = value;
      if (image->mask->flags & OV3_MASK_CUT_OUT) cut = m;
    }
    for (int i = 0; i < 3; ++i) color[i] = static_cast<float>(sample[i]);
    gamma_color(color);
  } else {
    copy3(color, bitmap->average_color);
    gamma_color(color);
  }

  const double strength = image->strength;
  if (strength != 0.0) {
    // Images on one channel share it by strength, and each share is scaled by the strength again.
    // One image of 0.8 gets 0.8 x 1 = 0.8; two of 0.5 get 0.5 x 0.5 / 1.0 = 0.25 each.
    auto weight = [&](int channel) { return strength * (strength / sums[channel]) * (1.0 - m); };
    // The check on the sum prevents a division by zero in weight, and the same holds for the other
    // channels.
    if ((image->flags & OV3_IMAGE_COLOR) && sums[kColor] != 0.0) {
      const double k = weight(kColor);
      mix_color(s->DiffuseReflectionColor, color, k);
      mix_color(s->DiffuseTransmissionColor, color, k);
      if (material->Flags & OV3_MATERIAL_METALLIC) copy3(s->SpecularReflectionColor, s->DiffuseTransmissionColor);
    }
    if ((image->flags & OV3_IMAGE_TRANSPARENT_COLOR) && sums[kTransparent] != 0.0)
      mix_color(s->SpecularTransmissionColor, color, weight(kTransparent));
    if ((image->flags & OV3_IMAGE_SPECULAR_COLOR) && sums[kSpecular] != 0.0)
      mix_color(s->SpecularReflectionColor, color, weight(kSpecular));
    // For the two factor channels the picture acts as a grey map, and its brightest channel
    // counts.
    const double g = std::max({color[0], color[1], color[2]});
    if ((image->flags & OV3_IMAGE_REFLECTIVITY) && sums[kReflectivity] != 0.0) {
      // Moves diffuse reflectance into the mirror factor. A lone image of strength 1 with g = 0.5
      // and d0 = 0.8 moves 0.4. Using d0 rather than the current value keeps the amount
      // independent of earlier images.
      const double c = strength / sums[kReflectivity] * g * strength * (1.0 - m) * d0;
      s->SpecularReflectance = static_cast<float>(std::min(s->SpecularReflectance + c, 1.0));
      // The highlight sharpens with the new mirror factor: 0.5 gives an exponent of 151.
      s->HighlightExponent = s->SpecularReflectance * 300.0f + 1.0f;
      s->DiffuseReflectance = static_cast<float>(std::max(s->DiffuseReflectance - c, 0.0));
    }
    if ((image->flags & OV3_IMAGE_TRANSPARENCY) && sums[kTransparency] != 0.0) {
      // The amount is measured against diffuse plus specular before any image. The other three
      // factors each drop by all of it, but not below zero.
      const double c = strength / sums[kTransparency] * g * strength * (1.0 - m) * d0_plus_specular;
      s->SpecularTransmission = static_cast<float>(std::min(s->SpecularTransmission + c, 1.0));
      s->DiffuseTransmission = static_cast<float>(std::max(s->DiffuseTransmission - c, 0.0));
      s->DiffuseReflectance = static_cast<float>(std::max(s->DiffuseReflectance - c, 0.0));
      s->SpecularReflectance = static_cast<float>(std::max(s->SpecularReflectance - c, 0.0));
    }
  }

  if (ray && image->relief != 0.0) {
    // u and v lie in 0 to 1 here, both ends included, so the pixel numbers stay within 0 to width
    // - 1 and height - 1.
    const int x = static_cast<int>((bitmap->width - 1) * u);
    const int y = static_cast<int>((bitmap->height - 1) * v);
    double axis_u[3], axis_v[3], tilted[3];
    // The axes are built from the normal as tilted so far, so the reliefs of several images add
    // up.
    ov_make_axes(normal, axis_u, axis_v, 1e-6);
    const int mode = (image->flags & OV3_IMAGE_MIRROR) ? OV3_TILE_MIRROR : OV3_TILE_REPEAT;
    if (ov_image_relief(bitmap, x, y, mode, flipped, (1.0 - m) * image->relief, axis_u, axis_v, normal, tilted))
      std::memcpy(normal, tilted, sizeof tilted);
  }

  // A cut-out comes last because it replaces the factors set above. A value of 0.25 leaves a
  // quarter transparent and three quarters diffuse, and an IOR of 1 lets rays through without
  // bending.
  if (cut != 0.0) {
    s->SpecularTransmission = static_cast<float>(cut);
    s->IOR = 1.0f;
    s->DiffuseTransmission = 0.0f;
    s->DiffuseReflectance = static_cast<float>(1.0 - cut);
    s->SpecularReflectance = 0.0f;
    set3(s->SpecularTransmissionColor, 1.0f, 1.0f, 1.0f);
  }
}

}  // namespace

// The pair is written without any locking, so it has to be set before the workers start reading
// it.
OV3_API int ov_set_image_jitter(double x, double y) {
  g_image_jitter[0] = x;
  g_image_jitter[1] = y;
  return 1;
}

// Describes an opaque black surface: full diffuse reflectance with a black colour and no
// transmission. This is what a null material resolves to.
OV3_API int ov_void_surface(_OV3_SURFACE* s) {
  s->flags = 0;
  s->material = nullptr;
  s->DiffuseReflectance = 1.0f;
  s->SpecularReflectance = 0.0f;
  s->DiffuseTransmission = 0.0f;
  s->SpecularTransmission = 0.0f;
  set3(s->DiffuseReflectionColor, 0.0f, 0.0f, 0.0f);
  set3(s->SpecularReflectionColor, 1.0f, 1.0f, 1.0f);
  set3(s->DiffuseTransmissionColor, 0.0f, 0.0f, 0.0f);
  set3(s->SpecularTransmissionColor, 0.0f, 0.0f, 0.0f);
  set3(s->AuxColor, 1.0f, 1.0f, 1.0f);
  s->HighlightExponent = 0.0f;
  s->IOR = 1.0f;
  s->Atten = 0.0f;
  s->SelfLuminance = 0.0f;
  set3(s->HighlightColor, 1.0f, 1.0f, 1.0f);
  return 1;
}

// Copies the material's own factors and colours, before bumps and images. Flags are only added to
// s->flags, so the caller must have cleared them, as ov_evaluate_material_node does through
// ov_void_surface.
OV3_API int ov_material_base_surface(const _OV3_MATERIAL* m, _OV3_SURFACE* s) {
  s->DiffuseReflectance = m->DiffuseReflectance;
  s->SpecularReflectance = m->SpecularReflectance;
  s->DiffuseTransmission = m->DiffuseTransmission;
  s->SpecularTransmission = m->SpecularTransmission;
  copy3(s->DiffuseReflectionColor, m->Color);
  // A metallic material mirrors in its own colour instead of its specular colour.
  copy3(s->SpecularReflectionColor, (m->Flags & OV3_MATERIAL_METALLIC) ? m->Color : m->SpecularColor);
  copy3(s->DiffuseTransmissionColor, m->TranslucentColor);
  copy3(s->SpecularTransmissionColor, m->TransparentColor);
  set3(s->AuxColor, 1.0f, 1.0f, 1.0f);
  if (m->Flags & OV3_MATERIAL_EXPLICIT_HOTSPOT) {
    s->HighlightExponent = m->HotspotSharpness;
    copy3(s->HighlightColor, m->HotspotColor);
    // An explicit hotspot scales with all the reflected light: 0.2 specular plus 0.6 diffuse at
    // intensity 0.5 gives 0.4.
    s->Highlight = (m->SpecularReflectance + m->DiffuseReflectance) * m->HotspotIntensity;
  } else {
    s->HighlightExponent = m->HighlightExponent;
    copy3(s->HighlightColor, m->SpecularColor);
    s->Highlight = m->SpecularReflectance;
  }
  s->IOR = m->IOR;
  s->Atten = m->Atten;
  s->SelfLuminance = m->SelfLuminance;
  if (m->Flags & OV3_MATERIAL_NO_OBJECT_REFLECTIONS) s->flags |= OV3_SURFACE_NO_OBJECT_REFLECTIONS;
  if (m->Flags & OV3_MATERIAL_NO_BLURRY_REFLECTIONS) s->flags |= OV3_SURFACE_NO_BLURRY_REFLECTIONS;
  if (m->Flags & OV3_MATERIAL_NO_BLURRY_REFRACTIONS) s->flags |= OV3_SURFACE_NO_BLURRY_REFRACTIONS;
  return 1;
}

// Resolves a material without children. coords holds the mapped point in entries 0 to 2 and the
// texture coordinates in 3 to 5. normal is changed in place, first by the bumps and then by image
// reliefs. With a null ray only the base factors and the images' average colours count.
OV3_API int ov_evaluate_simple_material(_OV3_MATERIAL* m, _OV3_RAY* ray, double* normal, _OV3_BLEND_OFFSET* offset,
                                        _OV3_SURFACE* s, const double* coords) {
  ov_material_base_surface(m, s);
  // Taken before any image changes the surface, so that all images measure their share against the
  // same starting factors.
  const double d0 = s->DiffuseReflectance;
  const double d0_plus_specular = d0 + s->SpecularReflectance;
  const double* mapped = coords;
  const double* texture = coords + 3;

  if (ray && offset && (offset->flags & OV3_OFFSET_COLOR)) {
    for (int i = 0; i < 3; ++i)
      s->DiffuseReflectionColor[i] = std::clamp(s->DiffuseReflectionColor[i] + offset->color_offset[i], 0.0f, 1.0f);
  }

  if (ray) {
    for (const _OV3_BUMP* bump = m->BumpList; bump; bump = bump->next) {
      if (!bump->procedure) continue;
      double p[3];
      transform_point(bump->matrix, (bump->flags & OV3_BUMP_ON_TEXTURE) ? texture : mapped, p);
      // Frequency scales the placed point per axis: at a frequency of 4, a position of 0.5 is
      // handed over as 2.0.
      for (int a = 0; a < 3; ++a) p[a] *= bump->Frequency[a];
      bump->procedure(p, normal, bump->amplitude);
      s->flags |= OV3_SURFACE_BUMPED;
    }
  }

  if (m->ImageList) {
    // The strengths are totalled in a first pass because each image's share divides by the total
    // for its channel.
    double sums[kChannelCount] = {};
    for (const _OV3_MAT_IMAGE* image = m->ImageList; image; image = image->next) {
      if (image->strength == 0.0f) continue;
      for (int c = 0; c < kChannelCount; ++c)
        if (image->flags & kImageChannels[c]) sums[c] += image->strength;
    }
    for (const _OV3_MAT_IMAGE* image = m->ImageList; image; image = image->next) {
      // A picture that did not load leaves the surface as it is.
      if (!image->bitmap || !image->bitmap->pixels) continue;
      apply_image(m, image, ray, normal, offset, s, texture, sums, d0, d0_plus_specular);
    }
  }
  return 1;
}

// Mixes two resolved surfaces and, with weights of their own, two normals. The weights are used as
// given and not normalised, so the caller should pass pairs that add up to 1.
OV3_API int ov_blend_surfaces(const _OV3_SURFACE* surfaces, _OV3_SURFACE* result, const double* normal0,
                              const double* normal1, double* result_normal, const double* surface_weights,
                              const double* normal_weights) {
  const double a = surface_weights[0], b = surface_weights[1];
  // The result keeps the material it was resolved for; the children carry none.
  _OV3_MATERIAL* material = result->material;
  // With a weight of zero the other surface is copied whole, flags included, and its own weight is
  // not applied.
  if (a == 0.0) {
    *result = surfaces[1];
  } else if (b == 0.0) {
    *result = surfaces[0];
  } else {
    const _OV3_SURFACE& s0 = surfaces[0];
    const _OV3_SURFACE& s1 = surfaces[1];
    // With weights 0.25 and 0.75, values of 1.0 and 0.2 mix to 0.4.
    auto mix = [a, b](float x, float y) { return static_cast<float>(a * x + b * y); };
    auto mix3 = [&](float* out, const float* x, const float* y) {
      for (int i = 0; i < 3; ++i) out[i] = mix(x[i], y[i]);
    };
    result->flags |= s0.flags | s1.flags;
    result->DiffuseReflectance = mix(s0.DiffuseReflectance, s1.DiffuseReflectance);
    result->SpecularReflectance = mix(s0.SpecularReflectance, s1.SpecularReflectance);
    result->DiffuseTransmission = mix(s0.DiffuseTransmission, s1.DiffuseTransmission);
    result->SpecularTransmission = mix(s0.SpecularTransmission, s1.SpecularTransmission);
    mix3(result->DiffuseReflectionColor, s0.DiffuseReflectionColor, s1.DiffuseReflectionColor);
    mix3(result->SpecularReflectionColor, s0.SpecularReflectionColor, s1.SpecularReflectionColor);
    mix3(result->DiffuseTransmissionColor, s0.DiffuseTransmissionColor, s1.DiffuseTransmissionColor);
    mix3(result->SpecularTransmissionColor, s0.SpecularTransmissionColor, s1.SpecularTransmissionColor);
    mix3(result->AuxColor, s0.AuxColor, s1.AuxColor);
    result->HighlightExponent = mix(s0.HighlightExponent, s1.HighlightExponent);
    result->IOR = mix(s0.IOR, s1.IOR);
    result->Atten = mix(s0.Atten, s1.Atten);
    result->SelfLuminance = mix(s0.SelfLuminance, s1.SelfLuminance);
    result->Highlight = mix(s0.Highlight, s1.Highlight);
    mix3(result->HighlightColor, s0.HighlightColor, s1.HighlightColor);
  }
  // The whole-structure copies above replace the material with the child's, so it is put back
  // here.
  result->material = material;

  const double c = normal_weights[0], e = normal_weights[1];
  if (c == 0.0) {
    // memmove allows result_normal to be the same array as the source normal.
    std::memmove(result_normal, normal1, 3 * sizeof(double));
  } else if (e == 0.0) {
    std::memmove(result_normal, normal0, 3 * sizeof(double));
  } else {
    double n[3];
    for (int i = 0; i < 3; ++i) n[i] = c * normal0[i] + e * normal1[i];
    const double length = std::sqrt(dot3(n, n));
    // Opposite normals of equal weight cancel to zero length, which must not be divided by.
    if (length != 0.0)
      for (double& x : n) x /= length;
    std::memcpy(result_normal, n, sizeof n);
  }
  return 1;
}

// Resolves one node of a material tree. A plain material goes to ov_evaluate_simple_material; a
// blended one resolves both children by recursion and mixes them. The surface is reset first, so a
// null material yields opaque black and a return of 0.
OV3_API int ov_evaluate_material_node(_OV3_MATERIAL* m, _OV3_RAY* ray, double* normal, int depth,
                                      _OV3_BLEND_OFFSET* offset, _OV3_SURFACE* s, const double* coords) {
  ov_void_surface(s);
  if (!m) return 0;
  // Only the root is recorded on the surface and the ray; children leave both alone, so a hit is
  // known by the material it was given.
  if (depth == 0) {
    s->material = m;
    if (ray) ray->material_id = m->Id;
  }
  if (!(m->Flags & OV3_MATERIAL_BLENDED)) return ov_evaluate_simple_material(m, ray, normal, offset, s, coords);
  // The depth limit also ends the recursion when a material's children lead back to itself; such a
  // node counts as black.
  if (depth >= OV3_MAX_BLEND_DEPTH) {
    ov_void_surface(s);
    return 0;
  }

  const bool on_texture = (m->BlendFlags & OV3_BLEND_ON_TEXTURE) != 0;
  // Same layout as coords: mapped point, then texture coordinates, both put through this node's
  // matrix. The children receive pair as their coords, so placements add up down the tree. With
  // on_texture both halves come from the texture coordinates.
  double pair[6];
  for (int k = 0; k < 2; ++k) {
    transform_point(m->matrix, on_texture ? coords + 3 : coords + 3 * k, pair + 3 * k);
    if (offset && (offset->flags & OV3_OFFSET_TEXTURE))
      for (int a = 0; a < 3; ++a) pair[3 * k + a] += offset->texture_offset[a];
  }
  double point[3];
  for (int a = 0; a < 3; ++a) point[a] = m->Frequency[a] * pair[on_texture ? 3 + a : a];

  // The procedures see the flag bits that BlendFlags chooses in a copy of the parameters: every
  // worker resolves the same material at once, so the shared block is never written here.
  _OV3_BLEND_PARAMS params = m->ProcedureParams;
  if (ray) {
    params.flags &= ~DWORD(3);
    if (m->BlendFlags & OV3_BLEND_PARAM_FLAG0) params.flags |= 1;
    if (m->BlendFlags & OV3_BLEND_PARAM_FLAG1) params.flags |= 2;
  }
  // Zeroed, so without an offset procedure the children see no offset flags and shift nothing. The
  // procedure has to run before the children, which read its offsets.
  _OV3_BLEND_OFFSET offsets[2] = {};
  if (ray && m->offset_procedure) m->offset_procedure(point, &params, offsets, ray, m->Frequency);

  _OV3_SURFACE children[2];
  double normals[2][3];
  for (int i = 0; i < 2; ++i) {
    // Each child tilts its own copy of the normal, so the first child's bumps do not leak into the
    // second.
    std::memcpy(normals[i], normal, sizeof normals[i]);
    ov_evaluate_material_node(m->Children[i], ray, normals[i], depth + 1, &offsets[i], &children[i], pair);
    // The blend procedure below can read the resolved children through these pointers, which are
    // valid only until this call returns.
    offsets[i].surface = &children[i];
  }

  // w is the share of the first child. Without a blend procedure it stays 0 and the second child
  // is taken whole.
  double w = 0.0;
  if (m->blend_procedure)
    w = ray ? m->blend_procedure(point, &params, offsets, ray, m->Frequency)
            : m->blend_procedure(nullptr, &params, offsets, nullptr, m->Frequency);
  const double weights[2] = {w, 1.0 - w};
  ov_blend_surfaces(children, s, normals[0], normals[1], normal, weights, weights);
  return 1;
}

// Entry point for one hit: maps the point, resolves the material tree, then applies decals and
// waves. A null ray gives an averaged surface with no position. With a ray, shading_normal is both
// input and output, so a second call on the same ray would start from the tilted normal.
OV3_API int ov_evaluate_material(_OV3_MATERIAL* material, _OV3_RAY* ray, _OV3_SURFACE* surface) {
  double normal[3] = {0.0, 0.0, 1.0};
  double coords[6] = {};
  if (ray) {
    double sign = 1.0;
    // The geometric normal decides the side, and the same sign turns the shading normal, so the
    // two are flipped together.
    if (dot3(ray->normal, ray->direction) > 0.0) sign = -1.0;
    for (int a = 0; a < 3; ++a) ray->oriented_normal[a] = sign * ray->normal[a];
    _OV3_MAPPING_REQUEST request{};
    request.point = ray->mapping_point;
    // The request points into coords, so ov_apply_mapping has to run before the node is resolved
    // from them.
    request.mapped_point = coords;
    request.uvw = coords + 3;
    request.normal = ray->oriented_normal;
    request.mapped_normal = ray->mapped_normal;
    _OV3_PRIM* prim = ray->hit;
    // A ray without a primitive, or a primitive that offers no mapping, falls back to
    // OV3_MAPPING_NONE.
    if (!(prim && prim->vft && prim->vft->get_mapping && prim->vft->get_mapping(prim, &request.mapping)))
      request.mapping.Type = OV3_MAPPING_NONE;
    // Only the two angular mappings are given the texture frequency; it is zero if the material
    // has none.
    if (request.mapping.Type == OV3_MAPPING_ANGULAR_CYLINDRICAL || request.mapping.Type == OV3_MAPPING_ANGULAR_SPHERICAL)
      if (!material || !ov_material_texture_frequency(material, request.frequency))
        request.frequency[0] = request.frequency[1] = 0.0;
    ov_apply_mapping(&request);
    // Bumps and reliefs tilt the interpolated normal, turned to the side the ray sees, so that
    // smoothed meshes stay smooth.
    for (int a = 0; a < 3; ++a) normal[a] = sign * ray->shading_normal[a];
  }
  ov_evaluate_material_node(material, ray, normal, 0, nullptr, surface, coords);
  if (ray) {
    // Decals and waves work on the finished surface and normal, so they follow the whole tree, and
    // the normal is stored only after both.
    ov_apply_decals(ray, surface, normal);
    ov_apply_waves(ray, normal);
    std::memcpy(ray->shading_normal, normal, sizeof normal);
  }
  // The colours are converted once, after blending and decals, so the mixing above works on
  // unconverted values.
  if (ov_simple_mode) {
    ov_gamma_lookup_color(surface->DiffuseReflectionColor);
    ov_gamma_lookup_color(surface->SpecularReflectionColor);
    ov_gamma_lookup_color(surface->DiffuseTransmissionColor);
    ov_gamma_lookup_color(surface->SpecularTransmissionColor);
    ov_gamma_lookup_color(surface->AuxColor);
    ov_gamma_lookup_color(surface->HighlightColor);
  }
  return 1;
}

OV3_API int ov_resolve_surface(_OV3_MATERIAL* material, _OV3_RAY* ray, _OV3_SURFACE* surface) {
  return ov_evaluate_material(material, ray, surface);
}

// Finds the first frequency in the tree and returns 1. When there is none it returns 0 and leaves
// out2 untouched, so the caller must supply its own default.
OV3_API int ov_material_texture_frequency(const _OV3_MATERIAL* m, double* out2) {
  if (!m) return 0;
  if (m->Flags & OV3_MATERIAL_BLENDED) {
    const int number = ov_blend_procedure_number(m->blend_procedure);
    // These three procedures do not supply a frequency of their own, so the search goes on into
    // the children, the first one before the second.
    if (number != OV3_BLEND_BLEND && number != OV3_BLEND_CLEAR_FINISH && number != OV3_BLEND_ANGULAR) {
      out2[0] = m->Frequency[0];
      out2[1] = m->Frequency[1];
      return 1;
    }
    return ov_material_texture_frequency(m->Children[0], out2) || ov_material_texture_frequency(m->Children[1], out2);
  }
  // Images come before bumps, and only the head of each list counts. A tile 0.25 wide, with an
  // inverse width of 4, gives a frequency of 4.
  if (m->ImageList) {
    out2[0] = m->ImageList->inverse_tile_width;
    out2[1] = m->ImageList->inverse_tile_height;
    return 1;
  }
  if (m->BumpList) {
    out2[0] = m->BumpList->Frequency[0];
    out2[1] = m->BumpList->Frequency[1];
    return 1;
  }
  return 0;
}
