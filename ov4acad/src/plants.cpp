// Plant instances in the drawing: their keys, tag and symbol blocks, placing (points or groundcover
// areas picked by the user), picking, lists and group edits, and the render plant model loading
// makes of an insert.
#include "ov4acad/plants.h"

#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/plant.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/insert_objects.h"
#include "ov4acad/scene_export.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/translate.h"
#include "keyed_values.h"
#include "resbuf_util.h"

#include "aced.h"
#include "acdbads.h"

#include <win32/kernel.h>
#include <win32/text.h>

#include <cmath>
#include <cstring>
#include <string>

using ov4::doc_inverse_scale;
using ov4::doc_scale;
using ov4::set_int;
using ov4::set_point;
using ov4::set_real;

namespace {

const WCHAR kTagApp[] = u"OV3_PLANT";
constexpr int kStrokeBlockBytes = 0x40000;

// Keys of a plant's values in the insert's extended data. The four area points occupy 3215 to
// 3218, because the code reads and writes kPoint1 + i for i from 0 to 3, so the three numbers
// after kPoint1 must stay free.
enum Key {
  kIsPlant = 3199, kFlags = 3200, kName = 3201, kLibrary = 3202, kInstanceName = 3203, kXAxis = 3204,
  kZAxis = 3205, kDiameter = 3210, kSeason = 3211, kSeed = 3212, kPrune = 3213, kTileType = 3214,
  kPoint1 = 3215, kFoliage = 3219, kScaleValue = 3220,
};
enum Text { kPickPrompt = 3140, kNotAPlant = 3141, kPointPrompt = 3142, kCornerPrompt = 3150,
            kOppositePrompt = 3151, kTriangleKeyword = 3152, kNextCornerPrompt = 3153 };

// Nonzero lets ac_place_plants ask the user for points or areas; 0 makes it place one instance at
// the points already in the record.
int g_plant_ui = 1;
_OV3_MEMORY_LIST* g_stroke_memory = nullptr;
// Head of the list that collect_plant_stroke builds. Its nodes live in g_stroke_memory, so
// pointers into the list hold until the next ac_generate_plant_strokes frees that memory.
ac_plant_stroke* g_strokes = nullptr;

int doc_season() {
  const _OV3_DOCUMENT* d = host_get_current_doc();
  return d ? d->season : 3;
}

// The product is built in a local array and copied last, so out may be the same array as a or b.
void cross(const double a[3], const double b[3], double out[3]) {
  const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, r, sizeof r);
}
double length(const double a[3], const double b[3]) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}


// The keys into the record; the handle too.
void read_plant_xdata(ac_plant_instance* p, resbuf* chain) {
  p->handle[0] = 0;
  if (const resbuf* h = ov4::ac_rb_assoc(chain, 5); h && h->resval.rstring)
    ac_copy_wstring(h->resval.rstring, p->handle, 32);
  int v = 0;
  ac_xd_get_int(kFlags, chain, &v, 0);
  p->flags = v;
  ac_xd_get_string(kName, chain, p->plant_name, 512);
  ac_xd_get_string(kLibrary, chain, p->library, 256);
  ac_xd_get_string(kInstanceName, chain, p->instance_name, 256);
  // Fallbacks for a chain without these keys: the world x and z axes, and the origin for the area
  // points.
  const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
  ac_xd_get_point(kXAxis, chain, p->x_axis, x);
  ac_xd_get_point(kZAxis, chain, p->z_axis, z);
  ac_xd_get_real(kDiameter, chain, &p->diameter, 0.2032);
  ac_xd_get_int(kSeason, chain, &v, 3);
  p->season = v;
  ac_xd_get_int(kSeed, chain, &v, 1);
  p->seed = v;
  ac_xd_get_float(kPrune, chain, &p->prune, 0);
  ac_xd_get_int(kTileType, chain, &v, 4);
  p->tile_type = v;
  for (int i = 0; i < 4; ++i) ac_xd_get_point(kPoint1 + i, chain, p->points[i], o);
  ac_xd_get_float(kFoliage, chain, &p->foliage_density, 1);
  ac_xd_get_float(kScaleValue, chain, &p->scale_value, 1);
  // The y axis has no key of its own. It is rebuilt as z cross x, which keeps the frame
  // right-handed: x 1 0 0 and z 0 0 1 give y 0 1 0. This has to follow the two axis reads, and
  // both the stroke generation and the render context use the result.
  cross(p->z_axis, p->x_axis, p->y_axis);
}

ads_name* chain_entity(resbuf* chain, ads_name out) {
  const resbuf* r = ov4::ac_rb_assoc(chain, -1);
  if (!r) return nullptr;
  ads_name_set(r->resval.rlname, out);
  return reinterpret_cast<ads_name*>(out);
}

// Tags the insert, then writes the record's keys into it.
int write_plant_tag(const ac_plant_instance* p) {
  // The work takes two passes. acdbEntGet leaves extended data out, so a tag section is appended
  // and stored first; the second read asks for extended data, and the keys are set in that chain
  // before it is stored again.
  resbuf* chain = acdbEntGet(p->ename);
  if (!chain) return 0;
  // AutoCAD takes extended data only under a registered application name, so this must come before
  // acdbEntMod.
  acdbRegApp(kTagApp);
  ac_rb_append(chain, acutBuildList(-3, 1001, kTagApp, 1070, 2000, 1070, 1, RTNONE));
  acdbEntMod(chain);
  acutRelRb(chain);
  chain = acdbEntGetX(p->ename, RegappRb());
  if (!chain) return 0;
  ac_store_plant_info(p, chain);
  const int r = acdbEntMod(chain) == RTNORM ? 1 : 0;
  acutRelRb(chain);
  return r;
}

// Sets 3199 to 0 and removes the tag.
int untag(const ac_plant_instance* p, resbuf* chain) {
  set_int(kIsPlant, chain, 0);
  ac_rb_append(chain, acutBuildList(1001, kTagApp, RTNONE));
  return acdbEntMod(chain) == RTNORM ? 1 : 0;
}

// The name the last ENDBLK answered (an anonymous block's), as 8-bit text.
int take_block_name(int status, char* name) {
  name[0] = 0;
  // Making an ENDBLK answers RTKWORD and leaves the new block's name for acedGetInput, so no other
  // input call may come between the two.
  if (status != RTKWORD && status != RTNORM) return 0;
  WCHAR wide[512] = u"";
  if (acedGetInput(wide, 512) != RTNORM) return 0;
  const std::string utf8 = utf16_to_utf8(wide);
  // A name that does not fit is refused, not cut, since a shortened name would refer to another
  // block or none. 511 bytes and the closing 0 just fill the callers' 512-byte buffers.
  if (utf8.empty() || utf8.size() > 511) return 0;
  std::memcpy(name, utf8.c_str(), utf8.size() + 1);
  return 1;
}

// Takes over the list and releases it whether or not the entity was made, so callers can hand in
// acutBuildList's result directly and look only at the status.
int make(resbuf* list) {
  const int r = acdbEntMake(list);
  acutRelRb(list);
  return r;
}

// Value 1 in group 70 marks the block as anonymous, and AutoCAD picks the final name, which
// take_block_name reads after ENDBLK. Entities made from here on become the block's content until
// that ENDBLK.
int begin_anonymous_block(const WCHAR* name) {
  const double o[3] = {0, 0, 0};
  return make(acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 1, 10, o, RTNONE));
}

// Inside a block, layer 0 follows the layer of the insert, and the colour 0 that both block
// builders pass means "by block". A symbol therefore shows the layer and colour of its insert.
int line(const double a[3], const double b[3], int colour) {
  return make(acutBuildList(RTDXF0, u"LINE", 8, u"0", 62, colour, 10, a, 11, b, RTNONE));
}

// Replaces the insert's block (group 2). 1 when written.
int point_insert_at(const ads_name ent, const char* block) {
  resbuf* chain = acdbEntGet(ent);
  if (!chain) return 0;
  const std::u16string wide = utf8_to_utf16(block);
  resbuf* item = acutBuildList(2, wide.c_str(), RTNONE);
  // An item that did not get into the chain has to be released on its own.
  if (!ov4::ac_rb_replace(chain, item)) acutRelRb(item);
  const int r = acdbEntMod(chain) == RTNORM ? 1 : 0;
  acutRelRb(chain);
  return r;
}

// Axes of the current user coordinate system. The world x and y are filled in first and remain for
// a variable that cannot be read; z is then x cross y.
void ucs_axes(double x[3], double y[3], double z[3]) {
  resbuf v{};
  x[0] = 1, x[1] = x[2] = 0;
  y[1] = 1, y[0] = y[2] = 0;
  if (acedGetVar(u"UCSXDIR", &v) == RTNORM) std::memcpy(x, v.resval.rpoint, 3 * sizeof(double));
  if (acedGetVar(u"UCSYDIR", &v) == RTNORM) std::memcpy(y, v.resval.rpoint, 3 * sizeof(double));
  cross(x, y, z);
}

// For acedTrans a short 0 names the world system and 1 the current user system. The 0 before out
// says that p is a point and not a displacement, so the origin of the user system counts too.
int world_to_ucs(const double* p, double* out) {
  resbuf from{}, to{};
  from.restype = to.restype = RTSHORT;
  from.resval.rint = 0;
  to.resval.rint = 1;
  return acedTrans(p, &from, &to, 0, out) == RTNORM ? 1 : 0;
}

// The stroke callback of the symbol's generation: a polyline of the segments' ends from the
// memory list, pushed at the head of the stroke list. The deepest level of a plant is left out.
int collect_plant_stroke(_OV3_PLANT_INSTANCE* c, void*) {
  const _OV3_PLANT* definition = c->component ? c->component->plant : nullptr;
  const int deepest = definition ? definition->recursion_depth : 0;
  // With a recursion depth of 3, levels 1 and 2 are drawn and level 3 is dropped. The test for
  // level > 1 keeps the trunk level of a plant whose depth is 1. Without a definition the depth
  // counts as 0, so levels above 1 are dropped.
  if (c->level > 1 && c->level >= deepest) return 1;
  const int n = c->segment_count;
  if (n < 1 || n > OV3_PLANT_MAX_SEGMENTS) return 1;
  // One allocation holds the header and, right behind it, the points. A run of n segments has n +
  // 1 ends of 24 bytes each: 4 segments need 5 points, or 120 bytes after the header.
  const unsigned bytes = unsigned(sizeof(ac_plant_stroke) + size_t(n + 1) * 3 * sizeof(double));
  auto* s = static_cast<ac_plant_stroke*>(ov_new_initialized_object(g_stroke_memory, bytes));
  if (!s) return 1;
  s->count = n + 1;
  s->points = reinterpret_cast<double(*)[3]>(s + 1);
  std::memcpy(s->points[0], c->segments[0].origin, sizeof s->points[0]);
  // Only the first segment's origin is read. Each further point continues from the one before it
  // along the segment's third axis: from 0 0 0, with axis 0 0 1 and length 2, the next point is 0
  // 0 2.
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) s->points[i + 1][a] = s->points[i][a] + c->segments[i].axis[2][a] * c->segments[i].length;
  s->next = g_strokes;
  g_strokes = s;
  return 1;
}
int plant_noop_cb(_OV3_PLANT_INSTANCE*, void*) { return 1; }

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------------------

int ac_store_plant_info(const ac_plant_instance* p, resbuf* chain) {
  if (!p || !chain) return 0;
  // ac_get_plant_info accepts a chain as a plant only while this value is nonzero; untag sets it
  // back to 0.
  set_int(kIsPlant, chain, 1);
  set_int(kFlags, chain, p->flags);
  // An empty text is not written, so a name that the chain already holds stays as it is.
  if (p->plant_name[0]) ac_xd_set_string(kName, chain, p->plant_name);
  if (p->library[0]) ac_xd_set_string(kLibrary, chain, p->library);
  if (p->instance_name[0]) ac_xd_set_string(kInstanceName, chain, p->instance_name);
  // Group 1013 is a world direction, which AutoCAD turns along with the entity but does not move
  // or scale. The y axis is not stored, as read_plant_xdata derives it.
  set_point(kXAxis, chain, p->x_axis, 1013);
  set_point(kZAxis, chain, p->z_axis, 1013);
  set_real(kDiameter, chain, p->diameter);
  set_int(kSeason, chain, p->season);
  set_int(kSeed, chain, p->seed);
  set_real(kPrune, chain, p->prune);
  set_int(kTileType, chain, p->tile_type);
  // Group 1011 is a world position, so the area's corners follow when the insert is moved, turned
  // or scaled.
  for (int i = 0; i < 4; ++i) set_point(kPoint1 + i, chain, p->points[i], 1011);
  set_real(kFoliage, chain, p->foliage_density);
  set_real(kScaleValue, chain, p->scale_value);
  return 1;
}

// Answers 1 with the record filled, or -1 with the record untouched when an argument is null or
// the chain is not marked as a plant. Callers must compare with 1, because -1 also passes a plain
// truth test.
int ac_get_plant_info(ac_plant_instance* p, resbuf* chain) {
  int is_plant = 0;
  if (!p || !chain || !ac_xd_get_int(kIsPlant, chain, &is_plant, 0) || is_plant == 0) return -1;
  read_plant_xdata(p, chain);
  return 1;
}

int ac_plant_insert_ui(int on) {
  g_plant_ui = on;
  return 1;
}

// ---- Symbols -------------------------------------------------------------------------------------------

const ac_plant_stroke* ac_plant_strokes(void) { return g_strokes; }

int ac_generate_plant_strokes(const ac_plant_instance* p) {
  // Cleared before the memory is freed, so that a failure below leaves an empty list and no
  // pointer into freed blocks.
  g_strokes = nullptr;
  // The memory list is kept from one generation to the next; its blocks are given back here.
  ov_free_memory_list(&g_stroke_memory);
  if (!ov_init_memory_list(&g_stroke_memory, kStrokeBlockBytes)) return 0;
  _OV3_PLANT_INSTANCE c;
  std::memset(&c, 0, sizeof c);
  // The frame is copied as it stands, so the caller must have filled y_axis as well. The origin
  // stays 0 from the memset; the location comes from the insert that later shows the block.
  std::memcpy(c.axis[0], p->x_axis, sizeof c.axis[0]);
  std::memcpy(c.axis[1], p->y_axis, sizeof c.axis[1]);
  std::memcpy(c.axis[2], p->z_axis, sizeof c.axis[2]);
  c.length_scale = 1.0;
  c.segment_fn = collect_plant_stroke;
  c.part_fn = plant_noop_cb;
  c.seed = p->seed;
  // Without its own season a plant follows the document, or takes 3 when there is no current
  // document.
  c.season = (p->flags & AC_PLANT_OWN_SEASON) ? p->season : doc_season();
  c.base_radius = p->diameter / 2;
  c.prune = p->prune;
  c.document = host_get_current_doc();
  c.foliage_density = p->foliage_density;
  c.branch_density = p->scale_value;
  return ov_generate_plant(p->plant_name, p->library, &c, nullptr) != 0 ? 1 : 0;
}

int ac_make_plant_symbol_block(char* name) {
  // Strokes are in core units, and this factor turns them into drawing units: at a document scale
  // of 0.0254, a coordinate of 0.254 becomes 10.
  const double u = doc_inverse_scale(), o[3] = {0, 0, 0};
  begin_anonymous_block(u"*ANON");
  // With this point the block has content even when no stroke was collected.
  make(acutBuildList(RTDXF0, u"POINT", 10, o, RTNONE));
  for (const ac_plant_stroke* s = g_strokes; s; s = s->next)
    for (int i = 0; i + 1 < s->count; ++i) {
      double a[3], b[3];
      for (int k = 0; k < 3; ++k) a[k] = s->points[i][k] * u, b[k] = s->points[i + 1][k] * u;
      line(a, b, 0);
    }
  return take_block_name(make(acutBuildList(RTDXF0, u"ENDBLK", RTNONE)), name);
}

int ac_make_groundcover_block(char* name, const ac_plant_instance* p, const double at[3]) {
  // Draws the outline as closed lines relative to at, which is where the insert will stand. The
  // index (i + 1) % n closes it: for a triangle, i = 2 leads back to corner 0.
  const int n = p->tile_type == 3 ? 3 : 4;
  begin_anonymous_block(u"*U");
  for (int i = 0; i < n; ++i) {
    const double* from = p->points[i];
    const double* to = p->points[(i + 1) % n];
    const double a[3] = {from[0] - at[0], from[1] - at[1], from[2] - at[2]};
    const double b[3] = {to[0] - at[0], to[1] - at[1], to[2] - at[2]};
    line(a, b, 0);
  }
  return take_block_name(make(acutBuildList(RTDXF0, u"ENDBLK", RTNONE)), name);
}

// ---- Placing -------------------------------------------------------------------------------------------

int ac_pick_groundcover_area(ac_plant_instance* p, const double* given, int use_given) {
  double c[3];
  // The given corner is in user coordinates, just like a picked one, because the marker command
  // and the drag work there. It is used only when use_given is also set.
  if (use_given && given) {
    std::memcpy(c, given, sizeof c);
  } else if (acedGetPoint(nullptr, ac_text(kCornerPrompt), c) != RTNORM) {
    return 0;
  }
  // A small circle marks the first corner while the rectangle is dragged out.
  if (acedCommand(RTSTR, u"_.CIRCLE", RT3DPOINT, c, RTREAL, 0.0001 * doc_scale(), RTNONE) != RTNORM) return 0;
  ads_name marker, ss;
  acdbEntLast(marker);
  if (acedSSGet(u"_L", nullptr, nullptr, nullptr, ss) != RTNORM) {
    acdbEntDel(marker);
    return 0;
  }
  // acedInitGet applies to the next input request alone, so the keyword that switches to a
  // triangle is set directly before the drag.
  acedInitGet(0, ac_text(kTriangleKeyword));
  double q[3];
  const std::string prompt = utf16_to_utf8(ac_text(kOppositePrompt));
  const int status = ac_drag_rectangle(c, prompt.c_str(), ss, q);
  int result = 0;
  if (status == RTNORM) {
    p->tile_type = 4;
    // The two dragged points span a rectangle along the user axes, listed in order around it: 0 0
    // and 4 3 give 0 0, 4 0, 4 3, 0 3. The corners are converted to world coordinates one by one,
    // so a turned user system gives a turned rectangle.
    const double corners[4][3] = {{c[0], c[1], c[2]}, {q[0], c[1], c[2]}, {q[0], q[1], q[2]}, {c[0], q[1], c[2]}};
    for (int i = 0; i < 4; ++i) ac_ucs_to_wcs_point(corners[i], p->points[i]);
    result = 1;
  } else if (status == RTKWORD) {
    double second[3], third[3];
    if (acedGetPoint(c, ac_text(kNextCornerPrompt), second) == RTNORM &&
        acedGetPoint(second, ac_text(kNextCornerPrompt), third) == RTNORM) {
      // points[3] keeps its earlier value here; tile type 3 tells the block builder and the text
      // writer to leave it out.
      p->tile_type = 3;
      ac_ucs_to_wcs_point(c, p->points[0]);
      ac_ucs_to_wcs_point(second, p->points[1]);
      ac_ucs_to_wcs_point(third, p->points[2]);
      result = 1;
    }
  }
  // Reached after a cancelled pick too, so the marker does not stay in the drawing. In that case
  // the record is unchanged.
  acdbEntDel(marker);
  return result;
}

int ac_insert_plant_instance(const double point[3], const ac_plant_instance* plant, int number, int rotate) {
  // The numbered name, the location and the entity name go into a copy, so the caller can use one
  // record for a whole series. Number 0 leaves the name alone; number 7 turns "Oak" into "Oak007".
  ac_plant_instance copy = *plant;
  if (number > 0 && copy.instance_name[0]) {
    WCHAR suffix[16];
    u16snprintf(suffix, 16, u"%.3i", number);
    u16cat_s(copy.instance_name, 256, suffix);
  }
  char block[512];
  if (copy.flags & AC_PLANT_GROUNDCOVER) {
    if (!ac_make_groundcover_block(block, &copy, point)) return 0;
  } else {
    std::memcpy(copy.points[0], point, sizeof copy.points[0]);
    if (!ac_generate_plant_strokes(&copy) || !ac_make_plant_symbol_block(block)) return 0;
  }
  const std::u16string wide = utf8_to_utf16(block);
  // With the normal 0 0 1 the insert's own coordinates equal world coordinates, so the world point
  // can be written to group 10 unchanged.
  const double up[3] = {0, 0, 1};
  if (make(acutBuildList(RTDXF0, u"INSERT", 2, wide.c_str(), 10, point, 210, up, RTNONE)) != RTNORM) return 0;
  // acdbEntLast must directly follow the make, since it answers whatever entity was added last.
  acdbEntLast(copy.ename);
  if (!write_plant_tag(&copy)) return 0;
  if (rotate) {
    double at[3];
    // Command input is read in user coordinates, hence the conversion. The empty text ends
    // ROTATE's selection, and the backslash pauses the command so the user can give the angle.
    world_to_ucs(point, at);
    acedCommand(RTSTR, u"_.ROTATE", RTENAME, copy.ename, RTSTR, u"", RT3DPOINT, at, RTSTR, u"\\", RTNONE);
  }
  return 1;
}

int ac_place_plants(ac_plant_instance* p) {
  _OV3_PLANT* definition = ov_load_plant(p->plant_name, p->library);
  if (!definition) return 0;
  // The definition is loaded only for its kind bits, which are read before it is freed: 0x4
  // selects groundcover, 0x2 a plant that follows the user axes.
  const int kind = definition->flags;
  ov_free_plant(definition);
  p->foliage_density = 1.0f;
  p->scale_value = 1.0f;
  int any = 0;
  if (kind & 0x4) {
    p->flags |= AC_PLANT_GROUNDCOVER;
    ucs_axes(p->x_axis, p->y_axis, p->z_axis);
    if (g_plant_ui) {
      // Runs until a pick is cancelled. n also counts an area whose insert failed, so the name
      // suffixes can skip a number.
      for (int n = 0; ac_pick_groundcover_area(p, nullptr, 0); ++n)
        if (ac_insert_plant_instance(p->points[0], p, n, 0) == 1) any = 1;
    } else {
      any = ac_insert_plant_instance(p->points[0], p, 0, 0) == 1;
    }
    return any;
  }
  const bool oriented = kind & 0x2;
  if (oriented) {
    p->flags |= AC_PLANT_ORIENTED;
    ucs_axes(p->x_axis, p->y_axis, p->z_axis);
  } else {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    std::memcpy(p->x_axis, x, sizeof x);
    std::memcpy(p->y_axis, y, sizeof y);
    std::memcpy(p->z_axis, z, sizeof z);
  }
  // Without the user interface the caller must have put the world position into points[0].
  if (!g_plant_ui) return ac_insert_plant_instance(p->points[0], p, 0, 0) == 1 ? 1 : 0;
  for (int n = 0;; ++n) {
    ac_print_newline();
    double at[3], world[3];
    if (acedGetPoint(nullptr, ac_text(kPointPrompt), at) != RTNORM) break;
    ac_ucs_to_wcs_point(at, world);
    if (ac_insert_plant_instance(world, p, n, oriented) == 1) any = 1;
    // The next instance grows differently.
    p->seed = int32_t(GetTickCount());
  }
  return any;
}

int ac_insert_plant(ac_plant_instance* plant) { return plant ? ac_place_plants(plant) : 0; }

// ---- Tagging and editing --------------------------------------------------------------------------

int ac_tag_plant(ac_plant_instance* p) {
  if (!p) return 0;
  resbuf* chain = acdbEntGetX(p->ename, RegappRb());
  if (!chain) return 0;
  const resbuf* type = ov4::ac_rb_assoc(chain, 0);
  // Only inserts can carry a plant, so another entity type answers -1, apart from the 0 for an
  // entity that cannot be read or written.
  if (!type || !type->resval.rstring || u16cmp(type->resval.rstring, u"INSERT") != 0) {
    acutRelRb(chain);
    return -1;
  }
  int r = 1;
  if (p->flags & AC_PLANT_UNTAG) {
    untag(p, chain);
  } else {
    r = write_plant_tag(p) ? 1 : 0;
  }
  acutRelRb(chain);
  return r;
}

int host_edit_plant(ac_plant_instance* p) {
  if (!p) return 0;
  if (p->flags & AC_PLANT_UNTAG) {
    resbuf* chain = acdbEntGetX(p->ename, RegappRb());
    if (!chain) return 0;
    untag(p, chain);
    acutRelRb(chain);
    return 1;
  }
  // Tagged blocks keep the user's own block, and a groundcover block is just its outline, so
  // neither is regrown. Otherwise the new symbol goes into a fresh block and the insert is pointed
  // at it, which keeps the entity and its placement.
  if (!(p->flags & (AC_PLANT_TAGGED_BLOCK | AC_PLANT_GROUNDCOVER)) && p->regenerate) {
    char block[512];
    if (!ac_generate_plant_strokes(p) || !ac_make_plant_symbol_block(block)) return 0;
    point_insert_at(p->ename, block);
  }
  write_plant_tag(p);
  return 1;
}

int ac_pick_plant(ac_plant_instance* p) {
  for (;;) {
    double pick[3];
    if (acedEntSel(ac_text(kPickPrompt), p->ename, pick) != RTNORM) {
      ads_name_clear(p->ename);
      return 0;
    }
    resbuf* chain = acdbEntGetX(p->ename, RegappRb());
    const resbuf* type = chain ? ov4::ac_rb_assoc(chain, 0) : nullptr;
    if (type && type->resval.rstring && u16cmp(type->resval.rstring, u"INSERT") == 0) {
      // Any insert is accepted, whether or not it is marked as a plant. One without plant keys
      // yields the default values, so it can be tagged afterwards.
      read_plant_xdata(p, chain);
      acutRelRb(chain);
      return 1;
    }
    acutRelRb(chain);
    ac_print_newline();
    ac_print(ac_text(kNotAPlant));
  }
}

namespace {
// Records of the set's entities, pushed at the head of a list.
ac_plant_instance* list_of(const ads_name ss) {
  ac_plant_instance* head = nullptr;
  int32_t n = 0;
  if (acedSSLength(ss, &n) != RTNORM) return nullptr;
  // Pushing at the head reverses the set: the last entity comes first in the list. An entity whose
  // data cannot be read still gets a record, holding its name and zeros. The list is released with
  // ac_free_plant_list.
  for (int32_t i = 0; i < n; ++i) {
    auto* p = static_cast<ac_plant_instance*>(ov_calloc(1, sizeof(ac_plant_instance)));
    if (!p) break;
    acedSSName(ss, i, p->ename);
    if (resbuf* chain = acdbEntGetX(p->ename, RegappRb())) {
      read_plant_xdata(p, chain);
      acutRelRb(chain);
    }
    p->next = head;
    head = p;
  }
  return head;
}
}  // namespace

void ac_free_plant_list(ac_plant_instance* first) {
  while (first) {
    ac_plant_instance* next = first->next;
    ov_free(first);
    first = next;
  }
}

int ac_read_selected_plants(const ads_name ss, intptr_t* arg) {
  arg[0] = reinterpret_cast<intptr_t>(list_of(ss));
  return 1;
}

int ac_read_all_plants(intptr_t* arg) {
  arg[0] = 0;
  resbuf* filter = acutBuildList(-3, 1001, kTagApp, RTNONE);
  ads_name ss;
  const int st = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (st != RTNORM) return 0;
  ac_plant_instance* head = list_of(ss);
  acedSSFree(ss);
  arg[0] = reinterpret_cast<intptr_t>(head);
  return head ? 1 : 0;
}

int ac_modify_plants(ac_plant_group_edit* e) {
  if (!e) return 0;
  // Bit 0x1 sets the level of detail, 0x2 the prune value, 0x4 the plant itself. The size factor
  // has no bit, so a caller who wants no resizing must pass exactly 1.
  const bool replace = (e->flags & 0x4) && e->plant_name[0];
  if (!(e->flags & 0x1) && !(e->flags & 0x2) && !replace && e->size_factor == 1.0f) return 0;
  bool groundcover = false;
  if (replace) {
    double radii[2], ratio = 0;
    int kind = 0;
    if (!ov_get_plant_info(e->plant_name, e->library, radii, &ratio, &kind)) return 0;
    groundcover = kind & 0x4;
  }
  for (ac_plant_instance* p = e->list; p; p = p->next) {
    bool changed = false;
    // A plant is exchanged only for one of its own kind, as groundcover needs an area and other
    // plants a point. Records of the other kind keep their plant but still take the remaining
    // edits.
    if (replace && ((p->flags & AC_PLANT_GROUNDCOVER) != 0) == groundcover) {
      ac_copy_wstring(e->plant_name, p->plant_name, 512);
      ac_copy_wstring(e->library, p->library, 260);
      p->regenerate = 1;
      changed = true;
    }
    if (e->flags & 0x1) {
      int f = p->flags & ~(AC_PLANT_LOD_LOW | AC_PLANT_LOD_HIGH);
      if (e->lod_choice == 1) f |= AC_PLANT_LOD_LOW;
      else if (e->lod_choice == 2) f |= AC_PLANT_LOD_HIGH;
      // The level of detail does not touch the drawn symbol, so regenerate stays as it was and
      // only the keys are rewritten.
      if (f != p->flags) changed = true;
      p->flags = f;
    }
    if ((e->flags & 0x2) && e->prune != p->prune) {
      p->prune = e->prune;
      p->regenerate = 1;
      changed = true;
    }
    if (e->size_factor != 1.0f) {
      p->diameter *= e->size_factor;
      p->regenerate = 1;
      changed = true;
    }
    if (changed) host_edit_plant(p);
  }
  return 1;
}

int ac_edit_groundcover_area(ac_plant_instance* p) {
  resbuf* chain = acdbEntGet(p->ename);
  if (!chain) return 0;
  double at[3] = {0, 0, 0}, world[3], user[3];
  if (const resbuf* r = ov4::ac_rb_assoc(chain, 10)) std::memcpy(at, r->resval.rpoint, sizeof at);
  acutRelRb(chain);
  resbuf from{}, to{};
  from.restype = RTENAME;
  ads_name_set(p->ename, from.resval.rlname);
  to.restype = RTSHORT;
  to.resval.rint = 0;
  // Group 10 of an insert is in the entity's own coordinates. Naming the entity as the source
  // takes it to world, and from there it goes to the user system that the area pick expects.
  acedTrans(at, &from, &to, 0, world);
  world_to_ucs(world, user);
  // A tagged block keeps its insert, so only the record's area changes here and the drawing is not
  // written.
  if (p->flags & AC_PLANT_TAGGED_BLOCK) return ac_pick_groundcover_area(p, user, 1);
  // The new area is picked before the old insert is erased, so a cancel leaves the drawing as it
  // was.
  if (!ac_pick_groundcover_area(p, nullptr, 0)) return 0;
  acdbEntDel(p->ename);
  if (ac_insert_plant_instance(p->points[0], p, 0, 0) == 1) acdbEntLast(p->ename);
  return 1;
}

// ---- Rendering -----------------------------------------------------------------------------------------

void ac_fill_render_context(_OV3_PLANT_INSTANCE* c, const ac_plant_instance* p, ac_translate_ctx* ctx) {
  std::memset(c, 0, sizeof *c);
  const _OV3_DOCUMENT* doc = ctx->document;
  const double s = doc && doc->scale > 0 ? doc->scale : 1.0;
  std::memcpy(c->axis[0], p->x_axis, sizeof c->axis[0]);
  std::memcpy(c->axis[1], p->y_axis, sizeof c->axis[1]);
  std::memcpy(c->axis[2], p->z_axis, sizeof c->axis[2]);
  // Takes the last column of the first three rows, elements 3, 7 and 11 of the transform.
  for (int r = 0; r < 3; ++r) c->origin[r] = ctx->transform[4 * r + 3];
  c->tile_type = p->tile_type;
  for (int i = 0; i < 4; ++i)
    for (int a = 0; a < 3; ++a) c->tile[i][a] = p->points[i][a] * s;
  c->length_scale = 1.0;
  c->seed = p->seed;
  c->season = (p->flags & AC_PLANT_OWN_SEASON) ? p->season : (doc ? doc->season : 3);
  // The diameter is kept in core units.
  c->base_radius = p->diameter / 2;
  // 1 is low, 2 the default and 3 high; the low flag wins when both are set.
  c->detail = (p->flags & AC_PLANT_LOD_LOW) ? 1 : (p->flags & AC_PLANT_LOD_HIGH) ? 3 : 2;
  c->prune = p->prune;
  c->foliage_density = p->foliage_density;
  c->branch_density = p->scale_value;
  c->document = ctx->document;
}

int ac_plant_to_render(resbuf* chain, ac_translate_ctx* ctx) {
  if (!chain || !ctx) return 0;
  ac_plant_instance p{};
  read_plant_xdata(&p, chain);
  // A plant that is switched off counts as handled, so it answers 1 and not a failure.
  if (p.flags & AC_PLANT_OFF) return 1;
  _OV3_PLANT_INSTANCE c;
  ac_fill_render_context(&c, &p, ctx);
  // The scene export writes the plant's record for the viewer, which grows the plant itself.
  if (ac_light_numbering_on()) {
    FILE* file = ac_scene_export_file();
    return file && ac_write_plant_text(file, &p, &c) >= 0 ? 1 : 0;
  }
  // The plant's material data: the insert's render properties, its colour and its placement.
  _OV3_OBJECT_PROPERTIES o{};
  ac_render_properties(ctx->properties, ctx, &o);
  BYTE rgb[3] = {0, 0, 0};
  const int colour = ac_entity_colour_index(ctx->parent, rgb);
  _OV3_ENTITY e;
  ac_render_entity(ctx, colour, &o, &e);
  for (int i = 0; i < 3; ++i) e.attr_bytes[i] = rgb[i];
  return ov_create_plant(p.plant_name, p.library, &c, &e) != 0 ? 1 : 0;
}

int ac_write_plant_text(FILE* file, const ac_plant_instance* p, const _OV3_PLANT_INSTANCE* c) {
  if (!file || !p || !c) return -1;
  std::u16string text;
  // Adds one line followed by a 0 character, so the reader gets a row of separate strings. The
  // buffer leaves room for the longest field, a plant name of up to 511 characters.
  auto add = [&](const WCHAR* fmt, auto... args) {
    WCHAR line[1200];
    u16snprintf(line, 1200, fmt, args...);
    text += line;
    text += char16_t(0);
  };
  // The flag word is built from scratch, not copied from the record's own bits: a visible
  // groundcover with its own season gives 1 + 2 + 0x10 = 19.
  int flags = (p->flags & AC_PLANT_OFF) ? 0 : 1;
  if (p->flags & AC_PLANT_GROUNDCOVER) flags += 2;
  if (p->flags & AC_PLANT_ORIENTED) flags += 4;
  if (p->flags & AC_PLANT_OWN_SEASON) flags += 0x10;
  const int lod = (p->flags & AC_PLANT_LOD_LOW) ? 1 : (p->flags & AC_PLANT_LOD_HIGH) ? 3 : 2;
  add(u"Name\t%s\n", p->plant_name);
  add(u"Library\t%s\n", p->library);
  add(u"Flags\t%i\n", flags);
  add(u"LOD\t%i\n", lod);
  add(u"Seed\t%i\n", p->seed);
  add(u"Diameter\t%.6g\n", p->diameter);
  add(u"Location\t%.6g %.6g %.6g\n", c->origin[0], c->origin[1], c->origin[2]);
  add(u"XAxis\t%.6g %.6g %.6g\n", c->axis[0][0], c->axis[0][1], c->axis[0][2]);
  add(u"YAxis\t%.6g %.6g %.6g\n", c->axis[1][0], c->axis[1][1], c->axis[1][2]);
  if (p->flags & AC_PLANT_GROUNDCOVER) {
    const double(*t)[3] = c->tile;
    if (p->tile_type == 3) {
      add(u"GroundcoverNumPoints\t3\n");
      // A triangle is written as two edges in x and y, from corner 0 to 1 and from 1 to 2, not as
      // positions: corners 1 1, 4 1 and 4 3 give 3 0 0 2.
      add(u"GroundcoverTrianglePoints\t%.6g %.6g %.6g %.6g\n", t[1][0] - t[0][0], t[1][1] - t[0][1],
          t[2][0] - t[1][0], t[2][1] - t[1][1]);
    } else if (p->tile_type == 4) {
      add(u"GroundcoverNumPoints\t4\n");
      add(u"GroundcoverSize\t%.6g %.6g\n", length(t[0], t[1]), length(t[1], t[2]));
    }
  }
  add(u"STOP\n");
  // Counts bytes, two per UTF-16 unit, closing 0 characters included: "Flags", a tab, "1" and a
  // newline are 8 units, with the 0 that makes 18 bytes.
  const size_t bytes = text.size() * 2;
  char header[64];
  const int n = std::snprintf(header, sizeof header, "[PLANT]\n%i\n", int(bytes));
  std::string out(header, size_t(n));
  for (char16_t ch : text) {
    // Low byte first, whatever the byte order of the machine. The header before the text is plain
    // 8-bit.
    out.push_back(char(ch & 0xff));
    out.push_back(char(ch >> 8));
  }
  return std::fwrite(out.data(), 1, out.size(), file) == out.size() ? int(out.size()) : -1;
}
