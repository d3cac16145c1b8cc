#pragma once
// A core mask record filled from an image map's settings: the key colour also as display bytes
// (rounded) and the range also as a byte (truncated), as the core's colour key compares them.
struct _OV3_MASK;

void ov3_fill_mask(_OV3_MASK* mask, int type, int flags, const float color[3], float range, float blur);
