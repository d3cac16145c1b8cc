#pragma once
// Radiosity solutions kept as files: a solved document's lights, sun and sky, radiosity meshes with
// their whole subdivision and the light at every vertex, and the solver's account. The pieces that
// write and read one mesh and the pointer/position tables are exported for the toolkit's own
// solution sections.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
struct _OV3_RMESH;
struct _OV3_PRIM;
struct _OV3_PRIM_VFT;
struct _OV3_MEMORY_LIST;

#define OV3_RADFILE_HEADER_SIZE 1464

// Progress of both directions: stages 300..302 writing, 200..202 reading. A result of 0 at the start
// refuses; during the meshes a result below 1 stops.
typedef int (*OV3_RADFILE_PROGRESS_FN)(struct _OV3_DOCUMENT* document, int stage, float fraction, int done, int total);

// One pair of a pointer/position table.
struct _OV3_P2OFF_ENTRY {
  struct _OV3_P2OFF_ENTRY* next;
  intptr_t key;
  intptr_t value;
};
#define OV3_P2OFF_CHAINS 8192
typedef struct _OV3_P2OFF_ENTRY* _OV3_P2OFF_TABLE[OV3_P2OFF_CHAINS];
#define OV3_P2OFF_EDGES 0
#define OV3_P2OFF_VERTICES 1
#define OV3_P2OFF_ELEMENTS 2
#define OV3_P2OFF_MATERIALS 3
#define OV3_P2OFF_LIGHTS 4

OV3_API int radfile_set_progress(OV3_RADFILE_PROGRESS_FN callback);
// 1 written; 0 refused at the start, the file could not be made or the writing was stopped; else the
// platform's error. The earlier file at `path` stays as it was unless the whole file was written.
OV3_API int radfile_save(const WCHAR* path, struct _OV3_DOCUMENT* document);
// Into a document without geometry: 1, else 0.
OV3_API int radfile_load(const WCHAR* path, struct _OV3_DOCUMENT* document);

// The mesh record's position, -1 for a mesh without elements, 0 when a write failed.
OV3_API int ov_radfile_write_mesh(HANDLE file, struct _OV3_DOCUMENT* document, struct _OV3_RMESH* mesh);
// The next mesh record's position (0 for the last), or -1 when the record cannot be read.
OV3_API int ov_radfile_read_mesh(HANDLE file, struct _OV3_DOCUMENT* document, int position, struct _OV3_RMESH* mesh,
                                 struct _OV3_PRIM** prims, struct _OV3_MEMORY_LIST* list, double* total_area,
                                 int* face_count, int fill, const struct _OV3_PRIM_VFT* vft, double* bounds);

// The tables are the process's: between create and release one thread owns them, and a create on
// another thread waits until the owner releases them.
OV3_API int ov_radfile_create_p2off_tables(void);
OV3_API int ov_clear_mesh_p2off_tables(void);
OV3_API int ov_radfile_release_p2off_tables(void);
OV3_API _OV3_P2OFF_TABLE* ov_radfile_p2off_table(int n);
OV3_API int ov_radfile_p2off_add_ptr(void* pointer, int position, struct _OV3_MEMORY_LIST* list, _OV3_P2OFF_TABLE* table);
OV3_API int ov_radfile_p2off_add_offset(int position, void* pointer, struct _OV3_MEMORY_LIST* list,
                                        _OV3_P2OFF_TABLE* table);
OV3_API int ov_radfile_ptr2offset(void* pointer, _OV3_P2OFF_TABLE* table);
OV3_API void* ov_radfile_offset2ptr(int position, _OV3_P2OFF_TABLE* table);

OV3_API int ov_reset_initial_unshot(struct _OV3_DOCUMENT* document);
OV3_API int ov_reset_radiosity_solution(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
OV3_API int ov_reset_rad_luminance(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
