// Conversion of material libraries of the previous generation, whose records the host's reader
// hands over one by one, into a material library.
#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "image/gamma.h"
#include "files/library_blocks.h"
#include "ov3/dialogs.h"
#include "ov3/mapping.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/strings.h"
#include "ov3/sys.h"

using namespace ovmat;

namespace {

float max3(const float* c) { return std::max({c[0], c[1], c[2]}); }

// A narrow text of a fixed field, terminated within it, in UTF-16.
void widen(const char* text, size_t field, WCHAR* out, int out_chars) {
  // At most 127 bytes go into the zeroed buffer, so the text is terminated even when the fixed
  // field is full and has no terminator of its own.
  char copy[128] = {};
  std::memcpy(copy, text, std::min(field, sizeof(copy) - 1));
  // The size is passed in bytes, not characters: 80 characters become 160.
  ov_mbstowcs(copy, out, out_chars * int(sizeof(WCHAR)));
}

// Makes a bump with one frequency for all three directions and its axis along z. It is not linked
// to any list; the caller puts it into one. The key picks its name from the main string table.
_OV3_BUMP* new_bump(OV3_BUMP_PROC procedure, int key, double frequency, double amplitude) {
  auto* b = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
  if (!b) return nullptr;
  b->procedure = procedure;
  lstrcpynW(b->name, ov_get_message(ov_main_string_table(), key), OV3_BUMP_NAME_CHARS);
  b->axis[2] = 1.0;
  for (double& f : b->Frequency) f = frequency;
  b->amplitude = amplitude;
  // The matrix is built from the axis and the zeroed origin, so the axis must be set before this.
  ov_build_matrix(b->axis, b->origin, 0.0, b->matrix);
  return b;
}

// A missing old row still gives a default material, so null means only that memory ran out.
_OV3_MATERIAL* convert_plain(const _OV3_OLD_MATERIAL* old) {
  _OV3_MATERIAL* m = ov_new_default_material();
  if (m && old) ov_convert_old_material(m, old);
  return m;
}

}  // namespace

// Returns a colour-key mask the caller owns, or null when the row has no key or memory ran out.
// The first flag bit selects the row's own key colour; otherwise the preset slots are searched.
OV3_API _OV3_MASK* ov_convert_old_mask(const _OV3_OLD_MATERIAL* old) {
  static const float kPresets[5][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float* key = nullptr;
  if (old->mask_flags & 1) {
    key = old->key_color;
  } else {
    // The first preset switched on wins, in the order black, white, red, green, blue. If only
    // slots 2 and 4 are set, the key is red.
    for (int i = 0; i < 5 && !key; ++i)
      if (old->preset_keys[i][0] != 0.0f) key = kPresets[i];
  }
  if (!key) return nullptr;
  auto* mask = static_cast<_OV3_MASK*>(ov_calloc(1, sizeof(_OV3_MASK)));
  if (!mask) return nullptr;
  mask->type = OV3_MASK_COLOR_KEY;
  mask->flags = (old->mask_flags & 2) ? OV3_MASK_CUT_OUT : 0;
  for (int c = 0; c < 3; ++c) mask->key_color[c] = key[c];
  // The range is scaled to a quarter: 0.4 becomes 0.1.
  mask->range = old->key_range * 0.25f;
  return mask;
}

// Converts one old row into an existing plain material; blended ones are refused. The order
// matters: the picture can raise the transparency, opacity follows from that, and the specular
// share and the colours follow from opacity.
OV3_API int ov_convert_old_material(_OV3_MATERIAL* m, const _OV3_OLD_MATERIAL* old) {
  if (!m || !old || (m->Flags & OV3_MATERIAL_BLENDED)) return 0;
  // The strongest channel serves as the amount of transparency, and the tint is worked out from it
  // further down.
  const float t = max3(old->transparency_color);
  m->Transparency = t;
  // A tile width of zero means the row has no picture. If the image record cannot be allocated,
  // the rest of the row is still converted.
  if (old->image_tile[0] != 0.0f) {
    _OV3_MAT_IMAGE* image = ov_new_mat_image();
    if (image) {
      image->flags = 0;
      widen(old->image_name, sizeof(old->image_name), image->file_name, OV3_MAT_IMAGE_PATH_CHARS);
      image->tile_width = old->image_tile[0] * 0.0254;
      image->tile_height = old->image_tile[1] * 0.0254;
      image->inverse_tile_width = guarded_reciprocal(image->tile_width);
      image->inverse_tile_height = guarded_reciprocal(image->tile_height);
      image->strength = old->image_strength;
      image->relief = old->image_relief;
      if (old->image_transparency != 0.0f) {
        // The picture may raise the material's transparency but never lower it. This has to happen
        // before the opacity is taken from it below.
        m->Transparency = std::max(t, old->image_transparency);
        image->flags |= OV3_IMAGE_TRANSPARENT_COLOR;
      }
      if (old->image_strength != 0.0f) {
        image->flags |= OV3_IMAGE_COLOR;
        if (m->Transparency != 0.0f) image->flags |= OV3_IMAGE_TRANSPARENT_COLOR;
      }
      if (_OV3_MASK* mask = ov_convert_old_mask(old)) {
        // The new image already has a mask, which must be freed before it is replaced. Without an
        // old key that mask stays.
        ov_free(image->mask);
        image->mask = mask;
      }
      free_image_list(m->ImageList);
      m->ImageList = image;
    }
  }
  float clear[3] = {0, 0, 0};
  // Dividing by the transparency gives the tint. A transparency colour of 0.5, 0.25, 0 with
  // transparency 0.5 gives 1, 0.5, 0. An opaque material skips the division by zero and keeps
  // black.
  if (m->Transparency != 0.0f)
    for (int c = 0; c < 3; ++c) clear[c] = old->transparency_color[c] / m->Transparency;
  m->Opacity = 1.0f - m->Transparency;
  const float s = max3(old->specular_color);
  if (s != 0.0f)
    for (int c = 0; c < 3; ++c) m->SpecularColor[c] = old->specular_color[c] / s;
  // A fifth of the reflection is added to the specular strength, up to a total of 1: 0.3 with a
  // reflection of 0.5 gives 0.4.
  const float S = std::min(1.0f, s + 0.2f * max3(old->reflection_color));
  const float q = std::min(1.0f, 0.02f * old->highlight_spread);
  // The base lies between 0 and 1 for non-negative input, so lower opacity raises the share: a
  // base of 0.2 stays 0.2 at opacity 1 and becomes about 0.45 at 0.5. The floor of 0.1 keeps the
  // exponent off zero, where even a base of 0 would give a share of 1.
  m->SpecularShare = float(std::pow(double(S) * std::sqrt(double(q)), std::max(double(m->Opacity), 0.1)));
  m->DiffuseShare = 1.0f - m->SpecularShare;
  const float L = max3(old->luminous_color);
  // Luminous colour takes precedence over everything else. A transparent material mixes its colour
  // with the tint: 0.5 at opacity 0.6 and a tint of 1 at transparency 0.4 give 0.3 + 0.4 = 0.7.
  for (int c = 0; c < 3; ++c) {
    if (L != 0.0f)
      m->Color[c] = old->luminous_color[c];
    else if (m->Transparency != 0.0f)
      m->Color[c] = m->Opacity * old->color[c] + m->Transparency * clear[c];
    else
      m->Color[c] = old->color[c];
  }
  if (L != 0.0f) {
    // The fourth root compresses the scale: a level of 1 gives 20000, and 0.0625 still gives
    // 10000.
    m->SelfLuminance = float(std::pow(double(L), 0.25) * 20000.0);
    m->Flags |= OV3_MATERIAL_HAS_SELF_LUMINANCE;
  }
  // The copies are taken before the gamma step, so each of the colours goes through
  // ov_degamma_color once.
  for (int c = 0; c < 3; ++c) m->TranslucentColor[c] = m->TransparentColor[c] = m->Color[c];
  ov_degamma_color(m->Color);
  ov_degamma_color(m->TranslucentColor);
  ov_degamma_color(m->SpecularColor);
  ov_degamma_color(m->TransparentColor);
  m->IOR = old->ior;
  m->Atten = old->atten;
  if (old->rubble_on) {
    if (_OV3_BUMP* b = new_bump(ov_bump_rubble, 671, 2480.314960629921, old->rubble_height * 0.5)) {
      b->next = m->BumpList;
      m->BumpList = b;
    }
  }
  // Bumps are put at the head of the list, so when both are on the sandpaper comes before the
  // rubble.
  if (old->sandpaper_on) {
    if (_OV3_BUMP* b = new_bump(ov_bump_sandpaper, 672, guarded_reciprocal(old->sandpaper_grain * 0.0127),
                                old->sandpaper_height)) {
      b->next = m->BumpList;
      m->BumpList = b;
    }
  }
  return 1;
}

// Creates the library, replacing a file already at the path, and adds one record per row. The
// enumerator is called with 1 for the first row and 0 for the following ones until it returns
// null; a null enumerator leaves a library without records.
OV3_API int ov_convert_material_library_i(const WCHAR* path, void* user, OV3_OLD_MATERIAL_ENUM enumerator) {
  HANDLE file = ov_matfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return 0;
  for (_OV3_OLD_MATERIAL* old = enumerator ? enumerator(user, 1) : nullptr; old; old = enumerator(user, 0)) {
    WCHAR key[80];
    widen(old->name, sizeof(old->name), key, 80);
    _OV3_MATERIAL* m = nullptr;
    if (old->kind == 0) {
      m = convert_plain(old);
    } else if ((m = new_complex_material())) {
      // Kind 0 was handled above; here 2 is granite, 3 is wood and any other kind becomes marble.
      const int number = old->kind == 2 ? OV3_BLEND_GRANITE : old->kind == 3 ? OV3_BLEND_WOOD : OV3_BLEND_MARBLE;
      set_blend_procedure(m, number);
      // Granite sizes are scaled ten times smaller, so its frequencies are ten times higher: a
      // size of 2 gives about 196.9 for granite and 19.69 for the others.
      const double scale = number == OV3_BLEND_GRANITE ? 0.00254 : 0.0254;
      for (int i = 0; i < 3; ++i) m->Frequency[i] = guarded_reciprocal(old->texture_size[i] * scale);
      m->axis[0] = m->axis[1] = 0.0;
      m->axis[2] = 1.0;
      ov_build_matrix(m->axis, m->origin, 0.0, m->matrix);
      _OV3_BLEND_PARAMS& p = m->ProcedureParams;
      p.octaves = 3;
      // Granite takes the parameter as it is. For the others it is squeezed towards 0.5 and never
      // goes below it: 1.0 becomes 0.6, while 0.2 gives 0.44 and is raised to 0.5.
      const float threshold = number == OV3_BLEND_GRANITE
                                  ? old->texture_param
                                  : std::max(0.5f, (old->texture_param - 0.5f) * 0.2f + 0.5f);
      p.p[0] = p.p[1] = threshold;
      p.p[2] = 1.0f;
      p.q[0] = p.q[1] = p.q[2] = old->texture_b * 0.5f;
      p.s[0] = p.s[1] = p.s[2] = old->texture_a;
      // The pattern's two phases are the blend's components, its own row and the row after it.
      m->Children[0] = convert_plain(old->components[0] ? old->components[0] : old);
      m->Children[1] = convert_plain(old->components[1]);
      for (_OV3_MATERIAL* child : m->Children)
        if (child) child->Parent = m;
    }
    if (m) {
      // The material is only a carrier between the old row and the file, so it is freed as soon as
      // its record is added.
      ov_matfile_add_record(file, key, m);
      free_material(m);
    }
  }
  CloseHandle(file);
  return 1;
}

// Asks for a name until one is accepted, then converts. name must hold OV3_NAME_CHARS characters:
// it starts as the suggestion and ends as the user's choice. Cancelling the dialog returns 0 with
// nothing written.
OV3_API int ov_convert_material_library(HWND owner, const WCHAR* old_name, void* user, OV3_OLD_MATERIAL_ENUM enumerator,
                                        WCHAR* name) {
  if (!name) return 0;
  u16snprintf(name, OV3_NAME_CHARS, u"ov2_%s", old_name ? old_name : u"");
  _OV3_STRING_TABLE table = ov_main_string_table();
  for (;;) {
    if (ui_get_name_dialog(owner, 0, name) != 1) return 0;
    WCHAR path[MAX_PATH];
    // A path that cannot be formatted into the buffer sends the user back to the name dialog.
    if (u16snprintf(path, MAX_PATH, u"%s%s.mlib", ov_support_dir, name) < 0) continue;
    HANDLE existing = ov_matfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (existing != INVALID_HANDLE_VALUE) {
      // The probe must be closed before converting, because the conversion opens the same path
      // with no sharing. Any answer but yes returns to the dialog.
      CloseHandle(existing);
      if (ov_MessageBox(owner, ov_get_message(table, 3081), ov_get_message(table, 1010), MB_YESNO | MB_ICONWARNING) !=
          IDYES)
        continue;
    }
    return ov_convert_material_library_i(path, user, enumerator);
  }
}
