#pragma once
// Rendering the CAD host's open drawing through the scene-object library, as the UI plug-in does:
// the toolkit starts in the CAD program, the drawing's scene document loads the model, a view takes
// the drawing's stored walkabout view (or frames the model when the drawing has none), the view's
// ray trace runs on every processor until the core reports it finished, and the core's writer saves
// the image. The drawing-render module's command and the big-drawing benchmark take this one road.
#include "aced.h"

#include <windows.h>
#include <win32/text.h>

#include "ov3/document.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov4acobjects/document.h"
#include "ov4acobjects/toolkit.h"
#include "ov4acobjects/view.h"
#include "sample_render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace sample {

inline void say(const std::string& text) { acutPrintf(u"%s\n", utf8_to_utf16(text).c_str()); }

// The load's progress on the command line, a line per pass and per tenth of the face records read.
// It never stops the load.
inline int g_last_tenth = -1;
inline int on_load_progress(int code, float fraction, void*) {
  switch (code) {
    case 100: say("lights pass"); break;
    case 200: g_last_tenth = -1; break;
    case 101:
    case 201: {
      const int tenth = int(fraction * 10.0f);
      if (tenth != g_last_tenth) {
        g_last_tenth = tenth;
        say("  read " + std::to_string(tenth * 10) + "%");
      }
      break;
    }
    case 102: say("geometry pass"); break;
    case 999: say("a pass failed"); break;
    default: break;
  }
  return 1;
}

// The trace's progress arrives on the core's threads; stage 2 says the image is finished.
inline std::atomic<int> g_trace_finished{0};
inline int on_trace_progress(int stage, float, void*) {
  if (stage == OV3_STAGE_FINISHED) g_trace_finished.store(1);
  return 1;
}

// A view from the front right and above at a distance that holds the model's bounding sphere
// within the lens's narrower angle.
inline void frame_model(COv4AcDoc* doc, COv4AcView* view, int width, int height) {
  const double* box = doc->Data()->radiosity_box;  // minimum then maximum, render coordinates
  double lo[3], hi[3], target[3], radius = 0;
  doc->OvToModel(box, lo);
  doc->OvToModel(box + 3, hi);
  for (int a = 0; a < 3; ++a) {
    target[a] = (lo[a] + hi[a]) / 2;
    radius += (hi[a] - lo[a]) * (hi[a] - lo[a]) / 4;
  }
  radius = std::max(std::sqrt(radius), 1e-3);
  const double lens = 35.0;
  // The lens's focal length against a 36 mm film width; a tall image narrows the width's angle.
  const double half = std::atan(18.0 / lens) * std::min(1.0, double(width) / height);
  const double distance = radius / std::sin(half) * 1.05;
  const double dir[3] = {0.55, -0.75, 0.45};
  const double n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  double eye[3], look[3];
  for (int a = 0; a < 3; ++a) {
    eye[a] = target[a] + dir[a] / n * distance;
    look[a] = -dir[a] / n;
  }
  view->SetEyePoint(eye);
  view->SetViewDirection(look);
  view->SetProjection(2);
  view->SetFOV(ov_MMtoFOV(lens));
}

struct DrawingRender {
  int width = 640, height = 480, quality = 3;
  std::string out;
};

// Seconds each stage took on the wall clock: the model load, the ray trace (with its voxel grid).
// A caller that measures more than time (the benchmark's memory) is told when the load has ended.
struct DrawingRenderTimes {
  double load = 0, trace = 0;
  std::function<void()> loaded;
};

// Renders the current drawing as asked with the toolkit (made at the first render); true when the
// image was written. Every failure is said on the command line.
inline bool render_open_drawing(COv4AcToolkit*& toolkit, const DrawingRender& r, DrawingRenderTimes* times = nullptr) {
  if (r.width < 16 || r.height < 16 || r.width > 8192 || r.height > 8192 || r.quality < 1 || r.quality > 5) {
    say("Image size must lie within 16..8192 and quality within 1..5; no image written.");
    return false;
  }
  using Clock = std::chrono::steady_clock;
  auto seconds_since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  const Clock::time_point loading = Clock::now();
  if (!toolkit) toolkit = new COv4AcToolkit();
  toolkit->AcInit();
  COv4AcDoc* doc = toolkit->CurrentAcadDoc(nullptr);
  if (!doc) {
    say("The drawing has no render document; no image written.");
    return false;
  }
  say("loading the drawing");
  const int loaded = doc->LoadModel(on_load_progress, nullptr, 0);
  if (times) {
    times->load = seconds_since(loading);
    if (times->loaded) times->loaded();
  }
  if (loaded != 1) {
    if (loaded == RTERROR)
      say("Nothing renderable in the drawing (selection status " + std::to_string(loaded) + "); no image written.");
    else
      say("The drawing could not be loaded (status " + std::to_string(loaded) + "); no image written.");
    return false;
  }
  _OV3_DOCUMENT* core = doc->Data();
  say(std::to_string(core->group_a.prim_count) + " triangles, " + std::to_string(core->light_count) + " lights");
  if (core->group_a.prim_count + core->group_b.prim_count == 0) {
    say("Nothing renderable in the drawing; no image written.");
    return false;
  }

  auto* view = new COv4AcView(doc, u"RENDERDRAWING");
  view->GetCurrentRaytraceSettings();
  view->SetJitter(doc->DefaultJitter());
  view->SetQualityLevel(r.quality);
  view->SetResolution(r.width, r.height);
  if (view->GetStoredWalkAboutView()) {
    say("the drawing's stored view");
  } else {
    frame_model(doc, view, r.width, r.height);
    say("no stored view: framed from the model's extents");
  }
  char line[160];
  std::snprintf(line, sizeof line, "ray tracing %d x %d at quality %d, jitter %g", r.width, r.height, r.quality,
                double(view->Jitter()));
  say(line);
  g_trace_finished.store(0);
  // The performance counter: a small trace takes less than a tick of the tick count.
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (view->StartRaytracing(on_trace_progress, nullptr, 0, nullptr) <= 0) {
    say("The ray trace could not start; no image written.");
    delete view;
    return false;
  }
  // The trace runs on the core's threads; its handle stays in the render document until its end.
  if (HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&core->raytrace_thread, __ATOMIC_ACQUIRE)))
    WaitForSingleObject(thread, INFINITE);
  QueryPerformanceCounter(&end);
  const double traced = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  if (times) times->trace = traced;
  std::snprintf(line, sizeof line, "done in %.3f s", traced);
  say(line);
  std::error_code ec;
  const std::filesystem::path out = std::filesystem::absolute(r.out, ec);
  bool written = false;
  if (!g_trace_finished.load()) say("The ray trace ended early; no image written.");
  else if (!write_image(view->Data(), out, r.width, r.height)) say("The image could not be written to " + r.out + ".");
  else say("Image written to " + out.string()), written = true;
  delete view;
  return written;
}

}  // namespace sample
