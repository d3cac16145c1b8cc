#pragma once
// The render settings sheet over one view: the main page (output size, paper, projection,
// automatic saving, channels, model-load options) and the quality page, without an Apply button.
// The tab that was current when OK was last pressed opens next time.
#include <afxwin.h>
#include <browser2/OV4RaytraceSettingsMain.h>
#include <browser2/OV4RaytraceSettingsQuality.h>

#define OV4_RAYTRACE_SETTINGS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\RaytraceSettings"

class COV4View;

class COV4RaytraceSettingsDlg : public CPropertySheet {
 public:
  COV4RaytraceSettingsDlg(COV4View* view, const WCHAR* caption, CWnd* parent = nullptr, UINT firstPage = 0);

  COV4View* GetView() const { return m_pView; }
  COV4RaytraceSettingsMain& MainPage() { return m_main; }
  COV4RaytraceSettingsQuality& QualityPage() { return m_quality; }

  void EnableFocalDistance(BOOL enable) { m_quality.EnableFocalDistance(enable); }
  void EnableTargetResidual(BOOL enable) { m_quality.EnableTargetResidual(enable); }
  void EnableDestination(BOOL enable) { m_main.EnableDestination(enable); }
  void EnableModelLoadOptions(BOOL enable) { m_main.EnableModelLoadOptions(enable); }
  void SetAutoSaveToSaveType() { m_main.SetAutoSaveToSaveType(); }
  void SetSaveName(const WCHAR* name) { m_main.SetSaveName(name); }
  void SetSaveType(int type) { m_main.SetSaveType(type); }
  int GetSaveType() const { return m_main.GetSaveType(); }
  CString GetSaveName() const { return m_main.GetSaveName(); }

  virtual BOOL OnInitDialog();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND TabControl() const;
  COV4RaytraceSettingsMain m_main;
  COV4RaytraceSettingsQuality m_quality;
  COV4View* m_pView;
  int m_iTab = 0;
};

// The render settings command's sheet over the view (caption, parent, first page, model-load
// options): IDOK when accepted.
int OV4RenderSettingsSheet(COV4View* view, const WCHAR* caption, CWnd* parent, int firstPage, BOOL modelLoadOptions);
// The camera's sheet over its own view: no focal distance, destination, model-load options or target
// residual; the format list shows the camera's save type (counted from 1) and its save name.
int OV4CameraRenderSettingsSheet(COV4View* view, const WCHAR* caption, CWnd* parent, const WCHAR* saveName, int saveType);
