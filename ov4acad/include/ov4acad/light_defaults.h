#pragma once
// What the lighting dialogs need of a light's values: the defaults of a new light, the short text
// of a light's output in the dialogs' lists, the lighting dialog's current zone (new lights go into
// it while zones are in use), and the host's lists of light nodes.
#include <windows.h>

#include "ov4acad/lights.h"

// Fills a new light record (zeroed first) with the new-light defaults: a point light, on and
// visible, 100 W / 1700 lm of lamp row 1 at 5000 K, its axes X (1,0,0), Y (0,-1,0), Z (0,0,-1) so it
// shines down, a radius of one inch in an imperial drawing (else 0.025), and the current zone while
// zones are in use (else zone 0). Returns the record.
OV4_API ac_light* setup_default_light_params(ac_light* light);

// The text of the light's output, at most size units with the terminator: the dimmer ("%.3f") of a
// luminaire or a distant light; nothing for a daylight portal (result 0); the output for simple ray
// tracing ("%.2f") when the drawing renders by simple ray tracing; else by the brightness mode the
// watts ("100.0W"), the candela ("%.1fCd") or the lumens ("1700.0Lm"). 1 but for a portal.
OV4_API int ac_format_light_output(const ac_light* light, WCHAR* text, int size);

// Frees a list of light nodes (the host requests' light lists) with their distributions.
OV4_API void ac_free_light_nodes(ac_light_context* first);

// The lighting dialog's current zone: the dialog sets it as the user moves through its zones.
OV4_API int ac_current_light_zone(void);
OV4_API void ac_set_current_light_zone(int zone);
