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

#include <win32/shlobj.h>

#include "dbmain.h"
#include "gegeom.h"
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

  // ---- Insertion and tagging ----
  // The light a content-library item names (object types 4 and 16 to 23; any other is refused),
  // put into the zone (null: the current, else the default). point: a WCS point, null to ask.
  // window: interactive (light dialog each time, repeated until a prompt is cancelled when no
  // point was given); none: one light, the floor chosen on the command line. existing: that block
  // is tagged instead. The entity of the last light made, or null.
  AcDbObjectId Insert(const ITEMIDLIST* item, const WCHAR* zone, double* const point, HWND window,
                      AcDbObjectId* existing);
  // The user chooses a light (library dialog, or keywords with script) and places it. 1 when one
  // was chosen.
  int PickAndInsert(const WCHAR* zone, CWnd* parent, bool script);
  // The selected block references become lights of one chosen light (the first shows the dialog),
  // or lose their light tag. 1 when there were blocks and a light was chosen.
  int PickAndTag(const WCHAR* zone, int untag, bool script);
  int Untag(AcDbObjectId id);

  // ---- Daylight portals ----
  // The portal's axes, sizes and location from a tagged block and a direction the user gives;
  // false without one.
  bool TagAsDaylight(const AcDbObjectId& block);
  // The direction of light through the block, chosen with a temporary arrow; zero when cancelled.
  AcGeVector3d PromptForDaylightDirectionArrow(const AcDbObjectId& block);
  // The arrow block at the point (scale 1000); null on failure.
  AcDbObjectId InsertDaylightDirectionArrow(const AcGePoint3d& point);

 protected:
  // The command-line choice of a light: the item of the chosen kind or luminaire.
  bool TagLightScript(ITEMIDLIST*& item);

 private:
  AcDbObjectId TagBlock(const WCHAR* zone, AcDbObjectId* id, bool edit);
  AcDbObjectId InsertLightBlock(CString blockName, const WCHAR* zone, double* const point, bool edit);
  int GetPostInsertExtraLightInformation(double* const point, int& changed);
  // The light dialog over the main window with the core's pick buttons hidden.
  int EditWithoutPickButtons();
  int GetDaylightInsertionLocation();
  int GetVerticalDaylightInsertionLocation();
  int Get3PointDaylightInsertionLocation();
  int MoveVerticalDaylightLocationToLeftCorner(double* const point);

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

// The drawing block of a goniometric light's geometry (1 "lt_point", 2 "lt_area", 3 "lt_linear",
// 6 "lt_spot"); null for a geometry without one.
const WCHAR* OV4GoniometricBlockName(int geometry);

// The spot-light sheet's point picking: what 1 the location, 2 the target; 1 with the picked point
// in out (drawing units), -1 when nothing was picked.
int LightPickPointCallback(int what, HWND reserved, void* light, double* out);
