// Blend procedures in libraries: the procedure's number and parameters in a blended block, the
// Mask procedure's picture chunk, procedures chosen by name, and the Mask picture that copies of a
// material share.
#include <mutex>
#include <unordered_map>

#include "core/core_state.h"
#include "files/library_blocks.h"
#include "ov3/bitmap.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/library_file.h"
#include "ov3/material_library.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys.h"

using namespace ovmat;

namespace {

// Keyed names and child labels by procedure number.
struct ProcedureTexts {
  const WCHAR* name;
  const WCHAR* child0;
  const WCHAR* child1;
};
// Indexed by procedure number, so the order must match the procedure table in blend.cpp.
const ProcedureTexts kTexts[OV3_BLEND_PROCEDURE_COUNT] = {
    {u"^^838Marble", u"^^940", u"^^941"},         {u"^^827Granite", u"^^940", u"^^946"},
    {u"^^868Wood", u"^^940", u"^^945"},           {u"^^854Tile", u"^^940", u"^^942"},
    {u"^^922Mask", u"^^940", u"^^947"},           {u"^^805Blend", u"^^943", u"^^944"},
    {u"^^7030Clear Finish", u"^^7032", u"^^7031"}, {u"^^7040Angular Blend", u"^^7041", u"^^7042"},
};

// Cuts the looked-up text to OV3_BLEND_LABEL_CHARS including its terminator; out must have room
// for that many.
void copy_keyed(const WCHAR* key, WCHAR* out) {
  WCHAR text[OV3_KEYED_TEXT_CHARS];
  ov_get_string_from_table(nullptr, key, text);
  lstrcpynW(out, text, OV3_BLEND_LABEL_CHARS);
}

}  // namespace

// Sets procedure, offset procedure, name and child labels together so they cannot disagree. An
// unknown number leaves a null procedure and empty texts, and returns before kTexts is indexed
// with it.
void ovmat::set_blend_procedure(_OV3_MATERIAL* m, int number) {
  m->blend_procedure = ov_blend_procedure_of(number, &m->offset_procedure);
  m->procedure_name[0] = m->child_labels[0][0] = m->child_labels[1][0] = 0;
  if (!m->blend_procedure) return;
  copy_keyed(kTexts[number].name, m->procedure_name);
  copy_keyed(kTexts[number].child0, m->child_labels[0]);
  copy_keyed(kTexts[number].child1, m->child_labels[1]);
}

namespace {

std::mutex g_mask_lock;
// Counts the materials holding each picture. A picture missing from the map is not owned by any
// material and is never freed through here.
std::unordered_map<_OV3_MAT_IMAGE*, int> g_mask_owners;

}  // namespace

// Writes into fixed places of the caller's record. An unknown procedure is stored as number 0,
// which is Marble's, and only the return value of 0 tells the two apart.
OV3_API int ov_store_blend_procedure(HANDLE file, _OV3_MATERIAL* m, BYTE* record) {
  const int number = ov_blend_procedure_number(m->blend_procedure);
  const _OV3_BLEND_PARAMS& p = m->ProcedureParams;
  ov_put_le32(record + 16, DWORD(number < 0 ? 0 : number));
  ov_put_le32(record + 64, DWORD(p.octaves));
  put_f32(record + 68, p.p[0]);
  put_f32(record + 72, p.p[1]);
  put_f32(record + 76, p.q[0]);
  put_f32(record + 80, p.s[0]);
  for (int i = 0; i < 6; ++i) put_f32(record + 84 + 4 * i, p.e[i]);
  put_f32(record + 108, number == OV3_BLEND_TILE ? p.d[0] : 0.0);
  // Zero means no picture, and stays so for other procedures or when the chunk cannot be written.
  ov_put_le32(record + 120, 0);
  if (number == OV3_BLEND_MASK && p.mask_image) ov_put_le32(record + 120, ov_write_mask_image_chunk(file, p.mask_image));
  return number < 0 ? 0 : 1;
}

OV3_API int ov_load_blend_procedure(HANDLE file, _OV3_MATERIAL* m, const BYTE* record) {
  const int number = int(ov_le32(record + 16));
  _OV3_BLEND_PARAMS& p = m->ProcedureParams;
  p.octaves = int(ov_le32(record + 64));
  p.p[0] = get_f32(record + 68);
  p.p[1] = get_f32(record + 72);
  p.p[2] = 1.0f;
  // The record holds one value for the three, so for example Tile gets the same edge softness in
  // both directions.
  p.q[0] = p.q[1] = p.q[2] = get_f32(record + 76);
  p.s[0] = p.s[1] = p.s[2] = get_f32(record + 80);
  for (int i = 0; i < 6; ++i) p.e[i] = get_f32(record + 84 + 4 * i);
  p.mask_image = nullptr;
  set_blend_procedure(m, number);
  if (number == OV3_BLEND_TILE || number == OV3_BLEND_CLEAR_FINISH)
    for (int i = 0; i < 3; ++i) p.d[i] = get_f32(record + 108 + 4 * i);
  if (number == OV3_BLEND_MASK && ov_le32(record + 120)) {
    p.mask_image = ov_read_mask_image_chunk(file, ov_le32(record + 120));
    // Registers the material as first owner, so that ov_release_mask_image will later free the
    // picture. A failed read passes null, which is ignored.
    ov_retain_mask_image(p.mask_image);
  }
  return 1;
}

// Adds the path text first, because the block stores its offset. Returns the block's offset, or 0
// if there is no picture or the text could not be added.
OV3_API DWORD ov_write_mask_image_chunk(HANDLE file, const _OV3_MAT_IMAGE* image) {
  if (!image) return 0;
  // The bitmap's own name serves only when the record has no file name.
  const WCHAR* path = image->file_name[0] || !image->bitmap ? image->file_name : image->bitmap->name;
  DWORD text = ov_file_add_string(file, path);
  if (!text) return 0;
  BYTE block[OV3_MATFILE_MASK_BLOCK] = {};
  ov_put_le32(block, text);
  return ov_file_add_chunk(file, OV_CHUNK_DATA, block, 0, sizeof(block));
}

// Returns null only if the block cannot be read or no record can be made; later failures still
// return a record, with or without a picture.
OV3_API _OV3_MAT_IMAGE* ov_read_mask_image_chunk(HANDLE file, DWORD offset) {
  BYTE block[OV3_MATFILE_MASK_BLOCK];
  if (!read_block(file, offset, block, sizeof(block))) return nullptr;
  _OV3_MAT_IMAGE* image = ov_new_mat_image();
  if (!image) return nullptr;
  // A picture whose name cannot be read leaves a picture record without a bitmap: Mask weighs 1.
  if (!read_text(file, ov_le32(block), image->file_name, 2 * (OV3_MAT_IMAGE_PATH_CHARS - 1))) return image;
  WCHAR found[MAX_PATH];
  // A file that is not found keeps its stored name, so saving the material again does not lose it.
  if (!image->file_name[0] || !ov_findfile(nullptr, image->file_name, found)) return image;
  lstrcpynW(image->file_name, found, OV3_MAT_IMAGE_PATH_CHARS);
  // As an image map's picture: the record frees what it owns, so a picture it owns is in no list.
  ovmat::load_picture(image);
  return image;
}

// An unrecognised or null word removes the current procedure and returns 0.
OV3_API int ov_set_blend_procedure_by_name(const WCHAR* word, _OV3_MATERIAL* m) {
  if (!m) return 0;
  int number = -1;
  if (word && u16icmp(word, u"tile") == 0) {
    number = OV3_BLEND_TILE;
    m->BlendFlags |= 0x12;
  } else if (word && u16icmp(word, u"mask") == 0) {
    number = OV3_BLEND_MASK;
    m->BlendFlags |= 0x12;
  } else if (word && u16icmp(word, u"blend") == 0) {
    number = OV3_BLEND_BLEND;
  }
  set_blend_procedure(m, number);
  return number < 0 ? 0 : 1;
}

OV3_API int ov_retain_mask_image(_OV3_MAT_IMAGE* image) {
  if (!image) return 0;
  std::lock_guard<std::mutex> lock(g_mask_lock);
  // A new map entry starts at 0, so the first call returns 1.
  return ++g_mask_owners[image];
}

// For a copied material: adds an owner only to a registered picture, so one set from outside stays
// outside the count.
void ovmat::share_mask_image(_OV3_MAT_IMAGE* image) {
  std::lock_guard<std::mutex> lock(g_mask_lock);
  auto owner = g_mask_owners.find(image);
  if (owner != g_mask_owners.end()) ++owner->second;
}

// Returns the owners left. With two owners the first call returns 1; the second frees the picture
// and returns 0.
OV3_API int ov_release_mask_image(_OV3_MAT_IMAGE* image) {
  if (!image) return 0;
  {
    std::lock_guard<std::mutex> lock(g_mask_lock);
    auto owner = g_mask_owners.find(image);
    // A picture nobody registered belongs to whoever set it, not to the material.
    if (owner == g_mask_owners.end()) return 0;
    if (--owner->second > 0) return owner->second;
    // Erased before the picture is freed, so a later record at the same address cannot inherit an
    // old count.
    g_mask_owners.erase(owner);
  }
  ov_free_mat_image(image, 0);
  return 0;
}
