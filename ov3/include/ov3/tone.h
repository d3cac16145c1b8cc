#pragma once
// Tone operators: rendered images hold physical luminance, and these map it to display values and
// back. Each render view carries a surface operator and a background operator (exponent and scale)
// derived from the scene's log-average luminance, and optionally a histogram-adjustment curve built
// from a sparse set of sample luminances. The view fields they use live in _OV3_RENDER_VIEW.
#include <windows.h>

#include "ov3/api.h"
#include "ov3/document.h"

struct _OV3_IMAGE_BUFFER;
struct _OV3_RAY;

#define OV3_HISTOGRAM_BINS 100

// The view's tone-operator kind: histogram adjustment; any other value is the simple power law.
#define OV3_TONE_HISTOGRAM 1
// Tone flags: the exposure is kept across ray traces.
#define OV3_TONE_KEEP_EXPOSURE 0x1
// View status: the world luminance has been measured.
#define OV3_VIEW_LUMINANCE_MEASURED 0x4

struct _OV3_HISTOGRAM_BIN {
  int count;
  float log_start;     // lower edge, log10 units
  float value;         // curve value after brightness, contrast and the dark scaling
  float cumulative;    // share of the samples in the bins below this one
  float unadjusted;    // curve value before brightness and contrast
};

struct _OV3_HISTOGRAM {
  int capacity;        // one sample per 16 x 16 pixels of the traced area
  int count;
  float* samples;      // log10 luminance; 0 for a luminance not above 1e-10
  float min_log;       // starts at 1e12
  float max_log;       // starts at 0
  float min_luminance; // starts at 1e12
  float max_luminance; // starts at 0
  float bin_width;     // log10 units
  float inverse_bin_width;
  float adaptation;
  float log_adaptation;
  float exponent;      // curve exponent: above 1 for dim scenes
  float dark_factor;   // last scaling of the dimmest bins, 1 when none
  _OV3_HISTOGRAM_BIN bins[OV3_HISTOGRAM_BINS];
};

// Extremes of the sample luminances of the last calibration (maximum 0 and minimum 1e12 while it
// runs); the display reads them. (extern "C" on a single declaration declares without defining.)
OV3_API double ov_sample_luminance_min;
OV3_API double ov_sample_luminance_max;

// Power-law operator for an adaptation luminance, with an exponent factor b and a scale factor c.
// 1, or 0 for a luminance of 0 (scale 1 and exponent 1 are stored then).
OV3_API int get_tone_operator(double luminance, double* scale, double* exponent, double b, double c);

// Sets the view's surface operator from its adaptation luminance (with the document's factors) and
// its background operator from its world log-average luminance. Returns the result of the background
// operator's get_tone_operator, 0 for an uncalibrated view.
OV3_API int ov_update_view_tone_operator(struct _OV3_RENDER_VIEW* view);
OV3_API int ov_get_raytrace_tone_op_from_world_lum(struct _OV3_RENDER_VIEW* view);
// The same; 1.
OV3_API int ov_set_raytrace_tone_operator(struct _OV3_RENDER_VIEW* view);

// Measures the view's exposure from every 16th pixel of every 16th row of a traced area of width x
// height pixels (image size + 4 each way) and sets both operators and the histogram curve. With
// `clear` the sampled slot and the one after it (the pre-pass's hit word) are zeroed. `region`
// (left, top, right, bottom, may be null) is the traced region; the pre-pass samples the whole area,
// so the scan covers it all. Nothing happens while the exposure is kept (result 0); 1 otherwise.
OV3_API int ov_calibrate_view_exposure(struct _OV3_DOCUMENT* document, struct _OV3_RENDER_VIEW* view,
                                       struct _OV3_IMAGE_BUFFER* image, int width, int height,
                                       const int* region, int clear);
// Calibration from an existing image over its traced size, without clearing. 1.
OV3_API int ov_get_raytrace_tone_op(struct _OV3_RENDER_VIEW* view, struct _OV3_IMAGE_BUFFER* image);

// 1 when tone flag 0x1 and view status 0x4 are both set.
OV3_API int ov_view_exposure_kept(const struct _OV3_RENDER_VIEW* view);

// Histogram of the view. size = traced width, height. -1 while the exposure is kept and the histogram
// holds samples; otherwise a new empty histogram replaces the old one. 1.
OV3_API int ov_reset_histogram(struct _OV3_RENDER_VIEW* view, const int* size);
// -1 while kept, 0 without a histogram or when it is full, 1 when stored.
OV3_API int ov_histogram_add_sample(struct _OV3_RENDER_VIEW* view, double value);
// -1 while kept, 0 without samples, else the curve for adaptation luminance `adaptation`.
OV3_API int ov_build_histogram_curve(struct _OV3_RENDER_VIEW* view, double adaptation);
// Recomputes the curve after brightness or contrast changed; 0 without a histogram, else 1.
OV3_API int ov_rebuild_histogram_curve(struct _OV3_RENDER_VIEW* view);
OV3_API int ov_modify_histogram(struct _OV3_RENDER_VIEW* view);
// Frees the samples and the record (null is accepted). 1.
OV3_API int ov_free_histogram(struct _OV3_HISTOGRAM* histogram);
OV3_API int ov_destroy_histogram(struct _OV3_HISTOGRAM* histogram);

// Linear colour in place to display values 0..1 through the view's operator kind. Surfaces pass the
// surface operator with no_contrast 0, backgrounds the background operator with no_contrast 1.
// 0 for a black result, 1 otherwise.
OV3_API int ov_tone_map_pixel(struct _OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb,
                              int no_contrast);
// A linear display colour (what a background or the haze should show, before the display exponent) in
// place back to scene values, so that the forward map without contrast shows it again: the largest
// channel goes back through the operator, the others keep their share of it. The histogram operator
// answers 0 with black when it has no curve or the colour is black; 1 otherwise.
OV3_API int ov_inverse_tone_map_pixel(struct _OV3_RENDER_VIEW* view, double exponent, double scale, float* rgb);

// Miss callback of the exposure measurement: under the sun, rays that leave the scene see 0.6 x the
// computed sky intensity. 1.
OV3_API int ov_calibration_background(struct _OV3_DOCUMENT* document, struct _OV3_RAY* ray);
