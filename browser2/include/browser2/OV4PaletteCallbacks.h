#pragma once
// The entry points the Properties-palette module binds by name and calls without arguments when
// one of its buttons is pressed, and the material assignment by object that one of them runs. All
// work on the current drawing and the objects selected there.
#include <browser2/OV4Exports.h>

// The object-properties sheet on its mapping page, the material assignment by object and the sheet
// on its decals-and-waves page, as their commands run them: 1.
OV4_EXPORT int OV4MappingDialog();
OV4_EXPORT int OV4AssignMaterialByObject();
OV4_EXPORT int OV4DecalsAndWaves();
// A picture for the selected sky domes: 1 when a picture was chosen and objects were selected,
// else 0 (nothing changes).
OV4_EXPORT int SelectSkyDomeBitmap();
// A content-object file for the selected content objects: 1 when a file was chosen and objects were
// selected, else 0.
OV4_EXPORT int RpcEdit();
// The lamp colour temperature of the selected lights: 1 when set, else 0.
OV4_EXPORT int ColorTemperature();
// Nothing to do: 0.
OV4_EXPORT int PlantName();

// Assigns a material by object to the objects selected (the pickfirst set, else picked now): the
// library and material are asked on the command line, or chosen in the content file dialog
// (preselecting the material the objects share).
__attribute__((visibility("default"))) void AssignMaterialByObject(bool commandLine);
