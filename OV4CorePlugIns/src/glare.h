#pragma once
// Glare: every pixel brighter than a white point spreads a soft round halo of its own colour over
// the pixels around it, as a bright light blooms in a photograph.
#include "core_plugins.h"
#include "effect_controls.h"

#include <nkt/number_edit.h>

#include <vector>

class COV4GlareSettingsDlg;

// {ABA92E95-A35B-4ADA-BB39-FF5B3733E914}
extern const GUID OV4PepGlareGUID;

class COV4GlarePlugIn : public COV4PostEffectPlugIn {
 public:
  COV4GlarePlugIn();
  ~COV4GlarePlugIn() override;

  bool Init() override { return true; }
  bool GetName(WCHAR* buffer, ULONG capacity) override;
  bool GetGUID(GUID& id) override;
  bool EnabledForCurrentImage() override { return true; }
  bool DisplayOptions(HWND parent) override;
  bool ProcessImage() override;
  bool ReadState(const void* data, ULONG length) override;
  bool WriteState(void* buffer, ULONG& length) override;
  void SetToDefault() override;

  virtual bool PreviewSettings(COV4GlareSettingsDlg* dialog);
  // The weight (0..1, or 0..ln 10 with the log scale) of the image's pixel; its colour (0..1) goes to
  // the three floats.
  virtual float PixelWeight(int x, int y, float* colour);
  virtual float PhotometricPixelWeight(int x, int y, float* colour);
  virtual void SpreadGlare(float weight, int x, int y, const float* colour);
  virtual bool ApplyGlareToPixel(POINT target, POINT source, int size, const float* colour);

  // Settings.
  float m_whitePoint;
  float m_area;
  float m_gain;
  bool m_photometric;
  int m_samples;
  bool m_logScale;

 protected:
  void GetChannelOffsets();
  void PrepareLuminanceRange();
  // w from a luminance and a range: an empty range gives 0, so that no pixel glares.
  float WeightInRange(double lum, double low, double high) const;

  // Valid during a run.
  double m_photometricHigh = 0.0, m_photometricLow = 0.0;
  float m_low = 0.0f, m_high = 1.0f;
  size_t m_lineLength = 0;
  int m_width = 0, m_height = 0;
  int m_bytesPerPixel = 3;
  int m_red = 0, m_green = 1, m_blue = 2;
  unsigned char* m_working = nullptr;
  unsigned char* m_bits = nullptr;

 private:
  // The halo's falloff g for each squared distance of one halo size, worked out once per distance:
  // the same value ApplyGlareToPixel computes, without an exponential per target.
  double Falloff(int size, long long d2);
  // ApplyGlareToPixel's blend and raise for a target inside the image with its falloff known.
  bool Blend(size_t at, double g, const float* colour);
  int m_falloffSize = -1;
  std::vector<double> m_falloff;
  std::vector<unsigned char> m_falloffKnown;
};

class COV4GlarePlugInFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new COV4GlarePlugIn; }
};

// The glare's settings dialog (template 7000 of the language resource module).
class COV4GlareSettingsDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  COV4GlareSettingsDlg(COV4GlarePlugIn* plugIn, bool photometricAvailable, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void SaveControls();
  void LoadControls();
  void PreviewIfChanged();

  double m_area = 1.0;
  double m_whitePoint = 0.9;
  bool m_photometric = false;
  double m_gain = 1.0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT OnHistogramClicked(WPARAM, LPARAM);
  BOOL OnHelpInfo(HELPINFO*);

  COV4GlarePlugIn* m_plugIn;
  bool m_photometricAvailable;
  bool m_changed = false;
  CNKTRealNumberEdit m_whitePointEdit, m_areaEdit, m_gainEdit;
  COV4ViewHistogram m_histogram;
};
