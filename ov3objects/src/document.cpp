// The toolkit's document: construction and destruction of its core document and scene objects,
// units, settings, scene content, host answers, dialogs and its own settings record.
#include "ov3objects/document.h"

#include "core_pending.h"
#include "param_record.h"
#include "ov3/document.h"
#include "ov3/environment.h"
#include "ov3/light.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/mesh.h"
#include "ov3/plant.h"
#include "ov3/rpc_content.h"
#include "ov3/sunsky_data.h"
#include "ov3/voxel_grid.h"
#include "ov3/vrml.h"
#include "ov3objects/entity.h"
#include "ov3objects/mesh.h"
#include "ov3objects/param_text.h"
#include "ov3objects/plant.h"
#include "ov3objects/rpc.h"
#include "ov3objects/view.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"

#include <win32/text.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

void empty_box(double* box) {
  for (int a = 0; a < 3; ++a) {
    box[a] = 1e12;
    box[a + 3] = -1e15;
  }
}

void set_background_defaults(_OV3_ENVIRONMENT& e) {
  e.image_opacity = 1.0f;
  e.mask_range = 0.1f;
  e.planar_scale[0] = e.planar_scale[1] = 1.0f;
  const float cylindrical[4] = {float(kPi / 4), float(-kPi / 4), 0.0f, float(2 * kPi)};
  const float spherical[4] = {float(kPi / 2), float(-kPi / 2), 0.0f, float(2 * kPi)};
  std::memcpy(e.cylindrical_angles, cylindrical, sizeof(cylindrical));
  std::memcpy(e.spherical_angles, spherical, sizeof(spherical));
  e.luminance_blur = 0.0f;
  e.luminance_blur_samples = 8;
}

// The document's own settings record: its scale and the sun's flags word.
struct DocSettings {
  double scale;
  int32_t sun_flags;
};
const _OV3_PARAM_DESC kDocTable[] = {{u"Scale", 10, offsetof(DocSettings, scale), 0, 0},
                                     {u"Sun:Flags", 1, offsetof(DocSettings, sun_flags), 0, 0},
                                     {nullptr, 0, 0, 0, 0}};

// Before a dialog the document's record and parent go to the host state and it becomes current.
void enter_dialog(COv3Doc* doc, HWND parent, bool window = true) {
  COv3HostState& state = ov3_host_state();
  state.core_document = doc->Data();
  if (window) state.client_window = parent;
  if (COv3Toolkit* toolkit = ov3_toolkit()) toolkit->SetCurrentDocument(doc);
}

// A dialog opened from a view shows the view's direction and field of view while it is open.
struct ViewDirScope {
  explicit ViewDirScope(const double* view_dir_fov) {
    if (!view_dir_fov) return;
    COv3HostState& state = ov3_host_state();
    std::memcpy(state.view_dir_fov, view_dir_fov, sizeof(state.view_dir_fov));
    state.view_dir_set = 1;
  }
  ~ViewDirScope() { ov3_host_state().view_dir_set = 0; }
};

}  // namespace

COv3Doc::COv3Doc() {
  // 1. The core document and its defaults.
  core_ = ov_open_document();
  if (!core_) throw std::bad_alloc();
  empty_box(core_->box);
  core_->scale = 1.0;
  core_->inverse_scale = 1.0;
  core_->default_break_angle = 0.7;
  core_->reflection_bounces = 3;
  core_->refraction_bounces = 3;
  core_->quality = 3;
  core_->sensitivity = 0.9;
  core_->daylight |= 1;
  core_->raytrace_ambient = 0.8;
  core_->radiosity_steps = 100;
  core_->radiosity_steps_copy = 100;
  core_->color_bleed = 0.25;
  core_->frame = 0;
  // 2, 3. The environments and their clouds.
  environment_ = new COv3Environment(this);
  ov_set_default_clouds(&core_->environment);
  reflected_ = new COv3GlobalReflectedEnv(this);
  ov_set_default_clouds(&core_->reflected_environment);
  // 4. The sun.
  sun_ = new COv3Sun(this);
  sun_->SetSunDate(180);
  sun_->SetSunTime(840);
  sun_->SetSunDaylightTime(1);
  sun_->SetSunTimeZone(-8.0);
  sun_->SetSunLatitude(47.6);
  sun_->SetSunLongitude(-122.3);
  sun_->SetSunColorTempAtNoon(5000.0f);
  sun_->SetSunColorTempAtSunriseSunset(2000.0f);
  sun_->SetSunIntensity(1.0f);
  sun_->SetSkyIntensity(1.0f);
  core_->sunsky->sky_color_temp[0] = 10000.0f;
  core_->sunsky->sky_color_temp[1] = 3500.0f;
  core_->sunsky->cloudy_color_temp = 6000.0f;
  // 5, 6. Links.
  core_->host_document = this;
  core_->season = 1;
  core_->total_area = core_->area_a;
  // 7. Backgrounds and haze.
  set_background_defaults(core_->environment);
  set_background_defaults(core_->reflected_environment);
  core_->fog_distance = 10.0;
  core_->fog_strength = 0.65f;
  // 8. The entity context: what the core's builders place an entity's primitives through.
  context_ = static_cast<_OV3_ENTITY*>(ov_calloc(1, sizeof(_OV3_ENTITY)));
  properties_ = static_cast<_OV3_OBJECT_PROPERTIES*>(ov_calloc(1, sizeof(_OV3_OBJECT_PROPERTIES)));
  auto* material = static_cast<_OV3_MATERIAL_REF*>(ov_calloc(1, sizeof(_OV3_MATERIAL_REF)));
  if (!context_ || !properties_ || !material) throw std::bad_alloc();
  properties_->break_angle = 0.7;
  material->material = ov_build_fake_material();
  context_->properties = properties_;
  context_->material = material;
  UseEntityGroup();
  // 9. The toolkit's list and the radiosity state.
  if (COv3Toolkit* toolkit = ov3_toolkit()) next_ = toolkit->AddDocument(this);
  rad_daylight_mode_ = 1;
  core_->radiosity_ambient = 0.9f;
}

COv3Doc::~COv3Doc() {
  if (IsCalculatingRadiosity()) PauseRadiosity(1);
  if (owns_core_) {
    RemoveAllLights();
    RemoveAllGeometry();
  } else {
    // The bound core document's lights and geometry are its owner's: only the document's own light
    // objects go, and the core no longer reaches this document through its links.
    DeleteLightObjects();
    if (core_->host_document == this) core_->host_document = nullptr;
    // The bound core document keeps the decal records made here; they stop naming their decals,
    // which no longer know this document.
    ov3_decals_forget_document(this);
  }
  delete sun_;
  delete environment_;
  delete reflected_;
  ov_free(scratch_);
  ov_free(rad_run_);
  if (rad_window_) DestroyWindow(rad_window_);
  ov_free(properties_);
  if (context_) {
    if (context_->material) {
      free_material(context_->material->material);
      ov_free(context_->material);
    }
    ov_free(context_);
  }
  if (COv3Toolkit* toolkit = ov3_toolkit()) toolkit->RemoveDocument(this);
  if (owns_core_) CloseOwnData();
}

void COv3Doc::CloseOwnData() {
  core_->views[0].histogram = nullptr;
  core_->views[1].histogram = nullptr;
  core_->views[1].image = nullptr;
  ov_close_document(core_);
}

// What the document's entities build their primitives into: the geometry group of its core document.
void COv3Doc::UseEntityGroup() {
  context_->target = &core_->group_a.prims;
  context_->memory = core_->group_a.memory;
  context_->prim_counter = &core_->group_a.prim_count;
  context_->counters = core_->group_a.counters;
  context_->bounds = core_->box;
  context_->area_total = &core_->area_a;
}

void COv3Doc::SetData(_OV3_DOCUMENT* core) {
  if (!core || core == core_) return;
  if (owns_core_) {
    if (IsCalculatingRadiosity()) PauseRadiosity(1);
    RemoveAllLights();
    RemoveAllGeometry();
    CloseOwnData();
  }
  core_ = core;
  owns_core_ = 0;
  UseEntityGroup();
}

COv3MeshScratch* COv3Doc::MeshScratch() {
  if (!scratch_) scratch_ = static_cast<COv3MeshScratch*>(ov_calloc(1, sizeof(COv3MeshScratch)));
  return scratch_;
}

int COv3Doc::AttachEntity(COv3Entity* entity) {
  entity->SetNext(entities_);
  entities_ = entity;
  ++entity_count_;
  return 1;
}

void COv3Doc::ReverseEntities() {
  COv3Entity* reversed = nullptr;
  for (COv3Entity* e = entities_; e;) {
    COv3Entity* next = e->Next();
    e->SetNext(reversed);
    reversed = e;
    e = next;
  }
  entities_ = reversed;
}

// ---- Settings ---------------------------------------------------------------------------------------
double COv3Doc::Scale() { return core_->scale; }
int COv3Doc::SetScale(double scale) {
  if (IsRendering() || !(scale > 1e-10)) return 0;
  core_->scale = scale;
  core_->inverse_scale = 1.0 / scale;
  return 1;
}
int COv3Doc::Season() { return core_->season; }
int COv3Doc::SetSeason(int season) {
  core_->season = season;
  return 1;
}
int COv3Doc::RenderMethod() { return core_->render_method; }
int COv3Doc::SetRenderMethod(int method) {
  core_->render_method = method;
  return 1;
}
int COv3Doc::Frame() { return core_->frame; }
int COv3Doc::SetFrame(int frame) {
  core_->frame = frame;
  return 1;
}
float COv3Doc::AmbientForSimpleRaytracing() { return core_->simple_ambient; }
int COv3Doc::SetAmbientForSimpleRaytracing(float ambient) {
  core_->simple_ambient = ambient;
  return 1;
}
int COv3Doc::AmbientColorForSimpleRaytracing(float rgb[3]) {
  std::memcpy(rgb, core_->simple_ambient_color, sizeof(core_->simple_ambient_color));
  return 1;
}
int COv3Doc::SetAmbientColorForSimpleRaytracing(const float rgb[3]) {
  std::memcpy(core_->simple_ambient_color, rgb, sizeof(core_->simple_ambient_color));
  return 1;
}
float COv3Doc::RaytraceAmbient() { return static_cast<float>(core_->raytrace_ambient); }
int COv3Doc::SetRaytraceAmbient(float ambient) {
  core_->raytrace_ambient = ambient;
  return 1;
}
COv3Environment* COv3Doc::Environment() { return environment_; }
int COv3Doc::SetEnvironment(COv3Environment* environment) {
  if (IsRendering()) return 0;
  if (environment != environment_) delete environment_;
  environment_ = environment;
  return 1;
}
COv3GlobalReflectedEnv* COv3Doc::ReflectedEnvironment() { return reflected_; }
COv3Sun* COv3Doc::Sun() { return sun_; }
int COv3Doc::SetSun(COv3Sun* sun) {
  if (sun != sun_) delete sun_;
  sun_ = sun;
  return 1;
}
COv3Light* COv3Doc::LightList() { return lights_; }

// ---- Units ------------------------------------------------------------------------------------------
void COv3Doc::ModelToOv(const double in[3], float out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(in[a] * core_->scale - core_->origin[a]);
}
void COv3Doc::ModelToOv(const float in[3], float out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(double(in[a]) * core_->scale - core_->origin[a]);
}
void COv3Doc::ModelToOv(const double in[3], double out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = in[a] * core_->scale - core_->origin[a];
}
void COv3Doc::OvToModel(const double in[3], double out[3]) {
  for (int a = 0; a < 3; ++a) out[a] = (in[a] + core_->origin[a]) * core_->inverse_scale;
}

// ---- Scene content ----------------------------------------------------------------------------------
int COv3Doc::AddLight(COv3Light* light, int append) {
  if (IsRendering()) return 0;
  light->Attach(this);
  if (append && lights_) {
    light->SetNext(nullptr);
    COv3Light* last = lights_;
    while (last->Next()) last = last->Next();
    last->SetNext(light);
  } else {
    light->SetNext(lights_);
    lights_ = light;
  }
  return 1;
}

int COv3Doc::RemoveAllLights() {
  if (IsRendering()) return 0;
  DeleteLightObjects();
  core_->lights = nullptr;
  return 1;
}

// The document's light objects leave its list; those it was given to delete go.
void COv3Doc::DeleteLightObjects() {
  for (COv3Light* light = lights_; light;) {
    COv3Light* next = light->Next();
    if (light->AutoDelete()) delete light;
    else light->SetNext(nullptr);
    light = next;
  }
  lights_ = nullptr;
}

int COv3Doc::AddPlant(COv3Plant* plant) {
  if (IsRendering()) return 0;
  return plant->Attach(this);
}
int COv3Doc::AddRpc(COv3Rpc* rpc) { return rpc->Attach(); }

COv3Mesh* COv3Doc::NewMesh() {
  try {
    return new (this) COv3Mesh(this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int COv3Doc::RemoveAllGeometry() {
  if (IsRendering()) return 0;
  ov3_request_stop(0);
  // The content meshes' records live in the pool that goes below; what they hold on the heap (their
  // textures and parameter blocks) goes first.
  ov_free_rpc_mesh_list(core_->rpc_meshes);
  core_->rpc_meshes = nullptr;
  for (COv3Rpc* rpc : read_content_) delete rpc;
  read_content_.clear();
  // Decal records in the pool stop naming their decals; the pool's objects with memory elsewhere go.
  ov3_decals_forget_document(this);
  for (COv3Base* object : pool_objects_) delete object;
  pool_objects_.clear();
  empty_box(core_->box);
  // The grid points into the primitives that go now: it goes with them, not only its flag.
  ov_free_voxel_grid(core_);
  ov_free_memory_list(&core_->group_a.memory);
  ov_free_memory_list(&core_->element_memory);
  core_->group_a.prims = nullptr;
  core_->group_a.prim_count = 0;
  for (int& counter : core_->group_a.counters) counter = 0;
  core_->group_a.rmeshes = nullptr;
  core_->group_b.rmeshes = nullptr;
  core_->area_a = 0.0;
  core_->total_area = 0.0;
  core_->radiosity_step = 0;
  ov_document_set_flags(core_, 0x20 | 0x80, false);
  entities_ = nullptr;
  entity_count_ = 0;
  FreeGlobalBitmaps();
  ov_free_plant_materials(core_);
  return 1;
}

void COv3Doc::FreeGlobalBitmaps() { ov_free_all_bitmaps(core_); }

// ---- State ------------------------------------------------------------------------------------------
// The core's threads clear their marks on their way out.
int COv3Doc::IsRaytracing() { return std::atomic_ref<intptr_t>(core_->raytrace_thread).load() != 0 ? 1 : 0; }
int COv3Doc::IsCalculatingRadiosity() { return std::atomic_ref<intptr_t>(core_->radiosity_thread).load() != 0 ? 1 : 0; }
int COv3Doc::IsRendering() { return IsRaytracing() || IsCalculatingRadiosity(); }

// ---- Host answers -----------------------------------------------------------------------------------
int COv3Doc::GetModelPath(WCHAR* out) {
  out[0] = 0;
  return 1;
}

// Nothing can be picked here: the notice says so and no point counts as picked.
int COv3Doc::GetPoint(const WCHAR*, double*, int) {
  if (COv3Toolkit* toolkit = ov3_toolkit()) toolkit->NotImplemented("Pick a Point");
  return 0;
}

int COv3Doc::DisplayScalar(double value, WCHAR* out, int digits) {
  WCHAR format[16];
  u16snprintf(format, 16, u"%%.%if", digits == -1 ? 3 : digits);
  u16snprintf(out, 64, format, value);
  return 1;
}

int COv3Doc::FormattedInputToScalar(const WCHAR* text, double* value) {
  *value = u16tod(text, nullptr);
  return 1;
}

// ---- Dialogs ----------------------------------------------------------------------------------------
int COv3Doc::UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library) {
  enter_dialog(this, parent, false);
  const int caching = ov_no_bitmap_caching();
  ov_set_no_bitmap_caching(1);
  const int result = ov_material_library(name, library, parent);
  ov_set_no_bitmap_caching(caching);
  return result;
}

// 2 for a groundcover, 1 for any other plant chosen, 0 when none was or it cannot be loaded.
int COv3Doc::UIPlantLibrary(HWND parent, WCHAR* name, WCHAR* library) {
  enter_dialog(this, parent);
  if (!ov_plant_library(name, library, parent)) return 0;
  _OV3_PLANT* chosen = ov_load_plant(name, library);
  if (!chosen) return 0;
  const int result = (chosen->flags & 0x4) ? 2 : 1;
  free_plant(chosen);
  return result;
}

int COv3Doc::UIPlantLibrary(HWND parent, COv3Plant* plant, int resetDiameter) {
  const int result = UIPlantLibrary(parent, plant->name_, plant->library_);
  if (result) {
    plant->GetInfo();
    if (resetDiameter) {
      plant->diameter_ = plant->MinDiameter() + 0.35 * (plant->MaxDiameter() - plant->MinDiameter());
      if (plant->diameter_ < 0.0001) plant->diameter_ = 0.0001;
    }
  }
  return result;
}

int COv3Doc::UIEnvironment(HWND parent, double* viewDirFov) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  ViewDirScope scope(viewDirFov);
  return static_cast<int>(ov_environment(parent, core_));
}
int COv3Doc::UIEnvironmentColor(HWND parent, double* viewDirFov) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  ViewDirScope scope(viewDirFov);
  return static_cast<int>(ov_environment_ex(parent, core_, 1));
}
int COv3Doc::UIEnvironmentImage(HWND parent, double* viewDirFov) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  ViewDirScope scope(viewDirFov);
  return static_cast<int>(ov_environment_ex(parent, core_, 2));
}
int COv3Doc::UIEnvironmentClouds(HWND parent) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  _OV3_ENVIRONMENT& e = core_->environment;
  const int clouds = e.cloud_flags;
  const int caching = ov_no_bitmap_caching();
  e.cloud_flags |= 0x2;
  ov_set_no_bitmap_caching(1);
  const int result = static_cast<int>(ov_environment_ex(parent, core_, 3));
  ov_set_no_bitmap_caching(caching);
  if (!(clouds & 0x2)) e.cloud_flags &= ~0x2;
  return result;
}
int COv3Doc::UIEnvironmentGroundplane(HWND parent) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  return static_cast<int>(ov_environment_ex(parent, core_, 4));
}
int COv3Doc::UIEnvironmentHaze(HWND parent) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  return static_cast<int>(ov_environment_ex(parent, core_, 5));
}
int COv3Doc::UIReflectedEnvironment(HWND parent, double* viewDirFov) {
  if (IsRendering()) return 0;
  enter_dialog(this, parent);
  ViewDirScope scope(viewDirFov);
  return static_cast<int>(ov_reflected_environment(parent, core_));
}

// The sheet reads the day counted from 1 and answers it counted from 0, as the document keeps it.
int COv3Doc::UISunSettings(HWND parent) {
  if (IsRendering() || !core_->sunsky) return 0;
  enter_dialog(this, parent);
  _OV3_SUNSKY_DATA data;
  ov_get_sunsky_data(&data, core_->sunsky, core_);
  data.DATE += 1;
  if (!ov_SunSkyPropSheet(parent, &data)) return 0;
  ov_store_sunsky_data(&data, core_->sunsky, core_);
  return 1;
}

int COv3Doc::UISunColorsAndProps(HWND parent) {
  if (IsRendering() || !core_->sunsky) return 0;
  enter_dialog(this, parent);
  _OV3_SUNSKY_DATA data;
  ov_get_sunsky_data(&data, core_->sunsky, core_);
  data.DATE += 1;
  data.FLAGS |= 8;
  const int result = ov_SunSkyPropSheet(parent, &data);
  data.FLAGS &= ~8;
  if (result) ov_store_sunsky_data(&data, core_->sunsky, core_);
  return result;
}

// ---- Own settings -----------------------------------------------------------------------------------
int COv3Doc::Write(COv3WriteBuffer* buffer) {
  DocSettings settings{core_->scale, core_->sunsky->flags};
  return ov3_write_versioned_record(kDocTable, &settings, buffer);
}

int COv3Doc::Read(const void* text, int size) {
  // Values no record writes mark the entries that were not read.
  DocSettings settings{std::nan(""), INT32_MIN};
  if (ReadParamText(kDocTable, text, &settings, size) < 0) return 0;
  if (std::isnan(settings.scale) || settings.sun_flags == INT32_MIN) return 0;
  core_->sunsky->flags = settings.sun_flags;
  SetScale(settings.scale);
  if (core_->daylight == 4) core_->daylight = 1;
  return 1;
}

// The camera is the given view's; without a view the core refuses the export.
int COv3Doc::WriteVRMLFile(const WCHAR* path, COv3View* view, HWND parent, int a, int b) {
  return ov_write_vrml(path, core_, view ? view->Data() : nullptr, a, b, parent);
}

