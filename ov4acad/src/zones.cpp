/*
 * Keeps a drawing's lighting zones in the extended data of a hidden block, with a working copy in
 * g_module. ac_init_zones fills that copy, storing a default list when the drawing has no zones,
 * and ac_zone_dimmer answers from it. Each zone is one sub-group, while the next id and the flags
 * are keyed values of their own. Storing another list does not itself update g_module.
 */
#include "ov4acad/zones.h"

#include "acdbads.h"
#include "hidden_block.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "xdata_groups.h"

namespace {

const WCHAR kZones[] = u"OV3_ZONES";
constexpr int kNextIdKey = 7000;
constexpr int kFlagsKey = 7001;
constexpr int kZonesKey = 7100;
constexpr int kDefaultZoneName = 7016;

ac_zone_list g_module{};

ac_zone* new_zone() { return static_cast<ac_zone*>(ov_calloc(1, sizeof(ac_zone))); }

void set_default_list(ac_zone_list* list) {
  list->flags = 0;
  list->next_id = 1;
  // The record comes zeroed, so the default zone has id 0, the one ac_zone_dimmer falls back to.
  list->zones = new_zone();
  list->zones->dimmer = 1.0f;
  ac_copy_wstring(ac_text(kDefaultZoneName), list->zones->name, 512);
}

}  // namespace

int free_zone_list(ac_zone* first) {
  while (first) {
    ac_zone* next = first->next;
    ov_free(first);
    first = next;
  }
  return 1;
}

int ov4::read_zones(ac_zone_list* list, resbuf* chain) {
  // The old zones are freed before anything is read, so list->zones must be null or a chain of
  // ov_calloc records on entry.
  free_zone_list(list->zones);
  list->zones = nullptr;
  // Zones are read in the order they are stored, so that storing a list read unchanged keeps it.
  ac_zone** tail = &list->zones;
  for_each_sub_group(chain, kZonesKey, [&](SubGroupReader& r) {
    ac_zone* z = new_zone();
    int32_t id = 0;
    // Text, id and dimmer are read by position, so this order must match the one
    // ac_store_lighting_zones writes.
    r.text(z->name, 512);
    r.integer(&id);
    r.real(&z->dimmer);
    z->id = int16_t(id);
    *tail = z;
    tail = &z->next;
  });
  if (!list->zones) {
    set_default_list(list);
    return 0;
  }
  ac_xd_get_int(kNextIdKey, chain, &list->next_id, 1);
  ac_xd_get_int(kFlagsKey, chain, &list->flags, 0);
  return 1;
}

int host_get_lighting_zones(ac_zone_list* list) {
  ads_name rec;
  resbuf* chain = acdbTblObjName(u"BLOCK", kZones, rec) == RTNORM ? acdbEntGetX(rec, RegappRb()) : nullptr;
  const int found = ov4::read_zones(list, chain);
  acutRelRb(chain);
  return found;
}

int ac_store_lighting_zones(const ac_zone_list* list) {
  // An empty list is refused, which leaves the zones already in the drawing as they are.
  if (!list || !list->zones) return 0;
  resbuf* chain = ov4::hidden_block_chain(kZones, kNextIdKey);
  if (!chain) return 0;
  ov4::ItemList items;
  for (const ac_zone* z = list->zones; z; z = z->next) {
    items.open();
    items.text(z->name);
    items.integer(z->id);
    items.real(z->dimmer);
    items.close();
  }
  ac_xd_set_group(kZonesKey, chain, items.take());
  ac_xd_set(kNextIdKey, chain, acutBuildList(1070, short(list->next_id), RTNONE));
  ac_xd_set(kFlagsKey, chain, acutBuildList(1070, short(list->flags), RTNONE));
  ov4::redefine_hidden_block(kZones, chain);
  acutRelRb(chain);
  return 1;
}

int ac_read_module_zones(void) { return host_get_lighting_zones(&g_module); }

void ac_free_module_zones(void) {
  free_zone_list(g_module.zones);
  g_module.zones = nullptr;
}

void ac_init_zones(void) {
  // On a 0 result read_zones has already put the default zone in g_module, and that is what gets
  // stored.
  if (!ac_read_module_zones()) ac_store_lighting_zones(&g_module);
}

ac_zone_list* ac_module_zones(void) { return &g_module; }

double ac_zone_dimmer(int zone_id) {
  if (!(g_module.flags & 1)) return 1.0;
  double fallback = 1.0;
  for (const ac_zone* z = g_module.zones; z; z = z->next) {
    if (z->id == zone_id) return z->dimmer;
    // The search goes on, as the wanted zone may come later. With zone 0 at 0.5 and zone 3 at 0.8,
    // id 3 gives 0.8 and id 9 gives 0.5.
    if (z->id == 0) fallback = z->dimmer;
  }
  return fallback;
}
