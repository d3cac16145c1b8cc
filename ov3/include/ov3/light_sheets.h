#pragma once
// The light property sheets' frame of a light: the light's axes as a reference frame made from its
// z axis alone and a rotation angle about that axis, so that a sheet can show and edit the rotation
// as one number and put the axes back afterwards.
#include "ov3/api.h"

struct _OV3_LIGHT;

// frame[0..2] get the reference x axis (from the z axis, tolerance 0.01), z x that axis, and the
// light's z axis; *angle the rotation (radians) that takes the reference x axis to the light's.
// With flag 0x80 clear the light shines against its z axis, and the frame is made from the reversed
// axis with the angle negated. Returns 1.
OV3_API int ov_decompose_light_matrix(const struct _OV3_LIGHT* light, double frame[3][3], double* angle);
// The light's x and y axes (and frame[0], frame[1]) become frame's x and y turned about the light's
// z axis by angle (right-handed); the z axis stays. Returns 1.
OV3_API int ov_compose_light_matrix(struct _OV3_LIGHT* light, double frame[3][3], double angle);
