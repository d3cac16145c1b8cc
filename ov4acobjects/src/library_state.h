#pragma once
// What the library keeps once for the process: the toolkit, the document whose model loads (the
// model-loading hooks ask it) with the progress callback of that load, the progress callback of a
// solution file being written or read, and the environment view a dialog hands to the render host.
// All of it is used on the CAD program's main thread.
#include "dbmain.h"
#include "ov3objects/document.h"
#include "ov4acobjects/document.h"

class AcApDocument;
class COv4AcToolkit;

namespace ov4ac {

struct LibraryState {
  COv4AcToolkit* toolkit = nullptr;
  COv4AcDoc* load_target = nullptr;
  OV4AC_LOAD_PROGRESS load_progress = nullptr;
  OV3_RADIOSITY_CALLBACK file_progress = nullptr;
  void* file_user = nullptr;
  double environment_view[4] = {};
  int environment_view_set = 0;
};
LibraryState& library();

// The library's side of a scene document that goes: nothing of the library points at it after.
void forget_document(COv4AcDoc* doc);

// The callbacks AcInit gives the render host and the core. Each reaches the toolkit through the
// library's toolkit pointer.
int load_progress(intptr_t caller, int code, float fraction);
int find_file(const WCHAR* name, WCHAR* path);
int search_libraries(const WCHAR* folder, const WCHAR* pattern, int (*per_file)(const WCHAR*, WIN32_FIND_DATAW*, void*),
                     void* user);
int browse_material(WCHAR* name, WCHAR* library, HWND parent);
int drawing_ends(void* host_document, AcApDocument* drawing);

// Locks the active drawing for writing (prompting allowed): false when the lock is refused, and
// then nothing may be written. Unlock gives it back.
bool lock_active_drawing();
void unlock_active_drawing();

// The entity name of an object id: false (and a cleared name) without an id or when it names no
// entity.
bool entity_name(AcDbObjectId* id, ads_name out);

// Switches the render host's toolkit-request mode on for the scope.
struct ToolkitRequest {
  ToolkitRequest();
  ~ToolkitRequest();
};

}  // namespace ov4ac
