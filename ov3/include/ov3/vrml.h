#pragma once
// VRML 1.0 and 2.0 export of a document's model.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// version 1 writes VRML 1.0, 2 VRML 2.0; radiosity_colours nonzero writes the radiosity meshes with
// their vertex colours, zero every mesh face with its object's flat colour. 1 when the whole file
// was written; 0 when it could not be opened or written, the version is neither, or the user
// cancelled.
OV3_API int ov_write_vrml(const WCHAR* path, struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view,
                          int radiosity_colours, int version, HWND parent);
