/*
 * Keeps the settings in public members that outlive the window, so a caller can fill them before
 * the dialog opens and read them once it has closed. DisplayCurrentValues and
 * UpdateVariablesFromDisplay run DoDataExchange in opposite directions, and both need the window
 * to exist.
 */
#pragma once
// Blurry reflections and refractions with their samples and jitter, and caustics: the values are
// set by the caller, edited here and read back after IDOK.
#include <browser2/OV4Dialog.h>
#include <nkt/number_edit.h>

#define OV4_ADVANCED_RENDER_SETTINGS_TEMPLATE 12048

class COV4AdvancedRenderSettingsDLG : public COV4Dialog {
 public:
  // Ids need to be unique only within one template: 2212 and 2213 also stand for controls of the
  // ambient light dialog.
  enum {
    kReflectionJitter = 2212, kReflectionSamples = 8129, kRefractionJitter = 2213, kRefractionSamples = 8131,
    kCaustics = 8133, kBlurryReflections = 4334, kBlurryRefractions = 4335,
    kReflectionSamplesLabel = 8134, kReflectionJitterLabel = 8135, kRefractionSamplesLabel = 8136,
    kRefractionJitterLabel = 8137
  };
  explicit COV4AdvancedRenderSettingsDLG(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;

  void OnCheckReflections();
  void OnCheckTransparency();
  void UpdateVariablesFromDisplay() { UpdateData(TRUE); }
  // Replaces what the controls show, so typed edits are lost unless UpdateVariablesFromDisplay has
  // stored them first.
  void DisplayCurrentValues() { UpdateData(FALSE); }

  double m_dReflectionJitter = 0.0;
  int m_iReflectionSamples = 1;
  double m_dRefractionJitter = 0.0;
  int m_iRefractionSamples = 1;
  BOOL m_bCaustics = TRUE;
  BOOL m_bBlurryReflections = FALSE;
  BOOL m_bBlurryRefractions = FALSE;

 private:
  CNKTRealNumberEdit m_editReflectionJitter, m_editRefractionJitter;
  CNKTIntegerNumberEdit m_editReflectionSamples, m_editRefractionSamples;
};
