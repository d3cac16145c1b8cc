#include "NKTKeyframeInterpolator.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <vector>

namespace {

UNKT_KEYFRAME_INPUT Key(double time, double x, double y = 0, double z = 0, double tangent = 1) {
  UNKT_KEYFRAME_INPUT k;
  k.time = time;
  k.x = x;
  k.y = y;
  k.z = z;
  k.tangent = tangent;
  return k;
}

// The squares 0, 1, 4, 9 at times 0 to 3.
void FillSquares(CNKTKeyframeInterpolator& ki) {
  ki.SetEndTime(3);
  for (int t = 0; t <= 3; ++t) ASSERT_EQ(ki.AddKeyframe(Key(t, t * t)), 1);
}

std::vector<std::u16string> BoxTexts() {
  std::vector<std::u16string> texts;
  for (const auto& box : ovw::msgbox_log()) {
    EXPECT_EQ(box.caption, u"CNKTKeyframeInterpolator");
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_EQ(box.owner, nullptr);
    texts.push_back(box.text);
  }
  return texts;
}

}  // namespace

TEST(KeyframeInterpolator, PlainModeIsTheCatmullRomSplineThroughTheKeyframes) {
  CNKTKeyframeInterpolator ki;
  FillSquares(ki);
  ASSERT_EQ(ki.Evaluate(2.5, -1, false), 1);
  EXPECT_NEAR(ki.GetX(), 6.375, 1e-8);
  EXPECT_EQ(ki.GetY(), 0);
  ASSERT_EQ(ki.Evaluate(1, -1, false), 1);
  EXPECT_EQ(ki.GetX(), 1.0);  // a keyframe's own time holds its value exactly
  EXPECT_EQ(ki.Evaluate(3.5, -1, false), 0);
  EXPECT_EQ(ki.GetX(), 1.0);  // a failed evaluation leaves the result
  EXPECT_EQ(ki.IsKeyTime(2), 1);
  EXPECT_EQ(ki.IsKeyTime(2.5), 0);
}

TEST(KeyframeInterpolator, NoKeyframesGiveTheDefaultAndFail) {
  CNKTKeyframeInterpolator ki;
  ki.SetEndTime(1);
  EXPECT_EQ(ki.Evaluate(0.5, 7, false), 0);
  EXPECT_EQ(ki.GetX(), 7);
  EXPECT_EQ(ki.GetZ(), 7);
}

TEST(KeyframeInterpolator, HoldsAcrossEqualNeighboursAndBeforeALateFirstKeyframe) {
  CNKTKeyframeInterpolator ki;
  ki.SetEndTime(5);
  ASSERT_EQ(ki.AddKeyframe(Key(2, 3, 4, 5)), 1);  // also stored at time 0
  EXPECT_EQ(ki.GetKeyframeCount(), 2);
  for (double t : {0.0, 1.0, 4.0}) {
    ASSERT_EQ(ki.Evaluate(t, 0, false), 1) << t;
    EXPECT_EQ(ki.GetX(), 3) << t;
    EXPECT_EQ(ki.GetY(), 4) << t;
    EXPECT_EQ(ki.GetZ(), 5) << t;
  }

  CNKTKeyframeInterpolator flat;
  flat.SetEndTime(3);
  flat.AddKeyframe(Key(0, 0));
  flat.AddKeyframe(Key(1, 2));
  flat.AddKeyframe(Key(2, 2));
  flat.AddKeyframe(Key(3, 5));
  for (double t : {1.1, 1.5, 1.99}) {
    ASSERT_EQ(flat.Evaluate(t, 0, false), 1);
    EXPECT_EQ(flat.GetX(), 2) << t;
  }
}

TEST(KeyframeInterpolator, RefusalsAndTheirBoxes) {
  ovw::msgbox_clear();
  CNKTKeyframeInterpolator ki;
  ki.SetEndTime(2);
  EXPECT_EQ(ki.AddKeyframe(Key(0, 1)), 1);
  EXPECT_EQ(ki.AddKeyframe(Key(3, 1)), 0);  // beyond the end: no box
  EXPECT_EQ(ki.AddKeyframe(Key(0, 2)), 0);  // not later than the last
  EXPECT_EQ(ki.AddKeyframe(Key(1, 2)), 1);
  ASSERT_EQ(ki.Evaluate(0.5, 0, false), 1);
  EXPECT_EQ(ki.AddKeyframe(Key(1.5, 2)), 0);
  EXPECT_EQ(ki.Empty(), 1);
  ki.SetEndTime(2);
  EXPECT_EQ(ki.AddKeyframe(Key(0, 2)), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"Keyframes Entered Out of Order",
                                                     u"Keyframe Interpolator not emptied before use"}));
}

TEST(KeyframeInterpolator, SteepTangentsAreShortenedUntilTimeRunsForward) {
  // Keyframes close in time between far ones: Catmull-Rom time tangents overshoot the short segment.
  CNKTKeyframeInterpolator ki;
  ki.SetEndTime(20);
  for (auto [t, x] : {std::pair{0.0, 0.0}, {10.0, 1.0}, {10.1, 2.0}, {20.0, 3.0}}) ki.AddKeyframe(Key(t, x, 0, 0, 3));
  // Sampled along the short segment, the value must rise with time and stay between its ends.
  double previous = 1;
  for (int n = 1; n < 10; ++n) {
    const double t = 10 + n * 0.01;
    ASSERT_EQ(ki.Evaluate(t, 0, false), 1);
    EXPECT_GE(ki.GetX(), previous - 1e-9) << t;
    EXPECT_LE(ki.GetX(), 2 + 1e-9) << t;
    previous = ki.GetX();
  }
}

TEST(KeyframeInterpolator, BisectionEndsWhereTimesAreCoarserThanItsTolerance) {
  // Near 1e8 neighbouring doubles are 1.5e-8 apart, so no parameter meets the time within 1e-10.
  CNKTKeyframeInterpolator ki;
  ki.SetEndTime(2e8);
  ki.AddKeyframe(Key(0, 0));
  ki.AddKeyframe(Key(1e8, 1));
  ki.AddKeyframe(Key(2e8, 4));
  ASSERT_EQ(ki.Evaluate(123456789.123, 0, false), 1);
  EXPECT_GT(ki.GetX(), 1);
  EXPECT_LT(ki.GetX(), 4);

  CNKTKeyframeInterpolator tight;  // keyframes 1e-12 apart
  tight.SetEndTime(1);
  tight.AddKeyframe(Key(0, 0));
  ASSERT_EQ(tight.AddKeyframe(Key(1e-12, 1)), 1);
  EXPECT_EQ(tight.Evaluate(0.5, 0, false), 1);
  EXPECT_TRUE(std::isfinite(tight.GetX()));
  EXPECT_EQ(tight.Evaluate(0.5, 0, true), 1);
}

TEST(KeyframeInterpolator, AngleModeWrapsKeyframesAgainstTheLastAndResultsAroundTheCentre) {
  CNKTKeyframeInterpolator ki;
  EXPECT_EQ(ki.SetAngleMode(true, 0, 0), 0);
  EXPECT_EQ(ki.SetAngleMode(true, 0, -180), 0);
  ASSERT_EQ(ki.SetAngleMode(true, 0, 180), 1);
  ki.SetEndTime(2);
  ki.AddKeyframe(Key(0, 170));
  ki.AddKeyframe(Key(1, -170));
  ki.AddKeyframe(Key(2, -150));
  EXPECT_EQ(ki.GetKeyframe(1).x, 190);
  EXPECT_EQ(ki.GetKeyframe(2).x, 210);
  bool crossed = false;
  for (int n = 0; n <= 40; ++n) {
    ASSERT_EQ(ki.Evaluate(n * 0.05, 0, false), 1);
    EXPECT_GE(ki.GetX(), -180);
    EXPECT_LT(ki.GetX(), 180);
    crossed = crossed || ki.GetX() < 0;
  }
  EXPECT_TRUE(crossed);
  ASSERT_EQ(ki.Evaluate(1, 0, false), 1);
  EXPECT_EQ(ki.GetX(), -170);
}

TEST(KeyframeInterpolator, IsStraightRunNeedsTwoCoordinatesConstantOverThreeKeyframes) {
  CNKTKeyframeInterpolator ki;
  ki.SetEndTime(4);
  ki.AddKeyframe(Key(0, 0, 5, 5));
  ki.AddKeyframe(Key(1, 1, 5, 5));
  ki.AddKeyframe(Key(2, 2, 5, 5));
  ki.AddKeyframe(Key(3, 3, 6, 5));
  ki.AddKeyframe(Key(4, 4, 7, 8));
  EXPECT_EQ(ki.IsStraightRun(1.5), 1);  // keyframes 0, 1, 2: y and z constant
  EXPECT_EQ(ki.IsStraightRun(2.5), 0);  // keyframes 1, 2, 3: only z
  EXPECT_EQ(ki.IsStraightRun(2), 0);    // a keyframe time
}

namespace {

// A zigzag of four straight legs of equal length; tangent factor 0 makes each leg straight with its
// parameter easing in and out, so time alone would bunch points at the keyframes.
void FillZigzag(CNKTKeyframeInterpolator& ki) {
  ki.SetEndTime(4);
  for (int k = 0; k <= 4; ++k) {
    UNKT_KEYFRAME_INPUT in = Key(k, k, k % 2);
    in.tangent = 0;
    in.timingTension = 1;
    ASSERT_EQ(ki.AddKeyframe(in), 1);
  }
}

// Path length from the start to a point on the zigzag.
double ZigzagLength(double x, double y) {
  const int leg = std::min(3, int(std::floor(x)));
  const double along = std::hypot(x - leg, y - leg % 2);
  return leg * std::sqrt(2.0) + along;
}

}  // namespace

TEST(KeyframeInterpolator, ConstantSpeedCoversEqualLengthsInEqualTimes) {
  CNKTKeyframeInterpolator ki;
  FillZigzag(ki);
  EXPECT_NEAR(ki.GetTotalLength(), 4 * std::sqrt(2.0), 1e-6);
  const double perTime = std::sqrt(2.0);
  for (int n = 1; n < 40; ++n) {
    const double t = n * 0.1;
    ASSERT_EQ(ki.Evaluate(t, 0, true), 1);
    EXPECT_NEAR(ZigzagLength(ki.GetX(), ki.GetY()), t * perTime, 0.01 * perTime) << t;
    if (n % 10 != 0) EXPECT_NEAR(ki.GetLastLength(), t * perTime, 0.01 * perTime) << t;  // not set when held
  }
}

TEST(KeyframeInterpolator, CacheKeepsLengthsOfEarlierSetsAndMatchesOnlyEqualOnes) {
  CNKTKeyframeInterpolator ki;
  FillZigzag(ki);
  ASSERT_EQ(ki.Evaluate(1.5, 0, true), 1);
  EXPECT_EQ(ki.GetState(), 3);  // measured afresh
  const double x = ki.GetX(), y = ki.GetY();
  ki.Empty();

  FillZigzag(ki);
  ASSERT_EQ(ki.Evaluate(1.5, 0, true), 1);
  EXPECT_EQ(ki.GetState(), 2);  // lengths and resume point from the cache
  EXPECT_NEAR(ki.GetX(), x, 1e-12);
  EXPECT_NEAR(ki.GetY(), y, 1e-12);
  EXPECT_NEAR(ki.GetTotalLength(), 4 * std::sqrt(2.0), 1e-6);
  ASSERT_EQ(ki.Evaluate(1.7, 0, true), 1);  // the same set again: no lookup, the walk resumes
  EXPECT_EQ(ki.GetState(), 3);
  ASSERT_EQ(ki.Evaluate(2.5, 0, true), 1);  // past the resume point's segment: walked from keyframe 2
  EXPECT_EQ(ki.GetState(), 1);
  EXPECT_NEAR(ZigzagLength(ki.GetX(), ki.GetY()), 2.5 * std::sqrt(2.0), 0.01 * std::sqrt(2.0));
  ki.Empty();

  // A set differing in one flag is a new set.
  ki.SetEndTime(4);
  for (int k = 0; k <= 4; ++k) {
    UNKT_KEYFRAME_INPUT in = Key(k, k, k % 2);
    in.tangent = 0;
    in.timingTension = 1;
    in.easeOut = k == 2;
    ki.AddKeyframe(in);
  }
  ASSERT_EQ(ki.Evaluate(1.5, 0, true), 1);
  EXPECT_EQ(ki.GetState(), 3);

  ki.Empty();
  ki.SetCaching(false);
  FillZigzag(ki);
  ASSERT_EQ(ki.Evaluate(1.5, 0, true), 1);
  EXPECT_EQ(ki.GetState(), 3);
}

TEST(KeyframeInterpolator, ConstantSpeedNeedsAnEndTime) {
  CNKTKeyframeInterpolator ki;
  ki.AddKeyframe(Key(0, 1));
  EXPECT_EQ(ki.Evaluate(0, 0, true), 0);
  EXPECT_EQ(ki.Evaluate(0, 0, false), 1);
  EXPECT_EQ(ki.GetX(), 1);
}
