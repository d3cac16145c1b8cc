// The DXF reader on arbitrary text; whatever reads is written back in both formats, and the
// drawing's layouts (entries of "ACAD_LAYOUT") are read as the layout manager reads them.
#include "db_internal.h"

namespace {
void read_layouts(AcDbDatabase& db) {
  AcDbDictionary* nod = nullptr;
  if (db.getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return;
  AcDbObjectId dictId;
  const bool has = nod->getAt(u"ACAD_LAYOUT", dictId) == Acad::eOk;
  nod->close();
  AcDbDictionary* dict = nullptr;
  if (!has || acdbOpenObject(dict, dictId, AcDb::kForRead) != Acad::eOk) return;
  for (const auto& [key, id] : dict->entries()) {
    AcDbLayout* layout = nullptr;
    if (acdbOpenObject(layout, id, AcDb::kForRead) != Acad::eOk) continue;
    const ACHAR* name = nullptr;
    layout->getLayoutName(name);
    (void)layout->modelType();
    (void)layout->getBlockTableRecordId();
    (void)layout->getTabOrder();
    layout->close();
  }
  dict->close();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dxf(bytes, &db, message) == Acad::eOk) {
    read_layouts(db);
    ovacad::write_dxf(&db);
    ovacad::write_dwg(&db);
  }
  return 0;
}
