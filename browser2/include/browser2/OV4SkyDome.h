#pragma once
// A sky dome: one light of the drawing that stands for a whole sky, made of hidden parallel lights
// (down lights over the upper hemisphere, up lights below the horizon for the light the ground
// throws back). The dome keeps its settings, generates its light sources as invisible references
// of the block "OV4_DOMELIGHTSOURCE", keeps their shared settings in step, colours them from a
// bitmap or aims and powers them from an HDR image, and stores itself as extended data
// "OV4_DOMESOURCE" on a marker entity (the owning light's reference).
#include <nkt/wide_string.h>

#include "dbmain.h"
#include "ov4acobjects/light.h"

class COV4Doc;
class COV4Light;
class COv3ImageMap;
class CWnd;

// The light-dome property sheet as the dome opens it: (caption, the owner light, the parent
// window) -> the sheet's end, IDOK when confirmed. The plug-in's light-dome sheet stands until
// another is installed; installing null puts it back.
typedef INT_PTR (*OV4_LIGHT_DOME_SHEET)(const WCHAR* caption, COV4Light* owner, CWnd* parent);
void SetLightDomeSheet(OV4_LIGHT_DOME_SHEET sheet);

class COV4SkyDome : public COv4AcSkyDome {
 public:
  // The dome of the document's drawing, owned by the light wrapper; 10 x 6 down lights, 5 x 1 up
  // lights, HDR rotation 0, no lights generated.
  COV4SkyDome(COV4Doc* doc, COV4Light* owner);
  // Frees the image map and the light objects; the drawing's entities stay.
  ~COV4SkyDome() override;
  COV4SkyDome(const COV4SkyDome&) = delete;
  COV4SkyDome& operator=(const COV4SkyDome&) = delete;

  // Changing a count drops the generated lights (their entities erased); the next store makes
  // them again. The counts are clamped into 1..32.
  int SetHorz(int count) override;
  int SetVert(int count) override;
  int SetUpHorz(int count) override;
  int SetUpVert(int count) override;
  // Bitmap colours when the image is a plain picture; aim, colour and strength from the image
  // when it is an HDR (.hdr) or luminance image the HDR view reads. 0 when nothing was read.
  int SetColorFromImageMap(COv3ImageMap* map, double sampleArea) override;

  // The marker's "OV4_DOMESOURCE" data: 1 read or written, 0 refused (no data, a version outside
  // 1..3 after warning box 50820, groups cut short or of other codes, the lock or generation
  // failed). Storing always replaces every light source with new entities.
  virtual int StoreToMarker(AcDbObjectId* marker);
  virtual int LoadFromMarker(AcDbObjectId* marker);

  // Shared light settings: each setter records the value and pushes it to every generated light
  // (stored again); 1 when no lights are generated (only recorded), 0 after the push.
  virtual float ShadowDarkness();
  virtual int SetShadowDarkness(float darkness);
  virtual float ShadowSoftness();
  virtual int SetShadowSoftness(float softness);
  virtual float FalloffExponent();
  virtual int SetFalloffExponent(float exponent);
  virtual float LampColor();
  virtual int SetLampColor(float kelvin);
  virtual int On();
  virtual int SetOn(int on);
  // Recolours generated lights from the image (or leaves them) and stores them: Store's result;
  // 1 without generated lights.
  virtual int SetUseBitmap(int use);
  virtual int UseBitmap();
  // 0..1 of the image averaged per light; anything else is refused (0) and the old value kept.
  virtual int SetSampleArea(float area);
  virtual float SampleArea();
  // Drop the generated lights (made again on the next store); 1.
  virtual int SetDownOutput(float output);
  virtual float DownOutput();
  virtual int SetUpOutput(float output);
  virtual float UpOutput();
  virtual int SetSamples(int samples);
  virtual int Samples();
  virtual int SetJitter(float jitter);
  virtual float Jitter();
  virtual int SetImageMapFilename(const WCHAR* name);
  // -1 without an image map; else the map's file-name answer, the name copied when above 0.
  virtual int ImageMapFilename(CNKTString& name);
  // The image that colours the lights (null only for a dome without one); the sheet names its file
  // without recolouring the lights.
  COv3ImageMap* ImageMap() const { return m_pImageMap; }

  // Generates the light sources (one document lock per light, the status-bar meter running): 1,
  // or 0 with every reference made so far erased and no lights generated.
  int CreateLightSources();
  // Erases (non-zero) or brings back (0) every generated light's entity: 1, or 0 without
  // generated lights or when the lock fails. The light objects stay.
  int EraseDomeLightSources(int erase);
  int AreLightsAssociated() const { return m_bLightsGenerated; }
  int NumberOfLights() { return NumberOfDownLights() + NumberOfUpLights(); }
  int NumberOfDownLights() { return Horz() * Vert(); }
  int NumberOfUpLights() { return UpHorz() * UpVert(); }
  // The dome counts as one light of the drawing.
  int LightCount() const { return 1; }
  // The light-dome sheet for the owner light, modal: 1 after OK, else 0.
  int Edit(HWND parent);

  double HDRRotation();
  void SetHDRRotation(double radians);
  double HDRBackgroundTransparency() const { return m_dHDRTransparency; }
  void SetHDRBackgroundTransparency(double value) { m_dHDRTransparency = value; }
  double HDRBackgroundBrightness() const { return m_dHDRBrightness; }
  void SetHDRBackgroundBrightness(double value) { m_dHDRBrightness = value; }
  double HDRBackgroundContrast() const { return m_dHDRContrast; }
  void SetHDRBackgroundContrast(double value) { m_dHDRContrast = value; }
  int HDRBackgroundToneOperator() const { return m_iHDRToneOperator; }
  void SetHDRBackgroundToneOperator(int op) { m_iHDRToneOperator = op; }
  // 6 angular map, 5 latitude-longitude.
  int HDRProjection() const { return m_iHDRProjection; }
  void SetHDRProjection(int projection) { m_iHDRProjection = projection; }
  int IsHDRIDome() const { return m_bHDRIDome; }
  void SetAsHDRIDome() { m_bHDRIDome = 1; }
  int HDRILuminosity() const { return m_iHDRILuminosity; }
  // On an HDR image dome a level other than 0 takes the preset's counts and samples (1: 5 x 3 +
  // 3 x 1, 1 sample; 2: 10 x 6 + 5 x 1, 2; 3: 10 x 10 + 5 x 2, 4) and drops the generated
  // lights; the level is recorded either way.
  void SetHDRILuminosity(int level);

  COV4Light* Owner() const { return m_pOwner; }
  COV4Doc* Document() const { return m_pDocument; }

 private:
  // Pushes the shared settings to every light and stores it; with scale the outputs are reduced
  // by the light's altitude ("LDAltitudeEffectReduction") and the up lights once more
  // ("LDUplightEffectReduction"). 1 without generated lights, else 0.
  int UpdateLights(bool scale);
  int AddMarkerIdToLight(AcDbObjectId marker, AcDbObjectId light);
  int AddDummyXDataToLight(AcDbEntity* entity);
  int CreateDomeLightSourceBlock(AcDbObjectId& out);
  // Deletes the light objects and the array: 1, or 0 when there were none.
  int ClearLightArray();
  // Erases the generated entities and clears the array.
  void DropLightSources();

  int m_bLightsGenerated = 0;
  COV4Doc* m_pDocument;
  COV4Light* m_pOwner;
  int m_bOn = 1;
  float m_fLampColor = 5000.0f;
  float m_fFalloffExponent = 1.0f;
  float m_fDownShadowDarkness = 1.0f;
  float m_fUpShadowDarkness = 0.0f;
  int m_iSamples = 1;
  float m_fJitter = 0.025f;
  float m_fShadowSoftness = 0.25f;
  float m_fDownOutput = 1.0f;
  float m_fUpOutput = 1.0f;
  int m_bUseBitmap = 0;
  float m_fSampleArea = 0.1f;
  int m_bHDRIDome = 0;
  int m_iHDRILuminosity = 0;
  double m_dHDRTransparency = 0.0;
  double m_dHDRBrightness = 1.0;
  double m_dHDRContrast = 0.5;
  int m_iHDRToneOperator = 1;
  int m_iHDRProjection = 6;
  COv3ImageMap* m_pImageMap = nullptr;
};

// TRUE for the marker of a sky dome made from an HDR image: dome data without light data, read
// whole, its HDR flag set. The object is read as it is, open in any mode.
BOOL OV4IsHDRIDomeMarker(const AcDbObject* marker);
