// Plant libraries (".plib"): plant definitions as blocks in the library-file container, one record per
// plant. A plant block of 156 bytes links its root component; each component block of 560 bytes links
// its strings, next sibling and first branch and part children by file offset.
#include <cmath>
#include <cstring>
#include <set>

#include "core/core_state.h"
#include "files/library_kinds.h"
#include "ov3/dialogs.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "util/little_endian.h"

namespace {

// Stores plant trees in the library container and rebuilds them, with blocks linked by file offset
// and offset 0 as the null link. Writing reserves a block first, so that its children can name it
// as their parent, and fills it once their offsets are known. Reading follows the links through
// one Reader, which carries the failure flag and the offsets already visited; a single fault
// discards the whole plant. The height ratio travels apart from the plant: the writer takes it
// from two process-wide values, so code that copies a record sets them before it adds the plant.
constexpr int kPlantBlock = 156;
// The writer's zeroed buffer and the reader's length check share this size. The last field ends at
// byte 436; the rest of the block is written as zeros.
constexpr int kComponentBlock = 560;
// A definition from a file nests no deeper than this and holds no more components.
constexpr int kMaxNesting = 32;
constexpr int kMaxComponents = 4096;

// The plant editor's last preview: the writer stores height / (diameter / 2) as the height ratio.
double g_last_height = 0.0;
// translate, pack_record and the converter also set this pair, to steer the ratio of the next
// plant they write.
double g_last_diameter = 0.0;

// Narrows to single precision, then stores the bit pattern low byte first, whatever the alignment
// of p.
void put_float(BYTE* p, double v) {
  const float f = static_cast<float>(v);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  ov_put_le32(p, bits);
}
float get_float(const BYTE* p) {
  const uint32_t bits = ov_le32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
// The low word goes first; get_double joins the two in the same order.
void put_double(BYTE* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  ov_put_le32(p, static_cast<uint32_t>(bits));
  ov_put_le32(p + 4, static_cast<uint32_t>(bits >> 32));
}
double get_double(const BYTE* p) {
  // The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const uint64_t bits = ov_le32(p) | (static_cast<uint64_t>(ov_le32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
void put_int(BYTE* p, int v) { ov_put_le32(p, static_cast<uint32_t>(v)); }
int get_int(const BYTE* p) { return static_cast<int>(ov_le32(p)); }

// A short write counts as a failure, so true means that the whole range went out at the absolute
// offset.
bool write_at(HANDLE file, DWORD offset, const BYTE* data, DWORD bytes) {
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD put = 0;
  return WriteFile(file, data, bytes, &put, nullptr) && put == bytes;
}

// A size that cannot be had counts as 0, which makes read_block refuse the request.
DWORD file_length(HANDLE file) {
  const DWORD size = GetFileSize(file, nullptr);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

// Offset 0 is the null link, so it is refused as a block position. The sum is taken in 64 bits:
// offset 4294967280 plus 560 would wrap to 544 in 32 bits and pass the length check.
bool read_block(HANDLE file, DWORD offset, BYTE* out, DWORD bytes) {
  if (offset == 0 || static_cast<uint64_t>(offset) + bytes > file_length(file)) return false;
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD got = 0;
  return ReadFile(file, out, bytes, &got, nullptr) && got == bytes;
}

// Null and empty text both become link 0, so an empty string comes back from read_string as null.
DWORD add_string(HANDLE file, const WCHAR* text) { return text && text[0] ? ov_file_add_string(file, text) : 0; }

// ---- Writing ---------------------------------------------------------------------------------------------

DWORD write_component(HANDLE file, const _OV3_PLANT_COMPONENT* c, DWORD plant, DWORD parent) {
  // Link 0 ends a sibling chain and marks a missing child.
  if (!c) return 0;
  BYTE b[kComponentBlock] = {};
  // The space is taken before any child is written, because the children store this offset as
  // their parent.
  const DWORD at = ov_file_add_chunk(file, OV_CHUNK_DATA, b, 0, kComponentBlock);
  if (!at) return 0;
  put_int(b + 0, c->flags);
  // read_component uses neither this offset nor the parent's at 16; it sets both pointers from its
  // own recursion.
  put_int(b + 4, static_cast<int>(plant));
  put_int(b + 16, static_cast<int>(parent));
  // A second material only after a material, for the component and each season alike.
  const DWORD material = add_string(file, c->material);
  put_int(b + 28, static_cast<int>(material));
  if (material) put_int(b + 32, static_cast<int>(add_string(file, c->second_material)));
  // Parallel arrays of 4-byte slots: season 3 has its flags at 56, presence at 88, material at 120
  // and second material at 152.
  for (int s = 0; s < 8; ++s) {
    put_int(b + 44 + 4 * s, c->season_flags[s]);
    put_float(b + 76 + 4 * s, c->season_presence[s]);
    const DWORD season = add_string(file, c->season_material[s]);
    put_int(b + 108 + 4 * s, static_cast<int>(season));
    if (season) put_int(b + 140 + 4 * s, static_cast<int>(add_string(file, c->season_second_material[s])));
  }
  put_float(b + 236, c->length_ratio);
  put_float(b + 240, c->length_variation);
  put_float(b + 244, c->taper);
  put_int(b + 248, c->stored_words[0]);
  put_int(b + 252, c->stored_words[1]);
  for (int i = 0; i < 5; ++i) put_int(b + 256 + 4 * i, c->segment_counts[i]);
  put_float(b + 276, c->twist1);
  put_float(b + 280, c->segment_length_variation);
  put_int(b + 284, c->bend_mode);
  put_float(b + 288, c->bend_strength);
  put_int(b + 292, c->growth_flags);
  put_int(b + 296, c->branching);
  put_float(b + 300, c->base_angle);
  put_float(b + 304, c->tip_angle);
  put_float(b + 308, c->angle_variation);
  put_float(b + 312, c->start_azimuth);
  put_float(b + 316, c->start_azimuth_variation);
  put_float(b + 320, c->azimuth_step);
  put_float(b + 324, c->azimuth_variation);
  put_int(b + 328, c->per_whorl);
  // Starting at 336 leaves bytes 332 to 335 zero and keeps the double on an 8-byte boundary.
  put_double(b + 336, c->spacing);
  put_float(b + 344, c->spacing_variation);
  put_float(b + 348, c->radius_ratio);
  put_float(b + 352, c->tip_length_scale);
  put_float(b + 364, c->start_fraction);
  put_float(b + 368, c->start_variation);
  put_int(b + 372, static_cast<int>(add_string(file, c->part_bitmap)));
  put_int(b + 376, c->part_kind);
  put_int(b + 380, c->shape_kind);
  for (int i = 0; i < 3; ++i) put_float(b + 384 + 4 * i, c->shape_size[i]);
  put_int(b + 396, c->stored_word1);
  put_float(b + 400, c->part_size_variation);
  put_int(b + 404, c->stored_word2);
  put_float(b + 408, c->stalk_offset);
  put_float(b + 412, c->stalk_offset_variation);
  for (int i = 0; i < 4; ++i) put_int(b + 416 + 4 * i, c->stored_words4[i]);
  put_float(b + 432, c->twist2);
  // A sibling gets the same parent as this component, while the branch and part children get this
  // block.
  put_int(b + 8, static_cast<int>(write_component(file, c->next, plant, parent)));
  put_int(b + 12, static_cast<int>(write_component(file, c->branch, plant, at)));
  put_int(b + 20, static_cast<int>(write_component(file, c->part, plant, at)));
  // Only now are the child offsets known, so the finished block replaces the reserved zeros in one
  // write.
  return write_at(file, at, b, kComponentBlock) ? at : 0;
}

// Keeps the order of write_component: reserve, write the name and the tree, then fill the block.
// The plant's own height_ratio is not consulted.
DWORD write_plant(HANDLE file, const _OV3_PLANT* plant) {
  BYTE b[kPlantBlock] = {};
  const DWORD at = ov_file_add_chunk(file, OV_CHUNK_DATA, b, 0, kPlantBlock);
  if (!at) return 0;
  put_int(b + 8, plant->flags);
  put_float(b + 16, plant->min_radius);
  put_float(b + 20, plant->max_radius);
  // Before any preview the editor's size is unknown: no ratio rather than a division by zero.
  put_float(b + 24, g_last_diameter > 0.0 ? g_last_height / (g_last_diameter * 0.5) : 0.0);
  put_float(b + 32, plant->creeper_offset);
  put_int(b + 28, static_cast<int>(add_string(file, plant->botanical_name)));
  put_int(b + 12, static_cast<int>(write_component(file, plant->root, at, 0)));
  return write_at(file, at, b, kPlantBlock) ? at : 0;
}

// Callback for ov_file_insert_record. The block's offset is patched into the record at byte 12
// last, so a plant that could not be written leaves that word untouched.
int record_writer(HANDLE file, DWORD record, void* user) {
  const DWORD block = write_plant(file, static_cast<const _OV3_PLANT*>(user));
  if (!block) return 0;
  BYTE word[4];
  ov_put_le32(word, block);
  return write_at(file, record + 12, word, 4) ? 1 : 0;
}

// ---- Reading ----------------------------------------------------------------------------------------------

struct Reader {
  HANDLE file;
  // Becomes the owner pointer of each component read.
  _OV3_PLANT* plant;
  // A repeated offset means a cycle or a block with two owners, and either would break the tree.
  // The size of the set doubles as the component count.
  std::set<DWORD> seen;
  // Once set it is never cleared: the recursion stops going deeper and read_plant frees what was
  // built.
  bool bad = false;
};

// Link 0 is a plain absence and gives null without setting bad; a failed read gives null and sets
// it.
WCHAR* read_string(Reader& r, DWORD offset) {
  if (!offset) return nullptr;
  WCHAR buffer[256];
  // The limit is in bytes, 512 for 256 two-byte characters. The buffer is local, hence the
  // duplicate that is returned.
  if (!ov_file_read_string(r.file, offset, buffer, sizeof buffer)) {
    r.bad = true;
    return nullptr;
  }
  return ov_dupestring(buffer);
}

// Declared ahead because the two functions call each other: read_component goes down the tree,
// read_chain along it.
_OV3_PLANT_COMPONENT* read_chain(Reader& r, DWORD offset, _OV3_PLANT_COMPONENT* parent, int depth);

// One component block with its children; siblings are the caller's loop.
_OV3_PLANT_COMPONENT* read_component(Reader& r, DWORD offset, _OV3_PLANT_COMPONENT* parent, int depth, DWORD* next) {
  BYTE b[kComponentBlock];
  // The root's chain has depth 0, so depth 32 passes and 33 fails; the 4096th component passes
  // because seen then holds 4095. The offset is marked before the children are read, so a link
  // back to an ancestor fails here.
  if (depth > kMaxNesting || r.seen.size() >= kMaxComponents || !r.seen.insert(offset).second ||
      !read_block(r.file, offset, b, kComponentBlock)) {
    r.bad = true;
    return nullptr;
  }
  // Zeroed memory leaves the links null, so a component given up half filled still forms a proper
  // end of the tree for free_plant.
  auto* c = static_cast<_OV3_PLANT_COMPONENT*>(ov_calloc(1, sizeof(_OV3_PLANT_COMPONENT)));
  if (!c) {
    r.bad = true;
    return nullptr;
  }
  c->flags = get_int(b + 0);
  c->plant = r.plant;
  c->parent = parent;
  c->material = read_string(r, ov_le32(b + 28));
  c->second_material = read_string(r, ov_le32(b + 32));
  for (int s = 0; s < 8; ++s) {
    c->season_flags[s] = get_int(b + 44 + 4 * s);
    c->season_presence[s] = get_float(b + 76 + 4 * s);
    c->season_material[s] = read_string(r, ov_le32(b + 108 + 4 * s));
    c->season_second_material[s] = read_string(r, ov_le32(b + 140 + 4 * s));
  }
  c->length_ratio = get_float(b + 236);
  c->length_variation = get_float(b + 240);
  c->taper = get_float(b + 244);
  c->stored_words[0] = get_int(b + 248);
  c->stored_words[1] = get_int(b + 252);
  for (int i = 0; i < 5; ++i) c->segment_counts[i] = get_int(b + 256 + 4 * i);
  c->twist1 = get_float(b + 276);
  c->segment_length_variation = get_float(b + 280);
  c->bend_mode = get_int(b + 284);
  c->bend_strength = get_float(b + 288);
  c->growth_flags = get_int(b + 292);
  c->branching = get_int(b + 296);
  c->base_angle = get_float(b + 300);
  c->tip_angle = get_float(b + 304);
  c->angle_variation = get_float(b + 308);
  c->start_azimuth = get_float(b + 312);
  c->start_azimuth_variation = get_float(b + 316);
  c->azimuth_step = get_float(b + 320);
  c->azimuth_variation = get_float(b + 324);
  c->per_whorl = get_int(b + 328);
  c->spacing = get_double(b + 336);
  c->spacing_variation = get_float(b + 344);
  c->radius_ratio = get_float(b + 348);
  c->tip_length_scale = get_float(b + 352);
  c->start_fraction = get_float(b + 364);
  c->start_variation = get_float(b + 368);
  c->part_bitmap = read_string(r, ov_le32(b + 372));
  c->part_kind = get_int(b + 376);
  c->shape_kind = get_int(b + 380);
  for (int i = 0; i < 3; ++i) c->shape_size[i] = get_float(b + 384 + 4 * i);
  c->stored_word1 = get_int(b + 396);
  c->part_size_variation = get_float(b + 400);
  c->stored_word2 = get_int(b + 404);
  c->stalk_offset = get_float(b + 408);
  c->stalk_offset_variation = get_float(b + 412);
  for (int i = 0; i < 4; ++i) c->stored_words4[i] = get_int(b + 416 + 4 * i);
  c->twist2 = get_float(b + 432);
  *next = ov_le32(b + 8);
  // A failed string stops the descent, yet c is still returned, so that read_chain links it and
  // read_plant can free it through the root.
  if (!r.bad) c->branch = read_chain(r, ov_le32(b + 12), c, depth + 1);
  if (!r.bad) c->part = read_chain(r, ov_le32(b + 20), c, depth + 1);
  return c;
}

// Walks siblings in a loop at one depth, so a long chain does not count against kMaxNesting. tail
// points at the link to fill next, which keeps the file's order without a special case for the
// first. After a failure the components read so far stay linked for read_plant to free.
_OV3_PLANT_COMPONENT* read_chain(Reader& r, DWORD offset, _OV3_PLANT_COMPONENT* parent, int depth) {
  _OV3_PLANT_COMPONENT* first = nullptr;
  _OV3_PLANT_COMPONENT** tail = &first;
  while (offset && !r.bad) {
    DWORD next = 0;
    _OV3_PLANT_COMPONENT* c = read_component(r, offset, parent, depth, &next);
    if (!c) break;
    *tail = c;
    tail = &c->next;
    offset = next;
  }
  return first;
}

// Gives a complete plant, which the caller frees with free_plant, or null; a partly read tree is
// never handed out.
_OV3_PLANT* read_plant(HANDLE file, DWORD offset) {
  BYTE b[kPlantBlock];
  if (!read_block(file, offset, b, kPlantBlock)) return nullptr;
  _OV3_PLANT* plant = ov_new_plant();
  if (!plant) return nullptr;
  Reader r{file, plant, {}, false};
  plant->flags = get_int(b + 8);
  plant->min_radius = get_float(b + 16);
  plant->max_radius = get_float(b + 20);
  plant->height_ratio = get_float(b + 24);
  plant->creeper_offset = get_float(b + 32);
  if (const DWORD name = ov_le32(b + 28)) {
    // 512 is a byte count here too, as in read_string.
    if (!ov_file_read_string(file, name, plant->botanical_name, 512)) r.bad = true;
  }
  plant->root = read_chain(r, ov_le32(b + 12), nullptr, 0);
  if (r.bad) {
    free_plant(plant);
    return nullptr;
  }
  return plant;
}

void* record_reader(HANDLE file, DWORD data_offset) { return read_plant(file, data_offset); }

// OPEN_EXISTING keeps a mistyped name from creating a library. A search that finds nothing leaves
// path empty and gives INVALID_HANDLE_VALUE, not null.
HANDLE search_and_open(const WCHAR* library, DWORD access, DWORD share) {
  if (!library) return INVALID_HANDLE_VALUE;
  WCHAR path[MAX_PATH] = {};
  ov_libfile_search_ex(library, u".plib", ov_libfile_take_first, path, 1);
  if (!path[0]) return INVALID_HANDLE_VALUE;
  return ov_plantfile_open(path, access, share, OPEN_EXISTING);
}

// ---- The container's tools ----------------------------------------------------------------------------------

int translate(HANDLE source, HANDLE target, const WCHAR* old_key, const WCHAR* new_key) {
  _OV3_PLANT* plant = ov_plantfile_read_record(source, old_key);
  if (!plant) return 0;
  // Half the ratio over a diameter of 1 makes write_plant store the same ratio again: 3 becomes
  // height 1.5, and 1.5 / (1 * 0.5) is 3.
  g_last_height = plant->height_ratio * 0.5;
  g_last_diameter = 1.0;
  ov_plantfile_add_record(target, new_key, plant);
  free_plant(plant);
  return 1;
}

// Offers the botanical name as the record's description. Without one it returns 0 and leaves text
// untouched; a long name is cut to chars - 1 characters and terminated.
int describe(HANDLE file, const WCHAR* key, WCHAR* text, int chars) {
  _OV3_PLANT* plant = ov_plantfile_read_record(file, key);
  if (!plant) return 0;
  const int has = plant->botanical_name[0] != 0;
  if (has) lstrcpynW(text, plant->botanical_name, chars);
  free_plant(plant);
  return has;
}

const OvLibraryKind kPlantKind = {u".plib", u"PLANTS", ov_plantfile_open, translate, describe};
// Static initialisation makes the call; nothing here reads the result.
[[maybe_unused]] const bool g_registered = ov_register_library_kind(&kPlantKind);

// Rebuilds the record from its in-memory form, so only blocks that the plant links to are carried
// over. An unreadable record gives 1, as a copied one does; a failed insertion gives 0.
int pack_record(HANDLE source, void* work, const WCHAR* key) {
  _OV3_PLANT* plant = ov_plantfile_read_record(source, key);
  if (!plant) return 1;
  g_last_height = plant->height_ratio * 0.5;
  g_last_diameter = 1.0;
  const DWORD put = ov_plantfile_add_record(static_cast<HANDLE>(work), key, plant);
  free_plant(plant);
  return put ? 1 : 0;
}

// The factor is inches to metres: 100 gives 2.54.
double feet(double d) { return d * 0.0254; }
double radians(double d) { return d * 3.14159265358979323846 / 180.0; }
// Turns a deviation into a fraction of its mean: 5 of 20 gives 0.25, 30 of 20 is capped at 1, and
// a zero mean gives 0. Negative results pass through.
double share(double a, double b) {
  if (!(b != 0.0)) return 0.0;
  const double v = a / b;
  return v > 1.0 ? 1.0 : v;
}

// Turns the flat list of levels into a chain, each component the branch child of the one before
// and level 0 the root. Length, material and bend come from level i, but its placement comes from
// level i - 1, which describes what grows on it.
_OV3_PLANT* convert_old(const _OV3_OLD_PLANT* old) {
  _OV3_PLANT* plant = ov_new_plant();
  if (!plant) return nullptr;
  plant->min_radius = feet(old->sizes[0]);
  plant->max_radius = feet(old->sizes[1]);
  _OV3_PLANT_COMPONENT* parent = nullptr;
  for (int i = 0; i < old->level_count && old->levels; ++i) {
    const _OV3_OLD_PLANT_LEVEL& l = old->levels[i];
    _OV3_PLANT_COMPONENT* c = ov_new_plant_component();
    if (!c) break;
    c->plant = plant;
    c->parent = parent;
    if (parent) parent->branch = c;
    else plant->root = c;
    // From the third level on the length grows by half: 0.4 becomes 0.6.
    c->length_ratio = static_cast<float>(l.length * (i >= 2 ? 1.5 : 1.0));
    c->length_variation = static_cast<float>(share(l.length_deviation, l.length));
    WCHAR name[256] = {};
    if (l.material) MultiByteToWideChar(CP_ACP, 0, l.material, -1, name, 256);
    // Keeps the name terminated even when the conversion runs out of room.
    name[255] = 0;
    WCHAR key[300];
    u16snprintf(key, 300, u"OV2_LANDSCAP\\\\%s", name);
    c->material = ov_dupestring(key);
    c->taper = static_cast<float>(l.taper);
    if (l.type == 3 || l.type == 4) {
      c->bend_strength = static_cast<float>(std::pow(l.bend_value, 0.7));
      // Direction 1 becomes mode 2, direction 2 becomes mode 3, and other values become mode 1.
      c->bend_mode = l.bend_direction == 1 ? 2 : (l.bend_direction == 2 ? 3 : 1);
    }
    if (l.type == 2) c->twist1 = 0.5f;
    // The trunk has no level before it, so its angle comes from the plant.
    if (i == 0) c->base_angle = static_cast<float>(radians(old->trunk_angle));
    if (i >= 1) {
      const _OV3_OLD_PLANT_LEVEL& p = old->levels[i - 1];
      // Parent types 1 and 4 set their children in whorls; with other types each child is turned
      // by an angle from the last.
      if (p.type == 1 || p.type == 4) {
        c->branching = 1;
        c->per_whorl = p.spacing_angle != 0.0 ? static_cast<int>(std::trunc(260.0 / p.spacing_angle)) : 6;
      } else {
        c->azimuth_step = static_cast<float>(radians(p.spacing_angle));
      }
      c->azimuth_variation = static_cast<float>(share(p.spacing_angle_deviation, p.spacing_angle));
      c->spacing = feet(p.spacing);
      c->spacing_variation = static_cast<float>(share(p.spacing_deviation, p.spacing) * 0.0254);
      c->base_angle = static_cast<float>(radians(p.branch_angle[0]));
      c->tip_angle = static_cast<float>(radians(p.branch_angle[1]));
      c->angle_variation = static_cast<float>(share(p.angle_deviation, p.branch_angle[0]));
      // The measure is reversed: an old start value of 0.3 becomes a fraction of 0.7.
      c->start_fraction = static_cast<float>(1.0 - p.start_value);
      c->radius_ratio = static_cast<float>(p.radius_ratio);
      c->tip_length_scale = static_cast<float>(3.0 * p.tip_factor);
    }
    parent = c;
  }
  return plant;
}

}  // namespace

// ---- Exports ------------------------------------------------------------------------------------------------

OV3_API HANDLE ov_plantfile_open(const WCHAR* path, DWORD access, DWORD share_mode, DWORD creation) {
  HANDLE file = ov_libfile_open(path, access, share_mode, creation);
  if (file != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) && file_length(file) == 0)
    ov_file_write_header(file, u"PLANTS");
  return file;
}

OV3_API HANDLE ov_plantlib_open(const WCHAR* library) { return search_and_open(library, GENERIC_READ, FILE_SHARE_READ); }

// Share mode 0 keeps others from opening the library while its links are being patched.
OV3_API HANDLE ov_plantlib_open_write(const WCHAR* library) {
  return search_and_open(library, GENERIC_READ | GENERIC_WRITE, 0);
}

// The plant stays the caller's. Its stored ratio comes from the last size set, so that must be set
// first.
OV3_API DWORD ov_plantfile_add_record(HANDLE file, const WCHAR* key, _OV3_PLANT* plant) {
  if (!plant) return 0;
  return ov_file_insert_record(file, key, record_writer, plant);
}

OV3_API _OV3_PLANT* ov_plantfile_read_record(HANDLE file, const WCHAR* key) {
  return static_cast<_OV3_PLANT*>(ov_file_read_record(file, key, record_reader));
}

// Writes the plant without a key: the returned offset is the way back to it, through
// ov_plantfile_read_plant. The last argument is ignored.
OV3_API DWORD ov_plantfile_write_plant(HANDLE file, _OV3_PLANT* plant, int) { return plant ? write_plant(file, plant) : 0; }

OV3_API _OV3_PLANT* ov_plantfile_read_plant(HANDLE file, DWORD offset) { return read_plant(file, offset); }

OV3_API DWORD ov_save_plant(const WCHAR* name, const WCHAR* library, _OV3_PLANT* plant) {
  HANDLE file = ov_plantlib_open_write(library);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD put = ov_plantfile_add_record(file, name, plant);
  CloseHandle(file);
  return put;
}

OV3_API _OV3_PLANT* ov_load_plant_from_library(const WCHAR* name, const WCHAR* library) {
  HANDLE file = ov_plantlib_open(library);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  _OV3_PLANT* plant = ov_plantfile_read_record(file, name);
  CloseHandle(file);
  return plant;
}

OV3_API _OV3_PLANT* ov_load_plant(const WCHAR* name, const WCHAR* library) {
  return ov_load_plant_from_library(name, library);
}

// Each output may be null, and radii needs room for two values. On failure none of them is
// written.
OV3_API int ov_get_plant_info(const WCHAR* name, const WCHAR* library, double* radii, double* ratio, int* flags) {
  _OV3_PLANT* plant = ov_load_plant_from_library(name, library);
  if (!plant) return 0;
  if (radii) radii[0] = plant->min_radius, radii[1] = plant->max_radius;
  // A stored ratio of 0 means unknown, and the root's length ratio stands in: 2.5 gives 3. Without
  // a root the result is 0.
  if (ratio) {
    *ratio = plant->height_ratio != 0.0 ? plant->height_ratio
                                        : (plant->root ? 1.2 * static_cast<double>(plant->root->length_ratio) : 0.0);
  }
  if (flags) *flags = plant->flags;
  free_plant(plant);
  return 1;
}

OV3_API int ov_pack_plantlib(HWND window, const WCHAR* path) {
  return ov_libfile_pack(path, u"PLANTS", pack_record, window);
}

// Height 12 and diameter 8 make the next write store 12 / 4 = 3. The pair holds until something
// sets it again.
OV3_API int ov_set_last_plant_size(double height, double diameter) {
  g_last_height = height;
  g_last_diameter = diameter;
  return 1;
}

// Replaces any file at path, then pulls old plants from source until it returns null. A null
// source leaves an empty library and still returns 1.
OV3_API int ov_convert_plant_library_i(const WCHAR* path, void* user, OV3_OLD_PLANT_SOURCE source) {
  HANDLE file = ov_plantfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Converted plants were never previewed: they carry no ratio, which readers estimate.
  const double height = g_last_height, diameter = g_last_diameter;
  g_last_height = 0.0;
  g_last_diameter = 1.0;
  int first = 1;
  // first is 1 on the first call and 0 once a plant has arrived, so source can tell when to begin.
  while (const _OV3_OLD_PLANT* old = source ? source(user, first) : nullptr) {
    first = 0;
    _OV3_PLANT* plant = convert_old(old);
    if (!plant) continue;
    WCHAR key[256] = {};
    if (old->name) MultiByteToWideChar(CP_ACP, 0, old->name, -1, key, 256);
    key[255] = 0;
    ov_plantfile_add_record(file, key, plant);
    free_plant(plant);
  }
  // Puts the editor's size back, so that a later save still gets the ratio of its own preview.
  g_last_height = height;
  g_last_diameter = diameter;
  CloseHandle(file);
  return 1;
}

OV3_API int ov_convert_plant_library(HWND window, const WCHAR* old_name, void* user, OV3_OLD_PLANT_SOURCE source,
                                     WCHAR* buffer) {
  // buffer needs room for MAX_PATH characters: it carries the suggested name into the dialog and
  // the answer out.
  u16snprintf(buffer, MAX_PATH, u"ov2_%s", old_name ? old_name : u"");
  WCHAR path[MAX_PATH * 2];
  // Repeats until the name is free or overwriting is confirmed; a refusal returns to the dialog
  // with the name kept, and cancelling ends with 0.
  for (;;) {
    if (ui_get_name_dialog(window, 0, buffer) != IDOK) return 0;
    const size_t n = u16len(ov_support_dir);
    // The directory may or may not end in a backslash; one is added only where it is missing.
    const bool slash = n > 0 && ov_support_dir[n - 1] == u'\\';
    u16snprintf(path, MAX_PATH * 2, slash ? u"%s%s.plib" : u"%s\\%s.plib", ov_support_dir, buffer);
    HANDLE existing = ov_libfile_open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (existing == INVALID_HANDLE_VALUE) break;
    // Opened just to see whether the library exists. It must be closed again before the
    // conversion, which opens the same path unshared.
    CloseHandle(existing);
    if (ov_MessageBox(window, u"^Existing Library. Overwrite?", u"^Warning", MB_ICONWARNING | MB_YESNO) == IDYES) break;
  }
  return ov_convert_plant_library_i(path, user, source);
}
