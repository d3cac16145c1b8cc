// Database objects: the base object and entity, the built-in classes and their registration.
#include "db_internal.h"
#include "acdbads.h"
#include "dbgroup.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace ovacad;

// Objects here keep most of their state as a list of DXF groups in ObjData, and the typed
// accessors read or write single groups by code. An id points to a stub, through which the object,
// its handle and its database are reached. Access is tracked by one writer flag and a count of
// readers; close() reports changes to the database's reactors. The class table near the end ties
// DXF names to classes, and create_for_dxf uses it to choose what to build for a list.
const AcDbObjectId AcDbObjectId::kNull;

// An erased object still counts as valid here, so callers that want live objects must ask isErased
// as well.
bool AcDbObjectId::isValid() const { return m_stub && m_stub->obj; }
bool AcDbObjectId::isErased() const { return m_stub && m_stub->obj && m_stub->obj->impl()->erased; }
AcDbHandle AcDbObjectId::handle() const { return m_stub ? AcDbHandle(m_stub->handle) : AcDbHandle(); }
AcDbDatabase* AcDbObjectId::database() const { return m_stub ? m_stub->db : nullptr; }
AcRxClass* AcDbObjectId::objectClass() const { return m_stub && m_stub->obj ? m_stub->obj->isA() : nullptr; }
int64_t AcDbObjectId::asOldId() const { return m_stub ? m_stub->serial : 0; }

AcDbHandle::AcDbHandle(const ACHAR* hex) {
  uint64_t v = 0;
  // Null or unreadable text leaves the value at its default; there is no error to check.
  if (hex && parse_hex_handle(u8(hex), v)) m_v = v;
}
void AcDbHandle::getIntoAsciiBuffer(ACHAR* buffer, size_t size) const {
  if (!buffer || !size) return;
  const std::u16string s = u16(hex_handle(m_v));
  // The size counts characters including the terminator: handle 1A2F in a buffer of 3 becomes
  // "1A". The result is always terminated.
  const size_t n = std::min(s.size(), size - 1);
  std::memcpy(buffer, s.data(), n * sizeof(ACHAR));
  buffer[n] = 0;
}

// ---- AcDbObject -------------------------------------------------------------------------------
ACRX_DEFINE_MEMBERS(AcDbObject, AcRxObject)

AcDbObject::AcDbObject() : m_p(std::make_unique<ObjData>()) { m_p->writer = true; }
AcDbObject::~AcDbObject() = default;

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(m_p->stub); }
// The owner is kept as a handle and looked up on each call. An object without a stub has no
// database to search and so gives a null id.
AcDbObjectId AcDbObject::ownerId() const {
  if (!m_p->stub || !m_p->owner) return AcDbObjectId();
  return AcDbObjectId(m_p->stub->db->impl()->lookup(m_p->owner));
}
Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  m_p->owner = owner.isNull() ? 0 : owner.stub()->handle;
  return Acad::eOk;
}
AcDbDatabase* AcDbObject::database() const { return m_p->stub ? m_p->stub->db : nullptr; }
void AcDbObject::getAcDbHandle(AcDbHandle& handle) const { handle = this->handle(); }
AcDbHandle AcDbObject::handle() const { return m_p->stub ? AcDbHandle(m_p->stub->handle) : AcDbHandle(); }

// Ends one open. An object that was never added to a database deletes itself here, so the pointer
// must not be used afterwards.
Acad::ErrorStatus AcDbObject::close() {
  if (!m_p->stub) {
    // Never added to a database: nothing else can reach it.
    delete this;
    return Acad::eOk;
  }
  if (m_p->writer) {
    m_p->writer = false;
    if (m_p->changed) {
      // Both flags are cleared before the reactors run, so they see the object already closed and
      // the same change is not reported twice.
      m_p->changed = false;
      AcDbDatabase* db = database();
      db->impl()->notify([&](AcDbDatabaseReactor* r) { r->objectModified(db, this); }, shows_in_drawing(this));
    }
  } else if (m_p->readers > 0) {
    --m_p->readers;
  }
  return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (m_p->writer) return Acad::eWasOpenForWrite;
  // The one reader allowed is the caller itself. With a second reader, or with none, the upgrade
  // is refused.
  if (m_p->readers != 1) return Acad::eWasOpenForRead;
  // Undo is told before write access is given, while the object still has its old state.
  if (AcDbDatabase* db = database()) db->impl()->undo.modifying(m_p->stub);
  m_p->readers = 0;
  m_p->writer = true;
  // Set at once, so closing after an upgrade reports a modification even if nothing was altered in
  // between.
  m_p->changed = true;
  if (AcDbDatabase* db = database()) db->impl()->notify([&](AcDbDatabaseReactor* r) { r->objectOpenedForModify(db, this); }, shows_in_drawing(this));
  return Acad::eOk;
}
// The writer becomes the single reader, so the object stays open and still needs its close().
Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!m_p->writer) return Acad::eWasNotOpenForWrite;
  m_p->writer = false;
  m_p->readers = 1;
  return Acad::eOk;
}
bool AcDbObject::isWriteEnabled() const { return m_p->writer; }
bool AcDbObject::isReadEnabled() const { return m_p->writer || m_p->readers > 0; }
// A class reading or changing an object it may not is a programming fault the platform stops on:
// loudly, through the fatal abort, never silently.
void AcDbObject::assertWriteEnabled(bool, bool recordModified) {
  // While filing is above zero the host itself is working on the object, so neither the check nor
  // the change mark applies.
  if (!m_p->writer && m_p->filing == 0)
    acrx_abort(u"%ls: object not open for write", isA() ? isA()->name() : u"AcDbObject");
  if (recordModified && m_p->filing == 0) m_p->changed = true;
}
void AcDbObject::assertReadEnabled() const {
  // Write access includes reading, so either kind of open will do.
  if (!m_p->writer && m_p->readers == 0 && m_p->filing == 0)
    acrx_abort(u"%ls: object not open for read", isA() ? isA()->name() : u"AcDbObject");
}
namespace {
// A proxy whose class's proxy flags do not grant the edit.
bool proxy_refuses(const AcDbObject* obj, int allowed) {
  const ProxyInfo* proxy = obj->impl()->rare().proxy.get();
  // An object that is no proxy is never refused. For a proxy, one matching bit in its class's
  // flags is enough.
  return proxy && !(proxy->cls.proxyFlags & allowed);
}
}  // namespace

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  // Erasing twice is an error, but restoring an object that is not erased succeeds without doing
  // anything.
  if (m_p->erased == erasing) return erasing ? Acad::eWasErased : Acad::eOk;
  if (erasing && proxy_refuses(this, AcDbProxyEntity::kEraseAllowed)) return Acad::eNotAllowedForThisProxy;
  {
    // The object's class hears of it first and may refuse; the host has the object open for its
    // own erasing meanwhile.
    ++m_p->filing;
    // Raising filing around this call lets the class's own code pass the access assertions. It
    // must come down again before the result is looked at, or a refusal would leave the checks
    // switched off.
    const Acad::ErrorStatus es = subErase(erasing);
    --m_p->filing;
    if (es != Acad::eOk) return es;
  }
  m_p->erased = erasing;
  // Undo, the name change and the reactors all come after the flag is set, so whoever is told
  // finds the object in its new state.
  if (AcDbDatabase* db = database()) db->impl()->undo.erased(m_p->stub, erasing);
  if (AcDbSymbolTableRecord::cast(this)) note_record_names_changed();
  if (AcDbDatabase* db = database()) db->impl()->notify([&](AcDbDatabaseReactor* r) { r->objectErased(db, this, erasing); }, shows_in_drawing(this));
  return Acad::eOk;
}
bool AcDbObject::isErased() const { return m_p->erased; }
bool AcDbObject::isNewObject() const { return m_p->stub == nullptr; }

resbuf* group_to_resbuf(const Group& g, AcDbDatabase* db);
bool resbuf_to_group(const resbuf* rb, Group& g, AcDbDatabase* db);

// Builds a new chain that the caller has to release. Each application opens with a 1001 node
// holding its name; a null name asks for all of them, and null comes back when nothing matches.
resbuf* AcDbObject::xData(const ACHAR* regappName) const {
  resbuf head{};
  resbuf* tail = &head;
  for (const XApp& a : m_p->xdata) {
    if (regappName && !iequal(u16(a.name), regappName)) continue;
    tail = tail->rbnext = acutNewRb(1001);
    tail->resval.rstring = acutNewString(u16(a.name).c_str());
    // Relies on each group becoming exactly one node, since the tail moves on by only one.
    for (const Group& g : a.groups) tail = tail->rbnext = group_to_resbuf(g, database());
  }
  return head.rbnext;
}

Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata) {
  // All changes are made to this copy, so any refusal below leaves the object's data as it was.
  std::vector<XApp> apps = m_p->xdata;
  XApp* cur = nullptr;
  std::vector<XApp> given;
  for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
    if (rb->restype == 1001) {
      if (!rb->resval.rstring) return Acad::eInvalidInput;
      given.push_back(XApp{u8(rb->resval.rstring), {}});
      // Taken anew after each push_back, because growing the vector may move the earlier entries.
      cur = &given.back();
      continue;
    }
    // Values must come after an application name, and only extended data codes from 1000 to 1071
    // are accepted.
    if (!cur || rb->restype < 1000 || rb->restype > 1071) return Acad::eInvalidInput;
    Group g;
    if (!resbuf_to_group(rb, g, database())) return Acad::eInvalidInput;
    if (g.code == 1004 && g.bin().size() > kMaxXdataChunk) return Acad::eInvalidInput;
    // The limit is in UTF-8 bytes, so text outside ASCII reaches it with fewer characters.
    if (g.code == 1000 && g.s().size() > 255) return Acad::eInvalidInput;
    cur->groups.push_back(std::move(g));
  }
  for (XApp& a : given) {
    // Only registered applications may keep data in a drawing.
    if (AcDbDatabase* db = database()) {
      if (!db->impl()->tableRecord(kAppid, u16(a.name))) return Acad::eRegappIdNotFound;
    }
    auto it = std::find_if(apps.begin(), apps.end(), [&](const XApp& x) { return iequal8(x.name, a.name); });
    // A name with no values after it removes that application's data. Applications not mentioned
    // in the call keep theirs.
    if (a.groups.empty()) {
      if (it != apps.end()) apps.erase(it);
    } else if (it != apps.end()) {
      it->groups = std::move(a.groups);
    } else {
      apps.push_back(std::move(a));
    }
  }
  // The limit covers all applications together, including those this call did not touch.
  if (xdata_size(apps) > kMaxXdataBytes) return Acad::eXdataSizeExceeded;
  m_p->xdata = std::move(apps);
  return Acad::eOk;
}

AcDbObjectId AcDbObject::extensionDictionary() const {
  if (!m_p->rare().xdict || !m_p->stub) return AcDbObjectId();
  return AcDbObjectId(m_p->stub->db->impl()->lookup(m_p->rare().xdict));
}
Acad::ErrorStatus AcDbObject::createExtensionDictionary() {
  if (!m_p->stub) return Acad::eNotInDatabase;
  // A handle that no longer leads to an object counts as no dictionary, and a new one is made.
  if (m_p->rare().xdict && m_p->stub->db->impl()->lookup(m_p->rare().xdict)) return Acad::eAlreadyInDb;
  auto* d = new AcDbDictionary;
  d->setHardOwner(true);
  AcDbObjectId id;
  database()->addAcDbObject(id, d);
  // The links go both ways: the dictionary names this object as its owner and reactor, and the
  // object keeps the dictionary's handle.
  d->impl()->owner = m_p->stub->handle;
  d->impl()->reactors.push_back(m_p->stub->handle);
  d->close();
  m_p->setRare().xdict = id.handle();
  return Acad::eOk;
}
Acad::ErrorStatus AcDbObject::releaseExtensionDictionary() {
  AcDbObjectId id = extensionDictionary();
  if (id.isNull()) return Acad::eOk;
  // Only an empty dictionary may go, since its entries would lose their owner.
  if (!id.stub()->obj->impl()->entries.empty()) return Acad::eContainerNotEmpty;
  id.stub()->obj->erase();
  m_p->setRare().xdict = 0;
  return Acad::eOk;
}
// Nothing checks for a reactor already present, and removePersistentReactor takes out one
// occurrence, so adds and removes have to balance.
void AcDbObject::addPersistentReactor(AcDbObjectId r) {
  if (!r.isNull()) m_p->reactors.push_back(r.handle());
}
Acad::ErrorStatus AcDbObject::removePersistentReactor(AcDbObjectId r) {
  auto it = std::find(m_p->reactors.begin(), m_p->reactors.end(), uint64_t(r.handle()));
  if (it == m_p->reactors.end()) return Acad::eKeyNotFound;
  m_p->reactors.erase(it);
  return Acad::eOk;
}
// Handles that lead to no object are left out, so the result may be shorter than the stored list.
AcDbObjectIdArray AcDbObject::getPersistentReactors() const {
  AcDbObjectIdArray out;
  if (!m_p->stub) return out;
  for (uint64_t h : m_p->reactors)
    if (Stub* s = m_p->stub->db->impl()->lookup(h)) out.push_back(AcDbObjectId(s));
  return out;
}

// ---- AcDbEntity -------------------------------------------------------------------------------
ACRX_DEFINE_MEMBERS(AcDbEntity, AcDbObject)

namespace {
// Tells the constructors on this thread that the object's groups are about to be read in, so that
// they skip their defaults.
thread_local bool t_toBeFiledIn = false;
}
// The earlier value is kept and put back at the end of the scope, so nested use does not switch
// the flag off too soon.
MadeToBeFiledIn::MadeToBeFiledIn() : m_was(t_toBeFiledIn) { t_toBeFiledIn = true; }
MadeToBeFiledIn::~MadeToBeFiledIn() { t_toBeFiledIn = m_was; }
bool MadeToBeFiledIn::now() { return t_toBeFiledIn; }

AcDbEntity::AcDbEntity() {
  if (!MadeToBeFiledIn::now()) impl()->data = {Group::str(100, "AcDbEntity"), Group::str(8, "0")};
}

namespace {
// The entity's common data lives in its "AcDbEntity" section; a group missing there is added at
// the section's end.
void set_entity_group(Groups& data, Group g) {
  if (Group* x = find_group(data, g.code)) {
    *x = std::move(g);
    return;
  }
  // Without an "AcDbEntity" marker the group goes to the end of the list.
  size_t at = data.size();
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i].code == 100 && data[i].s() == "AcDbEntity") {
      // With 100 "AcDbEntity", 8, 100 "AcDbLine", 10 in the list, a new 62 goes in at index 2,
      // before the second marker. Behind that marker it would belong to the line's own data.
      at = i + 1;
      while (at < data.size() && data[at].code != 100) ++at;
      break;
    }
  data.insert(data.begin() + long(at), std::move(g));
}
// Shared by layer(), linetype() and textString(): the pointer one of them returns holds only until
// any of them is called again on the same thread. Copy the text before asking for another.
thread_local std::u16string t_text;
}  // namespace

const ACHAR* AcDbEntity::layer() const {
  t_text = u16(group_string(impl()->data, 8, "0"));
  return t_text.c_str();
}
// An entity refers to its layer by name, so the id is searched for on each call and is null
// outside a database.
AcDbObjectId AcDbEntity::layerId() const {
  if (!database()) return AcDbObjectId();
  return AcDbObjectId(database()->impl()->tableRecord(kLayer, group_string(impl()->data, 8, "0")));
}
Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool) {
  if (!name || !*name) return Acad::eInvalidInput;
  if (proxy_refuses(this, AcDbProxyEntity::kLayerChangeAllowed)) return Acad::eNotAllowedForThisProxy;
  // The name can only be checked against a layer table once the entity is in a database; before
  // that any non-empty name is taken.
  if (database() && !database()->impl()->tableRecord(kLayer, name)) return Acad::eKeyNotFound;
  set_entity_group(impl()->data, Group::str(8, u8(name)));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId id, bool) {
  auto* rec = id.isValid() ? AcDbLayerTableRecord::cast(id.stub()->obj) : nullptr;
  if (!rec) return Acad::eInvalidInput;
  if (proxy_refuses(this, AcDbProxyEntity::kLayerChangeAllowed)) return Acad::eNotAllowedForThisProxy;
  set_entity_group(impl()->data, Group::str(8, u8(rec->getName())));
  return Acad::eOk;
}
// Takes the current layer and colour from the database, or from the working one when db is null.
// 256 and 0 are the indexes for by-layer and by-block; other colour methods leave the colour as it
// is.
void AcDbEntity::setDatabaseDefaults(AcDbDatabase* db) {
  if (!db) db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return;
  setLayer(db->clayer());
  const AcCmEntityColor color = db->cecolor();
  if (color.colorMethod() == AcCmEntityColor::kByLayer) setColorIndex(256);
  else if (color.colorMethod() == AcCmEntityColor::kByBlock) setColorIndex(0);
  else if (color.colorMethod() == AcCmEntityColor::kByACI) setColorIndex(color.colorIndex());
}
// No group 62 means by layer, hence the default of 256.
int16_t AcDbEntity::colorIndex() const { return int16_t(group_int(impl()->data, 62, 256)); }
Acad::ErrorStatus AcDbEntity::setColorIndex(int16_t c, bool) {
  if (c < 0 || c > 257) return Acad::eInvalidInput;
  if (proxy_refuses(this, AcDbProxyEntity::kColorChangeAllowed)) return Acad::eNotAllowedForThisProxy;
  set_entity_group(impl()->data, Group::integer(62, c));
  return Acad::eOk;
}
const ACHAR* AcDbEntity::linetype() const {
  t_text = u16(group_string(impl()->data, 6, "ByLayer"));
  return t_text.c_str();
}
// Unlike setLayer, this does not look the name up in a table first.
Acad::ErrorStatus AcDbEntity::setLinetype(const ACHAR* name, bool) {
  if (!name || !*name) return Acad::eInvalidInput;
  if (proxy_refuses(this, AcDbProxyEntity::kLinetypeChangeAllowed)) return Acad::eNotAllowedForThisProxy;
  set_entity_group(impl()->data, Group::str(6, u8(name)));
  return Acad::eOk;
}
AcDb::Visibility AcDbEntity::visibility() const {
  return group_int(impl()->data, 60, 0) ? AcDb::kInvisible : AcDb::kVisible;
}
Acad::ErrorStatus AcDbEntity::setVisibility(AcDb::Visibility v, bool) {
  if (proxy_refuses(this, AcDbProxyEntity::kVisibilityChangeAllowed)) return Acad::eNotAllowedForThisProxy;
  set_entity_group(impl()->data, Group::integer(60, v == AcDb::kInvisible ? 1 : 0));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbEntity::setLinetypeScale(double scale, bool) {
  // Written as a negated test so that NaN is refused together with zero and negative scales.
  if (!(scale > 0)) return Acad::eInvalidInput;
  if (proxy_refuses(this, AcDbProxyEntity::kLinetypeScaleChangeAllowed)) return Acad::eNotAllowedForThisProxy;
  set_entity_group(impl()->data, Group::real(48, scale));
  return Acad::eOk;
}
AcGeVector3d AcDbEntity::normal() const {
  const Group* g = find_group(impl()->data, 210);
  // Entities lying in the world's XY plane may leave out group 210; world Z is then the normal.
  return g ? AcGeVector3d(g->p()[0], g->p()[1], g->p()[2]) : AcGeVector3d(0, 0, 1);
}

void AcDbExtents::addPoint(const AcGePoint3d& p) {
  // The first point sets both corners, so no artificial starting limits can find their way into
  // the box.
  if (m_empty) {
    m_min = m_max = p;
    m_empty = false;
    return;
  }
  m_min = AcGePoint3d(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
  m_max = AcGePoint3d(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m) {
  if (m_empty) return;
  // The old corners have to be saved first, because addPoint overwrites them.
  const AcGePoint3d lo = m_min, hi = m_max;
  m_empty = true;
  // The bits of i choose a corner: 5 means high x, low y and high z. All eight are needed, since a
  // rotation can turn any of them into an extreme. The result encloses the turned box and may be
  // larger than its contents need.
  for (int i = 0; i < 8; ++i)
    addPoint(m.apply(AcGePoint3d(i & 4 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 1 ? hi.z : lo.z)));
}

// Queues the entity once for redrawing, however often it is called. An entity outside a database
// has no queue to join.
void AcDbEntity::recordGraphicsModified(bool setModified) {
  assertWriteEnabled(false, setModified);
  if (!impl()->stub || !impl()->stub->db) return;
  auto& pending = impl()->stub->db->impl()->graphicsPending;
  if (std::find(pending.begin(), pending.end(), impl()->stub) == pending.end()) pending.push_back(impl()->stub);
}

// Works from the groups, chosen by DXF name. Types without a branch give eNullEntityExtents, and
// extents is written only on success.
Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents& extents) const {
  const Groups& g = impl()->data;
  const std::string type = dxf_name_of(this);
  AcDbExtents box;
  if (type == "LINE" || type == "POINT" || type == "3DFACE" || type == "SOLID" || type == "TRACE") {
    // 2D solids and traces keep object coordinates; lines, points and faces world ones.
    const bool ocs = type == "SOLID" || type == "TRACE";
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal());
    for (int code = 10; code <= 13; ++code) {
      const Group* p = find_group(g, code);
      // A line has only 10 and 11 and a point only 10, so missing corners are simply passed over.
      if (!p) continue;
      const AcGePoint3d q(p->p()[0], p->p()[1], p->p()[2]);
      box.addPoint(ocs ? m * q : q);
    }
  } else if (type == "CIRCLE" || type == "ARC") {
    const AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(normal());
    const AcGePoint3d c = group_point(g, 10);
    const double r = group_real(g, 40);
    double a0 = 0, a1 = 2 * M_PI;
    if (type == "ARC") {
      a0 = group_real(g, 50) * M_PI / 180;
      // The end is moved past the start, so an arc from 350 to 10 degrees runs from 350 to 370.
      // Equal angles become a full turn.
      a1 = group_real(g, 51) * M_PI / 180;
      while (a1 <= a0) a1 += 2 * M_PI;
    }
    // Angles are measured in the circle's own plane; the matrix takes the point from there to
    // world coordinates.
    auto at = [&](double a) { return m * AcGePoint3d(c.x + r * std::cos(a), c.y + r * std::sin(a), c.z); };
    box.addPoint(at(a0));
    box.addPoint(at(a1));
    // The curve's extreme points along each world axis lie where its tangent is across that axis.
    const AcGeVector3d u = m.apply(AcGeVector3d(1, 0, 0)), v = m.apply(AcGeVector3d(0, 1, 0));
    const double ux[3] = {u.x, u.y, u.z}, vx[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      // The axis is square to the circle's plane, so all points have the same coordinate along it.
      if (ux[k] == 0 && vx[k] == 0) continue;
      // Along axis k the curve goes as ux cos a + vx sin a, which peaks at this angle and is
      // lowest half a turn away.
      const double base = std::atan2(vx[k], ux[k]);
      for (double a : {base, base + M_PI}) {
        double t = a;
        while (t < a0) t += 2 * M_PI;
        while (t >= a0 + 2 * M_PI) t -= 2 * M_PI;
        // The angle was first brought into the turn starting at a0. For the arc from 350 to 370
        // along world X, angle 0 becomes 360 and is added, while 180 becomes 540 and lies off the
        // arc.
        if (t <= a1) box.addPoint(at(t));
      }
    }
  } else if (type == "INSERT") {
    // A block reference spans its block's entities, each one's box carried by the block transform.
    const auto* ref = static_cast<const AcDbBlockReference*>(this);
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return Acad::eNullEntityExtents;
    AcDbBlockTableRecordIterator* it = nullptr;
    rec->newIterator(it);
    rec->close();
    const AcGeMatrix3d m = ref->blockTransform();
    bool any = false;
    for (; it && !it->done(); it->step()) {
      AcDbEntity* part = nullptr;
      if (acdbOpenObject(part, it->current(), AcDb::kForRead) != Acad::eOk) continue;
      AcDbExtents inner;
      // Calls itself for blocks nested within blocks. Parts without extents are skipped, and the
      // whole fails only when none has any.
      if (part->getGeomExtents(inner) == Acad::eOk) {
        // The part's box is in block coordinates and has to be transformed before it joins the
        // others; afterwards its two corners are enough.
        inner.transformBy(m);
        box.addPoint(inner.minPoint());
        box.addPoint(inner.maxPoint());
        any = true;
      }
      part->close();
    }
    delete it;
    if (!any) return Acad::eNullEntityExtents;
  } else {
    return Acad::eNullEntityExtents;
  }
  extents = box;
  return Acad::eOk;
}

// ---- Built-in entities ------------------------------------------------------------------------
#define OVACAD_DEFINE_BUILTIN(NAME, BASE)                                                      \
  ACRX_DEFINE_MEMBERS(NAME, BASE)                                                              \
  NAME::NAME() {                                                                               \
    impl()->builtin = true;                                                                    \
    if (!MadeToBeFiledIn::now()) impl()->data = normalize_groups(u8(NAME::desc()->dxfName()), {}); \
  }

// Each of these lines also defines the default constructor, which marks the object as built in and
// fills its data with the type's markers and the default layer. Constructors of base classes run
// first and write their own list, so the one from the most derived class stands.
OVACAD_DEFINE_BUILTIN(AcDbCurve, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbLine, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDbCircle, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDbArc, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDbPoint, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbSpline, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDbText, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbFace, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbSolid, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbTrace, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbPolyline, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDb2dPolyline, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDb3dPolyline, AcDbCurve)
OVACAD_DEFINE_BUILTIN(AcDbPolyFaceMesh, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbPolygonMesh, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbVertex, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDb2dVertex, AcDbVertex)
OVACAD_DEFINE_BUILTIN(AcDbSequenceEnd, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbBlockReference, AcDbEntity)
ACRX_DEFINE_MEMBERS(AcDbMInsertBlock, AcDbBlockReference)
AcDbMInsertBlock::AcDbMInsertBlock() {
  impl()->builtin = true;
  impl()->data = normalize_groups("INSERT", {});
  // With no counts to go by, normalize_groups writes the plain block reference marker, so it is
  // renamed here. is_multi_insert then knows the object as an array even with one row and one
  // column.
  for (Group& g : impl()->data)
    if (g.code == 100 && g.s() == "AcDbBlockReference") g.setText("AcDbMInsertBlock");
}
OVACAD_DEFINE_BUILTIN(AcDbAttribute, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbAttributeDefinition, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDb3dSolid, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbRegion, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbHatch, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbSubDMesh, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbViewport, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbBlockBegin, AcDbEntity)
OVACAD_DEFINE_BUILTIN(AcDbBlockEnd, AcDbEntity)

AcGePoint3d AcDbLine::startPoint() const { return group_point(impl()->data, 10); }
AcGePoint3d AcDbLine::endPoint() const { return group_point(impl()->data, 11); }
// A new line has no group 10 yet; it is appended, which puts it under the line's marker because
// that section is the last.
Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& p) {
  set_group(impl()->data, Group::point(10, p.x, p.y, p.z));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& p) {
  set_group(impl()->data, Group::point(11, p.x, p.y, p.z));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::setThickness(double thickness) {
  set_group(impl()->data, Group::real(39, thickness));
  return Acad::eOk;
}
AcGePoint3d AcDbCircle::center() const { return group_point(impl()->data, 10); }
double AcDbCircle::radius() const { return group_real(impl()->data, 40); }
Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& p) {
  set_group(impl()->data, Group::point(10, p.x, p.y, p.z));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::setRadius(double radius) {
  set_group(impl()->data, Group::real(40, radius));
  return Acad::eOk;
}
AcGePoint3d AcDbArc::center() const { return group_point(impl()->data, 10); }
double AcDbArc::radius() const { return group_real(impl()->data, 40); }
// Angles are stored in degrees and returned in radians: 90 becomes half of pi.
double AcDbArc::startAngle() const { return group_real(impl()->data, 50) * M_PI / 180; }
double AcDbArc::endAngle() const { return group_real(impl()->data, 51) * M_PI / 180; }
AcGePoint3d AcDbPoint::position() const { return group_point(impl()->data, 10); }
AcGePoint3d AcDbVertex::position() const { return group_point(impl()->data, 10); }
namespace {
// A vertex without widths of its own takes its polyline's.
double vertex_width(const AcDbVertex* v, int code) {
  if (const Group* g = find_group(v->impl()->data, code)) return g->r();
  // The width is sought in three steps: the vertex's own group, then the same code in the parent
  // polyline, then zero.
  const Stub* owner = v->impl()->rare().parent;
  return owner && owner->obj ? group_real(owner->obj->impl()->data, code, 0) : 0;
}
}  // namespace
double AcDb2dVertex::bulge() const { return group_real(impl()->data, 42, 0); }
double AcDb2dVertex::startWidth() const { return vertex_width(this, 40); }
double AcDb2dVertex::endWidth() const { return vertex_width(this, 41); }
AcDb::Vertex2dType AcDb2dVertex::vertexType() const {
  const int64_t f = group_int(impl()->data, 70, 0);
  // Several bits may be set and the first match decides: flags of 9 have both 8 and 1 and give a
  // spline fit vertex.
  if (f & 16) return AcDb::k2dSplineCtlVertex;
  if (f & 8) return AcDb::k2dSplineFitVertex;
  if (f & 1) return AcDb::k2dCurveFitVertex;
  return AcDb::k2dVertex;
}
bool AcDb2dPolyline::isClosed() const { return group_int(impl()->data, 70, 0) & 1; }
Adesk::Int16 AcDb2dPolyline::flags() const { return Adesk::Int16(group_int(impl()->data, 70, 0)); }
// The polyline's own group 10 is no vertex; only its z is used, as the height of the whole curve.
double AcDb2dPolyline::elevation() const { return group_point(impl()->data, 10).z; }
double AcDb2dPolyline::defaultStartWidth() const { return group_real(impl()->data, 40, 0); }
double AcDb2dPolyline::defaultEndWidth() const { return group_real(impl()->data, 41, 0); }
AcDbObjectIterator* AcDb2dPolyline::vertexIterator() const {
  // The ids are gathered up front, leaving out erased children and those that are not 2D vertices.
  // The iterator belongs to the caller.
  std::vector<AcDbObjectId> ids;
  for (Stub* s : impl()->children)
    if (s && s->obj && !s->obj->impl()->erased && AcDb2dVertex::cast(s->obj)) ids.push_back(AcDbObjectId(s));
  return new AcDbObjectIterator(std::move(ids));
}
AcGePoint3d AcDb2dPolyline::vertexPosition(const AcDb2dVertex& vertex) const {
  const AcGePoint3d q = vertex.position();
  // The height comes from the polyline and not from the vertex; the point is then taken from the
  // polyline's plane to world coordinates.
  return AcGeMatrix3d::planeToWorld(normal()).apply(AcGePoint3d(q.x, q.y, elevation()));
}
const ACHAR* AcDbText::textString() const {
  t_text = u16(group_string(impl()->data, 1));
  return t_text.c_str();
}

Acad::ErrorStatus AcDbFace::getVertexAt(uint16_t index, AcGePoint3d& p) const {
  if (index > 3) return Acad::eInvalidIndex;
  // Corners 0 to 3 are stored in groups 10 to 13, so the index check also keeps other point groups
  // out of reach.
  p = group_point(impl()->data, 10 + index);
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::setVertexAt(uint16_t index, const AcGePoint3d& p) {
  if (index > 3) return Acad::eInvalidIndex;
  set_group(impl()->data, Group::point(10 + index, p.x, p.y, p.z));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbFace::isEdgeVisibleAt(uint16_t index, bool& visible) const {
  if (index > 3) return Acad::eInvalidIndex;
  // A set bit hides an edge: flags of 5 hide edges 0 and 2. Without group 70 all four are visible.
  visible = !(group_int(impl()->data, 70, 0) & (1 << index));
  return Acad::eOk;
}

namespace {
// Every group 10 is one vertex, in list order. The pointers lead into the entity's data and are
// good only while it stays unchanged.
std::vector<const Group*> lwpoly_vertices(const Groups& g) {
  std::vector<const Group*> v;
  for (const Group& x : g)
    if (x.code == 10) v.push_back(&x);
  return v;
}
}  // namespace
unsigned int AcDbPolyline::numVerts() const { return unsigned(lwpoly_vertices(impl()->data).size()); }
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& p) const {
  auto v = lwpoly_vertices(impl()->data);
  if (index >= v.size()) return Acad::eInvalidIndex;
  // Vertices are stored flat; the shared elevation supplies z before the point goes from the
  // polyline's plane to the world.
  p = AcGeMatrix3d::planeToWorld(normal()).apply(AcGePoint3d(v[index]->p()[0], v[index]->p()[1], elevation()));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
  // A vertex's 42 follows its 10 before the next vertex.
  unsigned n = 0;
  const Groups& g = impl()->data;
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].code != 10) continue;
    // Counts vertices until the wanted one is reached, and runs off the end of the list when the
    // index is too large.
    if (n++ != index) continue;
    // A vertex without a 42 is followed by a straight segment. In 10, 42 = 1, 10 the first vertex
    // has bulge 1 and the second 0.
    bulge = 0;
    for (size_t k = i + 1; k < g.size() && g[k].code != 10; ++k)
      if (g[k].code == 42) bulge = g[k].r();
    return Acad::eOk;
  }
  return Acad::eInvalidIndex;
}
Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
  // A vertex's 40 and 41 follow its 10 before the next vertex.
  unsigned n = 0;
  const Groups& g = impl()->data;
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].code != 10) continue;
    if (n++ != index) continue;
    // Group 43 holds one width for the whole polyline. It is only the starting value here, since a
    // vertex's own 40 and 41 override it.
    startWidth = endWidth = group_real(g, 43, 0);
    for (size_t k = i + 1; k < g.size() && g[k].code != 10; ++k) {
      if (g[k].code == 40) startWidth = g[k].r();
      if (g[k].code == 41) endWidth = g[k].r();
    }
    return Acad::eOk;
  }
  return Acad::eInvalidIndex;
}
bool AcDbPolyline::isClosed() const { return group_int(impl()->data, 70, 0) & 1; }
double AcDbPolyline::elevation() const { return group_real(impl()->data, 38, 0); }

// The block is stored by name in group 2 and looked up on each call; outside a database the id is
// null.
AcDbObjectId AcDbBlockReference::blockTableRecord() const {
  if (!database()) return AcDbObjectId();
  return AcDbObjectId(database()->impl()->tableRecord(kBlockRecord, group_string(impl()->data, 2)));
}
AcGePoint3d AcDbBlockReference::position() const { return group_point(impl()->data, 10); }
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId block) {
  auto* rec = block.isValid() && block.stub()->obj ? AcDbBlockTableRecord::cast(block.stub()->obj) : nullptr;
  if (!rec) return Acad::eInvalidInput;
  set_group(impl()->data, Group::str(2, u8(rec->getName())));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) {
  set_group(impl()->data, Group::point(10, p.x, p.y, p.z));
  return Acad::eOk;
}
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId block) : AcDbBlockReference() {
  // Neither result is looked at: an invalid block id leaves the reference without a block name,
  // and callers must test blockTableRecord() if that matters.
  setPosition(position);
  setBlockTableRecord(block);
}
Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
  // A zero factor would flatten the block and leave its transform without an inverse. All three
  // are checked before the first is stored, so a refusal changes nothing.
  if (scale.sx == 0 || scale.sy == 0 || scale.sz == 0) return Acad::eInvalidInput;
  set_group(impl()->data, Group::real(41, scale.sx));
  set_group(impl()->data, Group::real(42, scale.sy));
  set_group(impl()->data, Group::real(43, scale.sz));
  return Acad::eOk;
}
AcGeVector3d AcDbBlockReference::scaleFactors() const {
  return {group_real(impl()->data, 41, 1), group_real(impl()->data, 42, 1), group_real(impl()->data, 43, 1)};
}
double AcDbBlockReference::rotation() const { return group_real(impl()->data, 50, 0); }

double AcDbViewportTableRecord::viewTwist() const { return group_real(impl()->data, 51, 0); }
double AcDbViewportTableRecord::lensLength() const { return group_real(impl()->data, 42, 50); }
namespace {
// Block coordinates to world for a block placed at an offset (in the insert's rotated object
// coordinates, unscaled) from the insert's position: an array's cells share all but the offset.
AcGeMatrix3d block_transform(const AcDbBlockReference* ref, double dx, double dy) {
  AcGePoint3d base;
  AcDbObjectId bid = ref->blockTableRecord();
  // When the block cannot be found, the base point stays at the origin.
  if (auto* btr = bid.isValid() ? AcDbBlockTableRecord::cast(bid.stub()->obj) : nullptr) base = btr->origin();
  const AcGeVector3d s = ref->scaleFactors();
  AcGeMatrix3d toBase, scale, offset, rot, move;
  toBase.setToTranslation(AcGeVector3d(-base.x, -base.y, -base.z));
  scale.setToScaling(s.x, s.y, s.z);
  offset.setToTranslation(AcGeVector3d(dx, dy, 0));
  rot.setToRotation(ref->rotation(), AcGeVector3d::kZAxis);
  const AcGePoint3d p = ref->position();
  move.setToTranslation(AcGeVector3d(p.x, p.y, p.z));
  // Read from right to left. With no rotation, the default normal, base x 1, scale 2, offset 10
  // and position x 5, a block point at x 3 goes to 2, 4, 14 and then 19. The offset comes after
  // the scale, so array spacing is not scaled, and before the rotation, so the array turns with
  // the insert.
  return AcGeMatrix3d::planeToWorld(ref->normal()) * move * rot * offset * scale * toBase;
}
Adesk::UInt16 array_count(const Groups& g, int code) {
  const int64_t n = group_int(g, code, 1);
  // Counts from a file may be missing, zero or negative, which all mean one; large ones are cut to
  // 32767 before they are narrowed.
  return n < 1 ? 1 : Adesk::UInt16(std::min<int64_t>(n, 32767));
}
}  // namespace

AcGeMatrix3d AcDbBlockReference::blockTransform() const { return block_transform(this, 0, 0); }

Adesk::UInt16 AcDbMInsertBlock::columns() const { return array_count(impl()->data, 70); }
Adesk::UInt16 AcDbMInsertBlock::rows() const { return array_count(impl()->data, 71); }
double AcDbMInsertBlock::columnSpacing() const { return group_real(impl()->data, 44, 0); }
double AcDbMInsertBlock::rowSpacing() const { return group_real(impl()->data, 45, 0); }
Acad::ErrorStatus AcDbMInsertBlock::setColumns(Adesk::UInt16 n) {
  // The same bounds that array_count applies on reading, so a count accepted here reads back
  // unchanged.
  if (n < 1 || n > 32767) return Acad::eInvalidInput;
  set_group(impl()->data, Group::integer(70, n));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbMInsertBlock::setRows(Adesk::UInt16 n) {
  if (n < 1 || n > 32767) return Acad::eInvalidInput;
  set_group(impl()->data, Group::integer(71, n));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbMInsertBlock::setColumnSpacing(double d) {
  set_group(impl()->data, Group::real(44, d));
  return Acad::eOk;
}
Acad::ErrorStatus AcDbMInsertBlock::setRowSpacing(double d) {
  set_group(impl()->data, Group::real(45, d));
  return Acad::eOk;
}
AcGeMatrix3d AcDbMInsertBlock::cellTransform(Adesk::UInt16 row, Adesk::UInt16 column) const {
  // Rows and columns count from 0, so cell 0, 0 has the same transform as blockTransform(). Row 2
  // with a spacing of 5 is moved by 10. The indexes are not checked against rows() and columns().
  return block_transform(this, column * columnSpacing(), row * rowSpacing());
}

// ---- Proxies ----------------------------------------------------------------------------------
ACRX_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject)
ACRX_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity)
AcDbProxyObject::AcDbProxyObject() { impl()->setRare().proxy = std::make_unique<ProxyInfo>(); }
AcDbProxyEntity::AcDbProxyEntity() {
  impl()->setRare().proxy = std::make_unique<ProxyInfo>();
  // Drops the marker and layer the base constructor put in, so the proxy starts with no groups of
  // its own.
  impl()->data.clear();
}
// No check for null is needed, because every proxy constructor makes the ProxyInfo. The text
// belongs to it and lives no longer than it does.
const ACHAR* AcDbProxyObject::originalClassName() const { return impl()->rare().proxy->cls.cppName.c_str(); }
const ACHAR* AcDbProxyObject::originalDxfName() const { return impl()->rare().proxy->cls.dxfName.c_str(); }
const ACHAR* AcDbProxyObject::applicationDescription() const { return impl()->rare().proxy->cls.appName.c_str(); }
const ACHAR* AcDbProxyEntity::originalClassName() const { return impl()->rare().proxy->cls.cppName.c_str(); }
const ACHAR* AcDbProxyEntity::originalDxfName() const { return impl()->rare().proxy->cls.dxfName.c_str(); }
const ACHAR* AcDbProxyEntity::applicationDescription() const { return impl()->rare().proxy->cls.appName.c_str(); }
int AcDbProxyEntity::proxyFlags() const { return impl()->rare().proxy->cls.proxyFlags; }
// The class's data stays as filed: its geometry is the class's to move.
Acad::ErrorStatus AcDbProxyEntity::subTransformBy(const AcGeMatrix3d&) { return Acad::eOk; }

// ---- Class registration -----------------------------------------------------------------------
namespace {
// One row ties a class to its DXF name. The descriptor is reached through a function, so that it
// is asked for only after init has run.
struct Builtin {
  AcRxClass* (*desc)();
  void (*init)();
  const char16_t* dxf;
  AcRxObject* (*make)();
};
template <class T>
AcRxObject* make_builtin() {
  // Databases are not made through their class descriptor, and the constant condition keeps the
  // other branch from being compiled for them.
  if constexpr (std::is_same_v<T, AcDbDatabase>) return nullptr;
  else return new T;
}
#define B(C, DXF) {&C::desc, &C::rxInit, DXF, &make_builtin<C>}
// create_for_dxf takes the first row whose name fits. POLYLINE, VERTEX, INSERT and TABLE stand for
// several classes and are told apart there by their data before the table is searched. Rows
// without a name are never matched.
const Builtin kBuiltins[] = {
    B(AcDbObject, u""), B(AcDbEntity, u""), B(AcDbCurve, u""), B(AcDbLine, u"LINE"), B(AcDbCircle, u"CIRCLE"),
    B(AcDbArc, u"ARC"), B(AcDbPoint, u"POINT"), B(AcDbSpline, u"SPLINE"), B(AcDbText, u"TEXT"), B(AcDbFace, u"3DFACE"),
    B(AcDbSolid, u"SOLID"), B(AcDbTrace, u"TRACE"), B(AcDbPolyline, u"LWPOLYLINE"),
    B(AcDb2dPolyline, u"POLYLINE"), B(AcDb3dPolyline, u"POLYLINE"), B(AcDbPolyFaceMesh, u"POLYLINE"),
    B(AcDbPolygonMesh, u"POLYLINE"), B(AcDbVertex, u"VERTEX"), B(AcDb2dVertex, u"VERTEX"), B(AcDbSequenceEnd, u"SEQEND"),
    B(AcDbBlockReference, u"INSERT"), B(AcDbMInsertBlock, u"INSERT"), B(AcDbAttribute, u"ATTRIB"),
    B(AcDbAttributeDefinition, u"ATTDEF"), B(AcDb3dSolid, u"3DSOLID"), B(AcDbRegion, u"REGION"),
    B(AcDbHatch, u"HATCH"), B(AcDbSubDMesh, u"MESH"), B(AcDbViewport, u"VIEWPORT"),
    B(AcDbBlockBegin, u"BLOCK"), B(AcDbBlockEnd, u"ENDBLK"), B(AcDbProxyObject, u"ACAD_PROXY_OBJECT"),
    B(AcDbProxyEntity, u"ACAD_PROXY_ENTITY"), B(AcDbSymbolTable, u"TABLE"), B(AcDbSymbolTableRecord, u""),
    B(AcDbBlockTable, u"TABLE"), B(AcDbLayerTable, u"TABLE"), B(AcDbLinetypeTable, u"TABLE"),
    B(AcDbTextStyleTable, u"TABLE"), B(AcDbViewTable, u"TABLE"), B(AcDbUCSTable, u"TABLE"),
    B(AcDbViewportTable, u"TABLE"), B(AcDbRegAppTable, u"TABLE"), B(AcDbDimStyleTable, u"TABLE"),
    B(AcDbBlockTableRecord, u"BLOCK_RECORD"), B(AcDbLayerTableRecord, u"LAYER"),
    B(AcDbLinetypeTableRecord, u"LTYPE"), B(AcDbTextStyleTableRecord, u"STYLE"), B(AcDbViewTableRecord, u"VIEW"),
    B(AcDbUCSTableRecord, u"UCS"), B(AcDbViewportTableRecord, u"VPORT"), B(AcDbRegAppTableRecord, u"APPID"),
    B(AcDbDimStyleTableRecord, u"DIMSTYLE"), B(AcDbDictionary, u"DICTIONARY"), B(AcDbXrecord, u"XRECORD"),
    B(AcDbLayout, u"LAYOUT"), B(AcDbGroup, u"GROUP"),
    B(AcDbDatabase, u""),
};
#undef B
}  // namespace

void acdbInitClasses() {
  // Runs once, however often it is called. Every class has to be initialised before the hierarchy
  // is built from them, so that call stays behind the loop.
  static bool done = [] {
    for (const Builtin& b : kBuiltins) {
      b.init();
      b.desc()->m_dxfName = b.dxf;
      b.desc()->m_ctor = b.make;
    }
    acrxBuildClassHierarchy();
    return true;
  }();
  (void)done;
}

namespace {
// Registers the classes while static objects are being set up, so they are ready before ordinary
// code runs; a later acdbInitClasses() then does nothing.
struct InitAtLoad {
  InitAtLoad() { acdbInitClasses(); }
} g_initAtLoad;
}  // namespace

namespace ovacad {

// Compares descriptors for identity, so a class merely derived from a built-in one does not count.
bool is_builtin_class(const AcRxClass* cls) {
  for (const Builtin& b : kBuiltins)
    if (b.desc() == cls) return true;
  return false;
}

ClassRec class_record(const AcDbObject* obj) {
  ClassRec r;
  const ObjData* d = obj->impl();
  // A proxy answers with the record of the class it stands for, so that class's identity is kept
  // when the object is written.
  if (d->rare().proxy) return d->rare().proxy->cls;
  const AcRxClass* c = obj->isA();
  r.cppName = c->name();
  r.dxfName = u16(dxf_name_of(obj));
  r.appName = c->appName();
  r.proxyFlags = c->proxyFlags();
  r.isEntity = obj->isKindOf(AcDbEntity::desc());
  return r;
}

std::string dxf_name_of(const AcDbObject* obj) {
  const ObjData* d = obj->impl();
  // Three sources in order: the name kept with an object of unknown type, then the class a proxy
  // stands for, then the object's own class.
  if (!d->dxfName.empty()) return d->dxfName;
  if (d->rare().proxy) return u8(d->rare().proxy->cls.dxfName);
  return u8(obj->isA()->dxfName());
}

bool is_multi_insert(const Groups& data) {
  for (const Group& g : data)
    if (g.code == 100 && g.s() == "AcDbMInsertBlock") return true;
  // Missing counts mean 1, so an insert without 70 and 71 is a plain one unless its marker says
  // otherwise.
  return group_int(data, 70, 1) > 1 || group_int(data, 71, 1) > 1;
}

// Unlike dxf_name_of, this gives a proxy's generic type and not the name of the class it stands
// for.
std::string list_type_of(const AcDbObject* obj) {
  if (!obj->impl()->rare().proxy) return dxf_name_of(obj);
  return AcDbEntity::cast(obj) ? "ACAD_PROXY_ENTITY" : "ACAD_PROXY_OBJECT";
}

// The caller owns the new object. Its groups are only consulted to pick the class and are not
// stored in it here.
AcDbObject* create_for_dxf(std::string_view dxfName, const Groups& data, bool entity) {
  AcDbObject* o = nullptr;
  if (dxfName == "POLYLINE") {
    const int64_t flags = group_int(data, 70, 0);
    // The order of the tests decides when several bits are set. Flags of 9, closed and 3D, pass 64
    // and 16 and give a 3D polyline.
    if (flags & 64) o = new AcDbPolyFaceMesh;
    else if (flags & 16) o = new AcDbPolygonMesh;
    else if (flags & 8) o = new AcDb3dPolyline;
    else o = new AcDb2dPolyline;
  } else if (dxfName == "VERTEX") {
    // 32, 64 and 128 mark the vertices of 3D polylines, meshes and polyface meshes.
    if (group_int(data, 70, 0) & (32 | 64 | 128)) o = new AcDbVertex;
    else o = new AcDb2dVertex;
  } else if (dxfName == "INSERT") {
    o = is_multi_insert(data) ? new AcDbMInsertBlock : new AcDbBlockReference;
  } else if (dxfName == "TABLE") {
    // The table's name in group 2 decides which class is made; a name not among these gives the
    // general AcDbSymbolTable.
    const int t = table_index(group_string(data, 2));
    switch (t) {
      case kBlockRecord: o = new AcDbBlockTable; break;
      case kLayer: o = new AcDbLayerTable; break;
      case kLtype: o = new AcDbLinetypeTable; break;
      case kStyle: o = new AcDbTextStyleTable; break;
      case kView: o = new AcDbViewTable; break;
      case kUcs: o = new AcDbUCSTable; break;
      case kVport: o = new AcDbViewportTable; break;
      case kAppid: o = new AcDbRegAppTable; break;
      case kDimstyle: o = new AcDbDimStyleTable; break;
      default: o = new AcDbSymbolTable; break;
    }
  } else {
    // The built-in names are ASCII: compared unit by unit, without making text for every object.
    auto named = [&](const char16_t* dxf) {
      size_t i = 0;
      for (; i < dxfName.size() && dxf[i]; ++i)
        if (char16_t(uint8_t(dxfName[i])) != dxf[i]) return false;
      // Both texts must end together, or a name that merely begins like a built-in one would
      // match.
      return i == dxfName.size() && !dxf[i];
    };
    for (const Builtin& b : kBuiltins) {
      // The proxy rows are passed over, so those two names reach the branch for unknown types
      // below.
      if (!*b.dxf || !named(b.dxf) || b.desc() == AcDbProxyObject::desc() || b.desc() == AcDbProxyEntity::desc())
        continue;
      o = static_cast<AcDbObject*>(b.desc()->create());
      break;
    }
  }
  if (!o) {
    // A type this database keeps as it came: its groups are written back unchanged.
    o = entity ? new AcDbEntity : new AcDbObject;
    // The class cannot supply this name, so it is stored with the object, where dxf_name_of finds
    // it first.
    o->impl()->dxfName = std::string(dxfName);
  }
  o->impl()->builtin = true;
  return o;
}

}  // namespace ovacad

// ---- Overridable behaviour of the host's object and entity -----------------------------------
bool AcDbObject::subWorldDraw(AcGiWorldDraw*) { return true; }
void AcDbObject::subViewportDraw(AcGiViewportDraw*) {}
Acad::ErrorStatus AcDbObject::subErase(bool) { return Acad::eOk; }
Acad::ErrorStatus AcDbObject::audit(AcDbAuditInfo*) { return Acad::eOk; }
Acad::ErrorStatus AcDbObject::subGetClassID(CLSID*) const { return Acad::eNotApplicable; }
// The default makes no copy and says so by its status; clone is cleared so that no caller picks up
// an old pointer.
Acad::ErrorStatus AcDbObject::subDeepClone(AcDbObject*, AcDbObject*& clone, AcDbIdMapping&, bool) const {
  clone = nullptr;
  return Acad::eNotApplicable;
}
void AcDbEntity::saveAs(AcGiWorldDraw* mode, AcDb::SaveType) { subWorldDraw(mode); }
void AcDbEntity::subList() const { assertReadEnabled(); }
Acad::ErrorStatus AcDbEntity::subGetOsnapPoints(AcDb::OsnapMode, intptr_t, const AcGePoint3d&, const AcGePoint3d&,
                                                const AcGeMatrix3d&, AcGePoint3dArray&, AcDbIntArray&) const {
  return Acad::eNotApplicable;
}
Acad::ErrorStatus AcDbEntity::subTransformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }
// Access and the proxy's permission are checked here, ahead of the class's own subTransformBy,
// which therefore need not repeat them.
Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  if (proxy_refuses(this, AcDbProxyEntity::kTransformAllowed)) return Acad::eNotAllowedForThisProxy;
  return subTransformBy(xform);
}
Acad::ErrorStatus AcDbEntity::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbEntity::subGetGripPoints(AcGePoint3dArray&, AcDbIntArray&, AcDbIntArray&) const {
  return Acad::eNotApplicable;
}
Acad::ErrorStatus AcDbEntity::subMoveGripPointsAt(const AcDbIntArray&, const AcGeVector3d&) { return Acad::eNotApplicable; }
// Stretching falls back on the grips for the points as well as for the move below, so the indices
// mean the same in both. A class that overrides only the grip methods gets matching stretch
// behaviour.
Acad::ErrorStatus AcDbEntity::subGetStretchPoints(AcGePoint3dArray& points) const {
  AcDbIntArray modes, ids;
  return subGetGripPoints(points, modes, ids);
}
Acad::ErrorStatus AcDbEntity::subMoveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  return subMoveGripPointsAt(indices, offset);
}

// ---- Copies -----------------------------------------------------------------------------------
AcRxObject* AcDbObject::clone() const {
  const AcRxClass* cls = isA();
  AcRxObject* made = nullptr;
  {
    // The new object's groups are about to be read in, so constructors that heed the flag leave
    // out their defaults. The scope ends the flag straight after creation.
    MadeToBeFiledIn filedIn;
    made = cls ? cls->create() : nullptr;
  }
  auto* copy = AcDbObject::cast(made);
  if (!copy) {
    delete made;
    return nullptr;
  }
  copy->impl()->builtin = impl()->builtin;
  // An object of unknown type carries its DXF name here, which its class could not give back to
  // the copy.
  copy->impl()->dxfName = impl()->dxfName;
  std::string items;
  std::u16string message;
  // The copy is made by filing the original out to memory and reading that back into the new
  // object. If either half fails, the unfinished copy is deleted and null returned.
  if (dwg_out_object(this, items, AcDb::kCopyFiler) != Acad::eOk ||
      dwg_in_object(copy, items, database(), message, AcDb::kCopyFiler) != Acad::eOk) {
    delete copy;
    return nullptr;
  }
  // A copy is an object of its own: nobody watches it yet, and it owns no dictionary, no entries
  // and no sub-objects (those stay the original's).
  ObjData* d = copy->impl();
  d->reactors.clear();
  d->children.clear();
  d->entries.clear();
  d->entriesReplaced();
  // Tested first so that the rarely used data is only asked for in writable form when there is
  // something to clear.
  if (d->rare().xdict || d->rare().blockBegin || d->rare().blockEnd || d->rare().seqend) {
    ObjData::Rare& r = d->setRare();
    r.xdict = 0;
    r.blockBegin = r.blockEnd = r.seqend = nullptr;
  }
  return copy;
}

AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) : AcDbCircle() {
  // A normal without length falls back to world Z; any other is brought to length 1, so (0, 0, 2)
  // is stored as (0, 0, 1).
  const AcGeVector3d n = normal.length() == 0 ? AcGeVector3d(0, 0, 1) : normal.normal();
  // The centre is kept in the circle's own coordinate system, as the file keeps it.
  const AcGePoint3d c = AcGeMatrix3d::planeToWorld(n).inverse() * center;
  set_group(impl()->data, Group::point(10, c.x, c.y, c.z));
  set_group(impl()->data, Group::real(40, radius));
  set_group(impl()->data, Group::point(210, n.x, n.y, n.z));
}
