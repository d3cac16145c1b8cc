// The polyline readers of curve faceting on drawings read from arbitrary DXF text: vertices,
// bulges and widths of any value (not numbers, huge, coincident) must give a curve, no geometry or
// nothing, and joining and meshing what was read must stay within its points.
#include "db_internal.h"
#include "ov4acad/curve_facet.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dxf(bytes, &db, message) != Acad::eOk) return 0;
  AcDbBlockTable* bt = nullptr;
  if (db.getBlockTable(bt, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObjectId ms;
  bt->getAt(AcDbBlockTableRecord::kModelSpace, ms);
  bt->close();
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, ms, AcDb::kForRead) != Acad::eOk) return 0;
  const AcDbObjectIdArray ids = space->entityIds();
  space->close();
  ac_translate_ctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(ctx.transform, id, sizeof id);
  const int n = ac_curve_segments_from_facetres(db.facetres());
  for (const AcDbObjectId& e : ids) {
    for (ac_curve* (*read)(AcDbObjectId, int) : {ac_read_lwpolyline, ac_read_2d_polyline}) {
      ac_curve* c = read(e, n);
      if (!c || c == ac_curve_no_geometry()) continue;
      ac_curve_join_segments(c);
      ac_face_mesh* mesh = ac_curve_to_mesh(c, &ctx);
      if (mesh) {
        for (const ac_mesh_group* g = mesh->groups; g; g = g->next)
          for (const ac_mesh_face* f = g->first; f; f = f->next)
            for (int32_t k = 0; k < f->count; ++k)
              if (f->indices[k] < 0 || f->indices[k] >= mesh->vertex_count) __builtin_trap();
        ac_mesh_free(mesh);
      }
      ac_curve_free(c);
    }
  }
  return 0;
}
