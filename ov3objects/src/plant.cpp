// A placed plant: its settings in model units, the generation context the core grows it from, its
// outline or branch skeleton for drawing, the definition facts it re-reads, and its parameter text.
#include "ov3objects/plant.h"

#include "ov3/document.h"
#include "ov3/plant.h"
#include "ov3/strings.h"
#include "ov3objects/document.h"
#include "ov3objects/param_text.h"
#include "ov3objects/utility.h"
#include "param_record.h"
#include "vectors.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <win32/text.h>

namespace {

// Copies text into a field of chars characters, cut to fit with its terminator.
void copy_in(WCHAR* field, int chars, const WCHAR* text) { lstrcpynW(field, text ? text : u"", chars); }

// At most capacity - 1 characters and a terminator; a buffer without room for the terminator is
// refused rather than written before its start.
int copy_out(WCHAR* buffer, int capacity, const WCHAR* text) {
  // Returns 1 even when the text is cut: "Maple" into a capacity of 4 gives "Map" and the
  // terminator. A capacity of 1 gives an empty string.
  if (!buffer || capacity < 1) return 0;
  copy_in(buffer, capacity, text);
  return 1;
}

// Core units per model unit. Without a document the factor is 1.0, so lengths then pass through
// undivided.
double scale_of(COv3Doc* doc) { return doc ? doc->Scale() : 1.0; }

}  // namespace

// The defaults are core lengths divided by the scale: at a scale of 0.0254 the diameter starts at
// 8 with limits 1 and 16. GetInfo later replaces the limits with those of the plant's definition.
COv3Plant::COv3Plant(COv3Doc* doc) : COv3Entity(doc) {
  const double s = scale_of(doc);
  diameter_ = 0.2032 / s;
  min_diameter_ = 0.0254 / s;
  max_diameter_ = 0.4064 / s;
}

const char* COv3Plant::IdString() { return "* PLANT *"; }

// ---- Names ------------------------------------------------------------------------------------------
int COv3Plant::Name(WCHAR* buffer, int capacity) { return copy_out(buffer, capacity, name_); }
const WCHAR* COv3Plant::Name() { return name_; }
int COv3Plant::SetName(const WCHAR* name) {
  // The size has to agree with the length given for this key in kPlantKeys, which bounds what a
  // read may store in the same array. A null name is stored as an empty one.
  copy_in(name_, 512, name);
  return 1;
}
int COv3Plant::Library(WCHAR* buffer, int capacity) { return copy_out(buffer, capacity, library_); }
const WCHAR* COv3Plant::Library() { return library_; }
int COv3Plant::SetLibrary(const WCHAR* library) {
  copy_in(library_, 260, library);
  return 1;
}
int COv3Plant::BotanicalName(WCHAR* buffer, int capacity) { return copy_out(buffer, capacity, botanical_); }
const WCHAR* COv3Plant::BotanicalName() { return botanical_; }

// ---- Placement and growth settings --------------------------------------------------------------------
int COv3Plant::SetLocation(const double p[3]) {
  ov3_copy3(location_, p);
  return 1;
}
int COv3Plant::Location(double out[3]) {
  ov3_copy3(out, location_);
  return 1;
}
int COv3Plant::SetAxes(const double x[3], const double y[3]) {
  // FillContext takes the third axis as the cross product of these two, so the caller has to pass
  // perpendicular directions for a unit third axis. Nothing here checks the angle.
  ov3_store_unit(x, x_axis_);
  ov3_store_unit(y, y_axis_);
  return 1;
}
int COv3Plant::Axes(double x[3], double y[3]) {
  ov3_copy3(x, x_axis_);
  ov3_copy3(y, y_axis_);
  return 1;
}
int COv3Plant::SetFlags(int flags) {
  plant_flags_ = flags;
  return 1;
}
int COv3Plant::SetFlagBits(int bits, int clear) {
  // A nonzero clear removes the bits, zero adds them: flags 0x5 with bits 0x4 become 0x1 when
  // clearing. Other bits stay as they are.
  if (clear) plant_flags_ &= ~bits;
  else plant_flags_ |= bits;
  return 1;
}
int COv3Plant::Flags() { return plant_flags_; }
int COv3Plant::IsGroundcover() { return (plant_flags_ & OV3_PLANT_GROUNDCOVER) ? 1 : 0; }
int COv3Plant::SetLOD(int lod) {
  lod_ = lod;
  return 1;
}
int COv3Plant::LOD() { return lod_; }
int COv3Plant::SetSeed(int seed) {
  seed_ = seed;
  return 1;
}
int COv3Plant::Seed() { return seed_; }
int COv3Plant::SetDiameter(double diameter) {
  // The limits in force at the time of the call apply. GetInfo can change them later without
  // touching the diameter, so call it first when the definition's limits are to count.
  diameter_ = diameter < min_diameter_ ? min_diameter_ : (diameter > max_diameter_ ? max_diameter_ : diameter);
  return 1;
}
double COv3Plant::Diameter() { return diameter_; }
double COv3Plant::MinDiameter() { return min_diameter_; }
double COv3Plant::MaxDiameter() { return max_diameter_; }
double COv3Plant::HeightToRadius() { return height_ratio_; }
int COv3Plant::SetPrune(double prune) {
  prune_ = prune;
  return 1;
}
double COv3Plant::Prune() { return prune_; }
int COv3Plant::SetFoliageDensity(float density) {
  foliage_density_ = density;
  return 1;
}
float COv3Plant::FoliageDensity() { return foliage_density_; }
int COv3Plant::SetSeason(int season) {
  season_ = season;
  return 1;
}
int COv3Plant::Season() { return season_; }

// ---- Groundcover outline ---------------------------------------------------------------------------
int COv3Plant::SetGroundcoverTileType(int type) {
  // The type is also the corner count: Outline picks its shape by it, and GenerateWireframe uses
  // it as the index of the closing point and as the count given to the callback.
  if (type != 3 && type != 4) return 0;
  tile_type_ = type;
  return 1;
}
int COv3Plant::GroundcoverTileType() { return tile_type_; }
int COv3Plant::SetGroundcoverTileSizeX(double size) {
  // The third row of points_ holds the rectangle's size, x then y. The triangle setters reach the
  // same row as point 2, so writing that point changes the tile size too.
  points_[2][0] = size;
  return 1;
}
int COv3Plant::SetGroundcoverTileSizeY(double size) {
  points_[2][1] = size;
  return 1;
}
double COv3Plant::GroundcoverTileSizeX() { return points_[2][0]; }
double COv3Plant::GroundcoverTileSizeY() { return points_[2][1]; }

int COv3Plant::SetGroundcoverTrianglePoints(int first, int end, const double (*points)[2]) {
  // The range is half open and the caller's array starts at the first point set: first 1 and end 3
  // put points[0] and points[1] into rows 1 and 2. An empty range succeeds and changes nothing.
  if (first < 0 || end > 3 || !points) return 0;
  for (int i = first; i < end; ++i) std::memcpy(points_[i], points[i - first], sizeof(points_[i]));
  return 1;
}
int COv3Plant::GroundcoverTrianglePoints(int first, int end, double (*points)[2]) {
  if (first < 0 || end > 3 || !points) return 0;
  for (int i = first; i < end; ++i) std::memcpy(points[i - first], points_[i], sizeof(points_[i]));
  return 1;
}
int COv3Plant::SetGroundcoverTriangleCoord(int point, int coordinate, double value) {
  if (point < 0 || point > 2 || coordinate < 0 || coordinate > 1) return 0;
  points_[point][coordinate] = value;
  return 1;
}
double COv3Plant::GroundcoverTriangleCoord(int point, int coordinate) {
  // A bad index reads as 0.0, which is also a valid coordinate, so the result can't tell the two
  // apart.
  if (point < 0 || point > 2 || coordinate < 0 || coordinate > 1) return 0.0;
  return points_[point][coordinate];
}

// ---- Definition facts -------------------------------------------------------------------------------
int COv3Plant::GetInfo() {
  // Looked up by the current name and library, so both must be set first. When the load fails, the
  // earlier facts stay untouched.
  _OV3_PLANT* definition = ov_load_plant(name_, library_);
  if (!definition) return 0;
  // Each pair is a definition bit and the plant flag that mirrors it. The second argument of
  // SetFlagBits means clear, hence 0 when the bit is present: definition flags 0x2 set 0x4 and
  // clear the other two.
  const int kinds[3][2] = {{0x4, OV3_PLANT_GROUNDCOVER}, {0x2, 0x4}, {0x1, 0x8}};
  for (const auto& k : kinds) SetFlagBits(k[1], (definition->flags & k[0]) ? 0 : 1);
  copy_in(botanical_, 512, definition->botanical_name);
  height_ratio_ = definition->height_ratio;
  const double s = scale_of(doc_);
  // Core radii become model diameters: a radius of 0.5 at scale 0.5 gives 2.0. FillContext goes
  // the other way for base_radius.
  min_diameter_ = 2.0 * definition->min_radius / s;
  max_diameter_ = 2.0 * definition->max_radius / s;
  free_plant(definition);
  return 1;
}

// ---- Generation ---------------------------------------------------------------------------------------
// Vertex 0 is the location; a triangle adds the two point offsets, a rectangle walks round the tile.
void COv3Plant::Outline(COv3Doc* doc, double (*out)[3], bool model_units) {
  double origin[3];
  if (model_units) ov3_copy3(origin, location_);
  else doc->ModelToOv(location_, origin);
  // The offsets are core units: to model units they go by the inverse scale.
  const double f = model_units ? 1.0 / doc->Scale() : 1.0;
  // Steps dx along the plant's x axis and dy along its y axis, so the outline turns with the
  // plant.
  auto along = [&](const double* from, double dx, double dy, double* to) {
    for (int a = 0; a < 3; ++a) to[a] = from[a] + f * (dx * x_axis_[a] + dy * y_axis_[a]);
  };
  ov3_copy3(out[0], origin);
  if (tile_type_ == 3) {
    // Both offsets start at the location; the second is not measured from the first corner.
    along(origin, points_[0][0], points_[0][1], out[1]);
    along(origin, points_[1][0], points_[1][1], out[2]);
  } else {
    // Each corner starts from the one before: a 2 by 3 tile gives (0,0), (2,0), (2,3) and (0,3) in
    // the plant's axes.
    along(origin, points_[2][0], 0.0, out[1]);
    along(out[1], 0.0, points_[2][1], out[2]);
    along(out[2], -points_[2][0], 0.0, out[3]);
  }
}

void COv3Plant::FillContext(COv3Doc* doc, _OV3_PLANT_INSTANCE* c) {
  // Clears the whole context, so a callback such as segment_fn must be set after this call; Attach
  // leaves it null.
  std::memset(c, 0, sizeof(*c));
  doc->ModelToOv(location_, c->origin);
  ov3_copy3(c->axis[0], x_axis_);
  ov3_copy3(c->axis[1], y_axis_);
  ov3_cross(x_axis_, y_axis_, c->axis[2]);
  c->length_scale = 1.0;
  c->seed = seed_;
  c->detail = lod_;
  c->foliage_density = foliage_density_;
  c->branch_density = branch_density_;
  c->document = doc->Data();
  // The document's season applies unless the plant's flags claim its own; season_ is otherwise
  // ignored here.
  c->season = (plant_flags_ & OV3_PLANT_OWN_SEASON) ? season_ : doc->Season();
  // A model diameter of 8 at scale 0.0254 gives a core radius of 0.1016.
  c->base_radius = doc->Scale() * diameter_ / 2.0;
  c->prune = static_cast<float>(prune_);
  c->tile_type = tile_type_;
  Outline(doc, c->tile, false);
}

int COv3Plant::Attach(COv3Doc* doc) {
  // An inactive plant or a null document yields 0 before anything is generated or linked.
  if (!(plant_flags_ & OV3_PLANT_ACTIVE) || !doc) return 0;
  std::vector<_OV3_PLANT_INSTANCE> context(1);
  FillContext(doc, context.data());
  const int result = ov_create_plant(name_, library_, context.data(), doc->EntityContext());
  // Any nonzero result links the plant, and listed_ records it so that a later Attach knows to
  // search the chain first.
  if (result != 0 && !Listed()) {
    COv3Entity::Attach();
    listed_ = true;
  }
  return result < 0 ? -3 : result;
}

// A plant attached again is in its document's entity chain already: linking it a second time would
// close the chain on itself. Only a plant attached before needs the walk.
bool COv3Plant::Listed() {
  // listed_ only tells of an earlier link. The walk confirms that the plant is in the chain of the
  // current doc_, which assignment can change.
  if (!listed_ || !doc_) return false;
  for (COv3Entity* e = doc_->EntityList(); e; e = e->Next())
    if (e == this) return true;
  return false;
}

// Handed through the generator as the user pointer, since WireElement has no object of its own. It
// lives on GenerateWireframe's stack and is valid only during that call.
struct COv3Plant::WireRun {
  COv3Plant* plant;
  COv3Doc* doc;
};

// One branch of the generated plant: its start and the ends of its segments in model units. The
// deepest level is not drawn.
int COv3Plant::WireElement(_OV3_PLANT_INSTANCE* c, void* user) {
  auto* run = static_cast<WireRun*>(user);
  const _OV3_PLANT* definition = c->component ? c->component->plant : nullptr;
  const int deepest = definition ? definition->recursion_depth : 0;
  // Levels 0 and 1 pass whatever the depth. With depth 3, level 2 is drawn and level 3 skipped;
  // without a definition the depth counts as 0, so everything from level 2 up is skipped.
  if (c->level >= 2 && deepest - c->level < 1) return 1;
  const int n = c->segment_count;
  // n segments need n + 1 points, which the array holds up to this limit. A branch outside the
  // range is left out whole, not shortened.
  if (n < 1 || n > OV3_PLANT_MAX_SEGMENTS) return 1;
  double points[OV3_PLANT_MAX_SEGMENTS + 1][3];
  run->doc->OvToModel(c->segments[0].origin, points[0]);
  for (int i = 0; i < n; ++i) {
    const _OV3_PLANT_FRAME& s = c->segments[i];
    double end[3];
    // A segment runs its length along its frame's third axis: from (0,0,1) along (0,0,1) by 2 it
    // ends at (0,0,3).
    for (int a = 0; a < 3; ++a) end[a] = s.origin[a] + s.axis[2][a] * s.length;
    run->doc->OvToModel(end, points[i + 1]);
  }
  // The count passed is of segments; the array holds one point more.
  return run->plant->wire_callback_(n, points, run->plant->wire_user_) != 0 ? 1 : 0;
}

int COv3Plant::GenerateWireframe(COv3Doc* doc, OV3_PLANT_WIREFRAME_FN callback, void* user) {
  if (!doc || !callback) return 0;
  if (IsGroundcover()) {
    // Room for four corners and the point that closes the outline.
    double outline[5][3];
    Outline(doc, outline, true);
    // Repeats the first corner, so the callback gets as many segments as corners, in the same form
    // as a branch.
    ov3_copy3(outline[tile_type_], location_);
    return callback(tile_type_, outline, user) != 0 ? 2 : 0;
  }
  // WireElement reads the callback from the plant, so one wireframe at a time can run on an
  // object. Both members are reset once generation returns.
  wire_callback_ = callback;
  wire_user_ = user;
  std::vector<_OV3_PLANT_INSTANCE> context(1);
  FillContext(doc, context.data());
  context[0].segment_fn = WireElement;
  WireRun run{this, doc};
  const int result = ov_generate_plant(name_, library_, context.data(), &run);
  wire_callback_ = nullptr;
  wire_user_ = nullptr;
  // Only -1 is turned into -3 here, whereas Attach maps every negative result.
  return result == -1 ? -3 : result;
}

// ---- Record -----------------------------------------------------------------------------------------
namespace {

// The plant's parameter text, keys in their stored order; positions are filled per object.
constexpr ov3_param_key kPlantKeys[] = {
    {u"Name", 20, 512},          {u"Library", 20, 260},          {u"Flags", 1, 0},
    {u"Location", 12, 0},        {u"XAxis", 12, 0},              {u"YAxis", 12, 0},
    {u"Diameter", 10, 0},        {u"HeightToRadius", 10, 0},     {u"MinDiameter", 10, 0},
    {u"MaxDiameter", 10, 0},     {u"Prune", 10, 0},              {u"Seed", 1, 0},
    {u"Season", 1, 0},           {u"LOD", 1, 0},                 {u"GroundcoverNumPoints", 1, 0},
    {u"GroundcoverTrianglePoints", 13, 0}, {u"GroundcoverSize", 11, 0}, {u"BotanicalName", 20, 512}};
constexpr int kPlantKeyCount = sizeof(kPlantKeys) / sizeof(kPlantKeys[0]);

}  // namespace

void COv3Plant::ParamTable(_OV3_PARAM_DESC* table) {
  // The order must match kPlantKeys, as fields and keys are paired by index alone. The four
  // numbers from points_[0] run on into points_[1], and the tile size is taken from points_[2].
  const void* fields[kPlantKeyCount] = {name_,          library_,   &plant_flags_, location_,     x_axis_,
                                        y_axis_,        &diameter_, &height_ratio_, &min_diameter_,
                                        &max_diameter_, &prune_,    &seed_,        &season_,      &lod_,
                                        &tile_type_,    points_[0], points_[2],    botanical_};
  ov3_fill_param_table(kPlantKeys, this, fields, table);
}

int COv3Plant::Write(COv3WriteBuffer* buffer) {
  // Space is reserved before writing; WriteParamText still enlarges the buffer if the lines need
  // more.
  if (!buffer || ov3_grow_failed(buffer->Grow(10240))) return -1;
  _OV3_PARAM_DESC table[kPlantKeyCount + 1] = {};
  ParamTable(table);
  return ov3_write_param_record(table, this, buffer);
}

// The foliage density is not part of the text: a read plant keeps its own.
int COv3Plant::Read(const void* data, int length) {
  if (!data || length < 0) return 0;
  _OV3_PARAM_DESC table[kPlantKeyCount + 1] = {};
  ParamTable(table);
  // Fields are stored line by line, so a text that fails partway returns 0 with the earlier lines
  // already applied.
  if (ReadParamText(table, data, this, length) < 0) return 0;
  // Must follow the parse, which supplies the name and library. The definition's botanical name,
  // height ratio and diameter limits then replace those in the text; if it can't be loaded, the
  // text's values stay and the read still succeeds.
  GetInfo();
  return 1;
}

COv3Plant& COv3Plant::operator=(const COv3Plant& other) {
  // Assigning a plant to itself would hand memcpy overlapping arrays.
  if (this == &other) return *this;
  std::memcpy(name_, other.name_, sizeof(name_));
  std::memcpy(library_, other.library_, sizeof(library_));
  std::memcpy(botanical_, other.botanical_, sizeof(botanical_));
  plant_flags_ = other.plant_flags_;
  // The document pointer is taken over but listed_ is not, since being in the chain belongs to the
  // object itself. The two densities also stay as they were in the target.
  doc_ = other.doc_;
  ov3_copy3(location_, other.location_);
  ov3_copy3(x_axis_, other.x_axis_);
  ov3_copy3(y_axis_, other.y_axis_);
  diameter_ = other.diameter_;
  height_ratio_ = other.height_ratio_;
  min_diameter_ = other.min_diameter_;
  max_diameter_ = other.max_diameter_;
  prune_ = other.prune_;
  seed_ = other.seed_;
  season_ = other.season_;
  lod_ = other.lod_;
  tile_type_ = other.tile_type_;
  std::memcpy(points_, other.points_, sizeof(points_));
  return *this;
}
