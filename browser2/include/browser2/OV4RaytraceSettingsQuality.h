#pragma once
// The quality page of the render settings sheet: quality level, soft shadows, depth of field,
// bounces, noise, the render method with the radiosity settings, and through the advanced dialog
// the blurry reflections and refractions and caustics. It reads the sheet's view and its document
// when it opens and writes them from OK only.
#include <afxwin.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/number_edit.h>

#define OV4_RAYTRACE_SETTINGS_QUALITY_TEMPLATE 4328

class COV4RaytraceSettingsDlg;
class COV4View;

class COV4RaytraceSettingsQuality : public CPropertyPage {
 public:
  enum {
    kLow = 4322, kMedium = 4323, kHigh = 4338, kVeryHigh = 4311, kExtremelyHigh = 4312,
    kSoftShadows = 4315, kDepthOfField = 4316, kRecalculateLights = 4326, kUseRadiosity = 4327, kSimple = 8077,
    kAutoAntialias = 1031, kAdvanced = 2120,
    kReflectionBounces = 4320, kRefractionBounces = 4321, kNoise = 4313, kFocalDistance = 4318, kFStop = 4317,
    kRadiositySteps = 8145, kColorBleed = 8142, kTargetResidual = 8146
  };
  COV4RaytraceSettingsQuality();

  void SetSheet(COV4RaytraceSettingsDlg* sheet) { m_pSheet = sheet; }
  void EnableFocalDistance(BOOL enable);
  void EnableTargetResidual(BOOL enable);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Re-reads the view and the document storage and shows them (after a scheme file was loaded).
  void Refresh();
  void DisplayCurrentValues();
  void UpdateVariablesFromDisplay();
  void EnableDisableControls();
  void OnButtonAdvanced();
  virtual void OnTabActivation() {}
  virtual BOOL IsPageReady() { return TRUE; }

  // The values while the page is open.
  BOOL m_bBlurryReflections = FALSE, m_bBlurryRefractions = FALSE, m_bDepthOfField = FALSE;
  BOOL m_bRecalculateLights = FALSE, m_bSoftShadows = FALSE, m_bCaustics = TRUE;
  int m_iReflectionBounces = 0, m_iRefractionBounces = 0;
  double m_dNoise = 0.0, m_dFocalDistance = 0.0, m_dFStop = 0.0;
  BOOL m_bUseRadiosity = FALSE, m_bSimple = FALSE;
  int m_iRadiositySteps = 0;
  double m_dColorBleed = 0.0, m_dTargetResidual = 0.0;
  BOOL m_bAutoAntialias = TRUE;
  int m_iReflectionSamples = 1, m_iRefractionSamples = 1;
  double m_dReflectionJitter = 0.0, m_dRefractionJitter = 0.0;
  BOOL m_bFocalDistanceEnabled = TRUE, m_bTargetResidualEnabled = TRUE;
  int m_iQualityLevel = 3;

 private:
  COV4View* View() const;
  void ReadValues();
  void OnQuality(int level);

  COV4RaytraceSettingsDlg* m_pSheet = nullptr;
  CNKTIntegerNumberEdit m_editReflectionBounces, m_editRefractionBounces, m_editRadiositySteps;
  COV4RealNumberEdit m_editNoise, m_editFocalDistance, m_editFStop, m_editTargetResidual;
  CNKTRealNumberEdit m_editColorBleed;
};
