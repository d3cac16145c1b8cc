// The faceting step of a model-loading pass: the face pipeline writes the pass's selection into a
// temporary face file, which is read back here record by record. Shells become temporary meshes
// (a fan from each face's first vertex, one triangle per face group) with their merged render
// properties; inserts open and close nested translate contexts.
#include "ov4acad/face_mesh.h"
#include "ov4acad/insert_objects.h"

#include "ov4acad/cad_util.h"
#include "ov4acad/curve_facet.h"
#include "ov4acad/custom_capture.h"
#include "ov4acad/face_file.h"
#include "ov4acad/model_load.h"
#include "host_parts.h"
#include "resbuf_util.h"

#include <win32/files.h>
#include <win32/text.h>
#include <win32/user.h>

#include "acdbads.h"
#include "aced.h"
#include "ov3/decal.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/mapping.h"
#include "ov3/memory.h"
#include "ov3/sys.h"
#include "ov3/thread_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double g_vertex_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void rotate_vector(const double m[16], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}

// The decal and wave lists belong to the properties record that read them; cleared once released
// so that a context copied from this one never releases them again.
void release_lists(ac_object_properties& p) {
  if (p.decals) ov_free_decal_list(p.decals, 1);
  if (p.waves) ac_free_wave_list(p.waves);
  p.decals = nullptr;
  p.waves = nullptr;
}
void release_entity_data(ac_translate_ctx* ctx) {
  if (ctx->entity_data) acutRelRb(ctx->entity_data);
  ctx->entity_data = nullptr;
}

// The cancel state is written by the progress window's thread.
LONG progress_state(const _OV3_DOCUMENT* doc) { return __atomic_load_n(&doc->progress.state, __ATOMIC_ACQUIRE); }
void set_progress_state(_OV3_DOCUMENT* doc, LONG state) {
  __atomic_store_n(&doc->progress.state, state, __ATOMIC_RELEASE);
}

void take_name(ac_translate_ctx* ctx, const int32_t name[2]) {
  ctx->entity[0] = name[0];
  ctx->entity[1] = name[1];
}

// Passes over a shell's body (vertices, normals, faces): false when it cannot be done in step.
bool skip_body(AcFaceStream& in, const ac_face_object_record& r) {
  if (!in.shell_fits(r) || !in.vertices(r.vertex_count, nullptr)) return false;
  if ((r.flags & 8) && !in.normals(r.vertex_count, nullptr)) return false;
  ac_face_polygon p;
  std::vector<int32_t> idx;
  for (int32_t f = 0; f < r.face_count; ++f)
    if (!in.face(p, idx)) return false;
  return true;
}

void inherit(ac_object_properties& p, const ac_object_properties& parent, ac_translate_ctx* ctx) {
  p.flags |= parent.flags;
  p.value_3020 |= parent.value_3020;
  p.self_lum_type |= parent.self_lum_type;
  p.break_angle = std::max(p.break_angle, parent.break_angle);
  for (int i = 0; i < 6; ++i)
    if (p.meshing[i] == -1) p.meshing[i] = parent.meshing[i];
  if (p.circle_resolution == -1) p.circle_resolution = parent.circle_resolution;
  if (p.self_lum_value == 0) p.self_lum_value = parent.self_lum_value;
  if (p.self_lum_colour[0] == 1 && p.self_lum_colour[1] == 1 && p.self_lum_colour[2] == 1)
    std::memcpy(p.self_lum_colour, parent.self_lum_colour, sizeof p.self_lum_colour);
  if (!ctx->mapping) ctx->mapping = ctx->parent->mapping;
  if (!ctx->own_light) ctx->own_light = ctx->parent->own_light;
  if (!ctx->folder_light) ctx->folder_light = ctx->parent->folder_light;
}

// Reads the properties of the entity named in ctx from its data into the context.
void read_properties(ac_translate_ctx* ctx, const double placement[16]) {
  release_lists(ctx->properties);
  get_object_properties(&ctx->properties, ctx->entity, ctx->entity_data, reinterpret_cast<ac_xform>(placement));
  ctx->properties.self_lum_value *= ctx->zone_scale;
  ac_make_mapping_transform(ctx);
}

// The entity curve faceting took last at the current insert level: an entity drawn through several
// primitives has a shell record for each, one after the other, and is meshed from the drawing once.
struct CurveTaken {
  bool valid = false;
  int32_t name[2] = {0, 0};
};
CurveTaken g_curve_taken;

bool taken_already(const ac_face_object_record& r) {
  return g_curve_taken.valid && g_curve_taken.name[0] == r.name[0] && g_curve_taken.name[1] == r.name[1];
}

// One shell: meshed, passed over, or dropped whole when one of its faces is bad; false only when
// its body cannot be read in step.
bool read_entity(AcFaceStream& in, const ac_face_object_record& r, ac_translate_ctx* ctx, ac_mesh_callback cb) {
  ctx->properties.colour_index = r.color_index;
  take_name(ctx, r.name);
  release_entity_data(ctx);
  if (!in.shell_fits(r)) return false;
  ctx->entity_data = acdbEntGetX(ctx->entity, RegappRb());
  // Curves are offered to curve faceting first (never a line); what it takes is not read here.
  bool pass_over = !ctx->entity_data || !ac_entity_is_renderable(ctx) ||
                   (ctx->flags & (OV4_CTX_NOT_MESHED | OV4_CTX_PLANT)) != 0 || taken_already(r);
  if (!pass_over && ac_facet_curve_entity(ctx, cb, r.kind) != 0) {
    pass_over = true;
    g_curve_taken.valid = true;
    g_curve_taken.name[0] = r.name[0];
    g_curve_taken.name[1] = r.name[1];
  }
  if (!pass_over) {
    ac_load_entity_properties(ctx);
    const uint32_t f = ctx->properties.flags;
    pass_over = (f & OV4_OBJ_SKIP) || (ac_external_solution_on() && !(f & OV4_OBJ_RAYTRACE_ONLY));
  }
  if (pass_over) {
    release_entity_data(ctx);
    release_lists(ctx->properties);
    return skip_body(in, r);
  }

  ac_face_mesh* mesh = ac_mesh_new(r.vertex_count);
  bool ok = mesh != nullptr, bad_face = false;
  std::vector<double> xyz(size_t(r.vertex_count) * 3);
  ok = ok && in.vertices(r.vertex_count, xyz.data());
  if (ok && (r.flags & 8)) ok = in.normals(r.vertex_count, nullptr);  // this reader keeps no normals
  for (int32_t i = 0; ok && i < r.vertex_count; ++i) {
    double p[3];
    ac_transform_point(g_vertex_transform, &xyz[size_t(i) * 3], p);
    ac_mesh_set_vertex(mesh->vertices, i, p, mesh->min, mesh->max);
  }
  ac_face_polygon poly;
  std::vector<int32_t> idx;
  for (int32_t f = 0; ok && f < r.face_count; ++f) {
    if (!in.face(poly, idx)) {
      ok = false;
      break;
    }
    // A bad face drops the whole shell, but its indices are read so that the file stays in step.
    if (bad_face) continue;
    if (idx.size() < 3 ||
        std::any_of(idx.begin(), idx.end(), [&](int32_t x) { return x < 0 || x >= r.vertex_count; })) {
      bad_face = true;
      continue;
    }
    // A fan from the first vertex; a triangle with a repeated index is left out.
    const int32_t first = idx[0];
    int32_t previous = idx[1];
    for (size_t k = 2; k < idx.size(); ++k) {
      const int32_t c = idx[k];
      if (first != previous && previous != c && first != c) {
        const int32_t tri[3] = {first, previous, c};
        ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), 3, tri);
      }
      previous = c;
    }
  }
  if (ok && !bad_face) {
    mesh->properties = ctx->properties;
    mesh->mapping = ctx->mapping;
    if (cb) cb(mesh, ctx);
  }
  ac_mesh_free(mesh);
  release_entity_data(ctx);
  release_lists(ctx->properties);
  return ok;
}

class FaceReader {
 public:
  FaceReader(FILE* f, ac_translate_ctx* top, ac_mesh_callback cb) : m_in(f), m_top(top), m_cb(cb) {}
  int run();

 private:
  bool progress(int32_t i, int32_t count);
  AcFaceStream m_in;
  ac_translate_ctx* m_top;
  ac_mesh_callback m_cb;
};

bool FaceReader::progress(int32_t i, int32_t count) {
  if (ac_loading_cancelled(m_top->document)) return false;
  if (i % 32 != 0 && i >= 64) return true;
  const double fraction = count < 2 ? 0.0 : double(i) / double(count - 1);
  return ac_loading_progress(m_top->document, ac_lights_pass() ? 101 : 201, fraction) != 0;
}

int FaceReader::run() {
  ac_face_header h{};
  if (!m_in.header(h, nullptr)) return 0;
  if (h.layer_count < 0 || h.record_count < 0) return 0;
  for (int32_t i = 0; i < h.layer_count; ++i)
    if (!m_in.layer(nullptr)) return 0;
  // Every record takes at least its 40-byte header.
  if (uint64_t(h.record_count) * sizeof(ac_face_object_record) > m_in.left()) return 0;
  ac_translate_ctx* ctx = m_top;
  int result = 1;
  g_curve_taken = CurveTaken();
  for (int32_t i = 0; i < h.record_count && result; ++i) {
    ac_face_object_record r{};
    if (!progress(i, h.record_count) || !m_in.record(r)) {
      result = 0;
      continue;
    }
    // Another insert level: the same entity there is drawn again.
    if (r.tag != 'E') g_curve_taken = CurveTaken();
    if (r.tag == 'E') {
      // A shell that cannot be read in step stops the file: what follows would be misread.
      if (!read_entity(m_in, r, ctx, m_cb)) result = 0;
    } else if (r.tag == 'O') {
      if (!ctx->parent) result = 0;
      else ctx = ac_close_insert(ctx);
    } else if (r.tag == 'U') {
      ac_face_insert_ext x{};
      const double id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
      if (r.flags & 2) {
        if (!m_in.insert(x)) {
          result = 0;
          continue;
        }
      } else {
        std::memcpy(x.xform, id, sizeof id);
      }
      x.xform[3][0] = x.xform[3][1] = x.xform[3][2] = 0;
      x.xform[3][3] = 1;
      ac_translate_ctx* nested = ac_read_insert(&r, ctx, &x, 0);
      if (!nested) result = 0;
      else ctx = nested;
    }
  }
  // Inserts left open by a stop are closed here; the top context belongs to the pass.
  while (ctx != m_top && ctx->parent) ctx = ac_close_insert(ctx);
  return result;
}

}  // namespace

int ac_loading_cancelled(_OV3_DOCUMENT* doc) {
  return !ac_toolkit_request() && doc && progress_state(doc) == OV3_PROGRESS_CANCELLED ? 1 : 0;
}

int ac_loading_progress(_OV3_DOCUMENT* doc, int code, double fraction) {
  if (ac_toolkit_request()) return ac_translate_progress(code, float(fraction)) != 0 ? 1 : 0;
  if (doc) {
    doc->progress.bar.fraction = fraction;
    u16snprintf(doc->progress.bar.text, 64, u"%.0f%%", fraction * 100.0);
    if (ac_load_progress_window_up(doc)) {
      ov_set_progress_window(&doc->progress);
      ov_put_window_on_top_of_host(doc->progress.dialog);
    }
  }
  return 1;
}

void ac_release_entity(ac_translate_ctx* ctx) {
  release_entity_data(ctx);
  release_lists(ctx->properties);
}

void ac_transform_point(const double m[16], const double p[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}

void ac_multiply_matrices(const double a[16], const double b[16], double out[16]) {
  double t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * r + k] * b[4 * k + c];
      t[4 * r + c] = s;
    }
  std::memcpy(out, t, sizeof t);
}

// ---- Meshes -------------------------------------------------------------------------------------

ac_face_mesh* ac_mesh_new(int32_t vertex_count) {
  if (vertex_count < 0) return nullptr;
  auto* m = static_cast<ac_face_mesh*>(std::calloc(1, sizeof(ac_face_mesh)));
  if (!m) return nullptr;
  m->vertex_count = vertex_count;
  if (vertex_count > 0) {
    m->vertices = static_cast<double*>(std::calloc(size_t(vertex_count) * 3, sizeof(double)));
    if (!m->vertices) {
      std::free(m);
      return nullptr;
    }
  }
  for (int a = 0; a < 3; ++a) m->min[a] = 1e12, m->max[a] = -1e15;
  return m;
}

void ac_mesh_set_vertex(double* vertices, int32_t index, const double point[3], double* min, double* max) {
  std::memcpy(vertices + size_t(index) * 3, point, 3 * sizeof(double));
  if (!min || !max) return;
  for (int a = 0; a < 3; ++a) {
    min[a] = std::min(min[a], point[a]);
    max[a] = std::max(max[a], point[a]);
  }
}

ac_mesh_group* ac_mesh_add_group(ac_mesh_group** list) {
  auto* g = static_cast<ac_mesh_group*>(std::calloc(1, sizeof(ac_mesh_group)));
  if (!g) return nullptr;
  g->next = *list;
  *list = g;
  return g;
}

ac_mesh_face* ac_mesh_add_face(ac_mesh_group* group, int32_t n, const int32_t* indices) {
  if (!group) return nullptr;
  const int32_t count = n < 0 ? -n : n;
  auto* f = static_cast<ac_mesh_face*>(std::calloc(1, sizeof(ac_mesh_face)));
  if (!f) return nullptr;
  f->count = count;
  if (count > 0) {
    f->indices = static_cast<int32_t*>(std::malloc(size_t(count) * sizeof(int32_t)));
    if (!f->indices) {
      std::free(f);
      return nullptr;
    }
    std::memcpy(f->indices, indices, size_t(count) * sizeof(int32_t));
  }
  ac_mesh_face** tail = &group->first;
  while (*tail) tail = &(*tail)->next;
  *tail = f;
  ++group->face_count;
  return f;
}

void ac_mesh_free(ac_face_mesh* mesh) {
  if (!mesh) return;
  for (ac_mesh_group* g = mesh->groups; g;) {
    for (ac_mesh_face* f = g->first; f;) {
      ac_mesh_face* next = f->next;
      std::free(f->indices);
      std::free(f);
      f = next;
    }
    ac_mesh_group* next = g->next;
    std::free(g);
    g = next;
  }
  std::free(mesh->vertices);
  std::free(mesh);
}

// ---- Properties ---------------------------------------------------------------------------------

int ac_make_mapping_transform(ac_translate_ctx* ctx) {
  ctx->mapping = nullptr;
  const ac_mapping_block& m = ctx->properties.mapping;
  if (m.mapping_type == 0 || !ctx->group_memory) return 0;
  auto* rec = static_cast<_OV3_MAPPING*>(ov_new_initialized_object(ctx->group_memory, sizeof(_OV3_MAPPING)));
  if (!rec) return 0;
  double z[3] = {m.z_axis[0], m.z_axis[1], m.z_axis[2]};
  const double len = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  if (len > 0)
    for (double& v : z) v /= len;
  double a[3], b[3];
  ov_make_axes(z, a, b, 0.00001);
  double rz[3], ra[3], offset[3];
  rotate_vector(ctx->rotation, z, rz);
  rotate_vector(ctx->rotation, a, ra);
  ac_transform_point(ctx->transform, m.offset, offset);
  for (int i = 0; i < 3; ++i) {
    const double s = m.scale[i];
    rec->InverseScale[i] = std::fabs(s) < 1e-10 ? (s < 0 ? -1e15 : 1e12) : 1.0 / s;
  }
  ov_build_matrix_ex(rz, ra, offset, -double(m.rotation), rec->Matrix);
  rec->Type = m.mapping_type;
  ctx->mapping = rec;
  return 1;
}

int ac_load_entity_properties(ac_translate_ctx* ctx) {
  read_properties(ctx, ctx->transform);
  ctx->material = ac_resolve_entity_material(ctx);
  ac_object_properties& p = ctx->properties;
  if (ctx->parent) inherit(p, ctx->parent->properties, ctx);
  if (ctx->own_light) p.flags |= 0x10000;
  if (ctx->folder_light) {
    p.flags |= 0x20000;
    if (p.self_lum_type == 2) p.flags |= 0x40000;
    if (p.self_lum_type == 3) p.flags |= 0x80000;
  }
  return 1;
}

// ---- Inserts ------------------------------------------------------------------------------------

ac_translate_ctx* ac_read_insert(const ac_face_object_record* header, ac_translate_ctx* parent,
                                 const ac_face_insert_ext* payload, int creation) {
  if (!header || !parent || !payload) return nullptr;
  auto* ctx = static_cast<ac_translate_ctx*>(std::malloc(sizeof(ac_translate_ctx)));
  if (!ctx) return nullptr;
  *ctx = *parent;
  ctx->entity_data = nullptr;
  ctx->properties.decals = nullptr;  // the lists stay the parent's
  ctx->properties.waves = nullptr;
  ctx->depth = parent->depth + 1;
  ctx->parent = parent;
  ctx->child = nullptr;
  parent->child = ctx;
  _OV3_DOCUMENT* doc = parent->document;
  if (ac_load_progress_window_up(doc) && !ac_toolkit_request()) ov_set_progress_window(&doc->progress);

  // Every insert record carries its complete block-to-world matrix: it goes through the model
  // matrix once, never through the enclosing inserts' matrices.
  std::memcpy(ctx->insert_matrix, payload->xform, sizeof ctx->insert_matrix);
  ctx->insert_matrix[12] = ctx->insert_matrix[13] = ctx->insert_matrix[14] = 0;
  ctx->insert_matrix[15] = 1;
  ac_multiply_matrices(g_vertex_transform, ctx->insert_matrix, ctx->transform);
  for (int a = 0; a < 3; ++a)
    ctx->scales[a] = std::sqrt(ctx->transform[a] * ctx->transform[a] + ctx->transform[4 + a] * ctx->transform[4 + a] +
                               ctx->transform[8 + a] * ctx->transform[8 + a]);
  ov_transform_make_r_and_t(ctx->transform, ctx->rotation, ctx->third_matrix, doc ? doc->scale : 1.0);

  // The insert becomes the parent's current entity; what it carries, the entities inside inherit.
  take_name(parent, header->name);
  release_entity_data(parent);
  parent->entity_data = acdbEntGetX(parent->entity, RegappRb());
  if (parent->entity_data) {
    read_properties(parent, ctx->transform);
    // The mapping the insert made is the one its content falls back to.
    ctx->mapping = parent->mapping;
  }

  // The insert's data is the parent's only while the insert is read: it goes on every way out.
  if (ac_is_dome_source(parent->entity_data)) {
    ctx->dome_marker = 1;
    ctx->flags |= OV4_CTX_NOT_MESHED;
    release_entity_data(parent);
    return ctx;
  }
  if (ac_entity_validator_refuses(parent->entity_data)) {
    ctx->flags |= OV4_CTX_NOT_MESHED;
    if (ac_is_any_dome_source(parent->entity_data)) ctx->dome_marker = 1;
    release_entity_data(parent);
    return ctx;
  }
  // The custom-object pass (creation 1) only walks through the block.
  if (creation == 0 && parent->entity_data) ac_insert_objects_to_render(ctx, parent->entity_data);
  release_entity_data(parent);
  return ctx;
}

ac_translate_ctx* ac_close_insert(ac_translate_ctx* ctx) {
  if (!ctx) return nullptr;
  ac_translate_ctx* parent = ctx->parent;
  if (parent) parent->child = nullptr;
  release_entity_data(ctx);
  release_lists(ctx->properties);
  std::free(ctx);
  return parent;
}

const double* ac_vertex_transform(void) { return g_vertex_transform; }
void ac_set_vertex_transform(const double m[16]) { std::memcpy(g_vertex_transform, m, sizeof g_vertex_transform); }

// ---- Reading and the faceting step --------------------------------------------------------------

int ac_read_face_entity(FILE* file, const ac_face_object_record* header, ac_translate_ctx* ctx,
                        ac_mesh_callback callback) {
  if (!file || !header || !ctx) return 0;
  AcFaceStream in(file);
  g_curve_taken = CurveTaken();
  return read_entity(in, *header, ctx, callback) ? 1 : 0;
}

int ac_read_face_file(FILE* file, ac_translate_ctx* ctx, ac_mesh_callback callback) {
  if (!file || !ctx) return 0;
  return FaceReader(file, ctx, callback).run();
}

int ac_facet_selection(ac_translate_ctx* ctx, ac_mesh_callback callback) {
  if (!ctx) return 0;
  ac_set_vertex_transform(ctx->transform);
  ctx->mesh_callback = callback;
  if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase())
    ac_set_curve_segments(ac_curve_segments_from_facetres(db->facetres()));
  const bool toolkit = ac_toolkit_request() != 0;
  // Outside toolkit mode the control window runs the load while the CAD window is disabled. The
  // face pipeline works in the CAD window, so that window takes input again and a notification box
  // over the control window says what is happening; once the faces are written the control window
  // gets its input back for the progress of the reading.
  HWND control = toolkit ? nullptr : ov4::host_parts().control_window();
  HWND main_window = control ? adsw_acadMainWnd() : nullptr;
  HWND box = nullptr;
  const WCHAR* first = ac_text(5800) ? ac_text(5800) : u"";
  const WCHAR* second = ac_text(5801) ? ac_text(5801) : u"";
  if (toolkit) {
    if (!ac_translate_progress(200, 0.0f)) return 0;
  } else {
    if (control) {
      if (main_window) EnableWindow(main_window, TRUE);
      const std::u16string text = std::u16string(first) + u"\n" + second;
      box = ov_create_notify_box(control, text.c_str());
      ov4::host_parts().enable_control_window(FALSE);
      if (main_window) BringWindowToTop(main_window);
      if (box) BringWindowToTop(box);
    }
    acutPrintf(u"\n%s\n%s\n\r\r", first, second);
  }
  WCHAR* name = nullptr;
  if ((ctx->flags & OV4_CTX_PIPELINE_SET) && ac_ent2face(ctx->pipeline_set, &name) == 0 && name) {
    if (ac_text(5802)) acutPrintf(u"%s\n", ac_text(5802));
  }
  if (control) {
    if (box) ov_close_notify_box(box);
    ov4::host_parts().enable_control_window(TRUE);
    if (main_window) EnableWindow(main_window, FALSE);
  }
  if (!name || !name[0]) {
    if (name) acutDelString(name);
    return 0;
  }
  _OV3_DOCUMENT* doc = ctx->document;
  if (!toolkit && doc) {
    set_progress_state(doc, OV3_PROGRESS_STARTED);
    doc->progress.dialog = nullptr;
    if (ov_progress_window(&doc->progress)) {
      ov_wait_for_state_variable(reinterpret_cast<int*>(&doc->progress.state));
      ov_put_window_on_top_of_host(doc->progress.dialog);
      ov_set_progress_window(&doc->progress);
    }
  }
  FILE* f = ac_wfopen(name, u"rb");
  if (!f) {
    DeleteFileW(name);
    acutDelString(name);
    return 0;
  }
  if (!toolkit) {
    if (doc && doc->progress.dialog) UpdateWindow(doc->progress.dialog);
    if (control) UpdateWindow(control);
  }
  int result = ac_read_face_file(f, ctx, callback);
  fclose(f);
  DeleteFileW(name);
  acutDelString(name);
  if (result <= 0) return result;
  if (toolkit && !ac_translate_progress(202, 1.0f)) return 0;
  // The objects kept out of the pipeline draw themselves into the capture; an empty pass set (-1)
  // leaves the result as it is.
  if (ctx->flags & OV4_CTX_CUSTOM_PASS) result &= ac_capture_custom_objects(ctx);
  return result;
}
