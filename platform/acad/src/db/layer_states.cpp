// The drawing's named layer states, kept as records of the layer table's extension dictionary.
#include "dblayerstate.h"

#include "acdbads.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each state is an AcDbXrecord under its own name in the dictionary found by this key. For every
// layer the record lists group 8 with the name, 90 with the flags and 62 with the colour.
// saveLayerState writes that order and read_record takes it apart for restoreLayerState, so the
// two must change together. The methods open objects for as short a time as they can and close
// each before returning.
constexpr const ACHAR* kStatesKey = u"ACAD_LAYERSTATES";
// Bits joined in group 90: a layer both off and locked is stored as 5. Saved drawings hold these
// values, so they cannot be renumbered.
constexpr int kOff = 1, kFrozen = 2, kLocked = 4;

// The defaults apply when a record names a layer without giving its flags or colour.
struct LayerState {
  std::u16string name;
  int flags = 0;
  int color = 7;
};

// The layer states' dictionary opened in the mode; null when it is missing (and not to be made).
AcDbDictionary* open_states(AcDbDatabase* db, AcDb::OpenMode mode, bool create) {
  if (!db) return nullptr;
  AcDbLayerTable* table = nullptr;
  // The table is opened for write only when something may have to be made, so plain lookups need
  // no more than read access.
  if (db->getLayerTable(table, create ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) return nullptr;
  if (table->extensionDictionary().isNull() && create) table->createExtensionDictionary();
  const AcDbObjectId extId = table->extensionDictionary();
  table->close();
  AcDbDictionary* ext = nullptr;
  if (extId.isNull() || acdbOpenObject(ext, extId, create ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbObject* states = nullptr;
  if (ext->getAt(kStatesKey, states, mode) != Acad::eOk) {
    states = nullptr;
    if (create) {
      auto* made = new AcDbDictionary;
      AcDbObjectId id;
      // The extension dictionary takes the new dictionary only if setAt succeeds; otherwise it is
      // still ours to delete. Once taken it is closed and fetched again, so that the caller gets
      // it open in the mode asked for.
      if (ext->setAt(kStatesKey, made, id) == Acad::eOk) {
        made->close();
        ext->getAt(kStatesKey, states, mode);
      } else {
        delete made;
      }
    }
  }
  ext->close();
  auto* dict = AcDbDictionary::cast(states);
  // An entry of another class under the key is closed and reported as missing, so that it does not
  // stay open.
  if (!dict && states) states->close();
  return dict;
}

// Group 8 starts a layer and the groups after it fill in the latest one. The chain 8 "A", 90 5, 62
// 1, 8 "B" gives A with flags 5 and colour 1, and B with flags 0 and colour 7. Flags or colours
// before the first name are passed over.
std::vector<LayerState> read_record(const AcDbXrecord* record) {
  std::vector<LayerState> layers;
  resbuf* chain = nullptr;
  record->rbChain(&chain);
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    if (rb->restype == 8 && rb->resval.rstring) layers.push_back({rb->resval.rstring});
    else if (layers.empty()) continue;
    else if (rb->restype == 90) layers.back().flags = rb->resval.rlong;
    else if (rb->restype == 62) layers.back().color = rb->resval.rint;
  }
  // The names were copied into strings above, so nothing returned points into the chain.
  acutRelRb(chain);
  return layers;
}

}  // namespace

AcDbLayerStateManager::AcDbLayerStateManager(AcDbDatabase* db) : m_db(db) {}

// Without a database of its own the manager asks for the working one on each call, and so follows
// a change of drawing.
AcDbDatabase* AcDbLayerStateManager::database() const {
  return m_db ? m_db : acdbHostApplicationServices()->workingDatabase();
}

AcDbObjectId AcDbLayerStateManager::getLayerStatesDictionaryId(bool createIfNotPresent) {
  AcDbDictionary* states = open_states(database(), AcDb::kForRead, createIfNotPresent);
  if (!states) return AcDbObjectId();
  const AcDbObjectId id = states->objectId();
  states->close();
  return id;
}

bool AcDbLayerStateManager::hasLayerState(const ACHAR* name) {
  AcDbDictionary* states = name ? open_states(database(), AcDb::kForRead, false) : nullptr;
  if (!states) return false;
  const bool has = states->has(name);
  states->close();
  return has;
}

Acad::ErrorStatus AcDbLayerStateManager::saveLayerState(const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  AcDbDatabase* db = database();
  AcDbLayerTable* table = nullptr;
  if (!db || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return Acad::eNotInDatabase;
  // A dummy first node on the stack spares a special case for the first layer. The real chain
  // begins at head.rbnext, and only that part is released.
  resbuf head{};
  resbuf* tail = &head;
  AcDbSymbolTableIterator* it = nullptr;
  table->newIterator(it);
  for (; it && !it->done(); it->step()) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, it->current(), AcDb::kForRead) != Acad::eOk) continue;
    if (auto* layer = AcDbLayerTableRecord::cast(rec)) {
      const int flags = (layer->isOff() ? kOff : 0) | (layer->isFrozen() ? kFrozen : 0) | (layer->isLocked() ? kLocked : 0);
      // The colour is stored without its sign; whether the layer is off travels in the flags. Each
      // call adds three nodes, so the tail then has to walk on to the last of them.
      tail = tail->rbnext = acutBuildList(8, layer->getName(), 90, flags, 62, short(std::abs(layer->colorIndex())), RTNONE);
      while (tail->rbnext) tail = tail->rbnext;
    }
    rec->close();
  }
  delete it;
  // Has to be closed before open_states, which opens the same table for write.
  table->close();
  AcDbDictionary* states = open_states(db, AcDb::kForWrite, true);
  if (!states) {
    acutRelRb(head.rbnext);
    return Acad::eWasNotOpenForWrite;
  }
  auto* record = new AcDbXrecord;
  if (head.rbnext) record->setFromRbChain(*head.rbnext);
  acutRelRb(head.rbnext);
  AcDbObjectId id;
  const Acad::ErrorStatus es = states->setAt(name, record, id);
  if (es == Acad::eOk) record->close();
  else delete record;
  states->close();
  return es;
}

// Copies the record into plain structs and closes it before any layer is opened. Layers missing
// from the table are skipped, and layers the state does not mention keep their settings.
Acad::ErrorStatus AcDbLayerStateManager::restoreLayerState(const ACHAR* name) {
  AcDbDatabase* db = database();
  AcDbDictionary* states = name ? open_states(db, AcDb::kForRead, false) : nullptr;
  if (!states) return Acad::eKeyNotFound;
  AcDbObject* object = nullptr;
  const Acad::ErrorStatus found = states->getAt(name, object, AcDb::kForRead);
  states->close();
  if (found != Acad::eOk) return Acad::eKeyNotFound;
  auto* record = AcDbXrecord::cast(object);
  const std::vector<LayerState> layers = record ? read_record(record) : std::vector<LayerState>();
  object->close();
  if (!record) return Acad::eNotThatKindOfClass;
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return Acad::eNotInDatabase;
  for (const LayerState& s : layers) {
    AcDbSymbolTableRecord* rec = nullptr;
    if (table->getAt(s.name.c_str(), rec, AcDb::kForWrite) != Acad::eOk) continue;
    if (auto* layer = AcDbLayerTableRecord::cast(rec)) {
      // A stored colour outside 1 to 255 leaves the layer's present colour alone.
      if (s.color >= 1 && s.color <= 255) layer->setColorIndex(int16_t(s.color));
      layer->setIsOff((s.flags & kOff) != 0);
      layer->setIsFrozen((s.flags & kFrozen) != 0);
      layer->setIsLocked((s.flags & kLocked) != 0);
    }
    rec->close();
  }
  table->close();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerStateManager::deleteLayerState(const ACHAR* name) {
  AcDbDictionary* states = name ? open_states(database(), AcDb::kForWrite, false) : nullptr;
  if (!states) return Acad::eKeyNotFound;
  AcDbObjectId id;
  // The entry goes first and hands back the record's id, which is then used to erase the record
  // itself. The status returned is that of removing the entry.
  const Acad::ErrorStatus es = states->remove(name, id);
  states->close();
  AcDbObject* record = nullptr;
  if (es == Acad::eOk && acdbOpenAcDbObject(record, id, AcDb::kForWrite) == Acad::eOk) {
    record->erase();
    record->close();
  }
  return es;
}
