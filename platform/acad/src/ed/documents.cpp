// Documents, their windows and transcripts, and the host's frame window.
#include "ed_internal.h"

#include <win32/text.h>
#include <win32/modules.h>
#include <win32/user.h>

#include <algorithm>
#include <cstdarg>

namespace ovacad {

Editor& editor() {
  static auto* e = new Editor;  // lives as long as the host: modules may call in at exit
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
}

namespace {

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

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
    return true;
  }();
  (void)registered;
  e.frame = CreateWindowExW(0, u"OvCadFrame", u"Orvista CAD host", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 1024, nullptr,
                            nullptr, nullptr, nullptr);
  return e.frame;
}

DocState* add_document(std::unique_ptr<AcDbDatabase> db, const std::u16string& fileName) {
  Editor& e = editor();
  auto d = std::make_unique<DocState>();
  d->db = std::move(db);
  d->doc = std::make_unique<AcApDocument>();
  d->doc->m_db = d->db.get();
  d->doc->m_fileName = fileName;
  std::u16string title = fileName.empty() ? u"Drawing" + u16(std::to_string(e.docs.size() + 1)) + u".dwg" : fileName;
  const size_t slash = title.find_last_of(u"\\/");
  if (slash != std::u16string::npos) title = title.substr(slash + 1);
  d->doc->m_title = title;
  // What reading the file let pass is told on the drawing's command line first.
  for (const std::u16string& w : d->db->impl()->readWarnings) d->doc->appendTranscript(w + u"\n");
  d->doc->m_window = CreateWindowExW(0, u"OvCadDrawing", title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 1024, 768,
                                     frame_window(), nullptr, nullptr, nullptr);
  DocState* raw = d.get();
  e.docs.push_back(std::move(d));
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentCreated(raw->doc.get());
  acDocManagerPtr()->setCurDocument(raw->doc.get(), AcApDocument::kNone, true);
  // Every loaded module hears of the new drawing while it is current.
  for (auto& m : e.modules) send_to_module(m.get(), AcRx::kLoadDwgMsg);
  return raw;
}

}  // namespace
}  // namespace ovacad

using namespace ovacad;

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
  auto db = std::make_unique<AcDbDatabase>(false);
  Acad::ErrorStatus es = db->readDwgFile(fileName);
  if (es != Acad::eOk) {
    editor().lastError = db->lastErrorMessage();
    return es;
  }
  add_document(std::move(db), fileName);
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::appContextNewDocument(const ACHAR* templateName) {
  auto db = std::make_unique<AcDbDatabase>(true);
  if (templateName && *templateName) {
    Acad::ErrorStatus es = db->readDwgFile(templateName);
    if (es != Acad::eOk) {
      editor().lastError = db->lastErrorMessage();
      return es;
    }
  }
  add_document(std::move(db), u"");
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::closeDocument(AcApDocument* doc) {
  Editor& e = editor();
  DocState* d = doc_state(doc);
  if (!d) return Acad::eInvalidInput;
  // Modules let go of the drawing while it is still current.
  setCurDocument(doc);
  for (auto& m : e.modules) send_to_module(m.get(), AcRx::kUnloadDwgMsg);
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(e.reactors)) r->documentToBeDestroyed(doc);
  if (d->doc->m_window) DestroyWindow(d->doc->m_window);
  for (auto& [k, v] : d->symbols) acutRelRb(v);
  auto it = std::find_if(e.docs.begin(), e.docs.end(), [&](auto& x) { return x.get() == d; });
  std::unique_ptr<DocState> gone = std::move(*it);
  e.docs.erase(it);
  e.current = nullptr;
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  forget_lisp(gone.get());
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
  d->doc->pendingInput() += text;
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, int mode, const ACHAR*, const ACHAR*, bool) {
  DocState* d = doc_state(doc);
  if (!d) return Acad::eInvalidInput;
  const int prev = d->doc->m_lockMode;
  ++d->doc->m_lockCount;
  d->doc->m_lockMode = mode;
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(editor().reactors))
    r->documentLockModeChanged(doc, prev, mode, mode, u"");
  return Acad::eOk;
}
Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
  DocState* d = doc_state(doc);
  if (!d || d->doc->m_lockCount == 0) return Acad::eInvalidInput;
  const int prev = d->doc->m_lockMode;
  if (--d->doc->m_lockCount == 0) d->doc->m_lockMode = AcApDocument::kNotLocked;
  for (AcApDocManagerReactor* r : std::vector<AcApDocManagerReactor*>(editor().reactors))
    r->documentLockModeChanged(doc, prev, d->doc->m_lockMode, d->doc->m_lockMode, u"");
  return Acad::eOk;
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
HWND adsw_acadDocWnd() {
  DocState* d = current_doc();
  return d ? d->doc->m_window : nullptr;
}

int acutPrintf(const ACHAR* format, ...) {
  if (!format) return 0;
  va_list ap;
  va_start(ap, format);
  const std::u16string text = u16vformat(format, ap);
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
