// Meshes: the host's vertices and triangles become core primitives through a radiosity mesh or a
// y-mesh, whose method tables the toolkit copies once and patches so that the triangles' flags,
// material, property list and mapping answer from the owning mesh.
#include "ov3objects/mesh.h"

#include "core_pending.h"
#include "scratch_file.h"
#include "ov3/document.h"
#include "ov3/mapping.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/radiosity_file.h"
#include "ov3/radiosity_mesh.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <win32/files.h>
#include <win32/paths.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// A y-mesh's shared attribute record, with the link back to its internal mesh.
struct YAttr {
  // Must stay the first member: attr_ points at it, and owner_of_ymesh casts that same address
  // back to the whole record.
  _OV3_YMESH_ATTR attr;
  COv3YInternalMesh* mesh;
};

COv3Entity* owner_of_rmesh(_OV3_PRIM* prim) {
  // The primitive given is the head of a larger record, so the cast reaches its mesh, whose host
  // was set in the internal mesh's constructor.
  auto* mesh = reinterpret_cast<_OV3_RMESH_PRIM*>(prim)->mesh;
  return static_cast<COv3InternalMesh*>(mesh->host)->Owner();
}
COv3Entity* owner_of_ymesh(_OV3_PRIM* prim) {
  auto* attr = reinterpret_cast<YAttr*>(reinterpret_cast<_OV3_YFACE*>(prim)->attr);
  return attr->mesh->Owner();
}

template <COv3Entity* (*Owner)(_OV3_PRIM*)>
struct OwnerSlots {
  // These functions have the signatures of the core's table and no state of their own; the owner
  // is found afresh from the primitive on each call, so a change on the mesh shows on all its
  // triangles at once.
  static int get_flags(_OV3_PRIM* prim) { return Owner(prim)->PrimFlags(); }
  static _OV3_MATERIAL* get_material(_OV3_PRIM* prim) {
    COv3Material* material = Owner(prim)->GetMaterialAtRunTime();
    _OV3_MATERIAL* data = material ? material->Data() : nullptr;
    // Always yields a record for a mesh with no material or an empty one, as long as the default
    // material exists.
    return data ? data : ov3_default_material();
  }
  static _OV3_PRIM_ATTR* get_attr_list(_OV3_PRIM* prim) { return Owner(prim)->PropertyList(); }
  static int get_mapping(_OV3_PRIM* prim, _OV3_MAPPING* out) {
    // The mesh holds a handle, a pointer to the host's mapping pointer, so either level may be
    // null.
    COv3Mapping** handle = Owner(prim)->Mapping();
    _OV3_MAPPING* mapping = handle && *handle ? (*handle)->Data() : nullptr;
    // A record whose first integer is 0 counts as no mapping, and out is then left untouched.
    int first_word = 0;
    if (mapping) std::memcpy(&first_word, mapping, sizeof(first_word));
    if (!mapping || first_word == 0) return 0;
    ov_copy_mapping(out, mapping);
    return 1;
  }
  static int set_flags(_OV3_PRIM* prim, int value, int mode) {
    COv3Entity* owner = Owner(prim);
    const int flags = owner->PrimFlags();
    // Mode 0 replaces the flags, 1 sets bits, anything else clears them. With flags 5 and value 3
    // the results are 3, 7 and 4. The owner holds the flags, so a change made through one triangle
    // applies to the whole mesh.
    return owner->SetPrimFlags(mode == 0 ? value : mode == 1 ? (flags | value) : (flags & ~value));
  }
  static _OV3_PRIM_VFT patch(const _OV3_PRIM_VFT* core) {
    // Starts from a copy of the core's table, so the entries not replaced below keep the core's
    // behaviour and the core's own table is not altered.
    _OV3_PRIM_VFT table = *core;
    table.get_flags = get_flags;
    table.get_material = get_material;
    table.get_attr_list = get_attr_list;
    table.get_mapping = get_mapping;
    table.set_flags = set_flags;
    return table;
  }
};

const _OV3_PRIM_VFT* rmesh_table() {
  // Built on the first call and then kept for the life of the program, since primitives hold on to
  // its address.
  static const _OV3_PRIM_VFT table = OwnerSlots<owner_of_rmesh>::patch(rmesh_get_vft());
  return &table;
}
const _OV3_PRIM_VFT* ymesh_table() {
  static const _OV3_PRIM_VFT table = OwnerSlots<owner_of_ymesh>::patch(y_mesh_get_vft());
  return &table;
}

void grow_box(double* box, const float p[3]) {
  // The box keeps the three minima first and the three maxima after them. The two tests are
  // independent because the first point put into an inverted, empty box has to move both ends.
  for (int a = 0; a < 3; ++a) {
    if (p[a] < box[a]) box[a] = p[a];
    if (p[a] > box[a + 3]) box[a + 3] = p[a];
  }
}

// A fresh vertex table of `count` entries for the mesh being built: 1, or -2 when it could not be had.
int new_vertex_table(COv3MeshScratch* scratch, int count, size_t entry_size) {
  // Any earlier table is dropped first. If the allocation fails the count becomes 0, so SetVertex
  // then refuses every index instead of writing through a null table.
  ov_free(scratch->table);
  scratch->table = ov_calloc(count, entry_size);
  scratch->count = scratch->table ? count : 0;
  return scratch->table ? 1 : -2;
}

// Corners must name vertices of this mesh; anything else would read outside the table.
template <class Entry>
bool corners_in_table(const COv3MeshScratch* scratch, const int corners[3]) {
  const auto* table = static_cast<const Entry*>(scratch->table);
  // An index within range is not enough: its entry stays null until a vertex has been added there.
  for (int k = 0; k < 3; ++k)
    if (corners[k] < 0 || corners[k] >= scratch->count || !table[corners[k]].vertex) return false;
  return true;
}

// The vertex takes the values given (a normal or coordinates left out keep what it had) and the
// document's box grows to hold it.
template <class Vertex>
void store_vertex(Vertex* v, double* box, const float position[3], const float* normal, const float* uv0,
                  const float* uv1) {
  std::memcpy(v->position, position, sizeof(v->position));
  // The box only ever grows. Replacing a vertex does not take its earlier position out again, and
  // a vertex counts even if no face uses it.
  grow_box(box, position);
  if (normal) std::memcpy(v->normal, normal, sizeof(v->normal));
  if (uv0) ov_prim_float_to_uv(uv0, v->uv[0]);
  if (uv1) ov_prim_float_to_uv(uv1, v->uv[1]);
}

template <class T>
int add_vertices(COv3InternalMesh* mesh, int first, int count, const T (*positions)[3], const T (*normals)[3],
                 const T (*uv0)[2], const T (*uv1)[2], bool stop_below_one) {
  for (int i = 0; i < count; ++i) {
    const int r = mesh->AddVertex(first + i, positions[i], normals ? normals[i] : nullptr, uv0 ? uv0[i] : nullptr,
                                  uv1 ? uv1[i] : nullptr);
    // With stop_below_one the first result under 1 ends the run, whether 0 for a refused index or
    // -2 for lack of memory; without it only 0 does. Vertices added before the stop stay in the
    // mesh.
    if (stop_below_one ? r < 1 : r == 0) return r;
  }
  return 1;
}

// Read skips exactly this many bytes to reach the first length, so a change of the text's length
// would shift every field of the records already stored.
constexpr WCHAR kRadiosityMeshTag[] = u"* RADIOSITY MESH *";
static_assert(sizeof(kRadiosityMeshTag) == 38, "the tag with its terminator is 38 bytes");

bool append(COv3WriteBuffer* buffer, const void* bytes, int n) {
  // Growth comes first, so on failure neither the contents nor the offset has changed.
  if (ov3_grow_failed(buffer->Grow(n))) return false;
  std::memcpy(static_cast<BYTE*>(buffer->Buffer()) + buffer->Offset(), bytes, n);
  buffer->SetOffset(buffer->Offset() + n);
  return true;
}

}  // namespace

// ---- Shared -----------------------------------------------------------------------------------------
int COv3InternalMesh::AddVertexCore(int index, const double position[3], const float* normal, const float* uv0,
                                    const float* uv1) {
  float p[3];
  // The position stays in double precision until the document's conversion has been applied; only
  // the result is narrowed to float.
  doc_->ModelToOv(position, p);
  return SetVertex(index, p, normal, uv0, uv1);
}

void COv3InternalMesh::LinkTriangle(_OV3_PRIM* prim) {
  _OV3_DOCUMENT* core = doc_->Data();
  // New triangles go to the head of the document's list, with three counts kept in step. Call this
  // once for each primitive: a second call could link it to itself and would count it twice.
  prim->next = core->group_a.prims;
  core->group_a.prims = prim;
  ++core->group_a.counters[OV3_COUNT_FACES];
  ++core->group_a.counters[OV3_COUNT_TRIANGLES];
  ++core->group_a.prim_count;
  ov_document_set_flags(core, 0x20, false);
}

namespace {
template <class T>
int add_vertex_as_float(COv3InternalMesh* mesh, int index, const T position[3], const T normal[3], const T uv0[2],
                        const T uv1[2], int (COv3InternalMesh::*core)(int, const double*, const float*, const float*,
                                                                      const float*)) {
  // Both the float and the double versions of AddVertex end up here, which is why the position is
  // widened while the rest is narrowed.
  const double p[3] = {double(position[0]), double(position[1]), double(position[2])};
  float n[3], t0[2], t1[2];
  if (normal)
    for (int a = 0; a < 3; ++a) n[a] = static_cast<float>(normal[a]);
  if (uv0)
    for (int a = 0; a < 2; ++a) t0[a] = static_cast<float>(uv0[a]);
  if (uv1)
    for (int a = 0; a < 2; ++a) t1[a] = static_cast<float>(uv1[a]);
  // Values left out are passed on as null, not as the unfilled arrays, so that store_vertex keeps
  // what the vertex had.
  return (mesh->*core)(index, p, normal ? n : nullptr, uv0 ? t0 : nullptr, uv1 ? t1 : nullptr);
}
}  // namespace

// ---- Radiosity internal mesh ------------------------------------------------------------------------
COv3RadiosityInternalMesh::COv3RadiosityInternalMesh(COv3Doc* doc, COv3Entity* owner) : COv3InternalMesh(doc, owner) {
  mesh_ = static_cast<_OV3_RMESH*>(ov_new_initialized_object(doc->Data()->group_a.memory, sizeof(_OV3_RMESH)));
  if (!mesh_) throw std::bad_alloc();
  // The way back from a core triangle to its owner: owner_of_rmesh reads this field.
  mesh_->host = this;
}

int COv3RadiosityInternalMesh::Begin(int count, int flags) {
  // Stored before the count is checked, so a refused call still changes the flags that Write puts
  // in the record.
  flags_ = flags;
  if (count <= 0) return 0;
  // The properties object is shared by the document's entities, so the owner's values are copied
  // in just before the core reads them for this mesh.
  _OV3_OBJECT_PROPERTIES* props = doc_->EntityProperties();
  const float* own = owner_->IRadiosityParam();
  for (int i = 0; i < 4; ++i) props->radiosity_params[i] = own[i];
  props->break_angle = owner_->BreakAngle();
  ov_rmesh_set_params(doc_->Data(), mesh_, props);
  // Must be set before any vertex is added, because SetVertex looks at this flag when it asks the
  // core for a new vertex.
  if (owner_->Solid()) mesh_->mesh_flags |= OV3_RMESH_SOLID;
  COv3MeshScratch* scratch = doc_->MeshScratch();
  return new_vertex_table(scratch, count, sizeof(_OV3_VERTEX_ENTRY));
}

int COv3RadiosityInternalMesh::SetVertex(int index, const float position[3], const float* normal, const float* uv0,
                                         const float* uv1) {
  COv3MeshScratch* scratch = doc_->MeshScratch();
  // Begin sets the count and End resets it to 0, so a vertex given outside that span is refused
  // here.
  if (index < 0 || index >= scratch->count) return 0;
  auto* entry = static_cast<_OV3_VERTEX_ENTRY*>(scratch->table) + index;
  // A second vertex for an index replaces the first one's values: faces refer to indices.
  _OV3_RMESH_VERTEX* v = entry->vertex;
  if (!v) {
    v = ov_rmesh_new_vertex(doc_->Data()->group_a.memory, (mesh_->mesh_flags & OV3_RMESH_SOLID) ? 1 : 0);
    if (!v) return -2;
    entry->vertex = v;
    // Only a new vertex is linked into the mesh; one that is being replaced is in the list
    // already.
    v->next = mesh_->vertices;
    mesh_->vertices = v;
  }
  store_vertex(v, doc_->Data()->box, position, normal, uv0, uv1);
  return 1;
}

int COv3RadiosityInternalMesh::AddVertex(int index, const double position[3], const double normal[3],
                                         const double uv0[2], const double uv1[2]) {
  return add_vertex_as_float(this, index, position, normal, uv0, uv1, &COv3RadiosityInternalMesh::AddVertexCore);
}
int COv3RadiosityInternalMesh::AddVertex(int index, const float position[3], const float normal[3], const float uv0[2],
                                         const float uv1[2]) {
  return add_vertex_as_float(this, index, position, normal, uv0, uv1, &COv3RadiosityInternalMesh::AddVertexCore);
}
int COv3RadiosityInternalMesh::AddVertices(int first, int count, const double (*p)[3], const double (*n)[3],
                                           const double (*t0)[2], const double (*t1)[2]) {
  // The last argument makes the run stop at the first result below 1, so running out of memory is
  // reported straight away.
  return add_vertices(this, first, count, p, n, t0, t1, true);
}
int COv3RadiosityInternalMesh::AddVertices(int first, int count, const float (*p)[3], const float (*n)[3],
                                           const float (*t0)[2], const float (*t1)[2]) {
  return add_vertices(this, first, count, p, n, t0, t1, true);
}

int COv3RadiosityInternalMesh::AddFace(const int corners[3]) {
  COv3MeshScratch* scratch = doc_->MeshScratch();
  if (!corners_in_table<_OV3_VERTEX_ENTRY>(scratch, corners)) return 0;
  auto* table = static_cast<_OV3_VERTEX_ENTRY*>(scratch->table);
  // A filled-in example for the new primitive: it carries the patched table and the mesh, without
  // which the triangle could not find its owner.
  _OV3_RMESH_PRIM pattern{};
  pattern.head.vft = rmesh_table();
  pattern.mesh = mesh_;
  _OV3_DOCUMENT* core = doc_->Data();
  _OV3_RMESH_ELEMENT* element = ov_rmesh_add_face(core->group_a.memory, mesh_, table, corners, &pattern.head,
                                                  &core->area_a);
  if (!element) return -2;
  // The core marks a refused face with an all-ones pointer, so this test must come before element
  // is used.
  if (element == reinterpret_cast<_OV3_RMESH_ELEMENT*>(-1)) return 0;
  _OV3_PRIM* prim = &element->prim->head;
  LinkTriangle(prim);
  last_ = prim;
  return 1;
}

// A face without area is refused, yet the faces after it still go in; the result still says so.
int COv3RadiosityInternalMesh::AddFaces(int count, const int (*faces)[3]) {
  int result = 1;
  for (int i = 0; i < count; ++i) {
    const int r = AddFace(faces[i]);
    // Running out of memory ends the loop at once. Otherwise the first refusal is remembered and
    // the rest are tried: results 1, 0, 1 add two faces and return 0.
    if (r == -2) return -2;
    if (r <= 0 && result == 1) result = r;
  }
  return result;
}

int COv3RadiosityInternalMesh::End() {
  COv3MeshScratch* scratch = doc_->MeshScratch();
  // The table is needed only while faces are being added. Clearing the shared scratch afterwards
  // keeps the next mesh from freeing it a second time.
  ov_rmesh_free_vertex_entry_table(static_cast<_OV3_VERTEX_ENTRY*>(scratch->table), scratch->count);
  scratch->table = nullptr;
  scratch->count = 0;
  _OV3_DOCUMENT* core = doc_->Data();
  // On failure the mesh is not put into the document's list and the owner is not attached.
  if (!ov_rmesh_end(core->group_a.memory, core->group_a.counters, mesh_, &core->group_a.prims,
                    &core->group_a.prim_count))
    return -2;
  // Read puts the same mark on the first vertex of a mesh that comes from a stored record.
  if (mesh_->vertices) mesh_->vertices->flags |= OV3_RVERTEX_CREATION_MARK;
  mesh_->next = core->group_a.rmeshes;
  core->group_a.rmeshes = mesh_;
  owner_->Attach();
  return 1;
}

// The mesh goes through a file of its own: its records link by file position, and the block keeps
// them as they stand after the file's first four bytes, so that reading puts them back at the same
// positions.
int COv3RadiosityInternalMesh::WriteGeometry(COv3WriteBuffer* buffer) {
  if (!buffer) return 0;
  COv3ScratchFile scratch(u"MESH");
  // The tables are made only once the scratch file is ready, and are released below only if they
  // were made.
  int result = scratch.Fill(nullptr, 0) && ov_radfile_create_p2off_tables();
  if (result) {
    result = ov_radfile_write_mesh(scratch.Handle(), doc_->Data(), mesh_) > 0;
    ov_radfile_release_p2off_tables();
  }
  const int64_t size = result ? scratch.Size() : -1;
  if (size < 0) result = 0;
  // A file with nothing after its first four bytes adds nothing to the buffer, yet still counts as
  // success.
  const int64_t n = result && size > 4 ? size - 4 : 0;
  if (result && n > 0) {
    // The first test keeps the new offset within an int. A failure here gives -1, which makes
    // Write give up, whereas 0 leaves the offset alone and Write stores an empty geometry block.
    if (n > 0x7fffffff - buffer->Offset() || ov3_grow_failed(buffer->Grow(static_cast<int>(n)))) {
      result = -1;
    } else if (!scratch.ReadAt(4, static_cast<BYTE*>(buffer->Buffer()) + buffer->Offset(), n)) {
      result = 0;
    } else {
      buffer->SetOffset(buffer->Offset() + static_cast<int>(n));
    }
  }
  return result;
}

int COv3RadiosityInternalMesh::ReadGeometry(const void* data, int length) {
  if (!data || length < 0) return 0;
  COv3ScratchFile scratch(u"MESH");
  int result = scratch.Fill(data, length) && ov_radfile_create_p2off_tables();
  _OV3_DOCUMENT* core = doc_->Data();
  if (result) {
    // The totals are gathered in locals and added to the document only if the read succeeds.
    double area = 0.0;
    int faces = 0;
    // Position 4 is where WriteGeometry began its copy, so the links inside the records, which are
    // file positions, still hold.
    result = ov_radfile_read_mesh(scratch.Handle(), core, 4, mesh_, &core->group_a.prims, core->group_a.memory, &area, &faces, 1,
                                  rmesh_get_vft(), nullptr) >= 0;
    ov_radfile_release_p2off_tables();
    if (result) {
      core->group_a.prim_count += faces;
      core->area_a += area;
    }
  }
  if (result) {
    // The cast requires the owner to be a COv3Mesh. The property list read with the geometry is
    // handed over because the owner answers for it from then on.
    static_cast<COv3Mesh*>(owner_)->SetSpecialFXList(mesh_->attrs);
    mesh_->next = core->group_a.rmeshes;
    core->group_a.rmeshes = mesh_;
    doc_->SetSolutionReset(1);
  }
  return result;
}

int COv3RadiosityInternalMesh::Write(COv3WriteBuffer* buffer) {
  const int start = buffer->Offset();
  // The 4 is the length of the flags field that follows, which Read uses to step over it. With 100
  // bytes of geometry the record takes 38 + 4 + 4 + 4 + 100 = 150 bytes.
  const int32_t four = 4, flags = flags_;
  if (!append(buffer, kRadiosityMeshTag, sizeof(kRadiosityMeshTag)) || !append(buffer, &four, 4) ||
      !append(buffer, &flags, 4))
    return -1;
  // Kept as an offset, not a pointer, since the buffer still grows before the length is filled in.
  const int length_at = buffer->Offset();
  const int32_t zero = 0;
  if (!append(buffer, &zero, 4)) return -1;
  const int geometry = WriteGeometry(buffer);
  if (geometry < 0) return -1;
  // Taken from the offsets, so the stored length is what the geometry really occupies, 0 included.
  const int32_t n = buffer->Offset() - length_at - 4;
  std::memcpy(static_cast<BYTE*>(buffer->Buffer()) + length_at, &n, 4);
  return buffer->Offset() - start;
}

// The record comes from stored solution sections: every length is checked against what is there.
int COv3RadiosityInternalMesh::Read(const void* data, int length) {
  const auto* bytes = static_cast<const BYTE*>(data);
  // Wider than the lengths it is added to, so a huge stored length cannot wrap around and pass the
  // checks below.
  long long pos = sizeof(kRadiosityMeshTag);
  int32_t l = 0, n = 0;
  if (!data || length < pos + 4) return 0;
  std::memcpy(&l, bytes + pos, 4);
  pos += 4;
  // The 4 leaves room for the geometry length that follows the skipped field.
  if (l < 0 || pos + l + 4 > length) return 0;
  pos += l;
  std::memcpy(&n, bytes + pos, 4);
  pos += 4;
  // An empty or overlong geometry block is not read, and the first vertex is marked only if the
  // read produced one.
  if (n > 0 && pos + n <= length && ReadGeometry(bytes + pos, n) > 0 && mesh_->vertices)
    mesh_->vertices->flags |= OV3_RVERTEX_CREATION_MARK;
  return 0;
}

// ---- Y internal mesh --------------------------------------------------------------------------------
COv3YInternalMesh::COv3YInternalMesh(COv3Doc* doc, COv3Entity* owner) : COv3InternalMesh(doc, owner) {
  auto* attr = static_cast<YAttr*>(ov_new_initialized_object(doc->Data()->group_a.memory, sizeof(YAttr)));
  if (!attr) throw std::bad_alloc();
  // Lets owner_of_ymesh get from a face to this object, since the faces carry the attribute record
  // and not the mesh.
  attr->mesh = this;
  attr_ = &attr->attr;
}

int COv3YInternalMesh::Begin(int count, int flags) {
  flags_ = flags;
  if (count <= 0) return 0;
  COv3MeshScratch* scratch = doc_->MeshScratch();
  const int made = new_vertex_table(scratch, count, sizeof(_OV3_YVERTEX_ENTRY));
  // Set in the document's shared properties even if the table could not be made; the result still
  // reports that failure.
  doc_->EntityProperties()->break_angle = owner_->BreakAngle();
  return made;
}

int COv3YInternalMesh::SetVertex(int index, const float position[3], const float* normal, const float* uv0,
                                 const float* uv1) {
  COv3MeshScratch* scratch = doc_->MeshScratch();
  if (index < 0 || index >= scratch->count) return 0;
  auto* entry = static_cast<_OV3_YVERTEX_ENTRY*>(scratch->table) + index;
  _OV3_YVERTEX* v = entry->vertex;
  if (!v) {
    // Unlike the radiosity mesh there is no list of vertices here: while the mesh is being built,
    // the table is what leads to them.
    v = static_cast<_OV3_YVERTEX*>(ov_new_initialized_object(doc_->Data()->group_a.memory, sizeof(_OV3_YVERTEX)));
    if (!v) return -2;
    entry->vertex = v;
  }
  store_vertex(v, doc_->Data()->box, position, normal, uv0, uv1);
  return 1;
}

int COv3YInternalMesh::AddVertex(int index, const double position[3], const double normal[3], const double uv0[2],
                                 const double uv1[2]) {
  return add_vertex_as_float(this, index, position, normal, uv0, uv1, &COv3YInternalMesh::AddVertexCore);
}
int COv3YInternalMesh::AddVertex(int index, const float position[3], const float normal[3], const float uv0[2],
                                 const float uv1[2]) {
  return add_vertex_as_float(this, index, position, normal, uv0, uv1, &COv3YInternalMesh::AddVertexCore);
}
int COv3YInternalMesh::AddVertices(int first, int count, const double (*p)[3], const double (*n)[3],
                                   const double (*t0)[2], const double (*t1)[2]) {
  return add_vertices(this, first, count, p, n, t0, t1, false);
}
int COv3YInternalMesh::AddVertices(int first, int count, const float (*p)[3], const float (*n)[3],
                                   const float (*t0)[2], const float (*t1)[2]) {
  return add_vertices(this, first, count, p, n, t0, t1, false);
}

int COv3YInternalMesh::AddFace(const int corners[3]) {
  COv3MeshScratch* scratch = doc_->MeshScratch();
  if (!corners_in_table<_OV3_YVERTEX_ENTRY>(scratch, corners)) return 0;
  auto* table = static_cast<_OV3_YVERTEX_ENTRY*>(scratch->table);
  // As in the radiosity mesh, this example gives the new face its patched table and, through the
  // attribute record, its way to the owner.
  _OV3_YFACE pattern{};
  pattern.head.vft = ymesh_table();
  pattern.attr = attr_;
  // Only the lowest bit of the flags given to Begin is passed on to the core.
  _OV3_PRIM* prim = y_mesh_add_face(doc_->EntityContext(), table, corners, &pattern.head, attr_, flags_ & 1);
  if (!prim) return -2;
  LinkTriangle(prim);
  last_ = prim;
  return 1;
}

int COv3YInternalMesh::AddFaces(int count, const int (*faces)[3]) {
  for (int i = 0; i < count; ++i)
    if (AddFace(faces[i]) == -2) return -2;
  return 1;
}

int COv3YInternalMesh::End() {
  COv3MeshScratch* scratch = doc_->MeshScratch();
  // With the count back at 0, a face or vertex added after this is refused until the next Begin.
  free_vtx_table(static_cast<_OV3_YVERTEX_ENTRY*>(scratch->table), scratch->count);
  scratch->table = nullptr;
  scratch->count = 0;
  owner_->Attach();
  return 1;
}

// ---- COv3Mesh ---------------------------------------------------------------------------------------
COv3Mesh::COv3Mesh(COv3Doc* doc) : COv3Entity(doc) {
  // The scratch table is shared by the document, and a new mesh throws away whatever an unfinished
  // one left there. Build one mesh from Begin to End before creating the next.
  COv3MeshScratch* scratch = doc->MeshScratch();
  if (scratch) {
    ov_free(scratch->table);
    *scratch = COv3MeshScratch{};
  }
  // The kind is decided once, from the render method at construction; changing the method later
  // does not convert this mesh.
  if (doc->RenderMethod() == 1) {
    internal_ = new (doc) COv3RadiosityInternalMesh(doc, this);
    type_ = 2;
  } else {
    internal_ = new (doc) COv3YInternalMesh(doc, this);
    type_ = 1;
  }
}

int COv3Mesh::Begin(int count, int flags) {
  const int result = internal_->Begin(count, flags);
  if (result == -2) {
    // Copied because this object is gone after RemoveAllGeometry; from there on only locals may be
    // used.
    COv3Doc* doc = doc_;
    doc->RemoveAllGeometry();  // this mesh lived in the pool that goes here
    doc->RemoveAllLights();
  }
  return result;
}
int COv3Mesh::AddVertices(int first, int count, const double (*p)[3], const double (*n)[3], const double (*t0)[2],
                          const double (*t1)[2]) {
  return internal_->AddVertices(first, count, p, n, t0, t1);
}
int COv3Mesh::AddVertices(int first, int count, const float (*p)[3], const float (*n)[3], const float (*t0)[2],
                          const float (*t1)[2]) {
  return internal_->AddVertices(first, count, p, n, t0, t1);
}
int COv3Mesh::AddVertex(int index, const double p[3], const double n[3], const double t0[2], const double t1[2]) {
  return internal_->AddVertex(index, p, n, t0, t1);
}
int COv3Mesh::AddVertex(int index, const float p[3], const float n[3], const float t0[2], const float t1[2]) {
  return internal_->AddVertex(index, p, n, t0, t1);
}
int COv3Mesh::AddFaces(int count, const int (*faces)[3]) { return internal_->AddFaces(count, faces); }
int COv3Mesh::AddFace(const int corners[3]) { return internal_->AddFace(corners); }
int COv3Mesh::End() { return internal_->End(); }
int COv3Mesh::WriteGeometry(COv3WriteBuffer* buffer) { return internal_->WriteGeometry(buffer); }
int COv3Mesh::ReadGeometry(const void* data, int length) { return internal_->ReadGeometry(data, length); }
int COv3Mesh::Type() { return type_; }
_OV3_PRIM* COv3Mesh::PrimHead() { return internal_->PrimHead(); }
// The handle is followed on each call, so when the host swaps the material behind it the triangles
// change without being rebuilt.
COv3Material* COv3Mesh::GetMaterialAtRunTime() { return material_ ? *material_ : nullptr; }
COv3Mapping* COv3Mesh::GetMappingAtRunTime() { return mapping_ ? *mapping_ : nullptr; }
int COv3Mesh::SetSpecialFXList(void* list) {
  props_ = static_cast<_OV3_PRIM_ATTR*>(list);
  return 1;
}

int COv3Mesh::Write(COv3WriteBuffer* buffer) {
  // Reserves 12 MiB ahead for all the blocks; the append calls still grow the buffer themselves
  // when they need to.
  if (ov3_grow_failed(buffer->Grow(12582912))) return -1;
  const int start = buffer->Offset();
  // Four blocks in fixed order, each behind its length: geometry, material, mapping, entity. An
  // absent material or mapping still writes its length, 0, so Read can tell the blocks apart by
  // position alone.
  for (int block = 0; block < 4; ++block) {
    const int length_at = buffer->Offset();
    const int32_t zero = 0;
    if (!append(buffer, &zero, 4)) return -1;
    int written = 0;
    switch (block) {
      case 0: written = internal_->Write(buffer); break;
      case 1: written = GetMaterialAtRunTime() ? GetMaterialAtRunTime()->Write(buffer, 1) : 0; break;
      case 2: written = GetMappingAtRunTime() ? GetMappingAtRunTime()->Write(buffer) : 0; break;
      default: written = COv3Entity::Write(buffer); break;
    }
    if (written < 0) return -1;
    // The length is measured from the offset instead of taken from written, so it matches the
    // bytes really in the buffer.
    const int32_t n = buffer->Offset() - length_at - 4;
    std::memcpy(static_cast<BYTE*>(buffer->Buffer()) + length_at, &n, 4);
  }
  return buffer->Offset() - start;
}

// The blocks come from stored solution sections: a length that runs past the data ends the read.
int COv3Mesh::Read(const void* data, int length) {
  const auto* bytes = static_cast<const BYTE*>(data);
  long long pos = 0;
  for (int block = 0; block < 4; ++block) {
    int32_t n = 0;
    if (!data || pos + 4 > length) break;
    std::memcpy(&n, bytes + pos, 4);
    pos += 4;
    // Blocks read before a bad length are kept, and the function still returns 1.
    if (n < 0 || pos + n > length) break;
    // An empty block leaves the mesh's present value alone instead of clearing it.
    if (n > 0) {
      switch (block) {
        case 0: internal_->Read(bytes + pos, n); break;
        case 1: ReadMaterialBlock(bytes + pos, static_cast<int>(n)); break;
        case 2: ReadMappingBlock(bytes + pos, static_cast<int>(n)); break;
        default: COv3Entity::Read(bytes + pos, n); break;
      }
    }
    // Moves by the stored length whatever the block's reader made of it, so one unreadable block
    // does not shift those after it.
    pos += n;
  }
  return 1;
}

// A material or mapping read from a record lives in the document's pool, as does the handle cell the
// mesh holds it by; the document destroys the object before the pool goes.
template <class Object>
static Object* new_pool_object(COv3Doc* doc) {
  if (!doc) return nullptr;
  // Allocation and construction report lack of memory by throwing; it is turned into null here so
  // that reading a mesh can go on without the object.
  try {
    Object* object = new (doc) Object(doc);
    // Pool memory is released without running destructors, so the document has to know the object
    // in order to destroy it.
    doc->KeepPoolObject(object);
    return object;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void COv3Mesh::ReadMaterialBlock(const void* data, int length) {
  auto* material = new_pool_object<COv3ExternalMaterial>(doc_);
  auto** handle = static_cast<COv3Material**>(NewNode(sizeof(COv3Material*)));
  // If either allocation fails, the mesh keeps the material it had. The object already made needs
  // no cleanup here, since the document keeps it.
  if (!material || !handle) return;
  // The result is not checked: a block that cannot be read leaves the material with the record it
  // was built with, and the mesh still uses it.
  material->Read(data, length, 1);
  *handle = material;
  material_ = handle;
}

void COv3Mesh::ReadMappingBlock(const void* data, int length) {
  auto* mapping = new_pool_object<COv3ExternalMapping>(doc_);
  auto** handle = static_cast<COv3Mapping**>(NewNode(sizeof(COv3Mapping*)));
  // Both the object and its handle cell are needed; without either one the earlier mapping stays
  // in use.
  if (!mapping || !handle) return;
  // Read rebuilds the core record before returning, so the mapping is ready when the handle is
  // stored.
  mapping->Read(data, length);
  *handle = mapping;
  mapping_ = handle;
}
