#pragma once
// Keyframed paths: Kochanek-Bartels Hermite splines through keyframes, evaluated by time (each
// coordinate a curve of value over time) or at constant speed along the 3D path.
#include <cstdint>
#include <vector>

// One stored keyframe (80 bytes).
struct UNKT_KEYFRAME {
  double time = 0;
  double tangent = 1;      // multiplies both tangents at the keyframe
  double continuity = 0;
  double bias = 0;
  double timingTension = 0;  // tangent factor on the timing curve of constant-speed mode
  double x = 0, y = 0, z = 0;
  double length = 0;  // cumulative path length up to this keyframe (constant-speed mode)
  int32_t easeIn = 0;
  int32_t easeOut = 0;
};
static_assert(sizeof(UNKT_KEYFRAME) == 80);

struct UNKT_POINT3D {
  double x = 0, y = 0, z = 0;
};

// What AddKeyframe takes, in its order.
struct UNKT_KEYFRAME_INPUT {
  double time = 0;
  double x = 0, y = 0, z = 0;
  double tangent = 1;
  double continuity = 0;
  double bias = 0;
  double timingTension = 0;
  int32_t easeIn = 0;
  int32_t easeOut = 0;
};

class CNKTKeyframeInterpolator {
 public:
  static constexpr int kCacheSlots = 25;

  CNKTKeyframeInterpolator();

  int SetEndTime(double endTime);
  // Refuses (0) a half period that is not positive.
  int SetAngleMode(bool enabled, double centre, double halfPeriod);
  void SetCaching(bool on) { m_caching = on; }
  int AddKeyframe(UNKT_KEYFRAME_INPUT input);
  int Evaluate(double time, double defaultValue, bool constantSpeed);
  double GetX() const { return m_result.x; }
  double GetY() const { return m_result.y; }
  double GetZ() const { return m_result.z; }
  double GetLastLength() const { return m_lastLength; }
  int GetState() const { return m_state; }
  double GetTotalLength();
  int Empty();
  int IsKeyTime(double t) const;
  int IsStraightRun(double t) const;
  // factor x (p2 - p1).
  static UNKT_POINT3D ScaledDifference(double factor, const UNKT_POINT3D& p1, const UNKT_POINT3D& p2);

  int GetKeyframeCount() const { return int(m_keys.size()); }
  const UNKT_KEYFRAME& GetKeyframe(int index) const;

 private:
  struct Vec {
    double a = 0, b = 0, c = 0;
  };
  struct CacheSlot {
    std::vector<UNKT_KEYFRAME> keys;
    double resumeLength = 0, resumeTime = 0;
  };

  UNKT_KEYFRAME Key(int index) const;  // with the virtual keyframes beyond either end
  int Segment(double t) const;
  void AppendClosingKeyframe();
  int LookupCache();
  double Wrap(double v, double reference) const;
  void WrapResult();
  bool HoldPoint(double t, UNKT_POINT3D& out) const;
  double PlainCoordinate(double t, int coordinate) const;
  UNKT_POINT3D Direct(double t) const;
  void ComputeTotalLength();
  double TimingLength(double t) const;
  int PointAtLength(double d, double t);

  std::vector<UNKT_KEYFRAME> m_keys;
  double m_endTime = 0;
  UNKT_POINT3D m_result;
  int m_evaluated = 0;
  double m_totalLength = 0;
  int m_constantSpeed = 0;
  double m_lastLength = 0;
  double m_resumeLength = 0, m_resumeTime = 0;
  CacheSlot m_cache[kCacheSlots];
  int m_ring = 0;
  bool m_caching = true;
  bool m_angleMode = false;
  double m_angleCentre = 0, m_halfPeriod = 0;
  bool m_timingCurve = false;
  int m_state = 3;
};
