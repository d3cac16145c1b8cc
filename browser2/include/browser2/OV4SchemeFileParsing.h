#pragma once
// Scheme files: a drawing's rendering settings kept outside the drawing, as UTF-16 text made of
// sections ("#<header>\n", a body, "#END"): material assignments of layers and colour indices, the
// environment group (environment, sun, reflected environment and the HDR background record),
// exposure, render settings, and the switches and outputs of lights and plants. The version-3
// blocks are the render document's own reader's.
#include <afxwin.h>
#include <browser2/OV4Dialog.h>

class COv4AcDoc;
class COv3View;
class COV4EnvironmentExtensions;

// Section mask bits (Read and Write; they choose the file types offered too).
#define OV4_SCHEME_RENDER 0x1
#define OV4_SCHEME_MATERIALS 0x2
#define OV4_SCHEME_EXPOSURE 0x4
#define OV4_SCHEME_V3_ENVIRONMENT 0x8
#define OV4_SCHEME_V3_SUNSKY 0x10
#define OV4_SCHEME_LIGHTS 0x20
#define OV4_SCHEME_PLANTS 0x40
#define OV4_SCHEME_ALL 0x400
#define OV4_SCHEME_ENVIRONMENT 0x1000

class COV4SchemeFileParsing {
 public:
  COV4SchemeFileParsing(COv4AcDoc* document, COv3View* view);
  virtual ~COV4SchemeFileParsing();

  void SetEnvironmentExtensions(COV4EnvironmentExtensions* extensions) { m_pExtensions = extensions; }
  COV4EnvironmentExtensions* GetEnvironmentExtensions() const { return m_pExtensions; }

  // Reads the file (asked for in an open dialog when path is null) into the document: the
  // version-3 blocks first, then the sections the flags select. 1 when the file held something,
  // else the version-3 reader's verdict; 0 when the dialog is cancelled or the file cannot be read.
  int Read(const WCHAR* path, CWnd* parent, int flags);
  // Writes a new file (asked for in a save dialog when path is null) with the selected sections:
  // 0 when cancelled or the file cannot be made, else 1.
  int Write(const WCHAR* path, CWnd* parent, int flags);
  // The open or save dialog over the file types of the flags: 1 with the chosen path, else 0.
  int GetFileName(CString& out, CWnd* parent, int flags, BOOL open);
  // The label and pattern of every file type the flags select, in the mask table's order.
  int GetExtraFileTypes(CString& out, int flags);
  // The whole file; the caller deletes the buffer. FALSE when it cannot be read.
  BOOL GetFileIntoBuffer(const WCHAR* path, WCHAR** buffer, int* byteCount);

  // The first section of that header (its line end included) that an "#END" closes: start and
  // length in characters, with the tags or without them (truncateTags). FALSE when absent.
  static BOOL GetSection(const WCHAR* buffer, int byteCount, const WCHAR* header, int* start, int* charCount,
                         BOOL truncateTags);

  // The section readers: >= 1 when the section was there and applied; 0 without document or view.
  int ReadMaterialSection(const WCHAR* buffer, int byteCount);
  // The environment group: 1 when its record was found and read.
  int ReadV4EnvironmentSection(const WCHAR* buffer, int byteCount);
  int ReadExposureSection(const WCHAR* buffer, int byteCount);
  int ReadRenderSection(const WCHAR* buffer, int byteCount);
  int ReadLightingSection(const WCHAR* buffer, int byteCount);
  int ReadPlantSection(const WCHAR* buffer, int byteCount);

  // The section writers into the open file: header, body, "#END"; 0 without document or view
  // (materials: 0 also when no assignment was written).
  int WriteMaterialsSection(HANDLE file);
  // The environment group's four sections: 1 written, 0 without document, view or record.
  int WriteEnvironmentSection(HANDLE file);
  int WriteExposureSection(HANDLE file);
  int WriteRenderSection(HANDLE file);
  int WriteLightingSection(HANDLE file);
  int WritePlantSection(HANDLE file);

 private:
  COv4AcDoc* m_pDoc;
  COv3View* m_pView;
  COV4EnvironmentExtensions* m_pExtensions = nullptr;
};

// The parts of a scheme file the user wants loaded: six check boxes, all checked at first.
class COV4LoadSchemeOptionsDlg : public COV4Dialog {
 public:
  explicit COV4LoadSchemeOptionsDlg(CWnd* parent = nullptr);
  ~COV4LoadSchemeOptionsDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void ShowHelp() override;

  BOOL GetRenderSettings() const { return m_bRenderSettings; }
  BOOL GetExposure() const { return m_bExposure; }
  BOOL GetMaterials() const { return m_bMaterials; }
  BOOL GetEnvironment() const { return m_bEnvironment; }
  BOOL GetLights() const { return m_bLights; }
  BOOL GetPlants() const { return m_bPlants; }
  // The section mask of the checked parts (0 loads nothing).
  int GetSectionMask() const;

 private:
  BOOL m_bRenderSettings = TRUE;
  BOOL m_bExposure = TRUE;
  BOOL m_bMaterials = TRUE;
  BOOL m_bEnvironment = TRUE;
  BOOL m_bLights = TRUE;
  BOOL m_bPlants = TRUE;
};
