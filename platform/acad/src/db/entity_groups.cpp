// Groups of entities: their data is the groups they file (300, 70, 71 and a 340 per member), so a
// group reads and writes like every built-in object in both file formats.
#include "db_internal.h"

#include "dbgroup.h"

#include <acdbads.h>

using namespace ovacad;

// Keeps a group of entities as a flat list of coded groups and answers questions about its members
// by scanning that list, so there is no second member table to keep in step. Members are stored as
// handles and looked up in the group's database when needed, while callers pass and receive object
// ids. New members go in through insertAt, which counts positions over the stored handles; the
// methods that count and find members go through allEntityIds, which leaves erased ones out. The
// name is not in the data: it is the key the owning dictionary files the group under.
ACRX_DEFINE_MEMBERS(AcDbGroup, AcDbObject)

namespace {

// The member handles are the 340 groups, in order, after the flags.
std::vector<size_t> member_slots(const Groups& g) {
  // The results are positions in the whole list, so an insert or erase makes them stale. With 100,
  // 300, 70 and 71 followed by two members they are 4 and 5.
  std::vector<size_t> out;
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i].code == 340) out.push_back(i);
  return out;
}

Stub* member_stub(const AcDbGroup* group, const Group& g) {
  AcDbDatabase* db = group->database();
  return db ? db->impl()->lookup(g.h()) : nullptr;
}

}  // namespace

AcDbGroup::AcDbGroup() : AcDbGroup(u"", true) {}

AcDbGroup::AcDbGroup(const ACHAR* description, bool selectable) {
  impl()->builtin = true;
  // The setters change a group they find, so 300, 70 and 71 must be there from the start.
  impl()->data = {Group::str(100, "AcDbGroup"), Group::str(300, u8(description ? description : u"")),
                  Group::integer(70, 0), Group::integer(71, selectable ? 1 : 0)};
}

const ACHAR* AcDbGroup::description() const {
  assertReadEnabled();
  // The result points into one buffer per thread: the next call on the same thread, for whichever
  // group, overwrites it.
  static thread_local std::u16string t;
  const Group* g = find_group(impl()->data, 300);
  t = g ? u16(g->s()) : std::u16string();
  return t.c_str();
}

Acad::ErrorStatus AcDbGroup::setDescription(const ACHAR* description) {
  assertWriteEnabled();
  if (Group* g = find_group(impl()->data, 300)) *g = Group::str(300, u8(description ? description : u""));
  return Acad::eOk;
}

bool AcDbGroup::isSelectable() const { return group_int(impl()->data, 71, 1) != 0; }

Acad::ErrorStatus AcDbGroup::setSelectable(bool selectable) {
  assertWriteEnabled();
  if (Group* g = find_group(impl()->data, 71)) g->setInt(selectable ? 1 : 0);
  return Acad::eOk;
}

// Just the lowest bit counts: 3 reads as anonymous, 2 does not.
bool AcDbGroup::isAnonymous() const { return (group_int(impl()->data, 70, 0) & 1) != 0; }

Acad::ErrorStatus AcDbGroup::setAnonymous() {
  if (Group* g = find_group(impl()->data, 70)) g->setInt(1);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::getName(ACHAR*& name) const {
  name = nullptr;
  AcDbDatabase* db = database();
  if (!db) return Acad::eNotInDatabase;
  AcDbObject* owner = db->impl()->object(impl()->owner);
  AcDbDictionary* dict = AcDbDictionary::cast(owner);
  if (!dict) return Acad::eKeyNotFound;
  for (const auto& [key, id] : dict->entries())
    if (id == objectId()) {
      // The string is newly allocated and belongs to the caller.
      name = acutNewString(key.c_str());
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbGroup::insertAt(Adesk::UInt32 index, AcDbObjectId id) {
  assertWriteEnabled();
  if (id.isNull()) return Acad::eNullObjectId;
  AcDbDatabase* db = database();
  if (!db || !id.isValid() || id.database() != db) return Acad::eNotInDatabase;
  const AcDbObject* obj = id.stub()->obj;
  if (!AcDbEntity::cast(obj)) return Acad::eNotThatKindOfClass;
  if (obj->impl()->erased) return Acad::eWasErased;
  if (has(id)) return Acad::eDuplicateKey;
  Groups& g = impl()->data;
  const std::vector<size_t> slots = member_slots(g);
  if (index > slots.size()) return Acad::eInvalidIndex;
  // The index counts members, not data positions. With members at 4 and 5, index 1 inserts at 5,
  // and index 2 adds at the end, position 6.
  const size_t at = index < slots.size() ? slots[index] : g.size();
  g.insert(g.begin() + ptrdiff_t(at), Group::handle(340, id.handle().value()));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
  // Erased members still stored are counted here, as insertAt counts them; numEntities would give
  // too small an index.
  return insertAt(Adesk::UInt32(member_slots(impl()->data).size()), id);
}

Acad::ErrorStatus AcDbGroup::prepend(AcDbObjectId id) { return insertAt(0, id); }

Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
  assertWriteEnabled();
  Groups& g = impl()->data;
  for (size_t i : member_slots(g))
    if (member_stub(this, g[i]) == id.stub() && !id.isNull()) {
      // The erase shifts the later positions, so the loop must stop here. One match is enough,
      // since insertAt refuses duplicates.
      g.erase(g.begin() + ptrdiff_t(i));
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbGroup::clear() {
  assertWriteEnabled();
  Groups& g = impl()->data;
  std::erase_if(g, [](const Group& x) { return x.code == 340; });
  return Acad::eOk;
}

bool AcDbGroup::has(AcDbObjectId id) const {
  if (id.isNull()) return false;
  const Groups& g = impl()->data;
  for (size_t i : member_slots(g))
    if (member_stub(this, g[i]) == id.stub()) return true;
  return false;
}

bool AcDbGroup::has(const AcDbEntity* entity) const { return entity && has(entity->objectId()); }

Adesk::UInt32 AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
  ids.clear();
  const Groups& g = impl()->data;
  for (size_t i : member_slots(g)) {
    Stub* s = member_stub(this, g[i]);
    // A member erased since (or one a file names but does not hold) is no member any more.
    if (s && s->obj && !s->obj->impl()->erased) ids.push_back(AcDbObjectId(s));
  }
  return Adesk::UInt32(ids.size());
}

Adesk::UInt32 AcDbGroup::numEntities() const {
  AcDbObjectIdArray ids;
  return allEntityIds(ids);
}

Acad::ErrorStatus AcDbGroup::getIndex(AcDbObjectId id, Adesk::UInt32& index) const {
  AcDbObjectIdArray ids;
  allEntityIds(ids);
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) {
      // Positions follow allEntityIds: with A, an erased B and C stored, C is at 1.
      index = Adesk::UInt32(i);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus ovacad_group_dictionary(AcDbDatabase* db, AcDbDictionary*& dict, AcDb::OpenMode mode) {
  dict = nullptr;
  if (!db) return Acad::eNotInDatabase;
  AcDbDictionary* nod = nullptr;
  Acad::ErrorStatus es = db->getNamedObjectsDictionary(nod, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  AcDbObject* obj = nullptr;
  es = nod->getAt(u"ACAD_GROUP", obj, mode);
  nod->close();
  if (es != Acad::eOk) return es;
  dict = AcDbDictionary::cast(obj);
  if (!dict) {
    // The object was opened but is no dictionary; the caller gets no pointer to it, so it is
    // closed here.
    obj->close();
    return Acad::eNotThatKindOfClass;
  }
  return Acad::eOk;
}
