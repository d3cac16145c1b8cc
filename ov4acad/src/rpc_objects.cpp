// Image-based content objects in the drawing: their keys and parameter block, placing and editing
// them, their symbol block, and what model loading makes of them (a render mesh from the vendor for
// content above version 4, else a view-dependent plane).
#include "ov4acad/rpc_objects.h"
#include "ov4acad/insert_objects.h"

#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/matrix.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/memory.h"
#include "ov3/rpc_content.h"
#include "ov3/vdplane.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/translate.h"
#include "keyed_values.h"
#include "resbuf_util.h"

#include "acdocman.h"
#include "aced.h"
#include "acdbads.h"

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

const WCHAR kBlockKey[] = u"OV3_RPC3_INFO";
// Metres in an inch. The code takes content sizes as inches: times this and the document's inverse
// scale they become drawing units, and kInch over the scale is the factor handed to the content
// editor.
constexpr double kInch = 0.0254;
// The vendor takes the eye point in its own units.
constexpr double kEyeUnits = 48.685491723466406;

// Group codes of the values kept with the insert. Saved drawings hold these numbers, so changing
// one cuts existing objects off from their values.
enum Key {
  kMarker = 8000, kKind = 8001, kVersion = 8002, kFile = 8005, kLocation = 8010, kWidth = 8011, kHeight = 8012,
  kPivot = 8013, kXAxis = 8020, kZAxis = 8021, kFrame = 8030, kFrameOffset = 8031, kFrameRate = 8032,
};



// The content file's information; false when the bridge cannot read it.
bool file_info(const WCHAR* file, _OV3_RPCINFO& info) {
  // The bridge fills plain 32-bit words, which are then copied over the struct; the size check
  // stops the build if the two layouts drift apart. On failure info stays untouched, so callers
  // must test the result before reading it.
  int32_t words[OV3_RPC_INFO_WORDS] = {};
  if (!ov_rpc_get_info(file, words)) return false;
  static_assert(sizeof words == sizeof info);
  std::memcpy(&info, words, sizeof info);
  return true;
}

// The arguments of write_keys. The pointers are borrowed and need to last only for that call.
// Callers fill it by position, so a new or moved field means changing each of the braced lists.
struct Keys {
  int version;
  const WCHAR* file;
  const double* location;
  double width, height, pivot;
  const double* x_axis;
  const double* z_axis;
  int frame, frame_offset;
  double frame_rate;
};
// Placing and storing both go through here, while ac_edit_picked_rpc sets only the few values it
// can change. In DXF extended data a 1011 point moves, scales and turns with its entity, but a
// 1013 direction only turns or mirrors. That keeps the location and the axes in step when the user
// moves or rotates the insert.
void write_keys(resbuf* chain, const Keys& k) {
  set_int(kMarker, chain, 0);
  set_int(kKind, chain, 1);
  set_int(kVersion, chain, k.version);
  set_point(kLocation, chain, k.location, 1011);
  set_real(kWidth, chain, k.width);
  set_real(kHeight, chain, k.height);
  ac_xd_set_string(kFile, chain, k.file);
  set_real(kPivot, chain, k.pivot);
  set_point(kXAxis, chain, k.x_axis, 1013);
  set_point(kZAxis, chain, k.z_axis, 1013);
  set_int(kFrame, chain, k.frame);
  set_int(kFrameOffset, chain, k.frame_offset);
  set_real(kFrameRate, chain, k.frame_rate);
}

// Group -1 holds the entity name. A list read from the drawing has it, but a list built for a new
// entity does not, so a parameter block can be reached only once the object exists.
bool chain_entity(resbuf* chain, ads_name out) {
  const resbuf* r = ov4::ac_rb_assoc(chain, -1);
  if (!r) return false;
  ads_name_set(r->resval.rlname, out);
  return true;
}

// Consumes the list whether or not the entity is made; callers must not touch it afterwards. The
// raw result is returned because ENDBLK can answer RTKWORD, which is also a success.
int make(resbuf* list) {
  const int r = acdbEntMake(list);
  acutRelRb(list);
  return r;
}

int line(const double a[3], const double b[3], int colour) {
  return make(acutBuildList(RTDXF0, u"LINE", 62, colour, 10, a, 11, b, RTNONE));
}

// The insert made last: keys set on its list, made, tagged as a view-dependent plane.
int make_insert(const char* block, const double at[3], const double z[3], double rotation, const Keys& k) {
  const std::u16string name = utf8_to_utf16(block);
  // The angle goes in as radians, which is what acdbEntMake expects for group 50 and what atan2
  // gives in ac_insert_rpc.
  resbuf* list = acutBuildList(RTDXF0, u"INSERT", 2, name.c_str(), 8, u"0", 10, at, 210, z, 50, rotation, RTNONE);
  write_keys(list, k);
  if (make(list) != RTNORM) return 0;
  ads_name ent;
  // The new insert is found as the last entity of the drawing, so nothing may be appended between
  // making it and this call.
  acdbEntLast(ent);
  ac_tag_view_dependent(ent);
  return 1;
}

// The content dialog for files up to version 4 is the core's; a core built without its dialogs
// lacks it, and the program may bring its own. Neither: Cancel, as a non-interactive run answers.
typedef int (*EditRpcFn)(HWND, _OV3_DOCUMENT*, WCHAR*, double*, double*);
int edit_rpc(HWND parent, WCHAR* file, double* width, double* height) {
  FARPROC f = nullptr;
  // GetModuleHandleW neither loads the core nor takes a reference to it, so there is nothing to
  // release here.
  if (HMODULE core = GetModuleHandleW(u"ov3core.dll")) f = GetProcAddress(core, "ov_edit_rpc");
  if (!f) f = GetProcAddress(GetModuleHandleW(nullptr), "ov_edit_rpc");
  auto edit = reinterpret_cast<EditRpcFn>(reinterpret_cast<void*>(f));
  return edit ? edit(parent, host_get_current_doc(), file, width, height) : 0;
}

// Applies the upper 3x3 of a row-major matrix and leaves out the translation in m[3], m[7] and
// m[11], as a direction needs. With rows (0,-1,0) and (1,0,0), the vector (1,0,0) becomes (0,1,0).
// The result is built in r first, so v and out may be the same array.
void apply_vector(const double m[16], const double v[3], double out[3]) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2];
  std::memcpy(out, r, sizeof r);
}

}  // namespace

// ---- Record ----------------------------------------------------------------------------------------

int ac_get_rpc(resbuf* chain, ac_rpc_record* r) {
  // A chain that is not such an object returns 0 with the record untouched. Otherwise each missing
  // key takes the default named in its call, so an incomplete object still gives a usable record.
  if (!chain || !r || !ac_is_rpc(chain)) return 0;
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
  ac_xd_get_string(kFile, chain, r->file, 260);
  int v = 0;
  ac_xd_get_int(kFrame, chain, &v, -1);
  r->frame = v;
  ac_xd_get_int(kFrameOffset, chain, &v, 0);
  r->frame_offset = v;
  ac_xd_get_real(kFrameRate, chain, &r->frame_rate, 1);
  ac_xd_get_point(kLocation, chain, r->location, o);
  r->pivot[1] = r->pivot[2] = 0;
  ac_xd_get_real(kPivot, chain, &r->pivot[0], 0);
  ac_xd_get_real(kWidth, chain, &r->width, 1);
  ac_xd_get_real(kHeight, chain, &r->height, 1);
  ac_xd_get_point(kZAxis, chain, r->z_axis, z);
  ac_xd_get_point(kXAxis, chain, r->x_axis, x);
  ac_xd_get_int(kVersion, chain, &v, 4);
  r->version = v;
  r->length = 0;
  // The pointer is overwritten, not freed, so a record used again must have given up its old block
  // first. The new block comes from ov_malloc and belongs to the caller. It stays null with length
  // 0 when there is no entity name, no stored data or no memory, and the call still returns 1.
  r->block = nullptr;
  ads_name ent;
  if (chain_entity(chain, ent)) {
    // With a null buffer the call only gives the size; the second call fills the buffer.
    const int32_t n = ac_read_binary_data_from_entity(ent, kBlockKey, nullptr);
    if (n > 0 && (r->block = ov_malloc(n)) != nullptr) {
      ac_read_binary_data_from_entity(ent, kBlockKey, r->block);
      r->length = n;
    }
  }
  return 1;
}

int ac_store_rpc(resbuf* chain, const ac_rpc_record* r) {
  if (!chain || !r) return 0;
  write_keys(chain, {r->version, r->file, r->location, r->width, r->height, r->pivot[0], r->x_axis, r->z_axis, r->frame,
                     r->frame_offset, r->frame_rate});
  acdbEntMod(chain);
  ads_name ent;
  // A record without a block leaves the block already stored with the entity as it is. The chain
  // stays with the caller.
  if (r->block && r->length > 0 && chain_entity(chain, ent))
    ac_write_binary_data_to_entity(ent, kBlockKey, r->length, r->block);
  return 1;
}

// ---- Symbol ----------------------------------------------------------------------------------------

int ac_draw_rpc_preview(const _OV3_RPCPREVIEWMESH* mesh) {
  if (!mesh || !mesh->vertices || !mesh->faces) return 0;
  const int nv = mesh->vertex_count;
  // A face: three vertex indices, then a flag for each of its edges (1: drawn). An index outside
  // the vertices ends the drawing.
  int drawn = 0;
  for (int f = 0; f < mesh->face_count; ++f) {
    const int32_t* face = mesh->faces + 6 * size_t(f);
    // All three indices are tested before any edge of the face is drawn, so a bad face adds
    // nothing.
    for (int k = 0; k < 3; ++k)
      if (face[k] < 0 || face[k] >= nv) return drawn;
    for (int k = 0; k < 3; ++k)
      if (face[3 + k] == 1) {
        // Edge k runs from corner k to the next, and the remainder closes the triangle: the face
        // 4, 7, 9 with flags 1, 0, 1 draws 4 to 7 and 9 to 4.
        line(mesh->vertices + 3 * size_t(face[k]), mesh->vertices + 3 * size_t(face[(k + 1) % 3]), 3);
        ++drawn;
      }
  }
  return drawn;
}

// The caller owns the result and frees it with ac_mesh_free. A null or empty source gives a mesh
// without vertices or faces, so null means only that the mesh could not be allocated.
ac_face_mesh* ac_rpc_face_mesh(const _OV3_RPCPREVIEWMESH* mesh, double to_model, const double transform[16]) {
  const int nv = mesh && mesh->vertices && mesh->vertex_count > 0 ? mesh->vertex_count : 0;
  ac_face_mesh* m = ac_mesh_new(nv);
  if (!m) return nullptr;
  for (int i = 0; i < nv; ++i) {
    const double* v = mesh->vertices + 3 * size_t(i);
    // Scaling comes before the transform, so the transform's translation is not scaled too. With
    // to_model 25.4, a coordinate of 10 enters it as 254.
    const double p[3] = {v[0] * to_model, v[1] * to_model, v[2] * to_model};
    double w[3];
    ac_transform_point(transform, p, w);
    ac_mesh_set_vertex(m->vertices, i, w, m->min, m->max);
  }
  // The vendor's indices are trusted no further than its vertices reach: a triangle naming a vertex
  // that is not there is left out.
  int32_t kept = 0;
  for (int f = 0; mesh && mesh->faces && f < mesh->face_count; ++f) {
    const int32_t* face = mesh->faces + 6 * size_t(f);
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && face[k] >= 0 && face[k] < nv;
    if (!inside) continue;
    ac_mesh_group* g = ac_mesh_add_group(&m->groups);
    // When a group or face cannot be added, the mesh keeps the triangles it has so far, and kept
    // counts only those that were completed.
    if (!g || !ac_mesh_add_face(g, 3, face)) break;
    ++kept;
  }
  m->extra_flags = 0x3;
  m->extra_value = kept;
  return m;
}

// The name buffer must hold 512 bytes; it is an empty string whenever the result is 0.
int ac_make_rpc_symbol_block(const WCHAR* file, double width, double height, double pivot, char* name) {
  name[0] = 0;
  const double u = doc_inverse_scale();
  _OV3_RPCPREVIEWMESH* mesh = ov_rpc_get_preview_mesh(file, width, height, doc_scale());
  const double o[3] = {0, 0, 0};
  // A block named *U with flag 1 is anonymous: CAD chooses the final name. Entities made from here
  // until ENDBLK go into the block, not the drawing.
  make(acutBuildList(RTDXF0, u"BLOCK", 2, u"*U", 70, 1, 10, o, RTNONE));
  const double top[3] = {0, 0, height};
  line(o, top, 1);
  // The block origin is the pivot point, and callers shift the insert by pivot times width to
  // match. With width 2 and pivot 0.25 the outline runs from -1.5 to 0.5; an unrotated insert
  // shifted by 0.5 then spans -1 to 1 around the location. Changing one side alone moves the
  // symbol off its object.
  const double x0 = -(width / 2 + width * pivot);
  const double outline[5][3] = {{x0, 0, 0}, {x0, 0, height}, {x0 + width, 0, height}, {x0 + width, 0, 0}, {x0, 0, 0}};
  // Colour 0 means by block, so the outline takes the colour of the insert.
  for (int i = 0; i < 4; ++i) line(outline[i], outline[i + 1], 0);
  const double mark[3] = {0, -u / 2, 0};
  line(o, mark, 3);
  // A null mesh draws nothing here, so the symbol then consists of the outline and its two marks.
  ac_draw_rpc_preview(mesh);
  const int st = make(acutBuildList(RTDXF0, u"ENDBLK", RTNONE));
  if (mesh) ov_rpc_destroy_preview_mesh(mesh);
  WCHAR wide[512] = u"";
  // After ENDBLK the name CAD chose is waiting as the input string, so nothing that asks for user
  // input may come between the two calls.
  if ((st != RTKWORD && st != RTNORM) || acedGetInput(wide, 512) != RTNORM) return 0;
  const std::string utf8 = utf16_to_utf8(wide);
  if (utf8.empty() || utf8.size() > 511) return 0;
  std::memcpy(name, utf8.c_str(), utf8.size() + 1);
  return 1;
}

// ---- Placing and editing ---------------------------------------------------------------------------

int ac_insert_rpc(const WCHAR* file, const double location[3], double width, double height, const double z_axis[3],
                  const double x_axis[3]) {
  _OV3_RPCINFO info;
  if (!file || !file_info(file, info)) return 0;
  const double pivot = info.pivot_offset;
  // Only the insert is shifted by the pivot; the location key keeps the point the caller gave.
  const double at[3] = {location[0] + pivot * width, location[1], location[2]};
  char block[512];
  if (!ac_make_rpc_symbol_block(file, width, height, pivot, block)) return 0;
  double x0[3], y0[3];
  // The rotation is the signed angle of x_axis measured in the plane across z_axis, from the axis
  // ov_make_axes picks as x. An x_axis equal to y0 gives atan2(1, 0), a quarter turn.
  ov_make_axes(z_axis, x0, y0, 0.0001);
  const double rotation = std::atan2(x_axis[0] * y0[0] + x_axis[1] * y0[1] + x_axis[2] * y0[2],
                                     x_axis[0] * x0[0] + x_axis[1] * x0[1] + x_axis[2] * x0[2]);
  return make_insert(block, at, z_axis, rotation,
                     {info.file_version, file, location, width, height, pivot, x_axis, z_axis, -1, 0, 1.0});
}

// The file, the point and the dialog all come before the first change to the drawing, so
// cancelling any of them leaves nothing behind.
int ac_place_rpc(void) {
  HWND window = adsw_acadMainWnd();
  WCHAR file[260] = u"";
  _OV3_RPCINFO info;
  if (!ov_get_rpc_filename(window, file) || !file_info(file, info)) return 0;
  const double u = doc_inverse_scale();
  // With 1000 drawing units to the metre, a content width of 72 becomes 72 * 0.0254 * 1000 =
  // 1828.8.
  double width = info.width * kInch * u, height = info.height * kInch * u;
  double picked[3];
  if (acedGetPoint(nullptr, u"\n^Point: ", picked) != RTNORM) return 0;
  void* block = nullptr;
  int length = 0;
  if (info.file_version > 4) {
    if (ov_rpc3_edit(window, 0, file, kInch / doc_scale(), nullptr, 0, &block, &length) <= 0) {
      ov_free(block);
      return 0;
    }
  } else if (!edit_rpc(window, file, &width, &height)) {
    return 0;
  }
  double world[3];
  // acedGetPoint answers in the user's coordinate system, while the keys and the insert take world
  // coordinates.
  ac_ucs_to_wcs_point(picked, world);
  const double pivot = info.pivot_offset;
  const double at[3] = {world[0] + pivot * width, world[1], world[2]};
  char name[512];
  const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
  if (!ac_make_rpc_symbol_block(file, width, height, pivot, name) ||
      !make_insert(name, at, z, 0.0, {info.file_version, file, world, width, height, pivot, x, z, -1, 0, 1.0})) {
    ov_free(block);
    return 0;
  }
  ads_name ent;
  acdbEntLast(ent);
  // The parameter block is attached to an entity, so it can be written only once the insert
  // exists.
  if (block && length > 0) ac_write_binary_data_to_entity(ent, kBlockKey, length, block);
  ov_free(block);
  resbuf from{}, to{};
  from.restype = to.restype = RTSHORT;
  from.resval.rint = 0;
  to.resval.rint = 1;
  double user[3];
  // Back from world (0) to user coordinates (1), because acedCommand reads points in the current
  // user system.
  acedTrans(at, &from, &to, 0, user);
  // The backslash pauses the command for the user, who turns the new object about its insertion
  // point.
  acedCommand(RTSTR, u"_.ROTATE", RTENAME, ent, RTSTR, u"", RT3DPOINT, user, RTSTR, u"\\", RTNONE);
  return 1;
}

int ac_edit_picked_rpc(void) {
  ads_name ent;
  resbuf* chain = nullptr;
  for (;;) {
    double pick[3];
    // Asks again after an entity without the content key; any answer that is not a picked entity
    // ends the edit with nothing changed.
    if (acedEntSel(u"\n^Select RPC Object\n", ent, pick) != RTNORM) return 0;
    chain = acdbEntGetX(ent, RegappRb());
    if (chain && ac_has_content_key(chain)) break;
    acutRelRb(chain);
  }
  HWND window = adsw_acadMainWnd();
  WCHAR file[260] = u"";
  ac_xd_get_string(kFile, chain, file, 260);
  _OV3_RPCINFO info;
  double width = 1, height = 1;
  ac_xd_get_real(kWidth, chain, &width, 1);
  ac_xd_get_real(kHeight, chain, &height, 1);
  void* block = nullptr;
  int length = 0;
  bool ok = file_info(file, info);
  if (ok && info.file_version > 4) {
    const int32_t n = ac_read_binary_data_from_entity(ent, kBlockKey, nullptr);
    void* old = n > 0 ? ov_malloc(n) : nullptr;
    if (old) ac_read_binary_data_from_entity(ent, kBlockKey, old);
    // This dialog is not given the width and height, so for such content the sizes read above are
    // written back as they were. The old block is only input and is freed here; the edited one
    // comes back separately.
    ok = ov_rpc3_edit(window, 0, file, kInch / doc_scale(), old, old ? n : 0, &block, &length) > 0;
    ov_free(old);
  } else if (ok) {
    ok = edit_rpc(window, file, &width, &height) != 0;
  }
  char name[512];
  // The information is read again because the dialog may have put another file name into the
  // buffer, and the pivot has to belong to that file.
  ok = ok && file_info(file, info) && ac_make_rpc_symbol_block(file, width, height, info.pivot_offset, name);
  if (ok) {
    const std::u16string wide = utf8_to_utf16(name);
    // Editing draws a new symbol block and points the existing insert at it through group 2, so
    // the entity keeps its identity, position and rotation.
    resbuf* item = acutBuildList(2, wide.c_str(), RTNONE);
    // On success the item has been consumed; only on 0 is it still ours to release.
    if (!ov4::ac_rb_replace(chain, item)) acutRelRb(item);
    set_real(kWidth, chain, width);
    set_real(kHeight, chain, height);
    ac_xd_set_string(kFile, chain, file);
    set_real(kPivot, chain, info.pivot_offset);
    ok = acdbEntMod(chain) == RTNORM;
    if (ok && block && length > 0) ac_write_binary_data_to_entity(ent, kBlockKey, length, block);
  }
  // Success and failure both end here, so the edited block and the chain are released on either
  // path.
  ov_free(block);
  acutRelRb(chain);
  return ok ? 1 : 0;
}

// ---- Rendering -------------------------------------------------------------------------------------

int ac_rpc_to_render(resbuf* chain, ac_translate_ctx* parent, ac_translate_ctx* own) {
  // 0 means the object was not handled. 1 means it was, even when the vendor gave no mesh and
  // nothing was added.
  if (!chain || !parent || !own) return 0;
  // The scene export's viewer has no content objects.
  if (ac_light_numbering_on()) return 0;
  _OV3_DOCUMENT* doc = parent->document;
  const double s = doc && doc->scale > 0 ? doc->scale : 1.0;
  const double o[3] = {0, 0, 0}, xd[3] = {1, 0, 0}, zd[3] = {0, 0, 1};
  double stored[3], location[3], x[3], z[3], width = 1, height = 1, pivot = 0;
  ac_xd_get_point(kLocation, chain, stored, o);
  ac_transform_point(parent->transform, stored, location);
  ac_xd_get_real(kWidth, chain, &width, 1);
  ac_xd_get_real(kHeight, chain, &height, 1);
  // The sizes are plain numbers that no transform reaches, so the document scale is applied by
  // hand: 1800 at scale 0.001 becomes 1.8.
  width *= s;
  height *= s;
  ac_xd_get_real(kPivot, chain, &pivot, 0);
  ac_xd_get_point(kXAxis, chain, x, xd);
  ac_xd_get_point(kZAxis, chain, z, zd);
  apply_vector(parent->rotation, x, x);
  apply_vector(parent->rotation, z, z);
  // The cross product of x and z: for the default axes it is (0, -1, 0), the side on which the
  // symbol block draws its short mark.
  const double normal[3] = {x[1] * z[2] - x[2] * z[1], x[2] * z[0] - x[0] * z[2], x[0] * z[1] - x[1] * z[0]};
  int kind = 1, version = 4;
  ac_xd_get_int(kKind, chain, &kind, 1);
  ac_xd_get_int(kVersion, chain, &version, 4);
  WCHAR file[260] = u"";
  ac_xd_get_string(kFile, chain, file, 260);

  // A missing version reads as 4 and so takes the plane path below.
  if (kind == 1 && version > 4) {
    ads_name ent;
    void* block = nullptr;
    int32_t length = 0;
    if (chain_entity(chain, ent)) {
      const int32_t n = ac_read_binary_data_from_entity(ent, kBlockKey, nullptr);
      if (n > 0 && (block = ov_malloc(n)) != nullptr) {
        ac_read_binary_data_from_entity(ent, kBlockKey, block);
        length = n;
      }
    }
    // The eye of the render view in the object's own coordinates.
    double inverse[16], reciprocal = 0, smallest = 0, eye[3] = {0, 0, 0};
    // The vendor's mesh depends on where it is seen from, so the world eye point is brought back
    // through the object's own transform. Without a document the eye stays at the object's origin.
    InvertMatrix(own->transform, inverse, &reciprocal, &smallest);
    if (doc) ac_transform_point(inverse, doc->views[1].eye, eye);
    for (double& e : eye) e *= kEyeUnits;
    _OV3_RPCPREVIEWMESH* mesh = nullptr;
    ov_rpc_get_render_mesh(file, eye, &mesh, nullptr, block, length, doc ? doc->frame : 0);
    if (!mesh) {
      ov_free(block);
      return 1;
    }
    ac_face_mesh* m = ac_rpc_face_mesh(mesh, kInch / s, own->transform);
    if (m) {
      m->properties = parent->properties;
      // The content record, the file name and the block live only until this function returns, so
      // the callback must copy whatever it keeps.
      ac_mesh_content content{};
      content.file = file;
      content.block = block;
      content.length = length;
      std::memcpy(content.location, location, sizeof content.location);
      std::memcpy(content.transform, own->transform, sizeof content.transform);
      content.property_flags = 0x200;
      m->content = &content;
      if (parent->mesh_callback) parent->mesh_callback(m, parent);
      ac_mesh_free(m);
    }
    ov_rpc_destroy_render_mesh(mesh, nullptr);
    ov_free(block);
    return 1;
  }

  _OV3_OBJECT_PROPERTIES props{};
  ac_render_properties(parent->properties, parent, &props);
  _OV3_ENTITY e;
  ac_render_entity(parent, parent->properties.colour_index, &props, &e);
  // Row order is width axis, height axis, normal.
  const double axes[9] = {x[0], x[1], x[2], z[0], z[1], z[2], normal[0], normal[1], normal[2]};
  _OV3_VDPLANE_CONTENT content{};
  // Only kind 1 has a file and frame settings; for other kinds the plane is created with a null
  // content pointer.
  if (kind == 1) {
    lstrcpynW(content.file, file, 260);
    int v = -1;
    ac_xd_get_int(kFrame, chain, &v, -1);
    content.frame = v;
    ac_xd_get_int(kFrameOffset, chain, &v, 0);
    content.offset = v;
    ac_xd_get_real(kFrameRate, chain, &content.rate, 1);
  }
  ov_vdplane_create(doc, &e, kind, location, width, height, axes, pivot, kind == 1 ? &content : nullptr);
  return 1;
}
