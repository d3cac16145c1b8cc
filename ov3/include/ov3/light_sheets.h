#pragma once
// The light property sheets' frame of a light: the light's axes as a reference frame made from its
// z axis alone and a rotation angle about that axis, so that a sheet can show and edit the rotation
// as one number and put the axes back afterwards.
#include <windows.h>

#include <cstdint>

#include "ov3/api.h"
#include "ov3/light.h"

// frame[0..2] get the reference x axis (from the z axis, tolerance 0.01), z x that axis, and the
// light's z axis; *angle the rotation (radians) that takes the reference x axis to the light's.
// With flag 0x80 clear the light shines against its z axis, and the frame is made from the reversed
// axis with the angle negated. Returns 1.
OV3_API int ov_decompose_light_matrix(const struct _OV3_LIGHT* light, double frame[3][3], double* angle);
// The light's x and y axes (and frame[0], frame[1]) become frame's x and y turned about the light's
// z axis by angle (right-handed); the z axis stays. Returns 1.
OV3_API int ov_compose_light_matrix(struct _OV3_LIGHT* light, double frame[3][3], double angle);

// ---- The light property sheets -------------------------------------------------------------------------
// One modal sheet per light kind on the light's own record: every page writes its changes into the
// record at once, so a caller that wants Cancel to undo them keeps a copy. Positive after OK, 0
// after Cancel. Lengths are shown times the document's inverse scale (1 without a document).
struct _OV3_DOCUMENT;
OV3_API int ov_spot_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);
OV3_API int ov_point_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);
OV3_API int ov_distant_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);
OV3_API int ov_window_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);
OV3_API int ov_rectangular_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);
OV3_API int ov_linear_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);
OV3_API int ov_goniometric_light(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);

// A luminaire's light: the light, then what a luminaire keeps beside it. The luminaire sheet edits
// the whole record, so the light handed to ov_luminaire must be the first member of one (the
// toolkit's lights are made that size; the render host keeps its lights in the same layout).
struct _OV3_LUMINAIRE_LIGHT {
  struct _OV3_LIGHT light;
  WCHAR MaterialName[512];     // the material dressing the fixture, with flag 0x200
  WCHAR MaterialLibrary[260];
  WCHAR LuminaireKey[512];     // the definition in its lighting library
  WCHAR LuminaireLibrary[260];
  int32_t ZoneID;
  double SourceOffset[3];
  int32_t LuminaireChanged;    // bit 0x1: the sheet chose another definition
  float SimpleOutput;
};
// Flags of a luminaire's light beside the light's own.
#define OV3_LUMINAIRE_BUILT_IN 0x40        // no library to choose from: the library button is hidden
#define OV3_LUMINAIRE_AIMED_AT_TARGET 0x100
#define OV3_LUMINAIRE_HAS_MATERIAL 0x200
#define OV3_LUMINAIRE_NAME_FOLLOWS 0x400  // the name is the definition's key
#define OV3_LUMINAIRE_REPLACED 0x1         // of LuminaireChanged
// General and Color pages; the dimmer is the light's Rheostat. Before the sheet an empty name takes
// the luminaire's key; a luminaire not aimed at a target shows its axes as a rotation.
OV3_API int ov_luminaire(struct _OV3_DOCUMENT* document, HWND parent, struct _OV3_LIGHT* light);

// Lumens per watt of lamp types 1 to 6; 0 for any other type, which no sheet converts through watts.
OV3_API float ov_lamp_efficacy(int lamp_type);

// 1 hides the sheets' point-pick buttons (the spot sheet keeps its location and target picks while a
// pick hook is installed). Returns 1.
OV3_API int ov_no_pick_button(int hide);
// The hosts' own point picking: (kind 1 location, 2 target; the page; the point, current on entry,
// picked on return) -> non-zero when a point was picked. Null gives the picking back to the host's
// control_pickpoint_ht. Returns 1.
typedef int (*OV3_PICK_LIGHT_POINTS_FN)(int kind, HWND page, double* point);
OV3_API int ov_set_pick_light_points(OV3_PICK_LIGHT_POINTS_FN hook);

// The document's ambient values (ray-trace ambient, the radiosity ambient factor and the radiosity
// ambient) in a modal dialog; written to the document on OK only. 1 after OK, else 0.
OV3_API int ov_ambient_lighting(HWND parent, struct _OV3_DOCUMENT* document);
