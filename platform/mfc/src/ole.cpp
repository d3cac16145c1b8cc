// Data objects and drop targets of the class library.
#include <afxole.h>

#include <win32/heap.h>

#include <cstring>

// Wraps data objects for reading, and connects a window's drop target to the system's drag loop. A
// COleDataObject releases its pointer only when attached with autoRelease. Register hands the loop
// a Site, which passes drag events to the COleDropTarget's handlers and keeps its own reference to
// the dragged data from enter until leave or drop. Revoke cuts the Site off from its owner, since
// the loop may hold the Site for longer.
void COleDataObject::Attach(IDataObject* data, BOOL autoRelease) {
  Release();
  m_lpDataObject = data;
  m_bAutoRelease = autoRelease;
}

// Gives up the pointer without releasing it, so any reference the wrapper was to release is now
// the caller's business.
IDataObject* COleDataObject::Detach() {
  IDataObject* data = m_lpDataObject;
  m_lpDataObject = nullptr;
  m_bAutoRelease = FALSE;
  return data;
}

void COleDataObject::Release() {
  if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
  m_lpDataObject = nullptr;
  m_bAutoRelease = FALSE;
}

IDataObject* COleDataObject::GetIDataObject(BOOL addRef) {
  if (m_lpDataObject && addRef) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

namespace {
FORMATETC global_format(CLIPFORMAT format, const FORMATETC* etc) {
  // A caller's own description is used whole and the format argument is then ignored.
  if (etc) return *etc;
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}
}  // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, FORMATETC* etc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = global_format(format, etc);
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* etc) {
  if (!m_lpDataObject || !medium) return FALSE;
  FORMATETC f = global_format(format, etc);
  *medium = STGMEDIUM{};
  return m_lpDataObject->GetData(&f, medium) == S_OK;
}

// Returns a block the caller has to free, or null on failure.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, FORMATETC* etc) {
  STGMEDIUM medium{};
  if (!GetData(format, &medium, etc)) return nullptr;
  if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
    ReleaseStgMedium(&medium);
    return nullptr;
  }
  if (!medium.pUnkForRelease) return medium.hGlobal;  // the block is the caller's
  // The object keeps its block: the caller gets a copy of it.
  const SIZE_T size = GlobalSize(medium.hGlobal);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  void* from = GlobalLock(medium.hGlobal);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (from && to) std::memcpy(to, from, size);
  if (to) GlobalUnlock(copy);
  if (from) GlobalUnlock(medium.hGlobal);
  // Released before the outcome is checked, so success and failure both give the medium back.
  ReleaseStgMedium(&medium);
  if (!from || !to) {
    if (copy) GlobalFree(copy);
    return nullptr;
  }
  return copy;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
// The value -1 means not handled and sends Site::Drop on to OnDrop.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) { return DROPEFFECT(-1); }
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

// ---- Registration with the drag loop ----------------------------------------------------------

#include <win32/com_object.h>

// The IDropTarget the drag loop holds: it passes each event to the drop target's handlers with the
// window, the data object wrapped for the class library and the point in the window's client
// coordinates. The drop target clears owner when it goes, so a loop still holding the site calls
// nobody.
class COleDropTarget::Site final : public ovw::ComObject<IDropTarget> {
 public:
  explicit Site(COleDropTarget* owner) : owner(owner) {}
  COleDropTarget* owner;

  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // Drops data still held from an earlier drag that ended without a leave or a drop.
    let_go();
    // Attached without automatic release: the reference taken next is tracked by m_holding and
    // given back in let_go.
    m_data.Attach(data, FALSE);
    if (data) data->AddRef();  // held for the drag, released at leave or drop
    m_holding = data != nullptr;
    CWnd* wnd;
    CPoint client;
    // A site with no owner or window refuses the drop but still reports success to the loop.
    if (!context(point, wnd, client)) return *effect = DROPEFFECT_NONE, S_OK;
    *effect = owner->OnDragEnter(wnd, &m_data, keys, client) & *effect;
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* wnd;
    CPoint client;
    if (!context(point, wnd, client)) return *effect = DROPEFFECT_NONE, S_OK;
    *effect = owner->OnDragOver(wnd, &m_data, keys, client) & *effect;
    return S_OK;
  }
  HRESULT DragLeave() override {
    CWnd* wnd;
    CPoint client;
    // The point is a dummy, as OnDragLeave takes only the window.
    if (context(POINTL{0, 0}, wnd, client)) owner->OnDragLeave(wnd);
    let_go();
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // The dropped object may differ from the one that entered; the old one is then let go and the
    // new one held in its place.
    if (data && data != m_data.GetIDataObject(FALSE)) {
      let_go();
      m_data.Attach(data, FALSE);
      data->AddRef();
      m_holding = true;
    }
    CWnd* wnd;
    CPoint client;
    DROPEFFECT done = DROPEFFECT_NONE;
    if (context(point, wnd, client)) {
      // The drop is asked about once more where it lands; one refused there is a leave.
      const DROPEFFECT offered = *effect;
      // Masking keeps the answer within what the source offers: if copy and move are offered and
      // the handler answers copy, chosen is copy; if it answers link, chosen is none.
      const DROPEFFECT chosen = owner->OnDragOver(wnd, &m_data, keys, client) & offered;
      const DROPEFFECT ex = owner->OnDropEx(wnd, &m_data, chosen, offered, client);
      // Any other value from OnDropEx is final, and OnDrop is not called.
      if (ex != DROPEFFECT(-1)) {
        done = ex;
      } else if (chosen != DROPEFFECT_NONE) {
        done = owner->OnDrop(wnd, &m_data, chosen, client) ? chosen : DROPEFFECT_NONE;
      } else {
        owner->OnDragLeave(wnd);
      }
    }
    let_go();
    *effect = done;
    return S_OK;
  }

 private:
  ~Site() override { let_go(); }
  void* interface_of(REFIID iid) override { return iid == IID_IDropTarget ? static_cast<IDropTarget*>(this) : nullptr; }
  bool context(POINTL point, CWnd*& wnd, CPoint& client) {
    // Also fails after Revoke has cleared the owner, so the events that arrive later reach no
    // handler.
    if (!owner || !IsWindow(owner->m_registered)) return false;
    wnd = CWnd::FromHandle(owner->m_registered);
    POINT p{point.x, point.y};
    ScreenToClient(owner->m_registered, &p);
    client = CPoint(p.x, p.y);
    return true;
  }
  void let_go() {
    IDataObject* held = m_data.Detach();
    if (m_holding && held) held->Release();
    m_holding = false;
  }
  COleDataObject m_data;
  bool m_holding = false;
};

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* window) {
  // One drop target serves one window at a time; a second Register fails until Revoke has run.
  if (!window || !IsWindow(window->m_hWnd) || m_site) return FALSE;
  auto* site = new Site(this);
  if (RegisterDragDrop(window->m_hWnd, site) != S_OK) {
    site->Release();
    return FALSE;
  }
  m_site = site;
  m_registered = window->m_hWnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (!m_site) return;
  RevokeDragDrop(m_registered);
  m_site->owner = nullptr;
  // Gives back the reference held since Register; the site lives on if the drag loop still has its
  // own.
  m_site->Release();
  m_site = nullptr;
  m_registered = nullptr;
}
