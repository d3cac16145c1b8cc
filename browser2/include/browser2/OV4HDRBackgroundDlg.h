#pragma once
// The HDR background of an environment: the image (Radiance ".hdr" or the product's ".ovi"), its
// rotation, transparency, brightness, contrast, blur, tone operator and projection, and how much it
// lights the scene. It edits the record in place on OK (which also switches the background on);
// Cancel leaves the record as it was.
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/bitmap_preview.h>
#include <nkt/number_edit.h>

class COV4EnvironmentExtensions;

#define OV4_HDR_BACKGROUND_TEMPLATE 12096

class COV4_HDRBackgroundDlg : public COV4Dialog {
 public:
  enum {
    kFile = 8199, kBrowse = 2130, kPreview = 8240, kRotation = 8179, kTransparency = 8267, kBrightness = 8271,
    kContrast = 8273, kBlurAmount = 1003, kBlurSamples = 2212, kToneOperator = 2020, kProjection = 4336,
    kFirstLuminosity = 2771, kLastLuminosity = 2774,
  };
  COV4_HDRBackgroundDlg(COV4EnvironmentExtensions* record, CWnd* parent = nullptr);

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;

 private:
  void RefreshProjectionList();
  void UpdatePreview();
  void Browse();
  COV4EnvironmentExtensions* m_pRecord;
  int m_iRadio = 0;
  COV4RealNumberEdit m_rotation, m_transparency, m_brightness, m_contrast, m_blurAmount;
  CNKTIntegerNumberEdit m_blurSamples;
  CNKTBitmapPreview m_preview;
};
