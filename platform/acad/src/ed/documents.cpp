// Documents, their windows, transcripts, command-line queues and locks, and the host's frame window.
#include "ed_internal.h"

#include <win32/text.h>
#include <win32/modules.h>
#include <win32/user.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <iterator>

namespace ovacad {

Editor& editor() {
  static auto* e = [] {
    install_type_ahead();
    return new Editor;  // lives as long as the host: modules may call in at exit
  }();
  return *e;
}
DocState* current_doc() { return editor().current; }
DocState* doc_state(const AcApDocument* doc) {
  for (auto& d : editor().docs)
    if (d->doc.get() == doc) return d.get();
  return nullptr;
}

void transcript(const std::u16string& text) {
  if (DocState* d = current_doc()) d->doc->appendTranscript(text);
  else editor().sessionTranscript += text;
}

namespace {

constexpr char16_t kEscape = u'\x1b';

// The frame takes text of kind 1 sent to it as the current document's command-line input.
LRESULT copy_data(const COPYDATASTRUCT* cds) {
  DocState* d = current_doc();
  if (!d || !cds || cds->dwData != 1 || (cds->cbData && !cds->lpData)) return FALSE;
  std::u16string text(cds->cbData / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), cds->lpData, text.size() * 2);
  text.resize(std::min(text.size(), text.find(u'\0')));
  queue_command_line(d, text, false);
  return TRUE;
}

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA && hwnd == editor().frame) return copy_data(reinterpret_cast<const COPYDATASTRUCT*>(lp));
  if (msg == WM_CLOSE && hwnd == editor().frame) return 0;  // the host destroys it when it ends
  if (msg == WM_PAINT && GetParent(hwnd)) {  // a drawing's view
    paint_drawing_view(hwnd);
    return 0;
  }
  if (msg == WM_ERASEBKGND && GetParent(hwnd)) return 1;  // its paint fills it whole
  if (msg == WM_CONTEXTMENU && GetParent(hwnd) && reinterpret_cast<HWND>(wp) == hwnd) {
    // A right-click in the drawing: the modules' menus for what is selected.
    show_drawing_context_menu(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    return 0;
  }
  if ((msg == WM_MOVE || msg == WM_SIZE) && hwnd == editor().frame)
    notify_editor([&](AcEditorReactor* r) { r->mainFrameMovedOrResized(Adesk::LongPtr(hwnd), msg == WM_MOVE); });
  else if (msg == WM_SIZE && GetParent(hwnd)) notify_editor2([&](AcEditorReactor2* r) { r->dwgViewResized(Adesk::LongPtr(hwnd)); });
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND g_commandLine = nullptr;

// The drawing's frame lays out its drawing view above the strip of layout tabs; the strip is
// hidden (and the view fills the frame) while layout tabs are switched off.
constexpr int kLayoutTabsHeight = 20;
void layout_drawing_frame(HWND frame) {
  RECT rc;
  GetClientRect(frame, &rc);
  HWND view = nullptr, tabs = nullptr;
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (u16icmp(cls, u"OvCadDrawing") == 0) view = child;
    else if (u16icmp(cls, u"AcadSoftelTab") == 0) tabs = child;
  }
  const bool showTabs = tabs && ovacad_layout_tabs_shown();
  const int strip = showTabs ? kLayoutTabsHeight : 0;
  if (tabs) {
    ShowWindow(tabs, showTabs ? SW_SHOWNA : SW_HIDE);
    MoveWindow(tabs, 0, rc.bottom - kLayoutTabsHeight, rc.right, kLayoutTabsHeight, TRUE);
  }
  if (view) MoveWindow(view, 0, 0, rc.right, rc.bottom - strip, TRUE);
}

LRESULT CALLBACK drawing_frame_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) layout_drawing_frame(hwnd);
  if (msg == WM_MOVE || msg == WM_SIZE)
    notify_editor([&](AcEditorReactor* r) { r->docFrameMovedOrResized(Adesk::LongPtr(hwnd), msg == WM_MOVE); });
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The text command line: the Escape key pressed there is typed on the current drawing's command
// line, where it cancels a running command.
LRESULT CALLBACK command_line_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
    if (DocState* d = current_doc()) queue_command_line(d, u"\x1b", false);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND frame_window() {
  Editor& e = editor();
  if (e.frame && IsWindow(e.frame)) return e.frame;
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = host_window_proc;
    wc.lpszClassName = u"OvCadFrame";
    RegisterClassW(&wc);
    wc.lpszClassName = u"OvCadDrawing";
    RegisterClassW(&wc);
    wc.lpfnWndProc = command_line_proc;
    wc.lpszClassName = u"OvCadCommandLine";
    RegisterClassW(&wc);
    wc.lpfnWndProc = drawing_frame_proc;
    wc.lpszClassName = u"OvCadDrawingFrame";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"AcadSoftelTab";
    RegisterClassW(&wc);
    return true;
  }();
  (void)registered;
  e.frame = CreateWindowExW(0, u"OvCadFrame", u"Orvista CAD host", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 1024, nullptr,
                            nullptr, nullptr, nullptr);
  return e.frame;
}

// A document on its way in, announced before its database is read.
std::unique_ptr<DocState> start_document() {
  auto d = std::make_unique<DocState>();
  d->doc = std::make_unique<AcApDocument>();
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(editor().reactors))
    r->documentCreateStarted(d->doc.get());
  return d;
}

// A document whose database could not be read: announced as cancelled, then dropped.
void cancel_document(std::unique_ptr<DocState> d) {
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(editor().reactors))
    r->documentCreateCanceled(d->doc.get());
}

DocState* add_document(std::unique_ptr<DocState> d, std::unique_ptr<AcDbDatabase> db, const std::u16string& fileName) {
  Editor& e = editor();
  d->db = std::move(db);
  d->doc->m_db = d->db.get();
  d->doc->m_fileName = fileName;
  std::u16string title = fileName.empty() ? u"Drawing" + u16(std::to_string(e.docs.size() + 1)) + u".dwg" : fileName;
  const size_t slash = title.find_last_of(u"\\/");
  if (slash != std::u16string::npos) title = title.substr(slash + 1);
  d->doc->m_title = title;
  d->doc->m_transactions.m_doc = d->doc.get();
  // The drawing opens with the view it was saved with.
  view_from_active_viewport(d.get());
  // What reading the file let pass is told on the drawing's command line first.
  for (const std::u16string& w : d->db->impl()->readWarnings) d->doc->appendTranscript(w + u"\n");
  // The drawing's frame holds its view (1024 x 768) and below it the strip of layout tabs.
  HWND docFrame = CreateWindowExW(0, u"OvCadDrawingFrame", title.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                  1024, 768 + kLayoutTabsHeight, frame_window(), nullptr, nullptr, nullptr);
  d->doc->m_window = CreateWindowExW(0, u"OvCadDrawing", title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 1024, 768,
                                     docFrame, nullptr, nullptr, nullptr);
  CreateWindowExW(0, u"AcadSoftelTab", u"", WS_CHILD | WS_VISIBLE, 0, 768, 1024, kLayoutTabsHeight, docFrame, nullptr,
                  nullptr, nullptr);
  layout_drawing_frame(docFrame);
  DocState* raw = d.get();
  e.docs.push_back(std::move(d));
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentCreated(raw->doc.get());
  acDocManagerPtr()->setCurDocument(raw->doc.get(), AcApDocument::kNone, true);
  // Every loaded module hears of the new drawing while it is current.
  for (auto& m : e.modules) send_to_module(m.get(), AcRx::kLoadDwgMsg);
  return raw;
}

}  // namespace

bool application_context() {
  const Editor& e = editor();
  if (e.appContext > 0) return true;
  if (e.lispDepth > 0) return false;
  for (const ActiveCommand& c : e.commandStack)
    if (!c.session) return false;
  return true;
}

namespace {
// A command of the document's (not a session command) that Escape has not reached yet.
bool cancellable_command_in(const DocState* d) {
  for (const ActiveCommand& c : editor().commandStack)
    if (c.doc == d && !c.session && !c.cancelled) return true;
  return false;
}
}  // namespace

void queue_command_line(DocState* d, const std::u16string& text, bool script) {
  size_t escapes = 0;
  // Sent from outside the command, the Escapes reach its prompt at once; the rest waits.
  if (application_context())
    while (escapes < text.size() && text[escapes] == kEscape && cancellable_command_in(d)) {
      press_escape();
      ++escapes;
    }
  if (escapes == text.size()) return;
  if (!script && d->typedFromScript && !d->typed.empty()) {
    // A script is read a line at a time as the command line asks for one: text sent while one of
    // its lines runs (the loader handing back the command it stood in for) comes before the next
    // line, after what was sent so before it.
    auto at = d->queue.begin();
    while (at != d->queue.end() && at->ahead) ++at;
    if (at != d->queue.begin() && std::prev(at)->script == script) std::prev(at)->text += text.substr(escapes);
    else d->queue.insert(at, QueuedInput{text.substr(escapes), script, true});
    return;
  }
  if (!d->queue.empty() && d->queue.back().script == script && !d->queue.back().ahead)
    d->queue.back().text += text.substr(escapes);
  else d->queue.push_back(QueuedInput{text.substr(escapes), script});
}

namespace {
bool g_vetoed = false;

void note_lock_mode(DocState* d) {
  d->doc->m_lockMode = d->locks.empty() ? int(AcApDocument::kNotLocked) : d->locks.back().mode;
  d->doc->m_lockCount = int(d->locks.size());
}
}  // namespace

Acad::ErrorStatus lock_document(DocState* d, int mode, const std::u16string& name, bool command) {
  AcApDocument* doc = d->doc.get();
  const int prev = doc->m_lockMode;
  const size_t at = d->locks.size();
  d->locks.push_back(DocLock{mode, name, command});
  note_lock_mode(d);
  const bool outer = g_vetoed;
  g_vetoed = false;
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(editor().reactors))
    r->documentLockModeChanged(doc, prev, mode, mode, name.c_str());
  const bool vetoed = g_vetoed;
  g_vetoed = outer;
  if (!vetoed) return Acad::eOk;
  if (at < d->locks.size()) d->locks.erase(d->locks.begin() + std::ptrdiff_t(at));
  note_lock_mode(d);
  return Acad::eVetoed;
}

Acad::ErrorStatus unlock_document(DocState* d, bool command) {
  auto it = std::find_if(d->locks.rbegin(), d->locks.rend(), [&](const DocLock& l) { return l.command == command; });
  if (it == d->locks.rend()) return Acad::eInvalidInput;
  const std::u16string name = u"#" + it->name;
  const int prev = d->doc->m_lockMode;
  d->locks.erase(std::next(it).base());
  note_lock_mode(d);
  // A release is never refused.
  const bool outer = g_vetoed;
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(editor().reactors))
    r->documentLockModeChanged(d->doc.get(), prev, d->doc->m_lockMode, d->doc->m_lockMode, name.c_str());
  g_vetoed = outer;
  return Acad::eOk;
}

}  // namespace ovacad

using namespace ovacad;

Acad::ErrorStatus AcApDocManagerReactor::veto() {
  g_vetoed = true;
  return Acad::eOk;
}
void ovacad_refuse_document_locks(bool refuse) { editor().refuseLocks = refuse; }

AcApDocManager* acDocManagerPtr() {
  static AcApDocManager m;
  return &m;
}
AcApDocument* curDoc() { return acDocManagerPtr()->curDocument(); }

AcApDocument* AcApDocManager::curDocument() const {
  return editor().current ? editor().current->doc.get() : nullptr;
}
AcApDocument* AcApDocManager::document(const AcDbDatabase* db) const {
  for (auto& d : editor().docs)
    if (d->db.get() == db) return d->doc.get();
  return nullptr;
}
int AcApDocManager::documentCount() const { return int(editor().docs.size()); }
std::vector<AcApDocument*> AcApDocManager::documents() const {
  std::vector<AcApDocument*> v;
  for (auto& d : editor().docs) v.push_back(d->doc.get());
  return v;
}
Acad::ErrorStatus AcApDocManager::setCurDocument(AcApDocument* doc, int, bool activate) {
  DocState* d = doc_state(doc);
  if (!d) return Acad::eInvalidInput;
  Editor& e = editor();
  const bool changed = e.current != d;
  if (activate && e.active != d) {
    if (DocState* before = e.active)
      for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors))
        r->documentToBeDeactivated(before->doc.get());
    for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentToBeActivated(doc);
    e.active = d;
  }
  e.current = d;
  acdbHostApplicationServices()->setWorkingDatabase(d->db.get());
  if (changed)
    for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentBecameCurrent(doc);
  if (activate)
    for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentActivated(doc);
  return Acad::eOk;
}
namespace {
int g_activationDisabled = 0;
}  // namespace

Acad::ErrorStatus AcApDocManager::activateDocument(AcApDocument* doc, bool) {
  if (g_activationDisabled) return Acad::eInvalidContext;
  return setCurDocument(doc, 0, true);
}
Acad::ErrorStatus AcApDocManager::disableDocumentActivation() {
  ++g_activationDisabled;
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::enableDocumentActivation() {
  if (g_activationDisabled) --g_activationDisabled;
  return Acad::eOk;
}
bool AcApDocManager::isDocumentActivationEnabled() const { return g_activationDisabled == 0; }

Acad::ErrorStatus AcApDocManager::appContextOpenDocument(const ACHAR* fileName) {
  if (!fileName) return appContextNewDocument(nullptr);
  std::unique_ptr<DocState> d = start_document();
  auto db = std::make_unique<AcDbDatabase>(false);
  Acad::ErrorStatus es = db->readDwgFile(fileName);
  if (es != Acad::eOk) {
    editor().lastError = db->lastErrorMessage();
    cancel_document(std::move(d));
    return es;
  }
  add_document(std::move(d), std::move(db), fileName);
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::appContextNewDocument(const ACHAR* templateName) {
  std::unique_ptr<DocState> d = start_document();
  auto db = std::make_unique<AcDbDatabase>(true);
  if (templateName && *templateName) {
    Acad::ErrorStatus es = db->readDwgFile(templateName);
    if (es != Acad::eOk) {
      editor().lastError = db->lastErrorMessage();
      cancel_document(std::move(d));
      return es;
    }
  }
  add_document(std::move(d), std::move(db), u"");
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::closeDocument(AcApDocument* doc) {
  Editor& e = editor();
  DocState* d = doc_state(doc);
  if (!d) return Acad::eInvalidInput;
  AcDbDatabase* closing = d->db.get();
  notify_editor2([&](AcEditorReactor2* r) { r->beginDocClose(closing); });
  notify_editor2([&](AcEditorReactor2* r) { r->docCloseWillStart(closing); });
  // Modules let go of the drawing while it is still current.
  setCurDocument(doc);
  for (auto& m : e.modules) send_to_module(m.get(), AcRx::kUnloadDwgMsg);
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentToBeDestroyed(doc);
  if (e.active == d) {
    for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentToBeDeactivated(doc);
    e.active = nullptr;
  }
  // The drawing's frame takes its view and tab strip with it.
  if (d->doc->m_window) {
    HWND docFrame = GetParent(d->doc->m_window);
    DestroyWindow(docFrame && docFrame != frame_window() ? docFrame : d->doc->m_window);
  }
  for (auto& [k, v] : d->symbols) acutRelRb(v);
  auto it = std::find_if(e.docs.begin(), e.docs.end(), [&](auto& x) { return x.get() == d; });
  std::unique_ptr<DocState> gone = std::move(*it);
  e.docs.erase(it);
  e.current = nullptr;
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  forget_lisp(gone.get());
  // The previous selection set may hold the closing drawing's objects, which go with it.
  std::erase_if(e.previous, [&](Stub* s) { return s->db == closing; });
  gone.reset();
  if (!e.docs.empty()) {
    setCurDocument(e.docs.back()->doc.get(), 0, true);
  } else {
    for (HMODULE h : e.retiredModules) FreeLibrary(h);
    e.retiredModules.clear();
  }
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate, bool, bool) {
  DocState* d = doc_state(doc);
  if (!d || !text) return Acad::eInvalidInput;
  if (activate) setCurDocument(doc, 0, true);
  queue_command_line(d, text, false);
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, int mode, const ACHAR* globalCmd, const ACHAR*, bool) {
  DocState* d = doc_state(doc);
  if (!d) return Acad::eInvalidInput;
  if (editor().refuseLocks) return Acad::eLockViolation;
  // A command running in the document holds it: only the command itself may lock it further.
  if (application_context())
    for (const ActiveCommand& c : editor().commandStack)
      if (c.doc == d && !c.session) return Acad::eLockViolation;
  return lock_document(d, mode, globalCmd ? globalCmd : u"", false);
}
Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
  DocState* d = doc_state(doc);
  return d ? unlock_document(d, false) : Acad::eInvalidInput;
}
bool AcApDocManager::isApplicationContext() const { return application_context(); }
void AcApDocManager::executeInApplicationContext(void (*procAddr)(void*), void* pData) const {
  if (!procAddr) return;
  struct Context {
    Context() { ++editor().appContext; }
    ~Context() { --editor().appContext; }
  } context;
  procAddr(pData);
}
void AcApDocManager::addReactor(AcApDocManagerReactor* r) {
  if (r && std::find(editor().reactors.begin(), editor().reactors.end(), r) == editor().reactors.end())
    editor().reactors.push_back(r);
}
void AcApDocManager::removeReactor(AcApDocManagerReactor* r) {
  auto& v = editor().reactors;
  v.erase(std::remove(v.begin(), v.end(), r), v.end());
}
const ACHAR* AcApDocManager::lastError() const { return editor().lastError.c_str(); }

HWND adsw_acadMainWnd() { return frame_window(); }
void ovacad_relayout_drawing_frames() {
  for (auto& d : editor().docs)
    if (d->doc->m_window)
      if (HWND f = GetParent(d->doc->m_window); f && f != frame_window()) layout_drawing_frame(f);
}
HWND adsw_acadTextCmdLineWnd() {
  const HWND frame = frame_window();
  if (!g_commandLine || !IsWindow(g_commandLine))
    g_commandLine = CreateWindowExW(0, u"OvCadCommandLine", u"", WS_CHILD | WS_VISIBLE, 0, 900, 1280, 120, frame, nullptr,
                                    nullptr, nullptr);
  return g_commandLine;
}
HWND adsw_acadDocWnd() {
  DocState* d = current_doc();
  return d ? d->doc->m_window : nullptr;
}

int acutPrintf(const ACHAR* format, ...) {
  if (!format) return 0;
  va_list ap;
  va_start(ap, format);
  const std::u16string text = ovacad::console_format(format, ap);
  va_end(ap);
  transcript(text);
  return int(text.size());
}
int acedPrompt(const ACHAR* text) {
  if (text) transcript(text);
  return RTNORM;
}
int acedAlert(const ACHAR* text) {
  // The alert box is answered at once (a headless host has nobody to click OK); its text stays in
  // the transcript.
  transcript(u"** " + std::u16string(text ? text : u"") + u" **\n");
  return RTNORM;
}
int acedGraphScr() { return RTNORM; }
int acedTextScr() { return RTNORM; }
void acedDisableDefaultARXExceptionHandler(bool) {}
