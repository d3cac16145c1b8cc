#pragma once
// Every operation of the camera reports itself to the module's trace switch first, under its
// class-qualified name.
#include "ov4_OvCamera.h"

#define OVCAM_TRACE(op)                                                                              \
  do {                                                                                               \
    if (CameraLog().Enabled()) CameraLog().Trace("ov4_OvCamera::" op, "Oct 16 2009", "ov4_OvCamera", __LINE__); \
  } while (0)
