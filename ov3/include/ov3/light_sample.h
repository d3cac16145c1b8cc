#pragma once
// One sample of a light as a light kind's Sample routine fills it. A call fills `count` records
// OV3_LIGHT_SAMPLE_STRIDE bytes apart and touches only the fields between the caller's head and
// tail, so a caller may keep its own state in those (or pass a larger record when it asks for one).
#include <windows.h>

#include <stddef.h>

#define OV3_LIGHT_SAMPLE_STRIDE 232

struct _OV3_LIGHT_SAMPLE_RECORD {
  int32_t caller_head[2];
  double r1;               // sample parameters in 0..1; (0.5, 0.5) asks for the emitter's centre
  double r2;
  double position[3];      // on the emitter
  double direction[3];     // unit, from the shaded point toward the sample
  double distance;         // 1e12 for lights at infinity
  double color[3];         // RGB intensity toward the shaded point, before attenuation and shadows
  BYTE caller_tail[128];
};

static_assert(sizeof(_OV3_LIGHT_SAMPLE_RECORD) == OV3_LIGHT_SAMPLE_STRIDE, "sample records are 232 bytes apart");
static_assert(offsetof(_OV3_LIGHT_SAMPLE_RECORD, r1) == 8 && offsetof(_OV3_LIGHT_SAMPLE_RECORD, position) == 24 &&
                  offsetof(_OV3_LIGHT_SAMPLE_RECORD, direction) == 48 &&
                  offsetof(_OV3_LIGHT_SAMPLE_RECORD, distance) == 72 &&
                  offsetof(_OV3_LIGHT_SAMPLE_RECORD, color) == 80 &&
                  offsetof(_OV3_LIGHT_SAMPLE_RECORD, caller_tail) == 104,
              "callers overlay their own fields on the head and the tail");
