#pragma once
// Lights: one toolkit object over one core light record. The base turns model units into core units,
// keeps lumens, candelas and watts consistent, builds the light's frame from location and target and
// writes its record as parameter text; the nine kinds fix the core's geometry and distribution, set
// up the emitter and keep areas and corner vertices in step with the sizes.
#include "ov3objects/base.h"

class COv3Doc;
class COv3WriteBuffer;
struct _OV3_LIGHT;
struct _OV3_LUMINAIRE;

// Light kind codes of COv3Light::Type.
#define OV3_KIND_UNKNOWN 0
#define OV3_KIND_POINT 1
#define OV3_KIND_SPOT 2
#define OV3_KIND_RECTANGULAR 3
#define OV3_KIND_LINEAR 4
#define OV3_KIND_PARALLEL 5
#define OV3_KIND_GONIOMETRIC 6
#define OV3_KIND_DAYLIGHT 7
#define OV3_KIND_LUMINAIRE 999

class OV3OBJ_API COv3Light : public COv3Base {
 public:
  COv3Light(COv3Doc* doc, int autoDelete);
  ~COv3Light() override;

  // Appends the record at the buffer's offset: the bytes written, 0 without a record, -1 when the
  // buffer cannot grow.
  virtual int Write(COv3WriteBuffer* buffer);
  // Reads one record of length bytes: the bytes it took, 0 when the text or its distribution block
  // is damaged or cut short.
  virtual int Read(const void* data, int length);
  virtual int SetLocation(const double point[3]);
  virtual int Location(double point[3]);
  virtual int SetXAxis(const double axis[3]);
  virtual int XAxis(double axis[3]);
  virtual int SetYAxis(const double axis[3]);
  virtual int YAxis(double axis[3]);
  virtual int SetZAxis(const double axis[3]);
  virtual int ZAxis(double axis[3]);
  virtual int SetTarget(const double point[3]);
  virtual int Target(double point[3]);
  virtual int SetRadius(double radius);
  virtual double Radius();
  virtual int SetLength(double length);
  virtual double Length();
  virtual int SetWidth(double width);
  virtual double Width();
  virtual int SetOutputForSimpleRaytracing(float output);
  virtual float OutputForSimpleRaytracing();
  virtual int SetOutputInLumens(float lumens);
  virtual float OutputInLumens();
  virtual int SetOutputInMaxCandelas(float candelas);
  virtual float OutputInMaxCandelas();
  // Conversions through watts take lamp types 1 to 6 only; any other is refused (0) and the record
  // stays as it was.
  virtual int SetOutputInWatts(float watts, int lampType);
  virtual float OutputInWatts(int lampType);
  virtual int SetDimmer(float dimmer);
  virtual float Dimmer();
  virtual int SetLampColor(float kelvin);
  virtual float LampColor();
  // Display colours in and out; the record keeps the linear one.
  virtual int SetColorFilter(const float rgb[3]);
  virtual int ColorFilter(float rgb[3]);
  virtual int FinalColor(float rgb[3]);
  virtual int SetVisibility(int visible);
  virtual int Visibility();
  virtual int SetLuminance(float luminance);
  virtual float Luminance();
  virtual int SetNoHighlight(int on);
  virtual int NoHighlight();
  virtual int SetFalloffExponent(float exponent);
  virtual float FalloffExponent();
  virtual int SetShadowDarkness(float darkness);
  virtual float ShadowDarkness();
  virtual int SetShadowSamples(int samples);
  virtual int ShadowSamples();
  virtual int SetShadowJitter(float jitter);
  virtual float ShadowJitter();
  virtual int SetName(const WCHAR* name);
  // Copies the whole name (256 characters) out.
  virtual int Name(WCHAR* name);
  virtual int SetOn(int on);
  virtual int On();
  virtual int AutoDelete();
  // Opens the core's property sheet of the kind: non-zero after OK, 0 after Cancel.
  virtual int Edit(HWND parent);
  virtual int Reset();
  virtual int ID();
  virtual int SetID(int id);
  virtual int Type();
  virtual int SetBeamAngle(float radians);
  virtual float BeamAngle();
  virtual int BeamAngle(float& radians);
  virtual int SetFieldAngle(float radians);
  virtual float FieldAngle();
  virtual int FieldAngle(float& radians);
  virtual int SetDirectNormalIlluminance(float lux);
  virtual float DirectNormalIlluminance();
  virtual int SetOutput(float output);
  virtual float Output();
  virtual int SetAxesFromLocationAndTarget();
  virtual int SetTargetFromAxis();
  virtual int Init();
  virtual int Attach(COv3Doc* doc);
  virtual int PreProcess(COv3Doc* doc);
  virtual int SetArea();
  virtual int GetBrightness();
  virtual int GetMaxCandelasFromFlux();
  virtual int GetFluxFromMaxCandelas();
  virtual COv3Light* Next();
  virtual int SetNext(COv3Light* next);

  void* Data() { return light_; }

 protected:
  // The record's sizes scale with the document: model x scale in, core x 1 / scale out.
  double ToCore(double model) const;
  double ToModel(double core) const;
  // Edit's frame: the sheet sees location and target in model units; a copy restores a Cancel.
  int RunSheet(const char* sheet, HWND parent, bool restoreOnCancel);
  // Corner vertices from the sizes and axes (rectangles, goniometric lights and daylight portals).
  void SetCorners();

  _OV3_LIGHT* light_ = nullptr;
  COv3Doc* doc_ = nullptr;
  COv3Light* next_ = nullptr;
  int auto_delete_ = 0;
};

class OV3OBJ_API COv3PointLight : public COv3Light {
 public:
  COv3PointLight(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  int SetRadius(double radius) override;
  int Edit(HWND parent) override;
  int Attach(COv3Doc* doc) override;
  int SetArea() override;
  int GetBrightness() override;
};

class OV3OBJ_API COv3SpotLight : public COv3Light {
 public:
  COv3SpotLight(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  int SetLocation(const double point[3]) override;
  int Location(double point[3]) override;
  int SetRadius(double radius) override;
  int Edit(HWND parent) override;
  int SetBeamAngle(float radians) override;
  float BeamAngle() override;
  int BeamAngle(float& radians) override;
  int SetFieldAngle(float radians) override;
  float FieldAngle() override;
  int FieldAngle(float& radians) override;
  int Attach(COv3Doc* doc) override;
  int SetArea() override;
  int GetBrightness() override;
};

class OV3OBJ_API COv3LinearLight : public COv3Light {
 public:
  COv3LinearLight(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  // Kept to a core radius of at most 0.75 and a core length of at most 2.0.
  int SetRadius(double radius) override;
  int SetLength(double length) override;
  int Edit(HWND parent) override;
  int Attach(COv3Doc* doc) override;
  int SetArea() override;
  int GetBrightness() override;
};

// Answers kind 4 like a linear light, and is written and read as one.
class OV3OBJ_API COv3CylindricalLight : public COv3Light {
 public:
  COv3CylindricalLight(COv3Doc* doc, int autoDelete);
  int SetRadius(double radius) override;
  int SetLength(double length) override;
  int Edit(HWND parent) override;
  int Attach(COv3Doc* doc) override;
  int SetArea() override;
  int GetBrightness() override;
};

class OV3OBJ_API COv3RectangularLight : public COv3Light {
 public:
  COv3RectangularLight(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  int SetLength(double length) override;
  int SetWidth(double width) override;
  int Edit(HWND parent) override;
  int Attach(COv3Doc* doc) override;
  int SetArea() override;
  int GetBrightness() override;
  virtual int SetVerticesFromAxes();
};

class OV3OBJ_API COv3GoniometricLight : public COv3Light {
 public:
  COv3GoniometricLight(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  int SetRadius(double radius) override;
  int SetLength(double length) override;
  int SetWidth(double width) override;
  int Edit(HWND parent) override;
  int Attach(COv3Doc* doc) override;
  int SetArea() override;
  int GetBrightness() override;
  // Reads a photometric data file: 0 with the earlier distribution and name kept when it cannot.
  // With useFileOutput the file's lumens and candelas become the light's (refused, 0, for a lamp
  // type outside 1 to 6).
  virtual int LoadPhotometryFile(const WCHAR* path, int useFileOutput);
  virtual int PhotometryFile(WCHAR* path);
  virtual int SetGeometry(int geometry);
  virtual int Geometry();
  virtual int SetVerticesFromAxes();
};

class OV3OBJ_API COv3ParallelLight : public COv3Light {
 public:
  COv3ParallelLight(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  int SetOutputForSimpleRaytracing(float output) override;
  float OutputForSimpleRaytracing() override;
  int SetOutputInLumens(float lumens) override;
  int SetOutputInMaxCandelas(float candelas) override;
  int SetOutputInWatts(float watts, int lampType) override;
  int Edit(HWND parent) override;
  int SetDirectNormalIlluminance(float lux) override;
  float DirectNormalIlluminance() override;
  int SetOutput(float output) override;
  float Output() override;
  int Attach(COv3Doc* doc) override;
  // Radians, clamped to -pi..pi and -pi/2..pi/2; each sets the direction of travel.
  virtual int SetAzimuth(double radians);
  virtual double Azimuth();
  virtual int SetAltitude(double radians);
  virtual double Altitude();
  virtual int SetShadowSoftness(float softness);
  virtual float ShadowSoftness();
};

// A window through which the document's sun and sky enter.
class OV3OBJ_API COv3DaylightSource : public COv3Light {
 public:
  COv3DaylightSource(COv3Doc* doc, int autoDelete);
  int Read(const void* data, int length) override;
  int Edit(HWND parent) override;
  int Attach(COv3Doc* doc) override;
  int PreProcess(COv3Doc* doc) override;
  int SetArea() override;
  virtual int SetObstructed(float obstruction);
  virtual float Obstructed();
  // Reads the record and sets the portal up from the document's sun and sky: 1, or 0 when the
  // record cannot be read.
  virtual int Read(const void* data, int length, COv3Doc* doc);
  // Corner vertices and the edge planes that contain the sun's direction.
  virtual int SetVertices();
};

// A fixture grouping member lights. Members stay their creator's: the luminaire never frees them.
class OV3OBJ_API COv3Luminaire : public COv3Light {
 public:
  COv3Luminaire(COv3Doc* doc, int autoDelete);
  int Edit(HWND parent) override;
  int GetBrightness() override;
  // Members are kept newest first.
  virtual int AddLight(COv3Light* member);
  COv3Light* Members() { return members_; }

 private:
  COv3Light* members_ = nullptr;
};

// One luminaire definition of a lighting library (.llib): model and image files, the material that
// dresses the fixture, its scale and placement flags.
class OV3OBJ_API COv3LuminaireDef : public COv3Base {
 public:
  COv3LuminaireDef();
  ~COv3LuminaireDef() override;
  // The core's luminaire-definition editor; without allowSave the library is not saved from it.
  virtual int Edit(HWND parent, int allowSave);
  // Replaces the record with the library's definition: 1, or 0 with the old record kept.
  virtual int Load();
  virtual int Load(const WCHAR* name, const WCHAR* library);
  // Saves under the name into the library; stamp (may be null) dates the records written.
  virtual int Save(FILETIME* stamp);
  virtual int Save(const WCHAR* name, const WCHAR* library, FILETIME* stamp);
  virtual int Name(WCHAR* name);
  virtual int SetName(const WCHAR* name);
  virtual int Library(WCHAR* library);
  virtual int SetLibrary(const WCHAR* library);
  virtual int Model(WCHAR* model);
  virtual int SetModel(const WCHAR* model);
  virtual int Image(WCHAR* image);
  virtual int SetImage(const WCHAR* image);
  virtual float LuminaireScale();
  // Only scales above 1e-10 are taken (1); others answer 0 and keep the old one.
  virtual int SetLuminaireScale(float scale);
  virtual int Material(WCHAR* material);
  virtual int SetMaterial(const WCHAR* material);
  virtual int MaterialLibrary(WCHAR* library);
  virtual int SetMaterialLibrary(const WCHAR* library);
  // 2 when aimed on insertion, else 0.
  virtual int LuminaireAimedOnInsertion();
  // 1 when upside down, else 0.
  virtual int LuminaireUpsideDown();
  virtual int Reserved();
  virtual void* Data();

 private:
  _OV3_LUMINAIRE* record_ = nullptr;
  [[maybe_unused]] WCHAR text_[512] = {};  // kept for the editor; nothing here uses it
  WCHAR library_[512] = {};
  WCHAR name_[512] = {};
};
