// The custom-object capture's face-list walker and grid conversion on arbitrary shells: counts,
// hole loops and indices of any value must never read outside the points or the list, and every
// triangle handed on must name points of the shell.
#include "ov4acad/custom_capture.h"

#include <cstring>
#include <vector>

namespace {
int check(ac_face_mesh* mesh, ac_translate_ctx*) {
  for (const ac_mesh_group* g = mesh->groups; g; g = g->next)
    for (const ac_mesh_face* f = g->first; f; f = f->next)
      for (int32_t k = 0; k < f->count; ++k)
        if (f->indices[k] < 0 || f->indices[k] >= mesh->vertex_count) __builtin_trap();
  return 1;
}
}  // namespace

// Input: a byte of point count, a byte of grid columns, the points (3 bytes each, small whole
// coordinates), then the face list as 32-bit values, each copied to a block of its own size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t p = data[0];
  const uint32_t columns = data[1] % 8 + 1;
  size_t at = 2;
  std::vector<AcGePoint3d> points;
  for (uint32_t i = 0; i < p && at + 3 <= size; ++i, at += 3)
    points.emplace_back(double(int8_t(data[at])), double(int8_t(data[at + 1])), double(int8_t(data[at + 2])));
  std::vector<int32_t> list((size - at) / 4);
  if (!list.empty()) std::memcpy(list.data(), data + at, list.size() * 4);
  ac_translate_ctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(ctx.transform, id, sizeof id);
  ctx.mesh_callback = check;
  const uint32_t n = uint32_t(points.size());
  ac_shell_to_face_mesh(&ctx, id, n, points.empty() ? nullptr : points.data(), uint32_t(list.size()),
                        list.empty() ? nullptr : list.data());
  if (n >= columns) ac_grid_to_face_mesh(&ctx, id, n / columns, columns, points.data());
  return 0;
}
