/*
 * Puts light symbols into the drawing, turns them towards a target and converts points and
 * directions between world and user coordinates. Aiming works on an insert that already exists: it
 * sets the light's axes first, then rewrites the entity's extrusion and insertion point to match.
 * The coordinate helpers share one routine that falls back to the unchanged input.
 */
#include "light_blocks.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/geometry_utils.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lights.h"
#include "resbuf_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void trans(const double* in, int from, int to, bool direction, double* out) {
  resbuf f{}, t{};
  f.restype = t.restype = RTSHORT;
  f.resval.rint = short(from);
  t.resval.rint = short(to);
  double r[3];
  // The result goes through r, so callers may pass the same array as input and output, as
  // ac_place_luminaire does.
  if (acedTrans(in, &f, &t, direction ? 1 : 0, r) != RTNORM) std::memcpy(r, in, sizeof r);
  std::memcpy(out, r, sizeof r);
}

}  // namespace

namespace ov4 {

int insert_light_symbol(const WCHAR* block, const WCHAR* drawing, const double at[3], double sx, double sy, double sz,
                        int pause_for_rotation, ads_name out) {
  WCHAR path[MAX_PATH];
  ac_find_light_block_file(drawing, path);
  return ac_insert_block(block, path, at, sx, sy, sz, pause_for_rotation, out);
}

// A group that isn't there yet goes in before the extended data, which starts at -3 and must stay
// last. The chain's head never changes.
void set_entity_group(resbuf* chain, resbuf* item) {
  if (ac_rb_replace(chain, item)) return;
  resbuf* at = chain;
  while (at->rbnext && at->rbnext->restype != -3) at = at->rbnext;
  item->rbnext = at->rbnext;
  at->rbnext = item;
}

void aim_light_insert(const ads_name ent, ac_light* light) {
  _OV3_LIGHT& l = light->core;
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = l.Location[i] - l.Target[i];
  const double n = length(d);
  if (n > 0)
    for (double& c : d) c /= n;
  // d points from target to light and AxisZ the other way: a light at (0, 0, 3) aimed at the
  // origin gets d (0, 0, 1) and AxisZ (0, 0, -1).
  for (int i = 0; i < 3; ++i) l.AxisZ[i] = -d[i];
  ov_make_axes(l.AxisZ, l.AxisX, l.AxisY, 0.01);
  resbuf* chain = acdbEntGet(ent);
  if (!chain) return;
  resbuf from{}, to{};
  from.restype = RTSHORT;
  from.resval.rint = 0;
  to.restype = RT3DPOINT;
  std::memcpy(to.resval.rpoint, d, sizeof d);
  double p[3];
  set_entity_group(chain, acutBuildList(210, d, RTNONE));
  // An insert stores its point in the system of its own extrusion, so a new 210 needs a new 10.
  if (acedTrans(l.Location, &from, &to, 0, p) == RTNORM) set_entity_group(chain, acutBuildList(10, p, RTNONE));
  acdbEntMod(chain);
  acutRelRb(chain);
}

void world_to_user(const double world[3], double user[3]) { trans(world, 0, 1, false, user); }
void world_to_user_direction(const double world[3], double user[3]) { trans(world, 0, 1, true, user); }
void user_to_world_direction(const double user[3], double world[3]) { trans(user, 1, 0, true, world); }

std::u16string world_point_text(const double p[3]) {
  char b[200];
  // The asterisk makes AutoCAD read the point in world coordinates whatever user system is
  // current.
  std::snprintf(b, sizeof b, "*%f,%f,%f", p[0], p[1], p[2]);
  return std::u16string(b, b + std::strlen(b));
}

double length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace ov4
