#pragma once
// A named environment of a drawing: the renderer's environment, reflected environment and sun and
// sky settings as the byte images the toolkit writes them in, plus the HDR background settings.
// Any number are kept in the dictionary "OV4ENVIRONMENTSTORAGEDICT" under anonymous keys; one is
// flagged current. Capture (ReadFromDocument) takes a rendering document's settings, apply
// (WriteToDocument) gives them to one. Getters check read access, setters and capture write access.
#include <dbmain.h>

#include <string>
#include <vector>

class COV4Doc;
class COv4AcDoc;
class COV4EnvironmentExtensions;

#define OV4_ENVIRONMENT_EXPORT __attribute__((visibility("default")))

// Everything the object files, in its declaration order; the three sizes are the buffers' own.
struct OV4EnvironmentFields {
  std::u16string name;
  std::u16string description;
  BOOL current = FALSE;
  std::vector<uint8_t> environment;
  std::vector<uint8_t> sun;
  std::vector<uint8_t> reflected;
  BOOL sunOn = FALSE;
  BOOL reflectedOn = FALSE;
  int16_t code = 0;
  std::u16string hdrFilename;
  BOOL hdrOn = FALSE;
  double hdrRotation = 0.0;
  double hdrTransparency = 0.0;
  double hdrBrightness = 1.0;
  double hdrContrast = 0.5;
  int16_t hdrToneOperator = 1;
  int16_t hdrProjection = 6;
  int16_t hdrBlurSamples = 8;
  double hdrBlurAmount = 0.0;
  std::u16string hdrDomeHandle;
  int16_t hdrLuminosityIndex = 2;
};

class OV4_ENVIRONMENT_EXPORT COV4EnvironmentStorage : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(COV4EnvironmentStorage);
  static constexpr int16_t kVersion = 5;
  // The largest settings block a record may hold.
  static constexpr uint32_t kMaxDataSize = 16 * 1024 * 1024;
  // The class descriptor for other modules.
  static AcRxClass* exportedDesc() { return desc(); }

  COV4EnvironmentStorage() = default;
  COV4EnvironmentStorage(const WCHAR* name, const WCHAR* description, int code);
  ~COV4EnvironmentStorage() override = default;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

  const WCHAR* GetName() const;
  BOOL SetName(const WCHAR* name);
  int GetCode() const;
  BOOL IsCurrent() const;
  void SetCurrent(BOOL current);
  void SetHDRIDomeHandle(const WCHAR* handle);
  // Every filed field, for the managers' lists and the usage scans.
  const OV4EnvironmentFields& Fields() const;

  // Captures the document's environment, reflected environment and sun (with their on flags) and
  // the given HDR settings; FALSE when one of the three cannot be written (see the source).
  BOOL ReadFromDocument(COV4Doc* doc, const COV4EnvironmentExtensions* hdr);
  // Applies the stored settings to the document, keeping its alpha-channel setting, and fills the
  // HDR record; FALSE without changing anything when a block is missing, FALSE at the first block
  // the toolkit refuses (what came before stays applied).
  BOOL WriteToDocument(COv4AcDoc* doc, COV4EnvironmentExtensions* hdr);

 private:
  OV4EnvironmentFields m_e;
};

class AcApDocument;
// The drawing's current environment, as its environment manager keeps it: the object of the
// dictionary flagged current; null when none is (null drawing: the current one).
AcDbObjectId OV4CurrentEnvironmentId(AcApDocument* doc);
