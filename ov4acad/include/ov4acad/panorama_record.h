#pragma once
// The panorama record the render host hands to the scene objects, which read its fields directly:
// one panorama with its vistas (view points) and jumps (hot-spot links between two vistas), its
// render settings and its output file. Records are made zeroed with the core's ov_calloc; the
// render host's panorama part makes, copies and frees them with their lists.
#include <windows.h>

#include <cstdint>

// One vista.
struct ac_pan_node {
  ac_pan_node* next;
  WCHAR name[64];
  double position[3];  // drawing units
  double direction;    // azimuth of the view in the XY plane, radians
  double horizontal_extent;
  double vertical_extent;
};

// One jump between two vistas.
struct ac_pan_link {
  ac_pan_link* next;
  ac_pan_node* first;
  ac_pan_node* second;
  double hotspot[3];  // drawing units
  float hotspot_width;
  float hotspot_size;
};

struct ac_pan {
  int32_t kept_value;
  int32_t kind;             // 2 panorama archive, 1, 3, 4, 5 VRML kinds
  int64_t entity_name[2];   // the panorama's entity (the platform's entity name); 0 0 without one
  WCHAR name[256];
  WCHAR output_path[256];
  int32_t kept_value2;
  int32_t vista_count;
  ac_pan_node* vistas;      // in creation order
  int32_t jump_count;
  ac_pan_link* jumps;       // newest first
  int32_t width;
  int32_t height;
  int32_t raytrace_flags;
  int32_t quality;
  float shared_value;
  float jitter;
  int32_t reflection_bounces;
  int32_t refraction_bounces;
  float shadow;
  float brightness;
  float contrast;
  float indirect;
  int32_t tone_operator;
  int32_t next_vista_number;
  ac_pan* next;             // lists of panoramas
};
