#pragma once
// Fog: every pixel blends toward a fog colour by an amount that grows with the distance of its
// surface from the eye, inside a soft-edged rectangle of the image, broken up by noise.
#include "core_plugins.h"
#include "effect_controls.h"

#include <cstdint>

class COV4FogSettingsDlg;

// {9E6336E4-D961-48BE-9335-24FC1D6CB3DE}
extern const GUID OV4PepFogGUID;

// A five-octave noise: five sources summed, source k drawn again each time bit k of a 0..31
// counter changes. Its generator is its own, so that a run neither depends on nor disturbs other
// users of the runtime's sequence.
class COV4PepNoise {
 public:
  explicit COV4PepNoise(int range);
  int Next();  // 0 .. 5 x (range / 5 - 1)

 private:
  int Draw();
  int m_largest = 31;
  int m_counter = 0;
  int m_sources[5];
  int m_range;
  uint32_t m_seed = 1;  // the runtime's sequence as a program starts it
};

class COV4FogPlugIn : public COV4PostEffectPlugIn {
 public:
  COV4FogPlugIn();
  ~COV4FogPlugIn() override;

  bool Init() override { return true; }
  bool GetName(WCHAR* buffer, ULONG capacity) override;
  bool GetGUID(GUID& id) override;
  bool EnabledForCurrentImage() override;
  bool DisplayOptions(HWND parent) override;
  bool ProcessImage() override;
  bool ReadState(const void* data, ULONG length) override;
  bool WriteState(void* buffer, ULONG& length) override;
  void SetToDefault() override;

  virtual bool PreviewSettings(COV4FogSettingsDlg* dialog);
  void TakeDialogValues(const COV4FogSettingsDlg& dialog);
  // 1 inside the rectangle, feathering / distance from it beyond, limited to 0..1; y counts rows
  // from the bottom.
  float RectangleFactor(int x, int y);

  // Settings.
  int m_fogBackground;
  double m_strength;
  double m_distance;
  double m_startingDistance;
  float m_color[3];  // 0..255
  float m_left, m_top, m_right, m_bottom;
  float m_feathering;
  float m_noiseAmount;

 private:
  COV4PepNoise m_noise{128};
};

class COV4FogPlugInFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new COV4FogPlugIn; }
};

// The fog's settings dialog (template 6001).
class COV4FogSettingsDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  COV4FogSettingsDlg(COV4FogPlugIn* plugIn, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void LoadControls();
  void SaveControls();
  void PreviewIfChanged();

  int m_fogBackground = 1;
  double m_strength = 0.5;
  double m_distance = 10.0;
  double m_startingDistance = 0.0;
  float m_color[3] = {217.0f / 255.0f, 217.0f / 255.0f, 217.0f / 255.0f};  // 0..1
  float m_left = 0.0f, m_top = 0.0f, m_right = 1.0f, m_bottom = 1.0f;
  double m_feathering = 0.1;
  double m_noise = 0.1;

 protected:
  BOOL OnHelpInfo(HELPINFO*);
  void PickDistance(double& into);
  void PickRectangle();
  void PickColor();

  COV4FogPlugIn* m_plugIn;
  bool m_changed = false;
  COV4PepColorButton m_colorButton;
};
