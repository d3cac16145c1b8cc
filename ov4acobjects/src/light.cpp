// Lights of the drawing: the toolkit's light record read from and written into its insert through
// the render host, with the host's own light fields (luminaire names, material, zone) kept beside
// it; the core's sheets with the spot sheet's point picking; and the sky dome of such lights.
#include "ov4acobjects/light.h"

#include "acdbads.h"
#include "library_state.h"
#include "ov3/light.h"
#include "ov3/memory.h"
#include "ov3objects/light_services.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acobjects/document.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <memory>

using ov4ac::entity_name;
using ov4ac::lock_active_drawing;
using ov4ac::unlock_active_drawing;

namespace {

// The light and the caller's callback of the spot sheet open now: one sheet at a time.
COv4AcLight* g_pick_light = nullptr;
OV4AC_PICK_LIGHT_POINTS g_pick_callback = nullptr;

// The core's callback carries no light, so this adds the one whose sheet is open before calling
// the caller's function. With no callback it answers 0.
int pick_trampoline(int kind, HWND dialog, double* point) {
  return g_pick_callback ? g_pick_callback(kind, dialog, g_pick_light, point) : 0;
}

// Ties a kind, as SetType takes it, to the two codes the light record stores instead.
struct KindCodes {
  int kind, distribution, geometry;
};
// Both codes are needed to tell kinds apart: 1 and 6 share geometry 1 but have distributions 5 and
// 4, while 1 and 4 share distribution 5 but have geometries 1 and 3.
constexpr KindCodes kKinds[] = {{1, 5, 1}, {2, 2, 6}, {3, 6, 2}, {4, 5, 3}, {5, 1, 4}, {6, 4, 1}, {7, 1, 5}, {999, 1, 999}};

}  // namespace

COv4AcLight::COv4AcLight(COv4AcDoc* doc, int autoDelete) : COv3Light(doc, autoDelete) {}

int COv4AcLight::SetBeamAngle(float radians) { return COv3Light::SetBeamAngle(radians); }
float COv4AcLight::BeamAngle() { return COv3Light::BeamAngle(); }
int COv4AcLight::BeamAngle(float& radians) { return COv3Light::BeamAngle(radians); }
int COv4AcLight::SetFieldAngle(float radians) { return COv3Light::SetFieldAngle(radians); }
float COv4AcLight::FieldAngle() { return COv3Light::FieldAngle(); }
int COv4AcLight::FieldAngle(float& radians) { return COv3Light::FieldAngle(radians); }

// Converts location and target in place, so it must be paired with ToCoreUnits: two calls in a row
// would convert twice. Without a document or record both do nothing.
void COv4AcLight::ToModel() {
  if (!doc_ || !light_) return;
  doc_->OvToModel(light_->Location, light_->Location);
  doc_->OvToModel(light_->Target, light_->Target);
}
void COv4AcLight::ToCoreUnits() {
  if (!doc_ || !light_) return;
  doc_->ModelToOv(light_->Location, light_->Location);
  doc_->ModelToOv(light_->Target, light_->Target);
}

int COv4AcLight::Load(AcDbObjectId* id) {
  if (!light_) return 0;
  ads_name name;
  // The answer is not tested: a missing or unknown id gives the host a cleared name.
  entity_name(id, name);
  // The host's record: the core's record with this light's own fields beside it.
  host_.core = *light_;
  const int result = ac_get_basic_light_info(&host_, name);
  *light_ = host_.core;
  // The host works in the drawing's model units, while the light keeps its points in core units
  // between calls.
  ToCoreUnits();
  return result;
}

// Expects a record and a locked drawing, which Store and Tag see to. On return the points are in
// core units again, whichever branch ran.
int COv4AcLight::WriteBack(const ads_name name) {
  int result = 0;
  // Must come before the copy into host_, or the host would be given points in core units.
  ToModel();
  host_.core = *light_;
  if (light_->Type == OV3_LIGHT_FOLDER) {
    auto node = std::make_unique<ac_light_context>();
    // Fields other than the light and the entity name, set below, reach the host as zero.
    std::memset(static_cast<void*>(node.get()), 0, sizeof(ac_light_context));
    node->light = host_;
    ads_name_set(name, node->ename);
    ov4ac::ToolkitRequest request;
    result = edit_luminaire(node.get());
    // The render host completed the record from the luminaire's library entry.
    if (result) {
      // Taken over only on success, so a failed edit leaves the luminaire names and the record as
      // they were. The other branch copies the record back in either case.
      host_ = node->light;
      *light_ = host_.core;
    }
  } else {
    ov4ac::ToolkitRequest request;
    // The host's function takes a name that is not const, hence the cast.
    result = edit_light(&host_, const_cast<int64_t*>(name));
    *light_ = host_.core;
  }
  ToCoreUnits();
  return result;
}

int COv4AcLight::Store(AcDbObjectId* id) {
  if (!light_) return 0;
  ads_name name;
  entity_name(id, name);
  // Everything that can be checked without the lock comes first; after it there is one path, which
  // ends in the unlock.
  if (!lock_active_drawing()) return 0;
  const int result = WriteBack(name);
  unlock_active_drawing();
  return result;
}

int COv4AcLight::Tag(AcDbObjectId* id, int markUserBlock, int untag) {
  ads_name name;
  // Stricter than Store: an id that names no entity ends the call before the drawing is locked.
  if (!light_ || !entity_name(id, name)) return 0;
  if (!lock_active_drawing()) return 0;
  int result = 0;
  if (untag) {
    result = untag_insert_as_light(name);
  } else {
    tag_insert_as_light(name);
    // The flag must be set before WriteBack, which copies the record for the host. A zero
    // markUserBlock does not clear a flag set earlier.
    if (markUserBlock) light_->Flags |= AC_LIGHT_TAGGED_BLOCK;
    result = WriteBack(name);
  }
  unlock_active_drawing();
  return result;
}

// Here the id is an output: it is filled after a successful insertion and may be null if the
// caller does not want it. The light's own ObjectId is not changed.
int COv4AcLight::Insert(AcDbObjectId* id) {
  if (!light_ || !lock_active_drawing()) return 0;
  host_.core = *light_;
  ads_name made;
  ads_name_clear(made);
  const int result = ac_insert_light(&host_, made);
  *light_ = host_.core;
  unlock_active_drawing();
  if (result && id) acdbGetObjectId(*id, made);
  return result;
}

// Sets both codes from the table: kind 3 gives distribution 6 and geometry 2. An unknown kind
// answers 0 and changes neither.
int COv4AcLight::SetType(int kind) {
  if (!light_) return 0;
  for (const KindCodes& k : kKinds)
    if (k.kind == kind) {
      light_->Distribution = k.distribution;
      light_->Type = k.geometry;
      return 1;
    }
  return 0;
}
// The record's Type field holds the geometry code, not the kind that SetType takes.
int COv4AcLight::Geometry() { return light_ ? light_->Type : 0; }
// Changes one code alone, so the pair may match no row of the table, such as geometry 2 with
// distribution 5.
int COv4AcLight::SetGeometry(int geometry) {
  if (!light_) return 0;
  light_->Type = geometry;
  return 1;
}
int COv4AcLight::Distribution() { return light_ ? light_->Distribution : 0; }
int COv4AcLight::SetDistribution(int distribution) {
  if (!light_) return 0;
  light_->Distribution = distribution;
  return 1;
}

int COv4AcLight::Edit(HWND parent, OV4AC_PICK_LIGHT_POINTS pick) {
  if (!light_) return 0;
  ov4ac::ToolkitRequest request;
  // Switched back to 0 after the sheet; there is no return in between, and a new one would have to
  // restore it.
  ov_no_pick_button(1);
  const int kind = Type();
  // Kind 1 and kinds without a case below get this sheet.
  const char* sheet = "ov_point_light";
  switch (kind) {
    case 2: sheet = "ov_spot_light"; break;
    case 3: sheet = "ov_rectangular_light"; break;
    case 4: sheet = "ov_linear_light"; break;
    case 5: sheet = "ov_distant_light"; break;
    case 6: sheet = "ov_goniometric_light"; break;
    case 7: sheet = "ov_window_light"; break;
    case 999: sheet = "ov_luminaire"; break;
    default: break;
  }
  // A pick callback given for another kind is ignored.
  const bool picking = kind == 2 && pick;
  if (picking) {
    // Light and callback are in place before the core gets the trampoline, which reads both.
    g_pick_light = this;
    g_pick_callback = pick;
    ov_set_pick_light_points(pick_trampoline);
  }
  // The luminaire sheet edits the luminaire's own fields too, which the light keeps beside its
  // record: they go in before the sheet, and what the sheet changed comes back after OK.
  auto* whole = reinterpret_cast<_OV3_LUMINAIRE_LIGHT*>(light_);
  // The copies below take their length from the destination, so unequal arrays would be read past
  // their end or cut short.
  static_assert(sizeof host_.LuminaireName == sizeof whole->LuminaireKey &&
                sizeof host_.LuminaireLib == sizeof whole->LuminaireLibrary &&
                sizeof host_.LuminaireMaterial == sizeof whole->MaterialName &&
                sizeof host_.LuminaireMaterialLibrary == sizeof whole->MaterialLibrary);
  // Serves as the state before the sheet, against which the four names are compared afterwards.
  const ac_light given = host_;
  if (kind == 999) {
    std::memcpy(whole->MaterialName, given.LuminaireMaterial, sizeof whole->MaterialName);
    std::memcpy(whole->MaterialLibrary, given.LuminaireMaterialLibrary, sizeof whole->MaterialLibrary);
    std::memcpy(whole->LuminaireKey, given.LuminaireName, sizeof whole->LuminaireKey);
    std::memcpy(whole->LuminaireLibrary, given.LuminaireLib, sizeof whole->LuminaireLibrary);
    // Cleared so that it tells of this sheet alone; after OK it is combined with the changes host_
    // already had.
    whole->LuminaireChanged = 0;
  }
  // The sheet works in model units on the record and leaves it as it was when cancelled.
  const int result = RunSheet(sheet, parent, true);
  if (kind == 999 && result) {
    const std::pair<WCHAR*, const WCHAR*> changed[] = {
        {host_.LuminaireMaterial, whole->MaterialName}, {host_.LuminaireMaterialLibrary, whole->MaterialLibrary},
        {host_.LuminaireName, whole->LuminaireKey}, {host_.LuminaireLib, whole->LuminaireLibrary}};
    const WCHAR* was[] = {given.LuminaireMaterial, given.LuminaireMaterialLibrary, given.LuminaireName,
                          given.LuminaireLib};
    // Compares the text up to its terminator and copies only names that differ. If just the
    // luminaire name was edited, the other three arrays in host_ are not written.
    for (size_t i = 0; i < std::size(changed); ++i)
      if (std::u16string_view(changed[i].second) != was[i]) u16cpy(changed[i].first, changed[i].second);
    host_.LuminaireChanged |= whole->LuminaireChanged;
  }
  if (picking) ov_set_pick_light_points(nullptr);
  ov_no_pick_button(0);
  // These run on an edited record only; after a cancel the record is as before.
  if (result) {
    ov_get_spot_brightness(light_);
    ov_get_color_intensity(light_);
  }
  return result;
}

// This and the record accessors after it use light_ directly, so the light must have its record.
int COv4AcLight::SetLampType(int type) {
  light_->LampType = type;
  return 1;
}
int COv4AcLight::LampType() { return light_->LampType; }
int COv4AcLight::SetBrightnessType(int type) {
  light_->BrightnessType = type;
  return 1;
}
int COv4AcLight::BrightnessType() { return light_->BrightnessType; }
int COv4AcLight::SetObstructed(float obstructed) {
  light_->Obstructed = obstructed;
  return 1;
}
float COv4AcLight::Obstructed() { return light_->Obstructed; }
// The parallel light's output is kept in the record's Rheostat field.
int COv4AcLight::SetParallelLightOutput(float output) {
  light_->Rheostat = output;
  return 1;
}
float COv4AcLight::ParallelLightOutput() { return light_->Rheostat; }
int COv4AcLight::SetParallelLightShadowSoftness(float softness) {
  light_->ShadowSoftness = softness;
  return 1;
}
float COv4AcLight::ParallelLightShadowSoftness() { return light_->ShadowSoftness; }

int COv4AcLight::LoadPhotometryFile(const WCHAR* path, int setOutput) {
  if (!light_ || !path) return 0;
  auto* g = static_cast<_OV3_GONIOMETRY*>(ov_calloc(1, sizeof(_OV3_GONIOMETRY)));
  if (!g) return 0;
  // The file is read into a fresh record, so a failed read leaves the light's present photometry
  // and name as they were.
  if (!ov_read_ies_file(path, g)) {
    ov_free_goniometry(g);
    return 0;
  }
  // The old data goes only now that the new is complete; from here the light holds the new record.
  ov_free_goniometry(light_->Goniometry);
  light_->Goniometry = g;
  lstrcpynW(light_->GoniometryName, path, 260);
  if (setOutput) {
    // With 1000 lumens and an efficacy of 20, the watts below become 1000 / 20 = 50.
    light_->Flux = g->lumens;
    light_->Intensity = g->max_candela;
    // Watts only for a lamp type of the efficacy table: any other keeps the watts it had.
    if (const float efficacy = ov3_lamp_efficacy(light_->LampType); efficacy > 0) light_->Elec = light_->Flux / efficacy;
  }
  return 1;
}
// The buffer must hold 260 units; a stored path has at most 259 and its terminator.
int COv4AcLight::PhotometryFile(WCHAR* out) {
  lstrcpynW(out, light_->GoniometryName, 260);
  return 1;
}

// Luminaire names live in host_, not in the core's record, and reach the drawing with the next
// Store, Tag or Insert. Null empties the name; the buffers for it hold 512 units, those for
// library names 260.
int COv4AcLight::SetLuminaireName(const WCHAR* name) {
  lstrcpynW(host_.LuminaireName, name ? name : u"", 512);
  return 1;
}
int COv4AcLight::LuminaireName(WCHAR* out) {
  lstrcpynW(out, host_.LuminaireName, 512);
  return 1;
}
int COv4AcLight::SetLuminaireLib(const WCHAR* library) {
  lstrcpynW(host_.LuminaireLib, library ? library : u"", 260);
  return 1;
}
int COv4AcLight::LuminaireLib(WCHAR* out) {
  lstrcpynW(out, host_.LuminaireLib, 260);
  return 1;
}
// The flag is in the core's record while the material's names are in host_: setting the names does
// not turn the override on.
int COv4AcLight::SetLuminaireHasMaterialOverride(int on) {
  if (on) light_->Flags |= AC_LIGHT_MATERIAL_OVERRIDE;
  else light_->Flags &= ~AC_LIGHT_MATERIAL_OVERRIDE;
  return 1;
}
// Answers the masked bit, so test it against zero and not against 1. The two flag queries further
// down do the same.
int COv4AcLight::LuminaireHasMaterialOverride() { return light_->Flags & AC_LIGHT_MATERIAL_OVERRIDE; }
int COv4AcLight::SetLuminaireMaterial(const WCHAR* name) {
  lstrcpynW(host_.LuminaireMaterial, name ? name : u"", 512);
  return 1;
}
int COv4AcLight::LuminaireMaterial(WCHAR* out) {
  lstrcpynW(out, host_.LuminaireMaterial, 512);
  return 1;
}
int COv4AcLight::SetLuminaireMaterialLibrary(const WCHAR* library) {
  lstrcpynW(host_.LuminaireMaterialLibrary, library ? library : u"", 260);
  return 1;
}
int COv4AcLight::LuminaireMaterialLibrary(WCHAR* out) {
  lstrcpynW(out, host_.LuminaireMaterialLibrary, 260);
  return 1;
}
int COv4AcLight::LuminaireAimedOnInsertion() { return light_->Flags & AC_LIGHT_AIMED; }
int COv4AcLight::LuminaireUpsideDown() { return light_->Flags & AC_LIGHT_UPSIDE_DOWN; }
int COv4AcLight::SetZoneID(int zone) {
  host_.ZoneID = zone;
  return 1;
}
int COv4AcLight::ZoneID() { return host_.ZoneID; }
// Kept for the sky dome, whose Store reads it; the light's own Load and Store use the id they are
// passed.
int COv4AcLight::SetObjectId(AcDbObjectId id) {
  id_ = id;
  return 1;
}
AcDbObjectId COv4AcLight::ObjectId() { return id_; }

// ---- Sky dome -----------------------------------------------------------------------------------------

COv4AcSkyDome::COv4AcSkyDome(COv4AcDoc* doc) : COv3LightDome(doc) {}

// The pointers are reinterpreted, not converted one by one, which holds only while the COv3Light
// part sits at the start of a COv4AcLight.
int COv4AcSkyDome::SetLightArray(COv4AcLight** lights) {
  return COv3LightDome::SetLightArray(reinterpret_cast<COv3Light**>(lights));
}
// Store casts each entry back without a check, so these too must be COv4AcLight objects if the
// dome is to be stored.
int COv4AcSkyDome::SetLightArray(COv3Light** lights) { return COv3LightDome::SetLightArray(lights); }

// Each light locks and unlocks the drawing by itself. The answer 1 says that the array was gone
// through, not that each light was written; 0 means there is no array.
int COv4AcSkyDome::Store() {
  COv3Light** lights = LightArray();
  if (!lights) return 0;
  for (int i = 0; i < ArrayCount(); ++i) {
    auto* light = static_cast<COv4AcLight*>(lights[i]);
    AcDbObjectId id = light->ObjectId();
    light->Store(&id);
  }
  return 1;
}

int insert_distant_light(ac_light* light, ads_name ename) { return ac_insert_distant_light(light, ename); }
