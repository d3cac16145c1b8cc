#pragma once
// The HDR background dialog as the render document opens it: on the extension record, TRUE when
// confirmed. The plug-in's own dialog answers unless another is installed here; installing null
// puts it back.
#include <browser2/OV4Doc.h>

using OV4HDRBackgroundDialog = BOOL (*)(HWND parent, COV4EnvironmentExtensions* record);
void OV4SetHDRBackgroundDialog(OV4HDRBackgroundDialog dialog);
