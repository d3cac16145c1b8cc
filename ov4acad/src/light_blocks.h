#pragma once
// What the light placements and edits share: the symbol inserts, aiming an insert, points between
// the world and the user's coordinate system and as world-point answers.
#include <windows.h>

#include "adscodes.h"

#include <string>

struct ac_light;

namespace ov4 {

// Inserts block `block` from the light symbol drawing `drawing` (found in the support folder's
// lights\ folder) at a world point: acedCommand's status, the new insert's name on success.
int insert_light_symbol(const WCHAR* block, const WCHAR* drawing, const double at[3], double sx, double sy, double sz,
                        int pause_for_rotation, ads_name out);
// Aims the insert from the light's Location at its Target: extrusion d = unit(Location - Target),
// AxisZ = -d and the other axes made from it, the insertion point re-expressed; written.
void aim_light_insert(const ads_name ent, ac_light* light);
// Points and directions from the world into the current user coordinate system, and back.
void world_to_user(const double world[3], double user[3]);
void world_to_user_direction(const double world[3], double user[3]);
void user_to_world_direction(const double user[3], double world[3]);
// "*x,y,z" with six decimals: a world point as a command's answer.
std::u16string world_point_text(const double p[3]);
double length(const double v[3]);
// Sets a group of an entity's own data (before its extended data when missing).
void set_entity_group(resbuf* chain, resbuf* item);

}  // namespace ov4
