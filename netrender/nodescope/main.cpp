// NodeScope: shows the network-rendering setup as this computer hears it, and ends when its window
// closes.
#include "nodescope_dlg.h"

#include <afxwin.h>

class CNodeScopeApp : public CWinApp {
 public:
  CNodeScopeApp() : CWinApp(u"NodeScope") {}
  BOOL InitInstance() override {
    CWinApp::InitInstance();
    CNodeScopeDlg dialog;
    dialog.DoModal();
    return FALSE;
  }
};

int main() {
  CNodeScopeApp app;
  app.InitInstance();
  app.ExitInstance();
  return 0;
}
