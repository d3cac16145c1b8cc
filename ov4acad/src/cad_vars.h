#pragma once
// Reading the CAD program's system variables and taking points between its coordinate systems:
// small helpers the view, clipping-plane and reactor code share; not exported.
#include "acdbads.h"
#include "aced.h"

#include <cstring>

namespace ov4 {

// The coordinate systems of acedTrans: the world, the current user system, the display.
enum : int { kWorld = 0, kUser = 1, kDisplay = 2 };

inline int var_int(const ACHAR* name, int dflt = 0) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return dflt;
  return r.restype == RTLONG ? int(r.resval.rlong) : r.restype == RTSHORT ? r.resval.rint : dflt;
}

inline double var_real(const ACHAR* name, double dflt = 0) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return dflt;
  return r.restype == RTSHORT ? r.resval.rint : r.restype == RTREAL ? r.resval.rreal : dflt;
}

// Points (and 2-D points, z 0); false when the variable cannot be read.
inline bool var_point(const ACHAR* name, double* out) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM || (r.restype != RT3DPOINT && r.restype != RTPOINT)) return false;
  std::memcpy(out, r.resval.rpoint, 3 * sizeof(double));
  if (r.restype == RTPOINT) out[2] = 0;
  return true;
}

// A point (or with vector set a displacement) from one system to another.
inline int trans(const double* in, int from, int to, double* out, bool vector = false) {
  resbuf f{}, t{};
  f.restype = t.restype = RTSHORT;
  f.resval.rint = short(from);
  t.resval.rint = short(to);
  return acedTrans(in, &f, &t, vector ? 1 : 0, out);
}

}  // namespace ov4
