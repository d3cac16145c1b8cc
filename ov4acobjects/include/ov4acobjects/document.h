#pragma once
// The scene document of one drawing: the object toolkit's document over the render host's render
// document of that drawing. The scene is loaded from the drawing by the render host, its settings
// are stored back into the drawing, and the toolkit's dialogs and the model load run with the render
// host in its toolkit-request mode. It also reaches the drawing's layer materials, lighting zones,
// panoramas and clipping planes, the render settings the drawing keeps as defaults, and its scale.
#include "adscodes.h"
#include "ov3objects/document.h"
#include "ov4acobjects/api.h"

class COv3Material;
class COv3View;
class COv4AcLightingZone;
class COv4AcModelViewer;
class COv4AcPanorama;

// Model-loading progress: (code, fraction, user) -> 0 stops the load. Codes: 1 start, 2 end, 100 to
// 102 the lights pass, 200 to 202 the faceting pass, 300 to 302 the custom-object pass.
typedef int (*OV4AC_LOAD_PROGRESS)(int code, float fraction, void* user);

// The blocks of a settings file ReadOv3ConfigurationFile applies; LIGHTS (the sun switch) is read
// whatever the bits.
enum OV4AC_CONFIG_SECTION {
  OV4AC_CONFIG_RENDER = 1,
  OV4AC_CONFIG_MATERIALS = 2,
  OV4AC_CONFIG_EXPOSURE = 4,
  OV4AC_CONFIG_ENVIRONMENT = 8,
  OV4AC_CONFIG_SUNSKY = 16,
};

class OV4AC_API COv4AcDoc : public COv3Doc {
 public:
  COv4AcDoc();
  ~COv4AcDoc() override;

  // The base's dialogs, run with the render host in toolkit-request mode. Those with an
  // environment-view argument (azimuth, elevation, horizontal and vertical field of view) give it
  // to the render host's field-of-view hook; null leaves the hook to the CAD program's view.
  int UIPlantLibrary(HWND parent, COv3Plant* plant, int resetDiameter) override;
  int UIEnvironment(HWND parent, double* viewDirFov) override;
  int UIEnvironmentColor(HWND parent, double* viewDirFov) override;
  int UIEnvironmentClouds(HWND parent) override;
  int UIEnvironmentImage(HWND parent, double* viewDirFov) override;
  int UIEnvironmentHaze(HWND parent) override;
  int UIEnvironmentGroundplane(HWND parent) override;
  int UIReflectedEnvironment(HWND parent, double* viewDirFov) override;
  int UISunSettings(HWND parent) override;
  // A solution over the drawing's model and lights: 1 started, 0 refused (a solution runs, the
  // render method is not radiosity, a continue without a step, the preparation failed).
  int StartRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user, int resume) override;
  int ContinueRadiosity(COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user) override;

  // Writes the settings into the drawing under its write lock: the store's result, 0 when the
  // drawing cannot be locked (it is then left as it was).
  virtual int Store();
  virtual int InitializeAcadDocument();
  // The layer's material (name buffer of at least 1024 units, library of at least 256): 1, or 0
  // with both emptied. An empty name given to SetLayerMaterial removes the layer's assignment.
  virtual int LayerMaterial(const char* layer, WCHAR* name, WCHAR* library);
  virtual int SetLayerMaterial(const char* layer, const WCHAR* name, const WCHAR* library);
  // Loads the drawing's lights and geometry; the render host's result.
  virtual int LoadModel(OV4AC_LOAD_PROGRESS progress, void* user, int unused);
  // Asked for every entity's extended data while this document loads: 0 skips the entity.
  virtual int ValidateEntity(resbuf* data);
  // The zone factor of a light's extended data, -1 for none.
  virtual double ApplyLightingZone(resbuf* data);
  // Draws the loaded model through the viewer: objects, then plant branches as edge lines.
  virtual int DisplayModel(COv4AcModelViewer* viewer);
  virtual double FloorElevation();
  virtual int SetFloorElevation(double elevation);
  virtual double LightInsertHeight();
  virtual int SetLightInsertHeight(double height);
  int UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library) override;
  int UIPlantLibrary(HWND parent, WCHAR* name, WCHAR* library) override;
  // The drawing's zones, rebuilt (the previous list freed); the first, or null.
  virtual COv4AcLightingZone* LightingZones();
  // A new list of the drawing's panoramas, the caller's to free with FreePanoramaList.
  virtual COv4AcPanorama* Panoramas();
  virtual int FreePanoramaList(COv4AcPanorama* first);
  // 2 never loaded, 1 a reload is requested, 0 up to date.
  virtual int LoadRequired();
  // Gives the material a copy of the drawing's material of that number: 1, or 0 (no record).
  virtual int GetMaterialFromId(COv3Material* material, int id);
  virtual int ResetMaterialId(int id);
  virtual int GetClipPlaneSelectionSet(ads_name selection);
  // Applies the blocks of a settings file that the sections (OV4AC_CONFIG_*) select, in the file's
  // order; RENDER only with a view. 0 when the file cannot be opened, else 1.
  virtual int ReadOv3ConfigurationFile(const WCHAR* path, int sections, COv3View* view);
  // The solution as the core's solution file, progress as stages 300 to 302; the file's result.
  virtual int WriteRadiosityFile(const WCHAR* path, OV3_RADIOSITY_CALLBACK callback, void* user);
  // The drawing's model (only what keeps its own solution) and then the solution file, progress as
  // stages 200 to 202; the file's result.
  virtual int ReadRadiosityFile(const WCHAR* path, COv3View* view, OV3_RADIOSITY_CALLBACK callback, void* user);
  virtual int AutosaveMode();
  virtual int SetAutosaveMode(int mode);
  virtual int AutosaveName(WCHAR* out);
  virtual int SetAutosaveName(const WCHAR* name);
  virtual int SetLightsDirty();
  virtual float DefaultBrightness();
  virtual int SetDefaultBrightness(float brightness);
  virtual float DefaultContrast();
  virtual int SetDefaultContrast(float contrast);
  virtual float DefaultIndirect();
  virtual int SetDefaultIndirect(float indirect);
  virtual int DefaultToneOperator();
  virtual int SetDefaultToneOperator(int op);
  virtual float DefaultJitter();
  virtual int SetDefaultJitter(float jitter);
  virtual int DefaultResolution(int& width, int& height);
  virtual int SetDefaultResolution(int width, int height);
  virtual int DefaultProjection();
  virtual int SetDefaultProjection(int projection);
  virtual int DefaultReflectionSamples();
  virtual int SetDefaultReflectionSamples(int samples);
  virtual int DefaultRefractionSamples();
  virtual int SetDefaultRefractionSamples(int samples);
  virtual float DefaultReflectionJitter();
  virtual int SetDefaultReflectionJitter(float jitter);
  virtual float DefaultRefractionJitter();
  virtual int SetDefaultRefractionJitter(float jitter);
  virtual int ChangePanoramasToInserts();
  virtual int ChangeInsertsToPanoramas();

  using COv3Doc::ReadRadiosityFile;
  using COv3Doc::WriteRadiosityFile;

  int ScaleType();
  int SetScaleType(int type);
  double ScaleMultiplier();
  int SetScaleMultiplier(double multiplier);
  double ViewSetupHeight();
  // Sets the view-setup height (the name is the one callers know it by). 1.
  int GetViewSetupHeight(double height);

 private:
  void FreeLightingZones();

  COv4AcLightingZone* zones_ = nullptr;
};
