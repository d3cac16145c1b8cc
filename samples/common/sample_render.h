#pragma once
// What the sample hosts share once their document holds a model: aiming a camera view, ray tracing
// it on the core's threads until the trace ends, and writing the traced image with the core's writer.
#include <windows.h>
#include <win32/paths.h>
#include <win32/text.h>

#include "ov3/camera.h"
#include "ov3/document.h"
#include "ov3/image_file.h"
#include "ov3/raytrace.h"
#include "ov3/render_view.h"
#include "ov3/screen_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace sample {

// A perspective view from eye to target, z up, of the image's size.
inline void aim_view(_OV3_RENDER_VIEW* view, const double eye[3], const double target[3], double lens, int width,
                     int height) {
  view->kind = 1;
  view->projection = 2;
  view->lens = lens;
  double back[3], len = 0;
  for (int a = 0; a < 3; ++a) back[a] = eye[a] - target[a], len += back[a] * back[a];
  len = std::sqrt(len);
  for (int a = 0; a < 3; ++a) back[a] /= len;
  // across = up(z) x back, normalised; up = back x across. Looking straight down takes x across.
  double across[3] = {-back[1], back[0], 0.0};
  double al = std::hypot(across[0], across[1]);
  if (al < 1e-9) across[0] = 1, across[1] = 0, al = 1;
  across[0] /= al, across[1] /= al;
  const double up[3] = {back[1] * across[2] - back[2] * across[1], back[2] * across[0] - back[0] * across[2],
                        back[0] * across[1] - back[1] * across[0]};
  for (int a = 0; a < 3; ++a) {
    view->eye[a] = eye[a];
    view->target[a] = target[a];
    view->back[a] = back[a];
    view->across[a] = across[a];
    view->up[a] = up[a];
  }
  view->near_clip = -1.0;
  view->far_clip = -1.0;
  view->pixel_aspect = 1.0;
  view->width = width;
  view->height = height;
  ov_init_projection(view);
}

// Ray traces the view on every processor the core allows and waits for the trace to end. The view
// needs the document's finished voxel grid. 1 when the trace ran to its end, else 0 with the reason
// in `why`.
inline int trace_view(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, std::string& why) {
  // Camera rays find their hits through the view's screen frustum, built over the finished grid.
  if (!ov_build_screen_frustum(doc, view)) return why = "the screen frustum could not be built", 0;
  _OV3_RAYTRACE_ARGS args;
  std::memset(&args, 0, sizeof args);
  args.kind = 1;
  args.document = doc;
  args.view = view;
  args.bounces[0] = doc->reflection_bounces;
  args.bounces[1] = doc->refraction_bounces;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  std::printf("ray tracing %d x %d at quality %d on %d threads\n", view->width, view->height, doc->quality,
              std::min<int>(info.dwNumberOfProcessors, ov_set_max_raytrace_threads(0)));
  std::fflush(stdout);
  // The performance counter: a small trace takes less than a tick of the tick count.
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (ov_raytrace(&args) != 1) return why = "the ray trace could not start", 0;
  // The trace runs on the core's threads; its handle stays in the document until its last step.
  HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&doc->raytrace_thread, __ATOMIC_ACQUIRE));
  if (thread) WaitForSingleObject(thread, INFINITE);
  QueryPerformanceCounter(&end);
  std::printf("done in %.3f s\n", double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
  std::fflush(stdout);
  if (!(__atomic_load_n(&doc->raytrace_status, __ATOMIC_ACQUIRE) & OV3_RT_STATUS_FINISHED))
    return why = "the ray trace ended early", 0;
  return 1;
}

// Writes the traced image of the view to path, in the format its extension names. 1 when written.
inline int write_image(_OV3_RENDER_VIEW* view, const std::filesystem::path& path, int width, int height) {
  _OV3_IMAGE_FILE file;
  std::memset(&file, 0, sizeof file);
  std::u16string ext = utf8_to_utf16(path.extension().string().substr(path.extension().empty() ? 0 : 1));
  ov_init_bitmap_format_by_ext(ext.data(), &file);
  const std::u16string windows_path = ovw_windows_path(path.string());
  u16ncpy(file.path, windows_path.c_str(), OV3_IMAGE_PATH_CHARS - 1);
  file.width = width;
  file.height = height;
  file.channels = 1;
  file.jpeg_compression = 5;
  file.view = view;
  const int written = ov_write_raytrace_image(&file);
  std::printf("%s %s\n", written ? "wrote" : "FAILED to write", path.string().c_str());
  std::fflush(stdout);
  return written;
}

}  // namespace sample
