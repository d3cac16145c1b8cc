#pragma once
// The walkabout manager panel (manager kind 9): the display-mode combo box with the load-model
// button, the walkabout section holder, and a collapsible group of buttons that move the current
// drawing's walkabout camera a step at a time, in orbit or walk mode and pan or zoom mode. Its
// context menu, also opened by the walkabout window, adds cameras and commands. One panel serves
// all drawings and always acts on the current one.
#include <browser2/AutoRepeatOV4BitmapButton.h>
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Docker.h>
#include <browser2/OV4RenderPreviewWindow.h>

#include <dbmain.h>

#include <vector>

class COV4LayoutControl;
class COV4RenderPreviewManagerSectionHolder;
class COV4View;

#define OV4_RENDER_PREVIEW_MANAGER_TEMPLATE 4299

class COV4RenderPreviewManager : public COV4Docker, public IOV4WalkaboutPanel {
  DECLARE_MESSAGE_MAP()
 public:
  enum ControlId {
    kLoadModel = 8077, kTitle = 8067, kDisplayMode = 8031, kExpand = 4337, kGroup = 8030, kPanZoom = 8029,
    kPanUp = 8025, kPanRight = 8028, kPanLeft = 8027, kPanDown = 8026, kPageDown = 2141, kUp = 2145, kRight = 2144,
    kPageUp = 2130, kMotionType = 2120, kLeft = 2142, kDown = 2143
  };
  // The context menu's commands; cameras from kMenuCameraFirst on.
  enum MenuCommand {
    kMenuLoadModel = 1, kMenuModeFirst = 2, kMenuWalk = 7, kMenuOrbit = 8, kMenuPan = 9, kMenuZoom = 10,
    kMenuNamedView = 11, kMenuSaveImage = 12, kMenuAcadView = 13, kMenuRender = 14, kMenuRenderWindow = 15,
    kMenuRadiosity = 16, kMenuDuplicateCamera = 17, kMenuCameraFirst = 50
  };

  explicit COV4RenderPreviewManager(CWnd* parent = nullptr);
  ~COV4RenderPreviewManager() override;
  static COV4Docker* Make(AcApDocument* document);
  static void RegisterManagerKind();

  // Made from the localized resource library's template unless a module was given.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  BOOL IsDocumentIndependent() override { return TRUE; }

  void OnDatabaseChanged(const AcDbDatabase* db, const AcDbObject* object) override;
  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentActivated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void OnRadiosityStarted(AcApDocument* doc) override;
  void OnRadiosityEnded(AcApDocument* doc) override;
  void OnRaytraceSettingsChanged(AcApDocument* doc) override;
  void OnRenderingStateChanged() override;
  void OnModelLoaded(AcApDocument* doc) override;

  // ---- What the walkabout window and the sections use ----
  int OrbitMode() const override { return m_nOrbitMode; }
  int PanMode() const override { return m_nPanMode; }
  void DisplayContextMenu(int x, int y, CWnd* owner) override;
  BOOL SetNavigationButtonsToMode();
  void EnableNavigationControls(BOOL enable, BOOL parallel);
  void EnableDisableControls();
  void SetupDisplayComboBox();
  void UpdateAnalysisSection();
  COV4RenderPreviewManagerSectionHolder* GetSectionHolder() const { return m_pHolder; }
  COV4BitmapButton& Button(int id);

  // ---- Buttons and the combo box ----
  void OnButtonWalkaboutMotiontype();
  void OnButtonWalkaboutLeft();
  void OnButtonWalkaboutRight();
  void OnButtonWalkaboutPgup();
  void OnButtonWalkaboutPgdn();
  void OnButtonWalkaboutUp();
  void OnButtonWalkaboutDown();
  void OnButtonPanUp();
  void OnButtonPanDown();
  void OnButtonPanLeft();
  void OnButtonPanRight();
  void OnButtonPanzoom();
  void OnCheckExpandNavigationGroup();
  void OnSelchangeComboDisplaymode();
  void OnLoadmodel();

 protected:
  // The holder object the panel makes (a test may give another).
  virtual COV4RenderPreviewManagerSectionHolder* MakeSectionHolder();
  BOOL CreateSectionHolder();
  void InternalOnSize(int cx, int cy);
  void RedrawControls();
  // The camera submenu: TRUE when at least one camera was put in. Each item's camera is kept.
  BOOL PopulateCameraPopupMenu(HMENU menu);
  BOOL SwitchViewToCamera(COV4View* view, UINT itemId);

  int OnCreate(LPCREATESTRUCTW cs);
  void OnSize(UINT type, int cx, int cy);
  void OnRButtonUp(UINT, CPoint) {}
  void OnContextMenu(CWnd* window, CPoint point);
  LRESULT OnAutoRepeatEnded(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc) { return COV4Dialog::OnEraseBkgnd(dc); }
  LRESULT OnNcPaint(WPARAM, LPARAM) { return 0; }

 private:
  // One step: the walkabout window's operation with the amount from the stored step values.
  void NavigationStep(int button);
  BOOL IsExpanded();

  COV4BitmapButton m_loadModel;
  CStatic m_title;
  CComboBox m_displayMode;
  CButton m_expand;
  CButton m_group;
  COV4BitmapButton m_panZoom;
  CAutoRepeatOV4BitmapButton m_panUp, m_panRight, m_panLeft, m_panDown;
  CAutoRepeatOV4BitmapButton m_pageDown, m_up, m_right, m_pageUp;
  COV4BitmapButton m_motionType;
  CAutoRepeatOV4BitmapButton m_left, m_down;
  int m_nOrbitMode = 1;
  int m_nPanMode = 1;
  COV4RenderPreviewManagerSectionHolder* m_pHolder = nullptr;
  // The cameras of the last camera submenu, by item id - 50.
  std::vector<AcDbObjectId> m_menuCameras;
};
