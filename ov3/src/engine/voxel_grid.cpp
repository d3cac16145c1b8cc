// Building the document's voxel grid: parameters, the two primitive lists entered on a worker
// thread with progress and cancellation, and the cell rule that turns a crowded top cell into a
// 4 x 4 x 4 sub-grid.
#include "ov3/voxel_grid.h"

#include "core/core_state.h"
#include "dialogs/progress_bar_value.h"
#include "engine/build_threads.h"
#include "engine/face_blocks.h"
#include "engine/progress_ui.h"
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov3/prim.h"
#include "ov3/raytrace.h"
#include "ov3/strings.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <windows.h>

namespace {

constexpr int kFreeLinkSlots = 1024;
constexpr int kSubCells = 4;

// One build runs at a time in the process.
std::atomic<int> g_building{0};
std::atomic<int> g_failed{0};
int g_entered = 0;
int g_total = 0;
bool g_use_host = false;
bool g_window = false;

// Cells are twice the size they were on the 32-bit platform (a 64-bit head), so the grid's blocks
// are too: the largest top cell array still fits in one block.
constexpr int kGridBlock = OV_DOCUMENT_LIST_BLOCK * static_cast<int>(sizeof(_OV3_VOXEL_CELL) / 8);

int log2_of(int n) {
  int s = 0;
  while ((1 << s) < n) ++s;
  return s;
}

void set_level(_OV3_VOXEL_GRID* grid, int index, int nx, int ny, int nz, int threshold, double factor) {
  _OV3_VOXEL_LEVEL& level = grid->level[index];
  level.level = index;
  const int n[3] = {nx, ny, nz};
  for (int a = 0; a < 3; ++a) {
    level.lowest[a] = 0;
    level.highest[a] = n[a] - 1;
    level.child_factor[a] = factor;
  }
  level.stride[0] = ny * nz;
  level.stride[1] = nz;
  level.stride[2] = 1;
  level.shift1 = log2_of(ny * nz);
  level.shift2 = log2_of(nz);
  level.threshold = threshold;
  level.grid = grid;
}

int cells_of(const _OV3_VOXEL_LEVEL* level) {
  return (level->highest[0] + 1) * (level->highest[1] + 1) * (level->highest[2] + 1);
}

// The document's scene box; an empty scene counts as a point at the origin.
void scene_box(const _OV3_DOCUMENT* doc, double box[6]) {
  for (int a = 0; a < 6; ++a) box[a] = doc->box[a];
  for (int a = 0; a < 3; ++a)
    if (box[a] > box[a + 3]) box[a] = box[a + 3] = 0.0;
}

bool grid_params(_OV3_DOCUMENT* doc) {
  if (!doc->voxel_grid) {
    doc->voxel_grid = static_cast<_OV3_VOXEL_GRID*>(ov_calloc(1, sizeof(_OV3_VOXEL_GRID)));
    if (!doc->voxel_grid) return false;
  }
  _OV3_VOXEL_GRID* grid = doc->voxel_grid;
  grid->document = doc;
  grid->levels = 2;
  double box[6];
  scene_box(doc, box);
  double e[3];
  for (int a = 0; a < 3; ++a) e[a] = box[a + 3] - box[a] + 0.001;
  const double r = e[2] / std::fmin(e[0], e[1]);
  const int nz = r < 0.25 ? 8 : (r < 0.5 ? 16 : 32);
  set_level(grid, 0, 32, 32, nz, 32, 1.0);
  set_level(grid, 1, kSubCells, kSubCells, kSubCells, 0, 1.0 / kSubCells);
  return true;
}

void grid_bounds(_OV3_DOCUMENT* doc, _OV3_VOXEL_NODE* root) {
  _OV3_VOXEL_GRID* grid = doc->voxel_grid;
  double box[6];
  scene_box(doc, box);
  std::memcpy(root->min, box, sizeof root->min);
  std::memcpy(root->max, box + 3, sizeof root->max);
  double largest = 0.0;
  for (int a = 0; a < 3; ++a) largest = std::fmax(largest, root->max[a] - root->min[a]);
  const double epsilon = largest > 0.0 ? largest * 1e-6 : 1e-4;
  doc->grid_epsilon = epsilon;
  for (int a = 0; a < 3; ++a) {
    const double pad = root->max[a] - root->min[a] > 1e-10 ? epsilon : 0.5;
    root->min[a] -= pad;
    root->max[a] += pad;
  }
  int cells[3] = {1, 1, 1};
  for (int l = 0; l < grid->levels; ++l) {
    _OV3_VOXEL_LEVEL& level = grid->level[l];
    for (int a = 0; a < 3; ++a) {
      cells[a] *= level.highest[a] + 1;
      level.cell_size[a] = (root->max[a] - root->min[a]) / cells[a];
      level.inverse_cell_size[a] = 1.0 / level.cell_size[a];
    }
  }
}

_OV3_VOXEL_NODE* new_node(_OV3_MEMORY_LIST* from, _OV3_VOXEL_LEVEL* level) {
  const unsigned bytes = static_cast<unsigned>(cells_of(level)) * sizeof(_OV3_VOXEL_CELL);
  if (level->level == 0) {
    auto* node = static_cast<_OV3_VOXEL_NODE*>(ov_new_initialized_object(from, sizeof(_OV3_VOXEL_NODE)));
    if (!node) return nullptr;
    node->cells = static_cast<_OV3_VOXEL_CELL*>(ov_new_initialized_object(from, bytes));
    if (!node->cells) return nullptr;
    node->level = level;
    return node;
  }
  // A sub-grid's node lies just before its cells, both on cache-line boundaries: a walk that enters
  // the sub-grid finds its box and its first cells together, and the four cells of a column along z
  // share one line.
  constexpr uintptr_t kLine = 64;
  static_assert(sizeof(_OV3_VOXEL_NODE) % kLine == 0, "the cells follow the node on a line boundary");
  const unsigned size = static_cast<unsigned>(sizeof(_OV3_VOXEL_NODE) + bytes + kLine - 8);
  void* memory = ov_new_object(from, size);
  if (!memory) return nullptr;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(memory) + kLine - 1) & ~(kLine - 1);
  std::memset(reinterpret_cast<void*>(at), 0, sizeof(_OV3_VOXEL_NODE) + bytes);
  auto* node = reinterpret_cast<_OV3_VOXEL_NODE*>(at);
  node->cells = reinterpret_cast<_OV3_VOXEL_CELL*>(node + 1);
  node->level = level;
  return node;
}

// While a build enters its primitives (on the build's thread), the links come from a memory list of
// their own: once they are laid out in face blocks the whole list goes, where links cut from the
// grid's memory between its nodes would stay there, unused, as long as the grid. A link made for a
// built grid comes from the grid's memory.
thread_local _OV3_MEMORY_LIST* t_build_links = nullptr;

_OV3_VOXEL_LINK* take_link(_OV3_DOCUMENT* doc) {
  if (doc->free_link_top >= 0) return static_cast<_OV3_VOXEL_LINK*>(doc->free_links[doc->free_link_top--]);
  _OV3_MEMORY_LIST* from = t_build_links ? t_build_links : doc->voxel_memory;
  return static_cast<_OV3_VOXEL_LINK*>(ov_new_object(from, sizeof(_OV3_VOXEL_LINK)));
}

// The build's link list for as long as the build enters primitives: at its end the links either
// went into face blocks (and the list with them) or stay in use and join the grid's memory.
class BuildLinks {
 public:
  explicit BuildLinks(_OV3_DOCUMENT* doc) : doc_(doc) {
    if (ov_init_memory_list(&list_, kGridBlock)) t_build_links = list_;
  }
  BuildLinks(const BuildLinks&) = delete;
  BuildLinks& operator=(const BuildLinks&) = delete;
  bool ready() const { return list_ != nullptr; }
  // Every link of the list is in a face block now, or was given back: none is read again.
  void laid_out() { laid_out_ = true; }
  ~BuildLinks() {
    t_build_links = nullptr;
    if (!list_) return;
    if (laid_out_) {
      // The free-link stack held links of this list.
      doc_->free_link_top = -1;
    } else if (doc_->voxel_memory) {
      ov_memory_list_adopt(doc_->voxel_memory, list_);
    }
    ov_free_memory_list(&list_);
    ov_free(list_);
  }

 private:
  _OV3_DOCUMENT* doc_;
  _OV3_MEMORY_LIST* list_ = nullptr;
  bool laid_out_ = false;
};

// Links that do not fit on a full stack stay in the memory list until the next build.
void release_links(_OV3_DOCUMENT* doc, _OV3_VOXEL_LINK* link) {
  _OV3_VOXEL_GRID* grid = doc->voxel_grid;
  while (link) {
    _OV3_VOXEL_LINK* next = link->next;
    if (doc->free_link_top < kFreeLinkSlots - 1) doc->free_links[++doc->free_link_top] = link;
    grid->memory -= static_cast<int>(sizeof(_OV3_VOXEL_LINK));
    link = next;
  }
}

int enter(_OV3_VOXEL_NODE* node, _OV3_PRIM* prim) {
  if (!prim->vft || !prim->vft->grid_insert) return 1;
  prim->vft->grid_insert(node, prim);
  return g_failed.load(std::memory_order_relaxed) ? 0 : 1;
}

// A box that spans less than a quarter cell along at least two axes.
int box_is_small(const _OV3_VOXEL_LEVEL* level, const double box[6]) {
  int thin = 0;
  for (int a = 0; a < 3; ++a)
    if ((box[a + 3] - box[a]) * level->inverse_cell_size[a] < 0.25) ++thin;
  return thin >= 2 ? 1 : 0;
}

struct CellRange {
  int lo[3];
  int hi[3];
};

// Truncation toward zero, as the cell index of a point. A position far outside the node (a box from a
// file with huge or broken coordinates) is held to one cell beyond either end before it becomes an
// int, which the clamping below treats as it would the exact index; NaN lands before the first cell.
int cell_index(double position, int highest) {
  if (!(position >= -1.0)) return -1;
  if (position >= highest + 1.0) return highest + 1;
  return static_cast<int>(position);
}

CellRange cell_range(const _OV3_VOXEL_NODE* node, const double box[6]) {
  const _OV3_VOXEL_LEVEL* level = node->level;
  CellRange r;
  for (int a = 0; a < 3; ++a) {
    r.lo[a] = cell_index((box[a] - node->min[a]) * level->inverse_cell_size[a], level->highest[a]);
    r.hi[a] = cell_index((box[a + 3] - node->min[a]) * level->inverse_cell_size[a], level->highest[a]);
    if (r.lo[a] < 0) r.lo[a] = 0;
    if (r.hi[a] > level->highest[a]) r.hi[a] = level->highest[a];
  }
  return r;
}

void cell_box(const _OV3_VOXEL_NODE* node, int i, int j, int k, double out[6]) {
  const _OV3_VOXEL_LEVEL* level = node->level;
  const int idx[3] = {i, j, k};
  for (int a = 0; a < 3; ++a) {
    out[a] = node->min[a] + idx[a] * level->cell_size[a];
    out[a + 3] = out[a] + level->cell_size[a];
  }
}

_OV3_VOXEL_CELL* cell_at(const _OV3_VOXEL_NODE* node, int i, int j, int k) {
  const _OV3_VOXEL_LEVEL* level = node->level;
  return node->cells + (i << level->shift1) + (j << level->shift2) + k;
}

// Sutherland-Hodgman against one face of an axis-aligned box: keeps the side where
// sign * (v[axis] - plane) <= 0. Returns the vertex count written to out (closed behind its last).
int clip_axis(const double* in, int n, double* out, int axis, double plane, double sign) {
  int m = 0;
  for (int v = 0; v < n; ++v) {
    const double* p = in + 3 * v;
    const double* c = in + 3 * (v + 1);
    const double dp = sign * (p[axis] - plane);
    const double dc = sign * (c[axis] - plane);
    const bool p_in = dp <= 0.0;
    const bool c_in = dc <= 0.0;
    if (p_in != c_in) {
      const double t = dp / (dp - dc);
      for (int a = 0; a < 3; ++a) out[3 * m + a] = p[a] + t * (c[a] - p[a]);
      out[3 * m + axis] = plane;
      ++m;
    }
    if (c_in) {
      std::memcpy(out + 3 * m, c, 3 * sizeof(double));
      ++m;
    }
  }
  if (m > 0) std::memcpy(out + 3 * m, out, 3 * sizeof(double));
  return m;
}

// Whether the closed polygon keeps at least three vertices inside the box.
bool polygon_crosses_box(const double* vertices, int count, const double box[6]) {
  // A convex polygon of n vertices gains at most one vertex per plane.
  constexpr int kMax = 64;
  if (count + 7 > kMax) return true;
  double a[3 * kMax];
  double b[3 * kMax];
  std::memcpy(a, vertices, 3 * sizeof(double) * count);
  std::memcpy(a + 3 * count, vertices, 3 * sizeof(double));
  double* in = a;
  double* out = b;
  int n = count;
  for (int plane = 0; plane < 6; ++plane) {
    const int axis = plane % 3;
    const bool upper = plane >= 3;
    n = clip_axis(in, n, out, axis, box[axis + (upper ? 3 : 0)], upper ? 1.0 : -1.0);
    if (n < 3) return false;
    std::swap(in, out);
  }
  return true;
}

}  // namespace

// ---- Cells ------------------------------------------------------------------------------------------

OV3_API int ov_voxel_cell_add(_OV3_VOXEL_LEVEL* level, _OV3_VOXEL_NODE* node, _OV3_VOXEL_CELL* cell,
                              _OV3_PRIM* prim, int small, const double cell_box_[6]) {
  _OV3_VOXEL_GRID* grid = level->grid;
  _OV3_DOCUMENT* doc = grid->document;
  // A plain link joins a laid-out chain: from now on walks read every link as a plain link.
  grid->face_links = 0;
  if (cell->count == -1) return enter(static_cast<_OV3_VOXEL_NODE*>(cell->head), prim);
  cell->count += small;
  if (level->threshold != 0 && cell->count >= level->threshold) {
    _OV3_VOXEL_LEVEL* child_level = &grid->level[level->level + 1];
    _OV3_VOXEL_NODE* child = new_node(doc->voxel_memory, child_level);
    if (!child) {
      g_failed.store(1);
      return 0;
    }
    std::memcpy(child->min, cell_box_, sizeof child->min);
    std::memcpy(child->max, cell_box_ + 3, sizeof child->max);
    grid->memory += cells_of(child_level) * static_cast<int>(sizeof(_OV3_VOXEL_CELL));
    ++grid->subgrids[child_level->level - 1];
    auto* old = static_cast<_OV3_VOXEL_LINK*>(cell->head);
    cell->count = -1;
    cell->head = child;
    for (_OV3_VOXEL_LINK* link = old; link; link = link->next)
      if (!enter(child, link->prim)) return 0;
    release_links(doc, old);
    return enter(child, prim);
  }
  _OV3_VOXEL_LINK* link = take_link(doc);
  if (!link) {
    g_failed.store(1);
    return 0;
  }
  link->prim = prim;
  link->next = static_cast<_OV3_VOXEL_LINK*>(cell->head);
  cell->head = link;
  grid->memory += static_cast<int>(sizeof(_OV3_VOXEL_LINK));
  return 1;
}

OV3_API int ov_voxel_grid_insert_box(_OV3_VOXEL_NODE* node, _OV3_PRIM* prim, const double box[6]) {
  const CellRange r = cell_range(node, box);
  const int small = box_is_small(node->level, box);
  double cb[6];
  for (int i = r.lo[0]; i <= r.hi[0]; ++i)
    for (int j = r.lo[1]; j <= r.hi[1]; ++j)
      for (int k = r.lo[2]; k <= r.hi[2]; ++k) {
        cell_box(node, i, j, k, cb);
        if (!ov_voxel_cell_add(node->level, node, cell_at(node, i, j, k), prim, small, cb)) return 0;
      }
  return 1;
}

OV3_API int ov_voxel_grid_insert(_OV3_VOXEL_NODE* node, _OV3_PRIM* prim, int count, double* vertices,
                                 const double box[6]) {
  const CellRange r = cell_range(node, box);
  const int small = box_is_small(node->level, box);
  // A polygon whose box lies in one cell lies in that cell: no clipping needed.
  const bool single = r.lo[0] == r.hi[0] && r.lo[1] == r.hi[1] && r.lo[2] == r.hi[2];
  double cb[6];
  for (int i = r.lo[0]; i <= r.hi[0]; ++i)
    for (int j = r.lo[1]; j <= r.hi[1]; ++j)
      for (int k = r.lo[2]; k <= r.hi[2]; ++k) {
        cell_box(node, i, j, k, cb);
        if (!single && !polygon_crosses_box(vertices, count, cb)) continue;
        if (!ov_voxel_cell_add(node->level, node, cell_at(node, i, j, k), prim, small, cb)) return 0;
      }
  return 1;
}

// ---- Build ------------------------------------------------------------------------------------------

namespace {

bool report(_OV3_DOCUMENT* doc, int stage) {
  int answer = 1;
  ov_try_host_progress(&answer, 0, doc, nullptr, stage, static_cast<float>(ov_progress_bar_fraction(&doc->progress.bar)));
  return answer != 0;
}

// 1 when the whole list went in.
bool insert_prim_list(_OV3_DOCUMENT* doc, _OV3_PRIM* first) {
  _OV3_VOXEL_NODE* root = doc->voxel_grid->root;
  if (g_use_host) {
    if (!first) return true;
    if (!report(doc, 100)) return false;
  }
  for (_OV3_PRIM* prim = first; prim; prim = prim->next) {
    if (ov_progress_ui_stop_requested(doc)) {
      // The stop words are read by other threads while the build runs: cleared as atomics.
      std::atomic_ref<int>(doc->raytrace_pause).store(0);
      std::atomic_ref<int>(doc->radiosity_pause).store(0);
      std::atomic_ref<decltype(doc->raytrace_thread)>(doc->raytrace_thread).store(0);
      std::atomic_ref<decltype(doc->radiosity_thread)>(doc->radiosity_thread).store(0);
      return false;
    }
    if (std::atomic_ref<int>(doc->progress.state).load() == -1) return false;
    if (g_entered % 32 == 0) {
      ov_progress_ui_store_count(&doc->progress, g_entered, g_total);
      if (g_use_host) {
        if (!report(doc, 101)) return false;
      } else if (g_window) {
        ov_progress_ui_refresh(&doc->progress, true);
      }
    }
    if (!enter(root, prim)) return false;
    ++g_entered;
  }
  return true;
}

// The links of a cell are made one primitive at a time, so each cell's chain lies scattered over the
// whole link memory and a walk takes a cache miss at every link, then one at the face and one at
// each corner it reads. Once every primitive is in, each chain is copied, in the same order, into
// face blocks (engine/face_blocks.h) that carry the cell's links together with the faces' normals
// and corners: blocks of four, the cell's last block only as wide as the primitives left, made one
// after another from the grid's memory so that a cell's blocks lie together. A copy that runs out of
// memory leaves the rest of the chains as they are (and the grid's flag clear, so walks read the
// links as plain links); the links left behind go with the grid's memory at the next build. false
// when a copy ran out of memory; bytes counts the memory the blocks add beyond the links they
// replace.
// Lays `count` primitives (the cell's list from its head) out in face blocks cut from `from`, one
// after another, and makes the first block's first link the cell's head. false when the memory ran
// out; bytes counts the blocks' memory.
bool lay_out_cell(_OV3_MEMORY_LIST* from, _OV3_VOXEL_CELL& cell, _OV3_PRIM* const* prims, int count, int64_t& bytes) {
  OvFaceBlock* first = nullptr;
  OvFaceBlock* last = nullptr;
  // Where the cell's blocks start, and where the run of blocks that follow one another ends.
  const char* start = nullptr;
  const char* end = nullptr;
  for (int at = 0; at < count;) {
    const int lanes = std::min(count - at, kOvFaceLanes);
    const size_t size = ov_face_block_bytes(lanes);
    void* memory = ov_new_object(from, static_cast<unsigned>(size));
    if (!memory) return false;
    if (!start) start = end = static_cast<const char*>(memory);
    if (end == memory) end += size;
    OvFaceBlock* block = ov_face_block_make(memory, prims + at, lanes);
    bytes += static_cast<int64_t>(size);
    if (last) {
      last->next = block;
      last->link[last->count - 1].next = &block->link[0];
    } else {
      first = block;
    }
    last = block;
    at += lanes;
  }
  if (first) {
    cell.head = &first->link[0];
    const auto lead = static_cast<unsigned>(static_cast<const char*>(cell.head) - start);
    const auto span = static_cast<unsigned>(std::min<ptrdiff_t>(end - start, 0xffff));
    cell.extent = lead | span << 16;
  }
  return true;
}

// The links of a cell are made one primitive at a time, so each cell's chain lies scattered over the
// whole link memory and a walk takes a cache miss at every link, then one at the face and one at
// each corner it reads. Once every primitive is in, each chain is copied, in the same order, into
// face blocks (engine/face_blocks.h) that carry the cell's links together with the faces' normals
// and corners: blocks of four, the cell's last block only as wide as the primitives left, made one
// after another from the grid's memory so that a cell's blocks lie together. A copy that runs out of
// memory leaves the rest of the chains as they are (and the grid's flag clear, so walks read the
// links as plain links); the links left behind go with the grid's memory at the next build. false
// when a copy ran out of memory; bytes counts the memory the blocks add beyond the links they
// replace.
bool lay_out_links(_OV3_DOCUMENT* doc, _OV3_VOXEL_NODE* node, int64_t& bytes, std::vector<_OV3_PRIM*>& prims) {
  const int cells = cells_of(node->level);
  for (int c = 0; c < cells; ++c) {
    _OV3_VOXEL_CELL& cell = node->cells[c];
    if (cell.count == -1) {
      if (!lay_out_links(doc, static_cast<_OV3_VOXEL_NODE*>(cell.head), bytes, prims)) return false;
      continue;
    }
    prims.clear();
    for (auto* link = static_cast<_OV3_VOXEL_LINK*>(cell.head); link; link = link->next) prims.push_back(link->prim);
    const int count = static_cast<int>(prims.size());
    if (!lay_out_cell(doc->voxel_memory, cell, prims.data(), count, bytes)) return false;
    // The links it replaces are counted already.
    bytes -= static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(_OV3_VOXEL_LINK));
  }
  return true;
}

// ---- The grid of a scene of render mesh faces, built on several threads ---------------------------
//
// The cells a face enters are found by the same range and clipping tests as ov_voxel_grid_insert,
// and the order in which the serial build would leave each cell's list follows from the order of
// entry alone, so the grid comes out the same as the serial build's: the same cells, sub-grids,
// counts, lists in the same order and the same memory figure. A top cell holds the faces that enter
// it newest first, its count the small ones among them. A cell that reaches the threshold becomes a
// sub-grid at the face that reaches it (the K-th entry): the K faces before it are entered into the
// sub-grid from the cell's list (newest first), so each sub-cell lists them oldest first behind every
// later face, newest first. No links are made: the lists go straight into face blocks.
//
// Work goes in three steps, each spread over the threads: every face's top cells, in pieces of
// faces taken in turn; the entries sorted by cell (counted per thread, placed after a prefix sum);
// then the cells, in runs taken in turn, each cut into blocks from its thread's own memory list,
// whose blocks join the grid's memory at the end.

// Below this many faces one thread is as quick.
constexpr int kParallelFaces = 8192;
constexpr int kFacesPerPiece = 2048;
constexpr int kCellsPerRun = 16;

struct TopEntry {
  uint32_t face;  // order of entry
  uint32_t cell;  // top cell number
};

// The face's corners closed for clipping, and its box.
void face_polygon(const _OV3_PRIM* prim, double vertices[12], double box[6]) {
  const _OV3_YFACE* f = reinterpret_cast<const _OV3_YFACE*>(prim);
  for (int a = 0; a < 3; ++a) {
    box[a] = 1e12;
    box[a + 3] = -1e15;
    for (int v = 0; v < 3; ++v) {
      const double x = f->vertex[v]->position[a];
      vertices[3 * v + a] = x;
      box[a] = std::fmin(box[a], x);
      box[a + 3] = std::fmax(box[a + 3], x);
    }
  }
}

// Calls enter(cell number, small) for every cell of the node that ov_voxel_grid_insert would give the
// face, in its order.
template <class Enter>
void face_cells(const _OV3_VOXEL_NODE* node, const _OV3_PRIM* prim, Enter enter) {
  double vertices[12], box[6];
  face_polygon(prim, vertices, box);
  const CellRange r = cell_range(node, box);
  const int small = box_is_small(node->level, box);
  const bool single = r.lo[0] == r.hi[0] && r.lo[1] == r.hi[1] && r.lo[2] == r.hi[2];
  const _OV3_VOXEL_LEVEL* level = node->level;
  double cb[6];
  for (int i = r.lo[0]; i <= r.hi[0]; ++i)
    for (int j = r.lo[1]; j <= r.hi[1]; ++j)
      for (int k = r.lo[2]; k <= r.hi[2]; ++k) {
        if (!single) {
          cell_box(node, i, j, k, cb);
          if (!polygon_crosses_box(vertices, 3, cb)) continue;
        }
        enter((i << level->shift1) + (j << level->shift2) + k, small);
      }
}

enum class Parallel { kDone, kFailed, kSerial };

struct ThreadMemory {
  _OV3_MEMORY_LIST* list = nullptr;
  int64_t bytes = 0;  // face blocks and sub-grid cells
  int subgrids = 0;
  bool failed = false;
};

Parallel build_parallel(_OV3_DOCUMENT* doc, _OV3_VOXEL_NODE* root) {
  std::vector<_OV3_PRIM*> faces;
  for (_OV3_PRIM* first : {doc->group_a.prims, doc->group_b.prims})
    for (_OV3_PRIM* prim = first; prim; prim = prim->next) {
      if (prim->vft != &ov_render_mesh_face_vft) return Parallel::kSerial;
      faces.push_back(prim);
    }
  const int threads = ov_build_thread_count();
  const int n = static_cast<int>(faces.size());
  if (threads < 2 || n < kParallelFaces || n > INT_MAX / 2) return Parallel::kSerial;

  _OV3_VOXEL_GRID* grid = doc->voxel_grid;
  if (g_use_host) {
    if (doc->group_a.prims && !report(doc, 100)) return Parallel::kFailed;
    if (doc->group_b.prims && !report(doc, 100)) return Parallel::kFailed;
  }
  std::atomic<bool> stop{false};
  // Progress with the faces entered so far; false when the host or a stop request ends the build.
  auto build_goes_on = [&](int done) {
    if (ov_progress_ui_stop_requested(doc)) {
      std::atomic_ref<int>(doc->raytrace_pause).store(0);
      std::atomic_ref<int>(doc->radiosity_pause).store(0);
      std::atomic_ref<decltype(doc->raytrace_thread)>(doc->raytrace_thread).store(0);
      std::atomic_ref<decltype(doc->radiosity_thread)>(doc->radiosity_thread).store(0);
      return false;
    }
    if (std::atomic_ref<int>(doc->progress.state).load() == -1) return false;
    g_entered = done;
    ov_progress_ui_store_count(&doc->progress, done, g_total);
    if (g_use_host) return report(doc, 101);
    if (g_window) ov_progress_ui_refresh(&doc->progress, true);
    return true;
  };
  // Step 1: each face's top cells, per piece of faces in the order of entry.
  const int pieces = (n + kFacesPerPiece - 1) / kFacesPerPiece;
  std::vector<std::vector<TopEntry>> piece_entries(static_cast<size_t>(pieces));
  std::vector<uint8_t> small(static_cast<size_t>(n));
  std::atomic<int> next_piece{0};
  std::atomic<int> entered{0};
  ov_on_build_threads(threads, [&](int thread) {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return;
      const int piece = next_piece.fetch_add(1);
      if (piece >= pieces) return;
      std::vector<TopEntry>& out = piece_entries[static_cast<size_t>(piece)];
      const int end = std::min(n, (piece + 1) * kFacesPerPiece);
      out.reserve(static_cast<size_t>(end - piece * kFacesPerPiece) * 2);
      for (int f = piece * kFacesPerPiece; f < end; ++f)
        face_cells(root, faces[static_cast<size_t>(f)], [&](int cell, int is_small) {
          out.push_back({static_cast<uint32_t>(f), static_cast<uint32_t>(cell)});
          small[static_cast<size_t>(f)] = static_cast<uint8_t>(is_small);
        });
      const int done = entered.fetch_add(end - piece * kFacesPerPiece) + (end - piece * kFacesPerPiece);
      // Only the build's own thread speaks to the host and reads its stop requests.
      if (thread == 0 && !build_goes_on(done)) stop.store(true);
    }
  });
  // Once more when every face is in, so that even a build whose pieces all went to other threads
  // reports and can be stopped.
  if (!stop.load() && !build_goes_on(n)) stop.store(true);
  if (stop.load()) return Parallel::kFailed;
  g_entered = n;

  // Step 2: the entries sorted by cell, each cell's in the order of entry. Thread t counts and then
  // places the pieces of its own share, so the shares follow one another in order within a cell.
  const _OV3_VOXEL_LEVEL* top = root->level;
  const int cells = cells_of(top);
  std::vector<std::vector<uint32_t>> counts(static_cast<size_t>(threads), std::vector<uint32_t>(static_cast<size_t>(cells)));
  auto share = [&](int t) { return std::make_pair(pieces * t / threads, pieces * (t + 1) / threads); };
  ov_on_build_threads(threads, [&](int t) {
    std::vector<uint32_t>& count = counts[static_cast<size_t>(t)];
    for (int p = share(t).first; p < share(t).second; ++p)
      for (const TopEntry& e : piece_entries[static_cast<size_t>(p)]) ++count[e.cell];
  });
  std::vector<uint32_t> cell_start(static_cast<size_t>(cells) + 1);
  uint64_t total = 0;
  for (int c = 0; c < cells; ++c) {
    cell_start[static_cast<size_t>(c)] = static_cast<uint32_t>(total);
    for (int t = 0; t < threads; ++t) {
      const uint32_t k = counts[static_cast<size_t>(t)][static_cast<size_t>(c)];
      counts[static_cast<size_t>(t)][static_cast<size_t>(c)] = static_cast<uint32_t>(total);
      total += k;
    }
  }
  if (total > UINT32_MAX) return Parallel::kSerial;
  cell_start[static_cast<size_t>(cells)] = static_cast<uint32_t>(total);
  // Every entry is placed below before any is read: not cleared first.
  const std::unique_ptr<uint32_t[]> sorted = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(total));
  ov_on_build_threads(threads, [&](int t) {
    std::vector<uint32_t>& at = counts[static_cast<size_t>(t)];
    for (int p = share(t).first; p < share(t).second; ++p) {
      for (const TopEntry& e : piece_entries[static_cast<size_t>(p)]) sorted[at[e.cell]++] = e.face;
      std::vector<TopEntry>().swap(piece_entries[static_cast<size_t>(p)]);
    }
  });

  // Step 3: the cells, laid out in face blocks.
  std::vector<ThreadMemory> memory(static_cast<size_t>(threads));
  for (ThreadMemory& m : memory)
    if (!ov_init_memory_list(&m.list, kGridBlock)) {
      for (ThreadMemory& f : memory)
        if (f.list) {
          ov_free_memory_list(&f.list);
          ov_free(f.list);
        }
      return Parallel::kFailed;
    }
  _OV3_VOXEL_LEVEL* child_level = &grid->level[top->level + 1];
  const int sub_cells = cells_of(child_level);
  const int runs = (cells + kCellsPerRun - 1) / kCellsPerRun;
  std::atomic<int> next_run{0};
  ov_on_build_threads(threads, [&](int t) {
    ThreadMemory& mine = memory[static_cast<size_t>(t)];
    std::vector<_OV3_PRIM*> list;
    std::vector<std::vector<_OV3_PRIM*>> sub(static_cast<size_t>(sub_cells));
    for (;;) {
      const int run = next_run.fetch_add(1);
      if (run >= runs || mine.failed) return;
      for (int c = run * kCellsPerRun; c < std::min(cells, (run + 1) * kCellsPerRun); ++c) {
        const uint32_t* entry = sorted.get() + cell_start[static_cast<size_t>(c)];
        const int count = static_cast<int>(cell_start[static_cast<size_t>(c) + 1] - cell_start[static_cast<size_t>(c)]);
        if (count == 0) continue;
        _OV3_VOXEL_CELL& cell = root->cells[c];
        // The entry at which the small faces reach the threshold, if they do.
        int k = -1, smalls = 0;
        for (int e = 0; e < count; ++e) {
          smalls += small[entry[e]];
          if (top->threshold != 0 && smalls >= top->threshold) {
            k = e;
            break;
          }
        }
        if (k < 0) {
          list.clear();
          for (int e = count - 1; e >= 0; --e) list.push_back(faces[entry[e]]);
          cell.count = smalls;
          if (!lay_out_cell(mine.list, cell, list.data(), count, mine.bytes)) {
            mine.failed = true;
            return;
          }
          continue;
        }
        _OV3_VOXEL_NODE* child = new_node(mine.list, child_level);
        if (!child) {
          mine.failed = true;
          return;
        }
        const int index[3] = {c >> top->shift1, (c >> top->shift2) & ((1 << (top->shift1 - top->shift2)) - 1),
                              c & ((1 << top->shift2) - 1)};
        double cb[6];
        cell_box(root, index[0], index[1], index[2], cb);
        std::memcpy(child->min, cb, sizeof child->min);
        std::memcpy(child->max, cb + 3, sizeof child->max);
        mine.bytes += static_cast<int64_t>(sub_cells) * static_cast<int64_t>(sizeof(_OV3_VOXEL_CELL));
        ++mine.subgrids;
        for (auto& s : sub) s.clear();
        auto enter_child = [&](uint32_t f) {
          _OV3_PRIM* face = faces[f];
          face_cells(child, face, [&](int sc, int is_small) {
            sub[static_cast<size_t>(sc)].push_back(face);
            child->cells[sc].count += is_small;
          });
        };
        // Newest first from the one that subdivided the cell, then the earlier ones oldest first.
        for (int e = count - 1; e >= k; --e) enter_child(entry[e]);
        for (int e = 0; e < k; ++e) enter_child(entry[e]);
        for (int sc = 0; sc < sub_cells; ++sc) {
          const auto& s = sub[static_cast<size_t>(sc)];
          if (!s.empty() && !lay_out_cell(mine.list, child->cells[sc], s.data(), static_cast<int>(s.size()), mine.bytes)) {
            mine.failed = true;
            return;
          }
        }
        cell.count = -1;
        cell.head = child;
      }
    }
  });
  bool failed = false;
  int64_t bytes = grid->memory;
  for (ThreadMemory& m : memory) {
    failed = failed || m.failed;
    bytes += m.bytes;
    grid->subgrids[child_level->level - 1] += m.subgrids;
    // The blocks join the grid's memory, which owns them from now on.
    ov_memory_list_adopt(doc->voxel_memory, m.list);
    ov_free_memory_list(&m.list);
    ov_free(m.list);
  }
  if (failed) {
    // The cells may hold blocks of a layout that stopped half way: no walk may read them.
    std::memset(root->cells, 0, static_cast<size_t>(cells) * sizeof(_OV3_VOXEL_CELL));
    g_failed.store(1);
    return Parallel::kFailed;
  }
  grid->memory = static_cast<int>(std::min<int64_t>(bytes, INT_MAX));
  grid->face_links = 1;
  return Parallel::kDone;
}

bool build_body(_OV3_DOCUMENT* doc) {
  if (g_window) ov_progress_ui_wait_until_up(&doc->progress);
  if (doc->voxel_memory) {
    ov_free_memory_list(&doc->voxel_memory);
  } else {
    ov_init_memory_list(&doc->voxel_memory, kGridBlock);
  }
  if (!doc->free_links) doc->free_links = static_cast<void**>(ov_malloc(kFreeLinkSlots * sizeof(void*)));
  if (!doc->voxel_memory || !doc->free_links || !grid_params(doc)) {
    return false;
  }
  _OV3_VOXEL_GRID* grid = doc->voxel_grid;
  grid->root = nullptr;
  grid->face_links = 0;
  _OV3_VOXEL_NODE* root = new_node(doc->voxel_memory, &grid->level[0]);
  doc->free_link_top = -1;
  if (!root) {
    return false;
  }
  grid_bounds(doc, root);
  grid->root = root;
  grid->memory = cells_of(&grid->level[0]) * static_cast<int>(sizeof(_OV3_VOXEL_CELL));
  for (int& n : grid->subgrids) n = 0;
  ov_progress_bar_store(&doc->progress.bar, 0.0, false);
  g_entered = 0;
  g_total = doc->group_a.prim_count + doc->group_b.prim_count;
  const Parallel parallel = build_parallel(doc, root);
  if (parallel == Parallel::kFailed) return false;
  if (parallel == Parallel::kSerial) {
    // The build's links go (or join the grid's memory) before the grid is reported ready.
    BuildLinks links(doc);
    if (!links.ready()) return false;
    if (!insert_prim_list(doc, doc->group_a.prims) || !insert_prim_list(doc, doc->group_b.prims)) {
      return false;
    }
    int64_t extra = 0;
    std::vector<_OV3_PRIM*> prims;
    if (lay_out_links(doc, root, extra, prims)) {
      // The live links now carry their cells' face blocks.
      grid->memory = static_cast<int>(std::min<int64_t>(grid->memory + extra, INT_MAX));
      grid->face_links = 1;
      links.laid_out();
    }
  }
  std::atomic_ref<int>(doc->progress.state).store(2);
  ov_document_set_flags(doc, 0x20, true);
  if (g_use_host) {
    report(doc, 102);
  } else {
    if (HWND host = ov_host_hwnd()) EnableWindow(host, TRUE);
    if (g_window) ov_progress_ui_refresh(&doc->progress, false);
  }
  return true;
}

void build(_OV3_DOCUMENT* doc) {
  g_failed.store(0);
  if (build_body(doc) && !g_failed.load()) return;
  g_failed.store(1);
  // A build that stopped for any reason but Cancel closes the window itself.
  if (g_window && std::atomic_ref<int>(doc->progress.state).exchange(-1) != -1)
    ov_progress_ui_refresh(&doc->progress, false);
}

unsigned __stdcall grid_thread(void* arg) {
  build(static_cast<_OV3_DOCUMENT*>(arg));
  g_building.store(0);
  return 0;
}

}  // namespace

int ov_build_thread_count() {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  GetSystemInfo(&info);
  const int processors = info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
  return std::max(1, std::min(processors, ov_set_max_raytrace_threads(0)));
}

OV3_API int ov_build_voxel_grid(_OV3_DOCUMENT* doc) {
  if (!doc) return 0;
  doc->accel_invalid = 1;
  _OV3_PROGRESS& progress = doc->progress;
  g_window = ov_progress_ui_begin(&progress, 5201, &g_use_host);

  g_building.store(1);
  unsigned id = 0;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, grid_thread, doc, 0, &id));
  if (!thread) {
    g_building.store(0);
    return 0;
  }
  ov_progress_ui_wait_for_build(thread, &progress, g_window);
  if (g_failed.exchange(0)) return 0;
  return 1;
}

OV3_API int ov_free_voxel_grid(_OV3_DOCUMENT* doc) {
  if (!doc) return 1;
  if (doc->voxel_memory) {
    ov_free_memory_list(&doc->voxel_memory);
    ov_free(doc->voxel_memory);
    doc->voxel_memory = nullptr;
  }
  ov_free(doc->free_links);
  doc->free_links = nullptr;
  doc->free_link_top = -1;
  // The cells went with the memory list; a walk must not find them.
  if (doc->voxel_grid) {
    doc->voxel_grid->root = nullptr;
    doc->voxel_grid->face_links = 0;
  }
  ov_document_set_flags(doc, 0x20, false);
  return 1;
}

OV3_API int ov_voxel_grid_stats(_OV3_VOXEL_GRID* grid, int out[12]) {
  if (!grid) {
    for (int i = 0; i < 12; ++i) out[i] = 0;
    return 0;
  }
  for (int i = 0; i < grid->levels && i < 8; ++i) out[i] = grid->subgrids[i];
  out[10] = grid->levels;
  out[11] = grid->memory;
  return 1;
}

OV3_API int is_preprocessing(void) { return g_building.load() ? 1 : 0; }
