#pragma once
// Depth of field: each pixel blurs by an amount that grows with the difference between its
// distance from the eye and a focal distance, as through a camera lens.
#include "core_plugins.h"

#include <vector>

class COV4DepthOfFieldSettingsDlg;

// {5F824142-021A-452D-BE37-874F807E9D01}
extern const GUID OV4PepDepthOfFieldGUID;

class COV4DepthOfFieldPlugIn : public COV4PostEffectPlugIn {
 public:
  COV4DepthOfFieldPlugIn();
  ~COV4DepthOfFieldPlugIn() override;

  bool Init() override;
  bool GetName(WCHAR* buffer, ULONG capacity) override;
  bool GetGUID(GUID& id) override;
  bool EnabledForCurrentImage() override;
  bool DisplayOptions(HWND parent) override;
  bool ProcessImage() override;
  bool ReadState(const void* data, ULONG length) override;
  bool WriteState(void* buffer, ULONG& length) override;
  void SetToDefault() override;

  virtual bool PreviewSettings(COV4DepthOfFieldSettingsDlg* dialog);

  // Settings.
  float m_blurAmount = 10.0f;
  float m_focalDistance = 20.0f;
  int m_maxBlurring = 8;
  bool m_blurBackground = true;

 protected:
  // Reads the distance channel once into the table; false when no pixel has a distance.
  bool BuildDistanceTable();
  double BlurAmountAt(float d) const;
  bool IsNextToBackground(int x, int y) const;
  // One output pixel gathered from the input around (x, y): samples weigh by their own blur.
  void BlurPixel(const unsigned char* bits, size_t lineLength, int x, int y, int* out, double blur) const;

  // Valid during a run.
  int m_width = 0, m_height = 0;
  std::vector<unsigned char> m_output;  // kept from run to run
  int m_bytesPerPixel = 3;
  int m_red = 0, m_green = 1, m_blue = 2;
  float m_smallest = 0.0f, m_largest = 0.0f;
  double m_reciprocal = 0.0, m_scale = 0.0, m_far = 0.0;
  std::vector<float> m_table;  // exists only during a run
};

class COV4DepthOfFieldPlugInFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new COV4DepthOfFieldPlugIn; }
};

// The depth of field's settings dialog (template 9).
class COV4DepthOfFieldSettingsDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  COV4DepthOfFieldSettingsDlg(COV4DepthOfFieldPlugIn* plugIn, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void LoadControls();
  void SaveControls();
  void PreviewIfChanged();

  double m_blurAmount = 10.0;
  double m_focalDistance = 20.0;
  int m_maxBlurring = 8;
  int m_blurBackground = 1;

 protected:
  BOOL OnHelpInfo(HELPINFO*);
  void PickFocalDistance();

  COV4DepthOfFieldPlugIn* m_plugIn;
  bool m_changed = false;
};
