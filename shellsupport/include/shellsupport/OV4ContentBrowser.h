#pragma once
// A window that shows the content-library namespace as an Explorer view inside the web browser
// control: navigation by item-ID list, back, up and to the desktop; every completed navigation and
// change of the Back and Up states told to the parent (WM_NOTIFY with a plain NMHDR) and to the
// virtual hooks; and the view mode chosen by the kind of folder shown.
#include <shellsupport/OV4ShellSupport.h>

#include <afxwin.h>
#include <win32/oleauto.h>
#include <win32/shobjidl.h>

class COV4ContentBrowserControl;

// Notification codes sent to the parent.
#define OV4CB_FOLDER_CHANGED 100
#define OV4CB_BACK_STATE_CHANGED 101
#define OV4CB_UP_STATE_CHANGED 102

class OV4SS_EXPORT COV4ContentBrowser : public CWnd {
  DECLARE_MESSAGE_MAP()

 public:
  COV4ContentBrowser();
  ~COV4ContentBrowser() override;
  COV4ContentBrowser(const COV4ContentBrowser&) = delete;
  COV4ContentBrowser& operator=(const COV4ContentBrowser&) = delete;

  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr);
  // Escape is consumed, so that neither the control nor a dialog around the browser sees it.
  BOOL PreTranslateMessage(MSG* msg) override;

  // A null folder shows the desktop.
  void NavigateToPidl(const ITEMIDLIST* folder);
  void NavigateToContentRoot();
  virtual void NavigateToInitialFolder();
  void NavigateBack();
  void NavigateUp();
  void NavigateToDesktop();
  void Refresh();
  // Owned by the browser; replaced at the next completed navigation.
  const ITEMIDLIST* GetCurrentFolder() const { return m_pCurrentFolder; }
  BOOL IsBackEnabled() const { return m_bBackEnabled; }
  BOOL IsUpEnabled() const { return m_bUpEnabled; }

  // Kind 0 content roots, 1 libraries and their folders, 2 anything else: the shell's view mode.
  virtual UINT GetViewMode(int kind);
  virtual void OnBackButtonStateChanged(BOOL enabled);
  virtual void OnUpButtonStateChanged(BOOL enabled);
  virtual void OnFolderChanged(const ITEMIDLIST* folder);

  // The control's events this window handles, by DISPID; the table ends with a null handler.
  struct EventSinkEntry {
    DISPID id;
    void (*handler)(COV4ContentBrowser* self, DISPPARAMS* params);
  };
  static const EventSinkEntry* GetEventSinkMap();

 protected:
  void PreSubclassWindow() override;
  // A new copy of the first list of the data object's "Shell IDList Array": the folder that holds
  // the items.
  ITEMIDLIST* GetSelectionPidl(IDataObject* data);
  // Borrowed, not counted.
  IShellBrowser* GetBrowserInterface();
  HRESULT GetFolderViewObject(IFolderView** out);
  void ChangeViewModeToDefault(const ITEMIDLIST* folder);
  BOOL CreateFolderView();
  LRESULT SendParentNotification(UINT code);

  int OnCreate(LPCREATESTRUCTW create);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();

  void OnCommandStateChangeExplorer1(long command, VARIANT_BOOL enable);
  void OnOnVisibleExplorer1(VARIANT_BOOL visible);
  void OnNavigateComplete2Explorer1(IDispatch* control, VARIANT* url);

 private:
  COV4ContentBrowserControl* m_pWebControl;
  ITEMIDLIST* m_pCurrentFolder = nullptr;
  BOOL m_bBackEnabled = FALSE;
  BOOL m_bUpEnabled = FALSE;
  BOOL m_bCreating = FALSE;
};
