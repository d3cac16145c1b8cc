#pragma once
// The little dials that show a direction on the core's pages: a compass with the sun's azimuth, a
// compass with the direction of north, and a half circle with the sun's altitude. Each draws into
// an owner-drawn item (its device context and client rectangle) for one angle in radians; the
// light sheets draw their direction dials with the compass and the altitude dial.
#include <windows.h>

#include "ov3/api.h"

// Azimuth from north, growing towards east: an arrow from the rim to the centre.
OV3_API void ov_draw_compass_figure(HDC dc, const RECT* client, double azimuth);
// North: an arrow from the centre to the rim.
OV3_API void ov_draw_north_figure(HDC dc, const RECT* client, double north);
// Altitude above the horizon: an arrow from the right to the centre on a half circle.
OV3_API void ov_draw_altitude_figure(HDC dc, const RECT* client, double altitude);
