// A resolved surface's own copy, read as display colours.
#include "ov3objects/surface.h"

#include "ov3/colour.h"
#include "ov3/material.h"
#include "ov3/memory.h"

#include <cstring>

// Keeps a heap copy of one surface record for the object's lifetime and hands its colours out
// through the core's RGB_to_CC conversion, its plain numbers unchanged. Init fills the copy and
// has to come before the getters for them to describe a real surface. The colour getters share one
// helper and return 1 or 0, while the number getters fall back to 0.0f when the allocation gave
// nothing.
COv3Surface::COv3Surface() : surface_(static_cast<_OV3_SURFACE*>(ov_calloc(1, sizeof(_OV3_SURFACE)))) {}
COv3Surface::~COv3Surface() { ov_free(surface_); }

int COv3Surface::Init(const _OV3_SURFACE* surface) {
  if (!surface_ || !surface) return 0;
  // A flat byte copy: later changes to the caller's struct don't show here, but anything it might
  // point to would be shared.
  std::memcpy(surface_, surface, sizeof(_OV3_SURFACE));
  return 1;
}
_OV3_SURFACE* COv3Surface::Data() { return surface_; }

namespace {
int display(const _OV3_SURFACE* s, const float* linear, float out[3]) {
  // The getters pass a null linear pointer when there is no surface, so this test must come before
  // the conversion; on 0 the caller's array is left unwritten.
  if (!s || !out) return 0;
  RGB_to_CC(linear, out);
  return 1;
}
}  // namespace

int COv3Surface::DiffuseReflectionColor(float rgb[3]) {
  return display(surface_, surface_ ? surface_->DiffuseReflectionColor : nullptr, rgb);
}
int COv3Surface::SpecularReflectionColor(float rgb[3]) {
  return display(surface_, surface_ ? surface_->SpecularReflectionColor : nullptr, rgb);
}
int COv3Surface::DiffuseTransmissionColor(float rgb[3]) {
  return display(surface_, surface_ ? surface_->DiffuseTransmissionColor : nullptr, rgb);
}
int COv3Surface::SpecularTransmissionColor(float rgb[3]) {
  return display(surface_, surface_ ? surface_->SpecularTransmissionColor : nullptr, rgb);
}
int COv3Surface::HighlightColor(float rgb[3]) {
  return display(surface_, surface_ ? surface_->HighlightColor : nullptr, rgb);
}
float COv3Surface::DiffuseReflectance() { return surface_ ? surface_->DiffuseReflectance : 0.0f; }
float COv3Surface::SpecularReflectance() { return surface_ ? surface_->SpecularReflectance : 0.0f; }
float COv3Surface::DiffuseTransmission() { return surface_ ? surface_->DiffuseTransmission : 0.0f; }
float COv3Surface::SpecularTransmission() { return surface_ ? surface_->SpecularTransmission : 0.0f; }
float COv3Surface::HighlightExponent() { return surface_ ? surface_->HighlightExponent : 0.0f; }
float COv3Surface::Highlight() { return surface_ ? surface_->Highlight : 0.0f; }
