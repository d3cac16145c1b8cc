// The plant previewer's thread, its requests and its two views.
//
// Requests copy the definition under the lock, so the dialogs go on editing theirs while a pass
// grows the copy. Abort is an interlocked flag that each request raises; the ray trace tests it at
// every row, which is why a newer request never waits for an old picture to finish. Busy and
// pending are polled by the dialogs and so are read and written atomically.
#include "ov3/plant_previewer.h"


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/gamma.h"
#include "ov3/colour.h"
#include "ov3/control_handlers.h"
#include "ov3/display.h"
#include "ov3/dialogs.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3/prim.h"
#include "ov3/ray.h"

namespace {

// Pieces of the outline: a branch segment or a leaf, its points in the view's plane.
struct OutlineNode {
  OutlineNode* next;
  int kind;      // 0 segment; 1, 2, 3 leaf by its type
  int selected;  // belongs to the selected component
  int count;
  // Declared with one element but allocated for count of them: new_node adds 16 bytes for each
  // point to the offset of this member. A node must therefore not be copied by value or measured
  // with sizeof.
  double points[1][2];  // count of them
};

// One primitive in a grid cell.
struct CellEntry {
  // The chain belongs to one cell, so a primitive that spans several cells has an entry of its own
  // in each of them.
  CellEntry* next;
  _OV3_PRIM* prim;
};

constexpr int kGrid = 16;
constexpr int kBlockBytes = 256 * 1024;

// Counters of the render copy: segment pieces, segments, the three leaf types, bytes allocated.
enum { kPieces = 0, kSegments = 1, kLeaves = 2, kBytes = 5 };

// What a pass draws with: set by the callers under the lock, copied by the pass under the lock.
struct Settings {
  _OV3_DOCUMENT* document = nullptr;
  HWND outline_window = nullptr;
  HBITMAP outline_bitmap = nullptr;
  HWND rt_window = nullptr;
  HBITMAP rt_bitmap = nullptr;
  void* rt_bits = nullptr;
  // Bytes between the end of one row's pixels and the start of the next. A 24-bit row of 101
  // pixels takes 303 bytes, so a bitmap with rows aligned to 4 bytes needs a gap of 1.
  int rt_row_gap = 0;
  // Below 15 the ray trace writes one palette index for each pixel, otherwise three bytes in blue,
  // green, red order.
  int rt_bits_per_pixel = 24;
  int season = 3;
  double diameter = 0.2;
  int draw_leaves = 1;
  int rt_enabled = 1;
  BYTE sky[3] = {54, 227, 252};
  HWND editor = nullptr;
};

// One instance serves the dialogs and the thread. The lock guards set, request, mode, the request
// counts and height. The pass, the render copy, the memory list and what is allocated from it
// belong to the thread; others may touch them only after term_plant_previewer has seen the thread
// end.
struct State {
  Settings set;   // the callers'
  Settings pass;  // the running pass's copy
  _OV3_PLANT* current = nullptr;
  _OV3_PLANT_COMPONENT* selected = nullptr;
  _OV3_PLANT* request = nullptr;
  _OV3_PLANT_COMPONENT* request_selected = nullptr;
  _OV3_PLANT* render = nullptr;
  _OV3_PLANT_COMPONENT* render_selected = nullptr;
  int mode = 0;
  int requests = 0;  // requests made so far, under the lock
  int drawn = 0;     // the request the running pass draws

  // The thread reads this only after a wake, so raising it must be followed by setting the event.
  int stop = 0;
  LONG abort = 0;
  // Covers growing the plant and drawing its outline; run_pass clears it before the ray trace
  // starts.
  int busy = 0;
  // Stays 1 until the newest request's ray trace has ended too, so waiting on it can take much
  // longer than waiting on busy.
  int pending = 0;
  // Auto-reset: several requests made during one pass leave a single wake, which is enough because
  // request holds only the newest copy.
  HANDLE event = nullptr;
  CRITICAL_SECTION lock;
  bool lock_made = false;
  HANDLE thread = nullptr;

  // Owns the outline nodes and the cell entries. It is freed as a whole when the next pass begins,
  // which is why nothing frees them one by one.
  _OV3_MEMORY_LIST* memory = nullptr;
  OutlineNode* outline = nullptr;
  _OV3_PRIM* prims = nullptr;
  CellEntry** grid = nullptr;
  int result = 1;
  double height = 0.0;  // of the last pass, under the lock
  int pens_made = 0;
  HPEN pens[5] = {};  // red, green, white, yellow, black
};

State g;

// The flags stay plain ints, and load and store give them acquire and release order. What the
// thread wrote before a store, such as the height before busy goes to 0, is visible to whoever
// loads the new value.
int load(const int& v) { return std::atomic_ref<const int>(v).load(std::memory_order_acquire); }
void store(int& v, int value) { std::atomic_ref<int>(v).store(value, std::memory_order_release); }

bool is_groundcover(const _OV3_PLANT* p) { return (p->flags & 0x4) != 0; }
bool is_creeper(const _OV3_PLANT* p) { return (p->flags & 0x2) != 0; }
// Top view (x, y) for creepers and groundcovers, side view (y, z) for the rest.
bool top_view(const _OV3_PLANT* p) { return (p->flags & 0x6) != 0; }

// Keeps two of the three coordinates: the point (1, 2, 3) becomes (1, 2) from above and (2, 3)
// from the side.
void project(const _OV3_PLANT* p, const double point[3], double out[2]) {
  if (top_view(p)) {
    out[0] = point[0];
    out[1] = point[1];
  } else {
    out[0] = point[1];
    out[1] = point[2];
  }
}

// The box holds three minima, then three maxima. It can only grow here, so a box left from earlier
// growth would not shrink to fit.
void widen(_OV3_PLANT* p, const double point[3]) {
  for (int a = 0; a < 3; ++a) {
    p->bounds[a] = std::min(p->bounds[a], point[a]);
    p->bounds[a + 3] = std::max(p->bounds[a + 3], point[a]);
  }
}

// A node of n points from the pass's memory, counted against the plant's allocation limit; 0 or -1
// (the limit) on failure, which ends the generation with that result.
OutlineNode* new_node(_OV3_PLANT* plant, int n, int* failure) {
  // With 8-byte pointers the points start at offset 24, so a leaf's two points make a block of 24
  // + 32 = 56 bytes.
  const int bytes = int(offsetof(OutlineNode, points)) + 16 * n;
  void* block = ov_new_limited_object(plant, g.memory, bytes);
  // The allocator has two failure values, and -1 would pass a plain null test, so both are checked
  // before the block is used.
  if (!block || block == reinterpret_cast<void*>(-1)) {
    *failure = block ? -1 : 0;
    return nullptr;
  }
  return static_cast<OutlineNode*>(block);
}

// Reached through segment_fn while the plant grows. The ray trace's primitives come first, and a
// result of 0 or less from them is passed on before any outline is made. A segment without pieces
// counts as success and leaves no node.
int build_segment(_OV3_PLANT_INSTANCE* c, void* user) {
  _OV3_PLANT* plant = g.render;
  if (g.pass.rt_enabled) {
    const int r = ov_plant_add_segment(c, user);
    if (r <= 0) return r;
  }
  // The count is capped at the array's size so that the loop below can't read past the last piece.
  const int n = std::min(c->segment_count, OV3_PLANT_MAX_SEGMENTS);
  if (n <= 0) return 1;
  int failure = 0;
  OutlineNode* node = new_node(plant, n + 1, &failure);
  if (!node) return failure;
  node->kind = 0;
  // Comparing pointers works because both sides belong to the render copy: ov_dupe_plant_def gave
  // back the copy's own counterpart of the selected component.
  node->selected = c->component == g.render_selected;
  node->count = n + 1;
  double point[3];
  // Only the first piece's origin is read; each later point is the previous one moved by the
  // piece's length along its third axis. Two pieces of 0.5 going straight up from the ground give
  // heights 0, 0.5 and 1, hence n + 1 points for n pieces.
  std::memcpy(point, c->segments[0].origin, sizeof point);
  project(plant, point, node->points[0]);
  widen(plant, point);
  for (int i = 0; i < n; ++i) {
    const _OV3_PLANT_FRAME& piece = c->segments[i];
    for (int a = 0; a < 3; ++a) point[a] += piece.axis[2][a] * piece.length;
    project(plant, point, node->points[i + 1]);
    widen(plant, point);
  }
  plant->counters[kPieces] += n;
  plant->counters[kSegments] += 1;
  // Pushed at the front, so the outline is later drawn in the reverse of the order in which the
  // parts were made.
  node->next = g.outline;
  g.outline = node;
  return 1;
}

// The leaf's counterpart of build_segment, reached through part_fn, with the same rule for
// results. In the outline a leaf is one line from its origin to its tip, whatever its shape.
int build_leaf(_OV3_PLANT_INSTANCE* c, void* user) {
  _OV3_PLANT* plant = g.render;
  if (g.pass.rt_enabled) {
    const int r = ov_plant_add_leaf(c, user);
    if (r <= 0) return r;
  }
  int failure = 0;
  OutlineNode* node = new_node(plant, 2, &failure);
  if (!node) return failure;
  const _OV3_PLANT_COMPONENT* comp = c->component;
  // A sectioned leaf lies along its current section's frame; other shapes along the part's own.
  const bool sectioned = comp->shape_kind == 1;
  // The index is forced into the array before it is used, since the section comes from the
  // generator and is not checked elsewhere here.
  const int section = std::clamp(c->section, 0, OV3_PLANT_MAX_SEGMENTS - 1);
  const double* origin = sectioned ? c->segments[section].origin : c->origin;
  const double* along = sectioned ? c->segments[section].axis[2] : c->axis[2];
  const double size = (comp->shape_size[1] > 0.0 ? comp->shape_size[1] : comp->shape_size[0]) *
                      (c->part_scale > 0.0 ? c->part_scale : 1.0);
  double tip[3];
  for (int a = 0; a < 3; ++a) tip[a] = origin[a] + size * along[a];
  const int type = comp->part_kind;
  // Every type other than 1 and 2 becomes 3, which keeps the counter index below within 2 to 4 and
  // so clear of the bytes in slot 5.
  node->kind = type == 1 ? 1 : (type == 2 ? 2 : 3);
  node->selected = comp == g.render_selected;
  node->count = 2;
  project(plant, origin, node->points[0]);
  project(plant, tip, node->points[1]);
  widen(plant, origin);
  widen(plant, tip);
  plant->counters[kLeaves + node->kind - 1] += 1;
  node->next = g.outline;
  g.outline = node;
  return 1;
}

// ---- Outline view -----------------------------------------------------------------------------------

HPEN pen_for(const OutlineNode* node) {
  // Selection wins over the leaf colours. With leaves switched off draw_outline skips leaf nodes,
  // so black is then used for segments alone.
  if (node->selected) return g.pens[0];
  if (g.pass.draw_leaves) {
    if (node->kind == 3) return g.pens[1];
    if (node->kind == 2) return g.pens[2];
    if (node->kind == 1) return g.pens[3];
  }
  return g.pens[4];
}

void draw_outline(const _OV3_PLANT* plant) {
  if (!g.pass.outline_window || !g.pass.outline_bitmap) return;
  // The pens are made at the first drawing and kept for later passes; ov_plant_previewer_release
  // deletes them. Width 0 gives lines one pixel wide at any scale.
  if (!g.pens_made) {
    const COLORREF colours[5] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) g.pens[i] = CreatePen(PS_SOLID, 0, colours[i]);
    g.pens_made = 1;
  }
  RECT client{};
  GetClientRect(g.pass.outline_window, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  HDC window_dc = GetDC(g.pass.outline_window);
  HDC dc = CreateCompatibleDC(window_dc);
  HGDIOBJ old_bitmap = SelectObject(dc, g.pass.outline_bitmap);
  // Readers of the picture hold the lock; so does its drawing.
  EnterCriticalSection(&g.lock);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));

  // The extent in the view's plane: a creeper's from its outline box, a tree's and a
  // groundcover's from the side (height from the ground up).
  const double* b = plant->bounds;
  double extent_u = 0.0, extent_v = 0.0, min_u = 0.0;
  if (is_creeper(plant)) {
    extent_u = b[3] - b[0];
    extent_v = b[4] - b[1];
    min_u = b[0];
  } else if (is_groundcover(plant)) {
    extent_u = b[3] - b[0];
    extent_v = b[4] - b[1];
    min_u = b[0];
  } else {
    // The width is measured along y, but the height is the top alone: the ground at 0 is always
    // the lower edge, and what lies below it falls outside the picture.
    extent_u = b[4] - b[1];
    extent_v = b[5];
    min_u = b[1];
  }
  // A maximum below its minimum marks a box that no point has widened, and the scale then stays at
  // 1.
  const bool any = plant->bounds[3] >= plant->bounds[0];
  double scale = 1.0;
  if (any && (extent_u > 1e-12 || extent_v > 1e-12)) {
    // A flat direction gets a huge scale so that it can't win the minimum. A window of 200 by 300
    // and extents of 2 and 10 give 100 and 30, so 30 is used and the whole plant fits.
    const double by_u = extent_u > 1e-12 ? width / extent_u : 1e300;
    const double by_v = extent_v > 1e-12 ? height / extent_v : 1e300;
    scale = std::min(by_u, by_v);
  }
  // A tree or creeper gets a margin and stands in the middle; a groundcover is a tile that starts
  // at the left edge.
  double origin = -min_u;
  if (!is_groundcover(plant)) {
    scale /= 1.1;
    // This puts u = 0, not the centre of the box, in the middle: (0 + origin) * scale is width /
    // 2. It is computed after the margin because it depends on the final scale.
    origin = width / 2.0 / scale;
  }
  const double min_v = is_groundcover(plant) ? b[1] : 0.0;

  HPEN current = nullptr;
  HGDIOBJ old_pen = nullptr;
  std::vector<POINT> points;
  for (const OutlineNode* node = g.outline; node; node = node->next) {
    if (node->kind != 0 && !g.pass.draw_leaves) continue;
    HPEN pen = pen_for(node);
    // A pen is selected only when the colour changes. The first one replaced is kept, because no
    // pen of ours may stay selected in the context.
    if (pen != current) {
      HGDIOBJ previous = SelectObject(dc, pen);
      if (!old_pen) old_pen = previous;
      current = pen;
    }
    points.resize(size_t(node->count));
    for (int i = 0; i < node->count; ++i) {
      const double u = node->points[i][0], v = node->points[i][1];
      points[size_t(i)].x = LONG(std::lround((u + origin) * scale));
      // A creeper hangs from the top edge: v = -3 at a scale of 20 gives y = 60. The others are
      // measured up from the bottom edge, since window coordinates grow downwards.
      points[size_t(i)].y = is_creeper(plant) ? LONG(std::lround(-v * scale))
                                              : LONG(std::lround(height - (v - min_v) * scale));
    }
    Polyline(dc, points.data(), node->count);
  }
  if (old_pen) SelectObject(dc, old_pen);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  LeaveCriticalSection(&g.lock);
  // The copy starts at 2 and ends one pixel short of the right and lower edges, so the window's
  // border is left alone.
  BitBlt(window_dc, 2, 2, width - 3, height - 3, dc, 0, 0, SRCCOPY);
  // The bitmap came from the caller and can be selected into only one context at a time, so it is
  // released here for whoever draws it next.
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
  ReleaseDC(g.pass.outline_window, window_dc);
  // GDI may hold back a thread's calls in a batch. The flush makes the outline appear now and not
  // after the ray trace that may follow.
  GdiFlush();
}

// ---- Ray-traced view ----------------------------------------------------------------------------------

void busy_mark(HDC dc, int right, int bottom) {
  // Drawn with exclusive or, so a second call at the same place takes the mark away. An aborted
  // trace relies on that; otherwise the finished picture is copied over it.
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, pen);
  const int previous = SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, right - 10, bottom - 10, nullptr);
  LineTo(dc, right - 18, bottom - 10);
  SetROP2(dc, previous);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void draw_raytrace(const _OV3_PLANT* plant) {
  if (!g.pass.rt_window || !g.pass.rt_bits) return;
  if (!g.grid) g.grid = static_cast<CellEntry**>(ov_calloc(kGrid * kGrid, sizeof(CellEntry*)));
  if (!g.grid) return;
  // The grid is kept between passes, but its chains point into the memory list that run_pass has
  // freed, so they must be dropped before a primitive is entered.
  std::memset(g.grid, 0, sizeof(CellEntry*) * kGrid * kGrid);
  RECT client{};
  GetClientRect(g.pass.rt_window, &client);
  int width = client.right - client.left, height = client.bottom - client.top;
  BITMAP bm{};
  if (g.pass.rt_bitmap && GetObjectW(g.pass.rt_bitmap, sizeof bm, &bm)) {
    // Never past the picture, whatever the window's size.
    width = std::min(width, int(bm.bmWidth));
    // A bitmap's height can be negative to mark the order of its rows, so only its size is
    // compared.
    height = std::min(height, std::abs(int(bm.bmHeight)));
  }
  if (width <= 0 || height <= 0) return;

  // The view plane: (x, y) seen from above for creepers and groundcovers, (y, z) from the side.
  const bool top = top_view(plant);
  const int ua = top ? 0 : 1, va = top ? 1 : 2;
  // For a box around zero this leaves a margin of five percent on both sides: -1 to 3 becomes
  // -1.05 to 3.15.
  double u0 = plant->bounds[ua] * 1.05, u1 = plant->bounds[ua + 3] * 1.05;
  double v0 = plant->bounds[va] * 1.05, v1 = plant->bounds[va + 3] * 1.05;
  // Written as a negation so that an empty, inverted or not-a-number range falls back to -1 to 1
  // and the divisions below stay defined.
  if (!(u1 > u0)) u0 = -1.0, u1 = 1.0;
  if (!(v1 > v0)) v0 = -1.0, v1 = 1.0;
  double side_u = u1 - u0, side_v = v1 - v0;
  const double aspect = double(width) / double(height);
  if (side_u / side_v < aspect) {
    // The shorter side grows equally at both ends until the pixels are square. With sides 2 and 4
    // and a window of 300 by 200, grow is 4 * 1.5 - 2 = 4, the width becomes 6, and 6 / 4 matches
    // the window's 1.5.
    const double grow = side_v * aspect - side_u;
    u0 -= grow / 2, u1 += grow / 2, side_u = u1 - u0;
  } else {
    const double grow = side_u / aspect - side_v;
    v0 -= grow / 2, v1 += grow / 2, side_v = v1 - v0;
  }
  const double grid_u = kGrid / side_u, grid_v = kGrid / side_v;
  const double step_u = side_u / width, step_v = side_v / height;

  // Testing also clears the flag. Nothing is lost by that, because the request that raised it sets
  // the event as well and the thread's loop runs again.
  if (InterlockedExchange(&g.abort, 0) == 1) return;

  for (_OV3_PRIM* p = g.prims; p; p = p->next) {
    double box[6];
    // A primitive that can't give its bounds enters no cell and so doesn't appear in the picture.
    if (!p->vft->get_bounds || !p->vft->get_bounds(p, box)) continue;
    // The box is turned into a range of cells and clamped, so parts beyond the view land in the
    // edge cells. With u0 = -1 and 4 cells to the unit, a box from 1.0 to 1.6 covers columns 8 to
    // 10.
    const int c0 = std::clamp(int(std::floor((box[ua] - u0) * grid_u)), 0, kGrid - 1);
    const int c1 = std::clamp(int(std::floor((box[ua + 3] - u0) * grid_u)), 0, kGrid - 1);
    const int r0 = std::clamp(int(std::floor((box[va] - v0) * grid_v)), 0, kGrid - 1);
    const int r1 = std::clamp(int(std::floor((box[va + 3] - v0) * grid_v)), 0, kGrid - 1);
    for (int r = r0; r <= r1; ++r)
      for (int col = c0; col <= c1; ++col) {
        auto* e = static_cast<CellEntry*>(ov_new_object(g.memory, sizeof(CellEntry)));
        // Without memory for an entry the primitive is missing from this cell only; the picture
        // goes on.
        if (!e) continue;
        e->prim = p;
        e->next = g.grid[r * kGrid + col];
        g.grid[r * kGrid + col] = e;
      }
  }

  HDC window_dc = GetDC(g.pass.rt_window);
  busy_mark(window_dc, width, height);
  const bool palette = g.pass.rt_bits_per_pixel < 15;
  auto* out = static_cast<BYTE*>(g.pass.rt_bits);
  // A row is shaded aside and copied in under the lock, which readers of the picture hold.
  std::vector<BYTE> line(size_t(width) * (palette ? 1 : 3));
  _OV3_RAY ray{};
  // Bottom-up rows: the first row in memory is the picture's lowest.
  for (int row = 0; row < height; ++row) {
    if (InterlockedExchange(&g.abort, 0) == 1) {
      // The rows finished so far stay in the bitmap, but the window isn't updated; the newer
      // request will draw over them.
      busy_mark(window_dc, width, height);
      ReleaseDC(g.pass.rt_window, window_dc);
      return;
    }
    // The half aims at the pixel's centre. v grows with the row, which fits a bitmap whose first
    // row in memory is the lowest.
    const double v = v0 + (row + 0.5) * step_v;
    const int cell_v = std::clamp(int(std::floor((v - v0) * grid_v)), 0, kGrid - 1);
    BYTE* pixel = line.data();
    for (int column = 0; column < width; ++column) {
      const double u = u0 + (column + 0.5) * step_u;
      const int cell_u = std::clamp(int(std::floor((u - u0) * grid_u)), 0, kGrid - 1);
      // Cleared for each pixel, or the previous pixel's hit would show where this ray meets
      // nothing.
      std::memset(&ray, 0, sizeof ray);
      if (top) {
        // The rays are parallel to the axis that the view drops, so a ray stays over one point of
        // the plane. That is why it needs only the primitives of a single cell.
        ray.origin[0] = u, ray.origin[1] = v, ray.origin[2] = 50.0;
        ray.direction[2] = -1.0;
      } else {
        ray.origin[0] = -50.0, ray.origin[1] = u, ray.origin[2] = v;
        ray.direction[0] = 1.0;
      }
      for (int a = 0; a < 3; ++a) ray.inverse[a] = ov_ray_inverse_component(ray.direction[a]);
      ray.t = 1e12;
      ray.tmax = 1e12;
      ray.document = g.pass.document;
      for (CellEntry* e = g.grid[cell_v * kGrid + cell_u]; e; e = e->next)
        if (e->prim->vft->intersect) e->prim->vft->intersect(&ray, e->prim, 0.0, 1e12);
      BYTE bgr[3];
      if (ray.hit) {
        // A hit without a material or a surface is shaded in this middle grey.
        float factor = 0.8f, colour[3] = {0.5f, 0.5f, 0.5f};
        _OV3_SURFACE surface{};
        if (ray.hit->vft->get_material && ray.hit->vft->get_material(ray.hit) && ray.hit->vft->get_surface &&
            ray.hit->vft->get_surface(ray.hit, &ray, &surface)) {
          factor = surface.DiffuseReflectance;
          std::memcpy(colour, surface.DiffuseReflectionColor, sizeof colour);
        }
        const double* n = ray.normal;
        // The light is fixed and comes from the side view's eye and from above. A normal of (-1,
        // 0, 0) gets 0.7, so the default grey has a shade of 0.95 * 0.8 * 0.7 + 0.05 = 0.582. A
        // face turned away keeps the 0.05.
        const double light = std::max(0.0, -0.7 * n[0] + 0.509 * n[1] + 0.5 * n[2]);
        const float shade = float(0.95 * factor * light + 0.05);
        const float lit[3] = {shade * colour[0], shade * colour[1], shade * colour[2]};
        BYTE rgb[3];
        ov_gamma_lookup_color_bytes(lit, rgb);
        bgr[0] = rgb[2], bgr[1] = rgb[1], bgr[2] = rgb[0];
      } else {
        bgr[0] = g.pass.sky[2], bgr[1] = g.pass.sky[1], bgr[2] = g.pass.sky[0];
      }
      if (palette) {
        *pixel++ = BYTE(dither(column, row, bgr[2], bgr[1], bgr[0]));
      } else {
        *pixel++ = bgr[0], *pixel++ = bgr[1], *pixel++ = bgr[2];
      }
    }
    // Taken for the copy of one row and not for its shading, so a reader of the picture never
    // waits for rays.
    EnterCriticalSection(&g.lock);
    std::memcpy(out, line.data(), line.size());
    LeaveCriticalSection(&g.lock);
    out += line.size() + size_t(g.pass.rt_row_gap);
  }
  if (g.pass.rt_bitmap) {
    HDC dc = CreateCompatibleDC(window_dc);
    HGDIOBJ old = SelectObject(dc, g.pass.rt_bitmap);
    HPALETTE core_palette = ov_graphlib_palette(nullptr, 0, nullptr);
    HPALETTE old_palette = core_palette ? SelectPalette(window_dc, core_palette, FALSE) : nullptr;
    if (core_palette) RealizePalette(window_dc);
    BitBlt(window_dc, 2, 2, width - 4, height - 4, dc, 0, 0, SRCCOPY);
    if (old_palette) SelectPalette(window_dc, old_palette, FALSE);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  ReleaseDC(g.pass.rt_window, window_dc);
}

// ---- A pass -------------------------------------------------------------------------------------------

void set_number(HWND editor, int id, int value) {
  WCHAR text[32];
  wsprintfW(text, u"%i", value);
  SetDlgItemTextW(editor, id, text);
}

// A creeping groundcover's width, a creeper's length, a tree's height.
double plant_height(const _OV3_PLANT* plant) {
  // Both flags together are tested first, since is_creeper alone would also match. A creeper grows
  // towards negative y, so a lowest y of -2.5 is a length of 2.5.
  return (plant->flags & 0x6) == 0x6 ? plant->bounds[3] : is_creeper(plant) ? -plant->bounds[1] : plant->bounds[5];
}

// Runs on the previewer's thread and sends messages to the editor's, blocking until they are
// answered. It must not be called with the lock held: the editor's thread may itself be waiting
// for the lock.
void report(const _OV3_PLANT* plant, const _OV3_PLANT_INSTANCE& c) {
  HWND editor = g.pass.editor;
  if (!editor || !IsWindow(editor)) return;
  set_number(editor, 1368, plant->counters[kPieces]);
  set_number(editor, 1369, plant->counters[kLeaves] + plant->counters[kLeaves + 1] + plant->counters[kLeaves + 2]);
  if (HWND limit = GetDlgItem(editor, 1547)) ShowWindow(limit, g.result == -1 ? SW_SHOW : SW_HIDE);
  // Whole kilobytes, rounded down: 5000 bytes show as 4.
  set_number(editor, 1370, plant->counters[kBytes] / 1024);
  const double height = plant_height(plant);
  double diameter = 2.0 * c.base_radius, shown_height = height;
  scalar_msg_handler_ex(editor, WM_INITDIALOG, 0, 0, 1231, &diameter, 1.0, 0.0001, 10000.0);
  scalar_msg_handler_ex(editor, WM_INITDIALOG, 0, 0, 1230, &shown_height, 1.0, 0.0, 10000.0);
}

void run_pass() {
  EnterCriticalSection(&g.lock);
  g.pass = g.set;
  LeaveCriticalSection(&g.lock);
  _OV3_PLANT_INSTANCE c;
  std::memset(&c, 0, sizeof c);
  c.document = g.pass.document;
  for (int a = 0; a < 3; ++a) c.axis[a][a] = 1.0;
  c.season = g.pass.season;
  c.detail = 3;
  c.base_radius = g.pass.diameter * 0.5;
  c.segment_fn = build_segment;
  c.part_fn = build_leaf;
  c.prepare_fn = ov_plant_prepare_materials;
  c.prepare_value = 1000;
  c.foliage_density = 1.0f;
  c.branch_density = 1.0f;
  // A groundcover grows over a unit tile.
  c.tile_type = 4;
  // The corner at index 0 stays (0, 0) from the memset, so the four run round the unit square: (0,
  // 0), (1, 0), (1, 1), (0, 1).
  c.tile[1][0] = 1.0;
  c.tile[2][0] = 1.0, c.tile[2][1] = 1.0;
  c.tile[3][1] = 1.0;

  // This ends the life of the previous outline nodes and cell entries, so the list heads are
  // cleared right after it.
  if (g.memory) ov_free_memory_list(&g.memory);
  ov_init_memory_list(&g.memory, kBlockBytes);
  g.outline = nullptr;
  g.prims = nullptr;
  if (!g.memory) return;

  EnterCriticalSection(&g.lock);
  if (g.render) free_plant(g.render);
  g.render = nullptr;
  g.render_selected = nullptr;
  // The request itself is kept, and the pass works on a second copy. A newer request can then
  // replace it while this plant grows.
  if (g.request) g.render = ov_dupe_plant_def(g.request, g.request_selected, &g.render_selected);
  const int mode = g.mode;
  g.pass = g.set;
  LeaveCriticalSection(&g.lock);
  _OV3_PLANT* plant = g.render;
  // Happens when no plant was set at the time of the request or the copy failed. Busy must still
  // be cleared, or wait_while would go on polling.
  if (!plant) {
    store(g.busy, 0);
    return;
  }
  _OV3_ENTITY entity{};
  // The minima start far above the maxima so that the first extent added sets both.
  double bounds[6] = {1e12, 1e12, 1e12, -1e15, -1e15, -1e15};
  int counters[16] = {};
  int prim_count = 0;
  double area = 0.0;
  entity.target = &g.prims;
  entity.memory = g.memory;
  entity.counters = counters;
  entity.prim_counter = &prim_count;
  entity.bounds = bounds;
  entity.area_total = &area;
  plant->recursion_depth = ov_pl_get_recursion_depth(plant);
  plant->foliage_density = 1.0f;
  plant->branch_density = 1.0f;
  // A result of 0 or -1 doesn't end the pass: the views show what had grown by then, and report
  // uses -1 to show the control for the limit.
  g.result = is_groundcover(plant) ? pl_groundcover(plant, &c, &entity) : pl_plant(plant, &c, &entity);
  if (mode & OV3_PLANT_PREVIEW_OUTLINE) draw_outline(plant);
  EnterCriticalSection(&g.lock);
  // Published before busy goes to 0, so a caller that waited for the pass reads the height it
  // produced.
  g.height = plant_height(plant);
  LeaveCriticalSection(&g.lock);
  // Cleared before report and the ray trace, so those who wait on busy get the outline without
  // waiting for the slower picture.
  store(g.busy, 0);
  report(plant, c);
  if ((mode & OV3_PLANT_PREVIEW_RAYTRACE) && g.pass.rt_enabled) draw_raytrace(plant);
}

unsigned __stdcall previewer_thread(void*) {
  // A preview grows a copy on the side: however large the definition, it may not take the process's
  // memory.
  ov_set_thread_plant_allocation(OV3_PLANT_PREVIEW_ALLOCATION_LIMIT);
  for (;;) {
    WaitForSingleObject(g.event, INFINITE);
    // Drops an abort meant for an earlier pass. If a newer request raised it just now, its event
    // is still to come or already set, so the worst outcome is one extra pass.
    InterlockedExchange(&g.abort, 0);
    store(g.busy, 1);
    if (load(g.stop)) break;
    EnterCriticalSection(&g.lock);
    // Noted before run_pass copies the request. A request that slips in between may be drawn at
    // once, yet it counts as undrawn and gets the pass its event asks for.
    g.drawn = g.requests;
    LeaveCriticalSection(&g.lock);
    run_pass();
    GdiFlush();
    // A request that came in during the pass keeps pending set for the pass that will draw it.
    EnterCriticalSection(&g.lock);
    // If request 3 was drawn while request 4 arrived, the numbers differ and pending stays 1.
    if (g.drawn == g.requests) store(g.pending, 0);
    LeaveCriticalSection(&g.lock);
  }
  store(g.busy, 0);
  return 0;
}

// The previewer sends the editor its statistics while a pass runs: messages sent to the waiting
// thread are answered while it polls, or both would wait for ever.
void wait_while(const int& flag) {
  while (load(flag) && g.thread) {
    MSG message;
    // Peeking delivers messages sent from other threads, while PM_NOREMOVE leaves posted input in
    // the queue. The wait below ends after 10 ms at most because a change of the flag wakes
    // nobody.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
  }
}

void post_request(int mode) {
  // Raised before the lock is taken, so a running trace starts to give way while the definition is
  // still being copied.
  InterlockedExchange(&g.abort, 1);
  if (!load(g.stop) && g.lock_made) {
    EnterCriticalSection(&g.lock);
    // A request that no pass has drawn yet is simply replaced; only the newest state of the plant
    // matters.
    if (g.request) free_plant(g.request);
    g.request = nullptr;
    g.request_selected = nullptr;
    if (g.current) g.request = ov_dupe_plant_def(g.current, g.selected, &g.request_selected);
    g.mode = mode;
    ++g.requests;
    LeaveCriticalSection(&g.lock);
  }
  // Set after the copy is complete, so the thread finds the new request when it wakes.
  // term_plant_previewer also relies on this wake, with stop already raised.
  if (g.event) SetEvent(g.event);
}

}  // namespace

OV3_API int init_plant_previewer(_OV3_DOCUMENT* document) {
  if (!g.lock_made) {
    InitializeCriticalSection(&g.lock);
    g.lock_made = true;
  }
  EnterCriticalSection(&g.lock);
  g.set.document = document;
  LeaveCriticalSection(&g.lock);
  // A second call only changes the document for later passes; the running thread is kept.
  if (g.thread) return 1;
  store(g.stop, 0);
  store(g.busy, 0);
  store(g.pending, 0);
  if (!g.event) g.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, previewer_thread, nullptr, 0, nullptr));
  // The lowest priority keeps the dialogs responsive while a plant grows. If the thread couldn't
  // be started, its handle is null and wait_while returns at once.
  if (g.thread) SetThreadPriority(g.thread, THREAD_PRIORITY_LOWEST);
  return 1;
}

OV3_API int term_plant_previewer(void) {
  if (!g.thread) return 1;
  // Must come before the request: post_request then copies nothing, and the thread woken by its
  // event sees stop and leaves the loop.
  store(g.stop, 1);
  post_request(0);
  // A pass still running may be sending the editor its statistics.
  while (MsgWaitForMultipleObjects(1, &g.thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  CloseHandle(g.thread);
  g.thread = nullptr;
  // Requests left undrawn will not be drawn now, so nobody should go on waiting for them.
  store(g.pending, 0);
  return 1;
}

OV3_API int enter_plant_cs(void) {
  // The test lets the setters run before init_plant_previewer has made the lock. A critical
  // section can be entered again by the thread that holds it, so nested calls are allowed if each
  // has its leave.
  if (g.lock_made) EnterCriticalSection(&g.lock);
  return 1;
}

OV3_API int leave_plant_cs(void) {
  if (g.lock_made) LeaveCriticalSection(&g.lock);
  return 1;
}

OV3_API int ov_pre_draw_plant(_OV3_PLANT* plant, HWND window, HBITMAP bitmap, void* bits, int row_gap,
                              int bits_per_pixel, int season) {
  enter_plant_cs();
  // The pointer is kept, not copied, until a request is made, so the plant must outlive its use
  // here or be replaced.
  g.current = plant;
  g.selected = nullptr;
  g.set.outline_window = g.set.rt_window = window;
  g.set.outline_bitmap = g.set.rt_bitmap = bitmap;
  g.set.rt_bits = bits;
  g.set.rt_row_gap = row_gap;
  g.set.rt_bits_per_pixel = bits_per_pixel;
  g.set.season = season;
  // The sum of the two radii is the mean diameter, of which 80 percent is used, up to 0.22. Radii
  // 0.05 and 0.15 give 0.16; 0.1 and 0.3 would give 0.32 and are cut to 0.22.
  if (plant) g.set.diameter = std::min(0.8 * (plant->min_radius + plant->max_radius), 0.22);
  leave_plant_cs();
  return 1;
}

OV3_API int ov_SetTreePreviewEvent(int wait, int mode) {
  // Raised before posting. Done afterwards, it could follow the thread's own clearing and leave
  // pending at 1 with nothing left to draw.
  store(g.pending, 1);
  post_request(mode);
  if (wait) wait_while(g.pending);
  return 1;
}

OV3_API int ov_enable_tree_rt_preview(int flag) {
  enter_plant_cs();
  g.set.rt_enabled = flag;
  leave_plant_cs();
  return flag;
}

OV3_API int ov_set_plant_preview_sky_color(const unsigned char rgb[3]) {
  enter_plant_cs();
  for (int i = 0; i < 3; ++i) g.set.sky[i] = rgb[i];
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_release(void) {
  // The thread has to end first, because everything below is freed without the lock. The lock
  // itself is kept for later calls.
  term_plant_previewer();
  if (g.request) free_plant(g.request);
  if (g.render) free_plant(g.render);
  g.request = g.render = nullptr;
  g.request_selected = g.render_selected = nullptr;
  if (g.memory) ov_free_memory_list(&g.memory);
  if (g.grid) ov_free(g.grid);
  g.grid = nullptr;
  g.outline = nullptr;
  g.prims = nullptr;
  for (HPEN& pen : g.pens)
    if (pen) DeleteObject(pen), pen = nullptr;
  g.pens_made = 0;
  if (g.event) CloseHandle(g.event);
  g.event = nullptr;
  return 1;
}

OV3_API int ov_plant_previewer_set_plant(_OV3_PLANT* plant, _OV3_PLANT_COMPONENT* selected) {
  enter_plant_cs();
  // Both pointers stay the caller's and are read again at each request. Nothing is redrawn until
  // ov_SetTreePreviewEvent is called.
  g.current = plant;
  g.selected = selected;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_set_outline_target(HWND window, HBITMAP bitmap) {
  enter_plant_cs();
  g.set.outline_window = window;
  g.set.outline_bitmap = bitmap;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_set_raytrace_target(HWND window, HBITMAP bitmap, void* bits, int row_gap,
                                                   int bits_per_pixel) {
  enter_plant_cs();
  g.set.rt_window = window;
  g.set.rt_bitmap = bitmap;
  g.set.rt_bits = bits;
  g.set.rt_row_gap = row_gap;
  g.set.rt_bits_per_pixel = bits_per_pixel;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_set_season(int season) {
  enter_plant_cs();
  g.set.season = season;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_set_diameter(double diameter) {
  enter_plant_cs();
  g.set.diameter = diameter;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_set_draw_leaves(int on) {
  enter_plant_cs();
  g.set.draw_leaves = on;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_set_editor(HWND editor) {
  enter_plant_cs();
  g.set.editor = editor;
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_busy(void) { return load(g.busy); }
OV3_API int ov_plant_previewer_pending(void) { return load(g.pending); }

OV3_API int ov_plant_previewer_get_targets(_OV3_PLANT_PREVIEW_TARGETS* t) {
  if (!t) return 0;
  enter_plant_cs();
  *t = {g.set.outline_window, g.set.outline_bitmap, g.set.rt_window,        g.set.rt_bitmap,
        g.set.rt_bits,        g.set.rt_row_gap,     g.set.rt_bits_per_pixel};
  leave_plant_cs();
  return 1;
}

OV3_API int ov_plant_previewer_put_targets(const _OV3_PLANT_PREVIEW_TARGETS* t) {
  if (!t) return 0;
  ov_plant_previewer_set_outline_target(t->outline_window, t->outline_bitmap);
  return ov_plant_previewer_set_raytrace_target(t->rt_window, t->rt_bitmap, t->rt_bits, t->rt_row_gap,
                                                t->rt_bits_per_pixel);
}

OV3_API int ov_plant_previewer_season(void) {
  enter_plant_cs();
  const int season = g.set.season;
  leave_plant_cs();
  return season;
}

OV3_API double ov_plant_previewer_height(void) {
  enter_plant_cs();
  const double height = g.height;
  leave_plant_cs();
  return height;
}

OV3_API int ov_plant_previewer_wait_idle(void) {
  wait_while(g.busy);
  return 1;
}

OV3_API int ov_plant_previewer_draw_and_wait(int mode) {
  // Raised here because the thread may not have woken yet, and the wait below would see 0 and
  // return too early. Without a thread nobody would clear it, hence the test.
  if (g.thread) store(g.busy, 1);
  ov_SetTreePreviewEvent(0, mode);
  wait_while(g.busy);
  return 1;
}
