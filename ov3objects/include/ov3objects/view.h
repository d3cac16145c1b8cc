#pragma once
// A view: one camera of a document with its own core view record, its ray-trace and tone settings and
// its rendered image. It prepares the record from the camera, starts, follows and stops the core's
// ray trace, re-tones and reads the image, draws it into bitmaps and windows and keeps it in image
// files and in the luminance image file (".ovi").
#include "ov3objects/base.h"

class COv3Doc;
class COv3DibSection;
struct _OV3_RENDER_VIEW;
struct _OV3_RAYTRACE_ARGS;
struct _OV3_PIXEL_CACHE;

typedef int (*OV3_RAYTRACE_PROGRESS)(int stage, float fraction, void* user);

// Ray counters of the last trace (the view record's seven, in their order) and the bytes held by the
// view's screen frustum.
struct _OV3_RT_STATS {
  int rays[7];
  int frustum_bytes;
};

// One plane of the chain a view clips its rendering with: a x + b y + c z + d = 0 in model units.
class OV3OBJ_API COv3ClippingPlane : public COv3Base {
 public:
  COv3ClippingPlane() = default;
  ~COv3ClippingPlane() override = default;
  virtual int SetPlaneEquation(const double e[4]);
  virtual int PlaneEquation(double out[4]);
  virtual int SetNext(COv3ClippingPlane* next);
  virtual COv3ClippingPlane* Next();

 private:
  COv3ClippingPlane* next_ = nullptr;
  double equation_[4] = {1.0, 0.0, 0.0, 0.0};
};

class OV3OBJ_API COv3View : public COv3Base {
 public:
  COv3View(COv3Doc* doc, const WCHAR* name);
  ~COv3View() override;

  // Camera and projection.
  virtual int SetEyePoint(const double p[3]);
  virtual int EyePoint(double out[3]);
  virtual int SetViewDirection(const double d[3]);
  virtual int ViewDirection(double out[3]);
  virtual int SetViewAcrossVector(const double a[3]);
  virtual int ViewAcrossVector(double out[3]);
  virtual int SetFOV(double fov);
  virtual double FOV();
  virtual int FOV(double& fov);
  virtual int SetRotation(double up[3]);
  virtual int SetRotation(double angle);
  virtual double Rotation();
  virtual int Rotation(double out[3]);
  virtual int Rotation(double& angle);
  virtual int SetWidth(double width);
  virtual double Width();
  virtual int Width(double& width);
  virtual int SetNearClippingPlane(double distance);
  virtual double NearClippingPlane();
  virtual double FarClippingPlane();
  virtual COv3ClippingPlane* ClippingPlanes();
  virtual int RemoveAllClippingPlanes();
  virtual int AddClippingPlane(COv3ClippingPlane* plane);
  virtual int SetComplexProjection(float kind, const float values[4]);
  virtual int ComplexProjection(float& kind, float values[4]);

  // Ray tracing.
  virtual int StartRaytracing(OV3_RAYTRACE_PROGRESS progress, void* user, int useRegion, double region[2][2]);
  virtual int StopRaytracing(int wait);
  virtual int DisplayRaytracingInWindow(HWND window);
  virtual int DisplayRaytracingInDibSection(COv3DibSection* dib, int progressLine);
  virtual int DisplayRaytracingInDibSection(HBITMAP bitmap, void* bits, int width, int height, int lineBytes,
                                            int bitsPerPixel, int progressLine);
  virtual int RaytraceImageExists();
  virtual int IsRaytracing();
  virtual int RaytraceStats(_OV3_RT_STATS* stats);
  virtual int SetRaytraceFlags(int flags);
  virtual int SetRaytraceFlagBits(int bits, int clear);
  virtual int RaytraceFlags();
  virtual int SetResolution(int width, int height);
  virtual int Resolution(int& width, int& height);
  virtual int SetProjection(int projection);
  virtual int Projection();
  virtual int SetQualityLevel(int level);
  virtual int QualityLevel();
  virtual int SetMaxReflectionBounces(int n);
  virtual int MaxReflectionBounces();
  virtual int SetMaxRefractionBounces(int n);
  virtual int MaxRefractionBounces();
  virtual int SetJitter(float jitter);
  virtual float Jitter();
  virtual int SetReflectionJitter(float jitter);
  virtual float ReflectionJitter();
  virtual int SetReflectionSamples(int samples);
  virtual int ReflectionSamples();
  virtual int SetRefractionJitter(float jitter);
  virtual float RefractionJitter();
  virtual int SetRefractionSamples(int samples);
  virtual int RefractionSamples();
  virtual int SetAntiAliasingSensitivity(float sensitivity);
  virtual float AntiAliasingSensitivity();
  virtual float DefaultAntiAliasingSensitivity(int quality);
  virtual int SetDaylightMode(int mode);
  virtual int DaylightMode();
  virtual int SetDepthOfField(int on);
  virtual int DepthOfField();
  virtual int SetFocalDistance(double distance);
  virtual double FocalDistance();
  virtual int SetFStop(float fStop);
  virtual float FStop();
  virtual int SetMaterialIdBuffer(int on);
  virtual int MaterialIdBuffer();
  virtual int SetDistanceBuffer(int on);
  virtual int DistanceBuffer();

  // Tone.
  virtual int SetToneOperator(int op);
  virtual int ToneOperator();
  virtual int SetBrightness(float brightness);
  virtual float Brightness();
  virtual int SetContrast(float contrast);
  virtual float Contrast();
  virtual int SetIndirect(float indirect);
  virtual float Indirect();
  virtual int SetBackground(float background);
  virtual float Background();
  virtual int SetToneOperatorLocked(int locked);
  virtual int ToneOperatorLocked();
  virtual int SetToneOperatorFlags(int flags);
  int ToneOperatorFlags() { return tone_flags_; }

  // Magnification and scrolling.
  virtual int SetMagnification(int m);
  virtual int Magnification();
  virtual int MagnifyImage(int m);
  virtual int SetOffset(float x, float y);
  virtual int Offset(float& x, float& y);
  virtual int ScrollLeft(float d);
  virtual int ScrollRight(float d);
  virtual int ScrollUp(float d);
  virtual int ScrollDown(float d);

  // Image access.
  virtual int GetImageInfo();
  virtual int GetImagePixelSize();
  virtual int GetImagePixel(int x, int y, float rgb[3], float* alpha, float a[3], float b[3], float* distance,
                            unsigned short* materialId);
  virtual int GetImageDistanceMinMax(float& min, float& max);
  virtual int SetImagePixel(int x, int y, float rgb[3], float* alpha, float a[3], float b[3], float* distance,
                            unsigned short* materialId);

  // Image files.
  virtual int SaveImage(const char* path, int quality);
  virtual int SaveImage(const WCHAR* path, int quality);
  virtual int SaveImage(HWND parent, char* path, int pathBytes);
  virtual int SaveImage(HWND parent, WCHAR* path, int pathBytes);
  virtual int SaveImage(HWND parent, const char* path);
  virtual int SaveImage(HWND parent, const WCHAR* path);
  virtual int WriteLumFile(const WCHAR* path, int kind, void* privateData, int privateSize);
  virtual int ReadLumFile(const WCHAR* path, int kind, int flags, void** privateData, int* privateSize);
  virtual int FreePrivateLumFileData(void* data);
  virtual int ReadLumFileCallback(int stage, double fraction);
  virtual int ReadLumFileThumbnail(const WCHAR* path, int kind, COv3DibSection* thumbnail);

  // Preparation.
  virtual int PrepDocumentForRaytracing();
  virtual int PrepViewForRaytracing();
  virtual int PrepView();

  COv3Doc* Document() { return doc_; }
  _OV3_RENDER_VIEW* Data() { return record_; }
  int SetRaytraceStatus(int status);
  int RaytraceStatus();
  int GetScanlineBufferSize();
  int ReadScanline(unsigned char* record, int row, unsigned char* alpha, float* distance, unsigned short* materialId);
  int WriteScanline(unsigned char* record, int row, unsigned char* alpha, float* distance,
                    unsigned short* materialId);
  int LightProbeProjection(const double dir[3], float& x, float& y);
  int LightProbeProjection(float x, float y, double dir[3]);

  // The core's progress report of this view's ray trace (host_progress kind 1, or kind 0 with
  // markProgress 0): the answer for the core, 0 to stop.
  int RaytraceProgress(int stage, float fraction, int markProgress);

 protected:
  // What a derived view's own start of a ray trace works on: the displayed colours cached for the
  // last image (dropped before a new trace), the progress callback of the trace, and the request
  // record PrepDocumentForRaytracing makes, filled for a full trace of this view with the render
  // document's bounces and, with useRegion, the region (left, bottom, right, top fractions).
  void FreePixelCache();
  void SetRaytraceProgress(OV3_RAYTRACE_PROGRESS progress, void* user);
  _OV3_RAYTRACE_ARGS* RaytraceRequest() { return run_; }
  void FillRaytraceRequest(int useRegion, const double region[2][2]);
  // Moves the view to another document (a copy of a view takes the source's); refused (0) while
  // the view traces.
  int AttachDocument(COv3Doc* doc);

 private:
  int Retone();

  double eye_[3] = {0.0, 0.0, 0.0};
  double direction_[3] = {0.57735026918962573, 0.57735026918962573, -0.57735026918962573};
  double across_[3] = {0.0, 0.0, 0.0};
  double rotation_ = 0.0;
  double fov_ = 0.7;
  double width_ = 10.0;
  double near_ = 0.0;
  float complex_kind_ = 0.0f;
  float complex_values_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  HWND window_ = nullptr;
  WCHAR name_[256] = {};
  int raytrace_flags_ = 0;
  int daylight_mode_ = 1;
  int resolution_[2] = {640, 480};
  int quality_ = 3;
  int projection_ = 2;
  int reflection_bounces_ = 3;
  int refraction_bounces_ = 3;
  double focal_distance_ = -1.0;
  float f_stop_ = 3.5f;
  float magnification_ = 1.0f;
  float offset_[2] = {0.0f, 0.0f};
  COv3DibSection* display_ = nullptr;
  int tone_operator_ = 1;
  float brightness_ = 0.0f;
  float contrast_ = 0.5f;
  float indirect_ = 1.0f;
  float background_ = 1.0f;
  int tone_flags_ = 0;
  _OV3_RENDER_VIEW* record_ = nullptr;
  _OV3_RAYTRACE_ARGS* run_ = nullptr;
  OV3_RAYTRACE_PROGRESS progress_ = nullptr;
  void* progress_user_ = nullptr;
  int status_ = 0;
  COv3Doc* doc_ = nullptr;
  COv3ClippingPlane* planes_ = nullptr;
  _OV3_PIXEL_CACHE* pixel_cache_ = nullptr;
  float jitter_ = 0.0f;
  float sensitivity_ = -1.0f;
  int reflection_samples_ = 1;
  float reflection_jitter_ = 0.0675f;
  int refraction_samples_ = 1;
  float refraction_jitter_ = 0.0675f;
};
