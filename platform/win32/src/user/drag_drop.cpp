// OLE drag and drop: the windows' registered drop targets and the drag loop.
#include "drag_loop_internal.h"

#include "win32/ole2.h"
#include "win32/user.h"

#include <map>
#include <mutex>

const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

struct Targets {
  std::mutex mu;
  std::map<HWND, IDropTarget*> byWindow;
};
Targets& targets() {
  static auto* t = new Targets;
  return *t;
}

// The registered target of the window under the point, or of its nearest registered parent (one
// reference, the caller's), and that window.
IDropTarget* target_at(POINT screen, HWND& window) {
  window = nullptr;
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    std::lock_guard<std::mutex> g(targets().mu);
    auto it = targets().byWindow.find(h);
    if (it != targets().byWindow.end()) {
      window = h;
      it->second->AddRef();
      return it->second;
    }
  }
  return nullptr;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
  std::lock_guard<std::mutex> g(targets().mu);
  auto& map = targets().byWindow;
  if (map.count(window)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  map[window] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> g(targets().mu);
    auto it = targets().byWindow.find(window);
    if (it == targets().byWindow.end()) return DRAGDROP_E_NOTREGISTERED;
    target = it->second;
    targets().byWindow.erase(it);
  }
  target->Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  data->AddRef();
  source->AddRef();
  // The drag loop has the pointer from now on: a window holding the capture for the press loses it.
  if (GetCapture()) ReleaseCapture();

  ovw::user::DragStep step;
  GetCursorPos(&step.screen);
  step.keys = ovw::user::drag_key_state();

  IDropTarget* current = nullptr;
  HWND currentWindow = nullptr;
  DWORD shown = DROPEFFECT_NONE;
  HRESULT result = DRAGDROP_S_CANCEL;
  auto leave = [&] {
    if (current) {
      current->DragLeave();
      current->Release();
    }
    current = nullptr;
    currentWindow = nullptr;
    shown = DROPEFFECT_NONE;
  };

  for (;;) {
    const HRESULT go = source->QueryContinueDrag(step.escape, step.keys);
    const POINTL at{step.screen.x, step.screen.y};
    if (go == DRAGDROP_S_DROP) {
      if (current && shown != DROPEFFECT_NONE) {
        DWORD done = okEffects;
        if (SUCCEEDED(current->Drop(data, step.keys, at, &done))) {
          *effect = done & okEffects;
          result = DRAGDROP_S_DROP;
        }
        current->Release();
        current = nullptr;
      } else {
        leave();
      }
      break;
    }
    if (go != S_OK) {
      leave();
      result = FAILED(go) ? go : DRAGDROP_S_CANCEL;
      break;
    }
    HWND window = nullptr;
    IDropTarget* under = target_at(step.screen, window);
    if (under && under == current && window == currentWindow) {
      under->Release();
      DWORD e = okEffects;
      if (FAILED(current->DragOver(step.keys, at, &e))) e = DROPEFFECT_NONE;
      shown = e & okEffects;
    } else {
      leave();
      if (under) {
        DWORD e = okEffects;
        if (FAILED(under->DragEnter(data, step.keys, at, &e))) e = DROPEFFECT_NONE;
        current = under;
        currentWindow = window;
        shown = e & okEffects;
      }
    }
    source->GiveFeedback(shown);
    // The thread's timers run on while the drag lasts (a control under a resting pointer may
    // scroll); the pointer's and keys' messages are the loop's own.
    MSG timer;
    while (PeekMessageW(&timer, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&timer);
    if (!ovw::user::script_take_drag_step(step)) {
      // Nobody goes on with the drag: it is abandoned.
      leave();
      result = DRAGDROP_S_CANCEL;
      break;
    }
  }
  source->Release();
  data->Release();
  return result;
}
