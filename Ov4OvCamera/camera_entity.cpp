// The camera entity's data, construction, accessors and both filing formats.
#include "camera_trace.h"

#include <acdbads.h>
#include <win32/text.h>

#include <cstdlib>
#include <cstring>


namespace {

// Marks a drawing record of the versioned layout. dwgInFields takes a name item without it as the
// older layout, so the text must stay as it is for filed drawings to read.
constexpr WCHAR kPrefix[] = u"ov4+";
constexpr size_t kPrefixLen = 4;
// Record layout version this module writes; newer ones are refused (eMakeMeProxy keeps them).
constexpr uint16_t kRecordVersion = 4;
// A name is filed behind the prefix and read back through a 100-unit work buffer: 95 characters
// of name always fit, so longer names are cut to 95 when filed and when read.
constexpr size_t kMaxName = 95;
constexpr size_t kWorkBuffer = 100;

// Keeps "no string" (null) apart from an empty one. The copy belongs to the caller, who releases
// it with free.
WCHAR* dup_or_null(const WCHAR* s) { return s ? u16dup(s) : nullptr; }

// A copy of at most kMaxName characters.
WCHAR* dup_cut(const WCHAR* s) {
  if (!s) return nullptr;
  // Counts no further than 95 characters: a name of 120 gives n = 95 and a block of 96 units with
  // the terminator, while "Hall" gives 4 and 5.
  const size_t n = u16nlen(s, kMaxName);
  auto* out = static_cast<WCHAR*>(malloc((n + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  std::memcpy(out, s, n * sizeof(WCHAR));
  out[n] = 0;
  return out;
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------------
ov4_OvCamera::ov4_OvCamera() {
  OVCAM_TRACE("ov4_OvCamera");
  // This call frees m_SaveName before setting it, so the pointer must already be null or a heap
  // string when a constructor gets here.
  SetRaytraceSettingDefaults();
  m_nodeRadius = 2.0;
  m_Visible = 1;
  m_InternallyDisabled = 0;
  m_Dormant = 0;
}

// Takes its own copy of the name. A walkabout camera starts dormant, and subViewportDraw leaves it
// out until WakeUp or SetDormant(0) clears the flag.
ov4_OvCamera::ov4_OvCamera(const AcGePoint3d& camera, const AcGePoint3d& target, double angle,
                           const AcGeVector3d& normal, const WCHAR* name, bool bIsWalkabout)
    : m_normal(normal), m_angle(angle), m_target(target), m_camera(camera) {
  OVCAM_TRACE("ov4_OvCamera");
  setName(name);
  m_nodeRadius = 2.0;
  SetRaytraceSettingDefaults();
  m_Visible = 1;
  m_InternallyDisabled = 0;
  m_Dormant = bIsWalkabout ? 1 : 0;
}

// The camera owns both strings; the accessors hand out copies, so nobody else holds these pointers
// through them.
ov4_OvCamera::~ov4_OvCamera() {
  OVCAM_TRACE("~ov4_OvCamera");
  free(m_name);
  free(m_SaveName);
}

// Resets the render settings only. Geometry, name, visibility, dormancy and the internal disabling
// stay as they are, which is why the constructors set those flags themselves. It makes no write
// check of its own, so a camera in a drawing must already be open for write.
void ov4_OvCamera::SetRaytraceSettingDefaults() {
  OVCAM_TRACE("SetRaytraceSettingDefaults");
  m_EnvironmentCode = 0;
  m_EnvironmentOverride = 0;
  m_override = 0;
  m_cx = 640;
  m_cy = 480;
  m_projection = 1;
  m_SaveType = 1;
  // The old string goes first, as the defaults may be set again on a camera that has a save name.
  // Afterwards the name is empty, not null.
  free(m_SaveName);
  m_SaveName = u16dup(u"");
  m_SaveImageDuringRender = 0;
  m_Quality = 2;
  m_Noise = 0.1;
  m_BouncesReflection = 3;
  m_BouncesRefraction = 3;
  m_SoftShadows = 1;
  m_Samples = 3;
  m_DOF = 0;
  m_FStop = 3.5;
  m_BlurryReflections = 1;
  m_BlurryRefractions = 1;
  m_Caustics = 1;
  m_RecalculateLights = 0;
  m_RenderMethod = 0;
  m_IsCurrentWalkaboutCamera = 0;
  m_IsInterior = 0;
  m_SaveAlphaChannel = 1;
  m_SaveDistanceChannel = 1;
  m_SaveMaterialChannel = 1;
  m_BlurryReflectionSamples = 1;
  m_BlurryReflectionJitter = 0.1;
  m_BlurryRefractionSamples = 1;
  m_BlurryRefractionJitter = 0.1;
  m_RadiositySteps = 100;
  m_TargetResidual = 0.0;
  m_ColorBleeding = 0.25;
}

// ---- Accessors --------------------------------------------------------------------------------
#define OVCAM_GETSET(GET, SET, TYPE, ARG, FIELD)      \
  Acad::ErrorStatus ov4_OvCamera::GET(TYPE& v) {       \
    OVCAM_TRACE(#GET);                                 \
    assertReadEnabled();                               \
    v = FIELD;                                         \
    return Acad::eOk;                                  \
  }                                                    \
  Acad::ErrorStatus ov4_OvCamera::SET(ARG v) {         \
    OVCAM_TRACE(#SET);                                 \
    assertWriteEnabled(true, true);                    \
    FIELD = v;                                         \
    return Acad::eOk;                                  \
  }

// Each line below makes a getter that needs the camera open for read and a setter that needs it
// open for write. assertWriteEnabled(true, true) records undo and marks the object modified, so it
// must come before the field changes. Values are stored without a range check. The two blurry
// sample counts and the radiosity steps are set as int but handed back as short, so they must lie
// within -32768 to 32767.
OVCAM_GETSET(camera, setCamera, AcGePoint3d, AcGePoint3d, m_camera)
OVCAM_GETSET(target, setTarget, AcGePoint3d, AcGePoint3d, m_target)
OVCAM_GETSET(angle, setAngle, double, double, m_angle)
OVCAM_GETSET(normal, setNormal, AcGeVector3d, AcGeVector3d, m_normal)
OVCAM_GETSET(override, setOverride, int, int, m_override)
OVCAM_GETSET(cx, setCx, short, short, m_cx)
OVCAM_GETSET(cy, setCy, short, short, m_cy)
OVCAM_GETSET(projection, setProjection, short, short, m_projection)
OVCAM_GETSET(SaveType, setSaveType, short, short, m_SaveType)
OVCAM_GETSET(SaveImageDuringRender, setSaveImageDuringRender, int, int, m_SaveImageDuringRender)
OVCAM_GETSET(Quality, setQuality, short, short, m_Quality)
OVCAM_GETSET(Noise, setNoise, double, double, m_Noise)
OVCAM_GETSET(BouncesReflection, setBouncesReflection, short, short, m_BouncesReflection)
OVCAM_GETSET(BouncesRefraction, setBouncesRefraction, short, short, m_BouncesRefraction)
OVCAM_GETSET(SoftShadows, setSoftShadows, int, int, m_SoftShadows)
OVCAM_GETSET(Samples, setSamples, short, short, m_Samples)
OVCAM_GETSET(DOF, setDOF, int, int, m_DOF)
OVCAM_GETSET(FStop, setFStop, double, double, m_FStop)
OVCAM_GETSET(BlurryReflections, setBlurryReflections, int, int, m_BlurryReflections)
OVCAM_GETSET(BlurryRefractions, setBlurryRefractions, int, int, m_BlurryRefractions)
OVCAM_GETSET(Caustics, setCaustics, int, int, m_Caustics)
OVCAM_GETSET(RecalculateLights, setRecalculateLights, int, int, m_RecalculateLights)
OVCAM_GETSET(RenderMethod, setRenderMethod, short, short, m_RenderMethod)
OVCAM_GETSET(IsCurrentWalkaboutCamera, setIsCurrentWalkaboutCamera, int, int, m_IsCurrentWalkaboutCamera)
OVCAM_GETSET(IsInterior, setIsInterior, int, int, m_IsInterior)
OVCAM_GETSET(SaveAlphaChannel, setSaveAlphaChannel, int, int, m_SaveAlphaChannel)
OVCAM_GETSET(SaveDistanceChannel, setSaveDistanceChannel, int, int, m_SaveDistanceChannel)
OVCAM_GETSET(SaveMaterialChannel, setSaveMaterialChannel, int, int, m_SaveMaterialChannel)
OVCAM_GETSET(EnvironmentOverride, setEnvironmentOverride, int, int, m_EnvironmentOverride)
OVCAM_GETSET(Visible, setVisible, int, int, m_Visible)
OVCAM_GETSET(InternallyDisabled, setInternallyDisabled, int, int, m_InternallyDisabled)
OVCAM_GETSET(EnvironmentCode, setEnvironmentCode, int, int, m_EnvironmentCode)
OVCAM_GETSET(BlurryReflectionSamples, setBlurryReflectionSamples, short, int, m_BlurryReflectionSamples)
OVCAM_GETSET(BlurryReflectionJitter, setBlurryReflectionJitter, double, double, m_BlurryReflectionJitter)
OVCAM_GETSET(BlurryRefractionSamples, setBlurryRefractionSamples, short, int, m_BlurryRefractionSamples)
OVCAM_GETSET(BlurryRefractionJitter, setBlurryRefractionJitter, double, double, m_BlurryRefractionJitter)
OVCAM_GETSET(RadiositySteps, setRadiositySteps, short, int, m_RadiositySteps)
OVCAM_GETSET(TargetResidual, setTargetResidual, double, double, m_TargetResidual)
OVCAM_GETSET(ColorBleeding, setColorBleeding, double, double, m_ColorBleeding)
OVCAM_GETSET(Dormant, SetDormant, int, int, m_Dormant)

double ov4_OvCamera::FocalDistance() {
  assertReadEnabled();
  // Also the radius of lensArc: an eye at (0,0,0) and a target at (100,0,0) give 100. It is 0 when
  // the two coincide.
  return m_camera.distanceTo(m_target);
}

// Hands out a copy that the caller must free, or null for a camera without a name.
Acad::ErrorStatus ov4_OvCamera::Name(WCHAR*& v) {
  OVCAM_TRACE("Name");
  assertReadEnabled();
  v = dup_or_null(m_name);
  return Acad::eOk;
}
// Keeps the name at full length in memory; the cut to 95 characters comes with filing. Null
// removes the name.
Acad::ErrorStatus ov4_OvCamera::setName(const WCHAR* v) {
  OVCAM_TRACE("setName");
  assertWriteEnabled(true, true);
  // The old string is released before the new one is copied, so v must not point into m_name
  // itself.
  free(m_name);
  m_name = dup_or_null(v);
  return Acad::eOk;
}
// The caller frees the copy, as with Name.
Acad::ErrorStatus ov4_OvCamera::SaveName(WCHAR*& v) {
  OVCAM_TRACE("SaveName");
  assertReadEnabled();
  v = dup_or_null(m_SaveName);
  return Acad::eOk;
}
// Null is kept as null here but filed as an empty string, so after a round trip through a drawing
// it comes back empty.
Acad::ErrorStatus ov4_OvCamera::setSaveName(const WCHAR* v) {
  OVCAM_TRACE("setSaveName");
  assertWriteEnabled(true, true);
  free(m_SaveName);
  m_SaveName = dup_or_null(v);
  return Acad::eOk;
}
// Does the same as SetDormant(0), undo recording included, and lets subViewportDraw show the
// camera again.
Acad::ErrorStatus ov4_OvCamera::WakeUp() {
  OVCAM_TRACE("WakeUp");
  assertWriteEnabled(true, true);
  m_Dormant = 0;
  return Acad::eOk;
}
void ov4_OvCamera::FixSickCamera() {
  OVCAM_TRACE("FixSickCamera");
  // With eye and target at one point there is no view direction for lensArc to normalise. Both at
  // (0,0,0) puts the target at (0,0,500); the direction is then parallel to an up vector of
  // (0,0,1), a case for which lensArc has its own fallback. No write check is made here, so the
  // caller must have the camera open for write.
  if (m_camera.isEqualTo(m_target, AcGeContext::gTol.equalPoint())) m_target.z += 500.0;
}
// Selection is display state: it is not filed, and setting it neither needs write access nor
// records undo. subViewportDraw reads it to decide whether to expand the camera.
void ov4_OvCamera::SetSelected(int v) {
  OVCAM_TRACE("SetSelected");
  m_selected = v;
}
int ov4_OvCamera::Selected() const {
  OVCAM_TRACE("Selected");
  return m_selected;
}
// Holds 2.0 until subViewportDraw first gets past its early returns, then 2.5% of the viewport
// height at the latest draw: a height of 200 gives 5.
double ov4_OvCamera::GetNodeRadius() const {
  OVCAM_TRACE("GetNodeRadius");
  return m_nodeRadius;
}

// ---- Drawing-file record ----------------------------------------------------------------------
Acad::ErrorStatus ov4_OvCamera::dwgOutFields(AcDbDwgFiler* filer) const {
  OVCAM_TRACE("dwgOutFields");
  assertReadEnabled();
  // The base class files its part first, and dwgInFields reads it first. From here on, order and
  // type of each item must match the reader.
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  WCHAR item[kPrefixLen + kMaxName + 1];
  u16cpy(item, kPrefix);
  // The count includes the terminator, so at most 95 characters follow the prefix. A camera
  // without a name files the bare prefix, which reads back as null.
  if (m_name) lstrcpynW(item + kPrefixLen, m_name, int(kMaxName + 1));
  filer->writeString(item);
  // The geometry stands before the version because the older layout has it right behind the name
  // too; the reader can take these four items before it knows the layout.
  filer->writePoint3d(m_camera);
  filer->writePoint3d(m_target);
  filer->writeDouble(m_angle);
  filer->writeVector3d(m_normal);
  filer->writeUInt16(kRecordVersion);
  filer->writeBoolean(m_Visible);
  // Filed as 16 bits although the accessors use int, so the code must fit a short to survive
  // filing.
  filer->writeInt16(m_EnvironmentCode);
  filer->writeBoolean(m_EnvironmentOverride);
  filer->writeBoolean(m_override);
  filer->writeInt16(m_cx);
  filer->writeInt16(m_cy);
  filer->writeInt16(m_projection);
  filer->writeInt16(m_SaveType);
  filer->writeString(m_SaveName ? m_SaveName : u"");
  filer->writeBoolean(m_SaveImageDuringRender);
  filer->writeInt16(m_Quality);
  filer->writeDouble(m_Noise);
  filer->writeInt16(m_BouncesReflection);
  filer->writeInt16(m_BouncesRefraction);
  filer->writeBoolean(m_SoftShadows);
  filer->writeInt16(m_Samples);
  filer->writeBoolean(m_DOF);
  filer->writeDouble(m_FStop);
  filer->writeBoolean(m_BlurryReflections);
  filer->writeBoolean(m_BlurryRefractions);
  filer->writeBoolean(m_Caustics);
  filer->writeBoolean(m_RecalculateLights);
  filer->writeInt16(m_RenderMethod);
  filer->writeBoolean(m_IsCurrentWalkaboutCamera);
  filer->writeBoolean(m_IsInterior);
  filer->writeBoolean(m_SaveAlphaChannel);
  filer->writeBoolean(m_SaveDistanceChannel);
  // The items from here to the colour bleeding came with version 1, dormancy with version 2 and
  // the material channel with version 4. A new field goes at the end, with a higher kRecordVersion
  // and its own test in dwgInFields.
  filer->writeBoolean(m_InternallyDisabled);
  filer->writeInt16(m_BlurryReflectionSamples);
  filer->writeDouble(m_BlurryReflectionJitter);
  filer->writeInt16(m_BlurryRefractionSamples);
  filer->writeDouble(m_BlurryRefractionJitter);
  filer->writeInt16(m_RadiositySteps);
  filer->writeDouble(m_TargetResidual);
  filer->writeDouble(m_ColorBleeding);
  filer->writeBoolean(m_Dormant);
  filer->writeBoolean(m_SaveMaterialChannel);
  return filer->filerStatus();
}

Acad::ErrorStatus ov4_OvCamera::dwgInFields(AcDbDwgFiler* filer) {
  OVCAM_TRACE("dwgInFields");
  assertWriteEnabled(true, true);
  // Set to null at once, so that an early return below leaves no dangling pointer for the
  // destructor to free again.
  free(m_name);
  m_name = nullptr;
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;

  // The name item goes through a work buffer of fixed size: a longer item from a file is cut.
  WCHAR work[kWorkBuffer] = {};
  ACHAR* item = nullptr;
  filer->readString(&item);
  // Copies at most 99 characters. If the filer gave no string, the zeroed buffer stays empty and
  // the record is read as the older layout without a name.
  if (item) lstrcpynW(work, item, int(kWorkBuffer));
  free(item);
  filer->readPoint3d(&m_camera);
  filer->readPoint3d(&m_target);
  filer->readDouble(&m_angle);
  filer->readVector3d(&m_normal);

  if (u16ncmp(work, kPrefix, kPrefixLen) == 0) {
    // "ov4+Hall" gives "Hall"; the bare prefix gives null, so an empty name does not survive
    // filing as an empty string.
    m_name = work[kPrefixLen] ? dup_cut(work + kPrefixLen) : nullptr;
    uint16_t version = 0;
    filer->readUInt16(&version);
    // Must come before the reads below: the layout of a version 5 record is unknown here, and its
    // items would land in the wrong fields.
    if (version > kRecordVersion) return Acad::eMakeMeProxy;
    filer->readBoolean(&m_Visible);
    filer->readInt16(&m_EnvironmentCode);
    filer->readBoolean(&m_EnvironmentOverride);
    filer->readBoolean(&m_override);
    filer->readInt16(&m_cx);
    filer->readInt16(&m_cy);
    filer->readInt16(&m_projection);
    filer->readInt16(&m_SaveType);
    ACHAR* saveName = nullptr;
    filer->readString(&saveName);
    free(m_SaveName);
    // Unlike m_name, a missing save name becomes an empty string, the same as the default.
    m_SaveName = saveName ? u16dup(saveName) : u16dup(u"");
    free(saveName);
    filer->readBoolean(&m_SaveImageDuringRender);
    filer->readInt16(&m_Quality);
    filer->readDouble(&m_Noise);
    filer->readInt16(&m_BouncesReflection);
    filer->readInt16(&m_BouncesRefraction);
    filer->readBoolean(&m_SoftShadows);
    filer->readInt16(&m_Samples);
    filer->readBoolean(&m_DOF);
    filer->readDouble(&m_FStop);
    filer->readBoolean(&m_BlurryReflections);
    filer->readBoolean(&m_BlurryRefractions);
    filer->readBoolean(&m_Caustics);
    filer->readBoolean(&m_RecalculateLights);
    filer->readInt16(&m_RenderMethod);
    filer->readBoolean(&m_IsCurrentWalkaboutCamera);
    filer->readBoolean(&m_IsInterior);
    filer->readBoolean(&m_SaveAlphaChannel);
    filer->readBoolean(&m_SaveDistanceChannel);
    // Fields that an older record lacks keep what the object already held, on a new camera the
    // constructor's defaults. A version 2 record, for example, fills this block and m_Dormant,
    // gets its roll reset, and leaves m_SaveMaterialChannel at 1.
    if (version >= 1) {
      filer->readBoolean(&m_InternallyDisabled);
      filer->readInt16(&m_BlurryReflectionSamples);
      filer->readDouble(&m_BlurryReflectionJitter);
      filer->readInt16(&m_BlurryRefractionSamples);
      filer->readDouble(&m_BlurryRefractionJitter);
      filer->readInt16(&m_RadiositySteps);
      filer->readDouble(&m_TargetResidual);
      filer->readDouble(&m_ColorBleeding);
    }
    if (version >= 2) filer->readBoolean(&m_Dormant);
    // Records before version 3 kept no roll: they read with the camera upright.
    if (version < 3) setRotation(0.0);
    if (version >= 4) filer->readBoolean(&m_SaveMaterialChannel);
  } else {
    // The older layout: the bare name and the geometry, nothing more.
    m_name = work[0] ? dup_cut(work) : nullptr;
  }
  // The filed override is read above only to keep the items in step; a camera that has been read
  // starts with it off, whichever layout it came from.
  m_override = 0;
  // Undo puts a state back by reading it through a filer of this type, so the flag tells such a
  // restore from an ordinary load or copy.
  if (filer->filerType() == AcDb::kUndoFiler) m_restoredByUndo = 1;
  return filer->filerStatus();
}

// ---- DXF --------------------------------------------------------------------------------------
// The angle is filed as group 40 and the up vector as group 12; files that name them 140 and 210
// read as well.
Acad::ErrorStatus ov4_OvCamera::dxfOutFields(AcDbDxfFiler* filer) const {
  OVCAM_TRACE("dxfOutFields");
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  // dxfInFields looks for this same marker, so both texts must change together. Only geometry,
  // angle, name and version follow it; the render settings do not travel through DXF.
  filer->writeItem(AcDb::kDxfSubclass, u"ov4_OvCamera");
  filer->writeItem(AcDb::kDxfInt16, int16_t(kRecordVersion));
  filer->writeItem(AcDb::kDxfXCoord, m_camera);
  filer->writeItem(AcDb::DxfCode(11), m_target);
  // In degrees, as held in memory: lensArc turns 45 into 22.5 degrees to each side.
  filer->writeItem(AcDb::kDxfReal, m_angle);
  WCHAR name[kMaxName + 1] = {};
  // The name goes out without the drawing record's prefix. A camera without one writes an empty
  // string, which reads back as null.
  if (m_name) lstrcpynW(name, m_name, int(kMaxName + 1));
  filer->writeItem(AcDb::kDxfText, name);
  filer->writeItem(AcDb::DxfCode(12), m_normal);
  return Acad::eOk;
}

Acad::ErrorStatus ov4_OvCamera::dxfInFields(AcDbDxfFiler* filer) {
  OVCAM_TRACE("dxfInFields");
  assertWriteEnabled(true, true);
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  // Without the marker the read stops before a field of the camera is touched.
  if (!filer->atSubclassData(u"ov4_OvCamera")) return Acad::ErrorStatus(52);
  // The up vector to use when the data has neither group 12 nor group 210.
  m_normal = AcGeVector3d(0, 0, 1);
  resbuf rb{};
  while (es == Acad::eOk) {
    // Running out of groups also ends the loop through a status other than eOk, so that status is
    // not returned; the filer's own status at the end decides.
    es = filer->readItem(&rb);
    if (es != Acad::eOk || rb.restype == -1) break;
    switch (rb.restype) {
      case 1: {
        free(m_name);
        // Copied because the group's string is released below. Should the group occur twice, the
        // last one counts.
        m_name = rb.resval.rstring && rb.resval.rstring[0] ? dup_cut(rb.resval.rstring) : nullptr;
        break;
      }
      case 10: m_camera = AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); break;
      case 11: m_target = AcGePoint3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); break;
      case 40:
      case 140: m_angle = rb.resval.rreal; break;
      case 12:
      case 210: m_normal = AcGeVector3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); break;
      // Skips unknown groups, and the version with them: it is written to DXF but not checked on
      // reading.
      default: break;
    }
    // The filer hands over the group's string or chunk: release it as a one-group chain.
    if (auto* held = static_cast<resbuf*>(malloc(sizeof(resbuf)))) {
      *held = rb;
      // acutRelRb frees a whole chain and its nodes. It therefore gets a heap copy instead of the
      // local rb, and the null link confines it to this one group.
      held->rbnext = nullptr;
      acutRelRb(held);
    }
    // Drops the pointer to the string just released before the next group is read into rb.
    rb = resbuf{};
  }
  return filer->filerStatus();
}
