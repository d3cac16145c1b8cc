// The scene document: its life, its dialogs in toolkit-request mode, the drawing's settings and
// layer materials, storing into the drawing, zones, panoramas and the model viewer.
#include "ov4acobjects/document.h"

#include "acdocman.h"
#include "aced.h"
#include "library_state.h"
#include "ov3/display.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/prim.h"
#include "ov3objects/scene.h"
#include "ov3objects/view.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/settings_store.h"
#include "ov4acad/zones.h"
#include "ov4acobjects/lighting_zone.h"
#include "ov4acobjects/model_viewer.h"
#include "ov4acobjects/panorama.h"

#include <win32/text.h>

#include <cstring>

using ov4ac::library;
using ov4ac::ToolkitRequest;
using ov4ac::lock_active_drawing;
using ov4ac::unlock_active_drawing;

namespace {

// The render host asks the environment view through its field-of-view hook while a dialog is open.
int environment_view(double* view_dir_fov) {
  const ov4ac::LibraryState& state = library();
  // Answering 0 leaves the caller's array untouched; that is the case before the first view is
  // given and after a null one.
  if (!state.environment_view_set) return 0;
  std::memcpy(view_dir_fov, state.environment_view, sizeof(state.environment_view));
  return 1;
}

// Copies the four doubles, so the caller's array need not outlive the call. A null view only
// clears the flag: the hook, once installed, stays and then answers 0.
void set_environment_view(const double* view_dir_fov) {
  ov4ac::LibraryState& state = library();
  if (!view_dir_fov) {
    state.environment_view_set = 0;
    return;
  }
  std::memcpy(state.environment_view, view_dir_fov, sizeof(state.environment_view));
  state.environment_view_set = 1;
  ac_install_toolkit_cov_func(environment_view);
}

// The render host's settings record of the bound render document.
ac_doc_settings& settings(COv4AcDoc* doc) { return *ac_get_doc_settings(doc->Data()); }

// The viewer DisplayModel draws into: the core's draw record carries a 32-bit user value, too
// narrow for it.
COv4AcModelViewer* g_viewer = nullptr;

// Called by the core for each triangle of DisplayModel. Sizes are taken from the local arrays, so
// each vertex copies three doubles of position and normal and three floats of color. Without a
// viewer it answers 0. DisplayTriangle takes the colors before the normals.
int draw_triangle(_OV3_DRAW_ITEM* item) {
  double vertices[3][3], normals[3][3];
  float colors[3][3];
  for (int v = 0; v < 3; ++v) {
    std::memcpy(vertices[v], item->vertex[v].position, sizeof(vertices[v]));
    std::memcpy(normals[v], item->vertex[v].normal, sizeof(normals[v]));
    std::memcpy(colors[v], item->vertex[v].color, sizeof(colors[v]));
  }
  return g_viewer ? g_viewer->DisplayTriangle(vertices, colors, normals, item->self_luminance,
                                              item->self_luminance_color)
                  : 0;
}

}  // namespace

COv4AcDoc::COv4AcDoc() = default;

COv4AcDoc::~COv4AcDoc() {
  // The zones are owned by the document and go with it. A list from Panoramas belongs to its
  // caller and is not freed here.
  FreeLightingZones();
  // The model-loading hooks call through the library's load target; left pointing here, they would
  // call a destroyed object. With none set they accept the entity and answer -1.0 for the zone.
  ov4ac::forget_document(this);
}

// ---- Dialogs ----------------------------------------------------------------------------------------
int COv4AcDoc::UIPlantLibrary(HWND parent, COv3Plant* plant, int resetDiameter) {
  // The mode lasts for the scope: the base class's dialog has returned before the destructor ends
  // it.
  ToolkitRequest request;
  return COv3Doc::UIPlantLibrary(parent, plant, resetDiameter);
}
int COv4AcDoc::UIEnvironment(HWND parent, double* viewDirFov) {
  // The view must be stored before the dialog opens, because the hook may be asked while it is up.
  // It stays stored after the dialog closes, until the next call that passes a view or null.
  set_environment_view(viewDirFov);
  ToolkitRequest request;
  return COv3Doc::UIEnvironment(parent, viewDirFov);
}
int COv4AcDoc::UIEnvironmentColor(HWND parent, double* viewDirFov) {
  set_environment_view(viewDirFov);
  ToolkitRequest request;
  return COv3Doc::UIEnvironmentColor(parent, viewDirFov);
}
int COv4AcDoc::UIEnvironmentClouds(HWND parent) {
  // No view is passed here, so whatever an earlier dialog stored is still what the hook answers.
  ToolkitRequest request;
  return COv3Doc::UIEnvironmentClouds(parent);
}
int COv4AcDoc::UIEnvironmentImage(HWND parent, double* viewDirFov) {
  set_environment_view(viewDirFov);
  ToolkitRequest request;
  return COv3Doc::UIEnvironmentImage(parent, viewDirFov);
}
int COv4AcDoc::UIEnvironmentHaze(HWND parent) {
  ToolkitRequest request;
  return COv3Doc::UIEnvironmentHaze(parent);
}
int COv4AcDoc::UIEnvironmentGroundplane(HWND parent) {
  ToolkitRequest request;
  return COv3Doc::UIEnvironmentGroundplane(parent);
}
int COv4AcDoc::UIReflectedEnvironment(HWND parent, double* viewDirFov) {
  set_environment_view(viewDirFov);
  ToolkitRequest request;
  return COv3Doc::UIReflectedEnvironment(parent, viewDirFov);
}
int COv4AcDoc::UISunSettings(HWND parent) {
  ToolkitRequest request;
  return COv3Doc::UISunSettings(parent);
}
int COv4AcDoc::UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library_name) {
  ToolkitRequest request;
  return COv3Doc::UIMaterialLibrary(parent, name, library_name);
}
int COv4AcDoc::UIPlantLibrary(HWND parent, WCHAR* name, WCHAR* library_name) {
  ToolkitRequest request;
  return COv3Doc::UIPlantLibrary(parent, name, library_name);
}

// ---- The drawing --------------------------------------------------------------------------------------
namespace ov4ac {
// Each true answer needs one call of unlock_active_drawing. Both look up the current drawing
// afresh, so it must not change between them. With no drawing open the answer is false.
bool lock_active_drawing() {
  AcApDocument* drawing = curDoc();
  return drawing && acDocManagerPtr()->lockDocument(drawing, AcApDocument::kWrite, nullptr, nullptr, true) == Acad::eOk;
}
void unlock_active_drawing() {
  if (AcApDocument* drawing = curDoc()) acDocManagerPtr()->unlockDocument(drawing);
}
// The id is read only when it is not null. Some callers, such as COv4AcLight::Load, ignore the
// answer and pass the cleared name on.
bool entity_name(AcDbObjectId* id, ads_name out) {
  ads_name name;
  ads_name_clear(name);
  const bool ok = id && acdbGetAdsName(name, *id) == Acad::eOk;
  ads_name_set(name, out);
  return ok;
}
}  // namespace ov4ac

int COv4AcDoc::Store() {
  if (!lock_active_drawing()) return 0;
  enter_ov();
  leave_ov();
  // The result is kept so that the lock is given back before returning, whether or not the store
  // succeeded. A refused lock also answers 0.
  const int result = ac_store_doc(Data());
  unlock_active_drawing();
  return result;
}

int COv4AcDoc::InitializeAcadDocument() {
  init_current_doc();
  // A null entity name asks for a redraw of the view, not of one entity.
  acedRedraw(nullptr, 0);
  return 1;
}

int COv4AcDoc::LayerMaterial(const char* layer, WCHAR* name, WCHAR* library_name) {
  return host_get_layer_material(layer, name, library_name);
}
int COv4AcDoc::SetLayerMaterial(const char* layer, const WCHAR* name, const WCHAR* library_name) {
  return host_attach_material_to_layer(layer, name, library_name);
}
int COv4AcDoc::ResetMaterialId(int id) { return ac_reset_material_id(id); }
int COv4AcDoc::GetClipPlaneSelectionSet(ads_name selection) { return ac_get_clip_planes_ss(selection); }

int COv4AcDoc::GetMaterialFromId(COv3Material* material, int id) {
  const _OV3_MATERIAL* found = search_doc_for_material_id(Data(), id);
  if (!found) {
    // An unknown id also takes away the record the material had, so a caller must not count on its
    // old data after a 0.
    material->SetData(nullptr, 1);
    return 0;
  }
  // The material gets a duplicate, so changes made through it do not reach the document's own
  // record.
  material->SetData(dupe_material(found), 1);
  // Library and name are set after the new record is in place; a null one is skipped.
  if (found->Library) material->SetLibrary(found->Library);
  if (found->Name) material->SetName(found->Name);
  return 1;
}

int COv4AcDoc::ChangePanoramasToInserts() {
  // The conversion itself changes drawing objects, and those changes are not to be handled as the
  // user's. The result is held in a variable so that the switch is turned back before returning.
  ac_ignore_changes(1);
  const int result = change_panorama_objects_to_inserts();
  ac_ignore_changes(0);
  return result;
}
int COv4AcDoc::ChangeInsertsToPanoramas() {
  ac_ignore_changes(1);
  const int result = change_inserts_to_panorama_objects();
  ac_ignore_changes(0);
  return result;
}

// ---- Settings: each is the value the drawing's store writes under its key ---------------------------
int COv4AcDoc::ScaleType() { return Data()->units; }
// Like the setters below, this changes the record in memory without checking the value and answers
// 1. Store is the call that writes the record into the drawing.
int COv4AcDoc::SetScaleType(int type) {
  Data()->units = type;
  return 1;
}
double COv4AcDoc::ScaleMultiplier() { return settings(this).unit_factor; }
int COv4AcDoc::SetScaleMultiplier(double multiplier) {
  settings(this).unit_factor = multiplier;
  return 1;
}
double COv4AcDoc::FloorElevation() { return settings(this).floor_elevation; }
int COv4AcDoc::SetFloorElevation(double elevation) {
  settings(this).floor_elevation = elevation;
  return 1;
}
double COv4AcDoc::LightInsertHeight() { return settings(this).light_height; }
int COv4AcDoc::SetLightInsertHeight(double height) {
  settings(this).light_height = height;
  return 1;
}
double COv4AcDoc::ViewSetupHeight() { return settings(this).eye_height; }
// In spite of its name this is the setter: the height passed in becomes the eye height that
// ViewSetupHeight returns.
int COv4AcDoc::GetViewSetupHeight(double height) {
  settings(this).eye_height = height;
  return 1;
}
float COv4AcDoc::DefaultBrightness() { return settings(this).default_brightness; }
int COv4AcDoc::SetDefaultBrightness(float brightness) {
  settings(this).default_brightness = brightness;
  return 1;
}
float COv4AcDoc::DefaultContrast() { return settings(this).default_contrast; }
int COv4AcDoc::SetDefaultContrast(float contrast) {
  settings(this).default_contrast = contrast;
  return 1;
}
float COv4AcDoc::DefaultIndirect() { return settings(this).default_indirect; }
int COv4AcDoc::SetDefaultIndirect(float indirect) {
  settings(this).default_indirect = indirect;
  return 1;
}
int COv4AcDoc::DefaultToneOperator() { return settings(this).default_tone; }
int COv4AcDoc::SetDefaultToneOperator(int op) {
  settings(this).default_tone = op;
  return 1;
}
// The first jitter value is the one the core traces with.
float COv4AcDoc::DefaultJitter() { return static_cast<float>(Data()->jitter); }
int COv4AcDoc::SetDefaultJitter(float jitter) {
  Data()->jitter = jitter;
  return 1;
}
int COv4AcDoc::DefaultResolution(int& width, int& height) {
  width = Data()->image_width;
  height = Data()->image_height;
  return 1;
}
int COv4AcDoc::SetDefaultResolution(int width, int height) {
  Data()->image_width = width;
  Data()->image_height = height;
  return 1;
}
// The default projection is that of the document's first view, the same view StartRadiosity falls
// back on when it is given none.
int COv4AcDoc::DefaultProjection() { return Data()->views[0].projection; }
int COv4AcDoc::SetDefaultProjection(int projection) {
  Data()->views[0].projection = projection;
  return 1;
}
int COv4AcDoc::DefaultReflectionSamples() { return Data()->reflection_samples; }
int COv4AcDoc::SetDefaultReflectionSamples(int samples) {
  Data()->reflection_samples = samples;
  return 1;
}
int COv4AcDoc::DefaultRefractionSamples() { return Data()->refraction_samples; }
int COv4AcDoc::SetDefaultRefractionSamples(int samples) {
  Data()->refraction_samples = samples;
  return 1;
}
float COv4AcDoc::DefaultReflectionJitter() { return Data()->reflection_jitter; }
int COv4AcDoc::SetDefaultReflectionJitter(float jitter) {
  Data()->reflection_jitter = jitter;
  return 1;
}
float COv4AcDoc::DefaultRefractionJitter() { return Data()->refraction_jitter; }
int COv4AcDoc::SetDefaultRefractionJitter(float jitter) {
  Data()->refraction_jitter = jitter;
  return 1;
}
int COv4AcDoc::AutosaveMode() { return settings(this).auto_save; }
int COv4AcDoc::SetAutosaveMode(int mode) {
  settings(this).auto_save = mode;
  return 1;
}
// The copy is given no size, so the caller's buffer must have room for the whole field of 260
// units.
int COv4AcDoc::AutosaveName(WCHAR* out) {
  u16cpy(out, settings(this).auto_save_name);
  return 1;
}
// The name is kept in the render document's field of 260 units: a longer one keeps its first 259.
int COv4AcDoc::SetAutosaveName(const WCHAR* name) {
  WCHAR* field = settings(this).auto_save_name;
  // The size is taken from the array itself, since field is only a pointer. A null name is stored
  // as an empty one.
  lstrcpynW(field, name ? name : u"", int(std::size(settings(this).auto_save_name)));
  return 1;
}

// ---- Lighting zones and panoramas --------------------------------------------------------------------
void COv4AcDoc::FreeLightingZones() {
  while (zones_) {
    // The next pointer is read before the zone that holds it is deleted. The head moves along with
    // the loop and ends null, so a second call does nothing.
    COv4AcLightingZone* next = zones_->Next();
    delete zones_;
    zones_ = next;
  }
}

// Builds the list anew on each call and keeps owning it: zones from an earlier call are deleted
// first, so pointers to them must not be kept. Null means the drawing has no zones.
COv4AcLightingZone* COv4AcDoc::LightingZones() {
  FreeLightingZones();
  ac_zone_list list{};
  host_get_lighting_zones(&list);
  COv4AcLightingZone* last = nullptr;
  for (ac_zone* record = list.zones; record;) {
    ac_zone* next = record->next;
    auto* zone = new COv4AcLightingZone();
    // The new zone comes with a record of its own, which is freed before the host's record takes
    // its place; otherwise it would leak.
    ov_free(zone->Data());
    zone->SetData(record);
    // Appending at the end keeps the host's order: records A, B, C become zones A, B, C with
    // zones_ at A.
    if (last) last->SetNext(zone);
    else zones_ = zone;
    last = zone;
    record = next;
  }
  return zones_;
}

// Unlike the zones, this list is not kept by the document. Each call makes new objects, and the
// caller gives them back through FreePanoramaList.
COv4AcPanorama* COv4AcDoc::Panoramas() {
  COv4AcPanorama* first = nullptr;
  COv4AcPanorama* previous = nullptr;
  for (ac_pan* record = ov_get_all_panoramas(); record;) {
    ac_pan* next = record->next;
    record->next = nullptr;  // each panorama owns its record alone
    auto* panorama = new COv4AcPanorama(this);
    // The record the constructor made is released with the panorama's own free function, not with
    // plain ov_free as for a zone.
    ac_free_pan(panorama->Data());
    panorama->SetData(record);
    // The node list is built once the drawing's record has replaced the constructor's.
    panorama->CreateNodeList();
    if (previous) previous->SetNext(panorama);
    else first = panorama;
    previous = panorama;
    record = next;
  }
  return first;
}

int COv4AcDoc::FreePanoramaList(COv4AcPanorama* first) {
  while (first) {
    // Read before the delete, as the link goes with the object. A null list is accepted.
    COv4AcPanorama* next = first->Next();
    delete first;
    first = next;
  }
  return 1;
}

// ---- The model viewer ----------------------------------------------------------------------------------
int COv4AcDoc::DisplayModel(COv4AcModelViewer* viewer) {
  COv3View* view = viewer->View();
  // The order matters: the tests stop at the first failure, so BeginDisplay is reached only with a
  // view, an initialized viewer and a drawn background. No global or display mode has been changed
  // yet, so nothing needs undoing.
  if (!view || !viewer->Initialize() || !viewer->DisplayBackground() || !viewer->BeginDisplay()) return 0;
  double eye[3];
  view->EyePoint(eye);
  // The core's objects are in core units, so the eye point is converted too, in place.
  ModelToOv(eye, eye);
  // Set only around the two display calls, which reach it through draw_triangle; each later exit
  // clears it again.
  g_viewer = viewer;
  ov_display_objects(Data(), viewer->DisplayMode(), reinterpret_cast<INT_PTR>(eye), draw_triangle,
                     reinterpret_cast<INT_PTR>(viewer));
  viewer->EndDisplay(0);
  // Plant branches as edge lines.
  const int mode = viewer->DisplayMode();
  // The mode is switched before BeginDisplay so that the second pass begins in it. The caller's
  // mode was saved and is put back on both exits.
  viewer->SetDisplayMode(999);
  // The first pass has already been ended here, so only the mode and the global are restored. The
  // answer is 0 although the objects were drawn.
  if (!viewer->BeginDisplay()) {
    viewer->SetDisplayMode(mode);
    g_viewer = nullptr;
    return 0;
  }
  ov_display_branches(Data(), 999, reinterpret_cast<INT_PTR>(eye), draw_triangle, reinterpret_cast<INT_PTR>(viewer));
  // EndDisplay gets 0 after the first pass and 1 after this one, the last.
  viewer->EndDisplay(1);
  viewer->SetDisplayMode(mode);
  g_viewer = nullptr;
  return 1;
}
