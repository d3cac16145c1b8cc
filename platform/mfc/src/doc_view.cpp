// Documents, views and document templates.
#include <afxmdi.h>
#include <win32/commdlg.h>

#include <algorithm>

// Creates, opens, saves and closes documents and ties them to their views and frames. CDocManager
// asks each template how well a path fits; the chosen CMultiDocTemplate makes the document, then
// the frame, whose create context lets the view join the document in OnCreate, and only then loads
// the file. The view list decides a document's life: when the last view leaves and m_bAutoDelete
// is set, the document closes and deletes itself. Destroying a document takes it off its
// template's list, so code that closes documents works on copies of the lists.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

namespace {
// Lists are stepped by position: the index plus one, so that the end is null.
template <class T>
POSITION first_position(const std::vector<T*>& list) {
  // Positions run from 1 to n; stepping through three items gives 1, 2, 3 and then null. A change
  // to the list in between shifts the items under a held position.
  return list.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}
template <class T>
T* next_at(const std::vector<T*>& list, POSITION& position) {
  const size_t index = size_t(reinterpret_cast<uintptr_t>(position)) - 1;
  T* item = list.at(index);
  position = index + 1 < list.size() ? reinterpret_cast<POSITION>(uintptr_t(index + 2)) : nullptr;
  return item;
}

// The text after the last backslash (or slash).
CString file_name_of(const CString& path) {
  // ReverseFind gives -1 when there is none, so the larger index is the last separator of either
  // kind; without one the whole path is the name.
  const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return slash < 0 ? path : path.Mid(slash + 1);
}
}  // namespace

// ---- Documents --------------------------------------------------------------------------------------

CDocument::~CDocument() {
  // Without this the template would keep a dangling pointer in its list. The template must still
  // be alive here, which is why its destructor detaches the documents that remain.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCWSTR title) {
  m_strTitle = title ? title : u"";
  for (CView* view : m_viewList)
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) frame->OnUpdateFrameTitle();
}

void CDocument::SetPathName(LPCWSTR path, BOOL) {
  m_strPathName = path ? path : u"";
  SetTitle(file_name_of(m_strPathName));
}

void CDocument::AddView(CView* view) {
  if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
  m_viewList.push_back(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  // Cleared so that the view's destructor does not come back here.
  view->m_pDocument = nullptr;
  // The frames left number their captions anew.
  for (CView* other : m_viewList)
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(other->GetParentFrame())) {
      frame->OnUpdateFrameTitle();
      break;
    }
  // Kept last: with no view left this can end in the deletion of the document.
  OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const { return first_position(m_viewList); }
CView* CDocument::GetNextView(POSITION& position) const { return next_at(m_viewList, position); }

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // A copy, since OnUpdate may add or remove views and so invalidate the iterators of the list.
  const std::vector<CView*> views = m_viewList;
  for (CView* view : views)
    if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

void CDocument::OnChangedViewList() {
  // OnCloseDocument clears m_bAutoDelete while it removes the views, so this does not call it a
  // second time.
  if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCWSTR path) {
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    ReportSaveLoadFailure(path, FALSE);
    return FALSE;
  }
  // Cleared only once the file is open, so that a wrong path leaves the present contents alone.
  DeleteContents();
  try {
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    // A broken file may have filled the document in part; that part is thrown away.
    DeleteContents();
    AfxMessageBox(u"The document could not be read.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::ReportSaveLoadFailure(LPCWSTR path, BOOL saving) {
  CString text;
  text.Format(saving ? u"Unable to save the document %s." : u"Unable to open the document %s.", path ? path : u"");
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CDocument::OnSaveDocument(LPCWSTR path) {
  CFile file;
  if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
    AfxMessageBox(u"The document could not be saved.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  try {
    CArchive ar(&file, CArchive::store);
    Serialize(ar);
    // Close writes out what is still buffered, so it belongs in the try block: a full disk may
    // show only here, and the modified flag must then stay set.
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    AfxMessageBox(u"The document could not be saved.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// An empty path asks the user for one, offering the title as the name. With replace FALSE the file
// is written but the document keeps its path and title.
BOOL CDocument::DoSave(LPCWSTR path, BOOL replace) {
  CString chosen = path ? path : u"";
  if (chosen.IsEmpty()) {
    WCHAR buffer[MAX_PATH] = {};
    CString name = m_strTitle;
    CString ext;
    if (m_pDocTemplate) m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt);
    lstrcpynW(buffer, name, MAX_PATH);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    // The dialog wants the extension without its dot: .txt is passed as txt.
    ofn.lpstrDefExt = ext.IsEmpty() ? nullptr : ext.GetString() + (ext[0] == u'.' ? 1 : 0);
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!GetSaveFileNameW(&ofn)) return FALSE;
    chosen = buffer;
  }
  if (!OnSaveDocument(chosen)) return FALSE;
  if (replace) SetPathName(chosen);
  return TRUE;
}

// TRUE means the caller may go on. Yes returns the outcome of DoSave, so a cancelled file dialog
// or a failed write also stops the closing; No goes on without saving.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString text;
  text.Format(u"Save changes to %s?", m_strPathName.IsEmpty() ? m_strTitle.GetString() : m_strPathName.GetString());
  switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
    default: return TRUE;
  }
}

// A view in another frame keeps the document open, so nothing is asked; only the last frame leads
// to the question.
BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
  for (CView* view : m_viewList)
    if (view->GetParentFrame() != frame) return TRUE;
  return SaveModified();
}

void CDocument::OnCloseDocument() {
  // Destroying the frames takes the views away; the document must outlive that.
  const BOOL autoDelete = m_bAutoDelete;
  // Off while the views go, or the last RemoveView would call this method again through
  // OnChangedViewList and delete the document inside the loop.
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    CFrameWnd* frame = view->GetParentFrame();
    if (frame && frame->m_hWnd) frame->DestroyWindow();
    else view->DestroyWindow();
    // A view that stays (its window was not destroyed) leaves the list all the same.
    if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // Nothing may touch the document after this; a caller must treat its pointer as dead when
  // m_bAutoDelete is set.
  if (m_bAutoDelete) delete this;
}

void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  OnCloseDocument();
}

BOOL CDocument::OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CCmdTarget::OnCmdMsg(id, message, code, wParam, lParam, result);
}

// These commands arrive through CView::OnCmdMsg when the view itself has not handled them.
BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
END_MESSAGE_MAP()

// ---- Views ------------------------------------------------------------------------------------------

CView::~CView() {
  // This may delete the document, if this was its last view.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
  for (HWND w = ::GetParent(m_hWnd); w; w = ::GetParent(w)) {
    CWnd* wnd = CWnd::FromHandlePermanent(w);
    if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(wnd);
  }
  return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs) {
  // Only a class left open is filled in. A background brush may be given as a system colour index
  // plus one, hence COLOR_WINDOW + 1.
  if (!cs.lpszClass)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1)));
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCTW cs) {
  // The creation parameter is taken as a CCreateContext, like the one CreateNewFrame fills, so a
  // view must be created with such a context or with null; with null it joins no document.
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activateView, CView*) {
  if (activate && activateView == this) ::SetFocus(m_hWnd);
}

int CView::GetScrollLimit(int bar) const {
  SCROLLINFO info{};
  if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE)) return 0;
  // The last position at which a full page still shows: a range of 0 to 99 with page 10 gives 99 -
  // 9 = 90. A page of 0 gives nMax, and a page larger than the range gives nMin.
  const int page = int(info.nPage) - 1;
  return std::max(info.nMin, info.nMax - (page > 0 ? page : 0));
}

BOOL CView::OnCmdMsg(UINT id, UINT message, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CWnd::OnCmdMsg(id, message, code, wParam, lParam, result)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(id, message, code, wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- Document templates ----------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() {
  if (m_hMenuShared) DestroyMenu(m_hMenuShared);
}

void CDocTemplate::LoadTemplate() {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(m_nIDResource), RT_MENU);
  if (m_strDocStrings.IsEmpty()) {
    WCHAR text[1024] = {};
    if (LoadStringW(AfxGetResourceHandle(), m_nIDResource, text, 1024) > 0) m_strDocStrings = text;
  }
  if (!m_hMenuShared) m_hMenuShared = LoadMenuW(module, MAKEINTRESOURCEW(m_nIDResource));
}

// Fields are separated by line breaks, and index is the number of breaks to skip. With A, B and C
// as fields, index 1 starts after the first break and yields B; index 3 finds no third break and
// returns FALSE with out empty.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  out.Empty();
  int start = 0;
  for (int i = 0; i < int(index); ++i) {
    start = m_strDocStrings.Find(u'\n', start);
    if (start < 0) return FALSE;
    ++start;
  }
  const int end = m_strDocStrings.Find(u'\n', start);
  out = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return TRUE;
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCWSTR path, CDocument*& match) {
  match = nullptr;
  if (!path) return noAttempt;
  for (POSITION p = GetFirstDocPosition(); p;) {
    CDocument* doc = GetNextDoc(p);
    // Untitled documents have no path and cannot match. Paths are compared as text without regard
    // to case, so a relative and a full path to one file count as different.
    if (!doc->GetPathName().IsEmpty() && doc->GetPathName().CompareNoCase(path) == 0) {
      match = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  GetDocString(ext, filterExt);
  const CString name = path;
  // The extension, dot included, is compared with the end of the path: for C:\a.TXT and .txt,
  // Mid(8 - 4) is .TXT, which matches.
  if (!ext.IsEmpty() && name.GetLength() >= ext.GetLength() &&
      name.Mid(name.GetLength() - ext.GetLength()).CompareNoCase(ext) == 0)
    return yesAttemptNative;
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  auto* doc = m_pDocClass ? dynamic_cast<CDocument*>(m_pDocClass->CreateObject()) : nullptr;
  if (doc) AddDocument(doc);
  return doc;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CMDIChildWnd* other) {
  // Lives on the stack, so its address must not be kept after LoadFrame returns.
  CCreateContext context;
  context.m_pCurrentFrame = other;
  context.m_pCurrentDoc = doc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  CObject* made = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  auto* frame = dynamic_cast<CMDIChildWnd*>(made);
  if (!frame) {
    delete made;
    return nullptr;
  }
  frame->m_hMenuShared = m_hMenuShared;
  // A frame that fails deletes itself with its window; one never made is ours to delete.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    if (!frame->m_hWnd && !frame->GetActiveView()) delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, BOOL makeVisible) {
  frame->InitialUpdateFrame(doc, makeVisible);
}

CMultiDocTemplate::~CMultiDocTemplate() {
  // Closing can delete documents, and their destructors call RemoveDocument, which edits
  // m_docList; hence the copy. It has to happen here, as in the base destructor the override would
  // no longer be reached.
  const std::vector<CDocument*> docs = m_docList;
  for (CDocument* doc : docs) doc->OnCloseDocument();
  const std::vector<CDocument*> kept = m_docList;  // documents that do not delete themselves
  for (CDocument* doc : kept) RemoveDocument(doc);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return first_position(m_docList); }
CDocument* CMultiDocTemplate::GetNextDoc(POSITION& position) const { return next_at(m_docList, position); }

void CMultiDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_docList.push_back(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), doc), m_docList.end());
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString name;
  if (!GetDocString(name, fileNewName) || name.IsEmpty()) name = u"Untitled";
  CString title;
  // The number goes up with each call and is not given back, so closing Untitled1 does not free
  // its name.
  title.Format(u"%s%u", name.GetString(), ++m_nUntitledCount);
  doc->SetTitle(title);
}

namespace {
void activate_document(CDocument* doc) {
  POSITION p = doc->GetFirstViewPosition();
  if (!p) return;
  CView* view = doc->GetNextView(p);
  if (auto* frame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) frame->ActivateFrame();
}
}  // namespace

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL makeVisible) {
  if (path) {
    CDocument* open = nullptr;
    if (MatchDocType(path, open) == yesAlreadyOpen) {
      activate_document(open);
      return open;
    }
  }
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  // Once the view has joined, it keeps the document alive, and with m_bAutoDelete set, destroying
  // the frame disposes of both.
  CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
  if (!frame) {
    // No view joined the document: it is ours to delete.
    if (!doc->GetFirstViewPosition()) delete doc;
    return nullptr;
  }
  if (!path) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      frame->DestroyWindow();  // the last view leaving closes the document
      return nullptr;
    }
  } else {
    if (!doc->OnOpenDocument(path)) {
      frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(path);
  }
  // Runs after loading, so that the views' initial update finds the contents in place.
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

// ---- The document manager ------------------------------------------------------------------------------

CDocManager::~CDocManager() {
  // The manager owns the templates it was given; a CMultiDocTemplate closes its open documents as
  // it goes.
  for (CDocTemplate* t : m_templateList) delete t;
}

void CDocManager::AddDocTemplate(CDocTemplate* docTemplate) {
  if (!docTemplate) return;
  docTemplate->LoadTemplate();
  m_templateList.push_back(docTemplate);
}

CDocument* CDocManager::OpenDocumentFile(LPCWSTR path) {
  if (!path) return nullptr;
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  for (CDocTemplate* t : m_templateList) {
    CDocument* open = nullptr;
    const CDocTemplate::Confidence match = t->MatchDocType(path, open);
    if (match == CDocTemplate::yesAlreadyOpen) {
      activate_document(open);
      return open;
    }
    // The strict comparison lets the earlier template win a tie and relies on the Confidence
    // values rising with the quality of the match. The scan runs to the end, since a later
    // template may have the file open.
    if (match > bestMatch) bestMatch = match, best = t;
  }
  return best ? best->OpenDocumentFile(path) : nullptr;
}

void CDocManager::OnFileOpen() {
  // The filters: "<name>|*<ext>|" of each template.
  std::u16string filter;
  for (CDocTemplate* t : m_templateList) {
    CString name, ext;
    t->GetDocString(name, CDocTemplate::filterName);
    t->GetDocString(ext, CDocTemplate::filterExt);
    if (name.IsEmpty() || ext.IsEmpty()) continue;
    filter += name.GetString();
    filter += u'\0';
    filter += u"*";
    filter += ext.GetString();
    filter += u'\0';
  }
  filter += u"All Files (*.*)";
  filter += u'\0';
  filter += u"*.*";
  // With the terminator that c_str adds, this closes the list with the two nulls the file dialog
  // needs.
  filter += u'\0';
  WCHAR buffer[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return;
  // Through the application, which lists the file among the recent ones.
  if (CWinApp* app = AfxGetApp(); app && app->m_pDocManager == this) app->OpenDocumentFile(buffer);
  else OpenDocumentFile(buffer);
}

void CDocManager::CloseAllDocuments(BOOL) {
  for (CDocTemplate* t : m_templateList) {
    // Collected first: OnCloseDocument can take documents off the list, which would shift the
    // positions.
    std::vector<CDocument*> docs;
    for (POSITION p = t->GetFirstDocPosition(); p;) docs.push_back(t->GetNextDoc(p));
    for (CDocument* doc : docs) doc->OnCloseDocument();
  }
}

// Stops at the first refusal; documents saved before it stay saved.
BOOL CDocManager::SaveAllModified() {
  for (CDocTemplate* t : m_templateList)
    for (POSITION p = t->GetFirstDocPosition(); p;)
      if (!t->GetNextDoc(p)->SaveModified()) return FALSE;
  return TRUE;
}

int CDocManager::GetOpenDocumentCount() const {
  int count = 0;
  for (CDocTemplate* t : m_templateList)
    for (POSITION p = t->GetFirstDocPosition(); p; t->GetNextDoc(p)) ++count;
  return count;
}
