#pragma once
// The render manager's exposure section: the tone operator, brightness, background brightness,
// contrast, indirect light and the radiosity residual of the current drawing's view, with the
// defaults, apply, load and save buttons and the lock of the tone operator. With real-time update
// on every change reaches the view and is announced at once, so the raytrace window shows the
// image exposed anew without a rendering.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ControlLayout.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <browser2/OV4RealNumberEdit.h>

#define OV4_EXPOSURE_SECTION_TEMPLATE 12089

class COV4RaytraceManagerExposureSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kToneOperator = 2530, kBrightness = 2541, kBackground = 2542, kContrast = 2550, kIndirect = 2561, kResidual = 2571,
    kRealTime = 8078, kDefaults = 2621, kApply = 2120, kLoad = 2122, kSave = 2134, kLock = 1013
  };
  static const int kLabels[5];

  explicit COV4RaytraceManagerExposureSection(CWnd* parent);
  ~COV4RaytraceManagerExposureSection() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void EnableDisableControls() override;
  void ArrangeControls(BOOL record) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentActivated(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnWalkaboutViewUpdated(AcApDocument* doc) override;
  void OnRenderingStateChanged() override;

  void DisplayCurrentValues();
  void UpdateVariablesFromDisplay();
  // Document to controls, and controls to document (the road of every change).
  void SetExposureFromDocument();
  void SetDocumentExposure();

  void OnBnClickedRealtimeUpdate();
  void OnBnClickedButtonDefaults();
  void OnBnClickedExposureApply();
  void OnBnClickedLoadExposure();
  void OnBnClickedSaveExposure();
  void OnBnClickedLockToneOperator();

  int RealTimeFlag() const { return m_iRealTime; }
  const std::vector<COV4ControlLayout::Result>& LayoutResults() const { return m_layout.Results(); }

 protected:
  void OnSize(UINT type, int cx, int cy);
  BOOL OnHelpInfo(HELPINFO* info);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Refreshes from the document unless the current drawing is the one rendering.
  void RefreshUnlessRendering();

  float m_fBrightness = 0.0f, m_fBackground = 0.0f, m_fContrast = 0.0f, m_fIndirect = 0.0f, m_fResidual = 0.0f;
  int m_iToneOperator = 0;
  int m_iRealTime = 0;
  COV4ControlLayout m_layout;
  CComboBox m_toneOperator;
  COV4RealNumberEdit m_editBrightness, m_editBackground, m_editContrast, m_editIndirect, m_editResidual;
  CNKTThemeBitmapButton m_defaults, m_apply;
  COV4BitmapButton m_load, m_save, m_lock;
};
