#pragma once
// The sky dome's modal editor: a general page (name, switch, shadows, subdivisions, outputs) and a
// colour page (lamp colour, the image that colours the lights, the mapping of an HDR image) over
// the dome's owning light. Nothing is written while it is open; OK writes each page's values and
// stores the light after each, which regenerates the dome's light sources.
#include <afxwin.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/bitmap_preview.h>
#include <nkt/number_edit.h>

class COV4Light;

#define OV4_LIGHT_DOME_GENERAL_TEMPLATE 12067
#define OV4_LIGHT_DOME_COLOR_TEMPLATE 12068

class COV4LightDomeGeneralPP : public CPropertyPage {
 public:
  enum {
    kName = 8085, kOn = 4334, kFalloff = 8215, kDarkness = 8216, kSoftness = 8212, kJitter = 8213, kSamples = 8017,
    kHorz = 8206, kVert = 8207, kDownOutput = 8208, kUpHorz = 8209, kUpVert = 8210, kUpOutput = 8211,
  };
  COV4LightDomeGeneralPP();
  void SetOwner(COV4Light* light) { m_pLight = light; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnKillActive() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CString m_strName;
  int m_bOn = 0;
  double m_dFalloff = 0, m_dDarkness = 0, m_dSoftness = 0, m_dJitter = 0, m_dDownOutput = 0, m_dUpOutput = 0;
  int m_iSamples = 0, m_iHorz = 0, m_iVert = 0, m_iUpHorz = 0, m_iUpVert = 0;

 private:
  COV4Light* m_pLight = nullptr;
  COV4RealNumberEdit m_falloff, m_darkness, m_softness, m_jitter, m_downOutput, m_upOutput;
  CNKTIntegerNumberEdit m_samples, m_horz, m_vert, m_upHorz, m_upVert;
};

class COV4LightDomeColorPP : public CPropertyPage {
 public:
  enum {
    kUseBitmap = 4334, kImage = 8218, kBrowse = 2130, kPreview = 8223, kPresets = 8220, kKelvin = 8221, kSwatch = 2120,
    kProjection = 4336, kRotation = 8179,
  };
  COV4LightDomeColorPP();
  void SetOwner(COV4Light* light) { m_pLight = light; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnKillActive() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The preset entry of a lamp colour: 1 to 5 for 3000, 3500, 4100, 5000 and 6500 K, else 0.
  static int PresetOf(float kelvin);

  CString m_strImage;
  float m_fKelvin = 0;

 private:
  void UpdateSwatch();
  void UpdateListPosition();
  void UpdateEnabling();
  void UpdatePreview();
  void Browse();
  bool UseBitmap();
  COV4Light* m_pLight = nullptr;
  CNKTBitmapPreview m_preview;
  COV4RealNumberEdit m_kelvin, m_rotation;
  COV4ColorPickerButton m_swatch;
};

class COV4LightDomePS : public CPropertySheet {
 public:
  // The caption given is not used: the sheet's caption is the plug-in's text.
  COV4LightDomePS(const WCHAR* caption, COV4Light* owner, CWnd* parent = nullptr, UINT firstPage = 0);
  COV4LightDomeGeneralPP& GeneralPage() { return m_general; }
  COV4LightDomeColorPP& ColorPage() { return m_color; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  COV4Light* m_pLight;
  COV4LightDomeGeneralPP m_general;
  COV4LightDomeColorPP m_color;
};

// The sheet as the sky dome opens it: IDOK when confirmed.
INT_PTR OV4RunLightDomeSheet(const WCHAR* caption, COV4Light* owner, CWnd* parent);
// The shell's thumbnail of a file at the size asked for, or null.
HBITMAP OV4FileThumbnail(const WCHAR* path, int width, int height);
