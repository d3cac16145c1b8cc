// The material editor's pages: what each binds of the node the editor shows, with the ranges and
// conversions of its values. Every page works on a copy of its node that reaches the node under the
// preview lock (ov_edit_under_lock), and asks for a new preview after each change.
#include <algorithm>
#include <cmath>

#include "core/core_state.h"
#include "dialogs/image_panel.h"
#include "dialogs/material_pages.h"
#include "dialogs/resource_ids.h"
#include "ov3/bitmap.h"
#include "ov3/composite_handlers.h"
#include "ov3/control_handlers.h"
#include "ov3/dialog_items.h"
#include "ov3/dialogs.h"
#include "ov3/exposure.h"
#include "ov3/mapping.h"
#include "ov3/material.h"
#include "ov3/strings.h"
#include "win32/commctrl.h"

namespace {

// Pages that edit a colour through text and track controls use the same control ids, so the record
// differs between them only in the swatch: 1224 on the Main and Clear Finish pages, 1544 on the
// Hotspot page.
_OV3_COLOR_CONTROL colour_control(int swatch_id) {
  return _OV3_COLOR_CONTROL{{1221, 1225, 1228}, {1222, 1226, 1229}, {1223, 1227, 1230}, {1218, 1219, 1220},
                            swatch_id, 1231, 0, 0, nullptr, 0};
}
// One record serves the Main, Hotspot and Clear Finish pages. Each fills it anew on WM_INITDIALOG
// before its bindings run, so it describes the page that was initialised last.
_OV3_COLOR_CONTROL g_colours;

// After the bindings have shown their values: placed in the tab control, re-texted, with the
// property page's background.
void init_page(HWND page) {
  ov_center_tab_page(GetParent(page), page);
  ov_init_window_text(page, nullptr);
  ov_SetDialogBackgroundAsPropertyPage(page);
}

using ov_items::show;

// The message is tested first because wparam carries a control id and a notification code only for
// WM_COMMAND.
bool clicked(UINT message, WPARAM wparam, int id) {
  return message == WM_COMMAND && LOWORD(wparam) == id && HIWORD(wparam) == BN_CLICKED;
}

// A page procedure's ending: the page's own work (bindings, init) has run.
INT_PTR page_result(HWND page, UINT message, int changed) {
  // A change is answered before WM_INITDIALOG is looked at, so a binding has to return 0 while it
  // shows its first values; otherwise init_page is skipped and the page is not placed.
  if (changed) {
    ov_mat_redraw();
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    init_page(page);
    // FALSE from WM_INITDIALOG tells the dialog manager to leave the keyboard focus where it is.
    return FALSE;
  }
  return FALSE;
}

// ---- Formulas the pages share -------------------------------------------------------------------------

// The specular reflection s the user sets: its square is the specular part.
void set_specular(_OV3_MATERIAL& m, float s) {
  // The two shares sum to 1, and opacity then scales both into reflectances. With s = 0.5 and
  // opacity 0.8 the shares are 0.25 and 0.75, the reflectances 0.2 and 0.6, and the exponent 0.25
  // * 300 + 1 = 76.
  m.SpecularShare = s * s;
  m.DiffuseShare = 1 - s * s;
  m.DiffuseReflectance = m.DiffuseShare * m.Opacity;
  m.SpecularReflectance = m.SpecularShare * m.Opacity;
  m.HighlightExponent = m.SpecularShare * 300 + 1;
}

// Transparency t: the opacity and what depends on it, the transmissions among it (a clear coat's
// too: the finish blend weighs the base by what the coat lets through).
void set_transparency(_OV3_MATERIAL& m, float t) {
  m.Transparency = t;
  // The shares stay as they are and only their products with the opacity move: t = 0.25 gives
  // opacity 0.75, so a diffuse share of 0.8 yields a diffuse reflectance of 0.6.
  m.Opacity = 1 - t;
  m.DiffuseReflectance = m.DiffuseShare * m.Opacity;
  m.SpecularReflectance = m.SpecularShare * m.Opacity;
  // Runs last, so that it works on a record whose transparency, opacity and reflectances already
  // agree.
  ov_set_material_transmission(&m);
}

// Shows the square root of the specular share, the inverse of what set_specular stores. The value
// is handled in a local, so a message that changes nothing leaves the record bit for bit as it
// was, with no rounding from the root and the square.
int specular_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, _OV3_MATERIAL& m) {
  int ids[2] = {1038, 1037};
  // The lower bound of 0 keeps a negative share from turning into NaN.
  float s = std::sqrt(std::max(0.0f, m.SpecularShare));
  if (!track_edit_handler(page, message, wparam, lparam, &s, ids)) return 0;
  set_specular(m, s);
  return 1;
}

// Edits a local rather than m.Transparency, so the transparency and the values derived from it
// change together in set_transparency.
int transparency_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, _OV3_MATERIAL& m) {
  int ids[2] = {1041, 1040};
  float t = m.Transparency;
  if (!track_edit_handler(page, message, wparam, lparam, &t, ids)) return 0;
  set_transparency(m, t);
  return 1;
}

// Writes straight into the field: no other value of the record is recomputed from the index here.
// The range is 0.001 to 20.
int ior_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, _OV3_MATERIAL& m) {
  int ids[2] = {1043, 1013};
  return float_msg_handler(page, message, wparam, lparam, ids, &m.IOR, 0.001, 20.0);
}

// The diffuse colour, copied into the translucent and transparent colours after each change.
int diffuse_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, _OV3_MATERIAL& m) {
  if (!color_control_message_handler(page, message, wparam, lparam, &g_colours, m.Color)) return 0;
  std::copy_n(m.Color, 3, m.TranslucentColor);
  std::copy_n(m.Color, 3, m.TransparentColor);
  return 1;
}

// Hands the picker addresses inside the node itself, not inside a copy, because ov_mat_pick_colour
// and its callback take the preview lock for their own writes. All three colours receive the same
// value, as in diffuse_binding.
int pick_diffuse(HWND page, _OV3_MATERIAL* m) {
  float* colours[3] = {m->Color, m->TranslucentColor, m->TransparentColor};
  return ov_mat_pick_colour(page, 1224, colours, 3, &g_colours);
}

// The pattern's sizes: the scale control shows 1 / frequency and stores the reciprocals back.
int scale_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, _OV3_MATERIAL& m) {
  _OV3_SCALE_CONTROL& scale = *ov_mat_scale_control();
  if (message == WM_INITDIALOG) {
    // The record outlives the page, so the lock setting is carried over while everything else is
    // set up afresh for the node now shown.
    const unsigned locked = scale.locked;
    scale = _OV3_SCALE_CONTROL{0, ov_mat_units_document(), 3, {1111, 1023, 1024}, {}, 1257, locked};
    // A frequency of 4 shows as a size of 0.25, and a size of 0.25 is stored back as 4.
    for (int i = 0; i < 3; ++i) scale.values[i] = 1 / m.Frequency[i];
  }
  const int r = scale_control_msg_handler(page, message, wparam, lparam, &scale);
  // Only a positive result carries new sizes. A negative one leaves the frequencies alone but
  // still counts as a change for the caller, which then asks for a redraw.
  if (r > 0)
    for (int i = 0; i < 3; ++i) m.Frequency[i] = 1 / scale.values[i];
  return r != 0;
}

// The matrix is derived from axis, origin and rotation, with the angle negated, so it has to be
// rebuilt after a change to any of the three.
void rebuild_orientation(_OV3_MATERIAL& m) { ov_build_matrix(m.axis, m.origin, -double(m.rotation), m.matrix); }

// The controls of an explicit hotspot: on only while it is set.
void enable_hotspot(HWND page, bool on) {
  for (int id = 1538; id <= 1544; ++id) EnableWindow(GetDlgItem(page, id), on);
  // This range holds the ids of colour_control's text and track controls. 1224 is the one number
  // in it that the record does not name, as it is the swatch of other pages; this page's swatch,
  // 1544, is covered by the loop above.
  for (int id = 1218; id <= 1231; ++id)
    if (id != 1224) EnableWindow(GetDlgItem(page, id), on);
}

}  // namespace

// ---- The colour picker of a swatch -----------------------------------------------------------------------

namespace {
// What the picker's callback needs to know about the pick in progress. `colours` points at an
// array owned by the caller of ov_mat_pick_colour, so the record is meaningful only until that
// call returns.
struct Picking {
  HWND page = nullptr;
  int swatch = 0;
  float* const* colours = nullptr;
  int count = 0;
  _OV3_COLOR_CONTROL* control = nullptr;
};
// Empty while no picker is open; a count of 0 then means there is nothing to write to.
Picking g_picking;

// Called by the picker for a colour it shows. The colour goes into the node at once, so the
// preview follows the picker, and ov_mat_pick_colour undoes it if the user cancels.
void picked(INT_PTR, _OV3_COLOR_REQUEST* request) {
  const Picking& p = g_picking;
  ov_mat_lock();
  for (int i = 0; i < p.count; ++i) std::copy_n(request->rgb, 3, p.colours[i]);
  // The lock covers only the copying; repainting and refreshing the controls happen after the
  // preview thread may read again.
  ov_mat_unlock();
  InvalidateRect(GetDlgItem(p.page, p.swatch), nullptr, FALSE);
  if (p.control) ov_reset_color_control(p.page, p.control, p.colours[0]);
  ov_mat_redraw();
}
}  // namespace

int ov_mat_pick_colour(HWND page, int swatch_id, float* const* colours, int count, _OV3_COLOR_CONTROL* control) {
  // Room for three colours, so `count` must not exceed 3. Each is kept separately, since the
  // targets may differ from one another before the pick.
  float before[3][3];
  for (int i = 0; i < count; ++i) std::copy_n(colours[i], 3, before[i]);
  RECT swatch, whole;
  GetWindowRect(GetDlgItem(page, swatch_id), &swatch);
  GetWindowRect(page, &whole);
  _OV3_COLOR_REQUEST request{};
  std::copy_n(colours[0], 3, request.rgb);
  // Screen coordinates: 4 pixels left of the swatch's left edge, and the vertical middle of the
  // page. A page from 100 to 500 gives y = 300.
  request.x = swatch.left - 4;
  request.y = (whole.top + whole.bottom) / 2;
  request.callback = picked;
  // The previous pick is saved and put back afterwards, so a nested pick does not lose the outer
  // one's targets, and no pointer to this caller's array stays behind once the picker has closed.
  const Picking outer = g_picking;
  g_picking = Picking{page, swatch_id, colours, count, control};
  const int taken = ov_color_picker(page, &request);
  g_picking = outer;
  // By now the callback may have written several colours into the node, so a cancel has to copy
  // the old ones back and show them in the text and track controls again.
  if (!taken) {
    ov_mat_lock();
    for (int i = 0; i < count; ++i) std::copy_n(before[i], 3, colours[i]);
    ov_mat_unlock();
    if (control) ov_reset_color_control(page, control, colours[0]);
  }
  InvalidateRect(GetDlgItem(page, swatch_id), nullptr, FALSE);
  ov_mat_redraw();
  return taken;
}

int ov_luminance_binding(HWND page, UINT message, WPARAM wparam, LPARAM lparam, float* luminance) {
  int ids[2] = {1271, 1461};
  // The fourth root spreads out the low values: a luminance of 1250 gives 0.0625, shown as 0.5,
  // and 0.5 to the fourth times 20000 is 1250 again. The bound of 0 keeps a negative luminance
  // from giving NaN.
  float level = float(std::pow(std::max(0.0, *luminance * 0.00005), 0.25));
  if (!float_msg_handler(page, message, wparam, lparam, ids, &level, 0.0, 1.0)) return 0;
  *luminance = level > 0 ? level * level * level * level * 20000 : 0;
  return 1;
}

// ---- Main -------------------------------------------------------------------------------------------------

void ov_mat_refresh_main_page(HWND page) {
  // The node is used without a test, so call this only while the editor has one.
  _OV3_MATERIAL* m = ov_mat_edited_node();
  ov_reset_color_control(page, &g_colours, m->Color);
  // The same pair of ids and the same square root as in specular_binding; the two have to stay in
  // step, or a refresh would show another value than an edit stores.
  int ids[2] = {1038, 1037};
  float s = std::sqrt(std::max(0.0f, m->SpecularShare));
  ov_init_track_edit(page, &s, ids, 0, 1);
  CheckDlgButton(page, 1236, (m->Flags & OV3_MATERIAL_METALLIC) ? BST_CHECKED : BST_UNCHECKED);
  // A metallic material hides the swatch of the specular colour. The page procedure applies the
  // same rule on WM_INITDIALOG and when the metallic box is toggled.
  show(page, 1051, !(m->Flags & OV3_MATERIAL_METALLIC));
  InvalidateRect(GetDlgItem(page, 1051), nullptr, FALSE);
}

INT_PTR CALLBACK ov_mat_main_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  // Has to come before the bindings, because diffuse_binding hands this record to the colour
  // handler during the same message.
  if (message == WM_INITDIALOG) g_colours = colour_control(1224);
  // Picks are handled ahead of ov_edit_under_lock. The picker writes into the node while it is
  // open, and a copy taken before it opened would differ from the node afterwards and be written
  // back over the new colour.
  if (clicked(message, wparam, 1224)) return pick_diffuse(page, node), TRUE;
  if (clicked(message, wparam, 1051)) {
    float* colours[1] = {node->SpecularColor};
    ov_mat_pick_colour(page, 1051, colours, 1, nullptr);
    return TRUE;
  }
  if (color_swatch_message_handler(page, message, wparam, lparam, 1051, node->SpecularColor, 0)) return TRUE;
  // The bindings are tried in turn and the first to report a change ends the round. When none
  // does, as is expected on WM_INITDIALOG, the message reaches each of them, so each can show its
  // value.
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    unsigned* flags = reinterpret_cast<unsigned*>(&m.Flags);
    if (toggle_msg_handler(page, message, wparam, lparam, 1237, flags, OV3_MATERIAL_NO_OBJECT_REFLECTIONS) ||
        toggle_msg_handler(page, message, wparam, lparam, 1238, flags, OV3_MATERIAL_NO_BLURRY_REFLECTIONS))
      return 1;
    if (toggle_msg_handler(page, message, wparam, lparam, 1236, flags, OV3_MATERIAL_METALLIC)) {
      // Reads the flag from the copy: the node receives the new value only after the bindings
      // return.
      show(page, 1051, !(m.Flags & OV3_MATERIAL_METALLIC));
      return 1;
    }
    if (specular_binding(page, message, wparam, lparam, m)) return 1;
    if (ov_luminance_binding(page, message, wparam, lparam, &m.SelfLuminance)) {
      // The flag follows the value, set for a luminance above 0 and cleared at 0.
      if (m.SelfLuminance > 0)
        m.Flags |= OV3_MATERIAL_HAS_SELF_LUMINANCE;
      else
        m.Flags &= ~DWORD(OV3_MATERIAL_HAS_SELF_LUMINANCE);
      return 1;
    }
    return diffuse_binding(page, message, wparam, lparam, m);
  });
  if (message == WM_INITDIALOG) show(page, 1051, !(node->Flags & OV3_MATERIAL_METALLIC));
  return page_result(page, message, changed);
}

// ---- Transparency -------------------------------------------------------------------------------------------

void ov_mat_refresh_transparency_page(HWND page) {
  _OV3_MATERIAL* m = ov_mat_edited_node();
  // These id pairs repeat those of the page's bindings, so a control that is renumbered has to be
  // changed in both places.
  int t_ids[2] = {1041, 1040}, f_ids[2] = {1021, 1042}, ior_ids[2] = {1043, 1013}, atten_ids[2] = {1044, 1014};
  ov_init_track_edit(page, &m->Transparency, t_ids, 0, 1);
  ov_init_track_edit(page, &m->TransparentFinish, f_ids, 0, 1);
  init_float_spin_control(page, ior_ids, &m->IOR);
  init_float_spin_control(page, atten_ids, &m->Atten);
}

INT_PTR CALLBACK ov_mat_transparency_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    int atten_ids[2] = {1044, 1014}, finish_ids[2] = {1021, 1042};
    if (ior_binding(page, message, wparam, lparam, m) ||
        float_msg_handler(page, message, wparam, lparam, atten_ids, &m.Atten, 0.0, 1.0) ||
        transparency_binding(page, message, wparam, lparam, m))
      return 1;
    if (track_edit_handler(page, message, wparam, lparam, &m.TransparentFinish, finish_ids))
      return ov_set_material_transmission(&m);
    // Control 1238 switches blurry refractions on this page; on the Main page the same id switches
    // blurry reflections, which is a different flag.
    return toggle_msg_handler(page, message, wparam, lparam, 1238, reinterpret_cast<unsigned*>(&m.Flags),
                              OV3_MATERIAL_NO_BLURRY_REFRACTIONS);
  });
  return page_result(page, message, changed);
}

// ---- Bumps and maps -------------------------------------------------------------------------------------------

INT_PTR CALLBACK ov_mat_bumps_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  // Both lists change their links under the preview lock themselves.
  if (ov_bump_list_msg_handler(page, message, wparam, lparam, &node->BumpList)) return TRUE;
  // Gets the node itself, as the bump list gets the address of its head: links altered in a copy
  // would not be the ones the lists work on.
  if (ov_image_map_list_msg_handler(page, message, wparam, lparam, node)) return TRUE;
  // Messages a list consumed have already returned, so only the page's own initialisation is left
  // and no redraw is requested here.
  return page_result(page, message, 0);
}

// ---- Hotspot ------------------------------------------------------------------------------------------------------

INT_PTR CALLBACK ov_mat_hotspot_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  if (message == WM_INITDIALOG) g_colours = colour_control(1544);
  if (clicked(message, wparam, 1544)) {
    float* colours[1] = {node->HotspotColor};
    // Passing the control record makes the text and track controls follow the picker. The swatches
    // that have no such controls pass null instead.
    ov_mat_pick_colour(page, 1544, colours, 1, &g_colours);
    return TRUE;
  }
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    if (toggle_msg_handler(page, message, wparam, lparam, 1533, reinterpret_cast<unsigned*>(&m.Flags),
                           OV3_MATERIAL_EXPLICIT_HOTSPOT)) {
      // Takes the state from the copy, which already holds the toggled flag; the node does not
      // yet.
      enable_hotspot(page, m.Flags & OV3_MATERIAL_EXPLICIT_HOTSPOT);
      return 1;
    }
    // Sharpness runs from 1 to 301, the same span set_specular gives the highlight exponent (share
    // 0 gives 1, share 1 gives 301). Intensity runs from 0 to 2.
    int sharpness_ids[2] = {1539, 1538}, intensity_ids[2] = {1542, 1541};
    return int(track_edit_handler_ex(page, message, wparam, lparam, &m.HotspotSharpness, sharpness_ids, 1, 301) ||
               track_edit_handler_ex(page, message, wparam, lparam, &m.HotspotIntensity, intensity_ids, 0, 2) ||
               color_control_message_handler(page, message, wparam, lparam, &g_colours, m.HotspotColor));
  });
  // The toggle handler's branch runs only on a change, so the first state has to be set here, once
  // the bindings have shown their values.
  if (message == WM_INITDIALOG) enable_hotspot(page, node->Flags & OV3_MATERIAL_EXPLICIT_HOTSPOT);
  return page_result(page, message, changed);
}

// ---- Pattern pages ------------------------------------------------------------------------------------------------

INT_PTR CALLBACK ov_mat_pattern_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    _OV3_BLEND_PARAMS& p = m.ProcedureParams;
    if (scale_binding(page, message, wparam, lparam, m) ||
        toggle_msg_handler(page, message, wparam, lparam, 1328, reinterpret_cast<unsigned*>(&m.BlendFlags),
                           OV3_BLEND_ON_TEXTURE))
      return 1;
    int turbulence_ids[2] = {1021, 1014}, threshold_ids[2] = {1110, 1013}, softness_ids[2] = {1022, 1015};
    // The control shows 0.4 of the stored value: a stored 2.5 shows as 1, and a setting of 0.5
    // stores 1.25. Entry 0 stands for all three, which are written alike.
    float turbulence = p.q[0] * 0.4f;
    if (track_edit_handler(page, message, wparam, lparam, &turbulence, turbulence_ids)) {
      std::fill_n(p.q, 3, turbulence * 2.5f);
      return 1;
    }
    // Shown inverted: a stored 0.3 appears as 0.7, and the complement is taken again when storing.
    float share = 1 - p.p[0];
    if (track_edit_handler(page, message, wparam, lparam, &share, threshold_ids)) {
      std::fill_n(p.p, 3, 1 - share);
      return 1;
    }
    // The handler writes entry 0 in place, without conversion; the other two entries are then
    // brought level with it.
    if (track_edit_handler(page, message, wparam, lparam, &p.s[0], softness_ids)) {
      p.s[1] = p.s[2] = p.s[0];
      return 1;
    }
    return 0;
  });
  return page_result(page, message, changed);
}

// ---- Orientation --------------------------------------------------------------------------------------------------

INT_PTR CALLBACK ov_mat_orientation_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    // Each call's own record: it points into this call's copy.
    _OV3_REF_PLANE plane = *ov_mat_ref_plane();
    // Only the local record is redirected, so the editor's shared one never holds a pointer to a
    // copy that is gone when the call returns.
    plane.normal = m.axis;
    plane.angle = &m.rotation;
    int origin_ids[3] = {1264, 1265, 1266};
    if (point_msg_handler_ex(page, message, wparam, lparam, origin_ids, m.origin, ov_mat_units_scale()) ||
        ov_ref_plane_message_handler(page, message, wparam, lparam, &plane)) {
      // Rebuilt within the same edit, so the preview receives the new axis, origin or rotation
      // together with the matching matrix.
      rebuild_orientation(m);
      return 1;
    }
    return 0;
  });
  return page_result(page, message, changed);
}

// ---- Tile -------------------------------------------------------------------------------------------------------------

namespace {
// A frequency this high shows as a tile size of 0; a size of 0 stores one above it.
constexpr double kNoTiles = 1e6, kNoTilesStored = 1000001;

// The widest joint allowed is the shorter of the first two tile sides: frequencies 2 and 4 mean
// sides of 0.5 and 0.25, so the limit is 0.25. A frequency near 0 would make the quotient explode,
// so 1e12 stands in for it.
double joint_limit(const _OV3_MATERIAL& m) {
  const double larger = std::max(m.Frequency[0], m.Frequency[1]);
  return std::fabs(larger) < 1e-10 ? 1e12 : 1 / larger;
}
}  // namespace

INT_PTR CALLBACK ov_mat_tile_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    _OV3_BLEND_PARAMS& p = m.ProcedureParams;
    const double scale = ov_mat_units_scale();
    int size_ids[3] = {1111, 1023, 1024}, offset_ids[3] = {1117, 1118, 1119}, variation_ids[3] = {1112, 1115, 1116};
    double sizes[3];
    // The threshold is tested with >=, and the value stored for a size of 0 lies above it, so an
    // entered 0 shows as 0 again instead of as a tiny reciprocal.
    for (int i = 0; i < 3; ++i) sizes[i] = m.Frequency[i] >= kNoTiles ? 0 : 1 / m.Frequency[i];
    if (point_msg_handler_ex(page, message, wparam, lparam, size_ids, sizes, scale)) {
      for (int i = 0; i < 3; ++i) m.Frequency[i] = sizes[i] > 0 ? 1 / sizes[i] : kNoTilesStored;
      return 1;
    }
    // The array e is shared by two triplets: entries 0 to 2 are the variation, bound below, and
    // entries 3 to 5 the offset.
    if (point_msg_handler_ex(page, message, wparam, lparam, offset_ids, p.e + 3, scale)) {
      if (p.e[3] != 0 || p.e[4] != 0 || p.e[5] != 0) m.BlendFlags |= OV3_BLEND_PARAM_FLAG1;
      return 1;
    }
    if (triplet_msg_handler(page, message, wparam, lparam, variation_ids, p.e, 0, 1)) {
      if (p.e[0] != 0 || p.e[1] != 0 || p.e[2] != 0)
        m.BlendFlags |= OV3_BLEND_PARAM_FLAG0;
      else
        m.BlendFlags &= ~DWORD(OV3_BLEND_PARAM_FLAG0);
      return 1;
    }
    // The joint is shown as a length but stored as the remaining share of the tile. With p[0] =
    // 0.95 and a frequency of 2 it is 0.05 / 2 = 0.025; storing 0.025 with a second frequency of 4
    // gives p[1] = 0.9, so the joint is equally wide along both axes.
    double joint = (1 - p.p[0]) / m.Frequency[0];
    if (scalar_msg_handler_ex(page, message, wparam, lparam, 1113, &joint, scale, 0.00001, joint_limit(m))) {
      p.p[0] = float(1 - joint * m.Frequency[0]);
      p.p[1] = float(1 - joint * m.Frequency[1]);
      return 1;
    }
    int row_ids[2] = {1114, 1323};
    // The handler works on a float while the parameter is wider, so the local is stored back only
    // after a change and an untouched value keeps its precision.
    float row = float(p.d[0]);
    if (float_msg_handler(page, message, wparam, lparam, row_ids, &row, 0, 1)) {
      p.d[0] = row;
      return 1;
    }
    return 0;
  });
  return page_result(page, message, changed);
}

// ---- Mask --------------------------------------------------------------------------------------------------------------

namespace {
// Owns the preview bitmap made for the Mask page: it is deleted when the page starts, when it is
// destroyed and when another picture is chosen.
_OV3_IMAGE_PANEL g_mask_panel;

void show_mask(HWND page, const _OV3_MAT_IMAGE* image) {
  SetDlgItemTextW(page, 1018, image ? image->file_name : u"");
  const _OV3_BITMAP* bitmap = image ? image->bitmap : nullptr;
  if (!bitmap) return;
  // Besides the label the line needs at most 27 characters: a space, two integers of up to 11
  // characters, the " x " between them and the terminator.
  WCHAR line[OV3_KEYED_TEXT_CHARS + 32];
  const WCHAR* label = ov_get_message(ov_main_string_table(), 921);
  wsprintfW(line, u"%s %i x %i", label ? label : u"", bitmap->width, bitmap->height);
  SetDlgItemTextW(page, 1306, line);
}

void choose_mask(HWND page, _OV3_MATERIAL* node) {
  _OV3_MAT_IMAGE* image = node->ProcedureParams.mask_image;
  if (!image) return;
  _OV3_IMAGE_FILE file{};
  lstrcpynW(file.path, image->file_name, OV3_IMAGE_PATH_CHARS);
  // Held for the whole selection, because the selector is given the address of the bitmap pointer
  // the preview thread reads. The file name is copied under the same lock, so picture and name
  // change together.
  ov_mat_lock();
  const int chosen = ov_ui_select_bitmap(page, &file, &image->bitmap, ov_dialog_bitmap_list());
  if (chosen) lstrcpynW(image->file_name, file.path, OV3_MAT_IMAGE_PATH_CHARS);
  ov_mat_unlock();
  if (!chosen) return;
  if (g_mask_panel.preview) {
    DeleteObject(g_mask_panel.preview);  // the next picture may differ in size
    g_mask_panel.preview = nullptr;
  }
  InvalidateRect(GetDlgItem(page, 1297), nullptr, FALSE);
  show_mask(page, image);
  ov_mat_redraw();
}
}  // namespace

INT_PTR CALLBACK ov_mat_mask_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  if (message == WM_INITDIALOG) {
    // The handle has to be released before the record is cleared below, as the record holds the
    // only reference to it here.
    if (g_mask_panel.preview) DeleteObject(g_mask_panel.preview);
    g_mask_panel = _OV3_IMAGE_PANEL{};
    g_mask_panel.image = node->ProcedureParams.mask_image;
  }
  if (message == WM_DESTROY && g_mask_panel.preview) {
    DeleteObject(g_mask_panel.preview);
    g_mask_panel.preview = nullptr;
  }
  if (bitmap_msg_handler_ex(page, message, wparam, lparam, 1297, &g_mask_panel)) return TRUE;
  if (message == WM_INITDIALOG) show_mask(page, g_mask_panel.image);  // after the panel's own size text
  if (clicked(message, wparam, 1264)) {
    choose_mask(page, node);
    return TRUE;
  }
  // The mask's scale uses the same binding as the pattern page; the image itself is reached
  // through a pointer and is changed by choose_mask, outside this copy.
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) { return scale_binding(page, message, wparam, lparam, m); });
  return page_result(page, message, changed);
}

// ---- Clear Finish ----------------------------------------------------------------------------------------------------

INT_PTR CALLBACK ov_mat_clear_finish_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  // The page needs a blended node with both children: child 0 is the base and child 1 the coat.
  // Everything below edits the children and leaves the blend node itself alone.
  if (!node || !(node->Flags & OV3_MATERIAL_BLENDED) || !node->Children[0] || !node->Children[1]) return FALSE;
  _OV3_MATERIAL* base = node->Children[0];
  _OV3_MATERIAL* coat = node->Children[1];
  const bool metallic = base->Flags & OV3_MATERIAL_METALLIC;
  if (message == WM_INITDIALOG) g_colours = colour_control(1224);
  if (clicked(message, wparam, 1224)) return pick_diffuse(page, base), TRUE;
  if (clicked(message, wparam, 1052) || clicked(message, wparam, 1051)) {
    float* colours[1] = {LOWORD(wparam) == 1052 ? coat->Color : coat->SpecularColor};
    ov_mat_pick_colour(page, LOWORD(wparam), colours, 1, nullptr);
    return TRUE;
  }
  if (color_swatch_message_handler(page, message, wparam, lparam, 1052, coat->Color, 0) ||
      color_swatch_message_handler(page, message, wparam, lparam, 1051, coat->SpecularColor, 0))
    return TRUE;
  // Base and coat are separate records, so each has its own copy and its own write under the lock.
  // The coat's bindings run only when the base reported no change, which lets an initialising
  // message reach both.
  int changed = ov_edit_under_lock(base, [&](_OV3_MATERIAL& m) { return diffuse_binding(page, message, wparam, lparam, m); });
  if (!changed)
    changed = ov_edit_under_lock(coat, [&](_OV3_MATERIAL& m) {
      return int(transparency_binding(page, message, wparam, lparam, m) ||
                 ior_binding(page, message, wparam, lparam, m) || specular_binding(page, message, wparam, lparam, m));
    });
  // Whether the base is metallic decides this, although the swatch shows the coat's specular
  // colour.
  if (message == WM_INITDIALOG) show(page, 1051, !metallic);
  return page_result(page, message, changed);
}

// ---- Angular Blend ---------------------------------------------------------------------------------------------------

INT_PTR CALLBACK ov_mat_angular_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  _OV3_MATERIAL* node = ov_mat_edited_node();
  if (!node) return FALSE;
  const int changed = ov_edit_under_lock(node, [&](_OV3_MATERIAL& m) {
    _OV3_BLEND_PARAMS& p = m.ProcedureParams;
    // Slightly less than half of pi, so the cosine stored for the largest angle stays just above
    // 0.
    constexpr double kRightAngle = 1.57079632675;
    // The parameters hold cosines: 0.5 shows as 60 degrees. The clamp keeps a value slightly
    // outside -1 to 1 from making acos return NaN.
    double a1 = std::acos(std::clamp(double(p.p[0]), -1.0, 1.0));
    double a2 = std::acos(std::clamp(double(p.p[1]), -1.0, 1.0));
    int first_ids[2] = {1528, 1529}, second_ids[2] = {1530, 1531};
    // Each angle bounds the other: the first runs from 0 to the second, the second from the first
    // to a right angle. The first can therefore not be set past the second, which keeps p[0] at or
    // above p[1] after an edit.
    if (angle_msg_handler_ex(page, message, wparam, lparam, first_ids, &a1, 0, a2, OV3_RADIANS_PER_DEGREE)) {

      p.p[0] = float(std::cos(a1));
      return 1;
    }
    if (angle_msg_handler_ex(page, message, wparam, lparam, second_ids, &a2, a1, kRightAngle, OV3_RADIANS_PER_DEGREE)) {
      p.p[1] = float(std::cos(a2));
      return 1;
    }
    return 0;
  });
  return page_result(page, message, changed);
}
