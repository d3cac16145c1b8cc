#pragma once
// Single lines of the core's settings blocks, for hosts that read settings files of their own
// layout: the field splitter every block reader uses, and the key tables of the "#OV3 SUNSKY" and
// "#OV3 ENVIRONMENT" blocks applied to records the caller keeps.
#include <windows.h>

#include "ov3/api.h"

struct _OV3_SUNSKY_DATA;
struct _OV3_ENV_SETTINGS;
struct _OV3_ENV_IMAGE;
struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;

// The next field of a line from *cursor on: fields are split at TAB, LF and "=", a run of them
// counting as one. The field is ended in place and the cursor moved past it; null at the line's end.
OV3_API WCHAR* ov_next_settings_field(WCHAR** cursor);
// An "#OV3 EXPOSURE" line: brightness, contrast, the document's radiosity ambient factor, a value
// not taken, indirect and tone operator, set as far as the line has them; the view's four are
// skipped without a view. The number of values the line has (at most 6); split in place.
OV3_API int ov_parse_exposure_line(WCHAR* line, struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view);
// Sets the record's field named by the line's key from the fields after it. 0 when the key needs
// more fields than the line has (the ones given are set), else 1 (also for an unknown key or an
// empty line, which change nothing). The line is split in place.
OV3_API int ov_parse_sunsky_line(WCHAR* line, struct _OV3_SUNSKY_DATA* data);
// Sets the fields named by the line's key; a value list that ends early sets the values given,
// an unknown key changes nothing. The ground-plane material and library are replaced by copies on
// the core's heap (the former ones freed). The line is split in place.
OV3_API void ov_parse_environment_line(WCHAR* line, struct _OV3_ENV_SETTINGS* settings, struct _OV3_ENV_IMAGE* image);
