// cadhost --automation: the host as the local server of the CAD program's automation. The client's
// calls run on the host's one thread, in order: documents open as the drawings --open opens, a
// command's text goes to the drawing's command line and the call returns once the command processor
// has carried it out, and Quit ends the host as its end of the run does.
#include "cadhost_automation.h"

#include <acdocman.h>
#include <aced.h>
#include <localserver/local_server.h>
#include <win32/text.h>
#include <win32/user.h>

namespace {

// A drawing the client opened; gone once it is closed (here or by a command).
struct Document : ovls::Served<IAcad17Document> {
  explicit Document(AcApDocument* d) : Served(IID_IAcad17Document), doc(d) {}
  bool alive() const {
    for (AcApDocument* d : acDocManagerPtr()->documents())
      if (d == doc) return true;
    return false;
  }
  HRESULT Activate() override {
    if (!alive()) return E_FAIL;
    return acDocManagerPtr()->setCurDocument(doc, AcApDocument::kNone, true) == Acad::eOk ? S_OK : E_FAIL;
  }
  HRESULT SendCommand(BSTR command) override {
    if (!alive() || AcadIsQuitting()) return E_FAIL;
    if (acDocManagerPtr()->sendStringToExecute(doc, command ? command : u"", false) != Acad::eOk) return E_FAIL;
    ovacad_run_pending_input();
    return S_OK;
  }
  HRESULT get_HWND(LONG_PTR* window) override {
    if (!window) return E_POINTER;
    *window = alive() ? LONG_PTR(doc->window()) : 0;
    return alive() ? S_OK : E_FAIL;
  }
  HRESULT Close(VARIANT_BOOL) override {  // never saved: the worker's drawings open read-only
    if (!alive()) return E_FAIL;
    return acDocManagerPtr()->closeDocument(doc) == Acad::eOk ? S_OK : E_FAIL;
  }
  AcApDocument* doc;
};

struct Documents : ovls::Served<IAcad17Documents> {
  Documents() : Served(IID_IAcad17Documents) {}
  HRESULT Open(BSTR name, VARIANT_BOOL, IAcad17Document** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!name || acDocManagerPtr()->appContextOpenDocument(name) != Acad::eOk) return E_FAIL;
    *document = new Document(curDoc());
    return S_OK;
  }
};

// The host has no window of its own on the screen: its visibility is what it was last told.
struct Application : ovls::Served<IAcad17Application> {
  Application() : Served(IID_IAcad17Application) {}
  HRESULT get_Documents(IAcad17Documents** documents) override {
    if (!documents) return E_POINTER;
    *documents = new Documents;
    return S_OK;
  }
  HRESULT get_Visible(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    *v = visible;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL v) override {
    visible = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Quit() override { return S_OK; }
  VARIANT_BOOL visible = VARIANT_FALSE;
};

}  // namespace

bool cadhost_automation_requested(int argc, char** argv) { return ovls_started_as_server(argc, argv); }

int cadhost_serve_automation() {
  auto* application = new Application;
  const int status = ovls_serve(application);
  application->Release();
  return status;
}
