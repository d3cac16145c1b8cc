#pragma once
// The plug-in's renderer document of one drawing, made by the toolkit host for every drawing: the
// guarded model load every rendering takes, which entities take part (the render selection or the
// zones) and how much each light is dimmed, the drawing's scale in metres, the HDR background of
// the environment and the reflected background's defaults, layer materials, and the displays that
// run through OpenGL.
#include <nkt/wide_string.h>

#include "ov4acobjects/document.h"

class AcApDocument;
class COv3RadiosityDisplay;
class COv4AcModelViewer;

// The drawing's HDR background: an image whose luminance lights the scene and shows behind it.
// Kept in the document storage and in every environment storage.
class COV4EnvironmentExtensions {
 public:
  COV4EnvironmentExtensions() = default;
  ~COV4EnvironmentExtensions() = default;
  // 1 read, 0 without document storage.
  int ReadFromDocument(AcApDocument* drawing);
  // TRUE written; FALSE without storage or when it cannot be opened for write.
  BOOL WriteToDocument(AcApDocument* drawing);
  // Every field equal, the two texts without regard to case.
  bool operator==(const COV4EnvironmentExtensions& other) const;
  bool operator!=(const COV4EnvironmentExtensions& other) const { return !(*this == other); }

  int m_bOn = 0;
  CNKTString m_strFilename;
  double m_dRotation = 0.0;
  double m_dTransparency = 0.0;
  double m_dBrightness = 1.0;
  double m_dContrast = 0.5;
  int m_iToneOperator = 1;
  int m_iBlurSamples = 8;
  double m_dBlurAmount = 0.0;
  CNKTString m_strDomeLightHandle;
  int m_iLuminosityIndex = 2;
  int m_iProjection = 6;
};

class COV4Doc : public COv4AcDoc {
 public:
  COV4Doc();
  ~COV4Doc() override;

  // Pauses, then lets the thread's waiting window messages through.
  int PauseRadiosity(int wait) override;
  using COv3Doc::DisplayRadiosity;
  int DisplayRadiosity(COv3RadiosityDisplay* display) override;
  int DisplayModel(COv4AcModelViewer* viewer) override;
  // Writing the scene into the drawing does not count as a change of the drawing.
  int Store() override;
  // 1 takes the entity: in render-selected-only mode when it is selected, otherwise when its
  // zone is on (or it has none).
  int ValidateEntity(resbuf* data) override;
  // The light's factor: 1.0 without zone, 0 in a zone switched off, else the zone's dimmer.
  double ApplyLightingZone(resbuf* data) override;

  // The load every rendering takes, guarded: the drawing locked, a radiosity solution not lost
  // unasked, an interior daylight setup without daylight refused, missing bitmaps reported, the
  // objects picked in render-selected-only mode. The toolkit's result (1 or more loaded), 0 when
  // refused. A null drawing is the current one.
  int SafeLoadModel(OV4AC_LOAD_PROGRESS progress, AcApDocument* drawing, int forceReload);
  bool IsLoadingModel() const { return m_bLoadingModel; }
  BOOL IsRenderSelectedOnly() const { return m_bRenderSelectedOnly; }
  // Metres per drawing unit.
  double OV4Scale();
  // Sets the document's scale to OV4Scale; a change is announced to the sinks.
  void UpdateScale();
  // A switched-on sky dome lights the drawing.
  BOOL IsDomeSourcePresent(AcApDocument* drawing);
  int RadiosityModelAvailable();
  // The drawing's HDR background into the environment: 1, 0 without document storage.
  int ApplyEnvironmentExtensions(AcApDocument* drawing);
  int SetReflectiveBackgroundDefaults();
  bool GetLayerMaterialAssignment(const CNKTString& layer, CNKTString& library, CNKTString& material);
  bool SetLayerMaterialAssignment(const CNKTString& layer, const CNKTString& library, const CNKTString& material);
  void UpdateDefaultProjection(AcApDocument* drawing);
  BOOL OV4UIEnvironmentGroundplane(HWND parent);
  BOOL OV4UIEnvironmentHDRBackground(HWND parent, COV4EnvironmentExtensions* extensions);

 private:
  BOOL m_bRenderSelectedOnly = FALSE;
  bool m_bLoadingModel = false;
};
