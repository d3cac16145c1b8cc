#pragma once
// What the solver's threads share with its shots and its bookkeeping.
#include "ov3/document.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_mesh.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ov_rad {

double luminance(const float c[3]);
double luminance(const double c[3]);
bool daylight_mode(const _OV3_DOCUMENT* doc);
// The pause request, read whole.
bool paused(const _OV3_DOCUMENT* doc);

// A mesh's diffuse reflectance and transmission (colour x coefficient).
struct Optics {
  float reflect[3];
  float transmit[3];
  bool transmits;
};
Optics optics_of(const _OV3_RMESH* mesh);
int side_count(const _OV3_RMESH* mesh);

// Every radiosity mesh of the first group, then of the second.
template <class Fn>
void for_each_mesh(_OV3_DOCUMENT* doc, Fn&& fn) {
  for (_OV3_RMESH* m = doc->group_a.rmeshes; m; m = m->next) fn(m);
  for (_OV3_RMESH* m = doc->group_b.rmeshes; m; m = m->next) fn(m);
}

// The shots of one batch: the same for any number of workers, so that a solution does not depend
// on how many there are. The shots are received one after another, each by all workers together.
constexpr int kBatchSize = OV3_RAD_SHOOTERS;

struct Shot {
  _OV3_LIGHT* light;
  uint32_t mark;  // 1 << the shot's place in its batch: the vertex mark of the shot
  bool coarse;    // received at the initial leaves only
};

struct Batch {
  int kind;  // 0 patches, 1 lights, 2 the daylight pass
  int count;
  Shot shots[kBatchSize];
};

// The solution's workers. run() calls work(i, worker) for every i in [0, count), handing out runs of
// at least `chunk` indices to whichever worker is free, and returns when all are done: true, or false
// when some call answered false (the pause request), after which no further index is handed out.
class Crew {
 public:
  using Work = std::function<bool(int index, int worker)>;
  virtual ~Crew() = default;
  virtual int size() const = 0;
  virtual bool run(int count, int chunk, const Work& work) = 0;
};

// The calling thread alone: work outside a run.
class Alone final : public Crew {
 public:
  int size() const override { return 1; }
  bool run(int count, int, const Work& work) override {
    for (int i = 0; i < count; ++i)
      if (!work(i, 0)) return false;
    return true;
  }
};

// A mesh's element that is shared out whole: the first element flagged `flag` (a patch, or an
// initial leaf) on every path down from the top-level elements, or a leaf where there is none; in
// the order of the meshes and of their elements. Subdivision during a run stays below them.
struct Unit {
  _OV3_RMESH* mesh;
  _OV3_RMESH_ELEMENT* element;
};
std::vector<Unit> units_of(_OV3_DOCUMENT* doc, uint32_t flag);

_OV3_RAD_SHOOTER* shooters(_OV3_DOCUMENT* doc);
void clear_shooters(_OV3_DOCUMENT* doc);
// The lights' and the sun's power before any shot, into rad_initial_power.
void initial_power(_OV3_DOCUMENT* doc);
void average_reflectance(_OV3_DOCUMENT* doc);
// `patches`: the units of OV3_ELEMENT_PATCH.
void count_unshot(_OV3_DOCUMENT* doc, int kind, Crew& crew, const std::vector<Unit>& patches);
// The same on the calling thread.
void count_unshot(_OV3_DOCUMENT* doc, int kind);
void shooter_light(_OV3_DOCUMENT* doc, _OV3_RAD_SHOOTER* entry);
_OV3_RMESH_ELEMENT* shooter_patch(const _OV3_LIGHT* light);
// One shot over both groups, shared out by the units of OV3_ELEMENT_INITIAL; false when a worker saw
// the pause request and the shot was given up.
bool receive(_OV3_DOCUMENT* doc, Crew& crew, const std::vector<Unit>& leaves, const Shot& shot);
int pass_count(const _OV3_DOCUMENT* doc, const Batch& batch);
// 1 something was subdivided, 0 nothing, -1 out of memory.
int refine(_OV3_DOCUMENT* doc);
void interpolate_down(_OV3_DOCUMENT* doc);
void after_batch(_OV3_DOCUMENT* doc, Crew& crew, const std::vector<Unit>& patches, const Batch& batch,
                 _OV3_PROGRESS_BAR* residual_bar);
// ov_update_vertices; with a crew the workers share the vertices out.
int update_vertices(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, int flags, int kind, const _OV3_RAD_TONE* tone,
                    Crew* crew);
void set_residual_bar(_OV3_PROGRESS_BAR* bar, double residual);
void new_solution(_OV3_DOCUMENT* doc, _OV3_PROGRESS_BAR* residual_bar);
void continue_solution(_OV3_DOCUMENT* doc);
// Average reflectance and fresh vertex colours before the first shot.
void prepare(_OV3_DOCUMENT* doc);

}  // namespace ov_rad
