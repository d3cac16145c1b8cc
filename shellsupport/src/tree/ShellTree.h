#pragma once
// The folder tree of the library file dialog: a tree control that shows the shell namespace from
// the desktop down, fills each branch when it is first expanded, and hands drops on its folders to
// the folder's own drop target.
//  - CShellPidl / CShellString: an item ID list of the shell allocator, and a display name record
//    of the shell with the list it speaks of.
//  - CNKTTreeCtrl: flicker-free painting, selection by right click, expansion of the item under a
//    drag that rests on it.
//  - CWaitingTreeCtrl: fills a branch on demand while a wait thread runs and the picture holds.
//  - CShellTreeCtrl: the namespace's folders as items.
//  - CNKTShellDropTarget: the window's drop target, forwarding drops to the folder under the cursor.
#include <afxwin.h>
#include <nkt/drop_target.h>
#include <win32/shell.h>
#include <win32/shlobj.h>
#include <win32/shobjidl.h>

#include <atomic>
#include <thread>

// The messages the drop target sends to its tree.
#define WM_SHELLTREE_DRAGENTER 0x900
#define WM_SHELLTREE_DRAGLEAVE 0x901
#define WM_SHELLTREE_TARGETAT 0x905  // wParam: LPITEMIDLIST* (out), lParam: POINT* in screen coordinates
#define NKT_HOVER_TIMER 13152
#define NKT_HOVER_TICKS 9

// Fill options of a branch.
#define SHELLTREE_NONFOLDERS 0x0001
#define SHELLTREE_HIDDEN 0x0002

class CShellPidl {
 public:
  CShellPidl();
  explicit CShellPidl(LPITEMIDLIST owned);  // takes the list
  CShellPidl(const CShellPidl& other);      // a copy of the list
  CShellPidl(CShellPidl&& other) noexcept;
  CShellPidl& operator=(const CShellPidl& other);
  CShellPidl& operator=(CShellPidl&& other) noexcept;
  ~CShellPidl();

  // Frees the list held and takes this one.
  void Attach(LPITEMIDLIST owned);
  LPITEMIDLIST Detach();
  operator LPCITEMIDLIST() const { return m_pidl; }
  LPITEMIDLIST Get() const { return m_pidl; }
  bool IsNull() const { return m_pidl == nullptr; }
  // A copy with the shell allocator, for a receiver that frees it.
  LPITEMIDLIST Copy() const;

  // The process-wide allocator and desktop folder, held while any holder lives (not AddRef'ed).
  static IMalloc* Allocator();
  static IShellFolder* Desktop();

 private:
  LPITEMIDLIST m_pidl = nullptr;
};

class CShellString {
 public:
  CShellString() { m_strret.uType = STRRET_CSTR; m_strret.cStr[0] = 0; }
  ~CShellString() { Free(); }
  CShellString(const CShellString&) = delete;
  CShellString& operator=(const CShellString&) = delete;

  // The record for the shell to fill; what it held is freed first.
  STRRET* GetStrRet() {
    Free();
    return &m_strret;
  }
  // The list an offset record is read against.
  CShellPidl& Pidl() { return m_pidl; }
  // The text, whatever the record's form.
  CString GetString() const;

 private:
  void Free();
  STRRET m_strret{};
  CShellPidl m_pidl;
};

class CNKTTreeCtrl : public CTreeCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  CNKTTreeCtrl() = default;
  ~CNKTTreeCtrl() override = default;

  void SetSelectOnRightClick(BOOL on) { m_bSelectOnRightClick = on; }
  void SetExpandWhileDragging(BOOL on) { m_bExpandWhileDragging = on; }

 protected:
  void PreSubclassWindow() override;
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  LRESULT OnRButtonDownMessage(WPARAM keys, LPARAM point);
  LRESULT OnDropTargetDragOver(WPARAM info, LPARAM data);
  void OnTimer(UINT_PTR id);
  void StopHoverTimer();

  CNKTEmbeddedDropTarget m_dropTarget;
  BOOL m_bDropTargetRegistered = FALSE;
  BOOL m_bSelectOnRightClick = FALSE;
  BOOL m_bExpandWhileDragging = TRUE;
  BOOL m_bHoverTimer = FALSE;
  int m_nHoverTicks = 0;
  BOOL m_bHoverOnButton = FALSE;
};

class CWaitingTreeCtrl : public CNKTTreeCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  CWaitingTreeCtrl() = default;
  ~CWaitingTreeCtrl() override;

  virtual void BeginWaitAnimation(HTREEITEM) {}
  virtual void DrawWaitFrame(BOOL /*byTick*/, int /*total*/, int /*done*/) {}
  virtual void EndWaitAnimation() {}
  virtual BOOL ShouldRepopulate(HTREEITEM) { return FALSE; }
  virtual BOOL FillChildren(HTREEITEM) { return TRUE; }

 protected:
  void OnItemExpanding(NMHDR* header, LRESULT* result);
  void OnItemExpanded(NMHDR* header, LRESULT* result);
  BOOL OnEraseBkgnd(CDC* dc);

  // Progress of the branch being filled: the pair, and a wake of the wait thread.
  void SetProgress(int total, int done);
  void StepProgress();
  void StartWaitThread(HTREEITEM item);
  void StopWaitThread();
  void DeleteChildren(HTREEITEM item);

  HTREEITEM m_hFilling = nullptr;
  HTREEITEM m_hLoading = nullptr;
  CString m_strLoading = u"Loading...";
  CBitmap m_snapshot;
  BOOL m_bSnapshot = FALSE;
  std::thread m_waitThread;
  std::atomic<bool> m_bStop{false};
  HANDLE m_hTickEvent = nullptr;
  HANDLE m_hProgressEvent = nullptr;
  UINT m_nTimer = 0;
  UINT m_nTickPeriod = 0;  // milliseconds; 0: no tick
  std::atomic<int> m_nTotal{0};
  std::atomic<int> m_nDone{0};
};

class CNKTShellDropTarget : public IDropTarget {
 public:
  explicit CNKTShellDropTarget(HWND window = nullptr);
  virtual ~CNKTShellDropTarget() = default;
  void SetWindow(HWND window) { m_hWnd = window; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  // The drop target of the folder at the point; null when there is none.
  IDropTarget* TargetAt(POINTL point);
  void Probe(POINTL point, DWORD* effect);

  HWND m_hWnd;
  std::atomic<LONG> m_nRefs{1};
  UINT m_cfShellIDList;
  IDataObject* m_pData = nullptr;  // not AddRef'ed: only during the drag
  DWORD m_dwKeys = 0;
};

class CShellTreeCtrl : public CWaitingTreeCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  CShellTreeCtrl();
  ~CShellTreeCtrl() override;

  void FillRoot(DWORD options);
  BOOL SelectPidl(LPCITEMIDLIST folder);
  CShellPidl GetSelectedPidl();
  BOOL FillChildren(HTREEITEM item) override;

 protected:
  void PreSubclassWindow() override;
  void OnDeleteItem(NMHDR* header, LRESULT* result);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  LRESULT OnShellDragEnter(WPARAM, LPARAM);
  LRESULT OnShellDragLeave(WPARAM, LPARAM);
  LRESULT OnShellTargetAt(WPARAM out, LPARAM point);

  // One record per item.
  struct ItemData {
    IShellFolder* parent = nullptr;  // AddRef'ed
    CShellPidl pidl;                 // absolute
    DWORD options = 0;
  };
  HTREEITEM InsertChild(HTREEITEM parent, IShellFolder* folder, LPCITEMIDLIST parentPidl, LPCITEMIDLIST child,
                        DWORD options);
  ItemData* DataOf(HTREEITEM item);

  CNKTShellDropTarget* m_pDropTarget;
  UINT m_nCallbackFields = 0;  // display fields left to TVN_GETDISPINFO: none here
};
