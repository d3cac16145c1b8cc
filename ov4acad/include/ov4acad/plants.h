#pragma once
// Plant instances in the drawing. A plant is a block insert of an anonymous block that shows its
// outline (the generated plant's strokes as lines, or a groundcover's area), tagged with the
// extended data of application "OV3_PLANT" (1070 2000, 1070 1) and carrying the instance's settings
// as keyed values of application "Orvista3". At render time the insert becomes the core's plant.
#include <windows.h>

#include "adscodes.h"
#include "ov4acad/xdata.h"

#include <cstdint>
#include <cstdio>

struct ac_translate_ctx;
struct _OV3_PLANT_INSTANCE;

// Instance flags.
#define AC_PLANT_OFF 0x1
#define AC_PLANT_LOD_LOW 0x2
#define AC_PLANT_OWN_SEASON 0x4
#define AC_PLANT_TAGGED_BLOCK 0x8
#define AC_PLANT_LOD_HIGH 0x10
#define AC_PLANT_ORIENTED 0x20
#define AC_PLANT_GROUNDCOVER 0x40
#define AC_PLANT_UNTAG 0x80

// One plant instance; made zeroed. Shared with the scene-object library.
struct ac_plant_instance {
  ac_plant_instance* next;
  int32_t flags;
  WCHAR plant_name[512];
  WCHAR library[260];
  WCHAR instance_name[256];
  double diameter;
  int32_t season;
  int32_t seed;
  float prune;
  int32_t tile_type;       // groundcover outline: 3 triangle, 4 rectangle
  double points[4][3];     // world; the first is the location
  double x_axis[3];
  double y_axis[3];        // z axis x x axis on reading
  double z_axis[3];
  float foliage_density;
  float scale_value;       // the second density; 1 when placed
  ads_name ename;
  int32_t regenerate;      // rebuild the symbol block at the next write-back
  WCHAR handle[32];
};

// The group edit of request 706.
struct ac_plant_group_edit {
  int32_t flags;           // 0x1 level of detail, 0x2 prune value, 0x4 replace the definition
  int32_t kinds;           // 0x1 at least one plant is no groundcover
  float size_factor;       // 1: unchanged
  WCHAR plant_name[512];
  WCHAR library[260];
  float prune;
  int32_t lod_choice;      // 0 medium, 1 low, 2 high
  ac_plant_instance* list;
};

// Places instances of the record's definition: 1 when at least one was inserted.
OV4_API int ac_insert_plant(ac_plant_instance* plant);
// 1 lets placement ask for points (areas) again and again; 0 places one instance at the record's
// location. 1.
OV4_API int ac_plant_insert_ui(int on);
// Writes keys 3199 (= 1) to 3220 into the fetched chain; the caller writes the entity. 1.
OV4_API int ac_store_plant_info(const ac_plant_instance* plant, resbuf* chain);
// -1 when key 3199 is absent or 0; else reads the keys (and the handle) into the record; 1.
OV4_API int ac_get_plant_info(ac_plant_instance* plant, resbuf* chain);
// Tags (flag 0x80 clear) or untags the record's insert: 0 when it cannot be read, -1 when it is no
// INSERT, else 1.
OV4_API int ac_tag_plant(ac_plant_instance* plant);
// Stores an edited instance, rebuilding its symbol when asked: 0 when the plant cannot be grown.
OV4_API int host_edit_plant(ac_plant_instance* plant);

// Requests 700-707 (until the request executor runs them).
int ac_place_plants(ac_plant_instance* plant);
int ac_pick_plant(ac_plant_instance* plant);
int ac_read_selected_plants(const ads_name ss, intptr_t* arg);
int ac_read_all_plants(intptr_t* arg);
int ac_modify_plants(ac_plant_group_edit* edit);
int ac_edit_groundcover_area(ac_plant_instance* plant);
void ac_free_plant_list(ac_plant_instance* first);

// Parts of placing, each on its own for the commands that need it.
int ac_pick_groundcover_area(ac_plant_instance* plant, const double* given, int use_given);
int ac_insert_plant_instance(const double point[3], const ac_plant_instance* plant, int number, int rotate);
// The generated strokes' lines (or the groundcover's outline) as a new anonymous block; the name
// into name (512 bytes). 1, 0 when the plant cannot be grown.
int ac_generate_plant_strokes(const ac_plant_instance* plant);
int ac_make_plant_symbol_block(char* name);
int ac_make_groundcover_block(char* name, const ac_plant_instance* plant, const double insertion[3]);
// The strokes of the last generation, newest first: each a count of points and the points.
struct ac_plant_stroke {
  ac_plant_stroke* next;
  int32_t count;
  double (*points)[3];
};
const ac_plant_stroke* ac_plant_strokes(void);

// Model loading: the core plant of a plant insert (1, or 0 when the core cannot make it).
int ac_plant_to_render(resbuf* chain, ac_translate_ctx* ctx);
// The generation context model loading fills for an instance.
void ac_fill_render_context(_OV3_PLANT_INSTANCE* c, const ac_plant_instance* plant, ac_translate_ctx* ctx);
// The scene export's plant record: "[PLANT]\n", the length, then UTF-16 lines each ended by a
// 16-bit zero. The bytes written, or -1 when the file refuses them.
int ac_write_plant_text(FILE* file, const ac_plant_instance* plant, const _OV3_PLANT_INSTANCE* context);
