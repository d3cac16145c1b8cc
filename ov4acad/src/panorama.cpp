// Panorama records: their release and the settings defaults.
#include "ov4acad/panorama.h"

#include "ov3/memory.h"

int ac_free_pan_record(ac_pan* record) {
  if (!record) return 1;
  for (ac_pan_node* node = record->nodes; node;) {
    ac_pan_node* next = node->next;
    ov_free(node);
    node = next;
  }
  for (ac_pan_link* link = record->links; link;) {
    ac_pan_link* next = link->next;
    ov_free(link);
    link = next;
  }
  ov_free(record);
  return 1;
}

int ac_free_pan_list(ac_pan* first) {
  while (first) {
    ac_pan* next = first->next;
    ac_free_pan_record(first);
    first = next;
  }
  return 1;
}

int ac_node_index(const ac_pan_node* node, ac_pan_node* const* nodes, int count) {
  if (node)
    for (int i = 0; i < count; ++i)
      if (nodes[i] == node) return i;
  return -1;
}

int ac_init_panorama_settings(ac_pan_settings* settings) {
  settings->width = 2000;
  settings->height = 500;
  settings->raytrace_flags = 2048;
  settings->quality = 3;
  settings->render_value = 0.9f;
  settings->jitter = 0.1f;
  settings->first_bounces = 3;
  settings->second_bounces = 3;
  settings->render_value2 = 0.85f;
  return 1;
}
