// The document manager: a render view for each drawing, the drawings' life as the toolkit sees
// it, the decision to reload a model and the load, the render selection.
#include <browser2/OV4.h>
#include <browser2/OV4ClippingPlaneManager.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>

#include "ov4acobjects/toolkit.h"

#include <nkt/diagnostics.h>

#include <algorithm>

// Keeps one COV4View per drawing in m_views, owned here through raw pointers, and judges when a
// drawing's model must be loaded again. GetViewForDocument makes a view at the first request, but
// only for a drawing marked initialised and not marked destroyed, so MarkDocumentInitialized has
// to come first. LoadModel records on the view the modes it loaded with, and IsLoadModelRequired
// later compares them with the present ones. The reload choices are read from the drawing's
// COV4DocumentStorage when needed, not kept here.
COV4DocumentManager::COV4DocumentManager() : m_renderSelection(new COV4ObjectCollection) { RegisterEventSink(nullptr); }

COV4DocumentManager::~COV4DocumentManager() {
  OV4_TRACE();
  DeleteAllViews();
  m_initialized.clear();
  delete m_renderSelection;
  m_renderSelection = nullptr;
}

COV4Doc* COV4DocumentManager::DocumentOf(AcApDocument* doc) {
  OV4_TRACE();
  COv4AcToolkit* toolkit = ov4ac_toolkit();
  return toolkit && doc ? dynamic_cast<COV4Doc*>(toolkit->GetOvDoc(doc)) : nullptr;
}

// Closes the storage object before returning, so no caller holds it open. On false the flags keep
// the values they came with.
bool COV4DocumentManager::ReadReloadFlags(AcApDocument* doc, COV4ReloadFlags& flags) {
  COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(doc, TRUE) : nullptr;
  if (!storage) return false;
  flags.forceReload = storage->ForceReload();
  flags.ignoreChanges = storage->IgnoreChanges();
  flags.renderSelectedOnly = storage->GetRenderSelectedOnly();
  storage->close();
  return true;
}

COV4View* COV4DocumentManager::NewView(AcApDocument* doc, COV4Doc* rdoc) { return new COV4View(doc, rdoc, u"Main"); }

COV4View* COV4DocumentManager::GetViewForDocument(AcApDocument* doc, int* created) {
  OV4_TRACE();
  if (created) *created = 0;
  if (!IsDocumentValid(doc)) return nullptr;
  // No view until the plug-in has finished starting: what a view reaches is made by the start.
  if (g_pOV4 && !g_pOV4->IsOV4FullyStarted()) return nullptr;
  COV4Doc* rdoc = DocumentOf(doc);
  if (!rdoc) return nullptr;
  auto it = m_views.find(doc);
  if (it == m_views.end()) {
    COV4View* view = NewView(doc, rdoc);
    if (view) {
      m_views[doc] = view;
      if (created) *created = 1;
      return view;
    }
  } else if (it->second) {
    return it->second;
  }
  // Reached when no view could be made or the map holds a null one; the refusals above return
  // without a message.
  acutPrintf(u"\nNo View\n");
  return nullptr;
}

void COV4DocumentManager::DeleteView(AcApDocument* doc) {
  OV4_TRACE();
  auto it = m_views.find(doc);
  if (it == m_views.end()) return;
  if (COV4View* view = it->second) {
    if (view->IsRaytracing()) view->StopRaytracing(1);
    delete view;
  }
  // With the entry gone, GetViewForDocument can make a new view; a null left behind would end in
  // its message.
  m_views.erase(it);
}

void COV4DocumentManager::DeleteAllViews() {
  OV4_TRACE();
  for (auto& [doc, view] : m_views) {
    if (!view) continue;
    if (view->IsRaytracing()) view->StopRaytracing(1);
    delete view;
  }
  m_views.clear();
}

int COV4DocumentManager::LoadModel(AcApDocument* doc, int flag) {
  OV4_TRACE();
  COV4View* view = GetViewForDocument(doc);
  COV4Doc* rdoc = DocumentOf(doc);
  if (!view || !rdoc) return 0;
  // Cleared before the attempt, so after a failed load IgnoreChanges cannot hold back the next
  // one.
  view->m_modelLoaded = 0;
  rdoc->SetRadiosityDaylightMode(view->DaylightMode());
  const int daylight = rdoc->RadiosityDaylightMode();
  const int method = rdoc->RenderMethod();
  // The render view clips by the planes the clipping-plane panel shows as on.
  if (COV4ClippingPlaneManager* planes = OV4ClippingPlaneManagerFor(doc)) planes->UpdateCurrentView();
  if (rdoc->SafeLoadModel(LoadModelProgressCallback, doc, flag) <= 0) return 0;
  // The modes were read before the load and are recorded only after it succeeds, so they describe
  // the last good load.
  view->m_daylightModeAtLoad = daylight;
  view->m_renderMethodAtLoad = method;
  view->m_modelLoaded = 1;
  return 1;
}

// The order of the tests decides: ForceReload wins over IgnoreChanges, and IgnoreChanges counts
// only once a model is loaded. Without readable storage both are skipped and the scene document
// and the recorded modes decide.
int COV4DocumentManager::IsLoadModelRequired(AcApDocument* doc) {
  OV4_TRACE();
  COV4View* view = GetViewForDocument(doc);
  if (!view) return 0;
  COV4ReloadFlags flags;
  if (ReadReloadFlags(doc, flags)) {
    if (flags.forceReload) return 1;
    if (flags.ignoreChanges && view->m_modelLoaded) return 0;
  }
  COV4Doc* rdoc = DocumentOf(doc);
  if (!rdoc) return 0;
  if (rdoc->LoadRequired()) return 1;
  if (view->m_renderMethodAtLoad != rdoc->RenderMethod()) return 1;
  // The daylight mode matters only under render method 1: going from mode 0 to 1 asks for a load
  // there, but not under method 2.
  if (rdoc->RenderMethod() == 1 && view->m_daylightModeAtLoad != view->DaylightMode()) return 1;
  return 0;
}

bool COV4DocumentManager::IsRenderSelectedOnly(AcApDocument* doc) {
  OV4_TRACE();
  COV4ReloadFlags flags;
  return ReadReloadFlags(doc, flags) && flags.renderSelectedOnly;
}

bool COV4DocumentManager::IsDocumentInitialized(AcApDocument* doc) const {
  OV4_TRACE();
  return std::find(m_initialized.begin(), m_initialized.end(), doc) != m_initialized.end();
}
bool COV4DocumentManager::IsDocumentDestroyed(AcApDocument* doc) const {
  OV4_TRACE();
  return std::find(m_destroyed.begin(), m_destroyed.end(), doc) != m_destroyed.end();
}
bool COV4DocumentManager::IsDocumentValid(AcApDocument* doc) const {
  OV4_TRACE();
  return doc && IsDocumentInitialized(doc) && !IsDocumentDestroyed(doc);
}

void COV4DocumentManager::MarkDocumentInitialized(AcApDocument* doc) {
  OV4_TRACE();
  if (!IsDocumentInitialized(doc)) m_initialized.push_back(doc);
  // A closed drawing's pointer value may come back for a new drawing; left in m_destroyed it would
  // keep that drawing invalid.
  m_destroyed.erase(std::remove(m_destroyed.begin(), m_destroyed.end(), doc), m_destroyed.end());
}

void COV4DocumentManager::MarkDocumentDestroyed(AcApDocument* doc) {
  OV4_TRACE();
  if (!IsDocumentDestroyed(doc)) m_destroyed.push_back(doc);
}

void COV4DocumentManager::ClearRenderSelection() {
  OV4_TRACE();
  if (m_renderSelection) m_renderSelection->RemoveAll();
}

int COV4DocumentManager::SelectObjectsToRender(bool usePickfirst) {
  OV4_TRACE();
  if (!m_renderSelection || !m_renderSelection->Select(usePickfirst)) return 0;
  return m_renderSelection->Count();
}

bool COV4DocumentManager::IsInRenderSelection(const AcDbObjectId* id) const {
  return id && m_renderSelection && m_renderSelection->Contains(*id);
}

namespace {
// The meter of the load in progress, labelled with the application object's text.
void new_meter(int stringId) {
  const CNKTString label = g_pOV4 ? g_pOV4->GetOV4String(stringId, false) : CNKTString();
  acedSetStatusBarProgressMeter(label, 0, 100);
}
}  // namespace

// Codes 1, 100, 200 and 300 start a meter, 101, 201 and 301 move it, and the last group gives the
// status bar back. A fraction of 0.25 sets position 25 on the 0 to 100 scale. The result is 1 for
// every code.
int LoadModelProgressCallback(int code, float fraction, void*) {
  switch (code) {
    case 1: new_meter(50507); break;
    case 100: new_meter(50503); break;
    case 200: new_meter(50504); break;
    case 300: new_meter(50509); break;
    case 101:
    case 201:
    case 301:
      // About one report in four moves the meter: the status bar is slow to redraw.
      if (NKTRandomOneIn(4)) acedSetStatusBarProgressMeterPos(int(fraction * 100));
      break;
    case 2:
    case 102:
    case 202:
    case 302:
    case 999: acedRestoreStatusBar(); break;
    default: break;
  }
  return 1;
}
