// The property interface by codes: document properties of the current drawing and render
// properties of entities through their cached wrappers, and the library pairs of one entity.
#include <browser2/OV4API.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4ClippingPlane.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4LibraryObjectManager.h>
#include <browser2/OV4ObjectManagers.h>
#include <browser2/OV4ObjectZones.h>
#include <browser2/OV4PlantInstance.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <ov3objects/light.h>
#include <ov4acobjects/object_properties.h>
#include <ov4acobjects/plant_instance.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "rxmfcapi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Serves reads and writes of single properties, each named by a number and typed by the overload
// called. For an entity, the code picks a kind, SelectObject finds or loads that kind's wrapper
// and points one member at it, and a getter or setter for the kind works on that member without
// testing it, so selection must come first. A setter changes only the wrapper; WriteToObject then
// stores it in the entity. Document codes bypass the wrappers and go to the current drawing's
// document and view. S_FALSE marks a code that is known but does not apply in the present state.
constexpr long kOk = 0;      // S_OK
constexpr long kFalse = 1;   // S_FALSE
// The cast through int32_t keeps this negative whatever the width of long. Taken directly into a
// 64-bit long, 0x80004005 would be positive, and the tests for a result below zero further down
// would take failures for successes.
constexpr long kFail = long(int32_t(0x80004005));  // E_FAIL

// Object kinds of the codes.
constexpr int kObjectProperties = 1;
constexpr int kPlant = 2;
constexpr int kLight = 3;
constexpr int kContentObject = 4;
constexpr int kClippingPlane = 5;
// Codes 4130 to 4139 map to this kind, for which SelectObject answers 0, so an entity call with
// such a code ends in E_FAIL.
constexpr int kZone = 6;

// Light types and geometries the codes tell apart.
constexpr int kDiskSpot = 2;
// These constants are compared with the light's Type(). The bare numbers in the radius, length and
// width codes are values of Geometry(), a separate number, so a geometry of 5 does not mean
// kParallel.
constexpr int kParallel = 5;
constexpr int kDaylight = 7;
constexpr int kSkyDome = 20;
constexpr int kLuminaire = 999;

// The break-angle cosine stored for the "smooth at 45 degrees" mode.
constexpr double kBreakCosine = 0.707106781;

// Text buffers for the wrappers' string getters.
constexpr int kTextChars = 1024;

// Looks the document up afresh on each call, so a switch of drawing is followed at once. Null when
// the application object, its toolkit, the document manager or a current drawing is missing;
// callers must test for it.
COV4Doc* current_document() {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  return host && doc ? host->SpecificAcadDoc(doc) : nullptr;
}

// The view comes from the document manager, not from the toolkit as the document does, so one can
// be null while the other is there. Callers that need both test both.
COV4View* current_view() {
  COV4DocumentManager* manager = g_pOV4 ? g_pOV4->GetDocumentManager() : nullptr;
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  return manager && doc ? manager->GetViewForDocument(doc) : nullptr;
}

// Text handed out is allocated with acutNewString, so whoever receives it frees it with
// acutDelString, as read_pair_text does. A null source becomes an allocated empty string, not a
// null result.
WCHAR* new_text(const WCHAR* text) { return acutNewString(text ? text : u""); }

// The caller's buffer must hold OV4API_PAIR_CHARS characters. lstrcpynW counts the terminator in
// that limit, so longer text is cut to one character less. A null buffer means the caller does not
// want the text.
void copy_out(WCHAR* out, const WCHAR* text) {
  if (out) lstrcpynW(out, text ? text : u"", OV4API_PAIR_CHARS);
}

// The cache key: the entity's drawing and its handle, so that entities of two drawings with the
// same handle never share a wrapper.
std::u16string key_of(AcDbObjectId id) {
  // Even a 64-bit address is only 16 hexadecimal digits, which leaves room in 32 bytes for a
  // prefix, the colon and the terminator. The characters are plain ASCII, so widening them one by
  // one into the UTF-16 key is correct.
  char db[32];
  std::snprintf(db, sizeof db, "%p:", static_cast<void*>(id.database()));
  std::u16string key(db, db + std::char_traits<char>::length(db));
  key += LPCWSTR(GetHandleString(id));
  return key;
}

// The maps hold raw pointers and own the wrappers, so they must be deleted before the entries go.
// Entries that record a failed load are null, and deleting null does nothing.
template <class T>
void empty(std::unordered_map<std::u16string, T*>& cache) {
  for (auto& [key, wrapper] : cache) delete wrapper;
  cache.clear();
}
// A map of void* picks this overload over the template, because a non-template match is preferred.
// Deleting through void* is undefined, so here the entries are only dropped.
void empty(std::unordered_map<std::u16string, void*>& cache) { cache.clear(); }

// Looks the entity up in the kind's cache, or loads a new wrapper (made by make) and keeps it, or
// the failure. The load result, or 1/0 for a cached wrapper/failure.
template <class T, class Make, class Load>
int select(std::unordered_map<std::u16string, T*>& cache, const std::u16string& key, T*& current, Make make, Load load) {
  // A null entry is a remembered failure: the entity is not loaded again until the cache is
  // emptied, and the answer is 0. This spares a repeated load when many codes are asked of an
  // entity that is not of this kind.
  if (auto found = cache.find(key); found != cache.end()) {
    current = found->second;
    return current ? 1 : 0;
  }
  T* wrapper = make();
  const int result = wrapper ? load(wrapper) : 0;
  // Any result below 1 counts as failure, and the half-loaded wrapper is deleted at once. The
  // caller gets the load's own result this time, possibly negative, but 0 on later lookups, so
  // callers should test for less than 1 and not for a particular value.
  if (result < 1) {
    delete wrapper;
    wrapper = nullptr;
  }
  cache.emplace(key, wrapper);
  current = wrapper;
  return result;
}

// The current drawing's manager of an object kind rebuilds its tree at once.
void rebuild_tree(OV4ManagerKind kind) {
  // A drawing without a manager of this kind has no tree to rebuild, and the write that led here
  // still stands.
  if (COV4LibraryObjectManager* manager = OV4ObjectManagerFor(kind, acDocManagerPtr()->curDocument())) {
    manager->SetDirtyFlag(1, TRUE, FALSE);
    manager->UpdateObjectTree();
  }
}

// A flag code of the object-properties word: its bit, 0 for other codes.
int properties_flag(int code) {
  // A result of 0 tells the getter and setter that the code is no flag, and they go on to their
  // own switches. Bits 0x1 and 0x4 are left out on purpose of this table's users: code 3043
  // handles them together as one choice of three.
  switch (code) {
    case 3000: return 0x80;
    case 3001: return 0x20;
    case 3002: return 0x40;
    case 3003: return 0x100;
    case 3004: return 0x200;
    case 3005: return 0x400;
    case 3006: return 0x800;
    case 3007: return 0x2000;
    case 3008: return 0x2;
    case 3013: return 0x200000;
    default: return 0;
  }
}

// A raytrace flag the document codes show inverted (1 when the bit is clear): its bit, else 0.
int raytrace_flag(int code) {
  // As with the object flags, 0 means that the code is not in this table, and the caller continues
  // with its ordinary codes.
  switch (code) {
    case 1300: return 0x10;
    case 1308: return 0x20;
    case 1309: return 0x40;
    case 1311: return 0x400;
    case 1312: return 0x2000;
    default: return 0;
  }
}

// The zone name of an entity of one kind: S_OK with the name, E_FAIL without a zone.
long zone_name(COV4ObjectZones&& zones, AcDbObjectId id, WCHAR*& out) {
  // Without a zone, out keeps what it had. The text overload of GetObjectProperty has set it to
  // null by then, so its caller has nothing to free.
  WCHAR zone[kTextChars] = {};
  if (!zones.GetZone(id, zone)) return kFail;
  out = new_text(zone);
  return kOk;
}

}  // namespace

// 367 is the number of buckets each map starts with, chosen up front to save rehashing; it does
// not limit the number of entries.
COV4API::COV4API()
    : m_objectPropertiesCache(367), m_plantCache(367), m_lightCache(367), m_rpcCache(367), m_clippingPlaneCache(367),
      m_zoneCache(367) {
  // Registered with no particular document, so that changes in every drawing reach the handlers
  // below and no wrapper outlives the state it was loaded from.
  RegisterEventSink(nullptr);
}

// The maps would not delete the wrappers by themselves, so they are emptied here before the object
// goes.
COV4API::~COV4API() {
  HoseCache();
  UnregisterEventSink();
}

// Only a mark is set, and SelectObject empties the cache at the next selection. Emptying here
// could delete a wrapper in the middle of its own Store, since storing changes the database and
// may bring this very notice. The same holds for appended and deleted objects.
void COV4API::OnDatabaseChanged(const AcDbDatabase*, const AcDbObject*) { SetDirty(true); }
void COV4API::OnObjectAppended(const AcDbDatabase*, const AcDbObject*) { SetDirty(true); }
void COV4API::OnObjectDeleted(const AcDbDatabase*, const AcDbObject*, int) { SetDirty(true); }
// Nothing is dropped on activation; the cache is emptied when the drawing becomes the current one.
void COV4API::OnDocumentActivated(AcApDocument*) {}
// The wrappers belong to the drawing they were loaded from: a switch starts afresh.
void COV4API::OnDocumentBecameCurrent(AcApDocument*) { HoseCache(); }
// A changed selection empties the cache at once instead of marking it, which also clears the
// current wrapper. Code that holds one of the member pointers must not cause this notice and then
// go on using the pointer.
void COV4API::OnPickfirstModified() { HoseCache(); }

// The current pointers are aliases of map entries, so both must be cleared together or the
// pointers would dangle. The dirty mark is left alone: after a notice that empties the cache
// directly, a mark set earlier costs one more emptying at the next selection.
void COV4API::HoseCache() {
  empty(m_objectPropertiesCache);
  empty(m_plantCache);
  empty(m_lightCache);
  empty(m_rpcCache);
  empty(m_clippingPlaneCache);
  empty(m_zoneCache);
  m_pObjectProperties = nullptr;
  m_pPlant = nullptr;
  m_pLight = nullptr;
  m_pRPC = nullptr;
  m_pClippingPlane = nullptr;
  m_pZone = nullptr;
}

// Both ends of each range are included, and whatever falls outside them counts as an
// object-properties code. Thus 3215 is a plant code and 3100 an object-properties code. A number
// that nobody serves, such as 9999, also lands there and fails in that kind's switch.
int COV4API::GetPropertyType(int code) {
  if (code >= 3200 && code <= 3230) return kPlant;
  if (code >= 2000 && code <= 2200) return kLight;
  if (code >= 4000 && code <= 4099) return kContentObject;
  if (code >= 4100 && code <= 4119) return kClippingPlane;
  if (code >= 4130 && code <= 4139) return kZone;
  return kObjectProperties;
}

// On a result of 1 or more, the pointer for the given kind is set and the other kinds' pointers
// are null. WriteToObject relies on this, as it stores whatever is set. On any lower result all of
// them are null.
int COV4API::SelectObject(AcDbObjectId id, int kind) {
  if (IsDirty()) {
    // The mark is cleared before the new wrapper is loaded, so a change reported during the load
    // marks the cache again and is not lost.
    SetDirty(false);
    HoseCache();
  }
  m_pObjectProperties = nullptr;
  m_pPlant = nullptr;
  m_pLight = nullptr;
  m_pRPC = nullptr;
  m_pClippingPlane = nullptr;
  m_pZone = nullptr;
  m_idCurrent = id;
  // A null id still clears the previous selection, so a later write cannot store the wrapper of
  // the entity selected before.
  if (id.isNull()) return 0;
  const std::u16string key = key_of(id);
  // Only the object-properties wrapper can be made without a document. For the other kinds a
  // missing document makes the make step return null, and select keeps that as a failure under
  // this key until the cache is emptied.
  COV4Doc* doc = current_document();
  switch (kind) {
    case kObjectProperties:
      return select(m_objectPropertiesCache, key, m_pObjectProperties, [] { return new COv4AcObjectProperties; },
                    [&](COv4AcObjectProperties* w) { return w->Load(&id); });
    case kPlant:
      return select(m_plantCache, key, m_pPlant, [&] { return doc ? new COV4PlantInstance(doc) : nullptr; },
                    [&](COV4PlantInstance* w) {
                      // GetInfo runs only after a successful load and only once per wrapper; a
                      // plant found in the cache comes back without it.
                      const int loaded = w->Load(&id);
                      if (loaded >= 1) w->GetInfo();
                      return loaded;
                    });
    case kLight:
      return select(m_lightCache, key, m_pLight, [&] { return doc ? new COV4Light(doc) : nullptr; },
                    [&](COV4Light* w) { return w->Load(&id); });
    case kContentObject:
      return select(m_rpcCache, key, m_pRPC, [&] { return doc ? new COv4AcRpc(doc) : nullptr; },
                    [&](COv4AcRpc* w) { return w->Load(&id); });
    case kClippingPlane:
      return select(m_clippingPlaneCache, key, m_pClippingPlane, [&] { return doc ? new COV4ClippingPlane(doc) : nullptr; },
                    [&](COV4ClippingPlane* w) { return w->Load(&id); });
    default:
      // What a zone object would be is not settled: nothing is ever selected for it.
      return 0;
  }
}

// Stores the wrapper that SelectObject left current and returns its Store result, or 0 when the
// lock fails or nothing is selected. The id must be the one selected, because it is not compared
// with m_idCurrent: another id would receive this entity's values. The mode matters to plants
// only.
int COV4API::WriteToObject(AcDbObjectId id, int mode) {
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  ov4_switchtomodel();
  int result = 0;
  if (m_pObjectProperties) result = m_pObjectProperties->Store(&id);
  if (m_pPlant) {
    result = m_pPlant->Store(&id, mode);
    // The tree is rebuilt after the store, so that it is built with the entity already written.
    // Object properties are the one kind here with no tree to rebuild.
    rebuild_tree(OV4ManagerKind::Planting);
  }
  if (m_pLight) {
    result = m_pLight->Store(&id);
    rebuild_tree(OV4ManagerKind::Lighting);
  }
  if (m_pRPC) {
    result = m_pRPC->Store(&id);
    rebuild_tree(OV4ManagerKind::RPC);
  }
  if (m_pClippingPlane) {
    result = m_pClippingPlane->Store(&id);
    rebuild_tree(OV4ManagerKind::ClippingPlane);
  }
  return result;
}

// ---- Document properties --------------------------------------------------------------------

long COV4API::GetDocumentProperty(int code, int& out) {
  // Set before anything can fail, so that the caller never reads an uninitialised value after
  // E_FAIL.
  out = 0;
  COV4Doc* doc = current_document();
  if (!doc) return kFail;
  COV4View* view = current_view();
  if (view) view->GetCurrentRaytraceSettings();
  switch (code) {
    case 1001: {
      const int type = doc->ScaleType();
      // A scale type outside 0 to 4 is shown as 0, so a stored 7 reads as 0. The setter accepts
      // the same range.
      out = type >= 0 && type <= 4 ? type : 0;
      return kOk;
    }
    case 1010: out = doc->RenderMethod(); return kOk;
    case 1023: out = doc->Season(); return kOk;
    // The value is delivered even when the result is S_FALSE. A caller can show it greyed, since a
    // render method other than 1 makes no use of this code.
    case 1201: out = doc->Step(); return doc->RenderMethod() != 1 ? kFalse : kOk;
    default: break;
  }
  // The codes above need the document alone and work without a view, which is why this test comes
  // so late. The setters are stricter and require both from the start.
  if (!view) return kFail;
  // A set bit reads as 0: with flags 0x30, codes 1300 and 1308 give 0 and code 1309 gives 1. Code
  // 1311 applies with render method 1, code 1312 applies in every case, and the other three apply
  // from quality level 3 up.
  if (const int bit = raytrace_flag(code)) {
    out = (view->RaytraceFlags() & bit) ? 0 : 1;
    if (code == 1311) return doc->RenderMethod() != 1 ? kFalse : kOk;
    if (code == 1312) return kOk;
    return view->QualityLevel() < 3 ? kFalse : kOk;
  }
  int width = 0, height = 0;
  switch (code) {
    case 1301: view->Resolution(width, height); out = width; return kOk;
    case 1302: view->Resolution(width, height); out = height; return kOk;
    case 1304: out = view->MaxReflectionBounces(); return kOk;
    case 1305: out = view->MaxRefractionBounces(); return kOk;
    case 1306: out = view->Projection(); return kOk;
    case 1310: out = view->DepthOfField(); return view->QualityLevel() < 3 ? kFalse : kOk;
    case 1313: out = view->RefractionSamples(); return kOk;
    case 1315: out = view->ReflectionSamples(); return kOk;
    case 1325: out = view->QualityLevel(); return kOk;
    default: return kFail;
  }
}

long COV4API::GetDocumentProperty(int code, double& out) {
  out = 0.0;
  COV4Doc* doc = current_document();
  if (!doc) return kFail;
  COV4View* view = current_view();
  if (view) view->GetCurrentRaytraceSettings();
  switch (code) {
    case 1002: out = doc->ScaleMultiplier(); return kOk;
    case 1020: out = doc->FloorElevation(); return kOk;
    // Heights are kept in metres and shown in drawing units.
    case 1021: out = doc->LightInsertHeight() / doc->OV4Scale(); return kOk;
    case 1022: out = doc->ViewSetupHeight() / doc->OV4Scale(); return kOk;
    // Rounded to single precision, the same precision in which the setter passes the value on.
    case 1206: out = float(doc->ColorBleed()); return doc->RenderMethod() != 1 ? kFalse : kOk;
    default: break;
  }
  if (!view) return kFail;
  switch (code) {
    case 1314: out = view->RefractionJitter(); return kOk;
    case 1316: out = view->ReflectionJitter(); return kOk;
    case 1320: out = view->Jitter(); return kOk;
    case 1326: out = view->FStop(); return view->QualityLevel() < 3 ? kFalse : kOk;
    case 1327: out = view->FocalDistance(); return view->QualityLevel() < 3 ? kFalse : kOk;
    default: return kFail;
  }
}

// No document code is served as text, so the result is E_FAIL and out is null, with nothing to
// free.
long COV4API::GetDocumentProperty(int, WCHAR*& out) {
  out = nullptr;
  return kFail;
}

namespace {

// The settings written: the view saves them and the sinks hear of both kinds of change.
void settings_changed(COV4View* view) {
  // Saved before the sinks are told, so that a sink which reads the saved settings in its handler
  // finds the new ones. Both notices go out whichever code was changed.
  view->SaveCurrentRaytraceSettings();
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr) {
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    sinks->OnRaytraceSettingsChanged(doc);
    sinks->OnEnvironmentSettingsChanged(doc);
  }
}

// A new scale changes every size the renderer has of a loaded model: the user confirms it.
bool scale_change_confirmed(COV4View* view) {
  // With no model loaded there are no sizes to invalidate, and the user is not asked.
  if (!view->m_modelLoaded) return true;
  CWnd* frame = acedGetAcadFrame();
  // g_pOV4 needs no test here, because current_view gives a view only when the application object
  // exists.
  return g_pOV4->MessageBoxW(frame ? frame->m_hWnd : nullptr, 54, 14, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

long COV4API::SetDocumentProperty(int code, int value) {
  COV4Doc* doc = current_document();
  COV4View* view = current_view();
  if (!doc || !view) return kFail;
  view->GetCurrentRaytraceSettings();
  int width = 0, height = 0;
  if (const int bit = raytrace_flag(code)) {
    view->SetRaytraceFlagBits(bit, value);
  } else {
    switch (code) {
      case 1001:
        // A refusal or a value outside 0 to 4 leaves the scale as it was, and the call still ends
        // in S_OK. UpdateScale must follow SetScaleType, so that what depends on the scale is
        // brought into line with the new type.
        if (scale_change_confirmed(view) && value >= 0 && value <= 4) {
          doc->SetScaleType(value);
          doc->UpdateScale();
        }
        break;
      case 1010: doc->SetRenderMethod(value); break;
      case 1023: doc->SetSeason(value); break;
      case 1201: doc->SetStep(value); break;
      // Width and height can only be set together, so the other one is read first and passed back.
      // At 800 by 600, code 1301 with 1024 gives 1024 by 600.
      case 1301: view->Resolution(width, height); view->SetResolution(value, height); break;
      case 1302: view->Resolution(width, height); view->SetResolution(width, value); break;
      case 1304: view->SetMaxReflectionBounces(value); break;
      case 1305: view->SetMaxRefractionBounces(value); break;
      case 1306: view->SetProjection(value); break;
      case 1310: view->SetDepthOfField(value); break;
      case 1313: view->SetRefractionSamples(value); break;
      case 1315: view->SetReflectionSamples(value); break;
      case 1325: view->SetQualityLevel(value); break;
      // An unknown code leaves before settings_changed, so nothing is saved and no sink is
      // disturbed.
      default: return kFail;
    }
  }
  settings_changed(view);
  return kOk;
}

long COV4API::SetDocumentProperty(int code, double value) {
  COV4Doc* doc = current_document();
  COV4View* view = current_view();
  if (!doc || !view) return kFail;
  view->GetCurrentRaytraceSettings();
  switch (code) {
    case 1002:
      if (scale_change_confirmed(view)) {
        doc->SetScaleMultiplier(value);
        doc->UpdateScale();
      }
      break;
    case 1020: doc->SetFloorElevation(value); break;
    // The reverse of the division in the getter: with a scale of 0.5, an entry of 6.0 drawing
    // units is kept as 3.0 metres and read back as 3.0 / 0.5 = 6.0.
    case 1021: doc->SetLightInsertHeight(value * doc->OV4Scale()); break;
    case 1022: doc->GetViewSetupHeight(value * doc->OV4Scale()); break;
    case 1206: doc->SetColorBleed(float(value)); break;
    case 1314: view->SetRefractionJitter(float(value)); break;
    case 1316: view->SetReflectionJitter(float(value)); break;
    case 1320: view->SetJitter(float(value)); break;
    case 1326: view->SetFStop(float(value)); break;
    case 1327: view->SetFocalDistance(value); break;
    default: return kFail;
  }
  settings_changed(view);
  return kOk;
}

long COV4API::SetDocumentProperty(int, const WCHAR*) {
  if (COV4View* view = current_document() ? current_view() : nullptr) {
    view->GetCurrentRaytraceSettings();
    settings_changed(view);
  }
  return kFail;
}

// ---- Lights -----------------------------------------------------------------------------------

long COV4API::GetLightProperty(int code, int& out) {
  COV4Light& l = *m_pLight;
  const int type = l.Type();
  COV4SkyDome* dome = l.SkyDome();
  // For a light of another type, the dome codes still give a number, 0 if it has no dome object,
  // but the result tells the caller that it does not apply.
  const long domeOnly = type != kSkyDome ? kFalse : kOk;
  switch (code) {
    case 2000: out = type; return kOk;
    case 2002: out = l.On(); return kOk;
    case 2003: out = l.Visibility(); return type == kSkyDome ? kFalse : kOk;
    case 2010: out = l.BrightnessType(); return type == kSkyDome ? kFalse : kOk;
    case 2012: out = l.LampType(); return type == kSkyDome ? kFalse : kOk;
    case 2031: out = l.ShadowSamples(); return kOk;
    case 2070: out = l.Distribution(); return kOk;
    case 2040: out = dome ? dome->Horz() : 0; return domeOnly;
    case 2041: out = dome ? dome->Vert() : 0; return domeOnly;
    case 2042: out = dome ? dome->UpHorz() : 0; return domeOnly;
    case 2043: out = dome ? dome->UpVert() : 0; return domeOnly;
    case 2045: out = dome ? dome->UseBitmap() : 0; return domeOnly;
    default: return kFail;
  }
}

long COV4API::GetLightProperty(int code, double& out) {
  COV4Light& l = *m_pLight;
  const int type = l.Type();
  const int geometry = l.Geometry();
  COV4SkyDome* dome = l.SkyDome();
  // The sample area matters only while a sky dome takes its light from an image, so code 2046
  // needs all three conditions.
  const bool bitmap = type == kSkyDome && dome && dome->UseBitmap();
  switch (code) {
    case 2004:
      // Geometries 1, 3 and 6 have a radius; 2, 3 and 5 have length and width; 3 has them all. For
      // the rest, out keeps the 0.0 set by GetObjectProperty, unlike most codes here, which
      // deliver their value along with S_FALSE.
      if (geometry != 1 && geometry != 3 && geometry != 6) return kFalse;
      out = l.Radius();
      return kOk;
    case 2005:
      if (geometry != 2 && geometry != 3 && geometry != 5) return kFalse;
      out = l.Length();
      return kOk;
    case 2006:
      if (geometry != 2 && geometry != 3 && geometry != 5) return kFalse;
      out = l.Width();
      return kOk;
    // The output can be read in all three units, but only the one matching the brightness type
    // gives S_OK: type 1 for watts, 2 for lumens and 3 for maximum candelas.
    case 2011: out = l.OutputInLumens(); return l.BrightnessType() != 2 ? kFalse : kOk;
    case 2013: out = l.OutputInMaxCandelas(); return l.BrightnessType() != 3 ? kFalse : kOk;
    case 2014: out = l.OutputInWatts(1); return l.BrightnessType() != 1 ? kFalse : kOk;
    case 2015: out = l.Dimmer(); return type != kParallel && type != kLuminaire ? kFalse : kOk;
    case 2016: out = l.Luminance(); return type == kSkyDome ? kFalse : kOk;
    case 2030: out = l.LampColor(); return kOk;
    case 2032: out = l.ShadowJitter(); return kOk;
    case 2033: out = l.ParallelLightShadowSoftness(); return type != kParallel && type != kSkyDome ? kFalse : kOk;
    case 2046: out = dome ? dome->SampleArea() : 0.0; return bitmap ? kOk : kFalse;
    case 2047: out = dome ? dome->DownOutput() : 0.0; return type != kSkyDome ? kFalse : kOk;
    case 2048: out = dome ? dome->UpOutput() : 0.0; return type != kSkyDome ? kFalse : kOk;
    case 2071: out = l.BeamAngle(); return type != kDiskSpot ? kFalse : kOk;
    case 2072: out = l.FieldAngle(); return type != kDiskSpot ? kFalse : kOk;
    case 2080: out = l.Obstructed(); return type != kDaylight ? kFalse : kOk;
    case 2095: out = l.FalloffExponent(); return kOk;
    case 2096: out = l.ShadowDarkness(); return kOk;
    default: return kFail;
  }
}

long COV4API::GetLightProperty(int code, WCHAR*& out) {
  COV4Light& l = *m_pLight;
  const int type = l.Type();
  WCHAR text[kTextChars] = {};
  switch (code) {
    case 2001: l.Name(text); out = new_text(text); return kOk;
    // The image file is fetched for a sky dome only. Other lights give S_FALSE with an allocated
    // empty string, which the caller must still free.
    case 2044: {
      CNKTString file;
      if (type == kSkyDome) l.SkyImageMapFilename(file);
      out = new_text(file.Wide());
      COV4SkyDome* dome = l.SkyDome();
      return type == kSkyDome && dome && dome->UseBitmap() ? kOk : kFalse;
    }
    case 2100: l.LuminaireLib(text); out = new_text(text); return type != kLuminaire ? kFalse : kOk;
    case 2101: l.LuminaireName(text); out = new_text(text); return type != kLuminaire ? kFalse : kOk;
    // This function receives no id, so it uses the one SelectObject has just recorded.
    case 2102: return zone_name(COV4LightingZones(), m_idCurrent, out);
    default: return kFail;
  }
}

long COV4API::SetLightProperty(int code, int value) {
  COV4Light& l = *m_pLight;
  // The dome codes change a sky dome only: any other light stays as it is.
  if (code >= 2040 && code <= 2045) {
    // E_FAIL here matters beyond the return value: SetObjectProperty then writes nothing back, so
    // a light that is no sky dome is not stored for nothing.
    COV4SkyDome* dome = l.Type() == kSkyDome ? l.SkyDome() : nullptr;
    if (!dome) return kFail;
    switch (code) {
      case 2040: dome->SetHorz(value); return kOk;
      case 2041: dome->SetVert(value); return kOk;
      case 2042: dome->SetUpHorz(value); return kOk;
      case 2043: dome->SetUpVert(value); return kOk;
      case 2045: dome->SetUseBitmap(value); return kOk;
      default: return kFail;
    }
  }
  switch (code) {
    case 2000: l.SetType(value); return kOk;
    case 2002: l.SetOn(value); return kOk;
    case 2003: l.SetVisibility(value); return kOk;
    case 2010: l.SetBrightnessType(value); return kOk;
    case 2012: l.SetLampType(value); return kOk;
    case 2031: l.SetShadowSamples(value); return kOk;
    case 2070: l.SetDistribution(value); return kOk;
    default: return kFail;
  }
}

long COV4API::SetLightProperty(int code, double value) {
  COV4Light& l = *m_pLight;
  // Most light values are kept in single precision, so a value read back may differ slightly from
  // the one set. Radius, length and width are passed on as doubles.
  const float f = float(value);
  if (code >= 2046 && code <= 2048) {
    COV4SkyDome* dome = l.Type() == kSkyDome ? l.SkyDome() : nullptr;
    if (!dome) return kFail;
    if (code == 2046) dome->SetSampleArea(f);
    else if (code == 2047) dome->SetDownOutput(f);
    else dome->SetUpOutput(f);
    return kOk;
  }
  switch (code) {
    case 2004: l.SetRadius(value); return kOk;
    case 2005: l.SetLength(value); return kOk;
    case 2006: l.SetWidth(value); return kOk;
    case 2011: l.SetOutputInLumens(f); return kOk;
    case 2013: l.SetOutputInMaxCandelas(f); return kOk;
    // The second argument matches the one in the getter, so that reading and writing concern the
    // same figure.
    case 2014: l.SetOutputInWatts(f, 1); return kOk;
    case 2015: l.SetDimmer(f); return kOk;
    case 2016: l.SetLuminance(f); return kOk;
    case 2030: l.SetLampColor(f); return kOk;
    case 2032: l.SetShadowJitter(f); return kOk;
    case 2033: l.SetParallelLightShadowSoftness(f); return kOk;
    case 2071: l.SetBeamAngle(f); return kOk;
    case 2072: l.SetFieldAngle(f); return kOk;
    case 2080: return kOk;  // the obstruction is the daylight's own measure; it is shown, not set
    case 2095: l.SetFalloffExponent(f); return kOk;
    case 2096: l.SetShadowDarkness(f); return kOk;
    default: return kFail;
  }
}

long COV4API::SetLightProperty(int code, const WCHAR* value) {
  COV4Light& l = *m_pLight;
  // A null text clears the property. The text overload of SetObjectProperty passes its raw
  // argument to this function and leaves the replacement to this line.
  const WCHAR* text = value ? value : u"";
  switch (code) {
    case 2001: l.SetName(text); return kOk;
    case 2044: {
      if (l.Type() != kSkyDome || !l.SkyDome()) return kFail;
      l.SetSkyImageMapFilename(CNKTString(text));
      return kOk;
    }
    case 2100: l.SetLuminaireLib(text); return kOk;
    case 2101: l.SetLuminaireName(text); return kOk;
    default: return kFail;
  }
}

// ---- Object properties ------------------------------------------------------------------------

long COV4API::GetPropertiesProperty(int code, int& out) {
  COv4AcObjectProperties& p = *m_pObjectProperties;
  const int flags = p.Flags();
  if (const int bit = properties_flag(code)) {
    out = (flags & bit) ? 1 : 0;
    // Bit 0x2 has a meaning only together with bit 0x1. With flags 0x2 alone, code 3008 gives 1
    // and S_FALSE.
    return code == 3008 && !(flags & 0x1) ? kFalse : kOk;
  }
  switch (code) {
    case 3009: out = p.RadiosityMeshLevel(); return kOk;
    case 3010: out = p.MaterialAssignmentType(); return kOk;
    case 3022: {
      const double stored = p.BreakAngle();
      // The break angle is kept as a cosine, and its two extremes serve as modes: -1.0 is mode 0,
      // 1.0 is mode 1 and anything between is mode 2. Exact comparison works because the setter
      // stores these very values.
      out = stored == -1.0 ? 0 : stored == 1.0 ? 1 : 2;
      return kOk;
    }
    case 3028: out = p.CircleResolution(); return out == -1 ? kFalse : kOk;
    // A circle resolution of -1 stands for none set. Code 3029 shows this as a switch, while code
    // 3028 gives the number itself.
    case 3029: out = p.CircleResolution() != -1 ? 1 : 0; return kOk;
    case 3040: out = p.SelfLuminanceType(); return kOk;
    // Bit 0x1 wins if both bits are set, so flags 0x5 read as 1. The setter never leaves both set.
    case 3043: out = (flags & 0x1) ? 1 : (flags & 0x4) ? 2 : 0; return kOk;
    case 3050: out = p.MappingType(); return kOk;
    default: return kFail;
  }
}

long COV4API::GetPropertiesProperty(int code, double& out) {
  COv4AcObjectProperties& p = *m_pObjectProperties;
  double offset[3] = {};
  float scale[3] = {};
  const long mapped = p.MappingType() == 0 ? kFalse : kOk;
  switch (code) {
    case 3021: {
      const double stored = p.BreakAngle();
      // The clamp keeps acos from returning NaN when a stored cosine lies slightly outside its
      // range. The result is in radians: 0.707106781 gives about 0.7854, which is 45 degrees. The
      // extremes give pi and 0 with S_FALSE, as they are modes and not angles.
      out = std::acos(std::clamp(stored, -1.0, 1.0));
      return stored == -1.0 || stored == 1.0 ? kFalse : kOk;
    }
    case 3041: out = p.SelfLuminance(); return p.SelfLuminanceType() == 0 ? kFalse : kOk;
    case 3052:
    case 3053:
    // The three codes are consecutive, so the difference is the axis index: 3052 gives 0 and 3054
    // gives 2. The scale codes from 3056 work alike. Keep them consecutive, or the index leaves
    // the array.
    case 3054: p.MappingOffset(offset); out = offset[code - 3052]; return mapped;
    case 3056:
    case 3057:
    case 3058: p.MappingScale(scale); out = scale[code - 3056]; return mapped;
    case 3059: out = p.MappingRotation(); return mapped;
    default: return kFail;
  }
}

long COV4API::SetPropertiesProperty(int code, int value) {
  COv4AcObjectProperties& p = *m_pObjectProperties;
  const int flags = p.Flags();
  if (const int bit = properties_flag(code)) {
    // The whole word is written back with one bit changed: flags 0x2A0 with code 3001 and value 0
    // become 0x280.
    p.SetFlags(value ? flags | bit : flags & ~bit);
    return kOk;
  }
  switch (code) {
    case 3009: p.SetRadiosityMeshLevel(value); return kOk;
    case 3010: p.SetMaterialAssignmentType(value); return kOk;
    // Other values than 0, 1 and 2 change nothing but are still answered with S_OK.
    case 3022:
      if (value == 0) p.SetBreakAngle(-1.0);
      else if (value == 1) p.SetBreakAngle(1.0);
      else if (value == 2) p.SetBreakAngle(kBreakCosine);
      return kOk;
    case 3028: p.SetCircleResolution(value); return kOk;
    // Switching on always stores 16, also over a resolution already there: 32 becomes 16. A caller
    // that wants another number sets code 3028 afterwards.
    case 3029: p.SetCircleResolution(value ? 16 : -1); return kOk;
    case 3040: p.SetSelfLuminanceType(value); return kOk;
    case 3043: {
      // Both bits are cleared first, so that the choices exclude each other: flags 0x85 with value
      // 2 become 0x80 and then 0x84. Any value besides 1 and 2 leaves both clear.
      int three = flags & ~(0x1 | 0x4);
      if (value == 1) three |= 0x1;
      else if (value == 2) three |= 0x4;
      p.SetFlags(three);
      return kOk;
    }
    case 3050: p.SetMappingType(value); return kOk;
    default: return kFail;
  }
}

long COV4API::SetPropertiesProperty(int code, double value) {
  COv4AcObjectProperties& p = *m_pObjectProperties;
  double offset[3] = {};
  float scale[3] = {};
  switch (code) {
    // The angle is in radians. An angle of 0 has the cosine 1.0 and therefore reads back through
    // code 3022 as mode 1, not mode 2.
    case 3021: p.SetBreakAngle(std::cos(value)); return kOk;
    case 3041: p.SetSelfLuminance(float(value)); return kOk;
    case 3052:
    case 3053:
    case 3054:
      // The three axes are stored together, so the present ones are read first; otherwise setting
      // one axis would zero the other two.
      p.MappingOffset(offset);
      offset[code - 3052] = value;
      p.SetMappingOffset(offset);
      return kOk;
    case 3056:
    case 3057:
    case 3058:
      p.MappingScale(scale);
      scale[code - 3056] = float(value);
      p.SetMappingScale(scale);
      return kOk;
    case 3059: p.SetMappingRotation(float(value)); return kOk;
    default: return kFail;
  }
}

// ---- Plants -----------------------------------------------------------------------------------

long COV4API::GetPlantProperty(int code, int& out) {
  COV4PlantInstance& p = *m_pPlant;
  const int flags = p.Flags();
  switch (code) {
    // Bit 0x10 decides whether the plant's own season counts. When it is set, this code gives S_OK
    // and code 3222 reads 0; when it is clear, the season is still shown, but with S_FALSE, and
    // code 3222 reads 1.
    case 3211: out = p.Season(); return (flags & 0x10) ? kOk : kFalse;
    case 3212: out = p.Seed(); return kOk;
    case 3220: out = (flags & 0x1) ? 0 : 1; return kOk;
    case 3221: out = p.LOD(); return kOk;
    case 3222: out = (flags & 0x10) ? 0 : 1; return kOk;
    default: return kFail;
  }
}

long COV4API::GetPlantProperty(int code, double& out) {
  COV4PlantInstance& p = *m_pPlant;
  switch (code) {
    case 3210: out = p.Diameter(); return kOk;
    case 3213: out = p.Prune(); return kOk;
    case 3214: out = p.FoliageDensity(); return kOk;
    case 3215: out = p.ApproximateHeight(); return kOk;
    default: return kFail;
  }
}

long COV4API::SetPlantProperty(int code, int value) {
  COV4PlantInstance& p = *m_pPlant;
  switch (code) {
    case 3211: p.SetSeason(value); return kOk;
    case 3212: p.SetSeed(value); return kOk;
    case 3220: p.SetFlagBits(0x1, value); return kOk;
    case 3221: p.SetLOD(value); return kOk;
    case 3222: p.SetFlagBits(0x10, value); return kOk;
    default: return kFail;
  }
}

long COV4API::SetPlantProperty(int code, double value) {
  COV4PlantInstance& p = *m_pPlant;
  switch (code) {
    case 3210: p.SetDiameter(value); return kOk;
    case 3213: p.SetPrune(value); return kOk;
    case 3214: p.SetFoliageDensity(float(value)); return kOk;
    case 3215: p.SetApproximateHeight(value); return kOk;
    default: return kFail;
  }
}

// ---- Object properties by kind ------------------------------------------------------------------

long COV4API::GetObjectProperty(AcDbObjectId id, int code, int& out) {
  out = 0;
  const int kind = GetPropertyType(code);
  // Past this test the pointer for this kind is set, which the functions called below need. A code
  // sent to the overload of the wrong type passes it too and then fails in that overload's switch.
  if (SelectObject(id, kind) < 1) return kFail;
  switch (kind) {
    case kObjectProperties: return GetPropertiesProperty(code, out);
    case kPlant: return GetPlantProperty(code, out);
    case kLight: return GetLightProperty(code, out);
    case kClippingPlane:
      if (code != 4101) return kFail;
      out = m_pClippingPlane->On();
      return kOk;
    default: return kFail;
  }
}

long COV4API::GetObjectProperty(AcDbObjectId id, int code, double& out) {
  out = 0.0;
  const int kind = GetPropertyType(code);
  if (SelectObject(id, kind) < 1) return kFail;
  switch (kind) {
    case kObjectProperties: return GetPropertiesProperty(code, out);
    case kPlant: return GetPlantProperty(code, out);
    case kLight: return GetLightProperty(code, out);
    case kContentObject:
      if (code == 4000) out = m_pRPC->Width();
      else if (code == 4001) out = m_pRPC->Height();
      else return kFail;
      return kOk;
    default: return kFail;
  }
}

// On S_OK and S_FALSE alike, out is a new string that the caller frees with acutDelString. On
// E_FAIL it is null.
long COV4API::GetObjectProperty(AcDbObjectId id, int code, WCHAR*& out) {
  out = nullptr;
  const int kind = GetPropertyType(code);
  if (SelectObject(id, kind) < 1) return kFail;
  WCHAR text[kTextChars] = {};
  switch (kind) {
    case kObjectProperties:
      switch (code) {
        case 3011: m_pObjectProperties->MaterialLibrary(text); out = new_text(text); return kOk;
        case 3012: m_pObjectProperties->MaterialName(text); out = new_text(text); return kOk;
        case 3060:
        case 5006: out = new_text(u""); return kOk;
        // Applies only while exactly one object is selected in the editor; the text is empty in
        // either case.
        case 5007: out = new_text(u""); return g_pOV4 && g_pOV4->GetPickFirstSetCount() == 1 ? kOk : kFalse;
        default: return kFail;
      }
    case kPlant:
      switch (code) {
        case 3201: out = new_text(m_pPlant->Name()); return kOk;
        case 3202: out = new_text(m_pPlant->Library()); return kOk;
        case 3203: out = new_text(m_pPlant->InstanceName()); return kOk;
        case 3216: return zone_name(COV4PlantZones(), id, out);
        default: return kFail;
      }
    case kLight: return GetLightProperty(code, out);
    case kContentObject:
      if (code == 4002) {
        out = new_text(m_pRPC->FileName());
        return kOk;
      }
      return code == 4006 ? zone_name(COV4RPCZones(), id, out) : kFail;
    case kClippingPlane:
      if (code == 4100) {
        m_pClippingPlane->Name(text, kTextChars);
        out = new_text(text);
        return kOk;
      }
      return code == 4102 ? zone_name(COV4ClippingPlaneZones(), id, out) : kFail;
    default: return kFail;
  }
}

long COV4API::SetObjectProperty(AcDbObjectId id, int code, int value) {
  // Held until the function returns, so the drawing cannot be changed by others between loading
  // the wrapper and storing it. WriteToObject takes a lock of its own inside this one.
  CAcadDocLock lock;
  if (lock.Failed()) return kFail;
  const int kind = GetPropertyType(code);
  if (SelectObject(id, kind) < 1) return kFail;
  long result = kFail;
  switch (kind) {
    case kObjectProperties: result = SetPropertiesProperty(code, value); break;
    case kPlant: result = SetPlantProperty(code, value); break;
    case kLight: result = SetLightProperty(code, value); break;
    case kClippingPlane:
      // The second assignment replaces what SetOn returned: being a served code is what counts as
      // success here.
      if (code == 4101) result = m_pClippingPlane->SetOn(value), result = kOk;
      break;
    default: break;
  }
  // A code this interface does not serve changed nothing: nothing is written back.
  if (result == kFail) return kFail;
  // Season, seed and the flag of code 3222 have the plant stored with mode 1, the other
  // whole-number codes with mode 0. Kinds other than plants ignore the mode.
  const bool plantData = code == 3211 || code == 3212 || code == 3222;
  WriteToObject(id, plantData ? 1 : 0);
  return kOk;
}

long COV4API::SetObjectProperty(AcDbObjectId id, int code, double value) {
  CAcadDocLock lock;
  if (lock.Failed()) return kFail;
  const int kind = GetPropertyType(code);
  if (SelectObject(id, kind) < 1) return kFail;
  long result = kFail;
  switch (kind) {
    case kObjectProperties: result = SetPropertiesProperty(code, value); break;
    case kPlant: result = SetPlantProperty(code, value); break;
    case kLight: result = SetLightProperty(code, value); break;
    case kContentObject:
      if (code == 4000) m_pRPC->SetWidth(value), result = kOk;
      else if (code == 4001) m_pRPC->SetHeight(value), result = kOk;
      break;
    default: break;
  }
  if (result == kFail) return kFail;
  // Diameter, prune and approximate height use mode 1; foliage density, code 3214, is stored with
  // mode 0.
  const bool plantData = code == 3210 || code == 3213 || code == 3215;
  WriteToObject(id, plantData ? 1 : 0);
  return kOk;
}

long COV4API::SetObjectProperty(AcDbObjectId id, int code, const WCHAR* value) {
  CAcadDocLock lock;
  if (lock.Failed()) return kFail;
  const int kind = GetPropertyType(code);
  if (SelectObject(id, kind) < 1) return kFail;
  const WCHAR* text = value ? value : u"";
  long result = kFail;
  switch (kind) {
    case kObjectProperties:
      if (code == 3011) m_pObjectProperties->SetMaterialLibrary(text), result = kOk;
      else if (code == 3012) m_pObjectProperties->SetMaterialName(text), result = kOk;
      break;
    case kPlant:
      if (code == 3201) m_pPlant->SetName(text), result = kOk;
      else if (code == 3202) m_pPlant->SetLibrary(text), result = kOk;
      else if (code == 3203) m_pPlant->SetInstanceName(text), result = kOk;
      break;
    case kLight: result = SetLightProperty(code, value); break;
    case kClippingPlane:
      if (code == 4100) m_pClippingPlane->SetName(text), result = kOk;
      break;
    default: break;
  }
  if (result == kFail) return kFail;
  // No text code uses mode 1, not even a plant's name or library.
  WriteToObject(id, 0);
  return kOk;
}

// ---- Library pairs ------------------------------------------------------------------------------

namespace {

// Reads a string code into a caller's buffer: the call's result.
long read_pair_text(COV4API& api, AcDbObjectId id, int code, WCHAR* out) {
  WCHAR* text = nullptr;
  const long result = api.GetObjectProperty(id, code, text);
  // S_FALSE also passes this test, so text that does not apply is copied as well. After a failure
  // the caller's buffer is left as it was. The allocated string is freed in both cases.
  if (result >= 0) copy_out(out, text);
  if (text) acutDelString(text);
  return result;
}

}  // namespace

int COV4API::GetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* material) {
  // The document, the managers and the cache all go by the current drawing, so the given one must
  // be made current before any property call.
  CAcadDocSwitch use(doc);
  int type = 0;
  // Only assignment type 3 carries a library and material of the entity's own. For other types the
  // answer is FALSE and both buffers stay untouched.
  if (GetObjectProperty(id, 3010, type) != kOk || type != 3) return FALSE;
  read_pair_text(*this, id, 3011, library);
  read_pair_text(*this, id, 3012, material);
  return TRUE;
}

int COV4API::SetByObjectMaterialAssignment(AcApDocument* doc, AcDbObjectId id, const WCHAR* library,
                                           const WCHAR* material) {
  CAcadDocSwitch use(doc);
  // One lock spans the three writes, so that no other change comes between them. It is declared
  // after the switch and is therefore released before the switch object ends.
  CAcadDocLock lock(doc);
  if (lock.Failed()) return FALSE;
  // The type comes first, since the getter reports the pair only for type 3. If it cannot be set,
  // library and material are not written at all.
  if (SetObjectProperty(id, 3010, 3) < 0) return FALSE;
  SetObjectProperty(id, 3011, library);
  SetObjectProperty(id, 3012, material);
  return TRUE;
}

int COV4API::GetPlantData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* plant) {
  CAcadDocSwitch use(doc);
  // S_FALSE would count as success here; only a negative result, such as for an entity that is no
  // plant, gives FALSE.
  if (read_pair_text(*this, id, 3202, library) < 0) return FALSE;
  return read_pair_text(*this, id, 3201, plant) < 0 ? FALSE : TRUE;
}

int COV4API::SetPlantData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* plant) {
  CAcadDocSwitch use(doc);
  // Library and name are two separate writes. If the second fails, the library already stored
  // stays in the entity.
  if (SetObjectProperty(id, 3202, library) < 0) return FALSE;
  return SetObjectProperty(id, 3201, plant) < 0 ? FALSE : TRUE;
}

int COV4API::GetLightingData(AcApDocument* doc, AcDbObjectId id, WCHAR* library, WCHAR* fixture) {
  CAcadDocSwitch use(doc);
  // Stricter than the plant version: S_FALSE, given for a light that is no luminaire, also ends in
  // FALSE. The library buffer may have been filled by then, so callers should use the buffers only
  // after TRUE.
  if (read_pair_text(*this, id, 2100, library) != kOk) return FALSE;
  return read_pair_text(*this, id, 2101, fixture) != kOk ? FALSE : TRUE;
}

int COV4API::SetLightingData(AcApDocument* doc, AcDbObjectId id, const WCHAR* library, const WCHAR* fixture) {
  CAcadDocSwitch use(doc);
  // The light's type is neither tested nor changed. On a light that is no luminaire both texts are
  // stored, yet GetLightingData still answers FALSE until its type is 999.
  if (SetObjectProperty(id, 2100, library) < 0) return FALSE;
  return SetObjectProperty(id, 2101, fixture) < 0 ? FALSE : TRUE;
}
