// Material libraries: a material stored as a graph of blocks under a record of the library
// container, read back with every offset, link and name checked against the file.
#include "ov3/material_library.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/core_state.h"
#include "files/library_kinds.h"
#include "files/library_blocks.h"
#include "ov3/bitmap.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/library_file.h"
#include "ov3/mapping.h"
#include "ov3/memory.h"
#include "ov3/noise.h"
#include "ov3/strings.h"
#include "ov3/sys.h"

using namespace ovmat;

namespace {

const OvLibraryKind kMaterialKind = {u".mlib", u"MATERIAL", ov_matfile_open, ov_matfile_translate_record, nullptr};
// The initialiser does the registering, so the library kind is made known without an explicit
// call.
const bool kRegistered = ov_register_library_kind(&kMaterialKind);

// Returns the offset of the new block, which the writers use as its link. They take 0 as failure,
// and within the blocks a link of 0 means none.
DWORD append(HANDLE file, const BYTE* data, DWORD size) {
  return ov_file_add_chunk(file, OV_CHUNK_DATA, data, 0, int(size));
}

// Doubles are narrowed to 32-bit floats, 12 bytes for a vector, so values read back have float
// precision.
void put_vec(BYTE* p, const double* v) {
  for (int i = 0; i < 3; ++i) put_f32(p + 4 * i, v[i]);
}
void put_rgb(BYTE* p, const float* v) {
  for (int i = 0; i < 3; ++i) put_f32(p + 4 * i, v[i]);
}
void get_vec(const BYTE* p, double* v) {
  for (int i = 0; i < 3; ++i) v[i] = get_f32(p + 4 * i);
}
void get_rgb(const BYTE* p, float* v) {
  for (int i = 0; i < 3; ++i) v[i] = get_f32(p + 4 * i);
}

// A procedure not known here is stored as 0, which read_bumps turns into sandpaper.
int bump_number(OV3_BUMP_PROC procedure) {
  if (procedure == ov_bump_sandpaper) return OV3_BUMP_SANDPAPER;
  if (procedure == ov_bump_rubble) return OV3_BUMP_RUBBLE;
  if (procedure == ov_bump_pyramid) return OV3_BUMP_PYRAMID;
  return 0;
}

// A list is written by reserving its blocks in order, then appending the picture names (last map
// first), then filling the blocks in place.
DWORD write_bump_list(HANDLE file, const _OV3_BUMP* first, bool* ok) {
  std::vector<const _OV3_BUMP*> bumps;
  for (const _OV3_BUMP* b = first; b; b = b->next) bumps.push_back(b);
  std::vector<DWORD> at(bumps.size());
  BYTE block[OV3_MATFILE_BUMP_BLOCK] = {};
  // All blocks are reserved with zeros first, so each one's successor has a known offset when its
  // link is filled in.
  for (size_t i = 0; i < bumps.size(); ++i)
    if (!(at[i] = append(file, block, sizeof(block)))) *ok = false;
  for (size_t i = 0; i < bumps.size() && *ok; ++i) {
    const _OV3_BUMP* b = bumps[i];
    std::memset(block, 0, sizeof(block));
    ov_put_le32(block, i + 1 < bumps.size() ? at[i + 1] : 0);
    ov_put_le32(block + 4, DWORD(bump_number(b->procedure)));
    put_vec(block + 8, b->axis);
    put_f32(block + 20, b->rotation);
    put_vec(block + 24, b->origin);
    put_vec(block + 36, b->Frequency);
    put_f32(block + 48, b->amplitude);
    if (!write_block_at(file, at[i], block, sizeof(block))) *ok = false;
  }
  // An empty list also returns 0, so callers must look at ok to tell it from a failure.
  return bumps.empty() ? 0 : at[0];
}

// Works like write_bump_list, with the file names appended between reserving the blocks and
// filling them, since each block holds the offset of its name.
DWORD write_image_list(HANDLE file, const _OV3_MAT_IMAGE* first, bool* ok) {
  std::vector<const _OV3_MAT_IMAGE*> images;
  for (const _OV3_MAT_IMAGE* m = first; m; m = m->next) images.push_back(m);
  std::vector<DWORD> at(images.size()), names(images.size());
  BYTE block[OV3_MATFILE_IMAGE_BLOCK] = {};
  for (size_t i = 0; i < images.size(); ++i)
    if (!(at[i] = append(file, block, sizeof(block)))) *ok = false;
  // The test compares before it decrements, so the unsigned index runs from the last image down to
  // 0 without wrapping.
  for (size_t i = images.size(); i-- > 0 && *ok;)
    if (!(names[i] = ov_file_add_string(file, images[i]->file_name))) *ok = false;
  for (size_t i = 0; i < images.size() && *ok; ++i) {
    const _OV3_MAT_IMAGE* m = images[i];
    std::memset(block, 0, sizeof(block));
    ov_put_le32(block, i + 1 < images.size() ? at[i + 1] : 0);
    ov_put_le32(block + 4, names[i]);
    ov_put_le32(block + 8, m->flags);
    put_vec(block + 12, m->axis);
    put_f32(block + 24, m->rotation);
    put_vec(block + 28, m->origin);
    // Only the inverse tile sizes are stored; read_images works the sizes out from them.
    put_f32(block + 40, m->inverse_tile_width);
    put_f32(block + 44, m->inverse_tile_height);
    // read_images does not read this constant back.
    put_f32(block + 48, 1.0);
    put_f32(block + 52, m->strength);
    put_f32(block + 56, m->relief);
    // Without a mask these fields stay zero from the memset.
    if (const _OV3_MASK* k = m->mask) {
      ov_put_le32(block + 60, DWORD(k->type));
      ov_put_le32(block + 64, DWORD(k->flags));
      put_rgb(block + 68, k->key_color);
      put_f32(block + 80, k->range);
      put_f32(block + 84, k->blur);
    }
    if (!write_block_at(file, at[i], block, sizeof(block))) *ok = false;
  }
  return images.empty() ? 0 : at[0];
}

// Writes a material and everything below it, and returns the offset of its block, or 0 on failure,
// for a null material or when the tree is too deep. A failure part-way leaves blocks already
// appended in the file, but no offset is returned to link them.
DWORD write_node(HANDLE file, _OV3_MATERIAL* m, DWORD parent, int depth) {
  if (!m || depth > OV3_MATFILE_MAX_DEPTH) return 0;
  // This marks the material in memory as well as the block. The reader uses the bit to tell a
  // float self-luminance from an integer one.
  m->Flags |= OV3_MATERIAL_STORED;
  if (!(m->Flags & OV3_MATERIAL_BLENDED)) {
    bool ok = true;
    // The lists go first because the block holds their offsets; that way a plain block is complete
    // when appended and needs no patching.
    DWORD bumps = write_bump_list(file, m->BumpList, &ok);
    DWORD images = write_image_list(file, m->ImageList, &ok);
    if (!ok) return 0;
    BYTE block[OV3_MATFILE_SIMPLE_BLOCK] = {};
    ov_put_le32(block, parent);
    // The hotspot bit is always set in the file because the hotspot fields below are always
    // written.
    ov_put_le32(block + 4, m->Flags | OV3_MATERIAL_STORED | OV3_MATERIAL_HAS_HOTSPOT);
    put_f32(block + 8, m->Opacity);
    // The specular share is not stored, since read_simple takes it as 1 minus this value.
    put_f32(block + 12, m->DiffuseShare);
    put_f32(block + 16, m->TransparentFinish);
    put_rgb(block + 20, m->Color);
    put_rgb(block + 32, m->SpecularColor);
    put_f32(block + 44, m->IOR);
    put_f32(block + 48, m->Atten);
    ov_put_le32(block + 52, bumps);
    ov_put_le32(block + 56, images);
    if (m->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE) put_f32(block + 60, m->SelfLuminance);
    put_rgb(block + 64, m->HotspotColor);
    put_f32(block + 76, m->HotspotSharpness);
    put_f32(block + 80, m->HotspotIntensity);
    return append(file, block, sizeof(block));
  }
  BYTE block[OV3_MATFILE_BLENDED_BLOCK] = {};
  ov_put_le32(block, parent);
  ov_put_le32(block + 4, m->Flags | OV3_MATERIAL_STORED);
  put_vec(block + 20, m->axis);
  put_f32(block + 32, m->rotation);
  // The block holds the reciprocal of each frequency, and read_blended inverts it again.
  for (int i = 0; i < 3; ++i) put_f32(block + 36 + 4 * i, guarded_reciprocal(m->Frequency[i]));
  put_vec(block + 48, m->origin);
  ov_put_le32(block + 60, m->BlendFlags);
  ov_store_blend_procedure(file, m, block);
  // The parent is appended before its children, because each child block stores the parent's
  // offset. The two child links are still zero here and are patched in once each child has an
  // offset.
  DWORD at = append(file, block, sizeof(block));
  if (!at) return 0;
  for (int i = 0; i < 2; ++i) {
    DWORD child = 0;
    // A missing child is stored as 0, which read_node turns into a default material. A child that
    // exists but cannot be written fails the whole node.
    if (m->Children[i] && !(child = write_node(file, m->Children[i], at, depth + 1))) return 0;
    if (!patch_dword(file, at + 8 + 4 * i, child)) return 0;
  }
  return at;
}

// ---- Reading -------------------------------------------------------------------------------------

struct Reader {
  HANDLE file;
  std::unordered_set<DWORD> open;  // blended blocks being read: one met again means a loop
};

_OV3_MATERIAL* read_node(Reader& r, DWORD offset, int depth);

// Each bump is hooked into the material as soon as it is allocated, so after a failure the caller
// frees the partial list by freeing the material.
bool read_bumps(HANDLE file, DWORD offset, _OV3_MATERIAL* m) {
  std::unordered_set<DWORD> seen;
  _OV3_BUMP** tail = &m->BumpList;
  _OV3_STRING_TABLE table = ov_main_string_table();
  while (offset) {
    BYTE block[OV3_MATFILE_BUMP_BLOCK];
    // An offset met twice means the list loops, and the length is capped too. Either one rejects
    // the material, so a damaged file cannot keep the loop running.
    if (!seen.insert(offset).second || seen.size() > OV3_MATFILE_MAX_LIST) return false;
    if (!read_block(file, offset, block, sizeof(block))) return false;
    auto* b = static_cast<_OV3_BUMP*>(ov_calloc(1, sizeof(_OV3_BUMP)));
    if (!b) return false;
    *tail = b;
    tail = &b->next;
    get_vec(block + 8, b->axis);
    b->rotation = get_f32(block + 20);
    get_vec(block + 24, b->origin);
    get_vec(block + 36, b->Frequency);
    b->amplitude = get_f32(block + 48);
    // The matrix is built with the angle negated, while the record keeps the stored sign, so
    // writing it again gives the same value.
    ov_build_matrix(b->axis, b->origin, -b->rotation, b->matrix);
    int key = 672;
    switch (ov_le32(block + 4)) {
      case OV3_BUMP_RUBBLE: b->procedure = ov_bump_rubble, key = 671; break;
      // Bump flags are not part of the block, so the pyramid's texture flag is set again from its
      // number.
      case OV3_BUMP_PYRAMID: b->procedure = ov_bump_pyramid, key = 673, b->flags |= OV3_BUMP_ON_TEXTURE; break;
      default: b->procedure = ov_bump_sandpaper; break;
    }
    lstrcpynW(b->name, ov_get_message(table, key), OV3_BUMP_NAME_CHARS);
    offset = ov_le32(block);
  }
  return true;
}

// Follows read_bumps in its loop checks and in hooking each image in at once, so a failure leaves
// a list that free_material can release.
bool read_images(HANDLE file, DWORD offset, _OV3_MATERIAL* m) {
  std::unordered_set<DWORD> seen;
  _OV3_MAT_IMAGE** tail = &m->ImageList;
  while (offset) {
    BYTE block[OV3_MATFILE_IMAGE_BLOCK];
    if (!seen.insert(offset).second || seen.size() > OV3_MATFILE_MAX_LIST) return false;
    if (!read_block(file, offset, block, sizeof(block))) return false;
    _OV3_MAT_IMAGE* image = ov_new_mat_image();
    if (!image) return false;
    *tail = image;
    tail = &image->next;
    image->flags = ov_le32(block + 8);
    get_vec(block + 12, image->axis);
    image->rotation = get_f32(block + 24);
    get_vec(block + 28, image->origin);
    // The cap keeps a huge or infinite stored inverse finite before the tile size is derived from
    // it.
    image->inverse_tile_width = std::min<double>(get_f32(block + 40), 1e12);
    image->inverse_tile_height = std::min<double>(get_f32(block + 44), 1e12);
    image->tile_width = guarded_reciprocal(image->inverse_tile_width);
    image->tile_height = guarded_reciprocal(image->inverse_tile_height);
    ov_build_matrix(image->axis, image->origin, -image->rotation, image->matrix);
    image->strength = get_f32(block + 52);
    image->relief = get_f32(block + 56);
    // The mask comes with the new image, so it is filled in here rather than allocated.
    _OV3_MASK* mask = image->mask;
    mask->type = int(ov_le32(block + 60));
    mask->flags = int(ov_le32(block + 64));
    get_rgb(block + 68, mask->key_color);
    mask->range = get_f32(block + 80);
    mask->blur = get_f32(block + 84);
    for (int c = 0; c < 3; ++c) {
      // The key colour is turned into a gamma-encoded level, rounded to the nearest integer: 0.5
      // becomes about 0.73, then 186. The range test comes before the cast because converting a
      // float that does not fit an int is undefined.
      double level = std::pow(std::max(0.0f, mask->key_color[c]), 1.0 / 2.2) * 255.0 + 0.5;
      mask->key_bytes[c] = level >= 0.0 && level < 1e9 ? int(level) : 0;
    }
    // This one is cut off rather than rounded: 0.1 gives 25.5 and is kept as 25.
    double range = double(mask->range) * 255.0;
    mask->range_byte = range > -1e9 && range < 1e9 ? int(range) : 0;
    // Names are at most 1024 bytes in the file; the record keeps what fits.
    if (!read_text(file, ov_le32(block + 4), image->file_name, 2 * (OV3_MAT_IMAGE_PATH_CHARS - 1))) return false;
    // The result is not checked, so a picture that cannot be loaded does not make the material
    // unreadable.
    ovmat::load_picture(image);
    offset = ov_le32(block);
  }
  return true;
}

// Reads a plain block over the initial values of new_simple_material. The caller must have seen
// that the blended bit is clear, because the stored flags replace the record's own and later steer
// free_material.
_OV3_MATERIAL* read_simple(HANDLE file, DWORD offset) {
  BYTE block[OV3_MATFILE_SIMPLE_BLOCK];
  if (!read_block(file, offset, block, sizeof(block))) return nullptr;
  _OV3_MATERIAL* m = new_simple_material();
  if (!m) return nullptr;
  m->Flags = ov_le32(block + 4);
  // The remaining shares follow from these three. With opacity 0.8 and diffuse share 0.75,
  // transparency is 0.2, specular share 0.25, highlight exponent 76, diffuse reflectance 0.6 and
  // specular reflectance 0.2.
  const float o = get_f32(block + 8), c = get_f32(block + 12), f = get_f32(block + 16);
  m->Opacity = o;
  m->Transparency = 1.0f - o;
  m->DiffuseShare = c;
  m->SpecularShare = 1.0f - c;
  m->TransparentFinish = f;
  m->ClearShare = 1.0f - f;
  m->HighlightExponent = (1.0f - c) * 300.0f + 1.0f;
  m->IOR = get_f32(block + 44);
  m->Atten = get_f32(block + 48);
  get_rgb(block + 20, m->Color);
  get_rgb(block + 32, m->SpecularColor);
  // Only one base colour is stored, so the translucent and transparent colours are read from the
  // same bytes.
  get_rgb(block + 20, m->TranslucentColor);
  get_rgb(block + 20, m->TransparentColor);
  m->DiffuseReflectance = c * o;
  m->SpecularReflectance = (1.0f - c) * o;
  // Needs the transparency and finish set above.
  ov_set_material_transmission(m);
  if (m->Flags & OV3_MATERIAL_HAS_SELF_LUMINANCE) {
    // Older files stored the self-luminance as an integer.
    m->SelfLuminance = (m->Flags & OV3_MATERIAL_STORED) ? get_f32(block + 60) : float(int32_t(ov_le32(block + 60)));
  }
  // Without the bit the hotspot keeps the initial values: white, sharpness 25 and intensity 1.
  if (m->Flags & OV3_MATERIAL_HAS_HOTSPOT) {
    get_rgb(block + 64, m->HotspotColor);
    m->HotspotSharpness = get_f32(block + 76);
    m->HotspotIntensity = get_f32(block + 80);
  }
  if (!read_bumps(file, ov_le32(block + 52), m) || !read_images(file, ov_le32(block + 56), m)) {
    free_material(m);
    return nullptr;
  }
  return m;
}

// Reads a blended block and then both children through read_node. The parent offset stored in the
// block is not used; parent pointers are set as the children come back.
_OV3_MATERIAL* read_blended(Reader& r, DWORD offset, int depth) {
  BYTE block[OV3_MATFILE_BLENDED_BLOCK];
  if (!read_block(r.file, offset, block, sizeof(block))) return nullptr;
  _OV3_MATERIAL* m = new_complex_material();
  if (!m) return nullptr;
  for (int i = 0; i < 3; ++i) m->Frequency[i] = guarded_reciprocal(get_f32(block + 36 + 4 * i));
  get_vec(block + 20, m->axis);
  // An axis of practically zero length gives no direction to build a matrix from, so z is used
  // instead. This must come before ov_build_matrix.
  if (std::fabs(m->axis[0]) < 1e-10 && std::fabs(m->axis[1]) < 1e-10 && std::fabs(m->axis[2]) < 1e-10)
    m->axis[0] = 0.0, m->axis[1] = 0.0, m->axis[2] = 1.0;
  get_vec(block + 48, m->origin);
  m->rotation = get_f32(block + 32);
  ov_build_matrix(m->axis, m->origin, -m->rotation, m->matrix);
  m->Flags = ov_le32(block + 4);
  m->BlendFlags = ov_le32(block + 60);
  ov_load_blend_procedure(r.file, m, block);
  for (int i = 0; i < 2; ++i) {
    // A zero link already yields a default material, so null here is a real failure. Freeing the
    // node also frees a first child that was read.
    m->Children[i] = read_node(r, ov_le32(block + 8 + 4 * i), depth + 1);
    if (!m->Children[i]) {
      free_material(m);
      return nullptr;
    }
    m->Children[i]->Parent = m;
  }
  return m;
}

// Chooses the reader from the stored flags, after checking the depth. The caller owns the result.
_OV3_MATERIAL* read_node(Reader& r, DWORD offset, int depth) {
  if (!offset) return ov_new_default_material();
  if (depth > OV3_MATFILE_MAX_DEPTH) return nullptr;
  BYTE flags[2];
  // The first test stops offset + 4 from wrapping round to the start of the file. Just the low
  // byte of the stored flags is examined, so the blended bit must stay within it.
  if (offset > 0xFFFFFFFFu - 4 || !read_block(r.file, offset + 4, flags, 2)) return nullptr;
  if (!(flags[0] & OV3_MATERIAL_BLENDED)) return read_simple(r.file, offset);
  if (!r.open.insert(offset).second) return nullptr;  // a block that is its own descendant
  _OV3_MATERIAL* m = read_blended(r, offset, depth);
  // Only ancestors stay in the set. A block used by two separate branches is therefore accepted
  // and read twice, giving each branch its own copy.
  r.open.erase(offset);
  return m;
}

// Called by ov_file_insert_record for a new record: writes the material's blocks, then patches the
// top offset into the record. A failure in either step returns 0.
int store_record(HANDLE file, DWORD record, void* material) {
  DWORD top = ov_matfile_write_node(file, static_cast<_OV3_MATERIAL*>(material), 0);
  return top && patch_dword(file, record + 12, top);
}

void* read_record_data(HANDLE file, DWORD offset) { return ov_matfile_read_node(file, offset); }

}  // namespace

// The picture of an image map: into no list while the bitmaps-not-cached switch is on (the image
// map owns it), else into the current document's material pictures, else not loaded.
void ovmat::load_picture(_OV3_MAT_IMAGE* image) {
  _OV3_BITMAP** list = nullptr;
  _OV3_DOCUMENT* document = nullptr;
  if (!ov_bitmap_ui_not_cached()) {
    document = ov_host_get_current_doc();
    if (!document) return;
    list = &document->material_bitmaps;
  }
  _OV3_IMAGE_FILE request = {};
  lstrcpynW(request.path, image->file_name, OV3_IMAGE_PATH_CHARS);
  image->bitmap = ov_read_bitmap(&request, list);
  // After a successful load the name is taken back from the request, which may hold a different
  // path by then. After a failed one the stored name stays, so writing the material again keeps
  // it.
  if (image->bitmap) lstrcpynW(image->file_name, request.path, OV3_MAT_IMAGE_PATH_CHARS);
}


OV3_API HANDLE ov_matfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition) {
  (void)kRegistered;
  HANDLE file = ov_libfile_open(path, access, share, disposition);
  if (file == INVALID_HANDLE_VALUE) return file;
  // The header goes into a file opened for writing that is empty or has just been created; a file
  // opened only for reading is never changed.
  if ((access & GENERIC_WRITE) && (file_length(file) == 0 || disposition == CREATE_ALWAYS))
    ov_file_write_header(file, u"MATERIAL");
  return file;
}

namespace {
// Looks the name up by its extension and opens the first match. OPEN_EXISTING means a missing
// library gives an invalid handle rather than a new file.
HANDLE open_found(const WCHAR* name, DWORD access, DWORD share) {
  WCHAR path[MAX_PATH] = {};
  if (!name || !ov_libfile_search_ex(name, u".mlib", ov_libfile_take_first, path, 1) || !path[0])
    return INVALID_HANDLE_VALUE;
  return ov_matfile_open(path, access, share, OPEN_EXISTING);
}
}  // namespace

OV3_API HANDLE ov_matlib_open(const WCHAR* name) { return open_found(name, GENERIC_READ, FILE_SHARE_READ); }
// Opens with no sharing, so this fails while another handle to the library is open.
OV3_API HANDLE ov_matlib_open_write(const WCHAR* name) {
  return open_found(name, GENERIC_READ | GENERIC_WRITE, 0);
}

// The material remains the caller's. Writing it sets the stored bit in its flags, so it cannot be
// const.
OV3_API DWORD ov_matfile_add_record(HANDLE file, const WCHAR* key, _OV3_MATERIAL* material) {
  if (!material) return 0;
  return ov_file_insert_record(file, key, store_record, material);
}

OV3_API _OV3_MATERIAL* ov_matfile_read_record(HANDLE file, const WCHAR* key) {
  return static_cast<_OV3_MATERIAL*>(ov_file_read_record(file, key, read_record_data));
}

OV3_API DWORD ov_matfile_write_node(HANDLE file, _OV3_MATERIAL* material, DWORD parent) {
  return write_node(file, material, parent, 0);
}

// Each call starts with an empty set of open blocks, so loop detection covers one material tree at
// a time.
OV3_API _OV3_MATERIAL* ov_matfile_read_node(HANDLE file, DWORD offset) {
  Reader r{file, {}};
  return read_node(r, offset, 0);
}

// With append_id the material's Id becomes the last two bytes of the file.
// ov_matfile_read_material looks for it there, so nothing may be appended afterwards.
OV3_API DWORD ov_matfile_write_material(HANDLE file, _OV3_MATERIAL* material, DWORD parent, int append_id) {
  DWORD top = ov_matfile_write_node(file, material, parent);
  if (top && append_id) {
    BYTE id[2];
    ov_put_le16(id, material->Id);
    if (!append(file, id, 2)) return 0;
  }
  return top;
}

OV3_API _OV3_MATERIAL* ov_matfile_read_material(HANDLE file, DWORD offset, int read_id) {
  _OV3_MATERIAL* m = ov_matfile_read_node(file, offset);
  if (m && read_id) {
    DWORD length = file_length(file);
    BYTE id[2];
    // If the file is too short or the read fails, the Id stays as the new record had it and the
    // material is still returned.
    if (length >= 2 && read_block(file, length - 2, id, 2)) m->Id = WORD(ov_le16(id));
  }
  return m;
}

// The record goes through memory instead of being copied as bytes, because the links in its blocks
// are offsets that hold only in the file they were written to.
OV3_API int ov_matfile_copy_record(HANDLE source, void* target, const WCHAR* key) {
  _OV3_MATERIAL* m = ov_matfile_read_record(source, key);
  if (!m) return 1;  // nothing readable to keep
  DWORD added = ov_matfile_add_record(static_cast<HANDLE>(target), key, m);
  free_material(m);
  // A copy that could not be written stops the pack, so the library is not replaced.
  return added ? 1 : 0;
}

OV3_API int ov_matfile_translate_record(HANDLE source, HANDLE target, const WCHAR* old_key, const WCHAR* new_key) {
  _OV3_MATERIAL* m = ov_matfile_read_record(source, old_key);
  if (!m) return 0;
  ov_matfile_add_record(target, new_key, m);
  free_material(m);
  return 1;
}

// Repacks through ov_matfile_copy_record, so each record copied is read and written anew, and
// records that cannot be read are dropped.
OV3_API int ov_pack_matlib(HWND parent, const WCHAR* path) {
  return ov_libfile_pack(path, u"MATERIAL", ov_matfile_copy_record, parent);
}
