// The render document: opening with its defaults, emptying for a new scene and closing.
#include "ov3/document.h"
#include "ov3/rpc_content.h"
#include "ov3/background.h"
#include "ov3/bitmap.h"
#include "ov3/environment.h"
#include "ov3/plant.h"
#include "ov3/screen_frustum.h"
#include "ov3/tone.h"

#include "ov3/doc_free_list.h"
#include "ov3/material.h"
#include "ov3/memory.h"
#include "ov3/render_view.h"
#include "ov3/voxel_grid.h"
#include "display/display_thread_state.h"
#include "document/document_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void free_owned_text(WCHAR** text) {
  ov_free(*text);
  *text = nullptr;
}

void free_list_record(_OV3_MEMORY_LIST** list) {
  if (!*list) return;
  ov_free_memory_list(list);
  ov_free(*list);
  *list = nullptr;
}

void set_reflected_environment_defaults(_OV3_ENVIRONMENT* env) {
  env->brightness = 1.0f;
  env->color_mode = 1;
  env->image_projection = 2;
  env->image_opacity = 1.0f;
  env->mask_range = 0.1f;
  const float cylindrical[4] = {static_cast<float>(kPi / 4), static_cast<float>(-kPi / 4), 0.0f,
                                static_cast<float>(2 * kPi)};
  const float spherical[4] = {static_cast<float>(kPi / 2), static_cast<float>(-kPi / 2), 0.0f,
                              static_cast<float>(2 * kPi)};
  for (int i = 0; i < 4; ++i) {
    env->cylindrical_angles[i] = cylindrical[i];
    env->spherical_angles[i] = spherical[i];
  }
  ov_set_default_clouds(env);
  env->luminance_blur = 0.0f;
  env->luminance_blur_samples = 8;
}

}  // namespace

OV3_API _OV3_DOCUMENT* ov_open_document(void) {
  auto* doc = static_cast<_OV3_DOCUMENT*>(ov_calloc(1, sizeof(_OV3_DOCUMENT)));
  if (!doc) return nullptr;

  doc->unshot = 1.0;
  // Hosts set their own default when they open a document; one opened without a host's setting
  // smooths as the hosts' documents do.
  doc->default_break_angle = 0.7;
  doc->mesh_params[0] = 0.6;
  doc->mesh_params[1] = 2.0;
  doc->mesh_params[2] = 0.5;
  doc->mesh_params[3] = 0.01;

  doc->environment.brightness = 1.0f;
  doc->reflected_environment.brightness = 1.0f;

  ov_init_memory_list(&doc->group_a.memory, OV_DOCUMENT_LIST_BLOCK);
  ov_init_memory_list(&doc->group_b.memory, OV_DOCUMENT_LIST_BLOCK);
  ov_init_memory_list(&doc->element_memory, OV_DOCUMENT_LIST_BLOCK);
  // Every filling step cuts from these lists without testing them, so a document without them
  // is no document.
  if (!doc->group_a.memory || !doc->group_b.memory || !doc->element_memory) {
    ov_close_document(doc);
    return nullptr;
  }

  // A view's traced row is read by the display thread while a trace writes it: every view of a
  // document has its row lock from the start.
  for (_OV3_RENDER_VIEW& view : doc->views) {
    InitializeCriticalSection(&view.row_lock);
    view.current_row = -1;
  }

  doc->sunsky = static_cast<_OV3_SUNSKY*>(ov_calloc(1, sizeof(_OV3_SUNSKY)));
  if (!doc->sunsky || !ov_create_sun_light(doc->sunsky, doc)) {
    ov_close_document(doc);
    return nullptr;
  }

  doc->radiosity_file_values[0] = 1.1f;
  doc->radiosity_file_values[1] = 1.0f;
  for (float& c : doc->simple_ambient_color) c = 1.0f;
  doc->reflection_samples = 1;
  doc->reflection_jitter = 0.0625f;
  doc->refraction_samples = 1;
  doc->refraction_jitter = 0.0625f;
  doc->daylight_tone[0] = 1.0f;
  doc->daylight_tone[1] = 1.0f;
  set_reflected_environment_defaults(&doc->reflected_environment);
  return doc;
}

OV3_API int ov_close_document(_OV3_DOCUMENT* doc) {
  if (!doc) return 1;
  ov_display_forget_document(doc);
  ov_document_store_flags(doc, 0);
  free_owned_text(&doc->ground_material);
  free_owned_text(&doc->ground_library);
  // The content meshes' entries lie in the group's memory; what they own does not.
  ov_free_rpc_mesh_list(doc->rpc_meshes);
  doc->rpc_meshes = nullptr;
  free_list_record(&doc->group_a.memory);
  free_list_record(&doc->group_b.memory);
  free_list_record(&doc->element_memory);
  ov_free(doc->rad_shooters);
  if (doc->radiosity_event) CloseHandle(doc->radiosity_event);
  if (doc->sunsky) ov_light_free(doc->sunsky->sun_light);
  ov_free(doc->sunsky);
  doc->sunsky = nullptr;
  ov_lights_free_ex(doc->lights, 1);
  doc->lights = nullptr;
  ov_free_voxel_grid(doc);
  ov_free(doc->voxel_grid);
  doc->voxel_grid = nullptr;
  ov_free_material_list(doc);
  ov_free_plant_materials(doc);
  ov_release_environment(&doc->environment);
  ov_release_environment(&doc->reflected_environment);
  ov_free_all_bitmaps(doc);
  ov_free_doc_free_list(&doc->free_list);
  // Every view that was calibrated keeps a histogram; none may outlive the document.
  for (_OV3_RENDER_VIEW& view : doc->views) {
    ov_free_histogram(view.histogram);
    view.histogram = nullptr;
    ov_frustum_free(&view);
  }
  ov_free_raytrace_buffer(&doc->views[1]);
  ov_free(doc->block);
  ov_free(doc);
  return 1;
}

void ov_document_geometry_added(_OV3_DOCUMENT* doc) {
  if (!doc) return;
  ov_document_set_flags(doc, 0x20, false);
  doc->accel_invalid = 1;
}

OV3_API int ov_wipe_document(_OV3_DOCUMENT* doc) {
  if (!doc) return 1;
  ov_free_rpc_mesh_list(doc->rpc_meshes);
  doc->rpc_meshes = nullptr;
  ov_free_memory_list(&doc->group_a.memory);
  ov_free_memory_list(&doc->group_b.memory);
  ov_free_memory_list(&doc->element_memory);
  // The grid's cells point at the primitives just freed: the grid goes with them and flag 0x20 is
  // cleared, so that a host testing the flag builds a new grid rather than walk freed memory.
  ov_free_voxel_grid(doc);
  for (_OV3_OBJECT_GROUP* group : {&doc->group_a, &doc->group_b}) {
    group->prims = nullptr;
    group->prim_count = 0;
    group->rmeshes = nullptr;
    for (int& counter : group->counters) counter = 0;
  }
  doc->area_a = 0.0;
  doc->area_b = 0.0;
  doc->radiosity_step = 0;
  for (int& counter : doc->element_counters) counter = 0;
  ov_free_material_list(doc);
  ov_free_plant_materials(doc);
  ov_lights_free_ex(doc->lights, 1);
  doc->lights = nullptr;
  doc->light_count = 0;
  doc->light_mark = 0;
  if (doc->views[0].image) ov_free_raytrace_buffer(&doc->views[0]);
  free_owned_text(&doc->ground_material);
  free_owned_text(&doc->ground_library);
  ov_term_view(&doc->views[1]);
  return 1;
}

OV3_API int ov_is_doc_metric(_OV3_DOCUMENT* doc) { return doc->units == 3 || doc->units == 4 ? 0 : 1; }

OV3_API int ov_document_reload(void) { return 1; }
