// The materials-by-layer panel's drop target: material items onto rows, nothing else.
#include <browser2/OV4LayerManagerDropTarget.h>

#include <browser2/OV4DockerManager.h>
#include <browser2/OV4LayerManager.h>

namespace {

// Drag positions come relative to the window under the pointer, while the panel's methods expect
// screen positions.
POINT screen_point(CWnd* window, CPoint point) {
  POINT at{point.x, point.y};
  if (window && window->m_hWnd) ::ClientToScreen(window->m_hWnd, &at);
  return at;
}

}  // namespace

// Looked up anew on each call, so a panel that was closed during a drag gives null and not a stale
// pointer.
COV4LayerManager* COV4LayerManagerDropTarget::Panel() {
  COV4DockerManager* dockers = OV4GetDockerManager();
  auto* panel = dockers ? dynamic_cast<COV4LayerManager*>(dockers->GetDocker(1)) : nullptr;
  return panel && panel->m_hWnd ? panel : nullptr;
}

// The item list is extracted once and kept for the whole drag, until OnDrop or OnDragLeave frees
// it. One left from an earlier drag is freed first.
DROPEFFECT COV4LayerManagerDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
  OV4_TRACE();
  FreeCurrentPidl();
  m_pCurrentPidl = ExtractPidl(data);
  return OnDragOver(window, data, keyState, point);
}

// Accepts a material over a row and refuses anything else.
DROPEFFECT COV4LayerManagerDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD, CPoint point) {
  const int kind = GetLibraryTypeFromDO(data);
  COV4LayerManager* panel = Panel();
  const POINT at = screen_point(window, point);
  if (panel && kind == OV4_DROP_MATERIAL && panel->IsPointOnItem(at)) {
    panel->HighlightItemUnderPoint(at);
    return DROPEFFECT_MOVE;
  }
  return DROPEFFECT_NONE;
}

// The marking is cleared before the assignment, and the item is freed whether or not a panel took
// it.
BOOL COV4LayerManagerDropTarget::OnDrop(CWnd* window, COleDataObject*, DROPEFFECT, CPoint point) {
  OV4_TRACE();
  BOOL done = FALSE;
  if (COV4LayerManager* panel = Panel()) {
    panel->ClearHighlights();
    done = panel->SetItemFromDrop(screen_point(window, point), m_pCurrentPidl);
  }
  FreeCurrentPidl();
  return done;
}

void COV4LayerManagerDropTarget::OnDragLeave(CWnd* window) {
  FreeCurrentPidl();
  if (COV4LayerManager* panel = Panel()) panel->ClearHighlights();
  COV4BaseDropTarget::OnDragLeave(window);
}
