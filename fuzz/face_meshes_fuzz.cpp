// A face file of arbitrary bytes read by model loading into render meshes: counts beyond the file,
// bad faces, unbalanced inserts and names of entities that exist or not must neither read past
// the end, allocate by a wild count, nor leave the reader out of step. The drawing holds a 3D face
// and an insert so that names in the input can reach the meshing and the insert paths.
#include <windows.h>
#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "ov3/document.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
_OV3_DOCUMENT* g_doc = nullptr;

void make(resbuf* l) {
  acdbEntMake(l);
  acutRelRb(l);
}

void setup() {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  acdbRegApp(u"Orvista3");
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
  make(acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, a, 11, b, 12, c, 13, c, 0));
  make(acutBuildList(RTDXF0, u"BLOCK", 2, u"B", 70, 0, 10, a, 0));
  make(acutBuildList(RTDXF0, u"ENDBLK", 0));
  make(acutBuildList(RTDXF0, u"INSERT", 2, u"B", 8, u"0", 10, b, 0));
  g_doc = ov_open_document();
  g_doc->scale = g_doc->inverse_scale = 1;
  ac_set_toolkit_request(1);
  if (std::getenv("OV_FACE_FUZZ_NAMES")) {
    ads_name e, next;
    for (int r = acdbEntNext(nullptr, e); r == RTNORM; r = acdbEntNext(e, next), ads_name_set(next, e))
      printf("%lld %lld\n", (long long)e[0], (long long)e[1]);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  ov_wipe_document(g_doc);
  ac_translate_ctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.document = g_doc;
  ctx.light_scale = ctx.zone_scale = 1;
  ac_init_translate_matrices(&ctx);
  ac_use_object_group(&ctx, 0);
  ac_set_vertex_transform(ctx.transform);
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  ac_read_face_file(f, &ctx, ac_mesh_to_render);
  fclose(f);
  return 0;
}
