#pragma once
// The previous version's two lighting zones, "Hall" (id 1, dimmer 0.25) and "Stage" (id 2, dimmer
// 0.5), with zones in use and 3 the next id, stored in the current drawing as its render host keeps
// them: 1 when stored.
#include <ov4acad/zones.h>

#include <cstring>

inline int store_old_lighting_zones() {
  ac_zone second{nullptr, {}, 2, 0.5f, nullptr};
  ac_zone first{&second, {}, 1, 0.25f, nullptr};
  std::memcpy(first.name, u"Hall", sizeof(u"Hall"));
  std::memcpy(second.name, u"Stage", sizeof(u"Stage"));
  const ac_zone_list list{1, 3, &first};
  return ac_store_lighting_zones(&list);
}
