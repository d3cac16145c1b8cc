// Materials: making, copying and releasing them, the plain materials hosts build from a colour, and
// the bump-list helpers that copying needs.
#include "ov3/material.h"
#include "files/library_blocks.h"
#include "ov3/material_library.h"

#include "image/gamma.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/strings.h"

#include <cmath>
#include <cstring>

namespace {

void set_rgb(float* block, float r, float g, float b) {
  block[0] = r;
  block[1] = g;
  block[2] = b;
}

// Indices 0, 5, 10 and 15 are the ones divisible by 5, which is the diagonal of a 4 by 4 matrix.
void set_identity(double* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// The record comes zero-filled, and the builders rely on that: free_material can run on a
// half-built material because pointers nobody set yet are null.
_OV3_MATERIAL* new_record() { return static_cast<_OV3_MATERIAL*>(ov_calloc(1, sizeof(_OV3_MATERIAL))); }

// The base values of the default, fake and matte materials; no surface yet.
void default_values(_OV3_MATERIAL* m) {
  // Without the blended bit, free_material and ov_set_material_transmission treat the record as
  // plain.
  m->Flags = 0;
  m->reserved_three = 3;
  m->Opacity = 1.0f;
  m->DiffuseShare = 1.0f;
  m->SpecularShare = 0.0f;
  m->DiffuseReflectance = 1.0f;
  m->SpecularReflectance = 0.0f;
  m->Transparency = 0.0f;
  m->TransparentFinish = 0.0f;
  m->ClearShare = 1.0f;
  m->SpecularTransmission = 0.0f;
  m->DiffuseTransmission = 0.0f;
  m->HighlightExponent = 0.0f;
  m->IOR = 1.05f;
  m->Atten = 0.0f;
  set_rgb(m->Color, 0.7f, 0.7f, 0.7f);
  set_rgb(m->SpecularColor, 1.0f, 1.0f, 1.0f);
  set_rgb(m->TranslucentColor, 0.7f, 0.7f, 0.7f);
  set_rgb(m->TransparentColor, 0.7f, 0.7f, 0.7f);
  m->HotspotSharpness = 25.0f;
  m->HotspotIntensity = 1.0f;
  set_rgb(m->HotspotColor, 1.0f, 1.0f, 1.0f);
}

// A default material with the values the caller sets in between, and its average surface. Null when
// memory ran out.
template <class Fill>
_OV3_MATERIAL* make_plain(Fill fill) {
  // The caller's values go in before the surface is made, because the surface is evaluated from
  // them. A failed surface frees the whole record, so the caller gets a complete material or null.
  _OV3_MATERIAL* m = new_record();
  if (!m) return nullptr;
  default_values(m);
  fill(m);
  if (!ov_make_average_surface(m)) {
    free_material(m);
    return nullptr;
  }
  return m;
}

// Copies an owned string; true when the source was null or the copy was made.
bool dupe_text(WCHAR** target, const WCHAR* source) {
  *target = nullptr;
  // A null source counts as success with a null target, so a null target after this point can mean
  // only that the copy failed.
  if (!source) return true;
  *target = ov_dupestring(source);
  return *target != nullptr;
}

// Copies a material and, for a blended one, its whole tree below. Each child copy gets the new
// node as its parent, and a failure at any depth frees what was made and returns null up the
// chain.
_OV3_MATERIAL* dupe_node(const _OV3_MATERIAL* source, _OV3_MATERIAL* parent) {
  _OV3_MATERIAL* copy = new_record();
  if (!copy) return nullptr;
  // This brings over every plain value at once, but also the source's pointers. Nothing may fail
  // or return until those are cleared below, or free_material would release memory the source
  // still owns.
  std::memcpy(static_cast<void*>(copy), source, sizeof(_OV3_MATERIAL));
  copy->Parent = parent;
  // Owned pointers start empty, so that a copy that fails half-way frees only what it made.
  copy->Surface = nullptr;
  copy->Name = nullptr;
  copy->Library = nullptr;
  // The flag decides which fields the record owns: children and a mask picture, or bump and image
  // lists. free_material branches on the same flag, so only the matching fields need clearing
  // here.
  const bool blended = (source->Flags & OV3_MATERIAL_BLENDED) != 0;
  if (blended) {
    copy->Children[0] = copy->Children[1] = nullptr;
    ovmat::share_mask_image(copy->ProcedureParams.mask_image);  // released by free_material, even on failure
  } else {
    copy->BumpList = nullptr;
    copy->ImageList = nullptr;
  }
  // If the name cannot be copied the library text is not tried, and it stays null for the
  // clean-up.
  bool ok = dupe_text(&copy->Name, source->Name) && dupe_text(&copy->Library, source->Library);
  if (ok && source->Surface) {
    copy->Surface = static_cast<_OV3_SURFACE*>(ov_malloc(sizeof(_OV3_SURFACE)));
    ok = copy->Surface != nullptr;
    if (ok) {
      *copy->Surface = *source->Surface;
      // The copy's average surface names the copy, never the original it may outlive.
      if (copy->Surface->material == source) copy->Surface->material = copy;
    }
  }
  // A missing child in the source stays missing and is no failure. The loop ends at the first
  // child that cannot be copied.
  if (ok && blended) {
    for (int i = 0; i < 2 && ok; ++i) {
      if (!source->Children[i]) continue;
      copy->Children[i] = dupe_node(source->Children[i], copy);
      ok = copy->Children[i] != nullptr;
    }
  } else if (ok) {
    // The source list is tested first because ov_dupe_bump_list returns null both for an empty
    // list and for a failed copy.
    if (source->BumpList) {
      copy->BumpList = ov_dupe_bump_list(source->BumpList);
      ok = copy->BumpList != nullptr;
    }
    if (ok && source->ImageList) {
      copy->ImageList = dupe_image_list(source->ImageList);
      ok = copy->ImageList != nullptr;
    }
  }
  if (!ok) {
    free_material(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

// Fills in a plain material in memory the caller supplies. Flags, Parent, Surface and
// owner_routine are left as they were, and the list and text pointers are overwritten without
// being freed, so the record must not own any of those yet.
OV3_API int ov_init_simple_material(_OV3_MATERIAL* m) {
  m->reserved_three = 3;
  m->Opacity = 1.0f;
  m->DiffuseShare = 1.0f;
  m->SpecularShare = 0.0f;
  m->reserved_share = 0.0f;
  m->SpecularReflectance = 0.0f;
  m->DiffuseReflectance = 1.0f;
  m->Transparency = 0.0f;
  m->TransparentFinish = 0.0f;
  m->ClearShare = 1.0f;
  m->SpecularTransmission = 0.0f;
  m->DiffuseTransmission = 0.0f;
  m->HighlightExponent = 1.0f;
  m->IOR = 1.0f;
  m->Atten = 0.0f;
  // Eight entries are set in each of these colours, whereas set_rgb, used for the hotspot colour,
  // sets only the first three.
  for (int i = 0; i < 8; ++i) {
    m->Color[i] = 0.0f;
    m->SpecularColor[i] = 1.0f;
    m->TranslucentColor[i] = 0.0f;
    m->TransparentColor[i] = 0.0f;
  }
  m->SelfLuminance = 0.0f;
  m->HotspotSharpness = 25.0f;
  m->HotspotIntensity = 1.0f;
  set_rgb(m->HotspotColor, 1.0f, 1.0f, 1.0f);
  m->BumpList = nullptr;
  m->ImageList = nullptr;
  m->Name = nullptr;
  m->Library = nullptr;
  m->Id = 0;
  return 1;
}

// Sets the fields that ov_init_simple_material leaves alone. Unlike the materials from make_plain,
// this one has no average surface until ov_make_average_surface is called.
OV3_API _OV3_MATERIAL* new_simple_material(void) {
  _OV3_MATERIAL* m = new_record();
  if (!m) return nullptr;
  ov_init_simple_material(m);
  m->Flags = 0;
  m->Parent = nullptr;
  m->owner_routine = nullptr;
  return m;
}

// Makes an empty blend: no procedure, no children, unit frequencies and an identity matrix. The
// caller attaches the children, which then belong to this material and are freed with it.
OV3_API _OV3_MATERIAL* new_complex_material(void) {
  _OV3_MATERIAL* m = new_record();
  if (!m) return nullptr;
  m->Flags = OV3_MATERIAL_BLENDED;
  m->BlendFlags = 0;
  m->blend_procedure = nullptr;
  m->ProcedureParams.octaves = 0;
  for (float& p : m->ProcedureParams.p) p = 1.0f;
  for (double& f : m->Frequency) f = 1.0;
  set_identity(m->matrix);
  return m;
}

OV3_API _OV3_MATERIAL* ov_new_default_material(void) {
  return make_plain([](_OV3_MATERIAL*) {});
}

// Each channel is capped at 0.99 and then raised to the material gamma, so an input of 1.0 is
// treated as 0.99. The result goes into the reflected, translucent and transparent colours alike,
// and the caller's array is not changed.
OV3_API _OV3_MATERIAL* ov_build_fake_material_ex(const float* rgb) {
  return make_plain([rgb](_OV3_MATERIAL* m) {
    for (int i = 0; i < 3; ++i) {
      const float c = static_cast<float>(std::pow(std::fmin(rgb[i], 0.99f), OV3_MATERIAL_GAMMA));
      m->Color[i] = m->TranslucentColor[i] = m->TransparentColor[i] = c;
    }
  });
}

OV3_API _OV3_MATERIAL* ov_build_fake_material(void) {
  const float grey[3] = {0.86704016f, 0.86704016f, 0.86704016f};
  return ov_build_fake_material_ex(grey);
}

// The colour is stored as given, with no cap and no gamma, and the translucent and transparent
// colours keep their default of 0.7.
OV3_API _OV3_MATERIAL* ov_build_matte_material(const float* rgb) {
  return make_plain([rgb](_OV3_MATERIAL* m) { set_rgb(m->Color, rgb[0], rgb[1], rgb[2]); });
}

// Works in place, so a colour must pass through it exactly once; a second call would raise it to
// the power again.
OV3_API int ov_degamma_color(float* rgb) {
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(std::pow(rgb[i], OV3_MATERIAL_GAMMA));
  return 1;
}

// The copy keeps the original's parent pointer, but the parent's child slots still name the
// original. The caller owns the copy and frees it with free_material.
OV3_API _OV3_MATERIAL* dupe_material(const _OV3_MATERIAL* material) {
  if (!material) return nullptr;
  return dupe_node(material, material->Parent);
}

// Frees a material with everything it owns, children included. Flags must match what the record
// holds, since they choose the branch. The parent is not touched, so a child freed on its own has
// to be taken out of its parent's slot by the caller.
OV3_API int free_material(_OV3_MATERIAL* m) {
  if (!m) return 0;
  ov_free(m->Surface);
  ov_free(m->Name);
  ov_free(m->Library);
  if (m->Flags & OV3_MATERIAL_BLENDED) {
    // The Mask picture is shared by every copy of the material; the last copy frees it.
    ov_release_mask_image(m->ProcedureParams.mask_image);
    for (_OV3_MATERIAL* child : m->Children)
      if (child) free_material(child);
  } else {
    ov_free_bump_list(m->BumpList);
    free_image_list(m->ImageList);
  }
  ov_free(m);
  return 1;
}

// Splits the transparency into a clear and a diffuse part that add up to it again. With
// Transparency 0.8 and TransparentFinish 0.25, ClearShare is 0.75, the specular part 0.6 and the
// diffuse part 0.2. Call it after either input changes.
OV3_API int ov_set_material_transmission(_OV3_MATERIAL* m) {
  if (!m || (m->Flags & OV3_MATERIAL_BLENDED)) return 0;
  m->ClearShare = 1.0f - m->TransparentFinish;
  m->SpecularTransmission = m->Transparency * m->ClearShare;
  m->DiffuseTransmission = m->Transparency * m->TransparentFinish;
  return 1;
}

OV3_API int ov_make_average_surface(_OV3_MATERIAL* material) {
  if (!material) return 0;
  // An existing surface block is reused, so calling this again after a change of values refreshes
  // it in place.
  if (!material->Surface) {
    material->Surface = static_cast<_OV3_SURFACE*>(ov_calloc(1, sizeof(_OV3_SURFACE)));
    if (!material->Surface) return 0;
  }
  ov_evaluate_material(material, nullptr, material->Surface);
  return 1;
}

OV3_API _OV3_BUMP* ov_dupe_bump_list(const _OV3_BUMP* first) {
  _OV3_BUMP* head = nullptr;
  // tail points at the link to fill next, first head and then the next field of the last copy,
  // which keeps the order without a special case for the first node.
  _OV3_BUMP** tail = &head;
  for (const _OV3_BUMP* b = first; b; b = b->next) {
    auto* copy = static_cast<_OV3_BUMP*>(ov_malloc(sizeof(_OV3_BUMP)));
    if (!copy) {
      ov_free_bump_list(head);
      return nullptr;
    }
    *copy = *b;
    // The copied link still leads into the source list. Cutting it here keeps the new list ended
    // at every step, so a failure frees only copies.
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

OV3_API int ov_free_bump_list(_OV3_BUMP* first) {
  while (first) {
    // The link has to be read before its node is freed.
    _OV3_BUMP* next = first->next;
    ov_free(first);
    first = next;
  }
  return 1;
}
