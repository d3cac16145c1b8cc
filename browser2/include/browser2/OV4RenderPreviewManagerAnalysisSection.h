#pragma once
// The walkabout manager's lighting analysis section: which lighting quantity the walkabout
// window's false colours show, the values at the two ends of the colour scale and the value under
// the cursor. The scale lives in the walkabout window's radiosity display as fractions of the
// solution's maximum; the section shows absolute values.
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <nkt/number_edit.h>

#define OV4_WALKABOUT_ANALYSIS_SECTION_TEMPLATE 12109

class COv3RadiosityDisplay;

class COV4RenderPreviewManagerAnalysisSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kMinimum = 2212, kMaximum = 2213, kMeter = 2211, kQuantity = 2020, kReset = 2120, kUnits = 8320 };
  static const int kLabels[4];

  explicit COV4RenderPreviewManagerAnalysisSection(CWnd* parent);
  ~COV4RenderPreviewManagerAnalysisSection() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void ArrangeControls(BOOL record) override;

  void OnLightingAnalysisScaleChanged(AcApDocument* doc) override;
  void OnLightingAnalysisMeterChanged(AcApDocument* doc, float value) override;

  void DisplayCurrentValues();
  void OnVariableChanged();
  void OnButtonResetScale();
  // The current drawing's walkabout window's radiosity display; null without one.
  static COv3RadiosityDisplay* Display();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnHelpInfo(HELPINFO* info);
  void OnShowWindow(BOOL show, UINT status);
  static float Reference(COv3RadiosityDisplay* display);
  static void AnnounceScale();

  CNKTRealNumberEdit m_minimum, m_maximum, m_meter;
  CComboBox m_quantity;
};
