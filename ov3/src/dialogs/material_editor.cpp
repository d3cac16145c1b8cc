// The core's modal material editor.
#include "ov3/material_editor.h"

#include "ov3/material.h"

namespace {
int g_interactive_save = 1;
}

OV3_API int ov_set_matlib_interactive_save(int flag) {
  g_interactive_save = flag;
  return flag;
}

OV3_API int ov_edit_material(HWND, _OV3_MATERIAL**, WCHAR*, WCHAR*, WCHAR*) { return 0; }
