// The database: handles, symbol tables, block records, dictionaries and the standard structure.
#include "db_internal.h"
#include "acdbads.h"
#include "dbgroup.h"

#include <win32/files.h>
#include <win32/paths.h>
#include <win32/text.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace ovacad;

namespace ovacad {

// The position of a name is the table's index: tables[], the switch in newRecord and the checks in
// structureFault go by the same numbers, so an entry moved here has to move together with its
// constant.
const char* const kTableNames[kTableCount] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                              "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
// Walks the names in order and gives -1 for a name that is no table, so a caller has to test the
// result before it indexes with it.
int table_index(std::string_view name) {
  for (int i = 0; i < kTableCount; ++i)
    if (iequal8(name, kTableNames[i])) return i;
  return -1;
}

// ---- The process's entity-name table -----------------------------------------------------------
namespace {
// Guards the three lists below. Their accessors hand out plain references without locking, so a
// caller takes this lock before it calls them.
std::mutex g_namesLock;
// Slot k holds the stub with serial k. A static inside a function is built on its first use, so a
// database made during static initialisation elsewhere still finds the list ready.
std::vector<Stub*>& names() {
  static std::vector<Stub*> v(1, nullptr);  // 0 is the nil name
  return v;
}
// Serials given back by name_unregister, handed out again last in, first out.
std::vector<int32_t>& freeNames() {
  static std::vector<int32_t> v;
  return v;
}
// Indexed by database serial, with slot 0 kept null. Unlike entity names, these slots are not
// reused, so the serial of a database that is gone finds null and not a newer database.
std::vector<AcDbDatabase*>& databases() {
  static std::vector<AcDbDatabase*> v(1, nullptr);
  return v;
}
}  // namespace

// Takes a freed serial first and lengthens the list when there is none. With 1, 2 and 3 in use and
// 2 given back, the next stub becomes 2 and the one after it 4. A full list gives 0, the nil name.
int32_t name_register(Stub* s) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  auto& n = names();
  if (!freeNames().empty()) {
    const int32_t k = freeNames().back();
    freeNames().pop_back();
    n[size_t(k)] = s;
    return k;
  }
  if (n.size() >= 0x7FFFFFFF) return 0;  // names stay below 2^31
  n.push_back(s);
  return int32_t(n.size() - 1);
}
// Ignores 0, so a stub that got no name can be passed as well. Each serial may be given back once
// per registration: filed twice in the free list, it would later go to two stubs.
void name_unregister(int32_t serial) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  if (serial > 0 && size_t(serial) < names().size()) {
    names()[size_t(serial)] = nullptr;
    freeNames().push_back(serial);
  }
}
// Takes the wide type so that a number from outside is tested before it is narrowed. The test for
// zero and below comes first, since the cast to unsigned would turn a negative number into a huge
// one. A freed serial gives null.
Stub* name_lookup(int64_t serial) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  if (serial <= 0 || uint64_t(serial) >= names().size()) return nullptr;
  return names()[size_t(serial)];
}
int32_t database_serial_register(AcDbDatabase* db) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  databases().push_back(db);
  return int32_t(databases().size() - 1);
}
AcDbDatabase* database_by_serial(int64_t serial) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  if (serial <= 0 || uint64_t(serial) >= databases().size()) return nullptr;
  return databases()[size_t(serial)];
}
// Clears the slot but keeps it, which leaves the serials of the other databases valid.
void database_serial_unregister(int32_t serial) {
  std::lock_guard<std::mutex> lock(g_namesLock);
  if (serial > 0 && size_t(serial) < databases().size()) databases()[size_t(serial)] = nullptr;
}

// ---- DbImpl -----------------------------------------------------------------------------------
DbImpl::DbImpl(AcDbDatabase* s) : self(s) { serial = database_serial_register(s); }
// The database owns what add() was given: each object is deleted here along with its stub. Pending
// entities are deleted on their own, and the pending xdata chain is released as a result buffer
// list.
DbImpl::~DbImpl() {
  for (AcDbEntity* e : pendingEntities) delete e;
  if (pendingXdata) acutRelRb(static_cast<resbuf*>(pendingXdata));
  for (auto& st : stubs) {
    // The serial goes back before the object is deleted, so that name_lookup cannot hand out a
    // stub whose object is already gone.
    name_unregister(st->serial);
    delete st->obj;
  }
  database_serial_unregister(serial);
}

// Enters the object under a new stub and takes ownership of it. The owner handle and the parent's
// list of children are left alone, so callers set both afterwards.
Stub* DbImpl::add(AcDbObject* obj, uint64_t handle) {
  // Handle 0 asks for the next free one. A given handle at or above the seed pushes the seed past
  // it: with the seed at 0x30, handle 0x50 moves it to 0x51, while 0x20 leaves it as it is. Later
  // automatic handles therefore cannot meet one read from a file.
  if (!handle) handle = handseed++;
  else if (handle >= handseed) handseed = handle + 1;
  // The stub lives in its own allocation, so the raw pointers kept in ids, tables and byHandle
  // stay good when the stubs vector grows.
  auto st = std::make_unique<Stub>();
  st->handle = handle;
  st->obj = obj;
  st->db = self;
  st->serial = name_register(st.get());
  Stub* raw = st.get();
  stubs.push_back(std::move(st));
  byHandle[handle] = raw;
  obj->impl()->stub = raw;
  // Told last, when stub, handle and object already refer to one another.
  undo.created(raw);
  return raw;
}

namespace {
// One counter for the whole process: a rename in one database makes the name indexes of all of
// them rebuild at their next lookup.
std::atomic<uint64_t> g_recordNamesEpoch{1};
}  // namespace

// Relaxed order is enough for the counter itself, as the index it invalidates is read and written
// under its own lock.
void note_record_names_changed() { g_recordNamesEpoch.fetch_add(1, std::memory_order_relaxed); }

// Finds a record through a per-table index from folded name to stub, which is brought up to date
// on each call. The caller passes the name already folded by fold_name. The lock is there because
// this const method changes the index.
Stub* DbImpl::recordByFoldedName(int table, const std::string& folded) const {
  if (table < 0 || table >= kTableCount || !tables[table]) return nullptr;
  std::lock_guard<std::mutex> lock(m_recordNamesLock);
  RecordNames& index = m_recordNames[table];
  const SparseVector<Stub*>& records = tables[table]->obj->impl()->children;
  const uint64_t epoch = g_recordNamesEpoch.load(std::memory_order_relaxed);
  // Appended records need no rebuild. The index starts over when the table has another stub, when
  // a record was renamed, or when the list of records has become shorter than the part already
  // filed.
  if (index.table != tables[table] || index.epoch != epoch || records.size() < index.filed) {
    index.byName.clear();
    index.filed = 0;
    index.table = tables[table];
    index.epoch = epoch;
  }
  // Goes on from where the last call stopped: with 5 records filed and 7 in the table, just the
  // last two are folded and entered.
  for (; index.filed < records.size(); ++index.filed) {
    Stub* s = records[index.filed];
    // Erased records are passed over but still counted as filed, so filed stays a position in the
    // children list.
    if (!s || !s->obj || s->obj->impl()->erased) continue;
    const Group* n = find_group(s->obj->impl()->data, 2);
    index.byName.emplace(fold_name(n ? n->s() : std::string_view()), s);  // the first of a name stays
  }
  const auto it = index.byName.find(folded);
  return it == index.byName.end() ? nullptr : it->second;
}
// Goes through UTF-8 first, so both overloads fold the same form of the name and share one index.
Stub* DbImpl::tableRecord(int table, std::u16string_view name) const {
  return recordByFoldedName(table, fold_name(u8(name)));
}
Stub* DbImpl::tableRecord(int table, std::string_view name) const { return recordByFoldedName(table, fold_name(name)); }
// Compares stubs, not names. A null stub or one that is not among this database's tables gives -1,
// on which AcDbSymbolTable::getAt falls back to walking the records.
int DbImpl::tableIndexOf(const Stub* table) const {
  for (int t = 0; table && t < kTableCount; ++t)
    if (tables[t] == table) return t;
  return -1;
}
Stub* DbImpl::blockRecord(std::u16string_view name) const { return tableRecord(kBlockRecord, name); }
// Looked up by name at each call, so the result is null in a database whose structure has not been
// built or read yet.
Stub* DbImpl::modelSpace() const { return blockRecord(u"*Model_Space"); }
Stub* DbImpl::paperSpace() const { return blockRecord(u"*Paper_Space"); }

const HeaderVar* DbImpl::headerVar(std::string_view name) const { return header.find(name); }
// A known variable keeps its place in the header and gets new groups; an unknown one goes to the
// end.
void DbImpl::setHeaderVar(std::string_view name, Groups groups) {
  if (HeaderVar* v = header.find(name)) {
    v->groups = std::move(groups);
    return;
  }
  header.push_back(HeaderVar{std::string(name), std::move(groups)});
}

// Builds a record that belongs to no table yet. The name is stored as given, without a test for
// duplicates, so callers look it up first or go through AcDbSymbolTable::add. The callers also
// clear the writer flag or close the record, since one left open for write could not be opened
// again.
AcDbSymbolTableRecord* DbImpl::newRecord(int table, std::string_view name) {
  AcDbSymbolTableRecord* r = nullptr;
  switch (table) {
    case kBlockRecord: r = new AcDbBlockTableRecord; break;
    case kLayer: r = new AcDbLayerTableRecord; break;
    case kLtype: r = new AcDbLinetypeTableRecord; break;
    case kStyle: r = new AcDbTextStyleTableRecord; break;
    case kView: r = new AcDbViewTableRecord; break;
    case kUcs: r = new AcDbUCSTableRecord; break;
    case kVport: r = new AcDbViewportTableRecord; break;
    case kAppid: r = new AcDbRegAppTableRecord; break;
    // Takes the dimension style table and also any index not listed above.
    default: r = new AcDbDimStyleTableRecord; break;
  }
  set_group(r->impl()->data, Group::str(2, std::string(name)));
  set_group(r->impl()->data, Group::integer(70, 0));
  return r;
}

// Checks that each object sits in a place that fits its class, and describes the first misfit. An
// empty string means none was found, and *at is then left untouched. The tables and the contents
// of the blocks come first, then the children and dictionary entries of the other objects.
std::string DbImpl::structureFault(const Stub** at) const {
  auto fault = [&](const Stub* s, std::string what) {
    if (at) *at = s;
    return what;
  };
  for (int t = 0; t < kTableCount; ++t) {
    if (!tables[t]) continue;
    if (!AcDbSymbolTable::cast(tables[t]->obj)) return fault(tables[t], std::string("the ") + kTableNames[t] + " table is not a table");
    for (Stub* r : tables[t]->obj->impl()->children) {
      // The class test alone would let a LAYER record pass in the LTYPE table, as both are symbol
      // table records; comparing the DXF name catches it.
      if (!AcDbSymbolTableRecord::cast(r->obj) || dxf_name_of(r->obj) != kTableNames[t])
        return fault(r, "a " + dxf_name_of(r->obj) + " object (" + hex_handle(r->handle) + ") in the " + kTableNames[t] + " table");
      // The checks below concern what a block holds, so the records of other tables stop here.
      if (t != kBlockRecord) continue;
      ObjData* d = r->obj->impl();
      if (d->rare().blockBegin && !AcDbBlockBegin::cast(d->rare().blockBegin->obj)) return fault(d->rare().blockBegin, "block " + hex_handle(r->handle) + " begins with no BLOCK");
      if (d->rare().blockEnd && !AcDbBlockEnd::cast(d->rare().blockEnd->obj)) return fault(d->rare().blockEnd, "block " + hex_handle(r->handle) + " ends with no ENDBLK");
      // BLOCK and ENDBLK belong in blockBegin and blockEnd. Among the children they count as a
      // fault, just as something that is no entity does.
      for (Stub* e : d->children)
        if (!AcDbEntity::cast(e->obj) || AcDbBlockBegin::cast(e->obj) || AcDbBlockEnd::cast(e->obj))
          return fault(e, "block " + hex_handle(r->handle) + " holds " + dxf_name_of(e->obj) + " " + hex_handle(e->handle));
    }
  }
  for (const auto& st : stubs) {
    ObjData* d = st->obj->impl();
    // Tables and block records hold children by the rules of the loop above, so they are passed
    // over here.
    if (AcDbSymbolTable::cast(st->obj) || AcDbBlockTableRecord::cast(st->obj)) continue;
    // Outside tables and blocks just an entity may have children or a closing SEQEND, as an INSERT
    // with attributes or a POLYLINE with vertices has.
    if (!d->children.empty() || d->rare().seqend) {
      if (!AcDbEntity::cast(st->obj)) return fault(st.get(), "object " + hex_handle(st->handle) + " holds entities");
      for (Stub* c : d->children)
        if (!AcDbEntity::cast(c->obj)) return fault(c, "entity " + hex_handle(st->handle) + " holds " + dxf_name_of(c->obj));
      if (d->rare().seqend && !AcDbSequenceEnd::cast(d->rare().seqend->obj)) return fault(d->rare().seqend, "entity " + hex_handle(st->handle) + " ends with no SEQEND");
    }
    if (!d->entries.empty() && !AcDbDictionary::cast(st->obj) && !d->builtin)
      return fault(st.get(), "object " + hex_handle(st->handle) + " has dictionary entries");
  }
  return {};
}

// Gives the layer of that name, making it when it is missing, with colour 7 and the Continuous
// linetype. Null comes back for an empty name with no such layer or when there is no layer table,
// and appendAcDbEntity refuses the entity then. Reactors are not told about a layer made here.
Stub* DbImpl::ensureLayer(const std::string& name) {
  if (Stub* s = tableRecord(kLayer, std::string_view(name))) return s;
  if (!tables[kLayer] || name.empty()) return nullptr;
  AcDbSymbolTableRecord* r = newRecord(kLayer, name);
  set_group(r->impl()->data, Group::integer(62, 7));
  set_group(r->impl()->data, Group::str(6, "Continuous"));
  // The new layer is not handed out as an open object. With the flag left set, acdbOpenAcDbObject
  // would answer eWasOpenForWrite.
  r->impl()->writer = false;
  Stub* s = add(r);
  r->impl()->owner = tables[kLayer]->handle;
  tables[kLayer]->obj->impl()->children.push_back(s);
  return s;
}

// Gives a block record its BLOCK and ENDBLK entities where they are missing, so a second call
// changes nothing. Both are owned by the record but kept out of its children, so iterating the
// block does not meet them.
void DbImpl::ensureBlockEnds(Stub* br) {
  ObjData* d = br->obj->impl();
  // Copied before the BLOCK is made, which carries the name twice, in groups 2 and 3.
  const std::string name = group_string(d->data, 2);
  if (!d->rare().blockBegin) {
    AcDbObject* b = create_for_dxf("BLOCK", {}, true);
    b->impl()->data = normalize_groups("BLOCK", {Group::str(8, "0"), Group::str(2, name), Group::integer(70, 0),
                                                 Group::point(10, 0, 0, 0), Group::str(3, name), Group::str(1, "")});
    b->impl()->writer = false;
    d->setRare().blockBegin = add(b);
    b->impl()->owner = br->handle;
  }
  if (!d->rare().blockEnd) {
    AcDbObject* e = create_for_dxf("ENDBLK", {}, true);
    e->impl()->data = normalize_groups("ENDBLK", {Group::str(8, "0")});
    e->impl()->writer = false;
    d->setRare().blockEnd = add(e);
    e->impl()->owner = br->handle;
  }
}

// Fills in what a drawing cannot do without and leaves alone what is already there. The order
// matters: the tables come first because records are filed in them, then the records, then the
// ends of each block, then the named objects dictionary with its group dictionary.
void DbImpl::completeStructure() {
  for (int t = 0; t < kTableCount; ++t) {
    if (tables[t]) continue;
    AcDbObject* tab = create_for_dxf("TABLE", {Group::str(2, kTableNames[t])}, false);
    tab->impl()->data = {Group::str(2, kTableNames[t]), Group::str(100, "AcDbSymbolTable"), Group::integer(70, 0)};
    if (t == kDimstyle) {
      tab->impl()->data.push_back(Group::str(100, "AcDbDimStyleTable"));
      tab->impl()->data.push_back(Group::integer(71, 0));
    }
    tab->impl()->writer = false;
    tables[t] = add(tab);
  }
  // A record that already exists keeps its own settings, because the lookup returns before the
  // extra groups are applied.
  auto ensure = [&](int t, const char* name, Groups extra) {
    if (tableRecord(t, u16(name))) return;
    AcDbSymbolTableRecord* r = newRecord(t, name);
    for (Group& g : extra) set_group(r->impl()->data, std::move(g));
    r->impl()->writer = false;
    Stub* s = add(r);
    r->impl()->owner = tables[t]->handle;
    tables[t]->obj->impl()->children.push_back(s);
  };
  ensure(kAppid, "ACAD", {});
  ensure(kLtype, "ByBlock", {Group::str(3, ""), Group::integer(72, 65), Group::integer(73, 0), Group::real(40, 0)});
  ensure(kLtype, "ByLayer", {Group::str(3, ""), Group::integer(72, 65), Group::integer(73, 0), Group::real(40, 0)});
  ensure(kLtype, "Continuous",
         {Group::str(3, "Solid line"), Group::integer(72, 65), Group::integer(73, 0), Group::real(40, 0)});
  ensure(kLayer, "0", {Group::integer(62, 7), Group::str(6, "Continuous")});
  ensure(kStyle, "Standard", {Group::real(40, 0), Group::real(41, 1), Group::real(50, 0), Group::integer(71, 0),
                              Group::real(42, 2.5), Group::str(3, "txt"), Group::str(4, "")});
  ensure(kDimstyle, "Standard", {});
  ensure(kVport, "*Active", {});
  ensure(kBlockRecord, "*Model_Space", {});
  ensure(kBlockRecord, "*Paper_Space", {});
  // The loop may run over the live list: ensureBlockEnds adds to the database's stubs, not to the
  // children of the block table.
  for (Stub* br : tables[kBlockRecord]->obj->impl()->children) ensureBlockEnds(br);
  if (!nod) {
    auto* d = new AcDbDictionary;
    d->impl()->writer = false;
    // The dictionary has to be in the database before the group dictionary is filed in it, since
    // setAt refuses one that is not.
    nod = add(d);
  }
  auto* nodDict = AcDbDictionary::cast(nod->obj);
  if (!nodDict->has(u"ACAD_GROUP")) {
    auto* g = new AcDbDictionary;
    AcDbObjectId id;
    nodDict->setAt(u"ACAD_GROUP", g, id);
    // setAt leaves the new dictionary open, so it is closed here for later callers to open.
    g->close();
  }
  // A version that is already in the header stays as it is.
  if (!headerVar("$ACADVER")) setHeaderVar("$ACADVER", {Group::str(1, "AC1024")});
}

// Copies a drawing file's model space into a block of this drawing (INSERT "name=file"); blocks
// its entities insert come along.
bool copy_block(DbImpl* to, AcDbDatabase* from, Stub* fromRecord, const std::string& name, int depth) {
  // Stops blocks that insert one another in a ring. The record of a block is made after its
  // entities, so for A inserting B inserting A the lookup below does not find A yet and the
  // copying would go on without end. A call at depth 33 fails, and so does each one above it.
  if (depth > 32) return false;
  ObjData* fr = fromRecord->obj->impl();
  // The copies wait here until the whole block has been gone through, so a nested block that fails
  // does not leave a half-filled record of this name.
  std::vector<AcDbEntity*> made;
  for (Stub* e : fr->children) {
    if (e->obj->impl()->erased) continue;
    const std::string type = dxf_name_of(e->obj);
    Groups g;
    for (const Group& x : e->obj->impl()->data)
      if (x.kind != GKind::Handle) g.push_back(x);  // references into the other drawing do not carry over
    if (type == "INSERT") {
      const std::string inner = group_string(g, 2);
      // A block of that name already in the target is used as it stands, even if the source
      // defines it differently. Otherwise the nested block is copied first, under its own name.
      if (!to->blockRecord(u16(inner))) {
        Stub* src = from->impl()->blockRecord(u16(inner));
        if (!src || !copy_block(to, from, src, inner, depth + 1)) return false;
      }
    }
    AcDbObject* o = create_for_dxf(type, g, true);
    o->impl()->data = g;
    for (const XApp& x : e->obj->impl()->xdata) {
      if (!to->tableRecord(kAppid, u16(x.name))) acdbRegApp(u16(x.name).c_str());
      o->impl()->xdata.push_back(x);
    }
    made.push_back(AcDbEntity::cast(o));
  }
  // The record joins the table before it gets entities: appendAcDbEntity refuses a record that is
  // in no database, and add() also gives it its BLOCK and ENDBLK.
  AcDbSymbolTableRecord* r = to->newRecord(kBlockRecord, name);
  AcDbSymbolTable::cast(to->tables[kBlockRecord]->obj)->add(r);
  auto* btr = AcDbBlockTableRecord::cast(r);
  for (AcDbEntity* e : made) {
    // Layers the copied entities name are made here.
    btr->appendAcDbEntity(e);
    e->close();
  }
  r->close();
  return true;
}

}  // namespace ovacad

// ---- Symbol tables ----------------------------------------------------------------------------
ACRX_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject)
AcDbSymbolTable::AcDbSymbolTable() {
  impl()->builtin = true;
  impl()->data = {Group::str(100, "AcDbSymbolTable"), Group::integer(70, 0)};
}
// The concrete tables differ in type alone: their constructors add no groups, and lookup, adding
// and iteration come from AcDbSymbolTable.
#define OVACAD_DEFINE_TABLE(T)                  \
  ACRX_DEFINE_MEMBERS(T, AcDbSymbolTable)       \
  T::T() {}
OVACAD_DEFINE_TABLE(AcDbBlockTable)
OVACAD_DEFINE_TABLE(AcDbLayerTable)
OVACAD_DEFINE_TABLE(AcDbLinetypeTable)
OVACAD_DEFINE_TABLE(AcDbTextStyleTable)
OVACAD_DEFINE_TABLE(AcDbViewTable)
OVACAD_DEFINE_TABLE(AcDbUCSTable)
OVACAD_DEFINE_TABLE(AcDbViewportTable)
OVACAD_DEFINE_TABLE(AcDbRegAppTable)
OVACAD_DEFINE_TABLE(AcDbDimStyleTable)

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const {
  // Cleared first, so a failed lookup leaves a null id and not the caller's earlier value.
  id = AcDbObjectId();
  if (!name) return Acad::eInvalidInput;
  const DbImpl* db = database() ? database()->impl() : nullptr;
  // The index serves a table that is one of its database's own, when erased records are not asked
  // for; the index skips them when it files. All other cases walk the children below.
  if (const int t = db ? db->tableIndexOf(impl()->stub) : -1; t >= 0 && !getErased) {
    Stub* s = db->tableRecord(t, std::u16string_view(name));
    if (!s) return Acad::eKeyNotFound;
    id = AcDbObjectId(s);
    return Acad::eOk;
  }
  // With getErased set, the first record of the name in table order is taken, whether it is erased
  // or not.
  for (Stub* s : impl()->children) {
    if (s->obj->impl()->erased && !getErased) continue;
    const Group* n = find_group(s->obj->impl()->data, 2);
    if (iequal_utf8(n ? n->s() : std::string_view(), name)) {
      id = AcDbObjectId(s);
      return Acad::eOk;
    }
  }
  return Acad::eKeyNotFound;
}
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                                         bool openErased) const {
  rec = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErased);
  if (es != Acad::eOk) return es;
  return acdbOpenObject(rec, id, mode, openErased);
}
// Sees live records alone; a null name gives false.
bool AcDbSymbolTable::has(const ACHAR* name) const {
  AcDbObjectId id;
  return getAt(name, id) == Acad::eOk;
}
// Compares the stub, so unlike the lookup by name it also finds a record that has been erased but
// is still listed.
bool AcDbSymbolTable::has(AcDbObjectId id) const {
  return std::find(impl()->children.begin(), impl()->children.end(), id.stub()) != impl()->children.end();
}
Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* rec) {
  AcDbObjectId id;
  return add(id, rec);
}
// Files a new record under the name it already carries. All tests come before the first change, so
// after an error the record still belongs to the caller. On success the database owns it, and the
// caller still has to close it.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec) {
  if (!rec) return Acad::eNullObjectPointer;
  if (!database()) return Acad::eNotInDatabase;
  if (rec->database()) return Acad::eAlreadyInDb;
  const std::string name = group_string(rec->impl()->data, 2);
  if (name.empty()) return Acad::eInvalidInput;
  // has() passes over erased records, so the name of an erased one can be used again.
  if (has(u16(name).c_str())) return Acad::eDuplicateRecordName;
  Stub* s = database()->impl()->add(rec);
  rec->impl()->owner = impl()->stub->handle;
  impl()->children.push_back(s);
  // A block gets its ends at once: origin() reads its base point from the BLOCK entity, and
  // setOrigin fails without one.
  if (AcDbBlockTableRecord::cast(rec)) database()->impl()->ensureBlockEnds(s);
  database()->impl()->notify([&](AcDbDatabaseReactor* r) { r->objectAppended(database(), rec); }, false);  // a new record shows nothing yet
  id = AcDbObjectId(s);
  return Acad::eOk;
}
// Gives the ids in table order, as a copy that later additions do not change.
AcDbObjectIdArray AcDbSymbolTable::recordIds(bool withErased) const {
  AcDbObjectIdArray out;
  for (Stub* s : impl()->children)
    if (withErased || !s->obj->impl()->erased) out.push_back(AcDbObjectId(s));
  return out;
}

ACRX_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject)
AcDbSymbolTableRecord::AcDbSymbolTableRecord() {
  impl()->builtin = true;
  impl()->data = {Group::str(100, "AcDbSymbolTableRecord")};
}
// The text sits in one buffer per thread, so the pointer holds until the next getName on any
// record in the same thread. To compare the names of two records, copy the first one before asking
// for the second.
const ACHAR* AcDbSymbolTableRecord::getName() const {
  static thread_local std::u16string t;
  t = u16(group_string(impl()->data, 2));
  return t.c_str();
}
Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const {
  name = getName();
  return Acad::eOk;
}
// A fresh copy that outlives later calls; the caller has to release it.
Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const {
  name = acutNewString(getName());
  return Acad::eOk;
}
// Renames the record. One in no database is not tested for duplicates here, as
// AcDbSymbolTable::add does that when it is filed.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  if (AcDbDatabase* db = database()) {
    auto* table = AcDbSymbolTable::cast(db->impl()->object(impl()->owner));
    AcDbObjectId other;
    // A lookup that finds this same record is no clash, so setting the name it already has
    // succeeds.
    if (table && table->getAt(name, other) == Acad::eOk && other != objectId()) return Acad::eDuplicateRecordName;
  }
  set_group(impl()->data, Group::str(2, u8(name)));
  // The indexes still file the record under its old name; the new epoch makes them start over.
  note_record_names_changed();
  return Acad::eOk;
}
// Bit 16 of group 70 marks a record that depends on an external reference.
bool AcDbSymbolTableRecord::isDependent() const { return group_int(impl()->data, 70, 0) & 16; }

// The class's own marker goes in after "AcDbSymbolTableRecord", base class first, as DXF orders
// its subclass sections.
#define OVACAD_DEFINE_RECORD(R, MARKER)                                                        \
  ACRX_DEFINE_MEMBERS(R, AcDbSymbolTableRecord)                                                \
  R::R() { impl()->data.push_back(Group::str(100, MARKER)); }
OVACAD_DEFINE_RECORD(AcDbLinetypeTableRecord, "AcDbLinetypeTableRecord")
OVACAD_DEFINE_RECORD(AcDbTextStyleTableRecord, "AcDbTextStyleTableRecord")
OVACAD_DEFINE_RECORD(AcDbViewTableRecord, "AcDbViewTableRecord")
OVACAD_DEFINE_RECORD(AcDbUCSTableRecord, "AcDbUCSTableRecord")
OVACAD_DEFINE_RECORD(AcDbViewportTableRecord, "AcDbViewportTableRecord")
OVACAD_DEFINE_RECORD(AcDbRegAppTableRecord, "AcDbRegAppTableRecord")
OVACAD_DEFINE_RECORD(AcDbDimStyleTableRecord, "AcDbDimStyleTableRecord")
OVACAD_DEFINE_RECORD(AcDbLayerTableRecord, "AcDbLayerTableRecord")
OVACAD_DEFINE_RECORD(AcDbBlockTableRecord, "AcDbBlockTableRecord")

const ACHAR* const AcDbBlockTableRecord::kModelSpace = u"*Model_Space";
const ACHAR* const AcDbBlockTableRecord::kPaperSpace = u"*Paper_Space";

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* ent) {
  AcDbObjectId id;
  return appendAcDbEntity(id, ent);
}
// Adds the entity at the end of the block. All refusals come before db->add, so after an error the
// entity still belongs to the caller. Reactors are told last, when owner and children are set and
// the entity can be found in its block.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent) {
  if (!ent) return Acad::eNullEntityPointer;
  if (!database()) return Acad::eNotInDatabase;
  if (ent->database()) return Acad::eAlreadyInDb;
  // An entity on a layer the drawing lacks gets that layer, as the platform makes it.
  DbImpl* db = database()->impl();
  // An entity without group 8 counts as being on layer "0". One on a layer "A-WALL" that the
  // drawing lacks has it made here, before the entity itself is added. An empty layer name yields
  // no layer, and the entity is refused.
  if (!db->ensureLayer(group_string(ent->impl()->data, 8, "0"))) return Acad::eInvalidInput;
  Stub* s = db->add(ent);
  ent->impl()->owner = impl()->stub->handle;
  impl()->children.push_back(s);
  id = AcDbObjectId(s);
  db->notify([&](AcDbDatabaseReactor* r) { r->objectAppended(database(), ent); }, shows_in_drawing(ent));
  return Acad::eOk;
}
// Erased entities stay among the children, so they are filtered out here.
AcDbObjectIdArray AcDbBlockTableRecord::entityIds() const {
  AcDbObjectIdArray out;
  for (Stub* s : impl()->children)
    if (!s->obj->impl()->erased) out.push_back(AcDbObjectId(s));
  return out;
}
// Either sign is enough: a name starting with an asterisk that is not a layout's, or bit 1 in the
// flags of the BLOCK entity. "*U12" is anonymous by its name, while "*Model_Space" would need the
// flag.
bool AcDbBlockTableRecord::isAnonymous() const {
  const std::string n = group_string(impl()->data, 2);
  return (!n.empty() && n[0] == '*' && !isLayout()) ||
         (impl()->rare().blockBegin && (group_int(impl()->rare().blockBegin->obj->impl()->data, 70, 0) & 1));
}
// Both names are 12 characters long and just that much is compared, so numbered paper spaces such
// as "*Paper_Space0" count as layouts too.
bool AcDbBlockTableRecord::isLayout() const {
  const std::u16string n = u16(group_string(impl()->data, 2));
  return iequal(n.substr(0, 12), u"*Model_Space") || iequal(n.substr(0, 12), u"*Paper_Space");
}
// The flags are read from the BLOCK entity and not from the record's own group 70; bit 4 there
// marks an external reference.
bool AcDbBlockTableRecord::isFromExternalReference() const {
  return impl()->rare().blockBegin && (group_int(impl()->rare().blockBegin->obj->impl()->data, 70, 0) & 4);
}
bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
  for (Stub* s : impl()->children)
    if (!s->obj->impl()->erased && AcDbAttributeDefinition::cast(s->obj)) return true;
  return false;
}
// The base point is group 10 of the BLOCK entity; a record that has none yet gives a default
// point.
AcGePoint3d AcDbBlockTableRecord::origin() const {
  return impl()->rare().blockBegin ? group_point(impl()->rare().blockBegin->obj->impl()->data, 10) : AcGePoint3d();
}
// Without a BLOCK entity there is nowhere to store the point. A record gets one when it is added
// to the block table.
Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& p) {
  if (!impl()->rare().blockBegin) return Acad::eNotInDatabase;
  set_group(impl()->rare().blockBegin->obj->impl()->data, Group::point(10, p.x, p.y, p.z));
  return Acad::eOk;
}
// The layout is stored as a handle in group 340 and looked up in the record's own database, so a
// record outside a database gives a null id.
AcDbObjectId AcDbBlockTableRecord::getLayoutId() const {
  const Group* g = find_group(impl()->data, 340);
  AcDbDatabase* db = database();
  return g && db ? AcDbObjectId(db->impl()->lookup(g->h())) : AcDbObjectId();
}
// A null id is written as handle 0, which leaves the group in place.
Acad::ErrorStatus AcDbBlockTableRecord::setLayoutId(AcDbObjectId id) {
  set_group(impl()->data, Group::handle(340, id.isNull() ? 0 : id.handle().value()));
  return Acad::eOk;
}

bool AcDbLayerTableRecord::isFrozen() const { return group_int(impl()->data, 70, 0) & 1; }
// Changes bit 1 alone: a locked layer with flags 4 becomes 5 when frozen and 4 again when thawed.
Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool f) {
  const int64_t v = group_int(impl()->data, 70, 0);
  set_group(impl()->data, Group::integer(70, f ? (v | 1) : (v & ~int64_t(1))));
  return Acad::eOk;
}
// The sign of the colour number holds the on/off state: 62 = -3 is a layer of colour 3 that is
// off.
bool AcDbLayerTableRecord::isOff() const { return group_int(impl()->data, 62, 7) < 0; }
Acad::ErrorStatus AcDbLayerTableRecord::setIsOff(bool off) {
  const int64_t c = group_int(impl()->data, 62, 7);
  // Works from the magnitude, so switching off a layer that is already off keeps -3 and does not
  // turn it back to 3.
  const int64_t mag = c < 0 ? -c : c;
  set_group(impl()->data, Group::integer(62, off ? -mag : mag));
  return Acad::eOk;
}
bool AcDbLayerTableRecord::isLocked() const { return group_int(impl()->data, 70, 0) & 4; }
// Changes bit 4 alone, so the frozen bit and the other flags stay.
Acad::ErrorStatus AcDbLayerTableRecord::setIsLocked(bool l) {
  const int64_t v = group_int(impl()->data, 70, 0);
  set_group(impl()->data, Group::integer(70, l ? (v | 4) : (v & ~int64_t(4))));
  return Acad::eOk;
}
// Drops the sign, so a layer that is off still tells its colour.
int16_t AcDbLayerTableRecord::colorIndex() const {
  const int64_t c = group_int(impl()->data, 62, 7);
  return int16_t(c < 0 ? -c : c);
}
// The range leaves out 0 and 256, which stand for ByBlock and ByLayer and mean nothing on a layer.
// The new number takes over the old sign, so a layer that is off stays off.
Acad::ErrorStatus AcDbLayerTableRecord::setColorIndex(int16_t c) {
  if (c < 1 || c > 255) return Acad::eInvalidInput;
  set_group(impl()->data, Group::integer(62, isOff() ? -c : c));
  return Acad::eOk;
}

// ---- Dictionaries and extended records --------------------------------------------------------
ACRX_DEFINE_MEMBERS(AcDbDictionary, AcDbObject)
AcDbDictionary::AcDbDictionary() {
  impl()->builtin = true;
  impl()->data = {Group::str(100, "AcDbDictionary"), Group::integer(281, 1)};
}
namespace {
// Below this many entries a walk costs less than keeping an index.
constexpr size_t kIndexedEntries = 16;

// Finds the live entry for a key, by a plain walk in a small dictionary and through a lazily built
// index in a larger one. The pointer leads into the entries vector, so it is good just until an
// entry is added or removed.
DictEntry* find_entry(ObjData* d, std::u16string_view key) {
  auto& v = d->entries;
  if (v.size() < kIndexedEntries) {
    for (DictEntry& e : v)
      if (!e.stub->obj->impl()->erased && iequal_utf8(e.key, key)) return &e;
    return nullptr;
  }
  std::unique_ptr<DictIndex>& index = d->setRare().dictIndex;
  // A dictionary that has shrunk gets a new index, and entries added since the last call are filed
  // by the loop below. Removing one entry and adding another would leave the size the same, which
  // is why remove() reports its change through entriesReplaced.
  if (!index || index->indexed > v.size()) index = std::make_unique<DictIndex>();
  for (; index->indexed < v.size(); ++index->indexed)
    index->places[fold_name(v[index->indexed].key)].push_back(uint32_t(index->indexed));
  auto it = index->places.find(fold_name(u8(key)));
  if (it == index->places.end()) return nullptr;
  // One key can stand at several places, because an erased entry stays in the list when a new one
  // is added under the same key. The first live one counts.
  for (uint32_t at : it->second)
    if (!v[at].stub->obj->impl()->erased) return &v[at];
  return nullptr;
}
}  // namespace
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const {
  id = AcDbObjectId();
  if (!key) return Acad::eInvalidKey;
  DictEntry* e = find_entry(impl(), key);
  if (!e) return Acad::eKeyNotFound;
  id = AcDbObjectId(e->stub);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const {
  obj = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(key, id);
  return es != Acad::eOk ? es : acdbOpenAcDbObject(obj, id, mode);
}
// Searches by object, and an entry whose object is erased is found as well. The key is a new
// string that the caller has to release.
Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, ACHAR*& key) const {
  key = nullptr;
  for (DictEntry& e : impl()->entries)
    if (e.stub == id.stub()) {
      key = acutNewString(u16(e.key).c_str());
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}
bool AcDbDictionary::has(const ACHAR* key) const { return key && find_entry(impl(), key); }
// Unlike the lookup by key, this also answers true for an entry whose object has been erased.
bool AcDbDictionary::has(AcDbObjectId id) const {
  for (DictEntry& e : impl()->entries)
    if (e.stub == id.stub()) return true;
  return false;
}
// Counts live entries, so the result can be smaller than the length of the list.
unsigned int AcDbDictionary::numEntries() const {
  unsigned n = 0;
  for (DictEntry& e : impl()->entries) n += !e.stub->obj->impl()->erased;
  return n;
}
// Files an object under a key, replacing the one that was there. An object new to the database is
// added to it on the way, and in either case this dictionary becomes its owner. The object stays
// open, so a caller that made it still closes it.
Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* keyIn, AcDbObject* obj, AcDbObjectId& id) {
  if (!keyIn || !*keyIn) return Acad::eInvalidKey;
  if (!obj) return Acad::eNullObjectPointer;
  if (!database()) return Acad::eNotInDatabase;
  std::u16string key = keyIn;
  if (key == u"*") {
    // Anonymous keys count on from the largest "*A<n>" the dictionary holds.
    int n = impl()->rare().anonCounter;
    for (DictEntry& e : impl()->entries)
      if (e.key.size() > 2 && e.key[0] == '*' && (e.key[1] == 'A' || e.key[1] == 'a'))
        n = std::max(n, std::atoi(e.key.c_str() + 2));
    // The stored counter keeps a number from coming back after its entry was removed. With the
    // counter at 2 and "*A7" in the list, the new key is "*A8" and the counter becomes 8.
    impl()->setRare().anonCounter = n + 1;
    key = u"*A" + u16(std::to_string(n + 1));
    // A group given an anonymous key is an unnamed group, and files as one.
    if (auto* group = AcDbGroup::cast(obj)) group->setAnonymous();
  }
  // Replacing an entry erases the object it held, which takes opening that object for write: an
  // object someone else holds open stays, and the dictionary with it.
  if (DictEntry* e = find_entry(impl(), key); e && e->stub != obj->impl()->stub) {
    // Tested before the new object is added, so a refusal leaves both the database and the
    // dictionary's entries as they were.
    const ObjData* held = e->stub->obj->impl();
    if (held->writer) return Acad::eWasOpenForWrite;
    if (held->readers > 0) return Acad::eWasOpenForRead;
  }
  if (!obj->database()) {
    database()->impl()->add(obj);
    database()->impl()->notify([&](AcDbDatabaseReactor* r) { r->objectAppended(database(), obj); }, shows_in_drawing(obj));
  }
  obj->impl()->owner = impl()->stub->handle;
  // Code 360 marks a hard owner's reference and 350 a soft owner's. Just a new entry takes it; a
  // replaced one keeps the code it had.
  const int16_t code = isHardOwner() ? 360 : 350;
  // Setting the object that is already there erases nothing. An entry whose object is erased is
  // not found here, so the key then gets a second entry at the end.
  if (DictEntry* e = find_entry(impl(), key)) {
    if (e->stub != obj->impl()->stub) e->stub->obj->erase();
    e->stub = obj->impl()->stub;
  } else {
    impl()->entries.push_back(DictEntry{u8(key), obj->impl()->stub, code});
  }
  id = obj->objectId();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key) {
  AcDbObjectId id;
  return remove(key, id);
}
// Takes the entry out without erasing its object, which stays in the database with no owner. The
// caller gets its id and can file it elsewhere.
Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key, AcDbObjectId& id) {
  if (!key) return Acad::eInvalidKey;
  auto& v = impl()->entries;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (iequal_utf8(it->key, key)) {
      id = AcDbObjectId(it->stub);
      // Done before the erase below, which makes the iterator invalid.
      it->stub->obj->impl()->owner = 0;
      v.erase(it);
      // The entries after the removed one have moved up a place, so the positions kept in the
      // index no longer hold.
      impl()->entriesReplaced();
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}
bool AcDbDictionary::isHardOwner() const { return group_int(impl()->data, 280, 0) != 0; }
// An absent group 280 already reads as not hard, so clearing the flag adds nothing. When it has to
// be set, the group goes in right after the class marker. Entries made earlier keep their codes.
void AcDbDictionary::setHardOwner(bool hard) {
  Groups& g = impl()->data;
  if (hard) {
    if (Group* x = find_group(g, 280)) x->setInt(1);
    else g.insert(g.begin() + 1, Group::integer(280, 1));
  } else if (Group* x = find_group(g, 280)) {
    x->setInt(0);
  }
}
// A copy of the live entries, so a caller may change the dictionary while going through it.
std::vector<std::pair<std::u16string, AcDbObjectId>> AcDbDictionary::entries() const {
  std::vector<std::pair<std::u16string, AcDbObjectId>> out;
  for (DictEntry& e : impl()->entries)
    if (!e.stub->obj->impl()->erased) out.emplace_back(u16(e.key), AcDbObjectId(e.stub));
  return out;
}

ACRX_DEFINE_MEMBERS(AcDbLayout, AcDbObject)
namespace {
// A layout's own groups follow its "AcDbLayout" marker; the plot settings before it use some of
// the same codes (1, 70), so the layout's are looked up in its own section only.
size_t layout_section(const Groups& g) {
  // Gives the position of the marker itself. Without a marker it gives 0, and the whole list is
  // then searched.
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i].code == 100 && g[i].s() == "AcDbLayout") return i;
  return 0;
}
const Group* layout_group(const Groups& g, int code) {
  for (size_t i = layout_section(g); i < g.size(); ++i)
    if (g[i].code == code) return &g[i];
  return nullptr;
}
// Replaces the group in the layout's own section, or adds it at the end of that section. In a new
// layout the marker stands at position 5 of 9 groups, so a first 330 goes in at position 9, behind
// group 71.
void set_layout_group(Groups& g, Group v) {
  const size_t from = layout_section(g);
  for (size_t i = from; i < g.size(); ++i)
    if (g[i].code == v.code) {
      g[i] = std::move(v);
      return;
    }
  // Before the next subclass marker, else at the end.
  size_t at = from + 1;
  while (at < g.size() && g[at].code != 100) ++at;
  // For an empty list the search starts at 1, past its end; the limit brings that back to 0.
  g.insert(g.begin() + ptrdiff_t(std::min(at, g.size())), std::move(v));
}
}  // namespace
AcDbLayout::AcDbLayout() {
  impl()->builtin = true;
  // Plot settings without a device until the host gives the layout its defaults.
  impl()->data = {Group::str(100, "AcDbPlotSettings"), Group::str(1, ""), Group::str(2, ""), Group::str(4, ""),
                  Group::integer(70, 0), Group::str(100, "AcDbLayout"), Group::str(1, ""), Group::integer(70, 1),
                  Group::integer(71, 0)};
}
// The buffer is shared by all layouts in a thread, so the pointer holds until the next call there.
// A layout without a name gives an empty string, not an error.
Acad::ErrorStatus AcDbLayout::getLayoutName(const ACHAR*& name) const {
  static thread_local std::u16string t;
  const Group* g = layout_group(impl()->data, 1);
  t = g ? u16(g->s()) : std::u16string();
  name = t.c_str();
  return Acad::eOk;
}
// Changes the name group alone; a dictionary key under which the layout is filed stays as it was.
Acad::ErrorStatus AcDbLayout::setLayoutName(const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  set_layout_group(impl()->data, Group::str(1, u8(name)));
  return Acad::eOk;
}
AcDbObjectId AcDbLayout::getBlockTableRecordId() const {
  const Group* g = layout_group(impl()->data, 330);
  AcDbDatabase* db = database();
  return g && db ? AcDbObjectId(db->impl()->lookup(g->h())) : AcDbObjectId();
}
Acad::ErrorStatus AcDbLayout::setBlockTableRecordId(AcDbObjectId id) {
  set_layout_group(impl()->data, Group::handle(330, id.isNull() ? 0 : id.handle().value()));
  return Acad::eOk;
}
int AcDbLayout::getTabOrder() const {
  const Group* g = layout_group(impl()->data, 71);
  return g ? int(g->i()) : 0;
}
void AcDbLayout::setTabOrder(int order) { set_layout_group(impl()->data, Group::integer(71, order)); }
// Compares the block record itself with this drawing's model space, so a layout outside a database
// or without a block record is not a model layout.
bool AcDbLayout::modelType() const {
  const AcDbObjectId rec = getBlockTableRecordId();
  AcDbDatabase* db = database();
  return db && !rec.isNull() && rec.stub() == db->impl()->modelSpace();
}
// Replaces all that stands before the "AcDbLayout" marker and leaves the layout's own name, block
// record and tab order untouched.
void AcDbLayout::setDefaultPlotSettings() {
  Groups& g = impl()->data;
  const size_t own = layout_section(g);
  g.erase(g.begin(), g.begin() + ptrdiff_t(own));  // earlier plot settings go
  // The paper size in groups 44 and 45 is in millimetres and agrees with the media name in group
  // 4: 8.5 x 25.4 = 215.9 and 11 x 25.4 = 279.4. The margins of 6.35 are a quarter of an inch.
  const Groups plot = {Group::str(100, "AcDbPlotSettings"), Group::str(1, ""), Group::str(2, "none_device"),
                       Group::str(4, "Letter_(8.50_x_11.00_Inches)"), Group::str(6, ""), Group::real(40, 6.35),
                       Group::real(41, 6.35), Group::real(42, 6.35), Group::real(43, 6.35), Group::real(44, 215.9),
                       Group::real(45, 279.4), Group::real(46, 0), Group::real(47, 0), Group::real(48, 0),
                       Group::real(49, 0), Group::real(140, 0), Group::real(141, 0), Group::real(142, 1),
                       Group::real(143, 1), Group::integer(70, 688), Group::integer(72, 0), Group::integer(73, 0),
                       Group::integer(74, 5), Group::str(7, ""), Group::integer(75, 16), Group::integer(76, 0),
                       Group::integer(77, 2), Group::integer(78, 300), Group::real(147, 1), Group::real(148, 0),
                       Group::real(149, 0)};
  g.insert(g.begin(), plot.begin(), plot.end());
}
// Looks in front of the layout's marker alone, where the plot settings stand; when nothing
// precedes it the name is empty.
std::u16string AcDbLayout::plotDeviceName() const {
  const Groups& g = impl()->data;
  const size_t own = layout_section(g);
  for (size_t i = 0; i < own; ++i)
    if (g[i].code == 2) return u16(g[i].s());
  return {};
}

ACRX_DEFINE_MEMBERS(AcDbXrecord, AcDbObject)
AcDbXrecord::AcDbXrecord() {
  impl()->builtin = true;
  impl()->data = {Group::str(100, "AcDbXrecord"), Group::integer(280, 1)};
}
resbuf* group_to_resbuf(const Group& g, AcDbDatabase* db);
bool resbuf_to_group(const resbuf* rb, Group& g, AcDbDatabase* db);
namespace {
// The record's data starts after its marker and its cloning flag.
size_t xrecord_data_start(const Groups& g) {
  // Skips up to and over the first marker and then at most one group 280. For a new record that
  // gives 2, and a 280 the caller stores as data comes after the flag and is kept.
  size_t i = 0;
  while (i < g.size() && g[i].code != 100) ++i;
  if (i < g.size()) ++i;
  if (i < g.size() && g[i].code == 280) ++i;
  return i;
}
}  // namespace
// Builds the chain behind a dummy head, so the first item needs no special case. A record without
// data gives a null chain and still eOk. The chain belongs to the caller, who has to release it.
Acad::ErrorStatus AcDbXrecord::rbChain(resbuf** chain, AcDbDatabase*) const {
  if (!chain) return Acad::eInvalidInput;
  resbuf head{};
  resbuf* tail = &head;
  const Groups& g = impl()->data;
  for (size_t i = xrecord_data_start(g); i < g.size(); ++i) tail = tail->rbnext = group_to_resbuf(g[i], database());
  *chain = head.rbnext;
  return Acad::eOk;
}
// Converts the whole chain before it touches the record, so an item that cannot be converted
// leaves the old data in place. Code 100 is refused because it would read as a subclass marker
// among the groups.
Acad::ErrorStatus AcDbXrecord::setFromRbChain(const resbuf& chain, AcDbDatabase*) {
  Groups data;
  for (const resbuf* rb = &chain; rb; rb = rb->rbnext) {
    Group g;
    if (rb->restype == 100 || !resbuf_to_group(rb, g, database())) return Acad::eInvalidInput;
    data.push_back(std::move(g));
  }
  Groups& g = impl()->data;
  // Cuts the old data but keeps the marker and the cloning flag in front of it.
  g.resize(xrecord_data_start(g));
  g.insert(g.end(), data.begin(), data.end());
  return Acad::eOk;
}

// ---- Opening objects --------------------------------------------------------------------------
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  // An object has either one writer or any number of readers. With two readers a request to write
  // gets eWasOpenForRead, and while a writer has it each request gets eWasOpenForWrite. Each
  // successful open has to be matched by a close.
  obj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  if (!id.isValid()) return Acad::eNotInDatabase;
  AcDbObject* o = id.stub()->obj;
  ObjData* d = o->impl();
  if (d->erased && !openErased) return Acad::eWasErased;
  if (mode == AcDb::kForWrite) {
    if (d->writer) return Acad::eWasOpenForWrite;
    if (d->readers > 0) return Acad::eWasOpenForRead;
    DbImpl* db = id.database()->impl();
    // The undo record is told before the object is handed out, while it still has its state from
    // before the caller's changes.
    db->undo.modifying(id.stub());
    d->writer = true;
    d->changed = true;
    // Sent when the object already counts as open for write, so a reactor that tries to open it is
    // refused.
    db->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db->self, o); }, shows_in_drawing(o));
  } else {
    // Each mode other than kForWrite counts as reading.
    if (d->writer) return Acad::eWasOpenForWrite;
    ++d->readers;
  }
  obj = o;
  return Acad::eOk;
}
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  return acdbOpenObject(ent, id, mode, openErased);
}

// ---- AcDbDatabase -----------------------------------------------------------------------------
ACRX_DEFINE_MEMBERS(AcDbDatabase, AcRxObject)

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_p(std::make_unique<DbImpl>(this)) {
  // Without the default drawing the database has no tables and no dictionary. The file readers
  // start from such an empty one, and the table getters answer eNullObjectId on it.
  if (buildDefaultDrawing) m_p->completeStructure();
}
AcDbDatabase::~AcDbDatabase() {
  // Reactors hear of the end while the contents still exist, since m_p is destroyed after this
  // body has run.
  m_p->notify([&](AcDbDatabaseReactor* r) { r->goodbye(this); });
  // The host keeps a bare pointer to its working database, which would otherwise point at freed
  // memory.
  if (acdbHostApplicationServices()->workingDatabase() == this) acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

namespace {
// Shared by the table getters below; it adds the test for a table that has not been built yet.
template <class T>
Acad::ErrorStatus open_table(DbImpl* d, int t, T*& out, AcDb::OpenMode mode) {
  out = nullptr;
  if (!d->tables[t]) return Acad::eNullObjectId;
  return acdbOpenObject(out, AcDbObjectId(d->tables[t]), mode);
}
}  // namespace
Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kBlockRecord, t, m); }
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kLayer, t, m); }
Acad::ErrorStatus AcDbDatabase::getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kLtype, t, m); }
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kStyle, t, m); }
Acad::ErrorStatus AcDbDatabase::getViewTable(AcDbViewTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kView, t, m); }
Acad::ErrorStatus AcDbDatabase::getUCSTable(AcDbUCSTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kUcs, t, m); }
Acad::ErrorStatus AcDbDatabase::getViewportTable(AcDbViewportTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kVport, t, m); }
Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kAppid, t, m); }
Acad::ErrorStatus AcDbDatabase::getDimStyleTable(AcDbDimStyleTable*& t, AcDb::OpenMode m) { return open_table(m_p.get(), kDimstyle, t, m); }
Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m) {
  d = nullptr;
  if (!m_p->nod) return Acad::eNullObjectId;
  return acdbOpenObject(d, AcDbObjectId(m_p->nod), m);
}
AcDbObjectId AcDbDatabase::blockTableId() const { return AcDbObjectId(m_p->tables[kBlockRecord]); }
AcDbObjectId AcDbDatabase::layerTableId() const { return AcDbObjectId(m_p->tables[kLayer]); }
AcDbObjectId AcDbDatabase::regAppTableId() const { return AcDbObjectId(m_p->tables[kAppid]); }
AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return AcDbObjectId(m_p->nod); }
// Answers with model space in each case, and with a null id while there is none.
AcDbObjectId AcDbDatabase::currentSpaceId() const { return AcDbObjectId(m_p->modelSpace()); }
// The current layer is kept by name in the header. If the variable is missing or names a layer the
// drawing does not have, layer "0" takes its place.
AcDbObjectId AcDbDatabase::clayer() const {
  const HeaderVar* v = m_p->headerVar("$CLAYER");
  Stub* s = m_p->tableRecord(kLayer, u16(v && !v->groups.empty() ? v->groups[0].s() : "0"));
  return AcDbObjectId(s ? s : m_p->tableRecord(kLayer, u"0"));
}
// Accepts just a layer record of this same database, since what is stored is the name, which
// clayer later looks up here.
Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layer) {
  auto* rec = layer.isValid() ? AcDbLayerTableRecord::cast(layer.stub()->obj) : nullptr;
  if (!rec || layer.database() != this) return Acad::eInvalidInput;
  m_p->setHeaderVar("$CLAYER", {Group::str(8, u8(rec->getName()))});
  return Acad::eOk;
}

// Gives the object a handle and takes ownership of it, but sets no owner handle and tells no
// reactor. An object that belongs in a table, a block or a dictionary goes through the add, append
// or setAt of its container.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj) {
  if (!obj) return Acad::eNullObjectPointer;
  if (obj->database()) return Acad::eAlreadyInDb;
  id = AcDbObjectId(m_p->add(obj));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObject* obj) {
  AcDbObjectId id;
  return addAcDbObject(id, obj);
}
// The flag and the last argument are not used: an unknown handle gives eKeyNotFound and a null id,
// and no object is made for it.
Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool, const AcDbHandle& h, uint32_t) {
  Stub* s = m_p->lookup(h.value());
  id = AcDbObjectId(s);
  return s ? Acad::eOk : Acad::eKeyNotFound;
}
// A reactor is listed once however often it is added, so it gets each notice once and a single
// removal is enough.
void AcDbDatabase::addReactor(AcDbDatabaseReactor* r) const {
  if (r && std::find(m_p->reactors.begin(), m_p->reactors.end(), r) == m_p->reactors.end()) m_p->reactors.push_back(r);
}
void AcDbDatabase::removeReactor(AcDbDatabaseReactor* r) const {
  m_p->reactors.erase(std::remove(m_p->reactors.begin(), m_p->reactors.end(), r), m_p->reactors.end());
}

AcDbHandle AcDbDatabase::handseed() const { return AcDbHandle(m_p->handseed); }
// Counts stubs, and erased objects keep theirs.
size_t AcDbDatabase::numberOfObjects() const { return m_p->stubs.size(); }
const ACHAR* AcDbDatabase::lastErrorMessage() const { return m_p->lastError.c_str(); }
const ACHAR* AcDbDatabase::filename() const { return m_p->fileName.c_str(); }

namespace {
// A file's bytes, read whole into a block of their own: a drawing of many megabytes is written
// once, by the read, not zero-filled first nor copied out of a stream buffer. A file whose length
// cannot be known beforehand (or that changes while it is read) is read until it ends.
class FileBytes {
 public:
  // Fails when the file cannot be opened. A size of -1, from a stream that cannot seek, and a size
  // of 0 both skip the read in one go and end in the loop below.
  bool read(const ACHAR* name) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(ovw_host_path(name).c_str(), "rb"), std::fclose);
    if (!f) return false;
    off_t size = -1;
    if (fseeko(f.get(), 0, SEEK_END) == 0) size = ftello(f.get());
    if (size > 0 && fseeko(f.get(), 0, SEEK_SET) == 0) {
      m_block = LargeBlock(size_t(size));
      if (m_block.data() && std::fread(m_block.data(), 1, size_t(size), f.get()) == size_t(size)) {
        m_size = size_t(size);
        return true;
      }
      // The block has to go before the second attempt, because bytes() prefers it over the text
      // whenever it holds memory.
      m_block = LargeBlock();
      std::clearerr(f.get());
      if (fseeko(f.get(), 0, SEEK_SET) != 0) return true;  // read as empty, as a stream would
    }
    // A file whose length cannot be known beforehand: read until it ends.
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;) m_text.append(chunk, n);
    return true;
  }
  // The view leads into this object, so it must not be used after the FileBytes is gone.
  std::string_view bytes() const { return m_block.data() ? std::string_view(m_block.data(), m_size) : std::string_view(m_text); }

 private:
  LargeBlock m_block;
  size_t m_size = 0;
  std::string m_text;
};
Acad::ErrorStatus write_file(const ACHAR* name, const std::string& bytes) {
  // Written beside the target and renamed over it, so a failed save leaves the old file whole.
  const std::string path = ovw_host_path(name);
  // The temporary file stands in the same directory because a rename does not work across file
  // systems.
  const std::string tmp = path + ".ovtmp";
  {
    // The enclosing scope closes the stream, and with that flushes it, before the file is renamed.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return Acad::eFileAccessErr;
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) return Acad::eWriteError;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return Acad::eFileAccessErr;
  }
  return Acad::eOk;
}
bool looks_like_dxf(std::string_view b) {
  // An ASCII DXF starts (after white space and comments) with group 0 and "SECTION" or a comment.
  size_t i = 0;
  // Steps over a UTF-8 byte order mark.
  if (b.size() >= 3 && uint8_t(b[0]) == 0xEF && uint8_t(b[1]) == 0xBB && uint8_t(b[2]) == 0xBF) i = 3;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
  // Looks at the leading characters alone and leaves the rest to read_dxf. When nothing but white
  // space was found, i equals the size, compare sees an empty string and the answer is false.
  return b.compare(i, 1, "0") == 0 || b.compare(i, 3, "999") == 0;
}
}  // namespace

// Chooses the reader by the first bytes and not by the file's extension. Reading goes into a
// separate database, so a file that fails leaves this one's contents and file name as they were
// and just sets the error message.
Acad::ErrorStatus AcDbDatabase::readDwgFile(const ACHAR* fileName) {
  FileBytes file;
  if (!fileName || !file.read(fileName)) {
    m_p->error(u"cannot open \"" + std::u16string(fileName ? fileName : u"") + u"\"");
    return Acad::eFileNotFound;
  }
  const std::string_view bytes = file.bytes();
  AcDbDatabase fresh(false);
  std::u16string message;
  Acad::ErrorStatus es;
  if (bytes.size() >= 4 && bytes.compare(0, 4, "OVDB") == 0) {
    es = read_dwg(std::string(bytes), &fresh, message);
  } else if (bytes.size() >= 4 && bytes.compare(0, 4, "AC10") == 0) {
    es = Acad::eBadDwgHeader;
    message = u"offset 0: a drawing file of another program (" + u16(bytes.substr(0, 6)) +
              u"); only DXF and this program's drawing files can be opened";
  } else if (looks_like_dxf(bytes)) {
    es = read_dxf(bytes, &fresh, message);
  } else {
    es = Acad::eBadDwgHeader;
    message = u"offset 0: not a drawing file or DXF";
  }
  if (es != Acad::eOk) {
    m_p->error(message);
    return es;
  }
  // Moves the contents over. The emptied database is destroyed on return and has no objects left
  // to delete.
  adopt_database(this, &fresh);
  m_p->fileName = fileName;
  m_p->lastError.clear();
  return Acad::eOk;
}

// Works like readDwgFile but goes straight to the DXF reader, without looking at the first bytes.
Acad::ErrorStatus AcDbDatabase::dxfIn(const ACHAR* fileName) {
  FileBytes file;
  if (!fileName || !file.read(fileName)) {
    m_p->error(u"cannot open \"" + std::u16string(fileName ? fileName : u"") + u"\"");
    return Acad::eFileNotFound;
  }
  AcDbDatabase fresh(false);
  std::u16string message;
  Acad::ErrorStatus es = read_dxf(file.bytes(), &fresh, message);
  if (es != Acad::eOk) {
    m_p->error(message);
    return es;
  }
  adopt_database(this, &fresh);
  m_p->fileName = fileName;
  return Acad::eOk;
}

namespace ovacad {
void (*g_block_name_sink)(const std::u16string& name) = nullptr;

// Each pass collects the block names that live inserts and dimensions use, then erases the "*U"
// blocks that are not among them, and returns how many went in all. If "*U2" alone inserts "*U1"
// and nothing uses "*U2", the first pass removes "*U2", the second "*U1" and the third finds
// nothing.
int purge_unreferenced_anonymous_blocks(DbImpl* db) {
  if (!db->tables[kBlockRecord]) return 0;
  int purged = 0;
  // A purged block may hold the last reference to another: go again until nothing changes.
  for (bool again = true; again;) {
    again = false;
    std::vector<std::string> named;
    for (Stub* rec : db->tables[kBlockRecord]->obj->impl()->children) {
      if (rec->obj->impl()->erased) continue;
      for (Stub* e : rec->obj->impl()->children) {
        const ObjData* d = e->obj->impl();
        if (d->erased) continue;
        const std::string type = dxf_name_of(e->obj);
        if (type == "INSERT" || type == "DIMENSION") named.push_back(fold_name(group_string(d->data, 2)));
      }
    }
    // binary_search below needs the names in order.
    std::sort(named.begin(), named.end());
    for (Stub* rec : db->tables[kBlockRecord]->obj->impl()->children) {
      ObjData* rd = rec->obj->impl();
      if (rd->erased) continue;
      const std::string name = group_string(rd->data, 2);
      // Just names starting with "*U" are candidates; layout spaces and other blocks with an
      // asterisk stay even when nothing refers to them.
      if (name.size() < 2 || name[0] != '*' || (name[1] != 'U' && name[1] != 'u')) continue;
      if (std::binary_search(named.begin(), named.end(), fold_name(name))) continue;
      // The contents are flagged directly and the list is emptied, so inserts inside this block no
      // longer count in the next pass.
      for (Stub* e : rd->children) e->obj->impl()->erased = true;
      rd->children.clear();
      if (rd->rare().blockBegin) rd->rare().blockBegin->obj->impl()->erased = true;
      if (rd->rare().blockEnd) rd->rare().blockEnd->obj->impl()->erased = true;
      rec->obj->erase();
      ++purged;
      again = true;
    }
  }
  return purged;
}
}  // namespace ovacad

// A successful save makes this file the database's own. The purge has already changed the drawing
// by then, so its effect stays even if the write fails.
Acad::ErrorStatus AcDbDatabase::saveAs(const ACHAR* fileName) {
  if (!fileName) return Acad::eInvalidInput;
  // Saving drops the anonymous blocks nothing refers to any more (a rebuilt symbol's old block).
  purge_unreferenced_anonymous_blocks(m_p.get());
  Acad::ErrorStatus es = write_file(fileName, write_dwg(this));
  if (es == Acad::eOk) m_p->fileName = fileName;
  else m_p->error(u"cannot write \"" + std::u16string(fileName) + u"\"");
  return es;
}
// Exporting leaves the database's file name as it was, unlike saveAs.
Acad::ErrorStatus AcDbDatabase::dxfOut(const ACHAR* fileName) {
  if (!fileName) return Acad::eInvalidInput;
  purge_unreferenced_anonymous_blocks(m_p.get());
  Acad::ErrorStatus es = write_file(fileName, write_dxf(this));
  if (es != Acad::eOk) m_p->error(u"cannot write \"" + std::u16string(fileName) + u"\"");
  return es;
}

namespace ovacad {
// Replaces the contents of target with those of source and leaves source empty. Old stubs of
// target are freed, so ids taken from it before must not be used again. Its reactors and its file
// name are not touched.
void adopt_database(AcDbDatabase* target, AcDbDatabase* source) {
  DbImpl* t = target->impl();
  DbImpl* s = source->impl();
  for (auto& st : t->stubs) {
    name_unregister(st->serial);
    delete st->obj;
  }
  t->stubs = std::move(s->stubs);
  s->stubs.clear();
  // The stubs themselves do not move in memory, so table pointers, handles and entity names stay
  // valid; just their link to the database has to change.
  for (auto& st : t->stubs) st->db = target;
  t->byHandle = std::move(s->byHandle);
  s->byHandle.clear();
  t->handseed = s->handseed;
  t->header = std::move(s->header);
  t->classes = std::move(s->classes);
  for (int i = 0; i < kTableCount; ++i) t->tables[i] = s->tables[i], s->tables[i] = nullptr;
  t->nod = s->nod;
  s->nod = nullptr;
  t->readWarnings = std::move(s->readWarnings);
  // The recorded steps refer to objects deleted above.
  t->undo.clear();
  // The indexes recognise a table by the address of its stub, and a new stub may land at the
  // address of a freed one. The new epoch forces a rebuild in that case too.
  note_record_names_changed();
  t->extents = DbImpl::Extents::FromFile;
}
}  // namespace ovacad

// ---- Host services ----------------------------------------------------------------------------
namespace {
// The host's working database, which is not owned here, and the release number reported until
// setReleaseVersion changes it.
struct HostState {
  AcDbDatabase* working = nullptr;
  int major = 18, minor = 0;
};
HostState& host() {
  static HostState h;
  return h;
}
AcDbHostApplicationServices* g_services = nullptr;
}  // namespace
AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return host().working; }
void AcDbHostApplicationServices::setWorkingDatabase(AcDbDatabase* db) { host().working = db; }
int AcDbHostApplicationServices::releaseMajorVersion() const { return host().major; }
int AcDbHostApplicationServices::releaseMinorVersion() const { return host().minor; }
void AcDbHostApplicationServices::setReleaseVersion(int major, int minor) { host().major = major, host().minor = minor; }
Acad::ErrorStatus AcDbHostApplicationServices::getTempPath(UINT size, ACHAR* buffer) const {
  WCHAR tmp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, tmp);
  if (!n || !buffer) return Acad::eInvalidInput;
  // GetTempPathW returns the length without the closing zero, so a path of 8 characters needs a
  // buffer of 9.
  if (n + 1 > size) return Acad::eBufferTooSmall;
  u16cpy(buffer, tmp);
  return Acad::eOk;
}
const ACHAR* AcDbHostApplicationServices::product() const { return u"Orvista CAD host"; }
namespace {
AcDbLayoutManager* g_layoutManager = nullptr;
}  // namespace
// Null until the host sets a manager.
AcDbLayoutManager* AcDbHostApplicationServices::layoutManager() const { return g_layoutManager; }
void AcDbHostApplicationServices::setLayoutManager(AcDbLayoutManager* m) { g_layoutManager = m; }
// A fixed key: it does not follow a release number set through setReleaseVersion.
const ACHAR* AcDbHostApplicationServices::getRegistryProductRootKey() const {
  return u"Software\\Halvek\\CAD Host\\R18.0";
}
// Falls back to a built-in object, so the result is not null even before a host has set its
// services.
AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices dflt;
  return g_services ? g_services : &dflt;
}
// Keeps the pointer without owning it; passing null brings the built-in services back.
void acdbSetHostApplicationServices(AcDbHostApplicationServices* s) { g_services = s; }

// ---- Iterators ----------------------------------------------------------------------------------
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning,
                                                    bool skipDeleted) const {
  // The ids are copied now, so entities appended later are not visited and the block may be
  // changed during the walk. The caller has to delete the iterator.
  AcDbObjectIdArray ids;
  for (Stub* s : impl()->children)
    if (!skipDeleted || !s->obj->impl()->erased) ids.push_back(AcDbObjectId(s));
  it = new AcDbBlockTableRecordIterator(std::move(ids), atBeginning);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning, bool skipDeleted) const {
  // recordIds asks whether to include erased records, the opposite of skipDeleted, hence the
  // negation.
  it = new AcDbSymbolTableIterator(recordIds(!skipDeleted), atBeginning);
  return Acad::eOk;
}
// Walks a copy of the live entries, which later changes to the dictionary do not reach.
AcDbDictionaryIterator* AcDbDictionary::newIterator() const { return new AcDbDictionaryIterator(entries()); }
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased) const {
  return acdbOpenObject(ent, current(), mode, openErased);
}
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErased) const {
  return acdbOpenObject(rec, current(), mode, openErased);
}
Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode) const {
  return acdbOpenAcDbObject(obj, objectId(), mode);
}

Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const ACHAR* sourceBlockName,
                                       const ACHAR* destinationBlockName, AcDbDatabase* source, bool) {
  // Copies one block of another database into this one under a new name. Blocks nested in it keep
  // their own names, and the ones this drawing already has are used as they are.
  blockId = AcDbObjectId();
  if (!source || !sourceBlockName || !destinationBlockName || !*destinationBlockName) return Acad::eInvalidInput;
  Stub* from = source->impl()->blockRecord(sourceBlockName);
  if (!from) return Acad::eKeyNotFound;
  if (impl()->blockRecord(destinationBlockName)) return Acad::eDuplicateRecordName;
  // The working database found here is set again after the copying, whether that succeeded or not.
  AcDbDatabase* work = acdbHostApplicationServices()->workingDatabase();
  const bool copied = copy_block(impl(), source, from, u8(destinationBlockName), 0);
  acdbHostApplicationServices()->setWorkingDatabase(work);
  if (!copied) return Acad::eInvalidInput;
  // copy_block reports just success or failure, so the new record is found by its name.
  blockId = AcDbObjectId(impl()->blockRecord(destinationBlockName));
  return Acad::eOk;
}
