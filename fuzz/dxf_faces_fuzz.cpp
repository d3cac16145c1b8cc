// A drawing from arbitrary DXF text drawn through the faceting pipeline: whatever the file's meshes,
// polyfaces, mesh bodies and inserts hold (wild vertex numbers, face lists that run past their
// end, inserts of missing blocks), the primitives refuse it without reading outside their data.
#include "db_internal.h"
#include "face_pipeline.h"

namespace {
struct Null : AcReCallout {
  Null() { write_file = 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Null sink;
  static const bool installed = ac_set_face_sink(&sink) == 1;
  (void)installed;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dxf(bytes, &db, message) != Acad::eOk) return 0;
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  {
    AcRePipeline p(&db);
    p.OpenFaceFile(nullptr);
    p.WriteLayers();
    if (ovacad::Stub* ms = db.impl()->modelSpace()) {
      for (ovacad::Stub* s : std::vector<ovacad::Stub*>(ms->obj->impl()->children)) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, AcDbObjectId(s), AcDb::kForRead) != Acad::eOk) continue;
        p.draw(e);
        e->close();
      }
    }
    p.CloseFaceFile();
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
