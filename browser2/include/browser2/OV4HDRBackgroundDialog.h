#pragma once
// The HDR background dialog as the render document opens it: on the extension record, TRUE when
// confirmed. Until the dialog itself is part of the plug-in, the one given here answers (none:
// every request is refused, as a cancelled dialog).
#include <browser2/OV4Doc.h>

using OV4HDRBackgroundDialog = BOOL (*)(HWND parent, COV4EnvironmentExtensions* record);
void OV4SetHDRBackgroundDialog(OV4HDRBackgroundDialog dialog);
