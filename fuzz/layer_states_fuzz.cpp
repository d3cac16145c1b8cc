// The CAD stand-in's named layer states as another program may have left them: a state's record
// holds layer names, flags and colours in any order and number among other items; restoring it
// changes only layers the drawing has, with colours of the table's range.
#include "fuzz_input.h"
#include "keyed_items.h"

#include "dblayerstate.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char16_t* const kLayers[] = {u"0", u"Walls", u"walls", u"Missing", u""};
  AcDbDatabase db(true);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  AcDbLayerTable* table = nullptr;
  db.getLayerTable(table, AcDb::kForWrite);
  auto* walls = new AcDbLayerTableRecord;
  walls->setName(u"Walls");
  AcDbObjectId id;
  table->add(id, walls);
  walls->close();
  table->close();
  AcDbLayerStateManager states(&db);
  states.saveLayerState(u"S");
  // The state's record replaced by the fuzzer's items.
  ovfuzz::Bytes in{data, size};
  resbuf head{};
  resbuf* tail = &head;
  for (int i = 0; i < 2048 && in.n; ++i) {
    uint8_t op = 0;
    in.take(&op, 1);
    resbuf* item = nullptr;
    switch (op % 5) {
      case 0: item = acutBuildList(8, kLayers[op / 5 % 5], RTNONE); break;
      case 1: {
        int32_t v = 0;
        in.take(&v, 4);
        item = acutBuildList(90, v, RTNONE);
        break;
      }
      case 2: {
        int16_t v = 0;
        in.take(&v, 2);
        item = acutBuildList(62, int(v), RTNONE);
        break;
      }
      default: item = ovfuzz::next_item(in); break;
    }
    if (!item) break;
    tail = tail->rbnext = item;
  }
  AcDbDictionary* dict = nullptr;
  if (acdbOpenObject(dict, states.getLayerStatesDictionaryId(false), AcDb::kForRead) == Acad::eOk) {
    AcDbObject* record = nullptr;
    if (dict->getAt(u"S", record, AcDb::kForWrite) == Acad::eOk) {
      if (head.rbnext) AcDbXrecord::cast(record)->setFromRbChain(*head.rbnext);
      record->close();
    }
    dict->close();
  }
  acutRelRb(head.rbnext);
  states.restoreLayerState(u"S");
  db.getLayerTable(table, AcDb::kForRead);
  AcDbSymbolTableRecord* rec = nullptr;
  if (table->getAt(u"Walls", rec, AcDb::kForRead) == Acad::eOk) {
    const int color = std::abs(AcDbLayerTableRecord::cast(rec)->colorIndex());
    if (color < 1 || color > 255) __builtin_trap();
    rec->close();
  }
  if (table->has(u"Missing")) __builtin_trap();
  table->close();
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
