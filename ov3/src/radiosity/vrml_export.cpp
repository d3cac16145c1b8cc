// VRML export: the document's model as a VRML 1.0 or 2.0 world with a camera placed like the view,
// either with the radiosity solution baked in as vertex colours or with one flat colour per object.
// The writing runs on a thread of its own while the calling thread shows the modal progress window,
// whose Cancel stops it before the next mesh or primitive.
#include <algorithm>
#include "dialogs/progress_bar_value.h"
#include <atomic>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "image/gamma.h"
#include "ov3/dialogs.h"
#include "ov3/document.h"
#include "ov3/geometry_utils.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/radiosity_mesh.h"
#include "ov3/sys_calls.h"
#include "ov3/vrml.h"
#include "radiosity/radfile_internal.h"

namespace {

constexpr int kChains = 16384;

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool unit3(double v[3]) {
  const double l = std::sqrt(dot3(v, v));
  if (!(l > 1e-12)) return false;
  for (int a = 0; a < 3; ++a) v[a] /= l;
  return true;
}

// The view's camera frame (across, up, back), made orthonormal around its backward axis. A view
// whose up vector is not set (or lies along the backward axis) takes the axes every camera of the
// core takes from its backward axis.
bool camera_frame(const _OV3_RENDER_VIEW* view, double across[3], double up[3], double back[3]) {
  for (int a = 0; a < 3; ++a) back[a] = view->back[a], up[a] = view->up[a];
  if (!unit3(back)) return false;
  const double along = dot3(up, back);
  for (int a = 0; a < 3; ++a) up[a] -= along * back[a];
  if (unit3(up)) {
    cross3(up, back, across);
    return true;
  }
  ov_make_axes(back, across, up, 1e-9);
  return unit3(across) && unit3(up);
}

// The rotation (axis, angle in 0 .. pi) that turns VRML's default camera (looking along -z with +y
// up) onto the view's camera, in the export's axes (x, z, -y of the core). The whole frame is
// turned, not only the view direction: the shortest turn of the direction alone rolls the camera
// of any view that is both turned and tilted.
void camera_rotation_of(const _OV3_RENDER_VIEW* view, double axis[3], double& angle) {
  axis[0] = 0, axis[1] = 1, axis[2] = 0;
  angle = 0.0;
  double across[3], up[3], back[3];
  if (!camera_frame(view, across, up, back)) return;
  // Columns: where the default camera's x, y and z axes go.
  const double* columns[3] = {across, up, back};
  double m[3][3];
  for (int c = 0; c < 3; ++c) {
    m[0][c] = columns[c][0];
    m[1][c] = columns[c][2];
    m[2][c] = -columns[c][1];
  }
  // The rotation's quaternion, taken from the largest of its four terms for accuracy near a half turn.
  const double trace = m[0][0] + m[1][1] + m[2][2];
  double q[4];  // w, x, y, z
  if (trace > 0.0) {
    const double r = 2.0 * std::sqrt(1.0 + trace);
    q[0] = r / 4, q[1] = (m[2][1] - m[1][2]) / r, q[2] = (m[0][2] - m[2][0]) / r, q[3] = (m[1][0] - m[0][1]) / r;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const double r = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[0][0] - m[1][1] - m[2][2]));
    q[0] = (m[2][1] - m[1][2]) / r, q[1] = r / 4, q[2] = (m[0][1] + m[1][0]) / r, q[3] = (m[0][2] + m[2][0]) / r;
  } else if (m[1][1] >= m[2][2]) {
    const double r = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[1][1] - m[0][0] - m[2][2]));
    q[0] = (m[0][2] - m[2][0]) / r, q[1] = (m[0][1] + m[1][0]) / r, q[2] = r / 4, q[3] = (m[1][2] + m[2][1]) / r;
  } else {
    const double r = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[2][2] - m[0][0] - m[1][1]));
    q[0] = (m[1][0] - m[0][1]) / r, q[1] = (m[0][2] + m[2][0]) / r, q[2] = (m[1][2] + m[2][1]) / r, q[3] = r / 4;
  }
  if (q[0] < 0.0)
    for (double& c : q) c = -c;
  double v[3] = {q[1], q[2], q[3]};
  const double sine = std::sqrt(dot3(v, v));
  if (!(sine > 1e-15)) return;
  // + 0.0 so that a zero component prints without a minus sign.
  for (int a = 0; a < 3; ++a) axis[a] = v[a] / sine + 0.0;
  angle = 2.0 * std::atan2(sine, q[0]);
}

// A vertex's index in its shape, by its pointer, in first-use order.
struct VertexEntry {
  VertexEntry* next;
  const void* key;
  int index;
};

struct VertexTable {
  std::mutex export_lock;  // one export at a time: the table and its memory are the process's
  VertexEntry** chains = nullptr;
  _OV3_MEMORY_LIST* memory = nullptr;
};

VertexTable& table() {
  static VertexTable t;
  return t;
}

struct Export {
  FILE* file;
  _OV3_DOCUMENT* doc;
  _OV3_RENDER_VIEW* view;
  int colours;
  int version;
  bool write_failed = false;
  bool cancelled = false;
  std::atomic<bool> window_over{false};
  // The shape being collected.
  std::vector<float> points;  // output coordinates
  std::vector<const float*> front, back;
  std::vector<int> triangles;  // corner indices, three a triangle, in the order found

  void put(const char* text) {
    if (std::fputs(text, file) < 0) write_failed = true;
  }
  void putf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file, format, args) < 0) write_failed = true;
    va_end(args);
  }

  void clear_shape() {
    VertexTable& t = table();
    std::memset(t.chains, 0, kChains * sizeof(VertexEntry*));
    ov_free_memory_list(&t.memory);
    ov_init_memory_list(&t.memory, 0x40000);
    points.clear();
    front.clear();
    back.clear();
    triangles.clear();
  }

  // The vertex's index in the shape, adding it on first use; -1 when memory ran out.
  int index_of(const void* key, const float position[3], const float* f, const float* b) {
    VertexTable& t = table();
    const unsigned chain = (reinterpret_cast<uintptr_t>(key) >> 3) & (kChains - 1);
    for (VertexEntry* e = t.chains[chain]; e; e = e->next)
      if (e->key == key) return e->index;
    auto* e = static_cast<VertexEntry*>(ov_new_object(t.memory, sizeof(VertexEntry)));
    if (!e) return -1;
    e->key = key;
    e->index = static_cast<int>(front.size());
    e->next = t.chains[chain];
    t.chains[chain] = e;
    const double s = doc->inverse_scale;
    points.push_back(static_cast<float>(position[0] * s));
    points.push_back(static_cast<float>(position[2] * s));
    points.push_back(static_cast<float>(-position[1] * s));
    front.push_back(f);
    back.push_back(b);
    return e->index;
  }

  // Four entries a line: each entry followed by ", " when more follow, a line break after every
  // fourth, and a line break after the last.
  template <class Fn>
  void list(int count, Fn&& entry) {
    for (int i = 0; i < count; ++i) {
      entry(i);
      if (i + 1 < count) {
        put(", ");
        if ((i + 1) % 4 == 0) put("\n    ");
      }
    }
    put("\n");
  }
  void point_list() {
    list(static_cast<int>(front.size()),
         [&](int i) { putf("%.5f %.5f %.5f", points[3 * i], points[3 * i + 1], points[3 * i + 2]); });
  }
  void colour_list(const std::vector<const float*>& colours) {
    list(static_cast<int>(colours.size()), [&](int i) {
      const float* c = colours[i];
      putf("%.3f %.3f %.3f", c[0], c[1], c[2]);
    });
  }
  // The newest triangle first; corners 0, 1, 2 or reversed.
  void triangle_list(bool reversed, bool one_line) {
    const int n = static_cast<int>(triangles.size() / 3);
    auto corners = [&](int i) {
      const int* t = &triangles[3 * (n - 1 - i)];
      if (reversed) putf(one_line ? "%i, %i, %i, -1" : "%i %i %i -1", t[2], t[1], t[0]);
      else putf(one_line ? "%i, %i, %i, -1" : "%i %i %i -1", t[0], t[1], t[2]);
    };
    if (!one_line) {
      list(n, corners);
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (i) put(", ");
      corners(i);
    }
    put("\n");
  }

  bool stop_requested() {
    if (__atomic_load_n(&doc->progress.state, __ATOMIC_ACQUIRE) == OV3_PROGRESS_CANCELLED) cancelled = true;
    return cancelled;
  }
  void show(double done, double total) {
    double f = total > 0 ? done / total : 0.0;
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    ov_progress_bar_store(&doc->progress.bar, f, false);
    if (__atomic_load_n(&doc->progress.dialog, __ATOMIC_ACQUIRE)) ov_set_progress_window(&doc->progress);
  }

  void camera() {
    const double s = doc->inverse_scale;
    const double* e = view->eye;
    double axis[3] = {0, 1, 0}, angle = 0.0;
    camera_rotation_of(view, axis, angle);
    const bool orient = std::fabs(angle) > 0.001;
    if (version == 1) {
      put("PerspectiveCamera { ");
      putf(" position %.5f %.5f %.5f ", e[0] * s, e[2] * s, -e[1] * s);
      if (orient) putf(" orientation %.5f %.5f %.5f %.5f\n", axis[0], axis[1], axis[2], angle);
      put("}\n");
    } else {
      put("Viewpoint {\n");
      putf(" position %.5f %.5f %.5f\n", e[0] * s, e[2] * s, -e[1] * s);
      if (orient) putf(" orientation %.5f %.5f %.5f %.5f\n", axis[0], axis[1], axis[2], angle);
      put("}\n");
    }
  }

  void radiosity_body(bool two_sided) {
    if (version == 2) {
      put("\nShape {\n geometry IndexedFaceSet {\n  coord DEF OV3_COORDS Coordinate {\n   point [\n    ");
      point_list();
      put("   ]\n  }\n  coordIndex [\n    ");
      triangle_list(false, false);
      put("   ]\n  color Color {\n   color [\n    ");
      colour_list(front);
      put("   ]\n  }\n }\n}\n");
      if (two_sided) {
        put("\nShape {\n geometry IndexedFaceSet {\n  coord USE OV3_COORDS\n  coordIndex [\n    ");
        triangle_list(true, false);
        put("   ]\n  color Color {\n   color [\n    ");
        colour_list(back);
        put("   ]\n  }\n }\n}\n");
      }
      return;
    }
    put("Coordinate3 {\n point [\n    ");
    point_list();
    put(" ]\n}\nMaterial {\n diffuseColor [\n    ");
    colour_list(front);
    put(" ]\n}\nIndexedFaceSet {\n coordIndex [\n    ");
    triangle_list(false, true);
    put(" ]\n materialIndex [\n    ");
    triangle_list(false, true);
    put(" ]\n }\n");
    if (two_sided) {
      put("Material {\n diffuseColor [\n    ");
      colour_list(back);
      put(" ]\n}\nIndexedFaceSet {\n coordIndex [\n    ");
      triangle_list(true, true);
      put(" ]\n materialIndex [\n    ");
      triangle_list(true, true);
      put(" ]\n }\n");
    }
  }

  bool add_leaves(_OV3_RMESH_ELEMENT* top) {
    std::vector<_OV3_RMESH_ELEMENT*> stack{top};
    while (!stack.empty()) {
      _OV3_RMESH_ELEMENT* e = stack.back();
      stack.pop_back();
      if (e->children[0]) {
        for (int k = 3; k >= 0; --k)
          if (e->children[k]) stack.push_back(e->children[k]);
        continue;
      }
      _OV3_RMESH_VERTEX* slots[6];
      const BYTE(*tris)[3] = nullptr;
      const int n = ov_rmesh_leaf_triangles(e, slots, &tris);
      for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
          _OV3_RMESH_VERTEX* v = slots[tris[t][k]];
          const int i = index_of(v, v->position, v->front, v->back);
          if (i < 0) return false;
          triangles.push_back(i);
        }
    }
    return true;
  }

  void radiosity_shapes() {
    const double total = doc->group_a.counters[OV3_COUNT_FACES] + doc->group_b.counters[OV3_COUNT_FACES];
    double done = 0;
    for (_OV3_RMESH* first : {doc->group_b.rmeshes, doc->group_a.rmeshes})
      for (_OV3_RMESH* m = first; m; m = m->next) {
        if (stop_requested() || write_failed) return;
        show(done, total);
        clear_shape();
        for (_OV3_RMESH_ELEMENT_NODE* n = m->elements; n; n = n->next) {
          if (!add_leaves(n->element)) {
            write_failed = true;
            return;
          }
          ++done;
        }
        radiosity_body(!(m->mesh_flags & OV3_RMESH_SOLID));
      }
  }

  void flat_body(const float colour[3]) {
    if (version == 2) {
      put("\nShape {\n appearance Appearance {\n  material Material {\n");
      putf("  diffuseColor %.3f %.3f %.3f\n", colour[0], colour[1], colour[2]);
      put("  }\n }\n geometry IndexedFaceSet {\n  solid FALSE\n  coord Coordinate {\n   point [\n    ");
      point_list();
      put("   ]\n  }\n  coordIndex [\n    ");
      triangle_list(false, false);
      put("   ]\n }\n}\n");
      return;
    }
    put("Material {\n");
    putf(" diffuseColor %.3f %.3f %.3f\n", colour[0], colour[1], colour[2]);
    put("}\nCoordinate3 {\n   point [\n    ");
    point_list();
    put("   ]\n}\nIndexedFaceSet {\n  coordIndex [\n    ");
    triangle_list(false, true);
    put("   ]\n}\n");
  }

  void flat_shapes() {
    const double total = doc->group_a.prim_count + doc->group_b.prim_count;
    double done = 0;
    const void* shape_mesh = nullptr;
    float colour[3] = {0, 0, 0};
    auto flush = [&] {
      if (shape_mesh && !triangles.empty()) flat_body(colour);
      shape_mesh = nullptr;
      clear_shape();
    };
    clear_shape();
    for (_OV3_PRIM* first : {doc->group_b.prims, doc->group_a.prims})
      for (_OV3_PRIM* p = first; p; p = p->next) {
        if (stop_requested() || write_failed) return;
        show(done++, total);
        const int type = p->vft ? p->vft->type : 0;
        const void* mesh = nullptr;
        _OV3_RMESH_VERTEX* rv[3] = {};
        _OV3_YVERTEX* yv[3] = {};
        if (type == 1) {
          auto* prim = reinterpret_cast<_OV3_RMESH_PRIM*>(p);
          mesh = prim->mesh;
          ov_rmesh_element_corners(prim->element, rv);
        } else if (type == 2) {
          auto* face = reinterpret_cast<_OV3_YFACE*>(p);
          mesh = face->attr;
          for (int k = 0; k < 3; ++k) yv[k] = face->vertex[k];
        } else {
          flush();
          continue;
        }
        if (mesh != shape_mesh) {
          flush();
          shape_mesh = mesh;
          ov_prim_average_color(p, colour);
          for (float& c : colour) c = static_cast<float>(std::pow(std::max(c, 0.0f), 1.0 / OV3_MATERIAL_GAMMA));
        }
        for (int k = 0; k < 3; ++k) {
          const void* key = type == 1 ? static_cast<const void*>(rv[k]) : static_cast<const void*>(yv[k]);
          const float* pos = type == 1 ? rv[k]->position : yv[k]->position;
          const int i = index_of(key, pos, nullptr, nullptr);
          if (i < 0) {
            write_failed = true;
            return;
          }
          triangles.push_back(i);
        }
      }
    flush();
  }

  void run() {
    put(version == 1 ? "#VRML V1.0 ascii\n" : "#VRML V2.0 utf8\n");
    camera();
    if (colours) {
      if (version == 1)
        put("MaterialBinding {value PER_VERTEX_INDEXED}\nShapeHints {vertexOrdering COUNTERCLOCKWISE shapeType SOLID}\n");
      radiosity_shapes();
    } else {
      flat_shapes();
    }
    clear_shape();
  }
};

unsigned writer_thread(void* arg) {
  auto* x = static_cast<Export*>(arg);
  x->run();
  if (std::fflush(x->file) != 0 || std::ferror(x->file)) x->write_failed = true;
  if (std::fclose(x->file) != 0) x->write_failed = true;
  x->file = nullptr;
  if (!x->cancelled) {
    // The window may not be up yet: closing it before it shows would leave it open for good, so
    // the close waits for the window or for the caller's word that there is none.
    _OV3_PROGRESS* p = &x->doc->progress;
    while (!__atomic_load_n(&p->dialog, __ATOMIC_ACQUIRE) && !x->window_over.load()) Sleep(1);
    __atomic_store_n(&p->state, OV3_PROGRESS_DONE, __ATOMIC_RELEASE);
    if (__atomic_load_n(&p->dialog, __ATOMIC_ACQUIRE) && !x->window_over.load()) ov_set_progress_window(p);
  }
  return 0;
}

}  // namespace

void ov_vrml_term(void) {
  VertexTable& t = table();
  std::lock_guard<std::mutex> hold(t.export_lock);
  ov_free(t.chains);
  t.chains = nullptr;
  ov_free_memory_list(&t.memory);
}

OV3_API int ov_write_vrml(const WCHAR* path, _OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, int colours, int version,
                          HWND parent) {
  // Only the two versions exist; any other number would mix one's header with the other's shapes.
  if (!path || !doc || !view || (version != 1 && version != 2)) return 0;
  VertexTable& t = table();
  std::lock_guard<std::mutex> hold(t.export_lock);
  if (!t.chains && !(t.chains = static_cast<VertexEntry**>(ov_calloc(kChains, sizeof(VertexEntry*))))) return 0;
  _OV3_PROGRESS* p = &doc->progress;
  std::memset(p, 0, sizeof *p);
  static const char16_t kCaption[] = u"Writing VRML File";
  std::memcpy(p->caption, kCaption, sizeof kCaption);
  std::memcpy(p->bar.text, u"0%", sizeof(u"0%"));
  // Written beside the old file and put in its place only when whole: a cancelled or failed export
  // leaves the earlier file as it was.
  const std::u16string temp = ov_radfile_sibling_path(path);
  FILE* file = ov_open_file(temp.c_str(), u"w");
  if (!file) return 0;
  Export x{file, doc, view, colours, version};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, writer_thread, &x, 0, nullptr));
  if (!thread) {
    std::fclose(file);
    DeleteFileW(temp.c_str());
    return 0;
  }
  ov_create_progress_window(p, parent);
  x.window_over = true;
  // The writer may be updating the window just as it closed: what it sends to this thread is
  // delivered while the caller waits, so neither waits for the other.
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0) break;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  CloseHandle(thread);
  if (x.cancelled || x.write_failed) {
    DeleteFileW(temp.c_str());
    if (x.cancelled) __atomic_store_n(&p->state, OV3_PROGRESS_STARTED, __ATOMIC_RELEASE);
    return 0;
  }
  if (!MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temp.c_str());
    return 0;
  }
  return 1;
}
