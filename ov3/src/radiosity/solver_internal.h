#pragma once
// What the solver's threads share with its shots and its bookkeeping.
#include "ov3/document.h"
#include "ov3/radiosity.h"
#include "ov3/radiosity_mesh.h"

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

_OV3_RAD_SHOOTER* shooters(_OV3_DOCUMENT* doc);
void clear_shooters(_OV3_DOCUMENT* doc);
// The lights' and the sun's power before any shot, into rad_initial_power.
void initial_power(_OV3_DOCUMENT* doc);
void average_reflectance(_OV3_DOCUMENT* doc);
void count_unshot(_OV3_DOCUMENT* doc, int kind);
void shooter_light(_OV3_DOCUMENT* doc, _OV3_RAD_SHOOTER* entry);
_OV3_RMESH_ELEMENT* shooter_patch(const _OV3_LIGHT* light);
// One worker's shot over both groups; false when it saw the pause request and gave up.
bool receive(_OV3_RAD_WORKER* worker, int index);
int pass_count(const _OV3_DOCUMENT* doc, _OV3_RAD_WORKER* workers, int count);
// 1 something was subdivided, 0 nothing, -1 out of memory.
int refine(_OV3_DOCUMENT* doc);
void interpolate_down(_OV3_DOCUMENT* doc);
// kind 0 patches, 1 lights, 2 the daylight pass.
void after_batch(_OV3_DOCUMENT* doc, _OV3_RAD_WORKER* workers, int count, int kind, _OV3_PROGRESS_BAR* residual_bar);
void set_residual_bar(_OV3_PROGRESS_BAR* bar, double residual);
void new_solution(_OV3_DOCUMENT* doc, _OV3_PROGRESS_BAR* residual_bar);
void continue_solution(_OV3_DOCUMENT* doc);
// Average reflectance and fresh vertex colours before the first shot.
void prepare(_OV3_DOCUMENT* doc);

}  // namespace ov_rad
