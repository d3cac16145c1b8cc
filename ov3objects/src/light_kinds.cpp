// The nine light kinds: each fixes the core's geometry and distribution, sets the emitter up, keeps
// its area and corners in step with its sizes and opens the core's sheet of its kind.
#include "core_pending.h"
#include "light_record.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3objects/document.h"
#include "ov3objects/light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Both constants are cut to ten decimals and agree with each other: 4 x 3.1415926535 =
// 12.566370614. The parallel light's limits use the same digits, so change them together or angles
// and areas will disagree in the last places.
constexpr double kPi = 3.1415926535;
constexpr double kFourPi = 12.566370614;

// The record comes in untyped and is cast without a check, so the caller must pass a live
// _OV3_LIGHT. Both codes are written together, because a kind is identified by the pair.
void set_codes(void* record, int geometry, int distribution) {
  auto* l = static_cast<_OV3_LIGHT*>(record);
  l->Type = geometry;
  l->Distribution = distribution;
}

// Gives null when there is no document, when the document has no data, or when its data has no sun
// and sky, so callers need a single test before using the result.
_OV3_SUNSKY* sunsky_of(COv3Doc* doc) { return doc && doc->Data() ? doc->Data()->sunsky : nullptr; }

}  // namespace

// ---- Point ----------------------------------------------------------------------------------------------
COv3PointLight::COv3PointLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  // The base constructor has already run, so light_ can be written here. The codes are set before
  // the record goes to lt_spherical_create. The SetArea call that follows resolves to this class's
  // version, since virtual calls made in a constructor do not reach further derived classes.
  set_codes(light_, OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_ISOTROPIC);
  lt_spherical_create(light_);
  SetArea();
}
int COv3PointLight::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  // The codes are written again after the base has read the record, so the object's class decides
  // its kind whatever the data held. This also happens when the count is 0.
  set_codes(light_, OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_ISOTROPIC);
  return count;
}
int COv3PointLight::SetRadius(double radius) {
  COv3Light::SetRadius(radius);
  SetArea();
  return 1;
}
// A zero result from the sheet leaves the derived values as they were. Otherwise the sheet may
// have changed the record directly, bypassing the setters, so colour intensity and area are
// refreshed here.
int COv3PointLight::Edit(HWND parent) {
  const int result = RunSheet("ov_point_light", parent, true);
  if (result) {
    ov_get_color_intensity(light_);
    SetArea();
  }
  return result;
}
// Attaching recomputes the area from the current radius; the document passed in is not used.
int COv3PointLight::Attach(COv3Doc*) { return SetArea(); }
int COv3PointLight::SetArea() {
  // Surface of a sphere, 4 x pi x r squared: a radius of 0.5 gives 12.566 x 0.25, about 3.14.
  light_->Area = kFourPi * light_->Radius * light_->Radius;
  return 1;
}
// Lamp types outside 1 to 6 have no efficacy, so the method returns 0 before touching the record.
// For the others, the step for this distribution runs first and the base class finishes from the
// updated record.
int COv3PointLight::GetBrightness() {
  if (!ov3_lamp_type_ok(light_->LampType)) return 0;
  ov_get_isotropic_brightness(light_);
  return COv3Light::GetBrightness();
}

// ---- Spot -----------------------------------------------------------------------------------------------
COv3SpotLight::COv3SpotLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_DISK, OV3_DISTRIBUTION_SPOT);
  lt_disk_create(light_);
  SetArea();
}
int COv3SpotLight::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  set_codes(light_, OV3_LIGHT_DISK, OV3_DISTRIBUTION_SPOT);
  return count;
}
// The axes are derived from location and target, so moving the light turns it to keep facing the
// same target. The base call must come first, or the axes would be built from the old position.
int COv3SpotLight::SetLocation(const double point[3]) {
  COv3Light::SetLocation(point);
  SetAxesFromLocationAndTarget();
  return 1;
}
int COv3SpotLight::Location(double point[3]) { return COv3Light::Location(point); }
int COv3SpotLight::SetRadius(double radius) {
  COv3Light::SetRadius(radius);
  SetArea();
  return 1;
}
// Besides colour and area, a confirmed sheet also needs the spot brightness and the axes worked
// out again, since both depend on values held in the record.
int COv3SpotLight::Edit(HWND parent) {
  const int result = RunSheet("ov_spot_light", parent, true);
  if (result) {
    ov_get_spot_brightness(light_);
    ov_get_color_intensity(light_);
    SetAxesFromLocationAndTarget();
    SetArea();
  }
  return result;
}
int COv3SpotLight::SetBeamAngle(float radians) { return COv3Light::SetBeamAngle(radians); }
float COv3SpotLight::BeamAngle() { return COv3Light::BeamAngle(); }
int COv3SpotLight::BeamAngle(float& radians) { return COv3Light::BeamAngle(radians); }
int COv3SpotLight::SetFieldAngle(float radians) { return COv3Light::SetFieldAngle(radians); }
float COv3SpotLight::FieldAngle() { return COv3Light::FieldAngle(); }
int COv3SpotLight::FieldAngle(float& radians) { return COv3Light::FieldAngle(radians); }
int COv3SpotLight::Attach(COv3Doc*) { return SetArea(); }
int COv3SpotLight::SetArea() {
  // One face of a disk, pi x r squared: a radius of 2 gives about 12.57.
  light_->Area = kPi * light_->Radius * light_->Radius;
  return 1;
}
int COv3SpotLight::GetBrightness() {
  if (!ov3_lamp_type_ok(light_->LampType)) return 0;
  ov_get_spot_brightness(light_);
  return COv3Light::GetBrightness();
}

// ---- Linear ---------------------------------------------------------------------------------------------
COv3LinearLight::COv3LinearLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_CYLINDRICAL, OV3_DISTRIBUTION_ISOTROPIC);
  // The sizes are written before lt_cylindrical_create receives the record and before SetArea
  // reads them, so both see this kind's own dimensions.
  light_->Length = 1.2;
  light_->Width = 0.6;
  light_->Radius = 0.0127;
  lt_cylindrical_create(light_);
  SetArea();
}
int COv3LinearLight::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  set_codes(light_, OV3_LIGHT_CYLINDRICAL, OV3_DISTRIBUTION_ISOTROPIC);
  return count;
}
int COv3LinearLight::SetRadius(double radius) {
  // Larger radii are cut to the limit without an error, and the return value is still 1. A caller
  // that needs the radius actually stored must read it back. SetLength treats its own limit the
  // same way.
  COv3Light::SetRadius(std::min(radius, ToModel(0.75)));
  SetArea();
  return 1;
}
int COv3LinearLight::SetLength(double length) {
  COv3Light::SetLength(std::min(length, ToModel(2.0)));
  SetArea();
  return 1;
}
int COv3LinearLight::Edit(HWND parent) {
  const int result = RunSheet("ov_linear_light", parent, true);
  if (result) {
    ov_get_color_intensity(light_);
    SetArea();
  }
  return result;
}
int COv3LinearLight::Attach(COv3Doc*) { return SetArea(); }
int COv3LinearLight::SetArea() {
  light_->Area = kPi * light_->Radius * light_->Radius * light_->Length;
  return 1;
}
int COv3LinearLight::GetBrightness() {
  if (!ov3_lamp_type_ok(light_->LampType)) return 0;
  ov_get_isotropic_brightness(light_);
  return COv3Light::GetBrightness();
}

// ---- Cylindrical ----------------------------------------------------------------------------------------
COv3CylindricalLight::COv3CylindricalLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  // These are the same codes as the linear light's, so Type and Distribution cannot tell the two
  // kinds apart. They differ in behaviour: this one puts no upper limit on radius or length and
  // takes its brightness from the diffuse function instead of the isotropic one.
  set_codes(light_, OV3_LIGHT_CYLINDRICAL, OV3_DISTRIBUTION_ISOTROPIC);
  light_->Length = 1.2;
  light_->Width = 0.6;
  lt_cylindrical_create(light_);
}
int COv3CylindricalLight::SetRadius(double radius) {
  COv3Light::SetRadius(radius);
  SetArea();
  return 1;
}
int COv3CylindricalLight::SetLength(double length) {
  COv3Light::SetLength(length);
  SetArea();
  return 1;
}
int COv3CylindricalLight::Edit(HWND parent) {
  const int result = RunSheet("ov_linear_light", parent, true);
  if (result) {
    ov_get_color_intensity(light_);
    SetArea();
  }
  return result;
}
int COv3CylindricalLight::Attach(COv3Doc*) { return SetArea(); }
int COv3CylindricalLight::SetArea() {
  light_->Area = 2.0 * light_->Length * light_->Radius * light_->Radius;
  return 1;
}
int COv3CylindricalLight::GetBrightness() {
  if (!ov3_lamp_type_ok(light_->LampType)) return 0;
  ov_get_diffuse_brightness(light_);
  return COv3Light::GetBrightness();
}

// ---- Rectangular ----------------------------------------------------------------------------------------
COv3RectangularLight::COv3RectangularLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_AREA, OV3_DISTRIBUTION_DIFFUSE);
  // Length and width must be set before the corners and the area are derived from them. The
  // starting area is 1.2 x 0.6 = 0.72.
  light_->Length = 1.2;
  light_->Width = 0.6;
  lt_area_create(light_);
  SetVerticesFromAxes();
  SetArea();
}
int COv3RectangularLight::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  set_codes(light_, OV3_LIGHT_AREA, OV3_DISTRIBUTION_DIFFUSE);
  return count;
}
// Corners and area both depend on the length, so both are rebuilt after the base stores it.
// Changing a length of 1.2 to 2.0 at width 0.6 moves the corners and takes the area from 0.72 to
// 1.2.
int COv3RectangularLight::SetLength(double length) {
  COv3Light::SetLength(length);
  SetVerticesFromAxes();
  SetArea();
  return 1;
}
int COv3RectangularLight::SetWidth(double width) {
  COv3Light::SetWidth(width);
  SetVerticesFromAxes();
  SetArea();
  return 1;
}
int COv3RectangularLight::Edit(HWND parent) {
  const int result = RunSheet("ov_rectangular_light", parent, true);
  if (result) {
    ov_get_color_intensity(light_);
    SetVerticesFromAxes();
    SetArea();
  }
  return result;
}
// The corners are rebuilt as well as the area, so an attached light matches its current sizes and
// axes even if the record was changed without the setters.
int COv3RectangularLight::Attach(COv3Doc*) {
  SetVerticesFromAxes();
  return SetArea();
}
int COv3RectangularLight::SetArea() {
  light_->Area = light_->Length * light_->Width;
  return 1;
}
int COv3RectangularLight::GetBrightness() {
  if (!ov3_lamp_type_ok(light_->LampType)) return 0;
  ov_get_diffuse_brightness(light_);
  return COv3Light::GetBrightness();
}
int COv3RectangularLight::SetVerticesFromAxes() {
  SetCorners();
  return 1;
}

// ---- Goniometric ----------------------------------------------------------------------------------------
COv3GoniometricLight::COv3GoniometricLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_SPHERICAL, OV3_DISTRIBUTION_GONIOMETRIC);
  lt_spherical_create(light_);
  SetVerticesFromAxes();
  SetArea();
}
int COv3GoniometricLight::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  // Type is deliberately left as read. This kind can take several geometries through SetGeometry,
  // and writing a fixed one here would lose the stored choice.
  light_->Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
  return count;
}
int COv3GoniometricLight::SetRadius(double radius) {
  COv3Light::SetRadius(radius);
  SetVerticesFromAxes();
  SetArea();
  return 1;
}
int COv3GoniometricLight::SetLength(double length) {
  COv3Light::SetLength(length);
  SetVerticesFromAxes();
  SetArea();
  return 1;
}
int COv3GoniometricLight::SetWidth(double width) {
  COv3Light::SetWidth(width);
  SetVerticesFromAxes();
  SetArea();
  return 1;
}
int COv3GoniometricLight::Edit(HWND parent) {
  const int result = RunSheet("ov_goniometric_light", parent, true);
  if (result) {
    ov_get_color_intensity(light_);
    SetVerticesFromAxes();
    SetArea();
  }
  return result;
}
int COv3GoniometricLight::Attach(COv3Doc*) {
  SetVerticesFromAxes();
  return SetArea();
}
// The formula follows the current Type, so the same sizes give different areas. With length 2,
// width 1 and radius 1, an area geometry gives 2, a disk about 3.14, and the default sphere about
// 12.57. Any geometry without a case of its own is treated as a sphere.
int COv3GoniometricLight::SetArea() {
  const _OV3_LIGHT& l = *light_;
  switch (l.Type) {
    case OV3_LIGHT_AREA: light_->Area = l.Length * l.Width; break;
    case OV3_LIGHT_CYLINDRICAL: light_->Area = kPi * l.Radius * l.Radius * l.Length; break;
    case OV3_LIGHT_DISK: light_->Area = kPi * l.Radius * l.Radius; break;
    default: light_->Area = kFourPi * l.Radius * l.Radius; break;
  }
  return 1;
}
int COv3GoniometricLight::GetBrightness() {
  if (!ov3_lamp_type_ok(light_->LampType)) return 0;
  ov_get_goniometric_brightness(light_);
  return COv3Light::GetBrightness();
}
int COv3GoniometricLight::LoadPhotometryFile(const WCHAR* path, int useFileOutput) {
  // The file's output reaches watts through the lamp table: without a lamp type there is no
  // conversion, and nothing is changed.
  if (useFileOutput && !ov3_lamp_type_ok(light_->LampType)) return 0;
  // The file is read into a separate block, and the light's current distribution is replaced after
  // the read succeeds. A missing path or an unreadable file frees the new block and leaves the
  // light as it was.
  _OV3_GONIOMETRY* read = ov_new_goniometry();
  if (!read) return 0;
  if (!path || !ov_read_ies_file(path, read)) {
    ov_free_goniometry(read);
    return 0;
  }
  // From here the light owns the new block, and the old one is released first so that it does not
  // leak.
  ov_free_goniometry(light_->Goniometry);
  light_->Goniometry = read;
  // Clearing the whole name first leaves zeros after the copied characters, so a shorter path
  // keeps no tail of the previous one. Paths longer than 259 characters are cut.
  std::memset(light_->GoniometryName, 0, sizeof(light_->GoniometryName));
  for (int i = 0; i < 259 && path[i]; ++i) light_->GoniometryName[i] = path[i];
  if (useFileOutput) {
    light_->Flux = read->lumens;
    light_->Intensity = read->max_candela;
    // Watts are lumens divided by lumens per watt: 1600 lumens at an efficacy of 80 would give 20
    // watts. The lamp type check at the top guarantees that an efficacy exists here.
    light_->Elec = light_->Flux / ov3_lamp_efficacy(light_->LampType);
  }
  return 1;
}
int COv3GoniometricLight::PhotometryFile(WCHAR* path) {
  // The whole name array is copied whatever the length of the text, so the caller's buffer must be
  // at least as large as GoniometryName.
  std::memcpy(path, light_->GoniometryName, sizeof(light_->GoniometryName));
  return 1;
}
int COv3GoniometricLight::SetGeometry(int geometry) {
  light_->Type = geometry;
  return 1;
}
int COv3GoniometricLight::Geometry() { return light_->Type; }
int COv3GoniometricLight::SetVerticesFromAxes() {
  SetCorners();
  return 1;
}

// ---- Parallel -------------------------------------------------------------------------------------------
COv3ParallelLight::COv3ParallelLight(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_PARALLEL, OV3_DISTRIBUTION_DEFAULT);
  // The starting angles are three quarters and one quarter of pi, that is 135 degrees of azimuth
  // and 45 of altitude.
  light_->Azimuth = 2.356194490125;
  light_->Altitude = 0.785398163375;
  lt_parallel_create(light_);
}
int COv3ParallelLight::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  set_codes(light_, OV3_LIGHT_PARALLEL, OV3_DISTRIBUTION_DEFAULT);
  return count;
}
// Its strength is the direct normal illuminance through the output; lumens, candelas and watts do
// not apply.
int COv3ParallelLight::SetOutputInLumens(float) { return 1; }
// The value is dropped and success is still reported, so code that handles lights of mixed kinds
// can call this without a special case.
int COv3ParallelLight::SetOutputInMaxCandelas(float) { return 1; }
int COv3ParallelLight::SetOutputInWatts(float, int) { return 1; }
int COv3ParallelLight::SetOutputForSimpleRaytracing(float output) {
  light_->SimpleIntensity = output;
  return 1;
}
float COv3ParallelLight::OutputForSimpleRaytracing() { return light_->SimpleIntensity; }
int COv3ParallelLight::SetOutput(float output) {
  light_->Rheostat = output;
  return 1;
}
float COv3ParallelLight::Output() { return light_->Rheostat; }
int COv3ParallelLight::SetDirectNormalIlluminance(float lux) { return COv3Light::SetDirectNormalIlluminance(lux); }
float COv3ParallelLight::DirectNormalIlluminance() { return COv3Light::DirectNormalIlluminance(); }
int COv3ParallelLight::Edit(HWND parent) {
  const int result = RunSheet("ov_distant_light", parent, true);
  if (result) {
    ov_get_color_intensity(light_);
    // AxisZ is derived from azimuth and altitude. The sheet can change the angles without going
    // through the setters, so the vector is rebuilt here.
    ov_sun_angles_to_vector(light_->Azimuth, light_->Altitude, 0.0, light_->AxisZ);
  }
  return result;
}
// A parallel light keeps no area or corners in step here, so attaching has nothing to recompute.
int COv3ParallelLight::Attach(COv3Doc*) { return 1; }
int COv3ParallelLight::SetAzimuth(double radians) {
  // Out-of-range angles are clamped, not wrapped: 4.0 becomes 3.1415926535 rather than the
  // equivalent -2.28. The direction is then rebuilt from the stored value, so vector and angle
  // agree.
  light_->Azimuth = std::clamp(radians, -3.1415926535, 3.1415926535);
  ov_sun_angles_to_vector(light_->Azimuth, light_->Altitude, 0.0, light_->AxisZ);
  return 1;
}
double COv3ParallelLight::Azimuth() { return light_->Azimuth; }
int COv3ParallelLight::SetAltitude(double radians) {
  // Altitude is limited to a quarter turn either way, from straight down to straight up.
  light_->Altitude = std::clamp(radians, -1.57079632675, 1.57079632675);
  ov_sun_angles_to_vector(light_->Azimuth, light_->Altitude, 0.0, light_->AxisZ);
  return 1;
}
double COv3ParallelLight::Altitude() { return light_->Altitude; }
int COv3ParallelLight::SetShadowSoftness(float softness) {
  light_->ShadowSoftness = softness;
  return 1;
}
float COv3ParallelLight::ShadowSoftness() { return light_->ShadowSoftness; }

// ---- Daylight source ------------------------------------------------------------------------------------
COv3DaylightSource::COv3DaylightSource(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_PORTAL, OV3_DISTRIBUTION_DEFAULT);
  light_->NumSides = 4;
  // Sun and sky are set up before SetVertices, which reads the sun direction to build the edge
  // planes.
  if (doc_ && doc_->Data()) ov_set_sun_and_sky(doc_->Data());
  SetVertices();
  SetArea();
  if (_OV3_SUNSKY* sky = sunsky_of(doc_)) lt_daylight_create(light_, sky);
}
int COv3DaylightSource::Read(const void* data, int length) {
  const int count = COv3Light::Read(data, length);
  set_codes(light_, OV3_LIGHT_PORTAL, OV3_DISTRIBUTION_DEFAULT);
  return count;
}
// Uses the document passed in, not doc_, for the sun and sky. Success is reported as 1, so unlike
// the two-argument Read the result is not a byte count.
int COv3DaylightSource::Read(const void* data, int length, COv3Doc* doc) {
  // A record that cannot be read is not set up as if it had been.
  if (!Read(data, length)) return 0;
  if (doc && doc->Data()) ov_set_sun_and_sky(doc->Data());
  if (_OV3_SUNSKY* sky = sunsky_of(doc)) lt_daylight_create(light_, sky);
  return 1;
}
int COv3DaylightSource::Edit(HWND parent) {
  const int result = RunSheet("ov_window_light", parent, true);
  if (result) {
    SetVertices();
    SetArea();
  }
  return result;
}
int COv3DaylightSource::Attach(COv3Doc*) {
  SetVertices();
  return SetArea();
}
// Works from the light's own doc_ and ignores the argument. The area is refreshed before the
// daylight update receives the record; without a sun and sky the update is skipped and the call
// still succeeds.
int COv3DaylightSource::PreProcess(COv3Doc*) {
  SetArea();
  if (_OV3_SUNSKY* sky = sunsky_of(doc_)) ov_lt_daylight_update(light_, sky);
  return 1;
}
int COv3DaylightSource::SetArea() {
  light_->Area = light_->Length * light_->Width;
  return 1;
}
int COv3DaylightSource::SetObstructed(float obstruction) {
  light_->Obstructed = obstruction;
  return 1;
}
float COv3DaylightSource::Obstructed() { return light_->Obstructed; }
// For each side of the opening, stores the plane that contains that edge and the sun direction.
// Call it again whenever the corners or the sun change, since the planes are not refreshed by
// themselves.
int COv3DaylightSource::SetVertices() {
  SetCorners();
  _OV3_SUNSKY* sky = sunsky_of(doc_);
  const double none[3] = {0, 0, 0};
  // Without a sun and sky a zero direction stands in, which makes the normals and offsets below
  // come out as zero.
  const double* s = sky ? sky->sun_direction : none;
  const double* v[4] = {light_->V0, light_->V1, light_->V2, light_->V3};
  for (int i = 0; i < 4; ++i) {
    const double* a = v[i];
    // The remainder closes the outline: side 3 runs from V3 back to V0.
    const double* b = v[(i + 1) % 4];
    const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double* n = light_->EdgeNormals[i];
    // The normal is the cross product of sun direction and edge. A sun along (0, 0, 1) and an edge
    // along (1, 0, 0) give (0, 1, 0).
    n[0] = s[1] * e[2] - s[2] * e[1];
    n[1] = s[2] * e[0] - s[0] * e[2];
    n[2] = s[0] * e[1] - s[1] * e[0];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The product is zero when there is no sun, when the edge has no length or when it runs
    // parallel to the sun. Dividing then would fill the normal with NaN, so it stays zero.
    if (length != 0.0)
      for (int k = 0; k < 3; ++k) n[k] /= length;
    // A point p lies on the plane when its dot product with the normal equals this offset. With
    // normal (0, 1, 0) and corner (0, 2, 0) the offset is 2.
    light_->EdgeOffsets[i] = n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
  }
  return 1;
}

// ---- Luminaire ------------------------------------------------------------------------------------------
COv3Luminaire::COv3Luminaire(COv3Doc* doc, int autoDelete) : COv3Light(doc, autoDelete) {
  set_codes(light_, OV3_LIGHT_FOLDER, OV3_DISTRIBUTION_DEFAULT);
  // Intensity and the colour components all start from the flux the base constructor left in the
  // record.
  light_->Intensity = light_->Flux;
  for (float& c : light_->ColorIntensity) c = light_->Flux;
}
int COv3Luminaire::Edit(HWND parent) { return RunSheet("ov_luminaire", parent, false); }
// A luminaire is a folder for other lights, so it computes no brightness of its own and reports
// success.
int COv3Luminaire::GetBrightness() { return 1; }
// Puts the member at the head of the chain, so adding A, B and C gives the order C, B, A. The
// member must not be null, and it should not already be in a chain, because its next link is
// overwritten.
int COv3Luminaire::AddLight(COv3Light* member) {
  member->SetNext(members_);
  members_ = member;
  return 1;
}
