#pragma once
// The CAD host's dialog and docking-bar base classes, as the host's plug-ins derive from them.
//  - CAdUiBaseDialog: a dialog made from a template of a given resource module; its colour
//    requests get the host's brushes, and F1 asks the host's help for the dialog (recorded here,
//    as help is: the host shows nothing).
//  - CAdUiDialog adds the host's handling of a resized dialog; CAcUiDialog is the drawing editor's.
//  - CAdUiDockControlBar: a bar in the host's frame with the host's right-click menu (its own two
//    items first, then what the derived bar adds), commands it handles or passes to the frame, and
//    a painted face.
#include <afxwin.h>
#include <win32/objbase.h>

#include <string>
#include <vector>

// The host's help requests, in order: the dialog's help context (0 for none).
std::vector<UINT> AdUiHelpRequests();
void AdUiClearHelpRequests();

class CAdUiBaseDialog : public CDialog {
  DECLARE_DYNAMIC(CAdUiBaseDialog)
  DECLARE_MESSAGE_MAP()
 public:
  CAdUiBaseDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resource = nullptr);
  BOOL OnInitDialog() override;

 protected:
  // The host's brush: the window colour for edits and lists, the face colour for the rest.
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  BOOL OnHelpInfo(HELPINFO* info);
};

class CAdUiDialog : public CAdUiBaseDialog {
  DECLARE_DYNAMIC(CAdUiDialog)
  DECLARE_MESSAGE_MAP()
 public:
  CAdUiDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resource = nullptr);

 protected:
  // A resized dialog repaints whole, so that its face has no stale strips.
  void OnSize(UINT type, int cx, int cy);
};

class CAcUiDialog : public CAdUiDialog {
  DECLARE_DYNAMIC(CAcUiDialog)
 public:
  CAcUiDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resource = nullptr);
  // A modal dialog that needs input from the drawing steps aside: it hides and its owner (the
  // host's window) takes input again while its modal loop goes on. CompleteEditorCommand makes it
  // modal again, shown when restoreDialogs is set.
  void BeginEditorCommand();
  void CompleteEditorCommand(BOOL restoreDialogs = TRUE);
};

// The ids of the host's own items of a docking bar's menu.
#define ID_ADUI_ALLOWDOCK 0xE201
#define ID_ADUI_HIDEBAR 0xE202

class CAdUiDockControlBar : public CControlBar {
  DECLARE_DYNCREATE(CAdUiDockControlBar)
  DECLARE_MESSAGE_MAP()
 public:
  CAdUiDockControlBar() = default;
  using CControlBar::Create;
  // Creates the bar as a child of the host's frame window.
  virtual BOOL Create(CWnd* frame, LPCWSTR title, UINT id = 0xE800, DWORD style = WS_CHILD | WS_VISIBLE);

  virtual BOOL AddCustomMenuItems(LPARAM menu);
  virtual BOOL CanFrameworkTakeFocus();
  virtual void PaintControlBar(CDC* dc);
  virtual BOOL CreateControlBar(LPCREATESTRUCTW cs);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  BOOL IsDockingAllowed() const { return m_bAllowDocking; }
  // The bar's client area changed size (WM_SIZE): rect is the new client rectangle.
  virtual void SizeChanged(CRect* rect, BOOL floating, int flags);
  // The user closes the bar with its close button: TRUE lets the host hide it.
  virtual bool OnClosing();
  // The smallest size of the bar while it floats.
  virtual void GetFloatingMinSize(long* width, long* height);
  // The bar's tool identity (kept, not interpreted).
  void SetToolID(const CLSID* id) { if (id) m_toolId = *id; }
  // Puts the bar where the host last kept it, in this run or an earlier one: floating at its
  // point or docked to its side, at its size. A bar the host has no place for docks to dockBarId,
  // floating at rect when one is given. The host keeps each bar's place (under the lowest number
  // free among the living bars when the bar was made) when the bar goes, and when
  // SaveControlBarPlace is called.
  void RestoreControlBar(UINT dockBarId = AFX_IDW_DOCKBAR_RIGHT, const RECT* rect = nullptr);
  void SaveControlBarPlace();
  int BarOrdinal() const { return m_nOrdinal; }

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnContextMenu(CWnd* window, CPoint point);
  void OnClose();
  void OnShowWindow(BOOL show, UINT status);
  void OnNcLButtonUp(UINT hit, CPoint point);
  LRESULT OnFloatStatus(WPARAM, LPARAM);

  void OnDestroy();
  void OnSize(UINT type, int cx, int cy);

  BOOL m_bAllowDocking = TRUE;
  CLSID m_toolId{};
  int m_nOrdinal = -1;
};

class CAcUiDockControlBar : public CAdUiDockControlBar {
  DECLARE_DYNCREATE(CAcUiDockControlBar)
};

// Readies the host's dialog classes for a library that uses them; every call after the first is
// counted and does nothing more.
void InitAcUiDLL();
int ovacad_acui_init_calls();
