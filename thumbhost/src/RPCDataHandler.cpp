// The data handler Explorer makes for a dragged file: it brackets the drag between the two
// messages the CAD plug-in listens for.
#include "Handlers.h"

#include <win32/send_timeout.h>
#include <win32/user.h>

namespace {
// Registered as the module loads.
const UINT g_dragActivate = RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Activate");
const UINT g_dragDeactivate = RegisterWindowMessageW(u"HVX.Orvista4.DragDrop.Deactivate");

void broadcast(UINT message) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, 0, 3, &ignored);
}
}  // namespace

CRPCDataHandler::CRPCDataHandler() { broadcast(g_dragActivate); }

CRPCDataHandler::~CRPCDataHandler() { broadcast(g_dragDeactivate); }

void* CRPCDataHandler::interface_of(REFIID iid) {
  if (iid == IID_IDataObject) return static_cast<IDataObject*>(this);
  if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
  return nullptr;
}
