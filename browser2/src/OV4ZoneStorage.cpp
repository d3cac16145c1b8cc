// The five kinds of zone objects: their registration, fields, record in both drawing files, the
// reload offered when one is switched, the default zones and the lookups the managers share.
#include <browser2/OV4ZoneStorage.h>

#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4MessageBox.h>
#include <browser2/Utility.h>

#include "OV4RecordItems.h"

#include <acdocman.h>
#include <nkt/registry.h>
#include <win32/text.h>

#include <map>
#include <utility>

// Stores zones of five kinds as database objects, one named dictionary per kind in a drawing. One
// table joins a kind to its dictionary, class and factory, and the lookups, the default zones and
// the class removal work from it. A zone is found by the name it holds, not by its dictionary key,
// so a lookup opens the entries in turn. The current zone is kept in memory as a name per drawing
// and kind, and is looked up again when it is asked for. The classes must be registered before
// default zones can be added or zones read.
ACRX_DXF_DEFINE_MEMBERS(COV4LightingZoneStorage, AcDbObject, 29, 6, 1, OV4LIGHTINGZONESTORE,
                        _T("OV4_LightingZoneStorage|Product Desc: Orvista 4 lighting zone storage|Company: Halvek|WEB Address: www.halvek.com"))
ACRX_DXF_DEFINE_MEMBERS(COV4PlantZoneStorage, AcDbObject, 29, 6, 1, OV4PLANTZONESTORE,
                        _T("OV4_PlantZoneStorage|Product Desc: Orvista 4 plant zone storage|Company: Halvek|WEB Address: www.halvek.com"))
ACRX_DXF_DEFINE_MEMBERS(COV4RPCZoneStorage, AcDbObject, 29, 6, 1, OV4RPCZONESTORE,
                        _T("OV4_RpcZoneStorage|Product Desc: Orvista 4 RPC zone storage|Company: Halvek|WEB Address: www.halvek.com"))
ACRX_DXF_DEFINE_MEMBERS(COV4CameraZoneStorage, AcDbObject, 29, 6, 1, OV4CAMERAZONESTORE,
                        _T("OV4_CameraZoneStorage|Product Desc: Orvista 4 Camera zone storage|Company: Halvek|WEB Address: www.halvek.com"))
ACRX_DXF_DEFINE_MEMBERS(COV4ClippingPlaneZoneStorage, AcDbObject, 29, 6, 1, OV4CLIPPINGPLANEZONESTORE,
                        _T("OV4_CameraClippingPlaneStorage|Product Desc: Orvista 4 clipping plane zone storage|Company: Halvek|WEB Address: www.halvek.com"))

namespace {

using namespace ov4record;

// The record after the version: the name, the value where the kind has one, the on flag. Version
// 0 holds nothing more.
auto zone_items(bool hasValue) {
  // The same function serves the DWG and DXF readers and writers, so the order of items is set in
  // one place. hasValue is captured by copy because the lambda outlives this call.
  return [hasValue](RecordItems& io, OV4ZoneFields& z, int version) {
    if (version < 1) return true;
    // The && chain stops at the first item that fails, so later fields are not filed out of step.
    // A plant record runs name, value, flag; a camera record runs name, flag.
    bool ok = io.String(z.name);
    if (hasValue) ok = ok && io.Double(z.value);
    return ok && io.Boolean(z.on);
  };
}

// cls is a function, not a class pointer, because desc() gives null until rxInit has run and must
// be asked at the time of use.
struct KindInfo {
  OV4ZoneKind kind;
  const WCHAR* dictionary;
  AcRxClass* (*cls)();
  AcDbObject* (*make)(const WCHAR* name);
};

template <class Zone>
AcDbObject* make_zone(const WCHAR* name) {
  return new Zone(name);
}

// The rows must stay in the order of the OV4ZoneKind values, because info() indexes by number,
// without a range check, and does not compare the kind field. A swapped pair would send one kind's
// zones to the other's dictionary. The dictionary names are repeated where the classes are defined
// below and must agree with these.
const KindInfo kKinds[] = {
    {OV4ZoneKind::Lighting, u"OV4LIGHTINGZONESTORAGEDICT", &COV4LightingZoneStorage::desc,
     &make_zone<COV4LightingZoneStorage>},
    {OV4ZoneKind::Plant, u"OV4PLANTZONESTORAGEDICT", &COV4PlantZoneStorage::desc, &make_zone<COV4PlantZoneStorage>},
    {OV4ZoneKind::RPC, u"OV4RPCZONESTORAGEDICT", &COV4RPCZoneStorage::desc, &make_zone<COV4RPCZoneStorage>},
    {OV4ZoneKind::Camera, u"OV4CAMERAZONESTORAGEDICT", &COV4CameraZoneStorage::desc,
     &make_zone<COV4CameraZoneStorage>},
    {OV4ZoneKind::ClippingPlane, u"OV4CLIPPINGPLANEZONESTORAGEDICT", &COV4ClippingPlaneZoneStorage::desc,
     &make_zone<COV4ClippingPlaneZoneStorage>},
};

const KindInfo& info(OV4ZoneKind kind) { return kKinds[int(kind)]; }

// The zone name an object of any zone class keeps; null for another class.
const WCHAR* zone_name(AcDbObject* o) {
  // The pointer leads into the open object's own string, so callers use it before they close or
  // rename the zone.
  if (auto* z = COV4LightingZoneStorage::cast(o)) return z->GetName();
  if (auto* z = COV4PlantZoneStorage::cast(o)) return z->GetName();
  if (auto* z = COV4RPCZoneStorage::cast(o)) return z->GetName();
  if (auto* z = COV4CameraZoneStorage::cast(o)) return z->GetName();
  if (auto* z = COV4ClippingPlaneZoneStorage::cast(o)) return z->GetName();
  return nullptr;
}

AcApDocument* or_current(AcApDocument* doc) {
  return doc ? doc : (acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr);
}

// The current zone a kind's manager panel set, per drawing.
std::map<std::pair<AcApDocument*, int>, std::u16string>& current_zones() {
  // Built at first use. The document's address and the kind's number form the key, so two drawings
  // can have different current plant zones.
  static std::map<std::pair<AcApDocument*, int>, std::u16string> zones;
  return zones;
}

// Adds the kind's default zone to the current drawing's dictionary when it has no entry at all.
void add_main_zone(OV4ZoneKind kind) {
  CAcadDocLock lock;
  if (lock.Failed()) return;
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, info(kind).dictionary).GetDictionary(AcDb::kForWrite, true);
  if (!dict) return;
  // One entry of whatever sort is enough to hold back the default zone, so a repeated call adds
  // nothing, and neither does a kind whose class is not registered. A dictionary emptied later
  // gets the default zone at the next call.
  if (dict->numEntries() == 0 && info(kind).cls()) {
    AcDbObject* zone = info(kind).make(OV4DefaultZoneName().Wide());
    AcDbObjectId id;
    // The asterisk asks for an anonymous key made by the dictionary, which suits lookups that go
    // by the stored name. Once setAt succeeds the database owns the zone, which is still open and
    // has to be closed; if it fails the zone is still ours to delete.
    if (dict->setAt(u"*", zone, id) == Acad::eOk) zone->close();
    else delete zone;
  }
  dict->close();
}

}  // namespace

// ---- The five classes ---------------------------------------------------------------------------

#define OV4_DEFINE_ZONE_STORAGE(CLASS_NAME, HAS_VALUE, DICTIONARY)                                       \
  const bool CLASS_NAME::kHasValue = HAS_VALUE;                                                          \
  const WCHAR* const CLASS_NAME::kDictionary = DICTIONARY;                                               \
  Acad::ErrorStatus CLASS_NAME::dwgOutFields(AcDbDwgFiler* filer) const {                                \
    assertReadEnabled();                                                                                 \
    return dwg_out(this, filer, m_z, kVersion, zone_items(kHasValue));                                   \
  }                                                                                                      \
  Acad::ErrorStatus CLASS_NAME::dwgInFields(AcDbDwgFiler* filer) {                                       \
    assertWriteEnabled();                                                                                \
    return dwg_in(this, filer, m_z, kVersion, zone_items(kHasValue));                                    \
  }                                                                                                      \
  Acad::ErrorStatus CLASS_NAME::dxfOutFields(AcDbDxfFiler* filer) const {                                \
    return dxf_out(this, filer, u## #CLASS_NAME, m_z, kVersion, zone_items(kHasValue));                  \
  }                                                                                                      \
  Acad::ErrorStatus CLASS_NAME::dxfInFields(AcDbDxfFiler* filer) {                                       \
    return dxf_in(this, filer, u## #CLASS_NAME, m_z, kVersion, zone_items(kHasValue));                   \
  }                                                                                                      \
  const WCHAR* CLASS_NAME::GetName() const {                                                             \
    assertReadEnabled();                                                                                 \
    return m_z.name.c_str();                                                                             \
  }                                                                                                      \
  void CLASS_NAME::SetName(const WCHAR* name) {                                                          \
    assertWriteEnabled();                                                                                \
    m_z.name = name ? name : u"";                                                                        \
  }                                                                                                      \
  BOOL CLASS_NAME::IsOn() const {                                                                        \
    assertReadEnabled();                                                                                 \
    return m_z.on;                                                                                       \
  }                                                                                                      \
  void CLASS_NAME::SetOn(BOOL on) {                                                                      \
    assertWriteEnabled();                                                                                \
    if (m_z.on == on) return;                                                                            \
    m_z.on = on;                                                                                         \
    OfferModelReloadAfterZoneChange();                                                                   \
  }                                                                                                      \
  double CLASS_NAME::GetValue() const {                                                                  \
    assertReadEnabled();                                                                                 \
    return m_z.value;                                                                                    \
  }                                                                                                      \
  void CLASS_NAME::SetValue(double value) {                                                              \
    assertWriteEnabled();                                                                                \
    m_z.value = value;                                                                                   \
  }

// The second argument decides whether the value is filed: lighting and plant zones save it, while
// the other three can hold one in memory but do not write it. Changing it alters the record
// layout, so it needs a new version number and a reader for both layouts. SetOn returns early when
// the state is unchanged; a real switch opens the reload question while the zone is still open for
// write.
OV4_DEFINE_ZONE_STORAGE(COV4LightingZoneStorage, true, u"OV4LIGHTINGZONESTORAGEDICT")
OV4_DEFINE_ZONE_STORAGE(COV4PlantZoneStorage, true, u"OV4PLANTZONESTORAGEDICT")
OV4_DEFINE_ZONE_STORAGE(COV4RPCZoneStorage, false, u"OV4RPCZONESTORAGEDICT")
OV4_DEFINE_ZONE_STORAGE(COV4CameraZoneStorage, false, u"OV4CAMERAZONESTORAGEDICT")
OV4_DEFINE_ZONE_STORAGE(COV4ClippingPlaneZoneStorage, false, u"OV4CLIPPINGPLANEZONESTORAGEDICT")

// ---- Kinds, registration, lookups ---------------------------------------------------------------

const WCHAR* OV4ZoneDictionary(OV4ZoneKind kind) { return info(kind).dictionary; }
AcRxClass* OV4ZoneClass(OV4ZoneKind kind) { return info(kind).cls(); }

void OV4RegisterZoneStorageClasses() {
  // rxInit sets up the class itself; ObjectARX also needs acrxBuildClassHierarchy to run after it
  // before the classes are used.
  COV4LightingZoneStorage::rxInit();
  COV4PlantZoneStorage::rxInit();
  COV4RPCZoneStorage::rxInit();
  COV4CameraZoneStorage::rxInit();
  COV4ClippingPlaneZoneStorage::rxInit();
}

void OV4RemoveZoneStorageClasses() {
  for (const KindInfo& k : kKinds)
    if (AcRxClass* c = k.cls()) deleteAcRxClass(c);
}

CNKTString OV4DefaultZoneName() { return g_pOV4 ? CNKTString(g_pOV4->GetOV4String(345, false)) : CNKTString(); }

// Names come in the dictionary's own iteration order and repeats are kept. A drawing without the
// dictionary gives an empty list.
std::vector<std::u16string> OV4ZoneNames(AcApDocument* doc, OV4ZoneKind kind) {
  std::vector<std::u16string> names;
  AcDbDictionary* dict = CAcadDictionaryMgr(or_current(doc), info(kind).dictionary).GetDictionary(AcDb::kForRead, false);
  if (!dict) return names;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* o = nullptr;
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    // isA() asks for the exact class, so a foreign object in the dictionary is passed over. The
    // name is copied into the list before the zone closes.
    if (o->isA() == info(kind).cls())
      if (const WCHAR* name = zone_name(o)) names.emplace_back(name);
    o->close();
  }
  delete it;
  dict->close();
  return names;
}

// Returns the zone open in the mode asked for, and the caller must close it. A null name, a
// missing dictionary, an unknown name or a failed open gives null.
AcDbObject* OV4OpenZone(AcApDocument* doc, OV4ZoneKind kind, const WCHAR* name, AcDb::OpenMode mode) {
  if (!name) return nullptr;
  AcDbDictionary* dict = CAcadDictionaryMgr(or_current(doc), info(kind).dictionary).GetDictionary(AcDb::kForRead, false);
  if (!dict) return nullptr;
  AcDbObjectId found;
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done() && found.isNull(); it->next()) {
    AcDbObject* o = nullptr;
    if (it->getObject(o, AcDb::kForRead) != Acad::eOk) continue;
    const WCHAR* zone = o->isA() == info(kind).cls() ? zone_name(o) : nullptr;
    // The comparison ignores case, so asking for NORTH finds a zone named North. The first match
    // ends the loop, and just its id is kept.
    if (zone && lstrcmpiW(zone, name) == 0) found = it->objectId();
    o->close();
  }
  delete it;
  dict->close();
  AcDbObject* zone = nullptr;
  // The zone is reopened here, after the scan has closed it, because an object still open for read
  // cannot be opened for write.
  if (found.isNull() || acdbOpenAcDbObject(zone, found, mode) != Acad::eOk) return nullptr;
  return zone;
}

void OV4SetCurrentZoneName(AcApDocument* doc, OV4ZoneKind kind, const WCHAR* name) {
  const auto key = std::make_pair(or_current(doc), int(kind));
  // A null or empty name forgets the choice, and the getter then falls back to the default zone. A
  // given name is stored without checking that such a zone exists.
  if (!name || !*name) current_zones().erase(key);
  else current_zones()[key] = name;
}

CNKTString OV4GetCurrentZoneName(AcApDocument* doc, OV4ZoneKind kind) {
  doc = or_current(doc);
  const auto it = current_zones().find({doc, int(kind)});
  // The stored name must still open a zone. If the zone has been deleted or renamed, the default
  // name is returned, but the entry stays and counts again once a zone of that name exists.
  if (it != current_zones().end())
    if (AcDbObject* zone = OV4OpenZone(doc, kind, it->second.c_str(), AcDb::kForRead)) {
      CNKTString name(zone_name(zone));
      zone->close();
      return name;
    }
  return OV4DefaultZoneName();
}

// ---- The reload offer ---------------------------------------------------------------------------

void OfferModelReloadAfterZoneChange() {
  CNKTRegistry registry;
  DWORD show = 1;
  registry.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", show, 1);
  if (show == 0) return;
  auto text = [](int id) { return g_pOV4 ? CNKTString(g_pOV4->GetOV4String(id, false)) : CNKTString(); };
  COV4ResourceOverride resources(true);
  COV4MessageBox question;
  // Named locals keep the texts alive while the dialog runs, since it is handed bare pointers.
  const CNKTString message = text(335), check = text(16), ok = text(1), cancel = text(2);
  question.SetMessage(message.Wide());
  question.SetCheckBoxText(check.Wide());
  question.SetOKText(ok.Wide());
  question.SetCancelText(cancel.Wide());
  question.SetCheck(0);
  // OK hands the reload to the command handler instead of loading here, because SetOn calls this
  // with the zone still open for write. The trailing space acts as Enter and completes the
  // command.
  if (question.DoModal() == IDOK)
    if (COV4CommandHandler* handler = g_pOV4 ? g_pOV4->CommandHandler() : nullptr)
      handler->QueueCommand(u"_ov4_loadmodel ");
  // Saved after either answer: a ticked box writes 0, so later switches return at the check above
  // without asking, while an unticked one writes 1.
  registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowZoneChangedMessage", question.GetCheck() ? 0 : 1);
}

// ---- The application object's default zones -----------------------------------------------------

void COV4::AddMainLightingZone() { add_main_zone(OV4ZoneKind::Lighting); }
void COV4::AddMainPlantZone() { add_main_zone(OV4ZoneKind::Plant); }
void COV4::AddMainRPCZone() { add_main_zone(OV4ZoneKind::RPC); }
void COV4::AddMainCameraZone() { add_main_zone(OV4ZoneKind::Camera); }
void COV4::AddMainClippingPlaneZone() { add_main_zone(OV4ZoneKind::ClippingPlane); }
