#pragma once
// The render manager panel (manager kind 8): the place from which renderings of the current
// drawing are started, stopped and looked at. Four large buttons (render, render into a window,
// radiosity, stop), a row of small ones (save, print, open in the image editor, open in the image
// viewer), the zoom combo box and two zoom buttons; below them the section holder. Starts go
// through command texts sent to the host, so that a button and a typed command take one road.
// One panel serves all drawings; it works on the current drawing and its raytrace window.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4RaytraceWindow.h>
#include <nkt/delimited_string.h>

class COV4LayoutControl;
class COV4RaytraceManagerHolder;

#define OV4_RAYTRACE_MANAGER_TEMPLATE 4300

// The small icon an icon location names ("file, index", either part may be quoted; the index is 0
// when missing; a bare file name is looked for on the search path), or null when the text names
// no existing file or the file holds no such icon. The caller destroys it.
HICON OV4SmallIconFromLocation(const CNKTString& location);

class COV4RaytraceManager : public COV4Docker, public IOV4RaytraceManagerPanel {
  DECLARE_MESSAGE_MAP()
 public:
  // The controls, in the order DoDataExchange binds them.
  enum ControlId {
    kSave = 2800, kRadiosity = 2162, kPrint = 2801, kZoom100 = 2152, kStop = 2133, kRenderWindow = 2145,
    kRender = 2121, kZoomCombo = 2501, kZoomToFit = 2153, kOpenInEditor = 2802, kOpenInViewer = 2803
  };
  static const int kControlOrder[11];
  // Context menu commands: 1 to 6, and 20 + zoom index for the zoom submenu.
  enum MenuCommand { kMenuRender = 1, kMenuRenderWindow = 2, kMenuRadiosity = 3, kMenuStop = 4, kMenuSave = 5,
                     kMenuSettings = 6, kMenuZoomFirst = 20 };

  explicit COV4RaytraceManager(CWnd* parent = nullptr);
  ~COV4RaytraceManager() override;
  // The docker manager's factory of kind 8 (one panel for all drawings).
  static COV4Docker* Make(AcApDocument* document);
  // Puts the factory in the docker manager's table.
  static void RegisterManagerKind();

  // Made from the localized resource library's template unless a module was given.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  BOOL IsDocumentIndependent() override { return TRUE; }

  void OnDocumentChange(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnRaytraceDisplayChanged(AcApDocument* doc) override;
  void OnRaytraceProgress(UINT_PTR code, LONG_PTR value) override;
  void OnQuitWillStart() override;
  void OnRenderingStateChanged() override {}

  // ---- What other parts call ----
  void SetCurrentZoomLevel() override;
  void EnableDisableControls();
  void OnBnClickedRtStop() override;
  void DisplayContextMenu(int x, int y, CWnd* window) override;
  void ScrollToProgressSection();
  void OnExitOrvista() {}

  // ---- Buttons ----
  void OnBnClickedRtStart();
  void OnBnClickedRtStartWindow();
  void OnBnClickedRtCalculateRadiosity();
  void OnSave();
  void OnPan();
  void OnBnClickedOpenInEditor();
  void OnBnClickedOpenInViewer();
  void OnRtZoomfs();
  void OnRtZoomToFit();
  void OnSelchangeRaytraceZoom();

  COV4RaytraceManagerHolder* GetSectionHolder() const { return m_pHolder; }
  // The icon the file association gave the viewer button (the button's own), null when none did.
  HICON GetViewerIcon() const { return m_hViewerIcon; }
  COV4BitmapButton& Button(int id);
  CComboBox& ZoomCombo() { return m_zoom; }

 protected:
  void OnSize(UINT type, int cx, int cy);
  void OnContextMenu(CWnd* window, CPoint point);
  void OnRButtonUp(UINT, CPoint) { Default(); }
  int OnCreate(LPCREATESTRUCTW) { return int(Default()); }

  void InternalOnSize(int cx, int cy);
  void SetViewerButtonIcon();
  void CreateSectionHolder();
  void PopulateZoomCombo();
  // The current drawing's layout control, its raytrace window (only when made) and whether that
  // window holds no image.
  COV4LayoutControl* CurrentLayoutControl();
  COV4RaytraceWindow* CurrentRaytraceWindow();

 private:
  COV4BitmapButton m_save, m_radiosity, m_print, m_zoom100, m_stop, m_renderWindow, m_render, m_zoomToFit,
      m_openInEditor, m_openInViewer;
  CComboBox m_zoom;
  COV4RaytraceManagerHolder* m_pHolder = nullptr;
  HICON m_hViewerIcon = nullptr;
};
