// Points and vectors between the current user coordinate system and the world.
#include "aced.h"
#include "adscodes.h"

namespace {

// Wraps a coordinate system code for acedTrans: 0 is the world, 1 the current user system.
resbuf system_code(int code) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = short(code);
  return rb;
}

}  // namespace

// With vec set the origin's offset is ignored: for an unrotated system at (10,0,0), point (1,2,0)
// becomes (11,2,0), vector (1,2,0) stays.
bool acdbUcs2Wcs(const ads_point p, ads_point q, bool vec) {
  const resbuf from = system_code(1), to = system_code(0);
  return acedTrans(p, &from, &to, vec ? 1 : 0, q) == RTNORM;
}

bool acdbWcs2Ucs(const ads_point p, ads_point q, bool vec) {
  const resbuf from = system_code(0), to = system_code(1);
  return acedTrans(p, &from, &to, vec ? 1 : 0, q) == RTNORM;
}

bool acdbWcs2Ecs(const ads_point p, ads_point q, const ads_point normal, bool vec) {
  const resbuf from = system_code(0);
  resbuf to{};
  // A 3D point instead of a code names the entity system by its normal.
  to.restype = RT3DPOINT;
  for (int i = 0; i < 3; ++i) to.resval.rpoint[i] = normal[i];
  return acedTrans(p, &from, &to, vec ? 1 : 0, q) == RTNORM;
}
