// The "RPC Properties" dialog: a frame around the vendor's parameter panel, sized to fit it, with OK
// and Cancel beside it.
#include "rpc_client.h"

namespace ov3rpc {
namespace {

// The editor's two slots; they hold values only while its one dialog is open.
rpcObject* g_editObject = nullptr;
RPCapi::InstanceInterface* g_editInterface = nullptr;

void drop_interface() {
  if (!g_editInterface) return;
  g_editInterface->close();
  g_editInterface->release();
  g_editInterface = nullptr;
}

// Resizes the dialog to hold the first window the vendor's panel put into it.
void fit_to_panel(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id == IDOK || id == IDCANCEL || GetParent(child) != dialog) continue;
    RECT r;
    GetWindowRect(child, &r);
    r.right += 4;
    r.bottom += 4;
    AdjustWindowRect(&r, WS_POPUP | WS_BORDER | WS_SYSMENU, TRUE);
    RECT client;
    GetClientRect(dialog, &client);
    SetWindowPos(dialog, nullptr, 0, 0, client.right - client.left, (r.bottom - r.top) + 16,
                 SWP_NOMOVE | SWP_NOZORDER);
    return;
  }
}

}  // namespace

INT_PTR CALLBACK editor_dialog_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_editObject = reinterpret_cast<rpcObject*>(lp);
      RPCapi::BaseObject* made = g_editObject->client()->api()->create(RPCapi::kInstanceInterface);
      g_editInterface = static_cast<RPCapi::InstanceInterface*>(made);
      if (g_editInterface) {
        g_editInterface->attach(g_editObject->instance());
        g_editInterface->setValue(1, g_editObject->unitsPerInch(), 0);
        g_editInterface->show(dialog, 2);
        fit_to_panel(dialog);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      drop_interface();
      EndDialog(dialog, id == IDOK ? 1 : 0);
      return TRUE;
    }
    case WM_DESTROY:
      // However the dialog ends, the panel and the vendor's interface go with it.
      drop_interface();
      g_editObject = nullptr;
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace ov3rpc
