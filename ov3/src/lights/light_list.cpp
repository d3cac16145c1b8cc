// Render lights made from hosts' descriptions, render light lists ordered by power, a document's
// light tree and the freeing of lights.
#include "lights/lights_internal.h"
#include "ov3/document.h"
#include "ov3/memory.h"

#include <cstring>

using namespace ov_lights;

namespace {

// A render light owns its own copy of the measured table, so that the description's owner and the
// light's list each free exactly what they hold.
_OV3_GONIOMETRY* copy_goniometry(const _OV3_GONIOMETRY* source) {
  _OV3_GONIOMETRY* copy = ov_new_goniometry();
  if (!copy) return nullptr;
  *copy = *source;
  // The struct copy above also took the source's pointers. They are cleared before anything can
  // fail, or freeing the copy would free the source's arrays.
  copy->vertical_angles = nullptr;
  copy->horizontal_angles = nullptr;
  copy->rows = nullptr;
  const int nv = source->vertical_count > 0 ? source->vertical_count : 0;
  const int nh = source->horizontal_count > 0 ? source->horizontal_count : 0;
  bool ok = true;
  auto copy_floats = [&](const float* from, int n) -> float* {
    // A missing or empty array stays null without counting as a failure; only a failed allocation
    // clears ok.
    if (!from || n == 0) return nullptr;
    auto* to = static_cast<float*>(ov_malloc(n * static_cast<int>(sizeof(float))));
    if (!to) {
      ok = false;
      return nullptr;
    }
    std::memcpy(to, from, n * sizeof(float));
    return to;
  };
  copy->vertical_angles = copy_floats(source->vertical_angles, nv);
  copy->horizontal_angles = copy_floats(source->horizontal_angles, nh);
  if (source->rows && nh > 0) {
    // Zeroed row pointers let a copy that stops midway be freed, with the rows not yet reached
    // still null.
    copy->rows = static_cast<float**>(ov_calloc(nh, sizeof(float*)));
    if (!copy->rows) ok = false;
    for (int j = 0; ok && j < nh; ++j) copy->rows[j] = copy_floats(source->rows[j], nv);
  }
  if (!ok) {
    ov_free_goniometry(copy);
    return nullptr;
  }
  return copy;
}

float portal_key(const _OV3_LIGHT* light) { return light->Flux + luminance(light->SunPower); }

// A parallel light's power depends on the scene it falls on, so it is worked out as it joins a list.
void update_parallel_power(_OV3_LIGHT* light) {
  // The colour is worked out first because the loop below multiplies ColorIntensity, and it
  // replaces the ColorFlux set here.
  color_intensity(light);
  // Power follows the fourth power of the rheostat: 1 gives 100000, while 0.5 gives 0.0625 *
  // 100000 = 6250.
  const double p = std::pow(static_cast<double>(light->Rheostat), 4.0) * 100000.0;
  light->Flux = static_cast<float>(p * scene_box_area_seen(light->SceneBox, light->AxisZ));
  for (int i = 0; i < 3; ++i) {
    light->ColorFlux[i] = light->ColorIntensity[i] * light->Flux;
    light->ColorIlluminance[i] = static_cast<float>(p * light->ColorIntensity[i]);
  }
}

float power_key(const _OV3_LIGHT* light) { return light->Type == OV3_LIGHT_PORTAL ? portal_key(light) : light->Flux; }

bool is_folder(const _OV3_LIGHT* item) { return item->Type == OV3_LIGHT_FOLDER; }

// The first real light at or after item in depth-first order: item's subtree first, then what
// follows it at its own level or above.
_OV3_LIGHT* light_at_or_after(_OV3_LIGHT* item) {
  while (item) {
    if (!is_folder(item)) return item;
    if (item->Child) {
      item = item->Child;
      continue;
    }
    while (item && !item->Next) item = item->Parent;
    // The climb stopped at the nearest level with a following item, or ran out of parents. An
    // empty folder at the end of folder B thus leads to whatever follows B.
    if (item) item = item->Next;
  }
  return nullptr;
}

int count_subtree(const _OV3_LIGHT* first) {
  int n = 0;
  for (const _OV3_LIGHT* item = first; item; item = item->Next) n += 1 + count_subtree(item->Child);
  return n;
}

}  // namespace

OV3_API _OV3_LIGHT* ov_create_light(const _OV3_LIGHT* description, _OV3_SUNSKY* sunsky) {
  auto* light = static_cast<_OV3_LIGHT*>(ov_calloc(1, sizeof(_OV3_LIGHT)));
  if (!light) return nullptr;
  *light = *description;
  // The struct copy shares the description's table, so a light gets its own. If that copy fails,
  // Goniometry is null and distribution_factor gives 1. A folder keeps the shared pointer, which
  // ov_light_free does not free.
  if (description->Goniometry && !is_folder(description)) light->Goniometry = copy_goniometry(description->Goniometry);
  switch (light->Type) {
    case OV3_LIGHT_AREA:
      lt_area_create(light);
      break;
    case OV3_LIGHT_CYLINDRICAL:
      lt_cylindrical_create(light);
      break;
    case OV3_LIGHT_PARALLEL:
      lt_parallel_create(light);
      break;
    case OV3_LIGHT_PORTAL:
      lt_daylight_create(light, sunsky);
      break;
    case OV3_LIGHT_DISK:
      lt_disk_create(light);
      break;
    case OV3_LIGHT_FOLDER:
      // A folder gives out no samples; its Flux is simply repeated as its intensity and in all
      // three colour channels.
      light->Intensity = light->Flux;
      for (float& c : light->ColorIntensity) c = light->Flux;
      break;
    default:
      lt_spherical_create(light);
      break;
  }
  return light;
}

OV3_API int ov_insert_light_source(_OV3_LIGHT** head, _OV3_LIGHT* light, void* /*unused*/) {
  // A parallel light's Flux is its sort key, so it must be brought up to date before the key is
  // taken. SceneBox has to be filled in by then.
  if (light->Type == OV3_LIGHT_PARALLEL) update_parallel_power(light);
  const float key = power_key(light);
  // The list runs from strongest to weakest, and a light equal to others goes after them. Putting
  // 5 into 9, 5, 5, 2 places it just before the 2.
  if (!*head || key > power_key(*head)) {
    light->Next = *head;
    *head = light;
    return 1;
  }
  _OV3_LIGHT* before = *head;
  while (before->Next && !(power_key(before->Next) < key)) before = before->Next;
  light->Next = before->Next;
  before->Next = light;
  return 1;
}

OV3_API int ov_insert_light_source_ex(_OV3_LIGHT** head, _OV3_LIGHT* light, _OV3_DOCUMENT* document) {
  // A refused portal is neither linked nor freed, so it stays with the caller.
  if (light->Type == OV3_LIGHT_PORTAL && document->daylight != 3) return -1;
  // The box must be in place before the insertion, which works out a parallel light's power from
  // it.
  std::memcpy(light->SceneBox, document->radiosity_box, sizeof light->SceneBox);
  return ov_insert_light_source(head, light, nullptr);
}

OV3_API int ov_light_free(_OV3_LIGHT* light) {
  if (!light) return 1;
  if (!is_folder(light)) ov_free_goniometry(light->Goniometry);
  ov_free(light);
  return 1;
}

// The next pointer is read before the item is freed. Without with_children the subtrees are left
// alone and need another owner.
OV3_API int ov_lights_free_ex(_OV3_LIGHT* chain, int with_children) {
  while (chain) {
    _OV3_LIGHT* next = chain->Next;
    if (with_children) ov_lights_free_ex(chain->Child, 1);
    ov_light_free(chain);
    chain = next;
  }
  return 1;
}

OV3_API int ov_lights_free(_OV3_DOCUMENT* document, int all) {
  _OV3_LIGHT* kept_head = nullptr;
  _OV3_LIGHT* kept_tail = nullptr;
  int count = 0;
  for (_OV3_LIGHT* item = document->lights; item;) {
    _OV3_LIGHT* next = item->Next;
    // Only the flag of a top-level item counts: a folder without it goes with its whole subtree,
    // whatever flags the lights inside carry.
    if (all || !(item->Flags & OV3_LIGHT_KEEP)) {
      ov_lights_free_ex(item->Child, 1);
      ov_light_free(item);
    } else {
      // The old link may lead to an item about to be freed, so a kept item is cut loose before it
      // joins the new list.
      item->Next = nullptr;
      if (kept_tail) kept_tail->Next = item;
      else kept_head = item;
      kept_tail = item;
      count += is_folder(item) ? count_subtree(item->Child) : 1;
    }
    item = next;
  }
  document->lights = kept_head;
  document->light_count = count;
  return 1;
}

OV3_API _OV3_LIGHT* ov_first_light_below(_OV3_LIGHT* folder) {
  // Depth-first through the folder's own subtree only.
  _OV3_LIGHT* item = folder->Child;
  while (item) {
    if (!is_folder(item)) return item;
    if (item->Child) {
      item = item->Child;
      continue;
    }
    while (item && item != folder && !item->Next) item = item->Parent;
    // Climbing back to the folder means its subtree is used up; going on from there would return
    // lights outside it.
    if (!item || item == folder) return nullptr;
    item = item->Next;
  }
  return nullptr;
}

OV3_API _OV3_LIGHT* ov_first_light(_OV3_LIGHT* item) {
  // A folder with no lights below it lets the walk go on with what follows it.
  return light_at_or_after(item);
}

// Item's own children are not visited. The walk takes the nearest following item, at its own level
// or above, and lets light_at_or_after look into folders from there.
OV3_API _OV3_LIGHT* ov_next_light(_OV3_LIGHT* item) {
  for (; item; item = item->Parent)
    if (item->Next) return light_at_or_after(item->Next);
  return nullptr;
}

OV3_API int ov_light_in_folder(_OV3_LIGHT* item, _OV3_LIGHT* light) {
  if (!item || !light) return 0;
  for (_OV3_LIGHT* child = item->Child; child; child = child->Next) {
    // Only lights are matched, so asking for a folder gives 0 even when it lies inside item.
    if (child == light && !is_folder(child)) return 1;
    if (ov_light_in_folder(child, light)) return 1;
  }
  return 0;
}
