#pragma once
// The plug-in's working object for one light of a drawing: a scene-object light over a tagged block
// reference, or a sky dome (kind 20) whose state lives in an owned COV4SkyDome and its marker
// entity. It loads, changes, tags and stores the light, looks up and swaps the block that shows it
// (lights folder of the installation, goniometric geometry, luminaire fixture), gives a
// luminaire's fixture and material as "library\name" texts and makes HDR sky domes from the
// drawing's HDR background. Short-lived: made for the current drawing's COV4Doc, loaded, changed,
// stored, destroyed. Exported from the plug-in's module.
#include <afxwin.h>
#include <nkt/wide_string.h>

#include "dbmain.h"
#include "ov4acobjects/light.h"

#define OV4_LIGHT_EXPORT __attribute__((visibility("default")))

class COV4Doc;
class COV4SkyDome;
class COV4EnvironmentExtensions;

// The kind this class adds to the scene-object light's: a sky dome.
#define OV4_LIGHT_KIND_SKYDOME 20

class OV4_LIGHT_EXPORT COV4Light : public COv4AcLight {
 public:
  explicit COV4Light(COV4Doc* doc);
  // The scene-object light owns its core record through a plain pointer: a member-wise copy would
  // free it twice.
  COV4Light(const COV4Light&) = delete;
  COV4Light& operator=(const COV4Light&) = delete;
  ~COV4Light() override;

  // Sky-dome aware: a dome answers from its COV4SkyDome, any other light from its record.
  int SetLampColor(float kelvin) override;
  float LampColor() override;
  int SetFalloffExponent(float exponent) override;
  float FalloffExponent() override;
  int SetShadowDarkness(float darkness) override;
  float ShadowDarkness() override;
  int SetShadowSamples(int samples) override;
  int ShadowSamples() override;
  int SetShadowJitter(float jitter) override;
  float ShadowJitter() override;
  int SetName(const WCHAR* name) override;
  int Name(WCHAR* name) override;
  int SetOn(int on) override;
  int On() override;
  // The modal editor of the kind: 1 on OK. A goniometric light whose geometry changed and a
  // luminaire whose fixture changed get their new block (its result then).
  int Edit(HWND parent) override;
  // 20 for a sky dome, else the record's kind.
  int Type() override;
  // A marker entity (dome data without light data) loads the dome; anything else the record. > 0
  // success.
  int Load(AcDbObjectId* id) override;
  int Store(AcDbObjectId* id) override;
  // 20 makes the dome (kept when there is one), leaving the record alone, 1; any other kind drops
  // the dome and sets the record's codes (0 for an unknown kind).
  int SetType(int kind) override;
  int Geometry() override;
  // A goniometric light changing its geometry swaps its block.
  int SetGeometry(int geometry) override;
  // A dome has no brightness type: setting it answers 1 and changes nothing, reading it 0.
  int SetBrightnessType(int type) override;
  int BrightnessType() override;
  int SetParallelLightShadowSoftness(float softness) override;
  float ParallelLightShadowSoftness() override;

  // Fixture and material as "library\name"; setting splits at the first backslash. All 1.
  virtual int GetTypeAsString(CString& out);
  virtual int SetTypeFromString(const WCHAR* text);
  virtual int GetMaterialAsString(CString& out);
  virtual int SetMaterialFromString(const WCHAR* text);
  // Makes the block reference a light of these settings. keepBlock 1: the user's own block (its
  // geometry and scale stay); 0: a block the light inserted itself (luminaires and dome sources are
  // rescaled to the drawing's units). > 0 success, 0 when the drawing cannot be locked.
  virtual int Tag(AcDbObjectId* id, int keepBlock);

  // The dome's image map: -1 for a light that is no dome.
  int SetSkyImageMapFilename(const CNKTString& file);
  int SkyImageMapFilename(CNKTString& file);
  // Erases (non-zero) or brings back (0) the dome's generated lights; 0 for a light that is no dome.
  int EraseDomeLightSources(int erase);

  // HDR sky domes made from the drawing's HDR background settings. Insert: true with the marker in
  // out (nothing made for luminosity 0); every failure after the insertion erases the half-made
  // dome.
  bool InsertHDRIDome(AcDbObjectId& out, const COV4EnvironmentExtensions* extensions);
  // Erases the dome's lights and its marker entity.
  bool DeleteHDRIDome(AcDbObjectId id);
  bool SetHDRIDomeLuminosity(int level);
  bool IsHDRIDome();

  int IsNewId() const { return m_bIsNewId; }
  AcDbObjectId GetNewId() const { return m_idNew; }
  COV4SkyDome* SkyDome() const { return m_pSkyDome; }

  // The block definition "ov3_" + name: from the drawing, else loaded from the lights folder (or
  // wherever the toolkit finds name + ".dwg"); null when none can be had.
  AcDbObjectId GetLightBlockDefId(const WCHAR* name);

  // How a sky dome is put into the drawing for an HDR dome: the light insertion of the content
  // library's sky-dome item at the point, without zone, window or existing entity; the new
  // marker's id, null when nothing was inserted. The light insertion installs itself here (none
  // until then: nothing is inserted); returns the one it replaces.
  using DomeInsertion = AcDbObjectId (*)(COV4Light* light, double* point);
  static DomeInsertion SetDomeInsertion(DomeInsertion insert);

 private:
  int TagDomeSource(AcDbObjectId* id, int keepBlock);
  int TagLuminaire(AcDbObjectId* id, int keepBlock);
  // Rebind m_idEntity to the block of the luminaire's model or of the goniometric geometry. 0 when
  // there is no such block: the entity then keeps the block it has.
  int ChangeLuminaireBlock();
  int ChangeGoniometricBlock();
  int RebindEntityBlock(const WCHAR* name);

  int m_iTypeOverride = 0;
  COV4Doc* m_pDoc = nullptr;
  AcDbObjectId m_idEntity;
  AcDbObjectId m_idNew;
  int m_bIsNewId = 0;
  int m_bVerticalDaylight = 1;
  COV4SkyDome* m_pSkyDome = nullptr;
};

// The spot-light sheet's point picking: what 1 the location, 2 the target; 1 with the picked point
// in out (drawing units), -1 when nothing was picked.
int LightPickPointCallback(int what, HWND reserved, void* light, double* out);
