// The sky dome's marker data in a drawing another program may have written: the input is opened
// as a drawing (the host tells drawing files and DXF apart by their bytes) and every entity of model
// space is loaded as a dome marker, which reads its extended data and the lights it names.
#include "fuzz_input.h"

#include <browser2/OV4SkyDome.h>

#include "acdocman.h"
#include "dbmain.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = ovfuzz::write_input("dome.dwg", data, size);
  if (acDocManagerPtr()->appContextOpenDocument(path.c_str()) != Acad::eOk) return 0;
  AcDbDatabase* db = curDoc() ? curDoc()->database() : nullptr;
  AcDbBlockTable* table = nullptr;
  if (db && db->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
    AcDbObjectId space;
    table->getAt(u"*Model_Space", space);
    table->close();
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, space, AcDb::kForRead) == Acad::eOk) {
      const AcDbObjectIdArray ids = rec->entityIds();
      rec->close();
      int loaded = 0;
      for (const AcDbObjectId& id : ids) {
        if (loaded == 8) break;  // a few markers a drawing say what one more would
        AcDbObjectId marker = id;
        COV4SkyDome dome(nullptr, nullptr);
        loaded += dome.LoadFromMarker(&marker);
      }
    }
  }
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}
