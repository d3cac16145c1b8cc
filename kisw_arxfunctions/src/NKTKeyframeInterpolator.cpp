/*
 * Stores keyframes in rising time and turns a time into a point. Plain evaluation solves a curve
 * of value over time for each coordinate. Constant-speed evaluation measures the path, asks a
 * second interpolator how far along it the point is due at that time, and walks there. Times on a
 * keyframe or between equal keyframes skip both. The end time must be set before keyframes are
 * added; evaluation then locks the set until Empty, which keeps measured lengths in a ring of
 * cache slots for a later equal set.
 */
#include "NKTKeyframeInterpolator.h"

#include <afx.h>
#include <windows.h>

#include <cmath>

namespace {

constexpr double kEqual = 1e-10;
bool Same(double a, double b) { return std::fabs(a - b) < kEqual; }

void Warn(LPCWSTR text) { MessageBoxW(nullptr, text, u"CNKTKeyframeInterpolator", MB_OK | MB_ICONWARNING); }

double Distance(const UNKT_POINT3D& p, const UNKT_POINT3D& q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

UNKT_POINT3D Position(const UNKT_KEYFRAME& k) { return {k.x, k.y, k.z}; }

double Coordinate(const UNKT_KEYFRAME& k, int c) { return c == 0 ? k.x : c == 1 ? k.y : k.z; }

// The keyframe mirrored through `mirror` from `from`, with the mirror's shape parameters.
UNKT_KEYFRAME Mirrored(const UNKT_KEYFRAME& mirror, const UNKT_KEYFRAME& from) {
  // Keyframes at times 0 and 2 with x 1 and 4 give a virtual one at time -2 with x -2, so an end
  // segment has a neighbour to take its slope from.
  UNKT_KEYFRAME v = mirror;
  v.time = 2 * mirror.time - from.time;
  v.x = 2 * mirror.x - from.x;
  v.y = 2 * mirror.y - from.y;
  v.z = 2 * mirror.z - from.z;
  v.easeIn = v.easeOut = 0;
  return v;
}

// Hermite basis.
double Hermite(double s, double p0, double p1, double t0, double t1) {
  double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (3 * s2 - 2 * s3) * p1 + (s3 - 2 * s2 + s) * t0 + (s3 - s2) * t1;
}

}  // namespace

CNKTKeyframeInterpolator::CNKTKeyframeInterpolator() = default;

int CNKTKeyframeInterpolator::SetEndTime(double endTime) {
  m_endTime = endTime;
  return 1;
}

int CNKTKeyframeInterpolator::SetAngleMode(bool enabled, double centre, double halfPeriod) {
  if (!(halfPeriod > 0) || !std::isfinite(halfPeriod)) return 0;  // a zero period wrapped forever
  m_angleMode = enabled;
  m_angleCentre = centre;
  m_halfPeriod = halfPeriod;
  return 1;
}

const UNKT_KEYFRAME& CNKTKeyframeInterpolator::GetKeyframe(int index) const {
  if (index < 0 || index >= int(m_keys.size())) AfxThrowInvalidArgException();
  return m_keys[size_t(index)];
}

UNKT_KEYFRAME CNKTKeyframeInterpolator::Key(int index) const {
  const int n = int(m_keys.size());
  if (n == 0) AfxThrowInvalidArgException();
  if (n < 2) return m_keys[0];
  if (index >= 0 && index < n) return m_keys[size_t(index)];
  if (index >= n) return Mirrored(m_keys[size_t(n - 1)], m_keys[size_t(n - 2)]);
  return Mirrored(m_keys[0], m_keys[1]);
}

int CNKTKeyframeInterpolator::Segment(double t) const {
  // Finds the first keyframe later than t; the segment runs from i - 1 to i. With times 0, 1, 2 a
  // t of 1 gives 2, so a keyframe's own time belongs to the segment it starts. From the last time
  // on, i is the count.
  int i = 0;
  while (i < int(m_keys.size()) && !(m_keys[size_t(i)].time > t)) ++i;
  return i;
}

double CNKTKeyframeInterpolator::Wrap(double v, double r) const {
  // Shifts v by whole periods into the range from r - h up to, but not including, r + h. With r
  // 170 and h 180, -170 lies below -10 and becomes 190.
  const double h = m_halfPeriod;
  if (!std::isfinite(v) || !(h > 0)) return v;
  // Far values are brought near in one step; the loop then settles them as the rule says.
  if (std::fabs(v - r) > 8 * h) v -= std::floor((v - (r - h)) / (2 * h)) * 2 * h;
  for (int guard = 0; guard < 64 && (v >= r + h || v < r - h); ++guard) v += v >= r + h ? -2 * h : 2 * h;
  return v;
}

void CNKTKeyframeInterpolator::WrapResult() {
  // Stored angles may leave the range so that the curve between them has no jump; only the result
  // is brought back, 190 to -170 for centre 0 and half period 180.
  if (!m_angleMode) return;
  m_result.x = Wrap(m_result.x, m_angleCentre);
  m_result.y = Wrap(m_result.y, m_angleCentre);
  m_result.z = Wrap(m_result.z, m_angleCentre);
}

int CNKTKeyframeInterpolator::AddKeyframe(UNKT_KEYFRAME_INPUT in) {
  if (m_evaluated) {
    Warn(u"Keyframe Interpolator not emptied before use");
    return 0;
  }
  if (in.time > m_endTime) return 0;
  if (!m_keys.empty() && !(in.time > m_keys.back().time)) {
    Warn(u"Keyframes Entered Out of Order");
    return 0;
  }
  UNKT_KEYFRAME k;
  k.time = in.time;
  k.tangent = in.tangent;
  k.continuity = in.continuity;
  k.bias = in.bias;
  k.timingTension = in.timingTension;
  k.x = in.x;
  k.y = in.y;
  k.z = in.z;
  k.easeIn = in.easeIn;
  k.easeOut = in.easeOut;
  // Evaluate refuses a set that does not start at time 0, so a first keyframe at time 2 is stored
  // at 0 as well and its value is held in between.
  if (m_keys.empty() && in.time != 0) {
    UNKT_KEYFRAME zero = k;
    zero.time = 0;
    m_keys.push_back(zero);
  }
  // Each angle is wrapped around the stored one before it, so the path turns the short way: 170,
  // -170, -150 are stored as 170, 190, 210.
  if (m_angleMode && in.time != 0) {
    const UNKT_KEYFRAME& last = m_keys.back();
    k.x = Wrap(k.x, last.x);
    k.y = Wrap(k.y, last.y);
    k.z = Wrap(k.z, last.z);
  }
  m_keys.push_back(k);
  return 1;
}

void CNKTKeyframeInterpolator::AppendClosingKeyframe() {
  if (m_keys.empty() || m_keys.back().time == m_endTime || m_keys.back().time > m_endTime) return;
  UNKT_KEYFRAME k = m_keys.back();
  k.time = m_endTime;
  m_keys.push_back(k);
  m_totalLength = 0;  // the lengths no longer cover the whole path
}

int CNKTKeyframeInterpolator::LookupCache() {
  if (!m_caching || m_keys.empty()) {
    m_totalLength = 0;
    return -1;
  }
  for (int s = 0; s < kCacheSlots; ++s) {
    CacheSlot& slot = m_cache[s];
    if (slot.keys.size() != m_keys.size()) continue;
    bool match = true;
    for (size_t i = 0; i < m_keys.size() && match; ++i) {
      const UNKT_KEYFRAME& a = m_keys[i];
      const UNKT_KEYFRAME& b = slot.keys[i];
      // Eases are compared as on or off because the curves only test them against 0. For Evaluate
      // the end time needs no test here, since the closing keyframe carries it.
      match = Same(a.time, b.time) && Same(a.timingTension, b.timingTension) && Same(a.tangent, b.tangent) &&
              Same(a.bias, b.bias) && Same(a.continuity, b.continuity) && Same(a.x, b.x) && Same(a.y, b.y) &&
              Same(a.z, b.z) && (a.easeIn != 0) == (b.easeIn != 0) && (a.easeOut != 0) == (b.easeOut != 0);
      if (match) m_keys[i].length = b.length;
    }
    if (match) {
      m_totalLength = 1.0;  // known: the lengths came with the slot
      return s;
    }
  }
  m_totalLength = 0;
  return -1;
}

bool CNKTKeyframeInterpolator::HoldPoint(double t, UNKT_POINT3D& out) const {
  for (const UNKT_KEYFRAME& k : m_keys) {
    if (Same(k.time, t)) {
      out = Position(k);
      return true;
    }
    if (k.time > t) break;
  }
  const int i = Segment(t);
  const UNKT_KEYFRAME s = Key(i - 1), e = Key(i);
  // Equal ends must not reach the spline, whose tangents could bulge between them: with values 0,
  // 2, 2, 5 the middle segment stays at 2.
  if (s.x == e.x && s.y == e.y && s.z == e.z) {
    out = Position(s);
    return true;
  }
  return false;
}

double CNKTKeyframeInterpolator::PlainCoordinate(double t, int c) const {
  const int i = Segment(t);
  const UNKT_KEYFRAME k2 = Key(i - 2), k1 = Key(i - 1), k0 = Key(i), kn = Key(i + 1);
  struct Q {
    double t, v;
  };
  const Q q2{k2.time, Coordinate(k2, c)}, q1{k1.time, Coordinate(k1, c)}, q0{k0.time, Coordinate(k0, c)},
      qn{kn.time, Coordinate(kn, c)};
  double a1 = k0.tangent, a0 = kn.tangent;

  // Flattening keeps the tangent's length along time and scales its value slope by (1 - f).
  auto flatten = [](Q& T, double f) {
    const double len = std::sqrt(T.t * T.t + T.v * T.v);
    T.v = T.v * (1 - f) * len;
    T.t = T.t > 0 ? len : -len;
  };
  const bool inFlag = m_keys.size() > 1 && k0.easeIn != 0, outFlag = m_keys.size() > 1 && k1.easeOut != 0;
  // A coordinate that stands still in the next segment is reached flat, and one that stood still
  // before is left flat, so the slope does not break there. For 0, 2, 2, 5 the first segment
  // arrives at 2 without slope.
  const bool inFlat = inFlag || Same(q0.v, qn.v), outFlat = outFlag || Same(q2.v, q1.v);

  Q T0{}, T1{};
  double s0 = 0;
  for (int retry = 0; retry < 2000; ++retry) {
    {
      const double c0 = k0.continuity, b0 = k0.bias;
      const double wa = a1 * (1 - c0) * (1 + b0) / 2, wb = a1 * (1 + c0) * (1 - b0) / 2;
      T1 = {wa * (q0.t - q1.t) + wb * (qn.t - q0.t), wa * (q0.v - q1.v) + wb * (qn.v - q0.v)};
      if (inFlat) flatten(T1, m_timingCurve && inFlag ? 0.999 : 1.0);
    }
    {
      const double cn = kn.continuity, bn = kn.bias;
      const double wa = a0 * (1 + cn) * (1 + bn) / 2, wb = a0 * (1 - cn) * (1 - bn) / 2;
      T0 = {wa * (q1.t - q2.t) + wb * (q0.t - q1.t), wa * (q1.v - q2.v) + wb * (q0.v - q1.v)};
      if (outFlat) flatten(T0, m_timingCurve && outFlag ? 0.999 : 1.0);
    }
    // The first pass uses the full factors, the next 0.95 and then 0.9025 of them, until sampled
    // time no longer turns back; flattening is applied anew in each pass.
    a1 *= 0.95;
    a0 *= 0.95;
    // Time must run forward along the segment: sample it on a grid of 0.01 from s0.
    bool backwards = false;
    double previous = Hermite(s0, q1.t, q0.t, T0.t, T1.t);
    for (int n = 1;; ++n) {
      const double s = s0 + n * 0.01;
      if (s > 1) break;
      const double time = Hermite(s, q1.t, q0.t, T0.t, T1.t);
      if (time < previous) {
        s0 = s;
        backwards = true;
        break;
      }
      previous = time;
    }
    if (!backwards) break;
  }

  // Bisection for the parameter whose time is t; it ends when the interval stops shrinking.
  double lower = 0, upper = 1, s = 0.5;
  for (int step = 0; step < 200; ++step) {
    const double time = Hermite(s, q1.t, q0.t, T0.t, T1.t);
    if (Same(time, t)) break;
    if (t > time)
      lower = s;
    else
      upper = s;
    // Near time 1e8 there may be no parameter within 1e-10, so the search also ends when the
    // midpoint of neighbouring doubles repeats.
    const double next = lower + (upper - lower) / 2;
    if (next == s) break;
    s = next;
  }
  // For values 0, 1, 4, 9 at times 0 to 3 and t 2.5, the virtual value after 9 is 14, the tangents
  // are 4 and 5 and s is 0.5: 2 + 4.5 + 0.5 - 0.625 = 6.375.
  return Hermite(s, q1.v, q0.v, T0.v, T1.v);
}

UNKT_POINT3D CNKTKeyframeInterpolator::Direct(double t) const {
  const int i = Segment(t);
  const UNKT_KEYFRAME k2 = Key(i - 2), k1 = Key(i - 1), k0 = Key(i), kn = Key(i + 1);
  // The coordinates share one parameter, the plain fraction of the segment's time. This gives the
  // path's shape; the speed along it comes from the timing curve.
  const double span = k0.time - k1.time;
  const double u = span != 0 ? (t - k1.time) / span : 0;
  const double ia = k0.tangent * (1 - k0.continuity) * (1 + k0.bias) / 2;
  const double ib = k0.tangent * (1 + k0.continuity) * (1 - k0.bias) / 2;
  const double oa = kn.tangent * (1 + kn.continuity) * (1 + kn.bias) / 2;
  const double ob = kn.tangent * (1 - kn.continuity) * (1 - kn.bias) / 2;
  UNKT_POINT3D p;
  for (int c = 0; c < 3; ++c) {
    const double v2 = Coordinate(k2, c), v1 = Coordinate(k1, c), v0 = Coordinate(k0, c), vn = Coordinate(kn, c);
    const double T1 = ia * (v0 - v1) + ib * (vn - v0);
    const double T0 = oa * (v1 - v2) + ob * (v0 - v1);
    (c == 0 ? p.x : c == 1 ? p.y : p.z) = Hermite(u, v1, v0, T0, T1);
  }
  return p;
}

void CNKTKeyframeInterpolator::ComputeTotalLength() {
  if (m_state == 2) m_state = 0;
  m_evaluated = 1;
  UNKT_POINT3D previous = Position(m_keys[0]);
  m_keys[0].length = 0;
  double sum = 0;
  size_t k = 1;
  // Adds up chords between 1000 even samples, with keyframes put in as extra stops so that their
  // lengths can be recorded. With end time 4 the samples are 0.004 apart and a keyframe at time 1
  // is met at n = 250.
  for (int n = 1; n <= 1000; ++n) {
    const double t = n == 1000 ? m_endTime : m_endTime * n / 1000.0;
    if (k < m_keys.size() && m_keys[k].time <= t) {
      sum += Distance(previous, Position(m_keys[k]));
      previous = Position(m_keys[k]);
      m_keys[k].length = sum;
      ++k;
    }
    UNKT_POINT3D p;
    if (!HoldPoint(t, p)) p = Direct(t);
    sum += Distance(previous, p);
    previous = p;
  }
  m_totalLength = sum;
  m_keys.back().length = sum;
}

double CNKTKeyframeInterpolator::TimingLength(double t) const {
  // The second interpolator takes the cumulative lengths as x and the timing tensions as tangents.
  // It runs in plain mode, which ends the recursion. Lengths 0, 2, 4 at times 0, 1, 2 with tension
  // 1 and no eases give 1 at t 0.5.
  CNKTKeyframeInterpolator timing;
  timing.m_timingCurve = true;
  timing.m_caching = false;
  timing.SetEndTime(m_endTime);
  for (const UNKT_KEYFRAME& k : m_keys) {
    UNKT_KEYFRAME_INPUT in;
    in.time = k.time;
    in.x = k.length;
    in.tangent = k.timingTension;
    in.continuity = in.bias = in.timingTension = 0;
    in.easeIn = k.easeIn;
    in.easeOut = k.easeOut;
    timing.AddKeyframe(in);
  }
  return timing.Evaluate(t, 0, false) ? timing.GetX() : 0;
}

int CNKTKeyframeInterpolator::PointAtLength(double d, double t) {
  const int i = Segment(t);
  const UNKT_KEYFRAME S = Key(i - 1), E = Key(i);
  double start = S.time, accumulated = S.length;
  UNKT_POINT3D previous = Direct(S.time);
  bool resumed = false;
  // A length at or beyond the last one found goes on from that point. Zero in either field means
  // there is none; a point from before this segment is passed over, and state 1 reports it.
  if (m_resumeLength != 0 && m_resumeTime != 0 && (d > m_resumeLength || Same(d, m_resumeLength))) {
    if (S.time <= m_resumeTime) {
      start = m_resumeTime;
      accumulated = m_resumeLength;
      resumed = true;
    } else {
      m_state = 1;
    }
  }
  const double step = (E.time - S.time) / 500;
  if (!(step > 0)) {
    m_result = previous;
    return 1;
  }
  // The walk's chords may add up to slightly less than the measured length, so it may run two
  // segments past E: 1500 steps from S, within the loop's limit.
  const double stop = E.time + 1000 * step;
  UNKT_POINT3D p = previous;
  // Steps are counted, not summed, so that a step below the times' resolution still ends.
  for (int n = 0; n <= 1502; ++n) {
    const double tt = start + n * step;
    if (tt > stop) break;
    p = Direct(tt);
    // A resumed walk starts on a point whose length is already in the sum, while previous still
    // holds the segment's start, so that chord is left out.
    if (!(resumed && n == 0)) accumulated += Distance(previous, p);
    if (d <= accumulated) {
      m_resumeLength = accumulated;
      m_resumeTime = tt;
      m_result = p;
      return 1;
    }
    previous = p;
  }
  m_result = p;
  return 1;
}

int CNKTKeyframeInterpolator::Evaluate(double time, double defaultValue, bool constantSpeed) {
  m_state = 3;
  // An empty set fails but sets the result to the default; the refusals below leave the earlier
  // result in place.
  if (m_keys.empty()) {
    m_result = {defaultValue, defaultValue, defaultValue};
    return 0;
  }
  if (m_keys[0].time != 0) {
    Warn(u"The zero keyframe is not in place");
    return 0;
  }
  if (time > m_endTime || std::isnan(time)) return 0;
  if (constantSpeed && !(m_endTime > 0)) return 0;  // no path to measure
  // Must come before the lookup, because measured sets are cached with their closing keyframe.
  AppendClosingKeyframe();
  m_constantSpeed = constantSpeed;
  if (constantSpeed && !(m_evaluated && m_totalLength != 0)) {
    // An evaluated set cannot change, so its own lengths and resume point stay; any other set is
    // looked up.
    const int slot = LookupCache();
    if (slot >= 0) {
      m_state = 2;
      m_resumeLength = m_cache[slot].resumeLength;
      m_resumeTime = m_cache[slot].resumeTime;
    }
  }
  m_evaluated = 1;
  // A cache miss leaves the total at 0. A path of no length is measured again on each call that
  // gets here, since 0 also means unknown.
  if (constantSpeed && m_totalLength == 0) ComputeTotalLength();

  UNKT_POINT3D held;
  if (HoldPoint(time, held)) {
    m_result = held;
    WrapResult();
    return 1;
  }
  if (constantSpeed) {
    const double d = TimingLength(time);
    m_lastLength = d;
    return PointAtLength(d, time);
  }
  m_result = {PlainCoordinate(time, 0), PlainCoordinate(time, 1), PlainCoordinate(time, 2)};
  WrapResult();
  return 1;
}

double CNKTKeyframeInterpolator::GetTotalLength() {
  if (m_keys.empty() || !(m_endTime > 0) || m_keys[0].time != 0) return 0;
  AppendClosingKeyframe();
  if (m_totalLength == 0) ComputeTotalLength();
  return m_keys.back().length;  // also right after a cache hit, where the total is only marked known
}

int CNKTKeyframeInterpolator::Empty() {
  m_endTime = 0;
  m_evaluated = 0;
  // Needs the keyframes, so it runs before they are cleared. A set found in the cache only updates
  // its resume point; another takes the next slot if it has a length.
  const int slot = LookupCache();
  if (slot >= 0) {
    m_cache[slot].resumeLength = m_resumeLength;
    m_cache[slot].resumeTime = m_resumeTime;
  } else {
    bool measured = false;
    for (const UNKT_KEYFRAME& k : m_keys) measured = measured || k.length != 0;
    if (measured) {
      CacheSlot& s = m_cache[m_ring];
      s.keys = m_keys;
      s.resumeLength = m_resumeLength;
      s.resumeTime = m_resumeTime;
      m_ring = (m_ring + 1) % kCacheSlots;
    }
  }
  m_totalLength = 0;
  m_keys.clear();
  m_resumeLength = m_resumeTime = 0;
  return 1;
}

int CNKTKeyframeInterpolator::IsKeyTime(double t) const {
  for (const UNKT_KEYFRAME& k : m_keys) {
    if (Same(k.time, t)) return 1;
    if (k.time > t) break;
  }
  return 0;
}

int CNKTKeyframeInterpolator::IsStraightRun(double t) const {
  if (m_keys.empty() || IsKeyTime(t)) return 0;
  // Looks at the two keyframes before t and the one after. In the first segment the earliest is
  // virtual, and a coordinate equal at both ends stays equal there.
  const int i = Segment(t);
  const UNKT_KEYFRAME a = Key(i - 2), b = Key(i - 1), c = Key(i);
  int equal = 0;
  for (int k = 0; k < 3; ++k) {
    const double va = Coordinate(a, k), vb = Coordinate(b, k), vc = Coordinate(c, k);
    if (Same(va, vb) && Same(vb, vc)) ++equal;
  }
  return equal >= 2 ? 1 : 0;
}

UNKT_POINT3D CNKTKeyframeInterpolator::ScaledDifference(double f, const UNKT_POINT3D& p1, const UNKT_POINT3D& p2) {
  return {f * (p2.x - p1.x), f * (p2.y - p1.y), f * (p2.z - p1.z)};
}
