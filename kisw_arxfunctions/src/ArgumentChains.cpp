/*
 * Turns AutoLISP argument chains into plain C++ values and evaluates the smoothing spline over the
 * points read. The readers follow the rbnext links and stop at the last node they need, so further
 * arguments are ignored. Strings are handed out as pointers into the chain and last no longer than
 * it does.
 */
#include "ArgumentChains.h"

#include <algorithm>

namespace {
bool IsNumber(const resbuf* rb) {
  return rb && (rb->restype == RTREAL || rb->restype == RTSHORT || rb->restype == RTLONG);
}
// Call only after IsNumber: null is not checked, and a type other than RTREAL and RTSHORT is read
// as a long.
double Number(const resbuf* rb) {
  return rb->restype == RTREAL ? rb->resval.rreal : rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
}
}  // namespace

// On false, time and points may already hold what was read before the bad node.
bool ReadSmoothArguments(const resbuf* args, double& time, std::vector<UNKT_POINT3D>& points, double& tension) {
  points.clear();
  if (!IsNumber(args)) return false;
  time = Number(args);
  const resbuf* rb = args->rbnext;
  if (!rb) return false;
  // Nil is a single node with no RTLB and RTLE around it, so one step reaches the tension and
  // points stays empty.
  if (rb->restype == RTNIL) {
    rb = rb->rbnext;
  } else {
    if (rb->restype != RTLB) return false;
    for (rb = rb->rbnext; rb && rb->restype != RTLE; rb = rb->rbnext) {
      if (rb->restype == RT3DPOINT)
        points.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]});
      else if (rb->restype == RTPOINT)
        points.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], 0});
      else
        return false;
    }
    // The chain ended before the list was closed.
    if (!rb) return false;
    rb = rb->rbnext;
  }
  if (!IsNumber(rb)) return false;
  tension = Number(rb);
  return true;
}

bool SmoothValue(double t, const std::vector<UNKT_POINT3D>& points, double tension, double& value) {
  double endTime = -1000.0;
  for (const UNKT_POINT3D& p : points) endTime = std::max(endTime, p.x);
  CNKTKeyframeInterpolator spline;
  spline.SetEndTime(endTime);
  for (const UNKT_POINT3D& p : points) {
    UNKT_KEYFRAME_INPUT key;
    key.time = p.x;
    // The point's y travels as the key's x, which is why GetX gives the result below.
    key.x = p.y;
    key.tangent = tension;
    key.timingTension = 0.5;
    spline.AddKeyframe(key);
  }
  if (!spline.Evaluate(t, 0, false)) return false;
  value = spline.GetX();
  return true;
}

const ACHAR* NonEmptyStringArgument(const resbuf* rb) {
  if (!rb || rb->restype != RTSTR || !rb->resval.rstring || !rb->resval.rstring[0]) return nullptr;
  return rb->resval.rstring;
}

bool ReadImageArguments(const resbuf* args, const ACHAR*& name, const ACHAR*& format) {
  name = format = nullptr;
  if (!args || args->restype != RTSTR || !args->resval.rstring) return false;
  const resbuf* second = args->rbnext;
  if (!second || second->restype != RTSTR || !second->resval.rstring) return false;
  name = args->resval.rstring;
  format = second->resval.rstring;
  return true;
}
