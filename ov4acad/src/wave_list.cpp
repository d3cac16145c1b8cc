// The wave list of an object (key 3110): one sub-group per wave.
#include "ov3/document.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/object_properties.h"
#include "ov4acad/units.h"
#include "xdata_groups.h"

#include <cmath>

namespace {

// Builds, copies, reads and stores a singly linked list of waves, each node a heap block of its
// own. Reading overwrites defaults preset by ac_new_wave, and storing writes the fields in the
// order the reader takes them, so both must change together.
constexpr int kWaveName = 3612;

}  // namespace

ac_wave* ac_new_wave(void) {
  // Zeroed memory gives value, location, phase and next their defaults.
  auto* w = static_cast<ac_wave*>(ov_calloc(1, sizeof(ac_wave)));
  if (!w) return nullptr;
  ac_copy_wstring(ac_text(kWaveName), w->name, 256);
  w->wavelength = english_units(host_get_current_doc()) ? 0.3048 : 0.3;
  w->amplitude = 0.5f;
  w->damping = 0.1f;
  return w;
}

void ac_free_wave_list(ac_wave* first) {
  while (first) {
    ac_wave* next = first->next;
    ov_free(first);
    first = next;
  }
}

ac_wave* ac_dupe_wave_list(const ac_wave* first) {
  ac_wave* head = nullptr;
  ac_wave** tail = &head;
  for (const ac_wave* w = first; w; w = w->next) {
    auto* copy = static_cast<ac_wave*>(ov_malloc(sizeof(ac_wave)));
    if (!copy) {
      // A half-made copy could not stand in for the list: give back what was made.
      ac_free_wave_list(head);
      return nullptr;
    }
    *copy = *w;
    // The struct copy brought the source's link along; left in place, a later failed allocation
    // would free the source's nodes too.
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

ac_wave* ac_read_wave_list(resbuf* data, ac_xform transform) {
  ac_wave* first = nullptr;
  ac_wave** tail = &first;
  ov4::for_each_sub_group(data, OV4_KEY_OBJ_WAVES, [&](ov4::SubGroupReader& r) {
    ac_wave* w = ac_new_wave();
    // Leaves only the callback: this wave is skipped, those already linked stay.
    if (!w) return;
    // Each read stops at the sub-group's end and leaves the remaining defaults.
    r.text(w->name, 256) && r.integer(&w->value) && r.point(w->location) && r.real(&w->wavelength) &&
        r.real(&w->amplitude) && r.real(&w->damping) && r.real(&w->phase);
    // Also applies to the zero default when the sub-group ended before its point.
    if (transform) ov4::place_point(transform, w->location);
    *tail = w;
    tail = &w->next;
  });
  return first;
}

int ac_store_wave_list(const ac_wave* first, resbuf* data) {
  ov4::ItemList items;
  for (const ac_wave* w = first; w; w = w->next) {
    items.open();
    items.text(w->name);
    items.integer(w->value);
    items.point(1011, w->location);
    items.real(w->wavelength);
    items.real(w->amplitude);
    items.real(w->damping);
    items.real(w->phase);
    items.close();
  }
  // Replaces an existing group's content, otherwise appends a new group; the items are linked into
  // data, not copied.
  return ac_xd_set_group(OV4_KEY_OBJ_WAVES, data, items.take());
}
