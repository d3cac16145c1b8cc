#pragma once
// Readers of the argument chains that AutoLISP hands the animation functions. They look at each
// node's type before its value and never read past the chain's end.
#include <acdbads.h>

#include <vector>

#include "NKTKeyframeInterpolator.h"

// The spline's arguments: a number (time), a list of points or nil, a number (tension factor).
// Integers count as numbers, a two-dimensional point has z 0. False for anything else.
bool ReadSmoothArguments(const resbuf* args, double& time, std::vector<UNKT_POINT3D>& points, double& tension);
// The smoothing spline at time t: one keyframe per point (time x, value y) with the tension factor
// as tangent factor, end time the largest x (at least -1000). False beyond the last point or without
// points; a point out of order is skipped with the interpolator's warning.
bool SmoothValue(double t, const std::vector<UNKT_POINT3D>& points, double tension, double& value);
// The text of a string node that is not empty, else null.
const ACHAR* NonEmptyStringArgument(const resbuf* rb);
// The screen shot's two strings (name and format); false when either is missing or not a string.
bool ReadImageArguments(const resbuf* args, const ACHAR*& name, const ACHAR*& format);
