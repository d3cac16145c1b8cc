// The panorama entity's reader inside our drawing file reader, on arbitrary bytes (a saved drawing
// with a panorama is the natural seed). An input whose first byte is odd gets its checksum made
// right first, so the fuzzer reaches the entities behind it. Every panorama that reads is turned
// into a record, drawn for its grips, moved and written back with the drawing.
#include "db_internal.h"
#include "ov4acad/panorama_entity.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ov_init_panorama_object();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size >= 16 && (data[0] & 1)) {
    bytes[0] = 'O';
    const uint32_t crc = ovacad::crc32(bytes.data(), bytes.size() - 4);
    std::memcpy(&bytes[bytes.size() - 4], &crc, 4);
  }
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dwg(bytes, &db, message) != Acad::eOk) return 0;
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (table->getAt(u"*Model_Space", rec, AcDb::kForRead) == Acad::eOk) {
      if (auto* space = AcDbBlockTableRecord::cast(rec)) {
        AcDbBlockTableRecordIterator* it = nullptr;
        space->newIterator(it);
        for (; it && !it->done(); it->step()) {
          AcDbEntity* ent = nullptr;
          if (it->getEntity(ent, AcDb::kForWrite) != Acad::eOk) continue;
          if (OvPan* pan = OvPan::cast(ent)) {
            ac_free_pan_record(ac_read_panorama_entity(pan));
            AcGePoint3dArray grips;
            AcDbIntArray modes, ids;
            pan->subGetGripPoints(grips, modes, ids);
            pan->subMoveGripPointsAt({0, int(grips.size()) - 1, int(grips.size())}, AcGeVector3d(1, 2, 3));
            AcGeMatrix3d m;
            pan->transformBy(m.setToTranslation(AcGeVector3d(0, 0, 1)));
          }
          ent->close();
        }
        delete it;
      }
      rec->close();
    }
    table->close();
  }
  ovacad::write_dwg(&db);
  return 0;
}
