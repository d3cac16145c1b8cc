#pragma once
// The top of a pass over one of a render document's groups, as model loading starts it: the
// document at the given scale with its model offset, a fresh context with its matrices, the group
// chosen (0 geometry, 1 lights) and the vertex transform set from the context.
#include "ov3/document.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "ov4acad/translate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ov4test {

inline void start_pass(_OV3_DOCUMENT* doc, ac_translate_ctx& ctx, double scale, int group) {
  doc->scale = scale;
  doc->inverse_scale = 1 / scale;
  ASSERT_EQ(ac_compute_model_offset(doc), 1);
  std::memset(&ctx, 0, sizeof ctx);
  ctx.document = doc;
  ctx.light_scale = ctx.zone_scale = 1;
  ASSERT_EQ(ac_init_translate_matrices(&ctx), 1);
  ASSERT_EQ(ac_use_object_group(&ctx, group), 1);
  ac_set_vertex_transform(ctx.transform);
}

}  // namespace ov4test
