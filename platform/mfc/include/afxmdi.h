#pragma once
// Documents, views, document templates and the multiple-document frames of the class library.
//
// A document holds the data of one open file and knows the views that show it; a view is a child
// window of a frame; a multiple-document template makes a document, a child frame and its view
// from their run-time classes and keeps the documents it opened. The main frame holds an MDI
// client window whose children are the child frames, the first of them the active one.
#include <afxwin.h>

#include <vector>

class CDocument;
class CView;
class CDocTemplate;
class CMDIChildWnd;

// The framework's command ids of the file and window menus.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109
#define ID_FILE_MRU_FILE1 0xE110
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_WINDOW_TILE_VERT 0xE134
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_HELP 0xE146
// The id of a frame's first view.
#define AFX_IDW_PANE_FIRST 0xE900
// Sent to a frame's views before the frame is first shown.
#define WM_INITIALUPDATE 0x0364
// Frame style: the active document's title joins the main window's caption.
#define FWS_ADDTOTITLE 0x00008000L

// ---- Command state ---------------------------------------------------------------------------------
// Before a menu opens, each of its items is offered to the command route as CN_UPDATE_COMMAND_UI with
// a CCmdUI, whose handler enables, checks or renames it; an item that no one updates is enabled
// exactly when someone handles its command.
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetText(LPCWSTR text);
  // Offers the item to the target's route; FALSE when nobody updated it.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  HMENU m_hMenu = nullptr;         // the item of a menu, by position
  CWnd* m_pOther = nullptr;        // or of a bar
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
};
#define ON_UPDATE_COMMAND_UI(id, fn) \
  OV_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, OV_VOID(self_->fn(reinterpret_cast<CCmdUI*>(l_))))
#define ON_UPDATE_COMMAND_UI_RANGE(id, last, fn) \
  OV_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, last, OV_VOID(self_->fn(reinterpret_cast<CCmdUI*>(l_))))
#define ON_COMMAND_RANGE(id, last, fn) OV_MSG_ENTRY(WM_COMMAND, 0, id, last, OV_VOID(self_->fn(UINT(LOWORD(w_)))))

// What a frame needs to make its view: the view's class, the document it shows and its template.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// ---- Documents --------------------------------------------------------------------------------------
class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
  DECLARE_MESSAGE_MAP()
 public:
  CDocument() = default;
  ~CDocument() override;  // leaves its template; the views must be gone
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCWSTR title);  // the frames showing the document take it
  const CString& GetPathName() const { return m_strPathName; }
  // The full path; the title becomes its file name.
  virtual void SetPathName(LPCWSTR path, BOOL addToRecent = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  void AddView(CView* view);
  void RemoveView(CView* view);  // the last view leaving closes an auto-deleting document
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& position) const;
  // OnUpdate of every view but the sender.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

  virtual BOOL OnNewDocument();
  // The file through an archive to Serialize; FALSE (with the framework's message) when it cannot.
  virtual BOOL OnOpenDocument(LPCWSTR path);
  virtual BOOL OnSaveDocument(LPCWSTR path);
  // Destroys every frame that shows the document, then the document itself when it auto-deletes.
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  virtual void OnChangedViewList();
  // Another frame still shows the document, or the user agreed to what becomes of its changes.
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  // Unchanged, or saved / discarded as the user answers; FALSE when the user cancels.
  virtual BOOL SaveModified();
  // Saves to the path, or to a path the user picks when it is null or replace is asked.
  virtual BOOL DoSave(LPCWSTR path, BOOL replace = TRUE);
  // Views first, then the document's own map.
  BOOL OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  BOOL m_bAutoDelete = TRUE;

 protected:
  // The framework's message that the file could not be opened (or saved).
  void ReportSaveLoadFailure(LPCWSTR path, BOOL saving);
  void OnFileSave() { DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString()); }
  void OnFileSaveAs() { DoSave(nullptr); }
  void OnFileClose();

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bModified = FALSE;
  std::vector<CView*> m_viewList;
  friend class CDocTemplate;
};

// ---- Views ------------------------------------------------------------------------------------------
// A child window of a frame that draws its document with OnDraw. It joins the document named by
// the creation context and deletes itself when its window is gone.
class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
  DECLARE_MESSAGE_MAP()
 public:
  ~CView() override;  // leaves the document
  CDocument* GetDocument() const { return m_pDocument; }
  // The nearest frame among the window's parents.
  CFrameWnd* GetParentFrame() const;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Own map first, then the document's.
  BOOL OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnPrepareDC(CDC*, void* info = nullptr) { (void)info; }
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
  // The view became active (activate TRUE) or another took its place.
  virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);

  // The window's own scroll bars (SB_HORZ, SB_VERT).
  int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, bar, info, redraw) != 0; }
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const {
    info->cbSize = sizeof *info;
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
  }
  // The largest position the bar's thumb reaches: the maximum less the page beyond its first line.
  int GetScrollLimit(int bar) const;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnPaint();
  void PostNcDestroy() override { delete this; }

  CDocument* m_pDocument = nullptr;
  friend class CDocument;
};

// ---- Document templates ----------------------------------------------------------------------------
class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CDocTemplate() override;  // frees the shared menu
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  // The document strings (string resource of the template's id) and the shared menu (menu
  // resource of the same id) from the resource module.
  virtual void LoadTemplate();
  BOOL GetDocString(CString& out, DocStringIndex index) const;
  HMENU m_hMenuShared = nullptr;
  UINT GetResourceID() const { return m_nIDResource; }

  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& position) const = 0;
  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);
  // yesAlreadyOpen with the document when one of ours has the path (compared without regard to
  // case); yesAttemptNative when the path ends in the template's extension; else yesAttemptForeign.
  virtual Confidence MatchDocType(LPCWSTR path, CDocument*& match);
  virtual CDocument* CreateNewDocument();
  // A child frame with its view of the document; null when it cannot be made.
  virtual CMDIChildWnd* CreateNewFrame(CDocument* doc, CMDIChildWnd* other);
  virtual void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
  // Opens the file (null: a new document) in a new frame; an open document of that path is
  // activated instead. Null when it fails.
  virtual CDocument* OpenDocumentFile(LPCWSTR path, BOOL makeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* doc) = 0;

 protected:
  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};

class CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  using CDocTemplate::CDocTemplate;
  ~CMultiDocTemplate() override;  // closes the documents still open
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& position) const override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  CDocument* OpenDocumentFile(LPCWSTR path, BOOL makeVisible = TRUE) override;
  // The template's file-new name with a running number ("Image1").
  void SetDefaultTitle(CDocument* doc) override;

 protected:
  std::vector<CDocument*> m_docList;
  UINT m_nUntitledCount = 0;
};

// The program's templates: opening a path goes to the template that matches it best.
class CDocManager {
 public:
  CDocManager() = default;
  ~CDocManager();  // deletes the templates
  CDocManager(const CDocManager&) = delete;
  CDocManager& operator=(const CDocManager&) = delete;
  void AddDocTemplate(CDocTemplate* docTemplate);  // loads it and takes ownership
  CDocument* OpenDocumentFile(LPCWSTR path);
  // Asks for a file with the templates' filters and opens it.
  void OnFileOpen();
  // Every document of every template closes (their frames with them).
  void CloseAllDocuments(BOOL endSession);
  BOOL SaveAllModified();
  int GetOpenDocumentCount() const;
  const std::vector<CDocTemplate*>& Templates() const { return m_templateList; }

 private:
  std::vector<CDocTemplate*> m_templateList;
};

// ---- Multiple-document frames --------------------------------------------------------------------------
// The main window: a frame with a menu bar and an MDI client window below its bars. Commands go to
// the active child frame (and through it to its view and document) before the frame's own map.
class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIFrameWnd)
  DECLARE_MESSAGE_MAP()
 public:
  // The window (overlapped style unless given) with the menu and the caption (first line of the
  // string) of the resource id.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  BOOL OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
  // Brings the child frame to the front as the active one.
  void MDIActivate(CWnd* child);
  void MDINext();  // the frontmost child goes to the back
  // Children from the top-left corner, each a caption's height lower and further right.
  void MDICascade();
  // Children side by side in a grid: MDITILE_HORIZONTAL fills rows first, else columns.
  void MDITile(int how = 0);
  // The child frames, active first.
  const std::vector<CMDIChildWnd*>& MDIGetChildren() const { return m_children; }
  CView* GetActiveView() const;
  CDocument* GetActiveDocument() const;
  // The menu bar: the active child's template menu, or the frame's own when no child is open.
  virtual void OnUpdateFrameMenu();
  // The caption: the frame's title, followed by " - " and the active document's title.
  virtual void OnUpdateFrameTitle();
  // The MDI client takes what the bars leave of the client area.
  virtual void RecalcLayout();

  HWND m_hWndMDIClient = nullptr;
  HMENU m_hMenuDefault = nullptr;
  CString m_strTitle;
  DWORD m_dwStyle = 0;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnSize(UINT type, int cx, int cy);
  void OnClose();
  void OnDestroy();
  // The items of the menu about to open are brought up to date through the command route.
  void OnInitMenuPopup(HMENU menu, UINT index, BOOL system);
  void OnWindowNew();
  void OnWindowCascade() { MDICascade(); }
  void OnWindowTileHorz() { MDITile(1); }
  void OnWindowTileVert() { MDITile(0); }

 private:
  friend class CMDIChildWnd;
  std::vector<CMDIChildWnd*> m_children;  // front to back
  CMDIChildWnd* m_pActive = nullptr;
};
#define MDITILE_HORIZONTAL 0x0001

// A frame of one view inside the main frame's MDI client. It deletes itself when its window is gone.
class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
  DECLARE_MESSAGE_MAP()
 public:
  // The child window of the main frame's MDI client with the view of the context.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context);
  BOOL OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  CDocument* GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }
  // The view of the context as the frame's pane.
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  // Views get their initial update, the frame shows and becomes the active one.
  virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  virtual void ActivateFrame(int cmdShow = -1);
  void MDIActivate() { if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this); }
  // The frame became the active child (or stopped being it).
  virtual void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
  virtual void OnUpdateFrameTitle();
  HMENU m_hMenuShared = nullptr;  // the template's menu

 protected:
  virtual BOOL OnCreateClient(LPCREATESTRUCTW cs, CCreateContext* context);
  int OnCreate(LPCREATESTRUCTW cs);
  void OnSize(UINT type, int cx, int cy);
  void OnClose();
  void OnDestroy();
  void PostNcDestroy() override { delete this; }

  CMDIFrameWnd* m_pMDIFrame = nullptr;
  CView* m_pViewActive = nullptr;
};

// ---- Recent files ----------------------------------------------------------------------------------------
// The most recently opened files, newest first, kept in the profile section as "File1", "File2" ...
// and shown in the file menu in place of the item ID_FILE_MRU_FILE1 onwards.
class CRecentFileList {
 public:
  CRecentFileList(UINT start, LPCWSTR section, LPCWSTR entryFormat, int size);
  // The path goes to the top; the same path (without regard to case) is not listed twice.
  void Add(LPCWSTR path);
  void Remove(int index);
  int GetSize() const { return m_nSize; }
  int GetCount() const { return int(m_files.size()); }
  const CString& operator[](int index) const { return m_files.at(size_t(index)); }
  void ReadList();
  void WriteList();
  // Numbered entries ("&1 C:\a.ovi") from the first recent-file item on; without files the
  // first item keeps its own text, greyed.
  void UpdateMenu(HMENU menu);

 private:
  UINT m_nStart;
  CString m_section, m_entryFormat;
  int m_nSize;
  std::vector<CString> m_files;
  CString m_emptyText;  // the menu's own text of the first item
};

// ---- The command line ------------------------------------------------------------------------------------
class CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
  virtual ~CCommandLineInfo() = default;
  // One argument: a flag ("/p", "-p" without its mark) or a file; the first file names the one to open.
  virtual void ParseParam(LPCWSTR param, BOOL flag, BOOL last);

  int m_nShellCommand = FileNew;
  CString m_strFileName;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
};
