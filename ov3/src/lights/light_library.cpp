// Lighting libraries: luminaire records with their texts and goniometric distributions in the
// library container, and the radiosity-file buffer calls the distribution block is written with.
#include "ov3/light_library.h"

#include <vector>

#include "files/library_blocks.h"
#include "files/library_kinds.h"
#include "ov3/goniometry_block.h"
#include "ov3/library_file.h"
#include "ov3/memory.h"
#include "ov3/strings.h"
#include "ov3/sys.h"

using namespace ovmat;

namespace {

const OvLibraryKind kLightKind = {u".llib", u"LIGHTING", ov_lightfile_open, ov_translate_light_record, nullptr};
// Initialising this constant makes the registration call during static initialisation. kLightKind
// has to stay above it, because globals in one source file are initialised in order of
// declaration.
const bool kRegistered = ov_register_library_kind(&kLightKind);

constexpr int kTextChars = 1024;  // at most 1023 characters of a stored text

WCHAR* dupe_or_empty(const WCHAR* text) { return ov_dupestring(text ? text : u""); }

// A null name, a failed search and an empty path all end as INVALID_HANDLE_VALUE, so callers have
// one value to test. With OPEN_EXISTING a missing library is not created.
HANDLE open_found(const WCHAR* library, DWORD access, DWORD share) {
  WCHAR path[MAX_PATH] = {};
  if (!library || !ov_libfile_search_ex(library, u".llib", ov_libfile_take_first, path, 1) || !path[0])
    return INVALID_HANDLE_VALUE;
  return ov_lightfile_open(path, access, share, OPEN_EXISTING);
}

// Packing copies each record and frees what it read, distribution included.
int copy_light_record(HANDLE source, void* target, const WCHAR* key) {
  _OV3_LUMINAIRE* lum = ov_lightfile_read_record(source, key);
  if (!lum) return 1;  // a record without data is skipped
  int added = ov_lightfile_add_record(static_cast<HANDLE>(target), key, lum);
  // ov_free_luminaire releases the texts and the struct but not the distribution, so the
  // distribution goes first, while lum can still be read.
  ov_free_goniometry(lum->distribution);
  ov_free_luminaire(lum);
  return added > 0 ? 1 : 0;
}

}  // namespace

// ---- Radiosity-file buffers ---------------------------------------------------------------------

OV3_API int ov_radfile_append(HANDLE file, const void* data, int size) {
  if (size < 0) return 0;
  // The end of the file before the write is the offset handed back. 0 also stands for failure, so
  // callers that test the result need a file that already holds something, such as its header.
  DWORD end = SetFilePointer(file, 0, nullptr, FILE_END);
  // Offsets travel as int, so an end above 0x7FFFFFFF could not be returned and is refused before
  // anything is written.
  if (end == INVALID_SET_FILE_POINTER || end > 0x7FFFFFFFu) return 0;
  DWORD put = 0;
  if (size && (!WriteFile(file, data, DWORD(size), &put, nullptr) || put != DWORD(size))) return 0;
  return int(end);
}

OV3_API int ov_radfile_write_at(HANDLE file, int offset, const void* data, int size) {
  if (offset < 0 || size < 0) return 0;
  return write_block_at(file, DWORD(offset), static_cast<const BYTE*>(data), DWORD(size)) ? offset : 0;
}

OV3_API int ov_radfile_read_at(HANDLE file, int offset, void* buffer, int size) {
  if (size < 0) return 0;
  // A negative offset skips the seek and reads from where the file pointer stands;
  // ov_read_goniometry passes -1 to go on after its header.
  if (offset >= 0 && SetFilePointer(file, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  DWORD got = 0;
  // A short read counts as failure, although the buffer may then be partly filled.
  return ReadFile(file, buffer, DWORD(size), &got, nullptr) && got == DWORD(size) ? 1 : 0;
}

// ---- Distributions -----------------------------------------------------------------------------

OV3_API DWORD ov_write_goniometry(HANDLE file, const _OV3_GONIOMETRY* g) {
  // The counts are checked before they size the block, so a negative or oversized table writes
  // nothing and gives 0, the value that also means "no distribution" in a luminaire block.
  if (!g || g->vertical_count < 0 || g->horizontal_count < 0 || g->vertical_count > OV3_GONIOMETRY_MAX_ANGLES ||
      g->horizontal_count > OV3_GONIOMETRY_MAX_ANGLES)
    return 0;
  const uint64_t bytes = ov_goniometry_block_bytes(g->vertical_count, g->horizontal_count);
  if (bytes > 0x7FFFFFFF) return 0;
  std::vector<BYTE> block(bytes);
  // Appending the zeroed block reserves the space and yields its offset; the packed table then
  // overwrites the same bytes.
  int at = ov_radfile_append(file, block.data(), int(bytes));
  if (!at) return 0;
  ov_put_goniometry_block(block.data(), g);
  return ov_radfile_write_at(file, at, block.data(), int(bytes)) ? DWORD(at) : 0;
}

OV3_API _OV3_GONIOMETRY* ov_read_goniometry(HANDLE file, DWORD offset) {
  BYTE head[24];
  if (!read_block(file, offset, head, sizeof(head))) return nullptr;
  // Bytes 0 to 11 of the header hold three floats, followed by the two counts at 12 and 16 and the
  // symmetry at 20.
  const int32_t v = int32_t(ov_le32(head + 12)), h = int32_t(ov_le32(head + 16));
  if (v < 0 || h < 0 || v > OV3_GONIOMETRY_MAX_ANGLES || h > OV3_GONIOMETRY_MAX_ANGLES) return nullptr;
  // The counts must describe a block that lies inside the file before they size anything.
  const uint64_t bytes = 24 + 4ull * (uint64_t(v) + uint64_t(v + 1) * uint64_t(h));
  // The block is the 24-byte header, v vertical angles, h horizontal angles and h rows of v
  // values. With v = 19 and h = 1 that is 24 + 4 * (19 + 20 * 1) = 180 bytes.
  if (uint64_t(offset) + bytes > file_length(file)) return nullptr;
  std::vector<BYTE> block(bytes - 24);
  // Offset -1 relies on the file pointer standing just after the 24 header bytes read above.
  if (!block.empty() && !ov_radfile_read_at(file, -1, block.data(), int(block.size()))) return nullptr;
  _OV3_GONIOMETRY* g = ov_new_goniometry();
  if (!g) return nullptr;
  g->lumens = get_f32(head);
  g->max_candela = get_f32(head + 4);
  g->lumens_per_max_cd = get_f32(head + 8);
  g->vertical_count = v;
  g->horizontal_count = h;
  g->symmetry = int32_t(ov_le32(head + 20));
  // A zero count still allocates one element, so a null pointer here means only that memory ran
  // out.
  g->vertical_angles = static_cast<float*>(ov_calloc(v ? v : 1, sizeof(float)));
  g->horizontal_angles = static_cast<float*>(ov_calloc(h ? h : 1, sizeof(float)));
  g->rows = static_cast<float**>(ov_calloc(h ? h : 1, sizeof(float*)));
  bool ok = g->vertical_angles && g->horizontal_angles && g->rows;
  const BYTE* p = block.data();
  // One cursor p runs through all the loops, so their order is the stored order: vertical angles,
  // horizontal angles, then the rows one after another.
  for (int i = 0; ok && i < v; ++i, p += 4) g->vertical_angles[i] = get_f32(p);
  for (int j = 0; ok && j < h; ++j, p += 4) g->horizontal_angles[j] = get_f32(p);
  for (int j = 0; ok && j < h; ++j) {
    ok = (g->rows[j] = static_cast<float*>(ov_calloc(v ? v : 1, sizeof(float)))) != nullptr;
    for (int i = 0; ok && i < v; ++i, p += 4) g->rows[j][i] = get_f32(p);
  }
  if (!ok) {
    ov_free_goniometry(g);
    return nullptr;
  }
  return g;
}

// ---- Luminaire records --------------------------------------------------------------------------

OV3_API int ov_write_luminaire_record(HANDLE file, DWORD record, void* user) {
  auto* lum = static_cast<_OV3_LUMINAIRE*>(user);
  BYTE block[OV3_LUMINAIRE_BLOCK] = {};
  ov_put_le32(block, DWORD(lum->flags));
  put_f32(block + 20, lum->scale);
  put_f32(block + 24, lum->factors[0]);
  put_f32(block + 28, lum->factors[1]);
  block[32] = BYTE(lum->kind);
  block[33] = BYTE(lum->second_kind);
  for (int i = 0; i < 3; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &lum->light_offset[i], 8);
    // Each double is stored as its low 32 bits followed by its high 32 bits, so the three offsets
    // fill bytes 40 to 63.
    ov_put_le32(block + 40 + 8 * i, DWORD(bits));
    ov_put_le32(block + 44 + 8 * i, DWORD(bits >> 32));
  }
  put_f32(block + 64, lum->sizes[0]);
  put_f32(block + 68, lum->sizes[1]);
  put_f32(block + 72, lum->color_temperature);
  // The block goes in first with its text and distribution offsets still 0, because those offsets
  // are known only once the later pieces are written and are then patched in.
  DWORD at = ov_file_add_chunk(file, OV_CHUNK_DATA, block, 0, sizeof(block));
  if (!at) return 0;
  const WCHAR* texts[4] = {lum->model, lum->image, lum->material, lum->material_library};
  for (int i = 0; i < 4; ++i) {
    // A null or empty text keeps offset 0, which the reader turns into an empty string.
    if (!texts[i] || !texts[i][0]) continue;
    DWORD text = ov_file_add_string(file, texts[i]);
    // The four text offsets sit at bytes 4, 8, 12 and 16 of the block; the material, i = 2, is
    // patched at at + 12.
    if (!text || !patch_dword(file, at + 4 + 4 * i, text)) return 0;
  }
  // A "G" fixture without a distribution is stored without one (offset 0).
  if (lum->kind == 'G' && lum->distribution) {
    DWORD distribution = ov_write_goniometry(file, lum->distribution);
    if (!distribution || !patch_dword(file, at + 76, distribution)) return 0;
  }
  // The record is pointed at its data last, so an earlier failure leaves it without a link to a
  // half-written block.
  return patch_dword(file, record + 12, at) ? 1 : 0;
}

OV3_API void* ov_read_luminaire_record(HANDLE file, DWORD data_offset) {
  BYTE block[OV3_LUMINAIRE_BLOCK];
  if (!read_block(file, data_offset, block, sizeof(block))) return nullptr;
  auto* lum = static_cast<_OV3_LUMINAIRE*>(ov_calloc(1, sizeof(_OV3_LUMINAIRE)));
  if (!lum) return nullptr;
  // The order must match the texts array in ov_write_luminaire_record, since a text is known only
  // by its index.
  WCHAR** texts[4] = {&lum->model, &lum->image, &lum->material, &lum->material_library};
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    WCHAR text[kTextChars] = {};
    DWORD offset = ov_le32(block + 4 + 4 * i);
    // The last character of the zeroed buffer is never read into, so the text stays terminated. A
    // failure does not leave the loop; ok is tested once all four texts have been handled.
    if (offset && !read_text(file, offset, text, 2 * (kTextChars - 1))) ok = false;
    *texts[i] = dupe_or_empty(text);
    if (!*texts[i]) ok = false;
  }
  // A stored "D" is shorthand for the default material, and below for the default library. The
  // comparison waits for ok because a failed duplication leaves a null pointer.
  if (ok && u16cmp(lum->material, u"D") == 0) {
    ov_free(lum->material);
    ok = (lum->material = ov_dupestring(u"Solid Colors\\Whites\\Pure\\Glossy")) != nullptr;
  }
  if (ok && u16cmp(lum->material_library, u"D") == 0) {
    ov_free(lum->material_library);
    ok = (lum->material_library = ov_dupestring(u"ORVISTA")) != nullptr;
  }
  lum->flags = int32_t(ov_le32(block));
  lum->scale = get_f32(block + 20);
  lum->factors[0] = get_f32(block + 24);
  lum->factors[1] = get_f32(block + 28);
  // Zero in the scale, a factor or the colour temperature is read as "not set" and replaced: 1 for
  // the first two, 5000 for the temperature.
  if (lum->scale == 0.0f) lum->scale = 1.0f;
  for (float& f : lum->factors)
    if (f == 0.0f) f = 1.0f;
  lum->kind = char(block[32]);
  lum->second_kind = char(block[33]);
  for (int i = 0; i < 3; ++i) {
    uint64_t bits = uint64_t(ov_le32(block + 40 + 8 * i)) | (uint64_t(ov_le32(block + 44 + 8 * i)) << 32);
    std::memcpy(&lum->light_offset[i], &bits, 8);
  }
  lum->sizes[0] = get_f32(block + 64);
  lum->sizes[1] = get_f32(block + 68);
  lum->color_temperature = get_f32(block + 72);
  if (lum->color_temperature == 0.0f) lum->color_temperature = 5000.0f;
  // Other kinds ignore the distribution offset, and a "G" fixture with offset 0 loads without a
  // table. A table that is named but cannot be read fails the whole record.
  if (ok && lum->kind == 'G' && ov_le32(block + 76)) {
    lum->distribution = ov_read_goniometry(file, ov_le32(block + 76));
    ok = lum->distribution != nullptr;
  }
  if (!ok) {
    ov_free_goniometry(lum->distribution);
    ov_free_luminaire(lum);
    return nullptr;
  }
  return lum;
}

OV3_API HANDLE ov_lightfile_open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition) {
  (void)kRegistered;
  HANDLE file = ov_libfile_open(path, access, share, disposition);
  // Only an empty file opened for writing gets a header, so existing libraries keep their
  // contents.
  if (file != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) && file_length(file) == 0)
    ov_file_write_header(file, u"LIGHTING");
  return file;
}

OV3_API int ov_lightfile_add_record(HANDLE file, const WCHAR* key, _OV3_LUMINAIRE* luminaire) {
  if (!luminaire) return -1;
  DWORD record = ov_file_insert_record(file, key, ov_write_luminaire_record, luminaire);
  return record ? int(record) : -1;
}

// The caller owns the result and must free its distribution and the luminaire separately, as
// copy_light_record does.
OV3_API _OV3_LUMINAIRE* ov_lightfile_read_record(HANDLE file, const WCHAR* key) {
  return static_cast<_OV3_LUMINAIRE*>(ov_file_read_record(file, key, ov_read_luminaire_record));
}

OV3_API HANDLE ov_lightlib_open(const WCHAR* library) { return open_found(library, GENERIC_READ, FILE_SHARE_READ); }

OV3_API HANDLE ov_lightlib_open_write(const WCHAR* library) {
  return open_found(library, GENERIC_READ | GENERIC_WRITE, 0);
}

OV3_API _OV3_LUMINAIRE* ov_lightfile_read_lum(const WCHAR* library, const WCHAR* key) {
  HANDLE file = ov_lightlib_open(library);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  _OV3_LUMINAIRE* lum = ov_lightfile_read_record(file, key);
  CloseHandle(file);
  return lum;
}

OV3_API _OV3_LUMINAIRE* ov_load_luminaire_from_library(const WCHAR* key, const WCHAR* library) {
  return ov_lightfile_read_lum(library, key);
}

// Gives the record's offset on success, 0 when the library cannot be opened and -1 when the record
// cannot be added, so success is a value above 0.
OV3_API int ov_save_luminaire(const WCHAR* key, const WCHAR* library, _OV3_LUMINAIRE* luminaire) {
  HANDLE file = ov_lightlib_open_write(library);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int record = ov_lightfile_add_record(file, key, luminaire);
  CloseHandle(file);
  return record;
}

OV3_API int ov_pack_lightlib(HWND window, const WCHAR* path) {
  return ov_libfile_pack(path, u"LIGHTING", copy_light_record, window);
}

OV3_API int ov_free_luminaire(_OV3_LUMINAIRE* lum) {
  if (!lum) return 1;
  ov_free(lum->model);
  ov_free(lum->image);
  ov_free(lum->material);
  ov_free(lum->material_library);
  ov_free(lum);
  return 1;
}

// The luminaire is read into memory and written again under the new key, so its texts and
// distribution get fresh offsets in the target file.
OV3_API int ov_translate_light_record(HANDLE source, HANDLE target, const WCHAR* old_key, const WCHAR* new_key) {
  _OV3_LUMINAIRE* lum = ov_lightfile_read_record(source, old_key);
  if (!lum) return 0;
  int added = ov_lightfile_add_record(target, new_key, lum);
  ov_free_goniometry(lum->distribution);
  ov_free_luminaire(lum);
  return added > 0 ? 1 : 0;
}
