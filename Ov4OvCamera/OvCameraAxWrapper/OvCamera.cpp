// The camera's automation object: its class and interface ids, its members as the type library
// lists them, and every property read and written through the camera entity.
#include "OvCamera.h"

#include "wrapper_log.h"

#include <acdocman.h>

#include <cstdlib>

// Lets automation clients read and change a camera entity stored in a drawing, and create new
// ones. The code here keeps no camera values: each property call goes through WithCamera, which
// locks the document, opens the entity behind m_objId, runs an accessor and closes it again.
// Macros generate most getter and setter pairs, one macro per kind of value, and _DispatchTable
// ties names and ids to these pairs. CreateNewObject stands apart from this path, as its camera
// has no id until the owner record accepts it.
const CLSID CLSID_OvCamera = {0x6AA50B1B, 0x145C, 0x46FC, {0xA6, 0x50, 0x2C, 0x40, 0x30, 0x2D, 0x8E, 0x1B}};
// Clients ask for the interface by this value, so it has to stay fixed for as long as the
// interface does. It also labels the error information that CreateNewObject raises.
const IID IID_IOvCamera = {0x613FA158, 0x28F5, 0x48AD, {0x95, 0x57, 0x1E, 0x1E, 0xC5, 0x7D, 0xDC, 0x3C}};
// COM matches ids by value alone, so all three have to agree with the type library and the
// registration.
const GUID LIBID_ov4_OVCAMERAAXWRAPPERLib = {0x3219F4D8, 0xA403, 0x4BB2, {0xB7, 0x37, 0xCF, 0xD0, 0x53, 0xB7, 0xFB, 0xBC}};

namespace {
constexpr char kSource[] = "Ov4OvCamera\\OvCameraAxWrapper\\OvCamera.cpp";
}  // namespace

// The class prefix and the method name are joined as adjacent string literals, so name has to be a
// literal. In the property macros, "get_" #Prop with Angle as Prop gives COvCamera::get_Angle.
#define TRACE_METHOD(name) OVWRAP_TRACE("COvCamera::" name, kSource)

COvCamera::COvCamera() { TRACE_METHOD("COvCamera"); }

// Hands out the table that links each automation name and id to its accessors. Clients may have
// the numeric ids compiled in, so an id stays with its property, and a new property needs one that
// is not taken yet.
const ovatl::DispatchMember<COvCamera>* COvCamera::_DispatchTable() {
  using _DispatchClass = COvCamera;
  // Built once, on the first call, and kept in static storage, so the returned pointer stays valid
  // after the call. Rows need not follow the ids: Rotation has 39 and stands between Lens with 5
  // and OutputX with 7. The pointer carries no count, so the row of nulls marks the end, and new
  // rows go above it.
  static const ovatl::DispatchMember<COvCamera> table[] = {
      DISPATCH_PROPERTY(Name, 1, BSTR, u"property Name")
      DISPATCH_PROPERTY(camera, 2, VARIANT, u"property Camera")
      DISPATCH_PROPERTY(target, 3, VARIANT, u"property Target")
      DISPATCH_PROPERTY(Angle, 4, double, u"property Angle")
      DISPATCH_PROPERTY(Lens, 5, double, u"property Lens")
      DISPATCH_PROPERTY(Rotation, 39, double, u"property Rotation")
      DISPATCH_PROPERTY(OutputX, 7, SHORT, u"property OutputX")
      DISPATCH_PROPERTY(OutputY, 8, SHORT, u"property OutputY")
      DISPATCH_PROPERTY(Projection, 9, SHORT, u"property Projection")
      DISPATCH_PROPERTY(SaveType, 10, SHORT, u"property SaveType")
      DISPATCH_PROPERTY(SaveName, 11, BSTR, u"property SaveName")
      DISPATCH_PROPERTY(SaveImageDuringRender, 12, SHORT, u"property SaveImageDuringRender")
      DISPATCH_PROPERTY(Quality, 13, SHORT, u"property Quality")
      DISPATCH_PROPERTY(Noise, 14, double, u"property Noise")
      DISPATCH_PROPERTY(BouncesReflection, 15, SHORT, u"property BouncesReflection")
      DISPATCH_PROPERTY(BouncesRefraction, 16, SHORT, u"property BouncesRefraction")
      DISPATCH_PROPERTY(SoftShadows, 17, SHORT, u"property SoftShadows")
      DISPATCH_PROPERTY(Samples, 18, SHORT, u"property Samples")
      DISPATCH_PROPERTY(DOF, 19, SHORT, u"property DOF")
      DISPATCH_PROPERTY(FStop, 20, double, u"property FStop")
      DISPATCH_PROPERTY(BlurryReflections, 21, SHORT, u"property BlurryReflections")
      DISPATCH_PROPERTY(BlurryTransparency, 22, SHORT, u"property BlurryTransparency")
      DISPATCH_PROPERTY(Caustics, 23, SHORT, u"property Caustics")
      DISPATCH_PROPERTY(RecalculateLights, 24, SHORT, u"property RecalculateLights")
      DISPATCH_PROPERTY(RenderMethod, 25, SHORT, u"property RenderMethod")
      DISPATCH_PROPERTY(IsInterior, 26, SHORT, u"property IsInterior")
      DISPATCH_PROPERTY(SaveAlphaChannel, 27, SHORT, u"property SaveAlphaChannel")
      DISPATCH_PROPERTY(SaveDistanceChannel, 28, SHORT, u"property SaveDistanceChannel")
      DISPATCH_PROPERTY(EnvironmentOverride, 29, SHORT, u"property EnvironmentOverride")
      DISPATCH_PROPERTY(EnvironmentCode, 30, SHORT, u"property EnvironmentCode")
      DISPATCH_PROPERTY(Visibility, 31, SHORT, u"property Visiblity")
      DISPATCH_PROPERTY(BlurryReflectionSamples, 32, SHORT, u"property BlurryReflectionSamples")
      DISPATCH_PROPERTY(BlurryRefractionSamples, 33, SHORT, u"property BlurryRefractionSamples")
      DISPATCH_PROPERTY(BlurryReflectionJitter, 34, double, u"property BlurryReflectionJitter")
      DISPATCH_PROPERTY(BlurryRefractionJitter, 35, double, u"property BlurryRefractionJitter")
      DISPATCH_PROPERTY(RadiositySteps, 36, SHORT, u"property RadiositySteps")
      DISPATCH_PROPERTY(RadiosityTargetResidual, 37, double, u"property RadiosityTargetResidual")
      DISPATCH_PROPERTY(RadiosityColorBleeding, 38, double, u"property RadiosityColorBleeding")
      DISPATCH_PROPERTY(SaveMaterialChannel, 40, SHORT, u"property SaveMaterialChannel")
      {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr}};
  return table;
}

// Runs f on the open camera and turns the way there into an HRESULT. Getters pass kForRead;
// setters pass kForWrite, without which the entity may not be modified. S_OK says that the camera
// was opened and f ran, not that the entity accepted the value. Getters write through pVal inside
// f, so a failed lock or open leaves the caller's argument as it was.
template <class F>
HRESULT COvCamera::WithCamera(AcDb::OpenMode mode, F f) {
  // An automation call can arrive outside any command, when nothing else has locked the document.
  // Being declared first, the lock is released last, after the camera has been closed.
  AcAxDocLock lock(m_objId);
  if (lock.lockStatus() != Acad::eOk) return E_ACCESSDENIED;
  ov4_OvCamera* camera = nullptr;
  // The typed open also fails for an id that is null, erased or of another class of object.
  // Nothing is open then, so there is nothing to close on this path.
  if (acdbOpenObject(camera, m_objId, mode) != Acad::eOk) return E_ACCESSDENIED;
  // f returns nothing, so an accessor with a result of its own has to carry it out in a captured
  // variable, as the point getters do with the HRESULT of setVariant.
  f(camera);  // the accessors' statuses are not examined
  // An entity left open would block later opens for writing. After a setter, closing is also what
  // commits the change to the drawing.
  camera->close();
  return S_OK;
}

// Tells a client whether a failed call on this interface may have left an error object to fetch.
// S_FALSE is itself a success code, so the answer has to be compared with S_OK; SUCCEEDED would
// accept both.
HRESULT COvCamera::InterfaceSupportsErrorInfo(REFIID riid) {
  TRACE_METHOD("InterfaceSupportsErrorInfo");
  for (const IID* iid : {&IID_IOvCamera, &IID_IAcadEntity, &IID_IPerPropertyBrowsing})
    if (*iid == riid) return S_OK;
  return S_FALSE;
}

// ---- Properties ---------------------------------------------------------------------------------
// A getter with a null out argument has nowhere to write: E_POINTER before anything is opened.

// Numbers kept by the entity in the same type.
#define OVCAMERA_SAME(Prop, T, Getter, Setter)                                                   \
  HRESULT COvCamera::get_##Prop(T* pVal) {                                                       \
    TRACE_METHOD("get_" #Prop);                                                                  \
    if (!pVal) return E_POINTER;                                                                 \
    return WithCamera(AcDb::kForRead, [&](ov4_OvCamera* c) {                                     \
      T v{};                                                                                     \
      c->Getter(v);                                                                              \
      *pVal = v;                                                                                 \
    });                                                                                          \
  }                                                                                              \
  HRESULT COvCamera::put_##Prop(T newVal) {                                                      \
    TRACE_METHOD("put_" #Prop);                                                                  \
    return WithCamera(AcDb::kForWrite, [&](ov4_OvCamera* c) { c->Setter(newVal); });              \
  }
// 16-bit values of an entity integer: the low 16 bits out, sign-extended in.
#define OVCAMERA_INT(Prop, Getter, Setter)                                                       \
  HRESULT COvCamera::get_##Prop(short* pVal) {                                                   \
    TRACE_METHOD("get_" #Prop);                                                                  \
    if (!pVal) return E_POINTER;                                                                 \
    return WithCamera(AcDb::kForRead, [&](ov4_OvCamera* c) {                                     \
      int v = 0;                                                                                 \
      c->Getter(v);                                                                              \
      *pVal = short(v);                                                                          \
    });                                                                                          \
  }                                                                                              \
  HRESULT COvCamera::put_##Prop(short newVal) {                                                  \
    TRACE_METHOD("put_" #Prop);                                                                  \
    return WithCamera(AcDb::kForWrite, [&](ov4_OvCamera* c) { c->Setter(int(newVal)); });         \
  }

// Each row from here on yields one get_ and one put_ method. The entity's accessors may be named
// differently from the property: OutputX uses cx and setCx, BlurryTransparency uses
// BlurryRefractions, Visibility uses Visible. In the INT rows an entity value of 70000 is read as
// 4464 (70000 - 65536), while a written -1 arrives as -1. The getters start from a zeroed local,
// so an accessor that writes nothing gives 0 together with S_OK.
OVCAMERA_SAME(Angle, double, angle, setAngle)
OVCAMERA_SAME(Rotation, double, rotation, setRotation)
OVCAMERA_SAME(OutputX, short, cx, setCx)
OVCAMERA_SAME(OutputY, short, cy, setCy)
OVCAMERA_SAME(Projection, short, projection, setProjection)
OVCAMERA_SAME(SaveType, short, SaveType, setSaveType)
OVCAMERA_INT(SaveImageDuringRender, SaveImageDuringRender, setSaveImageDuringRender)
OVCAMERA_SAME(Quality, short, Quality, setQuality)
OVCAMERA_SAME(Noise, double, Noise, setNoise)
OVCAMERA_SAME(BouncesReflection, short, BouncesReflection, setBouncesReflection)
OVCAMERA_SAME(BouncesRefraction, short, BouncesRefraction, setBouncesRefraction)
OVCAMERA_INT(SoftShadows, SoftShadows, setSoftShadows)
OVCAMERA_SAME(Samples, short, Samples, setSamples)
OVCAMERA_INT(DOF, DOF, setDOF)
OVCAMERA_SAME(FStop, double, FStop, setFStop)
OVCAMERA_INT(BlurryReflections, BlurryReflections, setBlurryReflections)
OVCAMERA_INT(BlurryTransparency, BlurryRefractions, setBlurryRefractions)
OVCAMERA_INT(Caustics, Caustics, setCaustics)
OVCAMERA_INT(RecalculateLights, RecalculateLights, setRecalculateLights)
OVCAMERA_SAME(RenderMethod, short, RenderMethod, setRenderMethod)
OVCAMERA_INT(IsInterior, IsInterior, setIsInterior)
OVCAMERA_INT(SaveAlphaChannel, SaveAlphaChannel, setSaveAlphaChannel)
OVCAMERA_INT(SaveDistanceChannel, SaveDistanceChannel, setSaveDistanceChannel)
OVCAMERA_INT(EnvironmentOverride, EnvironmentOverride, setEnvironmentOverride)
OVCAMERA_INT(EnvironmentCode, EnvironmentCode, setEnvironmentCode)
OVCAMERA_INT(Visibility, Visible, setVisible)
// Read as 16 bits, written as 32.
OVCAMERA_SAME(BlurryReflectionSamples, short, BlurryReflectionSamples, setBlurryReflectionSamples)
OVCAMERA_SAME(BlurryRefractionSamples, short, BlurryRefractionSamples, setBlurryRefractionSamples)
OVCAMERA_SAME(BlurryReflectionJitter, double, BlurryReflectionJitter, setBlurryReflectionJitter)
OVCAMERA_SAME(BlurryRefractionJitter, double, BlurryRefractionJitter, setBlurryRefractionJitter)
OVCAMERA_SAME(RadiositySteps, short, RadiositySteps, setRadiositySteps)
OVCAMERA_SAME(RadiosityTargetResidual, double, TargetResidual, setTargetResidual)
OVCAMERA_SAME(RadiosityColorBleeding, double, ColorBleeding, setColorBleeding)
OVCAMERA_INT(SaveMaterialChannel, SaveMaterialChannel, setSaveMaterialChannel)
OVCAMERA_INT(Override, override, setOverride)

// Texts: the entity hands out a copy on the shared runtime heap, freed here once copied.
#define OVCAMERA_TEXT(Prop, Getter, Setter)                                                      \
  HRESULT COvCamera::get_##Prop(BSTR* pVal) {                                                    \
    TRACE_METHOD("get_" #Prop);                                                                  \
    if (!pVal) return E_POINTER;                                                                 \
    return WithCamera(AcDb::kForRead, [&](ov4_OvCamera* c) {                                     \
      WCHAR* text = nullptr;                                                                     \
      c->Getter(text);                                                                           \
      *pVal = SysAllocString(text ? text : u"");                                                 \
      std::free(text);                                                                           \
    });                                                                                          \
  }                                                                                              \
  HRESULT COvCamera::put_##Prop(BSTR newVal) {                                                   \
    TRACE_METHOD("put_" #Prop);                                                                  \
    return WithCamera(AcDb::kForWrite, [&](ov4_OvCamera* c) { c->Setter(newVal ? newVal : u""); }); \
  }

OVCAMERA_TEXT(Name, Name, setName)
OVCAMERA_TEXT(SaveName, SaveName, setSaveName)

// Points: a variant of three doubles. A value that is no such point changes nothing.
#define OVCAMERA_POINT(Prop, Getter, Setter)                                                     \
  HRESULT COvCamera::get_##Prop(VARIANT* pVal) {                                                 \
    TRACE_METHOD("get_" #Prop);                                                                  \
    if (!pVal) return E_POINTER;                                                                 \
    HRESULT made = S_OK;                                                                         \
    const HRESULT hr = WithCamera(AcDb::kForRead, [&](ov4_OvCamera* c) {                         \
      AcGePoint3d p;                                                                             \
      c->Getter(p);                                                                              \
      VariantInit(pVal);                                                                         \
      made = AcAxPoint3d(p).setVariant(*pVal);                                                   \
    });                                                                                          \
    return FAILED(hr) ? hr : made;                                                               \
  }                                                                                              \
  HRESULT COvCamera::put_##Prop(VARIANT newVal) {                                                \
    TRACE_METHOD("put_" #Prop);                                                                  \
    AcAxPoint3d p;                                                                               \
    try {                                                                                        \
      p = newVal;                                                                                \
    } catch (const _com_error& e) {                                                              \
      return e.Error();                                                                          \
    }                                                                                            \
    return WithCamera(AcDb::kForWrite, [&](ov4_OvCamera* c) { c->Setter(p); });                   \
  }

OVCAMERA_POINT(camera, camera, setCamera)
OVCAMERA_POINT(target, target, setTarget)

HRESULT COvCamera::get_Lens(double* pVal) {
  TRACE_METHOD("get_Lens");
  // Tested before WithCamera, because the lambda writes through pVal without looking at it again.
  if (!pVal) return E_POINTER;
  // AngleToLens returns its result instead of filling a reference, so this pair is written by hand
  // and not made by a macro.
  return WithCamera(AcDb::kForRead, [&](ov4_OvCamera* c) { *pVal = c->AngleToLens(); });
}

HRESULT COvCamera::put_Lens(double newVal) {
  TRACE_METHOD("put_Lens");
  // A lens is stored as an angle: the converted value goes through setAngle, the same setter that
  // put_Angle uses, so the later of the two calls wins and get_Angle then shows the converted
  // value.
  return WithCamera(AcDb::kForWrite, [&](ov4_OvCamera* c) { c->setAngle(ov4_OvCamera::LensToAngle(newVal)); });
}

// ---- A new camera -------------------------------------------------------------------------------

HRESULT COvCamera::CreateNewObject(AcDbObjectId& objectId, AcDbObjectId& ownerId, ACHAR*) {
  // Adds a camera with default properties to the block table record ownerId and returns its id in
  // objectId. The unnamed text argument is ignored. Until the append succeeds the camera belongs
  // to this function, which deletes it on each failure after its creation; afterwards it belongs
  // to the database. m_objId is not set here.
  TRACE_METHOD("CreateNewObject");
  // Each failure below gives the client the same text and E_FAIL, so the step that failed cannot
  // be told from the result.
  auto failed = [] { return Error(u"Failed to create ov4_OvCamera", IID_IOvCamera, E_FAIL); };
  // The document is found through the owner's id, since the new camera does not have one yet.
  AcAxDocLock lock(ownerId);
  if (lock.lockStatus() != Acad::eOk) return failed();
  auto* camera = new ov4_OvCamera();
  // Defaults such as layer and colour come from the database that will hold the camera. It has to
  // be named here because the camera is not part of any database before the append.
  camera->setDatabaseDefaults(ownerId.database());
  AcDbBlockTableRecord* owner = nullptr;
  // Appending modifies the record, hence kForWrite; the open fails while the record is already
  // open elsewhere, or if ownerId names something other than a block table record.
  if (acdbOpenObject(owner, ownerId, AcDb::kForWrite) != Acad::eOk) {
    // No database knows the camera yet, so a plain delete is the way to release it.
    delete camera;
    return failed();
  }
  // Fills objectId on success. From then on the camera may be closed but no longer deleted,
  // because the database holds it.
  if (owner->appendAcDbEntity(objectId, camera) != Acad::eOk) {
    // The record was opened successfully, so it has to be closed on this path too, or it would
    // stay open for writing and block later users of the block.
    owner->close();
    delete camera;
    return failed();
  }
  owner->close();
  // The append leaves the camera open for writing. Until this close, an open of the same id, such
  // as the one WithCamera makes for a first property call, would be refused.
  camera->close();
  return S_OK;
}
