// Luminaire write-backs with the model swap, blocks of the user's own tagged as lights (a portal's
// direction arrow), the map cone and group edits of lights.
#include "ov4acad/light_placement.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/geometry_utils.h"
#include "ov3/light_library.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/model_load.h"
#include "keyed_values.h"
#include "light_blocks.h"
#include "resbuf_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using ov4::doc_inverse_scale;
using ov4::doc_scale;
using ov4::set_int;
using ov4::set_point;
using ov4::set_real;

namespace {

// Flip count of the last portal direction pick. ac_pick_portal_direction sets it on each pass of
// its prompt loop, so it is up to date after an accepted arrow as well as after a cancelled one.
int g_flip_state = 0;

// Owns lum until the end of the scope, so early returns need no cleanup of their own. Pass it by
// reference, as read_definition does: a copy would free the same luminaire a second time.
struct Definition {
  _OV3_LUMINAIRE* lum = nullptr;
  ~Definition() {
    if (!lum) return;
    ov_free_goniometry(lum->distribution);  // what was not handed to the context
    ov_free_luminaire(lum);
  }
};

// Reads the light's luminaire definition and, when found, copies its photometric source into the
// context (the distribution taken over by it).
bool read_definition(ac_light_context* c, Definition& def) {
  // When nothing is found the context is left as it was, including goniometric_luminaire and the
  // source fields of an earlier read.
  def.lum = ov_lightfile_read_lum(c->light.LuminaireLib, c->light.LuminaireName);
  if (!def.lum) return false;
  ac_print(u"\nLibrary Found\n");
  _OV3_LUMINAIRE& d = *def.lum;
  if (d.kind == 'G') {
    c->goniometric_luminaire = 1;
    c->kind = d.kind;
    c->source_shape = d.second_kind;
    c->luminaire_rheostat = d.factors[0];
    c->source_size[0] = d.sizes[0];
    c->source_size[1] = d.sizes[1];
    std::memcpy(c->source_offset, d.light_offset, sizeof c->source_offset);
    c->reserved = d.flags;
    // Ownership moves in three steps: the context's old goniometry is freed, the definition's
    // pointer is taken over, and the definition's own pointer is nulled so that ~Definition does
    // not free what the context now holds.
    ov_free_goniometry(c->luminaire_goniometry);
    c->luminaire_goniometry = d.distribution;
    d.distribution = nullptr;
  } else {
    // Only the switch is cleared. The kind, shape, sizes and goniometry of an earlier goniometric
    // definition stay in the context, so test goniometric_luminaire before relying on them.
    c->goniometric_luminaire = 0;
  }
  return true;
}

resbuf* fetch(const ads_name e) { return acdbEntGetX(e, RegappRb()); }

// The definition's model block inserted at the light's location in place of its insert and tagged
// (its axes taken from it when asked): false when it could not be inserted. chain becomes the new
// insert's data, null when that cannot be read.
bool insert_model(const _OV3_LUMINAIRE& lum, ac_light_context* c, resbuf*& chain, bool axes) {
  const double s = lum.scale * doc_inverse_scale();
  ads_name fresh;
  // The new insert is made before the old one is touched: on failure the light keeps its insert,
  // c->ename and chain unchanged.
  if (!lum.model || ov4::insert_light_symbol(lum.model, lum.model, c->light.core.Location, s, s, s, 0, fresh) != RTNORM)
    return false;
  if (axes) ac_light_axes_from_insert(fresh, &c->light);
  tag_insert_as_light(fresh);
  acdbEntDel(c->ename);
  // From here the context stands for the new insert. The old chain describes the erased entity, so
  // it is released and read afresh; callers must not keep pointers into it across this call.
  ads_name_set(fresh, c->ename);
  acutRelRb(chain);
  chain = fetch(c->ename);
  return true;
}

// The definition's model block in place of the light's insert, when its definition was replaced:
// false when the new insert's data cannot be read (chain is then null).
bool model_swap(ac_light_context* c, resbuf*& chain) {
  _OV3_LIGHT& l = c->light.core;
  // Nothing is swapped during a toolkit request, for a user's own block tagged as a light, or
  // while bit 0 of LuminaireChanged is clear. These cases count as success, and chain stays the
  // one passed in.
  if (ac_toolkit_request() || (l.Flags & AC_LIGHT_TAGGED_BLOCK) || !(c->light.LuminaireChanged & 1)) return true;
  Definition def;
  read_definition(c, def);
  if (!def.lum) return true;
  static const double kZero[3] = {0, 0, 0};
  double y[3];
  // The insert's Y axis is the light's Y negated, unless the light is upside down. With X =
  // (1,0,0) and Y = (0,-1,0) the user coordinate system gets Y = (0,1,0) and so Z = (0,0,1),
  // opposite to a light axis pointing down.
  for (int i = 0; i < 3; ++i) y[i] = (l.Flags & AC_LIGHT_UPSIDE_DOWN) ? l.AxisY[i] : -l.AxisY[i];
  const std::u16string o = ov4::world_point_text(kZero), x = ov4::world_point_text(l.AxisX), yt = ov4::world_point_text(y);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_3", RTSTR, o.c_str(), RTSTR, x.c_str(), RTSTR, yt.c_str(), RTNONE);
  // A model that could not be inserted is no failure, since the old insert and its chain are still
  // there. Only a new insert whose data cannot be read gives false, and the coordinate system is
  // put back in both cases.
  const bool ok = !insert_model(*def.lum, c, chain, true) || chain;
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  return ok;
}

void material_keys(const ac_light& light, resbuf* chain) {
  if (light.core.Flags & AC_LIGHT_MATERIAL_OVERRIDE) ac_set_light_materials(chain, &light);
}

// The photometric source's keys of a goniometric definition, as the implicit write-back sets them.
void implicit_source_keys(ac_light_context* c, resbuf* chain) {
  // Writes some values to the chain and leaves others in the context (sizes, distribution,
  // goniometry). Both kinds of caller therefore run it before store_basic_light_info.
  _OV3_LIGHT& l = c->light.core;
  ac_set_lum_rheostat(chain, c->luminaire_rheostat);
  set_point(2022, chain, c->source_offset, 1010);
  material_keys(c->light, chain);
  // The shape letter picks the value of key 2021 and the fields the two sizes go to. For 'R' with
  // sizes 0.6 and 1.2, the key becomes 2, Length 0.6 and Width 1.2; 'D' uses no size, and another
  // letter leaves key and sizes alone.
  switch (c->source_shape) {
    case 'R': set_int(2021, chain, 2), l.Length = c->source_size[0], l.Width = c->source_size[1]; break;
    case 'S': set_int(2021, chain, 1), l.Radius = c->source_size[0], l.Width = c->source_size[1]; break;
    case 'D': set_int(2021, chain, 6); break;
  }
  if (c->kind == 'G') {
    ac_print(u"\nGoniometry\n");
    if (c->luminaire_goniometry) {
      // The goniometry moves from the context to the light. Nulling the source matters because
      // ac_free_light_nodes frees both pointers and would otherwise free the same one twice.
      ov_free_goniometry(l.Goniometry);
      l.Goniometry = c->luminaire_goniometry;
      c->luminaire_goniometry = nullptr;
    }
    l.Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
  }
}

}  // namespace

int& ov4::portal_flip_state() { return g_flip_state; }

int ac_store_luminaire_explicit(ac_light_context* c) {
  ac_print(u"\nExplicit Source");
  resbuf* chain = fetch(c->ename);
  if (!chain) return 0;
  // No release is needed on this path: model_swap fails only after the old chain was released and
  // the new one came back null.
  if (!model_swap(c, chain)) return 0;
  material_keys(c->light, chain);
  store_basic_light_info(&c->light, chain);
  adjust_light_block(&c->light, chain);
  acdbEntMod(chain);
  acutRelRb(chain);
  return 1;
}

int ac_store_luminaire_implicit(ac_light_context* c) {
  ac_print(u"\nImplicit Source\n");
  resbuf* chain = fetch(c->ename);
  if (!chain) return 0;
  // The swap must come before any key is set, because it can replace chain with that of a new
  // insert, and keys written to the old one would be lost.
  if (!model_swap(c, chain)) return 0;
  implicit_source_keys(c, chain);
  store_basic_light_info(&c->light, chain);
  adjust_light_block(&c->light, chain);
  const int written = acdbEntMod(chain);
  acutRelRb(chain);
  if (written != RTNORM) {
    ac_print(u"Bad entmod.\n");
    return 0;
  }
  return 1;
}

int edit_luminaire(ac_light_context* c) {
  {
    // The inner scope frees this definition before the light is stored; model_swap reads its own
    // copy if it needs one. This read is there to fill the context, whose goniometric_luminaire
    // then picks the way of storing. If no definition is found, the value already in the context
    // decides.
    Definition def;
    read_definition(c, def);
  }
  return c->goniometric_luminaire ? ac_store_luminaire_implicit(c) : ac_store_luminaire_explicit(c);
}

// ---- Tagging ------------------------------------------------------------------------------------------

namespace {

void rotate_arrow(const ads_name arrow, const double p[3], const std::u16string& a) {
  // ROTATE works on a selection, so the arrow is put in a set of its own. It turns about the Z
  // axis of the current user coordinate system, which is why p must be given in that system and
  // why turn_frame changes the direction of the turn.
  ads_name ss;
  acedSSAdd(arrow, nullptr, ss);
  acedCommand(RTSTR, u"_.ROTATE", RTPICKS, ss, RTSTR, u"", RT3DPOINT, p, RTSTR, a.c_str(), RTNONE);
  acedSSFree(ss);
}

// The arrow's centre in the coordinate system now current.
void centre_in_user(const double centre[3], double p[3]) { ov4::world_to_user(centre, p); }

// Two quarter turns, about X and then about the new Y, bring the frame's Z axis onto its former X
// axis. Each UCS command adds a step to the history, so every call needs a matching back_twice.
void turn_frame(const std::u16string& a) {
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_X", RTSTR, a.c_str(), RTNONE);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_Y", RTSTR, a.c_str(), RTNONE);
}
void back_twice() {
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
}

}  // namespace

// Shows an arrow at the centre of the insert and lets the user accept it, point out a direction or
// flip it. Returns 1 with the light's three axes set from the arrow, or 0 when the arrow could not
// be inserted or the user cancelled. Once inserted, the arrow is erased on either way out.
int ac_pick_portal_direction(const ads_name insert, ac_light_context* c, const double centre[3], int flip_state) {
  _OV3_LIGHT& l = c->light.core;
  WCHAR a[64] = u"";
  // A quarter turn as text for the commands: unit 0 is decimal degrees, and -1 takes the drawing's
  // current precision.
  acdbAngToS(1.57079632675, 0, -1, a);
  const std::u16string angle = a;
  const double u = doc_inverse_scale();
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_E", RTENAME, insert, RTNONE);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_X", RTSTR, angle.c_str(), RTNONE);
  ads_name arrow;
  const bool drawn = ov4::insert_light_symbol(u"$ov3_arrow", u"$ov3_arrow", centre, u, u, u, 0, arrow) == RTNORM;
  // This undoes the X turn alone, so the coordinate system taken from the insert is current when p
  // is computed and while the arrow is turned.
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  if (!drawn) return 0;
  double p[3];
  centre_in_user(centre, p);
  ac_print(u"\nArrow must point to interior.\n");
  // The arrow's direction becomes the light's Z axis.
  auto accept = [&] {
    // The direction is read back from the arrow entity, so flipping and pointing share one way of
    // accepting. Group 210 is its extrusion; when missing, (0,0,1) holds.
    resbuf* chain = acdbEntGet(arrow);
    double z[3] = {0, 0, 1};
    if (const resbuf* e = chain ? ov4::ac_rb_assoc(chain, 210) : nullptr) std::memcpy(z, e->resval.rpoint, sizeof z);
    acutRelRb(chain);
    std::memcpy(l.AxisZ, z, sizeof z);
    ov_make_axes(l.AxisZ, l.AxisX, l.AxisY, 0.00001);
    acdbEntDel(arrow);
    return 1;
  };
  int s = flip_state;
  for (;;) {
    g_flip_state = s;
    acedInitGet(0, ac_text(2901));
    ac_print_newline();
    WCHAR kw[256] = u"";
    const int r = acedGetKword(ac_text(2901), kw, 256);
    if (r == RTCAN || r == RTERROR) break;  // cancelled, or nobody left to answer
    if (r == RTNONE || std::u16string(kw) == ac_text(2902)) return accept();
    if (std::u16string(kw) == ac_text(2903)) {
      ads_point q;
      const int got = acedGetPoint(p, ac_text(2910), q);
      if (got == RTCAN || got == RTERROR) break;
      // Any other answer that gives no point returns to the keyword prompt with the arrow
      // unchanged.
      if (got != RTNORM) continue;
      // A point equal to the base has no direction, and dividing by its zero length would spoil
      // the axes.
      if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) {
        ac_print_newline();
        ac_print(ac_text(2928));
        continue;
      }
      double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
      const double n = ov4::length(d);
      for (double& v : d) v /= n;
      // The points were given in user coordinates, while the extrusion written to the arrow is a
      // world direction.
      ov4::user_to_world_direction(d, d);
      resbuf* chain = acdbEntGet(arrow);
      if (chain) {
        ov4::set_entity_group(chain, acutBuildList(210, d, RTNONE));
        resbuf from{}, to{};
        // Type RTSHORT with value 0 means world coordinates, and a 3D point means the object
        // system of that extrusion. An insert stores group 10 in its object system, so the centre
        // must be converted again when the extrusion changes, or the arrow would jump away.
        from.restype = RTSHORT;
        to.restype = RT3DPOINT;
        std::memcpy(to.resval.rpoint, d, sizeof d);
        double o[3];
        if (acedTrans(centre, &from, &to, 0, o) == RTNORM) ov4::set_entity_group(chain, acutBuildList(10, o, RTNONE));
        acdbEntMod(chain);
        acutRelRb(chain);
      }
      return accept();
    }
    if (std::u16string(kw) == ac_text(2904)) {
      // Six flips visit the six axis directions. With counterclockwise angles and s starting at 0,
      // the arrow goes in the insert's system from -Y to +X, +Y, -X, -Z, +Z and back to -Y. The
      // first three turn about Z; the last three also need the turned frame, whose Z is the
      // insert's X. p is recomputed after each frame change because it is valid in one frame only.
      switch (s) {
        case 0:
        case 1:
        case 2: rotate_arrow(arrow, p, angle); break;
        case 3:
          rotate_arrow(arrow, p, angle);
          turn_frame(angle);
          centre_in_user(centre, p);
          rotate_arrow(arrow, p, angle);
          back_twice();
          centre_in_user(centre, p);
          break;
        case 4:
          turn_frame(angle);
          centre_in_user(centre, p);
          rotate_arrow(arrow, p, angle);
          rotate_arrow(arrow, p, angle);
          back_twice();
          centre_in_user(centre, p);
          break;
        default:
          turn_frame(angle);
          centre_in_user(centre, p);
          rotate_arrow(arrow, p, angle);
          back_twice();
          centre_in_user(centre, p);
          break;
      }
      s = (s + 1) % 6;
    }
  }
  g_flip_state = s;
  acdbEntDel(arrow);
  return 0;
}

int ac_tag_picked_insert(ac_light_context* c) {
  _OV3_LIGHT& l = c->light.core;
  const double u = doc_inverse_scale(), scale = doc_scale();
  double length = 0, width = 0, axes[3][3] = {};
  for (;;) {
    ads_point pick;
    // A click on nothing ends the command like a cancel, while picking an entity of another kind
    // prints a message and asks again.
    if (acedEntSel(ac_text(2911), c->ename, pick) != RTNORM) return 0;
    resbuf* chain = fetch(c->ename);
    const resbuf* kind = chain ? ov4::ac_rb_assoc(chain, 0) : nullptr;
    const bool insert = kind && kind->resval.rstring && std::u16string(kind->resval.rstring) == u"INSERT";
    if (!insert) {
      acutRelRb(chain);
      ac_print_newline();
      ac_print(ac_text(2912));
      ac_print_newline();
      continue;
    }
    // Mode 0 removes the tag: the key is written while the insert's data is still at hand, then
    // the tag itself is taken off. Other modes tag the insert and are set to 1.
    if (c->mode == 0) {
      set_int(2000, chain, -1);
      acdbEntMod(chain);
      acutRelRb(chain);
      untag_insert_as_light(c->ename);
      return 1;
    }
    acutRelRb(chain);
    c->mode = 1;
    if (l.Type != OV3_LIGHT_PORTAL) break;
    double box[6], centre[3];
    ac_entity_extents(c->ename, box);
    for (int i = 0; i < 3; ++i) centre[i] = (box[i] + box[3 + i]) / 2;
    // Giving up on the arrow returns to picking an insert. The axes set by an accepted arrow are
    // needed for the measurements below.
    if (!ac_pick_portal_direction(c->ename, c, centre, 0)) continue;
    std::memcpy(l.Location, centre, sizeof centre);
    // With the box taken relative to its centre, projecting the eight corners on each light axis
    // gives its extent along that axis, even when the axes are oblique to the world.
    for (int i = 0; i < 3; ++i) box[i] -= centre[i], box[3 + i] -= centre[i];
    double corners[8][3];
    ov_get_bounding_box_points(box, corners);
    const double* axis[3] = {l.AxisX, l.AxisY, l.AxisZ};
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = hi[k] = corners[0][0] * axis[k][0] + corners[0][1] * axis[k][1] + corners[0][2] * axis[k][2];
      for (auto& q : corners) {
        const double v = q[0] * axis[k][0] + q[1] * axis[k][1] + q[2] * axis[k][2];
        lo[k] = std::min(lo[k], v), hi[k] = std::max(hi[k], v);
      }
    }
    // The opening is taken as 80 % of the extent. If X runs from -1 to 1, length is 2 * 0.8 *
    // scale = 1.6 * scale. Location is moved without that scale: with lo[2] = -0.1 and u = 1 it
    // shifts by -0.15 along Z, just outside the box on the side the arrow comes from.
    length = (hi[0] - lo[0]) * 0.8 * scale;
    width = (hi[1] - lo[1]) * 0.8 * scale;
    for (int i = 0; i < 3; ++i) l.Location[i] += l.AxisZ[i] * (lo[2] - 0.05 * u);
    std::memcpy(axes[0], l.AxisX, sizeof axes[0]);
    std::memcpy(axes[1], l.AxisY, sizeof axes[1]);
    std::memcpy(axes[2], l.AxisZ, sizeof axes[2]);
    break;
  }
  tag_insert_as_light(c->ename);
  // Reading the extended data below refills the light from the insert, so the chosen type and
  // distribution, and a portal's measured placement, are kept aside and put back afterwards.
  const int type = l.Type, distribution = l.Distribution;
  double location[3];
  std::memcpy(location, l.Location, sizeof location);
  resbuf* chain = fetch(c->ename);
  // The flag is raised for this single read and must be lowered again before other lights are
  // read.
  ov4::light_tagging_read() = 1;
  if (chain) ac_read_light_xdata(&c->light, chain);
  ov4::light_tagging_read() = 0;
  l.Type = type;
  l.Distribution = distribution;
  l.Flags |= AC_LIGHT_TAGGED_BLOCK;
  if (type == OV3_LIGHT_PORTAL) {
    std::memcpy(l.Location, location, sizeof location);
    l.Length = length;
    l.Width = width;
    std::memcpy(l.AxisX, axes[0], sizeof axes[0]);
    std::memcpy(l.AxisY, axes[1], sizeof axes[1]);
    std::memcpy(l.AxisZ, axes[2], sizeof axes[2]);
  } else if (chain) {
    double e[3] = {0, 0, 1}, p[3] = {0, 0, 0};
    if (const resbuf* x = ov4::ac_rb_assoc(chain, 210)) std::memcpy(e, x->resval.rpoint, sizeof e);
    if (const resbuf* x = ov4::ac_rb_assoc(chain, 10)) std::memcpy(p, x->resval.rpoint, sizeof p);
    // The insertion point is stored in the object system of the insert's extrusion, so it is
    // converted to world coordinates (RTSHORT 0) for Location.
    resbuf from{}, to{};
    from.restype = RT3DPOINT;
    std::memcpy(from.resval.rpoint, e, sizeof e);
    to.restype = RTSHORT;
    acedTrans(p, &from, &to, 0, l.Location);
    ac_light_axes_from_insert(c->ename, &c->light);
  }
  acutRelRb(chain);
  // The target lies one axis length ahead of the light, which keeps it consistent with the Z axis
  // just settled.
  for (int i = 0; i < 3; ++i) l.Target[i] = l.Location[i] + l.AxisZ[i];
  return 1;
}

// ---- Map cone ------------------------------------------------------------------------------------------

int ac_pick_map_cone(ac_map_cone_request* r) {
  ac_print_newline();
  if (r->prompt) ac_print(r->prompt);
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = r->location[i] - r->aim[i];
  const double h = ov4::length(d);
  double angle = r->half_angle;
  // Keeps the tangent below finite near a right angle; written as a negated comparison, it also
  // catches a NaN. At the limit the cone is about 637 times as wide as it is high.
  if (!(angle < 1.5676547340965)) angle = 1.5676547340965;
  const std::u16string aim = ov4::world_point_text(r->aim), loc = ov4::world_point_text(r->location);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_ZA", RTSTR, aim.c_str(), RTSTR, loc.c_str(), RTNONE);
  const std::u16string path = std::u16string(ov4::support_folder()) + u"lights\\$mapcone";
  // For h = 10 and a half angle of 45 degrees, the cone is 20 across. The way back is atan(radius
  // / h): a circle of radius 5 then gives atan(0.5), about 26.6 degrees.
  const double across = 2 * h * std::tan(angle);
  ads_name cone;
  if (ac_insert_block(u"$mapcone", path.c_str(), r->aim, across, across, h, 0, cone) != RTNORM) return 0;
  ads_name before;
  // The last entity is noted after the cone is inserted. If CIRCLE ends without drawing anything,
  // the last entity is still the same one, and the half angle is left unchanged with result 0.
  acdbEntLast(before);
  int result = 0;
  if (acedCommand(RTSTR, u"_.CIRCLE", RTSTR, aim.c_str(), RTSTR, u"\\", RTNONE) == RTNORM) {
    ads_name circle;
    acdbEntLast(circle);
    if (!ads_name_equal(circle, before)) {
      resbuf* chain = acdbEntGet(circle);
      const resbuf* radius = chain ? ov4::ac_rb_assoc(chain, 40) : nullptr;
      if (radius && h > 0) {
        r->half_angle = std::atan(radius->resval.rreal / h);
        result = 1;
      }
      acutRelRb(chain);
      acdbEntDel(circle);
    }
  }
  acdbEntDel(cone);
  return result;
}

// ---- Group edits -----------------------------------------------------------------------------------------

namespace {

void scale_key(int key, resbuf* chain, double dflt, double factor, double limit) {
  // A missing key counts as its default. For the beam, 0.2618 * 2 = 0.5236 is written as it is,
  // while a factor of 10 would give 2.618 and is cut to the limit of 1.5708.
  double v = dflt;
  ac_xd_get_real(key, chain, &v, dflt);
  set_real(key, chain, std::min(v * factor, limit));
}

// The luminaire's definition replaced: its model block in place of the insert. False when the new
// insert's data cannot be read.
bool replace_luminaire(ac_light_group_edit* edit, ac_light_context* c, resbuf*& chain) {
  ac_light& light = c->light;
  _OV3_LIGHT& l = light.core;
  ac_copy_wstring(edit->luminaire_library, light.LuminaireLib, 260);
  ac_copy_wstring(edit->luminaire_name, light.LuminaireName, 512);
  Definition def;
  // Without a definition the light keeps its present insert, and the other group edits still go
  // on.
  if (!read_definition(c, def)) return true;
  if (l.Flags & AC_LIGHT_NAME_FOLLOWS_LUMINAIRE) ac_copy_wstring(light.LuminaireName, l.Name, 256);
  // Extrusion and rotation are copied out now because insert_model releases this chain. The
  // extrusion sets the frame for the new insert, and the rotation is written to it afterwards.
  double e[3] = {0, 0, 1}, rotation = 0;
  if (const resbuf* x = ov4::ac_rb_assoc(chain, 210)) std::memcpy(e, x->resval.rpoint, sizeof e);
  if (const resbuf* x = ov4::ac_rb_assoc(chain, 50)) rotation = x->resval.rreal;
  static const double kZero[3] = {0, 0, 0};
  const std::u16string o = ov4::world_point_text(kZero), z = ov4::world_point_text(e);
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_ZA", RTSTR, o.c_str(), RTSTR, z.c_str(), RTNONE);
  const double s = def.lum->scale * doc_inverse_scale();
  bool ok = true;
  if (insert_model(*def.lum, c, chain, false)) {
    ok = chain != nullptr;
    if (ok) {
      if (c->goniometric_luminaire) implicit_source_keys(c, chain);
      else set_int(2021, chain, 0);
      for (int i = 0; i < 3; ++i) {
        const resbuf* old = ov4::ac_rb_assoc(chain, 41 + i);
        const double sign = old && old->resval.rreal < 0 ? -1.0 : 1.0;
        ov4::set_entity_group(chain, acutBuildList(41 + i, sign * s, RTNONE));
      }
      ov4::set_entity_group(chain, acutBuildList(50, rotation, RTNONE));
      store_basic_light_info(&light, chain);
    }
  }
  acedCommand(RTSTR, u"_.UCS", RTSTR, u"_P", RTNONE);
  return ok;
}

// Types that take lamp colour and filter edits. It also admits 4 and 999, which the first output
// branch of ac_modify_lights does not list.
bool lamp_type(int type) { return type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 999; }

}  // namespace

// Applies one edit to each light in the list, collecting the changes in its chain and writing them
// once at the end. Lights whose data cannot be read are skipped; an unreadable new luminaire
// insert stops the run with 0, and lights handled before it stay changed.
int ac_modify_lights(ac_light_group_edit* edit) {
  for (ac_light_context* c = edit->lights; c; c = c->next) {
    resbuf* chain = fetch(c->ename);
    if (!chain) continue;
    _OV3_LIGHT& l = c->light.core;
    const int type = l.Type;
    if ((edit->flags & AC_GROUP_LUMINAIRE) && type == AC_LIGHT_TYPE_LUMINAIRE && !(l.Flags & AC_LIGHT_TAGGED_BLOCK) &&
        !replace_luminaire(edit, c, chain))
      return 0;
    // A light just given a goniometric model is passed over here, since implicit_source_keys has
    // already changed its distribution.
    if (edit->beam_factor != 1 && l.Distribution == OV3_DISTRIBUTION_SPOT)
      scale_key(2071, chain, 0.26179938779915, edit->beam_factor, 1.57079632675);
    const double f = edit->output_factor;
    if (f != 1) {
      if (type == 1 || type == 2 || type == 3 || type == 6) {
        scale_key(2011, chain, 1700, f, HUGE_VAL);
        scale_key(2013, chain, 135.2817016281, f, HUGE_VAL);
        scale_key(2014, chain, 100, f, HUGE_VAL);
      } else if (type == AC_LIGHT_TYPE_LUMINAIRE) {
        // The cap differs by type: a stored 1 with factor 3 becomes 2 for a luminaire, but stays
        // at 1 for a parallel light.
        scale_key(2015, chain, 1, f, 2);
      } else if (type == OV3_LIGHT_PARALLEL) {
        scale_key(2015, chain, 1, f, 1);
      }
    }
    // The zone comes from each light's own context, not from the edit, so the caller must set
    // ZoneID on the lights first.
    if (edit->flags & AC_GROUP_ZONE) set_int(2100, chain, c->light.ZoneID);
    if ((edit->flags & AC_GROUP_LAMP_COLOUR) && lamp_type(type)) set_real(2030, chain, edit->lamp_colour);
    if ((edit->flags & AC_GROUP_FILTER) && lamp_type(type)) {
      const double filter[3] = {edit->filter[0], edit->filter[1], edit->filter[2]};
      set_point(2031, chain, filter, 1010);
    }
    if ((edit->flags & AC_GROUP_MATERIAL) && type == AC_LIGHT_TYPE_LUMINAIRE) {
      // The name and library are read only under an explicit assignment: without it the change
      // would be written and never seen.
      set_int(3010, chain, 3);
      ac_xd_set_string(3012, chain, edit->material_name);
      ac_xd_set_string(3011, chain, edit->material_library);
    }
    // Each of the two is given only when chosen: the other stays each light's own.
    if (edit->flags & (AC_GROUP_ON | AC_GROUP_VISIBLE)) {
      if (edit->flags & AC_GROUP_ON) l.Flags = edit->on ? l.Flags | OV3_LIGHT_ON : l.Flags & ~OV3_LIGHT_ON;
      if ((edit->flags & AC_GROUP_VISIBLE) && type != AC_LIGHT_TYPE_LUMINAIRE)
        l.Flags = edit->visible ? l.Flags | OV3_LIGHT_VISIBLE : l.Flags & ~OV3_LIGHT_VISIBLE;
      // Only the low 16 bits go to the drawing; flags above them live in the context alone.
      set_int(2002, chain, l.Flags & 0xFFFF);
    }
    acdbEntMod(chain);
    acutRelRb(chain);
  }
  return 1;
}
