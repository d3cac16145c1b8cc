#pragma once
// Material previewer instances: a row of owner-drawn slot windows in one dialog, each holding a
// material and its last picture, rendered on a thread of the instance's own. The user allocates
// and zero-fills the instance and its slots; the instance owns its thread, semaphore and lock.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/previewer.h"

struct _OV3_MATERIAL;
struct _OV3_DOCUMENT;

typedef struct _OV3_PREVIEW_SLOT {
  unsigned flags;  // bit 0: holds a material
  int control_id;  // 0 when the window is set directly
  HWND window;
  struct _OV3_MATERIAL* root;
  struct _OV3_MATERIAL* edited;  // the node of the root's tree the editor shows
  HBITMAP image;
  void* image_bits;
  WCHAR material_name[1024];
  WCHAR library_name[260];
} _OV3_PREVIEW_SLOT;

typedef int (*OV3_PREVIEW_SLOT_FN)(int slot, void* data);

typedef struct _OV3_PREVIEW_INSTANCE {
  HWND owner;
  HANDLE redraw;  // semaphore, count 0, maximum 1
  HANDLE lock;    // mutex over the slots' materials and images
  HANDLE thread;
  int stop;
  OV3_PREVIEW_SLOT_FN slot_changed;
  void* data;
  int current;  // -1: none
  int count;
  _OV3_PREVIEW_SLOT* slots;
  int prepared;
  int width, height;
  struct _OV3_PREVIEWER engine;
  int scale_type;  // 2 imperial sizes; 3 also no label on rendered pictures without a document
  LONG redraw_pending;  // read and written only through interlocked calls: the thread clears it
  int bitmaps_not_cached;
  LONG edits_waiting;  // interlocked: callers of ov_preview_lock not yet holding the lock
} _OV3_PREVIEW_INSTANCE;

OV3_API int InitPreviewInstance(HWND owner, _OV3_PREVIEW_INSTANCE* instance, struct _OV3_MATERIAL* material);
OV3_API int ClosePreviewInstance(_OV3_PREVIEW_INSTANCE* instance);
OV3_API int SetPreviewEvent(_OV3_PREVIEW_INSTANCE* instance);
// With wait, returns once the thread has run a pass; at once on an instance that is not running.
OV3_API int ov_SetPreviewEvent(_OV3_PREVIEW_INSTANCE* instance, int wait);
// The lock as the dialog thread takes it around every change of a shown material. A pass in
// progress gives way at its next row and runs again once the change is made, so an edit never
// waits for a whole pass. Both do nothing on an instance that is not running.
OV3_API void ov_preview_lock(_OV3_PREVIEW_INSTANCE* instance);
OV3_API void ov_preview_unlock(_OV3_PREVIEW_INSTANCE* instance);
OV3_API int free_preview_material(_OV3_PREVIEW_INSTANCE* instance, struct _OV3_MATERIAL* material);
OV3_API struct _OV3_MATERIAL* GetCurrentPreviewMaterial(_OV3_PREVIEW_INSTANCE* instance);
OV3_API int ov_preview_slot_message_handler(_OV3_PREVIEW_INSTANCE* instance, HWND dialog, UINT message,
                                            WPARAM wparam, LPARAM lparam);
OV3_API int ov_select_preview_slot(_OV3_PREVIEW_INSTANCE* instance, int slot);

// The material document the previews size their labels by (null: none).
OV3_API int ov_set_mat_doc(struct _OV3_DOCUMENT* document);
OV3_API struct _OV3_DOCUMENT* ov_get_mat_doc(void);
// Set when the library browser released its temporary bitmaps: the next start of any instance
// loads its used slots again. Cleared by that start.
OV3_API int ov_set_preview_reload(int on);
// Set while the material library browser runs: slot choices go to the browser alone.
OV3_API int ov_set_material_browser_running(int on);
