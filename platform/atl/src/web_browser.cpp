// The web browser control and its host window: a folder of the shell namespace shown in the
// shell's default view, a back list, and the events told to the sinks of its connection point.
#include <atlcom.h>
#include <atlhost.h>
#include <exdisp.h>

#include <win32/objidl.h>
#include <win32/shell.h>
#include <win32/text.h>
#include <win32/shlobj.h>
#include <win32/shobjidl.h>

#include <cstring>
#include <vector>

// Implements a browser control that shows shell folders, and the window class that hosts it. A
// navigation, whether from the client, from the view inside or by going back, ends in one routine
// that makes the new view, updates the back list and then tells the sinks. The host window keeps
// one reference to its control in its user data from creation until it is destroyed, and passes on
// visibility changes and view commands. Item lists kept by the control are its own copies, freed
// when it closes or moves on.
const CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const IID DIID_DWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

namespace {

// An absolute list copied out of a navigation's argument; null when it is of another kind or the
// list does not end inside its array.
LPITEMIDLIST list_of_bytes(SAFEARRAY* array) {
  VARTYPE vt = 0;
  // Only a one-dimensional byte array is accepted, so the element count below is also the size in
  // bytes.
  if (!array || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_UI1 || SafeArrayGetDim(array) != 1) return nullptr;
  const size_t size = array->rgsabound[0].cElements;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(data);
  LPITEMIDLIST list = nullptr;
  // Each item starts with a little-endian length that includes its own two bytes, and a zero
  // length ends the list. For 04 00 AA BB 00 00 the walk goes from 0 to 4, finds the end and
  // copies 6 bytes.
  for (size_t at = 0; at + 2 <= size;) {
    const size_t cb = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8;
    if (cb == 0) {
      list = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(at + 2));
      if (list) std::memcpy(list, bytes, at + 2);
      break;
    }
    // A length of 1 cannot cover its own field, and one beyond the remaining bytes would lead
    // outside the array.
    if (cb < 2 || cb > size - at) break;
    at += cb;
  }
  SafeArrayUnaccessData(array);
  return list;
}

LPITEMIDLIST list_of_name(BSTR name) {
  if (!name) return nullptr;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  // ParseDisplayName takes a writable string, so it works on a copy and not on the caller's BSTR.
  std::u16string text = name;
  LPITEMIDLIST list = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr))) list = nullptr;
  desktop->Release();
  return list;
}

// Returns an empty string on failure; the navigation event is then still sent, with an empty
// location.
std::u16string parse_name_of(LPCITEMIDLIST list) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return {};
  STRRET name{};
  WCHAR text[MAX_PATH] = {};
  std::u16string out;
  if (SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, &name)) && SUCCEEDED(StrRetToBufW(&name, list, text, MAX_PATH)))
    out = text;
  desktop->Release();
  return out;
}

}  // namespace

class CWebBrowserControl : public CComObjectRootEx<CComSingleThreadModel>,
                           public IWebBrowser2,
                           public IShellBrowser,
                           public IConnectionPointContainerImpl<CWebBrowserControl> {
 public:
  BEGIN_COM_MAP(CWebBrowserControl)
  COM_INTERFACE_ENTRY(IWebBrowser2)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IShellBrowser)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(CWebBrowserControl)
  CONNECTION_POINT_ENTRY(DIID_DWebBrowserEvents2)
  END_CONNECTION_POINT_MAP()

  void FinalRelease() { close(); }

  void set_window(HWND window) { m_window = window; }

  // IDispatch: no late binding of the control's own members (the interface's defaults).
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }

  // IWebBrowser2
  HRESULT GoBack() override {
    if (m_back.empty()) return E_FAIL;
    LPITEMIDLIST target = m_back.back();
    // The entry is taken off before the navigation so that the sinks see the Back state as it will
    // be. With A and B in the list and C shown, B is shown, A remains and C is freed.
    m_back.pop_back();
    const HRESULT hr = show(target, false, true);
    // A failed show has changed nothing and told no sink, so putting the entry back restores the
    // list.
    if (FAILED(hr)) m_back.push_back(target);
    else ILFree(target);
    return hr;
  }
  HRESULT Refresh() override { return m_view ? m_view->Refresh() : S_OK; }
  HRESULT Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (!url) return E_POINTER;
    const VARIANT* v = url;
    // Script callers may pass a reference to a variant; one level of it is followed.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    LPITEMIDLIST target = nullptr;
    if (v->vt == (VT_ARRAY | VT_UI1)) target = list_of_bytes(v->parray);
    else if (v->vt == VT_BSTR) target = list_of_name(v->bstrVal);
    else return E_INVALIDARG;
    if (!target) return E_INVALIDARG;
    const HRESULT hr = show(target, true, !m_back.empty());
    // The control keeps its own copy, so the target is freed whether or not the navigation
    // succeeded.
    ILFree(target);
    return hr;
  }

  // IShellBrowser: a view inside the control browses the control.
  HRESULT BrowseObject(LPCITEMIDLIST list, UINT) override {
    // An empty list, just the two-byte end mark, stands for the desktop and replaces a null
    // argument.
    static const BYTE kDesktop[2] = {0, 0};
    return show(list ? list : reinterpret_cast<LPCITEMIDLIST>(kDesktop), true, !m_back.empty());
  }
  HRESULT QueryActiveShellView(IShellView** view) override {
    if (!view) return E_POINTER;
    *view = m_view;
    if (!m_view) return E_FAIL;
    m_view->AddRef();
    return S_OK;
  }

  // Lends the pointer without a reference; it is good only until the next navigation or close.
  IShellView* view() const { return m_view; }

  // The host window shown or hidden: OnVisible once for each change.
  void visible(bool shown) {
    // Showing a window can bring both WM_SHOWWINDOW and WM_WINDOWPOSCHANGED, and this test reduces
    // them to one event.
    if (shown == m_visible) return;
    m_visible = shown;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BOOL;
    arg.boolVal = shown ? VARIANT_TRUE : VARIANT_FALSE;
    fire(DISPID_ONVISIBLE, &arg, 1);
  }

  // Resets what it frees, so it can run again from FinalRelease after an earlier call.
  void close() {
    if (m_view) m_view->Release();
    m_view = nullptr;
    ILFree(m_absolute);
    m_absolute = nullptr;
    for (LPITEMIDLIST l : m_back) ILFree(l);
    m_back.clear();
  }

 private:
  // couldGoBack: the Back command's state before the navigation.
  HRESULT show(LPCITEMIDLIST list, bool remember, bool couldGoBack) {
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return E_FAIL;
    IShellFolder* folder = nullptr;
    HRESULT hr = S_OK;
    // An empty list cannot be bound to, so the desktop folder itself is used. Its extra reference
    // balances the release of folder further down.
    if (!list->mkid.cb) folder = desktop, desktop->AddRef();
    else hr = desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
    desktop->Release();
    if (FAILED(hr) || !folder) return FAILED(hr) ? hr : E_FAIL;
    // The copy belongs to the control once the view exists; the caller keeps and frees its own
    // list.
    LPITEMIDLIST absolute = ILClone(list);
    CSFV create{};
    create.cbSize = sizeof create;
    create.pshf = folder;
    create.pidl = absolute;
    IShellView* view = nullptr;
    hr = SHCreateShellFolderViewEx(&create, &view);
    folder->Release();
    // Failure up to this point leaves the old view, location and back list as they were.
    if (FAILED(hr) || !view) {
      ILFree(absolute);
      return FAILED(hr) ? hr : E_FAIL;
    }
    if (m_view) m_view->Release();
    m_view = view;
    // The first navigation has no earlier location to remember, and going back drops the location
    // it leaves.
    if (remember && m_absolute) m_back.push_back(m_absolute);
    else ILFree(m_absolute);
    m_absolute = absolute;

    GetUnknown()->AddRef();  // a sink may let go of the control while it is told
    // Told only when the Back state changes: the second navigation enables it, the third is
    // silent, and going back to the first location disables it.
    if (couldGoBack != !m_back.empty()) {
      VARIANT args[2];
      VariantInit(&args[0]);
      VariantInit(&args[1]);
      args[1].vt = VT_I4;
      args[1].lVal = CSC_NAVIGATEBACK;
      args[0].vt = VT_BOOL;
      args[0].boolVal = m_back.empty() ? VARIANT_FALSE : VARIANT_TRUE;
      fire(DISPID_COMMANDSTATECHANGE, args, 2);
    }
    const std::u16string name = parse_name_of(absolute);
    VARIANT location;
    VariantInit(&location);
    location.vt = VT_BSTR;
    location.bstrVal = SysAllocStringLen(name.c_str(), UINT(name.size()));
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_DISPATCH;
    // The pointer is lent without a reference, so args are not cleared afterwards; only the
    // location string is owned here.
    args[1].pdispVal = static_cast<IWebBrowser2*>(this);
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &location;
    fire(DISPID_NAVIGATECOMPLETE2, args, 2);
    VariantClear(&location);
    // This may be the last reference, so no member may be touched after it.
    GetUnknown()->Release();
    return S_OK;
  }

  // args are last argument first, as Invoke takes them.
  void fire(DISPID id, VARIANT* args, UINT count) {
    ovatl::ConnectionPoint* point = PointOf(DIID_DWebBrowserEvents2);
    if (!point) return;
    // The list is a copy with its own references, so sinks may connect or disconnect during the
    // calls; each reference is released after its call.
    for (IUnknown* sink : point->Sinks()) {
      DISPPARAMS params{args, nullptr, count, 0};
      // Advise stored the pointer the sink gave for this event interface, which is a dispatch
      // interface, so the cast holds. Results are ignored so that one failing sink does not
      // silence the rest.
      static_cast<IDispatch*>(sink)->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
      sink->Release();
    }
  }

  HWND m_window = nullptr;
  IShellView* m_view = nullptr;
  // The location shown now, owned by the control; null before the first navigation.
  LPITEMIDLIST m_absolute = nullptr;
  // Earlier locations, newest at the end, owned by the control.
  std::vector<LPITEMIDLIST> m_back;
  bool m_visible = false;
};

namespace {

// Returns the window's own reference without adding one; null means that the window has no
// control.
IUnknown* hosted(HWND window) { return reinterpret_cast<IUnknown*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

CWebBrowserControl* browser_in(HWND window) {
  IUnknown* control = hosted(window);
  IWebBrowser2* browser = nullptr;
  if (!control || FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser)
    return nullptr;
  browser->Release();  // the host holds it
  return static_cast<CWebBrowserControl*>(browser);
}

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETISHELLBROWSER:
      // The pointer is lent without a reference, so the view must add one if it keeps it.
      if (CWebBrowserControl* b = browser_in(window)) return reinterpret_cast<LRESULT>(static_cast<IShellBrowser*>(b));
      return 0;
    case WM_COMMAND:
      if (CWebBrowserControl* b = browser_in(window))
        if (b->view() && ovw::shell_view_command(b->view(), LOWORD(wParam))) return 0;
      break;
    case WM_SHOWWINDOW:
      if (CWebBrowserControl* b = browser_in(window)) b->visible(wParam != 0);
      break;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (CWebBrowserControl* b = browser_in(window)) {
        if (pos && (pos->flags & SWP_SHOWWINDOW)) b->visible(true);
        if (pos && (pos->flags & SWP_HIDEWINDOW)) b->visible(false);
      }
      break;
    }
    case WM_DESTROY:
      if (IUnknown* control = hosted(window)) {
        // The slot is cleared before the teardown, so messages arriving meanwhile find no control.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (CWebBrowserControl* b = nullptr; SUCCEEDED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&b))) && b) {
          b->close();
          static_cast<IWebBrowser2*>(b)->Release();
        }
        control->Release();
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

BOOL AtlAxWinInit() {
  WNDCLASSW wc{};
  // An already registered class counts as success, so repeated calls are fine.
  if (GetClassInfoW(nullptr, CAxWindow_ClassName, &wc)) return TRUE;
  wc.lpfnWndProc = host_procedure;
  wc.lpszClassName = CAxWindow_ClassName;
  return RegisterClassW(&wc) != 0;
}

HRESULT AtlAxCreateControl(LPCOLESTR name, HWND window, IStream*, IUnknown** container) {
  if (container) *container = nullptr;
  if (!name || !window || !IsWindow(window)) return E_INVALIDARG;
  WCHAR className[64] = {};
  // Only windows of the host class qualify, because the control is kept in user data that this
  // window procedure reads and releases.
  if (!GetClassNameW(window, className, 64) || lstrcmpiW(className, CAxWindow_ClassName) != 0) return E_INVALIDARG;
  // A window takes one control; a second would overwrite the first one's reference.
  if (hosted(window)) return E_FAIL;
  CLSID clsid{};
  // The name may be a class id in text form or a ProgID, tried in that order.
  if (FAILED(CLSIDFromString(name, &clsid)) && FAILED(CLSIDFromProgID(name, &clsid))) return CO_E_CLASSSTRING;
  IUnknown* control = nullptr;
  // The browser class is made directly here and needs no registration; other classes go through
  // COM.
  if (clsid == CLSID_WebBrowser) {
    CComObject<CWebBrowserControl>* made = nullptr;
    const HRESULT hr = CComObject<CWebBrowserControl>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    made->set_window(window);
    // CreateInstance hands out the object without a reference, so this query takes the first one.
    made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&control));
  } else {
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control));
    if (FAILED(hr)) return hr;
  }
  // The reference passes to the window here and is released in WM_DESTROY.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  if (container) {
    // The caller receives a reference of its own besides the window's.
    control->AddRef();
    *container = control;
  }
  return S_OK;
}

HRESULT AtlAxGetControl(HWND window, IUnknown** control) {
  if (!control) return E_POINTER;
  *control = nullptr;
  IUnknown* held = window && IsWindow(window) ? hosted(window) : nullptr;
  if (!held) return E_FAIL;
  // The added reference lets the caller keep the control after the window is destroyed.
  held->AddRef();
  *control = held;
  return S_OK;
}
