// The host's automation objects: the application (the application object's IDispatch), its
// active document with SendCommand through the command line, the display and file preferences
// that the host keeps, and its menu groups (acad_menus.cpp).
#include <acadi.h>
#include <rxmfcapi.h>

#include "aced.h"
#include "acad_menus.h"

#include <atomic>

// Gives plug-ins a COM view of the host, starting from one application object whose dispatch
// pointer leads to the automation root. From there a caller reaches the preferences, the menu
// groups and the active document. The root and the preferences are members that live as long as
// the application object, so their counts never destroy them, whereas a document wrapper is made
// for each request and deletes itself at its last release. Text sent to a document is queued and
// then run before the call returns.
const IID IID_IAcadApplication = {0x84F323FC, 0xC179, 0x4704, {0x87, 0xE7, 0xE3, 0xD5, 0x76, 0xC2, 0x59, 0x9E}};

namespace {

// The reference count of an object the host keeps for the whole session.
template <class I>
struct SessionObject : I {
  std::atomic<ULONG> refs{1};
  ULONG AddRef() override { return ++refs; }
  // The count stops at 1, the host's own reference: from 3 it goes to 2, but at 1 it stays there.
  // Nothing is deleted, because these objects are members of a larger one.
  ULONG Release() override { return refs > 1 ? --refs : 1; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
};

struct Display : SessionObject<IAcadPreferencesDisplay> {
  VARIANT_BOOL scrollBars = VARIANT_TRUE;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT get_DisplayScrollBars(VARIANT_BOOL* visible) override {
    if (!visible) return E_POINTER;
    *visible = scrollBars;
    return S_OK;
  }
  HRESULT put_DisplayScrollBars(VARIANT_BOOL visible) override {
    // Any nonzero value is stored as VARIANT_TRUE, so a caller passing 1 reads back -1.
    scrollBars = visible ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

struct Preferences : SessionObject<IAcadPreferences> {
  Display display;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT get_Display(IAcadPreferencesDisplay** out) override {
    if (!out) return E_POINTER;
    // The reference belongs to the caller, who releases it.
    display.AddRef();
    *out = &display;
    return S_OK;
  }
  HRESULT get_Files(IAcadPreferencesFiles** out) override {
    if (!out) return E_POINTER;
    *out = ovacad_preferences_files_object();
    (*out)->AddRef();
    return S_OK;
  }
};

// A document as automation sees it; it lives while references to it remain.
struct Document final : IAcadDocument {
  // Keeps a bare pointer that does not hold the drawing open, which is why SendCommand looks it up
  // first.
  explicit Document(AcApDocument* d) : doc(d) {}
  AcApDocument* doc;
  // This first reference is the caller's, so get_ActiveDocument adds none.
  std::atomic<ULONG> refs{1};
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // The count is kept in a local because no member may be read after the delete.
    const ULONG n = --refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT SendCommand(BSTR command) override {
    if (!command) return E_INVALIDARG;
    // The drawing may have closed since the object was handed out.
    bool open = false;
    // Compares addresses only, so doc is not dereferenced for a drawing that is no longer in the
    // list.
    for (AcApDocument* d : acDocManagerPtr()->documents()) open |= d == doc;
    if (!open) return E_FAIL;
    if (acDocManagerPtr()->sendStringToExecute(doc, command, true) != Acad::eOk) return E_FAIL;
    // The call above only queues the text; this runs it, so the command line has taken it by the
    // time the caller continues.
    ovacad_run_pending_input();
    return S_OK;
  }
};

struct Application : SessionObject<IAcadApplication> {
  Preferences preferences;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the root answers an interface of its own besides the two basic ones. The other objects
    // are handed out already typed by their getters.
    if (iid == IID_IAcadApplication) *out = static_cast<IAcadApplication*>(this);
    else if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  HRESULT get_ActiveDocument(IAcadDocument** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    AcApDocument* d = acDocManagerPtr()->mdiActiveDocument();
    // The out pointer is already null here, so a caller without a drawing gets E_FAIL and no
    // object.
    if (!d) return E_FAIL;
    *out = new Document(d);
    return S_OK;
  }
  HRESULT get_Preferences(IAcadPreferences** out) override {
    if (!out) return E_POINTER;
    preferences.AddRef();
    *out = &preferences;
    return S_OK;
  }
  HRESULT get_MenuGroups(IAcadMenuGroups** out) override {
    if (!out) return E_POINTER;
    *out = ovacad_menu_groups_object();
    (*out)->AddRef();
    return S_OK;
  }
};

class AcadApp : public CWinApp {
 public:
  // Only the address is stored, so it does not matter that automation is constructed before this
  // body runs and owned by this same object.
  AcadApp() { m_pDispatch = &automation; }
  Application automation;
};

}  // namespace

// The first call creates the object and later calls return the same pointer.
CWinApp* acedGetAcadWinApp() {
  // Kept for the process, as the host's own application object is.
  static AcadApp* app = new AcadApp;
  return app;
}
