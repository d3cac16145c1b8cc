// Plants and content objects kept in a drawing by another program: the bytes become the keyed
// values of an insert marked as a plant and as a content object, read into the plant and content
// records, written back and read again, the plant's text record written from them; and the same
// bytes become a content vendor's mesh (counts and indices as the vendor gave them, arrays as long
// as the counts say), made into a render mesh and drawn as a symbol's preview.
#include "fuzz_input.h"
#include "keyed_items.h"

#include "ov3/memory.h"
#include "ov3/plant.h"
#include "ov3rpc/rpc_bridge.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/plants.h"
#include "ov4acad/rpc_objects.h"
#include "ov4acad/translate.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

namespace {

void keyed_records(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  resbuf* chain = ovfuzz::keyed_chain(in);
  ac_xd_set(3199, chain, acutBuildList(1070, short(1), RTNONE));
  ac_plant_instance plant{};
  if (ac_get_plant_info(&plant, chain) == 1) {
    ac_store_plant_info(&plant, chain);
    ac_plant_instance again{};
    ac_get_plant_info(&again, chain);
    ac_translate_ctx ctx{};
    for (int i = 0; i < 4; ++i) ctx.transform[5 * i] = 1;
    _OV3_PLANT_INSTANCE c;
    ac_fill_render_context(&c, &again, &ctx);
    if (FILE* f = std::fopen("/dev/null", "wb")) {
      ac_write_plant_text(f, &again, &c);
      std::fclose(f);
    }
  }
  ac_xd_set(8000, chain, acutBuildList(1070, short(0), RTNONE));
  ac_xd_set(8001, chain, acutBuildList(1070, short(1), RTNONE));
  ac_rpc_record rpc{};
  if (ac_get_rpc(chain, &rpc) == 1) {
    ov_free(rpc.block);
    rpc.block = nullptr;
    rpc.length = 0;
    // The chain names no entity: the keys are written, the entity write is refused.
    ac_store_rpc(chain, &rpc);
    ac_rpc_record again{};
    ac_get_rpc(chain, &again);
    ov_free(again.block);
  }
  acutRelRb(chain);
}

void vendor_mesh(const uint8_t* data, size_t size) {
  ovfuzz::Bytes in{data, size};
  uint16_t nv = 0, nf = 0;
  in.take(&nv, 2);
  in.take(&nf, 2);
  std::vector<double> vertices(size_t(nv) * 3);
  std::vector<int32_t> faces(size_t(nf) * 6);
  for (double& v : vertices) {
    int16_t x = 0;
    in.take(&x, 2);
    v = x;
  }
  for (int32_t& f : faces) {
    int8_t k = 0;
    in.take(&k, 1);
    f = k;
  }
  _OV3_RPCPREVIEWMESH mesh{};
  mesh.vertex_count = nv;
  mesh.face_count = nf;
  mesh.vertices = nv ? vertices.data() : nullptr;
  mesh.faces = nf ? faces.data() : nullptr;
  const double m[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
  if (ac_face_mesh* face_mesh = ac_rpc_face_mesh(&mesh, 0.0254, m)) ac_mesh_free(face_mesh);
  ac_draw_rpc_preview(&mesh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  keyed_records(data, size);
  vendor_mesh(data, size);
  return 0;
}
