// The custom-object pass: objects of the AEC add-on (classes whose names begin with "Aec") draw
// themselves into the render host's own drawing objects, which keep their colour and layer in the
// entity's render properties and turn their shells and meshes into temporary meshes for the pass's
// mesh callback; block references are followed so that such objects inside blocks are found too.
#include "ov4acad/custom_capture.h"

#include "ov4acad/curve_facet.h"
#include "ov4acad/face_file.h"
#include "ov4acad/insert_objects.h"
#include "ov4acad/model_load.h"
#include "ov4acad/xdata.h"

#include "acdbads.h"
#include "aced.h"
#include "ov3/document.h"

#include <GL/glu.h>

#include <win32/text.h>

#include <cstring>
#include <string_view>

namespace {

// ---- Runtime classes ----------------------------------------------------------------------------
// Each class looks its own name up in the host's class dictionary and keeps the first answer that
// is not null; they are not registered there, so they answer null.
AcRxClass* class_named(AcRxClass*& cached, const ACHAR* name) {
  if (!cached) {
    if (auto* classes = static_cast<AcRxDictionary*>(acrxSysRegistry()->at(u"ClassDictionary")))
      cached = static_cast<AcRxClass*>(classes->at(name));
  }
  // A failed lookup leaves the slot null, so the next call asks the dictionary again.
  return cached;
}
// The stringised name is pasted to a u prefix and so becomes the UTF-16 literal that ACHAR strings
// need. The static slot sits inside each isA, so the classes do not share an answer.
#define OV4_CAPTURE_CLASS(NAME)                \
  AcRxClass* NAME::isA() const {               \
    static AcRxClass* cached = nullptr;        \
    return class_named(cached, u## #NAME);     \
  }


// Hands a finished mesh to the context's callback with the entity's properties, then releases the
// entity's data as the face reader does after each entity.
void deliver(ac_face_mesh* mesh, ac_translate_ctx* ctx) {
  // The properties are copied at this moment, so a colour or layer the object sets between two
  // shells reaches the later mesh only. An object with several shells comes through here once for
  // each, and ac_capture_entity releases once more at the end, so the release has to bear repeated
  // calls.
  mesh->properties = ctx->properties;
  mesh->mapping = ctx->mapping;
  if (ctx->mesh_callback) ctx->mesh_callback(mesh, ctx);
  ac_mesh_free(mesh);
  ac_release_entity(ctx);
}

// A triangle with a repeated corner has no area; it is left out and still counts as success, which
// lets the grid code pass collapsed cells without testing them. False means only that the face
// could not be added.
bool add_triangle(ac_face_mesh* mesh, int32_t a, int32_t b, int32_t c) {
  if (a == b || b == c || a == c) return true;
  const int32_t t[3] = {a, b, c};
  return ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), 3, t) != nullptr;
}

// ---- The tessellator ----------------------------------------------------------------------------
struct ac_tess_polygon {
  // The state of one tessellated polygon, handed to GLU as polygon data and given back to both
  // callbacks: the receiving mesh, the primitive being sent and the corners still waiting for
  // their triangle.
  ac_face_mesh* mesh;
  GLenum kind;
  int32_t pending[3];
  int count;
};

// Made at first use and shared by all shells until ac_free_capture_records deletes it.
GLUtesselator* g_tess = nullptr;

void ac_tess_begin(GLenum kind, void* data) {
  auto* t = static_cast<ac_tess_polygon*>(data);
  t->kind = kind;
  t->count = 0;
}

void ac_tess_vertex(void* vertex, void* data) {
  auto* t = static_cast<ac_tess_polygon*>(data);
  // The vertex pointer is not an address: ac_shell_to_face_mesh packs the vertex index into it, so
  // index 0 arrives as a null pointer.
  const auto v = int32_t(reinterpret_cast<intptr_t>(vertex));
  int32_t* p = t->pending;
  switch (t->kind) {
    case GL_TRIANGLES:
      p[t->count++] = v;
      if (t->count == 3) {
        add_triangle(t->mesh, p[0], p[1], p[2]);
        t->count = 0;
      }
      break;
    case GL_TRIANGLE_STRIP:
      if (t->count < 3) {
        p[t->count++] = v;
        if (t->count == 3) add_triangle(t->mesh, p[0], p[1], p[2]);
      } else {
        // Every other triangle of a strip turns its first two corners round to keep the winding.
        add_triangle(t->mesh, p[2], p[1], v);
        // Two corners stay for the next triangle. Vertices 0 1 2 3 4 give (0,1,2), then (2,1,3)
        // here, which leaves 2 and 3 waiting, and then (2,3,4) through the branch above.
        p[0] = p[2], p[1] = v, t->count = 2;
      }
      break;
    case GL_TRIANGLE_FAN:
      if (t->count < 3) {
        p[t->count++] = v;
        if (t->count == 3) add_triangle(t->mesh, p[0], p[1], p[2]);
      } else {
        // The first corner stays the hub and the count stays 3: vertices 0 1 2 3 4 give (0,1,2),
        // (0,2,3) and (0,3,4).
        add_triangle(t->mesh, p[0], p[2], v);
        p[1] = p[2], p[2] = v;
      }
      break;
    default: break;
  }
}

GLUtesselator* tessellator() {
  if (!g_tess) {
    g_tess = gluNewTess();
    if (!g_tess) return nullptr;
    // Without an edge flag callback GLU is free to send strips and fans as well as single
    // triangles, so the vertex callback handles all three. The winding rule stays at GLU's
    // default, odd, which makes a loop inside the outer one a hole whatever its direction.
    gluTessCallback(g_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&ac_tess_begin));
    gluTessCallback(g_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&ac_tess_vertex));
  }
  return g_tess;
}

// ---- Progress -----------------------------------------------------------------------------------
bool starts_with_aec(const ACHAR* name) { return name && std::u16string_view(name).substr(0, 3) == u"Aec"; }

}  // namespace

// ---- Face lists and conversions -----------------------------------------------------------------

int ac_face_list_entry(const int32_t* entries, int64_t r, int64_t p, int64_t* length, int32_t* loops) {
  *loops = 1;
  *length = 0;
  // A face starts with a positive corner count followed by its indices; loops that belong to it
  // follow with negative counts. Here r is the number of entries left and p the number of points.
  // With seven points, 4 0 1 2 3 -3 4 5 6 is a polygon of two loops and length 9. An invalid face
  // leaves the length at 0.
  if (r < 1 || entries[0] < 3) return AC_FACE_INVALID;
  // Here at is the place of the count and n the count itself. The bound is tested before any index
  // is read, in 64 bits so that a huge count cannot wrap.
  auto loop_ok = [&](int64_t at, int64_t n) {
    // The loop's indices must lie in the list and name points of the shell.
    if (at + 1 + n > r) return false;
    for (int64_t k = 1; k <= n; ++k)
      if (entries[at + k] < 0 || entries[at + k] >= p) return false;
    return true;
  };
  const int64_t first = entries[0];
  if (!loop_ok(0, first)) return AC_FACE_INVALID;
  int64_t len = first + 1;
  // Three corners are a plain triangle only when the list ends here or another face begins; a
  // negative count next means more loops, which need the tessellator.
  if (first == 3 && (r == len || entries[len] > 0)) {
    *length = len;
    return AC_FACE_TRIANGLE;
  }
  while (len < r && entries[len] < 0) {
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t n = -int64_t(entries[len]);
    if (!loop_ok(len, n)) return AC_FACE_INVALID;
    ++*loops;
    len += n + 1;
  }
  *length = len;
  return AC_FACE_POLYGON;
}

int ac_shell_to_face_mesh(ac_translate_ctx* ctx, const double xform[16], uint32_t p, const AcGePoint3d* points,
                          uint32_t s, const int32_t* list) {
  // A shell without a face list is accepted only when its list length is 0; it then yields a mesh
  // with points and no faces.
  if (!ctx || p < 3 || !points || (s && !list) || p > uint32_t(INT32_MAX)) return 0;
  ac_face_mesh* mesh = ac_mesh_new(int32_t(p));
  if (!mesh) return 0;
  for (uint32_t i = 0; i < p; ++i) {
    double q[3];
    ac_transform_point(xform, &points[i].x, q);
    ac_mesh_set_vertex(mesh->vertices, int32_t(i), q, mesh->min, mesh->max);
  }
  // One record serves every polygon of the shell, since the begin callback resets its kind and
  // count.
  ac_tess_polygon poly{mesh, 0, {0, 0, 0}, 0};
  for (int64_t pos = 0; pos < int64_t(s);) {
    int64_t len = 0;
    int32_t loops = 0;
    const int kind = ac_face_list_entry(list + pos, int64_t(s) - pos, p, &len, &loops);
    // One bad face discards the whole shell, including the faces already added, and the callback
    // sees nothing. The entity's data is released here because deliver is not reached.
    if (kind == AC_FACE_INVALID) {
      ac_mesh_free(mesh);
      ac_release_entity(ctx);
      return 0;
    }
    if (kind == AC_FACE_TRIANGLE) {
      add_triangle(mesh, list[pos + 1], list[pos + 2], list[pos + 3]);
    } else if (GLUtesselator* tess = tessellator()) {
      gluTessBeginPolygon(tess, &poly);
      for (int64_t at = pos; at < pos + len;) {
        const int64_t n = list[at] < 0 ? -int64_t(list[at]) : list[at];
        gluTessBeginContour(tess);
        for (int64_t k = 1; k <= n; ++k) {
          const int32_t v = list[at + k];
          // The coordinates are the transformed ones in the mesh, three to a vertex, and the data
          // pointer carries the index that ac_tess_vertex unpacks.
          gluTessVertex(tess, mesh->vertices + size_t(v) * 3, reinterpret_cast<void*>(intptr_t(v)));
        }
        gluTessEndContour(tess);
        at += n + 1;
      }
      // GLU sends the triangles during this call at the latest, so the polygon record and the mesh
      // must stay alive until it returns.
      gluTessEndPolygon(tess);
    }
    pos += len;
  }
  deliver(mesh, ctx);
  return 1;
}

int ac_grid_to_face_mesh(ac_translate_ctx* ctx, const double xform[16], uint32_t rows, uint32_t columns,
                         const AcGePoint3d* points) {
  // Multiplied in 64 bits: 65536 rows of 65536 columns would wrap to 0 in 32.
  const uint64_t total = uint64_t(rows) * columns;
  if (!ctx || !points || total < 3 || total > uint64_t(INT32_MAX)) return 0;
  ac_face_mesh* mesh = ac_mesh_new(int32_t(total));
  if (!mesh) return 0;
  // Leads from a grid position to the vertex that the faces use. All points stay in the mesh; only
  // the faces are redirected.
  std::vector<int32_t> map(total);
  for (uint64_t k = 0; k < total; ++k) {
    double q[3];
    ac_transform_point(xform, &points[k].x, q);
    ac_mesh_set_vertex(mesh->vertices, int32_t(k), q, mesh->min, mesh->max);
    map[k] = int32_t(k);
  }
  // A row whose points all coincide (a pole) is its first point.
  const int64_t C = columns;
  // With three columns and a collapsed first row the map begins 0 0 0 3 4 5. The first cell then
  // gives (0,3,4) and (0,4,0), and add_triangle drops the second.
  for (int64_t r = 0; r < int64_t(rows); ++r) {
    bool collapsed = true;
    for (int64_t c = 1; c < C && collapsed; ++c) collapsed = points[r * C + c] == points[r * C + c - 1];
    if (collapsed)
      for (int64_t c = 0; c < C; ++c) map[size_t(r * C + c)] = int32_t(r * C);
  }
  bool made = true;
  // Each cell between neighbouring rows and columns is cut along the diagonal from its first
  // corner. The last row and column are not joined back to the first, so a closed surface has to
  // repeat its points.
  for (int64_t r = 0; r + 1 < int64_t(rows) && made; ++r)
    for (int64_t c = 0; c + 1 < C && made; ++c) {
      const size_t k = size_t(r * C + c);
      made = add_triangle(mesh, map[k], map[k + C], map[k + C + 1]) &&
             add_triangle(mesh, map[k], map[k + C + 1], map[k + 1]);
    }
  if (made) deliver(mesh, ctx);
  else ac_mesh_free(mesh);
  // The answer is 0 even when a mesh was delivered, so it says nothing about success; mesh() hands
  // it on to the drawing object, for which 0 means carry on drawing.
  return 0;
}

void ac_free_capture_records(void) {
  if (g_tess) gluDeleteTess(g_tess);
  // Cleared so that a later shell makes a new tessellator instead of using the deleted one.
  g_tess = nullptr;
  ac_free_curve_records();
}

// ---- Traits and context -------------------------------------------------------------------------

OV4_CAPTURE_CLASS(CMyCustomSubEntityTraits)
OV4_CAPTURE_CLASS(CMyCustomContext)
OV4_CAPTURE_CLASS(CMyCustomWorldGeometry)
OV4_CAPTURE_CLASS(CMyCustomViewportGeometry)
OV4_CAPTURE_CLASS(CMyCustomWorldDraw)
OV4_CAPTURE_CLASS(CMyCustomViewportDraw)
OV4_CAPTURE_CLASS(CMyAcGiViewport)

void CMyCustomSubEntityTraits::setColor(Adesk::UInt16 index) {
  m_color = index;
  if (!m_ctx) return;
  m_ctx->properties.colour_index = index;
  // Indices 0 and 256 stand for by block and by layer and name no colour of their own, so they
  // leave the material as it was.
  if (m_ctx->properties.material_assignment == OV4_MATERIAL_BY_COLOUR && index >= 1 && index <= 255)
    m_ctx->material = ac_resolve_entity_material(m_ctx);
}

void CMyCustomSubEntityTraits::setTrueColor(const AcCmEntityColor& color) {
  m_trueColor = color;
  if (!m_ctx) return;
  // A colour of its own has no index: the nearest of the palette stands for it.
  int index = color.colorIndex();
  if (index < 0) index = AcCmEntityColor::lookUpACI(color.red(), color.green(), color.blue());
  m_ctx->properties.colour_index = index;
}

void CMyCustomSubEntityTraits::setLayer(AcDbObjectId id) {
  m_layer = id;
  if (!m_ctx) return;
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk || !layer) return;
  const ACHAR* name = layer->getName();
  WCHAR* out = m_ctx->properties.layer_name;
  // One place is kept for the closing zero; a longer name is cut and a null name gives an empty
  // one.
  const size_t cap = sizeof m_ctx->properties.layer_name / sizeof(WCHAR) - 1;
  size_t n = 0;
  for (; name && name[n] && n < cap; ++n) out[n] = name[n];
  out[n] = 0;
  // Closed only after the copy, because the name belongs to the open layer record. The material is
  // resolved last so that it sees the new layer name.
  layer->close();
  m_ctx->material = ac_resolve_entity_material(m_ctx);
}

AcDbDatabase* CMyCustomContext::database() const { return acdbHostApplicationServices()->workingDatabase(); }

// ---- Transforms ---------------------------------------------------------------------------------

void CMyCaptureTransforms::reset(ac_translate_ctx* ctx) {
  m_stack.clear();
  // Drawing starts from the context's own transform; without a context the matrix keeps its
  // earlier value.
  if (ctx) std::memcpy(m_current, ctx->transform, sizeof m_current);
}
void CMyCaptureTransforms::push(const AcGeMatrix3d& m) {
  m_stack.emplace_back(m_current, m_current + 16);
  // The new matrix goes on the right, so a point passes through the innermost transform first. The
  // product overwrites its own left operand, which is why the old matrix is saved beforehand.
  ac_multiply_matrices(m_current, &m.entry[0][0], m_current);
}
void CMyCaptureTransforms::pop() {
  // A pop without a matching push changes nothing.
  if (m_stack.empty()) return;
  std::memcpy(m_current, m_stack.back().data(), sizeof m_current);
  m_stack.pop_back();
}

Adesk::Boolean CMyCustomWorldGeometry::shell(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls,
                                             const Adesk::Int32* fl, const AcGiEdgeData*, const AcGiFaceData* fd,
                                             const AcGiVertexData*, const resbuf*, bool) const {
  ac_translate_ctx* ctx = m_ctx;
  if (!ctx) return 0;
  // A mesh has one colour, so the first face's colour stands for the whole shell. It stays in the
  // context for later shells until another colour is set.
  if (fd && fd->colors()) ctx->properties.colour_index = fd->colors()[0];
  ac_shell_to_face_mesh(ctx, m_xf.current(), nv, pts, fls, fl);
  return 0;
}

Adesk::Boolean CMyCustomViewportGeometry::shell(Adesk::UInt32 nv, const AcGePoint3d* pts, Adesk::UInt32 fls,
                                                const Adesk::Int32* fl, const AcGiEdgeData* ed, const AcGiFaceData*,
                                                const AcGiVertexData*, const resbuf*, bool) const {
  ac_translate_ctx* ctx = m_ctx;
  if (!ctx) return 0;
  // Here the colour comes from the first edge, not from the first face as in the world geometry.
  if (ed && ed->colors()) ctx->properties.colour_index = ed->colors()[0];
  ac_shell_to_face_mesh(ctx, m_xf.current(), nv, pts, fls, fl);
  return 0;
}

Adesk::Boolean CMyCustomViewportGeometry::mesh(Adesk::UInt32 rows, Adesk::UInt32 columns, const AcGePoint3d* pts,
                                               const AcGiEdgeData* ed, const AcGiFaceData*, const AcGiVertexData*,
                                               bool) const {
  ac_translate_ctx* ctx = m_ctx;
  if (!ctx) return 0;
  if (ed && ed->colors()) ctx->properties.colour_index = ed->colors()[0];
  return Adesk::Boolean(
      ac_grid_to_face_mesh(ctx, m_xf.current(), rows, columns, pts));
}

// ---- The pass -----------------------------------------------------------------------------------

int ac_capture_draw_entity(AcDbEntity* entity, ac_translate_ctx* ctx) {
  CMyCustomWorldDraw world;
  world.setDeviation(0.1);
  world.setCaptureContext(ctx);
  // A false answer from worldDraw means that the object also needs drawing per viewport. Shells it
  // has already sent by then are delivered and stay so. The context must be set before either
  // call, since the geometry methods ignore everything without one.
  if (!entity->worldDraw(&world)) {
    CMyCustomViewportDraw viewport;
    viewport.setDeviation(0.1);
    viewport.setCaptureContext(ctx);
    entity->viewportDraw(&viewport);
  }
  return 1;
}

int ac_capture_block_reference(ac_translate_ctx* ctx, AcDbEntity* entity) {
  const AcDbBlockReference* ref = AcDbBlockReference::cast(entity);
  if (!ref) return 1;
  // The host's block transform already moves the block's base point to the insertion point.
  const AcGeMatrix3d B = ref->blockTransform();
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk || !block) return 1;
  // The insert's matrix takes the block's coordinates to the world in one step, as a face-file
  // insert record's does.
  double M[16];
  // At depth 0 the block transform alone leads to the world; deeper down, the enclosing insert's
  // matrix is applied after it.
  if (ctx->depth == 0) std::memcpy(M, &B.entry[0][0], sizeof M);
  else ac_multiply_matrices(ctx->insert_matrix, &B.entry[0][0], M);
  ac_face_object_record record{};
  record.tag = 'U';
  record.flags = 2;
  record.name[0] = int32_t(ctx->entity[0]);
  record.name[1] = int32_t(ctx->entity[1]);
  ac_face_insert_ext payload{};
  std::memcpy(payload.xform, M, sizeof M);
  // Without a nested context the block's contents are passed over and the reference still counts
  // as handled.
  ac_translate_ctx* nested = ac_read_insert(&record, ctx, &payload, 1);
  if (nested) {
    AcDbBlockTableRecordIterator* it = nullptr;
    if (block->newIterator(it) == Acad::eOk && it) {
      for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) != Acad::eOk || acdbGetAdsName(nested->entity, id) != Acad::eOk) continue;
        // A block reference inside this block comes back to ac_capture_block_reference with the
        // nested context, so the matrices build up level by level.
        ac_capture_entity(nested);
      }
      delete it;
    }
  }
  block->close();
  if (nested) ac_close_insert(nested);
  return 1;
}

int ac_capture_entity(ac_translate_ctx* ctx) {
  // The context is reused from entity to entity, so a list left by the one before is freed first.
  if (ctx->entity_data) acutRelRb(ctx->entity_data);
  ctx->entity_data = acdbEntGetX(ctx->entity, RegappRb());
  if (!ctx->entity_data) return 0;
  if (!ac_entity_is_renderable(ctx) || ac_is_dome_source(ctx->entity_data) ||
      (ctx->flags & (OV4_CTX_NOT_MESHED | OV4_CTX_PLANT))) {
    ac_release_entity(ctx);
    return 0;
  }
  // Loaded before the object draws, so that the colours and layers it sets replace the entity's
  // own values and not the other way round.
  ac_load_entity_properties(ctx);
  AcDbObjectId id;
  AcDbEntity* entity = nullptr;
  if (acdbGetObjectId(id, ctx->entity) != Acad::eOk || acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) {
    acutRelRb(ctx->entity_data);
    ctx->entity_data = nullptr;
    return 0;
  }
  const AcRxClass* cls = entity->isA();
  const ACHAR* name = cls ? cls->name() : nullptr;
  int taken = 0;
  if (starts_with_aec(name)) {
    ac_capture_draw_entity(entity, ctx);
    // The name is compared whole, so a class derived from the block reference under another name
    // is not followed.
    taken = 1;
  } else if (name && std::u16string_view(name) == u"AcDbBlockReference") {
    ac_capture_block_reference(ctx, entity);
    taken = 1;
  }
  entity->close();
  if (taken) {
    ac_release_entity(ctx);
  } else {
    acutRelRb(ctx->entity_data);
    // Nulled so that the next call does not free the same list again.
    ctx->entity_data = nullptr;
  }
  return taken;
}

// Gives 1 when the whole set was walked, -1 for an empty set, and 0 when the set cannot be
// measured or the run is cancelled.
int ac_capture_custom_objects(ac_translate_ctx* ctx) {
  const bool toolkit = ac_toolkit_request() != 0;
  if (toolkit && !ac_translate_progress(300, 0.0f)) return 0;
  int32_t n = 0;
  if (acedSSLength(ctx->pass_set, &n) != RTNORM) return 0;
  if (n == 0) return -1;
  for (int32_t i = 0; acedSSName(ctx->pass_set, i, ctx->entity) == RTNORM; ++i) {
    if (ac_loading_cancelled(ctx->document)) return 0;
    // The first 64 entities report one by one, later ones only at 64, 96, 128 and so on.
    if (i < 64 || i % 32 == 0) {
      // Dividing by n - 1 lets the last entity reach 1.0: of 101 entities, number 50 gives 0.5. A
      // single entity would divide by zero and is given 1.0 directly.
      const double fraction = n == 1 ? 1.0 : double(i) / double(n - 1);
      if (!ac_loading_progress(ctx->document, 301, fraction)) return 0;
    }
    // The result is not looked at, because an entity that is not taken is no failure of the pass.
    ac_capture_entity(ctx);
  }
  if (toolkit && !ac_translate_progress(302, 1.0f)) return 0;
  return 1;
}
