#pragma once
// The render manager's render settings section: the camera to render from, the render method
// (simple, with radiosity or plain ray tracing), quick mode, interior or exterior daylight and the
// output size (presets, width and height with a kept aspect ratio, the viewport scale when the
// view renders into the drawing window) of the current drawing's next rendering, with the ambient
// dialog, the settings sheet and loading and saving of the settings. The members are a copy of the
// drawing's values, refreshed on the notifications.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4ControlLayout.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>
#include <nkt/number_edit.h>

#define OV4_RENDER_SETTINGS_SECTION_TEMPLATE 12086

class COV4RaytraceManagerRenderSettingsSection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kCamera = 2850, kSimple = 8077, kRadiosity = 8075, kQuick = 2911, kInterior = 2771, kExterior = 2781,
    kOutputSize = 2971, kWidth = 4300, kHeight = 2222, kMaintainAspect = 4329, kLabelWidth = 2992,
    kLabelHeight = 2982, kLabelSize = 8303, kAmbient = 2130, kSettings = 2761, kLoad = 8313, kSave = 8315
  };
  static constexpr int kQuickFlag = 0x1000;
  static constexpr int kViewportFlag = 0x2000;

  explicit COV4RaytraceManagerRenderSettingsSection(CWnd* parent);
  ~COV4RaytraceManagerRenderSettingsSection() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void EnableDisableControls() override;
  void ArrangeControls(BOOL record) override;

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnEnvironmentSettingsChanged(AcApDocument* doc) override;
  void OnWalkaboutViewUpdated(AcApDocument* doc) override;
  void OnRenderingStateChanged() override;

  void OnUpdateVariablesFromDocument();
  void UpdateVariablesFromDisplay();
  void DisplayCurrentValues();
  void AddCameras();
  // FALSE without a current drawing or its storage; the flags tell whether the current camera is
  // the walkabout camera and whether it overrides the drawing's render settings.
  BOOL GetCurrentCameraState(bool& isWalkaboutCamera, bool& hasRaytraceOverrides);
  void FillOutputSizeList();
  void AddOutputSizesForNonViewport();
  void AddOutputSizesForViewportBased();
  void SetOutputSizeCombo();
  void StoreOutputSize();

  void OnBnClickedButtonAmbient();
  void OnBnClickedRaytracesettings();
  void OnBnClickedCheckSimple();
  void OnBnClickedCheckRadiosity();
  void OnBnClickedQuick();
  void OnBnClickedRadioInterior();
  void OnBnClickedRadioExterior();
  void OnCbnSelchangeCamera();
  void OnSelchangeComboOutputsize();
  void OnKillfocusEditHeight();
  void OnKillfocusEditWidth();
  void OnCheckAspect();
  void OnBnClickedLoadRaytraceSettings();
  void OnBnClickedSaveRaytraceSettings();

  int Width() const { return m_iWidth; }
  int Height() const { return m_iHeight; }
  int ViewportScale() const { return m_iViewportScale; }
  bool RenderToViewport() const { return m_bRenderToViewport; }
  int MaintainAspect() const { return m_iMaintainAspect; }
  double AspectRatio() const { return m_dAspectRatio; }
  const std::vector<COV4ControlLayout::Result>& LayoutResults() const { return m_layout.Results(); }

 protected:
  void OnSize(UINT type, int cx, int cy);
  BOOL OnHelpInfo(HELPINFO* info);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void RefreshUnlessRendering();
  // Sets the daylight mode on the current view and announces it.
  void SetDaylightMode(int mode);
  // The size of the host's drawing window, which entry 0 and the viewport scales stand for.
  static SIZE DrawingWindowSize();

  int m_iSimple = 0, m_iRadiosity = 0, m_iQuick = 0, m_iDaylightMode = 0;
  int m_iMaintainAspect = 1;
  double m_dAspectRatio = 1.0;
  int m_iWidth = 640, m_iHeight = 480;
  int m_iViewportScale = 1;
  bool m_bRenderToViewport = false;
  COV4ControlLayout m_layout;
  CComboBox m_camera, m_outputSize;
  CNKTIntegerNumberEdit m_editWidth, m_editHeight;
  CNKTThemeBitmapButton m_ambient, m_settings;
  COV4BitmapButton m_load, m_save;
};
