// The drawing's render settings object: its fields, their access checks, the cameras it names by
// handle, the floors, the post-effect states, the HDR background view, and its record in both
// drawing files.
#include <browser2/OV4DocumentStorage.h>

#include "OV4RecordItems.h"

#include <browser2/OV4.h>
#include <browser2/OV4DocumentManager.h>
#include <ov4acobjects/toolkit.h>

#include <acdocman.h>
#include <aced.h>
#include <afx.h>
#include <afxstr.h>
#include <win32/files.h>
#include <win32/text.h>

#include <cstring>

// Holds a drawing's render settings in one structure, m_s, and files them with the drawing.
// Writing and reading, DWG and DXF alike, run through the single table in file_items, with a
// version number in front that tells a reader how far the record goes. Accessors check that the
// object is open for reading or writing before they touch m_s. Cameras are kept as handles and
// turned into object ids on request. The HDR background view is built from the stored settings by
// LoadHDRBackground, belongs to the object and is never filed.
ACRX_DXF_DEFINE_MEMBERS(COV4DocumentStorage, AcDbObject, 29, 6, 1, OV4DOCUMENTSTORE,
                        _T("OV4_DocumentStorage|Product Desc: Orvista 4 document storage|Company: Halvek|WEB Address: www.halvek.com"))

// ---- Post-effect states -----------------------------------------------------------------------

CPlugInState::CPlugInState(const CPlugInState& other) : m_bOn(other.m_bOn), m_uuid(other.m_uuid) {
  // SetData frees the buffer already held, so m_pData has to be null at this point. The new state
  // gets its own copy of the bytes and shares nothing with other.
  SetData(other.m_pData, other.m_dwSize);
}

CPlugInState& CPlugInState::operator=(const CPlugInState& other) {
  if (this == &other) return *this;
  m_bOn = other.m_bOn;
  m_uuid = other.m_uuid;
  SetData(other.m_pData, other.m_dwSize);
  return *this;
}

CPlugInState::~CPlugInState() { delete[] m_pData; }

bool CPlugInState::operator==(const CPlugInState& other) const {
  // The sizes are compared before the bytes, so memcmp stays within both buffers, and two empty
  // states match without their null pointers being passed to it.
  return m_bOn == other.m_bOn && m_dwSize == other.m_dwSize && std::memcmp(&m_uuid, &other.m_uuid, sizeof m_uuid) == 0 &&
         (m_dwSize == 0 || std::memcmp(m_pData, other.m_pData, m_dwSize) == 0);
}

// The new copy is made before the old buffer is freed, so data may point into the state's own
// buffer. Null data or a zero size leaves a null buffer with size 0; the two change together.
void CPlugInState::SetData(const void* data, DWORD size) {
  BYTE* copy = nullptr;
  if (data && size) {
    copy = new BYTE[size];
    std::memcpy(copy, data, size);
  }
  delete[] m_pData;
  m_pData = copy;
  m_dwSize = copy ? size : 0;
}

// ---- Camera managers ----------------------------------------------------------------------------

IOV4CameraEnumeration::~IOV4CameraEnumeration() = default;

namespace {

// Stays null until OV4SetCameraManagerSource is called; until then OV4CameraManagerFor returns
// null and a camera cannot be chosen by name.
OV4CameraManagerSource g_cameraManagers = nullptr;
using namespace ov4record;

// The record after the version, in its order; a reader takes each item only from the version that
// brought it. False when an item could not be filed (the settings are then half read).
bool file_items(RecordItems& io, COV4DocumentStorage::Settings& s, int version) {
  // Once an item fails, ok stays false and the helpers below take nothing more from the filer, so
  // the remaining fields keep the values they had.
  bool ok = true;
  auto I16 = [&](int16_t& v) { ok = ok && io.Int16(v); };
  auto B = [&](BOOL& v) { ok = ok && io.Boolean(v); };
  auto D = [&](double& v) { ok = ok && io.Double(v); };
  auto S = [&](std::u16string& v) { ok = ok && io.String(v); };
  auto H = [&](AcDbHandle& v) { ok = ok && io.Handle(v); };
  // Each block belongs to the version that brought it. A version 5 record runs through the blocks
  // for 1 to 5, and the later fields keep what s held before. A new field therefore needs a higher
  // kVersion and its own block at the end; put into an existing block, it would shift each item
  // after it in drawings already saved.
  if (version >= 1) {
    I16(s.dpi);
    B(s.saveImageDuringRender);
    B(s.maintainAspectRatio);
    B(s.orbitMode);
    B(s.panMode);
    for (double* d : {&s.dolly, &s.orbitUpDown, &s.orbitLeftRight, &s.walk, &s.turn, &s.lookUp, &s.panMultiplier}) D(*d);
    I16(s.walkaboutRed);
    // Red, blue, green is the order in the record. Sorting these lines into the usual order would
    // swap two colours in saved drawings.
    I16(s.walkaboutBlue);
    I16(s.walkaboutGreen);
    B(s.walkaboutShowPlanarBackground);
    I16(s.walkaboutBrightness);
    H(s.walkaboutCamera);
    H(s.currentCamera);
    I16(s.newEnvironmentCode);
  }
  if (version >= 2) {
    // When writing, the counts come from the lists; when reading, the two calls below replace them
    // with the record's. Counts of 2 and 1 mean that three levels follow the current floor and the
    // default height, the upper ones first.
    int16_t upper = int16_t(s.upperFloors.size()), lower = int16_t(s.lowerFloors.size());
    I16(upper);
    I16(lower);
    I16(s.currentFloor);
    D(s.heightForNewFloors);
    // Checked before the lists are sized: a negative count turned into size_t would ask for an
    // enormous allocation.
    if (!ok || upper < 0 || lower < 0) return false;
    // Sizing the lists here gives the two loops below a slot for each level to read; when writing,
    // they walk the levels already there.
    if (io.reading()) {
      s.upperFloors.assign(size_t(upper), 0.0);
      s.lowerFloors.assign(size_t(lower), 0.0);
    }
    for (double& d : s.upperFloors) D(d);
    for (double& d : s.lowerFloors) D(d);
  }
  if (version >= 3) D(s.targetResidual);
  if (version >= 4)
    for (double& d : s.renderWindow) D(d);
  if (version >= 5) {
    S(s.layerFilter);
    B(s.layerFilterShowFrozen);
  }
  if (version >= 6) {
    I16(s.viewportScale);
    D(s.daylightHeight);
    D(s.daylightWidth);
  }
  if (version >= 7) {
    int16_t count = int16_t(s.plugInStates.size());
    I16(count);
    if (!ok || count < 0) return false;
    // States are gathered apart from s, so that the states already in s are not mixed with those
    // of the record.
    std::vector<CPlugInState> read;
    for (int i = 0; ok && i < count; ++i) {
      std::vector<uint8_t> id(sizeof(UUID)), data;
      BOOL on = FALSE;
      int32_t size = 0;
      // When writing, the locals are filled from the state and the calls below file them; when
      // reading, the same calls fill the locals and a state is built from them.
      if (!io.reading()) {
        const CPlugInState& st = s.plugInStates[size_t(i)];
        std::memcpy(id.data(), &st.Uuid(), sizeof(UUID));
        on = st.On();
        size = int32_t(st.BufferSize());
        if (size) data.assign(st.Data(), st.Data() + size);
      }
      ok = io.Bytes(id, sizeof(UUID)) && io.Boolean(on) && io.Int32(size);
      // A size the item cannot hold or past the cap refuses the record before anything is kept.
      if (ok && (size < 0 || size > COV4DocumentStorage::kMaxPlugInStateSize)) return false;
      // The size filed just before tells how many bytes belong to this item, so it has to be read
      // and checked first.
      ok = ok && io.Bytes(data, uint32_t(size));
      if (ok && io.reading()) {
        UUID uuid{};
        std::memcpy(&uuid, id.data(), sizeof(UUID));
        CPlugInState st(uuid);
        st.SetData(data.data(), DWORD(data.size()));
        st.SetOn(on);
        read.push_back(std::move(st));
      }
    }
    if (ok && io.reading()) s.plugInStates = std::move(read);
  }
  if (version >= 8) I16(s.daylightMode);
  if (version >= 9) {
    S(s.hdrFilename);
    B(s.hdrOn);
    D(s.hdrRotation);
    D(s.hdrTransparency);
  }
  if (version >= 10) {
    B(s.forceReload);
    B(s.renderSelectedOnly);
  }
  if (version >= 11) I16(s.projection);
  if (version >= 12) {
    D(s.hdrBrightness);
    D(s.hdrContrast);
    I16(s.hdrToneOperator);
    S(s.hdrDomeHandle);
    I16(s.hdrLuminosityIndex);
  }
  if (version >= 13) I16(s.hdrProjection);
  if (version >= 14) {
    I16(s.hdrBlurSamples);
    D(s.hdrBlurAmount);
  }
  if (version >= 15) D(s.background);
  if (version >= 16) B(s.autoAntiAliasSensitivity);
  return ok;
}

// Reads a record into a copy of the settings and takes the copy only when the whole record was
// read: a record refused or cut short leaves the object as it was. Memory-only fields ride along
// in the copy untouched.
Acad::ErrorStatus read_record(RecordItems& io, COV4DocumentStorage::Settings& settings, Acad::ErrorStatus damaged) {
  int16_t version = 0;
  // The version is the first item, since nothing after it can be interpreted without it.
  if (!io.Int16(version)) return damaged;
  // A record newer than this code knows is not guessed at: eMakeMeProxy asks the host to keep the
  // object as a proxy, which preserves its data for a program that can read it.
  if (version > COV4DocumentStorage::kVersion) return Acad::eMakeMeProxy;
  // Noted before the items are read, so the version is reported even when the rest of the record
  // proves damaged.
  if (g_pOV4) g_pOV4->SetLastDocumentStorageVersion(DWORD(int32_t(version)));
  COV4DocumentStorage::Settings read = settings;
  if (!file_items(io, read, version)) return damaged;
  settings = std::move(read);
  return Acad::eOk;
}

// Always writes the full record at the current version, so a drawing read from an older one is
// raised to it at the next save. Failures are not returned here; the callers report the filer's
// status instead.
void write_record(RecordItems& io, const COV4DocumentStorage::Settings& settings) {
  int16_t version = COV4DocumentStorage::kVersion;
  io.Int16(version);
  COV4DocumentStorage::Settings copy = settings;  // the table files through references
  file_items(io, copy, version);
}

constexpr ACHAR kSubclass[] = u"COV4DocumentStorage";

// The object id of a handle in the database of the drawing current in the host.
AcDbObjectId current_drawing_id(const AcDbHandle& h) {
  AcDbObjectId id;
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  if (h.isNull() || !doc || !doc->database()) return id;
  // The false keeps the database from making a new id for a handle it does not know. A null
  // handle, no current drawing and an unknown handle all give a null id.
  if (doc->database()->getAcDbObjectId(id, false, h) != Acad::eOk) return AcDbObjectId();
  return id;
}

}  // namespace

void OV4SetCameraManagerSource(OV4CameraManagerSource source) { g_cameraManagers = source; }
IOV4CameraEnumeration* OV4CameraManagerFor(AcApDocument* doc) { return g_cameraManagers ? g_cameraManagers(doc) : nullptr; }

// ---- The object ---------------------------------------------------------------------------------

COV4DocumentStorage::COV4DocumentStorage() = default;

// The object owns the view handed to SetHDRBackgroundView, so nobody else may delete it.
COV4DocumentStorage::~COV4DocumentStorage() { delete m_pHDRBackgroundView; }

Acad::ErrorStatus COV4DocumentStorage::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  // The base class files its part first, and dwgInFields reads in the same order; changing one
  // side alone would misalign the record.
  Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  DwgItems io(filer, false);
  write_record(io, m_s);
  return filer->filerStatus();
}

Acad::ErrorStatus COV4DocumentStorage::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbObject::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  DwgItems io(filer, true);
  es = read_record(io, m_s, Acad::eDwgObjectImproperlyRead);
  // Only a damaged record is marked on the filer, and only if the filer has no error of its own to
  // keep. eMakeMeProxy is just returned, since a newer record is no read error.
  if (es == Acad::eDwgObjectImproperlyRead && filer->filerStatus() == Acad::eOk) filer->setFilerStatus(es);
  return es;
}

Acad::ErrorStatus COV4DocumentStorage::dxfOutFields(AcDbDxfFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbObject::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  // The marker separates this class's groups from those of the base class. dxfInFields looks for
  // the same text, so the two must change together.
  filer->writeItem(AcDb::kDxfSubclass, kSubclass);
  DxfItems io(filer, false);
  write_record(io, m_s);
  return filer->filerStatus();
}

Acad::ErrorStatus COV4DocumentStorage::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbObject::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  // Without the marker the following groups may belong to something else, so nothing is read and
  // the settings stay as they were.
  if (!filer->atSubclassData(kSubclass)) {
    filer->setError(Acad::eBadDxfSequence, u"the document storage's subclass marker is missing");
    return Acad::eBadDxfSequence;
  }
  DxfItems io(filer, true);
  // read_record changes m_s only on success, so both error returns leave the earlier settings in
  // place.
  es = read_record(io, m_s, Acad::eBadDxfSequence);
  if (es == Acad::eBadDxfSequence) filer->setError(es, u"the document storage's groups are damaged");
  return es;
}

// Getters check read access, setters write access.
#define OV4_GET(type, name, expr) \
  type COV4DocumentStorage::name() const { assertReadEnabled(); return expr; }
// conv is an expression in the setter's argument v. Where it is int16_t(v), the field is filed as
// 16 bits and the int should lie within -32768 to 32767; 40000 would be kept as -25536.
#define OV4_SET(name, argtype, field, conv) \
  void COV4DocumentStorage::name(argtype v) { assertWriteEnabled(); m_s.field = conv; }

// Text setters take null as empty text. Text getters hand out a pointer into the object's own
// string, so it must be copied before that setter runs again or the object is closed. The viewport
// resolution height has no line in file_items: it lives in memory only and is lost with the
// object. The background value is passed as float but kept and filed as double.
OV4_GET(BOOL, GetAutoAntiAliasSensitivity, m_s.autoAntiAliasSensitivity)
OV4_SET(SetAutoAntiAliasSensitivity, BOOL, autoAntiAliasSensitivity, v)
OV4_GET(BOOL, GetRS_MaintainAspectRatio, m_s.maintainAspectRatio)
OV4_SET(SetRS_MaintainAspectRatio, BOOL, maintainAspectRatio, v)
OV4_GET(BOOL, GetRS_SaveImageDuringRender, m_s.saveImageDuringRender)
OV4_SET(SetRS_SaveImageDuringRender, BOOL, saveImageDuringRender, v)
OV4_GET(int, GetDPI, m_s.dpi)
OV4_SET(SetDPI, int, dpi, int16_t(v))
OV4_GET(int, GetWalkaboutBackgroundRed, m_s.walkaboutRed)
OV4_GET(int, GetWalkaboutBackgroundBlue, m_s.walkaboutBlue)
OV4_GET(int, GetWalkaboutBackgroundGreen, m_s.walkaboutGreen)
OV4_SET(SetWalkaboutBackgroundRed, int, walkaboutRed, int16_t(v))
OV4_SET(SetWalkaboutBackgroundBlue, int, walkaboutBlue, int16_t(v))
OV4_SET(SetWalkaboutBackgroundGreen, int, walkaboutGreen, int16_t(v))
OV4_GET(BOOL, GetWalkaboutShowPlanarBackground, m_s.walkaboutShowPlanarBackground)
OV4_SET(SetWalkaboutShowPlanarBackground, BOOL, walkaboutShowPlanarBackground, v)
OV4_GET(int, GetWalkaboutBrightness, m_s.walkaboutBrightness)
OV4_SET(SetWalkaboutBrightness, int, walkaboutBrightness, int16_t(v))
OV4_GET(int, GetNewEnvironmentCode, m_s.newEnvironmentCode)
OV4_SET(SetNewEnvironmentCode, int, newEnvironmentCode, int16_t(v))
OV4_GET(double, GetHDRBackgroundRotation, m_s.hdrRotation)
OV4_SET(SetHDRBackgroundRotation, double, hdrRotation, v)
OV4_GET(double, GetHDRBackgroundTransparency, m_s.hdrTransparency)
OV4_SET(SetHDRBackgroundTransparency, double, hdrTransparency, v)
OV4_GET(BOOL, GetHDRBackgroundOn, m_s.hdrOn)
OV4_SET(SetHDRBackgroundOn, BOOL, hdrOn, v)
OV4_GET(const WCHAR*, GetHDRBackgroundFilename, m_s.hdrFilename.c_str())
OV4_SET(SetHDRBackgroundFilename, const WCHAR*, hdrFilename, std::u16string(v ? v : u""))
OV4_GET(double, GetHDRBackgroundBrightness, m_s.hdrBrightness)
OV4_SET(SetHDRBackgroundBrightness, double, hdrBrightness, v)
OV4_GET(double, GetHDRBackgroundContrast, m_s.hdrContrast)
OV4_SET(SetHDRBackgroundContrast, double, hdrContrast, v)
OV4_GET(int, GetHDRBackgroundToneOperator, m_s.hdrToneOperator)
OV4_SET(SetHDRBackgroundToneOperator, int, hdrToneOperator, int16_t(v))
OV4_GET(int, GetHDRBackgroundProjection, m_s.hdrProjection)
OV4_SET(SetHDRBackgroundProjection, int, hdrProjection, int16_t(v))
OV4_GET(const WCHAR*, GetHDRIDomeHandle, m_s.hdrDomeHandle.c_str())
OV4_SET(SetHDRIDomeHandle, const WCHAR*, hdrDomeHandle, std::u16string(v ? v : u""))
OV4_GET(int, GetHDRBackgroundLuminosityIndex, m_s.hdrLuminosityIndex)
OV4_SET(SetHDRBackgroundLuminosityIndex, int, hdrLuminosityIndex, int16_t(v))
OV4_GET(int, GetHDRBackgroundBlurSamples, m_s.hdrBlurSamples)
OV4_SET(SetHDRBackgroundBlurSamples, int, hdrBlurSamples, int16_t(v))
OV4_GET(double, GetHDRBackgroundBlurAmount, m_s.hdrBlurAmount)
OV4_SET(SetHDRBackgroundBlurAmount, double, hdrBlurAmount, v)
OV4_GET(double, RadiosityTargetResidual, m_s.targetResidual)
OV4_SET(SetRadiosityTargetResidual, double, targetResidual, v)
OV4_GET(double, GetDolly, m_s.dolly)
OV4_SET(SetDolly, double, dolly, v)
OV4_GET(double, GetOrbitUpDown, m_s.orbitUpDown)
OV4_SET(SetOrbitUpDown, double, orbitUpDown, v)
OV4_GET(double, GetOrbitLeftRight, m_s.orbitLeftRight)
OV4_SET(SetOrbitLeftRight, double, orbitLeftRight, v)
OV4_GET(double, GetWalk, m_s.walk)
OV4_SET(SetWalk, double, walk, v)
OV4_GET(double, GetTurn, m_s.turn)
OV4_SET(SetTurn, double, turn, v)
OV4_GET(double, GetLookUp, m_s.lookUp)
OV4_SET(SetLookUp, double, lookUp, v)
OV4_GET(double, GetPanMultiplier, m_s.panMultiplier)
OV4_SET(SetPanMultiplier, double, panMultiplier, v)
OV4_GET(int16_t, GetCurrentFloor, m_s.currentFloor)
OV4_SET(SetCurrentFloor, int16_t, currentFloor, v)
OV4_GET(double, GetHeightForNewFloors, m_s.heightForNewFloors)
OV4_SET(SetHeightForNewFloors, double, heightForNewFloors, v)
OV4_GET(const WCHAR*, GetLayerFilter, m_s.layerFilter.c_str())
OV4_SET(SetLayerFilter, const WCHAR*, layerFilter, std::u16string(v ? v : u""))
OV4_GET(BOOL, GetLayerFilterShowFrozen, m_s.layerFilterShowFrozen)
OV4_SET(SetLayerFilderShowFrozen, BOOL, layerFilterShowFrozen, v)
OV4_GET(int, GetProjection, m_s.projection)
OV4_SET(SetProjection, int, projection, int16_t(v))
OV4_GET(int, GetAutoCADViewportScale, m_s.viewportScale)
OV4_SET(SetAutoCADViewportScale, int, viewportScale, int16_t(v))
OV4_GET(int, GetViewportResolutionHeight, m_s.viewportResolutionHeight)
OV4_SET(SetViewportResolutionHeight, int, viewportResolutionHeight, int32_t(v))
OV4_GET(double, GetDaylightHeight, m_s.daylightHeight)
OV4_SET(SetDaylightHeight, double, daylightHeight, v)
OV4_GET(double, GetDaylightWidth, m_s.daylightWidth)
OV4_SET(SetDaylightWidth, double, daylightWidth, v)
OV4_GET(float, GetBackground, float(m_s.background))
OV4_SET(SetBackground, float, background, double(v))
OV4_GET(int, DaylightMode, m_s.daylightMode)
OV4_SET(SetDaylightMode, int, daylightMode, int16_t(v))
OV4_GET(int, GetUpperFloors, int(m_s.upperFloors.size()))
OV4_GET(int, GetLowerFloors, int(m_s.lowerFloors.size()))
OV4_GET(int, GetPlugStateCount, int(m_s.plugInStates.size()))

#undef OV4_GET
#undef OV4_SET

AcDbObjectId COV4DocumentStorage::GetWalkaboutCameraId() const {
  assertReadEnabled();
  return current_drawing_id(m_s.walkaboutCamera);
}

BOOL COV4DocumentStorage::SetWalkaboutCameraId(AcDbObjectId id) {
  assertWriteEnabled();
  // The handle is what gets stored, because an object id holds only for the session while a handle
  // stays the same in the saved drawing. A null id clears the camera.
  m_s.walkaboutCamera = id.isNull() ? AcDbHandle() : id.handle();
  return TRUE;
}

AcDbObjectId COV4DocumentStorage::GetCurrentCameraId() const {
  assertReadEnabled();
  return current_drawing_id(m_s.currentCamera);
}

BOOL COV4DocumentStorage::SetCurrentCameraId(AcDbObjectId id) {
  assertWriteEnabled();
  m_s.currentCamera = id.isNull() ? AcDbHandle() : id.handle();
  return TRUE;
}

// Finds the camera by walking the current drawing's camera list. Case is ignored and the first
// match wins; with no match, no list or a null name the result is FALSE and the camera set before
// stays.
BOOL COV4DocumentStorage::SetCurrentCamera(const WCHAR* name) {
  assertWriteEnabled();
  AcApDocument* doc = acDocManagerPtr() ? acDocManagerPtr()->curDocument() : nullptr;
  IOV4CameraEnumeration* cameras = g_cameraManagers && doc ? g_cameraManagers(doc) : nullptr;
  if (!cameras || !name) return FALSE;
  // The enumeration keeps its own position, so without the reset the search could begin in the
  // middle of the list.
  cameras->ResetObjectCounter();
  std::u16string each;
  AcDbObjectId id;
  while (cameras->GetNextObject(each, id)) {
    if (u16icmp(each.c_str(), name) != 0) continue;
    m_s.currentCamera = id.isNull() ? AcDbHandle() : id.handle();
    return TRUE;
  }
  return FALSE;
}

// A caller passes null for each edge it does not need.
void COV4DocumentStorage::GetRenderWindow(double* left, double* top, double* right, double* bottom) const {
  assertReadEnabled();
  if (left) *left = m_s.renderWindow[0];
  if (top) *top = m_s.renderWindow[1];
  if (right) *right = m_s.renderWindow[2];
  if (bottom) *bottom = m_s.renderWindow[3];
}

void COV4DocumentStorage::SetRenderWindow(double left, double top, double right, double bottom) {
  assertWriteEnabled();
  m_s.renderWindow[0] = left;
  m_s.renderWindow[1] = top;
  m_s.renderWindow[2] = right;
  m_s.renderWindow[3] = bottom;
}

double COV4DocumentStorage::GetUpperFloorLevel(int index) const {
  assertReadEnabled();
  // A negative or too large index throws the MFC invalid argument exception instead of returning a
  // level, so callers keep to 0 up to GetUpperFloors() - 1.
  if (index < 0 || size_t(index) >= m_s.upperFloors.size()) AfxThrowInvalidArgException();
  return m_s.upperFloors[size_t(index)];
}

double COV4DocumentStorage::GetLowerFloorLevel(int index) const {
  assertReadEnabled();
  if (index < 0 || size_t(index) >= m_s.lowerFloors.size()) AfxThrowInvalidArgException();
  return m_s.lowerFloors[size_t(index)];
}

// Floors count from 1 upward and from -1 downward, while the lists count from 0: floor 3 is upper
// index 2 and floor -2 is lower index 1. Floor 0 belongs to neither list; it becomes lower index
// -1 and throws.
double COV4DocumentStorage::GetFloorLevel(int floor) const {
  return floor >= 1 ? GetUpperFloorLevel(floor - 1) : GetLowerFloorLevel(-floor - 1);
}

double COV4DocumentStorage::GetCurrentFloorLevel() const {
  assertReadEnabled();
  // A drawing from elsewhere may name a floor it has no level for: such a floor stands at 0, so
  // inserting objects goes on.
  const int floor = m_s.currentFloor;
  // Uses the same numbering as GetFloorLevel, with 0 in place of the exception. Floor 3 with only
  // two upper levels gives index 2, past the end, and so 0.0.
  const std::vector<double>& levels = floor >= 1 ? m_s.upperFloors : m_s.lowerFloors;
  const int index = floor >= 1 ? floor - 1 : -floor - 1;
  if (index < 0 || size_t(index) >= levels.size()) return 0.0;
  return levels[size_t(index)];
}

// Levels are appended, so the order of the calls sets the floor numbers: the first level added
// becomes floor 1, the second floor 2. Nothing is sorted by height.
void COV4DocumentStorage::AddUpperFloorLevel(double level) {
  assertWriteEnabled();
  m_s.upperFloors.push_back(level);
}

void COV4DocumentStorage::AddLowerFloorLevel(double level) {
  assertWriteEnabled();
  m_s.lowerFloors.push_back(level);
}

// The current floor number is left alone. If it names an upper floor, GetCurrentFloorLevel gives 0
// until that floor has a level again.
void COV4DocumentStorage::RemoveAllUpperLevels() {
  assertWriteEnabled();
  m_s.upperFloors.clear();
}

void COV4DocumentStorage::RemoveAllLowerLevels() {
  assertWriteEnabled();
  m_s.lowerFloors.clear();
}

const CPlugInState* COV4DocumentStorage::GetPlugInState(int index) const {
  assertReadEnabled();
  static const CPlugInState kEmpty;
  // GetIndexForPlugIn returns -1 for an unknown id, so its result can be passed straight in and
  // yields an empty state. Other indexes outside the list throw.
  if (index == -1) return &kEmpty;
  if (index < 0 || size_t(index) >= m_s.plugInStates.size()) AfxThrowInvalidArgException();
  // Points into the list itself, so adding or removing states can leave the pointer dangling;
  // callers should not keep it across such a change.
  return &m_s.plugInStates[size_t(index)];
}

int COV4DocumentStorage::GetIndexForPlugIn(const UUID& id) const {
  assertReadEnabled();
  for (size_t i = 0; i < m_s.plugInStates.size(); ++i)
    if (std::memcmp(&m_s.plugInStates[i].Uuid(), &id, sizeof(UUID)) == 0) return int(i);
  return -1;
}

// Keeps one state per id: a known id has its state replaced in place, an unknown one is appended.
// The state is copied, so the caller keeps its own.
BOOL COV4DocumentStorage::AddOrChangePlugInRecord(const CPlugInState* state) {
  if (!state) return FALSE;
  const int at = GetIndexForPlugIn(state->Uuid());
  assertWriteEnabled();
  if (at < 0) m_s.plugInStates.push_back(*state);
  else m_s.plugInStates[size_t(at)] = *state;
  return TRUE;
}

// The first state of each id stays, which is the one GetIndexForPlugIn finds, so lookups give the
// same state before and after.
void COV4DocumentStorage::RemoveDuplicatePlugInStates() {
  assertWriteEnabled();
  std::vector<UUID> seen;
  auto& states = m_s.plugInStates;
  for (size_t i = 0; i < states.size();) {
    bool dup = false;
    for (const UUID& u : seen) dup = dup || std::memcmp(&u, &states[i].Uuid(), sizeof(UUID)) == 0;
    // After an erase the next state slides into position i, so i moves on only when a state is
    // kept. With ids A, B, A, C the second A goes at i = 2, C takes its place and is examined
    // next, leaving A, B, C.
    if (dup) {
      states.erase(states.begin() + long(i));
    } else {
      seen.push_back(states[i].Uuid());
      ++i;
    }
  }
}

void COV4DocumentStorage::SetHDRBackgroundView(COV4View* view) {
  // Setting the view already held must do nothing, or it would be deleted and then kept. Otherwise
  // the object takes ownership and the earlier view is deleted; null just drops it. The view is no
  // filed setting, so the object need not be open for writing.
  if (view == m_pHDRBackgroundView) return;
  delete m_pHDRBackgroundView;
  m_pHDRBackgroundView = view;
}

namespace {

bool ends_with_hdr(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  const size_t slash = path.find_last_of(u"\\/");
  // A dot before the last separator belongs to a folder: "maps.hdr\sky" has no extension here,
  // while "sky.HDR" passes the comparison below, which ignores case.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return false;
  return u16icmp(path.c_str() + dot + 1, u"hdr") == 0;
}

// The text "#?RADIANCE" within the file's first 50 bytes.
bool has_radiance_header(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char head[50] = {};
  DWORD got = 0;
  const BOOL read = ReadFile(h, head, sizeof head, &got, nullptr);
  // Closed before the result is examined, so a failed read does not leak the handle.
  CloseHandle(h);
  if (!read) return false;
  static constexpr char kMark[] = "#?RADIANCE";
  const size_t n = sizeof kMark - 1;
  // Only the bytes actually read are searched. The mark has 10 characters, so in a full 50 bytes
  // the last start tried is 40, and a file shorter than 10 bytes never enters the loop.
  for (size_t at = 0; at + n <= got; ++at)
    if (std::memcmp(head + at, kMark, n) == 0) return true;
  return false;
}

}  // namespace

// Builds a new view from the stored file name and settings, and installs it only when the image
// has been read. Without a document or render document it returns early and any earlier view
// stays; the failures after that also drop the earlier view, so an old image is not shown for a
// new name.
BOOL COV4DocumentStorage::LoadHDRBackground() {
  assertReadEnabled();
  // The document comes from the object's own database, so it need not be the current one.
  AcApDocument* doc = acDocManagerPtr() && database() ? acDocManagerPtr()->document(database()) : nullptr;
  if (!doc) return FALSE;
  COv4AcToolkit* toolkit = ov4ac_toolkit();
  COV4Doc* rdoc = toolkit ? dynamic_cast<COV4Doc*>(toolkit->GetOvDoc(doc)) : nullptr;
  if (!rdoc) return FALSE;  // no view can be made without the drawing's render document
  auto* view = new COV4View(doc, rdoc, u"HDRBackground");
  if (!view) return FALSE;
  // Until SetHDRBackgroundView takes it at the end, the new view belongs to this function, so each
  // failure exit has to delete it.
  auto fail = [&](bool clear) {
    delete view;
    if (clear) SetHDRBackgroundView(nullptr);
    return FALSE;
  };
  // A copy, because the lookup below may replace the path, and the name stored in the drawing
  // should stay as the user set it.
  std::u16string path = m_s.hdrFilename;
  const size_t slash = path.find_last_of(u"\\/");
  // Also catches a path that ends in a separator, such as "maps\", which names a folder and no
  // file.
  if ((slash == std::u16string::npos ? path : path.substr(slash + 1)).empty()) return fail(true);
  const bool hdr = ends_with_hdr(path);
  if (hdr && !has_radiance_header(path)) {
    // The text is used as a format with one %s for the path; without the application object the
    // path is printed alone.
    const std::u16string text = g_pOV4 ? std::u16string(g_pOV4->GetOV4String(276, false).Wide()) : u"%s";
    CString line;
    line.Format(text.c_str(), path.c_str());
    acutPrintf(u"%s\n", static_cast<LPCWSTR>(line));
    return fail(true);
  }
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && toolkit) {
    WCHAR found[MAX_PATH] = u"";
    const int where = toolkit->FindFile(path.c_str(), found);
    if (where == -1) return fail(true);
    if (where == 1) path = found;
  }
  // The second argument tells the two kinds of file apart, 2 for the hdr extension and 1 for
  // others. A negative result is a failure.
  if (view->ReadLumFile(path.c_str(), hdr ? 2 : 1, 1, nullptr, nullptr) < 0) return fail(true);
  // The projection setting is applied to hdr files only; tone operator, brightness and contrast
  // apply to both kinds.
  if (hdr) view->SetProjection(m_s.hdrProjection);
  view->SetToneOperator(m_s.hdrToneOperator);
  view->SetBrightness(float(m_s.hdrBrightness));
  view->SetContrast(float(m_s.hdrContrast));
  // From here the object owns the view, and the one it held before is deleted.
  SetHDRBackgroundView(view);
  return TRUE;
}
