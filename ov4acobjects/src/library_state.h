#pragma once
// What the library keeps once for the process: the toolkit, the document whose model loads (the
// model-loading hooks ask it) with the progress callback of that load, the progress callback of a
// solution file being written or read, and the environment view a dialog hands to the render host.
// All of it is used on the CAD program's main thread.
#include "ov3objects/document.h"
#include "ov4acobjects/document.h"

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

// Switches the render host's toolkit-request mode on for the scope.
struct ToolkitRequest {
  ToolkitRequest();
  ~ToolkitRequest();
};

}  // namespace ov4ac
