// The plug-in's light wrapper: one light of a drawing as a record-backed scene-object light or as a
// sky dome kept in an owned COV4SkyDome; the block that shows a light, looked up in the drawing or
// loaded from the installation's lights folder and swapped when the light's geometry or fixture
// changes; a luminaire's fixture and material as texts; HDR sky domes.
#include <browser2/OV4Light.h>

#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/ShellUtilities.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <ov3objects/light.h>
#include <rxmfcapi.h>
#include <win32/text.h>

#include "acdbads.h"
#include "aced.h"

namespace {

// The luminaire texts of the scene-object light are copied out whole: names and materials hold up
// to 512 characters, libraries 260.
constexpr int kNameChars = 512;
constexpr int kLibraryChars = 260;

// These two application names mark an entity's extended data; Load decides by them whether it
// reads a light or a dome.
const WCHAR kLightApp[] = u"OV3_LIGHT";
const WCHAR kDomeApp[] = u"OV4_DOMESOURCE";

// One hook shared by all lights, null until SetDomeInsertion installs one.
COV4Light::DomeInsertion g_domeInsertion = nullptr;

// Null while the plug-in object does not exist, so callers test the result.
CMyOv3Toolkit* toolkit() { return g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr; }

bool has_xdata(AcDbObject* object, const WCHAR* app) {
  resbuf* data = object->xData(app);
  const bool found = data != nullptr;
  acutRelRb(data);
  return found;
}

void redraw(AcDbObjectId id) {
  ads_name name;
  // Mode 1 redraws just this entity; an id without an ads name is skipped silently.
  if (acdbGetAdsName(name, id) == Acad::eOk) acedRedraw(name, 1);
}

}  // namespace

COV4Light::COV4Light(COV4Doc* doc) : COv4AcLight(doc, 0), m_pDoc(doc) {}

COV4Light::~COV4Light() {
  // The light owns its dome. Deleting null is allowed, so a light without one needs no test.
  delete m_pSkyDome;
  m_pSkyDome = nullptr;
}

// ---- Kind ---------------------------------------------------------------------------------------

int COV4Light::Type() {
  // The override wins over the record's kind, because a dome is not kept in the light record.
  if (m_iTypeOverride == OV4_LIGHT_KIND_SKYDOME) return OV4_LIGHT_KIND_SKYDOME;
  return COv3Light::Type();
}

// Turning a dome into a dome again keeps the existing object and its settings. Any other kind
// deletes the dome, and its settings are lost with it, before the kind goes to the light record.
int COV4Light::SetType(int kind) {
  OV4_TRACE();
  if (kind == OV4_LIGHT_KIND_SKYDOME) {
    if (!m_pSkyDome) m_pSkyDome = new COV4SkyDome(m_pDoc, this);
    m_iTypeOverride = OV4_LIGHT_KIND_SKYDOME;
    return 1;
  }
  delete m_pSkyDome;
  m_pSkyDome = nullptr;
  m_iTypeOverride = 0;
  return COv4AcLight::SetType(kind);
}

int COV4Light::Geometry() { return m_pSkyDome ? 0 : COv4AcLight::Geometry(); }

int COV4Light::SetGeometry(int geometry) {
  // Read before the base call changes it. A goniometric light going from 1 to 3 is then given the
  // lt_linear block, while setting 3 again swaps nothing.
  const int before = Geometry();
  const int result = COv4AcLight::SetGeometry(geometry);
  // The swap's own answer is not the caller's: a light without its block keeps the old one.
  if (Type() == OV3_KIND_GONIOMETRIC && geometry != before) ChangeGoniometricBlock();
  return result;
}

// ---- Settings a dome keeps itself ---------------------------------------------------------------

int COV4Light::SetLampColor(float kelvin) { return m_pSkyDome ? m_pSkyDome->SetLampColor(kelvin) : COv3Light::SetLampColor(kelvin); }
// In this group the presence of the dome object, not Type(), decides who answers: the dome if
// there is one, otherwise the light record.
float COV4Light::LampColor() { return m_pSkyDome ? m_pSkyDome->LampColor() : COv3Light::LampColor(); }
int COV4Light::SetFalloffExponent(float exponent) {
  return m_pSkyDome ? m_pSkyDome->SetFalloffExponent(exponent) : COv3Light::SetFalloffExponent(exponent);
}
float COV4Light::FalloffExponent() { return m_pSkyDome ? m_pSkyDome->FalloffExponent() : COv3Light::FalloffExponent(); }
int COV4Light::SetShadowDarkness(float darkness) {
  return m_pSkyDome ? m_pSkyDome->SetShadowDarkness(darkness) : COv3Light::SetShadowDarkness(darkness);
}
float COV4Light::ShadowDarkness() { return m_pSkyDome ? m_pSkyDome->ShadowDarkness() : COv3Light::ShadowDarkness(); }
int COV4Light::SetShadowSamples(int samples) { return m_pSkyDome ? m_pSkyDome->SetSamples(samples) : COv3Light::SetShadowSamples(samples); }
int COV4Light::ShadowSamples() { return m_pSkyDome ? m_pSkyDome->Samples() : COv3Light::ShadowSamples(); }
int COV4Light::SetShadowJitter(float jitter) { return m_pSkyDome ? m_pSkyDome->SetJitter(jitter) : COv3Light::SetShadowJitter(jitter); }
float COV4Light::ShadowJitter() { return m_pSkyDome ? m_pSkyDome->Jitter() : COv3Light::ShadowJitter(); }
int COV4Light::SetName(const WCHAR* name) { return m_pSkyDome ? m_pSkyDome->SetName(name) : COv3Light::SetName(name); }
int COV4Light::Name(WCHAR* name) { return m_pSkyDome ? m_pSkyDome->Name(name) : COv3Light::Name(name); }
int COV4Light::SetOn(int on) { return m_pSkyDome ? m_pSkyDome->SetOn(on) : COv3Light::SetOn(on); }
int COV4Light::On() { return m_pSkyDome ? m_pSkyDome->On() : COv3Light::On(); }
int COV4Light::SetParallelLightShadowSoftness(float softness) {
  return m_pSkyDome ? m_pSkyDome->SetShadowSoftness(softness) : COv4AcLight::SetParallelLightShadowSoftness(softness);
}
float COV4Light::ParallelLightShadowSoftness() {
  return m_pSkyDome ? m_pSkyDome->ShadowSoftness() : COv4AcLight::ParallelLightShadowSoftness();
}
// A dome accepts the call with 1 but keeps no brightness type; its getter reports 0.
int COV4Light::SetBrightnessType(int type) { return m_pSkyDome ? 1 : COv4AcLight::SetBrightnessType(type); }
int COV4Light::BrightnessType() { return m_pSkyDome ? 0 : COv4AcLight::BrightnessType(); }

int COV4Light::SetSkyImageMapFilename(const CNKTString& file) {
  return m_pSkyDome ? m_pSkyDome->SetImageMapFilename(file.Wide()) : -1;
}
// A light without a dome answers -1 here, while EraseDomeLightSources answers 0 because there is
// nothing to erase.
int COV4Light::SkyImageMapFilename(CNKTString& file) { return m_pSkyDome ? m_pSkyDome->ImageMapFilename(file) : -1; }
int COV4Light::EraseDomeLightSources(int erase) { return m_pSkyDome ? m_pSkyDome->EraseDomeLightSources(erase) : 0; }

// ---- Fixture and material texts -----------------------------------------------------------------

int COV4Light::GetTypeAsString(CString& out) {
  // The getters take no buffer length, so these arrays must have the full sizes. They start
  // zeroed, so a getter that writes nothing leaves an empty text.
  WCHAR library[kLibraryChars] = {}, name[kNameChars] = {};
  LuminaireLib(library);
  LuminaireName(name);
  out = library;
  // The separator is added even when a part is empty, so a light with neither text gives a lone
  // backslash.
  out += u"\\";
  out += name;
  return 1;
}

int COV4Light::SetTypeFromString(const WCHAR* text) {
  WCHAR library[kLibraryChars] = {}, name[kLibraryChars] = {};
  // Takes apart a text of the form GetTypeAsString builds. Only the two texts change here; the
  // block shown in the drawing is swapped by ChangeLuminaireBlock.
  SplitContentPath(text, library, name);
  SetLuminaireName(name);
  SetLuminaireLib(library);
  return 1;
}

int COV4Light::GetMaterialAsString(CString& out) {
  WCHAR library[kLibraryChars] = {}, name[kNameChars] = {};
  LuminaireMaterialLibrary(library);
  LuminaireMaterial(name);
  out = library;
  out += u"\\";
  out += name;
  return 1;
}

int COV4Light::SetMaterialFromString(const WCHAR* text) {
  WCHAR library[kLibraryChars] = {}, name[kLibraryChars] = {};
  SplitContentPath(text, library, name);
  // As with the fixture, the answer is 1 whatever the two setters return.
  SetLuminaireMaterial(name);
  SetLuminaireMaterialLibrary(library);
  return 1;
}

// ---- Drawing ------------------------------------------------------------------------------------

int COV4Light::Load(AcDbObjectId* id) {
  OV4_TRACE();
  if (!id) return 0;
  AcDbObject* object = nullptr;
  // The last argument lets an erased object be opened too, so its extended data can still be read.
  const Acad::ErrorStatus es = acdbOpenAcDbObject(object, *id, AcDb::kForRead, true);
  if ((es != Acad::eOk && es != Acad::eWasErased) || !object) {
    if (object) object->close();
    return 0;
  }
  const bool light = has_xdata(object, kLightApp);
  const bool dome = has_xdata(object, kDomeApp);
  object->close();
  // The dome's own lights carry both: they are lights.
  if (light || !dome) {
    // RebindEntityBlock later opens this id to swap the block.
    m_idEntity = *id;
    return COv4AcLight::Load(id);
  }
  // Must come first: it creates the dome object that the next line uses.
  SetType(OV4_LIGHT_KIND_SKYDOME);
  return m_pSkyDome->LoadFromMarker(id);
}

int COV4Light::Store(AcDbObjectId* id) {
  OV4_TRACE();
  // The counterpart of Load: a dome writes itself to its marker entity, any other light to its
  // record.
  if (m_pSkyDome) return m_pSkyDome->StoreToMarker(id);
  return COv4AcLight::Store(id);
}

int COV4Light::Tag(AcDbObjectId* id, int keepBlock) {
  OV4_TRACE();
  // Held until the chosen Tag variant returns, so scaling the block and storing the data happen
  // under one lock.
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  if (Type() == OV4_LIGHT_KIND_SKYDOME) return TagDomeSource(id, keepBlock);
  if (Type() == OV3_KIND_LUMINAIRE) return TagLuminaire(id, keepBlock);
  return COv4AcLight::Tag(id, keepBlock, 0);
}

int COV4Light::TagDomeSource(AcDbObjectId* id, int keepBlock) {
  OV4_TRACE();
  if (!id) return 0;
  // A nonzero keepBlock leaves the entity's scale untouched and only stores the data.
  if (!keepBlock) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, *id, AcDb::kForRead) != Acad::eOk) return 0;
    {
      // A dome source inserted by the light is sized in metres: one drawing unit is OV4Scale m.
      CAcadDocLock lock;
      auto* ref = AcDbBlockReference::cast(entity);
      // Without a document, one drawing unit counts as one metre.
      const double scale = m_pDoc ? m_pDoc->OV4Scale() : 1.0;
      // Opened for reading and upgraded only when it is a block reference that can be scaled. In a
      // millimetre drawing OV4Scale is 0.001, so the factor is 1 / 0.001 = 1000 and a one metre
      // block becomes 1000 units wide.
      if (ref && lock.IsLocked() && scale > 0 && entity->upgradeOpen() == Acad::eOk)
        ref->setScaleFactors(AcGeScale3d(1.0 / scale));
    }
    entity->close();
    // The redraw follows close, so the entity is no longer open for writing when it is drawn.
    redraw(*id);
  }
  return Store(id);
}

int COV4Light::TagLuminaire(AcDbObjectId* id, int keepBlock) {
  OV4_TRACE();
  if (!id) return 0;
  if (!keepBlock) {
    WCHAR name[kNameChars] = {}, library[kLibraryChars] = {};
    LuminaireName(name);
    LuminaireLib(library);
    COv3LuminaireDef definition;
    // A fixture that cannot be loaded skips the scaling only; the light is still tagged below.
    if (definition.Load(name, library) > 0) {
      double s = definition.LuminaireScale();
      CAcadDocLock lock;
      AcDbEntity* entity = nullptr;
      if (lock.IsLocked() && acdbOpenAcDbEntity(entity, *id, AcDb::kForWrite) == Acad::eOk) {
        const double scale = m_pDoc ? m_pDoc->OV4Scale() : 1.0;
        if (auto* ref = AcDbBlockReference::cast(entity); ref && scale > 0) {
          // The fixture's scale is turned into drawing units: 0.5 at an OV4Scale of 0.001 gives
          // 500.
          s /= scale;
          // A negative Z factor mirrors the block top to bottom for a fixture mounted upside down.
          ref->setScaleFactors(AcGeScale3d(s, s, LuminaireUpsideDown() ? -s : s));
          SetLuminaireHasMaterialOverride(1);
        }
        entity->close();
      }
    }
  }
  return COv4AcLight::Tag(id, keepBlock, 0);
}

// ---- Editing ------------------------------------------------------------------------------------

int LightPickPointCallback(int what, HWND, void* light, double* out) {
  OV4_TRACE();
  // The pick happens in the drawing while a sheet is up, so the frame is shown and enabled and the
  // view given the focus before the prompt.
  if (CWnd* frame = acedGetAcadFrame(); frame && frame->m_hWnd) {
    ::ShowWindow(frame->m_hWnd, SW_SHOW);
    ::EnableWindow(frame->m_hWnd, TRUE);
  }
  if (CWnd* view = acedGetAcadDwgView(); view && view->m_hWnd) {
    ::SetActiveWindow(view->m_hWnd);
    ::SetFocus(view->m_hWnd);
  }
  CMyOv3Toolkit* host = toolkit();
  COV4Doc* doc = host ? host->SpecificAcadDoc(curDoc()) : nullptr;
  if (!doc || !light || !out) return -1;
  // The untyped pointer must have been made from a COv4AcLight pointer, since the cast back checks
  // nothing.
  auto* l = static_cast<COv4AcLight*>(light);
  double base[3];
  int prompt = 0;
  // 1 asks for the light's location and 2 for its target; other values are refused with -1.
  if (what == 1) {
    l->Location(base);
    prompt = 2001;
  } else if (what == 2) {
    l->Target(base);
    prompt = 2002;
  } else {
    return -1;
  }
  // While the sheet runs the record holds drawing units divided once more by the scale.
  const double scale = doc->OV4Scale();
  // A coordinate of 100 units at a scale of 0.01 is held as 10000, and 10000 * 0.01 gives back 100
  // as the base point for the prompt.
  ads_point from = {base[0] * scale, base[1] * scale, base[2] * scale};
  ads_point picked;
  // A cancelled or failed prompt returns -1 and leaves out unwritten.
  if (acedGetPoint(from, g_pOV4->GetOV4String(prompt, false).Wide(), picked) != RTNORM) return -1;
  out[0] = picked[0];
  out[1] = picked[1];
  out[2] = picked[2];
  return 1;
}

int COV4Light::Edit(HWND parent) {
  OV4_TRACE();
  // Geometry and fixture are noted before the sheet runs, because the block is swapped only if
  // they differ afterwards.
  const int geometry = Geometry();
  WCHAR library[kLibraryChars] = {}, name[kNameChars] = {};
  LuminaireLib(library);
  LuminaireName(name);
  if (m_pSkyDome) return m_pSkyDome->Edit(parent);
  int result = 0;
  {
    CMyOv3Toolkit* host = toolkit();
    const bool noPick = host && host->NoPickButtonState();
    // Passing no callback leaves the sheet without a way to pick points through this code.
    result = COv4AcLight::Edit(parent, noPick ? nullptr : LightPickPointCallback);
  }
  // Unlike in SetGeometry, the swap's answer replaces the sheet's, so a missing block makes the
  // result 0.
  if (Type() == OV3_KIND_GONIOMETRIC && Geometry() != geometry) result = ChangeGoniometricBlock();
  if (Type() == OV3_KIND_LUMINAIRE) {
    WCHAR nowLibrary[kLibraryChars] = {}, nowName[kNameChars] = {};
    LuminaireLib(nowLibrary);
    LuminaireName(nowName);
    // The comparison ignores case, so a name that differs only in capitals does not reload the
    // block.
    if (u16icmp(nowLibrary, library) != 0 || u16icmp(nowName, name) != 0) result = ChangeLuminaireBlock();
  }
  return result;
}

// ---- Blocks -------------------------------------------------------------------------------------

AcDbObjectId COV4Light::GetLightBlockDefId(const WCHAR* name) {
  OV4_TRACE();
  AcDbObjectId id;
  if (!name) return id;
  WCHAR block[kLibraryChars];
  // The prefix belongs to the block name only: lt_spot becomes block ov3_lt_spot but is read from
  // lt_spot.dwg.
  u16snprintf(block, kLibraryChars, u"ov3_%s", name);
  // A definition already in the drawing is used as it is, and the file on disk is not read again.
  if (IsBlockInDrawing(block, id)) return id;
  CNKTString path = CNKTString(static_cast<const WCHAR*>(COV4ShellUtilities::GetLightPath())) + u"\\" + name + u".dwg";
  // The lights folder comes first and the toolkit's file search second. If both fail, the original
  // path still goes to InsertDwgAsBlock, whose failure gives a null id.
  if (!NKTFileExists(path.Wide())) {
    WCHAR found[MAX_PATH] = {};
    CMyOv3Toolkit* host = toolkit();
    const CNKTString file = CNKTString(name) + u".dwg";
    if (host && host->OV4FindFile(file.Wide(), found) > 0) path = found;
  }
  id = AcDbObjectId();
  if (!InsertDwgAsBlock(path.Wide(), block, id)) return AcDbObjectId();
  return id;
}

int COV4Light::RebindEntityBlock(const WCHAR* name) {
  const AcDbObjectId block = name ? GetLightBlockDefId(name) : AcDbObjectId();
  // Without a block the entity keeps the one it shows.
  if (block.isNull()) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  AcDbEntity* entity = nullptr;
  if (acdbOpenAcDbEntity(entity, m_idEntity, AcDb::kForWrite) != Acad::eOk) return 0;
  auto* ref = AcDbBlockReference::cast(entity);
  // Only the reference's definition is replaced, so the entity keeps its id, position and scale.
  const bool done = ref && ref->setBlockTableRecord(block) == Acad::eOk;
  entity->close();
  if (done) redraw(m_idEntity);
  return done ? 1 : 0;
}

int COV4Light::ChangeLuminaireBlock() {
  OV4_TRACE();
  WCHAR library[kLibraryChars] = {}, name[kNameChars] = {};
  // A light without a library or a name has no fixture to look up; the 0 tells the caller that
  // nothing was swapped.
  if (LuminaireLib(library) < 1 || LuminaireName(name) < 1) return 0;
  COv3LuminaireDef definition;
  WCHAR model[MAX_PATH] = {};
  // The definition's model text serves as the block name and, with .dwg added, as the file name.
  if (definition.Load(name, library) < 1 || definition.Model(model) < 1) return 0;
  return RebindEntityBlock(model);
}

int COV4Light::ChangeGoniometricBlock() {
  OV4_TRACE();
  // A geometry without a block name, such as 0 or 4, passes null on, and the entity keeps its
  // block.
  return RebindEntityBlock(OV4GoniometricBlockName(Geometry()));
}

// ---- HDR domes ----------------------------------------------------------------------------------

const WCHAR* OV4GoniometricBlockName(int geometry) {
  switch (geometry) {
    case 1: return u"lt_point";
    case 2: return u"lt_area";
    case 3: return u"lt_linear";
    case 6: return u"lt_spot";
    default: return nullptr;
  }
}

COV4Light::DomeInsertion COV4Light::SetDomeInsertion(DomeInsertion insert) {
  DomeInsertion before = g_domeInsertion;
  g_domeInsertion = insert;
  // The former hook is returned so that a caller can put it back later.
  return before;
}

bool COV4Light::IsHDRIDome() { return Type() == OV4_LIGHT_KIND_SKYDOME && m_pSkyDome && m_pSkyDome->IsHDRIDome(); }

bool COV4Light::SetHDRIDomeLuminosity(int level) {
  // A dome that is not an HDR one is refused and keeps its settings.
  if (!m_pSkyDome || !m_pSkyDome->IsHDRIDome()) return false;
  m_pSkyDome->SetHDRILuminosity(level);
  return true;
}

bool COV4Light::DeleteHDRIDome(AcDbObjectId id) {
  OV4_TRACE();
  // Loading creates the dome object from the marker entity; an id that loads as a plain light on a
  // light without a dome stops here.
  if (id.isNull() || !id.isValid() || Load(&id) < 1 || !m_pSkyDome) return false;
  // The order matters: the dome's own light sources are erased while the dome object still exists,
  // and the marker entity goes last.
  m_pSkyDome->EraseDomeLightSources(1);
  delete m_pSkyDome;
  m_pSkyDome = nullptr;
  return DeleteEntity(id) != FALSE;
}

// Inserts the marker through the hook, hides it, copies the settings to the dome and stores them.
// out is written only when that whole path succeeds, so a caller should test the id and not just
// the TRUE answer.
bool COV4Light::InsertHDRIDome(AcDbObjectId& out, const COV4EnvironmentExtensions* extensions) {
  OV4_TRACE();
  if (!extensions) return false;
  // A luminosity index of 0 means no dome is wanted, which counts as success.
  if (extensions->m_iLuminosityIndex == 0) return true;
  double origin[3] = {0, 0, 0};
  // The hook receives this light and is expected to leave it with a dome object, which the next
  // line checks. Without a hook the id stays null.
  AcDbObjectId id = g_domeInsertion ? g_domeInsertion(this, origin) : AcDbObjectId();
  if (!m_pSkyDome) return false;
  if (id.isNull() || !id.isValid()) {
    acutPrintf(u"\nFailed to add HDRI light source to drawing!\n");
    return false;
  }
  if (m_pSkyDome->IsHDRIDome()) return true;
  {
    // The inner block ends the lock and has the entity closed before the dome is set up and
    // stored.
    CAcadDocLock lock;
    if (lock.Failed()) {
      // From here on each failure removes the inserted marker again, so no half-made dome stays in
      // the drawing.
      DeleteHDRIDome(id);
      return false;
    }
    AcDbEntity* entity = nullptr;
    bool hidden = false;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForWrite, true) == Acad::eOk) {
      // Hiding requires the dome mark, so an entity that is not a dome marker is never made
      // invisible; it takes the failure path instead.
      hidden = has_xdata(entity, kDomeApp) && entity->setVisibility(AcDb::kInvisible, true) == Acad::eOk;
      entity->close();
    }
    if (!hidden) {
      DeleteHDRIDome(id);
      return false;
    }
  }
  // These setters work on the dome object; the Store call below is what writes the marker.
  m_pSkyDome->SetAsHDRIDome();
  m_pSkyDome->SetHDRBackgroundBrightness(extensions->m_dBrightness);
  m_pSkyDome->SetHDRBackgroundContrast(extensions->m_dContrast);
  m_pSkyDome->SetHDRBackgroundToneOperator(extensions->m_iToneOperator);
  m_pSkyDome->SetHDRProjection(extensions->m_iProjection);
  m_pSkyDome->SetHDRRotation(extensions->m_dRotation);
  m_pSkyDome->SetHDRBackgroundTransparency(extensions->m_dTransparency);
  m_pSkyDome->SetUseBitmap(1);
  m_pSkyDome->SetImageMapFilename(extensions->m_strFilename.Wide());
  m_pSkyDome->SetHDRILuminosity(extensions->m_iLuminosityIndex);
  if (Store(&id) < 1) {
    DeleteHDRIDome(id);
    return false;
  }
  out = id;
  // The lighting manager lists a drawing's lights by walking it; a dome marker carries no light
  // record, so it is never among them.
  return true;
}
