#pragma once
// The library file dialog: a material, light or plant picked from the content-library namespace in
// the common file dialog, extended by a folder tree, a large preview of the selected entry and
// fourteen panels of favourite entries whose thumbnails one worker thread makes. The dialog stays
// inside its content type's root, remembers the last entry per content type and, for materials,
// turns an image file into a new material.
#include <shellsupport/OV4SSBaseFileDialog.h>

#include <afxstr.h>
#include <nkt/bitmap_preview.h>

#include <atomic>

class CShellTreeCtrl;
class COV4FileDialog;

// A preview window of the dialog: the thumbnail of one entry, a red mark while it is being made,
// the entry as its description ("*" in front while the picture is provisional) and a tooltip of the
// entry's library and path. Every text and flag is guarded by its own lock: the worker thread sets
// them, and hands the picture over to the window's thread by a posted message.
class OV4SS_EXPORT COV4NSE_BitmapPreview : public CNKTBitmapPreview {
 public:
  COV4NSE_BitmapPreview();
  ~COV4NSE_BitmapPreview() override;

  static void SetLibraryString(const WCHAR* text);
  static void SetPathString(const WCHAR* text);

  void SetLoading(BOOL loading);
  BOOL GetLoading();
  CString GetDescription();
  void SetDescription(const WCHAR* text);
  CString GetToolTip();
  void SetToolTip(const WCHAR* text);
  // On the window's thread.
  void ClearThumbnail();
  // On the worker thread: makes the entry's thumbnail (quick asks for a provisional one).
  HRESULT DisplayThumbnail(const WCHAR* description, const WCHAR* rootName, BOOL quick);

 protected:
  BOOL DrawPreview(CDC* dc, RECT* rect) override;
  virtual BOOL OnDrawImage(CDC* dc, const RECT* rect);
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CRITICAL_SECTION m_cs[3];  // loading, description, tooltip
  BOOL m_bLoading = FALSE;
  CString m_strDescription, m_strToolTip;
  HBITMAP m_pendingBitmap = nullptr;  // made by the worker, not yet shown (guarded by m_cs[0])
  bool m_pendingClear = false;
  std::atomic<HWND> m_window{nullptr};  // the handle as other threads may read it
};

// Closes the dialog's worker tick and the running mark when the common dialog's frame is closed.
class OV4SS_EXPORT COV4CatchOnCancelMsg : public CDialog {
 public:
  explicit COV4CatchOnCancelMsg(COV4FileDialog* dialog) : m_pDialog(dialog) {}

 protected:
  void OnOK() override;
  void OnCancel() override;

 private:
  COV4FileDialog* m_pDialog;
};

class OV4SS_EXPORT COV4FileDialog : public COV4SSBaseFileDialog {
  DECLARE_DYNAMIC(COV4FileDialog)
  DECLARE_MESSAGE_MAP()

 public:
  // type: 0 materials, 1 lights, 2 plants.
  COV4FileDialog(BOOL open, int type, const ITEMIDLIST* initialFolder, CWnd* parent = nullptr, const WCHAR* title = nullptr);
  COV4FileDialog(BOOL open, int type, const WCHAR* initialPath, CWnd* parent = nullptr, const WCHAR* title = nullptr);
  ~COV4FileDialog() override;
  COV4FileDialog(const COV4FileDialog&) = delete;
  COV4FileDialog& operator=(const COV4FileDialog&) = delete;

  INT_PTR DoModal() override;
  // Owned by the dialog.
  const ITEMIDLIST* GetPidl() const { return m_pCurrentItem; }
  void SetOkButtonText(const WCHAR* folderCaption, const WCHAR* itemCaption);

  virtual WCHAR* GetLibraryName(int type);
  virtual WCHAR* GetString(int id);
  virtual const WCHAR* GetRegistryKey();
  virtual void OnFolderChange(const ITEMIDLIST* folder);

  static int OV4FDToLT(int type);
  ITEMIDLIST* GetPidlFromPath(const WCHAR* path);
  void KillThumbWorkerThreadTimer();
  void SetPreviewPath(const WCHAR* path);
  CString GetPreviewPath();

  // The panels and the worker.
  void CreatePreviewPanels();
  BOOL SetPanel(int index, const WCHAR* path);
  int GetPanelFromID(int id);
  CString GetPanelDescription(int index);
  void SetPanelDescription(int index, const WCHAR* text);
  BOOL IsHwndPreviewPanel(HWND window);
  LRESULT OnPreviewLButtonUp(WPARAM id, LPARAM);
  LRESULT OnPreviewRButtonUp(WPARAM id, LPARAM);
  void SetThumbsDirty();
  void RestartThread();
  void KillThread();
  static UINT ThumbWorkerProcess(LPVOID argument);

 protected:
  COV4FileDialog(BOOL open, const WCHAR* defExt, const WCHAR* fileName, DWORD flags, const WCHAR* filter, CWnd* parent);

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnFileNameOK() override;
  void OnFileNameChange() override;
  void OnFolderChange() override;

  BOOL SetAsCurrent(const ITEMIDLIST* item);
  BOOL SetAsCurrent(const WCHAR* path);
  ITEMIDLIST* GetPidlFromLastUsed();
  BOOL UpdateLastUsed();
  void CheckPidlIsInsideCorrectRoot();
  void SetPidlToCurrentRoot();
  BOOL SetViewToDefault(const ITEMIDLIST* folder);
  BOOL IsPidlImage(const ITEMIDLIST* item);
  void GetLocalPathFromPidl(ITEMIDLIST* item, WCHAR* out);
  void CommonCtor();

  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();
  void OnContextMenu(CWnd*, CPoint) {}
  void OnTimer(UINT_PTR id);
  void OnMouseMove(UINT, CPoint) {}
  void OnSelchangedShelltreectrl(NMHDR* header, LRESULT* result);
  LRESULT OnFileAdded(WPARAM wParam, LPARAM lParam);
  void LayoutPanels(int clientHeight);

  CShellTreeCtrl* m_pTree = nullptr;
  COV4NSE_BitmapPreview* m_pLargePreview = nullptr;
  COV4NSE_BitmapPreview* m_pPanels[14] = {};
  int m_nContentType = 0;
  ITEMIDLIST* m_pCurrentItem = nullptr;
  BOOL m_bTreeSync = TRUE;
  BOOL m_bFolderTracking = TRUE;
  BOOL m_bWorkerRunning = FALSE, m_bWorkerStop = FALSE;  // guarded by the worker lock
  BOOL m_bThumbsDirty = FALSE;
  BOOL m_bRestarting = FALSE;  // a tick is starting the worker again
  CString m_strPreviewPath;
  BOOL m_bOkCaptions = FALSE;
  CString m_strFolderCaption, m_strItemCaption;
  COV4CatchOnCancelMsg* m_pCancelCatcher = nullptr;
  UINT_PTR m_nTickTimer = 0, m_nSelectionTimer = 0;
  ULONG m_nChangeNotify = 0;
  CRITICAL_SECTION m_cs[5];  // panel table, preview path, registry key, large preview, library name
  HANDLE m_hWorker = nullptr;
  const WCHAR* m_pTitle = nullptr;
  WCHAR m_szLibraryName[MAX_PATH] = {};
};
