#pragma once
// The view most tests look through.
#include "ov3/document.h"

// At the origin looking along +y at a target 10 units away, up +z, through a 35 mm lens; the
// projection and the size are the caller's.
inline void ov_test_look_along_y(_OV3_RENDER_VIEW* view) {
  view->lens = 35.0;
  view->target[1] = 10.0;
  view->across[0] = 1.0;
  view->up[2] = 1.0;
  view->back[1] = -1.0;
}
