// The plug-in's thread hooks on the host's main thread, the drop-target override, the insertion of
// content-library items announced by the shell extension, and the crash filter.
#include <browser2/OV4Hooks.h>

#include <browser2/Diagnostics.h>
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4OptionsDLG.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4RenderingServer.h>
#include <browser2/PidlMgr.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <browser2/droptarget.h>

#include <aced.h>
#include <acdocman.h>
#include <rxmfcapi.h>
#include <win32/kernel.h>

namespace {

HHOOK g_hCallWndProcHook = nullptr;
HHOOK g_hGetMessageHook = nullptr;
HHOOK g_hMouseHook = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_pPreviousFilter = nullptr;

bool is_progress_message(UINT message) {
  return message >= OV4_MSG_RAYTRACE_UPDATE && message <= OV4_MSG_FORCE_BEGIN_RAYTRACING;
}

bool is_registered(UINT message, OV4RegisteredMessage which) {
  return g_uOV4Messages[which] != 0 && message == g_uOV4Messages[which];
}

// What the hook does for a message sent to the host's frame.
void handle_frame_message(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (COV4RenderingServer* server = g_pOV4->GetRenderingServer()) server->OnRtStop();
  } else if (message == WM_MOUSEACTIVATE) {
    if (COV4DockerManager* dockers = g_pOV4->GetDockerManager()) dockers->CloseAllDockingPanels(FALSE, TRUE);
  } else if (is_progress_message(message)) {
    OV4BroadcastProgressMessage(message, wParam, lParam);
  } else if (is_registered(message, OV4_DRAGDROP_ACTIVATE)) {
    g_pOV4->StartDropTargetOverride();
  } else if (is_registered(message, OV4_DRAGDROP_DEACTIVATE)) {
    g_pOV4->EndDropTargetOverride();
  } else if (is_registered(message, OV4_EMERGENCY_CANCEL)) {
    g_pOV4->EmergencyCancelRendering();
  } else if (is_registered(message, OV4_OPTIONS_TABS_CREATED)) {
    // The tab control comes as its window handle, checked before use: any program may send a
    // registered message.
    const HWND tabs = reinterpret_cast<HWND>(wParam);
    if (tabs && ::IsWindow(tabs)) COV4OptionsDLG::OnTabsCreated(CWnd::FromHandle(tabs));
  } else if (is_registered(message, OV4_INSERT_OBJECT)) {
    g_pOV4->HandleInsertObjectFromNSE(reinterpret_cast<LPCITEMIDLIST>(wParam));
  }
}

// Escape while the current drawing renders on its raytrace layout stops the rendering at once, as
// the stop command does: a command text sent from here would wait until the running command ends,
// and the key may come while the render command is still preparing the trace. The stop ends the
// rendering, so the key's other messages (its character, its release) find nothing to stop.
void stop_on_escape() {
  if (!g_pOV4 || !g_pOV4->GetCurrentlyRenderingDocument()) return;
  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(acDocManagerPtr()->curDocument());
  if (!control || !control->IsCurrentLayout(OV4_VIEW_RAYTRACE)) return;
  ov4_OV4_STOP();
}

// The view gets the focus when it is shown and the point lies in its window.
void focus_when_under(COV4LayoutView* view, POINT pt) {
  if (!view || !view->m_hWnd || !::IsWindowVisible(view->m_hWnd)) return;
  CRect r;
  if (::GetWindowRect(view->m_hWnd, &r) && r.PtInRect(pt)) view->SetFocus();
}

// A text that goes into a command line: any control character would end or split the command.
bool safe_for_command(const WCHAR* text) {
  for (const WCHAR* c = text; *c; ++c)
    if (*c < 0x20 || *c == 0x7F) return false;
  return true;
}

}  // namespace

BOOL OV4BroadcastProgressMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!is_progress_message(message)) return FALSE;
  COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr;
  switch (message) {
    case OV4_MSG_RAYTRACE_UPDATE:
      if (sinks) sinks->OnRaytraceUpdate(wParam, lParam);
      break;
    case OV4_MSG_RAYTRACE_PROGRESS:
      if (sinks) sinks->OnRaytraceProgress(wParam, lParam);
      break;
    case OV4_MSG_RADIOSITY_UPDATE:
      if (sinks) sinks->OnRadiosityUpdate(wParam, lParam);
      ::operator delete(reinterpret_cast<void*>(wParam));
      break;
    case OV4_MSG_RADIOSITY_PROGRESS:
      if (sinks) sinks->OnRadiosityProgress(wParam, lParam);
      ::operator delete(reinterpret_cast<void*>(lParam));
      break;
    case OV4_MSG_FORCE_RADIOSITY_COMPLETE:
      if (sinks) sinks->OnForceRadiosityComplete(wParam, lParam);
      break;
    case OV4_MSG_FORCE_BEGIN_RAYTRACING:
      if (sinks) sinks->OnForceBeginRaytracing(wParam, lParam);
      break;
  }
  return TRUE;
}

LRESULT CALLBACK CallWndProcHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (!g_hCallWndProcHook) return 0;
  const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // Finding the frame may make it, and the messages of its making come here again.
  static bool findingFrame = false;
  if (findingFrame) return CallNextHookEx(g_hCallWndProcHook, code, wParam, lParam);
  findingFrame = true;
  CWnd* frame = acedGetAcadFrame();
  findingFrame = false;
  if (code == HC_ACTION && cwp && frame && frame->m_hWnd && g_pOV4 && cwp->message != 0 &&
      cwp->hwnd == frame->m_hWnd) {
    // Nothing thrown here may reach the frame's window procedure.
    try {
      handle_frame_message(cwp->message, cwp->wParam, cwp->lParam);
    } catch (...) {
    }
  }
  return CallNextHookEx(g_hCallWndProcHook, code, wParam, lParam);
}

LRESULT CALLBACK GetMessageHookProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && msg) {
    if (is_progress_message(msg->message)) OV4BroadcastProgressMessage(msg->message, msg->wParam, msg->lParam);
    if (OV4IsEscapeKeyMessage(*msg)) stop_on_escape();
  }
  return CallNextHookEx(g_hGetMessageHook, code, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
  if (code == HC_ACTION && wParam == WM_MOUSEWHEEL && mouse && g_pOV4) {
    if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(acDocManagerPtr()->curDocument())) {
      // The walkabout window counts only when the drawing has no raytrace window.
      if (COV4LayoutView* raytrace = control->GetRaytraceView(TRUE)) focus_when_under(raytrace, mouse->pt);
      else focus_when_under(control->GetRenderPreviewView(TRUE), mouse->pt);
    }
  }
  return CallNextHookEx(g_hMouseHook, code, wParam, lParam);
}

void OV4InstallHooks() {
  const DWORD thread = GetCurrentThreadId();
  g_hCallWndProcHook = SetWindowsHookExW(WH_CALLWNDPROC, CallWndProcHookProc, nullptr, thread);
  if (!g_hCallWndProcHook) acutPrintf(u"Windows Hook failed\n");
  g_hGetMessageHook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHookProc, nullptr, thread);
  if (!g_hGetMessageHook) acutPrintf(u"Post Hook failed\n");
  g_hMouseHook = SetWindowsHookExW(WH_MOUSE, MouseHookProc, nullptr, thread);
  if (!g_hMouseHook) acutPrintf(u"Windows Mouse Hook failed\n");
}

void OV4RemoveHooks() {
  if (g_hCallWndProcHook && !UnhookWindowsHookEx(g_hCallWndProcHook)) acutPrintf(u"Window Hook not removed!\n");
  g_hCallWndProcHook = nullptr;
  if (g_hGetMessageHook && !UnhookWindowsHookEx(g_hGetMessageHook)) acutPrintf(u"Post Hook not removed!\n");
  g_hGetMessageHook = nullptr;
  if (g_hMouseHook && !UnhookWindowsHookEx(g_hMouseHook)) acutPrintf(u"Window Mouse Hook not removed!\n");
  g_hMouseHook = nullptr;
}

void COV4::StartDropTargetOverride() {
  OV4_TRACE();
  if (m_bDropTargetOverride) return;
  if (!m_pDropTarget) m_pDropTarget = new CMyDropTarget;
  if (acedStartOverrideDropTarget(m_pDropTarget) == Acad::eOk) m_bDropTargetOverride = TRUE;
}

void COV4::EndDropTargetOverride() {
  OV4_TRACE();
  if (!m_bDropTargetOverride) return;
  if (acedEndOverrideDropTarget(m_pDropTarget) == Acad::eOk) m_bDropTargetOverride = FALSE;
}

void COV4::HandleInsertObjectFromNSE(LPCITEMIDLIST list) {
  OV4_TRACE();
  CPidlMgr pidls;
  if (!list) return;
  LPCITEMIDLIST last = pidls.GetLastItem(list);
  if (!last) return;
  ov4_switchtomodel();
  // Slot: the floating docking panels stay out of the way while nothing is selected.
  switch (int(pidls.GetLibraryType(last))) {
    case 0: {  // material
      WCHAR library[MAX_PATH] = {}, path[MAX_PATH] = {};
      if (!pidls.GetLibraryNameAndPath(list, library, path) || !library[0]) return;
      // The names go into the command line: a line break in one would start another command.
      if (!safe_for_command(library) || !safe_for_command(path)) return;
      COV4ObjectCollection objects;
      objects.FromPickfirst(FALSE);
      if (objects.Count() == 0 && !objects.Select(FALSE)) return;
      CNKTString command;
      command.Format(u"_-OV4_ASSIGNMATERIALBYOBJECT %S\n %S\n", library, path);
      SendCommandToAcad(command.Wide());
      break;
    }
    case 1:  // light
    case 5:  // plant
      // Slot: the drawing's light or plant inserts the item, with the frame as parent.
      break;
    case 7:
      SendCommandToAcad(u"_.ov4_camera ");
      break;
    case 8:
      SendCommandToAcad(u"_.ov4_clippingplane ");
      break;
    default:
      break;
  }
}

LONG COV4::CallThis(EXCEPTION_POINTERS* pointers) {
  if (pointers) WriteCrashDump(pointers, u"Got ya");
  return g_pPreviousFilter ? g_pPreviousFilter(pointers) : 0;
}

void COV4::InstallCrashFilter() { g_pPreviousFilter = SetUnhandledExceptionFilter(&COV4::CallThis); }
