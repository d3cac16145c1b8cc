#pragma once
// A toolkit light that lives in the drawing, as a block insert tagged as a light whose settings
// the render host keeps in its extended data; and the sky dome whose lights are such lights.
#include <windows.h>

#include "dbmain.h"
#include "ov3objects/light.h"
#include "ov3objects/light_dome.h"
#include "ov4acad/lights.h"
#include "ov4acobjects/api.h"

class COv4AcDoc;

// The spot sheet's point picking as the caller sees it: (point kind, the sheet's window, the light,
// the point) -> non-zero when picked.
typedef int (*OV4AC_PICK_LIGHT_POINTS)(int kind, HWND dialog, void* light, double* point);

class OV4AC_API COv4AcLight : public COv3Light {
 public:
  COv4AcLight(COv4AcDoc* doc, int autoDelete);
  ~COv4AcLight() override = default;
  int SetBeamAngle(float radians) override;
  float BeamAngle() override;
  int BeamAngle(float& radians) override;
  int SetFieldAngle(float radians) override;
  float FieldAngle() override;
  int FieldAngle(float& radians) override;
  // From the entity: the render host's answer (-1 for an entity that is no light).
  virtual int Load(AcDbObjectId* id);
  virtual int Store(AcDbObjectId* id);
  virtual int Tag(AcDbObjectId* id, int markUserBlock, int untag);
  virtual int Insert(AcDbObjectId* id);
  // The toolkit's kind into the distribution and geometry codes; 0 for a kind not known.
  virtual int SetType(int kind);
  virtual int Geometry();
  virtual int SetGeometry(int geometry);
  virtual int Distribution();
  virtual int SetDistribution(int distribution);
  virtual int Edit(HWND parent, OV4AC_PICK_LIGHT_POINTS pick);
  virtual int SetLampType(int type);
  virtual int LampType();
  virtual int SetBrightnessType(int type);
  virtual int BrightnessType();
  virtual int SetObstructed(float obstructed);
  virtual float Obstructed();
  virtual int SetParallelLightOutput(float output);
  virtual float ParallelLightOutput();
  virtual int SetParallelLightShadowSoftness(float softness);
  virtual float ParallelLightShadowSoftness();
  // Reads an IES file as the light's distribution; with setOutput its lumens, maximum candelas and
  // (for lamp types 1 to 6) watts become the light's.
  virtual int LoadPhotometryFile(const WCHAR* path, int setOutput);
  virtual int PhotometryFile(WCHAR* out);
  virtual int SetLuminaireName(const WCHAR* name);
  virtual int LuminaireName(WCHAR* out);
  virtual int SetLuminaireLib(const WCHAR* library);
  virtual int LuminaireLib(WCHAR* out);
  virtual int SetLuminaireHasMaterialOverride(int on);
  virtual int LuminaireHasMaterialOverride();
  virtual int SetLuminaireMaterial(const WCHAR* name);
  virtual int LuminaireMaterial(WCHAR* out);
  virtual int SetLuminaireMaterialLibrary(const WCHAR* library);
  virtual int LuminaireMaterialLibrary(WCHAR* out);
  virtual int LuminaireAimedOnInsertion();
  virtual int LuminaireUpsideDown();
  virtual int SetZoneID(int zone);
  virtual int ZoneID();
  virtual int SetObjectId(AcDbObjectId id);
  virtual AcDbObjectId ObjectId();

 private:
  // Location and target between core and model units.
  void ToModel();
  void ToCoreUnits();
  // The write-back of Store and Tag, inside the lock; the render host's result.
  int WriteBack(const ads_name name);

  // What the render host keeps of a light beside the core's record: names, material and zone.
  ac_light host_{};
  AcDbObjectId id_;
};

class OV4AC_API COv4AcSkyDome : public COv3LightDome {
 public:
  explicit COv4AcSkyDome(COv4AcDoc* doc);
  ~COv4AcSkyDome() override = default;
  // The array holds COv4AcLight pointers.
  virtual int SetLightArray(COv4AcLight** lights);
  int SetLightArray(COv3Light** lights) override;
  // Stores every light of the array into its own entity: 0 without an array, else 1.
  virtual int Store();
};

// Inserts the distant-light block for the record; its name out. The render host's answer.
extern "C" OV4AC_API int insert_distant_light(ac_light* light, ads_name ename);
