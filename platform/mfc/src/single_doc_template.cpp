// The single-document template: one document, one frame, one view.
#include "afxsdi.h"

#include <algorithm>

// Keeps one document together with its frame and view and reuses all three when another file is
// opened. OpenDocumentFile drives the work: with no document present it makes one and has
// CreateFrame build the windows, otherwise it empties the present document and loads into it.
// AddDocument and RemoveDocument keep m_pOnlyDoc in step with the base template's list, and
// removing that document also clears the cached frame and view.
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) {
    // Held in a local because closing can come back through RemoveDocument and clear m_pOnlyDoc.
    // Afterwards the local is just compared, and used again if the document is still registered.
    CDocument* doc = m_pOnlyDoc;
    doc->OnCloseDocument();
    if (m_pOnlyDoc == doc) RemoveDocument(doc);  // one that does not delete itself
  }
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // The position is a non-null marker, not an address. GetNextDoc tests it, returns m_pOnlyDoc and
  // sets it to null, so a walk ends after one document.
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(uintptr_t(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& position) const {
  CDocument* doc = position ? m_pOnlyDoc : nullptr;
  position = nullptr;
  return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  if (m_pOnlyDoc == doc) {
    m_pOnlyDoc = nullptr;
    m_pFrame = nullptr;
    m_pView = nullptr;
  }
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name = u"Untitled";
  doc->SetTitle(name);
}

BOOL CSingleDocTemplate::CreateFrame(CDocument* doc) {
  CObject* made = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  auto* frame = dynamic_cast<CFrameWnd*>(made);
  if (!frame) {
    delete made;
    return FALSE;
  }
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = frame;
  CString title;
  GetDocString(title, windowTitle);
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  if (!frame->CreateEx(0, nullptr, title, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, rect, nullptr, 0, &context)) {
    if (!frame->m_hWnd) delete frame;
    return FALSE;
  }
  // The menu goes on before the client area is measured below, since a menu bar takes height from
  // it.
  if (m_hMenuShared) ::SetMenu(frame->m_hWnd, m_hMenuShared);
  CObject* madeView = m_pViewClass ? m_pViewClass->CreateObject() : nullptr;
  auto* view = dynamic_cast<CView*>(madeView);
  if (!view) {
    delete madeView;
    frame->DestroyWindow();
    return FALSE;
  }
  // The view fills what the status bar leaves of the client area.
  RECT client{};
  frame->GetClientRect(&client);
  if (HWND bar = ::GetDlgItem(frame->m_hWnd, AFX_IDW_STATUS_BAR)) {
    RECT barRect{};
    ::GetWindowRect(bar, &barRect);
    // A client bottom of 400 and a bar 20 high leave the view 380. The max stops the height going
    // negative when the bar is taller than the client area.
    client.bottom = std::max(client.top, client.bottom - (barRect.bottom - barRect.top));
  }
  if (!view->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, client, frame, AFX_IDW_PANE_FIRST, &context)) {
    frame->DestroyWindow();
    return FALSE;
  }
  // Stored once both windows exist, so a failed CreateFrame leaves no pointer to a destroyed
  // window here.
  m_pFrame = frame;
  m_pView = view;
  if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  return TRUE;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL makeVisible) {
  CDocument* doc = m_pOnlyDoc;
  bool made = false;
  if (!doc) {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    made = true;
    if (!CreateFrame(doc)) {
      // The registration test must come first: if tearing down the frame already removed the
      // document, the pointer is not followed.
      if (m_pOnlyDoc == doc && !doc->GetFirstViewPosition()) {
        RemoveDocument(doc);
        delete doc;
      }
      return nullptr;
    }
  } else {
    doc->DeleteContents();
  }
  if (!path) {
    doc->SetPathName(u"", FALSE);
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      // Just a frame made by this call is destroyed; a reused one stays open when loading fails.
      if (made && m_pFrame) m_pFrame->DestroyWindow();
      return nullptr;
    }
  } else {
    if (!doc->OnOpenDocument(path)) {
      if (made && m_pFrame) m_pFrame->DestroyWindow();
      return nullptr;
    }
    // Set after loading succeeds, so a failed open does not give the document the new path.
    doc->SetPathName(path);
  }
  if (m_pView) m_pView->OnInitialUpdate();
  if (makeVisible && m_pFrame) m_pFrame->ShowWindow(SW_SHOW);
  return doc;
}
