#pragma once
// The main page of the render settings sheet: the output size in pixels and on paper (coupled
// through the resolution, either side lockable), the projection, the automatic saving of the
// image, the extra channels and the model-load options. View settings go into the sheet's view,
// drawing settings into the drawing's document and storage, from OK only.
#include <afxwin.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/number_edit.h>

#define OV4_RAYTRACE_SETTINGS_MAIN_TEMPLATE 107

class COV4RaytraceSettingsDlg;
class COV4View;

class COV4RaytraceSettingsMain : public CPropertyPage {
 public:
  enum {
    kMaintainAspect = 4329, kSaveDuringRender = 4309, kPaperHeight = 4339, kPaperWidth = 4332, kPixelHeight = 2222,
    kPixelWidth = 4300, kSaveName = 4306, kForceReload = 4304, kRenderSelected = 4303, kDpi = 4308,
    kFixedSize = 2771, kViewportSize = 2772, kAlpha = 4334, kDistance = 8274, kMaterial = 8275,
    kLockPixels = 4337, kLockPaper = 4335, kProjection = 4336, kUnits = 4333, kOutputSize = 2971, kFormat = 4305,
    kLoad = 2122, kSave = 2134, kHeightSlider = 4302, kWidthSlider = 4344
  };
  // The private message by which a slider reports its position (wParam) and its id (lParam).
  enum { kSliderMessage = WM_USER + 1 };
  // The fixed output sizes of list items 2 to 18, width and height.
  static const int kFixedSizes[17][2];

  COV4RaytraceSettingsMain();
  ~COV4RaytraceSettingsMain() override;

  void SetSheet(COV4RaytraceSettingsDlg* sheet) { m_pSheet = sheet; }
  void EnableDestination(BOOL enable);
  void EnableModelLoadOptions(BOOL enable);
  void SetAutoSaveToSaveType();
  void SetSaveName(const WCHAR* name) { m_strSaveName = name ? name : u""; }
  void SetSaveType(int type) { m_iSaveType = type; }
  int GetSaveType() const { return m_iSaveType; }
  CString GetSaveName() const { return m_strSaveName; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  virtual void OnTabActivation() { EnableDisableControls(); }
  virtual BOOL IsPageReady() {
    EnableDisableControls();
    return TRUE;
  }

  // Re-reads the view and shows it (after a scheme file was loaded).
  void Refresh();
  void DisplayCurrentValues();
  void UpdateVariablesFromDisplay();
  void EnableDisableControls();
  void SetOutputSizeCombo();
  void SetupOutputSizeGroup();
  // Metres per paper unit by the unit list's index.
  static double GetUnitsScale(int index);
  // The DPI text as a number; a text that is no number (or too long) becomes "72".
  int GetCurrentDPI();
  LRESULT OnSliderPosChange(WPARAM position, LPARAM id);

  // The values while the page is open.
  BOOL m_bMaintainAspect = FALSE, m_bSaveDuringRender = FALSE;
  double m_dPaperHeight = 0.0, m_dPaperWidth = 0.0;
  int m_iPixelHeight = 0, m_iPixelWidth = 0;
  CString m_strSaveName;
  BOOL m_bForceReload = FALSE, m_bRenderSelectedOnly = FALSE;
  CString m_strDPI;
  int m_iRenderToViewport = 0;
  BOOL m_bSaveAlpha = FALSE, m_bSaveDistance = FALSE, m_bSaveMaterial = FALSE;
  int m_iSaveType = 1;
  double m_dAspectRatio = 0.75;
  int m_iViewportScale = 1;
  BOOL m_bDestinationEnabled = TRUE, m_bModelLoadOptionsEnabled = FALSE, m_bSaveTypeMode = FALSE;
  BOOL m_bArchitectural = FALSE;
  BOOL m_bAspectBeforeLock = FALSE;

 private:
  COV4View* View() const;
  void ReadFromView();
  void TakeAspectRatio();
  double Scale() const;
  void UpdatePaperSizes();
  void UpdatePixelSizes();
  void SetDPIFromValues();
  void RoundPaperSizes();
  void FillOutputSizeList();
  void ApplyOutputSize();
  void DisplayValues();
  bool IsDown(int lock) const;
  void SetLock(int lock, bool down);
  void ReleaseLock(int lock);
  void OnLock(int lock);
  void OnCheckAspect();
  void OnPaperEdited(bool height);
  void OnPixelsEdited(bool height);
  void OnDpiOrUnitsChanged(bool unitSelection);
  void OnLoadOrSave(bool load);
  SIZE DrawingWindowSize() const;
  int Selection(int id) const;

  COV4RaytraceSettingsDlg* m_pSheet = nullptr;
  COV4RealNumberEdit m_editPaperHeight, m_editPaperWidth;
  CNKTIntegerNumberEdit m_editPixelHeight, m_editPixelWidth;
  HBITMAP m_hLocked = nullptr, m_hUnlocked = nullptr;
  bool m_bShowing = false;  // guards the display against the list's own notifications
};
