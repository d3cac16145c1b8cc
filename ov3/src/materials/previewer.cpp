// The material previewer's own small ray tracer, its pixel classification and its preview sizes.
#include "ov3/previewer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "image/gamma.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/ray.h"
#include "materials/preview_scene.h"

namespace {

using namespace ov_preview;

// A hit shaded at depth 4 casts no more rays, so a path from the eye shades the material at most
// five times, at depths 0 to 4.
constexpr int kMaxDepth = 4;
constexpr double kDiffuse = 0.8, kAmbient = 0.2;

// A stored hit keeps no ray, so pr_get_pixel rebuilds one from this point. It must stay the same
// eye that InitializePreviewer cast from.
const double kEye[3] = {0.1451, -0.273, 0.1785};
// Points towards the light and has unit length to about four digits, so its dot product with a
// unit normal serves directly as a cosine.
const double kLight[3] = {-0.3634, -0.7451, 0.5592};

// Lengths are in metres: 108 inches x 0.0254 = 2.7432. size_entry indexes both tables, so they
// must keep six entries in matching order, largest first.
const _OV3_PREVIEW_SIZE kInches[6] = {{u"108\"", 2.7432}, {u"36\"", 0.9144}, {u"18\"", 0.4572},
                                      {u"6\"", 0.1524},   {u"3\"", 0.0762},  {u"1\"", 0.0254}};
const _OV3_PREVIEW_SIZE kMillimetres[6] = {{u"3000mm", 3.0}, {u"1000mm", 1.0}, {u"500mm", 0.5},
                                           {u"150mm", 0.15}, {u"75mm", 0.075}, {u"25mm", 0.025}};

// Set by the thread that chooses a size or opens a previewer while other previewers' threads shade
// with them.
std::atomic<double> g_preview_size{0.5};
std::atomic<int> g_low_colour{0};
_OV3_PREVIEWER g_dialog_previewers[3];

// Objects without kCasts never block, which leaves the cube. The start is lifted 1e-5 along the
// normal so that a surface does not shadow itself.
bool in_shadow(const double point[3], const double normal[3]) {
  PRay s{};
  for (int a = 0; a < 3; ++a) s.o[a] = point[a] + 1e-5 * normal[a];
  set_direction(s, kLight);
  for (const _OV3_PREVIEW_OBJECT& o : kScene) {
    if (!(o.flags & kCasts)) continue;
    // The hit tests reject a hit beyond s.t, which starts at zero, so the limit has to be opened
    // first.
    s.t = 1e12;
    if (hit_object(s, o)) return true;
  }
  return false;
}

void trace(PRay& r, _OV3_MATERIAL* material, int depth);

// Bends r at its hit point and writes the continuing ray to out. Since out begins as a full copy
// of r, the caller must set its weights and clear its colour.
void refract(PRay& r, const double n[3], double ior, PRay& out) {
  // n faces the incoming ray.
  const double eta = r.inside ? ior : 1.0 / ior;
  const double c1 = -dot3(n, r.d);
  // k is the squared cosine of the refracted angle. Below zero there is no refracted ray and the
  // light is mirrored instead: leaving IOR 1.5 with c1 = 0.5 gives 1 - 2.25 x 0.75 = -0.6875.
  const double k = 1.0 - eta * eta * (1.0 - c1 * c1);
  out = r;
  double d[3];
  if (k < 0.0) {
    for (int a = 0; a < 3; ++a) d[a] = r.d[a] + 2.0 * c1 * n[a];
    out.inside = 1;
    set_direction(out, d);
    for (int a = 0; a < 3; ++a) out.o[a] = r.point[a] + 1e-5 * out.d[a];
    return;
  }
  for (int a = 0; a < 3; ++a) d[a] = eta * r.d[a] + (eta * c1 - std::sqrt(k)) * n[a];
  out.inside = !r.inside;
  set_direction(out, d);
  // Starting just beyond the surface, on the side away from n, keeps the next hit test from
  // finding the same point again.
  for (int a = 0; a < 3; ++a) out.o[a] = r.point[a] - 1e-5 * n[a];
}

// Resolves the material at r's hit and adds the light it sends back to r.color. Mirrored and
// transmitted rays go through trace, which can return here one level deeper. The caller must have
// filled in t, point, normal and both sets of weights.
void shade(PRay& r, _OV3_MATERIAL* material, int depth) {
  _OV3_RAY ray;
  std::memset(&ray, 0, sizeof ray);
  const double size = g_preview_size.load(std::memory_order_relaxed);
  for (int a = 0; a < 3; ++a) {
    ray.origin[a] = r.o[a];
    ray.direction[a] = r.d[a];
    ray.hit_point[a] = r.point[a];
    // The cube's edge is one scene unit, so a size of 0.5 lets the pattern run 0.5 m along it.
    // ray.hit stays null, which makes ov_evaluate_material use OV3_MAPPING_NONE.
    ray.mapping_point[a] = r.point[a] * size;
    ray.normal[a] = r.normal[a];
    ray.shading_normal[a] = r.normal[a];
  }
  ray.t = r.t;
  ray.flags &= ~0x7;
  _OV3_SURFACE S;
  std::memset(&S, 0, sizeof S);
  ov_evaluate_material(material, &ray, &S);
  // Bumps can tilt the normal past the viewing direction, so it is turned back to face the
  // incoming ray; refract relies on that.
  double N[3] = {ray.shading_normal[0], ray.shading_normal[1], ray.shading_normal[2]};
  if (dot3(N, r.d) > 0.0) for (double& v : N) v = -v;
  const double c = std::fabs(dot3(N, r.d));
  const double NL = dot3(N, kLight);
  // The mirror share of a transparent surface rises from 0 head-on to 1 at a grazing angle. IOR
  // 1.5 gives exponent 6, so c = 0.5 yields about 0.016. The 1.001 limit keeps the divisor away
  // from zero.
  const double F = S.IOR > 1.001 ? std::pow(1.0 - c, 3.0 / (S.IOR - 1.0)) : 0.0;
  const bool outside = !r.inside;

  if (outside && S.DiffuseReflectance != 0.0f) {
    for (int a = 0; a < 3; ++a) {
      const double k = S.DiffuseReflectionColor[a] * r.weights[a] * S.DiffuseReflectance;
      if (NL > 0.0) r.color[a] += k * NL;
      r.color[a] += k * kAmbient;
    }
  }
  if (outside && NL > 0.0 && (S.Highlight != 0.0f || S.SpecularTransmission != 0.0f)) {
    // N faces back along the ray and NL is positive, so the ray cannot point straight at the light
    // and h has a length to divide by.
    double h[3] = {kLight[0] - r.d[0], kLight[1] - r.d[1], kLight[2] - r.d[2]};
    const double len = std::sqrt(dot3(h, h));
    for (double& v : h) v /= len;
    const double lh = dot3(kLight, h);
    const double e = 1.0 - lh * lh;
    const double nh = std::max(0.0, dot3(N, h));
    const double amount = (e * e * e * S.SpecularTransmission + S.Highlight) * std::pow(nh, S.HighlightExponent) * 0.8 * 1.8;
    for (int a = 0; a < 3; ++a) r.color[a] += amount * S.HighlightColor[a] * r.weights[a];
  }
  if (outside && depth < kMaxDepth && !(S.flags & 0x4)) {
    // Mirror strengths up to 0.1 cast no ray. The remainder is stretched so that full strength
    // stays near 1: 0.9 x 1.111 = 0.9999, while 0.5 becomes about 0.444.
    double k = S.SpecularTransmission * F + S.SpecularReflectance - 0.1;
    if (k > 0.0) {
      k *= 1.111;
      PRay m{};
      double d[3];
      const double dn = dot3(r.d, N);
      for (int a = 0; a < 3; ++a) d[a] = r.d[a] - 2.0 * dn * N[a];
      set_direction(m, d);
      for (int a = 0; a < 3; ++a) {
        m.o[a] = r.point[a] + 1e-5 * m.d[a];
        m.weights[a] = S.SpecularReflectionColor[a] * r.weights[a] * k;
        m.weights2[a] = r.weights2[a];
      }
      m.inside = r.inside;
      trace(m, material, depth + 1);
      for (int a = 0; a < 3; ++a) r.color[a] += m.color[a];
    }
  }
  const double td = S.DiffuseTransmission, ts = S.SpecularTransmission;
  if (td != 0.0 || ts != 0.0) {
    // Atten is the loss per unit of length: 0.5 over a distance of 2 leaves 0.25. The result is
    // used for hits from inside, where r.t is the distance travelled through the object.
    const double atten = S.Atten != 0.0f ? std::pow(1.0 - S.Atten, r.t) : 1.0;
    if (r.inside && td != 0.0) {
      for (int a = 0; a < 3; ++a) {
        const double k = td * S.DiffuseTransmissionColor[a] * r.weights2[a] * atten;
        // Seen from inside, N points inwards, so a negative NL means that the light falls on the
        // outer face of this wall.
        if (NL < 0.0) r.color[a] += -k * NL;
        r.color[a] += k * kAmbient * 3.0;
      }
    }
    if (depth < kMaxDepth) {
      double w[3], w2[3];
      bool worth = false;
      for (int a = 0; a < 3; ++a) {
        // On the way in, w takes the transmission colour and the mirror loss, while w2 keeps the
        // plain weight for diffuse transmission. Inside, only attenuation is added to w, so the
        // colour is not applied again on the way out.
        if (outside) {
          w[a] = S.SpecularTransmissionColor[a] * r.weights[a] * (1.0 - F) * ts;
          w2[a] = r.weights[a];
        } else {
          w[a] = r.weights[a] * atten;
          w2[a] = w[a] * r.weights2[a];
        }
        // The ray is cast if at least one channel of either weight exceeds 0.05; anything fainter
        // is dropped.
        worth = worth || w[a] > 0.05 || w2[a] > 0.05;
      }
      if (worth) {
        PRay t{};
        r.normal[0] = N[0], r.normal[1] = N[1], r.normal[2] = N[2];
        // refract divides by the IOR, so zero or less is replaced by 1, which passes the ray
        // straight through.
        refract(r, N, S.IOR > 0.0f ? S.IOR : 1.0, t);
        std::memcpy(t.weights, w, sizeof w);
        std::memcpy(t.weights2, w2, sizeof w2);
        // The copy made by refract includes the colour r has gathered so far, which would
        // otherwise be counted twice.
        t.color[0] = t.color[1] = t.color[2] = 0.0;
        trace(t, material, depth + 1);
        for (int a = 0; a < 3; ++a) r.color[a] += t.color[a];
      }
    }
  }
  if (S.SelfLuminance != 0.0f) {
    double glow[3];
    self_luminous_glow(S.DiffuseReflectionColor, S.SelfLuminance, glow);
    // The glow is a floor under the lit colour rather than an addition, so a brightly lit point
    // keeps its value.
    for (int a = 0; a < 3; ++a) r.color[a] = std::max(r.color[a], glow[a]);
  }
}

// Adds the light arriving along r to r.color, scaled by r.weights. Only an object that carries the
// material goes on to shade; the others have a fixed matt look and end the path. first_hit resets
// the distance limit itself.
void trace(PRay& r, _OV3_MATERIAL* material, int depth) {
  const _OV3_PREVIEW_OBJECT* o = first_hit(r);
  if (!o) {
    const double grey = ov_preview_background(r.d);
    for (int a = 0; a < 3; ++a) r.color[a] += grey * r.weights[a];
    return;
  }
  if (o->flags & kCarries) {
    shade(r, material, depth);
    return;
  }
  const double l = dot3(r.normal, kLight);
  if (l <= 0.1) return;
  const bool shadowed = (o->flags & kReceives) && in_shadow(r.point, r.normal);
  // A blue object starts at channel 2 and so leaves red and green alone.
  for (int a = (o->flags & kBlue) ? 2 : 0; a < 3; ++a) {
    const double add = shadowed ? kAmbient * kDiffuse * r.weights[a] : (kAmbient + l) * r.weights[a] * kDiffuse;
    r.color[a] += std::min(add, 1.0);
  }
}

// Bit 0x80000 wins over 0x40000, and either wins over the two bits from bit 16. Flags of 0 give
// entry 2 (18 inches or 500 mm), 0x30000 gives entry 5.
int size_entry(DWORD flags) {
  if (flags & 0x80000) return 0;
  if (flags & 0x40000) return 1;
  return 2 + static_cast<int>((flags >> 16) & 3);
}

void free_hits(_OV3_PREVIEW_HIT* h) {
  while (h) {
    _OV3_PREVIEW_HIT* next = h->next;
    ov_free(h);
    h = next;
  }
}

}  // namespace

OV3_API double ov_preview_background(const double direction[3]) {
  // The grey depends on z alone: 0.2 from z = 0.6 upwards, 0.8 from z = -0.4 downwards, and 0.5 at
  // z = 0.1.
  const double x = std::clamp(0.6 - direction[2], 0.0, 1.0);
  return (1.0 - x) * 0.2 + x * 0.8;
}

// Classifies the pixels once, so that a change of material needs only pr_get_pixel. Without a
// window, the width and height already in p are used. Old pixels and hits are freed, so those
// pointers must be null or owned on entry. Returns the finished rows, fewer than the height if
// memory for a hit runs out.
OV3_API int InitializePreviewer(HWND window, _OV3_PREVIEWER* p) {
  if (!p) return 0;
  if (window) {
    RECT rc;
    GetClientRect(window, &rc);
    p->width = rc.right - rc.left;
    p->height = rc.bottom - rc.top;
    HDC dc = GetDC(window);
    g_low_colour.store(GetDeviceCaps(dc, BITSPIXEL) < 15 ? 1 : 0, std::memory_order_relaxed);
    ReleaseDC(window, dc);
  }
  if (p->width <= 0 || p->height <= 0) return 0;
  ov_free(p->pixels);
  free_hits(p->hits);
  p->hits = nullptr;
  p->pixels = static_cast<_OV3_PREVIEW_PIXEL*>(
      ov_calloc(p->width * p->height, static_cast<int>(sizeof(_OV3_PREVIEW_PIXEL))));
  if (!p->pixels) return 0;

  double D[3] = {2.1411, -4.0282, 2.6338};
  const double len = std::sqrt(dot3(D, D));
  for (double& v : D) v /= len;
  // U is shorter than 1, but V = D x U has the same length, so pixels stay square without
  // normalising either.
  const double U[3] = {-D[1], D[0], 0.0};  // (0, 0, 1) x D
  const double V[3] = {D[1] * U[2] - D[2] * U[1], D[2] * U[0] - D[0] * U[2], D[0] * U[1] - D[1] * U[0]};
  // The view spans 0.7 U whatever the width: 100 pixels give a step of 0.007. Rows use the same
  // step, so the height decides how far up the view reaches.
  const double s = 0.7 / p->width;
  p->step[0] = p->step[1] = s;
  for (int a = 0; a < 3; ++a) {
    p->start[a] = kEye[a] - D[a] - 0.35 * U[a] - 0.35 * V[a];
    p->row_step[a] = s * U[a];
    p->column_step[a] = s * V[a];
  }
  // Hits are appended in pixel order, so the n-th pixel of kind 2 belongs to the n-th hit, and a
  // reader has to walk both together.
  _OV3_PREVIEW_HIT** tail = &p->hits;
  int rows = 0;
  for (int i = 0; i < p->height; ++i, ++rows) {
    for (int j = 0; j < p->width; ++j) {
      double point[3], dir[3];
      for (int a = 0; a < 3; ++a) {
        point[a] = p->start[a] + i * p->column_step[a] + j * p->row_step[a];
        dir[a] = point[a] - kEye[a];
      }
      PRay r{};
      std::memcpy(r.o, kEye, sizeof kEye);
      set_direction(r, dir);
      _OV3_PREVIEW_PIXEL& px = p->pixels[i * p->width + j];
      const _OV3_PREVIEW_OBJECT* o = first_hit(r);
      if (!o) {
        const BYTE g = static_cast<BYTE>(ov_preview_background(r.d) * 255.0 + 0.5);
        px = {0, {g, g, g}};
      } else if (o->flags & kCarries) {
        auto* h = static_cast<_OV3_PREVIEW_HIT*>(ov_calloc(1, sizeof(_OV3_PREVIEW_HIT)));
        if (!h) return rows;
        h->object = o;
        for (int a = 0; a < 3; ++a) {
          h->normal[a] = static_cast<float>(r.normal[a]);
          h->point[a] = static_cast<float>(r.point[a]);
        }
        *tail = h;
        tail = &h->next;
        px = {2, {0, 0, 0}};
      } else if ((o->flags & kReceives) && in_shadow(r.point, r.normal)) {
        const BYTE g = static_cast<BYTE>(0.2 * 255.0);
        px = {1, {g, g, g}};
      } else {
        // The largest value is 0.8 x 1.2 x 255 = 244.8, which still fits a byte.
        const BYTE g = static_cast<BYTE>(kDiffuse * (kAmbient + std::max(0.0, dot3(r.normal, kLight))) * 255.0);
        px = {0, {static_cast<BYTE>((o->flags & kBlue) ? 0 : g), static_cast<BYTE>((o->flags & kBlue) ? 0 : g), g}};
      }
    }
  }
  p->initialised = 1;
  return rows;
}

// Returns 2 when the pixel used up a hit and 1 when its stored grey or blue was enough, which
// tells a caller when to move on in the hit list. For kinds other than 2, hit is not read.
OV3_API int pr_get_pixel(const _OV3_PREVIEW_PIXEL* pixel, const _OV3_PREVIEW_HIT* hit, _OV3_MATERIAL* material,
                         BYTE* rgb) {
  if (pixel->kind != 2) {
    for (int a = 0; a < 3; ++a) rgb[a] = static_cast<BYTE>(ov_gamma_encode_256_bytes[pixel->rgb[a]]);
    return 1;
  }
  PRay r{};
  std::memcpy(r.o, kEye, sizeof kEye);
  double d[3];
  for (int a = 0; a < 3; ++a) {
    d[a] = hit->point[a] - kEye[a];
    r.point[a] = hit->point[a];
    r.normal[a] = hit->normal[a];
    r.weights[a] = r.weights2[a] = 1.0;
  }
  set_direction(r, d);
  // This leaves the ray as first_hit would have: t is the distance from the eye, and inside stays
  // 0 from the initialiser.
  r.t = std::sqrt(dot3(d, d));
  shade(r, material, 0);
  for (int a = 0; a < 3; ++a) {
    // A value of 0.5 becomes index 1024 of 0 to 2047. Brighter than 1 is capped before scaling,
    // and a negative index is raised to 0.
    const int index = static_cast<int>(std::min(r.color[a], 1.0) * 2047.0 + 0.5);
    rgb[a] = ov_gamma_encode_2048_bytes[index < 0 ? 0 : index];
  }
  return 2;
}

// The entries array itself is not freed, only the bitmaps in it. Clearing initialised makes a
// second call return 0 without touching anything.
OV3_API int ov_term_previewer(_OV3_PREVIEWER* p) {
  if (!p || !p->initialised) return 0;
  for (int i = 0; i < p->entry_count && p->entries; ++i) {
    if (p->entries[i].bitmap) DeleteObject(p->entries[i].bitmap);
    p->entries[i].bitmap = nullptr;
  }
  free_hits(p->hits);
  p->hits = nullptr;
  ov_free(p->pixels);
  p->pixels = nullptr;
  ov_free(p->buffer);
  p->buffer = nullptr;
  p->initialised = 0;
  return 1;
}

// A document decides before the previewer's own units. Its scale counts as imperial within 1e-5 of
// an inch (0.0254 m) or a foot (0.3048 m).
OV3_API const _OV3_PREVIEW_SIZE* ov_preview_size_table(_OV3_DOCUMENT* document, const _OV3_PREVIEWER* previewer) {
  if (document) {
    const bool inches = document->units == 3 || document->units == 4 || std::fabs(document->scale - 0.0254) <= 1e-5 ||
                        std::fabs(document->scale - 0.3048) <= 1e-5;
    return inches ? kInches : kMillimetres;
  }
  return previewer && previewer->units == 2 ? kInches : kMillimetres;
}

OV3_API int ov_material_preview_size(_OV3_DOCUMENT* document, const _OV3_MATERIAL* material, _OV3_PREVIEW_SIZE* out,
                                     const _OV3_PREVIEWER* previewer) {
  if (!material) {
    *out = {nullptr, 0.0};
    return 0;
  }
  *out = ov_preview_size_table(document, previewer)[size_entry(material->Flags)];
  return 1;
}

OV3_API const WCHAR* ov_material_preview_size_text(_OV3_DOCUMENT* document, const _OV3_MATERIAL* material,
                                                   const _OV3_PREVIEWER* previewer) {
  // The buffer is shared by all calls on one thread, so a returned text lasts until the next call
  // there. Without a material it is empty.
  static thread_local WCHAR text[OV3_KEYED_TEXT_CHARS];
  text[0] = 0;
  _OV3_PREVIEW_SIZE entry;
  if (ov_material_preview_size(document, material, &entry, previewer))
    ov_get_string_from_table(nullptr, entry.label, text);
  return text;
}

// An explicit entry wins over the material's flags; with neither, the size stays as it was. The
// size is shared, so it changes what every previewer shades next.
OV3_API int ov_set_preview_size(_OV3_DOCUMENT* document, const _OV3_MATERIAL* material, const _OV3_PREVIEW_SIZE* entry,
                                const _OV3_PREVIEWER* previewer) {
  _OV3_PREVIEW_SIZE chosen;
  if (entry)
    g_preview_size.store(entry->size, std::memory_order_relaxed);
  else if (ov_material_preview_size(document, material, &chosen, previewer))
    g_preview_size.store(chosen.size, std::memory_order_relaxed);
  return 1;
}

OV3_API double ov_get_preview_size(void) { return g_preview_size.load(std::memory_order_relaxed); }

OV3_API int ov_fill_preview_size_combo(_OV3_DOCUMENT* document, HWND combo, const DWORD* flags,
                                       const _OV3_PREVIEWER* previewer) {
  const _OV3_PREVIEW_SIZE* table = ov_preview_size_table(document, previewer);
  WCHAR text[OV3_KEYED_TEXT_CHARS];
  // Labels are added in table order because the selection below is a table index; null flags
  // select entry 2.
  for (int i = 0; i < 6; ++i) {
    ov_get_string_from_table(nullptr, table[i].label, text);
    ov_add_combo_box_item(combo, text);
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(size_entry(flags ? *flags : 0)), 0);
  return 1;
}

OV3_API _OV3_PREVIEWER* ov_dialog_previewer(int index) {
  return index >= 0 && index < 3 ? &g_dialog_previewers[index] : nullptr;
}

OV3_API int ov_previewer_low_colour(void) { return g_low_colour.load(std::memory_order_relaxed); }

OV3_API void ov_term_dialog_previewers(void) {
  // Previewers that were not initialised are passed over by ov_term_previewer.
  for (_OV3_PREVIEWER& p : g_dialog_previewers) ov_term_previewer(&p);
}
