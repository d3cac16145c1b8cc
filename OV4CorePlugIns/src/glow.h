#pragma once
// Glow: pixels whose colour lies near one of a list of chosen colours (a neon tube, a lamp shade)
// spread a halo of their own colour. The run, the halo and the preview are the glare's; the glow
// brings its own per-pixel weight, colour list, state text and dialog.
#include "glare.h"

#include <afxcmn.h>

#include <vector>

class COV4GlowSettingsDlg;

// {ABA92E95-A35B-4ADA-BB39-FF5B3733E915}
extern const GUID OV4PepGlowGUID;

// One colour of the list: red in the low byte of the colour.
struct OV4GlowColor {
  COLORREF color;
  double sensitivity;
  int enabled;
};

class COV4GlowPlugIn : public COV4GlarePlugIn {
 public:
  COV4GlowPlugIn();
  ~COV4GlowPlugIn() override;

  bool Init() override { return true; }
  bool GetName(WCHAR* buffer, ULONG capacity) override;
  bool GetGUID(GUID& id) override;
  bool DisplayOptions(HWND parent) override;
  bool ReadState(const void* data, ULONG length) override;
  bool WriteState(void* buffer, ULONG& length) override;
  void SetToDefault() override;
  // 1 for an exact match with an enabled colour, falling linearly to 0 at its sensitivity; the
  // largest over the list.
  float PixelWeight(int x, int y, float* colour) override;

  virtual bool PreviewGlowSettings(COV4GlowSettingsDlg* dialog);

  // The glare's white-point field keeps the glow's sensitivity; only the state text carries it.
  std::vector<OV4GlowColor> m_colors;
};

class COV4GlowPlugInFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new COV4GlowPlugIn; }
};

// The glow's settings dialog (template 7001): area and gain, and the colour list with a swatch,
// an enabled box and an editable sensitivity per colour.
class COV4GlowSettingsDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  COV4GlowSettingsDlg(COV4GlowPlugIn* plugIn, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void RebuildSwatches();
  void FillColorList();
  void SaveControls();
  void PreviewIfChanged();

  double m_area = 1.0;
  double m_gain = 1.0;
  std::vector<OV4GlowColor> m_colors;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnHelpInfo(HELPINFO*);
  // A 40 x 16 swatch of the colour: white ground, black frame, the colour inside.
  CBitmap* MakeSwatch(COLORREF colour);
  void PickColor(int row);
  void EditSensitivity(int row);

  COV4GlowPlugIn* m_plugIn;
  bool m_changed = false;
  CNKTRealNumberEdit m_areaEdit, m_gainEdit;
  COV4PepCellListCtrl m_list;
  CImageList m_swatches;
};
